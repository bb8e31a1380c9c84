// The Direct3D device kind: start-up and shut-down, the records of the
// drivers (bounded, with their "Direct3D-" names), the device's mode changes
// over display modes and surfaces with their failures, and its flip, lock and
// commands, over a fake Direct3D back end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/direct3d/d3dbackend.h"
#include "gfx/direct3d/d3ddevice.h"
#include "gfx/family_fakes.h"
#include "gfx/gfxpalette.h"

namespace {

using famtest::FakeDriver;
using famtest::FakeSurface;
using famtest::gD3D;
using famtest::Sizes;
using famtest::SizesOf;
using ModeCall = famtest::FakeD3D::ModeCall;

// The number serves as an identity: the tests compare handles made this way and never look behind
// them, so 1, 2 and 9 tell the creation windows and the start-up window apart.
win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

FakeDriver Driver(std::string description, Sizes modes, bool qualifies = true, u32 flags = 1, u32 word = 0) {
    FakeDriver d;
    d.description = std::move(description);
    d.modes = std::move(modes);
    d.qualifies = qualifies;
    d.flags = flags;
    d.driverWord = word;
    return d;
}

// Each test starts with one qualifying driver whose modes are out of order, so a sorted result has
// to come from the code under test.
class D3DDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        famtest::InstallFakeBackEnds();
        gD3D.drivers = {Driver("Primary Display Driver", {{800, 600}, {640, 480}, {1024, 768}})};
    }
    void TearDown() override {
        // The device goes first, because it may still hold a surface and a display mode that have
        // to be given back while the fakes are installed. The count of live surfaces is read last,
        // when nothing should hold one.
        device.reset();
        D3DDeviceShutdown();
        famtest::RestoreRealBackEnds();
        EXPECT_EQ(FakeSurface::alive, 0);
    }
    // The cast is unchecked and holds only while the fake back end makes the surfaces. A closed
    // device gives null, so call this after a successful Enable.
    FakeSurface* Surface() { return static_cast<FakeSurface*>(device->GetSurface()); }
    // Two different windows are passed so that a test can see which one reaches the surface
    // request. The new device is built before reset destroys the former one, and a failed
    // assertion leaves Make but not the calling test.
    void Make(u32 driver = 0) {
        device.reset(CreateD3DDevice(Window(1), Window(2), driver));
        ASSERT_NE(device, nullptr);
    }

    std::unique_ptr<GFXD3DDevice> device;
};

TEST_F(D3DDeviceTest, StartupAndShutdownFollowTheBackEnd) {
    D3DDeviceStartup(Window(9));
    EXPECT_TRUE(D3DDeviceAvailable());
    EXPECT_EQ(gD3D.startupWindow, Window(9));
    D3DDeviceShutdown();
    EXPECT_FALSE(D3DDeviceAvailable());
    // A second shut-down in a row must not reach the back end, so the count below stays at 1.
    D3DDeviceShutdown();
    EXPECT_EQ(gD3D.shutdowns, 1);

    // A failed start-up is never shut down and lists nothing.
    gD3D.startupResult = false;
    D3DDeviceStartup(Window(9));
    EXPECT_FALSE(D3DDeviceAvailable());
    GFXDeviceDescriptor records[2]{};
    // The fake still holds a qualifying driver here, so the zero comes from the failed start-up
    // and not from an empty list.
    EXPECT_EQ(FillD3DRecords(records, 2), 0);
    D3DDeviceShutdown();
    EXPECT_EQ(gD3D.shutdowns, 1);
}

TEST_F(D3DDeviceTest, RecordsOnePerQualifyingDriverWithSortedModesAndNames) {
    gD3D.drivers = {
        Driver("Primary Display Driver", {{800, 600}, {640, 480}, {1024, 768}}, true, 3, 4u << 20),
        Driver("Software Emulation", {{640, 480}}, false),
        Driver("Second  Board", {{1024, 768}, {512, 384}}, true, 1, 8u << 20),
    };
    D3DDeviceStartup(Window(9));
    GFXDeviceDescriptor records[4]{};
    // A value other than zero is planted to prove that filling a record clears this field. The
    // sentinel in records[2] likewise shows that nothing past the second record is written.
    records[0].reserved = 55;
    records[2].name = "sentinel";
    ASSERT_EQ(FillD3DRecords(records, 4), 2);

    EXPECT_STREQ(records[0].name, "Direct3D-Primary-Display-Driver");
    EXPECT_EQ(records[0].flags, 3u);
    EXPECT_EQ(records[0].type, GFXDevice::kTypeDirect3D);
    EXPECT_EQ(records[0].driverIndex, 0u);
    EXPECT_EQ(records[0].reserved, 0u);
    EXPECT_EQ(records[0].driverWord, 4u << 20);
    EXPECT_EQ(SizesOf(records[0].modes, records[0].modeCount), (Sizes{{640, 480}, {800, 600}, {1024, 768}}));
    EXPECT_EQ(records[0].minWidth, 640u);
    EXPECT_EQ(records[0].minHeight, 480u);
    EXPECT_EQ(records[0].maxWidth, 1024u);
    EXPECT_EQ(records[0].maxHeight, 768u);

    // The driver that does not qualify leaves no gap.
    EXPECT_STREQ(records[1].name, "Direct3D-Second--Board");
    // The index is the driver's place in the back end's list, not in the records: record 1
    // describes driver 2, and that is the number to hand back when making a device.
    EXPECT_EQ(records[1].driverIndex, 2u);
    EXPECT_EQ(records[1].minWidth, 512u);
    EXPECT_EQ(records[1].maxHeight, 768u);
    EXPECT_STREQ(records[2].name, "sentinel");
}

TEST_F(D3DDeviceTest, RecordsStopAtTheCapacityAndNamesAreCut) {
    // Six drivers join the one from SetUp, and the first is then replaced, which gives seven
    // candidates for a capacity of three.
    for (int i = 0; i < 6; ++i) gD3D.drivers.push_back(Driver("Board " + std::to_string(i), {{640, 480}}));
    gD3D.drivers[0] = Driver(std::string(300, 'd'), {{640, 480}});
    D3DDeviceStartup(Window(9));
    GFXDeviceDescriptor records[5]{};
    records[3].name = "sentinel";
    EXPECT_EQ(FillD3DRecords(records, 3), 3);
    EXPECT_STREQ(records[3].name, "sentinel");
    // The prefix has 9 characters, so kNameBytes - 10 letters bring the name to kNameBytes - 1 and
    // leave one byte for the terminator.
    EXPECT_EQ(std::string(records[0].name), "Direct3D-" + std::string(Direct3D::kNameBytes - 10, 'd'));
    EXPECT_STREQ(records[2].name, "Direct3D-Board-1");
    EXPECT_EQ(FillD3DRecords(records, 0), 0);
    EXPECT_EQ(FillD3DRecords(records, -1), 0);
}

TEST_F(D3DDeviceTest, OpeningSetsTheDisplayModeThenMakesTheSurface) {
    D3DDeviceStartup(Window(9));
    // The driver is added after start-up and is still found by Make(1), so the modes are read when
    // the device is made.
    gD3D.drivers.push_back(Driver("Other", {{1024, 768}, {320, 240}}));
    Make(1);
    EXPECT_EQ(SizesOf(device->modes.Data(), device->modes.Count()), (Sizes{{320, 240}, {1024, 768}}));
    EXPECT_EQ(device->GetDeviceType(), GFXDevice::kTypeDirect3D);
    EXPECT_TRUE(device->SetFullScreen(true));

    GFXPalette palette;
    // The opening size of 640 x 480 is not among the modes. 320 x 240 is off by 320 and 240, 1024
    // x 768 by 384 and 288, so the smaller mode is taken.
    ASSERT_TRUE(device->Enable(&palette, 0));
    EXPECT_EQ(device->enabled, 1);
    EXPECT_EQ(device->displayModeSet, 1);
    // The current 640 x 480 goes to its nearest mode.
    EXPECT_EQ(gD3D.modeCalls, (std::vector<ModeCall>{{1, 320, 240, 16, true}}));
    ASSERT_EQ(gD3D.requests.size(), 1u);
    EXPECT_EQ(gD3D.requests[0].window, Window(2));
    EXPECT_EQ(gD3D.requests[0].driver, 1);
    EXPECT_EQ(device->width, 320);
    EXPECT_EQ(Surface()->palette, &palette);

    // The same size again changes nothing.
    GFXSize size{330, 250};
    // 330 x 250 resolves to 320 x 240, which is already set, so the comparison must be made after
    // the nearest mode is found and not on the size asked for.
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(gD3D.modeCalls.size(), 1u);

    // Another size replaces the surface, keeping palette and gamma.
    Surface()->gamma = 2.0f;
    size = GFXSize{1000, 700};
    EXPECT_TRUE(device->SetResolution(&size));
    // The chosen mode is written back into the caller's size: 1000 x 700 comes back as 1024 x 768.
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(device->height, 768);
    EXPECT_EQ(gD3D.modeCalls.back(), (ModeCall{1, 1024, 768, 16, true}));
    EXPECT_EQ(FakeSurface::alive, 1);
    EXPECT_EQ(Surface()->palette, &palette);
    EXPECT_FLOAT_EQ(Surface()->gamma, 2.0f);
    EXPECT_EQ(Surface()->refreshes, 1);

    device->Disable();
    EXPECT_EQ(gD3D.restores, (std::vector<i32>{1}));
    EXPECT_EQ(device->displayModeSet, 0);
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(FakeSurface::alive, 0);
}

TEST_F(D3DDeviceTest, FailedDisplayModeOrSurfaceDisablesTheDevice) {
    struct Case {
        const char* what;
        bool modeResult, surfaceResult;
        size_t surfaceRequests;
        std::vector<i32> restores;
    };
    // A refused mode stops the opening before a surface is asked for and leaves nothing to
    // restore. A refused surface comes after the mode was set, so driver 0 gets one restore.
    const Case cases[] = {
        {"display mode refused", false, true, 0, {}},
        {"surface refused", true, false, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gD3D.requests.clear();
        gD3D.restores.clear();
        gD3D.displayModeResult = c.modeResult;
        gD3D.surfaceResult = c.surfaceResult;
        Make();
        EXPECT_FALSE(device->Enable(nullptr, 0));
        EXPECT_EQ(device->enabled, 0);
        EXPECT_EQ(device->displayModeSet, 0);
        EXPECT_EQ(device->GetSurface(), nullptr);
        EXPECT_EQ(gD3D.requests.size(), c.surfaceRequests);
        EXPECT_EQ(gD3D.restores, c.restores);
    }
}

// A second display change that fails after a first one succeeded: the device
// closes and still puts the first display mode back.
TEST_F(D3DDeviceTest, AFailedSecondDisplayChangeStillRestoresTheFirst) {
    struct Case {
        const char* what;
        bool modeResult, surfaceResult;
    };
    const Case cases[] = {{"display mode refused", false, true}, {"surface refused", true, false}};
    D3DDeviceStartup(Window(9));
    gD3D.drivers.push_back(Driver("Other", {{1024, 768}, {640, 480}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(1);
        // Cleared after Make, which destroys the device of the previous pass, so that the list
        // holds restores of this pass alone.
        gD3D.restores.clear();
        ASSERT_TRUE(device->Enable(nullptr, 0));
        gD3D.displayModeResult = c.modeResult;
        gD3D.surfaceResult = c.surfaceResult;
        GFXSize size{1024, 768};
        EXPECT_FALSE(device->SetResolution(&size));
        EXPECT_EQ(device->enabled, 0);
        EXPECT_EQ(device->GetSurface(), nullptr);
        // Exactly one restore is expected in both cases, whether the second mode was refused or
        // was set before its surface failed.
        EXPECT_EQ(gD3D.restores, (std::vector<i32>{1}));
        EXPECT_EQ(device->displayModeSet, 0);
        // The next pass opens its device before it injects a failure, so both results must succeed
        // again by then.
        gD3D.displayModeResult = gD3D.surfaceResult = true;
    }
}

// A closed device takes the size for its opening and nothing else: no display
// mode, no surface (which nothing would take back when it is destroyed).
TEST_F(D3DDeviceTest, SetResolutionOnAClosedDeviceOnlyRecordsTheNearestMode) {
    D3DDeviceStartup(Window(9));
    gD3D.drivers.push_back(Driver("Other", {{1024, 768}, {640, 480}}));
    Make(1);
    GFXSize size{1000, 700};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(device->width, 1024);
    EXPECT_EQ(device->height, 768);
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_TRUE(gD3D.modeCalls.empty());
    EXPECT_TRUE(gD3D.requests.empty());
    ASSERT_TRUE(device->Enable(nullptr, 0));
    // The opening uses the recorded 1024 x 768 instead of the starting 640 x 480. The last field
    // is false because SetFullScreen(true) was not called here.
    EXPECT_EQ(gD3D.modeCalls, (std::vector<ModeCall>{{1, 1024, 768, 16, false}}));
}

TEST_F(D3DDeviceTest, FlipLockAndCommands) {
    Make();
    const char* flush[] = {"flushCache"};
    device->Command(1, flush);  // no surface: nothing
    device->Flip(nullptr);
    device->Lock(0);
    device->Unlock();
    ASSERT_TRUE(device->Enable(nullptr, 0));

    const GFXRect area{1, 2, 3, 4};
    EXPECT_FALSE(device->SetFullScreen(false));
    device->Flip(&area);
    EXPECT_EQ(Surface()->optionFlips, 1);
    EXPECT_EQ(Surface()->lastArea, &area);
    // Flip reads this field on each call: at 0 the area went to the surface's option flip, at 1 it
    // goes to the plain flip.
    device->fullScreen = 1;
    device->Flip(&area);
    EXPECT_EQ(Surface()->flips, 1);

    // The selector does not pass through, as the surface sees 0 for the 5. A second Lock while
    // locked, and a second Unlock while unlocked, stop at the device.
    device->Lock(5);
    EXPECT_EQ(Surface()->lastSelector, 0u);
    device->Lock(5);
    EXPECT_EQ(Surface()->locks, 1);
    device->Unlock();
    device->Unlock();
    EXPECT_EQ(Surface()->unlocks, 1);

    const char* lightMaps[] = {"lightMaps"};
    const char* unknown[] = {"idle"};
    device->Command(1, flush);
    device->Command(1, lightMaps);
    device->Command(1, unknown);
    // With a count of 0 the argument array must not be read, so the light maps are toggled once in
    // all.
    device->Command(0, lightMaps);
    EXPECT_EQ(Surface()->flushes, 1);
    EXPECT_EQ(Surface()->toggles, 1);
}

}  // namespace
