// What the game shell calls of the subsystems above it, one struct of
// function pointers per subsystem. Every entry starts as a no-op (or a
// neutral answer); the later layers install theirs at start-up and tests
// install fakes. Entries are named after the routine they stand for.
#pragma once

#include "platform/basetypes.h"

// The lake world and scene.
struct AppWorldHooks {
    void (*ApplyLakePalette)() = [] {};
    void (*Setup3DView)() = [] {};
    // Cursor kind and second value; the previous kind.
    i32 (*SetGameCursor)(i32 kind, i32 value) = [](i32, i32) { return 0; };
    // The current lake's name; null when no lake is loaded.
    const char* (*LakeName)() = []() -> const char* { return nullptr; };
    // Whether the fishing or navigation loop is the current loop.
    bool (*SceneLoopCurrent)() = [] { return false; };
};

// The fishing simulation.
struct AppFishingHooks {
    // The angler's action state (non-zero while it acts).
    i32 (*CasterActionState)() = [] { return 0; };
};

// Sound, music, movies and controllers.
struct AppMediaHooks {
    void (*CloseSoundDevices)() = [] {};
    // Sound id, or -1 for every sound.
    void (*StopSound)(i32 id) = [](i32) {};
    // Device or -1; pause (true) or resume.
    void (*PauseSound)(i32 device, bool pause) = [](i32, bool) {};
    void (*StopMovies)() = [] {};
    // Milliseconds since the joystick controller last saw activity.
    u32 (*JoystickIdleMs)() = [] { return 0xFFFFFFFFu; };
    void (*JoystickReset)() = [] {};
};

// Game screens and panels.
struct AppScreenHooks {
    // Text id, buttons 1..3, check-box id (0 none); 1 first button, 0
    // second, 2 third, or'ed with 0x100000 when the box was ticked.
    i32 (*ShowGenericMessage)(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) =
        [](i32, i32, i32, i32, i32) { return 1; };
    void (*LayoutControlPanel)() = [] {};
    // Height in pixels of the control panel (0 when it is not loaded).
    i32 (*ControlPanelHeight)() = [] { return 0; };
};

// Tournaments, careers and saved games.
struct AppCareerHooks {};

// Networking and multiplayer.
struct AppNetHooks {};

extern AppWorldHooks gWorldHooks;
extern AppFishingHooks gFishingHooks;
extern AppMediaHooks gMediaHooks;
extern AppScreenHooks gScreenHooks;
extern AppCareerHooks gCareerHooks;
extern AppNetHooks gNetHooks;
