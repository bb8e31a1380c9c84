// How a fish moves: the motion step (turn limit, drag, gravity, the bottom
// and the surface), the shallow-water escape, spacing and scenery pushes,
// cover, the hover, the body's attitude, the swim animation and the shadow,
// on a fake lake whose depth each test chooses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "fishing_fixture.h"
#include "lure_fixture.h"
#include "mkdata/mkdata.h"
#include "support/fresh_state.h"
#include "world/object.h"

namespace fishing {
namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;

// What the fake lake and fight answer.
struct FakeWorld {
    std::function<f32(f32, f32)> depth = [](f32, f32) { return 5.0f; };
    f32 level = 0.0f;
    f32 lowest = 0.0f, highest = 0.0f;
    bool transparent = false;
};
FakeWorld gWorld;

// The fake lake's water, which every fish of these tests swims in.
class FakeWater : public FishWater {
public:
    f32 DepthAt(f32 x, f32 y) const override { return gWorld.depth(x, y); }
    f32 Level() const override { return gWorld.level; }
    void HeightRange(f32* lowest, f32* highest) const override {
        *lowest = gWorld.lowest;
        *highest = gWorld.highest;
    }
    bool Transparent() const override { return gWorld.transparent; }
};
const FakeWater kFakeWater;

f32 Length(const Point3F& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class FishMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        world::ResetSceneObjectsForTesting();
        gWorld = FakeWorld{};
        gFight = FightValues{};
        gFishHooks = FishHooks{};
        boat_.position = Point3F{0, 0, 0};
        gBoat = &boat_;
        gFishRandom.state = 7;
        gActiveFish = nullptr;
        gFishSenses = FishSenses{};
        gLure = nullptr;
        gPole = nullptr;
    }
    void TearDown() override {
        fish_.clear();
        scenery_.clear();
        lure_.reset();
        pole_.reset();
        gLure = nullptr;
        gPole = nullptr;
        gBoat = nullptr;
        gActiveFish = nullptr;
        gAppCareerHooks = careerHooks_;
        gFishHooks = FishHooks{};
        gFight = FightValues{};
        world::ResetSceneObjectsForTesting();
    }

    // A fish without a shape at the point, radius 0.3, moving at velocity,
    // in the water (its body a hand under the surface), ready for a step of dt.
    Fish* MakeFish(Point3F at, Point3F velocity = {0, 0, 0}, f32 dt = 0.05f) {
        fish_.push_back(std::make_unique<Fish>());
        Fish* f = fish_.back().get();
        f->water = &kFakeWater;
        f->radius = 0.3f;
        f->position = f->previousPosition = at;
        f->velocity = f->previousVelocity = velocity;
        f->speed = Length(velocity);
        f->frameStep = dt;
        f->top = f->bottom = at.z;
        f->waterHeight = 0.0f;
        f->state = FishState::kSwim;
        if (velocity.x != 0 || velocity.y != 0) f->rotation.z = std::atan2(-velocity.x, velocity.y);
        return f;
    }
    // A scenery object on a registered box shape, in the wet scenery list.
    world::Object* MakeScenery(const char* shape, Point3F at, u32 flags = 0) {
        scenery_.push_back(std::make_unique<world::Object>(shape));
        world::Object* o = scenery_.back().get();
        o->position = at;
        o->objectFlags |= flags;
        o->InsertInList(&world::WetSceneryList);
        o->UpdateTransform();
        return o;
    }

    const AppCareerHooks careerHooks_ = gAppCareerHooks;
    FreshState<SessionFacts> freshSession_{gSession};
    std::vector<std::unique_ptr<Fish>> fish_;
    std::vector<std::unique_ptr<world::Object>> scenery_;
    std::unique_ptr<Lure> lure_;
    std::unique_ptr<Pole> pole_;
    Boat boat_;
};

// ---- angles and the bottom ----------------------------------------------------------------

TEST(FishMotionAngles, ApproachAngleTakesTheShorterWayAndSnaps) {
    struct Case {
        f32 angle, target, step, expected;
    } cases[] = {
        {0.0f, 1.0f, 0.25f, 0.25f},    // a step toward the target
        {0.0f, -1.0f, 0.25f, -0.25f},
        {0.0f, 0.2f, 0.25f, 0.2f},     // within a step: snaps
        {3.0f, -3.0f, 0.1f, 3.1f},     // across pi, not back through 0
        {-3.0f, 3.0f, 0.1f, -3.1f},
        {1.0f, 1.0f, 0.0f, 1.0f},      // no step, already there
        {0.5f, 1.0f, 0.0f, 0.5f},      // no step: stays
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ApproachAngle(c.angle, c.target, c.step), c.expected, 1e-5f) << c.angle << " -> " << c.target;
}

TEST_F(FishMotionTest, BottomHeightIsTheLevelLessTheDepthThere) {
    gWorld.level = 30.0f;
    gWorld.depth = [](f32 x, f32) { return x; };
    EXPECT_FLOAT_EQ(BottomHeightAt(kFakeWater, Point3F{4.0f, 0, 0}), 26.0f);
    EXPECT_FLOAT_EQ(BottomHeightAt(kFakeWater, Point3F{-1.0f, 0, 0}), 31.0f);  // dry ground above the level
}

// ---- the motion step ----------------------------------------------------------------------

TEST_F(FishMotionTest, DragSolvesTheQuadraticAndAFrameOfNoTimeMovesNothing) {
    for (f32 dt : {0.1f, 0.033f, 0.0f}) {
        Fish* f = MakeFish({0, 0, -2}, {0, 1.0f, 0}, dt);
        f->Move();
        if (dt == 0.0f) {
            EXPECT_FLOAT_EQ(f->velocity.y, 1.0f);
            EXPECT_FLOAT_EQ(f->position.y, 0.0f);
            EXPECT_FALSE(std::isnan(f->rotation.z));
            continue;
        }
        const f32 s = f->velocity.y;
        EXPECT_NEAR(1.25f * s * s * dt + s, 1.0f, 1e-5f) << dt;
        EXPECT_LT(s, 1.0f);
        EXPECT_NEAR(f->position.y, s * dt, 1e-6f);
        EXPECT_FLOAT_EQ(f->speed, s);
    }
}

TEST_F(FishMotionTest, TheForceIsBentByTheTurnLimitAndBackwardPullsBySpeed) {
    // Velocity along +y, one step of 0.05 s: the direction of the new velocity
    // is that of previous velocity + bent force x dt (drag only shortens it).
    struct Case {
        const char* what;
        f32 speed;
        Point3F force;
        Point3F pushed;  // previous velocity + bent force x 0.05
    } cases[] = {
        // 0.1 x 20 / 1^2 = 2: the sideways part halves to 10, forward grows to sqrt(300).
        {"turn limited", 1.0f, {20, 0, 0}, {0.5f, 1.0f + 17.320508f * 0.05f, 0}},
        // Within the limit (0.1 x 5 / 1 = 0.5) the force is kept.
        {"gentle turn kept", 1.0f, {5, 0, 0}, {0.25f, 1.0f, 0}},
        // A pull backward at speed turns the fish instead of braking it.
        {"backward at speed turns", 1.0f, {0.5f, -10, 0}, {0.5f, 1.0f + 0.5f * 0.05f, 0}},
        // Slower than 0.203125 the same pull brakes it and does not turn it.
        {"backward when slow brakes", 0.1f, {0.5f, -10, 0}, {0.0f, 0.1f - 10.0125f * 0.05f, 0}},
        // All but still: half the force along the heading (here +y), whatever its direction.
        {"still fish goes along its heading", 0.0f, {5, 0, 0}, {0.0f, 2.5f * 0.05f, 0}},
    };
    for (const Case& c : cases) {
        Fish* f = MakeFish({0, 0, -2}, {0, c.speed, 0}, 0.05f);
        f->desiredVelocity = c.force;
        f->Move();
        const Point3F v = f->velocity;
        const f32 lv = Length(v), lp = Length(c.pushed);
        ASSERT_GT(lv, 0.0f) << c.what;
        EXPECT_NEAR(v.x / lv, c.pushed.x / lp, 1e-4f) << c.what;
        EXPECT_NEAR(v.y / lv, c.pushed.y / lp, 1e-4f) << c.what;
        EXPECT_NEAR(v.z, 0.0f, 1e-6f) << c.what;
    }
}

TEST_F(FishMotionTest, AChaseUpCloseIsNotTurnLimited) {
    // Desired velocity and steering add up; up close to the lure the chase's
    // force goes in unbent, farther off the turn limit halves its side part.
    for (bool close : {false, true}) {
        Fish* f = MakeFish({0, 0, -2}, {0, 1.0f, 0}, 0.05f);
        f->state = FishState::kFollow;
        f->senseRadius = 3.0f;
        gFishSenses.lureRange = close ? 0.5f : 2.0f;  // close range is 1.0
        f->desiredVelocity = Point3F{12.0f, 0, 0};
        f->steering = Point3F{8.0f, 0, 0};
        f->Move();
        const Point3F pushed = close ? Point3F{1.0f, 1.0f, 0} : Point3F{0.5f, 1.0f + 17.320508f * 0.05f, 0};
        EXPECT_NEAR(f->velocity.x / f->velocity.y, pushed.x / pushed.y, 1e-4f) << close;
    }
}

TEST_F(FishMotionTest, OutOfTheWaterAFishFallsAtGravity) {
    // Hooked, so that nothing holds it under the surface.
    Fish* f = MakeFish({0, 0, 10.0f}, {0, 0, 0}, 0.1f);
    f->state = FishState::kHooked;
    f->stamina = 100.0f;
    for (i32 frame = 0; frame < 10; ++frame) {
        f->previousPosition = f->position;
        f->previousVelocity = f->velocity;
        f->top = f->bottom = f->position.z;
        f->Move();
    }
    EXPECT_NEAR(f->velocity.z, -9.8f, 1e-4f);  // one second of falling
    EXPECT_NEAR(f->position.z, 10.0f - 9.8f * (0.1f * 0.1f) * 55.0f, 1e-3f);

    // Over dry ground the fish keeps no speed of its own.
    gWorld.depth = [](f32, f32) { return -1.0f; };
    Fish* g = MakeFish({0, 0, 3.0f}, {3.0f, 0, 0}, 0.1f);
    g->state = FishState::kHooked;
    g->Move();
    EXPECT_FLOAT_EQ(g->velocity.x, 0.0f);
    EXPECT_NEAR(g->velocity.z, -0.98f, 1e-5f);
}

TEST_F(FishMotionTest, AFishHangingOnAShortLineFlapsAtTheMiddleOfItsTailBeat) {
    pole_ = std::make_unique<Pole>();
    gPole = pole_.get();
    gPole->rodTip = Point3F{0, 0, 2.0f};
    struct Case {
        const char* what;
        i32 weight;
        f32 before, now;   // sequence time two frames ago and last frame (middle 400)
        f32 lineOut;
        f32 previousVz;
        f32 expectVx, expectVz;
    } cases[] = {
        {"forward swing", 50, 300, 500, 1.0f, 0.0f, 10.0f * 0.1f, -0.98f * 1.25f},
        {"back swing", 50, 500, 300, 1.0f, 0.0f, -10.0f * 0.1f, -0.98f * 1.25f},
        {"no crossing", 50, 300, 350, 1.0f, 0.0f, 0.0f, -0.98f * 1.25f},
        {"light fish pushes at least 5", 10, 300, 500, 1.0f, 0.0f, 5.0f * 0.1f, -0.98f * 1.25f},
        {"heavy fish pushes at most 20", 500, 300, 500, 1.0f, 0.0f, 20.0f * 0.1f, -0.98f * 1.25f},
        {"rising is halved", 50, 300, 350, 1.0f, 3.0f, 0.0f, (3.0f - 0.98f) * 0.5f},
        // More line out than the tip stands above the water: not hanging, plain fall.
        {"long line", 50, 300, 500, 2.5f, 0.0f, 0.0f, -0.98f},
    };
    for (const Case& c : cases) {
        Fish* f = MakeFish({0, 0, 1.0f}, {0, 0, c.previousVz}, 0.1f);
        f->state = FishState::kHooked;
        f->stamina = 100.0f;
        f->weight = c.weight;
        f->previousAnimationPosition = c.before;
        f->time = c.now;
        gPole->lineOut = c.lineOut;
        f->Move();
        EXPECT_NEAR(f->velocity.x, c.expectVx, 1e-4f) << c.what;
        EXPECT_NEAR(f->velocity.z, c.expectVz, 1e-4f) << c.what;
    }
}

TEST_F(FishMotionTest, APartlyEmergedFishFeelsLessForceAndSomeGravity) {
    // Body from -1 to 1 with the surface at 0: f = 0.5, g = (1 - 0) / (1 - (-1/3)) = 0.75.
    Fish* f = MakeFish({0, 0, 0.0f}, {0, 0, 0}, 0.1f);
    f->state = FishState::kHooked;
    f->stamina = 100.0f;
    f->top = 1.0f;
    f->bottom = -1.0f;
    f->Move();
    const f32 pushed = 9.8f * 0.75f * 0.75f * 0.1f;
    const f32 s = -f->velocity.z;
    EXPECT_NEAR(1.25f * s * s * 0.1f + s, pushed, 1e-4f);

    // An exhausted hooked fish pulled down keeps no sinking speed and gets no gravity.
    Fish* g = MakeFish({0, 0, 0.0f}, {0, 0, -3.0f}, 0.1f);
    g->speed = 0.0f;
    g->rotation.x = -kPi / 2;  // nose down: the still fish's force goes straight down
    g->state = FishState::kHooked;
    g->stamina = 0.0f;
    g->top = 1.0f;
    g->bottom = -1.0f;
    g->desiredVelocity = Point3F{0, 0, -4.0f};
    g->Move();
    const f32 push = 2.0f * 0.25f * 0.1f;  // half of 4 along the nose, x f^2, x dt
    const f32 t = -g->velocity.z;
    EXPECT_NEAR(1.25f * t * t * 0.1f + t, push, 1e-4f);
}

TEST_F(FishMotionTest, TheBottomLiftsAFishAndTheSurfaceHoldsItUnder) {
    gWorld.depth = [](f32, f32) { return 2.0f; };  // bottom at -2
    struct Case {
        const char* what;
        i32 fishType;
        f32 z, vz;
        f32 expectZ, expectVz;
    } cases[] = {
        {"below the bottom: lifted, sinking stopped", 0, -2.5f, -1.0f, -2.0f, 0.0f},
        {"type 3 within 0.02: left", 3, -2.01f, 0.0f, -2.01f, 0.0f},
        {"type 3 deeper: lifted to 0.02 under", 3, -2.5f, 0.0f, -2.02f, 0.0f},
        {"in the water column: free", 0, -1.0f, 0.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Fish* f = MakeFish({0, 0, c.z}, {0, 0, c.vz}, 0.0f);
        f->fishType = c.fishType;
        f->desiredVelocity = Point3F{0, 0, -1.0f};
        f->speed = 0.0f;
        f->Move();
        EXPECT_NEAR(f->position.z, c.expectZ, 1e-5f) << c.what;
        EXPECT_NEAR(f->velocity.z, c.expectVz, 1e-5f) << c.what;
        if (c.expectZ != c.z) {
            EXPECT_GE(f->desiredVelocity.z, 0.0f) << c.what;
        }
    }

    // The lowest surface at -0.1: free fish are kept under it; the hooked fish
    // and the active fish with the lure close are not.
    gWorld.lowest = -0.1f;
    struct Surface {
        const char* what;
        i32 state;
        bool active;
        f32 lureRange;
        f32 expectZ;
    } surfaces[] = {
        {"free fish", FishState::kSwim, false, 5.0f, -0.1f},
        {"hooked fish", FishState::kHooked, false, 5.0f, 0.5f},
        {"active fish, lure close", FishState::kFollow, true, 0.2f, 0.5f},
        {"active fish, lure far", FishState::kFollow, true, 2.0f, -0.1f},
    };
    for (const Surface& c : surfaces) {
        Fish* f = MakeFish({0, 0, 0.5f}, {0, 0, 1.0f}, 0.0f);
        f->state = c.state;
        f->stamina = 100.0f;
        f->senseRadius = 3.0f;
        f->waterHeight = 1.0f;
        gFishSenses.lureRange = c.lureRange;
        gActiveFish = c.active ? f : nullptr;
        f->Move();
        EXPECT_NEAR(f->position.z, c.expectZ, 1e-5f) << c.what;
        if (c.expectZ < 0.5f) {
            EXPECT_LE(f->velocity.z, 0.0f) << c.what;
        }
        // Under the local water height (1.0) either way: drawn only from below.
        EXPECT_NE(f->objectFlags & world::ObjectFlag::kUnderwaterOnly, 0u) << c.what;
        gActiveFish = nullptr;
    }
    Fish* above = MakeFish({0, 0, 0.5f}, {0, 0, 0}, 0.0f);
    above->state = FishState::kHooked;
    above->waterHeight = 0.2f;
    above->objectFlags |= world::ObjectFlag::kUnderwaterOnly;
    above->Move();
    EXPECT_EQ(above->objectFlags & world::ObjectFlag::kUnderwaterOnly, 0u);
}

TEST_F(FishMotionTest, AStrikingFishIsHeldAtTheLureForTheHandOverFrame) {
    lure_ = std::make_unique<Lure>();
    gLure = lure_.get();
    gLure->position = Point3F{4.0f, 5.0f, -1.0f};
    for (i32 counter : {2, 1, 0}) {
        gFight.handOver = counter;
        Fish* f = MakeFish({0, 0, -1.0f}, {0, 1.0f, 0}, 0.05f);
        f->state = FishState::kHooked;
        f->stamina = 100.0f;
        f->Move();
        if (counter == 1) {
            EXPECT_FLOAT_EQ(f->position.x, 4.0f);
            EXPECT_FLOAT_EQ(f->position.y, 5.0f);
        } else {
            EXPECT_FLOAT_EQ(f->position.x, 0.0f) << counter;
        }
    }
}

// ---- shallow water ------------------------------------------------------------------------

TEST_F(FishMotionTest, AFishHeadingIntoTheShallowsTurnsTowardDeeperWater) {
    constexpr f32 kEscape = 1.25f * 10.5625f * 0.5f;  // 6.6 m/s
    struct Case {
        const char* what;
        std::function<f32(f32, f32)> depth;
        Point3F velocity;
        i32 state;
        f32 stamina;
        bool shallow;
        Point3F desired;
    } cases[] = {
        {"slope up toward -x", [](f32 x, f32) { return 0.5f + x; }, {-1, 0, 0}, FishState::kSwim, 0, true,
         {kEscape, 0, 0}},
        {"deeper only 6 m ahead", [](f32 x, f32) { return x >= 6.0f ? 3.0f : 0.3f; }, {0, 1, 0}, FishState::kSwim, 0,
         true, {kEscape, 0, 0}},
        {"deeper only 6 m behind", [](f32 x, f32) { return x <= -6.0f ? 3.0f : 0.3f; }, {0, 1, 0}, FishState::kSwim, 0,
         true, {-kEscape, 0, 0}},
        {"slope on both axes", [](f32 x, f32 y) { return 0.3f + x + y; }, {-1, -1, 0}, FishState::kSwim, 0, true,
         {kEscape / std::sqrt(2.0f), kEscape / std::sqrt(2.0f), 0}},
        {"hooked and tired: x 0.4", [](f32 x, f32) { return 0.5f + x; }, {-1, 0, 0}, FishState::kHooked, 100.0f, true,
         {kEscape * 0.4f, 0, 0}},
        {"hooked and fresh: at most x 2", [](f32 x, f32) { return 0.5f + x; }, {-1, 0, 0}, FishState::kHooked, 5000.0f,
         true, {kEscape * 2.0f, 0, 0}},
        {"flat shallows: nowhere to go", [](f32, f32) { return 0.3f; }, {0, 1, 0}, FishState::kSwim, 0, true,
         {0, 9, 0}},
        {"deep enough ahead", [](f32, f32) { return 0.61f; }, {0, 1, 0}, FishState::kSwim, 0, false, {0, 9, 0}},
    };
    for (const Case& c : cases) {
        gWorld.depth = c.depth;
        Fish* f = MakeFish({0, 0, -0.2f}, c.velocity);
        f->state = c.state;
        f->stamina = c.stamina;
        f->desiredVelocity = Point3F{0, 9, 0};
        f->steering = Point3F{1, 1, 1};
        EXPECT_EQ(f->EscapeShallows(), c.shallow) << c.what;
        EXPECT_NEAR(f->desiredVelocity.x, c.desired.x, 1e-4f) << c.what;
        EXPECT_NEAR(f->desiredVelocity.y, c.desired.y, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(f->desiredVelocity.z, 0.0f) << c.what;
        const bool turned = c.desired.y != 9;
        EXPECT_EQ(f->steering.x, turned ? 0.0f : 1.0f) << c.what;
    }
}

// ---- spacing ------------------------------------------------------------------------------

TEST_F(FishMotionTest, FishPartSidewaysOnlyFromTheFishBeforeThem) {
    // The newer fish stands first in the list: only the older one is pushed.
    Fish* older = MakeFish({10, 10, -2}, {0, 1, 0});
    Fish* newer = MakeFish({10.1f, 10, -2}, {0, 1, 0});
    older->SeparateFromFish();
    newer->SeparateFromFish();
    // Away from the newer fish is -x; a quarter turn toward the course (+y): (0, 0.5).
    EXPECT_NEAR(older->steering.x, 0.0f, 1e-6f);
    EXPECT_NEAR(older->steering.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(Length(newer->steering), 0.0f);

    struct Case {
        const char* what;
        Point3F other;
        bool pushed;
    } cases[] = {
        {"closer than half the radii", {10.25f, 10, -2}, true},
        {"within the box, past half", {10.4f, 10, -2}, false},
        {"one axis outside the box", {10.1f, 10, -2.7f}, false},
        {"on the same point", {10, 10, -2}, false},
    };
    for (const Case& c : cases) {
        fish_.clear();
        Fish* a = MakeFish({10, 10, -2}, {0, -1, 0});
        MakeFish(c.other);
        a->SeparateFromFish();
        EXPECT_EQ(Length(a->steering) > 0.0f, c.pushed) << c.what;
        if (c.pushed) {
            EXPECT_NEAR(Length(a->steering), 0.5f, 1e-5f) << c.what;
        }
    }
}

TEST_F(FishMotionTest, AHookedFishScaresIdleFishNearIt) {
    struct Case {
        const char* what;
        i32 otherState;
        f32 distance;
        i32 skill;
        f32 setting;  // 0: not scared
    } cases[] = {
        {"idle, near", FishState::kIdle, 0.5f, 0, 1.625f},
        {"idle, a metre off", FishState::kIdle, 1.1f, 1, 0.8125f},
        {"swimming", FishState::kSwim, 0.5f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        fish_.clear();
        gSession.player.skillLevel = c.skill;
        Fish* hooked = MakeFish({10, 10, -2});
        hooked->radius = 0.6f;
        hooked->state = FishState::kHooked;
        hooked->baseSenseRadius = 5.0f;
        Fish* other = MakeFish({10 + c.distance, 10, -2}, {0, 0, 0});
        other->radius = 0.6f;
        other->state = c.otherState;
        other->senseRadius = 4.0f;
        other->rotation.z = kPi / 2;  // heading -x
        hooked->SeparateFromFish();
        if (c.setting == 0.0f) {
            EXPECT_EQ(other->alertness, 0) << c.what;
            continue;
        }
        EXPECT_EQ(other->alertness, -500) << c.what;
        EXPECT_EQ(other->mode, FishMode::kFleeing) << c.what;
        EXPECT_EQ(other->requestedState, FishState::kSwim) << c.what;
        EXPECT_GE(other->timer, 0);
        EXPECT_LT(other->timer, 10000);
        EXPECT_FLOAT_EQ(other->senseRadius, c.skill > 0 ? 3.2f : 4.0f) << c.what;
        EXPECT_NEAR(other->desiredVelocity.x, -1.25f * c.setting * c.setting, 1e-5f) << c.what;
    }
}

// ---- scenery ------------------------------------------------------------------------------

TEST_F(FishMotionTest, SceneryPushesAFishAwayOrAsideByItsHeight) {
    fishtest::RegisterShape("fm_tall.qvx", {-1, -1, -2}, {1, 1, 2}, -1);
    fishtest::RegisterShape("fm_low.qvx", {-1, -1, -1}, {1, 1, 1}, -1);
    const f32 kPush = 1.25f * 10.5625f / 0.2f;  // fish centre 0.2 m from the box's face
    struct Case {
        const char* what;
        const char* shape;
        u32 flags;
        bool includeFlagged;
        i32 state;
        bool touched;
        Point3F steering;
    } cases[] = {
        {"tall: straight away, an eighth", "fm_tall.qvx", 0, false, FishState::kSwim, true, {kPush * 0.125f, 0, 0}},
        {"tall, hooked: the whole push", "fm_tall.qvx", 0, false, FishState::kHooked, true, {kPush, 0, 0}},
        {"low: aside, toward the course", "fm_low.qvx", 0, false, FishState::kSwim, true, {0, kPush * 0.125f, 0}},
        {"soft obstacle ignored", "fm_tall.qvx", world::ObjectFlag::kSoftObstacle, false, FishState::kSwim, false,
         {0, 0, 0}},
        {"soft obstacle when asked", "fm_tall.qvx", world::ObjectFlag::kSoftObstacle, true, FishState::kSwim, true,
         {kPush * 0.125f, 0, 0}},
        {"hidden ignored", "fm_tall.qvx", world::ObjectFlag::kHidden, true, FishState::kSwim, false, {0, 0, 0}},
        {"not drawn ignored", "fm_tall.qvx", world::ObjectFlag::kNoDraw, true, FishState::kSwim, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        scenery_.clear();
        fish_.clear();
        world::Object* rock = MakeScenery(c.shape, {10, 10, -2}, c.flags);
        Fish* f = MakeFish({11.2f, 10, -2}, {0, 1, 0});
        f->state = c.state;
        EXPECT_EQ(f->AvoidScenery(c.includeFlagged), c.touched ? rock : nullptr) << c.what;
        EXPECT_NEAR(f->steering.x, c.steering.x, 1e-3f) << c.what;
        EXPECT_NEAR(f->steering.y, c.steering.y, 1e-3f) << c.what;
    }
    // Out of reach of the box.
    scenery_.clear();
    fish_.clear();
    MakeScenery("fm_tall.qvx", {10, 10, -2});
    Fish* far = MakeFish({11.4f, 10, -2});
    EXPECT_EQ(far->AvoidScenery(true), nullptr);
}

TEST_F(FishMotionTest, LongStructuresAreTestedAtTheirTwoFixedLegs) {
    fishtest::RegisterShape("fm_bridge.qvx", {-30, -5, -3}, {30, 5, 3}, -1);
    for (f32 across : {2.328f, -1.598f, 0.0f}) {
        scenery_.clear();
        fish_.clear();
        world::Object* bridge = MakeScenery("fm_bridge.qvx", {100, 100, -1}, 1u << 9);
        bridge->radius = 40.0f;
        Fish* f = MakeFish({100 + 22.263f + 0.4f, 100 + across, -2}, {0, 1, 0});
        const bool leg = across != 0.0f;
        EXPECT_EQ(f->AvoidScenery(false), leg ? bridge : nullptr) << across;
        if (leg) {
            EXPECT_GT(Length(f->steering), 0.0f);
        }
    }
}

// ---- cover --------------------------------------------------------------------------------

TEST_F(FishMotionTest, CoverIsTheNearestSuitableObjectNearTheBoat) {
    fishtest::RegisterShape("fm_cover.qvx", {-1, -1, -1}, {1, 1, 1}, -1);
    gWorld.depth = [](f32 x, f32) { return x < -1.0f ? 0.5f : 5.0f; };  // shallow to the west
    boat_.position = Point3F{0, 0, 0};
    world::Object* weed = MakeScenery("fm_cover.qvx", {3, 1, -3}, world::ObjectFlag::kSoftObstacle);
    world::Object* stump = MakeScenery("fm_cover.qvx", {6, 1, -3});
    // Not cover: out past 45.72 m from the boat in x, in shallow water, or
    // standing out of the water while reaching below it.
    MakeScenery("fm_cover.qvx", {2, 46.0f, -3});
    MakeScenery("fm_cover.qvx", {-2, 0, -3});
    MakeScenery("fm_cover.qvx", {1, 1, 1}, world::ObjectFlag::kReachesBelowWater);
    struct Case {
        i32 species;
        world::Object* expected;
    } cases[] = {
        {0, weed},      // Largemouth Bass: any
        {4, weed},      // Northern Pike: soft only
        {17, stump},    // Walleye: hard only
        {2, nullptr},   // White Bass: none
        {33, nullptr},  // no species
    };
    for (const Case& c : cases) {
        Fish* f = MakeFish({2, 0, -2});
        f->species = c.species;
        f->cover = stump;
        f->FindCover();
        EXPECT_EQ(f->cover, c.expected) << c.species;
    }
    // Away from the boat nothing qualifies.
    boat_.position = Point3F{300, 0, 0};
    Fish* lone = MakeFish({2, 0, -2});
    lone->FindCover();
    EXPECT_EQ(lone->cover, nullptr);
}

TEST_F(FishMotionTest, CoverPointsStayInTheWaterColumnAndTheSeasonsDepth) {
    fishtest::RegisterShape("fm_stump.qvx", {-1, -1, -1}, {1, 1, 1}, -1);
    struct Case {
        const char* what;
        f32 depth;
        u32 flags;
        f32 z;
    } cases[] = {
        {"hard cover in 4 m", 4.0f, 0, -3.0f},
        {"weed bed in 4 m", 4.0f, world::ObjectFlag::kSoftObstacle, -3.0f},
        {"deeper than the season allows", 30.0f, 0, -29.0f},
        {"in water shallower than the fish", 0.2f, 0, -0.1f},
        {"standing out of the water", 4.0f, 0, 1.0f},
    };
    for (const Case& c : cases) {
        gWorld.depth = [d = c.depth](f32, f32) { return d; };
        scenery_.clear();
        world::Object* cover = MakeScenery("fm_stump.qvx", {20, 20, c.z}, c.flags);
        cover->scaleX = cover->scaleY = cover->scaleZ = 1.0f;
        Fish* f = MakeFish({0, 0, -1});
        for (i32 draw = 0; draw < 40; ++draw) {
            f->PickCoverPoint(cover);
            const Point3F p = f->coverPoint;
            const f32 floor = -c.depth + 0.15f, ceiling = -0.15f;
            if (c.depth > 20.0f) {
                EXPECT_LE(p.z, -20.0f) << c.what;
                EXPECT_GE(p.z, -20.9144f - 1e-4f) << c.what;
            } else if (floor <= ceiling) {
                EXPECT_GE(p.z, floor - 1e-4f) << c.what;
                EXPECT_LE(p.z, ceiling + 1e-4f) << c.what;
            } else {
                EXPECT_FLOAT_EQ(p.z, ceiling) << c.what;  // the surface bound wins
            }
            const f32 out = std::hypot(p.x - 20.0f, p.y - 20.0f);
            if (c.flags == 0 && c.z < 0) {
                // Round the stump at its diagonal plus the fish's radius.
                EXPECT_NEAR(out, std::sqrt(8.0f) + 0.3f, 1e-3f) << c.what;
            } else {
                EXPECT_LE(out, std::sqrt(8.0f) * 1.25f + 1e-3f) << c.what;
            }
        }
    }
}

// ---- hover --------------------------------------------------------------------------------

TEST_F(FishMotionTest, AnIdleFishBobsOutAndBackInCyclesOfHalfASecondToOneAndAHalf) {
    Fish* f = MakeFish({5, 5, -2}, {0.3f, 0.2f, 0});
    f->state = FishState::kIdle;
    f->rotation.x = 0.5f;
    f->Hover();
    EXPECT_EQ(f->hoverMode, 1);
    EXPECT_FLOAT_EQ(Length(f->velocity), 0.0f);
    EXPECT_FLOAT_EQ(Length(f->desiredVelocity), 0.0f);
    EXPECT_FLOAT_EQ(f->speed, 0.0f);
    EXPECT_NE(f->objectFlags & world::ObjectFlag::kUnderwaterOnly, 0u);
    const Point3F origin = f->hoverOrigin;
    EXPECT_FLOAT_EQ(origin.x, 5.0f);

    i32 switches = 0, lastMode = f->hoverMode;
    f32 farthest = 0;
    for (i32 frame = 0; frame < 400; ++frame) {  // 20 s of 50 ms frames
        f->hoverClock += 50;
        f->Hover();
        if (f->hoverMode != lastMode) {
            ++switches;
            EXPECT_GE(f->hoverLength, 500);
            EXPECT_LT(f->hoverLength, 1500);
            // A new drift starts at the origin.
            if (f->hoverMode == 1) {
                EXPECT_NEAR(Length(Point3F{f->position.x - origin.x, f->position.y - origin.y, 0}), 0.0f, 1e-5f);
            }
            lastMode = f->hoverMode;
        }
        farthest = std::max(farthest, std::hypot(f->position.x - origin.x, f->position.y - origin.y));
    }
    EXPECT_GE(switches, 400 * 50 / 1500);
    EXPECT_LE(switches, 400 * 50 / 500 + 1);
    EXPECT_GT(farthest, 0.0f);
    EXPECT_LE(farthest, 1.3333e-5f * 1500.0f);
    EXPECT_LT(std::fabs(f->rotation.x), 0.5f);  // the pitch dies away

    // The surface is never broken.
    gWorld.lowest = -2.0f;
    f->Hover();
    EXPECT_LE(f->position.z, -2.0f + 1e-5f);
}

TEST_F(FishMotionTest, AHoveringFishIsStartledWhenTheLureTouchesIt) {
    for (const mkdata::Item& item : mkdata::SampleFishItems())
        if (item.name == "largemth1.qvx" || item.name == "bluegill.qvx") luretest::RegisterBytes(item.name, item.data);
    lure_ = std::make_unique<Lure>("bluegill.qvx");
    gLure = lure_.get();
    gSession.player.skillLevel = 1;
    struct Case {
        const char* what;
        Point3F lure;
        bool startled;
    } cases[] = {
        {"lure through the body", {10.05f, 10.2f, -2.0f}, true},
        {"lure a little way off", {11.0f, 10.0f, -2.0f}, false},
        {"lure well away", {30.0f, 30.0f, -2.0f}, false},
    };
    for (const Case& c : cases) {
        fish_.push_back(std::make_unique<Fish>("largemth1.qvx"));
        Fish* f = fish_.back().get();
        f->water = &kFakeWater;
        f->position = Point3F{10, 10, -2};
        f->radius = 0.5f;
        f->state = FishState::kIdle;
        f->requestedState = -1;
        f->senseRadius = 4.0f;
        gLure->position = c.lure;
        gLure->UpdateTransform();
        f->Hover();
        EXPECT_EQ(f->mode == FishMode::kFleeing, c.startled) << c.what;
        if (!c.startled) continue;
        EXPECT_EQ(f->requestedState, FishState::kSwim);
        EXPECT_FLOAT_EQ(f->senseRadius, 3.2f);
        EXPECT_NEAR(Length(f->desiredVelocity), 1.25f * 1.0833334f * 1.0833334f, 1e-5f);
    }
}

// ---- attitude -----------------------------------------------------------------------------

TEST_F(FishMotionTest, YawFollowsTheCourseAndPitchStepsTowardTheClimb) {
    struct Case {
        const char* what;
        i32 state, mode;
        Point3F velocity;
        f32 yaw0;
        f32 expectYaw, expectPitch;  // after one 0.1 s step from pitch 0
    } cases[] = {
        {"level course east", FishState::kSwim, 0, {1, 0, 0}, 0, -kPi / 2, 0.0f},
        {"steep climb, limited step", FishState::kSwim, 0, {0, 0.5f, 2}, 0, 0, kPi / 2 * 0.1f},
        {"gentle climb reached", FishState::kSwim, 0, {0, 1, 0.1f}, 0, 0, std::sin(0.1f / std::sqrt(1.01f))},
        {"straight up keeps the yaw", FishState::kSwim, 0, {0, 0, 1}, 1.0f, 1.0f, kPi / 2 * 0.1f},
        {"pick-up, nose down slowly", FishState::kFollow, 4, {0, 0.2f, 0}, 0, 0, -0.01f},
        {"pick-up stopped, nose down", FishState::kFollow, 5, {0, 0, 0}, 0, 0, -0.01f},
        {"still fish levels", FishState::kSwim, 0, {0, 0, 0}, 0.7f, 0.7f, 0.0f},
    };
    for (const Case& c : cases) {
        Fish* f = MakeFish({0, 0, -2}, c.velocity, 0.1f);
        f->state = c.state;
        f->mode = c.mode;
        f->rotation = Point3F{0, 0.3f, c.yaw0};
        f->UpdateOrientation();
        EXPECT_NEAR(f->rotation.z, c.expectYaw, 1e-5f) << c.what;
        EXPECT_NEAR(f->rotation.x, c.expectPitch, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(f->rotation.y, 0.0f) << c.what;
    }
    // In the fight the attitude is the fight's own: a hooked fish in a jump
    // spins (a free fish never rolls), a landed one follows its course.
    gFight.jumpPhase = 2;
    gFight.jumpRollRate = 3.0f;
    Fish* jumping = MakeFish({0, 0, 0.5f}, {1, 0, 0}, 0.1f);
    jumping->state = FishState::kHooked;
    jumping->stamina = 50.0f;
    jumping->UpdateOrientation();
    EXPECT_NEAR(jumping->rotation.y, 0.3f, 1e-5f);
    Fish* landed = MakeFish({0, 0, 0.5f}, {1, 0, 0}, 0.1f);
    landed->state = FishState::kLanding;
    landed->rotation.z = 0.3f;
    landed->UpdateOrientation();
    EXPECT_NEAR(landed->rotation.z, -kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(landed->rotation.y, 0.0f);
}

// ---- animation and shadow -----------------------------------------------------------------

TEST_F(FishMotionTest, TheSequenceFollowsSpeedAndTheTailBeatsWithIt) {
    // Straight swimming at 1 m/s: a beat a second, 40 either side of 400.
    Fish* f = MakeFish({0, 0, -2}, {0, 1.0f, 0}, 0.25f);
    f->Animate();
    EXPECT_EQ(f->sequence, 1);
    EXPECT_FLOAT_EQ(f->duration, 800.0f);
    EXPECT_NEAR(f->time, 440.0f, 1e-3f);  // a quarter beat
    f->Animate();
    EXPECT_NEAR(f->time, 400.0f, 1e-3f);  // half
    EXPECT_FLOAT_EQ(f->previousAnimationPosition, 440.0f);

    // The beat's rate: the speed held to 0.40625 .. 3.25.
    struct Rate {
        f32 speed, rate;
    } rates[] = {{0.1f, 0.40625f}, {2.0f, 2.0f}, {6.0f, 3.25f}};
    for (const Rate& r : rates) {
        Fish* g = MakeFish({0, 0, -2}, {0, r.speed, 0}, 0.05f);
        g->Animate();
        EXPECT_FLOAT_EQ(g->tailRate, r.rate) << r.speed;
    }

    // A push along the course widens the beat, at most twice.
    Fish* pushed = MakeFish({0, 0, -2}, {0, 1.0f, 0}, 0.25f);
    pushed->desiredVelocity = Point3F{0, 20.0f, 0};
    pushed->Animate();
    EXPECT_NEAR(pushed->time, 480.0f, 1e-3f);

    // A turn of 0.1 rad in 0.1 s leans the tail: 200 x (1 x 2 / pi), averaged with 0.
    Fish* turning = MakeFish({0, 0, -2}, {0, 1.0f, 0}, 0.1f);
    turning->velocity = Point3F{-std::sin(0.1f), std::cos(0.1f), 0};
    turning->Animate();
    EXPECT_NEAR(turning->tailPhase, 100.0f * 2.0f / kPi, 0.05f);
    // A frame of no time leaves the lean as it was.
    turning->frameStep = 0.0f;
    turning->velocity = Point3F{-1, 0, 0};
    turning->Animate();
    EXPECT_NEAR(turning->tailPhase, 100.0f * 2.0f / kPi, 0.05f);

    // Still: sequence 0 over 2000; a worn-out hooked fish holds 400.
    Fish* still = MakeFish({0, 0, -2}, {0, 0, 0}, 0.05f);
    still->Animate();
    EXPECT_EQ(still->sequence, 0);
    EXPECT_FLOAT_EQ(still->duration, 2000.0f);
    still->state = FishState::kHooked;
    still->stamina = 0.0f;
    still->Animate();
    EXPECT_FLOAT_EQ(still->time, 400.0f);

    // Bursting at the lure: 0.5 m away closing at 2 m/s leaves 0.25 s of 0.75.
    lure_ = std::make_unique<Lure>();
    gLure = lure_.get();
    gLure->speed = 1.0f;
    gFishSenses.lureDistance = 0.5f;
    Fish* burst = MakeFish({0, 0, -2}, {0, 3.0f, 0}, 0.05f);
    burst->animationWord = 2;
    burst->Animate();
    EXPECT_EQ(burst->sequence, 2);
    EXPECT_FLOAT_EQ(burst->duration, 1.5f);
    EXPECT_NEAR(burst->time, 0.5f / 1.5f, 1e-5f);
    gLure->speed = 5.0f;  // not closing at all
    burst->Animate();
    EXPECT_FLOAT_EQ(burst->time, 0.0f);
    // The word of the frame decides: once the behaviour asks for the swim
    // again, the burst is over (the drawn sequence does not hold it).
    burst->animationWord = 1;
    burst->Animate();
    EXPECT_EQ(burst->sequence, 1);
    EXPECT_FLOAT_EQ(burst->duration, 800.0f);
}

TEST_F(FishMotionTest, TheShadowLiesOnTheSurfaceWhileTheFishIsUnder) {
    gWorld.level = 30.0f;
    struct Case {
        const char* what;
        i32 skill;
        bool transparent;
        f32 top;
        bool shown;
    } cases[] = {
        {"under the surface", 0, false, 29.0f, true},
        {"breaking the surface", 0, false, 30.5f, false},
        {"see-through water at skill 0", 0, true, 29.0f, true},
        {"see-through water at skill 1", 1, true, 29.0f, false},
        {"opaque water at skill 1", 1, false, 29.0f, true},
    };
    for (const Case& c : cases) {
        gSession.player.skillLevel = c.skill;
        gWorld.transparent = c.transparent;
        Fish* f = MakeFish({3, 4, 28}, {0, 1, 0}, 0.05f);
        f->waterHeight = 30.0f;
        f->top = c.top;
        f->rotation.z = 0.4f;
        f->shadow = new world::Object();
        f->shadow->objectFlags |= world::ObjectFlag::kHidden;
        f->Animate();
        EXPECT_EQ((f->shadow->objectFlags & world::ObjectFlag::kHidden) == 0, c.shown) << c.what;
        if (!c.shown) continue;
        EXPECT_FLOAT_EQ(f->shadow->position.x, 3.0f);
        EXPECT_FLOAT_EQ(f->shadow->position.y, 4.0f);
        EXPECT_FLOAT_EQ(f->shadow->position.z, 30.1f);
        EXPECT_FLOAT_EQ(f->shadow->rotation.z, 0.4f);
    }
    // A fish without a shadow simply has none to place.
    Fish* bare = MakeFish({3, 4, 28}, {0, 1, 0}, 0.05f);
    bare->Animate();
    EXPECT_EQ(bare->sequence, 1);
}

// ---- the sample shapes --------------------------------------------------------------------

TEST_F(FishMotionTest, EverySpeciesShapeAndShadowIsInTheSampleDataWithItsSequences) {
    const mkdata::Items items = mkdata::SampleFishItems();
    for (i32 species = 0; species < kSpeciesCount; ++species) {
        for (i32 size = 1; size <= kSizeClasses; ++size) {
            const SpeciesShape* row = SpeciesShapeRow(species, size);
            ASSERT_NE(row, nullptr);
            const mkdata::Item* item = mkdata::FindItem(items, row->file);
            ASSERT_NE(item, nullptr) << row->file;
            luretest::RegisterBytes(row->file, item->data);
        }
    }
    for (i32 s = 0; s < kShadowCount; ++s) EXPECT_NE(mkdata::FindItem(items, ShadowName(s)), nullptr) << ShadowName(s);
    EXPECT_EQ(items.size(), mkdata::FishShapeMembers().size());

    // Each body is a metre long along y, with the still, swim and burst sequences,
    // and its box gives the fish a body that is level and not as tall as it is long.
    for (const char* file : {"largemth1.qvx", "nthrnpke.qvx", "channelc.qvx", "bluegill.qvx", "sacmntop.qvx"}) {
        fish_.push_back(std::make_unique<Fish>(file));
        Fish* f = fish_.back().get();
        ASSERT_NE(f->instance, nullptr) << file;
        const Box3F& box = f->instance->shape->bounds;
        EXPECT_NEAR(box.max.y - box.min.y, 1.0f, 0.05f) << file;
        EXPECT_LT(box.max.z - box.min.z, 0.7f) << file;
        EXPECT_EQ(f->GetSequenceCount(), 3) << file;
        f->position = Point3F{1, 2, -3};
        f->UpdateExtent();
        EXPECT_GT(f->top, -3.0f) << file;
        EXPECT_LT(f->bottom, -3.0f) << file;
        EXPECT_LT(f->top - f->bottom, box.max.z - box.min.z + 1e-4f) << file;
        f->frameStep = 0.05f;
        f->velocity = Point3F{0, 1, 0};
        f->speed = 1.0f;
        f->Animate();
        EXPECT_EQ(f->sequence, 1) << file;
    }
}

}  // namespace
}  // namespace fishing
