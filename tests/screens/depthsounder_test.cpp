// The depth sounder: the range's hysteresis and the change sound only on a
// change, the read-out formats, the chart scale's halving and doubling, and
// the chart's newest column drawn with a seeded generator; the fish echoes
// of both hosts and the chart's scrolling step; hiding the game's pop-up
// puts the cursor back on the control panel's sounder button; both views on
// a buffer whose pixels need a lock, as a window's buffer does.
#include "screens/depthsounder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/scrollbar.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"
#include "support/sound_recorder.h"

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

TEST(EchoIndicator, RunsOnceThroughItsFramesFromAnEchoAndRestsOnTheFirst) {
    // Draws are '.', echoes 'e' (before that draw); the frames each draw shows
    // ('-' leaves the button as it is).
    struct Case {
        const char* what;
        u32 frames;
        const char* steps;
        std::vector<i32> shown;
    };
    const Case cases[] = {
        {"at rest", 4, "...", {-1, -1, -1}},
        {"one run", 4, "e......", {1, 2, 3, 0, -1, -1}},
        {"an echo mid-run starts over", 4, "e..e....", {1, 2, 1, 2, 3, 0}},
        {"two frames", 2, "e...", {1, 0, -1}},
        {"one frame has nothing to run", 1, "e..", {-1, -1}},
    };
    for (const Case& c : cases) {
        EchoIndicator indicator;
        std::vector<i32> shown;
        for (const char* p = c.steps; *p != '\0'; ++p) {
            if (*p == 'e')
                indicator.Start(c.frames);
            else
                shown.push_back(indicator.Step(c.frames));
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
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
    // The boat's arrow tip at the surface is drawn in the echo colour.
    d.echoColour = 2;
    d.Draw3D(&picture);
    i32 tx = 0, ty = 0;
    d.projection.Project(75, -20, 0, &tx, &ty);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(ty) * picture.stride + tx], 2);
}

TEST(NavEchoSampler, TheRatingIsReadOnlyAfterTheBoatMoved) {
    static i32 reads = 0;
    reads = 0;
    NavEchoSampler sampler;
    i32 size = -1;
    auto everyTime = [] {
        ++reads;
        return 2000.0f;
    };
    EXPECT_TRUE(PickNavEcho(sampler, 10, 20, everyTime, &size));
    EXPECT_FALSE(PickNavEcho(sampler, 10, 20, everyTime, &size));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(PickNavEcho(sampler, 11, 20, everyTime, &size));
    EXPECT_EQ(reads, 2);
}

TEST(SonarEchoes, LiveTheirCountdownNearTheBoatAndAFullListDropsNewOnes) {
    SonarEchoList list;
    list.window = 180.0f;
    for (i32 i = 0; i < kSonarEchoCount; ++i) EXPECT_TRUE(list.Add(100.0f + static_cast<f32>(i), 100, -2));
    EXPECT_FALSE(list.Add(50, 50, -1));
    EXPECT_EQ(list.entries[0].countdown, kSonarEchoLife);
    // The boat 180 units east of the first echo keeps it, 181 frees it.
    list.Age(280.0f, 100.0f, false);
    EXPECT_TRUE(list.entries[0].Live());
    list.Age(281.0f, 100.0f, false);
    EXPECT_FALSE(list.entries[0].Live());
    EXPECT_TRUE(list.entries[1].Live());
    // The freed entry takes the next echo.
    EXPECT_TRUE(list.Add(7, 8, -3));
    EXPECT_EQ(list.entries[0].x, 7.0f);
    // On the navigation screen an echo lasts 60 steps.
    SonarEchoList nav;
    nav.Add(0, 0, -1);
    for (i32 i = 0; i < kSonarEchoLife - 1; ++i) nav.Age(0, 0, true);
    EXPECT_TRUE(nav.entries[0].Live());
    nav.Age(0, 0, true);
    EXPECT_FALSE(nav.entries[0].Live());
}

TEST(SonarEchoes, TheGameHostMagnifiesTheFishAroundTheBoatEveryFifteenthStep) {
    SonarEchoList list;
    const i32 id[20] = {};
    std::vector<SonarFish> fish;
    // 6 units east: 96 magnified, inside; 7 units: 112, outside; 5 north.
    fish.push_back({&id[0], 506, 500, 27, 10});
    fish.push_back({&id[1], 507, 500, 25, 10});
    fish.push_back({&id[2], 500, 505, 31, 10});
    EXPECT_EQ(RebuildGameEchoes(list, 500, 500, 30, fish.data(), 3), 2);
    EXPECT_EQ(list.window, 100.0f);
    EXPECT_EQ(list.entries[0].x, 596.0f);
    EXPECT_EQ(list.entries[0].z, -3.0f);  // below the water level
    EXPECT_EQ(list.entries[1].y, 580.0f);
    EXPECT_EQ(list.entries[1].z, 0.0f);   // above the surface: at it
    // The next 14 steps keep the list; the 15th rebuilds it.
    for (i32 i = 0; i < 14; ++i) EXPECT_EQ(RebuildGameEchoes(list, 500, 500, 30, fish.data(), 1), 0);
    EXPECT_EQ(RebuildGameEchoes(list, 500, 500, 30, fish.data(), 1), 1);
    EXPECT_FALSE(list.entries[1].Live());
    // At most 15 fish are placed.
    for (i32 i = 0; i < 20; ++i) fish.push_back({&id[i], 500, 500, 20, 10});
    list.rebuild = 0;
    EXPECT_EQ(RebuildGameEchoes(list, 500, 500, 30, fish.data(), static_cast<i32>(fish.size())), kSonarEchoCount);
}

TEST(GameEchoSampler, EveryTenthCallANearFishAndNotAgainFor75Calls) {
    const i32 ids[3] = {};
    // Too far (6 units), then a near fish 2 m under the boat.
    const SonarFish fish[2] = {{&ids[0], 106, 100, 20, 120}, {&ids[1], 103, 104, 18, 60}};
    GameEchoSampler sampler;
    InitRandom();
    f32 depth = 0;
    i32 size = -1, first = 0;
    for (i32 call = 1; call <= 200 && first == 0; ++call)
        if (sampler.Pick(100, 100, 20, fish, 2, &depth, &size)) first = call;
    ASSERT_GT(first, 0);
    EXPECT_EQ(first % 10, 0);
    EXPECT_NEAR(depth, 2 * 3.28084f, 1e-4f);
    EXPECT_EQ(size, 1);
    // The same fish stays quiet for 75 calls.
    for (i32 call = first + 1; call <= first + 75; ++call)
        EXPECT_FALSE(sampler.Pick(100, 100, 20, fish, 2, &depth, &size)) << call;
    // Size codes by weight.
    struct Case {
        i32 weight, size;
    } const cases[] = {{100, 0}, {99, 1}, {50, 1}, {49, 2}};
    for (const Case& c : cases) {
        GameEchoSampler s;
        const SonarFish one{&ids[2], 100, 100, 19, c.weight};
        bool echoed = false;
        for (i32 call = 0; call < 400 && !echoed; ++call) echoed = s.Pick(100, 100, 20, &one, 1, &depth, &size);
        ASSERT_TRUE(echoed) << c.weight;
        EXPECT_EQ(size, c.size) << c.weight;
    }
}

// The chart's step on an 8-bit buffer: the area scrolls one pixel left, the
// newest column is the bottom's, the label strip is cleared, and a scale
// change clicks.
TEST(SonarChart, ScrollsAndDrawsTheNewestColumn) {
    SoundRecorder sound;
    GSBuffer picture(200, 170, 8, true);
    picture.Clear(7);
    SonarDisplay d;
    d.SetRect(8, 24, 184, 112);
    d.ink = 1;
    d.boatX = 1234;
    d.boatY = 567;
    gChartScale = 20;
    d.DrawChart(&picture, 15.0f, -1.0f, false, -1.0f, 0);
    EXPECT_FALSE(d.clearRequest);
    EXPECT_TRUE(sound.played.empty());
    auto at = [&](i32 x, i32 y) { return picture.pixels[static_cast<std::size_t>(y) * picture.stride + x]; };
    // The newest column matches the column drawer's with the same seed.
    const i32 xc = 8 + 184 - 19;
    picture.pixels[static_cast<std::size_t>(60) * picture.stride + 100] = 5;
    RuntimeSrand(3);
    d.DrawChart(&picture, 15.0f, -1.0f, false, -1.0f, 0);
    ChartColumnInput in;
    in.height = 112;
    in.depthFeet = 15.0f;
    in.scale = 20;
    in.boatX = 1234;
    in.boatY = 567;
    in.ink = 1;
    std::vector<u8> column(112);
    RuntimeSrand(3);
    DrawChartColumn(column.data(), in);
    for (i32 k = 0; k < 112; ++k) EXPECT_EQ(at(xc, 24 + k), column[static_cast<std::size_t>(k)]) << k;
    // The marked pixel moved one to the left; nothing outside the area changed.
    EXPECT_EQ(at(99, 60), 5);
    EXPECT_EQ(at(100, 60), kChartBackground);
    for (i32 y = 0; y < 170; ++y) {
        EXPECT_EQ(at(7, y), 7) << y;
        EXPECT_EQ(at(192, y), 7) << y;
    }
    // The label strip is cleared for the labels; the depth scale stays.
    picture.pixels[static_cast<std::size_t>(50) * picture.stride + 185] = 5;
    d.DrawChart(&picture, 15.0f, -1.0f, false, -1.0f, 0);
    EXPECT_EQ(at(185, 50), kChartBackground);
    EXPECT_EQ(gChartScale, 20);
    // Deeper than 0.95 S: the scale doubles and clicks.
    EXPECT_TRUE(d.DrawChart(&picture, 19.5f, -1.0f, false, -1.0f, 0));
    EXPECT_EQ(gChartScale, 40);
    EXPECT_EQ(sound.PlayedIds(), std::vector<i32>{kSounderScaleSound});
    gChartScale = kChartStartScale;
}

// A buffer like one on a drawing surface: its pixels are there only while
// it is locked (Prepare / Unprepare, counted).
class LockedBuffer : public GSBuffer {
public:
    LockedBuffer(i32 w, i32 h) : GSBuffer(w, h, 8, true), kept(pixels) {
        Clear(7);
        pixels = nullptr;
    }
    ~LockedBuffer() override { pixels = kept; }
    i32 Prepare(i32) override {
        if (locks++ == 0) pixels = kept;
        return 1;
    }
    void Unprepare(i32) override {
        if (--locks == 0) pixels = nullptr;
    }
    u8 At(i32 x, i32 y) const { return kept[static_cast<std::size_t>(y) * stride + x]; }
    u8* kept;
    i32 locks = 0;
};

// Both views lock the buffer for their pixel work: the chart and the
// three-dimensional view both clear their area on a surface's buffer, leave
// it unlocked and record the whole area as changed, for the frame to show.
TEST(SonarDraw, BothViewsDrawIntoABufferThatMustBeLocked) {
    struct Case {
        const char* name;
        void (*draw)(SonarDisplay&, GSBuffer*);
    } const cases[] = {
        {"chart", [](SonarDisplay& d, GSBuffer* b) { d.DrawChart(b, 6.0f, -1.0f, false, -1.0f, 0); }},
        {"3d", [](SonarDisplay& d, GSBuffer* b) { d.Draw3D(b); }},
    };
    gChartScale = kChartStartScale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockedBuffer picture(200, 170);
        picture.SetFlags(GSBUF_DIRTY);
        ASSERT_NE(picture.dirty, nullptr);
        SonarDisplay d;
        d.SetRect(8, 24, 184, 112);
        d.ink = 1;
        d.Update(500.0f, 500.0f, 0.3f, [](f32, f32) { return 2.0f; }, 70, 3);
        d.clearRequest = true;
        c.draw(d, &picture);
        EXPECT_EQ(picture.locks, 0);
        EXPECT_EQ(picture.pixels, nullptr);
        i32 background = 0;
        for (i32 y = 24; y < 136; ++y)
            for (i32 x = 8; x < 192; ++x) background += picture.At(x, y) == kChartBackground;
        EXPECT_GT(background, 184 * 112 / 2);
        EXPECT_EQ(picture.At(7, 60), 7);
        EXPECT_EQ(picture.dirty->left, 8);
        EXPECT_EQ(picture.dirty->top, 24);
        EXPECT_EQ(picture.dirty->right, 192);
        EXPECT_EQ(picture.dirty->bottom, 136);
    }
    gChartScale = kChartStartScale;
}

// The three-dimensional view draws each live echo in the echo colour with
// its line up to the surface.
TEST(SonarDraw, EchoesShowInTheirColour) {
    GSBuffer picture(200, 170, 8, true);
    SonarDisplay d;
    d.SetRect(8, 24, 184, 112);
    d.ink = 1;
    d.echoColour = 2;
    d.Update(500.0f, 500.0f, 0.0f, [](f32, f32) { return 20.0f; }, 70, 3);
    auto count = [&] {
        picture.Clear(7);
        d.Draw3D(&picture);
        i32 n = 0;
        for (i32 y = 0; y < 170; ++y)
            for (i32 x = 0; x < 200; ++x) n += picture.pixels[static_cast<std::size_t>(y) * picture.stride + x] == 2;
        return n;
    };
    gSonarEchoes.Clear();
    const i32 arrowOnly = count();
    EXPECT_GT(arrowOnly, 0);  // the boat's arrow
    // An echo 8 m down beside the boat: its line up to the surface in the
    // echo colour.
    ASSERT_TRUE(gSonarEchoes.Add(500.0f, 530.0f, -8.0f));
    d.ViewEchoes();
    EXPECT_GT(count(), arrowOnly);
    i32 x0, y0, x1, y1;
    const SonarEcho& e = gSonarEchoes.entries[0];
    d.projection.Project(e.viewX, e.viewY, e.viewZ, &x0, &y0);
    d.projection.Project(e.viewX, e.viewY, 0.0f, &x1, &y1);
    EXPECT_GT(y0, y1);  // the echo lies below its surface point
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(y0) * picture.stride + x0], 2);
    gSonarEchoes.Clear();
}

}  // namespace

namespace {

TEST(SimDepthSounder, HidingPutsTheCursorOnThePanelsSounderButtonWhileThePanelIsOpen) {
    GSBuffer buffer(320, 200, 8, true);
    GSHotspot button;
    button.id = screens::kPanelDepthSounderId;
    button.x = 40;
    button.y = 60;
    button.width = 20;
    button.height = 10;
    button.buffer = &buffer;
    ASSERT_EQ(AddHotspot(&button), 1);
    const screens::SimPanelState kept = screens::gSimPanel;
    for (const bool panelOpen : {false, true}) {
        SCOPED_TRACE(panelOpen ? "panel open" : "panel closed");
        screens::gSimPanel.open = panelOpen;
        gHotspots.focusId = 0;
        EXPECT_FALSE(ToggleSimDepthSounder(0));
        EXPECT_EQ(GetFocusId(), panelOpen ? screens::kPanelDepthSounderId : 0u);
    }
    screens::gSimPanel = kept;
    gHotspots.focusId = 0;
    RemoveHotspots(screens::kPanelDepthSounderId, 0);
}

}  // namespace
