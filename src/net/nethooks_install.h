// Wires the network session to the owners that exist: the lake list and the
// lake-select and conditions screens; the lake screens' network calls go to
// the session.
#pragma once

namespace net {

void InstallNetHooks();

}  // namespace net
