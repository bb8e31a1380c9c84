// Waiting in a test for what another thread, process or socket does: the
// test waits for the event itself, and the clock only stops a wait that
// would otherwise never end. The guard is far beyond what any run needs,
// with every core busy and the sanitizers on (a wait of 5 s alone once took
// over 60 s on a machine loaded three times over), and under the suite's
// own time-out of 900 s; reaching it is the failure.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace kvtest {

inline constexpr std::chrono::seconds kHangGuard{300};

// Calls step() until done() holds; false when the guard ran out first.
template <class Done, class Step>
bool PollUntil(Done done, Step step, std::chrono::milliseconds guard = kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        step();
    }
    return true;
}

// The calling thread's id, as /proc/self/task names it.
inline pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether a thread of this process is asleep (blocked in a wait: a lock, a
// read), by its state in /proc; false for a thread that runs, is ready to
// run or has ended.
inline bool ThreadSleeps(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // "tid (name) S ...": the state follows the name's closing parenthesis.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close && (close[2] == 'S' || close[2] == 'D');
}

}  // namespace kvtest
