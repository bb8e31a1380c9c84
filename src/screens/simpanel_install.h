#pragma once

namespace screens {

// Puts the control panel, the live well, the fish-caught rules and the pro
// tips into the fishing layer's and the shell's hooks.
void InstallSimPanelHooks();

}  // namespace screens
