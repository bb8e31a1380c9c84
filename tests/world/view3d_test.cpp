// Tests of the 3D view host: detail options in the settings file, the game
// cursor's priorities, nested frames, water transparency, the frame-rate
// overlay and the monochrome window palette.
#include "world/detailoptions.h"
#include "world/fpsoverlay.h"
#include "world/gamecursor.h"
#include "world/mainbuffer.h"
#include "world/view3d.h"
#include "world/viewwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/mainwindow.h"
#include "app/programloop.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/engine_scene.h"
#include "engine3d/software_only.h"
#include "gfx/fake_surface.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swraster.h"
#include "mkdata/mkdata.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "support/camera_maker.h"
#include "world/kovracamera.h"
#include "world/shell_answers.h"

namespace {

using world::DetailOptions;

// What the view's surface was asked to do.
struct Seen {
    i32 begins = 0;
    i32 ends = 0;
    i32 lines = 0;
    i32 polygons = 0;
    i32 depthClears = 0;
    i32 polygonsBeforeFirstClear = -1;  // -1: no clear yet
    std::vector<f32> vertexRows;        // the y of every 2D vertex sent
    u32 textureMode = 0;       // as last sent
    i32 texturedPolygons = 0;  // emitted in texture mode
};
Seen* gSeen = nullptr;

// The engine's quiet table, counting 3D frames, lines and polygons.
GFXRasterTable CountingTable() {
    GFXRasterTable t = enginetest::MakeQuietTable();
    t.DrawLine = [](GFXSurface*, const GFXPoint*, const GFXPoint*, u32) { ++gSeen->lines; };
    t.Begin3D = [](GFXSurface*) { ++gSeen->begins; };
    t.End3D = [](GFXSurface*) { ++gSeen->ends; };
    t.ClearDepth = [](GFXSurface*) {
        if (gSeen->depthClears++ == 0) gSeen->polygonsBeforeFirstClear = gSeen->polygons;
    };
    t.EmitPolygon = [](GFXSurface*) {
        ++gSeen->polygons;
        if (gSeen->textureMode != 0) ++gSeen->texturedPolygons;
    };
    t.SetTextureMode = [](GFXSurface*, u32 mode) { gSeen->textureMode = mode; };
    t.AddVertexTexColour = [](GFXSurface*, const ProjectedVertex* v, const TextureCoord*, const VertexColour*, u32) {
        gSeen->vertexRows.push_back(v->y);
    };
    t.RefreshBitmapTexture = GFXEmptyRoutine;
    t.SetTextureRepeat = GFXEmptyRoutine;
    return t;
}

// A view surface whose acceleration level is chosen (bit 0: it blends).
class ViewSurface : public gfxtest::FakeSurface {
public:
    ViewSurface(GFXRasterTable* table, u32 level)
        : FakeSurface(64, 48, GFXSurface::kKindMemory, 16, table), accelerationLevel(level) {}
    u32 GetAccelerationLevel() override { return accelerationLevel; }
    u32 accelerationLevel;
};

// The main window's software view is a 64 x 48 buffer on a counting
// surface; a software device (in memory) is the primary buffer behind it,
// so that the cursor and overlay buffers are ordinary ones.
class ViewHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        gSeen = &seen;
        ASSERT_TRUE(dir.Valid());
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        ResetInputState();
        ResetMainWindowForTesting();
        world::ResetView3DForTesting();
        world::gViewHostHooks = {};

        ResetSoftRasterForTesting();
        UseSoftwareRasterTable();
        SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        device = std::make_unique<GS3DBuffer>(64, 48, 8, false);
        ASSERT_TRUE(device->SelectDevice(false, 0, 0, 64, 48, true));

        table = CountingTable();
        surface = new ViewSurface(&table, 0);
        view.surface = surface;
        view.context.surface = surface;
        view.width = 64;
        view.height = 48;
        gMainWindow.mainBuffer = &view;
        gMainWindow.deviceBuffer = device.get();
    }
    void TearDown() override {
        world::ResetView3DForTesting();
        world::gViewHostHooks = {};
        ResetMainWindowForTesting();
        viewOwner.reset();
        device.reset();
        GS3DBufferManager::CleanupAtExit();
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(nullptr);
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        ResetSoftRasterForTesting();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        ResetInputState();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        gSeen = nullptr;
    }

    void Ini(const char* section, const char* key, const char* value) {
        ASSERT_TRUE(PutIniString(section, key, value, nullptr));
    }
    // The sample cursors in the current directory.
    void WriteCursors() {
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::ViewFiles(&items, &error)) << error;
        const mkdata::Item* item = mkdata::FindItem(items, mkdata::kCursorTableName);
        ASSERT_NE(item, nullptr);
        dir.MakeFile(mkdata::kCursorTableName, item->data);
    }

    // The game's windows in a hardware full-screen mode of the device, drawn
    // on the Glide surface: a 64 x 48 top-level window, the 3D view's child
    // filling it, and a visible 16 x 16 pop-up above the view.
    struct FullScreenWindows {
        win::HWND parent, child3d, popup;
    };
    FullScreenWindows GlideFullScreenWindows(DisplayDeviceId device) {
        using namespace win;
        FullScreenWindows w{};
        w.parent = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        w.child3d = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, w.parent, nullptr, nullptr, nullptr);
        w.popup = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 8, 8, 16, 16, w.parent, nullptr, nullptr, nullptr);
        BringWindowToTop(w.popup);  // children are made at the bottom
        MainWindow& m = gMainWindow;
        m.hardware = 1;
        m.fullScreen = 1;
        m.fullScreenDevice = device;
        m.parentWindow = w.parent;
        m.childWindow = w.child3d;
        m.deviceBuffer = &view;
        m.mainBuffer = nullptr;
        surface->kind = GFXSurface::kKindGlide;
        return w;
    }

    Seen seen;
    TempDir dir{true};
    std::unique_ptr<GS3DBuffer> device;
    GFXRasterTable table{};
    ViewSurface* surface = nullptr;  // owned by the view buffer
    std::unique_ptr<GS3DBuffer> viewOwner = std::make_unique<GS3DBuffer>(static_cast<win::HWND>(nullptr), 16, false);
    GS3DBuffer& view = *viewOwner;
};

// ---- detail options -----------------------------------------------------------------------

TEST_F(ViewHostTest, DetailOptionsAreClampedAndTheSectionsNameTheOtherRecord) {
    struct Case {
        const char* key;
        const char* text;
        f32 software;  // record 0, from [HardwareOptions]
    };
    const Case cases[] = {
        {"Culling", "1.5", 1.0f},   {"Culling", "-0.2", 0.0f},  {"VisibleDist", "1.5", 1.0f},
        {"VisibleDist", "-0.2", 0.0f}, {"Culling", "0.25", 0.25f}, {"WaterAnim", "7", 2.0f},
        {"WaterAnim", "-3", 0.0f},  {"Rain", "5", 1.0f},        {"Walls", "-1", 0.0f},
        {"WaterTrans", "0", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        world::ResetView3DForTesting();
        Ini("HardwareOptions", c.key, c.text);
        world::LoadDetailOptions();
        const DetailOptions& s = world::gDetailOptions[0];
        const DetailOptions& h = world::gDetailOptions[1];
        const std::string key = c.key;
        const f32 got = key == "Culling"       ? s.culling
                        : key == "VisibleDist" ? s.visibleDist
                        : key == "WaterAnim"   ? static_cast<f32>(s.waterAnim)
                        : key == "Rain"        ? s.rain
                        : key == "Walls"       ? s.walls
                                               : s.waterTrans;
        EXPECT_FLOAT_EQ(got, c.software);
        // The hardware record comes from the other section: still the defaults.
        EXPECT_FLOAT_EQ(h.culling, 0.5f);
        EXPECT_FLOAT_EQ(h.visibleDist, 1.0f);
        EXPECT_EQ(h.waterAnim, 2);
        EXPECT_EQ(h.rain + h.walls + h.waterTrans, 3);
        PutIniString("HardwareOptions", c.key, nullptr, nullptr);
    }
}

TEST_F(ViewHostTest, DetailOptionsSaveUnderTheReversedSectionsAndReadBack) {
    world::gDetailOptions[0].culling = 0.125f;
    world::gDetailOptions[0].waterAnim = 1;
    world::gDetailOptions[1].visibleDist = 0.75f;
    world::gDetailOptions[1].rain = 0;
    world::SaveDetailOptions();
    EXPECT_EQ(GetIniInt("HardwareOptions", "WaterAnim", -1, nullptr), 1);
    EXPECT_EQ(GetIniInt("SoftwareOptions", "Rain", -1, nullptr), 0);
    EXPECT_STREQ(GetIniString("HardwareOptions", "Culling", "", nullptr), "0.125000");

    world::ResetView3DForTesting();
    world::LoadDetailOptions();
    EXPECT_FLOAT_EQ(world::gDetailOptions[0].culling, 0.125f);
    EXPECT_EQ(world::gDetailOptions[0].waterAnim, 1);
    EXPECT_FLOAT_EQ(world::gDetailOptions[1].visibleDist, 0.75f);
    EXPECT_EQ(world::gDetailOptions[1].rain, 0);
    // The current record follows the kind of rendering.
    EXPECT_EQ(&world::CurrentDetailOptions(), &world::gDetailOptions[0]);
    gMainWindow.hardware = 1;
    EXPECT_EQ(&world::CurrentDetailOptions(), &world::gDetailOptions[1]);
}

TEST_F(ViewHostTest, WaterTransparencyNeedsABlendingDeviceAndTheHardwareRecord) {
    struct Case {
        u32 level;
        u8 hardwareRecord;
        u8 softwareRecord;
        bool on;
    };
    const Case cases[] = {{0, 1, 1, false}, {1, 1, 0, true}, {1, 0, 1, false}, {3, 1, 1, true}, {2, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        surface->accelerationLevel = c.level;
        world::gDetailOptions[1].waterTrans = c.hardwareRecord;
        world::gDetailOptions[0].waterTrans = c.softwareRecord;
        EXPECT_EQ(world::IsWaterTransparencyOn(), c.on);
    }
    gMainWindow.mainBuffer = nullptr;
    EXPECT_FALSE(world::IsWaterTransparencyOn());
}

// ---- the view and its frames ----------------------------------------------------------------

TEST_F(ViewHostTest, SetupMakesTheLightSetAndCameraAndHandsTheCameraToTheLake) {
    world::Setup3DView(world::PlainCameraMaker());
    LightSet* lights = world::SceneLightSet();
    GS3DCamera* camera = world::ViewCamera();
    ASSERT_NE(lights, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(lights->ambient[0] + lights->ambient[1] + lights->ambient[2], 3.0f);
    EXPECT_EQ(view.camera, camera);
    EXPECT_EQ(view.context.lights, lights);
    EXPECT_EQ(camera->viewport[2], 64);
    EXPECT_EQ(camera->viewport[3], 48);

    world::SetViewCameraPose(Point3F{10, 20, 5}, 0.0f, 0.0f);
    world::CameraFrame frame{};
    ASSERT_TRUE(world::GameLakeView().GetCameraFrame(&frame));
    EXPECT_FLOAT_EQ(frame.position.x, 10.0f);
    EXPECT_FLOAT_EQ(frame.position.z, 5.0f);
    EXPECT_NEAR(frame.forward.y, 1.0f, 1e-5f);
    EXPECT_NEAR(frame.up.z, 1.0f, 1e-5f);
    EXPECT_NEAR(frame.right.x, 1.0f, 1e-5f);
    world::SetViewCameraPose(Point3F{0, 0, 0}, 1.0f, 0.0f);
    ASSERT_TRUE(world::GameLakeView().GetCameraFrame(&frame));
    EXPECT_FLOAT_EQ(frame.heading, 1.0f);
    EXPECT_NEAR(frame.forward.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(frame.forward.x), std::sin(1.0f), 1e-5f);
}

TEST_F(ViewHostTest, AFailedCameraIsLeftAlone) {
    world::ResetView3DForTesting();
    view.SetCamera(nullptr);
    FakeCameraMaker cannot(nullptr);
    world::Setup3DView(cannot);
    EXPECT_EQ(cannot.asked, std::vector<GS3DBuffer*>{&view});
    EXPECT_EQ(world::ViewCamera(), nullptr);
    EXPECT_EQ(view.camera, nullptr);
}

// The first set-up that finds a buffer makes the camera with the maker it is
// handed; later set-ups keep that camera, whoever they hand in, until the
// view is reset.
TEST_F(ViewHostTest, TheCameraMadeByTheMakerHandedInStaysUntilAReset) {
    GS3DCamera own(10, 10);
    FakeCameraMaker maker(&own);
    world::Setup3DView(maker);
    world::Setup3DView(maker);
    EXPECT_EQ(maker.asked, std::vector<GS3DBuffer*>{&view});
    EXPECT_EQ(world::ViewCamera(), &own);
    EXPECT_EQ(view.camera, &own);
    EXPECT_EQ(own.viewport[2], 64);
    EXPECT_EQ(own.viewport[3], 48);

    FakeCameraMaker other(nullptr);
    world::Setup3DView(other);
    world::Setup3DView();
    EXPECT_TRUE(other.asked.empty());
    EXPECT_EQ(world::ViewCamera(), &own);

    world::ResetView3DForTesting();
    view.SetCamera(nullptr);
    world::Setup3DView(maker);
    EXPECT_EQ(maker.asked.size(), 2u);
    world::ResetView3DForTesting();
    view.SetCamera(nullptr);
    world::Setup3DView(world::PlainCameraMaker());
    EXPECT_NE(world::ViewCamera(), nullptr);
    EXPECT_NE(world::ViewCamera(), &own);
    EXPECT_EQ(maker.asked.size(), 2u);
}

// Handed no maker, the view is seen through the game camera, made on the
// buffer's size.
TEST_F(ViewHostTest, WithoutAMakerTheViewIsSeenThroughTheGameCamera) {
    world::ResetView3DForTesting();
    view.SetCamera(nullptr);
    world::DestroyGameCameraForTesting();
    world::Setup3DView();
    ASSERT_NE(world::gKovraCamera, nullptr);
    EXPECT_EQ(world::ViewCamera(), world::gKovraCamera);
    EXPECT_EQ(view.camera, world::gKovraCamera);
    EXPECT_EQ(world::gKovraCamera->viewport[2], 64);
    EXPECT_EQ(world::gKovraCamera->viewport[3], 48);
    world::ResetView3DForTesting();
    view.SetCamera(nullptr);
    world::DestroyGameCameraForTesting();
}

TEST_F(ViewHostTest, NestedFramesBeginDrawAndPresentOnce) {
    const Point3F points[3] = {{-1, 10, 0}, {1, 10, 0}, {0, 10, 1}};
    const i32 pairs[4] = {0, 1, 1, 7};  // the second names no point of the group

    world::Begin3DFrame(true);
    world::Begin3DFrame(true);
    EXPECT_EQ(world::FrameNesting(), 2);
    world::Queue3DLines(points, 3, pairs, 2, 200);
    EXPECT_EQ(world::Queued3DLineGroups(), 1);
    world::End3DFrame();
    EXPECT_EQ(surface->optionFlips, 0);
    EXPECT_EQ(seen.ends, 0);
    EXPECT_EQ(seen.lines, 0);
    world::End3DFrame();
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.ends, 1);
    EXPECT_EQ(surface->optionFlips, 1);
    EXPECT_EQ(seen.lines, 1);
    EXPECT_EQ(world::Queued3DLineGroups(), 0);
    EXPECT_EQ(world::FrameNesting(), 0);

    // An end without a begin neither presents nor goes below zero.
    world::End3DFrame();
    EXPECT_EQ(surface->optionFlips, 1);
    EXPECT_EQ(world::FrameNesting(), 0);

    // In software without force the 3D frame is not begun, but still shown.
    world::Begin3DFrame(false);
    world::End3DFrame();
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(surface->optionFlips, 2);
}

// In a window the frame is shown there once, whether the software view or a
// hardware device drawing into the 3D window made it (a device in its window
// that showed nothing left the view black).
TEST_F(ViewHostTest, AFrameInAWindowIsShownOnceWhicheverDeviceDrewIt) {
    using namespace win;
    HWND child3d = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(child3d, nullptr);
    struct Case {
        const char* what;
        i32 hardware;
        u32 kind;
    };
    for (const Case& c : {Case{"software", 0, GFXSurface::kKindMemory},
                          Case{"Direct3D in the 3D window", 1, GFXSurface::kKindDirect3D}}) {
        SCOPED_TRACE(c.what);
        MainWindow& m = gMainWindow;
        m.hardware = c.hardware;
        m.fullScreen = 0;
        m.childWindow = child3d;
        if (c.hardware != 0) {
            m.deviceBuffer = &view;
            m.mainBuffer = nullptr;
        }
        view.window = child3d;
        surface->kind = c.kind;
        ASSERT_EQ(world::Main3DBuffer(), &view);
        surface->shown.clear();
        world::Begin3DFrame(c.hardware != 0);
        world::End3DFrame();
        ASSERT_EQ(surface->shown.size(), 1u);
        EXPECT_EQ(surface->shown[0].left, 0);
        EXPECT_EQ(surface->shown[0].top, 0);
        EXPECT_EQ(surface->shown[0].right, 64);
        EXPECT_EQ(surface->shown[0].bottom, 48);
        EXPECT_EQ(surface->flips, 0);
    }
    view.window = nullptr;
    DestroyWindow(child3d);
}

// With a device drawing in the 3D window, the 2D screens (the main program
// loop) still show the software buffer's picture: the device's frame holds
// only the background face there (one palette colour), and copying it to the
// window covered the whole main menu. The frame puts the screen's whole
// picture back, over whatever a paint of the window copied from the device.
// In a scene's own loop the device's frame is what the window shows.
TEST_F(ViewHostTest, UnderTheScreensADeviceInAWindowLeavesTheWindowToTheScreen) {
    using namespace win;
    HWND child3d = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(child3d, nullptr);
    GS3DBuffer screen(static_cast<HWND>(nullptr), 16, false);
    auto* screenSurface = new ViewSurface(&table, 0);  // owned by the screen buffer
    screen.surface = screenSurface;
    screen.context.surface = screenSurface;
    screen.width = 64;
    screen.height = 48;
    screen.window = child3d;
    view.window = child3d;
    surface->kind = GFXSurface::kKindDirect3D;
    MainWindow& m = gMainWindow;
    m.hardware = 1;
    m.fullScreen = 0;
    m.childWindow = child3d;
    m.deviceBuffer = &view;
    m.mainBuffer = &screen;
    ASSERT_EQ(world::Main3DBuffer(), &view);

    MainProgramLoop scene;  // a loop of its own, as the fishing view's
    ProgramLoop* const was = CurrentLoop;
    struct Case {
        const char* what;
        ProgramLoop* loop;
        std::size_t deviceShown, screenShown;
    };
    for (const Case& c : {Case{"the screens", &gMainProgramLoop, 0, 1}, Case{"a scene", &scene, 1, 0}}) {
        SCOPED_TRACE(c.what);
        CurrentLoop = c.loop;
        surface->shown.clear();
        screenSurface->shown.clear();
        world::Begin3DFrame(false);
        world::End3DFrame();
        EXPECT_EQ(surface->shown.size(), c.deviceShown);
        ASSERT_EQ(screenSurface->shown.size(), c.screenShown);
        if (c.screenShown != 0) {
            EXPECT_EQ(screenSurface->shown[0].right, 64);
            EXPECT_EQ(screenSurface->shown[0].bottom, 48);
        }
    }
    CurrentLoop = was;
    m.mainBuffer = nullptr;
    view.window = nullptr;
    DestroyWindow(child3d);
}

TEST_F(ViewHostTest, OutsideTheFishingLoopTheFrameStartsOnTheBackgroundFace) {
    struct Case {
        bool fishing;
        i32 polygons;
        bool flatShade;
    };
    for (const Case& c : {Case{false, 1, false}, Case{true, 0, true}}) {
        SCOPED_TRACE(c.fishing);
        world::gViewHostHooks.FishingLoopCurrent = c.fishing ? +[] { return true; } : +[] { return false; };
        // The opposite of what the frame is to leave.
        if (c.flatShade)
            view.renderFlags &= ~RenderFlag::kShadeFlat;
        else
            view.renderFlags |= RenderFlag::kShadeFlat;
        seen.polygons = 0;
        world::Begin3DFrame(true);
        EXPECT_EQ(seen.polygons, c.polygons);
        EXPECT_EQ((view.renderFlags & RenderFlag::kShadeFlat) != 0, c.flatShade);
        world::End3DFrame();
    }
}

TEST_F(ViewHostTest, HardwareFullScreenComposesWindowsAboveTheViewAndTheCursor) {
    WriteCursors();
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{2, 0});
    HWND shut = CreateWindowExA(0, "STATIC", "", WS_CHILD, 30, 8, 16, 16, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(shut, nullptr);
    MainWindow& m = gMainWindow;
    ASSERT_TRUE(m.IsHardwareFullScreen());
    ASSERT_EQ(world::Main3DBuffer(), &view);

    struct Layer {
        HWND window;
        u32 flags;
        bool drawn;
    };
    const Layer layers[] = {
        {popup, 0, true},                       // a visible window above the view
        {shut, 0, false},                       // its window is hidden
        {popup, RenderFlag::kTransparentTexels, false},  // the buffer is hidden
        {nullptr, RenderFlag::kTranslucent, true},       // drawn on the main window itself
        {child3d, 0, true},                              // on the view's window (the control panel)
    };
    std::vector<std::unique_ptr<GS3DBuffer>> buffers;
    i32 expected = 0;
    for (const Layer& l : layers) {
        buffers.push_back(std::make_unique<GS3DBuffer>(16, 16, 8, true));
        buffers.back()->window = l.window;
        buffers.back()->renderFlags |= l.flags;
        expected += l.drawn ? 1 : 0;
    }
    world::SetGameCursor(1, 0);
    ++expected;  // the cursor

    world::Begin3DFrame(false);
    seen.polygons = 0;
    world::End3DFrame();
    EXPECT_EQ(seen.polygons, expected);
    EXPECT_EQ(surface->optionFlips, 0);  // flipped, not copied to a window
    // The children hidden around the flip are back, unmarked; the hidden one stays hidden.
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(GetPropA(popup, "Render"), nullptr);
    EXPECT_TRUE(IsWindowVisible(child3d));
    EXPECT_FALSE(IsWindowVisible(shut));
    buffers.clear();
    DestroyWindow(parent);
}

// The control panel's strip lies on the view's window with its origin set so
// that its rows are the view's bottom rows: in hardware full screen it is
// composed there (it was left out of the frame, and at the top it would
// cover the sky).
TEST_F(ViewHostTest, TheControlPanelStripIsComposedAlongTheViewsBottomEdge) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{2, 0});
    ASSERT_TRUE(gMainWindow.IsHardwareFullScreen());
    GS3DBuffer strip(64, 16, 8, true);
    strip.window = child3d;
    strip.originY = 16 - 48;
    strip.Clear(100);
    world::Begin3DFrame(false);
    seen.polygons = 0;
    seen.vertexRows.clear();
    world::End3DFrame();
    EXPECT_GT(seen.polygons, 0);
    ASSERT_FALSE(seen.vertexRows.empty());
    EXPECT_EQ(*std::min_element(seen.vertexRows.begin(), seen.vertexRows.end()), 32.0f);
    EXPECT_EQ(*std::max_element(seen.vertexRows.begin(), seen.vertexRows.end()), 48.0f);
    EXPECT_EQ(strip.originY, 16 - 48) << "the strip's own origin is kept";
    DestroyWindow(parent);
}

// Each begun frame starts on an empty depth buffer before anything is drawn:
// in hardware full screen the last frame's menus and windows are drawn near
// the eye, and their depths left in the buffer hid every polygon of the lake
// behind them (the picture stayed at the last menu frame). A frame that is
// not begun (software, unforced) draws no 3D and clears nothing.
TEST_F(ViewHostTest, EveryBegunFrameStartsOnAClearedDepthBuffer) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{1, 0});
    GS3DBuffer layer(popup, 8, true);  // a window drawn into every frame
    layer.Clear(100);
    struct Case {
        const char* what;
        bool fullScreen;
        bool fishing;
        bool force;
        i32 clears;
    };
    const Case cases[] = {
        {"hardware full screen, a menu frame", true, false, false, 1},
        {"hardware full screen, the fishing loop", true, true, true, 1},
        {"software in a window, forced", false, true, true, 1},
        {"software in a window, not forced", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& m = gMainWindow;
        m.hardware = c.fullScreen ? 1 : 0;
        m.fullScreen = c.fullScreen ? 1 : 0;
        if (!c.fullScreen) {
            m.deviceBuffer = device.get();
            m.mainBuffer = &view;
        }
        world::gViewHostHooks.FishingLoopCurrent = c.fishing ? +[] { return true; } : +[] { return false; };
        ASSERT_EQ(world::Main3DBuffer(), &view);
        for (i32 frame = 0; frame < 2; ++frame) {
            seen.depthClears = 0;
            seen.polygons = 0;
            seen.polygonsBeforeFirstClear = -1;
            world::Begin3DFrame(c.force);
            world::End3DFrame();
            EXPECT_EQ(seen.depthClears, c.clears) << "frame " << frame;
            if (c.clears > 0) {
                EXPECT_EQ(seen.polygonsBeforeFirstClear, 0) << "frame " << frame;
            }
            if (c.fullScreen) {
                EXPECT_GT(seen.polygons, 0) << "the window is drawn over the frame";
            }
        }
    }
    DestroyWindow(parent);
}

// A menu's drop-down in hardware full screen: its buffer is drawn once and
// handed to the view, or only met by the frame's walk over the windows.
// Either way the tiles the frame draws from hold its picture, not blank
// texels (which showed as a black box over the menu).
TEST_F(ViewHostTest, AWindowBufferComposedInFullScreenShowsItsPictureFromTheFirstFrame) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{1, 0});
    ASSERT_TRUE(gMainWindow.IsHardwareFullScreen());

    for (const bool handedToTheView : {true, false}) {
        SCOPED_TRACE(handedToTheView ? "handed to the view" : "met by the walk only");
        GS3DBuffer layer(popup, 8, true);
        ASSERT_EQ(layer.width, 16);
        layer.Clear(100);
        if (handedToTheView) {
            world::DrawInterfaceOn3DView(&layer);
            EXPECT_NE(layer.Tile(0, 0), nullptr) << "the tiles are made when the buffer is handed over";
        }
        seen.polygons = 0;
        world::Begin3DFrame(false);
        world::End3DFrame();
        EXPECT_GT(seen.polygons, 0);
        const GFXBitmap* tile = layer.Tile(0, 0);
        ASSERT_NE(tile, nullptr);
        const u8 expected = layer.paletteMatches != 0 ? 100 : layer.remap[100];
        for (i32 y : {0, 7, 15})
            for (i32 x : {0, 9, 15})
                EXPECT_EQ(tile->pixels[y * tile->stride + x], expected) << "at " << x << ", " << y;
    }
    DestroyWindow(parent);
}

// In hardware full screen the frame is all the screen shows: what the window
// manager shows over the view elsewhere is composed into it in the same
// order, the buffers on the view's own window (the control panel's strip)
// first, then the windows above the view from the lowest up, so that each
// covers what lies under it (a cascade over its drop-down), and the cursor
// last; without the depth test, which let the lower window win at equal depth.
TEST_F(ViewHostTest, FullScreenComposesTheWindowsBottomUpWithoutTheDepthTest) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{2, 0});
    HWND upper = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 12, 12, 16, 16, parent, nullptr, nullptr, nullptr);
    BringWindowToTop(upper);  // above the pop-up, as a cascade above its drop-down
    GS3DBuffer strip(64, 16, 8, true), lower(popup, 8, true), cascade(upper, 8, true);
    strip.window = child3d;
    strip.originY = 16 - 48;
    static std::vector<std::pair<const GFXBitmap*, u32>> drawn;  // texture, depth mode
    static u32 depthMode = 1;
    static const GFXBitmap* texture = nullptr;
    drawn.clear();
    table.SetDepthTest = [](GFXSurface*, u32 mode) { depthMode = mode; };
    table.SetTexture = [](GFXSurface*, GFXBitmap* bitmap) { texture = bitmap; };
    table.EmitPolygon = [](GFXSurface*) { drawn.emplace_back(texture, depthMode); };
    WriteCursors();
    world::SetGameCursor(1, 0);
    world::Begin3DFrame(false);
    drawn.clear();
    world::End3DFrame();
    std::vector<const GFXBitmap*> order;
    for (const auto& [bitmap, mode] : drawn) {
        EXPECT_EQ(mode, 0u) << "every window is drawn without the depth test";
        if (order.empty() || order.back() != bitmap) order.push_back(bitmap);
    }
    const std::vector<const GFXBitmap*> want = {strip.Tile(0, 0), lower.Tile(0, 0), cascade.Tile(0, 0),
                                                world::GameCursorBuffer()->Tile(0, 0)};
    EXPECT_EQ(order, want);
    EXPECT_EQ(depthMode, 1u) << "the depth test is back for the next frame";
    DestroyWindow(parent);
}

// A window composed into a full-screen frame keeps its own colours: its tiles
// hold its own colour numbers and name the bank's window slot, which holds its
// palette. A bank without a window slot gets one. (Remapped into the view's
// palette the light greys and white of the menus and the control panel came
// out as the nearest of the lake's colours.)
TEST_F(ViewHostTest, AWindowComposedInFullScreenIsDrawnInItsOwnColours) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{2, 0});
    GSPaletteEntry dark[256], light[256];
    for (i32 i = 0; i < 256; ++i) {
        dark[i] = GSPaletteEntry{static_cast<u8>(i / 4), static_cast<u8>(i / 4), 40, 0};
        light[i] = GSPaletteEntry{static_cast<u8>(255 - i / 8), 235, static_cast<u8>(200 + i / 8), 0};
    }
    const GSPalette viewColours(dark, 0, 256), windowColours(light, 0, 256);
    view.SetPalette(&viewColours);
    GFXPalette* bank = view.PaletteBank();
    ASSERT_NE(bank, nullptr);
    const u32 setsBefore = bank->setCount;
    for (u32 i = 0; i < setsBefore; ++i) ASSERT_NE(bank->sets[i].type & ~1u, 6u) << "no window slot to start with";

    GS3DBuffer window(popup, 8, true);
    window.SetPalette(&windowColours);
    window.Clear(100);
    world::Begin3DFrame(false);
    world::End3DFrame();
    const GFXBitmap* tile = window.Tile(0, 0);
    ASSERT_NE(tile, nullptr);
    // The colour the devices draw the tile's texel in: the bank's set with
    // the tile's palette id, else the first.
    const auto drawnColour = [bank](const GFXBitmap* t, u8 texel) {
        const GFXPaletteSet* set = &bank->sets[0];
        for (u32 i = 0; i < bank->setCount; ++i)
            if (t->paletteIndex != -1 && bank->sets[i].id == t->paletteIndex) set = &bank->sets[i];
        return set->colors[texel];
    };
    const GFXPaletteEntry got = drawnColour(tile, tile->pixels[5 * tile->stride + 5]);
    const GSPaletteEntry& want = window.Palette()->library.entries[100];
    EXPECT_EQ(got.red, want.red);
    EXPECT_EQ(got.green, want.green);
    EXPECT_EQ(got.blue, want.blue);
    EXPECT_EQ(bank->setCount, setsBefore + 1);
    DestroyWindow(parent);
}

// Outside hardware full screen a window buffer shows on its own window: tiles
// left from a full-screen device are given up, or its pictures would go on
// into them and the window keep what it showed before the switch (the menu
// bar and the control panel stayed black after leaving full screen).
TEST_F(ViewHostTest, OutsideFullScreenAWindowBufferGivesUpItsTiles) {
    using namespace win;
    const auto [parent, child3d, popup] = GlideFullScreenWindows(DisplayDeviceId{2, 0});
    GS3DBuffer window(popup, 8, true);
    window.Clear(100);
    world::DrawInterfaceOn3DView(&window);
    ASSERT_NE(window.Tile(0, 0), nullptr);
    gMainWindow.fullScreen = 0;
    ASSERT_FALSE(gMainWindow.IsHardwareFullScreen());
    world::DrawInterfaceOn3DView(&window);
    EXPECT_EQ(window.Tile(0, 0), nullptr);
    DestroyWindow(parent);
}

// ---- the game cursor --------------------------------------------------------------------------

TEST_F(ViewHostTest, AHigherPriorityCursorStaysUntilAResetRequest) {
    WriteCursors();
    world::SetGameCursor(1, 5);
    EXPECT_EQ(world::GameCursorImage(), 1);
    EXPECT_EQ(world::GameCursorPriority(), 5);

    world::SetGameCursor(0, 2);  // lower: refused
    EXPECT_EQ(world::GameCursorImage(), 1);
    world::SetGameCursor(-5, 5);  // equal: taken
    EXPECT_EQ(world::GameCursorImage(), 3);

    // A refused request for the system arrow still sets the system's arrow cursor.
    const win::HCURSOR arrow = win::LoadCursorA(nullptr, win::IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    win::SetCursor(nullptr);
    world::SetGameCursor(32513, 0);
    EXPECT_EQ(world::GameCursorImage(), 3);
    EXPECT_EQ(win::GetCursor(), arrow);

    world::SetGameCursor(2, -1);  // reset: taken at priority 0
    EXPECT_EQ(world::GameCursorImage(), 4);
    EXPECT_EQ(world::GameCursorPriority(), 0);
    EXPECT_EQ(win::GetCursor(), arrow) << "other kinds leave the system cursor alone";
    win::SetCursor(nullptr);
    world::SetGameCursor(32513, 0);
    EXPECT_EQ(world::GameCursorImage(), 2);
    EXPECT_EQ(win::GetCursor(), arrow);
    world::SetGameCursor(77, 0);  // unknown kind: the image stays
    EXPECT_EQ(world::GameCursorImage(), 2);
    world::SetGameCursor(-2, 0);
    EXPECT_EQ(world::GameCursorImage(), -2);
}

TEST_F(ViewHostTest, TheCursorBufferHoldsTheChosenImage) {
    WriteCursors();
    world::SetGameCursor(-5, 0);
    GS3DBuffer* cursor = world::GameCursorBuffer();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    GSBitmapTable* table = LoadBitmapTable(mkdata::kCursorTableName, 0);
    ASSERT_NE(table, nullptr);
    const GSBitmap* cross = table->GetBitmap(3);
    ASSERT_NE(cross, nullptr);
    i32 differ = 0, ink = 0;
    ASSERT_EQ(cursor->Prepare(0), 1);
    for (i32 y = 0; y < cross->height; ++y)
        for (i32 x = 0; x < cross->width; ++x) {
            const u8 want = cross->pixels[y * cross->stride + x];
            if (want != 0) ++ink;
            if (cursor->pixels[y * cursor->stride + x] != want) ++differ;
        }
    cursor->Unprepare(0);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(differ, 0);
    table->Remove();
}

TEST_F(ViewHostTest, WithoutTheCursorPicturesTheCursorIsUnchanged) {
    world::SetGameCursor(1, 0);
    EXPECT_EQ(world::GameCursorImage(), -2);
    EXPECT_EQ(world::GameCursorBuffer(), nullptr);
}

// ---- the frame-rate overlay -----------------------------------------------------------------

TEST(FrameRate, SmoothingAndText) {
    struct Case {
        f32 previous;
        u32 ms;
        i32 setting;
        f32 want;
    };
    const Case cases[] = {{0, 50, 1, 2.0f},   {10, 50, 1, 11.0f}, {10, 50, 2, 20.0f},
                          {10, 0, 1, 10.0f},  {10, 1000, 2, 10.0f}, {30, 999, 2, 1000.0f / 999.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(world::SmoothFrameRate(c.previous, c.ms, c.setting), c.want) << c.ms;
    EXPECT_EQ(world::FrameRateText(12.37f), "12.3");
    EXPECT_EQ(world::FrameRateText(5.0f), " 5.0");
    EXPECT_EQ(world::FrameRateText(123.95f), "123.9");
}

TEST_F(ViewHostTest, TheOverlayDrawsTheSmoothedRateInTwoColours) {
    world::DrawFpsOverlay();  // "FPS" is off
    EXPECT_EQ(world::FpsOverlayBuffer(), nullptr);

    world::ResetView3DForTesting();
    Ini(nullptr, "FPS", "1");
    world::DrawFpsOverlay();
    GS3DBuffer* overlay = world::FpsOverlayBuffer();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->width, 64);
    EXPECT_EQ(overlay->height, 32);
    win::host::Headless().Advance(50);
    world::DrawFpsOverlay();
    EXPECT_FLOAT_EQ(world::FpsOverlayRate(), 2.0f);
    i32 outline = 0, face = 0;
    ASSERT_EQ(overlay->Prepare(0), 1);
    for (i32 y = 0; y < overlay->height; ++y)
        for (i32 x = 0; x < overlay->width; ++x) {
            const u8 p = overlay->pixels[y * overlay->stride + x];
            outline += p == 10;
            face += p == 235;
        }
    overlay->Unprepare(0);
    EXPECT_GT(outline, face);
    EXPECT_GT(face, 0);

    // Ctrl+F switches to the unsmoothed rate and takes the key.
    gInput.keyCode = 'F';
    gInput.modifiers = GSMOD_CONTROL;
    win::host::Headless().Advance(40);
    world::DrawFpsOverlay();
    EXPECT_FLOAT_EQ(world::FpsOverlayRate(), 25.0f);
    EXPECT_EQ(gInput.keyCode, 0u);
}

// A layer drawn into the frame (here the overlay, full screen) goes out in
// texture mode, which the software rasteriser needs to sample its tiles
// (without it the overlay was a box of one colour), and the mode is put
// back afterwards.
TEST_F(ViewHostTest, TheOverlaysTilesAreDrawnInTextureModeAndTheModeIsPutBack) {
    Ini(nullptr, "FPS", "1");
    MainWindow& m = gMainWindow;
    m.hardware = 1;
    m.fullScreen = 1;
    m.fullScreenDevice = DisplayDeviceId{2, 0};
    m.deviceBuffer = &view;
    m.mainBuffer = nullptr;
    surface->kind = GFXSurface::kKindDirect3D;
    ASSERT_TRUE(m.IsHardwareFullScreen());
    for (i32 frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        world::Begin3DFrame(false);
        seen.polygons = seen.texturedPolygons = 0;
        world::End3DFrame();
        ASSERT_NE(world::FpsOverlayBuffer(), nullptr);
        EXPECT_EQ(seen.polygons, 1);  // one 64 x 32 tile
        EXPECT_EQ(seen.texturedPolygons, 1);
        EXPECT_EQ(seen.textureMode, 0u);
        win::host::Headless().Advance(50);
    }
}

// ---- window palettes ----------------------------------------------------------------------

TEST(MonochromeMenus, GreyRule) {
    struct Case {
        GSPaletteEntry in;
        u32 channels;
        GSPaletteEntry want;
    };
    const Case cases[] = {
        {{30, 30, 30, 4}, 0, {62, 62, 62, 4}},      {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        {{1, 1, 0, 0}, 0, {0, 0, 0, 0}},            {{1, 1, 1, 0}, 0, {33, 33, 33, 0}},
        {{240, 250, 230, 0}, 0, {255, 255, 255, 0}}, {{223, 223, 223, 0}, 7, {255, 255, 255, 0}},
        {{90, 0, 0, 0}, 1, {62, 0, 0, 0}},          {{90, 0, 0, 0}, 6, {0, 62, 62, 0}},
        {{90, 0, 0, 0}, 4, {0, 0, 62, 0}},
    };
    for (const Case& c : cases) {
        const GSPaletteEntry got = world::MonochromeEntry(c.in, c.channels);
        EXPECT_EQ(got.red, c.want.red) << int(c.in.red) << " " << c.channels;
        EXPECT_EQ(got.green, c.want.green) << int(c.in.red) << " " << c.channels;
        EXPECT_EQ(got.blue, c.want.blue) << int(c.in.red) << " " << c.channels;
        EXPECT_EQ(got.flags, c.want.flags);
    }
}

TEST_F(ViewHostTest, AWindowPaletteGoesToTheFirstWindowSlotInGreyWhenAsked) {
    GSPaletteEntry colours[256];
    for (i32 i = 0; i < 256; ++i) colours[i] = GSPaletteEntry{static_cast<u8>(i), 90, 200, 0};
    const GSPalette source(colours, 0, 256);
    view.SetPalette(&source);
    GFXPalette* bank = view.PaletteBank();
    ASSERT_NE(bank, nullptr);
    bank->sets[2].type = 7;
    bank->sets[5].type = 6;

    GS3DBuffer window(16, 16, 8, true);
    window.SetPalette(&source);
    window.renderFlags |= 0x100;  // red only
    const GSPalette* windowColours = window.palette;
    ASSERT_NE(windowColours, nullptr);

    Ini(nullptr, "MonoChromeMenus", "1");
    world::PrepareWindowPalette(&window);
    EXPECT_EQ(bank->sets[2].type, 6u);  // the first window slot, toggled
    EXPECT_EQ(bank->sets[5].type, 6u);
    for (i32 i : {0, 40, 255}) {
        const GSPaletteEntry want = world::MonochromeEntry(windowColours->entries[i], 1);
        EXPECT_EQ(bank->sets[2].colors[i].red, want.red) << i;
        EXPECT_EQ(bank->sets[2].colors[i].green, 0) << i;
        EXPECT_EQ(bank->sets[2].colors[i].blue, 0) << i;
    }

    // Ctrl+Shift+M turns the grey off and takes the key: colours as they are.
    gInput.keyCode = 'M';
    gInput.modifiers = GSMOD_CONTROL | GSMOD_SHIFT;
    world::PrepareWindowPalette(&window);
    EXPECT_EQ(gInput.keyCode, 0u);
    EXPECT_EQ(bank->sets[2].type, 7u);
    EXPECT_EQ(bank->sets[2].colors[40].red, windowColours->entries[40].red);
    EXPECT_EQ(bank->sets[2].colors[40].blue, windowColours->entries[40].blue);

    // No window slot: nothing changes.
    bank->sets[2].type = 0;
    bank->sets[5].type = 0;
    bank->sets[2].colors[40].red = 1;
    world::PrepareWindowPalette(&window);
    EXPECT_EQ(bank->sets[2].colors[40].red, 1);
}

}  // namespace
