// Input devices: a keyboard, a mouse or a multimedia joystick presented as one
// kind of game controller with two axes, up to eight buttons and a display
// name. The game's joystick controller enumerates devices by type and index
// and polls them once per frame; the keyboard stands in for a joystick with
// the arrow keys as the stick.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

inline constexpr i32 GSINPUT_JOYSTICK = 0;
inline constexpr i32 GSINPUT_KEYBOARD = 1;
inline constexpr i32 GSINPUT_MOUSE = 2;

inline constexpr u32 GSINPUT_NAME_SIZE = 128;
inline constexpr i32 GSINPUT_MAX_BUTTONS = 8;

class GSInputDevice {
public:
    GSInputDevice(i32 type, i32 index);
    // Clears the record and fills it by type (other types: an empty record).
    void Init(i32 type, i32 index);
    // Reads the current state (keyboard and joystick; a mouse is not polled).
    void Poll();

    // Fields, in order.
    i32 type;                      // GSINPUT_*
    i32 buttonCount;               // keyboard 8, mouse 2, joystick its count (at most 8)
    char name[GSINPUT_NAME_SIZE];  // "Keyboard #%d", "Mouse #%d" or the joystick's name
    u32 index;                     // device number within its type
    u32 x;                         // stick position 0..65535, centre 0x8000
    u32 y;
    i16 xAxis;                     // deflection -128..128
    i16 yAxis;
    u8 buttons[GSINPUT_MAX_BUTTONS];  // 1 while down
    u32 previousX;                 // the same as of the poll before
    u32 previousY;
    i16 previousXAxis;
    i16 previousYAxis;
    u8 previousButtons[GSINPUT_MAX_BUTTONS];
    // Keyboard: virtual keys for up, down, left, right, then the buttons.
    // Joystick and mouse: from byte 4 on, the hardware button of each button.
    u8 keyMap[12];

private:
    void KeepPrevious();
};

// Keyboard and mouse always exist; a joystick when the driver has the slot
// and a joystick answers there.
bool InputDeviceExists(i32 type, i32 index);
// The joystick's product name as its driver registered it (a static buffer),
// or null.
const char* GetJoystickOemName(const GSInputDevice* device);
