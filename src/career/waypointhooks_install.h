// Hands the player record's waypoint list and player file to the waypoint
// dialogs of the screens layer.
#pragma once

namespace career {

void InstallWaypointHooks();

}  // namespace career
