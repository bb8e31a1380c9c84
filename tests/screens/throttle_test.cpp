// The throttle panel over a boat of its own: the lever's notch table and notches,
// its arrows and their repeat (200 ms, then 100 ms), the keys' repeat
// (250 ms) and their stop at neutral, the dial's directions, and a compass
// turn that started the motor ending on the heading with the motor stopped.
#include "screens/throttle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "applib/anim.h"
#include "fishing/boat.h"
#include "gsa/gsa_writer.h"
#include "support/tempdir.h"

namespace {

class Throttle : public ::testing::Test {
protected:
    void SetUp() override {
        fishing::gBoat = &boat;
        panel.Reset();
        // Nine frames 10 pixels apart from y 20, at x 5..25; the control at y 0.
        GSRect frames[9];
        for (i32 k = 0; k < 9; ++k) frames[k] = GSRect{5, 20 + 10 * k, 20, 10};
        panel.notches = BuildLeverNotches(frames, 9, 0);
    }
    void TearDown() override { fishing::gBoat = nullptr; }
    fishing::Boat boat;
    ThrottlePanel panel;
    static constexpr i32 kH = 140;  // lever height: arrows above 17 and from 123
};

TEST_F(Throttle, NotchTableFromFrameRectangles) {
    const LeverNotches& n = panel.notches;
    const i32 expected[10] = {19, 27, 37, 47, 57, 67, 77, 87, 97, 110};
    for (i32 k = 0; k < 10; ++k) EXPECT_EQ(n.bound[k], expected[k]) << k;
    EXPECT_EQ(n.left, 5);
    EXPECT_EQ(n.right, 25);
    // Relative to the control's top, and the extent over a tenth frame.
    GSRect frames[10];
    for (i32 k = 0; k < 10; ++k) frames[k] = GSRect{5, 120 + 10 * k, 20, 10};
    frames[9] = GSRect{2, 0, 30, 4};
    const LeverNotches m = BuildLeverNotches(frames, 10, 100);
    EXPECT_EQ(m.bound[0], 19);
    EXPECT_EQ(m.left, 2);
    EXPECT_EQ(m.right, 32);

    struct Case {
        i32 y, step;
    };
    for (const Case c : {Case{18, kNoNotch}, Case{19, 4}, Case{26, 4}, Case{27, 3}, Case{56, 1}, Case{57, 0},
                         Case{67, -1}, Case{109, -4}, Case{110, kNoNotch}})
        EXPECT_EQ(LeverNotchAt(n, c.y), c.step) << c.y;
}

TEST_F(Throttle, NotchTableFromAGeneratedLeverAnimation) {
    // A first frame that is not the lever's, then nine lever frames 12
    // pixels apart from y 130 (the control at y 100) and a wider tenth.
    TempDir dir(true);
    gsa::Anim anim;
    anim.frames.push_back(gsa::Frame{0, 0, 50, 50});
    for (i32 k = 0; k < 9; ++k) anim.frames.push_back(gsa::Frame{6, 130 + 12 * k, 20, 12});
    anim.frames.push_back(gsa::Frame{3, 100, 26, 4});
    ASSERT_TRUE(gsa::WriteGsa(dir.Host("lever.gsa"), anim));
    GSAnim* lever = LoadAnim("lever.gsa");
    ASSERT_NE(lever, nullptr);
    const LeverNotches n = LeverNotchesFromAnim(lever, 1, 100);
    const i32 expected[10] = {29, 38, 50, 62, 74, 86, 98, 110, 122, 138};
    for (i32 k = 0; k < 10; ++k) EXPECT_EQ(n.bound[k], expected[k]) << k;
    EXPECT_EQ(n.left, 3);
    EXPECT_EQ(n.right, 29);
    EXPECT_EQ(LeverNotchAt(n, 50), 2);
    // Fewer than nine frames from there: no table.
    const LeverNotches none = LeverNotchesFromAnim(lever, 5, 100);
    EXPECT_EQ(none.bound[9], 0);
    lever->Remove();
}

TEST_F(Throttle, LeverClicksAndArrows) {
    struct Case {
        const char* what;
        i32 from;
        i32 x, y;
        i32 to;
    };
    const Case cases[] = {
        {"up arrow in reverse goes to neutral", -2, 10, 5, 0},
        {"up arrow forward steps up", 1, 10, 5, 2},
        {"up arrow stops at 4", 4, 10, 5, 4},
        {"down arrow forward goes to neutral", 3, 10, 130, 0},
        {"down arrow from neutral steps down", 0, 10, 130, -1},
        {"reverse onto a forward notch stops at neutral", -3, 4, 40, 0},
        {"forward onto a reverse notch stops at neutral", 2, 4, 100, 0},
        {"onto another forward notch", 1, 4, 40, 2},
        {"the neutral band", 3, 20, 65, 0},
        {"right of the lever nothing", 1, 30, 40, 1},
    };
    for (const Case& c : cases) {
        panel.step = c.from;
        panel.dragging = false;
        panel.LeverEvent(c.x, c.y, kH, kLeverPressed | kLeverHeld, 0);
        EXPECT_EQ(panel.step, c.to) << c.what;
        panel.LeverEvent(c.x, c.y, kH, 0, 0);
    }
    EXPECT_EQ(boat.GetMotorKind(), 1);  // the lever works the outboard
}

TEST_F(Throttle, LeverDragFollowsEveryNotch) {
    panel.step = -3;
    panel.LeverEvent(4, 90, kH, kLeverPressed | kLeverHeld, 0);  // the current notch: a drag
    EXPECT_TRUE(panel.dragging);
    panel.LeverEvent(4, 40, kH, kLeverHeld, 16);
    EXPECT_EQ(panel.step, 2);
    EXPECT_FLOAT_EQ(boat.throttle, 5.0f);  // half the outboard's thrust
    EXPECT_EQ(panel.LeverEvent(4, 40, kH, 0, 32), 256u);
    EXPECT_FALSE(panel.dragging);
}

TEST_F(Throttle, LeverArrowRepeatWaits200ThenSteps100) {
    panel.step = -1;
    panel.LeverEvent(10, 5, kH, kLeverPressed | kLeverHeld, 1000);
    EXPECT_EQ(panel.step, 0);
    struct Tick {
        u32 ms;
        i32 step;
    };
    // The repeat starts on the next frame (1016) and runs on from neutral.
    for (const Tick t : {Tick{1016, 0}, Tick{1215, 0}, Tick{1216, 1}, Tick{1315, 1}, Tick{1316, 2},
                         Tick{1416, 3}, Tick{1516, 4}, Tick{1616, 4}}) {
        panel.LeverEvent(10, 5, kH, kLeverHeld, t.ms);
        EXPECT_EQ(panel.step, t.step) << t.ms;
    }
    // Released, the repeat stops; a new hold waits again.
    panel.LeverEvent(10, 130, kH, 0, 1700);
    panel.LeverEvent(10, 130, kH, kLeverPressed | kLeverHeld, 1716);
    EXPECT_EQ(panel.step, 0);
    panel.LeverEvent(10, 130, kH, kLeverHeld, 1732);
    panel.LeverEvent(10, 130, kH, kLeverHeld, 1900);
    EXPECT_EQ(panel.step, 0);
    panel.LeverEvent(10, 130, kH, kLeverHeld, 1932);
    EXPECT_EQ(panel.step, -1);
}

TEST_F(Throttle, KeysRepeatEvery250AndStopAtNeutral) {
    panel.step = -2;
    struct Tick {
        u32 ms;
        u32 key;
        bool held;
        i32 step;
    };
    const Tick ticks[] = {
        {0, 38, true, -1},  {100, 0, true, -1}, {249, 0, true, -1}, {250, 0, true, 0},
        {500, 0, true, 0},  {750, 0, true, 0},  {800, 0, false, 0},  // released
        {816, 38, true, 1}, {1066, 0, true, 2}, {1316, 0, true, 3},
    };
    for (const Tick& t : ticks) {
        ThrottleKeyInput in;
        in.key = t.key;
        in.upHeld = t.held;
        panel.Keys(in, t.ms);
        EXPECT_EQ(panel.step, t.step) << t.ms;
    }
    ThrottleKeyInput stop;
    stop.key = 83;
    boat.SetThrottle(0.75f, 1);
    boat.SetFullRudder(1);
    EXPECT_TRUE(panel.Keys(stop, 2000));
    EXPECT_EQ(panel.step, 0);
    EXPECT_EQ(boat.throttle, 0.0f);
    EXPECT_EQ(boat.GetMotorKind(), 1);
    EXPECT_EQ(boat.rudder, 0.0f);
}

TEST_F(Throttle, DialDirectionsAndHeadings) {
    EXPECT_EQ(ThrottlePanel::DialDirection(0, -30), 0);
    EXPECT_EQ(ThrottlePanel::DialDirection(30, 0), 4);
    EXPECT_EQ(ThrottlePanel::DialDirection(0, 30), 8);
    EXPECT_EQ(ThrottlePanel::DialDirection(-30, 0), 12);
    EXPECT_EQ(ThrottlePanel::DialDirection(0, 20), -1);
    EXPECT_EQ(ThrottlePanel::DialDirection(0, 51), -1);
    const f32 step = 0.3926991f;
    struct Case {
        f32 heading;
        i32 direction;
    };
    for (const Case c : {Case{0, 0}, Case{step, 15}, Case{-step, 1}, Case{-17 * step, 1}, Case{6.27f, 0},
                         Case{8 * step, 8}, Case{40 * step, 8}})
        EXPECT_EQ(ThrottlePanel::DirectionOfHeading(c.heading), c.direction) << c.heading;
}

TEST_F(Throttle, TurnFromAStoppedBoatEndsOnTheHeadingAndStopsTheMotor) {
    ThrottleKeyInput right;
    right.key = 39;
    right.rightHeld = true;
    EXPECT_TRUE(panel.Keys(right, 0));
    EXPECT_TRUE(panel.turning);
    EXPECT_EQ(panel.target, 1);
    EXPECT_FLOAT_EQ(boat.throttle, 10.0f);  // the outboard started at full
    EXPECT_EQ(boat.GetMotorKind(), 1);
    EXPECT_GT(boat.rudder, 0.0f);
    EXPECT_TRUE(panel.leverReset);
    // The lever shows neutral at its next event.
    panel.step = 3;
    panel.LeverEvent(100, 100, kH, 0, 0);
    EXPECT_EQ(panel.step, 0);

    // Not yet there: still turning with full rudder.
    boat.speed = 2;
    boat.rotation.z = 6.1f;
    boat.rudder = 0.0f;
    panel.Compass(false, 0);
    EXPECT_TRUE(panel.turning);
    EXPECT_GT(boat.rudder, 0.0f);
    // Within 0.07 of the target's heading: the turn ends exactly on it.
    boat.rotation.z = 5.9f;
    panel.Compass(false, 0);
    EXPECT_FALSE(panel.turning);
    EXPECT_FLOAT_EQ(boat.rotation.z, 15 * 0.3926991f);
    EXPECT_EQ(panel.current, 1);
    EXPECT_EQ(boat.rudder, 0.0f);
    EXPECT_EQ(boat.throttle, 0.0f);
    EXPECT_EQ(boat.GetMotorKind(), 1);
    // A turn of a moving boat leaves the motor alone at its end.
    boat.SetThrottle(0.5f, 1);
    panel.DialPress(0);
    EXPECT_NE(boat.rudder, 0.0f);
    boat.rotation.z = 6.27f;
    panel.Compass(false, 0);
    EXPECT_FALSE(panel.turning);
    EXPECT_EQ(boat.rudder, 0.0f);
    EXPECT_FLOAT_EQ(boat.throttle, 5.0f);
}

}  // namespace
