// The tournament record: set-up of the field, hole moves, the day's end
// checks, the network status and standings records and the saved chunk.
#include "career/tournament.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "applib/gstext.h"
#include "core/stream.h"
#include "tournament_fixture.h"

namespace careertest {
namespace {

using career::gTournament;
using career::gPlayer;

std::vector<u8> SaveChunk() {
    std::vector<u8> bytes(8000);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    EXPECT_TRUE(gTournament.Save(&out));
    bytes.resize(out.GetPosition());
    return bytes;
}

std::vector<u32> GoldenFirstEight() { return {20, 60, 77, 62, 76, 12, 86, 41}; }
u32 GoldenHoleStart() { return 5; }

bool LoadChunk(std::vector<u8> bytes) {
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    return gTournament.Load(&in);
}

// One version-2 chunk by hand: Pike over three days, on day 2, Holes, 60
// still fishing; slot 0 a computer angler with crafted pointer slots, slot 7
// the human, everything else zero.
std::vector<u8> HandChunk(u32 version) {
    std::vector<u8> b;
    Put32(b, version);
    Put32(b, 1);
    Put16(b, 1);                                       // species group
    for (u32 v : {1998u, 6u, 13u, 6u, 164u}) Put32(b, v);  // event date
    b.insert(b.end(), {3, 2});                         // days, day
    Put16(b, 50);                                      // minimum weight
    b.insert(b.end(), {1, 60});                        // format, field count
    for (u32 i = 0; i < 100; ++i) {
        const bool npc = i == 0, human = i == 7;
        for (u32 v : {npc ? 225502u : 0u, npc ? 225503u : 0u, human ? 4u : 0u, human ? 17u : 0u, human ? 55u : 0u,
                      human ? 180u : 0u, 0u, npc ? 90u : 0u, i, human ? 2500u : 0u})
            Put32(b, v);
        b.insert(b.end(), {static_cast<u8>(i == 99), 0, 0, 0});
        Put32(b, npc ? 0xDEADBEEFu : 0u);  // name pointer slot
        Put32(b, npc ? 0x12345678u : 0u);  // home pointer slot
        Put32(b, 0);
    }
    PutText(b, "Ann Angler");
    PutText(b, "Austin, TX");
    if (version >= 2) {
        b.insert(b.end(), {1, 8, 3});
        for (u32 v : {5u, 6u, 7u, 8u, 9u}) Put32(b, v);
    }
    return b;
}

TEST_F(TournamentTest, HandWrittenChunkLoadsAndSavesBackWithZeroPointerSlots) {
    ASSERT_TRUE(LoadChunk(HandChunk(2)));
    EXPECT_EQ(gSession.tournamentSettings.species, 1);
    EXPECT_EQ(gSession.tournamentSettings.days, 3);
    EXPECT_EQ(gSession.tournamentSettings.format, 1);
    EXPECT_EQ(gTournament.facts->day, 2u);
    EXPECT_EQ(gTournament.facts->minimumWeight, 50u);
    EXPECT_EQ(gTournament.fieldCount, 60);
    EXPECT_EQ(gTournament.eventDate[4], 164u);
    const career::Competitor& npc = gTournament.competitors[0];
    EXPECT_EQ(npc.nameId, 225502u);
    EXPECT_EQ(npc.points, 90u);
    EXPECT_TRUE(npc.name.empty());
    // The last slot with name id 0 takes the texts.
    EXPECT_EQ(gTournament.competitors[99].name, "Ann Angler");
    EXPECT_EQ(gTournament.competitors[99].home, "Austin, TX");
    EXPECT_TRUE(gTournament.competitors[7].name.empty());
    EXPECT_EQ(gTournament.competitors[99].eliminated, 1);
    EXPECT_EQ(gTournament.competitors[7].winnings, 2500u);
    EXPECT_EQ(gTournament.atHole, 1);
    EXPECT_EQ(gTournament.currentHole, 8u);
    EXPECT_EQ(gTournament.facts->holeMoves, 3u);
    EXPECT_EQ(gTournament.holes[4], 9u);

    std::vector<u8> expected = HandChunk(2);
    std::fill(expected.begin() + 36 + 44, expected.begin() + 36 + 52, 0);  // slot 0's pointers
    EXPECT_EQ(SaveChunk(), expected);
}

TEST_F(TournamentTest, VersionOneChunkLeavesTheHoleStateAlone) {
    gTournament.atHole = 0;
    gTournament.currentHole = 2;
    gTournament.facts->holeMoves = 4;
    for (u32 k = 0; k < 5; ++k) gTournament.holes[k] = 40 + k;
    ASSERT_TRUE(LoadChunk(HandChunk(1)));
    EXPECT_EQ(gTournament.facts->day, 2u);
    EXPECT_EQ(gTournament.atHole, 0);
    EXPECT_EQ(gTournament.currentHole, 2u);
    EXPECT_EQ(gTournament.facts->holeMoves, 4u);
    EXPECT_EQ(gTournament.holes[0], 40u);
}

TEST_F(TournamentTest, ChunksWithValuesOutOfRangeAreRefusedWhole) {
    struct Case {
        const char* what;
        std::size_t at;
        u8 value;
    } const cases[] = {
        {"version 3", 0, 3},       {"species 7", 8, 7},    {"no days", 30, 0},      {"five days", 30, 5},
        {"day past days + 1", 31, 5}, {"format 3", 34, 3}, {"field of 101", 35, 101},
        {"order number 100", 36 + 56 * 3 + 32, 100},
    };
    for (const Case& c : cases) {
        std::vector<u8> b = HandChunk(2);
        b[c.at] = c.value;
        gTournament = career::Tournament{tournament};
        EXPECT_FALSE(LoadChunk(b)) << c.what;
        EXPECT_EQ(gTournament.facts->day, 0u) << c.what;
    }
    // A name without its NUL within 50 bytes, and a chunk cut short.
    std::vector<u8> longName = HandChunk(2);
    longName.insert(longName.begin() + 36 + 5600, 60, 'x');
    EXPECT_FALSE(LoadChunk(longName));
    std::vector<u8> cut = HandChunk(2);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(LoadChunk(cut));
    // A day of days + 1 (the tournament just finished) is accepted.
    std::vector<u8> finished = HandChunk(2);
    finished[31] = 4;
    EXPECT_TRUE(LoadChunk(finished));
    MemRWStream closed;
    EXPECT_FALSE(gTournament.Load(&closed));
    EXPECT_FALSE(gTournament.Save(&closed));
}

TEST_F(TournamentTest, SeededFieldIsGolden) {
    std::strcpy(gPlayer.facts->name, "Ann");
    std::strcpy(gPlayer.city, "Austin");
    std::strcpy(gPlayer.state, "TX");
    gSession.tournamentSettings.format = career::kFormatHoles;
    gTournament.Setup(0);
    const career::Competitor& human = gTournament.competitors[0];
    EXPECT_TRUE(human.IsHuman());
    EXPECT_EQ(human.name, "Ann");
    EXPECT_EQ(human.home, "Austin, TX");
    std::set<u32> ids;
    for (u32 i = 0; i < 100; ++i) {
        const career::Competitor& c = gTournament.competitors[i];
        EXPECT_EQ(c.orderNumber, i);
        if (i == 0) continue;
        // Men only: the first group's name lines, each once, home after name.
        EXPECT_STREQ(GetText(c.nameId), ("Man" + std::to_string((c.nameId - 225501) / 2)).c_str());
        EXPECT_EQ(c.homeId, c.nameId + 1);
        ids.insert(c.nameId);
    }
    EXPECT_EQ(ids.size(), 99u);
    std::vector<u32> first;
    for (u32 i = 1; i <= 8; ++i) first.push_back((gTournament.competitors[i].nameId - 225501) / 2);
    const std::vector<u32> golden = GoldenFirstEight();
    EXPECT_EQ(first, golden);
    // 12 hole points: two groups of five; the group drawn after the shuffle.
    const u32 g = gTournament.holes[0] / 5;
    EXPECT_LT(g, 2u);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(gTournament.holes[k], 5 * g + k);
    EXPECT_EQ(gTournament.holes[0], GoldenHoleStart());
    EXPECT_EQ(gTournament.facts->day, 1u);
    EXPECT_EQ(gTournament.bigFishMark, 1u);
    EXPECT_EQ(gTournament.facts->minimumWeight, 9u);
    ASSERT_EQ(gLog.boat.size(), 1u);
    EXPECT_EQ(gLog.boat[0], std::make_pair(1000, 2000));
}

TEST_F(TournamentTest, FieldGroupsFollowGenderAndHumanCount) {
    std::strcpy(gPlayer.gender, "Female");
    gTournament.Setup(0);  // single play: replaced by 100
    for (u32 i = 1; i < 100; ++i)
        EXPECT_EQ(std::string(GetText(gTournament.competitors[i].nameId)).rfind("Woman", 0), 0u) << i;
    // A network host with two humans and 49 women: slots 2..51 men, 52..99 women.
    gTournament = career::Tournament{tournament};
    gSession.network.inProgress = true;
    gLog.players = {{"Ann", "Austin, TX", 11}, {"Bob", "Boise, ID", 12}};
    gTournament.Setup(49);
    u32 men = 0, women = 0;
    for (u32 i = 0; i < 100; ++i) {
        const career::Competitor& c = gTournament.competitors[i];
        if (c.IsHuman()) continue;
        (std::string(GetText(c.nameId)).rfind("Man", 0) == 0 ? men : women) += 1;
    }
    EXPECT_EQ(men, 50u);
    EXPECT_EQ(women, 48u);
    EXPECT_EQ(gLog.broadcasts, 1u);
    // Set-up while running only resets the big-fish mark.
    gTournament.bigFishMark = 77;
    gTournament.facts->day = 2;
    const u32 first = gTournament.competitors[5].nameId;
    gTournament.Setup(49);
    EXPECT_EQ(gTournament.bigFishMark, 1u);
    EXPECT_EQ(gTournament.facts->day, 2u);
    EXPECT_EQ(gTournament.competitors[5].nameId, first);
}

TEST_F(TournamentTest, FewHolePointsWrapAndNoneIsPlayedAsStandard) {
    gSession.tournamentSettings.format = career::kFormatHoles;
    matching.holeCount = 3;
    gTournament.Setup(0);
    const u32 expected[5] = {0, 1, 2, 0, 1};
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(gTournament.holes[k], expected[k]);
    // No hole points: a two-day Holes event ends day 1 as Standard (no hole round).
    gTournament = career::Tournament{tournament};
    matching.holeCount = 0;
    gSession.tournamentSettings.days = 2;
    gTournament.Setup(0);
    EXPECT_EQ(gTournament.EndOfDay(), 100);
    EXPECT_EQ(gTournament.atHole, 0);
    EXPECT_EQ(gTournament.facts->holeMoves, 0u);
}

TEST_F(TournamentTest, MoveToNextHoleWrapsWithinItsGroupOfFive) {
    const std::pair<u32, u32> cases[] = {{9, 5}, {7, 8}, {4, 0}, {0, 1}};
    for (auto [from, to] : cases) {
        gTournament.currentHole = from;
        gTournament.facts->holeMoves = 0;
        gTournament.MoveToHole(career::kNextHole);
        EXPECT_EQ(gTournament.currentHole, to) << from;
        EXPECT_EQ(gLog.boat.back(), std::make_pair(100 * static_cast<i32>(to), 50 * static_cast<i32>(to)));
    }
    // A later move shows the notice and moves the clock window on by 90 minutes.
    gTournament.MoveToHole(3);
    EXPECT_EQ(gLog.notices, 1u);
    EXPECT_EQ(gLog.start, (career::DayTime{9, 30, 0, 0}));
    EXPECT_EQ(gLog.deadline, (career::DayTime{17, 30, 0, 0}));
    EXPECT_EQ(gLog.clock, gLog.start);
    EXPECT_EQ(gTournament.facts->holeMoves, 2u);
    // No hole before any move today: back to the start point.
    gTournament.facts->holeMoves = 0;
    gTournament.MoveToHole(career::kNoHole);
    EXPECT_EQ(gTournament.atHole, 0);
    EXPECT_EQ(gLog.boat.back(), std::make_pair(1000, 2000));
}

TEST_F(TournamentTest, LateCheckForcesTheWeighInAtSixteenMinutes) {
    gTournament.facts->day = 1;
    gLog.clock = {16, 15, 0, 0};
    gTournament.CheckEndOfDay();
    EXPECT_EQ(gLog.weighIns, 0u);
    gLog.clock = {16, 16, 0, 0};
    gTournament.CheckEndOfDay();
    EXPECT_EQ(gLog.weighIns, 1u);
    // The final Holes day moves through five holes, then finishes.
    gLog.weighIns = 0;
    gSession.tournamentSettings.format = career::kFormatHoles;
    gTournament.facts->holeMoves = 1;
    for (int i = 0; i < 4; ++i) gTournament.CheckEndOfDay();
    EXPECT_EQ(gTournament.facts->holeMoves, 5u);
    EXPECT_EQ(gLog.finishes, 0u);
    gTournament.CheckEndOfDay();
    EXPECT_EQ(gLog.finishes, 1u);
    EXPECT_EQ(gLog.weighIns, 0u);
}

TEST_F(TournamentTest, StatusAndStandingsRoundTrip) {
    gSession.tournamentSettings = {3, 4, 2, 48};
    gTournament.facts->day = 2;
    gTournament.facts->minimumWeight = 10;
    gTournament.networkFlag = 1;
    gLog.start = {7, 5, 0, 0};
    const career::TournamentStatus status = gTournament.GetStatus();
    gSession.tournamentSettings = TournamentSettings{};
    gTournament = career::Tournament{tournament};
    gLog.start = {};
    ASSERT_TRUE(gTournament.SetStatus(status));
    EXPECT_EQ(gSession.tournamentSettings.species, 3);
    EXPECT_EQ(gSession.tournamentSettings.days, 4);
    EXPECT_EQ(gSession.tournamentSettings.format, 2);
    EXPECT_EQ(gSession.tournamentSettings.dayLength, 48);
    EXPECT_EQ(gTournament.facts->day, 2u);
    EXPECT_EQ(gLog.start, (career::DayTime{7, 5, 0, 0}));
    EXPECT_TRUE(career::gTournamentSettingsChanged);
    // A day length past 96 is clamped; a bad format is refused.
    career::TournamentStatus wide = status;
    wide.words[15] = 1000;
    ASSERT_TRUE(gTournament.SetStatus(wide));
    EXPECT_EQ(gSession.tournamentSettings.dayLength, 96);
    wide.words[2] = 3;
    EXPECT_FALSE(gTournament.SetStatus(wide));

    // Standings: the first record takes ids and the human's texts by network id.
    gTournament.Setup(0);
    gTournament.competitors[0].netId = 11;
    gTournament.competitors[0].name = "Ann";
    gTournament.competitors[40].totalWeight = 123;
    std::vector<u32> words(career::kStandingsWords);
    gTournament.BuildStandings(words.data());
    const career::Tournament before = gTournament;
    ASSERT_TRUE(gTournament.SetStandings(words.data()));
    EXPECT_EQ(gTournament.competitors[0].name, "Ann");
    EXPECT_EQ(gTournament.competitors[40].totalWeight, 0u);  // first record: ids only
    ASSERT_TRUE(gTournament.SetStandings(words.data()));
    for (u32 i = 0; i < 100; ++i) {
        EXPECT_EQ(gTournament.competitors[i].nameId, before.competitors[i].nameId);
        EXPECT_EQ(gTournament.competitors[i].totalWeight, before.competitors[i].totalWeight);
    }
    EXPECT_EQ(career::gStandingsReceived, 2u);
    words[4] = 100;
    EXPECT_FALSE(gTournament.SetStandings(words.data()));
}

// A joiner's standings screen sorts the field it was sent, and two players
// who tie on every key but the order number come out turned round, as on
// the host. The host's next record names each entry's competitor by that
// order number: the joiner carries on the one that has it, not the one that
// now stands in its old slot.
TEST_F(TournamentTest, ALaterRecordCarriesEachCompetitorOnByItsOrderNumber) {
    const auto player = [](career::Competitor& c, const char* name, u32 netId) {
        c.Clear();
        c.name = name;
        c.netId = netId;
    };
    gTournament.Setup(0);
    player(gTournament.competitors[0], "Ann", 11);
    player(gTournament.competitors[1], "Bo", 12);
    career::Tournament joiner{tournament};
    player(joiner.competitors[0], "Ann", 11);
    player(joiner.competitors[1], "Bo", 12);
    std::vector<u32> words(career::kStandingsWords);
    gTournament.BuildStandings(words.data());
    ASSERT_TRUE(joiner.SetStandings(words.data()));
    // Each copy's standings after the next day, where nobody weighed a fish.
    joiner.SortDay();
    gTournament.SortDay();
    ASSERT_EQ(gTournament.competitors[0].name, "Bo") << "the tie turned round";
    gTournament.BuildStandings(words.data());
    ASSERT_TRUE(joiner.SetStandings(words.data()));
    for (u32 i = 0; i < career::kFieldSize; ++i) {
        const career::Competitor& c = joiner.competitors[i];
        EXPECT_EQ(c.netId, gTournament.competitors[i].netId) << i;
        if (c.IsHuman()) EXPECT_EQ(c.name, c.netId == 11 ? "Ann" : "Bo") << i;
    }
}

TEST_F(TournamentTest, NetworkHoleTimeFollowsTheDayLength) {
    gSession.network.inProgress = true;
    gSession.tournamentSettings = {0, 2, career::kFormatHoles, 48};
    gTournament.facts->day = 2;
    gTournament.SetHoleDeadline();  // 480 / ((480 / 48) / 5) = 240 minutes
    EXPECT_EQ(gLog.deadline, (career::DayTime{12, 0, 0, 0}));
    gTournament.facts->day = 1;
    EXPECT_EQ(gTournament.SetHoleDeadline(), 1u);
}

}  // namespace
}  // namespace careertest
