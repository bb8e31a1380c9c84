// The depth sounder: the range's hysteresis and the change sound only on a
// change, the read-out formats, the chart scale's halving and doubling, and
// the chart's newest column drawn with a seeded generator.
#include "screens/depthsounder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
