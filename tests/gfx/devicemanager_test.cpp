// The device manager: enumeration over the four kinds (order, no gaps, the
// ten-record bound, OpenGL offered or not), device creation by type, the
// reference count that starts and stops the kinds, the blocks and surfaces
// it hands out, and the exit handler that gives the desktop its mode back.
#include "gfx/devicemanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/family_fakes.h"
#include "gfx/gfxbitmap.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfx/surface.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/user.h"
#include "platform/win/userdirs.h"

namespace {

using famtest::gD3D;
using famtest::gGlide;
using famtest::gOpenGL;

win::HWND Window(std::uintptr_t id) { return reinterpret_cast<win::HWND>(id); }

// The manager's reference count is static and shared by all the tests, so each one has to begin
// and end with nothing held.
class DeviceManagerTest : public ::testing::Test {
protected:
    // The DirectDraw module and the fake back ends must be in place before a test calls Acquire,
    // because that call starts the kinds. OpenGL begins as not offered; a test that wants it says
    // so first.
    void SetUp() override {
        win::host::Headless().ResetDisplay();
        win::layer::RegisterDirectDrawModule();
        famtest::InstallFakeBackEnds();
        gGlide.boardModes = {{640, 480}};
        SetOpenGLOffered(0);
    }
    // Drops the references a test left behind before the fakes are taken away, so that the kinds
    // shut down against the back ends they started on. The two counts are checked last, when
    // everything should be gone, so a leaked DirectDraw object or fake surface fails the test that
    // leaked it.
    void TearDown() override {
        while (GFXDeviceManager::ReferenceCount() > 0) GFXDeviceManager::Release();
        SetOpenGLOffered(0);
        famtest::RestoreRealBackEnds();
        win::layer::UnregisterModule("ddraw.dll");
        win::host::Headless().ResetDisplay();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        ClearCacheNoise();
        EXPECT_EQ(win::layer::LiveDirectDrawObjects().directDraws, 0);
        EXPECT_EQ(famtest::FakeSurface::alive, 0);
    }
    // Returns the type of each record in list order, and through first, if given, the address of
    // the records. The count starts at -1, so a manager that failed to write it would give an
    // empty list, which no test expects.
    static std::vector<u32> Types(GFXDeviceManager* manager, GFXDeviceDescriptor** first = nullptr) {
        i32 count = -1;
        GFXDeviceDescriptor* records = nullptr;
        manager->EnumerateDevices(&count, &records);
        if (first != nullptr) *first = records;
        std::vector<u32> types;
        for (i32 i = 0; i < count; ++i) types.push_back(records[i].type);
        return types;
    }
};

TEST_F(DeviceManagerTest, EnumerationListsTheKindsInOrderWithoutGaps) {
    struct Case {
        const char* what;
        // Whether the ddraw.dll module is registered. Without it the software record is still
        // listed.
        bool directDraw;
        bool glide;
        int drivers;
        // Being offered and being able to load are separate conditions, and the type 5 record
        // appears only when both hold.
        bool openGLOffered;
        bool openGLLoads;
        std::vector<u32> types;
    };
    const std::vector<u32> eightD3D(8, 2u);
    // Twelve drivers against ten records: software, Glide and OpenGL take three, which leaves 7
    // for Direct3D. The OpenGL record keeps its place at the end and is not crowded out.
    std::vector<u32> full{0, 1};
    full.insert(full.end(), 7, 2u);
    full.push_back(5);
    // Without OpenGL, Direct3D fills the rest: 2 + 8 = 10.
    std::vector<u32> noOpenGL{0, 1};
    noOpenGL.insert(noOpenGL.end(), 8, 2u);
    // Without Glide, its place goes to another Direct3D driver: 1 + 8 + 1 = 10.
    std::vector<u32> noGlide{0};
    noGlide.insert(noGlide.end(), 8, 2u);
    noGlide.push_back(5);
    const Case cases[] = {
        {"software only", false, false, 0, false, false, {0}},
        {"Glide", true, true, 0, false, false, {0, 1}},
        {"failing Glide probe leaves no gap", true, false, 2, false, false, {0, 2, 2}},
        {"Glide and two drivers", true, true, 2, false, false, {0, 1, 2, 2}},
        {"OpenGL offered", true, true, 1, true, true, {0, 1, 2, 5}},
        {"OpenGL offered but not loaded", true, true, 1, true, false, {0, 1, 2}},
        {"OpenGL loaded but not offered", true, true, 1, false, true, {0, 1, 2}},
        {"more drivers than records, OpenGL offered", true, true, 12, true, true, full},
        {"more drivers than records", true, true, 12, false, true, noOpenGL},
        {"more drivers than records, no Glide", true, false, 12, true, true, noGlide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken away before Acquire, and registered again at the end of the pass for the next
        // case.
        if (!c.directDraw) win::layer::UnregisterModule("ddraw.dll");
        gGlide.present = c.glide;
        gD3D.drivers.assign(static_cast<size_t>(c.drivers), famtest::FakeDriver{});
        for (int i = 0; i < c.drivers; ++i) {
            gD3D.drivers[static_cast<size_t>(i)].description = "Board " + std::to_string(i);
            gD3D.drivers[static_cast<size_t>(i)].modes = {{640, 480}};
        }
        // Both OpenGL settings go in before Acquire, which is when its startup is tried.
        gOpenGL.startupResult = c.openGLLoads;
        SetOpenGLOffered(c.openGLOffered ? 1 : 0);

        GFXDeviceManager* manager = GFXDeviceManager::Acquire(Window(7));
        ASSERT_NE(manager, nullptr);
        GFXDeviceDescriptor* records = nullptr;
        EXPECT_EQ(Types(manager, &records), c.types);
        // Without DirectDraw the software record loses bit 0 of its flags (3 becomes 2) and has no
        // modes, while its size limits stay the same.
        EXPECT_EQ(records[0].flags, c.directDraw ? 3u : 2u);
        EXPECT_EQ(records[0].modeCount > 0, c.directDraw);
        EXPECT_EQ(records[0].minWidth, 1u);
        EXPECT_EQ(records[0].minHeight, 1u);
        EXPECT_EQ(records[0].maxWidth, 1280u);
        EXPECT_EQ(records[0].maxHeight, 1024u);
        // Enumerating again gives the same list.
        EXPECT_EQ(Types(manager), c.types);
        // The last reference goes in each pass, so that the next case starts the kinds afresh with
        // its own settings.
        GFXDeviceManager::Release();
        win::layer::RegisterDirectDrawModule();
    }
}

TEST_F(DeviceManagerTest, CreateDeviceByType) {
    // Two drivers, so that index 1, passed to CreateDevice below, names an existing one and
    // differs from the default 0.
    gD3D.drivers.assign(2, famtest::FakeDriver{});
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(Window(7));
    struct Case {
        u32 type;
        bool made;
    };
    // Type 5 is refused here only because SetUp leaves OpenGL not offered; 3, 4, 6 and 99 have no
    // device to make.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GFXDevice* device = manager->CreateDevice(c.type, 1, Window(1), Window(2));
        EXPECT_EQ(device != nullptr, c.made);
        if (device == nullptr) continue;
        EXPECT_EQ(device->GetDeviceType(), c.type);
        EXPECT_EQ(device->ownerWindow, Window(1));
        EXPECT_EQ(device->drawWindow, Window(2));
        // Enabling makes the fake record a mode call, which shows that the index given to
        // CreateDevice reached the driver.
        if (c.type == GFXDevice::kTypeDirect3D) {
            ASSERT_TRUE(device->Enable(nullptr, 0));
            EXPECT_EQ(gD3D.modeCalls.back().driver, 1);
        }
        manager->DestroyDevice(device);
    }
    // A null device must be accepted and ignored.
    manager->DestroyDevice(nullptr);
}

TEST_F(DeviceManagerTest, OpenGLOfferedAndWithdrawn) {
    SetOpenGLOffered(1);
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(Window(7));
    EXPECT_EQ(gOpenGL.startups, 1);
    GFXDevice* first = manager->CreateDevice(5, 0, Window(1), Window(2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDeviceType(), GFXDevice::kTypeOpenGL);
    // A second is refused, and the record is left out, until the first goes.
    EXPECT_EQ(manager->CreateDevice(5, 0, Window(1), Window(2)), nullptr);
    EXPECT_EQ(Types(manager), (std::vector<u32>{0, 1}));
    manager->DestroyDevice(first);
    // Destroying the first device frees the single OpenGL place, and the record returns without a
    // new Acquire.
    EXPECT_EQ(Types(manager), (std::vector<u32>{0, 1, 5}));
    GFXDevice* second = manager->CreateDevice(5, 0, Window(1), Window(2));
    ASSERT_NE(second, nullptr);
    manager->DestroyDevice(second);

    // Withdrawing the offer takes effect at once, while the manager is still held and OpenGL is
    // still started.
    SetOpenGLOffered(0);
    EXPECT_EQ(Types(manager), (std::vector<u32>{0, 1}));
    EXPECT_EQ(manager->CreateDevice(5, 0, Window(1), Window(2)), nullptr);
}

TEST_F(DeviceManagerTest, TheLastReleaseShutsTheKindsDown) {
    SetOpenGLOffered(1);
    GFXDeviceManager::Release();  // nothing held: nothing happens
    EXPECT_EQ(GFXDeviceManager::ReferenceCount(), 0);
    EXPECT_EQ(gD3D.shutdowns, 0);

    GFXDeviceManager* manager = GFXDeviceManager::Acquire(Window(7));
    // The second Acquire only raises the count. It returns the same manager, and its window is not
    // used: the startup window checked below is still 7.
    EXPECT_EQ(GFXDeviceManager::Acquire(Window(8)), manager);
    EXPECT_EQ(gD3D.startups, 1);
    EXPECT_EQ(gD3D.startupWindow, Window(7));
    EXPECT_EQ(gOpenGL.startups, 1);
    EXPECT_EQ(win::layer::LiveDirectDrawObjects().directDraws, 1);

    // From two references to one: nothing stops, and the list is unchanged.
    GFXDeviceManager::Release();
    EXPECT_EQ(gD3D.shutdowns, 0);
    EXPECT_EQ(win::layer::LiveDirectDrawObjects().directDraws, 1);
    EXPECT_EQ(Types(manager), (std::vector<u32>{0, 1, 5}));

    // From one to zero: Direct3D is shut down and the DirectDraw object is released.
    GFXDeviceManager::Release();
    EXPECT_EQ(gD3D.shutdowns, 1);
    EXPECT_EQ(win::layer::LiveDirectDrawObjects().directDraws, 0);
    // OpenGL is no longer loaded, nor is Direct3D: only software and Glide remain.
    gD3D.drivers.assign(1, famtest::FakeDriver{});
    // The driver just added shows that type 2 is missing because of the shutdown and not for want
    // of a driver. The manager pointer is used here with no reference held, so the object has to
    // outlive its count.
    EXPECT_EQ(Types(manager), (std::vector<u32>{0, 1}));

    // Acquired again, the kinds start again.
    GFXDeviceManager::Acquire(Window(7));
    // The fakes' counts run on, so a second start reads 2.
    EXPECT_EQ(gD3D.startups, 2);
    EXPECT_EQ(gOpenGL.startups, 2);
}

TEST_F(DeviceManagerTest, BlocksAndMemorySurfaces) {
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(Window(7));
    // Compared by address: callers get the global blocks themselves, not copies, so a write
    // through the pointer reaches the drawing code's state.
    EXPECT_EQ(manager->GetRenderState(), &gRenderStats);
    EXPECT_EQ(manager->GetSoftwareRasterState(), &gRenderOptions);

    GFXBitmap* bitmap = GFXBitmap::Create(24, 10, 8);
    ASSERT_NE(bitmap, nullptr);
    GFXMemSurface* surface = manager->CreateMemSurface(bitmap);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->bitmap, bitmap);
    EXPECT_EQ(surface->width, 24);
    EXPECT_EQ(surface->height, 10);
    // The surface only borrows the bitmap, so the test destroys the bitmap itself, after the
    // surface.
    EXPECT_EQ(surface->ownsBitmap, 0);
    manager->DestroySurface(surface);
    manager->DestroySurface(nullptr);
    EXPECT_EQ(bitmap->width, 24);  // not the surface's to free
    GFXBitmap::Destroy(bitmap);
    // No bitmap, no surface: the result is null.
    EXPECT_EQ(manager->CreateMemSurface(nullptr), nullptr);
}

// The desktop is switched to 800 x 600 in both passes and only the flag differs. With 0 the
// handler must leave that mode standing; with 1 it must go back to 640 x 480.
TEST_F(DeviceManagerTest, ExitHandlerRestoresTheDesktopOnlyAfterAChange) {
    using Mode = win::host::Host::DisplayMode;
    for (const u8 changed : {u8{0}, u8{1}}) {
        SCOPED_TRACE(static_cast<int>(changed));
        win::DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL;
        mode.dmPelsWidth = 800;
        mode.dmPelsHeight = 600;
        mode.dmBitsPerPel = 16;
        ASSERT_EQ(win::ChangeDisplaySettingsA(&mode, win::CDS_FULLSCREEN), win::DISP_CHANGE_SUCCESSFUL);
        // Set by hand after the switch, because the mode was changed directly through the system
        // call and not by a device.
        gDisplayModeChanged = changed;
        GFXRestoreDesktopAtExit();
        // Clear afterwards in both cases, so a second run of the handler would have nothing to
        // restore.
        EXPECT_EQ(gDisplayModeChanged, 0);
        const Mode now = win::host::Headless().CurrentDisplayMode();
        EXPECT_EQ(now.width, changed ? 640 : 800);
        EXPECT_EQ(now.height, changed ? 480 : 600);
        // A null mode returns to the desktop's own settings, so that the next pass does not start
        // from 800 x 600.
        win::ChangeDisplaySettingsA(nullptr, 0);
    }
}

}  // namespace
