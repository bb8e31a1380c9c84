// Capturing and applying a lake's conditions record.
#include "world/lakeconditions_state.h"

#include <cmath>
#include <cstring>

#include "world/lake.h"

namespace world {

namespace {

// Converts between a live Lake and the flat LakeConditions record. Capture clears the record and
// packs the clock, season, temperatures, wind and weather into it. Apply unpacks the words in the
// same layout, so a change to one needs the matching change in the other. The wind direction
// travels as raw float bits and the 16-bit temperatures two to a word. The overloads without a
// lake argument forward to the main pair on gLake and return false when it is null.
u32 Bits(f32 v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
f32 Float(u32 bits) {
    f32 v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Both halves pass through u16 so that a negative low value cannot sign-extend over the high one:
// Pair(-1, 2) is 0x0002FFFF, from which Low gives back -1 and High gives 2.
u32 Pair(i16 low, i16 high) { return static_cast<u16>(low) | (static_cast<u32>(static_cast<u16>(high)) << 16); }
i16 Low(u32 word) { return static_cast<i16>(static_cast<u16>(word & 0xFFFF)); }
i16 High(u32 word) { return static_cast<i16>(static_cast<u16>(word >> 16)); }

}  // namespace

void CaptureLakeConditions(const Lake& lake, LakeConditions* record) {
    if (record == nullptr) return;
    *record = LakeConditions{};
    const Weather& w = lake.weather;
    const WorldClock& c = w.clock;
    // The order here is the record's layout. Applying a record reads none of these eight words,
    // just timeOfDay.
    const u32 clockWords[8] = {c.running ? 1u : 0u,
                               Bits(c.scale),
                               Bits(c.hours),
                               static_cast<u32>(c.year),
                               static_cast<u32>(c.month),
                               static_cast<u32>(c.day),
                               static_cast<u32>(c.weekday),
                               static_cast<u32>(c.dayOfYear)};
    std::memcpy(record->clock, clockWords, sizeof clockWords);
    record->timeOfDay[0] = static_cast<u32>(c.hour);
    record->timeOfDay[1] = static_cast<u32>(c.minute);
    record->timeOfDay[2] = static_cast<u32>(c.second);
    record->timeOfDay[3] = static_cast<u32>(c.millisecond);
    record->season = static_cast<u32>(lake.season);
    record->clarity = static_cast<u32>(w.waterClarity);
    record->airTemperature = Pair(w.airTemperature, w.dailyLow);
    record->airWords = Pair(w.dailyHigh, w.baseAirTemperature);
    record->waterTemperature = Pair(w.waterTemperature, w.waterLow);
    record->waterWords = Pair(w.waterHigh, w.waterSpare);
    // The sum is stored, so the gust cannot be told apart afterwards: a direction of 90 with an
    // offset of 5 is applied as 95.
    record->windDirection = Bits(w.windDirection + w.gustOffset);
    record->zero = 0;
    record->weatherWord = static_cast<u32>(static_cast<u16>(w.initialType));
    // A negative type is recorded as 0 and therefore comes back as 0.
    record->weatherType = static_cast<u32>(w.type < 0 ? 0 : w.type);
    record->windType = static_cast<u32>(w.windType);
    record->waterLevel = lake.waterLevel;
}

void ApplyLakeConditions(Lake* lake, const LakeConditions& record) {
    if (lake == nullptr) return;
    Weather& w = lake->weather;
    w.airTemperature = Low(record.airTemperature);
    w.dailyLow = High(record.airTemperature);
    w.dailyHigh = Low(record.airWords);
    // The day's swing starts from the base: the applied air temperature holds.
    w.baseAirTemperature = w.airTemperature;
    w.waterTemperature = Low(record.waterTemperature);
    w.waterLow = High(record.waterTemperature);
    w.waterHigh = Low(record.waterWords);
    w.waterSpare = High(record.waterWords);
    w.initialType = Low(record.weatherWord);
    const u32* t = record.timeOfDay;
    // The words are unsigned, so a negative part captured from the clock turns huge and fails its
    // upper bound. One bad part leaves the whole time of day as it was.
    if (t[0] <= 23 && t[1] <= 59 && t[2] <= 59 && t[3] <= 999)
        w.clock.SetTime(static_cast<i32>(t[0]), static_cast<i32>(t[1]), static_cast<i32>(t[2]),
                        static_cast<i32>(t[3]));
    // The weather and the lake each hold the season, so both are set together.
    if (record.season <= 3) {
        w.SetSeason(static_cast<i32>(record.season));
        lake->season = static_cast<i32>(record.season);
    }
    w.SetWaterClarity(static_cast<i32>(record.clarity));
    w.SetWind(static_cast<i32>(record.windType));
    const f32 direction = Float(record.windDirection);
    // The speed is read after SetWind has run, so a change made there is the one passed on.
    if (std::isfinite(direction)) w.SetWindDirection(direction, w.windSpeed);
    w.SetType(static_cast<i32>(record.weatherType), false);
    if (std::isfinite(record.waterLevel)) lake->waterLevel = record.waterLevel;
}

bool CaptureLakeConditions(LakeConditions* record) {
    if (gLake == nullptr) return false;
    CaptureLakeConditions(*gLake, record);
    return true;
}

bool ApplyLakeConditions(const LakeConditions& record) {
    if (gLake == nullptr) return false;
    ApplyLakeConditions(gLake, record);
    return true;
}

}  // namespace world
