// The weigh-in's penalties, the computer anglers' fish weights and days,
// the Elimination field sizes and the prize tables.
#include "career/weighin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tournament_fixture.h"

namespace careertest {
namespace {

using career::gTournament;
using career::gPlayer;

// Late minutes cost 10 each and a dead fish 5, the late part taken first and the whole held to the
// catch. Five minutes late with a catch of 20 asks for 50, so all 20 go and nothing is left for
// the dead fish: penalty 20, deadPenalty 0. At sixteen minutes no fish is counted and the whole
// catch of 100 is the penalty.
TEST_F(TournamentTest, WeighInPenalties) {
    struct Case {
        const char* what;
        std::vector<career::WeighFish> fish;
        i32 late;  // minutes past the 16:00 deadline
        // penalty is the whole deduction and includes deadPenalty: 120 caught, 35 off, of which 5
        // for the dead fish, leaves 85.
        u32 total, counted, biggest, penalty, deadPenalty;
    } const cases[] = {
        // 12.0 lb, one dead fish, 3 minutes late: 30 + 5 off.
        {"late and dead", {{0, 60, 0}, {0, 40, 100.0f}, {0, 20, 0}}, 3, 85, 3, 60, 35, 5},
        {"on time", {{0, 60, 0}, {0, 40, 0}}, 0, 100, 2, 60, 0, 0},
        {"penalty capped by the catch", {{0, 20, 150.0f}}, 5, 0, 1, 20, 20, 0},
        {"sixteen minutes", {{0, 60, 0}, {0, 40, 100.0f}}, 16, 0, 0, 0, 100, 0},
        // Over the lake's largest bass (100) or a species the lake lacks.
        {"impossible fish", {{0, 101, 0}, {9, 30, 0}}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        gLog.liveWell = c.fish;
        gLog.clock = {16, c.late, 0, 0};
        gLog.clears = 0;
        career::Competitor comp;
        gTournament.facts->day = 1;
        gTournament.WeighIn(comp);
        EXPECT_EQ(comp.totalWeight, c.total) << c.what;
        EXPECT_EQ(comp.fishWeighed, c.counted) << c.what;
        EXPECT_EQ(comp.biggestWeight, c.biggest) << c.what;
        EXPECT_EQ(career::gWeighInPenalty.total, c.penalty) << c.what;
        EXPECT_EQ(career::gWeighInPenalty.deadPenalty, c.deadPenalty) << c.what;
        EXPECT_EQ(career::gWeighInPenalty.lateMinutes, c.late) << c.what;
        EXPECT_EQ(gLog.clears, 1u) << c.what;
    }
}

TEST_F(TournamentTest, RollFishWeightFixesTheSlotAndFollowsItsMasses) {
    // C below M (4) becomes 8, B becomes 12, A becomes 18.
    const LakeSpeciesSlot bad{0, 5, 3, 2, 10};
    i32 low = 1000, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const i32 w = career::RollFishWeight(bad, 50);
        low = std::min(low, w);
        high = std::max(high, w);
    }
    EXPECT_GE(low, 4);
    EXPECT_LE(high, 18);
    // A weight above 12 shows that the rolls reach the top band, between B and A.
    EXPECT_GT(high, 12);

    // Skill 1 alone, place 50: 0.3 / 0.5 / 0.2 on M=4, C=100, B=200, A=1000.
    gPlayer.facts->skillLevel = 1;
    const LakeSpeciesSlot slot{0, 1000, 200, 100, 10};
    u32 below = 0, above = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const i32 w = career::RollFishWeight(slot, 50);
        ASSERT_GE(w, 4);
        ASSERT_LE(w, 1000);
        below += w < 100;
        above += w > 200;
    }
    // w2 / w3 = 1/8 is not above p2 / f, so the masses stand; the draw
    // mod 10000 of a 16-bit value favours 0..5535 (7 of 65536 against 6),
    // so u < 0.3 has 0.3203 and u >= 0.8 has 0.1832, less what rounding moves.
    EXPECT_NEAR(below / double(n), 0.317, 0.006);
    // With 100000 rolls the standard error of both shares is about 0.0015 at most, so a margin of
    // 0.006 leaves some four of them for chance.
    EXPECT_NEAR(above / double(n), 0.183, 0.006);
}

TEST_F(TournamentTest, ComputerAnglersFishOnlyTheTournamentsGroup) {
    gTournament.facts->minimumWeight = 9;
    career::Competitor npc;
    npc.nameId = 225502;
    gSession.tournamentSettings.species = 2;  // Perch: the lake has none
    gTournament.FishDay(npc, 0);
    EXPECT_EQ(npc.totalWeight, 0u);
    EXPECT_EQ(npc.fishWeighed, 0u);
    gSession.tournamentSettings.species = 0;
    // The same angler goes on from zero totals, so what follows comes from this one day: one to
    // five fish, the biggest at least the minimum of 9, and the total no more than five times the
    // biggest.
    gTournament.FishDay(npc, 0);
    EXPECT_GT(npc.fishWeighed, 0u);
    EXPECT_LE(npc.fishWeighed, 5u);
    EXPECT_GE(npc.biggestWeight, 9u);
    EXPECT_LE(npc.totalWeight, 5 * npc.biggestWeight);
    EXPECT_EQ(gTournament.bigFishMark, npc.biggestWeight);
}

TEST_F(TournamentTest, EliminationFieldSizes) {
    // Rows are the event's length and columns the day, both from 1; 0 stands for a day past the
    // end. The last row keeps the full 100 for two days before it cuts.
    const i32 table[4][4] = {{100, 0, 0, 0}, {100, 5, 0, 0}, {100, 20, 5, 0}, {100, 100, 20, 5}};
    for (i32 days = 1; days <= 4; ++days)
        for (i32 day = 1; day <= 4; ++day) EXPECT_EQ(career::EliminationFieldSize(days, day), table[days - 1][day - 1]);
    EXPECT_EQ(career::EliminationFieldSize(5, 1), 0);

    // A four-day event: 100, 100 (cumulative), 20 and 5 from zero.
    gSession.tournamentSettings = {0, 4, career::kFormatElimination, 32};
    gTournament.Setup(0);
    // EndOfDay returns the size of the next day's field, so this is the table's last row moved on
    // by one: day 1 gives 100, day 2 gives 20 and day 3 gives 5. The last day has no next one and
    // stays at 5.
    const i32 fields[4] = {100, 20, 5, 5};
    u32 leaderAfterDay1 = 0;
    for (u32 d = 1; d <= 4; ++d) {
        gTournament.facts->day = d;
        EXPECT_EQ(gTournament.EndOfDay(), fields[d - 1]) << d;
        if (d == 1) leaderAfterDay1 = gTournament.competitors[0].totalWeight;
        if (d == 2) {
            // Days 1 and 2 share the full field and weights carry over, so the lead can't shrink.
            EXPECT_GE(gTournament.competitors[0].totalWeight, leaderAfterDay1);
        }
    }
    for (u32 i = 0; i < 100; ++i) EXPECT_EQ(gTournament.competitors[i].eliminated, i >= 5 ? 1 : 0) << i;
    EXPECT_GT(gTournament.competitors[0].winnings, 0u);
}

TEST_F(TournamentTest, PrizeTables) {
    struct Case {
        const char* what;
        i32 species, days, format, day;
        u32 prize0, prize1, prize20, winnings0, points30;
    } const cases[] = {
        {"two-day Perch, halved", 2, 2, career::kFormatStandard, 2, 25000, 15000, 950, 25000, 70},
        {"three-day bass, whole", 0, 3, career::kFormatStandard, 3, 50000, 30000, 1900, 50000, 70},
        {"White Bass Holes, last day", 6, 4, career::kFormatHoles, 4, 100000, 60000, 3000, 100000, 70},
        {"Holes before the last day", 6, 4, career::kFormatHoles, 3, 100000, 60000, 3000, 0, 0},
        {"Elimination, last day, halved", 1, 2, career::kFormatElimination, 2, 50000, 15000, 0, 50000, 70},
    };
    for (const Case& c : cases) {
        gTournament = career::Tournament{tournament};
        gSession.tournamentSettings = {c.species, c.days, c.format, 32};
        gTournament.facts->day = static_cast<u32>(c.day);
        gTournament.bigFishMark = 1000;  // nobody reaches it
        // Shows whether the prize table reaches this slot: a prize20 of 0 in a case means the slot
        // is left alone and still holds 7.
        gTournament.competitors[20].prize = 7;
        gTournament.AwardPrizes();
        EXPECT_EQ(gTournament.competitors[0].prize, c.prize0) << c.what;
        EXPECT_EQ(gTournament.competitors[1].prize, c.prize1) << c.what;
        EXPECT_EQ(gTournament.competitors[20].prize, c.prize20 ? c.prize20 : 7u) << c.what;
        // On day 3 of 4 in Holes the prizes are set, but winnings and points stay at 0 until the
        // last day.
        EXPECT_EQ(gTournament.competitors[0].winnings, c.winnings0) << c.what;
        EXPECT_EQ(gTournament.competitors[30].points, c.points30) << c.what;
    }
    // The big-fish bonus goes on the prize, not the winnings.
    gTournament = career::Tournament{tournament};
    gSession.tournamentSettings = {0, 1, career::kFormatStandard, 32};
    gTournament.facts->day = 1;
    gTournament.bigFishMark = 50;
    // Matching the mark of 50 is enough for the bonus of 3000; slot 60 has no place prize here. At
    // 49, slot 2 gets its place prize of 12500 alone.
    gTournament.competitors[60].biggestWeight = 50;
    gTournament.competitors[2].biggestWeight = 49;
    gTournament.AwardPrizes();
    EXPECT_EQ(gTournament.competitors[60].prize, 3000u);
    EXPECT_EQ(gTournament.competitors[60].winnings, 0u);
    EXPECT_EQ(gTournament.competitors[2].prize, 12500u);
}

// All four tie on total weight. The biggest fish puts number 2 first, then the human, number 3,
// comes before the computer anglers; 4 and 1 tie on both, and the higher order number goes first.
// That last key leaves no two entries equal.
TEST_F(TournamentTest, DaySortIsAStrictOrder) {
    gTournament.fieldCount = 4;
    career::Competitor* c = gTournament.competitors;
    c[0].nameId = 1, c[0].totalWeight = 50, c[0].orderNumber = 1;
    c[1].nameId = 2, c[1].totalWeight = 50, c[1].biggestWeight = 9, c[1].orderNumber = 2;
    c[2].nameId = 0, c[2].totalWeight = 50, c[2].orderNumber = 3;  // human beats computer on a tie
    c[3].nameId = 3, c[3].totalWeight = 50, c[3].orderNumber = 4;
    gTournament.SortDay();
    EXPECT_EQ(c[0].orderNumber, 2u);
    EXPECT_EQ(c[1].orderNumber, 3u);
    EXPECT_EQ(c[2].orderNumber, 4u);
    EXPECT_EQ(c[3].orderNumber, 1u);
}

}  // namespace
}  // namespace careertest
