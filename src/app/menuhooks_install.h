// The menu pop-ups' hooks into the game: they draw through the 3D layer and
// read the game's state.
#pragma once

// Installs them afresh (the joystick's cursor step is added by the
// controller's install, after this).
void InstallMenuGameHooks();
