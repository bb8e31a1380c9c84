// Screens, dialogs and pop-ups on the headless main window: the interface
// class's button types, loading with and without a buffer of its own, the
// full-screen interface with its loop, palette and screen id, the modal
// dialog runner (centring, Esc, results, closing), pop-up placement and
// window shapes, closing pop-ups by a control, and the interface windows
// hidden and shown again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gameinterface.h"
#include "app/mainwin_fixture.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/ibutton.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/lasterror.h"
#include "gsa/gsa_writer.h"
#include "gsi/gsi_writer.h"
#include "palette/pal_writer.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/kernel.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

using namespace mainwintest;

namespace {

const Listed kSoftware{0, 0, kWin, 0};

// One control of a screen file.
struct Control {
    // MakeControl picks the widget class by this value and also hands the number to the
    // constructor, so a value with no case of its own still ends up in the file.
    u32 type;
    u32 id;
    i32 x, y, w, h;
    // Zero by default, so the brace lists in the tests can stop at the height. GSHS_ENTER is the
    // flag they set most, and it decides which button gets the pointer when the screen opens.
    u32 flags = 0;
};

// The library's own classes make the records; the flags are set as given
// (the widgets' constructors add bits that would make the reader load texts).
std::unique_ptr<GSIButton> MakeControl(const Control& c) {
    // All three constructor pointers are null because the object is only a record for the writer;
    // it never joins an interface here.
    std::unique_ptr<GSIButton> b;
    switch (c.type) {
        case GSIBTN_LISTBOX: b = std::make_unique<MyStringListBox>(nullptr, c.type, nullptr); break;
        case GSIBTN_SCROLLBAR: b = std::make_unique<MyScrollBar>(nullptr, c.type, nullptr); break;
        case GSIBTN_TEXTENTRY: b = std::make_unique<MyEditButton>(nullptr, c.type, nullptr); break;
        case GSIBTN_TOGGLE:
        // This type is built as a toggle button, matching what the loading test expects back from
        // LoadInterface.
        case GSIBTN_LIBRARY_TYPES: b = std::make_unique<GSIToggleButton>(nullptr, c.type, nullptr); break;
        case GSIBTN_PUSH:
        case GSIBTN_AUTOREPEAT: b = std::make_unique<GSIPushButton>(nullptr, c.type, nullptr); break;
        // Unknown numbers come here too, for example 8, 64 and 68, so a test can write a file that
        // the loader has to refuse.
        default: b = std::make_unique<GSIUserButton>(nullptr, c.type, nullptr); break;
    }
    // These fields are assigned after construction so that they replace whatever the constructor
    // put there, and the file then holds just what the test asked for.
    b->id = c.id;
    b->x = c.x;
    b->y = c.y;
    b->width = c.w;
    b->height = c.h;
    b->flags = c.flags;
    b->tag = 0;
    return b;
}

// The longest dialog in these tests ends on frame 3, so a count of 100 is far beyond normal
// running and still ends quickly.
inline constexpr i32 kRunawayFrames = 100;
// Differs from every result the tests expect, so a dialog stopped by the frame limit fails its
// check on DialogResult.
inline constexpr i32 kRunawayResult = -12345;

// What the fakes saw.
struct Seen {
    std::vector<std::pair<u32, u32>> events;  // (control id, argument) reaching the handler
    std::vector<std::pair<i32, i32>> cursors;
    std::vector<GSBuffer*> drawnOnView;
    i32 hallOfFameClosed = 0;
    // Raised before onFrame is called, so the first frame is number 1 and a test can use 0 to mean
    // no frame at all.
    i32 frames = 0;
    std::function<void(i32 frame)> onFrame;
    // Tests look at a dialog from here, because its window and interface are already gone when
    // RunDialogInterface returns.
    std::function<void(ProgInterface*, const char*)> onInit;
    std::vector<std::string> inits;
};
// Set in SetUp and null again at the end of TearDown. The callbacks use it unchecked, so it has to
// be set before a hook can run.
Seen* gSeen = nullptr;

// Records and does nothing else. An interface that closes shows up as the pair
// (kInterfaceClosingId, 0), which is how the tests count closing notices.
u32 Handler(u32 id, u32 argument) {
    gSeen->events.emplace_back(id, argument);
    return 0;
}
// The name is stored before onInit runs, so inits also tells a test whether an initialiser ran
// when it gave no onInit.
void Init(ProgInterface* iface, const char* name) {
    gSeen->inits.push_back(name);
    if (gSeen->onInit) gSeen->onInit(iface, name);
}

// Walks the global list, not one interface's group, so a result of 0 means that no interface has
// left a control behind.
i32 CountHotspots() {
    i32 n = 0;
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) ++n;
    return n;
}

// Starts a headless main window for each test, replaces the game's hooks with recorders and offers
// helpers that write screen files and size the window. Tests drive dialogs through seen.onInit,
// which runs as a dialog opens, and seen.onFrame, which runs at the start of each frame.
class Screens : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The interface, loop and screen globals outlive a single test, so they are reset before
        // StartUp builds on them.
        ResetInterfaceGlobals();
        ResetProgramLoops();
        ResetScreensForTesting();
        SetLastErr(0);
        StartUp({kSoftware});
        // A failure here skips the test body but not TearDown, which therefore must cope with
        // gSeen still being null.
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        gSeen = &seen;
        gAppWorldHooks.SetGameCursor = [](i32 kind, i32 value) {
            gSeen->cursors.emplace_back(kind, value);
            return 0;
        };
        gAppWorldHooks.DrawInterfaceOn3DView = [](GSBuffer* buffer, i32, i32) { gSeen->drawnOnView.push_back(buffer); };
        gAppCareerHooks.CloseHallOfFame = [] { ++gSeen->hallOfFameClosed; };
        // The order matters: count the frame, apply the limit, then call the test. With a limit of
        // 100 the first forced end comes on frame 101.
        RunTestMediaLoop().onJoystickPoll = [] {  // once at each frame's start
            ++gSeen->frames;
            // A dialog that does not end fails its test instead of hanging it.
            if (gSeen->frames > kRunawayFrames) EndDialogInterface(nullptr, kRunawayResult);
            if (gSeen->onFrame) gSeen->onFrame(gSeen->frames);
        };
    }
    void TearDown() override {
        // The resets run while gSeen and the hooks are still in place, so a callback they set off
        // would still find its target.
        ResetScreensForTesting();
        ResetProgramLoops();
        gAppWorldHooks = AppWorldHooks{};
        gAppCareerHooks = AppCareerHooks{};
        // The menu bar test points this at a bar on its own stack, so it must not carry over into
        // another test.
        gProgramMenu = nullptr;
        gSeen = nullptr;
        MainWindowTest::TearDown();
    }

    // Writes the controls in the order given, which matters because some tests depend on which
    // control comes first in the file. A failed write ends only this helper; the calling test goes
    // on with its failure recorded.
    void WriteScreen(const std::string& name, const std::vector<Control>& controls, const char* anim = "ui.gsa") {
        // The file structure holds bare pointers, so this vector keeps the buttons alive until
        // WriteGsi has finished.
        std::vector<std::unique_ptr<GSIButton>> owned;
        gsi::Interface file;
        file.animName = anim;
        for (const Control& c : controls) {
            owned.push_back(MakeControl(c));
            file.buttons.push_back(owned.back().get());
        }
        std::string error;
        ASSERT_TRUE(gsi::WriteGsi(dir.Host(name), file, &error)) << error;
    }

    // The main window's client size, which dialogs and pop-ups centre on.
    static std::pair<i32, i32> Client() {
        win::RECT r{};
        win::GetClientRect(gApp.mainWindow, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    // Makes the main window's client area that size.
    static void SetClient(i32 w, i32 h) {
        win::RECT outer{}, client{};
        win::GetWindowRect(gApp.mainWindow, &outer);
        win::GetClientRect(gApp.mainWindow, &client);
        // The frame's share is the outer size less the client size. If the outer width is 656 and
        // the client width 640, dw is 16, and asking for 800 sets an outer width of 816. A client
        // rectangle starts at 0, so its right edge is its width.
        const i32 dw = (outer.right - outer.left) - client.right;
        const i32 dh = (outer.bottom - outer.top) - client.bottom;
        // The two flags make Windows ignore the zero position and the null window order, so only
        // the size changes.
        win::SetWindowPos(gApp.mainWindow, nullptr, 0, 0, w + dw, h + dh, win::SWP_NOMOVE | win::SWP_NOZORDER);
    }

    Seen seen;
};

// ---- the interface class and loading ---------------------------------------------------------

TEST_F(Screens, MakesEachButtonTypeItKnowsAndRefusesAFileWithAnyOther) {
    // Pairs a type number with a test for the class the loader should have built for it.
    struct Case {
        u32 type;
        bool (*is)(GSHotspot*);
    };
    const Case cases[] = {
        {GSIBTN_USER, [](GSHotspot* h) { return dynamic_cast<GSIUserButton*>(h) != nullptr; }},
        {GSIBTN_PUSH, [](GSHotspot* h) { return dynamic_cast<GSIPushButton*>(h) != nullptr; }},
        {GSIBTN_TOGGLE, [](GSHotspot* h) { return dynamic_cast<GSIToggleButton*>(h) != nullptr; }},
        {GSIBTN_AUTOREPEAT, [](GSHotspot* h) { return dynamic_cast<GSIPushButton*>(h) != nullptr; }},
        {GSIBTN_LIBRARY_TYPES, [](GSHotspot* h) { return dynamic_cast<GSIToggleButton*>(h) != nullptr; }},
        {GSIBTN_LISTBOX, [](GSHotspot* h) { return dynamic_cast<MyStringListBox*>(h) != nullptr; }},
        {GSIBTN_SCROLLBAR, [](GSHotspot* h) { return dynamic_cast<MyScrollBar*>(h) != nullptr; }},
        {GSIBTN_TEXTENTRY, [](GSHotspot* h) { return dynamic_cast<MyEditButton*>(h) != nullptr; }},
    };
    std::vector<Control> controls;
    // Ids run from 10 to 17 and the 16 wide controls stand 20 apart, so each type can be found by
    // its own id and none overlap.
    for (u32 i = 0; i < std::size(cases); ++i) controls.push_back({cases[i].type, 10 + i, 20 * static_cast<i32>(i), 0, 16, 16});
    WriteScreen("types.gsi", controls);
    ProgInterface* iface = LoadInterface("types.gsi", kInterfaceAtOrigin, nullptr);
    ASSERT_NE(iface, nullptr);
    for (u32 i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].type);
        // A zero as the second argument leaves the group open: the control is found although it
        // belongs to the interface's group.
        GSHotspot* h = FindHotspot(10 + i, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(cases[i].is(h));
        // Push and auto-repeat share a class, as do the two toggle types, so the class alone would
        // not show that the number survived loading.
        EXPECT_EQ(h->type, cases[i].type);
    }
    // The interface class gives no name or help text for these types, and callers get null.
    EXPECT_EQ(iface->ButtonTypeName(GSIBTN_PUSH), nullptr);
    EXPECT_EQ(iface->ButtonTypeHelp(GSIBTN_LISTBOX), nullptr);
    delete iface;
    EXPECT_EQ(CountHotspots(), 0);

    // A valid button comes before the bad one, so the refusal comes when a control may already
    // have been made. The count of 0 below shows that none stays in the list.
    for (const u32 bad : {8u, 64u, 68u}) {
        SCOPED_TRACE(bad);
        // Cleared in each round, so that the 11 read below comes from this load and not from the
        // round before.
        SetLastErr(0);
        WriteScreen("bad.gsi", {{GSIBTN_PUSH, 1, 0, 0, 10, 10}, {bad, 2, 10, 0, 10, 10}});
        EXPECT_EQ(LoadInterface("bad.gsi", kInterfaceOwnBuffer, Handler), nullptr);
        EXPECT_EQ(GetLastErr(), 11);
        EXPECT_EQ(CountHotspots(), 0);
    }
}

// Loads the same file three ways. Without kInterfaceOwnBuffer the controls draw into the current
// buffer; with it the interface gets a 3D buffer cut to its bounds. In each case deleting the
// interface has to leave the current buffer as it was.
TEST_F(Screens, LoadsWithTheSharedBufferOrOneOfItsOwnAndTheHandlerOnEveryControl) {
    // Bounds 40..140 x 30..100.
    WriteScreen("panel.gsi", {{GSIBTN_PUSH, 300, 40, 30, 100, 50, GSHS_ENTER}, {GSIBTN_PUSH, 310, 60, 90, 20, 10}});
    struct Case {
        u32 flags;
        bool own;
    };
    for (const Case c : {Case{kInterfaceAtOrigin, false}, Case{kInterfaceOwnBuffer | kInterfaceAtOrigin, true},
                         Case{kInterfaceOwnBuffer, true}}) {
        SCOPED_TRACE(c.flags);
        // Taken before loading, as this is the buffer a shared load must adopt and the one that
        // must be current again after the delete.
        GSBuffer* const current = GSBuffer::GetCurrent();
        ProgInterface* iface = LoadInterface("panel.gsi", c.flags, Handler);
        ASSERT_NE(iface, nullptr);
        i32 x = -1, y = -1, w = 0, h = 0;
        iface->GetBounds(&x, &y, &w, &h);
        // The corner is 0, 0 in the last case too, where kInterfaceAtOrigin is not given: an
        // interface with its own buffer is moved to the origin anyway.
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // The right edge is the larger of 40 + 100 and 60 + 20, so 140 - 40 = 100. The bottom is
        // the larger of 30 + 50 and 90 + 10, so 100 - 30 = 70.
        EXPECT_EQ(w, 100);
        EXPECT_EQ(h, 70);
        EXPECT_EQ(iface->ownsBuffer, c.own ? 1 : 0);
        if (c.own) {
            auto* own = dynamic_cast<GS3DBuffer*>(iface->buffer);
            ASSERT_NE(own, nullptr);
            EXPECT_NE(iface->buffer, static_cast<GSBuffer*>(gMainWindow.mainBuffer));
            EXPECT_EQ(own->width, 100);
            EXPECT_EQ(own->height, 70);
            EXPECT_NE(own->drawFlags & GSBUF_DIRTY, 0u);
            EXPECT_EQ(own->window, nullptr);  // bound only when a window shows it
        } else {
            EXPECT_EQ(iface->buffer, current);
        }
        // The group is named after one of its controls, which all share the buffer and handler.
        ASSERT_NE(FindHotspot(iface->id, 0), nullptr);
        EXPECT_EQ(FindHotspot(iface->id, 0)->group, iface->id);
        i32 controls = 0;
        for (GSHotspot* hs = gHotspots.head; hs != nullptr; hs = hs->next) {
            ++controls;
            EXPECT_EQ(hs->group, iface->id);
            EXPECT_EQ(hs->buffer, iface->buffer);
            EXPECT_EQ(hs->notifyCallback, &Handler);
        }
        // Guards the loop above, which would pass without checking anything if the list were
        // empty.
        EXPECT_EQ(controls, 2);
        delete iface;
        EXPECT_EQ(CountHotspots(), 0);
        EXPECT_EQ(GSBuffer::GetCurrent(), current);
    }
    // The palette window that gave the own buffers their surfaces stays hidden.
    win::HWND holder = PaletteHolderWindow();
    ASSERT_NE(holder, nullptr);
    char title[32] = {};
    win::GetWindowTextA(holder, title, sizeof title);
    EXPECT_STREQ(title, "PalHolder");
    EXPECT_FALSE(win::IsWindowVisible(holder));
    // Asking again gives the same window, so there is one holder and not one per call.
    EXPECT_EQ(PaletteHolderWindow(), holder);
}

// The animation lies only in the art directory and the screen file names it without a path, so it
// can be found only if the loader changes directory. The old directory must come back after a
// failed load as well as a good one.
TEST_F(Screens, LoadsBesideItsOwnDirectoryAndRestoresTheCurrentOne) {
    gsa::Anim anim;
    anim.width = 8;
    anim.height = 8;
    gsa::Frame frame;
    frame.width = 4;
    frame.height = 4;
    anim.frames.push_back(frame);
    anim.tags = {{0, 1}};
    dir.MakeDir("art");
    ASSERT_TRUE(gsa::WriteGsa(dir.Host("art/ui.gsa"), anim));
    WriteScreen("art/menu.gsi", {{GSIBTN_PUSH, 5, 0, 0, 10, 10}});
    char before[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(sizeof before, before);

    ProgInterface* iface = LoadInterface("art\\menu.gsi", kInterfaceAtOrigin, nullptr);
    ASSERT_NE(iface, nullptr);
    EXPECT_NE(iface->anim, nullptr);  // found only from the interface's directory
    char after[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
    delete iface;

    // The failing path has its own chance to leave the process in the wrong directory, which would
    // break every later relative path.
    EXPECT_EQ(LoadInterface("art\\missing.gsi", kInterfaceOwnBuffer, Handler), nullptr);
    win::GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(CountHotspots(), 0);
}

// The controls' cursor requests reach the game's cursor with their priority;
// the all-ones priority arrives as -1, the one that resets the cursor's.
TEST_F(Screens, ControlCursorRequestsReachTheGameCursorWithTheirPriority) {
    // Connects the library's SetGameCursor to the app's hook table, where the fixture has put its
    // recorder.
    wiring::WireApplibFromApp();
    // Drops earlier requests, so the comparison below sees just the two made here.
    seen.cursors.clear();
    SetGameCursor(-4, 321);
    SetGameCursor(1, 0xFFFFFFFFu);
    EXPECT_EQ(seen.cursors, (std::vector<std::pair<i32, i32>>{{-4, 321}, {1, -1}}));
}

// ---- the full-screen interface -------------------------------------------------------------

TEST_F(Screens, ShowInterfaceSwitchesTheLoopTakesThePaletteAndNamesTheScreen) {
    std::vector<pal::Colour> colours(256);
    // The three channels differ, so a swap of red and blue on the way from file to screen would
    // show.
    colours[100] = {10, 20, 30, 0};
    ASSERT_TRUE(pal::WritePalette(dir.Host("title.pal"), colours));
    // The lowest id, 700, is neither first nor last in the file, so the check on CurrentScreenId
    // cannot pass by taking a control by its file position.
    WriteScreen("title.gsi", {{GSIBTN_PUSH, 720, 0, 0, 50, 20},
                              {GSIBTN_PUSH, 700, 60, 0, 50, 20, GSHS_ENTER},
                              {GSIBTN_PUSH, 710, 0, 40, 50, 20}});
    ProgramLoop titleLoop;
    ProgramLoop nextLoop;
    ProgInterface* seenInInit = nullptr;
    seen.onInit = [&](ProgInterface* iface, const char*) { seenInInit = iface; };
    // A key left from before the screen opened. The queue must be empty afterwards, or the new
    // screen would act on a key meant for the old one.
    QueueKeyEvent(KEYQUEUE_PRESS | 'A');

    ShowInterface("title.gsi", Handler, Init, &titleLoop);
    ASSERT_NE(CurrentInterface, nullptr);
    EXPECT_EQ(CurrentLoop, &titleLoop);
    EXPECT_EQ(seenInInit, CurrentInterface);
    // The initialiser gets the file name as it was passed in, extension included.
    EXPECT_EQ(seen.inits, std::vector<std::string>{"title.gsi"});
    EXPECT_EQ(seen.hallOfFameClosed, 1);
    EXPECT_EQ(CurrentInterface->buffer, static_cast<GSBuffer*>(gMainWindow.mainBuffer));
    EXPECT_EQ(gMainWindow.displayMode, kModeScreens);
    // The last control of the group's run: the lowest id.
    EXPECT_EQ(CurrentScreenId, 700u);
    // The palette named after the file went to the screen, its copy and the loop.
    ASSERT_NE(gMainWindow.mainBuffer->palette, nullptr);
    EXPECT_EQ(gMainWindow.mainBuffer->palette->entries[100].red, 10);
    EXPECT_EQ(gMainWindow.mainBuffer->palette->entries[100].blue, 30);
    EXPECT_EQ(ScreenPalette().entries[100].green, 20);
    EXPECT_TRUE(titleLoop.palettePending);
    EXPECT_EQ(titleLoop.palette.entries[100].red, 10);
    EXPECT_EQ(GetFocusId(), 700u);  // the Enter button took the mouse
    EXPECT_EQ(QueuedKeyEvents(), 0);

    // No name: the screen closes (its screen control hears it once) and only the loop changes.
    ShowInterface(nullptr, Handler, Init, &nextLoop);
    EXPECT_EQ(seen.events, (std::vector<std::pair<u32, u32>>{{kInterfaceClosingId, 0}}));
    EXPECT_EQ(CurrentInterface, nullptr);
    EXPECT_EQ(CurrentScreenId, 0u);
    EXPECT_EQ(CurrentLoop, &nextLoop);
    EXPECT_EQ(CountHotspots(), 0);
    // Still 1 from the first screen: with no interface there is nothing to initialise, so Init is
    // not called.
    EXPECT_EQ(seen.inits.size(), 1u);

    // A missing file leaves no screen.
    ShowInterface("nothing.gsi", Handler, Init, &titleLoop);
    EXPECT_EQ(CurrentInterface, nullptr);
    EXPECT_EQ(CurrentScreenId, 0u);
    // The loop changes even though the file could not be loaded, so a caller cannot take the new
    // loop as proof that a screen is up.
    EXPECT_EQ(CurrentLoop, &titleLoop);
    EXPECT_EQ(seen.inits.size(), 1u);
}

// ---- modal dialogs ---------------------------------------------------------------------------

TEST_F(Screens, ADialogIsCentredAndRunsUntilEscOrAResult) {
    SetClient(640, 480);
    // The centring numbers below depend on this size, so a window that refused it should fail here
    // and not in the arithmetic.
    ASSERT_EQ(Client(), std::make_pair(640, 480));
    // The second button lies inside the first, so the bounds are those of the first: 300 by 100.
    WriteScreen("ask.gsi", {{GSIBTN_PUSH, 900, 10, 20, 300, 100}, {GSIBTN_PUSH, 901, 10, 20, 40, 20, GSHS_ENTER}});
    struct Case {
        const char* name;
        bool esc;         // Esc arrives on the first frame
        i32 endFrame;     // the frame whose step sets the result (0: none)
        i32 result;
        i32 frames;
    };
    const Case cases[] = {
        {"Esc, no result", true, 0, DIALOG_RESULT_PENDING, 1},
        {"result on frame 3", false, 3, 7, 3},
        {"result 0", false, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame count starts again from 0, which endFrame and frames in the table rely on.
        seen = Seen{};
        win::HWND window = nullptr;
        GSRect placed{};
        i32 depthInside = -1;
        // Neither 0 nor 1, so an initialiser that never ran is told apart from a window without
        // the property.
        std::intptr_t isDialog = -1;
        std::string running;
        seen.onInit = [&](ProgInterface* iface, const char*) {
            window = iface->buffer->GetWindow();
            GSWindow::GetClientRectInParent(window, &placed);
            depthInside = DialogDepth;
            isDialog = reinterpret_cast<std::intptr_t>(win::GetPropA(window, "IsDialog"));
            running = RunningDialogName() != nullptr ? RunningDialogName() : "";
            // Queued while the dialog is opening, so the key is already waiting when frame 1
            // begins.
            if (c.esc) QueueKeyEvent(KEYQUEUE_PRESS | 27);
        };
        seen.onFrame = [&](i32 frame) {
            // Frames count from 1, so the Esc case with its endFrame of 0 never sets a result.
            if (frame == c.endFrame) EndDialogInterface(nullptr, c.result);
        };
        RunDialogInterface("ask.gsi", Handler, Init, nullptr);

        EXPECT_EQ(placed.x, 170);  // 0 + (640 - 300) / 2
        EXPECT_EQ(placed.y, 190);  // 0 + (480 - 100) / 2
        EXPECT_EQ(placed.width, 300);
        EXPECT_EQ(depthInside, 1);
        EXPECT_EQ(isDialog, 1);
        EXPECT_EQ(running, "ask.gsi");
        // The frame that sets the result is also the last: a result set on frame 3 gives a count
        // of 3, not 4.
        EXPECT_EQ(seen.frames, c.frames);
        // Esc leaves the pending value in place, so callers can tell it from an answer. A result
        // of 0 is a real answer and ends the dialog like the others.
        EXPECT_EQ(DialogResult, c.result);
        EXPECT_EQ(DialogDepth, 0);
        EXPECT_FALSE(win::IsWindow(window));
        EXPECT_EQ(RunningDialogName(), nullptr);
        EXPECT_EQ(CountHotspots(), 0);
        // Only the first control hears the close.
        EXPECT_EQ(seen.events, (std::vector<std::pair<u32, u32>>{{kInterfaceClosingId, 0}}));
        // The first cursor request of a dialog is for the arrow, whatever requests follow.
        EXPECT_EQ(seen.cursors.front(), std::make_pair(GSCURSOR_ARROW, 0));
    }
}

// The Enter button gets the pointer when a dialog opens; an editor that the
// initialiser made active keeps the keys through that, and frames later.
TEST_F(Screens, AnEditorTheInitialiserActivatesKeepsTheKeysWhenTheEnterButtonGetsThePointer) {
    SetClient(640, 480);
    WriteScreen("name.gsi", {{GSIBTN_PUSH, 900, 10, 20, 300, 100},
                             {GSIBTN_TEXTENTRY, 902, 20, 20, 200, 24, GSHS_TRACK},
                             {GSIBTN_PUSH, 901, 10, 60, 40, 20, GSHS_ENTER}});
    // The second round is the control: with nothing activated the editor must not be active on
    // frame 3, so the first round's result is due to the initialiser.
    for (const bool activates : {true, false}) {
        SCOPED_TRACE(activates ? "the editor activated" : "nothing activated");
        seen = Seen{};
        // Declared outside the initialiser, so the memory given to SetEditBuffer lasts until the
        // dialog has closed.
        char text[16] = "";
        u32 activeAtFrame3 = 0;
        seen.onInit = [&](ProgInterface*, const char*) {
            auto* editor = dynamic_cast<MyEditButton*>(FindHotspot(902, 0));
            // Leaves only this lambda when it fails; the dialog still runs and ends on frame 3.
            ASSERT_NE(editor, nullptr);
            editor->style |= GSEDIT_EDITING;
            SetEditBuffer(902, text, sizeof text);
            if (activates) SetActiveHotspot(902, 0);
        };
        seen.onFrame = [&](i32 frame) {
            // Waiting until frame 3 gives the pointer's move to the Enter button time to take the
            // keys away, if it were going to.
            if (frame != 3) return;
            activeAtFrame3 = gHotspots.active != nullptr ? gHotspots.active->id : 0;
            EndDialogInterface(nullptr, 1);
        };
        RunDialogInterface("name.gsi", Handler, Init, nullptr);
        EXPECT_EQ(activeAtFrame3 == 902, activates);
        EXPECT_EQ(DialogResult, 1);
    }
}

TEST_F(Screens, ADialogCentresWithSignedDivisionAndAMissingFileRunsNoFrame) {
    SetClient(640, 480);
    // 700 wide over 640: (640 - 700) / 2 = -30, toward zero.
    WriteScreen("wide.gsi", {{GSIBTN_PUSH, 1, 0, 0, 701, 101}});
    GSRect placed{};
    seen.onInit = [&](ProgInterface* iface, const char*) {
        GSWindow::GetClientRectInParent(iface->buffer->GetWindow(), &placed);
        QueueKeyEvent(KEYQUEUE_PRESS | 27);
    };
    RunDialogInterface("wide.gsi", Handler, Init, nullptr);
    // The control is 701 wide, and 640 - 701 = -61. Division toward zero gives -30, while a right
    // shift would round down to -31 and place the window one pixel further left.
    EXPECT_EQ(placed.x, -30);  // -61 / 2
    EXPECT_EQ(placed.y, 189);  // 379 / 2

    seen.frames = 0;
    // A marker: a dialog that never starts must leave the last result alone, so callers cannot
    // read this value as an answer to the missing dialog.
    DialogResult = 5;
    RunDialogInterface("missing.gsi", Handler, Init, nullptr);
    EXPECT_EQ(seen.frames, 0);
    EXPECT_EQ(DialogDepth, 0);
    EXPECT_EQ(DialogResult, 5);
}

// The generic name is not looked up as a file; the box comes from a hook and its colours from
// another.
TEST_F(Screens, TheGenericNameRunsTheBuiltMessageBoxWithTheGenericPalette) {
    SetClient(640, 480);
    WriteScreen("box.gsi", {{GSIBTN_PUSH, 40, 0, 0, 200, 80}});
    // Loads into the shared buffer and without a handler on purpose, so the buffer of its own and
    // the handler seen below must come from the dialog runner.
    gAppScreenHooks.BuildGenericMessageInterface = []() -> ProgInterface* {
        return LoadInterface("box.gsi", kInterfaceAtOrigin, nullptr);
    };
    // Static because the hook is a lambda without captures that returns its address.
    static GSPalette generic;
    generic.entries[100] = GSPaletteEntry{1, 2, 3, 0};
    gAppScreenHooks.GenericPalette = []() -> const GSPalette* { return &generic; };
    bool ownBuffer = false;
    u8 green = 0;
    GSRect placed{};
    seen.onInit = [&](ProgInterface* iface, const char*) {
        // Read inside the initialiser, where the box already has its buffer, palette and window,
        // as all of them go when the dialog ends.
        ownBuffer = iface->ownsBuffer != 0 && iface->buffer != gMainWindow.mainBuffer;
        green = iface->buffer->palette != nullptr ? iface->buffer->palette->entries[100].green : 0;
        GSWindow::GetClientRectInParent(iface->buffer->GetWindow(), &placed);
    };
    seen.onFrame = [](i32) { EndDialogInterface(nullptr, 2); };
    RunDialogInterface("GENERIC.", Handler, Init, nullptr);
    EXPECT_TRUE(ownBuffer);
    EXPECT_EQ(green, 2);
    EXPECT_EQ(placed.x, 220);
    EXPECT_EQ(DialogResult, 2);
    EXPECT_EQ(seen.frames, 1);
    // The handler given to the runner reached the built box's control.
    EXPECT_EQ(seen.events, (std::vector<std::pair<u32, u32>>{{kInterfaceClosingId, 0}}));

    // Nothing built: no dialog.
    gAppScreenHooks.BuildGenericMessageInterface = []() -> ProgInterface* { return nullptr; };
    // Also removes onInit and onFrame, so the checks below see only what this second run does.
    seen = Seen{};
    RunDialogInterface("Generic.", Handler, Init, nullptr);
    EXPECT_EQ(seen.frames, 0);
    EXPECT_TRUE(seen.inits.empty());
}

// ---- pop-ups -----------------------------------------------------------------------------------

TEST_F(Screens, APopupTakesTheShapeOfItsPixels) {
    SetClient(640, 480);
    WriteScreen("shape.gsi", {{GSIBTN_USER, 50, 0, 0, 8, 8}});
    // A point in window coordinates and whether the window's region should contain it.
    struct Probe {
        i32 x, y;
        bool inside;
    };
    struct Case {
        const char* name;
        // Says which pixels get a nonzero value; a zero pixel is the one that can be cut out of
        // the window.
        bool (*pixel)(i32 x, i32 y);
        std::vector<Probe> probes;
        bool shaped;
    };
    const Case cases[] = {
        // Row y holds x 0..y: a staircase down the left edge.
        {"staircase", [](i32 x, i32 y) { return x <= y; }, {{1, 4, true}, {3, 5, true}, {6, 1, false}, {7, 0, false}}, true},
        {"all zero", [](i32, i32) { return false; }, {{0, 0, true}, {7, 7, true}, {7, 0, true}}, false},
        {"plain rectangle", [](i32, i32) { return true; }, {{0, 0, true}, {7, 7, true}, {7, 0, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels are painted here because the shape is taken from them after the initialiser
        // returns. Painting after the pop-up has opened would be too late.
        seen.onInit = [&](ProgInterface* iface, const char*) {
            GSBuffer* b = iface->buffer;
            // Pixels may be touched only between Prepare and Unprepare. Rows are stepped by stride
            // and not by the width of 8, as a row can be longer in memory than it is on screen.
            b->Prepare(0);
            ASSERT_NE(b->pixels, nullptr);
            for (i32 y = 0; y < 8; ++y)
                for (i32 x = 0; x < 8; ++x) b->pixels[y * b->stride + x] = c.pixel(x, y) ? 9 : 0;
            b->Unprepare(0);
        };
        // Returns with the pop-up still open, unlike RunDialogInterface, so the test can look at
        // the window from outside.
        OpenPopupInterface("shape.gsi", Handler, Init, nullptr);
        GSHotspot* control = FindHotspot(50, 0);
        ASSERT_NE(control, nullptr);
        auto* buffer = dynamic_cast<GS3DBuffer*>(control->buffer);
        ASSERT_NE(buffer, nullptr);
        win::HWND window = buffer->window;
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(win::IsWindowVisible(window));
        // The window carries a pointer to its interface, and it must be the same one that the
        // control's id leads to.
        EXPECT_EQ(win::GetPropA(window, "pInterface"), static_cast<void*>(GetButtonInterface(50, 0)));
        // On the staircase 3, 5 is inside since 3 <= 5, and 6, 1 is cut away. All-zero pixels
        // would leave an empty region, so that window keeps its full rectangle instead of
        // vanishing.
        for (const Probe& p : c.probes)
            EXPECT_EQ(win::gdi::WindowRegionHolds(window, win::POINT{p.x, p.y}), p.inside) << p.x << "," << p.y;
        // A window left rectangular does not draw translucent.
        EXPECT_EQ((buffer->renderFlags & RenderFlag::kTranslucent) != 0, c.shaped);
        // Pop-ups do not count as dialogs, so the depth stays 0 while one is open.
        EXPECT_EQ(DialogDepth, 0);
        seen.events.clear();
        ClosePopupInterface(50);
        EXPECT_FALSE(win::IsWindow(window));
        EXPECT_EQ(CountHotspots(), 0);
        EXPECT_EQ(seen.events, (std::vector<std::pair<u32, u32>>{{kInterfaceClosingId, 0}}));
    }
    ClosePopupInterface(50);  // gone: nothing happens
    EXPECT_EQ(seen.events.size(), 1u);
}

// With a bar that counts, the pop-up is centred in the space below it: 20 + (580 - 100) / 2 = 260,
// against 250 in the whole 600. At a height of 480 the bar is ignored and y is 190.
TEST_F(Screens, APopupCentresBelowAShownMenuBarOnlyOnATallClientArea) {
    WriteScreen("tall.gsi", {{GSIBTN_USER, 60, 0, 0, 200, 100}});
    FixedBar bar;
    struct Case {
        i32 clientH;
        bool menu;
        // Zero means hidden; the rows with 1 and -1 give the same place, so any test of this value
        // has to be against zero and not for a positive number.
        i32 shown;
        i32 y;
    };
    const Case cases[] = {
        {600, true, 1, 20 + (580 - 100) / 2},
        {600, true, -1, 20 + (580 - 100) / 2},
        {600, true, 0, (600 - 100) / 2},
        {600, false, 1, (600 - 100) / 2},
        {480, true, 1, (480 - 100) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientH << (c.menu ? " menu " : " none ") << c.shown);
        SetClient(640, c.clientH);
        gProgramMenu = c.menu ? &bar : nullptr;
        gMainWindow.menuBarShown = c.shown;
        // The initialiser is optional, and null is passed for it here.
        OpenPopupInterface("tall.gsi", Handler, nullptr, nullptr);
        GSHotspot* control = FindHotspot(60, 0);
        ASSERT_NE(control, nullptr);
        GSRect placed{};
        GSWindow::GetClientRectInParent(control->buffer->GetWindow(), &placed);
        EXPECT_EQ(placed.x, 220);
        EXPECT_EQ(placed.y, c.y);
        // Closed in each round, so the next FindHotspot cannot return the pop-up placed for the
        // previous size.
        ClosePopupInterface(60);
    }
}

TEST_F(Screens, InterfaceWindowsHideAndShowAgainExceptTheAnglersAndTheHallOfFame) {
    WriteScreen("a.gsi", {{GSIBTN_USER, 70, 0, 0, 40, 40}});
    WriteScreen("b.gsi", {{GSIBTN_USER, 80, 0, 0, 40, 40}});
    WriteScreen("c.gsi", {{GSIBTN_USER, 90, 0, 0, 40, 40}});
    OpenPopupInterface("a.gsi", Handler, nullptr, nullptr);
    OpenPopupInterface("b.gsi", Handler, nullptr, nullptr);
    OpenPopupInterface("c.gsi", Handler, nullptr, nullptr);
    win::HWND plain = FindHotspot(70, 0)->buffer->GetWindow();
    win::HWND caster = FindHotspot(80, 0)->buffer->GetWindow();
    win::HWND fame = FindHotspot(90, 0)->buffer->GetWindow();
    // The marks are window properties looked up by name. They are put on ordinary pop-ups here, so
    // the mark alone decides the outcome and not the kind of interface.
    win::SetPropA(caster, "Caster", reinterpret_cast<win::HANDLE>(1));
    win::SetPropA(fame, "HallOfFame", reinterpret_cast<win::HANDLE>(1));

    // Hiding takes all three, marked or not; the marks count only when windows are shown again.
    ShowInterfaceWindows(0);
    for (win::HWND w : {plain, caster, fame}) EXPECT_FALSE(win::IsWindowVisible(w));
    // The main window's own child is not an interface window and has to stay visible.
    EXPECT_TRUE(win::IsWindowVisible(gMainWindow.childWindow));

    seen.drawnOnView.clear();
    ShowInterfaceWindows(win::SW_SHOW);
    EXPECT_TRUE(win::IsWindowVisible(plain));
    EXPECT_FALSE(win::IsWindowVisible(caster));
    EXPECT_FALSE(win::IsWindowVisible(fame));
    // One draw for each open pop-up, although two of the three windows stay hidden.
    EXPECT_EQ(seen.drawnOnView.size(), 3u);
    for (const u32 id : {70u, 80u, 90u}) ClosePopupInterface(id);
}

// Whatever the handler does on hearing of the close (closes the pop-up again
// by its control or its handle, or destroys its window), the interface is
// freed once, after the handler has returned, and hears of it once.
TEST_F(Screens, AClosingPopupStaysWholeUntilItsHandlerReturns) {
    WriteScreen("twice.gsi", {{GSIBTN_PUSH, 410, 0, 0, 60, 40}, {GSIBTN_PUSH, 411, 0, 50, 60, 40}});
    // Static, like onClosing, because the handler is passed as a plain function and cannot
    // capture.
    static InterfaceHandle open = 0;
    static std::function<void()> onClosing;
    const auto closingHandler = [](u32 id, u32 argument) -> u32 {
        Handler(id, argument);
        if (id == kInterfaceClosingId && onClosing) {
            // The handle must still resolve at this point: freeing the interface before the notice
            // would leave the handler with a dead one.
            ProgInterface* iface = InterfaceByHandle(open);
            EXPECT_NE(iface, nullptr) << "the interface is whole while its handler runs";
            if (iface != nullptr) {
                EXPECT_NE(FindHotspot(0, iface->id), nullptr);
            }
            // Closes from within the close that is under way, which is the nesting this test is
            // about.
            onClosing();
        }
        return 0;
    };
    struct Case {
        const char* what;
        // What the handler does when it hears of the close; the field after it is the call that
        // starts the close.
        std::function<void()> closing;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"closed again by its control", [] { ClosePopupInterface(411); }, [] { ClosePopupInterface(410); }},
        {"closed again by its handle", [] { CloseInterface(open); }, [] { CloseInterface(open); }},
        {"its window destroyed",
         [] { GSWindow::Destroy(InterfaceByHandle(open)->buffer->GetWindow()); },
         [] { ClosePopupInterface(411); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open = OpenPopupInterface("twice.gsi", closingHandler, nullptr, nullptr);
        ASSERT_NE(open, 0u);
        // Kept now, since the interface that leads to the window no longer exists when the window
        // is checked.
        win::HWND window = InterfaceByHandle(open)->buffer->GetWindow();
        seen.events.clear();
        // Set just before the close and cleared just after, so opening the pop-up or closing it
        // elsewhere does not trigger the nested call.
        onClosing = c.closing;
        c.close();
        onClosing = nullptr;
        EXPECT_EQ(InterfaceByHandle(open), nullptr);
        EXPECT_FALSE(win::IsWindow(window));
        EXPECT_EQ(CountHotspots(), 0);
        // One notice although two closes were asked for, so a handler may free its own state on
        // hearing it.
        EXPECT_EQ(seen.events, (std::vector<std::pair<u32, u32>>{{kInterfaceClosingId, 0}}));
    }
    CloseInterface(open);  // gone: nothing happens
    EXPECT_EQ(seen.events.size(), 1u);
}

// Control ids are only unique while their interface lives: a pop-up closed
// and a screen shown since with the same control id. Closing the pop-up again
// by its handle leaves the screen whole, where its control id would close the
// screen.
TEST_F(Screens, AClosedPopupsHandleNeverReachesAnInterfaceThatTookItsControlIds) {
    WriteScreen("panel.gsi", {{GSIBTN_PUSH, 420, 0, 0, 60, 40}, {GSIBTN_PUSH, 421, 0, 50, 60, 40}});
    // Shares id 420 with the other file, while 421 exists only in panel.gsi and so identifies the
    // screen.
    WriteScreen("sounder.gsi", {{GSIBTN_PUSH, 420, 0, 0, 50, 30}});
    const InterfaceHandle popup = OpenPopupInterface("sounder.gsi", Handler, nullptr, nullptr);
    ASSERT_NE(popup, 0u);
    EXPECT_EQ(GetButtonInterface(420, 0), InterfaceByHandle(popup));
    CloseInterface(popup);
    EXPECT_EQ(InterfaceByHandle(popup), nullptr);
    EXPECT_EQ(FindHotspot(420, 0), nullptr);

    ProgramLoop loop;
    ShowInterface("panel.gsi", Handler, nullptr, &loop);
    ProgInterface* screen = CurrentInterface;
    ASSERT_NE(screen, nullptr);
    // The new interface must not be given the old handle again, or the stale handle would close
    // the screen.
    ASSERT_NE(screen->handle, popup);
    seen.events.clear();
    // A handle whose interface is gone is ignored, so an owner may close late without first asking
    // whether the pop-up still exists.
    CloseInterface(popup);
    EXPECT_EQ(CurrentInterface, screen);
    EXPECT_EQ(GetButtonInterface(420, 0), screen);
    EXPECT_NE(FindHotspot(421, 0), nullptr);
    EXPECT_TRUE(seen.events.empty()) << "the screen heard of no close";

    // Closed by its own handle the screen goes.
    const InterfaceHandle shown = screen->handle;
    CloseInterface(shown);
    EXPECT_EQ(InterfaceByHandle(shown), nullptr);
    // Closing by handle also clears the global pointer to the current screen, so nothing keeps
    // pointing at the freed interface.
    EXPECT_EQ(CurrentInterface, nullptr);
    EXPECT_EQ(CountHotspots(), 0);
}

// An interface with a buffer of its own frees it when it goes, whether it is
// deleted or its pop-up window is closed: a buffer left behind stays in the
// ring with the window it was bound to (a 320 x 240 one per lake-view pop-up).
TEST_F(Screens, AnInterfaceFreesItsOwnBufferWhenItGoes) {
    // Counts the ring from the current buffer until it comes round to it again. The first buffer
    // is counted before any test, so there must be a current buffer.
    const auto ringSize = [] {
        i32 n = 0;
        GSBuffer* const start = GSBuffer::GetCurrent();
        GSBuffer* b = start;
        do {
            ++n;
            b = b->next;
        } while (b != nullptr && b != start);
        return n;
    };
    WriteScreen("own.gsi", {{GSIBTN_PUSH, 400, 0, 0, 120, 90}});
    // The ring already holds the main window's buffers, so the checks compare against this count
    // and not against zero.
    const i32 before = ringSize();

    ProgInterface* iface = LoadInterface("own.gsi", kInterfaceOwnBuffer | kInterfaceAtOrigin, Handler);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->ownsBuffer, 1);
    EXPECT_EQ(ringSize(), before + 1);
    delete iface;
    EXPECT_EQ(ringSize(), before) << "deleted";

    OpenPopupInterface("own.gsi", Handler, nullptr, nullptr);
    ASSERT_NE(FindHotspot(400, 0), nullptr);
    // The count is one above the start, not two, which also shows that the deleted interface's
    // buffer did not linger into this part.
    EXPECT_EQ(ringSize(), before + 1);
    ClosePopupInterface(400);
    EXPECT_EQ(FindHotspot(400, 0), nullptr);
    EXPECT_EQ(ringSize(), before) << "the pop-up closed";
}

}  // namespace
