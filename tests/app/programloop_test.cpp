// Program loops on the headless host: the order of each loop's calls, the main
// loop's switch of loops mid-pass, the frame wait on the virtual clock, the
// frame-rate cap key, key replay, palettes, dirty flushing (the 3D view's
// stopping above the control panel), the dialog loop's
// result guard and the corrupted-data watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "base/random.h"
#include "engine3d/buffer3d.h"
#include "gfx/fake_surface.h"
#include "app/mainwin_fixture.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "sound/sound.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
void Note(const std::string& what) { Trace().push_back(what); }

// The integrity field the fake lake reports.
i32 g_lakeIntegrity = 0;

// A sound device whose per-frame service is noted as "sound".
class TracingSoundDevice final : public GSSoundDevice {
public:
    TracingSoundDevice() : GSSoundDevice(0, 0) {}
    void Update() override { Note("sound"); }
};

void InstallTracingHooks() {
    AppWorldHooks world;
    world.Begin3DFrame = [](i32 flags) { Note("begin3d " + std::to_string(flags)); };
    world.End3DFrame = [] { Note("end3d"); };
    world.ApplyPaletteToView = [](void* view, const GSPalette* palette, i32 mode) {
        Note("palette " + std::to_string(palette->entries[5].red) + (view ? " view " : " ") + std::to_string(mode));
    };
    world.SetGameCursor = [](i32 kind, i32 value) {
        Note("cursor " + std::to_string(kind) + "," + std::to_string(value));
        return 0;
    };
    world.LakeDataIntegrity = [] { return g_lakeIntegrity; };
    world.ClearLakeData = [] { std::fprintf(stderr, "lake data cleared\n"); };
    gAppWorldHooks = world;
    gAppMediaHooks = AppMediaHooks{};
    TestShellMedia& media = RunFreshTestMediaLoop();
    media.onUpdateMusic = [] { Note("music"); };
    media.onJoystickPoll = [] { Note("joystick"); };
    AppScreenHooks screens;
    screens.SimPanelUpdate = [] { Note("panel"); };
    gAppScreenHooks = screens;
}

class Loops : public ::testing::Test {
protected:
    static constexpr u32 kStart = 100000;

    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        ResetHeadlessHost(kStart);
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
        ResetProgramLoops();
        DialogDepth = 0;
        DialogResult = DIALOG_RESULT_PENDING;
        g_lakeIntegrity = 0;
        Trace().clear();
        InstallTracingHooks();
        // The settings file of a program in bin/Game.exe.
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("bin/Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("bin/Game.exe"));
        ResetIniPath();
        ASSERT_NE(GSWindow::CreateParent("Main", nullptr, 0, 10, 40, 320, 240), nullptr);
    }
    void TearDown() override {
        gAppWorldHooks = AppWorldHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gAppScreenHooks = AppScreenHooks{};
        gAppNetHooks = AppNetHooks{};
        ResetProgramLoops();
        DialogDepth = 0;
        DialogResult = DIALOG_RESULT_PENDING;
        ResetHotspots();
        ResetInputState();
        win::layer::ResetWindowManager();
        ResetAppGlobals();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    void SetFrameRateCapSetting(const char* value) {
        dir.MakeFile("bin/Game.INI", value ? std::string("[Game]\nFrameRateCap=") + value + "\n" : "[Game]\n");
        ResetIniPath();
    }

    static u32 Now() { return win::timeGetTime(); }

    TempDir dir;
    TracingSoundDevice sound;
};

// A loop that records its four steps under a name.
class NamedLoop : public ProgramLoop {
public:
    explicit NamedLoop(const char* name, const ShellMedia& media = GameShellMedia())
        : ProgramLoop(media), name_(name) {}
    void BeginFrame(i32 rate) override { Step(0, "begin " + std::to_string(rate)); }
    void Update() override { Step(1, "update"); }
    void DrawHotspots() override { Step(2, "draw"); }
    void Present() override { Step(3, "present"); }

    ProgramLoop* switchTo = nullptr;  // made current by step switchAt
    int switchAt = -1;
    i32* quit = nullptr;  // set by step quitAt
    int quitAt = -1;

private:
    void Step(int step, const std::string& what) {
        Note(name_ + " " + what);
        if (step == switchAt) CurrentLoop = switchTo;
        if (quit != nullptr && step == quitAt) *quit = 1;
    }
    std::string name_;
};

// ---- order of the steps -------------------------------------------------------------------

TEST_F(Loops, EachLoopMakesItsCallsInOrder) {
    // The loops of this test play through the test media; the program's
    // dialog loop plays through the media of the loop it runs over.
    NamedLoop under("under", gTestMedia);
    ProgramLoop plain(gTestMedia);
    MainProgramLoop front(gTestMedia);
    DialogProgramLoop dialog(gTestMedia);
    const std::vector<std::string> begin = {"joystick", "panel", "cursor 0,0"};
    const std::vector<std::string> gameBegin = {"panel", "cursor 0,0"};
    struct Case {
        const char* what;
        ProgramLoop* loop;
        ProgramLoop* current;
        bool testMedia;                 // the frame plays through the test media
        std::vector<std::string> rest;  // after BeginFrame's calls
    };
    const Case cases[] = {
        {"base loop", &plain, &front, true, {"music", "sound", "cursor -1,-1"}},
        {"front end", &front, &front, true, {"music", "sound", "begin3d 0", "cursor -1,-1", "end3d"}},
        // The dialog loop presents through the loop under it.
        {"dialog over the front end", &gDialogProgramLoop, &front, true,
         {"music", "sound", "begin3d 0", "cursor -1,-1", "end3d"}},
        {"dialog over another loop", &gDialogProgramLoop, &under, true,
         {"music", "sound", "under present"}},
        // Were the dialog loop current, presenting through it would never end.
        {"dialog loop current", &dialog, &dialog, true,
         {"music", "sound", "begin3d 0", "cursor -1,-1", "end3d"}},
        // The program's loops play through the game's own media.
        {"the program's front end", &gMainProgramLoop, &gMainProgramLoop, false,
         {"sound", "begin3d 0", "cursor -1,-1", "end3d"}},
        {"the program's dialog over it", &gDialogProgramLoop, &gMainProgramLoop, false,
         {"sound", "begin3d 0", "cursor -1,-1", "end3d"}},
        {"a test's dialog over the program's front end", &dialog, &gMainProgramLoop, false,
         {"sound", "begin3d 0", "cursor -1,-1", "end3d"}},
    };
    for (const Case& c : cases) {
        Trace().clear();
        CurrentLoop = c.current;
        EXPECT_EQ(&RunningMedia(), c.testMedia ? static_cast<const ShellMedia*>(&gTestMedia) : &GameShellMedia())
            << c.what;
        EXPECT_EQ(c.loop->RunFrame(0), 1);
        std::vector<std::string> expected = c.testMedia ? begin : gameBegin;
        expected.insert(expected.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(Trace(), expected) << c.what;
    }
    CurrentLoop = nullptr;
    EXPECT_EQ(&RunningMedia(), &GameShellMedia()) << "no loop runs";
    CurrentLoop = &gMainProgramLoop;
}

// The program's loops take the main window's step each frame once start-up
// has made the window, and not before: the step of a main window in a window
// (not full screen) lets the cursor go.
TEST_F(Loops, TheLoopsStepTheMainWindowOnceItExists) {
    win::RECT free{}, clip{};
    win::ClipCursor(nullptr);
    win::GetClipCursor(&free);
    const win::RECT small{10, 10, 20, 20};
    for (ProgramLoop* loop : {static_cast<ProgramLoop*>(&gMainProgramLoop), static_cast<ProgramLoop*>(&gDialogProgramLoop)}) {
        CurrentLoop = &gMainProgramLoop;
        win::ClipCursor(&small);
        loop->RunFrame(0);
        win::GetClipCursor(&clip);
        EXPECT_EQ(clip.right - clip.left, 10) << "no main window yet: no step";
        gMainWindow.parentWindow = gApp.mainWindow;
        loop->RunFrame(0);
        win::GetClipCursor(&clip);
        EXPECT_EQ(clip.right - clip.left, free.right - free.left) << "the main window's step";
        gMainWindow.parentWindow = nullptr;
    }
    win::ClipCursor(nullptr);
}

TEST_F(Loops, TheMainLoopReadsTheCurrentLoopBeforeEachStep) {
    // Step k of loop A makes loop B current: the steps after k in the same
    // pass are B's. B's present ends the run.
    const char* steps[] = {"begin 20", "update", "draw", "present"};
    for (int k = 0; k < 4; ++k) {
        Trace().clear();
        i32 quit = 0;
        NamedLoop a("A"), b("B");
        a.switchTo = &b;
        a.switchAt = k;
        b.quit = &quit;
        b.quitAt = 3;
        CurrentLoop = &a;
        RunMainLoop(quit);
        std::vector<std::string> expected;
        for (int s = 0; s <= k; ++s) expected.push_back(std::string("A ") + steps[s]);
        // A switch on the last step leaves B a whole pass of its own.
        for (int s = (k == 3 ? 0 : k + 1); s < 4; ++s) expected.push_back(std::string("B ") + steps[s]);
        EXPECT_EQ(Trace(), expected) << "switch at step " << k;
        EXPECT_EQ(CurrentLoop, &b);
    }
    // A quit flag already set runs nothing.
    Trace().clear();
    const i32 quit = 1;
    RunMainLoop(quit);
    EXPECT_TRUE(Trace().empty());
}

// ---- the frame wait -------------------------------------------------------------------------

TEST_F(Loops, FramesBeginAFixedPeriodApartWhileTheCapIsOn) {
    struct Case {
        const char* what;
        i32 rate;
        bool capOff;
        u32 period;
    };
    const Case cases[] = {
        {"rate 20: 50 ms", 20, false, 50},
        {"rate 10: 100 ms", 10, false, 100},
        {"rate 0 does not wait", 0, false, 0},
        {"cap off does not wait", 20, true, 0},
    };
    for (const Case& c : cases) {
        ResetProgramLoops();
        gApp.pumpDeadlineSet = false;
        if (c.capOff) {
            SetFrameRateCapSetting("0");
            gInput.character = 0x60;
            gMainProgramLoop.BeginFrame(0);
            ASSERT_FALSE(FrameRateCapOn()) << c.what;
        }
        // Each frame takes 20 ms of work; the wait makes up the rest.
        gAppWorldHooks.Begin3DFrame = [](i32) { win::host::Headless().SetTime(win::timeGetTime() + 20); };
        gMainProgramLoop.RunFrame(c.rate);
        std::vector<u32> begins;
        for (int i = 0; i < 4; ++i) {
            gMainProgramLoop.BeginFrame(c.rate);
            begins.push_back(Now());
            gMainProgramLoop.Update();
            gMainProgramLoop.DrawHotspots();
            gMainProgramLoop.Present();
        }
        for (std::size_t i = 1; i < begins.size(); ++i) {
            EXPECT_EQ(begins[i] - begins[i - 1], c.period == 0 ? 20u : c.period) << c.what;
        }
    }
}

TEST_F(Loops, TheGraveAccentFlipsTheCapOnlyWhenTheSettingAllowsIt) {
    struct Case {
        const char* what;
        const char* setting;  // null: absent
        u32 character;
        u32 modifiers;
        bool capAfter;
    };
    const Case cases[] = {
        {"setting absent", nullptr, 0x60, 0, true},
        {"setting 1", "1", 0x60, 0, true},
        {"setting 0", "0", 0x60, 0, false},
        {"with Shift", "0", 0x60, GSMOD_SHIFT, true},
        {"another key", "0", 0x61, 0, true},
    };
    for (const Case& c : cases) {
        ResetProgramLoops();
        SetFrameRateCapSetting(c.setting);
        gInput.character = c.character;
        gInput.modifiers = c.modifiers;
        gMainProgramLoop.BeginFrame(0);
        EXPECT_EQ(FrameRateCapOn(), c.capAfter) << c.what;
    }
    // A second press turns it back on.
    SetFrameRateCapSetting("0");
    ResetProgramLoops();
    for (bool expected : {false, true}) {
        gInput.character = 0x60;
        gInput.modifiers = 0;
        gMainProgramLoop.BeginFrame(0);
        EXPECT_EQ(FrameRateCapOn(), expected);
    }
}

// ---- keys, random draws, palettes and dirty rectangles -------------------------------------

TEST_F(Loops, QueuedKeysAreReplayedOnePerFrameInQueueOrder) {
    QueueKeyEvent(KEYQUEUE_PRESS | 0x41);
    QueueKeyEvent('b');
    QueueKeyEvent(KEYQUEUE_PRESS | win::VK_ESCAPE);
    struct Frame {
        u32 keyCode;
        u32 character;
        i32 left;
    };
    const Frame frames[] = {{0x41, 0, 2}, {0, 'b', 1}, {win::VK_ESCAPE, 0, 0}, {0, 0, 0}};
    for (const Frame& f : frames) {
        gMainProgramLoop.BeginFrame(0);
        EXPECT_EQ(gInput.keyCode, f.keyCode);
        EXPECT_EQ(gInput.character, f.character);
        EXPECT_EQ(QueuedKeyEvents(), f.left);
    }
}

// A key the open program menu takes brings its character a frame later; once
// the menu has acted (a letter chose File > Save and the menu closed), that
// character is not replayed into what opened, and the next entry takes its
// frame. Other characters are. Keys pumped in that frame (typed at once into
// what opened) are queued behind it: what they left in the live input is not
// latched before their turn.
TEST_F(Loops, TheCharacterOfAKeyTheOpenMenuTookIsNotReplayed) {
    struct Frame {
        u32 keyCode;
        u32 character;
    };
    struct Case {
        const char* name;
        bool menuOpen;  // during the first frame only
        std::vector<u32> keys;
        u32 pumped;  // a key and its character handed to the live input before the second frame, 0 none
        std::vector<Frame> frames;
    };
    const u32 P = KEYQUEUE_PRESS;
    const Case cases[] = {
        {"a menu letter's character", true, {P | 'S', 's', P | 'T', 't'}, 0, {{'S', 0}, {'T', 0}, {0, 't'}, {0, 0}}},
        {"Return's character", true, {P | win::VK_RETURN, 13, P | 'B', 'b'}, 0, {{13, 0}, {'B', 0}, {0, 'b'}}},
        {"a key without a character keeps the next key's", true, {P | win::VK_DOWN, 'x'}, 0, {{40, 0}, {0, 'x'}}},
        {"off the menu every character", false, {P | 'S', 's'}, 0, {{'S', 0}, {0, 's'}}},
        {"a key typed at once after the menu's letter", true, {P | 'S', 's', P | 'Y', 'y'}, 'Y',
         {{'S', 0}, {'Y', 0}, {0, 'y'}, {0, 0}}},
        {"the menu's letter last in the queue", true, {P | 'S', 's'}, 'Y', {{'S', 0}, {0, 0}}},
    };
    GSMenu menu;
    gProgramMenu = &menu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 key : c.keys) QueueKeyEvent(key);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            menu.state = c.menuOpen && i == 0 ? GSMENU_KEYBOARD : 0;
            if (i == 1 && c.pumped != 0) {
                ProcessInputMessage(gApp.mainWindow, win::WM_KEYDOWN, c.pumped, 0);
                ProcessInputMessage(gApp.mainWindow, win::WM_CHAR, c.pumped | 0x20, 0);
            }
            gMainProgramLoop.BeginFrame(0);
            EXPECT_EQ(gInput.keyCode, c.frames[i].keyCode) << "frame " << i;
            EXPECT_EQ(gInput.character, c.frames[i].character) << "frame " << i;
        }
        EXPECT_EQ(QueuedKeyEvents(), 0);
    }
    gProgramMenu = nullptr;
}

// The pointer and its clicks, when they come while typed letters still wait
// for their frames, keep their turn behind them (typed, then OK clicked at
// once: every letter reaches the field before the pointer comes onto OK and
// before the click); letters typed after them come after them; moves one
// after another are one. With no character waiting (an arrow held on the
// water) the hand's input goes at once, as do the game's own moves of the
// pointer. A click on a window the keys before it closed goes with the window.
TEST_F(Loops, ThePointerAndItsClicksKeepTheirTurnBehindTheLettersTypedBeforeThem) {
    const GSGameHooks saved = GameHooks();
    wiring::WireApplibFromApp();
    const win::HWND dialog = GSWindow::CreateChild("Dialog", nullptr, 0, 10, 10, 100, 60);
    ASSERT_NE(dialog, nullptr);
    struct Step {
        u32 key;              // queued, unless 0
        win::UINT message;    // a mouse message at (x, 5), unless 0
        i32 x;
        win::WPARAM wParam;
        bool onDialog;        // to the dialog window, else the main window
        bool closeDialog;     // the dialog window is destroyed
    };
    const auto key = [](u32 entry) { return Step{entry, 0, 0, 0, false, false}; };
    const auto mouse = [](win::UINT message, i32 x, bool onDialog = false) {
        return Step{0, message, x, 0, onDialog, false};
    };
    const Step gameMove{0, win::WM_MOUSEMOVE, 50, 0x8000, false, false};
    const Step close{0, 0, 0, 0, false, true};
    struct Frame {
        u32 keyCode, character, left;
        i32 mouseX;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Frame> frames;
    };
    const u32 P = KEYQUEUE_PRESS, DOWN = GSBUTTON_DOWN, PRESSED = GSBUTTON_PRESSED, DOUBLE = GSBUTTON_DOUBLE;
    const win::UINT move = win::WM_MOUSEMOVE, press = win::WM_LBUTTONDOWN, release = win::WM_LBUTTONUP;
    const Case cases[] = {
        {"the pointer onto OK and a click after letters",
         {key(P | 'K'), key('k'), key(P | 'I'), key('i'), mouse(move, 20), mouse(press, 20), mouse(release, 20)},
         {{'K', 0, 0, 0}, {0, 'k', 0, 0}, {'I', 0, 0, 0}, {0, 'i', 0, 0}, {0, 0, 0, 20}, {0, 0, DOWN | PRESSED, 20},
          {0, 0, 0, 20}}},
        {"letters typed after the click", {key('a'), mouse(press, 20), mouse(release, 20), key('b')},
         {{0, 'a', 0, 0}, {0, 0, DOWN | PRESSED, 20}, {0, 0, 0, 20}, {0, 'b', 0, 20}}},
        {"moves one after another", {key('a'), mouse(move, 30), mouse(move, 40), key('b'), mouse(move, 45)},
         {{0, 'a', 0, 0}, {0, 0, 0, 40}, {0, 'b', 0, 40}, {0, 0, 0, 45}}},
        {"a double click", {key('a'), mouse(win::WM_LBUTTONDBLCLK, 20), mouse(release, 20)},
         {{0, 'a', 0, 0}, {0, 0, DOWN | DOUBLE, 20}, {0, 0, 0, 20}}},
        {"a click with an arrow waiting", {key(P | win::VK_DOWN), mouse(press, 20), mouse(release, 20)},
         {{win::VK_DOWN, 0, PRESSED, 20}, {0, 0, 0, 20}}},
        {"the game's own move", {key('a'), gameMove}, {{0, 'a', 0, 50}, {0, 0, 0, 50}}},
        {"a click on a window closed meanwhile",
         {key('a'), mouse(press, 20, true), mouse(release, 20, true), close, key('b')},
         {{0, 'a', 0, 0}, {0, 'b', 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInputState();
        win::HWND target = dialog;
        for (const Step& step : c.steps) {
            if (step.key != 0) QueueKeyEvent(step.key);
            if (step.message != 0)
                ProcessInputMessage(step.onDialog ? target : gApp.mainWindow, step.message, step.wParam,
                                    win::MAKELPARAM(step.x, 5));
            if (step.closeDialog) {
                win::DestroyWindow(target);
                target = nullptr;
            }
        }
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            gMainProgramLoop.BeginFrame(0);
            EXPECT_EQ(gInput.keyCode, c.frames[i].keyCode) << "frame " << i;
            EXPECT_EQ(gInput.character, c.frames[i].character) << "frame " << i;
            EXPECT_EQ(gInput.left, c.frames[i].left) << "frame " << i;
            EXPECT_EQ(gInput.mouseX, c.frames[i].mouseX) << "frame " << i;
        }
        EXPECT_EQ(QueuedKeyEvents(), 0);
    }
    SetGameHooks(saved);
}

TEST_F(Loops, TheKeyQueueKeepsTheFirstSixtyFourKeysOfAFlood) {
    for (u32 i = 0; i < KEYQUEUE_LIMIT + 10; ++i) QueueKeyEvent('a' + i % 26);
    EXPECT_EQ(QueuedKeyEvents(), static_cast<i32>(KEYQUEUE_LIMIT));
    // The oldest key is replayed first; the dropped ones were the newest.
    gMainProgramLoop.BeginFrame(0);
    EXPECT_EQ(gInput.character, static_cast<u32>('a'));
    QueueKeyEvent('z');
    EXPECT_EQ(QueuedKeyEvents(), static_cast<i32>(KEYQUEUE_LIMIT));
}

TEST_F(Loops, UpdateAdvancesTheLibraryGeneratorByTheLowFourBitsOfTheClock) {
    for (u32 low : {0u, 7u, 15u}) {
        InitRandom();
        std::vector<i32> sequence;
        for (u32 i = 0; i <= low; ++i) sequence.push_back(GetRandom());
        InitRandom();
        win::host::Headless().SetTime(kStart + 0x30 + low);
        gMainProgramLoop.Update();
        EXPECT_EQ(GetRandom(), sequence[low]) << "low bits " << low;
    }
}

TEST_F(Loops, APendingPaletteIsAppliedOnceWithTheLastOneHandedOver) {
    GSPalette first, second;
    first.entries[5].red = 11;
    second.entries[5].red = 22;
    struct Case {
        const char* what;
        const GSPalette* handed[2];
        std::vector<std::string> applied;
        u8 programRed;  // entry 5 of the program palette afterwards
    };
    const Case cases[] = {
        {"the second wins", {&first, &second}, {"palette 22 -1"}, 22},
        {"null cancels", {&first, nullptr}, {}, 11},
        {"one palette", {nullptr, &second}, {"palette 22 -1"}, 22},
    };
    for (const Case& c : cases) {
        ProgramPalette().Copy(GSPalette());
        ProgramLoop loop;
        for (const GSPalette* p : c.handed) loop.SetPalette(p);
        EXPECT_EQ(ProgramPalette().entries[5].red, c.programRed) << c.what;
        for (int i = 0; i < 2; ++i) {
            Trace().clear();
            loop.Present();
            std::vector<std::string> expected = i == 0 ? c.applied : std::vector<std::string>{};
            expected.push_back("cursor -1,-1");
            EXPECT_EQ(Trace(), expected) << c.what << ", present " << i;
        }
    }
}

TEST_F(Loops, PresentFlushesAndEmptiesTheDirtyListOfEveryBufferInTheRing) {
    GSBuffer screen(16, 16, 8, true);
    GSBuffer a(16, 16, 8, true), b(16, 16, 8, true), c(16, 16, 8, true);
    screen.Clear(0);
    for (GSBuffer* buffer : {&a, &b, &c}) {
        buffer->target = &screen;
        buffer->SetFlags(GSBUF_DIRTY);
        buffer->Clear(0);
        ASSERT_NE(buffer->dirty, nullptr);
        buffer->dirty->Clear();
    }
    // Each buffer marks one pixel of its own; the current buffer is in the
    // middle of the ring, so the walk must wrap round to reach the rest.
    const i32 xs[] = {1, 5, 9};
    GSBuffer* buffers[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        buffers[i]->pixels[3 * buffers[i]->stride + xs[i]] = static_cast<u8>(40 + i);
        buffers[i]->dirty->Add(xs[i], 3, 1, 1, nullptr);
    }
    GSBuffer* previous = GSBuffer::SetCurrent(&b);
    ProgramLoop loop;
    loop.Present();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buffers[i]->dirty->first, nullptr) << i;
        EXPECT_EQ(screen.pixels[3 * screen.stride + xs[i]], 40 + i) << i;
    }
    GSBuffer::SetCurrent(previous);
}

// The control panel's strip takes the view's bottom rows on the same window:
// the view's changed rectangles are shown only above it, whatever drew them.
TEST_F(Loops, TheViewsChangesUnderTheControlPanelStayOffTheWindow) {
    struct Rect {
        i32 x, y, w, h;
    };
    struct Case {
        const char* what;
        i32 panelRows;
        std::vector<std::array<i32, 4>> shown;  // left, top, right, bottom, in order
    };
    // Far apart, so that the list keeps them apart: one above the panel's top
    // edge (row 32), one across it, one wholly under it.
    const Rect marks[] = {{2, 4, 8, 6}, {20, 26, 6, 14}, {50, 40, 6, 6}};
    const Case cases[] = {
        {"panel up", 16, {{2, 4, 10, 10}, {20, 26, 26, 32}}},
        {"no panel", 0, {{2, 4, 10, 10}, {20, 26, 26, 40}, {50, 40, 56, 46}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mainwintest::PanelView panel(c.panelRows);
        GS3DBuffer& view = panel.view;
        view.SetFlags(GSBUF_DIRTY);
        ASSERT_NE(view.dirty, nullptr);
        view.dirty->Clear();
        for (const Rect& r : marks) view.dirty->Add(r.x, r.y, r.w, r.h, nullptr);
        gMainWindow.mainBuffer = &view;
        GSBuffer* previous = GSBuffer::SetCurrent(&view);
        ProgramLoop loop;
        loop.Present();
        GSBuffer::SetCurrent(previous);
        gMainWindow.mainBuffer = nullptr;

        // The list's order is its own: compare the rectangles as a set.
        std::vector<std::array<i32, 4>> got;
        for (const GFXRect& r : panel.surface->shown) got.push_back({r.left, r.top, r.right, r.bottom});
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.shown);
        EXPECT_EQ(view.dirty->first, nullptr);
    }
}

// ---- hotspots ---------------------------------------------------------------------------------

TEST_F(Loops, TheDialogLoopPassesTheMouseOnlyToGroupsFromTheLastInterfaceId) {
    // Tracked hotspots of a screen (group 3) and of a message box (group 10).
    GSHotspot screen, box;
    for (GSHotspot* h : {&screen, &box}) {
        h->x = 0;
        h->y = 0;
        h->width = 8;
        h->height = 8;
        h->flags = GSHS_TRACK;
        h->eventCallback = [](GSHotspot* self, u32) -> u32 {
            Note("event " + std::to_string(self->group));
            return 0;
        };
        h->drawCallback = [](GSHotspot* self) { Note("draw " + std::to_string(self->group)); };
    }
    screen.group = 3;
    box.group = 10;
    ASSERT_EQ(AddHotspot(&screen), 1);
    ASSERT_EQ(AddHotspot(&box), 1);
    ProcessHotspots(0);  // takes them out of their first-pass skip
    struct Case {
        ProgramLoop* loop;
        u32 lowest;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {&gMainProgramLoop, 10, {"event 10", "event 3"}},  // the front end always passes from 0
        {&gDialogProgramLoop, 0, {"event 10", "event 3"}},
        {&gDialogProgramLoop, 10, {"event 10"}},
        {&gDialogProgramLoop, 11, {}},
    };
    const u32 lastInterfaceId = gLastInterfaceId;
    for (const Case& c : cases) {
        gLastInterfaceId = c.lowest;  // as the generic message box raises it to its own id
        Trace().clear();
        c.loop->Update();
        std::vector<std::string> events;
        for (const std::string& t : Trace()) {
            if (t.rfind("event", 0) == 0) events.push_back(t);
        }
        EXPECT_EQ(events, c.events) << "lowest " << c.lowest;
    }
    gLastInterfaceId = lastInterfaceId;
    // The draw step draws what asks for a redraw, once.
    AskRedraw(&box);
    Trace().clear();
    gMainProgramLoop.DrawHotspots();
    gMainProgramLoop.DrawHotspots();
    EXPECT_EQ(Trace(), std::vector<std::string>{"draw 10"});
    RemoveHotspots(0, 3);
    RemoveHotspots(0, 10);
}

// ---- the dialog loop ------------------------------------------------------------------------

// A result is given by EndDialogInterface at the depth of the dialog that
// gives it, before the update (none: the result stays as it is).
TEST_F(Loops, ANestedDialogThatClosedDoesNotEndTheOneStillRunning) {
    constexpr i32 kNone = -1;
    struct Step {
        i32 depth;       // DialogDepth at this update
        i32 endedAt;     // the depth EndDialogInterface was called at, or kNone
        i32 result;      // the result it gave
        i32 resultOut;   // DialogResult after the update
    };
    const Step steps[] = {
        {1, kNone, 0, DIALOG_RESULT_PENDING},
        {2, kNone, 0, DIALOG_RESULT_PENDING},
        {2, 2, 5, 5},                          // the nested dialog ended with 5...
        {1, kNone, 0, DIALOG_RESULT_PENDING},  // ...and closed: the outer one goes on
        {1, 1, 7, 7},                          // the outer one's own result stands
        {1, kNone, 0, 7},
        {2, 2, 1, 1},                          // a question over it answered 1...
        {1, 1, 0, 0},                          // ...on which the outer one closed itself
        {0, kNone, 0, DIALOG_RESULT_PENDING},  // the outer one closed: pending again
    };
    DialogResult = DIALOG_RESULT_PENDING;
    for (const Step& s : steps) {
        if (s.endedAt != kNone) {
            DialogDepth = s.endedAt;
            EndDialogInterface(nullptr, s.result);
        }
        DialogDepth = s.depth;
        gDialogProgramLoop.Update();
        EXPECT_EQ(DialogResult, s.resultOut) << "depth " << s.depth << ", ended at " << s.endedAt;
    }
}

TEST_F(Loops, AltEnterIsConsumedByTheDialogLoopOnly) {
    struct Case {
        ProgramLoop* loop;
        u32 keyCode;
        u32 modifiers;
        u32 keyAfter;
    };
    const Case cases[] = {
        {&gDialogProgramLoop, 13, GSMOD_ALT, 0},
        {&gDialogProgramLoop, 13, 0, 13},
        {&gDialogProgramLoop, 14, GSMOD_ALT, 14},
        {&gMainProgramLoop, 13, GSMOD_ALT, 13},
    };
    for (const Case& c : cases) {
        gInput.keyCode = c.keyCode;
        gInput.modifiers = c.modifiers;
        c.loop->Update();
        EXPECT_EQ(gInput.keyCode, c.keyAfter);
    }
}

// ---- the corrupted-data watch and the quit message ------------------------------------------

TEST_F(Loops, ACorruptedLakeRecordEndsTheRunOnTheSeventhFrameWithoutADialog) {
    const auto run = [] {
        // Another value is no marker: these frames count for nothing.
        g_lakeIntegrity = LAKEDATA_CORRUPTED + 1;
        for (int i = 0; i < 10; ++i) gMainProgramLoop.RunFrame(0);
        g_lakeIntegrity = LAKEDATA_CORRUPTED;
        DialogDepth = 1;
        for (int i = 0; i < 10; ++i) gMainProgramLoop.RunFrame(0);  // held while a dialog is open
        DialogDepth = 0;
        for (int i = 0; i < 6; ++i) gMainProgramLoop.RunFrame(0);
        std::fprintf(stderr, "six frames survived\n");
        gMainProgramLoop.RunFrame(0);
        std::fprintf(stderr, "seventh frame survived\n");
        std::_Exit(9);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(kExitDataCorrupted), "six frames survived\nlake data cleared\n$");
}

TEST_F(Loops, TheQuitMessageAsksToQuit) {
    const auto run = [] {
        gMainProgramLoop.RunFrame(0);
        win::PostQuitMessage(0);
        std::fprintf(stderr, "quit posted\n");
        gMainProgramLoop.RunFrame(0);
        std::_Exit(9);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "quit posted\n$");
}

}  // namespace
