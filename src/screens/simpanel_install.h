#pragma once

#include "screens/protips.h"

namespace screens {

// Puts the control panel, the live well, the fish-caught rules and the pro
// tips into the fishing layer's and the shell's hooks.
void InstallSimPanelHooks();

// The situation on the water that chooses a pro tip: the lake's weather and
// clock, the depth under the boat, its motor, the lure, the lake's fish and
// species, and the game.
ProTipSituation CurrentProTipSituation();
// Plays a pro-tip clip in the video dialog, or its sound alone under the
// preference "ProTipAudioOnly"; whether it played.
bool PlayProTipClip(const char* path);
// F4: the boat's position in a message box.
void ShowBoatPositionMessage();

}  // namespace screens
