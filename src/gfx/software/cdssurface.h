// The software device's windowed surface: an 8-bit (or 16-bit) device-
// independent bitmap with its own memory device context, drawn into through
// the software raster table and copied to the window on every present. On
// Win32s the bitmap and the blits come from WinG, everywhere else from GDI's
// DIB sections; one table of seven functions hides the difference. Also the
// gamma correction of palette colours and the one shared GDI palette of the
// windowed surfaces.
#pragma once

#include "gfx/surface.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"
#include "platform/win/gdi.h"

struct GFXPalette;

class GFXCDSSurface : public GFXSurface {
public:
    // Makes a surface of width x height and depth for the window (whose DC
    // gives the system colours of an 8-bit colour table); with attach the
    // surface keeps the window and a memory DC (AttachWindow). The origin is
    // where on the window the surface is copied (null: 0, 0). True with the
    // surface in *out, false with null there. Its form is the software
    // device's window surface creator (gfx/software/swdevice.h).
    static bool Create(GFXSurface** out, u32 attach, i32 width, i32 height, win::HWND window, const GFXPoint* origin,
                       i32 depth);

    // Gives back the bitmap and the palette the DCs held before, deletes the
    // memory DC, releases the window DC, deletes the DIB.
    ~GFXCDSSurface() override;

    // 0: takes the palette (the pointer for all 256 entries, else a copy of
    // entries first .. first + count - 1, kept within 0..255), shares it with
    // the ring and, for 8 bits, sets those entries of the DIB colour tables
    // (gamma-corrected; entry flags PC_RESERVED with update, else
    // PC_NOCOLLAPSE). True.
    bool SetPalette(GFXPalette* palette, i32 first, i32 count, bool update) override;
    // 1: nothing.
    void RefreshPalette() override;
    // 2: the pixels become the DIB's, the pitch (depth / 8 x width + 3)
    // rounded down to a multiple of 4. 3: clears both.
    void Lock(u32 selector) override;
    void Unlock() override;
    // 7: gives up the window and memory DCs held; with a window, takes its DC
    // and a new memory DC holding the DIB.
    void AttachWindow(win::HWND window) override;
    // 8 and 10: the whole surface to the window. 9: the area (inclusive
    // corners are read as left, top, right - left by bottom - top; null:
    // all of it), after applying a changed tint to the colour table.
    void Flip() override;
    void FlipWithOption(const GFXRect* area) override;
    void Update() override;
    // 11: copies the rectangle of the source to the point (SoftDrawSurface).
    void DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) override;
    // 15: keeps the tint; it takes effect at the next present.
    void SetTint(const GFXColorF* colour, f32 amount) override;

    // Fields, after GFXSurface's.
    win::HBITMAP dib = nullptr;
    u8* dibPixels = nullptr;
    win::HDC windowDC = nullptr;
    win::HDC memoryDC = nullptr;
    win::HGDIOBJ oldBitmap = nullptr;
    win::HPALETTE oldPalette = nullptr;
    win::HWND window = nullptr;
    u8 paletteRealised = 0;
    i32 originX = 0;
    i32 originY = 0;
    // When both are set, a present stretches the whole surface to this size
    // at the origin (a movie frame shown larger than it is).
    i32 scaledWidth = 0;
    i32 scaledHeight = 0;
    f32 tint[4] = {0, 0, 0, 0};         // red, green, blue, amount
    f32 appliedTint[4] = {0, 0, 0, 0};  // the tint last applied

private:
    GFXCDSSurface();
    void Present(const GFXRect* area);
};

// One colour through a gamma exponent: each byte c of red, green and blue
// becomes trunc((c / 255)^(1 / gamma) x 255 + 0.5); the fourth byte 0.
win::RGBQUAD GammaCorrect(win::RGBQUAD colour, f32 gamma);

// The shared GDI palette of the windowed surfaces (null until made; it is
// made only on a palette display).
win::HPALETTE CDSSharedPalette();
