// Game timer (pauses left out, limits, carries), the world clock's calendar
// and the seeded generator's sequence, on the headless host's virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "app/gametime.h"
#include "base/random.h"
#include "platform/win/kernel.h"
#include "support/headless.h"

namespace {

// Game time is state shared by the timers, so the fixture resets it on both sides of a test. Host
// time moves only where a test calls Advance, which makes the expected values exact.
class GameTime : public ::testing::Test {
protected:
    static constexpr u32 kStart = 50000;
    void SetUp() override {
        ResetHeadlessHost(kStart);
        ResetGameTime();
    }
    void TearDown() override { ResetGameTime(); }
    static void Advance(u32 ms) { win::host::Headless().SetTime(win::timeGetTime() + ms); }
    // Moves the clock on in steps short enough to count as game time, reading
    // `timer` at each step.
    static void Run(GameTimer& timer, u32 ms) {
        // The loop goes in whole steps of 250 ms, so a length that is no multiple of 250 is
        // rounded up: 600 would move the clock 750. A single jump of more than 500 ms would be
        // dropped as a pause instead of counted.
        for (u32 done = 0; done < ms; done += 250) {
            Advance(250);
            timer.Elapsed(false);
        }
    }
};

TEST_F(GameTime, AGapOfMoreThanHalfASecondBetweenReadsIsLeftOut) {
    struct Case {
        u32 gap;
        u32 elapsed;
    };
    // The 500 ms boundary belongs to counted time. One millisecond more and the whole gap is
    // dropped, not cut down to 500, hence 501 gives 0.
    for (const Case& c : {Case{0, 0}, Case{400, 400}, Case{500, 500}, Case{501, 0}, Case{600, 0}}) {
        ResetGameTime();
        GameTimer timer{0, GAMETIMER_NO_LIMIT};
        // The first read fixes the timer's start, so it has to come before the gap being measured.
        EXPECT_EQ(timer.Elapsed(false), 0u);
        Advance(c.gap);
        EXPECT_EQ(timer.Elapsed(false), c.elapsed) << "gap " << c.gap;
        // Time after the gap counts again.
        Advance(100);
        EXPECT_EQ(timer.Elapsed(false), c.elapsed + 100) << "gap " << c.gap;
    }
}

TEST_F(GameTime, APauseSeenByAnyTimerIsLeftOutOfEveryTimer) {
    GameTimer a{0, GAMETIMER_NO_LIMIT};
    GameTimer b{0, GAMETIMER_NO_LIMIT};
    a.Elapsed(false);
    Advance(300);
    EXPECT_EQ(a.Elapsed(false), 300u);
    Advance(5000);            // a stall, noticed by b's first read
    EXPECT_EQ(b.Elapsed(false), 0u);
    Advance(200);
    // 300 from before the stall plus 200 after it. Host time is 5200 ms past a's own last read,
    // yet those 200 ms count, because the gap is measured from the last read by any timer, here
    // b's.
    EXPECT_EQ(a.Elapsed(false), 500u);
    EXPECT_EQ(b.Elapsed(false), 200u);
}

TEST_F(GameTime, ATimerStartedOnTheVeryFirstReadKeepsItsTime) {
    // Game time must not be 0 at the first read: a start of 0 reads as "not
    // started", and the timer would start again on its second read.
    GameTimer timer{0, GAMETIMER_NO_LIMIT};
    timer.Start(GAMETIMER_NO_LIMIT);  // before any read: starts at its first read
    EXPECT_EQ(timer.Elapsed(false), 0u);
    Advance(300);
    EXPECT_EQ(timer.Elapsed(false), 300u);
}

TEST_F(GameTime, ATimerHoldsAtItsLimit) {
    GameTimer timer{0, GAMETIMER_NO_LIMIT};
    timer.Start(1000);
    timer.Elapsed(false);
    // Twenty reads of 250 ms: the fourth reaches the limit of 1000 and the other sixteen must not
    // push past it.
    Run(timer, 5000);
    EXPECT_EQ(timer.Elapsed(false), 1000u);
    Run(timer, 1000);
    EXPECT_EQ(timer.Elapsed(false), 1000u);
    // The start moved with the limit: a restart counts from now.
    EXPECT_EQ(timer.Elapsed(true), 1000u);
    // The read with true still returned the old 1000 and only then restarted the timer, so these
    // 250 ms are all that the next read finds.
    Advance(250);
    EXPECT_EQ(timer.Elapsed(false), 250u);
}

TEST_F(GameTime, StartTakesTheLastReadAndRestartCarryCountsTheCarry) {
    GameTimer other{0, GAMETIMER_NO_LIMIT};
    other.Elapsed(false);
    Advance(200);  // no read here: Start goes back to the read before it
    GameTimer timer{0, 0};
    timer.Start(GAMETIMER_NO_LIMIT);
    Advance(100);
    // The 200 ms before Start and the 100 ms after it, counted from the read that `other` made.
    EXPECT_EQ(timer.Elapsed(false), 300u);

    // The carry is time already on the timer: 40 + 100 gives 140.
    timer.RestartCarry(40);
    Advance(100);
    EXPECT_EQ(timer.Elapsed(false), 140u);
    // A negative carry starts in the future: nothing has elapsed until it is reached.
    timer.RestartCarry(-300);
    // With a carry of -300 the timer stands at -100 after 200 ms and reads 0, then at 50 after 150
    // more. Each step stays below half a second so that none is taken for a pause.
    Advance(200);
    EXPECT_EQ(timer.Elapsed(false), 0u);
    Advance(150);
    EXPECT_EQ(timer.Elapsed(false), 50u);
}

// ---- world clock ----------------------------------------------------------------------

struct Fields {
    i32 year, month, day, hour, minute, second, millisecond;
};

// Writes the fields raw, so that out-of-range values such as minute 61 or day 0 stay in place
// until the clock is advanced.
void Put(WorldClock& clock, const Fields& f) {
    clock.year = f.year;
    clock.month = f.month;
    clock.day = f.day;
    clock.hour = f.hour;
    clock.minute = f.minute;
    clock.second = f.second;
    clock.millisecond = f.millisecond;
}

void ExpectFields(const WorldClock& clock, const Fields& f, const char* what) {
    EXPECT_EQ(clock.year, f.year) << what;
    EXPECT_EQ(clock.month, f.month) << what;
    EXPECT_EQ(clock.day, f.day) << what;
    EXPECT_EQ(clock.hour, f.hour) << what;
    EXPECT_EQ(clock.minute, f.minute) << what;
    EXPECT_EQ(clock.second, f.second) << what;
    EXPECT_EQ(clock.millisecond, f.millisecond) << what;
}

TEST_F(GameTime, TheClockNormalisesEveryFieldThroughTheCalendar) {
    struct Case {
        const char* what;
        Fields in;
        Fields out;
        i32 weekday;    // 1 = Sunday
        i32 dayOfYear;  // 0-based
    };
    // The carry can run through every field: 1000 ms at 23:59:59 on 31 December 1999 ends in the
    // year 2000. Day 0 of March 2023 borrows February's 28 days and becomes the 28th, day of year
    // 31 + 27 = 58.
    const Case cases[] = {
        {"minute 61", {2024, 7, 4, 10, 61, 0, 0}, {2024, 7, 4, 11, 1, 0, 0}, 5, 185},
        {"1000 ms make a second", {2024, 7, 4, 10, 0, 59, 1500}, {2024, 7, 4, 10, 1, 0, 500}, 5, 185},
        {"negative ms borrow a second", {2024, 7, 4, 10, 0, 0, -1}, {2024, 7, 4, 9, 59, 59, 999}, 5, 185},
        {"into the next year", {1999, 12, 31, 23, 59, 59, 1000}, {2000, 1, 1, 0, 0, 0, 0}, 7, 0},
        {"day 0 is the last of the month before", {2023, 3, 0, 12, 0, 0, 0}, {2023, 2, 28, 12, 0, 0, 0}, 3, 58},
        {"February 1900 has a 29th", {1900, 2, 29, 8, 0, 0, 0}, {1900, 2, 29, 8, 0, 0, 0}, 4, 59},
        {"February 1901 has not", {1901, 2, 29, 8, 0, 0, 0}, {1901, 3, 1, 8, 0, 0, 0}, 6, 59},
        {"month 13", {2030, 13, 1, 0, 0, 0, 0}, {2031, 1, 1, 0, 0, 0, 0}, 4, 0},
    };
    WorldClock clock(false, 1.0f);
    for (const Case& c : cases) {
        Put(clock, c.in);
        // The clock is not running, so no time is added; the call still normalises the fields and
        // works out weekday and dayOfYear.
        clock.Advance(true);
        ExpectFields(clock, c.out, c.what);
        EXPECT_EQ(clock.weekday, c.weekday) << c.what;
        EXPECT_EQ(clock.dayOfYear, c.dayOfYear) << c.what;
    }
    // The last case ended at midnight.
    EXPECT_FLOAT_EQ(clock.hours, 0.0f);
    clock.SetTime(13, 45, 36, 0);
    // 13 + 45/60 + 36/3600 = 13.76.
    EXPECT_FLOAT_EQ(clock.hours, 13.76f);
}

TEST_F(GameTime, DaysInMonthCountsEveryFourthYearAsALeapYear) {
    struct Case {
        i32 year, month, days;
    };
    // 1900 and 2100 count as leap years here, unlike in the Gregorian calendar. Months 13 and -1
    // yield 0 days.
    const Case cases[] = {{1900, 2, 29}, {2000, 2, 29}, {2001, 2, 28}, {2100, 2, 29}, {2023, 1, 31},
                          {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}, {2023, -1, 0}};
    WorldClock clock(false, 1.0f);
    for (const Case& c : cases) {
        clock.year = c.year;
        EXPECT_EQ(clock.DaysInMonth(c.month), c.days) << c.year << "-" << c.month;
    }
    clock.SetDate(10, 11, 2023, 0);
    // Month 0 stands for the clock's own month, here November.
    EXPECT_EQ(clock.DaysInMonth(0), 30);
}

TEST_F(GameTime, SetDateMovesForwardToTheWeekdayAsked) {
    struct Case {
        i32 weekday;
        i32 day;
    };
    // 4 July 2024 is a Thursday (weekday 5).
    for (const Case& c : {Case{0, 4}, Case{5, 4}, Case{6, 5}, Case{1, 7}, Case{4, 10}}) {
        WorldClock clock(false, 1.0f);
        clock.SetTime(9, 30, 0, 0);
        clock.SetDate(4, 7, 2024, c.weekday);
        // The search never goes back: Wednesday (4), the day before the Thursday given, is found
        // six days later on the 10th. Weekday 0 asks for none and keeps the date.
        EXPECT_EQ(clock.day, c.day) << "weekday " << c.weekday;
        EXPECT_EQ(clock.month, 7);
        EXPECT_EQ(clock.weekday, c.weekday == 0 ? 5 : c.weekday);
        EXPECT_EQ(clock.hour, 9);
    }
    WorldClock clock(false, 1.0f);
    clock.SetDate(15, 1, 2023, 0);
    // The arguments are days, months, years and weekday. 15 January + 30 days is day 45, less
    // January's 31 is 14 February.
    clock.AddDate(30, 0, 0, 0);
    EXPECT_EQ(clock.month, 2);
    EXPECT_EQ(clock.day, 14);
    // Month 2 + 11 = 13 carries into a further year, giving 14 January 2025, a Tuesday; the Monday
    // after it is the 20th.
    clock.AddDate(0, 11, 1, 2);  // to January 2025, then the next Monday
    EXPECT_EQ(clock.year, 2025);
    EXPECT_EQ(clock.month, 1);
    EXPECT_EQ(clock.day, 20);
    EXPECT_EQ(clock.weekday, 2);
}

TEST_F(GameTime, ARunningClockAdvancesByElapsedGameTimeTimesItsScale) {
    // Scale 0.5 read every millisecond: one clock millisecond every second read.
    WorldClock half(true, 0.5f);
    half.SetTime(10, 0, 0, 0);
    std::vector<i32> seen;
    for (int i = 0; i < 6; ++i) {
        Advance(1);
        half.Advance(true);
        seen.push_back(half.millisecond);
    }
    // The half millisecond left over by one read has to be kept for the next; if it were cut off
    // each time, the clock would never move.
    EXPECT_EQ(seen, (std::vector<i32>{0, 1, 1, 2, 2, 3}));

    // A minute a second, across the hour; a stopped clock and Advance(false) stand still.
    WorldClock fast(true, 60.0f);
    // Four steps of 250 ms at scale 60 make 60 clock seconds, from 10:59:30 to 11:00:30.
    fast.SetTime(10, 59, 30, 0);
    for (int i = 0; i < 4; ++i) {
        Advance(250);
        fast.Advance(true);
    }
    EXPECT_EQ(fast.hour, 11);
    EXPECT_EQ(fast.minute, 0);
    EXPECT_EQ(fast.second, 30);
    // SetRunning returns whether the clock was running before the call: true here, false at the
    // restart below.
    EXPECT_TRUE(fast.SetRunning(false, false));
    Advance(250);
    fast.Advance(true);
    EXPECT_EQ(fast.second, 30);
    EXPECT_FALSE(fast.SetRunning(true, true));  // restarted: the stopped time is not made up
    Advance(100);
    // Advance(false) does not use up the elapsed time. The 100 ms are still there for the next
    // Advance(true), which adds 100 x 60 ms = 6 seconds.
    fast.Advance(false);
    EXPECT_EQ(fast.second, 30);
    fast.Advance(true);
    EXPECT_EQ(fast.second, 36);
}

TEST_F(GameTime, FractionalHoursSplitIntoTheTimeFields) {
    WorldClock clock(false, 1.0f);
    clock.SetDate(1, 6, 2022, 0);
    clock.SetTimeOfDay(13.75f);
    ExpectFields(clock, {2022, 6, 1, 13, 45, 0, 0}, "13.75 h");
    // 13:45 plus 12:30 is 26:15, so the date moves on a day.
    clock.AddHours(12.5f);
    ExpectFields(clock, {2022, 6, 2, 2, 15, 0, 0}, "+12.5 h");
    clock.AddTime(0, 0, 0, 1500);
    ExpectFields(clock, {2022, 6, 2, 2, 15, 1, 500}, "+1500 ms");
}

TEST_F(GameTime, ClockFieldsCompareAndSubtractInRunsOfThree) {
    struct Case {
        i32 a[3];
        i32 b[3];
        i32 compare;
        ClockTime difference;
    };
    // Minutes and seconds of a difference stay within 0..59 and the hour alone carries the sign:
    // 1:00:00 - 2:00:01 is -3601 s, written as -2 h + 59 min + 59 s.
    const Case cases[] = {
        {{10, 5, 3}, {9, 6, 4}, 1, {0, 58, 59}},
        {{1, 0, 0}, {2, 0, 1}, -1, {-2, 59, 59}},
        {{7, 7, 7}, {7, 7, 7}, 0, {0, 0, 0}},
        {{7, 7, 6}, {7, 7, 7}, -1, {-1, 59, 59}},
        {{7, 8, 0}, {7, 7, 59}, 1, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareClockFields(c.a, c.b), c.compare);
        EXPECT_EQ(CompareClockFields(c.b, c.a), -c.compare);
        const ClockTime d = SubtractClockTime(c.a, c.b);
        EXPECT_EQ(d.hour, c.difference.hour);
        EXPECT_EQ(d.minute, c.difference.minute);
        EXPECT_EQ(d.second, c.difference.second);
    }
    // The runs inside a clock: year, month, day and hour, minute, second.
    WorldClock a(false, 1.0f), b(false, 1.0f);
    a.SetDate(2, 3, 2020, 0);
    b.SetDate(1, 4, 2020, 0);
    // The address of year is read as a run of three, so year, month and day must stay adjacent and
    // in this order in the clock. The earlier field decides: March comes before April although day
    // 2 is above day 1.
    EXPECT_EQ(CompareClockFields(&a.year, &b.year), -1);
    a.SetTime(12, 0, 0, 0);
    b.SetTime(11, 59, 59, 999);
    EXPECT_EQ(CompareClockFields(&a.hour, &b.hour), 1);
}

TEST_F(GameTime, TheClockStartsAtTheLocalDateAndTime) {
    win::SYSTEMTIME before{};
    // The local time is taken before and after the construction, so the test also holds when
    // midnight falls in between.
    win::GetLocalTime(&before);
    WorldClock clock(true, 1.0f);
    win::SYSTEMTIME after{};
    win::GetLocalTime(&after);
    const i32 b[3] = {before.wYear, before.wMonth, before.wDay};
    const i32 a[3] = {after.wYear, after.wMonth, after.wDay};
    EXPECT_GE(CompareClockFields(&clock.year, b), 0);
    EXPECT_LE(CompareClockFields(&clock.year, a), 0);
    // wDayOfWeek counts from 0 for Sunday, the clock's weekday from 1.
    EXPECT_TRUE(clock.weekday == before.wDayOfWeek + 1 || clock.weekday == after.wDayOfWeek + 1);
    EXPECT_GE(clock.hours, 0.0f);
    EXPECT_LT(clock.hours, 24.0f);
    EXPECT_TRUE(clock.running);
}

TEST_F(GameTime, RandomFieldsComeFromTheLibraryGenerator) {
    InitRandom();
    // Draws the expected values in the order the clock will: hour, second, millisecond, then
    // month. The second InitRandom rewinds the sequence; another draw in between, or a changed
    // order, would break the match.
    const i32 h = GetRandom() % 24, s = GetRandom() % 60, ms = GetRandom() % 1000;
    const i32 month = GetRandom() % 12 + 1;
    InitRandom();
    WorldClock clock(false, 1.0f);
    clock.SetDate(10, 1, 2021, 0);
    clock.SetTime(0, 33, 0, 0);
    // The flags are hour, minute, second and millisecond. The minute is not asked for, so it keeps
    // 33 and takes no number from the generator.
    clock.RandomizeTime(true, false, true, true);
    ExpectFields(clock, {2021, 1, 10, h, 33, s, ms}, "time");
    clock.RandomizeDate(false, true, false, 0);
    EXPECT_EQ(clock.month, month);
    EXPECT_EQ(clock.day, 10);
    // A month outside 1..12 has no days to choose from: the day stays.
    clock.month = 13;
    clock.RandomizeDate(true, false, false, 0);
    // Month 13 of 2021 is then normalised to January 2022.
    ExpectFields(clock, {2022, 1, 10, h, 33, s, ms}, "month 13");

    // This year, or the next one for a date already past; then days added.
    win::SYSTEMTIME now{};
    win::GetLocalTime(&now);
    // 1 January is already past on every day of the year but itself, so only on that day is the
    // current year expected.
    const bool newYearsDay = now.wMonth == 1 && now.wDay == 1;
    clock.SetDate(1, 1, 1990, 0);
    clock.RandomizeDate(false, false, true, 0);
    EXPECT_EQ(clock.year, now.wYear + (newYearsDay ? 0 : 1));
    // 31 December is never past, so this year is chosen; the one day added then leads to 1 January
    // of the next.
    clock.SetDate(31, 12, 1990, 0);
    clock.RandomizeDate(false, false, true, 1);
    EXPECT_EQ(clock.year, now.wYear + 1);
    EXPECT_EQ(clock.month, 1);
    EXPECT_EQ(clock.day, 1);
}

// ---- seeded generator ---------------------------------------------------------------------

TEST(RandomGenerator, RepeatsItsSequenceFromTheFixedSeed) {
    // The first Next already applies both factors (24112, then 26143); the
    // state after the first factor alone (2056254859) is never a value.
    const i32 expected[] = {860127133, 1317664762, 931142530};
    RandomGenerator a;
    EXPECT_EQ(a.state, 1973272912);
    for (i32 value : expected) EXPECT_EQ(a.Next(), value);
    RandomGenerator b;
    EXPECT_EQ(b.Next(), expected[0]);
}

TEST(RandomGenerator, The16BitSplitAgreesWithTheModularProduct) {
    constexpr u64 kModulus = 0x7FFFFFFF;
    // The fixed states sit at the edges of the 16-bit halves and at both ends of the range, up to
    // the modulus less one. State 0 stays 0.
    std::vector<i32> states = {0, 1, 2, 0xFFFF, 0x10000, 0x7FFF0000, 0x7FFFFFFD, 0x7FFFFFFE};
    u64 spread = 12345;
    for (int i = 0; i < 5000; ++i) {
        // The multiplication wraps at 64 bits, which is defined for unsigned types. The shift
        // keeps the upper 31 bits and the remainder brings them into 0..kModulus - 1.
        spread = spread * 6364136223846793005ull + 1442695040888963407ull;
        states.push_back(static_cast<i32>((spread >> 33) % kModulus));
    }
    for (i32 s : states) {
        RandomGenerator g;
        g.state = s;
        // 630360016 is 24112 x 26143, both factors in one step. The product stays below 2^61, so
        // 64 bits hold it exactly.
        const i32 want = static_cast<i32>(static_cast<u64>(s) * 630360016u % kModulus);
        ASSERT_EQ(g.Next(), want) << "state " << s;
    }
}

}  // namespace
