// A fish's frame on a made-up lake: when the lure engages it, what scares it
// and for how long, how many fish may watch one cast, the strike by class,
// the loss of a fish whose lure leaves the water, and the plain state moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/strike.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing_fixture.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {
namespace {

// Height of the flat water surface. Positions under water are written as this minus a depth, so a
// lure 0.3 m down lies at z 99.7 and its depth field has to be set to match.
constexpr f32 kLevel = 100.0f;

// What the fake lake and the player record answer, and the chat sent.
struct World {
    f32 depth = 5.0f;              // everywhere unless lureDepth says otherwise near the lure
    f32 depthAtLure = 5.0f;
    // Indexed by the FishExperience value cast to i32, with no range check in the hook, so a value
    // above 3 would read past the end. The splash test sets entry 0; the boat and strike tests set
    // entry 1.
    i32 experience[4] = {0, 0, 0, 0};
    std::vector<std::string> chat;
    // Filled together with chat, so entry i is the mode of message i. Clear both or the pairing is
    // lost.
    std::vector<i32> chatModes;
};
// Global because the hook lambdas in SetUp capture nothing and can reach only globals. SetUp
// replaces it with a new World, so no answers or chat carry over between tests.
World gWorld;

// The fake lake's water: the depth by gWorld (its own value at the lure),
// the surface flat at the level.
class StatesWater : public FishWater {
public:
    // Only x and y are compared, with a tolerance of 1 mm. With the lure at x 2, a query at 2.0005
    // gets depthAtLure and one at 2.002 gets the general depth. Without a lure the comparison
    // point is moved out to 1e9, so ordinary positions get the general depth.
    f32 DepthAt(f32 x, f32 y) const override {
        const Point3F l = gLure != nullptr ? gLure->position : Point3F{1e9f, 1e9f, 0};
        return std::fabs(x - l.x) < 1e-3f && std::fabs(y - l.y) < 1e-3f ? gWorld.depthAtLure : gWorld.depth;
    }
    f32 HeightAt(f32, f32) const override { return kLevel; }
    void HeightRange(f32* lowest, f32* highest) const override { *lowest = *highest = kLevel; }
};
// Each fish from MakeFish holds a pointer to this one object. It has no state of its own and
// outlives every fixture, so sharing it is fine.
const StatesWater kStatesWater;

// Largemouth Bass: cover group, strike class 0.
constexpr i32 kBass = 0;

// Returns the lowest species index in the class, or -1 if none of the 33 belongs to it. Check the
// result before using it as a species, as the strike test does.
i32 SpeciesOfClass(i32 cls) {
    for (i32 s = 0; s < 33; ++s) {
        if (StrikeClass(s) == cls) return s;
    }
    return -1;
}

class FishStatesTest : public ::testing::Test {
protected:
    // Puts the globals that the fish code shares back to known values, then builds the scene. The
    // order matters: the scene list is reset before the lure is inserted in it, and gLure is set
    // before PutLureInWater, which writes through that pointer.
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetGameTime();
        world::ResetSceneObjectsForTesting();
        gWorld = World{};
        gFishHooks = FishHooks{};
        gFishHooks.Experience = [](FishExperience which) { return gWorld.experience[static_cast<i32>(which)]; };
        std::snprintf(gSession.player.name, sizeof gSession.player.name, "Ann");
        gFishHooks.SendChatText = [](const char* text, i32 mode) {
            gWorld.chat.push_back(text);
            gWorld.chatModes.push_back(mode);
        };
        // Every test starts from the same random state, so numbers drawn from it do not depend on
        // which tests ran earlier.
        gFishRandom.state = 12345;
        gActiveFish = nullptr;
        gFight.hooked = false;
        gLureWasInWater = false;
        gFishWatchersAllowed = 1;
        gFight.handOver = 0;
        gFishSenses = FishSenses{};
        gPoleSettings = PoleSettings{};

        lake_ = std::make_unique<world::Lake>();
        lake_->record = new LakeData();
        lake_->waterLevel = kLevel;
        lake_->sunrise.hour = 6;
        lake_->sunset.hour = 20;
        // Noon, well between sunrise at 6 and sunset at 20. The threat radius worked out further
        // down relies on this hour and on the clarity of 2.
        lake_->weather.clock.hours = 12.0f;
        lake_->weather.waterClarity = 2;
        world::gLake = lake_.get();
        lure_ = std::make_unique<Lure>();
        // Model 0 and colour 3 differ from the 99 that MakeFish gives as both preferences, so a
        // new fish does not favour this lure until PreferThisLure is called.
        lure_->model = 0;
        lure_->family = 0;
        lure_->mainColour = 3;
        lure_->position = Point3F{2, 0, kLevel - 1.0f};
        lure_->depth = 1.0f;
        gLure = lure_.get();
        // The lure is in the scene, in the air until a test puts it in the water.
        lure_->InsertInList(&world::GameObjectList);
        PutLureInWater(false);
        gLureState = LureSharedState{};
        pole_ = std::make_unique<Pole>();
        gPole = pole_.get();
        // The boat and the angler, far from the fish; an overhand cast.
        boat_.position = Point3F{1000, 1000, kLevel};
        caster_.position = boat_.position;
        caster_.castType = 5;
        gBoat = &boat_;
        gCaster = &caster_;
    }
    void TearDown() override {
        // The fish go first, while the pole still exists, because destroying a fish clears the
        // rod's pointer to it. The globals are then set to null before the fixture's members are
        // destroyed, so none is left pointing at a dead object.
        fish_.clear();
        gLure = nullptr;
        gPole = nullptr;
        gBoat = nullptr;
        gCaster = nullptr;
        gLureState = LureSharedState{};
        world::gLake = nullptr;
        gActiveFish = nullptr;
        gAppCareerHooks = careerHooks_;
        gFishHooks = FishHooks{};
        gPoleSettings = PoleSettings{};
        world::ResetSceneObjectsForTesting();
    }

    // Makes a fish one metre below the surface at the origin unless told otherwise. The reference
    // stays valid while more fish are added, because the vector holds pointers and not the fish
    // themselves, but fish_.clear() ends it.
    Fish& MakeFish(i32 species = kBass, Point3F at = Point3F{0, 0, kLevel - 1.0f}) {
        fish_.push_back(std::make_unique<Fish>());
        Fish& f = *fish_.back();
        f.water = &kStatesWater;
        f.species = species;
        f.fishType = SpeciesCategory(species);
        f.weight = 30;
        f.preferredModel = 99;
        f.preferredColour = 99;
        // Both radii start at 4, so a scare that halves the current one shows up as 2.
        f.senseRadius = f.baseSenseRadius = 4.0f;
        f.position = at;
        return f;
    }
    // The fish takes this lure at first sight, so engagement shows at once.
    static void PreferThisLure(Fish& f) {
        // Copies the lure's values as they are now; a later change to the lure would not reach the
        // fish.
        f.preferredModel = gLure->model;
        f.preferredColour = gLure->mainColour;
    }
    // One frame of 100 ms for every fish made, in order.
    // The lure rests in the water, or flies.
    static void PutLureInWater(bool in) { gLure->state = in ? kLureResting : kLureFlying; }

    // The clock moves once for all the fish, and they update in the order they were made. An
    // earlier fish can therefore change shared values such as gActiveFish before a later one looks
    // at them.
    void Frame() {
        fishtest::AdvanceClock(100);
        for (auto& f : fish_) f->Update();
    }

    // Copied when the fixture is constructed, which is before SetUp runs, so TearDown can put back
    // the hooks that were in place before the test.
    const AppCareerHooks careerHooks_ = gAppCareerHooks;
    FreshState<SessionFacts> freshSession_{gSession};
    std::unique_ptr<world::Lake> lake_;
    std::unique_ptr<Lure> lure_;
    std::unique_ptr<Pole> pole_;
    // Declared after the pole, lure and lake, so it is destroyed before them even if fish remain.
    std::vector<std::unique_ptr<Fish>> fish_;
    Boat boat_;
    Caster caster_;
};

f32 Length(const Point3F& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// ---- engagement --------------------------------------------------------------------------

struct EngageCase {
    const char* name;
    f32 depthAtLure;
    bool inWater, held, otherFishOnRod;
    f32 lureDepth;   // below the surface; negative above it
    f32 lureX;       // the fish is at x 0 with sense radius 4
    bool engaged;
};

const EngageCase kEngageCases[] = {
    {"deep enough", 0.6096f, true, false, false, 0.3f, 2.0f, true},
    {"just too shallow", 0.6f, true, false, false, 0.3f, 2.0f, false},
    {"very shallow", 0.2f, true, false, false, 0.1f, 2.0f, false},
    {"out of the water", 5.0f, false, false, false, 1.0f, 2.0f, false},
    {"above the surface", 5.0f, true, false, false, -0.1f, 2.0f, false},
    {"held", 5.0f, true, true, false, 1.0f, 2.0f, false},
    {"another fish on the rod", 5.0f, true, false, true, 1.0f, 2.0f, false},
    {"beyond the sense radius", 5.0f, true, false, false, 1.0f, 60.0f, false},
};

TEST_F(FishStatesTest, LureEngagesOnlyInWaterAtLeastTwoFeetDeep) {
    for (const EngageCase& c : kEngageCases) {
        SCOPED_TRACE(c.name);
        fish_.clear();
        gActiveFish = nullptr;
        gPole->hookedFish = nullptr;
        gWorld.depthAtLure = c.depthAtLure;
        PutLureInWater(c.inWater);
        gLure->snagged = c.held ? 1 : 0;
        gLure->depth = c.lureDepth;
        gLure->position = Point3F{c.lureX, 0, kLevel - c.lureDepth};
        // Stands far off and is never updated. It exists so that the rod can hold a fish other
        // than the one being tested.
        Fish& other = MakeFish(kBass, Point3F{-30, -30, kLevel - 1});
        Fish& f = MakeFish();
        PreferThisLure(f);
        if (c.otherFishOnRod) gPole->hookedFish = &other;
        // The clock is moved by hand instead of through Frame, so that only f updates and the
        // other fish cannot affect the result.
        fishtest::AdvanceClock(100);
        f.Update();
        EXPECT_EQ(gActiveFish == &f, c.engaged);
        EXPECT_EQ(f.state == FishState::kFollow, c.engaged);
    }
}

// ---- scares ------------------------------------------------------------------------------

TEST_F(FishStatesTest, BoatScaresAFishThatFleesForUpToTwentySeconds) {
    Fish& f = MakeFish();
    boat_.position = Point3F{0.5f, 0, kLevel};  // well inside the threat radius
    Frame();
    EXPECT_EQ(f.alertness, -500);
    EXPECT_EQ(f.mode, FishMode::kFleeing);
    EXPECT_EQ(f.state, FishState::kSwim);
    EXPECT_FLOAT_EQ(f.senseRadius, 2.0f);
    EXPECT_NEAR(Length(f.desiredVelocity), 2.527f, 0.001f);
    // The flight time may be as short as 0 ms, which is why the last check of this test uses at
    // least 100.
    EXPECT_GE(f.timer, 0);
    EXPECT_LT(f.timer, 20000);

    // Once away from the boat the fear fades by one a frame, and the flight
    // ends when its timer has run.
    boat_.position = Point3F{1000, 1000, kLevel};
    // Read after the scare and before the countdown, as the flight length that the frame count is
    // compared with.
    const i32 timer = f.timer;
    i32 frames = 0;
    // The limit of 210 frames is 21 s, longer than any permitted flight, so the loop ends even if
    // the fish never calms down. After 200 frames the alertness is still only -300, so it is the
    // timer and not the fading fear that ends the flight.
    do {
        Frame();
        ++frames;
        EXPECT_EQ(f.alertness, -500 + frames);
    } while (f.mode == FishMode::kFleeing && frames < 210);
    EXPECT_EQ(f.mode, FishMode::kNormal);
    // Together these two checks say that the flight ends on the first frame at or past the timer.
    // A timer of 250 needs 3 frames, since 300 >= 250 and 200 < 250. A timer of 0 still takes one
    // frame, which passes because 0 < 100.
    EXPECT_GE(frames * 100, timer);
    EXPECT_LT((frames - 1) * 100, std::max(timer, 100));
}

TEST_F(FishStatesTest, ThreatRadiusScaresByTheNearerOfBoatAndAngler) {
    struct Case {
        const char* name;
        f32 boatX, anglerX;
        bool scared;
    };
    // Largemouth at noon in clarity 2: 4.572 x 4/6 = 3.05 m times the species' wariness / 10.
    const f32 radius = MakeFish().ThreatRadius();
    fish_.clear();
    const Case cases[] = {
        {"boat inside", radius * 0.9f, 1000, true},
        {"angler inside", 1000, radius * 0.9f, true},
        {"both outside", radius * 1.1f, radius * 1.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fish_.clear();
        // Boat and angler are put at the fish's own depth, so the distance is purely along x and
        // the factors 0.9 and 1.1 fall cleanly on either side of the radius.
        boat_.position = Point3F{c.boatX, 0, kLevel - 1.0f};
        caster_.position = Point3F{c.anglerX, 0, kLevel - 1.0f};
        Fish& f = MakeFish();
        Frame();
        EXPECT_EQ(f.mode == FishMode::kFleeing, c.scared);
        EXPECT_EQ(f.alertness == -500, c.scared);
    }
}

TEST_F(FishStatesTest, SplashScaresFishWithinTheSplashRadiusOnly) {
    gWorld.experience[0] = 100;
    Fish& probe = MakeFish();
    const f32 radius = probe.SplashRadius();
    // Keeps the near fish, at half the radius, more than 0.2 m from the lure and so well outside
    // the tiny sense radius given to it below.
    ASSERT_GT(radius, 0.4f);
    fish_.clear();
    PutLureInWater(true);
    gLureState.splashed = true;
    gLure->position = Point3F{0, 0, kLevel};
    gLure->depth = 0;
    Fish& near = MakeFish(kBass, Point3F{radius * 0.5f, 0, kLevel});
    Fish& far = MakeFish(kBass, Point3F{radius * 1.5f, 0, kLevel});
    near.senseRadius = far.senseRadius = 0.01f;  // the lure itself engages neither
    Frame();
    EXPECT_EQ(near.mode, FishMode::kFleeing);
    // One step of fading has already run here, whereas the boat tests still read -500 after the
    // frame of the scare.
    EXPECT_EQ(near.alertness, -499);  // -500, and the frame's fading
    EXPECT_FLOAT_EQ(near.senseRadius, 0.005f);
    EXPECT_NE(far.mode, FishMode::kFleeing);
    EXPECT_FLOAT_EQ(far.senseRadius, 0.01f);
}

TEST_F(FishStatesTest, EngagedFishScaredByTheBoatKeepsItsSenseRadius) {
    PutLureInWater(true);
    gLure->position = Point3F{5, 0, kLevel - 1.0f};  // within sight, beyond close range
    Fish& f = MakeFish();
    // Being in the notice state is what sets this fish apart. The unengaged fish in the earlier
    // boat test has its radius halved from 4 to 2 by the same kind of scare.
    f.state = f.requestedState = FishState::kNotice;
    gWorld.experience[1] = 100;
    boat_.position = Point3F{0.3f, 0, kLevel - 1.0f};
    gActiveFish = nullptr;
    const f32 before = f.senseRadius;
    Frame();
    EXPECT_EQ(f.alertness, -500);
    EXPECT_EQ(f.mode, FishMode::kFleeing);
    EXPECT_FLOAT_EQ(f.senseRadius, before);
}

// ---- watchers ------------------------------------------------------------------------------

TEST_F(FishStatesTest, WatchersAllowedAreDrawnOnceAtSplashDownAndShared) {
    // Counts how often each allowance was drawn, indexed by the allowance itself. Slot 0 stays
    // unused, and the range assertions below run before the index is used.
    std::vector<i32> seen(4, 0);
    for (i32 cast = 0; cast < 60; ++cast) {
        SCOPED_TRACE(cast);
        fish_.clear();
        gActiveFish = nullptr;
        PutLureInWater(false);
        gLure->position = Point3F{0, 0, kLevel - 1.0f};
        gLure->depth = 1.0f;
        // Six fish are more than the largest allowance of 3, so the allowance and not the number
        // of fish limits the watchers. The farthest is about 1.58 m from the lure, inside the
        // sense radius of 4.
        for (i32 i = 0; i < 6; ++i) {
            Fish& f = MakeFish(kBass, Point3F{0.3f * static_cast<f32>(i), 0.5f, kLevel - 1.0f});
            f.alertness = 200;  // interested enough to watch
        }
        // The previous cast ended with the lure in the water. Without this frame in the air the
        // next one would not be a splash-down, and no new allowance would be drawn.
        Frame();  // the lure is still out
        PutLureInWater(true);
        // Zero lies outside the permitted 1 to 3, so a frame that drew nothing would fail the
        // assertion below instead of passing on an old value.
        gFishWatchersAllowed = 0;
        Frame();
        const i32 allowed = gFishWatchersAllowed;
        ASSERT_GE(allowed, 1);
        ASSERT_LE(allowed, 3);
        ++seen[allowed];
        i32 watching = 0;
        for (auto& f : fish_) watching += f->state == FishState::kNotice ? 1 : 0;
        EXPECT_EQ(watching, allowed);
        // Later frames of the same cast draw nothing new.
        for (auto& f : fish_) f->state = f->requestedState = FishState::kIdle, f->alertness = 200;
        // The fish are idle and interested again, but the lure has not left the water, so this
        // still counts as the same cast.
        Frame();
        EXPECT_EQ(gFishWatchersAllowed, allowed);
    }
    // The random state runs on from cast to cast, so over 60 casts each of the three allowances
    // has to turn up at least once.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

// ---- strike ------------------------------------------------------------------------------

TEST_F(FishStatesTest, StrikeAtTheLureDependsOnClassAndExperience) {
    struct Case {
        i32 cls, experience;
        // Both bounds are inclusive. A pair of 1.0 demands a strike in all 200 trials, while 0.35
        // to 0.65 accepts 70 to 130 strikes around the expected half: 150 - 100 = 50 out of 100
        // for class 1, and 175 - 100 = 75 out of 150 for class 2.
        f32 low, high;  // share of strikes expected
    };
    const Case cases[] = {
        {0, 100, 1.0f, 1.0f},   // always
        {1, 0, 1.0f, 1.0f},     // 150 - 0 > 99: always
        {1, 100, 0.35f, 0.65f}, // random 0..99 < 50
        {2, 0, 1.0f, 1.0f},     // 175 > 149
        {2, 100, 0.35f, 0.65f}, // random 0..149 < 75
    };
    PutLureInWater(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " experience " << c.experience);
        const i32 species = SpeciesOfClass(c.cls);
        ASSERT_GE(species, 0);
        gWorld.experience[1] = c.experience;
        i32 strikes = 0;
        constexpr i32 kTrials = 200;
        for (i32 t = 0; t < kTrials; ++t) {
            // A strike leaves its mark on the rod, the active fish and the hand-over, so all of
            // them are cleared before each trial. The random state is left alone, otherwise every
            // trial would give the same result.
            fish_.clear();
            gActiveFish = nullptr;
            gPole->hookedFish = nullptr;
            gFight.handOver = 0;
            Fish& f = MakeFish(species);
            // Starts the fish as an active follower, past engagement, so the single update below
            // goes straight to the strike decision.
            f.state = f.requestedState = FishState::kFollow;
            gActiveFish = &f;
            gLure->position = f.position;  // the lure is in its mouth
            gLure->depth = 1.0f;
            fishtest::AdvanceClock(100);
            f.Update();
            const bool struck = f.state == FishState::kHooked;
            if (struck) {
                ++strikes;
                EXPECT_EQ(gPole->hookedFish, &f);
                EXPECT_EQ(gActiveFish, &f);
                // The strike starts the lure's hand-over at 2; the hooked
                // state's first step in the same update moves it to 1.
                EXPECT_EQ(gFight.handOver, 1);
            } else {
                EXPECT_EQ(gPole->hookedFish, nullptr);
            }
        }
        // The cast comes before the division; dividing the two integers would give 0 for any share
        // below 1.
        const f32 share = static_cast<f32>(strikes) / kTrials;
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
    }
}

// ---- a lost fish -------------------------------------------------------------------------

TEST_F(FishStatesTest, HookedFishWhoseLureLeavesTheWaterIsLostAndAnnounced) {
    struct Case {
        // In tenths of a pound. The message drops the fraction but never goes below one pound: 5
        // gives 0 and is raised to 1, 19 gives 1, 25 gives 2 and 123 gives 12.
        i32 weight;
        const char* message;
    };
    const Case cases[] = {
        {5, "Ann lost a 1 pound fish!"},
        {19, "Ann lost a 1 pound fish!"},
        {25, "Ann lost a 2 pound fish!"},
        {123, "Ann lost a 12 pound fish!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        fish_.clear();
        gWorld.chat.clear();
        gWorld.chatModes.clear();
        boat_.position = Point3F{0, -20, kLevel};
        Fish& f = MakeFish();
        f.weight = c.weight;
        // A hooked fish is recorded in four places: its own state, gActiveFish, gFight.hooked and
        // the rod. All four are set so that the frame starts from a consistent fight.
        f.state = f.requestedState = FishState::kHooked;
        gActiveFish = &f;
        gFight.hooked = true;
        gPole->hookedFish = &f;
        PutLureInWater(false);  // reeled out of the water

        // The loss takes two frames. This one moves the fish to the lost state and releases it
        // everywhere; the next sends the message and starts the flight.
        Frame();
        EXPECT_EQ(f.state, FishState::kLost);
        EXPECT_EQ(gPole->hookedFish, nullptr);
        EXPECT_EQ(gActiveFish, nullptr);
        EXPECT_FALSE(gFight.hooked);
        EXPECT_TRUE(gWorld.chat.empty());

        Frame();
        ASSERT_EQ(gWorld.chat.size(), 1u);
        EXPECT_EQ(gWorld.chat[0], c.message);
        EXPECT_EQ(gWorld.chatModes[0], 3);
        EXPECT_EQ(f.state, FishState::kSwim);
        EXPECT_EQ(f.mode, FishMode::kFleeing);
        EXPECT_FLOAT_EQ(f.senseRadius, 0.0f);
        // At 20 to 40 s this flight is longer than the one after a boat scare, which stays under
        // 20 s.
        EXPECT_GE(f.timer, 20000);
        EXPECT_LT(f.timer, 40000);
        // Away from the boat (which lies toward -y) at 2.527 m/s.
        EXPECT_NEAR(Length(f.desiredVelocity), 2.527f, 0.001f);
        // Out of a speed of 2.527, a y part above 2.5 keeps the heading within about 8 degrees of
        // straight away from the boat.
        EXPECT_GT(f.desiredVelocity.y, 2.5f);
        // A third frame shows that the loss is announced once and not on every frame.
        Frame();
        EXPECT_EQ(gWorld.chat.size(), 1u);
    }
}

TEST_F(FishStatesTest, DestroyedFishLeavesNoPointerOnTheRodOrAsActiveFish) {
    Fish& keep = MakeFish();
    // Kept out of fish_ so that the test itself decides when the fish is destroyed.
    auto gone = std::make_unique<Fish>();
    gPole->hookedFish = gone.get();
    gActiveFish = gone.get();
    gone.reset();
    EXPECT_EQ(gPole->hookedFish, nullptr);
    EXPECT_EQ(gActiveFish, nullptr);

    gPole->hookedFish = &keep;
    gActiveFish = &keep;
    // The second half covers the opposite case: destroying a fish that neither pointer refers to
    // must leave both alone.
    auto other = std::make_unique<Fish>();
    other.reset();
    EXPECT_EQ(gPole->hookedFish, &keep);
    EXPECT_EQ(gActiveFish, &keep);
}

// ---- plain state moves ---------------------------------------------------------------------

TEST_F(FishStatesTest, StateHandlerTakesRequestsAndSettles) {
    struct Case {
        const char* name;
        i32 state, requested;
        f32 speed;
        bool lureInWater;
        i32 expectState, expectRequested;
        f32 expectDesiredSpeed;  // -1: not checked
    };
    // The settling speeds 0.2 and 0.5 lie on either side of the speed at which a fish counts as
    // stopped. The row that reaches idle also expects the request to become -1, where the other
    // rows expect it to equal the new state.
    const Case cases[] = {
        {"idle asked to swim starts at 0.464 m/s", FishState::kIdle, FishState::kSwim, 0, false, FishState::kSwim,
         FishState::kSwim, 0.4641724f},
        {"settling fish slow enough idles", FishState::kSettle, FishState::kSettle, 0.2f, false, FishState::kIdle, -1,
         0.0f},
        {"settling fish still moving brakes", FishState::kSettle, FishState::kSettle, 0.5f, false,
         FishState::kSettle, FishState::kSettle, 0.0f},
        {"watching fish loses the lure to the air", FishState::kNotice, FishState::kNotice, 0, false,
         FishState::kSwim, FishState::kSwim, -1},
        {"following fish loses the lure to the air", FishState::kFollow, FishState::kFollow, 0, false,
         FishState::kSwim, FishState::kSwim, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fish_.clear();
        gActiveFish = nullptr;
        PutLureInWater(c.lureInWater);
        Fish& f = MakeFish();
        f.state = c.state;
        f.requestedState = c.requested;
        f.speed = c.speed;
        // Starts at a value other than 0, so the check on idle fish proves that the handler reset
        // it.
        f.hoverMode = 2;
        // A settling fish starts with a wish to move, so the expected 0 has to come from the
        // handler. The idle fish starts at 0, so its 0.464 does too.
        f.desiredVelocity = c.state == FishState::kSettle ? Point3F{0.3f, 0, 0} : Point3F{0, 0, 0};
        Frame();
        EXPECT_EQ(f.state, c.expectState);
        EXPECT_EQ(f.requestedState, c.expectRequested);
        if (c.expectDesiredSpeed >= 0) {
            EXPECT_NEAR(Length(f.desiredVelocity), c.expectDesiredSpeed, 1e-4f);
        }
        if (c.expectState == FishState::kIdle) {
            EXPECT_EQ(f.hoverMode, 0);
        }
        EXPECT_EQ(f.mode, FishMode::kNormal);
    }
}

TEST_F(FishStatesTest, ClockStepIsCappedAtOneHundredMilliseconds) {
    i32 openWater = -1;
    // Stops at the first open-water species; openWater stays -1 if there is none, which the
    // assertion catches.
    for (i32 s = 0; s < 33 && openWater < 0; ++s) {
        if (SpeciesRoamGroup(s) == RoamGroup::kOpenWater) openWater = s;
    }
    ASSERT_GE(openWater, 0);
    Fish& f = MakeFish(openWater);
    f.coverPoint = f.position;
    f.state = f.requestedState = FishState::kSwim;
    // The clock is moved directly because Frame always steps by exactly 100 ms and could not show
    // a cap. The step of 60 passes unchanged, then 400 adds only 100, giving 160 in the state
    // instead of 460. The frame step is the same time in seconds.
    fishtest::AdvanceClock(60);
    f.Update();
    EXPECT_EQ(f.timeInState, 60);
    EXPECT_FLOAT_EQ(f.frameStep, 0.06f);
    fishtest::AdvanceClock(400);  // a slow frame counts as 100 ms
    f.Update();
    EXPECT_EQ(f.timeInState, 160);
    EXPECT_FLOAT_EQ(f.frameStep, 0.1f);
}

}  // namespace
}  // namespace fishing
