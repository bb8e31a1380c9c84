// Measuring and drawing of GSMenu (applib/menu.h) and its pop-ups
// (applib/menupopup.h), and the bitmap menu bar.
//
// A pop-up lays its items out in rows (a vertical list: check, text and arrow
// columns) or in cells side by side (the bar) and asks its menu to measure and
// draw each part of each item (GSMENU_PART_*): the part numbers of the bar are
// those of a list plus the bar's orientation (8). Everything is drawn into the
// current buffer. GSMenu draws in the Windows system colours with small
// built-in glyphs; GSBitmapMenu, the program's menu bar, draws its frames,
// check marks and arrows from a bitmap table ("MenuBar.gsb": 0 check, 1 arrow,
// 2-10 the bar's frame, 11-19 a list's frame, 20 grey check, 21 grey arrow)
// and its texts in fixed colours, and brightens the highlighted cell through
// a table of palette indices.
//
// The GSMenu operations of slots 14 (DrawItem), 15 (DrawFrame) and 16
// (Measure) and the pop-up's Draw live in menudraw.cpp.
#pragma once

#include "applib/buffer.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "platform/basetypes.h"

class GSBitmapTable;

// The fixed colours of GSBitmapMenu (Windows COLORREF values, red in the low
// byte), drawn as GSCOLOR_RGB | RGB555.
inline constexpr u32 GSBMENU_SEPARATOR_COLORREF = 0xC0C0C0;  // the separator's highlight line
inline constexpr u32 GSBMENU_HILITE_TEXT_COLORREF = 0x00FFFF;
inline constexpr u32 GSBMENU_TEXT_COLORREF = 0xFFFFFF;
inline constexpr u32 GSBMENU_GREY_TEXT_COLORREF = 0x686B62;

// A separator's row in a list of GSBitmapMenu: its two lines and the blank
// around them. The list's texts stand at the top of rows three pixels taller
// than their letters' cells, the blank below each text; a separator as tall
// as GSMenu's (10) left a gap of a whole row between the texts around it.
inline constexpr i32 GSBMENU_SEPARATOR_HEIGHT = 6;

// The height of an item's row in a vertical list, from the measures of its
// text, check and arrow parts: the tallest, and a separator's own (it draws
// no check or arrow).
i32 MenuListRowHeight(const GSMenuItem* item, const GSRect& text, const GSRect& check, const GSRect& arrow);

// A COLORREF as a buffer colour: GSCOLOR_RGB | RGB555.
u32 MenuColorRef(u32 colorRef);
// A system colour index (GetSysColor) as a colour of the buffer:
// GSCOLOR_RGB | RGB555 on a buffer without a palette, else the index of the
// nearest entry among 1..255 of a copy of the buffer's palette that holds the
// system's static colours in entries 0-9 and 246-255.
u32 MenuSystemColor(const GSBuffer* buffer, int index);

class GSBitmapMenu : public GSMenu {
public:
    // The GSMenu constructor (the tree built from the handle, if any), the
    // defaults below and no sub-menu overlap.
    explicit GSBitmapMenu(win::HMENU menu = nullptr);

    // Slots 14, 15, 16 replaced.
    i32 DrawItem(GSMenuItem* item, const GSRect* rect, i32 part) override;
    void DrawFrame(const GSRect* rect, i32 orientation) override;
    i32 Measure(GSMenuItem* item, GSRect* size, i32 part) override;
    // Slot 34: the bitmaps (not owned).
    virtual void SetBitmapTable(GSBitmapTable* table);

    // Fields after GSMenu's, in order.
    GSBitmapTable* bitmapTable = nullptr;
    i32 barFrame = 2;      // first of the nine bitmaps of the bar's frame
    i32 listFrame = 11;    // first of the nine bitmaps of a vertical list's frame
    i32 checkBitmap = 0;   // the check mark
    i32 arrowBitmap = 1;   // the sub-menu arrow
    i32 greyOffset = 20;   // added to the check or arrow index for a grey item
    i32 frameColour = -1;  // centre colour of the frame box; -1: the ninth bitmap is tiled

private:
    const GSBitmap* Bitmap(i32 index) const;
};

// The brightening table of GSBitmapMenu: for each palette index the nearest
// entry among 10..244 to its colour doubled (0 stays 0). Built once, the
// first time a highlighted item is drawn, from the current buffer's palette;
// null until then.
const u8* MenuBrighteningTable();
// Forgets the table, so that the next highlight builds it again (tests).
void ResetMenuBrighteningTable();
