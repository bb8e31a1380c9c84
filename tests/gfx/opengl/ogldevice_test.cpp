// The OpenGL device kind: its record (renderer name, bounded names, display
// modes), one device at a time, the device's mode changes, lock and
// commands, over a fake OpenGL back end and the headless host's modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/family_fakes.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglbackend.h"
#include "gfx/opengl/ogldevice.h"
#include "platform/host/host_headless.h"

namespace {

using famtest::FakeSurface;
using famtest::gOpenGL;
using famtest::Sizes;
using famtest::SizesOf;

// Makes a handle out of a plain number, and no window is created for it. Different numbers let a
// test tell which of the device's two handles was used: ModeChanges finds Window(2), the second
// one, in the surface request.
win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

// Each test starts with the fakes installed and the device kind started, but with no device: a
// test calls Make for one, and Enable before it looks at a surface.
class OGLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::host::Headless().ResetDisplay();
        famtest::InstallFakeBackEnds();
        // Runs after the fakes are in place, because startup asks the installed back end whether
        // OpenGL is there; a test that changes that answer has to call it again.
        OGLDeviceStartup();
    }
    void TearDown() override {
        // The device goes first, while the kind and the fake back end that made its surface are
        // still there; the count of living surfaces at the end then shows a leak.
        device.reset();
        OGLDeviceShutdown();
        famtest::RestoreRealBackEnds();
        win::host::Headless().ResetDisplay();
        EXPECT_EQ(FakeSurface::alive, 0);
    }
    // The cast is unchecked and the result is null while the device has no surface, so it is for
    // use after a successful Enable only.
    FakeSurface* Surface() { return static_cast<FakeSurface*>(device->GetSurface()); }
    void Make() {
        // The new device is created before reset deletes the old one. With a device still alive
        // the creation answers null, so a test must drop its device before calling Make again.
        device.reset(CreateOGLDevice(Window(1), Window(2)));
        ASSERT_NE(device, nullptr);
    }

    std::unique_ptr<OGLDevice> device;
};

TEST_F(OGLDeviceTest, RecordNamesTheRendererAndListsSixteenBitModes) {
    // The list holds a case for each rule: 8-bit and 32-bit entries are dropped, 640 x 480 at 16
    // bits comes twice but is listed once, 512 x 384, 1280 x 1024 and 1024 x 800 are left out, and
    // 1024 x 768, given first, ends up last.
    win::host::Headless().SetDisplayModes({{1024, 768, 16},
                                           {640, 480, 16},
                                           {800, 600, 8},
                                           {800, 600, 16},
                                           {640, 480, 16},
                                           {512, 384, 16},
                                           {1280, 1024, 16},
                                           {1024, 800, 16},
                                           {640, 480, 32}});
    GFXDeviceDescriptor record{};
    // A marker value: it must still be there afterwards, since filling the record leaves this
    // field alone.
    record.maxWidth = 77;
    ASSERT_TRUE(FillOGLRecord(&record));
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.type, GFXDevice::kTypeOpenGL);
    EXPECT_EQ(record.driverIndex, 0u);
    EXPECT_STREQ(record.name, "OpenGL-Fake Rasteriser @16 Bits");
    EXPECT_STREQ(record.description, "Fake Rasteriser @16 Bits");
    EXPECT_EQ(record.maxWidth, 77u);
    const Sizes expected{{640, 480}, {800, 600}, {1024, 768}};
    EXPECT_EQ(SizesOf(record.modes, record.modeCount), expected);

    // Probed once; the modes are listed afresh, not twice.
    gOpenGL.renderer = "Another";
    ASSERT_TRUE(FillOGLRecord(&record));
    EXPECT_EQ(gOpenGL.probes, 1);
    EXPECT_STREQ(record.description, "Fake Rasteriser @16 Bits");
    EXPECT_EQ(SizesOf(record.modes, record.modeCount), expected);

    // A device starts with the record's list.
    Make();
    EXPECT_EQ(SizesOf(device->modes.Data(), device->modes.Count()), expected);
}

TEST_F(OGLDeviceTest, RendererWithoutStringOrLongerThanTheBuffer) {
    struct Case {
        const char* what;
        std::string renderer;  // "-": the probe answers none
        std::string description;
    };
    const std::string huge(300, 'r');
    // Room is kept for the terminating zero. The huge name fills the buffer by itself and loses
    // the whole suffix; a name of kRendererBytes - 4 characters leaves room for three more, so "
    // @16 Bits" is cut to " @1".
    const Case cases[] = {
        {"no renderer string", "-", "Generic @16 Bits"},
        {"a string longer than the buffer", huge, huge.substr(0, OpenGL::kRendererBytes - 1)},
        {"a string that leaves no room for the bits", std::string(OpenGL::kRendererBytes - 4, 's'),
         std::string(OpenGL::kRendererBytes - 4, 's') + " @1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenGL::SetServices(&famtest::kOpenGLServices);  // probe again
        gOpenGL.renderer = c.renderer == "-" ? nullptr : c.renderer.c_str();
        GFXDeviceDescriptor record{};
        ASSERT_TRUE(FillOGLRecord(&record));
        EXPECT_EQ(std::string(record.description), c.description);
        // The prefix takes seven characters of the name's own, separate limit, so the name can
        // lose more of the renderer's text than the description does.
        EXPECT_EQ(std::string(record.name), ("OpenGL-" + c.description).substr(0, kOGLNameBytes - 1));
    }
}

TEST_F(OGLDeviceTest, KindWithoutOpenGLOffersNoRecord) {
    gOpenGL.startupResult = false;
    // SetUp has already started the kind with OpenGL present; only a fresh startup sees the
    // changed answer.
    OGLDeviceStartup();
    GFXDeviceDescriptor record{};
    EXPECT_FALSE(FillOGLRecord(&record));
    OGLDeviceStartup();  // OpenGL::Startup false again
    famtest::RemoveFakeBackEnds();
    OGLDeviceStartup();
    EXPECT_FALSE(FillOGLRecord(&record));
    EXPECT_EQ(gOpenGL.probes, 0);
}

TEST_F(OGLDeviceTest, OneDeviceAtATime) {
    Make();
    EXPECT_TRUE(OGLDeviceExists());
    EXPECT_EQ(CreateOGLDevice(Window(1), Window(2)), nullptr);
    GFXDeviceDescriptor record{};
    // While a device exists the kind also withholds its record, not just a second device.
    EXPECT_FALSE(FillOGLRecord(&record));
    device.reset();
    EXPECT_FALSE(OGLDeviceExists());
    EXPECT_TRUE(FillOGLRecord(&record));
    Make();
}

TEST_F(OGLDeviceTest, ModeChanges) {
    Make();
    EXPECT_EQ(device->GetDeviceType(), GFXDevice::kTypeOpenGL);
    // Closed: the size is kept as asked, and the answer is false.
    GFXSize size{700, 500};
    EXPECT_FALSE(device->SetResolution(&size));
    EXPECT_EQ(device->width, 700);
    EXPECT_EQ(device->height, 500);
    EXPECT_TRUE(gOpenGL.requests.empty());

    EXPECT_TRUE(device->SetFullScreen(true));
    GFXPalette palette;
    ASSERT_TRUE(device->Enable(&palette, 0));
    ASSERT_EQ(gOpenGL.requests.size(), 1u);
    // The request joins what was set while closed: the kept size of 700 x 500 and the full-screen
    // flag.
    EXPECT_EQ(gOpenGL.requests[0], (famtest::SurfaceRequest{Window(2), 700, 500, true, -1}));
    EXPECT_EQ(Surface()->palette, &palette);
    EXPECT_EQ(Surface()->paletteCount, 256);

    // The same size keeps the surface (its palette set again).
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(gOpenGL.requests.size(), 1u);
    // One set comes from Enable, the other from the repeated SetResolution.
    EXPECT_EQ(Surface()->paletteSets, 2);

    // Another size replaces it and carries the palette over.
    size = GFXSize{800, 600};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(FakeSurface::alive, 1);
    EXPECT_EQ(Surface()->width, 800);
    EXPECT_EQ(Surface()->palette, &palette);
    EXPECT_EQ(device->width, 800);

    // A surface that cannot be made: false, the device keeps its size and is
    // closed rather than open without a surface.
    gOpenGL.surfaceResult = false;
    size = GFXSize{1024, 768};
    EXPECT_FALSE(device->SetResolution(&size));
    EXPECT_EQ(device->GetSurface(), nullptr);
    // Still the last size that worked, unlike the closed device above, which took over the size it
    // was asked for.
    EXPECT_EQ(device->width, 800);
    EXPECT_EQ(device->enabled, 0);
    EXPECT_FALSE(device->Enable(&palette, 0));
    EXPECT_EQ(device->enabled, 0);
    EXPECT_FALSE(device->SetFullScreen(false));
}

TEST_F(OGLDeviceTest, LockFlipAndCommands) {
    Make();
    ASSERT_TRUE(device->Enable(nullptr, 0));
    device->Lock(4);
    device->Lock(4);
    device->Unlock();
    // Locks nest: two Lock calls reach the surface as one, and only the Unlock that matches the
    // first is passed on.
    EXPECT_EQ(Surface()->locks, 1);
    EXPECT_EQ(Surface()->lastSelector, 4u);
    EXPECT_EQ(Surface()->unlocks, 0);
    device->Unlock();
    EXPECT_EQ(Surface()->unlocks, 1);
    device->Flip(nullptr);
    EXPECT_EQ(Surface()->flips, 1);

    const char* flush[] = {"flushCache"};
    const char* bilinear[] = {"bilinear"};
    const char* unknown[] = {"lightMaps"};
    // With a count of 0 the word in the array must not be read, so nothing is flushed.
    device->Command(0, flush);
    EXPECT_EQ(Surface()->flushes, 0);
    device->Command(1, flush);
    device->Command(1, bilinear);
    // An unknown word is ignored: both counters below stay at the one call each that the known
    // words made.
    device->Command(1, unknown);
    EXPECT_EQ(Surface()->flushes, 1);
    EXPECT_EQ(Surface()->toggles, 1);

    device.reset();  // open: closed on the way out
    EXPECT_EQ(FakeSurface::alive, 0);
}

}  // namespace
