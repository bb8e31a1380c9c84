// The lure's cast and flight: the flight time of a cast, the frame cap, the
// Skip cast's touches, the splash of each cast type (none for Flip), landing
// on dry ground, the splash's effects in order, and the commands that build
// the lure from the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine3d/shape.h"
#include "fishing/fish.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "lure_fixture.h"
#include "mkdata/mkdata.h"
#include "wiring/answers.h"

namespace {

using fishing::gLure;
using fishing::kLureFlying;
using fishing::kLureResting;
using luretest::gAmbient;
using luretest::gSounds;
using luretest::LureTest;

// Height is left out, so a landing can be compared with the marker on the water plane by itself;
// the test that uses it checks z separately.
f32 Horizontal(const Point3F& a, const Point3F& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The scale of the newest effect on the shape (0 when left unscaled), or -1 without one.
f32 EffectScale(const char* shape) {
    // The newest match is wanted because a test that casts several times can leave earlier
    // splashes in the registry, and an older one would report the scale of the cast before.
    const fishing::TransientObject* effect = fishing::gTransientRegistry.FindNewest(shape);
    // A negative result cannot be confused with the 0 of an unscaled effect, so a cast that made
    // no splash fails the comparison even where 0 is expected.
    return effect != nullptr ? effect->scaleX : -1.0f;
}

class LureFlightTest : public LureTest {};

// The distance is a 3-4-5 triangle scaled up: 16.002 x 0.6 = 9.6012 and 16.002 x 0.8 = 12.8016,
// whose hypotenuse is 16.002 m again. The flight is therefore diagonal and both horizontal axes
// have to be right. Type 3 is left out of the table because its touches on the water have a test
// of their own.
TEST_F(LureFlightTest, ACastOf16MetresReachesTheWaterAfterOneSecondWithItsTypesSplash) {
    const struct {
        i32 type;
        std::vector<i32> sounds;
        f32 scale;  // the splash effect's scale; 1.0 leaves it unscaled (0)
    } cases[] = {
        {0, {}, 0.25f},  {1, {3050}, 0.4f}, {2, {3050}, 0.5f},
        {4, {3051}, 0.9f}, {5, {3052}, 0.0f}, {6, {3052}, 0.0f},
    };
    // One lure serves all the cases, so whatever a cast leaves behind has to be undone at the top
    // of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // SoundIds() returns everything recorded since the last clear, and the list is compared as
        // a whole further down; a sound kept from the previous case would fail the next one.
        gSounds.clear();
        // The lure rests at the previous landing point by now. This puts it back on the rod tip at
        // (0, 0, 2), so that each flight starts from the same place.
        lure->ResetToRodTip();
        // Every type reaches the marker here (the flip's own reach is shorter).
        CastAt(16.002f * 0.6f, 16.002f * 0.8f, c.type, 20.0f);
        ASSERT_EQ(lure->state, kLureFlying);
        EXPECT_EQ(lure->list, &world::GameObjectList);
        // Nineteen steps of 50 ms make 0.95 s, one step short of the expected second.
        for (int frame = 0; frame < 19; ++frame) Step(50);
        EXPECT_EQ(lure->state, kLureFlying) << "still in the air after 0.95 s";
        EXPECT_GT(lure->position.z, 0.0f);
        Step(50);
        // Adding 0.05 s twenty times in floating point can end a hair below 1.0, so one further
        // frame is allowed. The landing is thus pinned between 0.95 s and 1.05 s.
        if (lure->state == kLureFlying) Step(50);  // the last frame may meet it just at 1.0 s
        ASSERT_EQ(lure->state, kLureResting);
        EXPECT_NEAR(lure->position.z, 0.0f, 1e-5f);
        EXPECT_NEAR(Horizontal(lure->position, marker.position), 0.0f, 0.01f);
        // The whole list is compared, so a doubled splash sound fails as well as a wrong one, and
        // type 0 has to be silent.
        EXPECT_EQ(SoundIds(), c.sounds);
        EXPECT_FLOAT_EQ(EffectScale("lureSplash@.qvx"), c.scale);
        // A lure at rest must not keep its flight velocity, or later updates in the water would
        // start from that speed.
        EXPECT_EQ(lure->velocity.x, 0.0f);
        EXPECT_EQ(lure->velocity.z, 0.0f);
    }
}

// The fish see the splash-down in the update that made it (every fish's
// pass meets it once) and keep off a lure that is snagged or held up with a
// landed fish.
TEST_F(LureFlightTest, TheFishSeeTheSplashDownOnceAndLeaveAHeldLureAlone) {
    // The hook tables are globals that outlive the test. They are copied before the wiring fills
    // them and put back at the end, so that later tests start from the same hooks.
    const fishing::LureHooks lureHooks = fishing::gLureHooks;
    const world::CameraHooks cameraHooks = world::gCameraHooks;
    const world::CollisionHooks collisionHooks = world::gCollisionHooks;
    wiring::WireWorldFromFishing();

    CastAt(16.002f * 0.6f, 16.002f * 0.8f, 5, 20.0f);
    i32 frames = 0;
    // The limit of 40 frames is 2 s, twice the expected flight, so a lure that stays up ends in
    // the failed assertion below instead of an endless loop. The check comes before each step,
    // which means the last one made is for the frame before the landing.
    for (; frames < 40 && lure->state == kLureFlying; ++frames) {
        EXPECT_FALSE(fishing::LureSplashing()) << "in the air, frame " << frames;
        Step(50);
    }
    ASSERT_EQ(lure->state, kLureResting);
    // This has to be asked straight after the landing step, with no update in between, because the
    // state lasts for that one update.
    EXPECT_TRUE(fishing::LureSplashing());
    Step(50);
    EXPECT_FALSE(fishing::LureSplashing()) << "the next update clears it";

    EXPECT_FALSE(fishing::LureHeld());
    // The snag is set by hand: the test is about what LureHeld() answers, not about how a lure
    // gets caught.
    lure->snagged = 1;
    EXPECT_TRUE(fishing::LureHeld());
    lure->snagged = 0;
    // The same fish is taken through two states, so the state alone decides the answer: hooked
    // leaves the lure free for the others, landing makes it held.
    fishing::Fish landed{nullptr, luretest::kAmbientMedia};
    fishing::gActiveFish = &landed;
    landed.state = fishing::FishState::kHooked;
    EXPECT_FALSE(fishing::LureHeld()) << "a fish fighting on the line";
    landed.state = fishing::FishState::kLanding;
    EXPECT_TRUE(fishing::LureHeld()) << "in the angler's hand";
    // The fish is a local object, so the global pointer has to be cleared before the function ends
    // and the fish is destroyed.
    fishing::gActiveFish = nullptr;

    fishing::gLureHooks = lureHooks;
    world::gCameraHooks = cameraHooks;
    world::gCollisionHooks = collisionHooks;
}

// A long frame is cut to 0.1 s of flight. At 16 m/s, for example, the lure moves 1.6 m in this
// update and not the 4 m that 250 ms would give.
TEST_F(LureFlightTest, AFrameOf250MillisecondsAdvancesTheFlightByATenthOfASecond) {
    CastAt(0, 16.002f, 5);
    // Read before the update, which may change the velocity. The rod tip is at y = 0, so the
    // position after the step equals the distance flown.
    const f32 vy = lure->velocity.y;
    Step(250);
    EXPECT_NEAR(lure->position.y, vy * 0.1f, 1e-4f);
    EXPECT_EQ(lure->state, kLureFlying);
}

// With d = 15 the launch covers 10 m and leaves 5. The first touch adds 3.33 m and leaves 1.67,
// and the second adds 1.11 m, so the lure comes to rest near 14.44 m and stays short of the
// marker.
TEST_F(LureFlightTest, ASkipCastTouchesTwiceCoveringTwoThirdsEachTimeThenLands) {
    // Within the Skip cast's reach of 15.24 m.
    const f32 d = 15.0f;
    CastAt(0, d, 3);
    std::vector<f32> touches;  // y where the lure touched the water
    std::vector<f32> scales;
    std::vector<i32> sounds;
    // Steps of 20 ms keep the recorded touch near the true one, and 200 of them give a limit of 4
    // s should the lure keep flying.
    for (int frame = 0; frame < 200 && lure->state == kLureFlying; ++frame) {
        // A touch is recognised by a new entry in the sound list during the step. The final
        // landing makes a sound too, which is why three touches are recorded for two skips.
        const std::size_t before = gSounds.size();
        Step(20);
        if (gSounds.size() > before) {
            touches.push_back(lure->position.y);
            scales.push_back(EffectScale("lureSplash@.qvx"));
        }
    }
    ASSERT_EQ(lure->state, kLureResting);
    EXPECT_EQ(SoundIds(), (std::vector<i32>{3051, 3050, 3050}));
    // Asserted rather than expected, because the lines below index the three entries of both
    // vectors, which are filled in step.
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_FLOAT_EQ(scales[0], 0.7f);
    EXPECT_FLOAT_EQ(scales[1], 0.5f);
    EXPECT_FLOAT_EQ(scales[2], 0.3f);
    // The launch covers 2/3 of the distance; each touch then 2/3 of what remains.
    EXPECT_NEAR(touches[0], d * 2.0f / 3.0f, 0.05f);
    // 10 + 5 x 2/3 = 13.33 m for the values used here.
    EXPECT_NEAR(touches[1], d * 2.0f / 3.0f + d / 3.0f * 2.0f / 3.0f, 0.05f);
    // The expected value starts from the measured second touch, so that the error of the earlier
    // touches is not carried into this check: about 13.33 + 1.67 x 2/3 = 14.44 m.
    EXPECT_NEAR(touches[2], touches[1] + (d - touches[1]) * 2.0f / 3.0f, 0.05f);
    // The count covers the two touches that sent the lure on; the third ended the flight and is
    // not added.
    EXPECT_EQ(fishing::gLureState.skipCount, 2);
}

// Landing on the ground depends on the shape's extent, unlike landing on water, where the lure's
// origin ends at the water level. Its box reaches 0.02 m below the origin, so the origin rests at
// 0.5 + 0.02 = 0.52 m.
TEST_F(LureFlightTest, ALureComingDownOnDryGroundLandsSilentlyWithItsLowestCornerOnIt) {
    scenetest::gLake.terrain = 0.5f;  // ground half a metre above the water level
    CastAt(0, 16.002f, 5);
    for (int frame = 0; frame < 40 && lure->state == kLureFlying; ++frame) Step(50);
    ASSERT_EQ(lure->state, kLureResting);
    EXPECT_TRUE(gSounds.empty());
    EXPECT_EQ(fishing::gTransientRegistry.Count(), 0) << "no splash on the ground";
    EXPECT_NEAR(lure->GetBottomClearance(), 0.0f, 1e-4f);
    EXPECT_NEAR(lure->position.z, 0.5f + luretest::kLureHalfHeight, 1e-4f);
    // The descending arc meets the ground at 0.5 m before it gets down to 0, and is therefore cut
    // short of the marker's distance.
    EXPECT_LT(lure->position.y, 16.002f) << "it came down before reaching the water level";
}

// MakeSplash() is called without a cast, so the position is set by hand and the scale 0.6 belongs
// to none of the cast types in the table above.
TEST_F(LureFlightTest, TheSplashHidesTheMarkerAndMakesTheSplashThenTheDragRing) {
    lure->position = Point3F{3, 4, 0};
    lure->MakeSplash(0.6f);
    // Asserted, since both entries are indexed next. The registry keeps the order of creation, so
    // index 0 is the splash and index 1 the ring.
    ASSERT_EQ(fishing::gTransientRegistry.Count(), 2);
    const fishing::TransientObject* splash = fishing::gTransientRegistry[0];
    const fishing::TransientObject* ring = fishing::gTransientRegistry[1];
    // The index gives the order and the lookup by name gives the shape; equal pointers show that
    // both describe the same effect.
    EXPECT_EQ(splash, fishing::gTransientRegistry.FindNewest("lureSplash@.qvx"));
    EXPECT_EQ(ring, fishing::gTransientRegistry.FindNewest("drag01@.qvx"));
    for (const fishing::TransientObject* effect : {splash, ring}) {
        EXPECT_FLOAT_EQ(effect->scaleX, 0.6f);
        EXPECT_FLOAT_EQ(effect->position.x, 3.0f);
        EXPECT_GT(effect->position.z, 0.0f) << "just above the highest wave";
        EXPECT_EQ(effect->maxDetail, 0);
    }
    EXPECT_EQ(lure->wakeHold, 20);
    // Hiding sets a draw flag on the marker, so the object itself stays where it is.
    EXPECT_NE(marker.objectFlags & world::ObjectFlag::kNoDraw, 0u);
}

// A launch takes 2 from the attractant and stops at zero: 5 becomes 3, while 1 becomes 0 and not
// -1.
TEST_F(LureFlightTest, ALaunchUsesUpAttractantAndFlagsTheCast) {
    const struct {
        i32 before, after;
    } cases[] = {{5, 3}, {2, 0}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        lure->attractant = c.before;
        // Cleared in each round, so that the 1 found afterwards comes from this cast and not from
        // the one before.
        lure->launched = 0;
        CastAt(0, 10, 5);
        EXPECT_EQ(lure->attractant, c.after) << c.before;
        EXPECT_EQ(lure->launched, 1);
    }
}

// The third component is the flight time in seconds, not a height: nine steps reach 0.45 s with
// the lure still up, and the tenth reaches 0.5 s. The rod tip is above (0, 0), so the offset is
// also the landing point.
TEST_F(LureFlightTest, CastTowardAnOffsetLandsThereAfterTheGivenTime) {
    lure->CastToward(Point3F{4.0f, -3.0f, 0.5f});
    for (int frame = 0; frame < 9; ++frame) Step(50);
    EXPECT_EQ(lure->state, kLureFlying);
    Step(50);
    if (lure->state == kLureFlying) Step(50);
    ASSERT_EQ(lure->state, kLureResting);
    EXPECT_NEAR(lure->position.x, 4.0f, 0.01f);
    EXPECT_NEAR(lure->position.y, -3.0f, 0.01f);
}

TEST_F(LureFlightTest, TheFlightWaitsForTheRodAndTheBoat) {
    CastAt(0, 10, 5);
    const Point3F at = lure->position;
    // Without a boat the update leaves the flight where it is, although the clock still moves on
    // by 50 ms. Once the boat is back, the next update carries the flight on.
    fishing::gBoat = nullptr;
    Step(50);
    EXPECT_EQ(lure->position.y, at.y);
    fishing::gBoat = &boat;
    Step(50);
    EXPECT_GT(lure->position.y, at.y);
}

TEST_F(LureFlightTest, ResetToRodTipTakesTheLureOutOfTheSceneAndClearsItsState) {
    CastAt(0, 10, 5);
    // Each field is given a nonzero value first; otherwise the zeros expected below could be
    // values that were there from the start.
    lure->eventBits = 0x41;
    lure->retrieveReady = 1;
    lure->snagged = 1;
    lure->attractant = 4;
    lure->wakeHold = 7;
    fishing::gLureState.snagCountdown = 3000;
    // The tip is moved after the cast, so a height of 3 shows that the reset reads the rod's
    // present tip and not the one the cast began from.
    pole->rodTip = Point3F{1, 2, 3};
    lure->ResetToRodTip();
    EXPECT_EQ(lure->list, nullptr);
    EXPECT_EQ(lure->eventBits, 0u);
    EXPECT_EQ(lure->retrieveReady, 0);
    EXPECT_EQ(lure->snagged, 0);
    EXPECT_EQ(lure->attractant, 0);
    EXPECT_EQ(lure->wakeHold, 0);
    EXPECT_EQ(fishing::gLureState.snagCountdown, 0);
    EXPECT_FLOAT_EQ(lure->position.z, 3.0f);
    lure->ShowInScene();
    EXPECT_EQ(lure->list, &world::GameObjectList);
}

// ---- building from the catalogue -----------------------------------------------------------

// Registers the shapes the commands below load, each a cube of edge `edge`.
void RegisterCube(const char* name, f32 edge) {
    // The edge matters to the callers: a scale is the wanted length divided by the edge, so it can
    // be worked out by hand from these sizes.
    fishtest::RegisterShape(name, {0, 0, 0}, {edge, edge, edge}, 1.0f, "Trailer");
}

// Builds lures through the catalogue's commands. Build() may replace the global lure, so the tests
// copy gLure back into the fixture's pointer after a command that makes a new one; the fixture's
// helpers would otherwise use a deleted object.
class LureBuildTest : public LureTest {
protected:
    void SetUp() override {
        LureTest::SetUp();
        for (const char* name : {"sbcrlwrm03.qvx", "sbcrlwrmwcky03.qvx", "jig01.qvx", "sbgrub02.qvx", "crnksd01.qvx"})
            RegisterCube(name, 0.1f);
        // The rigs get edges that differ from each other and from the 0.1 of the bodies, so a
        // scale worked out from the wrong shape shows up as a wrong number.
        RegisterCube("weightless.qvx", 0.5f);
        RegisterCube("texas.qvx", 0.25f);
        RegisterCube("wacky.qvx", 0.2f);
        fishing::gLureHooks = {};
    }
    void TearDown() override {
        fishing::gLureHooks = {};
        LureTest::TearDown();
    }
    // Tolerates a null object and one without an instance, so a lost attachment is reported as a
    // failed comparison and not as a crash.
    static const VX::Shape* Shape(const world::Object* o) {
        return o != nullptr && o->instance != nullptr ? o->instance->shape : nullptr;
    }
    static const VX::Shape* Registered(const char* name) {
        // A throwaway object looks the shape up by name. The pointer is used for comparison:
        // objects made under one registered name share the shape.
        const world::Object probe(name);
        return Shape(&probe);
    }
};

TEST_F(LureBuildTest, ASoftBaitIsBuiltOnItsFirstRigWithTheBodyAsAttachment) {
    lure->attractant = 6;
    // Model 14 with colour index 2 loads "sbcrlwrm03.qvx", since colours count from 0 in the
    // commands and from 1 in the shape names.
    fishing::Lure::Build(fishing::LureModelCommandOf(14, 2));
    fishing::Lure* built = gLure;
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built, lure);
    lure = built;  // the old one is gone
    EXPECT_EQ(built->model, 14);
    EXPECT_EQ(built->family, fishing::kSoftBaitFamily);
    EXPECT_EQ(built->rig, 1);
    EXPECT_EQ(built->lureId, fishing::LureCatalog::kLureIdBases[14] + 2);
    EXPECT_EQ(built->mainColour, fishing::LureCatalog::kMainColours[14][2]);
    EXPECT_EQ(built->secondColour, fishing::LureCatalog::kSecondColours[14][2]);
    EXPECT_EQ(built->priority, fishing::kLurePriority);
    EXPECT_EQ(Shape(built), Registered("weightless.qvx"));
    ASSERT_NE(built->attachment, nullptr);
    EXPECT_EQ(Shape(built->attachment), Registered("sbcrlwrm03.qvx"));
    // The menu's size command made it Small: 5 inches on a 0.1 m body.
    EXPECT_EQ(built->size, 0);
    // 5 x 0.0254 = 0.127 m, and divided by the body's edge of 0.1 m this is a scale of 1.27.
    EXPECT_NEAR(built->attachment->scaleX, 5 * 0.0254f / 0.1f, 1e-5f);
    // 1.5 x 0.0254 = 0.0381 m over the rig's edge of 0.5 m gives 0.0762; the rig is scaled by its
    // own edge, not by that of the body.
    EXPECT_NEAR(built->scaleX, 1.5f * 0.0254f / 0.5f, 1e-5f) << "the rig at its length";
    EXPECT_EQ(built->attractant, 6) << "the player's attractant survives a rebuild";
}

TEST_F(LureBuildTest, ARigCommandRebuildsTheSoftBaitAndWackyUsesItsOwnBody) {
    fishing::Lure::Build(fishing::LureModelCommandOf(14, 2));
    const struct {
        i32 rig;
        const char* rigShape;
        const char* bodyShape;
        i32 snagClass;
    } cases[] = {{4, "texas.qvx", "sbcrlwrm03.qvx", 0}, {6, "wacky.qvx", "sbcrlwrmwcky03.qvx", 3}};
    for (const auto& c : cases) {
        // Rigs count from 1 and their commands from 0, so rig 4 is the base command plus 3. Model
        // and colour are not part of the command and are carried over from the current lure.
        fishing::Lure::Build(fishing::kLureRigCommand + static_cast<u32>(c.rig - 1));
        ASSERT_NE(gLure, nullptr);
        lure = gLure;
        EXPECT_EQ(gLure->rig, c.rig);
        EXPECT_EQ(Shape(gLure), Registered(c.rigShape));
        EXPECT_EQ(Shape(gLure->attachment), Registered(c.bodyShape));
        EXPECT_EQ(gLure->snagClass, c.snagClass);
        EXPECT_EQ(gLure->lureId, fishing::LureCatalog::kLureIdBases[14] + 2);
    }
    // A lure that is not a soft bait takes no rig.
    fishing::Lure::Build(fishing::LureModelCommandOf(0, 0));
    lure = gLure;
    // The command for rig 4 again, now on model 0: the pointer must stay the same, which shows
    // that no lure was built at all.
    fishing::Lure::Build(fishing::kLureRigCommand + 3);
    EXPECT_EQ(gLure, lure);
    EXPECT_EQ(gLure->rig, 0);
}

TEST_F(LureBuildTest, ATrailerHangsOnTheJigAndNoneTakesItOff) {
    fishing::Lure::Build(fishing::LureModelCommandOf(12, 0));
    lure = gLure;
    EXPECT_EQ(Shape(lure), Registered("jig01.qvx"));
    EXPECT_EQ(lure->attachment, nullptr);
    EXPECT_EQ(lure->snagClass, 0);
    // A trailer command changes the current lure in place, so the pointer taken above stays valid.
    // Colour index 1 selects "sbgrub02.qvx".
    fishing::Lure::Build(fishing::LureTrailerCommandOf(5, 1));
    ASSERT_NE(lure->attachment, nullptr);
    EXPECT_EQ(Shape(lure->attachment), Registered("sbgrub02.qvx"));
    EXPECT_EQ(lure->trailer, 5);
    EXPECT_EQ(lure->trailerId, fishing::TrailerIdOf(5, 1));
    // The trailers' rows follow those of the models in the colour table, so trailer 5 is found at
    // kLureModelCount + 5 - 1.
    EXPECT_EQ(lure->trailerMainColour, fishing::LureCatalog::kMainColours[fishing::kLureModelCount + 4][1]);
    EXPECT_EQ(lure->snagClass, 1);
    // 4 x 0.0254 / 0.1 = 1.016.
    EXPECT_NEAR(lure->attachment->scaleX, 4 * 0.0254f / 0.1f, 1e-5f) << "a trailer is always Large";
    fishing::Lure::Build(fishing::kNoTrailerCommand);
    EXPECT_EQ(lure->attachment, nullptr);
    EXPECT_EQ(lure->trailer, 0);
    EXPECT_EQ(lure->trailerId, 0);
    EXPECT_EQ(lure->snagClass, 0);
}

TEST_F(LureBuildTest, RattleTogglesSizeScalesAndUnknownCommandsChangeNothing) {
    fishing::Lure::Build(fishing::LureModelCommandOf(14, 2));
    lure = gLure;
    fishing::Lure::Build(fishing::kRattleCommand);
    EXPECT_EQ(lure->rattle, 1);
    fishing::Lure::Build(fishing::kRattleCommand);
    EXPECT_EQ(lure->rattle, 0);
    fishing::Lure::Build(fishing::kLureSizeCommand + 2);
    EXPECT_EQ(lure->size, 2);
    // 9 x 0.0254 / 0.1 = 2.286, up from 1.27 at size 0. The attachment is rescaled on the same
    // lure.
    EXPECT_NEAR(lure->attachment->scaleX, 9 * 0.0254f / 0.1f, 1e-5f);
    // A colour past the model's count, a trailer number past the nine and
    // commands outside the range: no new lure, nothing changed.
    for (u32 command : {fishing::LureModelCommandOf(14, 9) + 1, 64500u, 59999u, 65016u, 0x10000u + 60000u}) {
        // The last command leaves 60000 when cut to 16 bits, so it also shows that the full value
        // is compared.
        fishing::Lure::Build(command);
        EXPECT_EQ(gLure, lure) << command;
        EXPECT_EQ(lure->model, 14) << command;
        EXPECT_EQ(lure->trailer, 0) << command;
    }
}

// ---- the sample shapes -----------------------------------------------------------------------

TEST(LureSampleShapes, EveryModelColourTrailerAndRigHasItsShape) {
    const std::vector<std::string> members = mkdata::LureShapeMembers();
    // The set drops repeats, so it is smaller than the vector if a name was listed twice.
    const std::set<std::string> names(members.begin(), members.end());
    EXPECT_EQ(names.size(), members.size()) << "no name twice";
    const auto has = [&names](const std::string& name) { return names.count(name) == 1; };
    char name[48];
    for (i32 model = 0; model < fishing::kLureModelCount; ++model) {
        for (i32 c = 0; c < fishing::LureCatalog::kColourCounts[model]; ++c) {
            std::snprintf(name, sizeof name, "%s%02d.qvx", fishing::LureCatalog::kModelCodes[model], c + 1);
            EXPECT_TRUE(has(name)) << name;
            // Bodies with "wcky" in the name belong to the highest rig number, so models that
            // cannot take that rig are passed over.
            if (!fishing::LureRigAllowed(model, fishing::kRigCount)) continue;
            std::snprintf(name, sizeof name, "%swcky%02d.qvx", fishing::LureCatalog::kModelCodes[model], c + 1);
            EXPECT_TRUE(has(name)) << name;
        }
        // One past the model's colours is not made.
        std::snprintf(name, sizeof name, "%s%02d.qvx", fishing::LureCatalog::kModelCodes[model],
                      fishing::LureCatalog::kColourCounts[model] + 1);
        // A model with three colours, for example, must have 01 to 03 and no 04. Soft baits are
        // exempt from this check.
        if (fishing::GetLureFamily(model) != fishing::kSoftBaitFamily) {
            EXPECT_FALSE(has(name)) << name;
        }
    }
    // Trailers count from 1. Their colour counts sit behind those of the models in a shared table,
    // while their codes have a table of their own, hence the two different indices.
    for (i32 t = 1; t <= fishing::kTrailerCount; ++t)
        for (i32 c = 0; c < fishing::LureCatalog::kColourCounts[fishing::kLureModelCount + t - 1]; ++c) {
            std::snprintf(name, sizeof name, "%s%02d.qvx", fishing::LureCatalog::kTrailerCodes[t - 1], c + 1);
            EXPECT_TRUE(has(name)) << name;
        }
    for (i32 rig = 1; rig <= fishing::kRigCount; ++rig)
        EXPECT_TRUE(has(std::string(fishing::LureCatalog::kRigNames[rig - 1]) + ".qvx")) << rig;
    for (const char* other : {"SoloSplitShot.qvx", "drag05@.qvx", "drag05g@.qvx", "drag05b@.qvx"})
        EXPECT_TRUE(has(other)) << other;
}

class LureSampleShapeTest : public LureTest {};

TEST_F(LureSampleShapeTest, BodiesAndRigsCarryTheTrailerNode) {
    for (const mkdata::Item& item : mkdata::SampleLureItems()) {
        const bool wanted = item.name == "crnksd01.qvx" || item.name == "sbgrub03.qvx" || item.name == "texas.qvx" ||
                            item.name == "spntan04.qvx" || item.name == "jig02.qvx";
        if (wanted) luretest::RegisterBytes(item.name, item.data);
    }
    for (const char* body : {"crnksd01.qvx", "sbgrub03.qvx", "texas.qvx", "spntan04.qvx", "jig02.qvx"}) {
        const world::Object carrier(body);
        ASSERT_NE(carrier.instance, nullptr) << body;
        const VX::Shape* shape = carrier.instance->shape;
        // LookupName() searches the shape's name table. A name there does not prove that a node
        // bears it, so the nodes are searched for its index as well.
        const i32 name = shape->LookupName("Trailer");
        ASSERT_GE(name, 0) << body;
        bool node = false;
        for (i32 i = 0; i < shape->nodes.Count(); ++i) node = node || shape->nodes[i].name == name;
        EXPECT_TRUE(node) << body;
    }
}

// A body has the two motions the lure picks between (Animate): sequence 0,
// while it is pulled, rocks the body (and spins a spinner's blade) through a
// loop; sequence 1, while it hangs still, holds it. Rigs stay still shapes.
TEST_F(LureSampleShapeTest, BodiesRockWhilePulledAndRestWhenStill) {
    struct Case {
        const char* name;
        i32 sequences;
        i32 swimmingNodes;  // nodes that move in sequence 0
    };
    const Case cases[] = {{"crnksd01.qvx", 2, 1}, {"sbgrub03.qvx", 2, 1}, {"spntan04.qvx", 2, 2}, {"texas.qvx", 0, 0}};
    for (const mkdata::Item& item : mkdata::SampleLureItems())
        for (const Case& c : cases)
            if (item.name == c.name) luretest::RegisterBytes(item.name, item.data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const world::Object carrier(c.name);
        ASSERT_NE(carrier.instance, nullptr);
        const VX::Shape* shape = carrier.instance->shape;
        EXPECT_EQ(carrier.GetSequenceCount(), c.sequences);
        // The rotation of a node halfway between two keys at positions p and
        // p + 0.25 of a sequence differs when the node moves.
        const auto moves = [&](i32 node, i32 sequence) {
            // A node without a track in the sequence cannot move in it. This also covers the rig,
            // which has no sequences, so it counts 0 for both.
            const VX::Shape::SubSequence* sub = shape->FindNodeSubSequence(node, sequence);
            if (sub == nullptr) return false;
            bool moved = false;
            VX::Shape::Transform first{};
            // Each pose is compared with the one at position 0. A rocking node may pass through
            // its starting pose again at 0.5, but then it differs at 0.25 or 0.75. Position 1 is
            // left out because a loop is back at its start there.
            for (f32 p : {0.0f, 0.25f, 0.5f, 0.75f}) {
                i32 k1 = 0, k2 = 0;
                f32 fraction = 0;
                shape->FindKeyframePair(*sub, p, &k1, &k2, &fraction);
                VX::Shape::Transform t{};
                shape->InterpolateTransform(shape->keyframes[k1], shape->keyframes[k2], fraction, &t);
                if (p == 0.0f)
                    first = t;
                else
                    moved = moved || t.x != first.x || t.y != first.y || t.z != first.z || t.w != first.w;
            }
            return moved;
        };
        i32 swimming = 0, resting = 0;
        for (i32 n = 0; n < shape->nodes.Count(); ++n) {
            // The bool adds 0 or 1, so the sums are numbers of moving nodes.
            swimming += moves(n, 0);
            resting += moves(n, 1);
        }
        EXPECT_EQ(swimming, c.swimmingNodes);
        EXPECT_EQ(resting, 0);
        // A shape without sequences has no entry 0 to look at.
        if (c.sequences > 0) {
            EXPECT_NE(shape->sequences[0].cyclic, 0u);
        }
    }
}

}  // namespace
