// The Glide device kind: its record from the board detection, the device's
// fixed modes, its mode changes with their retry, and its lock, flip and
// commands, over a fake Glide back end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/family_fakes.h"
#include "gfx/glide/glidebackend.h"
#include "gfx/glide/glidedevice.h"
#include "gfx/gfxpalette.h"

namespace {

using famtest::FakeSurface;
using famtest::gGlide;
using famtest::Sizes;
using famtest::SizesOf;

// Makes a handle out of a small number so that a test can tell which window reached the back end.
// No window stands behind it, so it is only good for comparing.
win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

// Each test runs against freshly installed fake back ends and owns at most one device, whose
// surfaces are FakeSurface objects that count the calls made on them.
class GlideDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { famtest::InstallFakeBackEnds(); }
    // The order matters: the device goes first, so that its surface is destroyed while the fakes
    // are still installed. The count then catches a surface leaked by any test.
    void TearDown() override {
        device.reset();
        famtest::RestoreRealBackEnds();
        EXPECT_EQ(FakeSurface::alive, 0);
    }
    // The cast is unchecked and holds only because the fakes make the surfaces. Call it afresh
    // after a mode change, since the old surface is destroyed; it gives null while the device has
    // none.
    FakeSurface* Surface() { return static_cast<FakeSurface*>(device->GetSurface()); }
    // An open device (window 2) at 640 x 480.
    void Open(GFXPalette* palette) {
        device.reset(CreateGlideDevice(Window(1), Window(2)));
        // A failed ASSERT here leaves Open only, not the test that called it.
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Enable(palette, 0));
    }

    std::unique_ptr<GFXGlideDevice> device;
};

// Runs detection results through FillGlideRecord. A board alone gives flags 1, and a
// window-capable one adds 2, making 3.
TEST_F(GlideDeviceTest, RecordFollowsTheDetection) {
    struct Case {
        const char* what;
        bool present;
        u8 windowCapable;
        std::string version;
        bool filled;
        u32 flags;
        const char* description;  // null: none
    };
    // Must be at least Glide::kVersionBytes long, or the last case drops into the branch that
    // expects no description.
    const std::string longVersion(200, 'v');
    const Case cases[] = {
        {"no board", false, 0, "", false, 0, nullptr},
        {"full screen only, no version", true, 0, "", true, 1, nullptr},
        {"window-capable with a version", true, 1, "Board 2.4", true, 3, "Board 2.4"},
        {"version longer than its buffer", true, 0, longVersion, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGlide.present = c.present;
        gGlide.windowCapable = c.windowCapable;
        gGlide.version = c.version;
        // Given out of order, so that the sorted list expected below proves something.
        gGlide.boardModes = {{800, 600}, {640, 480}, {640, 400}};
        GFXDeviceDescriptor record{};
        record.name = "before";
        // A marker: 77 must survive a successful fill, which shows that this field is left to the
        // caller.
        record.minWidth = 77;
        ASSERT_EQ(FillGlideRecord(&record), c.filled);
        if (!c.filled) {
            EXPECT_STREQ(record.name, "before");
            continue;
        }
        EXPECT_EQ(record.flags, c.flags);
        EXPECT_EQ(record.type, GFXDevice::kTypeGlide);
        EXPECT_EQ(record.driverIndex, 0u);
        EXPECT_STREQ(record.name, "Glide");
        EXPECT_EQ(record.minWidth, 77u);
        // The text is cut to kVersionBytes - 1 characters, leaving room for the terminating zero.
        if (c.version.size() >= Glide::kVersionBytes) {
            ASSERT_NE(record.description, nullptr);
            EXPECT_EQ(std::string(record.description), c.version.substr(0, Glide::kVersionBytes - 1));
        } else if (c.description == nullptr) {
            EXPECT_EQ(record.description, nullptr);
        } else {
            EXPECT_STREQ(record.description, c.description);
        }
        // Sorted, and listed once however often the devices are enumerated.
        const Sizes expected{{640, 400}, {640, 480}, {800, 600}};
        EXPECT_EQ(SizesOf(record.modes, record.modeCount), expected);
        // Filling the same record again must still give three modes, not six.
        ASSERT_TRUE(FillGlideRecord(&record));
        EXPECT_EQ(SizesOf(record.modes, record.modeCount), expected);
    }
    famtest::RemoveFakeBackEnds();
    GFXDeviceDescriptor record{};
    EXPECT_FALSE(FillGlideRecord(&record));
}

TEST_F(GlideDeviceTest, ClosedDeviceOffersTheFixedModesAndRecordsTheNearest) {
    device.reset(CreateGlideDevice(Window(1), Window(2)));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceType(), GFXDevice::kTypeGlide);
    const Sizes fixed{{512, 384}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
    EXPECT_EQ(SizesOf(device->modes.Data(), device->modes.Count()), fixed);

    // The size is both input and output: 700 x 500 is nearer to 640 x 480 (60 and 20 away) than to
    // 800 x 600 (100 and 100 away), and the chosen mode is written back.
    GFXSize size{700, 500};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(device->width, 640);
    EXPECT_EQ(device->height, 480);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    // While closed, the device only notes the size; no surface is asked for until Enable.
    EXPECT_TRUE(gGlide.requests.empty());
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_EQ(device->GetModeFlag(), 0);
}

TEST_F(GlideDeviceTest, ModeChangesReplaceTheSurfaceKeepingPaletteAndGamma) {
    GFXPalette palette;
    device.reset(CreateGlideDevice(Window(1), Window(2)));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->SetFullScreen(true));
    ASSERT_TRUE(device->Enable(&palette, 0));
    EXPECT_EQ(device->enabled, 1);
    ASSERT_EQ(gGlide.requests.size(), 1u);
    // The request names the second window given to CreateGlideDevice, and carries the full-screen
    // choice made before Enable.
    EXPECT_EQ(gGlide.requests[0], (famtest::SurfaceRequest{Window(2), 640, 480, true, -1}));
    EXPECT_EQ(Surface()->palette, &palette);
    EXPECT_EQ(Surface()->paletteFirst, 0);
    EXPECT_EQ(Surface()->paletteCount, 256);
    EXPECT_EQ(Surface()->refreshes, 0);  // no gamma to carry over yet

    // Set directly on the old surface, so the new one can have 1.7 only if the device carries it
    // over.
    Surface()->gamma = 1.7f;
    GFXSize size{1000, 700};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 768);
    // One alive means the old surface was destroyed when the new one took its place.
    EXPECT_EQ(FakeSurface::alive, 1);
    EXPECT_EQ(Surface()->width, 1024);
    EXPECT_EQ(device->width, 1024);
    EXPECT_EQ(Surface()->palette, &palette);
    EXPECT_FLOAT_EQ(Surface()->gamma, 1.7f);
    EXPECT_EQ(Surface()->refreshes, 1);

    device->Disable();
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_EQ(FakeSurface::alive, 0);
}

TEST_F(GlideDeviceTest, FailedSurfaceRetriesOnceAtThePreviousSize) {
    Open(nullptr);
    // Drops the request made by Open, so that the counts below cover SetResolution alone.
    gGlide.requests.clear();
    gGlide.refused = {{800, 600}};
    GFXSize size{800, 600};
    // True means that a surface exists, not that the wanted size was granted; the caller learns
    // the real size, 640 x 480, from the argument.
    EXPECT_TRUE(device->SetResolution(&size));
    ASSERT_EQ(gGlide.requests.size(), 2u);
    EXPECT_EQ(gGlide.requests[0].width, 800);
    EXPECT_EQ(gGlide.requests[1].width, 640);
    EXPECT_EQ(gGlide.requests[1].height, 480);
    EXPECT_EQ(device->width, 640);
    EXPECT_EQ(size.width, 640);
    ASSERT_NE(Surface(), nullptr);

    // Both sizes refused: no surface, false, and the device is closed rather
    // than open without a surface; it opens again once a surface can be made.
    gGlide.requests.clear();
    gGlide.refused = {{800, 600}, {640, 480}};
    size = GFXSize{800, 600};
    EXPECT_FALSE(device->SetResolution(&size));
    // One try at the new size and one at the previous size, then the device gives up.
    EXPECT_EQ(gGlide.requests.size(), 2u);
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(FakeSurface::alive, 0);
    gGlide.refused.clear();
    EXPECT_TRUE(device->Enable(nullptr, 0));
    EXPECT_NE(Surface(), nullptr);
    gGlide.refused = {{800, 600}, {640, 480}};

    // Opening where every surface fails leaves the device closed.
    device.reset(CreateGlideDevice(Window(1), Window(2)));
    // A new device starts at 640 x 480, which is among the refused sizes.
    EXPECT_FALSE(device->Enable(nullptr, 0));
    EXPECT_EQ(device->enabled, 0);
}

TEST_F(GlideDeviceTest, LockLocksOnlyOnTheFirstCallAndUnlockDoesNothing) {
    device.reset(CreateGlideDevice(Window(1), Window(2)));
    device->Lock(0);  // no surface: nothing
    device->Unlock();
    device->Flip(nullptr);
    ASSERT_TRUE(device->Enable(nullptr, 0));
    device->Lock(3);
    device->Lock(3);
    // The second Lock raises lockCount to 2 without reaching the surface's own lock again.
    EXPECT_EQ(Surface()->locks, 1);
    EXPECT_EQ(Surface()->lastSelector, 3u);
    EXPECT_EQ(Surface()->lockCount, 2u);
    device->Unlock();
    device->Unlock();
    EXPECT_EQ(Surface()->unlocks, 0);
    // Unlock leaves the count alone too, so it does not fall back to 0 between frames.
    EXPECT_EQ(Surface()->lockCount, 2u);

    const GFXRect area{0, 0, 10, 10};
    device->Flip(&area);
    EXPECT_EQ(Surface()->flips, 1);
    EXPECT_EQ(Surface()->optionFlips, 0);
}

TEST_F(GlideDeviceTest, CommandsFlushTheCacheAndToggleIdle) {
    Open(nullptr);
    // The setting belongs to Glide as a whole, not to the device, so the test compares with the
    // starting value and toggles twice to put it back.
    const u8 idle = Glide::IdleSetting();
    const char* flush[] = {"flushCache"};
    const char* idleCommand[] = {"idle"};
    const char* unknown[] = {"bilinear"};
    device->Command(1, flush);
    EXPECT_EQ(Surface()->flushes, 1);
    device->Command(1, idleCommand);
    EXPECT_NE(Glide::IdleSetting(), idle);
    device->Command(1, idleCommand);
    EXPECT_EQ(Glide::IdleSetting(), idle);
    device->Command(1, unknown);
    // With a count of 0 nothing runs, even though the array holds a valid command; flushes
    // therefore stays at 1.
    device->Command(0, flush);
    EXPECT_EQ(Surface()->flushes, 1);
    EXPECT_EQ(Surface()->toggles, 0);
}

// Destroying the device without calling Disable must still release its surface.
TEST_F(GlideDeviceTest, DestroyingAnOpenDeviceClosesIt) {
    Open(nullptr);
    EXPECT_EQ(FakeSurface::alive, 1);
    device.reset();
    EXPECT_EQ(FakeSurface::alive, 0);
}

}  // namespace
