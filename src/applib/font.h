// Library fonts: 256 glyphs, each a 1-bit mask or an 8-bit coverage map,
// drawn into a buffer in its current colour (coverage blended with what lies
// beneath). Fonts are shared resources found by name: read from ".gsf" files
// or built at run time from a Windows outline font.
//
// ".gsf" file: one tagged chunk "GSF:" holding
//   u16 version (1000..1002);
//   from 1001: the face name, NUL-terminated (at most 31 characters kept);
//   from 1002: u32 font flags;
//   256 glyph records: from 1002 u32 offset and six i16 (x offset, y offset,
//     width, height, advance, cell height); before, u16 offset, i8 x offset,
//     i8 y offset and four u8;
//   u32 data size and the glyph data.
// 1-bit glyphs have rows of (width + 31) / 32 little-endian words, bit 31 the
// leftmost pixel, offsets in words; coverage glyphs rows of width bytes
// (0 clear .. 255 solid), offsets in bytes. A glyph whose data would lie
// outside the data block is loaded empty.
#pragma once

#include "base/resource.h"
#include "platform/basetypes.h"

namespace win {
struct HFONT__;
using HFONT = HFONT__*;
}  // namespace win

class GSBuffer;
class GSPalette;

// Font flags.
inline constexpr u32 GSF_SUPERSAMPLED = 1;  // 1-bit data eight times too large: reduced when loaded
inline constexpr u32 GSF_COVERAGE = 2;      // coverage 0..255
inline constexpr u32 GSF_REDUCED = 4;       // coverage made from supersampled 1-bit data

inline constexpr u16 GSF_VERSION = 1002;  // the newest version read
inline constexpr i32 GSF_GLYPHS = 256;
inline constexpr i32 GSF_FACE_MAX = 31;                 // face name characters (the file's field, at most)
inline constexpr i32 GSF_FACE_SIZE = GSF_FACE_MAX + 1;  // face name with its NUL

struct GSGlyph {
    u32 offset;      // of the glyph's data: words for 1-bit fonts, bytes for coverage fonts
    i16 xOffset;     // pen position to the glyph's left edge
    i16 yOffset;     // text's top line to the glyph's top
    i16 width;       // pixels
    i16 height;      // rows
    i16 advance;     // pen movement
    i16 cellHeight;  // height of the font's cell
};

class GSFont : public GSResource {
public:
    // Builds a font from a Windows font, or returns the one already built
    // from it (one more reference). Mode 0: 1-bit glyphs at the font's size;
    // 4: 1-bit glyphs of a font eight times too large, reduced to coverage;
    // other modes: grey coverage. Null for no font; null with last error 2
    // when the metrics or a glyph cannot be had.
    static GSFont* Add(win::HFONT font, i32 mode);

    // Drops one reference; with the last one the data is freed, every buffer
    // using the font loses it, and the font is deleted (true).
    bool Remove() override;

    bool IsCoverage() const { return (flags & (GSF_COVERAGE | GSF_REDUCED)) != 0; }

    // Width of the first n characters (n < 0: the whole text): the advances,
    // the last character counting its x offset plus width instead when
    // fullLast is set and it has ink. 0 for a null or empty text or n = 0.
    i32 GetTextWidth(const char* text, i32 n, bool fullLast) const;
    // The largest cell height among the first n characters (n < 0: all).
    i32 GetTextHeight(const char* text, i32 n) const;
    // The largest cell height of all glyphs.
    i32 GetMaxHeight() const;
    // Draws the first n characters (n < 0: all) with the top of the text at
    // y, clipped to the buffer's clip rectangle (null buffer: the current one).
    void Draw(GSBuffer* buffer, const char* text, i32 x, i32 y, i32 n);

    // Fields, after the resource's.
    u8* data = nullptr;  // glyph data (MemAlloc)
    u32 dataSize = 0;    // bytes
    GSGlyph glyphs[GSF_GLYPHS] = {};
    u32 flags = 0;
    char faceName[GSF_FACE_SIZE] = {};

    // Turns supersampled 1-bit glyphs into coverage eight times smaller
    // (nothing for a coverage font); false when memory runs out (the font
    // stays as it was).
    bool Reduce();
    // Empties every glyph whose data does not lie inside the data block; the
    // number emptied.
    i32 CheckGlyphs();

    GSFont() = default;

private:
    friend GSFont* LoadFont(const char* name);
    ~GSFont() override;
};

// The registered font of that name with one more reference, or the font read
// from the file, or null.
GSFont* LoadFont(const char* name);

// The blend cache of 8-bit coverage drawing: one palette index per RGB555
// colour, for the palette it was last brought up to date with.
struct GSBlendCache {
    u8 valid[32768];
    u8 index[32768];
    GSPalette* palette;  // the copy
    bool complete;
    u32 misses;  // entries filled while drawing
};
// The cache, or null before the first coverage drawing on an 8-bit buffer.
const GSBlendCache* GetBlendCache();
// Drops the cache (it is made again on next use).
void FreeBlendCache();
