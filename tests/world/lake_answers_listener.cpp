// Every test of a binary at the lake world or above starts with the lake's
// answers to the shell, as the program's wiring installs them at start (they
// give the defaults while no lake is loaded).
#include <gtest/gtest.h>

#include "wiring/answers.h"

namespace {

class LakeAnswersListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        wiring::WireAppFromWorld();
        wiring::WireEngine3dFromWorld();
    }
};

[[maybe_unused]] const bool kListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LakeAnswersListener);
    return true;
}();

}  // namespace
