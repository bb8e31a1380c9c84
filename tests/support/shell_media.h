// The shell's music, sound set-up, joystick and force feedback for tests:
// each call runs the function a test set (null: nothing; the joystick is
// never idle). The media go in with a front-end loop made with them:
// RunTestMediaLoop() makes that loop the running one, so that its frames, the
// modal dialogs over it, the commands, the preferences and start-up play
// through the test media; RunFreshTestMediaLoop() also clears what earlier
// tests set. A loop the program switches to keeps the game's own media.
#pragma once

#include "app/programloop.h"
#include "app/shellmedia.h"

class TestShellMedia final : public ShellMedia {
public:
    void (*onUpdateMusic)() = nullptr;
    void (*onJoystickPoll)() = nullptr;  // once at each frame's start
    void (*onJoystickReset)() = nullptr;
    u32 (*onJoystickIdleMs)() = nullptr;
    void (*onInitSoundSystem)() = nullptr;
    void (*onFFInitSystem)(win::HWND mainWindow) = nullptr;
    void (*onFFExitSystem)() = nullptr;
    void (*onSetSoundOption)(u32 bit, bool on) = nullptr;
    void (*onSetMusicVolume)(i32 volume) = nullptr;

    void UpdateMusic() const override { Run(onUpdateMusic); }
    void JoystickPoll() const override { Run(onJoystickPoll); }
    void JoystickReset() const override { Run(onJoystickReset); }
    u32 JoystickIdleMs() const override { return onJoystickIdleMs != nullptr ? onJoystickIdleMs() : 0xFFFFFFFFu; }
    void InitSoundSystem() const override { Run(onInitSoundSystem); }
    void FFInitSystem(win::HWND mainWindow) const override {
        if (onFFInitSystem != nullptr) onFFInitSystem(mainWindow);
    }
    void FFExitSystem() const override { Run(onFFExitSystem); }
    void JoystickDispatchButtons() const override {}
    void JoystickTranslateStick() const override {}
    void SetSoundOption(u32 bit, bool on) const override {
        if (onSetSoundOption != nullptr) onSetSoundOption(bit, on);
    }
    void SetMusicVolume(i32 volume) const override {
        if (onSetMusicVolume != nullptr) onSetMusicVolume(volume);
    }

private:
    static void Run(void (*f)()) {
        if (f != nullptr) f();
    }
};
inline TestShellMedia gTestMedia;
// The front-end loop made with the test media; it lives as long as the test
// binary, so a loop left running by one test never dangles in the next.
inline MainProgramLoop gTestMediaLoop{gTestMedia};

// Runs the test media's loop; hands back its media.
inline TestShellMedia& RunTestMediaLoop() {
    CurrentLoop = &gTestMediaLoop;
    return gTestMedia;
}
// The same, cleared.
inline TestShellMedia& RunFreshTestMediaLoop() {
    gTestMedia = TestShellMedia{};
    return RunTestMediaLoop();
}
