#include "support/display_child.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// Under LeakSanitizer: when SDL's video starts it tries the session bus, and
// the bus library keeps a read buffer of that connection for good, out of
// anyone's reach to free. It lives here, in the file every test binary that
// starts SDL links, and not in the host, which ships.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Libraries that SDL and the GL drivers load for a display are never
// unloaded in the test programs: a leak report made after an unload sees the
// blocks they keep come from an unknown module, which no suppression names.
extern "C" int dlclose(void*) { return 0; }

namespace displaychild {

namespace {

// One word for sh: single-quoted, embedded quotes closed and escaped.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

bool Named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

bool DisplayNamed() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

std::string FindInPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

Run RunSelf(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& environment,
            int seconds) {
    Run run;
    const std::string env = FindInPath("env");
    const std::string timeout = FindInPath("timeout");
    if (env.empty() || timeout.empty()) {
        run.why = "env or timeout is not in PATH";
        return run;
    }
    std::string xvfb;
    if (!DisplayNamed()) {
        xvfb = FindInPath("xvfb-run");
        if (xvfb.empty()) {
            run.skip = true;
            run.why = "no display and no xvfb-run (install xvfb)";
            return run;
        }
    }
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        run.why = "cannot read /proc/self/exe";
        return run;
    }

    // Test binaries run side by side, each starting virtual servers: xvfb-run
    // -a looks for a free display number and starts the server on it, and
    // two that look at once can pick the same one, when one of them fails to
    // start. Each process starts its search at a number of its own, and a
    // start that failed that way is tried again further on.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string command = Quote(env) + " -u KOVRA3D_HEADLESS " + std::string(kChildMark) + "=1";
        for (const auto& [name, value] : environment) command += " " + Quote(name + "=" + value);
        // timeout signals its whole process group: xvfb-run, the server and the
        // test binary end together; -k follows a TERM that is ignored with a KILL.
        command += " " + Quote(timeout) + " -k 5 " + std::to_string(seconds);
        if (!xvfb.empty()) {
            // -noreset: the server otherwise resets when its last client
            // leaves, and a test that closes its window and opens another
            // at once finds no server to open it on.
            const int first = 100 + static_cast<int>((::getpid() * 7 + attempt * 131) % 800);
            command += " " + Quote(xvfb) + " -a -n " + std::to_string(first) + " -s '-screen 0 1024x768x24 -noreset'";
        }
        command += " " + Quote(self) + " " + Quote("--gtest_filter=" + filter) + " --gtest_also_run_disabled_tests 2>&1";
        run = Run{};
        run.command = command;

        FILE* child = ::popen(command.c_str(), "r");
        if (!child) {
            run.why = "popen failed";
            return run;
        }
        run.started = true;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, child)) > 0;) run.output.append(buffer, got);
        const int status = ::pclose(child);
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            run.timedOut = run.exitCode == 124 || run.exitCode == 137;
        }
        const bool serverFailed = !xvfb.empty() && run.exitCode != 0 &&
                                  run.output.find("Xvfb failed to start") != std::string::npos;
        if (!serverFailed) break;
    }
    return run;
}

Where OnDisplay(const std::string& filter, std::string* why) {
    if (DisplayNamed()) return Where::Here;
    if (Named(kChildMark)) {
        *why = "still no display under xvfb-run";
        return Where::Skip;
    }
    const Run run = RunSelf(filter, {}, 60);
    if (run.skip) {
        *why = run.why;
        return Where::Skip;
    }
    EXPECT_TRUE(run.started) << run.why;
    EXPECT_FALSE(run.timedOut) << "the child did not finish within 60 s\n" << run.command << "\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.command << "\n" << run.output;
    EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
    return Where::Done;
}

}  // namespace displaychild
