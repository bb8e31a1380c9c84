// Controls of the Direct3D stand-in (platform/d3d/d3d.h) that the original did
// not have: the scenario (which drivers, devices and formats the machine
// offers), injected failures and the recorder of calls, for tests and
// headless runs. The program's own code never calls these.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/host/host.h"

namespace win::layer {

// One Direct3D device of a driver, as IDirect3D3::EnumDevices reports it.
struct Direct3DDeviceScenario {
    GUID guid{};
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware{};   // dwSize 252; all zero for a software device
    D3DDEVICEDESC emulation{};  // dwSize 252
};

// One DirectDraw driver of the machine.
struct Direct3DDriverScenario {
    GUID guid{};  // all zero (and reported as null) for the primary driver
    bool primary = false;
    std::string description;
    std::string name;
    DWORD caps = 0;   // DDCAPS.dwCaps; DDCAPS_3D marks a 3D driver
    DWORD caps2 = 0;  // DDCAPS.dwCaps2; DDCAPS2_CANRENDERWINDOWED
    bool rgb565 = true;  // 16-bit modes are 5-6-5
    std::vector<host::Host::DisplayMode> modes;
    std::vector<Direct3DDeviceScenario> devices;
    // Every device of the driver has these formats.
    std::vector<DDPIXELFORMAT> textureFormats;
    std::vector<DDPIXELFORMAT> depthFormats;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    // Display memory in bytes (GetAvailableVidMem, whatever the capabilities
    // asked; video-memory surfaces and textures beyond it fail with
    // DDERR_OUTOFVIDEOMEMORY).
    DWORD textureMemory = 8u << 20;
    // Where the driver's devices put pixel centres: false, at integer
    // coordinates (a pixel at x covers [x - 0.5, x + 0.5), as the hardware
    // of the era did); true, at half-integer ones (as OpenGL does).
    bool halfPixelCentres = false;
};

struct Direct3DScenario {
    std::vector<Direct3DDriverScenario> drivers;  // the primary first
    // The desktop: the display mode before any full-screen switch.
    host::Host::DisplayMode desktop{800, 600, 16};
};

// One primary driver "Primary Display Driver" with the 3D bit and windowed
// rendering; 16-bit 5-6-5 modes 640x480, 800x600 and 1024x768 (and 8-bit ones
// of the same sizes); one hardware RGB device (IID_IDirect3DHALDevice,
// "Direct3D HAL") meeting the program's minimum capabilities (with point and
// linear filters, a linear mip filter, source-alpha blending and two
// simultaneous textures); texture formats 5-6-5, 5-5-5, 1-5-5-5, 4-4-4-4,
// 8-bit palettised and 8-8-8-8; a 16-bit depth format; 8 MB of memory; an
// 800x600x16 desktop.
Direct3DScenario DefaultDirect3DScenario();

// A device description meeting the minimum capabilities: the default
// scenario's hardware device.
D3DDEVICEDESC CapableDeviceDescription();
// Pixel formats: RGB of that many bits with the masks; palettised 8-bit; depth.
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha = 0);
DDPIXELFORMAT PalettisedFormat();
DDPIXELFORMAT DepthFormat(DWORD bits);

// Installs the scenario: DirectDraw's drivers (DirectDrawEnumerateA/ExA,
// DirectDrawCreate with a driver's GUID, GetCaps, EnumDisplayModes,
// GetAvailableVidMem, GetDeviceIdentifier), Direct3D's devices and formats,
// and, on the headless host, the display modes (every driver's, and the
// desktop's) and the current mode (the desktop). Clears the recorder and the
// injected failures. Objects made before keep working.
void ApplyDirect3DScenario(const Direct3DScenario& scenario);
// Takes Direct3D away from DirectDraw again (QueryInterface for its
// interfaces fails) and gives DirectDraw back its one default driver.
void ResetDirect3D();

// What the devices have moved between their targets' memory and OpenGL since
// the scenario was applied: whole pictures uploaded and read back into
// memory, and parts read straight for a blit to windows; and the textures
// the live devices hold in OpenGL now.
struct Direct3DDrawCounters {
    int targetUploads = 0;
    int targetReadBacks = 0;
    int picturesReadStraight = 0;
    int texturesHeld = 0;
};
Direct3DDrawCounters Direct3DDrawCountsNow();

// ---- injected failures ------------------------------------------------------------------------
// Calls `call` .. `call` + `times` - 1 of the method, counted from the
// injection (1: the next call), answer `result` without doing anything.
// Methods are named "IDirect3DDevice3::BeginScene", "IDirect3D3::EnumDevices",
// ..., and for DirectDraw as its extension names them
// ("IDirectDrawSurface::Lock", "IDirectDraw::GetCaps", "DirectDrawCreate";
// platform/ddraw/ddraw_layer.h). Several failures may wait; the first that
// covers a call decides.
struct Direct3DFault {
    std::string method;
    int call = 1;
    int times = 1;
    HRESULT result = DDERR_GENERIC;
};
void InjectDirect3DFault(const Direct3DFault& fault);
void ClearDirect3DFaults();

// ---- the recorder ------------------------------------------------------------------------------
// Every call of a Direct3D method, and of the DirectDraw methods above, in
// order, as text: "IDirect3DDevice3::SetRenderState(7, 1)", with " -> " and
// the result in hex (0x887601C2) when it failed. Arguments are numbers in
// decimal, flags and colours in hex, objects as "texture#n", "viewport#n",
// "device#n" (numbered from 1 in order of creation since the scenario was
// applied) and null as "null". DirectDraw calls carry no arguments
// ("IDirectDraw::GetCaps()") and show a result only when it was injected.
// A call is recorded when it starts: calls made from its callbacks follow it.
// The recorder keeps at most a limit of calls and of draws (by default
// kRecordedCallLimit and kRecordedDrawLimit; applying a scenario puts them
// back): when full it starts again empty, so that a long run does not grow.
inline constexpr std::size_t kRecordedCallLimit = 1u << 16;
inline constexpr std::size_t kRecordedDrawLimit = 1u << 12;
void SetDirect3DRecorderLimits(std::size_t calls, std::size_t draws);  // each at least 1
// Whether calls and draws are recorded: on once a scenario is applied; the
// program's own machine (ApplyPresentCards) records nothing.
void SetDirect3DRecording(bool on);
std::vector<std::string> RecordedDirect3DCalls();
void ClearRecordedDirect3DCalls();

// The vertices of each DrawPrimitive that succeeded, in order.
struct RecordedDraw {
    D3DPRIMITIVETYPE type = 0;
    DWORD vertexFormat = 0;
    DWORD flags = 0;
    DWORD count = 0;
    std::vector<std::uint8_t> vertices;  // count vertices of the format, as given
};
std::vector<RecordedDraw> RecordedDirect3DDraws();

// Direct3D objects not yet released for the last time.
struct Direct3DObjectCounts {
    int devices = 0;
    int viewports = 0;
};
Direct3DObjectCounts LiveDirect3DObjects();

}  // namespace win::layer
