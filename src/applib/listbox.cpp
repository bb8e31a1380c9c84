// List boxes: selection, hover, scrolling, partial and full drawing, and the
// string list with its text table and text control.
#include "applib/listbox.h"

#include <cstring>

#include "applib/anim.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "base/paths.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/scrollbar.h"
#include "applib/soundhooks.h"
#include "applib/textcontrol.h"

namespace {

// The kind is not stored anywhere in the list, so Save works it out again from the control's
// class. The 1 and 2 must match the kinds that CreateTextControl is given when the record is read
// back; a null control fails both casts and gives 0.
u32 ControlKind(GSTextControl* control) {
    if (dynamic_cast<GSFontTextControl*>(control)) return 1;
    if (dynamic_cast<GSBitmapTextControl*>(control)) return 2;
    return 0;
}

// Both edges count as inside, so neighbouring rows share a line: with rows at y 0 and 20, each 20
// high, y = 20 lies in both. HandleEvent scans downwards and stops at the first match, which gives
// the upper row.
bool Holds(const GSRect& r, i32 px, i32 py) {
    return r.x <= px && px <= r.x + r.width && r.y <= py && py <= r.y + r.height;
}

// a := a intersected with b; false when nothing is left.
bool Intersect(GSRect* a, const GSRect& b) {
    const i32 left = a->x > b.x ? a->x : b.x;
    const i32 top = a->y > b.y ? a->y : b.y;
    const i32 right = a->x + a->width < b.x + b.width ? a->x + a->width : b.x + b.width;
    const i32 bottom = a->y + a->height < b.y + b.height ? a->y + a->height : b.y + b.height;
    // Rectangles that merely touch count as no overlap, and *a keeps its old value on this path.
    if (right <= left || bottom <= top) return false;
    *a = GSRect{left, top, right - left, bottom - top};
    return true;
}

// The cast of a null button is null too, so an unknown id and a button that is no list give the
// same answer.
MyListBox* FindList(u32 id) { return dynamic_cast<MyListBox*>(FindButton(id)); }

// The relative path of a resource's file, or "".
const char* SavedName(const GSResource* resource) {
    // The result must not be null, because Save passes it straight to strlen. No resource, no path
    // and no relative path all end as "".
    const char* full = resource ? resource->GetPath() : nullptr;
    const char* relative = full ? MakeRelativePath(nullptr, full) : nullptr;
    return relative ? relative : "";
}

}  // namespace

// ---- MyListBox -------------------------------------------------------------------------------

MyListBox::MyListBox(GSInterface* i, u32 t, GSFile* file)
    : GSIButton(i, t, file),
      rowCount(0),
      rowsShown(0),
      pageRows(0),
      topRow(0),
      selection(GSLIST_NO_SELECTION),
      drawnSelection(GSLIST_NO_SELECTION),
      hoverRow(-1),
      drawnHover(-1),
      drawnTop(-1),
      redrawStamp(0),
      multiSelect(0),
      selectedFlags(nullptr),
      fullRedraw(0),
      flagCapacity(0) {
    // The on-state word holds the list's own bits; none are set yet.
    on = 0;
    flags |= GSHS_TRACK;
}

MyListBox::~MyListBox() {
    MemFree(selectedFlags);
    selectedFlags = nullptr;
    flagCapacity = 0;
}

void MyListBox::AskStampedRedraw() {
    // A request of another's still pending (the count moved away from the
    // stamp) stays a full one.
    if (static_cast<u32>(redrawCount) != redrawStamp) return;
    AskRedraw(this);
    redrawStamp = static_cast<u32>(redrawCount);
}

// The returned pointer holds only until the array next grows, since growing moves it to a new
// block. The capacity never shrinks with the row count. When the allocation fails the old array
// stays in place and the caller gets null.
u8* MyListBox::FlagOf(i32 row) {
    if (row < 0 || row >= rowCount) return nullptr;
    if (flagCapacity < rowCount) {
        // The screens may raise the row count at any time: the array grows
        // with it, the new rows unselected.
        auto* grown = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(rowCount), MEM_ZERO));
        if (!grown) return nullptr;
        if (selectedFlags) std::memcpy(grown, selectedFlags, static_cast<std::size_t>(flagCapacity));
        MemFree(selectedFlags);
        selectedFlags = grown;
        flagCapacity = rowCount;
    }
    return selectedFlags + row;
}

void MyListBox::ClearSelectedFlags() {
    // Asking for row 0 makes the array when the list has rows. With no rows it stays null, hence
    // the second test.
    if (selectedFlags == nullptr) FlagOf(0);
    if (selectedFlags) std::memset(selectedFlags, 0, static_cast<std::size_t>(flagCapacity));
}

bool MyListBox::IsFlagged(i32 row) const {
    return selectedFlags && row >= 0 && row < rowCount && row < flagCapacity && selectedFlags[row] != 0;
}

// The value is stored and a redraw asked for before the range check, so passing
// GSLIST_NO_SELECTION clears the selection and still repaints.
i32 MyListBox::SetSelection(i32 row) {
    selection = row;
    AskStampedRedraw();
    if (row < 0 || row >= rowCount) return 0;
    // Scrolls by the least amount that shows the row: with topRow 0 and pageRows 10, row 12 gives
    // topRow 3, so rows 3 to 12 are in view. A changed top row no longer equals drawnTop, which
    // makes Draw take the full path.
    if (row < topRow)
        topRow = row;
    else if (row >= topRow + pageRows)
        topRow = row - pageRows + 1;
    if (drawnSelection == hoverRow) drawnHover = -1;
    if (multiSelect) {
        if (u8* flag = FlagOf(row)) {
            *flag = *flag ? 0 : 1;
            // The click or call switched the row off, so it must not remain the current selection;
            // Draw would otherwise still paint it as selected.
            if (*flag == 0) selection = GSLIST_NO_SELECTION;
        }
    }
    return 1;
}

// Test the result against 1, not for truth: an unselected row gives 0 with multi-select but -1
// without it, and -1 counts as true.
i32 MyListBox::IsRowSelected(i32 row) {
    if (multiSelect) {
        if (row < 0 || row >= rowCount) return -1;
        return IsFlagged(row) ? 1 : 0;
    }
    return row == selection ? 1 : -1;
}

i32 MyListBox::CountSelected(i32* second) {
    if (multiSelect) {
        i32 n = 0;
        for (i32 r = 0; r < rowCount; ++r)
            if (IsFlagged(r)) ++n;
        if (second) *second = rowCount;
        return n;
    }
    if (second) *second = selection;
    return selection != GSLIST_NO_SELECTION ? 1 : 0;
}

// Works out the hover row afresh on each event, applies a click to the selection, and compares
// both with what was last drawn to decide on a redraw. Rows are found through the subclass's
// RowRect.
u32 MyListBox::HandleEvent(u32 ev) {
    u32 result = ev;
    if (rowCount <= 0)
        flags &= ~GSHS_FOCUSABLE;
    else
        flags |= GSHS_FOCUSABLE;
    const i32 previousHover = hoverRow;
    // Cleared first, so a pointer that has left the list, or lies on no row, ends with no hover
    // row.
    hoverRow = -1;

    if (ev & GSEV_INSIDE) {
        const bool press = (gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) != 0;
        // A press inside the list is consumed even when it hits no row, such as the blank space
        // under the last one.
        if (press) result |= GSEV_CONSUMED | GSEV_NOTIFY;
        i32 mx = 0;
        i32 my = 0;
        GetMousePosition(buffer, &mx, &my);
        i32 found = -1;
        // The search covers just the rows counted by the last full drawing. Before the first one
        // rowsShown is 0 and nothing can be hit.
        for (i32 r = topRow < 0 ? 0 : topRow; r < rowCount && r < topRow + rowsShown; ++r) {
            GSRect rr{};
            if (RowRect(r, &rr) && Holds(rr, mx, my)) {
                found = r;
                break;
            }
        }
        if (found >= 0) {
            if (press) {
                selection = found;
                if (multiSelect) {
                    const bool control = (gInput.modifiers & GSMOD_CONTROL) != 0;
                    const bool shift = (gInput.modifiers & GSMOD_SHIFT) != 0;
                    if (!control && !shift) {
                        // The flags must be cleared before SetSelection, which flips the row's
                        // flag: from 0 it becomes 1, leaving the clicked row alone selected. The
                        // Control branch omits the clearing, so there the same call adds or
                        // removes one row.
                        ClearSelectedFlags();
                        SetSelection(found);
                    } else if (control && !shift) {
                        SetSelection(found);
                    } else if (shift && !control) {
                        // The rows between the clicked row and the last drawn
                        // selection, both ends included, within the rows.
                        ClearSelectedFlags();
                        // With drawnSelection 7 and a click on row 4, rows 4 to 7 are flagged.
                        // With no drawn selection (-10) the lower end is raised to 0, so a click
                        // on row 3 flags rows 0 to 3.
                        i32 from = found < drawnSelection ? found : drawnSelection;
                        i32 to = found < drawnSelection ? drawnSelection : found;
                        if (from < 0) from = 0;
                        if (to > rowCount - 1) to = rowCount - 1;
                        for (i32 r = from; r <= to; ++r)
                            if (u8* flag = FlagOf(r)) *flag = 1;
                    }
                    if (CountSelected(nullptr) == 0) selection = GSLIST_NO_SELECTION;
                }
            }
            hoverRow = found;
        }
    }

    // Comparing with the drawn values rather than the previous event's means that a pointer
    // resting on the same row asks for nothing once the list has been drawn.
    if (selection != drawnSelection || hoverRow != drawnHover) AskStampedRedraw();
    if (hoverRow != previousHover && hoverRow >= 0 && hoverRow < rowCount)
        SoundPlay(RolloverSoundId, 0, 0, 0, -1, 0);
    return result;
}

void MyListBox::Draw() {
    if ((flags & GSHS_HIDDEN) || !buffer || !iface) return;
    GSBuffer* const previous = GSBuffer::SetCurrent(buffer);
    // The partial path repaints at most the old and new hover rows and the old and new selection.
    // It cannot follow a set of flagged rows or a scrolled list, so an existing flag array or a
    // moved top row forces a full drawing.
    const bool partial = topRow == drawnTop && static_cast<u32>(redrawCount) != redrawStamp &&
                         selectedFlags == nullptr && fullRedraw == 0;
    if (partial) {
        if (hoverRow != drawnHover) {
            if (drawnHover >= 0) {
                // The erase has to come first: the string list's DrawRow paints just the text for
                // the other states, so the new colour would otherwise land on top of the old
                // picture of the row.
                DrawRow(drawnHover, GSROW_ERASE);
                DrawRow(drawnHover, drawnHover == selection ? GSROW_SELECTED : GSROW_NORMAL);
            }
            if (hoverRow >= 0) {
                DrawRow(hoverRow, GSROW_ERASE);
                DrawRow(hoverRow, hoverRow == selection ? GSROW_SELECTED_HOVER : GSROW_HOVER);
            }
        }
        if (selection != drawnSelection) {
            if (drawnSelection >= 0) {
                DrawRow(drawnSelection, GSROW_ERASE);
                DrawRow(drawnSelection, GSROW_NORMAL);
            }
            if (selection >= 0) {
                DrawRow(selection, GSROW_ERASE);
                DrawRow(selection, selection == hoverRow ? GSROW_SELECTED_HOVER : GSROW_SELECTED);
            }
        }
        // In step with the count again, so that the next request of
        // another's is told from the list's own.
        redrawStamp = static_cast<u32>(redrawCount);
    } else {
        if (static_cast<u32>(redrawCount) != redrawStamp) drawnTop = topRow;
        redrawStamp = static_cast<u32>(redrawCount);
        DrawRow(-1, GSROW_ERASE_ALL);
        i32 shown = 0;
        i32 used = 0;
        // A row is drawn as long as some height is left, so the last may be cut off: with height
        // 50 and rows of 20, the rows start at 0, 20 and 40 and rowsShown becomes 3.
        for (i32 r = topRow < 0 ? 0 : topRow; r < rowCount && used < height; ++r) {
            GSRect rr{};
            if (!RowRect(r, &rr)) break;
            const bool selected = r == selection || IsFlagged(r);
            const i32 state = selected ? (r == hoverRow ? GSROW_SELECTED_HOVER : GSROW_SELECTED)
                                       : (r == hoverRow ? GSROW_HOVER : GSROW_NORMAL);
            DrawRow(r, state);
            ++shown;
            if (rr.height <= 0) break;  // rows without height: nothing more fits
            used += rr.height;
        }
        rowsShown = shown;
    }
    // Both paths record what is now on screen; HandleEvent and the next partial drawing measure
    // changes against these values.
    drawnSelection = selection;
    drawnHover = hoverRow;
    GSBuffer::SetCurrent(previous);
}

// The -1 and 1 tell the caller that the key ran off an end of the list. A key other than Up or
// Down also returns 0, just like a normal move.
i32 MyListBox::HandleArrowKey() {
    const u32 key = gInput.keyCode;
    if (key == 38) {
        if (hoverRow <= 0) {
            AskRedraw(this);
            return -1;
        }
        --hoverRow;
    } else if (key == 40) {
        ++hoverRow;
        if (hoverRow > rowCount - 1) {
            hoverRow = rowCount - 1;
            AskRedraw(this);
            return 1;
        }
    } else {
        return 0;
    }
    GSRect r{};
    const bool known = RowRect(hoverRow, &r);
    // A row above the top has no rectangle in the string list, so the failed RowRect is itself the
    // sign to scroll up. Rows below the box do have one: with y 0, height 100 and rows of 20, row
    // 5 ends at 120 and the top row moves down by one.
    if ((!known && hoverRow < topRow) || (known && r.y < y)) {
        if (topRow > 0) --topRow;
    } else if (known && r.y + r.height > y + height) {
        if (topRow < rowCount - 1) ++topRow;
    }
    // Must follow the scrolling, because the row's rectangle depends on topRow. Moving the pointer
    // along keeps HandleEvent, which takes the hover row from the mouse, in agreement with the
    // key.
    MoveCursorToSelection();
    AskRedraw(this);
    return 0;
}

void MyListBox::MoveCursorToSelection() {
    GSRect r{};
    bool known = RowRect(hoverRow, &r);
    i32 cx = r.x + r.width / 2;
    i32 cy = r.y + r.height / 2;
    const GSRect self{x, y, width, height};
    // The centre of the row decides, so a row cut off by more than half sends the pointer to the
    // top row instead.
    if (!known || !Holds(self, cx, cy)) {
        known = RowRect(topRow, &r);
        cx = r.x + r.width / 2;
        cy = r.y + r.height / 2;
    }
    if (known) MovePointerTo(buffer, cx, cy);
}

// ---- by id -----------------------------------------------------------------------------------

bool MyListBox::GetScrollState(i32* count, i32* rows, i32* top) {
    if (count) *count = rowCount;
    if (rows) *rows = pageRows;
    if (top) *top = topRow;
    return true;
}

void MyListBox::SetScrollTop(i32 top) {
    // The upper limit is applied before the lower one, so an empty list, whose upper limit is -1,
    // ends at 0.
    if (top > rowCount - 1) top = rowCount - 1;
    if (top < 0) top = 0;
    topRow = top;
    AskRedraw(this);
}

i32 GetListInfo(u32 id, i32* count, i32* pageRows, i32* top) {
    MyListBox* list = FindList(id);
    // On 0 from an id that is no list, the outputs are left untouched.
    return list && list->GetScrollState(count, pageRows, top) ? 1 : 0;
}

i32 SetListTop(u32 id, i32 top) {
    MyListBox* list = FindList(id);
    if (!list) return 0;
    list->SetScrollTop(top);
    return 1;
}

// ---- MyStringListBox -------------------------------------------------------------------------

MyStringListBox::MyStringListBox(GSInterface* i, u32 t, GSFile* file)
    : MyListBox(i, t, file),
      normalColour(0),
      selectedColour(162),
      hoverColour(224),
      selHoverColour(0),
      backColour(255),
      firstStringId(0),
      textControl(nullptr),
      rowTextCallback(nullptr),
      findRowCallback(nullptr) {
    if (file == nullptr) {
        flags |= 0xC0000000u;
        pageRows = GSLIST_DEFAULT_PAGE_ROWS;
        return;
    }
    // The button constructor has already read its own record, so the file stands at the list's
    // part. The order of these reads must stay the same as the order of writes in Save.
    normalColour = static_cast<i32>(ReadLong(file));
    selectedColour = static_cast<i32>(ReadLong(file));
    hoverColour = static_cast<i32>(ReadLong(file));
    selHoverColour = static_cast<i32>(ReadLong(file));
    backColour = static_cast<i32>(ReadLong(file));
    firstStringId = ReadLong(file);
    char tableName[GSLIST_NAME_SIZE + 1];
    file->ReadString(tableName, static_cast<i32>(GSLIST_NAME_SIZE));
    const u32 kind = ReadLong(file);
    char resourceName[GSLIST_NAME_SIZE + 1];
    file->ReadString(resourceName, static_cast<i32>(GSLIST_NAME_SIZE));

    if (flags & 0x80000000u) {
        // The bit is set only if this load succeeded, so the destructor gives back just what was
        // loaded here.
        if (LoadText(firstStringId, tableName, 0)) on |= GSLIST_LOADED_TEXT;
        rowCount = static_cast<i32>(GetTextCount(firstStringId));
    }
    CreateTextControl(kind, resourceName);
    pageRows = GSLIST_DEFAULT_PAGE_ROWS;
    if (textControl) {
        const i32 rowHeight = textControl->GetTextHeight(RowText(0), 0);
        // A row without height would divide by zero: the default stays.
        if (rowHeight > 0 && height > 0) {
            // Rounds to the nearest whole row: height 100 with rows of 18 gives 5, and the
            // remainder 10 is over half a row, so 6. At height 98 the remainder is 8 and the
            // result stays 5.
            pageRows = height / rowHeight;
            if ((height % rowHeight) * 2 > rowHeight) ++pageRows;
        }
    }
}

MyStringListBox::~MyStringListBox() {
    if (on & GSLIST_LOADED_TEXT) UnloadText(firstStringId);
    if (textControl && (on & GSLIST_MADE_CONTROL)) {
        // The resource is reached through the control, so it must be fetched and removed before
        // the control is deleted. A control without the GSLIST_MADE_CONTROL bit belongs to someone
        // else and is left alone.
        GSResource* resource = ControlResource(textControl);
        if (resource && (on & GSLIST_LOADED_RESOURCE)) resource->Remove();
        delete textControl;
    }
    textControl = nullptr;
}

void MyStringListBox::CreateTextControl(u32 kind, const char* name) {
    const char* resourceName = (flags & 0x40000000u) ? name : nullptr;
    if (!ReplaceTextControl(&textControl, kind, resourceName, resourceName)) return;
    // These bits are what the destructor goes by; a failed replacement returns above without
    // setting them.
    if (ControlResource(textControl)) on |= GSLIST_LOADED_RESOURCE;
    on |= GSLIST_MADE_CONTROL;
}

bool MyStringListBox::Save(GSFile* file) {
    const u32 savedOn = on;
    // The ownership bits describe this run, not the saved list, so the button part is saved with
    // the word at zero. They are put back at once, since the destructor still needs them.
    on = 0;
    GSIButton::Save(file);
    on = savedOn;
    if (file == nullptr) return false;
    bool ok = true;
    const u32 colours[] = {static_cast<u32>(normalColour), static_cast<u32>(selectedColour),
                           static_cast<u32>(hoverColour),  static_cast<u32>(selHoverColour),
                           static_cast<u32>(backColour),   firstStringId};
    for (u32 w : colours) ok = ok && le::WriteU32(*file, w);
    const char* tableName = SavedName(FindTextTable(firstStringId));
    // The expected count includes the NUL, so an empty name must report 1.
    ok = ok && file->WriteString(tableName, 0) == std::strlen(tableName) + 1;
    ok = ok && le::WriteU32(*file, ControlKind(textControl));
    const char* resourceName = SavedName(ControlResource(textControl));
    ok = ok && file->WriteString(resourceName, 0) == std::strlen(resourceName) + 1;
    if (!ok) SetLastErr(GSERR_WRITE);
    // The answer comes from the last error, so a GSERR_WRITE recorded during the button's own
    // Save, whose result is not looked at, also counts as failure.
    return GetLastErr() != GSERR_WRITE;
}

const char* MyStringListBox::RowText(i32 row) {
    if (rowTextCallback) return rowTextCallback(row);
    return GetText(firstStringId + static_cast<u32>(row));
}

// The match is exact, including case, and the first of several equal rows wins. Rows without text
// are passed over. A callback takes over completely and also receives a null text.
i32 MyStringListBox::FindRow(const char* text) {
    if (findRowCallback) return findRowCallback(text);
    if (!text) return -1;
    for (i32 r = 0; r < rowCount; ++r) {
        const char* t = RowText(r);
        if (t && std::strcmp(t, text) == 0) return r;
    }
    return -1;
}

i32 MyStringListBox::RowRect(i32 row, GSRect* rect) {
    if (!textControl || row < topRow || row >= rowCount || !rect) return 0;
    // The height is measured on this row's text and also used for the rows above it, so the
    // placing relies on equal heights: y 40, topRow 3, row 5 and height 16 give 40 + 2 * 16 = 72.
    // The bottom of the box is not checked here.
    const i32 rowHeight = textControl->GetTextHeight(RowText(row), 0);
    *rect = GSRect{x, y + (row - topRow) * rowHeight, width, rowHeight};
    return 1;
}

i32 MyStringListBox::DrawRow(i32 row, i32 state) {
    if (!buffer) return 0;
    GSAnim* const anim = iface ? iface->anim : nullptr;
    const GSRect self{x, y, width, height};
    // The button's own picture, clipped to the given rectangle.
    auto drawImage = [&](const GSRect& area) {
        if (!anim || (currentFrame == 0 && tag == 0)) return;
        GSRect saved{};
        buffer->GetClipRect(&saved);
        // The area is cut to the clip rectangle already in force, so the picture cannot spill
        // outside it; that rectangle is put back afterwards.
        GSRect clip = area;
        if (!Intersect(&clip, saved)) return;
        buffer->SetClipRect(&clip);
        anim->DrawFrame(static_cast<i32>(currentFrame), x + imageX, y + imageY, 0);
        buffer->SetClipRect(&saved);
    };
    auto fill = [&](const GSRect& area, i32 colour) {
        const u32 oldColour = buffer->SetColor(static_cast<u32>(colour));
        // The earlier state of the flag is kept, so a buffer that was already in filled mode stays
        // in it.
        const u32 hadFilled = buffer->SetFlags(GSBUF_FILLED);
        buffer->DrawRect(&area);
        if (!hadFilled) buffer->ClearFlags(GSBUF_FILLED);
        buffer->SetColor(oldColour);
    };

    // Comes before the row checks because Draw passes row -1 with this state.
    if (state == GSROW_ERASE_ALL) {
        if (backColour != -1)
            fill(self, backColour);
        else
            drawImage(self);
        return 1;
    }
    if (row < 0 || row >= rowCount || !textControl) return 0;
    const char* text = RowText(row);
    if (!text) return 0;
    GSRect r{};
    if (!RowRect(row, &r)) return 0;
    GSRect area = r;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    // A row entirely outside the clip or the box needs no painting and still counts as done, so it
    // returns 1.
    if (!Intersect(&area, clip) || !Intersect(&area, self)) return 1;

    // Starting from the normal colour gives each negative state colour its fallback: a hovered row
    // with hoverColour -1 matches no branch and keeps normalColour.
    i32 colour = normalColour;
    if (state == GSROW_ERASE && backColour >= 0)
        colour = backColour;
    else if (state == GSROW_HOVER && hoverColour >= 0)
        colour = hoverColour;
    else if (state == GSROW_SELECTED && selectedColour >= 0)
        colour = selectedColour;
    else if (state == GSROW_SELECTED_HOVER && selHoverColour >= 0)
        colour = selHoverColour;

    if (state == GSROW_ERASE) {
        if (backColour == -1)
            drawImage(area);
        else
            fill(area, colour);
        return 1;
    }
    GSRect inner = area;
    buffer->SetClipRect(&inner);
    const u32 oldColour = buffer->SetColor(static_cast<u32>(colour));
    GSBuffer* const previous = GSBuffer::SetCurrent(buffer);
    // The text starts at the row's full rectangle while the clip is the visible part, so a partly
    // hidden row is cut off rather than shifted.
    textControl->DrawLine(text, r.x, r.y, 0);
    GSBuffer::SetCurrent(previous);
    if ((buffer->drawFlags & GSBUF_DIRTY) && buffer->dirty)
        buffer->dirty->Add(area.x, area.y, area.width, area.height, nullptr);
    buffer->SetColor(oldColour);
    buffer->SetClipRect(&clip);
    return 1;
}
