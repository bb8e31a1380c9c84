// Joysticks of the multimedia library over the host's joystick slots, and
// the registry entries that name them.
#include "platform/mm/joystick.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host_headless.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/registry.h"

namespace win {

namespace {

// Slots, not plugged sticks: joyGetNumDevs reports all 16, and an empty one answers
// JOYERR_UNPLUGGED.
constexpr UINT kSlots = 16;
constexpr char kRegKey[] = "DINPUT.DLL";
constexpr char kSettingsKey[] = "System\\CurrentControlSet\\Control\\MediaResources\\Joystick";
constexpr char kOemKey[] = "System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM";

// Cuts the text to fit and always terminates it: 40 characters into 32 bytes leave 31 and the
// null. `size` must be at least 1, or size - 1 wraps round.
void CopyText(char* out, std::size_t size, const std::string& text) {
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// Sets a text value unless it already holds that text.
void KeepValue(const std::string& keyPath, const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    char held[512] = {};
    DWORD type = 0;
    // One byte less than the buffer, so the zeroed last byte ends the text even if the stored
    // value has no null. A longer value makes the query fail and is written again.
    DWORD size = sizeof held - 1;
    const bool same = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(held), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ && text == held;
    if (!same)
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

// Writes the two steps by which a program finds a stick's name. For slot 0 with ids 0x1234 and
// 0x00AB, Joystick1OEMName (counted from 1) under CurrentJoystickSettings holds
// "VID_1234&PID_00AB", and the OEM key of that name holds the readable name in OEMName.
void PublishName(UINT slot, const host::JoystickInfo& info) {
    char oem[32];
    std::snprintf(oem, sizeof oem, "VID_%04X&PID_%04X", info.manufacturerId, info.productId);
    char value[32];
    std::snprintf(value, sizeof value, "Joystick%uOEMName", slot + 1);
    KeepValue(std::string(kSettingsKey) + "\\" + kRegKey + "\\CurrentJoystickSettings", value, oem);
    KeepValue(std::string(kOemKey) + "\\" + oem, "OEMName", info.name);
}

}  // namespace

UINT joyGetNumDevs() { return kSlots; }

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
    if (!caps || size < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
    if (id >= kSlots) return JOYERR_PARMS;
    host::JoystickInfo info;
    if (!host::Current().Joystick(id, &info)) return JOYERR_UNPLUGGED;
    // Filled in a zeroed local record, so the caller's is written only on success and has no stale
    // fields.
    JOYCAPSA made{};
    made.wMid = info.manufacturerId;
    made.wPid = info.productId;
    CopyText(made.szPname, sizeof made.szPname, info.name);
    made.wXmax = made.wYmax = made.wZmax = 0xFFFF;
    made.wRmax = made.wUmax = made.wVmax = 0xFFFF;
    made.wNumButtons = info.buttons;
    made.wPeriodMin = 10;
    made.wPeriodMax = 1000;
    made.wCaps = info.axes >= 3 ? JOYCAPS_HASZ : 0;
    made.wMaxAxes = 6;
    made.wNumAxes = info.axes;
    made.wMaxButtons = 32;
    CopyText(made.szRegKey, sizeof made.szRegKey, kRegKey);
    *caps = made;
    // Published with the capabilities, so the entries are written by the time the caller follows
    // szRegKey into the registry.
    PublishName(id, info);
    return JOYERR_NOERROR;
}

MMRESULT joyGetPos(UINT id, JOYINFO* info) {
    if (!info) return MMSYSERR_INVALPARAM;
    if (id >= kSlots) return JOYERR_PARMS;
    host::JoystickReading reading;
    if (!host::Current().ReadJoystick(id, &reading)) return JOYERR_UNPLUGGED;
    // Capped at the maximum joyGetDevCapsA reports: a reading of 70000 comes out as 65535.
    info->wXpos = std::min<UINT>(reading.x, 0xFFFF);
    info->wYpos = std::min<UINT>(reading.y, 0xFFFF);
    info->wZpos = std::min<UINT>(reading.z, 0xFFFF);
    info->wButtons = reading.buttons;
    return JOYERR_NOERROR;
}

namespace layer {

// Plugs into the headless host, whereas the joy calls ask host::Current(), so the stick shows up
// there when the headless host is the current one.
void PlugFakeJoystick(UINT slot, const std::string& name, WORD vendorId, WORD productId, UINT buttons, UINT axes,
                      bool forceFeedback) {
    host::JoystickInfo info;
    info.name = name;
    info.manufacturerId = vendorId;
    info.productId = productId;
    info.buttons = buttons;
    info.axes = axes;
    info.forceFeedback = forceFeedback;
    host::Headless().PlugJoystick(slot, info);
}

// Replaces the whole reading, buttons included. Values are passed on as given; joyGetPos does the
// capping.
void MoveFakeJoystick(UINT slot, UINT x, UINT y, UINT z, UINT buttons) {
    host::Headless().SetJoystickReading(slot, host::JoystickReading{x, y, z, buttons});
}

void UnplugFakeJoystick(UINT slot) { host::Headless().UnplugJoystick(slot); }

}  // namespace layer
}  // namespace win
