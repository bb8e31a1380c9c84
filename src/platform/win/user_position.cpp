// Position, size, z-order, visibility and the minimised and maximised states
// of windows; SetPos is the one place they change.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {
namespace user {
namespace {

// Internal WINDOWPOS flag: the minimised/maximised state changed (WM_SIZE follows).
constexpr UINT kStateChanged = 0x8000;

}  // namespace

// The rectangle a window gets for a ShowWindow min/max/restore command, in
// its parent's client coordinates; sets the state bits.
RECT MinMaximize(Window* w, int command, UINT* swpFlags) {
    // The paths that change nothing return this current rectangle and leave swpFlags alone. The
    // others change the style bits at once, so the caller must follow up with SetPos to apply the
    // rectangle.
    RECT r = w->rect;
    const bool wasMin = (w->style & WS_MINIMIZE) != 0;
    const bool wasMax = (w->style & WS_MAXIMIZE) != 0;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (wasMin) return r;
            // While maximised, rect holds the maximised rectangle and normal already holds the one
            // to restore, so it must not be overwritten.
            if (!wasMax) w->normal = w->rect;
            // Read again by SW_RESTORE, which then goes back to maximised instead of normal.
            w->restoreToMaximized = wasMax;
            w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            if (IsTopLevel(w)) {
                // Parks the window far off the screen: with metrics of 160 and 24 it becomes
                // {-32000, -32000, -31840, -31976}.
                r = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                         -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
            } else {
                // A child sits at the bottom left of its parent's client area: with a client
                // height of 400 it gets {0, 376, 160, 400}.
                const int h = Height(w->parent->client);
                r = RECT{0, h - GetSystemMetrics(SM_CYMINIMIZED), GetSystemMetrics(SM_CXMINIMIZED), h};
            }
            w->minPos = POINT{r.left, r.top};
            break;
        case SW_MAXIMIZE: {
            // A minimised window saved its normal rectangle when it was minimised; its rect now is
            // the parked one and must not replace it.
            if (!wasMin && !wasMax) w->normal = w->rect;
            const MINMAXINFO mm = GetMinMax(w);
            w = Find(w->handle);
            if (!w) return r;
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            // Position plus size as the window's handler left them: position (-4, -4) and size
            // 808x608 give {-4, -4, 804, 604}.
            r = RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                     mm.ptMaxPosition.y + mm.ptMaxSize.y};
            w->maxPos = mm.ptMaxPosition;
            break;
        }
        case SW_RESTORE:
            // WS_MINIMIZE is still set during this inner call, so the maximise branch sees wasMin
            // and keeps the saved normal rectangle.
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

// Fills in defaults, lets the window change them through WM_GETMINMAXINFO and returns whatever its
// handler left; the answer is not checked here.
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
    // The frame hangs over the edges so that the area inside it fills the space: with a border of
    // 4, an 800x600 area gives 808x608 at (-4, -4).
    mm.ptMaxSize = POINT{areaW + 2 * b, areaH + 2 * b};
    mm.ptMaxPosition = POINT{-b, -b};
    mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // (-1, -1) marks "no position stored"; if either coordinate differs, the stored position
    // replaces the default.
    if (w->maxPos.x != -1 || w->maxPos.y != -1) mm.ptMaxPosition = w->maxPos;
    // The handler may do anything, even destroy the window. The result is a local, so it can still
    // be returned, but w must not be used after this.
    Send(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    return mm;
}

// The front of the child list is the top of the z-order. With o1 and o2 owned by w, [w, a, o1, b,
// o2] becomes [o1, o2, w, a, b].
void BringOwnedAbove(Window* w) {
    // Owned top-level windows stay above their owners, in their order.
    auto& list = S().desktop->children;
    std::vector<Window*> owned;
    for (Window* x : list)
        if (OwnedBy(x, w)) owned.push_back(x);
    if (owned.empty()) return;
    list.erase(std::remove_if(list.begin(), list.end(), [&](Window* x) { return OwnedBy(x, w); }), list.end());
    // Looked up after the erase, which invalidates earlier iterators; inserting before w means
    // above it.
    auto it = std::find(list.begin(), list.end(), w);
    list.insert(it, owned.begin(), owned.end());
}

// Works in a fixed order: reduce the request to real changes, ask the window by
// WM_WINDOWPOSCHANGING, store the new state, repaint what was uncovered, settle focus and
// activation, repaint the window, then report by WM_WINDOWPOSCHANGED. Many of these steps run
// window procedures, so w is looked up again between them. FALSE means the position was not
// applied; a window destroyed later on still gives TRUE.
BOOL SetPos(HWND handle, WINDOWPOS pos) {
    State& s = S();
    Window* w = Check(handle);
    if (!w || w == s.desktop) return FALSE;
    pos.hwnd = handle;
    UINT& flags = pos.flags;
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;
    // Parts that change nothing become SWP_NO... flags, so the window's handler sees only what
    // differs. A 200x100 window asked for 200x100 gets SWP_NOSIZE.
    if (!(flags & SWP_NOSIZE) && Width(w->rect) == pos.cx && Height(w->rect) == pos.cy) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && w->rect.left == pos.x && w->rect.top == pos.y) flags |= SWP_NOMOVE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Show wins when both are asked for; the next two lines drop whichever would not alter the
    // present visibility.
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
            // An unknown window or one with another parent can't serve as a z-order reference, so
            // the order is left as it is and the rest of the request goes on.
            if (!a || a->parent != w->parent) {
                flags |= SWP_NOZORDER;
            } else {
                auto it = std::find(list.begin(), list.end(), a);
                // Already directly below the reference. The first test keeps the iterator from
                // being read past the end when the reference is the last child.
                if (it + 1 != list.end() && *(it + 1) == w) flags |= SWP_NOZORDER;
            }
        }
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler gets a pointer to this very copy and may rewrite it. flags is a reference
        // into it, so its changes take effect below.
        Send(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        w = Find(handle);
        if (!w) return FALSE;
        pos.hwnd = handle;
        // Clamped a second time, because the handler may have written negative sizes.
        if (pos.cx < 0) pos.cx = 0;
        if (pos.cy < 0) pos.cy = 0;
    }

    // Taken after the message, since the handler may have moved the window by a call of its own.
    const RECT oldRect = w->rect;
    const RECT oldClient = w->client;
    RECT r = oldRect;
    // Move first, then size from the new corner: {10, 10, 110, 60} sent to (30, 40) at 200x80 is
    // first {30, 40, 130, 90}, then {30, 40, 230, 120}.
    if (!(flags & SWP_NOMOVE)) r = Offset(r, pos.x - r.left, pos.y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + pos.cx;
        r.bottom = r.top + pos.cy;
    }
    w->rect = r;
    const bool sized = Width(r) != Width(oldRect) || Height(r) != Height(oldRect);
    // A changed size or frame needs the client area worked out anew; after a plain move it just
    // shifts by the same distance as the window.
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
                // An earlier place in the list is higher, so the owner is above its owned window
                // here. [owner, x, w] becomes [w, owner, x].
                if (owner < self) {
                    list.erase(self);
                    // The erase invalidated the iterators, so the owner has to be found again.
                    owner = std::find(list.begin(), list.end(), w->owner);
                    list.insert(owner, w);
                }
            }
            BringOwnedAbove(w);
        }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    // MinMaximize sets the state bits before SetPos runs, so a parked or maximised rectangle does
    // not end up in normal.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;

    // What the move uncovered needs painting.
    const bool moved = r.left != oldRect.left || r.top != oldRect.top;
    if (!(flags & SWP_NOREDRAW)) {
        // Uses the visibility from before the change: a window that was hidden covered nothing
        // that would need repainting.
        if (wasVisible && ((flags & SWP_HIDEWINDOW) || moved || sized)) {
            // What the window uncovered: its parent and the siblings under it.
            Window* parent = w->parent;
            if (parent != s.desktop) {
                const RECT inParent = Offset(oldRect, -parent->client.left, -parent->client.top);
                Redraw(parent, &inParent, RDW_INVALIDATE | RDW_ERASE);
            }
            for (Window* sib : parent->children) {
                if (sib == w || !(sib->style & WS_VISIBLE)) continue;
                // Only the overlap is invalidated, in the sibling's own client coordinates. An old
                // rectangle {0, 0, 100, 100} over a client area {50, 60, 250, 260} overlaps in
                // {50, 60, 100, 100}, which becomes {0, 0, 50, 40}.
                const RECT hit = Intersect(oldRect, sib->client);
                if (EmptyRect(hit)) continue;
                const RECT local = Offset(hit, -sib->client.left, -sib->client.top);
                Redraw(sib, &local, RDW_INVALIDATE | RDW_ERASE);
            }
        }
    }

    // Focus and activation.
    if (flags & SWP_HIDEWINDOW) {
        // Focus must not stay on or inside a hidden window: it passes to the parent, or to none
        // when the parent is the desktop.
        Window* focus = Find(s.focus);
        if (focus && (focus == w || IsDescendant(w, focus))) {
            Window* parent = w->parent;
            SetFocusTo(parent != s.desktop ? parent->handle : nullptr);
        }
        if (s.active == handle) ActivateOther(w);
    }
    // The focus and activation calls can run handlers that destroy the window. The new position is
    // already stored by then, hence TRUE.
    w = Find(handle);
    if (!w) return TRUE;
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) {
        // Both bits are tested, so a window that also has WS_POPUP takes the activation branch;
        // that one needs it visible and enabled.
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

    // Reports where the window really is, not what was asked, as handlers may have moved it in the
    // meantime.
    WINDOWPOS done = pos;
    done.x = w->rect.left;
    done.y = w->rect.top;
    done.cx = Width(w->rect);
    done.cy = Height(w->rect);
    done.flags = flags & ~kStateChanged;
    // A state change withholds SWP_NOCLIENTSIZE even when the client size happens to be equal, so
    // that the size message still follows.
    if (Width(w->client) == Width(oldClient) && Height(w->client) == Height(oldClient) && !(flags & kStateChanged))
        done.flags |= SWP_NOCLIENTSIZE;
    if (w->client.left == oldClient.left && w->client.top == oldClient.top) done.flags |= SWP_NOCLIENTMOVE;
    Send(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

}  // namespace user

using namespace user;

// ---- position, size, z-order, visibility ------------------------------------

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // Strips the bits that SetPos or MinMaximize set themselves, so no outside caller can fake a
    // state change. ShowWindow calls SetPos directly because it has to pass kStateChanged through.
    flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE | kStateChanged);
    return SetPos(window, WINDOWPOS{window, insertAfter, x, y, cx, cy, flags});
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE, so SetPos goes on to activate the window as well.
BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns the command into flags and a rectangle, then lets SetPos carry them out. The result is
// whether the window was visible before, not whether the call succeeded.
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
        // Adds the two flags and then shares the SW_SHOWMINIMIZED code, which on its own may
        // activate the window.
        case SW_MINIMIZE: flags |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOWMINIMIZED:
            flags |= SWP_SHOWWINDOW;
            r = MinMaximize(w, command, &flags);
            break;
        // SW_MAXIMIZE has the same value as SW_SHOWMAXIMIZED, so this case serves both.
        case SW_SHOWMAXIMIZED:
            flags |= SWP_SHOWWINDOW;
            r = MinMaximize(w, SW_MAXIMIZE, &flags);
            break;
        case SW_SHOWNA: flags |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOW:
            // An already visible window is left entirely alone, without being raised or activated.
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
    // MinMaximize may have sent WM_GETMINMAXINFO, whose handler can destroy the window.
    w = Find(window);
    if (!w) return wasVisible;
    if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    // Sent only when visibility flips; minimising a window that is already visible doesn't send
    // it.
    if (static_cast<BOOL>(show) != wasVisible) {
        Send(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Find(window)) return wasVisible;
    }
    SetPos(window, WINDOWPOS{window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags});
    w = Find(window);
    // These two commands hand activation on to another window, whereas SW_SHOWMINIMIZED does not.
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
    // While minimised or maximised, rect is not the normal rectangle, so the saved one is
    // reported.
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
    // ShowWindow doesn't move a window that is already in its normal state, so the rectangle has
    // to be applied here first.
    if (normalState && command != SW_SHOWMINIMIZED && command != SW_MINIMIZE && command != SW_SHOWMINNOACTIVE &&
        command != SW_SHOWMAXIMIZED) {
        const RECT r = placement->rcNormalPosition;
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The move above sends messages and may have ended the window.
    if (!Find(window)) return FALSE;
    ShowWindow(window, command);
    return TRUE;
}

// count only reserves room, and more moves may be added. The handle is the address of the vector
// itself; holding it by unique_ptr keeps that address valid while the outer list grows.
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
// Compares the handle with the live batches without dereferencing it, so an unknown one simply
// gives null.
std::vector<WINDOWPOS>* FindBatch(HDWP batch) {
    for (auto& b : S().deferred)
        if (reinterpret_cast<HDWP>(b.get()) == batch) return b.get();
    return nullptr;
}
// Frees the batch, so a pointer obtained from FindBatch is dead afterwards.
void DropBatch(HDWP batch) {
    auto& list = S().deferred;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& b) { return reinterpret_cast<HDWP>(b.get()) == batch; }),
               list.end());
}
}  // namespace

// Only records the move; nothing happens on screen until EndDeferWindowPos. A bad window discards
// the whole batch, moves already recorded included, and the caller's handle is then no longer
// valid.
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
    // Copied and dropped before the first move, because the moves send messages whose handlers may
    // open or end batches; ending this one again from there fails cleanly.
    const std::vector<WINDOWPOS> moves = *list;
    DropBatch(batch);
    // Applied one by one in the order they were added. A window destroyed by now is skipped, and
    // the result is still TRUE.
    for (const WINDOWPOS& p : moves)
        if (Find(p.hwnd)) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}
}  // namespace win
