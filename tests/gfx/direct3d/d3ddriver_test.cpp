// The Direct3D driver list over scenarios of the Direct3D stand-in: which
// drivers, modes and devices are listed, the minimum capabilities, the
// switches derived from a device's capabilities, mode and pixel-format
// matching, injected failures during enumeration, device choice and the
// desktop set-up, and the device manager's records from the real back end.
#include "gfx/direct3d/d3ddriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/devicemanager.h"
#include "gfx/direct3d/d3dbackend.h"
#include "gfx/family_fakes.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/texcache.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;
using Direct3D::D3DDeviceRecord;
using Direct3D::D3DDriverList;
using Direct3D::D3DDriverRecord;
using Direct3D::D3DModeRecord;

// The add-in GUID names a driver in the scenarios, but some tests use it as a device GUID, or as
// one that no device of the record has.
constexpr GUID kAddInGuid = {0x5A5A0001, 0x0002, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kOtherGuid = {0x5A5A0009, 0x0002, 0x0003, {9, 9, 9, 9, 9, 9, 9, 9}};
// The listing test gives the device with this GUID a fully capable description, so the GUID alone
// must keep it out.
constexpr GUID kNullDevice = {0x8767DF22, 0xBACC, 0x11D1, {0x89, 0x69, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

// ---- scenarios ----

layer::Direct3DDeviceScenario Device(const GUID& guid, std::string name, const D3DDEVICEDESC& hardware) {
    layer::Direct3DDeviceScenario device;
    device.guid = guid;
    device.name = name;
    device.description = name + " description";
    device.hardware = hardware;
    // Just the size is filled in, which leaves the emulation side without capabilities, so
    // whatever a test expects of the device comes from its hardware description.
    device.emulation.dwSize = sizeof(D3DDEVICEDESC);
    return device;
}

layer::Direct3DDriverScenario AddInDriver() {
    layer::Direct3DDriverScenario addIn;
    addIn.guid = kAddInGuid;
    addIn.description = "3D Add-in Card";
    addIn.name = "addin";
    addIn.caps = DDCAPS_3D | DDCAPS_BLT;
    // Without the windowed bit here the record's canRenderWindowed is 0, unlike the default
    // primary's.
    addIn.caps2 = 0;
    // The 8-bit mode is there to be dropped: the list is expected to keep 512 x 384 and 640 x 480
    // at 16 bits.
    addIn.modes = {{512, 384, 16}, {640, 480, 8}, {640, 480, 16}};
    addIn.devices = {Device(IID_IDirect3DHALDevice, "Add-in HAL", layer::CapableDeviceDescription())};
    // A single texture format is enough for enumeration but not for opening a surface, and the
    // device manager test at the end relies on that refusal.
    addIn.textureFormats = {layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F)};
    // The order matters to the format test, which expects 16 bits at index 0 and 24 bits at index
    // 1.
    addIn.depthFormats = {layer::DepthFormat(16), layer::DepthFormat(24)};
    addIn.textureMemory = 4u << 20;
    return addIn;
}

// The default scenario's primary driver and an add-in card, both 3D.
layer::Direct3DScenario TwoDrivers() {
    // The primary stays at index 0 and the add-in becomes index 1. Tests rely on this both for
    // list.Driver(1) and for failing the second call of an enumeration step.
    layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
    scenario.drivers.push_back(AddInDriver());
    return scenario;
}

// Everything the list keeps about one driver, as text.
struct DriverSummary {
    std::string name;
    std::string description;
    int primary = 0;
    int windowed = 0;
    std::vector<std::string> modes;
    std::vector<std::string> devices;  // "name/description"
    u32 textureMemory = 0;

    // The comparison covers every field, so a field added to the struct is checked as soon as
    // Summarise fills it. Add it to the printing operator as well, or a mismatch in it will not
    // show in the failure text.
    bool operator==(const DriverSummary&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print the summaries of a failed
// comparison.
std::ostream& operator<<(std::ostream& out, const DriverSummary& s) {
    out << "'" << s.name << "' '" << s.description << "' primary " << s.primary << " windowed " << s.windowed
        << " memory " << s.textureMemory << " modes";
    for (const std::string& m : s.modes) out << " [" << m << "]";
    out << " devices";
    for (const std::string& d : s.devices) out << " [" << d << "]";
    return out;
}

// Names and mode texts are copied into strings, so a summary stays usable after the list is
// released.
std::vector<DriverSummary> Summarise(const D3DDriverList& list) {
    std::vector<DriverSummary> summaries;
    for (const D3DDriverRecord* driver : list.drivers) {
        DriverSummary s;
        s.name = driver->name;
        s.description = driver->description;
        s.primary = driver->primary;
        s.windowed = driver->canRenderWindowed;
        for (const D3DModeRecord& mode : driver->modes) s.modes.push_back(mode.text);
        for (const D3DDeviceRecord* device : driver->devices)
            s.devices.push_back(std::string(device->name) + "/" + device->description);
        s.textureMemory = driver->textureMemory;
        summaries.push_back(s);
    }
    return summaries;
}

DriverSummary DefaultPrimary() {
    // The values follow the member order of DriverSummary: name, description, primary, windowed,
    // modes, devices, memory. Swapping the two ints there would compile and silently change the
    // meaning.
    return {"Direct3D-Primary Display Driver",
            "Primary Display Driver",
            1,
            1,
            {"640 x 480 x 16", "800 x 600 x 16", "1024 x 768 x 16"},
            {"Direct3D-HAL/Direct3D HAL"},
            8u << 20};
}

DriverSummary AddInSummary() {
    // The driver name keeps its spaces behind the prefix, while the device name has them turned
    // into dashes and gets no prefix.
    return {"Direct3D-3D Add-in Card", "3D Add-in Card", 0, 0, {"512 x 384 x 16", "640 x 480 x 16"},
            {"Add-in-HAL/Add-in HAL description"}, 4u << 20};
}

class D3DDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless().ResetDisplay();
        layer::RegisterDirectDrawModule();
        layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
    }
    void TearDown() override {
        list.Release();
        layer::ClearDirect3DFaults();
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
        EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        EXPECT_EQ(layer::LiveDirect3DObjects().devices, 0);
    }
    // Init on a list that is already initialised returns true without listing again, so release
    // the list before calling this a second time. A failed assertion leaves this helper but not
    // the calling test.
    void Init(const layer::Direct3DScenario& scenario) {
        layer::ApplyDirect3DScenario(scenario);
        ASSERT_TRUE(list.Init());
    }

    D3DDriverList list;
};

// ---- drivers, modes and devices listed ----

TEST_F(D3DDriverTest, ScenariosListTheirThreeDimensionalDriversModesAndDevices) {
    struct Case {
        const char* what;
        // A function instead of a finished scenario lets each row start from a fresh default and
        // change just what it is about.
        std::function<layer::Direct3DScenario()> scenario;
        std::vector<DriverSummary> expected;
    };
    const Case cases[] = {
        {"default: 8-bit modes left out, spaces kept in the driver name, turned to '-' in the device's",
         layer::DefaultDirect3DScenario, {DefaultPrimary()}},
        {"the only driver lacks the 3D bit",
         [] {
             layer::Direct3DScenario s = layer::DefaultDirect3DScenario();
             // Only the 3D bit is removed. The driver still has modes and a capable device, so
             // this bit alone decides that it is left out.
             s.drivers[0].caps &= ~DDCAPS_3D;
             return s;
         },
         {}},
        {"a plain primary and a 3D add-in card",
         [] {
             layer::Direct3DScenario s = TwoDrivers();
             s.drivers[0].caps &= ~DDCAPS_3D;
             return s;
         },
         {AddInSummary()}},
        {"two 3D drivers, the primary first", TwoDrivers, {DefaultPrimary(), AddInSummary()}},
        {"a software device, the null device and a device without RGB are left out",
         [] {
             layer::Direct3DScenario s = layer::DefaultDirect3DScenario();
             // Apart from its size this description is zero, so it has neither valid flags nor a
             // colour model.
             D3DDEVICEDESC software{};
             software.dwSize = sizeof software;
             D3DDEVICEDESC mono = layer::CapableDeviceDescription();
             mono.dcmColorModel = D3DCOLOR_MONO;
             // Three devices fail for three different reasons, and the capable fourth shows that
             // enumeration goes on after a rejected one.
             s.drivers[0].devices = {Device(IID_IDirect3DRGBDevice, "Soft", software),
                                     Device(kNullDevice, "Null", layer::CapableDeviceDescription()),
                                     Device(kOtherGuid, "Mono", mono),
                                     Device(kAddInGuid, "Second HAL", layer::CapableDeviceDescription())};
             return s;
         },
         {{"Direct3D-Primary Display Driver",
           "Primary Display Driver",
           1,
           1,
           {"640 x 480 x 16", "800 x 600 x 16", "1024 x 768 x 16"},
           {"Second-HAL/Second HAL description"},
           8u << 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer::ApplyDirect3DScenario(c.scenario());
        ASSERT_TRUE(list.Init());
        EXPECT_TRUE(list.Initialised());
        EXPECT_EQ(Summarise(list), c.expected);
        // Needed between the rows: without it the next Init would keep the drivers of this row.
        list.Release();
        EXPECT_FALSE(list.Initialised());
        EXPECT_EQ(list.DriverCount(), 0);
    }

    // DirectDraw without Direct3D: no driver qualifies, yet the list is made.
    layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
    // Direct3D is taken away after the scenario is applied, while the DirectDraw module stays
    // registered. Init can therefore load the library and succeed with an empty list.
    layer::ResetDirect3D();
    ASSERT_TRUE(list.Init());
    EXPECT_EQ(list.DriverCount(), 0);
}

TEST_F(D3DDriverTest, DriverRecordsKeepGuidCapabilitiesAndModeDescriptions) {
    Init(TwoDrivers());
    ASSERT_EQ(list.DriverCount(), 2);
    const D3DDriverRecord* primary = list.Driver(0);
    const D3DDriverRecord* addIn = list.Driver(1);
    // An index outside the list, on either side, gives null and not a neighbouring record.
    EXPECT_EQ(list.Driver(2), nullptr);
    EXPECT_EQ(list.Driver(-1), nullptr);
    EXPECT_EQ(primary->guid, GUID{});
    EXPECT_EQ(addIn->guid, kAddInGuid);
    EXPECT_EQ(primary->valid, 1);
    EXPECT_EQ(primary->one, 1);
    EXPECT_EQ(primary->caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED, DDCAPS2_CANRENDERWINDOWED);
    EXPECT_EQ(addIn->caps.dwCaps & DDCAPS_3D, DDCAPS_3D);
    EXPECT_EQ(primary->directDraw, nullptr);  // only made on demand

    const D3DModeRecord* mode = addIn->FindMode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    // The record keeps the whole surface description, not just the size and depth, which is what
    // later lets a mode be matched by template.
    EXPECT_EQ(mode->desc.dwSize, Direct3D::kModeDescriptionSize);
    EXPECT_EQ(mode->desc.ddpfPixelFormat.dwGBitMask, 0x7E0u);  // the add-in's 5-6-5 modes
    const D3DDeviceRecord* hal = addIn->devices[0];
    EXPECT_EQ(hal->guid, IID_IDirect3DHALDevice);
    EXPECT_EQ(hal->valid, 1);
    EXPECT_EQ(hal->hardware.dwDeviceRenderBitDepth, DDBD_16);
    EXPECT_TRUE(hal->HasColorModel());
    EXPECT_FALSE(hal->ZBufferlessHsr());
}

TEST_F(D3DDriverTest, InitFailsWithoutTheLibraryAndStartsOnceOtherwise) {
    // With the module gone Init has nothing to load. It must fail and leave the list as if never
    // started, so that the later Init can succeed on the same object.
    layer::UnregisterModule("ddraw.dll");
    EXPECT_FALSE(list.Init());
    EXPECT_FALSE(list.Initialised());
    EXPECT_EQ(list.module, nullptr);

    layer::RegisterDirectDrawModule();
    ASSERT_TRUE(list.Init());
    const HMODULE module = list.module;
    EXPECT_NE(module, nullptr);
    // Already initialised: nothing is listed again.
    layer::ApplyDirect3DScenario(TwoDrivers());
    EXPECT_TRUE(list.Init());
    // The applied scenario now has two drivers, so a count of 1 proves that the second Init did
    // not enumerate.
    EXPECT_EQ(list.DriverCount(), 1);
    EXPECT_EQ(list.module, module);
}

// ---- injected failures during driver enumeration ----

TEST_F(D3DDriverTest, AFailureAtAnyStepTouchesOnlyThatDriver) {
    // The second driver's call of each step fails (the first driver makes one
    // call of each).
    struct Case {
        const char* method;
        std::vector<DriverSummary> expected;
    };
    // Each expected summary is the full add-in summary with one part emptied, which states exactly
    // how far the failure of that step may reach.
    DriverSummary noModes = AddInSummary();
    noModes.modes.clear();
    DriverSummary noDevices = AddInSummary();
    noDevices.devices.clear();
    DriverSummary noMemory = AddInSummary();
    noMemory.textureMemory = 0;
    // A driver that cannot be created or asked for its capabilities is dropped whole. A failure in
    // one of the three later steps keeps the driver and leaves just the modes, the devices or the
    // memory size empty.
    const Case cases[] = {
        {"DirectDrawCreate", {DefaultPrimary()}},
        {"IDirectDraw::GetCaps", {DefaultPrimary()}},
        {"IDirectDraw::EnumDisplayModes", {DefaultPrimary(), noModes}},
        {"IDirect3D3::EnumDevices", {DefaultPrimary(), noDevices}},
        {"IDirectDraw::GetAvailableVidMem", {DefaultPrimary(), noMemory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        layer::ApplyDirect3DScenario(TwoDrivers());
        // The 2 selects the second call of the method. The primary is enumerated first and makes
        // one call of each, so the second belongs to the add-in.
        layer::InjectDirect3DFault({c.method, 2, 1, DDERR_GENERIC});
        ASSERT_TRUE(list.Init());
        EXPECT_EQ(Summarise(list), c.expected);
        list.Release();
        // Enumeration creates a DirectDraw object for each driver, and it must be released on the
        // failing paths too.
        EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
    }
}

// ---- minimum capabilities and derived switches ----

TEST(D3DDeviceCapabilities, EachMissingMinimumCapabilityLeavesTheDeviceOut) {
    struct Case {
        const char* what;
        std::function<void(D3DDEVICEDESC&)> change;
        bool listed;
    };
    // Wraps a change to the triangle capabilities as a change to the whole description. The
    // function is captured by value, because the returned lambda outlives this call.
    const auto tri = [](std::function<void(D3DPRIMCAPS&)> f) {
        return [f](D3DDEVICEDESC& d) { f(d.dpcTriCaps); };
    };
    const Case cases[] = {
        {"capable", [](D3DDEVICEDESC&) {}, true},
        {"no flags", [](D3DDEVICEDESC& d) { d.dwFlags = 0; }, false},
        {"mono colour model", [](D3DDEVICEDESC& d) { d.dcmColorModel = D3DCOLOR_MONO; }, false},
        {"no depth-buffer depths", [](D3DDEVICEDESC& d) { d.dwDeviceZBufferBitDepth = 0; }, false},
        {"no less-or-equal", tri([](D3DPRIMCAPS& t) { t.dwZCmpCaps &= ~D3DPCMPCAPS_LESSEQUAL; }), false},
        {"no vertex fog", tri([](D3DPRIMCAPS& t) { t.dwRasterCaps &= ~D3DPRASTERCAPS_FOGVERTEX; }), false},
        {"no Gouraud fog", tri([](D3DPRIMCAPS& t) { t.dwShadeCaps &= ~D3DPSHADECAPS_FOGGOURAUD; }), false},
        {"no Gouraud colour", tri([](D3DPRIMCAPS& t) { t.dwShadeCaps &= ~D3DPSHADECAPS_COLORGOURAUDRGB; }), false},
        {"no source alpha as source",
         tri([](D3DPRIMCAPS& t) {
             // Either order of the two alpha blends is enough to qualify, so the bit is removed on
             // both sides. Clearing the source alone would still allow inverse source alpha with
             // source alpha.
             t.dwSrcBlendCaps &= ~D3DPBLENDCAPS_SRCALPHA;
             t.dwDestBlendCaps &= ~D3DPBLENDCAPS_SRCALPHA;
         }),
         false},
        {"only inverse-source-alpha with source-alpha",
         tri([](D3DPRIMCAPS& t) {
             // The assignment drops the other blend bits and leaves just the reversed pair, which
             // must still qualify. The record marks such a device as inverted.
             t.dwSrcBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
             t.dwDestBlendCaps = D3DPBLENDCAPS_SRCALPHA;
         }),
         true},
        {"no perspective", tri([](D3DPRIMCAPS& t) { t.dwTextureCaps &= ~D3DPTEXTURECAPS_PERSPECTIVE; }), false},
        {"no alpha textures", tri([](D3DPRIMCAPS& t) { t.dwTextureCaps &= ~D3DPTEXTURECAPS_ALPHA; }), false},
        {"no modulate", tri([](D3DPRIMCAPS& t) { t.dwTextureBlendCaps &= ~D3DPTBLENDCAPS_MODULATE; }), false},
        {"no linear filter", tri([](D3DPRIMCAPS& t) { t.dwTextureFilterCaps &= ~D3DPTFILTERCAPS_LINEAR; }), false},
    };
    // These tests do not use the fixture, so this one sets up the display and module itself and
    // resets both at the end.
    host::Headless().ResetDisplay();
    layer::RegisterDirectDrawModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
        c.change(hardware);
        // The rule is checked directly first and then through a listing, so a failure shows
        // whether the rule itself or its use in enumeration is at fault.
        EXPECT_EQ(Direct3D::MeetsMinimumCapabilities(hardware), c.listed);
        // And through enumeration.
        layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].devices = {Device(IID_IDirect3DHALDevice, "Board", hardware)};
        layer::ApplyDirect3DScenario(scenario);
        // A new list for each row starts uninitialised, so its Init really enumerates the scenario
        // just applied.
        D3DDriverList list;
        ASSERT_TRUE(list.Init());
        // A driver whose only device fails the minimum stays in the list. It just has no devices,
        // so code that picks one must be ready for an empty device list.
        ASSERT_EQ(list.DriverCount(), 1);
        EXPECT_EQ(list.Driver(0)->devices.Count(), c.listed ? 1 : 0);
    }
    layer::ResetDirect3D();
    host::Headless().ResetDisplay();
}

// Fills the record with a fixed GUID and name, so that in the tests below nothing but the hardware
// description varies. The record stays the caller's, and the same pointer comes back.
D3DDeviceRecord* Filled(D3DDeviceRecord* record, const D3DDEVICEDESC& hardware) {
    record->Fill(IID_IDirect3DHALDevice, "Board", "Board", hardware);
    return record;
}

TEST(D3DDeviceCapabilities, FiltersFollowTheTextureFilterCapabilities) {
    constexpr DWORD kMagPoint = D3DPTFILTERCAPS_MAGFPOINT, kMagLinear = D3DPTFILTERCAPS_MAGFLINEAR,
                    kMagAniso = D3DPTFILTERCAPS_MAGFANISOTROPIC, kMinPoint = D3DPTFILTERCAPS_MINFPOINT,
                    kMinLinear = D3DPTFILTERCAPS_MINFLINEAR, kMinAniso = D3DPTFILTERCAPS_MINFANISOTROPIC,
                    kMipPoint = D3DPTFILTERCAPS_MIPFPOINT, kMipLinear = D3DPTFILTERCAPS_MIPFLINEAR;
    struct Case {
        DWORD filters;
        // As the rows show, magnification is 1 for point or nothing, 2 for linear and 5 for
        // anisotropic, and minification is 1, 2 and 3 for the same. The mip value is 1 with no mip
        // filter, 2 for point and 3 for linear.
        u32 mag, min, mip;
        // In these rows filtering is 0 where no magnification flag is given, and mip filtering is
        // 1 as soon as a point or linear mip flag is. The last switch follows the separate
        // MIPLINEAR flag, which leaves the mip value at 1.
        u8 filtering, mipFiltering, mipLinear;
    };
    // When several filters are offered the better one wins, as linear does over point. A linear
    // mip filter is stepped down from 3 to 2 when magnification and minification are both linear
    // or both anisotropic, and stays 3 for the mixed pairs.
    const Case cases[] = {
        {0, 1, 1, 1, 0, 0, 0},
        {kMagPoint | kMinPoint, 1, 1, 1, 1, 0, 0},
        {kMagPoint | kMinPoint | kMipPoint, 1, 1, 2, 1, 1, 0},
        {kMagPoint | kMinPoint | kMipLinear, 1, 1, 3, 1, 1, 0},
        // Point and linear magnification and minification with a linear mip
        // filter: the mip filter is stepped down.
        {kMagPoint | kMagLinear | kMinPoint | kMinLinear | kMipPoint | kMipLinear, 2, 2, 2, 1, 1, 0},
        {kMagLinear | kMinLinear | kMipLinear, 2, 2, 2, 1, 1, 0},
        {kMagAniso | kMinAniso | kMipLinear, 5, 3, 2, 1, 1, 0},
        // Mixed pairs keep the linear mip filter.
        {kMagLinear | kMinAniso | kMipLinear, 2, 3, 3, 1, 1, 0},
        {kMagAniso | kMinLinear | kMipLinear, 5, 2, 3, 1, 1, 0},
        {kMagLinear | kMinPoint | kMipLinear, 2, 1, 3, 1, 1, 0},
        {kMinLinear | D3DPTFILTERCAPS_MIPLINEAR, 1, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters);
        D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
        // The whole filter word is replaced, so nothing from the capable description leaks into a
        // row.
        hardware.dpcTriCaps.dwTextureFilterCaps = c.filters;
        D3DDeviceRecord record;
        Filled(&record, hardware);
        EXPECT_EQ(record.magFilter, c.mag);
        EXPECT_EQ(record.minFilter, c.min);
        EXPECT_EQ(record.mipFilter, c.mip);
        EXPECT_EQ(record.filteringAvailable, c.filtering);
        EXPECT_EQ(record.mipFilteringAvailable, c.mipFiltering);
        EXPECT_EQ(record.mipLinearAvailable, c.mipLinear);
    }
}

TEST(D3DDeviceCapabilities, LightMapsFollowTheNearestFilterAndDestinationBlends) {
    constexpr DWORD kColor = D3DPBLENDCAPS_SRCCOLOR, kInvColor = D3DPBLENDCAPS_INVSRCCOLOR,
                    kAlpha = D3DPBLENDCAPS_SRCALPHA, kInvAlpha = D3DPBLENDCAPS_INVSRCALPHA;
    struct Case {
        bool nearest;
        DWORD dest;
        // The first value says whether light maps can be drawn at all, the second whether the
        // blend works on colour instead of alpha, and the third whether it is an inverse blend.
        // All three are 0 when there is no usable blend.
        u8 available, throughColor, inverted;
        u32 blend;
    };
    // The destination blends are tried in a fixed order: source colour, inverse source colour,
    // source alpha, inverse source alpha. With inverse colour and plain alpha offered the third
    // row takes inverse colour, so colour comes before avoiding an inversion.
    const Case cases[] = {
        {true, kColor | kInvColor | kAlpha | kInvAlpha, 1, 1, 0, D3DBLEND_SRCCOLOR},
        {true, kColor, 1, 1, 0, D3DBLEND_SRCCOLOR},
        {true, kInvColor | kAlpha, 1, 1, 1, D3DBLEND_INVSRCCOLOR},
        {true, kAlpha | kInvAlpha, 1, 0, 0, D3DBLEND_SRCALPHA},
        {true, kInvAlpha, 1, 0, 1, D3DBLEND_INVSRCALPHA},
        {true, D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_DESTCOLOR, 0, 0, 0, 0},
        {false, kColor | kInvColor | kAlpha | kInvAlpha, 0, 0, 0, 0},
        {false, kInvAlpha, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nearest " << c.nearest << " dest 0x" << std::hex << c.dest);
        D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
        DWORD& filters = hardware.dpcTriCaps.dwTextureFilterCaps;
        // Sets or clears the nearest bit alone and keeps the other filters. Without that bit no
        // destination blend makes light maps available.
        filters = c.nearest ? filters | D3DPTFILTERCAPS_NEAREST : filters & ~D3DPTFILTERCAPS_NEAREST;
        hardware.dpcTriCaps.dwDestBlendCaps = c.dest;
        D3DDeviceRecord record;
        Filled(&record, hardware);
        EXPECT_EQ(record.lightMapsAvailable, c.available);
        EXPECT_EQ(record.lightMapsThroughColor, c.throughColor);
        EXPECT_EQ(record.lightMapBlendInverted, c.inverted);
        EXPECT_EQ(record.lightMapDestBlend, c.blend);
    }
}

TEST(D3DDeviceCapabilities, AlphaBlendingOrderDecidesInversionAndAlphaTest) {
    constexpr DWORD kAlpha = D3DPBLENDCAPS_SRCALPHA, kInvAlpha = D3DPBLENDCAPS_INVSRCALPHA;
    struct Case {
        DWORD src, dest, alphaCompare;
        // The usual order, source alpha with its inverse at the destination, needs a less-or-equal
        // alpha compare for the alpha test. The reversed order needs greater-or-equal, so the
        // wrong compare turns the test off without affecting the inversion.
        u8 inverted, test;
    };
    const Case cases[] = {
        {kAlpha, kInvAlpha, D3DPCMPCAPS_LESSEQUAL, 0, 1},
        {kAlpha, kInvAlpha, D3DPCMPCAPS_GREATEREQUAL, 0, 0},
        {kInvAlpha, kAlpha, D3DPCMPCAPS_GREATEREQUAL, 1, 1},
        {kInvAlpha, kAlpha, D3DPCMPCAPS_LESSEQUAL, 1, 0},
        // Both ways round: the usual order wins.
        {kAlpha | kInvAlpha, kAlpha | kInvAlpha, D3DPCMPCAPS_LESSEQUAL, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.src << " " << c.dest << " " << c.alphaCompare);
        D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
        hardware.dpcTriCaps.dwSrcBlendCaps = c.src;
        hardware.dpcTriCaps.dwDestBlendCaps = c.dest;
        hardware.dpcTriCaps.dwAlphaCmpCaps = c.alphaCompare;
        D3DDeviceRecord record;
        Filled(&record, hardware);
        EXPECT_EQ(record.alphaInverted, c.inverted);
        EXPECT_EQ(record.alphaTestAvailable, c.test);
    }
}

TEST_F(D3DDriverTest, ADeviceBlendingOnlyInverseAlphaWithAlphaIsListedInverted) {
    layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
    D3DPRIMCAPS& tri = scenario.drivers[0].devices[0].hardware.dpcTriCaps;
    tri.dwSrcBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
    tri.dwDestBlendCaps = D3DPBLENDCAPS_SRCALPHA;
    tri.dwAlphaCmpCaps = D3DPCMPCAPS_GREATEREQUAL;
    Init(scenario);
    ASSERT_EQ(list.DriverCount(), 1);
    ASSERT_EQ(list.Driver(0)->devices.Count(), 1);
    const D3DDeviceRecord* device = list.Driver(0)->devices[0];
    EXPECT_EQ(device->alphaInverted, 1);
    EXPECT_EQ(device->alphaTestAvailable, 1);
    // Source alpha is the one destination blend left, so the light maps fall to it through the
    // same choice that the table of light-map cases covers.
    EXPECT_EQ(device->lightMapDestBlend, D3DBLEND_SRCALPHA);
}

TEST(D3DDeviceCapabilities, DeviceCapabilityBitsAndTexturesGiveTheOtherSwitches) {
    D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
    D3DDeviceRecord plain;
    // One texture at a time is the limit below which multiple texturing stays off; the second
    // record raises it to 2.
    hardware.wMaxSimultaneousTextures = 1;
    Filled(&plain, hardware);
    EXPECT_EQ(plain.multipleTextures, 0);
    EXPECT_EQ(plain.separateTextureMemories, 0);
    EXPECT_EQ(plain.nonLocalVideoMemory, 0);

    hardware.wMaxSimultaneousTextures = 2;
    // Both bits are added to the same description that gave 0 for these switches above, so each
    // switch must come from its own bit.
    hardware.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES | D3DDEVCAPS_TEXTURENONLOCALVIDMEM;
    hardware.dpcTriCaps.dwRasterCaps |= D3DPRASTERCAPS_ZBUFFERLESSHSR;
    D3DDeviceRecord rich;
    // Null strings are allowed for the name and the description, and each is replaced by a fixed
    // text, so readers of a filled record need no null check.
    rich.Fill(kOtherGuid, nullptr, nullptr, hardware);
    EXPECT_EQ(rich.multipleTextures, 1);
    EXPECT_EQ(rich.separateTextureMemories, 1);
    EXPECT_EQ(rich.nonLocalVideoMemory, 1);
    EXPECT_TRUE(rich.ZBufferlessHsr());
    EXPECT_STREQ(rich.name, "UNKNOWN");
    EXPECT_STREQ(rich.description, "UNKNOWN");
    EXPECT_TRUE(rich.SameDevice(kOtherGuid));
    EXPECT_FALSE(rich.SameDevice(IID_IDirect3DHALDevice));
    EXPECT_FALSE(D3DDeviceRecord().SameDevice(GUID{}));  // never filled: not valid
}

// ---- mode records and pixel formats ----

DDSURFACEDESC2 ModeDesc(DWORD width, DWORD height, DWORD bits) {
    // The flags declare every field set below as valid, since the queries and template matches
    // look at the flags before the values.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_REFRESHRATE | DDSD_CAPS;
    desc.dwWidth = width;
    desc.dwHeight = height;
    // The pitch is the row size in bytes: a width of 800 at 16 bits gives 800 * 16 / 8 = 1600, the
    // value that the pitch templates are compared with.
    desc.lPitch = static_cast<LONG>(width * bits / 8);
    desc.dwRefreshRate = 60;
    desc.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    // 16 bits means the 5-6-5 layout. Any other depth gets the masks of 8 bits per channel, which
    // suits the 24 and 32 used here.
    desc.ddpfPixelFormat = bits == 16 ? layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F)
                                      : layer::RgbFormat(bits, 0xFF0000, 0xFF00, 0xFF);
    return desc;
}

// Goes through Set, as enumeration results do in the record tests, so the text and the stored
// description agree.
D3DModeRecord Mode(const DDSURFACEDESC2& desc) {
    D3DModeRecord mode{};
    mode.Set(desc);
    return mode;
}

TEST(D3DModeRecords, QueriesNeedTheirValidFlagsAndTheTextIsBounded) {
    D3DModeRecord mode = Mode(ModeDesc(640, 480, 16));
    EXPECT_STREQ(mode.text, "640 x 480 x 16");
    EXPECT_EQ(mode.desc.dwSize, 124u);
    EXPECT_EQ(mode.Width(), 640u);
    EXPECT_EQ(mode.Height(), 480u);
    EXPECT_EQ(mode.BitsPerPixel(), 16u);

    DDSURFACEDESC2 partial = ModeDesc(640, 480, 16);
    // The width and height values stay in the structure and just their flags go, so zeros below
    // mean that the queries trust the flags and not the fields.
    partial.dwFlags &= ~(DDSD_WIDTH | DDSD_HEIGHT);
    // A pixel format that does not state the expected size of 32 counts as unreadable, and the
    // depth is then 0 although its flag is set.
    partial.ddpfPixelFormat.dwSize = 24;
    const D3DModeRecord unnamed = Mode(partial);
    EXPECT_EQ(unnamed.Width(), 0u);
    EXPECT_EQ(unnamed.Height(), 0u);
    EXPECT_EQ(unnamed.BitsPerPixel(), 0u);
    EXPECT_STREQ(unnamed.text, "0 x 0 x 0");
    // The size is put right before the flag is cleared, so this time the missing flag alone is the
    // reason for a depth of 0.
    partial.ddpfPixelFormat.dwSize = 32;
    partial.dwFlags &= ~DDSD_PIXELFORMAT;
    EXPECT_EQ(Mode(partial).BitsPerPixel(), 0u);

    const D3DModeRecord huge = Mode(ModeDesc(1000000000, 1000000000, 16));
    EXPECT_EQ(std::string(huge.text), std::string("1000000000 x 1000000000 x 16").substr(0, 31));

    EXPECT_TRUE(mode.Equals(Mode(ModeDesc(640, 480, 16))));
    // Each of the three unequal modes differs in a single value, depth, height or width, so
    // leaving one of them out of the comparison would fail here.
    EXPECT_FALSE(mode.Equals(Mode(ModeDesc(640, 480, 32))));
    EXPECT_FALSE(mode.Equals(Mode(ModeDesc(640, 400, 16))));
    EXPECT_FALSE(mode.Equals(Mode(ModeDesc(512, 480, 16))));
}

TEST(D3DModeRecords, DepthFlagsFollowThePublishedTable) {
    // Within the table a greater depth has a smaller flag, for instance 16 bits give 0x400 and 24
    // bits 0x200. A depth that is not in the table, such as 15 or 64, gives 0 and so matches no
    // device.
    const std::pair<u32, DWORD> cases[] = {{1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800}, {16, 0x400},
                                           {24, 0x200}, {32, 0x100}, {0, 0},      {15, 0},     {64, 0}};
    for (const auto& [bits, flag] : cases) EXPECT_EQ(Direct3D::DepthFlagOfBits(bits), flag) << bits;

    D3DDeviceRecord device;
    D3DDEVICEDESC hardware = layer::CapableDeviceDescription();
    // The depths are a bit mask, so one device can support several modes. 32 bits is not in this
    // mask and is refused.
    hardware.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24;
    Filled(&device, hardware);
    EXPECT_TRUE(Mode(ModeDesc(640, 480, 16)).SupportedBy(&device));
    EXPECT_TRUE(Mode(ModeDesc(640, 480, 24)).SupportedBy(&device));
    EXPECT_FALSE(Mode(ModeDesc(640, 480, 32)).SupportedBy(&device));
    // A missing device supports nothing, which lets a caller pass the result of a failed lookup
    // straight in.
    EXPECT_FALSE(Mode(ModeDesc(640, 480, 16)).SupportedBy(nullptr));
}

TEST(D3DModeRecords, TemplatesMatchOnTheFieldsTheirFlagsName) {
    // The templates below are measured against these values: 800 x 600, a pitch of 1600, 60 Hz,
    // the 5-6-5 format, and zero in the counts and colour keys.
    const D3DModeRecord mode = Mode(ModeDesc(800, 600, 16));
    struct Case {
        const char* what;
        std::function<void(DDSURFACEDESC2&)> templ;
        bool matches;
    };
    // A field counts only when the template's flag names it, so a width of 640 without its flag
    // still matches. Numbers must be equal, but capabilities need just be contained: the mode may
    // have more bits than the template asks for, and one absent bit refuses it.
    const Case cases[] = {
        {"no flags", [](DDSURFACEDESC2&) {}, true},
        {"width", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_WIDTH; t.dwWidth = 800; }, true},
        {"other width", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_WIDTH; t.dwWidth = 640; }, false},
        {"other width, flag unset", [](DDSURFACEDESC2& t) { t.dwWidth = 640; }, true},
        {"other height", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_HEIGHT; t.dwHeight = 480; }, false},
        {"other pitch", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_PITCH; t.lPitch = 1280; }, false},
        {"pitch", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_PITCH; t.lPitch = 1600; }, true},
        {"other back-buffer count",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_BACKBUFFERCOUNT; t.dwBackBufferCount = 1; }, false},
        {"refresh rate", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_REFRESHRATE; t.dwRefreshRate = 60; }, true},
        {"other refresh rate", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_REFRESHRATE; t.dwRefreshRate = 75; }, false},
        {"other refresh rate by the older flag",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_ZBUFFERBITDEPTH; t.dwRefreshRate = 75; }, false},
        {"other mip-map count", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_MIPMAPCOUNT; t.dwMipMapCount = 4; }, false},
        {"other alpha depth", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_ALPHABITDEPTH; t.dwAlphaBitDepth = 1; }, false},
        {"source key, high value differs",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CKSRCBLT; t.ddckCKSrcBlt.dwColorSpaceHighValue = 1; }, false},
        {"destination overlay key",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CKDESTOVERLAY; t.ddckCKDestOverlay.dwColorSpaceLowValue = 1; },
         false},
        {"destination blit key",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CKDESTBLT; t.ddckCKDestBlt.dwColorSpaceLowValue = 5; }, false},
        {"source overlay key, equal", [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CKSRCOVERLAY; }, true},
        {"capabilities held",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CAPS; t.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_3DDEVICE; }, true},
        {"capability missing",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CAPS; t.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_TEXTURE; }, false},
        {"second capability word missing",
         [](DDSURFACEDESC2& t) { t.dwFlags = DDSD_CAPS; t.ddsCaps.dwCaps2 = 0x10; }, false},
        {"5-6-5 format",
         [](DDSURFACEDESC2& t) {
             t.dwFlags = DDSD_PIXELFORMAT; t.ddpfPixelFormat = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
         },
         true},
        {"5-5-5 format",
         [](DDSURFACEDESC2& t) {
             // The bit count is 16 here too, so it is the masks that make this format differ from
             // the mode's.
             t.dwFlags = DDSD_PIXELFORMAT; t.ddpfPixelFormat = layer::RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The template is zeroed for each row, so a flag or value from one row cannot carry over
        // to the next.
        DDSURFACEDESC2 templ{};
        templ.dwSize = sizeof templ;
        c.templ(templ);
        EXPECT_EQ(mode.Matches(templ), c.matches);
    }
}

TEST(D3DModeRecords, PixelFormatsMatchKindByKind) {
    const auto rgb565 = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
    // The fifth argument is an alpha mask, and with it the format has alpha pixels. In rgb565
    // there is none, so there the mask must be ignored.
    const auto argb1555 = layer::RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    const auto depth16 = layer::DepthFormat(16);
    const auto palette = layer::PalettisedFormat();
    // The format is taken by value, so each row changes a copy and the shared formats above stay
    // as they are.
    const auto with = [](DDPIXELFORMAT f, std::function<void(DDPIXELFORMAT&)> change) {
        change(f);
        return f;
    };
    DDPIXELFORMAT fourCC{};
    fourCC.dwSize = 32;
    fourCC.dwFlags = DDPF_FOURCC;
    fourCC.dwFourCC = 0x31545844;
    struct Case {
        const char* what;
        DDPIXELFORMAT templ, candidate;
        bool matches;
    };
    // The template's flags decide what is compared, so the two arguments are not interchangeable:
    // a template that names no kind accepts even a depth format.
    const Case cases[] = {
        {"same RGB", rgb565, rgb565, true},
        {"template size not 32", with(rgb565, [](DDPIXELFORMAT& f) { f.dwSize = 24; }), rgb565, false},
        {"other green mask", rgb565, with(rgb565, [](DDPIXELFORMAT& f) { f.dwGBitMask = 0x3E0; }), false},
        {"other bit count", rgb565, with(rgb565, [](DDPIXELFORMAT& f) { f.dwRGBBitCount = 15; }), false},
        {"alpha mask counts with alpha pixels", argb1555,
         with(argb1555, [](DDPIXELFORMAT& f) { f.dwRGBAlphaBitMask = 0; }), false},
        {"alpha mask ignored without alpha pixels",
         with(rgb565, [](DDPIXELFORMAT& f) { f.dwRGBAlphaBitMask = 0x1234; }), rgb565, true},
        {"RGB template, depth candidate", rgb565, depth16, false},
        {"same depth", depth16, depth16, true},
        {"other depth", depth16, layer::DepthFormat(24), false},
        {"palette", palette, palette, true},
        {"palette template, RGB candidate", palette, rgb565, false},
        {"same FourCC", fourCC, fourCC, true},
        {"other FourCC", fourCC, with(fourCC, [](DDPIXELFORMAT& f) { f.dwFourCC = 0x35545844; }), false},
        {"a template naming no kind matches anything", with(rgb565, [](DDPIXELFORMAT& f) { f.dwFlags = 0; }),
         depth16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Direct3D::PixelFormatMatches(c.templ, c.candidate), c.matches);
    }
}

// ---- driver record queries ----

TEST_F(D3DDriverTest, ModesAreFoundByExactSizeByOtherSizeAndByTemplate) {
    Init(layer::DefaultDirect3DScenario());
    const D3DDriverRecord* driver = list.Driver(0);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->modes.Count(), 3);
    // The lookups return pointers into the record's own mode array, so the comparison is by
    // identity and the result lasts no longer than the record's modes.
    EXPECT_EQ(driver->FindMode(800, 600, 16), &driver->modes[1]);
    EXPECT_EQ(driver->FindMode(800, 600, 8), nullptr);
    // This finds the first mode whose size differs from the one given. For 640 x 480 that is index
    // 1, and for 800 x 600 it is index 0, as the search starts from the front.
    EXPECT_EQ(driver->FindOtherMode(640, 480, 16), &driver->modes[1]);
    EXPECT_EQ(driver->FindOtherMode(800, 600, 16), &driver->modes[0]);
    DDSURFACEDESC2 templ{};
    templ.dwSize = sizeof templ;
    templ.dwFlags = DDSD_HEIGHT;
    templ.dwHeight = 768;
    EXPECT_EQ(driver->FindMatchingMode(templ), &driver->modes[2]);
    // Matching a template is exact. There is no nearest mode here, so a height of 700 does not
    // settle for 768.
    templ.dwHeight = 700;
    EXPECT_EQ(driver->FindMatchingMode(templ), nullptr);
}

TEST_F(D3DDriverTest, DeviceChoiceFallsBackFromTheGuidToHardwareToTheFirst) {
    D3DDriverRecord driver;
    // With no devices there is nothing to fall back on and the choice is null.
    EXPECT_EQ(driver.ChooseDevice(IID_IDirect3DHALDevice), nullptr);

    D3DDEVICEDESC software{};  // no colour model: not a hardware device
    software.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    D3DDEVICEDESC hal16 = layer::CapableDeviceDescription();
    D3DDEVICEDESC hal32 = layer::CapableDeviceDescription();
    hal32.dwDeviceRenderBitDepth = DDBD_32;
    // The records are allocated here and handed over through AddDevice, and the test does not
    // delete them.
    auto* soft = new D3DDeviceRecord();
    soft->Fill(IID_IDirect3DRGBDevice, "Soft", "Soft", software);
    ASSERT_TRUE(driver.AddDevice(soft));
    EXPECT_EQ(driver.ChooseDevice(kAddInGuid), soft);  // no hardware device: the first
    auto* first = new D3DDeviceRecord();
    first->Fill(IID_IDirect3DHALDevice, "Sixteen", "Sixteen", hal16);
    auto* second = new D3DDeviceRecord();
    second->Fill(kOtherGuid, "ThirtyTwo", "ThirtyTwo", hal32);
    ASSERT_TRUE(driver.AddDevice(first));
    ASSERT_TRUE(driver.AddDevice(second));

    EXPECT_EQ(driver.ChooseDevice(kOtherGuid), second);
    EXPECT_EQ(driver.ChooseDevice(IID_IDirect3DRGBDevice), soft);
    EXPECT_EQ(driver.ChooseDevice(kAddInGuid), first);  // unknown GUID: the first hardware device
    // An invalid record is skipped even when its GUID fits, so the choice moves on to the first
    // hardware device. The flag is set again because the table below needs this device.
    second->valid = 0;
    EXPECT_EQ(driver.ChooseDevice(kOtherGuid), first);
    second->valid = 1;

    const D3DModeRecord mode16 = Mode(ModeDesc(640, 480, 16));
    const D3DModeRecord mode32 = Mode(ModeDesc(640, 480, 32));
    const D3DModeRecord mode24 = Mode(ModeDesc(640, 480, 24));
    struct Case {
        GUID wanted;
        const D3DModeRecord* mode;
        D3DDeviceRecord* chosen;
    };
    // The wanted GUID is taken when its device can draw the mode's depth, otherwise the first
    // hardware device that can. For 32 bits and an unknown GUID the 16-bit device is passed over
    // for the second. Unlike the choice without a mode, there is no last resort: no fitting
    // device, or no mode, gives null.
    const Case cases[] = {
        {kOtherGuid, &mode32, second},
        {kOtherGuid, &mode16, first},            // the GUID's device cannot draw 16 bits
        {IID_IDirect3DRGBDevice, &mode32, soft},  // the GUID wins over hardware
        {kAddInGuid, &mode32, second},
        {IID_IDirect3DHALDevice, &mode24, nullptr},
        {IID_IDirect3DHALDevice, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.Data1);
        EXPECT_EQ(driver.ChooseDeviceForMode(c.wanted, c.mode), c.chosen);
    }
}

TEST_F(D3DDriverTest, DesktopSetupNeedsTheDesktopModeAndADeviceForIt) {
    struct Case {
        host::Host::DisplayMode desktop;
        DWORD renderDepths;
        bool found;
    };
    // Each failing row breaks one link: no device for the depth, no such mode size, or a depth
    // that is never listed. The last row offers an 8-bit device, so the missing mode is what stops
    // it.
    const Case cases[] = {
        {{800, 600, 16}, DDBD_16, true},
        {{800, 600, 16}, DDBD_32, false},   // no device draws 16 bits
        {{1280, 1024, 16}, DDBD_16, false},  // not a mode of the driver
        {{800, 600, 8}, DDBD_16 | DDBD_8, false},  // 8-bit modes are never listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.desktop.width << "x" << c.desktop.height << "x" << c.desktop.bitsPerPixel);
        layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
        scenario.desktop = c.desktop;
        scenario.drivers[0].devices[0].hardware.dwDeviceRenderBitDepth = c.renderDepths;
        Init(scenario);
        const D3DDriverRecord* driver = list.Driver(0);
        ASSERT_NE(driver, nullptr);
        // The outputs start as invalid non-null pointers, so finding null after a failure proves
        // that the call wrote them. They must not be dereferenced before that.
        const D3DModeRecord* mode = reinterpret_cast<const D3DModeRecord*>(std::uintptr_t{1});
        D3DDeviceRecord* device = reinterpret_cast<D3DDeviceRecord*>(std::uintptr_t{1});
        EXPECT_EQ(driver->FindDesktopSetup(IID_IDirect3DHALDevice, &mode, &device), c.found);
        if (c.found) {
            EXPECT_EQ(mode, driver->FindMode(800, 600, 16));
            EXPECT_EQ(device, driver->devices[0]);
        } else {
            EXPECT_EQ(mode, nullptr);
            EXPECT_EQ(device, nullptr);
        }
        // Without this the next row's Init would return at once and test the drivers of the
        // previous row.
        list.Release();
        EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);  // the temporary object went
    }
}

TEST_F(D3DDriverTest, TheDirectDrawInterfaceIsMadeOnceAndReleased) {
    Init(TwoDrivers());
    D3DDriverRecord* addIn = list.Driver(1);
    IDirectDraw4* made = addIn->GetDirectDraw();
    ASSERT_NE(made, nullptr);
    // The record keeps the interface and hands out the same pointer, so callers share it and must
    // not release it on their own; ReleaseDirectDraw gives it up.
    EXPECT_EQ(addIn->GetDirectDraw(), made);
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 1);
    // It is the add-in's: its GetCaps has the add-in's capabilities.
    DDCAPS caps{};
    // DirectDraw requires the caller to state the structure size before a capabilities query.
    caps.dwSize = sizeof caps;
    ASSERT_EQ(made->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED, 0u);
    addIn->ReleaseDirectDraw();
    EXPECT_EQ(addIn->directDraw, nullptr);
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);

    // The primary's, held until the list goes.
    ASSERT_NE(list.Driver(0)->GetDirectDraw(), nullptr);
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 1);
    // Releasing the list also frees an interface that was made on demand and never given back
    // explicitly.
    list.Release();
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
    // Without an initialised list none can be made.
    D3DDriverRecord orphan;
    // A record outside an initialised list has no loaded library behind it to create the object
    // with.
    EXPECT_EQ(orphan.GetDirectDraw(), nullptr);
}

TEST_F(D3DDriverTest, FormatListsAreFilledOnFirstUseOnly) {
    Init(TwoDrivers());
    D3DDriverRecord* addIn = list.Driver(1);
    D3DDeviceRecord* hal = addIn->devices[0];
    IDirectDraw4* dd4 = addIn->GetDirectDraw();
    ASSERT_NE(dd4, nullptr);
    void* asked = nullptr;
    ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, &asked), S_OK);
    auto* d3d = static_cast<IDirect3D3*>(asked);

    // Creating the interfaces has already been recorded, so the record is cleared to leave nothing
    // but the enumeration calls for the comparison.
    layer::ClearRecordedDirect3DCalls();
    hal->EnumDepthFormats(d3d);
    hal->EnumDepthFormats(d3d);
    // Two requests lead to one recorded call, so the second was answered from the list filled by
    // the first.
    EXPECT_EQ(layer::RecordedDirect3DCalls(), std::vector<std::string>{"IDirect3D3::EnumZBufferFormats(0x84E63DE0)"});
    ASSERT_EQ(hal->depthFormats.Count(), 2);
    EXPECT_EQ(hal->FindDepthFormat(24), &hal->depthFormats[1]);
    EXPECT_EQ(hal->FindDepthFormat(16), &hal->depthFormats[0]);
    // A depth that the device did not report gives null, not the nearest one.
    EXPECT_EQ(hal->FindDepthFormat(32), nullptr);

    // Texture formats come from a device drawing into a small 3D target.
    ASSERT_EQ(dd4->SetCooperativeLevel(reinterpret_cast<HWND>(std::uintptr_t{0x1234}), DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The target must carry the 3D capability, or Direct3D would not create a device on it.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.dwWidth = desc.dwHeight = 16;
    desc.ddpfPixelFormat = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
    IDirectDrawSurface4* target = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&desc, &target, nullptr), DD_OK);
    IDirect3DDevice3* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), D3D_OK);
    // Cleared again, because making the target and the device has added calls that do not belong
    // to the enumeration.
    layer::ClearRecordedDirect3DCalls();
    hal->EnumTextureFormats(device);
    hal->EnumTextureFormats(device);
    EXPECT_EQ(layer::RecordedDirect3DCalls(), std::vector<std::string>{"IDirect3DDevice3::EnumTextureFormats()"});
    ASSERT_EQ(hal->textureFormats.Count(), 1);
    EXPECT_EQ(hal->textureFormats[0].dwGBitMask, 0x7E0u);
    // The three interfaces obtained here are released here, the device before the target it draws
    // into. The DirectDraw interface belongs to the driver record and goes with the list in
    // TearDown.
    device->Release();
    target->Release();
    d3d->Release();
}

// ---- the real back end under the device manager ----

TEST_F(D3DDriverTest, TheDeviceManagerListsDirect3DRecordsFromTheDriverList) {
    // The fakes are installed for all families first, and then the real Direct3D services are put
    // back over the fake ones. In the other order the fakes would replace them again.
    famtest::InstallFakeBackEnds();
    Direct3D::SetServices(&Direct3D::RealServices());
    famtest::gGlide.boardModes = {{640, 480}};
    SetOpenGLOffered(0);
    layer::Direct3DScenario scenario = TwoDrivers();
    // The mode is appended last but expected first, which shows the sorting. Neither the 32-bit
    // mode added next nor the 8-bit 640 x 480 appears in the expected records.
    scenario.drivers[1].modes.push_back({320, 240, 16});
    scenario.drivers[1].modes.push_back({320, 200, 32});
    layer::ApplyDirect3DScenario(scenario);

    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{7});
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(window);
    ASSERT_NE(manager, nullptr);
    i32 count = 0;
    GFXDeviceDescriptor* records = nullptr;
    manager->EnumerateDevices(&count, &records);
    struct Listed {
        std::string name;
        u32 flags, driverIndex, driverWord;
        std::vector<std::pair<u32, u32>> modes;
        u32 minWidth, maxWidth;
        bool operator==(const Listed&) const = default;
    };
    std::vector<Listed> listed;
    for (i32 i = 0; i < count; ++i) {
        const GFXDeviceDescriptor& r = records[i];
        // The manager lists other device kinds as well, so they are filtered out and the test does
        // not depend on how many there are.
        if (r.type != GFXDevice::kTypeDirect3D) continue;
        Listed l{r.name, r.flags, r.driverIndex, r.driverWord, {}, r.minWidth, r.maxWidth};
        // The modes are copied out as pairs, so they can be compared with the expected list by
        // value and later with the modes of the created device.
        for (i32 m = 0; m < r.modeCount; ++m) l.modes.emplace_back(r.modes[m].width, r.modes[m].height);
        listed.push_back(l);
    }
    // The driver list keeps the spaces in these names, whereas the records have dashes. The
    // smallest and largest widths follow the sorted modes, so the appended 320 x 240 gives the
    // add-in a minimum of 320.
    const std::vector<Listed> expected = {
        {"Direct3D-Primary-Display-Driver", 3, 0, 8u << 20, {{640, 480}, {800, 600}, {1024, 768}}, 640, 1024},
        {"Direct3D-3D-Add-in-Card", 1, 1, 4u << 20, {{320, 240}, {512, 384}, {640, 480}}, 320, 640},
    };
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(listed[i].name, expected[i].name);
        EXPECT_EQ(listed[i].flags, expected[i].flags);
        EXPECT_EQ(listed[i].driverIndex, expected[i].driverIndex);
        EXPECT_EQ(listed[i].driverWord, expected[i].driverWord);
        EXPECT_EQ(listed[i].modes, expected[i].modes);
        EXPECT_EQ(listed[i].minWidth, expected[i].minWidth);
        EXPECT_EQ(listed[i].maxWidth, expected[i].maxWidth);
    }

    // A device on the add-in gets the same modes; its one texture format
    // leaves the texture mungers incomplete, so its surface is refused.
    GFXDevice* device = manager->CreateDevice(GFXDevice::kTypeDirect3D, 1, window, window);
    ASSERT_NE(device, nullptr);
    std::vector<std::pair<u32, u32>> modes;
    for (const GFXDisplayMode& m : device->modes) modes.emplace_back(m.width, m.height);
    EXPECT_EQ(modes, expected[1].modes);
    EXPECT_FALSE(device->Enable(nullptr, 0));
    // The device goes back before the loop below gives up the last reference to the manager that
    // made it.
    manager->DestroyDevice(device);

    while (GFXDeviceManager::ReferenceCount() > 0) GFXDeviceManager::Release();
    famtest::RestoreRealBackEnds();
    // These globals outlast the test and the fixture does not reset them, so they are cleared here
    // to keep later tests independent.
    g_softwareSurfaceTable = nullptr;
    g_softwarePaletteChanged = nullptr;
    ClearCacheNoise();
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
}

}  // namespace
