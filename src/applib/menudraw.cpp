// Measuring and drawing of the menu and its pop-ups, and the bitmap menu bar.
#include "applib/menudraw.h"

#include <algorithm>
#include <cstring>

#include "base/names.h"
#include "applib/bitmapbox.h"
#include "applib/bitmaptable.h"
#include "applib/blit.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"
#include "platform/win/gdi.h"

namespace {

// ---- built-in glyphs --------------------------------------------------------------------------

struct Glyph {
    i32 width;
    i32 height;
    // The rows follow each other with nothing between them, so the pixel at row, col is character
    // row * width + col and the string must hold width * height characters. In kArrow, 4 wide, row
    // 3 col 3 is character 15, a '#'.
    const char* rows;  // row by row, '#' drawn
};

// The heights of the three glyphs (7, 5 and 7) are repeated as plain numbers in GSMenu::Measure; a
// glyph of another size needs its number changed there too.
constexpr Glyph kCheckMark{7, 7,
                           "......#"
                           ".....##"
                           "#...###"
                           "##.###."
                           "#####.."
                           ".###..."
                           "..#...."};
constexpr Glyph kBullet{5, 5,
                        ".###."
                        "#####"
                        "#####"
                        "#####"
                        ".###."};
constexpr Glyph kArrow{4, 7,
                       "#..."
                       "##.."
                       "###."
                       "####"
                       "###."
                       "##.."
                       "#..."};

// The 16-bit table of a glyph drawn into a 16-bit buffer: 0 and the colour.
alignas(512) u16 gGlyphTable16[256];

// Draws the glyph's pixels 0 and 1 at x, y with the buffer's draw flags 0x101
// added and entries 0 and 1 of the remap table set to 0 and the colour; the
// flags and the table are restored afterwards. A 16-bit buffer cannot take an
// RGB555 colour through the 8-bit remap table: there the glyph is drawn
// transparent (by its source index, so that a black glyph shows) through a
// 16-bit table of its own holding the colour.
void DrawGlyph(GSBuffer* buffer, const Glyph& glyph, i32 x, i32 y, u32 colour) {
    // Room for seven rows of up to eight bytes. A taller glyph, or one whose stride exceeds 8,
    // would be written past the end.
    u8 pixels[8 * 7];
    const i32 stride = BitmapStride(1, glyph.width);
    std::memset(pixels, 0, sizeof pixels);
    for (i32 row = 0; row < glyph.height; ++row)
        for (i32 col = 0; col < glyph.width; ++col)
            pixels[row * stride + col] = glyph.rows[row * glyph.width + col] == '#' ? 1 : 0;
    // The bitmap only points at the local pixels, so it must not outlive this call.
    GSBitmap bitmap{static_cast<i16>(glyph.width), static_cast<i16>(glyph.height), 1, static_cast<i16>(stride),
                    pixels, nullptr};

    if (buffer->bytesPerPixel == 2) {
        gGlyphTable16[0] = 0;
        // A colour with GSCOLOR_RGB carries its RGB555 value in the low 15 bits; without it the
        // low byte is a palette index, turned into a 16-bit value by the program palette's table.
        gGlyphTable16[1] = (colour & GSCOLOR_RGB) ? static_cast<u16>(colour & 0x7FFF)
                                                  : ProgramPalette().Table16()[colour & 0xFF];
        bitmap.remap = gGlyphTable16;
        const u32 hadTransparent = buffer->SetFlags(GSBUF_TRANSPARENT);
        // The 8-bit remap must be off while the bitmap brings its own 16-bit table; it is switched
        // on again below only if it was on before.
        const u32 hadRemap = buffer->ClearFlags(GSBUF_REMAP);
        buffer->Draw(&bitmap, x, y, 0);
        buffer->SetFlags(hadRemap);
        // When transparency was already on, the mask comes out as 0 and the flag stays; otherwise
        // the flag set above is removed.
        buffer->ClearFlags(GSBUF_TRANSPARENT & ~hadTransparent);
        return;
    }
    // RemapTable is shared with other drawing, so the two entries changed here are saved first and
    // put back after the draw.
    const u8 saved0 = RemapTable[0];
    const u8 saved1 = RemapTable[1];
    RemapTable[0] = 0;
    // Just the low byte is kept, which fits the palette index that MenuSystemColor returns for a
    // buffer with a palette.
    RemapTable[1] = static_cast<u8>(colour);
    const u32 added = GSBUF_TRANSPARENT | GSBUF_REMAP;
    const u32 had = buffer->SetFlags(added);
    buffer->Draw(&bitmap, x, y, 0);
    buffer->ClearFlags(added & ~had);
    RemapTable[0] = saved0;
    RemapTable[1] = saved1;
}

// ---- drawing helpers --------------------------------------------------------------------------

void HLine(GSBuffer* buffer, i32 x1, i32 x2, i32 y, u32 colour) {
    // The buffer keeps this colour after the call, here and in VLine and Fill, so code that draws
    // next has to set its own.
    buffer->SetColor(colour);
    const GSLine line{x1, y, x2, y};
    buffer->DrawLine(&line);
}

void VLine(GSBuffer* buffer, i32 x, i32 y1, i32 y2, u32 colour) {
    buffer->SetColor(colour);
    const GSLine line{x, y1, x, y2};
    buffer->DrawLine(&line);
}

void Fill(GSBuffer* buffer, const GSRect& rect, u32 colour) {
    buffer->SetColor(colour);
    const u32 had = buffer->SetFlags(GSBUF_FILLED);
    buffer->DrawRect(&rect);
    // The flag is cleared only if it was off before. During GSMenuPopup::Draw it is already on,
    // and the items that follow still rely on it.
    if (!had) buffer->ClearFlags(GSBUF_FILLED);
}

// Gives the common part of two rectangles. Edges that merely touch count as no overlap: x 0 width
// 10 against x 10 gives left 10 and right 10, hence false. On false, out is left as it was.
bool Intersect(const GSRect& a, const GSRect& b, GSRect* out) {
    const i64 left = std::max<i64>(a.x, b.x);
    const i64 top = std::max<i64>(a.y, b.y);
    // The sums are made in 64 bits so that a large x plus width cannot overflow before the smaller
    // edge is chosen.
    const i64 right = std::min<i64>(i64{a.x} + a.width, i64{b.x} + b.width);
    const i64 bottom = std::min<i64>(i64{a.y} + a.height, i64{b.y} + b.height);
    if (right <= left || bottom <= top) return false;
    *out = GSRect{static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(right - left),
                  static_cast<i32>(bottom - top)};
    return true;
}

// Both conditions are needed: an item with id 0 but without the flag has no text, yet is measured
// and drawn as an ordinary row.
bool IsSeparator(const GSMenuItem* item) { return item->id == 0 && (item->flags & GSMENU_SEPARATOR) != 0; }

// The item's text; separators and bitmap items have none.
const char* ItemText(const GSMenu* menu, const GSMenuItem* item) {
    if (item->id == 0 || (item->flags & GSMENU_BITMAP)) return nullptr;
    return NameTableGet(menu->textDomain, item->id);
}

// Lays the visible items of the pop-up out as they are drawn: visit(item,
// cell) for each in order until it returns true.
template <typename Visit>
void LayOut(GSMenuPopup& popup, Visit&& visit) {
    // ItemAt, ItemRect and Draw share this walk, so a click lands on the cell that was drawn.
    // GSMenu::OpenPopup adds up the same measures by itself to size the pop-up, so a change to the
    // row or border rules must be made in both places.
    GSMenu* const menu = popup.menu;
    if (!menu) return;
    const bool bar = (popup.orientation & GSMENU_HORIZONTAL) != 0;
    GSRect border{0, 0, 0, 0};
    // Adding the orientation selects the bar's or the list's part number. GSMenu measures the
    // bar's border as 0 x 0, so its bar cells start right at the pop-up's origin.
    menu->Measure(nullptr, &border, popup.orientation + GSMENU_PART_BORDER);
    // The border size covers both sides together, so half of it is the inset: a border of 4 puts
    // the first cell 2 pixels in.
    i32 x = popup.x + border.width / 2;
    i32 y = popup.y + border.height / 2;
    for (GSMenuItem* item = popup.firstItem; item; item = item->next) {
        // Hidden items take no room and are not visited, so they can be neither drawn nor hit.
        if (item->flags & GSMENU_HIDDEN) continue;
        GSRect text{0, 0, 0, 0};
        menu->Measure(item, &text, popup.orientation + GSMENU_PART_TEXT);
        GSRect cell{x, y, text.width, text.height};
        if (!bar) {
            GSRect check{0, 0, 0, 0};
            GSRect arrow{0, 0, 0, 0};
            menu->Measure(item, &check, GSMENU_PART_CHECK);
            menu->Measure(item, &arrow, GSMENU_PART_ARROW);
            // A list row spans the whole inner width whatever its text, so the highlight and the
            // mouse cover the full row: a pop-up 100 wide with a border of 4 has cells 96 wide.
            cell.width = popup.width - border.width;
            cell.height = MenuListRowHeight(item, text, check, arrow);
        }
        if (visit(item, cell)) return;
        if (bar)
            x += cell.width;
        else
            y += cell.height;
    }
}

// ---- the brightening table --------------------------------------------------------------------

u8 gBrighten[256];
bool gBrightenBuilt = false;

void BuildBrightening(const GSPalette& palette) {
    gBrighten[0] = 0;
    // Entry 0 was set apart above, so the search starts at 1 and index 0 is left alone by the
    // highlight.
    for (i32 i = 1; i < 256; ++i) {
        const GSPaletteEntry& e = palette.entries[i];
        // Doubling is capped per channel: 100 becomes 200, while 200 would be 400 and becomes 255.
        const u8 rgb[3] = {static_cast<u8>(std::min(2 * e.red, 255)), static_cast<u8>(std::min(2 * e.green, 255)),
                           static_cast<u8>(std::min(2 * e.blue, 255))};
        // The arguments are the first entry and a count, so 10 and 235 search entries 10 to 244
        // and leave out the places where the system's static colours go.
        gBrighten[i] = static_cast<u8>(palette.FindNearest(rgb, 10, 235));
    }
    gBrightenBuilt = true;
}

}  // namespace

// ---- colours ----------------------------------------------------------------------------------

u32 MenuColorRef(u32 colorRef) {
    // The red byte is the lowest one: 0x00FFFF splits into red 255, green 255 and blue 0, which is
    // yellow.
    return GSCOLOR_RGB | ToRGB555(static_cast<u8>(colorRef), static_cast<u8>(colorRef >> 8),
                                  static_cast<u8>(colorRef >> 16));
}

u32 MenuSystemColor(const GSBuffer* buffer, int index) {
    // Asked afresh on each call and not kept, so a change of the system colours shows at the next
    // drawing.
    const u32 c = win::GetSysColor(index);
    if (!buffer || !buffer->palette) return MenuColorRef(c);
    // SetSystemColors overwrites entries, so it is applied to a copy; the buffer's own palette
    // must stay as it is.
    GSPalette copy(*buffer->palette);
    copy.SetSystemColors();
    const u8 rgb[3] = {static_cast<u8>(c), static_cast<u8>(c >> 8), static_cast<u8>(c >> 16)};
    return static_cast<u32>(copy.FindNearest(rgb, 1, 255));
}

i32 MenuListRowHeight(const GSMenuItem* item, const GSRect& text, const GSRect& check, const GSRect& arrow) {
    // Callers measure check and arrow for separators too, so without this case a separator of
    // GSBitmapMenu, 6 high, would grow to the height of a taller check or arrow bitmap.
    return IsSeparator(item) ? text.height : std::max({text.height, check.height, arrow.height});
}

const u8* MenuBrighteningTable() { return gBrightenBuilt ? gBrighten : nullptr; }

void ResetMenuBrighteningTable() {
    // Clearing this flag is what forces the rebuild. The table otherwise keeps the colours of the
    // palette it was first built from, even if another palette is in use later.
    gBrightenBuilt = false;
    std::memset(gBrighten, 0, sizeof gBrighten);
}

// ---- the layout of a pop-up -------------------------------------------------------------------

GSMenuItem* GSMenuPopup::ItemAt(i32 px, i32 py, GSRect* cell) {
    // Stays null for a point on the border or outside the pop-up, and cell is then not written.
    // Separators and greyed items are found as well, so Track tests for those itself.
    GSMenuItem* found = nullptr;
    LayOut(*this, [&](GSMenuItem* item, const GSRect& r) {
        // The right and bottom edges are exclusive, so neighbouring cells do not share a pixel: a
        // cell at x 10 of width 20 takes 10 to 29.
        if (px < r.x || px >= r.x + r.width || py < r.y || py >= r.y + r.height) return false;
        found = item;
        if (cell) *cell = r;
        return true;
    });
    return found;
}

// Finds the item by pointer in the same walk. A hidden item gives false because LayOut skips it,
// and OpenHighlight then opens no list.
bool GSMenuPopup::ItemRect(const GSMenuItem* wanted, GSRect* cell) {
    bool found = false;
    LayOut(*this, [&](GSMenuItem* item, const GSRect& r) {
        if (item != wanted) return false;
        found = true;
        if (cell) *cell = r;
        return true;
    });
    return found;
}

// ---- drawing a pop-up -------------------------------------------------------------------------

void GSMenuPopup::Draw() {
    // A cascade still waiting for its open time carries GSHS_HIDDEN and so is not drawn yet.
    if ((flags & GSHS_HIDDEN) || !buffer || !menu) return;
    GSBuffer* const target = buffer;
    // DrawFrame and DrawItem take no buffer but ask for the current one, so the pop-up's buffer
    // must be current before either is called.
    GSBuffer* const previous = GSBuffer::SetCurrent(target);
    GSRect saved{0, 0, 0, 0};
    target->GetClipRect(&saved);
    const GSRect whole{x, y, width, height};
    GSRect area{0, 0, 0, 0};
    // Nothing but the current buffer has been changed at this point, so that is all this early
    // return has to restore.
    if (!Intersect(whole, saved, &area)) {
        GSBuffer::SetCurrent(previous);
        return;
    }
    GSRect clip = area;
    target->SetClipRect(&clip);
    target->SetColor(0);
    const u32 hadFilled = target->SetFlags(GSBUF_FILLED);

    // The frame comes first because it also fills the inside and would cover items drawn before
    // it.
    menu->DrawFrame(&whole, orientation);
    const bool bar = (orientation & GSMENU_HORIZONTAL) != 0;
    LayOut(*this, [&](GSMenuItem* item, const GSRect& cell) {
        GSRect visible{0, 0, 0, 0};
        if (!Intersect(cell, area, &visible)) return false;
        // Narrowed for each item from area, not from the previous item's clip, so one cell's
        // drawing cannot spill into the next. GSBitmapMenu also reads this clip to bound the
        // pixels it brightens.
        target->SetClipRect(&visible);
        const bool lit = item == highlight;
        // DrawItem learns of the highlight from the item's flag alone, so the flag is set just for
        // these calls and cleared again after them.
        if (lit) item->flags |= GSMENU_HILITE;
        // The background has to precede the text: GSBitmapMenu brightens the pixels already there,
        // and text drawn earlier would be changed with them.
        menu->DrawItem(item, &cell, GSMENU_PART_BACKGROUND);
        if (bar) {
            menu->DrawItem(item, &cell, GSMENU_PART_BAR_TEXT);
        } else if (IsSeparator(item)) {
            menu->DrawItem(item, &cell, GSMENU_PART_SEPARATOR);
        } else {
            // The column widths are the largest over the pop-up's visible items, worked out in
            // OpenPopup, so the parts line up from row to row. With columns of 20 and 80 the arrow
            // starts at cell.x + 100.
            const GSRect check{cell.x, cell.y, checkColumn, cell.height};
            const GSRect text{cell.x + checkColumn, cell.y, textColumn, cell.height};
            menu->DrawItem(item, &check, GSMENU_PART_CHECK);
            menu->DrawItem(item, &text, GSMENU_PART_TEXT);
            if (item->flags & GSMENU_POPUP) {
                const GSRect arrow{text.x + textColumn, cell.y, arrowColumn, cell.height};
                menu->DrawItem(item, &arrow, GSMENU_PART_ARROW);
            }
        }
        if (lit) item->flags &= ~GSMENU_HILITE;
        // False keeps the walk going; true would leave the remaining items undrawn.
        return false;
    });

    // The colour ends as 0, not as it was on entry; the filled flag, the clip rectangle and the
    // current buffer do get their former state back.
    target->SetColor(0);
    if (!hadFilled) target->ClearFlags(GSBUF_FILLED);
    target->SetClipRect(&saved);
    GSBuffer::SetCurrent(previous);
}

// ---- GSMenu -----------------------------------------------------------------------------------

i32 GSMenu::Measure(GSMenuItem* item, GSRect* size, i32 part) {
    if (!size) return 0;
    size->width = 0;
    size->height = 0;
    switch (part) {
        case GSMENU_PART_BORDER:
            // Two pixels a side, the thickness of the double lines that DrawFrame draws around a
            // list.
            size->width = 4;
            size->height = 4;
            break;
        case GSMENU_PART_TEXT:
        case GSMENU_PART_BAR_TEXT:
            if (!item) break;
            if (IsSeparator(item)) {
                // The width stays 0, so a separator does not widen the text column; its lines take
                // their length from the cell.
                size->height = 10;
                break;
            }
            // With no text or no text control the size stays 0 and just the padding below is
            // added, so a bitmap item measures 0 x 3 in a list.
            if (const char* text = ItemText(this, item); text && textControl) {
                size->width = textControl->GetTextWidth(text, -1);
                size->height = textControl->GetTextHeight(text, -1);
            }
            if (part == GSMENU_PART_TEXT) {
                size->height += 3;
            } else {
                // The bar's padding is split evenly by DrawItem, which starts the text at 12, 2: a
                // text of 40 x 13 gives a cell of 64 x 17.
                size->width += 24;
                size->height += 4;
            }
            break;
        case GSMENU_PART_CHECK:
            size->width = 20;
            size->height = item && item->checkStyle == GSMENU_CHECK_MARK ? 7 : 5;
            break;
        case GSMENU_PART_ARROW:
            size->width = 24;
            size->height = 7;
            break;
        case GSMENU_PART_BAR:
            // Sums the widths and takes the largest height, from the given item onward or from the
            // menu's first if none is given. Cells of 64 x 17 and 50 x 17 make 114 x 17. The inner
            // call is virtual, so a derived menu's own cell sizes count.
            for (GSMenuItem* it = item ? item : items; it; it = it->next) {
                if (it->flags & GSMENU_HIDDEN) continue;
                GSRect cell{0, 0, 0, 0};
                Measure(it, &cell, GSMENU_PART_BAR_TEXT);
                size->width += cell.width;
                size->height = std::max(size->height, cell.height);
            }
            break;
        default: break;  // the bar's border (9) and anything else: 0 x 0
    }
    return size->height;
}

i32 GSMenu::DrawItem(GSMenuItem* item, const GSRect* rect, i32 part) {
    if (!rect) return 0;
    GSBuffer* const b = GSBuffer::GetCurrent();
    // The row height is returned even when nothing can be drawn, so the result does not tell
    // whether drawing took place.
    if (!item || !b) return rect->height;
    const bool lit = (item->flags & GSMENU_HILITE) != 0;
    const bool grey = (item->flags & GSMENU_GRAYED) != 0;
    const i32 x = rect->x;
    const i32 y = rect->y;
    switch (part) {
        case GSMENU_PART_BACKGROUND:
            // The bar of colour stays one pixel clear of the left and right edges and leaves the
            // last row free, so highlights of neighbouring rows do not touch.
            if (lit) Fill(b, GSRect{x + 1, y, rect->width - 2, rect->height - 1}, MenuSystemColor(b, win::COLOR_HIGHLIGHT));
            break;
        case GSMENU_PART_SEPARATOR: {
            // A row 10 high puts the light line at y + 5 and the shadow line at y + 4, which
            // together look like a groove.
            const i32 line = y + rect->height / 2;
            HLine(b, x + 3, x + rect->width - 3, line, MenuSystemColor(b, win::COLOR_BTNHIGHLIGHT));
            HLine(b, x + 3, x + rect->width - 3, line - 1, MenuSystemColor(b, win::COLOR_BTNSHADOW));
            break;
        }
        case GSMENU_PART_TEXT:
        case GSMENU_PART_BAR_TEXT: {
            const char* text = ItemText(this, item);
            if (!text || !textControl) break;
            const i32 tx = part == GSMENU_PART_BAR_TEXT ? x + 12 : x;
            const i32 ty = part == GSMENU_PART_BAR_TEXT ? y + 2 : y;
            // The light copy goes down first, one pixel right and below, and the grey text over
            // it, giving an engraved look; in the other order the light copy would cover the grey.
            if (grey) {
                b->SetColor(MenuSystemColor(b, win::COLOR_BTNHIGHLIGHT));
                textControl->DrawLine(text, tx + 1, ty + 1, -1);
            }
            // Grey is tested before the highlight, so a greyed item keeps its grey text even when
            // lit.
            b->SetColor(MenuSystemColor(b, grey  ? win::COLOR_GRAYTEXT
                                           : lit ? win::COLOR_HIGHLIGHTTEXT
                                                 : win::COLOR_MENUTEXT));
            textControl->DrawLine(text, tx, ty, -1);
            break;
        }
        case GSMENU_PART_CHECK:
        case GSMENU_PART_ARROW: {
            // Only the check depends on the item's state here. An arrow is drawn whenever it is
            // asked for; GSMenuPopup::Draw asks just for items with GSMENU_POPUP.
            if (part == GSMENU_PART_CHECK && !(item->flags & GSMENU_CHECKED)) break;
            const Glyph& glyph = part == GSMENU_PART_ARROW                    ? kArrow
                                 : item->checkStyle == GSMENU_CHECK_MARK ? kCheckMark
                                                                         : kBullet;
            const i32 gx = x + (part == GSMENU_PART_ARROW ? 12 : 8);
            const i32 gy = y + (part == GSMENU_PART_ARROW ? 4 : 5);
            if (grey) {
                DrawGlyph(b, glyph, gx + 1, gy + 1, MenuSystemColor(b, win::COLOR_BTNHIGHLIGHT));
                DrawGlyph(b, glyph, gx, gy, MenuSystemColor(b, win::COLOR_GRAYTEXT));
            } else {
                DrawGlyph(b, glyph, gx, gy, MenuSystemColor(b, lit ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_MENUTEXT));
            }
            break;
        }
        default: break;
    }
    return rect->height;
}

void GSMenu::DrawFrame(const GSRect* rect, i32 orientation) {
    GSBuffer* const b = GSBuffer::GetCurrent();
    if (!rect || !b) return;
    Fill(b, *rect, MenuSystemColor(b, win::COLOR_MENU));
    // The bar is a plain fill, in keeping with its border measure of 0 x 0.
    if (orientation & GSMENU_HORIZONTAL) return;
    // A raised border.
    const i32 left = rect->x;
    const i32 top = rect->y;
    // The last column inside the rectangle, hence the 1 taken off: x 0 and width 100 give 99.
    const i32 right = rect->x + rect->width - 1;
    const i32 bottom = rect->y + rect->height - 1;
    // The order of the three colours settles the corners: shadow and dark lines are drawn over the
    // ends of the light ones, so the top right and bottom left pixels end up dark.
    const u32 light = MenuSystemColor(b, win::COLOR_BTNHIGHLIGHT);
    HLine(b, left, right, top, light);
    HLine(b, left, right, top + 1, light);
    VLine(b, left, top, bottom, light);
    VLine(b, left + 1, top, bottom, light);
    const u32 shadow = MenuSystemColor(b, win::COLOR_BTNSHADOW);
    VLine(b, right - 1, top + 1, bottom - 1, shadow);
    HLine(b, left + 1, right - 1, bottom - 1, shadow);
    const u32 dark = MenuSystemColor(b, win::COLOR_3DDKSHADOW);
    VLine(b, right, top, bottom, dark);
    HLine(b, left, right, bottom, dark);
}

// ---- GSBitmapMenu -----------------------------------------------------------------------------

GSBitmapMenu::GSBitmapMenu(win::HMENU menu) : GSMenu(menu) { subMenuOverlap = 0; }

// The table must outlive its use by the menu. With none set, the border, check and arrow measure 0
// x 0 and no frame is drawn.
void GSBitmapMenu::SetBitmapTable(GSBitmapTable* table) { bitmapTable = table; }

const GSBitmap* GSBitmapMenu::Bitmap(i32 index) const {
    if (!bitmapTable || index < 0) return nullptr;
    // A count of 0 sets no upper limit here, and the index goes on to GetBitmap. With a count of
    // 22, index 21 passes and 22 gives null.
    if (bitmapTable->count != 0 && index >= bitmapTable->count) return nullptr;
    return bitmapTable->GetBitmap(index);
}

i32 GSBitmapMenu::Measure(GSMenuItem* item, GSRect* size, i32 part) {
    if (!size) return 0;
    switch (part) {
        case GSMENU_PART_TEXT:
            // Only the list's text part gets the smaller separator; a separator measured for the
            // bar goes to GSMenu and its height of 10.
            if (item != nullptr && IsSeparator(item)) {
                size->width = 0;
                size->height = GSBMENU_SEPARATOR_HEIGHT;
                return size->height;
            }
            return GSMenu::Measure(item, size, part);
        case GSMENU_PART_BAR_TEXT:
        // GSMenu's sum over the bar calls the virtual Measure for each cell, so it comes back
        // through this function with GSMENU_PART_BAR_TEXT.
        case GSMENU_PART_BAR: return GSMenu::Measure(item, size, part);
        default: break;
    }
    size->width = 0;
    size->height = 0;
    switch (part) {
        case GSMENU_PART_BORDER:
        case GSMENU_PART_BAR_BORDER: {
            const i32 first = part == GSMENU_PART_BAR_BORDER ? barFrame : listFrame;
            // Bitmaps first + 1 and first + 3 are the frame's top and side edges, 12 and 14 for a
            // list. Doubling covers the opposite edges, so a top edge 5 high gives 10 and LayOut
            // insets the items by 5.
            if (const GSBitmap* top = Bitmap(first + 1)) size->height = 2 * top->height;
            if (const GSBitmap* side = Bitmap(first + 3)) size->width = 2 * side->width;
            break;
        }
        case GSMENU_PART_CHECK:
        case GSMENU_PART_ARROW:
            if (const GSBitmap* bitmap = Bitmap(part == GSMENU_PART_CHECK ? checkBitmap : arrowBitmap)) {
                // Eight pixels on each side; DrawItem places the bitmap at x + 8. The normal
                // bitmap is measured for grey items too, so the grey one should have the same
                // size.
                size->width = bitmap->width + 16;
                size->height = bitmap->height;
            }
            break;
        default: break;
    }
    return size->height;
}

i32 GSBitmapMenu::DrawItem(GSMenuItem* item, const GSRect* rect, i32 part) {
    if (!rect) return 0;
    GSBuffer* const b = GSBuffer::GetCurrent();
    if (!item || !b) return rect->height;
    const bool lit = (item->flags & GSMENU_HILITE) != 0;
    const bool grey = (item->flags & GSMENU_GRAYED) != 0;
    const i32 x = rect->x;
    const i32 y = rect->y;
    switch (part) {
        case GSMENU_PART_BACKGROUND: {
            // Brightening works on palette indices, so it needs one byte per pixel and a palette.
            // On other buffers the highlight shows in the text colour alone.
            if (!lit || b->bytesPerPixel != 1 || !b->palette) break;
            if (!gBrightenBuilt) BuildBrightening(*b->palette);
            // Only the pixels of the cell that lie inside the clip rectangle.
            GSRect clip{0, 0, 0, 0};
            // The loop below writes to the pixels directly, past the buffer's own drawing calls,
            // so it has to apply the clip rectangle itself.
            b->GetClipRect(&clip);
            GSRect area{0, 0, 0, 0};
            if (!Intersect(*rect, clip, &area)) break;
            // A 3D buffer (every pop-up's) has its pixels only while prepared.
            b->Prepare(0);
            if (b->pixels) {
                for (i32 row = area.y; row < area.y + area.height; ++row) {
                    u8* p = b->pixels + static_cast<std::ptrdiff_t>(row) * b->stride + area.x;
                    // The pixels are replaced in place, so a second pass over the same cell would
                    // brighten it again. GSMenuPopup::Draw avoids that by drawing the frame anew
                    // before the items.
                    for (i32 col = 0; col < area.width; ++col) p[col] = gBrighten[p[col]];
                }
            }
            b->Unprepare(0);
            break;
        }
        case GSMENU_PART_SEPARATOR: {
            // In a list row 6 high the line of colour 0 falls at y + 3 and the light one at y + 2.
            const i32 line = y + rect->height / 2;
            HLine(b, x, x + rect->width - 3, line, 0);
            HLine(b, x, x + rect->width - 3, line - 1, MenuColorRef(GSBMENU_SEPARATOR_COLORREF));
            break;
        }
        case GSMENU_PART_TEXT:
        case GSMENU_PART_BAR_TEXT: {
            const char* text = ItemText(this, item);
            if (!text || !textControl) break;
            const i32 tx = part == GSMENU_PART_BAR_TEXT ? x + 12 : x;
            const i32 ty = part == GSMENU_PART_BAR_TEXT ? y + 2 : y;
            // Each text gets a shadow in colour 0, one pixel right and below, drawn first so that
            // the text lies over it; GSMenu does this for grey items only.
            b->SetColor(0);
            textControl->DrawLine(text, tx + 1, ty + 1, -1);
            b->SetColor(MenuColorRef(grey  ? GSBMENU_GREY_TEXT_COLORREF
                                     : lit ? GSBMENU_HILITE_TEXT_COLORREF
                                           : GSBMENU_TEXT_COLORREF));
            textControl->DrawLine(text, tx, ty, -1);
            break;
        }
        case GSMENU_PART_CHECK:
            if (!(item->flags & GSMENU_CHECKED)) break;
            // With the default fields a grey check is bitmap 0 + 20 = 20 and a grey arrow 1 + 20 =
            // 21. If the table has no such bitmap, nothing is drawn.
            if (const GSBitmap* bitmap = Bitmap(checkBitmap + (grey ? greyOffset : 0))) b->Draw(bitmap, x + 8, y, 0);
            break;
        case GSMENU_PART_ARROW:
            if (const GSBitmap* bitmap = Bitmap(arrowBitmap + (grey ? greyOffset : 0))) b->Draw(bitmap, x + 8, y + 2, 0);
            break;
        default: break;
    }
    return rect->height;
}

void GSBitmapMenu::DrawFrame(const GSRect* rect, i32 orientation) {
    GSBuffer* const b = GSBuffer::GetCurrent();
    // Without a table not even the background is filled, so whatever was in the buffer shows
    // through.
    if (!rect || !b || !bitmapTable) return;
    const i32 first = (orientation & GSMENU_HORIZONTAL) ? barFrame : listFrame;
    // A negative frameColour tiles the centre bitmap and any other value is passed as the fill
    // colour; BOX_FILL_WHOLE is added in both cases.
    const u32 colour = frameColour < 0 ? BOX_TILE_CENTRE : static_cast<u32>(frameColour);
    DrawBitmapBox(b, bitmapTable, static_cast<u32>(first), *rect, colour | BOX_FILL_WHOLE);
}
