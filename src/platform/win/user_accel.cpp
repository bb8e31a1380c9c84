// Keyboard accelerators: tables compiled into a module and registered with
// the layer, loaded by name or number, and the translation of key messages
// into commands.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace user {
namespace {

// Handles are 0x70000 + serial: a serial is given once per registered table
// and never again, and a handle is checked against the tables.
FixedResources<std::vector<ACCEL>>& TheTables() {
    static FixedResources<std::vector<ACCEL>> tables(0x70000);
    return tables;
}

const std::vector<ACCEL>* FindByHandle(HACCEL handle) {
    return TheTables().BySerial(TheTables().SerialOf(handle));
}

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace
}  // namespace user

using namespace user;

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    const int serial = TheTables().Serial(instance, name);
    if (serial == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HACCEL>(TheTables().HandleValue(serial));
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    const std::vector<ACCEL>* entries = FindByHandle(table);
    if (!entries) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (!Check(window) || !msg) return 0;
    const UINT m = msg->message;
    const bool virtualKey = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    if (!virtualKey && m != WM_CHAR && m != WM_SYSCHAR) return 0;
    const bool alt = Down(VK_MENU);
    BYTE held = alt ? FALT : 0;
    if (virtualKey) {
        if (Down(VK_SHIFT)) held |= FSHIFT;
        if (Down(VK_CONTROL)) held |= FCONTROL;
    }
    constexpr BYTE kModifiers = FSHIFT | FCONTROL | FALT;
    for (const ACCEL& entry : *entries) {
        if (((entry.fVirt & FVIRTKEY) != 0) != virtualKey || entry.key != msg->wParam) continue;
        const BYTE wanted = virtualKey ? (entry.fVirt & kModifiers) : (entry.fVirt & FALT);
        if (wanted != held) continue;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace layer {

bool RegisterAcceleratorResource(HMODULE module, LPCSTR name, const std::vector<ACCEL>& entries) {
    if (!name || entries.empty()) return false;
    TheTables().Put(module, name, entries);
    return true;
}

}  // namespace layer
}  // namespace win
