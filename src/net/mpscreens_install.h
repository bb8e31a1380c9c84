// Wires the chat window, the "Messages" window, the multiplayer set-up
// screens and the master list to the shell, the front end and the network
// session.
#pragma once

namespace net {

void InstallMultiplayerScreens();

}  // namespace net
