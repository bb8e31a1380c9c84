// The 3D view's sample pictures: "Cursors.gsb", the game cursors drawn in
// code (pointer, hand, arrow, cross, wait), colour 0 transparent.
#include <algorithm>
#include <cstdlib>

#include "applib/bitmap.h"
#include "applib/packedblock.h"
#include "gsb/gsb_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

// A cursor picture: 8-bit, rows top first, 0 where the view shows through.
struct Cursor {
    i32 width;
    i32 height;
    Bytes pixels;

    Cursor(i32 w, i32 h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    void Put(i32 x, i32 y, u8 colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
    u8 At(i32 x, i32 y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // A dark outline around every drawn pixel, where the picture is clear.
    void Outline(u8 colour) {
        Cursor copy = *this;
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x) {
                if (copy.At(x, y) != 0) continue;
                bool near = false;
                for (i32 dy = -1; dy <= 1; ++dy)
                    for (i32 dx = -1; dx <= 1; ++dx) {
                        const i32 nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < width && ny < height && copy.At(nx, ny) != 0) near = true;
                    }
                if (near) Put(x, y, colour);
            }
    }
};

// An arrow whose tip is at (tipX, tipY), pointing up and to the left.
Cursor Arrow(i32 size, i32 tipX, i32 tipY, u8 fill) {
    Cursor c(size, size);
    const i32 length = size * 2 / 3;
    for (i32 row = 0; row < length; ++row)
        for (i32 col = 0; col <= row * 2 / 3; ++col) c.Put(tipX + 1 + col, tipY + 1 + row, fill);
    for (i32 i = 0; i < length / 2; ++i) {  // the tail
        c.Put(tipX + 2 + length / 4 + i / 2, tipY + length / 2 + i + 1, fill);
        c.Put(tipX + 3 + length / 4 + i / 2, tipY + length / 2 + i + 1, fill);
    }
    c.Outline(Shade(kGreyRamp, 0));
    return c;
}

Cursor Hand(u8 skin) {
    Cursor c(24, 24);
    for (i32 y = 9; y < 22; ++y)  // the pointing finger rises from the palm at (7, 8)
        for (i32 x = 5; x < 18; ++x) c.Put(x, y + 1, skin);
    for (i32 y = 1; y < 10; ++y)
        for (i32 x = 6; x < 9; ++x) c.Put(x, y, skin);
    for (i32 f = 0; f < 3; ++f)
        for (i32 y = 6; y < 10; ++y)
            for (i32 x = 10 + 3 * f; x < 12 + 3 * f; ++x) c.Put(x, y, skin);
    c.Outline(Shade(kGreyRamp, 0));
    return c;
}

Cursor Cross(u8 colour) {
    Cursor c(32, 32);
    for (i32 i = 4; i < 29; ++i) {
        if (std::abs(i - 16) < 3) continue;  // an open centre on the hot spot
        c.Put(i, 16, colour);
        c.Put(16, i, colour);
        c.Put(i, 15, colour);
        c.Put(15, i, colour);
    }
    c.Outline(Shade(kGreyRamp, 0));
    return c;
}

// An hourglass: two sand triangles in a frame.
Cursor Wait(u8 frame, u8 sand) {
    Cursor c(24, 28);
    for (i32 x = 2; x < 22; ++x) {
        c.Put(x, 1, frame);
        c.Put(x, 2, frame);
        c.Put(x, 25, frame);
        c.Put(x, 26, frame);
    }
    for (i32 y = 3; y < 25; ++y) {
        const i32 half = std::abs(y - 14) * 8 / 11 + 1;
        c.Put(12 - half - 1, y, frame);
        c.Put(12 + half, y, frame);
        for (i32 x = 12 - half; x < 12 + half; ++x)
            if (y > 16 || y < 8) c.Put(x, y, sand);
    }
    c.Outline(Shade(kGreyRamp, 0));
    return c;
}

Bytes CursorTable(const std::vector<Cursor>& cursors) {
    gsb::RawGsb file;
    for (const Rgb& c : SampleColours()) file.palette.insert(file.palette.end(), {c.red, c.green, c.blue, 0});
    for (const Cursor& cursor : cursors) {
        const i32 stride = BitmapStride(1, cursor.width);
        Bytes rows(static_cast<std::size_t>(stride) * cursor.height, 0);
        for (i32 y = 0; y < cursor.height; ++y)
            std::copy_n(cursor.pixels.begin() + static_cast<std::ptrdiff_t>(y) * cursor.width, cursor.width,
                        rows.begin() + static_cast<std::ptrdiff_t>(y) * stride);
        file.bitmaps.push_back(
            {static_cast<u32>(cursor.width), static_cast<u32>(cursor.height), gsb::PackBlock(rows, PACK_LZ)});
    }
    return gsb::BuildGsb(file);
}

}  // namespace

bool ViewFiles(Items* out, std::string*) {
    const u8 white = Shade(kGreyRamp, 255);
    const std::vector<Cursor> cursors = {
        Arrow(24, 0, 0, white),                 // 0 pointer, hot spot (0, 0)
        Hand(Shade(kTanRamp, 210)),             // 1 hand, (7, 8)
        Arrow(24, 4, 12, Shade(kBlueRamp, 220)),  // 2 arrow, (4, 12)
        Cross(Shade(kRedRamp, 200)),            // 3 cross, (16, 16)
        Wait(Shade(kGreyRamp, 200), Shade(kTanRamp, 180)),  // 4 wait
    };
    out->push_back({kCursorTableName, CursorTable(cursors)});
    return true;
}

}  // namespace mkdata
