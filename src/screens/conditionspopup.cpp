// Read-out values and step arithmetic of the conditions pop-up.
#include "screens/conditionspopup.h"

#include <cstdio>

namespace conditionspopup {

namespace {

// C++ keeps the sign of a negative remainder, so count is added and the remainder taken again: -1
// with count 3 gives -1, then 2.
i32 Wrap(i32 value, i32 count) { return ((value % count) + count) % count; }

}  // namespace

i32 PartOfDay(i32 hour) {
    if (hour >= 18) return 2;
    if (hour >= 12) return 1;
    return 0;
}

std::string ClockText(i32 hour, i32 minute) {
    const i32 h = Wrap(hour, 24);
    // Both midnight and noon have remainder 0 and show as 12; hour 13 shows as 1.
    const i32 dial = h % 12 == 0 ? 12 : h % 12;
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d %s", dial, minute, h < 12 ? "AM" : "PM");
    return text;
}

i32 StepPartOfDay(i32 value, bool backwards) { return Wrap(value + (backwards ? -1 : 1), 3); }
i32 StepSkyClass(i32 value, bool backwards) { return Wrap(value + (backwards ? -1 : 1), 3); }
i32 StepSeason(i32 value, bool backwards, bool winterAllowed) {
    const i32 count = winterAllowed ? 4 : 3;
    return Wrap(value + (backwards ? -1 : 1), count);
}

// Forward the values run 1, 5, 10 up to 45 and back to 1, since 1 + 5 = 6 is rounded down to 5.
// Backward 5 goes to 0, and 0 goes to 45.
i32 StepWindSpeed(i32 value, bool backwards) {
    i32 v = value + (backwards ? -5 : 5);
    if (v < 0) v = 45;
    else if (v > 45) v = 1;
    if (v > 1) v -= v % 5;
    return v;
}

i32 StepWindDirection(i32 value, bool backwards) { return Wrap(value + (backwards ? -1 : 1), 8); }

// The rounding brings a value between steps onto the grid: 72 goes forward to 77, then 75, and
// backward to 67, then 65.
i32 StepAirTemperature(i32 value, bool backwards) {
    i32 v = value + (backwards ? -5 : 5);
    if (v > 100) v = 35;
    else if (v < 35) v = 100;
    return v - v % 5;
}

i32 StepWaterTemperature(i32 value, bool backwards) {
    i32 v = value + (backwards ? -5 : 5);
    if (v > 80) v = 40;
    else if (v < 40) v = 80;
    return v - v % 5;
}

i32 StepClarity(i32 value, bool backwards) { return Wrap(value + (backwards ? -1 : 1), 5); }

void WindShown::SetByHand(i32 speed) {
    handSpeed = speed;
    followsLive = false;
}

i32 WindShown::Shown(f32 liveSpeed, bool freeFishing) {
    const i32 live = static_cast<i32>(liveSpeed);
    if (!freeFishing) followsLive = true;
    // The difference is truncated, so a hand speed of 10 stays shown at a live 10.9 but not at
    // 11.0. Once followsLive is set it stays set until SetByHand clears it.
    if (!followsLive && static_cast<i32>(liveSpeed - static_cast<f32>(handSpeed)) != 0) followsLive = true;
    return followsLive ? live : handSpeed;
}

}  // namespace conditionspopup
