// Small fixtures for the software 2D tests: an 8-bit memory surface, locked,
// over a bitmap whose spare rows (one before and one after the pixels) and
// row padding show any write outside the image; bitmaps from rows of values;
// pictures of the pixels as strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/software/memsurface.h"
#include "gfx/test_canvas.h"

namespace sw2dtest {

constexpr u8 kGuard = gfxtest::kCanvasGuard;

struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

// An 8-bit bitmap holding the rows of values.
inline BitmapPtr MakeBitmap(const std::vector<std::vector<u8>>& rows, u32 flags = 0, i32 paletteIndex = -1) {
    const i32 h = static_cast<i32>(rows.size());
    const i32 w = h > 0 ? static_cast<i32>(rows[0].size()) : 0;
    BitmapPtr b(GFXBitmap::Create(w, h, 8));
    for (i32 y = 0; y < h; ++y) std::memcpy(b->pixels + y * b->stride, rows[static_cast<size_t>(y)].data(), static_cast<size_t>(w));
    b->flags |= flags;
    b->paletteIndex = paletteIndex;
    return b;
}

// The canvas of the graphics tests (every pixel the background; the spare
// rows and the row padding hold kGuard).
using Canvas = gfxtest::Canvas;

}  // namespace sw2dtest
