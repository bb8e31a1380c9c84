// The fishing objects' questions about the player record and the tournament
// under way: the boat's fishing area, the catch's tournament rule and the
// player's name and experience in the fish's behaviour and messages.
#pragma once

#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/strike.h"

namespace career {

namespace boat_hooks {
bool TournamentBoundary();
i32 CurrentHole();
}  // namespace boat_hooks

i32 ExperienceFor(fishing::FishExperience which);

}  // namespace career
