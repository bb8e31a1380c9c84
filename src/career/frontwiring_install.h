// The front end's and the lake screens' entries that reach the career
// screens, the player record and the tournament, and the career screens'
// entries that reach the front end and the lake screens.
#pragma once

namespace career {

void InstallFrontWiring();

}  // namespace career
