// The music, the sound set-up and its options, the joystick and force
// feedback as the shell uses them. The base class is the game's own: the
// sound set-up (app/gamesound.h), the joystick controller (app/joystick.h)
// and force feedback (app/forcefeedback.h). A test derives from it and hands
// its own to the loop it makes (app/programloop.h).
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class ShellMedia {
public:
    virtual ~ShellMedia() = default;
    // The per-frame music choice.
    virtual void UpdateMusic() const;
    // The joystick controller's per-frame poll, its reset (the joystick
    // preference goes in, and comes back when the controller switched itself
    // off), and the milliseconds since it last saw activity.
    virtual void JoystickPoll() const;
    virtual void JoystickReset() const;
    virtual u32 JoystickIdleMs() const;
    // The first call creates the sound devices and opens the music; every
    // call counts the music tracks and loads the default cues.
    virtual void InitSoundSystem() const;
    // Force feedback on the main window; at shutdown force feedback stops and
    // the joystick's button map is written.
    virtual void FFInitSystem(win::HWND mainWindow) const;
    virtual void FFExitSystem() const;
    // The joystick's buttons as commands, and its stick as arrow-key codes
    // (37-40) in the input state.
    virtual void JoystickDispatchButtons() const;
    virtual void JoystickTranslateStick() const;
    // Sets one bit of the sound options (sound/soundstate.h) on or off, with
    // its menu check and the music.
    virtual void SetSoundOption(u32 bit, bool on) const;
    // Sets the music volume, 1..10, with its menu checks.
    virtual void SetMusicVolume(i32 volume) const;
};
// The game's own.
const ShellMedia& GameShellMedia();
