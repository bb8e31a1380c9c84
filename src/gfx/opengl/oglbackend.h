// The OpenGL back end's operations that the OpenGL device kind calls: loading
// OpenGL, the renderer probe, surface creation and the surface's commands.
// The back end is reached through a table of operations: the real one
// (oglsurface.h) from the start, or one a test installs; with none installed
// OpenGL is absent: it does not load.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;

namespace OpenGL {

// What an OpenGL back end provides. Every pointer must be set.
struct Services {
    // Loads OpenGL and its entry points; true when usable.
    bool (*startup)();
    // Opens a throw-away window with a rendering context and answers the
    // renderer string, or null when there is none (no window, no context, no
    // string). The text need only last until the next call.
    const char* (*probeRenderer)();
    // A new surface for the window at the size, full screen or not; null on
    // failure. The caller owns it.
    GFXSurface* (*createSurface)(win::HWND window, i32 width, i32 height, bool fullScreen);
    // Toggles bilinear texture filtering on the surface.
    void (*toggleBilinear)(GFXSurface* surface);
};

// Installs the back end (null: OpenGL is absent). The table must outlive its
// use. The renderer name is probed again after a new table is installed.
void SetServices(const Services* services);
// The real back end's table (installed at start): LoadOpenGL, the "wglinfo"
// probe, OpenGL::Surface::Create and the surface's bilinear toggle.
const Services& RealServices();

// The table's operations; false, null or nothing without a back end.
bool Startup();
GFXSurface* CreateSurface(win::HWND window, i32 width, i32 height, bool fullScreen);

// Bytes of the renderer name, terminator included.
inline constexpr u32 kRendererBytes = 128;

// The renderer name, probed the first time it is asked for: the renderer
// string (or "Generic" when the probe gets none) followed by " @<bits> Bits",
// the bits per pixel of the desktop, cut to kRendererBytes - 1 characters.
// Never null; the text stays until a new table is installed.
const char* RendererName();

// The surface's commands: "flushCache" drops the surface's resident textures
// (its raster table's FlushTextureCache), "bilinear" toggles bilinear
// filtering. Anything else, a count below 1 and a null surface are ignored.
// A surface of the real back end carries them out itself
// (OpenGL::Surface::Command).
void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv);

}  // namespace OpenGL
