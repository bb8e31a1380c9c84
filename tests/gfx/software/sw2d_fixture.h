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

namespace sw2dtest {

constexpr u8 kGuard = 0xEE;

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

// A locked 8-bit memory surface of that size, every pixel the background;
// the spare rows and the row padding hold kGuard.
class Canvas {
public:
    Canvas(i32 w, i32 h, u8 background = 0) : surface_(GFXMemSurface::CreateSized(w, h, 8)) {
        GFXBitmap* b = surface_->GetBitmap();
        std::memset(b->buffer, kGuard, static_cast<size_t>((h + 2) * b->stride));
        for (i32 y = 0; y < h; ++y) std::memset(b->pixels + y * b->stride, background, static_cast<size_t>(w));
        surface_->LockCounted(0);
    }
    ~Canvas() {
        surface_->UnlockCounted();
        delete surface_;
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    GFXMemSurface* s() const { return surface_; }
    u8 At(i32 x, i32 y) const { return surface_->pixels[y * surface_->pitch + x]; }

    // The pixels as rows of characters: 0 is '.', 1..9 digits, others '?'.
    std::vector<std::string> Picture() const {
        std::vector<std::string> out;
        for (i32 y = 0; y < surface_->height; ++y) {
            std::string row;
            for (i32 x = 0; x < surface_->width; ++x) {
                const u8 v = At(x, y);
                row += v == 0 ? '.' : (v < 10 ? static_cast<char>('0' + v) : '?');
            }
            out.push_back(row);
        }
        return out;
    }

    // True while the spare rows and the row padding still hold kGuard.
    bool GuardsIntact() const {
        const GFXBitmap* b = surface_->GetBitmap();
        const i32 h = surface_->height;
        for (i32 i = 0; i < b->stride; ++i) {
            if (b->buffer[i] != kGuard || b->pixels[h * b->stride + i] != kGuard) return false;
        }
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = surface_->width; x < b->stride; ++x) {
                if (b->pixels[y * b->stride + x] != kGuard) return false;
            }
        }
        return true;
    }

private:
    GFXMemSurface* surface_;
};

}  // namespace sw2dtest
