// The player's boat on a small fake lake: speeds, rudder, bob, scenery
// push-back, shallows, bounds, the outboard's animation, motor sounds and
// the saved-game record.
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/runtimerand.h"
#include "fishing/boat_fixture.h"
#include "fishing/fishingloop.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "wiring/answers.h"

namespace {

using boattest::BoatTest;
using boattest::gSeen;
using fishing::Boat;
using fishing::BoatState;

// Degrees to radians: the rudder and the headings are kept in radians, so a limit of 35 degrees is
// compared as about 0.611.
constexpr f32 kDeg = std::numbers::pi_v<f32> / 180.0f;

// ---- speed ----------------------------------------------------------------------------------

struct SpeedCase {
    // The lever is scaled by the motor kind: the trolling motor takes it as it is, while the
    // outboard multiplies it by ten, so 1.0 there means throttle 10. It is not cut off at 1: the
    // case with 5.0 counts on throttle 50.
    f32 lever;
    i32 kind;
    f32 expected;  // m/s where speed x (speed + 15) settles at thrust / 0.026
};

// BoatTest already brings gtest's Test as a base, so only the parameter interface is added;
// TestWithParam would bring Test in a second time.
class BoatSpeedTest : public BoatTest, public ::testing::WithParamInterface<SpeedCase> {};

// Runs the boat until drag and thrust balance and compares with the closed solution. The outboard
// cases travel far past the 1000 m lake in this time; nothing holds them because gSeen.controls is
// empty, and the bounds count only while one of their screens exists.
TEST_P(BoatSpeedTest, SettlesAtTheSteadySpeedOfItsThrust) {
    const SpeedCase c = GetParam();
    boat->SetThrottle(c.lever, c.kind);
    // The module's control throttle is set along with the boat's own, so the first frame starts
    // with the same value in both.
    BoatState().controlThrottle = boat->throttle;
    // 4000 frames of 10 ms are 40 s of virtual time. The speed only approaches its steady value,
    // hence the tolerance of 1.5 percent below.
    for (i32 i = 0; i < 4000; ++i) Frame(10);
    EXPECT_NEAR(boat->speed, c.expected, std::fabs(c.expected) * 0.015f);
    // Heading 0 looks along +y: the boat went north and stayed on the water.
    EXPECT_NEAR(boat->position.x, 500.0f, 1e-3f);
    EXPECT_EQ(boat->position.z, 0.0f);
    if (c.expected > 0) {
        EXPECT_GT(boat->position.y, 500.0f);
    } else {
        EXPECT_LT(boat->position.y, 500.0f);
    }
}

// The expected speed solves x (x + 15) = thrust / 0.026, so x = -7.5 + sqrt(56.25 + thrust /
// 0.026). For the outboard at lever 1 the thrust is 10: 10 / 0.026 = 384.6, the root is 21.0 and x
// = 13.5. Astern the same equation gives the size of the speed and the sign is put back
// afterwards.
INSTANTIATE_TEST_SUITE_P(MotorsAndLevers, BoatSpeedTest,
                         ::testing::Values(SpeedCase{1.0f, fishing::kTrollingMotor, 2.23f},
                                           SpeedCase{1.0f, fishing::kOutboardMotor, 13.5f},
                                           SpeedCase{5.0f, fishing::kOutboardMotor, 36.99f},
                                           // Astern the thrust is a quarter: x (x + 15) = 0.25 / 0.026.
                                           SpeedCase{-1.0f, fishing::kTrollingMotor, -0.6158f}));

// The larger drag belongs to a throttle of exactly zero: 0.001 already gets the normal one. From
// 10 m/s the zero case loses 1.95 and ends at 8.05, the other loses 0.65 and ends near 9.35.
TEST_F(BoatTest, ZeroThrottleDragsThreeTimesHarder) {
    // Coasting from 10 m/s for one 100 ms frame: m = v - dt v c 0.0125.
    for (f32 throttle : {0.0f, 0.001f}) {
        boat->throttle = throttle;
        BoatState().controlThrottle = throttle;
        boat->speed = 10.0f;
        // A turned rudder costs speed in each frame, which would blur the drag measured here.
        boat->rudder = 0;
        Frame(100);
        const f32 c = throttle == 0.0f ? 0.156f : 0.052f;
        const f32 m = 10.0f - 100.0f * 10.0f * c * 0.0125f;
        // The thrust is added after the drag and divided by the already reduced speed plus 15.
        // Where gain equals loss this gives v (v + 15) = throttle / 0.026, the equation behind the
        // steady speeds tested above.
        EXPECT_NEAR(boat->speed, m + 2.0f * 100.0f * throttle / ((m + 15.0f) * 80.0f), 1e-4f) << throttle;
    }
}

// ---- rudder ---------------------------------------------------------------------------------

TEST_F(BoatTest, SteeringStopsAtThirtyFiveOrSeventyDegreesByThrottle) {
    // The rudder sign is opposite to the direction passed in: Steer(-1) raises the angle and
    // Steer(1) lowers it. The wider limit starts at throttle 2.0, and 1.9 still has the narrow
    // one.
    struct Case {
        f32 throttle;
        f32 limit;
    };
    for (const Case c : {Case{0.0f, 35 * kDeg}, Case{1.9f, 35 * kDeg}, Case{2.0f, 70 * kDeg}}) {
        boat->throttle = c.throttle;
        boat->rudder = 0;
        f32 last = 0;
        // Forty calls are more than either limit needs: at 4 degrees a call, 70 degrees is passed
        // after 18.
        for (i32 i = 0; i < 40; ++i) {
            boat->Steer(-1);
            last = boat->rudder;
        }
        EXPECT_NEAR(last, c.limit, 1e-5f) << c.throttle;
        boat->rudder = 0;
        for (i32 i = 0; i < 40; ++i) boat->Steer(1);
        EXPECT_NEAR(boat->rudder, -c.limit, 1e-5f) << c.throttle;
        // Direction 0 leaves the rudder where it is. Bringing it back to the middle is the work of
        // the frame update, not of Steer.
        boat->Steer(0);
        EXPECT_NEAR(boat->rudder, -c.limit, 1e-5f);
    }
    // Nine steps of 4 degrees pass 35 by one degree; the next call brings it back.
    boat->throttle = 0;
    boat->rudder = 0;
    for (i32 i = 0; i < 9; ++i) boat->Steer(-1);
    EXPECT_NEAR(boat->rudder, 36 * kDeg, 1e-5f);
    boat->Steer(-1);
    EXPECT_NEAR(boat->rudder, 35 * kDeg, 1e-5f);
}

// Lowering the throttle does not touch the rudder by itself. The angle stays beyond the new limit
// until the next Steer, which then brings it back in one call and not 4 degrees at a time.
TEST_F(BoatTest, RudderBeyondTheLimitAfterTheThrottleFallsComesBackToIt) {
    boat->SetThrottle(1.0f, fishing::kOutboardMotor);  // throttle 10
    for (i32 i = 0; i < 20; ++i) boat->Steer(-1);
    EXPECT_GT(boat->rudder, 60 * kDeg);
    boat->SetThrottle(1.0f, fishing::kTrollingMotor);  // throttle 1: limit 35
    boat->Steer(-1);
    EXPECT_NEAR(boat->rudder, 35 * kDeg, 1e-5f);
}

// The argument of SetFullRudder is a side, not a sign: 1 gives the positive angle that Steer(-1)
// also leads to, and 0 gives the negative one.
TEST_F(BoatTest, SetFullRudderAndSetThrottle) {
    boat->SetFullRudder(1);
    EXPECT_NEAR(boat->rudder, 35 * kDeg, 1e-5f);
    boat->SetFullRudder(0);
    EXPECT_NEAR(boat->rudder, -35 * kDeg, 1e-5f);
    boat->SetThrottle(0.5f, fishing::kOutboardMotor);
    EXPECT_FLOAT_EQ(boat->throttle, 5.0f);
    EXPECT_NEAR(boat->rudder, -35 * kDeg, 1e-5f);  // a non-zero value keeps the rudder
    // Throttle zero is the one value here that also centres the rudder.
    boat->SetThrottle(0.0f, fishing::kOutboardMotor);
    EXPECT_EQ(boat->rudder, 0.0f);
    // The setter returns the kind that was in use before, so a caller can put it back later.
    EXPECT_EQ(boat->SetMotorKind(fishing::kTrollingMotor), fishing::kOutboardMotor);
    EXPECT_EQ(boat->GetMotorKind(), fishing::kTrollingMotor);
}

// The 3 degrees are taken once a frame and not scaled by its length: 50 ms frames here and the 100
// ms frame of the yaw test lose the same amount. An angle below 3 degrees goes to exactly zero, so
// the rudder does not swing across the middle.
TEST_F(BoatTest, RudderRecentresThreeDegreesAFrame) {
    struct Case {
        f32 before, after;
    };
    for (const Case c : {Case{2 * kDeg, 0}, Case{-2 * kDeg, 0}, Case{10 * kDeg, 7 * kDeg}, Case{-10 * kDeg, -7 * kDeg}}) {
        boat->rudder = c.before;
        Frame(50);
        EXPECT_NEAR(boat->rudder, c.after, 1e-5f) << c.before;
    }
}

// The cases pair each throttle sign with both speed signs. A boat still sliding astern with the
// throttle ahead therefore already turns as it would going ahead.
TEST_F(BoatTest, YawFollowsTheThrottleSignNotTheSpeedSign) {
    struct Case {
        f32 throttle, speed;
        f32 sign;  // of the heading change with a positive rudder
    };
    for (const Case c : {Case{1, 3, -1}, Case{1, -3, -1}, Case{-1, -3, 1}, Case{-1, 3, 1}}) {
        // The heading adds up from frame to frame, so it starts at zero in each case to be equal
        // to this frame's step.
        boat->rotation.z = 0;
        boat->throttle = c.throttle;
        BoatState().controlThrottle = c.throttle;
        boat->speed = c.speed;
        boat->rudder = 0.5f;
        // The rudder is centred before it turns the boat: 0.5 - 0.0524 = 0.4476 is what counts,
        // which over 100 ms gives a turn of 0.0448 radians.
        Frame(100);
        // -dt x rudder (after this frame's re-centring) x 0.001, sign by the throttle.
        const f32 expected = c.sign * 100.0f * (0.5f - 3 * kDeg) * 0.001f;
        EXPECT_NEAR(boat->rotationStep.z, expected, 1e-5f) << c.throttle << " " << c.speed;
        EXPECT_NEAR(boat->rotation.z, expected, 1e-4f);
    }
}

// ---- bob ------------------------------------------------------------------------------------

TEST_F(BoatTest, BobRatesAreDrawnInTheOrderOneThreeTwoFour) {
    RuntimeSrand(7);
    i32 r[4];
    for (i32& v : r) v = RuntimeRand();
    // The same seed again, so that the constructor draws the very numbers just recorded; nothing
    // may draw between this line and the boat.
    RuntimeSrand(7);
    Boat fresh;
    EXPECT_FLOAT_EQ(fresh.bobRates[0], 0.01f + static_cast<f32>(r[0] % 4000) / 24000.0f);
    EXPECT_FLOAT_EQ(fresh.bobRates[2], 0.01f + static_cast<f32>(r[1] % 4000) / 48000.0f);
    EXPECT_FLOAT_EQ(fresh.bobRates[1], 0.01f + static_cast<f32>(r[2] % 4000) / 24000.0f);
    EXPECT_FLOAT_EQ(fresh.bobRates[3], 0.01f + static_cast<f32>(r[3] % 4000) / 48000.0f);
}

TEST_F(BoatTest, AStillBoatPitchesWithTheBobAMovingOneOnlyRolls) {
    // The rates are random at creation; fixed ones make the phases move alike in each run.
    boat->bobRates[0] = boat->bobRates[1] = boat->bobRates[2] = boat->bobRates[3] = 0.1f;
    boat->speed = 0;
    Frame(50);
    // The phases are read after the frame because the pitch is computed from their advanced
    // values. The two waves together reach at most 0.3 / 45, about 0.0067 radians.
    const f32 pitch = (0.2f * std::cos(boat->bobPhases[2]) + 0.1f * std::cos(boat->bobPhases[3])) / 45.0f;
    EXPECT_NEAR(boat->rotationStep.x, pitch, 1e-6f);
    EXPECT_NE(boat->rotationStep.x, 0.0f);
    EXPECT_NE(boat->rotationStep.y, 0.0f);
    // With way on and throttle applied the pitch wave is dropped completely, hence the exact
    // comparison with zero, while the roll goes on.
    boat->speed = 2.0f;
    boat->throttle = 1.0f;
    BoatState().controlThrottle = 1.0f;
    Frame(50);
    EXPECT_EQ(boat->rotationStep.x, 0.0f);
    EXPECT_NE(boat->rotationStep.y, 0.0f);
}

TEST_F(BoatTest, BobPhasesStayBelowTwoPi) {
    // A rate of 1.0 is more than five times the largest one the constructor can draw, so the
    // phases wrap within a few frames and the reduction is put to work.
    for (f32& r : boat->bobRates) r = 1.0f;
    for (i32 i = 0; i < 50; ++i) {
        Frame(20);
        for (i32 k = 0; k < 2; ++k) EXPECT_LT(boat->bobPhases[k], 2 * std::numbers::pi_v<f32>);
        // Phases 3 and 4 are reduced before their rate is added.
        for (i32 k = 2; k < 4; ++k) EXPECT_LT(boat->bobPhases[k], 2 * std::numbers::pi_v<f32> + 1.0f);
    }
}

// ---- frame step -----------------------------------------------------------------------------

TEST_F(BoatTest, FrameStepZeroKeepsTheVelocityAndMovesNothing) {
    boat->throttle = 1.0f;
    BoatState().controlThrottle = 1.0f;
    boat->speed = 4.0f;
    boat->rudder = 0.3f;  // the per-frame turn loss would drain a kept speed
    Frame(50);
    const f32 speed = boat->speed;
    const Point3F at = boat->position;
    Frame(0);
    EXPECT_EQ(boat->speed, speed);
    EXPECT_EQ(boat->position.x, at.x);
    EXPECT_EQ(boat->position.y, at.y);
    EXPECT_TRUE(std::isfinite(boat->position.z));
}

// Unlike the frame of length zero, this update finds 1200 ms on its timer. It must not move the
// boat by all of that; it uses the length of the last normal frame, 40 ms, once more.
TEST_F(BoatTest, AStallRepeatsThePreviousStep) {
    boat->throttle = 1.0f;
    BoatState().controlThrottle = 1.0f;
    boat->speed = 5.0f;
    Frame(40);
    // 1.2 s pass without a boat update; another timer reads every 400 ms so
    // that the time counts as game time.
    GameTimer other{0, GAMETIMER_NO_LIMIT};
    for (i32 i = 0; i < 3; ++i) {
        Tick(400);
        other.Elapsed(false);
    }
    const f32 y = boat->position.y;
    const f32 speed = boat->speed;
    // Adds no time of its own: the 1.2 s are already on the clock from the loop above.
    Frame(0);
    EXPECT_EQ(BoatState().previousFrameStep, 40);
    // At about 5 m/s a step of 40 ms is 0.2 m. The full stall would have been 6 m, and the next
    // check refuses anything from half of that on.
    EXPECT_NEAR(boat->position.y - y, 40 * 0.001f * boat->speed, 0.02f);
    EXPECT_LT(boat->position.y - y, 1.2f * speed * 0.5f);
}

// ---- shallows -------------------------------------------------------------------------------

TEST_F(BoatTest, RunningAgroundStopsTheBoatOnlyOnTheFirstFrame) {
    gSeen.shoalY = 510.0f;  // the bow (3.15 m ahead) reaches it from y 506.85
    boat->SetThrottle(1.0f, fishing::kOutboardMotor);
    BoatState().controlThrottle = boat->throttle;
    boat->speed = 10.0f;
    i32 frames = 0;
    // At 10 m/s and more a frame covers at least about half a metre, so the 6.85 m to the shoal
    // take around 14 frames. The cap of 100 keeps a failure from looping forever.
    while (!BoatState().agroundLastFrame && frames < 100) {
        Frame(50);
        ++frames;
    }
    ASSERT_TRUE(BoatState().agroundLastFrame);
    EXPECT_EQ(gSeen.stops, 1);
    EXPECT_EQ(boat->throttle, 0.0f);
    EXPECT_LT(boat->position.y + 3.15f, 510.0f);  // held where it was still afloat
    // Pushing on into the shallows holds it there without stopping it again.
    const f32 heldY = boat->position.y;
    // Throttle and speed are set anew in each round, because the stop zeroed the throttle and each
    // round needs a fresh push into the shoal.
    for (i32 i = 0; i < 5; ++i) {
        boat->throttle = 10.0f;
        BoatState().controlThrottle = 10.0f;
        boat->speed = 10.0f;
        Frame(50);
        EXPECT_NEAR(boat->position.y, heldY, 1e-3f);
    }
    EXPECT_EQ(gSeen.stops, 1);
}

// A null argument stands for the boat's present position or rotation. The boat is moved to the
// asked placement for the look and then put back, transform included, so a query leaves no trace.
TEST_F(BoatTest, IsAgroundLooksAtTheFourBottomCornersAndRestoresThePlacement) {
    gSeen.shoalY = 600.0f;
    EXPECT_FALSE(boat->IsAground(nullptr, nullptr));
    const Point3F near{500, 597, 0};  // bow corner at 600.15
    const Point3F far{500, 590, 0};
    const Point3F turned{0, 0, std::numbers::pi_v<f32>};  // stern first: its corner at 599.85
    EXPECT_TRUE(boat->IsAground(&near, nullptr));
    EXPECT_FALSE(boat->IsAground(&far, nullptr));
    // Turned by half a circle the stern points at the shoal. It reaches only 2.85 m from the
    // boat's origin, against 3.15 m for the bow, so the same spot is afloat.
    EXPECT_FALSE(boat->IsAground(&near, &turned));
    EXPECT_EQ(boat->position.y, 500.0f);
    EXPECT_NEAR(boat->transform.p.y, 500.0f, 1e-4f);
    // Without a lake nothing is aground.
    world::gLake = nullptr;
    EXPECT_FALSE(boat->IsAground(&near, nullptr));
    world::gLake = lake;
}

// A place must lie inside the lake, with the upper bound excluded: x 1000 is refused and 999
// passes. It must also be deep at the point itself and at the hull's corners: at y 598 the centre
// has 10 m of water, but the bow corner at 601.15 has 0.5 m.
TEST_F(BoatTest, CanPlaceAtRefusesOutsideShallowAndAground) {
    gSeen.shoalY = 600.0f;
    const Point3F turn{0, 0, 0};
    struct Case {
        Point3F at;
        bool ok;
    };
    const Case cases[] = {
        {{500, 500, 0}, true},   {{-1, 500, 0}, false},  {{1000, 500, 0}, false}, {{500, 1000, 0}, false},
        {{500, 601, 0}, false},  // 0.5 m of water
        {{500, 598, 0}, false},  // the bow corner in the shallows
        {{999, 500, 0}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(boat->CanPlaceAt(&c.at, &turn), c.ok) << c.at.x << "," << c.at.y;
    EXPECT_EQ(boat->position.x, 500.0f);
}

// ---- scenery --------------------------------------------------------------------------------

class BoatSceneryTest : public BoatTest {
protected:
    // The dock's shape has to be registered before the object is built from its name. The list it
    // joins is the one the boat is tested against.
    void SetUp() override {
        BoatTest::SetUp();
        for (const mkdata::Item& item : mkdata::SampleSceneryItems())
            if (item.name == mkdata::kSampleDockShape) boattest::RegisterShape(item.name, item.data);
        dock = new world::Object(mkdata::kSampleDockShape);
        ASSERT_NE(dock->instance, nullptr);
        dock->InsertInList(&world::WetSceneryList);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the dock goes first, while the base fixture's
        // scene still exists.
        delete dock;
        BoatTest::TearDown();
    }
    void PlaceDock(Point3F at) {
        dock->position = at;
        // Brings the transform into line with the new position before the next frame tests against
        // it.
        dock->UpdateTransform();
    }
    world::Object* dock = nullptr;
};

// Each touching frame pushes the boat with the current factor and then raises it by 0.05, so an
// overlap that a small push does not clear is left faster and faster. The first frame without
// contact sets the factor back.
TEST_F(BoatSceneryTest, AStillBoatAgainstAnObstacleIsPushedOutWithAGrowingFactor) {
    // The dock (2 x 8 m) overlaps the boat's starboard side.
    PlaceDock({501.5f, 500, 0});
    std::vector<f32> factors;
    std::vector<f32> xs;
    // Two caps end the loop if the boat is never freed; the check on lastObjectHit afterwards
    // tells that case from success.
    for (i32 i = 0; i < 40 && factors.size() < 30; ++i) {
        Frame(50);
        if (i == 0) {
            // The first touch bumps, and the next bump waits up to 7 s.
            EXPECT_GT(BoatState().nextBumpTime, world::FrameTime - 1);
            EXPECT_LT(BoatState().nextBumpTime, world::FrameTime + 7000);
        }
        // Read after the frame, so this is the factor of the next push: the first push used 0.05
        // and leaves 0.10 here, the second leaves 0.15.
        factors.push_back(BoatState().pushBackFactor);
        xs.push_back(boat->position.x);
        if (BoatState().lastObjectHit == nullptr) break;
    }
    ASSERT_GE(factors.size(), 3u);
    ASSERT_EQ(BoatState().lastObjectHit, nullptr) << "never pushed free";
    EXPECT_FLOAT_EQ(factors.back(), 0.05f);  // back on the first free frame
    // The last entry is left out because it comes from the free frame, where the factor is back at
    // 0.05.
    for (std::size_t i = 0; i + 1 < factors.size(); ++i) {
        EXPECT_NEAR(factors[i], 0.05f * static_cast<f32>(i + 2), 1e-5f) << i;
        EXPECT_LT(xs[i], i == 0 ? 500.0f : xs[i - 1]);  // away from the dock, to port
    }
    i32 bumps = 0;
    for (const auto& p : gSeen.played) bumps += p.first == fishing::BoatSound::kBump ? 1 : 0;
    EXPECT_GE(bumps, 1);
    // The first push moves 0.05 of the way from the touching point: a few centimetres.
    EXPECT_GT(500.0f - xs[0], 0.005f);
    EXPECT_LT(500.0f - xs[0], 0.1f);
}

TEST_F(BoatSceneryTest, HittingAnObjectStopsTheBoatButTouchingItAgainIdleDoesNot) {
    PlaceDock({500, 509, 0});  // dead ahead: the bow at 503.15, the dock from 505
    boat->SetThrottle(1.0f, fishing::kOutboardMotor);
    BoatState().controlThrottle = boat->throttle;
    boat->speed = 12.0f;
    i32 frames = 0;
    // The gap is 1.85 m and a frame at 12 m/s covers about 0.6 m, so the hit comes after roughly
    // four frames.
    while (BoatState().lastObjectHit == nullptr && frames < 50) {
        Frame(50);
        ++frames;
    }
    ASSERT_EQ(BoatState().lastObjectHit, dock);
    EXPECT_EQ(gSeen.stops, 1);
    EXPECT_LT(boat->position.y, 502.0f);
    // Creeping into it again at throttle 0 (integer part 0) does not stop the motor again.
    boat->throttle = 0.5f;
    BoatState().controlThrottle = 0.5f;
    boat->speed = 5.0f;
    Frame(50);
    ASSERT_EQ(BoatState().lastObjectHit, dock);
    EXPECT_EQ(gSeen.stops, 1);
    // At integer throttle 1 touching it again stops it.
    boat->throttle = 1.0f;
    BoatState().controlThrottle = 1.0f;
    boat->speed = 5.0f;
    Frame(50);
    ASSERT_EQ(BoatState().lastObjectHit, dock);
    EXPECT_EQ(gSeen.stops, 2);
}

// ---- bounds ---------------------------------------------------------------------------------

TEST_F(BoatTest, BoundsAreEnforcedOnlyWithTheirScreens) {
    const Point3F outside{1005, 500, 0};
    boat->SetPosition(&outside);
    Frame(50);
    EXPECT_FALSE(BoatState().outOfBounds);  // no control panel
    gSeen.controls = {fishing::BoatControl::kControlPanel, fishing::BoatControl::kBoundsBlocker};
    Frame(50);
    EXPECT_FALSE(BoatState().outOfBounds);  // the blocker is up
    for (u32 id : {fishing::BoatControl::kControlPanel, fishing::BoatControl::kBoundsScreenA,
                   fishing::BoatControl::kBoundsScreenB}) {
        // The reset comes before SetPosition, which writes the last safe position into the fresh
        // state. It also keeps the result of one screen from passing for that of the next.
        fishing::BoatState().Reset();
        gSeen.controls = {id};
        boat->SetPosition(&outside);
        boat->throttle = 10.0f;
        BoatState().controlThrottle = 10.0f;
        Frame(50);
        EXPECT_TRUE(BoatState().outOfBounds) << id;
        EXPECT_EQ(boat->throttle, 0.0f);
        EXPECT_EQ(boat->speed, 0.0f);
        // The boat is stopped but stays where it was; being moved back into the lake takes the
        // hold periods of the next test.
        EXPECT_FLOAT_EQ(boat->position.x, 1005.0f);
    }
}

// Two hold periods have to pass outside. The frame inside the lake starts the timer and arms the
// teleport, the first period only disarms it, and the second one moves the boat.
TEST_F(BoatTest, AHeldBoatIsMovedToTheCentreAfterTheSecondHoldPeriod) {
    gSeen.controls = {fishing::BoatControl::kControlPanel};
    Frame(50);  // inside: the hold timer restarts, teleport armed
    EXPECT_TRUE(BoatState().teleportArmed);
    EXPECT_TRUE(BoatState().driftAllowed);
    const Point3F outside{1005, 500, 0};
    boat->SetPosition(&outside);
    u32 held = 0;
    i32 firstDisarm = -1;
    // The limit of 30 s is well above the expected 19.7 s, so a boat that is never moved ends the
    // loop and fails the timing check.
    while (boat->position.x > 1000.0f && held < 30000) {
        Frame(100);
        held += 100;
        if (firstDisarm < 0 && !BoatState().teleportArmed) firstDisarm = static_cast<i32>(held);
        EXPECT_FALSE(BoatState().driftAllowed);
    }
    // 9.5 s only disarm; the message at 10 s restarts the hold; 9.5 s later the boat moves.
    EXPECT_NEAR(firstDisarm, 9600, 100);
    // The message comes with the frame at about 10.1 s and restarts the timer; another 9.6 s,
    // counted in whole frames of 100 ms, lead to 19.7 s.
    EXPECT_NEAR(static_cast<i32>(held), 10100 + 9600, 200);
    EXPECT_FLOAT_EQ(boat->position.x, 500.0f);  // the lake's start point
    EXPECT_FLOAT_EQ(boat->position.y, 400.0f);
    EXPECT_GE(gSeen.stops, 1);
    Frame(100);
    EXPECT_FALSE(BoatState().outOfBounds);
}

// In the Holes format the centre is the current hole, here the second one at (700, 800), and not
// the lake's start point. A distance of 91 m is still inside and 92 m is out.
TEST_F(BoatTest, TheTournamentBoundaryHoldsTheBoatNearItsCentre) {
    gSeen.controls = {fishing::BoatControl::kControlPanel};
    gSeen.boundary = true;
    gSession.tournamentSettings.format = 1;  // Holes
    gSeen.hole = 1;  // (700, 800)
    const Point3F near{700 + 91.0f, 800, 0};
    boat->SetPosition(&near);
    Frame(50);
    EXPECT_FALSE(BoatState().outOfBounds);
    const Point3F far{700 + 92.0f, 800, 0};
    boat->SetPosition(&far);
    Frame(50);
    EXPECT_TRUE(BoatState().outOfBounds);
}

// No boat is needed, so this is a plain test that sets up the lake and the hooks by hand. The
// start point is the centre in the standard format and the current hole in the other. The radius
// lies between 91.43 and 91.45 m.
TEST(FishingArea, OnlyATournamentWithItsBoundaryHasOne) {
    const FreshState<SessionFacts> fresh(gSession);
    boattest::InstallFakeBoatHooks();
    world::Lake lake;
    lake.record = new LakeData();
    lake.record->startCount = 1;
    lake.record->starts[0] = {100, 100, 0};
    lake.record->holeCount = 1;
    lake.record->holes[0] = {1000, 1000, 0};
    world::gLake = &lake;
    struct Case {
        bool tournament, boundary, holes;
        f32 x, y;
        bool outside;
    };
    // In the fifth row the boat is exactly on the start point and still outside, because the Holes
    // format measures from the hole at (1000, 1000). The last row is 90 m from that hole and
    // inside.
    const Case cases[] = {
        {false, true, false, 500, 500, false},       {true, false, false, 500, 500, false},
        {true, true, false, 100 + 91.43f, 100, false}, {true, true, false, 100 + 91.45f, 100, true},
        {true, true, true, 100, 100, true},          {true, true, true, 1000, 1090, false},
    };
    for (const Case& c : cases) {
        gSession.tournament.day = c.tournament ? 1 : 0;  // running or not
        gSeen.boundary = c.boundary;
        gSession.tournamentSettings.format = c.holes ? 1 : 0;  // Holes or standard
        EXPECT_EQ(fishing::IsOutsideFishingArea(c.x, c.y), c.outside) << c.x << "," << c.y;
    }
    // The lake lives on this test's stack, so the global pointer must not outlast it.
    world::gLake = nullptr;
    fishing::gBoatHooks = fishing::BoatHooks{};
}

// ---- lake clock -----------------------------------------------------------------------------

TEST_F(BoatTest, TheRunningOutboardSpeedsUpTheLakeClockOutsideNetworkGames) {
    struct Case {
        i32 kind;
        f32 lever;
        bool network;
        f32 scale;
    };
    const Case cases[] = {
        {fishing::kTrollingMotor, 1.0f, false, 8.0f},
        {fishing::kOutboardMotor, 1.0f, false, 45.0f},  // 0.75 x 60
        {fishing::kOutboardMotor, 0.0f, false, 8.0f},
        {fishing::kOutboardMotor, 1.0f, true, 3.5f},    // left as it was
    };
    for (const Case& c : cases) {
        // Has to come before the throttle is set, since it also clears the control throttle.
        fishing::BoatState().Reset();
        gSession.network.inProgress = c.network;
        // 3.5 is neither of the rates the boat writes, so finding it again proves that nothing was
        // written.
        lake->weather.clock.scale = 3.5f;
        boat->SetThrottle(c.lever, c.kind);
        BoatState().controlThrottle = boat->throttle;
        Frame(50);
        EXPECT_FLOAT_EQ(lake->weather.clock.scale, c.scale) << c.kind << " " << c.lever << " " << c.network;
    }
}

// ---- motor sound ----------------------------------------------------------------------------

TEST_F(BoatTest, MotorSoundByKindThrottleAndRudder) {
    struct Case {
        i32 kind;
        f32 throttle, rudder;
        i32 id;  // 0: none looping
        i32 volume;
    };
    const Case cases[] = {
        {fishing::kTrollingMotor, 0.005f, 0, 3182, 100}, {fishing::kTrollingMotor, 0.2f, 0, 3183, 100},
        {fishing::kTrollingMotor, 0.5f, 0, 3184, 100},   {fishing::kTrollingMotor, -0.5f, 0, 3183, 100},
        {fishing::kTrollingMotor, 0, 0, 0, 0},           {fishing::kTrollingMotor, 0, 0.1f, 3182, 100},
        {fishing::kOutboardMotor, 1, 0, 3186, 100},      {fishing::kOutboardMotor, 3, 0, 3187, 100},
        {fishing::kOutboardMotor, 7, 0, 3188, 90},       {fishing::kOutboardMotor, -7, 0, 3187, 100},
        {fishing::kOutboardMotor, 0, 0, 3186, 100},      {fishing::kOutboardMotor, 0, -0.1f, 3186, 100},
    };
    for (const Case& c : cases) {
        // Whatever loops now is stopped when the new sound differs.
        const i32 before = BoatState().motorLoopSound;
        // The records of played and stopped sounds are emptied for each row, but gSeen.playing is
        // kept: it holds the loop that this row has to continue or replace.
        gSeen.played.clear();
        gSeen.stopped.clear();
        boat->motorKind = c.kind;
        boat->throttle = c.throttle;
        boat->rudder = c.rudder;
        EXPECT_EQ(boat->UpdateMotorSound(), c.throttle);
        EXPECT_EQ(BoatState().motorLoopSound, c.id) << c.kind << " " << c.throttle;
        if (before != 0 && before != c.id) {
            EXPECT_EQ(gSeen.stopped, std::vector<i32>{before});
        }
        // The last row is such a case: the idling outboard already loops 3186, and turning the
        // rudder must not start it again.
        if (c.id != 0 && c.id == before) {
            EXPECT_TRUE(gSeen.played.empty());  // already looping
        }
        if (c.id != 0 && c.id != before) {
            ASSERT_FALSE(gSeen.played.empty());
            EXPECT_EQ(gSeen.played.back(), std::make_pair(c.id, c.volume));
            EXPECT_EQ(gSeen.playing.count(c.id), 1u);
            EXPECT_EQ(gSeen.playing.size(), 1u);  // the previous loop was stopped
        }
        if (c.id == 0) {
            EXPECT_TRUE(gSeen.playing.empty());
        }
    }
}

// While the start sound runs the motor must not push yet. UpdateMotorSound ends the loop and
// zeroes the boat's throttle, but returns the value it found, so the request is not lost.
TEST_F(BoatTest, TheStartSoundHoldsTheMotorForTheFrame) {
    boat->motorKind = fishing::kOutboardMotor;
    gSeen.playing = {fishing::BoatSound::kOutboardStart, 3187};
    BoatState().motorLoopSound = 3187;
    boat->throttle = 5.0f;
    EXPECT_EQ(boat->UpdateMotorSound(), 5.0f);
    EXPECT_EQ(boat->throttle, 0.0f);
    EXPECT_EQ(BoatState().motorLoopSound, 0);
    EXPECT_EQ(gSeen.playing.count(3187), 0u);
    // In the frame the control throttle comes back at its end.
    boat->throttle = 5.0f;
    Frame(50);
    EXPECT_EQ(boat->throttle, 5.0f);
}

// ---- outboard animation ---------------------------------------------------------------------

class MotorAnimationTest : public BoatTest {
protected:
    // The state machine is run on two bare shapes without a boat, so the tests choose speed,
    // rudder and step freely. Both shapes begin in sequence 6, the one that belongs to state 0.
    void SetUp() override {
        BoatTest::SetUp();
        hull.flags |= GS3DShape::kLoop;
        wake.flags |= GS3DShape::kLoop;
        ASSERT_TRUE(hull.LoadShape(mkdata::kBoatShapeName));
        ASSERT_TRUE(wake.LoadShape(mkdata::kWakeShapeName));
        // The outboard's nine sequences on both shapes, each 2 key units long.
        ASSERT_EQ(hull.GetSequenceCount(), 9);
        ASSERT_EQ(wake.GetSequenceCount(), 9);
        hull.SetSequence(6);
        wake.SetSequence(6);
        ASSERT_EQ(hull.duration, 2.0f);
    }
    // Runs frames of 0.05 s at (v, r) until the state changes; returns how
    // many frames that took (-1: it did not within 100).
    i32 RunUntilChange(f32 v, f32 r) {
        const i32 before = anim.state;
        for (i32 i = 1; i <= 100; ++i) {
            fishing::RunMotorAnimation(&anim, &hull, &wake, fishing::kOutboardMotor, v, r, 0.05f);
            // Hull and wake must show the same sequence at the same time in each frame, or the
            // wake would part from the motor that makes it.
            EXPECT_EQ(hull.sequence, wake.sequence);
            EXPECT_FLOAT_EQ(hull.time, wake.time);
            if (anim.state != before) return i;
        }
        return -1;
    }
    GS3DShape hull, wake;
    fishing::MotorAnimation anim;
};

// States come in pairs that share a sequence and differ in direction: 1 and 3 play sequence 8
// forwards and backwards, 2 and 4 sequence 7, 7 and 9 sequence 4, 8 and 10 sequence 5. An
// interrupted movement thus runs back from where it is and does not jump.
TEST_F(MotorAnimationTest, AWalkThroughTheOutboardStates) {
    // Each sequence is 2 key units long: at 0.05 a frame one runs 40 frames.
    constexpr f32 R = fishing::kTurnAnimationRudder;
    struct Step {
        f32 v, r;
        i32 frames;  // frames until the change (0: any)
        i32 state, sequence;
        f32 direction;
    };
    // Each row starts from the state the row before left, so the order matters. A count of 0 marks
    // a movement whose length depends on how far the interrupted one had got.
    const Step walk[] = {
        {5, 0, 1, 1, 8, 1},           // idle -> engaging ahead
        {5, 0, 40, 5, 0, 1},          // engaged: running ahead
        {5, 2 * R, 1, 7, 4, 1},       // turning
        {5, R / 2, 1, 9, 4, -1},      // rudder back under R: straightening (reversed)
        {5, 2 * R, 1, 7, 4, 1},       // and over it again
        {5, 2 * R, 0, 11, 1, 1},      // turn completed: holding it
        {5, 0, 1, 9, 4, -1},          // straightening from the end of sequence 4
        {5, 0, 40, 5, 0, 1},          // back running ahead
        {5, -2 * R, 1, 8, 5, 1},      // the other way
        {5, 0, 1, 10, 5, -1},
        {5, 0, 0, 5, 0, 1},
        {1, 0, 1, 3, 8, -1},          // slowing: leaving ahead from the end of 8
        {5, 0, 1, 1, 8, 1},           // faster again: engaging (reversed)
        {1, 0, 1, 3, 8, -1},
        {1, 0, 0, 0, 6, 1},           // left: idle
        {-5, 0, 1, 2, 7, 1},          // astern
        {-1, 0, 1, 4, 7, -1},         // eased off at once: leaving astern
        {-5, 0, 1, 2, 7, 1},
        {-5, 0, 0, 6, 3, 1},          // running astern
        {0, 0, 1, 4, 7, -1},
        {0, 0, 0, 0, 6, 1},
    };
    for (std::size_t i = 0; i < std::size(walk); ++i) {
        const Step& s = walk[i];
        const i32 frames = RunUntilChange(s.v, s.r);
        ASSERT_NE(frames, -1) << "step " << i;
        if (s.frames != 0) {
            // One frame of slack, because forty additions of 0.05 need not reach 2.0 exactly in
            // floating point.
            EXPECT_NEAR(frames, s.frames, 1) << "step " << i;
        }
        EXPECT_EQ(anim.state, s.state) << "step " << i;
        EXPECT_EQ(hull.sequence, s.sequence) << "step " << i;
        EXPECT_EQ(anim.direction, s.direction) << "step " << i;
    }
}

// The time is advanced before the state is judged. When the direction flips, that step is taken
// back: 0.10 goes to 0.15 and returns to 0.10, and the next frame shows 0.05. Without this the
// pose would still move forwards on the frame of the change.
TEST_F(MotorAnimationTest, ReverseTakesThisFramesStepBack) {
    RunUntilChange(5, 0);  // state 1, sequence 8, time 0.05
    fishing::RunMotorAnimation(&anim, &hull, &wake, fishing::kOutboardMotor, 5, 0, 0.05f);
    EXPECT_NEAR(hull.time, 0.10f, 1e-5f);
    fishing::RunMotorAnimation(&anim, &hull, &wake, fishing::kOutboardMotor, 1, 0, 0.05f);
    EXPECT_EQ(anim.state, 3);
    EXPECT_NEAR(hull.time, 0.10f, 1e-5f);
    fishing::RunMotorAnimation(&anim, &hull, &wake, fishing::kOutboardMotor, 1, 0, 0.05f);
    EXPECT_NEAR(hull.time, 0.05f, 1e-5f);
}

// Sequence 6 is set again before each step, so the time is 0.05 after each frame and does not grow
// to 0.15 by the third.
TEST_F(MotorAnimationTest, TheTrollingMotorRestartsSequenceSixEveryFrame) {
    hull.SetSequence(3);
    for (i32 i = 0; i < 3; ++i) {
        fishing::RunMotorAnimation(&anim, &hull, &wake, fishing::kTrollingMotor, 5, 0, 0.05f);
        EXPECT_EQ(hull.sequence, 6);
        EXPECT_EQ(wake.sequence, 6);
        EXPECT_NEAR(hull.time, 0.05f, 1e-6f);
    }
}

TEST_F(BoatTest, TheBoatsFrameAnimatesHullAndWakeTogether) {
    boat->SetThrottle(1.0f, fishing::kOutboardMotor);
    BoatState().controlThrottle = boat->throttle;
    boat->speed = 10.0f;
    Frame(50);
    EXPECT_EQ(BoatState().motor.state, 1);
    EXPECT_EQ(boat->sequence, 8);
    ASSERT_NE(boat->wake, nullptr);
    EXPECT_EQ(boat->wake->sequence, 8);
}

// ---- creation -------------------------------------------------------------------------------

TEST_F(BoatTest, CreateBoatSeesOnlyTheCollisionPartAndJoinsTheGameObjects) {
    EXPECT_EQ(boat->priority, world::kBoatPriority);
    EXPECT_EQ(boat->list, &world::GameObjectList);
    EXPECT_EQ(boat->sequence, fishing::kIdleSequence);
    const i32 part = boat->FindCollisionPart("CollisionPart");
    ASSERT_GE(part, 0);
    // Exactly one node is unmasked: the collision part's.
    i32 unmasked = 0;
    for (i32 n = 0; n < static_cast<i32>(boat->instance->nodes.size()); ++n) unmasked += boat->IsNodeMasked(n) ? 0 : 1;
    EXPECT_EQ(unmasked, 1);
    // A second call keeps the boat and resets the module state.
    BoatState().controlThrottle = 4.0f;
    fishing::CreateBoat();
    EXPECT_EQ(fishing::gBoat, boat);
    EXPECT_EQ(BoatState().controlThrottle, 0.0f);
    // The reset does not leave the safe position empty: it is filled from where the boat is now,
    // so a boat held back right afterwards is not sent to the origin.
    EXPECT_EQ(BoatState().lastSafePosition.x, boat->position.x);
}

TEST_F(BoatTest, InstalledHooksAnswerWithTheBoat) {
    wiring::WireWorldFromFishing();
    EXPECT_EQ(world::gCollisionHooks.PlayerBoat(), boat);
    Point3F at{}, turn{};
    ASSERT_TRUE(world::gCameraHooks.Boat(&at, &turn));
    EXPECT_EQ(at.x, boat->position.x);
    // The default hooks return here so that the answers pointing at this boat do not outlast it.
    world::gCollisionHooks = world::CollisionHooks{};
    world::gCameraHooks = world::CameraHooks{};
}

// The argument becomes the height. Pitch and roll from the last bob are cleared, but the heading
// belongs to the player and stays.
TEST_F(BoatTest, PlacingTheBoatPutsItLevelOnTheWater) {
    boat->rotation = {0.25f, -0.5f, 1.0f};
    fishing::GameFishingObjects().PlaceBoat(2.5f);
    EXPECT_EQ(boat->position.z, 2.5f);
    EXPECT_EQ(boat->rotation.x, 0.0f);
    EXPECT_EQ(boat->rotation.y, 0.0f);
    EXPECT_EQ(boat->rotation.z, 1.0f) << "the heading is kept";
}

// The z passed in, 99, is ignored, as the height comes from the water. The safe position moves
// along, or the next grounding would pull the boat back to its old place. A coordinate that is not
// a number refuses the whole call.
TEST_F(BoatTest, SetPositionMovesXAndYAndTheLastSafePosition) {
    boat->position.z = 1.5f;
    const Point3F to{321, 654, 99};
    boat->SetPosition(&to);
    EXPECT_EQ(boat->position.x, 321.0f);
    EXPECT_EQ(boat->position.y, 654.0f);
    EXPECT_EQ(boat->position.z, 1.5f);
    EXPECT_EQ(BoatState().lastSafePosition.x, 321.0f);
    EXPECT_EQ(BoatState().lastSafePosition.y, 654.0f);
    const Point3F bad{std::nanf(""), 1, 1};
    boat->SetPosition(&bad);
    EXPECT_EQ(boat->position.x, 321.0f);
}

// ---- saved-game record ----------------------------------------------------------------------

TEST_F(BoatTest, TheRecordIs28BytesAndReadsBack) {
    boat->position = {1.0f, -2.5f, 30.0f};
    boat->rotation = {0.0f, 0.25f, -1.0f};
    u8 bytes[28] = {};
    MemRWStream out(sizeof bytes, bytes);
    ASSERT_TRUE(boat->Save(&out));
    EXPECT_EQ(out.GetPosition(), fishing::kBoatRecordSize);
    u8 expected[28] = {1, 0, 0, 0};
    const f32 values[6] = {1.0f, -2.5f, 30.0f, 0.0f, 0.25f, -1.0f};
    std::memcpy(expected + 4, values, sizeof values);
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
    // 1.0f is 00 00 80 3F on disk.
    EXPECT_EQ(bytes[7], 0x3F);
    EXPECT_EQ(bytes[6], 0x80);

    Boat other;
    bytes[0] = 7;  // any version is read
    MemRWStream in(sizeof bytes, bytes);
    ASSERT_TRUE(other.Load(&in));
    EXPECT_EQ(other.position.x, 1.0f);
    EXPECT_EQ(other.position.y, -2.5f);
    EXPECT_EQ(other.position.z, 30.0f);
    EXPECT_EQ(other.rotation.y, 0.25f);
    EXPECT_EQ(other.rotation.z, -1.0f);
}

// A record is read and checked in full before any of it reaches the boat. The good values differ
// from the boat's own, so a half-applied record would show as x 10 or heading 1.
TEST_F(BoatTest, ABadRecordLeavesTheBoatUntouched) {
    boat->position = {1, 2, 3};
    u8 good[28] = {1};
    const f32 values[6] = {10, 20, 30, 0, 0, 1};
    std::memcpy(good + 4, values, sizeof values);
    struct Case {
        const char* what;
        u32 size;
        i32 corruptFloat;  // index 0..5 made NaN or infinite; -1 none
        f32 value;
    };
    const Case cases[] = {
        {"short", 27, -1, 0},           {"version only", 4, -1, 0},     {"empty", 0, -1, 0},
        {"NaN x", 28, 0, std::nanf("")}, {"infinite heading", 28, 5, INFINITY},
        {"NaN pitch", 28, 3, -std::nanf("")},
    };
    for (const Case& c : cases) {
        u8 bytes[28];
        std::memcpy(bytes, good, sizeof bytes);
        // The floats start behind the version: index 0 is x at byte 4, index 3 the pitch at byte
        // 16, and index 5 the heading at byte 24.
        if (c.corruptFloat >= 0) std::memcpy(bytes + 4 + 4 * c.corruptFloat, &c.value, 4);
        // The stream is limited to the case's size although the buffer holds 28 bytes. With 27 the
        // first five floats are complete and only the heading lacks a byte, yet nothing may be
        // taken over.
        MemRWStream in(c.size, bytes);
        EXPECT_FALSE(boat->Load(&in)) << c.what;
        EXPECT_EQ(boat->position.x, 1.0f) << c.what;
        EXPECT_EQ(boat->rotation.z, 0.0f) << c.what;
    }
    // A closed stream fails both ways, and a null one is refused on loading, by return value and
    // with the boat unchanged.
    MemRWStream closed(28, good);
    closed.Close();
    EXPECT_FALSE(boat->Load(&closed));
    EXPECT_FALSE(boat->Save(&closed));
    EXPECT_FALSE(boat->Load(nullptr));
    EXPECT_EQ(boat->position.x, 1.0f);
}

}  // namespace
