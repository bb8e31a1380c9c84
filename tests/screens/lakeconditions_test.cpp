// The conditions screen's selector values taken from the lake, cycling them
// (winter skipped both ways on lakes without it), the summary text, the
// record Start builds and what each kind of player sees; the pop-up's step
// tables, its clock texts and part of day; the clock's tournament gauge and
// the weigh-in arrival.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/clock.h"
#include "screens/conditionspopup.h"
#include "screens/lakeconditions.h"

using namespace lakeconditions;

namespace {

// Angles here are radians, and one step of the eight-point compass is kPi / 4, so kPi / 2 belongs
// to index 2, "East".
constexpr f32 kPi = std::numbers::pi_v<f32>;

// Group s + 1 holds the lines of selector s, so sky reads group 1 and clarity group 8. Group 9
// holds the fixed pieces of the summary sentence, which are picked by position, so their order
// matters.
Texts SampleTexts() {
    Texts t;
    t.groups[1] = {"Sunny", "Cloudy", "Overcast"};
    t.groups[2] = {"Spring", "Summer", "Fall", "Winter"};
    t.groups[3] = {"Morning", "Afternoon", "Evening"};
    // Nine lines, 0 to 40 MPH, so an index times five is the speed: index 4 reads "20 MPH".
    for (i32 i = 0; i <= 8; ++i) t.groups[4].push_back(std::to_string(i * 5) + " MPH");
    t.groups[5] = {"North", "Northeast", "East", "Southeast", "South", "Southwest", "West", "Northwest"};
    // Air has 13 lines, 40 to 100 degrees, and water nine, 40 to 80. Both start at 40, so index 5
    // reads "65 degrees" in either group.
    for (i32 i = 0; i <= 12; ++i) t.groups[6].push_back(std::to_string(40 + i * 5) + " degrees");
    for (i32 i = 0; i <= 8; ++i) t.groups[7].push_back(std::to_string(40 + i * 5) + " degrees");
    t.groups[8] = {"Clear", "Lightly stained", "Stained", "Murky", "Muddy"};
    t.groups[9] = {"A", "day; fishing in the", "wind of", "miles an hour", "from the", "The air is",
                   "at", "degrees,", "the water", "and"};
    return t;
}

}  // namespace

// Temperatures become (degrees - 40) / 5 rounded down and held within the list: water 62 gives 4,
// air 44 gives 0, air 38 also 0 and air 104 the last index, 12. Wind types 0 to 4 land on indices
// 0, 1, 2, 4 and 8. Hours 6 and 12 count as morning, 13 and 18 as afternoon, 19 as evening. In the
// third row the gust of -kPi / 4 leaves the direction at 0.
TEST(ConditionsValues, DerivedFromTheLake) {
    struct Case {
        LakeValues lake;
        i32 expected[8];
    };
    const Case cases[] = {
        // type, season, hour, wind type, direction, gust, air, water, clarity
        {{0, 0, 6, 1, 0, 0, 38, 39, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {{3, 1, 12, 2, kPi / 2, 0, 65, 62, 2}, {1, 1, 0, 2, 2, 5, 4, 2}},
        {{5, 3, 13, 3, 0, -kPi / 4, 104, 90, 4}, {2, 3, 1, 4, 0, 12, 8, 4}},
        {{7, 2, 18, 4, kPi, 0, 100, 80, 1}, {0, 2, 1, 8, 4, 12, 8, 1}},
        {{4, 2, 19, 0, -kPi / 2, 0, 44, 45, 3}, {1, 2, 2, 0, 7, 0, 1, 3}},
    };
    for (const Case& c : cases) {
        const Values v = DeriveValues(c.lake);
        for (i32 s = 0; s < 8; ++s) EXPECT_EQ(v.v[s], c.expected[s]) << "selector " << s << " hour " << c.lake.hour;
    }
}

// Season index 3 is winter. Without it the cycle runs over 0 to 2 although the count passed is
// still 4, so stepping back from 0 lands on 2 and not on 3. A count of 0 has to give 0 without
// dividing by it or reading a line.
TEST(ConditionsValues, CyclingWrapsAndSkipsWinterBothWays) {
    struct Case {
        i32 selector, value, count;
        bool backwards, winter;
        i32 next;
    };
    const Case cases[] = {
        {kSeason, 2, 4, false, false, 0},  // fall -> spring without winter
        {kSeason, 0, 4, true, false, 2},   // spring -> fall backwards
        {kSeason, 2, 4, false, true, 3},   // with winter
        {kSeason, 0, 4, true, true, 3},
        {kSeason, 1, 4, false, false, 2},
        {kWindDirection, 0, 8, true, true, 7},   // a right click: the other way
        {kWindDirection, 7, 8, false, true, 0},
        {kSky, 2, 3, false, true, 0},
        {kAirTemp, 0, 13, true, true, 12},
        {kWaterTemp, 8, 9, false, true, 0},
        {kClarity, 3, 5, false, false, 4},  // winter matters only to the season
        {kTimeOfDay, 1, 0, false, true, 0}, // an empty group
    };
    for (const Case& c : cases)
        EXPECT_EQ(CycleValue(c.selector, c.value, c.count, c.backwards, c.winter), c.next)
            << c.selector << " " << c.value << (c.backwards ? " back" : " fwd");
}

TEST(ConditionsValues, SummaryAndStartRecordReadTheChosenLines) {
    const Texts texts = SampleTexts();
    Values v;
    v.v[kSky] = 1;
    v.v[kSeason] = 2;
    v.v[kTimeOfDay] = 2;
    v.v[kWindSpeed] = 4;
    v.v[kWindDirection] = 6;
    v.v[kAirTemp] = 5;
    v.v[kWaterTemp] = 3;
    v.v[kClarity] = 1;
    // The temperatures go in as the numbers at the head of their lines, 65 and 55, without the
    // word "degrees" from those lines. The \xB0 is a single byte, the degree sign in Latin-1, so
    // the expected text is not UTF-8.
    EXPECT_EQ(SummaryText(texts, v),
              "A Cloudy Fall\n"
              "Evening day; fishing in the 4\n"
              "wind of\nmiles an hour\n"
              "West from the\n"
              "The air is\nat 65degrees,\n"
              "the water 55\xB0 and Lightly stained");

    LakeConditions base{};
    // The upper 16 bits are filled beforehand so that the check further down can tell whether
    // StartRecord writes only the lower half.
    base.airTemperature = 0x00070000u;
    base.zero = 0;
    f32 hours = 0;
    const LakeConditions r = StartRecord(base, v, texts, 12.5f, &hours);
    // Time of day is an index, and index 2, evening, stands for 18.1 hours. The same time is also
    // split into hour 18 and minute 6 in the record.
    EXPECT_FLOAT_EQ(hours, 18.1f);
    EXPECT_EQ(r.timeOfDay[0], 18u);
    EXPECT_EQ(r.timeOfDay[1], 6u);  // 18.1 hours in single precision
    f32 angle = 0;
    // The record keeps the angle as the bits of a float, so they are copied out rather than
    // converted. Direction index 6 gives 6 x kPi / 4, three quarters of a turn.
    std::memcpy(&angle, &r.windDirection, sizeof angle);
    EXPECT_FLOAT_EQ(angle, 6 * kPi / 4);
    EXPECT_EQ(r.season, 2u);
    EXPECT_EQ(r.clarity, 1u);
    EXPECT_EQ(r.airTemperature, 0x00070000u | 65u);  // the companion half kept
    // Only the lower half is compared, as the temperature shares its field with another value.
    EXPECT_EQ(r.waterTemperature & 0xFFFFu, 55u);
    // Sky index 1 is written back as type 3. DeriveValues maps both 3 and 4 to that index, so a
    // lake of type 4 would not get its own number back from the index alone.
    EXPECT_EQ(r.weatherType, 3u);
    // Speed index 4 goes back to wind type 3, the reverse of the mapping DeriveValues uses.
    EXPECT_EQ(r.windType, 3u);  // 20 mph
    EXPECT_FLOAT_EQ(r.waterLevel, 12.5f);
    EXPECT_EQ(LeadingNumber("100 degrees"), 100);
}

// The selectors show only for a trip whose player is the host, networked or not, and the summary
// shows exactly when they do not. Back is withheld from the network tournament's host, from a
// tournament on day 2 and from a career under way. Start is withheld from both sides of a network
// tournament, while a network trip's guest still has it.
TEST(ConditionsScreen, WhoSetsTheConditionsAndWhatShows) {
    struct Case {
        const char* who;
        Game game;
        View view;
    };
    const Case cases[] = {
        {"single trip", {0, false, true, 0, false}, {true, false, true, true}},
        {"network trip host", {0, true, true, 0, false}, {true, false, true, true}},
        {"network tournament host", {1, true, true, 0, false}, {false, true, false, false}},
        {"network trip guest", {0, true, false, 0, false}, {false, true, true, true}},
        {"tournament set-up", {1, false, true, 0, false}, {false, true, true, true}},
        {"tournament day 2", {1, false, true, 2, false}, {false, true, false, true}},
        {"career first event", {2, false, true, 0, false}, {false, true, true, true}},
        {"career under way", {2, false, true, 0, true}, {false, true, false, true}},
        {"network tournament guest", {1, true, false, 0, false}, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        const View v = ViewFor(c.game);
        EXPECT_EQ(v.selectors, c.view.selectors) << c.who;
        EXPECT_EQ(v.summary, c.view.summary) << c.who;
        EXPECT_EQ(v.back, c.view.back) << c.who;
        EXPECT_EQ(v.start, c.view.start) << c.who;
    }
}

// The rows fit a step of five rounded down to a multiple of five, then wrapped at the ends of the
// range. Wind 12 goes to 17 and so to 15, and water 57 back goes to 52 and so to 50. Air 97
// reaches 102, past 100, and starts again at 35. Wind is uneven: going forward past 45 leads to 1,
// not 0, while 0 is reached going back from 5.
TEST(ConditionsPopup, StepTablesWrapAndRound) {
    using namespace conditionspopup;
    struct Case {
        const char* what;
        // One pointer type serves every table here. StepSeason takes a third argument, whether
        // winter is allowed, so it is checked separately below.
        i32 (*step)(i32, bool);
        i32 value;
        bool backwards;
        i32 next;
    };
    const Case cases[] = {
        {"wind 45 fwd", StepWindSpeed, 45, false, 1},   {"wind 1 fwd", StepWindSpeed, 1, false, 5},
        {"wind 0 back", StepWindSpeed, 0, true, 45},    {"wind 5 back", StepWindSpeed, 5, true, 0},
        {"wind 12 fwd", StepWindSpeed, 12, false, 15},  {"wind 3 back", StepWindSpeed, 3, true, 45},
        {"air 100 fwd", StepAirTemperature, 100, false, 35}, {"air 35 back", StepAirTemperature, 35, true, 100},
        {"air 62 fwd", StepAirTemperature, 62, false, 65},   {"air 97 fwd", StepAirTemperature, 97, false, 35},
        {"water 40 back", StepWaterTemperature, 40, true, 80}, {"water 80 fwd", StepWaterTemperature, 80, false, 40},
        {"water 57 back", StepWaterTemperature, 57, true, 50},
        {"dir 7 fwd", StepWindDirection, 7, false, 0},  {"dir 0 back", StepWindDirection, 0, true, 7},
        {"clarity 4 fwd", StepClarity, 4, false, 0},    {"clarity 0 back", StepClarity, 0, true, 4},
        {"sky 0 back", StepSkyClass, 0, true, 2},       {"part 2 fwd", StepPartOfDay, 2, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.step(c.value, c.backwards), c.next) << c.what;

    std::vector<i32> seasons;
    i32 s = 0;
    // Each result is fed into the next step, so the list shows a whole round: 1, 2, then 0 with
    // winter passed over, then 1 again.
    for (i32 i = 0; i < 4; ++i) seasons.push_back(s = StepSeason(s, false, false));
    EXPECT_EQ(seasons, (std::vector<i32>{1, 2, 0, 1}));
    EXPECT_EQ(StepSeason(0, true, false), 2);
    EXPECT_EQ(StepSeason(0, true, true), 3);
    EXPECT_EQ(StepSeason(2, false, true), 3);
}

// ClockText writes hour 0 as 12 and puts no blank before a single-digit hour, unlike
// gameclock::FormatClockTime below. PartOfDay changes at 12 and at 18, whereas DeriveValues still
// gives morning for hour 12 and afternoon for 18.
TEST(ConditionsPopup, ClockTextsAndPartOfDay) {
    using namespace conditionspopup;
    struct Case {
        i32 hour, minute;
        const char* text;
        i32 part;
    };
    const Case cases[] = {{0, 5, "12:05 AM", 0},  {11, 59, "11:59 AM", 0}, {12, 0, "12:00 PM", 1},
                          {12, 30, "12:30 PM", 1}, {13, 10, "1:10 PM", 1},  {17, 59, "5:59 PM", 1},
                          {18, 0, "6:00 PM", 2},  {23, 9, "11:09 PM", 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClockText(c.hour, c.minute), c.text);
        EXPECT_EQ(PartOfDay(c.hour), c.part) << c.hour;
    }
    // The screen's time selector takes noon as afternoon too.
    EXPECT_EQ(DeriveValues(LakeValues{.hour = 12}).v[kTimeOfDay], 0);
}

TEST(ConditionsPopup, HandSetWindShowsUntilTheLiveWindMovesAWholeMile) {
    conditionspopup::WindShown w;
    w.SetByHand(10);
    EXPECT_EQ(w.Shown(10.9f, true), 10);
    EXPECT_EQ(w.Shown(9.2f, true), 10);
    EXPECT_EQ(w.Shown(11.0f, true), 11);
    EXPECT_EQ(w.Shown(10.2f, true), 10);  // follows the live wind from now on
    w.SetByHand(20);
    EXPECT_EQ(w.Shown(10.2f, false), 10);  // outside free fishing: always live
}

// The gauge runs from 0 to 25 over the fishing day and lags the clock by a quarter hour. Two hours
// into an eight-hour day gives 25 x 105 / 480 = 5.47, so 5, and the full 25 comes at 15:15. Times
// outside the day are held at 0 or 25, and a day of zero or negative length gives 0 instead of a
// division by it.
TEST(GameClock, GaugeIsGuardedAgainstAnEmptyDayAndOffsetsOutOfRange) {
    struct Case {
        const char* what;
        i32 now[3], start[3], end[3];
        i32 offset;
    };
    const Case cases[] = {
        {"start", {7, 0, 0}, {7, 0, 0}, {15, 0, 0}, 0},
        {"half an hour", {7, 30, 0}, {7, 0, 0}, {15, 0, 0}, 1},
        {"two hours less a quarter", {9, 0, 0}, {7, 0, 0}, {15, 0, 0}, 5},
        {"end", {15, 15, 0}, {7, 0, 0}, {15, 0, 0}, 25},
        {"past the end", {20, 0, 0}, {7, 0, 0}, {15, 0, 0}, 25},
        {"before the start", {6, 0, 0}, {7, 0, 0}, {15, 0, 0}, 0},
        {"day of length 0", {9, 0, 0}, {7, 0, 0}, {7, 0, 0}, 0},
        {"end before start", {9, 0, 0}, {7, 0, 0}, {6, 0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gameclock::GaugeOffset(c.now, c.start, c.end), c.offset) << c.what;
}

// One clock-time text for the whole game: the minutes' blank tens read "0",
// afternoon hours lose 12, hour 0 keeps its 0.
TEST(GameClock, FormatClockTime) {
    // The hour is padded with a blank to two places, so each text is eight characters long and
    // needs a buffer of nine with its terminator.
    const struct {
        i32 hour, minute;
        const char* text;
    } cases[] = {{12, 0, "12:00 PM"}, {13, 5, " 1:05 PM"},  {0, 30, " 0:30 AM"}, {0, 5, " 0:05 AM"},
                 {9, 45, " 9:45 AM"}, {23, 59, "11:59 PM"}, {11, 5, "11:05 AM"}, {17, 0, " 5:00 PM"}};
    for (const auto& c : cases) {
        char buf[16];
        gameclock::FormatClockTime(buf, sizeof buf, c.hour, c.minute);
        EXPECT_STREQ(buf, c.text) << c.hour << ":" << c.minute;
        // The overload that returns a string has to agree with the one that fills a buffer,
        // padding included.
        EXPECT_EQ(gameclock::FormatClockTime(c.hour, c.minute), c.text);
    }
    // Four bytes hold three characters and the terminator, so "10:10 AM" is cut to "10:" and still
    // ends properly.
    char tiny[4];
    gameclock::FormatClockTime(tiny, sizeof tiny, 10, 10);
    EXPECT_STREQ(tiny, "10:");
}

TEST(GameClock, ArrivalAtTheWeighIn) {
    // The third argument is the starting second and the fourth the seconds to add. From 10:30:25,
    // 59 minutes 40 seconds leads to 11:30:05; without the 25 seconds the minute would be 29, so
    // this case proves the carry.
    const gameclock::Arrival a = gameclock::ArrivalTime(10, 30, 25, 59 * 60 + 40);
    EXPECT_EQ(a.hour, 11);
    EXPECT_EQ(a.minute, 30);
    // Single-precision splitting may drop the last second.
    EXPECT_NEAR(a.addHours, 59.0f / 60 + 40.0f / 3600, 1.5f / 3600);
    // 130 minutes after 10:30 is 12:40, which carries over both the minutes and the hours.
    const gameclock::Arrival b = gameclock::ArrivalTime(10, 30, 0, 2 * 3600 + 10 * 60);
    EXPECT_EQ(b.hour, 12);
    EXPECT_EQ(b.minute, 40);
}
