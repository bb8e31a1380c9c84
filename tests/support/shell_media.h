// The shell's music, sound set-up, joystick and force feedback for tests:
// each call runs the function a test set (null: nothing; the joystick is
// never idle). TestMediaInUse() hands the test media to the shell in place of
// the game's; UseTestShellMedia() also clears what earlier tests set.
#pragma once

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

// The test media in the shell's hands.
inline TestShellMedia& TestMediaInUse() {
    gShellMedia = &gTestMedia;
    return gTestMedia;
}
// The same, cleared.
inline TestShellMedia& UseTestShellMedia() {
    gTestMedia = TestShellMedia{};
    return TestMediaInUse();
}
