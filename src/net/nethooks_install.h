// Wires the layers below to the network session: the shell's and the
// tournament's questions about the network game, and the lake screens'
// network calls.
#pragma once

namespace net {

void InstallNetHooks();

}  // namespace net
