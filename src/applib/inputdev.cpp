// Input devices.
#include "applib/inputdev.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "applib/app.h"
#include "base/strings.h"
#include "platform/mm/joystick.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/user.h"

using namespace win;

namespace {

// Fills controller records from the key state and the joystick driver. Init clears a record, then
// sets its button count, name and key map by type; Poll uses that map to turn hardware state into
// stick, axis and button values. KeepPrevious saves the old values before new ones go in, so a
// caller finds a fresh press by comparing buttons with previousButtons. The registry helpers serve
// the joystick's name, and MessageBoxF stands apart from the devices.
constexpr u32 kMessageBoxTextSize = 1024;

// Bit 0x8000 is the down bit in both calls, so a key counts as down when either reports it. Key 0
// marks an unmapped button and reads as up.
bool KeyDown(int key) { return key != 0 && ((GetAsyncKeyState(key) | GetKeyState(key)) & 0x8000) != 0; }

// The slot count is tested first; a slot without a working joystick then fails in joyGetDevCaps.
bool JoystickCaps(u32 index, JOYCAPSA* caps) {
    return index < joyGetNumDevs() && joyGetDevCaps(index, caps, sizeof(JOYCAPSA)) == JOYERR_NOERROR;
}

// Copies at most 127 characters; false for an empty text.
bool TakeName(char* name, const char* text) {
    // On false the name is untouched, which lets Init try its next source.
    if (text == nullptr || text[0] == '\0') return false;
    StrNCopy(name, text, GSINPUT_NAME_SIZE - 1);
    name[GSINPUT_NAME_SIZE - 1] = '\0';
    return true;
}

// A string value of a key below HKEY_LOCAL_MACHINE into out (size bytes,
// always terminated); false when the key or value cannot be read.
bool ReadMachineString(const char* keyPath, const char* valueName, char* out, DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    // One byte is held back for the terminator, since a registry string may be stored without one.
    // A value longer than size - 1 makes the query fail, and the result is false.
    DWORD bytes = size - 1;
    const LONG r = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return false;
    out[bytes < size ? bytes : size - 1] = '\0';
    return true;
}

}  // namespace

GSInputDevice::GSInputDevice(i32 deviceType, i32 deviceIndex) { Init(deviceType, deviceIndex); }

void GSInputDevice::Init(i32 deviceType, i32 deviceIndex) {
    type = 0;
    buttonCount = 0;
    std::memset(name, 0, sizeof name);
    index = 0;
    x = 0;
    y = 0;
    xAxis = 0;
    yAxis = 0;
    std::memset(buttons, 0, sizeof buttons);
    previousX = 0;
    previousY = 0;
    previousXAxis = 0;
    previousYAxis = 0;
    std::memset(previousButtons, 0, sizeof previousButtons);
    std::memset(keyMap, 0, sizeof keyMap);

    switch (deviceType) {
        case GSINPUT_KEYBOARD: {
            type = deviceType;
            index = static_cast<u32>(deviceIndex);
            buttonCount = 8;
            std::snprintf(name, sizeof name, "Keyboard #%d", deviceIndex);
            // Four directions and five buttons are mapped. The last three map entries stay 0, so
            // buttons 5 to 7 read as up although buttonCount is 8.
            const u8 keys[9] = {VK_UP,    VK_DOWN,    VK_LEFT,  VK_RIGHT, VK_SPACE,
                                VK_RETURN, VK_CONTROL, VK_SHIFT, VK_MENU};
            std::memcpy(keyMap, keys, sizeof keys);
            break;
        }
        case GSINPUT_MOUSE:
            type = deviceType;
            index = static_cast<u32>(deviceIndex);
            buttonCount = 2;
            std::snprintf(name, sizeof name, "Mouse #%d", deviceIndex);
            keyMap[4] = 0;
            keyMap[5] = 1;
            break;
        case GSINPUT_JOYSTICK: {
            index = static_cast<u32>(deviceIndex);
            JOYCAPSA caps{};
            // The type needs no assignment here, as the 0 set above is GSINPUT_JOYSTICK. When no
            // joystick answers, the record keeps an empty name and no buttons.
            if (deviceIndex < 0 || !JoystickCaps(index, &caps)) break;
            buttonCount = static_cast<i32>(caps.wNumButtons < 8 ? caps.wNumButtons : 8);
            // Tries the registry name, then szOEMVxD, then szPname. GetJoystickOemName reads the
            // index from this record, so index must be set before the call.
            if (!TakeName(name, GetJoystickOemName(this)) && !TakeName(name, caps.szOEMVxD))
                TakeName(name, caps.szPname);
            for (i32 i = 0; i < GSINPUT_MAX_BUTTONS; ++i) keyMap[4 + i] = static_cast<u8>(i);
            break;
        }
        default: break;
    }
}

void GSInputDevice::KeepPrevious() {
    previousX = x;
    previousY = y;
    previousXAxis = xAxis;
    previousYAxis = yAxis;
    std::memcpy(previousButtons, buttons, sizeof buttons);
}

void GSInputDevice::Poll() {
    if (type == GSINPUT_KEYBOARD) {
        KeepPrevious();
        const i32 up = KeyDown(keyMap[0]) ? 1 : 0;
        const i32 down = KeyDown(keyMap[1]) ? 1 : 0;
        const i32 left = KeyDown(keyMap[2]) ? 1 : 0;
        const i32 right = KeyDown(keyMap[3]) ? 1 : 0;
        // Opposite keys cancel: left and right together give 1 - 1 = 0 and the centre, while right
        // alone gives 128 and 0xFFFF.
        xAxis = static_cast<i16>((right - left) * 128);
        yAxis = static_cast<i16>((down - up) * 128);
        x = xAxis == 0 ? 0x8000u : (xAxis < 0 ? 0u : 0xFFFFu);
        y = yAxis == 0 ? 0x8000u : (yAxis < 0 ? 0u : 0xFFFFu);
        for (i32 i = 0; i < GSINPUT_MAX_BUTTONS; ++i) buttons[i] = KeyDown(keyMap[4 + i]) ? 1 : 0;
    } else if (type == GSINPUT_JOYSTICK) {
        JOYINFO info{};
        // A failed read returns before KeepPrevious, so current and previous values both stay as
        // they were.
        if (joyGetPos(index, &info) != JOYERR_NOERROR) return;
        KeepPrevious();
        x = info.wXpos;
        y = info.wYpos;
        // An arithmetic shift of the 32-bit difference: 0 gives -128, 65535 gives 128.
        xAxis = static_cast<i16>(static_cast<i32>(x - 0x7FFFu) >> 8);
        // The unsigned difference wraps below 0x7FFF and the cast makes it negative: 0x7FFE gives
        // -1, which shifts to -1.
        yAxis = static_cast<i16>(static_cast<i32>(y - 0x7FFFu) >> 8);
        for (i32 i = 0; i < GSINPUT_MAX_BUTTONS; ++i) {
            if (i >= buttonCount) {
                buttons[i] = 0;
                continue;
            }
            // A map entry outside the joystick's button range falls back to the button's own
            // number.
            const u32 bit = keyMap[4 + i] < buttonCount ? keyMap[4 + i] : static_cast<u32>(i);
            buttons[i] = static_cast<u8>((info.wButtons >> bit) & 1u);
        }
    }
}

bool InputDeviceExists(i32 type, i32 index) {
    if (type == GSINPUT_KEYBOARD || type == GSINPUT_MOUSE) return true;
    if (type != GSINPUT_JOYSTICK || index < 0) return false;
    JOYCAPSA caps{};
    return JoystickCaps(static_cast<u32>(index), &caps);
}

const char* GetJoystickOemName(const GSInputDevice* device) {
    static char oemName[256];
    if (device == nullptr) return nullptr;
    JOYCAPSA caps{};
    if (!JoystickCaps(device->index, &caps)) return nullptr;
    char key[512];
    char value[64];
    char oemKey[256];
    std::snprintf(key, sizeof key, "%s\\%s\\%s", "System\\CurrentControlSet\\Control\\MediaResources\\Joystick",
                  caps.szRegKey, "CurrentJoystickSettings");
    // The value names count from 1, so index 0 reads Joystick1OEMName. Its text names the subkey
    // below OEM that holds the product name.
    std::snprintf(value, sizeof value, "Joystick%u%s", device->index + 1, "OEMName");
    if (!ReadMachineString(key, value, oemKey, sizeof oemKey)) return nullptr;
    std::snprintf(key, sizeof key, "%s\\%s",
                  "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM", oemKey);
    if (!ReadMachineString(key, "OEMName", oemName, sizeof oemName)) return nullptr;
    // The next successful call overwrites this buffer; Init copies it at once through TakeName.
    return oemName;
}

int MessageBoxF(UINT style, const char* caption, const char* format, ...) {
    // Bounded: a long text is cut to the buffer.
    static char text[kMessageBoxTextSize];
    va_list args;
    va_start(args, format);
    if (format != nullptr)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = '\0';
    va_end(args);
    return MessageBoxA(gApp.mainWindow, text, caption, style);
}
