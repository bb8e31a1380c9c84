// The joystick's answer that lives above the shell: the menu pop-ups move
// the cursor with the stick.
#pragma once

#include "platform/basetypes.h"
#include "app/joystick.h"

namespace menu_game_hooks {
void JoystickMoveCursor();
}  // namespace menu_game_hooks
