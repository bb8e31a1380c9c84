// The weigh-in of the live well, the computer anglers' day, the fish weight
// draw, the day and overall sorts and the prizes.
#include "career/weighin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "base/random.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

namespace {

// Works out each competitor's day, then orders the field and pays it. FishDay simulates computer
// anglers with RollFishWeight, asks for a remote player's result and sends the local player
// through WeighIn. Each route adds to the same weight, count and biggest-fish fields, and FishDay
// then raises bigFishMark. AwardPrizes reads a competitor's place from the array position, so the
// sorting must be done before it. This table gives the species group for codes 0 to 33.
constexpr i32 kSpeciesGroups[34] = {0, 0, 6, 4, 1, 1, 5, 5, 6, 3, 3, 5, 5, 5, 3, 5, 6,
                                    2, 5, 3, 2, 2, 0, 5, 2, 1, 1, 3, 4, 4, 4, 4, 5, 0};
// Has one entry fewer than the group table, for codes 0 to 32. SlotCount and RollFishWeight both
// hold codes to 32 for that reason.
constexpr i32 kSmallestWeights[33] = {4, 4, 5, 4, 25, 3, 3, 3, 9, 5, 5, 3, 3, 3, 5, 3, 9,
                                      5, 3, 5, 3, 5, 4, 3, 3, 25, 25, 3, 4, 4, 4, 4, 3};
// Masses below C, from C to B and above B, by skill level: single play, network.
constexpr double kMasses[2][3][3] = {
    {{0.3, 0.6, 0.1}, {0.3, 0.5, 0.2}, {0.5, 0.49, 0.01}},
    {{0.4, 0.55, 0.05}, {0.3, 0.6, 0.1}, {0.3, 0.5, 0.2}},
};
// A computer angler's day counts only this many of its heaviest fish.
constexpr i32 kBestFish = 5;
// Species code 5 has its own smallest tournament fish.
constexpr u32 kOwnMinimumSpecies = 5, kOwnMinimum = 10;
constexpr i32 kLateLimitMinutes = 16;
constexpr f32 kDeadCondition = 100.0f;
constexpr u32 kMaxLiveWell = 64;

// Prize tables by place; Standard pays 55 places, Holes 25, Elimination 20.
u32 StandardPrize(u32 i) {
    // The index is the place counted from 0, so i = 14 is fifteenth place and the first to get the
    // flat 2000.
    static constexpr u32 kTop[14] = {50000, 30000, 25000, 10000, 7500, 6000, 5000,
                                     4500,  4000,  3500,  3000,  2750, 2500, 2250};
    if (i < 14) return kTop[i];
    if (i < 20) return 2000;
    if (i < 25) return 1900;
    if (i < 30) return 1800;
    if (i < 35) return 1700;
    if (i < 40) return 1600;
    if (i < 42) return 1500;
    if (i < 50) return 1400;
    if (i < 55) return 1000;
    return 0;
}
u32 HolesPrize(u32 i) {
    static constexpr u32 kTop[10] = {100000, 60000, 35000, 30000, 25500, 20000, 15000, 12500, 11500, 10000};
    if (i < 10) return kTop[i];
    if (i < 15) return 5000;
    if (i < 20) return 4000;
    // Has no lower end of its own; AwardPrizes stops asking after 25 places.
    return 3000;
}
u32 EliminationPrize(u32 i) {
    static constexpr u32 kTop[10] = {100000, 30000, 20000, 15000, 10000, 5000, 2500, 2000, 1500, 1000};
    return i < 10 ? kTop[i] : 500;
}

bool Network() { return gSession.network.inProgress; }
// The clamp keeps the level usable as an index into the three rows of kMasses.
i32 Skill() { return std::clamp(static_cast<i32>(gPlayer.facts->skillLevel), 0, 2); }
bool BassGroup(i32 group) { return group == 0 || group == 6; }

// The lake's species slots up to the first whose typical weight is 0 (or
// whose species code is outside the tables).
u32 SlotCount(const LakeData& lake) {
    u32 n = 0;
    while (n < world::kLakeSpeciesSlots && lake.species[n].maxWeight != 0 && lake.species[n].species >= 0 &&
           lake.species[n].species <= 32)
        ++n;
    return n;
}

i32 LiveWellLateness(const Tournament& t) {
    if (Network()) return 0;
    const TournamentSettings& s = gSession.tournamentSettings;
    if (s.format == kFormatHoles && t.facts->day == static_cast<u32>(s.days)) return 0;
    const DayTime now = t.Game().ClockNow(), end = t.Game().Deadline();
    // Both times are turned into minutes of the day: 15:20 against a deadline of 15:00 gives 20.
    // Coming in early gives 0, not a negative lateness.
    return std::max(0, (now.hour * 60 + now.minute) - (end.hour * 60 + end.minute));
}

}  // namespace

// The parameter is unsigned, so a negative code cast to it is out of range as well and gives -1,
// which matches no group in the table.
i32 SpeciesGroupOf(u32 code) { return code < 34 ? kSpeciesGroups[code] : -1; }

bool IsWeightPossibleInLake(u32 species, u32 weight) {
    const LakeData* lake = CurrentLakeData();
    if (lake == nullptr) return false;
    // The first slot with the species decides, and its record weight is the limit, itself
    // included. A negative record counts as 0.
    for (const LakeSpeciesSlot& s : lake->species)
        if (s.species >= 0 && static_cast<u32>(s.species) == species)
            return weight <= static_cast<u32>(std::max<i32>(s.recordWeight, 0));
    return false;
}

// ---- weigh-in ----------------------------------------------------------------------------------

void Tournament::WeighIn(Competitor& c) {
    // With no lake, or one that doesn't match its file, no fish are read; the rest still runs and
    // adds zeros.
    const i32 late = LiveWellLateness(*this);
    u32 total = 0, counted = 0, dead = 0;
    LakeData* lake = CurrentLakeData();
    if (lake != nullptr && lake->MatchesLakeFile()) {
        std::vector<WeighFish> fish(kMaxLiveWell);
        // The reported count is cut to the buffer's size, so the loop can't read past the 64
        // entries.
        const u32 n = std::min(game_->LiveWellFish(fish.data(), kMaxLiveWell), kMaxLiveWell);
        // Only the first fish is tried as the biggest, so this depends on the live well giving its
        // heaviest fish first.
        if (n > 0 && IsWeightPossibleInLake(fish[0].species, fish[0].weight) && fish[0].weight > c.biggestWeight) {
            c.biggestWeight = fish[0].weight;
            c.biggestSpecies = fish[0].species;
        }
        for (u32 i = 0; i < n; ++i) {
            // A fish heavier than the lake's record, or of a species not in the lake, adds no
            // weight and is not counted, dead or alive.
            if (!IsWeightPossibleInLake(fish[i].species, fish[i].weight)) continue;
            total += fish[i].weight;
            ++counted;
            if (fish[i].condition >= kDeadCondition) ++dead;
        }
    }
    // Each minute late costs 10 and each dead fish 5, with the dead-fish part limited to what
    // lateness has left. A total of 120, 4 minutes late with 2 dead, loses 40 + 10 and nets 70; a
    // total of 30 loses 30 and nets 0. The values are unsigned, so without these limits the net
    // would wrap to a huge number.
    const u32 latePenalty = std::min(10 * static_cast<u32>(late), total);
    u32 deadPenalty = std::min(5 * dead, total - latePenalty);
    const u32 penalty = latePenalty + deadPenalty;
    u32 net = total - penalty;
    // At 16 minutes late the whole catch is lost: weight, count and biggest fish go to 0. The late
    // penalty keeps its value for the notices, while the dead fish are no longer reported.
    if (late >= kLateLimitMinutes) {
        net = 0;
        counted = 0;
        dead = 0;
        deadPenalty = 0;
        c.biggestWeight = 0;
    }
    c.totalWeight += net;
    c.fishWeighed += counted;
    if (!Network()) game_->LiveWellClear();
    gWeighInPenalty = WeighInPenalty{penalty, late, latePenalty / 10, dead, deadPenalty};
    // The standings that follow the weigh-in tell of its penalties.
    SetWeighInNotices(gWeighInPenalty.lateMinutes, gWeighInPenalty.latePounds, gWeighInPenalty.deadCount,
                      gWeighInPenalty.deadPenalty);
}

// Runs a real weigh-in on a blank competitor, so the summary follows the same rules and penalties.
// It therefore also overwrites gWeighInPenalty and the notices, and it leaves the live well empty.
LiveWellSummary GetLiveWellSummary() {
    LiveWellSummary r;
    std::vector<WeighFish> fish(kMaxLiveWell);
    TournamentGame& game = gTournament.Game();
    const u32 n = std::min(game.LiveWellFish(fish.data(), kMaxLiveWell), kMaxLiveWell);
    for (u32 i = 0; i < n; ++i)
        if (IsWeightPossibleInLake(fish[i].species, fish[i].weight) && fish[i].condition >= kDeadCondition) ++r.dead;
    // The dead fish have to be counted before this point, because WeighIn empties the live well in
    // single play.
    Competitor blank;
    gTournament.WeighIn(blank);
    r.count = blank.fishWeighed;
    r.total = blank.totalWeight;
    r.biggest = blank.biggestWeight;
    r.species = blank.biggestSpecies;
    game.LiveWellClear();
    return r;
}

// ---- the computer anglers ----------------------------------------------------------------------

i32 RollFishWeight(const LakeSpeciesSlot& slot, i32 place) {
    // Draws a weight from a curve in three pieces: it rises from the smallest weight m to c, runs
    // in a straight slope from c to b, and falls to nothing at a. The pieces hold the shares p1,
    // p2 and f of the draws.
    const i32 code = std::clamp(slot.species, 0, 32);
    const double m = kSmallestWeights[code];
    i32 a = slot.recordWeight, b = slot.maxWeight, c = slot.typicalWeight;
    // Puts the limits in ascending order so that the widths used as divisors below are above 0.
    // With m = 4 and all slot weights 0, c becomes 8, b 12 and a 18.
    if (c < m) c = static_cast<i32>(2 * m);
    if (b <= c) b = static_cast<i32>(1.5 * c);
    if (a <= b) a = static_cast<i32>(1.5 * b);
    const double* masses = kMasses[Network() ? 1 : 0][Skill()];
    double p1 = masses[0], p2 = masses[1], f = masses[2];
    // Better places move part of the share from the light fish to the heavy ones: 0.3, 0.6, 0.1
    // becomes 0.25, 0.6, 0.15 for the first five. The sum stays 1.
    const double shift = place < 5 ? 0.05 : place < 10 ? 0.03 : place < 20 ? 0.01 : 0.0;
    p1 -= shift;
    f += shift;
    const double w1 = c - m, w2 = b - c, w3 = a - b;
    // True when the middle piece would be thinner on average than the tail, which would make hC
    // below negative. Share moves from the tail until p2 / f equals w2 / w3: with a width ratio of
    // 3, p2 = 0.5 and f = 0.2 become 0.525 and 0.175.
    if (w2 / w3 > p2 / f) {
        const double d = (f * w2 / w3 - p2) / (w2 / w3 + 1);
        p2 += d;
        f -= d;
    }
    // Heights follow from areas: the tail is a triangle of area f, and the middle a trapezoid of
    // area p2 that meets it at hB.
    const double hB = 2 * f / w3;
    const double hC = 2 * p2 / w2 - hB;
    const double u = (GetRandom() % 10000 + 1) * 0.0001;
    double weight;
    if (u < p1) {
        // Inverts the area of the rising triangle: u = p1 / 4 lands halfway between m and c, and u
        // = p1 lands on c.
        weight = m + std::sqrt(u * w1 * w1 / p1);
    } else if (u < p1 + p2) {
        const double v = u - p1, s = hC - hB;
        // With nearly equal heights the middle is flat, and the general formula would divide by
        // almost 0.
        if (std::fabs(s) < 0.0001) {
            weight = c + v / hB;
        } else {
            // Solves the quadratic for the point where the area from c reaches v, taking the
            // smaller root. The max keeps rounding from putting a negative number under the root.
            weight = c + (hC * w2 - std::sqrt(std::max(0.0, (hC * w2) * (hC * w2) - 2 * v * w2 * s))) / s;
        }
    } else {
        const double t = u - p1 - p2;
        // Measured back from a: t = 0 gives b, and t = f gives a.
        weight = a - std::sqrt(std::max(0.0, (w3 - 2 * t / hB) * w3));
    }
    i32 n = static_cast<i32>(weight);
    if (weight - n >= 0.5) ++n;
    return n;
}

// Adds one day to the competitor's running totals. The place counts from 0 and makes computer
// anglers near the top fish more and heavier; it has no effect on players.
void Tournament::FishDay(Competitor& comp, i32 place) {
    if (!comp.IsHuman()) {
        const LakeData* lake = CurrentLakeData();
        const u32 slots = lake != nullptr ? SlotCount(*lake) : 0;
        i32 abundance = 0;
        // Negative abundance counts as 0 here and in the draw below; the two must agree, or the
        // walk through the slots would not match the sum.
        for (u32 i = 0; i < slots; ++i) abundance += std::max<i32>(lake->species[i].abundance, 0);
        const i32 ra = GetRandom() % 5, rb = GetRandom() % 5, rc = GetRandom() % 3;
        i32 factor = 3 * (6 - rb) + rc - ra;
        if (world::gLake != nullptr) {
            const i32 d = GetRandom() % 3;
            // Replaces the purely random factor when a lake is loaded. The earlier three draws are
            // made either way.
            factor = 3 * (6 - world::gLake->weather.waterClarity) - world::gLake->season + d;
        }
        const i32 n = GetRandom() % 5 + (place < 5 ? 25 : place < 20 ? 20 : 15);
        // With n = 25 and a factor of 12 this is (30 + 50) / 3 = 26 strikes, in whole numbers.
        const i32 strikes = (n * factor / 10 + 2 * n) / 3;
        u32 best[kBestFish] = {};
        u32 daySpecies = 0;
        const u32 minimum = facts->minimumWeight;
        for (i32 s = 0; s < strikes; ++s) {
            const i32 draw = GetRandom();
            i32 r = abundance > 0 ? draw % abundance : 0;
            const LakeSpeciesSlot* hooked = nullptr;
            // Picks a slot in proportion to its abundance. With 5, 3 and 2, a draw of 6 passes the
            // first slot, leaves 1 and stops at the second.
            for (u32 i = 0; i < slots; ++i) {
                const i32 ab = std::max<i32>(lake->species[i].abundance, 0);
                if (r < ab) {
                    hooked = &lake->species[i];
                    break;
                }
                r -= ab;
            }
            const i32 group = gSession.tournamentSettings.species;
            // A strike of another species group is lost, not drawn again, so a lake with few fish
            // of the tournament's group gives lighter bags.
            if (hooked == nullptr || SpeciesGroupOf(static_cast<u32>(hooked->species)) != group) continue;
            i32 w = RollFishWeight(*hooked, place);
            // The cuts build on each other and drop fractions each time: at skill 0 or 1 in a
            // network game, 55 becomes 44 and then 37.
            if (Network()) w = static_cast<i32>(0.8 * w);
            if (Skill() <= 1) w = static_cast<i32>(0.85 * w);
            const u32 fishMinimum = static_cast<u32>(hooked->species) == kOwnMinimumSpecies ? kOwnMinimum : minimum;
            u32 carried = static_cast<u32>(std::max(w, 0));
            // Keeps the array in descending order by pushing each displaced fish down. With 40,
            // 30, 20, 10, 0 and a minimum of at most 10, a catch of 35 gives 40, 35, 30, 20, 10.
            for (i32 k = 0; k < kBestFish; ++k) {
                if (carried > best[k] && carried >= fishMinimum) {
                    std::swap(carried, best[k]);
                    // Only the new catch can take the first place, so this species always belongs
                    // to best[0].
                    if (k == 0) daySpecies = static_cast<u32>(hooked->species);
                }
            }
        }
        if (best[0] > comp.biggestWeight) {
            comp.biggestWeight = best[0];
            comp.biggestSpecies = daySpecies;
        }
        for (u32 w : best) {
            comp.totalWeight += w;
            if (w != 0) ++comp.fishWeighed;
        }
    } else if (Network() && comp.netId != gTournamentHooks.LocalNetId()) {
        LiveWellSummary r;
        // When the query fails, the remote player gets nothing added for this day.
        if (gTournamentHooks.QueryLiveWell(comp.netId, &r)) {
            comp.fishWeighed += r.count;
            comp.totalWeight += r.total;
            if (r.biggest > comp.biggestWeight) {
                comp.biggestWeight = r.biggest;
                comp.biggestSpecies = r.species;
            }
        }
    } else {
        // The weigh-in comes first so that the uploaded score includes today's catch.
        WeighIn(comp);
        gTournamentHooks.UploadOwnScore();
    }
    if (comp.biggestWeight > bigFishMark) bigFishMark = comp.biggestWeight;
}

// ---- sorts -------------------------------------------------------------------------------------

// A strict order: the stable sort keeps competitors that tie on every key
// (equal order numbers only come from crafted records) in their places.
void Tournament::SortDay() {
    // Only the first fieldCount entries are sorted; the clamp keeps a bad count inside the array.
    const i32 n = std::clamp(fieldCount, 0, static_cast<i32>(kFieldSize));
    std::stable_sort(competitors, competitors + n, [](const Competitor& a, const Competitor& b) {
        // Outranks weight: a higher eliminated value stands first whatever was caught.
        if (a.eliminated != b.eliminated) return a.eliminated > b.eliminated;
        if (a.totalWeight != b.totalWeight) return a.totalWeight > b.totalWeight;
        if (a.biggestWeight != b.biggestWeight) return a.biggestWeight > b.biggestWeight;
        if (a.IsHuman() != b.IsHuman()) return a.IsHuman();
        return a.orderNumber > b.orderNumber;
    });
}

void Tournament::SortOverall() {
    // Sorts the whole array, without regard to fieldCount. Competitors equal in all three keys
    // keep the order they had before.
    std::stable_sort(competitors, competitors + kFieldSize, [](const Competitor& a, const Competitor& b) {
        if (a.points != b.points) return a.points > b.points;
        if (a.winnings != b.winnings) return a.winnings > b.winnings;
        return a.prize > b.prize;
    });
}

// ---- prizes ------------------------------------------------------------------------------------

void Tournament::AwardPrizes() {
    const TournamentSettings& s = gSession.tournamentSettings;
    const bool full = s.days >= 3 && BassGroup(s.species);
    const bool lastDay = facts->day == static_cast<u32>(s.days);
    // A Holes tournament on a lake without holes, or with no lake data, is paid by the Standard
    // table and rules.
    const i32 format = s.format == kFormatHoles && (CurrentLakeData() == nullptr || CurrentLakeData()->holeCount == 0)
                           ? kFormatStandard
                           : s.format;
    const u32 paid = format == kFormatStandard ? kFieldSize : format == kFormatHoles ? 25 : 20;
    // Added after the halving below, so short tournaments pay it in full. Each competitor who
    // reaches the mark gets it, ties included.
    const u32 bonus = BassGroup(s.species) ? 3000 : 1500;
    for (u32 i = 0; i < kFieldSize; ++i) {
        Competitor& c = competitors[i];
        if (i < paid) {
            u32 value = format == kFormatStandard ? StandardPrize(i)
                        : format == kFormatHoles  ? HolesPrize(i)
                                                  : EliminationPrize(i);
            // Full prizes need at least three days and species group 0 or 6; otherwise first place
            // in Standard drops from 50000 to 25000.
            if (!full) value /= 2;
            c.prize = value;
            // Standard adds points and winnings each day, the other formats only on the last. The
            // prize field is set on each call regardless.
            if (format == kFormatStandard || lastDay) {
                c.points += 100 - i;
                c.winnings += value;
            }
            // No fish weighed, no biggest fish: a mark of 0 (a network
            // day's standings take it from the rows) pays nobody a bonus,
            // as their marker shows nobody.
            if (bigFishMark != 0 && c.biggestWeight >= bigFishMark) c.prize += bonus;
        } else if (lastDay) {
            // Reached only in Holes and Elimination, since Standard pays the whole field. Unpaid
            // places still earn points on the last day: i = 25 gets 75.
            c.points += 100 - i;
        }
    }
}

}  // namespace career
