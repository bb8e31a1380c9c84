// The program menu: the compiled-in tree (positions, texts, ids, first
// states), the menu bar and its bitmaps, the display-device items, the
// screen contexts, the bar's enabling, the in-game items and the
// accelerator table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwin_fixture.h"
#include "app/menu_answers.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menudraw.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "gsv/gsv_writer.h"
#include "mkdata/mkdata.h"
#include "platform/win/user_menu.h"
#include "support/fresh_state.h"
#include "wiring/answers.h"

namespace {

using mainwintest::kWin;
using mainwintest::Listed;

// These short names fill the type field of the device lists and the name keys below. The tests
// also write the type as a bare number: in a DisplayDeviceId, 0 stands for a software device and 2
// for a Direct3D one.
constexpr u32 kSoftware = GFXDevice::kTypeSoftware;
constexpr u32 kD3D = GFXDevice::kTypeDirect3D;
constexpr u32 kOpenGL = GFXDevice::kTypeOpenGL;

// An item reached by positions from the top-level list, with its text and
// the sub-menu id of the list that holds it.
struct Found {
    GSMenuItem* item = nullptr;
    std::string text;
    u32 list = 0;
};
// Walks down one position at a time. The first step searches list 0, the top level, and each later
// step searches the list named by the id of the item just found, since a pop-up's id is also its
// sub-menu id. For {2, 0, 3} that is position 2 of the top level, position 0 inside it, then
// position 3 inside that. A position that isn't there gives an empty Found with a null item, so
// callers test item first. The path must not be empty, because its last element is read after the
// loop.
Found At(const std::vector<int>& path) {
    Found f;
    for (int position : path) {
        // The list is moved on before the search, not after it, so at the end it names the list
        // holding the last item rather than that item's own children. The text lookup below
        // depends on this.
        if (f.item != nullptr) f.list = f.item->id;
        f.item = gProgramMenu->FindItem(static_cast<u32>(position), nullptr, GSMENU_BYPOSITION, f.list);
        if (f.item == nullptr) return Found{};
    }
    const char* text = gProgramMenu->GetMenuString(static_cast<u32>(path.back()), GSMENU_BYPOSITION, f.list);
    f.text = text != nullptr ? text : "";
    return f;
}
// Gives a path a readable form for failure traces: {7, 0, 3} becomes "7/0/3".
std::string PathName(const std::vector<int>& path) {
    std::string name;
    for (int p : path) name += (name.empty() ? "" : "/") + std::to_string(p);
    return name;
}

// Looks the item up by command id and keeps the low byte, which holds the greyed and checked bits.
// Some ids occur twice, in "&Options" and in its second copy, so a test that must tell the copies
// apart goes by position through At instead.
u32 Flags(u32 id) { return static_cast<u32>(gProgramMenu->GetMenuState(id, 0, 0)) & 0xFF; }
bool Grey(u32 id) { return (Flags(id) & GSMENU_GRAYED) != 0; }
bool Checked(u32 id) { return (Flags(id) & GSMENU_CHECKED) != 0; }
// For pop-ups, which have no command id to ask by, and for the second copy of a repeated item. The
// path must exist, as the item is used without a null check.
bool GreyAt(const std::vector<int>& path) { return (At(path).item->flags & GSMENU_GRAYED) != 0; }

// The ids of the plain items below an item, depth first.
void CommandIds(const GSMenuItem* first, std::vector<u32>* out) {
    for (const GSMenuItem* item = first; item != nullptr; item = item->next) {
        if (item->flags & GSMENU_POPUP)
            CommandIds(item->firstChild, out);
        else if (item->id != 0)
            out->push_back(item->id);
    }
}
// Counts one level, separators included and children not. A null list counts as 0.
int Count(const GSMenuItem* first) {
    int n = 0;
    for (; first != nullptr; first = first->next) ++n;
    return n;
}

// What the hooked game functions answer, and what the command hook received. A negative
// casterGender means there is no angler, which is the state a test starts with; 0 is the value
// that checks the man's item.
struct Hooked {
    i32 casterGender = -1;
    i32 playerGender = 0;
    std::vector<u32> commands;
};
// The hook lambdas capture nothing, so they reach the running test's values through this pointer.
// It is set before the hooks are installed and cleared after they are removed, so no hook runs
// with it null.
Hooked* gHooked = nullptr;

// Each test starts with the menu resource registered and the hooks answering from hooked, but with
// no program menu: a test makes its own through one of the helpers or by CreateMenuBar. Tear-down
// deletes whichever menu gProgramMenu then holds.
class ProgramMenuTest : public mainwintest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        gHooked = &hooked;
        gAppFishingHooks.CasterExists = [] { return gHooked->casterGender >= 0; };
        gAppFishingHooks.CasterGender = [] { return gHooked->casterGender; };
        gAppCareerHooks.PlayerGender = [] { return gHooked->playerGender; };
        ASSERT_TRUE(RegisterProgramResources());
        // Taken before the test makes any menu, so that the same count after the delete in
        // TearDown shows that nothing was left behind.
        menusBefore = win::layer::LiveMenuCount();
    }
    void TearDown() override {
        // The menu must go before the live menus are counted, or its own Windows menus would be
        // reported as left over. Deleting is harmless when the test made no menu, as the pointer
        // is then null.
        delete gProgramMenu;
        gProgramMenu = nullptr;
        EXPECT_EQ(win::layer::LiveMenuCount(), menusBefore) << "every Windows menu made was destroyed";
        CloseVolume(0);
        gAppFishingHooks = AppFishingHooks{};
        gAppCareerHooks = AppCareerHooks{};
        gOpenGLFullScreenReady = 0;
        gHooked = nullptr;
        MainWindowTest::TearDown();
    }
    // The menu as start-up makes it, without windows or devices.
    void MakeMenu() {
        // The bar has to exist first, because LoadProgramMenu does nothing while gProgramMenu is
        // null. The ASSERT here ends just this helper, not the test that called it.
        CreateMenuBar();
        ASSERT_NE(gProgramMenu, nullptr);
        LoadProgramMenu();
    }
    // The menu as start-up makes it around the main window on these devices.
    void MakeMenuOn(const std::vector<Listed>& devices) {
        // The tree is loaded last, when the devices are already known, because the display-device
        // items are refreshed with it: without a device table the hardware item would start
        // greyed.
        CreateMenuBar();
        StartUp(devices);
        LoadProgramMenu();
        ASSERT_NE(gProgramMenu, nullptr);
    }

    // "MenuBar.gsv" as the sample game has it: the bar's bitmaps and palette.
    void MakeMenuBarVolume() {
        // Both generators add to the same list, which may hold more than the bar needs, so just
        // the two named members go into the volume. The file must be written before CreateMenuBar
        // runs, since that is when the bar looks for its bitmaps.
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::MenuBarFiles(&items, &error)) << error;
        ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
        std::vector<gsv::Member> members;
        for (const mkdata::Item& item : items)
            if (item.name == "MenuBar.gsb" || item.name == "MenuBar.pal") members.push_back({item.name, item.data});
        std::vector<u8> volume;
        ASSERT_TRUE(gsv::BuildVolume(members, &volume, &error)) << error;
        dir.MakeFile("MenuBar.gsv", volume);
    }

    Hooked hooked;
    FreshState<SessionFacts> freshSession{gSession};
    std::size_t menusBefore = 0;
};

// ---- the tree ---------------------------------------------------------------------------------

TEST_F(ProgramMenuTest, TopLevelPopupsHaveTheirTextsPositionsAndItemCounts) {
    MakeMenu();
    struct Case {
        const char* text;
        int items;
    };
    // Indexed by position. The counts include separators: "&File" has 6 because the separator
    // before "E&xit" is one of them. The tenth entry is a second "&Options" with as many items as
    // the first.
    const Case cases[] = {{"&File", 6},  {"&Go To", 12}, {"&Options", 13}, {"&Performance", 4}, {"&Information", 12},
                          {"&Rods", 3},  {"&Casts", 7},  {"&Lures", 14},   {"&Help", 8},         {"&Options", 13}};
    // Checked with ASSERT because the loop below uses the position as an index into the ten cases.
    ASSERT_EQ(Count(gProgramMenu->items), 10);
    for (int position = 0; position < 10; ++position) {
        SCOPED_TRACE(position);
        const Found f = At({position});
        ASSERT_NE(f.item, nullptr);
        EXPECT_TRUE(f.item->flags & GSMENU_POPUP);
        EXPECT_EQ(f.text, cases[position].text);
        EXPECT_EQ(gProgramMenu->GetMenuItemCount(f.item->id), cases[position].items);
    }
}

TEST_F(ProgramMenuTest, DeepItemsHaveTheirIdsAndTexts) {
    MakeMenu();
    struct Case {
        std::vector<int> path;
        u32 id;  // 0: a pop-up
        const char* text;
    };
    // An id of 0 has two meanings here: with a text it marks a pop-up, with an empty text a
    // separator. The samples take first and last entries of long lists, where a missing or extra
    // item would shift the ids. Command 51019 appears under two paths, as the second "&Options"
    // repeats commands in an order of its own.
    const Case cases[] = {
        {{0, 1, 2}, 50532, "&Career"},
        {{0, 2, 0}, 50533, "&Fishing Trip"},
        {{0, 4}, 0, ""},  // separator before "E&xit"
        {{0, 5}, 50720, "E&xit"},
        {{1, 11}, 55078, "Next &Hole"},
        {{2, 0, 3}, 0, "LureCam"},
        {{2, 0, 3, 2}, 55081, "Medium"},
        {{2, 2, 8}, 51008, "9"},
        {{2, 11, 7, 9}, 51019, "10"},
        {{2, 12}, 0, "&Brightness"},
        {{2, 12, 9}, 51239, "10"},
        {{3, 3}, 55061, "&Performance &Options"},
        {{4, 10, 1, 2}, 51033, "~20 Min&utes"},
        {{4, 10, 2, 1}, 51206, "White Bass"},
        {{4, 11, 1}, 50714, "&Career"},
        {{5, 1, 3}, 0, "7.0 ft. E&xtra Heavy"},
        {{5, 0, 0, 0}, 53100, "&4 lb. Test"},
        {{5, 0, 0, 3}, 53103, "1&0 lb. Test"},
        {{5, 1, 3, 4}, 53132, "&40 lb. Test"},
        {{5, 2, 1, 4}, 53142, "&30 lb. Test"},
        {{6, 6}, 55026, "&Two-Handed"},
        {{7, 3, 11}, 0, "Soft Jerk Bait"},
        {{7, 0, 3, 0}, 60300, "Chrome/Blue"},
        {{7, 0, 3, 1}, 60302, "Chrome/Black"},
        {{7, 0, 3, 7}, 60308, "Clown"},
        {{7, 5, 5, 7}, 63507, "Hot Red"},
        {{7, 7}, 65015, "Rattle"},
        {{7, 11, 5}, 65005, "Wacky"},
        {{7, 13, 0}, 64900, "None"},
        {{7, 13, 1, 7}, 63607, "Xmas CIder"},
        {{7, 13, 9, 2}, 64402, "Chartreuse"},
        {{8, 7}, 50508, "&About..."},
        {{9, 0}, 50529, "&Quick Fish"},
        {{9, 12, 4, 9}, 51019, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PathName(c.path));
        const Found f = At(c.path);
        ASSERT_NE(f.item, nullptr);
        // A pop-up's id names its sub-menu and is no command, so for pop-ups just the flag is
        // checked. A separator falls to the other branch and must really have id 0.
        if (c.id == 0 && c.text[0] != '\0') {
            EXPECT_TRUE(f.item->flags & GSMENU_POPUP);
        } else {
            EXPECT_EQ(f.item->id, c.id);
        }
        EXPECT_EQ(f.text, c.text);
    }
}

TEST_F(ProgramMenuTest, LureColourIdsFollowTheModelNumberingWithTheTrailersAfterTheModels) {
    MakeMenu();
    // Colour counts of the lure catalogue, models in menu order, then trailers.
    const int modelColours[] = {10, 9, 9, 8, 9, 8, 8, 7, 8, 7, 10, 8, 10, 6, 10, 8, 9, 10,
                                10, 10, 8, 10, 8, 10, 9, 9, 8, 6, 10, 10, 10, 10, 8, 10, 10, 8};
    // The six sizes add up to 36, the length of modelColours, so the running model number stays
    // inside that array.
    const int familyModels[] = {5, 7, 2, 12, 4, 6};
    const int trailerColours[] = {10, 9, 10, 10, 8, 9, 9, 7, 3};
    // Runs on across the families instead of starting again in each: the first model of the second
    // family is number 5, and its ids begin at 60500.
    int model = 0;
    for (int family = 0; family < 6; ++family) {
        ASSERT_EQ(gProgramMenu->GetMenuItemCount(At({7, family}).item->id), familyModels[family]);
        for (int m = 0; m < familyModels[family]; ++m, ++model) {
            SCOPED_TRACE("model " + std::to_string(model));
            std::vector<u32> ids;
            CommandIds(At({7, family, m}).item->firstChild, &ids);
            ASSERT_EQ(static_cast<int>(ids.size()), modelColours[model]);
            for (int c = 0; c < modelColours[model]; ++c) {
                // The "Stretch Diver" never had its second number.
                const u32 skip = model == 3 && c > 0 ? 1 : 0;
                // Each model has a block of one hundred ids. Model 35, the last, starts at 63500,
                // and its eighth colour is 63507. Model 3 goes 60300, 60302, 60303 and ends at
                // 60308, as 60301 is left out.
                EXPECT_EQ(ids[c], 60000u + 100u * model + c + skip);
            }
        }
    }
    // The trailer list starts with "None", so trailer t sits at position t + 1. The trailers'
    // blocks continue where the 36 models stop: 63600 for the first, 64400 for the ninth.
    for (int t = 0; t < 9; ++t) {
        SCOPED_TRACE("trailer " + std::to_string(t + 1));
        std::vector<u32> ids;
        CommandIds(At({7, 13, t + 1}).item->firstChild, &ids);
        ASSERT_EQ(static_cast<int>(ids.size()), trailerColours[t]);
        for (int c = 0; c < trailerColours[t]; ++c) EXPECT_EQ(ids[c], 63600u + 100u * t + c);
    }
    EXPECT_EQ(At({7, 13, 1}).text, "Curl Tail Worm");
    EXPECT_EQ(At({7, 13, 9}).text, "Eel");
}

TEST_F(ProgramMenuTest, RodCommandsRunThroughTheLineTestsInMenuOrder) {
    MakeMenu();
    // The rod catalogue's line tests, rod id order.
    const int pounds[] = {4,  6,  8,  10, 8,  10, 12, 14, 17, 12, 14, 17, 20, 25, 8,  10, 12, 14, 10, 12, 14, 17,
                          20, 14, 17, 20, 25, 30, 17, 20, 25, 30, 40, 10, 12, 17, 20, 25, 12, 17, 20, 25, 30};
    // The ids are gathered over all the rod pop-ups in menu order, so a rod moved to another place
    // in the tree would show as a break in the sequence.
    std::vector<u32> ids;
    CommandIds(At({5}).item->firstChild, &ids);
    ASSERT_EQ(ids.size(), std::size(pounds));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // The command number is 53100 plus the rod's index in the table. Index 32 is the 40 pound
        // rod, command 53132, and index 42 ends the run at 53142.
        EXPECT_EQ(ids[i], 53100u + i);
        std::string text = gProgramMenu->GetMenuString(ids[i], 0, 0);
        // The ampersand marks the shortcut letter and may stand inside the number, as in "1&0 lb.
        // Test". Exactly one is required, and it is then removed so that the plain text can be
        // compared with the weight.
        EXPECT_EQ(std::count(text.begin(), text.end(), '&'), 1) << text;
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        EXPECT_EQ(text, std::to_string(pounds[i]) + " lb. Test");
    }
}

TEST_F(ProgramMenuTest, ItemsStartGreyedOrCheckedAsTheGameFirstShowsThem) {
    MakeMenu();
    for (u32 id : {50103u, 50518u, 50526u, 50517u, 55062u, 50538u, 50706u, 55078u}) EXPECT_TRUE(Grey(id)) << id;
    // (55000 is greyed here by the display items' refresh: no device table.)
    for (u32 id : {50529u, 50709u, 50720u, 51130u}) EXPECT_FALSE(Grey(id)) << id;
    // In several groups of choices exactly one item starts checked, so this list and the next go
    // together: 51103 is checked where 51104 is not, and 51132 where its neighbours 51131 and
    // 51133 are not.
    for (u32 id : {55031u, 51121u, 51004u, 51103u, 55034u, 51132u, 55075u}) EXPECT_TRUE(Checked(id)) << id;
    for (u32 id : {55030u, 51120u, 51000u, 51104u, 55035u, 51131u, 51133u}) EXPECT_FALSE(Checked(id)) << id;
    // This is a pop-up, so it is reached by position, and its two copies are checked one by one.
    EXPECT_TRUE(GreyAt({2, 2})) << "\"&Reel Speed\"";
    EXPECT_TRUE(GreyAt({9, 2})) << "the second \"&Reel Speed\"";

    // By id the first item of a depth-first search is the one changed: the
    // second "&Options" keeps its own copy.
    gProgramMenu->CheckMenuItem(55075, win::MF_UNCHECKED, 0);
    EXPECT_FALSE(At({4, 3}).item->flags & GSMENU_CHECKED);
    EXPECT_TRUE(At({9, 11}).item->flags & GSMENU_CHECKED);
}

TEST_F(ProgramMenuTest, SpareItemsHiddenAtStartUpAreTheSecondOptionsAndTheLureExtras) {
    MakeMenu();
    // Hiding is a step of its own after loading: the hidden items stay in the tree and keep their
    // positions, which is why the paths below still find them.
    HideSpareMenuItems();
    EXPECT_TRUE(At({9}).item->flags & GSMENU_HIDDEN);
    EXPECT_FALSE(At({8}).item->flags & GSMENU_HIDDEN);
    EXPECT_FALSE(At({7, 5}).item->flags & GSMENU_HIDDEN) << "the last family stays";
    // Positions 0 to 5 are the lure families. The eight items after them, up to the fourteenth and
    // last, are the ones hidden.
    for (int position = 6; position <= 13; ++position)
        EXPECT_TRUE(At({7, position}).item->flags & GSMENU_HIDDEN) << position;
    EXPECT_EQ(At({7, 9}).text, "Size");
    EXPECT_EQ(At({7, 11}).text, "Rig");
    EXPECT_EQ(At({7, 13}).text, "Trailer");
}

TEST_F(ProgramMenuTest, AMissingResourceLeavesAnEmptyMenuAndReloadingReplacesTheItems) {
    // SetUp has registered the resource already, so it has to be taken away before the load can
    // fail.
    ASSERT_TRUE(win::layer::UnregisterMenuResource(nullptr, kProgramMenuName));
    CreateMenuBar();
    ASSERT_NE(gProgramMenu, nullptr);
    LoadProgramMenu();
    // The new bar held its placeholder item until now. An empty list therefore shows that loading
    // clears the old items even when there is no resource to replace them.
    EXPECT_EQ(gProgramMenu->items, nullptr);
    EXPECT_EQ(gProgramMenu->itemCount, 0);

    ASSERT_TRUE(RegisterProgramResources());
    LoadProgramMenu();
    const i32 once = gProgramMenu->itemCount;
    LoadProgramMenu();
    EXPECT_EQ(gProgramMenu->itemCount, once) << "the old tree is cleared first";
    EXPECT_EQ(At({0}).text, "&File");
}

// ---- the menu bar ---------------------------------------------------------------------------

TEST_F(ProgramMenuTest, TheMenuBarStartsWithOnePlaceholderAndOwnsItsBitmaps) {
    // Without "MenuBar.gsv" the bar is made all the same and finds no bitmaps.
    CreateMenuBar();
    auto* bar = dynamic_cast<GSBitmapMenu*>(gProgramMenu);
    ASSERT_NE(bar, nullptr);
    // Either outcome will do: no table at all, or a table whose first slot is empty.
    EXPECT_TRUE(bar->bitmapTable == nullptr || bar->bitmapTable->GetBitmap(0) == nullptr);
    ASSERT_NE(bar->items, nullptr);
    EXPECT_EQ(bar->items->id, 1234u);
    EXPECT_STREQ(bar->GetMenuString(1234, 0, 0), "File");
    EXPECT_EQ(bar->items->next, nullptr);
    // The first bar is deleted by hand and the pointer cleared, because tear-down deletes just the
    // bar that gProgramMenu holds at the end. The volume is written after this, so the first bar
    // could not have seen it.
    delete gProgramMenu;
    gProgramMenu = nullptr;

    MakeMenuBarVolume();
    CreateMenuBar();
    bar = dynamic_cast<GSBitmapMenu*>(gProgramMenu);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->bitmapTable, nullptr);
    EXPECT_NE(bar->bitmapTable->GetBitmap(0), nullptr) << "the check mark";
    // Deleting the bar drops its reference (the leak check sees the rest).
}

// The bar's highlighted item is brightened on the buffer the game gives each
// pop-up window: a 3D buffer, whose pixels exist only while it is prepared.
TEST_F(ProgramMenuTest, TheHighlightedItemIsBrightenedOnThePopUpsOwnBuffer) {
    MakeMenuBarVolume();
    MakeMenuOn({{kSoftware, 0, kWin, 0}});
    // Wiring installs the game's own menu hooks, among them the one that gives pop-ups a 3D
    // buffer. They are global, so the former set is kept and put back at the end.
    const GSMenuGameHooks saved = MenuGameHooks();
    wiring::WireApplibFromApp();
    GSPalette palette;
    ASSERT_TRUE(palette.Load("MenuBar.pal"));
    gProgramMenu->SetWindow(gMainWindow.parentWindow);
    gProgramMenu->SetPalette(&palette);
    // The table is made once a run, from the first highlight's palette: this one.
    ResetMenuBrighteningTable();
    gProgramMenu->ShowMenuBar(1);
    GSMenuPopup* bar = gProgramMenu->bar;
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->buffer, nullptr);
    ASSERT_EQ(bar->buffer->type, GSBuffer::k3D) << "the game's pop-up buffer";
    // Two neighbouring cells are compared: the first is highlighted, and the second shows how the
    // same rows look without a highlight.
    GSMenuItem* const file = bar->firstItem;
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->next, nullptr);
    GSRect lit{0, 0, 0, 0};
    GSRect plain{0, 0, 0, 0};
    ASSERT_TRUE(bar->ItemRect(file, &lit));
    ASSERT_TRUE(bar->ItemRect(file->next, &plain));

    bar->highlight = file;
    // Drawing goes to the current buffer, so the bar's own is made current for the call and the
    // former one restored right after.
    GSBuffer* const previous = GSBuffer::SetCurrent(bar->buffer);
    bar->Draw();
    GSBuffer::SetCurrent(previous);

    GSBuffer& b = *bar->buffer;
    // The pixels pointer is valid from here to the matching Unprepare, so all the readings are
    // made in between.
    b.Prepare(0);
    ASSERT_NE(b.pixels, nullptr);
    // Left of the texts (they start 12 pixels into a cell), row by row.
    const auto at = [&b](const GSRect& cell, i32 row) { return b.pixels[(cell.y + row) * b.stride + cell.x + 4]; };
    const u8* table = MenuBrighteningTable();
    ASSERT_NE(table, nullptr);
    // The bar's background may change from row to row, so each row of the lit cell is compared
    // with the same row of the plain one, not with one fixed colour.
    for (i32 row = 0; row < lit.height; ++row) {
        const u8 before = at(plain, row);
        const u8 after = at(lit, row);
        // The table maps one palette index to another, so this proves that the pixel went through
        // it exactly once. The colour sums below then prove that the mapped entry is really
        // brighter, which the index alone doesn't tell.
        EXPECT_EQ(after, table[before]) << "row " << row;
        const GSPaletteEntry& dim = palette.entries[before];
        const GSPaletteEntry& bright = palette.entries[after];
        EXPECT_GT(bright.red + bright.green + bright.blue, dim.red + dim.green + dim.blue) << "row " << row;
    }
    b.Unprepare(0);
    gProgramMenu->ShowMenuBar(0);
    SetMenuGameHooks(saved);
}

// The program's own cursor: an interface button's cursor code names it by
// number, and the window shows its picture with the finger's tip as hot spot.
TEST_F(ProgramMenuTest, TheHandIsACursorOfTheProgramsOwn) {
    StartUp({{kSoftware, 0, kWin, 0}});
    gApp.instance = win::layer::ProgramModule();
    ASSERT_EQ(SetMouseCursor(kHandCursorId, GSCURSOR_APPLY), 2);
    // Turns the window's present cursor back into the program's cursor number, so the picture
    // checked below is the one actually shown and not merely the one asked for.
    const int shown = win::layer::ProgramCursorId(win::layer::CurrentCursor());
    ASSERT_NE(shown, 0);
    win::layer::CursorImage hand;
    ASSERT_TRUE(win::layer::ProgramCursorImage(shown, &hand));
    EXPECT_EQ(hand.width, 32);
    EXPECT_EQ(hand.height, 32);
    EXPECT_EQ(hand.hotX, 5);
    EXPECT_EQ(hand.hotY, 0);
    // The pixels are alpha, red, green and blue in one number, starting with the top row. Index 5
    // is therefore column 5 of row 0, the hot spot itself, in opaque black, while 0 is fully
    // transparent.
    EXPECT_EQ(hand.pixels[5], 0xFF000000u) << "the tip is drawn";
    EXPECT_EQ(hand.pixels[0], 0u) << "around the hand the window shows";
    EXPECT_EQ(SetMouseCursor(GSCURSOR_ARROW, GSCURSOR_APPLY), 2);
}

// ---- the display-device items -----------------------------------------------------------

struct DeviceCase {
    const char* name;
    std::vector<Listed> devices;
    // Device names by type and number. Types or numbers left out have no name set by the test.
    std::map<std::pair<u32, u32>, const char*> names;
    bool popup;                                           // "3D &Hardware Acceleration" became a pop-up
    std::vector<std::pair<u32, std::string>> popupItems;  // id (0: separator) and text
};
// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// the raw bytes of the struct.
void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class DeviceItemTest : public ProgramMenuTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceItemTest, TheDeviceItemIsAToggleUpToOneHardwareDeviceAndAPopupFromTwo) {
    const DeviceCase& c = GetParam();
    // The names are set before the menu is made, because the pop-up's texts are built from them
    // while it is being loaded.
    manager.names = c.names;
    MakeMenuOn(c.devices);
    const Found item = At({kPerformancePosition, 0});
    ASSERT_NE(item.item, nullptr);
    EXPECT_EQ(item.text, "3D &Hardware Acceleration");
    EXPECT_EQ((item.item->flags & GSMENU_POPUP) != 0, c.popup);
    if (c.popup) {
        // The count includes "Off" and the separator, so two hardware devices make four entries.
        EXPECT_EQ(Count(item.item->firstChild), static_cast<int>(c.popupItems.size()));
        for (std::size_t i = 0; i < c.popupItems.size(); ++i) {
            const Found sub = At({kPerformancePosition, 0, static_cast<int>(i)});
            ASSERT_NE(sub.item, nullptr);
            EXPECT_EQ(sub.item->id, c.popupItems[i].first);
            EXPECT_EQ(sub.text, c.popupItems[i].second);
        }
    } else {
        EXPECT_EQ(item.item->id, CommandNumber(CommandId::kHardware));
    }
    // The second "&Options" keeps the plain toggle.
    EXPECT_EQ(At({9, 5}).item->id, CommandNumber(CommandId::kHardware));
}

// The cases stand on both sides of the limit: none or one hardware device keeps the toggle, two
// make the pop-up. There the ids are 55000 plus the place in the device list, with software at
// place 0 as "Off". The last argument makes test names from the case names, so these must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceItemTest,
    testing::Values(
        DeviceCase{"SoftwareOnly", {{kSoftware, 0, kWin, 0}}, {}, false, {}},
        DeviceCase{"OneHardwareDevice", {{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}}, {}, false, {}},
        DeviceCase{"TwoHardwareDevices",
                   {{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}, {kD3D, 1, kWin, 8u << 20}},
                   {{{kD3D, 0}, "Direct3D-A"}, {{kD3D, 1}, "Direct3D-B"}},
                   true,
                   {{55000, "Off"}, {0, ""}, {55001, "Direct3D-A"}, {55002, "Direct3D-B"}}}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramMenuTest, TheDeviceMarksFollowTheDeviceInUse) {
    // One hardware device: the toggle is checked while rendering on it.
    MakeMenuOn({{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}});
    // The flag is set by hand and the items refreshed, so the mark is tested without really
    // changing the device.
    gMainWindow.hardware = 1;
    RefreshDisplayDeviceItems();
    EXPECT_TRUE(Checked(CommandNumber(CommandId::kHardware)));
    EXPECT_FALSE(Grey(CommandNumber(CommandId::kHardware)));
    gMainWindow.hardware = 0;
    RefreshDisplayDeviceItems();
    EXPECT_FALSE(Checked(CommandNumber(CommandId::kHardware)));
}

TEST_F(ProgramMenuTest, WithTwoHardwareDevicesOnlyTheOpenOneIsChecked) {
    MakeMenuOn({{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}, {kD3D, 1, kWin, 8u << 20}});
    ASSERT_NE(gMainWindow.deviceBuffer, nullptr);
    // With several devices the marks come from the device that is open. Type 2, number 1 is the
    // second Direct3D device, the third in the list, so 55002 is checked; type 0 checks "Off".
    // Going from one to the other also shows that the old mark is removed.
    for (const DisplayDeviceId open : {DisplayDeviceId{2, 1}, DisplayDeviceId{0, 0}}) {
        gMainWindow.deviceBuffer->openDevice = open;
        RefreshDisplayDeviceItems();
        EXPECT_EQ(Checked(55000), open.type == 0);
        EXPECT_FALSE(Checked(55001));
        EXPECT_EQ(Checked(55002), open.type == 2);
    }
}

TEST_F(ProgramMenuTest, SoftwareOnlyGreysTheToggleButKeepsSoftwareFullScreen) {
    MakeMenuOn({{kSoftware, 0, kWin, 0}});
    struct Case {
        i32 depth;
        u8 fullScreen;
        u8 openGL;
        bool fullGrey, fullChecked;
    };
    // The full-screen item stays available at 16 and 32 bits and is greyed at 8. In the last case
    // it is checked although fullScreen is 0, so at that depth the mark does not simply follow the
    // flag.
    const Case cases[] = {{16, 0, 0, false, false}, {32, 1, 1, false, true}, {8, 0, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        gMainGlobals.desktopDepth = c.depth;
        gMainWindow.fullScreen = c.fullScreen;
        SetOpenGLOffered(c.openGL);
        RefreshDisplayDeviceItems();
        EXPECT_TRUE(Grey(CommandNumber(CommandId::kHardware)));
        EXPECT_EQ(Grey(CommandNumber(CommandId::kFullScreen)), c.fullGrey);
        EXPECT_EQ(Checked(CommandNumber(CommandId::kFullScreen)), c.fullChecked);
        EXPECT_EQ(Checked(CommandNumber(CommandId::kAllowOpenGL)), c.openGL != 0);
    }
    gMainWindow.fullScreen = 0;
}

struct OpenGLCase {
    const char* name;
    bool withD3D;  // a third device: the OpenGL item is 55002, else the toggle 55000
    const char* deviceName;
    i32 depth;
    u8 fullScreen;
    u8 ready;
    bool usable;
};
void PrintTo(const OpenGLCase& c, std::ostream* out) { *out << c.name; }

class OpenGLItemTest : public ProgramMenuTest, public testing::WithParamInterface<OpenGLCase> {};

TEST_P(OpenGLItemTest, AnOpenGLDeviceIsUsableInAWindowOnlyOnTheDepthItsNameGives) {
    const OpenGLCase& c = GetParam();
    // The order decides the item. With Direct3D in second place OpenGL is third and gets 55002 in
    // the pop-up; without it OpenGL is the one hardware device and the toggle stands for it.
    std::vector<Listed> devices = {{kSoftware, 0, kWin, 0}};
    if (c.withD3D) devices.push_back({kD3D, 0, kWin, 4u << 20});
    devices.push_back({kOpenGL, 0, kWin, 8u << 20});
    manager.names = {{{kOpenGL, 0}, c.deviceName}};
    SetOpenGLOffered(1);
    MakeMenuOn(devices);
    const u32 item = c.withD3D ? 55002 : 55000;
    gMainGlobals.desktopDepth = c.depth;
    gMainWindow.fullScreen = c.fullScreen;
    gOpenGLFullScreenReady = c.ready;
    // Greyed first: a usable device is enabled again.
    gProgramMenu->EnableMenuItem(item, win::MF_GRAYED, 0);
    // The return value and the item's state must agree, as a caller may go by either.
    EXPECT_EQ(UpdateOpenGLItem(), c.usable);
    EXPECT_EQ(Grey(item), !c.usable);
    if (c.withD3D) {
        // Holding back the OpenGL device must not grey the Direct3D entry beside it.
        EXPECT_FALSE(Grey(55001));
    }
    gMainWindow.fullScreen = 0;
}

// In a window the number after "@" must equal the desktop depth: 16 fits 16 but not 32, and "@160"
// must not pass for 16 because it begins alike. In full screen the depth no longer matters, and
// the ready flag alone decides between the two cases at depth 32.
INSTANTIATE_TEST_SUITE_P(
    Depths, OpenGLItemTest,
    testing::Values(OpenGLCase{"WindowOnADeeperDesktop", false, "OpenGL-Mesa@16", 32, 0, 0, false},
                    OpenGLCase{"WindowOnItsDepth", false, "OpenGL-Mesa@16", 16, 0, 0, true},
                    OpenGLCase{"ALongerNumberIsAnotherDepth", false, "OpenGL-Mesa@160", 16, 0, 0, false},
                    OpenGLCase{"FullScreenWithTheSetUpFlag", false, "OpenGL-Mesa@16", 32, 1, 1, true},
                    OpenGLCase{"FullScreenWithoutIt", false, "OpenGL-Mesa@16", 32, 1, 0, false},
                    OpenGLCase{"InTheDevicePopup", true, "OpenGL-Mesa@16", 32, 0, 0, false}),
    [](const testing::TestParamInfo<OpenGLCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramMenuTest, WithoutAnOpenGLDeviceNothingIsHeldBack) {
    MakeMenuOn({{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}});
    gMainGlobals.desktopDepth = 32;
    // True here means that nothing stands in the way, not that an OpenGL device was found.
    EXPECT_TRUE(UpdateOpenGLItem());
    EXPECT_FALSE(Grey(CommandNumber(CommandId::kHardware)));
}

TEST_F(ProgramMenuTest, BrightnessIsOfferedOnlyInHardwareFullScreenWithTheGammaChecked) {
    MakeMenuOn({{kSoftware, 0, kWin, 0}, {kD3D, 0, kWin, 4u << 20}});
    MainWindow& m = gMainWindow;
    m.fullScreen = 1;
    m.hardware = 1;
    m.fullScreenDevice = DisplayDeviceId{2, 0};
    m.SetGamma(51234);  // gamma 1.0: the fifth item
    EXPECT_FALSE(GreyAt({kOptionsPosition, 12}));
    // The gamma is given as a command number, 51230 to 51239 for the ten steps, so 51234 must
    // check index 4 and leave the other nine unchecked.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Checked(51230u + i), i == 4) << i;
    // Back in a window the whole pop-up is greyed, yet choosing a gamma still moves the check mark
    // from 51234 to 51230.
    m.fullScreen = 0;
    m.SetGamma(51230);
    EXPECT_TRUE(GreyAt({kOptionsPosition, 12}));
    EXPECT_TRUE(Checked(51230));
    EXPECT_FALSE(Checked(51234));
}

// ---- screen contexts, the bar, the in-game items ------------------------------------------

TEST_F(ProgramMenuTest, ScreenContextsSetTheirItemsAndLeaveTheOthers) {
    MakeMenu();
    // Items the contexts may touch; each case lists those it sets (true:
    // greyed); the others must keep whatever state they had.
    const std::vector<u32> watched = {50518, 50529, 55062, 50704, 50708, 51031, 51033, 51200,
                                      51206, 51208, 51211, 55071, 55073, 50711, 50713, 50705, 50714};
    // The items shared by several contexts when they are switched off. Most turn round with the
    // switch, but 50705, 50714, 50704 and 50708 are greyed in both maps.
    const std::map<u32, bool> singlePlayOff = {
        {51200, true}, {51206, true}, {51208, true}, {51211, true}, {55071, true}, {55073, true},
        {50529, true}, {50711, false}, {50713, false}, {50705, true}, {50714, true}, {50704, true}, {50708, true}};
    const std::map<u32, bool> singlePlayOn = {
        {51200, false}, {51206, false}, {51208, false}, {51211, false}, {55071, false}, {55073, false},
        {50529, false}, {50711, true},  {50713, true},  {50705, true},  {50714, true},  {50704, true}, {50708, true}};
    // Works on its own copy of base and lets the second map win, so a case can add items to a
    // shared set or change them.
    auto with = [](std::map<u32, bool> base, std::map<u32, bool> more) {
        for (const auto& [id, grey] : more) base[id] = grey;
        return base;
    };
    struct Case {
        i32 context;
        bool enable;
        std::map<u32, bool> set;
    };
    // Context 0 also sets 50518, which goes against most of the others: enabled when they are off,
    // greyed when they are on. Contexts 0, 10000 and 25200 set 51031 and 51033, while 11000 leaves
    // them alone. The last number belongs to none of these, and still 50704 and 50708 are greyed.
    const Case cases[] = {
        {22000, false, {{50518, false}, {50529, true}, {55062, true}, {50704, false}, {50708, false}}},
        {0, false, with(singlePlayOff, {{50518, false}, {51031, true}, {51033, true}})},
        {0, true, with(singlePlayOn, {{50518, true}, {51031, false}, {51033, false}})},
        {10000, false, with(singlePlayOff, {{51031, true}, {51033, true}})},
        {25200, true, with(singlePlayOn, {{51031, false}, {51033, false}})},
        {11000, false, singlePlayOff},
        {11000, true, singlePlayOn},
        {12345, true, {{50704, true}, {50708, true}}},
    };
    for (const Case& c : cases) {
        // Each case runs from both starting states. From one alone, an item that was left
        // untouched could not be told from one set to the value it already had.
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::to_string(c.context) + (c.enable ? " on" : " off") + (before ? ", all grey" : ""));
            for (u32 id : watched) gProgramMenu->EnableMenuItem(id, before ? win::MF_GRAYED : 0, 0);
            UpdateMenuForScreen(c.context, c.enable);
            for (u32 id : watched) {
                const auto set = c.set.find(id);
                EXPECT_EQ(Grey(id), set != c.set.end() ? set->second : before) << id;
            }
        }
    }
}

TEST_F(ProgramMenuTest, TheBarIsEnabledOrGreyedExceptTheSecondOptions) {
    MakeMenu();
    HideSpareMenuItems();
    // Starts and ends with greying, so both directions of the change are covered, and enabling has
    // to undo what greying did.
    for (bool enable : {false, true, false}) {
        SCOPED_TRACE(enable);
        EnableMenuBar(enable);
        // The first nine positions follow the switch. The tenth is the hidden second "&Options",
        // which must be neither greyed nor shown again by it.
        for (int position = 0; position < 9; ++position) EXPECT_EQ(GreyAt({position}), !enable) << position;
        EXPECT_FALSE(GreyAt({9}));
        EXPECT_TRUE(At({9}).item->flags & GSMENU_HIDDEN) << "still hidden";
        EXPECT_TRUE(Grey(50103)) << "the items inside keep their own state";
        EXPECT_FALSE(Grey(50720));
    }
}

TEST_F(ProgramMenuTest, InGameItemsFollowTheFlagsAndTheLobbyAndGenderAlways) {
    MakeMenu();
    const std::vector<u32> inGame = {50103, 50527, 50526, 50517, 50718};
    struct Case {
        u8 flags;
        int expectGrey;  // -1: untouched
        bool lobby;
        i32 caster, player;
        bool man;
    };
    // Bit 0 enables and wins over bit 1, as 3 shows; bit 1 without it greys, also among other
    // bits, as 34 (32 + 2) shows. With neither bit, as in 0 and 16, the items keep their state.
    // The gender is the angler's when there is one and otherwise the player's, and 0 means the
    // man's item.
    const Case cases[] = {
        {1, 0, true, -1, 1, false},  // bit 0: enabled; no angler: the player's gender
        {2, 1, false, 0, 1, true},   // bit 1 alone: greyed; the angler's gender wins
        {3, 0, false, 1, 0, false},  {34, 1, true, -1, 0, true},  // 34: bit 1 with others
        {0, -1, false, -1, 0, true}, {16, -1, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::to_string(c.flags) + (before ? ", all grey" : ""));
            for (u32 id : inGame) gProgramMenu->EnableMenuItem(id, before ? win::MF_GRAYED : 0, 0);
            // "&Reel Speed" is a pop-up, so it is set by its position inside the "&Options" list,
            // whose id is asked for first. The added 1 is the greyed flag.
            const u32 options = gProgramMenu->GetSubMenu(kOptionsPosition, 0);
            gProgramMenu->EnableMenuItem(kReelSpeedPosition, GSMENU_BYPOSITION | (before ? 1u : 0u), options);
            gSession.network.online = c.lobby;
            hooked.casterGender = c.caster;
            hooked.playerGender = c.player;
            UpdateGameMenuItems(c.flags);
            const bool grey = c.expectGrey < 0 ? before : c.expectGrey == 1;
            for (u32 id : inGame) EXPECT_EQ(Grey(id), grey) << id;
            EXPECT_EQ(GreyAt({kOptionsPosition, kReelSpeedPosition}), grey) << "\"&Reel Speed\"";
            // These last three hold for the flags 0 and 16 too: the lobby item and the gender
            // marks are brought up to date even when the in-game items are left alone.
            EXPECT_EQ(Grey(50538), !c.lobby);
            EXPECT_EQ(Checked(51103), c.man);
            EXPECT_EQ(Checked(51104), !c.man);
        }
    }
}

TEST_F(ProgramMenuTest, NothingHappensWithoutAProgramMenu) {
    // SetUp makes no menu, so each call below meets a null gProgramMenu. They must return quietly,
    // and none of them may create one.
    ASSERT_EQ(gProgramMenu, nullptr);
    LoadProgramMenu();
    UpdateMenuForScreen(0, true);
    EnableMenuBar(true);
    UpdateGameMenuItems(1);
    RefreshDisplayDeviceItems();
    EXPECT_TRUE(UpdateOpenGLItem());
    EXPECT_FALSE(ProgramMenuExists());
    EXPECT_EQ(gProgramMenu, nullptr);
}

// ---- the accelerator table ----------------------------------------------------------------

TEST_F(ProgramMenuTest, AltEnterReachesTheCommandHandlerOnceAsTheFullScreenCommand) {
    GSGameHooks hooks;
    hooks.executeCommand = [](win::WPARAM wParam) { gHooked->commands.push_back(static_cast<u32>(wParam)); };
    // Installed before the menu and window are made, and put back at the end, since the hooks are
    // shared by the whole program.
    const GSGameHooks previous = SetGameHooks(hooks);
    MakeMenuOn({{kSoftware, 0, kWin, 0}});
    ASSERT_NE(gApp.accelerators, nullptr) << "loaded with the main window";
    // The keys reach the main window, as they do the game's.
    win::SetFocus(gMainWindow.parentWindow);
    struct Key {
        win::UINT vk;
        bool down;
    };
    // The order in which a person presses the chord: Alt must already be down when Enter arrives,
    // or the table would see Enter alone.
    const Key keys[] = {{win::VK_MENU, true}, {win::VK_RETURN, true}, {win::VK_RETURN, false}, {win::VK_MENU, false}};
    for (const Key& k : keys) win::layer::InjectKey(k.vk, k.down);
    PumpMessages(0, false);
    // Windows puts 1 in the high word of a command that came from an accelerator and 0 for one
    // from a menu, hence the added 65536. Comparing the whole vector also proves that the command
    // arrived once, with nothing further from the key releases.
    EXPECT_EQ(hooked.commands, std::vector<u32>{CommandNumber(CommandId::kFullScreen) | (1u << 16)});
    // The chord's Alt, queued for its turn before the table took the chord,
    // is taken back: in its turn it would light the menu bar's File over
    // what the command brought.
    EXPECT_EQ(QueuedKeyEvents(), 0);

    // Alt alone keeps its turn (it opens the bar), and is no command.
    hooked.commands.clear();
    win::layer::InjectKey(win::VK_MENU, true);
    win::layer::InjectKey(win::VK_MENU, false);
    PumpMessages(0, false);
    EXPECT_TRUE(hooked.commands.empty());
    EXPECT_EQ(QueuedKeyEvents(), 1);
    ResetProgramLoops();

    // Enter alone is no command.
    hooked.commands.clear();
    win::layer::InjectKey(win::VK_RETURN, true);
    win::layer::InjectKey(win::VK_RETURN, false);
    PumpMessages(0, false);
    EXPECT_TRUE(hooked.commands.empty());
    SetGameHooks(previous);
}

}  // namespace
