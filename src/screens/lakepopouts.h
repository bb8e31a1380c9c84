// The lake-select pop-outs' model: the species list of a lake (its species,
// or the tournament groups whose abundance reaches 100), the species groups
// and their texts, the skill sliders and presets, and the photo stepping of
// the information pop-out.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

struct LakeRecord;

namespace lakeselect {

inline constexpr i32 kGroupCount = 7;
extern const char* const kGroupNames[kGroupCount];
// The species whose photo stands for each group.
extern const i32 kGroupPhotoSpecies[kGroupCount];

struct SpeciesEntry {
    std::string name;
    i32 value = 7;  // species number (trips) or group number (tournaments)
};

// The lake's species list. gameType 0: one entry per used slot (the slots
// up to the first unused one, at most 18) whose species is 0..32; other
// game types: every group whose slots' abundance sums to 100 or more, in
// group order. Species numbers outside 0..32 are skipped.
std::vector<SpeciesEntry> FillLakeSpecies(const LakeRecord& record, i32 gameType);

// The species number of a list row's text (trailing blanks ignored); 33
// when no species has that name.
i32 SpeciesOfName(const char* text);
// The group number of a group name, -1 when none; the tournament species
// index of a name, 0 for an unknown one.
i32 GroupOfName(const char* text);
// "The subtypes of %s are:" for a group 0..6.
std::string GroupHeading(i32 group);
// The group's species names joined by ", " and ended with "."; "" for a
// group outside 0..6.
std::string GroupMembers(i32 group);
// The photo tag of a species (1000 + species); a species outside 0..32
// shows the first photo.
i32 SpeciesPhotoTag(i32 species);

// ---- skill sliders -----------------------------------------------------------------------------
inline constexpr i32 kSliderCount = 9;
inline constexpr i32 kKnobMin = -170, kKnobMax = -62;

// The knob offset for a mouse x on a slider at sliderX, clamped to the track.
i32 KnobOffsetForMouse(i32 mouseX, i32 sliderX);
// The value 0..100 of a knob offset (clamped first), and the offset of a value.
i32 SliderValue(i32 knobOffset);
i32 KnobOffsetOfValue(i32 value);

struct SkillSettings {
    i32 values[kSliderCount] = {};
    i32 knobs[kSliderCount] = {kKnobMin, kKnobMin, kKnobMin, kKnobMin, kKnobMin,
                               kKnobMin, kKnobMin, kKnobMin, kKnobMin};
    // Levels 0..2: every value level x 50; 3 (custom) and others change nothing.
    void ApplyPreset(i32 level);
    // A knob moved to an offset (clamped); its value follows.
    void SetKnob(i32 slider, i32 offset);
    i32 Sum() const;
};

// The next or previous photo of count frames, wrapping at both ends (0
// when there are none).
i32 NextPhoto(i32 index, i32 count);
i32 PreviousPhoto(i32 index, i32 count);

}  // namespace lakeselect
