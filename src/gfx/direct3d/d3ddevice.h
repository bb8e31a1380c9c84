// The Direct3D display device (device type 2): one of the Direct3D drivers,
// full screen in a 16-bit display mode or in a window. Its kind fills one
// manager record per qualifying driver.
#pragma once

#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;
struct GFXPalette;

// The kind: start-up keeps whether Direct3D started for the window; shut-down
// shuts it down when it did and forgets it.
void D3DDeviceStartup(win::HWND window);
void D3DDeviceShutdown();
// Whether the last start-up succeeded (and no shut-down followed).
bool D3DDeviceAvailable();

// Fills one record per qualifying driver, in driver order, from records[0],
// at most `capacity` of them: each with word 3 zero, its modes sorted and its
// smallest and largest size from the first and last mode. The number filled;
// 0 when Direct3D is not available, lists no driver, or capacity is 0 or less.
i32 FillD3DRecords(GFXDeviceDescriptor* records, i32 capacity);

class GFXD3DDevice : public GFXDevice {
public:
    // Closed; the driver's modes, sorted.
    GFXD3DDevice(win::HWND ownerWindow, win::HWND drawWindow, u32 driverIndex);
    // Disables the device first when it is enabled.
    ~GFXD3DDevice() override;

    // 0 always.
    u8 GetModeFlag() override;
    // The mode change at the nearest mode with the surface's palette (none
    // without a surface), open or not; the size takes the size reached. A
    // failed display mode or surface disables the device and answers false.
    bool SetResolution(GFXSize* size) override;
    // Opens at the current size; the flags are not used.
    bool Enable(GFXPalette* palette, u32 surfaceFlags) override;
    // Destroys the surface and restores the display mode when the device set
    // it.
    void Disable() override;
    // Answers the value set.
    bool SetFullScreen(bool fullScreen) override;
    // Nothing without a surface; full screen Flip, in a window
    // FlipWithOption with the area.
    void Flip(const GFXRect* area) override;
    // Counted lock with selector 0 whatever is passed (nothing without a
    // surface).
    void Lock(u32 selector) override;
    void Unlock() override;
    GFXSurface* GetSurface() override;
    // Direct3D::SurfaceCommand when there is a surface.
    void Command(i32 argc, const char* const* argv) override;
    u32 GetDeviceType() override;

    // Fields, in order.
    u32 driverIndex;
    u8 displayModeSet = 0;          // the device changed the display mode
    GFXSurface* surface = nullptr;  // owned

private:
    bool ChangeMode(GFXSize size, GFXPalette* palette, GFXSize* reached);
    void DestroySurface();
};

// A new Direct3D device on the driver (null when memory runs out).
GFXD3DDevice* CreateD3DDevice(win::HWND ownerWindow, win::HWND drawWindow, u32 driverIndex);
