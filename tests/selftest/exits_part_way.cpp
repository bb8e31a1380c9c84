// A test binary whose first test ends the process with exit status 0, as code
// under test that calls exit(0) would: its second test never runs, and ctest
// must not count the binary as passed (tests/run_gtest.cmake).
#include <gtest/gtest.h>

#include <cstdlib>

TEST(ExitsPartWay, EndsTheProcess) { std::exit(0); }

TEST(ExitsPartWay, NeverRuns) { SUCCEED(); }
