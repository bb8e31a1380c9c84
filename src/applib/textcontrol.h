// Text controls: a text laid out in a rectangle in lines, with word wrapping,
// alignment and keyboard-mnemonic marks, drawn into the current buffer. The
// base class owns the layout; the subclasses measure and draw runs of
// characters with a library font, with one bitmap per character from a
// bitmap table, or with a Windows font on the buffer's device context.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

namespace win {
struct HFONT__;
using HFONT = HFONT__*;
}  // namespace win

class GSFont;
class GSResource;
class GSBitmapTable;

// Layout flags.
inline constexpr u32 GSTEXT_WRAP = 1;           // wrap words at the control's width
inline constexpr u32 GSTEXT_CENTER = 2;         // centre the text block horizontally
inline constexpr u32 GSTEXT_VCENTER = 4;        // centre the text block vertically
inline constexpr u32 GSTEXT_RIGHT = 16;         // align each line right
inline constexpr u32 GSTEXT_CENTER_LINES = 32;  // centre each line within the (centred) block
inline constexpr u32 GSTEXT_MNEMONIC = 64;      // '&' underlines the next character; "&&" shows '&'
inline constexpr u32 GSTEXT_OVERRUN = 128;      // the text may run one line past the bottom

inline constexpr i32 GSTEXT_MAX_LINES = 500;

class GSTextControl : public GSRect {
public:
    // The rectangle, the first line and the subclass's field start cleared.
    GSTextControl(const char* text, u32 flags);
    virtual ~GSTextControl() = default;

    // ---- virtual operations, in slot order ----------------------------------------------
    // 0: the run of characters above ' ' at text: its length, and its width
    // and height (slots 1 and 2 with that length).
    virtual i32 MeasureWord(const char* text, i32* width, i32* height);
    // 1, 2: size of the first n characters (n < 1: the whole text); 0 for a
    // null or empty text. The base counts characters and gives height 1.
    virtual i32 GetTextWidth(const char* text, i32 n);
    virtual i32 GetTextHeight(const char* text, i32 n);
    // 3: lays the text out and draws its lines with DrawLine.
    virtual void Draw();
    // 4: draws a run of n characters (n < 1: to the end) at x, y; the base
    // draws nothing.
    virtual void DrawLine(const char* text, i32 x, i32 y, i32 n);

    // Width of one character (slot 1).
    i32 GetCharWidth(char c);
    // Lays the text out wrapped and without a height limit: its width and
    // height and the line count; the layout is then made again with the
    // control's own flags and height. 0 without text (outputs untouched).
    i32 GetExtent(i32* width, i32* height);

    const char* text;  // not owned; lines end at '\n'
    u32 flags;
    i32 firstLine;  // layout lines skipped at the top
};

// The result of the last layout of any control: the widest line, the total
// height, the line count and the line starts. Entry count holds the end of
// the last line (the start of the line not laid out, or the text's rest) and
// the next entry is null.
struct GSTextLayout {
    i32 width;
    i32 height;
    i32 count;
    const char* lines[GSTEXT_MAX_LINES + 2];

    static void Build(GSTextControl* control);
};
const GSTextLayout& TextLayout();

// Text in a library font (null: the current buffer's, kept once measured).
class GSFontTextControl : public GSTextControl {
public:
    GSFontTextControl(const char* text, u32 flags) : GSTextControl(text, flags) {}
    i32 GetTextWidth(const char* text, i32 n) override;
    i32 GetTextHeight(const char* text, i32 n) override;
    void DrawLine(const char* text, i32 x, i32 y, i32 n) override;

    GSFont* font = nullptr;

private:
    // The control's font, else the current buffer's (kept when keep is set).
    GSFont* Font(bool keep);
};

// Text of bitmaps: bitmap n of the table is the glyph of character code n.
class GSBitmapTextControl : public GSTextControl {
public:
    GSBitmapTextControl(const char* text, u32 flags) : GSTextControl(text, flags) {}
    i32 GetTextWidth(const char* text, i32 n) override;
    i32 GetTextHeight(const char* text, i32 n) override;
    void DrawLine(const char* text, i32 x, i32 y, i32 n) override;

    GSBitmapTable* table = nullptr;

private:
    const GSBitmap* Glyph(u8 c);
};

// Text through GDI in a Windows font (null: the device context's font),
// measured on the screen's device context and drawn on the current buffer's
// (nothing for a buffer without one). No mnemonics.
class GSWinTextControl : public GSTextControl {
public:
    GSWinTextControl(const char* text, u32 flags) : GSTextControl(text, flags) {}
    i32 GetTextWidth(const char* text, i32 n) override;
    i32 GetTextHeight(const char* text, i32 n) override;
    void DrawLine(const char* text, i32 x, i32 y, i32 n) override;

    win::HFONT font = nullptr;
};

// ---- the text controls of interface buttons ------------------------------------------------
// The kinds of text control a button record names.
inline constexpr u32 GSTEXTCONTROL_KIND_FONT = 1;    // a GSFontTextControl, flags 7
inline constexpr u32 GSTEXTCONTROL_KIND_BITMAP = 2;  // a GSBitmapTextControl, flags 0

// Makes a text control of the kind and puts it in *slot (not null), deleting
// the control that was there (null: none); another kind makes nothing and
// leaves *slot alone. A font control loads its font by fontName, else by the
// file-name part of it; a bitmap control loads its table by tableName; a null
// name loads nothing. Returns the new control (owned through *slot), or null.
// The resource it loaded (ControlResource) is the caller's to remove.
GSTextControl* ReplaceTextControl(GSTextControl** slot, u32 kind, const char* fontName, const char* tableName);

// The resource a text control draws with: its font or its bitmap table; null
// for a null control, another kind of control, or one without a resource.
GSResource* ControlResource(GSTextControl* control);
