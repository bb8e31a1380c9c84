// The OpenGL device kind: its record, the display modes it offers and its
// mode changes over the OpenGL back end's surfaces.
#include "gfx/opengl/ogldevice.h"

#include <cstdio>
#include <new>

#include "core/vector.h"
#include "gfx/opengl/oglbackend.h"
#include "gfx/surface.h"
#include "platform/win/user.h"

namespace {

// Offers OpenGL as a display device and carries out its mode changes by creating and deleting one
// surface. OGLDeviceStartup records whether OpenGL loaded, FillOGLRecord then builds the name and
// mode list in static storage, and a new device copies that list, so a device made before any fill
// has no modes. Enable and SetResolution both go through ChangeMode, which closes the device when
// no surface can be made. The existence flag is set by CreateOGLDevice and cleared by the
// destructor; while set, it blocks a second device and a refill of the record.
u8 gAvailable = 0;
u8 gDeviceExists = 0;
char gName[kOGLNameBytes] = {};
// The record's mode list; freed at exit.
Vector<GFXDisplayMode> gModes{GFXDevice::kModeGrowStep};

void ListDisplayModes() {
    gModes.SetSize(0);
    win::DEVMODEA mode{};
    // Windows uses this size to tell which layout of the structure it was given, so it is set
    // before the first call.
    mode.dmSize = sizeof mode;
    for (win::DWORD i = 0; win::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        if (mode.dmBitsPerPel != 16 || mode.dmPelsWidth < 640 || mode.dmPelsWidth > 1024 ||
            mode.dmPelsHeight < 480 || mode.dmPelsHeight > 768) {
            continue;
        }
        bool listed = false;
        for (const GFXDisplayMode& m : gModes) {
            // Windows can report one size several times, for instance once per refresh rate, so
            // only width and height are compared.
            listed = listed || (m.width == mode.dmPelsWidth && m.height == mode.dmPelsHeight);
        }
        if (listed) continue;
        const i32 n = gModes.Count();
        // When the list can't grow, the modes found so far are still sorted and offered.
        if (!gModes.SetSize(n + 1)) break;
        gModes[n] = GFXDisplayMode{mode.dmPelsWidth, mode.dmPelsHeight, 0, {0, 0, 0}};
    }
    SortDisplayModes(gModes.Data(), gModes.Count());
}

}  // namespace

void OGLDeviceStartup() { gAvailable = OpenGL::Startup() ? 1 : 0; }

void OGLDeviceShutdown() { gAvailable = 0; }

bool FillOGLRecord(GFXDeviceDescriptor* record) {
    if (!gAvailable || gDeviceExists) return false;
    const char* renderer = OpenGL::RendererName();
    // The renderer name has at most 127 characters; with the 7 of the prefix and the terminator
    // that makes 135 bytes, which fits the 136 of gName.
    std::snprintf(gName, sizeof gName, "OpenGL-%s", renderer);
    ListDisplayModes();
    record->flags = GFXDeviceDescriptor::kFullScreen | GFXDeviceDescriptor::kWindowed;
    record->type = GFXDevice::kTypeOpenGL;
    record->driverIndex = 0;
    record->name = gName;
    record->description = renderer;
    record->modeCount = gModes.Count();
    // The record points at static storage instead of holding copies, so the next fill changes what
    // an earlier record shows.
    record->modes = gModes.Data();
    return true;
}

OGLDevice* CreateOGLDevice(win::HWND ownerWindow, win::HWND drawWindow) {
    if (gDeviceExists) return nullptr;
    OGLDevice* device = new (std::nothrow) OGLDevice(ownerWindow, drawWindow);
    if (device != nullptr) gDeviceExists = 1;
    return device;
}

bool OGLDeviceExists() { return gDeviceExists != 0; }

OGLDevice::OGLDevice(win::HWND owner, win::HWND draw) : GFXDevice(owner, draw) {
    const i32 count = gModes.Count();
    if (count > 0 && modes.SetSize(count)) {
        for (i32 i = 0; i < count; ++i) modes[i] = gModes[i];
    }
}

OGLDevice::~OGLDevice() {
    if (enabled) Disable();
    gDeviceExists = 0;
}

u8 OGLDevice::GetModeFlag() { return 0; }

void OGLDevice::DestroySurface() {
    delete surface;
    surface = nullptr;
}

bool OGLDevice::ChangeMode(GFXSize size) {
    if (!enabled) {
        // A closed device only remembers the size, and Enable later opens at it.
        width = size.width;
        height = size.height;
        return false;
    }
    GFXPalette* palette = nullptr;
    if (surface != nullptr && (surface->width != size.width || surface->height != size.height)) {
        // Read before the surface is deleted, so that its replacement can be given the same
        // palette.
        palette = surface->palette;
        DestroySurface();
    }
    if (surface == nullptr) surface = OpenGL::CreateSurface(drawWindow, size.width, size.height, fullScreen != 0);
    if (surface == nullptr) {
        // No surface to draw on: the device is closed, not open without one.
        Disable();
        return false;
    }
    if (palette == nullptr) palette = surface->palette;
    if (palette != nullptr) surface->SetPalette(palette, 0, 256, true);
    width = size.width;
    height = size.height;
    return true;
}

bool OGLDevice::SetResolution(GFXSize* size) {
    if (size == nullptr) return false;
    return ChangeMode(*size);
}

bool OGLDevice::Enable(GFXPalette* palette, u32 /*surfaceFlags*/) {
    // Set before the call because ChangeMode on a closed device would just record the size and
    // answer false.
    enabled = 1;
    const bool opened = ChangeMode(GFXSize{width, height});
    if (opened && palette != nullptr) surface->SetPalette(palette, 0, 256, true);
    enabled = opened ? 1 : 0;
    return opened;
}

void OGLDevice::Disable() {
    DestroySurface();
    enabled = 0;
}

bool OGLDevice::SetFullScreen(bool on) {
    // Only stored here: ChangeMode reads it when it next creates a surface, so one already open is
    // left as it is.
    fullScreen = on ? 1 : 0;
    return on;
}

void OGLDevice::Flip(const GFXRect* /*area*/) {
    if (surface != nullptr) surface->Flip();
}

void OGLDevice::Lock(u32 selector) {
    if (surface != nullptr) surface->LockCounted(selector);
}

void OGLDevice::Unlock() {
    if (surface != nullptr) surface->UnlockCounted();
}

GFXSurface* OGLDevice::GetSurface() { return surface; }

void OGLDevice::Command(i32 argc, const char* const* argv) {
    if (argc == 0) return;
    OpenGL::SurfaceCommand(surface, argc, argv);
}

u32 OGLDevice::GetDeviceType() { return kTypeOpenGL; }
