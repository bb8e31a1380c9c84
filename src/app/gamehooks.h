// What the game shell calls of the subsystems built on it (lake world,
// fishing, sound and controllers, screens, careers, network): one struct of
// function pointers per subsystem, installed by those layers at start-up;
// tests install fakes. Entries are named after the routine they stand for.
#pragma once

#include "platform/basetypes.h"

class GSBuffer;
class GSInterface;
class GSPalette;
class ProgInterface;

// Every entry starts as a no-op that answers 0, false or null; an entry is
// never null (assign a whole default-made struct to go back to the no-ops).

struct AppWorldHooks {
    // Begin and end a 3D frame on the main view (nested calls count); the
    // end composes the interface windows onto the 3D image and presents it.
    void (*Begin3DFrame)(i32 flags) = [](i32) {};
    void (*End3DFrame)() = [] {};
    // Hands a palette (not null, the caller's) to the view (null: the main
    // view); mode -1.
    void (*ApplyPaletteToView)(void* view, const GSPalette* palette, i32 mode) = [](void*, const GSPalette*,
                                                                                     i32) {};
    void (*ApplyLakePalette)() = [] {};
    void (*Setup3DView)() = [] {};
    // Draws (or hides) an interface window's buffer (not null) on the 3D
    // view at the scale x, y.
    void (*DrawInterfaceOn3DView)(GSBuffer* buffer, i32 x, i32 y) = [](GSBuffer*, i32, i32) {};
    // Sets the mouse cursor: (0, 0) the default one, (-1, -1) refreshes it;
    // returns the previous kind.
    i32 (*SetGameCursor)(i32 kind, i32 value) = [](i32, i32) { return 0; };
    // The integrity field of the current lake's record (1234321 after a
    // checksum mismatch); 0 when no lake record is loaded.
    i32 (*LakeDataIntegrity)() = [] { return 0; };
    // Clears the current lake's record pointer.
    void (*ClearLakeData)() = [] {};
    // The current lake's name; null when no lake is loaded.
    const char* (*LakeName)() = []() -> const char* { return nullptr; };
    // Whether the fishing or navigation loop is the current loop.
    bool (*SceneLoopCurrent)() = [] { return false; };
};

struct AppFishingHooks {
    // The angler's action state (non-zero while it acts).
    i32 (*CasterActionState)() = [] { return 0; };
    // Whether the cast marker exists, and putting the mouse on it (the view
    // centre when it is off view).
    bool (*CastMarkerExists)() = [] { return false; };
    void (*PlaceCursorOnMarker)() = [] {};
};

struct AppMediaHooks {
    // Per-frame music choice and sound-device update.
    void (*UpdateMusic)() = [] {};
    void (*SoundUpdateAll)() = [] {};
    void (*CloseSoundDevices)() = [] {};
    // Sound id, or -1 for every sound.
    void (*StopSound)(i32 id) = [](i32) {};
    // Device or -1; pause (true) or resume.
    void (*PauseSound)(i32 device, bool pause) = [](i32, bool) {};
    void (*StopMovies)() = [] {};
    // The joystick controller's per-frame poll, its reset, and the
    // milliseconds since it last saw activity.
    void (*JoystickPoll)() = [] {};
    void (*JoystickReset)() = [] {};
    u32 (*JoystickIdleMs)() = [] { return 0xFFFFFFFFu; };
    // The joystick's buttons as commands, and its stick as arrow-key codes
    // (37-40) in the input state.
    void (*JoystickDispatchButtons)() = [] {};
    void (*JoystickTranslateStick)() = [] {};
};

struct AppScreenHooks {
    // The control panel's per-frame step.
    void (*SimPanelUpdate)() = [] {};
    // Text id, buttons 1..3, check-box id (0 none); 1 first button, 0
    // second, 2 third, or'ed with 0x100000 when the box was ticked.
    i32 (*ShowGenericMessage)(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) =
        [](i32, i32, i32, i32, i32) { return 1; };
    void (*LayoutControlPanel)() = [] {};
    // Height in pixels of the control panel (0 when it is not loaded).
    i32 (*ControlPanelHeight)() = [] { return 0; };
    // The control panel's interface (not owned); null when it is not loaded.
    // Its height is 0 while the panel is hidden.
    GSInterface* (*ControlPanelInterface)() = []() -> GSInterface* { return nullptr; };
    // Builds the generic message box's interface (id 1000998; the caller
    // owns it); null when it cannot be built.
    ProgInterface* (*BuildGenericMessageInterface)() = []() -> ProgInterface* { return nullptr; };
    // The generic message box's palette (not owned); null when none.
    const GSPalette* (*GenericPalette)() = []() -> const GSPalette* { return nullptr; };
};

struct AppCareerHooks {
    // Closes the hall-of-fame screen when it is up.
    void (*CloseHallOfFame)() = [] {};
};

struct AppNetHooks {
    // A network game is in progress (the network-game flag).
    bool (*NetworkGameInProgress)() = [] { return false; };
    // The network game's per-frame step and the chat window's.
    void (*PumpNetworkGame)() = [] {};
    void (*UpdateMessagesWindow)() = [] {};
};

extern AppWorldHooks gWorldHooks;
extern AppFishingHooks gFishingHooks;
extern AppMediaHooks gMediaHooks;
extern AppScreenHooks gScreenHooks;
extern AppCareerHooks gCareerHooks;
extern AppNetHooks gNetHooks;
