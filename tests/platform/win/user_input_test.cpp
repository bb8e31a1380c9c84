// Mouse and keyboard input: hit testing and capture, double clicks, the
// messages sent while a mouse message is taken out of the queue, key
// messages and their lParam bits, key state, and character translation.
#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// Input is injected at the layer and examined as it leaves the queue. Much of the work, such as
// hit testing, activation and key state, happens when a message is taken out, so the tests have to
// peek or drain before they check.
class InputTest : public UserTest {
protected:
    // Queues a press and a release at one screen position; nothing is delivered until the queue is
    // read.
    static void Click(int x, int y) {
        layer::InjectMouseButton(layer::MouseButton::Left, true, x, y);
        layer::InjectMouseButton(layer::MouseButton::Left, false, x, y);
    }
};

TEST_F(InputTest, DoubleClicksAreSynthesisedWithinTimeAndDistanceForDblClkClasses) {
    // dx is how far the second click lies from the first in pixels, gap the time between them in
    // milliseconds, and second the message its press must arrive as.
    struct Case {
        const char* name;
        const char* cls;
        int dx;
        DWORD gap;
        UINT second;
    };
    // The rows sit on both sides of each limit: 499 ms still pairs and 500 does not; 2 pixels
    // still pair and 3 do not. The last row would pair by time and distance, so only the class
    // style stops it.
    const Case cases[] = {
        {"quick and near", "Logging", 2, 499, WM_LBUTTONDBLCLK},
        {"too slow", "Logging", 0, 500, WM_LBUTTONDOWN},
        {"too far", "Logging", 3, 100, WM_LBUTTONDOWN},
        {"class without CS_DBLCLKS", "LoggingNoDbl", 0, 100, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset gives each case a fresh window manager, so both classes are registered again
        // before a window is made.
        layer::ResetWindowManager();
        RegisterClass("Logging", CS_DBLCLKS);
        RegisterClass("LoggingNoDbl", 0);
        HWND w = Popup(0, 0, 200, 200, WS_VISIBLE, nullptr, c.cls);
        Click(50, 50);
        // Moves the headless host's clock, so the limit is tested exactly and without waiting.
        host::Headless().Advance(c.gap);
        Click(50 + c.dx, 50);
        std::vector<UINT> got;
        // Moves come along with the clicks and are left out; the four button messages are what
        // matters.
        for (const MSG& m : Drain())
            if (m.message != WM_MOUSEMOVE) got.push_back(m.message);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0], WM_LBUTTONDOWN);
        EXPECT_EQ(got[1], WM_LBUTTONUP);
        EXPECT_EQ(got[2], c.second);
        EXPECT_EQ(got[3], WM_LBUTTONUP);
        DestroyWindow(w);
    }
}

TEST_F(InputTest, AThirdQuickClickStartsANewPairAndCaptionClicksDoubleWithoutTheClassStyle) {
    HWND w = Popup(0, 0, 200, 200);
    Click(10, 10);
    Click(10, 10);
    Click(10, 10);
    std::vector<UINT> downs;
    // The clock does not advance between the clicks, so all three are close enough to pair. The
    // second completes a pair and the third must begin a new one as a plain press.
    for (const MSG& m : Drain())
        if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP) downs.push_back(m.message);
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    DestroyWindow(w);

    // This class lacks CS_DBLCLKS, which governs double clicks in the client area only; the
    // caption reports them regardless.
    HWND framed = CreateWindowExA(0, "LoggingNoDbl", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(framed, nullptr);
    // The window's top is at 100, so y = 108 falls in the title bar.
    Click(150, 108);  // on the caption
    Click(150, 108);
    std::vector<MSG> got = Drain();
    ASSERT_GE(got.size(), 4u);
    // Counted from the end, because other messages may come before the clicks: the last is the
    // final release and the one before it the second press.
    EXPECT_EQ(got[got.size() - 2].message, WM_NCLBUTTONDBLCLK);
    EXPECT_EQ(got[got.size() - 2].wParam, static_cast<WPARAM>(HTCAPTION));
    // Non-client messages keep screen coordinates: 150, not the 50 it would be from the window's
    // left edge.
    EXPECT_EQ(GET_X_LPARAM(got.back().lParam), 150);  // screen coordinates
}

TEST_F(InputTest, KeyMessagesCarryRealLParamBits) {
    HWND w = Popup(0, 0, 50, 50);
    ASSERT_EQ(GetFocus(), w);
    // wParam is the key code the message must carry, which may differ from the injected vk. The
    // four flags stand for lParam bits 24, 29, 30 and 31.
    struct Step {
        const char* name;
        UINT vk;
        bool down;
        UINT message;
        WPARAM wParam;
        UINT scan;
        bool extended, alt, previous, up;
    };
    // The order of the rows matters, since key state carries over: the second 'A' press counts as
    // a repeat because no release came between. Left and right keys arrive under the common code,
    // so right Ctrl is known by its extended bit and right Shift by its scan code. When Alt goes
    // up, its context bit is already clear but the message is still a system one.
    const Step steps[] = {
        {"A pressed", 'A', true, WM_KEYDOWN, 'A', 0x1E, false, false, false, false},
        {"A repeats", 'A', true, WM_KEYDOWN, 'A', 0x1E, false, false, true, false},
        {"A released", 'A', false, WM_KEYUP, 'A', 0x1E, false, false, true, true},
        {"left arrow is extended", VK_LEFT, true, WM_KEYDOWN, VK_LEFT, 0x4B, true, false, false, false},
        {"left arrow up", VK_LEFT, false, WM_KEYUP, VK_LEFT, 0x4B, true, false, true, true},
        {"right Ctrl", VK_RCONTROL, true, WM_KEYDOWN, VK_CONTROL, 0x1D, true, false, false, false},
        {"right Ctrl up", VK_RCONTROL, false, WM_KEYUP, VK_CONTROL, 0x1D, true, false, true, true},
        {"Alt down", VK_LMENU, true, WM_SYSKEYDOWN, VK_MENU, 0x38, false, true, false, false},
        {"Alt+X", 'X', true, WM_SYSKEYDOWN, 'X', 0x2D, false, true, false, false},
        {"Alt+X up", 'X', false, WM_SYSKEYUP, 'X', 0x2D, false, true, true, true},
        {"Alt up", VK_LMENU, false, WM_SYSKEYUP, VK_MENU, 0x38, false, false, true, true},
        {"F10 is a system key", VK_F10, true, WM_SYSKEYDOWN, VK_F10, 0x44, false, false, false, false},
        {"F10 up", VK_F10, false, WM_SYSKEYUP, VK_F10, 0x44, false, false, true, true},
        {"right Shift", VK_RSHIFT, true, WM_KEYDOWN, VK_SHIFT, 0x36, false, false, false, false},
        {"right Shift up", VK_RSHIFT, false, WM_KEYUP, VK_SHIFT, 0x36, false, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        layer::InjectKey(s.vk, s.down);
        MSG msg;
        // Each key is taken out before the next is injected, and the filter leaves paint and mouse
        // messages in the queue.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, w);
        EXPECT_EQ(msg.message, s.message);
        EXPECT_EQ(msg.wParam, s.wParam);
        // For "A released" the whole value is 0xC01E0001: up and previous bits set, scan code
        // 0x1E, count 1.
        const auto lp = static_cast<DWORD>(msg.lParam);
        EXPECT_EQ(lp & 0xFFFF, 1u) << "repeat count";
        EXPECT_EQ((lp >> 16) & 0xFF, s.scan);
        EXPECT_EQ(((lp >> 24) & 1) != 0, s.extended);
        EXPECT_EQ(((lp >> 29) & 1) != 0, s.alt);
        EXPECT_EQ(((lp >> 30) & 1) != 0, s.previous);
        EXPECT_EQ(((lp >> 31) & 1) != 0, s.up);
    }
}

TEST_F(InputTest, KeysWithoutAFocusWindowReachTheActiveWindowAsSystemKeys) {
    HWND w = Popup(0, 0, 50, 50);
    // The window stays active but holds no focus, so keys have only the active window to go to.
    SetFocus(nullptr);
    layer::InjectKey(VK_RETURN, true);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_RETURN));
    // A clear bit 29 is how a receiver tells this from a real Alt combination, which uses the same
    // message.
    EXPECT_EQ(msg.lParam & (1 << 29), 0) << "Alt context clear";
}

TEST_F(InputTest, PrintScreenArrivesOnlyAsItsKeyUp) {
    Popup(0, 0, 50, 50);
    layer::InjectKey(VK_SNAPSHOT, true);
    layer::InjectKey(VK_SNAPSHOT, false);
    std::vector<MSG> got = Drain();
    // Two injections give one message: the press leaves nothing in the queue.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_KEYUP);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(VK_SNAPSHOT));
}

TEST_F(InputTest, AsyncStateFollowsInjectionAndKeyStateFollowsTheQueue) {
    Popup(0, 0, 50, 50);
    layer::InjectKey(VK_LSHIFT, true);
    // The asynchronous state changes on injection, and the common Shift code follows either side's
    // key; a negative value means the top bit, "down", is set.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not yet taken out of the queue";
    // Taking the message out is what updates GetKeyState, so each check of it below comes after a
    // drain.
    Drain();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    layer::InjectKey(VK_LSHIFT, false);
    Drain();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Caps Lock's toggle bit flips on each press.
    layer::InjectKey(VK_CAPITAL, true);
    layer::InjectKey(VK_CAPITAL, false);
    Drain();
    // Bit 0 is the toggle: 1 after the first press and release, 0 after the second.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    layer::InjectKey(VK_CAPITAL, true);
    layer::InjectKey(VK_CAPITAL, false);
    Drain();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(InputTest, TranslateMessageMakesCharactersByTheUsLayout) {
    HWND w = Popup(0, 0, 50, 50);
    // held lists the keys kept down around vk; message is the character message expected, unused
    // when ch is -1.
    struct Case {
        const char* name;
        std::vector<UINT> held;
        UINT vk;
        UINT message;
        int ch;  // -1: no character
    };
    // Ctrl with a letter or bracket keeps the low five bits of the character: 'C' is 0x43 and
    // gives 3, '[' is 0x5B and gives 27, the same as Esc. Ctrl+1 has no such code and gives
    // nothing. Alt turns the result into WM_SYSCHAR.
    const Case cases[] = {
        {"a", {}, 'A', WM_CHAR, 'a'},
        {"Shift+a", {VK_LSHIFT}, 'A', WM_CHAR, 'A'},
        {"Shift+1", {VK_LSHIFT}, '1', WM_CHAR, '!'},
        {"Enter", {}, VK_RETURN, WM_CHAR, 13},
        {"Esc", {}, VK_ESCAPE, WM_CHAR, 27},
        {"Backspace", {}, VK_BACK, WM_CHAR, 8},
        {"Tab", {}, VK_TAB, WM_CHAR, 9},
        {"Space", {}, VK_SPACE, WM_CHAR, ' '},
        {"Ctrl+C", {VK_LCONTROL}, 'C', WM_CHAR, 3},
        {"Ctrl+[", {VK_LCONTROL}, VK_OEM_4, WM_CHAR, 27},
        {"Shift+'", {VK_RSHIFT}, VK_OEM_7, WM_CHAR, '"'},
        {"keypad 7", {}, VK_NUMPAD0 + 7, WM_CHAR, '7'},
        {"Alt+x", {VK_LMENU}, 'X', WM_SYSCHAR, 'x'},
        {"F1", {}, VK_F1, 0, -1},
        {"left arrow", {}, VK_LEFT, 0, -1},
        {"Ctrl+1", {VK_LCONTROL}, '1', 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (UINT k : c.held) layer::InjectKey(k, true);
        layer::InjectKey(c.vk, true);
        layer::InjectKey(c.vk, false);
        for (UINT k : c.held) layer::InjectKey(k, false);
        std::vector<MSG> chars;
        MSG msg;
        // TranslateMessage posts its characters to this same queue, so the loop reads them back on
        // a later turn and collects them without translating them again.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                chars.push_back(msg);
                continue;
            }
            // WM_PAINT keeps coming back until the window is painted; without the dispatch this
            // loop would not end.
            if (msg.message == WM_PAINT) {
                DispatchMessageA(&msg);
                continue;
            }
            // True means a key message was handled, not that a character was made: F1 and the
            // arrow also return true. Whatever else reaches this point must therefore be a key
            // message.
            EXPECT_TRUE(TranslateMessage(&msg));
        }
        if (c.ch < 0) {
            EXPECT_TRUE(chars.empty());
        } else {
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_EQ(chars[0].message, c.message);
            EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.ch));
            EXPECT_EQ(chars[0].hwnd, w);
        }
    }
    // Caps Lock on: letters are capitals, Shift makes them small.
    layer::InjectKey(VK_CAPITAL, true);
    layer::InjectKey(VK_CAPITAL, false);
    layer::InjectKey('Q', true);
    std::vector<WPARAM> typed;
    // 'Q' is injected without Shift, so the capital can come only from the Caps Lock toggle.
    for (const MSG& m : Drain(true))
        if (m.message == WM_CHAR) typed.push_back(m.wParam);
    EXPECT_EQ(typed, std::vector<WPARAM>{'Q'});
    MSG notKey{w, WM_MOUSEMOVE, 0, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&notKey));
}

TEST_F(InputTest, MouseGoesToTheTopWindowUnderThePointInClientCoordinates) {
    // The later window lies over the earlier one, and the child's top left corner is at (110, 110)
    // on the screen.
    HWND below = Popup(0, 0, 300, 300);
    HWND above = Popup(100, 100, 100, 100);
    HWND child = Child(above, 10, 10, 20, 20, 7);
    ValidateRect(nullptr, nullptr);
    struct Case {
        int x, y;
        HWND target;
        int cx, cy;
    };
    // The last two numbers are client coordinates: 115 less the window's 100 less the child's 10
    // gives 5. At x = 250 the point is right of the upper window, so the lower one gets it.
    const Case cases[] = {
        {50, 50, below, 50, 50},
        {150, 150, above, 50, 50},
        {115, 115, child, 5, 5},
        {250, 120, below, 250, 120},
    };
    for (const Case& c : cases) {
        layer::InjectMouseMove(c.x, c.y);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, c.target);
        EXPECT_EQ(GET_X_LPARAM(msg.lParam), c.cx);
        EXPECT_EQ(GET_Y_LPARAM(msg.lParam), c.cy);
        // pt stays in screen coordinates whatever window receives the message.
        EXPECT_EQ(msg.pt.x, c.x);
    }
    // A window answering HTTRANSPARENT lets the point through to the one below.
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        // Only the upper window's hit test is answered here; returning false leaves everything
        // else to the normal handling.
        if (h != above || m != WM_NCHITTEST) return false;
        r = HTTRANSPARENT;
        return true;
    };
    layer::InjectMouseMove(150, 150);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, below);
    // WindowFromPoint must agree with mouse delivery, so it has to respect the same transparent
    // answer.
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), below);
}

TEST_F(InputTest, CaptureTakesAllMouseInputWithItsOwnClientCoordinates) {
    HWND a = Popup(0, 0, 100, 100);
    HWND b = Popup(200, 0, 100, 100);
    ValidateRect(nullptr, nullptr);
    SetCapture(a);
    Log().clear();
    // The point lies inside b, so without the capture b would get the press.
    layer::InjectMouseButton(layer::MouseButton::Right, true, 250, 30);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hwnd, a);
    EXPECT_EQ(got[1].message, WM_RBUTTONDOWN);
    // a sits at the screen's origin, so the client x is also 250; it is not cut to the window's
    // width of 100.
    EXPECT_EQ(GET_X_LPARAM(got[1].lParam), 250);
    EXPECT_EQ(got[1].wParam & MK_RBUTTON, MK_RBUTTON);
    EXPECT_EQ(CountOf(a, WM_SETCURSOR), 0) << "no WM_SETCURSOR under capture";
    // SetCapture returns the previous holder, which is also told of its loss by WM_CAPTURECHANGED.
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(CountOf(a, WM_CAPTURECHANGED), 1);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // x = -40 is pulled to 0, which lies in a, so a gets the release by plain hit testing now that
    // the capture is gone. The release's own wParam no longer shows the button as down.
    layer::InjectMouseButton(layer::MouseButton::Right, false, -40, 30);  // kept on the screen
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hwnd, a);
    EXPECT_EQ(GET_X_LPARAM(got[1].lParam), 0);
    EXPECT_EQ(got[1].wParam & MK_RBUTTON, 0u);
}

TEST_F(InputTest, APressInAChildNotifiesTheParentActivatesAndSetsTheCursor) {
    HWND other = Popup(400, 0, 100, 100);
    HWND top = Popup(0, 0, 200, 200, WS_VISIBLE);
    HWND child = Child(top, 20, 20, 50, 50, 9);
    // Another window must be active before the press, or there would be no activation change to
    // observe.
    SetActiveWindow(other);
    ValidateRect(nullptr, nullptr);
    // Pending messages are drained before the log is cleared, so that only the press contributes
    // to it.
    Drain();
    Log().clear();
    layer::InjectMouseButton(layer::MouseButton::Left, true, 30, 40);
    MSG msg;
    // The messages checked below are sent while this press is being taken out; nothing is
    // dispatched.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    const auto seen = Seen({WM_PARENTNOTIFY, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR});
    // The parent hears of the press first. WM_MOUSEACTIVATE and WM_SETCURSOR each start at the
    // child and pass up to the parent, and the activation change falls between the two, so the
    // cursor is chosen once the right window is active.
    const std::vector<std::pair<HWND, UINT>> want = {
        {top, WM_PARENTNOTIFY}, {child, WM_MOUSEACTIVATE}, {top, WM_MOUSEACTIVATE}, {other, WM_ACTIVATE},
        {top, WM_ACTIVATE},     {child, WM_SETCURSOR},     {top, WM_SETCURSOR},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(GetActiveWindow(), top);
    for (const Logged& l : Log())
        if (l.message == WM_PARENTNOTIFY) {
            EXPECT_EQ(LOWORD(l.wParam), WM_LBUTTONDOWN);
            EXPECT_EQ(GET_X_LPARAM(l.lParam), 30);
        } else if (l.message == WM_SETCURSOR && l.hwnd == child) {
            // lParam of WM_SETCURSOR holds the hit-test code in its low word and the mouse message
            // that caused it in its high word.
            EXPECT_EQ(static_cast<LRESULT>(LOWORD(l.lParam)), HTCLIENT);
            EXPECT_EQ(HIWORD(l.lParam), WM_LBUTTONDOWN);
        }
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(InputTest, MouseActivateCanEatTheClick) {
    HWND other = Popup(400, 0, 100, 100);
    HWND w = Popup(0, 0, 100, 100);
    SetActiveWindow(other);
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != w || m != WM_MOUSEACTIVATE) return false;
        // This answer does two things: the window is not activated and the press is thrown away,
        // so the peek finds nothing.
        r = MA_NOACTIVATEANDEAT;
        return true;
    };
    layer::InjectMouseButton(layer::MouseButton::Left, true, 10, 10);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(InputTest, MovesMergeWhileUnreadAndSetCursorPosMovesTheMouse) {
    HWND w = Popup(0, 0, 300, 300);
    ValidateRect(w, nullptr);
    layer::InjectMouseMove(10, 10);
    layer::InjectMouseMove(20, 20);
    layer::InjectMouseMove(30, 40);
    std::vector<MSG> got = Drain();
    // Unread moves collapse into one that carries the newest position, (30, 40).
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 40);
    EXPECT_TRUE(SetCursorPos(70, 80));
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 70);
    const RECT clip{100, 100, 200, 150};
    ClipCursor(&clip);
    // Setting the clip moves the cursor at once: (70, 80) lies outside the rectangle and goes to
    // its nearest corner, (100, 100).
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    SetCursorPos(500, 10);
    GetCursorPos(&p);
    // The right edge of the rectangle is exclusive, so 500 stops at 199, while 10 is raised to the
    // top edge at 100.
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 100);
    ClipCursor(nullptr);
    SetCursorPos(5000, 5000);
    GetCursorPos(&p);
    // Without a clip the screen itself is the limit: 640x480 leaves (639, 479) as the last point.
    EXPECT_EQ(p.x, 639);
    EXPECT_EQ(p.y, 479);
}

TEST_F(InputTest, ClicksOnADisabledWindowGoNowhereAndOnADisabledChildGoToItsParent) {
    HWND top = Popup(0, 0, 200, 200);
    HWND child = Child(top, 0, 0, 50, 50, 1);
    ValidateRect(nullptr, nullptr);
    EnableWindow(child, FALSE);
    layer::InjectMouseButton(layer::MouseButton::Left, true, 10, 10);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    // The disabled child is passed over in hit testing and its parent, still enabled, takes the
    // press.
    EXPECT_EQ(msg.hwnd, top);
    layer::InjectMouseButton(layer::MouseButton::Left, false, 10, 10);
    // The release is taken out too, so the final peek can demand an empty queue.
    Drain();
    EnableWindow(top, FALSE);
    layer::InjectMouseButton(layer::MouseButton::Left, true, 100, 100);
    // No filter here: a disabled top-level window leaves not even a move behind.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(InputTest, CursorsAndIcons) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(arrow, beam);
    EXPECT_EQ(layer::SystemCursorId(beam), 32513);
    EXPECT_EQ(layer::SystemCursorId(wait), 32514);
    // Number 100 is neither a resource that can be found for this instance nor a system cursor, so
    // both lookups return null.
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x400000), MAKEINTRESOURCEA(100)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(100)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    // The program starts under the desktop's arrow.
    EXPECT_EQ(layer::CurrentCursor(), arrow);
    // SetCursor returns the cursor it replaces, so the calls form a chain from arrow to beam to
    // wait.
    EXPECT_EQ(SetCursor(beam), arrow);
    EXPECT_EQ(SetCursor(wait), beam);
    EXPECT_EQ(layer::CurrentCursor(), wait);
    // ShowCursor returns a running count, not a flag: it starts at 0, and the cursor is shown
    // while the count is not negative.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(layer::CursorShown());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(layer::CursorShown());
}

}  // namespace
