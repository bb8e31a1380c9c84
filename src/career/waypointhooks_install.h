// Hands the player record's waypoint list and player file to the waypoint
// dialogs of the screens layer.
#pragma once

namespace career {

void InstallWaypointHooks();

// Gives the navigation screen and the lake photo map their ways out: the
// program commands, back to fishing, the waypoint list and the weigh-in.
void InstallNavigationHooks();

}  // namespace career
