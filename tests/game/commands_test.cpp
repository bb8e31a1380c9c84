// The command dispatcher: what each command asks of the game, its check
// marks and settings writes, the lure camera and reel speed steps, the save
// offer and network questions, display-device choices, and the menu pop-up
// closed before a command acts.
#include "app/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/settings.h"
#include "commands_fixture.h"
#include "fishing/pole.h"
#include "gfx/devicemanager.h"
#include "gst/gst_writer.h"

namespace {

using cmdtest::CommandTest;
using cmdtest::FakeGame;
using cmdtest::Log;

// The high bit ORed onto an id says that the command came from the menu. The work asked of the
// game stays the same: 50508 and kFromMenu | 50508 both end in OpenCredits. What the bit changes
// shows in the control panel test, where it decides whether hotspots are redrawn.
constexpr u32 kFromMenu = 0x80000000u;
// The first two values come back as openDevice.type and openDevice.driver once the device is
// chosen, so the software device is recognised below by type 0.
const buffertest::Listed kSoftware{0, 0, mainwintest::kWin, 0};

// One row of the table: arrange changes the fresh fake game or the session just before the command
// runs, and expected is the whole log in order. An empty expected therefore says that the command
// asks nothing of the game, not that the log goes unchecked.
struct Case {
    const char* name;
    u32 command;
    void (*arrange)(FakeGame&);
    Log expected;
};

void Nothing(FakeGame&) {}
void Network(FakeGame&) { gSession.network.inProgress = true; }
// The answer 2 to the save offer stops a command that offers to cancel. With it 50518 logs
// "ShowSaveGame 1" and nothing more, while with the default answer it goes on to clear the
// tournament and open the main menu.
void Cancels(FakeGame& g) { g.saveAnswer = 2; }

// Some rows stand for a range and give its ends. The music volume is the id less 51009, so 51010
// gives 1 and 51019 gives 10, while 51009 itself is unknown. Lure parts run from 60000 to 65015,
// and the ids just outside, 59999 and 65016, do nothing. The sound rows flip one bit of the
// options: with bit 4 set 51098 asks for "SetSoundOption 4 0", with it clear for "SetSoundOption 4
// 1".
const Case kCases[] = {
    {"save", 50103, Nothing, {"MarkGameChanged", "ShowSaveGame 0"}},
    {"about", 50508, Nothing, {"OpenCredits"}},
    {"about from the menu", kFromMenu | 50508, Nothing, {"OpenCredits"}},
    {"nav screen", 50517, Nothing, {"OpenNavScreen"}},
    {"main menu", 50518, Nothing, {"ShowSaveGame 1", "ClearTournamentActive", "OpenMainMenu"}},
    {"main menu, save cancelled", 50518, Cancels, {"ShowSaveGame 1"}},
    {"main menu at once", 50519, Nothing, {"OpenMainMenu"}},
    {"lake map", 50526, Nothing, {"StopFishing 2", "OpenTopoPhoto 1000"}},
    {"lake map over the nav map", 50526, [](FakeGame& g) { g.controls = {15002}; },
     {"CloseNavMap", "StopFishing 2", "OpenTopoPhoto 1000"}},
    {"pause", 50527, Nothing, {"PauseGame"}},
    {"quick fish", 50529, Nothing,
     {"ApplyPaletteToView main palette -1", "OpenVirtualLake", "StartFishingDefaultLake"}},
    {"open trip", 50530, Nothing, {"ShowSaveGame 1", "ShowOpenGameForMode 1004"}},
    {"open tournament", 50531, Nothing, {"ShowSaveGame 1", "ShowOpenGameForMode 1002"}},
    {"open career", 50532, Nothing, {"ShowSaveGame 1", "ShowOpenGameForMode 1003"}},
    {"open, save cancelled", 50531, Cancels, {"ShowSaveGame 1"}},
    {"delete trip", 50533, Nothing, {"ShowOpenGame 0"}},
    {"delete career", 50535, Nothing, {"ShowOpenGame 2"}},
    {"lobby outside a network game", 50538, Nothing, {}},
    {"clock", 50704, Nothing, {"ToggleGameClock -1"}},
    {"standings", 50705, Nothing, {"ShowStandings 0"}},
    {"weigh-in", 50706, Nothing, {"GoToWeighIn"}},
    {"end of day", 50707, Nothing, {"ShowStandings 1"}},
    {"conditions", 50708, Nothing, {"ToggleLakeConditionsPopup -1"}},
    {"hall of fame", 50709, Nothing, {"ShowHallOfFame"}},
    {"player info", 50710, Nothing, {"OpenPlayerInfoScreen 0"}},
    {"easy", 50711, Nothing, {"SetPlayerSkillLevel 0", "SelectSkillLevel 0", "ApplySkillPreset 0"}},
    {"hard in a network game", 50713, Network,
     {"SetPlayerSkillLevel 2", "SelectSkillLevel 2", "ApplySkillPreset 2", "SendPlayerProfile"}},
    {"career standings", 50714, Nothing, {"StopFishing 4", "ShowCareerStandings 0"}},
    {"chat outside a network game", 50716, Nothing, {}},
    {"chat", 50716, Network, {"OpenChat"}},
    {"live well", 50718, Nothing, {"ToggleLiveWell -1"}},
    {"music volume 1", 51010, Nothing, {"SetMusicVolume 1"}},
    {"music volume 10", 51019, Nothing, {"SetMusicVolume 10"}},
    {"music off", 51098, Nothing, {"SetSoundOption 4 0"}},
    {"music on", 51098, [](FakeGame&) { GameSoundForSetUp().options = 0x3F & ~4u; }, {"SetSoundOption 4 1"}},
    {"music while fishing", 51099, Nothing, {"SetSoundOption 16 0"}},
    {"menu music", 51100, Nothing, {"SetSoundOption 32 0"}},
    {"sound effects", 51102, Nothing, {"SetSoundOption 8 0"}},
    {"digital music", 51105, Nothing, {"SetSoundOption 2 0"}},
    {"fight music", 51107, [](FakeGame&) { GameSoundForSetUp().options = 0; }, {"SetSoundOption 1 1"}},
    {"joystick", 51106, Nothing, {"JoystickReset"}},
    {"species", 51203, Nothing, {"ChooseTournamentOption 51203"}},
    {"days", 51211, Nothing, {"ChooseTournamentOption 51211"}},
    {"format", 55072, Nothing, {"ChooseTournamentOption 55072"}},
    {"day length without an item", 51030, Nothing, {"ChooseTournamentOption 51030"}},
    {"day length", 51033, Nothing, {"ChooseTournamentOption 51033"}},
    {"show tournament rules", 51133, Nothing, {"ChooseTournamentOption 51133"}},
    {"man", 51103, Nothing, {"ChooseGender 0"}},
    {"woman", 51104, Nothing, {"ChooseGender 1"}},
    {"rod and line", 53100, Nothing, {"OnLineTestCommand 53100"}},
    {"last rod and line", 53142, [](FakeGame& g) { g.controls = {26500}; }, {"OnLineTestCommand 53142"}},
    {"how to", 54000, Nothing, {"ShowHelpTopic 40"}},
    {"preview", 54001, Nothing, {"OpenPreview 0"}},
    {"help", 54002, Nothing, {"ShowHelpTopic 1"}},
    {"command keys", 54005, Nothing, {"ShowHelpTopic 29"}},
    {"flip cast", 55020, Nothing, {"SetCastType 0"}},
    {"two-handed cast", 55026, Nothing, {"SetCastType 6"}},
    {"detail levels", 55061, Nothing, {"OpenDetailLevels"}},
    {"fishing", 55062, Nothing, {"StartFishing current 0"}},
    {"fishing from the maps", 55062, [](FakeGame& g) { g.controls = {13000, 15002}; },
     {"CloseNavMap", "FreeTopoPicture", "StartFishing current 0"}},
    {"lesson movie missing", 55068, Nothing, {}},
    {"tackle box", 55074, Nothing, {"ToggleTackleBox -1"}},
    {"depth sounder", 55076, Nothing, {"ToggleSimDepthSounder -1"}},
    {"pro tip", 55077, Nothing, {"PlayProTip"}},
    {"next hole without a tournament", 55078, Nothing, {}},
    {"next hole", 55078, [](FakeGame&) { gSession.tournament.day = 1; }, {"MoveToHole -1"}},
    {"first lure part", 60000, Nothing, {"SelectLure 60000"}},
    {"last lure part", 65015, Nothing, {"SelectLure 65015"}},
    {"past the lure parts", 65016, Nothing, {}},
    {"before the lure parts", 59999, Nothing, {}},
    {"no command", 0, Nothing, {}},
    {"unknown id", 50000, Nothing, {}},
    {"unknown id from the menu", kFromMenu | 51009, Nothing, {}},
};

TEST_F(CommandTest, EachCommandAsksTheGameForItsWork) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the fake game, the session and the sound options are put
        // back before each. Without this a row that sets a network game or a tournament day would
        // change what the rows after it do, and the log would still hold the earlier entries.
        game = FakeGame{};
        gSession.Reset();
        cmdtest::ResetSoundSettings();
        c.arrange(game);
        // This is built after arrange, which fills game.controls, and it lives to the end of the
        // pass, so the controls are in place while the command looks for them. Swapping the two
        // lines would leave the "over the nav map" rows without a map to close.
        const ShownControls shown(game.controls);
        // The dispatcher is a temporary made for one command. What has to last from one command to
        // the next, such as the reel speed index, is therefore kept outside it, in gCommandState
        // and the settings.
        game::Commands(layers).ExecuteMessage(c.command);
        EXPECT_EQ(game.log, c.expected);
    }
}

// MakeMenu is not called here, so these commands must get by with no menu to mark. The main point
// is that each one returns; what they do with a menu is checked in the tests further down.
TEST_F(CommandTest, CommandsWithCheckMarksRunWithoutAProgramMenu) {
    for (u32 id : {51000u, 51030u, 51103u, 51120u, 51130u, 51131u, 51133u, 51134u, 51200u, 51208u, 55030u,
                   55034u, 55071u, 55075u, 55079u, 55083u}) {
        SCOPED_TRACE(id);
        game::Commands(layers).ExecuteMessage(id);
    }
    // The log is not cleared inside the loop, so it gathers the requests of the whole list. One
    // entry is enough to show that the commands went on to their work although no check mark could
    // be set, as 51103 does with its gender choice.
    EXPECT_FALSE(game.log.empty());
}

// The network questions: the text and buttons come from the game's message
// table (groups marked '#' from id 1000000).
TEST_F(CommandTest, LeavingANetworkGameAsksFirst) {
    std::vector<std::string> texts;
    for (int group = 1; group <= 17; ++group) {
        // A group takes 17 places in the table: its '#' marker and then 16 entries. The 17 groups
        // make 289 strings, and the marker counts as a place of its own when ids are worked out.
        texts.push_back("#" + std::to_string(group));
        for (int entry = 0; entry < 16; ++entry) texts.push_back("g" + std::to_string(group) + "e" + std::to_string(entry));
    }
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Net.gst"), texts, &error)) << error;
    ASSERT_NE(LoadText(kGameTextFirstId, "Net.gst", 0), nullptr);
    // Turns a group and an entry into a text id: the groups before it take 17 places each, and the
    // 1 steps over the group's own marker. Group 17, entry 15 is 16 * 17 + 1 + 15 = 288 places
    // after the first id, the last string of the table, and group 8, entry 0 is 7 * 17 + 1 = 120
    // places after it.
    const auto id = [](int group, int entry) { return kGameTextFirstId + static_cast<u32>((group - 1) * 17 + 1 + entry); };
    // Checks the arithmetic against the loaded table before the expected messages are built from
    // it. If the layout of the groups changed, this would fail first and point at the ids, not at
    // the commands.
    ASSERT_STREQ(GetText(id(17, 15)), "g17e15");
    const std::string message = "Message " + std::to_string(id(17, 15)) + " " + std::to_string(id(1, 0)) + " " +
                                std::to_string(id(8, 0)) + " 0 0";

    struct Leave {
        u32 command;
        i32 answer;
        Log expected;
    };
    // Of the answers tried, 1 leaves the network game, while 0 and 2 both end the command after
    // the question. The order of the work differs: the main menu opens after the game has been
    // left, but the lobby screen opens before it. In a network game 50518 asks this question and
    // makes no save offer.
    const Leave cases[] = {
        {50518, 1, {message, "LeaveNetworkGame 1", "OpenMainMenu"}},
        {50518, 0, {message}},
        {50538, 1, {message, "StopFishing 0", "OpenMultiPlayerScreen", "LeaveNetworkGame 0"}},
        {50538, 2, {message}},
    };
    for (const Leave& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " answered " << c.answer);
        game.log.clear();
        // Set again for each case, because the case before may have left the network game, and
        // outside one neither command would ask the question.
        gSession.network.inProgress = true;
        game.messageAnswer = c.answer;
        game::Commands(layers).ExecuteMessage(c.command);
        EXPECT_EQ(game.log, c.expected);
    }
    // The table is loaded for the whole program under its first id, so it is taken out again to
    // keep these made-up texts from answering lookups in later tests.
    UnloadText(kGameTextFirstId);
}

TEST_F(CommandTest, ACommandChosenWhileAMenuPopupIsOpenClosesItFirst) {
    MakeMenu();
    cmdtest::RefreshLoop loop;
    CurrentLoop = &loop;
    // The pop-up is opened by setting the state directly, with no mouse or keyboard input. After
    // the command IsActive must be false, and the frame entries stand before "OpenCredits" in the
    // log, which proves that the closing and the redraw come ahead of the command's own work.
    gProgramMenu->state = GSMENU_STICKY;
    game::Commands(layers).ExecuteMessage(kFromMenu | 50508);
    EXPECT_FALSE(gProgramMenu->IsActive());
    EXPECT_EQ(game.log, (Log{"Present", "BeginFrame 0", "OpenCredits"}));

    game.log.clear();
    game::Commands(layers).ExecuteMessage(50508);
    EXPECT_EQ(game.log, Log{"OpenCredits"}) << "no refresh without an open pop-up";
}

TEST_F(CommandTest, PairsAndTogglesSetTheirStateAndCheckMarks) {
    MakeMenu();
    struct Pair {
        u32 command;
        u32 checked;
        u32 cleared;
        Log expected;
    };
    // The numbers passed on do not follow the order of the ids in the same way for each pair. The
    // first id of the caster and network pairs stands for 1 and the second for 0, but 55034
    // selects motor 0 and 55035 motor 1.
    const Pair pairs[] = {
        {51120, 51120, 51121, {}},
        {51121, 51121, 51120, {}},
        {51131, 51131, 51132, {"NetworkScreenApplyChoice"}},
        {51132, 51132, 51131, {"NetworkScreenApplyChoice"}},
        {55030, 55030, 55031, {"CreateCaster 2 1"}},
        {55031, 55031, 55030, {"CreateCaster 2 0"}},
        {55034, 55034, 55035, {"SelectBoatMotor 0"}},
        {55035, 55035, 55034, {"SelectBoatMotor 1"}},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.command);
        // The partner item is checked beforehand so that the command has a mark to remove. On a
        // menu where it was never checked, the EXPECT_FALSE below would pass even if the command
        // cleared nothing.
        gProgramMenu->CheckMenuItem(p.cleared, win::MF_CHECKED, 0);
        game.log.clear();
        game::Commands(layers).ExecuteMessage(p.command);
        EXPECT_EQ(game.log, p.expected);
        EXPECT_TRUE(Checked(p.checked));
        EXPECT_FALSE(Checked(p.cleared));
        // These four commands leave their result in the shell settings, so it is read there. The
        // caster and motor commands show theirs in the log already compared above.
        switch (p.command) {
        case 51120: EXPECT_TRUE(gShellSettings.proTipAudioOnly); break;
        case 51121: EXPECT_FALSE(gShellSettings.proTipAudioOnly); break;
        case 51131: EXPECT_EQ(gShellSettings.networkProtocol, 1); break;
        case 51132: EXPECT_EQ(gShellSettings.networkProtocol, 0); break;
        default: break;
        }
    }

    // Toggles: twice back to where they started, the check following the value.
    for (int round = 0; round < 2; ++round) {
        // The starting values differ: tool tips and the joystick begin off, boat drift begins on.
        // So the first round turns the former on and the latter off, which is why boat drift is
        // compared with !on, and the second round brings them back.
        const bool on = round == 0;
        game::Commands(layers).ExecuteMessage(51130);
        EXPECT_EQ(gToolTipsEnabled, on);
        EXPECT_EQ(Checked(51130), on);
        game::Commands(layers).ExecuteMessage(51134);
        EXPECT_EQ(gShellSettings.boatDrift, !on);
        EXPECT_EQ(Checked(51134), !on);
        game::Commands(layers).ExecuteMessage(51106);
        EXPECT_EQ(gShellSettings.joystickEnabled, on);
    }
}

TEST_F(CommandTest, ReelSpeedStepsStayWithinItsNineItems) {
    struct Step {
        i32 from;  // the item index noted last
        u32 command;
        i32 selected;
    };
    // An item's index is its id less 51000 and its label is the index plus 1, so 51008 is index 8,
    // labelled "9". 50998 adds one to the noted index and 50999 takes one away, kept within 0 to
    // 8: from 8 a step up asks for 8 again, and from 0 a step down asks for 0.
    const Step steps[] = {
        {4, 51008, 8},  // "9"
        {8, 50998, 8},  // up at the top stays on "9"
        {8, 50999, 7},  // the next step down is "8"
        {4, 51000, 0},
        {0, 50999, 0},  // down at the bottom stays on "1"
        {0, 50998, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        // The starting index is written for each row, so the rows do not depend on one another and
        // can be reordered.
        gCommandState.reelSpeedIndex = s.from;
        game.log.clear();
        game::Commands(layers).ExecuteMessage(s.command);
        EXPECT_EQ(game.log, Log{"SelectReelSpeed " + std::to_string(s.selected)});
    }
}

// A reel speed noted: its item's check mark alone, the index the steps go
// from and the speed in the profile.
TEST_F(CommandTest, ANotedReelSpeedMovesTheCheckMarkAndIsSaved) {
    MakeMenu();
    struct Noted {
        i32 index;
        const char* stored;
    };
    // The speed is the index plus 1, times 0.2: index 8 gives 1.8, index 7 gives 1.6 and index 0
    // gives 0.2. It is stored as text with six decimals, so the profile is compared as a string
    // and the returned value as a float.
    for (const Noted n : {Noted{8, "1.800000"}, Noted{7, "1.600000"}, Noted{0, "0.200000"}}) {
        SCOPED_TRACE(n.index);
        EXPECT_FLOAT_EQ(NoteReelSpeed(n.index), std::stof(n.stored));
        // CheckedIn gives the checked ids of the whole range, so equality with a list of one
        // proves both that the new item is marked and that the mark of the previous index is gone.
        EXPECT_EQ(CheckedIn(51000, 51008), std::vector<u32>{51000u + static_cast<u32>(n.index)});
        EXPECT_EQ(gCommandState.reelSpeedIndex, n.index);
        EXPECT_EQ(Ini("Pole", "ReelSpeed"), n.stored);
    }
}

// The steps over the game's own layers, the rod made: each step goes from
// the item the rod was given last, by a step or by an item of its own, and
// moves the check mark, the saved speed and the rod's speed with it.
TEST_F(CommandTest, ReelSpeedStepsGoFromTheSpeedTheRodWasGivenLast) {
    MakeMenu();
    // A guard for the real pole, made before CreatePole so that it also cleans up when an ASSERT
    // leaves the test early. It keeps a copy of the pole settings and, at the end, destroys the
    // pole first and restores the settings after it, so that nothing the destruction does to them
    // remains for other tests.
    struct RodGone {
        fishing::PoleSettings settings = fishing::gPoleSettings;
        ~RodGone() {
            fishing::DestroyPole();
            fishing::gPoleSettings = settings;
        }
    } const rodGone;
    ASSERT_NE(fishing::CreatePole(), nullptr);
    using enum CommandId;
    struct Step {
        CommandId command;
        u32 item;
        const char* stored;
    };
    // These rows are one run, each starting where the one before ended, so their order matters.
    // From the top item a step up stays on 51008 and a step down gives 51007. After the first item
    // is chosen directly, a step down stays on 51000 and a step up gives 51001, which shows that
    // choosing an item also moves the point the steps go from.
    const Step steps[] = {
        {kLastReelSpeed, 51008, "1.800000"},  {kReelFaster, 51008, "1.800000"},
        {kReelSlower, 51007, "1.600000"},     {kFirstReelSpeed, 51000, "0.200000"},
        {kReelSlower, 51000, "0.200000"},     {kReelFaster, 51001, "0.400000"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(CommandNumber(s.command));
        game::ExecuteCommand(s.command);
        EXPECT_EQ(CheckedIn(51000, 51008), std::vector<u32>{s.item});
        EXPECT_EQ(Ini("Pole", "ReelSpeed"), s.stored);
        EXPECT_FLOAT_EQ(fishing::gPoleSettings.reelSpeed, std::stof(s.stored));
    }
}

// Lure camera: the check mark and the off flag and distance after each step.
TEST_F(CommandTest, LureCameraCycleKeepsToTheSkillLevelsDistances) {
    struct Run {
        i32 skill;
        std::vector<u32> checkedAfterEachCycle;
    };
    // Each run starts with the camera off. At skill 0 the cycle is near, medium, far, off and near
    // again; at skill 1 far is left out; at skill 2 near and off alternate. The lists go on past
    // the first return to off to show that the cycle starts over.
    const Run runs[] = {
        {0, {55080, 55081, 55082, 55079, 55080}},
        {1, {55080, 55081, 55079, 55080}},
        {2, {55080, 55079, 55080, 55079}},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(testing::Message() << "skill " << r.skill);
        MakeMenu();
        // The noted command state and the settings both outlive a run, so both are reset along
        // with the new menu. Otherwise the next skill level would begin its cycle where the last
        // one stopped.
        ResetCommandState();
        gShellSettings = ShellSettings{};  // off, distance 1
        gSession.player.skillLevel = static_cast<u32>(r.skill);
        for (u32 expected : r.checkedAfterEachCycle) {
            game::Commands(layers).ExecuteMessage(55083);
            EXPECT_EQ(CheckedIn(55079, 55082), std::vector<u32>{expected});
            EXPECT_EQ(gShellSettings.lureCamOff, expected == 55079);
            // The distance is the checked id less 55080, so 55082 means 2. For 55079 the
            // subtraction gives no distance, so it is left out.
            if (expected != 55079) {
                EXPECT_EQ(gShellSettings.lureCamDistance, static_cast<i32>(expected - 55080));
            }
        }
        // Each run makes a menu of its own, so the old one is deleted here and the pointer cleared
        // so that it does not go on naming a deleted menu.
        delete gProgramMenu;
        gProgramMenu = nullptr;
    }
}

TEST_F(CommandTest, LureCameraMenuItemsAndToggle) {
    MakeMenu();
    struct Step {
        u32 command;
        u32 checked;
        bool off;
        i32 distance;
    };
    // These steps are one sequence, each relying on the state left by the row before. The second
    // and third rows show why the off flag and the distance are kept apart: off from far keeps
    // distance 2, and the same toggle then returns to far.
    const Step steps[] = {
        {55082, 55082, false, 2},  // Far
        {55084, 55079, true, 2},   // the toggle turns it off and keeps the distance
        {55084, 55082, false, 2},  // and back on at that distance
        {55079, 55079, true, 2},   // Off
        {55080, 55080, false, 0},  // Near
        {55081, 55081, false, 1},  // Medium
        {55083, 55082, false, 2},  // a cycle from Medium at skill 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        game::Commands(layers).ExecuteMessage(s.command);
        EXPECT_EQ(CheckedIn(55079, 55082), std::vector<u32>{s.checked});
        EXPECT_EQ(gShellSettings.lureCamOff, s.off);
        EXPECT_EQ(gShellSettings.lureCamDistance, s.distance);
    }
}

TEST_F(CommandTest, LureCameraFirstCycleStartsFromTheCurrentDistance) {
    MakeMenu();
    gShellSettings.lureCamOff = false;
    gShellSettings.lureCamDistance = 1;  // Medium, not checked yet
    // With no item checked, the cycle must take its start from the settings: medium is followed by
    // far, 55082. Had it begun as if the camera were off, near, 55080, would have been checked.
    game::Commands(layers).ExecuteMessage(55083);
    EXPECT_EQ(CheckedIn(55079, 55082), std::vector<u32>{55082});
}

TEST_F(CommandTest, ControlPanelFromTheMenuRedrawsIt) {
    MakeMenu();
    GSHotspot inPanel, elsewhere;
    inPanel.id = 701;
    inPanel.group = 700;
    elsewhere.id = 801;
    elsewhere.group = 800;
    // The list keeps the address of the hotspot, not a copy, as redrawCount on these locals shows
    // the redraws. Both must be removed before the test ends, or the list would point at destroyed
    // objects.
    ASSERT_EQ(AddHotspot(&inPanel), 1);
    ASSERT_EQ(AddHotspot(&elsewhere), 1);
    GSInterface panel;
    panel.id = 700;
    GSBuffer panelBuffer(8, 8, 8, true);

    struct Case {
        bool withPanel;
        bool withBuffer;
        u32 origin;
        i32 panelRedraw, otherRedraw;
    };
    // The panel's id, 700, matches the group of the first hotspot. With a panel and its buffer, a
    // menu command redraws that group alone, giving 1 and 0. With no panel it redraws both, giving
    // 1 and 1. Without the menu bit neither is redrawn.
    const Case cases[] = {
        {true, true, kFromMenu, 1, 0},
        {true, false, 0, 0, 0},
        {false, false, kFromMenu, 1, 1},
        {false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withPanel << c.withBuffer << c.origin);
        inPanel.redrawCount = 0;
        elsewhere.redrawCount = 0;
        panel.buffer = c.withBuffer ? &panelBuffer : nullptr;
        game.panel = c.withPanel ? &panel : nullptr;
        game.log.clear();
        game::Commands(layers).ExecuteMessage(c.origin | 55075);
        EXPECT_EQ(game.log.front(), "ToggleControlPanel");
        EXPECT_EQ(inPanel.redrawCount, c.panelRedraw);
        EXPECT_EQ(elsewhere.redrawCount, c.otherRedraw);
    }
    // panelBuffer was declared after panel and so is destroyed before it. Clearing the pointer
    // keeps panel from holding the address of a buffer that is already gone.
    panel.buffer = nullptr;
    RemoveHotspots(701, 0);
    RemoveHotspots(801, 0);
}

TEST_F(CommandTest, LessonMoviesAreFoundBeforeTheyPlay) {
    dir.MakeDir("Avis");
    dir.MakeFile("Avis/HowTo8.avi", "movie");
    game::Commands(layers).ExecuteMessage(55069);
    ASSERT_EQ(game.log.size(), 1u);
    // A rfind that may match only at position 0 tests how the entry begins. The path after it
    // includes the test's own directory, so only the file name at its end is looked for.
    EXPECT_EQ(game.log[0].rfind("PlayLessonMovie ", 0), 0u);
    EXPECT_NE(game.log[0].find("HowTo8.avi"), std::string::npos);
    game.log.clear();
    game::Commands(layers).ExecuteMessage(55068);
    EXPECT_TRUE(game.log.empty());
}

// The notice carries its OK as the first button: the box shows a third
// button only beside a first and a second.
TEST_F(CommandTest, AllowOpenGLTogglesAndSaysARestartIsNeeded) {
    SetOpenGLOffered(0);
    game::Commands(layers).ExecuteMessage(55011);
    EXPECT_EQ(OpenGLOffered(), 1);
    game::Commands(layers).ExecuteMessage(55011);
    EXPECT_EQ(OpenGLOffered(), 0);
    // Switching the offer on gives message 60008 and switching it off gives 60007, so the two
    // entries also show the order of the two toggles.
    EXPECT_EQ(game.log, (Log{"Message 60008 3 0 0 0", "Message 60007 3 0 0 0"}));
}

TEST_F(CommandTest, BrightnessItemsSetTheGamma) {
    game::Commands(layers).ExecuteMessage(51230);
    EXPECT_FLOAT_EQ(gMainWindow.gamma, 0.4f);
    game::Commands(layers).ExecuteMessage(51239);
    EXPECT_FLOAT_EQ(gMainWindow.gamma, 2.0f);
}

TEST_F(CommandTest, ExitPostsCloseToTheParentWindow) {
    StartUp({kSoftware});
    game::Commands(layers).ExecuteMessage(50720);
    win::MSG msg{};
    // The close is posted, not carried out at once, so it is looked for in the queue. The filter
    // lets WM_CLOSE through for the parent window, and PM_REMOVE takes it out so that it cannot
    // reach a later test.
    ASSERT_TRUE(win::PeekMessageA(&msg, gMainWindow.parentWindow, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, gMainWindow.parentWindow);
}

// The display-device item: a toggle with at most two devices, a choice by
// index with more; the software device alone leaves nothing to choose.
TEST_F(CommandTest, DeviceItemsChooseTheDisplayDevice) {
    const buffertest::Listed kD3D{2, 0, mainwintest::kWin, 8u << 20};
    const buffertest::Listed kD3DSecond{2, 1, mainwintest::kWin, 8u << 20};
    struct Case {
        const char* name;
        std::vector<buffertest::Listed> devices;
        std::vector<u32> commands;
        std::vector<i32> typeAfterEach;
        std::vector<u32> driverAfterEach;
    };
    // With two devices 55000 and 55001 both act as the toggle: type 0 to 2, back to 0, then to 2
    // again. With three, the id less 55000 is the index in the list: 55002 picks the second
    // hardware device, driver 1, 55001 the first, driver 0, and 55000 the software device. 55003
    // has no device behind it, so the choice before it stands.
    const Case cases[] = {
        {"one hardware device toggles", {kSoftware, kD3D}, {55000, 55000, 55001}, {2, 0, 2}, {0, 0, 0}},
        {"software alone", {kSoftware}, {55000, 55001}, {0, 0}, {0, 0}},
        {"three devices by index", {kSoftware, kD3D, kD3DSecond}, {55002, 55001, 55000, 55003},
         {2, 2, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window and its device list belong to one case, so the fixture is taken down and set up
        // by hand between cases. The software device is then selected so that each case starts
        // from type 0.
        TearDown();
        SetUp();
        StartUp(c.devices);
        gMainWindow.SelectDisplayDevice(false, 0, 0, true);
        ASSERT_NE(gMainWindow.deviceBuffer, nullptr);
        ASSERT_EQ(gMainWindow.deviceBuffer->openDevice.type, 0);
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            SCOPED_TRACE(c.commands[i]);
            game::Commands(layers).ExecuteMessage(c.commands[i]);
            EXPECT_EQ(gMainWindow.deviceBuffer->openDevice.type, c.typeAfterEach[i]);
            EXPECT_EQ(gMainWindow.deviceBuffer->openDevice.driver, c.driverAfterEach[i]);
            EXPECT_EQ(gMainWindow.fullScreen, 0);
        }
    }
}

// StartUp is not called, so there is no device buffer. The commands must leave it null and the
// window mode unchanged.
TEST_F(CommandTest, DisplayCommandsWaitForTheMainWindow) {
    for (u32 id : {55010u, 55000u, 55001u}) {
        SCOPED_TRACE(id);
        game::Commands(layers).ExecuteMessage(id);
        EXPECT_EQ(gMainWindow.fullScreen, 0);
        EXPECT_EQ(gMainWindow.deviceBuffer, nullptr);
    }
}

TEST_F(CommandTest, FullScreenItemTogglesThePresentation) {
    StartUp({kSoftware, {2, 0, mainwintest::kWin, 8u << 20}});
    // A hardware device is chosen before the switch, so the type checks below prove that going to
    // full screen and back keeps the chosen device and does not fall back to the software one.
    gMainWindow.SelectDisplayDevice(false, 2, 0, true);
    game::Commands(layers).ExecuteMessage(55010);
    EXPECT_EQ(gMainWindow.fullScreen, 1);
    EXPECT_EQ(gMainWindow.deviceBuffer->openDevice.type, 2);
    game::Commands(layers).ExecuteMessage(55010);
    EXPECT_EQ(gMainWindow.fullScreen, 0);
    EXPECT_EQ(gMainWindow.deviceBuffer->openDevice.type, 2);
}

}  // namespace
