// The water object: picture names and frame sets, frame sets loaded from a
// directory up to the first gap, the surface height near and far from the
// camera, the wave phase speed, and the frame colour remap.
#include "world/water.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "base/random.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/engine_scene.h"
#include "engine3d/software_only.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfxpal/gfxpal_writer.h"
#include "mkdata/mkdata.h"
#include "scene_fixture.h"
#include "support/tempdir.h"
#include "world/detailoptions.h"
#include "world/waveywater.h"
#include "world/weather.h"

namespace {

using world::Water;

TEST(WaterNames, StillPictureByClarityAndSkyClass) {
    struct Case {
        i32 sky, clarity;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "SWtrC.bmp"},  {1, 0, "CWtrC.bmp"}, {2, 0, "RWtrC.bmp"}, {0, 1, "SWtrPS.bmp"},
        {1, 2, "SWtrS.bmp"},  {2, 3, "SWtrPM.bmp"}, {0, 4, "SWtrM.bmp"}, {2, 4, "SWtrM.bmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(Water::StillPictureName(c.sky, c.clarity), c.name) << c.sky << "," << c.clarity;
}

TEST(WaterNames, FrameSetByWeatherAndWind) {
    struct Case {
        i32 type, wind, set;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 2}, {0, 4, 1},
                          {5, 0, 3}, {6, 3, 3}, {5, 4, 3}, {4, 3, 2}, {7, 4, 1}};
    for (const Case& c : cases) EXPECT_EQ(Water::ChooseFrameSet(c.type, c.wind), c.set) << c.type << "," << c.wind;
}

// The devices draw a colour translucent only from a set with a translucency
// table, and then by its alpha: a picture of any other set hides what lies
// below the water.
TEST(WaterSeeThrough, OnlyATranslucentSetWithAColourBelowFullAlphaLetsThrough) {
    GFXPalette palette;
    palette.setCount = 5;
    const auto set = [&](u32 i, i32 id, u32 type, u8 alpha) {
        palette.sets[i].id = id;
        palette.sets[i].type = type;
        for (GFXPaletteEntry& e : palette.sets[i].colors) e = GFXPaletteEntry{10, 20, 30, 0xFF};
        palette.sets[i].colors[200].flags = alpha;
    };
    set(0, 0, GFXPAL_TYPE_SHADED, 0x40);  // a low alpha, but no translucency table
    set(1, 7, GFXPAL_TYPE_TRANSLUCENT, 0x80);
    set(2, 9, GFXPAL_TYPE_TRANSLUCENT, 0xFF);  // translucent in name only
    set(3, 11, GFXPAL_TYPE_TRANSLUCENT_6, 0);
    set(4, 12, GFXPAL_TYPE_TRANSLUCENT_8, 0xFE);
    struct Case {
        i32 paletteIndex;
        bool seeThrough;
    } const cases[] = {{-1, false}, {0, false}, {7, true}, {9, false}, {11, true}, {12, true}, {42, false}};
    for (const Case& c : cases)
        EXPECT_EQ(world::PaletteSetSeeThrough(&palette, c.paletteIndex), c.seeThrough) << c.paletteIndex;

    // An index no set has, or none, takes the first set.
    set(0, 0, GFXPAL_TYPE_TRANSLUCENT, 0x40);
    EXPECT_TRUE(world::PaletteSetSeeThrough(&palette, 42));
    EXPECT_TRUE(world::PaletteSetSeeThrough(&palette, -1));
    EXPECT_TRUE(world::PaletteSetSeeThrough(nullptr, 7)) << "without a palette nothing can be told";
}

TEST(WaterRemap, FrameColoursFollowTheReferenceOntoTheStillPicture) {
    // Reference colours 10 red, 20 blue and 30 green; the still picture has
    // 1..5 where the reference has 10, 20, 10, 20, 30, so the last red pixel
    // gives 3, the last blue one 4 and the green one 5.
    u8 referenceColours[256 * 3] = {};
    referenceColours[3 * 10] = 255;
    referenceColours[3 * 20 + 2] = 255;
    referenceColours[3 * 30 + 1] = 255;
    const u8 reference[5] = {10, 20, 10, 20, 30};
    const u8 still[5] = {1, 2, 3, 4, 5};
    GFXPalette animation;
    GFXPaletteEntry entries[256] = {};
    entries[0] = {200, 0, 0, 0};    // reddish
    entries[1] = {0, 10, 220, 0};   // bluish
    entries[2] = {250, 255, 0, 0};  // nearer green by plain distance; red counts 1.18, green 0.75
    entries[3] = {0, 200, 30, 0};   // greenish
    // Black and the rest: blue and green tie, and the lower index wins.
    animation.SetEntries(entries);
    u8 table[256];
    Water::BuildFrameRemap(animation, referenceColours, reference, still, 5, table);
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(table[1], 4);
    EXPECT_EQ(table[2], 3);
    EXPECT_EQ(table[3], 5);
    EXPECT_EQ(table[4], 4);
    EXPECT_EQ(table[255], 4);

    // An empty reference leaves every colour as it is.
    Water::BuildFrameRemap(animation, referenceColours, reference, still, 0, table);
    EXPECT_EQ(table[7], 7);
}

// A directory of water pictures: each still picture carries its own pixel
// value, LWnd000..011 exist (012 does not), MWnd has none.
class WaterFilesTest : public scenetest::SceneTest {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        const auto save = [](const std::string& name, i32 side, u8 value) {
            GFXBitmap* b = GFXBitmap::Create(side, side, 8);
            for (i32 y = 0; y < side; ++y) std::memset(b->pixels + y * b->stride, value, static_cast<std::size_t>(side));
            EXPECT_TRUE(b->SaveBMP(dir->Program(name).c_str(), 0)) << name;
            GFXBitmap::Destroy(b);
        };
        save("SWtrC.bmp", 64, 1);
        save("SWtrS.bmp", 64, 2);
        save("RWtrC.bmp", 64, 3);
        for (i32 i = 0; i < 12; ++i) save("LWnd0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp", 16, 9);
        ASSERT_TRUE(AddSearchPath(dir->Host().c_str()));
    }
    static void TearDownTestSuite() {
        GetResourceManager()->Purge(true);
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        SceneTest::SetUp();
        world::ResetWaterStateForTesting();
        world::CurrentDetailOptions().waterAnim = 1;
    }
    void TearDown() override {
        world::DestroyWater();
        world::CurrentDetailOptions() = world::DetailOptions{};
        SceneTest::TearDown();
    }
    static inline TempDir* dir = nullptr;
};

TEST_F(WaterFilesTest, StillPictureFollowsTheWeather) {
    struct Case {
        i32 type, clarity;
        u8 value;
    };
    const Case cases[] = {{0, 0, 1}, {3, 2, 2}, {5, 0, 3}};
    Weather weather;
    for (const Case& c : cases) {
        weather.type = c.type;
        weather.waterClarity = c.clarity;
        Water* water = world::CreateWater(scenetest::gLake);
        ASSERT_NE(water->StillPicture(), nullptr) << c.type;
        EXPECT_EQ(water->StillPicture()->pixels[0], c.value);
        EXPECT_EQ(water->list, &world::GameObjectList);
        EXPECT_EQ(water->priority, 19);
        EXPECT_NE(water->objectFlags & Water::kWaterFlag, 0u);
    }
    // A missing picture leaves the water without texture.
    weather.type = 0;
    weather.waterClarity = 4;
    EXPECT_EQ(world::CreateWater(scenetest::gLake)->StillPicture(), nullptr);
}

TEST_F(WaterFilesTest, FrameSetsStopAtTheFirstGapAndCycleFromARandomStart) {
    Water* water = world::CreateWater(scenetest::gLake);
    InitRandom();
    const u32 start = static_cast<u32>(GetRandom()) % 12;
    InitRandom();
    EXPECT_EQ(water->LoadFrameSet(0), 12);
    EXPECT_EQ(water->FrameCount(), 12);
    EXPECT_EQ(water->currentSet, 0);
    EXPECT_EQ(water->mode, Water::kModeFrames);
    EXPECT_EQ(water->currentFrame, start);
    for (u32 step = 1; step <= 13; ++step) {
        water->Update();
        EXPECT_EQ(water->currentFrame, (start + step) % 12);
    }
    EXPECT_EQ(water->CurrentTexture()->width, 16);

    EXPECT_EQ(water->LoadFrameSet(4), 0);
    EXPECT_EQ(water->FrameCount(), 12);
    EXPECT_EQ(water->currentSet, 0);

    // A set without frames: nothing loaded, and the frame mode falls back to ripples.
    EXPECT_EQ(water->LoadFrameSet(1), 0);
    EXPECT_EQ(water->FrameCount(), 0);
    EXPECT_EQ(water->currentSet, -1);
    EXPECT_EQ(water->mode, Water::kModeRipples);
}

TEST_F(WaterFilesTest, WindTypeChoosesTheSetEachStep) {
    Weather weather;
    weather.type = 0;
    weather.windType = 1;
    Water* water = world::CreateWater(scenetest::gLake);
    water->Update();
    EXPECT_EQ(water->currentSet, 0);
    EXPECT_EQ(water->mode, Water::kModeFrames);
    weather.windType = 4;  // "MWnd": none in the directory
    water->Update();
    EXPECT_EQ(water->FrameCount(), 0);
    EXPECT_EQ(water->mode, Water::kModeRipples);
}

// The ripple layer lives on after the water; the buffer the water gave it
// may not. Destroying the water takes the buffer away from the layer, so the
// next water's textures, handed to the layer before any buffer is, refresh
// nothing through the freed one.
TEST_F(WaterFilesTest, DestroyedWaterLeavesTheRippleLayerNoBuffer) {
    static i32 refreshes = 0;
    refreshes = 0;
    {
        auto target = std::make_unique<scenetest::RecordingBuffer>();
        target->table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) { ++refreshes; };
        ASSERT_NE(world::CreateWater(scenetest::gLake)->StillPicture(), nullptr);
        world::Ripples().SetContext(&target->buffer, false);
        ASSERT_TRUE(world::Ripples().Enabled());
        world::DestroyWater();
        EXPECT_FALSE(world::Ripples().Enabled());
    }
    const i32 before = refreshes;
    ASSERT_NE(world::CreateWater(scenetest::gLake)->StillPicture(), nullptr);
    EXPECT_EQ(refreshes, before);
}

// The main buffer replaced between frames (a display mode or device change)
// while the ripples run: the scene steps the ripples before the water's own
// update, and their texture change goes to the new buffer, never the old.
TEST_F(WaterFilesTest, RipplesDrawThroughTheLiveMainBufferAfterItIsReplaced) {
    static i32 oldRefreshes = 0, newRefreshes = 0;
    oldRefreshes = newRefreshes = 0;
    world::CurrentDetailOptions().waterAnim = 2;
    GS3DBuffer* const savedMain = gMainWindow.mainBuffer;
    auto first = std::make_unique<scenetest::RecordingBuffer>();
    first->table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) { ++oldRefreshes; };
    gMainWindow.mainBuffer = &first->buffer;
    Water* water = world::CreateWater(scenetest::gLake);
    ASSERT_NE(water->StillPicture(), nullptr);
    water->Update();
    water->UpdateRipples();
    ASSERT_GT(oldRefreshes, 0);

    auto second = std::make_unique<scenetest::RecordingBuffer>();
    second->table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) { ++newRefreshes; };
    gMainWindow.mainBuffer = &second->buffer;
    first.reset();
    oldRefreshes = 0;
    water->UpdateRipples();
    EXPECT_GT(newRefreshes, 0);
    EXPECT_EQ(oldRefreshes, 0);
    world::DestroyWater();
    gMainWindow.mainBuffer = savedMain;
}

TEST_F(WaterFilesTest, RenderTurnsTheGridWithTheWindOnlyForFrames) {
    Weather weather;
    weather.windDirection = 1.0f;
    scenetest::RecordingBuffer target;
    target.table = enginetest::MakeQuietTable();  // the routines a frame's state changes reach
    target.table.SetTextureRepeat = [](GFXSurface*, u32) {};
    target.table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) {};
    scenetest::gLake.water = 30.0f;
    Water* water = world::CreateWater(scenetest::gLake);
    ASSERT_NE(water->StillPicture(), nullptr);
    struct Case {
        u32 mode;
        bool navigationMap;
        f32 cameraZ;
        f32 drift;
    };
    const Case cases[] = {{Water::kModeFrames, false, 32, 1.0f}, {Water::kModeFrames, true, 32, 0.0f},
                          {Water::kModeRipples, false, 32, 0.0f}, {Water::kModeStill, false, 20, 0.0f},
                          {Water::kModeFrames, false, 20, 1.0f}};
    for (const Case& c : cases) {
        water->mode = c.mode;
        scenetest::gLake.navigationMap = c.navigationMap;
        scenetest::gLake.camera.position = Point3F{100.0f, -40.0f, c.cameraZ};
        water->driftAngle = -5.0f;
        water->Render(&target.buffer);
        EXPECT_EQ(water->driftAngle, c.drift) << c.mode << " " << c.navigationMap << " " << c.cameraZ;
    }
    // Without a still picture nothing is drawn and nothing changes.
    weather.waterClarity = 4;
    water->LoadTextures();
    water->driftAngle = -5.0f;
    water->Render(&target.buffer);
    EXPECT_EQ(water->driftAngle, -5.0f);
}

// A shape's faces set the device's shade and light themselves, behind the
// buffer's flags (a lit shade at the day's light), and leave a resend of
// every state pending. The water's cells are unlit (the day's light lies in
// the lake's palette): its pass sends the plain shade and full light before
// its first cell, whether it is drawn above or below the surface, or from the
// navigation map; drawn through the shape's lit shade it came out lit twice.
TEST_F(WaterFilesTest, ThePassUndoesTheShadeAShapeLeftBehindTheFlags) {
    static std::vector<std::string> calls;
    scenetest::RecordingBuffer target;
    target.table = enginetest::MakeQuietTable();
    target.table.SetTextureRepeat = [](GFXSurface*, u32) {};
    target.table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) {};
    target.table.SetShadeMode = [](GFXSurface*, u32 mode) { calls.push_back("shade " + std::to_string(mode)); };
    target.table.SetLightIntensity = [](GFXSurface*, f32 level) {
        calls.push_back("light " + std::to_string(static_cast<i32>(level * 100.0f)));
    };
    // Each cell hands the device its texture first.
    target.table.SetTexture = [](GFXSurface*, GFXBitmap*) { calls.push_back("face"); };
    scenetest::gLake.water = 30.0f;
    Water* water = world::CreateWater(scenetest::gLake);
    ASSERT_NE(water->StillPicture(), nullptr);
    GS3DBuffer& buffer = target.buffer;
    GFXSurface* s = buffer.Surface();
    struct Case {
        bool navigationMap;
        f32 cameraZ;
    };
    for (const Case c : {Case{false, 32.0f}, Case{true, 280.0f}, Case{false, 20.0f}}) {
        SCOPED_TRACE(testing::Message() << "navigation map " << c.navigationMap << ", camera at " << c.cameraZ);
        scenetest::gLake.navigationMap = c.navigationMap;
        scenetest::gLake.camera.position = Point3F{100.0f, -40.0f, c.cameraZ};
        // A shape's pass: its flags applied, then a lit face's own state.
        buffer.ClearRenderFlags(RenderFlag::kAll & ~RenderFlag::kFrameMarker, false);
        buffer.SetRenderFlags(RenderFlag::kTextured | RenderFlag::kResend, true);
        buffer.ClearRenderFlags(RenderFlag::kResend, false);
        target.table.SetShadeMode(s, 2);
        target.table.SetLightIntensity(s, 0.6f);
        buffer.SetRenderFlags(RenderFlag::kResend, false);
        calls.clear();
        water->Render(&buffer);
        const auto face = std::find(calls.begin(), calls.end(), "face");
        ASSERT_NE(face, calls.end());
        const std::vector<std::string> before(calls.begin(), face);
        // The last shade and light the device was given before the cell.
        const auto last = [&before](const char* what) {
            const auto at = std::find_if(before.rbegin(), before.rend(),
                                         [what](const std::string& call) { return call.rfind(what, 0) == 0; });
            return at == before.rend() ? std::string("none") : *at;
        };
        EXPECT_EQ(last("shade "), "shade 1");
        EXPECT_EQ(last("light "), "light 100");
    }
}

// The hardware devices' grid, drawn here through the software device: the
// navigation map rounds the grid's origin to 256 units, and a camera looking
// straight down from far from that origin still sees water to every edge of
// the view (laid round the origin the grid ended 184 units beyond this
// camera on two sides, inside the view's 300 x 225).
TEST_F(WaterFilesTest, TheHardwareGridCoversTheOverheadViewWhereverTheCameraIs) {
    constexpr i32 kWidth = 160, kHeight = 120;
    constexpr u8 kKey = 245;
    softwareonly::StartDevices();
    std::vector<gfxpal::Colour> colours;
    for (const mkdata::Rgb& c : mkdata::SampleColours()) colours.push_back({c.red, c.green, c.blue});
    std::unique_ptr<GFXPalette> palette = gfxpal::BuildPalette(colours);
    ASSERT_NE(palette, nullptr);
    auto buffer = std::make_unique<GS3DBuffer>(kWidth, kHeight, 8, false);
    ASSERT_TRUE(buffer->SelectDevice(false, 0, 0, kWidth, kHeight, true));
    buffer->Surface()->SetPalette(palette.get(), 0, 256, true);
    const i32 savedHardware = gMainWindow.hardware;
    gMainWindow.hardware = 1;
    scenetest::gLake.water = 30.0f;
    scenetest::gLake.navigationMap = true;
    Water* water = world::CreateWater(scenetest::gLake);
    ASSERT_NE(water->StillPicture(), nullptr);
    for (const Point3F at : {Point3F{200, 200, 280}, Point3F{-200, -200, 280}, Point3F{40, -60, 280}}) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        scenetest::gLake.camera.position = at;
        GS3DCamera camera(buffer.get());
        camera.position = at;
        camera.rotation = Point3F{-1.5707963f, 0.0f, 0.0f};
        buffer->BeginFrame();
        GFXSurface* s = buffer->Surface();
        s->rasterTable->Clear(s, kKey);
        water->Render(buffer.get());
        buffer->EndFrame();
        buffer->SetCamera(nullptr);
        i32 bare = 0;
        buffer->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x) bare += buffer->pixels[y * buffer->stride + x] == kKey;
        buffer->Unprepare(0);
        EXPECT_EQ(bare, 0);
    }
    world::DestroyWater();
    gMainWindow.hardware = savedHardware;
    buffer.reset();
    softwareonly::StopDevices();
}

class WaterHeightTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        world::ResetWaterStateForTesting();
        scenetest::gLake.water = 30.0f;
        scenetest::gLake.camera.position = Point3F{5.0f, 7.0f, 32.0f};
    }
    void TearDown() override {
        world::DestroyWater();
        SceneTest::TearDown();
    }
};

TEST_F(WaterHeightTest, RaisedUnderTheCameraFlatBeyondReach) {
    const f32 step = 6.28318530717958647692f / 100.0f;
    const f32 raised = 30.0f + 0.0625f * std::sin(0.0f + step);
    EXPECT_FLOAT_EQ(Water::GetHeightAt(5.0f, 7.0f, scenetest::gLake), raised);
    EXPECT_FLOAT_EQ(Water::GetHeightAt(5.0f + 81.0f, 7.0f, scenetest::gLake), 30.0f);
    EXPECT_FLOAT_EQ(Water::GetHeightAt(5.0f, 7.0f - 81.0f, scenetest::gLake), 30.0f);
    EXPECT_NE(Water::GetHeightAt(5.0f + 79.0f, 7.0f, scenetest::gLake), raised);  // coarse cell, far corners flat

    f32 low = 0, high = 0;
    Water::GetHeightRange(&low, &high, scenetest::gLake);
    EXPECT_FLOAT_EQ(high - low, 0.125f);
    EXPECT_FLOAT_EQ(low, 30.0f - 0.0625f);

    // Wind 10 doubles the step: after one step the phase is 2 pi / 50.
    Weather weather;
    weather.windSpeed = 10.0f;
    Water water{scenetest::gLake};
    water.Update();
    EXPECT_FLOAT_EQ(world::WaterWavePhase(), 2.0f * step);
    EXPECT_FLOAT_EQ(Water::GetHeightAt(5.0f, 7.0f, scenetest::gLake), 30.0f + 0.0625f * std::sin(4.0f * step));
}

TEST_F(WaterHeightTest, RipplesRunOnlyAboveInRippleModeAndBelowInAnyAnimatedMode) {
    struct Case {
        u32 mode;
        f32 cameraZ;
        bool active;
        bool above;
    };
    const Case cases[] = {{Water::kModeRipples, 32, true, true}, {Water::kModeFrames, 32, false, true},
                          {Water::kModeStill, 20, false, false}, {Water::kModeFrames, 20, true, false},
                          {Water::kModeStill, 0, false, true}};
    Water water{scenetest::gLake};
    for (const Case& c : cases) {
        water.mode = c.mode;
        scenetest::gLake.camera.position.z = c.cameraZ;
        water.UpdateRipples();
        EXPECT_EQ(world::Ripples().active != 0, c.active) << c.mode << " at " << c.cameraZ;
        EXPECT_EQ(world::WaterCameraAbove(), c.above) << c.mode << " at " << c.cameraZ;
    }
}

}  // namespace
