/*
 * Loads, saves, measures and draws bitmap fonts. A character goes through the map to a glyph
 * number and from there to a record that names a sheet and a rectangle on it; one without a glyph
 * gets a filled box instead. Measuring and drawing both resolve characters through GetGlyph, so
 * they agree on which characters become boxes. The box record and its bitmap header are shared by
 * all fonts, so a box result holds only until the next box is asked for. The recolouring calls
 * rewrite the sheet pixels in place, and a later Write stores the changed pixels.
 */
#include "gfx/gfxfont.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/blockstream.h"
#include "core/readgrow.h"
#include "gfx/gfxpalette.h"
#include "gfx/surface.h"

namespace {

// These descriptors pair each class with its name and four-character tag; the GetTaggedClass
// methods return them.
Persistent::TaggedClass<GFXFont> fontClass("GFXFont", MakeTag("PFON"));
Persistent::TaggedClass<GFXObsoleteFont> obsoleteFontClass("GFXObsoleteFont", MakeTag("PFNT"));

// Eleven 32-bit fields of 4 bytes each. Read and Write use the same offsets, so a new field means
// changing both, and it changes the stored form.
constexpr u32 kBlockBytes = 44;
// An inverted rectangle, the neutral start for a min/max union: the first real rectangle replaces
// all four edges as long as its coordinates lie between -1 and 9999.
constexpr GFXRect kNothingDrawn{9999, 9999, -1, -1};

// Shared by every font: the box glyph's record and a header that views the
// box bitmap of the font asked last, without owning its pixels.
GFXGlyph boxRecord;
// Being a global it starts zeroed, and serial 0 tells GetGlyph that the constant fields are still
// to be set.
GFXBitmap boxView;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters.
u32 GetU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
void PutU32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

// Calls fn with each character of the text up to its 0: bytes, or u16 with
// kWideChars.
template <typename Fn>
void ForEachChar(u32 fontFlags, const char* text, Fn fn) {
    // Null text counts as empty: fn is not called.
    if (text == nullptr) return;
    const u8* p = reinterpret_cast<const u8*>(text);
    if (fontFlags & GFXFont::kWideChars) {
        // A wide text must end in a 16-bit zero; a single zero byte does not stop the loop.
        // Reading by bytes lets the text start at an odd address.
        for (;; p += 2) {
            const u32 c = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8);
            if (c == 0) break;
            fn(c);
        }
    } else {
        // Going through u8 keeps characters above 127 positive: byte 0xE9 arrives as 233 and can
        // index the map.
        for (; *p != 0; ++p) fn(static_cast<u32>(*p));
    }
}

}  // namespace

// ---- GFXFont ------------------------------------------------------------------------

GFXFont::~GFXFont() {
    FreeTables();
    GFXBitmap::Destroy(boxBitmap);
    boxBitmap = nullptr;
    sheets.Free();
    delete palette;
    palette = nullptr;
}

// Leaves the counts alone, so a caller that keeps the font must reset or reload them before the
// tables are used again.
void GFXFont::FreeTables() {
    std::free(glyphs);
    glyphs = nullptr;
    std::free(map);
    map = nullptr;
}

u32 GFXFont::GetVersion() { return kVersion; }

Persistent::AbstractTaggedClass* GFXFont::GetTaggedClass() { return &fontClass; }

// Checks the cross references once after loading, so that a glyph rectangle cannot reach past the
// right or bottom edge of its sheet. A map entry of -1 is allowed and means no glyph. The edge
// test is inclusive: x 120 with width 8 just fits a sheet 128 wide.
bool GFXFont::Validate() const {
    for (i32 i = 0; i < mapCount; ++i)
        if (map[i] < -1 || map[i] >= glyphCount) return false;
    for (i32 i = 0; i < glyphCount; ++i) {
        const GFXGlyph& g = glyphs[i];
        if (g.sheet >= sheets.count) return false;
        const GFXBitmap* sheet = sheets.bitmaps[g.sheet];
        if (sheet == nullptr) return false;
        if (g.x + g.width > sheet->width || g.y + g.height > sheet->height) return false;
    }
    return true;
}

// Reads the fixed block, the map size and first character, the map, the glyph records, the sheets,
// and then the palette flag with its palette. Write must keep this order. The font may already
// hold data, which is replaced.
i32 GFXFont::Read(StreamIO* s, u32, i32) {
    u8 block[kBlockBytes];
    if (!s->Read(kBlockBytes, block)) return Persistent::PERSIST_READ_FAILED;
    flags = GetU32(block);
    layoutFlags = GetU32(block + 4);
    glyphCount = static_cast<i32>(GetU32(block + 8));
    height = static_cast<i32>(GetU32(block + 12));
    advance = static_cast<i32>(GetU32(block + 16));
    foreground = GetU32(block + 20);
    background = GetU32(block + 24);
    baseline = static_cast<i32>(GetU32(block + 28));
    xScale = static_cast<i32>(GetU32(block + 32));
    yScale = static_cast<i32>(GetU32(block + 36));
    spacing = static_cast<i32>(GetU32(block + 40));

    FreeTables();
    // Clears the counts along with the tables, so a font whose read failed finds no glyph for any
    // character and answers with the box.
    auto fail = [this]() {
        FreeTables();
        mapCount = 0;
        glyphCount = 0;
        return Persistent::PERSIST_READ_FAILED;
    };
    if (!s->ReadValue(&mapCount) || !s->ReadValue(&firstChar)) return fail();
    if (mapCount < 0 || glyphCount < 0) return fail();

    // Both tables grow as their records arrive: the counts are only claims.
    if (mapCount > 0) {
        // Multiplied in 64 bits so that a large count cannot wrap round to a small byte size.
        const u64 bytes = static_cast<u64>(mapCount) * sizeof(i16);
        if (bytes > UINT32_MAX) return fail();
        map = static_cast<i16*>(ReadMalloced(s, static_cast<u32>(bytes)));
        if (map == nullptr) return fail();
    }
    if (glyphCount > 0) {
        // The records are read as raw memory, so the layout of GFXGlyph is also the stored layout
        // and cannot change without changing the form.
        const u64 bytes = static_cast<u64>(glyphCount) * sizeof(GFXGlyph);
        if (bytes > UINT32_MAX) return fail();
        glyphs = static_cast<GFXGlyph*>(ReadMalloced(s, static_cast<u32>(bytes)));
        if (glyphs == nullptr) return fail();
    }

    // The result is not tested here. A failed read frees the array, and Validate then refuses any
    // glyph whose sheet is gone.
    sheets.Read(s, 0);

    u32 hasPalette = 0;
    if (!s->ReadValue(&hasPalette)) return fail();
    delete palette;
    palette = nullptr;
    // Only the value 1 announces a palette; with any other value no palette is read.
    if (hasPalette == 1) palette = GFXPalette::Load(s, 0);

    if (!Validate()) return fail();
    return Persistent::PERSIST_OK;
}

i32 GFXFont::Write(StreamIO* s, u32, i32) {
    u8 block[kBlockBytes];
    PutU32(block, flags);
    PutU32(block + 4, layoutFlags);
    PutU32(block + 8, static_cast<u32>(glyphCount));
    PutU32(block + 12, static_cast<u32>(height));
    PutU32(block + 16, static_cast<u32>(advance));
    PutU32(block + 20, foreground);
    PutU32(block + 24, background);
    PutU32(block + 28, static_cast<u32>(baseline));
    PutU32(block + 32, static_cast<u32>(xScale));
    PutU32(block + 36, static_cast<u32>(yScale));
    PutU32(block + 40, static_cast<u32>(spacing));
    s->Write(kBlockBytes, block);
    s->WriteValue(mapCount);
    s->WriteValue(firstChar);
    if (mapCount > 0 && map != nullptr) s->Write(static_cast<u32>(mapCount) * sizeof(i16), map);
    if (glyphCount > 0 && glyphs != nullptr) s->Write(static_cast<u32>(glyphCount) * sizeof(GFXGlyph), glyphs);
    // The single writes above are not tested one by one; the stream status at the end covers them.
    bool ok = sheets.Write(s, 0);
    const u32 hasPalette = palette != nullptr ? 1 : 0;
    s->WriteValue(hasPalette);
    // The palette's Write stands before the && so that it still runs when the sheets have failed.
    if (palette != nullptr) ok = palette->Write(s, 0) && ok;
    return ok && s->GetStatus() == STRM_OK ? Persistent::PERSIST_OK : Persistent::PERSIST_WRITE_FAILED;
}

// Each output may be null. The rectangle is filled only when a sheet is asked for too, while the
// record is delivered in both the glyph and the box case, so callers can use it without a null
// test. Measuring passes no sheet and so never creates a box bitmap.
void GFXFont::GetGlyph(u32 character, GFXBitmap** sheetOut, GFXRect* rectOut, const GFXGlyph** recordOut) {
    u32 c = character;
    // toupper is defined only for unsigned char values and EOF, so wider characters pass
    // unchanged.
    if ((flags & kUpperCase) && c <= 0xFF) c = static_cast<u32>(std::toupper(static_cast<int>(c)));
    // Taken in 64 bits so that a character below firstChar gives a negative index instead of
    // wrapping. With firstChar 32, character 65 uses map entry 33.
    const i64 index = static_cast<i64>(c) - firstChar;
    if (index >= 0 && index < mapCount && map != nullptr) {
        const i16 number = map[index];
        if (number >= 0 && number < glyphCount && glyphs != nullptr) {
            const GFXGlyph* record = &glyphs[number];
            if (recordOut != nullptr) *recordOut = record;
            if (sheetOut != nullptr) {
                // Right and bottom are inclusive: x 10 with width 8 gives 10 to 17.
                if (rectOut != nullptr)
                    *rectOut = GFXRect{record->x, record->y, record->x + record->width - 1,
                                       record->y + record->height - 1};
                *sheetOut = record->sheet < sheets.count ? sheets.bitmaps[record->sheet] : nullptr;
            }
            return;
        }
    }

    // The box glyph.
    const u8 boxWidth = std::max<u8>(static_cast<u8>(advance), 5);
    const u8 boxHeight = std::max<u8>(static_cast<u8>(height), 1);
    boxRecord = GFXGlyph{0, 0, 0, boxWidth, boxHeight, 0, {0, 0}};
    if (sheetOut != nullptr) {
        // The box bitmap is kept between calls and rebuilt only when the size changes, for
        // instance after another font was read into this object.
        if (boxBitmap == nullptr || boxBitmap->width != boxWidth || boxBitmap->height != boxHeight) {
            GFXBitmap::Destroy(boxBitmap);
            boxBitmap = GFXBitmap::Create(boxWidth, boxHeight, 8);
            if (boxBitmap != nullptr) std::memset(boxBitmap->pixels, kBoxColour, boxBitmap->imageSize);
        }
        if (boxBitmap != nullptr) {
            if (boxView.serial == 0) {
                boxView.serial = GFXBitmap::NextSerial();
                boxView.spare[0] = boxView.spare[1] = boxView.spare[2] = -1;
                boxView.paletteIndex = -1;
                boxView.detailLevelCount = 1;
            }
            boxView.width = boxBitmap->width;
            boxView.height = boxBitmap->height;
            boxView.stride = boxBitmap->stride;
            boxView.imageSize = boxBitmap->imageSize;
            // The pixels still belong to this font's boxBitmap. Without the ownership bit,
            // releasing the view would not free them.
            boxView.flags = boxBitmap->flags & ~GFXBitmap::kOwnsPixels;
            boxView.depth = boxBitmap->depth;
            boxView.pixels = boxBitmap->pixels;
            boxView.detailLevels[0] = boxBitmap->pixels;
            *sheetOut = &boxView;
        } else {
            *sheetOut = nullptr;
        }
        if (rectOut != nullptr) *rectOut = GFXRect{0, 0, boxWidth - 1, boxHeight - 1};
    }
    if (recordOut != nullptr) *recordOut = &boxRecord;
}

i32 GFXFont::GetStringWidth(const char* text) {
    i64 sum = 0;
    ForEachChar(flags, text, [&](u32 c) {
        if (flags & kFixedPitch) {
            sum += static_cast<i64>(advance) + spacing;
        } else {
            const GFXGlyph* record = nullptr;
            GetGlyph(c, nullptr, nullptr, &record);
            sum += static_cast<i64>(record->width) + spacing;
        }
    });
    // A font's spacing and scale can be anything a file holds: the product is
    // taken in 128 bits and held to the i32 range.
    const __int128 scaled = (static_cast<__int128>(sum - spacing) * xScale) >> 16;
    return static_cast<i32>(std::clamp<__int128>(scaled, INT32_MIN, INT32_MAX));
}

// The tallest glyph of the text, not the font's height field; empty text gives 0.
i32 GFXFont::GetStringHeight(const char* text) {
    i64 tallest = 0;
    ForEachChar(flags, text, [&](u32 c) {
        const GFXGlyph* record = nullptr;
        GetGlyph(c, nullptr, nullptr, &record);
        tallest = std::max<i64>(tallest, record->height);
    });
    return static_cast<i32>((tallest * yScale) >> 16);
}

// Visits imageSize bytes per sheet, which takes in row padding and detail levels as well as
// visible pixels. Each byte is handled as one palette index, and fn gets a reference so that it
// can change it.
template <typename Fn>
void GFXFont::ForEachSheetPixel(Fn fn) {
    for (i32 i = 0; i < sheets.count; ++i) {
        GFXBitmap* sheet = sheets.bitmaps[i];
        if (sheet == nullptr || sheet->pixels == nullptr) continue;
        u8* p = sheet->pixels;
        for (u32 n = 0; n < sheet->imageSize; ++n) fn(p[n]);
    }
}

// Every non-zero pixel becomes the one ink value, so different shades merge. Set the foreground
// before a non-zero background: paper already changed to 5 would count as ink here.
void GFXFont::SetForegroundColor(u32 colour) {
    if (!(flags & kRecolourable)) return;
    const u8 ink = static_cast<u8>(colour);
    ForEachSheetPixel([ink](u8& p) {
        if (p != 0) p = ink;
    });
    foreground = colour;
}

// Paper is recognised by the low byte of the stored background, so that field must match what the
// sheets hold; pixels of any other value stay.
void GFXFont::SetBackgroundColor(u32 colour) {
    if (!(flags & kRecolourable)) return;
    const u8 old = static_cast<u8>(background);
    const u8 paper = static_cast<u8>(colour);
    ForEachSheetPixel([old, paper](u8& p) {
        if (p == old) p = paper;
    });
    background = colour;
}

// Changes only the remembered colour, not the pixels; 0 leaves it as it is. The argument comes
// back unchanged.
u32 GFXFont::ResetBackground(u32 value) {
    if (value != 0) background = 0;
    return value;
}

// The table is indexed by a pixel byte and so needs 256 entries. The background is reset even when
// the table is null.
void GFXFont::RemapColors(const u8* table) {
    background = 0;
    if (table == nullptr) return;
    ForEachSheetPixel([table](u8& p) { p = table[p]; });
}

// ---- GFXObsoleteFont ------------------------------------------------------------

// The old form is refused both ways with the scheme's failure status 4.
i32 GFXObsoleteFont::Read(StreamIO*, u32, i32) { return Persistent::PERSIST_WRITE_FAILED; }
i32 GFXObsoleteFont::Write(StreamIO*, u32, i32) { return Persistent::PERSIST_WRITE_FAILED; }
u32 GFXObsoleteFont::GetVersion() { return 0; }
Persistent::AbstractTaggedClass* GFXObsoleteFont::GetTaggedClass() { return &obsoleteFontClass; }

// ---- text drawing -----------------------------------------------------------------

void DrawTextAt(GFXSurface* surface, GFXFont* font, const GFXPoint* at, const char* text) {
    if (surface == nullptr || font == nullptr || at == nullptr) return;
    // Collects the union of the glyph rectangles, which becomes the surface's lastRect at the end;
    // with empty text it stays inverted.
    GFXRect drawn = kNothingDrawn;
    const bool unscaled = font->xScale == GFXFont::kScaleOne && font->yScale == GFXFont::kScaleOne;
    const GFXRasterTable* table = surface->rasterTable;
    i64 pen = at->x;
    ForEachChar(font->flags, text, [&](u32 c) {
        GFXBitmap* sheet = nullptr;
        GFXRect source{};
        const GFXGlyph* record = nullptr;
        font->GetGlyph(c, &sheet, &source, &record);
        const i64 step = (font->flags & GFXFont::kFixedPitch) ? font->advance : record->width;
        if (!unscaled) {
            pen += step * font->xScale / 65536 + font->spacing;
            return;
        }
        if (sheet != nullptr && table != nullptr && table->DrawBitmapSub != nullptr) {
            // The glyph's bottom row lies one row below y + baseline + drop.
            const GFXPoint to{static_cast<i32>(pen),
                              at->y + font->baseline + record->drop - record->height + 2};
            // Reset before each glyph, so that a draw call that reports no rectangle adds nothing
            // to the union, not even the previous glyph's area.
            surface->lastRect = kNothingDrawn;
            table->DrawBitmapSub(surface, sheet, &source, &to, 0);
            const GFXRect& r = surface->lastRect;
            drawn.left = std::min(drawn.left, r.left);
            drawn.top = std::min(drawn.top, r.top);
            drawn.right = std::max(drawn.right, r.right);
            drawn.bottom = std::max(drawn.bottom, r.bottom);
        }
        // The pen moves on even when there was no sheet to draw from, so the following characters
        // keep their places.
        pen += step + font->spacing;
    });
    surface->lastRect = drawn;
}

void DrawTextInRect(GFXSurface* surface, GFXFont* font, const GFXRect* rect, const char* text) {
    if (surface == nullptr || font == nullptr || rect == nullptr) return;
    // The fitted scales hold for this one call. There is no return between here and the restore at
    // the end, and a new one would leave the font altered.
    const i32 savedX = font->xScale;
    const i32 savedY = font->yScale;

    if (font->layoutFlags & GFXFont::kScaleToFit) {
        // A zero divisor leaves that scale as it is.
        const i64 textWidth = font->GetStringWidth(text);
        if (textWidth != 0)
            font->xScale = static_cast<i32>((static_cast<i64>(rect->right - rect->left + 1) << 16) / textWidth);
        if (font->height != 0)
            font->yScale = static_cast<i32>((static_cast<i64>(rect->bottom - rect->top + 1) << 16) / font->height);
    }

    const i64 left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    const i64 xs = font->xScale, ys = font->yScale;
    const i64 w = font->GetStringWidth(text);
    i64 x = left;
    switch (font->layoutFlags & GFXFont::kHorizontalMask) {
        case GFXFont::kAlignRight:
            // At scale one the last column lands on the right edge: right 99 and width 26 give x
            // 74, and 74 + 26 - 1 = 99.
            x = xs == GFXFont::kScaleOne ? right - w + 1 : right - (w - 1) * xs / 65536;
            break;
        case GFXFont::kAlignCentre: {
            const i64 d = xs == GFXFont::kScaleOne ? right - left - w : (right - (w - 1) * xs / 65536) - left;
            x = left + d / 2;
            break;
        }
        default:
            break;
    }
    const i64 b = font->baseline;
    i64 y = top;
    switch (font->layoutFlags & GFXFont::kVerticalMask) {
        case GFXFont::kAlignMiddle: {
            const i64 d = ys == GFXFont::kScaleOne ? bottom - b - top : (bottom - (b - 1) * ys / 65536) - top;
            y = top + d / 2;
            break;
        }
        case GFXFont::kAlignBottom:
            // Placed by the baseline, not the font height: bottom 99 with baseline 10 gives y 90
            // at scale one.
            y = ys == GFXFont::kScaleOne ? bottom - b + 1 : bottom - (b - 1) * ys / 65536;
            break;
        default:
            break;
    }

    const GFXPoint at{static_cast<i32>(x), static_cast<i32>(y)};
    DrawTextAt(surface, font, &at, text);
    font->xScale = savedX;
    font->yScale = savedY;
}

// The stream may hold an object of another class; the cast then gives null and the object is
// deleted here. The status is dropped, so null is the only sign of failure. A font that is
// returned belongs to the caller.
GFXFont* LoadFont(StreamIO* stream) {
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(stream, &status);
    if (auto* font = dynamic_cast<GFXFont*>(object)) return font;
    delete object;
    return nullptr;
}
