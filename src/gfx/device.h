// The display device: one object per opened back end (software, Glide,
// Direct3D, OpenGL), made by the device manager from a device record and a
// pair of windows. It owns the surface its back end currently draws on, knows
// the display modes the back end offers, and switches between a window and
// full screen. This base keeps the mode list and its rules (sorting, nearest
// mode, stepping to the next larger or smaller mode) and the window-size
// adjustment; each kind of device fills in the rest.
//
// Expected order of calls: create; SetResolution (may come before opening);
// SetFullScreen; Enable with the palette; per frame Lock, drawing on
// GetSurface's surface, Unlock, Flip; SetResolution, NextLargerMode and
// NextSmallerMode at any time while open; Disable; destroy.
#pragma once

#include "core/vector.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GFXSurface;
struct GFXPalette;

// One display mode (12 bytes, also the element of the manager's records).
struct GFXDisplayMode {
    u32 width;
    u32 height;
    u8 flag;     // 1: the software device realises it on a mode of twice the size
    u8 pad[3];
};
static_assert(sizeof(GFXDisplayMode) == 12);

// Sorts modes ascending by width, equal widths ascending by height; the flag
// plays no part and equal entries keep no particular order. The device
// manager sorts the lists it hands out the same way.
void SortDisplayModes(GFXDisplayMode* modes, i32 count);

// What the device base needs of the window manager to size and place the
// drawing window. Rectangles here are the window manager's: right and bottom
// lie just outside.
class GFXWindowPlacement {
public:
    // The window's rectangle in screen coordinates.
    virtual bool GetWindowRect(win::HWND window, GFXRect* out) = 0;
    // Widens a client rectangle by the window's frame for its current style
    // and extended style, counting a menu bar when the window has a menu.
    virtual bool FrameClientRect(win::HWND window, GFXRect* rect) = 0;
    // Moves and sizes the window. topMost true makes it top-most; false makes
    // it no longer top-most, leaving its owner's order unchanged.
    virtual bool PlaceWindow(win::HWND window, i32 x, i32 y, i32 width, i32 height, bool topMost) = 0;

protected:
    ~GFXWindowPlacement() = default;
};
// The window manager's own placement calls, which every device starts with.
GFXWindowPlacement& WindowManagerPlacement();

class GFXDevice {
public:
    // Device types.
    static constexpr u32 kTypeSoftware = 0;
    static constexpr u32 kTypeGlide = 1;
    static constexpr u32 kTypeDirect3D = 2;
    static constexpr u32 kTypeOpenGL = 5;

    static constexpr u16 kModeGrowStep = 5;

    // Closed, windowed, 640 x 480, placement not saved, empty mode list.
    GFXDevice(win::HWND ownerWindow, win::HWND drawWindow);
    GFXDevice(const GFXDevice&) = delete;
    GFXDevice& operator=(const GFXDevice&) = delete;

    // Virtual operations, in slot order.
    // 0: sorts the mode list (SortDisplayModes).
    virtual void SortModes();
    // 1: frees the mode list's data when the list owns it.
    virtual ~GFXDevice();
    // 2: the mode nearest the requested size: the last entry, in list order,
    // that is no farther than the best so far in width and in height at once;
    // the request itself when no entry qualifies.
    virtual GFXSize FindNearestMode(GFXSize requested);
    // 3: the flag of the current mode.
    virtual u8 GetModeFlag() = 0;
    // 4: changes the resolution; the size may be adjusted on the way.
    virtual bool SetResolution(GFXSize* size) = 0;
    // 5, 6: full screen: moves to the following (preceding) mode of the list
    // from the first unflagged entry of the current size; false at the end of
    // the list or when the current size has no unflagged entry. In a window:
    // true, and nothing changes.
    virtual bool NextLargerMode();
    virtual bool NextSmallerMode();
    // 7: opens the device with the palette (may be null) and surface flags.
    virtual bool Enable(GFXPalette* palette, u32 surfaceFlags) = 0;
    // 8: closes it.
    virtual void Disable() = 0;
    // 9
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // 10: presents the frame; the area (null: all) goes to the surface.
    virtual void Flip(const GFXRect* area) = 0;
    // 11, 12: counted lock and unlock of the current surface.
    virtual void Lock(u32 selector) = 0;
    virtual void Unlock() = 0;
    // 13
    virtual GFXSurface* GetSurface() = 0;
    // 14: a back-end command; the first argument names it.
    virtual void Command(i32 argc, const char* const* argv) = 0;
    // 15: kTypeSoftware, kTypeGlide, kTypeDirect3D or kTypeOpenGL.
    virtual u32 GetDeviceType() = 0;

    // Resizes the drawing window so that its client area has the size (the
    // device's own width and height when null) and makes it top-most; the
    // first call keeps the window's rectangle for RestoreWindowPlacement.
    // The move's result.
    bool AdjustWindowSize(const GFXSize* size);
    // Moves the drawing window back to the kept rectangle, no longer
    // top-most, and forgets it. The move's result.
    bool RestoreWindowPlacement();

    // A mode change hands its new surface the gamma of the surface it
    // replaced: a kept gamma above 0 becomes the surface's and its palette is
    // refreshed with it; any other value (-1: there was no old surface)
    // changes nothing.
    static void ApplyKeptGamma(GFXSurface* made, f32 keptGamma);

    // Fields, in order.
    win::HWND ownerWindow;        // the program's main window
    win::HWND drawWindow;         // the window the device draws into
    i32 width = 640;              // the current resolution
    i32 height = 480;
    u8 enabled = 0;               // between a successful Enable and Disable
    u8 fullScreen = 0;
    Vector<GFXDisplayMode> modes{kModeGrowStep};
    u8 placementSaved = 0;        // AdjustWindowSize kept the window's rectangle
    GFXRect savedRect{0, 0, 0, 0};  // screen coordinates, right and bottom outside
    // Whom AdjustWindowSize and RestoreWindowPlacement ask (tests put a fake here).
    GFXWindowPlacement* windowPlacement = &WindowManagerPlacement();

private:
    bool StepMode(i32 direction);
};
