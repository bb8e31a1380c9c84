// The software device's full-screen surface: an 8-bit palettised display mode
// taken over exclusively through DirectDraw, a flipping primary with one back
// buffer, and two system-memory buffers (display size and half of it) that the
// software rasteriser draws into. Also DirectDraw's start and stop for the
// whole program (DDRAW.DLL loaded by name) and the gamma correction of entries.
#pragma once

#include "gfx/gfxpalette.h"
#include "gfx/gfxtypes.h"
#include "gfx/surface.h"
#include "platform/basetypes.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/types.h"

class GFXMemSurface;

// The program's one DirectDraw state, filled by GFXDDSurface::StartDirectDraw
// and emptied by StopDirectDraw. The interfaces are owned by it.
struct GFXDirectDrawModule {
    win::HMODULE module = nullptr;     // DDRAW.DLL
    win::IDirectDraw* first = nullptr;
    win::IDirectDraw2* second = nullptr;
    win::HWND window = nullptr;        // the window DirectDraw was started for
    win::DDCAPS driverCaps{};          // 380 bytes each
    win::DDCAPS emulationCaps{};
    u8 writeOnly = 0;                  // the driver reports write-only surfaces
    u8 hardwareStretch = 0;            // the driver can stretch in blits
};

class GFXDDSurface : public GFXSurface {
public:
    // Loads DDRAW.DLL, creates DirectDraw for the primary display driver, asks
    // it for its second interface, records the window and reads the driver and
    // emulation capabilities (write-only and hardware-stretch flags from the
    // driver's). False, with everything made so far given back, when any step
    // fails. Already started: true and nothing changes.
    static bool StartDirectDraw(win::HWND window);
    // Releases the second, then the first interface, frees the library.
    static void StopDirectDraw();
    // The state above (empty before StartDirectDraw).
    static const GFXDirectDrawModule& Module();

    // Takes over the display at width x height in 8 bits for the window
    // DirectDraw was started for, and stores the new surface in *slot (also
    // while it is being made). False with *slot null when any step fails (the
    // display mode and cooperative level are then given back). Its form is the
    // software device's full-screen surface creator (gfx/software/swdevice.h).
    static bool Create(GFXSurface** slot, i32 width, i32 height);

    // Releases the stretch buffer, the DirectDraw palette, the back buffer and
    // the primary; restores the display mode and the normal cooperative level
    // when it changed them; destroys both memory buffers.
    ~GFXDDSurface() override;

    // 0: the software rasteriser forgets its palette and texture; a null
    // palette then answers true. Otherwise the palette becomes the surface's
    // and its 256 entries, gamma-corrected (flags 0), go to the DirectDraw
    // palette at the start of the vertical blank. First, count and update play
    // no part. True.
    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    // 1: SetPalette(palette, 0, 256, true).
    void RefreshPalette() override;
    // 2: selector non-zero takes the half-size buffer, 0 the full-size one;
    // the surface takes its pixels, pitch, width and height under a counted
    // lock of that buffer. 3: counted unlock of it; no pixels, pitch 0, the
    // full-size width and height.
    void Lock(u32 selector) override;
    void Unlock() override;
    // 5: the half-size buffer exists and is at least 320 x 240.
    bool CanDrawHalfSize() override;
    // 8: the buffer drawn last (selector 1: the half size, doubled) into the
    // back buffer, the tint applied, the chain flipped.
    void Flip() override;
    // 9: applies the tint and hands the copy target to DrawSurface (which does
    // nothing here); it does not flip.
    void FlipWithOption(const GFXRect* area) override;
    // 10: Flip; then with pending copies and a flip chain (flag value 64) one
    // copy is used up: the copy target draws this surface under its lock.
    void Update() override;
    // 11: nothing.
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    // 15: keeps the tint colour (0..1 each) and amount (0..1, 0: none); they
    // take effect at the next flip.
    void SetTint(const GFXColorF* colour, f32 amount) override;

    // Fields, after GFXSurface's.
    GFXColorF appliedTintColour{0.0f, 0.0f, 0.0f};
    GFXColorF tintColour{0.0f, 0.0f, 0.0f};
    f32 appliedTintAmount = 0.0f;
    f32 tintAmount = 0.0f;
    u8 exclusive = 0;                                  // the surface set the exclusive level
    u8 displayModeSet = 0;                             // the surface changed the display mode
    win::IDirectDrawSurface* primary = nullptr;        // flipping, one back buffer
    win::IDirectDrawSurface* backBuffer = nullptr;
    win::IDirectDrawPalette* ddPalette = nullptr;      // 256 entries, attached to the primary
    win::IDirectDrawSurface* stretchBuffer = nullptr;  // half size in video memory, or null
    GFXMemSurface* fullBuffer = nullptr;               // width x height, 8 bits
    GFXMemSurface* halfBuffer = nullptr;               // width/2 x height/2, 8 bits
    u32 lockSelector = 0;                              // of the last Lock; 1: the half size is in use
    GFXMemSurface* lockedBuffer = nullptr;             // while locked

private:
    GFXDDSurface();
    bool Build(i32 width, i32 height);
    void PresentHalfSize();
    void ApplyTint();
};
