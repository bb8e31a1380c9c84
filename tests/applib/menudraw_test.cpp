// Measuring and drawing of the menu: the measuring values of both classes,
// golden pixels of drawn pop-ups (frames, highlighted and grey items, check
// marks, bullets, arrows, separators) in GSMenu's system colours and glyphs
// and in GSBitmapMenu's bitmaps and fixed colours, the bitmap bar's cells,
// the brightening table, and clipping (a highlight that reaches past the
// buffer, a pop-up partly outside the clip rectangle).
#include "applib/menudraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/names.h"
#include "applib/bitmaptable.h"
#include "applib/blit.h"
#include "applib/hotspot.h"
#include "applib/palette.h"
#include "gsb/gsb_writer.h"
#include "applib/menu_fixtures.h"
#include "platform/win/gdi.h"

namespace {

using menutest::Art;

constexpr u32 kSub = GSMENU_FIRST_SUBMENU_ID;

// The RGB555 form of a system colour.
u32 Sys555(int index) {
    const u32 c = win::GetSysColor(index);
    return ToRGB555(static_cast<u8>(c), static_cast<u8>(c >> 8), static_cast<u8>(c >> 16));
}

class MenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHotspots();
        NameTableClear(GSMENU_TEXT_DOMAIN);
        ResetMenuBrighteningTable();
    }
    void TearDown() override {
        if (table_) table_->Remove();
        ResetHotspots();
        NameTableClear(GSMENU_TEXT_DOMAIN);
        ResetMenuBrighteningTable();
    }

    // "&Ab" (1, checked), "&Cd" (2, grey, checked with a bullet), a
    // separator, "&Ef" (a pop-up item with one item).
    static void Fill(GSMenu& menu) {
        menutest::UseBlockText(menu);
        ASSERT_EQ(menu.AppendMenu(1, "&Ab", GSMENU_CHECKED, 0), 1);
        ASSERT_EQ(menu.AppendMenu(2, "&Cd", GSMENU_CHECKED | GSMENU_GRAYED, 0), 1);
        menu.FindItem(2, nullptr, 0, 0)->checkStyle = GSMENU_CHECK_BULLET;
        ASSERT_EQ(menu.AppendMenu(0, nullptr, GSMENU_SEPARATOR, 0), 1);
        ASSERT_EQ(menu.AppendMenu(0, "&Ef", GSMENU_POPUP, 0), 1);
        ASSERT_EQ(menu.AppendMenu(9, "x", 0, kSub), 1);
    }

    // The table "MenuBar.gsb" is laid out like: 0 check (3 x 2 of 31), 1 arrow
    // (2 x 3 of 32), 2-10 the bar's frame (1 x 1 of 40..48), 11-19 a list's
    // frame (2 x 2 of 60..68), 20 grey check (33), 21 grey arrow (34).
    // The check and arrow bitmaps are 3 x 2 and 2 x 3, or markHeight high.
    GSBitmapTable* MakeMenuTable(i32 markHeight = 0) {
        auto solid = [](i32 w, i32 h, u8 v) { return gsb::Image{w, h, std::vector<u8>(static_cast<std::size_t>(w * h), v)}; };
        std::vector<gsb::Image> images{solid(3, markHeight > 0 ? markHeight : 2, 31),
                                       solid(2, markHeight > 0 ? markHeight : 3, 32)};
        for (u8 k = 0; k < 9; ++k) images.push_back(solid(1, 1, static_cast<u8>(40 + k)));
        for (u8 k = 0; k < 9; ++k) images.push_back(solid(2, 2, static_cast<u8>(60 + k)));
        images.push_back(solid(3, 2, 33));
        images.push_back(solid(2, 3, 34));
        table_ = gsb::MakeTable(1, images);
        return table_;
    }

    // An 8-bit buffer filled with 255, whose palette holds the fixed colours
    // of the bitmap menu (as RGB555 gives them back) at 201-204 and a colour
    // and its double at 68 and 150.
    static std::unique_ptr<GSBuffer> BitmapMenuBuffer(i32 w, i32 h) {
        auto b = std::make_unique<GSBuffer>(w, h, 8, true);
        std::memset(b->palette->entries, 0, sizeof b->palette->entries);
        b->palette->entries[68] = {50, 60, 70, 0};
        b->palette->entries[150] = {100, 120, 140, 0};
        b->palette->entries[201] = {0xF8, 0xF8, 0xF8, 0};
        b->palette->entries[202] = {0xF8, 0xF8, 0x00, 0};
        b->palette->entries[203] = {0x60, 0x68, 0x68, 0};
        b->palette->entries[204] = {0xC0, 0xC0, 0xC0, 0};
        b->palette->entries[255] = {1, 2, 3, 0};
        b->palette->BuildTable16();
        kvtest::Fill(*b, 255);
        return b;
    }

    GSBitmapTable* table_ = nullptr;
};

// ---- measuring ------------------------------------------------------------------------------

TEST_F(MenuDrawTest, MeasuringValues) {
    GSMenu menu;
    Fill(menu);
    ASSERT_EQ(menu.AppendMenu(5, "pic", GSMENU_BITMAP, 0), 1);
    GSBitmapMenu bitmaps;
    Fill(bitmaps);
    GSBitmapMenu bare;  // no bitmap table
    Fill(bare);
    bitmaps.SetBitmapTable(MakeMenuTable());
    // Bar frame pieces 1 x 1, list frame pieces 2 x 2 (see MakeMenuTable).
    EXPECT_EQ(bitmaps.subMenuOverlap, 0);
    EXPECT_EQ(menu.subMenuOverlap, 4);

    struct Case {
        const char* name;
        GSMenu* menu;
        u32 item;  // by position in the top level; 99: none
        i32 part;
        i32 width;
        i32 height;
    };
    const Case cases[] = {
        {"list border", &menu, 99, GSMENU_PART_BORDER, 4, 4},
        {"bar border", &menu, 99, GSMENU_PART_BAR_BORDER, 0, 0},
        {"list text: text + 3 high", &menu, 0, GSMENU_PART_TEXT, 12, 13},
        {"bar text: 24 wider, 4 higher", &menu, 0, GSMENU_PART_BAR_TEXT, 36, 14},
        {"separator in a list", &menu, 2, GSMENU_PART_TEXT, 0, 10},
        {"separator in the bar", &menu, 2, GSMENU_PART_BAR_TEXT, 0, 10},
        {"a bitmap item has no text", &menu, 4, GSMENU_PART_TEXT, 0, 3},
        {"check mark column", &menu, 0, GSMENU_PART_CHECK, 20, 7},
        {"bullet column", &menu, 1, GSMENU_PART_CHECK, 20, 5},
        {"arrow column", &menu, 3, GSMENU_PART_ARROW, 24, 7},
        {"the whole bar (a separator 0 wide, the bitmap item 24)", &menu, 99, GSMENU_PART_BAR, 36 + 36 + 0 + 36 + 24,
         14},
        {"the bar from an item", &menu, 3, GSMENU_PART_BAR, 36 + 24, 14},
        {"a part not measured", &menu, 0, GSMENU_PART_SEPARATOR, 0, 0},
        {"bitmap list border: twice the top and left edges", &bitmaps, 99, GSMENU_PART_BORDER, 4, 4},
        {"bitmap bar border", &bitmaps, 99, GSMENU_PART_BAR_BORDER, 2, 2},
        {"bitmap check: width + 16", &bitmaps, 1, GSMENU_PART_CHECK, 19, 2},
        {"bitmap arrow: width + 16", &bitmaps, 3, GSMENU_PART_ARROW, 18, 3},
        {"bitmap list text", &bitmaps, 0, GSMENU_PART_TEXT, 12, 13},
        {"bitmap separator in a list: its lines and a little blank", &bitmaps, 2, GSMENU_PART_TEXT, 0, 6},
        {"bitmap separator in the bar", &bitmaps, 2, GSMENU_PART_BAR_TEXT, 0, 10},
        {"bitmap bar", &bitmaps, 99, GSMENU_PART_BAR, 36 + 36 + 36, 14},
        {"no table: border", &bare, 99, GSMENU_PART_BORDER, 0, 0},
        {"no table: bar border", &bare, 99, GSMENU_PART_BAR_BORDER, 0, 0},
        {"no table: check", &bare, 0, GSMENU_PART_CHECK, 0, 0},
        {"no table: arrow", &bare, 3, GSMENU_PART_ARROW, 0, 0},
        {"no table: text", &bare, 0, GSMENU_PART_TEXT, 12, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMenuItem* item = c.item == 99 ? nullptr : c.menu->FindItem(c.item, nullptr, GSMENU_BYPOSITION, 0);
        GSRect size{7, 7, -1, -1};
        EXPECT_EQ(c.menu->Measure(item, &size, c.part), c.height);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
    // Hidden items leave the bar; an empty menu measures nothing.
    menu.EnableMenuItem(0, GSMENU_BYPOSITION | GSMENU_HIDDEN, 0);
    GSRect size{};
    menu.Measure(nullptr, &size, GSMENU_PART_BAR);
    EXPECT_EQ(size.width, 36 + 36 + 24);
    GSMenu empty;
    empty.Measure(nullptr, &size, GSMENU_PART_BAR);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

// ---- GSMenu ---------------------------------------------------------------------------------

TEST_F(MenuDrawTest, SystemColoursAndGlyphsOfAList) {
    GSBuffer buffer(80, 70, 16, true);
    kvtest::Fill(buffer, 0x1234);
    GSMenu menu;
    Fill(menu);
    menu.SetBuffer(&buffer);
    menu.ShowPopupMenu(1, 10, 10);
    GSMenuPopup* list = menu.bar;
    ASSERT_NE(list, nullptr);
    // Columns 20 + 12 + 24 and a border of 4; rows 13, 13, 10, 13.
    EXPECT_EQ(list->width, 60);
    EXPECT_EQ(list->height, 53);
    list->highlight = menu.FindItem(1, nullptr, 0, 0);
    list->Draw();
    EXPECT_EQ(list->highlight->flags & GSMENU_HILITE, 0u);  // only while drawn

    const std::map<u32, char> names{{Sys555(win::COLOR_MENU), '.'},     {Sys555(win::COLOR_HIGHLIGHT), 'h'},
                                    {Sys555(win::COLOR_BTNHIGHLIGHT), 'W'}, {Sys555(win::COLOR_MENUTEXT), 'k'},
                                    {Sys555(win::COLOR_GRAYTEXT), 'g'},  {0x1234, '#'}};
    ASSERT_EQ(Sys555(win::COLOR_HIGHLIGHTTEXT), Sys555(win::COLOR_BTNHIGHLIGHT));
    ASSERT_EQ(Sys555(win::COLOR_3DDKSHADOW), Sys555(win::COLOR_MENUTEXT));
    ASSERT_EQ(Sys555(win::COLOR_BTNSHADOW), Sys555(win::COLOR_GRAYTEXT));
    // The raised border and the highlight (inset by one on the left and right
    // and one at the bottom).
    EXPECT_EQ(Art(buffer, 9, 9, 7, 5, names),
              "#######\n"
              "#WWWWWW\n"
              "#WWWWWW\n"
              "#WW.hhh\n"
              "#WW.hhh\n");
    EXPECT_EQ(Art(buffer, 64, 58, 7, 6, names),
              "....gk#\n"
              "....gk#\n"
              "....gk#\n"
              "gggggk#\n"
              "kkkkkk#\n"
              "#######\n");
    EXPECT_EQ(Art(buffer, 63, 10, 8, 3, names),
              "WWWWWWk#\n"
              "WWWWWgk#\n"
              "hhhh.gk#\n");
    // The check mark of the highlighted item, at column + 8, row + 5.
    EXPECT_EQ(Art(buffer, 20, 17, 7, 8, names),
              "hhhhhhW\n"
              "hhhhhWW\n"
              "WhhhWWW\n"
              "WWhWWWh\n"
              "WWWWWhh\n"
              "hWWWhhh\n"
              "hhWhhhh\n"
              ".......\n");
    // Its text in the highlight text colour at the text column.
    EXPECT_EQ(Art(buffer, 30, 12, 15, 1, names), "hhWWWWWhWWWWWhh\n");
    // The grey item: a bullet and the text, each first one pixel right and
    // down in the light colour.
    EXPECT_EQ(Art(buffer, 20, 30, 6, 6, names),
              ".ggg..\n"
              "ggggg.\n"
              "gggggW\n"
              "gggggW\n"
              ".gggWW\n"
              "..WWW.\n");
    EXPECT_EQ(Art(buffer, 31, 25, 15, 1, names), ".ggggg.ggggg...\n");
    EXPECT_EQ(Art(buffer, 31, 30, 15, 1, names), ".gggggWgggggW..\n");
    EXPECT_EQ(Art(buffer, 31, 35, 15, 1, names), "..WWWWW.WWWWW..\n");
    // The separator: a light line at the middle row, a shadow line above,
    // from x + 3 to x + width - 3.
    EXPECT_EQ(Art(buffer, 13, 41, 6, 4, names),
              "......\n"
              "..gggg\n"
              "..WWWW\n"
              "......\n");
    EXPECT_EQ(Art(buffer, 62, 42, 6, 2, names),
              "gggg..\n"
              "WWWW..\n");
    // The arrow of the pop-up item at its column + 12, row + 4.
    EXPECT_EQ(Art(buffer, 55, 51, 6, 9, names),
              "......\n"
              ".k....\n"
              ".kk...\n"
              ".kkk..\n"
              ".kkkk.\n"
              ".kkk..\n"
              ".kk...\n"
              ".k....\n"
              "......\n");
    // The buffer's state is as it was, the remap table untouched.
    EXPECT_EQ(buffer.drawFlags, 1u);
    EXPECT_EQ(buffer.clipWidth, 80);
    for (i32 i = 0; i < 256; ++i) ASSERT_EQ(RemapTable[i], i);
    menu.ShowPopupMenu(0, 0, 0);
}

TEST_F(MenuDrawTest, OnAPaletteBufferColoursAreIndicesAboveZero) {
    GSBuffer buffer(80, 70, 8, true);
    kvtest::Fill(buffer, 0);
    GSMenu menu;
    Fill(menu);
    menu.SetBuffer(&buffer);
    menu.ShowPopupMenu(1, 10, 10);
    menu.bar->Draw();
    // Black text is not drawn in index 0 (which a transparent draw would skip).
    const u32 text = MenuSystemColor(&buffer, win::COLOR_MENUTEXT);
    EXPECT_GE(text, 1u);
    EXPECT_LE(text, 255u);
    EXPECT_EQ(kvtest::Pixel(buffer, 20 + 6, 17), text);  // the check mark's first row
    EXPECT_NE(kvtest::Pixel(buffer, 20 + 5, 17), text);
    EXPECT_EQ(MenuSystemColor(nullptr, win::COLOR_HIGHLIGHT), GSCOLOR_RGB | Sys555(win::COLOR_HIGHLIGHT));
    menu.ShowPopupMenu(0, 0, 0);
}

TEST_F(MenuDrawTest, APopupPartlyOutsideTheClipDrawsOnlyWhatIntersects) {
    GSBuffer buffer(80, 70, 16, true);
    kvtest::Fill(buffer, 0x1234);
    GSMenu menu;
    Fill(menu);
    menu.SetBuffer(&buffer);
    menu.ShowPopupMenu(1, 10, 10);
    // Only the grey item's row.
    buffer.SetClipRect(0, 25, 80, 13);
    menu.bar->Draw();
    for (i32 y = 0; y < 70; ++y)
        for (i32 x = 0; x < 80; ++x) {
            const bool inside = x >= 10 && x < 70 && y >= 25 && y < 38;
            ASSERT_EQ(kvtest::Pixel(buffer, x, y) != 0x1234, inside) << x << "," << y;
        }
    EXPECT_EQ(buffer.clipY, 25);
    EXPECT_EQ(buffer.clipHeight, 13);
    // Wholly outside: nothing at all.
    buffer.SetClipRect(0, 0, 5, 5);
    kvtest::Fill(buffer, 0x1234);
    menu.bar->Draw();
    for (u32 v : kvtest::Pixels(buffer)) ASSERT_EQ(v, 0x1234u);
    menu.ShowPopupMenu(0, 0, 0);
}

// ---- GSBitmapMenu ---------------------------------------------------------------------------

TEST_F(MenuDrawTest, TheBitmapMenuDrawsFromItsTable) {
    auto buffer = BitmapMenuBuffer(70, 50);
    GSBitmapMenu menu;
    menutest::UseBlockText(menu);
    menu.SetBitmapTable(MakeMenuTable());
    menu.SetBuffer(buffer.get());
    // "&Ab" checked, "&Cd" a grey, checked pop-up item, a separator.
    ASSERT_EQ(menu.AppendMenu(1, "&Ab", GSMENU_CHECKED, 0), 1);
    ASSERT_EQ(menu.AppendMenu(0, "&Cd", GSMENU_POPUP | GSMENU_CHECKED | GSMENU_GRAYED, 0), 1);
    ASSERT_EQ(menu.AppendMenu(9, "x", 0, kSub), 1);
    ASSERT_EQ(menu.AppendMenu(0, nullptr, GSMENU_SEPARATOR, 0), 1);
    menu.ShowPopupMenu(1, 5, 5);
    GSMenuPopup* list = menu.bar;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->width, 19 + 12 + 18 + 4);
    EXPECT_EQ(list->height, 13 + 13 + 6 + 4);
    list->highlight = menu.FindItem(1, nullptr, 0, 0);
    list->Draw();

    const std::map<u32, char> names{{68, '.'}, {150, '+'}, {31, 'c'}, {33, 'C'}, {34, 'A'}, {0, 'k'},
                                    {201, 'W'}, {202, 'Y'}, {203, 'g'}, {204, 's'}, {255, '#'},
                                    {60, '0'},  {61, '1'}, {62, '2'}, {63, '3'}, {64, '4'},
                                    {65, '5'},  {66, '6'}, {67, '7'}};
    // The frame box; the highlighted row brightened through the table.
    EXPECT_EQ(Art(*buffer, 4, 4, 9, 5, names),
              "#########\n"
              "#00111111\n"
              "#00111111\n"
              "#33++++++\n"
              "#33++++++\n");
    EXPECT_EQ(Art(*buffer, 52, 37, 7, 5, names),
              "....44#\n"
              "....44#\n"
              "666677#\n"
              "666677#\n"
              "#######\n");
    // The check bitmap at the check column + 8, the row's top.
    EXPECT_EQ(Art(*buffer, 14, 6, 5, 4, names),
              "11111\n"
              "+ccc+\n"
              "+ccc+\n"
              "+++++\n");
    // The highlighted text: a shadow in index 0, then the highlight colour.
    EXPECT_EQ(Art(*buffer, 25, 7, 14, 2, names),
              "+YYYYY+YYYYY++\n"
              "+YYYYYkYYYYYk+\n");
    EXPECT_EQ(Art(*buffer, 25, 17, 14, 1, names), "++kkkkk+kkkkk+\n");
    // The grey item: grey check (20), grey text, grey arrow (21) at the
    // arrow column + 8, row + 2.
    EXPECT_EQ(Art(*buffer, 14, 19, 5, 4, names),
              "+++++\n"
              ".CCC.\n"
              ".CCC.\n"
              ".....\n");
    EXPECT_EQ(Art(*buffer, 25, 20, 14, 2, names),
              ".ggggg.ggggg..\n"
              ".gggggkgggggk.\n");
    EXPECT_EQ(Art(*buffer, 45, 21, 4, 5, names),
              "....\n"
              ".AA.\n"
              ".AA.\n"
              ".AA.\n"
              "....\n");
    // The separator: index 0 at the middle row, the light grey above, from x
    // to x + width - 3.
    EXPECT_EQ(Art(*buffer, 5, 34, 4, 4, names),
              "33..\n"
              "33ss\n"
              "33kk\n"
              "33..\n");
    EXPECT_EQ(Art(*buffer, 52, 34, 6, 4, names),
              "....44\n"
              "ss..44\n"
              "kk..44\n"
              "....44\n");
    menu.ShowPopupMenu(0, 0, 0);
}

// A separator's row in the bitmap menu's list is its own height, not its
// neighbours' check or arrow marks': taller marks left a blank row's worth
// between the items around it. The items below it are laid out, drawn and
// found by the mouse there.
TEST_F(MenuDrawTest, ABitmapSeparatorsRowIgnoresTallMarks) {
    auto buffer = BitmapMenuBuffer(70, 60);
    GSBitmapMenu menu;
    menutest::UseBlockText(menu);
    menu.SetBitmapTable(MakeMenuTable(16));
    menu.SetBuffer(buffer.get());
    ASSERT_EQ(menu.AppendMenu(1, "&Ab", GSMENU_CHECKED, 0), 1);
    ASSERT_EQ(menu.AppendMenu(0, nullptr, GSMENU_SEPARATOR, 0), 1);
    ASSERT_EQ(menu.AppendMenu(2, "&Cd", 0, 0), 1);
    menu.ShowPopupMenu(1, 5, 5);
    GSMenuPopup* list = menu.bar;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->height, 16 + GSBMENU_SEPARATOR_HEIGHT + 16 + 4);
    GSRect below{};
    ASSERT_TRUE(list->ItemRect(menu.FindItem(2, nullptr, 0, 0), &below));
    EXPECT_EQ(below.y, 5 + 2 + 16 + GSBMENU_SEPARATOR_HEIGHT);
    EXPECT_EQ(below.height, 16);
    EXPECT_EQ(list->ItemAt(20, below.y, nullptr), menu.FindItem(2, nullptr, 0, 0));
    EXPECT_EQ(list->ItemAt(20, below.y - 1, nullptr)->id, 0u);  // the separator
    menu.ShowPopupMenu(0, 0, 0);
}

TEST_F(MenuDrawTest, TheBitmapBarsCellsAndTexts) {
    auto buffer = BitmapMenuBuffer(120, 20);
    GSBitmapMenu menu;
    menutest::UseBlockText(menu);
    ASSERT_EQ(menu.AppendMenu(7, "&Go", 0, 0), 1);
    ASSERT_EQ(menu.AppendMenu(8, "&Up", 0, 0), 1);
    menu.SetBitmapTable(MakeMenuTable());
    menu.SetBuffer(buffer.get());
    menu.ShowMenuBar(1);
    GSMenuPopup* bar = menu.bar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width, 120);
    EXPECT_EQ(bar->height, 14 + 2);
    GSRect go{}, up{};
    ASSERT_TRUE(bar->ItemRect(menu.FindItem(7, nullptr, 0, 0), &go));
    ASSERT_TRUE(bar->ItemRect(menu.FindItem(8, nullptr, 0, 0), &up));
    EXPECT_EQ(go.x, 1);
    EXPECT_EQ(go.y, 1);
    EXPECT_EQ(go.width, 12 + 24);
    EXPECT_EQ(go.height, 10 + 4);
    EXPECT_EQ(up.x, 1 + 36);
    EXPECT_EQ(bar->ItemAt(36, 5, nullptr), menu.FindItem(7, nullptr, 0, 0));
    EXPECT_EQ(bar->ItemAt(37, 5, nullptr), menu.FindItem(8, nullptr, 0, 0));
    EXPECT_EQ(bar->ItemAt(80, 5, nullptr), nullptr);
    bar->Draw();
    // Texts 12 into the cell and 2 down, white over a shadow of index 0, on
    // the tiled centre of the bar's frame (48).
    const std::map<u32, char> names{{48, '.'}, {0, 'k'}, {201, 'W'}};
    EXPECT_EQ(Art(*buffer, 12, 2, 8, 3, names),
              "........\n"
              ".WWWWW.W\n"
              ".WWWWWkW\n");
    EXPECT_EQ(Art(*buffer, 48, 3, 3, 1, names), ".WW\n");
    menu.ShowMenuBar(0);
}

TEST_F(MenuDrawTest, WithoutATableTheBitmapMenuDrawsTextsAndSeparatorsOnly) {
    auto buffer = BitmapMenuBuffer(70, 50);
    GSBitmapMenu menu;
    Fill(menu);
    menu.SetBuffer(buffer.get());
    menu.ShowPopupMenu(1, 5, 5);
    menu.bar->Draw();
    // No border, no columns: the first text at the pop-up's corner.
    EXPECT_EQ(kvtest::Pixel(*buffer, 5, 5), 201u);
    EXPECT_EQ(kvtest::Pixel(*buffer, 10, 5), 255u);
    // The separator row (5 + 13 + 13, 6 high): its two lines.
    EXPECT_EQ(kvtest::Pixel(*buffer, 6, 31 + 3), 0u);
    EXPECT_EQ(kvtest::Pixel(*buffer, 6, 31 + 2), 204u);
    // Nothing from a frame, check or arrow.
    for (u32 v : kvtest::Pixels(*buffer)) ASSERT_TRUE(v == 255 || v == 0 || v == 201 || v == 203 || v == 204) << v;
    menu.ShowPopupMenu(0, 0, 0);
}

TEST_F(MenuDrawTest, TheBrighteningTableIsBuiltOnceFromTheFirstHighlightsPalette) {
    EXPECT_EQ(MenuBrighteningTable(), nullptr);
    GSBuffer buffer(8, 8, 8, true);
    GSPaletteEntry* e = buffer.palette->entries;
    std::memset(e, 0, sizeof buffer.palette->entries);
    e[1] = {10, 20, 30, 0};     // doubled: exactly entry 50
    e[50] = {20, 40, 60, 0};
    e[2] = {200, 100, 0, 0};    // doubled and clamped: (255, 200, 0), exact only at 250, outside 10..244
    e[250] = {255, 200, 0, 0};
    e[61] = {250, 200, 0, 0};
    e[3] = {255, 255, 255, 0};  // white stays the nearest to white: 99
    e[99] = {255, 255, 255, 0};
    e[9] = {20, 40, 60, 0};     // below the range
    e[4] = {10, 20, 30, 0};
    kvtest::Fill(buffer, 1);

    GSBitmapMenu menu;
    menutest::UseBlockText(menu);
    ASSERT_EQ(menu.AppendMenu(1, "A", 0, 0), 1);
    GSMenuItem* item = menu.FindItem(1, nullptr, 0, 0);
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    const GSRect rect{0, 0, 8, 8};
    menu.DrawItem(item, &rect, GSMENU_PART_BACKGROUND);  // not highlighted: nothing
    EXPECT_EQ(MenuBrighteningTable(), nullptr);
    EXPECT_EQ(kvtest::Pixel(buffer, 3, 3), 1u);
    item->flags |= GSMENU_HILITE;
    menu.DrawItem(item, &rect, GSMENU_PART_BACKGROUND);
    const u8* table = MenuBrighteningTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 50);
    EXPECT_EQ(table[2], 61);
    EXPECT_EQ(table[3], 99);
    EXPECT_EQ(table[4], 50);
    EXPECT_EQ(table[5], 10);  // black: the first entry of the range
    for (u32 v : kvtest::Pixels(buffer)) ASSERT_EQ(v, 50u);

    // Never built again, whatever the palette becomes.
    e[50] = {0, 0, 0, 0};
    e[51] = {20, 40, 60, 0};
    kvtest::Fill(buffer, 1);
    menu.DrawItem(item, &rect, GSMENU_PART_BACKGROUND);
    EXPECT_EQ(MenuBrighteningTable()[1], 50);
    EXPECT_EQ(kvtest::Pixel(buffer, 0, 0), 50u);

    // Only buffers of 8 bits with a palette are brightened.
    GSBuffer wide(8, 8, 16, true);
    kvtest::Fill(wide, 1);
    GSBuffer::SetCurrent(&wide);
    menu.DrawItem(item, &rect, GSMENU_PART_BACKGROUND);
    for (u32 v : kvtest::Pixels(wide)) ASSERT_EQ(v, 1u);
    GSBuffer::SetCurrent(previous);
}

TEST_F(MenuDrawTest, TheHighlightStaysInsideTheClipRectangle) {
    // A cell that reaches past every edge of the buffer: only the pixels of
    // the clip rectangle change.
    GSBuffer buffer(30, 20, 8, true);
    std::memset(buffer.palette->entries, 0, sizeof buffer.palette->entries);
    buffer.palette->entries[1] = {10, 20, 30, 0};
    buffer.palette->entries[50] = {20, 40, 60, 0};
    kvtest::Fill(buffer, 1);
    buffer.SetClipRect(5, 5, 10, 6);
    GSBitmapMenu menu;
    menutest::UseBlockText(menu);
    ASSERT_EQ(menu.AppendMenu(1, "A", 0, 0), 1);
    GSMenuItem* item = menu.FindItem(1, nullptr, 0, 0);
    item->flags |= GSMENU_HILITE;
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    const GSRect cell{-20, -20, 100, 100};
    EXPECT_EQ(menu.DrawItem(item, &cell, GSMENU_PART_BACKGROUND), 100);
    GSBuffer::SetCurrent(previous);
    for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 11;
            ASSERT_EQ(kvtest::Pixel(buffer, x, y), inside ? 50u : 1u) << x << "," << y;
        }
}

}  // namespace
