// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their range,
// position and visibility.
#include <algorithm>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {

using namespace user;

namespace {

// The window's style bits of SB_HORZ, SB_VERT or SB_BOTH; 0 for another bar.
DWORD BarBits(int bar) {
    switch (bar) {
        case SB_HORZ: return WS_HSCROLL;
        case SB_VERT: return WS_VSCROLL;
        case SB_BOTH: return WS_HSCROLL | WS_VSCROLL;
        default: return 0;
    }
}

// The bar (SB_HORZ or SB_VERT) of a live window, the window into *w; null,
// with the last error set, for another window or bar.
ScrollBar* FindBar(HWND window, int bar, Window** w) {
    *w = Check(window);
    if (!*w) return nullptr;
    if (bar == SB_HORZ) return &(*w)->hscroll;
    if (bar == SB_VERT) return &(*w)->vscroll;
    SetLastError(ERROR_NO_SCROLLBARS);
    return nullptr;
}

// The position within the bar's range, which may run either way.
int Clamp(const ScrollBar& sb, int position) {
    return std::clamp(position, std::min(sb.min, sb.max), std::max(sb.min, sb.max));
}

void ShowBar(HWND window, DWORD bits, bool show) {
    Window* w = Find(window);
    if (!w) return;
    const DWORD wanted = show ? (w->style | bits) : (w->style & ~bits);
    if (wanted == w->style) return;
    w->style = wanted;
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
    Window* w = nullptr;
    ScrollBar* sb = FindBar(window, bar, &w);
    if (!sb) return FALSE;
    if (static_cast<long long>(maximum) - minimum > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sb->min = minimum;
    sb->max = maximum;
    sb->pos = Clamp(*sb, sb->pos);
    ShowBar(window, BarBits(bar), minimum != maximum);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    Window* w = nullptr;
    ScrollBar* sb = FindBar(window, bar, &w);
    if (!sb || !minimum || !maximum) return FALSE;
    *minimum = sb->min;
    *maximum = sb->max;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    Window* w = nullptr;
    ScrollBar* sb = FindBar(window, bar, &w);
    if (!sb) return 0;
    const int old = sb->pos;
    sb->pos = Clamp(*sb, position);
    if (redraw && sb->pos != old) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return old;
}

int GetScrollPos(HWND window, int bar) {
    Window* w = nullptr;
    ScrollBar* sb = FindBar(window, bar, &w);
    return sb ? sb->pos : 0;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    if (!Check(window)) return FALSE;
    const DWORD bits = BarBits(bar);
    if (!bits) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    ShowBar(window, bits, show != FALSE);
    return TRUE;
}

}  // namespace win
