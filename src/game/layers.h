// What the game's top asks of each layer it drives, one small class a layer:
// the lake world, fishing, the screens, the careers and the network game.
// Each base is the layer's own answer, a plain call of the layer's function;
// a test hands in its stand-in for the layer it watches and leaves the others
// the game's own (the commands, the preferences and the start-up take them
// at construction). What is being played is no question: every layer reads
// the session's record (applib/sessionfacts.h).
#pragma once

#include "app/gamehooks.h"
#include "applib/commandids.h"
#include "platform/basetypes.h"

class GSBuffer;
class GSInterface;
class GSPalette;

namespace game {

// The lake world: the view's palette (null view: the main view), the frame
// clock, the detail options and whether the game camera exists.
class WorldLayer {
public:
    virtual ~WorldLayer() = default;
    virtual void ApplyPaletteToView(GSBuffer* view, const GSPalette* palette, i32 mode) const;
    virtual void StartFrameClock() const;
    virtual void LoadDetailOptions() const;
    virtual void SaveDetailOptions() const;
    virtual bool GameCameraExists() const;
};

// Fishing: the angler (gender 0 man, 1 woman; view 0 boat, 1 angler; 2 or
// more keeps either), the rod, the line tests, and going on and off the
// water.
class FishingLayer {
public:
    virtual ~FishingLayer() = default;
    virtual bool CasterExists() const;
    virtual i32 CasterGender() const;
    virtual i32 CasterCastType() const;
    virtual i32 GetCameraView() const;
    virtual void CreateCaster(i32 gender, i32 view) const;
    virtual void SetCastType(i32 cast) const;
    // The reel-speed item (0..8) chosen: its check mark, the setting and the
    // rod's speed.
    virtual void SelectReelSpeed(i32 index) const;
    virtual void OnLineTestCommand(CommandId command) const;
    virtual void StartFishing(const char* lake, i32 flag) const;
    virtual void StartFishingDefaultLake() const;
    virtual void StopFishing(i32 reason) const;
};

// The screens: message boxes, help, the first screens, the control panel and
// the screens, dialogs and panels the commands open or toggle (show 1, hide
// 0, toggle -1).
class ScreensLayer {
public:
    virtual ~ScreensLayer() = default;
    virtual i32 ShowGenericMessage(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) const;
    virtual void ShowHelpTopic(i32 topic) const;
    virtual void LoadGenericResources() const;
    virtual void OpenPalmekScreen() const;
    virtual void OpenMainMenu() const;
    virtual bool ControlPanelLoaded() const;
    virtual i32 SimPanelShowMode() const;
    virtual void SimPanelSetShowMode(i32 mode) const;
    // The control panel's command: shown or hidden, its item checked while it
    // shows; its interface, or null.
    virtual GSInterface* ToggleControlPanel() const;
    virtual void OpenCredits() const;
    virtual void OpenNavScreen() const;
    virtual void CloseNavMap() const;
    virtual void FreeTopoPicture() const;
    virtual void OpenTopoPhoto(i32 code) const;
    // The pause dialog, outside network games.
    virtual void PauseGame() const;
    virtual void OpenVirtualLake() const;
    virtual void OpenDetailLevels() const;
    virtual void OpenPreview(i32 flag) const;
    virtual void PlayProTip() const;
    virtual void PlayLessonMovie(const char* path) const;
    virtual void SelectBoatMotor(i32 motor) const;
    virtual void SelectLure(u32 command) const;
    virtual void SelectSkillLevel(i32 level) const;
    virtual void ApplySkillPreset(i32 level) const;
    virtual bool ToggleGameClock(i32 show) const;
    virtual bool ToggleLakeConditionsPopup(i32 show) const;
    virtual bool ToggleLiveWell(i32 show) const;
    virtual bool ToggleSimDepthSounder(i32 show) const;
    virtual bool ToggleTackleBox(i32 show) const;
};

// The careers and tournaments: the player, the tournament's settings and
// hole moves, the saved-game, standings and hall-of-fame screens.
class CareerLayer {
public:
    virtual ~CareerLayer() = default;
    virtual i32 ShowSaveGame(bool ask) const;
    virtual void StoreTournamentDefaults(const TournamentDefaults& values) const;
    // The career circuit's current event index (0 for the first).
    virtual i32 CareerEventIndex() const;
    virtual void SetPlayerSkillLevel(i32 level) const;
    // The gender command (0 man, 1 woman): the player, the angler, the
    // setting and its check marks.
    virtual void ChooseGender(i32 gender) const;
    // A tournament command (species, days, format, day length, show rules):
    // the setting, its check marks and its profile entry.
    virtual void ChooseTournamentOption(CommandId id) const;
    virtual void MarkGameChanged() const;
    virtual void ShowOpenGameForMode(i32 mode) const;
    virtual void ShowOpenGame(i32 kind) const;
    virtual void ShowStandings(bool final) const;
    virtual void ShowCareerStandings(i32 flag) const;
    virtual void ShowHallOfFame() const;
    // Go To, Weigh-In.
    virtual void GoToWeighIn() const;
    virtual void ClearTournamentActive() const;
    virtual void MoveToHole(i32 hole) const;
};

// The network game: leaving it, its set-up and player screens, the chat and
// the player's profile sent to the others.
class NetLayer {
public:
    virtual ~NetLayer() = default;
    virtual void LeaveNetworkGame(bool tellOthers) const;
    virtual void NetworkScreenApplyChoice() const;
    virtual void OpenMultiPlayerScreen() const;
    virtual void OpenPlayerInfoScreen(i32 flag) const;
    virtual void OpenChat() const;
    virtual void SendPlayerProfile() const;
};

// The game's own answer of a layer (the class itself).
template <class Layer>
const Layer& Own() {
    static const Layer own;
    return own;
}

// The layers the game's top drives, each the game's own unless a test hands
// in its stand-in (game::Layers{.screens = fake} stands in for the screens
// alone).
struct Layers {
    const WorldLayer& world = Own<WorldLayer>();
    const FishingLayer& fishing = Own<FishingLayer>();
    const ScreensLayer& screens = Own<ScreensLayer>();
    const CareerLayer& career = Own<CareerLayer>();
    const NetLayer& net = Own<NetLayer>();
};

}  // namespace game
