// The sample lake on screen: one frame of the lake entered from the sample
// game directory, drawn headless through the software device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/software_only.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/renderstats.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "mkdata/mkdata.h"
#include "support/fnv.h"
#include "world/lake_frame.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr u8 kClear = 0;

using lakeframe::kShoreView;

// The working directory the test binary started in (the tests move into the
// sample game's temporary folder).
const std::string gStartDirectory = std::filesystem::current_path().string();

// The software pixels of one frame of the sample lake (palette indices) and
// the palette they index; empty on failure.
struct SoftFrame {
    std::vector<u8> pixels;
    GFXPaletteEntry colours[256];
};

// The lens of the camera the game looks through on the water (narrower than
// the view's plain camera): view width and height at the near plane.
struct Lens {
    f32 width, height, nearPlane;
};
constexpr Lens kLakeCameraLens{0.036f, 0.027f, 0.043456f};

// Enters the lake once and draws the views in order, each into the buffer
// cleared to `clear` (after `prepare`, when given, has set the buffer's state
// for that view as a frame's earlier drawing may leave it); keeps every frame
// (all) or only the last one's.
std::vector<SoftFrame> DrawSoftwareFrames(const std::vector<lakeframe::View>& views, bool all, u8 clear = kClear,
                                          const Lens* lens = nullptr, void (*prepare)(GS3DBuffer*, std::size_t) = nullptr) {
    std::vector<SoftFrame> frames;
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(kWidth, kHeight, 8, false);
        EXPECT_TRUE(buffer.SelectDevice(false, 0, 0, kWidth, kHeight, true));
        if (buffer.Surface() == nullptr) return frames;
        if (!lakeframe::EnterSampleLake(&buffer)) {
            ADD_FAILURE() << "the sample lake cannot be entered";
            lakeframe::LeaveLake();
            return frames;
        }
        if (lens != nullptr) {
            GS3DCamera* camera = world::ViewCamera();
            if (camera == nullptr) {
                ADD_FAILURE() << "the view has no camera";
                lakeframe::LeaveLake();
                return frames;
            }
            camera->viewWidth = lens->width;
            camera->viewHeight = lens->height;
            camera->nearPlane = lens->nearPlane;
        }
        for (std::size_t v = 0; v < views.size(); ++v) {
            if (prepare != nullptr) prepare(&buffer, v);
            lakeframe::DrawFrame(&buffer, views[v], clear);
            if (!all && v + 1 < views.size()) continue;
            SoftFrame& frame = frames.emplace_back();
            buffer.Prepare(0);
            for (i32 y = 0; y < kHeight; ++y)
                frame.pixels.insert(frame.pixels.end(), buffer.pixels + y * buffer.stride,
                                    buffer.pixels + y * buffer.stride + kWidth);
            buffer.Unprepare(0);
            const GFXPalette* palette = buffer.Surface()->palette;
            for (i32 i = 0; i < 256; ++i) frame.colours[i] = palette ? palette->sets[0].colors[i] : GFXPaletteEntry{};
        }
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
    return frames;
}

// The last view's frame.
SoftFrame DrawSoftware(const std::vector<lakeframe::View>& views) {
    std::vector<SoftFrame> frames = DrawSoftwareFrames(views, false);
    return frames.empty() ? SoftFrame{} : std::move(frames.back());
}

class LakeFrameTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(game.Build(&error)) << error;
        softwareonly::StartDevices();
    }
    void TearDown() override {
        softwareonly::StopDevices();
        ResetResourceManagerForTesting();
    }
    lakeframe::SampleGame game;
};

// The lake entered from the sample game's own volumes (record and block
// images from the library volume, materials from the lake's engine volume,
// sky lists and water pictures from the common one) draws the sky ring above
// the horizon and the water plane below it, out to the far shore.
TEST_F(LakeFrameTest, SoftwareFrameShowsTheSkyRingAndTheWater) {
    const SoftFrame frame = DrawSoftware({kShoreView});
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    const auto blueish = [&](u8 p) {
        const GFXPaletteEntry& e = frame.colours[p];
        return e.blue > e.red + 40 && e.blue > e.green;
    };
    const auto bright = [&](u8 p) {
        const GFXPaletteEntry& e = frame.colours[p];
        return e.red + e.green + e.blue > 120;
    };
    // The middle columns of the band above the horizon (rows 100..200) are
    // sky; the band below it (rows 240..330) is the water's picture.
    i32 sky = 0, water = 0, skyArea = 0, waterArea = 0;
    for (i32 y = 100; y < 200; ++y)
        for (i32 x = 160; x < 480; ++x, ++skyArea) sky += blueish(frame.pixels[static_cast<size_t>(y * kWidth + x)]);
    for (i32 y = 240; y < 330; ++y) {
        for (i32 x = 160; x < 480; ++x, ++waterArea) {
            const u8 p = frame.pixels[static_cast<size_t>(y * kWidth + x)];
            water += blueish(p) && bright(p);
        }
    }
    EXPECT_GE(sky, skyArea * 9 / 10);
    EXPECT_GE(water, waterArea * 9 / 10);
    // The lower part of the view is drawn down to the bottom row: the near
    // cells round the camera, cut by the near plane, still reach the screen's
    // bottom edge and leave no background.
    i32 undrawn = 0;
    for (i32 y = 300; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x) undrawn += frame.pixels[static_cast<size_t>(y * kWidth + x)] == kClear;
    EXPECT_EQ(undrawn, 0);
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        for (i32 y = 20; y < kHeight; y += 60) {
            for (i32 x = 20; x < kWidth; x += 100) std::printf("{%d, %d, %d}, ", x, y, frame.pixels[static_cast<size_t>(y * kWidth + x)]);
            std::printf("\n");
        }
    }
    // The exact picture is pinned by its hash; when the hash moves, samples of
    // the sky, the horizon and the near water decide whether the picture is
    // still the same one within a small colour tolerance.
    constexpr u64 kGoldenHash = 0x0f3b0ab7b5bacce8ull;
    struct Sample {
        i32 x, y;
        u8 index;
    };
    const Sample kSamples[] = {{20, 20, 80},   {120, 80, 84},  {320, 140, 88}, {520, 200, 97}, {620, 260, 91},
                               {220, 320, 80}, {520, 380, 92}, {20, 440, 85},  {420, 440, 79}, {620, 440, 85}};
    const u64 hash = Fnv1a(frame.pixels);
    if (hash != kGoldenHash) {
        std::printf("hash moved to 0x%016llx: checking the samples\n", static_cast<unsigned long long>(hash));
        for (const Sample& s : kSamples) {
            const GFXPaletteEntry& want = frame.colours[s.index];
            const GFXPaletteEntry& got = frame.colours[frame.pixels[static_cast<size_t>(s.y * kWidth + s.x)]];
            EXPECT_LE(std::abs(want.red - got.red) + std::abs(want.green - got.green) + std::abs(want.blue - got.blue), 24)
                << s.x << ", " << s.y;
        }
    }
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        std::printf("sky %d of %d, water %d of %d, hash %016llx\n", sky, skyArea, water, waterArea,
                    static_cast<unsigned long long>(Fnv1a(frame.pixels)));
        if (FILE* out = std::fopen((gStartDirectory + "/lake_frame.ppm").c_str(), "wb")) {
            std::fprintf(out, "P6 %d %d 255\n", kWidth, kHeight);
            for (u8 p : frame.pixels) {
                const GFXPaletteEntry& e = frame.colours[p];
                const u8 rgb[3] = {e.red, e.green, e.blue};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
}

// Looking up over the water, above the ring's top and where its straight top
// edges dip toward the seams of the slices (one lies straight ahead here),
// the sky goes on: no pixel keeps the colour the frame was cleared to.
TEST_F(LakeFrameTest, SoftwareFrameLookingUpShowsSkyAboveTheRing) {
    const SoftFrame frame = DrawSoftware({{{512.0f, 330.0f, 33.0f}, 0.0f, 0.2f}});
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    i32 cleared = 0, blue = 0;
    for (i32 y = 0; y < kHeight / 4; ++y) {
        for (i32 x = 0; x < kWidth; ++x) {
            const u8 p = frame.pixels[static_cast<size_t>(y * kWidth + x)];
            const GFXPaletteEntry& e = frame.colours[p];
            cleared += p == kClear;
            blue += e.blue > e.red + 40 && e.blue > e.green;
        }
    }
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(blue, kWidth * kHeight / 4) << "the top quarter is sky";
}

// The water's shade is its own: drawn after passes that leave the frame
// lit at the ambient level with one haze amount for every polygon (as the
// fishing view's frame and the lit objects do), it looks as it does in a
// frame that starts afresh, and it is hazed toward the horizon.
TEST_F(LakeFrameTest, TheWatersShadeDoesNotFollowWhatWasDrawnBefore) {
    // The same view twice in one entry, the second time with an object drawn
    // just before the water that leaves the frame dimmed.
    struct Dimming : world::Object {
        void Render(GS3DBuffer* b) override {
            b->SetRenderFlags(RenderFlag::kShadeFlat | RenderFlag::kHazeConstant, true);
            GFXSurface* s = b->Surface();
            s->rasterTable->SetLightIntensity(s, 0.6f);
            s->rasterTable->SetHazeValue(s, 0.0f);
        }
    };
    static Dimming* dimming = nullptr;
    const std::vector<SoftFrame> frames =
        DrawSoftwareFrames({kShoreView, kShoreView}, true, kClear, nullptr, [](GS3DBuffer*, std::size_t v) {
            if (v != 1) return;
            dimming = new Dimming;
            dimming->priority = 12;  // before the water's 19
            dimming->InsertInList(&world::GameObjectList);
        });
    delete dimming;
    dimming = nullptr;
    ASSERT_EQ(frames.size(), 2u);
    const SoftFrame& fresh = frames[0];
    const SoftFrame& dimmed = frames[1];
    ASSERT_EQ(fresh.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(dimmed.pixels.size(), fresh.pixels.size());
    // The mean brightness of rows of a frame (the sum of red, green and blue).
    const auto brightness = [](const SoftFrame& frame, i32 y0, i32 y1) {
        i64 sum = 0;
        for (i32 y = y0; y < y1; ++y)
            for (i32 x = 0; x < kWidth; ++x) {
                const GFXPaletteEntry& e = frame.colours[frame.pixels[static_cast<size_t>(y * kWidth + x)]];
                sum += e.red + e.green + e.blue;
            }
        return sum / ((y1 - y0) * kWidth);
    };
    // The waves move a little between the frames; the shade does not.
    EXPECT_NEAR(brightness(dimmed, 240, 330), brightness(fresh, 240, 330), 4);
    // Far water (just below the horizon) is hazed lighter than the near water.
    EXPECT_GT(brightness(fresh, 190, 200), brightness(fresh, 400, 480) + 20);
}

// 150 m above the water south-west of the island, looking straight down;
// the water's rings are centred on (256, 256), so the outer ring begins
// 12 m east of the camera. Boxes of the frame inside the inner ring and
// inside the outer one.
constexpr lakeframe::View kOverheadView{{500.0f, 300.0f, 150.0f}, 0.0f, -1.5707951f};
struct FrameBox {
    i32 x0, x1, y0, y1;
};
constexpr FrameBox kOverheadInnerRing{40, 240, 160, 320}, kOverheadOuterRing{420, 620, 160, 320};

// Seen from high above, as the navigation screen shows the lake, the water's
// rings are centred on a point up to 256 units from the camera, so the edge
// of the outermost ring crosses the view (here a little right of the
// middle). The waves keep their size across it: a row of the water changes
// colour about as often on one side as on the other. Drawn at twice the
// size, the outer ring's waves left the inner ring's cells a square of
// finer water.
TEST_F(LakeFrameTest, OverheadWaterKeepsItsWaveSizeAcrossTheRings) {
    const auto navigationLoop = world::gViewHostHooks.NavigationLoopCurrent;
    world::gViewHostHooks.NavigationLoopCurrent = [] { return true; };
    world::gOverheadView = true;
    const SoftFrame frame = DrawSoftware({kOverheadView});
    world::gOverheadView = false;
    world::gViewHostHooks.NavigationLoopCurrent = navigationLoop;
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        if (FILE* out = std::fopen((gStartDirectory + "/lake_overhead.ppm").c_str(), "wb")) {
            std::fprintf(out, "P6 %d %d 255\n", kWidth, kHeight);
            for (u8 p : frame.pixels) {
                const u8 rgb[3] = {frame.colours[p].red, frame.colours[p].green, frame.colours[p].blue};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
    // Changes of colour along the rows of a box, and how much of it is water.
    const auto measure = [&](const FrameBox& b, i32* changes, i32* water) {
        *changes = *water = 0;
        for (i32 y = b.y0; y < b.y1; ++y) {
            for (i32 x = b.x0; x < b.x1; ++x) {
                const u8 p = frame.pixels[static_cast<size_t>(y * kWidth + x)];
                const GFXPaletteEntry& e = frame.colours[p];
                *water += e.blue > e.red + 40 && e.blue > e.green;
                *changes += p != frame.pixels[static_cast<size_t>(y * kWidth + x - 1)];
            }
        }
    };
    const FrameBox inner = kOverheadInnerRing, outer = kOverheadOuterRing;
    i32 innerChanges = 0, innerWater = 0, outerChanges = 0, outerWater = 0;
    measure(inner, &innerChanges, &innerWater);
    measure(outer, &outerChanges, &outerWater);
    const i32 area = (inner.x1 - inner.x0) * (inner.y1 - inner.y0);
    ASSERT_EQ((outer.x1 - outer.x0) * (outer.y1 - outer.y0), area);
    EXPECT_EQ(innerWater, area);
    EXPECT_EQ(outerWater, area);
    EXPECT_GT(innerChanges, area / 20) << "the water shows its waves";
    EXPECT_GT(outerChanges * 4, innerChanges * 3) << outerChanges << " against " << innerChanges;
    EXPECT_GT(innerChanges * 4, outerChanges * 3) << innerChanges << " against " << outerChanges;
}

// The navigation screen's camera: 571 m above the sample lake's reference
// height (25 m), straight down over the water south-east of the middle,
// through the screen's lens for the water level of 30 m (its near plane
// (571 - 30) x 0.75 away, a 45 degree view). The view's lower right corner
// falls on the land rising from the south-east shore, over 620 m from the
// camera.
constexpr lakeframe::View kNavigationView{{620.0f, 400.0f, 596.0f}, 0.0f, -1.5707951f};
constexpr f32 kNavigationNear = (571.0f - 30.0f) * 0.75f;
constexpr Lens kNavigationLens{kNavigationNear * 23.011782f * 0.036f, kNavigationNear * 23.011782f * 0.027f,
                               kNavigationNear};

// Seen from the navigation screen's height the view's corners lie beyond
// the maximum visible distance wherever the ground is low: the land still
// reaches each corner of the frame, with no piece of the water plane (or of
// the cleared buffer) where the terrain was cut off.
TEST_F(LakeFrameTest, OverheadLandReachesTheCornersOfTheView) {
    const auto navigationLoop = world::gViewHostHooks.NavigationLoopCurrent;
    world::gViewHostHooks.NavigationLoopCurrent = [] { return true; };
    world::gOverheadView = true;
    const std::vector<SoftFrame> frames = DrawSoftwareFrames({kNavigationView}, false, kClear, &kNavigationLens);
    world::gOverheadView = false;
    world::gViewHostHooks.NavigationLoopCurrent = navigationLoop;
    ASSERT_EQ(frames.size(), 1u);
    const SoftFrame& frame = frames[0];
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The box at the lower right corner, all land.
    i32 water = 0, undrawn = 0;
    for (i32 y = kHeight - 40; y < kHeight; ++y) {
        for (i32 x = kWidth - 60; x < kWidth; ++x) {
            const u8 p = frame.pixels[static_cast<size_t>(y * kWidth + x)];
            const GFXPaletteEntry& e = frame.colours[p];
            water += e.blue > e.red + 40 && e.blue > e.green;
            undrawn += p == kClear;
        }
    }
    EXPECT_EQ(water, 0);
    EXPECT_EQ(undrawn, 0);
}

// Fifteen metres above the water south of the island (its top, 33 m, stands
// near (640, 461)), looking north and down at it.
constexpr lakeframe::View kIslandView{{640.0f, 330.0f, 45.0f}, 0.0f, -0.2f};

// The part of the island above the water level lies in front of the water
// plane, so the terrain, not the water, owns those pixels, while the water
// stays on either side.
void ExpectIslandAboveTheWater(const SoftFrame& frame) {
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    const auto colourAt = [&](i32 x, i32 y) -> const GFXPaletteEntry& {
        return frame.colours[frame.pixels[static_cast<size_t>(y * kWidth + x)]];
    };
    const auto water = [&](i32 x, i32 y) {
        const GFXPaletteEntry& e = colourAt(x, y);
        return e.blue > e.red + 40 && e.blue > e.green;
    };
    // Sand, grass or rock: not the water's blue and not the black of the
    // cleared buffer.
    const auto land = [&](i32 x, i32 y) {
        const GFXPaletteEntry& e = colourAt(x, y);
        return !water(x, y) && e.red + e.green + e.blue > 60;
    };
    // The island's dry top covers about columns 268..376 of rows 213..230;
    // the box sampled lies well inside it.
    i32 notLand = 0;
    for (i32 y = 218; y <= 225; ++y)
        for (i32 x = 290; x <= 350; x += 4) notLand += !land(x, y);
    EXPECT_EQ(notLand, 0);
    // The water to its left and right at the same rows.
    for (i32 y = 218; y <= 225; y += 7) {
        EXPECT_TRUE(water(240, y)) << y;
        EXPECT_TRUE(water(410, y)) << y;
    }
}

// Under the water the bottom near the camera shows in its own colours and
// fades into the water's colour with distance: the sky ring seen from below
// and everything beyond the visible distance are the fully faded water, and
// no slice of the ring that reaches into the view is left out. Two metres
// under the water north of the island, in about eight metres of water,
// through the lake camera's lens: looking a little up toward the surface,
// then down and to the side like the lure's view.
TEST_F(LakeFrameTest, SoftwareFrameUnderTheWaterShowsTheBottomFadingIntoTheWaterColour) {
    constexpr u8 kUndrawn = 255;  // the white of the static colours; nothing below the water is drawn in it
    const std::vector<lakeframe::View> views = {{{512.0f, 420.0f, 28.0f}, 1.0f, -0.3f},
                                                {{512.0f, 420.0f, 28.0f}, -2.0f, -0.5f}};
    const std::vector<SoftFrame> frames = DrawSoftwareFrames(views, true, kUndrawn, &kLakeCameraLens);
    ASSERT_EQ(frames.size(), views.size());
    // The share (per mille) of watery pixels in rows y0..y1 of a frame.
    const auto watery = [](const SoftFrame& frame, i32 y0, i32 y1) {
        i32 count = 0;
        for (i32 y = y0; y < y1; ++y)
            for (i32 x = 0; x < kWidth; ++x) {
                const GFXPaletteEntry& e = frame.colours[frame.pixels[static_cast<size_t>(y * kWidth + x)]];
                count += e.blue > e.red + 40 && e.blue >= e.green;
            }
        return count * 1000 / ((y1 - y0) * kWidth);
    };
    for (std::size_t v = 0; v < frames.size(); ++v) {
        const SoftFrame& frame = frames[v];
        ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        // Every quarter of the frame is drawn, none of it dark.
        for (i32 quarter = 0; quarter < 4; ++quarter) {
            const i32 x0 = (quarter % 2) * kWidth / 2, y0 = (quarter / 2) * kHeight / 2;
            i32 undrawn = 0, dark = 0, area = 0;
            for (i32 y = y0; y < y0 + kHeight / 2; ++y) {
                for (i32 x = x0; x < x0 + kWidth / 2; ++x, ++area) {
                    const u8 p = frame.pixels[static_cast<size_t>(y * kWidth + x)];
                    const GFXPaletteEntry& e = frame.colours[p];
                    undrawn += p == kUndrawn;
                    dark += e.red + e.green + e.blue < 90;
                }
            }
            SCOPED_TRACE(testing::Message() << "view " << v << ", quarter " << quarter);
            EXPECT_LE(undrawn, area / 100);
            EXPECT_EQ(dark, 0);
        }
        // The top rows, farthest away, are the water's colour.
        EXPECT_GE(watery(frame, 0, 40), 900) << "view " << v;
    }
    // Looking down, the bottom a few metres below the camera fills the lower
    // rows in its own sand, rock and weed colours, not one band of fog.
    EXPECT_LE(watery(frames[1], kHeight * 3 / 4, kHeight), 300);
    // Looking up, the view beyond the bottom is the fully faded water: the
    // below-water palette's colour of the haze entry, its lightest blue.
    const SoftFrame& level = frames[0];
    const GFXPaletteEntry& haze = level.colours[level.pixels[static_cast<size_t>(40 * kWidth + kWidth / 2)]];
    EXPECT_GT(haze.blue, 150);
    EXPECT_GT(haze.blue, haze.red + 80);
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr)
        for (std::size_t v = 0; v < frames.size(); ++v)
            std::printf("view %zu: watery top %d, lower quarter %d per mille\n", v, watery(frames[v], 0, 40),
                        watery(frames[v], kHeight * 3 / 4, kHeight));
}

// Seen from below, the water's surface fades into the fog colour with its
// distance like the rest: over its near part as well, where one large face
// would carry its near corner's clear look far out, and up to the end of
// the fog curve, where the surface ends with no break into the fog. Four
// metres under the water north of the island, looking up along +y, each
// row of the middle columns sees the surface at a known distance.
struct FogCurve {
    static inline f32 nearDistance = 0, farDistance = 0;  // the below-water row's, metres
};

TEST_F(LakeFrameTest, SoftwareFrameUnderTheWaterFadesTheSurfaceIntoTheFog) {
    constexpr f32 kDepth = 4.0f;
    constexpr lakeframe::View kView{{517.0f, 425.0f, mkdata::kSampleTerrainWaterLevel - kDepth}, 0.0f, 0.3f};
    FogCurve::nearDistance = FogCurve::farDistance = 0;
    const std::vector<SoftFrame> frames =
        DrawSoftwareFrames({kView}, false, kClear, &kLakeCameraLens, [](GS3DBuffer*, std::size_t) {
            const FogInterpolator& row = world::gLake->weather.belowWater;
            FogCurve::nearDistance = row.values[world::kFogNear];
            FogCurve::farDistance = row.values[world::kFogFar];
        });
    ASSERT_EQ(frames.size(), 1u);
    const SoftFrame& frame = frames[0];
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_GT(FogCurve::farDistance, FogCurve::nearDistance);
    // The distance a share of the way along the fog curve, and the row of
    // the middle column that sees the surface there.
    const auto along = [](f32 share) {
        return FogCurve::nearDistance + share * (FogCurve::farDistance - FogCurve::nearDistance);
    };
    const f32 tanHalf = kLakeCameraLens.height * 0.5f / kLakeCameraLens.nearPlane;
    const auto rowAt = [&](f32 distance) {
        const f32 elevation = std::asin(kDepth / distance);
        return static_cast<i32>(kHeight / 2 - std::tan(elevation - kView.pitch) / tanHalf * (kHeight / 2));
    };
    // The mean colour of rows y - 2 .. y + 2 of the columns 300..339.
    struct Mean {
        i32 red, green, blue;
    };
    const auto meanAt = [&](i32 y) {
        i64 r = 0, g = 0, b = 0;
        for (i32 row = std::max(0, y - 2); row <= std::min(kHeight - 1, y + 2); ++row)
            for (i32 x = 300; x < 340; ++x) {
                const GFXPaletteEntry& e = frame.colours[frame.pixels[static_cast<size_t>(row * kWidth + x)]];
                r += e.red, g += e.green, b += e.blue;
            }
        return Mean{static_cast<i32>(r / 200), static_cast<i32>(g / 200), static_cast<i32>(b / 200)};
    };
    const auto apart = [](const Mean& a, const Mean& b) {
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    };
    // Far beyond the curve's end everything is the fog colour.
    const Mean fog = meanAt(rowAt(120.0f));
    EXPECT_GT(fog.blue, 150);
    EXPECT_LE(apart(meanAt(rowAt(300.0f)), fog), 3);
    // Three tenths along the curve the surface still shows much of its own
    // darker colour; three quarters along it lies less than a third as far
    // from the fog, and just before the end it is all but fogged.
    const i32 near = apart(meanAt(rowAt(along(0.3f))), fog);
    EXPECT_GT(near, 40);
    EXPECT_LT(apart(meanAt(rowAt(along(0.75f))), fog), near / 3);
    EXPECT_LE(apart(meanAt(rowAt(along(0.96f))), fog), 16);
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr)
        for (f32 share : {0.3f, 0.5f, 0.75f, 0.96f})
            std::printf("surface %.2f along the fog (%.1f m, row %d): %d from the fog\n", share, along(share),
                        rowAt(along(share)), apart(meanAt(rowAt(along(share))), fog));
}

// The island seen in the first frame after entering the lake.
TEST_F(LakeFrameTest, SoftwareFrameShowsTheIslandAboveTheWater) { ExpectIslandAboveTheWater(DrawSoftware({kIslandView})); }

// The island after other frames drawn in the same lake entry, from another
// view or from its own: nothing kept from one frame to the next may let the
// water cover the terrain later on.
struct FrameSequence {
    const char* name;
    std::vector<lakeframe::View> views;  // drawn in order; the last one is the island view
};

void PrintTo(const FrameSequence& sequence, std::ostream* out) { *out << sequence.name; }

class LakeFrameSequenceTest : public LakeFrameTest, public testing::WithParamInterface<FrameSequence> {};

TEST_P(LakeFrameSequenceTest, LaterFramesStillShowTheIslandAboveTheWater) {
    ExpectIslandAboveTheWater(DrawSoftware(GetParam().views));
}

INSTANTIATE_TEST_SUITE_P(Sequences, LakeFrameSequenceTest,
                         testing::Values(FrameSequence{"AfterTheShoreView", {kShoreView, kIslandView}},
                                         FrameSequence{"RepeatedView", {kIslandView, kIslandView, kIslandView}}),
                         [](const testing::TestParamInfo<FrameSequence>& info) { return std::string(info.param.name); });

// Each side of the surface lights the terrain with its own light maps: when
// the camera crosses the surface the device's cached terrain textures, lit
// for the other side, are dropped and made again (else the bottom seen from
// under the water keeps the above-water light, black below the shallows).
// The frames in between, on one side, keep them. Shore view above the
// water, then two metres under the water north of the island looking down
// at the bottom, twice, then up again.
constexpr lakeframe::View kBottomView{{512.0f, 420.0f, 28.0f}, -2.0f, -0.5f};

struct FlushCount {
    static void Flush(GFXSurface* s) {
        ++count;
        original(s);
    }
    static inline i32 count = 0;
    static inline void (*original)(GFXSurface*) = nullptr;
    static inline GFXRasterTable table{};
    static inline std::vector<i32> before;  // flushes counted before each view
};

TEST_F(LakeFrameTest, CrossingTheSurfaceRemakesTheTerrainTextures) {
    FlushCount::count = 0;
    FlushCount::before.clear();
    const std::vector<lakeframe::View> views = {kShoreView, kBottomView, kBottomView, kShoreView, kShoreView};
    const std::vector<SoftFrame> frames =
        DrawSoftwareFrames(views, true, kClear, nullptr, [](GS3DBuffer* buffer, std::size_t v) {
            GFXSurface* s = buffer->Surface();
            if (v == 0 && s != nullptr && s->rasterTable != nullptr) {
                FlushCount::table = *s->rasterTable;
                FlushCount::original = s->rasterTable->FlushTextureCache;
                FlushCount::table.FlushTextureCache = &FlushCount::Flush;
                s->rasterTable = &FlushCount::table;
            }
            FlushCount::before.push_back(FlushCount::count);
        });
    ASSERT_EQ(frames.size(), views.size());
    ASSERT_EQ(FlushCount::before.size(), views.size());
    const auto flushes = [](std::size_t v) { return FlushCount::before[v + 1] - FlushCount::before[v]; };
    EXPECT_GE(flushes(1), 1) << "under the water";
    EXPECT_EQ(flushes(2), 0) << "still under the water";
    EXPECT_GE(flushes(3), 1) << "above the water again";
    // Under the water the bottom is lit and fades into the water's colour
    // with distance: the lower half, where it lies nearest, is a spread of
    // shades, not one band of fog.
    bool seen[256] = {};
    for (i32 y = kHeight / 2; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x) seen[frames[2].pixels[static_cast<size_t>(y * kWidth + x)]] = true;
    EXPECT_GE(std::count(std::begin(seen), std::end(seen), true), 8);
}

}  // namespace

// The resource manager rescans every folder it was shown whenever it is shown
// a new one: the sample game built again after a rescan between two builds
// still mounts its volumes, whatever ran in between.
TEST(SampleGameFolder, BuiltAgainAfterARescanItStillMountsItsVolumes) {
    {
        lakeframe::SampleGame game;
        std::string error;
        ASSERT_TRUE(game.Build(&error)) << error;
        ASSERT_TRUE(MountVolume("Shapes.vol"));
        UnmountVolume("Shapes.vol");
    }
    // A folder the manager has not seen yet: adding it rescans them all.
    const std::filesystem::path other =
        std::filesystem::temp_directory_path() / ("kv_rescan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(other);
    EXPECT_TRUE(AddSearchPath(other.string().c_str()));
    lakeframe::SampleGame game;
    std::string error;
    ASSERT_TRUE(game.Build(&error)) << error;
    EXPECT_TRUE(MountVolume("Shapes.vol"));
    UnmountVolume("Shapes.vol");
    std::error_code ec;
    std::filesystem::remove_all(other, ec);
}
