// The drawing surface: the one drawing target of the graphics layer. A
// rectangle of pixels (in memory, in a window, on a flip chain, or owned by a
// hardware back end) with the palette, clip rectangle, lock count and colour
// correction that every back end shares, and a pointer to its back end's
// raster routine table. Whole-surface work (palette, lock, flip, capture)
// goes through the sixteen virtual operations; primitives and render state go
// through the raster table.
//
// Counted locks: whoever needs the pixels calls LockCounted, which raises the
// lock count and calls Lock only when the count was 0; UnlockCounted lowers it
// and calls Unlock only when it reaches 0. Lock and Unlock are never called
// around the count.
#pragma once

#include "gfx/rastertable.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

struct GFXBitmap;
struct GFXPalette;

// The program's one pool of 80-byte polygon records (the software line and
// span code uses them as span records; their layout is theirs). Freed at exit.
struct GFXPolygonPool {
    static constexpr u32 kRecordBytes = 80;

    u8* base = nullptr;
    u8* current = nullptr;
    u32 capacity = 0;   // records in the block
    u32 remaining = 0;  // records not yet handed out
    u32 counters[3] = {0, 0, 0};

    GFXPolygonPool() = default;
    GFXPolygonPool(const GFXPolygonPool&) = delete;
    GFXPolygonPool& operator=(const GFXPolygonPool&) = delete;
    ~GFXPolygonPool();
};

class GFXSurface {
public:
    // Surface kinds (code outside the graphics layer switches on them).
    static constexpr u32 kKindDirectDraw = 0;  // full-screen DirectDraw
    static constexpr u32 kKindWindowDIB = 1;   // 8-bit window DIB
    static constexpr u32 kKindMemory = 2;      // memory over a bitmap
    static constexpr u32 kKindDirect3D = 4;
    static constexpr u32 kKindGlide = 5;
    static constexpr u32 kKindOpenGL = 7;

    // Bits of the flags word.
    static constexpr u32 kFlagClip = 1;        // primitives that clip test it
    static constexpr u32 kFlagDrawnOnto = 2;   // cleared while the surface is drawn onto another
    static constexpr u32 kFlagWriteOnly = 8;   // the display reports write-only surfaces
    static constexpr u32 kFlagFlipChain = 64;  // the surface has a page-flipping chain

    GFXSurface();
    GFXSurface(const GFXSurface&) = delete;
    GFXSurface& operator=(const GFXSurface&) = delete;

    // Virtual operations, in slot order.
    virtual bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) = 0;  // 0
    virtual void RefreshPalette() = 0;                                                      // 1
    virtual void Lock(u32 selector) = 0;                                                    // 2
    virtual void Unlock() = 0;                                                              // 3
    virtual ~GFXSurface();                                                                  // 4
    // 5: whether a half-size buffer can be drawn; false in the base.
    virtual bool CanDrawHalfSize();
    // 6: false in the base (no kind of surface answers true).
    virtual bool QueryFeature(u32 feature);
    // 7: a windowed surface re-attaches to another window; nothing in the base.
    virtual void AttachWindow(win::HWND window);
    // 8: presents the frame.
    virtual void Flip() = 0;
    // 9: presents the area (null: all of it); the base flips and ignores it.
    virtual void FlipWithOption(const GFXRect* area);
    // 10: nothing in the base.
    virtual void Update();
    // 11: copies a rectangle of another surface to the point.
    virtual void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) = 0;
    // 12: 0 in the base (Direct3D and OpenGL answer 1, Glide 3).
    virtual u32 GetAccelerationLevel();
    // 13: copies an 8-bit surface into a 24-bit bitmap of the same size
    // through the palette; does nothing when the bitmap does not fit.
    virtual void CaptureToBitmap(GFXBitmap* bitmap);
    // 14: writes the surface's width, height, pitch (as stride), depth and
    // pixels into the header and returns it.
    virtual GFXBitmap* GetSurfaceInfo(GFXBitmap* header);
    // 15: a colour tint (amount 0..1) applied at the next flip; nothing in the base.
    virtual void SetTint(const GFXColorF* colour, f32 amount);

    // Counted locks (see the top of this file). Unlocking at a count of 0
    // does nothing.
    void LockCounted(u32 selector);
    void UnlockCounted();

    // Allocates the shared polygon pool with the number of records: base and
    // current at the block, both capacities the count, the counters 0. Any
    // earlier block is freed first. False (and an empty pool) when memory
    // runs out or the count is 0.
    static bool AllocPolygonPool(u32 records);
    static GFXPolygonPool polygonPool;

    // Fields, in order.
    GFXRasterTable* rasterTable = nullptr;  // set by each concrete class
    u32 flags = kFlagClip;
    GFXRect clipRect{0, 0, 1, 1};           // inclusive
    GFXRect lastRect{0, 0, 1, 1};           // what the last line, bitmap or text draw covered
    f32 gamma = 1.0f;                       // exponent correcting the palette colours
    GFXPalette* palette = nullptr;
    u8* pixels = nullptr;                   // the top row while locked
    i32 pitch = 0;                          // bytes from one row to the next
    i32 width = 0;
    i32 height = 0;
    i32 depth = 0;                          // bits per pixel
    GFXSurface* ringNext;                   // the surface ring (itself when alone); Update copies into it
    u32 ringCount = 1;                      // surfaces in the ring
    u32 ownsPrimary = 0;                    // the surface made the display's primary surface
    u32 kind = 0;                           // set by each concrete class
    i32 pendingCopies = 0;                  // Update calls that still copy into ringNext
    u32 lockCount = 0;
    u32 attached = 0;                       // a windowed surface keeps a window
    u32 spare = 0;
    u8 in3DFrame = 0;                       // between Begin3D and End3D of the 3D buffer
};
