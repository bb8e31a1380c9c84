// The game's own answers to what its top asks of each layer: each a plain
// call of the layer's function, or a read of its state.
#include "game/layers.h"

#include <algorithm>

#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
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
#include "net/netsession.h"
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
#include "world/detailoptions.h"
#include "world/kovracamera.h"
#include "world/view3d.h"
#include "world/shell_answers.h"

namespace game {

// ---- the lake world ----------------------------------------------------------------------------

void WorldLayer::ApplyPaletteToView(GSBuffer* view, const GSPalette* palette, i32 mode) const {
    // The world:: qualifier is needed: without it the name would resolve to this method and the
    // call would recurse without end. The other forwarders that share a name with their target
    // rely on their qualifier in the same way.
    world::ApplyPaletteToView(view, palette, mode);
}
void WorldLayer::StartFrameClock() const { world::StartFrameClock(); }
void WorldLayer::LoadDetailOptions() const { world::LoadDetailOptions(); }
// Preferences::Save reaches this after its loaded test, so a run in which Load never finished
// leaves the stored detail options alone.
void WorldLayer::SaveDetailOptions() const { world::SaveDetailOptions(); }
// The pointer is read at the moment of asking and nothing is cached, so the answer follows the
// camera as it comes and goes. Preferences::Apply uses it to decide whether a lure camera distance
// can be chosen.
bool WorldLayer::GameCameraExists() const { return world::gKovraCamera != nullptr; }

// ---- fishing ------------------------------------------------------------------------------------

bool FishingLayer::CasterExists() const { return fishing::gCaster != nullptr; }
// With no angler the answer is 0, which is also the value for a man. A caller that must tell the
// two apart has to ask CasterExists first, as Preferences::CurrentGender does.
i32 FishingLayer::CasterGender() const { return fishing::gCaster != nullptr ? fishing::gCaster->gender : 0; }
// Here too 0 is both a real cast type and the answer when there is no angler, so CasterExists has
// to be asked first where the difference matters.
i32 FishingLayer::CasterCastType() const { return fishing::gCaster != nullptr ? fishing::gCaster->castType : 0; }
i32 FishingLayer::GetCameraView() const { return fishing::GetCameraView(); }
void FishingLayer::CreateCaster(i32 gender, i32 view) const { fishing::CreateCaster(gender, view); }
void FishingLayer::SetCastType(i32 cast) const { fishing::SetCastType(cast); }
void FishingLayer::SelectReelSpeed(i32 index) const { fishing::SelectReelSpeed(index); }
void FishingLayer::OnLineTestCommand(CommandId command) const { fishing::OnLineTestCommand(command); }
// The flag becomes a plain yes or no: 1, 2 and -1 all arrive as true, and just 0 as false.
void FishingLayer::StartFishing(const char* lake, i32 flag) const { fishing::StartFishing(lake, flag != 0); }
void FishingLayer::StartFishingDefaultLake() const { fishing::StartFishingDefaultLake(); }
void FishingLayer::StopFishing(i32 reason) const { fishing::StopFishing(reason); }

// ---- the screens --------------------------------------------------------------------------------

i32 ScreensLayer::ShowGenericMessage(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) const {
    // The leading :: picks the global function. Inside the class, the bare name would find this
    // method instead.
    return ::ShowGenericMessage(text, button1, button2, button3, checkBox);
}
void ScreensLayer::ShowHelpTopic(i32 topic) const { ::ShowHelpTopic(topic); }
void ScreensLayer::LoadGenericResources() const { ::LoadGenericResources(); }
void ScreensLayer::OpenPalmekScreen() const { ::OpenPalmekScreen(); }
void ScreensLayer::OpenMainMenu() const { ::OpenMainMenu(); }
bool ScreensLayer::ControlPanelLoaded() const {
    // Both conditions must hold, and the interface is asked for once the panel is known to be
    // open. UpdateProgramMenu counts a loaded panel as being on the lake, and greys the control
    // panel and depth sounder items without it.
    return screens::gSimPanel.open && screens::SimPanelInterface() != nullptr;
}
// Preferences uses this twice: as the default when the SimPanel key is absent, and as the value
// written back on saving.
i32 ScreensLayer::SimPanelShowMode() const { return screens::gSimPanel.showMode; }
void ScreensLayer::SimPanelSetShowMode(i32 mode) const { screens::SimPanel::SetShowMode(mode); }
GSInterface* ScreensLayer::ToggleControlPanel() const { return screens::ToggleControlPanel(); }
void ScreensLayer::OpenCredits() const { ::OpenCredits(); }
void ScreensLayer::OpenNavScreen() const { ::OpenNavScreen(); }
void ScreensLayer::CloseNavMap() const { ::CloseNavMap(); }
void ScreensLayer::FreeTopoPicture() const { ::FreeTopoPicture(); }
void ScreensLayer::OpenTopoPhoto(i32 code) const { ::OpenTopoPhoto(code); }
void ScreensLayer::PauseGame() const { ::PauseGame(); }
void ScreensLayer::OpenVirtualLake() const { gameclock::OpenVirtualLake(); }
void ScreensLayer::OpenDetailLevels() const { ::OpenDetailLevels(); }
void ScreensLayer::OpenPreview(i32 flag) const { ::OpenPreview(flag != 0); }
void ScreensLayer::PlayProTip() const { screens::PlayProTip(); }
void ScreensLayer::PlayLessonMovie(const char* path) const { ::PlayLessonMovie(path); }
void ScreensLayer::SelectBoatMotor(i32 motor) const { screens::SelectBoatMotor(motor); }
void ScreensLayer::SelectLure(u32 command) const { ::SelectLure(command); }
// This, ApplySkillPreset and CareerLayer::SetPlayerSkillLevel each forward to a different
// function. A caller that wants more than one of these effects has to make each call itself.
void ScreensLayer::SelectSkillLevel(i32 level) const { lakeselect::SelectSkillButton(level); }
void ScreensLayer::ApplySkillPreset(i32 level) const { lakeselect::ApplySkillPreset(level); }
// The argument stays an i32 down to the target because it has three values. Turned into a bool, -1
// (toggle) would become true and could no longer be told from 1 (show). The toggles below pass it
// on unchanged for the same reason.
bool ScreensLayer::ToggleGameClock(i32 show) const { return gameclock::ToggleGameClock(show); }
bool ScreensLayer::ToggleLakeConditionsPopup(i32 show) const {
    return conditionspopup::ToggleLakeConditionsPopup(show);
}
bool ScreensLayer::ToggleLiveWell(i32 show) const { return screens::ToggleLiveWell(show); }
bool ScreensLayer::ToggleSimDepthSounder(i32 show) const { return ::ToggleSimDepthSounder(show); }
bool ScreensLayer::ToggleTackleBox(i32 show) const { return ::ToggleTackleBox(show); }

// ---- the careers and tournaments ---------------------------------------------------------------

i32 CareerLayer::ShowSaveGame(bool ask) const { return career::ShowSaveGame(ask); }
void CareerLayer::StoreTournamentDefaults(const TournamentDefaults& values) const {
    career::StoreTournamentDefaults(values);
}
// A negative currentEvent is reported as 0, so -1 gives 0 while 3 stays 3. Callers therefore can't
// tell a negative index from the first event; UpdateProgramMenu, which tests for more than 0,
// treats both alike.
i32 CareerLayer::CareerEventIndex() const { return std::max(career::gCircuit.currentEvent, 0); }
// The second argument is fixed at true, so callers of the layer have no say in it.
// Preferences::Load comes through here with the level it read.
void CareerLayer::SetPlayerSkillLevel(i32 level) const { career::gPlayer.SetSkillLevel(level, true); }
void CareerLayer::ChooseGender(i32 gender) const { career::ChooseGender(gender); }
void CareerLayer::ChooseTournamentOption(CommandId id) const { career::ChooseTournamentOption(id); }
void CareerLayer::MarkGameChanged() const { career::MarkGameChanged(); }
void CareerLayer::ShowOpenGameForMode(i32 mode) const { career::ShowOpenGameForMode(mode); }
void CareerLayer::ShowOpenGame(i32 kind) const { career::ShowOpenGame(kind); }
void CareerLayer::ShowStandings(bool final) const { career::ShowStandings(final); }
void CareerLayer::ShowCareerStandings(i32 flag) const { career::ShowCareerStandings(flag != 0); }
void CareerLayer::ShowHallOfFame() const { career::ShowHallOfFame(); }
void CareerLayer::GoToWeighIn() const { career::GoToWeighIn(); }
// Setting the day to 0 is all that is done here; the other fields of the record are left as they
// were. The facts pointer is followed without a test, so it must be set before this is called.
void CareerLayer::ClearTournamentActive() const { career::gTournament.facts->day = 0; }
void CareerLayer::MoveToHole(i32 hole) const {
    // At this interface -1 means the next hole and is translated to the career code's own
    // constant; other numbers go through unchanged, so 3 stays 3. career::kNextHole is not the
    // menu command of the same name that startup.cpp greys.
    career::gTournament.MoveToHole(hole == -1 ? career::kNextHole : hole);
}

// ---- the network game ----------------------------------------------------------------------------

void NetLayer::LeaveNetworkGame(bool tellOthers) const { net::LeaveNetworkGame(net::gNet, tellOthers); }
// Preferences::Apply calls this right after it has set the two protocol check marks, so
// gShellSettings.networkProtocol already holds the choice by then.
void NetLayer::NetworkScreenApplyChoice() const { net::NetworkScreenApplyChoice(); }
void NetLayer::OpenMultiPlayerScreen() const { net::OpenMultiPlayerScreen(); }
void NetLayer::OpenPlayerInfoScreen(i32 flag) const { net::OpenPlayerInfoScreen(flag != 0); }
void NetLayer::OpenChat() const { ::OpenChat(); }
// The session is gNet and the second argument is fixed at 0, so callers can neither aim this at
// another session nor vary it.
void NetLayer::SendPlayerProfile() const { net::SendPlayerProfile(net::gNet, 0); }

}  // namespace game
