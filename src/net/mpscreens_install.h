// Wires the chat window, the "Messages" window, the multiplayer set-up
// screens and the master list to the shell, the front end and the network
// session.
#pragma once

namespace net {

void InstallMultiplayerScreens();
// The chat's view of the session alone: the player table, the local id and
// sending (part of InstallMultiplayerScreens).
void InstallChatSessionHooks();

}  // namespace net
