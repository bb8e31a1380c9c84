// The main window's procedures and layout: the child and parent rectangles
// over modes and monitors with the headless metrics, keys queued for the
// loops, the quit request, the screen saver, erasing, caption drags,
// minimising out of hardware full screen and the window-shape outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/mainwindow.h"
#include "applib/buffer.h"
#include "engine3d/buffer3d.h"
#include "base/resource.h"
#include "font/gsf_writer.h"
#include "gfx/fake_surface.h"
#include "gsb/gsb_writer.h"
#include "palette/pal_writer.h"
#include "platform/host/host_headless.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gdi.h"
#include "platform/win/user_layer.h"

using namespace mainwintest;

namespace {

// Headless metrics: caption 19, sizing frame 4, border 1; no program menu.
TEST(MainWindowLayout, CalcWindowRectOverModesAndMonitors) {
    // Each row is one call of CalcWindowRect. `parent` picks which window is asked for, and
    // `expected` holds x, y, width and height, not right and bottom. The rectangles are outer
    // ones, so a frame around a client area at 0, 0 starts at negative coordinates.
    struct Case {
        const char* name;
        WinRect monitor;
        i32 mode, maximised, flags, childX, parentX, parentY, menuBarShown;
        bool parent;
        WinRect expected;
    };
    const WinRect big{0, 0, 1024, 768}, small{0, 0, 640, 480};
    // In "parent screens" the child at 192, 144 gives x = 192 - 4 = 188 and y = 144 - 4 - 19 =
    // 121. The size is 640 + 8 = 648 by 480 + 8 + 19 = 507. The margins then add -20 and -30,
    // giving 168 and 91. With childX at -7 the sum is -11, which goes to -8, the multiple of 4
    // nearer zero. Both maximised rows end at the same bottom, -3 + 775 = -23 + 795 = 772.
    const Case cases[] = {
        // The parent: child rectangle, margins, frame of 0xCF0000 (4 + caption 19).
        {"parent screens", big, 1, 0, 18, 192, 0, 0, 0, true, {188, 121, 648, 507}},
        {"parent margins", big, 1, 0, 18, 192, -20, -30, 0, true, {168, 91, 648, 507}},
        {"parent x toward zero", big, 1, 0, 18, -7, 0, 0, 0, true, {-8, 121, 648, 507}},
        {"parent maximised", big, 1, 1, 18, 192, 0, 0, 0, true, {-4, -3, 1032, 775}},
        {"parent maximised pinned", big, 1, 1, 22, 192, 0, 0, 0, true, {-4, -23, 1032, 795}},
        {"parent small monitor", small, 1, 0, 18, 192, 0, 0, 0, true, {-4, -23, 648, 507}},
        {"parent bar shown", big, 1, 0, 18, 192, 0, 0, 1, true, {188, 140, 648, 507}},
        // The child: border 1 in mode 1; in mode 0 a caption, which brings a fixed frame of 3.
        {"child screens", big, 1, 0, 18, 192, 0, 0, 0, false, {-1, -1, 642, 482}},
        {"child screens maximised", big, 1, 1, 18, 192, 0, 0, 0, false, {191, 143, 642, 482}},
        {"child small monitor", small, 1, 0, 18, 192, 0, 0, 0, false, {-1, -1, 642, 482}},
        {"child view", small, 0, 0, 18, 192, 0, 0, 0, false, {-3, -22, 646, 505}},
        {"child view margins", big, 0, 0, 18, 192, -20, -30, 0, false, {17, 8, 646, 505}},
        {"child view no flag 16", big, 0, 0, 2, 192, -20, -30, 0, false, {17, 8, 646, 505}},
        {"child view bar shown", small, 0, 0, 18, 192, 0, 0, 1, false, {-3, -41, 646, 505}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow m;
        m.viewStyle = 0x10C00000;
        // The two styles differ only in the caption bits, 0x10C00000 against 0x10800000. That is
        // why the child's expected rectangle changes with the mode: 640 + 2 = 642 wide with a
        // border of 1, and 640 + 6 = 646 wide with a frame of 3.
        m.screenStyle = 0x10800000;
        m.displayMode = c.mode;
        m.maximised = c.maximised;
        m.windowFlags = c.flags;
        m.childX = c.childX;
        // With a childX of 192 this centres 640 x 480 on the large monitor: (1024 - 640) / 2 = 192
        // and (768 - 480) / 2 = 144.
        m.childY = 144;
        m.parentX = c.parentX;
        m.parentY = c.parentY;
        m.menuBarShown = c.menuBarShown;
        // The globals are shared by the whole program, so each row starts from a fresh set. A
        // placementSaved left over from elsewhere would shift the child before anything is
        // measured.
        gMainGlobals = MainWindowGlobals{};
        gMainGlobals.monitor = c.monitor;
        win::HWND parent = nullptr;
        if (c.parent) {
            // The parent rows need a real window with the sizing style. CalcWindowRect gets the
            // same handle that is stored in parentWindow, while the child rows pass null.
            parent = win::CreateWindowExA(0, "STATIC", "", 0xCF0000, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(parent, nullptr);
            m.parentWindow = parent;
        }
        WinRect r;
        m.CalcWindowRect(parent, &r);
        EXPECT_EQ(r, c.expected);
        // The window outlives the MainWindow's use of it only within this pass, so it is destroyed
        // here, before the next row creates its own.
        if (parent != nullptr) win::DestroyWindow(parent);
    }
    gMainGlobals = MainWindowGlobals{};
}

// The child takes up half the margins' total plus the old offset. Down the screen that is 50 + 20
// / 2 - 4 = 56. The margins then become minus half their totals, -20 and -10, so the frame is even
// on both sides.
TEST(MainWindowLayout, ASavedPlacementMovesTheChildByHalfTheMarginsOnce) {
    MainWindow m;
    m.displayMode = kModeView;
    m.childX = 101;
    m.childY = 50;
    m.parentW = 40;
    m.parentH = 20;
    m.parentX = -30;
    m.parentY = -4;
    gMainGlobals = MainWindowGlobals{};
    gMainGlobals.monitor = WinRect{0, 0, 640, 480};
    gMainGlobals.placementSaved = true;
    WinRect r;
    m.CalcWindowRect(nullptr, &r);
    EXPECT_EQ(m.childX, 88);  // 101 + 20 - 30 = 91, then toward zero to a multiple of 4
    EXPECT_EQ(m.childY, 56);
    EXPECT_EQ(m.parentX, -20);
    EXPECT_EQ(m.parentY, -10);
    // A second call must not creep. With the margins now -20 and -10, the same sum would add 20 -
    // 20 = 0 across and 10 - 10 = 0 down, so the child stays at 88, 56.
    m.CalcWindowRect(nullptr, &r);
    EXPECT_EQ(m.childX, 88);
    EXPECT_EQ(m.childY, 56);
    gMainGlobals = MainWindowGlobals{};
}

// ---- the procedures ------------------------------------------------------------------------

TEST_F(MainWindowTest, KeysAreQueuedForTheLoopsAndTheQuitRequestAnswersOnce) {
    // Each entry of the list describes one display device. The first two numbers are its type and
    // driver, the pair that a DisplayDeviceId holds. Type 0 is the software device.
    StartUp({{0, 0, kWin, 0}});
    win::HWND parent = gMainWindow.parentWindow;
    win::SendMessageA(parent, win::WM_KEYDOWN, 'A', 0);
    win::SendMessageA(parent, win::WM_KEYDOWN, 3, 0);  // never queued
    win::SendMessageA(parent, win::WM_CHAR, 'a', 0);
    // A key press is queued with the top bit set, 'A' = 0x41 becoming 0x80000041, and a character
    // is queued plain as 0x61. The loops can so tell the two apart in one queue, and the order of
    // arrival is kept.
    EXPECT_EQ(gMainGlobals.keyQueue, (std::vector<u32>{0x80000041u, 0x61u}));

    // The first parameter chooses the action: 1 only asks whether a quit was posted, 0 posts one
    // and answers whether it had been posted already. The first ask leaves no mark, as the 0 after
    // it still answers 0.
    constexpr win::UINT kQuitRequest = win::WM_USER + 124;
    EXPECT_EQ(win::SendMessageA(parent, kQuitRequest, 1, 0), 0);  // asked before any was posted
    EXPECT_EQ(win::SendMessageA(parent, kQuitRequest, 0, 0), 0);
    EXPECT_EQ(win::SendMessageA(parent, kQuitRequest, 0, 0), 1);
    EXPECT_EQ(win::SendMessageA(parent, kQuitRequest, 1, 0), 1);
    // WM_QUIT comes out of PeekMessage only after the other posted messages, so those are drained
    // first. The loop also ends on an empty queue, so a quit that was never posted fails the check
    // and does not hang the test.
    win::MSG msg;
    bool quit = false;
    while (!quit && win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE)) quit = msg.message == win::WM_QUIT;
    EXPECT_TRUE(quit);
}

// Alt goes into the key queue ahead of the keys after it: when one slow frame
// gathers Alt and the menu's letters, Alt is still latched first (the bar
// takes the letters), not written over by the next key before any latch. A
// letter pressed with Alt held (Alt+G as a chord, a system key) keeps its
// turn behind the Alt too, and is latched with Alt among its modifiers.
TEST_F(MainWindowTest, AltIsLatchedInTurnWithTheKeysThatFollowItInOneFrame) {
    StartUp({{0, 0, kWin, 0}});
    win::HWND parent = gMainWindow.parentWindow;
    // What one frame should latch: the key code, and whether Alt stands among the modifiers in
    // that same frame.
    struct Latched {
        u32 key;
        bool alt;
    };
    struct Case {
        const char* name;
        win::UINT keyMessage, charMessage;
        std::vector<u32> queued;
        std::vector<Latched> latched;
    };
    // Alt is 0x12 and G is 0x47. Pressed with Alt held, G also carries bit 30, so 0x80000047
    // becomes 0xC0000047, and its WM_SYSCHAR queues nothing. The plain character 0x67 is queued in
    // the first row but never shows up as a key code. The last expected entry, key 0, proves that
    // no key is latched twice.
    const Case cases[] = {
        {"Alt, then G", win::WM_KEYDOWN, win::WM_CHAR, {0x80000012u, 0x80000047u, 0x67u},
         {{win::VK_MENU, false}, {'G', false}, {0, false}}},
        {"Alt+G", win::WM_SYSKEYDOWN, win::WM_SYSCHAR, {0x80000012u, 0xC0000047u},
         {{win::VK_MENU, false}, {'G', true}, {0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bit 29 of the message's second parameter is the system's mark that Alt is down. It is
        // set for Alt itself and for the chord, and is 0 for the G pressed after Alt was let go.
        win::SendMessageA(parent, win::WM_SYSKEYDOWN, win::VK_MENU, 1 << 29);
        win::SendMessageA(parent, c.keyMessage, 'G', c.keyMessage == win::WM_SYSKEYDOWN ? 1 << 29 : 0);
        win::SendMessageA(parent, c.charMessage, 'g', 0);
        EXPECT_EQ(gMainGlobals.keyQueue, c.queued);
        // All messages arrive before the first BeginFrame, as they would in one slow frame. Each
        // BeginFrame then takes one key press from the queue, so three frames are needed to see
        // Alt, G and nothing.
        for (const Latched& l : c.latched) {
            gMainProgramLoop.BeginFrame(0);
            EXPECT_EQ(gInput.keyCode, l.key);
            EXPECT_EQ((gInput.modifiers & GSMOD_ALT) != 0, l.alt) << l.key;
        }
        // Whatever is left in the queue would be latched ahead of the next row's Alt.
        gMainGlobals.keyQueue.clear();
    }
}

TEST_F(MainWindowTest, TheScreenSaverIsRefusedForAMinuteAfterJoystickActivity) {
    StartUp({{0, 0, kWin, 0}});
    // The idle time is in milliseconds and the limit itself is already allowed: 59999 is refused,
    // 60000 is not.
    for (const auto& [idle, refused] : {std::pair{0u, true}, {59999u, true}, {60000u, false}}) {
        SCOPED_TRACE(idle);
        asked.joystickIdle = idle;
        // An answer of 1 means the procedure kept the command for itself, which stops the screen
        // saver from starting.
        const win::LRESULT r = win::SendMessageA(gMainWindow.parentWindow, win::WM_SYSCOMMAND, win::SC_SCREENSAVE, 0);
        EXPECT_EQ(r == 1, refused);
    }
}

TEST_F(MainWindowTest, TheParentIsErasedBlackWithoutWallpaper) {
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    // Without a wallpaper the erase falls back to plain black, the path under test here.
    m.SetWallpaper(nullptr, 0);
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    // A negative height makes the bitmap top-down, so index 0 is the top left pixel and index 7 *
    // 8 + 7 = 63 the bottom right one.
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HBITMAP bitmap = win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    // The bitmap starts all white, so black afterwards can only come from the erase and not from
    // the zeroes of a new bitmap.
    std::memset(bits, 0xFF, 8 * 8 * 4);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    EXPECT_NE(win::SendMessageA(m.parentWindow, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0), 0);
    const auto* pixels = static_cast<const u32*>(bits);
    // The top byte of a 32-bit pixel is no colour and GDI may leave anything there, so it is
    // masked off.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels[63] & 0xFFFFFFu, 0u);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
}

// The control panel's strip shares the child with the view and takes its
// bottom rows. A repaint of the child, with a pop-up's buffer current (so
// the view may be painted after the strip), shows the view above the panel
// only, and leaves the view its full height afterwards.
TEST_F(MainWindowTest, RepaintingTheChildLeavesTheControlPanelsRowsToThePanel) {
    struct Case {
        const char* what;
        i32 panelRows;
        std::array<i32, 4> shown;  // left, top, right, bottom
    };
    // The view is 48 rows high. With 16 taken by the panel, the rows shown end at 48 - 16 = 32;
    // with no panel all 48 are shown.
    const Case cases[] = {
        {"panel up", 16, {0, 0, 64, 32}},
        {"no panel", 0, {0, 0, 64, 48}},
    };
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    ASSERT_NE(m.childWindow, nullptr);
    // The window's own view is put aside because each row swaps in one that records what it shows.
    // It has to be back before the row ends, since the replacement dies with its PanelView.
    GS3DBuffer* const ownView = m.mainBuffer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelView panel(c.panelRows);
        GS3DBuffer& view = panel.view;
        view.window = m.childWindow;
        GS3DBuffer popup(static_cast<win::HWND>(nullptr), 8, false);
        m.mainBuffer = &view;
        // SetCurrent hands back the buffer that was current. It is made current again below,
        // before `popup` goes out of scope, so no pointer to a dead buffer is left behind.
        GSBuffer* previous = GSBuffer::SetCurrent(&popup);
        win::SendMessageA(m.childWindow, win::WM_PAINT, 0, 0);
        GSBuffer::SetCurrent(previous);
        m.mainBuffer = ownView;
        view.window = nullptr;

        // Exactly one rectangle must be shown; a second one could paint over the strip even if the
        // first was right.
        ASSERT_EQ(panel.surface->shown.size(), 1u);
        const GFXRect& r = panel.surface->shown[0];
        EXPECT_EQ((std::array<i32, 4>{r.left, r.top, r.right, r.bottom}), c.shown);
        // The clipping may lower the view's height only while it paints. Were it left at 32, the
        // next repaint would take the panel's rows off again.
        EXPECT_EQ(view.height, 48);
    }
}

TEST_F(MainWindowTest, TheChildIsDraggedByItsCaptionOnlyWithFlagTwo) {
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    m.SetDisplayMode(kModeView, false);  // the view style has a caption
    win::RECT frame;
    win::GetWindowRect(m.childWindow, &frame);
    // Eight pixels down is inside the caption, which follows the fixed frame of 3 and covers rows
    // 3 to 21. The hit test takes screen coordinates, hence the window's own corner is added.
    const win::LPARAM onCaption = win::MAKELPARAM(frame.left + 100, frame.top + 8);
    // 18 is 16 + 2, so the two rows differ in flag 2 alone. HTCAPTION lets the system start a
    // drag, while HTNOWHERE gives it nothing to hold.
    for (const auto& [flags, hit] : {std::pair{16, win::HTNOWHERE}, {18, win::HTCAPTION}}) {
        SCOPED_TRACE(flags);
        m.windowFlags = flags;
        EXPECT_EQ(win::SendMessageA(m.childWindow, win::WM_NCHITTEST, 0, onCaption), hit);
    }
}

TEST_F(MainWindowTest, MinimisingFromHardwareFullScreenAndRestoringReturnsToTheSameDevice) {
    // The second device, type 2, is offered for full screen only, so the software device of type 0
    // is what remains for the window.
    StartUp({{0, 0, kWin, 0}, {2, 0, kFull, 4u << 20}});
    MainWindow& m = gMainWindow;
    m.SelectDisplayDevice(true, 2, 0, true);
    ASSERT_TRUE(m.IsHardwareFullScreen());
    // Minimising gives up full screen and opens the software device. The -1 in pendingFullScreen
    // remembers that full screen is to be taken up again.
    m.Minimize(3);
    EXPECT_TRUE(win::IsIconic(m.parentWindow));
    EXPECT_EQ(m.fullScreen, 0);
    EXPECT_EQ(m.pendingFullScreen, -1);
    EXPECT_EQ(m.deviceBuffer->openDevice.type, 0);
    win::ShowWindow(m.parentWindow, win::SW_RESTORE);
    // The device comes back through Update and not through a direct call from here. Once it is
    // open again, pendingFullScreen returns to 0, so a later Update has nothing left to do.
    m.Update(0);
    EXPECT_EQ(m.fullScreen, 1);
    EXPECT_EQ(m.pendingFullScreen, 0);
    EXPECT_EQ(m.deviceBuffer->openDevice, (DisplayDeviceId{2, 0}));
    EXPECT_TRUE(m.IsHardwareFullScreen());
}

TEST_F(MainWindowTest, ADisplayChangeRereadsTheMonitorAndLeavesOpenGLInAWindow) {
    // `windowChoice` is really opened, while `stored` is only written to windowDevice. Keeping
    // them apart lets a row have OpenGL as the choice while the software device is open.
    struct Case {
        const char* name;
        i32 displayW, displayH;
        bool quitting, minimisedSwitching;
        DisplayDeviceId windowChoice;  // chosen before; 5 is opened in the window
        DisplayDeviceId stored;        // then stored as the window's choice without opening it
        bool ignored;
        WinRect monitor;               // afterwards, when not ignored
        DisplayDeviceId windowDevice;  // afterwards, when not ignored
    };
    const WinRect small{0, 0, 640, 480}, large{0, 0, 1024, 768};
    const Case cases[] = {
        {"a larger display", 1024, 768, false, false, {2, 0}, {2, 0}, false, large, {2, 0}},
        {"the same display", 640, 480, false, false, {2, 0}, {2, 0}, false, small, {2, 0}},
        {"OpenGL in use", 640, 480, false, false, {5, 0}, {5, 0}, false, small, {0, 0}},
        {"OpenGL chosen, not in use", 640, 480, false, false, {0, 0}, {5, 0}, false, small, {0, 0}},
        {"ignored while quitting", 1024, 768, true, false, {5, 0}, {5, 0}, true, {}, {}},
        {"ignored while minimised in a device switch", 1024, 768, false, true, {5, 0}, {5, 0}, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is taken down and set up by hand so that each row starts from a new window.
        // The last SetUp is paired with the TearDown that the test framework runs at the end.
        TearDown();
        SetUp();
        StartUp({{0, 0, kWin, 0}, {5, 0, kWin, 8u << 20}, {2, 0, kWin, 8u << 20}});
        MainWindow& m = gMainWindow;
        m.Update(0);
        m.SelectDisplayDevice(false, c.windowChoice.type, c.windowChoice.driver, true);
        ASSERT_EQ(m.deviceBuffer->openDevice, c.windowChoice);
        m.windowDevice = c.stored;
        m.childX = 200;  // a layout for a larger monitor moves the parent here
        m.childY = 100;
        ASSERT_EQ(gMainGlobals.monitor, small);
        // A depth that differs from the 16 of the display set below shows whether the message was
        // acted on: it becomes 16 when handled and stays 8 when ignored.
        gMainGlobals.desktopDepth = 8;
        // Both conditions are made together, a minimised parent and a device switch under way,
        // because this row is about the two at once.
        if (c.minimisedSwitching) {
            win::ShowWindow(m.parentWindow, win::SW_MINIMIZE);
            m.deviceSwitching = 1;
        }
        // Taken after all the preparation, so that the ignored rows compare with the state just
        // before the message.
        const DisplayDeviceId openBefore = m.deviceBuffer->openDevice, windowBefore = m.windowDevice;
        m.quit = c.quitting ? 1 : 0;
        win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{c.displayW, c.displayH, 16});
        win::SendMessageA(m.parentWindow, win::WM_DISPLAYCHANGE, 16, win::MAKELPARAM(c.displayW, c.displayH));
        // Both marks are cleared before the checks, since they stand only for the moment of the
        // message and would otherwise stay set for the rest of the row and the fixture's clean-up.
        m.quit = 0;
        m.deviceSwitching = 0;

        if (c.ignored) {
            EXPECT_EQ(gMainGlobals.monitor, small);
            EXPECT_EQ(gMainGlobals.desktopDepth, 8);
            EXPECT_EQ(m.windowDevice, windowBefore);
            EXPECT_EQ(m.deviceBuffer->openDevice, openBefore);
            continue;
        }
        EXPECT_EQ(gMainGlobals.monitor, c.monitor);
        EXPECT_EQ(gMainGlobals.desktopDepth, 16);
        EXPECT_EQ(m.windowDevice, c.windowDevice);
        // An OpenGL device in use gives way to the software one.
        EXPECT_EQ(m.deviceBuffer->openDevice, c.windowDevice);
        // Laid out again for the monitor.
        WinRect want;
        // The expected place is worked out by the same CalcWindowRect that the layout tests pin
        // down. This check therefore covers only that the window was really moved there after
        // childX and childY changed.
        m.CalcWindowRect(m.parentWindow, &want);
        win::RECT now;
        win::GetWindowRect(m.parentWindow, &now);
        // GetWindowRect gives right and bottom edges, while WinRect holds a width and a height, so
        // the edges are subtracted first.
        EXPECT_EQ((WinRect{now.left, now.top, now.right - now.left, now.bottom - now.top}), want);
    }
}

TEST_F(MainWindowTest, TheChildsPlaceSurvivesTheSystemPushingTheWindowsOntoASmallerScreen) {
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    const auto parentRect = [&] {
        win::RECT r;
        win::GetWindowRect(m.parentWindow, &r);
        return WinRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    };
    // The host's mode is changed first and the windows are told afterwards, so whatever they read
    // in answer is already the new size.
    const auto changeDisplay = [](i32 w, i32 h) {
        win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{w, h, 16});
        win::layer::NotifyDisplayChange();
    };
    changeDisplay(1024, 768);
    m.childX = 300;
    m.childY = 200;
    // Setting childX and childY moves nothing by itself; this call lays the windows out from them.
    m.ApplyShowState(-1);
    const WinRect placed = parentRect();
    ASSERT_GT(placed.x + placed.w, 640);  // the smaller screen will not hold it

    // A move of the player's own is kept as it is, through a display change.
    win::SetWindowPos(m.parentWindow, nullptr, placed.x + 40, placed.y + 24, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // The child's stored place follows the parent by the same distance: 300 + 40 = 340 and 200 +
    // 24 = 224.
    EXPECT_EQ(m.childX, 340);
    EXPECT_EQ(m.childY, 224);
    changeDisplay(1024, 768);
    EXPECT_EQ(m.childX, 340);
    EXPECT_EQ(parentRect(), (WinRect{placed.x + 40, placed.y + 24, placed.w, placed.h}));

    // The smaller screen pushes the parent to its edge, then tells of the
    // change; back on the larger screen the parent is where the player left it.
    changeDisplay(640, 480);
    // The system's push must not be taken for a move by the player. The stored place stays 340,
    // 224 although 340 + 640 = 980 is beyond the small screen, and this is what makes the return
    // below possible.
    EXPECT_EQ(m.childX, 340);
    EXPECT_EQ(m.childY, 224);
    EXPECT_FALSE(gMainGlobals.childSaved);
    changeDisplay(1024, 768);
    EXPECT_EQ(parentRect(), (WinRect{placed.x + 40, placed.y + 24, placed.w, placed.h}));
    // The headless display is shared by all tests, so it goes back to the 640 x 480 the others
    // expect.
    win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{640, 480, 16});
}

// A menu bar that counts what the window procedure asks of it.
class CountingBar : public FixedBar {
public:
    // Only a call with flag 1 counts as opening the strip, and in Redraw only flag 0 counts. Calls
    // with other flags are swallowed, so they neither draw nor disturb the counts.
    void ShowMenuBar(i32 flag) override {
        if (flag == 1) ++stripsOpened;
    }
    void Redraw(i32 flag) override {
        if (flag == 0) ++redraws;
    }
    i32 stripsOpened = 0, redraws = 0;
};

TEST_F(MainWindowTest, SizingTheParentSizesAResizableViewAndKeepsAnOpenMenusStrip) {
    struct Case {
        const char* name;
        i32 mode, flags, pendingShow;
        win::WPARAM kind;
        bool menuOpen, barShown;
        bool childGrows, stripOpened;
    };
    // 19 is 18 + 1, and flag 1 is what makes the view resizable. The child grows only when that
    // flag, the view mode, a plain restore and a pendingShow of 0 come together; each of the next
    // four rows breaks one of them. The strip is opened only when a menu is open and the bar is
    // hidden.
    const Case cases[] = {
        {"a resizable view", kModeView, 19, 0, win::SIZE_RESTORED, false, false, true, false},
        {"screens", kModeScreens, 19, 0, win::SIZE_RESTORED, false, false, false, false},
        {"a fixed view", kModeView, 18, 0, win::SIZE_RESTORED, false, false, false, false},
        {"our own layout", kModeView, 19, -1, win::SIZE_RESTORED, false, false, false, false},
        {"a maximise", kModeView, 19, 0, win::SIZE_MAXIMIZED, false, false, false, false},
        {"a menu open over a hidden bar", kModeScreens, 18, 0, win::SIZE_RESTORED, true, false, false, true},
        {"a menu open on the shown bar", kModeScreens, 18, 0, win::SIZE_RESTORED, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The display is enlarged after SetUp and before StartUp, so the windows are created on a
        // monitor with room for them to grow.
        win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{1024, 768, 16});
        StartUp({{0, 0, kWin, 0}});
        MainWindow& m = gMainWindow;
        m.SetDisplayMode(static_cast<u32>(c.mode), false);
        // Rereads the monitor into the globals, so that the layout works with the 1024 x 768 set
        // above.
        GetMonitorRect(nullptr, nullptr);
        CountingBar bar;
        bar.state = c.menuOpen ? GSMENU_STICKY : 0;
        gProgramMenu = &bar;
        m.windowFlags = c.flags;
        m.pendingShow = c.pendingShow;
        m.menuBarShown = c.barShown ? 1 : 0;
        win::RECT before;
        win::GetWindowRect(m.childWindow, &before);
        // The child grows by the change of the parent's client area, not to a fixed size: from 800
        // x 600 to 860 x 620 is 60 across and 20 down. The old size is set here, after the earlier
        // layout calls, so that it is the one compared with.
        gMainGlobals.parentClientW = 800;
        gMainGlobals.parentClientH = 600;
        win::SendMessageA(m.parentWindow, win::WM_SIZE, c.kind, win::MAKELPARAM(860, 620));
        win::RECT after;
        win::GetWindowRect(m.childWindow, &after);
        const i32 grew = c.childGrows ? 60 : 0, grewDown = c.childGrows ? 20 : 0;
        EXPECT_EQ(after.right - after.left, before.right - before.left + grew);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + grewDown);
        // Growth goes to the right and down only; the child's top left corner must not move.
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(bar.stripsOpened, c.stripOpened ? 1 : 0);
        // `bar` lives on this pass's stack, so the global must let go of it before the pass ends
        // and the next TearDown runs.
        gProgramMenu = nullptr;
        m.pendingShow = 0;
    }
    win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{640, 480, 16});
}

TEST_F(MainWindowTest, ARestoreEatenOnAnotherMonitorCentresTheChildOnThatMonitor) {
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    struct Case {
        WinRect monitor;
        i32 childX, childY, pendingShow;
    };
    // In full screen restores are eaten.
    m.fullScreen = 1;
    // The child starts at 12, 8, which lies on the first monitor and outside the other two. On the
    // second it is centred at 640 + (1024 - 640) / 2 = 832, and on the third at -800 + (800 - 640)
    // / 2 = -720 and -600 + (600 - 480) / 2 = -540. The -1 asks for a new layout later.
    const Case cases[] = {
        {{0, 0, 640, 480}, 12, 8, 0},
        {{640, 0, 1024, 768}, 640 + 192, 144, -1},
        {{-800, -600, 800, 600}, -800 + 80, -600 + 60, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor.x);
        m.childX = 12;
        m.childY = 8;
        m.pendingShow = 0;
        gMainGlobals.monitor = c.monitor;
        // The answer 0 means the command was handled here and the system's own restore does not
        // run.
        EXPECT_EQ(win::SendMessageA(m.parentWindow, win::WM_SYSCOMMAND, win::SC_RESTORE, 0), 0);
        EXPECT_EQ(m.childX, c.childX);
        EXPECT_EQ(m.childY, c.childY);
        EXPECT_EQ(m.pendingShow, c.pendingShow);
    }
    m.pendingShow = 0;
    // Full screen was only claimed by setting the field, with no device opened for it, so it is
    // taken back before the fixture closes the window.
    m.fullScreen = 0;
}

TEST_F(MainWindowTest, ADisplayChangeRedrawsTheMenusPopups) {
    StartUp({{0, 0, kWin, 0}});
    CountingBar bar;
    gProgramMenu = &bar;
    win::SendMessageA(gMainWindow.parentWindow, win::WM_DISPLAYCHANGE, 16, win::MAKELPARAM(640, 480));
    // At least one redraw is asked for, not an exact number, since a new layout may bring more of
    // them. The second message is then measured against the count seen so far.
    EXPECT_GE(bar.redraws, 1);
    const i32 seen = bar.redraws;
    gMainWindow.quit = 1;
    win::SendMessageA(gMainWindow.parentWindow, win::WM_DISPLAYCHANGE, 16, win::MAKELPARAM(640, 480));
    gMainWindow.quit = 0;
    EXPECT_EQ(bar.redraws, seen) << "nothing while quitting";
    gProgramMenu = nullptr;
}

// ---- the menu bar's auto show -------------------------------------------------------------------

// One frame of the upkeep: after `wait` ms the mouse stands `below` pixels
// under the parent's top (at x), Update runs with the reason, and the bar's
// state is checked.
struct BarFrame {
    // The clock is moved on by this much before the mouse is placed, so the waits of a row add up.
    u32 wait;
    i32 below;
    // 0 is an ordinary frame, 1 makes the mouse count as outside the band, and -100 stands for the
    // Alt key.
    i32 reason;
    // The expected state: 0 is hidden, 1 shown and -1 pinned.
    i32 shown;
    i32 x = 200;
};

TEST_F(MainWindowTest, TheMenuBarShowsAfterTheMouseRestsHalfASecondInTheTopBand) {
    // Headless metrics: sizing frame 4 + caption 19, no program menu.
    constexpr i32 kBand = 23;
    struct Case {
        const char* name;
        i32 startShown;
        bool largeMonitor;
        i32 flags, maximised, mode;
        u8 fullScreen;
        std::vector<BarFrame> frames;
        i32 monitorW = 0;  // a narrower monitor than the screen when set
    };
    // In the row about leaving the band, the mouse leaves at 300 ms and is back at 600, so the
    // half second starts again: hidden at 1099, shown at 1100. A shown bar has two pixels of
    // slack, staying at 25 and hiding at 26, which stops it flickering at the edge. Pinning needs
    // a monitor larger than 640 x 480, a window out of full screen, and flag 16, flag 4, a
    // maximised window or mode 2.
    const Case cases[] = {
        {"rest 499 ms", 0, false, 18, 0, 1, 0, {{0, 10, 0, 0}, {499, 10, 0, 0}}},
        {"rest 500 ms", 0, false, 18, 0, 1, 0, {{0, 10, 0, 0}, {499, 10, 0, 0}, {1, 10, 0, 1}}},
        {"the top line of the parent", 0, false, 18, 0, 1, 0, {{0, 0, 0, 0}, {500, 0, 0, 1}}},
        {"leaving the band stops the timer", 0, false, 18, 0, 1, 0,
         {{0, 10, 0, 0}, {300, kBand + 1, 0, 0}, {300, 10, 0, 0}, {499, 10, 0, 0}, {1, 10, 0, 1}}},
        {"right of the monitor", 0, false, 18, 0, 1, 0, {{0, 10, 0, 0, 600}, {500, 10, 0, 0, 600}}, 600},
        {"the monitor's last column", 0, false, 18, 0, 1, 0, {{0, 10, 0, 0, 599}, {500, 10, 0, 1, 599}}, 600},
        {"the reason 1 counts as outside", 0, false, 18, 0, 1, 0, {{0, 10, 1, 0}, {500, 10, 1, 0}}},
        {"shown: two pixels below the band stay", 1, false, 18, 0, 1, 0,
         {{0, kBand + 2, 0, 1}, {100, kBand + 3, 0, 0}, {500, kBand + 3, 0, 0}}},
        {"shown: the reason 1 hides", 1, false, 18, 0, 1, 0, {{0, 10, 1, 0}}},
        {"Alt shows at once", 0, false, 18, 0, 1, 0, {{0, 300, -100, 1}}},
        {"Alt keeps a shown bar", 1, false, 18, 0, 1, 0, {{0, 300, -100, 1}}},
        {"pinned by flag 16", 0, true, 16, 0, 1, 0, {{0, 300, 0, -1}, {500, 10, 0, -1}}},
        {"pinned by flag 4", 0, true, 4, 0, 1, 0, {{0, 300, 0, -1}}},
        {"pinned when maximised", 0, true, 0, 1, 1, 0, {{0, 300, 0, -1}}},
        {"pinned in mode 2", 0, true, 0, 0, 2, 0, {{0, 300, 0, -1}}},
        {"not pinned without the flags", 0, true, 2, 0, 1, 0, {{0, 300, 0, 0}}},
        {"not pinned on a monitor no larger", 0, false, 16, 1, 1, 0, {{0, 300, 0, 0}}},
        {"not pinned in full screen", 0, true, 16, 0, 1, 1, {{0, 300, 0, 0}}},
        {"not pinned by the reason 1", 0, true, 16, 0, 1, 0, {{0, 300, 1, 0}}},
    };
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    m.Update(0);  // the start-up's show state is applied
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const win::host::Host::DisplayMode display =
            c.largeMonitor ? win::host::Host::DisplayMode{1024, 768, 16} : win::host::Host::DisplayMode{640, 480, 16};
        win::host::Headless().SetDisplayMode(display);
        GetMonitorRect(nullptr, nullptr);
        // This must follow GetMonitorRect, which would write the real width over it. At 600 wide
        // the last column is 599, so a mouse at x = 600 is already outside.
        if (c.monitorW != 0) gMainGlobals.monitor.w = c.monitorW;
        m.windowFlags = c.flags;
        m.maximised = c.maximised;
        m.displayMode = c.mode;
        m.fullScreen = c.fullScreen;
        m.menuBarShown = c.startShown;
        m.pendingShow = 0;
        // A timer still running from the row before would count towards this row's half second.
        gMainGlobals.menuBarTimer = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const BarFrame& f = c.frames[i];
            SCOPED_TRACE(i);
            win::host::Headless().Advance(f.wait);
            // The parent is put where the mouse can reach the whole band (a
            // change of the bar may have laid it out again).
            ++m.nesting;
            // The size is that of the sizing frame around 640 x 480: 640 + 8 = 648 and 480 + 8 +
            // 19 = 507. `nesting` is raised only around this call and is back at its old value
            // before Update runs.
            win::SetWindowPos(m.parentWindow, nullptr, 0, 100, 648, 507, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
            --m.nesting;
            win::RECT parent;
            win::GetWindowRect(m.parentWindow, &parent);
            if (c.mode != 2) {
                ASSERT_EQ(parent.top, 100);  // mode 2 lays the parent out itself
            }
            // The mouse is placed from the parent's actual top and not from 100, because in mode 2
            // the parent may stand elsewhere.
            win::SetCursorPos(f.x, parent.top + f.below);
            m.Update(f.reason);
            EXPECT_EQ(m.menuBarShown, f.shown);
        }
    }
    m.fullScreen = 0;
}

// ---- the child's title bar -----------------------------------------------------------------------

// The title bar's files: bitmaps 0..3 of "MenuBar.gsb" solid in palette
// entries 20..23, "MenuBar.pal" with those entries in distinct colours and
// white at 255, and a font whose every glyph is a solid 4 x 8 block with an
// advance of 5, so that the text's extent tells where it was put.
constexpr u32 kBitmapColours[4] = {0x801010, 0x108010, 0x2040C0, 0xC0A020};  // 0x00RRGGBB of entries 20..23
// The advance is one more than the glyph's width, so a blank column stands between letters and the
// last letter has one after it that shows no white.
constexpr i32 kGlyphW = 4, kGlyphH = 8, kAdvance = 5;

void WriteTitleBarFiles(const TempDir& dir) {
    gsb::RawGsb table;
    for (u8 i = 0; i < 4; ++i) {
        // Each bitmap is filled with a single entry, 20 + i, so any pixel read from the window
        // tells which bitmap it came from.
        const std::vector<u8> pixels(6 * 6, static_cast<u8>(20 + i));
        table.bitmaps.push_back({6, 6, gsb::PackBlock(pixels, 0)});
    }
    dir.MakeFile("MenuBar.gsb", gsb::BuildGsb(table));

    // Entries not set here stay zero and so are black, which keeps them apart from the four bitmap
    // colours and from the white text.
    std::vector<pal::Colour> colours(256);
    for (i32 i = 0; i < 4; ++i)
        colours[20 + i] = {static_cast<u8>(kBitmapColours[i] >> 16), static_cast<u8>(kBitmapColours[i] >> 8),
                           static_cast<u8>(kBitmapColours[i]), 0};
    colours[255] = {255, 255, 255, 0};
    dir.MakeFile("MenuBar.pal", pal::BuildPalette(colours));

    gsf::Image font;
    font.face = "Blocks";
    // All glyphs share the one picture at offset 0, so even the space is a solid block. The count
    // of white pixels is then simply the number of characters times 4 * 8.
    for (gsf::Glyph& g : font.glyphs) g = {0, 0, 0, kGlyphW, kGlyphH, kAdvance, kGlyphH};
    // A row is one 32-bit word stored low byte first, so 00 00 00 F0 reads as 0xF0000000. Its top
    // four bits are the glyph's four pixels.
    for (i32 row = 0; row < kGlyphH; ++row)
        for (const u8 byte : {0x00, 0x00, 0x00, 0xF0}) font.data.push_back(byte);  // bit 31 leftmost
    dir.MakeFile("MenuBar.gsf", gsf::Build(font));
}

// Coordinates count from the window's outer corner, so the frame and caption can be read too. The
// mask leaves a value that can be compared directly with kBitmapColours.
u32 WindowPixel(win::HWND window, i32 x, i32 y) {
    return win::gdi::GetPixel(win::gdi::WindowImage(window), x, y) & 0xFFFFFFu;
}

TEST_F(MainWindowTest, TheTitleBarShowsTheLakeOrTheProgramCentredOnItsBitmapAndIsReleased) {
    WriteTitleBarFiles(dir);
    StartUp({{0, 0, kWin, 0}});
    MainWindow& m = gMainWindow;
    m.SetDisplayMode(kModeView, false);  // the view style: a caption and a fixed frame
    win::HWND child = m.childWindow;
    const i32 frame = win::GetSystemMetrics(win::SM_CXDLGFRAME);
    const i32 caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    win::RECT outer;
    win::GetWindowRect(child, &outer);
    // The band is the outer width without the two frames, 646 - 6 = 640 with a frame of 3.
    const i32 bandW = outer.right - outer.left - 2 * frame;

    // The hook below is a lambda without captures, which can still reach a static local. It reads
    // the pointer when called, so setting `lake` is enough to change the title.
    static const char* lake = nullptr;
    // With a null lake name the title falls back to the program's own name.
    for (const char* name : {static_cast<const char*>(nullptr), "Lake Ovra", "Mud"}) {
        const std::string title = name != nullptr ? name : "Kovra 3D";
        SCOPED_TRACE(title);
        lake = name;
        gAppWorldHooks.LakeName = [] { return lake; };
        PaintMenuBar(nullptr);

        // The centring uses the full advances, while the white ends one column earlier. For the 8
        // letters of "Kovra 3D" the text is 8 * 5 - 1 = 39 wide, left is 3 + (640 - 40) / 2 = 303,
        // the last white column is 341, and top is 3 + (19 - 8) / 2 = 8.
        const i32 textW = static_cast<i32>(title.size()) * kAdvance - (kAdvance - kGlyphW);
        const i32 left = frame + (bandW - static_cast<i32>(title.size()) * kAdvance) / 2;
        const i32 top = frame + (caption - kGlyphH) / 2;
        i32 whiteCount = 0, otherCount = 0;
        // The smallest values start huge and the largest at -1, so the first white pixel sets all
        // four. If there were no white at all, the checks below would fail on these starting
        // values.
        i32 minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        for (i32 y = frame; y < frame + caption; ++y)
            for (i32 x = frame; x < frame + bandW; ++x) {
                const u32 p = WindowPixel(child, x, y);
                if (p == 0xFFFFFF) {
                    ++whiteCount;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                } else if (p != kBitmapColours[2]) {
                    ++otherCount;
                }
            }
        EXPECT_EQ(otherCount, 0);  // bitmap 2 wherever there is no text
        EXPECT_EQ(whiteCount, static_cast<i32>(title.size()) * kGlyphW * kGlyphH);
        EXPECT_EQ(minX, left);
        EXPECT_EQ(maxX, left + textW - 1);
        EXPECT_EQ(minY, top);
        EXPECT_EQ(maxY, top + kGlyphH - 1);
        // The frame bands around it are black.
        EXPECT_EQ(WindowPixel(child, 0, 0), 0u);
        EXPECT_EQ(WindowPixel(child, frame - 1, frame + 1), 0u);
        EXPECT_EQ(WindowPixel(child, frame + bandW, frame + 1), 0u);
    }
    gAppWorldHooks = AppWorldHooks{};

    // The files are first shown to be loaded, so that finding nothing after the release means
    // something.
    ASSERT_NE(FindResource("MenuBar.gsf"), nullptr);
    ASSERT_NE(FindResource("MenuBar.gsb"), nullptr);
    // A window handle of -1 is the request to let go of the font, the bitmaps and the title bar's
    // buffer; nothing is painted for it.
    PaintMenuBar(reinterpret_cast<win::HWND>(static_cast<win::LONG_PTR>(-1)));
    EXPECT_EQ(FindResource("MenuBar.gsf"), nullptr);
    EXPECT_EQ(FindResource("MenuBar.gsb"), nullptr);
    // The buffers form a ring through the default one, so the walk starts after it and ends on
    // reaching it again. The title bar's buffer is known by its size, the width of the band by the
    // height of the caption.
    for (GSBuffer* b = GSBuffer::GetDefault()->next; b != GSBuffer::GetDefault(); b = b->next)
        EXPECT_FALSE(b->width == bandW && b->height == caption) << "the title bar buffer is left";

    // In the 2D screens' mode only the frame is painted.
    m.SetDisplayMode(kModeScreens, false);
    PaintMenuBar(nullptr);
    // The font was released above, so its absence here shows that painting in this mode never
    // loaded it again.
    EXPECT_EQ(FindResource("MenuBar.gsf"), nullptr);
}

// ---- the window shape --------------------------------------------------------------------------

TEST(WindowShape, TheOutlineFollowsWholePixelsAtBothDepths) {
    // . X X .
    // X X X X
    // . X X .
    const int shape[3][4] = {{0, 1, 1, 0}, {1, 1, 1, 1}, {0, 1, 1, 0}};
    // The outline goes down the right edges and back up the left ones. A right edge is one past
    // the last set pixel, 3 for the top row, and a left edge is the first set pixel. Going down,
    // rows 0 and 1 give two points and row 2 one; going up, rows 2 and 1 give two and row 0 one.
    // That makes 5 + 5 = 10.
    const std::vector<win::POINT> expected{{3, 0}, {3, 0}, {4, 1}, {4, 1}, {3, 2},
                                           {1, 2}, {1, 2}, {0, 1}, {0, 1}, {1, 0}};
    // At 16 bits the set pixels have a zero low byte, which a byte scan misses.
    for (const i32 bits : {8, 16}) {
        SCOPED_TRACE(bits);
        GSBuffer buffer(4, 3, bits, true);
        buffer.Clear(0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                if (!shape[y][x]) continue;
                // Rows are stepped by the stride, which may be wider than 4 pixels, and columns by
                // the pixel size, 1 or 2 bytes.
                u8* p = buffer.pixels + y * buffer.stride + x * buffer.bytesPerPixel;
                if (bits == 8) {
                    *p = 7;
                } else {
                    // Stored low byte first this is 00 01, so a scan that looked at the first byte
                    // of each pixel would take it for empty.
                    const u16 v = 0x0100;
                    std::memcpy(p, &v, 2);
                }
            }
        // With a null window there is nothing to shape, and the points are returned all the same,
        // which is what the test reads.
        const std::vector<win::POINT> points = SetWindowShapeFromBuffer(nullptr, &buffer);
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, expected[i].x) << i;
            EXPECT_EQ(points[i].y, expected[i].y) << i;
        }
    }
}

// A polygon needs at least three points to enclose an area. One row gives at most two, its right
// and its left edge, so neither buffer here can make a shape.
TEST(WindowShape, AnEmptyOrTinyBufferKeepsTheRectangle) {
    GSBuffer buffer(4, 1, 8, true);
    buffer.Clear(0);
    EXPECT_EQ(SetWindowShapeFromBuffer(nullptr, &buffer).size(), 1u);  // the empty row's right edge at 0
    buffer.pixels[0] = 1;  // one pixel: two points, not a polygon
    EXPECT_EQ(SetWindowShapeFromBuffer(nullptr, &buffer).size(), 2u);
}

}  // namespace
