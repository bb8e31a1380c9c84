// The OpenGL back end's operations as the device kind calls them, over the
// installed table of operations, and the renderer name.
#include "gfx/opengl/oglbackend.h"

#include <cstdio>
#include <cstring>

#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "platform/win/gdi.h"
#include "platform/win/user.h"

namespace OpenGL {

namespace {

// Routes the device's OpenGL calls through one switchable table of function pointers, which starts
// as the real back end and may be null. Startup, surface creation and the renderer probe check for
// null before calling through it. The renderer name is built once into a static buffer and kept
// until SetServices installs a table. SurfaceCommand lets a real surface run its own commands and
// otherwise handles two command words itself.
const Services kRealServices{
    []() { return Surface::IsAvailable(); },
    []() { return ProbeRenderer(); },
    [](win::HWND window, i32 width, i32 height, bool fullScreen) -> GFXSurface* {
        return Surface::Create(window, width, height, fullScreen);
    },
    [](GFXSurface* surface) {
        static const char* const kWord[] = {"bilinear"};
        if (surface->kind == GFXSurface::kKindOpenGL) static_cast<Surface*>(surface)->Command(1, kWord);
    },
};

const Services* gServices = &kRealServices;
char gRenderer[kRendererBytes] = {};
bool gProbed = false;

// Answers 0 when no device context can be had, which then shows in the name as " @0 Bits".
int DesktopBitsPerPixel() {
    const win::HWND desktop = win::GetDesktopWindow();
    const win::HDC dc = win::GetDC(desktop);
    if (dc == nullptr) return 0;
    const int bits = win::GetDeviceCaps(dc, win::BITSPIXEL);
    win::ReleaseDC(desktop, dc);
    return bits;
}

}  // namespace

const Services& RealServices() { return kRealServices; }

void SetServices(const Services* services) {
    gServices = services;
    gProbed = false;
    gRenderer[0] = '\0';
}

bool Startup() { return gServices != nullptr && gServices->startup(); }

GFXSurface* CreateSurface(win::HWND window, i32 width, i32 height, bool fullScreen) {
    return gServices != nullptr ? gServices->createSurface(window, width, height, fullScreen) : nullptr;
}

const char* RendererName() {
    if (!gProbed) {
        gProbed = true;
        const char* probed = gServices != nullptr ? gServices->probeRenderer() : nullptr;
        // A machine whose probe answers nothing still gets a name that says what it is.
        std::snprintf(gRenderer, sizeof gRenderer, "%s", probed != nullptr ? probed : "Generic");
        const size_t used = std::strlen(gRenderer);
        // The first print leaves at most 127 characters, so there is room for at least the
        // terminator. A null probe on a 16-bit desktop gives "Generic @16 Bits"; a very long
        // renderer string loses part or all of the suffix.
        std::snprintf(gRenderer + used, sizeof gRenderer - used, " @%d Bits", DesktopBitsPerPixel());
    }
    return gRenderer;
}

void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv) {
    if (surface == nullptr || argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    // The kind alone doesn't allow the cast: under another installed table, surfaces go through
    // the generic path below.
    if (gServices == &kRealServices && surface->kind == GFXSurface::kKindOpenGL) {
        static_cast<Surface*>(surface)->Command(argc, argv);
        return;
    }
    if (std::strcmp(argv[0], "bilinear") == 0) {
        if (gServices != nullptr) gServices->toggleBilinear(surface);
    } else if (std::strcmp(argv[0], "flushCache") == 0) {
        if (surface->rasterTable != nullptr && surface->rasterTable->FlushTextureCache != nullptr)
            surface->rasterTable->FlushTextureCache(surface);
    }
}

}  // namespace OpenGL
