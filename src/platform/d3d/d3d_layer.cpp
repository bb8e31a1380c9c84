// The Direct3D stand-in's process-wide state, its scenario (and what it
// tells DirectDraw and the headless host), injected failures and the recorder.
#include <algorithm>
#include <cstdio>

#include "platform/d3d/d3d_internal.h"
#include "platform/host/host_headless.h"

namespace win {
namespace d3d {

State& TheState() {
    static State* state = new State;  // never destroyed: objects may be released at exit
    return *state;
}

// Each fault waiting for this method counts the call, even when an earlier fault has already
// decided the result, so overlapping faults keep their own count. With call = 2 and times = 3, the
// calls seen as 2, 3 and 4 fail and the fifth goes through.
HRESULT InjectedResult(const char* method) {
    HRESULT result = D3D_OK;
    for (PendingFault& pending : TheState().faults) {
        if (pending.fault.method != method) continue;
        ++pending.seen;
        const int first = pending.fault.call;
        if (result == D3D_OK && pending.seen >= first && pending.seen < first + pending.fault.times)
            result = pending.fault.result;
    }
    return result;
}

// Writes the call down first and lets Complete add the result. The returned place lets a caller
// that learns its result later complete the same entry.
RecordPlace Record(const std::string& method, const std::string& arguments, HRESULT result) {
    State& state = TheState();
    // A full list is dropped whole, not trimmed at its old end. With a limit of 3, the fourth call
    // empties the list and lands at index 0, with the clear count one higher.
    if (state.calls.size() >= state.callLimit) {
        ++state.clears;  // results still to come belong to calls now gone
        state.calls.clear();
    }
    state.calls.push_back(method + "(" + arguments + ")");
    const RecordPlace place{state.calls.size() - 1, state.clears};
    Complete(place, result);
    return place;
}

// A success leaves the text as it is. A place taken before a clear is ignored even if its index is
// in use again: index 5 taken at clear count 0 no longer matches once the count is 1, so a late
// failure can't be added to another call's text.
void Complete(RecordPlace place, HRESULT result) {
    State& state = TheState();
    if (FAILED(result) && place.clears == state.clears && place.index < state.calls.size())
        state.calls[place.index] += " -> " + Hex(static_cast<DWORD>(result));
}

// The digits are not padded, so 10 gives "0xA". The longest text, "0x" with eight digits and the
// terminator, takes 11 of the 16 bytes.
std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string Name(const Texture* texture) {
    return texture ? "texture#" + std::to_string(texture->Serial()) : "null";
}

std::string Name(const Viewport* viewport) {
    return viewport ? "viewport#" + std::to_string(viewport->Serial()) : "null";
}

// The result points into the current scenario, so it must not be kept across a change of scenario.
// It is null when the index lies past the list, as for every object after ResetDirect3D has
// emptied the drivers.
const layer::Direct3DDriverScenario* DriverOf(const ddraw::DirectDrawObject* directDraw) {
    const std::vector<layer::Direct3DDriverScenario>& drivers = TheState().scenario.drivers;
    const std::size_t index = directDraw->DriverIndex();
    return index < drivers.size() ? &drivers[index] : nullptr;
}

namespace {

// DirectDraw's calls: recorded (without arguments) and failed on request,
// unless the stand-in makes them itself.
HRESULT DirectDrawCall(const char* method) {
    State& state = TheState();
    // Calls made while the counter is raised, as Texture::Load does around its copy, neither use
    // up an injected failure nor appear in the record.
    if (state.internal > 0) return DD_OK;
    const HRESULT result = InjectedResult(method);
    // Failures are looked up before this test, so they still apply while recording is off.
    if (state.recording) Record(method, "", result);
    return result;
}

}  // namespace
}  // namespace d3d

namespace layer {

// An alpha mask of 0 means that the format has no alpha, and the alpha flag is then left out.
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | (alpha ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

DDPIXELFORMAT PalettisedFormat() {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    format.dwRGBBitCount = 8;
    return format;
}

DDPIXELFORMAT DepthFormat(DWORD bits) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = bits;
    // Shifting a 32-bit value by 32 is undefined, so that depth has its own case. For 16 bits the
    // mask is (1 << 16) - 1 = 0xFFFF.
    format.dwZBitMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return format;
}

// The description starts zeroed, so a capability that isn't named here reads as absent.
D3DDEVICEDESC CapableDeviceDescription() {
    D3DDEVICEDESC desc{};
    desc.dwSize = sizeof(D3DDEVICEDESC);
    desc.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING |
                   D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH |
                   D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;
    desc.dcmColorModel = D3DCOLOR_RGB;
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2;
    // The nested structures carry sizes of their own, which the outer dwSize doesn't cover.
    desc.dtcTransformCaps.dwSize = sizeof(D3DTRANSFORMCAPS);
    desc.dlcLightingCaps.dwSize = sizeof(D3DLIGHTINGCAPS);
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL |
                        D3DPRASTERCAPS_FOGVERTEX;
    caps.dwZCmpCaps = 0xFF;  // every comparison
    caps.dwSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA;
    caps.dwDestBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                           D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA;
    caps.dwAlphaCmpCaps = 0xFF;
    caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                       D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                       D3DPSHADECAPS_FOGGOURAUD;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                         D3DPTEXTURECAPS_TRANSPARENCY;
    caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
                               D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST |
                               D3DPTFILTERCAPS_LINEARMIPLINEAR | D3DPTFILTERCAPS_MINFPOINT |
                               D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                               D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA |
                              D3DPTBLENDCAPS_COPY;
    caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    // Lines and triangles get the same set, so a change to caps above affects both.
    desc.dpcLineCaps = caps;
    desc.dpcTriCaps = caps;
    // CreateDevice tests the target's depth against this flag, so this device accepts 16-bit
    // targets and refuses 8-bit ones.
    desc.dwDeviceRenderBitDepth = DDBD_16;
    desc.dwDeviceZBufferBitDepth = DDBD_16;
    desc.dwMaxVertexCount = 0xFFFF;
    desc.dwMinTextureWidth = 1;
    desc.dwMinTextureHeight = 1;
    desc.dwMaxTextureWidth = 256;
    desc.dwMaxTextureHeight = 256;
    desc.dwMaxTextureRepeat = 256;
    desc.dwMaxTextureAspectRatio = 256;
    desc.dwFVFCaps = 2;  // texture coordinate sets
    desc.wMaxTextureBlendStages = 2;
    desc.wMaxSimultaneousTextures = 2;
    return desc;
}

Direct3DScenario DefaultDirect3DScenario() {
    Direct3DDriverScenario driver;
    driver.primary = true;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    driver.caps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    driver.caps2 = DDCAPS2_CANRENDERWINDOWED;
    // Two depths with three sizes each make six modes, the 8-bit ones first.
    for (int bits : {8, 16})
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}})
            driver.modes.push_back({width, height, bits});
    Direct3DDeviceScenario device;
    // FindDevice compares this GUID with the one a caller gives to CreateDevice or
    // EnumZBufferFormats.
    device.guid = IID_IDirect3DHALDevice;
    device.description = "Direct3D HAL";
    device.name = "Direct3D HAL";
    device.hardware = CapableDeviceDescription();
    device.emulation.dwSize = sizeof(D3DDEVICEDESC);
    driver.devices.push_back(device);
    // The second and third formats share their colour masks and differ only in the top bit,
    // 0x8000, which the third one declares as alpha.
    driver.textureFormats = {RgbFormat(16, 0xF800, 0x07E0, 0x001F),
                             RgbFormat(16, 0x7C00, 0x03E0, 0x001F),
                             RgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
                             RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
                             PalettisedFormat(),
                             RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)};
    driver.depthFormats = {DepthFormat(16)};
    Direct3DScenario scenario;
    scenario.drivers.push_back(driver);
    return scenario;
}

void SetDirect3DRecording(bool on) { d3d::TheState().recording = on; }

// A limit of 0 becomes 1, because Record adds the new call even after emptying the list. A lowered
// limit takes effect at the next recorded call or draw, not at once.
void SetDirect3DRecorderLimits(std::size_t calls, std::size_t draws) {
    d3d::State& state = d3d::TheState();
    state.callLimit = std::max<std::size_t>(calls, 1);
    state.drawLimit = std::max<std::size_t>(draws, 1);
}

// Everything is derived from a reordered copy, which moves into the state only after its last use.
// The lists of existing devices, viewports and textures are left alone.
void ApplyDirect3DScenario(const Direct3DScenario& scenario) {
    d3d::State& state = d3d::TheState();
    Direct3DScenario ordered = scenario;
    // Primary drivers move to the front and the rest keep their order: A, primary B, C becomes B,
    // A, C.
    std::stable_partition(ordered.drivers.begin(), ordered.drivers.end(),
                          [](const Direct3DDriverScenario& driver) { return driver.primary; });

    // DirectDraw's list must keep the order of the scenario's list, because DriverOf uses a
    // DirectDraw driver index to look into the scenario.
    std::vector<DirectDrawDriver> drivers;
    for (const Direct3DDriverScenario& from : ordered.drivers) {
        DirectDrawDriver driver;
        driver.caps = from.caps;
        driver.caps2 = from.caps2;
        driver.videoMemory = from.textureMemory;
        driver.vendorId = from.vendorId;
        driver.deviceId = from.deviceId;
        driver.description = from.description;
        driver.name = from.name;
        driver.guid = from.guid;
        driver.rgb565 = from.rgb565;
        driver.modes = from.modes;
        drivers.push_back(driver);
    }
    // Without any driver in the scenario DirectDraw still gets one default driver. The stored
    // scenario stays empty, so DriverOf finds nothing for it and Direct3D is not offered.
    SetDirectDrawDrivers(drivers.empty() ? std::vector<DirectDrawDriver>{DirectDrawDriver{}} : drivers);
    DirectDrawExtension extension;
    extension.directDrawInterface = &d3d::DirectDrawInterface;
    extension.surfaceInterface = &d3d::SurfaceInterface;
    extension.call = &d3d::DirectDrawCall;
    SetDirectDrawExtension(extension);

    if (&host::Current() == &host::Headless()) {
        // The desktop comes first and each further mode is added once. In the default scenario the
        // desktop is also one of the driver's six modes, so the list has six entries, not seven.
        std::vector<host::Host::DisplayMode> modes{ordered.desktop};
        for (const Direct3DDriverScenario& driver : ordered.drivers)
            for (const host::Host::DisplayMode& mode : driver.modes)
                if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
        host::Headless().SetDisplayModes(modes);
        host::Headless().SetDisplayMode(ordered.desktop);
    }

    state.scenario = std::move(ordered);
    // A call still running while the scenario changes must not write its result into the new
    // record.
    ++state.clears;
    state.calls.clear();
    state.draws.clear();
    state.callLimit = kRecordedCallLimit;
    state.drawLimit = kRecordedDrawLimit;
    state.recording = true;
    state.faults.clear();
    // Serials are raised before use, so the next object of each kind is number 1. Older objects
    // keep their numbers, which may then occur twice.
    state.textureSerial = 0;
    state.deviceSerial = 0;
    state.viewportSerial = 0;
    state.counters = Direct3DDrawCounters{};
}

// The recorder's limits, the recording switch, the serials and the draw counters keep their values
// here; only ApplyDirect3DScenario puts those back.
void ResetDirect3D() {
    d3d::State& state = d3d::TheState();
    SetDirectDrawExtension(DirectDrawExtension{});
    SetDirectDrawDriver(DirectDrawDriver{});
    state.scenario = Direct3DScenario{};
    state.scenario.drivers.clear();
    ++state.clears;
    state.calls.clear();
    state.draws.clear();
    state.faults.clear();
}

void InjectDirect3DFault(const Direct3DFault& fault) { d3d::TheState().faults.push_back({fault, 0}); }
void ClearDirect3DFaults() { d3d::TheState().faults.clear(); }

// The caller gets a copy, which later calls and clears don't change.
std::vector<std::string> RecordedDirect3DCalls() { return d3d::TheState().calls; }

// Draws go together with the calls, and the raised count stops a call still in progress from
// completing an entry that is gone.
void ClearRecordedDirect3DCalls() {
    ++d3d::TheState().clears;
    d3d::TheState().calls.clear();
    d3d::TheState().draws.clear();
}

std::vector<RecordedDraw> RecordedDirect3DDraws() { return d3d::TheState().draws; }

// The textures held are summed into a copy at the time of asking, so asking twice doesn't count
// them twice.
Direct3DDrawCounters Direct3DDrawCountsNow() {
    const d3d::State& state = d3d::TheState();
    Direct3DDrawCounters counts = state.counters;
    for (const d3d::Device* device : state.devices)
        if (device->Alive()) counts.texturesHeld += static_cast<int>(device->TexturesHeld());
    return counts;
}

// Objects stay in these lists after their last Release, so the length of a list is not the number
// of live objects.
Direct3DObjectCounts LiveDirect3DObjects() {
    const d3d::State& state = d3d::TheState();
    Direct3DObjectCounts counts;
    for (const d3d::Device* device : state.devices) counts.devices += device->Alive() ? 1 : 0;
    for (const d3d::Viewport* viewport : state.viewports) counts.viewports += viewport->Alive() ? 1 : 0;
    return counts;
}

}  // namespace layer
}  // namespace win
