// The lake screens' and career screens' entries that reach the network game.
#pragma once

namespace net {

void InstallScreenWiring();

}  // namespace net
