// The Glide display device (device type 1): a 3D board that takes over the
// display, or draws into a window when the board can. Its kind fills the
// manager's Glide record from the board detection.
#pragma once

#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;
struct GFXPalette;

// Fills the Glide record: false (the record to be written over) when no
// board is detected; else flags 1 (3 when the board can draw into a window),
// type 1, driver index 0, "Glide", the version text as description (null when
// empty) and the detection's modes, sorted. Words 3 and 8 to 12 are left as
// they were.
bool FillGlideRecord(GFXDeviceDescriptor* record);

class GFXGlideDevice : public GFXDevice {
public:
    // Closed; modes 512 x 384, 640 x 400, 640 x 480, 800 x 600, 1024 x 768,
    // sorted.
    GFXGlideDevice(win::HWND ownerWindow, win::HWND drawWindow);
    // Disables the device first when it is enabled.
    ~GFXGlideDevice() override;

    // 0 always.
    u8 GetModeFlag() override;
    // The mode change at the size with the surface's palette (none without a
    // surface); the size takes the size reached. Closed: only records the
    // nearest mode's size. A failed surface is retried once at the previous
    // size; a second failure leaves no surface and answers false.
    bool SetResolution(GFXSize* size) override;
    // Opens at the current size; the flags are not used.
    bool Enable(GFXPalette* palette, u32 surfaceFlags) override;
    // Destroys the surface.
    void Disable() override;
    bool SetFullScreen(bool fullScreen) override;
    // Flips the surface when there is one; the area is not used.
    void Flip(const GFXRect* area) override;
    // Counted lock of the surface (nothing without one).
    void Lock(u32 selector) override;
    // Nothing: the Glide surface needs no unlock.
    void Unlock() override;
    GFXSurface* GetSurface() override;
    // Glide::SurfaceCommand on the current surface (may be null).
    void Command(i32 argc, const char* const* argv) override;
    u32 GetDeviceType() override;

    GFXSurface* surface = nullptr;  // owned

private:
    bool ChangeMode(GFXSize size, GFXPalette* palette, GFXSize* reached);
    void DestroySurface();
};

// Where the Glide surfaces read the swap interval at each flip (the render
// options' third byte); the byte must outlive its use.
void SetGlideSwapIntervalSource(const u8* byte);

// A new Glide device (null when memory runs out).
GFXGlideDevice* CreateGlideDevice(win::HWND ownerWindow, win::HWND drawWindow);
