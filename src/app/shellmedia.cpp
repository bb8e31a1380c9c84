/*
 * Forwards the shell's calls to the game's own music, sound, joystick and force feedback code. The
 * object holds no data, so one const instance can be shared; only the joystick reset and the force
 * feedback shutdown do more than forward.
 */
#include "app/shellmedia.h"

#include "app/forcefeedback.h"
#include "app/gamesound.h"
#include "app/joystick.h"
#include "app/shellsettings.h"
#include "platform/win/modules.h"

// The leading :: picks the free function; without it the name would find this method, which would
// call itself without end.
void ShellMedia::UpdateMusic() const { ::UpdateMusic(); }
void ShellMedia::JoystickPoll() const { TheJoystick().Poll(); }

void ShellMedia::JoystickReset() const {
    JoystickController& joystick = TheJoystick();
    joystick.enabled = gShellSettings.joystickEnabled ? 1 : 0;
    joystick.Reset();
    gShellSettings.joystickEnabled = joystick.enabled != 0;
}

u32 ShellMedia::JoystickIdleMs() const { return TheJoystick().IdleMs(); }
void ShellMedia::InitSoundSystem() const { ::InitSoundSystem(); }
void ShellMedia::FFInitSystem(win::HWND) const { FF_InitSystem(win::GetModuleHandleA(nullptr)); }

void ShellMedia::FFExitSystem() const {
    FF_ExitSystem();
    TheJoystick().SaveButtonMap(nullptr);
}

void ShellMedia::JoystickDispatchButtons() const { TheJoystick().DispatchButtons(); }
void ShellMedia::JoystickTranslateStick() const { TheJoystick().TranslateStick(); }
void ShellMedia::SetSoundOption(u32 bit, bool on) const { ::SetSoundOption(bit, on); }
void ShellMedia::SetMusicVolume(i32 volume) const { ::SetMusicVolume(volume); }

const ShellMedia& GameShellMedia() {
    static const ShellMedia media;
    return media;
}
