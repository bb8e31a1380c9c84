// The graphics layer's bitmap font: glyphs cut from a few 8-bit glyph sheets,
// a character map from character codes to glyphs, metrics for measuring
// strings, and recolouring of the sheets for ink and background colours.
//
// Stored as a "PFON" block of the persistence scheme (version 2); the body
// after the version:
//   44 bytes   flags, layout flags, glyph count, height, advance, foreground,
//              background, baseline, x scale, y scale, spacing (u32/i32 each)
//   i16        map count, then i16 first character
//   map        map count x i16 glyph numbers (-1: no glyph)
//   glyphs     glyph count x 8 bytes (GFXGlyph)
//   "PBMA"     the glyph sheets, without palettes
//   u32        1 when a palette follows (the graphics palette's own form)
// A stored font whose map, glyph rectangles or sheet numbers point outside
// what it holds is refused. The old tag "PFNT" belongs to GFXObsoleteFont,
// which never loads.
//
// Strings end at a 0 character: a byte, or a u16 with kWideChars. Scales are
// 16.16 fixed point; text is drawn only at scale 1.0 and measured at any.
#pragma once

#include "core/persist.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GFXSurface;
struct GFXPalette;

// One glyph: where it lies on which sheet, and how far below the baseline
// its bottom row goes.
struct GFXGlyph {
    u8 sheet;     // index into the glyph sheets
    u8 x;
    u8 y;
    u8 width;
    u8 height;
    i8 drop;      // added to the baseline to place the glyph's bottom row
    u8 spare[2];  // stored and kept
};
static_assert(sizeof(GFXGlyph) == 8);

class GFXFont : public Persistent::VersionedBase {
public:
    // Flags.
    static constexpr u32 kFixedPitch = 2;
    static constexpr u32 kRecolourable = 4;
    static constexpr u32 kWideChars = 0x200;   // characters are u16
    static constexpr u32 kUpperCase = 0x400;   // characters are upper-cased before lookup
    // Layout flags (DrawTextInRect).
    static constexpr u32 kHorizontalMask = 7;
    static constexpr u32 kAlignRight = 2;
    static constexpr u32 kAlignCentre = 4;
    static constexpr u32 kVerticalMask = 0x38;
    static constexpr u32 kAlignMiddle = 8;
    static constexpr u32 kAlignBottom = 32;
    static constexpr u32 kScaleToFit = 64;

    static constexpr i32 kScaleOne = 0x10000;
    static constexpr u8 kBoxColour = 253;      // the missing-glyph box
    static constexpr u32 kVersion = 2;

    GFXFont() = default;
    ~GFXFont() override;
    GFXFont(const GFXFont&) = delete;
    GFXFont& operator=(const GFXFont&) = delete;

    // Persistence. Read answers 0, or 3 when the data is short, an
    // allocation fails or the font points outside what it holds.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override;
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // The tallest glyph of the text (box height for a missing one) times the
    // y scale; 0 for an empty text.
    virtual i32 GetStringHeight(const char* text);
    // The sum of (advance or glyph width) + spacing over the text, less one
    // spacing, times the x scale.
    virtual i32 GetStringWidth(const char* text);
    // The glyph of a character: its record, and with sheetOut its sheet and
    // the glyph's inclusive rectangle on it. A character without a glyph
    // gives the box glyph (this font's box bitmap, made on demand, seen
    // through one view header shared by all fonts). The sheet may come out
    // null only when the font's sheets lack it.
    virtual void GetGlyph(u32 character, GFXBitmap** sheetOut, GFXRect* rectOut, const GFXGlyph** recordOut);
    // Recolourable fonts only: every sheet pixel equal to the recorded
    // background becomes the colour, which is recorded.
    virtual void SetBackgroundColor(u32 colour);
    // Recolourable fonts only: every sheet pixel that is not 0 becomes the
    // colour, which is recorded.
    virtual void SetForegroundColor(u32 colour);
    // A non-zero value sets the recorded background to 0; returns the value.
    virtual u32 ResetBackground(u32 value);
    // Every sheet pixel p becomes table[p] (256 bytes); the recorded
    // background becomes 0.
    virtual void RemapColors(const u8* table);

    // Fields, in order.
    GFXBitmapArray sheets;          // 8-bit glyph sheets
    u32 flags = 1;
    u32 layoutFlags = 0;
    i32 glyphCount = 0;
    i32 height = 0;                 // the box glyph's height (at least 1)
    i32 advance = 0;                // fixed-pitch cell width; the box glyph's width (at least 5)
    u32 foreground = 255;
    u32 background = 0;
    i32 baseline = 0;               // from a text position's y down to the baseline
    i32 xScale = kScaleOne;
    i32 yScale = kScaleOne;
    i32 spacing = 0;                // pixels after every glyph
    GFXPalette* palette = nullptr;  // read with the font; owned
    GFXBitmap* boxBitmap = nullptr; // owned, made on demand
    GFXGlyph* glyphs = nullptr;     // glyph count records
    i16* map = nullptr;             // map count glyph numbers, -1 none
    i16 firstChar = 0;              // the code of map entry 0
    i16 mapCount = 0;

private:
    void FreeTables();
    bool Validate() const;
    template <typename Fn>
    void ForEachSheetPixel(Fn fn);
};

// A font of the old stored form: it holds nothing and never loads.
class GFXObsoleteFont : public Persistent::VersionedBase {
public:
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override;
    Persistent::AbstractTaggedClass* GetTaggedClass() override;
};

// Raster entry 9, the same in every table: draws the text glyph by glyph with
// the pen starting at the point (the y is the top of the line: glyphs sit on
// y + baseline) through the surface's entry 6. The surface's last-drawn
// rectangle becomes the union of what the glyphs drew (9999, 9999, -1, -1
// when nothing was drawn). At a scale other than 1.0 nothing is drawn.
void DrawTextAt(GFXSurface* surface, GFXFont* font, const GFXPoint* at, const char* text);
// Raster entry 10, the same in every table: places the text in the inclusive
// rectangle by the font's layout flags (kScaleToFit first fits the scales to
// the rectangle for this call), then DrawTextAt.
void DrawTextInRect(GFXSurface* surface, GFXFont* font, const GFXRect* rect, const char* text);

// The ".pft" loader: the stored object of the stream when it is a GFXFont,
// else null.
GFXFont* LoadFont(StreamIO* stream);
