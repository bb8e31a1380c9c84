// The Glide back end's operations as the device kind calls them, over the
// installed table of operations.
#include "gfx/glide/glidebackend.h"

#include <cstring>

#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace Glide {

namespace {

const Services* gServices = &RealServices();
char gVersion[kVersionBytes] = {};
u8 gIdle = 0;

}  // namespace

void SetServices(const Services* services) { gServices = services; }

bool Detect(Vector<GFXDisplayMode>* modes, u8* windowCapable) {
    // Emptied first: each enumeration would otherwise list the board's modes again.
    modes->SetSize(0);
    *windowCapable = 0;
    gVersion[0] = '\0';
    if (gServices == nullptr) return false;
    const bool present = gServices->detect(modes, windowCapable, gVersion, kVersionBytes);
    gVersion[kVersionBytes - 1] = '\0';
    return present;
}

const char* VersionText() { return gVersion; }

GFXSurface* CreateSurface(win::HWND window, i32 width, i32 height, bool fullScreen) {
    return gServices != nullptr ? gServices->createSurface(window, width, height, fullScreen) : nullptr;
}

void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    if (std::strcmp(argv[0], "idle") == 0) {
        gIdle = gIdle ? 0 : 1;
    } else if (std::strcmp(argv[0], "flushCache") == 0) {
        if (surface != nullptr && surface->rasterTable != nullptr && surface->rasterTable->FlushTextureCache != nullptr)
            surface->rasterTable->FlushTextureCache(surface);
    }
}

u8 IdleSetting() { return gIdle; }

}  // namespace Glide

