// Helpers of the tests that drive session objects over real loopback
// sockets: servicing until a condition holds, a host serviced on a thread
// while another object searches or joins, and the searches themselves. Each
// waits for its event; the clock only stops a wait that would never end.
#pragma once

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

#include "net/gscomm.h"
#include "platform/dplay/dplay.h"
#include "support/waits.h"

namespace loopback {

// What a test's joins wait for each answer: an answer ends the wait, so only
// a host that never answers makes a join wait this long.
inline constexpr u32 kAnswerWaitMs = 30000;

// Services the objects until the condition holds; false at the hang guard.
template <class Cond>
bool ServiceUntil(std::initializer_list<dplay::Object*> objects, Cond cond) {
    return kvtest::PollUntil(cond, [&] {
        for (dplay::Object* o : objects) o->Service(1);
    });
}

// A host serviced on a thread while the test searches and joins.
struct HostThread {
    dplay::Object& host;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit HostThread(dplay::Object& h) : host(h), thread([this] {
        while (!stop) host.Service(2);
    }) {}
    ~HostThread() { Stop(); }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Searches until a session answers (its host serviced meanwhile: one search
// ends before a busy host's thread may have run); the last search's result.
inline i32 FindSessions(dplay::Object& o, const u8 application[16], std::vector<dplay::SessionInfo>* found) {
    found->clear();
    i32 result = dplay::kOk;
    kvtest::PollUntil([&] { return result != dplay::kOk || !found->empty(); },
                      [&] { result = o.EnumSessions(application, 300, found); });
    return result;
}

// Takes every message queued, handing each one's sender and bytes to take.
template <class Take>
void TakeAll(dplay::Object& o, Take take) {
    for (;;) {
        u32 from = 0, size = 0;
        const i32 r = o.Receive(&from, nullptr, &size, 0);
        if (r == dplay::kOk) {
            take(from, std::vector<u8>());
            continue;
        }
        if (r != dplay::kErrBufferTooSmall) return;
        std::vector<u8> m(size);
        if (o.Receive(&from, m.data(), &size, 0) != dplay::kOk) return;
        take(from, m);
    }
}

// The game's provider: connects (searching) until a session is listed; the
// last connection's result.
inline i32 ConnectUntilListed(net::GSComm& comm, u32* sessions, i32 size) {
    i32 result = 0;
    kvtest::PollUntil([&] { return comm.Sessions().Count() != 0; }, [&] { result = comm.Connect(sessions, size); });
    return result;
}

}  // namespace loopback
