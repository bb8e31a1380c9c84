// Pop-up windows on the headless main window: placement from records and
// built-in defaults, clamping and saving, the stacking rule, the hit test
// while dialogs are open, dragging by the handle, and the saved-game chunk
// with hostile input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/popups.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "base/memory.h"
#include "core/stream.h"
#include "gsi/gsi_writer.h"

using namespace mainwintest;

namespace {

const Listed kSoftware{0, 0, kWin, 0};
const WinRect kSameAsGameArea{0, 0, 640, 480};
const WinRect kLargeMonitor{0, 0, 1280, 1024};

// A buffer that names a window, as an interface window's buffer does.
class WindowedBuffer : public GSBuffer {
public:
    explicit WindowedBuffer(win::HWND w) : GSBuffer(16, 16, 8, false), window(w) {}
    win::HWND GetWindow() override { return window; }
    win::HWND window;
};

// The program menu's bar in the given window while this lives.
struct ProgramMenuBar {
    explicit ProgramMenuBar(win::HWND window) : buffer(window) {
        win::SetPropA(window, "GSMenuClass", reinterpret_cast<win::HANDLE>(1));
        strip.window = window;
        strip.buffer = &buffer;
        menu.window = gApp.mainWindow;
        menu.bar = &strip;
        gProgramMenu = &menu;
    }
    ~ProgramMenuBar() {
        menu.bar = nullptr;
        gProgramMenu = nullptr;
    }
    WindowedBuffer buffer;
    GSMenuPopup strip;
    FixedBar menu;
};

win::POINT At(win::HWND window) {
    GSRect r{};
    GSWindow::GetClientRectInParent(window, &r);
    return {r.x, r.y};
}

std::string Xy(win::POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

class Popups : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ResetScreensForTesting();
        StartUp({kSoftware});
        ASSERT_NE(gApp.mainWindow, nullptr);
        SetClient(800, 600);
        gMainGlobals.monitor = kSameAsGameArea;
    }
    void TearDown() override {
        for (win::HWND w : made)
            if (win::IsWindow(w)) GSWindow::Destroy(w);
        ResetScreensForTesting();
        gProgramMenu = nullptr;
        MainWindowTest::TearDown();
    }

    static void SetClient(i32 w, i32 h) {
        win::RECT outer{}, client{};
        win::GetWindowRect(gApp.mainWindow, &outer);
        win::GetClientRect(gApp.mainWindow, &client);
        win::SetWindowPos(gApp.mainWindow, nullptr, 0, 0, w + (outer.right - outer.left) - client.right,
                          h + (outer.bottom - outer.top) - client.bottom, win::SWP_NOMOVE | win::SWP_NOZORDER);
    }

    // A child of the main window with the pop-up interfaces' procedure, taken
    // into the pop-up handling.
    win::HWND Popup(const char* name, i32 x, i32 y, i32 w = 100, i32 h = 50) {
        win::HWND window = Window(name, x, y, w, h);
        SubclassPopup(name, window, 0);
        return window;
    }
    win::HWND Window(const char* name, i32 x, i32 y, i32 w = 100, i32 h = 50) {
        win::HWND window =
            GSWindow::CreateChild(name, PopupInterfaceWindowProc, win::WS_CHILD | win::WS_VISIBLE, x, y, w, h);
        made.push_back(window);
        return window;
    }
    static win::POINT GameAreaOrigin() { return At(gMainWindow.childWindow); }

    std::vector<win::HWND> made;
};

// ---- placement ------------------------------------------------------------------------------

TEST_F(Popups, ABuiltInDefaultIsConvertedStoredWithSixValuesAndPlacesTheWindow) {
    const win::POINT o = GameAreaOrigin();
    struct Case {
        const char* name;
        bool large;
        win::POINT expected;  // where the window ends up
        std::string record;   // what [PopupInfo] holds afterwards
    };
    const Case cases[] = {
        // Normal layout: the second pair; the position becomes the last one and the layout's.
        {"NavMapControl.gsi", false, {0, 317}, "0,317,0,317," + Xy({o.x, o.y + 317})},
        // Large screen: the third pair, from game-area coordinates, 20 above.
        {"NavMapControl.gsi", true, {o.x, o.y + 317}, Xy({o.x, o.y + 317}) + ",0,317," + Xy({o.x, o.y + 317})},
        // Titles are compared without case.
        {"gameclock.gsi", false, {530, 0}, "530,0,530,0," + Xy({o.x + 530, o.y})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.large ? " large" : " normal"));
        gMainGlobals.monitor = c.large ? kLargeMonitor : kSameAsGameArea;
        const std::string title = std::string(c.name).substr(0, std::string(c.name).find('.'));
        Put(kPopupInfoSection, title.c_str(), nullptr);
        win::HWND window = Popup(c.name, 200, 200);
        EXPECT_EQ(Xy(At(window)), Xy(c.expected));
        EXPECT_EQ(Ini(kPopupInfoSection, title.c_str()), c.record);
        UnsubclassPopup(window, true);
        EXPECT_EQ(Ini(kPopupInfoSection, title.c_str()), "(none)");
    }
}

TEST_F(Popups, ATitleWithoutRecordOrDefaultStaysAndStoresNothing) {
    win::HWND window = Popup("Tackle.gsi", 33, 44);
    EXPECT_EQ(Xy(At(window)), "33,44");
    EXPECT_EQ(Ini(kPopupInfoSection, "Tackle"), "(none)");
    char text[32] = {};
    win::GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "Tackle.gsi");  // it had a caption already
    EXPECT_STREQ(static_cast<const char*>(win::GetPropA(window, "Title")), "Tackle");
}

TEST_F(Popups, ARecordOffTheClientAreaIsClampedInsideIt) {
    FixedBar bar;
    struct Case {
        const char* record;
        bool large;
        bool menu;
        win::POINT expected;  // for a 100 x 50 window in an 800 x 600 client area
    };
    const Case cases[] = {
        {"0,0,5000,5000,0,0", false, false, {700, 550}},
        {"0,0,-300,-300,0,0", false, false, {0, 0}},
        {"0,0,0,0,-300,-300", true, false, {0, 0}},
        // The menu bar's strip stays free in either layout (in the normal
        // one it lies over the game area's top rows).
        {"0,0,-300,-300,0,0", false, true, {0, 20}},
        {"0,0,0,0,-300,-300", true, true, {0, 20}},
        {"0,0,0,0,9999,9999", true, true, {700, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + (c.large ? " large" : "") + (c.menu ? " menu" : ""));
        gMainGlobals.monitor = c.large ? kLargeMonitor : kSameAsGameArea;
        gProgramMenu = c.menu ? &bar : nullptr;
        Put(kPopupInfoSection, "Far", c.record);
        win::HWND window = Popup("Far", 10, 10);
        EXPECT_EQ(Xy(At(window)), Xy(c.expected));
        // It was moved, so the new place is saved as the last one.
        EXPECT_EQ(Ini(kPopupInfoSection, "Far").substr(0, Xy(c.expected).size() + 1), Xy(c.expected) + ",");
        GSWindow::Destroy(window);
    }
}

TEST_F(Popups, UnderTheMenuBarOnlyTheNavigationPanelsTileTheGameAreasTop) {
    // The bar's strip is measured 20 rows high; its window with the
    // strip's frame covers 26.
    win::HWND barWindow = Window("Bar", 0, 0, 640, 26);
    ProgramMenuBar bar(barWindow);
    struct Case {
        const char* name;
        win::POINT expected;  // normal layout, the built-in default
    };
    const Case cases[] = {
        {"LakeConditionsPopup.gsi", {418, 26}},
        {"GameClock.gsi", {530, 26}},
        {"SimDepth.gsi", {0, 26}},
        // The navigation screen's three panels fill all 480 rows from the top.
        {"NavMapDS.gsi", {0, 0}},
        {"NavMap.gsi", {0, 166}},
        {"NavMapControl.gsi", {0, 317}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = std::string(c.name).substr(0, std::string(c.name).find('.'));
        Put(kPopupInfoSection, title.c_str(), nullptr);
        win::HWND window = Popup(c.name, 200, 200, 100, 150);
        EXPECT_EQ(Xy(At(window)), Xy(c.expected));
        UnsubclassPopup(window, true);
    }
}

// A modal dialog is centred on the whole client area, the bar's rows
// included. Its first activation records that place; opened again (or
// restored with all pop-ups) it stays there in either layout instead of
// dropping under the bar, away from where it was drawn and clicked.
TEST_F(Popups, ADialogCentredOverTheMenuBarKeepsItsPlaceOnceRecorded) {
    win::HWND barWindow = Window("Bar", 0, 0, 640, 26);
    ProgramMenuBar bar(barWindow);
    SetClient(640, 498);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "normal");
        gMainGlobals.monitor = large ? kLargeMonitor : kSameAsGameArea;
        Put(kPopupInfoSection, "SaveGame", nullptr);
        DialogDepth = 1;
        win::HWND dialog = GSWindow::CreateChild("SaveGame.gsi", DialogInterfaceWindowProc,
                                                 win::WS_CHILD | win::WS_VISIBLE, 0, 9, 640, 480);
        made.push_back(dialog);
        SubclassPopup("SaveGame.gsi", dialog, 0);
        EXPECT_EQ(Xy(At(dialog)), "0,9");
        win::SendMessageA(dialog, win::WM_CHILDACTIVATE, 0, 0);
        ASSERT_EQ(Ini(kPopupInfoSection, "SaveGame").substr(0, 4), "0,9,");
        RestorePopupPlacement(nullptr);
        EXPECT_EQ(Xy(At(dialog)), "0,9");
        GSWindow::Destroy(dialog);
        win::HWND again = GSWindow::CreateChild("SaveGame.gsi", DialogInterfaceWindowProc,
                                                win::WS_CHILD | win::WS_VISIBLE, 0, 9, 640, 480);
        made.push_back(again);
        SubclassPopup("SaveGame.gsi", again, 0);
        EXPECT_EQ(Xy(At(again)), "0,9");
        GSWindow::Destroy(again);
        DialogDepth = 0;
    }
    // A pop-up that is no dialog still keeps below the bar.
    Put(kPopupInfoSection, "Panel", "0,9,0,9,0,9");
    EXPECT_EQ(Xy(At(Popup("Panel", 0, 9))), "0,26");
}

TEST_F(Popups, AWindowAlreadyAtItsPlaceIsNotMovedNorSaved) {
    Put(kPopupInfoSection, "Still", "1,2,30,40,50,60");
    win::HWND window = Popup("Still", 30, 40);
    EXPECT_EQ(Xy(At(window)), "30,40");
    EXPECT_EQ(Ini(kPopupInfoSection, "Still"), "1,2,30,40,50,60");
    // A second subclass keeps the first title and only places the window again.
    SubclassPopup("Other", window, 0);
    EXPECT_STREQ(static_cast<const char*>(win::GetPropA(window, "Title")), "Still");
    EXPECT_EQ(Ini(kPopupInfoSection, "Other"), "(none)");
}

TEST_F(Popups, SavingKeepsTheLayoutPairsDuringTheMainWindowsOwnLayout) {
    struct Case {
        const char* before;
        bool large;
        i32 nesting;
        const char* after;  // with the window at 70, 80
    };
    const Case cases[] = {
        {"1,2,30,40,50,60", false, 0, "70,80,70,80,50,60"},
        {"1,2,30,40,50,60", true, 0, "70,80,30,40,70,80"},
        {"1,2,30,40,50,60", false, 1, "70,80,30,40,50,60"},
        // Short records are completed from the position (y2 20 above).
        {"1,2", false, 1, "70,80,70,60,70,80"},
        {"1,2,3,4", true, 1, "70,80,3,4,70,80"},
        {"", true, 0, "70,80,70,60,70,80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + (c.large ? " large " : " normal ") + std::to_string(c.nesting));
        Put(kPopupInfoSection, "Saved", nullptr);
        win::HWND window = Popup("Saved", 70, 80);
        gMainGlobals.monitor = c.large ? kLargeMonitor : kSameAsGameArea;
        Put(kPopupInfoSection, "Saved", c.before[0] != 0 ? c.before : nullptr);
        gMainWindow.nesting = c.nesting;
        win::SendMessageA(window, win::WM_CHILDACTIVATE, 0, 0);
        gMainWindow.nesting = 0;
        EXPECT_EQ(Ini(kPopupInfoSection, "Saved"), c.after);
        GSWindow::Destroy(window);
        EXPECT_EQ(Ini(kPopupInfoSection, "Saved"), c.after);  // destroying does not forget it
        gMainGlobals.monitor = kSameAsGameArea;
    }
}

TEST_F(Popups, ReplacingTheMainWindowPlacesEveryPopupAgain) {
    win::HWND a = Popup("First", 10, 10);
    win::HWND b = Popup("Second", 20, 20);
    Put(kPopupInfoSection, "First", "0,0,300,310,0,0");
    Put(kPopupInfoSection, "Second", "0,0,5000,320,0,0");
    SetClient(640, 480);  // the parent's WM_WINDOWPOSCHANGED
    EXPECT_EQ(Xy(At(a)), "300,310");
    EXPECT_EQ(Xy(At(b)), "540,320");
}

// ---- the window procedure -------------------------------------------------------------------

TEST_F(Popups, OnlyTheTopmostDialogTakesTheMouseWhileDialogsAreOpen) {
    win::HWND popup = Popup("Plain", 0, 0);
    win::HWND first = Popup("First", 200, 0);
    win::HWND second = Popup("Second", 400, 0);
    win::SetPropA(first, "IsDialog", reinterpret_cast<win::HANDLE>(1));
    win::SetPropA(second, "IsDialog", reinterpret_cast<win::HANDLE>(2));
    const auto hit = [](win::HWND w) {
        const win::POINT p = At(w);
        win::POINT screen{p.x + 5, p.y + 5};
        win::ClientToScreen(gApp.mainWindow, &screen);
        return win::SendMessageA(w, win::WM_NCHITTEST, 0, win::MAKELPARAM(screen.x, screen.y));
    };
    struct Case {
        i32 depth;
        win::LRESULT popup, first, second;
    };
    const Case cases[] = {
        {0, win::HTCLIENT, win::HTCLIENT, win::HTCLIENT},
        {1, win::HTTRANSPARENT, win::HTCLIENT, win::HTTRANSPARENT},
        {2, win::HTTRANSPARENT, win::HTTRANSPARENT, win::HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        DialogDepth = c.depth;
        EXPECT_EQ(hit(popup), c.popup);
        EXPECT_EQ(hit(first), c.first);
        EXPECT_EQ(hit(second), c.second);
    }
    DialogDepth = 0;
    // Unsubclassed, the window answers for itself again.
    UnsubclassPopup(first, false);
    DialogDepth = 2;
    EXPECT_EQ(hit(first), win::HTCLIENT);
    DialogDepth = 0;
}

// ---- stacking -------------------------------------------------------------------------------

// The main window's children in z-order, those of interest only.
std::vector<win::HWND> Order(const std::vector<win::HWND>& of) {
    std::vector<win::HWND> out;
    for (win::HWND w = win::GetWindow(gApp.mainWindow, win::GW_CHILD); w != nullptr;
         w = win::GetWindow(w, win::GW_HWNDNEXT))
        for (win::HWND o : of)
            if (o == w) out.push_back(w);
    return out;
}

TEST_F(Popups, DialogsStayAboveAndNonDialogsKeepTheirPlaceWhileOneIsOpen) {
    win::HWND upper = Popup("Upper", 0, 200);
    win::HWND lower = Popup("Lower", 0, 100);
    win::HWND popup = Popup("Plain", 0, 0);
    win::SetPropA(lower, "IsDialog", reinterpret_cast<win::HANDLE>(1));
    win::SetPropA(upper, "IsDialog", reinterpret_cast<win::HANDLE>(2));
    // A window outside the rule, on top of them all.
    win::HWND other =
        GSWindow::CreateChild("Other", GSWindow::ChildWindowProc, win::WS_CHILD | win::WS_VISIBLE, 0, 300, 10, 10);
    made.push_back(other);
    ASSERT_EQ(win::GetWindow(gApp.mainWindow, win::GW_CHILD), other);
    struct Case {
        const char* name;
        win::HWND window;
        i32 depth;
        win::HWND insertAfter;   // of the request
        win::UINT flags;
        win::HWND expectedAfter;
        bool keepsOrder;         // SWP_NOZORDER added
    };
    const Case cases[] = {
        {"a pop-up under the open dialogs", popup, 0, win::HWND_TOP, 0, upper, false},
        {"a pop-up while a dialog runs", popup, 1, win::HWND_TOP, 0, win::HWND_TOP, true},
        {"the outer dialog under the inner one", lower, 2, win::HWND_TOP, 0, upper, false},
        {"the inner dialog on top", upper, 2, win::HWND_TOP, 0, win::HWND_TOP, false},
        {"a request not for the top", popup, 1, other, 0, other, false},
        {"a request without z-order", popup, 1, win::HWND_TOP, win::SWP_NOZORDER, win::HWND_TOP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogDepth = c.depth;
        win::WINDOWPOS request{};
        request.hwnd = c.window;
        request.hwndInsertAfter = c.insertAfter;
        request.flags = c.flags | win::SWP_NOMOVE | win::SWP_NOSIZE;
        ApplyPopupZOrder(c.window, &request);
        EXPECT_EQ(request.hwndInsertAfter, c.expectedAfter);
        EXPECT_EQ((request.flags & win::SWP_NOZORDER) != 0, c.keepsOrder);
    }
    DialogDepth = 0;
    // Through the window manager: brought to the top, the pop-up goes under
    // both dialogs, and the outer dialog under the inner one.
    ASSERT_EQ(Order({popup, lower, upper}), (std::vector<win::HWND>{popup, lower, upper}));
    win::BringWindowToTop(popup);
    EXPECT_EQ(Order({popup, lower, upper}), (std::vector<win::HWND>{lower, upper, popup}));
    win::BringWindowToTop(lower);
    EXPECT_EQ(Order({popup, lower, upper}), (std::vector<win::HWND>{upper, lower, popup}));
}

TEST_F(Popups, TheGameAreaStaysUnderThePanelsAndTakesThePopupsUnderIt) {
    // A panel: a control of one of the seven ids on a pop-up window's buffer.
    win::HWND panelWindow = Window("Panel", 0, 0);
    WindowedBuffer panelBuffer(panelWindow);
    GSHotspot panel;
    panel.id = 14000;
    panel.group = 14000;
    panel.buffer = &panelBuffer;
    ASSERT_EQ(AddHotspot(&panel), 1);

    win::HWND a = Popup("A", 0, 100);
    win::HWND b = Popup("B", 0, 200);
    win::HWND menuWindow = Window("MenuPopup", 0, 300);
    win::SetPropA(menuWindow, "GSMenuClass", reinterpret_cast<win::HANDLE>(1));
    win::HWND area = gMainWindow.childWindow;
    const std::vector<win::HWND> all{panelWindow, a, b, menuWindow, area};
    ASSERT_EQ(Order(all), (std::vector<win::HWND>{menuWindow, b, a, panelWindow, area}));

    win::BringWindowToTop(area);
    // The menu's window keeps its place; the pop-ups keep their order.
    EXPECT_EQ(Order(all), (std::vector<win::HWND>{menuWindow, panelWindow, area, b, a}));

    // A pop-up brought up afterwards goes to the top as usual.
    win::BringWindowToTop(a);
    EXPECT_EQ(Order(all).front(), a);

    RemoveHotspots(14000, 0);
}

// A control's window comes to the top for the focus, unless it is the game
// area's: raised, that would bury the pop-ups over it (the tackle box under
// the view when the focus moves to the control panel).
TEST_F(Popups, AControlOfTheGameAreaLeavesThePopupsOverIt) {
    win::HWND a = Popup("A", 0, 100);
    win::HWND b = Popup("B", 0, 200);
    win::HWND area = gMainWindow.childWindow;
    WindowedBuffer areaBuffer(area), popupBuffer(a);
    GSInterface owner;
    GSIButton onArea(&owner, GSIBTN_USER, nullptr), onPopup(&owner, GSIBTN_USER, nullptr);
    onArea.id = 22010;
    onArea.buffer = &areaBuffer;
    onPopup.id = 26506;
    onPopup.buffer = &popupBuffer;
    for (GSIButton* button : {&onArea, &onPopup}) {
        button->flags |= GSHS_BUTTON;
        ASSERT_EQ(AddHotspot(button), 1);
    }
    const std::vector<win::HWND> all{a, b, area};
    ASSERT_EQ(Order(all), (std::vector<win::HWND>{b, a, area}));
    BringControlWindowToTop(22010);
    EXPECT_EQ(Order(all), (std::vector<win::HWND>{b, a, area}));
    BringControlWindowToTop(26506);
    EXPECT_EQ(Order(all), (std::vector<win::HWND>{a, b, area}));
    RemoveHotspots(22010, 0);
    RemoveHotspots(26506, 0);
}

TEST_F(Popups, TheProgramMenuBarStaysAboveTheGameAreaAndThePopups) {
    win::HWND barWindow = Window("Bar", 0, 0, 640, 20);
    ProgramMenuBar bar(barWindow);

    win::HWND a = Popup("A", 0, 100);
    win::HWND b = Popup("B", 0, 200);
    win::HWND area = gMainWindow.childWindow;
    const std::vector<win::HWND> all{barWindow, a, b, area};
    // New pop-ups open under the bar.
    ASSERT_EQ(Order(all), (std::vector<win::HWND>{barWindow, b, a, area}));
    win::BringWindowToTop(area);
    EXPECT_EQ(Order(all), (std::vector<win::HWND>{barWindow, area, b, a}));
}

// ---- dragging -------------------------------------------------------------------------------

TEST_F(Popups, TheHandleDragsThePopupAndTheReleaseSavesItsPlace) {
    // Three controls of one group; the lowest id (60) is the handle.
    std::vector<std::unique_ptr<GSIButton>> owned;
    gsi::Interface file;
    file.animName = "ui.gsa";
    const GSRect rects[] = {{0, 0, 20, 10}, {0, 10, 20, 10}, {20, 0, 20, 20}};
    const u32 ids[] = {61, 60, 62};
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<GSIUserButton>(nullptr, GSIBTN_USER, nullptr));
        GSIButton* b = owned.back().get();
        b->id = ids[i];
        b->x = rects[i].x;
        b->y = rects[i].y;
        b->width = rects[i].width;
        b->height = rects[i].height;
        b->tag = 0;
        file.buttons.push_back(b);
    }
    std::string error;
    ASSERT_TRUE(gsi::WriteGsi(dir.Host("drag.gsi"), file, &error)) << error;
    SetClient(600, 400);  // the client area lies on the screen, so the cursor clip is all of it
    OpenPopupInterface("drag.gsi", nullptr, nullptr, nullptr);
    GSHotspot* handle = FindHotspot(60, 0);
    ASSERT_NE(handle, nullptr);
    win::HWND window = handle->buffer->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(win::GetPropA(window, "PickupID"), reinterpret_cast<win::HANDLE>(60));
    EXPECT_NE(handle->eventCallback, nullptr);
    EXPECT_EQ(FindHotspot(61, 0)->eventCallback, nullptr);
    EXPECT_EQ(FindHotspot(62, 0)->eventCallback, nullptr);

    win::RECT unclipped{};
    win::GetClipCursor(&unclipped);
    const win::POINT start = At(window);
    win::POINT grip{start.x + 5, start.y + 15};
    win::ClientToScreen(gApp.mainWindow, &grip);
    win::SetCursorPos(grip.x, grip.y);

    // A press on the handle starts the drag with the cursor kept in the client area.
    gInput.buffer = handle->buffer;
    gInput.mouseX = 5;
    gInput.mouseY = 15;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_PRESSED;
    ProcessHotspots(0);
    ASSERT_EQ(gHotspots.active, &gPopupHotspot);
    win::RECT clip{}, client{};
    win::GetClipCursor(&clip);
    win::GetClientRect(gApp.mainWindow, &client);
    win::POINT corner{0, 0};
    win::ClientToScreen(gApp.mainWindow, &corner);
    EXPECT_EQ(clip.left, corner.x);
    EXPECT_EQ(clip.top, corner.y);
    EXPECT_EQ(clip.right - clip.left, client.right);
    EXPECT_EQ(clip.bottom - clip.top, client.bottom);

    // While the button is down the window follows the cursor.
    win::SetCursorPos(grip.x + 30, grip.y + 20);
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    ProcessHotspots(0);
    const win::POINT moved{start.x + 30, start.y + 20};
    EXPECT_EQ(Xy(At(window)), Xy(moved));

    // The release ends the drag and saves the place for the normal layout.
    win::SetCursorPos(grip.x + 60, grip.y + 60);
    gInput.left = 0;
    ProcessHotspots(0);
    EXPECT_EQ(Xy(At(window)), Xy(moved));
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(FindHotspot(kPopupDragHotspotId, 0), nullptr);
    win::GetClipCursor(&clip);
    EXPECT_EQ(clip.right - clip.left, unclipped.right - unclipped.left);
    EXPECT_EQ(clip.bottom - clip.top, unclipped.bottom - unclipped.top);
    const std::string record = Ini(kPopupInfoSection, "drag");
    EXPECT_EQ(record.substr(0, record.rfind(',', record.rfind(',') - 1)), Xy(moved) + "," + Xy(moved));

    // The system move command drags too.
    EXPECT_EQ(win::SendMessageA(window, win::WM_SYSCOMMAND, win::SC_MOVE, 0), 0);
    EXPECT_EQ(gHotspots.active, &gPopupHotspot);
    ProcessHotspots(0);  // the button is up: the drag ends at once
    EXPECT_EQ(gHotspots.active, nullptr);

    // Closing gives the handle its own events back.
    ClosePopupInterface(60);
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_EQ(Ini(kPopupInfoSection, "drag"), record);
}

TEST_F(Popups, ADragEndsWhenItsWindowGoesAway) {
    win::HWND window = Popup("Gone", 10, 10);
    BeginPopupDrag(window);
    ASSERT_EQ(gHotspots.active, &gPopupHotspot);
    GSWindow::Destroy(window);
    EXPECT_EQ(gHotspots.active, nullptr);
    EXPECT_EQ(FindHotspot(kPopupDragHotspotId, 0), nullptr);
}

// ---- the saved-game chunk ------------------------------------------------------------------

std::vector<std::string> Keys() {
    std::vector<std::string> out;
    if (char* keys = GetIniString(kPopupInfoSection, nullptr, nullptr, nullptr)) {
        for (const char* k = keys; *k != 0; k += std::strlen(k) + 1) out.emplace_back(k);
        MemFree(keys);
    }
    return out;
}

// Appends a chunk string: its bytes, then a NUL unless left out.
void Str(std::vector<u8>* out, const std::string& text, bool nul = true) {
    out->insert(out->end(), text.begin(), text.end());
    if (nul) out->push_back(0);
}

// The chunk as a saved game holds it: a u16 count, then the strings.
std::vector<u8> Chunk(u16 count, const std::vector<std::string>& strings) {
    std::vector<u8> out{static_cast<u8>(count), static_cast<u8>(count >> 8)};
    for (const std::string& s : strings) Str(&out, s);
    return out;
}

bool Read(std::vector<u8> bytes, i64 available = -1) {
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    return ReadPopupPlacements(&stream, available >= 0 ? static_cast<u32>(available) : static_cast<u32>(bytes.size()));
}

TEST_F(Popups, PlacementsGoThroughTheSavedGameChunkAndPlaceThePopups) {
    win::HWND window = Popup("Chunked", 10, 10);
    Put(kPopupInfoSection, "NavMap", "1,2,3,4,5,6");
    Put(kPopupInfoSection, "Chunked", "0,0,120,130,0,0");
    Put(kPopupInfoSection, "Odd_name.2", "-1,-2");
    // Too long for the reader to take whole: kept out of the chunk.
    Put(kPopupInfoSection, "Wide", std::string(kPopupChunkStringMax + 1, '1').c_str());
    std::vector<u8> bytes(4096);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(WritePopupPlacements(&out));
    bytes.resize(out.GetPosition());
    const std::vector<u8> head{3, 0, 'N', 'a', 'v', 'M', 'a', 'p', 0, '1', ',', '2'};
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 12), head);
    EXPECT_EQ(bytes, Chunk(3, {"NavMap", "1,2,3,4,5,6", "Chunked", "0,0,120,130,0,0", "Odd_name.2", "-1,-2"}));

    Put(kPopupInfoSection, nullptr, nullptr);
    win::SetWindowPos(window, nullptr, 10, 10, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    ASSERT_TRUE(Keys().empty());
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"NavMap", "Chunked", "Odd_name.2"}));
    EXPECT_EQ(Ini(kPopupInfoSection, "NavMap"), "1,2,3,4,5,6");
    EXPECT_EQ(Ini(kPopupInfoSection, "Odd_name.2"), "-1,-2");
    EXPECT_EQ(Xy(At(window)), "120,130");  // placed again after reading
    EXPECT_EQ(Ini(kPopupInfoSection, "Chunked"), "120,130,120,130,0,0");

    // An empty section is a chunk of count 0.
    Put(kPopupInfoSection, nullptr, nullptr);
    bytes.assign(16, 0xEE);
    MemRWStream empty(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(WritePopupPlacements(&empty));
    EXPECT_EQ(empty.GetPosition(), 2u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(Popups, AHostileChunkWritesOnlyWellFormedEntries) {
    const std::string longest(kPopupChunkStringMax, 'k');
    const std::string tooLong(kPopupChunkStringMax + 1, 'k');
    std::vector<u8> cut = Chunk(2, {"Good", "1,2", "Bad"});
    Str(&cut, "123", false);  // the chunk ends before the NUL
    // A field that fills the bound ends there: the 64-byte key's NUL is read
    // as its (empty) value, and the 64-byte value is followed straight by
    // the next key.
    std::vector<u8> bound = Chunk(4, {longest, "1", tooLong, "Value"});
    Str(&bound, std::string(kPopupChunkStringMax + 1, '1'), false);
    Str(&bound, "After");
    Str(&bound, "3");
    // An entry in length-byte form is no key of the chunk.
    const std::vector<u8> lengthBytes{1, 0, 6, 'N', 'a', 'v', 'M', 'a', 'p', 3, '1', ',', '2', 0, 0};
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        i64 available;  // -1: all of them
        bool ok;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"a count beyond what remains", Chunk(5000, {"Good", "1"}), -1, false, {}},
        {"a count of two-byte entries one byte short", Chunk(2, {"", "", "", ""}), 5, false, {}},
        {"a string running past the end", cut, -1, false, {}},
        {"a chunk longer than it is said to be", Chunk(1, {"Good", "1,2"}), 9, false, {}},
        {"too short for its count", std::vector<u8>{1}, -1, false, {}},
        {"keys and values outside their characters",
         Chunk(8, {"Good", "1,2", "a=b", "1", "sec]", "1", "x y", "1", "Val", "12a", "Semi", "1;2", "", "1",
                   "Empty", ""}),
         -1, true, {"Good"}},
        {"lengths at and past the bound", bound, -1, true, {longest, "After"}},
        {"the length-byte form", lengthBytes, -1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kPopupInfoSection, nullptr, nullptr);
        EXPECT_EQ(Read(c.bytes, c.available), c.ok);
        EXPECT_EQ(Keys(), c.keys);
    }
    MemRWStream none;
    EXPECT_FALSE(ReadPopupPlacements(&none, 10));  // a closed stream
    EXPECT_FALSE(ReadPopupPlacements(nullptr, 10));
}

}  // namespace
