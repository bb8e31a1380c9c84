// The Direct3D back end's operations that the Direct3D device kind calls:
// start-up and shut-down, the driver list and its records, display modes,
// surface creation and the surface's commands. The back end itself is reached
// through a table of operations: the real one (over the driver list,
// d3ddriver.h) from the start, or one a test installs; with none installed
// Direct3D is absent: it does not start and lists no driver.
#pragma once

#include "core/vector.h"
#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;

namespace Direct3D {

// What a Direct3D back end provides. Drivers are numbered from 0. The first
// five must be set; the display mode, surface and light-map operations may be
// null, and then fail or do nothing.
struct Services {
    // Loads DirectDraw and Direct3D for the window and lists the drivers;
    // true when usable.
    bool (*startup)(win::HWND window);
    // Releases what startup made.
    void (*shutdown)();
    // The number of drivers found (0 or more).
    i32 (*getDriverCount)();
    // Fills the record of the driver: flags (1 full-screen modes, plus 2 when
    // it can draw in a window), type 2, the driver index, the mode list (owned
    // by the back end, kept until the next shutdown), the driver word, and as
    // name the driver's description text (kept by the back end until the
    // next shutdown), which the caller turns into the "Direct3D-" name.
    // False when the driver does not qualify.
    bool (*fillDriverRecord)(i32 driver, GFXDeviceDescriptor* record);
    // Appends the driver's modes (flag 0) to the list.
    void (*appendDriverModes)(i32 driver, Vector<GFXDisplayMode>* modes);
    // Sets the display mode for the driver; bits per pixel is 16.
    bool (*setDisplayMode)(i32 driver, i32 width, i32 height, i32 bits, bool fullScreen);
    // Goes back to the display mode before setDisplayMode.
    void (*restoreDisplayMode)(i32 driver);
    // A new surface drawing into the window through the driver; null on
    // failure. The caller owns it.
    GFXSurface* (*createSurface)(win::HWND window, i32 driver);
    // Toggles drawing with light maps on the surface.
    void (*toggleLightMaps)(GFXSurface* surface);
};

// Installs the back end (null: Direct3D is absent). The table must outlive
// its use.
void SetServices(const Services* services);
// The real back end's table (installed at start), over d3dsurface.h:
// startup and shutdown start and stop the drivers and their slots; the
// records are DescribeDriver's (flags 1, plus 2 when the driver can draw in a
// window on the current desktop, sorted 16-bit modes, description for the
// name, texture memory as the driver word); setDisplayMode is SetMode,
// restoreDisplayMode ReleaseDriver, createSurface Surface::Create, and
// toggleLightMaps the surface's "lightMaps" command.
const Services& RealServices();

// Bytes of one "Direct3D-" name, terminator included.
inline constexpr u32 kNameBytes = 64;

// The table's operations; false, 0, null or nothing without a back end.
bool Startup(win::HWND window);
void Shutdown();
i32 GetDriverCount();
// The back end's record of the driver, with its name made "Direct3D-"
// followed by the description, every space turned into '-', cut to
// kNameBytes - 1 characters. The name's buffer belongs to the driver and
// stays until the driver's record is filled again.
bool FillDriverRecord(i32 driver, GFXDeviceDescriptor* record);
void AppendDriverModes(i32 driver, Vector<GFXDisplayMode>* modes);
bool SetDisplayMode(i32 driver, i32 width, i32 height, i32 bits, bool fullScreen);
void RestoreDisplayMode(i32 driver);
GFXSurface* CreateSurface(win::HWND window, i32 driver);

// The surface's commands: "lightMaps" toggles drawing with light maps,
// "flushCache" drops the surface's resident textures (its raster table's
// FlushTextureCache). Anything else, a count below 1 and a null surface are
// ignored.
void SurfaceCommand(GFXSurface* surface, i32 argc, const char* const* argv);

}  // namespace Direct3D
