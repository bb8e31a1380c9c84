// The main and child windows: sizes, styles and centring, the single main
// window, scrolling a window's buffer view (ScrollView, the scroll messages
// and the size handler), the parent window procedure's private messages and
// commands, the entry point, the previous-instance check and library
// dialogs with their idle frames.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "applib/app_fixture.h"
#include "applib/ibutton.h"
#include "applib/settings.h"
#include "applib/report_log.h"
#include "platform/win/userdirs.h"
#include "support/tempdir.h"

using namespace win;
using namespace apptest;

namespace {

// Most tests here create a main window through the library, send or inject messages, and compare
// the window's geometry, gApp and the buffers' origins with expected values. The static helpers
// read a window's state afresh on each call, which matters because showing scroll bars changes the
// client size in the middle of a test. ScrollTest below builds on this class with a window smaller
// than its buffer.
class WindowTest : public AppTest {
protected:
    static RECT Outer(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static RECT Client(HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return r;
    }
    // Gives the client area's top left corner in screen coordinates, so it can be compared with
    // Outer, which is also in screen coordinates. Client always starts at 0, 0 and says nothing
    // about position.
    static POINT ClientOrigin(HWND w) {
        POINT p{0, 0};
        ClientToScreen(w, &p);
        return p;
    }
    static DWORD Style(HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)); }
};

TEST_F(WindowTest, CreateParentSizesPositionsAndStyles) {
    struct Case {
        const char* name;
        DWORD style;
        i32 x, y, w, h;
        i32 clientW, clientH;      // expected client size
        i32 clientX, clientY;      // expected client origin on the screen (-1: centred, checked below)
        DWORD mustHave;
    };
    const Case cases[] = {
        {"style 0: overlapped and visible, x/y/w/h give the client area", 0, 10, 40, 320, 240, 320, 240, 10, 40,
         WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS},
        {"size 0 takes the screen", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 640, 480, 0, 0, WS_POPUP},
        {"a pop-up has no frame", WS_POPUP | WS_VISIBLE, 5, 6, 100, 50, 100, 50, 5, 6, WS_POPUP},
        {"caption without sizing frame takes the dialog frame", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 30, 50, 200,
         100, 200, 100, 30, 50, WS_CAPTION},
        {"a border only", WS_POPUP | WS_BORDER | WS_VISIBLE, 7, 8, 90, 60, 90, 60, 7, 8, WS_BORDER},
        {"-7777 centres the outer rectangle", 0, GSWINDOW_CENTRE, GSWINDOW_CENTRE, 300, 200, 300, 200, -1, -1,
         WS_VISIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only one main window may exist at a time, so each case starts with cleared globals and
        // an empty window manager.
        ResetAppGlobals();
        layer::ResetWindowManager();
        HWND w = GSWindow::CreateParent("Title", nullptr, c.style, c.x, c.y, c.w, c.h);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(gApp.mainWindow, w);
        // Only the bits listed must be present; others that the library or the system adds are
        // accepted.
        EXPECT_EQ(Style(w) & c.mustHave, c.mustHave);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_EQ(Client(w).right, c.clientW);
        EXPECT_EQ(Client(w).bottom, c.clientH);
        const POINT origin = ClientOrigin(w);
        if (c.clientX >= 0) {
            EXPECT_EQ(origin.x, c.clientX);
            EXPECT_EQ(origin.y, c.clientY);
        } else {
            const RECT o = Outer(w);
            // Centring applies to the outer rectangle on the 640 x 480 screen, so the frame is
            // part of the sum. A 300 x 200 client area alone would start at (170, 140), and the
            // frame shifts that.
            EXPECT_EQ(o.left, (640 - (o.right - o.left)) / 2);
            EXPECT_EQ(o.top, (480 - (o.bottom - o.top)) / 2);
        }
        char title[16] = {};
        GetWindowTextA(w, title, sizeof title);
        EXPECT_STREQ(title, "Title");
        // The values start at -1, so a GetScrollRange call that wrote nothing could not pass as
        // the range 0.
        int lo = -1, hi = -1;
        GetScrollRange(w, SB_HORZ, &lo, &hi);
        EXPECT_EQ(hi, 0) << "scroll bars hidden";
    }
}

TEST_F(WindowTest, MaximiseStyleShowsTheMainWindowMaximised) {
    HWND w = GSWindow::CreateParent("M", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 200, 100);
    ASSERT_NE(w, nullptr);
    // The maximise bit in the style has to end up as the show mode, as well as in the state of the
    // window.
    EXPECT_EQ(gApp.showMode, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
}

TEST_F(WindowTest, ASecondParentFailsWhileTheFirstLivesAndWorksAfterIt) {
    kvtest::ReportLog reports;
    HWND first = MakeMain();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MakeMain(), nullptr);
    EXPECT_EQ(gApp.mainWindow, first);
    // The refused second window must be reported exactly once, and gApp must still name the first.
    EXPECT_EQ(reports.Texts().size(), 1u);
    DestroyWindow(first);
    // Destroying the window clears the global, and that is what lets the next MakeMain succeed.
    EXPECT_EQ(gApp.mainWindow, nullptr);
    HWND second = MakeMain();
    EXPECT_NE(second, nullptr) << "the class exists already; that is no failure after the first registration";
}

TEST_F(WindowTest, CreateChildNeedsTheMainWindowAndPlacesItsClientArea) {
    kvtest::ReportLog reports;
    // No main window exists yet, so there is no parent to attach to: the call fails with one
    // report.
    EXPECT_EQ(GSWindow::CreateChild("c", nullptr, 0, 0, 0, 50, 50), nullptr);
    EXPECT_EQ(reports.Texts().size(), 1u);

    HWND main = MakeMain(320, 240);
    ASSERT_NE(main, nullptr);
    const POINT mainOrigin = ClientOrigin(main);
    struct Case {
        const char* name;
        DWORD style;
        i32 x, y;
        bool popup;
        DWORD mustHave;
    };
    // Style 0 stands for the default set, visible included. Any other value decides for itself
    // whether the window is visible, and the pop-up bit chooses between an owned window and a
    // child.
    const Case cases[] = {
        {"default style: a visible child with caption and system menu", 0, 20, 30, false,
         WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN},
        {"given style bits are kept, pop-up and clip bits are the library's", WS_VISIBLE | WS_BORDER | WS_POPUP, 20,
         30, true, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS},
        {"a child without the visible bit stays hidden", WS_BORDER, 20, 30, false, WS_CHILD | WS_BORDER},
        {"-7777 centres a child in the main client area", 0, GSWINDOW_CENTRE, GSWINDOW_CENTRE, false, WS_CHILD},
        {"-7777 centres a pop-up over the main client area", WS_POPUP | WS_VISIBLE | WS_CAPTION, GSWINDOW_CENTRE,
         GSWINDOW_CENTRE, true, WS_POPUP | WS_CAPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = GSWindow::CreateChild("child", nullptr, c.style, c.x, c.y, 80, 60);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Style(w) & c.mustHave, c.mustHave);
        // Visibility must follow the request exactly in both directions, which the mustHave test
        // alone would not catch for the hidden child.
        EXPECT_EQ((Style(w) & WS_VISIBLE) != 0, (c.style == 0 || (c.style & WS_VISIBLE)));
        EXPECT_EQ(Client(w).right, 80);
        EXPECT_EQ(Client(w).bottom, 60);
        // GetParent returns the parent for a child and the owner for a pop-up, so one check covers
        // both kinds.
        EXPECT_EQ(GetParent(w), main) << "parent or owner";
        const POINT origin = ClientOrigin(w);
        if (c.x != GSWINDOW_CENTRE) {
            // A child's x, y are in the main client area, a pop-up's on the screen.
            EXPECT_EQ(origin.x, c.popup ? c.x : mainOrigin.x + c.x);
            EXPECT_EQ(origin.y, c.popup ? c.y : mainOrigin.y + c.y);
        } else {
            const RECT o = Outer(w);
            // A centred pop-up is placed over the 320 x 240 client area of the main window too, so
            // the main origin is subtracted for both kinds before comparing.
            EXPECT_EQ(o.left - mainOrigin.x, (320 - (o.right - o.left)) / 2);
            EXPECT_EQ(o.top - mainOrigin.y, (240 - (o.bottom - o.top)) / 2);
        }
        GSRect inParent{};
        ASSERT_TRUE(GSWindow::GetClientRectInParent(w, &inParent));
        // The result is relative to the main client area even for a pop-up, whose own x and y were
        // given on the screen.
        EXPECT_EQ(inParent.x, origin.x - mainOrigin.x);
        EXPECT_EQ(inParent.y, origin.y - mainOrigin.y);
        EXPECT_EQ(inParent.width, 80);
        EXPECT_EQ(inParent.height, 60);
        DestroyWindow(w);
    }
    GSRect r{};
    // A null window or a null result pointer gives false. The main window itself is accepted and
    // starts at 0, 0 in its own client area.
    EXPECT_FALSE(GSWindow::GetClientRectInParent(nullptr, &r));
    EXPECT_FALSE(GSWindow::GetClientRectInParent(main, nullptr));
    ASSERT_TRUE(GSWindow::GetClientRectInParent(main, &r));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 320);
}

// A main window of 320 x 240 with a 400 x 300 buffer and one child window.
class ScrollTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A frameless main window: its size is not held to tracking sizes.
        main_ = GSWindow::CreateParent("Main", nullptr, WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 320,
                                       240);
        ASSERT_NE(main_, nullptr);
        // The buffer exceeds the client area by 80 x 60 before any bars show, so there is
        // something to scroll in both directions.
        buffer_ = std::make_unique<GSWinBuffer>(400, 300, 16, true);
        buffer_->SetWindow(main_);
        // The child exists to show that scrolling carries child windows along with the picture.
        child_ = GSWindow::CreateChild("c", nullptr, WS_VISIBLE, 100, 100, 20, 20);
        Drain();
    }
    void TearDown() override {
        // The buffer is bound to a window of this test, so it goes before the base fixture tears
        // the rest down.
        buffer_.reset();
        WindowTest::TearDown();
    }
    // Gives the outer corner of the child in main client coordinates. Only differences between two
    // calls are used, so the child's own frame does not matter.
    POINT ChildPos() const {
        RECT r{};
        GetWindowRect(child_, &r);
        POINT p{r.left, r.top};
        ScreenToClient(main_, &p);
        return p;
    }
    HWND main_ = nullptr;
    HWND child_ = nullptr;
    std::unique_ptr<GSWinBuffer> buffer_;
};

TEST_F(ScrollTest, ScrollViewModes) {
    // The first scroll shows both bars: 304 x 224 of the 400 x 300 buffer show.
    GSWindow::ScrollView(main_, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, 0, 0);
    ASSERT_EQ(Client(main_).right, 304);
    ASSERT_EQ(Client(main_).bottom, 224);
    struct Case {
        const char* name;
        i32 startX, startY;
        u32 mode;
        i32 x, y;
        i32 rangeMax;  // >= 0: the scroll ranges set to 0..rangeMax first (mode 16)
        i32 endX, endY;
    };
    // With both bars showing, the origin can reach 400 - 304 = 96 across and 300 - 224 = 76 down.
    // An axis whose mode bit is missing is ignored: the 99 in the first case must leave y at 0.
    const Case cases[] = {
        {"relative x", 0, 0, GSSCROLL_REL_X, 30, 99, -1, 30, 0},
        {"relative x is clamped to buffer less client", 0, 0, GSSCROLL_REL_X, 500, 0, -1, 96, 0},
        {"relative y below 0 is clamped", 0, 20, GSSCROLL_REL_Y, 0, -50, -1, 0, 0},
        {"absolute x", 10, 10, GSSCROLL_ABS_X, 50, 0, -1, 50, 10},
        {"absolute y to the far end", 0, 0, GSSCROLL_ABS_Y, 0, 777777, -1, 0, 76},
        {"both absolute", 5, 5, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, 70, 40, -1, 70, 40},
        {"limits from the scroll ranges", 0, 0, GSSCROLL_ABS_X | GSSCROLL_ABS_Y | GSSCROLL_RANGES, 70, 40, 20, 20,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absolute scroll sets the starting point, and before is read only afterwards, so the
        // child's movement is measured for the tested call alone.
        GSWindow::ScrollView(main_, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, c.startX, c.startY);
        ASSERT_EQ(buffer_->originX, c.startX);
        ASSERT_EQ(buffer_->originY, c.startY);
        Drain();
        const POINT before = ChildPos();
        // In the last case the ranges are narrowed to 0..20. The mode bit makes them the limit, so
        // a request for (70, 40) stops at (20, 20) although the buffer would allow more.
        if (c.rangeMax >= 0) {
            SetScrollRange(main_, SB_HORZ, 0, c.rangeMax, FALSE);
            SetScrollRange(main_, SB_VERT, 0, c.rangeMax, FALSE);
        }
        GSWindow::ScrollView(main_, c.mode, c.x, c.y);
        EXPECT_EQ(buffer_->originX, c.endX);
        EXPECT_EQ(buffer_->originY, c.endY);
        // The bars' thumb positions must agree with the origin, since both describe the same view.
        EXPECT_EQ(GetScrollPos(main_, SB_HORZ), c.endX);
        EXPECT_EQ(GetScrollPos(main_, SB_VERT), c.endY);
        const POINT after = ChildPos();
        // Moving the view from 0 to 30 moves the child by -30.
        EXPECT_EQ(after.x - before.x, -(c.endX - c.startX)) << "children move against the view";
        EXPECT_EQ(after.y - before.y, -(c.endY - c.startY));
    }
}

TEST_F(ScrollTest, ScrollMessagesMoveTheView) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        i32 endX, endY;
    };
    // The bars take room, so read the client size the view works with.
    auto clientW = [&] { return Client(main_).right; };
    // A line is 16 pixels, and a thumb message carries its position in the high word of wParam. An
    // endY of -1 marks a value that depends on the client height and is worked out in the loop.
    const Case cases[] = {
        {"line right", WM_HSCROLL, SB_LINERIGHT, 16, 0},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, 16},
        {"thumb track", WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 33), 33, 0},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 0, -1},
        {"top", WM_VSCROLL, SB_TOP, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSWindow::ScrollView(main_, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, 0, 0);
        SendMessageA(main_, c.message, c.wParam, 0);
        EXPECT_EQ(buffer_->originX, c.endX);
        if (c.endY >= 0)
            EXPECT_EQ(buffer_->originY, c.endY);
        else
            EXPECT_EQ(buffer_->originY, 300 - Client(main_).bottom);
    }
    GSWindow::ScrollView(main_, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, 0, 0);
    SendMessageA(main_, WM_HSCROLL, SB_PAGERIGHT, 0);
    // A page is one client width. At 304 that is more than the 96 left to scroll, so the smaller
    // number is where the view stops.
    EXPECT_EQ(buffer_->originX, std::min(clientW(), 400 - clientW()));
    EXPECT_EQ(SendMessageA(main_, GSWM_SCROLLVIEW, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, MAKELPARAM(12, 34)), 0);
    EXPECT_EQ(buffer_->originX, 12);
    EXPECT_EQ(buffer_->originY, 34);
    // The low word of lParam holds x as a signed 16-bit number. Read unsigned, -2 would be 65534
    // and the view would run to the far end instead of going from 12 to 10.
    EXPECT_EQ(SendMessageA(main_, GSWM_SCROLLVIEW, GSSCROLL_REL_X, MAKELPARAM(-2, 0)), 0);
    EXPECT_EQ(buffer_->originX, 10);
}

TEST_F(ScrollTest, SizingShowsBarsWithTheMissingRangeAndHidesThemWhenAllFits) {
    // Shrink the client area to 200 x 150: both bars show, and their ranges
    // are what the client area then lacks.
    const i32 frameW = 0;
    // A frameless pop-up adds nothing around its client area, so the outer size passed to
    // SetWindowPos is the client size before the bars take their 16 pixels.
    const i32 frameH = 0;
    SetWindowPos(main_, nullptr, 0, 0, 200 + frameW, 150 + frameH, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    const RECT c = Client(main_);
    EXPECT_EQ(c.right, 200 - 16);
    EXPECT_EQ(c.bottom, 150 - 16);
    int lo = 0, hi = 0;
    GetScrollRange(main_, SB_HORZ, &lo, &hi);
    // The range is what does not fit: 400 - 184 = 216 across, and 300 - 134 = 166 down.
    EXPECT_EQ(hi, 400 - c.right);
    GetScrollRange(main_, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 300 - c.bottom);
    // Showing a bar changes the client size and so sizes the window again from within the handler.
    // The count must be back at 0 once that has settled.
    EXPECT_EQ(gApp.sizeReentry, 0);

    // (100, 90) lies within the ranges of 216 and 166, so it is not clamped, and the return to 0,
    // 0 below can be seen.
    GSWindow::ScrollView(main_, GSSCROLL_ABS_X | GSSCROLL_ABS_Y, 100, 90);
    ASSERT_EQ(buffer_->originX, 100);
    // Grow it beyond the buffer: the bars go and the view comes back to 0, 0.
    SetWindowPos(main_, nullptr, 0, 0, 500 + frameW, 400 + frameH, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    EXPECT_EQ(Client(main_).right, 500);
    EXPECT_EQ(Client(main_).bottom, 400);
    GetScrollRange(main_, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(buffer_->originX, 0);
    EXPECT_EQ(buffer_->originY, 0);
}

TEST_F(ScrollTest, MaximiseIsRefusedWhenTheClientAreaHoldsTheBufferAlready) {
    // 320 x 240 does not hold 400 x 300: maximising goes ahead.
    SendMessageA(main_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(main_));
    ShowWindow(main_, SW_RESTORE);
    // The large buffer is detached first, so that only the small one, which fits the client area
    // completely, decides whether maximising is allowed.
    buffer_->SetWindow(nullptr);
    GSWinBuffer small(100, 100, 16, true);
    small.SetWindow(main_);
    SendMessageA(main_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(main_));
    small.SetFlags(GSBUF_SCALE);
    SendMessageA(main_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(main_)) << "a scaling buffer fills any size";
}

TEST_F(ScrollTest, DestroyingTheMainWindowDetachesItsBuffers) {
    EXPECT_EQ(buffer_->GetWindow(), main_);
    // The buffer outlives its window here. It must forget the handle, or later calls on it would
    // use a window that is gone.
    GSWindow::Destroy(main_);
    EXPECT_EQ(buffer_->GetWindow(), nullptr);
    EXPECT_EQ(gApp.mainWindow, nullptr);
    EXPECT_FALSE(IsWindow(main_));
}

// Log of the command hook, whose lambda captures nothing and so needs a place outside the test. It
// outlives a single test and is cleared before use.
std::vector<std::string> g_order;

TEST_F(WindowTest, ParentProcedureMessages) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    g_order.clear();
    GSGameHooks hooks = GameHooks();
    // The hooks are copied, changed and set again, so the others that the fixture installed stay
    // as they were.
    hooks.executeCommand = [](WPARAM w) { g_order.push_back("command " + std::to_string(w)); };
    SetGameHooks(hooks);

    // The hook must receive the whole wParam. The top bit would be lost if only the low word,
    // 50103, were passed on as the command number.
    SendMessageA(main, WM_COMMAND, 0x80000000u | 50103u, 0);
    EXPECT_EQ(g_order, (std::vector<std::string>{"command " + std::to_string(0x80000000u | 50103u)}));

    EXPECT_EQ(SendMessageA(main, GSWM_HOTSPOT, 5, 0x301), 0x301) << "the parent returns lParam";
    EXPECT_EQ(SendMessageA(main, GSWM_DIALOG, 1, 2), 0) << "no library dialog";

    // WM_ACTIVATEAPP: sounds stop and pause on deactivation, resume on activation.
    sound_.calls.clear();
    SendMessageA(main, WM_ACTIVATEAPP, 0, 0);
    SendMessageA(main, WM_ACTIVATEAPP, 1, 0);
    // Deactivation accounts for the first two calls and activation for the third. The value 1 sets
    // the pause and 0 lifts it.
    ASSERT_EQ(sound_.calls.size(), 3u);
    EXPECT_EQ(sound_.calls[0].what, "stop");
    EXPECT_EQ(sound_.calls[1].value, 1);
    EXPECT_EQ(sound_.calls[2].value, 0);
}

TEST_F(WindowTest, MouseAndKeyMessagesOfTheMainWindowReachTheInputState) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    Drain();
    POINT p{30, 40};
    // Injection takes screen coordinates while gInput holds client ones, so the point is converted
    // here and must come back as (30, 40).
    ClientToScreen(main, &p);
    layer::InjectMouseButton(layer::MouseButton::Left, true, p.x, p.y);
    layer::InjectKey('A', true);
    Drain();
    // gInput is filled only by the latch, so the messages have to be pumped before this call and
    // the state read after it.
    LatchInput();
    EXPECT_EQ(gInput.left, GSBUTTON_DOWN | GSBUTTON_PRESSED);
    EXPECT_EQ(gInput.mouseX, 30);
    EXPECT_EQ(gInput.mouseY, 40);
    EXPECT_EQ(gInput.keyCode, static_cast<u32>('A'));
    EXPECT_EQ(gInput.character, static_cast<u32>('a')) << "translated by the pump";
}

// ---- the entry point ---------------------------------------------------------------------

TEST_F(WindowTest, WinMainRunsTheGameInTheProgramDirectoryAndShutsDown) {
    TempDir dir;
    ASSERT_TRUE(dir.Valid());
    // WinMain finds the program directory through the module's file name, so this has to be set
    // before it runs.
    layer::SetModuleFileName(dir.Host("Game.exe"));
    GSGameHooks hooks;
    hooks.gameMain = [] {
        Hooks().calls.push_back("main");
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, cwd);
        Hooks().calls.push_back(cwd);
        ASSERT_NE(GetCommandLineArgs(), nullptr);
        // The command line passed in holds no program name: argument 0 is -a, and argument 1 is
        // the quoted pair as one string without its quotes.
        Hooks().calls.push_back(GetCommandLineArgs()[1]);
        GSWindow::CreateParent("Main", nullptr, 0, 0, 0, 100, 100);
        // The quit message is posted before pumping, so the pump ends instead of waiting for
        // input. Its code 4 is what WinMain returns.
        PostQuitMessage(4);
        PumpMessages(0, false);
    };
    // Records whether the main window still exists at shutdown, which checks the order of the two
    // steps.
    hooks.shutdownGame = [] { Hooks().calls.push_back(gApp.mainWindow ? "shutdown with window" : "shutdown"); };
    SetGameHooks(hooks);
    const HINSTANCE instance = layer::ProgramModule();
    EXPECT_EQ(WinMain(instance, nullptr, "-a \"two words\"", SW_SHOWNORMAL), 4);
    ASSERT_EQ(Hooks().calls.size(), 4u);
    EXPECT_EQ(Hooks().calls[0], "main");
    EXPECT_EQ(Hooks().calls[1], dir.Program());
    EXPECT_EQ(Hooks().calls[2], "two words");
    EXPECT_EQ(Hooks().calls[3], "shutdown") << "the main window is destroyed before the shutdown";
    EXPECT_EQ(std::string(gApp.programPath), dir.Program());
    EXPECT_EQ(gApp.instance, instance);
    // The configuration store is the program's own registry key.
    EXPECT_EQ(gConfig.root, CONFIG_ROOT_CURRENT_USER);
    EXPECT_EQ(std::string(gConfig.path), "Software\\Quorvel\\Game");
    // WinMain left the module name, the split arguments and the configuration in globals. They are
    // put back so that later tests do not see them.
    layer::SetModuleFileName("");
    SplitCommandLine(nullptr);
    gConfig = GSConfig{};
}

TEST_F(WindowTest, WinMainWithoutAnInstanceRunsTheFatalErrorRoutineOnly) {
    GSGameHooks hooks;
    hooks.gameMain = [] { Hooks().calls.push_back("main"); };
    hooks.fatalErrorBox = [] { Hooks().calls.push_back("fatal"); };
    SetGameHooks(hooks);
    // With a null instance the start must stop at the fatal error hook, so "main" may not appear
    // in the log.
    WinMain(nullptr, nullptr, "", 0);
    EXPECT_EQ(Hooks().calls, (std::vector<std::string>{"fatal"}));
}

// ---- the previous instance ---------------------------------------------------------------


std::string LockPath(const std::string& name) { return layer::InstanceLockPath(name.c_str()); }

TEST_F(WindowTest, PreviousInstanceInThisProcessIsFoundByClassAndBroughtForward) {
    // The process id keeps test programs that run side by side from meeting on the same lock file.
    const std::string name = "KvWinTest" + std::to_string(getpid());
    // The first check finds nobody and returns 0. It also stores the name as the class of the next
    // main window, which is how the later check can find that window.
    EXPECT_EQ(CheckPreviousInstance(name.c_str()), 0);
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    char cls[64] = {};
    GetClassNameA(main, cls, sizeof cls);
    EXPECT_EQ(std::string(cls), name) << "the name is the main window's class name";
    EXPECT_EQ(gApp.classNameOverride[0], '\0') << "used once";

    // Another window takes the activation first; otherwise main would be active already and the
    // check below would prove nothing.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    SetActiveWindow(other);
    ASSERT_NE(GetActiveWindow(), main);
    EXPECT_EQ(CheckPreviousInstance(name.c_str()), 1);
    EXPECT_EQ(GetActiveWindow(), main) << "brought forward";
    // This name has no window and no other holder of its lock, so the answer is 0 even though a
    // main window of another class exists.
    EXPECT_EQ(CheckPreviousInstance("KvNoSuchClass"), 0);
    unlink(LockPath(name).c_str());
    unlink(LockPath("KvNoSuchClass").c_str());
}

TEST_F(WindowTest, PreviousInstanceInAnotherProcessIsSeenThroughTheLockFile) {
    // A process keeps the locks it took: a fresh name for each run.
    static int run = 0;
    const std::string name = "KvLockTest" + std::to_string(getpid()) + "_" + std::to_string(++run);
    const std::string path = LockPath(name);
    ASSERT_FALSE(path.empty());
    // Another holder of the lock (a separate open file stands for another process).
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file and not to the process, so this descriptor conflicts
    // with the one CheckPreviousInstance opens itself.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(CheckPreviousInstance(name.c_str()), 1);
    // Unlocked and closed, the file no longer counts as held, though it still exists. Its mere
    // presence must not be taken for a running instance.
    flock(fd, LOCK_UN);
    close(fd);
    // Free again: this process takes it and keeps it.
    EXPECT_EQ(CheckPreviousInstance(name.c_str()), 0);
    const int again = open(path.c_str(), O_RDWR);
    ASSERT_GE(again, 0);
    // A fresh descriptor fails to get the lock, which shows that the successful check kept its own
    // file open after returning.
    EXPECT_NE(flock(again, LOCK_EX | LOCK_NB), 0) << "held for the life of the process";
    close(again);
    unlink(path.c_str());
}

// ---- library dialogs -----------------------------------------------------------------------

struct DialogRun {
    // Not owned; it points to the test's local buffer. The dialog handle below stays null until
    // the first idle message supplies it.
    GSWinBuffer* buffer = nullptr;
    HWND dialog = nullptr;
    std::vector<DWORD> frames;  // times of the high group's events
    int lowEvents = 0;
};
// Window procedures and hotspot callbacks take no user pointer here, so they reach the running
// test through this. It is set only around the dialog, and MainProc accepts null.
DialogRun* g_run = nullptr;

// The main window attaches the buffer to the dialog on its first idle message.
LRESULT MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // WM_ENTERIDLE carries the dialog's handle in lParam. Attaching happens before the message is
    // passed on, so the first idle frame already has a buffer bound to the dialog, and the dialog
    // test keeps it from being done twice.
    if (m == WM_ENTERIDLE && g_run && !g_run->dialog) {
        g_run->dialog = reinterpret_cast<HWND>(lp);
        g_run->buffer->SetWindow(g_run->dialog);
    }
    return GSWindow::ParentWindowProc(w, m, wp, lp);
}

// Records the time of each frame and, on the third, notifies the dialog with the value 7, which
// ends it. Without that the modal call in the test would not return.
u32 HighEvent(GSHotspot*, u32 flags) {
    g_run->frames.push_back(timeGetTime());
    if (g_run->frames.size() == 3) SendMessageA(g_run->dialog, GSWM_HOTSPOT, 7, 0);
    return flags;
}
// Counts calls to the hotspot of the lower group. The test expects none.
u32 LowEvent(GSHotspot*, u32 flags) {
    ++g_run->lowEvents;
    return flags;
}
TEST_F(WindowTest, LibraryDialogRunsIdleFramesEvery50MsAndEndsOnAHotspotNotification) {
    HWND main = GSWindow::CreateParent("Main", &MainProc, 0, 0, 0, 320, 240);
    ASSERT_NE(main, nullptr);
    Drain();
    layer::DialogTemplate t;
    t.cx = 120;
    t.cy = 80;
    t.title = "Dialog";
    layer::RegisterDialogTemplate("GSDIALOG", t);

    DialogRun run;
    GSWinBuffer buffer(100, 60, 16, true);
    run.buffer = &buffer;
    g_run = &run;
    // Two hotspots differ only in group and callback, so the group alone decides which of them
    // receives events in the dialog's frames.
    GSHotspot high;
    high.group = 100;
    high.flags = GSHS_TRACK;
    high.buffer = &buffer;
    high.eventCallback = &HighEvent;
    GSHotspot low;
    low.group = 50;
    low.flags = GSHS_TRACK;
    low.buffer = &buffer;
    low.eventCallback = &LowEvent;
    ASSERT_EQ(AddHotspot(&high), 1);
    ASSERT_EQ(AddHotspot(&low), 1);
    // As after the first interface's load.
    gLastInterfaceId = 100;

    const DWORD start = Now();
    // The call is modal: it returns only after the third HighEvent has sent its notification, and
    // its result is that message's wParam.
    const LONG_PTR result = DialogBoxParamA(nullptr, "GSDIALOG", main, &GSWindow::DialogProc, 0);
    ResetInterfaceGlobals();
    // run, the buffer and both hotspots are locals, so the global pointer is cleared and the
    // hotspots are taken off the library's list before they go out of scope.
    g_run = nullptr;
    RemoveHotspots(high.id, 0);
    RemoveHotspots(low.id, 0);

    EXPECT_EQ(result, 7);
    ASSERT_EQ(run.frames.size(), 3u);
    // The first frame comes at once rather than after a first interval; the later ones are exactly
    // 50 ms apart.
    EXPECT_LE(run.frames[0] - start, 1u);
    EXPECT_EQ(run.frames[1] - run.frames[0], 50u);
    EXPECT_EQ(run.frames[2] - run.frames[1], 50u);
    EXPECT_EQ(run.lowEvents, 0) << "only the last interface and groups above it";
    EXPECT_EQ(gApp.openDialog, nullptr);
    EXPECT_EQ(gApp.dialogWindow, nullptr);
    EXPECT_EQ(buffer.GetWindow(), nullptr) << "the dialog's buffers are detached";
    EXPECT_TRUE(IsWindow(main));
}

// Progress of the check inside the dialog: 0 before any idle message, 1 once one arrived, 2 when
// the stub child and both subclassed procedures are in place, 3 when the stub has the focus too.
LONG_PTR g_seenOpen = 0;
LRESULT StubMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Setting g_seenOpen at once makes the body run for the first idle message only, so the key
    // and the close are sent a single time.
    if (m == WM_ENTERIDLE && !g_seenOpen) {
        HWND dialog = reinterpret_cast<HWND>(lp);
        g_seenOpen = 1;
        // The dialog is subclassed and has its stub child with the focus.
        HWND stub = static_cast<HWND>(GetPropA(dialog, "StubWnd"));
        // All conditions must hold together, so a final value of 1 means that one of the stub, its
        // parent, openDialog or the two window procedures was not as expected.
        if (stub && GetParent(stub) == dialog && gApp.openDialog == dialog &&
            GetWindowLongA(dialog, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&GearsetDefaultDialogProc) &&
            GetWindowLongA(stub, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&GearsetDefaultDialogProc))
            g_seenOpen = 2;
        if (g_seenOpen == 2 && GetFocus() == stub) g_seenOpen = 3;
        // Keys reach the input state, and Esc as a key does not end the dialog.
        SendMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        // Its wParam of 5 becomes the dialog's result. Had Esc already ended the dialog, the test
        // would get a different value.
        SendMessageA(dialog, WM_CLOSE, 5, 0);
    }
    return GSWindow::ParentWindowProc(w, m, wp, lp);
}

TEST_F(WindowTest, LibraryDialogWithoutControlsGetsASubclassedStubAndClosesThroughItsSystemMenu) {
    HWND main = GSWindow::CreateParent("Main", &StubMainProc, 0, 0, 0, 320, 240);
    ASSERT_NE(main, nullptr);
    Drain();
    layer::DialogTemplate t;
    // The template gives a size but no controls, which is the case in which the library adds its
    // stub child.
    t.cx = 120;
    t.cy = 80;
    layer::RegisterDialogTemplate("GSDIALOG", t);
    // The global would otherwise keep an earlier value and stop StubMainProc from ever closing the
    // dialog.
    g_seenOpen = 0;
    const LONG_PTR result = DialogBoxParamA(nullptr, "GSDIALOG", main, &GSWindow::DialogProc, 0);
    EXPECT_EQ(result, 5) << "WM_CLOSE ends a dialog with a system menu with wParam";
    EXPECT_EQ(g_seenOpen, 3);
    // The key code sits above the low 8 bits of keyWord. Finding Esc there shows that a key sent
    // to the dialog reached the live input state.
    EXPECT_EQ(gLiveInput.keyWord >> 8, static_cast<u32>(VK_ESCAPE));
}

}  // namespace
