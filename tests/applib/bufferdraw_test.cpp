// Buffer drawing operations: bitmaps in every orientation (plain, clipped,
// stretched), depth pairs, rectangles, lines, ellipses, pixels, copies between
// buffers, presentation, dirty recording and golden pixel hashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "applib/blit.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/palette.h"
#include "applib/buffer_fixtures.h"

namespace {

using kvtest::Fill;
using kvtest::LoggingBuffer;
using kvtest::Pixel;
using kvtest::Pixels;
using kvtest::SetPixel;
using kvtest::TestBitmap;

// ---- an independent model of the orientations ----------------------------------------------

struct Image {
    i32 w;
    i32 h;
    std::vector<u32> px;  // row by row
    // The position is not checked, so callers must stay within w and h. In a 3 by 2 image, at(1,
    // 1) reads index 4.
    u32 at(i32 x, i32 y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// Mirrors first (1 left-right, 2 top-bottom), then a clockwise quarter turn
// (4); a half turn (8) is both mirrors.
Image Orient(const Image& in, u32 o) {
    // The value 11 is 8 + 2 + 1, so the exclusive or removes the half-turn bit and flips both
    // mirror bits. Orientation 8 becomes 3, and 12 becomes 7: both mirrors, then the quarter turn.
    if (o & 8) o ^= 11;
    Image m = in;
    for (i32 y = 0; y < in.h; ++y) {
        for (i32 x = 0; x < in.w; ++x) {
            // The loop runs over destination pixels and looks up the source of each. With bit 1
            // set in a row of three, destination column 0 reads column 2.
            const i32 sx = (o & 1) ? in.w - 1 - x : x;
            const i32 sy = (o & 2) ? in.h - 1 - y : y;
            m.px[static_cast<std::size_t>(y * in.w + x)] = in.at(sx, sy);
        }
    }
    if ((o & 4) == 0) return m;
    Image r{m.h, m.w, std::vector<u32>(m.px.size())};
    // The turned image swaps width and height. Its row r is column r of the mirrored image read
    // from the bottom up, so column 0 of {1 2 3 / 4 5 6} becomes the first row, 4 1.
    for (i32 row = 0; row < r.h; ++row)
        for (i32 col = 0; col < r.w; ++col) r.px[static_cast<std::size_t>(row * r.w + col)] = m.at(row, m.h - 1 - col);
    return r;
}

// Pixel does no bounds check, so the whole region must lie inside the buffer.
Image Region(const GSBuffer& b, i32 x, i32 y, i32 w, i32 h) {
    Image out{w, h, {}};
    for (i32 j = 0; j < h; ++j)
        for (i32 i = 0; i < w; ++i) out.px.push_back(Pixel(b, x + i, y + j));
    return out;
}

// Comparing this count with the size of the expected region catches stray pixels that a check of
// the region alone would miss.
i32 CountNot(const GSBuffer& b, u32 background) {
    i32 n = 0;
    for (u32 v : Pixels(b)) n += v != background ? 1 : 0;
    return n;
}

// In the model, 8 is the same picture as 3 and 12 the same as 7, so both spellings of a turn are
// exercised. The random test picks an index from 0 to 9, so a change to the number of entries has
// to be carried over there.
const u32 kOrientations[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};

// A palette whose index i has the RGB555 value 0x0421 * (i & 31) + i.
GSPalette MakeRampPalette() {
    // The five-bit levels are i, 5i and 9i, each modulo 32. Index 3 gives 3, 15 and 27, which is
    // 0x0DFB. Indices 32 apart share one colour, and index 0 is black.
    GSPaletteEntry entries[256];
    for (i32 i = 0; i < 256; ++i) {
        entries[i] = {static_cast<u8>((i * 8) & 0xF8), static_cast<u8>((i * 40) & 0xF8),
                      static_cast<u8>((i * 72) & 0xF8), 0};
    }
    return GSPalette(entries, 0, 256);
}

// ---- orientations --------------------------------------------------------------------------------------

TEST(DrawBitmap, OrientationsOfAnAsymmetricBitmap) {
    // 1 2 3
    // 4 5 6
    const Image source{3, 2, {1, 2, 3, 4, 5, 6}};
    // The model is first checked against results written out by hand. Otherwise an error shared by
    // Orient and the drawing code could go unnoticed.
    struct Literal {
        u32 orientation;
        Image expected;
    } literals[] = {
        {0, {3, 2, {1, 2, 3, 4, 5, 6}}},
        {1, {3, 2, {3, 2, 1, 6, 5, 4}}},
        {2, {3, 2, {4, 5, 6, 1, 2, 3}}},
        {8, {3, 2, {6, 5, 4, 3, 2, 1}}},        // half turn
        {4, {2, 3, {4, 1, 5, 2, 6, 3}}},        // quarter turn clockwise
        {12, {2, 3, {3, 6, 2, 5, 1, 4}}},       // three quarters: a quarter counter-clockwise
    };
    for (const Literal& l : literals) EXPECT_EQ(Orient(source, l.orientation).px, l.expected.px) << l.orientation;

    // TestBitmap keeps just the pointer to the remap table, so the palette must outlive each
    // bitmap built from it.
    const GSPalette ramp = MakeRampPalette();
    TestBitmap b8(3, 2, 1, source.px, ramp.Table16());
    std::vector<u32> wide;
    // The values run from 0x1111 to 0x1666. Neither byte is ever zero, so a pixel of which just
    // one half was written does not match.
    for (u32 v : source.px) wide.push_back(0x1000 + v * 0x111);
    TestBitmap b16(3, 2, 2, wide);

    for (u32 o : kOrientations) {
        const Image want = Orient(source, o);
        {
            GSBuffer buffer(10, 10, 8, true);
            // A new buffer starts out transparent. Dropping the flags tests the plain copy,
            // without colour 0 being skipped.
            buffer.ClearFlags(0xFFF);
            Fill(buffer, 0);
            buffer.Draw(b8.get(), 2, 3, o);
            EXPECT_EQ(Region(buffer, 2, 3, want.w, want.h).px, want.px) << "8 -> 8, orientation " << o;
            EXPECT_EQ(CountNot(buffer, 0), 6) << o;
        }
        {
            GSBuffer buffer(10, 10, 16, true);
            buffer.ClearFlags(0xFFF);
            Fill(buffer, 0);
            buffer.Draw(b16.get(), 2, 3, o);
            // The two bitmaps cover columns 2 to 4 and 6 to 8, so each result can be read back
            // without the other one in it.
            buffer.Draw(b8.get(), 6, 5, o);
            if (o & 4 || o == 12) {  // turned drawing exists only for 8 -> 8
                EXPECT_EQ(CountNot(buffer, 0), 0) << o;
                continue;
            }
            const Image want16 = Orient(Image{3, 2, wide}, o);
            EXPECT_EQ(Region(buffer, 2, 3, 3, 2).px, want16.px) << "16 -> 16, orientation " << o;
            // The expected 16-bit pixels are the oriented indices looked up in the bitmap's own
            // table.
            std::vector<u32> through;
            for (u32 v : want.px) through.push_back(ramp.Table16()[v]);
            EXPECT_EQ(Region(buffer, 6, 5, 3, 2).px, through) << "8 -> 16, orientation " << o;
        }
    }
}

TEST(DrawBitmap, MirroredAtNegativeXShowsTheLastColumnsFirst) {
    TestBitmap row(6, 1, 1, {10, 11, 12, 13, 14, 15});
    GSBuffer buffer(8, 2, 8, true);
    Fill(buffer, 0);
    // Mirrored, the row reads 15 14 13 12 11 10. The first three values fall on x = -3 to -1 and
    // are cut, so 12 is the first one visible.
    buffer.Draw(row.get(), -3, 0, 1);
    // Columns width - 4 down to 0.
    EXPECT_EQ(Region(buffer, 0, 0, 4, 1).px, (std::vector<u32>{12, 11, 10, 0}));
}

TEST(DrawBitmap, DepthPairsThatDrawNothingAndTheMissingRemapTable) {
    constexpr char kNoTable[] =
        "GSBuffer::Draw(Bitmap) : Drawing to 16 bit buffer with a 8 bit bitmap that has no remap table.";
    // The palette is put back by hand on the last line of the test. The checks in between are
    // therefore EXPECTs: a failing ASSERT would return early and leave the changed palette to
    // later tests.
    GSPalette saved(ProgramPalette());
    // Index 3 is red in the program palette (0x7C00) and green in the bitmap's own one (0x03E0),
    // so the pixel value tells which table was used.
    ProgramPalette().entries[3] = {248, 0, 0, 0};  // what a borrowed table would draw
    ProgramPalette().BuildTable16();
    GSPalette own;
    own.entries[3] = {0, 248, 0, 0};
    own.BuildTable16();

    struct Case {
        const char* what;
        bool scaled;
        const u16* table;
        u32 pixel;  // at 1, 1
        std::size_t reports;
    };
    const Case cases[] = {
        {"plain, no table: nothing drawn, reported", false, nullptr, 0, 1},
        {"scaled, no table: nothing drawn, reported", true, nullptr, 0, 1},
        {"plain, with its table", false, own.Table16(), 0x03E0, 0},
        {"scaled, with its table", true, own.Table16(), 0x03E0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBitmap bitmap(2, 2, 1, {3, 3, 3, 3}, c.table);
        GSBuffer b16(4, 4, 16, true);
        Fill(b16, 0);
        // The log is opened after the buffer has been set up, so it holds what the one draw call
        // reports.
        kvtest::ReportLog log;
        if (c.scaled)
            b16.DrawScaled(bitmap.get(), 0, 0, 3, 3, 1);
        else
            b16.Draw(bitmap.get(), 0, 0, 0);
        EXPECT_EQ(Pixel(b16, 1, 1), c.pixel);
        // A plain draw covers 2 by 2 pixels and the stretched one 3 by 3. When nothing may be
        // drawn, the count has to be 0 over the whole buffer and not just at the sampled pixel.
        EXPECT_EQ(CountNot(b16, 0), c.pixel == 0 ? 0 : (c.scaled ? 9 : 4));
        EXPECT_EQ(log.Texts(), std::vector<std::string>(c.reports, kNoTable));
    }

    TestBitmap noTable(2, 2, 1, {3, 3, 3, 3});
    // The wide bitmap is for the opposite pair, 16-bit pixels onto an 8-bit buffer, which has no
    // drawing routine in either the plain or the stretched form.
    TestBitmap wide(2, 2, 2, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF});
    GSBuffer b16(4, 4, 16, true);
    GSBuffer b8(4, 4, 8, true);
    Fill(b16, 0);
    Fill(b8, 0);
    b16.Draw(noTable.get(), 0, 2, 4);  // turned: 8 -> 8 only
    b16.DrawScaled(noTable.get(), 0, 2, 2, 2, 4);
    EXPECT_EQ(CountNot(b16, 0), 0);
    b8.Draw(wide.get(), 0, 0, 0);  // 16 -> 8 draws nothing
    b8.DrawScaled(wide.get(), 0, 0, 3, 3, 0);
    EXPECT_EQ(CountNot(b8, 0), 0);
    ProgramPalette().Copy(saved);
}

// Deterministic small random numbers.
struct Dice {
    // The seed is fixed and the range is reduced by hand, because the sequence of mt19937 is set
    // by the standard while the results of the library's distributions are not. The same rounds
    // therefore run on every platform.
    std::mt19937 engine{12345u};
    // Both ends are included: dice(-8, 14) picks one of 23 values.
    i32 operator()(i32 lo, i32 hi) { return lo + static_cast<i32>(engine() % static_cast<u32>(hi - lo + 1)); }
};

TEST(DrawBitmap, ClippedDrawsMatchTheUnclippedOnesInsideTheClip) {
    Dice dice;
    const GSPalette ramp = MakeRampPalette();
    for (i32 round = 0; round < 400; ++round) {
        const i32 w = dice(1, 7);
        const i32 h = dice(1, 7);
        const i32 depth = dice(0, 2);  // 8 -> 8, 16 -> 16, 8 -> 16
        const i32 sourceBytes = depth == 1 ? 2 : 1;
        std::vector<u32> values;
        // Source values start at 1, so on an 8-bit buffer a drawn pixel always differs from the
        // background of 0.
        for (i32 i = 0; i < w * h; ++i) values.push_back(static_cast<u32>(dice(1, sourceBytes == 2 ? 0x7FFF : 255)));
        TestBitmap bitmap(w, h, sourceBytes, values, ramp.Table16());
        const u32 o = kOrientations[dice(0, 9)];
        const bool scaled = dice(0, 1) == 1;
        const i32 sw = dice(1, 15);
        const i32 sh = dice(1, 15);
        // Positions start at -8 while the bitmap is at most 7 wide unstretched, so some draws miss
        // the buffer completely.
        const i32 x = dice(-8, 14);
        const i32 y = dice(-8, 14);
        // Braces fix the order of the four calls from left to right. With parentheses the order
        // would be up to the compiler, and the rounds with it. The largest clip is 10 + 10 = 20,
        // which just fits the buffer.
        const GSRect clip{dice(0, 10), dice(0, 10), dice(0, 10), dice(0, 10)};
        const i32 bits = depth == 0 ? 8 : 16;

        GSBuffer whole(20, 20, bits, true);
        GSBuffer part(20, 20, bits, true);
        whole.ClearFlags(0xFFF);
        part.ClearFlags(0xFFF);
        Fill(whole, 0);
        Fill(part, 0);
        // SetClipRect takes a mutable rectangle and may clamp it, so the copy is passed and the
        // comparison below uses what came back.
        GSRect r = clip;
        part.SetClipRect(&r);
        if (scaled) {
            whole.DrawScaled(bitmap.get(), x, y, sw, sh, o);
            part.DrawScaled(bitmap.get(), x, y, sw, sh, o);
        } else {
            whole.Draw(bitmap.get(), x, y, o);
            part.Draw(bitmap.get(), x, y, o);
        }
        for (i32 py = 0; py < 20; ++py) {
            for (i32 px = 0; px < 20; ++px) {
                const bool inside = px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
                // Inside the clip the pixel must equal that of the unclipped draw, so a clipped
                // start may not shift the source. Outside it the background must be untouched. A
                // clip of zero width or height therefore expects an empty buffer.
                ASSERT_EQ(Pixel(part, px, py), inside ? Pixel(whole, px, py) : 0u)
                    << "round " << round << " pixel " << px << "," << py << " orientation " << o
                    << (scaled ? " scaled" : "");
            }
        }
    }
}

TEST(DrawBitmap, StretchingToTheBitmapsOwnSizeEqualsDrawing) {
    Dice dice;
    const GSPalette ramp = MakeRampPalette();
    for (i32 depth = 0; depth < 3; ++depth) {
        const i32 sourceBytes = depth == 1 ? 2 : 1;
        std::vector<u32> values;
        for (i32 i = 0; i < 5 * 3; ++i) values.push_back(static_cast<u32>(dice(1, 200)));
        TestBitmap bitmap(5, 3, sourceBytes, values, ramp.Table16());
        for (u32 o : kOrientations) {
            GSBuffer drawn(12, 12, depth == 0 ? 8 : 16, true);
            GSBuffer stretched(12, 12, depth == 0 ? 8 : 16, true);
            Fill(drawn, 0);
            Fill(stretched, 0);
            // A quarter turn swaps the sides, so a 5 by 3 bitmap keeps its size when stretched to
            // 3 by 5.
            const bool turned = (o & 4) != 0 || o == 12;
            // Starting at x = -1 cuts the first column, so the equality also covers how both
            // routines skip into the source.
            drawn.Draw(bitmap.get(), -1, 2, o);
            stretched.DrawScaled(bitmap.get(), -1, 2, turned ? 3 : 5, turned ? 5 : 3, o);
            EXPECT_EQ(Pixels(stretched), Pixels(drawn)) << "depth " << depth << " orientation " << o;
        }
    }
}

TEST(DrawBitmap, StretchedColumnSequences) {
    TestBitmap three(3, 1, 1, {1, 2, 3});
    GSBuffer buffer(9, 3, 8, true);
    Fill(buffer, 0);
    // Destination column x shows source column x * 3 / 7, rounded down: 0 0 0 1 1 2 2. The extra
    // pixel goes to the first column.
    buffer.DrawScaled(three.get(), 0, 0, 7, 1, 0);
    buffer.DrawScaled(three.get(), 0, 1, 7, 1, 1);  // mirrored: the same sequence from the right
    // The first two of the seven columns are cut, and the rest must stay as they were: 1 2 2 3 3.
    // Restarting the stepping at the clip edge would give a different sequence.
    buffer.DrawScaled(three.get(), -2, 2, 7, 1, 0);  // clipped start keeps the phase
    EXPECT_EQ(Region(buffer, 0, 0, 7, 1).px, (std::vector<u32>{1, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Region(buffer, 0, 1, 7, 1).px, (std::vector<u32>{3, 3, 2, 2, 1, 1, 1}));
    EXPECT_EQ(Region(buffer, 0, 2, 5, 1).px, (std::vector<u32>{1, 2, 2, 3, 3}));

    TestBitmap column(1, 3, 1, {1, 2, 3});
    GSBuffer tall(2, 7, 8, true);
    Fill(tall, 0);
    tall.DrawScaled(column.get(), 0, 0, 1, 7, 0);
    // The vertical flip behaves differently from the mirror above. There the whole sequence is
    // reversed, giving runs of 2, 2, 3; here the source rows are reversed but the runs keep their
    // lengths of 3, 2, 2.
    tall.DrawScaled(column.get(), 1, 0, 1, 7, 2);  // upside down
    EXPECT_EQ(Region(tall, 0, 0, 1, 7).px, (std::vector<u32>{1, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Region(tall, 1, 0, 1, 7).px, (std::vector<u32>{3, 3, 3, 2, 2, 1, 1}));
}

TEST(DrawBitmap, StippleIsAnchoredToBufferCoordinates) {
    const GSPalette ramp = MakeRampPalette();
    // At six pixels a side, the square still covers all of the 5 by 5 buffer when drawn from (-1,
    // -1), so a gap can come only from the stipple.
    TestBitmap square(6, 6, 1, std::vector<u32>(36, 5), ramp.Table16());
    for (i32 bits : {8, 16}) {
        GSBuffer buffer(5, 5, bits, true);
        Fill(buffer, 0);
        buffer.ClearFlags(0xFFF);
        buffer.SetFlags(GSBUF_STIPPLE);
        buffer.Draw(square.get(), -1, -1, 0);  // the first visible pixel is (0, 0)
        for (i32 y = 0; y < 5; ++y) {
            for (i32 x = 0; x < 5; ++x) {
                // 8-bit targets keep the odd squares, 8-to-16 copies the even ones.
                const bool written = ((x + y) & 1) == (bits == 8 ? 1 : 0);
                EXPECT_EQ(Pixel(buffer, x, y) != 0, written) << bits << " " << x << "," << y;
            }
        }
    }
}

// ---- lines -----------------------------------------------------------------------------------------------

struct RowRun {
    // The start values lie beyond any column, so the first pixel of a row sets both ends through
    // min and max.
    i32 first = 1 << 30;
    i32 last = -(1 << 30);
    i32 count = 0;
};

std::map<i32, RowRun> RowsOf(const GSBuffer& b, u32 v) {
    std::map<i32, RowRun> rows;
    for (i32 y = 0; y < b.height; ++y) {
        for (i32 x = 0; x < b.width; ++x) {
            // Rows without the colour never enter the map, so its size is the number of rows
            // touched.
            if (Pixel(b, x, y) != v) continue;
            RowRun& r = rows[y];
            r.first = std::min(r.first, x);
            r.last = std::max(r.last, x);
            ++r.count;
        }
    }
    return rows;
}

// Each call draws on a fresh buffer, so two lines can be compared pixel by pixel.
std::vector<u32> LineImage(const GSLine& line, i32 size = 40) {
    GSBuffer b(size, size, 8, true);
    Fill(b, 0);
    b.SetColor(9);
    b.DrawLine(&line);
    return Pixels(b);
}

TEST(DrawLine, OneContiguousRunPerRowWithEvenlySpreadLengths) {
    // The lines cover horizontal, vertical, shallow, steep, a single point and the full diagonal,
    // some of them running left or upwards.
    const GSLine lines[] = {{0, 0, 9, 0}, {0, 0, 0, 9},    {0, 0, 8, 2},   {5, 5, 35, 15},
                            {0, 0, 3, 9}, {30, 2, 3, 11},  {20, 30, 21, 0}, {7, 7, 7, 7}, {39, 0, 0, 39}};
    for (const GSLine& l : lines) {
        GSBuffer b(40, 40, 8, true);
        Fill(b, 0);
        b.SetColor(9);
        b.DrawLine(&l);
        const std::map<i32, RowRun> rows = RowsOf(b, 9);
        const i32 dx = std::abs(l.x2 - l.x1);
        const i32 dy = std::abs(l.y2 - l.y1);
        const std::string name = std::to_string(l.x1) + "," + std::to_string(l.y1) + "-" + std::to_string(l.x2) +
                                 "," + std::to_string(l.y2);
        ASSERT_EQ(static_cast<i32>(rows.size()), dy + 1) << name;
        EXPECT_EQ(Pixel(b, l.x1, l.y1), 9u) << name;
        EXPECT_EQ(Pixel(b, l.x2, l.y2), 9u) << name;
        i32 total = 0;
        // This is the number of columns per row. The line from (5, 5) to (35, 15) has 31 columns
        // over 11 rows, so its runs are 2 or 3 long. A steep line gives 0, and then each row must
        // hold exactly one pixel.
        const i32 quotient = (dx + 1) / (dy + 1);
        const RowRun* previous = nullptr;
        for (const auto& [y, r] : rows) {
            EXPECT_EQ(r.count, r.last - r.first + 1) << name << " row " << y;
            if (quotient > 0) {
                EXPECT_TRUE(r.count == quotient || r.count == quotient + 1) << name << " row " << y;
            } else {
                EXPECT_EQ(r.count, 1) << name;
            }
            if (previous != nullptr) {  // the runs join up
                // The map is walked from top to bottom, so what counts is whether the line moves
                // right as y grows. From (20, 30) to (21, 0) x rises while y falls, so downwards
                // it moves left.
                const bool right = l.x2 >= l.x1 ? l.y2 >= l.y1 : l.y2 < l.y1;
                const i32 gap = right ? r.first - previous->last : previous->first - r.last;
                // A run has to start in the column next to the end of the previous one. Only a
                // steep line may stay in the same column, which is a gap of 0.
                EXPECT_TRUE(gap == 1 || (quotient == 0 && gap == 0)) << name << " row " << y;
            }
            previous = &r;
            total += r.count;
        }
        // A flat line has one pixel in each column and a steep one has one in each row, so no
        // pixel is drawn twice or left out.
        EXPECT_EQ(total, quotient > 0 ? dx + 1 : dy + 1) << name;
        // Drawn from either end, the same pixels.
        const GSLine reversed{l.x2, l.y2, l.x1, l.y1};
        EXPECT_EQ(LineImage(l), LineImage(reversed)) << name;
    }
}

TEST(DrawLine, ExactRuns) {
    GSBuffer b(10, 3, 8, true);
    Fill(b, 0);
    b.SetColor(1);
    const GSLine slope{0, 0, 8, 2};  // one row down for three columns
    b.DrawLine(&slope);
    EXPECT_EQ(Pixels(b), (std::vector<u32>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0,   //
                                           0, 0, 0, 1, 1, 1, 0, 0, 0, 0,   //
                                           0, 0, 0, 0, 0, 0, 1, 1, 1, 0}));
}

TEST(DrawLine, ClippedLinesStayInsideTheClip) {
    struct Case {
        GSLine line;
        std::vector<std::pair<i32, i32>> pixels;  // empty: compare the count only
        // A count of -1 stands for a line whose exact number of pixels is not pinned; it must just
        // leave something inside the clip.
        i32 count;
    } cases[] = {
        {{-5, 7, 30, 7}, {{5, 7}, {14, 7}}, 10},
        {{-10, -10, 30, 30}, {{5, 5}, {9, 9}, {14, 14}}, 10},
        {{0, 0, 4, 30}, {}, 0},
        {{5, 0, 5, 19}, {{5, 5}, {5, 14}}, 10},
        {{14, 19, 14, 0}, {{14, 5}, {14, 14}}, 10},
        {{-100000, 6, 100000, 12}, {}, -1},
    };
    for (const Case& c : cases) {
        GSBuffer b(20, 20, 16, true);
        Fill(b, 0);
        b.SetColor(GSCOLOR_RGB | 0x1234);
        // The clip covers columns and rows 5 to 14, which is why the horizontal, vertical and
        // diagonal lines through it keep 10 pixels each.
        b.SetClipRect(5, 5, 10, 10);
        b.DrawLine(&c.line);
        i32 drawn = 0;
        for (i32 y = 0; y < 20; ++y) {
            for (i32 x = 0; x < 20; ++x) {
                if (Pixel(b, x, y) == 0) continue;
                ++drawn;
                EXPECT_TRUE(x >= 5 && x < 15 && y >= 5 && y < 15) << x << "," << y;
                EXPECT_EQ(Pixel(b, x, y), 0x1234u);
            }
        }
        for (const auto& [x, y] : c.pixels) EXPECT_EQ(Pixel(b, x, y), 0x1234u) << x << "," << y;
        if (c.count >= 0) {
            EXPECT_EQ(drawn, c.count) << c.line.x1 << "," << c.line.y1;
        } else {
            EXPECT_GT(drawn, 0);
        }
    }
}

TEST(DrawLine, ClipLineTable) {
    // ClipLine takes all four edges as inclusive, so a line at x = 9 is inside and one at x = 10
    // is not. This differs from the edges of a clip rectangle, whose right and bottom lie one past
    // the last pixel.
    const GSEdges box{0, 0, 9, 9};
    struct Case {
        GSLine in;
        bool kept;
        GSLine out;
    } cases[] = {
        {{3, 3, 6, 6}, true, {3, 3, 6, 6}},
        {{-5, 5, 20, 5}, true, {0, 5, 9, 5}},
        {{5, 20, 5, -20}, true, {5, 9, 5, 0}},
        {{-5, -5, 14, 14}, true, {0, 0, 9, 9}},
        {{-5, -5, -1, 20}, false, {}},
        {{10, 0, 10, 9}, false, {}},   // parallel to the right edge, outside
        {{0, 10, 9, 10}, false, {}},   // parallel to the bottom edge, outside
        {{-4, 3, 3, -4}, false, {}},   // passes the corner outside
    };
    for (const Case& c : cases) {
        // The line is cut in place, so a copy goes in. The direction survives: from (5, 20) to (5,
        // -20) becomes (5, 9) to (5, 0).
        GSLine l = c.in;
        const bool kept = ClipLine(&l, box);
        ASSERT_EQ(kept, c.kept) << c.in.x1 << "," << c.in.y1;
        // The coordinates of a rejected line are not checked, so a caller should not count on
        // them.
        if (!kept) continue;
        EXPECT_EQ(l.x1, c.out.x1);
        EXPECT_EQ(l.y1, c.out.y1);
        EXPECT_EQ(l.x2, c.out.x2);
        EXPECT_EQ(l.y2, c.out.y2);
    }
}

// ---- ellipses --------------------------------------------------------------------------------------------

std::set<std::pair<i32, i32>> Set(const GSBuffer& b) {
    // Any colour other than 0 counts as drawn, so callers need a background of 0 and a drawing
    // colour that is not 0.
    std::set<std::pair<i32, i32>> s;
    for (i32 y = 0; y < b.height; ++y)
        for (i32 x = 0; x < b.width; ++x)
            if (Pixel(b, x, y) != 0) s.insert({x, y});
    return s;
}

// The clip is optional and set just before drawing, so clipped and unclipped images come from
// otherwise identical buffers.
std::set<std::pair<i32, i32>> EllipsePixels(const GSEllipse& e, bool filled, const GSRect* clip = nullptr) {
    GSBuffer b(40, 40, 8, true);
    Fill(b, 0);
    b.SetColor(5);
    if (filled) b.SetFlags(GSBUF_FILLED);
    if (clip != nullptr) b.SetClipRect(clip->x, clip->y, clip->width, clip->height);
    b.DrawEllipse(&e);
    return Set(b);
}

TEST(DrawEllipse, FilledAndOutlinedShapes) {
    // The shapes all fit inside the 40 by 40 buffer. The last one starts at column 0 and would
    // break the checks of its box if it were moved further left.
    const GSEllipse shapes[] = {{20, 20, 8, 5}, {20, 20, 3, 12}, {20, 20, 10, 10}, {20, 20, 1, 1}, {6, 30, 6, 2}};
    for (const GSEllipse& e : shapes) {
        const auto filled = EllipsePixels(e, true);
        const auto outline = EllipsePixels(e, false);
        const std::string name = std::to_string(e.rx) + "x" + std::to_string(e.ry);
        // The box is 2 * rx by 2 * ry pixels, and the centre lies between pixels. For {20, 20, 8,
        // 5} it runs from column 12 to 27 and from row 15 to 24.
        const i32 left = e.cx - e.rx, right = e.cx + e.rx - 1, top = e.cy - e.ry, bottom = e.cy + e.ry - 1;
        std::map<i32, RowRun> rows;
        for (const auto& [x, y] : filled) {
            EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << name;
            // Symmetric about the centre of the box.
            EXPECT_TRUE(filled.count({left + right - x, y}) && filled.count({x, top + bottom - y})) << name;
            RowRun& r = rows[y];
            r.first = std::min(r.first, x);
            r.last = std::max(r.last, x);
            ++r.count;
        }
        for (const auto& [y, r] : rows) EXPECT_EQ(r.count, r.last - r.first + 1) << name << " row " << y;
        // The box is reached in every direction.
        EXPECT_TRUE(rows.count(top) && rows.count(bottom)) << name;
        // Row cy is the first one below the centre line and must span the full width of the box.
        EXPECT_EQ(rows[e.cy].first, left) << name;
        EXPECT_EQ(rows[e.cy].last, right) << name;
        // Widths shrink away from the middle.
        for (i32 y = e.cy; y < bottom; ++y) EXPECT_GE(rows[y].count, rows[y + 1].count) << name;
        // The outline lies in the filled shape and holds its whole border.
        for (const auto& p : outline) EXPECT_TRUE(filled.count(p)) << name;
        for (const auto& [x, y] : filled) {
            // A border pixel lacks at least one of its four direct neighbours. The outline may
            // hold further pixels of the filled shape, but none of these may be absent.
            const bool border = !filled.count({x - 1, y}) || !filled.count({x + 1, y}) || !filled.count({x, y - 1}) ||
                                !filled.count({x, y + 1});
            if (border) {
                EXPECT_TRUE(outline.count({x, y})) << name << " " << x << "," << y;
            }
        }
    }
    // The smallest radius gives a 2 by 2 block around the centre, not a single pixel.
    const auto tiny = EllipsePixels({20, 20, 1, 1}, true);
    EXPECT_EQ(tiny, (std::set<std::pair<i32, i32>>{{19, 19}, {20, 19}, {19, 20}, {20, 20}}));
}

TEST(DrawEllipse, ClippedEllipsesAreTheUnclippedOnesCut) {
    // The clip covers columns 15 to 23 and rows 13 to 18. The second ellipse reaches past the
    // buffer on the right and at the top, and the third does not touch the clip, so its expected
    // result is empty.
    const GSRect clip{15, 13, 9, 6};
    for (bool filled : {true, false}) {
        for (const GSEllipse& e : {GSEllipse{20, 20, 8, 5}, GSEllipse{30, 10, 12, 12}, GSEllipse{0, 0, 5, 5}}) {
            const auto whole = EllipsePixels(e, filled);
            const auto part = EllipsePixels(e, filled, &clip);
            std::set<std::pair<i32, i32>> cut;
            for (const auto& [x, y] : whole) {
                const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
                if (inside) cut.insert({x, y});
            }
            EXPECT_EQ(part, cut) << filled << " " << e.cx << "," << e.cy;
        }
    }
}

TEST(DrawEllipse, HugeEllipsesBuildOnlyTheVisibleRows) {
    GSBuffer b(40, 40, 16, true);
    Fill(b, 0);
    b.SetColor(GSCOLOR_RGB | 0x7FFF);
    b.SetFlags(GSBUF_FILLED);
    // At half a pixel below its top, an ellipse this large is already about 316 pixels wide to
    // each side. Even row 10 therefore fills all 40 columns, and rows 10 to 39 make 30.
    const GSEllipse tall{20, 100010, 100000, 100000};  // its top row is row 10
    b.DrawEllipse(&tall);
    const auto rows = RowsOf(b, 0x7FFF);
    EXPECT_EQ(rows.begin()->first, 10);
    EXPECT_EQ(rows.size(), 30u);
    for (const auto& [y, r] : rows) EXPECT_EQ(r.count, 40) << y;
    // The left edge, -1000000000 - 2000000000, does not fit in 32 bits, so the box has to be
    // worked out in a wider type. The right edge lies near 1000000000, which puts the whole buffer
    // well inside the ellipse.
    const GSEllipse enormous{-1000000000, 5, 2000000000, 2000000000};
    b.ClearFlags(GSBUF_FILLED);
    Fill(b, 0);
    b.DrawEllipse(&enormous);  // the outline passes far away: nothing inside the buffer
    EXPECT_EQ(CountNot(b, 0), 0);
    b.SetFlags(GSBUF_FILLED);
    b.DrawEllipse(&enormous);  // filled, it covers the whole buffer
    EXPECT_EQ(CountNot(b, 0), 40 * 40);
}

// ---- rectangles, pixels, clear ------------------------------------------------------------------------------

TEST(DrawRect, OutlinesFillsAndDrawModes) {
    GSBuffer b(12, 10, 8, true);
    Fill(b, 0);
    b.SetColor(4);
    const GSRect r{2, 3, 5, 4};
    b.DrawRect(&r);
    // The outline of a 5 by 4 rectangle has 2 * 5 + 2 * 4 - 4 = 14 pixels, since the corners are
    // shared. Filled, it has 20.
    EXPECT_EQ(CountNot(b, 0), 14);
    EXPECT_EQ(Pixel(b, 2, 3), 4u);
    EXPECT_EQ(Pixel(b, 6, 6), 4u);
    EXPECT_EQ(Pixel(b, 3, 4), 0u);
    b.SetFlags(GSBUF_FILLED);
    b.DrawRect(&r);
    EXPECT_EQ(CountNot(b, 0), 20);

    // With XOR a filled 2 x 2 cancels itself; a filled rectangle one pixel high
    // is a line, drawn solid whatever the flags.
    Fill(b, 0);
    // The filled flag is still set from above; flags add up until they are cleared. The square
    // therefore goes through the xor fill and the flat one through the line path.
    b.SetFlags(GSBUF_XOR);
    const GSRect square{0, 0, 2, 2};
    const GSRect flat{0, 5, 6, 1};
    b.DrawRect(&square);
    b.DrawRect(&square);
    b.DrawRect(&flat);
    b.DrawRect(&flat);
    EXPECT_EQ(Pixel(b, 0, 0), 0u);
    EXPECT_EQ(Region(b, 0, 5, 6, 1).px, std::vector<u32>(6, 4));

    // A stippled fill keeps the buffer's checkerboard.
    Fill(b, 0);
    b.ClearFlags(GSBUF_XOR);
    b.SetFlags(GSBUF_STIPPLE);
    const GSRect block{1, 0, 4, 4};
    b.DrawRect(&block);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 1; x < 5; ++x) EXPECT_EQ(Pixel(b, x, y) != 0, ((x + y) & 1) == 1) << x << "," << y;

    GSBuffer wide(6, 4, 16, true);
    Fill(wide, 0);
    wide.SetColor(GSCOLOR_RGB | 0x03E0);
    wide.SetFlags(GSBUF_FILLED);
    wide.SetClipRect(1, 1, 3, 2);
    const GSRect all{-5, -5, 50, 50};
    wide.DrawRect(&all);
    EXPECT_EQ(CountNot(wide, 0), 6);
    EXPECT_EQ(Pixel(wide, 1, 1), 0x03E0u);
    // A rectangle of zero width and a null pointer must both leave the six pixels as they are.
    const GSRect none{2, 2, 0, 5};
    wide.DrawRect(&none);
    wide.DrawRect(nullptr);
    EXPECT_EQ(CountNot(wide, 0), 6);
}

TEST(DrawPixel, OnlyInsideTheClip) {
    GSBuffer b(4, 4, 16, true);
    Fill(b, 0);
    b.SetColor(GSCOLOR_RGB | 0x4321);
    b.SetClipRect(1, 1, 2, 2);
    // Two points lie on opposite corners of the clip. The others miss it on the left, right,
    // bottom and top left; the last one would address memory before the first pixel if it got
    // through.
    for (const GSPoint p : {GSPoint{1, 1}, GSPoint{2, 2}, GSPoint{0, 1}, GSPoint{3, 2}, GSPoint{1, 3}, GSPoint{-1, -1}})
        b.PutPixel(&p);
    EXPECT_EQ(Pixels(b), (std::vector<u32>{0, 0, 0, 0, 0, 0x4321, 0, 0, 0, 0, 0x4321, 0, 0, 0, 0, 0}));
}

TEST(DrawClear, FillsAndRestoresColourAndFlags) {
    GSBuffer b(5, 3, 8, true);
    b.SetColor(9);
    b.SetClipRect(1, 1, 2, 1);  // Clear fills within the clip rectangle
    b.Clear(0);
    Fill(b, 1);
    // The clip is widened to the whole buffer first, because Clear honours it and the next check
    // expects all 15 pixels to change.
    b.SetClipRect(0, 0, 5, 3);
    b.Clear(7);
    EXPECT_EQ(Pixels(b), std::vector<u32>(15, 7));
    EXPECT_EQ(b.colour, 9u);
    EXPECT_EQ(b.drawFlags & GSBUF_FILLED, 0u);
    // The flag must come back in whichever state it had: off after the first clear and on after
    // this one.
    b.SetFlags(GSBUF_FILLED);
    b.Clear(2);
    EXPECT_NE(b.drawFlags & GSBUF_FILLED, 0u);
    EXPECT_EQ(Pixel(b, 4, 2), 2u);
}

// Every operation keeps to the buffer, whatever clip rectangle it is given:
// one set field by field past the buffer, or the inside-out one that edges
// wholly right of the buffer leave behind.
TEST(DrawClip, OddClipRectanglesNeverLeadOutsideTheBuffer) {
    TestBitmap bitmap(5, 5, 1, std::vector<u32>(25, 6));
    for (i32 form = 0; form < 2; ++form) {
        GSBuffer b(8, 8, 8, true);
        Fill(b, 0);
        b.SetColor(6);
        // Writing the fields directly goes round the clamping in SetClipRect, so the drawing code
        // itself has to cut to the buffer.
        if (form == 0) {
            b.clipX = -10;
            b.clipY = -10;
            b.clipWidth = 100;
            b.clipHeight = 100;
        } else {
            GSEdges edges{20, 0, 30, 5};
            b.SetClipRect(&edges);
            EXPECT_LT(b.clipWidth, 0);
        }
        const GSLine line{-20, -20, 40, 40};
        b.DrawLine(&line);
        b.SetFlags(GSBUF_FILLED);
        const GSEllipse e{4, 4, 30, 30};
        b.DrawEllipse(&e);
        const GSRect r{-5, -5, 30, 30};
        b.DrawRect(&r);
        b.Draw(bitmap.get(), 5, 5, 0);
        b.Draw(bitmap.get(), -2, 5, 4);
        b.DrawScaled(bitmap.get(), -3, -3, 20, 20, 0);
        b.DrawScaled(bitmap.get(), 6, 6, 20, 20, 4);
        const GSPoint p{9, 9};
        b.PutPixel(&p);
        // In the first form the filled rectangle covers all 8 by 8 pixels. In the second a clip of
        // negative width has to act as an empty one for each operation.
        EXPECT_EQ(CountNot(b, 0), form == 0 ? 64 : 0);
    }
}

TEST(DrawDefault, TheDefaultBufferIsNeverDrawnOn) {
    GSBuffer* def = GSBuffer::GetDefault();
    ASSERT_NE(def->pixels, nullptr);
    // The marker differs from the colours used below, 0x5A and 0x77, so a write from the bitmap or
    // from Clear would show.
    def->pixels[0] = 0x33;
    TestBitmap dot(1, 1, 1, {0x5A});
    def->Draw(dot.get(), 0, 0, 0);
    def->DrawScaled(dot.get(), 0, 0, 1, 1, 0);
    const GSRect r{0, 0, 1, 1};
    def->DrawRect(&r);
    def->Clear(0x77);
    const GSLine l{0, 0, 0, 0};
    def->DrawLine(&l);
    const GSEllipse e{0, 0, 1, 1};
    def->DrawEllipse(&e);
    EXPECT_EQ(def->pixels[0], 0x33);
}

TEST(DrawWithoutPixels, BracketsButTouchesNothing) {
    LoggingBuffer b(8, 8, 8, false);
    b.SetFlags(GSBUF_FILLED);
    TestBitmap dot(2, 2, 1, {1, 2, 3, 4});
    b.Draw(dot.get(), 0, 0, 0);
    const GSRect r{0, 0, 4, 4};
    b.DrawRect(&r);
    const GSPoint p{1, 1};
    b.PutPixel(&p);
    const GSEllipse e{4, 4, 2, 2};
    b.DrawEllipse(&e);
    // There are four operations and four pairs. Unprepare must follow Prepare even when there is
    // no image to draw on, or the bracketing would get out of step.
    EXPECT_EQ(b.log, "P0 U0 P0 U0 P0 U0 P0 U0 ");
}

// ---- copies and presentation ----------------------------------------------------------------------------------

TEST(CopyTo, LeavesTheTargetsFlagsAndClipAsTheyWere) {
    GSBuffer source(16, 16, 8, true);
    // Each pixel holds its own position: x in the high four bits and y in the low four. A copy
    // that is shifted or turned cannot match by accident.
    for (i32 y = 0; y < 16; ++y)
        for (i32 x = 0; x < 16; ++x) SetPixel(source, x, y, static_cast<u32>((x * 16 + y) & 0xFF));
    GSBuffer target(20, 20, 8, true);
    Fill(target, 0xAA);
    // Each of these flags but the last would alter a normal draw, and the clip set below does not
    // even touch the destination. The copy must set both aside and put them back afterwards.
    const u32 flags = GSBUF_TRANSPARENT | GSBUF_STIPPLE | GSBUF_XOR | GSBUF_DIRTY;
    target.ClearFlags(0xFFF);
    target.SetFlags(flags);
    target.SetClipRect(1, 1, 5, 5);

    const GSRect from{2, 3, 6, 5};
    const GSRect to{10, 12, 6, 5};
    source.CopyTo(&from, &target, &to);
    for (i32 y = 0; y < 20; ++y) {
        for (i32 x = 0; x < 20; ++x) {
            const bool inside = x >= 10 && x < 16 && y >= 12 && y < 17;
            // Opaque and plain: the zero at source (0, 0) would have been skipped.
            EXPECT_EQ(Pixel(target, x, y), inside ? Pixel(source, x - 8, y - 9) : 0xAAu) << x << "," << y;
        }
    }
    EXPECT_EQ(target.drawFlags, flags);
    GSRect clip;
    target.GetClipRect(&clip);
    EXPECT_EQ(clip.x, 1);
    EXPECT_EQ(clip.y, 1);
    EXPECT_EQ(clip.width, 5);
    EXPECT_EQ(clip.height, 5);
    ASSERT_NE(target.dirty->first, nullptr);  // the copy was recorded
    EXPECT_EQ(target.dirty->first->left, 10);
    EXPECT_EQ(target.dirty->first->bottom, 17);

    // Partly off the target: what is inside stays aligned.
    Fill(target, 0xAA);
    // Only 3 columns and 2 rows fit on the 20 by 20 target. The source still starts at (2, 3), so
    // target (19, 19) shows source (2 + 2, 3 + 1).
    const GSRect off{17, 18, 6, 5};
    source.CopyTo(&from, &target, &off);
    EXPECT_EQ(Pixel(target, 17, 18), Pixel(source, 2, 3));
    EXPECT_EQ(Pixel(target, 19, 19), Pixel(source, 4, 4));
    EXPECT_EQ(CountNot(target, 0xAA), 3 * 2);
}

TEST(CopyTo, DifferentSizesStretchTheSourceRectangleOntoTheTarget) {
    GSBuffer source(8, 8, 8, true);
    for (i32 y = 0; y < 8; ++y)
        for (i32 x = 0; x < 8; ++x) SetPixel(source, x, y, static_cast<u32>(1 + x + 8 * y));
    GSBuffer target(16, 16, 8, true);
    Fill(target, 0);
    // The copy doubles both sides, so each source pixel becomes a 2 by 2 block; target (4..5,
    // 5..6) shows source (2, 2).
    const GSRect from{2, 2, 4, 4};
    const GSRect to{4, 5, 8, 8};
    source.CopyTo(&from, &target, &to);
    for (i32 y = 0; y < 16; ++y) {
        for (i32 x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 5 && y < 13;
            EXPECT_EQ(Pixel(target, x, y), inside ? Pixel(source, 2 + (x - 4) / 2, 2 + (y - 5) / 2) : 0u)
                << x << "," << y;
        }
    }

    // An 8-bit buffer copied into a 16-bit one goes through its own palette.
    const GSPalette ramp = MakeRampPalette();
    source.SetPalette(&ramp);
    GSBuffer wide(8, 8, 16, true);
    Fill(wide, 0);
    const GSRect all{0, 0, 8, 8};
    source.CopyTo(&all, &wide, &all);
    // The source pixel is 1 + 3 + 8 * 5 = 44, and entry 44 of the ramp has levels 12, 28 and 12,
    // which is 0x338C.
    EXPECT_EQ(Pixel(wide, 3, 5), ramp.Table16()[Pixel(source, 3, 5)]);
    EXPECT_EQ(Pixel(wide, 7, 7), ramp.Table16()[64]);
}

TEST(Update, ClipsToTheBufferAppliesTheOriginAndScales) {
    LoggingBuffer source(4, 4, 8, true);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 0; x < 4; ++x) SetPixel(source, x, y, static_cast<u32>(1 + x + 4 * y));
    GSBuffer target(8, 8, 8, true);
    Fill(target, 0);
    const GSRect r{-2, -2, 6, 6};
    // Without a target the call ends before any bracketing, so the log holds the call itself and
    // no P or U.
    source.Update(&r);  // no target yet: nothing
    EXPECT_EQ(source.log, "Update(-2,-2,6,6) ");
    EXPECT_EQ(CountNot(target, 0), 0);

    source.target = &target;
    source.SetOrigin(1, 1);
    source.log.clear();
    source.Update(&r);
    // The two pairs nest: Update brackets with flag 1, and the copy inside it brackets with flag
    // 0.
    EXPECT_EQ(source.log, "Update(-2,-2,6,6) P1 P0 U0 U1 ");
    // Buffer (1..3, 1..3) lands on target (0..2, 0..2).
    EXPECT_EQ(Region(target, 0, 0, 3, 3).px, (std::vector<u32>{6, 7, 8, 10, 11, 12, 14, 15, 16}));
    EXPECT_EQ(CountNot(target, 0), 9);

    Fill(target, 0);
    source.SetOrigin(0, 0);
    // With the scale flag the 4 by 4 buffer is stretched over the 8 by 8 target instead of being
    // copied one to one.
    source.SetFlags(GSBUF_SCALE);
    const GSRect whole{0, 0, 4, 4};
    source.Update(&whole);
    for (i32 y = 0; y < 8; ++y)
        for (i32 x = 0; x < 8; ++x) EXPECT_EQ(Pixel(target, x, y), Pixel(source, x / 2, y / 2)) << x << "," << y;
}

// ---- dirty recording ------------------------------------------------------------------------------------------

std::string Nodes(const GSDirty* list) {
    // Nodes are listed in chain order as left, top, right, bottom. The right and bottom values are
    // exclusive, so the single pixel (5, 6) reads (5,6,6,7).
    std::string s;
    for (const GSDirtyNode* n = list->first; n != nullptr; n = n->next) {
        s += "(" + std::to_string(n->left) + "," + std::to_string(n->top) + "," + std::to_string(n->right) + "," +
             std::to_string(n->bottom) + ")";
    }
    return s;
}

TEST(DrawDirty, EachOperationRecordsWhatItTouched) {
    GSBuffer b(20, 20, 8, true);
    b.SetFlags(GSBUF_DIRTY);
    // The list was created with merging on. It would join neighbouring areas, so that bit is
    // dropped here while the other one is kept.
    b.dirty->flags = GSDIRTY_MADE;  // no merging: one node per operation
    b.SetColor(3);
    TestBitmap bitmap(4, 3, 1, std::vector<u32>(12, 1));
    // The bitmap is 4 by 3 and hangs over the left and bottom edges. What is recorded is the
    // visible part, columns 0 to 2 and rows 18 and 19.
    b.Draw(bitmap.get(), -1, 18, 0);
    EXPECT_EQ(Nodes(b.dirty), "(0,18,3,20)");
    b.dirty->Clear();
    b.DrawScaled(bitmap.get(), 18, 0, 8, 2, 0);
    EXPECT_EQ(Nodes(b.dirty), "(18,0,20,2)");
    b.dirty->Clear();
    const GSPoint p{5, 6};
    b.PutPixel(&p);
    EXPECT_EQ(Nodes(b.dirty), "(5,6,6,7)");
    b.dirty->Clear();
    const GSLine l{0, 0, 5, 0};
    b.DrawLine(&l);
    EXPECT_EQ(Nodes(b.dirty), "(0,0,6,2)");  // the line's box, cut to the clip
    b.dirty->Clear();
    // An ellipse records its whole box, last column and row included.
    const GSEllipse e{10, 10, 4, 3};
    b.DrawEllipse(&e);
    EXPECT_EQ(Nodes(b.dirty), "(6,7,14,13)");
    b.dirty->Clear();
    b.SetFlags(GSBUF_FILLED);
    b.DrawEllipse(&e);
    EXPECT_EQ(Nodes(b.dirty), "(6,7,14,13)");
    EXPECT_EQ(Pixel(b, 13, 10), 3u);
    EXPECT_EQ(Pixel(b, 10, 12), 3u);
    b.dirty->Clear();
    b.ClearFlags(GSBUF_DIRTY);  // the list stays but records nothing
    b.PutPixel(&p);
    b.DrawEllipse(&e);
    EXPECT_EQ(b.dirty->first, nullptr);
}

// ---- golden images ------------------------------------------------------------------------------------------------

// One scene of every kind of drawing; its pixels are pinned by hash.
void DrawScene(GSBuffer& b, const GSBitmap* bitmap) {
    const bool wide = b.bytesPerPixel == 2;
    // On 8-bit buffers the index is the colour itself. On 16-bit ones it is spread over all three
    // channels, so index 1 becomes 0x0428.
    auto colour = [&](u32 index) { return wide ? GSCOLOR_RGB | (index * 0x0421u + 7u) : index; };
    b.ClearFlags(0xFFF);
    b.Clear(colour(1));
    // The bitmap is at most 7 wide in either position, so steps of 8 keep the copies apart. On a
    // buffer 64 wide the last two, at x = 64 and 72, lie past the right edge.
    i32 x = 0;
    for (u32 o : kOrientations) {
        b.Draw(bitmap, x, 0, o);
        x += 8;
    }
    b.DrawScaled(bitmap, 2, 10, 13, 9, 0);
    b.DrawScaled(bitmap, 16, 10, 9, 13, 5);
    b.DrawScaled(bitmap, 58, 40, 11, 11, 2);  // partly off the buffer
    b.SetColor(colour(9));
    // Eight lines fan out from (40, 24). Their ends run from x = 30 to 65, so the last one leaves
    // the buffer and is clipped.
    for (i32 i = 0; i < 8; ++i) {
        const GSLine l{40, 24, 30 + i * 5, 47 - (i % 3) * 7};
        b.DrawLine(&l);
    }
    b.SetColor(colour(12));
    const GSEllipse outline{50, 14, 9, 6};
    b.DrawEllipse(&outline);
    b.SetFlags(GSBUF_FILLED);
    const GSEllipse disc{12, 38, 7, 9};
    b.DrawEllipse(&disc);
    b.SetFlags(GSBUF_STIPPLE);
    b.SetColor(colour(20));
    const GSRect stipple{26, 28, 10, 6};
    b.DrawRect(&stipple);
    b.ClearFlags(GSBUF_STIPPLE);
    // The filled flag is still on. This rectangle overlaps the stippled one, and xor depends on
    // what is already there, so the order of these steps is part of the pinned result.
    b.SetFlags(GSBUF_XOR);
    const GSRect xorRect{30, 30, 12, 12};
    b.DrawRect(&xorRect);
    // Dropping the filled flag here makes the last rectangle a frame; filled, it would cover the
    // whole scene.
    b.ClearFlags(0xFFF);
    b.SetColor(colour(30));
    const GSRect frame{0, 0, 64, 48};
    b.DrawRect(&frame);
}

TEST(DrawGolden, ScenesOnEightAndSixteenBitBuffers) {
    const GSPalette ramp = MakeRampPalette();
    std::vector<u32> values;
    // At i = 3 the value is 122 % 61 = 0, so the scene also shows that colour 0 is drawn when the
    // transparent flag is off.
    for (i32 i = 0; i < 7 * 5; ++i) values.push_back(static_cast<u32>((i * 37 + 11) % 61));  // some zeros among them
    TestBitmap bitmap(7, 5, 1, values, ramp.Table16());
    GSBuffer b8(64, 48, 8, true);
    GSBuffer b16(64, 48, 16, true);
    DrawScene(b8, bitmap.get());
    DrawScene(b16, bitmap.get());
    // The hash takes in every pixel byte, so any deliberate change to a drawing routine used in
    // the scene, or to the scene itself, needs new values here. The two depths differ because
    // turned bitmaps are drawn only on the 8-bit buffer.
    EXPECT_EQ(kvtest::PixelHash(b8), 9890744322198973264ull);
    EXPECT_EQ(kvtest::PixelHash(b16), 11379628372641749656ull);
}

}  // namespace
