// Input state and mouse cursor arbitration.
#include "applib/input.h"

#include "applib/app.h"
#include "applib/buffer.h"
#include "applib/failreport.h"

using namespace win;

// Collects mouse and keyboard messages into live state, hands the program a stable copy on
// request, and decides which mouse cursor is shown. ProcessInputMessage writes gLiveInput as
// messages arrive; LatchInput copies it to gInput and clears the parts that must be seen once, so
// code reading gInput sees the same values until the next latch. Positions are kept in the
// coordinates of the buffer under the pointer, or of the main window when there is none. Cursor
// requests compete by priority in gCursor until a call with GSCURSOR_APPLY puts one into effect,
// which can also capture the mouse for the main window.
InputState gInput{};
// The click record is not copied by LatchInput and stays here until the next button message, so
// its readers use this variable directly.
LiveInput gLiveInput{};
CursorState gCursor{0, 0, GSCURSOR_QUERY, nullptr, nullptr};

namespace {

// The first call asks for the key's state right now, the second for its state as of the last
// message taken from the queue. The top bit in either one counts as down.
bool KeyDown(int key) { return ((GetAsyncKeyState(key) | GetKeyState(key)) & 0x8000) != 0; }

// Yields null for mouse messages that concern no button, such as a move, so callers have to test
// it unless they know the message.
u32* ButtonWord(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCLBUTTONDBLCLK: return &gLiveInput.left;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_NCRBUTTONDBLCLK: return &gLiveInput.right;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONUP:
        case WM_NCMBUTTONDBLCLK: return &gLiveInput.middle;
        default: return nullptr;
    }
}

bool IsButtonUp(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP ||
           message == WM_NCLBUTTONUP || message == WM_NCRBUTTONUP || message == WM_NCMBUTTONUP;
}

// Modifiers are read afresh from the keyboard instead of being tracked, so a key released while
// another program had the focus does not stick. The repeat bit is kept because it comes from the
// message.
void RecomputeModifiers() {
    u32 m = gLiveInput.modifiers & GSMOD_REPEAT;
    if (KeyDown(VK_SHIFT)) m |= GSMOD_SHIFT;
    if (KeyDown(VK_CONTROL)) m |= GSMOD_CONTROL;
    if (KeyDown(VK_MENU)) m |= GSMOD_ALT;
    if (KeyDown(VK_RMENU)) m |= GSMOD_RIGHT_ALT;
    gLiveInput.modifiers = m;
}

void FollowRepeat(LPARAM lParam) {
    // Bit 30 of a key message is set when the key was already down before it.
    if (lParam & (LPARAM{1} << 30))
        gLiveInput.modifiers |= GSMOD_REPEAT;
    else
        gLiveInput.modifiers &= ~GSMOD_REPEAT;
}

// Turns a buffer position into screen coordinates through the buffer's window
// (unchanged when it has none) with the buffer's origin taken off.
void BufferToScreen(GSBuffer* buffer, i32* x, i32* y) {
    *x -= buffer->originX;
    *y -= buffer->originY;
    // Taking off the origin gives window client coordinates, which is what ClientToScreen expects;
    // the order matters.
    if (HWND w = buffer->GetWindow()) {
        POINT p{*x, *y};
        ClientToScreen(w, &p);
        *x = p.x;
        *y = p.y;
    }
}

HCURSOR ResolveCursor(i32 code, bool* failed) {
    *failed = false;
    switch (code) {
        // A null handle is the proper result here and hides the cursor, which is why failure is
        // reported separately through failed.
        case GSCURSOR_HIDDEN: return nullptr;
        case GSCURSOR_ARROW: return LoadCursorA(nullptr, IDC_ARROW);
        case GSCURSOR_WAIT: return LoadCursorA(nullptr, IDC_WAIT);
        case GSCURSOR_CUSTOM: return gCursor.custom;
        default: {
            // Any other code is taken as the number of a cursor resource in the program itself.
            HCURSOR c = LoadCursorA(gApp.instance, MAKEINTRESOURCEA(static_cast<WORD>(code & 0xFFFF)));
            *failed = c == nullptr;
            return c;
        }
    }
}

}  // namespace

LRESULT ProcessInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The hook comes first and can swallow a message before it changes any live state.
    if (GameHooks().holdMouseMessage != nullptr && GameHooks().holdMouseMessage(window, message, wParam, lParam))
        return 0;
    HWND target = window;
    const HWND main = gApp.mainWindow;

    // Mouse input captured by the main window (or a synthetic move) goes to the
    // child under the point. A child that answers the hit test with
    // HTTRANSPARENT takes no mouse (the windows under a modal dialog say so):
    // the message is then one over no buffer, in main-window coordinates, and
    // a click there is a click on nothing.
    bool overNothing = false;
    // The wParam 0x8000 marks the move made up by SetMousePosition. Negative coordinates lie
    // outside the main window's client area, where no child is looked up.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && window == main && main &&
        (wParam == 0x8000 || GetCapture() == main) && GET_X_LPARAM(lParam) >= 0 && GET_Y_LPARAM(lParam) >= 0) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        HWND child = nullptr;
        const HWND active = GetActiveWindow();
        // A made-up move goes to the active window if that is not the main one.
        // ChildWindowFromPointEx returns the main window itself when no child is at the point.
        if (wParam == 0x8000 && active && active != main)
            child = active;
        else
            child = ChildWindowFromPointEx(main, p, CWP_SKIPINVISIBLE);
        if (child) {
            POINT screen = p;
            // WM_NCHITTEST takes screen coordinates, so a copy is converted and p stays in client
            // coordinates for the mapping below.
            ClientToScreen(main, &screen);
            overNothing = SendMessageA(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT;
            if (!overNothing) {
                // From here on target and lParam describe the message as if the child had received
                // it itself.
                MapWindowPoints(main, child, &p, 1);
                target = child;
                lParam = MAKELPARAM(p.x, p.y);
            }
        }
    }

    if (message == WM_SETCURSOR) {
        // Puts our cursor back whenever Windows asks for one, so the window's class cursor does
        // not replace it.
        if (gCursor.applied) SetCursor(gCursor.applied);
        return 0;
    }

    if (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) {
        gLiveInput.buffer = nullptr;
        if (target == main) {
            gLiveInput.mouseX = 0;
            gLiveInput.mouseY = 0;
        } else {
            // Non-client messages carry screen coordinates, unlike the client mouse messages
            // handled below.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (main) ScreenToClient(main, &p);
            gLiveInput.mouseX = p.x;
            gLiveInput.mouseY = p.y;
        }
        gLiveInput.mouseTime = static_cast<u32>(GetMessageTime());
        // A release over a title bar or border must still end a hold that began inside. ButtonWord
        // is never null here, since it has a case for each message IsButtonUp accepts.
        if (IsButtonUp(message)) *ButtonWord(message) &= ~(GSBUTTON_DOWN | GSBUTTON_HELD);
        return 0;
    }

    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        const i32 px = GET_X_LPARAM(lParam);
        const i32 py = GET_Y_LPARAM(lParam);
        GSBuffer* found = nullptr;
        i32 x = px;
        i32 y = py;
        // The buffers form a ring. The search begins at the current one and takes the first match,
        // so the current buffer wins where several cover the point.
        GSBuffer* const start = GSBuffer::GetCurrent();
        GSBuffer* b = overNothing ? nullptr : start;
        do {
            if (b == nullptr) break;
            const bool candidate = (b->GetWindow() == target && target && IsWindowVisible(target)) ||
                                   b->type == GSBuffer::kDirectDraw;
            if (candidate) {
                // The origin is the scroll offset between window and buffer: client x 30 with
                // originX 100 is buffer x 130.
                const i32 bx = px + b->originX;
                const i32 by = py + b->originY;
                if (bx >= 0 && by >= 0 && bx <= b->width - 1 && by <= b->height - 1) {
                    found = b;
                    x = bx;
                    y = by;
                    break;
                }
            }
            b = b->next;
        } while (b != start);
        // With no buffer the position is given in main-window coordinates, so a point from a child
        // has to be mapped.
        if (!found && target != main && main) {
            POINT p{px, py};
            MapWindowPoints(target, main, &p, 1);
            x = p.x;
            y = p.y;
        }
        const u32 time = static_cast<u32>(GetMessageTime());
        // Releases are recorded as well as presses. Only the latest is kept, so a second button
        // message before the latch replaces the first.
        if (message != WM_MOUSEMOVE) {
            gLiveInput.click = InputClick{found, x, y, time};
            gLiveInput.buttonEvent = 1;
        }
        gLiveInput.mouseX = x;
        gLiveInput.mouseY = y;
        gLiveInput.buffer = found;
        gLiveInput.mouseTime = time;

        if (u32* word = ButtonWord(message)) {
            // A press overwrites the word, but a release only clears bits. A click that starts and
            // ends between two latches therefore leaves GSBUTTON_PRESSED and is not lost.
            if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
                *word = GSBUTTON_DOWN | GSBUTTON_PRESSED;
            else if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK)
                *word = GSBUTTON_DOWN | GSBUTTON_DOUBLE;
            else
                *word &= ~(GSBUTTON_DOWN | GSBUTTON_HELD);
        }
        return 0;
    }

    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wParam == VK_CANCEL) FailureReport("User break key has been pressed.");
            FollowRepeat(lParam);
            // The key code sits above the low 8 bits, which are left zero for the character. Key
            // 0x41 gives 0x4100, and the WM_CHAR for 0x61 that follows makes it 0x4161.
            gLiveInput.keyWord = static_cast<u32>(wParam & 0xFFFFFF) << 8;
            RecomputeModifiers();
            break;
        case WM_KEYUP:
        // The key word is left alone, so a key tapped between two latches is still reported.
        case WM_SYSKEYUP: RecomputeModifiers(); break;
        case WM_CHAR:
        case WM_SYSCHAR:
            FollowRepeat(lParam);
            gLiveInput.keyWord = (gLiveInput.keyWord & ~0xFFu) | static_cast<u32>(wParam & 0xFF);
            break;
        default: break;
    }
    return 0;
}

void LatchInput() {
    gInput.mouseX = gLiveInput.mouseX;
    gInput.mouseY = gLiveInput.mouseY;
    gInput.buffer = gLiveInput.buffer;
    gInput.mouseTime = gLiveInput.mouseTime;
    // Zeroed so that the next latch shows 0 unless a new mouse message has arrived.
    gLiveInput.mouseTime = 0;
    gInput.buttonEvent = gLiveInput.buttonEvent;
    gLiveInput.buttonEvent = 0;

    u32* live[3] = {&gLiveInput.left, &gLiveInput.right, &gLiveInput.middle};
    u32* latched[3] = {&gInput.left, &gInput.right, &gInput.middle};
    for (int i = 0; i < 3; ++i) {
        *latched[i] = *live[i];
        // GSBUTTON_PRESSED and GSBUTTON_DOUBLE last for one latch. A button that stays down reads
        // DOWN and PRESSED first, then DOWN and HELD from the second latch on.
        u32 keep = *live[i] & (GSBUTTON_DOWN | GSBUTTON_HELD);
        if (keep) keep |= GSBUTTON_HELD;
        *live[i] = keep;
    }

    gInput.modifiers = gLiveInput.modifiers;
    // The repeat bit belongs to one key message, while the other modifiers hold until a key
    // message recomputes them.
    gLiveInput.modifiers &= ~GSMOD_REPEAT;

    gInput.character = gLiveInput.keyWord & 0xFF;
    gInput.keyCode = gLiveInput.keyWord >> 8;
    gLiveInput.keyWord = 0;

    // Modifiers and mouse movement alone do not count as input.
    gInput.anyInput =
        (gInput.left || gInput.right || gInput.middle || gInput.character || gInput.keyCode) ? 1 : 0;
}

// Drops pending keys and buttons but keeps the mouse position, the buffer and the click. What is
// already latched in gInput stays until the next LatchInput.
i32 FlushInput() {
    gLiveInput.keyWord = 0;
    gLiveInput.modifiers = 0;
    gLiveInput.left = 0;
    gLiveInput.right = 0;
    gLiveInput.middle = 0;
    return 0;
}

void GetMousePosition(GSBuffer* buffer, i32* x, i32* y) {
    i32 px = gInput.mouseX;
    i32 py = gInput.mouseY;
    // When the buffer is the one the position was latched for, it is already in the right
    // coordinates.
    if (buffer != gInput.buffer) {
        HWND from = gApp.mainWindow;
        if (gInput.buffer) {
            px -= gInput.buffer->originX;
            py -= gInput.buffer->originY;
            from = gInput.buffer->GetWindow();
        }
        HWND to = buffer ? buffer->GetWindow() : gApp.mainWindow;
        // Two windows are related through screen coordinates. If either is missing, only the
        // origins are taken off and added.
        if (from && to) {
            POINT p{px, py};
            ClientToScreen(from, &p);
            ScreenToClient(to, &p);
            px = p.x;
            py = p.y;
        }
        if (buffer) {
            px += buffer->originX;
            py += buffer->originY;
        }
    }
    if (x) *x = px;
    if (y) *y = py;
}

bool SetMousePosition(i32 x, i32 y) {
    if (!SetCursorPos(x, y)) return false;
    POINT p{x, y};
    if (gApp.mainWindow) ScreenToClient(gApp.mainWindow, &p);
    // Feeds the move in directly, so gLiveInput has the new position at once instead of when
    // Windows delivers its own message.
    ProcessInputMessage(gApp.mainWindow, WM_MOUSEMOVE, 0x8000, MAKELPARAM(p.x, p.y));
    return true;
}

// Has to run while the buffer is still alive, because its origin and window are needed for the
// conversion. Clearing all three pointers keeps later messages and latches from using a buffer
// that is gone.
void ReleaseBufferInput(GSBuffer* buffer) {
    if (buffer == nullptr) return;
    if (gInput.buffer == buffer) {
        BufferToScreen(buffer, &gInput.mouseX, &gInput.mouseY);
        gInput.buffer = nullptr;
    }
    if (gLiveInput.buffer == buffer) {
        BufferToScreen(buffer, &gLiveInput.mouseX, &gLiveInput.mouseY);
        gLiveInput.buffer = nullptr;
    }
    if (gLiveInput.click.buffer == buffer) {
        BufferToScreen(buffer, &gLiveInput.click.x, &gLiveInput.click.y);
        gLiveInput.click.buffer = nullptr;
    }
}

i32 SetMouseCursor(i32 code, u32 priority) {
    if (code == GSCURSOR_QUERY) return gCursor.appliedCode;
    if (code == GSCURSOR_PENDING) code = gCursor.pendingCode;
    // Equal priority replaces the earlier request. With 5 pending, a request at 3 changes nothing
    // and returns 1, while another at 5 takes over and returns 2.
    if (priority >= gCursor.pendingPriority) {
        gCursor.pendingCode = code;
        gCursor.pendingPriority = priority;
    }
    if (priority != GSCURSOR_APPLY) {
        gCursor.requested = true;
        return code == gCursor.pendingCode ? 2 : 1;
    }
    gCursor.requested = false;

    // GSCURSOR_CUSTOM stands for whatever handle was set last, so an equal code is not enough and
    // the handles are compared too.
    if (code == gCursor.appliedCode && (code != GSCURSOR_CUSTOM || gCursor.applied == gCursor.custom)) {
        gCursor.pendingPriority = 0;
        return 2;
    }
    gCursor.appliedCode = code;
    if (code == GSCURSOR_NONE) {
        // Capture is released only if the main window holds it, so that another window's capture
        // is not taken away.
        if (gApp.mainWindow && GetCapture() == gApp.mainWindow) ReleaseCapture();
        gCursor.applied = nullptr;
        return 2;
    }
    bool failed = false;
    const HCURSOR handle = ResolveCursor(code, &failed);
    if (failed) return 0;
    gCursor.applied = handle;
    // With the capture, mouse messages for child windows arrive at the main window, and
    // ProcessInputMessage passes them on to the child. An open dialog needs its own mouse input,
    // so nothing is captured then.
    if (!gApp.openDialog && gApp.mainWindow) SetCapture(gApp.mainWindow);
    SetCursor(handle);
    gCursor.pendingPriority = 0;
    return 2;
}

i32 SetMouseCursorHandle(HCURSOR handle, u32 priority) {
    if (handle == nullptr) return 0;
    if (priority >= gCursor.pendingPriority) {
        // Stored before the call because ResolveCursor takes the custom cursor from here. A
        // request of lower priority leaves the current handle in place and returns 1 unless it is
        // the same handle.
        gCursor.custom = handle;
        SetMouseCursor(GSCURSOR_CUSTOM, priority);
    }
    return gCursor.custom == handle ? 2 : 1;
}

// Resets the variables only; the mouse capture and the cursor Windows is showing are not touched.
void ResetInputState() {
    gInput = InputState{};
    gLiveInput = LiveInput{};
    gCursor = CursorState{0, 0, GSCURSOR_QUERY, nullptr, nullptr};
}
