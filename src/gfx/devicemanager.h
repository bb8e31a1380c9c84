// The device manager: the one entry point through which the program learns
// which display devices the machine offers (software, Glide, Direct3D,
// OpenGL, in that order), creates and destroys devices and surfaces, and
// reaches the software renderer's process-wide blocks.
#pragma once

#include "gfx/devicedescriptor.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXDevice;
class GFXMemSurface;
class GFXSurface;
struct GFXBitmap;
struct GFXRenderOptions;
struct GFXRenderStats;

// Whether OpenGL is offered (0 or 1). The game shell sets it from its
// settings before the manager is first acquired and toggles it from a menu;
// the manager only reads it. 0 at start.
void SetOpenGLOffered(u8 offered);
u8 OpenGLOffered();

// 1 while the OpenGL surface has switched the screen to a full-screen mode
// (it sets it); 0 at start. The exit handler below reads and clears it.
extern u8 gDisplayModeChanged;

// The handler the manager registers with std::atexit on the first Acquire:
// when gDisplayModeChanged is 1, goes back to the desktop's display mode
// (ChangeDisplaySettingsA with no mode) and clears the byte; else nothing.
void GFXRestoreDesktopAtExit();

class GFXDeviceManager {
public:
    static constexpr i32 kMaxRecords = 10;

    // Increments the reference count; the first holder starts the device
    // kinds: software with the window, Direct3D with the window, then OpenGL
    // while it is offered. The manager (never null; it lasts the whole run).
    static GFXDeviceManager* Acquire(win::HWND window);
    // Decrements the count (nothing at 0); the last holder shuts the kinds
    // down: software, Direct3D, then OpenGL while it is offered.
    static void Release();
    // The holders counted now.
    static i32 ReferenceCount();

    GFXDeviceManager(const GFXDeviceManager&) = delete;
    GFXDeviceManager& operator=(const GFXDeviceManager&) = delete;

    // Virtual operations, in slot order.
    // 0: fills the manager's records: software (always), Glide when a board
    // is detected, one per qualifying Direct3D driver, OpenGL when offered and
    // available, never more than kMaxRecords (Direct3D leaves a place for
    // OpenGL while OpenGL is offered). The count and the first record (both
    // may be null); the records and their texts stay until the next call.
    virtual void EnumerateDevices(i32* count, GFXDeviceDescriptor** records);
    // 1: a new device of the type (GFXDevice::kType...) on the two windows,
    // the driver index used by Direct3D only. Null for another type, for
    // OpenGL while it is not offered or another OpenGL device exists, and
    // when memory runs out. The caller owns it (DestroyDevice).
    virtual GFXDevice* CreateDevice(u32 type, u32 driverIndex, win::HWND ownerWindow, win::HWND drawWindow);
    // 2: deletes the device (null: nothing).
    virtual void DestroyDevice(GFXDevice* device);
    // 3: the render statistics block (gRenderStats).
    virtual GFXRenderStats* GetRenderState();
    // 4: the software renderer's render options block (gRenderOptions).
    virtual GFXRenderOptions* GetSoftwareRasterState();
    // 5: a memory surface over the bitmap (not owning it); null for a null
    // bitmap or when memory runs out. The caller owns it (DestroySurface).
    virtual GFXMemSurface* CreateMemSurface(GFXBitmap* bitmap);
    // 6: deletes the surface (null: nothing).
    virtual void DestroySurface(GFXSurface* surface);

protected:
    GFXDeviceManager() = default;
    virtual ~GFXDeviceManager() = default;
};
