// The entry point of every test binary. Death tests run their statement in a
// fresh process started by exec (GoogleTest's "threadsafe" style): the test
// binaries start threads (sound mixers, rasterisers, network services), and a
// forked copy of a process that has threads may hang or crash in the locks
// and exit handlers those threads held. The timer thread a test started ends
// with the test (the next timer event starts it again).
#include <gtest/gtest.h>

#include "platform/mm/mmtimer_layer.h"
#include "support/test_dirs.h"

namespace {

class EachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testdirs::StartTest(); }
    void OnTestEnd(const testing::TestInfo&) override { win::layer::StopTimerThread(); }
};

}  // namespace

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new EachTest);
    return RUN_ALL_TESTS();
}
