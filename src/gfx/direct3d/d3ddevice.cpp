// The Direct3D device kind: its records, its driver's mode list and its mode
// changes over the Direct3D back end's display modes and surfaces.
#include "gfx/direct3d/d3ddevice.h"

#include <new>

#include "gfx/direct3d/d3dbackend.h"
#include "gfx/surface.h"

namespace {

// Connects the display device interface to the Direct3D back end; this flag remembers whether
// start-up worked, and records are filled only then. Opening a device and resizing an open one
// both run through ChangeMode, which drops the old surface, sets the display mode, creates a new
// surface and hands over palette and gamma. A failure there ends in Disable, which deletes the
// surface and restores the display mode if this device had changed it. Without a surface, drawing
// and locking calls do nothing.
u8 gAvailable = 0;

}  // namespace

void D3DDeviceStartup(win::HWND window) { gAvailable = Direct3D::Startup(window) ? 1 : 0; }

void D3DDeviceShutdown() {
    if (gAvailable) Direct3D::Shutdown();
    gAvailable = 0;
}

bool D3DDeviceAvailable() { return gAvailable != 0; }

i32 FillD3DRecords(GFXDeviceDescriptor* records, i32 capacity) {
    if (!gAvailable || capacity <= 0) return 0;
    const i32 drivers = Direct3D::GetDriverCount();
    i32 filled = 0;
    for (i32 driver = 0; driver < drivers && filled < capacity; ++driver) {
        // Indexed by the number filled, not by driver, so a rejected driver's slot is used again:
        // if drivers 0 and 2 qualify, they fill records 0 and 1.
        GFXDeviceDescriptor& record = records[filled];
        if (!Direct3D::FillDriverRecord(driver, &record)) continue;
        record.reserved = 0;
        // Must come before the sizes are read, since they are taken from the two ends of the list.
        SortDisplayModes(record.modes, record.modeCount);
        if (record.modeCount > 0 && record.modes != nullptr) {
            record.minWidth = record.modes[0].width;
            record.minHeight = record.modes[0].height;
            record.maxWidth = record.modes[record.modeCount - 1].width;
            record.maxHeight = record.modes[record.modeCount - 1].height;
        }
        ++filled;
    }
    return filled;
}

GFXD3DDevice* CreateD3DDevice(win::HWND ownerWindow, win::HWND drawWindow, u32 driverIndex) {
    return new (std::nothrow) GFXD3DDevice(ownerWindow, drawWindow, driverIndex);
}

GFXD3DDevice::GFXD3DDevice(win::HWND owner, win::HWND draw, u32 driver) : GFXDevice(owner, draw), driverIndex(driver) {
    Direct3D::AppendDriverModes(static_cast<i32>(driverIndex), &modes);
    SortModes();
}

GFXD3DDevice::~GFXD3DDevice() {
    if (enabled) Disable();
}

u8 GFXD3DDevice::GetModeFlag() { return 0; }

void GFXD3DDevice::DestroySurface() {
    delete surface;
    surface = nullptr;
}

bool GFXD3DDevice::ChangeMode(GFXSize size, GFXPalette* palette, GFXSize* reached) {
    size = FindNearestMode(size);
    *reached = size;
    f32 keptGamma = -1.0f;
    if (surface != nullptr) {
        // The surface already fits and is kept; the palette passed in is not applied on this path.
        if (size.width == width && size.height == height) return true;
        // Read before the surface is deleted, to be carried over to its successor.
        keptGamma = surface->gamma;
        DestroySurface();
    }
    const i32 driver = static_cast<i32>(driverIndex);
    // A display mode set earlier stays to be restored when this one fails.
    const bool set = Direct3D::SetDisplayMode(driver, size.width, size.height, 16, fullScreen != 0);
    if (set) displayModeSet = 1;
    if (set) surface = Direct3D::CreateSurface(drawWindow, driver);
    // Also catches a failed display mode, because the old surface is gone by now and none was
    // created.
    if (surface == nullptr) {
        Disable();
        return false;
    }
    // Taken over only on success, so a failed change keeps the former size for a later Enable.
    width = size.width;
    height = size.height;
    if (palette != nullptr) surface->SetPalette(palette, 0, 256, true);
    ApplyKeptGamma(surface, keptGamma);
    return true;
}

bool GFXD3DDevice::SetResolution(GFXSize* size) {
    if (size == nullptr) return false;
    if (!enabled) {
        // A closed device only takes the size for its opening: no display
        // mode and no surface that nothing would ever take back.
        *size = FindNearestMode(*size);
        width = size->width;
        height = size->height;
        return true;
    }
    // ChangeMode uses this palette after deleting the surface, so the palette must outlive it.
    GFXPalette* palette = surface != nullptr ? surface->palette : nullptr;
    return ChangeMode(*size, palette, size);
}

bool GFXD3DDevice::Enable(GFXPalette* palette, u32 /*surfaceFlags*/) {
    GFXSize reached{};
    enabled = ChangeMode(GFXSize{width, height}, palette, &reached) ? 1 : 0;
    return enabled != 0;
}

void GFXD3DDevice::Disable() {
    DestroySurface();
    if (displayModeSet) Direct3D::RestoreDisplayMode(static_cast<i32>(driverIndex));
    enabled = 0;
    displayModeSet = 0;
}

bool GFXD3DDevice::SetFullScreen(bool on) {
    // Only stored here: Flip follows it at once, the display mode at the next ChangeMode.
    fullScreen = on ? 1 : 0;
    return on;
}

void GFXD3DDevice::Flip(const GFXRect* area) {
    if (surface == nullptr) return;
    if (fullScreen) {
        surface->Flip();
    } else {
        surface->FlipWithOption(area);
    }
}

void GFXD3DDevice::Lock(u32 /*selector*/) {
    if (surface != nullptr) surface->LockCounted(0);
}

void GFXD3DDevice::Unlock() {
    if (surface != nullptr) surface->UnlockCounted();
}

GFXSurface* GFXD3DDevice::GetSurface() { return surface; }

void GFXD3DDevice::Command(i32 argc, const char* const* argv) {
    if (surface != nullptr) Direct3D::SurfaceCommand(surface, argc, argv);
}

u32 GFXD3DDevice::GetDeviceType() { return kTypeDirect3D; }
