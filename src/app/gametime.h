// Game time and its value types: the stopwatch that skips pauses, the
// calendar clock that runs at a scale of game time, and the seeded
// generator whose sequence repeats from run to run.
#pragma once

#include "platform/basetypes.h"

// Game time is the multimedia clock (timeGetTime) less every gap of more
// than this many milliseconds between two reads of any timer: a window drag,
// a dialog or a stall does not count.
inline constexpr u32 GAMETIME_MAX_GAP = 500;
inline constexpr u32 GAMETIMER_NO_LIMIT = 0xFFFFFFFFu;

// A stopwatch in game milliseconds. Eight bytes; a zero-filled timer is
// valid (not started, and it starts at its first read).
struct GameTimer {
    i32 start;  // game time at which it started; 0: not started yet
    u32 limit;  // the most Elapsed reports; GAMETIMER_NO_LIMIT: none

    // Sets the limit; starts at the game time of the last read of any timer
    // (no new reading is taken; before any read, at the first read).
    void Start(u32 limit);
    // Milliseconds of game time since the start, at most the limit (the
    // timer then holds at its limit); with restart, starts again now.
    u32 Elapsed(bool restart);
    // Elapsed with restart, then carry milliseconds count as already elapsed.
    void RestartCarry(i32 carry);
};

// Back to the state before the first read (tests).
void ResetGameTime();

// The three consecutive fields (year, month, day or hour, minute, second) of
// two clocks compared in order: -1, 0 or 1. Neither pointer is null.
i32 CompareClockFields(const i32* a, const i32* b);

struct ClockTime {
    i32 hour;  // may be negative
    i32 minute;
    i32 second;
};
// Hour, minute and second of a - b (each pointing at an hour, followed by its
// minute and second), borrowing 60 from the field above where one goes
// negative.
ClockTime SubtractClockTime(const i32* a, const i32* b);

// A calendar date and time of day that runs at `scale` clock milliseconds per
// game millisecond while running. Every change is normalised through the
// calendar (a 61st minute is the next hour's first, and so on).
struct WorldClock {
    GameTimer timer;  // game time since the clock last advanced; no limit
    bool running;
    f32 scale;        // clock milliseconds per game millisecond
    f32 hours;        // time of day in fractional hours, set by every Advance
    // The fields in this order: CompareClockFields reads year, month, day and
    // hour, minute, second as runs of three.
    i32 year;
    i32 month;      // 1..12
    i32 day;        // 1..31
    i32 weekday;    // 1..7, 1 = Sunday
    i32 dayOfYear;  // 0..365
    i32 hour;       // 0..23
    i32 minute;
    i32 second;
    i32 millisecond;

    // Not running clocks do not advance; the date and time start as the
    // machine's local ones (SetToNow).
    WorldClock(bool running, f32 scale);

    // The machine's local date and time; the timer restarts.
    void SetToNow();
    // With run (and the clock running), adds the elapsed game time x scale to
    // the milliseconds once it makes at least one whole millisecond (the
    // fraction is dropped then and the timer restarts); then normalises every
    // field and recomputes hours.
    void Advance(bool run);
    // Non-zero values replace the fields; normalised, timer restarted; then,
    // with a weekday (1..7) other than the date's, forward to that weekday.
    void SetDate(i32 day, i32 month, i32 year, i32 weekday);
    // Non-zero amounts are added and the clock advances; then forward to the
    // weekday as SetDate does.
    void AddDate(i32 days, i32 months, i32 years, i32 weekday);
    // A random month and/or day of that month; advances; with thisYear the
    // year becomes the local year, or the next one when the date has passed;
    // then addDays days are added.
    void RandomizeDate(bool day, bool month, bool thisYear, i32 addDays);
    // Random values for the chosen fields; advances.
    void RandomizeTime(bool hour, bool minute, bool second, bool millisecond);
    // Sets all four, normalised, timer restarted.
    void SetTime(i32 hour, i32 minute, i32 second, i32 millisecond);
    // The fractional hours split into hours, minutes, seconds and
    // milliseconds (each truncated), then SetTime or AddTime with them.
    void SetTimeOfDay(f32 hours);
    void AddHours(f32 hours);
    // Non-zero amounts are added; advances.
    void AddTime(i32 hours, i32 minutes, i32 seconds, i32 milliseconds);
    // Returns the old running flag; with restart the timer restarts.
    bool SetRunning(bool running, bool restart);
    // Days of the month (0: the current one): February has 29 in every year
    // divisible by 4; 0 for a month outside 1..12.
    i32 DaysInMonth(i32 month) const;
};

// The seeded generator: a multiplicative (Lehmer) generator modulo 2^31 - 1
// with multiplier 630360016. Its values are 0..2^31 - 2 for any state in
// that range.
struct RandomGenerator {
    i32 state;

    RandomGenerator();  // state 1973272912
    // The next state, which is also the value.
    i32 Next();
};
