// The Direct3D back end's operations as the device kind calls them, over the
// installed table of operations, and the drivers' "Direct3D-" names.
#include "gfx/direct3d/d3dbackend.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>

#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace Direct3D {

namespace {

const Services* gServices = nullptr;
// One name per driver number; a deque so that growing it leaves the names
// that records already point to where they are.
std::deque<std::array<char, kNameBytes>> gNames;

}  // namespace

void SetServices(const Services* services) { gServices = services; }

bool Startup(win::HWND window) { return gServices != nullptr && gServices->startup(window); }

void Shutdown() {
    if (gServices != nullptr) gServices->shutdown();
}

i32 GetDriverCount() {
    if (gServices == nullptr) return 0;
    const i32 count = gServices->getDriverCount();
    return count > 0 ? count : 0;
}

bool FillDriverRecord(i32 driver, GFXDeviceDescriptor* record) {
    if (gServices == nullptr || driver < 0) return false;
    record->name = nullptr;
    if (!gServices->fillDriverRecord(driver, record)) return false;
    while (gNames.size() <= static_cast<size_t>(driver)) gNames.emplace_back();
    char* name = gNames[static_cast<size_t>(driver)].data();
    std::snprintf(name, kNameBytes, "Direct3D-%s", record->name != nullptr ? record->name : "");
    for (char* c = name; *c != '\0'; ++c) {
        if (*c == ' ') *c = '-';
    }
    record->name = name;
    return true;
}

void AppendDriverModes(i32 driver, Vector<GFXDisplayMode>* modes) {
    if (gServices != nullptr) gServices->appendDriverModes(driver, modes);
}

bool SetDisplayMode(i32 driver, i32 width, i32 height, i32 bits, bool fullScreen) {
    return gServices != nullptr && gServices->setDisplayMode(driver, width, height, bits, fullScreen);
}

void RestoreDisplayMode(i32 driver) {
    if (gServices != nullptr) gServices->restoreDisplayMode(driver);
}

GFXSurface* CreateSurface(win::HWND window, i32 driver) {
    return gServices != nullptr ? gServices->createSurface(window, driver) : nullptr;
}

void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv) {
    if (surface == nullptr || argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    if (std::strcmp(argv[0], "lightMaps") == 0) {
        if (gServices != nullptr) gServices->toggleLightMaps(surface);
    } else if (std::strcmp(argv[0], "flushCache") == 0) {
        if (surface->rasterTable != nullptr && surface->rasterTable->FlushTextureCache != nullptr)
            surface->rasterTable->FlushTextureCache(surface);
    }
}

}  // namespace Direct3D
