// The screens' tables: who answers the waypoint dialogs, the navigation
// screen, the front end, the fish-caught rules, the depth sounder, the live
// well, the lake photo map and the lake screens.
#include "wiring/wiregame.h"

#include "career/careerhooks_install.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/frontwiring_install.h"
#include "career/savegamescreens.h"
#include "career/waypointhooks_install.h"
#include "net/navboats_install.h"
#include "net/screenwiring_install.h"
#include "screens/depthsounder.h"
#include "screens/fishcaught.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/simpanel_install.h"
#include "screens/waypoint.h"
#include "screens/navscreen_screen.h"

namespace wiring {

// Fills the hook tables of the waypoint dialogs, navigation screen, front end, fish-caught rules,
// depth sounder, photo map and lake screens. Control runs from a screen through its table into
// career, net, world or another screen, and this code is where the target is chosen. Only
// functions are stored, so the lines do not depend on one another, but each table has to be filled
// before its screen calls through it.
void WireScreens() {
    // All the waypoint answers come from one namespace, so the dialogs see a single source for
    // looking up, adding, removing, merging and saving. Sending some entries elsewhere could make
    // a lookup miss what an add has stored.
    gWaypointHooks.Count = career::waypoint_hooks::Count;
    gWaypointHooks.Get = career::waypoint_hooks::Get;
    gWaypointHooks.IsNear = career::waypoint_hooks::IsNear;
    gWaypointHooks.IsNameUnique = career::waypoint_hooks::IsNameUnique;
    gWaypointHooks.Add = career::waypoint_hooks::Add;
    gWaypointHooks.Remove = career::waypoint_hooks::Remove;
    // This is the waypoint adapter's PlayerName, a different function from career::PlayerName,
    // which the fight and fish tables receive.
    gWaypointHooks.PlayerName = career::waypoint_hooks::PlayerName;
    gWaypointHooks.PlayerNamed = career::waypoint_hooks::PlayerNamed;
    gWaypointHooks.WaypointsInFile = career::waypoint_hooks::WaypointsInFile;
    gWaypointHooks.SaveWaypoints = career::waypoint_hooks::SaveWaypoints;
    gWaypointHooks.BoatAtHole = career::waypoint_hooks::BoatAtHole;
    gWaypointHooks.HasUnsaved = career::waypoint_hooks::HasUnsaved;
    gWaypointHooks.Merge = career::waypoint_hooks::Merge;
    gWaypointHooks.Reload = career::waypoint_hooks::Reload;

    // Commands, the return to fishing and the motor sound go through career::nav_screen_hooks.
    gNavScreenHooks.ExecuteCommand = career::nav_screen_hooks::ExecuteCommand;
    gNavScreenHooks.ReturnToFishing = career::nav_screen_hooks::ReturnToFishing;
    gNavScreenHooks.SetCurrentScreen = career::SetCurrentScreen;
    gNavScreenHooks.StopMotorSound = career::nav_screen_hooks::StopMotorSound;
    gNavScreenHooks.JoystickAxes = career::nav_screen_hooks::JoystickAxes;
    // The other boats are the one navigation answer that comes from net.
    gNavScreenHooks.OtherBoats = net::nav_screen_hooks::OtherBoats;

    gFrontEndHooks.OpenLakeSelect = lakeselect::OpenLakeSelect;
    gFrontEndHooks.ShowCareerOptions = career::ShowCareerOptions;
    gFrontEndHooks.ClearUnsavedWaypoints = career::front_end_hooks::ClearUnsavedWaypoints;
    // The front end frees the lake through the world's own function, with no adapter between.
    gFrontEndHooks.FreeCurrentLake = world::FreeCurrentLake;
    gFrontEndHooks.ShowOpenGame = career::front_end_hooks::ShowOpenGame;

    screens::gFishCaughtEnv.PlayerEliminated = career::fish_caught_env::PlayerEliminated;

    gSounderHooks.PlayRangeSound = career::sounder_hooks::PlayRangeSound;

    // The photo map has its own ReturnToFishing adapter, separate from the navigation screen's, so
    // a change to leaving one screen does not alter the other.
    gTopoHooks.ReturnToFishing = career::topo_hooks::ReturnToFishing;
    gTopoHooks.OpenGotoWaypoint = career::topo_hooks::OpenGotoWaypoint;
    gTopoHooks.WeighIn = career::topo_hooks::WeighIn;

    gLakeScreenHooks.OpenTournamentOptions = career::ShowTournamentOptions;
    // Career screens have a MarkPlayerReady adapter of their own, set by WireCareer. The two share
    // a name but are different functions.
    gLakeScreenHooks.MarkPlayerReady = net::lake_screen_hooks::MarkPlayerReady;
    gLakeScreenHooks.SetPlayerSkillValues = career::lake_screen_hooks::SetPlayerSkillValues;
    gLakeScreenHooks.SetupTournament = career::lake_screen_hooks::SetupTournament;
    gLakeScreenHooks.ShowTournamentRules = career::ShowTournamentRules;
    gLakeScreenHooks.SetTournamentSpecies = career::lake_screen_hooks::SetTournamentSpecies;
    gLakeScreenHooks.BroadcastLakeConditions = net::lake_screen_hooks::BroadcastLakeConditions;
    // The final day's weigh-in is a lake screen entry, apart from the photo map's WeighIn above.
    gLakeScreenHooks.FinalDayWeighIn = career::lake_screen_hooks::FinalDayWeighIn;
}

}  // namespace wiring
