// A small glyph-sheet font generator for the graphics layer's fonts
// (GFXFont, stored as "PFON" blocks in ".pft" files), for the tests and the
// sample data. Glyphs are drawn as rows of text ('#' ink, '.' or ' ' empty),
// or rendered from a system font through the platform layer; they are packed
// onto 8-bit sheets and written by the font's own writer.
//
// Also a growable memory stream, so that fixtures can be written and read
// back without files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "gfx/gfxfont.h"
#include "platform/basetypes.h"

namespace gfxfont {

// A readable, writable, positionable stream over a growing byte vector.
class VectorStream : public StreamIO {
public:
    VectorStream() = default;
    explicit VectorStream(std::vector<u8> data) : bytes(std::move(data)) {}

    u32 GetPosition() override { return pos; }
    bool SetPosition(i32 to) override;
    u32 GetCapability(i32 what) override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;

    // Back to the start, status OK (to read what was written).
    void Rewind();

    std::vector<u8> bytes;

private:
    u32 pos = 0;
};

struct Glyph {
    u32 code = 0;                   // the character
    i8 drop = 0;                    // see GFXGlyph
    std::vector<std::string> rows;  // equal lengths; '#' ink, '.' or ' ' 0
};

struct FontDesc {
    u32 flags = 1;
    u32 layoutFlags = 0;
    i32 height = 0;         // 0: the tallest glyph
    i32 advance = 0;        // 0: the widest glyph
    i32 baseline = 0;
    i32 spacing = 0;
    u32 foreground = 255;
    u32 background = 0;
    i32 xScale = GFXFont::kScaleOne;
    i32 yScale = GFXFont::kScaleOne;
    u8 ink = 255;           // the palette index of '#'
    i32 sheetWidth = 64;    // sheets are at most 256 x 256 (glyph positions are bytes)
    i32 sheetHeight = 64;
    std::vector<Glyph> glyphs;
};

// The font that `desc` describes: glyphs packed in rows onto as many sheets as they
// need; the character map runs from the lowest code to the highest, -1 where
// no glyph is given. Null when a glyph is wider or taller than a sheet, the
// rows of a glyph differ in length, two glyphs share a code, or the codes
// span more than a map can hold.
std::unique_ptr<GFXFont> BuildFont(const FontDesc& desc);

// The font stored as one persistence block ("PFON"); empty on failure.
std::vector<u8> FontBytes(GFXFont& font);
// FontBytes written to a host path; false when it cannot be written.
bool WriteFontFile(const std::string& hostPath, GFXFont& font);

// A description with the characters first..last (code page 1252) of a system font
// of the face and pixel height, rendered in one bit per pixel: each glyph is
// its advance wide and the font's ascent + descent tall, drop descent - 1,
// baseline ascent - 1 (so text drawn at y has its cells' top row at y).
// Empty glyph list when the font cannot be realised.
FontDesc DescFromSystemFont(const char* faceName, i32 pixelHeight, u8 first, u8 last);

}  // namespace gfxfont
