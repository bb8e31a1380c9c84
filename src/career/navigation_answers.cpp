// The waypoint dialogs' view of the player record (see navigation_answers.h).
#include "career/navigation_answers.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "app/forcefeedback.h"
#include "app/joystick.h"
#include "screens/conditionspopup_screen.h"
#include "screens/depthsounder.h"
#include "screens/lakeselect_screen.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/throttle.h"
#include "screens/travel.h"
#include "screens/waypoint.h"
#include "sound/soundstate.h"
#include "world/scenery.h"
#include "world/view3d.h"

namespace career {

namespace waypoint_hooks {

i32 Count() { return static_cast<i32>(gPlayer.waypoints.count); }

WaypointView Get(i32 index) {
    WaypointView view;
    if (index < 0 || static_cast<u32>(index) >= gPlayer.waypoints.count) return view;
    const Waypoint& w = gPlayer.waypoints.points[index];
    view.x = w.x;
    view.y = w.y;
    view.heading = w.heading;
    view.name = w.name;
    return view;
}

bool IsNear(f32 x, f32 y) { return gPlayer.waypoints.IsNear(x, y); }

bool IsNameUnique(const char* name) { return gPlayer.waypoints.IsNameUnique(name); }

bool Add(const char* name, f32 x, f32 y, f32 heading) {
    return gPlayer.waypoints.Add(name, x, y, heading);
}

bool Remove(i32 index) { return gPlayer.waypoints.Remove(index); }

bool PlayerNamed() { return gPlayer.named != 0; }

bool WaypointsInFile() { return gPlayer.waypoints.inFile != 0; }

bool SaveWaypoints(const char* fileName) { return gPlayer.SaveWaypoints(fileName); }

bool BoatAtHole() { return gTournament.atHole != 0; }

bool HasUnsaved() { return gPlayer.waypoints.inFile == 0; }

bool Merge() { return gPlayer.MergeWaypoints(); }

}  // namespace waypoint_hooks

namespace topo_hooks {

// The weigh-in from the map: when the player agrees to travel there, the
// fishing objects are left and the standings shown.
void WeighIn() {
    if (!gameclock::OfferTravelToWeighIn()) return;
    fishing::StopFishing(4);
    ShowStandings(true);
}

}  // namespace topo_hooks

namespace fishing_loop_hooks {

void OpenDepthSounder() { ToggleSimDepthSounder(1); }

}  // namespace fishing_loop_hooks

namespace sounder_hooks {

void PlayRangeSound() { PlaySoundEffect(kSounderRangeSound); }

}  // namespace sounder_hooks

namespace view_host_hooks {

bool NavigationLoopCurrent() { return CurrentLoop == &gNavLoop; }

}  // namespace view_host_hooks

namespace boat_hooks {

void ResetThrottleLever() { gThrottle.step = 0; }

}  // namespace boat_hooks

namespace nav_screen_hooks {

// Back to fishing with the motor the boat had when the screen opened.
void ReturnToFishing() {
    if (fishing::gBoat != nullptr) fishing::gBoat->SetMotorKind(gNavScreen.motorKind);
    CloseNavMap();
    fishing::StartFishing(nullptr, false);
}

// A running motor takes its force-feedback engine effects with it.
void StopMotorSound() {
    const fishing::BoatSurroundings& game = fishing::GameBoatSurroundings();
    for (i32 id = fishing::BoatSound::kTrollingStart; id <= fishing::BoatSound::kOutboardLevel0 + 2; ++id) {
        if (!game.SoundPlaying(id)) continue;
        FF_StopEffects();
        game.StopSound(id);
    }
}

void JoystickAxes(i32* x, i32* y) {
    JoystickController& stick = TheJoystick();
    *x = stick.enabled != 0 ? stick.xAxis : 0;
    *y = stick.enabled != 0 ? stick.yAxis : 0;
}

}  // namespace nav_screen_hooks

namespace topo_hooks {

void ReturnToFishing() { fishing::StartFishing(nullptr, false); }

}  // namespace topo_hooks

}  // namespace career
