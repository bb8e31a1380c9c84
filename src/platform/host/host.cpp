#include "platform/host/host.h"

#include <time.h>

#include <cerrno>

namespace win::host {

namespace {
std::atomic<Host*> g_installed{nullptr};
}

std::uint32_t RealMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void RealWait(std::uint32_t ms) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000u);
    ts.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::uint32_t HeadlessHost::Milliseconds() {
    return IsVirtual() ? now_.load() : RealMilliseconds();
}

void HeadlessHost::Wait(std::uint32_t ms) {
    if (IsVirtual())
        Advance(ms);
    else
        RealWait(ms);
}

HeadlessHost& Headless() {
    static HeadlessHost* host = new HeadlessHost;  // never destroyed: clocks are read at exit too
    return *host;
}

Host& Current() {
    Host* h = g_installed.load();
    return h ? *h : Headless();
}

void Install(Host* host) { g_installed.store(host); }

}  // namespace win::host
