// The control panel's rules: show modes and the hover pop-up, anchoring on a
// wider strip, the throttle slider, cast against aim, the strain gauge and
// alarm lamp, the keyboard commands, and a panel opened again after closing.
#include "screens/simpanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "base/random.h"
#include "fishing/caster.h"
#include "screens/simpanel_fixture.h"
#include "platform/win/user_menu.h"
#include "screens/simpanel_screen.h"
#include "world/kovracamera.h"

namespace {

using namespace screens;

TEST(SimPanelShowMode, ToggleAndLayoutRules) {
    struct Case { i32 requested, current, expected; };
    const Case cases[] = {{-1, 2, 1}, {-1, 0, 1}, {-1, 1, 0}, {2, 0, 2}, {0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ResolveShowMode(c.requested, c.current), c.expected) << c.requested << " from " << c.current;
    EXPECT_EQ(ShowModeAfterLayout(2), 0);
    EXPECT_EQ(ShowModeAfterLayout(1), 1);
    EXPECT_EQ(ShowModeAfterLayout(0), 0);
}

TEST(SimPanelShowMode, HoverPopsUpAfterHalfASecondInTheLowerHalf) {
    // View 480 high, panel 80: the strip covers rows 401..479, its lower half from 440.
    constexpr i32 W = 640, H = 480, h = 80;
    struct Case { i32 x, y; bool visible; i32 mode; u32 elapsed; HoverAction expected; };
    const Case cases[] = {
        {100, 450, false, 0, 500, HoverAction::kNone},          // not yet more than 500 ms
        {100, 450, false, 0, 501, HoverAction::kShow},
        {100, 440, false, 0, 501, HoverAction::kShow},          // first row of the lower half
        {100, 439, false, 0, 5000, HoverAction::kNone},         // upper half: waits, no restart
        {100, 399, false, 0, 5000, HoverAction::kRestartTimer}, // above the strip
        {100, 400, false, 0, 5000, HoverAction::kNone},         // its top edge: neither
        {641, 450, false, 0, 5000, HoverAction::kNone},         // right of the strip
        {100, 300, true, 2, 0, HoverAction::kHide},             // mode 2 leaves at once
        {100, 300, true, 1, 0, HoverAction::kRestartTimer},     // mode 1 stays
        {100, 450, true, 2, 0, HoverAction::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoverStep(c.x, c.y, W, H, h, c.visible, c.mode, c.elapsed), c.expected)
            << c.x << "," << c.y << " mode " << c.mode << " after " << c.elapsed;
}

TEST(SimPanelLayout, AnchoringAtTwoWidths) {
    struct Case { u32 id; i32 at640, at800; };
    const Case cases[] = {{22001, 0, 0}, {22008, 0, 0}, {22033, 0, 0}, {22021, 0, 0},  // left
                          {22000, 0, 80}, {22010, 0, 80}, {22013, 0, 80},               // centre
                          {22017, 0, 160}, {22019, 0, 160}, {22026, 0, 160}, {22036, 0, 160}};
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorShift(PanelAnchor(c.id), 640 - 640), c.at640) << c.id;
        EXPECT_EQ(AnchorShift(PanelAnchor(c.id), 800 - 640), c.at800) << c.id;
    }
}

TEST(SimPanelSlider, PositionTableAndTheStopOnTheFarSide) {
    struct Case { i32 dy; bool grabbed; f32 boat; f32 throttle; i32 knob; bool stopped; };
    const Case cases[] = {
        {1, true, 0.0f, 1.0f, -10, false},   {25, true, 0.0f, 0.0f, 12, false},
        {49, true, 0.0f, -1.0f, 36, false},  {0, true, 0.0f, 1.0f, -10, false},   // clamped to 1
        {60, true, 0.0f, -1.0f, 36, false},  {2, true, 0.0f, 0.9f, -10, false},   // knob at least 3 - 13
        {40, true, 0.5f, -0.6f, 27, false},  // dragging the grabbed knob passes through
        {40, false, 0.5f, 0.0f, 12, true},   // a click on the far side stops first
        {10, false, -0.3f, 0.0f, 12, true},
        {10, false, 0.3f, 0.6f, -3, false},  // same side: no stop
    };
    for (const Case& c : cases) {
        const SliderResult r = SliderPosition(c.dy, c.grabbed, c.boat);
        EXPECT_NEAR(r.throttle, c.throttle, 1e-5) << "dy " << c.dy;
        EXPECT_EQ(r.knob, c.knob) << "dy " << c.dy;
        EXPECT_EQ(r.stoppedAtZero, c.stopped) << "dy " << c.dy;
    }
    EXPECT_TRUE(SliderGrabsKnob(6, 24, 12));
    EXPECT_TRUE(SliderGrabsKnob(22, 31, 12));
    EXPECT_FALSE(SliderGrabsKnob(5, 24, 12));
    EXPECT_FALSE(SliderGrabsKnob(10, 32, 12));
}

TEST(SimPanelCast, ElevenPixelsAimTenCast) {
    struct Case { i32 x, y; bool aims; };
    const Case cases[] = {{10, 0, false}, {11, 0, true}, {0, -10, false}, {0, -11, true},
                          {7, 7, false}, {8, 8, true}, {0, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(CastDragStartsAim(50, 20, 50 + c.x, 20 + c.y), c.aims) << c.x << "," << c.y;
}

TEST(SimPanelGauge, OnePassForEachReelState) {
    // A = B = 200 on a 100-pixel gauge: s = 20, smoothed m = 4 from an empty bar.
    struct Case { i32 s; i32 left, right; };
    const Case cases[] = {{0, 0, 4}, {2, 6, 10}, {1, 8, 12}};
    for (const Case& c : cases) {
        Gauge g;
        EXPECT_TRUE(GaugeStep(&g, 200, 200, c.s, 100, false)) << c.s;
        EXPECT_EQ(g.left, c.left) << "S = " << c.s;
        EXPECT_EQ(g.right, c.right) << "S = " << c.s;
    }
    Gauge g;
    GaugeStep(&g, 200, 200, 0, 100, true);
    EXPECT_EQ(g.right - g.left, 20);  // no smoothing: the whole bar at once
    Gauge same{0, 0};
    EXPECT_FALSE(GaugeStep(&same, 0, 0, 0, 100, false));
}

TEST(SimPanelGauge, TheBarStaysInsideAndIsExactlyMWide) {
    InitRandom();
    for (i32 w : {40, 100, 317}) {
        Gauge g;
        for (i32 pass = 0; pass < 2000; ++pass) {
            const f32 a = static_cast<f32>(GetRandom() % 4000), b = static_cast<f32>(GetRandom() % 4000);
            const i32 s = GetRandom() % 3;
            const bool raw = GetRandom() % 7 == 0;
            const i32 bar = static_cast<i32>((a + b) * w * 0.0005f);
            const i32 m = raw ? bar : (bar + 4 * (g.right - g.left)) / 5;
            if (m > w) continue;
            GaugeStep(&g, a, b, s, w, raw);
            ASSERT_GE(g.left, 0) << "pass " << pass;
            ASSERT_LE(g.right, w) << "pass " << pass;
            ASSERT_EQ(g.right - g.left, m) << "pass " << pass << " S " << s;
        }
    }
}

TEST(SimPanelGauge, AlarmLampBlinksAndClearsAfterTheLastAlarm) {
    // The rod's alarm word per pass, and the lamp's offset and alarm after it.
    struct Pass { i32 word; i32 offset; bool alarm; };
    const Pass passes[] = {{0, 0, false}, {1, 1, true}, {1, 0, true}, {0, 1, true}, {0, 0, false}, {0, 0, false},
                           {1, 1, true},  {0, 0, false}};
    Gauge g;
    i32 n = 0;
    for (const Pass& p : passes) {
        i32 word = p.word;
        AlarmLampStep(&g, &word);
        EXPECT_EQ(word, 0) << "pass " << n;
        EXPECT_EQ(g.lampOffset, p.offset) << "pass " << n;
        EXPECT_EQ(g.alarm, p.alarm) << "pass " << n;
        ++n;
    }
}

// ---- keys and the panel's lifecycle --------------------------------------------------------

// The keys over the sample strip, a real boat, angler, rod and lure.
class SimPanelKeys : public simpaneltest::SimPanelStripTest {
protected:
    void SetUp() override {
        SimPanelStripTest::SetUp();
        ASSERT_TRUE(SimPanel::Open(game));
    }
    void TearDown() override {
        gInput.modifiers = 0;
        gShellSettings = savedSettings;
        gCommandState = savedCommands;
        world::gKovraCamera = nullptr;
        SimPanelStripTest::TearDown();
    }
    // The view angle against an expected one, a whole turn apart or not.
    static f32 AngleOff(f32 expected) {
        return std::remainder(fishing::GetViewAngle() - expected, 6.2831853f);
    }
    const ShellSettings savedSettings = gShellSettings;
    const CommandState savedCommands = gCommandState;
};

TEST_F(SimPanelKeys, UpStepsFromPointFourFiveToPointFive) {
    gSimPanel.throttleValue = 0.45f;
    Hold({38});
    HandleSimPanelKey(38);
    EXPECT_NEAR(gSimPanel.throttleValue, 0.5f, 1e-5);
    EXPECT_EQ(gSimPanel.knob, 1);
    EXPECT_EQ(gSimPanel.lastKey, 38u);
}

TEST_F(SimPanelKeys, HeldUpFromAsternStopsAtZeroUntilReleased) {
    gSimPanel.throttleValue = -0.3f;
    Hold({38});
    std::vector<f32> after;
    for (i32 frame = 0; frame < 5; ++frame) {
        HandleSimPanelKey(0);
        after.push_back(gSimPanel.throttleValue);
    }
    const f32 expected[] = {-0.2f, -0.1f, 0.0f, 0.0f, 0.0f};
    for (i32 i = 0; i < 5; ++i) EXPECT_NEAR(after[i], expected[i], 1e-5) << "frame " << i;
    EXPECT_EQ(gSimPanel.knob, 12);
    Hold({});
    HandleSimPanelKey(0);
    Hold({38});
    HandleSimPanelKey(0);
    EXPECT_NEAR(gSimPanel.throttleValue, 0.1f, 1e-5);
    EXPECT_EQ(gSimPanel.knob, 9);  // trunc(12 - 2.2)

    // Down from ahead likewise, and the knob of astern steps by 2.4.
    gSimPanel.throttleValue = 0.1f;
    Hold({40});
    for (i32 frame = 0; frame < 4; ++frame) HandleSimPanelKey(0);
    EXPECT_NEAR(gSimPanel.throttleValue, 0.0f, 1e-5);
    Hold({});
    HandleSimPanelKey(0);
    Hold({40});
    HandleSimPanelKey(0);
    EXPECT_NEAR(gSimPanel.throttleValue, -0.1f, 1e-5);
    EXPECT_EQ(gSimPanel.knob, 14);  // trunc(12 + 2.4)
}

TEST_F(SimPanelKeys, HeldUpClimbsToFullAheadAndNoFurther) {
    Hold({38});
    for (i32 frame = 0; frame < 14; ++frame) HandleSimPanelKey(0);
    EXPECT_NEAR(gSimPanel.throttleValue, 1.0f, 1e-5);
    EXPECT_EQ(gSimPanel.knob, -10);
}

TEST_F(SimPanelKeys, LettersNeedControlInANetworkGame) {
    struct Case { bool network, control; u32 key; i32 action; std::vector<std::string> commands; };
    const Case cases[] = {
        {false, false, 'T', 0, {"tackle box"}}, {true, false, 'T', 0, {}},
        {true, true, 'T', 0, {"tackle box"}},   {true, false, 'P', 0, {"pause"}},
        {false, false, 'T', 3, {}},             {false, false, 'C', 8, {"control panel"}},
        {false, false, 'W', 0, {"live well"}},  {true, false, 'D', 0, {}},
        {false, false, 'D', 0, {"depth sounder"}},
    };
    for (const Case& c : cases) {
        game.commands.clear();
        gSession.network.inProgress = gSession.network.online = c.network;
        gInput.modifiers = c.control ? GSMOD_CONTROL : 0;
        caster.action = c.action;
        HandleSimPanelKey(c.key);
        EXPECT_EQ(game.commands, c.commands) << static_cast<char>(c.key) << " network " << c.network
                                             << " control " << c.control;
    }
}

// X ends a busy angler's action: the angler idle, its sound, the fight music
// stopped and the idle controls back (from a fight, the gauge goes).
TEST_F(SimPanelKeys, XEndsTheAnglersActionOnlyFromFourToEleven) {
    for (i32 action : {3, 4, 8, 11, 12}) {
        SCOPED_TRACE(action);
        caster.action = action;
        UpdateSimPanelControls();
        sounds.clear();
        sound->stopped.clear();
        gSimPanel.lastKey = 0;
        HandleSimPanelKey('X');
        const bool acts = action >= 4 && action <= 11;
        EXPECT_EQ(gSimPanel.lastKey, static_cast<u32>('X'));
        EXPECT_EQ(caster.action, acts ? 0 : action);
        EXPECT_EQ(sounds, acts ? std::vector<i32>{3199} : std::vector<i32>{});
        const bool musicStopped =
            std::find(sound->stopped.begin(), sound->stopped.end(), 1100) != sound->stopped.end();
        EXPECT_EQ(musicStopped, acts);
        const bool gaugeShown = (FindHotspot(kPanelGaugeId, 0)->flags & GSHS_DISABLED) == 0;
        EXPECT_EQ(gaugeShown, action == 8 && !acts);
    }
}

// F4 needs no letters: it shows the position in a network game without
// Control and while the angler is busy; nothing while the panel is closed.
TEST_F(SimPanelKeys, F4ShowsThePositionWheneverThePanelIsOpen) {
    gSession.network.inProgress = gSession.network.online = true;
    caster.action = 8;
    HandleSimPanelKey(115);
    EXPECT_EQ(game.positionMessages, 1);
    SimPanel::Close();
    HandleSimPanelKey(115);
    EXPECT_EQ(game.positionMessages, 1);
}

// Alt puts the bar into keyboard mode before any list opens: the next letter
// is the bar's mnemonic (P opens "&Performance"), not the panel's key (P
// pauses). A list of the bar open takes the keys as well; the bar shown
// without either leaves them to the panel.
TEST_F(SimPanelKeys, TheMenuBarTakesTheKeysOnceAltHighlightedIt) {
    GSMenu menu;
    GSMenu* before = gProgramMenu;
    gProgramMenu = &menu;
    GSMenuPopup bar, drop;
    menu.bar = &bar;
    struct Case {
        const char* what;
        u32 state;
        bool listOpen;
        bool panelActs;
    };
    const Case cases[] = {{"the bar shown", 0, false, true},
                          {"the bar highlighted by Alt", GSMENU_KEYBOARD, false, false},
                          {"a list of the bar open", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu.state = c.state;
        bar.child = c.listOpen ? &drop : nullptr;
        game.commands.clear();
        HandleSimPanelKey('P');
        EXPECT_EQ(game.commands, c.panelActs ? std::vector<std::string>{"pause"} : std::vector<std::string>{});
    }
    bar.child = nullptr;
    menu.bar = nullptr;
    menu.state = 0;
    gProgramMenu = before;
}

TEST(SimPanelPosition, CaptionOverThePositionLine) {
    EXPECT_EQ(PositionMessageText("Your boat's position:", "N  41 02' 03\""),
              "    Your boat's position:                      \nN  41 02' 03\"");
    EXPECT_EQ(PositionMessageText(nullptr, nullptr), "                          \n");
}

TEST_F(SimPanelKeys, DragKeysStopAtTheirEnds) {
    i32& drag = fishing::gPoleSettings.drag;
    drag = 4;
    HandleSimPanelKey(0xBB, '+');
    EXPECT_EQ(drag, 4);
    HandleSimPanelKey(0xBD, '-');
    EXPECT_EQ(drag, 3);
    drag = 0;
    HandleSimPanelKey(0xBD, '-');
    EXPECT_EQ(drag, 0);
}

TEST_F(SimPanelKeys, TurnKeysTurnOnceUntilTheOtherWay) {
    constexpr f32 kQuarter = 1.5707963f;
    HandleSimPanelKey(0xDB, '[');
    EXPECT_NEAR(AngleOff(kQuarter), 0.0f, 1e-5);
    caster.turnOffset = 0.0f;  // the angler still turning: a second press turns again
    HandleSimPanelKey(0xDB, '[');
    EXPECT_NEAR(AngleOff(2 * kQuarter), 0.0f, 1e-5);
    caster.turnOffset = fishing::GetViewAngle();  // finished: a repeated press does nothing
    HandleSimPanelKey(0xDB, '[');
    EXPECT_NEAR(AngleOff(2 * kQuarter), 0.0f, 1e-5);
    HandleSimPanelKey(0xDD, ']');
    EXPECT_NEAR(AngleOff(kQuarter), 0.0f, 1e-5);
}

// The typed character may come a frame after its key, with no key code: it
// still acts; a frame with neither does nothing.
TEST_F(SimPanelKeys, ACharacterLatchedWithoutItsKeyStillActs) {
    HandleSimPanelKey(0, '[');
    EXPECT_NEAR(AngleOff(1.5707963f), 0.0f, 1e-5);
    EXPECT_EQ(gSimPanel.lastKey, static_cast<u32>('['));
    HandleSimPanelKey(0, '-');
    EXPECT_EQ(fishing::gPoleSettings.drag, 1);
    HandleSimPanelKey(0, '3');
    EXPECT_EQ(gCommandState.reelSpeedItem, CommandId::kFirstReelSpeed + 2);
    EXPECT_FLOAT_EQ(fishing::gPoleSettings.reelSpeed, 0.6f);
    fishing::gPoleSettings.reelSpeed = 1.0f;
    HandleSimPanelKey(0, 0);
    EXPECT_EQ(fishing::gPoleSettings.drag, 1);
    EXPECT_FLOAT_EQ(fishing::gPoleSettings.reelSpeed, 1.0f);
}

TEST_F(SimPanelKeys, ViewKeysAndTheLureCameraUnderWater) {
    HandleSimPanelKey('A');
    HandleSimPanelKey('B');
    EXPECT_EQ(game.views, (std::vector<i32>{1, 0}));
    EXPECT_TRUE(game.commands.empty());
    // The lure camera on and under the lake's water: it gives way to the new view.
    world::KovraCamera camera(640, 400);
    camera.position.z = lake.waterLevel - 1.0f;
    world::gKovraCamera = &camera;
    gShellSettings.lureCamOff = true;
    gCommandState.lureCamItem = CommandId::kLureCamOff;
    HandleSimPanelKey('A');
    EXPECT_TRUE(gShellSettings.lureCamOff) << "the lure camera is off";
    EXPECT_EQ(gCommandState.lureCamItem, CommandId::kLureCamOff);
    gShellSettings.lureCamOff = false;
    gCommandState.lureCamItem = CommandId::kLureCamNear;
    caster.action = 8;
    HandleSimPanelKey('A');
    EXPECT_TRUE(gShellSettings.lureCamOff) << "a fish on: the lure camera off";
    EXPECT_EQ(gCommandState.lureCamItem, CommandId::kLureCamOff);
    gShellSettings.lureCamOff = false;
    gCommandState.lureCamItem = CommandId::kLureCamNear;
    caster.action = 0;
    camera.position.z = lake.waterLevel + 1.0f;
    HandleSimPanelKey('B');
    EXPECT_FALSE(gShellSettings.lureCamOff) << "above the water";
    EXPECT_EQ(gCommandState.lureCamItem, CommandId::kLureCamNear);
    world::gKovraCamera = nullptr;
}

// L: during a fight the lure camera goes off and on at its distance; else it
// steps to the next distance the player's skill level allows, or off.
TEST_F(SimPanelKeys, LureCameraKeyTogglesInAFightAndElseStepsByTheSkillLevel) {
    struct Case {
        i32 action, skill;
        CommandId checked;
        bool off;
        CommandId after;
        bool offAfter;
    };
    constexpr CommandId kOff = CommandId::kLureCamOff, kNear = CommandId::kLureCamNear,
                        kMedium = CommandId::kLureCamMedium, kFar = CommandId::kLureCamFar;
    const Case cases[] = {
        {8, 2, kMedium, false, kOff, true},   {8, 2, kOff, true, kMedium, false},
        {0, 0, kMedium, false, kFar, false},  {0, 1, kMedium, false, kOff, true},
        {0, 2, kNear, false, kOff, true},     {0, 2, kOff, true, kNear, false},
        {0, 0, kFar, false, kOff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " skill " << c.skill << " from "
                                        << CommandNumber(c.checked));
        caster.action = c.action;
        gSession.player.skillLevel = c.skill;
        gCommandState.lureCamItem = c.checked;
        gShellSettings.lureCamOff = c.off;
        gShellSettings.lureCamDistance = c.checked == kOff ? 1 : static_cast<i32>(c.checked - kNear);
        HandleSimPanelKey('L');
        EXPECT_EQ(gCommandState.lureCamItem, c.after);
        EXPECT_EQ(gShellSettings.lureCamOff, c.offAfter);
    }
}

TEST_F(SimPanelKeys, MotorSwitchAndTheMenusMotorItems) {
    SelectBoatMotor(0);  // already the trolling motor
    EXPECT_EQ(boat.GetMotorKind(), 0);
    EXPECT_TRUE(sounds.empty());
    boat.SetThrottle(0.5f, 0);
    SelectBoatMotor(1);
    EXPECT_EQ(boat.GetMotorKind(), 1);
    EXPECT_EQ(sounds, std::vector<i32>{3185});
    EXPECT_EQ(boat.throttle, 0.0f);
    // With the outboard a busy angler may still switch; with the trolling motor not.
    caster.action = 7;
    HandleSimPanelKey('M');
    EXPECT_EQ(boat.GetMotorKind(), 0);
    HandleSimPanelKey('M');
    EXPECT_EQ(boat.GetMotorKind(), 0);
}

TEST_F(SimPanelKeys, ReopeningTakesTheNewStripAndNothingWorksWhileClosed) {
    SimPanel::Close();
    EXPECT_FALSE(gSimPanel.open);
    EXPECT_EQ(gSimPanel.needleBuffer, nullptr);
    game.commands.clear();
    HandleSimPanelKey('T');
    EXPECT_TRUE(game.commands.empty());

    ASSERT_TRUE(SimPanel::Open(game));
    EXPECT_EQ(gSimPanel.needleBuffer, SimPanelInterface()->buffer);
    const GSRect nav = PanelNavButtonRect();
    EXPECT_EQ(gSimPanel.needleRect.x, nav.x);
    EXPECT_EQ(gSimPanel.needleRect.y, nav.y);
    HandleSimPanelKey('T');
    EXPECT_EQ(game.commands, std::vector<std::string>{"tackle box"});
}

// The control panel's command toggles its show mode and checks its menu
// item while the panel's interface has a buffer; without a panel it clears it.
TEST_F(SimPanelKeys, TheControlPanelCommandTogglesTheModeAndChecksItsItem) {
    const win::layer::MenuTemplateItem items[] = {
        {static_cast<win::WORD>(win::MF_POPUP | win::MF_END), 0, "&Information"},
        {static_cast<win::WORD>(win::MF_END), 55075, "&Control Panel"}};
    ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "PanelMenu", items, 2));
    GSMenu menu;
    ASSERT_EQ(menu.LoadMenu("PanelMenu"), 1);
    GSMenu* const before = std::exchange(gProgramMenu, &menu);
    const auto checked = [&menu] { return (menu.GetMenuState(55075, 0, 0) & win::MF_CHECKED) != 0; };
    const i32 mode = gSimPanel.showMode;
    EXPECT_EQ(ToggleControlPanel(), SimPanelInterface());
    EXPECT_NE(gSimPanel.showMode, mode);
    EXPECT_TRUE(checked());
    ToggleControlPanel();
    EXPECT_EQ(gSimPanel.showMode, mode);
    EXPECT_TRUE(checked());
    SimPanel::Close();
    EXPECT_EQ(ToggleControlPanel(), nullptr);
    EXPECT_FALSE(checked());
    gProgramMenu = before;
    win::layer::UnregisterMenuResource(nullptr, "PanelMenu");
}

TEST_F(SimPanelKeys, ModeTwoFallsBackToHiddenWhenOpenedAgain) {
    SimPanel::SetShowMode(2);
    SimPanel::Close();
    EXPECT_EQ(gSimPanel.showMode, 2);  // survives closing
    ASSERT_TRUE(SimPanel::Open(game));
    EXPECT_EQ(gSimPanel.showMode, 0);
}

}  // namespace
