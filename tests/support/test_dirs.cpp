#include "support/test_dirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace testdirs {

namespace {

// The directories made so far in the running test; the parent names the n-th
// in the environment, which its death tests' children inherit, as
// "<test>\t<path>".
int gMade = 0;

std::string RunningTest() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

std::string Variable(int n) { return "KV_TEST_DIR_" + std::to_string(n); }

}  // namespace

void StartTest() { gMade = 0; }

bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

std::string Make(const std::string& pattern, bool* borrowed) {
    const std::string test = RunningTest();
    const int n = gMade++;
    if (borrowed) *borrowed = false;
    if (InDeathTestChild() && !test.empty()) {
        const char* named = std::getenv(Variable(n).c_str());
        const std::string prefix = test + "\t";
        if (named && std::string(named).rfind(prefix, 0) == 0) {
            if (borrowed) *borrowed = true;
            return std::string(named).substr(prefix.size());
        }
    }
    std::string path = pattern;
    if (::mkdtemp(path.data()) == nullptr) return "";
    if (!test.empty()) ::setenv(Variable(n).c_str(), (test + "\t" + path).c_str(), 1);
    return path;
}

}  // namespace testdirs
