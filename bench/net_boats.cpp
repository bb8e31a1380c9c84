// Peers on loopback, each sending its boat position every 16 ms frame to all
// the others: message latency (median and 99th percentile) and the CPU time
// each peer spends servicing its sockets. One more run adds a peer that
// floods the session with large messages at full speed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/dplay/dplay.h"

namespace {

const u8 kApp[16] = {7, 7, 7};

u64 NowUs() {
    using namespace std::chrono;
    return static_cast<u64>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The search ports of the parent process, shared by its peer children.
dplay::Config Ports() {
    static const pid_t parent = getpid();
    dplay::Config c;
    c.enumPortFirst = static_cast<u16>(30000 + (parent % 1000) * 16);
    c.enumPortLast = static_cast<u16>(c.enumPortFirst + 7);
    return c;
}

// One peer process: joins (or hosts), sends 24-byte boat states stamped with
// the send time for `frames` frames, and writes back its latencies and CPU.
void RunPeer(bool host, int frames, int peers, int out) {
    dplay::Object o(Ports());
    o.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    u32 id = 0;
    if (host) {
        o.Create(kApp, "bench", 16);
    } else {
        std::vector<dplay::SessionInfo> found;
        for (int i = 0; i < 50 && found.empty(); ++i) o.EnumSessions(kApp, 100, &found);
        if (found.empty() || o.Join(found[0]) != 0) _exit(1);
    }
    o.CreatePlayer("p", "", &id);
    // Wait until everybody is in.
    const u64 start = NowUs();
    while (o.Players().size() < static_cast<size_t>(peers) && NowUs() - start < 10000000) o.Service(5);
    std::vector<u32> latencies;
    std::vector<u8> got(64);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (int f = 0; f < frames; ++f) {
        const u64 frameStart = NowUs();
        u8 state[24] = {};
        std::memcpy(state, &frameStart, 8);
        o.Send(0, 0, state, sizeof state);
        while (NowUs() - frameStart < 16000) {
            o.Service(1);
            // As the game does: a message larger than the buffer is received
            // into one of its size, so a large one never blocks the queue.
            u32 from = 0, size = static_cast<u32>(got.size());
            for (;;) {
                const i32 r = o.Receive(&from, got.data(), &size, 0);
                if (r == dplay::kErrBufferTooSmall) {
                    got.resize(size);
                    continue;
                }
                if (r != dplay::kOk) break;
                if (from && size == 24) {
                    u64 sent;
                    std::memcpy(&sent, got.data(), 8);
                    latencies.push_back(static_cast<u32>(NowUs() - sent));
                }
                size = static_cast<u32>(got.size());
            }
        }
    }
    getrusage(RUSAGE_SELF, &after);
    const u64 cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000000ull + after.ru_utime.tv_usec -
                    before.ru_utime.tv_usec + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000000ull +
                    after.ru_stime.tv_usec - before.ru_stime.tv_usec;
    const u32 n = static_cast<u32>(latencies.size());
    if (write(out, &cpu, 8) != 8 || write(out, &n, 4) != 4) _exit(1);
    if (n && write(out, latencies.data(), n * 4) != static_cast<ssize_t>(n * 4)) _exit(1);
    // Stay a moment so the others finish their frames with us present.
    for (int i = 0; i < 50; ++i) o.Service(10);
    _exit(0);
}

void BM_BoatPositions(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    const bool garbage = state.range(1) != 0;
    const int frames = 120;
    Ports();
    for (auto _ : state) {
        std::vector<pid_t> children;
        std::vector<int> pipes;
        for (int i = 0; i < peers; ++i) {
            int p[2];
            if (pipe(p) != 0) return;
            const pid_t c = fork();
            if (c == 0) {
                close(p[0]);
                if (i) usleep(200000);
                RunPeer(i == 0, frames, peers, p[1]);
            }
            close(p[1]);
            children.push_back(c);
            pipes.push_back(p[0]);
        }
        pid_t noisy = -1;
        if (garbage) {
            noisy = fork();
            if (noisy == 0) {
                // Joins as a peer would and sends 60000-byte messages to
                // everybody as fast as the sockets take them.
                usleep(400000);
                dplay::Object o(Ports());
                o.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
                std::vector<dplay::SessionInfo> found;
                o.EnumSessions(kApp, 300, &found);
                if (found.empty()) _exit(0);
                for (;;) {
                    dplay::Object j(Ports());
                    j.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
                    if (j.Join(found[0], 500) != 0) continue;
                    std::vector<u8> junk(60000, 0xAB);
                    for (int k = 0; k < 200; ++k) j.Send(0, 0, junk.data(), static_cast<u32>(junk.size()));
                }
            }
        }
        std::vector<u32> all;
        u64 cpuTotal = 0, cpuMax = 0;
        for (int fd : pipes) {
            u64 cpu = 0;
            u32 n = 0;
            if (read(fd, &cpu, 8) == 8 && read(fd, &n, 4) == 4) {
                std::vector<u32> l(n);
                size_t got = 0;
                while (got < n * 4u) {
                    const ssize_t r = read(fd, reinterpret_cast<u8*>(l.data()) + got, n * 4 - got);
                    if (r <= 0) break;
                    got += static_cast<size_t>(r);
                }
                all.insert(all.end(), l.begin(), l.end());
                cpuTotal += cpu;
                cpuMax = std::max(cpuMax, cpu);
            }
            close(fd);
        }
        if (noisy > 0) kill(noisy, SIGKILL);
        for (pid_t c : children) waitpid(c, nullptr, 0);
        if (noisy > 0) waitpid(noisy, nullptr, 0);
        std::sort(all.begin(), all.end());
        if (all.empty()) state.SkipWithError("no boat positions arrived");
        if (!all.empty()) {
            state.counters["latency_median_us"] = all[all.size() / 2];
            state.counters["latency_p99_us"] = all[all.size() * 99 / 100];
            state.counters["messages"] = static_cast<double>(all.size());
        }
        state.counters["cpu_per_peer_ms"] = static_cast<double>(cpuTotal) / peers / 1000.0;
        // The busiest peer (the host answers the joins and refusals).
        state.counters["cpu_max_peer_ms"] = static_cast<double>(cpuMax) / 1000.0;
    }
}
BENCHMARK(BM_BoatPositions)->Args({2, 0})->Args({8, 0})->Args({8, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
