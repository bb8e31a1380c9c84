// Bitmap fonts: measuring, the missing-glyph box, upper-casing and wide
// characters, recolouring, the stored form and its refusals, and drawn text
// (placement in a rectangle and golden pixels) through a memory surface whose
// raster table copies bitmaps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap_fixtures.h"
#include "core/persist.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"
#include "gfxfont/gfxfont_writer.h"
#include "support/cost.h"

namespace {

using gfxfont::FontDesc;
using gfxfont::Glyph;
using gfxfont::VectorStream;
using gfxtest::Bytes;

// A glyph of solid ink.
Glyph Solid(u32 code, i32 w, i32 h, i8 drop = 0) {
    // Each row is one string and each '#' one ink pixel, so the glyph holds exactly w x h ink
    // pixels. The recolouring test relies on this to predict its counts.
    Glyph g;
    g.code = code;
    g.drop = drop;
    g.rows.assign(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '#'));
    return g;
}

// 'A' 6 x 8, 'C' 4 x 10 ('B' unmapped unless asked), spacing 1, baseline 6.
FontDesc MetricsDesc(bool withB = true) {
    // The height and advance of 3 match no glyph's size, so a measured 3 can be traced to the
    // font's own fields and not to a glyph. The box for this font is 5 wide, from max(3, 5), and 3
    // tall.
    FontDesc desc;
    desc.spacing = 1;
    desc.baseline = 6;
    desc.height = 3;
    desc.advance = 3;
    desc.glyphs = {Solid('A', 6, 8), Solid('C', 4, 10)};
    if (withB) desc.glyphs.push_back(Solid('B', 8, 8));
    return desc;
}

// A non-fatal EXPECT is used because gtest's fatal assertions work only in functions returning
// void. A null font is therefore reported here but still handed back to the caller.
std::unique_ptr<GFXFont> Build(const FontDesc& desc) {
    std::unique_ptr<GFXFont> font = gfxfont::BuildFont(desc);
    EXPECT_NE(font, nullptr);
    return font;
}

// ---- measuring ------------------------------------------------------------------------

TEST(Font, StringWidth) {
    struct Case {
        const char* text;
        i32 xScale, spacing;
        u32 extraFlags;
        i32 width;
    };
    // The width is the sum of (glyph width + spacing), less one trailing spacing, times the scale,
    // shifted right by 16. In the two INT32_MAX scale rows the exact product is about 3 x 2^62 in
    // size, beyond even a signed 64-bit integer, so one clamp after a 64-bit multiplication could
    // not give these results.
    const Case cases[] = {
        {"AB", 0x8000, 1, 0, 7},    // ((6 + 1 + 8 + 1 - 1) x 0x8000) >> 16
        {"AB", 0x10000, 1, 0, 15},
        {"AB", 0x10000, 0, 0, 14},
        {"A?", 0x10000, 1, 0, 12},  // the box glyph is max(advance, 5) wide
        {"", 0x10000, 1, 0, -1},    // (-spacing x scale) >> 16
        {"", 0x8000, 1, 0, -1},     // shifted arithmetically
        {"", 0x10000, 0, 0, 0},
        {"AB", 0x10000, 1, GFXFont::kFixedPitch, 7},  // advance 3 per character
        {"AAAA", 0x20000, 2, 0, 2 * (4 * 8 - 2)},
        // Spacing and scale from a hostile file: held to the i32 range.
        {"AAAA", INT32_MAX, INT32_MAX, 0, INT32_MAX},
        {"AAAA", INT32_MAX, INT32_MIN, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" scale " << c.xScale << " spacing " << c.spacing);
        FontDesc desc = MetricsDesc();
        desc.xScale = c.xScale;
        desc.spacing = c.spacing;
        // The flag is added to those already in the description, so the zero rows keep the default
        // flags.
        desc.flags |= c.extraFlags;
        auto font = Build(desc);
        EXPECT_EQ(font->GetStringWidth(c.text), c.width);
    }
}

TEST(Font, StringHeight) {
    auto font = Build(MetricsDesc());
    EXPECT_EQ(font->GetStringHeight("AB"), 8);
    // The tallest glyph stands in the middle, so taking the height from the first or last
    // character would give 8 and fail.
    EXPECT_EQ(font->GetStringHeight("BCA"), 10);
    EXPECT_EQ(font->GetStringHeight("?"), 3);  // the box
    // Height has no trailing spacing to take off, so an empty text gives 0 here, where the width
    // gives -1 at spacing 1.
    EXPECT_EQ(font->GetStringHeight(""), 0);
    // The scale is changed on the finished font, so it has to be read at each measurement. 0x18000
    // is 1.5 in 16.16 fixed point: 10 x 1.5 = 15.
    font->yScale = 0x18000;
    EXPECT_EQ(font->GetStringHeight("AC"), 15);
}

// ---- glyphs -----------------------------------------------------------------------------

TEST(Font, GlyphRecordsAndRectangles) {
    auto font = Build(MetricsDesc());
    GFXBitmap* sheet = nullptr;
    GFXRect rect{};
    const GFXGlyph* record = nullptr;
    font->GetGlyph('C', &sheet, &rect, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 4);
    EXPECT_EQ(record->height, 10);
    // The sheet handed out is the font's own bitmap, not a copy, and the record's sheet field is
    // its index in the array.
    EXPECT_EQ(sheet, font->sheets.bitmaps[record->sheet]);
    EXPECT_EQ(rect.left, record->x);
    EXPECT_EQ(rect.top, record->y);
    // Right and bottom are inclusive: a glyph 4 wide starting at x ends at x + 3. Loops over such
    // a rectangle must use <=.
    EXPECT_EQ(rect.right, record->x + 3);
    EXPECT_EQ(rect.bottom, record->y + 9);
    // The record alone.
    const GFXGlyph* again = nullptr;
    // The sheet and rectangle outputs are optional. The pointer comparison below also shows that
    // repeated lookups return the same stored record.
    font->GetGlyph('C', nullptr, nullptr, &again);
    EXPECT_EQ(again, record);
}

TEST(Font, MissingGlyphsGiveTheBox) {
    FontDesc desc = MetricsDesc(false);  // map 'A'..'C', 'B' unmapped
    // An advance above the minimum of 5 makes the box follow the font's own numbers, 7 x 4.
    desc.advance = 7;
    desc.height = 4;
    auto font = Build(desc);
    // These cover the ways to miss: a hole inside the map ('B'), the codes just below and just
    // above its range ('@' and 'D'), and the two extremes of a 16-bit code.
    for (u32 c : {u32{'B'}, u32{'@'}, u32{'D'}, u32{0}, u32{0xFFFF}}) {
        SCOPED_TRACE(c);
        GFXBitmap* sheet = nullptr;
        GFXRect rect{};
        const GFXGlyph* record = nullptr;
        font->GetGlyph(c, &sheet, &rect, &record);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->width, 7);
        EXPECT_EQ(record->height, 4);
        EXPECT_EQ(record->drop, 0);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 6);
        EXPECT_EQ(rect.bottom, 3);
        EXPECT_EQ(sheet->width, 7);
        EXPECT_EQ(sheet->height, 4);
        // The pixels belong to the font's boxBitmap. If this header claimed ownership, releasing
        // it would free memory the font still uses.
        EXPECT_EQ(sheet->flags & GFXBitmap::kOwnsPixels, 0u);  // a view of the font's box
        EXPECT_EQ(sheet->pixels, font->boxBitmap->pixels);
        for (i32 y = 0; y < 4; ++y)
            for (i32 x = 0; x < 7; ++x) EXPECT_EQ(sheet->pixels[y * sheet->stride + x], GFXFont::kBoxColour);
    }
    // The box is made once per font.
    const GFXBitmap* box = font->boxBitmap;
    GFXBitmap* sheet = nullptr;
    GFXRect rect{};
    font->GetGlyph('B', &sheet, &rect, nullptr);
    EXPECT_EQ(font->boxBitmap, box);

    // At least 5 wide and 1 tall; the shared view shows the font asked last.
    FontDesc small = MetricsDesc(false);
    small.advance = 2;
    auto other = Build(small);
    // Set after building but before the first request for a box. The box still comes out 1 tall,
    // so its size is taken from the font's fields at that request, not at build time.
    other->height = 0;
    const GFXGlyph* record = nullptr;
    GFXBitmap* otherSheet = nullptr;
    other->GetGlyph('?', &otherSheet, &rect, &record);
    EXPECT_EQ(record->width, 5);
    EXPECT_EQ(record->height, 1);
    // A box sheet pointer kept from one font therefore changes content as soon as another font is
    // asked for a missing glyph. Use it before the next such lookup.
    EXPECT_EQ(otherSheet, sheet);  // one view header for all fonts
    EXPECT_EQ(otherSheet->pixels, other->boxBitmap->pixels);
    EXPECT_EQ(otherSheet->width, 5);
}

TEST(Font, UpperCasingTakesTheCharacterAsUnsigned) {
    FontDesc desc = MetricsDesc();
    desc.flags |= GFXFont::kUpperCase;
    // 0xE9 is negative when held in a signed char, so sign extension would turn it into a code far
    // outside the map and yield the box.
    desc.glyphs.push_back(Solid(0xE9, 2, 2));
    auto font = Build(desc);
    const GFXGlyph* upper = nullptr;
    const GFXGlyph* lower = nullptr;
    font->GetGlyph('A', nullptr, nullptr, &upper);
    font->GetGlyph('a', nullptr, nullptr, &lower);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper->width, 6);
    const GFXGlyph* high = nullptr;
    font->GetGlyph(0xE9, nullptr, nullptr, &high);
    // The code is not folded either: 0xC9 has no glyph here, so folding would give the box, 5
    // wide, instead of 2.
    EXPECT_EQ(high->width, 2);
    // 'a' folds to 'A' (6), then spacing 1, then 2 for the high character: 9. A sign-extended 0xE9
    // would measure as the box and give 12.
    EXPECT_EQ(font->GetStringWidth("a\xE9"), 6 + 1 + 2);

    // Without the flag, lower case has no glyph.
    auto plain = Build(MetricsDesc());
    const GFXGlyph* box = nullptr;
    plain->GetGlyph('a', nullptr, nullptr, &box);
    EXPECT_EQ(box->width, 5);
}

TEST(Font, WideCharacters) {
    FontDesc desc = MetricsDesc();
    desc.flags |= GFXFont::kWideChars;
    // The low byte of 0x141 is 0x41, the code of 'A'. Cutting characters to 8 bits would find a
    // glyph 6 wide and 8 tall instead of this one, 3 wide and 9 tall.
    desc.glyphs.push_back(Solid(0x141, 3, 9));
    auto font = Build(desc);
    // The text ends at a 16-bit zero. Read as single bytes on a little-endian machine it would
    // stop after the first 'A', whose high byte is 0.
    const u16 text[] = {'A', 0x141, 'B', 0};
    const char* bytes = reinterpret_cast<const char*>(text);
    EXPECT_EQ(font->GetStringWidth(bytes), 6 + 1 + 3 + 1 + 8);
    EXPECT_EQ(font->GetStringHeight(bytes), 9);
}

// ---- recolouring -------------------------------------------------------------------------

std::vector<u8> SheetPixels(const GFXFont& font) {
    // Copies the whole stored image of each sheet in order, so any space between glyphs is
    // included and counts as background. Being a copy, an earlier result stays valid for
    // comparison after the font is recoloured.
    std::vector<u8> all;
    for (i32 i = 0; i < font.sheets.count; ++i) {
        const GFXBitmap* s = font.sheets.bitmaps[i];
        all.insert(all.end(), s->pixels, s->pixels + s->imageSize);
    }
    return all;
}

i32 Count(const std::vector<u8>& pixels, u8 value) {
    return static_cast<i32>(std::count(pixels.begin(), pixels.end(), value));
}

TEST(Font, RecolouringActsOnlyOnRecolourableFonts) {
    auto plain = Build(MetricsDesc());
    const std::vector<u8> before = SheetPixels(*plain);
    plain->SetForegroundColor(9);
    plain->SetBackgroundColor(7);
    EXPECT_EQ(SheetPixels(*plain), before);
    // On a font without the flag the setters must leave the colour fields alone as well as the
    // pixels, so the fields keep describing what the sheets hold.
    EXPECT_EQ(plain->foreground, 255u);
    EXPECT_EQ(plain->background, 0u);

    FontDesc desc = MetricsDesc();
    desc.flags |= GFXFont::kRecolourable;
    auto font = Build(desc);
    const i32 ink = Count(SheetPixels(*font), 255);
    const i32 paper = Count(SheetPixels(*font), 0);
    // The glyphs are solid, so the ink is known beforehand: 48 + 40 + 64 = 152 pixels of 255. This
    // must hold before the counts below mean anything.
    ASSERT_EQ(ink, 6 * 8 + 4 * 10 + 8 * 8);
    // Setting the foreground rewrites the pixels that are not 0, whatever their value. While the
    // background is still 0 this touches the ink alone, which is why the foreground is set first
    // here.
    font->SetForegroundColor(9);
    EXPECT_EQ(Count(SheetPixels(*font), 9), ink);
    EXPECT_EQ(Count(SheetPixels(*font), 0), paper);
    EXPECT_EQ(font->foreground, 9u);
    // Once background pixels hold 7 they can no longer be told from ink by being 0, and the next
    // foreground change relies on that.
    font->SetBackgroundColor(7);
    EXPECT_EQ(Count(SheetPixels(*font), 7), paper);
    EXPECT_EQ(font->background, 7u);
    // The background is no longer 0, so a new foreground takes it too.
    font->SetForegroundColor(12);
    EXPECT_EQ(Count(SheetPixels(*font), 12), ink + paper);
}

TEST(Font, RemapAndResetBackground) {
    auto font = Build(MetricsDesc());  // not recolourable: remapping still applies
    // Given a nonzero value directly, so that the later return to 0 is visible.
    font->background = 5;
    u8 table[256];
    // No entry maps to itself, so a pixel left out would be noticed: 0 becomes 1 and 255 becomes
    // 40. The special case keeps 255 + 1 from wrapping to 0.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u8>(i == 255 ? 40 : i + 1);
    const std::vector<u8> before = SheetPixels(*font);
    font->RemapColors(table);
    const std::vector<u8> after = SheetPixels(*font);
    ASSERT_EQ(after.size(), before.size());
    // Each pixel must pass through the table exactly once; a second pass would turn a 0 into 2
    // instead of 1.
    for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], table[before[i]]);
    // Remapping clears the background to 0. It does not translate it through the table, which
    // would have given 6.
    EXPECT_EQ(font->background, 0u);

    font->background = 5;
    // The argument is returned unchanged in both calls. 0 leaves the stored background as it was,
    // while a nonzero value clears it.
    EXPECT_EQ(font->ResetBackground(0), 0u);
    EXPECT_EQ(font->background, 5u);
    EXPECT_EQ(font->ResetBackground(3), 3u);
    EXPECT_EQ(font->background, 0u);
}

// ---- stored form --------------------------------------------------------------------

GFXFont* LoadBytes(const Bytes& bytes, i32* status) {
    // Load picks the class from the stored tag, so the object may be something other than a font.
    // The cast then gives null and the object is deleted here, since the caller never sees it. A
    // font that is returned belongs to the caller.
    VectorStream in(bytes);
    Persistent::Base* object = Persistent::Base::Load(&in, status);
    auto* font = dynamic_cast<GFXFont*>(object);
    if (object != nullptr && font == nullptr) delete object;
    return font;
}

TEST(Font, StoredFormRoundTrips) {
    FontDesc desc = MetricsDesc();
    // The added bit lies above the low byte, so the comparison of flags would also catch a word
    // cut to 8 bits.
    desc.flags |= GFXFont::kRecolourable | 0x100;
    desc.layoutFlags = GFXFont::kAlignCentre | GFXFont::kAlignBottom;
    desc.foreground = 200;
    desc.background = 3;
    desc.xScale = 0x8000;
    desc.yScale = 0x18000;
    // 'B' (8 x 8) fits beside or below neither 'A' (14 > 10 across, 16 > 12 down) nor 'C' (12
    // across, 18 down), so a second sheet is needed and the sheet index in the records matters.
    desc.sheetWidth = 10;  // two sheets
    desc.sheetHeight = 12;
    auto font = Build(desc);
    ASSERT_EQ(font->sheets.count, 2);
    // Marks a spare byte so that the memcmp of the records below proves they are stored whole,
    // unused bytes included.
    font->glyphs[1].spare[0] = 0x5A;

    // The order matters: the same font serves both passes, and the palette added in the second
    // stays on it.
    for (bool withPalette : {false, true}) {
        SCOPED_TRACE(withPalette);
        if (withPalette) {
            font->palette = new GFXPalette();
            font->palette->sets[0].colors[17] = GFXPaletteEntry{1, 2, 3, 0};
        }
        const Bytes bytes = gfxfont::FontBytes(*font);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PFON");
        // The stored form opens with a 4-byte tag and a 4-byte size, which puts the version at
        // offset 8.
        EXPECT_EQ(gfxtest::GetU32(bytes, 8), 2u);  // the version

        i32 status = -1;
        std::unique_ptr<GFXFont> r(LoadBytes(bytes, &status));
        ASSERT_NE(r, nullptr) << "status " << status;
        EXPECT_EQ(r->flags, font->flags);
        EXPECT_EQ(r->layoutFlags, font->layoutFlags);
        EXPECT_EQ(r->glyphCount, 3);
        EXPECT_EQ(r->height, 3);
        EXPECT_EQ(r->advance, 3);
        EXPECT_EQ(r->foreground, 200u);
        EXPECT_EQ(r->background, 3u);
        EXPECT_EQ(r->baseline, 6);
        EXPECT_EQ(r->xScale, 0x8000);
        EXPECT_EQ(r->yScale, 0x18000);
        EXPECT_EQ(r->spacing, 1);
        EXPECT_EQ(r->firstChar, 'A');
        ASSERT_EQ(r->mapCount, 3);
        for (i32 i = 0; i < 3; ++i) EXPECT_EQ(r->map[i], font->map[i]);
        EXPECT_EQ(std::memcmp(r->glyphs, font->glyphs, 3 * sizeof(GFXGlyph)), 0);
        EXPECT_EQ(SheetPixels(*r), SheetPixels(*font));
        // A stored palette comes back on the font itself; the sheet bitmap has none in either
        // pass.
        EXPECT_EQ(r->sheets.bitmaps[0]->palette, nullptr);
        ASSERT_EQ(r->palette != nullptr, withPalette);
        if (withPalette) {
            EXPECT_EQ(r->palette->sets[0].colors[17].blue, 3);
        }
    }
}

TEST(Font, MalformedFontsFailTheLoad) {
    struct Case {
        const char* name;
        void (*spoil)(GFXFont&);
    };
    // The spoiled indices and positions miss by the least possible amount, which tests the exact
    // limits. Valid map entries end at glyphCount - 1, so glyphCount is the first bad one, and the
    // shifted glyphs reach one pixel past the sheet: x + width = sheet width + 1.
    const Case cases[] = {
        {"map entry past the glyphs", [](GFXFont& f) { f.map[0] = static_cast<i16>(f.glyphCount); }},
        {"map entry below -1", [](GFXFont& f) { f.map[1] = -2; }},
        {"sheet index past the sheets", [](GFXFont& f) { f.glyphs[0].sheet = 1; }},
        {"glyph beyond the sheet's right edge",
         [](GFXFont& f) { f.glyphs[1].x = static_cast<u8>(f.sheets.bitmaps[0]->width - f.glyphs[1].width + 1); }},
        {"glyph beyond the sheet's bottom edge",
         [](GFXFont& f) { f.glyphs[0].y = static_cast<u8>(f.sheets.bitmaps[0]->height - f.glyphs[0].height + 1); }},
        {"negative map count", [](GFXFont& f) { f.mapCount = -1; }},
        {"negative glyph count", [](GFXFont& f) { f.glyphCount = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = Build(MetricsDesc());
        // Saved before spoiling because two of the cases overwrite the counts themselves.
        const i16 mapCount = font->mapCount;
        const i32 glyphCount = font->glyphCount;
        c.spoil(*font);
        const Bytes bytes = gfxfont::FontBytes(*font);
        font->mapCount = mapCount;  // let the destructor free what was built
        font->glyphCount = glyphCount;
        ASSERT_FALSE(bytes.empty());
        // Starts at a value that is neither success nor the expected error, so a load that never
        // wrote the status would be noticed.
        i32 status = -1;
        EXPECT_EQ(LoadBytes(bytes, &status), nullptr);
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
    }

    // Cut short anywhere before the palette flag.
    auto font = Build(MetricsDesc());
    const Bytes whole = gfxfont::FontBytes(*font);
    const std::size_t body = 12;  // tag, size, version
    // The 44 is the block of eleven 32-bit fields, so the first cut falls inside it and the next
    // three in the data behind it. The last two drop just 4 bytes and 1 byte. The size in the
    // header still announces the full length.
    const std::size_t cuts[] = {body + 20, body + 44 + 1, body + 44 + 4 + 3, body + 44 + 4 + 6 + 5,
                                whole.size() - 4, whole.size() - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        i32 status = -1;
        EXPECT_EQ(LoadBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), &status),
                  nullptr);
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
    }
    // The same bytes uncut must load, which proves that the failures above come from the cutting.
    i32 status = -1;
    std::unique_ptr<GFXFont> ok(LoadBytes(whole, &status));
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(status, 0);
}

TEST(Font, ObsoleteFormAndOtherClassesYieldNoFont) {
    Bytes old{'P', 'F', 'N', 'T'};
    // The size counts what follows it: 4 bytes of version and 4 of content.
    gfxtest::PutU32(old, 8);
    gfxtest::PutU32(old, 0);  // version
    gfxtest::PutU32(old, 0);
    i32 status = -1;
    VectorStream in(old);
    EXPECT_EQ(Persistent::Base::Load(&in, &status), nullptr);
    EXPECT_EQ(status, 4);
    // A fresh stream is needed because the first load has already consumed the other one.
    VectorStream again(old);
    EXPECT_EQ(LoadFont(&again), nullptr);

    // A well-formed object of another class: it stores without error, yet LoadFont must answer
    // null instead of handing it over as a font.
    PersistSet set;
    VectorStream out;
    ASSERT_EQ(Persistent::Base::Store(&set, &out), 0);
    // Writing leaves the position at the end, so the stream must go back to its start before it
    // can be read.
    out.Rewind();
    EXPECT_EQ(LoadFont(&out), nullptr);

    auto font = Build(MetricsDesc());
    VectorStream fontIn(gfxfont::FontBytes(*font));
    std::unique_ptr<GFXFont> loaded(LoadFont(&fontIn));
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(Persistent::AbstractTaggedClass::FindByTag(MakeTag("PFON")), font->GetTaggedClass());
}

// ---- drawing ----------------------------------------------------------------------------

// Every entry-6 call: the sheet, the source rectangle and the point.
struct DrawCall {
    // The rectangle and point are kept by value, because the pointers passed to the drawing entry
    // need not outlive the call.
    GFXBitmap* sheet;
    GFXRect source;
    GFXPoint at;
    u32 flags;
};
// Global because the table entry is a plain function pointer with no room for a context. Tests
// must clear it before each drawing they want to examine.
std::vector<DrawCall> drawCalls;

void RecordDraw(GFXSurface* s, GFXBitmap* b, const GFXRect* src, const GFXPoint* at, u32 flags) {
    drawCalls.push_back({b, *src, *at, flags});
    // Reports the area covered, right and bottom inclusive and without clipping. The text
    // functions build the bounds of the whole text from these reports, so a replacement entry that
    // left lastRect alone would spoil them.
    s->lastRect = GFXRect{at->x, at->y, at->x + src->right - src->left, at->y + src->bottom - src->top};
}

TEST(Font, DrawnTextGoldenPixels) {
    // Glyph tops follow y + baseline + drop - height + 2. 'A' gives 3 + 0 - 4 + 2 = 1, 'g' gives 3
    // + 1 - 5 + 2 = 1 and the box 3 + 0 - 2 + 2 = 3, the rows where they start in the picture.
    FontDesc desc;
    desc.baseline = 3;
    desc.spacing = 1;
    desc.advance = 4;
    desc.height = 2;
    Glyph a;
    a.code = 'A';
    a.rows = {".#.", "#.#", "###", "#.#"};
    Glyph g;
    g.code = 'g';
    g.drop = 1;
    g.rows = {"###", "#.#", "###", "..#", "##."};
    desc.glyphs = {a, g};
    auto font = Build(desc);

    gfxtest::BitmapCanvas surface(16, 7, 0xEE);
    const GFXPoint at{1, 0};
    DrawTextAt(surface.s(), font.get(), &at, "Ag?");
    const std::vector<std::string> want = {
        "................",
        ".o#o.###........",
        ".#o#.#o#........",
        ".###.###.xxxxx..",
        ".#o#.oo#.xxxxx..",
        ".....##o........",
        "................",
    };
    // Zero pixels inside a glyph are copied too and show as 'o', while the spacing columns keep
    // the surface's fill. Text is thus opaque within its glyph rectangles only.
    EXPECT_EQ(surface.Picture(0xEE, {{255, '#'}, {0, 'o'}, {GFXFont::kBoxColour, 'x'}}), want);
    // The bounds join all three glyphs: 'A' starts at column 1, 'g' at 1 + 3 + 1 = 5 and the box
    // at 9, ending at 13.
    EXPECT_EQ(surface.s()->lastRect.left, 1);
    EXPECT_EQ(surface.s()->lastRect.top, 1);
    EXPECT_EQ(surface.s()->lastRect.right, 13);
    EXPECT_EQ(surface.s()->lastRect.bottom, 5);

    // Clipped at the surface's left edge: only what was drawn counts.
    gfxtest::BitmapCanvas clipped(16, 7, 0xEE);
    // 'A' lies at columns -4 to -2 and vanishes entirely; 'g' lands on 0 to 2. The bounds must
    // therefore start at 0, not at -4.
    const GFXPoint left{-4, 0};
    DrawTextAt(clipped.s(), font.get(), &left, "Ag");
    EXPECT_EQ(clipped.s()->lastRect.left, 0);
    EXPECT_EQ(clipped.s()->lastRect.right, 2);
    EXPECT_EQ(clipped.Picture(0xEE, {{255, '#'}, {0, 'o'}})[5], "##o.............");
}

TEST(Font, ScaledTextIsMeasuredButNotDrawn) {
    auto font = Build(MetricsDesc());
    font->xScale = 0x8000;
    gfxtest::BitmapCanvas surface(40, 20, 0xEE);
    // Arbitrary values, so the check below can tell that the call reset the rectangle although it
    // drew nothing.
    surface.s()->lastRect = GFXRect{1, 2, 3, 4};
    const GFXPoint at{0, 0};
    DrawTextAt(surface.s(), font.get(), &at, "AB");
    EXPECT_EQ(surface.Picture(0xEE, {}), gfxtest::BitmapCanvas(40, 20, 0xEE).Picture(0xEE, {}));
    // With left above right and top above bottom, these values mean an empty area: any real
    // rectangle joined to them by minimum and maximum replaces them.
    EXPECT_EQ(surface.s()->lastRect.left, 9999);
    EXPECT_EQ(surface.s()->lastRect.top, 9999);
    EXPECT_EQ(surface.s()->lastRect.right, -1);
    EXPECT_EQ(surface.s()->lastRect.bottom, -1);
}

TEST(Font, PlacementInARectangle) {
    // "AB": W = 15; baseline 6; glyph tops at y + 6 + 0 - 8 + 2 = y.
    struct Case {
        u32 layout;
        i32 x, y;
    };
    const Case cases[] = {
        {0, 10, 20},
        {GFXFont::kAlignRight, 35, 20},                           // 49 - 15 + 1
        {GFXFont::kAlignCentre, 22, 20},                          // 10 + (49 - 10 - 15) / 2
        {GFXFont::kAlignMiddle, 10, 26},                          // 20 + (39 - 6 - 20) / 2
        {GFXFont::kAlignBottom, 10, 34},                          // 39 - 6 + 1
        {GFXFont::kAlignRight | GFXFont::kAlignBottom, 35, 34},
        {GFXFont::kAlignCentre | GFXFont::kAlignMiddle, 22, 26},
        {6, 10, 20},                                              // neither value: left
        {16, 10, 20},                                             // neither value: top
    };
    auto font = Build(MetricsDesc());
    gfxtest::BitmapCanvas surface(64, 64, 0xEE);
    // Swapping the raster entry records where each glyph would go, so placement is tested apart
    // from pixels and clipping.
    surface.table.DrawBitmapSub = RecordDraw;
    // Inclusive edges make this 40 x 20. Vertical alignment works with the baseline of 6, not the
    // glyph height of 8, hence the 6 in the sums above.
    const GFXRect rect{10, 20, 49, 39};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        font->layoutFlags = c.layout;
        drawCalls.clear();
        DrawTextInRect(surface.s(), font.get(), &rect, "AB");
        ASSERT_EQ(drawCalls.size(), 2u);
        EXPECT_EQ(drawCalls[0].at.x, c.x);
        EXPECT_EQ(drawCalls[0].at.y, c.y);
        EXPECT_EQ(drawCalls[0].flags, 0u);
        EXPECT_EQ(drawCalls[1].at.x, c.x + 6 + 1);
        // The source rectangle is inclusive as well, so 'B', 8 wide, spans 7.
        EXPECT_EQ(drawCalls[1].source.right - drawCalls[1].source.left, 7);
        EXPECT_EQ(surface.s()->lastRect.left, c.x);
        // 'A' covers x to x + 5 and 'B' x + 7 to x + 14, so the joined bounds are 15 wide, the
        // measured width.
        EXPECT_EQ(surface.s()->lastRect.right, c.x + 14);
    }
}

TEST(Font, ScaleToFitFitsAndRestoresTheScales) {
    auto font = Build(MetricsDesc());
    // Vertical fitting divides the rectangle's height by this field. The description's 3 would
    // give 8 / 3 and, as scaled text is not drawn, nothing to record.
    font->height = 8;
    font->layoutFlags = GFXFont::kScaleToFit;
    gfxtest::BitmapCanvas surface(64, 64, 0xEE);
    surface.table.DrawBitmapSub = RecordDraw;

    // A rectangle of the text's own size gives scale 1.0: drawn.
    GFXRect exact{10, 20, 24, 27};
    drawCalls.clear();
    DrawTextInRect(surface.s(), font.get(), &exact, "AB");
    EXPECT_EQ(drawCalls.size(), 2u);

    // Twice as wide: scale 2.0, measured only; the scales come back.
    GFXRect wide{10, 20, 39, 27};
    drawCalls.clear();
    DrawTextInRect(surface.s(), font.get(), &wide, "AB");
    EXPECT_TRUE(drawCalls.empty());
    // The fitted scales are temporary. Left in place, they would distort later measuring and keep
    // later texts from being drawn.
    EXPECT_EQ(font->xScale, GFXFont::kScaleOne);
    EXPECT_EQ(font->yScale, GFXFont::kScaleOne);

    // Zero divisors leave their scale alone: an empty text without spacing,
    // and a font of height 0.
    font->spacing = 0;
    font->height = 0;
    drawCalls.clear();
    DrawTextInRect(surface.s(), font.get(), &exact, "");
    EXPECT_TRUE(drawCalls.empty());
    // 23 - 10 + 1 = 14 = 6 + 8, so the horizontal scale is 1.0. The 80 rows have no effect because
    // the font height is 0, and the text is still drawn.
    GFXRect fourteen{10, 20, 23, 99};  // as wide as "AB" without spacing
    DrawTextInRect(surface.s(), font.get(), &fourteen, "AB");
    ASSERT_EQ(drawCalls.size(), 2u);
    EXPECT_EQ(drawCalls[0].at.x, 10);
    EXPECT_EQ(drawCalls[0].at.y, 20);
    EXPECT_EQ(font->xScale, GFXFont::kScaleOne);
}

TEST(Font, SystemFontGeneratorMakesALoadableFont) {
    FontDesc desc = gfxfont::DescFromSystemFont("Arial", 12, 32, 126);
    // Codes 32 to 126 inclusive make 95 glyphs.
    ASSERT_EQ(desc.glyphs.size(), 95u);
    auto font = Build(desc);
    const Bytes bytes = gfxfont::FontBytes(*font);
    i32 status = -1;
    std::unique_ptr<GFXFont> r(LoadBytes(bytes, &status));
    ASSERT_NE(r, nullptr);
    // The limits are loose because exact widths depend on the system's font rendering.
    EXPECT_GT(r->GetStringWidth("Hello"), 10);
    EXPECT_LT(r->GetStringWidth("i"), r->GetStringWidth("W"));
    // Some ink on the sheet for 'W', none for ' '.
    GFXBitmap* sheet = nullptr;
    GFXRect rect{};
    r->GetGlyph('W', &sheet, &rect, nullptr);
    i32 ink = 0;
    for (i32 y = rect.top; y <= rect.bottom; ++y)
        for (i32 x = rect.left; x <= rect.right; ++x) ink += sheet->pixels[y * sheet->stride + x] != 0;
    EXPECT_GT(ink, 5);
    // The space needs a glyph of its own: the missing-glyph box is filled with a colour other than
    // 0 and would count as ink.
    r->GetGlyph(' ', &sheet, &rect, nullptr);
    ink = 0;
    for (i32 y = rect.top; y <= rect.bottom; ++y)
        for (i32 x = rect.left; x <= rect.right; ++x) ink += sheet->pixels[y * sheet->stride + x] != 0;
    EXPECT_EQ(ink, 0);
}

}  // namespace

// Counts from the file (glyph records, character map, glyph sheets) are
// only claims: tiny blocks that declare gigabytes are refused at once.
TEST(Font, HostileCountsAreReadAsTheyArrive) {
    // Builds the bare content without tag, size or version, because Read is called directly below.
    // The third of the eleven fields is the glyph count.
    auto block = [](u32 glyphCount) {
        Bytes b;
        for (u32 field = 0; field < 11; ++field) gfxtest::PutU32(b, field == 2 ? glyphCount : 0);
        return b;
    };
    auto withMap = [](Bytes b, u32 mapCount) {
        gfxtest::PutU32(b, mapCount);
        gfxtest::PutU16(b, 32);  // first character
        return b;
    };
    // Zero glyphs and an empty map let the reader pass straight on to the sheets, so the bad count
    // there is the one being tested.
    Bytes sheets = withMap(block(0), 0);
    const Bytes hostileArray = gfxtest::Chunks().Words("PBMA", {}).Words("head", {1, 0x7FFFFFFFu}).bytes;
    sheets.insert(sheets.end(), hostileArray.begin(), hostileArray.end());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"glyph count 0x1FFFFFFF", withMap(block(0x1FFFFFFFu), 0)},
        {"map count 0x7FFFFFFF", withMap(block(0), 0x7FFFFFFFu)},
        {"glyph sheets counting 0x7FFFFFFF", sheets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started before the stream and the font exist, so that all memory taken while reading is
        // measured.
        kvtest::CostMeter cost;
        gfxtest::CountingStream in(c.bytes);
        GFXFont font;
        EXPECT_NE(font.Read(&in, GFXFont::kVersion, 0), Persistent::PERSIST_OK);
        // A refused count must not stay in the font, since the destructor goes by these fields
        // when it frees the arrays.
        EXPECT_EQ(font.glyphCount, 0);
        EXPECT_EQ(font.mapCount, 0);
        // Reading has to stop when the few bytes run out; a loop over the declared count would
        // make millions of calls. The memory limit below likewise rules out reserving space for
        // the whole count in advance.
        EXPECT_LT(in.calls, 100u) << "the count was walked";
        EXPECT_LT(cost.PeakGrowthMb(), 64);
    }
}
