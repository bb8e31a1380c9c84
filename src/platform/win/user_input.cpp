// Mouse and keyboard input: injection by hosts and tests, hit testing,
// double clicks, key messages and their lParam bits, key state, capture,
// the cursor position and clipping, and cursor shapes.
#include <algorithm>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/win/modules.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace user {
namespace {

// A system cursor or icon handle is its resource number plus a base: 32512 (0x7F00) becomes cursor
// 0x27F00 or icon 0x37F00. The known numbers stay below 0x10000, so the two ranges cannot meet,
// and SystemCursorId can subtract the base to get the number back.
constexpr ULONG_PTR kCursorBase = 0x20000;
constexpr ULONG_PTR kIconBase = 0x30000;

bool KnownCursor(ULONG_PTR id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

bool KnownIcon(ULONG_PTR id) { return id >= 32512 && id <= 32518; }

RECT Screen() {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    return RECT{0, 0, mode.width, mode.height};
}

// Keeps a point on the screen and inside the clip rectangle. Right and bottom edges are exclusive:
// on a 640x480 screen, x = 700 becomes 639. An empty intersection leaves the point alone, since
// std::clamp needs a lower bound no greater than the upper one.
POINT Clamp(POINT p) {
    const State& s = S();
    RECT r = Screen();
    if (s.clipped) r = Intersect(r, s.clip);
    if (EmptyRect(r)) return p;
    p.x = std::clamp<LONG>(p.x, r.left, r.right - 1);
    p.y = std::clamp<LONG>(p.y, r.top, r.bottom - 1);
    return p;
}

// The window under a screen point: the top-most visible window holding it,
// its children searched first when the point is in its client area; windows
// answering HTTRANSPARENT are passed over, disabled child windows too (their
// parent takes the point); a disabled top-level window answers HTERROR.
HWND HitIn(Window* parent, POINT pt, LRESULT* ht) {
    // Hit testing sends messages, and their handlers may destroy or reorder windows, so the walk
    // uses a copy of the handles and looks each one up again.
    std::vector<HWND> list;
    for (Window* w : parent->children) list.push_back(w->handle);
    for (HWND h : list) {
        Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (!InRect(ScreenRect(w), pt)) continue;
        const RECT frame = ScreenRect(w);
        // The region test takes coordinates relative to the window's top left corner, frame
        // included. A point outside the region falls through to the windows below.
        if (!gdi::WindowRegionHolds(h, POINT{pt.x - frame.left, pt.y - frame.top})) continue;
        const bool top = IsTopLevel(w);
        if (!top && (w->style & WS_DISABLED)) continue;
        if (top && (w->style & WS_DISABLED)) {
            *ht = HTERROR;
            return h;
        }
        if (!(w->style & WS_MINIMIZE) && InRect(ScreenClient(w), pt) && !w->children.empty()) {
            if (HWND inner = HitIn(w, pt, ht)) return inner;
            // The nested search may have run a handler that destroyed this window. When no child
            // takes the point, the window itself is asked next.
            if (!Find(h)) continue;
        }
        const LRESULT code = Send(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (!Find(h) || code == HTTRANSPARENT) continue;
        *ht = code;
        return h;
    }
    return nullptr;
}

int ButtonIndex(layer::MouseButton b) {
    switch (b) {
        case layer::MouseButton::Left: return 0;
        case layer::MouseButton::Right: return 1;
        default: return 2;
    }
}

// Indexed by ButtonIndex, like the two arrays after it: left, right, middle. The order also
// matches the message numbers, which ApplyMouseMessage turns back into the same index.
constexpr UINT kClientDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr UINT kNcDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
constexpr UINT kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

enum class MouseEvent { Move, Down, Up };

// Turns the stored cursor position into one queued message. Callers must update the cursor, and
// for buttons the asyncKeys table, before calling, because both are read here.
void GenerateMouse(MouseEvent event, int button) {
    State& s = S();
    const POINT pt = s.cursor;
    HWND target = nullptr;
    LRESULT ht = HTCLIENT;
    // A window holding the capture receives the event wherever the cursor is. No hit test is made
    // and HTCLIENT stands, so it gets client messages with client coordinates, which can be
    // negative.
    if (Window* cap = Find(s.capture)) {
        target = cap->handle;
    } else {
        target = HitIn(s.desktop, pt, &ht);
        if (!target || ht == HTERROR) return;
    }
    Window* w = Find(target);
    if (!w) return;
    const bool client = ht == HTCLIENT;
    UINT message = 0;
    if (event == MouseEvent::Move) {
        message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    } else {
        const UINT down = client ? kClientDown[button] : kNcDown[button];
        if (event == MouseEvent::Up) {
            // Each button's messages are numbered down, up, double click: WM_LBUTTONDOWN is 0x201,
            // so its release is 0x202 and its double click 0x203. The non-client messages follow
            // the same pattern.
            message = down + 1;
        } else {
            const DWORD now = Now();
            const LastClick& last = s.lastClick;
            // The system metrics give the full size of an area centred on the first click, so half
            // of it is allowed each way: a width of 4 accepts 2 pixels to either side.
            const bool near = std::abs(pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                              std::abs(pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            const bool pair = last.valid && last.window == target && last.button == button && last.client == client &&
                              now - last.time < s.doubleClickTime && near;
            // Client double clicks go to classes that ask for them with CS_DBLCLKS; on the frame
            // they need no such style. Without it the second press is an ordinary one.
            const bool allowed = !client || (w->cls && (w->cls->style & CS_DBLCLKS));
            if (pair && allowed) {
                message = down + 2;
                // Forgetting the click stops a third quick press from pairing with the second:
                // three fast clicks give down, double click, down.
                s.lastClick.valid = false;
            } else {
                message = down;
                s.lastClick = LastClick{true, target, button, client, now, pt};
            }
        }
    }
    Queued q;
    q.mouse = true;
    // The hit code travels with the message because ProcessMouseMessage needs it later for
    // WM_MOUSEACTIVATE and WM_SETCURSOR.
    q.hitTest = ht;
    if (client) {
        const POINT o = ClientOrigin(w);
        q.msg = MSG{target, message, MouseKeyFlags(), MAKELPARAM(pt.x - o.x, pt.y - o.y), Now(), pt};
    } else {
        // Frame messages carry the hit code in wParam and screen coordinates in lParam, where
        // client messages carry key flags and client coordinates.
        q.msg = MSG{target, message, static_cast<WPARAM>(ht), MAKELPARAM(pt.x, pt.y), Now(), pt};
    }
    QueueInput(q);
}

// The US keyboard's scan code (set 1) of a key, and whether it is an extended key.
UINT ScanFor(UINT vk, bool* extended) {
    *extended = false;
    struct Entry {
        UINT vk;
        UINT scan;
        bool ext;
    };
    // Searched before the computed ranges below. The extended mark separates keys that share a
    // code: VK_HOME and numpad 7 are both 0x47, and Home alone is extended.
    static const Entry kTable[] = {
        {VK_ESCAPE, 0x01, false},      {VK_OEM_MINUS, 0x0C, false},   {VK_OEM_PLUS, 0x0D, false},
        {VK_BACK, 0x0E, false},        {VK_TAB, 0x0F, false},         {VK_OEM_4, 0x1A, false},
        {VK_OEM_6, 0x1B, false},       {VK_RETURN, 0x1C, false},      {VK_LCONTROL, 0x1D, false},
        {VK_CONTROL, 0x1D, false},     {VK_RCONTROL, 0x1D, true},     {VK_OEM_1, 0x27, false},
        {VK_OEM_7, 0x28, false},       {VK_OEM_3, 0x29, false},       {VK_LSHIFT, 0x2A, false},
        {VK_SHIFT, 0x2A, false},       {VK_OEM_5, 0x2B, false},       {VK_OEM_COMMA, 0x33, false},
        {VK_OEM_PERIOD, 0x34, false},  {VK_OEM_2, 0x35, false},       {VK_RSHIFT, 0x36, false},
        {VK_MULTIPLY, 0x37, false},    {VK_LMENU, 0x38, false},       {VK_MENU, 0x38, false},
        {VK_RMENU, 0x38, true},        {VK_SPACE, 0x39, false},       {VK_CAPITAL, 0x3A, false},
        {VK_NUMLOCK, 0x45, true},      {VK_SCROLL, 0x46, false},      {VK_CANCEL, 0x46, true},
        {VK_NUMPAD0 + 7, 0x47, false}, {VK_NUMPAD0 + 8, 0x48, false}, {VK_NUMPAD0 + 9, 0x49, false},
        {VK_SUBTRACT, 0x4A, false},    {VK_NUMPAD0 + 4, 0x4B, false}, {VK_NUMPAD0 + 5, 0x4C, false},
        {VK_NUMPAD0 + 6, 0x4D, false}, {VK_ADD, 0x4E, false},         {VK_NUMPAD0 + 1, 0x4F, false},
        {VK_NUMPAD0 + 2, 0x50, false}, {VK_NUMPAD0 + 3, 0x51, false}, {VK_NUMPAD0, 0x52, false},
        {VK_DECIMAL, 0x53, false},     {VK_F11, 0x57, false},         {VK_F12, 0x58, false},
        {VK_HOME, 0x47, true},         {VK_UP, 0x48, true},           {VK_PRIOR, 0x49, true},
        {VK_LEFT, 0x4B, true},         {VK_RIGHT, 0x4D, true},        {VK_END, 0x4F, true},
        {VK_DOWN, 0x50, true},         {VK_NEXT, 0x51, true},         {VK_INSERT, 0x52, true},
        {VK_DELETE, 0x53, true},       {VK_DIVIDE, 0x35, true},       {VK_SNAPSHOT, 0x37, true},
        {VK_PAUSE, 0x45, false},       {VK_LWIN, 0x5B, true},         {VK_RWIN, 0x5C, true},
        {VK_APPS, 0x5D, true},
    };
    for (const Entry& e : kTable)
        if (e.vk == vk) {
            *extended = e.ext;
            return e.scan;
        }
    // The digit row starts with 1 and ends with 0, so '1' to '9' give 0x02 to 0x0A and '0' needs
    // its own case.
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    if (vk == '0') return 0x0B;
    if (vk >= VK_F1 && vk <= VK_F1 + 9) return 0x3B + (vk - VK_F1);
    // Letters follow their place on the keyboard, not the alphabet; a zero byte ends each row. 'S'
    // is in row 1, column 1, giving 0x1E + 1 = 0x1F.
    static const char kRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
    static const UINT kRowStart[] = {0x10, 0x1E, 0x2C};
    int row = 0, col = 0;
    for (const char* p = kRows; p < kRows + sizeof kRows; ++p) {
        if (*p == '\0') {
            ++row;
            col = 0;
            continue;
        }
        if (static_cast<UINT>(*p) == vk) return kRowStart[row] + static_cast<UINT>(col);
        ++col;
    }
    // A key without a known code still gets its message, with a scan code of 0.
    return 0;
}

// The common key of a left/right form.
UINT Common(UINT vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return vk;
    }
}

// Sets a key's down bit (and flips its toggle bit on a press) in a state
// table, the common key following its two sides.
void SetKey(unsigned char* table, UINT specific, bool down) {
    const UINT common = Common(specific);
    const bool wasDown = (table[specific] & 0x80) != 0;
    // The toggle bit flips on the change from up to down, so repeated presses of a held key do not
    // flip it again.
    if (down && !wasDown) {
        table[specific] ^= 0x01;
        if (common != specific) table[common] ^= 0x01;
    }
    table[specific] = static_cast<unsigned char>(down ? (table[specific] | 0x80) : (table[specific] & ~0x80));
    if (common != specific) {
        UINT l = 0, r = 0;
        if (common == VK_SHIFT) l = VK_LSHIFT, r = VK_RSHIFT;
        if (common == VK_CONTROL) l = VK_LCONTROL, r = VK_RCONTROL;
        if (common == VK_MENU) l = VK_LMENU, r = VK_RMENU;
        // The common key is down while either side is: with both Shift keys held, releasing the
        // left one leaves VK_SHIFT down until the right one goes up too.
        const bool any = ((table[l] | table[r]) & 0x80) != 0;
        table[common] = static_cast<unsigned char>(any ? (table[common] | 0x80) : (table[common] & ~0x80));
    }
}

bool IsNcMessage(UINT m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK; }

}  // namespace

WPARAM MouseKeyFlags() {
    // Two key tables exist. asyncKeys changes when input is injected, keys when a queued message
    // is applied. The flags are taken while a message is being generated, so they come from the
    // first.
    const State& s = S();
    WPARAM wp = 0;
    if (s.asyncKeys[VK_LBUTTON] & 0x80) wp |= MK_LBUTTON;
    if (s.asyncKeys[VK_RBUTTON] & 0x80) wp |= MK_RBUTTON;
    if (s.asyncKeys[VK_MBUTTON] & 0x80) wp |= MK_MBUTTON;
    if (s.asyncKeys[VK_SHIFT] & 0x80) wp |= MK_SHIFT;
    if (s.asyncKeys[VK_CONTROL] & 0x80) wp |= MK_CONTROL;
    return wp;
}

void ApplyKeyMessage(const Queued& q) {
    const UINT m = q.msg.message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return;
    // keyVk holds the left or right form, while the message's wParam holds the common key; using
    // it keeps both sides correct in the table.
    SetKey(S().keys, q.keyVk & 0xFF, m == WM_KEYDOWN || m == WM_SYSKEYDOWN);
}

void ApplyMouseMessage(const Queued& q) {
    UINT m = q.msg.message;
    // Non-client messages are numbered in parallel with the client ones, so shifting them lets one
    // calculation serve both. WM_NCRBUTTONDOWN becomes WM_RBUTTONDOWN, 3 above WM_LBUTTONDOWN:
    // button 1, kind 0.
    if (IsNcMessage(m)) m = WM_MOUSEMOVE + (m - WM_NCMOUSEMOVE);
    if (m == WM_MOUSEMOVE) return;
    const int button = static_cast<int>((m - WM_LBUTTONDOWN) / 3);
    const int kind = static_cast<int>((m - WM_LBUTTONDOWN) % 3);  // 0 down, 1 up, 2 double click
    if (button < 0 || button > 2) return;
    // A double click counts as a press, or the button would read as up while it is held.
    SetKey(S().keys, kButtonVk[button], kind != 1);
}

// Sends what precedes a mouse message: notices to the parents, the activation query, then the
// cursor query. False means the message has no receiver left or its press was swallowed by the
// activation answer.
bool ProcessMouseMessage(const Queued& q) {
    State& s = S();
    const HWND target = q.msg.hwnd;
    const UINT m = q.msg.message;
    const UINT asClient = IsNcMessage(m) ? WM_MOUSEMOVE + (m - WM_NCMOUSEMOVE) : m;
    // True for kinds 0 and 2, plain presses and double clicks, on the client area or the frame.
    // The parent notices inside are limited to plain client presses.
    const bool press = asClient != WM_MOUSEMOVE && (asClient - WM_LBUTTONDOWN) % 3 != 1;
    if (press) {
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) {
            // Climbs from the clicked child through its parents, giving each the point in its own
            // client coordinates. The climb ends below the desktop, at a window that is not a
            // child or has WS_EX_NOPARENTNOTIFY, or when a handler destroys the parent just told.
            for (Window* cur = Find(target);
                 cur && (cur->style & WS_CHILD) && !(cur->exStyle & WS_EX_NOPARENTNOTIFY);) {
                Window* parent = cur->parent;
                if (!parent || parent == s.desktop) break;
                const HWND ph = parent->handle;
                const POINT o = ClientOrigin(parent);
                Send(ph, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<int>(m), 0),
                     MAKELPARAM(q.msg.pt.x - o.x, q.msg.pt.y - o.y));
                cur = Find(ph);
            }
        }
        Window* w = Find(target);
        if (!w) return false;
        if (target != s.active) {
            Window* top = TopLevelOf(w);
            const LRESULT r = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(H(top)),
                                   MAKELPARAM(static_cast<int>(q.hitTest), static_cast<int>(m)));
            top = Find(H(top));
            if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT && top && s.active != top->handle)
                Activate(top, WA_CLICKACTIVE, true);
            // The two "eat" answers drop the press whether or not the window was activated.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
        }
    }
    if (!Find(target)) return false;
    if (target != s.capture)
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
             MAKELPARAM(static_cast<int>(q.hitTest), static_cast<int>(asClient)));
    return true;
}

}  // namespace user

using namespace user;

// ---- key state --------------------------------------------------------------

SHORT GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    return (S().asyncKeys[key] & 0x80) ? static_cast<SHORT>(-32768) : 0;
}

SHORT GetKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    const unsigned char v = S().keys[key];
    // A held key makes the result negative and the low bit shows the toggle: held and toggled is
    // 0xFF81, released but toggled is 1.
    return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

// ---- cursor position and capture --------------------------------------------

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    S().cursor = Clamp(POINT{x, y});
    // The move is queued even when the position did not change, which makes the window under the
    // cursor get a fresh mouse message.
    GenerateMouse(MouseEvent::Move, 0);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    State& s = S();
    if (!rect) {
        s.clipped = false;
        return TRUE;
    }
    // The clip state is stored before Clamp reads it, so the cursor is pulled into the new
    // rectangle at once. No mouse move is queued for that.
    s.clipped = true;
    s.clip = *rect;
    s.cursor = Clamp(s.cursor);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    const State& s = S();
    *rect = s.clipped ? Intersect(s.clip, Screen()) : Screen();
    return TRUE;
}

HWND SetCapture(HWND window) {
    State& s = S();
    Window* w = Find(window);
    const HWND old = s.capture;
    if (window && !w) return nullptr;
    // Stored before WM_CAPTURECHANGED goes out, so the loser's handler already sees the new
    // holder. Null as a result means either no earlier capture or a window that does not exist.
    s.capture = window;
    if (old && old != window && Find(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture() {
    State& s = S();
    const HWND old = s.capture;
    s.capture = nullptr;
    if (old && Find(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return S().capture; }

HWND WindowFromPoint(POINT point) {
    LRESULT ht = HTNOWHERE;
    HWND h = HitIn(S().desktop, point, &ht);
    // A disabled top-level window answers HTERROR and is reported as no window, though it still
    // hides those below it.
    return ht == HTERROR ? nullptr : h;
}

// ---- cursor shapes ----------------------------------------------------------

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance) return LoadProgramCursor(instance, name);
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    if (!IS_INTRESOURCE(name) || !KnownCursor(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    if (instance || !IS_INTRESOURCE(name) || !KnownIcon(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(kIconBase + id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    State& s = S();
    const HCURSOR old = s.cursorShape;
    s.cursorShape = cursor;
    return old;
}

HCURSOR GetCursor() { return S().cursorShape; }

int ShowCursor(BOOL show) {
    State& s = S();
    // A counter, not a switch: the cursor shows while it is 0 or more, so two hides need two shows
    // to undo.
    s.cursorCount += show ? 1 : -1;
    return s.cursorCount;
}

namespace layer {

void InjectMouseMove(int x, int y) {
    S().cursor = Clamp(POINT{x, y});
    GenerateMouse(MouseEvent::Move, 0);
}

void InjectMouseButton(MouseButton button, bool down, int x, int y) {
    State& s = S();
    const POINT p = Clamp(POINT{x, y});
    // The move is queued before the button message, so programs see the cursor arrive first. The
    // clamped point is compared, so a click beyond the edge with the cursor already there adds no
    // move.
    if (p.x != s.cursor.x || p.y != s.cursor.y) InjectMouseMove(x, y);
    const int b = ButtonIndex(button);
    // Updated before the message is built: a left press therefore carries MK_LBUTTON and its
    // release does not.
    SetKey(s.asyncKeys, kButtonVk[b], down);
    GenerateMouse(down ? MouseEvent::Down : MouseEvent::Up, b);
}

void InjectKey(UINT vk, bool down) {
    bool extended = false;
    const UINT scan = ScanFor(vk & 0xFF, &extended);
    InjectKeyEx(vk, down, scan, extended);
}

void InjectKeyEx(UINT vk, bool down, UINT scanCode, bool extended) {
    State& s = S();
    vk &= 0xFF;
    UINT specific = vk;
    // The shared codes are split into sides, Shift by its scan code (0x36 is the right one),
    // Control and Alt by the extended mark. Codes that already name a side pass unchanged.
    if (vk == VK_SHIFT) specific = (scanCode == 0x36) ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) specific = extended ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) specific = extended ? VK_RMENU : VK_LMENU;
    const UINT common = Common(specific);
    // Read before SetKey overwrites it; it tells a repeat from a first press and feeds bit 30
    // below.
    const bool wasDown = (s.asyncKeys[specific] & 0x80) != 0;
    if (!down && !wasDown) return;  // a release of a key that is not down
    SetKey(s.asyncKeys, specific, down);
    const bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
    const bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Print Screen reaches programs only as its key-up.
    if (common == VK_SNAPSHOT && down) return;
    // The tables are already updated here, so pressing Alt counts as alt, but releasing it does
    // not and needs the last condition. Ctrl with Alt gives ordinary key messages; F10 is a system
    // key in any case.
    const bool system = (alt && !ctrl) || common == VK_F10 || (common == VK_MENU && !down && !ctrl);
    // Repeat count 1 in the low word and the scan code from bit 16. For A (0x1E) a first press is
    // 0x001E0001, a repeat 0x401E0001 and a release 0xC01E0001.
    LPARAM lp = 1 | static_cast<LPARAM>((scanCode & 0xFF) << 16);
    if (extended) lp |= 1 << 24;
    if (alt) lp |= 1 << 29;
    if (!down || wasDown) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(static_cast<LONG>(0x80000000u));
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    HWND target = Find(s.focus) ? s.focus : nullptr;
    if (!target) {
        if (!Find(s.active)) return;
        target = s.active;
        // Without a focus window the active window gets the key as a system message. With neither,
        // the key is dropped, although asyncKeys has already recorded it.
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    }
    Queued q;
    q.key = true;
    q.keyVk = specific;
    q.msg = MSG{target, message, common, lp, Now(), s.cursor};
    QueueInput(q);
}

// Queues a character directly, with no key press behind it: no key table changes. As with keys, it
// goes to the active window as a system message when nothing has the focus.
void InjectChar(unsigned char character) {
    State& s = S();
    HWND target = Find(s.focus) ? s.focus : nullptr;
    UINT message = WM_CHAR;
    if (!target) {
        if (!Find(s.active)) return;
        target = s.active;
        message = WM_SYSCHAR;
    }
    Queued q;
    q.msg = MSG{target, message, character, 1, Now(), s.cursor};
    QueueInput(q);
}

HCURSOR CurrentCursor() { return S().cursorShape; }

bool CursorShown() { return S().cursorCount >= 0; }

int SystemCursorId(HCURSOR cursor) {
    const ULONG_PTR v = reinterpret_cast<ULONG_PTR>(cursor);
    // The first test keeps the unsigned subtraction from wrapping for null and other small
    // handles. Program cursors and icon handles that do not map to a known number give 0.
    if (v < kCursorBase || !KnownCursor(v - kCursorBase)) return 0;
    return static_cast<int>(v - kCursorBase);
}

}  // namespace layer
}  // namespace win
