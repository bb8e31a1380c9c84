// Display settings: the host's display modes as the program enumerates and
// switches them, and the way back to the desktop mode.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/host/host.h"
#include "platform/win/user.h"

namespace win {
namespace {

using Mode = host::Host::DisplayMode;

// The mode before the first change made through ChangeDisplaySettingsA.
std::optional<Mode>& Desktop() {
    // Empty means no change is outstanding. ChangeDisplaySettingsA fills it just before its first
    // switch and empties it once the desktop mode is back, so it also tells whether there is
    // anything to undo.
    static std::optional<Mode> desktop;
    return desktop;
}

Mode DesktopMode() { return Desktop() ? *Desktop() : host::Current().CurrentDisplayMode(); }

void Describe(const Mode& from, DEVMODEA* mode) {
    std::memset(mode, 0, sizeof *mode);
    mode->dmSize = sizeof *mode;
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(from.bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(from.width);
    mode->dmPelsHeight = static_cast<DWORD>(from.height);
    mode->dmDisplayFrequency = 60;
}

}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode) {
    if (device != nullptr || mode == nullptr) return FALSE;
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        Describe(host::Current().CurrentDisplayMode(), mode);
        return TRUE;
    }
    if (modeNumber == ENUM_REGISTRY_SETTINGS) {
        Describe(DesktopMode(), mode);
        return TRUE;
    }
    const std::vector<Mode> modes = host::Current().DisplayModes();
    // With three modes, numbers 0 to 2 succeed and 3 returns FALSE, which ends a caller's counting
    // loop.
    if (modeNumber >= modes.size()) return FALSE;
    Describe(modes[modeNumber], mode);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (flags & ~(CDS_TEST | CDS_FULLSCREEN | CDS_UPDATEREGISTRY)) return DISP_CHANGE_BADFLAGS;
    host::Host& display = host::Current();
    if (mode == nullptr) {
        if (flags != 0) return DISP_CHANGE_BADPARAM;
        if (!Desktop()) return DISP_CHANGE_SUCCESSFUL;
        const Mode desktop = *Desktop();
        // A program may have returned to the desktop mode by naming it, which leaves the record
        // filled; the host is then not asked to switch again. On a failed switch the record stays,
        // so a later call can retry.
        if (!(display.CurrentDisplayMode() == desktop) && !display.ChangeDisplayMode(desktop))
            return DISP_CHANGE_FAILED;
        Desktop().reset();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (mode->dmSize != sizeof *mode) return DISP_CHANGE_BADPARAM;
    const Mode current = display.CurrentDisplayMode();
    // Fields not flagged in dmFields keep their current value: at 1024x768 with 32 bits, a request
    // flagging just DM_BITSPERPEL with 16 looks for 1024x768 with 16 bits. The frequency is not
    // read.
    Mode wanted = current;
    if (mode->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(mode->dmPelsWidth);
    if (mode->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(mode->dmPelsHeight);
    if (mode->dmFields & DM_BITSPERPEL) wanted.bitsPerPixel = static_cast<int>(mode->dmBitsPerPel);
    const std::vector<Mode> modes = display.DisplayModes();
    if (std::find(modes.begin(), modes.end(), wanted) == modes.end()) return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    if (wanted == current) return DISP_CHANGE_SUCCESSFUL;
    // Saved before the switch, and not overwritten by later ones: going from 1024x768 to 800x600
    // and then to 640x480 still leads back to 1024x768.
    if (!Desktop()) Desktop() = current;
    if (!display.ChangeDisplayMode(wanted)) {
        // If the failed switch left the display in its desktop mode, there is nothing to undo and
        // the record is dropped.
        if (display.CurrentDisplayMode() == *Desktop()) Desktop().reset();
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace win
