// Windows: the window table and its handles, the tree of parents, owners and
// children, creation and destruction, state queries, rectangles and point
// mapping, and the reset used by tests.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/win/modules.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {

// Declared here because the state registers it as the procedure of a system class, and
// CreateWindowExA compares against it to decide which windows get dialog data.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace user {
namespace {

// Folds only ASCII letters, independent of the locale; bytes above 127 compare as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns a reference to the pointer itself, so that ResetWindowManager can swap in a new state
// that S() then hands out.
State*& Holder() {
    static State* state = new State;  // never destroyed: windows may be touched at exit
    return state;
}

ULONG_PTR ValueOf(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

// Removes w from its parent's list but leaves w->parent set. The desktop has no parent and is left
// alone.
void Unlink(Window* w) {
    if (!w->parent) return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Reports the event to the parent, then climbs for as long as the current window is a child
// without WS_EX_NOPARENTNOTIFY, stopping below the desktop. wParam carries the event in its low
// word and the id in its high word, and every ancestor receives the handle of the window where it
// began.
void SendParentNotify(Window* w, UINT event) {
    HWND self = w->handle;
    const WPARAM wp = MAKEWPARAM(static_cast<int>(event), static_cast<int>(w->id));
    for (Window* cur = w; cur && (cur->style & WS_CHILD) && !(cur->exStyle & WS_EX_NOPARENTNOTIFY);) {
        Window* parent = cur->parent;
        if (!parent || parent == S().desktop) break;
        HWND ph = parent->handle;
        Send(ph, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(self));
        // The handler may have destroyed the parent, so it is looked up again by handle; a null
        // result ends the climb.
        cur = Find(ph);
    }
}

// Sends WM_DESTROY from the top down: a window hears it before its children, while they all still
// exist. Capture and focus are moved away first, so that no window loses them halfway through.
// Nothing is freed here; FreeWindow does that afterwards.
void SendDestroy(HWND handle) {
    Window* w = Find(handle);
    if (!w) return;
    State& s = S();
    if (s.capture && (s.capture == handle)) ReleaseCapture();
    Window* focus = Find(s.focus);
    if (focus && (focus == w || IsDescendant(w, focus))) {
        Window* parent = w->parent;
        SetFocusTo(parent && parent != s.desktop ? parent->handle : nullptr);
    }
    Send(handle, WM_DESTROY, 0, 0);
    w = Find(handle);
    if (!w) return;
    // Handles are copied because the handlers may add or remove children while the loop runs. A
    // child that is already gone is skipped by the lookup at the start of the recursive call.
    std::vector<HWND> children;
    for (Window* c : w->children) children.push_back(c->handle);
    for (HWND c : children) SendDestroy(c);
}

// Frees from the bottom up, children before their parent, the reverse of SendDestroy. Each window
// gets WM_NCDESTROY while its handle still resolves, and is then detached from everything that
// refers to it. The lookup is repeated after each step that runs window procedures, since one of
// them may already have freed this window.
void FreeWindow(HWND handle) {
    Window* w = Find(handle);
    if (!w || w->destroyed) return;
    std::vector<HWND> children;
    for (Window* c : w->children) children.push_back(c->handle);
    for (HWND c : children) FreeWindow(c);
    w = Find(handle);
    if (!w || w->destroyed) return;
    Send(handle, WM_NCDESTROY, 0, 0);
    w = Find(handle);
    if (!w || w->destroyed) return;
    State& s = S();
    // From here on Find returns null for the handle, so the clean-up calls below can't reach the
    // window through it.
    w->destroyed = true;
    Unlink(w);
    for (auto& [atom, data] : w->props) DeleteAtom(atom);
    w->props.clear();
    gdi::ForgetWindow(handle);
    ForgetQueued(handle);
    ForgetTimers(handle);
    // Balances the increment in CreateWindowExA; the count tells how many live windows use the
    // class.
    if (w->cls) --w->cls->windows;
    // Windows it owned or was the last pop-up of lose the link.
    for (auto& [value, other] : s.windows) {
        if (other->owner == w) other->owner = nullptr;
        if (other->lastActivePopup == handle) other->lastActivePopup = nullptr;
    }
    if (s.active == handle) s.active = nullptr;
    if (s.focus == handle) s.focus = nullptr;
    if (s.capture == handle) s.capture = nullptr;
    if (s.reactivate == handle) s.reactivate = nullptr;
    if (s.lastClick.window == handle) s.lastClick.valid = false;
    auto it = s.windows.find(ValueOf(handle));
    if (it != s.windows.end()) {
        // The object is parked rather than deleted, because callers further up the stack may still
        // hold a raw pointer to it. PurgeGraveyard deletes it later.
        s.graveyard.push_back(std::move(it->second));
        s.windows.erase(it);
    }
    WindowHandles().Remove(WindowHandle::Of(handle));
}
}  // namespace

// Compares without regard to ASCII case. The lengths are checked first, which also keeps the loop
// inside both strings. b must not be null.
bool SameText(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// ---- tree -------------------------------------------------------------------
// Puts w among its siblings: at the top, the bottom or below `after`.
void Link(Window* w, HWND after) {
    auto& list = w->parent->children;
    // Taking w out first lets the same call both insert a new window and reorder an existing one
    // without listing it twice. With siblings A, B, C, linking C below A gives A, B and then A, C,
    // B.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        list.insert(list.begin(), w);
    } else if (after == HWND_BOTTOM) {
        list.push_back(w);
    } else {
        // If `after` isn't a sibling, the search fails and w goes to the top.
        auto it = std::find_if(list.begin(), list.end(), [&](Window* x) { return x->handle == after; });
        if (it == list.end())
            list.insert(list.begin(), w);
        else
            list.insert(it + 1, w);
    }
}

// Follows the whole chain of owners, so indirect ownership counts. A window doesn't own itself.
bool OwnedBy(const Window* w, const Window* owner) {
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// The first match wins, so the widths never add up. WS_CAPTION includes the WS_DLGFRAME bit, so a
// captioned window without a sizing frame gets the dialog frame's width.
int FrameBorder(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// Asks the host on each call instead of caching, so the result follows a change of display mode.
RECT ScreenBounds() {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    return RECT{0, 0, mode.width, mode.height};
}

// ---- state ------------------------------------------------------------------

State::State() {
    auto desk = std::make_unique<Window>();
    desk->handle = WindowHandles().Add<handles::Kind::Window>(desk.get()).As<HWND__>();
    desk->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The raw pointer is taken before ownership moves into the table. The desktop is the root of
    // the tree: it has no parent, and top-level windows are its children.
    desktop = desk.get();
    windows.emplace(ValueOf(desk->handle), std::move(desk));
    // The state passes itself along because S() can't return it yet: its constructor is still
    // running, and the holder is set only afterwards.
    AddSystemClass(*this, "STATIC", CS_PARENTDC | CS_DBLCLKS, StaticProc, 0, IDC_ARROW);
    AddSystemClass(*this, "Edit", CS_PARENTDC | CS_DBLCLKS, EditProc, 0, IDC_IBEAM);
    AddSystemClass(*this, "Button", CS_PARENTDC | CS_DBLCLKS, ButtonProc, 0, IDC_ARROW);
    AddSystemClass(*this, "#32770", CS_SAVEBITS | CS_DBLCLKS, DefDlgProcA, DLGWINDOWEXTRA, IDC_ARROW);
}

// The handle table outlives the state, so handles of windows still alive must be taken out here or
// they would point at freed objects. Windows in the graveyard had theirs removed by FreeWindow.
State::~State() {
    for (auto& [value, w] : windows) WindowHandles().Remove(WindowHandle::Of(w->handle));
}

State& S() { return *Holder(); }

handles::HandleTable<Window*, handles::Kind::Window>& WindowHandles() {
    static auto* table = new handles::HandleTable<Window*, handles::Kind::Window>;  // outlives every State
    return *table;
}

// Handles, not pointers, are what may be kept across a Send: this returns null once the window is
// destroyed, and callers repeat the lookup after each message. It leaves the last error alone,
// unlike Check.
Window* Find(HWND window) {
    Window** found = WindowHandles().Find(WindowHandle::Of(window));
    if (!found || (*found)->destroyed) return nullptr;
    return *found;
}

Window* Check(HWND window) {
    Window* w = Find(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// False for the desktop itself, whose parent is null.
bool IsTopLevel(const Window* w) { return w && w->parent == S().desktop; }

// Climbs to the ancestor directly below the desktop, which may be w itself. The desktop and null
// both give null.
Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != S().desktop) w = w->parent;
    return w == S().desktop ? nullptr : w;
}

// Follows parents only, not owners, and a window isn't its own descendant. Callers that want to
// include the window test for equality as well.
bool IsDescendant(const Window* ancestor, const Window* w) {
    if (!ancestor || !w) return false;
    for (const Window* p = w->parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// A window counts as visible only if it and all its ancestors have WS_VISIBLE; one hidden parent
// hides the whole subtree. The desktop's own bit isn't looked at.
bool Visible(const Window* w) {
    const Window* desk = S().desktop;
    if (!w) return false;
    for (; w && w != desk; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool Enabled(const Window* w) { return w && !(w->style & WS_DISABLED); }

// Rectangles are stored relative to the parent's client area, so the screen position is the sum
// along the parent chain. If the parent's client area starts at (100, 80) on the screen and
// w->client at (10, 20), the result is (110, 100).
POINT ClientOrigin(const Window* w) {
    if (!w || w == S().desktop) return POINT{0, 0};
    const POINT p = ClientOrigin(w->parent);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

// w->rect is relative to the parent's client area, hence the parent's origin and not the window's
// own.
RECT ScreenRect(const Window* w) {
    if (!w || w == S().desktop) return ScreenBounds();
    const POINT p = ClientOrigin(w->parent);
    return Offset(w->rect, p.x, p.y);
}

RECT ScreenClient(const Window* w) {
    if (!w || w == S().desktop) return ScreenBounds();
    const POINT p = ClientOrigin(w->parent);
    return Offset(w->client, p.x, p.y);
}

// Returns thicknesses for the four sides, not a rectangle with a position. ComputeClient subtracts
// them from the outer rectangle and AdjustWindowRectEx adds them to a client rectangle.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    const int b = FrameBorder(style, exStyle);
    RECT r{b, b, b, b};
    // WS_CAPTION consists of two bits, so both must be set; a plain border or dialog frame alone
    // has no title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
    if (menu) r.top += GetSystemMetrics(SM_CYMENU);
    if (exStyle & WS_EX_CLIENTEDGE) {
        r.left += GetSystemMetrics(SM_CXEDGE);
        r.right += GetSystemMetrics(SM_CXEDGE);
        r.top += GetSystemMetrics(SM_CYEDGE);
        r.bottom += GetSystemMetrics(SM_CYEDGE);
    }
    return r;
}

// Derives w->client from w->rect and the styles, in the same coordinates. It must run again
// whenever either changes, as nothing else here updates the client area.
void ComputeClient(Window* w) {
    if (w->style & WS_MINIMIZE) {
        // A minimized window keeps an empty client area at its top left corner.
        w->client = RECT{w->rect.left, w->rect.top, w->rect.left, w->rect.top};
        return;
    }
    const RECT in = FrameInsets(w->style, w->exStyle, false);
    RECT c{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    if (w->style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its frame must not end up with a negative size. With a width of 10,
    // insets of 4 on both sides and a bar of 16, left is 4 and right is -10; right is raised to 4,
    // giving a width of 0.
    if (c.left > w->rect.right) c.left = w->rect.right;
    if (c.top > w->rect.bottom) c.top = w->rect.bottom;
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->client = c;
}

// The right and bottom edges are excluded, so adjoining rectangles never both claim a point.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet would give inverted edges, so every empty result becomes all
    // zeros.
    if (EmptyRect(r)) r = RECT{0, 0, 0, 0};
    return r;
}

// An empty rectangle adds nothing, wherever it lies; without these checks its position would
// stretch the result.
RECT Union(const RECT& a, const RECT& b) {
    if (EmptyRect(a)) return b;
    if (EmptyRect(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Deletes parked windows only when no call is in progress, since an outer one may still be using a
// pointer to them. At any other depth it does nothing, and the windows wait for a later call.
void PurgeGraveyard() {
    State& s = S();
    if (s.callDepth == 0) s.graveyard.clear();
}

}  // namespace user

using namespace user;

// ---- creation and destruction -----------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    State& s = S();
    Class* cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent) {
        parentWindow = Check(parent);
        if (!parentWindow) return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parentWindow) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // A window that is neither child nor pop-up is an overlapped one and gets a caption even if
    // the caller didn't ask for it. This happens before `requested` is copied, so WM_NCCREATE and
    // WM_CREATE report the added bits too.
    if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    if (!child && !(style & WS_POPUP)) {
        const RECT screen = ScreenBounds();
        // A default x also discards the caller's y, and a default width discards the height. On a
        // 1280 by 960 screen an overlapped window then becomes 960 by 720, while a child or pop-up
        // gets size zero.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = Width(screen) * 3 / 4;
            height = Height(screen) * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->handle = WindowHandles().Add<handles::Kind::Window>(w).As<HWND__>();
    w->cls = cls;
    ++cls->windows;
    const DWORD requested = style;
    // These three bits are held back while the creation messages run; the end of the function
    // applies them from `requested`.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->proc = cls->proc;
    w->instance = instance;
    // For a child the menu argument carries its id, the number GetDlgItem searches for.
    w->id = child ? static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu)) : 0;
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    if (child) {
        w->parent = parentWindow;
    } else {
        w->parent = s.desktop;
        // Owners are top-level windows, so a child passed as parent is replaced by its top-level
        // ancestor.
        w->owner = parentWindow ? TopLevelOf(parentWindow) : nullptr;
    }
    if (cls->proc == DefDlgProcA) w->dialog = std::make_unique<DialogInfo>();
    w->rect = RECT{x, y, x + width, y + height};
    HWND handle = w->handle;
    // Moving the owner into the table doesn't move the window object, so w stays valid.
    s.windows.emplace(ValueOf(handle), std::move(owned));
    Link(w, child ? HWND_BOTTOM : HWND_TOP);
    if (!child) BringOwnedAbove(w);

    // Only sizable and overlapped windows are held to the track sizes. The minimum is applied last
    // and so wins if the two limits conflict.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        const MINMAXINFO mm = GetMinMax(w);
        w = Find(handle);
        if (!w) return nullptr;
        width = std::max<int>(std::min<int>(width, mm.ptMaxTrackSize.x), mm.ptMinTrackSize.x);
        height = std::max<int>(std::min<int>(height, mm.ptMaxTrackSize.y), mm.ptMinTrackSize.y);
        w->rect = RECT{x, y, x + width, y + height};
    }
    ComputeClient(w);
    w->normal = w->rect;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(requested);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A zero reply refuses the window. It is freed without WM_DESTROY, since its creation never
    // completed, though it still gets WM_NCDESTROY. A reply of -1 to WM_CREATE below goes through
    // the full DestroyWindow instead.
    if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Find(handle)) FreeWindow(handle);
        PurgeGraveyard();
        return nullptr;
    }
    w = Find(handle);
    if (!w) return nullptr;
    ComputeClient(w);
    if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    w = Find(handle);
    if (!w) return nullptr;
    Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->client), Height(w->client)));
    w = Find(handle);
    if (!w) return nullptr;
    Send(handle, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    w = Find(handle);
    if (!w) return nullptr;
    if (child) SendParentNotify(w, WM_CREATE);
    if (!Find(handle)) return nullptr;
    if (requested & (WS_MAXIMIZE | WS_MINIMIZE)) {
        const int command = (requested & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_MAXIMIZE;
        if (requested & WS_VISIBLE) {
            ShowWindow(handle, (requested & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED);
            return Find(handle) ? handle : nullptr;
        }
        // A window created minimized or maximized but hidden takes on that placement without being
        // shown.
        w = Find(handle);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        const RECT r = MinMaximize(w, command, &flags);
        SetPos(handle, WINDOWPOS{handle, nullptr, r.left, r.top, Width(r), Height(r), flags});
    }
    if ((requested & WS_VISIBLE) && Find(handle)) ShowWindow(handle, SW_SHOW);
    return Find(handle) ? handle : nullptr;
}

// Works in a fixed order: tell the parents, hide, hand over activation, destroy owned windows,
// send the destroy messages, then free. Handlers run at most of these steps and may finish the job
// themselves, which counts as success.
BOOL DestroyWindow(HWND window) {
    State& s = S();
    Window* w = Check(window);
    if (!w || w == s.desktop) return FALSE;
    // A handler may call DestroyWindow again for the same window; the flag stops that call from
    // repeating the sequence.
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (w->style & WS_CHILD) SendParentNotify(w, WM_DESTROY);
    w = Find(window);
    if (!w) return TRUE;
    if (w->style & WS_VISIBLE) {
        SetPos(window, WINDOWPOS{window, nullptr, 0, 0, 0, 0,
                                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE});
        w = Find(window);
        if (!w) return TRUE;
    }
    if (s.active == window) ActivateOther(w);
    // Owned windows go first.
    if (IsTopLevel(w)) {
        // Collected as handles first, because destroying an owned window changes the desktop's
        // list of children.
        std::vector<HWND> ownedWindows;
        for (Window* x : s.desktop->children)
            if (x->owner == w) ownedWindows.push_back(x->handle);
        for (HWND o : ownedWindows) DestroyWindow(o);
    }
    SendDestroy(window);
    FreeWindow(window);
    PurgeGraveyard();
    return TRUE;
}

// ---- state queries ----------------------------------------------------------

BOOL IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) { return Visible(Find(window)) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND window) {
    Window* w = Check(window);
    return w && Enabled(w) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded. No message is
// sent if the state doesn't change.
BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = Check(window);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // WM_CANCELMODE goes out while the window is still enabled, so it can end a drag or other
        // mode before input stops.
        Send(window, WM_CANCELMODE, 0, 0);
        w = Find(window);
        if (!w) return wasDisabled;
        w->style |= WS_DISABLED;
        State& s = S();
        Window* focus = Find(s.focus);
        if (focus && (focus == w || IsDescendant(w, focus))) SetFocusTo(nullptr);
        KillCaptureFor(Find(window));
        Send(window, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsIconic(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND window) {
    Window* p = Find(parent);
    Window* w = Find(window);
    if (!p || !w) return FALSE;
    // Stops at the first window without WS_CHILD, so a top-level window isn't a child of the
    // desktop here.
    for (Window* x = w; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent == p) return TRUE;
    return FALSE;
}

// For a pop-up the answer is its owner, not its place in the tree. An overlapped window gives null
// even if it has an owner.
HWND GetParent(HWND window) {
    Window* w = Check(window);
    if (!w || w == S().desktop) return nullptr;
    if (w->style & WS_CHILD) return H(w->parent);
    if (w->style & WS_POPUP) return H(w->owner);
    return nullptr;
}

HWND GetAncestor(HWND window, UINT flags) {
    Window* w = Check(window);
    State& s = S();
    if (!w || w == s.desktop) return nullptr;
    switch (flags) {
        case GA_PARENT: return H(w->parent);
        case GA_ROOT: return H(TopLevelOf(w));
        case GA_ROOTOWNER: {
            // Top-level windows are linked by owner, so the search continues along the owners once
            // the root is reached.
            Window* top = TopLevelOf(w);
            while (top && top->owner) top = top->owner;
            return H(top);
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetWindow(HWND window, UINT command) {
    Window* w = Check(window);
    if (!w) return nullptr;
    // Child lists run from top to bottom, so the front element is the topmost child.
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    if (command == GW_OWNER) return H(w->owner);
    if (command == GW_ENABLEDPOPUP) {
        for (Window* x : S().desktop->children)
            if (x->owner == w && Visible(x) && Enabled(x)) return x->handle;
        return nullptr;
    }
    if (!w->parent) return nullptr;
    const auto& list = w->parent->children;
    auto it = std::find(list.begin(), list.end(), w);
    switch (command) {
        case GW_HWNDFIRST: return list.front()->handle;
        case GW_HWNDLAST: return list.back()->handle;
        case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : (*(it + 1))->handle;
        case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : (*(it - 1))->handle;
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND window) {
    Window* w = window ? Check(window) : S().desktop;
    if (!w || w->children.empty()) return nullptr;
    return w->children.front()->handle;
}

HWND GetDesktopWindow() { return S().desktop->handle; }

HWND GetLastActivePopup(HWND owner) {
    Window* w = Check(owner);
    if (!w) return nullptr;
    // The remembered pop-up may have been hidden, disabled or given another owner since, so it is
    // checked again; otherwise the owner itself is returned.
    Window* popup = Find(w->lastActivePopup);
    if (popup && popup->owner == w && Visible(popup) && Enabled(popup)) return popup->handle;
    return owner;
}
// ---- rectangles and points --------------------------------------------------

BOOL GetClientRect(HWND window, RECT* rect) {
    Window* w = Check(window);
    if (!w || !rect) return FALSE;
    const RECT c = ScreenClient(w);
    *rect = RECT{0, 0, Width(c), Height(c)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    Window* w = Check(window);
    if (!w || !rect) return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    Window* w = Check(window);
    if (!w || !point) return FALSE;
    const POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    Window* w = Check(window);
    if (!w || !point) return FALSE;
    const POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null handle stands for the screen. With origins (100, 50) and (30, 20) each point moves by
// (70, 30), and the result packs 70 into the low word and 30 into the high one.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Window* a = from ? Check(from) : S().desktop;
    Window* b = to ? Check(to) : S().desktop;
    if (!a || !b) return 0;
    const POINT oa = ClientOrigin(a);
    const POINT ob = ClientOrigin(b);
    const int dx = oa.x - ob.x;
    const int dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Zero is also a valid result when both origins coincide. Clearing the error lets a caller
    // tell that from a bad handle.
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(static_cast<LONG>(MAKELPARAM(dx, dy)));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    const RECT in = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// The point and the children's rectangles are both relative to the parent's client area, so no
// mapping is needed. Only direct children are tried, topmost first; a point that hits none gives
// the parent, and one outside gives null.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    Window* p = Check(parent);
    if (!p) return nullptr;
    const RECT c = ScreenClient(p);
    if (point.x < 0 || point.y < 0 || point.x >= Width(c) || point.y >= Height(c)) return nullptr;
    for (Window* child : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
        if (InRect(child->rect, point)) return child->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (Window* w : S().desktop->children) {
        if (className) {
            // The class may be given as an atom, which must not be read as a string. A null class
            // or title matches any window.
            if (IS_INTRESOURCE(className)) {
                if (!w->cls || w->cls->atom != LOWORD(reinterpret_cast<ULONG_PTR>(className))) continue;
            } else if (!w->cls || !SameText(w->cls->name, className)) {
                continue;
            }
        }
        if (windowName && !SameText(w->text, windowName)) continue;
        return w->handle;
    }
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* d = Check(dialog);
    if (!d) return nullptr;
    // Looks at direct children only; if ids repeat, the topmost match wins.
    for (Window* c : d->children)
        if (static_cast<int>(c->id) == id) return c->handle;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    Window* w = Check(window);
    if (!w || !(w->style & WS_CHILD)) return 0;
    return static_cast<int>(w->id);
}
// ---- layer controls ---------------------------------------------------------

namespace layer {

namespace {
// Walks the list in reverse, because its front is the topmost window. A parent is added before its
// children, so drawing in this order puts them on top of it. A hidden window is skipped along with
// its whole subtree.
void AddBackToFront(const Window* parent, std::vector<HWND>& out) {
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        const Window* w = *it;
        if (!(w->style & WS_VISIBLE)) continue;
        out.push_back(w->handle);
        AddBackToFront(w, out);
    }
}
}  // namespace

std::vector<HWND> WindowsBackToFront() {
    std::vector<HWND> out;
    AddBackToFront(S().desktop, out);
    return out;
}

void ResetWindowManager() {
    State*& holder = Holder();
    State* old = holder;
    // The new state is in place before the old one is deleted, so S() never returns a dangling
    // pointer while the destructor runs.
    holder = new State;
    delete old;
    gdi::ForgetAllWindows();
}

}  // namespace layer
}  // namespace win
