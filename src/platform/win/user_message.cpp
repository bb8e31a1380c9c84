// The message queue: sending, posting, peeking and waiting, WM_QUIT, key
// translation, dispatching, timers, and painting (update areas, WM_PAINT,
// BeginPaint/EndPaint).
#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/host/host.h"
#include "platform/win/compose.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/win_layer.h"

namespace win {
namespace user {
namespace {

// A range of 0 to 0 means no restriction, so it lets all messages through. A low bound above the
// high one matches nothing.
bool InRange(UINT message, UINT low, UINT high) {
    if (low == 0 && high == 0) return true;
    return message >= low && message <= high;
}

// Whether a message for `target` passes a window filter (null: any; -1: only
// messages without a window; else the window and its descendants).
bool WindowPasses(HWND target, HWND filter) {
    // The order of these tests matters: the -1 filter is not a window and must be dealt with
    // before any lookup. After that a message without a window fails, since it can belong to no
    // window tree.
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return target == nullptr;
    if (!target) return false;
    if (target == filter) return true;
    return IsDescendant(Find(filter), Find(target));
}

// Both filters must agree. Take uses this for posted messages and input; WM_QUIT, WM_PAINT and
// WM_TIMER are made on demand there and test the parts they need themselves.
bool Passes(const MSG& m, HWND filter, UINT low, UINT high) {
    return WindowPasses(m.hwnd, filter) && InRange(m.message, low, high);
}

// Three independent reasons to paint: an invalid client area, an outdated frame, or a paint asked
// for without any invalid area. A window can therefore get WM_PAINT while its update rectangle is
// empty.
bool NeedsPaint(const Window* w) { return !EmptyRect(w->update) || w->frameDirty || w->internalPaint; }

// Searches depth-first, a parent before its children, in the order of the children list. A window
// that fails the filter is still descended into, because the filter window may lie below it.
Window* FindPaint(Window* parent, HWND filter) {
    for (Window* w : parent->children) {
        // Skipping a hidden window skips its whole subtree, so a child with the visible style
        // below a hidden parent gets no WM_PAINT.
        if (!(w->style & WS_VISIBLE)) continue;
        if (NeedsPaint(w) && WindowPasses(w->handle, filter)) return w;
        if (Window* found = FindPaint(w, filter)) return found;
    }
    return nullptr;
}

// The signed difference keeps the test right when the millisecond counter wraps: with due
// 0xFFFFFFF0 and now 0x00000010 the difference is 32, so the timer is due. It holds while the two
// times are less than 2^31 ms apart.
bool Due(DWORD due, DWORD now) { return static_cast<std::int32_t>(now - due) >= 0; }

// Finds the earliest due time by comparing distances from now, not the raw values, so a due time
// past the counter's wrap sorts after one before it. An overdue timer has a negative distance and
// wins. Empty when there are no timers.
std::optional<DWORD> NextTimerDue() {
    std::optional<DWORD> next;
    const DWORD now = Now();
    for (const Timer& t : S().timers)
        if (!next || static_cast<std::int32_t>(t.due - now) < static_cast<std::int32_t>(*next - now)) next = t.due;
    return next;
}

// Keeps the time and position that GetMessageTime and GetMessagePos report. Take calls it only
// when a message is removed, so a mere peek leaves those answers as they were.
void Record(const MSG& m) {
    State& s = S();
    s.lastMessageTime = m.time;
    s.lastMessagePos = m.pt;
}

// The next message for the filter, in the queue's order; taken out (or for
// WM_PAINT, marked as handed out) when `remove` is set.
bool Take(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    // The blocks below are the priority order: posted messages, WM_QUIT, input, WM_PAINT,
    // WM_TIMER. Each returns as soon as it has a message, so a lower kind is reached only when the
    // ones above have nothing that passes the filter.
    State& s = S();
    // Posted messages.
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!Passes(it->msg, filter, low, high)) continue;
        *out = it->msg;
        if (remove) {
            s.posted.erase(it);
            Record(*out);
        }
        return true;
    }
    // WM_QUIT once nothing is posted.
    if (s.quit && InRange(WM_QUIT, low, high)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, Now(), s.cursor};
        // The window filter is not applied to WM_QUIT, only the message range. Clearing the flag
        // makes one PostQuitMessage yield one WM_QUIT; a peek without removal leaves it pending.
        if (remove) {
            s.quit = false;
            Record(*out);
        }
        return true;
    }
    // Input.
    for (;;) {
        // The search starts afresh on each round, because the entry was erased and the processing
        // below may have changed the queue.
        auto it = std::find_if(s.input.begin(), s.input.end(),
                               [&](const Queued& q) { return Passes(q.msg, filter, low, high); });
        if (it == s.input.end()) break;
        // A peek hands out the entry as queued. The key and mouse processing below must run once
        // per entry, so it waits for the removal.
        if (!remove) {
            *out = it->msg;
            return true;
        }
        // Copied before the erase, since the reference into the queue ends there.
        const Queued q = *it;
        s.input.erase(it);
        // Key state changes when the message is taken, not when it was queued, so the program sees
        // the state that belongs to the message it is handling.
        if (q.key) ApplyKeyMessage(q);
        if (q.mouse) {
            ApplyMouseMessage(q);
            // False means the mouse message was used up and the program is not to see it; the loop
            // goes on to the next input.
            if (!ProcessMouseMessage(q)) continue;
        }
        // The processing above may have destroyed the target window, so it is looked up again and
        // a message for a dead window is dropped.
        if (q.msg.hwnd && !Find(q.msg.hwnd)) continue;
        *out = q.msg;
        Record(*out);
        return true;
    }
    // WM_PAINT.
    if (InRange(WM_PAINT, low, high)) {
        if (Window* w = FindPaint(s.desktop, filter)) {
            *out = MSG{w->handle, WM_PAINT, 0, 0, Now(), s.cursor};
            if (remove) {
                // Only the internal request ends here. An invalid area or dirty frame stays until
                // BeginPaint or a validation clears it, so a program that ignores WM_PAINT gets it
                // again on the next look.
                w->internalPaint = false;
                Record(*out);
            }
            return true;
        }
    }
    // WM_TIMER.
    if (InRange(WM_TIMER, low, high)) {
        const DWORD now = Now();
        Timer* best = nullptr;
        for (Timer& t : s.timers) {
            // Timer messages are never stored: the timer list itself is searched on each look, and
            // among the due timers the one due earliest wins, the first in the list on a tie.
            if (!Due(t.due, now) || !WindowPasses(t.window, filter)) continue;
            if (!best || static_cast<std::int32_t>(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{best->window, WM_TIMER, static_cast<WPARAM>(best->id), reinterpret_cast<LPARAM>(best->proc),
                       now,          s.cursor};
            if (remove) {
                // The next period counts from now, so missed ticks are not made up. A 100 ms timer
                // due at 1000 and taken at 1350 gives one message and is next due at 1450.
                best->due = now + best->elapse;
                Record(*out);
            }
            return true;
        }
    }
    return false;
}

// Accepts the two special filters before Check is asked, since neither is a window handle.
bool ValidFilter(HWND filter) {
    if (!filter || filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
    return Check(filter) != nullptr;
}

// The character a key makes with the current key state (US layout), or -1.
int CharFor(UINT vk) {
    const State& s = S();
    const bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
    const bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    const bool alt = (s.keys[VK_MENU] & 0x80) != 0;
    const bool caps = (s.keys[VK_CAPITAL] & 0x01) != 0;
    // Ctrl with Alt makes no character here, whatever the key.
    if (ctrl && alt) return -1;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3. Shift
        // and Caps Lock make no difference to it.
        if (ctrl) return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other. The key code is the capital letter, and adding 32
        // gives the small one: 'A' (65) becomes 'a' (97).
        return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk + 32);
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return -1;
        // The string lists the shifted digits from 0 to 9, so its order must match the key codes:
        // Shift+2 picks index 2, '@'.
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return ctrl ? -1 : static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return ctrl ? 10 : 13;
        case VK_ESCAPE: return 27;
        case VK_BACK: return ctrl ? 127 : 8;
        case VK_TAB: return ctrl ? -1 : 9;
        case VK_CANCEL: return 3;
        case VK_MULTIPLY: return ctrl ? -1 : '*';
        case VK_ADD: return ctrl ? -1 : '+';
        case VK_SUBTRACT: return ctrl ? -1 : '-';
        case VK_DECIMAL: return ctrl ? -1 : '.';
        case VK_DIVIDE: return ctrl ? -1 : '/';
        default: break;
    }
    // The control field is the character made with Ctrl, or -1 for none.
    struct Oem {
        UINT vk;
        char normal, shifted;
        int control;
    };
    static const Oem kOem[] = {
        {VK_OEM_1, ';', ':', -1},     {VK_OEM_PLUS, '=', '+', -1},   {VK_OEM_COMMA, ',', '<', -1},
        {VK_OEM_MINUS, '-', '_', 31}, {VK_OEM_PERIOD, '.', '>', -1}, {VK_OEM_2, '/', '?', -1},
        {VK_OEM_3, '`', '~', -1},     {VK_OEM_4, '[', '{', 27},      {VK_OEM_5, '\\', '|', 28},
        {VK_OEM_6, ']', '}', 29},     {VK_OEM_7, '\'', '"', -1},
    };
    for (const Oem& o : kOem)
        if (o.vk == vk) {
            // Code 31 belongs to Ctrl with the underscore, which needs Shift on this layout, so
            // Ctrl+minus without Shift gives nothing. The other control codes ignore Shift.
            if (ctrl) return (o.control == 31 && !shift) ? -1 : o.control;
            return shift ? o.shifted : o.normal;
        }
    return -1;
}

}  // namespace

// A 32-bit millisecond count that wraps after about 49.7 days. Times must be compared by signed
// difference, not with a plain less-than.
DWORD Now() { return host::Current().Milliseconds(); }

// The routine that services the network sockets; called on every look for
// messages.
win::layer::PollHook gPollHook = nullptr;

// The host to take input from, with the window manager registered as its
// sink (again, should someone have taken the sink away).
host::Host& InputHost() {
    // The hook runs before the input sink is checked and before the host is returned, so callers
    // must go through this function each time and not keep the host.
    if (gPollHook) gPollHook();
    if (!host::CurrentInputSink()) layer::ConnectHost();
    return host::Current();
}

// Runs a window procedure, or DefWindowProcA for a null one. The depth counter spans the call,
// nested calls included, and is lowered before PurgeGraveyard, which then sees only the calls
// still running. Window procedures should be called through here so that the count stays balanced.
LRESULT CallProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    ++s.callDepth;
    const LRESULT r = proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    --S().callDepth;
    PurgeGraveyard();
    return r;
}

// An unknown window and the desktop both give 0 with no procedure called, so the result alone does
// not tell whether the message was handled.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Check(window);
    if (!w || w == S().desktop) return 0;
    return CallProc(w->proc, window, message, wParam, lParam);
}

// Drops both posted messages and input for the window. Messages without a window stay, unless null
// is passed.
void ForgetQueued(HWND window) {
    State& s = S();
    auto gone = [&](const Queued& q) { return q.msg.hwnd == window; };
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), gone), s.posted.end());
    s.input.erase(std::remove_if(s.input.begin(), s.input.end(), gone), s.input.end());
}

void ForgetTimers(HWND window) {
    auto& timers = S().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
                 timers.end());
}

// A mouse move replaces the previous entry when that is the same kind of move for the same window,
// so a slow program gets one move with the latest position. Only the last entry is looked at: a
// button press between two moves keeps them apart and in order.
void QueueInput(const Queued& q) {
    State& s = S();
    const UINT m = q.msg.message;
    if ((m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) && !s.input.empty()) {
        Queued& last = s.input.back();
        if (last.mouse && last.msg.message == m && last.msg.hwnd == q.msg.hwnd) {
            last = q;
            return;
        }
    }
    s.input.push_back(q);
}

// Looks at the same sources as Take, without filters and without taking anything out.
bool MessageWaiting() {
    State& s = S();
    if (!s.posted.empty() || !s.input.empty() || s.quit) return true;
    if (FindPaint(s.desktop, nullptr)) return true;
    const DWORD now = Now();
    for (const Timer& t : s.timers)
        if (Due(t.due, now)) return true;
    return false;
}

bool WaitForInputUntil(const DWORD* deadline) {
    // Settings written since the last wait reach the disk before this one.
    layer::WriteEditedProfiles();
    std::optional<std::uint32_t> target;
    // The wait ends at the caller's deadline or the earliest timer, whichever comes first: at
    // 1000, with a deadline of 1500 and a timer due at 1200, it waits until 1200. With neither,
    // the host gets no time limit.
    if (deadline) target = *deadline;
    const DWORD now = Now();
    if (const std::optional<DWORD> timer = NextTimerDue())
        if (!target || static_cast<std::int32_t>(*timer - now) < static_cast<std::int32_t>(*target - now))
            target = *timer;
    return InputHost().WaitForInput(target);
}

// The core of all invalidating, validating and immediate painting. It first updates this window's
// state, then erases if asked, then passes the request to the children, and paints last. Messages
// sent on the way can destroy windows, so the window is looked up by handle again after each such
// step. A null rectangle means the whole client area.
void Redraw(Window* w, const RECT* clientRect, UINT flags) {
    if (!w) return;
    State& s = S();
    if (w == s.desktop) {
        for (Window* top : std::vector<Window*>(w->children)) {
            RECT local;
            const RECT* rp = nullptr;
            if (clientRect) {
                local = *clientRect;
                // The rectangle is in screen coordinates for the desktop and must be shifted into
                // each top window's client coordinates.
                local.left -= top->client.left;
                local.right -= top->client.left;
                local.top -= top->client.top;
                local.bottom -= top->client.top;
                rp = &local;
            }
            // Immediate painting is held back until all top windows have been marked, then done by
            // the loop below.
            Redraw(top, rp, (flags | RDW_ALLCHILDREN) & ~(RDW_UPDATENOW | RDW_ERASENOW));
        }
        if (flags & RDW_UPDATENOW)
            for (Window* top : std::vector<Window*>(w->children)) UpdateWindow(top->handle);
        return;
    }
    const HWND h0 = w->handle;
    const RECT whole{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    // Cut to the client area, so invalidating outside the window adds nothing to the update area.
    const RECT area = clientRect ? Intersect(*clientRect, whole) : whole;
    if (flags & RDW_INVALIDATE) {
        if (!EmptyRect(area)) {
            w->update = Union(w->update, area);
            // Set only with a non-empty area; a later invalidation without RDW_ERASE does not take
            // back an erase already pending.
            if (flags & RDW_ERASE) w->erase = true;
        }
        if (flags & RDW_FRAME) w->frameDirty = true;
        if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    } else if (flags & RDW_VALIDATE) {
        // The update area is a single rectangle, so a part can be cut off only if what remains is
        // still a rectangle. With rows 0 to 50 pending, validating rows 0 to 20 over the full
        // width leaves 20 to 50; validating a corner or a band in the middle leaves all of it
        // pending.
        const RECT u = w->update;
        if (!EmptyRect(u)) {
            const RECT cut = clientRect ? area : whole;
            RECT left = u;
            // No rectangle validates the whole update area, also the part a
            // window that has since shrunk no longer covers.
            if (!clientRect ||
                (cut.left <= u.left && cut.right >= u.right && cut.top <= u.top && cut.bottom >= u.bottom)) {
                left = RECT{0, 0, 0, 0};
            } else if (cut.left <= u.left && cut.right >= u.right) {
                if (cut.top <= u.top && cut.bottom > u.top)
                    left.top = cut.bottom;
                else if (cut.bottom >= u.bottom && cut.top < u.bottom)
                    left.bottom = cut.top;
            } else if (cut.top <= u.top && cut.bottom >= u.bottom) {
                if (cut.left <= u.left && cut.right > u.left)
                    left.left = cut.right;
                else if (cut.right >= u.right && cut.left < u.right)
                    left.right = cut.left;
            }
            w->update = EmptyRect(left) ? RECT{0, 0, 0, 0} : left;
        }
        // With nothing left to paint, a pending erase has no purpose.
        if (EmptyRect(w->update)) w->erase = false;
        // No rectangle validates the entire window, its frame included.
        if ((flags & RDW_NOFRAME) || !clientRect) w->frameDirty = false;
        if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
    if ((flags & RDW_NOERASE) && (flags & RDW_INVALIDATE)) w->erase = false;
    if ((flags & RDW_ERASENOW) && Visible(w)) {
        // The frame and the background are painted at once; WM_PAINT comes later.
        HWND h = w->handle;
        // Each flag is cleared before its message is sent, so that an invalidation made by the
        // handler is kept for later and not wiped out afterwards.
        if (w->frameDirty) {
            w->frameDirty = false;
            Send(h, WM_NCPAINT, 1, 0);
            w = Find(h);
            if (!w) return;
        }
        if (w->erase) {
            w->erase = false;
            // The device context lives just for this message and is removed even if the handler
            // destroyed the window.
            HDC dc = gdi::MakeWindowDc(h, false);
            const LRESULT erased = Send(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            gdi::RemoveDc(dc);
            w = Find(h);
            if (!w) return;
            // A zero answer means the background was not erased. It is remembered so that
            // BeginPaint can tell the program through fErase.
            w->eraseUnhandled = erased == 0;
        }
    }
    // RDW_ALLCHILDREN beats RDW_NOCHILDREN. With neither flag, children are included unless the
    // window clips them out of its own drawing.
    const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (children) {
        // Works on a copy of the list, because handlers run in the recursion can change the
        // original.
        for (Window* c : std::vector<Window*>(w->children)) {
            // Shifts the area into the child's client coordinates: a left edge of 15 becomes 5 for
            // a child whose client area starts at 10.
            const RECT inChild{area.left - c->client.left, area.top - c->client.top, area.right - c->client.left,
                               area.bottom - c->client.top};
            if (EmptyRect(Intersect(area, c->rect)) && !(flags & RDW_VALIDATE)) continue;
            // RDW_UPDATENOW is withheld so that the whole tree is marked before any window paints;
            // the block at the end then paints parent before children.
            if (Find(c->handle)) Redraw(c, &inChild, flags & ~RDW_UPDATENOW);
        }
        w = Find(h0);
        if (!w) return;
    }
    if (flags & RDW_UPDATENOW) {
        HWND h = w->handle;
        // WM_PAINT is sent once, directly and past the queue. A handler that validates nothing
        // does not cause a loop here.
        if (Visible(w) && NeedsPaint(w)) Send(h, WM_PAINT, 0, 0);
        Window* again = Find(h);
        if (again && children)
            for (Window* c : std::vector<Window*>(again->children)) {
                HWND ch = c->handle;
                if (Find(ch)) Redraw(Find(ch), nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            }
    }
}

}  // namespace user

using namespace user;

// ---- sending and posting ----------------------------------------------------

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(window, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure is refused here, since CallProc would run DefWindowProcA for it.
    if (!procedure) return 0;
    return CallProc(procedure, window, message, wParam, lParam);
}

// A null window is accepted and makes a message that belongs to no window; DispatchMessageA has
// nowhere to deliver it, so the message loop must handle it.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (window && (!Check(window) || window == s.desktop->handle)) return FALSE;
    Queued q;
    q.msg = MSG{window, message, wParam, lParam, Now(), s.cursor};
    s.posted.push_back(q);
    return TRUE;
}

// Only raises a flag, so messages posted later still come out before WM_QUIT. A second call before
// it is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    State& s = S();
    s.quit = true;
    s.quitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg || !ValidFilter(window)) return FALSE;
    InputHost().PollInput();
    return Take(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    // The error answer is -1, which counts as true; a loop that tests only for non-zero does not
    // stop on it.
    if (!msg || !ValidFilter(window)) return -1;
    for (;;) {
        InputHost().PollInput();
        if (Take(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // False from the wait is taken to mean that nothing can arrive any more. Ending the loop
        // with WM_QUIT keeps the program from hanging, and the note is printed once.
        if (!WaitForInputUntil(nullptr)) {
            State& s = S();
            if (!s.waitedForeverNoted) {
                std::fprintf(stderr,
                             "[window manager] GetMessage would wait forever (nothing can arrive); "
                             "answering WM_QUIT\n");
                s.waitedForeverNoted = true;
            }
            *msg = MSG{nullptr, WM_QUIT, 0, 0, Now(), s.cursor};
            return FALSE;
        }
    }
}

BOOL WaitMessage() {
    for (;;) {
        InputHost().PollInput();
        if (MessageWaiting()) return TRUE;
        if (!WaitForInputUntil(nullptr)) return FALSE;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The sum may wrap, which the signed test below allows for. With INFINITE the value is not
    // used.
    const DWORD deadline = Now() + ms;
    for (;;) {
        InputHost().PollInput();
        // Tested before the time limit, so a wait of 0 ms still reports a message that is already
        // there.
        if (MessageWaiting()) return WAIT_OBJECT_0;
        if (ms != INFINITE && static_cast<std::int32_t>(deadline - Now()) <= 0) return WAIT_TIMEOUT;
        if (!WaitForInputUntil(ms == INFINITE ? nullptr : &deadline)) return WAIT_FAILED;
    }
}

LONG GetMessageTime() { return static_cast<LONG>(S().lastMessageTime); }

DWORD GetMessagePos() {
    const POINT p = S().lastMessagePos;
    return static_cast<DWORD>(MAKELPARAM(p.x, p.y));
}

// TRUE means it was a key message, not that a character was made. The character takes the key's
// time and position and joins the posted messages, which Take serves before input, so it reaches
// the program ahead of the next key stroke.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        const int ch = CharFor(static_cast<UINT>(msg->wParam));
        if (ch >= 0) {
            State& s = S();
            Queued q;
            q.msg =
                MSG{msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam, msg->time,
                    msg->pt};
            s.posted.push_back(q);
        }
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    State& s = S();
    if (msg->message == WM_TIMER && msg->lParam) {
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // The timer may have been killed or given another procedure since the message was taken.
        // The pointer is called only if a timer with the same window, id and procedure still
        // exists.
        const bool known = std::any_of(s.timers.begin(), s.timers.end(), [&](const Timer& t) {
            return t.window == msg->hwnd && t.id == static_cast<ULONG_PTR>(msg->wParam) && t.proc == proc;
        });
        if (!known) return 0;
        ++s.callDepth;
        proc(msg->hwnd, WM_TIMER, static_cast<ULONG_PTR>(msg->wParam), Now());
        --S().callDepth;
        PurgeGraveyard();
        return 0;
    }
    if (!msg->hwnd) return 0;
    Window* w = Check(msg->hwnd);
    if (!w || w == s.desktop) return 0;
    return CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- timers -----------------------------------------------------------------

ULONG_PTR SetTimer(HWND window, ULONG_PTR id, UINT ms, TIMERPROC procedure) {
    State& s = S();
    if (window && !Check(window)) return 0;
    // The upper bound keeps each due time within half the counter's range, which the signed
    // comparisons in Due and NextTimerDue need.
    ms = std::clamp<UINT>(ms, USER_TIMER_MINIMUM, 0x7FFFFFFFu);
    const DWORD due = Now() + ms;
    for (Timer& t : s.timers)
        if (t.window == window && t.id == id && (window || id != 0)) {
            t.elapse = ms;
            t.proc = procedure;
            t.due = due;
            return window ? (id ? id : 1) : id;
        }
    if (!window) {
        for (;;) {
            // Without a window the id is chosen here and the caller's is dropped, so the caller
            // must keep the returned id for KillTimer. Zero is skipped after a wrap because it
            // means failure.
            id = s.nextTimerId++;
            if (s.nextTimerId == 0) s.nextTimerId = 1;
            const bool taken =
                std::any_of(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return !t.window && t.id == id; });
            if (!taken && id != 0) break;
        }
    }
    s.timers.push_back(Timer{window, id, ms, procedure, due});
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, ULONG_PTR id) {
    auto& timers = S().timers;
    auto it =
        std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // No queued WM_TIMER needs removing, since Take makes them from this list.
    timers.erase(it);
    return TRUE;
}

// ---- painting ---------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!window) {
        // Without a window, everything on the desktop is redrawn, frames and background included,
        // whatever the erase argument says.
        Redraw(S().desktop, rect, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
    }
    Window* w = Check(window);
    if (!w) return FALSE;
    Redraw(w, rect, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    Window* w = window ? Check(window) : S().desktop;
    if (!w) return FALSE;
    Redraw(w, rect, RDW_VALIDATE | (window ? 0u : RDW_ALLCHILDREN));
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    Window* w = Check(window);
    if (!w) return FALSE;
    if (rect) *rect = EmptyRect(w->update) ? RECT{0, 0, 0, 0} : w->update;
    return EmptyRect(w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
    Window* w = Check(window);
    if (!w) return FALSE;
    // Invalidates nothing: only windows that already need painting get WM_PAINT, children included
    // even when the parent clips them.
    Redraw(w, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    // Regions are refused instead of being widened to the whole window.
    if (region) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Window* w = window ? Check(window) : S().desktop;
    if (!w) return FALSE;
    Redraw(w, rect, flags);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* w = Check(window);
    if (!w || !paint || w == S().desktop) return nullptr;
    // The frame is painted first, while the update area is still intact; the handler may destroy
    // the window, hence the new lookup.
    if (w->frameDirty) {
        w->frameDirty = false;
        Send(window, WM_NCPAINT, 1, 0);
        w = Find(window);
        if (!w) return nullptr;
    }
    *paint = PAINTSTRUCT{};
    paint->rcPaint = EmptyRect(w->update) ? RECT{0, 0, 0, 0} : w->update;
    // The paint state is saved and cleared before WM_ERASEBKGND is sent, so whatever a handler
    // invalidates from here on leads to another WM_PAINT.
    const bool erase = w->erase;
    paint->fErase = w->eraseUnhandled ? TRUE : FALSE;
    w->update = RECT{0, 0, 0, 0};
    w->erase = false;
    w->eraseUnhandled = false;
    w->internalPaint = false;
    HDC dc = gdi::MakeWindowDc(window, false);
    paint->hdc = dc;
    // TRUE in fErase leaves the background to the program. A fresh erase overrides the answer
    // remembered from an earlier one in Redraw.
    if (erase) paint->fErase = Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Releases the device context only; the update area was already cleared in BeginPaint, so calling
// this does not validate anything.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) gdi::RemoveDc(paint->hdc);
    return TRUE;
}

namespace layer {
// A null hook switches the polling off, as InputHost tests for it.
void SetPollHook(PollHook hook) { user::gPollHook = hook; }
}  // namespace layer

}  // namespace win
