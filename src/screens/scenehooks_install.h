// The answers of the screens, the control panel and the joystick to the
// scene's and the fishing objects' hooks: the wakes of the player's and the
// other players' boats drawn in each frame, the control panel's stop, and
// the joystick as the angler's aim and the rod's control.
#pragma once

namespace screens {

void InstallSceneControlHooks();

}  // namespace screens
