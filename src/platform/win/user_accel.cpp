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

// Handles are kHandleBase + serial: a serial is given once per registered
// table and never again, and a handle is checked against the tables.
constexpr std::uintptr_t kHandleBase = 0x70000;

struct Table {
    int serial = 0;
    std::vector<ACCEL> entries;
};

struct Tables {
    std::map<std::pair<std::uintptr_t, std::string>, Table> byName;
    std::map<int, const Table*> bySerial;
    int nextSerial = 1;
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

const Table* FindByHandle(HACCEL handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value <= kHandleBase) return nullptr;
    const auto found = TheTables().bySerial.find(static_cast<int>(value - kHandleBase));
    return found == TheTables().bySerial.end() ? nullptr : found->second;
}

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace
}  // namespace user

using namespace user;

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    const auto found = name ? TheTables().byName.find({ResourceModuleKey(instance), ResourceNameKey(name)})
                            : TheTables().byName.end();
    if (found == TheTables().byName.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HACCEL>(kHandleBase + static_cast<std::uintptr_t>(found->second.serial));
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    const Table* t = FindByHandle(table);
    if (!t) {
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
    for (const ACCEL& entry : t->entries) {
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
    Tables& tables = TheTables();
    Table& table = tables.byName[{ResourceModuleKey(module), ResourceNameKey(name)}];
    if (table.serial == 0) {
        table.serial = tables.nextSerial++;
        tables.bySerial[table.serial] = &table;
    }
    table.entries = entries;
    return true;
}

}  // namespace layer
}  // namespace win
