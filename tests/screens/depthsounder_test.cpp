// The depth sounder: the range's hysteresis and the change sound only on a
// change, the read-out formats, the chart scale's halving and doubling, and
// the chart's newest column drawn with a seeded generator.
#include "screens/depthsounder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/buffer.h"
#include "base/runtimerand.h"

namespace {

TEST(SonarRange, HysteresisAndTheBangOnlyOnAChange) {
    SonarRange r;
    struct Step {
        f32 depth;
        bool change, bang;
        f32 range;
    };
    const Step steps[] = {
        {26.9f, true, false, 30},   // the first choice is silent
        {26.9f, false, false, 30},  // kept
        {10.0f, false, false, 30},  // 30 is the smallest: no change below 27
        {27.1f, true, true, 60},    // past 0.9 R: the next range, with the bang
        {50.0f, false, false, 60},
        {27.5f, false, false, 60},  // 0.45 R is 27
        {26.0f, true, true, 30},
        {100.0f, true, true, 120},  // the first range with d <= 0.9 R
        {54.1f, false, false, 120},
        {53.9f, true, true, 60},
    };
    for (const Step& s : steps) {
        bool bang = !s.bang;
        EXPECT_EQ(r.Update(s.depth, &bang), s.change) << s.depth;
        EXPECT_EQ(bang, s.bang) << s.depth;
        EXPECT_EQ(r.range, s.range) << s.depth;
    }
}

TEST(SounderReadouts, Formats) {
    struct Case {
        f32 value;
        const char* depth;
        const char* temperature;
    };
    const Case cases[] = {
        {9.95f, "9.9:", "9.9/"}, {10.0f, "10:", "10.0/"}, {0.0f, "0.0:", "0.0/"}, {123.96f, "123:", "123.9/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DepthReadoutText(c.value), c.depth) << c.value;
        EXPECT_EQ(TemperatureReadoutText(c.value), c.temperature) << c.value;
    }
    // On the lake's centre line the two waves cancel.
    EXPECT_FLOAT_EQ(SounderTemperature(68, 300, 300, 12), 68.0f);
    EXPECT_NEAR(SounderTemperature(68, 0, 157.0796f, 0), 70.5f, 1e-3f);
}

TEST(ChartScale, HalvesDownToTenAndDoublesPastNinetyFivePercent) {
    struct Case {
        i32 scale;
        f32 depth;
        i32 next;
    };
    const Case cases[] = {
        {10, 1.0f, 10},   {10, 9.5f, 10},  {10, 9.6f, 20},  {20, 8.9f, 10},   {20, 9.1f, 20},
        {40, 10.0f, 20},  {40, 38.1f, 80}, {80, 30.0f, 40}, {20, 8.0f, 10},   {40, 17.9f, 20},
        {20, 19.1f, 40},  {20, 19.0f, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(StepChartScale(c.scale, c.depth), c.next) << c.scale << " " << c.depth;
}

// The column of the case below: '.' background, '#' ink (bottom band from
// row 53, cover above it).
const char kGolden[] =
    "............................................##..#.#.############........";

TEST(NavEchoSampler, AnUnmovedBoatNeverEchoes) {
    NavEchoSampler sampler;
    i32 size = -1;
    // An activity that makes every sample an echo.
    EXPECT_TRUE(sampler.Pick(10, 20, 2000, &size));
    EXPECT_GE(size, 0);
    EXPECT_LE(size, 2);
    for (i32 i = 0; i < 20; ++i) EXPECT_FALSE(sampler.Pick(10, 20, 2000, &size));
    EXPECT_TRUE(sampler.Pick(10, 21, 2000, &size));
    // No activity, no echo.
    EXPECT_FALSE(sampler.Pick(11, 21, 0, &size));
}

std::string ColumnText(const std::vector<u8>& column) {
    std::string s;
    for (u8 v : column) s += v == 255 ? '.' : v == 1 ? '#' : '?';
    return s;
}

TEST(ChartColumn, GoldenPixelsWithASeededGenerator) {
    ChartColumnInput in;
    in.height = 72;  // 60 rows for the scale: 3 pixels a foot at scale 20
    in.depthFeet = 15.0f;
    in.scale = 20;
    in.boatX = 1234;
    in.boatY = 567;
    in.coverHeight = 2.0f;
    in.ink = 1;
    std::vector<u8> column(72, 0);
    RuntimeSrand(7);
    EXPECT_EQ(DrawChartColumn(column.data(), in), 53);
    EXPECT_EQ(ColumnText(column), kGolden);
    // Above the cover's run nothing is drawn.
    for (i32 y = 0; y < 53 - 15; ++y) EXPECT_EQ(column[static_cast<std::size_t>(y)], 255) << y;

    // A scale change dots every third pixel; the same seed gives the same band.
    in.scaleChanged = true;
    in.coverHeight = -1;
    std::vector<u8> dotted(72, 0);
    RuntimeSrand(7);
    DrawChartColumn(dotted.data(), in);
    for (i32 y = 0; y < 50; ++y) EXPECT_EQ(dotted[static_cast<std::size_t>(y)], y % 3 == 0 ? 1 : 255) << y;
}


// A bottom that slopes down to the east, dry west of x = 100.
f32 SlopeDepth(f32 x, f32) { return (x - 100.0f) / 10.0f; }

TEST(SonarGrid, PointsAroundTheBoatAndTheirViewCoordinates) {
    SonarPoint grid[kSonarRows * kSonarColumns];
    // Heading 0: rows run along +x, columns along +y; the boat sits between
    // rows 2 and 3 and on column 5.
    const f32 lowest = BuildSonarGrid(1000.0f, 2000.0f, 0.0f, SlopeDepth, grid);
    EXPECT_FLOAT_EQ(grid[0].x, 925.0f);
    EXPECT_FLOAT_EQ(grid[0].y, 1850.0f);
    EXPECT_FLOAT_EQ(grid[kSonarRows * kSonarColumns - 1].x, 1075.0f);
    EXPECT_FLOAT_EQ(grid[kSonarRows * kSonarColumns - 1].y, 2150.0f);
    EXPECT_FLOAT_EQ(grid[5].y, 2000.0f);
    EXPECT_FLOAT_EQ(grid[0].z, -82.5f);
    EXPECT_FLOAT_EQ(lowest, -97.5f);
    // Dry land reads 0, never a height above the surface.
    BuildSonarGrid(0.0f, 0.0f, 0.0f, SlopeDepth, grid);
    for (const SonarPoint& p : grid) EXPECT_LE(p.z, 0.0f);
    EXPECT_FLOAT_EQ(grid[0].z, 0.0f);

    // Whatever the heading, row r and column c land on (30 r, 30 c - 180).
    for (f32 heading : {0.0f, 1.0f, -2.5f, 4.0f}) {
        BuildSonarGrid(500.0f, 700.0f, heading, SlopeDepth, grid);
        for (i32 r = 0; r < kSonarRows; ++r)
            for (i32 c = 0; c < kSonarColumns; ++c) {
                const SonarPoint& p = grid[r * kSonarColumns + c];
                const SonarPoint v = SonarViewPoint(p, grid[0], heading);
                EXPECT_NEAR(v.x, 30.0f * static_cast<f32>(r), 1e-3f) << heading << " " << r << "," << c;
                EXPECT_NEAR(v.y, 30.0f * static_cast<f32>(c) - 180.0f, 1e-3f) << heading << " " << r << "," << c;
                EXPECT_EQ(v.z, p.z);
            }
    }
}

TEST(SonarProjection, FitsTheRangeIntoTheArea) {
    struct Case {
        f32 range;
        f32 X, Y, z;
        i32 x, y;
    };
    // The sample sounder's area: (8, 24, 184, 112); fit 106 x 61.
    const Case cases[] = {
        {30.0f, 0.0f, 0.0f, 0.0f, 53, 48},      // the grid's first point at the surface
        {30.0f, 150.0f, 120.0f, 0.0f, 159, 53},  // the far corner
        {30.0f, 0.0f, 0.0f, -30.0f, 53, 59},    // straight down by the range
        {60.0f, 0.0f, 0.0f, -60.0f, 53, 63},    // a deeper range squeezes the depth
    };
    for (const Case& c : cases) {
        SonarProjection p;
        p.Fit(8, 24, 184, 112, c.range);
        EXPECT_EQ(p.fitW, 106);
        EXPECT_EQ(p.fitH, 61);
        i32 x = 0, y = 0;
        p.Project(c.X, c.Y, c.z, &x, &y);
        EXPECT_EQ(x, c.x) << c.range << " " << c.X << "," << c.Y << "," << c.z;
        EXPECT_EQ(y, c.y) << c.range << " " << c.X << "," << c.Y << "," << c.z;
    }
}


TEST(SonarDraw, FillAndTheThreeDimensionalView) {
    GSBuffer picture(200, 170, 8, true);
    picture.Clear(7);
    // A square 10 x 10 fills its 11 x 11 pixels (edges included); nothing
    // outside it changes, and the clip keeps the fill inside.
    const i32 xs[4] = {10, 20, 20, 10}, ys[4] = {10, 10, 20, 20};
    FillSonarPolygon(&picture, xs, ys, 4, 3);
    i32 filled = 0;
    for (i32 y = 0; y < 170; ++y)
        for (i32 x = 0; x < 200; ++x) filled += picture.pixels[static_cast<std::size_t>(y) * picture.stride + x] == 3;
    EXPECT_EQ(filled, 121);
    picture.SetClipRect(0, 0, 15, 15);
    const i32 txs[3] = {0, 40, 0}, tys[3] = {0, 0, 40};
    FillSonarPolygon(&picture, txs, tys, 3, 4);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(14) * picture.stride + 14], 4);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(15) * picture.stride + 15], 3);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(5) * picture.stride + 30], 7);
    picture.SetClipRect(0, 0, 200, 170);

    // The view of a flat bottom 20 m down: the area cleared to the
    // background, the grid and the scale in ink, nothing outside the area.
    SonarDisplay d;
    d.SetRect(8, 24, 184, 112);
    d.ink = 1;
    d.Update(500.0f, 500.0f, 0.3f, [](f32, f32) { return 20.0f; }, 70, 3);
    EXPECT_EQ(d.range.range, 30.0f);
    EXPECT_STREQ(d.depthText, "65:");
    picture.Clear(7);
    d.Draw3D(&picture);
    i32 ink = 0, background = 0, outside = 0;
    for (i32 y = 0; y < 170; ++y)
        for (i32 x = 0; x < 200; ++x) {
            const u8 p = picture.pixels[static_cast<std::size_t>(y) * picture.stride + x];
            const bool in = x >= 8 && x < 192 && y >= 24 && y < 136;
            if (!in) outside += p != 7;
            else if (p == 1) ++ink;
            else if (p == kChartBackground) ++background;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(ink, 200);
    EXPECT_GT(background, 184 * 112 / 2);
    // The boat's arrow tip at the surface is inked.
    i32 tx = 0, ty = 0;
    d.projection.Project(75, -20, 0, &tx, &ty);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(ty) * picture.stride + tx], 1);
}

}  // namespace
