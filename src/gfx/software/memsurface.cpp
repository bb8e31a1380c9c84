/*
 * Gives a bitmap in memory the interface of a surface, so that it can be locked, drawn on and
 * copied into like others. The pixel pointer and pitch hold values only between Lock and Unlock.
 * Copies between surfaces present the locked source as a temporary bitmap and go through the
 * bitmap drawing routine.
 */
#include "gfx/software/memsurface.h"

#include <new>

#include "gfx/gfxbitmap.h"
#include "gfx/software/sw2d.h"

GFXRasterTable* g_softwareSurfaceTable = nullptr;
void (*g_softwarePaletteChanged)() = nullptr;

GFXMemSurface::GFXMemSurface(GFXBitmap* b) : bitmap(b) {
    // Read once, here: a surface made before the table is installed keeps the null pointer.
    rasterTable = g_softwareSurfaceTable;
    kind = kKindMemory;
    width = b->width;
    height = b->height;
    depth = b->depth;
    clipRect = GFXRect{0, 0, width - 1, height - 1};
}

GFXMemSurface* GFXMemSurface::Create(GFXBitmap* b) {
    if (b == nullptr) return nullptr;
    return new (std::nothrow) GFXMemSurface(b);
}

GFXMemSurface* GFXMemSurface::CreateSized(i32 w, i32 h, i32 d) {
    GFXBitmap* b = GFXBitmap::Create(w, h, d);
    if (b == nullptr) return nullptr;
    GFXMemSurface* s = Create(b);
    if (s == nullptr) {
        GFXBitmap::Destroy(b);
        return nullptr;
    }
    // Set only once both objects exist; from here on the destructor frees the bitmap.
    s->ownsBitmap = 1;
    return s;
}

GFXMemSurface::~GFXMemSurface() {
    if (ownsBitmap != 0) GFXBitmap::Destroy(bitmap);
    bitmap = nullptr;
}

bool GFXMemSurface::SetPalette(GFXPalette* p, i32, i32, bool) {
    // The range and update arguments have no effect.
    palette = p;
    if (g_softwarePaletteChanged != nullptr) g_softwarePaletteChanged();
    return true;
}

void GFXMemSurface::RefreshPalette() {}

void GFXMemSurface::Lock(u32) {
    pixels = bitmap->pixels;
    pitch = bitmap->stride;
}

void GFXMemSurface::Unlock() {
    pixels = nullptr;
    pitch = 0;
}

void GFXMemSurface::Flip() {}

void GFXMemSurface::DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) {
    SoftDrawSurface(this, source, sourceRect, at);
}

GFXBitmap* GFXMemSurface::GetBitmap() { return bitmap; }

void SoftDrawSurface(GFXSurface* target, GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) {
    if (target == nullptr || source == nullptr || sourceRect == nullptr || at == nullptr) return;
    // A header of its own (serial, spare words -1, no palette set) over no
    // buffer: the source fills in its size and pixels.
    GFXBitmap header{};
    header.serial = GFXBitmap::NextSerial();
    header.spare[0] = header.spare[1] = header.spare[2] = -1;
    header.paletteIndex = -1;
    // The lock has to last until the draw is done, because the header refers to the source's
    // pixels.
    source->LockCounted(0);
    source->GetSurfaceInfo(&header);
    const u32 saved = target->flags;
    target->flags &= ~GFXSurface::kFlagDrawnOnto;
    SoftDrawBitmapRect(target, &header, sourceRect, at, 0);
    // Restores the whole word, so changes the draw made to other flags are undone too.
    target->flags = saved;
    source->UnlockCounted();
}
