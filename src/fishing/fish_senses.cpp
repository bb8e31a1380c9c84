// How a fish judges the lure and builds its interest, the radii within which
// it is scared, its stamina at birth and the depth it starts at.
#include <algorithm>
#include <cmath>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "fishing/fish.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {

namespace {

// Metres in a foot; many metre constants below are whole or half feet, such as 1.524 for five feet
// and 0.4572 for one and a half.
constexpr f32 kFoot = 0.3048f;
constexpr f32 kSpeedStep = 0.203125f;     // one step of the speed settings
constexpr f32 kBottomCreep = 0.1203704f;  // follow speed over a lure lying on the bottom

// The lake values the fish read; neutral ones without a lake.
struct Conditions {
    i32 clarity = 0;
    i32 skySet = 0;
    i32 season = 0;
    // Noon between a sunrise of 0 and a sunset of 24 makes a fish without a lake live in full day:
    // ThreatRadius takes its daylight branch and the dawn and dusk bonus in NoticeLure stays off.
    f32 hour = 12.0f;
    i32 sunrise = 0;
    i32 sunset = 24;
    i32 waterTemperature = 0;
    f32 waterLevel = 0;
};

// Takes a snapshot by value, so callers can do their sums without testing gLake themselves.
// Sunrise and sunset carry just their hour field, while the clock hour is fractional.
Conditions ReadConditions() {
    Conditions c;
    if (world::gLake == nullptr) return c;
    const world::Lake& lake = *world::gLake;
    c.clarity = lake.weather.waterClarity;
    c.skySet = lake.weather.skySet;
    c.season = lake.season;
    c.hour = lake.weather.clock.hours;
    c.sunrise = lake.sunrise.hour;
    c.sunset = lake.sunset.hour;
    c.waterTemperature = lake.weather.waterTemperature;
    c.waterLevel = lake.waterLevel;
    return c;
}

bool In(i32 value, std::initializer_list<i32> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// Panfish never take a spinner other than the inline and the Colorado, the
// jumbo topwater, or any large lure.
bool TooBigForPanfish(const Lure& lure) {
    return (lure.family == 5 && lure.model != 34 && lure.model != 30) || lure.model == 11 || lure.size == 2;
}

// The soft baits by rig, tried from the given entry on; 0 when none decides.
i32 SoftBaitRule(i32 m, i32 r, i32 firstEntry) {
    if (firstEntry <= 0 && In(m, {15, 17})) return In(r, {2, 5});
    if (firstEntry <= 1 && m == 14) return In(r, {2, 5});
    if (firstEntry <= 2 && m == 20) return In(r, {2, 5});
    if (m == 22) return In(r, {1, 2, 5});
    if (In(m, {26, 29})) return 1;
    return 0;
}
constexpr i32 kSoftBaitsAll = 0, kSoftBaitsFrom14 = 1, kSoftBaitsFrom20 = 2;

// Small lures for perch and muskellunge; fallback when nothing decides.
i32 PerchRule(i32 m, i32 s, i32 r, i32 t, i32 fallback) {
    if (s > 0) return fallback;
    if (m == 13) return t == 0 ? 1 : fallback;
    if (In(m, {14, 15, 17, 20})) return In(r, {2, 5}) ? 1 : fallback;
    if (m == 22) return In(r, {1, 2, 5}) ? 1 : fallback;
    if (In(m, {26, 29, 34})) return 1;
    return fallback;
}

i32 CatfishRule(i32 m, i32 f, i32 r) {
    if (f == 2) return 1;
    if (f == 3 && !In(r, {1, 6})) return 1;
    return m == 26 ? 1 : 0;
}

// Walleye and sauger differ in one entry, model 13, which the sauger refuses. Size matters for
// model 34 alone.
i32 WalleyeRule(i32 m, i32 s, i32 r, bool sauger) {
    if (In(m, {2, 3})) return 1;
    if (m == 34) return s == 0;
    if (m == 13) return sauger ? 0 : 1;
    if (m == 35) return 1;
    if (In(m, {14, 15, 17})) return In(r, {2, 3, 5});
    if (m == 20) return In(r, {2, 5});
    if (m == 22) return In(r, {1, 2});
    return m == 26 ? 1 : 0;
}

// Points for a colour near the colour of the day: equal, off by one, off by two.
i32 NearColour(i32 colour, i32 day, i32 equal, i32 offByOne, i32 offByTwo) {
    const i32 off = std::abs(colour - day);
    return off == 0 ? equal : off == 1 ? offByOne : off == 2 ? offByTwo : 0;
}

// Both ends count, so a window starting at 4 with width 3 covers the four indices 4 to 7.
bool InWindow(i32 colour, const FishColourBand& band) {
    return colour >= band.windowStart && colour <= band.windowStart + band.windowWidth;
}

}  // namespace

// A recorded depth counts when it is above 3 and at most 20; otherwise 20 stands in. A record of 6
// gives 6, but a record of 2.5 gives 20, not 3. The season is clamped first because it indexes the
// record's rows.
f32 SeasonalDepthLimit() {
    if (world::gLake == nullptr || world::gLake->record == nullptr) return 20.0f;
    const i32 season = std::clamp(world::gLake->season, 0, 3);
    const f32 depth = world::gLake->record->seasonRowsB[season].depth;
    return depth > 3.0f && depth <= 20.0f ? depth : 20.0f;
}

// The result is a code, not a scale: NoticeLure adds 10 for a 1, 3 for a 2 and 5 for a 3, and for
// a 0 takes 50 off unless the player's skill level is 0. Its notice groups also need a nonzero
// result before they add interest. Within a species the tests run top to bottom and the first
// return wins, so moving a broad test above a narrow one changes the answer.
i32 Fish::AcceptLure() const {
    const Lure* lure = gLure;
    if (lure == nullptr) return 0;
    const i32 m = lure->model, f = lure->family, s = lure->size, r = lure->rig, t = lure->trailer, w = weight;
    switch (species) {
    case 0: {  // Largemouth Bass
        // Bars two cases from a plain 1: models 29 and 34 at size 2, and model 11 for a fish under
        // weight 100.
        const bool x = !(In(m, {29, 34}) && s == 2) && !(m == 11 && w < 100);
        if (x && w <= 40 && s == 0) return 1;
        if (x && w >= 41 && s > 0) return 1;
        // Reached by heavier fish whose lure is small or barred by x. At weight 60, a size 0 lure
        // gives 2, while model 11 at size 1 gives 0 because 60 is under 100.
        if (w >= 41) return s == 0 ? 2 : 0;
        // Fish up to weight 40 give 3 to size 1 and 0 to size 2; a size 0 lure gets here only if x
        // barred it, and gives 0.
        return s == 1 ? 3 : 0;
    }
    case 1:  // Smallmouth Bass
        // Decides family 0 completely, so model 4 is refused here before the later tests can see
        // it.
        if (f == 0) return m == 4 ? 0 : 1;
        if (f == 3 && s < 2 && !In(r, {1, 6})) return 1;
        if (In(m, {5, 6, 13})) return 1;
        if (m == 29 && s < 2) return 1;
        if (In(m, {26, 35})) return 1;
        if (m == 34 && s < 2) return 1;
        return f == 5 && s == 0 ? 1 : 0;
    case 2:  // White Bass
        if (f == 2 && s == 0 && t == 0) return 1;
        if (s == 0 && In(m, {14, 15, 17, 20})) return In(r, {2, 5});
        if (s == 0 && m == 22) return In(r, {1, 2, 5});
        if (m == 35) return 1;
        if (m == 34) return s == 0;
        if (m == 29) return 1;
        return m == 26 && s == 0 ? 1 : 0;
    case 3:  // Rainbow Trout
        if (In(m, {0, 1, 2, 3, 6, 34})) return s < 2;
        if (m == 13) return s == 0 && t == 0;
        if (m == 15) return s == 0 && r == 2;
        if (m == 20) return s < 2 && r == 5;
        if (m == 29) return s < 2;
        return m == 26 ? 1 : 0;
    case 4:  // Northern Pike
        if (f == 0 || In(m, {6, 9, 10, 11})) return 1;
        if (f == 5 && s == 2) return 1;
        if (f == 2 && s == 2) return 1;
        if (m == 29) return s == 2;
        if (m == 27) return s >= 1;
        return 0;
    case 5:  // Chain Pickerel
        if (f == 0) return 1;
        if (f == 5 && s == 0) return 1;
        if (In(m, {12, 29, 34})) return s < 2;
        return m == 27 && s < 2 ? 1 : 0;
    case 6:  // White Crappie
        if (s > 0) return 0;
        if (In(m, {0, 5, 6, 30, 34})) return 1;
        if (f == 2 && t == 0) return 1;
        if (In(m, {14, 15, 17})) return In(r, {2, 5});
        // Models 14, 15 and 17 have been answered above, so the shared rule is entered at model
        // 20.
        return SoftBaitRule(m, r, kSoftBaitsFrom20);
    case 7:  // Black Crappie
        if (s > 0) return 0;
        if (m == 34) return 1;
        if (f == 2 && t == 0) return 1;
        return SoftBaitRule(m, r, kSoftBaitsAll);
    case 8:  // Hybrid Striper
        if (f == 0) return 1;
        if (m == 13) return s >= 1 && t != 0;
        if (In(m, {5, 6, 11})) return 1;
        if (m == 20) return s >= 1 && In(r, {2, 5});
        if (In(m, {26, 29}) && s == 2) return 1;
        if (m == 34) return s >= 1;
        return m == 35 ? 1 : 0;
    case 9:  // Channel Catfish
        return CatfishRule(m, f, r);
    case 10:  // Blue Catfish
        if (In(m, {2, 3})) return 1;
        return CatfishRule(m, f, r);
    case 11:  // Bluegill
        if (s > 0) return 0;
        if (m == 34) return 1;
        if (f == 2 && t == 0) return 1;
        if (In(m, {14, 15, 17, 20})) return In(r, {2, 5});
        if (m == 22) return In(r, {1, 2, 5});
        return m == 29 ? 1 : 0;
    case 12:  // Green Sunfish
        if (s > 0) return 0;
        if (m == 34) return 1;
        if (m == 13) return t == 0;
        return SoftBaitRule(m, r, kSoftBaitsAll);
    case 13:  // Redeared Sunfish
        if (f == 2 && s == 0 && t == 0) return 1;
        if (f == 3 && s == 0 && !In(r, {1, 6})) return 1;
        return In(m, {26, 29}) ? 1 : 0;
    case 14:  // Flathead Catfish
        if (m == 12) return 1;
        return f == 3 && !In(r, {1, 6}) ? 1 : 0;
    case 15:  // Pumpkinseed
        if (s > 0) return 0;
        if (In(m, {13, 34})) return 1;
        return SoftBaitRule(m, r, kSoftBaitsAll);
    case 16:  // Striped Bass
        if (In(m, {5, 6, 11})) return 1;
        if (m == 20) return s == 2 && r == 5;
        if (In(m, {26, 29}) && s == 2) return 1;
        if (m == 13) return s == 2;
        if (m == 34) return s == 2;
        return m == 35 ? 1 : 0;
    case 17:  // Walleye
        return WalleyeRule(m, s, r, false);
    case 18:  // Redbreast Sunfish
        if (s > 0) return 0;
        if (In(m, {30, 34})) return 1;
        if (f == 2 && t == 0) return 1;
        return SoftBaitRule(m, r, kSoftBaitsAll);
    case 19:  // White Catfish
        if (f == 2) return 1;
        if (f == 3 && !In(r, {1, 6})) return 1;
        return In(m, {26, 29}) ? 1 : 0;
    case 20:  // Yellow Perch
        return PerchRule(m, s, r, t, 0);
    case 21:  // White Perch
        if (m == 13) return s == 0 && t == 0;
        if (In(m, {14, 15, 17, 20})) return s == 0 && In(r, {2, 5});
        if (m == 22) return s == 0 && In(r, {1, 2, 5});
        if (m == 34) return s < 2;
        return In(m, {26, 29}) ? 1 : 0;
    case 22:  // Spotted Bass
        if (In(m, {2, 3, 6, 26, 35})) return 1;
        return f == 3 && s < 2 && m != 23 && !In(r, {1, 6}) ? 1 : 0;
    case 23:  // Rock Bass
        if (s > 0) return 0;
        if (In(m, {30, 34})) return 1;
        if (f == 2 && t == 0) return 1;
        if (In(m, {15, 17})) return In(r, {2, 5});
        return SoftBaitRule(m, r, kSoftBaitsFrom14);
    case 24:  // Sauger
        return WalleyeRule(m, s, r, true);
    case 25: {  // Muskellunge
        // Grants that do not depend on the small-lure table. They are passed as its fallback, so
        // the table can add small lures but cannot take one of these away.
        const bool base = f == 0 || In(m, {5, 6, 9, 10, 11}) || (f == 5 && s == 2) ||
                          (In(m, {12, 29}) && s == 2) || (m == 27 && s >= 1);
        return PerchRule(m, s, r, t, base ? 1 : 0);
    }
    case 26:  // Tiger Muskie
        if (f == 0 || In(m, {6, 9, 10, 11})) return 1;
        if (f == 5 && s == 2) return 1;
        if (In(m, {12, 29})) return s == 2;
        if (m == 27) return s >= 1;
        return 0;
    case 27:  // Brown Bullhead
        if (f == 2) return s < 2;
        return f == 3 && s == 0 && !In(r, {1, 6}) ? 1 : 0;
    case 28:  // Brown Trout
        if (In(m, {0, 1, 2, 3, 6, 34, 35})) return 1;
        if (f == 2 && s == 0 && In(t, {5, 8})) return 1;
        if (In(m, {14, 15, 17})) return s == 0 && r == 2;
        if (m == 20) return r == 5;
        if (m == 24) return r == 2;
        return In(m, {26, 29}) ? 1 : 0;
    case 29:  // Atlantic Salmon
        if (In(m, {2, 3, 6})) return 1;
        if (m == 34) return s >= 1;
        if (m == 29) return s < 2;
        return m == 26 ? 1 : 0;
    case 30:  // Lake Trout
        if (In(m, {2, 3, 6})) return 1;
        if (f == 2 && s == 2 && In(t, {1, 3, 9})) return 1;
        if (m == 34) return s >= 1;
        return In(m, {26, 29}) ? 1 : 0;
    case 31:  // Lake Whitefish
        if (f == 2 && s == 0 && In(t, {1, 3, 9})) return 1;
        if (m == 34) return s >= 1;
        if (m == 29) return s == 0;
        return m == 26 && s < 2 ? 1 : 0;
    case 32:  // Sacramento Perch
        if (s > 0) return 0;
        if (In(m, {0, 6, 30, 34})) return 1;
        if (f == 2 && t == 0) return 1;
        if (In(m, {14, 15, 17, 20})) return In(r, {2, 5});
        if (m == 22) return In(r, {1, 2, 5});
        if (m == 21) return r == 5;
        return In(m, {26, 29}) ? 1 : 0;
    // An unlisted species accepts nothing, so NoticeLure scores its lures like refused ones.
    default:
        return 0;
    }
}

// Updates the interest one fish has in the current lure and may request a new state. Alertness
// carries over between calls: a fresh fish gets one broad appraisal, later calls add small random
// gains for what the lure does, and the thresholds at the end turn the total into a wider sense
// radius or a request for kSettle or kNotice. Without a lure nothing changes, not even an expired
// timer.
void Fish::NoticeLure() {
    const Lure* lure = gLure;
    if (lure == nullptr) return;
    const Conditions env = ReadConditions();
    const FishSenses& senses = gFishSenses;
    const i32 timeFactor = env.hour <= 9.0f || env.hour >= 15.0f ? 10 : 5;

    // Must come before the fleeing test below, so that a fish whose flight has just run out can
    // look at the lure in this same call. A fish ending its flight drops its cover; one ending its
    // roaming picks a new point at the cover it has.
    if ((mode == FishMode::kFleeing || mode == FishMode::kRoaming) && timeInState >= timer) {
        if (mode == FishMode::kFleeing) {
            cover = nullptr;
        } else if (cover != nullptr) {
            PickCoverPoint(cover);
        }
        mode = FishMode::kNormal;
        timer = 0;
    }
    // One fish at a time follows the lure; the others lose interest meanwhile.
    if (gActiveFish != nullptr || mode == FishMode::kFleeing) {
        // Integer halving pulls both signs towards zero, for example 50, 25, 12 or -30, -15, -7,
        // which can bring a fish back into the appraisal range below. The return leaves
        // seenLureEvents alone, so changes made meanwhile still count as new afterwards.
        alertness /= 2;
        return;
    }

    const bool lureOnBottom =
        lure->family == 3 && std::fabs(lure->depth - senses.waterDepthAtLure) < 0.1f && lure->speed < 0.5f;
    // Shared by the preferred-lure shortcut and the notice branch. Off the bottom each speed has
    // its own draw: a draw of 1 for both gives a fast speed of 6 steps, 1.21875, and a normal one
    // of 3 steps, 0.609375.
    auto setFollowSpeeds = [&] {
        if (lureOnBottom) {
            fastFollowSpeed = followSpeed = kBottomCreep;
        } else {
            fastFollowSpeed = static_cast<f32>(5 + FishRandom(5)) * kSpeedStep;
            followSpeed = static_cast<f32>(2 + FishRandom(5)) * kSpeedStep;
        }
    };

    // The fish's own preferred model and colour skip AcceptLure, the colour scoring and the
    // watcher limit. Two exceptions stay on the normal path: family 1 for fishType 3, and lures
    // too big for fishType 5.
    if (lure->model == preferredModel && lure->mainColour == preferredColour && !(lure->family == 1 && fishType == 3) &&
        !(fishType == 5 && TooBigForPanfish(*lure))) {
        requestedState = FishState::kFollow;
        mode = FishMode::kNormal;
        alertness += 100;
        // Claims the single follower place; until it is cleared, later calls end in the halving
        // branch above.
        gActiveFish = this;
        setFollowSpeeds();
        seenLureEvents = lure->eventBits;
        return;
    }

    const i32 accept = AcceptLure();
    const i32 skill = static_cast<i32>(gSession.player.skillLevel);
    const i32 strikeExperience = gFishHooks.Experience(FishExperience::kStrike);
    const bool atSurface = lure->depth <= 0.0f;
    const FishPopulation& population = gFishPopulation;
    // The braces fill the band by position, so these three values must keep the order
    // FishColourBand expects.
    const FishColourBand band{population.clarityValue, population.clarityBase, population.clarityWidth};

    // The appraisal runs only from -19 to 0, so a score that leaves this range is not added again
    // on the next call. A later reset to 0, as in groups kE and kF, opens it again.
    if (alertness >= -19 && alertness <= 0 && !LureSplashing()) {
        if (env.clarity < 3) {
            const f32 hookSet = static_cast<f32>(gFishHooks.Experience(FishExperience::kHookSet));
            // Heavier line costs interest below clarity 3. With lineTest 10 and hook-set
            // experience 100 the loss is 10 * 0.5 * 1.5 = 7.5, and the cast truncates towards
            // zero, so 0 becomes -7.
            alertness = static_cast<i32>(static_cast<f32>(alertness) -
                                         static_cast<f32>(gPoleSettings.lineTest) * 0.5f * (1.0f + 0.005f * hookSet));
        } else if (senses.lureDistance > 3.0f * SplashRadius()) {
            // Replaces the old value instead of adding to it. SplashRadius gives 0 without a cast,
            // and then any positive distance qualifies.
            alertness = 5;
        }
        // Surface lures gain outside season 3 if the fish is within 1.524 of them. With sunrise at
        // 6 and sunset at 19 the bonus holds before 8 and after 17, night included.
        if (atSurface && env.season != 3 && std::fabs(lure->depth - depthBelowSurface) <= 1.524f &&
            (env.hour < static_cast<f32>(env.sunrise + 2) || env.hour > static_cast<f32>(env.sunset - 2))) {
            alertness += 10;
        }
        if (lure->mainColour == preferredColour) alertness += 5;
        if (lure->secondColour == preferredColour) alertness += 3;
        // A trailer is scored by colour only on rig 0. The 25 or -20 is given once for the pair,
        // and one colour inside the window is enough. With 8 as the colour of the day, trailer
        // colours 7 and 8 earn 10 + 8, plus 25 if either is in the window: 43.
        if (lure->trailer != 0 && lure->rig == 0) {
            alertness += NearColour(lure->trailerMainColour, band.colourOfDay, 12, 10, 8);
            alertness += NearColour(lure->trailerSecondColour, band.colourOfDay, 8, 5, 3);
            alertness += InWindow(lure->trailerMainColour, band) || InWindow(lure->trailerSecondColour, band) ? 25 : -20;
        }
        alertness += NearColour(lure->mainColour, band.colourOfDay, 12, 10, 8);
        alertness += NearColour(lure->secondColour, band.colourOfDay, 8, 5, 3);
        alertness += InWindow(lure->mainColour, band) || InWindow(lure->secondColour, band) ? 25 : -20;
        alertness += lure->attractant == 0 ? -5 : lure->attractant;
        // Below 30 strike experience the score has a floor of 30; above 60 a main colour outside
        // the window wipes it to 0. This comes before the acceptance terms, so a refused lure can
        // still end at 30 - 50 = -20, just outside the appraisal range.
        if (strikeExperience < 30) {
            alertness = std::max(alertness, 30);
        } else if (strikeExperience > 60 && alertness != 0 && !InWindow(lure->mainColour, band)) {
            alertness = 0;
        }
        if (accept == 3) {
            alertness += 5;
        } else if (accept == 2) {
            alertness += 3;
        } else if (accept == 1) {
            alertness += 10;
        } else if (skill != 0) {
            alertness -= 50;
        }
    }

    // Family 1 is judged by clarity instead of the sense radius: clarity 2 gives 14 feet, about
    // 4.27.
    const f32 reach = lure->family == 1 ? static_cast<f32>(20 - 3 * env.clarity) * kFoot : senseRadius;
    const f32 d = lure->depth - depthBelowSurface;  // negative: the lure is shallower
    // A lure above the fish is in reach however far up it is; the distance limits only lures at
    // its depth or below.
    const bool inReach = std::fabs(d) < reach || d < 0.0f;
    const bool surfaceInWinter = atSurface && env.season == 3;
    const u32 events = lure->eventBits;
    // Any change in the bits since the last stored look counts, a cleared bit as well as a set
    // one.
    const bool newEvents = events != seenLureEvents;
    switch (SpeciesNoticeGroup(species)) {
    case NoticeGroup::kA:
        if (alertness != 0 && accept != 0 && inReach && !surfaceInWinter) {
            // The three events are ranked, so a taut line hides the other two. At 100 or more the
            // sense radius triples, which widens the reach used by the next call.
            if (events & LureEvent::kTaut) {
                alertness += FishRandom(env.clarity < 3 ? 10 : 15);
                if (alertness >= 100 && requestedState != FishState::kNotice) senseRadius = baseSenseRadius * 3.0f;
            } else if (newEvents) {
                alertness += FishRandom(10);
            } else if ((events & LureEvent::kGoingDown) && FishRandom(44) == 0) {
                alertness += FishRandom(10);
            }
        }
        break;
    case NoticeGroup::kB:
        if (accept != 0 && newEvents) alertness += FishRandom(30);
        break;
    case NoticeGroup::kC:
        // Needs no event, so interest can grow on each call while the lure is at most 0.5 deeper
        // than the fish.
        if (alertness != 0 && accept != 0 && d <= 0.5f) alertness += FishRandom(20);
        break;
    case NoticeGroup::kD:
        if (alertness != 0 && accept != 0) {
            // Independent of the fast test below, so one call can add both. The bounds are 10 and
            // 40 up to hour 9 and from hour 15, and 5 and 20 in between.
            if (newEvents) alertness += FishRandom(timeFactor);
            if (events & LureEvent::kFast) alertness += FishRandom(4 * timeFactor);
        }
        break;
    case NoticeGroup::kE:
        if (inReach && !surfaceInWinter && accept != 0 && (newEvents || (events & LureEvent::kGoingDown))) {
            alertness += FishRandom(5);
        }
        // Applied after the gain, so an oversized lure ends at 0 whatever was added above.
        if (TooBigForPanfish(*lure)) alertness = 0;
        break;
    case NoticeGroup::kF:
        if (accept != 0 && d >= 0.0f) alertness += FishRandom(5);
        if (lure->family == 1) alertness = 0;
        break;
    case NoticeGroup::kG:
        if (accept != 0 && newEvents) alertness += FishRandom(50);
        break;
    case NoticeGroup::kNone:
        break;
    }

    if (alertness >= 51 && alertness <= 99) {
        // Set from the base radius and not added to the current one, so repeated calls do not pile
        // up: alertness 80 gives the base plus 0.8.
        senseRadius = baseSenseRadius + static_cast<f32>(alertness) * 0.01f;
        if (SpeciesNoticeGroup(species) == NoticeGroup::kD) {
            requestedState = FishState::kSettle;
            SetMotion(3.0f * kSpeedStep, senses.lureRange > 1.0f ? senses.lureOffset : Point3F{0, 0, 0});
        }
    } else if (alertness > 100) {
        i32 watching = 0;
        // Walks the list from the node after its head; the cast skips objects that are not fish.
        // It counts the present state, not requests still pending.
        for (world::Object* o = world::FishList.next; o != nullptr; o = o->next) {
            const Fish* other = dynamic_cast<const Fish*>(o);
            if (other != nullptr && other->state == FishState::kNotice) ++watching;
        }
        // When the places are full the fish keeps its alertness and can ask again on a later call.
        if (watching < gFishWatchersAllowed) {
            requestedState = FishState::kNotice;
            if (StrikeClass(species) == 0) {
                setFollowSpeeds();
            } else {
                followSpeed = static_cast<f32>(1 + FishRandom(3)) * kSpeedStep;
                // Thirty speed steps, fixed instead of drawn.
                fastFollowSpeed = 6.09375f;
            }
        }
    }
    // Stored last, since the groups above compare against the previous value.
    seenLureEvents = events;
}

// By day the base is 4.572 scaled by clarity and sky; otherwise it is 1.524. Wariness 10 leaves it
// unchanged. With clarity 2 and skySet 1 the factor is 3/6, giving 2.286; wariness 5 would halve
// that to 1.143, and the final floor lifts it to 1.524.
f32 Fish::ThreatRadius() const {
    const Conditions env = ReadConditions();
    f32 base = 1.524f;
    if (env.hour >= static_cast<f32>(env.sunrise + 1) && env.hour <= static_cast<f32>(env.sunset - 1)) {
        base = std::max(0.1f, static_cast<f32>(6 - env.skySet - env.clarity) / 6.0f) * 4.572f;
    }
    return std::max(1.524f, base * static_cast<f32>(SpeciesWariness(species)) * 0.1f);
}

// Adds up terms for line out, lure size and cast, at most 5 + 5 + 5 = 15, which the 4/15 factor
// turns into at most 4. Example: clarity 1, skySet 1, 20 of line (3), size 1 (2) and cast 4 (2)
// give 4 + 7 * 4/15 = 5.87, so about 1.79 at splash experience 100 and wariness 10.
f32 Fish::SplashRadius() const {
    static constexpr i32 kSizeTerm[3] = {0, 2, 5};
    static constexpr i32 kCastTerm[7] = {0, 0, 1, 2, 2, 3, 5};
    const i32 cast = AnglerCastType();
    if (cast == 0) return 0.0f;
    const Conditions env = ReadConditions();
    const f32 lineOut = gPole != nullptr ? gPole->lineOut : 0.0f;
    const i32 lineClass = lineOut > 30.48f    ? 5
                          : lineOut > 24.384f ? 4
                          : lineOut > 15.24f  ? 3
                          : lineOut > 10.668f ? 2
                          : lineOut > 6.096f  ? 1
                                              : 0;
    // The clamps here and on the cast keep the indices inside the two tables.
    const i32 size = gLure != nullptr ? std::clamp(gLure->size, 0, 2) : 0;
    const i32 terms = lineClass + kSizeTerm[size] + kCastTerm[std::clamp(cast, 0, 6)];
    const f32 splash = static_cast<f32>(gFishHooks.Experience(FishExperience::kSplash));
    const f32 reach =
        (static_cast<f32>(6 - env.clarity - env.skySet) + static_cast<f32>(terms) * 4.0f / 15.0f) * 0.1f * 3.048f * splash * 0.01f;
    // The floor comes before wariness, unlike in ThreatRadius, so wariness 5 can bring the result
    // down to 0.2286.
    return std::max(0.4572f, reach) * static_cast<f32>(SpeciesWariness(species)) * 0.1f;
}

// The square root makes four times the weight give twice the weight share: 50 gives 1000 and 200
// gives 2000. Weight 200, fishType 0, a draw of 100 and fight experience 20 make 2000 + 600 + 200
// = 2800. A negative weight would put NaN into both stamina fields.
void Fish::InitStamina() {
    const i32 base = (fishType == 0 ? 500 : 250) + FishRandom(500);
    const f32 fight = static_cast<f32>(gFishHooks.Experience(FishExperience::kFight));
    stamina = initialStamina =
        std::sqrt(static_cast<f32>(weight) * 0.005f) * 2000.0f + static_cast<f32>(base) + fight * 10.0f;
    recoveryFactor = 1.0f;
    spare = 0;
}

// Chooses a depth by species group, forces it between the shallowest depth and the bottom, then
// turns it into a height. Depth counts down from the water surface while z counts up, hence the
// subtraction from the water level. The draw r is made once and shared by the bounds and most
// groups.
void Fish::PlaceAtStartDepth(f32 waterDepth) {
    const Conditions env = ReadConditions();
    const f32 r = static_cast<f32>(FishRandom(2)) * 0.9144f;
    const f32 shallowest = static_cast<f32>(4 - env.clarity) * kFoot + r;
    const f32 limit = std::max(0.0f, SeasonalDepthLimit() - r);
    const i32 tf = env.waterTemperature;
    const bool summer = env.season == 1;
    // Degrees above a species' comfort temperature, a foot deeper per three.
    auto byTemperature = [&](i32 comfort) { return static_cast<f32>((tf - comfort) / 3) * kFoot + r; };
    f32 depth = 0;
    switch (SpeciesDepthGroup(species)) {
    case DepthGroup::kBassType: depth = summer ? std::min(limit, waterDepth) : byTemperature(65); break;
    case DepthGroup::kWhiteBass: depth = byTemperature(50); break;
    case DepthGroup::kChainPickerel: depth = byTemperature(45); break;
    case DepthGroup::kCrappie: depth = byTemperature(65); break;
    case DepthGroup::kCatfish: depth = waterDepth - r / 6.0f; break;
    case DepthGroup::kSunfish: depth = static_cast<f32>(FishRandom(2)) * 1.524f; break;
    case DepthGroup::kWalleye: depth = byTemperature(50); break;
    case DepthGroup::kPerch: depth = waterDepth - r; break;
    // Adds back the r that was taken off limit; the cap below handles water shallower than that.
    case DepthGroup::kSpottedBass: depth = summer ? limit + r : byTemperature(55); break;
    case DepthGroup::kTroutType:
    case DepthGroup::kPikeType:
    case DepthGroup::kNone: depth = byTemperature(40); break;
    }
    // The order matters: in water shallower than the shallowest depth the cap must have the last
    // word, or the fish would start below the lake bottom.
    depth = std::max(depth, shallowest);
    if (depth > waterDepth) depth = waterDepth;

    position.z = env.waterLevel - depth;
    UpdateExtent();
    // The spot's depth gives the lake bottom under the fish.
    const f32 lakeBottom = env.waterLevel - waterDepth;
    // Checks the body and not just its centre, so UpdateExtent has to run first. With the bottom
    // at 98 and the fish's underside at 97.8, position, top and bottom all rise by 0.2 and stay in
    // step.
    if (bottom < lakeBottom) {
        const f32 rise = lakeBottom - bottom;
        position.z += rise;
        top += rise;
        bottom += rise;
    }
}

}  // namespace fishing
