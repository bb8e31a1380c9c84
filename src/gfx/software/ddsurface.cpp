// The full-screen DirectDraw surface of the software device and the
// program's DirectDraw start and stop.
#include "gfx/software/ddsurface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "gfx/gfxbitmap.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/sw2d.h"
#include "platform/win/modules.h"

using namespace win;

namespace {

// Drives an exclusive 8-bit full-screen display through DirectDraw, with drawing done in system
// memory and carried to the screen on each flip. gModule holds the library and both interfaces, so
// StartDirectDraw must succeed before a surface can be built, and the surface's destructor needs
// the same state to give the display mode back. Lock points the surface at the full or the
// half-size buffer and remembers which one. Flip then copies or doubles that buffer into the back
// buffer, brings the hardware palette up to date with the tint and swaps the chain. Palette
// colours pass through gamma correction on their way to DirectDraw, while the palette object keeps
// its original values.
GFXDirectDrawModule gModule;

PALETTEENTRY AsPaletteEntry(const GFXPaletteEntry& e) { return PALETTEENTRY{e.red, e.green, e.blue, e.flags}; }

// Restore gives a lost surface its memory back but not its contents, so the callers restore first
// and copy afterwards.
void RestoreIfLost(IDirectDrawSurface* surface) {
    if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
}

// Rows of `bytes` each from one pitch to another; one copy when the pitches
// are the same.
void CopyRows(const u8* from, i32 fromPitch, u8* to, i32 toPitch, i32 bytes, i32 rows) {
    if (from == nullptr || to == nullptr || bytes <= 0 || rows <= 0) return;
    // With equal pitches the rows lie the same way in both places, so the copy takes whole
    // pitches, padding included: pitch 640 and 480 rows move 307200 bytes at once.
    if (fromPitch == toPitch) {
        std::memcpy(to, from, static_cast<std::size_t>(rows) * static_cast<std::size_t>(toPitch));
        return;
    }
    for (i32 y = 0; y < rows; ++y) {
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toPitch, from + static_cast<std::ptrdiff_t>(y) * fromPitch,
                    static_cast<std::size_t>(bytes));
    }
}

// Copies the memory buffer into the DirectDraw surface (locked here, waiting).
// A surface that cannot be locked is left as it was.
void CopyIntoSurface(GFXMemSurface* buffer, IDirectDrawSurface* surface) {
    if (buffer == nullptr || surface == nullptr) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // DDLOCK_WAIT retries while the surface is busy, so a failure here means something else, such
    // as a lost surface.
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
    const GFXBitmap* b = buffer->bitmap;
    // Never more rows or bytes per row than the locked surface holds.
    const i32 rows = std::min(b->height, static_cast<i32>(desc.dwHeight));
    // The two strides can differ: a stride of 640 against a pitch of 1024 copies 640 bytes per
    // row, and the remaining 384 bytes of the surface row stay untouched.
    const i32 bytes = std::min(b->stride, static_cast<i32>(desc.lPitch));
    CopyRows(b->pixels, b->stride, static_cast<u8*>(desc.lpSurface), desc.lPitch, bytes, rows);
    surface->Unlock(desc.lpSurface);
}

}  // namespace

// ---- DirectDraw for the program ------------------------------------------------------------

bool GFXDDSurface::StartDirectDraw(HWND window) {
    // The second interface marks DirectDraw as started, so a later call with another window keeps
    // the first window.
    if (gModule.second != nullptr) return true;
    const HMODULE module = LoadLibraryA("DDRAW.DLL");
    if (module == nullptr) return false;
    using CreateProc = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);
    const auto create = reinterpret_cast<CreateProc>(GetProcAddress(module, "DirectDrawCreate"));
    // Stored before the checks below, so that StopDirectDraw also frees the library when creation
    // fails.
    gModule.module = module;
    if (create == nullptr || FAILED(create(nullptr, &gModule.first, nullptr)) || gModule.first == nullptr) {
        StopDirectDraw();
        return false;
    }
    void* second = nullptr;
    // QueryInterface adds a reference of its own, which is why StopDirectDraw releases the first
    // and the second interface separately.
    if (FAILED(gModule.first->QueryInterface(IID_IDirectDraw2, &second)) || second == nullptr) {
        StopDirectDraw();
        return false;
    }
    gModule.second = static_cast<IDirectDraw2*>(second);
    gModule.window = window;
    gModule.driverCaps = DDCAPS{};
    gModule.driverCaps.dwSize = sizeof(DDCAPS);
    gModule.emulationCaps = DDCAPS{};
    gModule.emulationCaps.dwSize = sizeof(DDCAPS);
    if (FAILED(gModule.second->GetCaps(&gModule.driverCaps, &gModule.emulationCaps))) {
        StopDirectDraw();
        return false;
    }
    gModule.writeOnly = (gModule.driverCaps.ddsCaps.dwCaps & DDSCAPS_WRITEONLY) != 0 ? 1 : 0;
    gModule.hardwareStretch = (gModule.driverCaps.dwCaps & DDCAPS_BLTSTRETCH) != 0 ? 1 : 0;
    return true;
}

void GFXDDSurface::StopDirectDraw() {
    // The interfaces go before the library, because the code that Release runs lives in the DLL.
    if (gModule.second != nullptr) gModule.second->Release();
    if (gModule.first != nullptr) gModule.first->Release();
    if (gModule.module != nullptr) FreeLibrary(gModule.module);
    // Clearing the state lets StartDirectDraw begin afresh and makes a repeated stop find only
    // nulls.
    gModule = GFXDirectDrawModule{};
}

const GFXDirectDrawModule& GFXDDSurface::Module() { return gModule; }

// ---- life ----------------------------------------------------------------------------------

GFXDDSurface::GFXDDSurface() {
    rasterTable = g_softwareSurfaceTable;
    kind = kKindDirectDraw;
}

bool GFXDDSurface::Create(GFXSurface** slot, i32 w, i32 h) {
    if (slot == nullptr) return false;
    auto* s = new (std::nothrow) GFXDDSurface();
    *slot = s;
    if (s == nullptr) return false;
    if (gModule.writeOnly != 0) s->flags |= kFlagWriteOnly;
    // A partly built surface is simply deleted: Build records each thing it takes as soon as it
    // has it, and the destructor undoes just what was recorded.
    if (!s->Build(w, h)) {
        delete s;
        *slot = nullptr;
        return false;
    }
    return true;
}

bool GFXDDSurface::Build(i32 w, i32 h) {
    IDirectDraw2* dd = gModule.second;
    if (dd == nullptr || w <= 0 || h <= 0) return false;
    // The exclusive level comes first because DirectDraw grants a flipping full-screen primary
    // only to its holder.
    if (FAILED(dd->SetCooperativeLevel(gModule.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT)))
        return false;
    exclusive = 1;
    if (FAILED(dd->SetDisplayMode(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0, 0))) return false;
    displayModeSet = 1;

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    if (FAILED(dd->CreateSurface(&desc, &primary, nullptr)) || primary == nullptr) return false;
    // Owned from here on, so that a later failure gives the primary back and
    // the next attempt can make one again.
    ownsPrimary = 1;
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    if (FAILED(primary->GetAttachedSurface(&backCaps, &backBuffer)) || backBuffer == nullptr) return false;
    // The palette starts all black, so nothing shows in colour until SetPalette or ApplyTint fills
    // it.
    PALETTEENTRY zero[256] = {};
    if (FAILED(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, zero, &ddPalette, nullptr)) || ddPalette == nullptr)
        return false;
    if (FAILED(primary->SetPalette(ddPalette))) return false;

    height = h;
    width = w;
    depth = 8;
    flags |= kFlagFlipChain;
    // The corners are inclusive: a 640 x 480 surface clips to 0, 0, 639, 479.
    clipRect = GFXRect{0, 0, w - 1, h - 1};
    fullBuffer = GFXMemSurface::CreateSized(w, h, 8);
    halfBuffer = GFXMemSurface::CreateSized(w / 2, h / 2, 8);
    if (fullBuffer == nullptr || halfBuffer == nullptr) return false;

    if (gModule.hardwareStretch != 0) {
        DDSURFACEDESC stretch{};
        stretch.dwSize = sizeof stretch;
        stretch.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        stretch.dwWidth = static_cast<DWORD>(w / 2);
        stretch.dwHeight = static_cast<DWORD>(h / 2);
        stretch.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        // Without it the half size is doubled in software.
        if (FAILED(dd->CreateSurface(&stretch, &stretchBuffer, nullptr))) stretchBuffer = nullptr;
    }
    return true;
}

GFXDDSurface::~GFXDDSurface() {
    if (stretchBuffer != nullptr) stretchBuffer->Release();
    stretchBuffer = nullptr;
    if (ddPalette != nullptr) ddPalette->Release();
    ddPalette = nullptr;
    // The back buffer lives with the primary; only the reference that
    // GetAttachedSurface added is ours.
    if (backBuffer != nullptr) backBuffer->Release();
    backBuffer = nullptr;
    if (primary != nullptr && ownsPrimary != 0) primary->Release();
    primary = nullptr;
    if (gModule.second != nullptr) {
        // The mode is restored while the exclusive level is still held, since DirectDraw requires
        // that level for it. Both steps need the second interface, so surfaces must be destroyed
        // before StopDirectDraw.
        if (displayModeSet != 0) gModule.second->RestoreDisplayMode();
        if (exclusive != 0) gModule.second->SetCooperativeLevel(gModule.window, DDSCL_NORMAL);
    }
    delete fullBuffer;
    fullBuffer = nullptr;
    delete halfBuffer;
    halfBuffer = nullptr;
    lockedBuffer = nullptr;
}

// ---- palette ------------------------------------------------------------------------------------

bool GFXDDSurface::SetPalette(GFXPalette* given, i32, i32, bool) {
    if (g_softwarePaletteChanged != nullptr) g_softwarePaletteChanged();
    if (given == nullptr) return true;
    palette = given;
    PALETTEENTRY entries[256];
    const GFXPaletteEntry* colours = palette->sets[0].colors;
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry plain{colours[i].red, colours[i].green, colours[i].blue, 0};
        entries[i] = AsPaletteEntry(GammaCorrectEntry(plain, gamma));
    }
    if (ddPalette != nullptr) {
        // Waiting for the blank keeps the colours from changing halfway down a displayed frame.
        if (gModule.second != nullptr) gModule.second->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        ddPalette->SetEntries(0, 0, 256, entries);
    }
    return true;
}

void GFXDDSurface::RefreshPalette() { SetPalette(palette, 0, 256, true); }

void GFXDDSurface::SetTint(const GFXColorF* colour, f32 amount) {
    if (colour == nullptr) return;
    tintColour = *colour;
    tintAmount = amount;
}

void GFXDDSurface::ApplyTint() {
    // With no tint wanted and none applied, the palette already holds plain colours. Going from
    // 0.5 back to 0 passes this test, so the entries are written once more to remove the tint.
    if (tintAmount == 0.0f && appliedTintAmount == 0.0f) return;
    // Leaves before the tint is recorded as applied, so it stays due until a palette arrives.
    if (palette == nullptr) return;
    if (tintAmount == appliedTintAmount && tintColour.red == appliedTintColour.red &&
        tintColour.green == appliedTintColour.green && tintColour.blue == appliedTintColour.blue)
        return;
    appliedTintAmount = tintAmount;
    appliedTintColour = tintColour;
    const GFXPaletteEntry* colours = palette->sets[0].colors;
    PALETTEENTRY entries[256];
    for (i32 i = 0; i < 256; ++i) {
        // Each tint starts from the palette's own colours, not from the last result, so successive
        // tints do not build up. Gamma is applied last, to the tinted colour.
        const GFXPaletteEntry tinted =
            TintEntry(colours[i], tintColour.red, tintColour.green, tintColour.blue, tintAmount);
        entries[i] = AsPaletteEntry(GammaCorrectEntry(tinted, gamma));
    }
    if (ddPalette != nullptr) ddPalette->SetEntries(0, 0, 256, entries);
}

// ---- pixels ------------------------------------------------------------------------------------

void GFXDDSurface::Lock(u32 selector) {
    GFXMemSurface* buffer = selector != 0 ? halfBuffer : fullBuffer;
    if (buffer == nullptr) return;
    // Unlock leaves this value alone, because Flip reads it after drawing has ended to choose the
    // buffer to present.
    lockSelector = selector;
    lockedBuffer = buffer;
    buffer->LockCounted(0);
    pixels = buffer->pixels;
    pitch = buffer->pitch;
    // The size follows the buffer: on a 640 x 480 display a half-size lock reports 320 x 240 until
    // Unlock.
    width = buffer->width;
    height = buffer->height;
}

void GFXDDSurface::Unlock() {
    if (lockedBuffer != nullptr) lockedBuffer->UnlockCounted();
    lockedBuffer = nullptr;
    pixels = nullptr;
    pitch = 0;
    if (fullBuffer != nullptr) {
        width = fullBuffer->width;
        height = fullBuffer->height;
    }
}

bool GFXDDSurface::CanDrawHalfSize() {
    // A 640 x 480 display just qualifies with 320 x 240, while 512 x 384 halves to 256 x 192 and
    // does not.
    return halfBuffer != nullptr && halfBuffer->width >= 320 && halfBuffer->height >= 240;
}

void GFXDDSurface::DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) {}

// ---- presenting --------------------------------------------------------------------------------

void GFXDDSurface::Flip() {
    if (primary == nullptr) return;
    if (lockSelector == 1) {
        PresentHalfSize();
    } else {
        // Restoring the primary also restores the back buffer attached to it, which must be usable
        // before the copy.
        RestoreIfLost(primary);
        CopyIntoSurface(fullBuffer, backBuffer);
    }
    RestoreIfLost(primary);
    // Applied directly before the flip, so that the new tint and the new frame appear close
    // together.
    ApplyTint();
    primary->Flip(nullptr, DDFLIP_WAIT);
}

void GFXDDSurface::PresentHalfSize() {
    RestoreIfLost(primary);
    if (halfBuffer == nullptr || backBuffer == nullptr) return;
    // Without a video-memory stretch buffer the processor doubles the pixels straight into the
    // locked back buffer.
    if (stretchBuffer == nullptr) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        if (SUCCEEDED(backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
            halfBuffer->LockCounted(0);
            // Doubled, the half size never reaches past the back buffer.
            const i32 w = std::min(halfBuffer->width, static_cast<i32>(desc.dwWidth) / 2);
            const i32 h = std::min(halfBuffer->height, static_cast<i32>(desc.dwHeight) / 2);
            SoftDoublePixels8(halfBuffer->pixels, halfBuffer->pitch, static_cast<u8*>(desc.lpSurface), desc.lPitch, w,
                              h);
            halfBuffer->UnlockCounted();
            backBuffer->Unlock(desc.lpSurface);
        }
    } else {
        // This surface is not part of the flip chain, so restoring the primary does not bring it
        // back.
        RestoreIfLost(stretchBuffer);
        CopyIntoSurface(halfBuffer, stretchBuffer);
        // Null rectangles mean whole surface to whole surface, so the blit itself does the
        // enlargement, for example 320 x 240 to 640 x 480.
        backBuffer->Blt(nullptr, stretchBuffer, nullptr, DDBLT_WAIT, nullptr);
    }
    RestoreIfLost(primary);
}

void GFXDDSurface::FlipWithOption(const GFXRect* area) {
    ApplyTint();
    if (area == nullptr) {
        const GFXRect all{0, 0, width - 1, height - 1};
        const GFXPoint origin{0, 0};
        DrawSurface(ringNext, &all, &origin);
    } else {
        // The option stands for both the rectangle and the point.
        const GFXPoint at{area->left, area->top};
        DrawSurface(ringNext, area, &at);
    }
}

void GFXDDSurface::Update() {
    Flip();
    if (pendingCopies > 0 && (flags & kFlagFlipChain) != 0) {
        // Counted down before the target is looked up, so a pending copy is used up even when the
        // ring has no next surface.
        --pendingCopies;
        GFXSurface* target = ringNext;
        if (target == nullptr) return;
        const GFXRect all{0, 0, width - 1, height - 1};
        const GFXPoint origin{0, 0};
        target->LockCounted(0);
        target->DrawSurface(this, &all, &origin);
        target->UnlockCounted();
    }
}
