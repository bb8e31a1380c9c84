// The joystick controller on a scripted fake joystick: arrow keys with their
// repeat and dead zone, select and cancel as mouse buttons, the pointer
// step, the button map in the settings file, the actions' guards, the
// reset's notices and menu item, and the activity stopwatch.
#include "app/joystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "app/shellsettings.h"
#include "applib/app_fixture.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/settings.h"
#include "fishing/caster.h"
#include "media/controller_answers.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

using namespace win;

// Serves twice: as the name the fake device reports and as the settings section that holds its
// button map, so the tests read and write their keys under it.
constexpr char kStick[] = "Test Stick";

// The raw position that gives a stick value (-128..127).
UINT Raw(i32 stick) { return static_cast<UINT>(std::max(stick * 256 + 0x7FFF, 0)); }

// What the fake hooks record and what they answer with. Tests compare calls as a whole vector, so
// an extra command or a wrong order fails as surely as a missing one. The defaults describe an
// angler who exists and is idle, with no marker being picked.
struct Log {
    std::vector<std::string> calls;
    std::vector<i32> messages;
    i32 casterAction = 0;
    bool casterExists = true;
    bool markerPicking = false;
    i32 cameraView = 0;
};
// The hooks below capture nothing, so they reach the running test's log through this pointer. It
// is valid between SetUp and TearDown.
Log* gLog = nullptr;

// The dispatcher: the commands the controllers give, recorded.
void RecordCommand(WPARAM command) { gLog->calls.push_back("command " + std::to_string(command)); }

// Puts a real controller between a scripted device and recording hooks. Time and stick position
// come from the fake platform, so each frame gives the same result on each run.
class JoystickTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(dir.Valid());
        dir.MakeFile("Game.exe", "program");
        // The directory and module name are in place before ResetIniPath, so settings used by a
        // test belong to its own temporary directory.
        layer::SetConfigDirectory(dir.Host("config"));
        layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        ResetGameTime();
        host::Headless().ResetDisplay();
        // The last argument is the number of buttons: four here, while the reset test passes 0 for
        // a stick that cannot be used.
        layer::PlugFakeJoystick(0, kStick, 1, 2, 4);
        gLog = &log;
        gAppFishingHooks.CasterExists = [] { return gLog->casterExists; };
        gAppFishingHooks.CasterActionState = [] { return gLog->casterAction; };
        gAppFishingHooks.GetCameraView = [] { return gLog->cameraView; };
        gAppFishingHooks.CreateCaster = [](i32 gender, i32 view) {
            gLog->calls.push_back("caster " + std::to_string(gender) + "," + std::to_string(view));
        };
        // Returns at once instead of waiting for an answer, so a controller that shows a notice
        // carries on within the same call.
        gAppScreenHooks.ShowGenericMessage = [](i32 text, i32, i32, i32, i32) {
            gLog->messages.push_back(text);
            return 1;
        };
        gJoystickGameHooks.MarkerPicking = [] { return gLog->markerPicking; };
        // The current hooks are copied and put back with one member changed, so the other game
        // hooks stay as they were.
        GSGameHooks game = GameHooks();
        game.executeCommand = RecordCommand;
        SetGameHooks(game);
        gJoystickGameHooks.SetCasterAction = [](i32 action) {
            gLog->calls.push_back("action " + std::to_string(action));
        };
        main_ = MakeMain(320, 240);
        ASSERT_NE(main_, nullptr);
        ShowWindow(main_, SW_SHOW);
        // The controller's guards and pointer step depend on the main window, so it has to be
        // shown and its pending messages handled before a test begins.
        gMainWindow.parentWindow = main_;
        Drain();
    }
    void TearDown() override {
        gMainWindow.parentWindow = nullptr;
        // Some tests point this at a menu on their own stack, so it must not outlive them.
        // DialogDepth is likewise a global that the guard test changes.
        gProgramMenu = nullptr;
        DialogDepth = 0;
        gAppFishingHooks = AppFishingHooks{};
        gAppScreenHooks = AppScreenHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gJoystickGameHooks = JoystickGameHooks{};
        gLog = nullptr;
        host::Headless().ResetDisplay();
        layer::SetConfigDirectory("");
        ResetIniPath();
        AppTest::TearDown();
    }

    // An enabled controller on the fake joystick.
    JoystickController Enabled() {
        // Reset may switch the controller off again, so the wish is set first and the result
        // checked afterwards. The check is an EXPECT because a gtest ASSERT cannot be used in a
        // function that returns a value.
        JoystickController joystick(GSINPUT_JOYSTICK, 0);
        joystick.enabled = 1;
        joystick.Reset();
        EXPECT_EQ(joystick.enabled, 1);
        return joystick;
    }

    // One frame: the stick and buttons set, 50 ms on, an empty latch (then
    // `latched` may put the mouse's or keyboard's input in it), the poll,
    // the actions and the stick's translation.
    template <typename Latched>
    void Frame(JoystickController& joystick, i32 x, i32 y, UINT buttons, Latched latched) {
        // Raw turns the stick scale into device positions: 0 becomes 0x7FFF, 127 becomes 65279,
        // and -128 would come to -1 and is held at 0.
        layer::MoveFakeJoystick(0, Raw(x), Raw(y), 0x7FFF, buttons);
        host::Headless().Advance(50);
        // Clearing the latch each frame means that whatever a test finds in it came from this
        // frame. Held buttons and the previous frame's clicks must therefore be remembered by the
        // controller itself.
        gInput = InputState{};
        // Runs after the clearing, which would wipe its input, and before the poll, so the
        // controller meets a latch that is already in use.
        latched();
        joystick.Poll();
        joystick.DispatchButtons();
        joystick.TranslateStick();
    }
    void Frame(JoystickController& joystick, i32 x, i32 y, UINT buttons = 0) {
        Frame(joystick, x, y, buttons, [] {});
    }

    TempDir dir;
    // gtest builds a new fixture object for each test, so the log starts empty every time.
    Log log;
    HWND main_ = nullptr;
};

// All steps run on one controller and each adds 50 ms, so a step's result depends on those before
// it. Inserting or moving one shifts the repeat timing of the rest.
TEST_F(JoystickTest, StickGivesArrowKeysWithRepeatAndDeadZone) {
    JoystickController joystick = Enabled();
    struct Step {
        i32 x, y;
        u32 key;
        const char* why;
    };
    // The key comes on the crossing frame and again once more than 200 ms have passed: the frames
    // at 50, 100, 150 and 200 ms give nothing, the one at 250 ms repeats. A change of direction
    // does not wait for the repeat, as the step from down to up shows.
    const Step steps[] = {
        {0, 0, 0, "centred"},
        {110, 0, VK_RIGHT, "crossing to the right"},
        {110, 0, 0, "held: 50 ms"},
        {110, 0, 0, "held: 100 ms"},
        {110, 0, 0, "held: 150 ms"},
        {110, 0, 0, "held: 200 ms is not more than 200"},
        {110, 0, VK_RIGHT, "held: 250 ms repeats"},
        {110, 0, 0, "held: 50 ms after the repeat"},
        {96, 0, 0, "96 is inside the dead zone"},
        {-96, 0, 0, "-96 too"},
        {-97, 0, VK_LEFT, "crossing to the left"},
        {0, 0, 0, "back to the centre"},
        {0, 97, VK_DOWN, "97 is down"},
        {0, -97, VK_UP, "straight from down to up"},
        {0, 0, 0, "centred again"},
        {127, 127, VK_DOWN, "both at once: the later test (y) wins"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        Frame(joystick, s.x, s.y);
        EXPECT_EQ(gInput.keyCode, s.key);
        // The input bit must agree with the key in both directions: raised with an arrow, and
        // clear on held or centred frames.
        EXPECT_EQ((gInput.anyInput & 0x20) != 0, s.key != 0);
    }
}

TEST_F(JoystickTest, ArrowKeysNeedAFreeKeyAndAnAnglerAtRest) {
    struct Case {
        const char* name;
        bool casterExists;
        i32 casterAction;
        u32 latchedKey;
        u32 expected;
    };
    // The first row keeps action 5, which blocks the arrows when an angler exists, to show that
    // the action does not matter without one. Actions 0 and 13 let the arrows through.
    const Case cases[] = {
        {"no angler", false, 5, 0, VK_RIGHT},
        {"angler idle", true, 0, 0, VK_RIGHT},
        {"angler in action 13", true, 13, 0, VK_RIGHT},
        {"angler casting", true, 5, 0, 0},
        {"a key already latched stays", true, 0, 'A', 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row keeps the repeat timer and last direction of one row out
        // of the next.
        JoystickController joystick = Enabled();
        log.casterExists = c.casterExists;
        log.casterAction = c.casterAction;
        // A centred frame first makes the move to 120 a crossing, which gives its key at once.
        Frame(joystick, 0, 0);
        Frame(joystick, 120, 0, 0, [&] { gInput.keyCode = c.latchedKey; });
        EXPECT_EQ(gInput.keyCode, c.expected);
    }
}

TEST_F(JoystickTest, DisabledControllerDoesNothing) {
    JoystickController joystick(GSINPUT_JOYSTICK, 0);
    joystick.Reset();  // the preference was off
    EXPECT_EQ(joystick.enabled, 0);
    Frame(joystick, 0, 0, 0);
    Frame(joystick, 120, 0, 1);
    EXPECT_EQ(gInput.keyCode, 0u);
    EXPECT_EQ(gInput.left, 0u);
    // The last frame put the stick at raw 63487, and even a centred stick reads 0x7FFF, so zero
    // here means that Poll stored no reading.
    EXPECT_EQ(joystick.x, 0u) << "not even read";
}

TEST_F(JoystickTest, SelectAndCancelBecomeMouseButtons) {
    JoystickController joystick = Enabled();
    // Button 1 is bit 0 (Select), button 2 bit 1 (Cancel).
    Frame(joystick, 0, 0, 1);
    // The low bits tell a new press (3) from a held button (9), and 0x20 marks the click as the
    // joystick's. A mouse click carries no such mark, which is how the later check sees that it
    // was kept.
    EXPECT_EQ(gInput.left, 3u | 0x20u) << "pressed this frame";
    EXPECT_EQ(gInput.keyCode, 0u);
    Frame(joystick, 0, 0, 1);
    EXPECT_EQ(gInput.left, 9u | 0x20u) << "held";
    EXPECT_NE(gInput.anyInput & 0x20, 0) << "a joystick click of the frame before counts as input";
    Frame(joystick, 0, 0, 1, [] { gInput.left = 3; });
    EXPECT_EQ(gInput.left, 3u) << "the mouse's own button is kept";

    // Button 1 is let go as button 2 goes down, so this frame tests a cancel on its own.
    Frame(joystick, 0, 0, 2);
    EXPECT_EQ(gInput.right, 3u | 0x20u);
    EXPECT_EQ(gInput.keyCode, VK_ESCAPE) << "a new cancel is also Escape";
    Frame(joystick, 0, 0, 2);
    EXPECT_EQ(gInput.right, 9u | 0x20u);
    EXPECT_EQ(gInput.keyCode, 0u) << "but only once";
    Frame(joystick, 0, 0, 0);
    EXPECT_EQ(gInput.left | gInput.right, 0u);

    // A left click of the frame before raises the input bit, unless this
    // frame has joystick clicks of both buttons.
    Frame(joystick, 0, 0, 1);
    // Select is held and cancel is new. Escape is latched once, on this frame, so the next frame,
    // with both still held, has no key left to raise the bit.
    Frame(joystick, 0, 0, 3);
    EXPECT_EQ(gInput.anyInput & 0x20, 0x20) << "the new cancel's Escape";
    Frame(joystick, 0, 0, 3);
    EXPECT_EQ(gInput.anyInput & 0x20, 0) << "both held: not raised";
    // Nothing is pressed now, but the frame before had a left click and this one lacks the two
    // clicks that would suppress the bit, so it is raised although no key is latched.
    Frame(joystick, 0, 0, 0);
    EXPECT_EQ(gInput.anyInput & 0x20, 0x20) << "the left click of the frame before";
}

// With a menu open the select button gives a key instead of a click, and only on the press. Cancel
// gives neither a right click nor Escape here, unlike the case without a menu.
TEST_F(JoystickTest, SelectOnAnOpenMenuIsEnterOnce) {
    JoystickController joystick = Enabled();
    GSMenu menu;
    menu.state = 1;  // a pop-up is open
    ASSERT_TRUE(menu.IsActive());
    gProgramMenu = &menu;
    Frame(joystick, 0, 0, 1);
    EXPECT_EQ(gInput.keyCode, VK_RETURN);
    EXPECT_EQ(gInput.left, 0u) << "no click";
    Frame(joystick, 0, 0, 1);
    EXPECT_EQ(gInput.keyCode, 0u) << "held: no second Enter";
    EXPECT_EQ(gInput.left, 0u);
    Frame(joystick, 0, 0, 2);
    EXPECT_EQ(gInput.right, 0u) << "cancel leaves the menu's buttons alone";
    EXPECT_EQ(gInput.keyCode, 0u);
    // The menu is set back to closed before its destructor runs.
    menu.state = 0;
}

TEST_F(JoystickTest, PointerFollowsTheStickBeyondTheDeadZone) {
    JoystickController joystick = Enabled();
    POINT origin{0, 0};
    // The cases use client co-ordinates, while SetCursorPos and GetCursorPos use the screen's, so
    // the client origin is added going in and taken off coming out.
    ClientToScreen(main_, &origin);
    struct Case {
        i32 x, y;
        i32 startX, startY;
        i32 endX, endY;  // client co-ordinates
    };
    // The step is one pixel for each unit beyond 96. At 100 that is 4, so 50 becomes 54; at -128
    // it is -32, so 50 becomes 18; at 127 it is 31, so 60 becomes 91. From 310 the same 31 would
    // reach 341 and stops at 319, the last column of a client area 320 wide.
    const Case cases[] = {
        {100, 0, 50, 60, 54, 60},       // 4 pixels a call
        {96, -96, 50, 60, 50, 60},      // dead zone: no motion
        {-128, 127, 50, 60, 18, 91},
        {127, 0, 310, 5, 319, 5},       // clamped to the client area
        {-128, -128, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        SetCursorPos(origin.x + c.startX, origin.y + c.startY);
        // The clock is not advanced here, so the distance comes from the call itself and not from
        // elapsed time.
        layer::MoveFakeJoystick(0, Raw(c.x), Raw(c.y), 0x7FFF, 0);
        joystick.Poll();
        // Cleared after the poll, so the latched position checked below can only have come from
        // MoveCursor.
        gInput = InputState{};
        joystick.MoveCursor();
        POINT cursor{};
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x - origin.x, c.endX);
        EXPECT_EQ(cursor.y - origin.y, c.endY);
        // In the dead zone the latch was just cleared and no new position is expected in it, so
        // only real moves are compared.
        const bool moved = c.endX != c.startX || c.endY != c.startY;
        if (moved) {
            EXPECT_EQ(gInput.mouseX, c.endX) << "the latched position follows";
            EXPECT_EQ(gInput.mouseY, c.endY);
        }
    }
}

TEST_F(JoystickTest, ButtonMapLoadsAndSaves) {
    const std::string section = kStick;
    // The keys are written before the controller is built, because its constructor loads the map
    // for the device it finds.
    PutIniString(kStick, "Button3", "Cast", nullptr);
    PutIniString(kStick, "Button4", "Bogus", nullptr);
    PutIniString(kStick, "Button5", "cast", nullptr);  // names compare exactly
    PutIniString(kStick, "Button12", "LiveWell", nullptr);
    PutIniString(kStick, "Button32", "Select", nullptr);
    PutIniString(kStick, "Button33", "Select", nullptr);  // beyond the map
    JoystickController joystick(GSINPUT_JOYSTICK, 0);
    ASSERT_STREQ(joystick.name, kStick);
    // Buttons 1 to 11 default to the action of the same number. Button 3 reads 4 because Cast is
    // action 4, and button 12 reads 11 from LiveWell. Buttons 4 and 5 keep their defaults, since
    // neither "Bogus" nor "cast" matches an action name.
    const u32 expected[] = {1, 2, 4, 4, 5, 6, 7, 8, 9, 10, 11, 11};
    for (u32 n = 1; n <= 12; ++n) EXPECT_EQ(joystick.action[n - 1], expected[n - 1]) << "button " << n;
    EXPECT_EQ(joystick.action[31], kJoySelect);

    // With no section given, the map goes under the joystick's own name. Only buttons that differ
    // from the default keep a key, so saving also deletes the unusable entries of buttons 4 and 5.
    joystick.SaveButtonMap(nullptr);
    EXPECT_EQ(GetIniInt(kStick, "Device", -1, nullptr), 0);
    EXPECT_STREQ(GetIniString(kStick, "Button3", "-", nullptr), "Cast");
    EXPECT_STREQ(GetIniString(kStick, "Button12", "-", nullptr), "LiveWell");
    EXPECT_STREQ(GetIniString(kStick, "Button32", "-", nullptr), "Select");
    EXPECT_STREQ(GetIniString(kStick, "Button4", "-", nullptr), "-") << "the default action: removed";
    EXPECT_STREQ(GetIniString(kStick, "Button5", "-", nullptr), "-");

    // The default map leaves no button key at all; a named section is used as given.
    JoystickController fresh(GSINPUT_JOYSTICK, 0);
    // Rebuilds the default map by hand: 1 to 11 for the first eleven buttons and 0 for the rest.
    // The controller had loaded Cast, LiveWell and Select from the earlier save, so those keys
    // must now disappear.
    for (u32& a : fresh.action) a = 0;
    for (u32 n = 1; n <= 11; ++n) fresh.action[n - 1] = n;
    fresh.SaveButtonMap(nullptr);
    fresh.SaveButtonMap("Other");
    for (const char* s : {kStick, "Other"})
        for (u32 n = 1; n <= kJoystickMapSize; ++n) {
            const std::string key = "Button" + std::to_string(n);
            EXPECT_STREQ(GetIniString(s, key.c_str(), "-", nullptr), "-") << s << " " << key;
        }
    // Button 1's default is Select, so finding Cancel after the load shows that a missing key
    // leaves the present action alone and does not bring back the default.
    fresh.action[0] = kJoyCancel;
    fresh.LoadButtonMap("Other");
    EXPECT_EQ(fresh.action[0], kJoyCancel) << "no key: the button keeps its action";
}

TEST_F(JoystickTest, WithoutAJoystickTheMapWritesNoSection) {
    // Unplugged before the controller is built, so the controller never learns a device name to
    // use as a section.
    layer::UnplugFakeJoystick(0);
    // Gives the settings file some content of its own, so there is a file to search even when the
    // map writes nothing.
    PutIniString("Preferences", "Joystick", "0", nullptr);
    JoystickController joystick(GSINPUT_JOYSTICK, 0);
    ASSERT_STREQ(joystick.name, "");
    // An action other than the default would normally be saved, so only the missing device name
    // can keep this one out of the file.
    joystick.action[0] = kJoyCancel;
    joystick.SaveButtonMap(nullptr);
    layer::WriteEditedProfiles();  // as at the next frame
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Host("")))
        if (entry.is_regular_file() && entry.path().extension() == ".INI") {
            std::ifstream in(entry.path());
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // Without this check the two searches below would also succeed on a file that was never found,
    // since the text would be empty.
    ASSERT_NE(text.find("[Preferences]"), std::string::npos) << "the settings file is found";
    EXPECT_EQ(text.find("[]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Device"), std::string::npos) << text;
}

TEST_F(JoystickTest, ActionsRunOnlyWhenTheirGuardsHold) {
    // Button 3 carries the action under test; the button goes down once.
    struct Case {
        const char* name;
        u32 action;
        std::vector<std::string> expected;
        i32 dialogs = 0;
        bool hidden = false;
        bool menuActive = false;
        bool picking = false;
        bool casterExists = true;
        i32 casterAction = 0;
        std::vector<u32> hotspots = {};
        i32 view = 0;
    };
    // The view action toggles: from view 0 it asks for 1, and from 1 for 0. Conditions and clock
    // choose their command by the hotspots present: conditions alone gives 50708, but 50704 when
    // hotspot 25000 exists. Hotspot 15000 also lets the clock run during action 5, which otherwise
    // blocks it.
    const std::vector<Case> cases = {
        {"cast when idle", kJoyCast, {"action 3"}},
        {"cast: angler busy", kJoyCast, {}, 0, false, false, false, true, 4},
        {"cast: no angler", kJoyCast, {}, 0, false, false, false, false},
        {"cast: marker picking", kJoyCast, {}, 0, false, false, true},
        {"cast: modal dialog", kJoyCast, {}, 1},
        {"cast: window hidden", kJoyCast, {}, 0, true},
        {"cast: menu open", kJoyCast, {}, 0, false, true},
        {"view from the boat", kJoyView, {"caster 2,1"}},
        {"view from the angler", kJoyView, {"caster 2,0"}, 0, false, false, false, true, 0, {}, 1},
        {"lure camera with a fish on", kJoyLureCamera, {"command 55083"}, 0, false, false, false, true, 8},
        {"lure camera when idle", kJoyLureCamera, {}, 0, false, false, false, true, 0},
        {"control panel when idle", kJoyControlPanel, {"command 55075"}},
        {"control panel with a fish on", kJoyControlPanel, {"command 55075"}, 0, false, false, false, true, 9},
        {"control panel while casting", kJoyControlPanel, {}, 0, false, false, false, true, 4},
        {"conditions when idle", kJoyConditions, {"command 50708"}},
        {"conditions with the clock open", kJoyConditions, {"command 50704"}, 0, false, false, false, true, 0,
         {25000}},
        {"clock with the conditions open", kJoyClock, {"command 50704"}, 0, false, false, false, true, 0, {24000}},
        {"conditions on the photo map", kJoyConditions, {"command 50708"}, 0, false, false, false, false, 0,
         {13000}},
        {"clock on the small map", kJoyClock, {"command 50708"}, 0, false, false, false, true, 5, {15000}},
        {"clock while casting", kJoyClock, {}, 0, false, false, false, true, 5},
        {"tackle box", kJoyTacklebox, {"command 55074"}},
        {"tackle box: dialog", kJoyTacklebox, {}, 1},
        {"live well", kJoyLiveWell, {"command 50718"}},
        {"live well: fish on", kJoyLiveWell, {}, 0, false, false, false, true, 8},
        {"menus: marker picking", kJoyMenus, {}, 0, false, false, true},
        {"menus: dialog", kJoyMenus, {}, 1},
        {"none", kJoyNone, {}},
    };
    GSMenu menu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoystickController joystick = Enabled();
        // Index 2 is button 3, which is bit 2 of the button mask, hence the 4 in the frames below.
        joystick.action[2] = c.action;
        // Reset before the row's answers are filled in, since it clears those as well as the
        // recorded calls.
        log = Log{};
        log.casterExists = c.casterExists;
        log.casterAction = c.casterAction;
        log.markerPicking = c.picking;
        log.cameraView = c.view;
        DialogDepth = c.dialogs;
        menu.state = c.menuActive ? 1 : 0;
        gProgramMenu = c.menuActive ? &menu : nullptr;
        ShowWindow(main_, c.hidden ? SW_HIDE : SW_SHOW);
        // The test owns these objects while the global list refers to them, so each is taken off
        // the list before it is deleted.
        std::vector<GSHotspot*> made;
        for (u32 id : c.hotspots) {
            made.push_back(new GSHotspot);
            made.back()->id = id;
            AddHotspot(made.back());
        }
        // A frame with the button up comes first, so the next one is a fresh press.
        Frame(joystick, 0, 0, 0);
        Frame(joystick, 0, 0, 4);
        Frame(joystick, 0, 0, 4);  // held: on-press actions do not run again
        // An EXPECT rather than an ASSERT, so a failing row still reaches the hotspot clean-up
        // below.
        EXPECT_EQ(log.calls, c.expected);
        for (GSHotspot* h : made) {
            RemoveHotspots(h->id, 0);
            delete h;
        }
    }
    menu.state = 0;
}

// Installed as the program installs it, the Cast button starts the angler's cast.
TEST_F(JoystickTest, TheCastButtonStartsTheAnglersCast) {
    // The wiring puts the program's own hooks in place of the recording ones, so the result is
    // read from the caster and not from the log.
    wiring::WireApplibFromMedia();
    wiring::WireAppFromMedia();
    fishing::Caster caster;
    fishing::gCaster = &caster;
    JoystickController joystick = Enabled();
    joystick.action[2] = kJoyCast;
    Frame(joystick, 0, 0, 0);
    Frame(joystick, 0, 0, 4);
    EXPECT_EQ(caster.action, fishing::CasterAction::kCast);
    // Cleared before the local caster is destroyed, as the global would otherwise point at a dead
    // object.
    fishing::gCaster = nullptr;
}

TEST_F(JoystickTest, MenusActionOpensTheProgramMenu) {
    JoystickController joystick = Enabled();
    joystick.action[2] = kJoyMenus;
    Frame(joystick, 0, 0, 0);
    Frame(joystick, 0, 0, 4);
    // The action works through the latch: it leaves the Alt key there and raises bit 2 of
    // anyInput, so no command is recorded for it.
    EXPECT_EQ(gInput.keyCode, VK_MENU);
    EXPECT_NE(gInput.anyInput & 2, 0);
}

TEST_F(JoystickTest, ResetTellsThePlayerAndKeepsTheMenuItem) {
    GSMenu menu;
    ASSERT_NE(menu.AppendMenu(CommandNumber(CommandId::kJoystick), "&Joystick ON", 0, 0), 0);
    gProgramMenu = &menu;
    // Only the low byte is compared, which holds the checked and greyed bits that the cases ask
    // about.
    const auto itemFlags = [&] { return menu.GetMenuState(CommandNumber(CommandId::kJoystick), 0, 0) & 0xFF; };

    struct Case {
        const char* name;
        bool plugged;
        bool wanted;
        i32 x;          // the stick at the reset
        i32 xLater;     // after the notice to centre it
        std::vector<i32> messages;
        bool enabled;
        i32 flags;      // of item 51106 (greyed: only that bit is asked)
    };
    // Message 15 asks the player to centre the stick and 14 reports a missing joystick. The limit
    // is the same 96 as the dead zone: 96 passes without a notice, while -97 gets one and switches
    // the controller off if the stick is still there afterwards.
    const Case cases[] = {
        {"found and centred", true, true, 0, 0, {}, true, MF_CHECKED},
        {"switched off", true, false, 0, 0, {}, false, 0},
        {"off centre, then centred", true, true, 100, 0, {15}, true, MF_CHECKED},
        {"off centre and staying", true, true, -97, -97, {15}, false, 0},
        {"96 counts as centred", true, true, 96, 96, {}, true, MF_CHECKED},
        {"wanted but missing", false, true, 0, 0, {14}, false, MF_GRAYED},
        {"missing and not wanted", false, false, 0, 0, {}, false, MF_GRAYED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plugged in again for each row, because the missing rows unplug it.
        layer::PlugFakeJoystick(0, kStick, 1, 2, 4);
        JoystickController joystick(GSINPUT_JOYSTICK, 0);
        // Pulled out only after construction, so it is Reset that has to discover the loss.
        if (!c.plugged) layer::UnplugFakeJoystick(0);
        layer::MoveFakeJoystick(0, Raw(c.x), Raw(0), 0x7FFF, 0);
        log.messages.clear();
        // Static so that the hook below, which captures nothing, can read it. It is assigned
        // separately because a static's initializer would run for the first row only.
        static i32 later;
        later = c.xLater;
        gAppScreenHooks.ShowGenericMessage = [](i32 text, i32 button, i32, i32, i32) {
            gLog->messages.push_back(text);
            EXPECT_EQ(button, 3);
            // Moves the stick while the notice is up, so Reset sees the new position only if it
            // reads the device again after the call returns.
            layer::MoveFakeJoystick(0, Raw(later), Raw(0), 0x7FFF, 0);  // the player acts
            return 1;
        };
        joystick.enabled = c.wanted ? 1 : 0;
        joystick.Reset();
        EXPECT_EQ(log.messages, c.messages);
        EXPECT_EQ(joystick.enabled != 0, c.enabled);
        // A greyed item is tested for that bit alone. Otherwise the whole low byte must match, so
        // a flags value of 0 means neither checked nor greyed.
        EXPECT_EQ(itemFlags() & (c.flags == MF_GRAYED ? MF_GRAYED : 0xFF), c.flags);
    }

    // A joystick without buttons cannot be used.
    layer::PlugFakeJoystick(0, kStick, 1, 2, 0);
    JoystickController buttonless(GSINPUT_JOYSTICK, 0);
    buttonless.enabled = 1;
    buttonless.Reset();
    EXPECT_EQ(buttonless.enabled, 0);
}

TEST_F(JoystickTest, PreferenceFollowsTheControllerThroughTheShellHooks) {
    wiring::WireApplibFromMedia();
    wiring::WireAppFromMedia();
    // The preference is the input here: the reset hook passes it to the shared controller and then
    // writes back whether the controller stayed on.
    gShellSettings.joystickEnabled = true;
    GameShellMedia().JoystickReset();
    EXPECT_TRUE(gShellSettings.joystickEnabled) << "found and centred";
    EXPECT_EQ(TheJoystick().enabled, 1);
    EXPECT_NE(MenuGameHooks().joystickMoveCursor, nullptr) << "the menu's cursor step";
    // At shutdown the button map is written.
    TheJoystick().action[2] = kJoyCast;
    GameShellMedia().FFExitSystem();
    EXPECT_STREQ(GetIniString(kStick, "Button3", "-", nullptr), "Cast");
    // TheJoystick is shared beyond this test, so button 3 gets its default action back. The
    // settings and menu hooks are restored at the end for the same reason.
    TheJoystick().action[2] = 3;

    layer::UnplugFakeJoystick(0);
    GameShellMedia().JoystickReset();
    EXPECT_FALSE(gShellSettings.joystickEnabled) << "it switched itself off";
    gShellSettings = ShellSettings{};
    SetMenuGameHooks(GSMenuGameHooks{});
}

TEST_F(JoystickTest, ActivityStopwatchRestartsOnChange) {
    JoystickController joystick = Enabled();
    struct Step {
        UINT x;
        UINT buttons;
        u32 idleAfter;  // ms, after 100 ms more
        const char* why;
    };
    // Each step adds 100 ms before the poll, and a change restarts the stopwatch at that poll, so
    // it reads 0. Without one the time adds up: 100, then 200 when x moves by 64. The next x is 65
    // beyond that reading and restarts it, as do a press and a release with the stick still.
    const Step steps[] = {
        {0x7FFF, 0, 0, "the first reading differs from the cleared record"},
        {0x7FFF, 0, 100, "nothing moved"},
        {0x7FFF + 64, 0, 200, "64 is jitter"},
        {0x7FFF + 64 + 65, 0, 0, "65 is a move"},
        {0x7FFF + 129, 1, 0, "a button"},
        {0x7FFF + 129, 1, 100, "held"},
        {0x7FFF + 129, 0, 0, "released"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        layer::MoveFakeJoystick(0, s.x, 0x7FFF, 0x7FFF, s.buttons);
        host::Headless().Advance(100);
        // Poll alone keeps the stopwatch; neither the button actions nor the stick's translation
        // is needed.
        joystick.Poll();
        EXPECT_EQ(joystick.IdleMs(), s.idleAfter);
    }
}

}  // namespace
