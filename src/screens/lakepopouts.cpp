// The pop-outs' lists, texts, sliders and photo stepping.
#include "screens/lakepopouts.h"

#include <algorithm>
#include <cstring>

#include "fishing/species.h"
#include "world/lakedata.h"

namespace lakeselect {

// Turns a lake record into the rows, texts and photo numbers that the pop-outs display, and does
// the arithmetic of the skill sliders. The group number ties the tables together: names, photo
// species, member lists and abundance sums all share one index, so a reordered group must move in
// each of them. Rows leave here as text and come back through the name lookups as numbers. Slider
// knobs are stored as negative pixel offsets, and their values are derived from those offsets by
// integer arithmetic.
const char* const kGroupNames[kGroupCount] = {"Black Bass", "Pike",    "Perch",     "Catfish",
                                              "Trout",      "Panfish", "White Bass"};
// Each number here is also in that group's member list below, though not always first: Pike shows
// species 5, its second member.
const i32 kGroupPhotoSpecies[kGroupCount] = {0, 5, 20, 9, 3, 11, 2};

namespace {

// The members of each group, in the order the pop-out lists them.
const std::vector<i32>& GroupMemberList(i32 group) {
    // Built once on the first call, so the returned reference stays valid. The index is not
    // checked here; GroupMembers does that first.
    static const std::vector<i32> members[kGroupCount] = {
        {0, 1, 22},                       // Largemouth, Smallmouth, Spotted Bass
        {4, 5, 25, 26},                   // Northern Pike, Chain Pickerel, Muskellunge, Tiger Muskie
        {17, 20, 21, 24},                 // Walleye, Yellow Perch, White Perch, Sauger
        {9, 10, 14, 19, 27},              // the catfish and the bullhead
        {3, 28, 29, 30, 31},              // the trout, salmon and whitefish
        {6, 7, 11, 12, 13, 15, 18, 23, 32},  // the panfish
        {2, 8, 16},                       // White Bass, Hybrid Striper, Striped Bass
    };
    return members[group];
}

bool IsSpecies(i32 species) { return species >= 0 && species < fishing::kSpeciesCount; }

std::string TrimRight(const char* text) {
    // A std::string must not be built from a null pointer, so null becomes empty text.
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::vector<SpeciesEntry> FillLakeSpecies(const LakeRecord& record, i32 gameType) {
    std::vector<SpeciesEntry> out;
    i32 sums[kGroupCount] = {};
    for (const LakeSpeciesSlot& slot : record.species) {
        // Tested before the range check, so the marker stops the loop instead of being skipped
        // like a bad number.
        if (slot.species == world::kNoSpecies) break;  // an unused slot ends the list
        if (!IsSpecies(slot.species)) continue;
        if (gameType == 0)
            out.push_back({fishing::kSpeciesNames[slot.species], slot.species});
        else
            sums[fishing::kSpeciesCategory[slot.species]] += slot.abundance;
    }
    // Slots of one group add up: 60 and 40 list it, 60 and 39 do not.
    if (gameType != 0)
        for (i32 g = 0; g < kGroupCount; ++g)
            if (sums[g] >= 100) out.push_back({kGroupNames[g], g});
    return out;
}

i32 SpeciesOfName(const char* text) {
    const std::string name = TrimRight(text);
    for (i32 s = 0; s < fishing::kSpeciesCount; ++s)
        if (name == fishing::kSpeciesNames[s]) return s;
    return fishing::kNotAFish;
}

i32 GroupOfName(const char* text) {
    const std::string name = TrimRight(text);
    for (i32 g = 0; g < kGroupCount; ++g)
        if (name == kGroupNames[g]) return g;
    return -1;
}

std::string GroupHeading(i32 group) {
    if (group < 0 || group >= kGroupCount) return {};
    return std::string("The subtypes of ") + kGroupNames[group] + " are:";
}

std::string GroupMembers(i32 group) {
    if (group < 0 || group >= kGroupCount) return {};
    std::string out;
    for (i32 species : GroupMemberList(group)) {
        if (!out.empty()) out += ", ";
        out += TrimRight(fishing::kSpeciesNames[species]);
    }
    return out + ".";
}

i32 SpeciesPhotoTag(i32 species) { return 1000 + (IsSpecies(species) ? species : 0); }

i32 KnobOffsetForMouse(i32 mouseX, i32 sliderX) {
    // Undoes the 10 pixel grip: sliderX 300 and mouse 200 give -110.
    return std::clamp(mouseX - sliderX - 10, kKnobMin, kKnobMax);
}

i32 SliderValue(i32 knobOffset) {
    const i32 offset = std::clamp(knobOffset, kKnobMin, kKnobMax);
    // Division truncates: -116 gives 54 * 100 / 108 = 50, and -63 gives 99, so 100 needs the very
    // end.
    return (offset - kKnobMin) * 100 / (kKnobMax - kKnobMin);
}

i32 KnobOffsetOfValue(i32 value) {
    return kKnobMin + std::clamp(value, 0, 100) * (kKnobMax - kKnobMin) / 100;
}

void SkillSettings::ApplyPreset(i32 level) {
    if (level < 0 || level > 2) return;
    for (i32 i = 0; i < kSliderCount; ++i) {
        // Level 1 gives value 50 and offset -116, which SliderValue turns back into 50.
        values[i] = level * 50;
        knobs[i] = KnobOffsetOfValue(values[i]);
    }
}

void SkillSettings::SetKnob(i32 slider, i32 offset) {
    if (slider < 0 || slider >= kSliderCount) return;
    knobs[slider] = std::clamp(offset, kKnobMin, kKnobMax);
    // Derived from the clamped knob, so the two arrays agree.
    values[slider] = SliderValue(knobs[slider]);
}

i32 SkillSettings::Sum() const {
    i32 sum = 0;
    for (i32 v : values) sum += v;
    return sum;
}

i32 NextPhoto(i32 index, i32 count) {
    if (count <= 0) return 0;
    return index + 1 >= count || index < 0 ? 0 : index + 1;
}

i32 PreviousPhoto(i32 index, i32 count) {
    if (count <= 0) return 0;
    // With 5 photos, index 0 or a stale 7 both lead to 4.
    return index <= 0 || index > count ? count - 1 : index - 1;
}

}  // namespace lakeselect
