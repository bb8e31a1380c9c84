// The Direct3D back end's operations as the device kind calls them, over the
// installed table of operations, and the drivers' "Direct3D-" names.
#include "gfx/direct3d/d3dbackend.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "gfx/direct3d/d3ddriver.h"
#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace Direct3D {

namespace {

// The real back end: the driver list and the Direct3D surface.
const Services kRealServices{
    [](win::HWND window) { return StartDrivers(window); },
    []() { StopDrivers(); },
    []() { return DriverCountStarted(); },
    [](i32 index, GFXDeviceDescriptor* record) { return DescribeDriver(index, record); },
    [](i32 index, Vector<GFXDisplayMode>* into) {
        GFXDeviceDescriptor record{};
        if (!DescribeDriver(index, &record)) return;
        for (i32 m = 0; m < record.modeCount; ++m) {
            const i32 n = into->Count();
            // Grows by one entry at a time; if that fails, the modes appended so far stay in the
            // list.
            if (!into->SetSize(n + 1)) return;
            (*into)[n] = record.modes[m];
        }
    },
    [](i32 driver, i32 width, i32 height, i32 bits, bool fullScreen) {
        return SetMode(driver, width, height, bits, fullScreen);
    },
    [](i32 driver) { ReleaseDriver(driver); },
    [](win::HWND window, i32 driver) -> GFXSurface* { return Surface::Create(window, driver); },
    [](GFXSurface* surface) {
        static const char* const kWord[] = {"lightMaps"};
        // The kind is checked first because the downcast is valid only for a surface this back end
        // made.
        if (surface->kind == GFXSurface::kKindDirect3D) static_cast<Surface*>(surface)->Command(1, kWord);
    },
};

// Each wrapper below tests this pointer before using it, since null stands for an absent back end.
const Services* gServices = &kRealServices;
// One name per driver number; a deque so that growing it leaves the names
// that records already point to where they are.
std::deque<std::array<char, kNameBytes>> gNames;

}  // namespace

const Services& RealServices() { return kRealServices; }

// Keeps the pointer, not a copy, and neither shuts down the previous back end nor starts the new
// one.
void SetServices(const Services* services) { gServices = services; }

bool Startup(win::HWND window) { return gServices != nullptr && gServices->startup(window); }

void Shutdown() {
    if (gServices != nullptr) gServices->shutdown();
}

i32 GetDriverCount() {
    if (gServices == nullptr) return 0;
    // A negative count from the back end is reported as 0, so callers can use the result as a loop
    // bound.
    const i32 count = gServices->getDriverCount();
    return count > 0 ? count : 0;
}

bool FillDriverRecord(i32 driver, GFXDeviceDescriptor* record) {
    if (gServices == nullptr || driver < 0) return false;
    // Cleared first so that a name left from the record's earlier use cannot be taken for this
    // driver's description; a back end that sets none gives plain "Direct3D-".
    record->name = nullptr;
    // A driver that does not qualify returns here, before its name buffer is created or rewritten.
    if (!gServices->fillDriverRecord(driver, record)) return false;
    while (gNames.size() <= static_cast<size_t>(driver)) gNames.emplace_back();
    char* name = gNames[static_cast<size_t>(driver)].data();
    // The prefix takes 9 of the 63 usable characters, leaving 54 for the description; snprintf
    // cuts the rest and still terminates the text. "Fast Card" ends up as "Direct3D-Fast-Card"
    // after the loop below.
    std::snprintf(name, kNameBytes, "Direct3D-%s", record->name != nullptr ? record->name : "");
    for (char* c = name; *c != '\0'; ++c) {
        if (*c == ' ') *c = '-';
    }
    // From here the record points to the buffer in gNames instead of the back end's text, so
    // filling the same driver again changes the text seen through earlier records too.
    record->name = name;
    return true;
}

void AppendDriverModes(i32 driver, Vector<GFXDisplayMode>* modes) {
    if (gServices != nullptr) gServices->appendDriverModes(driver, modes);
}

bool SetDisplayMode(i32 driver, i32 width, i32 height, i32 bits, bool fullScreen) {
    // This operation is optional in the table, so its own pointer is tested as well; a missing one
    // counts as a failed mode change.
    return gServices != nullptr && gServices->setDisplayMode != nullptr &&
           gServices->setDisplayMode(driver, width, height, bits, fullScreen);
}

void RestoreDisplayMode(i32 driver) {
    if (gServices != nullptr && gServices->restoreDisplayMode != nullptr) gServices->restoreDisplayMode(driver);
}

GFXSurface* CreateSurface(win::HWND window, i32 driver) {
    return gServices != nullptr && gServices->createSurface != nullptr ? gServices->createSurface(window, driver)
                                                                       : nullptr;
}

void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv) {
    // Checks argv[0] as well as the count, because strcmp needs a real string.
    if (surface == nullptr || argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    if (std::strcmp(argv[0], "lightMaps") == 0) {
        if (gServices != nullptr && gServices->toggleLightMaps != nullptr) gServices->toggleLightMaps(surface);
    } else if (std::strcmp(argv[0], "flushCache") == 0) {
        // Flushing goes through the surface's own raster table, not the installed services, so it
        // works even with no back end installed.
        if (surface->rasterTable != nullptr && surface->rasterTable->FlushTextureCache != nullptr)
            surface->rasterTable->FlushTextureCache(surface);
    }
}

}  // namespace Direct3D
