// Library fonts: ".gsf" versions and damaged files, reduction of supersampled
// glyphs, fonts built from outline fonts, measuring, drawing on 8- and 16-bit
// buffers with clipping, and the blend cache.
#include "applib/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/lasterror.h"
#include "applib/buffer.h"
#include "applib/palette.h"
#include "applib/buffer_fixtures.h"
#include "font/gsf_writer.h"
#include "platform/win/gdi.h"
#include "support/tempdir.h"

namespace {

// A hand-made 1-bit font: 'A' 6 x 4, 'B' 3 x 2 (solid, left of the pen), a
// space with no ink; every glyph's cell is 10 rows (12 for 'B').
const char* const kGlyphA[4] = {"X....X", ".X..X.", "..XX..", "XXXXXX"};

// The leftmost character lands in bit 31, so a row may be at most 32 characters long. "X....X"
// sets bits 31 and 26 and gives 0x84000000.
u32 RowWord(const char* row) {
    u32 w = 0;
    for (int i = 0; row[i]; ++i)
        if (row[i] == 'X') w |= 0x80000000u >> i;
    return w;
}

// Words are stored low byte first, so 0x84000000 becomes the bytes 00 00 00 84 and the leftmost
// pixels sit in the last byte of each group of four.
void PushWord(std::vector<u8>& data, u32 w) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<u8>(w >> (8 * i)));
}

// Each glyph row takes one 32-bit word and glyph offsets count words: 'A' fills words 0 to 3, 'B'
// words 4 and 5, which makes 24 data bytes in all. The glyph initialisers run offset, xOffset,
// yOffset, width, height, advance, cellHeight. Several tests rely on these exact numbers.
gsf::Image OneBitImage(u16 version) {
    gsf::Image image;
    image.version = version;
    image.face = "Hand";
    // This runs before the three named glyphs are filled in, because their initialisers replace
    // the whole record, including this height.
    for (gsf::Glyph& g : image.glyphs) g.cellHeight = 10;
    for (const char* row : kGlyphA) PushWord(image.data, RowWord(row));
    image.glyphs[u8'A'] = {0, 1, 2, 6, 4, 8, 10};
    PushWord(image.data, RowWord("XXX"));
    PushWord(image.data, RowWord("XXX"));
    image.glyphs[u8'B'] = {4, -2, 0, 3, 2, 4, 12};
    image.glyphs[u8' '] = {0, 0, 0, 0, 0, 5, 10};
    return image;
}

// Every set pixel of the hand-made font's glyphs that lies inside the clip,
// drawn in the colour: the reference for Draw.
void ReferenceDraw(std::vector<u32>& pixels, i32 width, const GSRect& clip, const char* text, i32 x, i32 y,
                   u32 colour) {
    // The offsets and advances of OneBitImage are repeated here as plain numbers rather than read
    // from a loaded font, so a metric misread by the loader shows up as a picture difference. A
    // change to the glyphs there must be made here too. Characters other than 'A', 'B' and space
    // draw nothing and do not move the pen.
    for (const char* p = text; *p; ++p) {
        if (*p == 'A') {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 6; ++c)
                    if (kGlyphA[r][c] == 'X') {
                        const i32 px = x + 1 + c, py = y + 2 + r;
                        // The right and bottom edges are exclusive. Only the clip is tested, not
                        // the size of the picture, so callers must pass a clip that lies inside
                        // the pixel array.
                        if (px >= clip.x && px < clip.x + clip.width && py >= clip.y && py < clip.y + clip.height)
                            pixels[static_cast<std::size_t>(py * width + px)] = colour;
                    }
            x += 8;
        } else if (*p == 'B') {
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) {
                    // The ink starts two pixels left of the pen. With the pen at 10 it covers
                    // columns 8 to 10, so in "AB" drawn at x = 2 it touches column 8, the last
                    // column of 'A'.
                    const i32 px = x - 2 + c, py = y + r;
                    if (px >= clip.x && px < clip.x + clip.width && py >= clip.y && py < clip.y + clip.height)
                        pixels[static_cast<std::size_t>(py * width + px)] = colour;
                }
            x += 4;
        } else if (*p == ' ') {
            x += 5;
        }
    }
}

// Files are written through the scratch directory's host path but loaded by bare name, so the
// tests depend on that directory being where the library resolves relative names.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    // Writes the image and loads it.
    GSFont* Load(const gsf::Image& image, const std::string& name = "font.gsf") {
        // An ASSERT cannot be used in a function that returns a value, so a failed write is only
        // recorded and the load is still tried. Callers check the returned pointer themselves.
        EXPECT_TRUE(gsf::Write(scratch_.Host(name), image));
        return LoadFont(name.c_str());
    }
    // The image's 24 data bytes were loaded, and "AB" draws as the reference
    // drawing does; removes the font.
    static void ExpectDataAndDrawing(GSFont* font, const gsf::Image& image) {
        // A failed ASSERT leaves only this helper, not the calling test. It stops the comparison
        // below from reading past a shorter data block.
        ASSERT_EQ(font->dataSize, 24u);
        EXPECT_EQ(std::memcmp(font->data, image.data.data(), 24), 0);
        GSBuffer buffer(24, 12, 8, true);
        kvtest::Fill(buffer, 0);
        buffer.SetColor(9);
        font->Draw(&buffer, "AB", 2, 1, -1);
        std::vector<u32> expected(24 * 12, 0);
        ReferenceDraw(expected, 24, GSRect{0, 0, 24, 12}, "AB", 2, 1, 9);
        EXPECT_EQ(kvtest::Pixels(buffer), expected);
        // Remove must drop the last reference here. Fonts are shared by name, so a font left alive
        // would be handed back to a later pass that loads a rewritten file under the same name.
        EXPECT_TRUE(font->Remove());
    }
    TempDir scratch_{true};
};

}  // namespace

// ---- files ---------------------------------------------------------------------------------

TEST_F(FontTest, ReadsVersions1000To1002) {
    for (u16 version : {u16{1000}, u16{1001}, u16{1002}}) {
        SCOPED_TRACE(version);
        // The same image is written in each layout. Fields that a version does not carry must come
        // back as an empty name or zero flags, while glyph records and data must read the same in
        // all three.
        gsf::Image image = OneBitImage(version);
        image.flags = 0x40;  // kept by 1002 only
        GSFont* font = Load(image, "v" + std::to_string(version) + ".gsf");
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->faceName, version >= 1001 ? "Hand" : "");
        EXPECT_EQ(font->flags, version >= 1002 ? 0x40u : 0u);
        const GSGlyph& a = font->glyphs[u8'A'];
        EXPECT_EQ(a.offset, 0u);
        EXPECT_EQ(a.xOffset, 1);
        EXPECT_EQ(a.yOffset, 2);
        EXPECT_EQ(a.width, 6);
        EXPECT_EQ(a.height, 4);
        EXPECT_EQ(a.advance, 8);
        EXPECT_EQ(a.cellHeight, 10);
        EXPECT_EQ(font->glyphs[u8'B'].xOffset, -2);  // signed in the 8-byte records too
        EXPECT_EQ(font->glyphs[u8'B'].cellHeight, 12);
        ExpectDataAndDrawing(font, image);
    }
}

TEST_F(FontTest, AFaceNameFillingItsFieldKeepsTheRestAligned) {
    struct Case {
        std::string face;
        const char* loaded;
        bool nul;  // the file holds a NUL after the face
    };
    // 31 characters is the most the field keeps. The cases sit just below, exactly at and beyond
    // that limit: 30 leaves room for a NUL in the file, while 31 and 33 both end as 31 characters
    // without one.
    const std::string full(31, 'F');
    const Case cases[] = {
        {std::string(30, 'F'), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true},
        {full, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", false},
        {full + "GH", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", false},  // the writer keeps 31 characters
    };
    for (const u16 version : {u16{1001}, u16{1002}})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << version << " " << c.face.size());
            gsf::Image image = OneBitImage(version);
            image.face = c.face;
            image.flags = 0x40;
            const std::vector<u8> bytes = gsf::Build(image);
            ASSERT_GT(bytes.size(), 8u + 2 + 31);
            const auto face = bytes.begin() + 8 + 2;  // after the chunk header and the version
            // When no NUL is found, std::find returns the end of the range and the difference is
            // 31. For the 30-character face it stops at index 30, which equals the face's size.
            EXPECT_EQ(std::find(face, face + 31, u8{0}) - face, c.nul ? static_cast<long>(c.face.size()) : 31L);
            GSFont* font = Load(image);
            ASSERT_NE(font, nullptr);
            EXPECT_STREQ(font->faceName, c.loaded);
            // The flags and glyph records are the values that would come out shifted if the reader
            // misjudged where the name ends, so they are checked again for each name length.
            EXPECT_EQ(font->flags, version >= 1002 ? 0x40u : 0u);
            const GSGlyph& a = font->glyphs[u8'A'];
            EXPECT_EQ(a.xOffset, 1);
            EXPECT_EQ(a.width, 6);
            EXPECT_EQ(a.cellHeight, 10);
            EXPECT_EQ(font->glyphs[u8'B'].offset, 4u);
            EXPECT_EQ(font->glyphs[u8'B'].xOffset, -2);
            ExpectDataAndDrawing(font, image);
        }
}

TEST_F(FontTest, RefusesWhatItCannotRead) {
    gsf::Image newer = OneBitImage(1003);
    newer.version = 1003;
    EXPECT_EQ(Load(newer, "newer.gsf"), nullptr);
    // The explicit length of 12 is needed because the literal holds NULs, at which a plain string
    // constructor would stop. It is laid out as a four-byte tag, the size 4 with its low byte
    // first, and four bytes of payload; the tag is not the one a font file has.
    scratch_.MakeFile("nochunk.gsf", std::string("XYZ:\x04\0\0\0abcd", 12));
    EXPECT_EQ(LoadFont("nochunk.gsf"), nullptr);
    EXPECT_EQ(LoadFont("missing.gsf"), nullptr);
    EXPECT_EQ(LoadFont(nullptr), nullptr);
    EXPECT_EQ(LoadFont(""), nullptr);
}

TEST_F(FontTest, BadGlyphsLoadEmpty) {
    struct Case {
        const char* what;
        gsf::Glyph glyph;
        u32 flags;
    };
    // The data block holds 24 bytes (6 words).
    const Case cases[] = {
        {"offset past the data", {6, 0, 0, 4, 1, 5, 10}, 0},
        {"rows past the data", {4, 0, 0, 4, 3, 5, 10}, 0},
        {"huge offset", {0x40000000u, 0, 0, 4, 1, 5, 10}, 0},
        {"negative width", {0, 0, 0, -4, 2, 5, 10}, 0},
        {"negative height", {0, 0, 0, 4, -2, 5, 10}, 0},
        {"wide rows", {0, 0, 0, 32767, 1, 5, 10}, 0},
        {"coverage past the data", {20, 0, 0, 4, 2, 5, 10}, GSF_COVERAGE},
        {"coverage huge size", {0, 0, 0, 32767, 32767, 5, 10}, GSF_COVERAGE},
    };
    // Offsets count words in 1-bit fonts and bytes in coverage fonts. Three rows from word 4 would
    // need 7 of the 6 words; a 4 x 2 coverage glyph at byte 20 would need 28 of the 24 bytes. The
    // offset 0x40000000 times 4 is 2^32, which becomes 0 in 32-bit arithmetic and would then look
    // valid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsf::Image image = OneBitImage(1002);
        image.flags = c.flags;
        image.glyphs[u8'C'] = c.glyph;
        GSFont* font = Load(image);
        ASSERT_NE(font, nullptr);
        const GSGlyph& g = font->glyphs[u8'C'];
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
        EXPECT_EQ(g.advance, 5);                // it still moves the pen
        // In the coverage cases 'A' is measured in bytes as well: 6 x 4 needs exactly 24, so a
        // glyph that ends right at the end of the data must still be accepted.
        EXPECT_EQ(font->glyphs[u8'A'].width, 6);  // the others stay
        GSBuffer buffer(40, 16, 8, true);
        kvtest::Fill(buffer, 0);
        buffer.SetColor(3);
        font->Draw(&buffer, "CCCC", 0, 0, -1);
        for (u32 v : kvtest::Pixels(buffer)) ASSERT_EQ(v, 0u);
        EXPECT_TRUE(font->Remove());
    }
}

TEST_F(FontTest, DataSizeCountsOnlyWhatTheChunkHolds) {
    gsf::Image image = OneBitImage(1002);
    image.dataSizeField = 0x7FFFFFF0;  // claims far more than the file holds
    GSFont* font = Load(image);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->dataSize, 24u);
    EXPECT_EQ(font->glyphs[u8'A'].width, 6);
    EXPECT_TRUE(font->Remove());

    // A short data block: the glyphs it no longer holds are empty.
    gsf::Image cut = OneBitImage(1002);
    // 16 bytes are four words: exactly the rows of 'A', while 'B' starts at word 4, the first one
    // missing.
    cut.data.resize(16);
    font = Load(cut, "cut.gsf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphs[u8'A'].height, 4);
    EXPECT_EQ(font->glyphs[u8'B'].height, 0);
    EXPECT_TRUE(font->Remove());
}

TEST_F(FontTest, SharedByNameAndReleasedFromBuffers) {
    ASSERT_TRUE(gsf::Write(scratch_.Host("shared.gsf"), OneBitImage(1002)));
    GSFont* first = LoadFont("shared.gsf");
    GSFont* second = LoadFont("shared.gsf");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refs, 2);
    GSBuffer a(8, 8, 8, true), b(8, 8, 16, true);
    // Attaching a font to a buffer takes no reference of its own. Two loads are balanced by two
    // Remove calls even though two buffers use the font.
    a.SetFont(first);
    b.SetFont(first);
    EXPECT_FALSE(first->Remove());
    EXPECT_EQ(a.font, first);
    // The last Remove also clears the font pointer of each buffer that used it, whatever its
    // depth. The font must not be touched after this, so only the buffers are examined.
    EXPECT_TRUE(first->Remove());
    EXPECT_EQ(a.font, nullptr);
    EXPECT_EQ(b.font, nullptr);
}

TEST_F(FontTest, SupersampledGlyphsAreReducedWhenLoaded) {
    // One glyph of 16 x 9 pixels: the left 8 columns solid, the right 8 columns
    // with one pixel per row; the ninth row solid.
    gsf::Image image;
    // Loading replaces this flag with GSF_REDUCED, and the glyph data changes from bits to
    // coverage bytes. Each 8 x 8 block becomes one byte, four times its count of set bits, capped
    // at 255.
    image.flags = GSF_SUPERSAMPLED;
    for (int r = 0; r < 8; ++r) PushWord(image.data, 0xFF000000u | (0x00800000u >> (r % 8)));
    PushWord(image.data, 0xFFFF0000u);
    image.glyphs[u8'M'] = {0, -9, 17, 16, 9, 40, 100};
    image.glyphs[u8' '] = {0, 0, 0, 0, 0, 24, 100};
    GSFont* font = Load(image);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->flags, GSF_REDUCED);
    EXPECT_TRUE(font->IsCoverage());
    const GSGlyph& m = font->glyphs[u8'M'];
    // Sizes round up, so the partly filled second block row is kept: (9 + 7) / 8 is 2, and 16
    // columns give 2.
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, 2);
    EXPECT_EQ(m.xOffset, 0);      // (-9 + 7) / 8, truncated
    EXPECT_EQ(m.yOffset, 3);      // (17 + 7) / 8
    EXPECT_EQ(m.advance, 5);      // (40 + 7) / 8
    EXPECT_EQ(m.cellHeight, 13);  // (100 + 7) / 8
    EXPECT_EQ(font->glyphs[u8' '].advance, 3);
    ASSERT_GE(font->dataSize, 4u);
    // The reduced glyph is addressed in bytes, with rows following each other at its width of 2:
    // p[0] and p[1] are the upper row, p[2] and p[3] the lower one.
    const u8* p = font->data + m.offset;
    EXPECT_EQ(p[0], 255);  // 64 set bits: 4 x 64 capped
    EXPECT_EQ(p[1], 32);   // 8 set bits
    EXPECT_EQ(p[2], 32);   // the ninth row's left byte
    // The lower blocks contain only the ninth row of the source, 8 set bits each, so 4 x 8 gives
    // 32. Missing rows count as blank.
    EXPECT_EQ(p[3], 32);
    EXPECT_TRUE(font->Remove());
}

// ---- measuring -------------------------------------------------------------------------------

TEST_F(FontTest, Measuring) {
    GSFont* font = Load(OneBitImage(1002));
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* text;
        i32 n;
        bool full;
        i32 width;
    };
    // Without the full flag the width is the sum of advances. With it, the last glyph counts up to
    // the right edge of its ink instead: "AB" is 8 + 1 = 9 and "BA" is 4 + 7 = 11. A count of -1
    // means the whole string, and null text measures 0.
    const Case cases[] = {
        {"AB", -1, false, 12}, {"AB", -1, true, 8 + (-2 + 3)}, {"BA", -1, true, 4 + 1 + 6}, {"AB", 1, false, 8},
        {"AB", 1, true, 7},    {"A ", -1, true, 8 + 5},  // no ink: advance
        {"", -1, true, 0},     {nullptr, -1, true, 0},         {"AB", 0, false, 0},         {"ABAB", 3, false, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->GetTextWidth(c.text, c.n, c.full), c.width) << (c.text ? c.text : "null") << " " << c.n;
    EXPECT_EQ(font->GetTextHeight("AAB", -1), 12);
    // A count of 2 leaves out the 'B', the only glyph with a 12-row cell, so the height falls back
    // to 10.
    EXPECT_EQ(font->GetTextHeight("AAB", 2), 10);
    EXPECT_EQ(font->GetTextHeight(nullptr, -1), 0);
    EXPECT_EQ(font->GetMaxHeight(), 12);
    EXPECT_TRUE(font->Remove());
}

// ---- drawing ------------------------------------------------------------------------------------

TEST_F(FontTest, OneBitDrawingIsClipped) {
    GSFont* font = Load(OneBitImage(1002));
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* what;
        GSRect clip;
        const char* text;
        i32 x, y;
        bool drawn;  // Prepare/Unprepare ran
    };
    // For "ABAB" at x = 2 the inks cover columns 3-8, 8-10, 15-20 and 20-22. A clip from column 11
    // therefore skips two whole glyphs, and "AB" has nothing left from column 12. In "above the
    // clip" the cell of 'B' reaches row 12 but no ink does, and that counts as not drawn. At (-9,
    // -3) only the second 'A' shows, from its second row down.
    const Case cases[] = {
        {"whole", {0, 0, 30, 14}, "AB A", 2, 1, true},
        {"glyph cut at the left edge", {5, 0, 25, 14}, "AB", 2, 1, true},
        {"leading glyphs skipped", {11, 0, 19, 14}, "ABAB", 2, 1, true},
        {"all skipped", {12, 0, 18, 14}, "AB", 2, 1, false},
        {"cut at the right edge", {0, 0, 13, 14}, "ABAB", 2, 1, true},
        {"cut at the top", {0, 4, 30, 10}, "AB", 2, 1, true},
        {"cut at the bottom", {0, 0, 30, 4}, "AB", 2, 1, true},
        {"below the clip", {0, 0, 30, 5}, "AB", 2, 5, false},
        {"above the clip", {0, 12, 30, 2}, "AB", 2, 1, false},
        {"right of the clip", {0, 0, 10, 14}, "AB", 10, 1, false},
        {"negative position", {0, 0, 30, 14}, "ABAB", -9, -3, true},
        {"n limits", {0, 0, 30, 14}, "ABAB", 2, 1, true},
    };
    for (i32 bits : {8, 16}) {
        const u32 background = bits == 8 ? 0x23 : 0x0123;
        const u32 ink = bits == 8 ? 9 : 0x7C00;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << bits << " bits");
            kvtest::LoggingBuffer buffer(30, 14, bits, true);
            kvtest::Fill(buffer, background);
            // An 8-bit buffer takes a palette index as its colour. A 16-bit buffer needs
            // GSCOLOR_RGB to mark the value as a direct colour, though the stored pixel is the
            // bare 0x7C00.
            buffer.SetColor(bits == 8 ? ink : GSCOLOR_RGB | ink);
            GSRect clip = c.clip;
            buffer.SetClipRect(&clip);
            const i32 n = std::string(c.what) == "n limits" ? 3 : -1;
            font->Draw(&buffer, c.text, c.x, c.y, n);
            std::vector<u32> expected(30 * 14, background);
            const std::string drawn = std::string(c.text).substr(0, n < 0 ? std::string::npos : 3);
            ReferenceDraw(expected, 30, c.clip, drawn.c_str(), c.x, c.y, ink);
            EXPECT_EQ(kvtest::Pixels(buffer), expected);
            // A visible text prepares the buffer once for the whole call, not once per glyph, and
            // a text with nothing inside the clip leaves the buffer unprepared.
            EXPECT_EQ(buffer.log, c.drawn ? "P0 U0 " : "");
        }
    }
    EXPECT_TRUE(font->Remove());
}

TEST_F(FontTest, CoverageOn16BitBuffersBlendsEachChannel) {
    gsf::Image image;
    image.flags = GSF_COVERAGE;
    image.data = {0, 255, 128, 1, 64, 200, 0, 0};
    image.glyphs[u8'x'] = {0, 0, 0, 4, 2, 4, 2};
    GSFont* font = Load(image);
    ASSERT_NE(font, nullptr);
    GSBuffer buffer(4, 2, 16, true);
    const u32 old = (3u << 10) | (20u << 5) | 31u;
    kvtest::Fill(buffer, old);
    buffer.SetColor(GSCOLOR_RGB | (31u << 10) | (2u << 5) | 0u);
    font->Draw(&buffer, "x", 0, 0, 1);
    // Computes the expected blend in each 5-bit channel, rounding down. For a coverage of 1, green
    // is (20 x 254 + 2 x 1) / 256 = 19 and blue is 31 x 254 / 256 = 30.
    auto mix = [&](u32 a) {
        u32 out = 0;
        for (int shift : {10, 5, 0}) {
            const u32 o = (old >> shift) & 31, c = (((31u << 10) | (2u << 5)) >> shift) & 31;
            out |= ((o * (255 - a) + c * a) / 256) << shift;
        }
        return out;
    };
    // Coverage 0 and 255 are written as the plain old and new colours, not through mix. The
    // formula divides by 256, so it would darken both: red 3 would become 2 at coverage 0, and red
    // 31 would become 30 at 255.
    const std::vector<u32> expected = {old, (31u << 10) | (2u << 5), mix(128), mix(1), mix(64), mix(200), old, old};
    EXPECT_EQ(kvtest::Pixels(buffer), expected);
    EXPECT_EQ(mix(1), (3u << 10) | (19u << 5) | 30u);  // even a faint touch changes the pixel
    EXPECT_TRUE(font->Remove());
}

TEST_F(FontTest, CoverageOn8BitBuffersUsesTheBlendCache) {
    // The cache is shared by all drawing and outlives a test, so it is dropped here to make the
    // first draw build it for this test's palette.
    FreeBlendCache();
    gsf::Image image;
    image.flags = GSF_COVERAGE;
    image.data = {255, 128, 64, 0};
    image.glyphs[u8'x'] = {0, 0, 0, 4, 1, 4, 1};
    GSFont* font = Load(image);
    ASSERT_NE(font, nullptr);

    GSBuffer buffer(4, 1, 8, true);
    // Entries 10-245: a grey ramp; 0 black; 7 white.
    GSPalette& palette = *buffer.palette;
    for (int i = 10; i < 246; ++i) {
        const u8 v = static_cast<u8>((i - 10) * 255 / 235);
        palette.entries[i] = {v, v, v, 0};
    }
    palette.entries[7] = {255, 255, 255, 0};
    // The palette entries were edited directly, so the table derived from them has to be rebuilt
    // before drawing.
    palette.BuildTable16();
    kvtest::Fill(buffer, 0);
    buffer.SetColor(7);
    font->Draw(&buffer, "x", 0, 0, 1);

    const GSBlendCache* cache = GetBlendCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->complete);
    EXPECT_TRUE(cache->palette->Equals(palette));
    for (u32 e : {0u, 0x7FFFu, 0x1234u}) {
        EXPECT_TRUE(cache->valid[e]);
        // Each 5-bit channel is moved to the top of a byte, leaving the low three bits zero.
        // 0x1234 has the channels 4, 17 and 20, which become 32, 136 and 160.
        const u8 key[3] = {static_cast<u8>((e >> 7) & 248), static_cast<u8>((e >> 2) & 248),
                           static_cast<u8>((e * 8) & 248)};
        EXPECT_EQ(cache->index[e], palette.FindNearest(key, 10, 236)) << e;
    }
    // White over black at coverage a, with the two terms divided separately as 8-bit channel
    // values: 128 gives 127 and 64 gives 63. The result is then looked up through its 15-bit
    // colour, as the cache is indexed by it.
    auto nearestMix = [&](u32 a) {
        const u8 v = static_cast<u8>((0 * (255 - a)) / 256 + (255 * a) / 256);
        return cache->index[ToRGB555(v, v, v)];
    };
    // Full coverage stores the text's own index 7, not the cached index for white, and zero
    // coverage leaves the background index 0.
    const std::vector<u32> expected = {7, nearestMix(128), nearestMix(64), 0};
    EXPECT_EQ(kvtest::Pixels(buffer), expected);
    EXPECT_EQ(cache->misses, 0u);

    // The same text again with the palette unchanged: the same pixels, every
    // mixture found in the cache.
    kvtest::Fill(buffer, 0);
    font->Draw(&buffer, "x", 0, 0, 1);
    EXPECT_EQ(kvtest::Pixels(buffer), expected);
    EXPECT_EQ(cache->misses, 0u);

    // A palette change invalidates only the entries whose index changed
    // colour: an entry pointing at an unchanged index keeps it even when a
    // changed entry is now nearer.
    const u32 red = ToRGB555(248, 0, 0);
    const u8 redBefore = cache->index[red];
    const u32 white = 0x7FFF;
    const u8 whiteBefore = cache->index[white];
    // If either entry already pointed at 200, editing that palette slot would change its own
    // colour and the kept and recomputed cases could not be told apart.
    ASSERT_NE(redBefore, 200);
    ASSERT_NE(whiteBefore, 200);
    palette.entries[200] = {248, 0, 0, 0};        // exactly red now
    palette.entries[whiteBefore] = {0, 0, 1, 0};  // the entry white pointed at turns black
    palette.BuildTable16();
    kvtest::Fill(buffer, 0);
    // Drawing is what brings the cache up to date with the edited palette. It is updated in place,
    // so the pointer fetched earlier still refers to it.
    font->Draw(&buffer, "x", 0, 0, 1);
    EXPECT_TRUE(cache->complete);
    EXPECT_TRUE(cache->palette->Equals(palette));
    const u8 redKey[3] = {248, 0, 0};
    EXPECT_EQ(palette.FindNearest(redKey, 10, 236), 200);
    // Entry 200 is now the exact match, yet the cached index stays as it was: a kept entry is
    // valid but need not be the nearest one any more.
    EXPECT_EQ(cache->index[red], redBefore);
    EXPECT_NE(cache->index[white], whiteBefore);
    const u8 whiteKey[3] = {248, 248, 248};
    EXPECT_EQ(cache->index[white], palette.FindNearest(whiteKey, 10, 236));
    FreeBlendCache();
    EXPECT_EQ(GetBlendCache(), nullptr);
    EXPECT_TRUE(font->Remove());
}

TEST_F(FontTest, OneBitFontsNeverMakeTheBlendCache) {
    FreeBlendCache();
    GSFont* font = Load(OneBitImage(1002));
    ASSERT_NE(font, nullptr);
    GSBuffer buffer(20, 12, 8, true);
    kvtest::Fill(buffer, 0);
    font->Draw(&buffer, "AB", 0, 0, -1);
    EXPECT_EQ(GetBlendCache(), nullptr);
    EXPECT_TRUE(font->Remove());
}

TEST_F(FontTest, BufferDrawTextUsesItsFont) {
    GSFont* font = Load(OneBitImage(1002));
    ASSERT_NE(font, nullptr);
    GSBuffer buffer(24, 12, 8, true);
    kvtest::Fill(buffer, 0);
    buffer.SetColor(4);
    buffer.SetFont(font);
    // The text call takes no font, so SetFont must come first.
    buffer.DrawText("AB", 3, 2);
    std::vector<u32> expected(24 * 12, 0);
    ReferenceDraw(expected, 24, GSRect{0, 0, 24, 12}, "AB", 3, 2, 4);
    EXPECT_EQ(kvtest::Pixels(buffer), expected);
    EXPECT_TRUE(font->Remove());
}

// ---- fonts built from outline fonts -----------------------------------------------------------

TEST_F(FontTest, BuiltFromOutlineFonts) {
    win::HFONT handle = win::CreateFontA(-16, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // This context is used to ask GDI for the same glyphs that the library should have built,
    // which makes GDI's own results the reference.
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, handle);
    win::TEXTMETRICA tm{};
    ASSERT_TRUE(win::GetTextMetricsA(dc, &tm));
    // Each entry is a fixed-point number written as fraction, then whole part, so {0, 1} is 1.0
    // and the outlines are left unscaled.
    const win::MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

    for (i32 mode : {0, 2}) {
        SCOPED_TRACE(mode);
        GSFont* font = GSFont::Add(handle, mode);
        ASSERT_NE(font, nullptr);
        // A second Add with the same handle and mode takes another reference instead of building
        // again, which is why two Remove calls end the loop.
        EXPECT_EQ(GSFont::Add(handle, mode), font);  // found by name: "Arial.<handle>"
        EXPECT_EQ(font->refs, 2);
        EXPECT_STREQ(font->faceName, "Arial");
        EXPECT_EQ(font->flags, mode == 0 ? 0u : GSF_COVERAGE);
        for (u32 c : {u32{'A'}, u32{'g'}, u32{'.'}}) {
            win::GLYPHMETRICS gm{};
            const win::UINT format = mode == 0 ? win::GGO_BITMAP : win::GGO_GRAY8_BITMAP;
            // The call with no buffer only returns the byte count; the second call fills a buffer
            // of that size.
            const win::DWORD size = win::GetGlyphOutlineA(dc, c, format, &gm, 0, nullptr, &identity);
            std::vector<u8> bits(size);
            win::GetGlyphOutlineA(dc, c, format, &gm, size, bits.data(), &identity);
            const GSGlyph& g = font->glyphs[c];
            // The width is rounded up to a multiple of 4, so a 9-pixel box becomes 12. GDI pads
            // grey rows to 4 bytes as well, so those rows can be compared byte by byte without a
            // separate stride.
            EXPECT_EQ(g.width, static_cast<i16>((gm.gmBlackBoxX + 3) & ~3u));
            EXPECT_EQ(g.height, static_cast<i16>(gm.gmBlackBoxY));
            EXPECT_EQ(g.xOffset, gm.gmptGlyphOrigin.x);
            // GDI measures the glyph's top upwards from the baseline, while the font stores it
            // downwards from the top of the cell, hence the subtraction from the ascent.
            EXPECT_EQ(g.yOffset, tm.tmAscent - gm.gmptGlyphOrigin.y);
            EXPECT_EQ(g.advance, gm.gmCellIncX);
            EXPECT_EQ(g.cellHeight, tm.tmHeight);
            // The data: 1-bit words byte-reversed, coverage scaled to 0..255.
            if (mode == 0) {
                // In this mode the offset counts words, so it is multiplied by 4. Within each word
                // the bytes run backwards: source byte 0 is found at 3, and source byte 5 at 6.
                ASSERT_LE(u64{g.offset} * 4 + bits.size(), font->dataSize);
                for (std::size_t i = 0; i < bits.size(); ++i)
                    ASSERT_EQ(font->data[g.offset * 4 + (i & ~std::size_t{3}) + 3 - (i & 3)], bits[i]) << i;
            } else {
                // Here the offset is already in bytes. GDI's grey levels run from 0 to 64, so 64
                // becomes 255 and 32 becomes 127.
                ASSERT_LE(u64{g.offset} + bits.size(), font->dataSize);
                for (std::size_t i = 0; i < bits.size(); ++i)
                    ASSERT_EQ(font->data[g.offset + i], bits[i] * 255 / 64) << i;
            }
        }
        // A blank glyph takes its 1 x 1 box padded to 4 and zero data.
        EXPECT_EQ(font->glyphs[u8' '].width, 4);
        EXPECT_EQ(font->glyphs[u8' '].height, 1);
        EXPECT_GT(font->glyphs[u8' '].advance, 0);
        // Measuring agrees with GDI.
        win::SIZE extent{};
        win::GetTextExtentPoint32A(dc, "Weigh-in", 8, &extent);
        EXPECT_EQ(font->GetTextWidth("Weigh-in", -1, false), extent.cx);
        EXPECT_FALSE(font->Remove());
        EXPECT_TRUE(font->Remove());
    }
    // The font must be selected out of the context before it can be deleted, so the old object
    // goes back first.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(handle);
}

TEST_F(FontTest, BuildFailures) {
    EXPECT_EQ(GSFont::Add(nullptr, 0), nullptr);
    // Clearing the error first ensures that the code read below comes from the second call and not
    // from the null handle or an earlier test.
    SetLastErr(0);
    int notAFont = 0;
    EXPECT_EQ(GSFont::Add(reinterpret_cast<win::HFONT>(&notAFont), 0), nullptr);
    EXPECT_EQ(GetLastErr(), GSERR_BAD_FILE);
}

TEST_F(FontTest, ModeFourReducesAnEightTimesLargerFont) {
    GSFont* big = gsf::BuildFromOutline("Arial", 128, win::FW_NORMAL, 4);
    GSFont* small = gsf::BuildFromOutline("Arial", 16, win::FW_NORMAL, 2);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(big->flags, GSF_REDUCED);
    // The 128-row cell shrinks by eight: (128 + 7) / 8 is 16, the height the directly built font
    // was asked for.
    EXPECT_EQ(big->GetMaxHeight(), 16);
    EXPECT_NEAR(big->glyphs[u8'M'].height, small->glyphs[u8'M'].height, 2);
    EXPECT_NEAR(big->GetTextWidth("Largemouth", -1, false), small->GetTextWidth("Largemouth", -1, false), 12);
    // Coverage reaches 255 inside strokes.
    const GSGlyph& m = big->glyphs[u8'M'];
    u32 solid = 0;
    // The comparison adds 1 for each fully covered pixel. Coverage glyphs hold one byte per pixel,
    // so width times height bytes are read from the offset.
    for (i32 i = 0; i < m.width * m.height; ++i) solid += big->data[m.offset + static_cast<u32>(i)] == 255;
    EXPECT_GT(solid, 4u);
    big->Remove();
    small->Remove();
}

TEST_F(FontTest, WriterRoundTripsABuiltFont) {
    ASSERT_TRUE(gsf::WriteFromOutline("serif.gsf", "Times New Roman", -14, win::FW_BOLD, 2));
    const std::string bytes = scratch_.Read("serif.gsf");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "GSF:");
    // The version is a 16-bit value with its low byte first, right after the eight-byte chunk
    // header.
    EXPECT_EQ(static_cast<u8>(bytes[8]) | (static_cast<u8>(bytes[9]) << 8), 1002);

    GSFont* built = gsf::BuildFromOutline("Times New Roman", -14, win::FW_BOLD, 2);
    GSFont* loaded = LoadFont("serif.gsf");
    ASSERT_NE(built, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->faceName, "Times New Roman");
    EXPECT_EQ(loaded->flags, GSF_COVERAGE);
    // The sizes must agree before the data is compared, since the comparison reads that many bytes
    // from both blocks.
    ASSERT_EQ(loaded->dataSize, built->dataSize);
    EXPECT_EQ(std::memcmp(loaded->data, built->data, built->dataSize), 0);
    EXPECT_EQ(std::memcmp(loaded->glyphs, built->glyphs, sizeof built->glyphs), 0);

    // And it draws: some pixels of a 16-bit buffer change, all within the clip.
    GSBuffer buffer(60, 20, 16, true);
    kvtest::Fill(buffer, 0);
    buffer.SetColor(GSCOLOR_RGB | 0x7FFF);
    // The clip covers columns 10 to 39 and the text starts at column 4, so the beginning of the
    // string has to be cut.
    buffer.SetClipRect(10, 0, 30, 20);
    loaded->Draw(&buffer, "Bass Pro", 4, 2, -1);
    int ink = 0;
    for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 60; ++x)
            if (kvtest::Pixel(buffer, x, y) != 0) {
                ++ink;
                EXPECT_TRUE(x >= 10 && x < 40) << x;
            }
    EXPECT_GT(ink, 20);
    built->Remove();
    loaded->Remove();
}
