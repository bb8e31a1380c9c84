// The joystick's answer that lives above the shell: the menu pop-ups' cursor
// step.
#include "media/controller_answers.h"

#include "app/joystick.h"

namespace menu_game_hooks {

void JoystickMoveCursor() { TheJoystick().MoveCursor(); }

}  // namespace menu_game_hooks
