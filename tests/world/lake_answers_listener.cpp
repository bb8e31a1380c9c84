// Every test of a binary at the lake world or above starts with the lake's
// answers to the shell, as the program's wiring installs them at start (they
// give the defaults while no lake is loaded). What those answers set up in
// the test goes with it, as its hook tables do: the 3D view (its camera is
// made for the test's main buffer) and the detail options its start-up read
// from its settings file.
#include <gtest/gtest.h>

#include <algorithm>

#include "wiring/answers.h"
#include "world/detailoptions.h"
#include "world/view3d.h"

namespace {

class LakeAnswersListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        wiring::WireAppFromWorld();
        wiring::WireEngine3dFromWorld();
        std::copy(std::begin(world::gDetailOptions), std::end(world::gDetailOptions), std::begin(detail_));
    }
    void OnTestEnd(const testing::TestInfo&) override {
        world::ResetView3DForTesting();
        std::copy(std::begin(detail_), std::end(detail_), std::begin(world::gDetailOptions));
    }
    world::DetailOptions detail_[2];
};

[[maybe_unused]] const bool kListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LakeAnswersListener);
    return true;
}();

}  // namespace
