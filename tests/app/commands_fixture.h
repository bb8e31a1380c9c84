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
#include "app/prefs.h"
#include "app/programloop.h"
#include "app/shellsettings.h"
#include "app/tooltips.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "mainwin_fixture.h"
#include "platform/win/user_menu.h"
#include "sound/soundstate.h"
#include "support/shell_media.h"

namespace cmdtest {

using Log = std::vector<std::string>;

// What the fakes answer, and the log of what they were asked.
struct FakeGame {
    // Only Note adds lines here, and nothing in the fixture clears them. A test that wants just
    // the calls of a later command has to clear the log itself first.
    Log log;
    bool network = false;
    bool casterExists = false;
    // These three are answers and also results: the CreateCaster and SetCastType fakes write them,
    // so a later query sees what the command under test set.
    i32 gender = 0, castType = 0, view = 0;
    bool gameCamera = false;
    bool tournamentExists = false;
    i32 saveAnswer = 0;        // ShowSaveGame: 2 cancels
    // Every message box gets this same answer. A command that shows two boxes in a row cannot be
    // given different ones through this field.
    i32 messageAnswer = 1;     // ShowGenericMessage
    i32 skill = 0;
    i32 panelMode = 1;
    // Not owned: the fakes hand the pointer out as it is and nothing in the fixture deletes it.
    GSInterface* panel = nullptr;
    std::set<u32> controls;
    TournamentDefaults tournament;
};
// The fakes capture nothing and reach the running test's state through this pointer. It is set in
// SetUp and null again after TearDown; Note and the fakes dereference it unchecked, so they may
// run only between the two.
inline FakeGame* gFake = nullptr;

// The sound options and the music volume the shell reads are the sound
// library's own state: the fakes that set them write it. A case starts from
// every option on and volume 7.
inline void ResetSoundSettings() {
    // Writes the state directly instead of going through the media handlers, so the reset leaves
    // no line in the log.
    GameSoundState& sound = GameSoundForSetUp();
    sound.options = SoundOption::kAll;
    sound.musicVolume = 7;
}

// Builds one log line from the call's name and its arguments, each preceded by a space:
// Note("CreateCaster", 1, 0) logs "CreateCaster 1 0". A null C string must not be streamed, so
// fakes that may receive one pass a word in its place.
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
    // Neither override calls the base class, so a refresh leaves only its log line and does none
    // of the base loop's work.
    void BeginFrame(i32 rate) override { Note("BeginFrame", rate); }
    void Present() override { Note("Present"); }
};

// The items of the program menu that the preferences and the commands check,
// in two pop-ups as the game's "&Options" and "&Information" hold them.
inline std::vector<u32> OptionItems() {
    std::vector<u32> ids = {55030, 55031, 55079, 55080, 55081, 55082, 51120, 51121, 51103, 51104,
                            55034, 55035, 51134, 51133, 51130, 51131, 51132};
    // Both ends are included: nine ids join the 17 above, 26 in all.
    for (u32 id = 51000; id <= 51008; ++id) ids.push_back(id);
    return ids;
}
inline std::vector<u32> InformationItems() {
    std::vector<u32> ids = {55075, 51031, 51032, 51033, 55071, 55072, 55073};
    // Twelve ids less 51207, which the menu does not hold, so this pop-up has 7 + 11 = 18 items.
    // Asking the menu for 51207 gives -1.
    for (u32 id = 51200; id <= 51211; ++id)
        if (id != 51207) ids.push_back(id);
    return ids;
}

// Fixture for tests that issue commands and then compare game.log, the fields of game and the
// menu's check marks. SetUp installs the fakes, but the program menu exists only after a test
// calls MakeMenu.
class CommandTest : public mainwintest::MainWindowTest {
protected:
    void SetUp() override {
        mainwintest::MainWindowTest::SetUp();
        gFake = &game;
        // Has to come before ResetSoundSettings, or TearDown would put the test's own values back
        // instead of the ones found here.
        savedSound_ = GameSound();
        ResetSoundSettings();
        ResetPreferencesForTesting();
        ResetCommandState();
        ResetProgramLoops();
        gToolTipsEnabled = false;
        InstallFakes();
    }
    void TearDown() override {
        // Deleting null is harmless, so this also serves tests that never called MakeMenu. The
        // menu goes before the resource it was loaded from.
        delete gProgramMenu;
        gProgramMenu = nullptr;
        win::layer::UnregisterMenuResource(nullptr, "TestProgramMenu");
        // The fakes in these tables read gFake, so the tables return to their defaults before the
        // pointer is cleared.
        gWorldHooks = AppWorldHooks{};
        gFishingHooks = AppFishingHooks{};
        gCareerHooks = AppCareerHooks{};
        gAppNetHooks = AppNetHooks{};
        ResetPreferencesForTesting();
        ResetCommandState();
        ResetProgramLoops();
        gToolTipsEnabled = false;
        gFake = nullptr;
        GameSoundForSetUp() = savedSound_;
        mainwintest::MainWindowTest::TearDown();
    }

    // The program menu with every item unchecked.
    void MakeMenu() {
        // Call it at most once per test, since gProgramMenu is overwritten. A failed ASSERT here
        // returns from MakeMenu only; the calling test carries on.
        std::vector<win::layer::MenuTemplateItem> items;
        const auto popup = [&items](const char* text, const std::vector<u32>& ids, bool last) {
            // The template is a flat list in which a pop-up's entry is followed directly by its
            // items. MF_END marks the last entry of a level: the last item of each pop-up, and the
            // header of the last pop-up. Without it on item 26 of the first pop-up, the second
            // header would be read as one more item inside the first.
            items.push_back({static_cast<win::WORD>(win::MF_POPUP | (last ? win::MF_END : 0u)), 0, text});
            for (std::size_t i = 0; i < ids.size(); ++i)
                items.push_back({static_cast<win::WORD>(i + 1 == ids.size() ? win::MF_END : 0u),
                                 static_cast<win::WORD>(ids[i]), "item"});
        };
        popup("&Options", OptionItems(), false);
        popup("&Information", InformationItems(), true);
        // 1 + 26 + 1 + 18 = 46 entries. The resource must be registered before LoadMenu can find
        // it by name.
        ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "TestProgramMenu", items.data(), items.size()));
        gProgramMenu = new GSMenu;
        ASSERT_EQ(gProgramMenu->LoadMenu("TestProgramMenu"), 1);
    }

    static bool Checked(u32 id) {
        const i32 state = gProgramMenu->GetMenuState(id, 0, 0);
        EXPECT_NE(state, -1) << "no item " << id;
        // -1 has every bit set and would pass the MF_CHECKED test, so a missing item is ruled out
        // first. It fails the test through EXPECT_NE and then counts as unchecked.
        return state != -1 && (state & win::MF_CHECKED) != 0;
    }
    // The checked ids among first..last.
    static std::vector<u32> CheckedIn(u32 first, u32 last) {
        std::vector<u32> out;
        // Ids in the range with no item are skipped before Checked sees them, because Checked
        // would report each as a failure. This lets a test ask for 51200 to 51211 despite the gap
        // at 51207. The result is in ascending order, not menu order.
        for (u32 id = first; id <= last; ++id)
            if (gProgramMenu->GetMenuState(id, 0, 0) != -1 && Checked(id)) out.push_back(id);
        return out;
    }

    // Googletest builds a new fixture object for each test, so the answers and the log start from
    // their defaults every time.
    FakeGame game;

private:
    GameSoundState savedSound_;
    static void InstallFakes() {
        // Pointers are logged as words, since addresses differ from run to run: a null view with a
        // palette and mode 1 gives "ApplyPaletteToView main palette 1".
        gWorldHooks.ApplyPaletteToView = [](void* view, const GSPalette* palette, i32 mode) {
            Note("ApplyPaletteToView", view == nullptr ? "main" : "other", palette != nullptr ? "palette" : "null",
                 mode);
        };
        gWorldHooks.LoadDetailOptions = [] { Note("LoadDetailOptions"); };
        gWorldHooks.SaveDetailOptions = [] { Note("SaveDetailOptions"); };
        // Plain queries such as this one answer without logging, so an expected log does not
        // depend on how often the code asks.
        gWorldHooks.GameCameraExists = [] { return gFake->gameCamera; };

        gFishingHooks.CasterExists = [] { return gFake->casterExists; };
        gFishingHooks.CasterGender = [] { return gFake->gender; };
        gFishingHooks.CasterCastType = [] { return gFake->castType; };
        gFishingHooks.GetCameraView = [] { return gFake->view; };
        gFishingHooks.CreateCaster = [](i32 gender, i32 view) {
            Note("CreateCaster", gender, view);
            // Values of 2 and above are logged but leave the state alone: CreateCaster(2, 1) keeps
            // the gender and sets the view to 1. casterExists is not touched either way.
            if (gender < 2) gFake->gender = gender;
            if (view < 2) gFake->view = view;
        };
        gFishingHooks.SetCastType = [](i32 cast) {
            Note("SetCastType", cast);
            gFake->castType = cast;
        };
        gFishingHooks.SelectReelSpeed = [](i32 index) { Note("SelectReelSpeed", index); };
        gFishingHooks.OnLineTestCommand = [](CommandId id) { Note("OnLineTestCommand", CommandNumber(id)); };
        gFishingHooks.StartFishing = [](const char* lake, i32 flag) {
            Note("StartFishing", lake == nullptr ? "current" : lake, flag);
        };
        gFishingHooks.StartFishingDefaultLake = [] { Note("StartFishingDefaultLake"); };
        gFishingHooks.StopFishing = [](i32 reason) { Note("StopFishing", reason); };

        TestShellMedia& media = RunTestMediaLoop();
        media.onJoystickReset = [] { Note("JoystickReset"); };
        media.onSetSoundOption = [](u32 bit, bool on) {
            Note("SetSoundOption", bit, on ? 1 : 0);
            u32& options = GameSoundForSetUp().options;
            // Changes only the given bit: with options 7 and bit 2, off gives 5 and on gives 7
            // again.
            options = on ? options | bit : options & ~bit;
        };
        media.onSetMusicVolume = [](i32 volume) {
            Note("SetMusicVolume", volume);
            GameSoundForSetUp().musicVolume = volume;
        };

        gScreenHooks.ShowGenericMessage = [](i32 text, i32 b1, i32 b2, i32 b3, i32 box) {
            Note("Message", text, b1, b2, b3, box);
            return gFake->messageAnswer;
        };
        gScreenHooks.OpenMainMenu = [] { Note("OpenMainMenu"); };
        gScreenHooks.ControlExists = [](u32 id) { return gFake->controls.count(id) != 0; };
        gScreenHooks.ControlPanelInterface = [] { return gFake->panel; };
        // Toggling neither creates nor removes the panel; the answer is whatever the test put in
        // panel.
        gScreenHooks.ToggleControlPanel = [] {
            Note("ToggleControlPanel");
            return gFake->panel;
        };
        gScreenHooks.SimPanelShowMode = [] { return gFake->panelMode; };
        gScreenHooks.SimPanelSetShowMode = [](i32 mode) {
            Note("SimPanelSetShowMode", mode);
            // -1 means toggle: 0 becomes 1 and any other mode becomes 0, so from the starting 1
            // two toggles give 0 and then 1. The log shows the -1 as passed, not the resulting
            // mode.
            gFake->panelMode = mode == -1 ? (gFake->panelMode == 0 ? 1 : 0) : mode;
        };
        gScreenHooks.OpenCredits = [] { Note("OpenCredits"); };
        gScreenHooks.OpenNavScreen = [] { Note("OpenNavScreen"); };
        gScreenHooks.CloseNavMap = [] { Note("CloseNavMap"); };
        gScreenHooks.FreeTopoPicture = [] { Note("FreeTopoPicture"); };
        gScreenHooks.OpenTopoPhoto = [](i32 code) { Note("OpenTopoPhoto", code); };
        gScreenHooks.PauseGame = [] { Note("PauseGame"); };
        gScreenHooks.OpenVirtualLake = [] { Note("OpenVirtualLake"); };
        gScreenHooks.OpenDetailLevels = [] { Note("OpenDetailLevels"); };
        gScreenHooks.OpenPreview = [](i32 flag) { Note("OpenPreview", flag); };
        gScreenHooks.PlayProTip = [] { Note("PlayProTip"); };
        gScreenHooks.PlayLessonMovie = [](const char* path) { Note("PlayLessonMovie", path); };
        gScreenHooks.ShowHelpTopic = [](i32 topic) { Note("ShowHelpTopic", topic); };
        gScreenHooks.SelectBoatMotor = [](i32 motor) { Note("SelectBoatMotor", motor); };
        gScreenHooks.SelectLure = [](u32 id) { Note("SelectLure", id); };
        // This and ApplySkillPreset only log. The skill that PlayerSkillLevel answers changes
        // through SetPlayerSkillLevel alone.
        gScreenHooks.SelectSkillLevel = [](i32 level) { Note("SelectSkillLevel", level); };
        gScreenHooks.ApplySkillPreset = [](i32 level) { Note("ApplySkillPreset", level); };
        // This toggle and the four below answer true whatever they are passed, so the result does
        // not tell shown from hidden.
        gScreenHooks.ToggleGameClock = [](i32 show) { Note("ToggleGameClock", show); return true; };
        gScreenHooks.ToggleLakeConditionsPopup = [](i32 show) { Note("ToggleLakeConditionsPopup", show); return true; };
        gScreenHooks.ToggleLiveWell = [](i32 show) { Note("ToggleLiveWell", show); return true; };
        gScreenHooks.ToggleSimDepthSounder = [](i32 show) { Note("ToggleSimDepthSounder", show); return true; };
        gScreenHooks.ToggleTackleBox = [](i32 show) { Note("ToggleTackleBox", show); return true; };

        gCareerHooks.ShowSaveGame = [](bool ask) {
            Note("ShowSaveGame", ask ? 1 : 0);
            return gFake->saveAnswer;
        };
        // Changes state without a log line; a test checks it by reading game.tournament.
        gCareerHooks.StoreTournamentDefaults = [](const TournamentDefaults& t) { gFake->tournament = t; };
        gCareerHooks.TournamentSettings = [] { return gFake->tournament; };
        gCareerHooks.PlayerSkillLevel = [] { return gFake->skill; };
        gCareerHooks.MarkGameChanged = [] { Note("MarkGameChanged"); };
        gCareerHooks.ShowOpenGameForMode = [](i32 mode) { Note("ShowOpenGameForMode", mode); };
        gCareerHooks.ShowOpenGame = [](i32 kind) { Note("ShowOpenGame", kind); };
        gCareerHooks.ShowStandings = [](bool final) { Note("ShowStandings", final ? 1 : 0); };
        gCareerHooks.ShowCareerStandings = [](i32 flag) { Note("ShowCareerStandings", flag); };
        gCareerHooks.ShowHallOfFame = [] { Note("ShowHallOfFame"); };
        gCareerHooks.OpenPlayerInfoScreen = [](i32 flag) { Note("OpenPlayerInfoScreen", flag); };
        gCareerHooks.GoToWeighIn = [] { Note("GoToWeighIn"); };
        gCareerHooks.SetPlayerSkillLevel = [](i32 level) {
            Note("SetPlayerSkillLevel", level);
            gFake->skill = level;
        };
        gCareerHooks.ChooseGender = [](i32 gender) { Note("ChooseGender", gender); };
        gCareerHooks.ChooseTournamentOption = [](CommandId id) { Note("ChooseTournamentOption", CommandNumber(id)); };
        gCareerHooks.TournamentExists = [] { return gFake->tournamentExists; };
        // Logs only: tournamentExists stays as the test set it, so TournamentExists answers the
        // same afterwards.
        gCareerHooks.ClearTournamentActive = [] { Note("ClearTournamentActive"); };
        gCareerHooks.MoveToHole = [](i32 hole) { Note("MoveToHole", hole); };

        gAppNetHooks.NetworkGameInProgress = [] { return gFake->network; };
        // Leaving does not clear network, so NetworkGameInProgress keeps its answer until the test
        // changes the field.
        gAppNetHooks.LeaveNetworkGame = [](bool tell) { Note("LeaveNetworkGame", tell ? 1 : 0); };
        gAppNetHooks.NetworkScreenApplyChoice = [] { Note("NetworkScreenApplyChoice"); };
        gAppNetHooks.OpenMultiPlayerScreen = [] { Note("OpenMultiPlayerScreen"); };
        gAppNetHooks.OpenChat = [] { Note("OpenChat"); };
        gAppNetHooks.SendPlayerProfile = [] { Note("SendPlayerProfile"); };
    }
};

}  // namespace cmdtest
