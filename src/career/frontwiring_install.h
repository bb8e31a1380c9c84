// The front end's and the lake screens' entries that reach the career
// screens, the player record and the tournament.
#pragma once

namespace career {

void InstallFrontWiring();

}  // namespace career
