// The career's answers to the screens' hooks: the player record's waypoint
// list and player file for the waypoint dialogs, the lake photo map's way to
// the weigh-in, and the navigation screen's way back to fishing.
#pragma once

#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "screens/depthsounder.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/waypoint.h"
#include "world/view3d.h"

namespace career {

namespace waypoint_hooks {
i32 Count();
WaypointView Get(i32 index);
bool IsNear(f32 x, f32 y);
bool IsNameUnique(const char* name);
bool Add(const char* name, f32 x, f32 y, f32 heading);
bool Remove(i32 index);
bool PlayerNamed();
bool WaypointsInFile();
bool SaveWaypoints(const char* fileName);
bool BoatAtHole();
bool HasUnsaved();
bool Merge();
}  // namespace waypoint_hooks

// Gives the lake photo map its way to the weigh-in.

namespace topo_hooks {
void WeighIn();
}  // namespace topo_hooks

// The navigation screen, the lake photo map and travel reach the real boat,
// lake clock and lake; the shell opens and closes them.

namespace fishing_loop_hooks {
void OpenDepthSounder();
}  // namespace fishing_loop_hooks
namespace sounder_hooks {
void PlayRangeSound();
}  // namespace sounder_hooks
namespace view_host_hooks {
bool NavigationLoopCurrent();
}  // namespace view_host_hooks
namespace boat_hooks {
void ResetThrottleLever();
}  // namespace boat_hooks
namespace nav_screen_hooks {
void ReturnToFishing();
void StopMotorSound();
void JoystickAxes(i32* x, i32* y);
}  // namespace nav_screen_hooks
namespace topo_hooks {
void ReturnToFishing();
}  // namespace topo_hooks

}  // namespace career
