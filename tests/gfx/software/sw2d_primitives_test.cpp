#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/software/sw2d.h"
#include "gfx/surface.h"
#include "gfx/software/sw2d_fixture.h"

using sw2dtest::Canvas;
using Picture = std::vector<std::string>;

namespace {

struct LineCase {
    const char* name;
    GFXPoint from;
    GFXPoint to;
    Picture expected;  // 8 x 6
};

}  // namespace

// Exact pixels of lines in every direction: one run per row from the upper
// end, the longer runs where the half-step fraction carries, a steep line one
// pixel per row moving a column where it carries.
TEST(Soft2DLine, TableOfExactPixels) {
    const std::vector<LineCase> cases = {
        {"horizontal", {1, 1}, {6, 1}, {"........", ".######.", "........", "........", "........", "........"}},
        {"horizontal leftwards", {6, 1}, {1, 1}, {"........", ".######.", "........", "........", "........", "........"}},
        {"vertical", {2, 0}, {2, 4}, {"..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "........"}},
        {"diagonal", {0, 0}, {5, 5}, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}},
        {"shallow, extra pixel last", {0, 0}, {6, 2}, {"##......", "..##....", "....###.", "........", "........", "........"}},
        {"shallow, drawn upwards", {6, 2}, {0, 0}, {"##......", "..##....", "....###.", "........", "........", "........"}},
        {"shallow leftwards", {6, 0}, {0, 2}, {".....##.", "...##...", "###.....", "........", "........", "........"}},
        {"even runs", {0, 5}, {7, 4}, {"........", "........", "........", "........", "....####", "####...."}},
        {"steep", {1, 0}, {2, 5}, {".#......", ".#......", ".#......", "..#.....", "..#.....", "..#....."}},
        {"steep leftwards", {5, 0}, {3, 4}, {".....#..", ".....#..", "....#...", "...#....", "...#....", "........"}},
        {"one point", {3, 3}, {3, 3}, {"........", "........", "........", "...#....", "........", "........"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 6);
        SoftDrawLine(canvas.s(), &c.from, &c.to, 1);
        Picture got = canvas.Picture();
        for (std::string& row : got) {
            for (char& ch : row) ch = ch == '.' ? '.' : '#';
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(canvas.GuardsIntact());
        const GFXRect& last = canvas.s()->lastRect;
        EXPECT_EQ(last.left, std::min(c.from.x, c.to.x));
        EXPECT_EQ(last.top, std::min(c.from.y, c.to.y));
        EXPECT_EQ(last.right, std::max(c.from.x, c.to.x));
        EXPECT_EQ(last.bottom, std::max(c.from.y, c.to.y));
    }
}

TEST(Soft2DLine, ClippedToTheClipRectangleWhileClippingIsOn) {
    Canvas canvas(8, 8);
    canvas.s()->clipRect = GFXRect{2, 1, 5, 4};
    const GFXPoint a{0, 0};
    const GFXPoint b{7, 7};
    SoftDrawLine(canvas.s(), &a, &b, 1);
    EXPECT_EQ(canvas.Picture(), (Picture{"........", "........", "..1.....", "...1....", "....1...", "........",
                                         "........", "........"}));
    // The last-drawn rectangle is the clipped line's box.
    EXPECT_EQ(canvas.s()->lastRect.left, 2);
    EXPECT_EQ(canvas.s()->lastRect.top, 2);
    EXPECT_EQ(canvas.s()->lastRect.right, 4);
    EXPECT_EQ(canvas.s()->lastRect.bottom, 4);

    // A line that misses the clip rectangle draws nothing and leaves the
    // last-drawn rectangle.
    const GFXPoint c{6, 0};
    const GFXPoint d{7, 7};
    SoftDrawLine(canvas.s(), &c, &d, 2);
    EXPECT_EQ(canvas.s()->lastRect.left, 2);
    EXPECT_EQ(canvas.Picture()[6], "........");
}

// With clipping off a line is not clipped, but only its pixels on the surface
// are written: they are exactly those the same line leaves on a surface large
// enough to hold it, however far its ends lie.
TEST(Soft2DLine, ClippingOffWritesOnlyTheSurfacePartOfTheWholeLine) {
    struct Case {
        GFXPoint from;
        GFXPoint to;
    };
    const Case cases[] = {
        {{-50, -300}, {20, 20}},   // steep, starts far above
        {{-300, -20}, {300, 20}},  // shallow, starts above and left
        {{70, -50}, {-90, 110}},   // leftwards through the surface
        {{5, -7}, {5, 40}},        // vertical, past both ends
        {{-100, 3}, {200, 3}},     // horizontal, past both sides
    };
    constexpr i32 kOffset = 320;  // where the small surface lies on the big one
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y));
        Canvas small(32, 16);
        small.s()->flags = 0;
        small.s()->clipRect = GFXRect{10, 10, 12, 12};  // not used with clipping off
        SoftDrawLine(small.s(), &c.from, &c.to, 1);
        EXPECT_TRUE(small.GuardsIntact());

        Canvas big(700, 700);
        big.s()->clipRect = GFXRect{0, 0, 699, 699};
        const GFXPoint a{c.from.x + kOffset, c.from.y + kOffset};
        const GFXPoint b{c.to.x + kOffset, c.to.y + kOffset};
        SoftDrawLine(big.s(), &a, &b, 1);
        int lit = 0;
        for (i32 y = 0; y < 16; ++y) {
            for (i32 x = 0; x < 32; ++x) {
                ASSERT_EQ(small.At(x, y), big.At(x + kOffset, y + kOffset)) << x << "," << y;
                lit += small.At(x, y);
            }
        }
        EXPECT_GT(lit, 0);
    }

    // Ends billions of pixels apart: still only the surface is walked.
    Canvas canvas(16, 8);
    canvas.s()->flags = 0;
    const GFXPoint far0{-2000000000, -2000000000};
    const GFXPoint far1{2000000000, 2000000000};
    SoftDrawLine(canvas.s(), &far0, &far1, 3);
    EXPECT_TRUE(canvas.GuardsIntact());
    for (i32 i = 0; i < 8; ++i) EXPECT_EQ(canvas.At(i, i), 3);
}

// A line with more rows than the pool has records is drawn whole.
TEST(Soft2DLine, LinesLongerThanThePoolAreDrawnWhole) {
    ASSERT_TRUE(GFXSurface::AllocPolygonPool(3000));
    Canvas canvas(4, 3500);
    const GFXPoint a{1, 0};
    const GFXPoint b{1, 3499};
    SoftDrawLine(canvas.s(), &a, &b, 5);
    for (i32 y = 0; y < 3500; ++y) ASSERT_EQ(canvas.At(1, y), 5) << y;

    // The same with a pool of four records: the runs are filled four rows at
    // a time and the result is the same.
    ASSERT_TRUE(GFXSurface::AllocPolygonPool(4));
    Canvas shallow(40, 10);
    Canvas reference(40, 10);
    const GFXPoint c{0, 0};
    const GFXPoint d{37, 9};
    SoftDrawLine(shallow.s(), &c, &d, 7);
    ASSERT_TRUE(GFXSurface::AllocPolygonPool(3000));
    SoftDrawLine(reference.s(), &c, &d, 7);
    EXPECT_EQ(shallow.Picture(), reference.Picture());
}

TEST(Soft2DClip, ClipLineTable) {
    struct Case {
        const char* name;
        GFXPoint from, to;
        GFXRect rect;
        bool kept;
        GFXPoint wantFrom, wantTo;
    };
    const Case cases[] = {
        {"inside", {1, 1}, {4, 3}, {0, 0, 5, 5}, true, {1, 1}, {4, 3}},
        {"both beyond the left edge", {-3, 0}, {-1, 9}, {0, 0, 5, 5}, false, {}, {}},
        {"both below", {0, 7}, {9, 6}, {0, 0, 5, 5}, false, {}, {}},
        {"passes the corner", {2, -3}, {6, 1}, {0, 0, 3, 3}, false, {}, {}},
        {"through both sides", {-4, 2}, {10, 2}, {0, 0, 5, 5}, true, {0, 2}, {5, 2}},
        {"enters on the left, to the nearest row", {0, 0}, {9, 3}, {2, 0, 20, 20}, true, {2, 1}, {9, 3}},
        {"half a row rounds away from zero", {0, 0}, {4, 1}, {2, 0, 10, 10}, true, {2, 1}, {4, 1}},
        {"leaves at the bottom", {1, 1}, {5, 9}, {0, 0, 9, 5}, true, {1, 1}, {3, 5}},
        {"both ends outside, diagonal", {-2, -2}, {12, 12}, {0, 0, 9, 5}, true, {0, 0}, {5, 5}},
        {"a point outside", {7, 7}, {7, 7}, {0, 0, 5, 5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXPoint a = c.from;
        GFXPoint b = c.to;
        ASSERT_EQ(ClipLine(&a, &b, &c.rect), c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(a.x, c.wantFrom.x);
        EXPECT_EQ(a.y, c.wantFrom.y);
        EXPECT_EQ(b.x, c.wantTo.x);
        EXPECT_EQ(b.y, c.wantTo.y);
    }
}

TEST(Soft2DRect, OutlineAndOneLineRectangles) {
    Canvas canvas(8, 6);
    const GFXRect box{1, 1, 5, 4};
    SoftDrawRect(canvas.s(), &box, 2);
    EXPECT_EQ(canvas.Picture(), (Picture{"........", ".22222..", ".2...2..", ".2...2..", ".22222..", "........"}));
    // The bottom edge is drawn last.
    EXPECT_EQ(canvas.s()->lastRect.top, 4);
    EXPECT_EQ(canvas.s()->lastRect.bottom, 4);
    EXPECT_EQ(canvas.s()->lastRect.left, 1);
    EXPECT_EQ(canvas.s()->lastRect.right, 5);

    // One row, one column, and an upside-down rectangle: one line from the
    // first corner to the second.
    Canvas flat(8, 6);
    const GFXRect row{1, 2, 6, 2};
    const GFXRect column{7, 0, 7, 3};
    const GFXRect inverted{4, 5, 1, 3};
    SoftDrawRect(flat.s(), &row, 3);
    SoftDrawRect(flat.s(), &column, 4);
    SoftDrawRect(flat.s(), &inverted, 5);
    EXPECT_EQ(flat.Picture(), (Picture{".......4", ".......4", ".3333334", ".5.....4", "..5.....", "...55..."}));
    EXPECT_EQ(flat.s()->lastRect.left, 1);
    EXPECT_EQ(flat.s()->lastRect.top, 3);
    EXPECT_EQ(flat.s()->lastRect.right, 4);
    EXPECT_EQ(flat.s()->lastRect.bottom, 5);
}

TEST(Soft2DFill, ClippedToTheClipRectangleAlways) {
    for (u32 flags : {1u, 0u}) {
        SCOPED_TRACE(flags);
        Canvas canvas(8, 6);
        canvas.s()->flags = flags;
        canvas.s()->clipRect = GFXRect{1, 1, 6, 4};
        const GFXRect r{-3, 2, 3, 9};
        SoftFillRect(canvas.s(), &r, 0.5f, 6);
        EXPECT_EQ(canvas.Picture(), (Picture{"........", "........", ".666....", ".666....", ".666....", "........"}));
        const GFXRect inverted{5, 3, 2, 3};
        SoftFillRect(canvas.s(), &inverted, 0.0f, 9);
        EXPECT_EQ(canvas.Picture()[3], ".666....");
    }
    // A clip rectangle larger than the surface reaches only the surface.
    Canvas canvas(6, 3);
    canvas.s()->clipRect = GFXRect{-10, -10, 100, 100};
    const GFXRect all{-50, -50, 50, 50};
    SoftFillRect(canvas.s(), &all, 0.0f, 1);
    EXPECT_EQ(canvas.Picture(), (Picture{"111111", "111111", "111111"}));
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(Soft2DPoint, ClipRectangleAndSurfaceBounds) {
    Canvas canvas(6, 4);
    canvas.s()->clipRect = GFXRect{1, 1, 4, 2};
    const GFXPoint inside{2, 1};
    const GFXPoint outsideClip{0, 3};
    SoftDrawPoint(canvas.s(), &inside, 0.0f, 1);
    SoftDrawPoint(canvas.s(), &outsideClip, 0.0f, 2);
    canvas.s()->flags = 0;  // clipping off: the clip rectangle no longer matters
    const GFXPoint corner{5, 0};
    SoftDrawPoint(canvas.s(), &corner, 0.0f, 3);
    for (GFXPoint off : {GFXPoint{6, 0}, GFXPoint{-1, 2}, GFXPoint{0, 4}, GFXPoint{2, -1}}) {
        SoftDrawPoint(canvas.s(), &off, 0.0f, 4);  // off the surface: ignored
    }
    EXPECT_EQ(canvas.Picture(), (Picture{".....3", "..1...", "......", "......"}));
    EXPECT_TRUE(canvas.GuardsIntact());

    // Without pixels nothing is drawn.
    canvas.s()->UnlockCounted();
    SoftDrawPoint(canvas.s(), &inside, 0.0f, 9);
    canvas.s()->LockCounted(0);
    EXPECT_EQ(canvas.At(2, 1), 1);
}

TEST(Soft2DClear, ContiguousRowsInOneRunOthersRowByRow) {
    // Width 6: rows of 8 bytes follow each other, so the padding is filled as
    // well.
    Canvas contiguous(6, 3, 1);
    SoftClear(contiguous.s(), 0x42);
    const GFXBitmap* b = contiguous.s()->GetBitmap();
    for (i32 i = 0; i < 3 * 8; ++i) EXPECT_EQ(b->pixels[i], 0x42) << i;
    EXPECT_EQ(b->buffer[0], sw2dtest::kGuard);
    EXPECT_EQ(b->pixels[3 * 8], sw2dtest::kGuard);

    // Rows further apart than the width rounded up: each row alone, the gap
    // between them untouched.
    std::vector<u8> store(5 * 16, 0xEE);
    GFXBitmap header{};
    header.width = 9;
    header.height = 5;
    header.stride = 16;
    header.depth = 8;
    header.pixels = store.data();
    GFXMemSurface* wide = GFXMemSurface::Create(&header);
    wide->LockCounted(0);
    SoftClear(wide, 7);
    for (i32 y = 0; y < 5; ++y) {
        for (i32 x = 0; x < 16; ++x) EXPECT_EQ(store[static_cast<size_t>(y * 16 + x)], x < 9 ? 7 : 0xEE) << x << "," << y;
    }
    // Not an 8-bit surface: nothing.
    wide->depth = 16;
    SoftClear(wide, 1);
    EXPECT_EQ(store[0], 7);
    wide->UnlockCounted();
    delete wide;
}

TEST(Soft2DLoops, RowFillerWritesExactlyTheRun) {
    alignas(8) u8 buffer[40];
    for (int start = 0; start < 5; ++start) {
        for (int count = 0; count < 14; ++count) {
            std::memset(buffer, 0, sizeof buffer);
            SoftFillRow(buffer + 8 + start, count, 0xA5);
            for (int i = 0; i < 40; ++i) {
                const bool inRun = i >= 8 + start && i < 8 + start + count;
                ASSERT_EQ(buffer[i], inRun ? 0xA5 : 0) << start << " " << count << " " << i;
            }
        }
    }
}

TEST(Soft2DLoops, SpanFillerFollowsRowsSkipsEmptySpansAndBlends) {
    SoftSpanRecord r[5];
    r[0] = {0, 1, 2, &r[1]};                                         // row 1: x 1..3
    r[1] = {SoftSpanRecord::kNextRow, 0, 0, &r[2]};                  // row 2: x 0
    r[2] = {SoftSpanRecord::kNextRow | SoftSpanRecord::kEmpty, 4, 1, &r[3]};  // row 3: nothing
    r[3] = {SoftSpanRecord::kNextRow, 3, 9, &r[4]};                  // row 4: x 3..12, cut to the surface
    r[4] = {0, 0, 0, nullptr};                                       // row 4 again: x 0
    Canvas canvas(6, 6);
    SoftFillSpans(canvas.s(), SoftSpanFill{1, 2, nullptr, r});
    EXPECT_EQ(canvas.Picture(), (Picture{"......", ".222..", "2.....", "......", "2..222", "......"}));
    EXPECT_TRUE(canvas.GuardsIntact());

    // Through a blend table: each pixel becomes table[colour << 8 | pixel].
    std::vector<u8> table(65536);
    for (u32 i = 0; i < 65536; ++i) table[i] = static_cast<u8>((i >> 8) + (i & 0xFF));
    SoftFillSpans(canvas.s(), SoftSpanFill{1, 3, table.data(), r});
    EXPECT_EQ(canvas.Picture(), (Picture{"......", ".555..", "5.....", "......", "5..555", "......"}));
}

TEST(Soft2DLoops, PixelDoublerMakesTwoByTwoBlocks) {
    const u16 source[2][3] = {{0x1111, 0x2222, 0x3333}, {0x4444, 0x5555, 0x6666}};
    u16 dest[5][7] = {};
    SoftDoublePixels16(reinterpret_cast<const u8*>(source), 6, reinterpret_cast<u8*>(dest), 14, 3, 2);
    const u16 want[5][7] = {
        {0x1111, 0x1111, 0x2222, 0x2222, 0x3333, 0x3333, 0},
        {0x1111, 0x1111, 0x2222, 0x2222, 0x3333, 0x3333, 0},
        {0x4444, 0x4444, 0x5555, 0x5555, 0x6666, 0x6666, 0},
        {0x4444, 0x4444, 0x5555, 0x5555, 0x6666, 0x6666, 0},
        {0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(std::memcmp(dest, want, sizeof want), 0);
}

TEST(Soft2DLoops, EightBitPixelDoublerMakesTwoByTwoBlocksWithinTheRows) {
    // Rows padded on both sides: the doubler reads width bytes of each source
    // row and writes 2 x width bytes of two destination rows, nothing else.
    const u8 source[2][5] = {{1, 2, 3, 0xEE, 0xEE}, {4, 5, 6, 0xEE, 0xEE}};
    u8 dest[5][8];
    std::memset(dest, 0xAA, sizeof dest);
    SoftDoublePixels8(&source[0][0], 5, &dest[0][0], 8, 3, 2);
    const u8 want[5][8] = {
        {1, 1, 2, 2, 3, 3, 0xAA, 0xAA},
        {1, 1, 2, 2, 3, 3, 0xAA, 0xAA},
        {4, 4, 5, 5, 6, 6, 0xAA, 0xAA},
        {4, 4, 5, 5, 6, 6, 0xAA, 0xAA},
        {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    };
    EXPECT_EQ(std::memcmp(dest, want, sizeof want), 0);

    // Nothing to copy: the destination is left alone.
    SoftDoublePixels8(&source[0][0], 5, &dest[0][0], 8, 0, 2);
    SoftDoublePixels8(nullptr, 5, &dest[0][0], 8, 3, 2);
    EXPECT_EQ(std::memcmp(dest, want, sizeof want), 0);
}

TEST(Soft2DClip, SmallRoutines) {
    GFXRect a{0, 0, 10, 10};
    const GFXRect b{5, -3, 20, 4};
    EXPECT_TRUE(IntersectRect(&a, &b));
    EXPECT_EQ(a.left, 5);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.right, 10);
    EXPECT_EQ(a.bottom, 4);
    const GFXRect apart{11, 0, 12, 4};
    EXPECT_FALSE(IntersectRect(&a, &apart));

    GFXPoint p{3, -4};
    const GFXPoint by{10, 20};
    OffsetPoint(&p, &by);
    EXPECT_EQ(p.x, 13);
    EXPECT_EQ(p.y, 16);
    UnoffsetPoint(&p, &by);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -4);
    EXPECT_TRUE(UnprotectCode(&p, 206));
}
