// What the game shell calls of the subsystems built on it (lake world, sound
// and controllers, screens, careers, network): one set of function pointers
// per subsystem, installed by those layers at start-up; tests install fakes.
#pragma once

#include "platform/basetypes.h"

class GSPalette;

// Every entry starts as a no-op that answers 0 or false; an entry is never
// null (assign a whole default-made struct to go back to the no-ops).

struct AppWorldHooks {
    // Begin and end a 3D frame on the main view (nested calls count); the
    // end composes the interface windows onto the 3D image and presents it.
    void (*Begin3DFrame)(i32 flags) = [](i32) {};
    void (*End3DFrame)() = [] {};
    // Hands a palette (not null, the caller's) to the view (null: the main
    // view); mode -1.
    void (*ApplyPaletteToView)(void* view, const GSPalette* palette, i32 mode) = [](void*, const GSPalette*,
                                                                                     i32) {};
    // Sets the mouse cursor: (0, 0) the default one, (-1, -1) refreshes it;
    // returns the previous kind.
    i32 (*SetGameCursor)(i32 kind, i32 value) = [](i32, i32) { return 0; };
    // The integrity field of the current lake's record (1234321 after a
    // checksum mismatch); 0 when no lake record is loaded.
    i32 (*LakeDataIntegrity)() = [] { return 0; };
    // Clears the current lake's record pointer.
    void (*ClearLakeData)() = [] {};
};

struct AppMediaHooks {
    // Per-frame music choice and sound-device update.
    void (*UpdateMusic)() = [] {};
    void (*SoundUpdateAll)() = [] {};
    // The joystick controller's per-frame poll.
    void (*JoystickPoll)() = [] {};
};

struct AppScreenHooks {
    // The control panel's per-frame step.
    void (*SimPanelUpdate)() = [] {};
};

struct AppCareerHooks {};

struct AppNetHooks {
    // A network game is in progress (the network-game flag).
    bool (*NetworkGameInProgress)() = [] { return false; };
};

inline AppWorldHooks gWorldHooks;
inline AppMediaHooks gMediaHooks;
inline AppScreenHooks gScreenHooks;
inline AppCareerHooks gCareerHooks;
inline AppNetHooks gNetHooks;
