// The fishing objects' questions about the player record and the tournament
// under way: the boat's fishing area, the catch's tournament rule and the
// player's name and experience in the fish's behaviour and messages.
#pragma once

namespace career {

void InstallFishingCareerHooks();

}  // namespace career
