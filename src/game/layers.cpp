// The game's own answers to what its top asks of the layers: each a plain
// call of the layer's function.
#include "game/layers.h"

#include "career/shell_answers.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/halloffamescreen.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/lakesound.h"
#include "fishing/pole.h"
#include "net/chatscreen.h"
#include "net/mpscreens.h"
#include "net/mpscreens_answers.h"
#include "net/shell_answers.h"
#include "net/netsession.h"
#include "net/lakescreen_answers.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/depthsounder.h"
#include "screens/detaillevels.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/protips.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/simpanel_screen.h"
#include "screens/tacklebox.h"
#include "screens/tour.h"
#include "screens/videodialogs.h"
#include "world/kovracamera.h"
#include "world/view3d.h"
#include "world/shell_answers.h"

namespace game {

// ---- the lake world ----------------------------------------------------------------------------

void GameLayers::ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode) const {
    world::app_world_hooks::ApplyPaletteToView(view, palette, mode);
}
void GameLayers::StartFrameClock() const { world::app_world_hooks::StartFrameClock(); }
void GameLayers::LoadDetailOptions() const { world::LoadDetailOptions(); }
void GameLayers::SaveDetailOptions() const { world::SaveDetailOptions(); }
bool GameLayers::GameCameraExists() const { return world::gKovraCamera != nullptr; }

// ---- fishing ------------------------------------------------------------------------------------

bool GameLayers::CasterExists() const { return fishing::app_fishing_hooks::CasterExists(); }
i32 GameLayers::CasterGender() const { return fishing::app_fishing_hooks::CasterGender(); }
i32 GameLayers::CasterCastType() const { return fishing::gCaster != nullptr ? fishing::gCaster->castType : 0; }
i32 GameLayers::GetCameraView() const { return fishing::GetCameraView(); }
void GameLayers::CreateCaster(i32 gender, i32 view) const { fishing::CreateCaster(gender, view); }
void GameLayers::SetCastType(i32 cast) const { fishing::SetCastType(cast); }
void GameLayers::SelectReelSpeed(i32 index) const { fishing::SelectReelSpeed(index); }
void GameLayers::OnLineTestCommand(CommandId command) const { fishing::OnLineTestCommand(command); }
void GameLayers::StartFishing(const char* lake, i32 flag) const { fishing::StartFishing(lake, flag != 0); }
void GameLayers::StartFishingDefaultLake() const { fishing::StartFishingDefaultLake(); }
void GameLayers::StopFishing(i32 reason) const { fishing::StopFishing(reason); }

// ---- the screens --------------------------------------------------------------------------------

i32 GameLayers::ShowGenericMessage(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) const {
    return ::ShowGenericMessage(text, button1, button2, button3, checkBox);
}
void GameLayers::ShowHelpTopic(i32 topic) const { ::ShowHelpTopic(topic); }
void GameLayers::LoadGenericResources() const { ::LoadGenericResources(); }
void GameLayers::OpenPalmekScreen() const { ::OpenPalmekScreen(); }
void GameLayers::OpenMainMenu() const { ::OpenMainMenu(); }
bool GameLayers::ControlPanelLoaded() const { return screens::app_screen_hooks::ControlPanelLoaded(); }
i32 GameLayers::SimPanelShowMode() const { return screens::gSimPanel.showMode; }
void GameLayers::SimPanelSetShowMode(i32 mode) const { screens::SimPanel::SetShowMode(mode); }
GSInterface* GameLayers::ToggleControlPanel() const { return screens::ToggleControlPanel(); }
void GameLayers::OpenCredits() const { ::OpenCredits(); }
void GameLayers::OpenNavScreen() const { ::OpenNavScreen(); }
void GameLayers::CloseNavMap() const { ::CloseNavMap(); }
void GameLayers::FreeTopoPicture() const { ::FreeTopoPicture(); }
void GameLayers::OpenTopoPhoto(i32 code) const { ::OpenTopoPhoto(code); }
void GameLayers::PauseGame() const { ::PauseGame(); }
void GameLayers::OpenVirtualLake() const { gameclock::OpenVirtualLake(); }
void GameLayers::OpenDetailLevels() const { ::OpenDetailLevels(); }
void GameLayers::OpenPreview(i32 flag) const { ::OpenPreview(flag != 0); }
void GameLayers::PlayProTip() const { screens::PlayProTip(); }
void GameLayers::PlayLessonMovie(const char* path) const { ::PlayLessonMovie(path); }
void GameLayers::SelectBoatMotor(i32 motor) const { screens::SelectBoatMotor(motor); }
void GameLayers::SelectLure(u32 command) const { ::SelectLure(command); }
void GameLayers::SelectSkillLevel(i32 level) const { lakeselect::SelectSkillButton(level); }
void GameLayers::ApplySkillPreset(i32 level) const { lakeselect::ApplySkillPreset(level); }
bool GameLayers::ToggleGameClock(i32 show) const { return gameclock::ToggleGameClock(show); }
bool GameLayers::ToggleLakeConditionsPopup(i32 show) const {
    return conditionspopup::ToggleLakeConditionsPopup(show);
}
bool GameLayers::ToggleLiveWell(i32 show) const { return screens::ToggleLiveWell(show); }
bool GameLayers::ToggleSimDepthSounder(i32 show) const { return ::ToggleSimDepthSounder(show); }
bool GameLayers::ToggleTackleBox(i32 show) const { return ::ToggleTackleBox(show); }

// ---- the careers and tournaments ---------------------------------------------------------------

i32 GameLayers::ShowSaveGame(bool ask) const { return career::ShowSaveGame(ask); }
void GameLayers::StoreTournamentDefaults(const TournamentDefaults& values) const {
    career::app_career_hooks::StoreTournamentDefaults(values);
}
i32 GameLayers::CareerEventIndex() const { return career::app_career_hooks::CareerEventIndex(); }
void GameLayers::SetPlayerSkillLevel(i32 level) const { career::app_career_hooks::SetPlayerSkillLevel(level); }
void GameLayers::ChooseGender(i32 gender) const { career::ChooseGender(gender); }
void GameLayers::ChooseTournamentOption(CommandId id) const { career::ChooseTournamentOption(id); }
void GameLayers::MarkGameChanged() const { career::MarkGameChanged(); }
void GameLayers::ShowOpenGameForMode(i32 mode) const { career::app_career_hooks::ShowOpenGameForMode(mode); }
void GameLayers::ShowOpenGame(i32 kind) const { career::ShowOpenGame(kind); }
void GameLayers::ShowStandings(bool final) const { career::ShowStandings(final); }
void GameLayers::ShowCareerStandings(i32 flag) const { career::ShowCareerStandings(flag != 0); }
void GameLayers::ShowHallOfFame() const { career::ShowHallOfFame(); }
void GameLayers::OpenPlayerInfoScreen(i32 flag) const { net::app_career_hooks::OpenPlayerInfoScreen(flag); }
void GameLayers::GoToWeighIn() const { career::GoToWeighIn(); }
void GameLayers::ClearTournamentActive() const { career::gTournament.facts->day = 0; }
void GameLayers::MoveToHole(i32 hole) const {
    career::gTournament.MoveToHole(hole == -1 ? career::kNextHole : hole);
}

// ---- the network game ----------------------------------------------------------------------------

void GameLayers::LeaveNetworkGame(bool tellOthers) const { net::app_net_hooks::LeaveNetworkGame(tellOthers); }
void GameLayers::NetworkScreenApplyChoice() const { net::NetworkScreenApplyChoice(); }
void GameLayers::OpenMultiPlayerScreen() const { net::OpenMultiPlayerScreen(); }
void GameLayers::OpenChat() const { ::OpenChat(); }
void GameLayers::SendPlayerProfile() const { net::SendPlayerProfile(net::gNet, 0); }

const GameLayers& OwnLayers() {
    static const GameLayers own;
    return own;
}

}  // namespace game
