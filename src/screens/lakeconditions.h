// The lake conditions screen's model: the eight selector values taken from
// the lake, cycling them (winter skipped on lakes without it), the summary
// text of the chosen conditions and the conditions record made on Start.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"
#include "world/lakedata.h"

namespace lakeconditions {

// Selector controls, in the order of the values below; each one's text
// group is its index + 1 in "LakeConditions.gst" (group 9 the summary lines).
inline constexpr u32 kSelectorIds[8] = {26204, 26205, 26206, 26208, 26211, 26215, 26217, 26219};
// Their labels: id + 8 would reach other selectors (26211 + 8 is 26219), so
// the screen takes the ids left between them, in order (26218 is spare).
inline constexpr u32 kLabelIds[8] = {26203, 26207, 26209, 26210, 26212, 26213, 26214, 26216};
enum Selector : i32 { kSky, kSeason, kTimeOfDay, kWindSpeed, kWindDirection, kAirTemp, kWaterTemp, kClarity };
inline constexpr i32 kSummaryGroup = 9;
inline constexpr i32 kWinter = 3;

// What the selectors are derived from.
struct LakeValues {
    i32 weatherType = 0;
    i32 season = 0;
    i32 hour = 0;
    i32 windType = 0;  // 0..4
    f32 windDirection = 0, gustOffset = 0;  // radians
    i32 airTemperature = 0, waterTemperature = 0;  // degrees Fahrenheit
    i32 clarity = 0;
};

struct Values {
    i32 v[8] = {};
};

// The compass octant 0..7 of a wind angle plus its gust offset.
i32 WindOctant(f32 direction, f32 gustOffset);
// The selector values of a lake.
Values DeriveValues(const LakeValues& lake);

// The selector's value after one step: value + step wrapped into
// 0..count-1 (step +1, or -1 backwards); winter on a lake without winter
// moves on one more step the same way. A count below 1 leaves 0.
i32 CycleValue(i32 selector, i32 value, i32 count, bool backwards, bool winterAllowed);

// The texts of "LakeConditions.gst": groups[g] the lines of group g (1..9).
struct Texts {
    std::vector<std::string> groups[10];
    // The line of a value, "" past the group's end.
    const std::string& Name(i32 group, i32 value) const;
};

// The summary of the chosen values (six lines, the labels of group 9).
std::string SummaryText(const Texts& texts, const Values& values);

// The leading decimal number of a temperature line ("65 degrees" -> 65).
i32 LeadingNumber(const std::string& text);

// The conditions of Start: time of day value x 6 + 6.1 hours, the wind
// angle of the octant, season, clarity, both temperatures read from their
// lines, weather type of the sky class, wind type of the speed step x 5,
// and the water level; the rest of the record comes from base.
LakeConditions StartRecord(const LakeConditions& base, const Values& values, const Texts& texts,
                           f32 waterLevel, f32* timeOfDayHours);

// Which parts of the screen show for a game: the local player sets the
// conditions of a fishing trip when not networked or hosting; everyone else
// reads the summary. Back goes for a tournament whose day is not 0 or a
// career under way, and for the host of a network game; Start goes in every
// network game (the network session starts the day).
struct View {
    bool selectors = false;
    bool summary = false;
    bool back = true;
    bool start = true;
};
struct Game {
    i32 gameType = 0;  // 0 trip, 1 tournament, 2 career
    bool networked = false;
    bool host = true;
    i32 tournamentDay = 0;
    bool careerUnderWay = false;  // past day 1 or an event under way
};
bool LocalSetsConditions(const Game& game);
View ViewFor(const Game& game);

}  // namespace lakeconditions
