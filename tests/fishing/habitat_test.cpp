// The habitat rule: each species' terms for temperature, clarity, light,
// season, cover and depth, and how the weights of the lake's slots change.
#include "fishing/habitat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fishing/fish.h"
#include "fishing/species.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {
namespace {

// One row of the score table: the inputs to a single HabitatScore call and the sum it must return.
// Rows that differ in one input isolate one term, as with the three white perch rows where only k
// goes 0, 1, 2 and the score goes -25, 25, 0.
struct ScoreCase {
    const char* name;
    i32 species;
    // Whole-number inputs in the order temperature, clarity, sky set, season and wind; the test
    // below copies them by position into HabitatConditions.
    i32 t, c, k, s, w;
    // Depth at the spot, then the season depth it is compared with, both in the same unit.
    f32 d, h;
    i32 hour;
    bool flagged, open;
    // The signed sum before any clamping, so a poor spot is negative here. Raising it to at least
    // 0 is left to ApplyHabitatRule.
    i32 expected;
};

// Sunrise 6 and sunset 20 throughout: dawn 6..8, dusk 18..20, midday 9..17.
const ScoreCase kScoreCases[] = {
    // 25 temperature + 25 clarity + 25 cloud + 25 spring + 25 flagged cover in spring + 25 shallow.
    {"largemouth, cloudy spring shallows", 0, 70, 1, 1, 0, 0, 1.0f, 6.096f, 12, true, false, 150},
    {"largemouth, cold", 0, 45, 0, 2, 1, 0, 30.0f, 6.096f, 12, false, false, -25},
    {"largemouth, hot", 0, 95, 0, 2, 1, 0, 30.0f, 6.096f, 12, false, false, -25},
    {"largemouth, open cover in fall", 0, 60, 0, 2, 2, 0, 30.0f, 6.096f, 12, true, true, 50},
    {"largemouth, deep in the cold", 0, 50, 0, 2, 1, 0, 10.0f, 6.096f, 12, false, false, 25},
    {"largemouth, warm shelf", 0, 86, 0, 2, 1, 0, 2.0f, 3.0f, 12, false, false, 25},
    {"largemouth, above the warm shelf", 0, 86, 0, 2, 1, 0, 1.4f, 3.0f, 12, false, false, 0},
    {"smallmouth, murky", 1, 60, 4, 2, 1, 0, 30.0f, 6.096f, 12, false, false, 0},
    {"smallmouth, murky over open cover", 1, 60, 4, 2, 1, 0, 30.0f, 6.096f, 12, false, true, 25},
    {"smallmouth, hot", 1, 85, 4, 2, 1, 0, 30.0f, 6.096f, 12, false, false, -50},
    {"white bass, warm shelf at dawn", 2, 86, 1, 2, 0, 0, 5.0f, 6.0f, 7, false, false, 100},
    {"white bass, windy shallows", 2, 60, 2, 0, 3, 20, 1.0f, 6.0f, 12, false, false, 25},
    {"white bass, calm shallows", 2, 60, 2, 0, 3, 10, 1.0f, 6.0f, 12, false, false, 0},
    {"rainbow, warm and below the season depth", 3, 81, 2, 0, 1, 0, 10.0f, 6.096f, 12, false, false, 25},
    {"rainbow, below the season depth", 3, 80, 2, 0, 1, 0, 10.0f, 6.096f, 12, false, false, 0},
    {"rainbow, too deep", 3, 80, 2, 0, 1, 0, 13.0f, 6.096f, 12, false, false, -25},
    {"pike in winter", 4, 50, 0, 0, 3, 0, 10.0f, 6.096f, 12, false, false, 25},
    {"redbreast at midday", 18, 60, 0, 0, 0, 0, 2.0f, 6.096f, 12, false, false, -25},
    {"redbreast at dawn", 18, 60, 0, 0, 0, 0, 2.0f, 6.096f, 7, false, false, 50},
    {"white perch, sun", 21, 60, 2, 0, 2, 0, 30.0f, 6.096f, 12, false, false, -25},
    {"white perch, cloud", 21, 60, 2, 1, 2, 0, 30.0f, 6.096f, 12, false, false, 25},
    {"white perch, overcast", 21, 60, 2, 2, 2, 0, 30.0f, 6.096f, 12, false, false, 0},
    {"white perch, fall mid-depth", 21, 60, 2, 2, 2, 0, 7.0f, 6.096f, 12, false, false, 25},
    {"brown trout, clear midday", 28, 50, 0, 0, 0, 0, 30.0f, 6.096f, 12, false, false, -25},
    {"brown trout, clear sky only", 28, 50, 1, 0, 0, 0, 30.0f, 6.096f, 12, false, false, 25},
    {"rock bass, shallow in summer", 23, 50, 1, 2, 1, 0, 1.0f, 6.096f, 12, false, false, -50},
    {"lake whitefish, cloudy", 31, 50, 0, 1, 0, 0, 2.0f, 6.096f, 12, false, false, 100},
    {"lake whitefish, cloudy shallows", 31, 50, 0, 1, 0, 0, 1.0f, 6.096f, 12, false, false, 125},
    {"lake trout, cloudy", 30, 50, 0, 1, 0, 0, 2.0f, 6.096f, 12, false, false, 125},
    {"lake trout, deep", 30, 70, 0, 2, 1, 0, 9.144f, 6.096f, 12, false, false, 50},
    {"muskellunge has no depth term", 25, 60, 3, 2, 0, 0, 100.0f, 6.096f, 12, false, false, 0},
    {"walleye, windy shallows", 17, 70, 1, 2, 2, 20, 3.0f, 6.096f, 12, false, false, 50},
    {"walleye, too deep", 17, 70, 1, 2, 2, 20, 30.0f, 6.096f, 12, false, false, 0},
    {"tiger muskie, hot", 26, 76, 0, 2, 1, 0, 30.0f, 6.096f, 12, false, false, -50},
    {"not a fish", 33, 70, 1, 1, 0, 0, 1.0f, 6.096f, 7, true, true, 0},
    {"past the table", 200, 70, 1, 1, 0, 0, 1.0f, 6.096f, 7, true, true, 0},
};

TEST(HabitatScore, EachFactorAddsOrTakesItsStep) {
    for (const ScoreCase& c : kScoreCases) {
        // Built anew for each row and filled completely, so no condition carries over from the row
        // before.
        HabitatConditions at;
        at.temperature = c.t;
        at.clarity = c.c;
        at.skySet = c.k;
        at.season = c.s;
        at.wind = c.w;
        at.depth = c.d;
        at.seasonDepth = c.h;
        at.hour = c.hour;
        at.sunrise = 6;
        at.sunset = 20;
        EXPECT_EQ(HabitatScore(c.species, at, HabitatCover{c.flagged, c.open}), c.expected) << c.name;
    }
}

// The dawn and dusk windows are inclusive whole hours.
TEST(HabitatScore, LowLightWindows) {
    // Clarity and wind keep their defaults here; the expected sums below count no step for either.
    HabitatConditions at;
    at.temperature = 60;
    at.skySet = 2;
    at.season = 1;
    at.depth = 30.0f;
    at.seasonDepth = 6.096f;
    at.sunrise = 6;
    at.sunset = 20;
    // Blue Catfish: +25 temperature, +25 summer, -25 deep; low light adds 25.
    for (i32 hour = 0; hour < 24; ++hour) {
        at.hour = hour;
        // Each window is three whole hours: dawn starts at sunrise and runs two hours past it (6,
        // 7, 8), dusk starts two hours before sunset and ends on it (18, 19, 20). Hours 5, 9, 17
        // and 21 therefore have to score the plain 25.
        const bool low = (hour >= 6 && hour <= 8) || (hour >= 18 && hour <= 20);
        EXPECT_EQ(HabitatScore(10, at, HabitatCover{}), low ? 50 : 25) << hour;
    }
}

// Shared conditions for the overload of ApplyHabitatRule that takes species, conditions and cover
// directly, so these tests need no lake. The base is a clear summer midday over deep water; a test
// may change at_ before it applies the rule.
class HabitatRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        at_.temperature = 60;
        at_.clarity = 2;
        at_.skySet = 0;
        at_.season = 1;
        at_.depth = 30.0f;
        at_.seasonDepth = 6.096f;
        at_.hour = 12;
        at_.sunrise = 6;
        at_.sunset = 20;
    }
    // Weight of a slot that stays: the raw abundance plus the score, with a negative score counted
    // as 0. With raw 40, a score of 25 gives 65 and a score of -50 still gives 40. It calls
    // HabitatScore itself, so it checks how the rule uses the score, while the table above pins
    // the score's values. Slots the rule drops are compared with 0 by the caller.
    i32 Expected(i32 species, i32 raw, HabitatCover cover) const {
        return raw + std::max(0, HabitatScore(species, at_, cover));
    }
    HabitatConditions at_;
};

// Kind 0 stays whatever the cover, kind 1 needs flagged cover, kind 2 needs open cover, and kind 3
// accepts either but drops out when there is none. The 33s fill the unused slots with a number
// that is not a fish.
TEST_F(HabitatRuleTest, CoverKindDecidesWhoStays) {
    // Kinds: White Bass 0, Northern Pike 1, Green Sunfish 2, Largemouth Bass 3.
    const i32 species[kHabitatSlots] = {2, 4, 12, 0, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33};
    struct Case { const char* name; HabitatCover cover; bool stays[4]; };
    const Case cases[] = {
        {"flagged only", {true, false}, {true, true, false, true}},
        {"open only", {false, true}, {true, false, true, true}},
        {"both", {true, true}, {true, true, true, true}},
        {"no candidates", {false, false}, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        // The rule rewrites the weights in place, so every case starts from fresh ones; the slots
        // past the fourth start at 0.
        i32 weights[kHabitatSlots] = {40, 40, 40, 40};
        ApplyHabitatRule(species, at_, c.cover, weights);
        for (i32 slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(weights[slot], c.stays[slot] ? Expected(species[slot], 40, c.cover) : 0)
                << c.name << " slot " << slot;
        }
    }
}

TEST_F(HabitatRuleTest, APoorMomentKeepsTheRawAbundance) {
    at_.temperature = 95;  // hot for everyone
    at_.clarity = 4;
    const i32 species[kHabitatSlots] = {1, 3, 20, 26, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33};
    i32 weights[kHabitatSlots] = {10, 20, 30, 40};
    // Checks the premise first: if one of these species scored above 0, its weight would rightly
    // grow and the comparisons below would mean nothing. Both kinds of cover are given so that no
    // slot is dropped for lack of it.
    for (i32 slot = 0; slot < 4; ++slot) ASSERT_LE(HabitatScore(species[slot], at_, {true, true}), 0) << slot;
    ApplyHabitatRule(species, at_, HabitatCover{true, true}, weights);
    EXPECT_EQ(weights[0], 10);
    EXPECT_EQ(weights[1], 20);
    EXPECT_EQ(weights[2], 30);
    EXPECT_EQ(weights[3], 40);
}

// Slots from a damaged record never reach past the species table and never
// take a share of the fish.
TEST_F(HabitatRuleTest, BadSlotsWeighNothing) {
    // Slots 0 to 3 hold numbers outside the valid species on both sides, with 33 as the first one
    // past the end. Slots 4 and 5 hold a valid fish, so only their raw weights of -5 and 0 can
    // make them end at 0.
    const i32 species[kHabitatSlots] = {-1, 33, 34, 1000, 2, 2, 0, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33};
    i32 weights[kHabitatSlots] = {50, 50, 50, 50, -5, 0, 30, -1};
    ApplyHabitatRule(species, at_, HabitatCover{true, true}, weights);
    for (i32 slot : {0, 1, 2, 3, 4, 5, 7}) EXPECT_EQ(weights[slot], 0) << slot;
    // A good slot among the bad ones still gets its normal weight.
    EXPECT_EQ(weights[6], Expected(0, 30, {true, true}));
    // Proves the score is positive here, so the line above really tests an added bonus and not
    // just an unchanged 30.
    EXPECT_GT(weights[6], 30);
}

// An object with the soft obstacle flag counts as flagged cover, and one without it, like the
// stump, as open cover. The two results are independent, so a mixed list sets both.
TEST(HabitatCoverScan, FindsBothKindsAndSkipsNull) {
    world::Object plant, stump;
    plant.objectFlags = world::ObjectFlag::kSoftObstacle;
    world::Object* const flaggedOnly[] = {&plant, nullptr, &plant};
    world::Object* const mixed[] = {nullptr, &stump, &plant};
    const HabitatCover a = ScanHabitatCover(flaggedOnly, 3);
    EXPECT_TRUE(a.flagged);
    EXPECT_FALSE(a.open);
    const HabitatCover b = ScanHabitatCover(mixed, 3);
    EXPECT_TRUE(b.flagged);
    EXPECT_TRUE(b.open);
    // Two entries cover only the null and the stump; the plant in third place must not be seen.
    const HabitatCover c = ScanHabitatCover(mixed, 2);  // the count bounds the scan
    EXPECT_FALSE(c.flagged);
    EXPECT_TRUE(c.open);
    // A null list reads as no cover even with a count of 5, so the count must not lead to a
    // dereference.
    const HabitatCover none = ScanHabitatCover(nullptr, 5);
    EXPECT_FALSE(none.flagged || none.open);
}

// Puts a lake behind the world::gLake global, from which ReadHabitatConditions, GetSeasonDepth and
// the candidate overload of ApplyHabitatRule take their input.
class HabitatLakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        lake_ = std::make_unique<world::Lake>();
        lake_->record = new LakeData();
        lake_->season = 1;
        lake_->weather.waterTemperature = 70;
        lake_->weather.waterClarity = 1;
        lake_->weather.skySet = 1;
        lake_->weather.windFigure = 17;
        // Just under 8, so rounding instead of truncating would give 8 and fail the hour check.
        lake_->weather.clock.hours = 7.99f;
        lake_->sunrise.hour = 8;
        lake_->sunset.hour = 19;
        // Row 1 matches the season set above; the season is the index into these rows.
        lake_->record->seasonRowsB[1].depth = 9.0f;
        world::gLake = lake_.get();
    }
    // The global only borrows the lake, so it is cleared before the fixture frees lake_ and no
    // later test sees a dangling pointer.
    void TearDown() override { world::gLake = nullptr; }
    std::unique_ptr<world::Lake> lake_;
};

TEST_F(HabitatLakeTest, ConditionsComeFromTheLake) {
    const HabitatConditions at = ReadHabitatConditions();
    EXPECT_EQ(at.temperature, 70);
    EXPECT_EQ(at.clarity, 1);
    EXPECT_EQ(at.skySet, 1);
    EXPECT_EQ(at.season, 1);
    EXPECT_EQ(at.wind, 17);
    EXPECT_EQ(at.hour, 7);  // 7:59 is still hour 7
    EXPECT_EQ(at.sunrise, 8);
    EXPECT_EQ(at.sunset, 19);
    EXPECT_EQ(at.depth, 0.0f);  // no terrain under the boat
    EXPECT_EQ(at.seasonDepth, 9.0f);

    // The season depth keeps only values in (3, 20].
    for (f32 bad : {3.0f, 0.0f, 20.5f}) {
        // 3.0 tests the open lower end and 20.5 a value past the top; each is replaced by the
        // fallback 6.096, not clamped to the nearest limit.
        lake_->record->seasonRowsB[1].depth = bad;
        EXPECT_FLOAT_EQ(GetSeasonDepth(), 6.096f) << bad;
    }
    lake_->record->seasonRowsB[1].depth = 20.0f;
    EXPECT_EQ(GetSeasonDepth(), 20.0f);
    // With no lake the same fallback is returned, so callers need not check for one.
    world::gLake = nullptr;
    EXPECT_FLOAT_EQ(GetSeasonDepth(), 6.096f);
}

TEST_F(HabitatLakeTest, WindIsTheSpeedOfTheWindBlowingNow) {
    struct Case {
        f32 speed;
        i32 wind;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{5.5f, 5}, Case{15.0f, 15}, Case{15.9f, 15}, Case{16.0f, 16},
                          Case{40.0f, 40}}) {
        // Setting the speed also has to refresh the whole-number figure that the conditions
        // report. The fraction is cut off, not rounded: 15.9 gives 15.
        lake_->weather.SetWindDirection(1.0f, c.speed);
        EXPECT_EQ(ReadHabitatConditions().wind, c.wind) << c.speed;
    }
    // A gust that changes the speed changes the figure with it.
    lake_->weather.windType = 3;  // speeds 10..30
    lake_->weather.SetWindDirection(1.0f, 4.0f);
    lake_->weather.windSpeedRate = 20.0f;
    // Half a second at a rate of 20 adds 10 to the starting speed of 4, which gives 14. That lies
    // inside the 10..30 range, so a limit cannot be what produced it.
    lake_->weather.StepWind(0.5f);
    EXPECT_EQ(ReadHabitatConditions().wind, 14) << lake_->weather.windSpeed;

    // Walleye and White Bass in shallow water under a clear midday sky take
    // the strong-wind bonus only once the wind blows faster than 15.
    lake_->weather.skySet = 0;
    lake_->weather.clock.hours = 12.0f;
    for (i32 species : {2, 17}) {
        // Cut to a figure of 15, this still counts as calm; 16 is the first figure that earns the
        // bonus.
        lake_->weather.SetWindDirection(1.0f, 15.5f);
        const i32 calm = HabitatScore(species, ReadHabitatConditions(), {false, true});
        lake_->weather.SetWindDirection(1.0f, 16.0f);
        const i32 windy = HabitatScore(species, ReadHabitatConditions(), {false, true});
        // Only the wind changes between the two reads, so the difference is the wind term alone,
        // whatever the other terms add up to.
        EXPECT_EQ(windy - calm, 25) << species;
    }
}

TEST_F(HabitatLakeTest, RuleReadsTheRecordSlots) {
    // Empties every slot first, because species 0 is a real fish and a slot left at zero would
    // count as Largemouth Bass.
    for (LakeSpeciesSlot& slot : lake_->record->species) slot.species = world::kNoSpecies;
    lake_->record->species[0].species = 0;   // Largemouth Bass, cover kind 3
    lake_->record->species[1].species = 2;   // White Bass, open water
    lake_->record->species[2].species = 12;  // Green Sunfish, unflagged cover only
    lake_->record->species[3].species = 77;  // damaged
    world::Object plant;
    plant.objectFlags = world::ObjectFlag::kSoftObstacle;
    // The single flagged plant makes the cover {true, false}, the value used for the expected
    // scores below.
    world::Object* const candidates[] = {&plant};
    i32 weights[kHabitatSlots] = {10, 10, 10, 10, 10};
    ApplyHabitatRule(candidates, 1, weights);
    const HabitatConditions at = ReadHabitatConditions();
    EXPECT_EQ(weights[0], 10 + std::max(0, HabitatScore(0, at, {true, false})));
    EXPECT_GT(weights[0], 10);
    EXPECT_EQ(weights[1], 10 + std::max(0, HabitatScore(2, at, {true, false})));
    // Green Sunfish needs open cover, and the only candidate is flagged.
    EXPECT_EQ(weights[2], 0);
    EXPECT_EQ(weights[3], 0);
    EXPECT_EQ(weights[4], 0);  // an empty slot

    // Without a lake there are no slots or conditions to apply, so the rule must leave the weights
    // alone. Slot 2 shows the difference: it dropped to 0 above but keeps its 10 here.
    world::gLake = nullptr;
    i32 untouched[kHabitatSlots] = {10, 10, 10};
    ApplyHabitatRule(candidates, 1, untouched);
    EXPECT_EQ(untouched[0], 10);
    EXPECT_EQ(untouched[2], 10);
}

}  // namespace
}  // namespace fishing
