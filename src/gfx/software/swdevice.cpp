/*
 * Keeps the 8-bit software display device and the program-wide DirectDraw state it draws on.
 * Startup has to run before a device is constructed or a record filled, because both build their
 * mode list from the DirectDraw object and get an empty list without it. A device then goes
 * through ChangeMode for both Enable and SetResolution, which replaces the surface through the
 * installed creators and carries palette, flags and gamma across. Lock, Unlock and Flip forward to
 * that surface and do nothing while there is none.
 */
#include "gfx/software/swdevice.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/vector.h"
#include "gfx/gfxpalette.h"
#include "gfx/software/cdssurface.h"
#include "gfx/software/ddsurface.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfx/surface.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/user.h"

namespace {

// The device kind's program-wide state.
struct SoftwareKind {
    win::HWND window = nullptr;
    u8 started = 0;  // DirectDraw started (GFXDDSurface::StartDirectDraw)
    Vector<GFXDisplayMode> modes{GFXDevice::kModeGrowStep};  // the record's list
};
SoftwareKind gKind;

GFXWindowSurfaceCreator gWindowCreator = nullptr;
GFXFullScreenSurfaceCreator gFullScreenCreator = nullptr;

// Both ends of each range are accepted and both dimensions must fit: 320 x 240 passes, 320 x 200
// is dropped for its height.
constexpr u32 kMinModeWidth = 320;
constexpr u32 kMaxModeWidth = 1024;
constexpr u32 kMinModeHeight = 240;
constexpr u32 kMaxModeHeight = 768;

// Travels through DirectDraw's untyped context pointer. It can live on the caller's stack because
// EnumDisplayModes makes its callbacks before it returns.
struct ModeFilter {
    Vector<GFXDisplayMode>* list;
    bool skipWriteOnly;
};

// Returning DDENUMRET_OK skips a mode and goes on to the next; DDENUMRET_CANCEL ends the
// enumeration.
win::HRESULT OnDisplayMode(win::DDSURFACEDESC* desc, win::LPVOID context) {
    const ModeFilter& filter = *static_cast<const ModeFilter*>(context);
    const win::DDPIXELFORMAT& format = desc->ddpfPixelFormat;
    if ((format.dwFlags & win::DDPF_RGB) == 0 || format.dwRGBBitCount != 8) return win::DDENUMRET_OK;
    const u32 w = desc->dwWidth;
    const u32 h = desc->dwHeight;
    if (w < kMinModeWidth || w > kMaxModeWidth || h < kMinModeHeight || h > kMaxModeHeight) return win::DDENUMRET_OK;
    if (filter.skipWriteOnly && (desc->ddsCaps.dwCaps & win::DDSCAPS_WRITEONLY) != 0) return win::DDENUMRET_OK;
    Vector<GFXDisplayMode>& list = *filter.list;
    // A size already listed with flag 0 is not added again, so a size reported twice gives one
    // entry.
    for (const GFXDisplayMode& m : list) {
        if (m.width == w && m.height == h && m.flag == 0) return win::DDENUMRET_OK;
    }
    const i32 n = list.Count();
    // When the list can't grow the enumeration stops, and the modes gathered so far stay usable.
    if (!list.SetSize(n + 1)) return win::DDENUMRET_CANCEL;
    list[n] = GFXDisplayMode{w, h, 0, {0, 0, 0}};
    return win::DDENUMRET_OK;
}

// Empties the list and fills it with DirectDraw's 8-bit modes, sorted.
void ListDirectDrawModes(Vector<GFXDisplayMode>* list, bool skipWriteOnly) {
    // Emptied before the DirectDraw test, so a list filled earlier doesn't survive once DirectDraw
    // is stopped.
    list->SetSize(0);
    win::IDirectDraw* directDraw = SoftwareDirectDraw();
    if (directDraw == nullptr) return;
    ModeFilter filter{list, skipWriteOnly};
    directDraw->EnumDisplayModes(0, nullptr, &filter, OnDisplayMode);
    SortDisplayModes(list->Data(), list->Count());
}

}  // namespace

void SetSoftwareSurfaceCreators(GFXWindowSurfaceCreator window, GFXFullScreenSurfaceCreator fullScreen) {
    gWindowCreator = window;
    gFullScreenCreator = fullScreen;
}

void SoftwareDeviceStartup(win::HWND window) {
    gKind.window = window;
    // A repeated startup records the new window but leaves a running DirectDraw alone; after a
    // failed start the next call tries again.
    if (!gKind.started) gKind.started = GFXDDSurface::StartDirectDraw(window) ? 1 : 0;
    BuildCacheNoise(0.5f);
    UseSoftwareRasterTable();
}

void SoftwareDeviceShutdown() {
    if (gKind.started) GFXDDSurface::StopDirectDraw();
    gKind.started = 0;
}

win::IDirectDraw* SoftwareDirectDraw() { return gKind.started ? GFXDDSurface::Module().first : nullptr; }

win::HWND SoftwareDirectDrawWindow() { return gKind.window; }

bool FillSoftwareRecord(GFXDeviceDescriptor* record) {
    if (record == nullptr) return true;
    record->flags = GFXDeviceDescriptor::kWindowed;
    record->type = GFXDevice::kTypeSoftware;
    record->driverIndex = 0;
    record->reserved = 0;
    record->name = "Software";
    ListDirectDrawModes(&gKind.modes, false);
    if (gKind.modes.Count() > 0) record->flags |= GFXDeviceDescriptor::kFullScreen;
    record->modeCount = gKind.modes.Count();
    // Points into the shared list instead of copying it. The next call empties and refills that
    // list, so a pointer kept from an earlier record must not be used after it.
    record->modes = gKind.modes.Data();
    record->minWidth = 1;
    record->minHeight = 1;
    record->maxWidth = GFXSoftwareDevice::kMaxWindowWidth;
    record->maxHeight = GFXSoftwareDevice::kMaxWindowHeight;
    return true;
}

GFXSoftwareDevice* CreateSoftwareDevice(win::HWND ownerWindow, win::HWND drawWindow) {
    return new (std::nothrow) GFXSoftwareDevice(ownerWindow, drawWindow);
}

// ---------------------------------------------------------------------------

GFXSoftwareDevice::GFXSoftwareDevice(win::HWND owner, win::HWND draw) : GFXDevice(owner, draw) {
    // Write-only modes are left out here but kept in the record's list, so the record can offer a
    // size that this list lacks.
    ListDirectDrawModes(&modes, true);
}

GFXSoftwareDevice::~GFXSoftwareDevice() {
    if (enabled) Disable();
}

u8 GFXSoftwareDevice::GetModeFlag() {
    if (!fullScreen || modes.Count() == 0) return 0;
    for (const GFXDisplayMode& m : modes) {
        // Widened to 64 bits because the mode sizes are unsigned and the device's are signed;
        // compared directly, -1 would equal 4294967295.
        if (static_cast<i64>(m.width) == width && static_cast<i64>(m.height) == height) return m.flag;
    }
    return modes[0].flag;
}

void GFXSoftwareDevice::DestroySurface() {
    delete surface;
    surface = nullptr;
}

bool GFXSoftwareDevice::ChangeMode(GFXSize size, GFXPalette* palette, u32 surfaceFlags, bool wantFullScreen,
                                   GFXSize* reached) {
    *reached = size;
    // While the device is closed, or when the requested kind differs from the current one, only
    // the nearest mode's size is recorded. No surface is made or destroyed, and the result is
    // still true.
    if (!enabled || wantFullScreen != (fullScreen != 0)) {
        size = FindNearestMode(size);
        width = size.width;
        height = size.height;
        *reached = size;
        return true;
    }
    // An unchanged size keeps the existing surface, and the palette and flags passed in are not
    // applied to it.
    if (size.width == width && size.height == height && surface != nullptr) return true;

    // Read before the surface that holds it is deleted; -1 stands for no earlier surface.
    const f32 keptGamma = surface != nullptr ? surface->gamma : -1.0f;
    DestroySurface();

    // Used for full screen only: without a palette the new surface keeps the flags and gamma its
    // creator gave it.
    const auto finish = [&](GFXSurface* made) {
        if (palette != nullptr) {
            made->SetPalette(palette, 0, 256, true);
            made->flags = surfaceFlags;
            ApplyKeptGamma(made, keptGamma);
        }
    };

    if (!wantFullScreen) {
        // Clamps each dimension separately, so 2000 x 0 becomes 1280 x 1.
        size.width = size.width < 1 ? 1 : (size.width > kMaxWindowWidth ? kMaxWindowWidth : size.width);
        size.height = size.height < 1 ? 1 : (size.height > kMaxWindowHeight ? kMaxWindowHeight : size.height);
        const GFXPoint origin{0, 0};
        const auto make = [&](GFXSize at) {
            GFXSurface* made = nullptr;
            const GFXWindowSurfaceCreator create = gWindowCreator != nullptr ? gWindowCreator : &GFXCDSSurface::Create;
            if (!create(&made, 1, at.width, at.height, drawWindow, &origin, 8))
                return static_cast<GFXSurface*>(nullptr);
            return made;
        };
        surface = make(size);
        if (surface == nullptr) {
            // The old surface is already gone, so a failed creation is retried at the size still
            // held in width and height. If that fails too, the device has no surface and the
            // result is false.
            size = GFXSize{width, height};
            surface = make(size);
        }
        if (surface != nullptr) {
            width = size.width;
            height = size.height;
            // In a window the flags word is applied with or without a palette.
            if (palette != nullptr) surface->SetPalette(palette, 0, 256, true);
            surface->flags = surfaceFlags;
            ApplyKeptGamma(surface, keptGamma);
        }
        fullScreen = 0;
        *reached = size;
        return surface != nullptr;
    }

    size = FindNearestMode(size);
    *reached = size;
    if (size.width == width && size.height == height && surface != nullptr) return true;
    u8 flag = 0;
    bool found = false;
    for (const GFXDisplayMode& m : modes) {
        if (static_cast<i64>(m.width) == size.width && static_cast<i64>(m.height) == size.height) {
            flag = m.flag;
            found = true;
            break;
        }
    }
    if (!found && modes.Count() > 0) flag = modes[0].flag;
    // A mode with flag 1 gets a surface of twice its size: 320 x 240 is drawn on 640 x 480, while
    // width and height keep 320 x 240. The window is therefore fitted to the surface's size
    // further down, not to the mode's.
    const i32 scale = flag == 1 ? 2 : 1;
    GFXSurface* made = nullptr;
    const GFXFullScreenSurfaceCreator create =
        gFullScreenCreator != nullptr ? gFullScreenCreator : &GFXDDSurface::Create;
    if (!create(&made, size.width * scale, size.height * scale) || made == nullptr) {
        // Covers a creator that reports failure yet leaves an object behind; deleting null is
        // harmless. Disable then closes the device and restores a saved window placement.
        delete made;
        Disable();
        return false;
    }
    surface = made;
    finish(made);
    width = size.width;
    height = size.height;
    const GFXSize surfaceSize{surface->width, surface->height};
    AdjustWindowSize(&surfaceSize);
    return true;
}

bool GFXSoftwareDevice::SetResolution(GFXSize* size) {
    if (size == nullptr) return false;
    // Palette and flags are fetched first because ChangeMode may delete the surface they are read
    // from.
    GFXPalette* palette = surface != nullptr ? surface->palette : nullptr;
    const u32 surfaceFlags = surface != nullptr ? surface->flags : 1u;
    GFXSize reached = *size;
    const bool ok = ChangeMode(*size, palette, surfaceFlags, fullScreen != 0, &reached);
    *size = reached;
    return ok;
}

bool GFXSoftwareDevice::Enable(GFXPalette* palette, u32 surfaceFlags) {
    win::RECT rect{};
    if (win::GetWindowRect(drawWindow, &rect)) savedRect = GFXRect{rect.left, rect.top, rect.right, rect.bottom};
    // Set before the call because ChangeMode on a closed device would only record the size and
    // report success without a surface. The result then decides the final value.
    enabled = 1;
    GFXSize reached{};
    enabled = ChangeMode(GFXSize{width, height}, palette, surfaceFlags, fullScreen != 0, &reached) ? 1 : 0;
    return enabled != 0;
}

void GFXSoftwareDevice::Disable() {
    DestroySurface();
    enabled = 0;
    if (placementSaved) RestoreWindowPlacement();
}

bool GFXSoftwareDevice::SetFullScreen(bool on) {
    // Only the wish is stored; the surface in place is not touched here.
    fullScreen = on ? 1 : 0;
    return true;
}

void GFXSoftwareDevice::Flip(const GFXRect* area) {
    if (surface == nullptr) return;
    if (area != nullptr && surface->kind == GFXSurface::kKindWindowDIB) {
        surface->FlipWithOption(area);
    } else {
        surface->Update();
    }
}

void GFXSoftwareDevice::Lock(u32 selector) {
    if (surface != nullptr) surface->LockCounted(selector);
}

void GFXSoftwareDevice::Unlock() {
    if (surface != nullptr) surface->UnlockCounted();
}

GFXSurface* GFXSoftwareDevice::GetSurface() { return surface; }

void GFXSoftwareDevice::Command(i32 argc, const char* const* argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    const char* command = argv[0];
    if (std::strcmp(command, "flushCache") == 0) {
        gSurfaceCache.Flush();
    } else if (std::strcmp(command, "enableCacheNoise") == 0) {
        f32 level = 0.5f;
        // A missing or null argument leaves the level at 0.5, and text that isn't a number gives
        // 0, as strtod does.
        if (argc != 1 && argv[1] != nullptr) level = static_cast<f32>(std::strtod(argv[1], nullptr));
        BuildCacheNoise(level);
    } else if (std::strcmp(command, "disableCacheNoise") == 0) {
        ClearCacheNoise();
    }
}

u32 GFXSoftwareDevice::GetDeviceType() { return kTypeSoftware; }
