// Controls of the DirectDraw stand-in (platform/ddraw/ddraw.h) that the
// original did not have: the module DDRAW.DLL, what the driver reports, lost
// surfaces on request, and the visible image for the hosts. The program's
// own code never needs these; start-up code, hosts and tests do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/host/host.h"
#include "platform/win/compose.h"

namespace win::layer {

// Makes "DDRAW.DLL" loadable (LoadLibraryA) with the procedures
// "DirectDrawCreate", "DirectDrawEnumerateA" and "DirectDrawEnumerateExA".
// Start-up calls it once; calling it again does no harm.
void RegisterDirectDrawModule();

// What the driver reports (GetCaps, GetDeviceIdentifier, GetAvailableVidMem)
// and how much display memory surfaces in video memory may take: a surface
// asking for video memory that is no longer there fails with
// DDERR_OUTOFVIDEOMEMORY; one that asks for no memory kind goes to system
// memory then. Changes apply from the next call on.
struct DirectDrawDriver {
    DWORD caps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    DWORD caps2 = DDCAPS2_CANRENDERWINDOWED;
    // ddsCaps.dwCaps of the driver's capabilities.
    DWORD surfaceCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY |
                        DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP |
                        DDSCAPS_ZBUFFER;
    DWORD videoMemory = 16u << 20;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    std::string description = "Primary Display Driver";
    // The driver's name in DirectDrawEnumerateA, and the GUID that names it
    // in DirectDrawCreate (the primary driver's is reported as null).
    std::string name = "display";
    GUID guid{};
    // 16-bit modes are 5-6-5 (red 0xF800, green 0x7E0, blue 0x1F), not 5-5-5.
    bool rgb565 = false;
    // The modes EnumDisplayModes lists (empty: the host's); SetDisplayMode
    // takes one of these that the host also offers.
    std::vector<host::Host::DisplayMode> modes;
};
// The one driver, which is the primary display driver (drivers set with
// SetDirectDrawDrivers go); GetDirectDrawDriver gives the primary driver.
void SetDirectDrawDriver(const DirectDrawDriver& driver);
DirectDrawDriver GetDirectDrawDriver();
// The drivers DirectDrawEnumerateA/ExA report, in order; the first is the
// primary display driver. DirectDraw objects made earlier keep answering for
// the driver at their index (the primary when there is none). An empty list
// changes nothing.
void SetDirectDrawDrivers(const std::vector<DirectDrawDriver>& drivers);
std::vector<DirectDrawDriver> GetDirectDrawDrivers();

// What another part of the layer (Direct3D) adds to DirectDraw. Each hook
// may be null.
struct DirectDrawExtension {
    // QueryInterface of a DirectDraw object or a surface for an IID the
    // stand-in does not know: the interface, sharing the object's reference
    // count (QueryInterface adds the reference), or null (E_NOINTERFACE).
    void* (*directDrawInterface)(IDirectDraw4* directDraw, REFIID iid) = nullptr;
    void* (*surfaceInterface)(IDirectDrawSurface4* surface, REFIID iid) = nullptr;
    // Told of each call of DirectDrawCreate and of these methods (named as
    // "IDirectDraw::GetCaps", whichever interface version): IDirectDraw
    // SetCooperativeLevel, SetDisplayMode, GetDisplayMode, EnumDisplayModes,
    // GetCaps, GetAvailableVidMem, GetDeviceIdentifier, CreateSurface;
    // IDirectDrawSurface Lock, Unlock, Flip, Blt, IsLost, Restore. A failure
    // result makes the call answer it at once; DD_OK lets it run.
    HRESULT (*call)(const char* method) = nullptr;
};
void SetDirectDrawExtension(const DirectDrawExtension& extension);

// Every surface made from now on has this many bytes after each row's
// pixels (0 at first), so that its pitch is not the row's width. Rows are
// padded to a multiple of 8 bytes before that.
void SetDirectDrawPitchPadding(DWORD bytes);

// Makes a surface lost, as when another program takes the display: with a
// surface of a chain (a flip chain, a mip-map chain) the whole chain. False
// for a surface that is not alive.
bool LoseDirectDrawSurface(IDirectDrawSurface* surface);
bool LoseDirectDrawSurface(IDirectDrawSurface4* surface);
// Every surface in video memory becomes lost.
void LoseAllDirectDrawSurfaces();

// The visible image: the front surface of the primary surface (a flip
// chain's current front), while it exists and is not lost, as 0x00RRGGBB
// pixels, rows top down. An 8-bit primary shows through the DirectDraw
// palette attached to it, else through the system palette of GDI. It becomes
// the window manager's primary-image source (platform/win/compose.h) with
// the first DirectDrawCreate (no primary surface exists before one).
bool CapturePrimarySurface(PrimaryImage* image);
// Counts every change of the visible image: a flip, an Unlock, a blit or a
// ReleaseDC on the front surface, a new palette or palette entries on it,
// the primary surface's creation, restoration and end.
DWORD PrimarySurfaceChanges();
// Called after each such change (null: none).
using PrimaryChangedHook = void (*)();
void SetPrimaryChangedHook(PrimaryChangedHook hook);

// Objects not yet freed (a released DirectDraw object's surfaces, palettes
// and clippers count until their own last Release).
struct DirectDrawObjectCounts {
    int directDraws = 0;
    int surfaces = 0;
    int palettes = 0;
    int clippers = 0;
};
DirectDrawObjectCounts LiveDirectDrawObjects();

}  // namespace win::layer
