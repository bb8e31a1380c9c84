// The software display device: its kind (DirectDraw, the enumeration record
// and its mode list, the cache noise), the device's mode changes in a window
// and full screen through the surface creators, flips, locks and commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/fake_surface.h"
#include "gfx/gfxpalette.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfx/surface.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/userdirs.h"

namespace {

using Mode = win::host::Host::DisplayMode;

// Makes a handle that can be told apart by its number. The surface creators and placement fakes
// below only record it or ignore it, so no window has to exist behind it.
win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

using gfxtest::FakeSurface;

// One call of a surface creator. The full-screen creator is given no window, attach value or
// depth, so its records hold null, 0 and 8 there.
struct Request {
    bool fullScreen;
    i32 width, height;
    win::HWND window;
    u32 attach;
    i32 depth;
};
// Calls in the order they came, refused ones included, so back() is the latest attempt and not
// necessarily a surface that exists.
std::vector<Request> gRequests;
// Sizes the creators refuse.
std::vector<GFXSize> gRefused;

// Matches width and height exactly; both creators ask it, so one entry blocks a size in a window
// and full screen alike.
bool Refused(i32 w, i32 h) {
    for (const GFXSize& r : gRefused)
        if (r.width == w && r.height == h) return true;
    return false;
}

// Stands in for the window creator: true with a new surface in *out, or false with *out null. The
// caller owns the surface, and TearDown's count of live surfaces shows whether it was released.
// The origin has to be given and be (0, 0).
bool MakeWindowSurface(GFXSurface** out, u32 attach, i32 w, i32 h, win::HWND window, const GFXPoint* origin, i32 depth) {
    // Recorded before the size is judged, so a failed attempt can be seen too.
    gRequests.push_back({false, w, h, window, attach, depth});
    EXPECT_TRUE(origin != nullptr && origin->x == 0 && origin->y == 0);
    *out = Refused(w, h) ? nullptr : new FakeSurface(w, h, GFXSurface::kKindWindowDIB, 8, &gSoftwareRasterTable);
    return *out != nullptr;
}

bool MakeFullScreenSurface(GFXSurface** out, i32 w, i32 h) {
    gRequests.push_back({true, w, h, nullptr, 0, 8});
    *out = Refused(w, h) ? nullptr : new FakeSurface(w, h, GFXSurface::kKindDirectDraw, 8, &gSoftwareRasterTable);
    return *out != nullptr;
}

// Window manager fakes for the placement of the drawing window.
struct Placement {
    i32 x, y, w, h;
    bool topMost;
};
std::vector<Placement> gPlacements;
class RecordedPlacement final : public GFXWindowPlacement {
public:
    // The fixed rectangle gives the restore something to be checked against: left 10 and right 110
    // must come back as x 10 and width 110 - 10 = 100.
    bool GetWindowRect(win::HWND, GFXRect* out) override {
        *out = GFXRect{10, 20, 110, 220};
        return true;
    }
    // Reports success without writing the rectangle, so callers keep the values they passed in.
    bool FrameClientRect(win::HWND, GFXRect*) override { return true; }
    bool PlaceWindow(win::HWND, i32 x, i32 y, i32 w, i32 h, bool topMost) override {
        gPlacements.push_back({x, y, w, h, topMost});
        return true;
    }
} gRecordedPlacement;

// Registers the DirectDraw module and the fake creators but leaves SoftwareDeviceStartup to each
// test, so that a test can first set the display modes or take the module away.
class SoftDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::host::Headless().ResetDisplay();
        win::layer::RegisterDirectDrawModule();
        SetSoftwareSurfaceCreators(MakeWindowSurface, MakeFullScreenSurface);
        gRequests.clear();
        gRefused.clear();
        gPlacements.clear();
        // The counter is shared by all fake surfaces; starting at zero makes the balance in
        // TearDown that of this test alone.
        FakeSurface::alive = 0;
    }
    // Runs after the test body's local devices are gone, so a surface still alive here was leaked.
    // Shutdown comes before the module is unregistered and before the DirectDraw objects are
    // counted.
    void TearDown() override {
        SoftwareDeviceShutdown();
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        win::layer::UnregisterModule("ddraw.dll");
        win::host::Headless().ResetDisplay();
        // These globals outlive the test; cleared, they cannot hand the software table to whatever
        // runs next in the same process.
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        ClearCacheNoise();
        EXPECT_EQ(FakeSurface::alive, 0);
        EXPECT_EQ(win::layer::LiveDirectDrawObjects().directDraws, 0);
    }

    // Turns a mode list into comparable pairs and also expects flag 0 on every mode, so it does
    // not suit a list holding a doubled mode.
    static std::vector<std::pair<u32, u32>> Sizes(const GFXDisplayMode* modes, i32 count) {
        std::vector<std::pair<u32, u32>> out;
        for (i32 i = 0; i < count; ++i) {
            EXPECT_EQ(modes[i].flag, 0);
            out.emplace_back(modes[i].width, modes[i].height);
        }
        return out;
    }
};

// Of the eleven modes five remain. The 16-bit and 32-bit ones go, the second 640 x 480 goes, and
// so do 320 x 200, 1024 x 800 and 1280 x 1024 although they have 8 bits. The rest are ordered by
// width, then height.
TEST_F(SoftDeviceTest, RecordListsDirectDrawsEightBitModesSortedOnce) {
    win::host::Headless().SetDisplayModes({{1024, 768, 8},
                                           {640, 480, 16},
                                           {640, 480, 8},
                                           {320, 200, 8},
                                           {800, 600, 8},
                                           {640, 480, 8},
                                           {1280, 1024, 8},
                                           {1024, 800, 8},
                                           {320, 240, 8},
                                           {640, 400, 8},
                                           {800, 600, 32}});
    SoftwareDeviceStartup(Window(7));
    ASSERT_NE(SoftwareDirectDraw(), nullptr);
    EXPECT_EQ(SoftwareDirectDrawWindow(), Window(7));

    // Compared by address further down, which shows that filling the record leaves the description
    // alone.
    static const char kUntouched[] = "untouched";
    GFXDeviceDescriptor record{};
    record.description = kUntouched;
    EXPECT_TRUE(FillSoftwareRecord(&record));
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.type, GFXDevice::kTypeSoftware);
    EXPECT_EQ(record.driverIndex, 0u);
    EXPECT_STREQ(record.name, "Software");
    EXPECT_EQ(record.description, kUntouched);
    const std::vector<std::pair<u32, u32>> expected{{320, 240}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
    EXPECT_EQ(Sizes(record.modes, record.modeCount), expected);
    EXPECT_EQ(record.minWidth, 1u);
    EXPECT_EQ(record.minHeight, 1u);
    // The largest size is not taken from the list, whose biggest mode is 1024 x 768; the next test
    // gets the same limits with no modes at all.
    EXPECT_EQ(record.maxWidth, 1280u);
    EXPECT_EQ(record.maxHeight, 1024u);

    // Enumerating again lists the same modes, not twice.
    EXPECT_TRUE(FillSoftwareRecord(&record));
    EXPECT_EQ(Sizes(record.modes, record.modeCount), expected);

    // A device starts with the same list.
    GFXSoftwareDevice device(Window(1), Window(2));
    EXPECT_EQ(Sizes(device.modes.Data(), device.modes.Count()), expected);
    EXPECT_EQ(device.GetDeviceType(), GFXDevice::kTypeSoftware);
}

TEST_F(SoftDeviceTest, WithoutDirectDrawTheRecordOffersOnlyAWindow) {
    // Has to precede startup, which is where DirectDraw is looked for.
    ASSERT_TRUE(win::layer::UnregisterModule("ddraw.dll"));
    SoftwareDeviceStartup(Window(7));
    EXPECT_EQ(SoftwareDirectDraw(), nullptr);
    GFXDeviceDescriptor record{};
    EXPECT_TRUE(FillSoftwareRecord(&record));
    // With DirectDraw the flags were 3; the bit of value 1 is the one that depends on it.
    EXPECT_EQ(record.flags, 2u);
    EXPECT_EQ(record.modeCount, 0);
    EXPECT_EQ(record.maxWidth, 1280u);
    EXPECT_EQ(record.maxHeight, 1024u);
    GFXSoftwareDevice device(Window(1), Window(2));
    EXPECT_EQ(device.modes.Count(), 0);
}

TEST_F(SoftDeviceTest, StartupBuildsTheCacheNoiseAndInstallsTheTable) {
    // Both are emptied first so that what is found afterwards can only come from startup.
    ClearCacheNoise();
    g_softwareSurfaceTable = nullptr;
    SoftwareDeviceStartup(Window(7));
    EXPECT_EQ(g_softwareSurfaceTable, &gSoftwareRasterTable);
    EXPECT_EQ(g_softwarePaletteChanged, SoftPaletteChanged);
    int up = 0, down = 0;
    for (i32 o : gCacheNoise.offsets) {
        // A comparison adds 0 or 1, so these count the offsets at each extreme; both signs must
        // occur.
        up += o == 2048;
        down += o == -2048;
        EXPECT_TRUE(o == 0 || o == 2048 || o == -2048) << o;
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(SoftDeviceTest, CommandsDriveTheTextureCacheAndItsNoise) {
    SoftwareDeviceStartup(Window(7));
    GFXSoftwareDevice device(Window(1), Window(2));
    // The greatest absolute offset, or 0 when the noise is off.
    const auto amplitude = []() {
        i32 m = 0;
        for (i32 o : gCacheNoise.offsets) m = std::max(m, o < 0 ? -o : o);
        return m;
    };
    // The count passed to Command includes the command's name. The argument scales the offsets:
    // 0.25 gives 1024, and leaving it out gives 2048, the same as after startup.
    const char* quarter[] = {"enableCacheNoise", "0.25"};
    device.Command(2, quarter);
    EXPECT_EQ(amplitude(), 1024);
    const char* off[] = {"disableCacheNoise"};
    device.Command(1, off);
    EXPECT_EQ(amplitude(), 0);
    const char* half[] = {"enableCacheNoise"};
    device.Command(1, half);
    EXPECT_EQ(amplitude(), 2048);
    const char* unknown[] = {"bilinear", "1"};
    device.Command(2, unknown);
    device.Command(0, nullptr);
    EXPECT_EQ(amplitude(), 2048);

    // The callback draws nothing, since only the presence of the entry under its two keys matters
    // here.
    auto fill = [](GFXBitmap*, u32, u32) {};
    gSurfaceCache.RegisterCallbackTexture(0x51, 0x52, fill, 8, 8, 3, nullptr);
    ASSERT_TRUE(gSurfaceCache.Find(0x51, 0x52));
    const char* flush[] = {"flushCache"};
    device.Command(1, flush);
    EXPECT_FALSE(gSurfaceCache.Find(0x51, 0x52));
}

// Follows one device from closed to open, through several window sizes and refusals, to closed
// again. Each step starts from the size the step before left behind.
TEST_F(SoftDeviceTest, WindowModeChangesClampTheSizeAndKeepTheGamma) {
    SoftwareDeviceStartup(Window(7));
    GFXPalette palette;
    auto device = std::unique_ptr<GFXSoftwareDevice>(CreateSoftwareDevice(Window(1), Window(2)));
    ASSERT_NE(device, nullptr);

    // Closed: only the nearest mode's size is recorded.
    GFXSize size{300, 200};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(device->width, 320);
    EXPECT_EQ(device->height, 240);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_TRUE(gRequests.empty());

    ASSERT_TRUE(device->Enable(&palette, 5));
    ASSERT_EQ(gRequests.size(), 1u);
    // The surface belongs to the second window given to the device, not the first.
    EXPECT_EQ(gRequests[0].window, Window(2));
    EXPECT_EQ(gRequests[0].attach, 1u);
    EXPECT_EQ(gRequests[0].depth, 8);
    auto* surface = static_cast<FakeSurface*>(device->GetSurface());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 320);
    EXPECT_EQ(surface->palette, &palette);
    EXPECT_EQ(surface->paletteFirst, 0);
    EXPECT_EQ(surface->paletteCount, 256);
    EXPECT_EQ(surface->flags, 5u);
    EXPECT_EQ(device->enabled, 1);
    // Set on the surface itself, so the surfaces that replace it can only have this value if the
    // device carries it over.
    surface->gamma = 2.0f;

    const struct {
        // In an open window each side is held to its own range, 1 to 1280 and 1 to 1024, without
        // snapping to a listed mode: 2000 x 50 opens as 1280 x 50, and -5 x 4000 as 1 x 1024.
        GFXSize asked, opened;
    } cases[] = {{{2000, 50}, {1280, 50}}, {{0, 0}, {1, 1}}, {{-5, 4000}, {1, 1024}}, {{640, 480}, {640, 480}}};
    for (const auto& k : cases) {
        GFXSize s = k.asked;
        EXPECT_TRUE(device->SetResolution(&s));
        EXPECT_EQ(s.width, k.opened.width);
        EXPECT_EQ(s.height, k.opened.height);
        auto* now = static_cast<FakeSurface*>(device->GetSurface());
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->width, k.opened.width);
        EXPECT_EQ(now->height, k.opened.height);
        EXPECT_EQ(device->width, k.opened.width);
        EXPECT_EQ(now->palette, &palette);
        EXPECT_EQ(now->flags, 5u);
        EXPECT_EQ(now->gamma, 2.0f);
        EXPECT_EQ(now->refreshes, 1);
    }
    // Five surfaces have been made by now; each change released the one before.
    EXPECT_EQ(FakeSurface::alive, 1);

    // The same size again: nothing is made.
    const size_t made = gRequests.size();
    GFXSize same{640, 480};
    EXPECT_TRUE(device->SetResolution(&same));
    EXPECT_EQ(gRequests.size(), made);

    // A size the window surface refuses: once more at the previous size.
    gRefused = {{800, 600}};
    GFXSize refused{800, 600};
    // Success does not mean the asked size was opened: the call returns true and writes the
    // fallback, 640 x 480, back into the argument, so callers must read it again.
    EXPECT_TRUE(device->SetResolution(&refused));
    EXPECT_EQ(refused.width, 640);
    EXPECT_EQ(device->GetSurface()->width, 640);
    // Both refused: no surface.
    gRefused = {{800, 600}, {640, 480}};
    GFXSize again{800, 600};
    EXPECT_FALSE(device->SetResolution(&again));
    EXPECT_EQ(device->GetSurface(), nullptr);

    // Closing has to cope with a device that the failed change left without a surface.
    device->Disable();
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(FakeSurface::alive, 0);
}

TEST_F(SoftDeviceTest, FullScreenTakesTheNearestModeAndDoublesFlaggedModes) {
    // Set before startup, so that the device's list holds just these two modes.
    win::host::Headless().SetDisplayModes({{640, 480, 8}, {800, 600, 8}});
    SoftwareDeviceStartup(Window(7));
    GFXPalette palette;
    auto device = std::make_unique<GFXSoftwareDevice>(Window(1), Window(2));
    // Installed before the device goes full screen, because the window's old rectangle is saved
    // through it and put back on closing.
    device->windowPlacement = &gRecordedPlacement;
    ASSERT_EQ(device->modes.Count(), 2);
    EXPECT_TRUE(device->SetFullScreen(true));
    EXPECT_EQ(device->GetModeFlag(), 0);  // 640 x 480 is not listed yet: the first mode's flag
    ASSERT_TRUE(device->Enable(&palette, 3));
    // 640 x 480 is 60 and 20 away from this size, 800 x 600 is 100 away on both sides, so the
    // smaller mode wins.
    GFXSize size{700, 500};
    EXPECT_TRUE(device->SetResolution(&size));
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    ASSERT_FALSE(gRequests.empty());
    EXPECT_TRUE(gRequests.back().fullScreen);
    EXPECT_EQ(gRequests.back().width, 640);
    EXPECT_EQ(device->GetSurface()->flags, 3u);
    EXPECT_EQ(device->GetSurface()->palette, &palette);
    // The drawing window was sized to the surface, top-most.
    ASSERT_FALSE(gPlacements.empty());
    EXPECT_TRUE(gPlacements.back().topMost);
    EXPECT_EQ(device->placementSaved, 1);

    // A mode that the software device realises at twice its size.
    ASSERT_TRUE(device->modes.SetSize(3));
    device->modes[2] = device->modes[1];
    device->modes[1] = device->modes[0];
    device->modes[0] = GFXDisplayMode{320, 240, 1, {0, 0, 0}};
    GFXSize small{320, 240};
    EXPECT_TRUE(device->SetResolution(&small));
    EXPECT_EQ(gRequests.back().width, 640);
    EXPECT_EQ(gRequests.back().height, 480);
    // The device keeps reporting the mode's own size; only the surface is twice as large, 2 x 320
    // by 2 x 240.
    EXPECT_EQ(device->width, 320);
    EXPECT_EQ(device->GetModeFlag(), 1);

    // A full-screen surface that cannot be made closes the device.
    gRefused = {{800, 600}};
    GFXSize big{800, 600};
    // Unlike in a window, there is no second attempt at the previous size, although 640 x 480
    // would not have been refused.
    EXPECT_FALSE(device->SetResolution(&big));
    EXPECT_EQ(device->enabled, 0);
    EXPECT_EQ(device->GetSurface(), nullptr);
    // Closing restored the window's placement, no longer top-most.
    EXPECT_FALSE(gPlacements.back().topMost);
    EXPECT_EQ(gPlacements.back().x, 10);
    EXPECT_EQ(gPlacements.back().w, 100);
    EXPECT_EQ(device->placementSaved, 0);
}

TEST_F(SoftDeviceTest, FlipLockAndDestruction) {
    SoftwareDeviceStartup(Window(7));
    auto device = std::make_unique<GFXSoftwareDevice>(Window(1), Window(2));
    const GFXRect area{1, 2, 3, 4};
    device->Flip(&area);  // no surface: nothing
    device->Lock(1);
    device->Unlock();
    // A null palette is allowed; the surface is then left without one.
    ASSERT_TRUE(device->Enable(nullptr, 1));
    auto* surface = static_cast<FakeSurface*>(device->GetSurface());
    EXPECT_EQ(surface->palette, nullptr);

    // On a window surface an area is passed on by the same pointer, while a null area becomes a
    // full update.
    device->Flip(&area);
    EXPECT_EQ(surface->optionFlips, 1);
    EXPECT_EQ(surface->lastArea, &area);
    device->Flip(nullptr);
    EXPECT_EQ(surface->updates, 1);
    // Changing the kind of the live fake reaches the other branch without going full screen: a
    // DirectDraw surface is updated whole even when an area is given.
    surface->kind = GFXSurface::kKindDirectDraw;
    device->Flip(&area);
    EXPECT_EQ(surface->updates, 2);
    EXPECT_EQ(surface->optionFlips, 1);

    // Locks nest. Only the first reaches the surface, and only the unlock that brings the count
    // from 1 to 0 releases it.
    device->Lock(1);
    device->Lock(1);
    EXPECT_EQ(surface->locks, 1);
    EXPECT_EQ(surface->lastSelector, 1u);
    device->Unlock();
    EXPECT_EQ(surface->unlocks, 0);
    device->Unlock();
    EXPECT_EQ(surface->unlocks, 1);

    // Destroying an enabled device closes it.
    device.reset();
    EXPECT_EQ(FakeSurface::alive, 0);
}

}  // namespace
