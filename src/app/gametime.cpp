// Game timer, world clock and the seeded random generator.
#include "app/gametime.h"

#include <ctime>

#include "base/random.h"
#include "platform/win/kernel.h"

namespace {

struct TimeState {
    bool read = false;  // any timer was read
    u32 lastRead = 0;   // multimedia time of that read
    u32 excluded = 0;   // milliseconds left out of game time
};
TimeState g_time;

// One reading of the clock, shared by every timer; returns game time.
i32 ReadGameTime() {
    // If the first read is at 5000, excluded becomes 4999 and game time is 1. A read at 5300 gives
    // 301; the next at 7300 comes after a gap of 2000, which is excluded whole, so it gives 301
    // again. The unsigned differences stay right when the multimedia clock wraps past 32 bits.
    const u32 now = win::timeGetTime();
    if (!g_time.read) {
        // Game time starts at 1, not 0: a timer's start of 0 means "not
        // started", so a timer started on the very first read would start
        // again on its next one and lose what had elapsed.
        g_time.excluded = now - 1;
        g_time.read = true;
    } else if (now - g_time.lastRead > GAMETIME_MAX_GAP) {
        g_time.excluded += now - g_time.lastRead;
    }
    g_time.lastRead = now;
    return static_cast<i32>(now - g_time.excluded);
}

// Takes no new reading. The 0 before the first read is what GameTimer takes as "not started".
i32 LastGameTime() { return g_time.read ? static_cast<i32>(g_time.lastRead - g_time.excluded) : 0; }

constexpr i32 kModulus = 0x7FFFFFFF;

// state x factor mod 2^31 - 1 for a factor below 2^15, in 32-bit parts:
// 2^31 is 1 modulo 2^31 - 1, so what lies above bit 31 folds back in.
i32 MultiplyModulo(i32 state, u32 factor) {
    // The product is high x 2^16 + low. The low 15 bits of high still fit below bit 31 after the
    // shift; each unit above them stands for 2^31 and so adds 1. For state 131072 and factor
    // 24112, high is 48224 and low 0, giving 15456 x 65536 + 1 = 1012924417. With a factor below
    // 2^15 the sums stay under 2^32.
    const u32 s = static_cast<u32>(state);
    const u32 high = factor * (s >> 16);
    u32 low = factor * (s & 0xFFFFu);
    low += (high & 0x7FFFu) << 16;
    low += high >> 15;
    const u32 folded = (low & 0x7FFFFFFFu) + (low >> 31);
    // folded is at most 2^31, so one subtraction is enough; a negative result means it was already
    // below the modulus and is restored. The result is 0..2^31 - 2.
    i32 result = static_cast<i32>(folded - static_cast<u32>(kModulus));
    if (result < 0) result += kModulus;
    return result;
}

}  // namespace

// ---- GameTimer --------------------------------------------------------------------------

void ResetGameTime() { g_time = TimeState{}; }

void GameTimer::Start(u32 newLimit) {
    limit = newLimit;
    start = LastGameTime();
}

u32 GameTimer::Elapsed(bool restart) {
    const i32 now = ReadGameTime();
    if (start == 0) start = now;
    i32 elapsed = now - start;
    // The start can lie ahead of now, for example after RestartCarry with a negative carry; that
    // counts as nothing elapsed.
    if (elapsed < 0) elapsed = 0;
    if (static_cast<u32>(elapsed) > limit) {
        // Moves the start forward so that now - start equals the limit. With limit 1000, start 100
        // and now 1600, the start becomes 600 and 1000 is returned.
        start += static_cast<i32>(static_cast<u32>(elapsed) - limit);
        elapsed = static_cast<i32>(limit);
    }
    if (restart) start = now;
    return static_cast<u32>(elapsed);
}

void GameTimer::RestartCarry(i32 carry) {
    Elapsed(true);
    start -= carry;
}

// ---- clock fields -------------------------------------------------------------------------

i32 CompareClockFields(const i32* a, const i32* b) {
    // The first differing field decides, so the most significant one has to come first in memory.
    for (int i = 0; i < 3; ++i) {
        if (a[i] < b[i]) return -1;
        if (a[i] > b[i]) return 1;
    }
    return 0;
}

ClockTime SubtractClockTime(const i32* a, const i32* b) {
    ClockTime r{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    // Seconds go first because their borrow can make the minutes negative. 10:05:10 less 9:50:20
    // starts as 1, -45, -10 and ends as 0:14:50. One borrow is enough for fields within 0..59.
    if (r.second < 0) {
        r.second += 60;
        --r.minute;
    }
    if (r.minute < 0) {
        r.minute += 60;
        --r.hour;
    }
    return r;
}

// ---- WorldClock -------------------------------------------------------------------------

WorldClock::WorldClock(bool isRunning, f32 clockScale)
    : timer{0, GAMETIMER_NO_LIMIT},
      running(isRunning),
      scale(clockScale),
      hours(0.0f),
      year(0),
      month(0),
      day(0),
      weekday(0),
      dayOfYear(0),
      hour(0),
      minute(0),
      second(0),
      millisecond(0) {
    SetToNow();
}

void WorldClock::SetToNow() {
    win::SYSTEMTIME now{};
    win::GetLocalTime(&now);
    year = now.wYear;
    month = now.wMonth;
    day = now.wDay;
    weekday = now.wDayOfWeek + 1;
    hour = now.wHour;
    minute = now.wMinute;
    second = now.wSecond;
    millisecond = now.wMilliseconds;
    // Fills in dayOfYear and hours, which the system time does not supply; the timer then restarts
    // so that earlier game time is not added on top.
    Advance(false);
    timer.Elapsed(true);
}

void WorldClock::Advance(bool run) {
    if (run && running) {
        const f32 amount = static_cast<f32>(timer.Elapsed(false)) * scale;
        // The timer keeps running until a whole millisecond is due, so a slow clock still
        // advances: at scale 0.1, 4 ms give 0.4 and change nothing, while 12 ms give 1.2 and add
        // 1.
        if (static_cast<i32>(amount) != 0) {
            millisecond = static_cast<i32>(static_cast<f32>(millisecond) + amount);
            timer.Elapsed(true);
        }
    }
    second += millisecond / 1000;
    millisecond %= 1000;
    // Division truncates toward zero, so -250 ms leaves the second alone and a remainder of -250;
    // borrowing one second makes it 750.
    if (millisecond < 0) {
        millisecond += 1000;
        --second;
    }

    // The calendar repeats every 28 years while every fourth year is a leap
    // year, so any year can be normalised as the year at the same place of
    // the cycle 2000..2027, where the C library's calendar is sure to work.
    const i32 mapped = (year - 12) % 28 + 2000;
    // mktime does the carrying: it accepts fields out of range, brings them into range and works
    // out the weekday and day of the year. If it fails, the fields stay as they were.
    std::tm fields{};
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = mapped - 1900;
    fields.tm_isdst = -1;
    if (std::mktime(&fields) != static_cast<std::time_t>(-1)) {
        // Only the years carried are applied to the real year. For 1999 the mapped year is 2027; a
        // day past 31 December gives 2028, so the year becomes 2000.
        year += fields.tm_year + 1900 - mapped;
        month = fields.tm_mon + 1;
        day = fields.tm_mday;
        weekday = fields.tm_wday + 1;
        dayOfYear = fields.tm_yday;
        hour = fields.tm_hour;
        minute = fields.tm_min;
        second = fields.tm_sec;
    }
    hours = static_cast<f32>(hour) + static_cast<f32>(minute) / 60.0f + static_cast<f32>(second) / 3600.0f +
            static_cast<f32>(millisecond) / 3600000.0f;
}

void WorldClock::SetDate(i32 newDay, i32 newMonth, i32 newYear, i32 newWeekday) {
    if (newDay != 0) day = newDay;
    if (newMonth != 0) month = newMonth;
    if (newYear != 0) year = newYear;
    Advance(false);
    timer.Elapsed(true);
    // The date has been normalised by now, so weekday is right for it. From Friday (6) to Monday
    // (2) the step is (2 - 6 + 7) % 7 = 3 days, never backwards.
    if (newWeekday != 0 && newWeekday != weekday) {
        day += (newWeekday - weekday + 7) % 7;
        Advance(false);
    }
}

void WorldClock::AddDate(i32 days, i32 months, i32 years, i32 newWeekday) {
    day += days;
    month += months;
    year += years;
    // The amounts are added before normalising, so 31 January plus one month is 31 February, which
    // becomes 3 March, or 2 March in a leap year.
    Advance(true);
    if (newWeekday != 0 && newWeekday != weekday) {
        day += (newWeekday - weekday + 7) % 7;
        Advance(false);
    }
}

void WorldClock::RandomizeDate(bool randomDay, bool randomMonth, bool thisYear, i32 addDays) {
    if (randomMonth) month = GetRandom() % 12 + 1;
    if (randomDay) {
        // The month is drawn first because the range of the day depends on its length.
        const i32 length = DaysInMonth(0);
        if (length > 0) day = GetRandom() % length + 1;
    }
    Advance(true);
    if (thisYear) {
        win::SYSTEMTIME now{};
        win::GetLocalTime(&now);
        const i32 today[3] = {now.wYear, now.wMonth, now.wDay};
        year = today[0];
        // Reads year, month and day as one run from &year. A date equal to today's stays in this
        // year.
        if (CompareClockFields(&year, today) < 0) ++year;
    }
    if (addDays != 0) AddDate(addDays, 0, 0, 0);
}

void WorldClock::RandomizeTime(bool randomHour, bool randomMinute, bool randomSecond, bool randomMillisecond) {
    if (randomHour) hour = GetRandom() % 24;
    if (randomMinute) minute = GetRandom() % 60;
    if (randomSecond) second = GetRandom() % 60;
    if (randomMillisecond) millisecond = GetRandom() % 1000;
    Advance(true);
}

void WorldClock::SetTime(i32 newHour, i32 newMinute, i32 newSecond, i32 newMillisecond) {
    hour = newHour;
    minute = newMinute;
    second = newSecond;
    millisecond = newMillisecond;
    // Values out of range carry over: hour 25 becomes 1 o'clock on the next day.
    Advance(false);
    timer.Elapsed(true);
}

namespace {

struct SplitHours {
    i32 hour, minute, second, millisecond;
};

// 1.2578125 hours leave 15.46875 minutes, then 28.125 seconds, then 125 ms: 1:15:28.125. A
// negative value gives parts that are all negative or zero, so AddHours can also go back.
SplitHours Split(f32 hours) {
    SplitHours s{};
    s.hour = static_cast<i32>(hours);
    f32 rest = (hours - static_cast<f32>(s.hour)) * 60.0f;
    s.minute = static_cast<i32>(rest);
    rest = (rest - static_cast<f32>(s.minute)) * 60.0f;
    s.second = static_cast<i32>(rest);
    rest = (rest - static_cast<f32>(s.second)) * 1000.0f;
    s.millisecond = static_cast<i32>(rest);
    return s;
}

}  // namespace

void WorldClock::SetTimeOfDay(f32 value) {
    const SplitHours s = Split(value);
    SetTime(s.hour, s.minute, s.second, s.millisecond);
}

void WorldClock::AddHours(f32 value) {
    const SplitHours s = Split(value);
    AddTime(s.hour, s.minute, s.second, s.millisecond);
}

void WorldClock::AddTime(i32 addHours, i32 addMinutes, i32 addSeconds, i32 addMilliseconds) {
    hour += addHours;
    minute += addMinutes;
    second += addSeconds;
    millisecond += addMilliseconds;
    Advance(true);
}

bool WorldClock::SetRunning(bool isRunning, bool restart) {
    const bool old = running;
    running = isRunning;
    // A stopped clock leaves its timer alone. Resumed without restart, it adds the game time that
    // passed while it was stopped at the next Advance(true).
    if (restart) timer.Elapsed(true);
    return old;
}

i32 WorldClock::DaysInMonth(i32 which) const {
    static constexpr i32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (which == 0) which = month;
    if (which < 1 || which > 12) return 0;
    // The same leap rule as the 28-year cycle in Advance, so the two agree on the length of
    // February.
    if (which == 2 && year % 4 == 0) return 29;
    return kDays[which - 1];
}

// ---- RandomGenerator --------------------------------------------------------------------

RandomGenerator::RandomGenerator() : state(1973272912) {}

// Multiplying in two steps, reducing after each, gives the same result as the full multiplier. A
// state of 0 would repeat forever.
i32 RandomGenerator::Next() {
    // 24112 x 26143 = 630360016; each factor fits the 16-bit split.
    state = MultiplyModulo(MultiplyModulo(state, 24112), 26143);
    return state;
}
