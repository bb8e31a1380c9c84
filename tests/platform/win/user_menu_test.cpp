// Windows menus: building menus in code, loading them from registered menu
// templates, and reading them back with the odd results of the originals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/user_menu.h"

namespace {

using namespace win;
using layer::MenuTemplateItem;

// The all-ones answer of the id and state getters when there is nothing to report. A state of 0
// cannot serve for that, since 0 is the state of a plain enabled, unchecked text item.
constexpr UINT kNone = 0xFFFFFFFFu;

// Reads an item's text and checks the returned length against the text itself. The buffer is
// filled with 'X' beforehand, so the two agree only if the call wrote its terminator at exactly
// that length. That holds for a missing item too, which must leave an empty string and return 0.
// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::string Text(HMENU menu, UINT id, UINT flags) {
    char buffer[256];
    std::memset(buffer, 'X', sizeof buffer);
    const int length = GetMenuStringA(menu, id, buffer, sizeof buffer, flags);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

// File (Save 100, popup Open (Trip 201, Tour 202), separator, Exit 103),
// Help (About 300 greyed and checked).
const MenuTemplateItem kTestMenu[] = {
    {MF_POPUP, 0, "&File"},
    {0, 100, "&Save"},
    {MF_POPUP, 0, "&Open"},
    {0, 201, "&Trip"},
    {MF_END, 202, "T&our"},
    {0, 0, nullptr},
    {MF_END, 103, "E&xit"},
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_END | MF_GRAYED | MF_CHECKED, 300, "&About..."},
};

// Gives each test the registered template "TestMenu" and checks afterwards that as many menus are
// alive as before. A test therefore has to destroy every menu it loads or creates, either directly
// or through the menu that holds it.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        live_ = layer::LiveMenuCount();
        // The rows are read depth-first, and MF_END closes the level its row stands in: 202 closes
        // Open, 103 closes File. Help carries MF_END for the top level although its own child row
        // still follows.
        ASSERT_TRUE(layer::RegisterMenuResource(nullptr, "TestMenu", kTestMenu, std::size(kTestMenu)));
    }
    void TearDown() override {
        layer::UnregisterMenuResource(nullptr, "TestMenu");
        EXPECT_EQ(layer::LiveMenuCount(), live_) << "menus left alive";
    }
    std::size_t live_ = 0;
};

// MF_HILITE and MF_END share the bit 0x80, so its meaning depends on whether it stands in an
// item's state or in a template row. The flags with value 0 cannot be tested with a mask; they are
// merely the absence of their opposites.
TEST_F(MenuTest, FlagValuesAreThoseOfWindows) {
    struct Case {
        UINT value;
        UINT expected;
    };
    const Case cases[] = {
        {MF_BYCOMMAND, 0},    {MF_STRING, 0},        {MF_ENABLED, 0},       {MF_UNCHECKED, 0},
        {MF_GRAYED, 0x1},     {MF_DISABLED, 0x2},    {MF_BITMAP, 0x4},      {MF_CHECKED, 0x8},
        {MF_POPUP, 0x10},     {MF_MENUBARBREAK, 0x20}, {MF_MENUBREAK, 0x40}, {MF_HILITE, 0x80},
        {MF_END, 0x80},       {MF_OWNERDRAW, 0x100}, {MF_BYPOSITION, 0x400}, {MF_SEPARATOR, 0x800},
        {MF_DEFAULT, 0x1000}, {ERROR_INVALID_MENU_HANDLE, 1401},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected);
}

TEST_F(MenuTest, LoadedTemplateReadsBack) {
    // Names are matched without regard to letter case. Each pass loads a fresh menu and destroys
    // it, so the passes do not depend on each other.
    for (LPCSTR name : {"TestMenu", "TESTMENU", "testmenu"}) {
        SCOPED_TRACE(name);
        HMENU menu = LoadMenuA(nullptr, name);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(GetMenuItemCount(menu), 2);
        EXPECT_EQ(GetMenuItemID(menu, 0), kNone);  // pop-ups have no id
        EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), "&File");
        EXPECT_EQ(Text(menu, 1, MF_BYPOSITION), "&Help");
        // A pop-up's state: its low flag bits and its item count in bits 8-15.
        EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
        // One item gives 0x100, plus 0x10 for MF_POPUP. The MF_END of the Help row does not show
        // up in the state.
        EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), (1u << 8) | MF_POPUP);

        HMENU file = GetSubMenu(menu, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(GetMenuItemCount(file), 4);
        // Save, the pop-up Open (which has no id), the separator with id 0, and Exit.
        const UINT ids[] = {100, kNone, 0, 103};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(GetMenuItemID(file, i), ids[i]) << i;
        // Positions past either end give the same answer as a pop-up, so this result alone does
        // not tell the two cases apart.
        EXPECT_EQ(GetMenuItemID(file, 4), kNone);
        EXPECT_EQ(GetMenuItemID(file, -1), kNone);
        EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);  // a string item without text
        EXPECT_EQ(Text(file, 2, MF_BYPOSITION), "");
        EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), 0u);
        EXPECT_EQ(GetSubMenu(file, 0), nullptr);
        EXPECT_EQ(GetSubMenu(file, 9), nullptr);
        HMENU open = GetSubMenu(file, 1);
        EXPECT_EQ(Text(open, 1, MF_BYPOSITION), "T&our");
        EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), (2u << 8) | MF_POPUP);

        // By command the search goes through the pop-ups depth-first.
        EXPECT_EQ(Text(menu, 202, MF_BYCOMMAND), "T&our");
        EXPECT_EQ(Text(menu, 300, MF_BYCOMMAND), "&About...");
        EXPECT_EQ(GetMenuState(menu, 300, MF_BYCOMMAND), MF_GRAYED | MF_CHECKED);  // MF_END is dropped
        EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), 0u);
        // No item has the id 999, and in the next line position 2 is one past the last item. Both
        // give the all-ones value rather than 0.
        EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), kNone);
        EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), kNone);
        EXPECT_EQ(Text(menu, 999, MF_BYCOMMAND), "");
        // One load makes four menus: the bar, File, Open and Help.
        EXPECT_EQ(layer::LiveMenuCount(), live_ + 4);
        EXPECT_TRUE(DestroyMenu(menu));  // takes its pop-ups along
        EXPECT_EQ(layer::LiveMenuCount(), live_);
    }
}

TEST_F(MenuTest, ResourcesByNumberAndByModule) {
    const MenuTemplateItem one[] = {{MF_END, 7, "Seven"}};
    // Registered under the program's own module and then loaded with a null module: the two name
    // the same set of resources. The unregistering further down relies on this as well.
    ASSERT_TRUE(layer::RegisterMenuResource(layer::ProgramModule(), MAKEINTRESOURCEA(12), one, 1));
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(12));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
    EXPECT_EQ(Text(menu, 7, MF_BYCOMMAND), "Seven");
    DestroyMenu(menu);

    // Another module's resources are its own.
    HMODULE other = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x20000000));
    // The module handle is just a number used as a key here; no library has been loaded for it.
    ASSERT_TRUE(layer::RegisterMenuResource(other, "Other", one, 1));
    SetLastError(0);
    EXPECT_EQ(LoadMenuA(nullptr, "Other"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    menu = LoadMenuA(other, "Other");
    EXPECT_NE(menu, nullptr);
    DestroyMenu(menu);
    // Removal ignores letter case as loading does. The second call fails because the entry is
    // already gone.
    EXPECT_TRUE(layer::UnregisterMenuResource(other, "OTHER"));
    EXPECT_FALSE(layer::UnregisterMenuResource(other, "Other"));
    EXPECT_TRUE(layer::UnregisterMenuResource(nullptr, MAKEINTRESOURCEA(12)));
    // An unknown name, a null name and an unregistered number all end in the same error. The cast
    // gives the braced list one element type; a bare nullptr would have a type of its own.
    for (LPCSTR name : {"Missing", static_cast<LPCSTR>(nullptr), MAKEINTRESOURCEA(13)}) {
        SetLastError(0);
        EXPECT_EQ(LoadMenuA(nullptr, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
}

// Each template breaks the nesting rule in a different way: the top level is never closed, a
// pop-up has no rows after it, a pop-up's level is never closed, or a row follows after the top
// level has ended. A count of 0 and a null array are refused too.
TEST_F(MenuTest, MalformedTemplatesAreRefused) {
    const MenuTemplateItem noEnd[] = {{0, 1, "A"}, {0, 2, "B"}};
    const MenuTemplateItem emptyPopup[] = {{MF_POPUP | MF_END, 0, "P"}};
    const MenuTemplateItem popupNoEnd[] = {{MF_POPUP | MF_END, 0, "P"}, {0, 1, "A"}};
    const MenuTemplateItem trailing[] = {{MF_END, 1, "A"}, {MF_END, 2, "B"}};
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", noEnd, 2));
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", emptyPopup, 1));
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", popupNoEnd, 2));
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", trailing, 2));
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", trailing, 0));
    EXPECT_FALSE(layer::RegisterMenuResource(nullptr, "Bad", nullptr, 1));
    // A refused registration leaves nothing behind under its name.
    EXPECT_EQ(LoadMenuA(nullptr, "Bad"), nullptr);
}

TEST_F(MenuTest, BuiltInCodeAndModified) {
    // The program's temporary one-item menu, and a pop-up put in place of a
    // plain item by position (the way a device list replaces its toggle).
    HMENU bar = CreateMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    EXPECT_TRUE(AppendMenuA(bar, MF_STRING, 1234, "File"));
    EXPECT_TRUE(AppendMenuA(bar, MF_SEPARATOR, 0, "dropped"));
    // With MF_BITMAP the last argument is a handle and not a string, so it must not be read as
    // text. The item later reports an empty text for that reason.
    EXPECT_TRUE(AppendMenuA(bar, MF_BITMAP | MF_CHECKED, 77, reinterpret_cast<LPCSTR>(1)));  // not text
    EXPECT_TRUE(AppendMenuA(bar, MF_STRING | MF_GRAYED, 55000, "&Hardware"));
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), "");
    EXPECT_EQ(GetMenuState(bar, 77, MF_BYCOMMAND), MF_BITMAP | MF_CHECKED);
    EXPECT_EQ(Text(bar, 77, MF_BYCOMMAND), "");
    EXPECT_EQ(GetMenuState(bar, 55000, MF_BYCOMMAND), MF_GRAYED);

    HMENU devices = CreatePopupMenu();
    AppendMenuA(devices, MF_STRING, 55000, "Off");
    AppendMenuA(devices, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(devices, MF_STRING, 55001, "OpenGL");
    char text[64];
    // The label is fetched before the change, because ModifyMenuA replaces the text along with the
    // rest of the item.
    GetMenuStringA(bar, 3, text, sizeof text, MF_BYPOSITION);
    // With MF_POPUP the id argument carries the menu handle. From here on the pop-up belongs to
    // the bar and is destroyed with the item that holds it.
    EXPECT_TRUE(ModifyMenuA(bar, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(devices), text));
    EXPECT_EQ(GetSubMenu(bar, 3), devices);
    EXPECT_EQ(GetMenuItemID(bar, 3), kNone);
    // Three items, the separator included, give 0x300, plus 0x10 for MF_POPUP.
    EXPECT_EQ(GetMenuState(bar, 3, MF_BYPOSITION), (3u << 8) | MF_POPUP);
    EXPECT_EQ(Text(bar, 3, MF_BYPOSITION), "&Hardware");
    EXPECT_EQ(Text(bar, 55001, MF_BYCOMMAND), "OpenGL");

    // Replacing the pop-up item destroys the pop-up.
    const std::size_t before = layer::LiveMenuCount();
    EXPECT_TRUE(ModifyMenuA(bar, 3, MF_BYPOSITION, 55000, "Plain"));
    EXPECT_EQ(layer::LiveMenuCount(), before - 1);
    // A count of -1 shows that the handle no longer names a menu; an empty menu would give 0.
    EXPECT_EQ(GetMenuItemCount(devices), -1);
    EXPECT_EQ(GetMenuItemID(bar, 3), 55000u);
    // By command.
    EXPECT_TRUE(ModifyMenuA(bar, 1234, MF_BYCOMMAND | MF_CHECKED, 1235, "Renamed"));
    EXPECT_EQ(GetMenuItemID(bar, 0), 1235u);
    EXPECT_EQ(GetMenuState(bar, 1235, MF_BYCOMMAND), MF_CHECKED);
    // The item was renumbered to 1235 just above, so 1234 finds nothing. Position 9 in the next
    // line lies past the four items.
    EXPECT_FALSE(ModifyMenuA(bar, 1234, MF_BYCOMMAND, 1, "x"));
    EXPECT_FALSE(ModifyMenuA(bar, 9, MF_BYPOSITION, 1, "x"));
    // A pop-up that is not a menu is refused.
    SetLastError(0);
    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 12345, "Nothing"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(MenuTest, StringsAreCutToTheBuffer) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 5, "Chrome/Blue");
    // Without a buffer the call returns the full length, 11 characters with no terminator counted.
    // A size of 0 does the same and leaves the buffer untouched.
    EXPECT_EQ(GetMenuStringA(menu, 5, nullptr, 0, MF_BYCOMMAND), 11);
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetMenuStringA(menu, 5, buffer, 0, MF_BYCOMMAND), 11);
    EXPECT_EQ(buffer[0], 'X');
    // The size includes the terminator: 7 bytes hold the 6 characters of "Chrome" and a zero, and
    // the eighth byte keeps its 'X'.
    EXPECT_EQ(GetMenuStringA(menu, 5, buffer, 7, MF_BYCOMMAND), 6);
    EXPECT_STREQ(buffer, "Chrome");
    EXPECT_EQ(buffer[7], 'X');
    // A missing item still empties the buffer, so the previous text does not linger.
    EXPECT_EQ(GetMenuStringA(menu, 6, buffer, 7, MF_BYCOMMAND), 0);
    EXPECT_STREQ(buffer, "");
    DestroyMenu(menu);
}

TEST_F(MenuTest, HandlesThatAreNotMenus) {
    HMENU gone = CreateMenu();
    ASSERT_TRUE(DestroyMenu(gone));
    HMENU newer = CreateMenu();  // takes the freed slot; `gone` must still name nothing
    ASSERT_NE(newer, gone);
    HMENU bogus = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(0x1234));
    // A destroyed menu, a number that was never a handle, and null must all be refused by every
    // call in the loop.
    for (HMENU menu : {gone, bogus, static_cast<HMENU>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(GetMenuItemCount(menu), -1);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
        EXPECT_EQ(GetMenuItemID(menu, 0), kNone);
        EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), kNone);
        EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
        EXPECT_EQ(GetMenuStringA(menu, 0, nullptr, 0, MF_BYPOSITION), 0);
        EXPECT_FALSE(AppendMenuA(menu, MF_STRING, 1, "x"));
        EXPECT_FALSE(ModifyMenuA(menu, 0, MF_BYPOSITION, 1, "x"));
        // Earlier calls in this pass have already set the error, so it is cleared to show that
        // DestroyMenu sets it too.
        SetLastError(0);
        EXPECT_FALSE(DestroyMenu(menu));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    }
    EXPECT_EQ(GetMenuItemCount(newer), 0) << "untouched by the calls on the stale handle";
    EXPECT_TRUE(DestroyMenu(newer));
}

}  // namespace
