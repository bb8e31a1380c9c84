// Runs this test binary again in a child process for tests that need a real
// display: directly when one is named (DISPLAY or WAYLAND_DISPLAY), else under
// a virtual X server (xvfb-run). The child is bounded in time: it is killed
// when it does not finish, so a hung display never hangs the suite.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace displaychild {

// The environment variable a child started here finds set to "1".
inline constexpr const char* kChildMark = "KOVRA3D_XVFB_CHILD";

// The variable is set and not empty.
bool Named(const char* variable);
// DISPLAY or WAYLAND_DISPLAY is named.
bool DisplayNamed();
// The program's path in PATH, or "" when it is not there.
std::string FindInPath(const char* program);

struct Run {
    // False when the child could not be started; `why` says why. A missing
    // xvfb-run without a display is reported with `skip` set.
    bool started = false;
    bool skip = false;
    std::string why;
    bool timedOut = false;  // killed after the time limit
    int exitCode = -1;      // the child's exit status (-1: ended by a signal)
    std::string command;
    std::string output;  // its stdout and stderr
};

// Runs /proc/self/exe with --gtest_filter=<filter> (disabled tests included)
// and the environment assignments (name, value) added, the headless host's
// variable removed and kChildMark set; under
// "xvfb-run -a -s '-screen 0 1024x768x24 -noreset'" when no display is named. Killed
// after `seconds`.
Run RunSelf(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& environment,
            int seconds);

// For a test that needs a display: Here when one is named (the test goes on
// in this process); else runs the filter in a child under xvfb-run and
// reports the child's result with EXPECTs here: Done; Skip (with the reason)
// when there is no display to be had.
enum class Where { Here, Done, Skip };
Where OnDisplay(const std::string& filter, std::string* why);

}  // namespace displaychild

// Opens a test that needs a display: runs it again in a display child when
// there is none here (and returns), skips it when there is none at all.
#define KV_NEEDS_DISPLAY(filter)                                               \
    do {                                                                       \
        std::string kvWhy_;                                                    \
        switch (::displaychild::OnDisplay((filter), &kvWhy_)) {                \
            case ::displaychild::Where::Skip: GTEST_SKIP() << kvWhy_;          \
            case ::displaychild::Where::Done: return;                          \
            case ::displaychild::Where::Here: break;                           \
        }                                                                      \
    } while (0)
