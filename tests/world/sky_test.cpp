// The sky: the ring's numbers, the material-list names, the sun arc, the
// 128-row extension of short textures, the slices drawn around the view, the
// reload on a season or weather change, and the ring drawn headless through
// the software device from the sample sky files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/materiallist.h"
#include "engine3d/software_only.h"
#include "gfx/gfxbitmap.h"
#include "gfx/renderstats.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfxpal/gfxpal_writer.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "support/fake_lake_view.h"
#include "support/tempdir.h"
#include "world/object.h"
#include "world/sky.h"
#include "world/weather.h"

namespace {

using world::ComputeSkyRingSize;
using world::Sky;
using world::SkyRingSize;
using world::SunArc;

constexpr f32 kPi = std::numbers::pi_v<f32>;

// ---- the ring's numbers, names and slices -----------------------------------------------

TEST(SkyRing, RadiusBottomAndTopFollowTheFogStartAndThePanelCount) {
    struct Case {
        f32 fogStart;
        i32 panels;
        bool fogged;
        f32 radius, bottom, top;
    };
    const Case cases[] = {
        {40.0f, 8, false, 30.48f, 2.85376f, 18.09376f},     // the floor, not 24.76
        {250.0f, 8, false, 234.76f, 0.19812f, 117.578f},
        {250.0f, 8, true, 234.76f, 0.19812f, 352.734f},      // fully fogged: three times as tall
        {250.0f, 16, false, 234.76f, 0.19812f, 58.888f},     // twice the panels, half the height
        {400.0f, 8, false, 384.76f, -1.75188f, 190.62812f},    // beyond 250 the ring sinks below the water
    };
    for (const Case& c : cases) {
        const SkyRingSize s = ComputeSkyRingSize(c.fogStart, c.panels, c.fogged);
        SCOPED_TRACE(testing::Message() << c.fogStart << " / " << c.panels << (c.fogged ? " fogged" : ""));
        EXPECT_NEAR(s.radius, c.radius, 1e-3f);
        EXPECT_NEAR(s.bottom, c.bottom, 1e-3f);
        EXPECT_NEAR(s.top, c.top, 1e-3f);
    }
}

TEST(SkyNames, SeasonAndSkyClassNameNineLists) {
    // Rows: spring, summer, fall, winter; columns: sky class 0, 1, 2.
    const char* const expected[4][3] = {{"SSSky.qmt", "SCSky.qmt", "SRSky.qmt"},
                                        {"SSSky.qmt", "SCSky.qmt", "SRSky.qmt"},
                                        {"FSSky.qmt", "FCSky.qmt", "FRSky.qmt"},
                                        {"WSSky.qmt", "WCSky.qmt", "WRSky.qmt"}};
    std::set<std::string> distinct;
    for (i32 season = 0; season < 4; ++season) {
        for (i32 skyClass = 0; skyClass < 3; ++skyClass) {
            EXPECT_EQ(world::SkyMaterialListName(season, skyClass), expected[season][skyClass]) << season << skyClass;
            distinct.insert(world::SkyMaterialListName(season, skyClass));
        }
    }
    EXPECT_EQ(distinct.size(), 9u);
    // Out-of-range values stay inside the table.
    EXPECT_EQ(world::SkyMaterialListName(7, -1), "WSSky.qmt");
}

TEST(SkySlices, OnlySlicesReachingIntoTheHalfWidthAreDrawn) {
    // Eight slices of 45 degrees; slice i is centred on -(i + 0.5) x 45
    // degrees. Heading 0 looks along +y (90 degrees, i.e. -270). A slice is
    // drawn when its centre lies within the half-width plus half a slice
    // (0.39): a view narrower than a slice still meets the slices it cuts.
    struct Case {
        f32 heading;
        f32 halfWidth;
        std::vector<i32> drawn;
    };
    const Case cases[] = {
        {0.0f, 0.5f, {5, 6}},                    // centres at 112.5 and 67.5 degrees
        {0.0f, 0.3f, {5, 6}},                    // between two centres: the edge of each is in view
        {kPi / 8, 0.3f, {5}},                    // the neighbours' edges lie 0.39 from the view, beyond 0.3
        {kPi / 8, 0.2f, {5}},                    // straight at slice 5
        {kPi / 8, 0.8f, {4, 5, 6}},
        {kPi / 8 - 2 * kPi, 0.8f, {4, 5, 6}},    // the heading a turn lower: the same
        {kPi / 8 + 4 * kPi, 0.8f, {4, 5, 6}},    // or two turns higher
        {-kPi / 2 - kPi / 8, 0.2f, {0}},         // looking along +x, a little clockwise: across angle 0
        {-kPi / 2 + kPi / 8, 0.2f, {7}},         // a little anticlockwise: the last slice
        {0.0f, kPi, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<i32> drawn;
        for (i32 i = 0; i < 8; ++i)
            if (world::SkySliceVisible(i, 8, c.heading, c.halfWidth)) drawn.push_back(i);
        EXPECT_EQ(drawn, c.drawn) << "heading " << c.heading << " half-width " << c.halfWidth;
    }
    EXPECT_FALSE(world::SkySliceVisible(0, 0, 0.0f, kPi));
}

TEST(SkySlices, TiltingTheViewWidensTheArcItSees) {
    // The lake camera's half extents: 0.414 across (22.5 degrees), 0.31 up.
    constexpr f32 kRight = 0.414214f, kUp = 0.310660f;
    const f32 level = world::SkyViewHalfWidth(kRight, kUp, 0.0f);
    EXPECT_NEAR(level, 1.1f * kPi / 8, 1e-4f);
    // Looking down or up by the same angle widens it alike, and more the further.
    const f32 down = world::SkyViewHalfWidth(kRight, kUp, -std::sin(0.5f));
    EXPECT_NEAR(down, 1.1f * std::atan2(kRight, std::cos(0.5f) - kUp * std::sin(0.5f)), 1e-4f);
    EXPECT_FLOAT_EQ(world::SkyViewHalfWidth(kRight, kUp, std::sin(0.5f)), down);
    EXPECT_GT(down, level);
    EXPECT_GT(world::SkyViewHalfWidth(kRight, kUp, -std::sin(1.0f)), down);
    // Tilted so far that the far edge looks past the vertical: the whole ring.
    EXPECT_FLOAT_EQ(world::SkyViewHalfWidth(kRight, kUp, -0.99f), kPi);
    EXPECT_FLOAT_EQ(world::SkyViewHalfWidth(kRight, kUp, -1.0f), kPi);
}

// ---- the sun arc ------------------------------------------------------------------------

// Elevation and yaw of a direction, yaw h meaning the heading that faces
// (-sin h, cos h).
void ExpectAngles(const Point3F& d, f32 length, f32 elevation, f32 yaw) {
    const f32 flat = std::hypot(d.x, d.y);
    EXPECT_NEAR(std::hypot(flat, d.z), length, 1e-4f);
    EXPECT_NEAR(std::atan2(d.z, flat), elevation, 1e-5f);
    EXPECT_NEAR(d.x, -std::sin(yaw) * flat, 1e-4f);
    EXPECT_NEAR(d.y, std::cos(yaw) * flat, 1e-4f);
}

TEST(SunArc, RunsFromTheStartYawOverTheTopToTheEndYaw) {
    SunArc arc;
    arc.Init(-1.0471976f, 0.17453292f, 5.0f, 21.0f);
    EXPECT_FLOAT_EQ(arc.yawHalfRange, 1.0471976f);
    EXPECT_FLOAT_EQ(arc.startYaw, 1.0471976f + kPi);
    EXPECT_FLOAT_EQ(arc.endYaw, kPi - 1.0471976f);
    {
        SCOPED_TRACE("start hour");
        ExpectAngles(arc.GetDirection(5.0f, 2.0f), 2.0f, 0.0f, 1.0471976f + kPi);
    }
    {
        SCOPED_TRACE("midpoint");
        ExpectAngles(arc.GetDirection(13.0f, 1.0f), 1.0f, 0.17453292f, kPi);
    }
    {
        SCOPED_TRACE("end hour");
        ExpectAngles(arc.GetDirection(21.0f, 1.0f), 1.0f, 0.0f, kPi - 1.0471976f);
    }
    // Before sunrise the sun is below the horizon.
    EXPECT_LT(arc.GetDirection(3.0f, 1.0f).z, 0.0f);
    // Sunlight travels the other way.
    for (f32 hour : {5.0f, 9.5f, 13.0f, 20.0f}) {
        const Point3F d = arc.GetDirection(hour, 1.0f);
        const Point3F l = arc.GetLightDirection(hour);
        EXPECT_FLOAT_EQ(l.x, -d.x);
        EXPECT_FLOAT_EQ(l.y, -d.y);
        EXPECT_FLOAT_EQ(l.z, -d.z);
    }
}

TEST(SunArc, ZeroHalfRangeStandsDueSouthAndSetHoursKeepsZeroes) {
    SunArc arc;
    arc.Init(0.0f, 0.7853982f, 5.0f, 21.0f);
    ExpectAngles(arc.GetDirection(13.0f, 1.0f), 1.0f, 0.7853982f, kPi);
    arc.SetHours(6.0f, 0.0f);
    EXPECT_FLOAT_EQ(arc.startHour, 6.0f);
    EXPECT_FLOAT_EQ(arc.endHour, 21.0f);
    arc.SetHours(0.0f, 20.0f);
    EXPECT_FLOAT_EQ(arc.startHour, 6.0f);
    EXPECT_FLOAT_EQ(arc.endHour, 20.0f);
    ExpectAngles(arc.GetDirection(13.0f, 1.0f), 1.0f, 0.7853982f, kPi);
}

// ---- the 128-row extension --------------------------------------------------------------

TEST(SkyBitmap, A127RowBitmapGetsItsLastRowRepeated) {
    GFXBitmap* b = GFXBitmap::Create(6, 127, 8);  // stride 8: the padding is carried too
    ASSERT_NE(b, nullptr);
    for (i32 y = 0; y < 127; ++y)
        for (i32 x = 0; x < b->stride; ++x) b->pixels[y * b->stride + x] = static_cast<u8>(y + x);
    ASSERT_TRUE(world::ExtendSkyBitmap(b));
    EXPECT_EQ(b->height, 128);
    EXPECT_EQ(b->imageSize, static_cast<u32>(128 * b->stride));
    EXPECT_EQ(b->pixels, b->buffer + b->stride);
    EXPECT_EQ(b->detailLevels[0], b->pixels);
    EXPECT_EQ(b->detailLevelCount, 1);
    for (i32 y = 0; y < 128; ++y) {
        const i32 source = y < 127 ? y : 126;
        for (i32 x = 0; x < b->stride; ++x)
            ASSERT_EQ(b->pixels[y * b->stride + x], static_cast<u8>(source + x)) << x << "," << y;
    }
    EXPECT_FALSE(world::ExtendSkyBitmap(b));  // now 128: left alone
    EXPECT_EQ(b->height, 128);
    GFXBitmap::Destroy(b);  // the new buffer is owned and freed

    for (i32 rows : {1, 126, 128, 254}) {
        GFXBitmap* other = GFXBitmap::Create(4, rows, 8);
        u8* pixels = other->pixels;
        EXPECT_FALSE(world::ExtendSkyBitmap(other)) << rows;
        EXPECT_EQ(other->height, rows);
        EXPECT_EQ(other->pixels, pixels);
        GFXBitmap::Destroy(other);
    }
    EXPECT_FALSE(world::ExtendSkyBitmap(nullptr));
}

// ---- the sky with its files -------------------------------------------------------------

// The view the sky is drawn in: a camera, at water level 0, without fog.
FakeLakeView gView;

void ResetFakeView() {
    gView = FakeLakeView{};
    gView.hasCamera = true;
}

// The sample sky files in a fresh current directory, a fresh resource
// manager, and the scene lists empty.
class SkyFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ResetResourceManagerForTesting();
        world::ResetSceneObjectsForTesting();
        ASSERT_TRUE(dir.Valid());
        for (const mkdata::Item& item : SkyItems()) dir.MakeFile(item.name, item.data);
        ResetFakeView();
    }
    void TearDown() override {
        world::DestroySky();
        world::ResetSceneObjectsForTesting();
        ResetResourceManagerForTesting();
    }
    // The builder's sky files, made once for every test.
    static const mkdata::Items& SkyItems() {
        static const mkdata::Items items = [] {
            mkdata::Items made;
            std::string error;
            EXPECT_TRUE(mkdata::SkyFiles(&made, &error)) << error;
            return made;
        }();
        return items;
    }
    static std::string LockedName(const Sky* sky) {
        return sky->materialList != nullptr && sky->materialList->file != nullptr ? sky->materialList->file : "";
    }

    TempDir dir{true};
};

TEST_F(SkyFilesTest, CreateSkyLoadsTheListOfTheWeatherAndExtendsShortTextures) {
    Weather weather;
    weather.season = 1;  // summer
    weather.type = 5;    // sky class 2
    Sky* sky = world::CreateSky(gView);
    ASSERT_EQ(sky, world::gSky);
    EXPECT_EQ(LockedName(sky), "SRSky.qmt");
    EXPECT_NE(sky->objectFlags & world::ObjectFlag::kNoDraw, 0u);
    EXPECT_EQ(sky->list, &world::WetSceneryList);
    ASSERT_NE(sky->Materials(), nullptr);
    EXPECT_EQ(sky->Materials()->Count(), 8);

    // The clear skies are drawn 127 rows high and come out 128.
    weather.season = 3;
    weather.type = 0;
    EXPECT_EQ(world::CreateSky(gView), sky);  // made once, refreshed
    EXPECT_EQ(LockedName(sky), "WSSky.qmt");
    EXPECT_EQ(sky->Materials()->Count(), 8);
    for (i32 i = 0; i < 8; ++i) {
        const GFXBitmap* texture = sky->Materials()->materials[i].Texture();
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(texture->height, 128) << i;
        EXPECT_EQ(texture->width, 64) << i;
        // The repeated row equals the one above it.
        EXPECT_EQ(std::memcmp(texture->pixels + 127 * texture->stride, texture->pixels + 126 * texture->stride, 64), 0);
    }
    EXPECT_EQ(world::WetSceneryList.CountInList(0), 1);
}

TEST_F(SkyFilesTest, StepReloadsOnlyOnASeasonOrWeatherChange) {
    Weather weather;
    weather.season = 0;
    weather.type = 3;  // cloudy
    Sky* sky = world::CreateSky(gView);
    EXPECT_EQ(LockedName(sky), "SCSky.qmt");
    struct Case {
        i32 season, type;
        u32 flags;
        const char* expected;
    };
    const Case cases[] = {
        {2, 3, 0x00, "SCSky.qmt"},                 // no change flag: kept
        {2, 3, Weather::kClarityChanged, "SCSky.qmt"},
        {2, 3, Weather::kSeasonChanged, "FCSky.qmt"},
        {2, 6, Weather::kTypeSetAtOnce, "FRSky.qmt"},
        {3, 1, Weather::kSeasonChanged | Weather::kTypeSetAtOnce, "WSSky.qmt"},
    };
    for (const Case& c : cases) {
        weather.season = c.season;
        weather.type = c.type;
        weather.changeFlags = c.flags;
        world::UpdateObjectList(&world::WetSceneryList);
        EXPECT_EQ(LockedName(sky), c.expected) << c.flags;
    }
}

TEST_F(SkyFilesTest, AMissingListLeavesTheSkyWithoutMaterials) {
    std::filesystem::remove(dir.Host("SCSky.qmt"));
    Weather weather;
    weather.type = 3;
    Sky* sky = world::CreateSky(gView);
    EXPECT_EQ(sky->materialList, nullptr);
    EXPECT_EQ(sky->Materials(), nullptr);
}

// ---- the ring drawn through the software device -----------------------------------------

constexpr i32 kWidth = 160, kHeight = 120;
constexpr u8 kKey = 245;  // a red no sky texture uses

class SkyFrameTest : public SkyFilesTest {
protected:
    void SetUp() override {
        SkyFilesTest::SetUp();
        softwareonly::StartDevices();
        std::vector<gfxpal::Colour> colours;
        for (const mkdata::Rgb& c : mkdata::SampleColours()) colours.push_back({c.red, c.green, c.blue});
        palette = gfxpal::BuildPalette(colours);
        ASSERT_NE(palette, nullptr);
        buffer = std::make_unique<GS3DBuffer>(kWidth, kHeight, 8, false);
        ASSERT_TRUE(buffer->SelectDevice(false, 0, 0, kWidth, kHeight, true));
        ASSERT_NE(buffer->Surface(), nullptr);
        buffer->Surface()->SetPalette(palette.get(), 0, 256, true);
        // Looking straight at the middle of slice 5, level, 1 m above the water.
        gView.camera.position = Point3F{10.0f, -20.0f, 1.0f};
        gView.camera.heading = kPi / 8;
        gView.camera.forward = Point3F{-std::sin(kPi / 8), std::cos(kPi / 8), 0.0f};
        gView.camera.halfExtentRight = 0.3f / 0.25f;  // the engine camera's view width over its near distance
        world::CreateSky(gView);
    }
    void TearDown() override {
        world::DestroySky();
        buffer.reset();
        softwareonly::StopDevices();
        SkyFilesTest::TearDown();
    }

    // The frame's pixels after the sky alone was drawn over the key colour.
    std::vector<u8> Frame() {
        GS3DCamera camera(buffer.get());
        camera.position = gView.camera.position;
        camera.rotation = Point3F{std::asin(gView.camera.forward.z), 0.0f, gView.camera.heading};
        buffer->BeginFrame();
        GFXSurface* s = buffer->Surface();
        s->rasterTable->Clear(s, kKey);
        flagsBefore = buffer->renderFlags;
        world::RenderSkyHook(buffer.get());
        flagsAfter = buffer->renderFlags;
        buffer->EndFrame();
        buffer->SetCamera(nullptr);
        std::vector<u8> pixels;
        buffer->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            pixels.insert(pixels.end(), buffer->pixels + y * buffer->stride, buffer->pixels + y * buffer->stride + kWidth);
        buffer->Unprepare(0);
        return pixels;
    }
    static u8 At(const std::vector<u8>& p, i32 x, i32 y) { return p[static_cast<size_t>(y * kWidth + x)]; }
    // The first row of the column that is not the key colour (kHeight when none).
    static i32 TopRow(const std::vector<u8>& p, i32 x) {
        for (i32 y = 0; y < kHeight; ++y)
            if (At(p, x, y) != kKey) return y;
        return kHeight;
    }
    // The distinct colours of rows [first, last) other than the key.
    static std::set<u8> Colours(const std::vector<u8>& p, i32 first, i32 last) {
        std::set<u8> found;
        for (i32 y = first; y < last; ++y)
            for (i32 x = 0; x < kWidth; ++x)
                if (At(p, x, y) != kKey) found.insert(At(p, x, y));
        return found;
    }

    std::unique_ptr<GFXPalette> palette;
    std::unique_ptr<GS3DBuffer> buffer;
    u32 flagsBefore = 0, flagsAfter = 0;
};

TEST_F(SkyFrameTest, AboveWaterThePanelsAreTexturedWithCapAndSkirtInTheirEdgeColours) {
    const std::vector<u8> p = Frame();
    // Over each panel its cap goes on in the colour of the panel's top row,
    // and under it the skirt in the colour of its bottom row: the whole
    // frame is drawn, its first and last rows each in a colour or two of the
    // slices in view, none the black nearest (0, 0, 0). With the ring 30 m
    // out the panels' foot stands 2.85 m over the water, above the eye: the
    // skirt fills the view down to the horizon and beyond, where the water
    // would be cut at the ring.
    const u8 cap = At(p, kWidth / 2, 0);
    for (i32 x = 0; x < kWidth; ++x) {
        EXPECT_EQ(TopRow(p, x), 0) << x;
        EXPECT_NE(At(p, x, kHeight - 1), 0) << x;
    }
    EXPECT_LE(Colours(p, 0, 1).size(), 2u);
    EXPECT_LE(Colours(p, kHeight - 1, kHeight).size(), 2u);
    // The middle of the view is the middle of slice 5.
    const GFXBitmap* middle = world::gSky->Materials()->materials[5].Texture();
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(At(p, kWidth / 2, kHeight - 1), middle->pixels[(middle->height - 1) * middle->stride + middle->width / 2]);
    EXPECT_EQ(cap, middle->pixels[middle->width / 2]);
    // The clear spring sky: T = 18.09 m at 30.48 m, well inside the picture's
    // top, where the cap's colour gives way to the panel's picture.
    i32 top = 0;
    while (top < kHeight && At(p, kWidth / 2, top) == cap) ++top;
    EXPECT_GT(top, 5);
    EXPECT_LT(top, kHeight / 2);
    // Textured: the panel rows hold many colours, blue ramp and grey clouds.
    const std::set<u8> panel = Colours(p, top, top + 20);
    EXPECT_GE(panel.size(), 6u);
    EXPECT_EQ(panel.count(kKey), 0u);
    // The pass leaves the buffer's render flags as it found them.
    EXPECT_EQ(flagsAfter, flagsBefore);
}

TEST_F(SkyFrameTest, FullyFoggedOrUnderWaterThePanelsAreFlatAndTaller) {
    struct Case {
        const char* name;
        f32 cameraZ;
        f32 fog;
        f32 pitch;
    };
    const Case cases[] = {
        {"fog above 0.99", 1.0f, 1.0f, 0.0f},
        {"under water", -1.0f, 0.0f, 0.0f},
        // Without the band the picture's top (76 degrees up) would stay empty.
        {"under water looking up: the band above", -1.0f, 0.0f, 0.6f},
    };
    std::set<u8> flat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gView.camera.position.z = c.cameraZ;
        gView.fog = c.fog;
        gView.camera.forward = Point3F{-std::sin(kPi / 8) * std::cos(c.pitch), std::cos(kPi / 8) * std::cos(c.pitch),
                                       std::sin(c.pitch)};
        const std::vector<u8> p = Frame();
        // T x 3 = 54 m at 30.48 m: above the top of the picture, which the
        // panels fill. Looking up, the slices beside the view are not drawn
        // and leave the top corners empty: only the middle is checked.
        const i32 margin = c.pitch > 0.0f ? kWidth / 4 : 0;
        for (i32 x = margin; x < kWidth - margin; x += 8) EXPECT_EQ(TopRow(p, x), 0) << x;
        // Untextured: one flat colour over the upper rows.
        const std::set<u8> upper = Colours(p, 0, kHeight / 4);
        EXPECT_EQ(upper.size(), 1u);
        if (c.cameraZ < 0.0f && !upper.empty()) flat.insert(*upper.begin());
        EXPECT_EQ(flagsAfter, flagsBefore);
    }
    // Under water the panels take colour 254 (as the device shades it), not the black of the skirt above water.
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_NE(*flat.begin(), 0);
}

TEST_F(SkyFrameTest, NothingIsDrawnWithoutPanelsOrCamera) {
    const auto untouched = [&](const char* what) {
        const std::vector<u8> p = Frame();
        EXPECT_EQ(Colours(p, 0, kHeight), std::set<u8>{}) << what;
    };
    // A view narrower than a slice that looks between two slice centres
    // still meets both slices: the ring is drawn behind it.
    gView.camera.heading = 0.0f;
    gView.camera.forward = Point3F{0.0f, 1.0f, 0.0f};
    gView.camera.halfExtentRight = 0.1f;
    EXPECT_NE(Colours(Frame(), 0, kHeight), std::set<u8>{});
    gView.camera.halfExtentRight = 1.2f;
    gView.hasCamera = false;
    untouched("no camera");
    gView.hasCamera = true;

    // A list without materials: no panels to divide the ring among.
    world::gSky->FreeMaterials();
    ResetResourceManagerForTesting();  // so that the list is read again
    dir.MakeFile("SSSky.qmt", qmt::Build(qmt::List{4, 0, 1, {}}));
    world::gSky->LoadMaterials();
    ASSERT_NE(world::gSky->Materials(), nullptr);
    EXPECT_EQ(world::gSky->Materials()->Count(), 0);
    untouched("no materials");

    world::DestroySky();
    untouched("no sky");
}

}  // namespace
