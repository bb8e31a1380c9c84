// Selector values, cycling, the summary and the Start record.
#include "screens/lakeconditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "world/weather.h"

namespace lakeconditions {

i32 WindOctant(f32 direction, f32 gustOffset) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    // The added pi/8 is half an octant, so truncation picks the nearest one: pi/2 with no gust
    // gives -2.5, t = -2 and octant 10 % 8 = 2.
    const i32 t = static_cast<i32>((direction + gustOffset + kPi / 8) * (-4.0f / kPi));
    i32 d = (8 - t) % 8;
    // % keeps the sign of its left operand, so a t above 8 leaves d negative.
    if (d < 0) d += 8;
    return d;
}

// Season and clarity pass through unclamped; a value outside its text group later reads as an
// empty name.
Values DeriveValues(const LakeValues& lake) {
    Values out;
    out.v[kSky] = WeatherTypeToSkyClass(lake.weatherType);
    out.v[kSeason] = lake.season;
    out.v[kTimeOfDay] = lake.hour <= 12 ? 0 : lake.hour <= 18 ? 1 : 2;
    // One step is 5 units of speed and the remainder is dropped; StartRecord multiplies by 5 to
    // get back.
    out.v[kWindSpeed] = static_cast<i32>(WindClassToSpeed(lake.windType) * 0.2f);
    out.v[kWindDirection] = WindOctant(lake.windDirection, lake.gustOffset);
    // Steps of 5 degrees from 40: 72 gives 32 / 5 = 6, and readings outside the range stick at the
    // end steps.
    out.v[kAirTemp] = std::clamp((lake.airTemperature - 40) / 5, 0, 12);
    out.v[kWaterTemp] = std::clamp((lake.waterTemperature - 40) / 5, 0, 8);
    out.v[kClarity] = lake.clarity;
    return out;
}

i32 CycleValue(i32 selector, i32 value, i32 count, bool backwards, bool winterAllowed) {
    if (count < 1) return 0;
    const i32 step = backwards ? -1 : 1;
    // The second modulo brings -1 back into range: with count 4 it becomes 3.
    auto wrap = [count](i32 x) { return ((x % count) + count) % count; };
    i32 next = wrap(value + step);
    // The extra step keeps the direction of the click: with four seasons, forwards from 2 lands on
    // 0 and backwards from 0 lands on 2.
    if (selector == kSeason && next == kWinter && !winterAllowed) next = wrap(kWinter + step);
    return next;
}

const std::string& Texts::Name(i32 group, i32 value) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kEmpty;
    if (group < 0 || group >= 10 || value < 0 || value >= static_cast<i32>(groups[group].size())) return kEmpty;
    return groups[group][value];
}

std::string SummaryText(const Texts& texts, const Values& values) {
    // These pointers stay valid through the formatting because Name returns references into texts,
    // not copies.
    auto line = [&](i32 n) { return texts.Name(kSummaryGroup, n).c_str(); };
    auto name = [&](i32 selector) { return texts.Name(selector + 1, values.v[selector]).c_str(); };
    const i32 air = LeadingNumber(texts.Name(kAirTemp + 1, values.v[kAirTemp]));
    const i32 water = LeadingNumber(texts.Name(kWaterTemp + 1, values.v[kWaterTemp]));
    char buffer[2048];
    std::string out;
    std::snprintf(buffer, sizeof(buffer), "%s %s %s\n", line(0), name(kSky), name(kSeason));
    out += buffer;
    std::snprintf(buffer, sizeof(buffer), "%s %s %d\n", name(kTimeOfDay), line(1), values.v[kWindSpeed]);
    out += buffer;
    std::snprintf(buffer, sizeof(buffer), "%s\n%s\n", line(2), line(3));
    out += buffer;
    std::snprintf(buffer, sizeof(buffer), "%s %s\n", name(kWindDirection), line(4));
    out += buffer;
    std::snprintf(buffer, sizeof(buffer), "%s\n%s %d%s\n", line(5), line(6), air, line(7));
    out += buffer;
    // The \xB0 byte is the degree sign in Windows-1252; the space after it ends the hex escape.
    std::snprintf(buffer, sizeof(buffer), "%s %d\xB0 %s %s", line(8), water, line(9), name(kClarity));
    out += buffer;
    return out;
}

// Text without a leading number, including the empty string of a missing line, gives 0.
i32 LeadingNumber(const std::string& text) { return static_cast<i32>(std::strtol(text.c_str(), nullptr, 10)); }

LakeConditions StartRecord(const LakeConditions& base, const Values& values, const Texts& texts,
                           f32 waterLevel, f32* timeOfDayHours) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    LakeConditions record = base;
    // Values 0, 1 and 2 become 6.1, 12.1 and 18.1 hours.
    const f32 hours = static_cast<f32>(values.v[kTimeOfDay]) * 6.0f + 6.1f;
    if (timeOfDayHours) *timeOfDayHours = hours;
    // The time of day as the clock splits it: hour, minute, second, millisecond.
    f32 rest = hours;
    // Each part is truncated, so float rounding shows: 6.1f lies just under 6.1 and splits into
    // 6:05:59.999, not 6:06.
    const i32 h = static_cast<i32>(rest);
    rest = (rest - static_cast<f32>(h)) * 60.0f;
    const i32 m = static_cast<i32>(rest);
    rest = (rest - static_cast<f32>(m)) * 60.0f;
    const i32 s = static_cast<i32>(rest);
    const i32 ms = static_cast<i32>((rest - static_cast<f32>(s)) * 1000.0f);
    record.timeOfDay[0] = static_cast<u32>(h);
    record.timeOfDay[1] = static_cast<u32>(m);
    record.timeOfDay[2] = static_cast<u32>(s);
    record.timeOfDay[3] = static_cast<u32>(ms);
    const f32 angle = static_cast<f32>((values.v[kWindDirection] + 8) % 8) * kPi / 4.0f;
    // Copies the float's bit pattern into the field, with no numeric conversion.
    std::memcpy(&record.windDirection, &angle, sizeof(angle));
    record.season = static_cast<u32>(values.v[kSeason]);
    record.clarity = static_cast<u32>(values.v[kClarity]);
    const i32 air = LeadingNumber(texts.Name(kAirTemp + 1, values.v[kAirTemp]));
    const i32 water = LeadingNumber(texts.Name(kWaterTemp + 1, values.v[kWaterTemp]));
    // Only the low 16 bits carry the temperature; the upper half keeps what base had.
    record.airTemperature = (record.airTemperature & 0xFFFF0000u) | (static_cast<u32>(air) & 0xFFFFu);
    record.waterTemperature = (record.waterTemperature & 0xFFFF0000u) | (static_cast<u32>(water) & 0xFFFFu);
    record.weatherType = static_cast<u32>(SkyClassToWeatherType(values.v[kSky]));
    record.windType = static_cast<u32>(WindSpeedToClass(static_cast<f32>(values.v[kWindSpeed] * 5)));
    record.waterLevel = waterLevel;
    return record;
}

// The host flag counts only in a network game.
bool LocalSetsConditions(const Game& game) { return game.gameType == 0 && (!game.networked || game.host); }

View ViewFor(const Game& game) {
    View view;
    view.selectors = LocalSetsConditions(game);
    view.summary = !view.selectors;
    if (!view.selectors) {
        if (game.gameType == 1 && game.tournamentDay != 0) view.back = false;
        if (game.gameType == 2 && game.careerUnderWay) view.back = false;
    }
    // A network tournament or career starts from the host's ready list; a
    // network fishing trip starts here, for the host and for each guest
    // (who sees the host's conditions): this is its only way on.
    if (game.networked && game.gameType != 0) {
        view.start = false;
        // The host of such a game has neither button; a guest keeps Back unless the day or career
        // checks above removed it.
        if (game.host) view.back = false;
    }
    return view;
}

}  // namespace lakeconditions
