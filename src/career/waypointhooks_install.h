// Hands the player record's waypoint list and player file to the waypoint
// dialogs of the screens layer.
#pragma once

namespace career {

void InstallWaypointHooks();

// Gives the lake photo map its ways to the waypoint list and the weigh-in.
void InstallNavigationHooks();

// The navigation screen, the lake photo map and travel reach the real boat,
// lake clock and lake; the shell opens and closes them.
void InstallNavigationScreens();

}  // namespace career
