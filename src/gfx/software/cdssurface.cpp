/*
 * Draws into a device-independent bitmap in memory and copies it to a window through GDI, or
 * through WinG on old Windows. Create picks the function table, makes the bitmap and attaches the
 * window, which yields a window DC and a memory DC holding the bitmap. Lock exposes the bitmap's
 * memory to the drawing code, and Present applies any changed tint and blits. Palette changes
 * spread to every surface in the ring, while one GDI palette is shared by all surfaces of this
 * class.
 */
#include "gfx/software/cdssurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "gfx/gfxpalette.h"
#include "gfx/software/memsurface.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/version.h"

using namespace win;

namespace {

// ---- the GDI-or-WinG table ------------------------------------------------------------------

struct DibFunctions {
    HDC (*createDC)() = nullptr;
    HBITMAP (*createBitmap)(HDC dc, const BITMAPINFO* header, void** bits) = nullptr;
    BOOL (*recommendFormat)(BITMAPINFO* header) = nullptr;
    UINT (*setColourTable)(HDC dc, UINT start, UINT count, const RGBQUAD* colours) = nullptr;
    UINT (*getColourTable)(HDC dc, UINT start, UINT count, RGBQUAD* colours) = nullptr;
    // Neither blit takes a raster operation, so the GDI wrappers supply SRCCOPY themselves.
    BOOL (*bitBlit)(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy) = nullptr;
    BOOL (*stretchBlit)(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                        int sourceHeight) = nullptr;
};

DibFunctions gDib;
bool gDibChosen = false;

HDC GdiCreateDC() { return CreateCompatibleDC(nullptr); }
HBITMAP GdiCreateBitmap(HDC dc, const BITMAPINFO* header, void** bits) {
    return CreateDIBSection(dc, header, DIB_RGB_COLORS, bits, nullptr, 0);
}
BOOL GdiRecommendFormat(BITMAPINFO* header) {
    header->bmiHeader.biSize = 40;
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biCompression = BI_RGB;
    header->bmiHeader.biSizeImage = 0;
    header->bmiHeader.biClrUsed = 0;
    // A height of -1 stands for top-down row order, not for a size; the width and bit count are
    // left as they came.
    header->bmiHeader.biHeight = -1;
    return TRUE;
}
BOOL GdiBitBlit(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy) {
    return BitBlt(dest, x, y, width, height, source, sx, sy, SRCCOPY) ? TRUE : FALSE;
}
BOOL GdiStretchBlit(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                    int sourceHeight) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, SRCCOPY);
}

template <typename F>
bool Take(HMODULE module, const char* name, F* entry) {
    FARPROC proc = GetProcAddress(module, name);
    if (proc == nullptr) return false;
    *entry = reinterpret_cast<F>(proc);
    return true;
}

// Chooses the table once per run; false (to be tried again at the next
// creation) when WinG is needed but missing.
bool ChooseDibFunctions() {
    if (gDibChosen) return true;
    const DWORD version = GetVersion();
    // GetVersion sets the top bit on systems outside the NT line and keeps the major version in
    // the low byte. With the top bit set, a low byte of 3 selects WinG and 4 selects GDI.
    if ((version & 0x80000000u) != 0 && (version & 0xFF) < 4) {
        // Filled as a local first, so that a missing function leaves gDib untouched. On success
        // the library stays loaded, because the table points into it.
        DibFunctions wing;
        const HMODULE module = LoadLibraryA("WING32.DLL");
        const bool all = module != nullptr && Take(module, "WinGCreateDC", &wing.createDC) &&
                         Take(module, "WinGCreateBitmap", &wing.createBitmap) &&
                         Take(module, "WinGRecommendDIBFormat", &wing.recommendFormat) &&
                         Take(module, "WinGSetDIBColorTable", &wing.setColourTable) &&
                         Take(module, "WinGGetDIBColorTable", &wing.getColourTable) &&
                         Take(module, "WinGBitBlt", &wing.bitBlit) &&
                         Take(module, "WinGStretchBlt", &wing.stretchBlit);
        if (!all) {
            if (module != nullptr) FreeLibrary(module);
            MessageBoxA(GetFocus(), "You need to install WinG graphics Libraries\n when running this application on Win32s",
                        "Windows 3.1 initialization error", MB_ICONHAND);
            return false;
        }
        gDib = wing;
    } else {
        gDib.createDC = GdiCreateDC;
        gDib.createBitmap = GdiCreateBitmap;
        gDib.recommendFormat = GdiRecommendFormat;
        gDib.setColourTable = SetDIBColorTable;
        gDib.getColourTable = GetDIBColorTable;
        gDib.bitBlit = GdiBitBlit;
        gDib.stretchBlit = GdiStretchBlit;
    }
    gDibChosen = true;
    return true;
}

// ---- the shared GDI palette ----------------------------------------------------------------

struct SharedPalette {
    // Made once by RealiseShared from the first palette it is given; later colour changes here
    // reach it through AnimateShared instead of a new handle.
    HPALETTE handle = nullptr;
    u32 spare = 0;
};
SharedPalette gShared;

// Tells whether the device has a hardware-style palette. The callers below select, realise or
// animate the shared palette only where this holds.
bool PaletteDevice(HDC dc) { return dc != nullptr && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0; }

// The palette's first three fields are a logical palette of the platform.
const LOGPALETTE* AsLogPalette(const GFXPalette* palette) { return reinterpret_cast<const LOGPALETTE*>(palette); }

// Selects and realises the shared palette in the DC (made from the palette
// when there is none yet); returns what the DC held before, or the given
// palette when there is still no shared one.
HPALETTE RealiseShared(HDC dc, const GFXPalette* palette) {
    if (gShared.handle == nullptr && palette != nullptr) gShared.handle = CreatePalette(AsLogPalette(palette));
    if (gShared.handle == nullptr) return reinterpret_cast<HPALETTE>(const_cast<GFXPalette*>(palette));
    const HPALETTE previous = SelectPalette(dc, gShared.handle, FALSE);
    RealizePalette(dc);
    return previous;
}

void AnimateShared(UINT first, UINT count, const PALETTEENTRY* entries) {
    if (gShared.handle != nullptr) AnimatePalette(gShared.handle, first, count, entries);
}

// RGBQUAD stores blue first, so the channels are reordered by name and the flags are dropped.
RGBQUAD Quad(const GFXPaletteEntry& e) { return RGBQUAD{e.blue, e.green, e.red, 0}; }

}  // namespace

RGBQUAD GammaCorrect(RGBQUAD colour, f32 gamma) {
    const GFXPaletteEntry e = GammaCorrectEntry(GFXPaletteEntry{colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0}, gamma);
    return RGBQUAD{e.blue, e.green, e.red, 0};
}

HPALETTE CDSSharedPalette() { return gShared.handle; }

// ---- life ------------------------------------------------------------------------------------

GFXCDSSurface::GFXCDSSurface() {
    rasterTable = g_softwareSurfaceTable;
    // SetPalette relies on this kind to decide which ring members it may cast to GFXCDSSurface.
    kind = kKindWindowDIB;
}

bool GFXCDSSurface::Create(GFXSurface** out, u32 attach, i32 w, i32 h, HWND window, const GFXPoint* origin,
                           i32 depth) {
    // Cleared first, so that every later failure leaves the caller with null.
    if (out != nullptr) *out = nullptr;
    if (out == nullptr || !ChooseDibFunctions()) return false;
    auto* s = new (std::nothrow) GFXCDSSurface();
    if (s == nullptr) return false;
    if (origin != nullptr) {
        s->originX = origin->x;
        s->originY = origin->y;
    }
    const HDC dc = win::GetDC(window);
    if (dc == nullptr) {
        delete s;
        return false;
    }
    // BITMAPINFO declares room for a single colour, so this layout reserves the full 256 behind
    // the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = w;
    // A negative height makes the bitmap top-down: for h = 480 it is -480, and the first row in
    // memory is the top one.
    info.header.biHeight = -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(depth);
    if (depth == 8) {
        PALETTEENTRY system[256] = {};
        // An 8-bit bitmap starts with the colours the system shows now, until SetPalette replaces
        // them.
        GetSystemPaletteEntries(dc, 0, 256, system);
        for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
        info.header.biCompression = BI_RGB;
    } else if (depth == 16) {
        info.header.biCompression = BI_BITFIELDS;
        // With BI_BITFIELDS three channel masks take the place of the colour table. These give
        // five bits each to red (bits 10 to 14), green (5 to 9) and blue (0 to 4). Depths other
        // than 8 and 16 keep the zeroed compression field, which is BI_RGB.
        const DWORD masks[3] = {0x7C00, 0x3E0, 0x1F};
        std::memcpy(info.colours, masks, sizeof masks);
    }
    void* bits = nullptr;
    s->dib = gDib.createBitmap(dc, reinterpret_cast<const BITMAPINFO*>(&info), &bits);
    win::ReleaseDC(window, dc);
    if (s->dib == nullptr) {
        delete s;
        return false;
    }
    s->dibPixels = static_cast<u8*>(bits);
    s->width = w;
    s->attached = attach;
    s->height = h;
    s->depth = depth;
    // Must follow the creation of the bitmap, since AttachWindow selects it into the new memory
    // DC. AttachWindow also settles the attached flag: 1 for a window, 0 for null.
    if (attach != 0) s->AttachWindow(window);
    // The clip rectangle includes its right and bottom edges, hence the -1; Present treats its
    // rectangles as excluding them.
    s->clipRect = GFXRect{0, 0, w - 1, h - 1};
    *out = s;
    return true;
}

GFXCDSSurface::~GFXCDSSurface() {
    if (attached != 0) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back before the DIB is deleted below. The window DC likewise gets its old palette back
        // before it is released.
        if (memoryDC != nullptr && dib != nullptr && oldBitmap != nullptr) SelectObject(memoryDC, oldBitmap);
        if (windowDC != nullptr && oldPalette != nullptr) SelectPalette(windowDC, oldPalette, FALSE);
        if (memoryDC != nullptr) DeleteDC(memoryDC);
        if (windowDC != nullptr) win::ReleaseDC(window, windowDC);
    }
    memoryDC = nullptr;
    windowDC = nullptr;
    if (dib != nullptr) DeleteObject(dib);
    dib = nullptr;
}

void GFXCDSSurface::AttachWindow(HWND w) {
    // The old attachment is undone first, while the window member still names the window whose DC
    // has to be released.
    if (memoryDC != nullptr) {
        if (oldBitmap != nullptr) SelectObject(memoryDC, oldBitmap);
        DeleteDC(memoryDC);
        memoryDC = nullptr;
        oldBitmap = nullptr;
    }
    if (windowDC != nullptr) {
        win::ReleaseDC(window, windowDC);
        windowDC = nullptr;
        oldPalette = nullptr;
    }
    if (w == nullptr) {
        window = nullptr;
        attached = 0;
        return;
    }
    windowDC = win::GetDC(w);
    window = w;
    attached = 1;
    // The surface's palette may still be null here; then a shared palette made earlier is used, if
    // there is one.
    if (PaletteDevice(windowDC)) oldPalette = RealiseShared(windowDC, palette);
    memoryDC = gDib.createDC();
    if (memoryDC != nullptr) oldBitmap = SelectObject(memoryDC, dib);
}

// ---- palette ------------------------------------------------------------------------------------

bool GFXCDSSurface::SetPalette(GFXPalette* given, i32 first, i32 count, bool update) {
    // Called before anything else, even for a null palette, so listeners cannot count on the new
    // colours being in place yet.
    if (g_softwarePaletteChanged != nullptr) g_softwarePaletteChanged();
    if (given == nullptr) {
        // A null palette changes no colours; it only selects and realises the existing shared
        // palette again.
        if (PaletteDevice(windowDC)) RealiseShared(windowDC, nullptr);
        return true;
    }
    // The range is kept within the 256 entries.
    const i32 from = std::clamp(first, 0, 256);
    // The sum is taken in 64 bits so that it cannot overflow. For first = -10 and count = 20, from
    // is 0 and to is 10; a negative count gives an empty range.
    const i32 to = static_cast<i32>(std::clamp<i64>(i64{first} + count, from, 256));
    if ((from == 0 && to == 256) || palette == nullptr) {
        // A full range, or a first palette of any range, is adopted by pointer. A later partial
        // change is therefore copied into that same object.
        palette = given;
    } else if (given != palette) {
        std::copy(given->sets[0].colors + from, given->sets[0].colors + to, palette->sets[0].colors + from);
    }

    // A lone surface without a window has nothing on screen to update, so storing the palette is
    // enough.
    if (attached == 0 && ringCount < 2) return true;
    GFXCDSSurface* shown = nullptr;
    GFXSurface* s = this;
    // The ring ends on returning to this surface or at a null link. If several members are
    // attached to windows, the last one visited counts as the shown one.
    do {
        s->palette = palette;
        if (s->kind == kKindWindowDIB && s->attached != 0) shown = static_cast<GFXCDSSurface*>(s);
        s = s->ringNext;
    } while (s != nullptr && s != this);

    // The steps below serve 8-bit surfaces, whose pixels are indexes into a colour table.
    if (depth != 8) return true;
    GFXPaletteEntry* entries = palette->sets[0].colors;
    // PC_RESERVED lets AnimatePalette change an entry later; PC_NOCOLLAPSE asks for a slot of its
    // own rather than a match with an existing system colour. The flags are written into the
    // palette object itself.
    for (i32 i = 0; i < 256; ++i) entries[i].flags = update ? PC_RESERVED : PC_NOCOLLAPSE;
    RGBQUAD colours[256];
    for (i32 i = 0; i < 256; ++i) colours[i] = GammaCorrect(Quad(entries[i]), gamma);
    if (shown != nullptr && shown->memoryDC != nullptr && from < to) {
        s = this;
        do {
            if (s->kind == kKindWindowDIB) {
                // A DIB held by a memory DC of its own is set there; others
                // go through the shown surface's memory DC.
                auto* cds = static_cast<GFXCDSSurface*>(s);
                HDC dc = cds->memoryDC;
                // A colour table can be set only through a DC that has the bitmap selected, so a
                // surface without a memory DC borrows the shown one's for a moment.
                if (dc == nullptr) {
                    dc = shown->memoryDC;
                    SelectObject(dc, cds->dib);
                }
                gDib.setColourTable(dc, static_cast<UINT>(from), static_cast<UINT>(to - from), colours + from);
            }
            s = s->ringNext;
        } while (s != nullptr && s != this);
        SelectObject(shown->memoryDC, shown->dib);  // the memory DC shows its own surface again
    }

    const HDC screen = win::GetDC(nullptr);
    const bool paletteScreen = PaletteDevice(screen);
    win::ReleaseDC(nullptr, screen);
    if (paletteScreen && shown != nullptr) {
        // The first change on a palette screen selects and realises the shared palette and keeps
        // what the window DC held; later ones animate just the changed range.
        if (paletteRealised == 0) {
            paletteRealised = 1;
            shown->oldPalette = RealiseShared(shown->windowDC, palette);
        } else if (from < to) {
            AnimateShared(static_cast<UINT>(from), static_cast<UINT>(to - from),
                          reinterpret_cast<const PALETTEENTRY*>(entries + from));
        }
    }
    return true;
}

void GFXCDSSurface::RefreshPalette() {}

// ---- pixels ------------------------------------------------------------------------------------

void GFXCDSSurface::Lock(u32) {
    // The bitmap's memory stays mapped for its whole life, so locking only publishes the pointer
    // and row length; the argument is ignored.
    pixels = dibPixels;
    // Rows of a DIB are padded to four bytes: 5 pixels at depth 8 take 8 bytes, and 3 pixels at
    // depth 16 take 6, rounded up to 8.
    pitch = ((depth / 8) * width + 3) & ~3;
}

void GFXCDSSurface::Unlock() {
    pixels = nullptr;
    pitch = 0;
}

void GFXCDSSurface::DrawSurface(GFXSurface* source, const GFXRect* sourceRect, const GFXPoint* at) {
    SoftDrawSurface(this, source, sourceRect, at);
}

// ---- presenting --------------------------------------------------------------------------------

void GFXCDSSurface::SetTint(const GFXColorF* colour, f32 amount) {
    // The tint is only recorded here; the next Present applies it.
    if (colour == nullptr) return;
    tint[0] = colour->red;
    tint[1] = colour->green;
    tint[2] = colour->blue;
    tint[3] = amount;
}

void GFXCDSSurface::Present(const GFXRect* area) {
    // With both amounts zero the tint colour does not matter, so a change of colour alone costs
    // nothing. Going back to amount 0 still runs the block once, because the applied amount is not
    // zero yet.
    const bool unchanged = (tint[3] == 0.0f && appliedTint[3] == 0.0f) ||
                           (tint[0] == appliedTint[0] && tint[1] == appliedTint[1] && tint[2] == appliedTint[2] &&
                            tint[3] == appliedTint[3]);
    // The tint works on the palette; without one there is nothing to tint.
    if (!unchanged && palette != nullptr) {
        std::copy(tint, tint + 4, appliedTint);
        const GFXPaletteEntry* entries = palette->sets[0].colors;
        GFXPaletteEntry tinted[256];
        RGBQUAD colours[256];
        for (i32 i = 0; i < 256; ++i) {
            // Each tint starts from the stored palette and goes into a copy, so successive tints
            // do not pile up.
            tinted[i] = TintEntry(entries[i], tint[0], tint[1], tint[2], tint[3]);
            tinted[i].flags = PC_RESERVED;
            colours[i] = GammaCorrect(Quad(tinted[i]), gamma);
        }
        if (memoryDC != nullptr) {
            SelectObject(memoryDC, dib);
            gDib.setColourTable(memoryDC, 0, 256, colours);
        }
        // Entry 0 is left out of the animation, although the bitmap's colour table above receives
        // all 256.
        if (PaletteDevice(windowDC)) AnimateShared(1, 255, reinterpret_cast<const PALETTEENTRY*>(tinted + 1));
    }
    if (windowDC == nullptr || memoryDC == nullptr) return;
    // A scaled surface is always stretched whole; the area is ignored.
    if (scaledWidth > 0 && scaledHeight > 0 && gDib.stretchBlit != nullptr) {
        gDib.stretchBlit(windowDC, originX, originY, scaledWidth, scaledHeight, memoryDC, 0, 0, width, height);
        return;
    }
    const GFXRect all{0, 0, width, height};
    const GFXRect& r = area != nullptr ? *area : all;
    // Right and bottom are exclusive here: with the origin at 100, 50, the area 10, 20, 30, 40
    // copies 20 by 20 pixels to 110, 70 in the window.
    gDib.bitBlit(windowDC, originX + r.left, originY + r.top, r.right - r.left, r.bottom - r.top, memoryDC, r.left,
                 r.top);
}

void GFXCDSSurface::Flip() { Present(nullptr); }
void GFXCDSSurface::FlipWithOption(const GFXRect* area) { Present(area); }
void GFXCDSSurface::Update() { Present(nullptr); }
