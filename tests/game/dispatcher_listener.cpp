// The lower layers' commands reach the program's command dispatcher, which
// lives above them, through the library's executeCommand hook: every test of
// a binary whose layer gives commands starts with the dispatcher installed
// there, as the program's wiring installs it before the game starts.
#include <gtest/gtest.h>

#include "wiring/answers.h"

namespace {

class DispatcherListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { wiring::WireApplibFromGame(); }
};

[[maybe_unused]] const bool kDispatcherListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new DispatcherListener);
    return true;
}();

}  // namespace
