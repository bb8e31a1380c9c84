// The OpenGL display device (device type 5): an OpenGL context on the
// drawing window, in a window or full screen. At most one exists at a time.
// Its kind fills the manager's OpenGL record.
#pragma once

#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;
struct GFXPalette;

// The kind: start-up keeps whether OpenGL loaded; shut-down forgets it.
void OGLDeviceStartup();
void OGLDeviceShutdown();

// Fills the OpenGL record: false when OpenGL is not available or an OpenGL
// device exists; else flags 3, type 5, driver index 0, the name
// "OpenGL-<renderer name>" (cut to kOGLNameBytes - 1 characters), the
// renderer name as description (OpenGL::RendererName) and the display modes
// of 16 bits with width 640..1024 and height 480..768, each size once, sorted
// (enumerated again on every call). Words 3 and 8 to 12 are left as they were.
inline constexpr u32 kOGLNameBytes = 136;
bool FillOGLRecord(GFXDeviceDescriptor* record);

class OGLDevice : public GFXDevice {
public:
    // Closed; the mode list is a copy of the record's last list.
    OGLDevice(win::HWND ownerWindow, win::HWND drawWindow);
    // Disables the device first when it is enabled, and lets another OpenGL
    // device be made.
    ~OGLDevice() override;

    // 0 always.
    u8 GetModeFlag() override;
    // The OpenGL mode change: closed, records the size unchanged and answers
    // false; open, replaces a surface of another size (keeping its palette)
    // and answers whether a surface exists. The size is not adjusted.
    bool SetResolution(GFXSize* size) override;
    // Opens at the current size and gives the surface the palette; the flags
    // are not used.
    bool Enable(GFXPalette* palette, u32 surfaceFlags) override;
    // Destroys the surface.
    void Disable() override;
    // Answers the value set.
    bool SetFullScreen(bool fullScreen) override;
    // Flips the surface when there is one; the area is not used.
    void Flip(const GFXRect* area) override;
    // Counted lock and unlock of the surface (nothing without one).
    void Lock(u32 selector) override;
    void Unlock() override;
    GFXSurface* GetSurface() override;
    // OpenGL::SurfaceCommand on the current surface; a count of 0 is ignored.
    void Command(i32 argc, const char* const* argv) override;
    u32 GetDeviceType() override;

    GFXSurface* surface = nullptr;  // owned

private:
    bool ChangeMode(GFXSize size);
    void DestroySurface();
};

// A new OpenGL device; null while another exists (or when memory runs out).
OGLDevice* CreateOGLDevice(win::HWND ownerWindow, win::HWND drawWindow);
// Whether an OpenGL device exists.
bool OGLDeviceExists();
