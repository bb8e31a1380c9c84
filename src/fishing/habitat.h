// The habitat rule: turns the lake record's species abundances into the
// weights of the moment by the cover around the boat, the water temperature
// and clarity, the light, the season and the depth under the boat.
#pragma once

#include "platform/basetypes.h"
#include "world/object.h"
#include "world/worldconstants.h"

namespace fishing {

inline constexpr i32 kHabitatSlots = static_cast<i32>(world::kLakeSpeciesSlots);  // 18

// What the rule reads of the lake, the weather and the boat.
struct HabitatConditions {
    i32 temperature = 0;  // water, whole degrees Fahrenheit
    i32 clarity = 0;      // 0..4, 0 clearest
    i32 skySet = 0;       // 0 clear, 1 cloudy, 2 overcast
    i32 season = 0;       // 0 spring .. 3 winter
    i32 wind = 0;         // the weather's wind figure
    f32 depth = 0;        // water depth under the boat, metres
    f32 seasonDepth = 0;  // GetSeasonDepth, metres
    i32 hour = 0;         // the lake clock's whole hour
    i32 sunrise = 0, sunset = 0;  // whole hours
};

// The cover around the boat: some candidate has object flag bit 7 (flagged),
// some has it clear (open).
struct HabitatCover {
    bool flagged = false;
    bool open = false;
};

// The current lake's values (all 0 without a lake) and the boat's position.
HabitatConditions ReadHabitatConditions();
// Scans the candidates (count of them, null entries skipped) until both kinds are known.
HabitatCover ScanHabitatCover(world::Object* const* candidates, i32 count);

// The season's fish depth of the lake record, metres: the record's value
// when it lies in (3, 20], otherwise 6.096 (also without a lake).
f32 GetSeasonDepth();

// Bonus of a species (0..32; 0 for any other) in steps of 25; may be negative.
i32 HabitatScore(i32 species, const HabitatConditions& at, HabitatCover cover);

// Adjusts the 18 weights of the slots' species in place: a slot whose
// species lies outside 0..32, or whose weight is negative, gets 0; a slot of
// positive weight whose cover kind is missing gets 0; the others gain their
// score when it is above 0.
void ApplyHabitatRule(const i32 species[kHabitatSlots], const HabitatConditions& at, HabitatCover cover,
                      i32 weights[kHabitatSlots]);
// The same on the current lake's record and conditions; without a lake or
// record the weights are left as they are.
void ApplyHabitatRule(world::Object* const* candidates, i32 count, i32 weights[kHabitatSlots]);

}  // namespace fishing
