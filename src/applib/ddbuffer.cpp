// DirectDraw buffers.
#include "applib/ddbuffer.h"

#include <new>

#include "applib/app.h"
#include "base/memory.h"
#include "applib/failreport.h"
#include "applib/palette.h"
#include "applib/winbuffer.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"

using namespace win;

namespace {

// Puts a buffer's pixels on a DirectDraw surface, with all buffers sharing the one state object
// gDD. The constructor loads DirectDraw if gDD holds no object, and AllocateImage then makes
// either the primary surface or an off-screen one, depending on gDD.primaryMade. Drawing has to
// sit between Prepare and Unprepare, which lock and unlock the surface on the outermost pair.
// RealizePalette carries the colours to GDI and to the primary surface. Destroying the primary
// buffer takes the whole DirectDraw state down, so the next constructor starts again from loading
// the library.
constexpr DWORD kDescSize = 108;  // a DDSURFACEDESC as the system knows it
const char kInitCaption[] = "DirectDraw initialization error";

GSDirectDraw gDD;

void InitBox(const char* text) { MessageBoxA(nullptr, text, kInitCaption, MB_ICONHAND); }

// Any DirectDraw object has to be released before this runs, because its code lives in the module.
// The create pointer leads into the module too, so it is cleared along with it.
void UnloadDirectDraw() {
    if (gDD.module != nullptr) FreeLibrary(gDD.module);
    gDD.module = nullptr;
    gDD.create = nullptr;
}

}  // namespace

GSDirectDraw& DirectDrawState() { return gDD; }

// Each failing step undoes the ones before it, so gDD is left either complete or empty and the
// next buffer can try again. AllocateImage's result is dropped here: with allocateNow, a caller
// can tell from a null surface that none was made.
GSDDBuffer::GSDDBuffer(i32 w, i32 h, i32 bitsPerPixel, bool allocateNow) : GSBuffer(w, h, bitsPerPixel, false) {
    if (gDD.object == nullptr) {
        gDD.module = LoadLibraryA("DDRAW.DLL");
        FARPROC entry = gDD.module != nullptr ? GetProcAddress(gDD.module, "DirectDrawCreate") : nullptr;
        gDD.create = reinterpret_cast<HRESULT (*)(GUID*, IDirectDraw**, IUnknown*)>(entry);
        if (gDD.create == nullptr) {
            InitBox("DirectDraw could not initialize.\n");
            UnloadDirectDraw();
        } else if (gDD.create(nullptr, &gDD.object, nullptr) != DD_OK || gDD.object == nullptr) {
            gDD.object = nullptr;
            InitBox("DirectDrawCreate failed.\n");
            UnloadDirectDraw();
        } else if (gDD.object->SetCooperativeLevel(gApp.mainWindow, gDD.cooperativeLevel) != DD_OK) {
            // Set-up failures leave no DirectDraw object behind.
            InitBox("SetCooperativeLevel failed.\n");
            gDD.object->Release();
            gDD.object = nullptr;
            UnloadDirectDraw();
        }
    }
    type = kDirectDraw;
    if (allocateNow) AllocateImage();
}

void GSDDBuffer::ReleaseSurface() {
    if (surface == nullptr) return;
    // An outstanding lock is given back before the surface goes.
    if (lockCount > 0 && pixels != nullptr) surface->Unlock(pixels);
    surface->Release();
    // Clearing primaryMade lets the next AllocateImage make a primary again, including the one
    // that called this function to replace its surface.
    if (primary != 0) {
        gDD.primaryMade = false;
        gDD.primarySurface = nullptr;
        primary = 0;
    }
    surface = nullptr;
    pixels = nullptr;
}

HRESULT GSDDBuffer::AllocateImage() {
    if (gDD.object == nullptr) {
        FailureReport("GSDDBuffer::AllocateImage : DirectDraw has not been initialized!");
        return DDERR_GENERIC;
    }
    if (surface != nullptr) {
        FailureReport("GSDDBuffer::AllocateImage : pSurface has already been allocated!");
        ReleaseSurface();  // the new surface replaces it
    }
    // Only 8-bit buffers draw through a palette; the one from an earlier allocation is replaced.
    if (bytesPerPixel == 1) {
        delete palette;
        palette = new (std::nothrow) GSPalette(nullptr, false);
    }
    DDSURFACEDESC desc{};
    // DirectDraw checks dwSize and refuses a description of the wrong size, so it must be set
    // before each use.
    desc.dwSize = kDescSize;
    IDirectDrawSurface* made = nullptr;
    if (gDD.primaryMade) {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwHeight = static_cast<DWORD>(height);
        desc.dwWidth = static_cast<DWORD>(width);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        const HRESULT result = gDD.object->CreateSurface(&desc, &made, nullptr);
        if (result != DD_OK) {
            FailureReport("GSDDBuffer::AllocateImage : CreateSurface failed- creating non-visible surface!");
            return result;
        }
    } else {
        // The mode is switched before the surface is made because a primary surface takes its size
        // and depth from the display mode; that is why the description below gives neither.
        if (SetDisplayMode(width, height, bytesPerPixel * 8) == 0) return DDERR_GENERIC;
        gDD.modeWithoutPrimary = false;  // the primary's end gives the mode back
        gDD.primaryMade = true;
        primary = 1;
        gDD.displayBytesPerPixel = bytesPerPixel;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        const HRESULT result = gDD.object->CreateSurface(&desc, &made, nullptr);
        if (result != DD_OK) {
            FailureReport("GSDDBuffer::AllocateImage : CreateSurface failed!");
            return result;
        }
        gDD.primarySurface = made;
        // A palette that RealizePalette made for an earlier primary is attached to the new one.
        if (gDD.palette != nullptr) made->SetPalette(gDD.palette);
    }
    surface = made;
    return surface->Restore();
}

// Both failures, no DirectDraw object and a refused mode, end in the box and return 0.
i32 GSDDBuffer::SetDisplayMode(i32 w, i32 h, i32 bits) {
    if (gDD.object == nullptr) {
        FailureReport("GSDDBuffer::SetDisplayMode : DirectDraw has not been initialized!");
    } else if (gDD.object->SetDisplayMode(static_cast<DWORD>(w), static_cast<DWORD>(h), static_cast<DWORD>(bits)) ==
               DD_OK) {
        // With no primary to own the mode, this flag makes the next buffer destructor release
        // DirectDraw. AllocateImage clears it again once it goes on to make the primary.
        if (!gDD.primaryMade) gDD.modeWithoutPrimary = true;
        return 1;
    }
    InitBox("SetDisplayMode failed.\n");
    return 0;
}

// DDFLIP_WAIT keeps trying while the hardware is still busy with an earlier flip, instead of
// returning an error.
void GSDDBuffer::Flip() {
    if (primary != 0 && surface != nullptr) surface->Flip(nullptr, DDFLIP_WAIT);
}

void GSDDBuffer::FlipToGDISurface() {
    if (primary != 0 && gDD.object != nullptr) gDD.object->FlipToGDISurface();
}

i32 GSDDBuffer::Prepare(i32) {
    // Nested calls return 0 without looking at the surface, so the outcome of the lock is known
    // only to the outermost caller. The count goes up even when the lock fails, so each Prepare
    // needs its Unprepare.
    if (++lockCount != 1 || surface == nullptr) return 0;
    DDSURFACEDESC desc{};
    desc.dwSize = kDescSize;
    HRESULT result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (result == DDERR_SURFACELOST) {
        surface->Restore();
        desc = DDSURFACEDESC{};
        desc.dwSize = kDescSize;
        result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    if (result != DD_OK) {
        FailureReport("GSDDBuffer::Prepare : pSurface->Lock failed!");
        pixels = nullptr;  // nothing is drawn until a lock succeeds
        return result;
    }
    pixels = static_cast<u8*>(desc.lpSurface);
    // The pitch is the driver's choice and can be larger than the width in bytes, so it is taken
    // anew with each lock.
    stride = desc.lPitch;
    return 0;
}

void GSDDBuffer::Unprepare(i32) {
    // After a failed lock pixels is null, so the count still returns to 0 but nothing is unlocked.
    if (--lockCount != 0 || pixels == nullptr || surface == nullptr) return;
    if (surface->Unlock(pixels) != DD_OK) FailureReport("GSDDBuffer::Prepare : pSurface->Unlock failed!");
}

void GSDDBuffer::RealizePalette(i32) {
    if (palette == nullptr || gDD.object == nullptr || gDD.displayBytesPerPixel != 1) return;
    // LOGPALETTE already declares one entry, so 255 more make 256.
    auto* log = static_cast<LOGPALETTE*>(MemAlloc(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
    if (log == nullptr) return;
    FillLogPalette(log, *palette);
    PALETTEENTRY* e = log->palPalEntry;
    const HDC screen = win::GetDC(nullptr);
    // The first ten and last ten entries are read from the system, since Windows keeps its static
    // colours there on an 8-bit display.
    GetSystemPaletteEntries(screen, 0, 10, e);
    GetSystemPaletteEntries(screen, 246, 10, e + 246);
    win::ReleaseDC(nullptr, screen);
    KeepOffSystemColors(e);
    ReplaceProgramGdiPalette(CreatePalette(log));
    if (gApp.mainWindow != nullptr) {
        const HDC dc = win::GetDC(gApp.mainWindow);
        SelectPalette(dc, ProgramGdiPalette(), FALSE);
        win::RealizePalette(dc);
        win::ReleaseDC(gApp.mainWindow, dc);
    }
    // The display shows the primary surface through its DirectDraw palette.
    PALETTEENTRY entries[256];
    // The flags byte is set to 0 because the GDI palette flags are of no use to DirectDraw.
    for (i32 i = 0; i < 256; ++i) entries[i] = PALETTEENTRY{e[i].peRed, e[i].peGreen, e[i].peBlue, 0};
    if (gDD.palette == nullptr) {
        gDD.object->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &gDD.palette, nullptr);
        if (gDD.palette != nullptr && gDD.primarySurface != nullptr) gDD.primarySurface->SetPalette(gDD.palette);
    } else {
        // Changing the entries of the existing palette is enough, as it stays attached to the
        // primary surface.
        gDD.palette->SetEntries(0, 0, 256, entries);
    }
    MemFree(log);
}

// Null when there is no surface or DirectDraw refuses; ReleaseDC ignores a null DC, so the two can
// be paired without a test.
HDC GSDDBuffer::GetDC() {
    HDC dc = nullptr;
    if (surface == nullptr || surface->GetDC(&dc) != DD_OK) return nullptr;
    return dc;
}

void GSDDBuffer::ReleaseDC(HDC dc) {
    if (surface != nullptr && dc != nullptr) surface->ReleaseDC(dc);
}

void GSDDBuffer::Update(const GSRect* rect) {
    if (copyTarget == nullptr) return;
    // The base Update copies to target, so copyTarget stands in for it during the call and the
    // buffer's own target is put back afterwards.
    GSBuffer* const saved = target;
    target = copyTarget;
    GSBuffer::Update(rect);
    target = saved;
}

GSDDBuffer::~GSDDBuffer() {
    const bool wasPrimary = primary != 0;
    // A buffer destroyed after another one has released DirectDraw finds object null and leaves
    // its surface pointer alone.
    if (gDD.object != nullptr && surface != nullptr) {
        surface->Release();
        if (wasPrimary) {
            gDD.primaryMade = false;
            gDD.primarySurface = nullptr;
        }
    }
    surface = nullptr;
    // A display mode switched for no primary (software full screen over a
    // window's buffers) goes back with the buffer that held DirectDraw:
    // otherwise the display would stay in it after full screen is left.
    if (wasPrimary || gDD.releaseOnEveryDestroy || gDD.modeWithoutPrimary) {
        gDD.modeWithoutPrimary = false;
        // The order matters: palette, then object, then the library that holds the code of both.
        if (gDD.palette != nullptr) gDD.palette->Release();
        gDD.palette = nullptr;
        if (gDD.object != nullptr) gDD.object->Release();
        gDD.object = nullptr;
        gDD.primaryMade = false;  // a new DirectDraw object starts without a primary
        gDD.primarySurface = nullptr;
        UnloadDirectDraw();
    }
    pixels = nullptr;  // they belonged to the surface
}
