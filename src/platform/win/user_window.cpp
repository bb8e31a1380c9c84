// Window classes, windows and their tree and z-order, position, size and
// visibility, window words, properties and texts, rectangles and point
// mapping, scroll bars, atoms, and the reset used by tests.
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

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace user {
namespace {

// Internal WINDOWPOS flag: the minimised/maximised state changed (WM_SIZE follows).
constexpr UINT kStateChanged = 0x8000;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

State*& Holder() {
    static State* state = new State;  // never destroyed: windows may be touched at exit
    return state;
}

ULONG_PTR ValueOf(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT Offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// ---- atoms ------------------------------------------------------------------
struct Atom {
    std::string name;
    int refs = 0;
};
std::vector<Atom>& Atoms() {
    static std::vector<Atom>* atoms = new std::vector<Atom>;
    return *atoms;
}
constexpr ATOM kFirstStringAtom = 0xC000;

// A name "#123" stands for the integer atom 123.
bool IntegerAtomName(LPCSTR name, ATOM* atom) {
    if (name[0] != '#' || name[1] == '\0') return false;
    unsigned long v = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        if (v >= kFirstStringAtom) return false;
    }
    *atom = static_cast<ATOM>(v);
    return v != 0;
}

ATOM FindAtom(LPCSTR name) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
    ATOM integer = 0;
    if (IntegerAtomName(name, &integer)) return integer;
    auto& atoms = Atoms();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].refs > 0 && SameText(atoms[i].name, name)) return static_cast<ATOM>(kFirstStringAtom + i);
    return 0;
}

ATOM AddAtom(LPCSTR name) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
    ATOM integer = 0;
    if (IntegerAtomName(name, &integer)) return integer;
    if (std::strlen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& atoms = Atoms();
    if (ATOM found = FindAtom(name)) {
        ++atoms[found - kFirstStringAtom].refs;
        return found;
    }
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].refs == 0) {
            atoms[i] = Atom{name, 1};
            return static_cast<ATOM>(kFirstStringAtom + i);
        }
    if (atoms.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    atoms.push_back(Atom{name, 1});
    return static_cast<ATOM>(kFirstStringAtom + atoms.size() - 1);
}

void DeleteAtom(ATOM atom) {
    if (atom < kFirstStringAtom) return;
    auto& atoms = Atoms();
    const std::size_t i = atom - kFirstStringAtom;
    if (i < atoms.size() && atoms[i].refs > 0) --atoms[i].refs;
}

// ---- classes ----------------------------------------------------------------
Class* FindClass(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& c : S().classes) {
        if (IS_INTRESOURCE(name)) {
            if (c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))) return c.get();
        } else if (SameText(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

void AddSystemClass(State& s, const char* name, UINT style, WNDPROC proc, int wndExtra, LPCSTR cursor) {
    auto c = std::make_unique<Class>();
    c->atom = s.nextClassAtom++;
    c->name = name;
    c->style = style;
    c->proc = proc;
    c->wndExtra = wndExtra;
    c->cursor = LoadCursorA(nullptr, cursor);
    c->system = true;
    s.classes.push_back(std::move(c));
}

// ---- tree -------------------------------------------------------------------
void Unlink(Window* w) {
    if (!w->parent) return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Puts w among its siblings: at the top, the bottom or below `after`.
void Link(Window* w, HWND after) {
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        list.insert(list.begin(), w);
    } else if (after == HWND_BOTTOM) {
        list.push_back(w);
    } else {
        auto it = std::find_if(list.begin(), list.end(), [&](Window* x) { return x->handle == after; });
        if (it == list.end())
            list.insert(list.begin(), w);
        else
            list.insert(it + 1, w);
    }
}

bool OwnedBy(const Window* w, const Window* owner) {
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

int FrameBorder(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

RECT ScreenBounds() {
    const host::Host::DisplayMode mode = host::Current().CurrentDisplayMode();
    return RECT{0, 0, mode.width, mode.height};
}

void SendParentNotify(Window* w, UINT event) {
    HWND self = w->handle;
    const WPARAM wp = MAKEWPARAM(static_cast<int>(event), static_cast<int>(w->id));
    for (Window* cur = w; cur && (cur->style & WS_CHILD) && !(cur->exStyle & WS_EX_NOPARENTNOTIFY);) {
        Window* parent = cur->parent;
        if (!parent || parent == S().desktop) break;
        HWND ph = parent->handle;
        Send(ph, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(self));
        cur = Find(ph);
    }
}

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
    std::vector<HWND> children;
    for (Window* c : w->children) children.push_back(c->handle);
    for (HWND c : children) SendDestroy(c);
}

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
    w->destroyed = true;
    Unlink(w);
    for (auto& [atom, data] : w->props) DeleteAtom(atom);
    w->props.clear();
    gdi::ForgetWindow(handle);
    ForgetQueued(handle);
    ForgetTimers(handle);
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
        s.graveyard.push_back(std::move(it->second));
        s.windows.erase(it);
    }
    WindowHandles().Remove(WindowHandle::Of(handle));
}

// The rectangle a window gets for a ShowWindow min/max/restore command, in
// its parent's client coordinates; sets the state bits.
RECT MinMaximize(Window* w, int command, UINT* swpFlags) {
    RECT r = w->rect;
    const bool wasMin = (w->style & WS_MINIMIZE) != 0;
    const bool wasMax = (w->style & WS_MAXIMIZE) != 0;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (wasMin) return r;
            if (!wasMax) w->normal = w->rect;
            w->restoreToMaximized = wasMax;
            w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            if (IsTopLevel(w)) {
                r = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                         -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
            } else {
                const int h = Height(w->parent->client);
                r = RECT{0, h - GetSystemMetrics(SM_CYMINIMIZED), GetSystemMetrics(SM_CXMINIMIZED), h};
            }
            w->minPos = POINT{r.left, r.top};
            break;
        case SW_MAXIMIZE: {
            if (!wasMin && !wasMax) w->normal = w->rect;
            const MINMAXINFO mm = GetMinMax(w);
            w = Find(w->handle);
            if (!w) return r;
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            r = RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                     mm.ptMaxPosition.y + mm.ptMaxSize.y};
            w->maxPos = mm.ptMaxPosition;
            break;
        }
        case SW_RESTORE:
            if (wasMin && w->restoreToMaximized) return MinMaximize(w, SW_MAXIMIZE, swpFlags);
            if (!wasMin && !wasMax) return r;
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            w->restoreToMaximized = false;
            r = w->normal;
            break;
        default: return r;
    }
    *swpFlags |= SWP_FRAMECHANGED | kStateChanged;
    return r;
}

}  // namespace

// ---- state ------------------------------------------------------------------

State::State() {
    auto desk = std::make_unique<Window>();
    desk->handle = WindowHandles().Add<handles::Kind::Window>(desk.get()).As<HWND__>();
    desk->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop = desk.get();
    windows.emplace(ValueOf(desk->handle), std::move(desk));
    AddSystemClass(*this, "STATIC", CS_PARENTDC | CS_DBLCLKS, StaticProc, 0, IDC_ARROW);
    AddSystemClass(*this, "Edit", CS_PARENTDC | CS_DBLCLKS, EditProc, 0, IDC_IBEAM);
    AddSystemClass(*this, "Button", CS_PARENTDC | CS_DBLCLKS, ButtonProc, 0, IDC_ARROW);
    AddSystemClass(*this, "#32770", CS_SAVEBITS | CS_DBLCLKS, DefDlgProcA, DLGWINDOWEXTRA, IDC_ARROW);
}

State::~State() {
    for (auto& [value, w] : windows) WindowHandles().Remove(WindowHandle::Of(w->handle));
}

State& S() { return *Holder(); }

handles::HandleTable<Window*, handles::Kind::Window>& WindowHandles() {
    static auto* table = new handles::HandleTable<Window*, handles::Kind::Window>;  // outlives every State
    return *table;
}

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

bool IsTopLevel(const Window* w) { return w && w->parent == S().desktop; }

Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != S().desktop) w = w->parent;
    return w == S().desktop ? nullptr : w;
}

bool IsDescendant(const Window* ancestor, const Window* w) {
    if (!ancestor || !w) return false;
    for (const Window* p = w->parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

bool Visible(const Window* w) {
    const Window* desk = S().desktop;
    if (!w) return false;
    for (; w && w != desk; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool Enabled(const Window* w) { return w && !(w->style & WS_DISABLED); }

POINT ClientOrigin(const Window* w) {
    if (!w || w == S().desktop) return POINT{0, 0};
    const POINT p = ClientOrigin(w->parent);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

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

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    const int b = FrameBorder(style, exStyle);
    RECT r{b, b, b, b};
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

void ComputeClient(Window* w) {
    if (w->style & WS_MINIMIZE) {
        w->client = RECT{w->rect.left, w->rect.top, w->rect.left, w->rect.top};
        return;
    }
    const RECT in = FrameInsets(w->style, w->exStyle, false);
    RECT c{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    if (w->style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    if (c.left > w->rect.right) c.left = w->rect.right;
    if (c.top > w->rect.bottom) c.top = w->rect.bottom;
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->client = c;
}

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (EmptyRect(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT Union(const RECT& a, const RECT& b) {
    if (EmptyRect(a)) return b;
    if (EmptyRect(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

MINMAXINFO GetMinMax(Window* w) {
    const int b = FrameBorder(w->style, w->exStyle);
    int areaW, areaH;
    if (IsTopLevel(w)) {
        const RECT screen = ScreenBounds();
        areaW = Width(screen);
        areaH = Height(screen);
    } else {
        areaW = Width(w->parent->client);
        areaH = Height(w->parent->client);
    }
    MINMAXINFO mm{};
    mm.ptMaxSize = POINT{areaW + 2 * b, areaH + 2 * b};
    mm.ptMaxPosition = POINT{-b, -b};
    mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    if (w->maxPos.x != -1 || w->maxPos.y != -1) mm.ptMaxPosition = w->maxPos;
    Send(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    return mm;
}

void BringOwnedAbove(Window* w) {
    // Owned top-level windows stay above their owners, in their order.
    auto& list = S().desktop->children;
    std::vector<Window*> owned;
    for (Window* x : list)
        if (OwnedBy(x, w)) owned.push_back(x);
    if (owned.empty()) return;
    list.erase(std::remove_if(list.begin(), list.end(), [&](Window* x) { return OwnedBy(x, w); }), list.end());
    auto it = std::find(list.begin(), list.end(), w);
    list.insert(it, owned.begin(), owned.end());
}

void PurgeGraveyard() {
    State& s = S();
    if (s.callDepth == 0) s.graveyard.clear();
}

BOOL SetPos(HWND handle, WINDOWPOS pos) {
    State& s = S();
    Window* w = Check(handle);
    if (!w || w == s.desktop) return FALSE;
    pos.hwnd = handle;
    UINT& flags = pos.flags;
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;
    if (!(flags & SWP_NOSIZE) && Width(w->rect) == pos.cx && Height(w->rect) == pos.cy) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && w->rect.left == pos.x && w->rect.top == pos.y) flags |= SWP_NOMOVE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
    if ((flags & SWP_SHOWWINDOW) && wasVisible) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !wasVisible) flags &= ~SWP_HIDEWINDOW;
    if (!(flags & SWP_NOZORDER)) {
        auto& list = w->parent->children;
        HWND after = pos.hwndInsertAfter;
        if (after == handle) {
            flags |= SWP_NOZORDER;
        } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            if (!list.empty() && list.front() == w) flags |= SWP_NOZORDER;
        } else if (after == HWND_BOTTOM) {
            if (!list.empty() && list.back() == w) flags |= SWP_NOZORDER;
        } else {
            Window* a = Find(after);
            if (!a || a->parent != w->parent) {
                flags |= SWP_NOZORDER;
            } else {
                auto it = std::find(list.begin(), list.end(), a);
                if (it + 1 != list.end() && *(it + 1) == w) flags |= SWP_NOZORDER;
            }
        }
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        Send(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        w = Find(handle);
        if (!w) return FALSE;
        pos.hwnd = handle;
        if (pos.cx < 0) pos.cx = 0;
        if (pos.cy < 0) pos.cy = 0;
    }

    const RECT oldRect = w->rect;
    const RECT oldClient = w->client;
    RECT r = oldRect;
    if (!(flags & SWP_NOMOVE)) r = Offset(r, pos.x - r.left, pos.y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + pos.cx;
        r.bottom = r.top + pos.cy;
    }
    w->rect = r;
    const bool sized = Width(r) != Width(oldRect) || Height(r) != Height(oldRect);
    if (sized || (flags & SWP_FRAMECHANGED))
        ComputeClient(w);
    else
        w->client = Offset(oldClient, r.left - oldRect.left, r.top - oldRect.top);
    if (!(flags & SWP_NOZORDER)) {
        Link(w, pos.hwndInsertAfter);
        if (IsTopLevel(w)) {
            // An owned window cannot go below its owner; its own owned windows come along.
            if (w->owner) {
                auto& list = s.desktop->children;
                auto self = std::find(list.begin(), list.end(), w);
                auto owner = std::find(list.begin(), list.end(), w->owner);
                if (owner < self) {
                    list.erase(self);
                    owner = std::find(list.begin(), list.end(), w->owner);
                    list.insert(owner, w);
                }
            }
            BringOwnedAbove(w);
        }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;

    // What the move uncovered needs painting.
    const bool moved = r.left != oldRect.left || r.top != oldRect.top;
    if (!(flags & SWP_NOREDRAW)) {
        if (wasVisible && ((flags & SWP_HIDEWINDOW) || moved || sized)) {
            // What the window uncovered: its parent and the siblings under it.
            Window* parent = w->parent;
            if (parent != s.desktop) {
                const RECT inParent = Offset(oldRect, -parent->client.left, -parent->client.top);
                Redraw(parent, &inParent, RDW_INVALIDATE | RDW_ERASE);
            }
            for (Window* sib : parent->children) {
                if (sib == w || !(sib->style & WS_VISIBLE)) continue;
                const RECT hit = Intersect(oldRect, sib->client);
                if (EmptyRect(hit)) continue;
                const RECT local = Offset(hit, -sib->client.left, -sib->client.top);
                Redraw(sib, &local, RDW_INVALIDATE | RDW_ERASE);
            }
        }
    }

    // Focus and activation.
    if (flags & SWP_HIDEWINDOW) {
        Window* focus = Find(s.focus);
        if (focus && (focus == w || IsDescendant(w, focus))) {
            Window* parent = w->parent;
            SetFocusTo(parent != s.desktop ? parent->handle : nullptr);
        }
        if (s.active == handle) ActivateOther(w);
    }
    w = Find(handle);
    if (!w) return TRUE;
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) {
        if ((w->style & (WS_CHILD | WS_POPUP)) == WS_CHILD)
            Send(handle, WM_CHILDACTIVATE, 0, 0);
        else if (Visible(w) && Enabled(w))
            Activate(w, WA_ACTIVE, false);
        w = Find(handle);
        if (!w) return TRUE;
    }

    // The window itself: frame and background at once, the rest by WM_PAINT.
    if (!(flags & SWP_NOREDRAW) && ((flags & SWP_SHOWWINDOW) || sized || (flags & SWP_FRAMECHANGED))) {
        Redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASENOW);
        w = Find(handle);
        if (!w) return TRUE;
    }

    WINDOWPOS done = pos;
    done.x = w->rect.left;
    done.y = w->rect.top;
    done.cx = Width(w->rect);
    done.cy = Height(w->rect);
    done.flags = flags & ~kStateChanged;
    if (Width(w->client) == Width(oldClient) && Height(w->client) == Height(oldClient) && !(flags & kStateChanged))
        done.flags |= SWP_NOCLIENTSIZE;
    if (w->client.left == oldClient.left && w->client.top == oldClient.top) done.flags |= SWP_NOCLIENTMOVE;
    Send(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

}  // namespace user

using namespace user;

// ---- classes ----------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || (!IS_INTRESOURCE(wc->lpszClassName) && !wc->lpszClassName[0]) ||
        wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    State& s = S();
    auto c = std::make_unique<Class>();
    c->atom = s.nextClassAtom++;
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->brush = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuNameCopy = wc->lpszMenuName;
        c->menuName = c->menuNameCopy.c_str();
    } else {
        c->menuName = wc->lpszMenuName;
    }
    const ATOM atom = c->atom;
    s.classes.push_back(std::move(c));
    return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    Class* c = FindClass(className);
    if (!c || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& list = S().classes;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::unique_ptr<Class>& x) { return x.get() == c; }),
               list.end());
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
    Class* c = FindClass(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = 0;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->brush;
    wc->lpszMenuName = c->menuName;
    wc->lpszClassName = IS_INTRESOURCE(className) ? c->name.c_str() : className;
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
    Window* w = Check(window);
    if (!w || !w->cls || !buffer || size <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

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
    if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    if (!child && !(style & WS_POPUP)) {
        const RECT screen = ScreenBounds();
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
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->proc = cls->proc;
    w->instance = instance;
    w->id = child ? static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu)) : 0;
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    if (child) {
        w->parent = parentWindow;
    } else {
        w->parent = s.desktop;
        w->owner = parentWindow ? TopLevelOf(parentWindow) : nullptr;
    }
    if (cls->proc == DefDlgProcA) w->dialog = std::make_unique<DialogInfo>();
    w->rect = RECT{x, y, x + width, y + height};
    HWND handle = w->handle;
    s.windows.emplace(ValueOf(handle), std::move(owned));
    Link(w, child ? HWND_BOTTOM : HWND_TOP);
    if (!child) BringOwnedAbove(w);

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
        w = Find(handle);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        const RECT r = MinMaximize(w, command, &flags);
        SetPos(handle, WINDOWPOS{handle, nullptr, r.left, r.top, Width(r), Height(r), flags});
    }
    if ((requested & WS_VISIBLE) && Find(handle)) ShowWindow(handle, SW_SHOW);
    return Find(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
    State& s = S();
    Window* w = Check(window);
    if (!w || w == s.desktop) return FALSE;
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

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = Check(window);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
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
    for (Window* x = w; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent == p) return TRUE;
    return FALSE;
}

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
    Window* popup = Find(w->lastActivePopup);
    if (popup && popup->owner == w && Visible(popup) && Enabled(popup)) return popup->handle;
    return owner;
}

// ---- position, size, z-order, visibility ------------------------------------

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE | kStateChanged);
    return SetPos(window, WINDOWPOS{window, insertAfter, x, y, cx, cy, flags});
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND window, int command) {
    State& s = S();
    Window* w = Check(window);
    if (!w || w == s.desktop) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    UINT flags = 0;
    RECT r = w->rect;
    switch (command) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            flags |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            if (window != s.active) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_MINIMIZE: flags |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOWMINIMIZED:
            flags |= SWP_SHOWWINDOW;
            r = MinMaximize(w, command, &flags);
            break;
        case SW_SHOWMAXIMIZED:
            flags |= SWP_SHOWWINDOW;
            r = MinMaximize(w, SW_MAXIMIZE, &flags);
            break;
        case SW_SHOWNA: flags |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOW:
            if (wasVisible) return TRUE;
            flags |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            break;
        case SW_SHOWNOACTIVATE: flags |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            flags |= SWP_SHOWWINDOW;
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                r = MinMaximize(w, SW_RESTORE, &flags);
            } else {
                if (wasVisible) return TRUE;
                flags |= SWP_NOSIZE | SWP_NOMOVE;
            }
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return wasVisible;
    }
    w = Find(window);
    if (!w) return wasVisible;
    if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    if (static_cast<BOOL>(show) != wasVisible) {
        Send(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Find(window)) return wasVisible;
    }
    SetPos(window, WINDOWPOS{window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags});
    w = Find(window);
    if (w && (command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE) && s.active == window) ActivateOther(w);
    return wasVisible;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    Window* w = Check(window);
    if (!w || !placement) return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    placement->ptMinPosition = w->minPos;
    placement->ptMaxPosition = w->maxPos;
    placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    Window* w = Check(window);
    if (!w || !placement) return FALSE;
    if (placement->flags & WPF_SETMINPOSITION) w->minPos = placement->ptMinPosition;
    w->maxPos = placement->ptMaxPosition;
    w->normal = placement->rcNormalPosition;
    if (placement->flags & WPF_RESTORETOMAXIMIZED) w->restoreToMaximized = true;
    const int command = static_cast<int>(placement->showCmd);
    const bool normalState = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    if (normalState && command != SW_SHOWMINIMIZED && command != SW_MINIMIZE && command != SW_SHOWMINNOACTIVE &&
        command != SW_SHOWMAXIMIZED) {
        const RECT r = placement->rcNormalPosition;
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!Find(window)) return FALSE;
    ShowWindow(window, command);
    return TRUE;
}

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& list = S().deferred;
    list.push_back(std::make_unique<std::vector<WINDOWPOS>>());
    list.back()->reserve(static_cast<std::size_t>(count));
    return reinterpret_cast<HDWP>(list.back().get());
}

namespace {
std::vector<WINDOWPOS>* FindBatch(HDWP batch) {
    for (auto& b : S().deferred)
        if (reinterpret_cast<HDWP>(b.get()) == batch) return b.get();
    return nullptr;
}
void DropBatch(HDWP batch) {
    auto& list = S().deferred;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& b) { return reinterpret_cast<HDWP>(b.get()) == batch; }),
               list.end());
}
}  // namespace

HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    std::vector<WINDOWPOS>* list = FindBatch(batch);
    if (!list) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Check(window)) {
        DropBatch(batch);
        return nullptr;
    }
    list->push_back(WINDOWPOS{window, insertAfter, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
    std::vector<WINDOWPOS>* list = FindBatch(batch);
    if (!list) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<WINDOWPOS> moves = *list;
    DropBatch(batch);
    for (const WINDOWPOS& p : moves)
        if (Find(p.hwnd)) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}

// ---- window words -----------------------------------------------------------

LONG_PTR GetWindowLongA(HWND window, int index) {
    Window* w = Check(window);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? H(w->parent) : H(w->owner));
        case GWL_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_USERDATA: return w->userData;
        default: break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) {
    Window* w = Check(window);
    if (!w || w == S().desktop) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWL_HWNDPARENT: {
            if (w->style & WS_CHILD) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(H(w->owner));
            Window* owner = Find(reinterpret_cast<HWND>(value));
            w->owner = owner ? TopLevelOf(owner) : nullptr;
            if (w->owner == w) w->owner = nullptr;
            return old;
        }
        case GWL_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
            STYLESTRUCT ss{field, static_cast<DWORD>(value)};
            old = static_cast<LONG_PTR>(static_cast<LONG>(field));
            Send(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            w = Find(window);
            if (!w) return old;
            (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
            Send(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            return old;
        }
        default: break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// ---- properties -------------------------------------------------------------

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
    Window* w = Check(window);
    if (!w || !name) return FALSE;
    const ATOM known = FindAtom(name);
    if (known)
        for (auto& [atom, value] : w->props)
            if (atom == known) {
                value = data;
                return TRUE;
            }
    const ATOM atom = AddAtom(name);
    if (!atom) return FALSE;
    w->props.emplace_back(atom, data);
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
    Window* w = Find(window);
    const ATOM atom = FindAtom(name);
    if (!w || !atom) return nullptr;
    for (auto& [a, value] : w->props)
        if (a == atom) return value;
    return nullptr;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
    Window* w = Find(window);
    const ATOM atom = FindAtom(name);
    if (!w || !atom) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == atom) {
            HANDLE value = it->second;
            w->props.erase(it);
            DeleteAtom(atom);
            return value;
        }
    return nullptr;
}

// ---- text -------------------------------------------------------------------

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!Check(window)) return FALSE;
    return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!Check(window)) return 0;
    return static_cast<int>(Send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    if (!Check(window)) return 0;
    return static_cast<int>(Send(window, WM_GETTEXTLENGTH, 0, 0));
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

// ---- atoms ------------------------------------------------------------------

ATOM GlobalAddAtomA(LPCSTR name) { return AddAtom(name); }

ATOM GlobalFindAtomA(LPCSTR name) {
    const ATOM atom = FindAtom(name);
    if (!atom) SetLastError(ERROR_FILE_NOT_FOUND);
    return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    DeleteAtom(atom);
    return 0;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string name;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (atom < kFirstStringAtom) {
        name = "#" + std::to_string(atom);
    } else {
        const auto& atoms = Atoms();
        const std::size_t i = atom - kFirstStringAtom;
        if (i >= atoms.size() || atoms[i].refs == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = atoms[i].name;
    }
    const int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// ---- scroll bars ------------------------------------------------------------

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

// ---- layer controls ---------------------------------------------------------

namespace layer {

namespace {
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
    holder = new State;
    delete old;
    gdi::ForgetAllWindows();
}

}  // namespace layer
}  // namespace win
