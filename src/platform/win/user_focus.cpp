// Activation of top-level windows, the application's activation, and the
// keyboard focus.
#include <vector>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace user {
namespace {

// Handles are copied rather than pointers because the messages sent during a walk may destroy
// windows or reorder the list; each handle is checked again before use.
std::vector<HWND> TopLevelHandles() {
    std::vector<HWND> out;
    for (Window* w : S().desktop->children) out.push_back(w->handle);
    return out;
}

bool CanActivate(const Window* w) { return w && Visible(w) && Enabled(w); }

}  // namespace

void Activate(Window* w, WORD how, bool bringToTop) {
    State& s = S();
    // While the application is inactive the request is just remembered; SetApplicationActive
    // carries it out later.
    if (w && !s.appActive) {
        s.reactivate = w->handle;
        return;
    }
    HWND target = H(w);
    if (target && s.active == target) return;
    if (target && bringToTop) {
        // SWP_NOACTIVATE keeps the raise from starting another activation inside this one.
        SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        w = Find(target);
        if (!w) return;
    }
    HWND old = s.active;
    if (old && Find(old)) {
        Send(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(target));
        if (Find(old))
            Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(target));
    } else {
        // A former window that is gone counts as none, so its dead handle is not passed on and the
        // application counts as newly activated.
        old = nullptr;
    }
    if (target && !Find(target)) target = nullptr;
    s.active = target;
    if (!old && target) {
        // WM_ACTIVATEAPP goes out when activity starts from no window or ends with none, not when
        // it moves between two live windows.
        for (HWND h : TopLevelHandles())
            if (Find(h)) Send(h, WM_ACTIVATEAPP, TRUE, 0);
    } else if (old && !target) {
        for (HWND h : TopLevelHandles())
            if (Find(h)) Send(h, WM_ACTIVATEAPP, FALSE, 0);
        SetFocusTo(nullptr);
        return;
    }
    // A handler may have activated something else in the meantime. That newer activation wins, so
    // this one stops here and after each later message.
    if (!target || s.active != target) return;
    w = Find(target);
    if (w && w->owner) w->owner->lastActivePopup = target;
    Send(target, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    if (!Find(target) || s.active != target) return;
    // Cleared just before WM_ACTIVATE so that a SetFocus(nullptr) made by its handler is noticed
    // below and not overridden.
    s.focusNulled = false;
    Send(target, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(target) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    w = Find(target);
    if (!w || s.active != target) return;
    // The keyboard focus goes into the newly active window, unless its
    // procedure took the focus away meanwhile.
    Window* focus = Find(s.focus);
    if (!s.focusNulled && !(w->style & WS_MINIMIZE) && (!focus || TopLevelOf(focus) != w)) SetFocusTo(target);
}

// Picks who becomes active when a window leaves: a popup's usable owner first, else the first
// usable window in the desktop's order. With neither, Activate gets null and the application is
// left without an active window.
void ActivateOther(Window* leaving) {
    State& s = S();
    Window* next = nullptr;
    if (leaving && (leaving->style & WS_POPUP) && CanActivate(leaving->owner) && !(leaving->owner->style & WS_MINIMIZE))
        next = leaving->owner;
    if (!next)
        for (Window* w : s.desktop->children)
            if (w != leaving && CanActivate(w) && !w->destroying && !(w->style & WS_MINIMIZE)) {
                next = w;
                break;
            }
    Activate(next, WA_ACTIVE, false);
}

void SetFocusTo(HWND window) {
    State& s = S();
    Window* w = Find(window);
    if (window && !w) return;
    HWND old = s.focus;
    if (old == window) return;
    // Stored before either message, so handlers asking GetFocus see the new window. If the
    // WM_KILLFOCUS handler moves the focus again, the test below drops this older change and its
    // WM_SETFOCUS.
    s.focus = window;
    if (old && Find(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (s.focus != window) return;
    if (window && Find(window)) Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(Find(old) ? old : nullptr), 0);
}

void KillCaptureFor(Window* w) {
    State& s = S();
    Window* c = Find(s.capture);
    if (c && w && (c == w || IsDescendant(w, c))) ReleaseCapture();
}

}  // namespace user

using namespace user;

HWND SetActiveWindow(HWND window) {
    State& s = S();
    HWND old = s.active;
    if (!window) {
        Activate(nullptr, WA_INACTIVE, false);
        return old;
    }
    Window* w = Check(window);
    if (!w) return nullptr;
    w = TopLevelOf(w);
    if (!w || (w->style & WS_CHILD)) return nullptr;
    Activate(w, WA_ACTIVE, true);
    return old;
}

HWND GetActiveWindow() { return S().active; }

BOOL SetForegroundWindow(HWND window) {
    Window* w = Check(window);
    if (!w) return FALSE;
    w = TopLevelOf(w);
    if (!w) return FALSE;
    // Must come before Activate, which would otherwise merely remember the window.
    if (!S().appActive) layer::SetApplicationActive(true);
    Activate(w, WA_ACTIVE, true);
    return TRUE;
}

HWND GetForegroundWindow() {
    const State& s = S();
    return s.appActive ? s.active : nullptr;
}

HWND SetFocus(HWND window) {
    State& s = S();
    const HWND old = s.focus;
    if (!window) {
        s.focusNulled = true;
        SetFocusTo(nullptr);
        return old;
    }
    Window* w = Check(window);
    if (!w || w == s.desktop) return nullptr;
    // One minimised or disabled window anywhere from the target up to its top-level window refuses
    // the focus.
    for (Window* x = w; x && x != s.desktop; x = x->parent)
        if (x->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
    if (!s.appActive) return nullptr;
    Window* top = TopLevelOf(w);
    if (top && s.active != top->handle) {
        // Activation may itself put the focus on the top-level window; SetFocusTo then moves it to
        // the one asked for, provided both survived the handlers.
        Activate(top, WA_ACTIVE, true);
        if (!Find(window) || s.active != top->handle) return nullptr;
    }
    SetFocusTo(window);
    return Find(old) ? old : nullptr;
}

HWND GetFocus() { return S().focus; }

namespace layer {

void SetApplicationActive(bool active) {
    State& s = S();
    if (active == s.appActive) return;
    if (!active) {
        // Read first because Activate clears it; it is stored last so that coming back restores
        // this window.
        const HWND was = s.active;
        Activate(nullptr, WA_INACTIVE, false);
        s.appActive = false;
        s.reactivate = was;
        return;
    }
    // Set before Activate is called, or that call would only store the handle again.
    s.appActive = true;
    Window* w = Find(s.reactivate);
    s.reactivate = nullptr;
    if (!CanActivate(w)) {
        w = nullptr;
        for (Window* x : s.desktop->children)
            if (CanActivate(x)) {
                w = x;
                break;
            }
    }
    if (w) Activate(w, WA_ACTIVE, false);
}

bool ApplicationActive() { return S().appActive; }

}  // namespace layer
}  // namespace win
