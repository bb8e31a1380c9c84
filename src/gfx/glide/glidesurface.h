// The Glide surface (kind 5): the board's one open window, drawn through the
// Glide raster table, presented with a bounded wait on pending swaps; the
// probe that lists the board's modes; the real back end's operations.
#pragma once

#include "core/vector.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/win/types.h"

namespace Glide {

// Flip polls the swaps still pending at most this many times 10 ms apart
// (a quarter of a second) before it presents anyway: a board that never
// drains its swaps must not hang the drawing thread.
inline constexpr i32 kMaxSwapWaits = 25;
inline constexpr u32 kSwapWaitMilliseconds = 10;

class Surface : public GFXSurface {
public:
    // Opens the board's window: fullScreen 0 draws into the window at its
    // client size (any size), 1 full screen without the window handle,
    // anything else full screen with it; full screen takes only 512 x 384,
    // 640 x 400, 640 x 480, 800 x 600 and 1024 x 768. Null on failure (a
    // failed hardware query also unloads Glide). The caller owns it.
    static Surface* Create(win::HWND window, i32 width, i32 height, u8 fullScreen);
    // Live surfaces (the first makes the texture entry table, the last
    // deletes it).
    static i32 LiveCount();

    ~Surface() override;

    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    void RefreshPalette() override;
    void Lock(u32 selector) override;
    void Unlock() override;
    void Flip() override;
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    u32 GetAccelerationLevel() override;
    // The front buffer into a 24-bit bitmap of exactly the surface's size
    // (rows top first); any other bitmap is left alone.
    void CaptureToBitmap(GFXBitmap* bitmap) override;
    // Remembers the colour (0..1) and amount (0: no overlay); each Flip then
    // draws it over the whole frame.
    void SetTint(const GFXColorF* colour, f32 amount) override;

    f32 tint[3] = {0, 0, 0};
    f32 tintAmount = 0.0f;
    bool windowOpen = false;
    i32 tmuCount = 1;

private:
    Surface();
};

// Clears the flag byte and empties the list; on the first call loads Glide
// and queries board 0 (false when either fails). Lists 512 x 384, 640 x 400
// and 640 x 480, plus 800 x 600 and 1024 x 768 as the memory-size word allows.
bool ListModes(Vector<GFXDisplayMode>* modes, u8* flag);
// Bit 0: 800 x 600 fits, bit 1: 1024 x 768 fits (set by ListModes).
u32 MemorySizeWord();
// Forgets the probe, so that the next ListModes loads Glide again (tests;
// the library is unloaded when loaded).
void ForgetProbe();
// Where the swap interval is read at each Flip (1: wait one vertical
// retrace); null reads 1. The byte must outlive its use.
void SetSwapIntervalSource(const u8* byte);

}  // namespace Glide
