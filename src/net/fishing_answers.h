// The fishing objects' questions about the network game: the catch and loss
// messages to the players and the chat line sent when the water is left.
#pragma once

#include "fishing/strike.h"
#include "world/lake.h"

namespace net {

namespace fishing_loop_hooks {
void CloseFishingScreens(i32 mode);
}  // namespace fishing_loop_hooks

void SendToPlayers(const char* text, i32 mode);

}  // namespace net
