// The menu's pop-ups driven by scripted input, frame by frame, on a memory
// buffer: the bar's drop-downs opening at once, cascades after 250 ms of the
// virtual clock, deferred closing, sticky menus, clicks outside, keyboard
// navigation with mnemonics and Alt+Enter, the posted commands and the sounds;
// input ignored while a modal dialog or the angler's action runs; placement at
// the edges; and the window mode against a fake menu buffer.
#include "applib/menupopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "applib/app_fixture.h"
#include "base/names.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menudraw.h"
#include "applib/menu_fixtures.h"
#include "platform/win/user_menu.h"

namespace {

using win::layer::MenuTemplateItem;

// File (New, Open, -, Recent (One, Two), Exit), Edit (Undo (grey), Cut, Copy,
// Paste), View (Tools, Tiles, Status, Zoom (In, Out)), Help (About).
const MenuTemplateItem kMenu[] = {
    {win::MF_POPUP, 0, "&File"},
    {0, 101, "&New"},
    {0, 102, "&Open"},
    {0, 0, nullptr},
    {win::MF_POPUP, 0, "&Recent"},
    {0, 111, "&One"},
    {win::MF_END, 112, "&Two"},
    {win::MF_END, 103, "E&xit"},
    {win::MF_POPUP, 0, "&Edit"},
    {win::MF_GRAYED, 201, "&Undo"},
    {0, 202, "Cu&t"},
    {0, 203, "&Copy"},
    {win::MF_END, 204, "&Paste"},
    {win::MF_POPUP, 0, "&View"},
    {0, 301, "&Tools"},
    {0, 302, "&Tiles"},
    {0, 303, "Status"},
    {win::MF_POPUP | win::MF_END, 0, "&Zoom"},
    {0, 311, "In"},
    {win::MF_END, 312, "Out"},
    {win::MF_POPUP | win::MF_END, 0, "&Help"},
    {win::MF_END, 401, "&About"},
};

constexpr u32 kFile = GSMENU_FIRST_SUBMENU_ID;
constexpr u32 kEdit = GSMENU_FIRST_SUBMENU_ID + 2;
constexpr u32 kView = GSMENU_FIRST_SUBMENU_ID + 3;
constexpr u32 kZoom = GSMENU_FIRST_SUBMENU_ID + 4;
constexpr u32 kHelp = GSMENU_FIRST_SUBMENU_ID + 5;

constexpr win::DWORD kFrame = 20;  // ms per frame

constexpr u32 kPress = GSBUTTON_DOWN | GSBUTTON_PRESSED;  // the frame the button goes down
constexpr u32 kHeld = GSBUTTON_DOWN | GSBUTTON_HELD;
// A press and its release within one frame (a quick click, a tap): the
// button word of that frame says pressed, no longer down.
constexpr u32 kQuickClick = GSBUTTON_PRESSED;

// What the program's hooks saw.
struct GameLog {
    std::vector<i32> sounds;
    i32 modal = 0;
    i32 action = 0;
    i32 joystick = 0;
    std::vector<GSBuffer*> composed;
};
GameLog& Game() {
    static GameLog log;
    return log;
}

// A hotspot beneath the menu: counts the clicks it sees and its drawings.
class Probe : public GSHotspot {
public:
    u32 HandleEvent(u32 flags) override {
        if (gInput.left & GSBUTTON_PRESSED) ++clicks;
        return flags;
    }
    void Draw() override {
        ++draws;
        if (GSBuffer* b = GSBuffer::GetCurrent()) b->GetClipRect(&clipSeen);
    }
    i32 clicks = 0;
    i32 draws = 0;
    GSRect clipSeen{0, 0, 0, 0};
};

class MenuPopupTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        main_ = MakeMain(320, 240);
        ASSERT_NE(main_, nullptr);
        NameTableClear(GSMENU_TEXT_DOMAIN);
        ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "PopupMenu", kMenu, std::size(kMenu)));
        Game() = GameLog{};
        GSMenuGameHooks hooks;
        hooks.playSoundEffect = [](i32 id) { Game().sounds.push_back(id); };
        hooks.modalDialogDepth = [] { return Game().modal; };
        hooks.casterAction = [] { return Game().action; };
        hooks.joystickMoveCursor = [] { ++Game().joystick; };
        hooks.drawInterfaceOn3DView = [](GSBuffer* b, i32 x, i32 y) {
            EXPECT_EQ(x, 64);
            EXPECT_EQ(y, 64);
            Game().composed.push_back(b);
        };
        SetMenuGameHooks(hooks);
    }
    void TearDown() override {
        menu_.reset();
        // Every pop-up left the hotspot list with its menu.
        for (GSHotspot* h = gHotspots.head; h; h = h->next) EXPECT_NE(h->group, GSMENU_GROUP);
        if (probe_) RemoveHotspots(probe_->id, 0);
        probe_.reset();
        buffer_.reset();
        SetMenuGameHooks(GSMenuGameHooks{});
        win::layer::UnregisterMenuResource(nullptr, "PopupMenu");
        AppTest::TearDown();
    }

    // The menu in buffer mode on a memory buffer, its bar shown.
    void MakeMenu(i32 width = 320, i32 height = 200) {
        buffer_ = std::make_unique<GSBuffer>(width, height, 8, true);
        kvtest::Fill(*buffer_, 0);
        menu_ = std::make_unique<GSMenu>();
        menutest::UseBlockText(*menu_);
        menu_->SetBuffer(buffer_.get());
        ASSERT_EQ(menu_->LoadMenu("PopupMenu"), 1);
        menu_->ShowMenuBar(1);
        ASSERT_NE(menu_->bar, nullptr);
    }

    // A probe hotspot over the whole buffer, in a group below the menu's.
    void AddProbe() {
        probe_ = std::make_unique<Probe>();
        *static_cast<GSRect*>(probe_.get()) = GSRect{0, 0, buffer_->width, buffer_->height};
        probe_->group = 10;
        probe_->buffer = buffer_.get();
        ASSERT_EQ(AddHotspot(probe_.get()), 1);
    }

    // One frame of scripted input: the latched input, the mouse pass, the
    // draw pass; then the virtual clock moves on by one frame.
    void Frame(i32 x, i32 y, u32 left = 0, u32 key = 0, u32 modifiers = 0) {
        gInput = InputState{};
        gInput.mouseX = x;
        gInput.mouseY = y;
        gInput.buffer = mouseBuffer_ ? mouseBuffer_ : buffer_.get();
        gInput.left = left;
        gInput.keyCode = key;
        gInput.modifiers = modifiers;
        ProcessHotspots(0);
        DrawHotspots(0, 0);
        SetNow(Now() + kFrame);
    }
    void Key(u32 key, u32 modifiers = 0) { Frame(300, 190, 0, key, modifiers); }
    // Press in one frame, release in the next.
    void Click(i32 x, i32 y) {
        Frame(x, y, kPress);
        Frame(x, y, 0);
    }
    // Frames at the same place for the time given.
    void Wait(i32 x, i32 y, win::DWORD ms) {
        for (win::DWORD t = 0; t < ms; t += kFrame) Frame(x, y);
    }

    // The WM_COMMAND wParams posted to the main window since the last call.
    std::vector<win::WPARAM> Commands() {
        std::vector<win::WPARAM> out;
        win::MSG msg{};
        while (win::PeekMessageA(&msg, main_, win::WM_COMMAND, win::WM_COMMAND, win::PM_REMOVE))
            out.push_back(msg.wParam);
        return out;
    }
    std::vector<i32> Sounds() {
        std::vector<i32> out;
        out.swap(Game().sounds);
        return out;
    }
    // The registered pop-ups of the menu.
    i32 Registered() const {
        i32 n = 0;
        for (GSHotspot* h = gHotspots.head; h; h = h->next) n += h->group == GSMENU_GROUP ? 1 : 0;
        return n;
    }
    GSMenuItem* Item(u32 id) { return menu_->FindItem(id, nullptr, 0, 0); }
    const char* Text(const GSMenuItem* item) { return item ? NameTableGet(GSMENU_TEXT_DOMAIN, item->id) : nullptr; }
    static GSRect Rect(const GSMenuPopup* p) { return GSRect{p->x, p->y, p->width, p->height}; }
    // The centre of an item's cell in a pop-up.
    static GSPoint At(GSMenuPopup* popup, const GSMenuItem* item) {
        GSRect cell{};
        EXPECT_TRUE(popup->ItemRect(item, &cell));
        return GSPoint{cell.x + cell.width / 2, cell.y + cell.height / 2};
    }
    GSMenuPopup* Bar() { return menu_->bar; }
    GSMenuPopup* DropDown() { return menu_->bar ? menu_->bar->child : nullptr; }
    void Open(u32 subMenu) {
        const GSPoint p = At(Bar(), Item(subMenu));
        Click(p.x, p.y);
        ASSERT_NE(DropDown(), nullptr);
        ASSERT_EQ(DropDown()->firstItem, Item(subMenu)->firstChild);
    }

    win::HWND main_ = nullptr;
    std::unique_ptr<GSBuffer> buffer_;
    std::unique_ptr<GSMenu> menu_;
    std::unique_ptr<Probe> probe_;
    GSBuffer* mouseBuffer_ = nullptr;
};

// ---- the mouse ------------------------------------------------------------------------------

TEST_F(MenuPopupTest, ABarClickOpensTheDropDownAtOnceAndAReleaseOnAnItemChoosesIt) {
    MakeMenu();
    // The bar: the buffer's width, the texts' cells 24 wider and 4 taller.
    EXPECT_EQ(Rect(Bar()).width, 320);
    EXPECT_EQ(Rect(Bar()).height, menutest::BlockText::kHeight + 4);
    Frame(10, 5);  // hover: the item lights up, nothing opens
    EXPECT_EQ(Bar()->highlight, Item(kFile));
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE}));

    Frame(10, 5, kPress);
    GSMenuPopup* file = DropDown();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->openTime, 0u);
    EXPECT_FALSE(file->flags & GSHS_HIDDEN);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_OPEN}));
    // Below its item: check 20, text 36 ("Recent"), arrow 24 and a border of
    // 4; rows of 13, the separator 10.
    const GSRect expected{0, 14, 84, 4 * 13 + 10 + 4};
    EXPECT_EQ(Rect(file).x, expected.x);
    EXPECT_EQ(Rect(file).y, expected.y);
    EXPECT_EQ(Rect(file).width, expected.width);
    EXPECT_EQ(Rect(file).height, expected.height);
    EXPECT_EQ(file->checkColumn, 20);
    EXPECT_EQ(file->textColumn, 36);
    EXPECT_EQ(file->arrowColumn, 24);

    Frame(10, 5, 0);  // released on the bar: the menu stays open, sticky
    EXPECT_EQ(DropDown(), file);
    EXPECT_TRUE(menu_->state & GSMENU_STICKY);
    EXPECT_TRUE(menu_->IsActive());

    const GSPoint open = At(file, Item(102));
    Frame(open.x, open.y);
    EXPECT_EQ(file->highlight, Item(102));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE}));
    EXPECT_TRUE(Commands().empty());
    Click(open.x, open.y);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({102u | 0x80000000u}));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_CHOOSE}));
    // Collapsed to the bar at once; the list frees itself at its next event.
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, nullptr);
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(Registered(), 2);
    EXPECT_NE(file->closeTime, 0u);
    Frame(300, 190);
    EXPECT_EQ(Registered(), 1);
    EXPECT_FALSE(menu_->IsActive());
}

// A quick click acts as a slower one: on a bar item it opens the drop-down
// and leaves it open and sticky (the word of 0 the frame after is its
// release, not a second one), a quick click on the item again closes it, and
// on a plain item of the list it chooses it.
TEST_F(MenuPopupTest, AQuickClickOpensADropDownThatStaysAndClosesItAgain) {
    MakeMenu();
    Frame(10, 5);
    Frame(10, 5, kQuickClick);
    GSMenuPopup* file = DropDown();
    ASSERT_NE(file, nullptr);
    Frame(10, 5);
    Wait(10, 5, 200);
    EXPECT_EQ(DropDown(), file);
    EXPECT_TRUE(menu_->state & GSMENU_STICKY);

    Frame(10, 5, kQuickClick);
    Frame(10, 5);
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, Item(kFile));
    EXPECT_TRUE(Commands().empty());

    Frame(10, 5, kQuickClick);
    Frame(10, 5);
    ASSERT_NE(DropDown(), nullptr);
    const GSPoint exit = At(DropDown(), Item(103));
    Frame(exit.x, exit.y);
    Frame(exit.x, exit.y, kQuickClick);
    Frame(exit.x, exit.y);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({103u | 0x80000000u}));
    EXPECT_EQ(DropDown(), nullptr);
}

TEST_F(MenuPopupTest, PressDragAndReleaseChoosesWithoutStickiness) {
    MakeMenu();
    Frame(10, 5, kPress);
    GSMenuPopup* file = DropDown();
    ASSERT_NE(file, nullptr);
    const GSPoint exit = At(file, Item(103));
    Frame(exit.x, exit.y, kHeld);
    EXPECT_EQ(file->highlight, Item(103));
    EXPECT_FALSE(menu_->state & GSMENU_STICKY);
    Frame(exit.x, exit.y, 0);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({103u | 0x80000000u}));
}

TEST_F(MenuPopupTest, MovingAcrossTheBarSwitchesDropDownsAtOnce) {
    MakeMenu();
    Open(kFile);
    GSMenuPopup* file = DropDown();
    Sounds();
    const GSPoint edit = At(Bar(), Item(kEdit));
    Frame(edit.x, edit.y);
    GSMenuPopup* editList = DropDown();
    ASSERT_NE(editList, nullptr);
    EXPECT_NE(editList, file);
    EXPECT_EQ(editList->firstItem, Item(kEdit)->firstChild);
    EXPECT_EQ(editList->openTime, 0u);
    EXPECT_EQ(Rect(editList).x, 48);
    EXPECT_EQ(Bar()->highlight, Item(kEdit));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE, GSMENU_SOUND_OPEN}));
    EXPECT_TRUE(menu_->state & GSMENU_STICKY);
    EXPECT_EQ(Registered(), 3);  // the File list waits for its next event
    Frame(edit.x, edit.y);
    EXPECT_EQ(Registered(), 2);
    // A click on the open item of the bar closes its list and keeps the item lit.
    Click(edit.x, edit.y);
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, Item(kEdit));
    EXPECT_EQ(menu_->state & GSMENU_STICKY, 0u);
}

TEST_F(MenuPopupTest, GreyItemsAndSeparatorsAreNeitherLitNorChosen) {
    MakeMenu();
    Open(kEdit);
    GSMenuPopup* edit = DropDown();
    const GSPoint cut = At(edit, Item(202));
    Frame(cut.x, cut.y);
    EXPECT_EQ(edit->highlight, Item(202));
    const GSPoint undo = At(edit, Item(201));
    Frame(undo.x, undo.y);
    EXPECT_EQ(edit->highlight, nullptr);
    Click(undo.x, undo.y);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(DropDown(), edit);

    Open(kFile);
    GSMenuPopup* file = DropDown();
    const GSMenuItem* separator = Item(102)->next;
    ASSERT_EQ(separator->id, 0u);
    const GSPoint line = At(file, separator);
    Click(line.x, line.y);
    EXPECT_EQ(file->highlight, nullptr);
    EXPECT_TRUE(Commands().empty());
    // The border holds no item: the joystick's cursor step runs there.
    Game().joystick = 0;
    Frame(Rect(file).x + 1, Rect(file).y + Rect(file).height - 1);
    EXPECT_EQ(Game().joystick, 1);
}

TEST_F(MenuPopupTest, ACascadeOpensAfter250MsAndAQuickMoveCancelsIt) {
    MakeMenu();
    Open(kView);
    GSMenuPopup* view = DropDown();
    Sounds();
    const GSPoint zoom = At(view, Item(kZoom));
    Frame(zoom.x, zoom.y);
    GSMenuPopup* cascade = view->child;
    ASSERT_NE(cascade, nullptr);
    EXPECT_TRUE(cascade->flags & GSHS_HIDDEN);
    EXPECT_NE(cascade->openTime, 0u);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE}));
    // Beside its item: pulled back by half the border and the overlap of 4.
    GSRect cell{};
    ASSERT_TRUE(view->ItemRect(Item(kZoom), &cell));
    EXPECT_EQ(Rect(cascade).x, cell.x + cell.width - 2 - 4);
    EXPECT_EQ(Rect(cascade).y, cell.y - 2);
    EXPECT_EQ(Rect(cascade).width, 20 + 18 + 24 + 4);

    // Not drawn while it waits: its area keeps the buffer's pixels.
    const u32 under = kvtest::Pixel(*buffer_, cascade->x + cascade->width / 2, cascade->y + cascade->height / 2);
    const win::DWORD opened = Now();
    while (Now() - opened < 240) {
        Frame(zoom.x, zoom.y);
        ASSERT_NE(cascade->openTime, 0u) << Now() - opened;
    }
    EXPECT_EQ(kvtest::Pixel(*buffer_, cascade->x + cascade->width / 2, cascade->y + cascade->height / 2), under);
    Frame(zoom.x, zoom.y);
    EXPECT_EQ(cascade->openTime, 0u);
    EXPECT_FALSE(cascade->flags & GSHS_HIDDEN);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_OPEN}));
    Frame(zoom.x, zoom.y);
    EXPECT_NE(kvtest::Pixel(*buffer_, cascade->x + cascade->width / 2, cascade->y + cascade->height / 2), under);

    // Leaving it and coming back to its item within 250 ms takes it back.
    const GSPoint tools = At(view, Item(301));
    Frame(tools.x, tools.y);
    EXPECT_EQ(view->child, nullptr);
    EXPECT_NE(cascade->closeTime, 0u);
    Frame(zoom.x, zoom.y);
    EXPECT_EQ(view->child, cascade);
    EXPECT_EQ(cascade->closeTime, 0u);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE, GSMENU_SOUND_MOVE}));

    // A cascade that still waits is closed at once, never shown, when the
    // mouse moves on within 250 ms.
    Frame(tools.x, tools.y);
    Wait(tools.x, tools.y, 300);
    ASSERT_EQ(Registered(), 2);
    Frame(zoom.x, zoom.y);
    GSMenuPopup* second = view->child;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->openTime, 0u);
    Wait(zoom.x, zoom.y, 100);
    Frame(tools.x, tools.y);
    EXPECT_EQ(view->child, nullptr);
    EXPECT_EQ(Registered(), 2);
    Wait(tools.x, tools.y, 300);
    EXPECT_EQ(Registered(), 2);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE, GSMENU_SOUND_MOVE, GSMENU_SOUND_MOVE}));
}

TEST_F(MenuPopupTest, AShownCascadeClosesAfter250MsUnlessTheMouseComesBack) {
    MakeMenu();
    Open(kView);
    GSMenuPopup* view = DropDown();
    const GSPoint zoom = At(view, Item(kZoom));
    Wait(zoom.x, zoom.y, 300);
    GSMenuPopup* cascade = view->child;
    ASSERT_NE(cascade, nullptr);
    ASSERT_EQ(cascade->openTime, 0u);

    // Leaving for another item: it stays 250 ms.
    const GSPoint tools = At(view, Item(301));
    Frame(tools.x, tools.y);
    EXPECT_EQ(view->child, nullptr);
    EXPECT_EQ(view->highlight, Item(301));
    EXPECT_NE(cascade->closeTime, 0u);
    Wait(tools.x, tools.y, 100);
    ASSERT_EQ(Registered(), 3);
    // Coming back into it within that time takes it back.
    const GSPoint in = At(cascade, Item(311));
    Frame(in.x, in.y);
    EXPECT_EQ(cascade->closeTime, 0u);
    EXPECT_EQ(view->child, cascade);
    EXPECT_EQ(view->highlight, Item(kZoom));
    EXPECT_EQ(cascade->highlight, Item(311));
    Wait(in.x, in.y, 400);
    EXPECT_EQ(view->child, cascade);
    // Choosing in the cascade.
    Click(in.x, in.y);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({311u | 0x80000000u}));
    Frame(300, 190);
    EXPECT_EQ(Registered(), 1);

    // This time the mouse stays away: gone after 250 ms.
    Open(kView);
    view = DropDown();
    Wait(zoom.x, zoom.y, 300);
    cascade = view->child;
    ASSERT_NE(cascade, nullptr);
    Frame(tools.x, tools.y);
    Wait(tools.x, tools.y, 200);
    EXPECT_EQ(Registered(), 3);
    Wait(tools.x, tools.y, 60);
    EXPECT_EQ(Registered(), 2);
}

TEST_F(MenuPopupTest, AClickOutsideClosesTheMenuAndIsNotSeenBeneath) {
    MakeMenu();
    AddProbe();
    Frame(300, 190);
    Click(300, 190);
    EXPECT_EQ(probe_->clicks, 1);  // with the menu closed the click goes through
    Open(kFile);
    EXPECT_EQ(probe_->clicks, 1);  // the bar held the pass while its list was open
    Frame(300, 190);
    Frame(300, 190, kPress);
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(probe_->clicks, 1);
    Frame(300, 190);
    Click(300, 190);
    EXPECT_EQ(probe_->clicks, 2);
    EXPECT_EQ(Registered(), 1);
    // A press that comes with the move off the menu (the mouse over the list
    // in the frame before) closes it the same way.
    Open(kFile);
    const GSPoint open = At(DropDown(), Item(102));
    Frame(open.x, open.y);
    Frame(300, 190, kPress);
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(probe_->clicks, 2);
}

TEST_F(MenuPopupTest, AClosingListHasTheHotspotsBeneathItRedrawn) {
    MakeMenu();
    AddProbe();
    Open(kFile);
    const GSRect file = Rect(DropDown());
    const GSPoint exit = At(DropDown(), Item(103));
    Click(exit.x, exit.y);
    probe_->draws = 0;
    Frame(300, 190);
    EXPECT_EQ(probe_->draws, 1);
    EXPECT_EQ(probe_->clipSeen.x, file.x);
    EXPECT_EQ(probe_->clipSeen.y, file.y);
    EXPECT_EQ(probe_->clipSeen.width, file.width);
    EXPECT_EQ(probe_->clipSeen.height, file.height);
    GSRect clip{};
    buffer_->GetClipRect(&clip);
    EXPECT_EQ(clip.width, buffer_->width);  // restored
}

TEST_F(MenuPopupTest, InputIsIgnoredWhileAModalDialogOrTheAnglersActionRuns) {
    MakeMenu();
    for (i32* blocker : {&Game().modal, &Game().action}) {
        *blocker = 1;
        Frame(10, 5);
        Click(10, 5);
        Key(18);
        EXPECT_EQ(Bar()->highlight, nullptr);
        EXPECT_EQ(DropDown(), nullptr);
        EXPECT_EQ(menu_->state, 0u);
        EXPECT_TRUE(Sounds().empty());
        *blocker = 0;
    }
    // Closing still happens while a dialog runs.
    Open(kFile);
    menu_->CloseSubmenus();
    Game().modal = 1;
    Frame(300, 190);
    EXPECT_EQ(Registered(), 1);
    Game().modal = 0;
}

TEST_F(MenuPopupTest, PlacementAtTheEdges) {
    MakeMenu(200, 80);
    // A drop-down that would pass the right edge ends at it.
    Open(kHelp);
    EXPECT_EQ(Rect(DropDown()).x, 200 - Rect(DropDown()).width);
    // A cascade that would pass the right edge opens to the left of its item;
    // one that would pass the bottom is pulled up.
    Open(kView);
    GSMenuPopup* view = DropDown();
    const GSPoint zoom = At(view, Item(kZoom));
    Wait(zoom.x, zoom.y, 300);
    GSMenuPopup* cascade = view->child;
    ASSERT_NE(cascade, nullptr);
    GSRect cell{};
    ASSERT_TRUE(view->ItemRect(Item(kZoom), &cell));
    EXPECT_EQ(Rect(cascade).x, cell.x + (4 - 2) - Rect(cascade).width);
    EXPECT_EQ(Rect(cascade).y + Rect(cascade).height, 80);
}

TEST_F(MenuPopupTest, ACascadeWithRoomOnNeitherSideOpensBelowItsItem) {
    // File's list starts at the left edge: on a buffer narrower than it and
    // its Recent cascade side by side, the cascade has room on neither side.
    MakeMenu();
    Open(kFile);
    const GSPoint recent = At(DropDown(), Item(GSMENU_FIRST_SUBMENU_ID + 1));
    Wait(recent.x, recent.y, 300);
    ASSERT_NE(DropDown()->child, nullptr);
    const i32 width = Rect(DropDown()).width + Rect(DropDown()->child).width / 2;
    menu_.reset();
    MakeMenu(width, 200);
    Open(kFile);
    GSMenuPopup* file = DropDown();
    ASSERT_EQ(Rect(file).x, 0);
    Wait(recent.x, recent.y, 300);
    GSMenuPopup* cascade = file->child;
    ASSERT_NE(cascade, nullptr);
    GSRect cell{};
    ASSERT_TRUE(file->ItemRect(Item(GSMENU_FIRST_SUBMENU_ID + 1), &cell));
    const GSRect at = Rect(cascade);
    EXPECT_EQ(at.y, cell.y + cell.height);  // the item's row stays in sight
    EXPECT_EQ(at.x, std::min(cell.x, width - at.width));
    EXPECT_GE(at.x, 0);
    // The mouse goes straight down into it and chooses.
    const GSPoint in = At(cascade, Item(111));
    Click(in.x, in.y);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({111u | 0x80000000u}));
}

TEST_F(MenuPopupTest, TheUpdateCallbackRunsBeforeADropDownOpens) {
    MakeMenu();
    static GSMenu* menu;
    static i32 calls;
    menu = menu_.get();
    calls = 0;
    menu_->updateCallback = [] {
        ++calls;
        menu->CheckMenuItem(101, GSMENU_CHECKED, 0);
    };
    Frame(10, 5);
    EXPECT_EQ(calls, 0);  // hovering opens nothing
    Click(10, 5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Item(101)->flags & GSMENU_CHECKED);
    ASSERT_NE(DropDown(), nullptr);

    // A callback that closes pop-ups (here: the whole bar is made again)
    // stops the opening, and nothing touches the pop-up that went.
    menu_->CloseSubmenus();
    Frame(300, 190);
    menu_->updateCallback = [] {
        ++calls;
        menu->ShowMenuBar(1);
    };
    Click(10, 5);
    EXPECT_EQ(calls, 2);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(DropDown(), nullptr);
    menu_->updateCallback = nullptr;
}

// ---- the keyboard ---------------------------------------------------------------------------

TEST_F(MenuPopupTest, AltThenArrowsWalkTheBarAndDownOpensWithTheFirstItemLit) {
    MakeMenu();
    Frame(300, 190);
    Key(18);
    EXPECT_EQ(Bar()->highlight, Item(kFile));
    EXPECT_EQ(menu_->state, GSMENU_KEYBOARD);
    EXPECT_EQ(gInput.keyCode, 0u);  // taken by the active menu
    Key(39);
    Key(39);
    EXPECT_EQ(Bar()->highlight, Item(kView));
    EXPECT_EQ(DropDown(), nullptr);
    Key(40);
    ASSERT_NE(DropDown(), nullptr);
    EXPECT_EQ(DropDown()->firstItem, Item(kView)->firstChild);
    EXPECT_EQ(DropDown()->highlight, Item(301));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE, GSMENU_SOUND_MOVE, GSMENU_SOUND_MOVE, GSMENU_SOUND_OPEN}));
    EXPECT_EQ(menu_->state, GSMENU_STICKY | GSMENU_KEYBOARD);
    // Idle frames keep the keyboard highlight.
    Frame(300, 190);
    EXPECT_EQ(DropDown()->highlight, Item(301));

    // In a list Down and Up walk it (skipping the grey and the separators),
    // wrapping around; Right opens a cascade at once; Left closes it.
    Key(38);
    EXPECT_EQ(DropDown()->highlight, Item(kZoom));
    Key(40);
    EXPECT_EQ(DropDown()->highlight, Item(301));
    Key(38);
    Sounds();
    Key(39);
    GSMenuPopup* cascade = DropDown()->child;
    ASSERT_NE(cascade, nullptr);
    EXPECT_EQ(cascade->openTime, 0u);
    EXPECT_EQ(cascade->highlight, Item(311));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_OPEN}));
    Key(37);
    EXPECT_EQ(DropDown()->child, nullptr);
    EXPECT_EQ(DropDown()->highlight, Item(kZoom));
    Frame(300, 190);
    EXPECT_EQ(Registered(), 2);
}

// A list the mouse opened takes Down, Up and Enter as one that Alt and its
// letter opened, from the first pass with the button up: the pass of the
// release, or the one after a quick click, where the bar has not yet made
// the menu sticky.
TEST_F(MenuPopupTest, AListTheMouseOpenedTakesTheKeysFromThePassAfterTheClick) {
    struct Case {
        const char* name;
        u32 click;  // the button word of the frame the bar is pressed in
    };
    for (const Case c : {Case{"slow click", kPress}, Case{"quick click", kQuickClick}}) {
        SCOPED_TRACE(c.name);
        MakeMenu();
        Frame(10, 5);
        Frame(10, 5, c.click);
        ASSERT_NE(DropDown(), nullptr);
        Frame(10, 5, 0, 40);  // released (or a frame on): Down
        ASSERT_NE(DropDown(), nullptr);
        EXPECT_EQ(DropDown()->highlight, Item(101));
        EXPECT_EQ(gInput.keyCode, 0u) << "the menu took the key";
        Frame(10, 5, 0, 40);
        EXPECT_EQ(DropDown()->highlight, Item(102));
        Frame(10, 5, 0, 38);
        EXPECT_EQ(DropDown()->highlight, Item(101));
        Commands();
        Frame(10, 5, 0, 13);
        EXPECT_EQ(Commands(), std::vector<win::WPARAM>({101u | 0x80000000u}));
        EXPECT_EQ(DropDown(), nullptr);
        Frame(300, 190);
        menu_.reset();
    }
}

TEST_F(MenuPopupTest, LeftAndRightInADropDownMoveToTheNeighbouringDropDowns) {
    MakeMenu();
    Frame(300, 190);
    Key(18);
    Key(39);
    Key(39);
    Key(40);  // View open
    Sounds();
    Key(37);  // Left in a list: back to the bar, which opens Edit
    ASSERT_NE(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, Item(kEdit));
    EXPECT_EQ(DropDown()->firstItem, Item(kEdit)->firstChild);
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_MOVE, GSMENU_SOUND_OPEN}));
    Key(40);  // Down: to Cut (the grey Undo is passed)
    EXPECT_EQ(DropDown()->highlight, Item(202));
    Key(39);  // Right on a plain item: on to View
    EXPECT_EQ(Bar()->highlight, Item(kView));
    EXPECT_EQ(DropDown()->firstItem, Item(kView)->firstChild);
    Key(39);  // Right on the plain Tools: on to Help
    EXPECT_EQ(Bar()->highlight, Item(kHelp));
    Key(39);  // and around to File
    EXPECT_EQ(Bar()->highlight, Item(kFile));
    Frame(300, 190);
    EXPECT_EQ(Registered(), 2);
}

TEST_F(MenuPopupTest, EnterChoosesAndEscapeStepsBack) {
    MakeMenu();
    Frame(300, 190);
    Key(13);  // not active: nothing
    EXPECT_EQ(Bar()->highlight, nullptr);
    EXPECT_EQ(gInput.keyCode, 13u);  // left for the screens
    Key(18);
    Key(13);  // Enter on a pop-up item of the bar opens it
    ASSERT_NE(DropDown(), nullptr);
    Key(40);
    EXPECT_EQ(DropDown()->highlight, Item(102));
    Key(27);  // Esc: the list goes and the bar lets go; the menu took the key
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, nullptr);
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(gInput.keyCode, 0u);
    EXPECT_FALSE(menu_->IsActive());
    Key('D');  // the next key is the screens'
    EXPECT_EQ(gInput.keyCode, static_cast<u32>('D'));
    Frame(300, 190);
    EXPECT_EQ(Registered(), 1);
    // Esc in a cascade steps back to its list only.
    Key(18);
    Key(39);
    Key(39);
    Key(40);  // View
    ASSERT_NE(DropDown(), nullptr);
    Key(38);  // up to Zoom, the last item
    Key(39);  // opens it
    ASSERT_NE(DropDown()->child, nullptr);
    Key(27);
    ASSERT_NE(DropDown(), nullptr);
    EXPECT_EQ(DropDown()->child, nullptr);
    EXPECT_TRUE(menu_->IsActive());
    Key(27);
    EXPECT_FALSE(menu_->IsActive());
    Frame(300, 190);
    EXPECT_EQ(Registered(), 1);

    Key(18);
    Key(40);
    Key(40);
    Sounds();
    Key(13);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({102u | 0x80000000u}));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_CHOOSE}));
    EXPECT_FALSE(menu_->IsActive());
    // Alt twice: on and off again.
    Key(18);
    EXPECT_TRUE(menu_->IsActive());
    Key(18);
    EXPECT_EQ(Bar()->highlight, nullptr);
    EXPECT_FALSE(menu_->IsActive());
}

// Esc closes the menu under a pointer resting on the bar: the title under it
// stays dark and Enter is the screens' (it would open the list again), until
// the pointer moves; whether the mouse or Alt and the letter opened it.
TEST_F(MenuPopupTest, APointerRestingOnTheBarLightsNoTitleAfterEscUntilItMoves) {
    MakeMenu();
    const GSPoint file = At(Bar(), Item(kFile));
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "opened by a click" : "opened by Alt and its letter");
        Frame(file.x, file.y);
        if (byMouse) {
            Click(file.x, file.y);
        } else {
            Frame(file.x, file.y, 0, 18);
            Frame(file.x, file.y, 0, 'F');
        }
        ASSERT_NE(DropDown(), nullptr);
        Frame(file.x, file.y, 0, 27);
        EXPECT_EQ(DropDown(), nullptr);
        Wait(file.x, file.y, 200);
        EXPECT_EQ(Bar()->highlight, nullptr);
        Frame(file.x, file.y, 0, 13);
        EXPECT_EQ(DropDown(), nullptr);
        EXPECT_EQ(gInput.keyCode, 13u);
        EXPECT_FALSE(menu_->TakesKeys());
        Frame(file.x + 1, file.y);
        EXPECT_EQ(Bar()->highlight, Item(kFile));
        Frame(300, 190);
        Wait(300, 190, 100);
        EXPECT_EQ(Bar()->highlight, nullptr);
    }
}

TEST_F(MenuPopupTest, AltEnterPostsTheFullScreenCommandWhileTheMenuIsActive) {
    MakeMenu();
    Frame(300, 190);
    Key(13, GSMOD_ALT);
    EXPECT_TRUE(Commands().empty());
    Key(18);
    Key(40);
    ASSERT_NE(DropDown(), nullptr);
    Sounds();
    Key(13, GSMOD_ALT);
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({55010u}));
    EXPECT_EQ(Sounds(), std::vector<i32>({GSMENU_SOUND_CHOOSE}));
    EXPECT_EQ(DropDown(), nullptr);
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(gInput.keyCode, 0u);
}

TEST_F(MenuPopupTest, Mnemonics) {
    MakeMenu();
    Frame(300, 190);
    Key(18);
    Key('V');  // one '&V' on the bar: opens View
    ASSERT_NE(DropDown(), nullptr);
    EXPECT_EQ(Bar()->highlight, Item(kView));
    GSMenuPopup* view = DropDown();
    EXPECT_EQ(view->highlight, Item(301));
    // Two items have '&T': the highlight moves to the next of them and
    // nothing is chosen.
    Key('T');
    EXPECT_EQ(view->highlight, Item(302));
    Key('t');
    EXPECT_EQ(view->highlight, Item(301));
    EXPECT_TRUE(Commands().empty());
    // One '&Z', a pop-up item: its cascade opens at once.
    Key('Z');
    ASSERT_NE(view->child, nullptr);
    EXPECT_EQ(view->child->openTime, 0u);
    Key(27);
    // No item has '&S': the first letter of a text without '&' counts, and
    // the one item found is chosen.
    Key('S');
    EXPECT_EQ(Commands(), std::vector<win::WPARAM>({303u | 0x80000000u}));
    Frame(300, 190);

    // On the bar a letter nobody has ends the keyboard mode; the item stays
    // lit until the next frame.
    Key(18);
    Key(39);
    Key('Q');
    EXPECT_EQ(menu_->state, 0u);
    EXPECT_EQ(Bar()->highlight, Item(kEdit));
    Frame(300, 190);
    EXPECT_EQ(Bar()->highlight, nullptr);
    // A grey item's mnemonic finds nothing.
    Key(18);
    Key('E');
    Key('U');
    EXPECT_EQ(DropDown()->highlight, Item(201));  // the first item, lit by the opening
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuPopupTest, AMovingMouseEndsKeyboardMode) {
    MakeMenu();
    Frame(300, 190);
    Key(18);
    Key(40);
    GSMenuPopup* file = DropDown();
    ASSERT_NE(file, nullptr);
    const GSPoint open = At(file, Item(102));
    Frame(open.x, open.y);
    Frame(open.x, open.y + 1);
    EXPECT_EQ(menu_->state & GSMENU_KEYBOARD, 0u);
    EXPECT_EQ(file->highlight, Item(102));
}

// ---- context pop-ups ------------------------------------------------------------------------

TEST_F(MenuPopupTest, AContextPopupStaysWhereItIsAsked) {
    MakeMenu();
    menu_->ShowPopupMenu(1, 250, 150);
    GSMenuPopup* context = Bar();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->orientation, GSMENU_VERTICAL);
    EXPECT_EQ(context->x, 250);  // no parent: not moved, even past the edge
    EXPECT_EQ(context->y, 150);
    EXPECT_EQ(context->firstItem, menu_->items);
    menu_->ShowPopupMenu(0, 0, 0);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(Registered(), 0);
}

// ---- window mode ----------------------------------------------------------------------------

class MenuWindowTest : public MenuPopupTest {
protected:
    void SetUp() override {
        MenuPopupTest::SetUp();
        GSMenuGameHooks hooks = MenuGameHooks();
        hooks.createMenuBuffer = [](win::HWND window) -> GSBuffer* { return new GSWinBuffer(window, 8, true); };
        SetMenuGameHooks(hooks);
        menu_ = std::make_unique<GSMenu>();
        menutest::UseBlockText(*menu_);
        menu_->SetWindow(main_);
        ASSERT_EQ(menu_->LoadMenu("PopupMenu"), 1);
    }
    static win::RECT InMain(win::HWND window) {
        win::RECT r{};
        win::GetWindowRect(window, &r);
        win::MapWindowPoints(nullptr, gApp.mainWindow, reinterpret_cast<win::POINT*>(&r), 2);
        return r;
    }
};

TEST_F(MenuWindowTest, EachPopupIsAChildWindowWithABufferOfItsOwn) {
    menu_->ShowMenuBar(1);
    GSMenuPopup* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->window, nullptr);
    EXPECT_EQ(win::GetParent(bar->window), main_);
    EXPECT_TRUE(win::IsWindowVisible(bar->window));
    EXPECT_EQ(win::GetPropA(bar->window, "GSMenuClass"), menu_.get());
    EXPECT_EQ(bar->x, 0);
    EXPECT_EQ(bar->y, 0);
    ASSERT_NE(bar->buffer, nullptr);
    EXPECT_EQ(bar->buffer->GetWindow(), bar->window);
    EXPECT_EQ(bar->buffer->bytesPerPixel, 1);
    EXPECT_TRUE(bar->buffer->drawFlags & GSBUF_DIRTY);
    EXPECT_EQ(Game().composed, std::vector<GSBuffer*>({bar->buffer}));
    win::RECT r = InMain(bar->window);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, menutest::BlockText::kHeight + 4);

    // The drop-down: a window below its item, in the menu window's client
    // coordinates; its cascade beside it.
    mouseBuffer_ = bar->buffer;
    Frame(60, 5, kPress);
    GSMenuPopup* edit = DropDown();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->window, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(edit->window));
    r = InMain(edit->window);
    EXPECT_EQ(r.left, 48);
    EXPECT_EQ(r.top, 14);
    EXPECT_EQ(r.right - r.left, edit->width);
    EXPECT_EQ(Game().composed.size(), 2u);
    Frame(60, 5);
    ASSERT_NE(DropDown(), nullptr);

    // Closing hides at once and destroys at the next event.
    const win::HWND window = edit->window;
    menu_->CloseSubmenus();
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_TRUE(win::IsWindow(window));
    Frame(300, 190);
    EXPECT_FALSE(win::IsWindow(window));
    menu_->ShowMenuBar(0);
    EXPECT_EQ(Registered(), 0);
}

TEST_F(MenuWindowTest, ACascadeWindowOpensFromItsParentsWindow) {
    menu_->ShowMenuBar(1);
    mouseBuffer_ = Bar()->buffer;
    Open(kView);
    GSMenuPopup* view = DropDown();
    mouseBuffer_ = view->buffer;
    const GSPoint zoom = At(view, Item(kZoom));
    Frame(zoom.x, zoom.y);
    GSMenuPopup* cascade = view->child;
    ASSERT_NE(cascade, nullptr);
    EXPECT_FALSE(win::IsWindowVisible(cascade->window));
    Wait(zoom.x, zoom.y, 300);
    EXPECT_TRUE(win::IsWindowVisible(cascade->window));
    GSRect cell{};
    ASSERT_TRUE(view->ItemRect(Item(kZoom), &cell));
    const win::RECT r = InMain(cascade->window);
    EXPECT_EQ(r.left, view->window ? InMain(view->window).left + cell.x + cell.width - 2 - 4 : 0);
    EXPECT_EQ(r.top, InMain(view->window).top + cell.y - 2);

    // Menu windows stay above the other children of the menu window.
    win::WINDOWPOS pos{};
    const win::HWND other = GSWindow::CreateChild("Other", nullptr, 0, 0, 0, 10, 10);
    pos.hwnd = other;
    menu_->OrderWindow(other, &pos, 0);
    EXPECT_EQ(pos.hwndInsertAfter, Bar()->window);
    pos.hwndInsertAfter = nullptr;
    menu_->OrderWindow(Bar()->window, &pos, 1);
    EXPECT_EQ(pos.hwndInsertAfter, view->window);
    menu_->OrderWindow(view->window, &pos, 1);  // already set: left alone
    EXPECT_EQ(pos.hwndInsertAfter, view->window);
    pos.hwndInsertAfter = nullptr;
    menu_->OrderWindow(cascade->window, &pos, 1);  // the last of the chain
    EXPECT_EQ(pos.hwndInsertAfter, nullptr);
    GSWindow::Destroy(other);
    // Deleting the menu destroys every pop-up window.
    const win::HWND windows[] = {Bar()->window, view->window, cascade->window};
    menu_.reset();
    for (win::HWND w : windows) EXPECT_FALSE(win::IsWindow(w));
}

// A window buffer that counts the paints that reach it.
class CountingBuffer : public GSWinBuffer {
public:
    using GSWinBuffer::GSWinBuffer;
    void Paint(win::HWND window, win::HDC dc) override {
        if (window == this->window) ++paints;
        GSWinBuffer::Paint(window, dc);
    }
    static inline i32 paints = 0;
};

TEST_F(MenuWindowTest, PaintIsSkippedOnAHardwareFullScreen) {
    static bool fullScreen;
    GSMenuGameHooks hooks = MenuGameHooks();
    hooks.isHardwareFullScreen = [] { return fullScreen; };
    hooks.createMenuBuffer = [](win::HWND window) -> GSBuffer* { return new CountingBuffer(window, 8, true); };
    SetMenuGameHooks(hooks);
    menu_->ShowMenuBar(1);
    const win::HWND window = Bar()->window;
    for (bool full : {true, false}) {
        SCOPED_TRACE(full);
        fullScreen = full;
        CountingBuffer::paints = 0;
        win::InvalidateRect(window, nullptr, win::FALSE);
        EXPECT_EQ(win::SendMessageA(window, win::WM_PAINT, 0, 0), 0);
        win::RECT update{};
        EXPECT_FALSE(win::GetUpdateRect(window, &update, win::FALSE));
        EXPECT_EQ(CountingBuffer::paints, full ? 0 : 1);
    }
}

TEST_F(MenuWindowTest, WithoutAMenuBufferThePopupDrawsNothingAndStillCloses) {
    GSMenuGameHooks hooks = MenuGameHooks();
    hooks.createMenuBuffer = nullptr;
    SetMenuGameHooks(hooks);
    menu_->ShowMenuBar(1);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->buffer, nullptr);
    const win::HWND window = Bar()->window;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Game().composed.empty());
    EXPECT_EQ(DrawHotspots(0, 0), 1);  // asked to draw, draws nothing
    menu_->ShowMenuBar(0);
    EXPECT_FALSE(win::IsWindow(window));
}

}  // namespace
