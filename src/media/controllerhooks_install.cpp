// The joystick's answers that live above the shell: the menu pop-ups' cursor
// step and the Cast button's cast.
#include "media/controllerhooks_install.h"

#include "app/joystick.h"
#include "applib/menupopup.h"
#include "fishing/caster.h"

void InstallControllerHooks() {
    // The menu pop-ups move the cursor with the stick (the menu's own hooks
    // are installed before this).
    GSMenuGameHooks menuHooks = MenuGameHooks();
    menuHooks.joystickMoveCursor = [] { TheJoystick().MoveCursor(); };
    SetMenuGameHooks(menuHooks);
    // The Cast button starts the angler's cast.
    gJoystickGameHooks.SetCasterAction = [](i32 action) { fishing::SetCasterAction(action); };
}
