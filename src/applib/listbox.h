// List boxes. MyListBox is an abstract list control drawn into an interface
// buffer: a column of equal-height rows, a top row for scrolling, a single
// selection or a set of selected rows, and a hover row that follows the
// mouse. Each drawing records what it drew so that the next one can touch
// only the rows that changed. MyStringListBox is its concrete form whose rows
// are the strings of a text table (or of a caller's callback), drawn with a
// text control in colours that follow each row's state. Scroll bars read and
// set a list's top row by id.
//
// The public fields are written directly by the screens; every access of
// the selected flags is bounded by the row count and the array grows with it.
//
// String list record after the button record (little-endian): u32 normal
// colour, u32 selected colour, u32 hover colour, u32 selected hover colour,
// u32 background colour, u32 first string id, the text-table file name
// (NUL-terminated, at most 260 bytes), u32 text-control kind (1 font, 2 bitmap
// table, 0 none), the resource file name (at most 260 bytes).
#pragma once

#include "applib/ibutton.h"
#include "platform/basetypes.h"

class GSTextControl;

// Row states handed to DrawRow.
inline constexpr i32 GSROW_NORMAL = 0;
inline constexpr i32 GSROW_HOVER = 1;
inline constexpr i32 GSROW_SELECTED = 2;
inline constexpr i32 GSROW_SELECTED_HOVER = 4;
inline constexpr i32 GSROW_ERASE = 8;
inline constexpr i32 GSROW_ERASE_ALL = 16;

inline constexpr i32 GSLIST_NO_SELECTION = -10;
inline constexpr i32 GSLIST_DEFAULT_PAGE_ROWS = 10;

class MyListBox : public GSIButton, public GSScrollTarget {
public:
    // The button constructor; own fields zero, selection and drawn selection
    // -10, hover, drawn hover and drawn top -1; hotspot flag 1.
    MyListBox(GSInterface* iface, u32 type, GSFile* file);

    // ---- virtual operations, in slot order -------------------------------------------
    void Draw() override;                                // 0
    u32 HandleEvent(u32 flags) override;                 // 1
    ~MyListBox() override;                               // 3
    virtual i32 DrawRow(i32 row, i32 state) = 0;         // 10
    virtual i32 RowRect(i32 row, GSRect* rect) = 0;      // 11
    // 12: selects the row (stored even when it is no row: then 0), asks for
    // a stamped redraw, scrolls it into view; multi-select flips its flag.
    virtual i32 SetSelection(i32 row);

    // The scroll target: the row count, page rows and top row (always there);
    // the top row clamped to the rows, with a redraw.
    bool GetScrollState(i32* count, i32* pageRows, i32* top) override;
    void SetScrollTop(i32 top) override;

    // Multi-select: the row's flag (-1 outside the rows); single: 1 for the
    // selection, else -1.
    i32 IsRowSelected(i32 row);
    // Multi-select: the selected rows (the row count into second); single:
    // 1 or 0 (the selection into second).
    i32 CountSelected(i32* second);
    // Up and Down of the latched key move the hover row: -1 above the first
    // row, 1 past the last, else 0 (the pointer follows the hover row).
    i32 HandleArrowKey();
    // Moves the mouse onto the hover row (the top row when that lies outside).
    void MoveCursorToSelection();

    // ---- fields after the button's, in order ------------------------------------------
    i32 rowCount;
    i32 rowsShown;        // rows drawn by the last full drawing
    i32 pageRows;         // rows that fit (set by the subclass)
    i32 topRow;
    i32 selection;        // -10 = none
    i32 drawnSelection;
    i32 hoverRow;         // -1 = none
    i32 drawnHover;
    i32 drawnTop;
    u32 redrawStamp;      // the redraw count the list itself last set
    u8 multiSelect;
    u8* selectedFlags;    // one byte per row (multi-select); made on first use; owned
    u32 fullRedraw;       // every drawing is a full one
    i32 flagCapacity;     // rows the selected flags hold

protected:
    // A redraw the list asks for itself (stamped: drawn partially when it can).
    void AskStampedRedraw();
    // The row's flag byte (the array made or grown to the row count), or null
    // for a row outside the rows.
    u8* FlagOf(i32 row);
    void ClearSelectedFlags();
    bool IsFlagged(i32 row) const;
};

// Row text and row search callbacks of a string list.
using GSRowTextCallback = const char* (*)(i32 row);
using GSFindRowCallback = i32 (*)(const char* text);

// On-state bits of a string list.
inline constexpr u32 GSLIST_LOADED_TEXT = 0x80000000u;
inline constexpr u32 GSLIST_LOADED_RESOURCE = 0x40000000u;
inline constexpr u32 GSLIST_MADE_CONTROL = 0x20000000u;

inline constexpr u32 GSLIST_NAME_SIZE = 260;  // each name's field in the record, NUL included

class MyStringListBox : public MyListBox {
public:
    // With a file the record; with hotspot flag bit 31 the text table is
    // loaded and gives the row count; the text control is made (its resource
    // loaded with flag bit 30) and the page rows measured. Without a file:
    // colours 0, 162, 224, background 255, hotspot flags 0xC0000000, page
    // rows 10.
    MyStringListBox(GSInterface* iface, u32 type, GSFile* file);
    ~MyStringListBox() override;
    bool Save(GSFile* file) override;
    i32 DrawRow(i32 row, i32 state) override;
    i32 RowRect(i32 row, GSRect* rect) override;
    virtual const char* RowText(i32 row);      // 13
    virtual i32 FindRow(const char* text);     // 14

    // Kind 1 a font control (flags 7), kind 2 a bitmap control, replacing
    // (deleting) the control it had; other kinds make nothing. The resource
    // is loaded with hotspot flag bit 30 (ReplaceTextControl).
    void CreateTextControl(u32 kind, const char* name);

    // ---- fields, in order --------------------------------------------------------------
    i32 normalColour;
    i32 selectedColour;      // negative: the normal colour
    i32 hoverColour;         // negative: the next rule
    i32 selHoverColour;      // negative: the normal colour
    i32 backColour;          // -1: the button's own image instead of a fill
    u32 firstStringId;       // row n is string firstStringId + n
    GSTextControl* textControl;  // owned when made here
    GSRowTextCallback rowTextCallback;
    GSFindRowCallback findRowCallback;
};

// The list's row count, page rows and top row; 1, or 0 when the id is not a
// MyListBox.
i32 GetListInfo(u32 id, i32* count, i32* pageRows, i32* top);
// Sets the top row (clamped to the rows) and asks for a full redraw; 1 or 0.
i32 SetListTop(u32 id, i32 top);
