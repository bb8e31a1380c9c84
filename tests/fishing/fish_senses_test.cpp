// A fish's judgement of the lure, its interest, the radii that scare it, its
// stamina and its starting depth, on a lake, lure and rod made in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "support/fresh_state.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {
namespace {

// What the fake player and population answer.
struct FakePlayer {
    // The index order must match the numeric values of FishExperience, because the hook in SetUp
    // casts the enum straight to an index. Tests write the slots by number: 0 for SplashRadius, 1
    // for the notice step, 2 for the strain of the line and 3 for InitStamina.
    i32 experience[4] = {0, 0, 0, 0};  // splash, strike, hook-set, fight
};
// A global, so that the hook's lambda can read it without capturing anything. SetUp replaces it
// whole, so no experience carries over from one test to the next.
FakePlayer gPlayer;

// The catalogue's families by model index.
i32 FamilyOf(i32 model) {
    // The bounds are inclusive upper ends tested in rising order, so the order of the lines
    // matters: 14 fails the first three tests and lands in family 3, 26 in family 4, and 30 or
    // more falls through to family 5. A negative model would count as family 0.
    if (model <= 4) return 0;
    if (model <= 11) return 1;
    if (model <= 13) return 2;
    if (model <= 25) return 3;
    if (model <= 29) return 4;
    return 5;
}

// The population's colour of the day and its colour window.
void SetColourBand(i32 colour, i32 start, i32 width) {
    // The colour of the day and the window are set independently, and nothing here checks that one
    // lies in the other. The tests pass 11, 10 and 3, which puts colour 11 inside the window.
    gFishPopulation.clarityValue = colour;
    gFishPopulation.clarityBase = start;
    gFishPopulation.clarityWidth = width;
}

// Builds one small world per test behind the globals that the fish code reads. The fixture owns
// the objects and the globals only point at them, so a test may null a global, as some do with
// gLure or world::gLake, without losing or leaking the object.
class FishTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPlayer = FakePlayer{};
        gFishHooks = FishHooks{};
        // Reads gPlayer at the moment of the call, so a test can change an experience value after
        // SetUp and the next call on a fish sees it.
        gFishHooks.Experience = [](FishExperience which) { return gPlayer.experience[static_cast<i32>(which)]; };
        gFishPopulation = FishPopulation{};
        // A fixed start makes every draw repeatable. Tests that expect an exact drawn value set
        // the state again just before they need it.
        gFishRandom.state = 1;
        gActiveFish = nullptr;
        gFishWatchersAllowed = 1;
        gFishSenses = FishSenses{};
        gPoleSettings = PoleSettings{};

        // The values below are the baseline that tests depart from: midday, so neither dawn nor
        // dusk rules apply, and water at 100 m, so a height z means a depth of 100 - z.
        lake_ = std::make_unique<world::Lake>();
        lake_->record = new LakeData();
        lake_->waterLevel = 100.0f;
        lake_->sunrise.hour = 6;
        lake_->sunset.hour = 20;
        lake_->weather.clock.hours = 12.0f;
        lake_->weather.waterClarity = 2;
        lake_->weather.skySet = 0;
        lake_->season = 0;
        world::gLake = lake_.get();
        lure_ = std::make_unique<Lure>();
        gLure = lure_.get();
        pole_ = std::make_unique<Pole>();
        gPole = pole_.get();
        gLureState = LureSharedState{};
        // The angler casts overhand.
        caster_.castType = 5;
        gCaster = &caster_;
    }
    // Runs before the fixture's members are destroyed, so the globals are cleared while their
    // targets still exist. The fish are destroyed here, with gLake and gLure still set, rather
    // than later with the other members when those globals are already null.
    void TearDown() override {
        gFishPopulation = FishPopulation{};
        fish_.clear();
        gLure = nullptr;
        gPole = nullptr;
        gCaster = nullptr;
        gLureState = LureSharedState{};
        world::gLake = nullptr;
        gActiveFish = nullptr;
        gAppCareerHooks = careerHooks_;
        gFishHooks = FishHooks{};
        gPoleSettings = PoleSettings{};
    }

    // Kind lets a test use a subclass such as BodiedFish and still get a Fish reference. The
    // vector holds pointers, so earlier references stay valid when it grows, but fish_.clear()
    // ends all of them.
    template <class Kind = Fish>
    Fish& MakeFish(i32 species, i32 weight = 30) {
        fish_.push_back(std::make_unique<Kind>());
        Fish& f = *fish_.back();
        f.species = species;
        // Derived from the species so that the two agree. A test that changed species afterwards
        // would have to set this again.
        f.fishType = SpeciesCategory(species);
        f.weight = weight;
        f.preferredModel = 99;  // never the lure unless a test says so
        f.preferredColour = 99;
        // Both radii start at 6 m, the figure behind the later expectations: 6.6 at interest 60,
        // 6.99 at 99 and 18, three times the base, from 100 upwards.
        f.senseRadius = f.baseSenseRadius = 6.0f;
        return f;
    }
    // Sets the family together with the model so that they cannot disagree. Colours, attractant,
    // depth, speed and event bits are left alone, so in a test that calls this several times they
    // keep their earlier values.
    void SetLure(i32 model, i32 size, i32 rig = 0, i32 trailer = 0) {
        lure_->model = model;
        lure_->family = FamilyOf(model);
        lure_->size = size;
        lure_->rig = rig;
        lure_->trailer = trailer;
    }

    // Copied when the fixture is constructed, before SetUp runs, so TearDown can put back whatever
    // hooks were in place before the test.
    const AppCareerHooks careerHooks_ = gAppCareerHooks;
    FreshState<SessionFacts> freshSession_{gSession};
    std::unique_ptr<world::Lake> lake_;
    std::unique_ptr<Lure> lure_;
    std::unique_ptr<Pole> pole_;
    std::vector<std::unique_ptr<Fish>> fish_;
    Caster caster_;
};

// ---- acceptance ----------------------------------------------------------------------------

struct AcceptCase {
    // The expected value is the exact return of AcceptLure, where 0 refuses. Species 0 gives
    // several different non-zero answers, depending on weight and size: at weight 40 a size 1 lure
    // gives 3, at 41 it gives 1, while size 0 gives 1 at weight 30 and 2 at 41.
    i32 species, model, size, rig, trailer, weight, expected;
};

// At least one lure taken and one refused for every species row.
const AcceptCase kAcceptCases[] = {
    {0, 0, 0, 0, 0, 30, 1},  {0, 0, 1, 0, 0, 30, 3},  {0, 0, 0, 0, 0, 50, 2},   {0, 0, 2, 0, 0, 30, 0},
    {0, 29, 2, 0, 0, 50, 0}, {0, 11, 1, 0, 0, 50, 0}, {0, 11, 1, 0, 0, 120, 1}, {0, 0, 1, 0, 0, 41, 1},
    {0, 0, 1, 0, 0, 40, 3},  {0, 0, 0, 0, 0, 41, 2},
    {1, 4, 0, 0, 0, 30, 0},  {1, 0, 0, 0, 0, 30, 1},  {1, 14, 0, 2, 0, 30, 1},  {1, 14, 0, 1, 0, 30, 0},
    {1, 30, 0, 0, 0, 30, 1}, {1, 30, 1, 0, 0, 30, 0},
    {2, 12, 0, 0, 0, 30, 1}, {2, 12, 0, 0, 3, 30, 0}, {2, 14, 0, 5, 0, 30, 1},  {2, 14, 0, 3, 0, 30, 0},
    {2, 34, 1, 0, 0, 30, 0}, {2, 22, 0, 1, 0, 30, 1},
    {3, 0, 1, 0, 0, 30, 1},  {3, 0, 2, 0, 0, 30, 0},  {3, 26, 2, 0, 0, 30, 1},  {3, 13, 0, 0, 1, 30, 0},
    {3, 20, 1, 5, 0, 30, 1}, {3, 15, 0, 5, 0, 30, 0},
    {4, 9, 0, 0, 0, 30, 1},  {4, 30, 2, 0, 0, 30, 1}, {4, 30, 1, 0, 0, 30, 0},  {4, 27, 0, 0, 0, 30, 0},
    {4, 27, 1, 0, 0, 30, 1}, {4, 12, 2, 0, 0, 30, 1},
    {5, 1, 0, 0, 0, 30, 1},  {5, 12, 2, 0, 0, 30, 0}, {5, 27, 1, 0, 0, 30, 1},
    {6, 0, 1, 0, 0, 30, 0},  {6, 30, 0, 0, 0, 30, 1}, {6, 20, 0, 2, 0, 30, 1},  {6, 15, 0, 1, 0, 30, 0},
    {6, 22, 0, 1, 0, 30, 1}, {6, 31, 0, 0, 0, 30, 0},
    {7, 34, 0, 0, 0, 30, 1}, {7, 15, 0, 5, 0, 30, 1}, {7, 0, 0, 0, 0, 30, 0},
    {8, 13, 1, 0, 0, 30, 0}, {8, 13, 1, 0, 2, 30, 1}, {8, 29, 2, 0, 0, 30, 1},  {8, 29, 1, 0, 0, 30, 0},
    {9, 12, 0, 0, 0, 30, 1}, {9, 14, 0, 6, 0, 30, 0}, {9, 14, 0, 4, 0, 30, 1},  {9, 26, 0, 0, 0, 30, 1},
    {9, 0, 0, 0, 0, 30, 0},
    {10, 2, 0, 0, 0, 30, 1}, {10, 4, 0, 0, 0, 30, 0}, {10, 26, 0, 0, 0, 30, 1},
    {11, 34, 0, 0, 0, 30, 1}, {11, 34, 1, 0, 0, 30, 0}, {11, 22, 0, 6, 0, 30, 0}, {11, 29, 0, 0, 0, 30, 1},
    {12, 13, 0, 0, 0, 30, 1}, {12, 13, 0, 0, 2, 30, 0}, {12, 26, 0, 0, 0, 30, 1}, {12, 0, 0, 0, 0, 30, 0},
    {13, 14, 0, 2, 0, 30, 1}, {13, 14, 1, 2, 0, 30, 0}, {13, 29, 2, 0, 0, 30, 1},
    {14, 12, 0, 0, 0, 30, 1}, {14, 13, 0, 0, 0, 30, 0}, {14, 24, 0, 4, 0, 30, 1},
    {15, 13, 0, 0, 0, 30, 1}, {15, 17, 0, 3, 0, 30, 0}, {15, 14, 0, 2, 0, 30, 1},
    {16, 20, 2, 5, 0, 30, 1}, {16, 20, 1, 5, 0, 30, 0}, {16, 5, 0, 0, 0, 30, 1},
    {17, 13, 0, 0, 0, 30, 1}, {17, 14, 0, 3, 0, 30, 1}, {17, 22, 0, 5, 0, 30, 0},
    {18, 30, 0, 0, 0, 30, 1}, {18, 12, 0, 0, 0, 30, 1}, {18, 12, 0, 0, 1, 30, 0},
    {19, 29, 0, 0, 0, 30, 1}, {19, 30, 0, 0, 0, 30, 0},
    {20, 13, 0, 0, 0, 30, 1}, {20, 13, 1, 0, 0, 30, 0}, {20, 34, 0, 0, 0, 30, 1}, {20, 0, 0, 0, 0, 30, 0},
    {21, 34, 1, 0, 0, 30, 1}, {21, 34, 2, 0, 0, 30, 0}, {21, 29, 2, 0, 0, 30, 1},
    {22, 23, 0, 2, 0, 30, 0}, {22, 24, 0, 2, 0, 30, 1}, {22, 6, 0, 0, 0, 30, 1},
    {23, 14, 0, 5, 0, 30, 1}, {23, 14, 0, 1, 0, 30, 0}, {23, 30, 1, 0, 0, 30, 0},
    {24, 13, 0, 0, 0, 30, 0}, {24, 35, 0, 0, 0, 30, 1},
    {25, 0, 1, 0, 0, 30, 1}, {25, 14, 0, 5, 0, 30, 1}, {25, 14, 0, 3, 0, 30, 0}, {25, 30, 2, 0, 0, 30, 1},
    {25, 30, 1, 0, 0, 30, 0}, {25, 34, 0, 0, 0, 30, 1},
    {26, 12, 2, 0, 0, 30, 1}, {26, 12, 1, 0, 0, 30, 0}, {26, 10, 0, 0, 0, 30, 1},
    {27, 12, 1, 0, 0, 30, 1}, {27, 12, 2, 0, 0, 30, 0}, {27, 14, 0, 2, 0, 30, 1},
    {28, 12, 0, 0, 5, 30, 1}, {28, 12, 0, 0, 4, 30, 0}, {28, 24, 0, 2, 0, 30, 1},
    {29, 34, 0, 0, 0, 30, 0}, {29, 34, 1, 0, 0, 30, 1}, {29, 3, 0, 0, 0, 30, 1},
    {30, 12, 2, 0, 9, 30, 1}, {30, 12, 1, 0, 9, 30, 0},
    {31, 29, 0, 0, 0, 30, 1}, {31, 29, 1, 0, 0, 30, 0}, {31, 26, 2, 0, 0, 30, 0},
    {32, 21, 0, 5, 0, 30, 1}, {32, 21, 0, 2, 0, 30, 0}, {32, 6, 0, 0, 0, 30, 1},
    {33, 0, 0, 0, 0, 30, 0}, {-1, 0, 0, 0, 0, 30, 0},   {40, 26, 0, 0, 0, 30, 0},
};

TEST_F(FishTest, AcceptLureFollowsEachSpeciesRow) {
    // Both arrays start all false and record what the table covers, not what the fish answered.
    bool accepted[kSpeciesCount] = {}, refused[kSpeciesCount] = {};
    for (const AcceptCase& c : kAcceptCases) {
        Fish& fish = MakeFish(c.species, c.weight);
        SetLure(c.model, c.size, c.rig, c.trailer);
        EXPECT_EQ(fish.AcceptLure(), c.expected) << "species " << c.species << " model " << c.model << " size "
                                                 << c.size << " rig " << c.rig << " trailer " << c.trailer
                                                 << " weight " << c.weight;
        // The range check keeps the rows for species -1 and 40 from writing outside the arrays.
        // Those rows still test that an unknown species refuses the lure.
        if (c.species >= 0 && c.species < kSpeciesCount) (c.expected != 0 ? accepted : refused)[c.species] = true;
    }
    // Fails when a species has no accepting row or no refusing row, so a species added to
    // kSpeciesCount needs at least one of each in the table.
    for (i32 s = 0; s < kSpeciesCount; ++s) EXPECT_TRUE(accepted[s] && refused[s]) << "species " << s;
    Fish& fish = MakeFish(0);
    // With no lure in the world the answer is a plain refusal. lure_ still owns the object, so
    // only the global changes.
    gLure = nullptr;
    EXPECT_EQ(fish.AcceptLure(), 0);
}

// ---- the notice step -----------------------------------------------------------------------

// A calm midday scene: clarity 3 (the interest starts at 5 once the lure is
// farther than three splash radii), colours far from the colour of the day,
// no attractant; White Bass only gain from new lure events, and there are none.
struct NoticeCase {
    const char* name;
    // Skill and strike experience decide how a refusal and a poor scene count. At skill 0, or at
    // strike 29, the sum of -20 is lifted to 30 first; at skill 1 with strike 50 it is not.
    i32 skill, strike;
    i32 model;  // 35 taken by White Bass, 0 refused
    // The two colours score on different scales against the colour of the day. The main colour
    // gives 12 when equal and 8 when off by two; the second gives 8 when equal, 5 when off by one
    // and 3 when off by two. Trailer colours follow the same scales.
    i32 mainColour, secondColour, trailer, trailerMain, trailerSecond, attractant;
    i32 expected;
};

// Each expected value is a sum traced from interest 0. An accepted lure adds 10 and a refused one
// takes 50, except at skill 0, where refusal is free. So the bare scene of -20 gives -10 or -70 at
// skill 1 with strike 50, while strike 29 lifts it to 30 and the refusal brings it back to -20. At
// skill 2 the sum before acceptance comes to 0, hence 10 and -50.
TEST_F(FishTest, NoticeStepBuildsInterestFromTheScene) {
    const NoticeCase cases[] = {
        // 5 - 20 (no colour in the window) - 5 (no attractant) = -20, then the floor and acceptance.
        {"skill 0 refused costs nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0, 30},
        {"skill 0 accepted", 0, 0, 35, 0, 0, 0, 0, 0, 0, 40},
        {"floor at strike experience 29", 1, 29, 0, 0, 0, 0, 0, 0, 0, -20},
        {"skill 1 refused", 1, 50, 0, 0, 0, 0, 0, 0, 0, -70},
        {"skill 1 accepted", 1, 50, 35, 0, 0, 0, 0, 0, 0, -10},
        {"skill 2 off-window colour forgets", 2, 100, 35, 0, 0, 0, 0, 0, 0, 10},
        {"skill 2 refused", 2, 100, 0, 0, 0, 0, 0, 0, 0, -50},
        // Colour of the day 11, window 10..13: +12 (equal), +5 (off by one), +25, attractant +3.
        {"colour of the day", 1, 50, 35, 11, 12, 0, 0, 0, 3, 60},
        {"off by two", 1, 50, 35, 13, 9, 0, 0, 0, 3, 5 + 8 + 3 + 25 + 3 + 10},
        // Trailer without rig: trailer colours 11 and 13 add 12 + 3 + 25.
        {"trailer colours", 1, 50, 35, 0, 0, 2, 11, 13, 3, 5 + 12 + 3 + 25 - 20 + 3 + 10},
        {"trailer off the window", 1, 50, 35, 0, 0, 2, 0, 20, 3, 5 - 20 - 20 + 3 + 10},
    };
    caster_.castType = 0;  // no splash radius: any lure distance counts as far
    SetColourBand(11, 10, 3);
    lake_->weather.waterClarity = 3;
    gFishSenses.lureDistance = 5.0f;
    gFishSenses.lureRange = 5.0f;
    for (const NoticeCase& c : cases) {
        gSession.player.skillLevel = c.skill;
        gPlayer.experience[1] = c.strike;
        // A new fish for every case, because NoticeLure adds to the interest the fish already has.
        Fish& fish = MakeFish(2);
        SetLure(c.model, 0, 0, c.trailer);
        lure_->mainColour = c.mainColour;
        lure_->secondColour = c.secondColour;
        lure_->trailerMainColour = c.trailerMain;
        lure_->trailerSecondColour = c.trailerSecond;
        lure_->attractant = c.attractant;
        // The same bit is current and already seen, so no event is new. That leaves the scene as
        // the only source of interest.
        lure_->eventBits = fish.seenLureEvents = LureEvent::kTaut;
        fish.NoticeLure();
        EXPECT_EQ(fish.alertness, c.expected) << c.name;
        // -1 means that the fish has asked for no change of state.
        EXPECT_EQ(fish.requestedState, -1) << c.name;
    }
}

TEST_F(FishTest, NoticeStepAtTheWaterAndTheLine) {
    gSession.player.skillLevel = 1;
    gPlayer.experience[1] = 50;
    SetColourBand(11, 10, 3);
    SetLure(35, 0);
    lure_->mainColour = 11;
    lure_->attractant = 1;  // 5 + 12 + 8 (second colour 11) + 25 + 1 + 10 = from 0, less the line
    lure_->secondColour = 11;
    // The line's strain is taken from the interest before the other terms, and the result is cut
    // to a whole number toward zero. The fish below show this with 10.5: -3 becomes -13, not -14,
    // and 0 becomes -10.
    gPoleSettings.lineTest = 14;
    gPlayer.experience[2] = 100;  // hook-set: 14 x 0.5 x 1.5 = 10.5
    Fish& murky = MakeFish(2);
    murky.alertness = -3;
    lake_->weather.waterClarity = 2;
    murky.NoticeLure();
    // The terms after the line add up to 56, so this fish ends at 43.
    EXPECT_EQ(murky.alertness, -13 + 12 + 8 + 25 + 1 + 10);  // trunc(-3 - 10.5)

    // A surface lure near the fish's depth in the last two hours of light.
    Fish& evening = MakeFish(2);
    // At 18.5 with sunset at 20 the hour is inside the last two of daylight, and the lure at depth
    // 0 is 1 m from the fish. Together they earn the extra 10, for a total of 56.
    evening.depthBelowSurface = 1.0f;
    lake_->weather.clock.hours = 18.5f;
    lure_->depth = 0.0f;
    evening.NoticeLure();
    EXPECT_EQ(evening.alertness, -10 + 10 + 12 + 8 + 25 + 1 + 10);  // trunc(0 - 10.5)

    // Not in winter, and not while the lure still splashes.
    Fish& winter = MakeFish(2);
    // Only the season changes from the evening fish, so the missing 10, 46 against 56, is due to
    // winter alone.
    lake_->season = 3;
    winter.NoticeLure();
    EXPECT_EQ(winter.alertness, -10 + 12 + 8 + 25 + 1 + 10);
    Fish& splash = MakeFish(2);
    // The lure has just splashed down in the water.
    lure_->InsertInList(&world::GameObjectList);
    // The lure is placed in the object list, at rest and marked as splashed. In that condition the
    // step leaves interest at 0 and does not even charge the line's strain.
    lure_->state = kLureResting;
    gLureState.splashed = true;
    splash.NoticeLure();
    EXPECT_EQ(splash.alertness, 0);
}

// When both model and colour match the fish's preference, the step skips the usual sum: it adds
// 100, asks for the follow state and makes this fish the active one. The refusing rows show that
// limits on fish type, lure size and lure kind come before the preference.
TEST_F(FishTest, PreferredLureIsFollowedAtOnce) {
    struct Case { const char* name; i32 species, model, size; bool follows; };
    const Case cases[] = {
        {"bass", 0, 3, 0, true},
        {"trout topwater", 3, 6, 0, true},
        {"catfish never follow a topwater lure", 9, 6, 0, false},  // fish type 3
        {"panfish large lure", 11, 0, 2, false},
        {"panfish jumbo topwater", 11, 11, 0, false},
        {"panfish spinner", 11, 31, 0, false},
        {"panfish inline spinner", 11, 34, 0, true},
    };
    for (const Case& c : cases) {
        // A following fish from an earlier row has claimed this pointer, and while it is set
        // another fish would only wait.
        gActiveFish = nullptr;
        Fish& fish = MakeFish(c.species);
        SetLure(c.model, c.size);
        fish.preferredModel = c.model;
        fish.preferredColour = lure_->mainColour = 4;
        fish.alertness = 7;
        lure_->eventBits = LureEvent::kFast;
        fish.NoticeLure();
        EXPECT_EQ(fish.requestedState == FishState::kFollow, c.follows) << c.name;
        EXPECT_EQ(gActiveFish == &fish, c.follows) << c.name;
        // The checks below concern the follow itself, so the refusing rows stop here.
        if (!c.follows) continue;
        EXPECT_EQ(fish.alertness, 107) << c.name;
        // The event is recorded as seen when the follow begins, so it will not count as new on a
        // later step.
        EXPECT_EQ(fish.seenLureEvents, LureEvent::kFast) << c.name;
        // Speed settings in steps of 0.203125: fast 5..9 steps, slow 2..6.
        const f32 fast = fish.fastFollowSpeed / 0.203125f, slow = fish.followSpeed / 0.203125f;
        // 0.203125 is 13/64, which a float holds exactly, so whole steps divide without rounding
        // and an exact comparison is fair. The bounds that follow are in steps: 5 to 9 is about
        // 1.02 to 1.83 in speed.
        EXPECT_EQ(fast, std::floor(fast)) << c.name;
        EXPECT_GE(fast, 5.0f);
        EXPECT_LE(fast, 9.0f);
        EXPECT_GE(slow, 2.0f);
        EXPECT_LE(slow, 6.0f);
    }
    // A soft bait creeping on the bottom is followed slowly.
    gActiveFish = nullptr;
    // The lure moves at 0.2 only 0.05 m above the bottom. Both follow speeds then drop to the same
    // value, below the two-step minimum of about 0.41 that the rows above allow.
    Fish& fish = MakeFish(0);
    SetLure(14, 0, 4);
    fish.preferredModel = 14;
    fish.preferredColour = lure_->mainColour;
    lure_->depth = 4.0f;
    gFishSenses.waterDepthAtLure = 4.05f;
    lure_->speed = 0.2f;
    fish.NoticeLure();
    EXPECT_FLOAT_EQ(fish.followSpeed, 0.1203704f);
    EXPECT_FLOAT_EQ(fish.fastFollowSpeed, 0.1203704f);
}

TEST_F(FishTest, NoticeStepWaitsWhileAnotherFishIsActiveOrThisOneFlees) {
    // The second fish has its preferred lure before it, which would normally start a follow at
    // once, so a missing request shows that the active fish holds it back.
    Fish& active = MakeFish(0);
    gActiveFish = &active;
    Fish& fish = MakeFish(0);
    SetLure(3, 0);
    fish.preferredModel = 3;
    fish.preferredColour = lure_->mainColour;
    fish.alertness = -7;
    lure_->eventBits = LureEvent::kTaut;
    fish.NoticeLure();
    // Whole-number division drops the fraction, so -7 becomes -3 and repeated waiting brings
    // either sign to 0.
    EXPECT_EQ(fish.alertness, -3);  // halved toward 0
    // The lure's event stays unseen while the fish waits, so it can still count as new afterwards.
    EXPECT_EQ(fish.seenLureEvents, 0u);
    EXPECT_EQ(fish.requestedState, -1);

    gActiveFish = nullptr;
    Fish& fleeing = MakeFish(0);
    fleeing.mode = FishMode::kFleeing;
    fleeing.timer = 5000;
    // One short of the timer, so the flight is still running. Interest is halved and the cover
    // stays.
    fleeing.timeInState = 4999;
    fleeing.alertness = -500;
    fleeing.preferredModel = 3;
    fleeing.preferredColour = lure_->mainColour;
    world::Object rock;
    rock.position = Point3F{40, 60, 90};
    // A point no pick by the rock gives (the lake's water is at 100 m).
    const Point3F unpicked{-500, -500, 500};
    fleeing.cover = &rock;
    fleeing.coverPoint = unpicked;
    fleeing.NoticeLure();
    EXPECT_EQ(fleeing.alertness, -250);
    EXPECT_EQ(fleeing.cover, &rock);

    // Once its flight is over it forgets its cover and notices again.
    fleeing.timeInState = 5000;
    // At 5000 of 5000 the flight is over and the same call goes on to notice the lure. Interest is
    // still far below zero, yet the preferred lure starts a follow.
    fleeing.NoticeLure();
    EXPECT_EQ(fleeing.mode, FishMode::kNormal);
    EXPECT_EQ(fleeing.timer, 0);
    EXPECT_EQ(fleeing.cover, nullptr);
    EXPECT_EQ(fleeing.requestedState, FishState::kFollow);  // the preferred lure
    EXPECT_EQ(fleeing.coverPoint.z, unpicked.z) << "a fish done fleeing picks no point at a cover";

    // A roamer whose time is up heads back to a new point at its cover.
    gActiveFish = nullptr;
    // Unlike the fleeing fish, a roamer keeps its cover when its time ends and picks a new point
    // there. Its timer is not set here, so the first step already counts as the end of its time.
    Fish& roamer = MakeFish(0);
    roamer.mode = FishMode::kRoaming;
    roamer.cover = &rock;
    roamer.coverPoint = unpicked;
    roamer.NoticeLure();
    EXPECT_EQ(roamer.mode, FishMode::kNormal);
    EXPECT_EQ(roamer.cover, &rock);
    // The new point is by the rock and no higher than the water.
    EXPECT_NEAR(roamer.coverPoint.x, rock.position.x, 2.0f);
    EXPECT_NEAR(roamer.coverPoint.y, rock.position.y, 2.0f);
    EXPECT_LE(roamer.coverPoint.z, lake_->waterLevel);
}

// Two fish are already in the notice state, so a third with interest above 100 may join only when
// three are allowed. With one or two allowed it keeps its interest of 150 but asks for nothing.
TEST_F(FishTest, OnlyTheAllowedNumberOfFishStartWatching) {
    SetLure(35, 0);  // taken by White Bass; no new events, so no gain
    for (i32 allowed = 1; allowed <= 3; ++allowed) {
        // Destroying the earlier fish takes them off the world's fish list. Left alive, the
        // watchers of one round would still count in the next.
        fish_.clear();
        gFishWatchersAllowed = allowed;
        for (i32 i = 0; i < 2; ++i) MakeFish(2).state = FishState::kNotice;
        Fish& keen = MakeFish(2);
        keen.alertness = 150;
        keen.NoticeLure();
        EXPECT_EQ(keen.alertness, 150);
        EXPECT_EQ(keen.requestedState == FishState::kNotice, allowed == 3) << allowed;
    }
    // Exactly 100 does nothing more; pike watch with their own speeds.
    fish_.clear();
    // The threshold is strict: 100 does not start watching, while the 150 used elsewhere in this
    // test does. The allowance is still 3 from the loop and no watchers are left, so only the
    // interest holds this fish back.
    Fish& hundred = MakeFish(2);
    hundred.alertness = 100;
    hundred.NoticeLure();
    EXPECT_EQ(hundred.requestedState, -1);
    SetLure(9, 0);
    Fish& pike = MakeFish(4);
    pike.alertness = 150;
    pike.NoticeLure();
    EXPECT_EQ(pike.requestedState, FishState::kNotice);
    // Exactly 30 steps of 0.203125, a fixed speed, while the slow speed is drawn from one to three
    // steps.
    EXPECT_FLOAT_EQ(pike.fastFollowSpeed, 6.09375f);
    EXPECT_GE(pike.followSpeed, 0.203125f);
    EXPECT_LE(pike.followSpeed, 3 * 0.203125f);
}

// Covers interest below 100, where the sense radius becomes the base plus a hundredth of the
// interest: 6 + 0.60 = 6.6. Pike also ask to settle and get a slow velocity.
TEST_F(FishTest, MiddlingInterestWidensTheSenseRadiusAndSettlesPike) {
    SetLure(9, 0);
    // A 3-4-5 triangle, so the direction to the lure is exactly 0.6 and 0.8 and the expected
    // velocity is easy to check.
    gFishSenses.lureOffset = Point3F{3.0f, 4.0f, 0.0f};
    gFishSenses.lureRange = 5.0f;
    Fish& pike = MakeFish(4);
    pike.alertness = 60;
    pike.NoticeLure();
    EXPECT_FLOAT_EQ(pike.senseRadius, 6.6f);
    EXPECT_EQ(pike.requestedState, FishState::kSettle);
    // 0.609375 is three speed steps. The product is about 0.464, giving roughly 0.279 along x and
    // 0.371 along y.
    const f32 speed = 1.25f * 0.609375f * 0.609375f;
    EXPECT_NEAR(pike.desiredVelocity.x, 0.6f * speed, 1e-5f);
    EXPECT_NEAR(pike.desiredVelocity.y, 0.8f * speed, 1e-5f);

    // Close by, it holds its course.
    gFishSenses.lureRange = 0.5f;
    Fish& near = MakeFish(4);
    near.alertness = 60;
    // The offset to the lure is unchanged, so the result shows that the heading now comes from the
    // fish's own velocity. Its speed of 2 is replaced by 0.464 and its climb of 0.5 is dropped.
    near.velocity = Point3F{0.0f, -2.0f, 0.5f};
    near.NoticeLure();
    EXPECT_NEAR(near.desiredVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(near.desiredVelocity.y, -speed, 1e-5f);
    EXPECT_NEAR(near.desiredVelocity.z, 0.0f, 1e-6f);

    // Other species only widen their radius.
    SetLure(35, 0);
    Fish& bass = MakeFish(2);
    bass.alertness = 99;
    bass.NoticeLure();
    EXPECT_FLOAT_EQ(bass.senseRadius, 6.99f);
    EXPECT_EQ(bass.requestedState, -1);
}

TEST_F(FishTest, LureEventsRaiseInterestByNoticeGroup) {
    // Panfish lose all interest in a large lure, catfish in a topwater lure.
    SetLure(34, 2);
    // Size alone empties the interest here: the drop is straight from 80 to 0, not a subtraction.
    Fish& bluegill = MakeFish(11);
    bluegill.alertness = 80;
    bluegill.NoticeLure();
    EXPECT_EQ(bluegill.alertness, 0);
    SetLure(6, 0);
    Fish& catfish = MakeFish(9);
    catfish.alertness = 80;
    catfish.NoticeLure();
    EXPECT_EQ(catfish.alertness, 0);

    // A taut line draws bass on; at 100 their sense radius triples.
    SetLure(3, 0);
    lure_->eventBits = LureEvent::kTaut;
    lake_->weather.waterClarity = 3;
    bool tripled = false;
    // The gain is drawn, from 0 to 14 on top of 95, so one fish proves little. Forty make it
    // possible to check both sides of 100.
    for (i32 i = 0; i < 40; ++i) {
        Fish& bass = MakeFish(0, 50);  // takes the size-0 crankbait (2)
        bass.alertness = 95;
        // The taut bit is marked as seen already, so the gain comes from the line being taut now,
        // not from a new event.
        bass.seenLureEvents = LureEvent::kTaut;
        bass.NoticeLure();
        EXPECT_GE(bass.alertness, 95);
        EXPECT_LE(bass.alertness, 109);
        EXPECT_FLOAT_EQ(bass.senseRadius, bass.alertness >= 100 ? 18.0f : 6.0f + bass.alertness * 0.01f);
        tripled = tripled || bass.alertness >= 100;
    }
    // Without this the loop could pass with no fish ever reaching 100, leaving the tripled radius
    // untested.
    EXPECT_TRUE(tripled);

    // A lure the species refuses never raises its interest.
    SetLure(31, 2);
    // Both events are new to the fish, yet interest stays at 70. They are still marked as seen, so
    // they cannot be counted later if the lure becomes acceptable.
    for (i32 species : {0, 2, 3, 9, 17}) {
        Fish& fish = MakeFish(species);
        fish.alertness = 70;
        lure_->eventBits = LureEvent::kFast | LureEvent::kGoingDown;
        fish.NoticeLure();
        EXPECT_EQ(fish.alertness, 70) << species;
        EXPECT_EQ(fish.seenLureEvents, LureEvent::kFast | LureEvent::kGoingDown) << species;
    }
}

// ---- threat and splash radii -----------------------------------------------------------------

TEST_F(FishTest, ThreatRadiusByLightSkyAndWariness) {
    // The radius starts from 4.572 in daylight, is scaled by sky and water and then by the
    // species' wariness: for species 0 under sky 1 and clarity 1, 4.572 x 4/6 x 0.8 = 2.4384. Hour
    // 7.0, exactly one hour after sunrise, already counts as day.
    struct Case { f32 hour; i32 sky, clarity, species; f32 expected; };
    const Case cases[] = {
        {5.0f, 0, 0, 28, 1.524f},         // before sunrise + 1: 1.524 x 1.0
        {19.5f, 0, 0, 28, 1.524f},        // after sunset - 1
        {7.0f, 0, 0, 28, 4.572f},         // day, clear sky and water, wariness 10
        {12.0f, 1, 1, 0, 4.572f * 4.0f / 6.0f * 0.8f},
        {12.0f, 2, 4, 28, 1.524f},        // 0.1 x 4.572 x 1.0, raised to 1.524
        {12.0f, 0, 0, 18, 4.572f * 0.6f},
    };
    for (const Case& c : cases) {
        lake_->weather.clock.hours = c.hour;
        lake_->weather.skySet = c.sky;
        lake_->weather.waterClarity = c.clarity;
        Fish& fish = MakeFish(c.species);
        EXPECT_NEAR(fish.ThreatRadius(), c.expected, 1e-5f) << c.hour << " " << c.species;
    }
}

TEST_F(FishTest, SplashRadiusByCastLineAndSize) {
    // The least radius of 0.4572 applies before the species factor, so results can be smaller,
    // such as 0.4572 x 0.8. The two rows at 31.0 and 30.48 pin the bound on line length: only
    // above 30.48 does the 14 become 15, so the radius goes from about 2.373 to 2.438.
    struct Case { i32 cast, splash, size, clarity, sky, species; f32 lineOut, expected; };
    const Case cases[] = {
        {0, 100, 2, 0, 0, 28, 40.0f, 0.0f},                 // a flip never scares
        {5, 0, 1, 0, 0, 28, 10.0f, 0.4572f},                // skill 0: the least radius
        {5, 0, 1, 0, 0, 0, 10.0f, 0.4572f * 0.8f},
        {6, 100, 2, 0, 0, 0, 31.0f, 3.048f * 0.8f},         // (6 + 15 x 4/15) x 0.3048
        {6, 100, 2, 0, 0, 0, 30.48f, (6.0f + 14.0f * 4.0f / 15.0f) * 0.3048f * 0.8f},
        {1, 50, 1, 2, 1, 1, 7.0f, (3.0f + 3.0f * 4.0f / 15.0f) * 0.3048f * 0.5f * 0.7f},
        {3, 50, 0, 4, 2, 1, 0.0f, 0.4572f * 0.7f},         // dark water: the least radius
    };
    for (const Case& c : cases) {
        caster_.castType = c.cast;
        gPlayer.experience[0] = c.splash;
        lake_->weather.waterClarity = c.clarity;
        lake_->weather.skySet = c.sky;
        pole_->lineOut = c.lineOut;
        SetLure(0, c.size);
        Fish& fish = MakeFish(c.species);
        EXPECT_NEAR(fish.SplashRadius(), c.expected, 1e-5f) << c.cast << " " << c.lineOut;
    }
}

// ---- stamina and the generator -----------------------------------------------------------------

TEST_F(FishTest, BoundedDrawsAndStaminaFromTheFishGenerator) {
    gFishRandom.state = 1;
    // The quotient is about 146.8 and the fraction is dropped, so a bound of n gives 0 to n - 1
    // and not n itself. The loop below checks this for 3.
    EXPECT_EQ(FishRandom(500), 146);  // 630360016 x 500 / (2^31 - 1)
    for (i32 i = 0; i < 1000; ++i) {
        const i32 v = FishRandom(3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 2);
    }

    gPlayer.experience[3] = 50;
    // Restarts the generator so that the first draw is 146 again. The fish is made after this
    // line, so the expected stamina also depends on making a fish drawing nothing.
    gFishRandom.state = 1;
    Fish& bass = MakeFish(0, 50);
    // Wrong values on purpose, so the checks prove that InitStamina overwrites each of them.
    bass.stamina = -1.0f;
    bass.recoveryFactor = 0.2f;
    bass.spare = 9;
    bass.InitStamina();
    EXPECT_FLOAT_EQ(bass.stamina, 1000.0f + 646.0f + 500.0f);  // sqrt(0.25) x 2000, 500 + 146, 50 x 10
    EXPECT_EQ(bass.initialStamina, bass.stamina);
    EXPECT_EQ(bass.recoveryFactor, 1.0f);
    EXPECT_EQ(bass.spare, 0);

    gFishRandom.state = 1;
    Fish& trout = MakeFish(3, 50);
    trout.InitStamina();
    // The draw, weight and fight experience are the same as for the bass, so the difference of
    // 250, 1896 against 2146, comes from the fish type alone.
    EXPECT_FLOAT_EQ(trout.stamina, 1000.0f + 396.0f + 500.0f);  // other types start from 250
}

// ---- starting depth ------------------------------------------------------------------------

TEST_F(FishTest, SeasonalDepthLimitKeepsOnlyValuesInRange) {
    // Accepts a depth above 3 and up to 20; anything else becomes 20, so a value just too small
    // gives the deepest limit, not the shallowest. NaN fails every comparison, so the check has to
    // ask whether the value is in range, not whether it is outside.
    struct Case { f32 value, expected; };
    const Case cases[] = {{3.0f, 20.0f}, {3.01f, 3.01f}, {12.0f, 12.0f}, {20.0f, 20.0f},
                          {20.01f, 20.0f}, {-4.0f, 20.0f}, {std::nanf(""), 20.0f}};
    for (const Case& c : cases) {
        lake_->season = 2;
        lake_->record->seasonRowsB[2].depth = c.value;
        EXPECT_EQ(SeasonalDepthLimit(), c.expected) << c.value;
    }
    // With no lake the function falls back to 20 instead of reading a record.
    world::gLake = nullptr;
    EXPECT_EQ(SeasonalDepthLimit(), 20.0f);
}

TEST_F(FishTest, StartDepthByDepthGroup) {
    struct Case {
        const char* name;
        i32 species, season, temperature, clarity, seed;
        // limit is the season row's depth, water the depth at the spot, and expected a depth below
        // the surface. A limit of 3.0 is out of range and becomes 20, which the 10 m of water then
        // cuts to 10; a limit of 25 also becomes 20 and stays so in 30 m.
        f32 limit, water, expected;
    };
    // Seed 1 draws r = 0 (then 1); seed 2 draws r = 0.9144 (then 0).
    const Case cases[] = {
        {"bass by temperature", 0, 0, 80, 2, 1, 8.0f, 10.0f, 1.524f},
        {"bass in summer", 0, 1, 80, 2, 1, 8.0f, 10.0f, 8.0f},
        {"bass, limit 3.0", 16, 1, 80, 2, 1, 3.0f, 10.0f, 10.0f},
        {"bass, limit above 20", 1, 1, 80, 2, 1, 25.0f, 30.0f, 20.0f},
        {"bass, cold water", 8, 0, 50, 2, 1, 8.0f, 10.0f, 0.6096f},
        {"bass, r", 0, 0, 80, 2, 2, 8.0f, 10.0f, 2.4384f},
        {"white bass", 2, 0, 80, 2, 1, 8.0f, 10.0f, 3.048f},
        {"trout", 3, 0, 80, 2, 1, 8.0f, 10.0f, 13 * 0.3048f},
        {"trout, whole feet", 30, 0, 62, 2, 1, 8.0f, 10.0f, 7 * 0.3048f},
        {"pike", 25, 0, 80, 2, 1, 8.0f, 10.0f, 13 * 0.3048f},
        {"pickerel", 5, 0, 80, 2, 1, 8.0f, 10.0f, 11 * 0.3048f},
        {"crappie", 7, 0, 80, 2, 1, 8.0f, 10.0f, 1.524f},
        {"catfish", 9, 0, 80, 2, 1, 8.0f, 10.0f, 10.0f},
        {"catfish, r", 27, 0, 80, 2, 2, 8.0f, 10.0f, 10.0f - 0.1524f},
        {"sunfish", 11, 0, 80, 4, 1, 8.0f, 10.0f, 1.524f},
        {"sunfish, r", 32, 0, 80, 4, 2, 8.0f, 10.0f, 0.9144f},
        {"walleye", 24, 0, 80, 2, 1, 8.0f, 10.0f, 3.048f},
        {"perch, r", 20, 0, 80, 2, 2, 8.0f, 10.0f, 10.0f - 0.9144f},
        {"spotted bass", 22, 0, 80, 2, 1, 8.0f, 10.0f, 8 * 0.3048f},
        {"spotted bass in summer", 22, 1, 80, 2, 2, 8.0f, 10.0f, 8.0f},
        {"too deep for the spot", 3, 0, 80, 2, 1, 8.0f, 2.0f, 2.0f},
        {"shallower than the least depth", 0, 1, 80, 0, 1, 8.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        lake_->season = c.season;
        lake_->weather.waterTemperature = static_cast<i16>(c.temperature);
        lake_->weather.waterClarity = c.clarity;
        lake_->record->seasonRowsB[c.season].depth = c.limit;
        // Seeds 1 and 2 differ in r, which each group uses in its own way: bass go deeper by it,
        // 1.524 + 0.9144 = 2.4384, perch rise from the bottom by it, and catfish rise by a sixth
        // of it, 0.1524.
        gFishRandom.state = c.seed;
        Fish& fish = MakeFish(c.species);
        fish.PlaceAtStartDepth(c.water);
        // Heights grow upwards, so the depth is the water level minus z.
        EXPECT_NEAR(lake_->waterLevel - fish.position.z, c.expected, 1e-4f) << c.name;
        EXPECT_EQ(fish.top, fish.position.z) << c.name;
    }
}

// A fish whose body reaches 0.25 m above its height and 0.5 m below it.
class BodiedFish : public Fish {
public:
    // Called through the base class while the fish is being placed. The edges derive from the
    // current position, so they are out of date after any move until this runs again.
    void UpdateExtent() override {
        top = position.z + 0.25f;
        bottom = position.z - 0.5f;
    }
};

// A catfish starts at the bottom, at 90 m, where its body would reach down to 89.5. It is lifted
// by the missing 0.5 to 90.5, and bottom must be worked out again to read 90.
TEST_F(FishTest, StartDepthKeepsTheBodyAboveTheBottom) {
    Fish& catfish = MakeFish<BodiedFish>(9);
    catfish.PlaceAtStartDepth(10.0f);
    EXPECT_NEAR(catfish.position.z, 90.5f, 1e-4f);
    EXPECT_NEAR(catfish.bottom, 90.0f, 1e-4f);
    Fish& bass = MakeFish<BodiedFish>(0);
    lake_->weather.waterTemperature = 80;
    gFishRandom.state = 1;
    bass.PlaceAtStartDepth(10.0f);
    EXPECT_NEAR(bass.position.z, 100.0f - 1.524f, 1e-4f);  // well above the bottom: not moved
}

// A fish joins world::FishList when made and leaves it when destroyed, clearing gActiveFish if it
// pointed there. The empty list at the end also relies on earlier tests having destroyed their
// fish. The local reference must not be used after the clear.
TEST_F(FishTest, DestroyingTheActiveFishClearsThePointer) {
    Fish& fish = MakeFish(0);
    gActiveFish = &fish;
    EXPECT_EQ(fish.list, &world::FishList);
    fish_.clear();
    EXPECT_EQ(gActiveFish, nullptr);
    EXPECT_EQ(world::FishList.next, nullptr);
}

}  // namespace
}  // namespace fishing
