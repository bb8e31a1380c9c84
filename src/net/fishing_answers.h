// The fishing objects' questions about the network game: the catch's
// network-tournament rule, the catch and loss messages to the players, the
// chat line sent when the water is left and the lake's free-fishing light.
#pragma once

#include "fishing/strike.h"
#include "world/lake.h"

namespace net {

namespace fight_hooks {
bool NetworkTournamentRunning();
}  // namespace fight_hooks
namespace lake_hooks {
bool NetworkFreeFishing();
}  // namespace lake_hooks
namespace fishing_loop_hooks {
void CloseFishingScreens(i32 mode);
}  // namespace fishing_loop_hooks

void SendToPlayers(const char* text, i32 mode);

}  // namespace net
