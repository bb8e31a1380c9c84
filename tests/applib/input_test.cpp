// The input state: the latch of buttons, keys and characters frame by frame,
// the buffer under the mouse and positions in other buffers, buffers that go
// away, and the cursor arbitration.
#include <memory>

#include "applib/app_fixture.h"
#include "applib/report_log.h"

using namespace win;
using namespace apptest;

namespace {

class InputTest : public AppTest {
protected:
    // One message to the input handler at a main-window client point.
    void Mouse(UINT message, i32 x, i32 y, HWND window = nullptr) {
        ProcessInputMessage(window ? window : main_, message, 0, MAKELPARAM(x, y));
    }
    void SetUp() override {
        AppTest::SetUp();
        main_ = MakeMain(320, 240);
        ASSERT_NE(main_, nullptr);
        Drain();
    }
    HWND main_ = nullptr;
};

TEST_F(InputTest, ButtonLatchTable) {
    // Messages between latches, and the words the latches then give.
    enum Step { Down, Up, Double, Latch };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<u32> latched;  // one per Latch step
    };
    const Case cases[] = {
        {"a click within one frame latches pressed, then nothing", {Down, Up, Latch, Latch}, {2, 0}},
        {"a held button latches down+pressed, then down+held", {Down, Latch, Latch, Latch}, {3, 9, 9}},
        {"released after holding", {Down, Latch, Latch, Up, Latch, Latch}, {3, 9, 0, 0}},
        {"a double click latches down+double", {Down, Up, Latch, Double, Latch, Up, Latch}, {2, 5, 0}},
        {"a double click released in its frame", {Double, Up, Latch, Latch}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInputState();
        std::vector<u32> got;
        for (Step s : c.steps) {
            switch (s) {
                case Down: Mouse(WM_LBUTTONDOWN, 5, 5); break;
                case Up: Mouse(WM_LBUTTONUP, 5, 5); break;
                case Double: Mouse(WM_LBUTTONDBLCLK, 5, 5); break;
                case Latch:
                    LatchInput();
                    got.push_back(gInput.left);
                    break;
            }
        }
        EXPECT_EQ(got, c.latched);
    }
}

TEST_F(InputTest, ButtonsKeysAndCharactersLatchOncePerFrame) {
    Mouse(WM_RBUTTONDOWN, 7, 8);
    ProcessInputMessage(main_, WM_KEYDOWN, VK_F2, 0);
    ProcessInputMessage(main_, WM_CHAR, 'x', 0);
    LatchInput();
    EXPECT_EQ(gInput.right, GSBUTTON_DOWN | GSBUTTON_PRESSED);
    EXPECT_EQ(gInput.left, 0u);
    EXPECT_EQ(gInput.keyCode, VK_F2);
    EXPECT_EQ(gInput.character, static_cast<u32>('x'));
    EXPECT_EQ(gInput.anyInput, 1);
    EXPECT_EQ(gInput.buttonEvent, 1u);
    EXPECT_NE(gInput.mouseTime, 0u);

    LatchInput();
    EXPECT_EQ(gInput.keyCode, 0u);
    EXPECT_EQ(gInput.character, 0u);
    EXPECT_EQ(gInput.buttonEvent, 0u);
    EXPECT_EQ(gInput.mouseTime, 0u);
    EXPECT_EQ(gInput.right, GSBUTTON_DOWN | GSBUTTON_HELD);
    EXPECT_EQ(gInput.anyInput, 1) << "a held button counts";

    Mouse(WM_RBUTTONUP, 7, 8);
    LatchInput();
    EXPECT_EQ(gInput.anyInput, 0);
    // A key-down clears the character byte of an earlier character.
    ProcessInputMessage(main_, WM_CHAR, 'y', 0);
    ProcessInputMessage(main_, WM_KEYDOWN, VK_LEFT, 0);
    LatchInput();
    EXPECT_EQ(gInput.character, 0u);
    EXPECT_EQ(gInput.keyCode, VK_LEFT);
}

TEST_F(InputTest, ModifiersFollowTheKeyStateAndTheRepeatBit) {
    layer::InjectKey(VK_SHIFT, true);
    layer::InjectKey(VK_RCONTROL, true);
    Drain();
    LatchInput();
    EXPECT_EQ(gInput.modifiers, GSMOD_SHIFT | GSMOD_CONTROL);
    ProcessInputMessage(main_, WM_KEYDOWN, 'B', LPARAM{1} << 30);
    LatchInput();
    EXPECT_EQ(gInput.modifiers & GSMOD_REPEAT, GSMOD_REPEAT);
    LatchInput();
    EXPECT_EQ(gInput.modifiers & GSMOD_REPEAT, 0u) << "the repeat bit lasts one frame";
    layer::InjectKey(VK_SHIFT, false);
    layer::InjectKey(VK_RCONTROL, false);
    layer::InjectKey(VK_RMENU, true);
    Drain();
    LatchInput();
    EXPECT_EQ(gInput.modifiers, GSMOD_ALT | GSMOD_RIGHT_ALT);
    layer::InjectKey(VK_RMENU, false);
    Drain();
}

TEST_F(InputTest, CtrlBreakIsReportedAndNothingElse) {
    kvtest::ReportLog reports;
    ProcessInputMessage(main_, WM_KEYDOWN, VK_CANCEL, 0);
    LatchInput();
    ASSERT_EQ(reports.Texts().size(), 1u);
    EXPECT_EQ(reports.Texts()[0], "User break key has been pressed.");
    EXPECT_EQ(gInput.keyCode, VK_CANCEL);
    EXPECT_TRUE(IsWindow(main_));
}

TEST_F(InputTest, FlushInputDropsLiveButtonsKeysAndModifiers) {
    Mouse(WM_LBUTTONDOWN, 1, 1);
    ProcessInputMessage(main_, WM_KEYDOWN, 'Q', LPARAM{1} << 30);
    EXPECT_EQ(FlushInput(), 0);
    LatchInput();
    EXPECT_EQ(gInput.left, 0u);
    EXPECT_EQ(gInput.keyCode, 0u);
    EXPECT_EQ(gInput.modifiers, 0u);
}

TEST_F(InputTest, TheBufferUnderTheMouse) {
    // Two window buffers on the main window, the later one (nearer the
    // current buffer in the ring) scrolled, and one on a hidden child.
    GSWinBuffer left(100, 100, 16, true);
    left.SetWindow(main_);
    GSWinBuffer right(400, 400, 16, true);
    right.SetWindow(main_);
    right.SetOrigin(50, 60);
    HWND hidden = GSWindow::CreateChild("h", nullptr, WS_BORDER, 0, 0, 50, 50);
    GSWinBuffer onHidden(50, 50, 16, true);
    onHidden.SetWindow(hidden);
    GSBuffer::SetCurrent(&left);

    Mouse(WM_MOUSEMOVE, 10, 20);
    LatchInput();
    EXPECT_EQ(gInput.buffer, &left) << "ring order from the current buffer";
    EXPECT_EQ(gInput.mouseX, 10);
    EXPECT_EQ(gInput.mouseY, 20);

    Mouse(WM_MOUSEMOVE, 150, 20);
    LatchInput();
    EXPECT_EQ(gInput.buffer, &right) << "outside the first buffer";
    EXPECT_EQ(gInput.mouseX, 200) << "the origin applies";
    EXPECT_EQ(gInput.mouseY, 80);

    // Positions in another buffer's coordinates.
    i32 x = 0, y = 0;
    GetMousePosition(&left, &x, &y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 20);
    GetMousePosition(&right, &x, &y);
    EXPECT_EQ(x, 200);

    // Over no buffer: a null buffer and main-window client coordinates, also
    // for a message of another window.
    HWND child = GSWindow::CreateChild("c", nullptr, WS_VISIBLE | WS_BORDER, 30, 40, 50, 50);
    POINT cp{0, 0};
    MapWindowPoints(child, main_, &cp, 1);
    Mouse(WM_LBUTTONDOWN, 3, 4, child);
    LatchInput();
    EXPECT_EQ(gInput.buffer, nullptr);
    EXPECT_EQ(gInput.mouseX, cp.x + 3);
    EXPECT_EQ(gInput.mouseY, cp.y + 4);
    EXPECT_EQ(gLiveInput.click.buffer, nullptr);
    EXPECT_EQ(gLiveInput.click.x, cp.x + 3);

    // A hidden window's buffer is never under the mouse.
    Mouse(WM_MOUSEMOVE, 10, 10, hidden);
    LatchInput();
    EXPECT_EQ(gInput.buffer, nullptr);
}

TEST_F(InputTest, CapturedMouseInputGoesToTheChildUnderThePoint) {
    HWND child = GSWindow::CreateChild("c", nullptr, WS_VISIBLE, 100, 50, 60, 40);
    GSWinBuffer buffer(60, 40, 16, true);
    buffer.SetWindow(child);
    SetCapture(main_);
    Mouse(WM_LBUTTONDOWN, 110, 55);
    LatchInput();
    EXPECT_EQ(gInput.buffer, &buffer);
    EXPECT_EQ(gInput.mouseX, 10);
    EXPECT_EQ(gInput.mouseY, 5);
    ReleaseCapture();
    Mouse(WM_MOUSEMOVE, 110, 55);
    LatchInput();
    EXPECT_EQ(gInput.buffer, nullptr) << "without the capture the main window keeps it";
    // A synthetic move is routed even without the capture.
    ProcessInputMessage(main_, WM_MOUSEMOVE, 0x8000, MAKELPARAM(120, 60));
    LatchInput();
    EXPECT_EQ(gInput.buffer, &buffer);
    EXPECT_EQ(gInput.mouseX, 20);
}

// The windows under a modal dialog answer the hit test with HTTRANSPARENT:
// captured input over one of them reaches no buffer, so that no control
// under the dialog is pressed; the click itself is seen, over nothing, in
// main-window coordinates (a pause ends on a click anywhere).
bool gChildTransparent = false;
LRESULT TransparentWhenAsked(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCHITTEST && gChildTransparent) return HTTRANSPARENT;
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

TEST_F(InputTest, CapturedMouseInputOverAChildAnsweringTransparentReachesNoBuffer) {
    HWND child = GSWindow::CreateChild("c", TransparentWhenAsked, WS_VISIBLE, 100, 50, 60, 40);
    GSWinBuffer buffer(60, 40, 16, true);
    buffer.SetWindow(child);
    SetCapture(main_);
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        gChildTransparent = transparent;
        GSBuffer::SetCurrent(&buffer);
        Mouse(WM_LBUTTONDOWN, 110, 55);
        LatchInput();
        EXPECT_EQ(gInput.buffer, transparent ? nullptr : &buffer);
        EXPECT_EQ(gInput.mouseX, transparent ? 110 : 10);
        EXPECT_EQ(gInput.mouseY, transparent ? 55 : 5);
        EXPECT_EQ(gInput.left, static_cast<u32>(GSBUTTON_DOWN | GSBUTTON_PRESSED));
        EXPECT_EQ(gLiveInput.click.buffer, gInput.buffer);
        Mouse(WM_LBUTTONUP, 110, 55);
        LatchInput();
        EXPECT_EQ(gInput.left & GSBUTTON_DOWN, 0u);
    }
    gChildTransparent = false;
    ReleaseCapture();
}

TEST_F(InputTest, NonClientMessagesForgetTheBufferAndReleaseButtons) {
    GSWinBuffer buffer(320, 240, 16, true);
    buffer.SetWindow(main_);
    Mouse(WM_LBUTTONDOWN, 5, 5);
    LatchInput();
    ASSERT_EQ(gInput.buffer, &buffer);
    ProcessInputMessage(main_, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(300, 300));
    LatchInput();
    EXPECT_EQ(gInput.buffer, nullptr);
    EXPECT_EQ(gInput.mouseX, 0);
    EXPECT_EQ(gInput.mouseY, 0);
    EXPECT_EQ(gInput.left, 0u) << "held and down cleared by the non-client button-up";
}

// A buffer shown in a window that lets the input state go first thing in its
// destructor, while it still knows its window.
class WindowedBuffer : public GSBuffer {
public:
    WindowedBuffer(HWND window, i32 w, i32 h) : GSBuffer(w, h, 16, false), window_(window) {}
    ~WindowedBuffer() override { ReleaseBufferInput(this); }
    HWND GetWindow() override { return window_; }

private:
    HWND window_;
};

TEST_F(InputTest, ABufferThatGoesAwayLeavesScreenPositions) {
    auto buffer = std::make_unique<WindowedBuffer>(main_, 320, 240);
    buffer->SetOrigin(10, 0);
    Mouse(WM_LBUTTONDOWN, 5, 6);
    LatchInput();
    ASSERT_EQ(gInput.buffer, buffer.get());
    POINT screen{5, 6};
    ClientToScreen(main_, &screen);
    buffer.reset();
    EXPECT_EQ(gInput.buffer, nullptr);
    EXPECT_EQ(gLiveInput.buffer, nullptr);
    EXPECT_EQ(gLiveInput.click.buffer, nullptr);
    EXPECT_EQ(gInput.mouseX, screen.x);
    EXPECT_EQ(gInput.mouseY, screen.y);
    EXPECT_EQ(gLiveInput.click.x, screen.x);

    // A memory buffer (no window) is released through the buffers' own hook.
    auto memory = std::make_unique<GSBuffer>(10, 10, 16, false);
    gInput.buffer = memory.get();
    gInput.mouseX = 3;
    memory.reset();
    EXPECT_EQ(gInput.buffer, nullptr);
    EXPECT_EQ(gInput.mouseX, 3);
}

TEST_F(InputTest, SetMousePositionMovesTheCursorAndFeedsAMove) {
    GSWinBuffer buffer(320, 240, 16, true);
    buffer.SetWindow(main_);
    POINT p{40, 50};
    ClientToScreen(main_, &p);
    EXPECT_TRUE(SetMousePosition(p.x, p.y));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, p.x);
    LatchInput();
    EXPECT_EQ(gInput.buffer, &buffer);
    EXPECT_EQ(gInput.mouseX, 40);
    EXPECT_EQ(gInput.mouseY, 50);
}

TEST_F(InputTest, CursorPriorityArbitration) {
    // Requests within one frame, then the pump's end applies the winner.
    struct Request {
        i32 code;
        u32 priority;
        i32 result;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        i32 applied;
    };
    const Case cases[] = {
        {"the higher priority wins", {{GSCURSOR_WAIT, 3, 2}, {GSCURSOR_ARROW, 5, 2}}, GSCURSOR_ARROW},
        {"a lower one loses", {{GSCURSOR_ARROW, 5, 2}, {GSCURSOR_WAIT, 3, 1}}, GSCURSOR_ARROW},
        {"equal priority: the later wins", {{GSCURSOR_ARROW, 4, 2}, {GSCURSOR_WAIT, 4, 2}}, GSCURSOR_WAIT},
        {"the pending code asked again", {{GSCURSOR_WAIT, 4, 2}, {GSCURSOR_PENDING, 1, 2}}, GSCURSOR_WAIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Request& r : c.requests) EXPECT_EQ(SetMouseCursor(r.code, r.priority), r.result);
        PumpMessages(0, false);
        EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), c.applied);
        EXPECT_EQ(gCursor.pendingPriority, 0u);
    }
}

TEST_F(InputTest, ApplyingCursors) {
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_QUERY) << "none applied yet";
    EXPECT_EQ(SetMouseCursor(GSCURSOR_WAIT, GSCURSOR_APPLY), 2);
    EXPECT_EQ(layer::SystemCursorId(layer::CurrentCursor()), 32514);
    EXPECT_EQ(GetCapture(), main_) << "an applied cursor takes the mouse";
    // The same code again changes nothing.
    SetCursor(nullptr);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_WAIT, GSCURSOR_APPLY), 2);
    EXPECT_EQ(layer::CurrentCursor(), nullptr);
    // Hidden.
    EXPECT_EQ(SetMouseCursor(GSCURSOR_HIDDEN, GSCURSOR_APPLY), 2);
    EXPECT_EQ(gCursor.applied, nullptr);
    // A cursor resource the program does not have.
    EXPECT_EQ(SetMouseCursor(1234, GSCURSOR_APPLY), 0);
    // No cursor: the capture goes.
    EXPECT_EQ(SetMouseCursor(GSCURSOR_NONE, GSCURSOR_APPLY), 2);
    EXPECT_EQ(GetCapture(), nullptr);
    // WM_SETCURSOR puts the applied handle back.
    EXPECT_EQ(SetMouseCursor(GSCURSOR_ARROW, GSCURSOR_APPLY), 2);
    SetCursor(nullptr);
    ProcessInputMessage(main_, WM_SETCURSOR, reinterpret_cast<WPARAM>(main_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(layer::SystemCursorId(layer::CurrentCursor()), 32512);
}

TEST_F(InputTest, CustomCursorHandle) {
    const HCURSOR custom = LoadCursorA(nullptr, IDC_CROSS);
    EXPECT_EQ(SetMouseCursorHandle(nullptr, 9), 0);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_ARROW, 5), 2);
    EXPECT_EQ(SetMouseCursorHandle(custom, 3), 1) << "lost to the pending request";
    EXPECT_EQ(SetMouseCursorHandle(custom, 6), 2);
    PumpMessages(0, false);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_CUSTOM);
    EXPECT_EQ(layer::CurrentCursor(), custom);
    // Another custom handle under the same code is applied, not skipped.
    const HCURSOR other = LoadCursorA(nullptr, IDC_UPARROW);
    EXPECT_EQ(SetMouseCursorHandle(other, GSCURSOR_APPLY), 2);
    EXPECT_EQ(layer::CurrentCursor(), other);
}

}  // namespace
