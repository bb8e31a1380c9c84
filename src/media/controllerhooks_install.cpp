// The joystick's answers that live above the shell: the menu pop-ups' cursor
// step and the Cast button's cast.
#include "media/controllerhooks_install.h"

#include "app/joystick.h"
#include "fishing/caster.h"

namespace menu_game_hooks {

void JoystickMoveCursor() { TheJoystick().MoveCursor(); }

}  // namespace menu_game_hooks

namespace joystick_game_hooks {

void SetCasterAction(i32 action) { fishing::SetCasterAction(action); }

}  // namespace joystick_game_hooks
