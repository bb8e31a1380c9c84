// GDI: device contexts and objects, fonts over FreeType, glyph bitmaps, text
// extents and output, the system colours and palettes.
#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/gdi_font.h"
#include "platform/win/gdi_objects.h"

using namespace win;

namespace {

// A FIXED holds its fraction first and its whole part second, so {0, 1} is 1.0. The four entries
// run eM11, eM12, eM21, eM22, which puts ones on the diagonal and leaves glyphs unscaled.
constexpr MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The record starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// stays terminated even when the given name is too long. Fields without a parameter stay 0.
LOGFONTA Logical(LONG height, LONG weight, const char* face, BYTE italic = 0, BYTE pitchAndFamily = 0) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A memory DC with a font selected; both go away with it.
class FontDc {
public:
    // Takes over the font: the destructor deletes it, so a caller must not delete it as well. The
    // selection happens in the body because both dc_ and font_ must be set first; old_ keeps the
    // font the DC started with.
    explicit FontDc(HFONT font) : dc_(CreateCompatibleDC(nullptr)), font_(font) { old_ = SelectObject(dc_, font_); }
    FontDc(LONG height, LONG weight, const char* face)
        : FontDc(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face)) {}
    // The order matters: the old font goes back first, so that the DC no longer holds font_ when
    // it is deleted. A bitmap selected by a test is not restored here; the test has to deal with
    // that itself.
    ~FontDc() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    HFONT font() const { return font_; }

    struct Glyph {
        DWORD result = 0;
        GLYPHMETRICS gm{};
        std::vector<u8> bits;
    };
    // Asks twice, as the API expects: a call with no buffer gives the byte count, a second one
    // fills a buffer of that size. A refused first call returns GDI_ERROR with empty bits. A blank
    // glyph has size 0, so the second call passes null again and the result is 0.
    Glyph Get(UINT c, UINT format) const {
        Glyph g;
        const DWORD size = GetGlyphOutlineA(dc_, c, format, &g.gm, 0, nullptr, &kIdentity);
        if (size == GDI_ERROR) {
            g.result = GDI_ERROR;
            return g;
        }
        // The filler makes bytes the call leaves unwritten visible: 0xCD is 205, which is above
        // the highest grey level of 64 and not zero where row padding is expected to be clear.
        g.bits.assign(size, 0xCD);
        g.result = GetGlyphOutlineA(dc_, c, format, &g.gm, size, size ? g.bits.data() : nullptr, &kIdentity);
        return g;
    }
    // Uses EXPECT rather than ASSERT because a failing ASSERT returns without a value, which does
    // not compile in a function that returns one. On failure the caller gets whatever the zeroed
    // record then holds.
    TEXTMETRICA Metrics() const {
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc_, &tm));
        return tm;
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

}  // namespace

// ---- faces and sizes ----------------------------------------------------------------

TEST(GdiFontTest, FaceNamesMapToDejaVuFiles) {
    struct Case {
        LOGFONTA lf;
        const char* file;
    };
    // The weights pin the switch to the bold file between FW_MEDIUM (500, still regular) and
    // FW_SEMIBOLD (600, already bold). Unknown or empty names fall to the pitch and family bits,
    // and to the sans face when those are 0 as well.
    const Case cases[] = {
        {Logical(-12, FW_NORMAL, "Arial"), "DejaVuSans.ttf"},
        {Logical(-12, FW_NORMAL, "MS Sans Serif"), "DejaVuSans.ttf"},
        {Logical(-12, FW_NORMAL, "arial"), "DejaVuSans.ttf"},
        {Logical(-12, FW_BOLD, "Arial"), "DejaVuSans-Bold.ttf"},
        {Logical(-12, FW_SEMIBOLD, "Arial"), "DejaVuSans-Bold.ttf"},
        {Logical(-12, FW_MEDIUM, "Arial"), "DejaVuSans.ttf"},
        {Logical(-12, FW_NORMAL, "Arial", 1), "DejaVuSans-Oblique.ttf"},
        {Logical(-12, FW_BOLD, "Arial", 1), "DejaVuSans-BoldOblique.ttf"},
        {Logical(-12, FW_NORMAL, "Times New Roman"), "DejaVuSerif.ttf"},
        {Logical(-12, FW_BOLD, "Times New Roman", 1), "DejaVuSerif-BoldItalic.ttf"},
        {Logical(-12, FW_NORMAL, "Times New Roman", 1), "DejaVuSerif-Italic.ttf"},
        {Logical(-12, FW_NORMAL, "Courier New"), "DejaVuSansMono.ttf"},
        {Logical(-12, FW_BOLD, "Courier New"), "DejaVuSansMono-Bold.ttf"},
        {Logical(-12, FW_NORMAL, "No Such Face"), "DejaVuSans.ttf"},
        {Logical(-12, FW_NORMAL, ""), "DejaVuSans.ttf"},
        {Logical(-12, FW_NORMAL, "No Such Face", 0, FF_ROMAN), "DejaVuSerif.ttf"},
        {Logical(-12, FW_NORMAL, "No Such Face", 0, FIXED_PITCH), "DejaVuSansMono.ttf"},
        {Logical(-12, FW_NORMAL, "", 0, FF_MODERN | VARIABLE_PITCH), "DejaVuSansMono.ttf"},
        // A known name wins over the family bits.
        {Logical(-12, FW_NORMAL, "Arial", 0, FF_ROMAN), "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileName(gdi::FontFileFor(c.lf)), c.file) << c.lf.lfFaceName;
}

TEST(GdiFontTest, UnknownFaceFallsBackAndReportsTheRealFace) {
    FontDc unknown(-16, FW_NORMAL, "Wingdings Deluxe");
    FontDc arial(-16, FW_NORMAL, "Arial");
    // With no buffer the call returns the full size: the fixed record plus the name strings behind
    // it. That is why the size must exceed the struct alone.
    UINT size = GetOutlineTextMetricsA(unknown.dc(), 0, nullptr);
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
    std::vector<u8> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsA(unknown.dc(), size, otm), size);
    // The otmp name fields are typed as pointers but hold byte offsets from the start of the
    // record, so they have to be added to the buffer's address before reading.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data() + reinterpret_cast<std::uintptr_t>(otm->otmpFaceName)),
                 "DejaVu Sans");
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data() + reinterpret_cast<std::uintptr_t>(otm->otmpFamilyName)),
                 "DejaVu Sans");
    // Same glyphs as the mapped name.
    EXPECT_EQ(unknown.Get('g', GGO_GRAY8_BITMAP).bits, arial.Get('g', GGO_GRAY8_BITMAP).bits);
}

TEST(GdiFontTest, GetObjectGivesTheLogicalFont) {
    const LOGFONTA asked = Logical(-13, FW_BOLD, "Times New Roman", 1, FF_ROMAN);
    HFONT font = CreateFontIndirectA(&asked);
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTA got{};
    ASSERT_EQ(GetObjectA(font, sizeof got, &got), static_cast<int>(sizeof got));
    // Compares the whole record, including the bytes of the face name after its terminator. This
    // works because Logical zeroes the record before filling it.
    EXPECT_EQ(std::memcmp(&got, &asked, sizeof got), 0);
    LONG height = 0;
    // A short buffer gets the leading bytes of the record. lfHeight is the first field, so four
    // bytes are exactly the height, and the return value is the count copied.
    EXPECT_EQ(GetObjectA(font, sizeof height, &height), static_cast<int>(sizeof height));
    EXPECT_EQ(height, -13);
    // A valid handle of another kind, here a palette, yields 0 and not a font record.
    EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_PALETTE), sizeof got, &got), 0);
    // A long name is cut to LF_FACESIZE - 1 characters.
    HFONT longName =
        CreateFontA(-9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "An Extremely Long Face Name Beyond Any Limit");
    ASSERT_EQ(GetObjectA(longName, sizeof got, &got), static_cast<int>(sizeof got));
    EXPECT_EQ(std::string(got.lfFaceName), std::string("An Extremely Long Face Name Bey"));
    DeleteObject(font);
    DeleteObject(longName);
}

TEST(GdiFontTest, LogicalHeightSemantics) {
    {
        // A negative height asks for the em size without internal leading: -20 must give tmHeight
        // - tmInternalLeading = 20, so the full cell comes out taller than 20.
        FontDc f(-20, FW_NORMAL, "Arial");  // character height
        const TEXTMETRICA tm = f.Metrics();
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmInternalLeading, 0);
    }
    // A positive height asks for the whole cell, leading included, so tmHeight must hit the number
    // exactly, with ascent and descent adding up to it without a rounding gap, at small and large
    // sizes alike.
    for (LONG cell : {10, 16, 24, 37, 128}) {
        FontDc f(cell, FW_NORMAL, "Times New Roman");  // cell height
        const TEXTMETRICA tm = f.Metrics();
        EXPECT_EQ(tm.tmHeight, cell);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, cell);
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
    }
    // Height 0 means the default size, which is a 16 pixel cell here.
    FontDc byDefault(0, FW_NORMAL, "Arial");
    EXPECT_EQ(byDefault.Metrics().tmHeight, 16);
}

TEST(GdiFontTest, TextMetricsDescribeTheFace) {
    FontDc sans(-16, FW_NORMAL, "Arial");
    FontDc bold(-16, FW_BOLD, "Arial");
    FontDc mono(-16, FW_NORMAL, "Courier New");
    const TEXTMETRICA s = sans.Metrics(), b = bold.Metrics(), m = mono.Metrics();
    EXPECT_EQ(s.tmWeight, 400);
    EXPECT_EQ(b.tmWeight, 700);
    // The high four bits of tmPitchAndFamily hold the family and the low four the pitch flags, so
    // the mask is needed before comparing with an FF_ value.
    EXPECT_EQ(s.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_EQ(m.tmPitchAndFamily & 0xF0, FF_MODERN);
    EXPECT_TRUE(s.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set = variable pitch
    EXPECT_FALSE(m.tmPitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_TRUE(s.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_GT(s.tmAveCharWidth, 0);
    EXPECT_GE(s.tmMaxCharWidth, s.tmAveCharWidth);
    // Every character of the monospaced face advances the same.
    const LONG w = mono.Get('i', GGO_BITMAP).gm.gmCellIncX;
    for (UINT c : {UINT{'W'}, UINT{'m'}, UINT{'.'}, UINT{' '}}) EXPECT_EQ(mono.Get(c, GGO_BITMAP).gm.gmCellIncX, w);
}

TEST(GdiFontTest, WidthScalesHorizontally) {
    FontDc natural(-20, FW_NORMAL, "Arial");
    // The second argument of CreateFontA is the wanted average character width. Three times the
    // natural average should stretch the glyphs sideways and leave the height as it was. The
    // FontDc built from this font deletes it.
    HFONT wideFont =
        CreateFontA(-20, 3 * natural.Metrics().tmAveCharWidth, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    FontDc wide(wideFont);
    EXPECT_EQ(wide.Metrics().tmHeight, natural.Metrics().tmHeight);
    EXPECT_NEAR(wide.Metrics().tmAveCharWidth, 3 * natural.Metrics().tmAveCharWidth, 2);
    // Compares with twice the natural advance, not three times, which leaves room for the rounding
    // of both advances.
    EXPECT_GT(wide.Get('M', GGO_BITMAP).gm.gmCellIncX, 2 * natural.Get('M', GGO_BITMAP).gm.gmCellIncX);
}

// ---- glyph bitmaps ----------------------------------------------------------------------

TEST(GdiGlyphTest, MetricsAndBitmapSizesAgree) {
    // Mixes em heights (negative) with a cell height (positive), so the size and box rules are
    // checked for both ways of choosing a font size.
    for (LONG height : {-9, -16, 24, -40}) {
        FontDc f(height, FW_NORMAL, "Arial");
        const TEXTMETRICA tm = f.Metrics();
        for (UINT c :
             {UINT{'A'}, UINT{'g'}, UINT{'W'}, UINT{'i'}, UINT{'.'}, UINT{'|'}, UINT{'@'}, 0xE9u, 0x80u /* euro */}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " char " << c);
            const auto mono = f.Get(c, GGO_BITMAP);
            const auto gray = f.Get(c, GGO_GRAY8_BITMAP);
            ASSERT_NE(mono.result, GDI_ERROR);
            ASSERT_NE(gray.result, GDI_ERROR);
            EXPECT_GT(mono.gm.gmCellIncX, 0);
            EXPECT_EQ(mono.gm.gmCellIncY, 0);
            EXPECT_GT(mono.gm.gmBlackBoxX, 0u);
            EXPECT_GT(mono.gm.gmBlackBoxY, 0u);
            // One-bit rows are padded to whole 32-bit words: a box 33 pixels wide gives (33 + 31)
            // / 32 = 2 words, so 8 bytes a row.
            const UINT monoStride = ((mono.gm.gmBlackBoxX + 31) / 32) * 4;
            // Grey rows hold one byte per pixel, padded to a multiple of four: a width of 5 gives
            // (5 + 3) & ~3 = 8.
            const UINT grayStride = (gray.gm.gmBlackBoxX + 3) & ~3u;
            EXPECT_EQ(mono.result, monoStride * mono.gm.gmBlackBoxY);
            EXPECT_EQ(gray.result, grayStride * gray.gm.gmBlackBoxY);
            EXPECT_EQ(mono.bits.size(), mono.result);
            // The glyph stays within its cell vertically.
            EXPECT_LE(mono.gm.gmptGlyphOrigin.y, tm.tmAscent + 1);
            // Origin y is the height of the box's top row above the base line, so subtracting the
            // box height gives its bottom edge. tmDescent is positive downwards, hence the minus;
            // one pixel of slack covers rounding.
            EXPECT_GE(mono.gm.gmptGlyphOrigin.y - static_cast<LONG>(mono.gm.gmBlackBoxY), -tm.tmDescent - 1);
            // Padding is clear, and some ink lies on the box's first and last rows.
            for (UINT y = 0; y < mono.gm.gmBlackBoxY; ++y)
                for (UINT x = mono.gm.gmBlackBoxX; x < monoStride * 8; ++x)
                    ASSERT_FALSE(mono.bits[y * monoStride + x / 8] & (0x80 >> (x % 8))) << x << "," << y;
            for (UINT y = 0; y < gray.gm.gmBlackBoxY; ++y)
                for (UINT x = gray.gm.gmBlackBoxX; x < grayStride; ++x) ASSERT_EQ(gray.bits[y * grayStride + x], 0);
            // Sums the grey levels of the top and bottom rows. A zero sum would mean the box is
            // taller than the glyph's ink.
            u32 first = 0, last = 0;
            for (UINT x = 0; x < gray.gm.gmBlackBoxX; ++x) {
                first += gray.bits[x];
                last += gray.bits[(gray.gm.gmBlackBoxY - 1) * grayStride + x];
            }
            EXPECT_GT(first, 0u);
            EXPECT_GT(last, 0u);
            // GGO_GRAY8_BITMAP has 65 levels, 0 to 64, rather than 0 to 255.
            for (u8 v : gray.bits) ASSERT_LE(v, 64);
        }
    }
}

TEST(GdiGlyphTest, OneBitAndGrayCoverageAgree) {
    FontDc f(-24, FW_NORMAL, "Times New Roman");
    // Starts at 33 to leave out the space: its box claims one pixel but has no bytes, so the loops
    // below would index an empty buffer.
    for (UINT c = 33; c < 127; ++c) {
        SCOPED_TRACE(testing::Message() << "char " << c);
        const auto mono = f.Get(c, GGO_BITMAP);
        const auto gray = f.Get(c, GGO_GRAY8_BITMAP);
        ASSERT_EQ(mono.gm.gmBlackBoxX, gray.gm.gmBlackBoxX);
        ASSERT_EQ(mono.gm.gmBlackBoxY, gray.gm.gmBlackBoxY);
        ASSERT_EQ(mono.gm.gmptGlyphOrigin.x, gray.gm.gmptGlyphOrigin.x);
        ASSERT_EQ(mono.gm.gmptGlyphOrigin.y, gray.gm.gmptGlyphOrigin.y);
        ASSERT_EQ(mono.gm.gmCellIncX, gray.gm.gmCellIncX);
        const UINT monoStride = ((mono.gm.gmBlackBoxX + 31) / 32) * 4;
        const UINT grayStride = (gray.gm.gmBlackBoxX + 3) & ~3u;
        long setPixels = 0, coverage = 0;
        for (UINT y = 0; y < mono.gm.gmBlackBoxY; ++y) {
            for (UINT x = 0; x < mono.gm.gmBlackBoxX; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask
                // 0x80 >> 2 = 0x20.
                const bool set = mono.bits[y * monoStride + x / 8] & (0x80 >> (x % 8));
                const int level = gray.bits[y * grayStride + x];
                // Only the two extremes decide a pixel: full coverage must be set and none must be
                // clear. Partly covered pixels may go either way in the one-bit image, so they
                // count only towards the area check.
                if (level == 64) {
                    EXPECT_TRUE(set) << x << "," << y;
                }
                if (level == 0) {
                    EXPECT_FALSE(set) << x << "," << y;
                }
                setPixels += set;
                coverage += level;
            }
        }
        // The ink areas agree within a pixel's worth of rounding per edge pixel.
        const long area = (coverage + 32) / 64;
        // The slack grows with the glyph: an area of 40 allows 2 + 10 = 12 pixels of difference,
        // while a full stop of 4 allows 3.
        EXPECT_NEAR(setPixels, area, 2 + area / 4);
    }
}

TEST(GdiGlyphTest, BitmapRowsRunTopDown) {
    FontDc f(-32, FW_NORMAL, "Arial");
    const auto t = f.Get('T', GGO_BITMAP);
    const UINT stride = ((t.gm.gmBlackBoxX + 31) / 32) * 4;
    // Counts the set pixels of a row by shifting each one down to bit 0: for x = 9 that is byte 1
    // shifted right by 6.
    auto rowInk = [&](UINT y) {
        int n = 0;
        for (UINT x = 0; x < t.gm.gmBlackBoxX; ++x) n += (t.bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
        return n;
    };
    EXPECT_GE(rowInk(0), static_cast<int>(t.gm.gmBlackBoxX) - 1);                     // the bar
    // If rows ran bottom-up, the narrow stem would come first and the bar last, and both this
    // check and the one before it would fail.
    EXPECT_LT(rowInk(t.gm.gmBlackBoxY - 1), static_cast<int>(t.gm.gmBlackBoxX) / 3);  // the stem
    // "g" hangs below the base line, "^" floats above it.
    EXPECT_LT(f.Get('g', GGO_BITMAP).gm.gmptGlyphOrigin.y - static_cast<LONG>(f.Get('g', GGO_BITMAP).gm.gmBlackBoxY),
              0);
    EXPECT_GT(f.Get('^', GGO_BITMAP).gm.gmptGlyphOrigin.y - static_cast<LONG>(f.Get('^', GGO_BITMAP).gm.gmBlackBoxY),
              5);
}

TEST(GdiGlyphTest, BlankGlyphHasAUnitBoxAndNoBytes) {
    FontDc f(-16, FW_NORMAL, "Arial");
    for (UINT format : {GGO_BITMAP, GGO_GRAY8_BITMAP}) {
        GLYPHMETRICS gm{};
        // A guard value: the call that offers a one-byte buffer must still return 0 and leave this
        // byte as it is, since a blank glyph has nothing to write.
        u8 byte = 0xAB;
        EXPECT_EQ(GetGlyphOutlineA(f.dc(), ' ', format, &gm, 0, nullptr, &kIdentity), 0u);
        EXPECT_EQ(GetGlyphOutlineA(f.dc(), ' ', format, &gm, 1, &byte, &kIdentity), 0u);
        EXPECT_EQ(byte, 0xAB);
        EXPECT_EQ(gm.gmBlackBoxX, 1u);
        EXPECT_EQ(gm.gmBlackBoxY, 1u);
        EXPECT_EQ(gm.gmptGlyphOrigin.x, 0);
        EXPECT_EQ(gm.gmptGlyphOrigin.y, 0);
        EXPECT_GT(gm.gmCellIncX, 0);
    }
}

TEST(GdiGlyphTest, RefusedRequests) {
    FontDc f(-16, FW_NORMAL, "Arial");
    GLYPHMETRICS gm{};
    std::vector<u8> buffer(4096);
    // The first entry is 2.0, so this matrix asks for doubled width. Nothing but the identity is
    // accepted.
    const MAT2 scaled = {{0, 2}, {0, 0}, {0, 0}, {0, 1}};
    // The exact size is needed for the short buffer case below, which passes one byte less. The
    // check that it exceeds 4 keeps that smaller size well away from 0, which would turn the call
    // into a size query and succeed.
    const DWORD needed = GetGlyphOutlineA(f.dc(), 'W', GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(needed, GDI_ERROR);
    ASSERT_GT(needed, 4u);
    struct Case {
        const char* what;
        HDC dc;
        UINT c;
        UINT format;
        GLYPHMETRICS* gm;
        DWORD size;
        const MAT2* matrix;
    };
    // Each row spoils a single argument of a call that would otherwise work, so a failure points
    // at one check. The bad DC is the address of a local object that no handle names, and 0x141
    // lies above the 255 that a single-byte character can reach.
    const Case cases[] = {
        {"bad dc", reinterpret_cast<HDC>(&buffer), 'W', GGO_BITMAP, &gm, 4096, &kIdentity},
        {"no metrics", f.dc(), 'W', GGO_BITMAP, nullptr, 4096, &kIdentity},
        {"no matrix", f.dc(), 'W', GGO_BITMAP, &gm, 4096, nullptr},
        {"scaled matrix", f.dc(), 'W', GGO_BITMAP, &gm, 4096, &scaled},
        {"other format", f.dc(), 'W', 2, &gm, 4096, &kIdentity},
        {"wide character", f.dc(), 0x141, GGO_BITMAP, &gm, 4096, &kIdentity},
        {"short buffer", f.dc(), 'W', GGO_BITMAP, &gm, needed - 1, &kIdentity},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGlyphOutlineA(c.dc, c.c, c.format, c.gm, c.size, buffer.data(), c.matrix), GDI_ERROR) << c.what;
}

TEST(GdiGlyphTest, Deterministic) {
    FontDc a(-18, FW_BOLD, "Courier New");
    FontDc b(-18, FW_BOLD, "Courier New");
    // Steps through 37 codes from 0 to 252, control characters included. Even those must yield a
    // result and not GDI_ERROR.
    for (UINT c = 0; c < 256; c += 7) {
        for (UINT format : {GGO_BITMAP, GGO_GRAY8_BITMAP}) {
            // The repeat on the same DC shows that an earlier request leaves no trace in the next;
            // the second DC, with a font object of its own, shows that the result depends on the
            // font's description alone.
            const auto first = a.Get(c, format), again = a.Get(c, format), other = b.Get(c, format);
            ASSERT_NE(first.result, GDI_ERROR) << c;
            EXPECT_EQ(first.bits, again.bits) << c;
            EXPECT_EQ(first.bits, other.bits) << c;
            EXPECT_EQ(std::memcmp(&first.gm, &other.gm, sizeof first.gm), 0) << c;
        }
    }
}

TEST(GdiGlyphTest, LargeFontsRender) {
    FontDc f(-128, FW_NORMAL, "Arial");
    const auto m = f.Get('M', GGO_BITMAP);
    ASSERT_NE(m.result, GDI_ERROR);
    // An em of 128 pixels times 0.729 is about 93.3; the 3 pixels of slack cover rounding of the
    // outline to the grid.
    EXPECT_NEAR(static_cast<int>(m.gm.gmBlackBoxY), 93, 3);  // cap height of DejaVu Sans: 0.729 em
}

// ---- metrics records ------------------------------------------------------------------------

TEST(GdiFontTest, OutlineMetricsRecord) {
    FontDc f(-20, FW_BOLD, "Times New Roman");
    const UINT size = GetOutlineTextMetricsA(f.dc(), 0, nullptr);
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
    std::vector<u8> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsA(f.dc(), size, otm), size);
    EXPECT_EQ(otm->otmSize, size);
    const TEXTMETRICA tm = f.Metrics();
    // The embedded text metrics must match a separate GetTextMetricsA call byte for byte, so both
    // have to be filled from the same figures.
    EXPECT_EQ(std::memcmp(&otm->otmTextMetrics, &tm, sizeof tm), 0);
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    EXPECT_GT(otm->otmAscent, 0);
    // Unlike tmDescent, which counts downwards as a positive number, otmDescent is signed and lies
    // below the base line.
    EXPECT_LT(otm->otmDescent, 0);
    EXPECT_GT(otm->otmsCapEmHeight, otm->otmsXHeight);
    // Turns one of the record's name offsets into a string, reading from the buffer, which must
    // therefore stay alive and unresized.
    auto name = [&](LPSTR offset) {
        return std::string(reinterpret_cast<const char*>(buffer.data() + reinterpret_cast<std::uintptr_t>(offset)));
    };
    EXPECT_EQ(name(otm->otmpFamilyName), "DejaVu Serif");
    EXPECT_EQ(name(otm->otmpFaceName), "DejaVu Serif Bold");
    EXPECT_EQ(name(otm->otmpStyleName), "Bold");

    // Room for the record only: no names. Less than the record: failure.
    OUTLINETEXTMETRICA only{};
    // The return value is still the full size with names, not the smaller size handed in, so a
    // caller can tell that there is more to fetch. The name offset stays null because no string
    // was written.
    EXPECT_EQ(GetOutlineTextMetricsA(f.dc(), sizeof only, &only), size);
    EXPECT_EQ(only.otmpFaceName, nullptr);
    EXPECT_EQ(only.otmTextMetrics.tmHeight, tm.tmHeight);
    EXPECT_EQ(GetOutlineTextMetricsA(f.dc(), sizeof only - 1, &only), 0u);
    EXPECT_EQ(GetOutlineTextMetricsA(nullptr, 0, nullptr), 0u);
}

// ---- text --------------------------------------------------------------------------------------

TEST(GdiTextTest, ExtentIsTheSumOfAdvances) {
    FontDc f(-15, FW_NORMAL, "Arial");
    const char* text = "The quick brown fox, 1234 & \xE9t\xE9!";
    LONG sum = 0;
    // The cast to u8 matters where char is signed: 0xE9 would become -23 and then a huge UINT,
    // which GetGlyphOutlineA refuses as a wide character.
    for (const char* p = text; *p; ++p) sum += f.Get(static_cast<u8>(*p), GGO_BITMAP).gm.gmCellIncX;
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(f.dc(), text, static_cast<int>(std::strlen(text)), &size));
    // The extent is the plain sum of whole-pixel advances, with no kerning between pairs. TextOutA
    // moves its pen by the same advances, so measuring and drawing agree.
    EXPECT_EQ(size.cx, sum);
    EXPECT_EQ(size.cy, f.Metrics().tmHeight);
    // The count decides how far the text is read, not the terminator. A count of 0 is valid and
    // gives width 0 with the full line height, while a negative count fails.
    ASSERT_TRUE(GetTextExtentPoint32A(f.dc(), text, 3, &size));
    EXPECT_EQ(size.cx, f.Get('T', GGO_BITMAP).gm.gmCellIncX + f.Get('h', GGO_BITMAP).gm.gmCellIncX +
                           f.Get('e', GGO_BITMAP).gm.gmCellIncX);
    ASSERT_TRUE(GetTextExtentPoint32A(f.dc(), text, 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, f.Metrics().tmHeight);
    EXPECT_FALSE(GetTextExtentPoint32A(f.dc(), text, -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(f.dc(), nullptr, 2, &size));
}

TEST(GdiTextTest, BoldTextIsWider) {
    FontDc regular(-16, FW_NORMAL, "Arial");
    FontDc bold(-16, FW_BOLD, "Arial");
    SIZE r{}, b{};
    ASSERT_TRUE(GetTextExtentPoint32A(regular.dc(), "Weigh-in", 8, &r));
    ASSERT_TRUE(GetTextExtentPoint32A(bold.dc(), "Weigh-in", 8, &b));
    EXPECT_GT(b.cx, r.cx);
}

TEST(GdiTextTest, TextOutDrawsTheGlyphsOn16BitPixels) {
    FontDc f(-14, FW_NORMAL, "Arial");
    HBITMAP bitmap = gdi::CreateBitmapObject(60, 24, 16, true);
    ASSERT_NE(bitmap, nullptr);
    // The DC now holds both the font and this bitmap. The old bitmap is kept so that it can go
    // back before the new one is deleted.
    HGDIOBJ old = SelectObject(f.dc(), bitmap);
    ASSERT_NE(old, nullptr);
    gdi::Surface s = gdi::FindBitmap(bitmap)->GetSurface();
    // Background 0x1234 everywhere.
    for (LONG y = 0; y < s.height; ++y)
        for (LONG x = 0; x < s.width; ++x) gdi::PutPixel(s, x, y, 0x1234);

    // The setters return the previous value, so these two lines also check a new DC's defaults:
    // black text on opaque cells.
    EXPECT_EQ(SetTextColor(f.dc(), RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(f.dc(), TRANSPARENT), OPAQUE);
    ASSERT_TRUE(TextOutA(f.dc(), 3, 2, "Hi", 2));

    // Expected: each glyph's 1-bit image at pen + origin x, top + ascent - origin y.
    const TEXTMETRICA tm = f.Metrics();
    // Builds the wanted picture from the glyph images themselves, so the test needs no stored
    // reference. Transparent mode means that pixels without ink must keep 0x1234.
    std::vector<u32> expected(static_cast<std::size_t>(s.width * s.height), 0x1234);
    // Follows the pen across the text. With an ascent of 13 and an origin y of 10, a glyph's top
    // row lands at 2 + 13 - 10 = 5. Full red in 5-5-5 is 31 << 10 = 0x7C00.
    LONG pen = 3;
    for (char c : std::string("Hi")) {
        const auto g = f.Get(static_cast<u8>(c), GGO_BITMAP);
        const UINT stride = ((g.gm.gmBlackBoxX + 31) / 32) * 4;
        for (UINT y = 0; y < g.gm.gmBlackBoxY; ++y)
            for (UINT x = 0; x < g.gm.gmBlackBoxX; ++x)
                if (g.bits[y * stride + x / 8] & (0x80 >> (x % 8)))
                    expected[static_cast<std::size_t>(
                        (2 + tm.tmAscent - g.gm.gmptGlyphOrigin.y + static_cast<LONG>(y)) * s.width + pen +
                        g.gm.gmptGlyphOrigin.x + static_cast<LONG>(x))] = 0x7C00;
        pen += g.gm.gmCellIncX;
    }
    int ink = 0;
    for (LONG y = 0; y < s.height; ++y) {
        for (LONG x = 0; x < s.width; ++x) {
            ASSERT_EQ(gdi::GetPixel(s, x, y), expected[static_cast<std::size_t>(y * s.width + x)]) << x << "," << y;
            ink += gdi::GetPixel(s, x, y) == 0x7C00;
        }
    }
    // Makes sure the comparison was not passed by two pictures that are both empty.
    EXPECT_GT(ink, 10);

    // The bitmap is bottom-up: the top row of the picture is the last in memory.
    gdi::PutPixel(s, 0, 0, 0xBEEF);
    gdi::Bitmap* b = gdi::FindBitmap(bitmap);
    // Picture row 0 of 24 sits at memory row 23. The pixel is stored low byte first, 0xEF and then
    // 0xBE, so the second byte is shifted up by 8 to rebuild it.
    EXPECT_EQ(b->Bits()[b->Stride() * 23] | (b->Bits()[b->Stride() * 23 + 1] << 8), 0xBEEF);

    SelectObject(f.dc(), old);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiTextTest, OpaqueTextFillsItsCellsAndClips) {
    FontDc f(-12, FW_NORMAL, "Arial");
    // RGBQUAD lists blue, green, red, so {0, 0, 255, 0} is red. All entries but three are black,
    // which leaves index 7 the closest to the text colour; index 200 is an almost white entry that
    // must lose to the exact white at 9.
    std::vector<RGBQUAD> colours(256, RGBQUAD{0, 0, 0, 0});
    colours[7] = {0, 0, 255, 0};      // red
    colours[9] = {255, 255, 255, 0};  // white
    colours[200] = {250, 250, 250, 0};
    HBITMAP bitmap = gdi::CreateBitmapObject(40, 30, 8, false, colours);
    HGDIOBJ old = SelectObject(f.dc(), bitmap);
    gdi::Surface s = gdi::FindBitmap(bitmap)->GetSurface();
    SetTextColor(f.dc(), RGB(250, 10, 10));
    // Opaque by default, on white: cells [-5, -5 + extent) x [20, 20 + height) clipped to the bitmap.
    ASSERT_TRUE(TextOutA(f.dc(), -5, 20, "WWWWWW", 6));
    SIZE extent{};
    GetTextExtentPoint32A(f.dc(), "WWWWWW", 6, &extent);
    for (LONG y = 0; y < s.height; ++y) {
        for (LONG x = 0; x < s.width; ++x) {
            // Two bounds are enough. The cell's left edge at -5 is clipped away, and its bottom
            // lies past the last row, since the em height of 12 alone reaches 20 + 12 = 32 in a
            // bitmap 30 rows high.
            const bool inCell = x < -5 + extent.cx && y >= 20;
            const u32 v = gdi::GetPixel(s, x, y);
            if (!inCell)
                ASSERT_EQ(v, 0u) << x << "," << y;
            else
                ASSERT_TRUE(v == 9 || v == 7) << x << "," << y << " " << v;
        }
    }
    // Fully outside: nothing, no harm.
    EXPECT_TRUE(TextOutA(f.dc(), 1000, -1000, "W", 1));
    EXPECT_TRUE(TextOutA(f.dc(), -1000, 5, "W", 1));
    SelectObject(f.dc(), old);
    DeleteObject(bitmap);
}

TEST(GdiTextTest, ScreenDcMeasuresButKeepsNoPixels) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(screen, "abc", 3, &size));  // the system font
    EXPECT_GT(size.cx, 0);
    // With no font selected, the DC measures with the stock system font, whose line is 16 pixels
    // high.
    EXPECT_EQ(size.cy, 16);
    EXPECT_TRUE(TextOutA(screen, 0, 0, "abc", 3));
    HBITMAP bitmap = gdi::CreateBitmapObject(4, 4, 16, false);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);  // bitmaps go into memory DCs only
    EXPECT_FALSE(DeleteDC(screen));                    // a GetDC DC is released, not deleted
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The first release ended the DC, so its handle no longer counts.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&size)), nullptr);  // no windows yet
    DeleteObject(bitmap);
}

// ---- objects ----------------------------------------------------------------------------------

TEST(GdiObjectTest, SelectionAndDeletion) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(dc);
    HFONT a = CreateFontA(-10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HFONT b = CreateFontA(-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");

    // SelectObject returns what was selected before, which for a new DC is the stock system font.
    // The test goes on to use these return values to follow what each DC holds.
    HGDIOBJ system = SelectObject(dc, a);
    EXPECT_EQ(system, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, b), a);
    EXPECT_EQ(SelectObject(other, b), GetStockObject(SYSTEM_FONT));  // a font may be in several DCs

    // A selected font deleted meanwhile stays usable until the DC lets it go.
    EXPECT_TRUE(DeleteObject(b));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    // The em height of 30 belongs to b, which shows that the DC still measures with the deleted
    // font and has not fallen back to another.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 30);
    EXPECT_EQ(SelectObject(dc, b), nullptr);  // but cannot be selected again
    EXPECT_FALSE(DeleteObject(b));            // nor deleted twice
    // The deleted font's handle is still returned as the previous object. The DC called other
    // keeps holding it, so the font survives this step too.
    EXPECT_EQ(SelectObject(dc, a), b);
    ASSERT_TRUE(GetTextMetricsA(other, &tm));
    EXPECT_TRUE(DeleteDC(other));  // the last holder: b goes now
    EXPECT_EQ(gdi::FindObject(b), nullptr);
    EXPECT_FALSE(DeleteObject(b));
    // A newer font takes b's slot: b names nothing still, and deleting b leaves it alone.
    HFONT c = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // A reused slot must give a different handle value; otherwise the stale b would reach the new
    // font, and the DeleteObject(b) below would destroy it.
    EXPECT_NE(c, b);
    EXPECT_EQ(gdi::FindObject(b), nullptr);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_TRUE(DeleteObject(c));

    // A bitmap belongs to one DC at a time.
    HBITMAP bitmap = gdi::CreateBitmapObject(8, 8, 8, false);
    HDC third = CreateCompatibleDC(nullptr);
    HGDIOBJ mono = SelectObject(dc, bitmap);
    EXPECT_NE(mono, nullptr);
    EXPECT_EQ(SelectObject(third, bitmap), nullptr);
    EXPECT_EQ(SelectObject(dc, mono), bitmap);
    // A fresh DC hands back the same default bitmap that dc started with, so the one-DC rule
    // applies to created bitmaps and not to that shared default.
    EXPECT_EQ(SelectObject(third, bitmap), mono);
    EXPECT_TRUE(DeleteDC(third));
    // Deleting the DC lets go of the bitmap but does not delete it; its owner still has to.
    EXPECT_NE(gdi::FindObject(bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(gdi::FindObject(bitmap), nullptr);
    HBITMAP newer = gdi::CreateBitmapObject(8, 8, 8, false);
    EXPECT_NE(newer, bitmap);
    // The new DC is stored in third within the call itself, so that it can be deleted afterwards.
    // The select must fail although a newer bitmap now exists.
    EXPECT_EQ(SelectObject(third = CreateCompatibleDC(nullptr), bitmap), nullptr) << "a deleted bitmap";
    EXPECT_TRUE(DeleteDC(third));
    EXPECT_TRUE(DeleteObject(newer));

    // Stock objects stay; palettes are not selected this way; bad handles fail.
    EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
    // DeleteObject reports success for a stock object but leaves it in place, so code that deletes
    // whatever it selected does no harm to other users of it.
    EXPECT_NE(gdi::FindObject(GetStockObject(SYSTEM_FONT)), nullptr);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr);
    EXPECT_EQ(SelectObject(dc, &tm), nullptr);
    EXPECT_FALSE(DeleteObject(&tm));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetStockObject(12345), nullptr);
    EXPECT_EQ(SetTextColor(reinterpret_cast<HDC>(&tm), 0), CLR_INVALID);
    // OPAQUE and TRANSPARENT are the valid modes; another value returns 0, which is neither of
    // them.
    EXPECT_EQ(SetBkMode(dc, 3), 0);

    // Deleting a DC hands its selected font back: a is then deleted at once.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_EQ(gdi::FindObject(a), nullptr);
}

// Refuses an empty width, a negative height, a depth of 4 bits and a width of 20000. Row order is
// chosen by the last argument, so a negative height does not mean top-down as it does in a DIB
// header.
TEST(GdiObjectTest, BitmapObjectsRefuseUnusableShapes) {
    EXPECT_EQ(gdi::CreateBitmapObject(0, 4, 8, false), nullptr);
    EXPECT_EQ(gdi::CreateBitmapObject(4, -1, 8, false), nullptr);
    EXPECT_EQ(gdi::CreateBitmapObject(4, 4, 4, false), nullptr);
    EXPECT_EQ(gdi::CreateBitmapObject(20000, 4, 8, false), nullptr);
    HBITMAP b = gdi::CreateBitmapObject(5, 3, 24, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gdi::FindBitmap(b)->Stride(), 16u);  // 15 bytes padded to 4
    DeleteObject(b);
}

// ---- colours and palettes --------------------------------------------------------------------

TEST(GdiColourTest, SystemColoursAreTheClassicScheme) {
    struct Case {
        int index;
        COLORREF colour;
    };
    const Case cases[] = {
        {COLOR_MENU, RGB(192, 192, 192)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_3DDKSHADOW, RGB(0, 0, 0)},
        {COLOR_3DLIGHT, RGB(192, 192, 192)},
        {COLOR_BACKGROUND, RGB(0, 128, 128)},
        {COLOR_INFOBK, RGB(255, 255, 225)},
        {-1, 0},
        {25, 0},
    };
    // Indices outside the table, such as -1 and 25, give 0, which cannot be told apart from a
    // system colour that really is black.
    for (const Case& c : cases) EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
    // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201.
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(GdiColourTest, SystemAndDefaultPalettes) {
    HDC screen = GetDC(nullptr);
    PALETTEENTRY all[256];
    // Fills the array with a pattern first, so that an entry the call skips, or a flags byte it
    // leaves unset, fails the comparisons below.
    std::memset(all, 0x55, sizeof all);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, nullptr), 256u);
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, all), 256u);
    auto same = [](const PALETTEENTRY& e, BYTE r, BYTE g, BYTE b) {
        return e.peRed == r && e.peGreen == g && e.peBlue == b && e.peFlags == 0;
    };
    EXPECT_TRUE(same(all[0], 0, 0, 0));
    EXPECT_TRUE(same(all[1], 128, 0, 0));
    EXPECT_TRUE(same(all[7], 192, 192, 192));
    EXPECT_TRUE(same(all[8], 192, 220, 192));
    EXPECT_TRUE(same(all[9], 166, 202, 240));
    EXPECT_TRUE(same(all[100], 0, 0, 0));
    EXPECT_TRUE(same(all[246], 255, 251, 240));
    EXPECT_TRUE(same(all[248], 128, 128, 128));
    EXPECT_TRUE(same(all[255], 255, 255, 255));
    PALETTEENTRY tail[20];
    // The range is cut at the end of the table: from 246 there are 256 - 246 = 10 entries left,
    // though 20 were asked for. A start of 256 leaves none.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 246, 20, tail), 10u);
    EXPECT_TRUE(same(tail[9], 255, 255, 255));
    EXPECT_EQ(GetSystemPaletteEntries(screen, 256, 1, tail), 0u);
    ReleaseDC(nullptr, screen);

    auto palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 20u);
    PALETTEENTRY stock[256] = {};
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, stock), 20u);
    // The default palette is the system palette's two ends put together: its entries 0 to 9 are
    // system 0 to 9, and its entries 10 to 19 are system 246 to 255.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(std::memcmp(&stock[i], &all[i], sizeof(PALETTEENTRY)), 0) << i;
        EXPECT_EQ(std::memcmp(&stock[10 + i], &all[246 + i], sizeof(PALETTEENTRY)), 0) << i;
    }
    EXPECT_TRUE(same(stock[255], 0, 0, 0));  // a cleared buffer stays clear past the 20 entries
    EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(GetStockObject(SYSTEM_FONT)), 0, 1, stock), 0u);
}

TEST(GdiColourTest, PixelValuesPerDepth) {
    // The reds are 0, 200, 255 and 255. For 250 the last two tie at a distance of 5, and the lower
    // index 2 wins; for 190 entry 1 is 10 away and entry 2 is 65 away.
    std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}};
    gdi::Surface s8;
    s8.bitsPerPixel = 8;
    s8.colours = table.data();
    s8.colourCount = 4;
    EXPECT_EQ(gdi::PixelValue(s8, RGB(250, 0, 0)), 2u);  // nearest, lower index on a tie
    EXPECT_EQ(gdi::PixelValue(s8, RGB(190, 0, 0)), 1u);
    gdi::Surface s16;
    s16.bitsPerPixel = 16;
    // Each channel loses its low three bits: 255 becomes 31, 128 becomes 16 and 8 becomes 1,
    // packed with red on top.
    EXPECT_EQ(gdi::PixelValue(s16, RGB(255, 128, 8)), (31u << 10) | (16u << 5) | 1u);
    gdi::Surface s32;
    s32.bitsPerPixel = 32;
    // A 32-bit pixel has red in the high byte, the reverse of a COLORREF, so the value is not
    // simply passed through.
    EXPECT_EQ(gdi::PixelValue(s32, RGB(1, 2, 3)), 0x010203u);
    gdi::Surface s1;
    s1.bitsPerPixel = 1;
    EXPECT_EQ(gdi::PixelValue(s1, RGB(200, 200, 200)), 1u);
    EXPECT_EQ(gdi::PixelValue(s1, RGB(20, 20, 20)), 0u);
}

TEST(GdiTextTest, OpaqueCellsTakeTheBackgroundColour) {
    FontDc f(-14, FW_NORMAL, "Arial");
    HBITMAP bitmap = gdi::CreateBitmapObject(40, 24, 16, true);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(SelectObject(f.dc(), bitmap), nullptr);
    gdi::Surface s = gdi::FindBitmap(bitmap)->GetSurface();
    for (LONG y = 0; y < s.height; ++y)
        for (LONG x = 0; x < s.width; ++x) gdi::PutPixel(s, x, y, 0x1234);

    EXPECT_EQ(SetBkColor(f.dc(), RGB(0, 255, 0)), RGB(255, 255, 255));
    // The second call sets the same colour again just to read it back, since the setter returns
    // the value in force before it.
    EXPECT_EQ(SetBkColor(f.dc(), RGB(0, 255, 0)), RGB(0, 255, 0));
    ASSERT_TRUE(TextOutA(f.dc(), 2, 1, " ", 1));  // a space: only the cell fill shows
    // Full green in 5-5-5 is 31 << 5 = 0x03E0. The pixel tested is the cell's top left corner,
    // exactly where TextOutA was told to start.
    EXPECT_EQ(gdi::GetPixel(s, 2, 1), 0x03E0u);
    EXPECT_EQ(gdi::GetPixel(s, 1, 1), 0x1234u);  // outside the cell
    EXPECT_EQ(SetBkColor(nullptr, RGB(1, 2, 3)), CLR_INVALID);
}
