// Test fixture of the preferences and the command dispatcher: the main
// window's fixture with fake game hooks that log what they were asked (one
// line a call, in order) and answer from a small game state, and a program
// menu built from a menu resource holding the items the check marks go to.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/shellsettings.h"
#include "app/tooltips.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "game/commands.h"
#include "game/layers.h"
#include "game/prefs.h"
#include "game/shown_controls.h"
#include "platform/win/user_menu.h"
#include "support/session_facts.h"
#include "sound/soundstate.h"
#include "support/shell_media.h"

namespace cmdtest {

using Log = std::vector<std::string>;

// What the fakes answer, and the log of what they were asked.
struct FakeGame {
    // Entries stand in call order, each being the call's name followed by its arguments, so a test
    // can compare the whole sequence.
    Log log;
    // No fake changes this flag, not even CreateCaster; a test that needs a caster sets it itself.
    bool casterExists = false;
    i32 gender = 0, castType = 0, view = 0;
    bool gameCamera = false;
    i32 saveAnswer = 0;        // ShowSaveGame: 2 cancels
    i32 messageAnswer = 1;     // ShowGenericMessage
    i32 panelMode = 1;
    GSInterface* panel = nullptr;
    std::set<u32> controls;  // the controls shown (ShownControls)
    TournamentDefaults tournament;
};
// SetUp points this at the running test's state and TearDown clears it. Note and the fakes that
// use it do so without a null check, so they may run only in between.
inline FakeGame* gFake = nullptr;

// The sound options and the music volume the shell reads are the sound
// library's own state: the fakes that set them write it. A case starts from
// every option on and volume 7.
inline void ResetSoundSettings() {
    GameSoundState& sound = GameSoundForSetUp();
    sound.options = SoundOption::kAll;
    sound.musicVolume = 7;
}

// Each argument is written after one space, so Note("CreateCaster", 1, 0) logs "CreateCaster 1 0".
// Arguments are streamed as they are, which is why callers turn pointers into words and bools into
// 1 or 0 first.
template <typename... Args>
void Note(const char* call, Args... args) {
    std::ostringstream line;
    line << call;
    ((line << ' ' << args), ...);
    gFake->log.push_back(line.str());
}

// A loop that logs the screen refresh a command makes.
class RefreshLoop : public MainProgramLoop {
public:
    void BeginFrame(i32 rate) override { Note("BeginFrame", rate); }
    void Present() override { Note("Present"); }
};

// The items of the program menu that the preferences and the commands check,
// in two pop-ups as the game's "&Options" and "&Information" hold them.
inline std::vector<u32> OptionItems() {
    // The order matters to MakeMenu, which puts the end flag on the last id. With the loop's nine
    // ids that is 51008.
    std::vector<u32> ids = {55030, 55031, 55079, 55080, 55081, 55082, 51120, 51121, 51103, 51104,
                            55034, 55035, 51134, 51133, 51130, 51131, 51132};
    for (u32 id = 51000; id <= 51008; ++id) ids.push_back(id);
    return ids;
}
inline std::vector<u32> InformationItems() {
    std::vector<u32> ids = {55075, 51031, 51032, 51033, 55071, 55072, 55073};
    // 51207 is left out, so the menu has a gap inside this range, and Checked would report a
    // failure for that id.
    for (u32 id = 51200; id <= 51211; ++id)
        if (id != 51207) ids.push_back(id);
    return ids;
}

// Each layer as its fake answers it: each call noted (in order) or answered
// from the small game state.
class FakeWorld final : public game::WorldLayer {
public:
    void ApplyPaletteToView(GSBuffer* view, const GSPalette* palette, i32 mode) const override {
        // Pointers are logged as words because addresses differ from run to run and could not be
        // matched against expected text.
        Note("ApplyPaletteToView", view == nullptr ? "main" : "other", palette != nullptr ? "palette" : "null",
             mode);
    }
    void LoadDetailOptions() const override { Note("LoadDetailOptions"); }
    void SaveDetailOptions() const override { Note("SaveDetailOptions"); }
    bool GameCameraExists() const override { return gFake->gameCamera; }
};

class FakeFishing final : public game::FishingLayer {
public:
    // The getters answer without logging, so the expected log does not depend on how often the
    // code under test reads the state.
    bool CasterExists() const override { return gFake->casterExists; }
    i32 CasterGender() const override { return gFake->gender; }
    i32 CasterCastType() const override { return gFake->castType; }
    i32 GetCameraView() const override { return gFake->view; }
    void CreateCaster(i32 gender, i32 view) const override {
        Note("CreateCaster", gender, view);
        // A value of 2 or more is logged but leaves the current setting alone: CreateCaster(2, 1)
        // keeps the gender and changes the view to 1.
        if (gender < 2) gFake->gender = gender;
        if (view < 2) gFake->view = view;
    }
    void SetCastType(i32 cast) const override {
        Note("SetCastType", cast);
        gFake->castType = cast;
    }
    void SelectReelSpeed(i32 index) const override { Note("SelectReelSpeed", index); }
    // The command goes into the log by its number, so expected lines hold the numeric id.
    void OnLineTestCommand(CommandId id) const override { Note("OnLineTestCommand", CommandNumber(id)); }
    void StartFishing(const char* lake, i32 flag) const override {
        // A null lake is logged as "current", since a null char pointer must not be streamed.
        Note("StartFishing", lake == nullptr ? "current" : lake, flag);
    }
    void StartFishingDefaultLake() const override { Note("StartFishingDefaultLake"); }
    void StopFishing(i32 reason) const override { Note("StopFishing", reason); }
};

class FakeScreens final : public game::ScreensLayer {
public:
    i32 ShowGenericMessage(i32 text, i32 b1, i32 b2, i32 b3, i32 box) const override {
        Note("Message", text, b1, b2, b3, box);
        // The answer is the same whatever text and buttons are asked for, so a test picks it
        // before running the command.
        return gFake->messageAnswer;
    }
    void OpenMainMenu() const override { Note("OpenMainMenu"); }
    GSInterface* ToggleControlPanel() const override {
        Note("ToggleControlPanel");
        // The toggle keeps no open or closed state; each call returns the pointer the test stored,
        // null unless it set one.
        return gFake->panel;
    }
    i32 SimPanelShowMode() const override { return gFake->panelMode; }
    void SimPanelSetShowMode(i32 mode) const override {
        Note("SimPanelSetShowMode", mode);
        // Mode -1 toggles: 0 becomes 1 and anything else becomes 0, so from the starting 1 two
        // toggles give 0 and then 1. Other values are stored as given.
        gFake->panelMode = mode == -1 ? (gFake->panelMode == 0 ? 1 : 0) : mode;
    }
    void OpenCredits() const override { Note("OpenCredits"); }
    void OpenNavScreen() const override { Note("OpenNavScreen"); }
    void CloseNavMap() const override { Note("CloseNavMap"); }
    void FreeTopoPicture() const override { Note("FreeTopoPicture"); }
    void OpenTopoPhoto(i32 code) const override { Note("OpenTopoPhoto", code); }
    void PauseGame() const override { Note("PauseGame"); }
    void OpenVirtualLake() const override { Note("OpenVirtualLake"); }
    void OpenDetailLevels() const override { Note("OpenDetailLevels"); }
    void OpenPreview(i32 flag) const override { Note("OpenPreview", flag); }
    void PlayProTip() const override { Note("PlayProTip"); }
    void PlayLessonMovie(const char* path) const override { Note("PlayLessonMovie", path); }
    void ShowHelpTopic(i32 topic) const override { Note("ShowHelpTopic", topic); }
    void SelectBoatMotor(i32 motor) const override { Note("SelectBoatMotor", motor); }
    void SelectLure(u32 id) const override { Note("SelectLure", id); }
    void SelectSkillLevel(i32 level) const override { Note("SelectSkillLevel", level); }
    void ApplySkillPreset(i32 level) const override { Note("ApplySkillPreset", level); }
    // The five pop-up toggles log the raw argument and report true, whatever was asked; they do
    // not remember what is shown.
    bool ToggleGameClock(i32 show) const override { Note("ToggleGameClock", show); return true; }
    bool ToggleLakeConditionsPopup(i32 show) const override { Note("ToggleLakeConditionsPopup", show); return true; }
    bool ToggleLiveWell(i32 show) const override { Note("ToggleLiveWell", show); return true; }
    bool ToggleSimDepthSounder(i32 show) const override { Note("ToggleSimDepthSounder", show); return true; }
    bool ToggleTackleBox(i32 show) const override { Note("ToggleTackleBox", show); return true; }
};

class FakeCareer final : public game::CareerLayer {
public:
    i32 ShowSaveGame(bool ask) const override {
        Note("ShowSaveGame", ask ? 1 : 0);
        return gFake->saveAnswer;
    }
    // This call leaves no log line. A test looks at the stored copy, which holds the values of the
    // latest call.
    void StoreTournamentDefaults(const TournamentDefaults& t) const override { gFake->tournament = t; }
    void MarkGameChanged() const override { Note("MarkGameChanged"); }
    void ShowOpenGameForMode(i32 mode) const override { Note("ShowOpenGameForMode", mode); }
    void ShowOpenGame(i32 kind) const override { Note("ShowOpenGame", kind); }
    void ShowStandings(bool final) const override { Note("ShowStandings", final ? 1 : 0); }
    void ShowCareerStandings(i32 flag) const override { Note("ShowCareerStandings", flag); }
    void ShowHallOfFame() const override { Note("ShowHallOfFame"); }
    void GoToWeighIn() const override { Note("GoToWeighIn"); }
    void SetPlayerSkillLevel(i32 level) const override {
        Note("SetPlayerSkillLevel", level);
        // The level is written to the session as well as logged, so code that reads the player's
        // level after the command sees the new value.
        gSession.player.skillLevel = static_cast<u32>(level);  // as the player record takes it
    }
    void ChooseGender(i32 gender) const override { Note("ChooseGender", gender); }
    void ChooseTournamentOption(CommandId id) const override { Note("ChooseTournamentOption", CommandNumber(id)); }
    void ClearTournamentActive() const override { Note("ClearTournamentActive"); }
    void MoveToHole(i32 hole) const override { Note("MoveToHole", hole); }
};

class FakeNet final : public game::NetLayer {
public:
    void OpenPlayerInfoScreen(i32 flag) const override { Note("OpenPlayerInfoScreen", flag); }
    void LeaveNetworkGame(bool tell) const override { Note("LeaveNetworkGame", tell ? 1 : 0); }
    void NetworkScreenApplyChoice() const override { Note("NetworkScreenApplyChoice"); }
    void OpenMultiPlayerScreen() const override { Note("OpenMultiPlayerScreen"); }
    void OpenChat() const override { Note("OpenChat"); }
    void SendPlayerProfile() const override { Note("SendPlayerProfile"); }
};

class CommandTest : public mainwintest::MainWindowTest {
protected:
    void SetUp() override {
        mainwintest::MainWindowTest::SetUp();
        // This must come before the hooks are installed or a layer is called, since they log
        // through gFake.
        gFake = &game;
        // The sound state is copied before ResetSoundSettings overwrites it, so that TearDown can
        // put it back.
        savedSound_ = GameSound();
        ResetSoundSettings();
        game::ResetPreferencesForTesting();
        ResetCommandState();
        ResetProgramLoops();
        gToolTipsEnabled = false;
        InstallFakes();
    }
    void TearDown() override {
        // The menu was made with new in MakeMenu and belongs to the fixture. In a test that made
        // none the pointer is null, and deleting null does nothing.
        delete gProgramMenu;
        gProgramMenu = nullptr;
        win::layer::UnregisterMenuResource(nullptr, "TestProgramMenu");
        game::ResetPreferencesForTesting();
        ResetCommandState();
        ResetProgramLoops();
        gToolTipsEnabled = false;
        // The pointer is cleared only after the resets above, so a fake reached during them would
        // still find its state. From here on nothing may log.
        gFake = nullptr;
        GameSoundForSetUp() = savedSound_;
        mainwintest::MainWindowTest::TearDown();
    }

    // The program menu with every item unchecked.
    void MakeMenu() {
        // The function returns void because the ASSERT macros leave it with a plain return. A
        // failure ends MakeMenu but not the calling test, which goes on unless it checks for it.
        std::vector<win::layer::MenuTemplateItem> items;
        // The template is a flat list: a pop-up's header, then its items. MF_END closes a level,
        // so it goes on the last item of each pop-up and on the header of the last pop-up. Here
        // 51008 and 51211 end their pop-ups, and "&Information" ends the bar. An empty id list
        // would leave its pop-up without an end.
        const auto popup = [&items](const char* text, const std::vector<u32>& ids, bool last) {
            items.push_back({static_cast<win::WORD>(win::MF_POPUP | (last ? win::MF_END : 0u)), 0, text});
            for (std::size_t i = 0; i < ids.size(); ++i)
                items.push_back({static_cast<win::WORD>(i + 1 == ids.size() ? win::MF_END : 0u),
                                 static_cast<win::WORD>(ids[i]), "item"});
        };
        popup("&Options", OptionItems(), false);
        popup("&Information", InformationItems(), true);
        ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "TestProgramMenu", items.data(), items.size()));
        gProgramMenu = new GSMenu;
        ASSERT_EQ(gProgramMenu->LoadMenu("TestProgramMenu"), 1);
    }

    static bool Checked(u32 id) {
        const i32 state = gProgramMenu->GetMenuState(id, 0, 0);
        EXPECT_NE(state, -1) << "no item " << id;
        // A missing item gives -1, which has every bit set and would pass the MF_CHECKED test, so
        // it is ruled out first.
        return state != -1 && (state & win::MF_CHECKED) != 0;
    }
    // The checked ids among first..last.
    static std::vector<u32> CheckedIn(u32 first, u32 last) {
        std::vector<u32> out;
        // Both ends are included and the result is ascending. Absent ids are skipped before
        // Checked is called, so a range may span gaps such as 51207 without failing the test.
        for (u32 id = first; id <= last; ++id)
            if (gProgramMenu->GetMenuState(id, 0, 0) != -1 && Checked(id)) out.push_back(id);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the session guard outlasts the
    // fakes, and the fakes exist before the Layers object that is built from them.
    FreshState<SessionFacts> freshSession{gSession};
    // GoogleTest makes a new fixture object for each test, so the log starts empty. The member
    // shares its name with the namespace, but game::Layers below still works because a name before
    // :: is not looked up among variables.
    FakeGame game;
    FakeWorld fakeWorld;
    FakeFishing fakeFishing;
    FakeScreens fakeScreens;
    FakeCareer fakeCareer;
    FakeNet fakeNet;
    game::Layers layers{fakeWorld, fakeFishing, fakeScreens, fakeCareer, fakeNet};

private:
    GameSoundState savedSound_;
    // The media the commands and the preferences play through.
    static void InstallFakes() {
        TestShellMedia& media = RunTestMediaLoop();
        // The hooks capture nothing and reach the test through gFake, so they hold no pointer to a
        // particular fixture object.
        media.onJoystickReset = [] { Note("JoystickReset"); };
        media.onSetSoundOption = [](u32 bit, bool on) {
            Note("SetSoundOption", bit, on ? 1 : 0);
            u32& options = GameSoundForSetUp().options;
            // Only the given bit changes: with options at 7, switching bit 2 off leaves 5, and
            // switching it on again gives 7.
            options = on ? options | bit : options & ~bit;
        };
        media.onSetMusicVolume = [](i32 volume) {
            Note("SetMusicVolume", volume);
            // The volume is stored as well as logged, so a later read of the sound state returns
            // what the command set.
            GameSoundForSetUp().musicVolume = volume;
        };
    }
};

}  // namespace cmdtest
