// Bitmap boxes: corners, tiled edges and the three kinds of centre, checked
// pixel by pixel against a per-pixel model of the box, on 8- and 16-bit
// buffers, clipped by the buffer and by its clip rectangle; boxes that are
// too small, lie outside or lack bitmaps; the buffer's state afterwards.
#include "applib/bitmapbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/bitmaptable.h"
#include "gsb/gsb_writer.h"

namespace {

// Piece sizes (width, height), chosen all different so that every offset
// shows: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right, centre.
constexpr i32 kSize[9][2] = {{3, 2}, {2, 2}, {2, 3}, {3, 2}, {2, 3}, {2, 2}, {3, 2}, {3, 3}, {4, 3}};

// Pixel (col, row) of piece p: never 0, so transparency plays no part.
u32 PieceValue(i32 p, i32 col, i32 row, i32 bytes) {
    // The factors keep the pixels of the nine pieces distinct: a column stays below 5 and row * 5
    // + col reaches 13 at most, under the 25 set apart for each piece. Values run from 1 to 214
    // (piece 8, row 2, column 3: 1 + 200 + 10 + 3), clear of the 250 used as the 8-bit background.
    const u32 v = 1 + static_cast<u32>(p) * 25 + static_cast<u32>(row) * 5 + static_cast<u32>(col);
    // Puts 0x10 in the high byte, a value no low byte takes here, so a pixel written with its two
    // bytes swapped cannot match.
    return bytes == 1 ? v : 0x1000 + v;
}

// The count of pieces decides what is missing: 9 gives a full box, 8 lacks the centre, 7 lacks the
// bottom-right corner as well. The caller gives the table up with Remove().
GSBitmapTable* MakeBoxTable(i32 bytes, i32 pieces) {
    std::vector<gsb::Image> images;
    // Index 0 is a stray bitmap: boxes start at index 1.
    images.push_back({1, 1, std::vector<u8>(static_cast<std::size_t>(bytes), 99)});
    for (i32 p = 0; p < pieces; ++p) {
        gsb::Image image{kSize[p][0], kSize[p][1], {}};
        for (i32 r = 0; r < image.height; ++r)
            for (i32 c = 0; c < image.width; ++c) {
                const u32 v = PieceValue(p, c, r, bytes);
                image.pixels.push_back(static_cast<u8>(v));
                // Low byte first, the order in which Pixel() puts the two bytes together again.
                if (bytes == 2) image.pixels.push_back(static_cast<u8>(v >> 8));
            }
        images.push_back(image);
    }
    return gsb::MakeTable(bytes, images);
}

class Canvas {
public:
    Canvas(i32 w, i32 h, i32 bytes, u32 background) : w_(w), h_(h), bytes_(bytes), pixels_(w * h, background) {}
    u32 At(i32 x, i32 y) const { return pixels_[static_cast<std::size_t>(y * w_ + x)]; }
    // Sets a pixel when it lies inside the clip rectangle.
    void Put(const GSRect& clip, i64 x, i64 y, u32 v) {
        // This test is the sole bounds check of the canvas, so the clip rectangle must lie inside
        // it. Coordinates left of or above the buffer are dropped here before they can become an
        // index.
        if (x < clip.x || y < clip.y || x >= clip.x + clip.width || y >= clip.y + clip.height) return;
        pixels_[static_cast<std::size_t>(y * w_ + x)] = v;
    }
    // Piece p tiled from (x0, y0) over x0..right, y0..bottom.
    void Tile(const GSRect& clip, i32 p, i64 x0, i64 y0, i64 right, i64 bottom) {
        // The pattern counts from (x0, y0), not from the first visible pixel: a centre starting at
        // x = -1 shows its column 1 at x = 0. When right <= x0 or bottom <= y0 nothing is put,
        // which is how edges vanish from boxes too small for them.
        for (i64 y = y0; y < bottom; ++y)
            for (i64 x = x0; x < right; ++x)
                Put(clip, x, y,
                    PieceValue(p, static_cast<i32>((x - x0) % kSize[p][0]), static_cast<i32>((y - y0) % kSize[p][1]),
                               bytes_));
    }
    i32 w_, h_, bytes_;
    std::vector<u32> pixels_;
};

// The box as a picture: what each pixel should hold afterwards.
Canvas Model(i32 bw, i32 bh, i32 bytes, u32 background, const GSRect& clip, GSRect r, u32 colour) {
    Canvas m(bw, bh, bytes, background);
    const i64 x = r.x, y = r.y, w = r.width, h = r.height;
    const u32 fill = colour & ~BOX_FILL_WHOLE;
    const auto W = [](i32 p) { return kSize[p][0]; };
    const auto H = [](i32 p) { return kSize[p][1]; };
    // Both comparisons are strict: with corners of 3 + 3 columns and 2 + 3 rows, a box needs at
    // least 7 x 6 pixels before anything is filled. BOX_FILL_WHOLE has been masked off above, so
    // it cannot hide BOX_NO_FILL.
    if (fill != BOX_NO_FILL && w > W(0) + W(7) && h > H(0) + H(7)) {
        i64 fx = x, fy = y, fr = x + w, fb = y + h;
        // The inner area is bounded by the top-left and bottom-right corners alone. For {4, 3, 17,
        // 13} it ends before column 18, while the 2-wide right edge starts at 19, so column 18
        // keeps the background unless the whole rectangle is filled.
        if (!(colour & BOX_FILL_WHOLE)) {
            fx += W(0);
            fy += H(0);
            fr -= W(7);
            fb -= H(7);
        }
        if (fill == BOX_TILE_CENTRE) {
            m.Tile(clip, 8, fx, fy, fr, fb);
        } else {
            const u32 v = bytes == 1 ? fill & 0xFF : fill & 0x7FFF;
            for (i64 py = fy; py < fb; ++py)
                for (i64 px = fx; px < fr; ++px) m.Put(clip, px, py, v);
        }
    }
    // The order matters from here on: edges go over the fill and corners over the edges, so a
    // later piece wins where they overlap.
    m.Tile(clip, 1, x + W(0), y, x + w - W(2), y + H(1));
    m.Tile(clip, 6, x + W(5), y + h - H(6), x + w - W(7), y + h);
    m.Tile(clip, 3, x, y + H(0), x + W(3), y + h - H(5));
    m.Tile(clip, 4, x + w - W(4), y + H(2), x + w, y + h - H(7));
    m.Tile(clip, 0, x, y, x + W(0), y + H(0));
    m.Tile(clip, 2, x + w - W(2), y, x + w, y + H(2));
    m.Tile(clip, 5, x, y + h - H(5), x + W(5), y + h);
    // In the 4 x 3 box at (3, 3) this last corner covers columns 4 to 6 of each row. Just column 3
    // still shows others: its top pixel the top-left corner, the two below it the bottom-left one.
    m.Tile(clip, 7, x + w - W(7), y + h - H(7), x + w, y + h);
    return m;
}

u32 Pixel(const GSBuffer& b, i32 x, i32 y) {
    const u8* p = b.pixels + y * b.stride + x * b.bytesPerPixel;
    return b.bytesPerPixel == 1 ? p[0] : (p[0] | (u32{p[1]} << 8));
}

// Draws the box into a fresh buffer and compares every pixel with the model.
void CheckBox(i32 bytes, GSRect rect, u32 colour, const GSRect* clip = nullptr) {
    const i32 bw = 30, bh = 24;
    const u32 background = bytes == 1 ? 250 : 0x7ABC;
    GSBuffer buffer(bw, bh, bytes * 8, true);
    buffer.Clear(bytes == 1 ? background : (GSCOLOR_RGB | background));
    if (clip != nullptr) buffer.SetClipRect(clip->x, clip->y, clip->width, clip->height);
    GSRect usedClip;
    // The clip is read back rather than taken from the argument, so the model uses what the buffer
    // really holds, also when no clip was given, and the same values serve for the check after
    // drawing.
    buffer.GetClipRect(&usedClip);
    GSBitmapTable* table = MakeBoxTable(bytes, 9);
    DrawBitmapBox(&buffer, table, 1, rect, colour);
    const Canvas want = Model(bw, bh, bytes, background, usedClip, rect, colour);
    i32 wrong = 0;
    // The count goes up for each wrong pixel but just the first five are reported, which keeps a
    // wholly wrong box from flooding the log.
    for (i32 y = 0; y < bh; ++y)
        for (i32 x = 0; x < bw; ++x)
            if (Pixel(buffer, x, y) != want.At(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << Pixel(buffer, x, y) << ", want "
                              << want.At(x, y);
    GSRect after;
    buffer.GetClipRect(&after);
    EXPECT_EQ(after.x, usedClip.x);
    EXPECT_EQ(after.y, usedClip.y);
    EXPECT_EQ(after.width, usedClip.width);
    EXPECT_EQ(after.height, usedClip.height);
    table->Remove();
}

TEST(BitmapBoxes, DrawnPixelByPixel) {
    struct Case {
        const char* name;
        i32 bytes;
        GSRect rect;
        u32 colour;
        bool clip;
    };
    const std::vector<Case> cases = {
        {"inside filled", 1, {4, 3, 17, 13}, 7, false},
        {"whole rectangle filled", 1, {4, 3, 17, 13}, BOX_FILL_WHOLE | 7, false},
        {"no fill", 1, {4, 3, 17, 13}, BOX_NO_FILL, false},
        {"centre tiled", 1, {4, 3, 17, 13}, BOX_TILE_CENTRE, false},
        {"centre tiled over the whole rectangle", 1, {2, 2, 16, 15}, BOX_FILL_WHOLE | BOX_TILE_CENTRE, false},
        {"cut by the buffer's top-left", 1, {-4, -2, 15, 12}, BOX_TILE_CENTRE, false},
        {"cut by the buffer's bottom-right", 1, {20, 15, 16, 14}, 9, false},
        {"cut by the clip rectangle", 1, {2, 2, 20, 15}, BOX_TILE_CENTRE, true},
        {"narrower than the corners", 1, {3, 3, 6, 12}, 7, false},
        {"lower than the corners", 1, {3, 3, 14, 5}, 7, false},
        {"smaller than the corners", 1, {3, 3, 4, 3}, 7, false},
        {"16-bit, colour fill", 2, {4, 3, 17, 13}, GSCOLOR_RGB | 0x1234, false},
        {"16-bit, centre tiled and clipped", 2, {3, 1, 19, 16}, BOX_TILE_CENTRE, true},
    };
    // For the 16-bit box at (3, 1) the centre starts at (6, 3), one row above this clip. Row 4
    // must therefore show row 1 of the centre piece; a pattern restarted at the clip would fail.
    const GSRect clip{5, 4, 10, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckBox(c.bytes, c.rect, c.colour, c.clip ? &clip : nullptr);
    }
}

TEST(BitmapBoxes, FillNeedsRoomInsideTheCorners) {
    // Corners 3 x 2 (top-left) and 3 x 3 (bottom-right): a width of 6 or a
    // height of 5 leaves no inside, so the fill colour (200, in no bitmap)
    // appears nowhere.
    for (const GSRect r : {GSRect{3, 3, 6, 12}, GSRect{3, 3, 14, 5}}) {
        GSBuffer buffer(30, 24, 8, true);
        buffer.Clear(250);
        GSBitmapTable* table = MakeBoxTable(1, 9);
        DrawBitmapBox(&buffer, table, 1, r, 200);
        // The bottom-right piece ends at 188, the centre piece starts at 201 and the background is
        // 250, so a 200 can come from the fill alone.
        for (i32 y = 0; y < 24; ++y)
            for (i32 x = 0; x < 30; ++x) ASSERT_NE(Pixel(buffer, x, y), 200u) << x << ", " << y;
        table->Remove();
    }
}

TEST(BitmapBoxes, NothingDrawnOutsideOrWithoutBitmaps) {
    struct Case {
        const char* name;
        i32 pieces;  // bitmaps of the table after the stray one
        GSRect rect;
        u32 colour;
        bool drawn;
    };
    // The box at (-9, -9) covers -9 to 0 both ways, so it touches the buffer in pixel (0, 0)
    // alone, with the last pixel of the bottom-right corner. The box at -10 ends one pixel earlier
    // and must leave no trace.
    const std::vector<Case> cases = {
        {"right of the buffer", 9, {30, 2, 10, 10}, 7, false},
        {"below the buffer", 9, {2, 24, 10, 10}, 7, false},
        {"ends at the left edge", 9, {-10, 2, 10, 10}, 7, false},
        {"ends at the top edge", 9, {2, -10, 10, 10}, 7, false},
        {"touches the buffer", 9, {-9, -9, 10, 10}, 7, true},
        {"a bitmap of the frame missing", 7, {2, 2, 12, 12}, 7, false},
        {"no centre bitmap, plain fill", 8, {2, 2, 12, 12}, 7, true},
        {"no centre bitmap, tiled centre", 8, {2, 2, 12, 12}, BOX_TILE_CENTRE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSBuffer buffer(30, 24, 8, true);
        buffer.Clear(250);
        GSBitmapTable* table = MakeBoxTable(1, c.pieces);
        DrawBitmapBox(&buffer, table, 1, c.rect, c.colour);
        bool changed = false;
        for (i32 y = 0; y < 24; ++y)
            for (i32 x = 0; x < 30; ++x) changed = changed || Pixel(buffer, x, y) != 250;
        EXPECT_EQ(changed, c.drawn);
        if (c.drawn && c.pieces == 8) {
            // The inside of this box runs from (5, 4) up to but not including (11, 11), so (7, 7)
            // shows the plain fill even though the table has no centre bitmap.
            EXPECT_EQ(Pixel(buffer, 7, 7), 7u);
        }
        table->Remove();
    }
    GSBuffer buffer(4, 4, 8, true);
    DrawBitmapBox(&buffer, nullptr, 0, GSRect{0, 0, 4, 4}, 7);
}

TEST(BitmapBoxes, BufferStateIsRestored) {
    for (const u32 flags : {0x001u, 0x009u, 0x101u}) {
        SCOPED_TRACE(flags);
        GSBuffer buffer(30, 24, 8, true);
        buffer.Clear(250);
        // Clears the flags first, so that drawFlags can be compared with exactly the bits set
        // next.
        buffer.ClearFlags(0xFFF);
        buffer.SetFlags(flags);
        buffer.SetColor(3);
        GSBitmapTable* table = MakeBoxTable(1, 9);
        DrawBitmapBox(&buffer, table, 1, GSRect{2, 2, 20, 16}, 7);
        EXPECT_EQ(buffer.drawFlags, flags);
        // The buffer's own colour, 3, differs from the fill colour, 7, so a fill colour left
        // behind in the buffer would show.
        EXPECT_EQ(buffer.colour, 3u);
        EXPECT_EQ(Pixel(buffer, 10, 10), 7u);
        table->Remove();
    }
}

}  // namespace
