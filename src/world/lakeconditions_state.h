// The current conditions of a lake as one 104-byte record: what the
// conditions screen applies, the conditions pop-up steps and a network host
// sends to its guests.
#pragma once

#include "world/lakedata.h"

namespace world {

class Lake;

// Fills the record from the lake: the clock (its date words, then the time
// of day), season, water clarity, the eight temperature words of the
// weather, the wind direction with its gust, the weather's initial type,
// weather type, wind type and water level.
void CaptureLakeConditions(const Lake& lake, LakeConditions* record);
// Applies a record to the lake: the temperature words (the air temperature
// also becomes the base the day's swing starts from), the initial type, the
// time of day, season, clarity, wind type and direction and weather type
// (at once, without a transition), and the water level. The clock's date and
// running state stay as they are. Values outside their ranges leave their
// condition unchanged.
void ApplyLakeConditions(Lake* lake, const LakeConditions& record);

// The same on the current lake; false when there is none.
bool CaptureLakeConditions(LakeConditions* record);
bool ApplyLakeConditions(const LakeConditions& record);

}  // namespace world
