// Surfaces that the software back end draws into memory the program owns.
// GFXMemSurface wraps a GFXBitmap: the 3D frame buffer uses one when it has
// no window, and the device manager makes one over any bitmap. Both draw
// through the software raster table.
#pragma once

#include "gfx/surface.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

struct GFXBitmap;
struct GFXPalette;
struct GFXRasterTable;

// The raster table that software surfaces are made with: the software back
// end's, which it installs here when it starts. Null before.
extern GFXRasterTable* g_softwareSurfaceTable;
// Called whenever a software surface's palette is set, so that the software
// rasteriser forgets its current palette set and selects it again on the
// next call that needs it. The rasteriser installs it; null does nothing.
extern void (*g_softwarePaletteChanged)();

class GFXMemSurface : public GFXSurface {
public:
    // A surface over the bitmap: width, height and depth from it, clip
    // rectangle 0, 0, width-1, height-1; the surface does not own the bitmap.
    // Null for a null bitmap or when memory runs out.
    static GFXMemSurface* Create(GFXBitmap* bitmap);
    // A surface over a new bitmap of that size and depth, which it owns. Null
    // (nothing kept) when the bitmap or the surface cannot be made.
    static GFXMemSurface* CreateSized(i32 width, i32 height, i32 depth);

    // Frees the bitmap (its palette, its buffer when it owns it, the header)
    // when the surface owns it.
    ~GFXMemSurface() override;

    // 0: keeps the palette pointer and tells the rasteriser; true.
    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    // 1: nothing.
    void RefreshPalette() override;
    // 2: the pixels become the bitmap's first row, the pitch its stride.
    void Lock(u32 selector) override;
    // 3: clears both.
    void Unlock() override;
    // 8: a memory surface has nothing to present.
    void Flip() override;
    // 11: copies the rectangle of the source to the point (SoftDrawSurface).
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    // 16: the bitmap under the surface.
    virtual GFXBitmap* GetBitmap();

    GFXBitmap* bitmap = nullptr;
    u8 ownsBitmap = 0;

private:
    explicit GFXMemSurface(GFXBitmap* bitmap);
};

// The surface-to-surface copy of the software surfaces: the source, locked
// through its count, describes itself as a bitmap header, which is drawn
// into the target with the software DrawBitmapRect (orientation 0) while the
// target's flag bit value 2 is cleared.
void SoftDrawSurface(GFXSurface* target, GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at);
