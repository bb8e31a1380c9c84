// Waiting in a test for what another thread, process or socket does: the
// test waits for the event itself, and the clock only stops a wait that
// would otherwise never end. The guard is far beyond what any run needs,
// with every core busy and the sanitizers on; reaching it is the failure.
#pragma once

#include <chrono>

namespace kvtest {

inline constexpr std::chrono::seconds kHangGuard{60};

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

}  // namespace kvtest
