/*
 * Checks the software bitmap blits, plain and stretched, by drawing small bitmaps of known values
 * onto a guarded canvas and comparing the pixels left there. Expected results come either from
 * hand-worked tables or, for clipping, from a second draw of the same bitmap on a canvas large
 * enough that nothing is cut. Source values mostly start at 1, so that the canvas background 0
 * marks a pixel nobody drew. The last tests call the two rectangle clippers directly, which pins
 * the arithmetic apart from the pixel loops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/gfxpalette.h"
#include "gfx/software/sw2d.h"
#include "gfx/software/sw2d_fixture.h"

using sw2dtest::BitmapPtr;
using sw2dtest::Canvas;
using sw2dtest::MakeBitmap;
using Picture = std::vector<std::string>;

namespace {

// A palette of three sets: id 0 with a remap and a blend table, id 7 with a
// remap table, id 9 with another blend table.
struct PaletteTables {
    // The palette holds raw pointers into the four vectors, so they must not be resized once this
    // has run, and a copy of the object would still point into the original. Each table has its
    // own formula, so a result tells which table was used.
    PaletteTables() : remap0(256), remap7(256), blend0(65536), blend9(65536) {
        for (u32 i = 0; i < 256; ++i) {
            remap0[i] = static_cast<u8>(i + 50);
            // The cast wraps at 256, so 200 maps to 44; the tests only feed in 0 to 3, which give
            // 100 to 103.
            remap7[i] = static_cast<u8>(i + 100);
        }
        for (u32 i = 0; i < 65536; ++i) {
            // A blend table is indexed by source << 8 | destination. Source 2 over background 9 is
            // entry 521: blend0 gives 2 * 3 + 9 = 15, blend9 gives 2 + 9 * 2 = 20.
            const u32 src = i >> 8;
            const u32 dst = i & 0xFF;
            blend0[i] = static_cast<u8>(src * 3 + dst);
            blend9[i] = static_cast<u8>(src + dst * 2);
        }
        palette.setCount = 3;
        palette.sets[0].id = 0;
        palette.sets[0].remap = remap0.data();
        palette.sets[0].translucencyTable = blend0.data();
        palette.sets[1].id = 7;
        // Set 7 gets no blend table and set 9 no remap. The case that falls back to an opaque copy
        // and the one that blends unremapped values depend on these gaps.
        palette.sets[1].remap = remap7.data();
        palette.sets[2].id = 9;
        palette.sets[2].translucencyTable = blend9.data();
    }
    std::vector<u8> remap0;
    std::vector<u8> remap7;
    std::vector<u8> blend0;
    std::vector<u8> blend9;
    GFXPalette palette;
};

// Reads one row back across the surface's width, leaving out the row padding, so that it can be
// compared with a list of values.
std::vector<u8> Row(const Canvas& c, i32 y = 0) {
    std::vector<u8> out;
    for (i32 x = 0; x < c.s()->width; ++x) out.push_back(c.At(x, y));
    return out;
}

}  // namespace

// The copy loop by draw kind (flags & 0x37) and palette index, plain and
// stretched: the same five loops in both forms.
TEST(Soft2DBitmap, DrawKindsAndPaletteMatching) {
    struct Case {
        const char* name;
        u32 flags;
        i32 paletteIndex;
        bool withPalette;
        std::vector<u8> want;
    };
    // The source row is 0, 1, 2, 3 over a background of 9, so a skipped pixel shows as 9. Index -1
    // means no remap, yet blending then still takes the first set's table: 1 * 3 + 9 = 12. Flags
    // 0x41 & 0x37 leave 1, the transparent kind. With set 9 the source value 0 gives 18 and not 9,
    // which proves that blending does not skip zeros; the first set's table could not show it, as
    // 0 * 3 + 9 is also 9.
    const std::vector<Case> cases = {
        {"opaque: no palette index, no remap", 0, -1, true, {0, 1, 2, 3}},
        {"opaque, other kind bits", 2, -1, true, {0, 1, 2, 3}},
        {"opaque through set 7's remap", 0, 7, true, {100, 101, 102, 103}},
        {"an index no set has: the first set's remap", 0, 3, true, {50, 51, 52, 53}},
        {"transparent", 1, -1, true, {9, 1, 2, 3}},
        {"transparent, bits outside the kind mask", 0x41, -1, true, {9, 1, 2, 3}},
        {"transparent through the remap", 1, 7, true, {9, 101, 102, 103}},
        {"blended with the first set's table", 4, -1, true, {9, 12, 15, 18}},
        {"blended with set 9's table", 5, 9, true, {18, 19, 20, 21}},
        {"blended, but the set has no blend table: opaque", 4, 7, true, {100, 101, 102, 103}},
        {"no palette: no remap", 0, 7, false, {0, 1, 2, 3}},
        {"no palette: no blending", 4, -1, false, {0, 1, 2, 3}},
    };
    // The surface keeps the palette pointer it is given, so the tables are declared outside the
    // loops and outlive each canvas.
    PaletteTables tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr bitmap = MakeBitmap({{0, 1, 2, 3}}, c.flags, c.paletteIndex);
        for (int stretched = 0; stretched < 2; ++stretched) {
            // A new canvas for each form: blending reads the destination, so pixels left by the
            // plain draw would change the stretched result.
            Canvas canvas(4, 1, 9);
            if (c.withPalette) canvas.s()->SetPalette(&tables.palette, 0, 256, false);
            const GFXPoint at{0, 0};
            if (stretched != 0) {
                // Four pixels to four is a step of exactly 1, so the stretch must give the same
                // row as the plain copy.
                const GFXSize size{4, 1};
                SoftStretchBitmap(canvas.s(), bitmap.get(), &at, &size, 0);
            } else {
                SoftDrawBitmap(canvas.s(), bitmap.get(), &at, 0);
            }
            EXPECT_EQ(Row(canvas), c.want) << (stretched != 0 ? "stretched" : "plain");
        }
    }
}

TEST(Soft2DBitmap, Orientations) {
    // Bit 0 of the orientation mirrors left to right and bit 1 turns the bitmap upside down; 3
    // does both. The block stays at the same place in all four, since only the reading order of
    // the source changes.
    const Picture want[4] = {
        {".....", ".123.", ".456.", "....."},
        {".....", ".321.", ".654.", "....."},
        {".....", ".456.", ".123.", "....."},
        {".....", ".654.", ".321.", "....."},
    };
    BitmapPtr bitmap = MakeBitmap({{1, 2, 3}, {4, 5, 6}});
    for (u32 orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        const GFXPoint at{1, 1};
        Canvas plain(5, 4);
        SoftDrawBitmap(plain.s(), bitmap.get(), &at, orientation);
        EXPECT_EQ(plain.Picture(), want[orientation]);
        EXPECT_EQ(plain.s()->lastRect.left, 1);
        EXPECT_EQ(plain.s()->lastRect.top, 1);
        // The edges are inclusive: a width of 3 from column 1 ends at 1 + 3 - 1 = 3.
        EXPECT_EQ(plain.s()->lastRect.right, 3);
        EXPECT_EQ(plain.s()->lastRect.bottom, 2);

        Canvas stretched(5, 4);
        const GFXSize size{3, 2};
        SoftStretchBitmap(stretched.s(), bitmap.get(), &at, &size, orientation);
        EXPECT_EQ(stretched.Picture(), want[orientation]);
    }
}

// A blit cut by the clip rectangle starts that many pixels further into the
// source, or that many from the source's other end when mirrored.
TEST(Soft2DBitmap, ClipSkipsWithAndWithoutMirror) {
    BitmapPtr bitmap = MakeBitmap({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    struct Case {
        i32 x;
        u32 orientation;
        std::vector<u8> want;
    };
    // At x = -5 the first five pixels of the drawn row are lost. Unmirrored these are 1 to 5, so 6
    // comes first; mirrored the row reads 10 down to 1, so 10 to 6 are lost and 5 comes first. At
    // x = 3 the cut is on the right, and only five pixels fit in columns 3 to 7.
    const Case cases[] = {
        {-5, 0, {6, 7, 8, 9, 10, 0, 0, 0}},
        {-5, 1, {5, 4, 3, 2, 1, 0, 0, 0}},
        {3, 0, {0, 0, 0, 1, 2, 3, 4, 5}},
        {3, 1, {0, 0, 0, 10, 9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.orientation));
        Canvas canvas(8, 1);
        const GFXPoint at{c.x, 0};
        SoftDrawBitmap(canvas.s(), bitmap.get(), &at, c.orientation);
        EXPECT_EQ(Row(canvas), c.want);
        // A plain draw records the visible part: for x = -5 that is columns 0 to 4, for x = 3
        // columns 3 to 7. A stretch records its whole destination instead.
        EXPECT_EQ(canvas.s()->lastRect.left, std::max(c.x, 0));
        EXPECT_EQ(canvas.s()->lastRect.right, std::min(c.x + 9, 7));
    }
}

// Clipping never changes a visible pixel: for every orientation and place,
// a part of a bitmap drawn against a clip rectangle shows exactly what the
// unclipped draw shows inside it, and nothing outside it.
TEST(Soft2DBitmap, ClippedDrawShowsTheUnclippedDrawInsideTheClip) {
    std::vector<std::vector<u8>> rows(5, std::vector<u8>(7));
    for (int y = 0; y < 5; ++y) {
        // Values run from 1 to 35 without a repeat, so a pixel taken from the wrong row or column
        // cannot match by chance, and none equals the background 0.
        for (int x = 0; x < 7; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<u8>(1 + x + 7 * y);
    }
    BitmapPtr bitmap = MakeBitmap(rows);
    const GFXRect source{1, 1, 5, 3};
    const GFXRect clip{2, 1, 9, 7};
    for (u32 orientation = 0; orientation < 4; ++orientation) {
        // The 5 x 3 part starts wholly above and left of the clip rectangle (at -7 it ends at
        // column -3) and finishes wholly below and right of it, so each edge and corner is crossed
        // on the way.
        for (i32 y = -5; y <= 11; ++y) {
            for (i32 x = -7; x <= 13; ++x) {
                Canvas small(12, 10);
                small.s()->clipRect = clip;
                const GFXPoint at{x, y};
                SoftDrawBitmapRect(small.s(), bitmap.get(), &source, &at, orientation);
                Canvas big(40, 40);
                // The shift by 14 keeps the reference draw whole: columns run from 7 to at most 31
                // and rows from 9 to at most 27, all inside 40 x 40.
                const GFXPoint bigAt{x + 14, y + 14};
                SoftDrawBitmapRect(big.s(), bitmap.get(), &source, &bigAt, orientation);
                for (i32 py = 0; py < 10; ++py) {
                    for (i32 px = 0; px < 12; ++px) {
                        const bool inClip = px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom;
                        ASSERT_EQ(small.At(px, py), inClip ? big.At(px + 14, py + 14) : 0)
                            << "orientation " << orientation << " at " << x << "," << y << " pixel " << px << ","
                            << py;
                    }
                }
                // The pixel comparison sees only the image; the guards catch writes into the
                // padding or the spare rows.
                ASSERT_TRUE(small.GuardsIntact());
            }
        }
    }
}

// With clipping off the source rectangle is still cut to the bitmap (the
// destination moving with it) and the destination to the surface.
TEST(Soft2DBitmap, ClippingOffStillKeepsToTheBitmapAndTheSurface) {
    BitmapPtr bitmap = MakeBitmap({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}, {4, 5, 6, 7}});
    Canvas canvas(12, 12);
    canvas.s()->flags = 0;
    canvas.s()->clipRect = GFXRect{0, 0, 1, 1};  // not used with clipping off
    // The rectangle begins 2 columns left of the bitmap and 1 row above it. Cutting it to the
    // bitmap moves the destination from 3,3 to 5,4 and leaves 4 x 3 pixels, hence the last
    // rectangle 5,4 to 8,6.
    const GFXRect beyond{-2, -1, 5, 2};
    const GFXPoint at{3, 3};
    SoftDrawBitmapRect(canvas.s(), bitmap.get(), &beyond, &at, 0);
    EXPECT_EQ(canvas.Picture(), (Picture{"............", "............", "............", "............",
                                         ".....1234...", ".....5678...", ".....9123...", "............",
                                         "............", "............", "............", "............"}));
    EXPECT_EQ(canvas.s()->lastRect.left, 5);
    EXPECT_EQ(canvas.s()->lastRect.top, 4);
    EXPECT_EQ(canvas.s()->lastRect.right, 8);
    EXPECT_EQ(canvas.s()->lastRect.bottom, 6);

    Canvas corners(12, 12);
    corners.s()->flags = 0;
    const GFXPoint topLeft{-2, -2};
    const GFXPoint bottomRight{10, 10};
    SoftDrawBitmap(corners.s(), bitmap.get(), &topLeft, 0);
    SoftDrawBitmap(corners.s(), bitmap.get(), &bottomRight, 0);
    const GFXPoint stretchAt{-6, 9};
    const GFXSize stretchSize{9, 9};
    // This stretch covers columns -6 to 2 and rows 9 to 17, hanging over the left and bottom
    // edges. It misses the four pixels read below, so only the guard check speaks for it.
    SoftStretchBitmap(corners.s(), bitmap.get(), &stretchAt, &stretchSize, 3);
    EXPECT_TRUE(corners.GuardsIntact());
    // With the bitmap at -2,-2, surface pixel 0,0 shows source pixel 2,2, which is 2, and 1,1
    // shows 3,3, which is 7.
    EXPECT_EQ(corners.At(0, 0), 2);
    EXPECT_EQ(corners.At(1, 1), 7);
    EXPECT_EQ(corners.At(10, 10), 1);
    EXPECT_EQ(corners.At(11, 11), 6);
}

// The stretched loops step through the source by source size / destination
// size, a quotient and a 32-bit fraction, from 0.
TEST(Soft2DStretch, StepsTable) {
    struct Case {
        i32 sourceSize;
        i32 destSize;
        std::vector<int> columns;
    };
    // Each list gives the source column for each destination pixel, the whole part of the running
    // position. For 3 to 5 the step is 0.6, and 0, 0.6, 1.2, 1.8, 2.4 give 0, 0, 1, 1, 2.
    const Case cases[] = {
        {3, 5, {0, 0, 1, 1, 2}},
        {3, 7, {0, 0, 0, 1, 1, 2, 2}},
        {4, 2, {0, 2}},
        {2, 4, {0, 0, 1, 1}},
        {5, 3, {0, 1, 3}},
        {1, 3, {0, 0, 0}},
        {2, 6, {0, 0, 0, 0, 1, 1}},  // 1/3 cut to 32 bits: three steps stay short of 1
        {6, 6, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceSize) + " to " + std::to_string(c.destSize));
        std::vector<u8> values;
        for (i32 i = 0; i < c.sourceSize; ++i) values.push_back(static_cast<u8>(i + 1));
        std::vector<std::vector<u8>> column;
        for (u8 v : values) column.push_back({v});
        BitmapPtr across = MakeBitmap({values});
        BitmapPtr down = MakeBitmap(column);
        for (u32 mirror = 0; mirror < 2; ++mirror) {
            std::vector<u8> want;
            for (int col : c.columns) want.push_back(static_cast<u8>(col + 1));
            // For 3 to 5 the row 1, 1, 2, 2, 3 becomes 3, 2, 2, 1, 1. Stepping down from the last
            // column by 0.6 would give 3, 3, 2, 2, 1 instead, so the mirrored loop must keep the
            // unmirrored steps and reverse where they land.
            if (mirror != 0) std::reverse(want.begin(), want.end());  // the exact mirror image

            Canvas wide(c.destSize, 1);
            const GFXPoint at{0, 0};
            const GFXSize wideSize{c.destSize, 1};
            SoftStretchBitmap(wide.s(), across.get(), &at, &wideSize, mirror);
            EXPECT_EQ(Row(wide), want) << "across, mirror " << mirror;

            Canvas tall(1, c.destSize);
            const GFXSize tallSize{1, c.destSize};
            // Upside down is bit 1, so the 0 or 1 of the loop is doubled to turn the column over.
            SoftStretchBitmap(tall.s(), down.get(), &at, &tallSize, mirror * 2);
            std::vector<u8> got;
            for (i32 y = 0; y < c.destSize; ++y) got.push_back(tall.At(0, y));
            EXPECT_EQ(got, want) << "down, upside down " << mirror;
        }
    }
}

// A clipped stretch continues the steps of the unclipped one: what shows
// inside the clip is what the unclipped stretch shows there.
TEST(Soft2DStretch, ClippedStretchShowsTheUnclippedStretchInsideTheClip) {
    std::vector<std::vector<u8>> rows(3, std::vector<u8>(5));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<u8>(1 + x + 5 * y);
    }
    BitmapPtr bitmap = MakeBitmap(rows);
    const GFXRect clip{2, 1, 9, 7};
    // The 5 x 3 source is enlarged both ways, shrunk both ways, copied at its own size, and
    // widened much more than it is heightened, so the two axes cannot share a step unnoticed.
    const GFXSize sizes[] = {{9, 7}, {3, 2}, {5, 3}, {13, 4}};
    for (const GFXSize& size : sizes) {
        for (u32 flags = 0; flags < 4; ++flags) {
            for (i32 y = -7; y <= 10; ++y) {
                for (i32 x = -12; x <= 12; ++x) {
                    Canvas small(12, 10);
                    small.s()->clipRect = clip;
                    const GFXPoint at{x, y};
                    SoftStretchBitmap(small.s(), bitmap.get(), &at, &size, flags);
                    Canvas big(40, 40);
                    // The widest stretch, 13 pixels, starts between columns 2 and 26 here and so
                    // ends at column 38 at the latest; the reference is not cut.
                    const GFXPoint bigAt{x + 14, y + 14};
                    SoftStretchBitmap(big.s(), bitmap.get(), &bigAt, &size, flags);
                    for (i32 py = 0; py < 10; ++py) {
                        for (i32 px = 0; px < 12; ++px) {
                            const bool inClip =
                                px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom;
                            ASSERT_EQ(small.At(px, py), inClip ? big.At(px + 14, py + 14) : 0)
                                << size.width << "x" << size.height << " flags " << flags << " at " << x << ","
                                << y << " pixel " << px << "," << py;
                        }
                    }
                }
            }
        }
    }
}

TEST(Soft2DStretch, LastRectangleAndEmptySizes) {
    BitmapPtr bitmap = MakeBitmap({{1, 2}, {3, 4}});
    Canvas canvas(8, 8);
    const GFXPoint at{-3, 2};
    const GFXSize size{6, 4};
    // Rows step by 2/4, which is exact in binary, so rows 0, 0, 1, 1 of the source fill canvas
    // rows 2 to 5.
    SoftStretchBitmap(canvas.s(), bitmap.get(), &at, &size, 0);
    // The whole destination, not its visible part.
    EXPECT_EQ(canvas.s()->lastRect.left, -3);
    EXPECT_EQ(canvas.s()->lastRect.top, 2);
    EXPECT_EQ(canvas.s()->lastRect.right, 2);
    EXPECT_EQ(canvas.s()->lastRect.bottom, 5);
    // Columns step by 2/6 with the fraction cut to 32 bits, so the third step
    // still lands on column 0: the visible columns 3..5 of the stretch show
    // columns 0, 1, 1.
    EXPECT_EQ(canvas.Picture(), (Picture{"........", "........", "122.....", "122.....", "344.....", "344.....",
                                         "........", "........"}));

    // A destination without width or height draws nothing.
    const Picture before = canvas.Picture();
    // A negative width counts as empty too. Only the pixels are compared afterwards, so the last
    // rectangle is left open here.
    for (GFXSize empty : {GFXSize{0, 4}, GFXSize{4, 0}, GFXSize{-2, 3}}) {
        const GFXPoint origin{0, 0};
        SoftStretchBitmap(canvas.s(), bitmap.get(), &origin, &empty, 0);
    }
    EXPECT_EQ(canvas.Picture(), before);
}

TEST(Soft2DClip, ClipBlitRectsTable) {
    struct Case {
        const char* name;
        GFXRect dest, clip, source, bounds;
        bool visible;
        GFXRect wantDest, wantSource;
    };
    // One destination pixel stands for one source pixel, so what is cut from one rectangle comes
    // off the same side of the other. In the second case the right edge drops from 13 to 10 and
    // the bottom from 7 to 5, so the source ends at 9 - 3 = 6 and 3 - 2 = 1. In the third the
    // source bounds do the cutting and the destination follows.
    const Case cases[] = {
        {"cut on the left by the clip", {-3, 2, 6, 5}, {0, 0, 10, 10}, {0, 0, 9, 3}, {0, 0, 9, 9}, true,
         {0, 2, 6, 5}, {3, 0, 9, 3}},
        {"cut on the right and bottom by the clip", {4, 4, 13, 7}, {0, 0, 10, 5}, {0, 0, 9, 3}, {0, 0, 9, 9}, true,
         {4, 4, 10, 5}, {0, 0, 6, 1}},
        {"source beyond its bounds", {0, 0, 9, 9}, {0, 0, 20, 20}, {-2, -1, 7, 8}, {0, 0, 5, 5}, true,
         {2, 1, 7, 6}, {0, 0, 5, 5}},
        {"wholly outside the clip", {12, 0, 15, 3}, {0, 0, 10, 10}, {0, 0, 3, 3}, {0, 0, 9, 9}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipper changes both rectangles in place, so it works on copies; after a false
        // result their contents are not checked.
        GFXRect d = c.dest;
        GFXRect s = c.source;
        ASSERT_EQ(ClipBlitRects(&d, &c.clip, &s, &c.bounds), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ((std::vector<i32>{d.left, d.top, d.right, d.bottom}),
                  (std::vector<i32>{c.wantDest.left, c.wantDest.top, c.wantDest.right, c.wantDest.bottom}));
        EXPECT_EQ((std::vector<i32>{s.left, s.top, s.right, s.bottom}),
                  (std::vector<i32>{c.wantSource.left, c.wantSource.top, c.wantSource.right, c.wantSource.bottom}));
    }
}

TEST(Soft2DClip, ClipStretchRectsTable) {
    struct Case {
        const char* name;
        GFXRect source, dest, clip;
        u32 mirror;
        bool visible;
        GFXRect wantSource, wantDest;
        // Destination pixels cut at the end where the loop starts, which it must step over to keep
        // the fraction of the unclipped stretch.
        i32 skipX, skipY;
    };
    // Ten source columns over 20 pixels: cutting 5 on the left is worth 2.5 columns, rounded down
    // to 2, and the skip of 5 restores the exact position. Mirrored, the same cut comes off the
    // source's right end, 9 - 2 = 7, and the skip is 0. In the vertical cases 18 rows show 10: the
    // 3 cut at the top are worth 1 and the 5 at the bottom 2, so the source is 1 to 7, or 2 to 8
    // with a skip of 5 when upside down.
    const Case cases[] = {
        {"left cut", {0, 0, 9, 9}, {-5, 0, 14, 19}, {0, 0, 100, 100}, 0, true, {2, 0, 9, 9}, {0, 0, 14, 19}, 5, 0},
        {"left cut, mirrored: the loop starts on the right", {0, 0, 9, 9}, {-5, 0, 14, 19}, {0, 0, 100, 100}, 1,
         true, {0, 0, 7, 9}, {0, 0, 14, 19}, 0, 0},
        {"top and bottom cut", {0, 0, 9, 9}, {0, -3, 9, 14}, {0, 0, 9, 9}, 0, true, {0, 1, 9, 7}, {0, 0, 9, 9}, 0, 3},
        {"top and bottom cut, upside down", {0, 0, 9, 9}, {0, -3, 9, 14}, {0, 0, 9, 9}, 2, true, {0, 2, 9, 8},
         {0, 0, 9, 9}, 0, 5},
        {"outside", {0, 0, 9, 9}, {20, 0, 29, 9}, {0, 0, 9, 9}, 0, false, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXRect s = c.source;
        GFXRect d = c.dest;
        // Starting from -1, which no case expects, shows up a skip that was not written even where
        // 0 is wanted.
        i32 skipX = -1;
        i32 skipY = -1;
        ASSERT_EQ(ClipStretchRects(&s, &d, &c.clip, &skipX, &skipY, c.mirror), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ((std::vector<i32>{s.left, s.top, s.right, s.bottom}),
                  (std::vector<i32>{c.wantSource.left, c.wantSource.top, c.wantSource.right, c.wantSource.bottom}));
        EXPECT_EQ((std::vector<i32>{d.left, d.top, d.right, d.bottom}),
                  (std::vector<i32>{c.wantDest.left, c.wantDest.top, c.wantDest.right, c.wantDest.bottom}));
        EXPECT_EQ(skipX, c.skipX);
        EXPECT_EQ(skipY, c.skipY);
    }
}
