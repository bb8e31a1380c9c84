// System metrics, the double-click time, the one monitor, and the "USER32"
// module through which the program looks some of these up by name.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/userdirs.h"

namespace win {
namespace {

// Answers metric and monitor queries from the host's current display mode, which is read anew on
// each call, so no screen size is cached here. The monitor functions work with one made-up handle
// and compare it without dereferencing it. A static object enters four of the functions under
// "user32.dll" for lookup by name. After the host has switched modes, NotifyDisplayChange moves
// top-level windows back onto the screen and then announces the new size to them.
HMONITOR const kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x40001));

// The constructor does the work: g_registerUser32 runs it during static initialisation. The
// functions are stored as plain FARPROC, so whoever looks one up must cast it back to its exact
// signature.
struct RegisterUser32 {
    RegisterUser32() {
        layer::RegisterModule("user32.dll", {{"GetSystemMetrics", reinterpret_cast<FARPROC>(&GetSystemMetrics)},
                                             {"MonitorFromWindow", reinterpret_cast<FARPROC>(&MonitorFromWindow)},
                                             {"MonitorFromPoint", reinterpret_cast<FARPROC>(&MonitorFromPoint)},
                                             {"GetMonitorInfoA", reinterpret_cast<FARPROC>(&GetMonitorInfoA)}});
    }
};
const RegisterUser32 g_registerUser32;

// Right and bottom are exclusive: an 800x600 mode gives {0, 0, 800, 600}, and a point at x = 800
// lies outside.
RECT ScreenRect() {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    return RECT{0, 0, mode.width, mode.height};
}

}  // namespace

// An index not listed yields 0 and sets no error, so a caller can't tell it from a true zero such
// as SM_SWAPBUTTON.
int GetSystemMetrics(int index) {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    const int w = mode.width;
    const int h = mode.height;
    switch (index) {
        case SM_CXSCREEN: return w;
        case SM_CYSCREEN: return h;
        case SM_CXVSCROLL: return 16;
        case SM_CYHSCROLL: return 16;
        case SM_CYCAPTION: return 19;
        case SM_CXBORDER: return 1;
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: return 3;
        case SM_CYDLGFRAME: return 3;
        case SM_CYVTHUMB: return 16;
        case SM_CXHTHUMB: return 16;
        case SM_CXICON: return 32;
        case SM_CYICON: return 32;
        case SM_CXCURSOR: return 32;
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 19;
        case SM_CXFULLSCREEN: return w;
        // The height less one caption, the same 19 as SM_CYCAPTION: 581 on a 600-line screen.
        // Change the two together.
        case SM_CYFULLSCREEN: return h - 19;
        case SM_MOUSEPRESENT: return 1;
        case SM_CYVSCROLL: return 16;
        case SM_CXHSCROLL: return 16;
        case SM_SWAPBUTTON: return 0;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE: return 18;
        case SM_CYSIZE: return 18;
        case SM_CXFRAME: return 4;
        case SM_CYFRAME: return 4;
        // GetMinMax in user_position.cpp offers the MINTRACK and MAXTRACK pairs to windows as
        // their default tracking limits.
        case SM_CXMINTRACK: return 112;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING: return 75;
        case SM_CYICONSPACING: return 75;
        case SM_CXEDGE: return 2;
        case SM_CYEDGE: return 2;
        // MinMaximize builds the rectangle of a minimised window from this pair.
        case SM_CXMINIMIZED: return 160;
        case SM_CYMINIMIZED: return 24;
        case SM_CXMAXTRACK: return w + 12;
        case SM_CYMAXTRACK: return h + 12;
        // The 8 is twice the SM_CXFRAME value of 4, one frame width beyond each screen edge: 808
        // on an 800-wide screen.
        case SM_CXMAXIMIZED: return w + 8;
        case SM_CYMAXIMIZED: return h + 8;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_XVIRTUALSCREEN: return 0;
        case SM_YVIRTUALSCREEN: return 0;
        case SM_CXVIRTUALSCREEN: return w;
        case SM_CYVIRTUALSCREEN: return h;
        case SM_CMONITORS: return 1;
        case SM_SAMEDISPLAYFORMAT: return 1;
        default: return 0;
    }
}

UINT GetDoubleClickTime() { return user::S().doubleClickTime; }

// Zero restores the default of 500, so a zero is not stored from here.
BOOL SetDoubleClickTime(UINT ms) {
    user::S().doubleClickTime = ms ? ms : 500;
    return TRUE;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // With a single monitor, "nearest" and "primary" have the same answer, so only
    // MONITOR_DEFAULTTONULL can lead to null.
    if (user::InRect(ScreenRect(), point) || flags != MONITOR_DEFAULTTONULL) return kPrimaryMonitor;
    return nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    user::Window* w = user::Find(window);
    // A handle that finds no window is treated like a window off the screen: the flags decide, and
    // no error is set here.
    if (w && !user::EmptyRect(user::Intersect(user::ScreenRect(w), ScreenRect()))) return kPrimaryMonitor;
    return flags == MONITOR_DEFAULTTONULL ? nullptr : kPrimaryMonitor;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    if (monitor != kPrimaryMonitor) {
        SetLastError(ERROR_INVALID_MONITOR_HANDLE);
        return FALSE;
    }
    // The caller must fill in cbSize beforehand; a smaller value is refused before anything is
    // written.
    if (!info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = ScreenRect();
    // The work area is the whole monitor, as no strip is set aside for a taskbar.
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

namespace layer {

void NotifyDisplayChange() {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    // Handles are copied first because the messages sent below can create, destroy or reorder
    // windows, which would upset a walk over the live child list.
    std::vector<HWND> tops;
    for (user::Window* w : user::S().desktop->children) tops.push_back(w->handle);
    // As the system does, shown windows that now reach past the screen's
    // right or bottom edge are pushed back onto it before they hear of it.
    for (HWND h : tops) {
        // Minimised top-level windows are parked far off the screen on purpose and would be
        // dragged into view by the clamp below.
        if (!user::Find(h) || !IsWindowVisible(h) || IsIconic(h) || IsZoomed(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        // On an 800-wide screen a window from 700 to 1000 is 300 wide and goes to min(700, 500) =
        // 500. If it is 900 wide the inner result is -100, and the outer max makes it 0, so the
        // left edge stays reachable.
        const int x = std::max(0, std::min<int>(r.left, mode.width - (r.right - r.left)));
        const int y = std::max(0, std::min<int>(r.top, mode.height - (r.bottom - r.top)));
        if (x != r.left || y != r.top)
            SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Looked up again, since a handler run by the moves or by an earlier WM_DISPLAYCHANGE may have
    // destroyed the window.
    for (HWND h : tops)
        if (user::Find(h))
            user::Send(h, WM_DISPLAYCHANGE, static_cast<WPARAM>(mode.bitsPerPixel),
                       MAKELPARAM(mode.width, mode.height));
}

}  // namespace layer
}  // namespace win
