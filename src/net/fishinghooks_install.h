// The fishing objects' questions about the network game: the catch's
// network-tournament rule, the catch and loss messages to the players, the
// chat line sent when the water is left and the lake's free-fishing light.
#pragma once

namespace net {

void InstallFishingNetHooks();

}  // namespace net
