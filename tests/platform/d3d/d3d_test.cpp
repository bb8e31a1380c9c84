// The Direct3D stand-in: what scenarios make DirectDraw and Direct3D report,
// devices drawing into a flip chain, scene rules, textures loaded through
// DirectDraw locks, injected failures, lost and busy surfaces, the recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"

namespace {

using namespace win;
using Mode = host::Host::DisplayMode;

// A made-up handle: the tests need a window value to pass on, not a window. The cast from an
// integer is no constant expression, so this is const where its neighbours are constexpr.
HWND const kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
constexpr GUID kAddInGuid = {0x5A5A0001, 0x0002, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};
// The add-in scenario offers this device; the default scenario has a HAL device alone, so asking
// that driver for the RGB device is a request it must refuse.
constexpr GUID kSoftwareGuid = IID_IDirect3DRGBDevice;
// A vertex in this format takes 40 bytes, against 32 for D3DTLVERTEX (eight 4-byte fields), so a
// recorded draw shows whether the vertex size followed the format.
constexpr DWORD kTwoCoordinates = 0x2C4;

// Takes the pointer by reference and nulls it, so a second call, or a call on a member that a test
// has not filled, does nothing. The count that Release returns is dropped; tests that check the
// count call the method directly.
template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// A null guid asks for the primary driver. The first interface is released after the query, so the
// pointer handed back carries the one reference left and the caller's Release ends the object.
// Null means that creation failed.
IDirectDraw4* CreateDirectDraw4(GUID* guid) {
    IDirectDraw* dd = nullptr;
    if (DirectDrawCreate(guid, &dd, nullptr) != DD_OK) return nullptr;
    IDirectDraw4* dd4 = nullptr;
    dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4));
    dd->Release();
    return dd4;
}

// The query adds a reference, and this face shares its count with the DirectDraw object, so the
// caller owes one Release for the result. Null when the object offers no Direct3D, as happens
// after ResetDirect3D.
IDirect3D3* Direct3DOf(IDirectDraw4* dd4) {
    IDirect3D3* d3d = nullptr;
    return dd4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)) == S_OK ? d3d : nullptr;
}

// The structure starts zeroed and carries its own size, which DirectDraw expects in dwSize. Width
// and height are stored as given but count only if the flags include DDSD_WIDTH and DDSD_HEIGHT;
// this helper does not add them.
DDSURFACEDESC2 Describe(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
}

// The program compares results with the published numbers.
TEST(Direct3DResults, HaveTheirPublishedValues) {
    // HRESULT is signed and failure codes are negative, so the loop compares through an unsigned
    // cast. The low 16 bits hold the error code: 0x887601C2 ends in 0x1C2, which is 450.
    struct Case {
        HRESULT result;
        std::uint32_t value;
    } const cases[] = {
        {DDERR_SURFACELOST, 0x887601C2},          {DDERR_SURFACEBUSY, 0x887601AE},
        {DDERR_EXCLUSIVEMODEALREADYSET, 0x88760245}, {D3DERR_SCENE_IN_SCENE, 0x88760302},
        {D3DERR_TEXTURE_LOAD_FAILED, 0x887602D5},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(c.result), c.value) << std::hex << c.value;
}

// ---- what a scenario makes the machine report ----------------------------------------------------------
// Everything the program's driver and device enumeration reads about one driver.
struct DriverReport {
    bool nullGuid = false;
    std::string description;
    std::string name;
    bool has3D = false;          // DDCAPS_3D
    bool windowed = false;       // DDCAPS2_CANRENDERWINDOWED
    std::vector<std::string> modes;  // "WxHxB", 16-bit ones with their green mask
    DWORD textureMemory = 0;     // GetAvailableVidMem for textures and 3D devices
    DWORD vendorId = 0;
    bool direct3D = false;       // QueryInterface gives IDirect3D3
    std::vector<std::string> devices;  // "name/description/colour model/description size"
    std::vector<DWORD> depthBits;      // of the first device
    int textureFormats = -1;           // of the first device (-1: none made)

    // Compares member by member and the vectors in order, so a report whose modes or devices come
    // in another order is a different report.
    bool operator==(const DriverReport&) const = default;
};

// GoogleTest prints a mismatch through this operator. Without it a failed comparison of two
// reports would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const DriverReport& r) {
    out << (r.nullGuid ? "null" : "guid") << " '" << r.description << "' '" << r.name << "' 3D " << r.has3D
        << " windowed " << r.windowed << " memory " << r.textureMemory << " vendor " << r.vendorId << " d3d "
        << r.direct3D << " formats " << r.textureFormats << " modes";
    for (const std::string& m : r.modes) out << ' ' << m;
    out << " devices";
    for (const std::string& d : r.devices) out << ' ' << d;
    out << " depths";
    for (DWORD d : r.depthBits) out << ' ' << d;
    return out;
}

// What one call of the enumeration callback delivers, copied out so it can be used after the
// enumeration. The flag is kept apart from the GUID because a null pointer is stored as a zeroed
// GUID.
struct Found {
    bool null;
    GUID guid;
    std::string description;
    std::string name;
};

// Works in two passes: it first collects the drivers, then opens each one and asks it for caps,
// modes, memory, identity and 3D devices. What it opens it releases again, because the fixture
// expects no live objects at the end. Reports come in the order of enumeration.
std::vector<DriverReport> Survey() {
    std::vector<Found> found;
    const HRESULT listed = DirectDrawEnumerateExA(
        [](GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) -> BOOL {
            // The callback must convert to a plain function pointer, so it captures nothing and
            // reaches the vector through the context argument.
            static_cast<std::vector<Found>*>(context)->push_back(
                {guid == nullptr, guid ? *guid : GUID{}, description, name});
            return TRUE;
        },
        &found, DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    EXPECT_EQ(listed, DD_OK);
    std::vector<DriverReport> reports;
    for (Found& driver : found) {
        DriverReport report;
        report.nullGuid = driver.null;
        report.description = driver.description;
        report.name = driver.name;
        // DirectDrawCreate takes a non-const GUID pointer, which is why the loop variable is a
        // non-const reference. The primary driver is opened by null, just as it was listed.
        IDirectDraw4* dd4 = CreateDirectDraw4(driver.null ? nullptr : &driver.guid);
        // A fatal ASSERT returns void and cannot be used in a function that returns a value. The
        // failure is noted and the driver skipped, so the final comparison also comes out short by
        // one report.
        if (!dd4) {
            ADD_FAILURE() << "no DirectDraw for " << driver.description;
            continue;
        }
        DDCAPS caps{};
        caps.dwSize = 380;
        EXPECT_EQ(dd4->GetCaps(&caps, nullptr), DD_OK);
        report.has3D = (caps.dwCaps & DDCAPS_3D) != 0;
        report.windowed = (caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0;
        // The flags mark both the caps and the back buffer count as filled in. The filter asks for
        // modes that can carry a flip chain for a 3D device.
        DDSURFACEDESC2 filter = Describe(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_FLIP | DDSCAPS_3DDEVICE);
        filter.dwBackBufferCount = 1;
        // Turns a mode into text such as "640x480x16/565". A green mask of 0x7E0 has six bits and
        // gives 565; another mask gives 555. Modes of other depths get no suffix, since their
        // masks are not looked at.
        dd4->EnumDisplayModes(0, &filter, &report.modes, [](DDSURFACEDESC2* mode, LPVOID context) -> HRESULT {
            EXPECT_EQ(mode->dwSize, sizeof(DDSURFACEDESC2));
            std::string text = std::to_string(mode->dwWidth) + "x" + std::to_string(mode->dwHeight) + "x" +
                               std::to_string(mode->ddpfPixelFormat.dwRGBBitCount);
            if (mode->ddpfPixelFormat.dwRGBBitCount == 16)
                text += mode->ddpfPixelFormat.dwGBitMask == 0x7E0 ? "/565" : "/555";
            static_cast<std::vector<std::string>*>(context)->push_back(text);
            return DDENUMRET_OK;
        });
        DDSCAPS2 textureCaps{};
        textureCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
        EXPECT_EQ(dd4->GetAvailableVidMem(&textureCaps, &report.textureMemory, nullptr), DD_OK);
        DDDEVICEIDENTIFIER identifier{};
        EXPECT_EQ(dd4->GetDeviceIdentifier(&identifier, 0), DD_OK);
        report.vendorId = identifier.dwVendorId;

        // Having this interface says nothing about 3D hardware: a driver without devices still
        // returns it, and then the device list stays empty while direct3D is true.
        if (IDirect3D3* d3d = Direct3DOf(dd4)) {
            report.direct3D = true;
            std::vector<GUID> guids;
            // The enumeration passes on a single context pointer, so the two targets travel
            // together in this structure.
            struct Listing {
                DriverReport* report;
                std::vector<GUID>* guids;
            } listing{&report, &guids};
            // The callback receives the description before the name, but the text puts the name
            // first. The colour model comes from the hardware description, so a software device
            // that leaves it zeroed reads as "RGB Emulation/Software/0/252".
            EXPECT_EQ(d3d->EnumDevices(
                          [](GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                             D3DDEVICEDESC* emulation, LPVOID context) -> HRESULT {
                              auto* into = static_cast<Listing*>(context);
                              EXPECT_EQ(emulation->dwSize, 252u);
                              into->report->devices.push_back(std::string(name) + "/" + description + "/" +
                                                              std::to_string(hardware->dcmColorModel) + "/" +
                                                              std::to_string(hardware->dwSize));
                              // The GUID is copied because the depth formats and the trial device
                              // are asked for after this enumeration has ended.
                              into->guids->push_back(*guid);
                              return D3DENUMRET_OK;
                          },
                          &listing),
                      D3D_OK);
            // Without a device there is nothing to ask: depthBits stays empty and textureFormats
            // keeps its -1, which the expected reports of the 2D drivers rely on.
            if (!guids.empty()) {
                d3d->EnumZBufferFormats(guids[0], [](DDPIXELFORMAT* format, LPVOID context) -> HRESULT {
                    EXPECT_TRUE(format->dwFlags & DDPF_ZBUFFER);
                    static_cast<std::vector<DWORD>*>(context)->push_back(format->dwZBufferBitDepth);
                    return D3DENUMRET_OK;
                }, &report.depthBits);
                // The texture formats come from a device on a small 3D target.
                EXPECT_EQ(dd4->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
                // The pixel format is given outright so that the target stays 5-6-5 even on a
                // 32-bit desktop. The 3D-device capability is needed too, or CreateDevice refuses
                // the target with DDERR_INVALIDCAPS.
                DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                               DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 16, 16);
                desc.ddpfPixelFormat = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
                IDirectDrawSurface4* target = nullptr;
                EXPECT_EQ(dd4->CreateSurface(&desc, &target, nullptr), DD_OK);
                IDirect3DDevice3* device = nullptr;
                if (target && d3d->CreateDevice(guids[0], target, &device, nullptr) == D3D_OK) {
                    // The callback counts up in this field, so it must leave -1 first. With one
                    // format the result is then 1, and a device without formats would give 0 and
                    // not "none made".
                    report.textureFormats = 0;
                    device->EnumTextureFormats([](DDPIXELFORMAT*, LPVOID context) -> HRESULT {
                        ++*static_cast<int*>(context);
                        return D3DENUMRET_OK;
                    }, &report.textureFormats);
                    // The device holds a reference to its target, so both must be released before
                    // the target surface is gone.
                    device->Release();
                }
                Release(target);
            }
            d3d->Release();
        }
        dd4->Release();
        reports.push_back(report);
    }
    return reports;
}

// Two unlike drivers: a 2D primary that can draw in a window, and an add-in card that has 3D but
// no windowed drawing. Their modes, memory, devices and 16-bit layout differ as well, so a value
// taken from the wrong driver shows up in the comparison.
layer::Direct3DScenario TwoDrivers() {
    layer::Direct3DScenario scenario;
    // Listed first, reported second: the primary driver always leads.
    layer::Direct3DDriverScenario addIn;
    addIn.guid = kAddInGuid;
    addIn.description = "3D Add-in Card";
    addIn.name = "addin";
    addIn.caps = DDCAPS_3D | DDCAPS_BLT;
    addIn.modes = {{512, 384, 16}, {640, 480, 16}, {800, 600, 16}};
    layer::Direct3DDeviceScenario hal;
    hal.guid = IID_IDirect3DHALDevice;
    hal.name = "Add-in HAL";
    hal.description = "Add-in hardware";
    // The HAL device has its abilities in the hardware description and just a size in the
    // emulation one; the software device below is the other way round. Survey sees this as colour
    // model 2 for the first and 0 for the second.
    hal.hardware = layer::CapableDeviceDescription();
    hal.emulation.dwSize = 252;
    layer::Direct3DDeviceScenario software;
    software.guid = kSoftwareGuid;
    software.name = "RGB Emulation";
    software.description = "Software";
    software.hardware.dwSize = 252;
    software.emulation = layer::CapableDeviceDescription();
    addIn.devices = {hal, software};
    // One texture format and two depth formats differ from the default driver, which reports six
    // and one.
    addIn.textureFormats = {layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F)};
    addIn.depthFormats = {layer::DepthFormat(16), layer::DepthFormat(24)};
    addIn.vendorId = 0x121A;
    // Memory is in bytes: 4u << 20 is 4194304, or 4 MiB. The primary driver gets half of that.
    addIn.textureMemory = 4u << 20;
    scenario.drivers.push_back(addIn);

    layer::Direct3DDriverScenario primary;
    primary.primary = true;
    primary.description = "Plain Display";
    primary.name = "display";
    primary.caps = DDCAPS_BLT;
    primary.caps2 = DDCAPS2_CANRENDERWINDOWED;
    // Makes the 16-bit mode report a 5-5-5 layout, seen by Survey as "640x480x16/555".
    primary.rgb565 = false;
    primary.modes = {{640, 480, 8}, {640, 480, 16}, {1024, 768, 32}};
    primary.textureMemory = 2u << 20;
    scenario.drivers.push_back(primary);
    // Applying the scenario puts the host in this mode. It is among the primary driver's modes and
    // missing from the add-in card's list.
    scenario.desktop = {1024, 768, 32};
    return scenario;
}

// The scenario is a function so that it is built when its case runs; both TwoDrivers and the
// lambdas fit. The expected reports stand in the order in which the drivers are enumerated.
struct ScenarioCase {
    const char* what;
    std::function<layer::Direct3DScenario()> scenario;
    std::vector<DriverReport> expected;
};

// Each test starts on the default scenario and a reset display and must end with no live objects.
// A test may release a member early, but then has to null it, since TearDown releases whatever is
// still set.
class Direct3DTest : public ::testing::Test {
protected:
    // The display is reset first because applying a scenario sets the host's desktop mode; in the
    // other order the reset could undo it.
    void SetUp() override {
        host::Headless().ResetDisplay();
        layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
    }
    void TearDown() override {
        // Goes from the users to what they use: viewport and device before the surfaces, and the
        // DirectDraw object last. Members that the test left null are skipped.
        Release(viewport_);
        Release(device_);
        Release(d3d_);
        Release(zbuffer_);
        Release(back_);
        Release(primary_);
        Release(dd4_);
        // The counts are read before ResetDirect3D, so they show what the test itself left behind.
        // A reference that a test forgets to release fails here and not in the next test.
        const layer::DirectDrawObjectCounts ddLive = layer::LiveDirectDrawObjects();
        EXPECT_EQ(ddLive.directDraws, 0);
        EXPECT_EQ(ddLive.surfaces, 0);
        const layer::Direct3DObjectCounts live = layer::LiveDirect3DObjects();
        EXPECT_EQ(live.devices, 0);
        EXPECT_EQ(live.viewports, 0);
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
    }

    // Full screen 640x480x16 on the primary driver: a flip chain with one
    // back buffer and an attached 16-bit depth buffer, a HAL device drawing
    // into the back buffer and a viewport over it, as the program sets up.
    void OpenFullScreen() {
        // The ASSERT macros return from the enclosing function, so this helper has to return void.
        // The steps build on each other: level, mode, surfaces, device, viewport.
        dd4_ = CreateDirectDraw4(nullptr);
        ASSERT_NE(dd4_, nullptr);
        // The exclusive full-screen level comes first, since a display mode is set under it.
        ASSERT_EQ(dd4_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(dd4_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
        // No size or format is given: the chain takes both from the display mode set just before,
        // here 640x480 with 5-6-5 pixels.
        DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 0x6218);
        desc.dwBackBufferCount = 1;
        ASSERT_EQ(dd4_->CreateSurface(&desc, &primary_, nullptr), DD_OK);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        // The caller gets its own reference to the back buffer, which is why back_ is released
        // separately from the primary surface that owns the chain.
        ASSERT_EQ(primary_->GetAttachedSurface(&caps, &back_), DD_OK);
        DDSURFACEDESC2 depth = Describe(0x1007, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 640, 480);
        depth.ddpfPixelFormat = layer::DepthFormat(16);
        ASSERT_EQ(dd4_->CreateSurface(&depth, &zbuffer_, nullptr), DD_OK);
        // Attached before CreateDevice, because a device finds its depth buffer through the target
        // surface. The size equals the target's 640x480.
        ASSERT_EQ(back_->AddAttachedSurface(zbuffer_), DD_OK);
        d3d_ = Direct3DOf(dd4_);
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, back_, &device_, nullptr), D3D_OK);
        ASSERT_EQ(d3d_->CreateViewport(&viewport_, nullptr), D3D_OK);
        // Only a viewport that the device already holds can be made current; SetCurrentViewport
        // answers DDERR_INVALIDPARAMS for one that has not been added.
        ASSERT_EQ(device_->AddViewport(viewport_), D3D_OK);
        // Covers the whole target in pixels, with a clip volume of the same 640 by 480 and depth
        // from 0 to 1. Until this data is set, Clear2 on an added viewport fails with
        // D3DERR_VIEWPORTDATANOTSET.
        D3DVIEWPORT2 data{sizeof(D3DVIEWPORT2), 0, 0, 640, 480, 0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f};
        ASSERT_EQ(viewport_->SetViewport2(&data), D3D_OK);
        ASSERT_EQ(device_->SetCurrentViewport(viewport_), D3D_OK);
    }

    // A 16-bit 5-6-5 texture surface with `levels` mip levels (1: none).
    IDirectDrawSurface4* MakeTexture(DWORD caps, DWORD size, DWORD levels) {
        DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE,
                                       caps, size, size);
        // A chain needs the count flag as well as the mipmap and complex caps. Size 8 with 4
        // levels gives sides of 8, 4, 2 and 1.
        if (levels > 1) {
            desc.dwFlags |= DDSD_MIPMAPCOUNT;
            desc.dwMipMapCount = levels;
            desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        }
        desc.ddpfPixelFormat = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(dd4_->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return surface;
    }

    // Each pointer holds one reference, or is null in tests that do not open it. The references of
    // dd4_ and d3d_ go into one shared count.
    IDirectDraw4* dd4_ = nullptr;
    IDirectDrawSurface4* primary_ = nullptr;
    IDirectDrawSurface4* back_ = nullptr;
    IDirectDrawSurface4* zbuffer_ = nullptr;
    IDirect3D3* d3d_ = nullptr;
    IDirect3DDevice3* device_ = nullptr;
    IDirect3DViewport3* viewport_ = nullptr;
};

TEST_F(Direct3DTest, ScenariosShapeWhatDirectDrawAndDirect3DReport) {
    DriverReport primary;
    primary.nullGuid = true;
    primary.description = "Primary Display Driver";
    primary.name = "display";
    primary.has3D = true;
    primary.windowed = true;
    primary.modes = {"640x480x8", "800x600x8", "1024x768x8", "640x480x16/565", "800x600x16/565", "1024x768x16/565"};
    // 8u << 20 is 8388608 bytes, or 8 MiB.
    primary.textureMemory = 8u << 20;
    primary.direct3D = true;
    primary.devices = {"Direct3D HAL/Direct3D HAL/2/252"};
    primary.depthBits = {16};
    primary.textureFormats = 6;

    DriverReport plain;
    plain.nullGuid = true;
    plain.description = "Plain Display";
    plain.name = "display";
    plain.windowed = true;
    plain.modes = {"640x480x8", "640x480x16/555", "1024x768x32"};
    plain.textureMemory = 2u << 20;
    // True even though this driver has no 3D devices. The fields left out keep their defaults: no
    // 3D, no devices, no depths and -1 for the texture formats.
    plain.direct3D = true;
    DriverReport addIn;
    addIn.description = "3D Add-in Card";
    addIn.name = "addin";
    addIn.has3D = true;
    addIn.modes = {"512x384x16/565", "640x480x16/565", "800x600x16/565"};
    addIn.textureMemory = 4u << 20;
    addIn.vendorId = 0x121A;
    addIn.direct3D = true;
    addIn.devices = {"Add-in HAL/Add-in hardware/2/252", "RGB Emulation/Software/0/252"};
    addIn.depthBits = {16, 24};
    addIn.textureFormats = 1;

    // Starts from the default report and takes away what hangs on 3D devices. The formats go to -1
    // and not 0 because no device can be made to ask.
    DriverReport flat = primary;
    flat.has3D = false;
    flat.devices.clear();
    flat.depthBits.clear();
    flat.textureFormats = -1;

    const ScenarioCase cases[] = {
        {"default", [] { return layer::DefaultDirect3DScenario(); }, {primary}},
        {"a 2D primary and a 3D add-in card", TwoDrivers, {plain, addIn}},
        {"a primary without 3D",
         [] {
             layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
             // Clears the one caps bit and keeps the others. The device list is emptied as well,
             // since the report takes caps and devices from separate fields.
             scenario.drivers[0].caps &= ~DDCAPS_3D;
             scenario.drivers[0].devices.clear();
             return scenario;
         },
         {flat}},
    };
    for (const ScenarioCase& c : cases) {
        SCOPED_TRACE(c.what);
        const layer::Direct3DScenario scenario = c.scenario();
        layer::ApplyDirect3DScenario(scenario);
        // Applying a scenario also moves the host to the scenario's desktop mode, which DirectDraw
        // then starts from.
        EXPECT_EQ(host::Current().CurrentDisplayMode(), scenario.desktop);
        EXPECT_EQ(Survey(), c.expected);
    }
}

TEST_F(Direct3DTest, DriversAreCreatedByTheirGuidOnly) {
    layer::ApplyDirect3DScenario(TwoDrivers());
    // A local copy, because the call takes a pointer to a GUID that is not const.
    GUID addIn = kAddInGuid;
    IDirectDraw4* dd4 = CreateDirectDraw4(&addIn);
    ASSERT_NE(dd4, nullptr);
    DDDEVICEIDENTIFIER identifier{};
    ASSERT_EQ(dd4->GetDeviceIdentifier(&identifier, 0), DD_OK);
    EXPECT_STREQ(identifier.szDriver, "addin");
    EXPECT_STREQ(identifier.szDescription, "3D Add-in Card");
    // The add-in card takes only its own modes, even where the host has more.
    ASSERT_EQ(dd4->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    EXPECT_EQ(dd4->SetDisplayMode(1024, 768, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd4->SetDisplayMode(512, 384, 16, 0, 0), DD_OK);
    dd4->Release();

    GUID unknown = kAddInGuid;
    // Flips a single bit, from 0x5A5A0001 to 0x5A5A0000, so a lookup that compared just part of
    // the GUID other than this field would still find the card.
    unknown.Data1 ^= 1;
    IDirectDraw* dd = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &dd, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(dd, nullptr);
}

// The add-in card has two devices, two depth formats and three modes, so a count of one shows that
// the enumeration stopped at the first callback and did not simply run out. Driver enumeration
// stops on FALSE, the others on their cancel value.
TEST_F(Direct3DTest, EnumerationsStopWhenTheCallbackCancels) {
    layer::ApplyDirect3DScenario(TwoDrivers());
    int drivers = 0;
    DirectDrawEnumerateA([](GUID*, LPSTR, LPSTR, LPVOID context) -> BOOL {
        ++*static_cast<int*>(context);
        return FALSE;
    }, &drivers);
    EXPECT_EQ(drivers, 1);

    GUID addIn = kAddInGuid;
    IDirectDraw4* dd4 = CreateDirectDraw4(&addIn);
    ASSERT_NE(dd4, nullptr);
    IDirect3D3* d3d = Direct3DOf(dd4);
    ASSERT_NE(d3d, nullptr);
    int devices = 0;
    d3d->EnumDevices([](GUID*, LPSTR, LPSTR, D3DDEVICEDESC*, D3DDEVICEDESC*, LPVOID context) -> HRESULT {
        ++*static_cast<int*>(context);
        return D3DENUMRET_CANCEL;
    }, &devices);
    EXPECT_EQ(devices, 1);
    int depths = 0;
    // Kept in a variable because two calls use it. Stopping early is no error: the first call
    // still returns D3D_OK, while the second fails because a texture interface is no device of
    // this driver.
    const auto countOne = [](DDPIXELFORMAT*, LPVOID context) -> HRESULT {
        ++*static_cast<int*>(context);
        return D3DENUMRET_CANCEL;
    };
    EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, countOne, &depths), D3D_OK);
    EXPECT_EQ(depths, 1);
    EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DTexture2, countOne, &depths), DDERR_INVALIDPARAMS);
    int modes = 0;
    dd4->EnumDisplayModes(0, nullptr, &modes, [](DDSURFACEDESC2*, LPVOID context) -> HRESULT {
        ++*static_cast<int*>(context);
        return DDENUMRET_CANCEL;
    });
    EXPECT_EQ(modes, 1);
    d3d->Release();
    dd4->Release();
}

TEST_F(Direct3DTest, Direct3DSharesTheDirectDrawObjectsLifeAndGoesWithReset) {
    dd4_ = CreateDirectDraw4(nullptr);
    ASSERT_NE(dd4_, nullptr);
    IDirect3D3* d3d = Direct3DOf(dd4_);
    ASSERT_NE(d3d, nullptr);
    // This call adds a third reference, after those from creation and from the first query. The
    // Release on the next line gives it back, hence the expected count of 2.
    EXPECT_EQ(Direct3DOf(dd4_), d3d);  // the same face each time
    EXPECT_EQ(d3d->Release(), 2u);
    IDirectDraw4* back = nullptr;
    // The query goes back from Direct3D to DirectDraw and raises the count to 3. The three
    // releases that follow bring it to 2, 1 and 0, through whichever face they are made.
    ASSERT_EQ(d3d->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, dd4_);
    back->Release();
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(dd4_->Release(), 0u);
    // Nulled by hand because the object has already ended; TearDown would otherwise release it
    // once more.
    dd4_ = nullptr;
    // The DirectDraw object is gone: its Direct3D face is a shell.
    IDirect3DViewport3* viewport = nullptr;
    EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), DDERR_INVALIDOBJECT);
    EXPECT_EQ(viewport, nullptr);
    EXPECT_EQ(d3d->AddRef(), 0u);

    // After the reset DirectDraw objects can still be created, but they no longer offer a Direct3D
    // face. The next test gets it back through SetUp, which applies a scenario.
    layer::ResetDirect3D();
    dd4_ = CreateDirectDraw4(nullptr);
    EXPECT_EQ(Direct3DOf(dd4_), nullptr);
}

// ---- devices -------------------------------------------------------------------------------------------
TEST_F(Direct3DTest, AFrameIsRecordedCallByCall) {
    OpenFullScreen();
    DDSURFACEDESC2 desc{};
    // GetSurfaceDesc expects the size to be filled in before the call.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back_->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x7E0u);

    // Drops the calls made by OpenFullScreen and the description query above, so the list below
    // can be compared in full.
    layer::ClearRecordedDirect3DCalls();
    D3DRECT whole{0, 0, 640, 480};
    EXPECT_EQ(viewport_->Clear2(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
    EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    // Three vertices of 32 bytes, already in screen coordinates. Colours and texture coordinates
    // differ from vertex to vertex, so the byte comparison below would notice swapped vertices.
    D3DTLVERTEX triangle[3] = {{10, 10, 0.5f, 2, 0xFF0000FF, 0xFF000000, 0, 0},
                               {100, 10, 0.5f, 2, 0xFF00FF00, 0xFF000000, 1, 0},
                               {10, 100, 0.5f, 2, 0xFFFF0000, 0xFF000000, 0, 1}};
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle, 3, 0x1C), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The recorder writes constants as numbers: ZFUNC is 23 and ALWAYS 8, COLOROP is 1 and
    // MODULATE 4, target plus depth buffer is 0x3. DirectDraw surface calls appear without the
    // interface's version digit, and Flip without its arguments.
    const std::vector<std::string> expected = {
        "IDirect3DViewport3::Clear2(1, {0, 0, 640, 480}, 0x3, 0x102030, 1, 0)",
        "IDirect3DDevice3::BeginScene()",
        "IDirect3DDevice3::SetRenderState(23, 8)",
        "IDirect3DDevice3::SetTextureStageState(0, 1, 4)",
        "IDirect3DDevice3::SetTexture(0, null)",
        "IDirect3DDevice3::DrawPrimitive(4, 0x1C4, 3, 0x1C)",
        "IDirect3DDevice3::EndScene()",
        "IDirectDrawSurface::Flip()",
    };
    EXPECT_EQ(layer::RecordedDirect3DCalls(), expected);
    const std::vector<layer::RecordedDraw> draws = layer::RecordedDirect3DDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The vertices are stored as raw bytes, so the size is 3 times 32, or 96, and not 3.
    ASSERT_EQ(draws[0].vertices.size(), sizeof triangle);
    EXPECT_EQ(std::memcmp(draws[0].vertices.data(), triangle, sizeof triangle), 0);
    DWORD value = 0;
    EXPECT_EQ(device_->GetRenderState(D3DRENDERSTATE_ZFUNC, &value), D3D_OK);
    EXPECT_EQ(value, D3DCMP_ALWAYS);

    layer::ClearRecordedDirect3DCalls();
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
    EXPECT_TRUE(layer::RecordedDirect3DDraws().empty());
}

TEST_F(Direct3DTest, TheRecorderStartsAgainEmptyWhenFull) {
    OpenFullScreen();
    constexpr std::size_t kCalls = 6, kDraws = 3;
    // The limits are small so that a few calls fill the lists. Calls and draws are counted apart,
    // 6 and 3.
    layer::SetDirect3DRecorderLimits(kCalls, kDraws);
    layer::ClearRecordedDirect3DCalls();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    D3DTLVERTEX point{1, 1, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0};
    for (std::size_t i = 0; i < kDraws; ++i)
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0x1C), D3D_OK);
    EXPECT_EQ(layer::RecordedDirect3DDraws().size(), kDraws);
    // The fourth draw finds the draw list full. The list is emptied first and then takes this
    // draw, so the size falls from 3 to 1; the call itself succeeds.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0x1C), D3D_OK);
    EXPECT_EQ(layer::RecordedDirect3DDraws().size(), 1u);
    EXPECT_EQ(device_->EndScene(), D3D_OK);

    // The count is read and not assumed, so the filling loop works whether or not the restart of
    // the draw list touched the call list.
    const std::size_t recorded = layer::RecordedDirect3DCalls().size();
    for (std::size_t i = recorded; i < kCalls; ++i)
        ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
    EXPECT_EQ(layer::RecordedDirect3DCalls().size(), kCalls);
    // The failing call is the one that overflows the full list, so it must stand alone in the new
    // one. LESSEQUAL is written as 4 and the filler calls used 8, which tells them apart; the
    // failed result follows the arrow.
    layer::InjectDirect3DFault({"IDirect3DDevice3::SetRenderState", 1, 1, DDERR_GENERIC});
    EXPECT_EQ(device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL), DDERR_GENERIC);
    EXPECT_EQ(layer::RecordedDirect3DCalls(),
              std::vector<std::string>{"IDirect3DDevice3::SetRenderState(23, 4) -> 0x80004005"});
}

TEST_F(Direct3DTest, DeviceCreationChecksItsTarget) {
    OpenFullScreen();
    // A second object on the same driver. It needs its own cooperative level before it can create
    // the foreign surface.
    IDirectDraw4* other = CreateDirectDraw4(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    // Has no 3D-device capability, and that is its one difference from a usable target: without a
    // pixel format in the flags it takes the display's.
    DDSURFACEDESC2 plainDesc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN, 32, 32);
    IDirectDrawSurface4* plain = nullptr;
    ASSERT_EQ(dd4_->CreateSurface(&plainDesc, &plain, nullptr), DD_OK);
    DDSURFACEDESC2 paletted = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 32, 32);
    paletted.ddpfPixelFormat = layer::PalettisedFormat();
    IDirectDrawSurface4* eightBit = nullptr;
    ASSERT_EQ(dd4_->CreateSurface(&paletted, &eightBit, nullptr), DD_OK);
    DDSURFACEDESC2 foreignDesc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 32, 32);
    IDirectDrawSurface4* foreign = nullptr;
    ASSERT_EQ(other->CreateSurface(&foreignDesc, &foreign, nullptr), DD_OK);

    // Each case departs from a valid call in one point, so the result can be traced to that point.
    struct Case {
        const char* what;
        GUID device;
        IDirectDrawSurface4* target;
        HRESULT result;
    } const cases[] = {
        {"a device the driver lacks", IID_IDirect3DRGBDevice, back_, DDERR_INVALIDPARAMS},
        {"no target", IID_IDirect3DHALDevice, nullptr, DDERR_INVALIDPARAMS},
        {"a target without the 3D-device capability", IID_IDirect3DHALDevice, plain, DDERR_INVALIDCAPS},
        {"a target of a depth the device cannot render", IID_IDirect3DHALDevice, eightBit,
         DDERR_INVALIDPIXELFORMAT},
        {"a target of another DirectDraw object", IID_IDirect3DHALDevice, foreign, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value that is never dereferenced, so the null check shows that a
        // failed CreateDevice clears the pointer itself.
        IDirect3DDevice3* device = reinterpret_cast<IDirect3DDevice3*>(std::uintptr_t{1});
        EXPECT_EQ(d3d_->CreateDevice(c.device, c.target, &device, nullptr), c.result);
        EXPECT_EQ(device, nullptr);
    }
    // The foreign surface goes before the DirectDraw object that made it. All four must be gone
    // before TearDown counts.
    Release(foreign);
    Release(eightBit);
    Release(plain);
    Release(other);
}

TEST_F(Direct3DTest, ScenesDrawingAndViewportsKeepTheirRules) {
    OpenFullScreen();
    // Four zeroed vertices, or 128 bytes, cover the largest draw below, including the one with 40
    // bytes per vertex.
    D3DTLVERTEX quad[4] = {};
    EXPECT_EQ(device_->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0x1C), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The vertex count must fit the primitive: 4 is no multiple of 3 for a triangle list, 2 is too
    // few for a fan, and 3 is odd for a line list. A format with a position alone is refused, and
    // so is type 7, which lies past the last primitive type.
    struct Draw {
        D3DPRIMITIVETYPE type;
        DWORD format;
        DWORD count;
        HRESULT result;
    } const draws[] = {
        {D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, 4, D3D_OK},
        {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 4, DDERR_INVALIDPARAMS},
        {D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, 2, DDERR_INVALIDPARAMS},
        {D3DPT_LINELIST, D3DFVF_TLVERTEX, 3, DDERR_INVALIDPARAMS},
        {D3DPT_LINELIST, D3DFVF_TLVERTEX, 2, D3D_OK},
        {D3DPT_POINTLIST, kTwoCoordinates, 1, D3D_OK},
        {D3DPT_POINTLIST, D3DFVF_XYZRHW, 1, DDERR_INVALIDPARAMS},
        {7, D3DFVF_TLVERTEX, 3, DDERR_INVALIDPARAMS},
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(testing::Message() << "type " << d.type << " format " << d.format << " count " << d.count);
        EXPECT_EQ(device_->DrawPrimitive(d.type, d.format, quad, d.count, 0x1C), d.result);
    }
    // Refused draws are not recorded, so the three entries are the fan, the line and the point.
    // Index 2 is therefore the point with two coordinate pairs.
    const std::vector<layer::RecordedDraw> recorded = layer::RecordedDirect3DDraws();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[2].vertices.size(), 40u);  // two coordinate pairs per vertex
    EXPECT_EQ(device_->EndScene(), D3D_OK);

    // A viewport belongs to one device, and clears only once its data is set.
    IDirect3DViewport3* second = nullptr;
    ASSERT_EQ(d3d_->CreateViewport(&second, nullptr), D3D_OK);
    D3DRECT rect{0, 0, 8, 8};
    // The checks run in order: without a device, then added but without data, then taken off
    // again. Adding or removing twice fails the second time.
    EXPECT_EQ(second->Clear2(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_VIEWPORTHASNODEVICE);
    EXPECT_EQ(device_->SetCurrentViewport(second), DDERR_INVALIDPARAMS);
    ASSERT_EQ(device_->AddViewport(second), D3D_OK);
    EXPECT_EQ(device_->AddViewport(second), DDERR_INVALIDPARAMS);
    EXPECT_EQ(second->Clear2(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_VIEWPORTDATANOTSET);
    EXPECT_EQ(device_->DeleteViewport(second), D3D_OK);
    EXPECT_EQ(device_->DeleteViewport(second), DDERR_INVALIDPARAMS);
    // A count of 0 shows that DeleteViewport gave back the reference the device had taken.
    EXPECT_EQ(second->Release(), 0u);
}

TEST_F(Direct3DTest, ALostTargetFailsTheSceneUntilRestored) {
    OpenFullScreen();
    // The primary is lost although the device draws into the back buffer: the chain is lost and
    // restored as one. The failed BeginScene opens no scene, or the later one would answer
    // D3DERR_SCENE_IN_SCENE.
    ASSERT_TRUE(layer::LoseDirectDrawSurface(primary_));
    EXPECT_EQ(device_->BeginScene(), DDERR_SURFACELOST);
    EXPECT_EQ(primary_->Restore(), DD_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(Direct3DTest, ADeviceHoldsItsTargetViewportsAndTexturesUntilItsEnd) {
    OpenFullScreen();
    IDirectDrawSurface4* surface = MakeTexture(DDSCAPS_TEXTURE, 32, 1);
    ASSERT_NE(surface, nullptr);
    IDirect3DTexture2* texture = nullptr;
    // Texture and surface are one object with one count: 1 from creation, 2 after this query and 3
    // once the device holds it. The two releases below bring it to 1, the device's own reference.
    ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), S_OK);
    ASSERT_EQ(device_->SetTexture(1, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 2u);  // the surface's own reference and the device's
    EXPECT_EQ(surface->Release(), 1u);
    // The test's references to the viewport and the back buffer go first, so what stays alive from
    // here on is held by the device or the flip chain.
    Release(viewport_);
    Release(back_);
    EXPECT_EQ(layer::LiveDirect3DObjects().viewports, 1);

    // Ending the device lets go of its viewport, its target and the texture in stage 1. The
    // texture surface had no other reference and goes with it.
    EXPECT_EQ(device_->Release(), 0u);
    EXPECT_EQ(layer::LiveDirect3DObjects().viewports, 0);
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 3);  // the primary, its back buffer and the depth buffer
    // The shell answers nothing.
    EXPECT_EQ(device_->BeginScene(), DDERR_INVALIDOBJECT);
    EXPECT_EQ(device_->AddRef(), 0u);
    // The shell must not be released again in TearDown.
    device_ = nullptr;
}

// ---- textures ----------------------------------------------------------------------------------------------
TEST_F(Direct3DTest, TexturesLoadEveryMipLevelThroughDirectDrawLocks) {
    OpenFullScreen();
    // The source chain lies in system memory and the target chain in video memory; both have sides
    // 8, 4, 2 and 1. The third texture is 4x4 with one level, so the source does not fit it.
    IDirectDrawSurface4* staging = MakeTexture(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 4);
    IDirectDrawSurface4* video =
        MakeTexture(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, 8, 4);
    IDirectDrawSurface4* small = MakeTexture(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 4, 1);
    ASSERT_TRUE(staging && video && small);
    IDirect3DTexture2* from = nullptr;
    IDirect3DTexture2* into = nullptr;
    IDirect3DTexture2* wrong = nullptr;
    ASSERT_EQ(staging->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&from)), S_OK);
    ASSERT_EQ(video->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&into)), S_OK);
    ASSERT_EQ(small->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&wrong)), S_OK);
    IDirect3DTexture2* none = nullptr;
    // The back buffer was made without the texture capability, so it has no texture interface.
    EXPECT_EQ(back_->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    // Each level of the staging chain gets its own pattern: level, row, column.
    std::vector<IDirectDrawSurface4*> levels{staging};
    for (int level = 0; level < 4; ++level) {
        IDirectDrawSurface4* surface = levels.back();
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        // The pitch is in bytes, so the row address is worked out on a byte pointer before the
        // cast to 16-bit pixels. Rows and columns stay below 8 and cannot run into each other's
        // bits: level 1, row 3, column 3 gives 0x10C3.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                reinterpret_cast<WORD*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch)[x] =
                    static_cast<WORD>(level << 12 | y << 6 | x);
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        // At the 1x1 level nothing smaller is attached, so the call fails and the list stays at
        // four.
        if (surface->GetAttachedSurface(&caps, &next) == DD_OK) levels.push_back(next);
    }
    ASSERT_EQ(levels.size(), 4u);

    // Removes the lock and unlock calls made while writing the patterns.
    layer::ClearRecordedDirect3DCalls();
    EXPECT_EQ(into->Load(from), D3D_OK);
    // The copy's own locks are not the program's calls.
    EXPECT_EQ(layer::RecordedDirect3DCalls(), std::vector<std::string>{"IDirect3DTexture2::Load(texture#1)"});
    // Size and level count must match: an 8x8 chain does not go into a single 4x4 level. Loading a
    // texture into itself is refused with a different error.
    EXPECT_EQ(wrong->Load(from), D3DERR_TEXTURE_LOAD_FAILED);
    EXPECT_EQ(into->Load(into), DDERR_INVALIDPARAMS);

    IDirectDrawSurface4* level = video;
    // The loop releases the level it leaves, so the borrowed start needs a reference of its own.
    // Later levels bring theirs from GetAttachedSurface.
    level->AddRef();
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(level->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        // Halves at each level: 8, 4, 2, 1.
        const DWORD side = 8u >> n;
        EXPECT_EQ(desc.dwWidth, side);
        // Reads the far corner, which comes out right only if the level's size and the pitch were
        // respected in the copy. For level 1 the side is 4 and the pixel is 0x10C3; for level 3 it
        // is 0x3000.
        const WORD last = reinterpret_cast<WORD*>(static_cast<BYTE*>(desc.lpSurface) + (side - 1) * desc.lPitch)[side - 1];
        EXPECT_EQ(last, static_cast<WORD>(n << 12 | (side - 1) << 6 | (side - 1)));
        ASSERT_EQ(level->Unlock(nullptr), DD_OK);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        level->GetAttachedSurface(&caps, &next);
        level->Release();
        level = next;
    }
    // The last query finds nothing and leaves next null, so the video chain has exactly four
    // levels.
    EXPECT_EQ(level, nullptr);

    // Attached levels first, then the texture faces, then the surfaces. The final counts of 0 show
    // that Load kept no reference to either side.
    for (std::size_t i = 1; i < levels.size(); ++i) levels[i]->Release();
    for (IDirect3DTexture2* texture : {from, into, wrong}) texture->Release();
    for (IDirectDrawSurface4* surface : {staging, video, small}) EXPECT_EQ(surface->Release(), 0u);
}

// ---- injected failures ------------------------------------------------------------------------------------
TEST_F(Direct3DTest, InjectedFailuresHitTheCallsTheyName) {
    OpenFullScreen();
    // One fault, the call it should strike, and what four calls in a row must return.
    struct Case {
        layer::Direct3DFault fault;
        std::function<HRESULT()> call;
        std::vector<HRESULT> results;  // of four calls in a row
    };
    // A lambda can capture local variables but not members, so the members are copied to locals
    // first.
    IDirect3DDevice3* device = device_;
    IDirect3D3* d3d = d3d_;
    IDirectDraw4* dd4 = dd4_;
    IDirectDrawSurface4* back = back_;
    const auto lockOnce = [back]() -> HRESULT {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        const HRESULT result = back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
        // Unlocks only after a successful lock, so that the next attempt meets an unlocked surface
        // and its result comes from the fault alone.
        if (result == DD_OK) back->Unlock(nullptr);
        return result;
    };
    // A fault names the method, the first call to fail, how many fail, and the result. With 2 and
    // 1 only the second call fails; with 3 and 2 the third and fourth do. DirectDraw methods are
    // named without the interface's version digit, Direct3D ones with it.
    const Case cases[] = {
        {{"IDirect3DDevice3::SetRenderState", 2, 1, DDERR_GENERIC},
         [device] { return device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1); },
         {D3D_OK, DDERR_GENERIC, D3D_OK, D3D_OK}},
        {{"IDirectDrawSurface::Lock", 1, 3, DDERR_SURFACEBUSY}, lockOnce,
         {DDERR_SURFACEBUSY, DDERR_SURFACEBUSY, DDERR_SURFACEBUSY, DD_OK}},
        {{"IDirect3D3::EnumDevices", 3, 2, DDERR_OUTOFMEMORY},
         [d3d] {
             return d3d->EnumDevices([](GUID*, LPSTR, LPSTR, D3DDEVICEDESC*, D3DDEVICEDESC*, LPVOID) -> HRESULT {
                 return D3DENUMRET_OK;
             }, nullptr);
         },
         {D3D_OK, D3D_OK, DDERR_OUTOFMEMORY, DDERR_OUTOFMEMORY}},
        {{"IDirectDraw::GetCaps", 4, 1, DDERR_GENERIC},
         [dd4] {
             DDCAPS caps{};
             caps.dwSize = sizeof caps;
             return dd4->GetCaps(&caps, nullptr);
         },
         {DD_OK, DD_OK, DD_OK, DDERR_GENERIC}},
        {{"DirectDrawCreate", 1, 1, DDERR_OUTOFMEMORY},
         [] {
             IDirectDraw* dd = nullptr;
             const HRESULT result = DirectDrawCreate(nullptr, &dd, nullptr);
             // The injected failure leaves dd null. The other three calls create real objects,
             // which must be released before TearDown counts.
             if (dd) dd->Release();
             return result;
         },
         {DDERR_OUTOFMEMORY, DD_OK, DD_OK, DD_OK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.method);
        // Removes the previous case's fault, so one fault is active at a time. Calls are counted
        // from the injection, not from the start of the test.
        layer::ClearDirect3DFaults();
        layer::InjectDirect3DFault(c.fault);
        std::vector<HRESULT> results;
        for (int i = 0; i < 4; ++i) results.push_back(c.call());
        EXPECT_EQ(results, c.results);
    }
    layer::ClearDirect3DFaults();

    // A failed call does nothing, and the recorder shows its result.
    layer::InjectDirect3DFault({"IDirect3DDevice3::SetRenderState", 1, 1, DDERR_SURFACELOST});
    layer::ClearRecordedDirect3DCalls();
    EXPECT_EQ(device_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0), DDERR_SURFACELOST);
    EXPECT_EQ(layer::RecordedDirect3DCalls(),
              std::vector<std::string>{"IDirect3DDevice3::SetRenderState(7, 0) -> 0x887601C2"});
    DWORD value = 0;
    // Still 1: the failed attempt to write 0 never reached the device's state.
    EXPECT_EQ(device_->GetRenderState(D3DRENDERSTATE_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 1u);

    // A lost surface once: the scene fails, the program restores and goes on.
    layer::InjectDirect3DFault({"IDirect3DDevice3::BeginScene", 1, 1, DDERR_SURFACELOST});
    EXPECT_EQ(device_->BeginScene(), DDERR_SURFACELOST);
    // Succeeds because the injected failure opened no scene; an open one would give
    // D3DERR_SCENE_IN_SCENE.
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(Direct3DTest, CallsFromCallbacksAreRecordedAfterTheirEnumeration) {
    dd4_ = CreateDirectDraw4(nullptr);
    d3d_ = Direct3DOf(dd4_);
    ASSERT_NE(d3d_, nullptr);
    layer::ClearRecordedDirect3DCalls();
    // The interface is passed as the context because a callback without captures has no other way
    // to it. The inner enumeration runs while the outer one is still under way.
    d3d_->EnumDevices([](GUID* guid, LPSTR, LPSTR, D3DDEVICEDESC*, D3DDEVICEDESC*, LPVOID context) -> HRESULT {
        static_cast<IDirect3D3*>(context)->EnumZBufferFormats(*guid, [](DDPIXELFORMAT*, LPVOID) -> HRESULT {
            return D3DENUMRET_OK;
        }, nullptr);
        return D3DENUMRET_OK;
    }, d3d_);
    // The outer call stands first although the inner one finished before it. The inner entry shows
    // the first field of the device's GUID, and there is one entry because the default driver has
    // one device.
    const std::vector<std::string> expected = {"IDirect3D3::EnumDevices()",
                                               "IDirect3D3::EnumZBufferFormats(0x84E63DE0)"};
    EXPECT_EQ(layer::RecordedDirect3DCalls(), expected);
}

}  // namespace
