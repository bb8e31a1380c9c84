// The habitat rule's per-species terms and its application to the weights.
#include "fishing/habitat.h"

#include <algorithm>
#include <climits>

#include "fishing/fish.h"
#include "fishing/species.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {

namespace {

// The one unit of the rule: the terms of a score add or take this much, so HabitatScore returns a
// multiple of 25.
constexpr i32 kStep = 25;

// Which light adds or takes 25: L low light (dawn or dusk), cloud a cloudy
// sky; the "Minus" forms take 25 at midday when no low light added.
enum class Light { kLowOrCloud, kLow, kCloud, kClearOrCloud, kLowMinusMidday, kCloudMinusSun,
                   kLowMinusClearMidday, kLowOrCloudMinusClearMidday };

// One species' row in the table. HabitatScore adds its terms independently, so a poor temperature
// can be made up by good clarity, light or season. What the row can't express, such as cover and
// depth, is coded by species number in HabitatScore and DepthTerm.
struct SpeciesTerms {
    i32 low, high;     // the temperature range that sets the score to +25
    // Both limits are strict and lie outside low..high. The temperatures between a limit and the
    // range score 0.
    i32 coldBelow;     // below it -25 (INT_MIN: never)
    i32 hotAbove;      // above it -25 (INT_MAX: never)
    u8 clarityPlus, clarityMinus;  // bit n: clarity n
    Light light;
    u8 seasonPlus, seasonMinus;    // bit n: season n
};

// Packs small values into a mask, one bit each: B({0, 2}) is 1 | 4 = 5. The values must lie in
// 0..7, since the cast to u8 drops higher bits.
constexpr u8 B(std::initializer_list<i32> values) {
    u8 bits = 0;
    for (i32 v : values) bits = static_cast<u8>(bits | (1u << v));
    return bits;
}
// The extremes of i32 need no special case: no temperature is below INT_MIN or above INT_MAX, so
// the strict comparisons simply fail.
constexpr i32 kNoCold = INT_MIN, kNoHeat = INT_MAX;

// The row's position is the species number, and the cases of DepthTerm and the species tests of
// HabitatScore rely on the same numbering, so rows can't be moved alone. If kSpeciesCount grows
// without a new row, the code still compiles and the extra row is all zeros, which takes 25 for a
// temperature above 0.
constexpr SpeciesTerms kTerms[kSpeciesCount] = {
    {68, 78, 50, 90, B({1, 2}), 0, Light::kLowOrCloud, B({0, 2}), 0},                       // Largemouth Bass
    {60, 70, kNoCold, 80, B({0, 1}), B({3, 4}), Light::kLowOrCloud, B({0, 2}), 0},          // Smallmouth Bass
    {65, 70, kNoCold, 80, B({1}), B({3, 4}), Light::kLow, B({0}), B({1})},                  // White Bass
    {55, 60, kNoCold, 90, B({0, 1}), B({3, 4}), Light::kLowOrCloud, B({0, 2}), 0},          // Rainbow Trout
    {65, 70, kNoCold, 80, B({1, 2}), B({4}), Light::kCloud, B({1}), 0},                     // Northern Pike
    {75, 80, kNoCold, kNoHeat, B({1, 2}), B({4}), Light::kLowOrCloud, B({1}), 0},           // Chain Pickerel
    {60, 75, kNoCold, kNoHeat, B({1, 2}), B({4}), Light::kLowOrCloud, B({0}), B({3})},      // White Crappie
    {55, 65, kNoCold, kNoHeat, B({0, 1}), B({4}), Light::kLowOrCloud, B({2}), B({3})},      // Black Crappie
    {75, 80, kNoCold, 80, B({2, 3}), B({4}), Light::kLowOrCloud, B({0}), B({3})},           // Hybrid Striper
    {65, 80, kNoCold, kNoHeat, B({2}), B({4}), Light::kLowOrCloud, B({0, 1}), B({3})},      // Channel Catfish
    {60, 70, kNoCold, kNoHeat, B({1}), B({3}), Light::kLow, B({0, 1}), 0},                  // Blue Catfish
    {65, 70, kNoCold, kNoHeat, B({2, 3}), 0, Light::kCloud, B({0, 1}), 0},                  // Bluegill
    {65, 70, kNoCold, kNoHeat, B({1, 2, 4}), 0, Light::kLowOrCloud, B({1}), 0},             // Green Sunfish
    {60, 65, kNoCold, kNoHeat, B({3, 4}), B({0}), Light::kLow, B({2}), B({1})},             // Redeared Sunfish
    {75, 85, kNoCold, kNoHeat, B({4}), B({0, 1}), Light::kLowOrCloud, B({1, 2}), B({3})},   // Flathead Catfish
    {55, 70, kNoCold, kNoHeat, B({2, 3}), B({4}), Light::kLowOrCloud, B({0, 2}), B({3})},   // Pumpkinseed
    {65, 70, kNoCold, 80, B({1}), B({4}), Light::kLowOrCloud, B({0}), B({3})},              // Striped Bass
    {60, 65, kNoCold, 80, B({1, 2}), B({4}), Light::kLowOrCloud, B({0}), B({3})},           // Walleye
    {75, 80, kNoCold, kNoHeat, B({2, 3}), B({4}), Light::kLowMinusMidday, B({2}), B({1, 3})},  // Redbreast Sunfish
    {75, 80, kNoCold, kNoHeat, B({3}), 0, Light::kLowOrCloud, B({1}), 0},                   // White Catfish
    {55, 65, kNoCold, 80, B({0, 1}), B({3, 4}), Light::kLowOrCloud, B({2}), B({0})},        // Yellow Perch
    {65, 70, kNoCold, 80, B({3, 4}), B({0}), Light::kCloudMinusSun, B({0}), B({3})},        // White Perch
    {62, 70, kNoCold, 80, B({0, 1}), B({3, 4}), Light::kLowOrCloud, B({2}), 0},             // Spotted Bass
    {55, 60, kNoCold, kNoHeat, B({0}), B({3, 4}), Light::kClearOrCloud, B({0, 2}), B({1, 3})},  // Rock Bass
    {55, 65, kNoCold, 80, B({0, 1}), B({3, 4}), Light::kLowOrCloud, B({2}), B({3})},        // Sauger
    {65, 70, kNoCold, 80, B({1, 2}), B({4}), Light::kLowOrCloud, B({1}), 0},                // Muskellunge
    {60, 65, kNoCold, 75, B({1, 2}), B({4}), Light::kLowOrCloud, B({0}), 0},                // Tiger Muskie
    {70, 80, kNoCold, kNoHeat, B({2, 3}), B({0}), Light::kLowOrCloud, B({2}), 0},           // Brown Bullhead
    {62, 69, kNoCold, 90, B({1, 2}), B({4}), Light::kLowMinusClearMidday, B({2}), 0},       // Brown Trout
    {50, 55, kNoCold, 90, B({0, 1}), B({4}), Light::kLowOrCloudMinusClearMidday, B({0, 2}), 0},  // Atlantic Salmon
    {50, 55, kNoCold, 90, B({0, 1}), B({4}), Light::kLowOrCloudMinusClearMidday, B({0, 2}), 0},  // Lake Trout
    {50, 55, kNoCold, 90, B({0}), B({4}), Light::kLowOrCloudMinusClearMidday, B({0}), 0},   // Lake Whitefish
    {70, 80, kNoCold, kNoHeat, B({2, 3}), B({4}), Light::kLowOrCloud, B({0, 1}), B({3})},   // Sacramento Perch
};

// The range check comes before the shift, so an unexpected clarity or season matches no bit
// instead of shifting by a bad amount.
bool Has(u8 bits, i32 value) { return value >= 0 && value < 8 && (bits & (1u << value)) != 0; }
// Both ends count, so a depth on a shared edge such as 3.048 belongs to two bands, and the order
// of the tests in DepthTerm decides which one wins.
bool Within(f32 d, f32 low, f32 high) { return d >= low && d <= high; }

// The depth term of a species (one step at most).
i32 DepthTerm(i32 species, const HabitatConditions& at, bool low, bool cloud) {
    // Depths are metres. The fixed limits below are multiples of 1.524 m, which is 5 feet, so
    // 6.096 is 20 feet and 12.192 is 40.
    const f32 d = at.depth, h = at.seasonDepth;
    const i32 t = at.temperature, s = at.season, k = at.skySet;
    const bool lowOrCloud = low || cloud;
    const bool spring = s == 0, springOrSummer = s == 0 || s == 1;
    // The penalty starts strictly beyond x: deeper(12.192f) gives 0 at 12.192 and -25 at 12.2.
    auto deeper = [&](f32 x) { return d > x ? -kStep : 0; };
    auto fallMid = [&] { return Within(d, 6.096f, 9.144f) && s == 2 ? kStep : 0; };
    // The last 1.524 m above the season depth, in water over 85 degrees. With a season depth of
    // 12, that is 10.476 up to but not including 12.
    auto warmShelf = [&] { return d >= h - 1.524f && d < h && t > 85 ? kStep : 0; };
    switch (species) {
    case 0:  // Largemouth Bass
        // Four alternatives worth one step together, however many hold. At 1 m, 72 degrees and in
        // spring, a cloudy or overcast sky gives +25 by the first; a clear sky fails it, and the
        // second starts only at 1.524 m.
        if ((d <= 1.524f && t >= 68 && t <= 78 && springOrSummer && k != 0) ||
            (Within(d, 1.524f, 3.048f) && t >= 68 && t <= 78 && k == 0) ||
            (Within(d, 1.524f, 6.096f) && t >= 55 && t <= 68 && springOrSummer && k == 0) ||
            (Within(d, 3.048f, 9.144f) && t >= 78)) {
            return kStep;
        }
        if (Within(d, 4.572f, 18.288f) && t <= 55) return kStep;
        // Water over 85 degrees at 3.048 to 9.144 m has already returned +25 above, so this adds
        // something only outside that band, for example at 11 m with a season depth of 12.
        return warmShelf();
    case 1:  // Smallmouth Bass
        if ((d <= 3.048f && t >= 68 && t <= 78 && springOrSummer && k != 0) ||
            (Within(d, 1.524f, 6.096f) && t >= 68 && t <= 78 && k == 0) || (Within(d, 4.572f, 9.144f) && t >= 78) ||
            (d >= 3.048f && t <= 55)) {
            return kStep;
        }
        return warmShelf();
    case 2:  // White Bass
        if (Within(d, 1.524f, 6.096f)) return kStep;
        // White Bass are rewarded in the shallows only in low light or with a wind figure above
        // 15. Cloud alone doesn't count here, and there is no penalty for deep water.
        if (d < 1.524f) return low || at.wind > 15 ? kStep : 0;
        return 0;
    case 3: {  // Rainbow Trout
        // Warm water below the season depth is tested before the penalty. With a season depth of
        // 6.096, a depth of 13 gives +25 at 82 degrees but -25 at 80.
        auto tail = [&] { return d > h && t >= 81 ? kStep : deeper(12.192f); };
        if (d < 1.524f) return lowOrCloud ? kStep : tail();
        // Depths under 1.524 have returned by now, so this covers 1.524 to 4.572 m. An overcast
        // sky (2) is not cloud, so it passes outside dawn and dusk.
        if (d <= 4.572f && !lowOrCloud) return kStep;
        return tail();
    }
    case 4:  // Northern Pike
        // The favoured band moves with the season: 1.524 to 4.572 m in summer, 3.048 to 7.62 in
        // spring and fall, and 6.096 to 15.24 in winter on the next test.
        if ((Within(d, 1.524f, 4.572f) && s == 1) || (Within(d, 3.048f, 7.62f) && (s == 0 || s == 2))) return kStep;
        if (Within(d, 6.096f, 15.24f) && s == 3) return kStep;
        return deeper(18.288f);
    case 5:  // Chain Pickerel
        return d <= 3.048f ? kStep : deeper(12.192f);
    case 6:  // White Crappie
        return Within(d, 1.524f, 4.572f) ? kStep : deeper(12.192f);
    case 7:   // Black Crappie
    case 32:  // Sacramento Perch
        return d <= 4.572f ? kStep : deeper(12.192f);
    case 8:  // Hybrid Striper
        return Within(d, 1.524f, 6.096f) && springOrSummer ? kStep : fallMid();
    case 9:  // Channel Catfish
        return deeper(15.24f);
    case 10: case 13: case 14: case 19: case 27:  // Blue, Redear, Flathead, White Catfish, Brown Bullhead
        return deeper(12.192f);
    case 11: case 12:  // Bluegill, Green Sunfish
        if (Within(d, 1.524f, 3.048f) && k == 0) return kStep;
        // Splits at 1.524 m: below it, 0 down to 6.096 and then -25; at or above it, the light or
        // spring decides. Exactly 1.524 under a clear sky has already returned +25.
        if (d > 1.524f) return deeper(6.096f);
        return lowOrCloud || spring ? kStep : 0;
    case 15:  // Pumpkinseed
        if (Within(d, 1.524f, 4.572f) && k == 0) return kStep;
        if (d <= 1.524f) return lowOrCloud || spring ? kStep : 0;
        return deeper(6.096f);
    case 16:  // Striped Bass
        if (d <= 3.048f && springOrSummer && lowOrCloud) return kStep;
        if (Within(d, 3.048f, 6.096f)) return kStep;
        return fallMid();
    case 17: case 24:  // Walleye, Sauger
        // If one of the conditions fails within 6.096 m, deeper() yields 0, so the penalty is
        // reached only past 24.384 m.
        return d <= 6.096f && (lowOrCloud || at.wind > 15) && t <= 79 ? kStep : deeper(24.384f);
    case 18:  // Redbreast Sunfish
        if (Within(d, 3.048f, 6.096f) && k == 0) return kStep;
        if (Within(d, 1.524f, 6.096f) && low) return kStep;
        if (d <= 1.524f && spring) return kStep;
        return deeper(6.096f);
    case 20:  // Yellow Perch
        return deeper(18.288f);
    case 21:  // White Perch
        return Within(d, 1.524f, 6.096f) && springOrSummer ? kStep : fallMid();
    case 22:  // Spotted Bass
        return Within(d, 4.572f, 13.716f) ? kStep : 0;
    case 23:  // Rock Bass
        // The one species that loses a step for shallow water. The tests after it can then check
        // just the deeper edge of each band.
        if (d < 1.524f) return -kStep;
        if (d <= 7.62f) return kStep;
        return deeper(12.192f);
    case 26:  // Tiger Muskie
        if (Within(d, 1.524f, 6.096f) && t >= 60 && t <= 75) return kStep;
        // Holds at whatever temperature, so the 60 to 75 range above matters only between 1.524
        // and 3.048 m.
        if (Within(d, 3.048f, 9.144f)) return kStep;
        return deeper(18.288f);
    case 28:  // Brown Trout
        if (Within(d, 3.048f, 6.096f) && !lowOrCloud) return kStep;
        return d < 1.524f && lowOrCloud ? kStep : 0;
    case 29:  // Atlantic Salmon
        if (d >= 9.144f && !lowOrCloud) return kStep;
        if (d < 1.524f && lowOrCloud && t <= 69) return kStep;
        return d > h && t > 70 ? kStep : 0;
    case 30: case 31: {  // Lake Trout, Lake Whitefish
        // Passing either limit is enough: with a season depth of 6.096, a depth of 7 already
        // scores.
        if (d >= 9.144f || d > h) return kStep;
        const i32 limit = species == 30 ? 56 : 60;
        // Lake Whitefish stop here unless shallower than 1.524 m, while Lake Trout go on to the
        // cold and light test at all remaining depths.
        if (species == 31 && d >= 1.524f) return 0;
        return t < limit && lowOrCloud ? kStep : 0;
    }
    default:  // Muskellunge and anything else: no depth term
        return 0;
    }
}

}  // namespace

f32 GetSeasonDepth() {
    if (world::gLake == nullptr || world::gLake->record == nullptr) return 6.096f;
    // Keeps the row index in 0..3 even if the lake holds a season outside that range.
    const i32 season = std::clamp(world::gLake->season, 0, 3);
    const f32 depth = world::gLake->record->seasonRowsB[season].depth;
    // Written so that a value that is not a number also falls back, since both comparisons fail
    // for it.
    return depth > 3.0f && depth <= 20.0f ? depth : 6.096f;
}

HabitatConditions ReadHabitatConditions() {
    HabitatConditions at;
    // Set before the lake check, so without a lake seasonDepth is still the 6.096 fallback while
    // the other fields keep their 0.
    at.seasonDepth = GetSeasonDepth();
    if (world::gLake == nullptr) return at;
    const world::Lake& lake = *world::gLake;
    at.temperature = lake.weather.waterTemperature;
    at.clarity = lake.weather.waterClarity;
    at.skySet = lake.weather.skySet;
    at.season = lake.season;
    at.wind = lake.weather.windFigure;
    const Point3F boat = BoatPosition();
    at.depth = world::GetDepthAt(boat.x, boat.y);
    // The cast drops the minutes: 8.9 becomes 8. HabitatScore's dawn and dusk windows therefore
    // cover whole hours.
    at.hour = static_cast<i32>(lake.weather.clock.hours);
    at.sunrise = lake.sunrise.hour;
    at.sunset = lake.sunset.hour;
    return at;
}

HabitatCover ScanHabitatCover(world::Object* const* candidates, i32 count) {
    HabitatCover cover;
    // Stops once both flags are set, as further candidates can't change the result. A null array
    // leaves both false, whatever the count.
    for (i32 i = 0; i < count && candidates != nullptr && !(cover.flagged && cover.open); ++i) {
        if (candidates[i] == nullptr) continue;
        if (candidates[i]->objectFlags & world::ObjectFlag::kSoftObstacle) {
            cover.flagged = true;
        } else {
            cover.open = true;
        }
    }
    return cover;
}

// Sums the row's temperature, clarity, light and season terms, then the cover and depth terms.
// Largemouth Bass at 72 degrees, clarity 1, cloudy, in spring, with flagged cover and 1 m of water
// get six steps, 150. The species is checked first because it indexes the table.
i32 HabitatScore(i32 species, const HabitatConditions& at, HabitatCover cover) {
    if (species < 0 || species >= kSpeciesCount) return 0;
    const SpeciesTerms& terms = kTerms[species];
    const i32 t = at.temperature, c = at.clarity, k = at.skySet, s = at.season;
    // Both ends count: with sunrise at 6 and sunset at 19, dawn is hours 6 to 8, dusk 17 to 19 and
    // midday 9 to 16. Night hours are none of these.
    const bool dawn = at.hour >= at.sunrise && at.hour <= at.sunrise + 2;
    const bool dusk = at.hour >= at.sunset - 2 && at.hour <= at.sunset;
    const bool low = dawn || dusk;
    const bool midday = at.hour > at.sunrise + 2 && at.hour < at.sunset - 2;
    const bool cloud = k == 1;

    i32 score = 0;
    // The favoured range is tested first, and the limits only outside it. For Largemouth Bass,
    // 68..78 gives +25, 50..67 and 79..90 give 0, and 49 or 91 gives -25.
    if (t >= terms.low && t <= terms.high) {
        score = kStep;
    } else if (t > terms.hotAbove || t < terms.coldBelow) {
        score = -kStep;
    }
    if (Has(terms.clarityPlus, c)) score += kStep;
    if (Has(terms.clarityMinus, c)) score -= kStep;
    switch (terms.light) {
    case Light::kLowOrCloud: if (low || cloud) score += kStep; break;
    case Light::kLow: if (low) score += kStep; break;
    case Light::kCloud: if (cloud) score += kStep; break;
    case Light::kClearOrCloud: if (k == 0 || k == 1) score += kStep; break;
    case Light::kLowMinusMidday: score += low ? kStep : midday ? -kStep : 0; break;
    // This form looks at the sky alone: a clear sky takes 25 at night as well, and overcast
    // changes nothing.
    case Light::kCloudMinusSun: score += cloud ? kStep : k == 0 ? -kStep : 0; break;
    // The loss needs midday, a clear sky and the clearest water (0) together. If one is missing,
    // the term is 0.
    case Light::kLowMinusClearMidday: score += low ? kStep : midday && k == 0 && c == 0 ? -kStep : 0; break;
    case Light::kLowOrCloudMinusClearMidday:
        score += low || cloud ? kStep : midday && k == 0 && c == 0 ? -kStep : 0;
        break;
    }
    if (Has(terms.seasonPlus, s)) score += kStep;
    if (Has(terms.seasonMinus, s)) score -= kStep;
    // The favoured cover swaps with the season: flagged in spring and summer, open in fall and
    // winter.
    if (species == 0 && (((s == 0 || s == 1) && cover.flagged) || ((s == 2 || s == 3) && cover.open))) score += kStep;
    if (species == 1 && cover.open) score += kStep;
    // Comes on top of DepthTerm's White Bass step, so both can count at 5 m with a season depth of
    // 6.096. Unlike warmShelf, it excludes the upper edge.
    if (species == 2 && at.depth > at.seasonDepth - 1.524f && at.depth < at.seasonDepth && t > 85) score += kStep;
    return score + DepthTerm(species, at, low, cloud);
}

void ApplyHabitatRule(const i32 species[kHabitatSlots], const HabitatConditions& at, HabitatCover cover,
                      i32 weights[kHabitatSlots]) {
    for (i32 slot = 0; slot < kHabitatSlots; ++slot) {
        // An empty or damaged slot, or a negative abundance, takes no share
        // of the fish (and never reaches past the species table).
        if (species[slot] < 0 || species[slot] >= kSpeciesCount || weights[slot] < 0) {
            weights[slot] = 0;
            continue;
        }
        // Keeps a species with no abundance at zero; without this test, a positive score would
        // bring it into the draw.
        if (weights[slot] == 0) continue;
        const i32 kind = SpeciesCoverKind(species[slot]);
        // Kind 0 needs no cover, 1 flagged, 2 open and 3 either one. Other kinds count as
        // uncovered and lose their weight.
        const bool covered = kind == 0 || (kind == 1 && cover.flagged) || (kind == 2 && cover.open) ||
                             (kind == 3 && (cover.flagged || cover.open));
        if (!covered) {
            weights[slot] = 0;
            continue;
        }
        const i32 score = HabitatScore(species[slot], at, cover);
        // A score of 0 or less leaves the weight alone, so bad conditions never remove a species:
        // a weight of 40 becomes 115 with a score of 75 and stays 40 with -50.
        if (score > 0) weights[slot] += score;
    }
}

// Only the species numbers come from the record here, so the caller must have filled weights with
// the starting abundances. Conditions and cover are read once and shared by the 18 slots.
void ApplyHabitatRule(world::Object* const* candidates, i32 count, i32 weights[kHabitatSlots]) {
    if (world::gLake == nullptr || world::gLake->record == nullptr) return;
    i32 species[kHabitatSlots];
    for (i32 slot = 0; slot < kHabitatSlots; ++slot) species[slot] = world::gLake->record->species[slot].species;
    ApplyHabitatRule(species, ReadHabitatConditions(), ScanHabitatCover(candidates, count), weights);
}

}  // namespace fishing
