// The tournament gauge and the weigh-in arrival time.
#include "screens/clock.h"

#include <algorithm>
#include <cstdio>

#include "app/gametime.h"

namespace gameclock {

i32 GaugeOffset(const i32 now[3], const i32 start[3], const i32 end[3]) {
    ClockTime elapsed = SubtractClockTime(now, start);
    const ClockTime length = SubtractClockTime(end, start);
    // The hour part must be at least 2, so 1:59 elapsed is not reduced. With 5:00 elapsed of a
    // 10:00 day, 300 - 15 = 285 minutes give 25 x 285 / 600, cut to 11.
    if (elapsed.hour > 1) elapsed.minute -= 15;
    const i32 lengthMinutes = length.hour * 60 + length.minute;
    if (lengthMinutes <= 0) return 0;  // a day of no length (or ending before it starts)
    const i64 offset = static_cast<i64>(kGaugeSteps) * (elapsed.hour * 60 + elapsed.minute) / lengthMinutes;
    // The clamp covers a clock before the day's start, which gives a negative offset, and one past
    // its end.
    return static_cast<i32>(std::clamp<i64>(offset, 0, kGaugeSteps));
}

Arrival ArrivalTime(i32 hour, i32 minute, i32 second, f32 travelSeconds) {
    // Splits the travel time into whole hours, minutes and seconds, dropping fractions. From
    // 10:45:10 a trip of 5400 seconds adds 1 hour and 30 minutes; 11:75 is then carried to 12:15,
    // and addHours is 1.5.
    const i32 hours = static_cast<i32>(travelSeconds / 3600.0f);
    f32 rest = travelSeconds / 3600.0f - static_cast<f32>(hours);
    const i32 minutes = static_cast<i32>(rest * 60.0f);
    rest = rest * 60.0f - static_cast<f32>(minutes);
    const i32 seconds = static_cast<i32>(rest * 60.0f);
    Arrival out{hour + hours, minute + minutes,
                static_cast<f32>(hours) + static_cast<f32>(minutes) / 60.0f + static_cast<f32>(seconds) / 3600.0f};
    if (second + seconds >= 30) ++out.minute;
    if (out.minute >= 60) {
        out.minute -= 60;
        ++out.hour;
    }
    return out;
}

void FormatClockTime(char* buffer, u32 size, i32 hour, i32 minute) {
    if (buffer == nullptr || size == 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%2d %s", hour > 12 ? hour - 12 : hour, minute, hour < 12 ? "AM" : "PM");
    // The hour fills positions 0 and 1 and the colon 2, so position 3 is the tens of minutes.
    if (text[3] == ' ') text[3] = '0';
    std::snprintf(buffer, size, "%s", text);
}

std::string FormatClockTime(i32 hour, i32 minute) {
    char text[32];
    FormatClockTime(text, sizeof text, hour, minute);
    return text;
}

}  // namespace gameclock
