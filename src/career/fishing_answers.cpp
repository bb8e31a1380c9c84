#include "career/fishing_answers.h"

#include "career/player.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/strike.h"

namespace career {


// Where each of the fish's experience readings lies among the player's
// eight values (the lake-select sliders' order): the splash scare the first,
// the hook set the third, the strike rolls the fourth, the fight the eighth.
i32 ExperienceFor(fishing::FishExperience which) {
    u32 index = 0;
    switch (which) {
        case fishing::FishExperience::kSplash: index = 0; break;
        case fishing::FishExperience::kHookSet: index = 2; break;
        case fishing::FishExperience::kStrike: index = 3; break;
        case fishing::FishExperience::kFight: index = 7; break;
    }
    // The record keeps them as 16-bit words that the fish read signed.
    return static_cast<i16>(gPlayer.experience[index]);
}




namespace boat_hooks {


bool TournamentBoundary() { return gTournament.Running() && gTournament.atHole != 0; }

i32 CurrentHole() { return static_cast<i32>(gTournament.currentHole); }

}  // namespace boat_hooks


}  // namespace career
