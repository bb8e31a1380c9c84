// The program's wiring: every hook table through which a lower layer reaches
// a higher one is filled here, once, before the game starts.
#pragma once

namespace wiring {

// Installs every layer's answers into the hook tables, registers the machine's
// driver modules and the program's resources, and hands the game's start-up
// to the library. Called once per process, before WinMain; true the first
// time, false (and nothing done) on any later call, which is a programming error.
bool WireGame();

}  // namespace wiring
