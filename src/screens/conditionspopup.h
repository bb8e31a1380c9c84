// The conditions pop-up's model: the read-outs' values (part of day, wind
// shown, clock text) and the step buttons' arithmetic, forward with a left
// click and backward with a right click.
#pragma once

#include <string>

#include "platform/basetypes.h"

namespace conditionspopup {

// Step buttons 24003..24010 and their read-outs (id + 8).
inline constexpr u32 kPartOfDayButton = 24003, kSkyButton = 24004, kSeasonButton = 24005, kWindSpeedButton = 24006,
                     kWindDirectionButton = 24007, kAirButton = 24008, kWaterButton = 24009,
                     kClarityButton = 24010;
inline constexpr u32 kReadoutOffset = 8;

// 0 morning (before 12:00), 1 afternoon (from 12:00), 2 evening (from 18:00).
// The conditions screen uses the same boundary.
i32 PartOfDay(i32 hour);

// "%d:%02d %s" on a 12-hour dial: 0 shows as 12, "AM" before 12:00.
std::string ClockText(i32 hour, i32 minute);

// The next value of a step button's condition (backwards: a right click).
i32 StepPartOfDay(i32 value, bool backwards);
i32 StepSkyClass(i32 value, bool backwards);
// The last season is winter (3) when allowed, else fall (2).
i32 StepSeason(i32 value, bool backwards, bool winterAllowed);
// +/- 5; below 0 gives 45, above 45 gives 1; above 1 rounded down to a multiple of 5.
i32 StepWindSpeed(i32 value, bool backwards);
i32 StepWindDirection(i32 value, bool backwards);
// +/- 5; above 100 gives 35, below 35 gives 100; rounded down to a multiple of 5.
i32 StepAirTemperature(i32 value, bool backwards);
// +/- 5; above 80 gives 40, below 40 gives 80; rounded down to a multiple of 5.
i32 StepWaterTemperature(i32 value, bool backwards);
i32 StepClarity(i32 value, bool backwards);

// The wind speed read-out: the hand-set speed until the live one differs by
// a whole mile per hour or more, then (and outside free fishing always) the
// live one; truncated.
struct WindShown {
    i32 handSpeed = 0;
    bool followsLive = false;
    void SetByHand(i32 speed);
    i32 Shown(f32 liveSpeed, bool freeFishing);
};

}  // namespace conditionspopup
