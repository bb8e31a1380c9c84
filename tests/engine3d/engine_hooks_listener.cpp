// Every test of a binary that draws through the engine starts with the
// engine's answers in the graphics layer's scene and mesh hooks, as the
// program's wiring installs them before any device is chosen.
#include <gtest/gtest.h>

#include "wiring/answers.h"

namespace {

class EngineHooksListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { wiring::WireGfxFromEngine3d(); }
};

[[maybe_unused]] const bool kListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new EngineHooksListener);
    return true;
}();

}  // namespace
