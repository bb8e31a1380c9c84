// Rain and snow: particle counts by intensity and the spawning bursts, the
// kind switch, the field carried by a camera jump, recycling below the water
// and far away, the view test, and the polygons drawn through a recording
// 3D buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "app/gametime.h"
#include "engine3d/buffer3d.h"
#include "engine3d/buffer_fixture.h"
#include "engine3d/camera.h"
#include "gfx/gfxpalette.h"
#include "support/fake_lake_view.h"
#include "support/headless.h"
#include "world/precipitation.h"
#include "world/worldconstants.h"

namespace {

using namespace world;

// The fixture engine camera's frame: at the origin looking along +y, z up,
// x right, |x| < 1.2 y and |z| < 0.9 y inside the view.
CameraFrame FrameAt(Point3F at) { return CameraFrame{at, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f, 0.9f, 1.2f}; }

u32 CountAlive(const Precipitation& field) {
    u32 n = 0;
    for (u32 i = 0; i < kPrecipitationParticles; ++i) n += field.particles[i].alive;
    return n;
}

// Makes the given records the only live ones, at the positions, as many
// wanted as alive (nothing spawns).
void Place(Precipitation& field, const std::vector<std::pair<u32, Point3F>>& placed) {
    for (u32 i = 0; i < kPrecipitationParticles; ++i) field.particles[i] = PrecipitationParticle{};
    for (const auto& [index, at] : placed) {
        field.particles[index].alive = 1;
        field.particles[index].position = at;
    }
    field.live = static_cast<u32>(placed.size());
    field.wanted = static_cast<i32>(placed.size());
}

class PrecipitationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrecipitationSeed(0);
        // Far below: no particle counts as under the water unless a test says so.
        lakeView.water = -1000.0f;
    }
    void TearDown() override { SetPrecipitationSeed(0); }

    FakeLakeView lakeView;
};

TEST(PrecipitationRandomTest, FiveTimesPlusOnePlusTheHighBits) {
    const struct {
        u32 seed, next;
    } cases[] = {{0, 1}, {1, 6}, {6, 31}, {0x12345678u, 0x5B088886u}, {0xFFFFFFFFu, 0x7FFFBu}};
    for (const auto& c : cases) {
        SetPrecipitationSeed(c.seed);
        EXPECT_EQ(PrecipitationRandom(), c.next) << std::hex << c.seed;
    }
    SetPrecipitationSeed(0);
}

TEST_F(PrecipitationTest, ResetStartsAnEnabledEmptyRainField) {
    Precipitation field{lakeView};
    field.SetIntensity(0.5f, true);
    field.SetKind(kPrecipitationSnow);
    field.Reset();
    EXPECT_EQ(field.kind, kPrecipitationRain);
    EXPECT_EQ(field.live, 0u);
    EXPECT_EQ(CountAlive(field), 0u);
    EXPECT_EQ(field.wanted, 0);
    EXPECT_EQ(field.enabled, 1);
    EXPECT_EQ(field.paletteColour, -1);
    EXPECT_EQ(field.colourChanged, 1);
    EXPECT_FLOAT_EQ(field.size, 0.02f);
    EXPECT_FLOAT_EQ(field.drift.z, -25.0f);
    EXPECT_FLOAT_EQ(field.forward.y, 1.0f);
    EXPECT_FLOAT_EQ(field.halfSize, 60.0f);
    EXPECT_FLOAT_EQ(field.reachSquared, 3600.0f);
    EXPECT_FLOAT_EQ(field.nearDistance, 10.0f);
}

TEST_F(PrecipitationTest, IntensityWithAdjustSetsTheCountAtOnce) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const struct {
        i32 kind;
        f32 intensity;
        u32 count;
    } cases[] = {
        {kPrecipitationRain, 0.3f, 768},  {kPrecipitationRain, 0.8f, 2048}, {kPrecipitationRain, 1.0f, 2048},
        {kPrecipitationSnow, 0.3f, 1228}, {kPrecipitationSnow, 0.8f, 2048}, {kPrecipitationSnow, 1.0f, 2048},
        {kPrecipitationRain, 0.0f, 0},    {kPrecipitationRain, -0.5f, 0},   {kPrecipitationSnow, nan, 0},
        {kPrecipitationSnow, inf, 0},     {kPrecipitationRain, -inf, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " intensity " << c.intensity);
        Precipitation field{lakeView};
        field.SetKind(c.kind);
        field.SetIntensity(c.intensity, true);
        EXPECT_EQ(field.wanted, static_cast<i32>(c.count));
        EXPECT_EQ(field.live, c.count);
        EXPECT_EQ(CountAlive(field), c.count);
        EXPECT_GE(field.density, 0.0f);
        EXPECT_LE(field.density, 1.0f);
    }
}

TEST_F(PrecipitationTest, SpawnedParticlesSitAtWholeMetresInTheAirOfTheBoxAroundTheCentre) {
    // Across, 0..119 m from (centre - 60); upward from the box's floor, or
    // from the water where it lies inside the box: a drop under the water
    // would never show.
    const struct {
        const char* what;
        f32 water;
        f32 floor;   // the lowest place
        u32 heights;  // whole metres above it
    } cases[] = {
        {"the water below the box", -1000.0f, 3.0f - 60.0f, 120},
        {"the water 2.5 m under the centre", 0.5f, 0.5f, 62},
        {"the water at the box's top", 63.0f, 63.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lakeView.water = c.water;
        Precipitation field{lakeView};
        field.centre = {1000.5f, -200.25f, 3.0f};
        field.SetIntensity(0.3f, true);
        ASSERT_EQ(field.live, 768u);
        u32 highest = 0;
        for (u32 i = 0; i < 768; ++i) {
            const Point3F& p = field.particles[i].position;
            for (const f32 offset : {p.x - (1000.5f - 60.0f), p.y - (-200.25f - 60.0f)}) {
                ASSERT_GE(offset, 0.0f) << i;
                ASSERT_LE(offset, 119.0f) << i;
                ASSERT_EQ(offset, std::floor(offset)) << i;
            }
            const f32 up = p.z - c.floor;
            ASSERT_GE(up, 0.0f) << i;
            ASSERT_LT(up, static_cast<f32>(c.heights)) << i;
            ASSERT_EQ(up, std::floor(up)) << i;
            highest = std::max(highest, static_cast<u32>(up));
            ASSERT_EQ(field.particles[i].jitter.x, 0.0f);
        }
        // The whole height is used.
        EXPECT_EQ(highest, c.heights - 1);
    }
}

TEST_F(PrecipitationTest, LoweringTheIntensityRemovesFromTheStartAndSpawnFillsTheFirstFreeSlot) {
    Precipitation field{lakeView};
    field.SetIntensity(0.8f, true);
    field.SetIntensity(0.3f, true);
    EXPECT_EQ(field.live, 768u);
    for (u32 i = 0; i < kPrecipitationParticles; ++i) ASSERT_EQ(field.particles[i].alive, i >= 1280 ? 1 : 0) << i;

    field.SetIntensity(0.8f, false);
    field.Spawn();
    EXPECT_EQ(field.particles[0].alive, 1);
    EXPECT_EQ(field.particles[1].alive, 0);
    EXPECT_EQ(field.live, 769u);

    // Every record in use: nothing more comes alive, whatever is wanted.
    field.SetIntensity(1.0f, true);
    ASSERT_EQ(field.live, 2048u);
    field.wanted = 5000;
    field.Spawn();
    EXPECT_EQ(field.live, 2048u);
    EXPECT_EQ(CountAlive(field), 2048u);
}

TEST_F(PrecipitationTest, UpdateCatchesUpInBurstsOfOneSixOrThirtyOne) {
    // Live counts made by an exact intensity (wanted = intensity x 2560 for
    // rain), then 768 wanted without adjusting.
    const struct {
        f32 intensity;
        u32 live;
        u32 burst;
    } cases[] = {
        {0.0f, 0, 31}, {0.1953125f, 500, 6}, {0.2734375f, 700, 1}, {0.3f, 768, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.live);
        Precipitation field{lakeView};
        field.reachSquared = 1.0e9f;  // nothing is recycled for being far
        field.SetIntensity(c.intensity, true);
        ASSERT_EQ(field.live, c.live);
        field.SetIntensity(0.3f, false);
        ASSERT_EQ(field.wanted, 768);
        field.Update(0.0f, FrameAt({0, 0, 0}));
        EXPECT_EQ(field.live, c.live + c.burst);
        EXPECT_EQ(CountAlive(field), c.live + c.burst);
    }

    // From empty the bursts repeat until the field is full.
    Precipitation field{lakeView};
    field.reachSquared = 1.0e9f;
    field.SetIntensity(0.3f, false);
    u32 frames = 0;
    while (field.live < 768 && frames < 1000) {
        field.Update(0.0f, FrameAt({0, 0, 0}));
        ++frames;
    }
    EXPECT_EQ(field.live, 768u);
    // Each frame spawns one, five more while below 0.8 x 768 and 25 more
    // while still below half: 13 bursts of 31 (to 403), 36 of 6 (to 619),
    // then one a frame.
    EXPECT_EQ(frames, 13u + 36u + 149u);
}

TEST_F(PrecipitationTest, SwitchingBetweenRainAndSnowEmptiesTheField) {
    const struct {
        i32 from, to;
        f32 size, fall;
        u8 colour;
    } cases[] = {
        {kPrecipitationRain, kPrecipitationSnow, 0.07f, -3.5f, 255},
        {kPrecipitationSnow, kPrecipitationRain, 0.02f, -25.0f, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Precipitation field{lakeView};
        field.SetKind(c.from);
        field.SetIntensity(0.8f, true);
        field.colourChanged = 0;
        field.SetKind(c.to);
        EXPECT_EQ(field.kind, c.to);
        EXPECT_EQ(field.live, 0u);
        EXPECT_EQ(CountAlive(field), 0u);
        EXPECT_EQ(field.wanted, 0);
        EXPECT_FLOAT_EQ(field.size, c.size);
        EXPECT_FLOAT_EQ(field.drift.z, c.fall);
        EXPECT_EQ(field.colour[0], c.colour);
        EXPECT_EQ(field.colour[2], c.colour);
        EXPECT_EQ(field.colourChanged, 1);

        // The same kind again, or no kind at all, leaves the field alone.
        field.SetIntensity(0.5f, true);
        const u32 before = field.live;
        field.SetKind(c.to);
        field.SetKind(7);
        EXPECT_EQ(field.live, before);
        EXPECT_EQ(field.kind, c.to);
    }
}

TEST_F(PrecipitationTest, RainSpawnedInRecordsSnowUsedFallsStraightDown) {
    Precipitation field{lakeView};
    field.SetKind(kPrecipitationSnow);
    field.SetIntensity(1.0f, true);
    for (int frame = 0; frame < 8; ++frame) field.Update(0.0f, FrameAt({0, 0, 0}));
    u32 jittered = 0;
    for (u32 i = 0; i < kPrecipitationParticles; ++i) jittered += field.particles[i].jitter.x != 0.0f;
    ASSERT_GT(jittered, 0u);

    field.SetKind(kPrecipitationRain);
    field.SetIntensity(0.8f, true);
    ASSERT_EQ(field.live, 2048u);
    for (u32 i = 0; i < kPrecipitationParticles; ++i) {
        const Point3F& j = field.particles[i].jitter;
        ASSERT_TRUE(j.x == 0.0f && j.y == 0.0f && j.z == 0.0f) << i;
    }
}

TEST_F(PrecipitationTest, ACameraJumpOfMoreThanThirtyMetresCarriesTheFieldIntoTheAirThere) {
    // Carried across with the camera, each drop at a new whole-metre height
    // in the air around it (the water lies far below: from 60 m under the
    // camera to 60 m over it).
    const struct {
        Point3F move;
        bool carried;
    } cases[] = {
        {{40, 0, 0}, true}, {{0, -40, 0}, true}, {{20, 20, 20}, true},  // 34.6 m
        {{0, 20, 0}, false}, {{17, 17, 17}, false},                     // 29.4 m
    };
    const Point3F start{500, 800, 20};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y << "," << c.move.z);
        Precipitation field{lakeView};
        field.Update(0.0f, FrameAt(start));
        std::vector<std::pair<u32, Point3F>> placed;
        for (u32 i = 0; i < 16; ++i)
            placed.push_back({i, {start.x - 8.0f + f32(i), start.y + 15.0f + f32(i), start.z + 5.0f - f32(i)}});
        Place(field, placed);
        const Point3F to{start.x + c.move.x, start.y + c.move.y, start.z + c.move.z};
        field.Update(0.0f, FrameAt(to));
        ASSERT_EQ(field.live, 16u);
        u32 moved = 0;
        for (const auto& [index, at] : placed) {
            const Point3F& now = field.particles[index].position;
            const Point3F shift = c.carried ? c.move : Point3F{0, 0, 0};
            EXPECT_FLOAT_EQ(now.x, at.x + shift.x) << index;
            EXPECT_FLOAT_EQ(now.y, at.y + shift.y) << index;
            if (!c.carried) {
                EXPECT_FLOAT_EQ(now.z, at.z) << index;
                continue;
            }
            const f32 up = now.z - (to.z - 60.0f);
            EXPECT_GE(up, 0.0f) << index;
            EXPECT_LT(up, 120.0f) << index;
            EXPECT_EQ(up, std::floor(up)) << index;
            moved += now.z != at.z + shift.z;
        }
        if (c.carried) EXPECT_GT(moved, 8u);
    }
}

TEST_F(PrecipitationTest, AFieldMadeBeforeTheFirstCameraFallsEvenlyThroughTheAirWhereTheCameraIs) {
    // The weather sets the intensity at the lake's entry, before the view
    // has a camera: the field is made around the origin, 30 m under the
    // water there. The first frame carries it to the camera, 3 m over the
    // water: every drop in the air, evenly over its 63 m.
    lakeView.water = 30.0f;
    Precipitation field{lakeView};
    field.SetIntensity(1.0f, true);
    ASSERT_EQ(field.live, 2048u);
    field.Update(0.0f, FrameAt({436, 242, 33}));
    u32 bands[7] = {};
    for (u32 i = 0; i < kPrecipitationParticles; ++i) {
        const f32 z = field.particles[i].position.z;
        ASSERT_GE(z, 30.0f) << i;
        ASSERT_LT(z, 93.0f) << i;
        ++bands[static_cast<u32>((z - 30.0f) / 9.0f)];
    }
    for (const u32 n : bands) {
        EXPECT_GT(n, 2048u / 7 * 3 / 4);
        EXPECT_LT(n, 2048u / 7 * 5 / 4);
    }
}

TEST_F(PrecipitationTest, ParticlesBelowTheWaterAreRecycledOnTheirPhaseFrame) {
    lakeView.water = 5.0f;
    Precipitation field{lakeView};
    field.Update(0.0f, FrameAt({0, 0, 10}));  // phase 1, centre (0, 0, 10)
    std::vector<std::pair<u32, Point3F>> placed;
    for (u32 i = 0; i < 16; ++i) placed.push_back({i, {0, 20, 0}});
    Place(field, placed);

    // More alive than wanted: each frame removes the ones whose phase it is.
    field.wanted = 0;
    for (u32 frame = 0; frame < 8; ++frame) {
        field.Update(0.0f, FrameAt({0, 0, 10}));
        const u32 phase = field.framePhase;
        for (u32 i = 0; i < 16; ++i) {
            const u32 age = (i % 8 + 8 - 2) % 8;  // frames after the first this record is checked
            ASSERT_EQ(field.particles[i].alive, age <= frame ? 0 : 1) << "frame " << frame << " phase " << phase
                                                                      << " record " << i;
        }
        EXPECT_EQ(field.live, CountAlive(field));
    }
    EXPECT_EQ(field.live, 0u);
}

TEST_F(PrecipitationTest, WithoutASurplusADropUnderTheWaterFallsAgainFromTheTopAndAFarOneComesInOnTheOtherSide) {
    lakeView.water = 5.0f;
    // The camera at the origin: the air of the field runs from the water
    // (5 m) to 60 m over the camera, 55 m.
    const struct {
        const char* what;
        u32 seed;  // the next draw: 1 (kept) or 96 (one in 32: removed)
        Point3F centre;
        Point3F at;
        bool removed;
        Point3F after;
    } cases[] = {
        {"under the water", 0, {0, 0, 0}, {3, 20, -10}, false, {3, 20, 45}},
        {"far ahead, above the water", 0, {0, 0, 0}, {0, 70, 10}, false, {0, -66.5f, 9.5f}},
        {"far to the side and behind", 0, {0, 0, 0}, {50, -50, 20}, false, {-47.5f, 47.5f, 19}},
        {"under the water, one chance in 32", 19, {0, 0, 0}, {0, 20, -10}, true, {}},
        {"near and above the water", 19, {0, 0, 0}, {0, 20, 10}, false, {0, 20, 10}},
        // 60 m under the water there is no air to fall in.
        {"under the water, the camera deep below it", 0, {0, 0, -56}, {0, 20, -60}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Precipitation field{lakeView};
        field.Update(0.0f, FrameAt(c.centre));  // phase 1
        // Record 2 is checked on the next frame (phase 2); record 3 is not.
        Place(field, {{2, c.at}, {3, c.at}});
        SetPrecipitationSeed(c.seed);
        field.Update(0.0f, FrameAt(c.centre));
        ASSERT_EQ(field.framePhase, 2u);
        EXPECT_EQ(field.particles[2].alive, c.removed ? 0 : 1);
        EXPECT_EQ(field.live, c.removed ? 1u : 2u);
        if (!c.removed) {
            EXPECT_NEAR(field.particles[2].position.x, c.after.x, 1e-4);
            EXPECT_NEAR(field.particles[2].position.y, c.after.y, 1e-4);
            EXPECT_NEAR(field.particles[2].position.z, c.after.z, 1e-4);
        }
        EXPECT_FLOAT_EQ(field.particles[3].position.y, c.at.y);
        EXPECT_FLOAT_EQ(field.particles[3].position.z, c.at.z);
    }
}

TEST_F(PrecipitationTest, HeavyRainKeepsTheAirAboveTheWaterFilledAndPartOfItInView) {
    // The camera 3 m over the water, looking level through the game's view
    // window (half extents 0.414 across and 0.311 up a metre): a minute of
    // heavy rain at 25 frames a second. The field keeps its drops in the air
    // (the air is 63 m of the box's 120), evenly over its height, and a
    // share of them in the view, as many above the eye as below it.
    lakeView.water = 27.0f;
    const CameraFrame camera{{500, 500, 30}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f, 0.311f, 0.414f};
    Precipitation field{lakeView};
    field.SetIntensity(1.0f, false);
    u32 inView = 0, upper = 0, lower = 0, frames = 0;
    for (i32 frame = 0; frame < 25 * 60; ++frame) {
        field.Update(0.04f, camera);
        if (frame < 25 * 10) continue;  // the field filling and settling
        ++frames;
        for (u32 i = 0; i < kPrecipitationParticles; ++i) {
            const PrecipitationParticle& p = field.particles[i];
            if (!p.alive) continue;
            ASSERT_GE(p.position.z, 27.0f - 25.0f * 0.04f * 8.0f) << i;  // at most eight frames under the water
            (p.position.z > 58.5f ? upper : lower) += p.position.z > 27.0f;
            inView += !p.hidden;
        }
    }
    // The drops out of reach in the box's corners and those that reach the
    // water go by a chance of one in 32 each time they are checked, and new
    // ones come one a frame: some 1650 stay alive.
    EXPECT_GT(field.live, kPrecipitationParticles * 3 / 4);
    // A drop falls through the air in 2.5 s and is back at the top within
    // eight frames: nearly all of the field is in the air at any time.
    EXPECT_GT(upper + lower, frames * field.live * 9 / 10);
    EXPECT_NEAR(static_cast<f64>(upper) / static_cast<f64>(upper + lower), 0.5, 0.05);
    // The view's wedge beyond 10 m holds some 50 of them.
    EXPECT_GT(inView / frames, 30u);
}

TEST_F(PrecipitationTest, TheViewTestHidesBehindNearAndOutsideTheExtents) {
    // At 20 m the view reaches 18 m up and down and 24 m to each side; a rain
    // streak counts ten times its size (0.2 m) upward, a snowflake its size
    // (0.07 m); sideways both count their size once.
    const struct {
        const char* what;
        i32 kind;
        Point3F at;
        bool hidden;
    } cases[] = {
        {"behind", kPrecipitationRain, {0, -20, 0}, true},
        {"nearer than 10 m", kPrecipitationRain, {0, 9.9f, 0}, true},
        {"just beyond 10 m", kPrecipitationRain, {0, 10.1f, 0}, false},
        {"rain, up inside", kPrecipitationRain, {0, 20, 17.7f}, false},
        {"rain, up beyond by the streak", kPrecipitationRain, {0, 20, 17.9f}, true},
        {"rain, down beyond by the streak", kPrecipitationRain, {0, 20, -17.9f}, true},
        {"snow, up inside where rain is not", kPrecipitationSnow, {0, 20, 17.9f}, false},
        {"snow, up beyond", kPrecipitationSnow, {0, 20, 17.95f}, true},
        {"rain, right inside", kPrecipitationRain, {23.97f, 20, 0}, false},
        {"rain, left beyond", kPrecipitationRain, {-23.99f, 20, 0}, true},
        {"snow, right inside", kPrecipitationSnow, {23.9f, 20, 0}, false},
        {"snow, right beyond", kPrecipitationSnow, {23.95f, 20, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Precipitation field{lakeView};
        field.SetKind(c.kind);
        Place(field, {{0, c.at}});
        field.Update(0.0f, FrameAt({0, 0, 0}));
        ASSERT_EQ(field.particles[0].alive, 1);
        EXPECT_EQ(field.particles[0].hidden, c.hidden ? 1 : 0);
        if (c.at.y > 0) {
            EXPECT_FLOAT_EQ(field.particles[0].depth, c.at.y);
        }
    }
}

TEST_F(PrecipitationTest, ParticlesFallAndOnlySnowJitters) {
    for (const i32 kind : {kPrecipitationRain, kPrecipitationSnow}) {
        SCOPED_TRACE(kind);
        Precipitation field{lakeView};
        std::vector<std::pair<u32, Point3F>> placed;
        for (u32 i = 0; i < 256; ++i) placed.push_back({i, {0, 30, 0}});
        field.SetKind(kind);
        Place(field, placed);
        field.SetWind(1.0f, 12.0f);
        bool jittered = false;
        for (int frame = 0; frame < 4; ++frame) {
            field.Update(0.1f, FrameAt({0, 0, 0}));
            for (u32 i = 0; i < 256; ++i) {
                const PrecipitationParticle& p = field.particles[i];
                for (const f32 j : {p.jitter.x, p.jitter.y, p.jitter.z}) {
                    ASSERT_TRUE(j == -1.0f || j == 0.0f || j == 1.0f);
                    jittered = jittered || j != 0.0f;
                }
            }
        }
        EXPECT_EQ(jittered, kind == kPrecipitationSnow);
        if (kind == kPrecipitationRain) {
            // Four frames of 0.1 s at 25 m/s, and no drift from the wind.
            EXPECT_NEAR(field.particles[0].position.z, -10.0f, 1e-4);
            EXPECT_FLOAT_EQ(field.particles[0].position.x, 0.0f);
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------

using namespace buffertest;

class PrecipitationDrawTest : public BufferTest {
protected:
    FakeLakeView lakeView;

    void SetUp() override {
        BufferTest::SetUp();
        ResetHeadlessHost(10000);
        ResetGameTime();
        SetPrecipitationSeed(0);
        lakeView.water = -1000.0f;
        lakeView.camera = FrameAt({0, 0, 0});
        lakeView.hasCamera = true;
        delete MakePrimary();
        buffer = std::make_unique<GS3DBuffer>(640, 480, 8, true);
        camera = std::make_unique<GS3DCamera>(buffer.get());
        buffer->LoadPalette("NoSuchPalette.ppl");
        ASSERT_NE(buffer->PaletteBank(), nullptr);
        u32 words[256] = {};
        words[100] = 0x8C8C8C;  // rain's grey
        words[200] = 0xFFFFFF;
        buffer->PaletteBank()->SetEntriesRGB(words);
        buffer->BeginFrame();
        calls.clear();
    }
    void TearDown() override {
        buffer->EndFrame();
        buffer.reset();
        camera.reset();
        ResetGameTime();
        BufferTest::TearDown();
    }

    // The screen point of a world point seen from the origin along +y.
    static std::pair<f32, f32> Screen(const Point3F& p) {
        return {320.0f + p.x / p.y / 1.2f * 320.0f, 240.0f - p.z / p.y / 0.9f * 240.0f};
    }
    // The polygon was sent with the last corner first, then the others in order.
    static void ExpectPolygon(const std::vector<enginetest::SentVertex>& sent, const std::vector<Point3F>& corners) {
        ASSERT_EQ(sent.size(), corners.size());
        const size_t n = corners.size();
        for (size_t k = 0; k < n; ++k) {
            const auto [x, y] = Screen(corners[(k + n - 1) % n]);
            EXPECT_NEAR(sent[k].x, x, 0.01f) << "corner " << k;
            EXPECT_NEAR(sent[k].y, y, 0.01f) << "corner " << k;
        }
    }

    std::unique_ptr<GS3DBuffer> buffer;
    std::unique_ptr<GS3DCamera> camera;
};

Point3F Along(const Point3F& p, f32 up, f32 right) { return {p.x + right, p.y, p.z + up}; }

TEST_F(PrecipitationDrawTest, RainIsOneThinTriangleInThePaletteColourWithFlatUntexturedStates) {
    buffer->renderFlags = RenderFlag::kTextured | RenderFlag::kHazeVertex | RenderFlag::kShadeVertex;
    buffer->ApplyRenderFlags();
    calls.clear();
    Precipitation field{lakeView};
    const Point3F a{0, 20, 0}, b{1, 40, -2};
    Place(field, {{0, a}, {1024, b}});
    field.Draw(buffer.get());

    const Calls noted = Take();
    for (const char* state : {"shade 2", "haze 8", "texture 0", "colour 100 -1"})
        EXPECT_NE(std::find(noted.begin(), noted.end(), state), noted.end()) << state;
    // The caller's flags are back for its next drawing.
    EXPECT_EQ(buffer->renderFlags, RenderFlag::kTextured | RenderFlag::kHazeVertex | RenderFlag::kShadeVertex);

    ASSERT_EQ(log.polygons.size(), 2u);
    // s = i / 204800 + 0.01: 0.01 for record 0, 0.015 for record 1024; the
    // streak is 20 s tall. Its foot, 0.6 s across (a fraction of a pixel),
    // is widened to two pixels (at 20 m a pixel is 1.2 x 20 / 320 m), so
    // that the rasteriser fills a pixel of each of its rows.
    const f32 s0 = 0.01f, s1 = 0.015f;
    const f32 w0 = 1.2f * a.y / 320.0f, w1 = 1.2f * b.y / 320.0f;
    ExpectPolygon(log.polygons[0], {Along(a, 10 * s0, 0), Along(a, -10 * s0, w0), Along(a, -10 * s0, -w0)});
    ExpectPolygon(log.polygons[1], {Along(b, 10 * s1, 0), Along(b, -10 * s1, w1), Along(b, -10 * s1, -w1)});
    EXPECT_NEAR(log.polygons[0][2].x - log.polygons[0][0].x, 2.0f, 0.01f);
}

TEST_F(PrecipitationDrawTest, SnowflakesAreHexagonsOrTwoTrianglesNearAndOneTriangleFar) {
    Precipitation field{lakeView};
    field.SetKind(kPrecipitationSnow);
    const struct {
        u32 index;
        Point3F at;
        std::vector<size_t> polygons;  // corners of each polygon drawn
    } cases[] = {
        {0, {0, 20, 0}, {3, 3}},     // i mod 4 = 0: two triangles
        {1, {2, 20, 1}, {6}},        // a hexagon
        {8, {-2, 25, 0}, {3, 3}},
        {9, {0, 29.5f, 2}, {6}},
        {4, {0, 31, 0}, {3}},        // beyond 30 m: one triangle
        {5, {3, 45, -1}, {3}},
        {2044, {0, 12, 0}, {3, 3}},  // near, the later records: larger than a pixel
        {2045, {1, 15, 0}, {6}},
    };
    std::vector<std::pair<u32, Point3F>> placed;
    for (const auto& c : cases) placed.push_back({c.index, c.at});
    Place(field, placed);
    field.Draw(buffer.get());

    const Calls noted = Take();
    EXPECT_NE(std::find(noted.begin(), noted.end(), "colour 200 -1"), noted.end());
    // Drawn in record order.
    std::vector<u32> order;
    for (const auto& c : cases) order.push_back(c.index);
    std::sort(order.begin(), order.end());
    size_t next = 0;
    for (const u32 index : order) {
        const auto& c = *std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) { return k.index == index; });
        SCOPED_TRACE(index);
        // s = i / 40960 + 0.02, at least a pixel (at 20 m 1.2 x 20 / 320 m):
        // the first records' flakes are smaller, and the rasteriser would
        // fill none of their pixels.
        const f32 s = std::max(f32(index) / 40960.0f + 0.02f, c.at.y * 1.2f / 320.0f);
        const Point3F& p = c.at;
        const Point3F P[6] = {Along(p, -s, 0),
                              Along(p, s, 0),
                              Along(p, -0.5f * s, 0.86f * s),
                              Along(p, 0.5f * s, -0.86f * s),
                              Along(p, -0.5f * s, -0.86f * s),
                              Along(p, 0.5f * s, 0.86f * s)};
        ASSERT_LE(next + c.polygons.size(), log.polygons.size());
        if (c.polygons.size() == 1 && c.polygons[0] == 6) {
            ExpectPolygon(log.polygons[next], {P[0], P[4], P[3], P[1], P[5], P[2]});
        } else {
            ExpectPolygon(log.polygons[next], {P[1], P[2], P[4]});
            if (c.polygons.size() == 2) ExpectPolygon(log.polygons[next + 1], {P[0], P[3], P[5]});
        }
        next += c.polygons.size();
    }
    EXPECT_EQ(next, log.polygons.size());
}

TEST_F(PrecipitationDrawTest, HiddenParticlesAreNotDrawnAndTheGameTimeMovesTheField) {
    Precipitation field{lakeView};
    Place(field, {{0, {0, 20, 0}}, {1, {0, 5, 0}}, {2, {0, -20, 0}}});
    field.Draw(buffer.get());
    EXPECT_EQ(log.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(field.particles[0].position.z, 0.0f);  // the first draw starts the timer

    win::host::Headless().SetTime(10000 + 100);
    log = {};
    field.Draw(buffer.get());
    EXPECT_NEAR(field.particles[0].position.z, -2.5f, 1e-4);  // 0.1 s at 25 m/s
    EXPECT_EQ(log.polygons.size(), 1u);
}

TEST_F(PrecipitationDrawTest, ANewColourIsResolvedBeforeTheNextDraw) {
    Precipitation field{lakeView};
    Place(field, {{0, {0, 20, 0}}});
    field.Draw(buffer.get());
    EXPECT_EQ(field.paletteColour, 100);
    EXPECT_EQ(field.colourChanged, 0);
    field.SetColour(250, 250, 250);
    calls.clear();
    field.Draw(buffer.get());
    EXPECT_EQ(field.paletteColour, 200);
    const Calls noted = Take();
    EXPECT_NE(std::find(noted.begin(), noted.end(), "colour 200 -1"), noted.end());
}

TEST_F(PrecipitationDrawTest, NothingIsDrawnOrMovedWithoutTheRainOptionAFieldOrACamera) {
    const struct {
        const char* what;
        bool rainOption, enabled, cameraFrame;
    } cases[] = {
        {"the Rain option off", false, true, true},
        {"the field disabled", true, false, true},
        {"no game camera", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lakeView.rain = c.rainOption;
        lakeView.hasCamera = c.cameraFrame;
        Precipitation field{lakeView};
        field.enabled = c.enabled ? 1 : 0;
        Place(field, {{0, {0, 20, 0}}});
        win::host::Headless().SetTime(20000);
        field.Draw(buffer.get());
        win::host::Headless().SetTime(20100);
        log = {};
        calls.clear();
        field.Draw(buffer.get());
        EXPECT_TRUE(log.polygons.empty());
        EXPECT_TRUE(Take().empty());
        EXPECT_FLOAT_EQ(field.particles[0].position.z, 0.0f);
        lakeView.hasCamera = true;
    }
    // A null view draws nothing either.
    Precipitation field{lakeView};
    Place(field, {{0, {0, 20, 0}}});
    field.Draw(nullptr);
    EXPECT_TRUE(log.polygons.empty());
}

}  // namespace
