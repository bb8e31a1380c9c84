// The graphics tests' canvas: a locked 8-bit memory surface over a bitmap
// whose spare rows (one before and one after the pixels) and row padding hold
// a guard value that shows any write outside the image, with ways to read
// the pixels back as values, counts and pictures.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/software/memsurface.h"
#include "platform/basetypes.h"

namespace gfxtest {

inline constexpr u8 kCanvasGuard = 0xEE;

class Canvas {
public:
    // w x h pixels, every one the background; with a palette (null: none),
    // the surface's palette is set to all of its 256 entries.
    explicit Canvas(i32 w, i32 h, u8 background = 0, GFXPalette* palette = nullptr)
        : surface_(GFXMemSurface::CreateSized(w, h, 8)) {
        GFXBitmap* b = surface_->GetBitmap();
        std::memset(b->buffer, kCanvasGuard, static_cast<std::size_t>((h + 2) * b->stride));
        Fill(background, b->pixels, b->stride);
        if (palette) surface_->SetPalette(palette, 0, 256, true);
        surface_->LockCounted(0);
    }
    Canvas(i32 w, i32 h, GFXPalette* palette) : Canvas(w, h, 0, palette) {}
    ~Canvas() {
        surface_->UnlockCounted();
        delete surface_;
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    GFXMemSurface* s() const { return surface_; }
    GFXRasterTable* rt() const { return surface_->rasterTable; }
    u8 At(i32 x, i32 y) const { return surface_->pixels[y * surface_->pitch + x]; }
    void Fill(u8 value) { Fill(value, surface_->pixels, surface_->pitch); }

    // The pixels row by row.
    std::vector<u8> Pixels() const {
        std::vector<u8> out;
        for (i32 y = 0; y < surface_->height; ++y)
            for (i32 x = 0; x < surface_->width; ++x) out.push_back(At(x, y));
        return out;
    }
    i32 Count(u8 value) const {
        i32 n = 0;
        for (u8 p : Pixels()) n += p == value ? 1 : 0;
        return n;
    }

    // The pixels as rows of characters: 0 is '.', 1..9 digits, others '?'.
    std::vector<std::string> Picture() const {
        return Rows([](u8 v) { return v == 0 ? '.' : (v < 10 ? static_cast<char>('0' + v) : '?'); });
    }
    // The pixels as rows of characters: '.' for the fill, else the key's
    // character for the value (or '?').
    std::vector<std::string> Picture(u8 fill, const std::vector<std::pair<u8, char>>& key) const {
        return Rows([&](u8 v) {
            char c = v == fill ? '.' : '?';
            for (const auto& [value, ch] : key)
                if (v == value) c = ch;
            return c;
        });
    }

    // True while the spare rows and the row padding still hold the guard.
    bool GuardsIntact() const {
        const GFXBitmap* b = surface_->GetBitmap();
        const i32 h = surface_->height;
        for (i32 i = 0; i < b->stride; ++i)
            if (b->buffer[i] != kCanvasGuard || b->pixels[h * b->stride + i] != kCanvasGuard) return false;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = surface_->width; x < b->stride; ++x)
                if (b->pixels[y * b->stride + x] != kCanvasGuard) return false;
        return true;
    }

private:
    void Fill(u8 value, u8* pixels, i32 pitch) {
        for (i32 y = 0; y < surface_->height; ++y)
            std::memset(pixels + y * pitch, value, static_cast<std::size_t>(surface_->width));
    }
    template <typename F>
    std::vector<std::string> Rows(F character) const {
        std::vector<std::string> out;
        for (i32 y = 0; y < surface_->height; ++y) {
            std::string row;
            for (i32 x = 0; x < surface_->width; ++x) row += character(At(x, y));
            out.push_back(row);
        }
        return out;
    }

    GFXMemSurface* surface_;
};

}  // namespace gfxtest
