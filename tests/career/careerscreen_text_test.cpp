// The screens' texts and small decisions: escape expansion of the rules,
// status and qualifier strings, ordinals, the time-limit index and the forced
// option combinations, clock times, weight and marker texts, the notices, the
// final-layout pass, the award decision table and the awards' letter timing.
#include "career/careerscreen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/lakedata.h"

namespace {

using namespace career;

const char* const kSuffixes[4] = {"st", "nd", "rd", "th"};

TEST(CareerScreenText, Ordinals) {
    const struct {
        i32 place;
        const char* text;
    } cases[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
                 {13, "13th"}, {20, "20th"},   {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"},
                 {30, "30th"}, {100, "100th"}, {0, "0"},     {-3, "-3"}};
    for (const auto& c : cases) EXPECT_EQ(OrdinalText(c.place, kSuffixes), c.text) << c.place;
    // A table with fewer suffixes writes the places it lacks as numbers.
    EXPECT_EQ(OrdinalText(2, kSuffixes, 2), "2nd");
    EXPECT_EQ(OrdinalText(3, kSuffixes, 2), "3");
    EXPECT_EQ(OrdinalText(14, kSuffixes, 0), "14");
}

std::vector<std::string> FakeSpecies(i32 group) {
    if (group == 0) return {"Largemouth Bass", "Smallmouth Bass", "Spotted Bass"};
    if (group == 4) return {"Rainbow Trout"};
    return {"Walleye", "Yellow Perch"};
}

TEST(CareerScreenText, RulesEscapes) {
    RulesContext ctx;
    ctx.speciesNames = FakeSpecies;
    ctx.days = 3;
    ctx.format = 1;
    ctx.speciesGroup = 0;
    const struct {
        const char* text;
        bool network;
        i32 format, group;
        const char* expanded;
    } cases[] = {
        {"%D days of %F for %T.", false, 1, 0, "3 days of HOLES for BLACK BASS."},
        {"Fish: %S.", false, 1, 0, "Fish: Largemouth Bass, Smallmouth Bass, and Spotted Bass."},
        {"Fish: %S.", false, 1, 2, "Fish: Walleye, and Yellow Perch."},
        {"Only %S.", false, 1, 4, "Only Rainbow Trout."},
        // Pike: 50 tenths is 5 lb and no ounces, and the chain-pickerel note.
        {"At least %M long. Next", false, 1, 1, "At least 5-lb  long (1-lb for chain pickerel). Next"},
        // Black Bass: 9 tenths is 14 ounces.
        {"Keep %M fish. More", false, 1, 0, "Keep 14-ounce fish. More"},
        {"Keep %M fish", false, 1, 0, "Keep 14-ounce fish."},
        {"All formats.%X Not standard.", false, 0, 0, "All formats."},
        {"All formats.%X Not standard.", false, 2, 0, "All formats. Not standard."},
        {"Alone.%? Hidden online.", true, 1, 0, "Alone."},
        {"Alone.%? Shown.", false, 1, 0, "Alone. Shown."},
        {"What %Z is", false, 1, 0, "What [?] is"},
        {"Ends in %", false, 1, 0, "Ends in %"},
        {"perch group %t", false, 1, 2, "perch group [?]"},
    };
    for (const auto& c : cases) {
        ctx.network = c.network;
        ctx.format = c.format;
        ctx.speciesGroup = c.group;
        EXPECT_EQ(ExpandRulesString(c.text, ctx), c.expanded) << c.text;
    }
}

TEST(CareerScreenText, StatusAndQualifierEscapes) {
    CareerTextContext ctx;
    ctx.totalWeight = 10 + 6;  // 1 lb 9 oz
    ctx.day = 2;
    ctx.place = 20;
    ctx.points = 345;
    ctx.speciesGroup = 3;
    ctx.nextEventName = "Lake Ovar";
    ctx.nextEventDate[0] = 1998;
    ctx.nextEventDate[1] = 7;
    ctx.nextEventDate[2] = 14;
    ctx.rowName = [](i32 row) { return "Row" + std::to_string(row); };
    ctx.ordinalSuffixes = kSuffixes;
    const struct {
        const char* text;
        const char* status;
        const char* qualifier;
    } cases[] = {
        {"You caught %C.", "You caught 1 pound 9 ounces.", "You caught [?]."},
        {"Day %D, %R place, %T", "Day 2, 21st place, Catfish", "Day [?], [?] place, [?]"},
        {"Next: %L on %W", "Next: Lake Ovar on 7/14/1998", "Next: Lake Ovar on 7/14/1998"},
        {"%E with %P points", "[?] with [?] points", "21st with 345 points"},
        {"Leader %Q0, then %Q4.", "Leader [?]0, then [?]4.", "Leader Row0, then Row4."},
        {"Cut %Q", "Cut [?]", "Cut "},
        {"trail %", "trail %", "trail %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandStatusString(c.text, ctx), c.status) << c.text;
        EXPECT_EQ(ExpandQualifierString(c.text, ctx), c.qualifier) << c.text;
    }
    ctx.totalWeight = 10;  // exactly one pound, no ounces
    EXPECT_EQ(ExpandStatusString("%C", ctx), "1 pound 0 ounces");
    ctx.totalWeight = 21;  // 2 lb 1 oz
    EXPECT_EQ(ExpandStatusString("%C", ctx), "2 pounds 1 ounce");
}

TEST(CareerScreenText, TimeLimitIndexAndDayLength) {
    const struct {
        i32 length, index, minutes;
    } cases[] = {{24, 3, 20}, {25, 2, 15}, {32, 2, 15}, {33, 1, 10}, {63, 1, 10}, {64, 1, 5}, {65, 0, 5}, {96, 0, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimeLimitIndex(c.length), c.index) << c.length;
        EXPECT_EQ(DayLengthMinutes(c.length), c.minutes) << c.length;
    }
    EXPECT_STREQ(TimeLimitName(TimeLimitIndex(70)), "5 Minutes");
}

TEST(CareerScreenText, ForcedOptionCombinations) {
    const struct {
        bool network, backwards;
        i32 format, days, timeLimit;
        i32 wantDays, wantTimeLimit;
    } cases[] = {
        {false, false, 1, 1, 1, 2, 1},                                // Holes with one day: two days
        {false, true, 2, 1, 1, 4, 1},                                 // right click: back round to four
        {false, false, 0, 1, 1, 1, 1},                                // Standard keeps one day
        {false, false, 2, 3, 1, 3, 1}, {true, false, 1, 2, 1, 2, 2},  // network Holes: at least 15 minutes
        {true, false, 1, 2, 3, 2, 3},  {true, false, 2, 2, 1, 2, 1},  // Elimination keeps its limit
    };
    for (const auto& c : cases) {
        TournamentOptionsState s;
        s.network = c.network;
        s.backwards = c.backwards;
        s.format = c.format;
        s.days = c.days;
        s.timeLimit = c.timeLimit;
        ApplyOptionRules(s, false);
        EXPECT_EQ(s.days, c.wantDays);
        EXPECT_EQ(s.timeLimit, c.wantTimeLimit);
        EXPECT_TRUE(s.changed);
        EXPECT_FALSE(s.backwards);
    }
    TournamentOptionsState closing;
    ApplyOptionRules(closing, true);
    EXPECT_FALSE(closing.changed);
}

TEST(CareerScreenText, SpeciesAvailabilityAndStepping) {
    LakeData lake;
    // Species 0 (Black Bass group) at 71; two Pike-group species at 10; one
    // Catfish-group species at 70.
    lake.species[0] = {0, 100, 80, 40, 71};
    lake.species[1] = {4, 100, 80, 40, 10};
    lake.species[2] = {5, 100, 80, 40, 10};
    lake.species[3] = {14, 100, 80, 40, 70};
    u8 available[kSpeciesGroupCount];
    ComputeSpeciesAvailability(lake, available);
    EXPECT_EQ(available[0], 2);
    EXPECT_EQ(available[1], 2);
    EXPECT_LT(available[3], 2);

    TournamentOptionsState s;
    for (i32 g = 0; g < kSpeciesGroupCount; ++g) s.available[g] = available[g];
    StepSpecies(s);
    EXPECT_EQ(s.species, 1);
    StepSpecies(s);
    EXPECT_EQ(s.species, 0);  // the unavailable groups are skipped, wrapping round
    s.backwards = true;
    StepSpecies(s);
    EXPECT_EQ(s.species, 1);

    // No group available: the step gives up and the group stays.
    TournamentOptionsState none;
    none.species = 5;
    StepSpecies(none);
    EXPECT_EQ(none.species, 5);
}

TEST(CareerScreenText, LaunchTimes) {
    const struct {
        i32 hour, minute;
        const char* text;
    } cases[] = {
        {12, 30, "12:30 PM"}, {17, 5, "5:05 PM"}, {11, 45, "11:45 AM"}, {6, 0, "6:00 AM"}, {6 + 8, 0, "2:00 PM"}};
    for (const auto& c : cases) EXPECT_EQ(LaunchTimeText(c.hour, c.minute), c.text);
}

TEST(CareerScreenText, WeightsMarkersAndHometowns) {
    const struct {
        u32 tenths;
        const char* text;
    } cases[] = {{0, "0-0"}, {9, "0-14"}, {10, "1-0"}, {15, "1-8"}, {123, "12-4"}, {50, "5-0"}};
    for (const auto& c : cases) EXPECT_EQ(StandingsWeightText(c.tenths), c.text);
    EXPECT_STREQ(MarkerText(40, 40), "<o<");
    EXPECT_STREQ(MarkerText(41, 40), "<o<");
    EXPECT_STREQ(MarkerText(39, 40), "><");
    EXPECT_STREQ(MarkerText(0, 0), "><");  // no fish weighed yet: nobody holds the biggest
    EXPECT_EQ(FinalHometown("Springfield Heights, IL"), "Springfield Heights");
    EXPECT_EQ(FinalHometown("Ames, IA"), "Ames, IA");
    EXPECT_EQ(FinalHometown("Kettle Fall, WA"), "Kettle Fall");    // the comma 11 in
    EXPECT_EQ(FinalHometown("Kettle Fal, WA"), "Kettle Fal, WA");  // the comma 10 in
}

TEST(CareerScreenText, WeighInNotices) {
    EXPECT_EQ(LatenessNotice("You were %d minutes late: %d lost.", 10, 20), "You were 10 minutes late: 20 lost.");
    // More than 15 minutes: the minutes only, without the penalty part.
    EXPECT_EQ(LatenessNotice("Late %d minutes, all disqualified%d.", 16, 99), "Late 16 minutes, all disqualified");
    const char* const dead[4] = {"You had", "dead fish, costing", "ounce", "pound"};
    EXPECT_EQ(DeadFishNotice(dead, 2, 15), "You had 2 dead fish, costing 1 pound. 8 ounce.");
    EXPECT_EQ(DeadFishNotice(dead, 3, 20), "You had 3 dead fish, costing 2 pounds. ");
    EXPECT_EQ(DeadFishNotice(dead, 1, 5), "You had 1 dead fish, costing 8 ounce.");
}

TEST(CareerScreenText, SecondInitialiserPass) {
    bool requested = false;
    // The final view: the first pass asks for the final layout, the second
    // (in that layout) goes on and clears the request.
    EXPECT_TRUE(StandingsNeedsFinalLayout(true, true, false, &requested));
    EXPECT_TRUE(requested);
    EXPECT_FALSE(StandingsNeedsFinalLayout(true, true, false, &requested));
    EXPECT_FALSE(requested);
    // A plain view after the last day is final too; a daily view is not.
    EXPECT_TRUE(StandingsNeedsFinalLayout(false, false, true, &requested));
    requested = false;
    EXPECT_FALSE(StandingsNeedsFinalLayout(false, true, true, &requested));
    EXPECT_FALSE(StandingsNeedsFinalLayout(false, false, false, &requested));
    EXPECT_FALSE(requested);
}

TEST(CareerScreenText, AwardDecisionTable) {
    const struct {
        i32 event, before, after;
        bool flow, awardShown, finalShown;
        i32 day;
        i32 kind;  // -1: the standings
        bool awardAfter, finalAfter;
    } cases[] = {
        // After the fourth event the leader gets the classic award once.
        {3, 5, 0, true, false, false, 3, 3, true, false},
        {3, 5, 0, true, true, false, 3, -1, true, false},
        {3, 0, 1, true, false, false, 3, -1, false, false},
        {3, 5, 0, false, false, false, 3, -1, false, false},
        // After the final event: gold, silver, bronze for places 1 to 3.
        {4, 0, 0, true, false, false, 3, 0, true, true},
        {4, 1, 0, true, true, false, 3, 1, true, true},
        {4, 2, 5, true, false, false, 3, 2, true, true},
        {4, 3, 0, true, false, false, 3, -1, true, true},
        {4, 0, 0, true, true, true, 3, -1, true, true},
        {4, 0, 0, false, false, false, 3, -1, false, false},
        // Day 0 clears both flags first.
        {4, 1, 1, true, true, true, 0, 1, true, true},
        {2, 0, 0, true, false, false, 3, -1, false, false},
    };
    for (const auto& c : cases) {
        CareerAwardFlags flags{c.awardShown, c.finalShown};
        const CareerDecision d = DecideCareerStep(c.event, c.before, c.after, c.flow, c.day, &flags);
        SCOPED_TRACE(testing::Message() << "event " << c.event << " place " << c.before << "/" << c.after);
        EXPECT_EQ(d.step == CareerStep::kAward ? d.awardKind : -1, c.kind);
        EXPECT_EQ(flags.awardShown, c.awardAfter);
        EXPECT_EQ(flags.finalAwardShown, c.finalAfter);
    }
}

TEST(CareerScreenText, AwardSpellingTiming) {
    AwardSpeller s;
    s.Start("Al B", 1000);
    bool click = false;
    EXPECT_FALSE(s.Tick(1250, &click));  // not more than 250 ms yet
    EXPECT_TRUE(s.Tick(1251, &click));
    EXPECT_EQ(s.Shown(), "A");
    EXPECT_TRUE(s.Tick(1502, &click));
    EXPECT_EQ(s.Shown(), "Al");
    // The blank comes with the next letter, without a pause of its own.
    EXPECT_TRUE(s.Tick(1753, &click));
    EXPECT_EQ(s.Shown(), "Al B");
    EXPECT_TRUE(s.Complete());
    EXPECT_FALSE(s.Tick(1753 + 10000, &click));
    EXPECT_FALSE(click);
    EXPECT_FALSE(s.Tick(1753 + 10001, &click));
    EXPECT_TRUE(click);
}

TEST(CareerScreenText, FitTextCutsFromTheEnd) {
    EXPECT_EQ(FitText("Bartholomew", [](const std::string& t) { return t.size() <= 4; }), "Bart");
    EXPECT_EQ(FitText("Bo", [](const std::string&) { return false; }), "");
}

}  // namespace
