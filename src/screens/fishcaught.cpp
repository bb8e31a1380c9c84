/*
 * Turns a landed fish's species and weight into an offer of Keep, Release or both, and carries out
 * the choice. OpenFishCaught builds the offer, runs the dialog with it, forces the answer back to
 * an offered button and passes that to FishCaughtCommand. Outside tournaments both buttons are
 * offered; in one, a single button is left.
 */
#include "screens/fishcaught.h"

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "fishing/fish.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "screens/fishcaught_screen.h"
#include "screens/livewell.h"
#include "screens/simpanel_answers.h"
#include "sound/soundstate.h"

namespace screens {

FishCaughtEnv gFishCaughtEnv;
KV_HOOK_TABLE(FishCaughtEnv, gFishCaughtEnv, PlayerEliminated);

// The lower mark is inclusive and the upper one exclusive. With marks 20 and 50, a weight of 19
// gives 0, 20 and 50 give 1, and 51 gives 2.
i32 FishSizeClass(i32 species, i32 weight) {
    const fishing::SpeciesRecord r = fishing::SpeciesWeights(species);
    return (weight >= r.lower ? 1 : 0) + (weight > r.upper ? 1 : 0);
}

bool FishCounts(i32 species, i32 weight, i32 group, i32 minimumWeight) {
    const i32 minimum = species == kChainPickerel ? 10 : minimumWeight;
    return fishing::SpeciesCategory(species) == group && weight > minimum;
}

FishCaughtOffer MakeFishCaughtOffer(i32 species, i32 weight) {
    FishCaughtOffer offer;
    const i32 sizeValue = SpeciesSizeValue(species);
    // A negative size value means any weight is of size. Otherwise 95% of it is enough, cut to a
    // whole number: 25 gives 23.75, so 23 passes.
    const bool ofSize = sizeValue < 0 || weight >= static_cast<i32>(sizeValue * 0.95);
    if (gSession.GameMode() != 0) {
        const bool counts = FishCounts(species, weight, gSession.tournamentSettings.species,
                                       static_cast<i32>(gSession.tournament.minimumWeight));
        if (!counts || gFishCaughtEnv.PlayerEliminated()) {
            offer.keep = false;
            offer.catchCue = 1;
        } else {
            offer.release = false;
            offer.catchCue = 1;
        }
        return offer;
    }
    offer.catchCue = ofSize ? 2 : 0;
    return offer;
}

void FishCaughtCommand(fishing::Fish* fish, i32 button) {
    if (fish == nullptr) return;
    if (button == kFishCaughtKeep) {
        // In a network tournament the fish is not handed to KeepFish; only the sound plays.
        if (!(gSession.network.inProgress && gSession.GameMode() != 0)) KeepFish(fish, nullptr);
        PlaySoundEffect(3173);
    } else if (button == kFishCaughtRelease) {
        PlaySoundEffect(3174);
        fish->ReleaseCaught();
    }
}

i32 OpenFishCaught(fishing::Fish* fish) {
    if (fish == nullptr) return 0;
    const FishCaughtOffer offer = MakeFishCaughtOffer(fish->species, fish->weight);
    i32 button = RunFishCaughtDialog(fish, offer);
    // Only an offered button counts.
    if ((button == kFishCaughtKeep && !offer.keep) || (button == kFishCaughtRelease && !offer.release))
        button = offer.keep ? kFishCaughtKeep : kFishCaughtRelease;
    FishCaughtCommand(fish, button);
    return button;
}

}  // namespace screens
