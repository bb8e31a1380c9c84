// The drawn text-entry widget: a one-line editor drawn entirely into the
// interface's buffer (no Windows control), with caret, selection, mouse
// placement, word selection by double click, keyboard editing and cut, copy
// and paste through the library clipboard ("TEXT" record). With its editing
// style off it is a static text display, optionally wrapped and aligned,
// whose first shown line can be set (scroll bars use that to scroll text).
//
// Record after the button record (little-endian): u32 style, u32 text colour,
// u32 background colour, u32 selected text colour, u32 selection colour, u32
// caret colour, u32 buffer size, u32 text-control kind (1 font, 2 bitmap
// table, 0 none), the resource file name (NUL-terminated, at most 260 bytes),
// the initial text (NUL-terminated, at most buffer size bytes).
#pragma once

#include "applib/ibutton.h"
#include "platform/basetypes.h"

class GSTextControl;
class GSFont;

// Style bits.
inline constexpr u32 GSEDIT_EDITING = 0x1;        // caret, selection and keys
inline constexpr u32 GSEDIT_DISPLAY = 0x2;        // the control gets the button's rectangle and the text
inline constexpr u32 GSEDIT_WRAP = 0x4;           // display with word wrap (implies GSEDIT_DISPLAY)
inline constexpr u32 GSEDIT_FLAG8 = 0x8;          // text-control flag 8
inline constexpr u32 GSEDIT_CENTER_LINES = 0x10;  // text-control flag 32
inline constexpr u32 GSEDIT_RIGHT = 0x20;         // text-control flag 16
inline constexpr u32 GSEDIT_VCENTER = 0x40;       // text-control flag 4
inline constexpr u32 GSEDIT_CENTER_BLOCK = 0x80;  // with GSEDIT_WRAP: text-control flag 2
inline constexpr u32 GSEDIT_SCROLL = 0x100;       // the shown part follows the caret (else the text must fit)
inline constexpr u32 GSEDIT_UPPER = 0x200;        // typed letters to upper case
inline constexpr u32 GSEDIT_LOWER = 0x400;        // typed letters to lower case (without GSEDIT_UPPER)
inline constexpr u32 GSEDIT_DIGITS = 0x800;       // only 0-9 can be typed

// On-state bits of the widget.
inline constexpr u32 GSEDIT_OWNS_RESOURCE = 0x80000000u;  // it loaded its font or bitmap table
inline constexpr u32 GSEDIT_WORD_SELECTED = 0x40000000u;  // a word was just selected by a double click
inline constexpr u32 GSEDIT_CARET_SHOWN = 0x20000000u;

// Text-control kinds of the record.
inline constexpr u32 GSEDIT_KIND_NONE = 0;
inline constexpr u32 GSEDIT_KIND_FONT = 1;
inline constexpr u32 GSEDIT_KIND_BITMAP = 2;

inline constexpr u32 GSEDIT_NAME_SIZE = 260;  // the resource name's field, NUL included
inline constexpr i32 GSEDIT_MARGIN = 3;       // pixels left of the text and kept free at the right
inline constexpr u32 GSEDIT_BLINK_PERIOD = 1000;
inline constexpr u32 GSEDIT_BLINK_SHOWN = 500;  // the caret shows in the first part of each period
inline constexpr i32 GSEDIT_IBEAM = 32513;      // the cursor asked for over the widget
inline constexpr char GSEDIT_CLIPBOARD_FORMAT[] = "TEXT";

class MyEditButton : public GSIButton, public GSScrollTarget {
public:
    // The button constructor; own fields cleared and the colours defaulted
    // (background 255, selected text 252, selection 254, caret 253); hotspot
    // flags 0x80000001 added. With a file: the record; a non-zero buffer size
    // gives an owned, zero-filled buffer; the text control is made.
    MyEditButton(GSInterface* iface, u32 type, GSFile* file);

    // ---- virtual operations, in slot order -------------------------------------------
    void Draw() override;                                           // 0
    u32 HandleEvent(u32 flags) override;                            // 1
    ~MyEditButton() override;                                       // 3
    bool Save(GSFile* file) override;                               // 9
    // The scroll target: GetEditTextLines and SetEditFirstLine of this button
    // (false and nothing without a text control).
    bool GetScrollState(i32* count, i32* pageRows, i32* top) override;
    void SetScrollTop(i32 top) override;
    // 10: kind 1 a font control (flags 7; the font loaded by name with
    // hotspot flag bit 31, retried with the name's file-name part), kind 2 a
    // bitmap control with its table, replacing (deleting) the control it
    // had; other kinds make nothing (ReplaceTextControl).
    virtual void CreateTextControl(u32 kind, const char* name);
    // 11: 1 font, 2 bitmap table, 0 none.
    virtual u32 TextControlKind();
    // 12: one latched key code and character.
    virtual void KeyInput(u32 key, u32 character);

    // ---- measuring ---------------------------------------------------------------------
    // X(i): the margin plus the width of the text from the scroll start up
    // to index i (glyph advances).
    i32 CaretX(i32 index);
    // The largest index from the scroll start whose following character
    // still ends within the width less the margin (the text's end stops it).
    i32 VisibleEnd();
    // The index under an x relative to the button.
    i32 HitTest(i32 mouseX);
    // Keeps the caret inside the shown part (scrolling with GSEDIT_SCROLL).
    void KeepCaretInView();
    i32 TextLength() const;

    // ---- fields after the button's, in order ------------------------------------------
    char* text;                  // NUL-terminated
    GSTextControl* textControl;  // owned
    i32 scrollStart;             // first shown character (editing style)
    i32 anchor;                  // the selection runs between anchor and caret
    i32 caret;
    u32 blinkTime;               // timeGetTime of the last caret-affecting action
    u32 style;
    i32 bufferSize;              // bytes (text length at most size - 1)
    i32 textColour;
    i32 backColour;              // negative: no fill
    i32 selTextColour;           // negative: the text colour
    i32 selColour;               // negative: no selection fill
    i32 caretColour;             // negative: the text colour
    u32 ownsText;

    // The colours of a text the game colours by its state, this entry being
    // the model: normal (the text colour), hover (the caret colour) and chosen
    // or pressed (the selection fill), each the text colour where unset.
    i32 HoverColour() const { return caretColour >= 0 ? caretColour : textColour; }
    i32 ChosenColour() const { return selColour >= 0 ? selColour : textColour; }

private:
    i32 SumWidth(i32 from, i32 to, bool fullLast);
    i32 TextHeight();
    GSFont* MeasureFont();
    void Changed();  // the ending of every edit: caret in view, blink reset, redraw
    void DeleteRange(i32 from, i32 to);
    bool DeleteSelection();
    bool InsertChar(char c);
    bool CopySelection();
    bool Paste();
};

// Attaches the caller's buffer (not owned; an owned one is freed) and asks
// for a redraw; the size, or 0 when the id is not a MyEditButton.
i32 SetEditBuffer(u32 id, char* buffer, i32 size);
// The text buffer, or null.
char* GetEditBuffer(u32 id);
// Lays the text out wrapped from line 0: its line count, the page lines
// (button height / the font's tallest glyph, 10 without one) and the first
// shown line; 1, or 0 when the id is not a MyEditButton or has no control.
i32 GetEditTextLines(u32 id, i32* totalLines, i32* pageLines, i32* firstLine);
// Sets the control's first shown line and redraws the button; 1 or 0.
i32 SetEditFirstLine(u32 id, i32 line);

// The game's mouse-cursor request (kind, priority = hotspot group), through
// the program's table (GSGameHooks::setGameCursor); nothing until the
// program installed it.
void SetGameCursor(i32 kind, u32 priority);
