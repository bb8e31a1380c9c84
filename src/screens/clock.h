// The clock pop-up's model: the time-left gauge of a tournament day and the
// arrival time of the run to the weigh-in.
#pragma once

#include <string>

#include "platform/basetypes.h"

namespace gameclock {

inline constexpr i32 kGaugeSteps = 25;

// The gauge frame offset 0..25 for the clock time between the day's start
// and end (hour, minute, second each): trunc(25 x elapsed / length) in
// minutes, an elapsed of more than one hour losing 15 minutes. A day of no
// length shows 0; the offset is kept within 0..25.
i32 GaugeOffset(const i32 now[3], const i32 start[3], const i32 end[3]);

struct Arrival {
    i32 hour, minute;
    f32 addHours;  // what the clock advances by on acceptance
};
// The clock time (hour, minute, second) plus a travel time in seconds:
// seconds summing to 30 or more add a minute, minutes of 60 or more an hour.
Arrival ArrivalTime(i32 hour, i32 minute, i32 second, f32 travelSeconds);

// The game's one clock-time text: "%2d:%2d %s" with "AM" for hours 0..11 and
// "PM" from 12, hours above 12 less 12, and a blank tens of minutes made "0"
// (so 17:00 reads " 5:00 PM" and hour 0 a blank, 0, the minutes and AM).
// Writes at most size bytes.
void FormatClockTime(char* buffer, u32 size, i32 hour, i32 minute);
std::string FormatClockTime(i32 hour, i32 minute);

}  // namespace gameclock
