// The tackle box's hooks.
#pragma once

namespace career {

// The tackle box's own hooks.
void InstallTackleBoxHooks();

}  // namespace career
