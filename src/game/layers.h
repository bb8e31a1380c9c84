// What the game's top asks of the layers it drives: the lake world, fishing,
// the sounds, the screens, the careers and the network game. The base is the
// game's own answer, each a plain call of the layer's function; a test hands
// in its own (the commands, the preferences and the start-up take it).
#pragma once

#include "app/gamehooks.h"
#include "applib/commandids.h"
#include "platform/basetypes.h"

class GSInterface;
class GSPalette;

namespace game {

class GameLayers {
public:
    virtual ~GameLayers() = default;

    // The lake world: the view's palette (null view: the main view), the
    // frame clock, the detail options and whether the game camera exists.
    virtual void ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode) const;
    virtual void StartFrameClock() const;
    virtual void LoadDetailOptions() const;
    virtual void SaveDetailOptions() const;
    virtual bool GameCameraExists() const;

    // Fishing: the angler (gender 0 man, 1 woman; view 0 boat, 1 angler; 2
    // or more keeps either), the rod, the line tests, and going on and off
    // the water.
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

    // The screens: message boxes, help, the first screens, the control panel
    // and the screens, dialogs and panels the commands open or toggle (show
    // 1, hide 0, toggle -1).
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

    // The careers and tournaments: the game under way, the player, the
    // saved-game, standings and hall-of-fame screens.
    virtual i32 ShowSaveGame(bool ask) const;
    virtual void StoreTournamentDefaults(const TournamentDefaults& values) const;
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
    virtual void OpenPlayerInfoScreen(i32 flag) const;
    // Go To, Weigh-In.
    virtual void GoToWeighIn() const;
    virtual void ClearTournamentActive() const;
    virtual void MoveToHole(i32 hole) const;

    // The network game.
    virtual void LeaveNetworkGame(bool tellOthers) const;
    virtual void NetworkScreenApplyChoice() const;
    virtual void OpenMultiPlayerScreen() const;
    virtual void OpenChat() const;
    virtual void SendPlayerProfile() const;
};

// The game's own answers.
const GameLayers& OwnLayers();

}  // namespace game
