// The Glide back end's operations that the Glide device kind calls: board
// detection, surface creation and the surface's commands. The back end itself
// is reached through a table of operations: the real one from the start, or
// one a test installs; with none installed Glide is absent.
#pragma once

#include "core/vector.h"
#include "gfx/device.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;

namespace Glide {

// What a Glide back end provides. Every pointer must be set.
struct Services {
    // Whether a board is present; when it is, appends the board's modes
    // (flag 0) to the list, sets the byte to 1 when the board can also draw
    // into a window, and writes the hardware description as text of at most
    // versionBytes bytes, terminator included (empty when there is none).
    bool (*detect)(Vector<GFXDisplayMode>* modes, u8* windowCapable, char* version, u32 versionBytes);
    // A new surface for the window at the size, full screen or not; null on
    // failure. The caller owns it (deleted through GFXSurface's destructor).
    GFXSurface* (*createSurface)(win::HWND window, i32 width, i32 height, bool fullScreen);
};

// Installs the back end (null: Glide is absent). The table must outlive its
// use.
void SetServices(const Services* services);
// The real back end (installed at start): detection is the board probe
// (glidesurface.h ListModes; no window drawing offered, no version text),
// surfaces are Glide::Surface, full screen opened without the window handle.
const Services& RealServices();

// Bytes of the version text buffer, terminator included.
inline constexpr u32 kVersionBytes = 80;

// Empties the list, then asks the back end: false when no board is present.
// The window-capable byte is 0 unless the board says otherwise; the version
// text goes into the module's buffer (VersionText), cut to kVersionBytes - 1
// characters.
bool Detect(Vector<GFXDisplayMode>* modes, u8* windowCapable);
// The version text of the last detection: empty before one, never null.
const char* VersionText();

// A new Glide surface (Services::createSurface); null when Glide is absent
// or the surface cannot be made. The caller owns it.
GFXSurface* CreateSurface(win::HWND window, i32 width, i32 height, bool fullScreen);

// The surface's commands: "flushCache" drops the surface's resident textures
// (its raster table's FlushTextureCache; nothing without a surface), "idle"
// toggles the idle setting. Anything else, and a count below 1, is ignored.
void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv);
// The setting "idle" toggles: 0 at start; no drawing depends on it.
u8 IdleSetting();

}  // namespace Glide
