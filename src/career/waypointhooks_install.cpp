// The waypoint dialogs' view of the player record (see waypointhooks_install.h).
#include "career/waypointhooks_install.h"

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

// Connects the waypoint dialogs, the lake photo map, the navigation screen and the fishing loop to
// the player record, the boat and the tournament by filling tables of hooks. The lambdas capture
// nothing and read globals such as gPlayer and gTournament when called, so they follow whatever
// those hold at that moment. The three installers set different members, even where two of them
// fill gTopoHooks, so their order among themselves doesn't matter. A hook has to be installed
// before the screen that calls it is used.
void InstallWaypointHooks() {
    gWaypointHooks.Count = [] { return static_cast<i32>(gPlayer.waypoints.count); };
    gWaypointHooks.Get = [](i32 index) {
        WaypointView view;
        // The negative test comes first because the cast would turn -1 into a huge number. An
        // index outside the list gives a default view rather than an error.
        if (index < 0 || static_cast<u32>(index) >= gPlayer.waypoints.count) return view;
        const Waypoint& w = gPlayer.waypoints.points[index];
        view.x = w.x;
        view.y = w.y;
        view.heading = w.heading;
        view.name = w.name;
        return view;
    };
    gWaypointHooks.IsNear = [](f32 x, f32 y) { return gPlayer.waypoints.IsNear(x, y); };
    gWaypointHooks.IsNameUnique = [](const char* name) { return gPlayer.waypoints.IsNameUnique(name); };
    gWaypointHooks.Add = [](const char* name, f32 x, f32 y, f32 heading) {
        return gPlayer.waypoints.Add(name, x, y, heading);
    };
    gWaypointHooks.Remove = [](i32 index) { return gPlayer.waypoints.Remove(index); };
    gWaypointHooks.PlayerName = []() -> const char* { return gPlayer.name; };
    gWaypointHooks.PlayerNamed = [] { return gPlayer.named != 0; };
    gWaypointHooks.WaypointsInFile = [] { return gPlayer.waypoints.inFile != 0; };
    gWaypointHooks.SaveWaypoints = [](const char* fileName) { return gPlayer.SaveWaypoints(fileName); };
    gWaypointHooks.BoatAtHole = [] { return gTournament.atHole != 0; };
    // The exact opposite of WaypointsInFile, read from the same flag. It doesn't look at the
    // count, so an empty list whose flag is 0 also counts as unsaved.
    gWaypointHooks.HasUnsaved = [] { return gPlayer.waypoints.inFile == 0; };
    gWaypointHooks.Merge = [] { return gPlayer.MergeWaypoints(); };
    gWaypointHooks.Reload = [] { gPlayer.LoadWaypoints(); };
}

void InstallNavigationHooks() {
    gTopoHooks.OpenGotoWaypoint = [](i32 selection) { OpenGotoWaypoint(selection); };
    // The weigh-in from the map: when the player agrees to travel there, the
    // fishing objects are left and the standings shown.
    gTopoHooks.WeighIn = [] {
        // A refusal returns before anything is stopped, so fishing goes on as it was.
        if (!gameclock::OfferTravelToWeighIn()) return;
        fishing::StopFishing(4);
        ShowStandings(true);
    };
}

// Several functions go into more than one table: OpenNavMap, CloseNavMap, OpenTopoPhoto and
// FreeTopoPicture each serve two. To replace one of them, change each table that holds it.
void InstallNavigationScreens() {
    gScreenHooks.OpenNavMap = OpenNavMap;
    gScreenHooks.CloseNavMap = CloseNavMap;
    gScreenHooks.OpenTopoPhoto = OpenTopoPhoto;
    gScreenHooks.FreeTopoPicture = FreeTopoPicture;
    gScreenHooks.ToggleSimDepthSounder = ToggleSimDepthSounder;
    fishing::gFishingLoopHooks.DepthSounderStep = UpdateDepthSounderDisplay;
    // The toggle takes the wanted state as its argument, 1 for open and 0 for closed, so these two
    // hooks don't depend on the sounder's present state.
    fishing::gFishingLoopHooks.OpenDepthSounder = [] { ToggleSimDepthSounder(1); };
    fishing::gFishingLoopHooks.CloseDepthSounder = [] { ToggleSimDepthSounder(0); };
    gSounderHooks.PlayRangeSound = [] { PlaySoundEffect(kSounderRangeSound); };
    world::gViewHost.NavigationLoopCurrent = [] { return CurrentLoop == &gNavLoop; };
    fishing::gBoatHooks.ResetThrottleLever = [] { gThrottle.step = 0; };

    gNavScreenHooks.ExecuteCommand = [](u32 command) { ExecuteCommand(command); };
    gNavScreenHooks.CloseNavMap = CloseNavMap;
    gNavScreenHooks.OpenTopoPhoto = OpenTopoPhoto;
    // Back to fishing with the motor the boat had when the screen opened.
    gNavScreenHooks.ReturnToFishing = [] {
        // The motor is set before fishing starts again, and read from gNavScreen before the map
        // closes. Without a boat this step is skipped and the return goes on.
        if (fishing::gBoat != nullptr) fishing::gBoat->SetMotorKind(gNavScreen.motorKind);
        CloseNavMap();
        fishing::StartFishing(nullptr, false);
    };
    gNavScreenHooks.SetCurrentScreen = SetCurrentScreen;
    // A running motor takes its force-feedback engine effects with it.
    gNavScreenHooks.StopMotorSound = [] {
        const fishing::BoatSurroundings& game = fishing::GameBoatSurroundings();
        // Walks the sound ids from the first trolling sound to the third outboard level, both ends
        // included. This relies on the motor sounds being numbered in one unbroken run.
        for (i32 id = fishing::BoatSound::kTrollingStart; id <= fishing::BoatSound::kOutboardLevel0 + 2; ++id) {
            // Effects are stopped only when a motor sound is really playing, so a silent motor
            // leaves force feedback alone.
            if (!game.SoundPlaying(id)) continue;
            FF_StopEffects();
            game.StopSound(id);
        }
    };

    // Both outputs are written in either case; a disabled stick reads as 0, 0, so callers need no
    // test of their own.
    gNavScreenHooks.JoystickAxes = [](i32* x, i32* y) {
        JoystickController& stick = TheJoystick();
        *x = stick.enabled != 0 ? stick.xAxis : 0;
        *y = stick.enabled != 0 ? stick.yAxis : 0;
    };
    // A weigh-in place of the lake's scenery becomes the station.
    world::gSceneryHooks.CreateWeighStation = CreateWeighInAtMarker;
    world::gSceneryHooks.DestroyWeighStation = DestroyWeighIn;
    gLakeScreenHooks.TravelTimeToWeighIn = WeighInTravelTime;

    gTopoHooks.OpenNavMap = OpenNavMap;
    gTopoHooks.FreePictures = FreeTopoPicture;
    // Unlike the navigation screen's hook of the same name, this one neither sets the motor nor
    // closes the navigation map.
    gTopoHooks.ReturnToFishing = [] { fishing::StartFishing(nullptr, false); };
}

}  // namespace career
