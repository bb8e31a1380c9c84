// The shell's tables: who answers its world, fishing, media, screen, career
// and network calls, and the joystick's calls into the game.
#include "wiring/wiregame.h"

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "app/screens.h"
#include "career/careerhooks_install.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/halloffamescreen.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/lakesound.h"
#include "media/controllerhooks_install.h"
#include "media/soundhooks_install.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "media/movie.h"
#include "net/chatscreen.h"
#include "net/mpscreens.h"
#include "net/mpscreens_install.h"
#include "net/nethooks_install.h"
#include "net/screenwiring_install.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/detaillevels.h"
#include "screens/frontend.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/scenehooks_install.h"
#include "screens/simpanel_install.h"
#include "screens/tacklebox.h"
#include "world/kovracamera.h"
#include "world/lakedata.h"
#include "world/view3d.h"
#include "world/worldhooks_install.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/depthsounder.h"

namespace wiring {

// Fills the shell's global hook tables by storing functions in them, so that shell code can reach
// higher layers through a table without naming them. Nothing here calls an answer; control passes
// to one later, when an entry is called. Each assignment writes an entry of its own and reads no
// other, so the lines may stand in any order, but they must run before the first call through a
// table. Some answers come from adapter namespaces such as world::app_world_hooks, others straight
// from a layer's own function such as fishing::SetCastType. An entry left out keeps the value it
// had.
void WireApp() {
    // The two joystick answers are qualified differently: MarkerPicking is taken from inside
    // screens, while SetCasterAction is found by lookup outward from wiring. A function moved from
    // one namespace to the other needs its qualifier changed here.
    gJoystickGameHooks.MarkerPicking = screens::joystick_game_hooks::MarkerPicking;
    gJoystickGameHooks.SetCasterAction = joystick_game_hooks::SetCasterAction;

    // These entries take adapters rather than the world's own functions, so a change of signature
    // in the world can be absorbed in the adapter while the shell's entry stays as it is.
    gWorldHooks.Begin3DFrame = world::app_world_hooks::Begin3DFrame;
    gWorldHooks.End3DFrame = world::app_world_hooks::End3DFrame;
    gWorldHooks.ApplyPaletteToView = world::app_world_hooks::ApplyPaletteToView;
    gWorldHooks.Setup3DView = world::app_world_hooks::Setup3DView;
    gWorldHooks.DrawInterfaceOn3DView = world::app_world_hooks::DrawInterfaceOn3DView;
    gWorldHooks.SetGameCursor = world::app_world_hooks::SetGameCursor;
    // Unlike its neighbours this answer is not looked up inside world. Adding the world qualifier
    // for the sake of uniformity would name a different function, or none.
    gWorldHooks.LakeDataIntegrity = app_world_hooks::LakeDataIntegrity;
    gWorldHooks.ClearLakeData = world::app_world_hooks::ClearLakeData;
    // The shell asks one question about the scene loop here. The world's separate questions about
    // the fishing and navigation loops are entries of world::gViewHost, which WireWorld fills.
    gWorldHooks.SceneLoopCurrent = world::app_world_hooks::SceneLoopCurrent;
    gWorldHooks.StartFrameClock = world::app_world_hooks::StartFrameClock;
    gWorldHooks.LakeName = world::app_world_hooks::LakeName;
    gWorldHooks.ApplyLakePalette = world::app_world_hooks::ApplyLakePalette;
    gWorldHooks.LoadDetailOptions = world::app_world_hooks::LoadDetailOptions;
    gWorldHooks.SaveDetailOptions = world::app_world_hooks::SaveDetailOptions;
    gWorldHooks.GameCameraExists = world::app_world_hooks::GameCameraExists;

    gFishingHooks.CasterActionState = fishing::app_fishing_hooks::CasterActionState;
    gFishingHooks.CastMarkerExists = fishing::app_fishing_hooks::CastMarkerExists;
    // Bound straight to the fishing function with no adapter between, so its parameters and result
    // must fit the type of the table entry. Changing them breaks the build at this line.
    gFishingHooks.PlaceCursorOnMarker = fishing::PlaceCursorOnMarker;
    gFishingHooks.CasterExists = fishing::app_fishing_hooks::CasterExists;
    gFishingHooks.CasterGender = fishing::app_fishing_hooks::CasterGender;
    gFishingHooks.CasterCastType = fishing::app_fishing_hooks::CasterCastType;
    // WireWorld stores this same function in world::gCameraHooks.CameraView, so the shell and the
    // game camera get their camera view from one place. Replacing it here alone would let the two
    // disagree.
    gFishingHooks.GetCameraView = fishing::GetCameraView;
    gFishingHooks.CreateCaster = fishing::app_fishing_hooks::CreateCaster;
    gFishingHooks.SetCastType = fishing::SetCastType;
    gFishingHooks.RodExists = fishing::app_fishing_hooks::RodExists;
    gFishingHooks.SetReelSpeed = fishing::app_fishing_hooks::SetReelSpeed;
    gFishingHooks.OnLineTestCommand = fishing::OnLineTestCommand;
    // StartFishing goes through an adapter and StartFishingDefaultLake goes direct. They are
    // separate entries, so replacing one leaves the other as it was.
    gFishingHooks.StartFishing = fishing::app_fishing_hooks::StartFishing;
    gFishingHooks.StartFishingDefaultLake = fishing::StartFishingDefaultLake;
    gFishingHooks.StopFishing = fishing::app_fishing_hooks::StopFishing;

    // The media table mixes both kinds of answer: PickAmbientSound is a plain function, while the
    // next two come from app_media_hooks.
    gMediaHooks.PickAmbientSound = PickAmbientSound;
    gMediaHooks.ReloadLakeSounds = app_media_hooks::ReloadLakeSounds;
    gMediaHooks.StopMovies = app_media_hooks::StopMovies;

    gScreenHooks.SimPanelUpdate = screens::app_screen_hooks::SimPanelUpdate;
    // ShowGenericMessage and ShowGenericMessageText are two entries with two answers, the first
    // direct and the second through an adapter. A change to how messages are shown has to consider
    // both.
    gScreenHooks.ShowGenericMessage = ShowGenericMessage;
    gScreenHooks.ShowGenericMessageText = app_screen_hooks::ShowGenericMessageText;
    // Screen answers come from both screens::app_screen_hooks and an app_screen_hooks outside
    // screens. The qualifier on each line is therefore significant and cannot be copied from the
    // line above.
    gScreenHooks.LayoutControlPanel = screens::app_screen_hooks::LayoutControlPanel;
    gScreenHooks.ControlPanelHeight = screens::app_screen_hooks::ControlPanelHeight;
    gScreenHooks.LoadGenericResources = app_screen_hooks::LoadGenericResources;
    gScreenHooks.OpenPalmekScreen = OpenPalmekScreen;
    gScreenHooks.OpenMainMenu = OpenMainMenu;
    gScreenHooks.ControlExists = app_screen_hooks::ControlExists;
    gScreenHooks.ControlPanelLoaded = screens::app_screen_hooks::ControlPanelLoaded;
    gScreenHooks.ControlPanelInterface = screens::app_screen_hooks::ControlPanelInterface;
    gScreenHooks.BuildGenericMessageInterface = BuildGenericMessageInterface;
    gScreenHooks.GenericPalette = GenericPalette;
    gScreenHooks.ShowHelpTopic = ShowHelpTopic;
    gScreenHooks.SimPanelShowMode = screens::app_screen_hooks::SimPanelShowMode;
    gScreenHooks.SimPanelSetShowMode = screens::app_screen_hooks::SimPanelSetShowMode;
    gScreenHooks.OpenCredits = OpenCredits;
    gScreenHooks.OpenNavMap = OpenNavMap;
    gScreenHooks.CloseNavMap = CloseNavMap;
    gScreenHooks.FreeTopoPicture = FreeTopoPicture;
    gScreenHooks.OpenTopoPhoto = OpenTopoPhoto;
    gScreenHooks.OpenGamePaused = OpenGamePaused;
    // The answer comes from the gameclock namespace, as do ToggleGameClock below and the career
    // table's OfferTravelToWeighIn, so work on gameclock touches two of the shell's tables.
    gScreenHooks.OpenVirtualLake = gameclock::OpenVirtualLake;
    gScreenHooks.OpenDetailLevels = OpenDetailLevels;
    gScreenHooks.OpenPreview = app_screen_hooks::OpenPreview;
    gScreenHooks.PlayProTip = screens::app_screen_hooks::PlayProTip;
    gScreenHooks.PlayLessonMovie = app_screen_hooks::PlayLessonMovie;
    gScreenHooks.SelectBoatMotor = screens::app_screen_hooks::SelectBoatMotor;
    gScreenHooks.SelectLure = SelectLure;
    // The entry and its answer have different names: a call to SelectSkillLevel runs
    // lakeselect::SelectSkillButton. A search for the entry's name alone will not lead to the code
    // that runs.
    gScreenHooks.SelectSkillLevel = lakeselect::SelectSkillButton;
    gScreenHooks.ApplySkillPreset = lakeselect::ApplySkillPreset;
    gScreenHooks.ToggleGameClock = gameclock::ToggleGameClock;
    gScreenHooks.ToggleLakeConditionsPopup = conditionspopup::ToggleLakeConditionsPopup;
    gScreenHooks.ToggleLiveWell = screens::app_screen_hooks::ToggleLiveWell;
    gScreenHooks.ToggleSimDepthSounder = ToggleSimDepthSounder;
    gScreenHooks.ToggleTackleBox = ToggleTackleBox;

    gCareerHooks.ShowSaveGame = career::ShowSaveGame;
    gCareerHooks.StoreTournamentDefaults = career::app_career_hooks::StoreTournamentDefaults;
    gCareerHooks.TournamentSettings = career::app_career_hooks::TournamentSettings;
    // The game mode is a career question answered from net, as is OpenPlayerInfoScreen further
    // down. The table an entry belongs to does not tell which layer answers it.
    gCareerHooks.GameMode = net::app_career_hooks::GameMode;
    gCareerHooks.TournamentDay = career::app_career_hooks::TournamentDay;
    gCareerHooks.TournamentHole = career::app_career_hooks::TournamentHole;
    gCareerHooks.CareerEventIndex = career::app_career_hooks::CareerEventIndex;
    gCareerHooks.PlayerSkillLevel = career::app_career_hooks::PlayerSkillLevel;
    gCareerHooks.CloseHallOfFame = career::CloseHallOfFame;
    gCareerHooks.PlayerGender = career::app_career_hooks::PlayerGender;
    // Another pair of unlike names: the StandingsFinal entry runs career::StandingsShowFinal.
    gCareerHooks.StandingsFinal = career::StandingsShowFinal;
    gCareerHooks.TournamentActive = career::app_career_hooks::TournamentActive;
    gCareerHooks.MarkGameChanged = career::MarkGameChanged;
    // The navigation screen's table receives this same function in WireScreens, so both callers
    // set the current screen through one piece of code.
    gCareerHooks.SetCurrentScreen = career::SetCurrentScreen;
    // ShowOpenGameForMode has an adapter, while ShowOpenGame below is bound directly. The front
    // end's own ShowOpenGame entry, filled by WireScreens, uses a third function.
    gCareerHooks.ShowOpenGameForMode = career::app_career_hooks::ShowOpenGameForMode;
    gCareerHooks.ShowOpenGame = career::ShowOpenGame;
    gCareerHooks.ShowStandings = career::ShowStandings;
    gCareerHooks.ShowCareerStandings = career::app_career_hooks::ShowCareerStandings;
    gCareerHooks.ShowHallOfFame = career::ShowHallOfFame;
    gCareerHooks.OpenPlayerInfoScreen = net::app_career_hooks::OpenPlayerInfoScreen;
    gCareerHooks.OfferTravelToWeighIn = gameclock::OfferTravelToWeighIn;
    gCareerHooks.SetPlayerSkillLevel = career::app_career_hooks::SetPlayerSkillLevel;
    gCareerHooks.SetPlayerGender = career::app_career_hooks::SetPlayerGender;
    // Whether a tournament exists and whether it is active are separate entries with separate
    // answers, so neither should be used in place of the other.
    gCareerHooks.TournamentExists = career::app_career_hooks::TournamentExists;
    gCareerHooks.ClearTournamentActive = career::app_career_hooks::ClearTournamentActive;
    gCareerHooks.MoveToHole = career::app_career_hooks::MoveToHole;

    gAppNetHooks.NetworkGameInProgress = net::app_net_hooks::NetworkGameInProgress;
    gAppNetHooks.NetworkGameStarted = net::app_net_hooks::NetworkGameStarted;
    gAppNetHooks.IsGameHost = net::app_net_hooks::IsGameHost;
    gAppNetHooks.LeaveNetworkGame = net::app_net_hooks::LeaveNetworkGame;
    gAppNetHooks.PumpNetworkGame = net::app_net_hooks::PumpNetworkGame;
    gAppNetHooks.UpdateMessagesWindow = net::app_net_hooks::UpdateMessagesWindow;
    // This entry and OpenMultiPlayerScreen call net's own functions, and OpenChat calls one found
    // outside net. The other network entries pass through net::app_net_hooks.
    gAppNetHooks.NetworkScreenApplyChoice = net::NetworkScreenApplyChoice;
    gAppNetHooks.OpenMultiPlayerScreen = net::OpenMultiPlayerScreen;
    gAppNetHooks.OpenChat = OpenChat;
    gAppNetHooks.SendPlayerProfile = net::app_net_hooks::SendPlayerProfile;
    gAppNetHooks.ChatUpdateHover = net::app_net_hooks::ChatUpdateHover;
}

}  // namespace wiring
