// The menu's item tree: building from Windows menus and menu resources, the
// MF_ item operations with their odd results, item texts in the name table
// across deletes and rebuilds, and open pop-ups letting go of deleted items.
#include "applib/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/lasterror.h"
#include "base/memory.h"
#include "base/names.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"
#include "font/gsf_writer.h"
#include "platform/win/user_menu.h"
#include "support/tempdir.h"

namespace {

using win::layer::MenuTemplateItem;

constexpr u32 kSub = GSMENU_FIRST_SUBMENU_ID;

// File (Save, Open (Trip, Deep (Deeper), Tour), separator, Exit), Help (About).
const MenuTemplateItem kFirst[] = {
    {win::MF_POPUP, 0, "&File"},
    {0, 100, "&Save"},
    {win::MF_POPUP, 0, "&Open"},
    {0, 201, "&Trip"},
    {win::MF_POPUP, 0, "&Deep"},
    {win::MF_END, 211, "D&eeper"},
    {win::MF_END, 202, "T&our"},
    {0, 0, nullptr},
    {win::MF_END, 103, "E&xit"},
    {win::MF_POPUP | win::MF_END, 0, "&Help"},
    {win::MF_END | win::MF_GRAYED, 300, "&About"},
};

// The same shape with other texts and ids, and one pop-up fewer.
const MenuTemplateItem kSecond[] = {
    {win::MF_POPUP, 0, "&Game"},
    {0, 100, "&Load"},
    {win::MF_POPUP | win::MF_END, 0, "&Mode"},
    {win::MF_END, 201, "&Easy"},
    {win::MF_POPUP | win::MF_END, 0, "&Info"},
    {win::MF_END, 301, "&Clock"},
};

// Measures the bar as 17 high and remembers how it was asked.
class MeasuringMenu : public GSMenu {
public:
    using GSMenu::GSMenu;
    i32 Measure(GSMenuItem* item, GSRect* size, i32 part) override {
        asked.push_back({item, part});
        size->width = 300;
        size->height = 17;
        return 17;
    }
    struct Ask {
        GSMenuItem* item;
        i32 part;
    };
    std::vector<Ask> asked;
};

class MenuTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHotspots();
        NameTableClear(GSMENU_TEXT_DOMAIN);
        ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "TestMenu", kFirst, std::size(kFirst)));
        ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "TestMenu2", kSecond, std::size(kSecond)));
        menus_ = win::layer::LiveMenuCount();
    }
    void TearDown() override {
        win::layer::UnregisterMenuResource(nullptr, "TestMenu");
        win::layer::UnregisterMenuResource(nullptr, "TestMenu2");
        // Every text left with its item, every Windows menu was destroyed,
        // every pop-up left the hotspot list.
        EXPECT_EQ(NameTableList(GSMENU_TEXT_DOMAIN), nullptr);
        EXPECT_EQ(win::layer::LiveMenuCount(), menus_);
        EXPECT_EQ(gHotspots.head, nullptr);
        ResetHotspots();
    }

    // The menu built from the first template.
    static void Load(GSMenu& menu) { ASSERT_EQ(menu.LoadMenu("TestMenu"), 1); }

    // "id:text" of each item of the tree, depth-first, children in brackets.
    static std::string Tree(GSMenu& menu, const GSMenuItem* list) {
        std::string out;
        for (const GSMenuItem* item = list; item; item = item->next) {
            if (!out.empty()) out += " ";
            const char* text = NameTableGet(GSMENU_TEXT_DOMAIN, item->id);
            out += std::to_string(item->id) + ":" + (text ? text : "-");
            if (item->firstChild) out += " [" + Tree(menu, item->firstChild) + "]";
        }
        return out;
    }
    static std::string Tree(GSMenu& menu) { return Tree(menu, menu.items); }

    std::size_t menus_ = 0;
};

// ---- building -------------------------------------------------------------------------------

TEST_F(MenuTreeTest, BuildsDepthFirstSubMenuIdsOnEveryBuild) {
    const std::string first =
        "10000000:&File [100:&Save 10000001:&Open [201:&Trip 10000002:&Deep [211:D&eeper] 202:T&our] 0:- "
        "103:E&xit] 10000003:&Help [300:&About]";
    GSMenu menu;
    Load(menu);
    EXPECT_EQ(Tree(menu), first);
    EXPECT_EQ(menu.itemCount, 11);
    EXPECT_EQ(menu.nextSubMenuId, kSub + 4);

    // Flags are what the Windows menu reports: a pop-up item carries its
    // item count in bits 8-15; a separator is id 0 with MF_SEPARATOR.
    const GSMenuItem* file = menu.items;
    EXPECT_EQ(file->flags, (4u << 8) | GSMENU_POPUP);
    EXPECT_EQ(file->checkStyle, GSMENU_CHECK_MARK);
    const GSMenuItem* separator = menu.FindItem(2, nullptr, GSMENU_BYPOSITION, kSub);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->id, 0u);
    EXPECT_EQ(separator->flags, GSMENU_SEPARATOR);
    EXPECT_EQ(menu.FindItem(300, nullptr, 0, 0)->flags, GSMENU_GRAYED);

    // A rebuild numbers from 10000000 again; so does a second LoadMenu.
    menu.DeleteItems(nullptr);
    EXPECT_EQ(menu.items, nullptr);
    EXPECT_EQ(menu.itemCount, 0);
    win::HMENU handle = win::LoadMenuA(nullptr, "TestMenu");
    menu.BuildFromMenu(handle, nullptr);
    win::DestroyMenu(handle);
    EXPECT_EQ(Tree(menu), first);
    EXPECT_EQ(menu.itemCount, 11);

    // The constructor builds from a handle too.
    handle = win::LoadMenuA(nullptr, "TestMenu2");
    GSMenu other(handle);
    win::DestroyMenu(handle);
    EXPECT_EQ(other.itemCount, 6);
    EXPECT_EQ(other.GetSubMenu(1, 0), kSub + 2);
}

TEST_F(MenuTreeTest, LoadingAMissingResourceBuildsNothing) {
    GSMenu menu;
    EXPECT_EQ(menu.LoadMenuResource("NoSuchMenu"), 0);
    EXPECT_EQ(menu.items, nullptr);
    EXPECT_EQ(menu.itemCount, 0);
}

TEST_F(MenuTreeTest, ARebuiltMenuShowsItsNewTexts) {
    GSMenu menu;
    Load(menu);
    SetLastErr(GSERR_NONE);
    // The program's rebuild: the whole list goes, then the new menu is built.
    menu.DeleteItems(nullptr);
    EXPECT_EQ(NameTableList(GSMENU_TEXT_DOMAIN), nullptr);
    ASSERT_EQ(menu.LoadMenu("TestMenu2"), 1);
    EXPECT_EQ(GetLastErr(), GSERR_NONE);
    EXPECT_EQ(Tree(menu), "10000000:&Game [100:&Load 10000001:&Mode [201:&Easy]] 10000002:&Info [301:&Clock]");
    EXPECT_STREQ(menu.GetMenuString(kSub + 1, 0, 0), "&Mode");
    EXPECT_STREQ(menu.GetMenuString(100, 0, 0), "&Load");
    // Ids of the first menu that the second does not have keep no text.
    for (u32 id : {kSub + 3, 103u, 211u, 300u}) EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, id), nullptr) << id;
}

TEST_F(MenuTreeTest, ItemsBuiltIntoAListThatHadItemsGoFirst) {
    GSMenu menu;
    ASSERT_EQ(menu.AppendMenu(7, "Old", 0, 0), 1);
    Load(menu);
    EXPECT_EQ(menu.itemCount, 12);
    const GSMenuItem* last = menu.items;
    while (last->next) last = last->next;
    EXPECT_EQ(last->id, 7u);
}

// ---- the MF_ operations ---------------------------------------------------------------------

TEST_F(MenuTreeTest, OperationTable) {
    // Each operation on a freshly loaded menu: its result, then the flags of
    // one item afterwards (id 0: not checked).
    struct Case {
        const char* name;
        std::function<i32(GSMenu&)> op;
        i32 result;
        u32 item;
        u32 flags;
    };
    const u32 open = kSub + 1;
    const u32 grey = GSMENU_GRAYED;
    const Case cases[] = {
        {"check sets the mark, returns the old flags", [](GSMenu& m) { return m.CheckMenuItem(300, 8, 0); }, 1, 300,
         9},
        {"check clears the mark", [](GSMenu& m) { m.CheckMenuItem(201, 8, 0); return m.CheckMenuItem(201, 0, 0); },
         8, 201, 0},
        {"check copies only the mark", [](GSMenu& m) { return m.CheckMenuItem(201, 0x1B1B, 0); }, 0, 201, 8},
        {"check by position in a sub-menu", [=](GSMenu& m) { return m.CheckMenuItem(2, 0x408, open); }, 0, 202, 8},
        {"check by position, top level", [](GSMenu& m) { return m.CheckMenuItem(1, 0x408, 0); }, 0x110, kSub + 3,
         0x118},
        {"check of an unknown id", [](GSMenu& m) { return m.CheckMenuItem(999, 8, 0); }, -1, 0, 0},
        {"check of id 0 finds nothing", [](GSMenu& m) { return m.CheckMenuItem(0, 8, 0); }, -1, 0, 0},
        {"enable greys with a flag of 1", [](GSMenu& m) { return m.EnableMenuItem(100, grey, 0); }, 0, 100, 1},
        {"enable takes bits 0x1003 only; a checked item stays checked",
         [](GSMenu& m) { m.CheckMenuItem(100, 8, 0); return m.EnableMenuItem(100, 0x1B1B & ~8u, 0); }, 8, 100, 0x100B},
        {"enable clears grey", [](GSMenu& m) { return m.EnableMenuItem(300, 0, 0); }, 1, 300, 0},
        {"enable by position, top level",
         [](GSMenu& m) { return m.EnableMenuItem(0, GSMENU_BYPOSITION | GSMENU_HIDDEN, 0); }, 0x410, kSub,
         0x1410},
        {"enable by position past the end", [](GSMenu& m) { return m.EnableMenuItem(9, 0x401, 0); }, -1, 0, 0},
        {"state of a plain item", [](GSMenu& m) { m.EnableMenuItem(201, 0x1003, 0); return m.GetMenuState(201, 0, 0); },
         3, 201, 0x1003},
        {"state of a pop-up: low byte and item count << 16", [=](GSMenu& m) { return m.GetMenuState(open, 0, 0); },
         (3 << 16) | 0x10, 0, 0},
        {"state of a pop-up by position", [](GSMenu& m) { return m.GetMenuState(1, 0x400, 0); }, (1 << 16) | 0x10, 0,
         0},
        {"state of a separator", [](GSMenu& m) { return m.GetMenuState(2, 0x400, kSub); }, 0, 0, 0},
        {"state of nothing", [](GSMenu& m) { return m.GetMenuState(5, 0x400, kSub); }, -1, 0, 0},
        {"count of the top level", [](GSMenu& m) { return m.GetMenuItemCount(0); }, 2, 0, 0},
        {"count below 10000000 is the top level", [](GSMenu& m) { return m.GetMenuItemCount(103); }, 2, 0, 0},
        {"count of a sub-menu", [](GSMenu& m) { return m.GetMenuItemCount(kSub); }, 4, 0, 0},
        {"count of an unknown sub-menu", [](GSMenu& m) { return m.GetMenuItemCount(kSub + 9); }, -1, 0, 0},
        {"count of an empty sub-menu",
         [](GSMenu& m) { m.AppendMenu(0, "Empty", GSMENU_POPUP, 0); return m.GetMenuItemCount(kSub + 4); }, -1, 0, 0},
        {"state of an empty pop-up",
         [](GSMenu& m) { m.AppendMenu(0, "Empty", GSMENU_POPUP, 0); return m.GetMenuState(kSub + 4, 0, 0); },
         static_cast<i32>(0xFFFF0010u), 0, 0},
        {"id of a plain item", [](GSMenu& m) { return m.GetMenuItemID(0, kSub); }, 100, 0, 0},
        {"id of a pop-up item", [](GSMenu& m) { return m.GetMenuItemID(1, kSub); }, -1, 0, 0},
        {"id of a separator", [](GSMenu& m) { return m.GetMenuItemID(2, kSub); }, -1, 0, 0},
        {"id past the end", [](GSMenu& m) { return m.GetMenuItemID(4, kSub); }, -1, 0, 0},
        {"id by position in a nested sub-menu", [](GSMenu& m) { return m.GetMenuItemID(0, kSub + 2); }, 211, 0, 0},
        {"id in an unknown sub-menu: the top level", [](GSMenu& m) { return m.GetMenuItemID(0, kSub + 9); }, -1, 0,
         0},
        {"sub-menu of a pop-up item", [](GSMenu& m) { return static_cast<i32>(m.GetSubMenu(1, kSub)); },
         static_cast<i32>(kSub + 1), 0, 0},
        {"sub-menu of the top level", [](GSMenu& m) { return static_cast<i32>(m.GetSubMenu(1, 0)); },
         static_cast<i32>(kSub + 3), 0, 0},
        {"sub-menu of a plain item", [](GSMenu& m) { return static_cast<i32>(m.GetSubMenu(0, kSub)); }, 0, 0, 0},
        {"sub-menu past the end", [](GSMenu& m) { return static_cast<i32>(m.GetSubMenu(2, 0)); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMenu menu;
        Load(menu);
        EXPECT_EQ(c.op(menu), c.result);
        if (c.item) {
            const GSMenuItem* item = menu.FindItem(c.item, nullptr, 0, 0);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->flags, c.flags);
        }
    }
}

TEST_F(MenuTreeTest, FindingItems) {
    GSMenu menu;
    Load(menu);
    GSMenuItem* open = menu.FindItem(kSub + 1, nullptr, 0, 0);
    ASSERT_NE(open, nullptr);
    GSMenuItem* trip = open->firstChild;
    GSMenuItem* deep = trip->next;
    // Depth-first: a sub-list is searched before the walk goes on.
    EXPECT_EQ(menu.FindItem(211, nullptr, 0, 0), deep->firstChild);
    EXPECT_EQ(menu.FindItem(211, open->firstChild, 0, 0), deep->firstChild);
    EXPECT_EQ(menu.FindItem(300, open->firstChild, 0, 0), nullptr);  // not below that list
    // By position: an unknown sub-menu id takes the given list, not the top.
    EXPECT_EQ(menu.FindItem(1, trip, GSMENU_BYPOSITION, kSub + 9), deep);
    EXPECT_EQ(menu.FindItem(1, trip, GSMENU_BYPOSITION, 5), menu.items->next);
    // The predecessor: a first child's is its parent item, the head's none.
    EXPECT_EQ(menu.FindPrevious(trip, nullptr), open);
    EXPECT_EQ(menu.FindPrevious(deep, nullptr), trip);
    EXPECT_EQ(menu.FindPrevious(menu.items, nullptr), nullptr);
    EXPECT_EQ(menu.FindPrevious(menu.items->next, nullptr), menu.items);
    EXPECT_EQ(menu.FindPrevious(deep->firstChild, open->firstChild), deep);
    EXPECT_STREQ(menu.GetMenuString(2, GSMENU_BYPOSITION, kSub + 1), "T&our");
    EXPECT_EQ(menu.GetMenuString(2, GSMENU_BYPOSITION, kSub), nullptr);  // a separator
    EXPECT_EQ(menu.GetMenuString(999, 0, 0), nullptr);
}

// ---- changing the tree ----------------------------------------------------------------------

TEST_F(MenuTreeTest, AppendCreatesAndLinksAtTheEnd) {
    GSMenu menu;
    EXPECT_EQ(menu.AppendMenu(0, "No id", 0, 0), 0);  // id 0 creates nothing
    EXPECT_EQ(menu.AppendMenu(1234, "File", GSMENU_BYPOSITION, 0), 1);
    ASSERT_EQ(menu.AppendMenu(0, "&Tools", GSMENU_POPUP, 0), 1);
    const u32 tools = menu.GetSubMenu(1, 0);
    EXPECT_EQ(tools, kSub);
    EXPECT_EQ(menu.AppendMenu(0, "dropped", GSMENU_SEPARATOR, tools), 1);
    EXPECT_EQ(menu.AppendMenu(5, "a bitmap", GSMENU_BITMAP, tools), 1);
    EXPECT_EQ(menu.AppendMenu(6, "&Six", GSMENU_CHECKED, tools), 1);
    EXPECT_EQ(Tree(menu), "1234:File 10000000:&Tools [0:- 5:- 6:&Six]");
    EXPECT_EQ(menu.items->flags, 0u);  // MF_BYPOSITION is not kept
    EXPECT_EQ(menu.FindItem(6, nullptr, 0, 0)->flags, GSMENU_CHECKED);
    EXPECT_EQ(menu.itemCount, 5);

    // A sub-menu id that no pop-up item has: nothing is added or kept.
    SetLastErr(GSERR_NONE);
    EXPECT_EQ(menu.AppendMenu(7, "Lost", 0, kSub + 5), 0);
    EXPECT_EQ(menu.AppendMenu(8, "Lost", 0, 6), 1);  // below 10000000: the top level
    EXPECT_EQ(menu.AppendMenu(9, "Lost", 0, kSub + 5), 0);
    EXPECT_EQ(menu.itemCount, 6);
    EXPECT_EQ(menu.FindItem(7, nullptr, 0, 0), nullptr);
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 7), nullptr);
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 9), nullptr);
    // An id that already has a text keeps it when the refused item goes.
    EXPECT_EQ(menu.AppendMenu(6, "&Six", 0, kSub + 5), 0);
    EXPECT_STREQ(NameTableGet(GSMENU_TEXT_DOMAIN, 6), "&Six");
}

TEST_F(MenuTreeTest, InsertLinksBeforeTheItemFound) {
    GSMenu menu;
    Load(menu);
    menu.ShowMenuBar(1);
    ASSERT_NE(menu.bar, nullptr);
    EXPECT_EQ(menu.bar->firstItem, menu.items);
    // Before the first top-level item: the new head, shown first by the bar.
    ASSERT_EQ(menu.InsertMenu(0, 50, "&Go", GSMENU_BYPOSITION, 0), 1);
    EXPECT_EQ(menu.items->id, 50u);
    EXPECT_EQ(menu.bar->firstItem, menu.items);
    EXPECT_EQ(menu.items->flags, 0u);
    // Before a first child, by id; before a later item, by position.
    EXPECT_EQ(menu.InsertMenu(201, 51, "&Near", 0, 0), 1);
    EXPECT_EQ(menu.InsertMenu(2, 0, nullptr, GSMENU_BYPOSITION | GSMENU_SEPARATOR, kSub + 1), 1);
    EXPECT_EQ(menu.InsertMenu(999, 52, "Nowhere", 0, 0), 0);
    EXPECT_EQ(menu.InsertMenu(100, 0, "No id", 0, 0), 0);
    EXPECT_EQ(Tree(menu, menu.FindItem(kSub + 1, nullptr, 0, 0)->firstChild),
              "51:&Near 201:&Trip 0:- 10000002:&Deep [211:D&eeper] 202:T&our");
    EXPECT_EQ(menu.itemCount, 14);
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 52), nullptr);
    menu.ShowMenuBar(0);
    EXPECT_EQ(menu.bar, nullptr);
}

TEST_F(MenuTreeTest, DeleteUnlinksFromThePredecessorAndTakesTheText) {
    GSMenu menu;
    Load(menu);
    // Tour follows the pop-up item Deep: it leaves Deep's next link, and
    // Deep's own sub-list stays.
    ASSERT_EQ(menu.DeleteMenu(202, 0, 0), 1);
    EXPECT_EQ(Tree(menu, menu.FindItem(kSub + 1, nullptr, 0, 0)->firstChild), "201:&Trip 10000002:&Deep [211:D&eeper]");
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 202), nullptr);
    EXPECT_EQ(menu.itemCount, 10);
    // A first child leaves its parent's first-child link.
    ASSERT_EQ(menu.DeleteMenu(0, GSMENU_BYPOSITION, kSub + 2), 1);
    EXPECT_EQ(menu.FindItem(kSub + 2, nullptr, 0, 0)->firstChild, nullptr);
    EXPECT_EQ(menu.GetMenuItemCount(kSub + 2), -1);
    // A pop-up item goes with its whole sub-list and their texts.
    ASSERT_EQ(menu.DeleteMenu(kSub + 1, 0, 0), 1);
    EXPECT_EQ(menu.itemCount, 6);
    for (u32 id : {kSub + 1, kSub + 2, 201u}) EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, id), nullptr) << id;
    // The head of the top level.
    ASSERT_EQ(menu.DeleteMenu(kSub, 0, 0), 1);
    EXPECT_EQ(Tree(menu), "10000003:&Help [300:&About]");
    EXPECT_EQ(menu.itemCount, 2);
    EXPECT_EQ(menu.DeleteMenu(kSub, 0, 0), 0);
    EXPECT_EQ(menu.DeleteMenu(4, GSMENU_BYPOSITION, 0), 0);
    // The id can take a new text now.
    SetLastErr(GSERR_NONE);
    ASSERT_EQ(menu.AppendMenu(100, "&Store", 0, kSub + 3), 1);
    EXPECT_EQ(GetLastErr(), GSERR_NONE);
    EXPECT_STREQ(menu.GetMenuString(100, 0, 0), "&Store");
}

TEST_F(MenuTreeTest, ATextSharedByTwoItemsStaysWhileOneIsLeft) {
    GSMenu menu;
    ASSERT_EQ(menu.AppendMenu(55000, "&Full Screen", 0, 0), 1);
    ASSERT_EQ(menu.AppendMenu(0, "&Options", GSMENU_POPUP, 0), 1);
    ASSERT_EQ(menu.AppendMenu(55000, "&Full Screen", 0, kSub), 1);
    ASSERT_EQ(menu.DeleteMenu(55000, 0, 0), 1);  // the first one found
    EXPECT_STREQ(menu.GetMenuString(55000, 0, 0), "&Full Screen");
    EXPECT_EQ(menu.FindItem(55000, nullptr, 0, 0), menu.FindItem(0, nullptr, GSMENU_BYPOSITION, kSub));
    ASSERT_EQ(menu.DeleteMenu(55000, 0, 0), 1);
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 55000), nullptr);
}

TEST_F(MenuTreeTest, DeleteItemsEndsTheListBeforeThem) {
    GSMenu menu;
    Load(menu);
    GSMenuItem* open = menu.FindItem(kSub + 1, nullptr, 0, 0);
    menu.DeleteItems(open);  // Open, the separator and Exit
    EXPECT_EQ(Tree(menu), "10000000:&File [100:&Save] 10000003:&Help [300:&About]");
    EXPECT_EQ(menu.itemCount, 4);
    for (u32 id : {kSub + 1, kSub + 2, 201u, 202u, 211u, 103u})
        EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, id), nullptr) << id;
    menu.DeleteItems(menu.items->firstChild);
    EXPECT_EQ(menu.items->firstChild, nullptr);
    EXPECT_EQ(menu.itemCount, 3);
}

TEST_F(MenuTreeTest, ModifyReplacesFlagsAndText) {
    GSMenu menu;
    Load(menu);
    ASSERT_EQ(menu.ModifyMenu(100, "&Store", GSMENU_CHECKED, 0), 1);
    const GSMenuItem* save = menu.FindItem(100, nullptr, 0, 0);
    EXPECT_EQ(save->flags, GSMENU_CHECKED);
    EXPECT_STREQ(menu.GetMenuString(100, 0, 0), "&Store");
    // By position the item keeps its id.
    ASSERT_EQ(menu.ModifyMenu(3, "E&nd", GSMENU_BYPOSITION | GSMENU_GRAYED, kSub), 1);
    const GSMenuItem* exit = menu.FindItem(3, nullptr, GSMENU_BYPOSITION, kSub);
    EXPECT_EQ(exit->id, 103u);
    EXPECT_STREQ(menu.GetMenuString(103, 0, 0), "E&nd");
    EXPECT_EQ(NameTableGet(GSMENU_TEXT_DOMAIN, 3), nullptr);
    // Without a text the text stays; with MF_BITMAP it goes.
    ASSERT_EQ(menu.ModifyMenu(100, nullptr, 0, 0), 1);
    EXPECT_STREQ(menu.GetMenuString(100, 0, 0), "&Store");
    ASSERT_EQ(menu.ModifyMenu(100, "picture", GSMENU_BITMAP, 0), 1);
    EXPECT_EQ(menu.GetMenuString(100, 0, 0), nullptr);
    EXPECT_EQ(menu.ModifyMenu(999, "x", 0, 0), 0);
}

// ---- pop-ups and the rest of the menu -------------------------------------------------------

TEST_F(MenuTreeTest, OpenPopupsLetGoOfDeletedItems) {
    GSMenu menu;
    Load(menu);
    menu.ShowMenuBar(1);
    GSMenuPopup* bar = menu.bar;
    ASSERT_NE(bar, nullptr);
    bar->highlight = menu.items;
    const GSRect rect{0, 0, 10, 10};
    GSMenuPopup* file = menu.OpenPopup(&rect, GSMENU_VERTICAL, menu.items->firstChild, bar);
    GSMenuPopup* open = menu.OpenPopup(&rect, GSMENU_VERTICAL, menu.FindItem(201, nullptr, 0, 0), file);
    ASSERT_EQ(bar->child, file);
    ASSERT_EQ(file->child, open);
    file->highlight = menu.FindItem(kSub + 1, nullptr, 0, 0);
    EXPECT_TRUE(menu.IsActive());

    // Deleting Open closes the list that shows its items and clears the
    // highlight on it.
    ASSERT_EQ(menu.DeleteMenu(kSub + 1, 0, 0), 1);
    EXPECT_EQ(file->child, nullptr);
    EXPECT_EQ(file->highlight, nullptr);
    EXPECT_EQ(bar->firstItem, menu.items);
    // Deleting the bar's first item: the bar shows the new head.
    ASSERT_EQ(menu.DeleteMenu(kSub, 0, 0), 1);
    EXPECT_EQ(bar->child, nullptr);
    EXPECT_EQ(bar->highlight, nullptr);
    EXPECT_EQ(bar->firstItem, menu.items);
    EXPECT_EQ(menu.items->id, kSub + 3);
    EXPECT_FALSE(menu.IsActive());
    // The whole list.
    menu.DeleteItems(nullptr);
    EXPECT_EQ(bar->firstItem, nullptr);
    ASSERT_EQ(menu.LoadMenu("TestMenu2"), 1);
    menu.ShowMenuBar(1);
    EXPECT_EQ(menu.bar->firstItem, menu.items);
}

TEST_F(MenuTreeTest, DeletingTheMenuClosesEveryPopup) {
    auto* menu = new GSMenu;
    Load(*menu);
    menu->ShowMenuBar(1);
    const GSRect rect{0, 0, 10, 10};
    GSMenuPopup* file = menu->OpenPopup(&rect, GSMENU_VERTICAL, menu->items->firstChild, menu->bar);
    // One unhooked from the chain, as a list waiting for its close time is.
    menu->OpenPopup(&rect, GSMENU_VERTICAL, menu->FindItem(201, nullptr, 0, 0), file);
    file->child = nullptr;
    menu->bar->child = nullptr;
    delete menu;  // no pop-up may outlive it (the fixture checks the hotspot list)
}

TEST_F(MenuTreeTest, ActiveStateAndRedrawMarks) {
    GSMenu menu;
    Load(menu);
    EXPECT_FALSE(menu.IsActive());
    for (u32 bit : {GSMENU_STICKY, GSMENU_OVER_POPUP, GSMENU_KEYBOARD}) {
        menu.state = bit;
        EXPECT_TRUE(menu.IsActive()) << bit;
    }
    menu.state = 8;
    EXPECT_FALSE(menu.IsActive());
    menu.state = 0;
    menu.ShowMenuBar(1);
    EXPECT_FALSE(menu.IsActive());
    menu.bar->redrawCount = 0;
    // Check and enable only mark the open pop-ups for redraw.
    menu.CheckMenuItem(100, 8, 0);
    EXPECT_EQ(menu.bar->redrawCount, 1);
    menu.bar->redrawCount = 0;
    menu.EnableMenuItem(100, 1, 0);
    EXPECT_EQ(menu.bar->redrawCount, 1);
    menu.bar->redrawCount = 0;
    EXPECT_EQ(menu.CheckMenuItem(999, 8, 0), -1);
    EXPECT_EQ(menu.bar->redrawCount, 0);
}

TEST_F(MenuTreeTest, WindowOrBufferAndThePaletteCopy) {
    GSMenu menu;
    GSBuffer buffer(16, 16, 8, true);
    const win::HWND window = reinterpret_cast<win::HWND>(static_cast<std::uintptr_t>(0x1000));
    EXPECT_EQ(menu.SetWindow(window), nullptr);
    EXPECT_EQ(menu.SetWindow(window), window);
    EXPECT_EQ(menu.SetBuffer(&buffer), nullptr);
    EXPECT_EQ(menu.window, nullptr);  // one or the other
    EXPECT_EQ(menu.SetBuffer(&buffer), &buffer);
    EXPECT_EQ(menu.SetWindow(window), nullptr);
    EXPECT_EQ(menu.buffer, nullptr);
    EXPECT_EQ(menu.SetBuffer(&buffer), nullptr);

    Load(menu);
    menu.ShowMenuBar(1);
    ASSERT_EQ(menu.bar->buffer, &buffer);
    GSPaletteEntry red{200, 10, 20, 0};
    GSPalette source(&red, 5, 1);
    GSPalette* copy = menu.SetPalette(&source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(menu.palette, copy);
    EXPECT_NE(copy, &source);
    EXPECT_TRUE(copy->Equals(source));
    EXPECT_TRUE(buffer.palette->Equals(source));  // handed to the open pop-up's buffer
    GSPalette other;
    EXPECT_NE(menu.SetPalette(&other), nullptr);  // the first copy is replaced
    EXPECT_TRUE(menu.palette->Equals(other));
    menu.ShowMenuBar(0);
}

TEST_F(MenuTreeTest, TextControlWithTheMenuFont) {
    {
        GSMenu menu;  // no "MenuBar.gsf": a plain font control
        auto* control = dynamic_cast<GSFontTextControl*>(menu.textControl);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->flags, 7u);
        EXPECT_EQ(control->font, nullptr);
    }
    TempDir dir(true);
    gsf::Image image;
    image.face = "Menu";
    image.glyphs[u8'A'] = {0, 0, 0, 0, 0, 6, 11};
    ASSERT_TRUE(gsf::Write(dir.Host("MenuBar.gsf"), image));
    GSFont* font = nullptr;
    {
        GSMenu menu;
        auto* control = dynamic_cast<GSFontTextControl*>(menu.textControl);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->flags, 7u | GSTEXT_MNEMONIC);
        ASSERT_NE(control->font, nullptr);
        font = control->font;
        EXPECT_EQ(font->refs, 1);
        EXPECT_EQ(control->GetTextWidth("AA", -1), 12);
        // A second menu shares the font.
        GSMenu second;
        EXPECT_EQ(dynamic_cast<GSFontTextControl*>(second.textControl)->font, font);
        EXPECT_EQ(font->refs, 2);
    }
    // Both released it: the font is gone.
    EXPECT_FALSE(GSResource::IsRegistered(font));
}

TEST_F(MenuTreeTest, MenuBarHeightMeasuresTheProgramMenu) {
    EXPECT_EQ(GetMenuBarHeight(), 0);
    {
        MeasuringMenu menu;
        gProgramMenu = &menu;
        EXPECT_EQ(GetMenuBarHeight(), 17);
        ASSERT_EQ(menu.asked.size(), 1u);
        EXPECT_EQ(menu.asked[0].item, nullptr);
        EXPECT_EQ(menu.asked[0].part, GSMENU_PART_BAR);
    }
    EXPECT_EQ(gProgramMenu, nullptr);  // a deleted program menu is forgotten
    EXPECT_EQ(GetMenuBarHeight(), 0);
}

}  // namespace
