// The game's joystick controller: one multimedia joystick drives the mouse
// pointer or the arrow keys with its stick, and each of its buttons carries
// one of eleven game actions (select, cancel, the menus, cast, the view and
// the in-game panels). It is polled once per frame by the program loop, its
// actions run from the per-frame interface step, and its button map is kept
// in the settings file under a section named after the joystick
// ("Device", "Button1" .. "Button32").
#pragma once

#include "app/commands.h"
#include "app/gametime.h"
#include "applib/commandids.h"
#include "applib/inputdev.h"
#include "base/hooktable.h"
#include "platform/basetypes.h"

// Rows of the action table; a button's action is one of these.
enum JoystickAction : u32 {
    kJoyNone = 0,
    kJoySelect = 1,
    kJoyCancel = 2,
    kJoyMenus = 3,
    kJoyCast = 4,
    kJoyView = 5,
    kJoyLureCamera = 6,
    kJoyControlPanel = 7,
    kJoyConditions = 8,
    kJoyClock = 9,
    kJoyTacklebox = 10,
    kJoyLiveWell = 11,
};
inline constexpr u32 kJoystickActionCount = 12;  // with row 0
inline constexpr u32 kJoystickMapSize = 32;      // buttons 1..32 in the map

// What the actions ask of the fishing objects that the shell's hooks do not
// answer.
struct JoystickGameHooks {
    // The lake-cursor marker is in its pick mode.
    bool (*MarkerPicking)() = KV_HOOK_REQUIRED(JoystickGameHooks, MarkerPicking);
    // Puts the angler in an action (3: it starts a cast).
    void (*SetCasterAction)(i32 action) = KV_HOOK_REQUIRED(JoystickGameHooks, SetCasterAction);
};
extern JoystickGameHooks gJoystickGameHooks;

class JoystickController : public GSInputDevice {
public:
    // The device record of the type and index, no limit on the activity
    // stopwatch, the default map (button n carries action n for n = 1..11)
    // overlaid with the settings file's. Disabled until Reset finds it
    // enabled. The buttons' commands go to the shell's dispatcher
    // (ExecuteCommand).
    JoystickController(i32 type, i32 index);

    // Re-reads the device, keeps `enabled` only when it was set and the
    // joystick exists with a button, reloads the map; once the menu bar
    // exists, tells the player about a lost joystick (Generic text 14) or
    // an off-centre stick (text 15, switching it off when it stays off
    // centre); last, the menu item.
    void Reset();
    // Once per frame: reads the joystick (a failed read keeps the previous
    // one), clears the processed flag and restarts the activity stopwatch
    // on a change. Nothing while disabled.
    void Poll();
    // At most once per frame after Poll: runs each button's action by the
    // action's mode (on press, or while down).
    void DispatchButtons();
    // The stick as arrow keys (with repeat), select and cancel as the mouse
    // buttons, cancel also as Escape, into the latched input.
    void TranslateStick();
    // Moves the mouse pointer by the stick's deflection beyond the dead
    // zone, inside the main window's client area.
    void MoveCursor();
    // Null: the device's name. Without a name (no joystick) the settings
    // file is left alone.
    void LoadButtonMap(const char* section);
    void SaveButtonMap(const char* section);
    // Check mark of the "&Joystick ON" item by the enabled flag; greyed (and the
    // controller disabled) without a joystick.
    void UpdateJoystickMenuItem();
    // Game milliseconds since the stick or a button last changed.
    u32 IdleMs() { return activity.Elapsed(false); }

    // Fields after the device record.
    u32 action[kJoystickMapSize];  // button n (1-based) carries action[n - 1]
    u32 selectState;               // mouse-button word values: 0, 3 or 9
    u32 cancelState;
    u8 processed;
    u8 enabled;
    GameTimer activity;
    GameTimer repeat;              // since the last arrow key
    bool lastLeftByJoystick;       // the previous frame's joystick-made buttons
    bool lastRightByJoystick;

private:
    void SetDefaultMap();
    void RunAction(u32 row, bool wasDown);
    bool StickOffCentre() const;
};

// The program's controller (device type 0, index 0), made on first use.
JoystickController& TheJoystick();
// The program's stick deflection (-128..128 on x and y) now and at the poll
// before; false, with nothing written, while the joystick is not enabled.
bool ReadStickDeflection(i16 now[2], i16 before[2]);
