// Hands the player record's waypoint list and player file to the waypoint
// dialogs of the screens layer.
#pragma once

namespace career {

void InstallWaypointHooks();

// Gives the navigation screen and the lake photo map their ways out: the
// program commands, back to fishing, the waypoint list and the weigh-in.
void InstallNavigationHooks();

// The navigation screen, the lake photo map and travel reach the real boat,
// lake clock and lake; the shell opens and closes them. Runs after the
// front-end wiring (it replaces the photo map's stand-in).
void InstallNavigationScreens();

}  // namespace career
