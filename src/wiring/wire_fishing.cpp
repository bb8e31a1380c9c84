// The fishing layer's tables: who answers the fight, the lure catalogue, the
// boat, the fish, the rod, the fishing loop, the pole and the angler.
#include "wiring/wiregame.h"

#include "career/careerhooks_install.h"
#include "career/fishinghooks_install.h"
#include "career/waypointhooks_install.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/loophooks_install.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "net/chatwindow.h"
#include "net/fishinghooks_install.h"
#include "net/timednotice_install.h"
#include "screens/castpage.h"
#include "screens/conditionspopup_screen.h"
#include "screens/fishingdialogs_install.h"
#include "screens/lurepage.h"
#include "screens/rodpage.h"
#include "screens/scenehooks_install.h"
#include "screens/simpanel_install.h"

namespace wiring {

// Fills the hook tables of the fishing code, so that the fight, boat, fish, rod, loop, pole and
// caster can call screens, career and net without naming them. Each table is a separate global,
// and one function may be stored in several of them. The lines store functions and call none, so
// their order is free, but they must run before fishing code makes its first call through a table.
// Where two tables need a similar service they often get different adapters, so a change for one
// caller can leave the others alone.
void WireFishing() {
    // The fish table below takes this same function, so the fight and the fish name a player in
    // the same way.
    fishing::gFightHooks.PlayerName = career::PlayerName;
    fishing::gFightHooks.NetworkTournamentRunning = net::fight_hooks::NetworkTournamentRunning;
    fishing::gFightHooks.TournamentSpecies = career::fight_hooks::TournamentSpecies;
    fishing::gFightHooks.TournamentMinWeight = career::fight_hooks::TournamentMinWeight;
    fishing::gFightHooks.LiveWellAddFish = screens::fight_hooks::LiveWellAddFish;
    fishing::gFightHooks.OpenFishCaught = screens::fight_hooks::OpenFishCaught;
    fishing::gFightHooks.ShowPendingLiveWellMessage = screens::fight_hooks::ShowPendingLiveWellMessage;
    // net::SendToPlayers also answers the fish table's SendChatText, so a change in it affects the
    // chat text of both.
    fishing::gFightHooks.SendChatText = net::SendToPlayers;

    fishing::gLureHooks.SyncLureSelect = SyncLureSelect;

    // The tournament questions of the boat go to career, while stopping the panel goes to screens
    // and timed text to net. ResetThrottleLever also comes from career, not from screens.
    fishing::gBoatHooks.TournamentGame = career::boat_hooks::TournamentGame;
    fishing::gBoatHooks.TournamentBoundary = career::boat_hooks::TournamentBoundary;
    fishing::gBoatHooks.HolesFormat = career::boat_hooks::HolesFormat;
    fishing::gBoatHooks.CurrentHole = career::boat_hooks::CurrentHole;
    fishing::gBoatHooks.PanelStop = screens::PanelStop;
    fishing::gBoatHooks.ResetThrottleLever = career::boat_hooks::ResetThrottleLever;
    // The boat, rod and caster tables each have their own ShowTimedText adapter. A change meant
    // for all timed text has to be made behind all three.
    fishing::gBoatHooks.ShowTimedText = net::boat_hooks::ShowTimedText;

    // The Experience entry runs career::ExperienceFor.
    fishing::gFishHooks.Experience = career::ExperienceFor;
    fishing::gFishHooks.PlayerName = career::PlayerName;
    fishing::gFishHooks.SendChatText = net::SendToPlayers;

    fishing::gRodHooks.UpdateSimPanelControls = screens::rod_hooks::UpdateSimPanelControls;
    fishing::gRodHooks.ShowTimedText = net::rod_hooks::ShowTimedText;
    fishing::gRodHooks.GenericText = screens::rod_hooks::GenericText;

    // Opening, closing, refreshing and key handling of the simulation panel are answered together
    // from screens::fishing_loop_hooks, so the loop holds no reference to the panel in these
    // lines.
    fishing::gFishingLoopHooks.OpenSimPanel = screens::fishing_loop_hooks::OpenSimPanel;
    fishing::gFishingLoopHooks.CloseSimPanel = screens::fishing_loop_hooks::CloseSimPanel;
    fishing::gFishingLoopHooks.RefreshSimPanelControls = screens::fishing_loop_hooks::RefreshSimPanelControls;
    fishing::gFishingLoopHooks.HandleSimPanelKey = screens::fishing_loop_hooks::HandleSimPanelKey;
    fishing::gFishingLoopHooks.ArmLakeViewHotspot = gameclock::InitVirtualLakeHotspot;
    // The depth sounder's entries have different sources: opening goes through career, while
    // DepthSounderStep runs UpdateDepthSounderDisplay directly.
    fishing::gFishingLoopHooks.OpenDepthSounder = career::fishing_loop_hooks::OpenDepthSounder;
    fishing::gFishingLoopHooks.DepthSounderStep = UpdateDepthSounderDisplay;
    // CloseFishingScreens is answered by net and CloseFishingDialogs by screens. They are two
    // calls, and neither line makes one imply the other.
    fishing::gFishingLoopHooks.CloseFishingScreens = net::fishing_loop_hooks::CloseFishingScreens;
    fishing::gFishingLoopHooks.CloseFishingDialogs = screens::CloseFishingDialogs;
    fishing::gFishingLoopHooks.TournamentFormat = career::fishing_loop_hooks::TournamentFormat;
    fishing::gFishingLoopHooks.TournamentDays = career::fishing_loop_hooks::TournamentDays;
    fishing::gFishingLoopHooks.DayLengthDivisor = career::fishing_loop_hooks::DayLengthDivisor;
    fishing::gFishingLoopHooks.CheckEndOfDay = career::fishing_loop_hooks::CheckEndOfDay;
    fishing::gFishingLoopHooks.LiveWellTick = screens::fishing_loop_hooks::LiveWellTick;
    fishing::gFishingLoopHooks.SetGameMode = screens::fishing_loop_hooks::SetGameMode;

    // The pole's only entry set here runs SelectRod, under a name of its own.
    fishing::gPoleHooks.TackleBoxSelectRod = SelectRod;

    fishing::gCasterHooks.ControlPanelExists = screens::caster_hooks::ControlPanelExists;
    fishing::gCasterHooks.SetLineReadout = screens::caster_hooks::SetLineReadout;
    fishing::gCasterHooks.SetReelHandler = screens::caster_hooks::SetReelHandler;
    fishing::gCasterHooks.SwapSimPanelControls = screens::caster_hooks::SwapSimPanelControls;
    fishing::gCasterHooks.CatchPanelOpen = screens::caster_hooks::CatchPanelOpen;
    fishing::gCasterHooks.ShowTimedText = net::caster_hooks::ShowTimedText;
    fishing::gCasterHooks.SelectCastType = SelectCastType;
    // The navigation screen has a separate JoystickAxes adapter, in career::nav_screen_hooks, so a
    // change to this one does not reach it.
    fishing::gCasterHooks.JoystickAxes = screens::caster_hooks::JoystickAxes;
}

}  // namespace wiring
