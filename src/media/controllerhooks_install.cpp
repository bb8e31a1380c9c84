// The shell's way to the joystick controller and to force feedback.
#include "media/controllerhooks_install.h"

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/menupopup.h"
#include "media/forcefeedback.h"
#include "media/joystick.h"
#include "fishing/caster.h"
#include "fishing/fishingmedia.h"
#include "platform/win/modules.h"

namespace {

// The joystick preference is the controller's enabled flag: it goes in at
// each reset, and comes back when the controller switched itself off.
void ResetJoystick() {
    JoystickController& joystick = TheJoystick();
    joystick.enabled = gShellSettings.joystickEnabled ? 1 : 0;
    joystick.Reset();
    gShellSettings.joystickEnabled = joystick.enabled != 0;
}

}  // namespace

void InstallControllerHooks() {
    // The menu pop-ups move the cursor with the stick (the menu's own hooks
    // are installed before this).
    GSMenuGameHooks menuHooks = MenuGameHooks();
    menuHooks.joystickMoveCursor = [] { TheJoystick().MoveCursor(); };
    SetMenuGameHooks(menuHooks);
    gMediaHooks.JoystickPoll = [] { TheJoystick().Poll(); };
    gMediaHooks.JoystickReset = ResetJoystick;
    gMediaHooks.JoystickIdleMs = [] { return TheJoystick().IdleMs(); };
    gMediaHooks.JoystickDispatchButtons = [] { TheJoystick().DispatchButtons(); };
    gMediaHooks.JoystickTranslateStick = [] { TheJoystick().TranslateStick(); };
    gMediaHooks.FFInitSystem = [](win::HWND) { FF_InitSystem(win::GetModuleHandleA(nullptr)); };
    // Shutdown: force feedback stops, and the joystick's button map is
    // written as the program leaves.
    gMediaHooks.FFExitSystem = [] {
        FF_ExitSystem();
        TheJoystick().SaveButtonMap(nullptr);
    };
    // The rod's spring and the engine's rumble, and the marker's pointer.
    fishing::gFishingMedia.FFStartRampEffect = [] { FF_StartRampEffect(); };
    fishing::gFishingMedia.FFUpdateEngineEffect = [](i32 level, i32 steer, i32 flag) {
        FF_UpdateEngineEffect(level, steer, flag != 0);
    };
    fishing::gFishingMedia.JoystickMoveCursor = [] { TheJoystick().MoveCursor(); };
    // The Cast button starts the angler's cast.
    gJoystickGameHooks.SetCasterAction = [](i32 action) { fishing::SetCasterAction(action); };
}
