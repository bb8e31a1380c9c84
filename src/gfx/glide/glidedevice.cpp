// The Glide device kind: its record, its fixed mode list and its mode
// changes over the Glide back end's surfaces.
#include "gfx/glide/glidedevice.h"

#include <new>

#include "core/vector.h"
#include "gfx/glide/glidebackend.h"
#include "gfx/glide/glidesurface.h"
#include "gfx/surface.h"

namespace {

// The record's mode list, filled by the detection; freed at exit.
Vector<GFXDisplayMode> gGlideModes{GFXDevice::kModeGrowStep};

}  // namespace

bool FillGlideRecord(GFXDeviceDescriptor* record) {
    u8 windowCapable = 0;
    // The list is emptied even when this answers false, and a later detection refills the same
    // storage. A record filled earlier only borrows that storage, so it sees the change too.
    if (!Glide::Detect(&gGlideModes, &windowCapable)) return false;
    SortDisplayModes(gGlideModes.Data(), gGlideModes.Count());
    record->flags = windowCapable ? GFXDeviceDescriptor::kFullScreen | GFXDeviceDescriptor::kWindowed
                                  : GFXDeviceDescriptor::kFullScreen;
    record->type = GFXDevice::kTypeGlide;
    record->driverIndex = 0;
    record->name = "Glide";
    const char* version = Glide::VersionText();
    // Points into the back end's own text buffer, which the next detection overwrites; nothing is
    // copied here.
    record->description = version[0] != '\0' ? version : nullptr;
    record->modeCount = gGlideModes.Count();
    record->modes = gGlideModes.Data();
    return true;
}

void SetGlideSwapIntervalSource(const u8* byte) { Glide::SetSwapIntervalSource(byte); }

GFXGlideDevice* CreateGlideDevice(win::HWND ownerWindow, win::HWND drawWindow) {
    return new (std::nothrow) GFXGlideDevice(ownerWindow, drawWindow);
}

GFXGlideDevice::GFXGlideDevice(win::HWND owner, win::HWND draw) : GFXDevice(owner, draw) {
    static constexpr GFXDisplayMode kFixed[] = {
        {512, 384, 0, {0, 0, 0}}, {640, 400, 0, {0, 0, 0}},  {640, 480, 0, {0, 0, 0}},
        {800, 600, 0, {0, 0, 0}}, {1024, 768, 0, {0, 0, 0}},
    };
    constexpr i32 count = static_cast<i32>(sizeof(kFixed) / sizeof(kFixed[0]));
    if (modes.SetSize(count)) {
        for (i32 i = 0; i < count; ++i) modes[i] = kFixed[i];
    }
    SortModes();
}

GFXGlideDevice::~GFXGlideDevice() {
    // A virtual call made in a destructor resolves to this class's Disable, so the surface has to
    // go here, before the base part is destroyed.
    if (enabled) Disable();
}

u8 GFXGlideDevice::GetModeFlag() { return 0; }

void GFXGlideDevice::DestroySurface() {
    delete surface;
    surface = nullptr;
}

bool GFXGlideDevice::ChangeMode(GFXSize size, GFXPalette* palette, GFXSize* reached) {
    if (!enabled) {
        size = FindNearestMode(size);
        width = size.width;
        height = size.height;
        *reached = size;
        return true;
    }
    // Read before the old surface is deleted; -1.0 means there was no surface to take a gamma
    // from.
    const f32 keptGamma = surface != nullptr ? surface->gamma : -1.0f;
    // The old surface goes before the new one is made, so the two never exist together. A failure
    // therefore cannot keep the old surface, only build another like it.
    DestroySurface();

    size = FindNearestMode(size);
    surface = Glide::CreateSurface(drawWindow, size.width, size.height, fullScreen != 0);
    if (surface == nullptr) {
        // width and height still hold the previous size, since they are updated only after
        // success. If a change from 640 x 480 to 1024 x 768 fails, this retries 640 x 480 and
        // reports that size as reached.
        size = GFXSize{width, height};
        surface = Glide::CreateSurface(drawWindow, size.width, size.height, fullScreen != 0);
    }
    *reached = size;
    if (surface == nullptr) {
        // The old surface is gone: the device is closed, not open without one.
        Disable();
        return false;
    }
    width = size.width;
    height = size.height;
    if (palette != nullptr) surface->SetPalette(palette, 0, 256, true);
    ApplyKeptGamma(surface, keptGamma);
    return true;
}

bool GFXGlideDevice::SetResolution(GFXSize* size) {
    if (size == nullptr) return false;
    // Fetched first because ChangeMode deletes the surface that holds this pointer.
    GFXPalette* palette = surface != nullptr ? surface->palette : nullptr;
    return ChangeMode(*size, palette, size);
}

bool GFXGlideDevice::Enable(GFXPalette* palette, u32 /*surfaceFlags*/) {
    // Set before the mode change: with it clear, ChangeMode would only record a size and answer
    // true without making a surface.
    enabled = 1;
    GFXSize reached{};
    enabled = ChangeMode(GFXSize{width, height}, palette, &reached) ? 1 : 0;
    return enabled != 0;
}

void GFXGlideDevice::Disable() {
    DestroySurface();
    enabled = 0;
}

bool GFXGlideDevice::SetFullScreen(bool on) {
    // Only recorded here; an open surface stays as it is until ChangeMode next creates one.
    fullScreen = on ? 1 : 0;
    return true;
}

void GFXGlideDevice::Flip(const GFXRect* /*area*/) {
    if (surface != nullptr) surface->Flip();
}

void GFXGlideDevice::Lock(u32 selector) {
    if (surface != nullptr) surface->LockCounted(selector);
}

void GFXGlideDevice::Unlock() {}

GFXSurface* GFXGlideDevice::GetSurface() { return surface; }

void GFXGlideDevice::Command(i32 argc, const char* const* argv) { Glide::SurfaceCommand(surface, argc, argv); }

u32 GFXGlideDevice::GetDeviceType() { return kTypeGlide; }
