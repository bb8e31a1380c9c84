// The scoring of a tournament day: the live well's weigh-in with its
// penalties, the computer anglers' simulated catch and their fish weights.
// The day and overall sorts and the prizes are members of Tournament.
#pragma once

#include "career/tournament.h"

struct LakeSpeciesSlot;

namespace career {

// Species group of a species code 0..33 (others: -1).
i32 SpeciesGroupOf(u32 code);
// Field size of an Elimination day (days 1..4, day 1..days); 0 outside.
i32 EliminationFieldSize(i32 days, i32 day);
// Clamps a received day length to 1..96.
i32 ClampDayLength(i32 d);
// One computer angler's fish weight for a lake species slot at a place.
i32 RollFishWeight(const LakeSpeciesSlot& slot, i32 place);
// Weighs the live well on a blank competitor (and empties it).
LiveWellSummary GetLiveWellSummary();
// Whether the weight does not exceed the current lake's largest weight of
// that species (false without a lake or without a slot of it).
bool IsWeightPossibleInLake(u32 species, u32 weight);

}  // namespace career
