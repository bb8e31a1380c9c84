// Keyboard focus on the headless host: the order handlers are asked in, which
// handlers a focus reaches, what their answers do to the focus and to the
// Enter press, the edit control's arrows, and Esc moving between interface
// windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "applib/winbuffer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "support/headless.h"

namespace {

// The handlers' answers, and the order they were asked in ('A' + slot).
i32 gAnswers[6] = {};
std::string gAsked;
template <int N>
i32 Answer() {
    gAsked.push_back(static_cast<char>('A' + N));
    return gAnswers[N];
}

// A control that records the events it is sent.
class Control : public GSIButton {
public:
    Control(GSInterface* iface, u32 id_, u32 group_, i32 x_, u32 flags_) : GSIButton(iface, GSIBTN_USER, nullptr) {
        id = id_;
        group = group_;
        x = x_;
        y = 0;
        width = 10;
        height = 10;
        flags |= flags_ | GSHS_BUTTON;
    }
    u32 HandleEvent(u32 f) override {
        events.push_back(f);
        return 0;
    }
    std::vector<u32> events;
};

struct Counts {
    i32 panel = 0;
    i32 marker = 0;
};
Counts* gCounts = nullptr;

class Focus : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
        DialogDepth = 0;
        gAsked.clear();
        for (i32& a : gAnswers) a = 0;
        gCounts = &counts;
        gAppScreenHooks.SimPanelUpdate = [] { ++gCounts->panel; };
        gAppFishingHooks.PlaceCursorOnMarker = [] { ++gCounts->marker; };
        main_ = GSWindow::CreateParent("Main", nullptr, 0, 10, 40, 320, 240);
        ASSERT_NE(main_, nullptr);
        buffer_ = std::make_unique<GSBuffer>(320, 240, 8, true);
    }
    void TearDown() override {
        ResetHotspots();
        controls_.clear();
        interfaces_.clear();
        buffers_.clear();
        buffer_.reset();
        DialogDepth = 0;
        gAppScreenHooks = AppScreenHooks{};
        gAppFishingHooks = AppFishingHooks{};
        gCounts = nullptr;
        ResetInputState();
        win::layer::ResetWindowManager();
        ResetAppGlobals();
    }

    // An interface shown in a child window of its own at x.
    GSInterface* Window(u32 id, i32 x, bool visible) {
        win::HWND w =
            GSWindow::CreateChild("panel", GSWindow::ChildWindowProc, win::WS_CHILD | win::WS_VISIBLE, x, 0, 60, 20);
        if (!visible) win::ShowWindow(w, win::SW_HIDE);
        buffers_.push_back(std::make_unique<GSWinBuffer>(60, 20, 8, true));
        buffers_.back()->SetWindow(w);
        interfaces_.push_back(std::make_unique<GSInterface>());
        GSInterface* iface = interfaces_.back().get();
        iface->id = id;
        iface->buffer = buffers_.back().get();
        iface->width = 60;
        iface->height = 20;
        return iface;
    }
    Control* Add(GSInterface* iface, u32 id, u32 group, i32 x, u32 flags = 0) {
        controls_.push_back(std::make_unique<Control>(iface, id, group, x, flags));
        Control* c = controls_.back().get();
        c->buffer = iface != nullptr ? iface->buffer : buffer_.get();
        EXPECT_EQ(AddHotspot(c), 1);
        return c;
    }
    // The frame's latched key, the mouse over nothing.
    static void Key(u32 key, u32 modifiers = 0) {
        gInput.keyCode = key;
        gInput.modifiers = modifiers;
        gInput.buffer = nullptr;
        gInput.left = 0;
    }

    win::HWND main_ = nullptr;
    std::unique_ptr<GSBuffer> buffer_;
    std::vector<std::unique_ptr<GSWinBuffer>> buffers_;
    std::vector<std::unique_ptr<GSInterface>> interfaces_;
    std::vector<std::unique_ptr<Control>> controls_;
    Counts counts;
};

TEST_F(Focus, HandlersAreAskedByPriorityTheNewestFirstAmongEquals) {
    auto a = std::make_unique<TabProcess>(Answer<0>, 5, 0, 0, 0);
    auto b = std::make_unique<TabProcess>(Answer<1>, 5, 0, 0, 0);
    auto c = std::make_unique<TabProcess>(Answer<2>, 9, 0, 0, 0);
    auto d = std::make_unique<TabProcess>(Answer<3>, 1, 0, 0, 0);
    auto e = std::make_unique<TabProcess>(Answer<4>, 5, 0, 0, 0);
    Key(0);
    UpdateInterfaceFrame();
    EXPECT_EQ(gAsked, "CEBAD");

    // A handler that goes leaves the others in their order.
    b.reset();
    c.reset();
    gAsked.clear();
    UpdateInterfaceFrame();
    EXPECT_EQ(gAsked, "EAD");
    a.reset();
    d.reset();
    e.reset();
    EXPECT_EQ(TabProcessList(), nullptr);
}

TEST_F(Focus, AHandlerIsAskedForItsControlsItsInterfaceOrEveryFrame) {
    Add(nullptr, 100, 500, 0);
    Add(nullptr, 101, 500, 20);
    Add(nullptr, 200, 600, 40);
    struct Case {
        const char* name;
        u32 first, last, iface;
        u32 focus;
        bool asked;
    };
    const Case cases[] = {
        {"its single control has the focus", 100, 0, 0, 100, true},
        {"the focus is on another control", 100, 0, 0, 101, false},
        {"its single control has the focus but is gone", 150, 0, 0, 150, false},
        {"its range holds the focus", 100, 150, 0, 101, true},
        {"its range holds a focus that is gone", 100, 150, 0, 120, true},
        {"the focus is above its range", 100, 150, 0, 200, false},
        {"no focus below its range", 100, 150, 0, 0, false},
        {"the focus is in its interface", 0, 0, 500, 101, true},
        {"the focus is in another interface", 0, 0, 600, 101, false},
        {"nothing has the focus", 0, 0, 500, 0, false},
        {"neither controls nor interface: every frame", 0, 0, 0, 0, true},
        {"a control given: the interface plays no part", 100, 0, 600, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabProcess handler(Answer<0>, 0, c.iface, c.first, c.last);
        gAsked.clear();
        gHotspots.focusId = c.focus;
        Key(0);
        UpdateInterfaceFrame();
        EXPECT_EQ(gAsked == "A", c.asked);
    }
}

TEST_F(Focus, TheAnswerSwallowsPassesOnOrMovesTheFocus) {
    Control* first = Add(nullptr, 100, 500, 0, GSHS_FOCUSABLE);
    Add(nullptr, 101, 500, 20, GSHS_FOCUSABLE);
    TabProcess asker(Answer<0>, 9, 0, 0, 0);
    TabProcess next(Answer<1>, 1, 0, 0, 0);
    struct Case {
        const char* name;
        i32 answer;
        u32 modifiers;
        const char* asked;
        u32 focus;
        bool pressed;
    };
    const Case cases[] = {
        {"-1 swallows the key and the press", -1, 0, "A", 100, false},
        {"0 passes on", 0, 0, "AB", 100, true},
        {"the focused id passes on", 100, 0, "AB", 100, true},
        {"another id takes the focus", 101, 0, "A", 101, true},
        {"Enter with Shift presses nothing", 0, GSMOD_SHIFT, "AB", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAnswers[0] = c.answer;
        gAsked.clear();
        counts = Counts{};
        first->events.clear();
        gHotspots.focusId = 100;
        Key(13, c.modifiers);
        UpdateInterfaceFrame();
        EXPECT_EQ(gAsked, c.asked);
        EXPECT_EQ(GetFocusId(), c.focus);
        EXPECT_EQ(gInput.left == GSBUTTON_PRESSED, c.pressed);
        EXPECT_EQ(counts.panel, c.pressed ? 1 : 0);
        EXPECT_EQ(gInput.keyCode, 13u);  // the frame's key stays for the loops after this step
        // The control that lost the focus hears it.
        const bool lost = c.focus != 100;
        EXPECT_EQ(first->events == std::vector<u32>{GSEV_DEACTIVATE}, lost);
    }
}

TEST_F(Focus, AnActiveEditControlKeepsTheLeftAndRightArrows) {
    auto edit = std::make_unique<MyEditButton>(nullptr, GSIBTN_TEXTENTRY, nullptr);
    edit->id = 300;
    edit->group = 700;
    edit->width = 40;
    edit->height = 10;
    edit->buffer = buffer_.get();
    ASSERT_EQ(AddHotspot(edit.get()), 1);
    TabProcess handler(Answer<0>, 0, 0, 0, 0);
    for (const auto& [key, asked] : std::vector<std::pair<u32, bool>>{{37, false}, {39, false}, {38, true}, {40, true}}) {
        SCOPED_TRACE(key);
        gHotspots.active = edit.get();
        gAsked.clear();
        Key(key);
        UpdateInterfaceFrame();
        EXPECT_EQ(gAsked == "A", asked);
    }
    gHotspots.active = nullptr;
    RemoveHotspots(300, 0);
}

// A focusable control holding the mouse keeps the pointer on it: a pointer
// that left it is put back on it, one still on it stays where it is (a
// press there may be dragged).
TEST_F(Focus, AHeldFocusableControlKeepsThePointerOnIt) {
    GSInterface* panel = Window(550, 100, true);
    Control* held = Add(panel, 560, 550, 20, GSHS_FOCUSABLE);
    struct Case {
        const char* what;
        i32 x, y;
        bool stays;
    };
    const Case cases[] = {{"on it, off its centre", 22, 2, true}, {"beside it", 45, 5, false}};
    for (const Case& c : cases) {
        Key(0);
        gHotspots.active = held;
        gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
        gInput.buffer = panel->buffer;
        gInput.mouseX = c.x;
        gInput.mouseY = c.y;
        UpdateInterfaceFrame();
        i32 x = 0, y = 0;
        GetMousePosition(held->buffer, &x, &y);
        if (c.stays) {
            EXPECT_EQ(x, c.x) << c.what;
            EXPECT_EQ(y, c.y) << c.what;
        } else {
            EXPECT_TRUE(x >= held->x && x < held->x + held->width && y >= held->y && y < held->y + held->height)
                << c.what << ": the pointer is at " << x << ", " << y;
        }
    }
    gHotspots.active = nullptr;
}

// On the water with no pop-up open and nothing focused, Esc takes the focus
// into the control panel, at its Esc button (Cast), and puts the pointer
// there without pressing it; Return then presses it, so the keyboard alone
// reaches the cast. Esc again, the pointer stays on Cast: the panel holds
// the focus and its Esc button takes Esc.
TEST_F(Focus, EscOnTheWaterWithNothingOpenPointsAtCastAndReturnPressesIt) {
    GSInterface* panel = Window(550, 100, true);
    Add(panel, 560, 550, 0, GSHS_FOCUSABLE);
    Control* cast = Add(panel, 561, 550, 30, GSHS_FOCUSABLE | GSHS_ESCAPE);
    Add(panel, 562, 550, 45, GSHS_FOCUSABLE);
    static GSInterface* shown;
    shown = panel;
    gAppScreenHooks.ControlPanelInterface = [] { return shown; };
    gAppFishingHooks.CastMarkerExists = [] { return true; };
    auto pointerOnCast = [&] {
        i32 x = 0, y = 0;
        GetMousePosition(cast->buffer, &x, &y);
        return x >= cast->x && x < cast->x + cast->width && y >= cast->y && y < cast->y + cast->height;
    };
    for (const char* what : {"the first Esc", "Esc again"}) {
        SCOPED_TRACE(what);
        Key(27);
        UpdateInterfaceFrame();
        EXPECT_EQ(GetFocusId(), 561u);
        EXPECT_TRUE(pointerOnCast());
        EXPECT_NE(gInput.left, static_cast<u32>(GSBUTTON_PRESSED));
        EXPECT_EQ(counts.panel, 0);
    }
    Key(13);
    UpdateInterfaceFrame();
    EXPECT_EQ(GetFocusId(), 561u);
    EXPECT_EQ(gInput.left, static_cast<u32>(GSBUTTON_PRESSED));
    EXPECT_EQ(gInput.buffer, cast->buffer);
    EXPECT_EQ(counts.panel, 1);
}

TEST_F(Focus, EscMovesToTheNextInterfaceWindowUnlessTheFocusedOneHasItsOwnCancel) {
    // Where the control panel is: none (off the water), A itself, or a
    // window of its own (550: the walk from A, wrapping round the list, meets
    // B before it), shown, whose Esc button casts.
    enum PanelAt { kNoPanel, kPanelIsA, kPanelApart };
    struct Case {
        const char* name;
        u32 cancelInA;      // flags of A's control 511
        u32 focus;
        u32 flags611;       // flags of B's control 611
        bool bVisible;
        i32 dialogDepth;
        PanelAt panel;      // with a panel the cast marker exists
        u32 expected;
        bool pressed;
        i32 marker;
    };
    const u32 F = GSHS_FOCUSABLE;
    const u32 E = GSHS_ESCAPE;
    const Case cases[] = {
        {"into the other window, its last focusable control", F, 510, F, true, 0, kNoPanel, 610, true, 0},
        {"the other window's Esc button ends the walk", F, 510, F | E, true, 0, kNoPanel, 611, true, 0},
        {"a cancel button beside the focus takes Esc", F | E, 510, F, true, 0, kNoPanel, 511, true, 0},
        {"the focus on the cancel button walks on", F | E, 511, F, true, 0, kNoPanel, 610, true, 0},
        // With no control chosen for Esc it presses nothing: the focus is
        // where the pointer or the keys left it (Go Fishing under the
        // pointer on Single Player), no way back.
        {"a hidden window is no way out", F, 510, F, false, 0, kNoPanel, 510, false, 0},
        {"no walk while a modal dialog is open", F, 510, F, true, 1, kNoPanel, 510, false, 0},
        {"in a modal dialog its cancel button takes Esc", F | E, 510, F, true, 1, kNoPanel, 511, true, 0},
        {"no way out of the control panel: the cast marker", F, 510, F, false, 0, kPanelIsA, 510, false, 1},
        // On the water Esc presses a pop-up's Esc button (the tackle box's
        // Close), never the panel's (Cast) nor a control that is no Esc
        // button; the panel's Esc button keeps no Esc from the pop-ups.
        {"on the water a pop-up's Esc button is pressed", F | E, 510, F, true, 0, kPanelApart, 511, true, 0},
        {"on the water the walk into a pop-up presses its Esc button", F, 510, F | E, true, 0, kPanelApart, 611, true,
         0},
        {"on the water the walk into a pop-up presses no other control", F, 510, F, true, 0, kPanelApart, 610, false,
         0},
        {"on the water the panel's Esc button is not pressed", F | E, 510, F, false, 0, kPanelIsA, 511, false, 1},
        {"on the water Esc from the panel goes to a pop-up's Esc button", F | E, 510, F | E, true, 0, kPanelIsA, 611,
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSInterface* a = Window(500, 0, true);
        GSInterface* b = Window(600, 100, c.bVisible);
        Add(a, 510, 500, 0, F);
        Add(a, 511, 500, 20, c.cancelInA);
        Add(b, 610, 600, 0, F);
        Add(b, 611, 600, 20, c.flags611);
        static GSInterface* panel;
        panel = c.panel == kPanelIsA ? a : nullptr;
        if (c.panel == kPanelApart) {
            panel = Window(550, 200, true);
            Add(panel, 560, 550, 0, F | E);
        }
        gAppScreenHooks.ControlPanelInterface = [] { return panel; };
        gAppFishingHooks.CastMarkerExists = [] { return true; };
        counts = Counts{};
        DialogDepth = c.dialogDepth;
        gHotspots.focusId = c.focus;
        Key(27);
        UpdateInterfaceFrame();
        EXPECT_EQ(GetFocusId(), c.expected);
        EXPECT_EQ(gInput.left == GSBUTTON_PRESSED, c.pressed);
        EXPECT_EQ(counts.marker, c.marker);
        // Tidy for the next case.
        ResetHotspots();
        controls_.clear();
        interfaces_.clear();
        buffers_.clear();
        gAppScreenHooks.ControlPanelInterface = AppScreenHooks{}.ControlPanelInterface;
        DialogDepth = 0;
    }
}

}  // namespace
