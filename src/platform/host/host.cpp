#include "platform/host/host.h"

#include <time.h>

#include <cerrno>
#include <mutex>

namespace win::host {

namespace {
std::atomic<Host*> g_installed{nullptr};
std::atomic<FrameSource> g_frameSource{nullptr};

// The headless host's last picture (one headless host per process).
struct KeptFrame {
    std::mutex mutex;
    bool present = false;
    Frame frame;
};
KeptFrame& Kept() {
    static KeptFrame* kept = new KeptFrame;  // never destroyed, like the headless host
    return *kept;
}
}  // namespace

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

// True when time a comes before time b, both seen from now (the clock wraps).
static bool Earlier(std::uint32_t a, std::uint32_t b, std::uint32_t now) {
    return static_cast<std::int32_t>(a - now) < static_cast<std::int32_t>(b - now);
}

bool Host::WaitForInput(std::optional<std::uint32_t> deadline) {
    if (!deadline) return false;
    const std::int32_t wait = static_cast<std::int32_t>(*deadline - Milliseconds());
    if (wait > 0) Wait(static_cast<std::uint32_t>(wait));
    return true;
}

void Host::Present(const Frame&) {}
bool Host::ReadPresented(Frame*) { return false; }

void HeadlessHost::Present(const Frame& frame) {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    Kept().frame = frame;
    Kept().present = true;
}

bool HeadlessHost::ReadPresented(Frame* frame) {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    if (!Kept().present) return false;
    if (frame) {
        frame->width = Kept().frame.width;
        frame->height = Kept().frame.height;
        frame->pixels = Kept().frame.pixels;
    }
    return true;
}

void HeadlessHost::ForgetPresented() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    Kept().present = false;
    Kept().frame = Frame{};
}

void SetFrameSource(FrameSource source) { g_frameSource.store(source); }
FrameSource CurrentFrameSource() { return g_frameSource.load(); }

Host::DisplayMode HeadlessHost::CurrentDisplayMode() const {
    return DisplayMode{width_.load(), height_.load(), bits_.load()};
}

void HeadlessHost::SetDisplayMode(const DisplayMode& mode) {
    width_.store(mode.width);
    height_.store(mode.height);
    bits_.store(mode.bitsPerPixel);
}

void HeadlessHost::PollInput() {
    if (InputScript* script = script_.load()) script->Deliver(Milliseconds());
}

bool HeadlessHost::WaitForInput(std::optional<std::uint32_t> deadline) {
    InputScript* script = script_.load();
    std::uint32_t now = Milliseconds();
    if (script && script->Deliver(now)) return true;
    std::optional<std::uint32_t> target = deadline;
    if (script) {
        const std::optional<std::uint32_t> due = script->NextDue();
        if (due && (!target || Earlier(*due, *target, now))) target = due;
    }
    if (!target) return false;
    const std::int32_t wait = static_cast<std::int32_t>(*target - now);
    if (wait > 0) Wait(static_cast<std::uint32_t>(wait));
    if (script) script->Deliver(Milliseconds());
    return true;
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
