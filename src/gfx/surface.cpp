/*
 * Gives back ends the defaults they inherit, which do nothing or answer false or 0, along with the
 * work they share: counted locking, capture through the palette and the polygon pool. Capture
 * takes the counted lock, so it can run inside a lock its caller already holds. The pool is
 * static, so one call to allocate it replaces the block for every surface.
 */
#include "gfx/surface.h"

#include <cstddef>
#include <cstdlib>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"

GFXPolygonPool GFXSurface::polygonPool;

GFXPolygonPool::~GFXPolygonPool() { std::free(base); }

GFXSurface::GFXSurface() : ringNext(this) {}

// The base holds nothing of its own to release.
GFXSurface::~GFXSurface() = default;

bool GFXSurface::CanDrawHalfSize() { return false; }

bool GFXSurface::QueryFeature(u32) { return false; }

void GFXSurface::AttachWindow(win::HWND) {}

void GFXSurface::FlipWithOption(const GFXRect*) { Flip(); }

void GFXSurface::Update() {}

u32 GFXSurface::GetAccelerationLevel() { return 0; }

void GFXSurface::SetTint(const GFXColorF*, f32) {}

void GFXSurface::LockCounted(u32 selector) {
    // Only the outermost call's selector reaches Lock; a nested call's is ignored.
    if (lockCount++ == 0) Lock(selector);
}

void GFXSurface::UnlockCounted() {
    if (lockCount == 0) return;  // unbalanced release: nothing is locked
    if (--lockCount == 0) Unlock();
}

void GFXSurface::CaptureToBitmap(GFXBitmap* bitmap) {
    if (bitmap == nullptr) return;
    if (bitmap->width != width) return;
    if (bitmap->height != height) return;
    if (bitmap->depth != 24) return;
    if (palette == nullptr) return;
    // The bitmap's rows must hold three bytes per pixel.
    if (width > 0 && height > 0 &&
        (bitmap->pixels == nullptr || static_cast<i64>(bitmap->stride) < static_cast<i64>(width) * 3)) {
        return;
    }

    // Locked only after the checks, so no early return leaves the count raised; pixels and pitch
    // are read under the lock.
    LockCounted(0);
    const GFXPaletteEntry* colors = palette->sets[0].colors;
    for (i32 y = 0; y < height; ++y) {
        u8* out = bitmap->pixels + static_cast<std::ptrdiff_t>(y) * bitmap->stride;
        for (i32 x = 0; x < width; ++x) {
            // If pixels is still null after locking, the whole picture takes palette colour 0.
            const u8 index =
                pixels != nullptr ? pixels[static_cast<std::ptrdiff_t>(y) * pitch + x] : static_cast<u8>(0);
            // Blue comes first: x = 5 fills bytes 15 to 17. Row padding stays untouched.
            out[3 * x + 0] = colors[index].blue;
            out[3 * x + 1] = colors[index].green;
            out[3 * x + 2] = colors[index].red;
        }
    }
    UnlockCounted();
}

GFXBitmap* GFXSurface::GetSurfaceInfo(GFXBitmap* header) {
    if (header == nullptr) return nullptr;
    header->width = width;
    header->height = height;
    header->stride = pitch;
    header->depth = depth;
    // The header borrows the surface's pixels without locking or copying.
    header->pixels = pixels;
    return header;
}

bool GFXSurface::AllocPolygonPool(u32 records) {
    GFXPolygonPool& pool = polygonPool;
    // Pointers into the old block die here. The fields are cleared before the new allocation, so a
    // failure leaves an empty pool.
    std::free(pool.base);
    pool.base = nullptr;
    pool.current = nullptr;
    pool.capacity = 0;
    pool.remaining = 0;
    pool.counters[0] = pool.counters[1] = pool.counters[2] = 0;
    if (records == 0) return false;
    u8* block = static_cast<u8*>(std::malloc(static_cast<std::size_t>(records) * GFXPolygonPool::kRecordBytes));
    if (block == nullptr) return false;
    pool.base = block;
    pool.current = block;
    pool.capacity = records;
    pool.remaining = records;
    return true;
}
