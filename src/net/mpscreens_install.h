// Wires the shell, the career screens and the save screen to the chat
// window, the "Messages" window and the multiplayer set-up screens.
#pragma once

namespace net {

void InstallMultiplayerScreens();

}  // namespace net
