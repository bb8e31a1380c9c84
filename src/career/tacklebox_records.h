// The tackle box's hooks, with the rod and cast pages' records in the saved game.
#pragma once

namespace career {

// The tackle box's own hooks, and the saved game's cast-type and rod
// records through the cast and rod pages.
void InstallTackleBoxHooks();

}  // namespace career
