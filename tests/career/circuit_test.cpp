// The career circuit: set-up over small installed lakes from a given date
// (seasons, years, days, winter lakes, random groups and formats, the usage
// spreading, a group no lake holds), the start of each event, and the
// 124-byte event and saved-game record.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "base/damage.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career_fixture.h"
#include "career_lakes.h"
#include "core/stream.h"
#include "world/lakedata.h"
#include "world/lakelist.h"

using namespace careertest;
using career::Circuit;
using career::CircuitEvent;
using career::gCircuit;

namespace {

// Everything the circuit asks of its game ends up here, so a test can compare both which calls
// were made and in what order. Notices and the tournament choice are kept out of the log, which is
// why a set-up that passes on a choice can still be expected to log nothing but "clear".
struct Calls {
    std::vector<std::string> log;
    std::vector<std::string> notices;
    // -1 is neither a format (0 to 2) nor a group (0 to 6), so a choice that was never passed on
    // fails the comparison instead of matching by chance.
    i32 choiceFormat = -1, choiceSpecies = -1;
};
Calls gCalls;

// The tournament's and the lake world's calls, logged instead of carried out.
struct LoggedGame final : career::CircuitGame {
    void ClearTournament() override { gCalls.log.push_back("clear"); }
    void SetupTournament(i32 female) override { gCalls.log.push_back("setup " + std::to_string(female)); }
    void StartTournamentEvent() override { gCalls.log.push_back("next"); }
    void ApplyEventToTournament(const CircuitEvent& e) override {
        gCalls.log.push_back(std::string("apply ") + e.lakeName);
    }
    void SetTournamentChoice(i32 format, i32 species) override {
        gCalls.choiceFormat = format;
        gCalls.choiceSpecies = species;
    }
    void ShowNotice(const char* text) override { gCalls.notices.push_back(text); }
    // Entering succeeds for whatever name is given, so the tests see the circuit's own reasons for
    // refusing an event and not those of the lake world.
    bool EnterLake(const char* lake) override {
        gCalls.log.push_back(std::string("enter ") + lake);
        return true;
    }
} gLoggedGame;

// Species codes of each group (0 Black Bass .. 6 White Bass).
constexpr i32 kBass = 0, kPikeA = 4, kPike5 = 5, kPerch = 17, kCatfish = 9, kTrout = 3, kPanfish = 6, kWhiteBass = 2;

// The circuit under test is the global one. SetUp gives it the logging game and TearDown puts a
// default circuit back, so neither events nor settings carry over from one test to the next.
class CircuitTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        gCalls = Calls{};
        gCircuit = Circuit{gLoggedGame};
    }
    void TearDown() override {
        // The circuit is replaced before the base class takes its part down, the reverse of the
        // order in SetUp.
        gCircuit = Circuit{};
        CareerTest::TearDown();
    }

    // The ids start again at 500 on each call: lakes of one call get different ids, but a second
    // call in the same test reuses the first ones. Lakes installed earlier in the test stay in the
    // directory.
    void Install(const std::vector<TestLake>& lakes) {
        u32 id = 500;
        for (const TestLake& l : lakes) InstallLake(dir, l, id++);
    }

    // A date with the millisecond that seeds the generator.
    static WorldClock Date(i32 year, i32 month, i32 day, i32 millisecond = 321) {
        // SetDate takes day, month, year, while this helper takes year, month, day. The time is
        // fixed at 9:00:00, so two calls for the same day differ in the millisecond alone and thus
        // in the seed.
        WorldClock clock(false, 1.0f);
        clock.SetDate(day, month, year, 0);
        clock.SetTime(9, 0, 0, millisecond);
        return clock;
    }

    // The settings must be in place before SetupFrom, which takes no other input than the date.
    // The skill level of 1 is relied on later: the start of an event hands it to the player, and
    // the saved record holds it.
    bool SetupCircuit(u32 species, u32 format, const WorldClock& today) {
        gCircuit.speciesSetting = species;
        gCircuit.formatSetting = format;
        gCircuit.skillLevel = 1;
        return gCircuit.SetupFrom(today);
    }
};

// 100 of each group is just enough for a lake to be used, as 99 is already too few, and the lake
// also takes winter events. With this lake alone installed, any group in any season finds a place,
// and the lake's name is known beforehand.
const TestLake kEvery{"Every", true, {{kBass, 100}, {kPikeA, 100}, {kPerch, 100}, {kCatfish, 100},
                                      {kTrout, 100}, {kPanfish, 100}, {kWhiteBass, 100}}, 1};

TEST_F(CircuitTest, NovemberStartsWithAWinterEventOfTheNextYearAndWalksTheSeasons) {
    Install({kEvery});
    // The seeds cover both ends of the millisecond range; the seasons and years must come out the
    // same whatever is drawn.
    for (i32 ms : {0, 321, 999}) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(SetupCircuit(0, 0, Date(2026, 11, 20, ms)));
        // Winter, spring, summer, fall, winter again: the year grows at each winter.
        const u32 years[5] = {2027, 2027, 2027, 2027, 2028};
        for (u32 i = 0; i < career::kCircuitEvents; ++i) {
            const CircuitEvent& e = gCircuit.events[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(e.date[0], years[i]);
            // Event i falls in quarter i % 4. Event 0 gives months 1 to 3, event 3 gives 3 * 3 + 1
            // = 10 to 12, and event 4 wraps round to 1 to 3 of the following year.
            EXPECT_GE(e.date[1], 3 * (i % 4) + 1);
            EXPECT_LE(e.date[1], 3 * (i % 4) + 3);
            EXPECT_GE(e.date[2], 1u);
            EXPECT_LE(e.date[2], 26u);  // 27 and later move back a week
            // Weekday and day of the year belong to the same date.
            WorldClock check = Date(static_cast<i32>(e.date[0]), static_cast<i32>(e.date[1]),
                                    static_cast<i32>(e.date[2]));
            // A clock set to the drawn date works out the weekday and day of the year afresh, so a
            // day moved back a week without updating these two would show up here.
            EXPECT_EQ(e.date[3], static_cast<u32>(check.weekday));
            EXPECT_EQ(e.date[4], static_cast<u32>(check.dayOfYear));
            EXPECT_STREQ(e.lakeFile, "Every");
            EXPECT_STREQ(e.lakeName, "Every Lake");
        }
        // -1 means that no event has started; the first StartNextEvent moves on to event 0.
        EXPECT_EQ(gCircuit.currentEvent, -1);
    }
}

TEST_F(CircuitTest, FixedSettingsGiveEveryEventTheirGroupAndFormat) {
    Install({kEvery});
    ASSERT_TRUE(SetupCircuit(4, 2, Date(2026, 5, 2)));
    for (const CircuitEvent& e : gCircuit.events) {
        EXPECT_EQ(e.speciesGroup, 4u);
        EXPECT_EQ(e.format, 2u);
    }
    EXPECT_EQ(gCalls.choiceFormat, 2);
    EXPECT_EQ(gCalls.choiceSpecies, 4);
    // Set-up clears the old tournament but enters no lake and sets up no new one; that waits for
    // StartNextEvent.
    EXPECT_EQ(gCalls.log, (std::vector<std::string>{"clear"}));
    EXPECT_TRUE(gCalls.notices.empty());
}

TEST_F(CircuitTest, RandomSettingsDrawAGroupAndAFormatForEachEvent) {
    Install({kEvery});
    std::set<u32> groups, formats;
    // Twenty seeds with five events each give 100 draws, enough to expect a wide spread without
    // fixing what a single seed yields.
    for (i32 ms = 0; ms < 20; ++ms) {
        ASSERT_TRUE(SetupCircuit(career::kRandomSpeciesGroup, career::kRandomFormat, Date(2026, 3, 1, ms)));
        std::set<u32> groupsOfCircuit;
        for (const CircuitEvent& e : gCircuit.events) {
            ASSERT_LE(e.speciesGroup, 6u);
            ASSERT_LE(e.format, 2u);
            groups.insert(e.speciesGroup);
            formats.insert(e.format);
            groupsOfCircuit.insert(e.speciesGroup);
        }
        // The game is told what was drawn for the first event, not the "random" setting itself,
        // which is no playable group or format.
        EXPECT_EQ(gCalls.choiceSpecies, static_cast<i32>(gCircuit.events[0].speciesGroup));
        EXPECT_EQ(gCalls.choiceFormat, static_cast<i32>(gCircuit.events[0].format));
    }
    // Five of the seven groups are enough here, while all three formats must turn up.
    EXPECT_GE(groups.size(), 5u);
    EXPECT_EQ(formats.size(), 3u);
}

TEST_F(CircuitTest, WinterEventsGoOnlyToWinterLakesAndTheOthersSpreadOverBoth) {
    // The two lakes hold the same number of bass, so apart from the winter flag and the list
    // number nothing but earlier use can decide between them.
    Install({{"Icy", true, {{kBass, 150}}, 1}, {"Warm", false, {{kBass, 150}}, 2}});
    for (i32 ms : {1, 77, 500, 901}) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(SetupCircuit(0, 0, Date(2026, 12, 1, ms)));
        // Events 0 and 4 fall in winter.
        EXPECT_STREQ(gCircuit.events[0].lakeFile, "Icy");
        EXPECT_STREQ(gCircuit.events[4].lakeFile, "Icy");
        // The usage table steers the others away from the lake used before.
        i32 warm = 0;
        for (const CircuitEvent& e : gCircuit.events) warm += std::string(e.lakeFile) == "Warm" ? 1 : 0;
        // Only events 1 to 3 can go to "Warm", and at least two of them must.
        EXPECT_GE(warm, 2);
    }
}

TEST_F(CircuitTest, LakesShortOfTheGroupOrMostlySpecies5AfterSuchALakeAreSkipped) {
    // "Thin" holds only 99 of the group; "Five" is mostly species 5, "Four" not.
    Install({{"Thin", true, {{kPikeA, 99}}, 1}, {"Five", true, {{kPike5, 80}, {kPikeA, 40}}, 2},
             {"Four", true, {{kPikeA, 90}, {kPike5, 30}}, 3}});
    for (i32 ms : {3, 45, 678}) {
        SCOPED_TRACE(ms);
        // Group 1 counts species 4 and 5 together: "Five" has 80 + 40 = 120 and "Four" 90 + 30 =
        // 120, both past the 100 that "Thin" misses by one. Species 5 makes up two thirds of the
        // first and a quarter of the second.
        ASSERT_TRUE(SetupCircuit(1, 0, Date(2026, 6, 10, ms)));
        for (u32 i = 0; i < career::kCircuitEvents; ++i) {
            EXPECT_STRNE(gCircuit.events[i].lakeFile, "Thin");
            // The rule looks back one event, so event 0 may be at either lake. After "Five", a
            // second "Five" is barred and "Thin" is too small, which leaves "Four".
            if (i > 0 && std::string(gCircuit.events[i - 1].lakeFile) == "Five") {
                EXPECT_STREQ(gCircuit.events[i].lakeFile, "Four");
            }
        }
    }
}

TEST_F(CircuitTest, AGroupNoLakeHoldsLeavesTheEventEmptyAfterSixSeasonsAndFailsWithANotice) {
    Install({{"Bassy", true, {{kBass, 200}}, 1}});
    // A failed set-up still writes to the events: the lake names stay empty, but the date of the
    // last season tried remains, as the checks below show.
    EXPECT_FALSE(SetupCircuit(3, 0, Date(2026, 11, 5)));
    for (const CircuitEvent& e : gCircuit.events) EXPECT_STREQ(e.lakeFile, "");
    // Six tries from winter 2027: winter, spring, summer, fall, winter 2028, spring 2028.
    EXPECT_EQ(gCircuit.events[0].date[0], 2028u);
    EXPECT_GE(gCircuit.events[0].date[1], 4u);
    EXPECT_LE(gCircuit.events[0].date[1], 6u);
    // All five events lack a lake, yet the player gets a single notice, and it names the missing
    // group.
    ASSERT_EQ(gCalls.notices.size(), 1u);
    EXPECT_NE(gCalls.notices[0].find("Catfish"), std::string::npos) << gCalls.notices[0];
    EXPECT_FALSE(gCircuit.Complete());
    // An incomplete circuit refuses to start and leaves currentEvent where it was.
    EXPECT_FALSE(gCircuit.StartNextEvent());
    EXPECT_EQ(gCircuit.currentEvent, -1);
}

TEST_F(CircuitTest, NoInstalledLakeAtAllFailsTheSetUp) {
    EXPECT_FALSE(SetupCircuit(0, 0, Date(2026, 1, 5)));
    EXPECT_EQ(gCalls.notices.size(), 1u);
}

TEST_F(CircuitTest, EventsStartInTurnAndTheSixthChangesNothing) {
    Install({kEvery});
    ASSERT_TRUE(SetupCircuit(0, 1, Date(2026, 2, 14)));
    gCalls.log.clear();
    // The player's level is set apart from the circuit's 1, so the check after the loop proves
    // that starting an event copies it over.
    career::gPlayer.facts->skillLevel = 0;
    // Each start enters the lake first, then readies the tournament, then applies the event. The
    // first start sets the tournament up; the other four move the existing one on.
    for (i32 i = 0; i < 5; ++i) ASSERT_TRUE(gCircuit.StartNextEvent()) << i;
    EXPECT_EQ(career::gPlayer.facts->skillLevel, 1u);
    const std::vector<std::string> expected = {
        "enter Every", "setup 49", "apply Every Lake", "enter Every", "next", "apply Every Lake",
        "enter Every", "next",     "apply Every Lake", "enter Every", "next", "apply Every Lake",
        "enter Every", "next",     "apply Every Lake"};
    EXPECT_EQ(gCalls.log, expected);
    EXPECT_EQ(gCircuit.currentEvent, 4);
    gCalls.log.clear();
    // Index 4 is the last of the five events. The refusal comes before any call to the game, so
    // the log stays empty.
    EXPECT_FALSE(gCircuit.StartNextEvent());
    EXPECT_EQ(gCircuit.currentEvent, 4);
    EXPECT_TRUE(gCalls.log.empty());
}

TEST_F(CircuitTest, DefaultLakeListReadsEachInstalledLakeOnceInListOrder) {
    // The last number of each lake decides the order: Alpha 3, Gamma 5, Beta 7, neither the order
    // of installing nor the alphabet. Gamma has no fish at all and is still listed.
    Install({{"Beta", true, {{kBass, 100}}, 7}, {"Alpha", true, {{kBass, 100}}, 3}, {"Gamma", true, {}, 5}});
    dir.MakeFile("Junk.gsv", "not a volume");
    const std::vector<std::string> lakes = career::GameCircuit().BuildLakeList();
    EXPECT_EQ(lakes, (std::vector<std::string>{"Alpha", "Gamma", "Beta"}));
    // The junk is skipped but reported: in the game that ends the run as
    // damaged data. The report is this test's own doing.
    EXPECT_NE(FirstDamagedData().find("Junk.gsv"), std::string::npos);
    // The report outlives the call that made it, so it is dropped here, after the check has read
    // it.
    ForgetDamagedDataForTesting();
}

TEST_F(CircuitTest, AQuickStartEntersTheDefaultLakeWhenInstalledElseTheFirstListed) {
    // No lake at all: the wanted name stays (it enters as an empty lake).
    EXPECT_EQ(world::LakeToEnter("Champlain"), "Champlain");
    Install({{"Beta", true, {{kBass, 100}}, 7}, {"Alpha", true, {{kBass, 100}}, 3}});
    EXPECT_EQ(world::LakeToEnter("Champlain"), "Alpha");
    // The match ignores case, and the answer keeps the spelling asked for, not that of the
    // installed lake.
    EXPECT_EQ(world::LakeToEnter("beta"), "beta");
    // Alpha, with number 3, still comes before Champlain's 9, so this shows that the wanted lake
    // wins over the first listed.
    Install({{"Champlain", true, {{kBass, 100}}, 9}});
    EXPECT_EQ(world::LakeToEnter("Champlain"), "Champlain");
}

// ---- the records ------------------------------------------------------------------------------

TEST_F(CircuitTest, EventRecordLayoutIsPinned) {
    // The 124 bytes are 32 for the file name, 64 for the lake name and seven words of 4 bytes from
    // offset 96: the five date values, the format and the group.
    std::vector<u8> fixture(124, 0);
    const std::string file = "Pond", name = "Pond of Kovra";
    std::copy(file.begin(), file.end(), fixture.begin());
    std::copy(name.begin(), name.end(), fixture.begin() + 32);
    const u32 words[7] = {2027, 2, 14, 1, 44, 2, 6};
    for (u32 i = 0; i < 7; ++i) {
        // The words are stored low byte first: 2027 is 0x07EB, so bytes 96 to 99 hold EB 07 00 00.
        for (u32 b = 0; b < 4; ++b) fixture[96 + 4 * i + b] = static_cast<u8>(words[i] >> (8 * b));
    }
    CircuitEvent e;
    e.Load(fixture.data());
    EXPECT_STREQ(e.lakeFile, "Pond");
    EXPECT_STREQ(e.lakeName, "Pond of Kovra");
    EXPECT_EQ(e.date[0], 2027u);
    EXPECT_EQ(e.date[4], 44u);
    EXPECT_EQ(e.format, 2u);
    EXPECT_EQ(e.speciesGroup, 6u);
    // The filling of 0xEE shows that Store writes every byte, the zeros behind the two texts
    // included; a skipped byte would keep its 0xEE.
    std::vector<u8> out(124, 0xEE);
    e.Store(out.data());
    EXPECT_EQ(out, fixture);

    // Unterminated texts are cut; a format or group out of range becomes 0.
    std::fill(fixture.begin(), fixture.begin() + 96, 'x');
    // Offsets 116 and 120 are the low bytes of the format and the group. 3 and 7 are the first
    // values past their ranges, and 7, the random setting, is no valid group for an event.
    fixture[116] = 3;
    fixture[120] = 7;
    // The same event is loaded again while it still holds format 2 and group 6, so the zeros below
    // must come from this Load.
    e.Load(fixture.data());
    EXPECT_EQ(std::string(e.lakeFile), std::string(31, 'x'));
    EXPECT_EQ(std::string(e.lakeName), std::string(63, 'x'));
    EXPECT_EQ(e.format, 0u);
    EXPECT_EQ(e.speciesGroup, 0u);
}

TEST_F(CircuitTest, SavedRecordRoundTripsAndOutOfRangeHeadsAreRefused) {
    Install({kEvery});
    ASSERT_TRUE(SetupCircuit(career::kRandomSpeciesGroup, 1, Date(2026, 8, 8)));
    gCircuit.currentEvent = -1;
    std::vector<u8> bytes(career::kCircuitRecordBytes + 4, 0);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(gCircuit.Save(&out));
    // The record is 8 bytes of settings and 5 * 124 = 620 bytes of events. The buffer is 4 bytes
    // longer, so writing too much would move the position past 628 instead of hitting the end.
    EXPECT_EQ(out.GetPosition(), 628u);
    // The settings are 16-bit halves, low half first: group setting 7 and format setting 1 make
    // 0x00010007.
    EXPECT_EQ(Get32(bytes, 0), 7u | (1u << 16));
    EXPECT_EQ(Get32(bytes, 4), 1u | (0xFFFFu << 16));  // skill 1, current event -1 as i16

    Circuit back;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(back.Load(&in));
    EXPECT_EQ(back.speciesSetting, 7u);
    EXPECT_EQ(back.formatSetting, 1u);
    EXPECT_EQ(back.skillLevel, 1u);
    EXPECT_EQ(back.currentEvent, -1);
    for (u32 i = 0; i < career::kCircuitEvents; ++i) {
        EXPECT_STREQ(back.events[i].lakeFile, gCircuit.events[i].lakeFile);
        EXPECT_EQ(back.events[i].speciesGroup, gCircuit.events[i].speciesGroup);
        EXPECT_EQ(back.events[i].date[1], gCircuit.events[i].date[1]);
    }

    struct Bad {
        u32 offset;
        u8 value;
    };
    // Species 8, format 4, skill 3, current event 5 and -2.
    const Bad cases[] = {{0, 8}, {2, 4}, {4, 3}, {6, 5}, {6, 0xFE}};
    // Each case spoils one byte in a new copy of the good record, so a refusal is down to that
    // byte.
    for (const Bad& c : cases) {
        std::vector<u8> bad = bytes;
        bad[c.offset] = c.value;
        Circuit target;
        // A value set beforehand shows that a refused Load leaves the circuit's current event
        // alone.
        target.currentEvent = 3;
        MemRWStream s(static_cast<u32>(bad.size()), bad.data());
        EXPECT_FALSE(target.Load(&s)) << c.offset;
        EXPECT_EQ(target.currentEvent, 3);
    }
    Circuit shortRead;
    // 627 is one byte short of the full record, so the heads and the first four events can be read
    // and the last event cannot.
    MemRWStream cut(627, bytes.data());
    EXPECT_FALSE(shortRead.Load(&cut));
}

}  // namespace
