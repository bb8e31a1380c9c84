// The control panel strip loaded from the sample "SimPanel" files in a
// headless main window, over a real boat, angler, rod and lure: opening
// it, its keys and buttons driving the boat and the reel, the fight group,
// closing and reopening, the focus rule and the picture of the strip.
#include "screens/simpanel_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/scrollbar.h"
#include "applib/input.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "world/gamecursor.h"
#include "world/lake.h"
#include "world/view3d.h"
#include "mkdata/lure_pictures.h"
#include "mkdata/mkdata.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "applib/blit.h"
#include "screens/hoverbutton.h"
#include "screens/livewell.h"
#include "screens/protips.h"
#include "screens/readouts.h"
#include "screens/simpanel_answers.h"
#include "screens/simpanel_fixture.h"
#include "support/buffer_hash.h"

using namespace mainwintest;
using namespace screens;

namespace {

// A cursor kind no control sets.
constexpr i32 kNoCursorKind = 77;

class SimPanelStripTest : public simpaneltest::SimPanelStripTest {
public:
    simpaneltest::RecordingPanelGame& Game() { return game; }
    fishing::Lure& Lure() { return lure; }
    fishing::Caster& Angler() { return caster; }

protected:
    static std::uint64_t StripHash() {
        GSBuffer* buffer = SimPanelInterface()->buffer;
        DrawHotspots(0, SimPanelInterface()->id);
        DrawHotspots(kPanelNeedleId, 0);
        return HashBufferPixels(buffer);
    }

    // The strip's pixels as they stand, nothing drawn again.
    static std::uint64_t NeedleOnlyHash() { return HashBufferPixels(SimPanelInterface()->buffer); }
};

TEST_F(SimPanelStripTest, OpensAlongTheBottomWithTheIdleGroupAndTheNeedleOverTheNavButton) {
    ASSERT_TRUE(SimPanel::Open(game));
    ProgInterface* iface = SimPanelInterface();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->buffer->width, 640);
    EXPECT_EQ(iface->buffer->height, 80);
    EXPECT_TRUE(gSimPanel.open);
    for (u32 id : {22021u, 22022u, 22023u, 22024u, 22025u, 22027u, 22029u})
        EXPECT_NE(FindHotspot(id, 0)->flags & GSHS_DISABLED, 0u) << id;
    for (u32 id : {22001u, 22004u, 22008u, 22033u}) EXPECT_EQ(FindHotspot(id, 0)->flags & GSHS_DISABLED, 0u) << id;
    GSHotspot* needle = FindHotspot(kPanelNeedleId, 0);
    ASSERT_NE(needle, nullptr);
    GSHotspot* nav = FindHotspot(kPanelNavButtonId, 0);
    EXPECT_EQ(needle->x, nav->x);
    EXPECT_EQ(needle->y, nav->y);
    EXPECT_EQ(needle->buffer, iface->buffer);
    EXPECT_EQ(needle->flags & GSHS_FOCUSABLE, 0u);

    // A fish on: the fight group replaces the boat controls.
    caster.action = 8;
    UpdateSimPanelControls();
    EXPECT_EQ(FindHotspot(22024, 0)->flags & GSHS_DISABLED, 0u);
    EXPECT_NE(FindHotspot(22008, 0)->flags & GSHS_DISABLED, 0u);
    EXPECT_NE(FindHotspot(22004, 0)->flags & GSHS_DISABLED, 0u);
    caster.action = 0;
    UpdateSimPanelControls();
    EXPECT_NE(FindHotspot(22024, 0)->flags & GSHS_DISABLED, 0u);

    // Reopening takes the new strip's buffer for the needle (the old one is freed).
    SimPanel::Close();
    EXPECT_EQ(SimPanelInterface(), nullptr);
    EXPECT_EQ(FindHotspot(kPanelNeedleId, 0), nullptr);
    EXPECT_EQ(FindHotspot(22000, 0), nullptr);
    ASSERT_TRUE(SimPanel::Open(game));
    EXPECT_EQ(FindHotspot(kPanelNeedleId, 0)->buffer, SimPanelInterface()->buffer);
    EXPECT_EQ(gSimPanel.needleBuffer, SimPanelInterface()->buffer);
}

TEST_F(SimPanelStripTest, ButtonsAndKeysDriveTheBoatAndTheReel) {
    ASSERT_TRUE(SimPanel::Open(game));
    // The slider: a press at the top row takes the knob to full ahead.
    EXPECT_EQ(Press(kPanelThrottleId, 14, 1, false) & GSEV_CONSUMED, GSEV_CONSUMED);
    EXPECT_FLOAT_EQ(boat.throttle, 1.0f);
    EXPECT_EQ(gSimPanel.knob, -10);
    gInput.left = 0;
    SendHotspotEvent(kPanelThrottleId, GSEV_INSIDE);
    EXPECT_EQ(gHotspots.active, nullptr);
    // A press beside the knob below the stop row stops the boat first.
    Press(kPanelThrottleId, 2, 49, true);
    EXPECT_FLOAT_EQ(boat.throttle, 0.0f);
    EXPECT_EQ(gSimPanel.knob, kKnobStop);

    // The rudder buttons and the motor button.
    HandleSimPanelControl(kPanelRudderLeftId, 0);
    EXPECT_NE(boat.rudder, 0.0f);
    HandleSimPanelControl(kPanelMotorButtonId, 0);
    EXPECT_EQ(boat.GetMotorKind(), 1);
    EXPECT_EQ(sounds.back(), 3185);
    // Key M switches back; key S and the stop key stop the boat.
    HandleSimPanelKey('M');
    EXPECT_EQ(boat.GetMotorKind(), 0);
    EXPECT_EQ(sounds.back(), 3181);
    Press(kPanelThrottleId, 14, 1, true);
    EXPECT_FLOAT_EQ(boat.throttle, 1.0f);
    HandleSimPanelKey('S');
    EXPECT_FLOAT_EQ(boat.throttle, 0.0f);

    // The drag stops at 4 and at 0; the indicator follows.
    for (i32 i = 0; i < 4; ++i) HandleSimPanelControl(kPanelDragUpId, 0);
    EXPECT_EQ(fishing::gPoleSettings.drag, 4);
    EXPECT_EQ(GetButtonFrameOffset(kPanelDragIndicatorId), 4);
    for (i32 i = 0; i < 6; ++i) HandleSimPanelControl(kPanelDragDownId, 0);
    EXPECT_EQ(fishing::gPoleSettings.drag, 0);
    HandleSimPanelKey('+', '+');
    EXPECT_EQ(fishing::gPoleSettings.drag, 1);

    // The cast button: a click casts, a drag of 11 pixels aims instead.
    Press(kPanelCastButtonId, 10, 10, true);
    EXPECT_EQ(caster.action, fishing::CasterAction::kCast);
    gHotspots.active = nullptr;
    caster.action = 0;
    Press(kPanelCastButtonId, 10, 10, false);
    gInput.mouseX += 11;
    SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE);
    EXPECT_EQ(caster.action, fishing::CasterAction::kGesture);
    gInput.left = 0;
    EXPECT_EQ(SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE) & GSEV_NOTIFY, 0u) << "no cast";
    EXPECT_EQ(caster.action, fishing::CasterAction::kGesture);

    // Panel buttons and letter keys issue their commands.
    caster.action = 0;
    HandleSimPanelControl(kPanelNavButtonId, 0);
    HandleSimPanelKey('D');
    EXPECT_EQ(game.commands, (std::vector<std::string>{"nav screen", "depth sounder"}));

    // Closing stops the boat.
    Press(kPanelThrottleId, 14, 1, true);
    SimPanel::Close();
    EXPECT_FLOAT_EQ(boat.throttle, 0.0f);
    EXPECT_FLOAT_EQ(boat.rudder, 0.0f);
}

// The mouse while the cast button holds it: the focus step puts the cursor
// on a held focusable control, which leaves the latched mouse in the view's
// coordinates; the release still casts, no aiming starts.
TEST_F(SimPanelStripTest, TheCastButtonKeepsItsPressWhenTheCursorIsPutOnIt) {
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* cast = FindHotspot(kPanelCastButtonId, 0);
    ASSERT_NE(cast, nullptr);
    Press(kPanelCastButtonId, cast->width / 2, cast->height / 2, false);
    ASSERT_EQ(gHotspots.active, cast);
    MoveCursorToButton(kPanelCastButtonId, 0);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    SendHotspotEvent(kPanelCastButtonId, 0);
    EXPECT_EQ(caster.action, 0) << "no aiming";
    EXPECT_EQ(gHotspots.active, cast);
    gInput.left = 0;
    SendHotspotEvent(kPanelCastButtonId, 0);
    EXPECT_EQ(caster.action, fishing::CasterAction::kCast);
}

// A press elsewhere on the strip belongs to the control under it: the
// read-outs follow the mouse everywhere but take no press outside them, and
// the line bar, which holds the mouse while the line is out, lets a modal
// dialog have it.
TEST_F(SimPanelStripTest, NeitherTheReadOutsNorTheLineBarTakeAPressThatIsNotTheirs) {
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* cast = FindHotspot(kPanelCastButtonId, 0);
    ASSERT_NE(cast, nullptr);
    for (u32 id : {22019u, 22020u}) {
        SCOPED_TRACE(id);
        gHotspots.active = nullptr;
        gInput.buffer = cast->buffer;
        gInput.mouseX = cast->x + 5;
        gInput.mouseY = cast->y + 5;
        gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
        EXPECT_EQ(SendHotspotEvent(id, 0) & GSEV_CONSUMED, 0u);
        EXPECT_EQ(gHotspots.active, nullptr);
    }
    gInput.left = 0;
    caster.action = 7;
    DialogDepth = 1;
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    DialogDepth = 0;
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), GSEV_CONSUMED);
    EXPECT_EQ(gHotspots.active, FindHotspot(kPanelLineBarId, 0));
    gHotspots.active = nullptr;
    caster.action = 0;
}

TEST_F(SimPanelStripTest, WhileTheOutboardRunsABusyAnglerLocksTheSlider) {
    ASSERT_TRUE(SimPanel::Open(game));
    HandleSimPanelControl(kPanelMotorButtonId, 0);
    caster.action = 5;
    EXPECT_EQ(Press(kPanelThrottleId, 14, 1, true), 0u);
    EXPECT_FLOAT_EQ(boat.throttle, 0.0f);
    HandleSimPanelControl(kPanelRudderRightId, 0);
    EXPECT_FLOAT_EQ(boat.rudder, 0.0f);
}

TEST_F(SimPanelStripTest, TheFocusRuleKeepsTheArrowsForTheBoat) {
    struct Case {
        const char* what;
        bool open;
        i32 action;
        u32 key;
        bool joystick;
        i32 result;
        bool placing = false;  // the cast marker is being placed
        // The mouse on the 3D view at this many rows above its bottom edge (0: elsewhere).
        i32 rowsUp = 0;
        i32 cursorMoves = 0;  // the joystick's cursor steps asked for
    };
    const i32 strip = 80;  // the sample strip's height
    const Case cases[] = {{"closed", false, 0, 38, false, 0},   {"angler busy", true, 3, 9, false, -1},
                          {"keyboard up", true, 0, 38, false, -1}, {"joystick up", true, 0, 38, true, 0},
                          {"keyboard left", true, 0, 37, false, -1}, {"tab", true, 0, 9, false, 0},
                          {"tab while placing", true, 0, 9, false, -1, true},
                          // Above the strip the joystick moves the cursor; on the strip's rows the focus moves.
                          {"joystick above the strip", true, 0, 38, true, -1, false, strip + 1, 1},
                          {"tab above the strip", true, 0, 9, false, -1, false, strip + 1, 1},
                          // Esc from the keyboard goes on to close a pop-up the mouse is not over.
                          {"keyboard Esc above the strip", true, 0, 27, false, 0, false, strip + 1, 0},
                          {"joystick Esc above the strip", true, 0, 27, true, -1, false, strip + 1, 1},
                          {"joystick on the strip's top row", true, 0, 38, true, 0, false, strip, 0}};
    fishing::Marker marker;
    marker.Unlink();
    fishing::gMarker = &marker;
    for (const Case& c : cases) {
        marker.dragging = c.placing ? 1 : 0;
        game.cursorMoves = 0;
        GSBuffer* view = gMainWindow.mainBuffer;
        gInput.buffer = c.rowsUp != 0 ? view : nullptr;
        gInput.mouseX = 10;
        gInput.mouseY = view->height - c.rowsUp;
        if (c.open) {
            ASSERT_TRUE(SimPanel::Open(game));
        } else {
            SimPanel::Close();
        }
        caster.action = c.action;
        EXPECT_EQ(SimPanelTabCallback(c.key, c.joystick), c.result) << c.what;
        EXPECT_EQ(game.cursorMoves, c.cursorMoves) << c.what;
    }
    gInput.buffer = nullptr;
    fishing::gMarker = nullptr;
}

TEST(SimPanelLineBar, IsTheSpoolLeftOrTheAimAsAShareOfItsWidth) {
    struct Case {
        const char* what;
        bool aiming;
        i32 power;
        f32 lineOut;
        i32 length;
    };
    const Case cases[] = {{"full spool", false, 0, 0.0f, 168},          {"half the line out", false, 0, 30.48f, 84},
                          {"all the line out", false, 0, 60.96f, 1},    {"more than the reel holds", false, 0, 70.0f, 1},
                          {"the aim is not the spool", false, 50, 0.0f, 168}, {"no pull", true, 0, 60.96f, 0},
                          {"half pull", true, 50, 60.96f, 84},          {"full pull", true, 100, 0.0f, 168}};
    for (const Case& c : cases) EXPECT_EQ(LineBarLength(c.aiming, c.power, c.lineOut, 168), c.length) << c.what;
}

// The bar on the strip: drawn only as far as its length, redrawn when the
// line out or the pull changes outside aiming, the aiming frame while aiming.
TEST_F(SimPanelStripTest, TheLineBarIsDrawnAsFarAsItsLength) {
    fishing::gGesture.pull = 0;
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* bar = FindHotspot(kPanelLineBarId, 0);
    ASSERT_NE(bar, nullptr);
    GSBuffer* buffer = bar->buffer;
    // The bar's face at its left end and three pixels short of its right end.
    auto pixels = [&] {
        StripHash();
        buffer->Prepare(0);
        const u8* row = buffer->pixels + static_cast<std::ptrdiff_t>(bar->y + bar->height / 2) * buffer->stride;
        const std::pair<u8, u8> p{row[bar->x + 3], row[bar->x + bar->width - 3]};
        buffer->Unprepare(0);
        return p;
    };
    SendHotspotEvent(kPanelLineBarId, 0);
    const auto full = pixels();
    EXPECT_EQ(full.first, full.second);
    // All the line out: one pixel of bar, the strip's background beyond it.
    pole.lineOut = 60.96f;
    SendHotspotEvent(kPanelLineBarId, 0);
    EXPECT_GT(bar->redrawCount, 0);
    const auto empty = pixels();
    EXPECT_EQ(empty.first, empty.second) << "the face is gone at both ends";
    EXPECT_NE(empty.second, full.second);
    // Nothing changed: no redraw.
    SendHotspotEvent(kPanelLineBarId, 0);
    EXPECT_EQ(bar->redrawCount, 0);
    // While aiming a change of the pull does not ask for a redraw; drawn,
    // the bar shows its aiming frame as far as the pull.
    caster.action = 10;
    fishing::gGesture.pull = 50;
    SendHotspotEvent(kPanelLineBarId, 0);
    EXPECT_EQ(bar->redrawCount, 0);
    bar->redrawCount = 1;
    const auto aimed = pixels();
    EXPECT_EQ(GetButtonFrameOffset(kPanelLineBarId), 1);
    EXPECT_NE(aimed.first, empty.first);
    EXPECT_EQ(aimed.second, empty.second);
    // Back from aiming the changed pull asks for a redraw.
    caster.action = 3;
    SendHotspotEvent(kPanelLineBarId, 0);
    EXPECT_GT(bar->redrawCount, 0);
    gHotspots.active = nullptr;
}

// While the line is out the bar holds the mouse: the hand cursor, the other
// controls see the mouse go away, the reel handle turns while the button is
// held; over the drag buttons the arrow, and the click is theirs.
TEST_F(SimPanelStripTest, WhileTheLineIsOutTheLineBarHoldsTheMouse) {
    static i32 chatHovers = 0;
    chatHovers = 0;
    // A kind no control sets: what the bar leaves in its place is its own.
    const auto unset = [] { world::SetGameCursor(kNoCursorKind, -1); };
    unset();
    const auto savedChat = gAppNetHooks.ChatUpdateHover;
    gAppNetHooks.ChatUpdateHover = [] { ++chatHovers; };
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* bar = FindHotspot(kPanelLineBarId, 0);
    GSHotspot* cast = FindHotspot(kPanelCastButtonId, 0);
    GSHotspot* dragUp = FindHotspot(kPanelDragUpId, 0);
    GSIButton* reel = FindButton(22014);
    ASSERT_TRUE(bar != nullptr && cast != nullptr && dragUp != nullptr && reel != nullptr);
    // The cast button shows its hover frame, the mouse resting on it.
    gInput.buffer = cast->buffer;
    gInput.mouseX = cast->x + 4;
    gInput.mouseY = cast->y + 4;
    gInput.left = 0;
    SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE);
    ASSERT_EQ(GetButtonFrameOffset(kPanelCastButtonId), 1);
    // The lure is out and the angler reels, the button held over the cast button.
    caster.action = 7;
    SetSimPanelReelHandler(true);
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), GSEV_CONSUMED);
    EXPECT_EQ(gHotspots.active, bar);
    EXPECT_EQ(world::GameCursorKind(), 1);
    EXPECT_EQ(chatHovers, 1);
    EXPECT_EQ(GetButtonFrameOffset(kPanelCastButtonId), 0) << "the mouse went away";
    EXPECT_EQ(GetButtonFrameOffset(22014), 0);
    // The button held: the reel handle turns back a frame a pass.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    const i32 lastReelFrame = static_cast<i32>(reel->frameCount) - 1;
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), GSEV_CONSUMED);
    EXPECT_EQ(gHotspots.active, bar) << "the drag buttons, held down, do not take it";
    EXPECT_EQ(GetButtonFrameOffset(22014), lastReelFrame);
    // The cast button, with the angler reeling, leaves the reel handle alone.
    SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE);
    EXPECT_EQ(GetButtonFrameOffset(22014), lastReelFrame);
    SendHotspotEvent(22014, 0);
    EXPECT_EQ(GetButtonFrameOffset(22014), lastReelFrame - 1);
    // Over a drag button: the arrow, and the bar lets the mouse go.
    unset();
    gInput.buffer = dragUp->buffer;
    gInput.mouseX = dragUp->x + 2;
    gInput.mouseY = dragUp->y + 2;
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(world::GameCursorKind(), -4);
    // Casting: the hand, input taken, but the mouse is not held.
    unset();
    caster.action = 3;
    EXPECT_EQ(SendHotspotEvent(kPanelLineBarId, 0), GSEV_CONSUMED);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(world::GameCursorKind(), 1);
    gInput.left = 0;
    world::SetGameCursor(0, -1);
    gAppNetHooks.ChatUpdateHover = savedChat;
}

// With the joystick the press point and the drag are the joystick's cursor,
// not the mouse.
TEST_F(SimPanelStripTest, AJoystickPressOnTheCastButtonAimsByTheStick) {
    game.stickX = 100;
    game.stickY = 50;
    ASSERT_TRUE(SimPanel::Open(game));
    // The frame's input made by the joystick: its bit in the any-input flag.
    gInput.anyInput = 0x20;
    Press(kPanelCastButtonId, 10, 10, false);
    ASSERT_EQ(gHotspots.active, FindHotspot(kPanelCastButtonId, 0));
    // The mouse moving far does not count; the stick 11 pixels does, and
    // the angler aims by the stick from then on.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    gInput.mouseX += 40;
    SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE);
    EXPECT_EQ(caster.action, 0);
    EXPECT_EQ(fishing::gCasterPrefs.aimMode, 0);
    game.stickX += 11;
    SendHotspotEvent(kPanelCastButtonId, GSEV_INSIDE);
    EXPECT_EQ(caster.action, fishing::CasterAction::kGesture);
    EXPECT_EQ(fishing::gCasterPrefs.aimMode, 1);
    EXPECT_EQ(gHotspots.active, nullptr);
    gInput.anyInput = 0;
    gInput.left = 0;
}

// The alarm lamp reads the rod's strain-sound word and clears it.
TEST_F(SimPanelStripTest, TheRodsStrainSoundLightsTheAlarmLamp) {
    // A fish is on at opening: the fight group is up.
    caster.action = 8;
    fishing::gPole = new fishing::Pole();
    ASSERT_TRUE(SimPanel::Open(game));
    const u32 lamp = 22021;
    EXPECT_EQ(SendHotspotEvent(lamp, 0), 0u);
    EXPECT_FALSE(gSimPanel.gauge.alarm);
    // The rod raises the word when its strain sound plays.
    fishing::gPole->strainSoundPlayed = 1;
    SendHotspotEvent(lamp, 0);
    EXPECT_TRUE(gSimPanel.gauge.alarm);
    EXPECT_EQ(GetButtonFrameOffset(lamp), 1);
    EXPECT_EQ(fishing::gPole->strainSoundPlayed, 0);
    SimPanel::Close();
    fishing::DestroyPole();
}

TEST_F(SimPanelStripTest, TheSliderSoundsOnceEachTimeTheMouseComesOverIt) {
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* slider = FindHotspot(kPanelThrottleId, 0);
    ASSERT_NE(slider, nullptr);
    gInput.buffer = slider->buffer;
    gInput.left = 0;
    std::vector<i32> heard;
    for (u32 flags : {0u, GSEV_INSIDE, GSEV_INSIDE, 0u, GSEV_INSIDE}) {
        sounds.clear();
        SendHotspotEvent(kPanelThrottleId, flags);
        heard.push_back(static_cast<i32>(sounds.size()));
    }
    EXPECT_EQ(heard, (std::vector<i32>{0, 1, 0, 0, 1}));
    EXPECT_EQ(sounds, std::vector<i32>{RolloverSoundId});
}

TEST_F(SimPanelStripTest, TheNeedleFollowsTheHeadingInStepsOfTwoDegrees) {
    ASSERT_TRUE(SimPanel::Open(game));
    const std::uint64_t first = StripHash();
    // A turn of the boat redraws the needle; turning back gives the same picture.
    boat.rotation.z = 2.0f;
    SendHotspotEvent(kPanelNeedleId, 0);
    EXPECT_NE(StripHash(), first);
    EXPECT_FLOAT_EQ(NeedleAngleDrawn(), 2.0f + 3.14159265f);
    // Less than 2 degrees does not redraw it.
    boat.rotation.z = 2.03f;
    SendHotspotEvent(kPanelNeedleId, 0);
    EXPECT_FLOAT_EQ(NeedleAngleDrawn(), 2.0f + 3.14159265f);
}

TEST_F(SimPanelStripTest, RedrawingTheNeedleAloneRestoresWhatLayUnderIt) {
    // Headings whose needles cover different pixels of the navigation
    // button: only the needle is drawn again at each turn, so its erase
    // alone must bring back the button under the old needle.
    ASSERT_TRUE(SimPanel::Open(game));
    const std::uint64_t first = StripHash();
    std::uint64_t previous = first;
    for (f32 turn : {2.0f, -1.2f, 3.0f, 0.5f}) {
        boat.rotation.z = turn;
        SendHotspotEvent(kPanelNeedleId, 0);
        EXPECT_EQ(DrawHotspots(kPanelNeedleId, 0), 1) << turn;
        const std::uint64_t now = NeedleOnlyHash();
        if (turn == 0.5f)
            EXPECT_EQ(now, first);
        else
            EXPECT_NE(now, previous) << turn;
        previous = now;
    }
}

bool Shown(u32 id) { return (FindHotspot(id, 0)->flags & GSHS_HIDDEN) == 0; }

TEST_F(SimPanelStripTest, ReadOutsShowTheTackleOrTheLineAndRewriteOnChange) {
    ASSERT_TRUE(SimPanel::Open(game));
    // Tackle mode at opening: the overhand cast split over two lines, the rod, the motor.
    SendHotspotEvent(kPanelCastReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kCastLineFirstId), "Over-");
    EXPECT_STREQ(ReadoutText(kCastLineSecondId), "hand");
    EXPECT_TRUE(Shown(kCastLineFirstId) && Shown(kCastLineSecondId));
    EXPECT_FALSE(Shown(kCastOneLineId));
    SendHotspotEvent(kPanelRodReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kRodCaptionId), "Medium");
    EXPECT_STREQ(ReadoutText(kRodValueId), "14 LB. Test");
    EXPECT_STREQ(ReadoutText(kMotorCaptionTextId), "Motor");
    EXPECT_STREQ(ReadoutText(kMotorNameTextId), "Trolling");
    // A one-line cast type.
    caster.castType = 2;
    SendHotspotEvent(kPanelCastReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kCastOneLineId), "Pitch");
    EXPECT_TRUE(Shown(kCastOneLineId));
    EXPECT_FALSE(Shown(kCastLineFirstId) || Shown(kCastLineSecondId));

    // Cast: the line out and the lure's depth.
    SetLineOutReadoutMode(0);
    pole.lineOut = 10.0f;
    lure.position = {50.0f, 60.0f, 15.0f};
    SendHotspotEvent(kPanelCastReadoutId, 0);
    SendHotspotEvent(kPanelRodReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kCastLineFirstId), "Line Out");
    EXPECT_STREQ(ReadoutText(kCastLineSecondId), "32 ft.");
    EXPECT_FALSE(Shown(kCastOneLineId));
    EXPECT_STREQ(ReadoutText(kRodCaptionId), "Depth");
    EXPECT_STREQ(ReadoutText(kRodValueId), "16 ft.");
    // An unchanged depth is not drawn again; a changed one is.
    SetHotspotRedraw(0, kRodValueId, 0);
    SendHotspotEvent(kPanelRodReadoutId, 0);
    EXPECT_EQ(FindHotspot(kRodValueId, 0)->redrawCount, 0);
    lure.position.z = 10.0f;
    pole.lineOut = 20.0f;
    SendHotspotEvent(kPanelRodReadoutId, 0);
    SendHotspotEvent(kPanelCastReadoutId, 0);
    EXPECT_GT(FindHotspot(kRodValueId, 0)->redrawCount, 0);
    EXPECT_STREQ(ReadoutText(kRodValueId), "32 ft.");
    EXPECT_STREQ(ReadoutText(kCastLineSecondId), "65 ft.");
    // A lure in the hand reads 0 ft. whatever the water level.
    lure.position = {1.0f, 2.0f, 2.5f};
    SendHotspotEvent(kPanelRodReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kRodValueId), "0 ft.");

    // The lure back: the unchanged cast type and rod are written again.
    SetLineOutReadoutMode(1);
    pole.lineOut = 0;
    SendHotspotEvent(kPanelCastReadoutId, 0);
    SendHotspotEvent(kPanelRodReadoutId, 0);
    EXPECT_STREQ(ReadoutText(kCastOneLineId), "Pitch");
    EXPECT_TRUE(Shown(kCastOneLineId));
    EXPECT_FALSE(Shown(kCastLineFirstId));
    EXPECT_STREQ(ReadoutText(kRodCaptionId), "Medium");
    EXPECT_STREQ(ReadoutText(kRodValueId), "14 LB. Test");
    // The motor key rewrites the motor's name.
    HandleSimPanelKey('M');
    EXPECT_STREQ(ReadoutText(kMotorNameTextId), "Outboard");
}

TEST_F(SimPanelStripTest, TheLurePictureFollowsHoverAndPressAndLeavesTheRemapTable) {
    ASSERT_TRUE(SimPanel::Open(game));
    caster.action = 3;  // busy: the click does not open the tackle box here
    GSHotspot* picture = FindHotspot(kPanelLurePictureId, 0);
    ASSERT_NE(picture, nullptr);
    gInput.buffer = picture->buffer;
    gInput.left = 0;
    SendHotspotEvent(kPanelLurePictureId, 0);
    EXPECT_EQ(LurePictureState(), 0);
    // Hover, with the rollover sound once per hover.
    sounds.clear();
    SendHotspotEvent(kPanelLurePictureId, GSEV_INSIDE);
    SendHotspotEvent(kPanelLurePictureId, GSEV_INSIDE);
    EXPECT_EQ(LurePictureState(), 1);
    EXPECT_EQ(sounds, std::vector<i32>{RolloverSoundId});
    // Pressed: the press sound, the mouse held, no click yet.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    EXPECT_EQ(SendHotspotEvent(kPanelLurePictureId, GSEV_INSIDE) & GSEV_NOTIFY, 0u);
    EXPECT_EQ(LurePictureState(), 2);
    EXPECT_EQ(gHotspots.active, picture);
    EXPECT_EQ(sounds.back(), 3001);
    // Dragged off while held: hover state; back on and released: the click.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    SendHotspotEvent(kPanelLurePictureId, 0);
    EXPECT_EQ(LurePictureState(), 1);
    SendHotspotEvent(kPanelLurePictureId, GSEV_INSIDE);
    gInput.left = GSBUTTON_HELD;
    EXPECT_NE(SendHotspotEvent(kPanelLurePictureId, GSEV_INSIDE) & GSEV_NOTIFY, 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    // Drawn in each state, the library's remap table comes back untouched
    // and the remap bit of the strip is left as it was.
    for (i32 state = 0; state < 3; ++state) {
        DrawHotspots(kPanelLurePictureId, 0);
        EXPECT_EQ(picture->buffer->ClearFlags(GSBUF_REMAP), 0u);
        for (i32 i = 0; i < 256; ++i) ASSERT_EQ(RemapTable[i], i) << i;
        gInput.left = 0;
        SendHotspotEvent(kPanelLurePictureId, state == 0 ? GSEV_INSIDE : 0);
    }
}

TEST_F(SimPanelStripTest, EachLureShowsItsOwnPicture) {
    // The lure picture's frames come from the strip's lure table, one per
    // lure id: the first lure and the last one look different.
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* picture = FindHotspot(kPanelLurePictureId, 0);
    ASSERT_NE(picture, nullptr);
    auto area = [&] {
        GSBuffer* b = picture->buffer;
        std::vector<u8> pixels;
        b->Prepare(0);
        for (i32 y = picture->y; y < picture->y + picture->height; ++y)
            for (i32 x = picture->x; x < picture->x + picture->width; ++x)
                pixels.push_back(b->pixels[static_cast<std::ptrdiff_t>(y) * b->stride + x]);
        b->Unprepare(0);
        return pixels;
    };
    auto drawn = [&](i32 lureId, int* colours) {
        lure.lureId = lureId;
        DrawHotspots(kPanelLurePictureId, 0);
        const std::vector<u8> pixels = area();
        bool seen[256] = {};
        *colours = 0;
        for (u8 p : pixels)
            if (!seen[p]) {
                seen[p] = true;
                ++*colours;
            }
        return pixels;
    };
    const i32 last = static_cast<i32>(mkdata::LureFigures().size()) - 1;
    ASSERT_GT(last, 0);
    int firstColours = 0, lastColours = 0;
    const std::vector<u8> first = drawn(0, &firstColours);
    const std::vector<u8> other = drawn(last, &lastColours);
    EXPECT_GT(firstColours, 2);
    EXPECT_GT(lastColours, 2);
    EXPECT_NE(first, other);
    // Back to the first lure: its picture again.
    int again = 0;
    EXPECT_EQ(drawn(0, &again), first);
    // A lure past the pictures shows what lies under the control, neither
    // the picture drawn before nor a frame of the next tag.
    RepaintControlBackground(kPanelLurePictureId, 0);
    const std::vector<u8> under = area();
    ASSERT_NE(under, first);
    int none = 0;
    for (i32 past : {last + 1, last + 40}) {
        SCOPED_TRACE(past);
        drawn(0, &again);
        EXPECT_EQ(drawn(past, &none), under);
    }
}

// What the hover buttons' clicks did, in order.
std::vector<std::string>* gEffects = nullptr;

// A marker view with no camera: placing the marker leaves the pointer alone.
class NoCameraView final : public fishing::MarkerView {
public:
    GS3DCamera* ViewCamera() const override { return nullptr; }
};

// A cast marker of the case's own, the game's while it lives.
struct CaseMarker {
    CaseMarker() {
        marker.Unlink();
        marker.view = &view;
        fishing::gMarker = &marker;
    }
    ~CaseMarker() { fishing::gMarker = nullptr; }
    NoCameraView view;
    fishing::Marker marker;
};

// What the hover buttons' clicks did: the live well's notice and the help
// topic (recorded instead of shown), the panel's commands, the lure's
// attractant, the angler's cast and the marker placed.
struct HoverEffects {
    explicit HoverEffects(SimPanelStripTest* test) : t(test) {
        gEffects = &logged;
        fishing::gCasterHooks.ShowTimedText = [](const char*, i32, i32, u32) { gEffects->push_back("well"); };
    }
    ~HoverEffects() {
        fishing::gCasterHooks.ShowTimedText = timedText;
        gEffects = nullptr;
    }
    std::vector<std::string> Effects() const {
        std::vector<std::string> all = logged;
        for (i32 topic : t->Game().helpTopics) all.push_back("help " + std::to_string(topic));
        for (const std::string& window : t->Game().commands) all.push_back(window);
        if (t->Lure().attractant != 0) all.push_back("attractant " + std::to_string(t->Lure().attractant));
        if (t->Angler().action == fishing::CasterAction::kCast) all.push_back("cast");
        if (aim.marker.dragging != 0) all.push_back("place marker");
        return all;
    }
    void Clear() {
        logged.clear();
        t->Game().commands.clear();
        t->Game().helpTopics.clear();
        t->Lure().attractant = 0;
        t->Angler().action = 0;
        aim.marker.dragging = 0;
    }
    SimPanelStripTest* t;
    CaseMarker aim;
    void (*timedText)(const char*, i32, i32, u32) = fishing::gCasterHooks.ShowTimedText;
    std::vector<std::string> logged;
};

TEST_F(SimPanelStripTest, HoverButtonsCycleTheirHoverFramesSoundOncePerHoverAndClickOnRelease) {
    ASSERT_TRUE(SimPanel::Open(game));
    HoverEffects fx(this);
    // The sample tags: the hover buttons have a rest frame, two hover frames
    // and the pressed one; the cast button uses rest, hover and pressed.
    const std::vector<i32> cycle{1, 2, 1, 2}, steady{1, 1, 1, 1};
    struct Case {
        u32 id;
        std::vector<i32> hoverOffsets;
        i32 pressedOffset;
        i32 pressSound;  // 0: none
        u32 releaseResult;  // the command handler's answer to the click
        const char* click;
        u32 holderAfterClick;  // 0: the mouse is let go
    };
    const Case cases[] = {
        {kPanelProTipId, cycle, 3, 3001, GSEV_NOTIFY, "tip", 0},
        {kPanelLiveWellId, cycle, 3, 3001, GSEV_NOTIFY, "well", 0},
        {kPanelDepthSounderId, cycle, 3, 3001, GSEV_NOTIFY, "depth sounder", 0},
        {kPanelNavButtonId, cycle, 3, 3001, GSEV_NOTIFY, "nav screen", 0},
        {kPanelAttractantId, cycle, 3, 3198, GSEV_NOTIFY, "attractant 12", 0},
        {kPanelAimId, cycle, 3, 3001, GSEV_NOTIFY, "place marker", 0},
        // The cast button makes no sound of its own when pressed; the cast
        // hands the mouse to the line bar, which reels from then on.
        {kPanelCastButtonId, steady, 2, 0, GSEV_CONSUMED, "cast", kPanelLineBarId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        GSHotspot* button = FindHotspot(c.id, 0);
        ASSERT_NE(button, nullptr);
        gInput.buffer = button->buffer;
        gInput.left = gInput.right = 0;
        sounds.clear();
        fx.Clear();
        // At rest away from it; over it the hover frames, the rollover sound once.
        SendHotspotEvent(c.id, 0);
        EXPECT_EQ(GetButtonFrameOffset(c.id), 0);
        std::vector<i32> offsets;
        for (size_t pass = 0; pass < c.hoverOffsets.size(); ++pass) {
            EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE), 0u);
            offsets.push_back(GetButtonFrameOffset(c.id));
        }
        EXPECT_EQ(offsets, c.hoverOffsets);
        EXPECT_EQ(sounds, std::vector<i32>{RolloverSoundId});
        // Pressed: the last frame and its sound; it holds the mouse, no click yet.
        gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
        EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE), GSEV_CONSUMED);
        EXPECT_EQ(GetButtonFrameOffset(c.id), c.pressedOffset);
        EXPECT_EQ(gHotspots.active, button);
        std::vector<i32> pressSounds{RolloverSoundId};
        if (c.pressSound != 0) pressSounds.push_back(c.pressSound);
        EXPECT_EQ(sounds, pressSounds);
        EXPECT_TRUE(fx.Effects().empty());
        // Released over it: the click, the rest frame, the mouse let go.
        gInput.left = GSBUTTON_HELD;
        // A tip moves the tips' category cursor on (by its 50 attempts: the
        // sample data holds no clip).
        const i32 tipCursor = gProTips.categoryCursor;
        EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE) & (GSEV_NOTIFY | GSEV_CONSUMED), c.releaseResult);
        std::vector<std::string> effects = fx.Effects();
        if (gProTips.categoryCursor != tipCursor) effects.insert(effects.begin(), "tip");
        EXPECT_EQ(GetButtonFrameOffset(c.id), 0);
        EXPECT_EQ(gHotspots.active, c.holderAfterClick != 0 ? FindHotspot(c.holderAfterClick, 0) : nullptr);
        EXPECT_EQ(effects, std::vector<std::string>{c.click});
        fx.Clear();
        gHotspots.active = nullptr;
        // Away and back: a new hover sounds again.
        gInput.left = 0;
        SendHotspotEvent(c.id, 0);
        sounds.clear();
        SendHotspotEvent(c.id, GSEV_INSIDE);
        SendHotspotEvent(c.id, GSEV_INSIDE);
        EXPECT_EQ(sounds, std::vector<i32>{RolloverSoundId});
        SendHotspotEvent(c.id, 0);
    }
}

// The settings' "RolloverSound" is what a button plays when the pointer
// comes onto it.
TEST_F(SimPanelStripTest, AButtonPlaysTheRolloverSoundTheSettingsName) {
    Put(nullptr, "RolloverSound", "3002");
    ReadSoundSettings();
    ASSERT_TRUE(SimPanel::Open(game));
    GSHotspot* tip = FindHotspot(kPanelProTipId, 0);
    ASSERT_NE(tip, nullptr);
    gInput.buffer = tip->buffer;
    gInput.left = 0;
    SendHotspotEvent(kPanelProTipId, 0);
    sounds.clear();
    SendHotspotEvent(kPanelProTipId, GSEV_INSIDE);
    EXPECT_EQ(sounds, std::vector<i32>{3002});
    SendHotspotEvent(kPanelProTipId, 0);
    // Back to the program's default for the cases after this one.
    Put(nullptr, "RolloverSound", nullptr);
    ReadSoundSettings();
    EXPECT_EQ(RolloverSoundId, GSI_DEFAULT_ROLLOVER_SOUND);
}

TEST_F(SimPanelStripTest, TheAimButtonPlacesTheMarkerAndCyclesUntilItIsDropped) {
    ASSERT_TRUE(SimPanel::Open(game));
    CaseMarker placed;
    fishing::Marker& marker = placed.marker;
    GSHotspot* aim = FindHotspot(kPanelAimId, 0);
    ASSERT_NE(aim, nullptr);
    gInput.buffer = aim->buffer;

    // A click places the marker only with a marker and an idle angler; the
    // latched left button then reads "held", so that the click's release
    // does not drop the marker at once.
    struct Case {
        const char* name;
        bool marker;
        i32 action;
        bool placed;
    };
    const Case cases[] = {{"idle", true, 0, true}, {"no marker", false, 0, false}, {"busy", true, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        marker.dragging = 0;
        fishing::gMarker = c.marker ? &marker : nullptr;
        caster.action = c.action;
        gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
        SendHotspotEvent(kPanelAimId, GSEV_INSIDE);
        gInput.left = 0;
        EXPECT_NE(SendHotspotEvent(kPanelAimId, GSEV_INSIDE) & GSEV_NOTIFY, 0u);
        EXPECT_EQ(marker.dragging != 0, c.placed);
        EXPECT_EQ(gInput.left, c.placed ? GSBUTTON_HELD : 0u);
        gInput.left = 0;
        marker.dragging = 0;
        fishing::gMarker = &marker;
        SendHotspotEvent(kPanelAimId, 0);
    }

    // While the marker is placed the hover frames cycle, mouse over or not,
    // and the button holds the mouse.
    caster.action = 0;
    marker.dragging = 1;
    std::vector<i32> offsets;
    for (u32 flags : {0u, GSEV_INSIDE, 0u, 0u}) {
        EXPECT_EQ(SendHotspotEvent(kPanelAimId, flags), GSEV_CONSUMED);
        EXPECT_EQ(gHotspots.active, aim);
        offsets.push_back(GetButtonFrameOffset(kPanelAimId));
    }
    EXPECT_EQ(offsets, (std::vector<i32>{1, 2, 1, 2}));
    // Dropped: the hold ends at the rest frame; then it is a hover button again.
    marker.dragging = 0;
    EXPECT_EQ(SendHotspotEvent(kPanelAimId, GSEV_INSIDE), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(GetButtonFrameOffset(kPanelAimId), 0);
    sounds.clear();
    EXPECT_EQ(SendHotspotEvent(kPanelAimId, GSEV_INSIDE), 0u);
    EXPECT_EQ(GetButtonFrameOffset(kPanelAimId), 1);
    EXPECT_EQ(sounds, std::vector<i32>{RolloverSoundId});
}

TEST_F(SimPanelStripTest, HoverButtonsDragOffRightClickAndAnotherHolder) {
    ASSERT_TRUE(SimPanel::Open(game));
    HoverEffects fx(this);
    GSHotspot* tip = FindHotspot(kPanelProTipId, 0);
    ASSERT_NE(tip, nullptr);
    gInput.buffer = tip->buffer;

    // Pressed, dragged off and released away: no click, the hold ends.
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    SendHotspotEvent(kPanelLiveWellId, GSEV_INSIDE);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    EXPECT_EQ(SendHotspotEvent(kPanelLiveWellId, 0), GSEV_CONSUMED);
    EXPECT_EQ(GetButtonFrameOffset(kPanelLiveWellId), 0);
    gInput.left = GSBUTTON_HELD;
    EXPECT_EQ(SendHotspotEvent(kPanelLiveWellId, 0), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_TRUE(fx.Effects().empty());

    // While another control holds the mouse a hover button does nothing.
    gInput.left = 0;
    sounds.clear();
    gHotspots.active = FindHotspot(kPanelThrottleId, 0);
    EXPECT_EQ(SendHotspotEvent(kPanelProTipId, GSEV_INSIDE), 0u);
    EXPECT_EQ(GetButtonFrameOffset(kPanelProTipId), 0);
    EXPECT_TRUE(sounds.empty());
    gHotspots.active = nullptr;

    // A right click on the pro-tip button opens its help topic, not a tip;
    // on another hover button, or from the joystick, it is only a hover.
    // The joystick's cancel button marks the right button word it writes.
    struct Case {
        u32 id;
        u32 madeByJoystick;
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {kPanelProTipId, 0, {"help 40"}},
        {kPanelProTipId, 0x20, {}},
        {kPanelLiveWellId, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        fx.Clear();
        gInput.right = GSBUTTON_DOWN | GSBUTTON_PRESSED | c.madeByJoystick;
        EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE) & GSEV_NOTIFY, 0u);
        EXPECT_EQ(fx.Effects(), c.effects);
        gInput.right = 0;
        SendHotspotEvent(c.id, 0);
    }
}

// A tap (pressed and released within one frame: the frame's word says
// pressed, no longer down) is a click, as on Cast: the button shows pressed
// and holds the mouse, and the pass after, the button up, it clicks.
TEST_F(SimPanelStripTest, HoverButtonsTakeATapAsAClick) {
    ASSERT_TRUE(SimPanel::Open(game));
    HoverEffects fx(this);
    struct Case {
        u32 id;
        u32 tap;  // the tap's button word
        const char* click;
    };
    const Case cases[] = {
        {kPanelLiveWellId, GSBUTTON_PRESSED, "well"},
        {kPanelNavButtonId, GSBUTTON_PRESSED, "nav screen"},
        {kPanelNavButtonId, GSBUTTON_DOUBLE, "nav screen"},  // the second tap of a double click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        GSHotspot* button = FindHotspot(c.id, 0);
        ASSERT_NE(button, nullptr);
        gInput.buffer = button->buffer;
        fx.Clear();
        gInput.left = c.tap;
        EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE), GSEV_CONSUMED);
        EXPECT_EQ(GetButtonFrameOffset(c.id), 3);
        EXPECT_EQ(gHotspots.active, button);
        EXPECT_TRUE(fx.Effects().empty());
        gInput.left = 0;
        EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE) & GSEV_NOTIFY, GSEV_NOTIFY);
        EXPECT_EQ(fx.Effects(), std::vector<std::string>{c.click});
        EXPECT_EQ(gHotspots.active, nullptr);
        SendHotspotEvent(c.id, 0);
    }
}

TEST_F(SimPanelStripTest, OnTheWaterAHoverButtonThatHoldsTheMouseJudgesItInTheStrip) {
    // On the water the strip shares its window with the 3D view, whose
    // buffer lies under it: after a press on a button the held and released
    // messages may find the mouse given to the view's buffer (no "inside"
    // from the pass). The button that holds the mouse judges them in the
    // strip's coordinates; a button that does not hold it takes nothing
    // from a point given to the view's buffer.
    ASSERT_TRUE(SimPanel::Open(game));
    HoverEffects fx(this);
    GSBuffer* view = gMainWindow.mainBuffer;
    ASSERT_NE(view, SimPanelInterface()->buffer);
    struct Case {
        const char* name;
        u32 id;
        bool pressedOnIt;     // false: the left button was down before the mouse came over it
        bool onView;          // the held and released messages are given to the view's buffer
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {"well, press on it", kPanelLiveWellId, true, true, {"well"}},
        {"nav, press on it", kPanelNavButtonId, true, true, {"nav screen"}},
        {"nav, pressed on the water and dragged over", kPanelNavButtonId, false, true, {}},
        // Within the strip a held button coming over it takes the mouse.
        {"well, pressed in the strip and dragged over", kPanelLiveWellId, false, false, {"well"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSHotspot* button = FindHotspot(c.id, 0);
        ASSERT_NE(button, nullptr);
        fx.Clear();
        gHotspots.active = nullptr;
        // The mouse over the button, in the strip's buffer, then the same
        // point in the view's.
        gInput.buffer = button->buffer;
        gInput.mouseX = button->x + button->width / 2;
        gInput.mouseY = button->y + button->height / 2;
        i32 viewX = 0, viewY = 0;
        GetMousePosition(view, &viewX, &viewY);
        if (c.pressedOnIt) {
            gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
            EXPECT_EQ(SendHotspotEvent(c.id, GSEV_INSIDE), GSEV_CONSUMED);
            EXPECT_EQ(gHotspots.active, button);
        }
        if (c.onView) {
            gInput.buffer = view;
            gInput.mouseX = viewX;
            gInput.mouseY = viewY;
        }
        const u32 passFlags = c.onView ? 0 : GSEV_INSIDE;
        gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
        SendHotspotEvent(c.id, passFlags);
        const bool holds = !c.effects.empty();
        EXPECT_EQ(gHotspots.active, holds ? button : nullptr);
        EXPECT_EQ(GetButtonFrameOffset(c.id), holds ? 3 : 0);
        gInput.left = GSBUTTON_HELD;
        EXPECT_EQ(SendHotspotEvent(c.id, passFlags) & GSEV_NOTIFY, holds ? GSEV_NOTIFY : 0u);
        EXPECT_EQ(fx.Effects(), c.effects);
        EXPECT_EQ(gHotspots.active, nullptr);
        gInput.left = 0;
        gInput.buffer = button->buffer;
        SendHotspotEvent(c.id, 0);
    }
    // Pressed on the button, released on the water away from it: no click.
    GSHotspot* well = FindHotspot(kPanelLiveWellId, 0);
    fx.Clear();
    gInput.buffer = well->buffer;
    gInput.mouseX = well->x + 1;
    gInput.mouseY = well->y + 1;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    SendHotspotEvent(kPanelLiveWellId, GSEV_INSIDE);
    gInput.buffer = view;
    gInput.mouseX = 0;
    gInput.mouseY = 0;
    gInput.left = GSBUTTON_HELD;
    EXPECT_EQ(SendHotspotEvent(kPanelLiveWellId, 0), 0u);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_TRUE(fx.Effects().empty());
}

TEST_F(SimPanelStripTest, TheStripLooksAsRecorded) {
    // The idle strip at opening (overhand cast, medium rod, trolling motor,
    // the needle at the fixture's heading), then the fight group with the
    // gauge after one pass at a steady strain.
    ASSERT_TRUE(SimPanel::Open(game));
    EXPECT_EQ(StripHash(), 3243808859705790565ull);
    caster.action = 8;
    UpdateSimPanelControls();
    pole.strainGauge[0] = pole.strainGauge[1] = 400.0f;
    SendHotspotEvent(kPanelGaugeId, 0);
    EXPECT_EQ(gSimPanel.gauge.right - gSimPanel.gauge.left, 9);  // a fifth of the steady bar
    EXPECT_EQ(StripHash(), 2270063053084533004ull);
}

}  // namespace
