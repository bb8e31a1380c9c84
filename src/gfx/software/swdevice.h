// The software display device (device type 0): the software renderer drawing
// into an 8-bit window surface or, full screen, into a DirectDraw display
// mode. SoftwareDeviceStartup starts the program's DirectDraw
// (GFXDDSurface::StartDirectDraw, gfx/software/ddsurface.h), whose 8-bit
// display modes of 320..1024 x 240..768 are the full-screen modes on offer.
//
// The device makes its surfaces through creators: by default the window DIB
// surface (GFXCDSSurface::Create) and the full-screen DirectDraw surface
// (GFXDDSurface::Create); tests may install others.
#pragma once

#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;
struct GFXPalette;

namespace win {
class IDirectDraw;
}

// Makes the window surface into *out (null on failure): attach flag, width,
// height, the window, the blit origin (may be null) and the depth.
using GFXWindowSurfaceCreator = bool (*)(GFXSurface** out, u32 attach, i32 width, i32 height, win::HWND window,
                                         const GFXPoint* origin, i32 depth);
// Makes the full-screen surface of that size into *out (null on failure).
using GFXFullScreenSurfaceCreator = bool (*)(GFXSurface** out, i32 width, i32 height);
// Installs the creators (null: the default one of that kind).
void SetSoftwareSurfaceCreators(GFXWindowSurfaceCreator window, GFXFullScreenSurfaceCreator fullScreen);

// The device kind: start-up records the window, starts DirectDraw for it
// (keeping whether that worked), builds the texture cache noise at 0.5 and
// installs the software raster table for new memory surfaces; shutdown
// stops DirectDraw when it was started.
void SoftwareDeviceStartup(win::HWND window);
void SoftwareDeviceShutdown();
// The program's DirectDraw object (its first interface; null when DirectDraw
// did not start) and the window start-up recorded.
win::IDirectDraw* SoftwareDirectDraw();
win::HWND SoftwareDirectDrawWindow();

// Fills the software record: flags 2 (3 when DirectDraw lists full-screen
// modes), type 0, "Software", the kind's sorted mode list, window limits 1, 1,
// 1280, 1024. The description is left as it was. Always true.
bool FillSoftwareRecord(GFXDeviceDescriptor* record);

class GFXSoftwareDevice : public GFXDevice {
public:
    // Window size limits.
    static constexpr i32 kMaxWindowWidth = 1280;
    static constexpr i32 kMaxWindowHeight = 1024;

    // Closed; the mode list is DirectDraw's (see above), without the modes
    // whose surfaces would be write-only, when DirectDraw started.
    GFXSoftwareDevice(win::HWND ownerWindow, win::HWND drawWindow);
    // Disables the device first when it is enabled.
    ~GFXSoftwareDevice() override;

    // Full screen: the flag of the first mode of the current size (else of
    // the first mode; 0 without modes). In a window: 0.
    u8 GetModeFlag() override;
    // The mode change at the size, with the surface's palette and flags
    // (none and 1 without a surface); the size takes the size reached.
    bool SetResolution(GFXSize* size) override;
    // Keeps the window's rectangle as the placement (not marked saved), then
    // opens at the current size; the result is whether it opened.
    bool Enable(GFXPalette* palette, u32 surfaceFlags) override;
    // Destroys the surface and restores the window's placement when it was
    // saved.
    void Disable() override;
    bool SetFullScreen(bool fullScreen) override;
    // With an area and a window surface: FlipWithOption; otherwise Update.
    void Flip(const GFXRect* area) override;
    void Lock(u32 selector) override;
    void Unlock() override;
    GFXSurface* GetSurface() override;
    // "flushCache", "enableCacheNoise" [level], "disableCacheNoise"; other
    // commands do nothing.
    void Command(i32 argc, const char* const* argv) override;
    u32 GetDeviceType() override;

    // Fields, in order.
    GFXSurface* surface = nullptr;
    u32 spare = 0;

private:
    bool ChangeMode(GFXSize size, GFXPalette* palette, u32 surfaceFlags, bool wantFullScreen, GFXSize* reached);
    void DestroySurface();
};

// A new software device (null when memory runs out).
GFXSoftwareDevice* CreateSoftwareDevice(win::HWND ownerWindow, win::HWND drawWindow);
