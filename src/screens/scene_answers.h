// The answers of the screens, the control panel and the joystick to the
// scene's and the fishing objects' hooks: the wakes of the player's and the
// other players' boats drawn in each frame, the control panel's stop, and
// the joystick as the angler's aim and the rod's control.
#pragma once

#include "app/joystick.h"
#include "fishing/caster.h"

namespace screens {

namespace caster_hooks {
void JoystickAxes(i32* x, i32* y);
}  // namespace caster_hooks
namespace joystick_game_hooks {
bool MarkerPicking();
}  // namespace joystick_game_hooks

void PanelStop();

void DrawWakes(GS3DBuffer* buffer);

}  // namespace screens
