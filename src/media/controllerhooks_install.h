// The joystick's answers that live above the shell: the menu pop-ups move
// the cursor with the stick, and the Cast button starts the angler's cast.
#pragma once

#include "platform/basetypes.h"
#include "app/joystick.h"

namespace menu_game_hooks {
void JoystickMoveCursor();
}  // namespace menu_game_hooks

namespace joystick_game_hooks {
void SetCasterAction(i32 action);
}  // namespace joystick_game_hooks
