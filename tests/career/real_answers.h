// The career layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "career/careerhooks_install.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/fishinghooks_install.h"
#include "career/halloffamescreen.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/waypointhooks_install.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "screens/depthsounder.h"
#include "screens/fishcaught.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "world/lake.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "screens/navscreen_screen.h"
#include "screens/frontend.h"

namespace career {

// Connects the lake, fishing, screen and world layers to the career layer by storing its
// functions, and some of the screens' own, in those layers' global hook tables. Each function here
// covers one area and does nothing but assign, so no career code runs until a layer calls through
// its table. No entry is set by two of the functions, so a test may call those it needs, in
// whatever order, and calling one again changes nothing. Entries not named keep what they held.
// The tables are shared by the whole program and nothing here restores them, so a test that needs
// the earlier entries must put them back itself.
inline void FillRealCareerHooks() {
    gLakeScreenHooks.SetupTournament = career::lake_screen_hooks::SetupTournament;
    fishing::gFishingLoopHooks.TournamentFormat = career::fishing_loop_hooks::TournamentFormat;
    fishing::gFishingLoopHooks.TournamentDays = career::fishing_loop_hooks::TournamentDays;
    fishing::gFishingLoopHooks.DayLengthDivisor = career::fishing_loop_hooks::DayLengthDivisor;
    fishing::gFishingLoopHooks.CheckEndOfDay = career::fishing_loop_hooks::CheckEndOfDay;
    gCareerHooks.TournamentHole = career::app_career_hooks::TournamentHole;
    gCareerHooks.TournamentActive = career::app_career_hooks::TournamentActive;
    gCareerHooks.TournamentExists = career::app_career_hooks::TournamentExists;
    gCareerHooks.ClearTournamentActive = career::app_career_hooks::ClearTournamentActive;
    gCareerHooks.MoveToHole = career::app_career_hooks::MoveToHole;
    gCareerHooks.MarkGameChanged = career::MarkGameChanged;
    // The navigation screen has its own entry for this same function, set by
    // FillRealNavigationScreens; filling only this table leaves that one as it was.
    gCareerHooks.SetCurrentScreen = career::SetCurrentScreen;
    gScreenHooks.SelectSkillLevel = lakeselect::SelectSkillButton;
    gScreenHooks.ApplySkillPreset = lakeselect::ApplySkillPreset;
    gLakeScreenHooks.FinalDayWeighIn = career::lake_screen_hooks::FinalDayWeighIn;
    gLakeScreenHooks.SetPlayerSkillValues = career::lake_screen_hooks::SetPlayerSkillValues;
}

}  // namespace career

namespace career {

inline void FillRealPlayerHooks() {
    gCareerHooks.PlayerSkillLevel = career::app_career_hooks::PlayerSkillLevel;
    gCareerHooks.SetPlayerSkillLevel = career::app_career_hooks::SetPlayerSkillLevel;
    gCareerHooks.PlayerGender = career::app_career_hooks::PlayerGender;
    gCareerHooks.SetPlayerGender = career::app_career_hooks::SetPlayerGender;
    // Sits in the world's table, so resetting gCareerHooks does not remove it. Storing it loads
    // nothing: a lake entered before this line ran gets no waypoints from it.
    world::gLakeHooks.LoadWaypoints = career::lake_hooks::LoadWaypoints;
}

}  // namespace career

namespace career {

// Touches seven tables across the fishing, screen and world layers; a test that undoes this must
// restore each of them, not just the navigation screen's.
inline void FillRealNavigationScreens() {
    fishing::gFishingLoopHooks.DepthSounderStep = UpdateDepthSounderDisplay;
    fishing::gFishingLoopHooks.OpenDepthSounder = career::fishing_loop_hooks::OpenDepthSounder;
    fishing::gBoatHooks.ResetThrottleLever = career::boat_hooks::ResetThrottleLever;
    gScreenHooks.OpenNavMap = OpenNavMap;
    gScreenHooks.CloseNavMap = CloseNavMap;
    gScreenHooks.OpenTopoPhoto = OpenTopoPhoto;
    gScreenHooks.FreeTopoPicture = FreeTopoPicture;
    gScreenHooks.ToggleSimDepthSounder = ToggleSimDepthSounder;
    gSounderHooks.PlayRangeSound = career::sounder_hooks::PlayRangeSound;
    gNavScreenHooks.ExecuteCommand = career::nav_screen_hooks::ExecuteCommand;
    gNavScreenHooks.ReturnToFishing = career::nav_screen_hooks::ReturnToFishing;
    gNavScreenHooks.SetCurrentScreen = career::SetCurrentScreen;
    gNavScreenHooks.StopMotorSound = career::nav_screen_hooks::StopMotorSound;
    gNavScreenHooks.JoystickAxes = career::nav_screen_hooks::JoystickAxes;
    // A different function from the navigation screen's ReturnToFishing above, despite the shared
    // name; the two tables are filled separately and must not be swapped.
    gTopoHooks.ReturnToFishing = career::topo_hooks::ReturnToFishing;
    world::gViewHost.NavigationLoopCurrent = career::view_host_hooks::NavigationLoopCurrent;
    // Replace this and DestroyWeighStation together, or a station made by one implementation would
    // be taken down by another.
    world::gSceneryHooks.CreateWeighStation = CreateWeighInAtMarker;
    world::gSceneryHooks.DestroyWeighStation = DestroyWeighIn;
}

}  // namespace career

namespace career {

// Adds to gBoatHooks without replacing the table, so a ResetThrottleLever set by
// FillRealNavigationScreens survives.
inline void FillRealFishingCareerHooks() {
    fishing::gBoatHooks.TournamentGame = career::boat_hooks::TournamentGame;
    fishing::gBoatHooks.TournamentBoundary = career::boat_hooks::TournamentBoundary;
    fishing::gBoatHooks.HolesFormat = career::boat_hooks::HolesFormat;
    fishing::gBoatHooks.CurrentHole = career::boat_hooks::CurrentHole;
    fishing::gFightHooks.TournamentSpecies = career::fight_hooks::TournamentSpecies;
    fishing::gFightHooks.TournamentMinWeight = career::fight_hooks::TournamentMinWeight;
    fishing::gFightHooks.PlayerName = career::PlayerName;
    fishing::gFishHooks.Experience = career::ExperienceFor;
    // The same function as in the fight table, so both get the name from one source.
    fishing::gFishHooks.PlayerName = career::PlayerName;
}

}  // namespace career

namespace career {

inline void FillRealCareerScreenHooks() {
    gCareerHooks.ShowStandings = career::ShowStandings;
    gCareerHooks.ShowCareerStandings = career::app_career_hooks::ShowCareerStandings;
    gCareerHooks.ShowHallOfFame = career::ShowHallOfFame;
    gCareerHooks.CloseHallOfFame = career::CloseHallOfFame;
    gCareerHooks.ShowSaveGame = career::ShowSaveGame;
    gCareerHooks.ShowOpenGameForMode = career::app_career_hooks::ShowOpenGameForMode;
    gCareerHooks.ShowOpenGame = career::ShowOpenGame;
    gCareerHooks.StandingsFinal = career::StandingsShowFinal;
    gCareerHooks.StoreTournamentDefaults = career::app_career_hooks::StoreTournamentDefaults;
    gCareerHooks.TournamentSettings = career::app_career_hooks::TournamentSettings;
    // The one entry here outside gCareerHooks; clearing that table alone leaves it in place for
    // later tests.
    screens::gFishCaughtEnv.PlayerEliminated = career::fish_caught_env::PlayerEliminated;
    gCareerHooks.TournamentDay = career::app_career_hooks::TournamentDay;
    gCareerHooks.CareerEventIndex = career::app_career_hooks::CareerEventIndex;
}

}  // namespace career
