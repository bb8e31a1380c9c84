// The lake world's answers to the shell's and the lake's own hooks that no
// other part of the world installs: the lake record cleared, the scene loop
// query, the frame clock's start, the lake palette handed to the loop, the
// menu bar repainted, and the network and game-mode questions of the lake.
#pragma once

namespace world {

void InstallWorldShellHooks();

}  // namespace world
