// The careers' and tournaments' answers: the shell's career calls, the lake
// world's navigation loop and waypoints, the fishing objects' tournament
// questions, and the navigation, waypoint, map and lake screens.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "app/screens.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/fishing_answers.h"
#include "career/frontend_answers.h"
#include "career/halloffamescreen.h"
#include "career/navigation_answers.h"
#include "career/player.h"
#include "career/player_answers.h"
#include "career/savegamescreens.h"
#include "career/shell_answers.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lakesound.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "fishing/world_answers.h"
#include "media/controller_answers.h"
#include "media/movie.h"
#include "media/sound_answers.h"
#include "screens/castpage.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/depthsounder.h"
#include "screens/detaillevels.h"
#include "screens/fishcaught.h"
#include "screens/fishingdialogs_answers.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/rodpage.h"
#include "screens/scene_answers.h"
#include "screens/simpanel_answers.h"
#include "screens/tacklebox.h"
#include "screens/waypoint.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/shell_answers.h"
#include "world/view3d.h"

namespace wiring {

void WireAppFromCareer() {
    gAppCareerHooks.ShowSaveGame = career::ShowSaveGame;
    gAppCareerHooks.CareerEventIndex = career::app_career_hooks::CareerEventIndex;
    gAppCareerHooks.CloseHallOfFame = career::CloseHallOfFame;
    gAppCareerHooks.PlayerGender = career::app_career_hooks::PlayerGender;
    gAppCareerHooks.StandingsFinal = career::StandingsShowFinal;
    // The counterpart, ClearGameChanged, goes into a different table: the front end's GameLeft
    // entry in WireScreensFromCareer. Whoever changes one of the two functions has callers in two
    // layers to check.
    gAppCareerHooks.MarkGameChanged = career::MarkGameChanged;
    gAppCareerHooks.SetCurrentScreen = career::SetCurrentScreen;
    // The front end's ShowOpenGame entry gets a different function, from front_end_hooks, so look
    // at both when the opening of a game changes.
    gAppCareerHooks.ShowOpenGameForMode = career::app_career_hooks::ShowOpenGameForMode;
    gAppCareerHooks.ShowHallOfFame = career::ShowHallOfFame;
    gAppCareerHooks.SetPlayerSkillLevel = career::app_career_hooks::SetPlayerSkillLevel;
}

// The view host table has a second loop question, FishingLoopCurrent, which WireWorldFromFishing
// fills. A program or test that needs both answers has to run both pieces.
void WireWorldFromCareer() {
    world::gViewHostHooks.NavigationLoopCurrent = career::view_host_hooks::NavigationLoopCurrent;
    world::gLakeHooks.LoadWaypoints = career::lake_hooks::LoadWaypoints;
}

// The boat and fishing loop tables also take entries from the network and screens pieces, and the
// fish table takes one from the network piece. Assigning a whole new table here instead of single
// fields would wipe those out whenever this piece ran after them.
void WireFishingFromCareer() {
    fishing::gBoatHooks.TournamentBoundary = career::boat_hooks::TournamentBoundary;
    fishing::gBoatHooks.CurrentHole = career::boat_hooks::CurrentHole;
    fishing::gBoatHooks.ResetThrottleLever = career::boat_hooks::ResetThrottleLever;
    fishing::gFishHooks.Experience = career::ExperienceFor;
    fishing::gFishingLoopHooks.OpenDepthSounder = career::fishing_loop_hooks::OpenDepthSounder;
    fishing::gFishingLoopHooks.CheckEndOfDay = career::fishing_loop_hooks::CheckEndOfDay;
}

void WireScreensFromCareer() {
    // Loading does not go through this table: LoadWaypoints is an entry of the world's lake table,
    // and ClearUnsavedWaypoints one of the front end's.
    gWaypointHooks.Count = career::waypoint_hooks::Count;
    gWaypointHooks.Get = career::waypoint_hooks::Get;
    gWaypointHooks.IsNear = career::waypoint_hooks::IsNear;
    gWaypointHooks.IsNameUnique = career::waypoint_hooks::IsNameUnique;
    gWaypointHooks.Add = career::waypoint_hooks::Add;
    gWaypointHooks.Remove = career::waypoint_hooks::Remove;
    gWaypointHooks.PlayerNamed = career::waypoint_hooks::PlayerNamed;
    gWaypointHooks.WaypointsInFile = career::waypoint_hooks::WaypointsInFile;
    gWaypointHooks.SaveWaypoints = career::waypoint_hooks::SaveWaypoints;
    gWaypointHooks.BoatAtHole = career::waypoint_hooks::BoatAtHole;
    gWaypointHooks.HasUnsaved = career::waypoint_hooks::HasUnsaved;
    gWaypointHooks.Merge = career::waypoint_hooks::Merge;
    // The topo table below has WeighIn and ReturnToFishing entries too, but with functions of its
    // own: here WeighIn is GoToWeighIn itself, there it is topo_hooks::WeighIn.
    gNavScreenHooks.WeighIn = career::GoToWeighIn;
    gNavScreenHooks.ReturnToFishing = career::nav_screen_hooks::ReturnToFishing;
    gNavScreenHooks.StopMotorSound = career::nav_screen_hooks::StopMotorSound;
    gNavScreenHooks.JoystickAxes = career::nav_screen_hooks::JoystickAxes;
    gFrontEndHooks.ShowCareerOptions = career::ShowCareerOptions;
    gFrontEndHooks.ClearUnsavedWaypoints = career::front_end_hooks::ClearUnsavedWaypoints;
    gFrontEndHooks.GameLeft = career::ClearGameChanged;
    gFrontEndHooks.ShowOpenGame = career::front_end_hooks::ShowOpenGame;
    screens::gFishCaughtEnv.PlayerEliminated = career::StandingsPlayerEliminated;
    gSounderHooks.PlayRangeSound = career::sounder_hooks::PlayRangeSound;
    gTopoHooks.ReturnToFishing = career::topo_hooks::ReturnToFishing;
    gTopoHooks.WeighIn = career::topo_hooks::WeighIn;
    // Six entries of this table come from the career layer; MarkPlayerReady and
    // BroadcastLakeConditions are set by WireScreensFromNet.
    gLakeScreenHooks.OpenTournamentOptions = career::ShowTournamentOptions;
    gLakeScreenHooks.SetPlayerSkillValues = career::lake_screen_hooks::SetPlayerSkillValues;
    gLakeScreenHooks.SetupTournament = career::lake_screen_hooks::SetupTournament;
    gLakeScreenHooks.ShowTournamentRules = career::ShowTournamentRules;
    gLakeScreenHooks.SetTournamentSpecies = career::lake_screen_hooks::SetTournamentSpecies;
    gLakeScreenHooks.FinalDayWeighIn = career::lake_screen_hooks::FinalDayWeighIn;
}

}  // namespace wiring
