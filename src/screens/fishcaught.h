// The fish-caught dialog's rules: what a landed fish is offered (Keep,
// Release or both), its picture tag, and carrying out the choice.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"

namespace fishing {
class Fish;
}

namespace screens {

inline constexpr i32 kFishCaughtKeep = 26401;
inline constexpr i32 kFishCaughtRelease = 26402;
inline constexpr i32 kChainPickerel = 5;

struct FishCaughtOffer {
    bool keep = true;
    bool release = true;
    i32 catchCue = 0;  // the catch sound cue
};

// What the game tells the dialog; tests install fakes.
struct FishCaughtEnv {
    // An eliminated player may only release a fish.
    bool (*PlayerEliminated)() = KV_HOOK_REQUIRED(FishCaughtEnv, PlayerEliminated);
};
extern FishCaughtEnv gFishCaughtEnv;

// 0, 1 or 2 by the species' two size marks; the picture tag of it.
i32 FishSizeClass(i32 species, i32 weight);
inline i32 FishPictureTag(i32 species, i32 sizeClass) { return 1000 * (species + 1) + 100 * sizeClass; }

// Whether the fish counts in the tournament (its group, above the minimum;
// 1.0 lb for chain pickerel).
bool FishCounts(i32 species, i32 weight, i32 group, i32 minimumWeight);
FishCaughtOffer MakeFishCaughtOffer(i32 species, i32 weight);

// Runs the dialog for the fish and carries out its choice; the button.
i32 OpenFishCaught(fishing::Fish* fish);
// Carries out a button for the fish (Keep into the live well, Release into the lake).
void FishCaughtCommand(fishing::Fish* fish, i32 button);

}  // namespace screens
