// The program's wiring: every hook table through which a lower layer reaches
// a higher one is filled here, once, before the game starts.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace wiring {

// Installs every layer's answers into the hook tables, registers the machine's
// driver modules and the program's resources, and hands the game's start-up
// to the library. Called once per process, before WinMain; true the first
// time, false (and nothing done) on any later call, which is a programming error.
bool WireGame();

// One step of WireGame (an Install function or a single install) and the hook
// table entries ("Type.Entry") it wrote, in the order the steps ran.
struct WiringStep {
    std::string name;
    std::vector<std::string> entries;
};
const std::vector<WiringStep>& WiringSteps();

// Each layer's hook tables, filled with the answers of the layers above it,
// piece by answering layer (src/wiring/answers.h).
void WireBase();
void WireApplib();
void WireGfx();
void WireEngine3d();
void WireApp();
void WireWorld();
void WireFishing();
void WireScreens();
void WireCareer();

// The entries ("Type.Entry") that differ from what WireGame left in them:
// none in the running program, whose tables are written only by the wiring.
std::vector<std::string> WrittenSinceWiring();

}  // namespace wiring
