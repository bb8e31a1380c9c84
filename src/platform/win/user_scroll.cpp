// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their range,
// position and visibility.
#include <algorithm>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {

using namespace user;

namespace {
ScrollBar* Bar(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hscroll;
    if (bar == SB_VERT) return &w->vscroll;
    SetLastError(ERROR_NO_SCROLLBARS);
    return nullptr;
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
    Window* w = Check(window);
    if (!w) return FALSE;
    ScrollBar* sb = Bar(w, bar);
    if (!sb) return FALSE;
    if (static_cast<long long>(maximum) - minimum > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sb->min = minimum;
    sb->max = maximum;
    sb->pos = std::clamp(sb->pos, std::min(minimum, maximum), std::max(minimum, maximum));
    ShowBar(window, bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL, minimum != maximum);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    Window* w = Check(window);
    if (!w || !minimum || !maximum) return FALSE;
    ScrollBar* sb = Bar(w, bar);
    if (!sb) return FALSE;
    *minimum = sb->min;
    *maximum = sb->max;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    Window* w = Check(window);
    if (!w) return 0;
    ScrollBar* sb = Bar(w, bar);
    if (!sb) return 0;
    const int old = sb->pos;
    sb->pos = std::clamp(position, std::min(sb->min, sb->max), std::max(sb->min, sb->max));
    if (redraw && sb->pos != old) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return old;
}

int GetScrollPos(HWND window, int bar) {
    Window* w = Check(window);
    if (!w) return 0;
    ScrollBar* sb = Bar(w, bar);
    return sb ? sb->pos : 0;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    if (!Check(window)) return FALSE;
    DWORD bits = 0;
    if (bar == SB_HORZ)
        bits = WS_HSCROLL;
    else if (bar == SB_VERT)
        bits = WS_VSCROLL;
    else if (bar == SB_BOTH)
        bits = WS_HSCROLL | WS_VSCROLL;
    else {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    ShowBar(window, bits, show != FALSE);
    return TRUE;
}
}  // namespace win
