// Start-up and shutdown: the start-up's calls in order up to the main loop
// and its frames, the clamped settings and the tournament defaults with their
// check marks, the program menu's greying, and the exits (quit request,
// orderly shutdown, fatal error) with their exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/menu_answers.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "base/gsfile.h"
#include "game/shown_controls.h"
#include "game/startup.h"
#include "platform/win/com.h"
#include "platform/win/user_menu.h"
#include "platform/win/win_layer.h"
#include "sound/sound.h"
#include "support/session_facts.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

// A sound device that reports its closing on stderr (a death test's child
// makes one and leaves it to the program's shutdown).
class ClosingSoundDevice final : public GSSoundDevice {
public:
    // The range passed to the base is empty (0, 0). The tests drop the pointer that new returns,
    // so shutdown can reach the device only through what the base constructor records.
    explicit ClosingSoundDevice(void (*report)()) : GSSoundDevice(0, 0), report_(report) {}
    // Unlike a device that deletes itself on closing, this one just reports, so the object is
    // still valid after the callback returns.
    void Close() override { report_(); }

private:
    void (*report_)();
};

using mainwintest::MainWindowTest;

// The software device, usable in a window.
constexpr buffertest::Listed kSoftwareDevice{0, 0, mainwintest::kWin, 0};

// A function-local static is built on first use, so hooks without captures can append from
// anywhere. It lives for the whole process, hence the clearing in SetUp and before each menu case.
std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
void Note(const std::string& what) { Trace().push_back(what); }

// Frames still to run: RunGame sets it and the End3DFrame hook counts it down.
i32 g_framesLeft = 0;
// The last defaults handed to the career layer, kept so that a test can compare them field by
// field after the call.
TournamentDefaults g_stored;

// The program's state as the menu callback's cases give it.
struct MenuState {
    // The initial values describe a plain trip on the front end: no network game, no lake panel,
    // no registered controls. A case therefore sets just the fields in which it differs.
    i32 mode = 0;
    bool network = false, started = false, host = true, panel = false;
    i32 skill = 0, day = 0, hole = 0, event = 0, format = 0, days = 1;
    std::vector<u32> controls;
};
MenuState g_menuState;

// The program's state of the case: what the layers answer, and the session's
// record for the rest.
void UseMenuState(const MenuState& state) {
    // The copy answers for panel and event through the layers, while the lines below put the rest
    // into the session. The controls are not registered here: a case that needs them on screen
    // does that itself, as with ShownControls.
    g_menuState = state;
    PlayGameKind(state.mode, state.network);
    gSession.network.online = state.started;
    gSession.network.host = state.host;
    gSession.tournamentSettings.format = state.format;
    gSession.tournamentSettings.days = state.days;
    gSession.tournament.day = static_cast<u32>(state.day);
    gSession.tournament.holeMoves = static_cast<u32>(state.hole);
    gSession.player.skillLevel = static_cast<u32>(state.skill);
}

// What the splash screen does instead of noting itself (null: it notes).
void (*g_splash)() = nullptr;

// The layers start-up and the menu callback watch: what start-up asks is
// noted, the game state comes from g_menuState. Fishing and the network game
// are the game's own.
class StartUpWorld final : public game::WorldLayer {
public:
    void StartFrameClock() const override { Note("frame clock"); }
};

class StartUpScreens final : public game::ScreensLayer {
public:
    void LoadGenericResources() const override { Note("generic resources"); }
    void OpenPalmekScreen() const override {
        // g_splash is a plain function pointer, so a replacement lambda cannot capture and has to
        // work through statics or globals. When one is set, the trace has no "splash screen"
        // entry.
        if (g_splash != nullptr)
            g_splash();
        else
            Note("splash screen");
    }
    void OpenMainMenu() const override { Note("main menu"); }
    bool ControlPanelLoaded() const override { return g_menuState.panel; }
};

class StartUpCareer final : public game::CareerLayer {
public:
    // Keeps the values as well as the note: the trace shows when the defaults were stored,
    // g_stored shows what they were.
    void StoreTournamentDefaults(const TournamentDefaults& d) const override {
        g_stored = d;
        Note("tournament defaults");
    }
    i32 CareerEventIndex() const override { return g_menuState.event; }
};

// Hooks that note what the frames ask of the lake world; the end of the N-th
// 3D frame sets the quit flag.
void InstallTracingHooks() {
    gAppWorldHooks.Begin3DFrame = [](i32) { Note("begin3d"); };
    gAppWorldHooks.End3DFrame = [] {
        Note("end3d");
        // Decrementing before the test makes RunGame(3) end after exactly three "end3d" notes: 2,
        // 1, then 0 sets the flag. A count of 0 would still run one frame.
        if (--g_framesLeft <= 0) gMainWindow.quit = 1;
    };
    TestShellMedia& media = RunTestMediaLoop();
    media.onInitSoundSystem = [] { Note("sound system"); };
    // The note tells whether a window handle was passed, so expecting "ff main window" also checks
    // that the main window was made before this call.
    media.onFFInitSystem = [](win::HWND window) { Note(window ? "ff main window" : "ff no window"); };
    media.onJoystickPoll = [] { Note("joystick"); };
}

class GameStartUp : public MainWindowTest {
protected:
    void SetUp() override {
        // The base goes first because the lines below already use its temporary directory.
        MainWindowTest::SetUp();
        // The single-instance lock goes into a temporary directory of this
        // test's own, so that other runs of the game at the same time (the
        // executable's test, another suite) do not make start-up give way.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) savedRuntimeDir = runtime;
        // The directory is made before the environment variable points to it, so start-up finds it
        // in place.
        dir.MakeDir("run");
        ::setenv("XDG_RUNTIME_DIR", dir.Host("run").c_str(), 1);
        ResetProgramLoops();
        Trace().clear();
        g_stored = TournamentDefaults{};
        // Default state for tests that set none, so g_menuState does not carry over the last case
        // of an earlier test.
        UseMenuState(MenuState{});
        g_splash = nullptr;
        InstallTracingHooks();
        // The orderly shutdown saves the preferences as the program does.
        wiring::WireAppFromGame();
    }
    void TearDown() override {
        // The menu is owned through this global. Clearing it after the delete matters because the
        // menu tests delete the old menu before making their own, and a stale pointer would be
        // freed twice.
        delete gProgramMenu;
        gProgramMenu = nullptr;
        // Assigning fresh tables drops the lambdas this test installed, along with whatever the
        // wiring put there.
        SetMenuGameHooks(GSMenuGameHooks{});
        gAppWorldHooks = AppWorldHooks{};
        gAppCareerHooks = AppCareerHooks{};
        ResetProgramLoops();
        while (win::layer::ComInitCount() > 0) win::CoUninitialize();
        // Released while XDG_RUNTIME_DIR still names this test's directory; the old value comes
        // back just below.
        for (const char* name : {"Kovra 3D Wait", "Kovra 3D"}) win::layer::ReleaseInstanceLock(name);
        // An empty string stands for a variable that was not set at the start, so it is removed
        // again and not left behind as an empty one. A variable that was set but empty ends up
        // removed too.
        if (savedRuntimeDir.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntimeDir.c_str(), 1);
        // Last, mirroring SetUp: the base made the window and directory that the steps above may
        // still rely on.
        MainWindowTest::TearDown();
    }

    std::string savedRuntimeDir;
    // Members are initialised before SetUp runs, so what UseMenuState writes into the session
    // comes after this.
    FreshState<SessionFacts> freshSession{gSession};
    StartUpWorld worldStandIn;
    StartUpScreens screensStandIn;
    StartUpCareer careerStandIn;
    game::Layers layers{.world = worldStandIn, .screens = screensStandIn, .career = careerStandIn};

    // Returns a copy of everything noted since SetUp cleared the trace, so start-up entries come
    // first and frame entries follow. The settings a test wants have to be Put before the call.
    std::vector<std::string> RunGame(i32 frames) {
        manager.listed = {kSoftwareDevice};
        // In a window: full screen on the headless host does not start.
        Put("WinInfo", "HardwareFullScreen", "0");
        // Has to be set before Run: the countdown in the End3DFrame hook is what normally ends the
        // main loop.
        g_framesLeft = frames;
        game::GameStart(layers).Run();
        return Trace();
    }
};

// Frames of the front-end loop as the hooks see them.
std::vector<std::string> Frames(int n) {
    // Each frame adds three notes in this order, so Frames(3) gives nine entries.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        for (const char* step : {"joystick", "begin3d", "end3d"}) out.push_back(step);
    return out;
}

TEST_F(GameStartUp, WithoutDataStartUpReachesTheMainLoopInOrderAndRunsItsFrames) {
    // "sound system" is expected twice, before the generic resources and again after the
    // tournament defaults. With the seven start-up notes and three frames the whole trace has 16
    // entries, and the exact comparison also catches an extra or missing call.
    std::vector<std::string> want = {"ff main window", "frame clock",        "sound system",
                                     "generic resources", "tournament defaults", "sound system",
                                     "splash screen"};
    const std::vector<std::string> frames = Frames(3);
    want.insert(want.end(), frames.begin(), frames.end());
    EXPECT_EQ(RunGame(3), want);

    EXPECT_NE(gMainWindow.parentWindow, nullptr);
    EXPECT_STREQ(gMainWindow.title, "Kovra 3D");
    EXPECT_EQ(gMainWindow.displayMode, kModeScreens);
    // Compared as a whole, so a further flag would fail the test; the class style below is checked
    // for one bit only.
    EXPECT_EQ(gMainWindow.windowFlags, kFlagDragChild | kFlagKeepMenuBar);
    EXPECT_NE(gApp.classStyle & win::CS_OWNDC, 0u);
    // One initialisation is still open after Run; the loop in TearDown balances it.
    EXPECT_EQ(win::layer::ComInitCount(), 1);
    EXPECT_EQ(win::GetFileAttributesA(".\\SaveGames") & win::FILE_ATTRIBUTE_DIRECTORY,
              win::FILE_ATTRIBUTE_DIRECTORY);
    // The defaults of an empty settings file.
    EXPECT_EQ(CritterSoundsSpread, 35000);
    EXPECT_EQ(SpecialSoundsSpread, 30000);
    EXPECT_EQ(RolloverSoundId, 3006);
    // The same values as the first row of the tournament table, reached here through a complete
    // start-up.
    EXPECT_EQ(g_stored.dayLength, 32);
    EXPECT_EQ(g_stored.numberOfDays, 1);
}

// The menu pop-ups' hooks (installed by the program's wiring) make a buffer on
// the pop-up window and read the running dialogs.
TEST_F(GameStartUp, MenuHooksMakeThePopUpsBufferAndReadTheDialogDepth) {
    // The hook table holds nothing until this wiring runs, and TearDown empties it again.
    wiring::WireApplibFromApp();
    const GSMenuGameHooks& hooks = MenuGameHooks();
    ASSERT_NE(hooks.createMenuBuffer, nullptr);
    ASSERT_NE(hooks.modalDialogDepth, nullptr);
    const i32 depth = DialogDepth;
    // Changing the global after the wiring shows that the hook reads the current depth and not one
    // remembered when it was installed. The old value is put back since other code shares it.
    DialogDepth = 2;
    EXPECT_EQ(hooks.modalDialogDepth(), 2);
    DialogDepth = depth;
}

TEST_F(GameStartUp, SkipIntroOpensTheMainMenuAndSettingsAreReadClamped) {
    Put(nullptr, "SkipIntro", "1");
    Put(nullptr, "CritterSounds", "70000");
    Put(nullptr, "SpecialSounds", "-5");
    Put(nullptr, "RolloverSound", "5000");
    const std::vector<std::string> trace = RunGame(1);
    // Guards the index below. Entry 6 is the seventh start-up note, the place the splash screen
    // takes when the intro is not skipped.
    ASSERT_GE(trace.size(), 7u);
    EXPECT_EQ(trace[6], "main menu");
    // 70000 is cut to the upper bound 60000 and -5 is raised to 0. The rollover sound, 5000, is
    // cut to 3006, which is also its default.
    EXPECT_EQ(CritterSoundsSpread, 60000);
    EXPECT_EQ(SpecialSoundsSpread, 0);
    EXPECT_EQ(RolloverSoundId, 3006);
}

// A loop that notes its steps and, on Update, hands the rest of the pass to
// the second loop.
struct SwitchingLoop : MainProgramLoop {
    ProgramLoop* next = nullptr;
    const char* name = "";
    void BeginFrame(i32) override { Note(std::string(name) + " begin"); }
    void Update() override {
        Note(std::string(name) + " update");
        // Changes the loop in the middle of a pass. Begin and update have gone to this loop by
        // then, and draw and present go to the next one; with a null next the pass stays here.
        if (next) CurrentLoop = next;
    }
    void DrawHotspots() override { Note(std::string(name) + " draw"); }
    void Present() override {
        Note(std::string(name) + " present");
        // Ends the run after one pass. These overrides do not go through the frame hooks, so
        // g_framesLeft plays no part.
        gMainWindow.quit = 1;
    }
};

TEST_F(GameStartUp, AStepThatInstallsAnotherLoopHandsTheNextStepToIt) {
    // Static for two reasons: the captureless splash lambda can name them, and CurrentLoop may
    // still point to one after the test body returns, until TearDown resets the loops.
    static SwitchingLoop second, first;
    second.name = "second";
    first.name = "first";
    first.next = &second;
    g_splash = [] { CurrentLoop = &first; };
    RunGame(1);
    // The start-up notes come first in the trace, so the one pass through the two loops is its
    // last four entries.
    const std::vector<std::string> tail(Trace().end() - 4, Trace().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"first begin", "first update", "second draw", "second present"}));
}

// ---- settings ------------------------------------------------------------------------------

struct ClampCase {
    const char* value;  // null: the key is absent
    i32 defaultValue, min, max;
    i32 want;
};

TEST_F(GameStartUp, ReadIniIntClampedClampsUnlessTheBoundsAreEqual) {
    const ClampCase cases[] = {
        {"5000", 3006, 0, 3006, 3006},  // RolloverSound above its range
        {"-1", 3006, 0, 3006, 0},       // and below it
        {nullptr, 3006, 0, 3006, 3006},
        {"1500", 3006, 0, 3006, 1500},
        {"777", 5, 0, 0, 777},          // equal bounds: no clamping
        {"-20", 5, 3, 3, -20},
        {nullptr, 99, 0, 10, 10},       // the default is clamped too
    };
    for (const ClampCase& c : cases) {
        // The rows share one key, so a null value has to remove what the row before wrote.
        // Otherwise the third row would read the -1 of the second and give 0, not 3006.
        Put(nullptr, "Probe", c.value);
        EXPECT_EQ(ReadIniIntClamped(nullptr, "Probe", c.defaultValue, c.min, c.max), c.want)
            << (c.value ? c.value : "(absent)") << " in " << c.min << ".." << c.max;
    }
}

// A menu with the items SetTournamentDefaults and the callback work on.
GSMenu* MakeTournamentMenu() {
    auto* menu = new GSMenu();
    // Numbering as the table below uses it: format n ticks 55071 + n and a tournament of n days
    // ticks 51207 + n, so 4 days is 51211. 51133 is ticked when the rules are not hidden. Day
    // lengths 33 and 64 tick 51031, 32 ticks 51032 and 24 ticks 51033.
    for (u32 id : {55071u, 55072u, 55073u, 51208u, 51209u, 51210u, 51211u, 51133u, 51031u, 51032u, 51033u})
        menu->AppendMenu(id, "item", 0, 0);
    // Species n is item 51200 + n, for 0 to 6.
    for (u32 id = 51200; id <= 51206; ++id) menu->AppendMenu(id, "species", 0, 0);
    return menu;
}

bool Checked(u32 id) { return (gProgramMenu->GetMenuState(id, 0, 0) & win::MF_CHECKED) != 0; }

struct TournamentCase {
    const char* format;
    const char* days;
    const char* species;
    const char* hideRules;
    const char* dayLength;
    TournamentDefaults want;
    std::vector<u32> checked;  // every other item of the menu is unchecked
};

TEST_F(GameStartUp, TournamentDefaultsAreClampedStoredAndChecked) {
    // The third row goes out of range: format 9 becomes 2, 0 days becomes 1 and species -3 becomes
    // 0. In the fourth, HideRules 5 counts as true and day length 100 is cut to 96.
    const TournamentCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, {0, 1, 0, false, 32}, {55071, 51208, 51200, 51133, 51032}},
        {"1", "4", "6", "1", "24", {1, 4, 6, true, 24}, {55072, 51211, 51206, 51033}},
        {"9", "0", "-3", "0", "33", {2, 1, 0, false, 33}, {55073, 51208, 51200, 51133, 51031}},
        {"0", "2", "3", "5", "100", {0, 2, 3, true, 96}, {55071, 51209, 51203}},  // no day-length item
        {"0", "3", "1", "0", "64", {0, 3, 1, false, 64}, {55071, 51210, 51201, 51133, 51031}},
    };
    // Has to stay in the same order as the values array in the loop, since both are read with the
    // index k.
    const char* keys[] = {"Format", "NumberOfDays", "Species", "HideRules", "DayLength"};
    for (const TournamentCase& c : cases) {
        // A new menu for each row, so that ticks from the row before cannot pass for ticks of this
        // one.
        delete gProgramMenu;
        gProgramMenu = MakeTournamentMenu();
        const char* values[] = {c.format, c.days, c.species, c.hideRules, c.dayLength};
        for (int k = 0; k < 5; ++k) Put("TournamentInfo", keys[k], values[k]);
        game::GameStart(layers).SetTournamentDefaults();
        const std::string label = std::string("DayLength ") + (c.dayLength ? c.dayLength : "-");
        EXPECT_EQ(g_stored.format, c.want.format) << label;
        EXPECT_EQ(g_stored.numberOfDays, c.want.numberOfDays) << label;
        EXPECT_EQ(g_stored.species, c.want.species) << label;
        EXPECT_EQ(g_stored.hideRules, c.want.hideRules) << label;
        EXPECT_EQ(g_stored.dayLength, c.want.dayLength) << label;
        // Walks the whole flat menu, so a tick on a wrong item fails as surely as a missing one.
        for (GSMenuItem* item = gProgramMenu->items; item; item = item->next) {
            const bool want = std::find(c.checked.begin(), c.checked.end(), item->id) != c.checked.end();
            EXPECT_EQ(Checked(item->id), want) << label << ": item " << item->id;
        }
    }
}

// ---- the program menu ------------------------------------------------------------------

// Top level: "&File" (position 0: 50103, popup "&Open", popup "&Delete", 50527) and every id the callback touches.
void MakeCallbackMenu() {
    delete gProgramMenu;
    gProgramMenu = new GSMenu();
    GSMenu* m = gProgramMenu;
    m->AppendMenu(0, "&File", win::MF_POPUP, 0);
    // The handle of the File popup. Passed as the last argument of AppendMenu it adds to that
    // popup, where 0 adds to the top level.
    const u32 file = m->GetSubMenu(0, 0);
    m->AppendMenu(50103, "&Save", 0, file);
    // Order matters here: Save is position 0, Open 1 and Delete 2. The GetSubMenu calls and the
    // by-position checks of the callback test count on it, so a new entry in front would shift
    // them.
    m->AppendMenu(0, "&Open", win::MF_POPUP, file);
    m->AppendMenu(50530, "Trip", 0, m->GetSubMenu(1, file));
    m->AppendMenu(0, "&Delete", win::MF_POPUP, file);
    m->AppendMenu(50533, "Trip", 0, m->GetSubMenu(2, file));
    m->AppendMenu(50527, "&Pause", 0, file);
    for (u32 id : {50538u, 50706u, 55078u, 50716u, 50711u, 50712u, 50713u, 50705u, 50714u, 55077u, 50718u, 50708u,
                   55074u, 55075u, 55076u, 55079u, 55080u, 55081u, 55082u, 50526u, 50517u, 55062u})
        m->AppendMenu(id, "item", 0, 0);
}

void InstallMenuStateHooks() {
    RunTestMediaLoop().onJoystickReset = [] { Note("joystick reset"); };
}

bool Greyed(u32 id, u32 flags = 0, u32 sub = 0) {
    // With the default arguments the item is looked up by its id; with MF_BYPOSITION the first
    // argument is a position inside the popup given as sub.
    return (gProgramMenu->GetMenuState(id, flags, sub) & win::MF_GRAYED) != 0;
}

struct CallbackCase {
    const char* what;
    MenuState state;
    std::vector<u32> greyed;  // of the top-level items; the others are enabled
    bool fileEntriesGreyed;
};

TEST_F(GameStartUp, TheMenuCallbackGreysItemsFromTheGameState) {
    MenuState trip;
    // The panel puts the player on the lake, and day 2 of 2 makes it the last day.
    MenuState onLakeTournament;
    onLakeTournament.mode = 1;
    onLakeTournament.day = 2;
    onLakeTournament.days = 2;
    onLakeTournament.format = 1;
    onLakeTournament.hole = 4;
    onLakeTournament.panel = true;
    onLakeTournament.skill = 1;
    // Starts from the tournament above, adds control 25500 and moves on to hole 5. Compared with
    // that row, 55078 and 50705 become greyed as well.
    MenuState standingsOpen = onLakeTournament;
    standingsOpen.controls = {25500};
    standingsOpen.hole = 5;
    MenuState career;
    career.mode = 2;
    career.event = 1;
    career.controls = {15000};  // the navigation screen: on the lake without the panel
    career.skill = 2;
    MenuState guest;
    guest.network = true;
    guest.started = true;
    guest.host = false;
    const CallbackCase cases[] = {
        {"a trip on the front end", trip,
         {50538, 50706, 55078, 50716, 50705, 50714, 55077, 50718, 50708, 55074, 55075, 55076, 50526, 50517, 55062},
         false},
        {"a tournament's last day on the lake, holes format", onLakeTournament,
         {50538, 50716, 50711, 50712, 50713, 50714, 55082}, false},
        {"the standings open, the last hole played", standingsOpen,
         {50538, 55078, 50716, 50711, 50712, 50713, 50705, 50714, 55082}, false},
        {"a career on the navigation screen", career,
         {50538, 55078, 50716, 50711, 50712, 50713, 50705, 55075, 55076, 55081, 55082}, false},
        {"a network guest", guest,
         {50706, 55078, 50711, 50712, 50713, 55077, 50718, 50708, 55074, 55075, 55076, 50526, 50517, 55062, 50527,
          50103},
         true},
    };
    InstallMenuStateHooks();
    for (const CallbackCase& c : cases) {
        // Greying is kept in the menu items, so each case needs a menu in which nothing is greyed
        // yet.
        MakeCallbackMenu();
        UseMenuState(c.state);
        Trace().clear();
        // Lives until the end of this pass; its destructor takes the controls out again, so the
        // 25500 of one case is not found by the next. An empty list registers nothing.
        const ShownControls shown(c.state.controls);
        game::GameStart(layers).UpdateProgramMenu();
        EXPECT_EQ(Trace(), std::vector<std::string>{"joystick reset"}) << c.what;
        // Begins at the second item because the first is the File popup, whose entries are checked
        // separately below.
        for (GSMenuItem* item = gProgramMenu->items->next; item; item = item->next) {
            const bool want = std::find(c.greyed.begin(), c.greyed.end(), item->id) != c.greyed.end();
            EXPECT_EQ(Greyed(item->id), want) << c.what << ": item " << item->id;
        }
        const u32 file = gProgramMenu->GetSubMenu(0, 0);
        // Open and Delete are popups added with id 0, so they can be told apart only by position.
        for (u32 position : {1u, 2u})
            EXPECT_EQ(Greyed(position, win::MF_BYPOSITION, file), c.fileEntriesGreyed) << c.what;
        EXPECT_EQ(Greyed(50527), c.fileEntriesGreyed) << c.what;
        EXPECT_EQ(Greyed(50103), c.fileEntriesGreyed) << c.what;
    }
}

// The game's own answer to whether a control exists: the navigation
// screen's map panel (control 15000) puts the player on the lake, so the
// menu keeps the lake's items; without it they are greyed.
TEST_F(GameStartUp, TheMenuCallbackFindsTheNavigationScreenAmongTheRegisteredControls) {
    InstallMenuStateHooks();
    // A plain trip without the panel, so the registered control is the one thing that differs
    // between the two passes.
    UseMenuState(MenuState{});
    GSHotspot mapPanel;
    mapPanel.id = 15000;
    mapPanel.group = 15000;
    // False comes first: the control is then registered once, and the first pass sees the list
    // without it.
    for (const bool shown : {false, true}) {
        if (shown) {
            ASSERT_EQ(AddHotspot(&mapPanel), 1);
        }
        MakeCallbackMenu();
        game::GameStart(layers).UpdateProgramMenu();
        for (u32 id : {50526u, 50517u, 55062u, 55077u}) EXPECT_EQ(Greyed(id), !shown) << id << (shown ? " shown" : "");
    }
    // The list was given the address of a local object, so it has to be taken out before the test
    // returns.
    RemoveHotspots(15000, 0);
}

TEST_F(GameStartUp, SpareMenuEntriesAreHidden) {
    delete gProgramMenu;
    gProgramMenu = new GSMenu();
    for (int i = 0; i < 10; ++i) gProgramMenu->AppendMenu(0, "pop-up", win::MF_POPUP, 0);
    // Position 7 of the ten popups gets the lure entries; their ids 64001 to 64015 sit at
    // positions 0 to 14.
    const u32 lures = gProgramMenu->GetSubMenu(7, 0);
    for (u32 id = 1; id <= 15; ++id) gProgramMenu->AppendMenu(64000 + id, "lure", 0, lures);
    HideSpareMenuItems();
    for (u32 position = 0; position < 10; ++position)
        EXPECT_EQ((gProgramMenu->FindItem(position, nullptr, win::MF_BYPOSITION, 0)->flags & GSMENU_HIDDEN) != 0,
                  position == 9)
            << "top-level " << position;
    // Positions 6 to 13 are ids 64007 to 64014, so the first six lures and the very last stay
    // visible. Hidden entries still count as positions, which is why the index maps straight to
    // the id.
    for (u32 position = 0; position < 15; ++position)
        EXPECT_EQ((gProgramMenu->FindItem(position, nullptr, win::MF_BYPOSITION, lures)->flags & GSMENU_HIDDEN) != 0,
                  position >= 6 && position <= 13)
            << "lures " << position;
}

// ---- exits -------------------------------------------------------------------------------------

struct QuitCase {
    const char* what;
    bool corrupted;
    i32 saveResult;
    i32 confirm;
    bool exits;
    i32 exitCode;
    std::vector<std::string> asked;
};

TEST_F(GameStartUp, RequestQuitAsksAndEndsTheRunWithItsCode) {
    // Besides 1, only 1 with the bit 0x100000 added is a yes here. 918273645 and -1 are both
    // non-zero and odd, so testing the answer for non-zero, or its lowest bit alone, would take
    // them for a yes.
    const QuitCase cases[] = {
        {"confirmed", false, 0, 1, true, 7, {"save", "confirm 6"}},
        {"declined", false, 0, 0, false, 0, {"save", "confirm 6"}},
        // A box ended by Esc, or one that could not open, is no yes.
        {"Esc", false, 0, 918273645, false, 0, {"save", "confirm 6"}},
        {"no box", false, 0, -1, false, 0, {"save", "confirm 6"}},
        {"confirmed, ticked", false, 0, 1 | 0x100000, true, 7, {"save", "confirm 6"}},
        {"the save query cancelled", false, 2, 1, false, 0, {"save"}},
        {"corrupted data", true, 0, 1, true, 7, {"corrupted"}},
    };
    for (const QuitCase& c : cases) {
        // Shared by both branches below: rows that exit run it in a death test's child process,
        // the others run it directly in this one.
        auto run = [&] {
            StartUp({kSoftwareDevice});
            gMainGlobals.quitPosted = c.corrupted;
            // Static so that the hook lambdas can read them without capturing; assigned anew on
            // each run because they outlast it.
            static i32 save, confirm;
            save = c.saveResult;
            confirm = c.confirm;
            gAppCareerHooks.ShowSaveGame = [](bool) {
                std::fprintf(stderr, "<save>");
                // Were it not ignored, the query would open again from within itself, or the run
                // would end with 9 where the table expects 7.
                RequestQuit(9);  // a quit message inside the query is ignored
                return save;
            };
            gAppScreenHooks.ShowGenericMessage = [](i32 text, i32, i32, i32, i32) {
                std::fprintf(stderr, "<confirm %d>", text);
                return confirm;
            };
            gAppScreenHooks.ShowGenericMessageText = [](const char* text, const char* button, const char*, const char*) {
                std::fprintf(stderr, "<corrupted %s %s>", std::strstr(text, "reinstall") ? "reinstall" : "?", button);
                return 1;
            };
            gAppNetHooks.LeaveNetworkGame = [](bool) { std::fprintf(stderr, "<leave>"); };
            RequestQuit(7);
        };
        if (c.exits) {
            std::string pattern;
            // The confirmed row gives "<save[^>]*><confirm 6[^>]*><leave>". The [^>]* takes up the
            // extra words that the corrupted-data note prints after its name.
            for (const std::string& a : c.asked) pattern += "<" + a + "[^>]*>";
            EXPECT_EXIT(run(), testing::ExitedWithCode(c.exitCode), pattern + "<leave>") << c.what;
        } else {
            testing::internal::CaptureStderr();
            run();
            std::string shown = testing::internal::GetCapturedStderr();
            std::string want;
            for (const std::string& a : c.asked) want += "<" + a + ">";
            // An exact comparison, so a "<leave>" from a shutdown that should not have begun would
            // fail it.
            EXPECT_EQ(shown, want) << c.what;
            EXPECT_EQ(gMainWindow.quit, 0) << c.what;
            // This row ran in the test's own process, so its window and devices have to go before
            // the next row calls StartUp again.
            gMainWindow.quit = 1;
            gMainWindow.ReleaseDevices();
            ResetMainWindowForTesting();
        }
    }
}

TEST_F(GameStartUp, ACorruptedRunQuitWithCodeZeroStillFails) {
    // Code 0 would report success, so it is replaced by the data-corrupted code. A non-zero code
    // is kept, as the corrupted row of the table above shows with 7.
    EXPECT_EXIT(
        {
            StartUp({kSoftwareDevice});
            gMainGlobals.quitPosted = true;
            RequestQuit(0);
        },
        testing::ExitedWithCode(kExitDataCorrupted), "");
}

TEST_F(GameStartUp, WithoutAMainWindowRequestQuitShutsDownAtOnce) {
    // StartUp is not called, so there is no window to ask from. The pattern "^$" demands a silent
    // child: the save hook's message would break it.
    EXPECT_EXIT(
        {
            gAppCareerHooks.ShowSaveGame = [](bool) {
                std::fprintf(stderr, "asked to save\n");
                return 0;
            };
            RequestQuit(4);
        },
        testing::ExitedWithCode(4), "^$");
}

TEST_F(GameStartUp, ShutdownLeavesTheGameInOrderAndReleasesTheDisplay) {
    // The hooks print the state they see, which pins the order: the network game is left first,
    // the quit flag is already 1 at the next step, and the program menu is gone by the time the
    // sound device closes.
    EXPECT_EXIT(
        {
            StartUp({kSoftwareDevice});
            gProgramMenu = new GSMenu();
            gAppNetHooks.LeaveNetworkGame = [](bool tell) { std::fprintf(stderr, "<leave %d>", tell ? 1 : 0); };
            RunTestMediaLoop().onFFExitSystem = [] {
                std::fprintf(stderr, "<ff exit quit=%d>", gMainWindow.quit);
            };
            new ClosingSoundDevice([] { std::fprintf(stderr, "<close sound menu=%d>", gProgramMenu != nullptr ? 1 : 0); });
            gApp.exitCode = 0;
            ShutdownGame();
        },
        testing::ExitedWithCode(0), "<leave 1><ff exit quit=1><close sound menu=0>");
}

TEST_F(GameStartUp, TheFatalErrorBoxEndsTheRunWithItsOwnCode) {
    // The sound device closes, with the quit flag already set, before the box appears, and the box
    // has no owner window. The bars in the pattern are escaped because a plain one would mean "or"
    // and let a part of the text match.
    EXPECT_EXIT(
        {
            new ClosingSoundDevice([] { std::fprintf(stderr, "<sound shut down quit=%d>", gMainWindow.quit); });
            win::layer::SetMessageBoxHook([](win::HWND owner, const char* text, const char* caption, win::UINT type) {
                std::fprintf(stderr, "<%s|%s|%s|%u>", caption, text, owner ? "owner" : "none", type);
                return 1;
            });
            FatalErrorBox();
        },
        testing::ExitedWithCode(kExitFatalError),
        "<sound shut down quit=1><Fatal Error\\|A fatal internal error has occurred.  The program has been "
        "terminated.\\|none\\|16>");
}

TEST_F(GameStartUp, TheProgramFileNameCarriesTheExtensionTheGameExpects) {
    struct Case {
        const char* module;
        const char* want;
    };
    // A name without an extension gets ".exe", while one that has an extension keeps it, even
    // ".bin". The directory is dropped in each case and the letters keep their case.
    const Case cases[] = {{"kovra3d", "kovra3d.exe"}, {"Game.exe", "Game.exe"}, {"Kovra3D.bin", "Kovra3D.bin"}};
    for (const Case& c : cases) {
        win::layer::SetModuleFileName(dir.Host(c.module));
        EXPECT_STREQ(ProgramFileName(), c.want);
    }
}

}  // namespace
