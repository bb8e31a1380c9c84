// The software back end's frame cycle: polygons drawn at once (sort mode 0)
// or through the span buffer (sort modes 1-4), the render statistics, the
// reject test and the triangle fans of split polygons, point, rectangle and
// line records, the growth of the record pools and of the span array, and the
// texture cache entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/software/edgescan.h"
#include "gfx/software/span_pools.h"
#include "gfx/software/swdevice_fixture.h"

using namespace swdev;

namespace {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

class SoftFrameTest : public SoftTest {
protected:
    // The tests of the pools' growth start from their first sizes.
    FreshSpanPools pools_;

    // Unlit, untextured polygons in the colour itself.
    static void Flat(const Canvas& c, u8 colour) {
        GFXRasterTable* rt = c.rt();
        rt->SetShadeMode(c.s(), 1);
        rt->SetHazeMode(c.s(), 8);
        rt->SetAlphaMode(c.s(), 0);
        rt->SetTextureMode(c.s(), 0);
        rt->SetColourIndex(c.s(), colour, -1);
    }
    // A square with corners (x0, y0) and (x1, y1) at the depth.
    static void Square(const Canvas& c, f32 x0, f32 y0, f32 x1, f32 y1, f32 z) {
        Polygon(c.s(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    }
};

TEST_F(SoftFrameTest, ImmediatePolygonsAreCountedAndDrawnAtOnce) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    gRenderStats.polygonsSubmitted = 9;
    gRenderStats.polygonsDrawn = 9;
    gRenderStats.lightMapBlocksMade = 5;
    rt->Begin3D(c.s());
    EXPECT_EQ(gRenderStats.polygonsSubmitted, 0u);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 0u);
    EXPECT_EQ(gRenderStats.lightMapBlocksMade, 5u);  // running counters stay
    EXPECT_EQ(gSoftRaster.height, 16);
    EXPECT_EQ(gSoftRaster.clip.right, 15);

    Flat(c, 50);
    Square(c, 2, 2, 10, 10, 0.5f);
    EXPECT_EQ(c.At(5, 5), 50);
    EXPECT_EQ(c.Count(50), 64);
    // Anticlockwise: culled by setup, not drawn. Two vertices: nothing.
    Polygon(c.s(), {{12, 2}, {12, 8}, {15, 2}});
    Polygon(c.s(), {{1, 1}, {9, 9}});
    EXPECT_EQ(c.Count(50), 64);
    EXPECT_EQ(gPolygonVertices.count, 0u);
    rt->End3D(c.s());
    EXPECT_EQ(gRenderStats.polygonsSubmitted, 3u);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 1u);
    EXPECT_EQ(gRenderStats.polygonsRejected, 0u);
}

// The reject test, one vertex at a time, in both drawing paths: a vertex
// that cannot be drawn rejects the polygon, one off the surface does not.
TEST_F(SoftFrameTest, OnlyUndrawableVerticesRejectThePolygon) {
    struct Case {
        const char* what;
        V corner;
        bool textured;
        bool drawn;
    } cases[] = {
        {"x at the width", {16.0f, 16.0f}, false, true},
        {"x past the width", {16.01f, 16.0f}, false, true},
        {"y past the height", {16.0f, 16.01f}, false, true},
        {"x at -0.5", {-0.5f, 16.0f}, false, true},
        {"x below -0.5", {-0.51f, 16.0f}, false, true},
        {"NaN", {std::numeric_limits<f32>::quiet_NaN(), 16.0f}, false, false},
        {"infinite y", {8.0f, std::numeric_limits<f32>::infinity()}, false, false},
        {"u below 0, textured", {16.0f, 16.0f, 0.5f, -0.01f, 0.5f}, true, false},
        {"v below 0, textured", {16.0f, 16.0f, 0.5f, 0.5f, -0.01f}, true, false},
    };
    auto texture = MakeTexture(4, 4, 0, [](i32, i32) { return 60; });
    for (u32 sortMode : {0u, 1u}) {
        for (const Case& k : cases) {
            Canvas c(16, 16, palette());
            GFXRasterTable* rt = c.rt();
            gRenderStats = GFXRenderStats{};
            rt->Begin3D(c.s());
            rt->SetDepthTest(c.s(), sortMode);
            Flat(c, 40);
            if (k.textured) {
                rt->SetTextureMode(c.s(), 1);
                rt->SetPerspectiveCorrection(c.s(), 1);
                rt->SetTexture(c.s(), texture.get());
            }
            AddVertices(c.s(), {{8, 0, 0.5f, 0.5f, 0}, {16, 8, 0.5f, 1, 0.5f}}, k.textured, false);
            AddVertices(c.s(), {k.corner}, k.textured, false);
            rt->EmitPolygon(c.s());
            rt->End3D(c.s());
            const bool drawn = c.Count(0) < 256;
            EXPECT_EQ(drawn, k.drawn) << k.what << " sort mode " << sortMode;
            EXPECT_EQ(gRenderStats.polygonsSubmitted, 1u) << k.what;
            EXPECT_EQ(gRenderStats.polygonsDrawn, k.drawn ? 1u : 0u) << k.what;
            EXPECT_EQ(gSoftRaster.reject, 0) << k.what;
            EXPECT_TRUE(c.GuardsIntact()) << k.what << " sort mode " << sortMode;
        }
    }
}

// Polygons that reach off the surface, near or far: drawn where they lie on
// it, in both drawing paths. A pixel is covered when its corner point (x, y)
// lies inside; pixels within a hundredth of a pixel of an edge are not
// judged. Vertices a few ten-thousandths past the edges are what the
// engine's clipped crossings give; the far ones, what a skirt reaching
// 30 km off projects to.
TEST_F(SoftFrameTest, PolygonsReachingOffTheSurfaceFillWhatTheyCover) {
    constexpr i32 kW = 21, kH = 13;  // the width leaves row padding to guard
    struct Case {
        const char* what;
        std::vector<V> corners;  // clockwise on the screen
    } cases[] = {
        {"just past every edge", {{-0.5003f, -0.5002f}, {21.0002f, -0.50001f}, {21.00003f, 13.0001f},
                                  {-0.5001f, 13.0004f}}},
        {"far past every edge", {{-1e5f, -1e5f}, {3e5f, -1e5f}, {-1e5f, 3e5f}}},
        {"far off to the lower right, its top edge across the surface",
         {{-30.3f, 2.7f}, {40000.0f, 8008.76f}, {40000.0f, 90000.0f}, {-30.3f, 90000.0f}}},
        {"far off to the upper left, its long edge across the surface",
         {{-5e4f, -5e4f}, {50017.3f, -5e4f}, {-5e4f, 50017.3f}}},
        {"a sliver across the surface", {{-1000.0f, 5.2f}, {1000.0f, 6.0f}, {1000.0f, 6.9f}, {-1000.0f, 6.1f}}},
        {"one vertex far below", {{3.2f, 1.4f}, {18.7f, 2.9f}, {9.1f, 1e5f}}},
        {"wholly to the right", {{30.0f, 2.0f}, {40.0f, 2.0f}, {40.0f, 10.0f}}},
        {"wholly above, far", {{-1e6f, -2e6f}, {1e6f, -2e6f}, {0.0f, -1.0f}}},
    };
    for (u32 sortMode : {0u, 1u}) {
        for (const Case& k : cases) {
            Canvas c(kW, kH, palette());
            GFXRasterTable* rt = c.rt();
            gRenderStats = GFXRenderStats{};
            rt->Begin3D(c.s());
            rt->SetDepthTest(c.s(), sortMode);
            Flat(c, 40);
            for (const V& v : k.corners) AddVertices(c.s(), {v}, false, false);
            rt->EmitPolygon(c.s());
            rt->End3D(c.s());

            i32 inside = 0;
            for (i32 y = 0; y < kH; ++y) {
                for (i32 x = 0; x < kW; ++x) {
                    // The least signed distance to an edge's line, positive inside.
                    f64 least = 1e300;
                    for (std::size_t i = 0; i < k.corners.size(); ++i) {
                        const V& a = k.corners[i];
                        const V& b = k.corners[(i + 1) % k.corners.size()];
                        const f64 ex = static_cast<f64>(b.x) - a.x, ey = static_cast<f64>(b.y) - a.y;
                        const f64 d = (ex * (y - static_cast<f64>(a.y)) - ey * (x - static_cast<f64>(a.x))) /
                                      std::sqrt(ex * ex + ey * ey);
                        least = std::min(least, d);
                    }
                    if (std::fabs(least) < 0.01) continue;
                    inside += least > 0 ? 1 : 0;
                    EXPECT_EQ(c.At(x, y), least > 0 ? 40 : 0)
                        << k.what << " sort mode " << sortMode << " at " << x << ", " << y;
                }
            }
            EXPECT_EQ(gRenderStats.polygonsDrawn, inside > 0 ? 1u : 0u) << k.what << " sort mode " << sortMode;
            EXPECT_TRUE(c.GuardsIntact()) << k.what << " sort mode " << sortMode;
        }
    }
}

// A polygon cut to the surface keeps the gradients of the whole polygon: a
// texture of two colours, left and right, stretched over a square twenty
// thousand pixels wide changes colour at the surface's column 10.5, where
// the square's middle is.
TEST_F(SoftFrameTest, APolygonCutToTheSurfaceKeepsTheWholePolygonsGradients) {
    auto texture = MakeTexture(8, 8, 0, [](i32 x, i32) { return x < 4 ? 60 : 61; });
    constexpr f32 kHalf = 10000.0f;
    for (u32 perspective : {0u, 1u}) {
        for (u32 sortMode : {0u, 1u}) {
            Canvas c(21, 13, palette());
            GFXRasterTable* rt = c.rt();
            rt->Begin3D(c.s());
            rt->SetDepthTest(c.s(), sortMode);
            Flat(c, 0);
            rt->SetTextureMode(c.s(), 1);
            rt->SetPerspectiveCorrection(c.s(), perspective);
            rt->SetTexture(c.s(), texture.get());
            // u runs 0 to 1 from left to right; the depth is even.
            Polygon(c.s(),
                    {{10.5f - kHalf, -kHalf, 0.5f, 0.0f, 0.0f},
                     {10.5f + kHalf, -kHalf, 0.5f, 1.0f, 0.0f},
                     {10.5f + kHalf, kHalf, 0.5f, 1.0f, 0.99f},
                     {10.5f - kHalf, kHalf, 0.5f, 0.0f, 0.99f}},
                    true);
            rt->End3D(c.s());
            for (i32 y = 0; y < 13; ++y) {
                for (i32 x = 0; x < 21; ++x) {
                    if (x == 10) continue;
                    EXPECT_EQ(c.At(x, y), x < 10 ? 60 : 61)
                        << "perspective " << perspective << " sort mode " << sortMode << " at " << x << ", " << y;
                }
            }
            EXPECT_TRUE(c.GuardsIntact());
        }
    }
}

struct Emitted {
    std::vector<u32> extra;
    bool rejected;
};
std::vector<Emitted> gEmitted;

void RecordAndDraw(GFXSurface* s) {
    Emitted e{{}, gSoftRaster.reject != 0};
    for (u32 i = 0; i < gPolygonVertices.count; ++i) e.extra.push_back(gPolygonVertices.extra[i]);
    gEmitted.push_back(e);
    SoftEmitPolygonNow(s);
}

TEST_F(SoftFrameTest, PerVertexShadingSplitsAPolygonIntoAFan) {
    Canvas c(32, 32, palette());
    GFXRasterTable recorder = gSoftwareRasterTable;
    recorder.EmitPolygon = RecordAndDraw;
    c.s()->rasterTable = &recorder;
    GFXRasterTable* rt = c.rt();
    rt->SetShadeMode(c.s(), 4);
    rt->SetColourIndex(c.s(), 100, 0);
    gEmitted.clear();
    // A pentagon, clockwise on the screen.
    Polygon(c.s(),
            {{16, 2, 0.5f, 0, 0, 1, 1, 1, 0, 10},
             {28, 12, 0.5f, 0, 0, 1, 1, 1, 0, 11},
             {24, 28, 0.5f, 0, 0, 1, 1, 1, 0, 12},
             {8, 28, 0.5f, 0, 0, 1, 1, 1, 0, 13},
             {4, 12, 0.5f, 0, 0, 1, 1, 1, 0, 14}},
            false, true);
    ASSERT_EQ(gEmitted.size(), 3u);
    EXPECT_EQ(gEmitted[0].extra, (std::vector<u32>{10, 11, 12}));
    EXPECT_EQ(gEmitted[1].extra, (std::vector<u32>{10, 12, 0xFFFFFFFFu}));
    EXPECT_EQ(gEmitted[2].extra, (std::vector<u32>{10, 0xFFFFFFFFu, 0xFFFFFFFEu}));
    EXPECT_EQ(gSoftRaster.splitCounter, 0xFFFFFFFDu);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 3u);
    // The triangles share their edges: no pixel is left out inside.
    EXPECT_NE(c.At(16, 16), 0);
    EXPECT_NE(c.At(16, 5), 0);
    EXPECT_NE(c.At(8, 14), 0);

    // Without the split flag the same pentagon is one polygon.
    rt->SetShadeMode(c.s(), 2);
    rt->SetTextureMode(c.s(), 0);
    gEmitted.clear();
    Polygon(c.s(), {{16, 2}, {28, 12}, {24, 28}, {8, 28}, {4, 12}});
    ASSERT_EQ(gEmitted.size(), 1u);
    EXPECT_EQ(gEmitted[0].extra.size(), 5u);
}

// A split empties the reject flag with the triangle it emits; kept as is, a
// fan would go on to draw triangles holding a vertex that cannot be drawn
// (and a rejected new vertex would cost the triangle before it instead).
// Each triangle of the fan is rejected exactly when one of its vertices is
// rejected; a vertex merely off the surface rejects none.
TEST_F(SoftFrameTest, UndrawableVertexRejectsOnlyTheTrianglesOfTheFanThatHoldIt) {
    struct Case {
        int badVertex;
        V replacement;
        std::vector<bool> rejected;
    } cases[] = {
        {-1, {}, {false, false, false}},
        {1, {kNaN, 12}, {true, false, false}},
        {3, {kNaN, 28}, {false, true, true}},
        {4, {kNaN, 12}, {false, false, true}},
        {0, {16, kNaN}, {true, true, true}},
        {0, {16, -40}, {false, false, false}},
        {3, {-4, 40}, {false, false, false}},
    };
    for (const Case& k : cases) {
        gRenderStats = GFXRenderStats{};
        Canvas c(32, 32, palette());
        GFXRasterTable recorder = gSoftwareRasterTable;
        recorder.EmitPolygon = RecordAndDraw;
        c.s()->rasterTable = &recorder;
        c.rt()->SetShadeMode(c.s(), 4);
        c.rt()->SetColourIndex(c.s(), 100, 0);
        gEmitted.clear();
        V vs[5] = {{16, 2}, {28, 12}, {24, 28}, {8, 28}, {4, 12}};
        if (k.badVertex >= 0) vs[k.badVertex] = k.replacement;
        Polygon(c.s(), {vs[0], vs[1], vs[2], vs[3], vs[4]}, false, true);
        ASSERT_EQ(gEmitted.size(), 3u) << k.badVertex;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gEmitted[i].rejected, k.rejected[i]) << k.badVertex << " " << i;
        EXPECT_EQ(gSoftRaster.reject, 0);
        // The triangles not rejected are drawn, cut to the surface.
        EXPECT_EQ(gRenderStats.polygonsDrawn,
                  static_cast<u32>(std::count(k.rejected.begin(), k.rejected.end(), false)))
            << k.badVertex;
        EXPECT_TRUE(c.GuardsIntact()) << k.badVertex;
    }
}

TEST_F(SoftFrameTest, PolygonOfMoreThanAHundredVerticesIsRejected) {
    Canvas c(32, 32, palette());
    Flat(c, 70);
    AddVertices(c.s(), {{0, 0}, {32, 0}, {32, 32}}, false, false);
    for (int i = 0; i < 98; ++i) AddVertices(c.s(), {{0, 32 - 0.25f * static_cast<f32>(i)}}, false, false);
    EXPECT_EQ(gPolygonVertices.count, 100u);
    c.rt()->EmitPolygon(c.s());
    EXPECT_EQ(c.Count(70), 0);
    EXPECT_EQ(gPolygonVertices.count, 0u);
    // The next polygon is drawn.
    Square(c, 0, 0, 4, 4, 0.5f);
    EXPECT_EQ(c.Count(70), 16);
}

TEST_F(SoftFrameTest, SpanModeResolvesDepthAtTheFrameEnd) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    Flat(c, 20);
    Square(c, 4, 4, 12, 12, 0.8f);  // near, submitted first
    Flat(c, 30);
    Square(c, 0, 0, 8, 8, 0.2f);    // far
    Polygon(c.s(), {{12, 2}, {12, 8}, {15, 2}});  // faces away
    EXPECT_EQ(c.Count(0), 256);     // nothing drawn yet
    EXPECT_EQ(gRenderStats.polygonsSubmitted, 3u);
    EXPECT_EQ(gRenderStats.polygonsRejected, 1u);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 0u);
    rt->End3D(c.s());
    EXPECT_EQ(gRenderStats.polygonsDrawn, 2u);
    // The span words in use: one block for each of the two records.
    EXPECT_EQ(gRenderStats.lastResolve, 2 * EdgeScan::kBlockWords);
    EXPECT_EQ(c.At(5, 5), 20);  // the overlap is the near square's
    EXPECT_EQ(c.At(1, 1), 30);
    EXPECT_EQ(c.At(11, 11), 20);
    EXPECT_EQ(c.Count(20), 64);
    EXPECT_EQ(c.Count(30), 48);

    // After the frame end polygons are drawn at once again.
    Flat(c, 40);
    Square(c, 0, 12, 4, 16, 0.1f);
    EXPECT_EQ(c.Count(40), 16);

    // Without the permission of perspective correction the other resolver
    // runs: the smaller depth wins.
    rt->AllowPerspectiveCorrection(c.s(), 0);
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 2);
    Flat(c, 20);
    Square(c, 4, 4, 12, 12, 0.8f);
    Flat(c, 30);
    Square(c, 0, 0, 8, 8, 0.2f);
    rt->End3D(c.s());
    EXPECT_EQ(c.At(5, 5), 30);
}

TEST_F(SoftFrameTest, KeyedSortModesKeepTheOverlapOfTheLeadingPolygon) {
    for (u32 mode : {1u, 2u, 3u, 4u}) {
        Canvas c(16, 16, palette());
        GFXRasterTable* rt = c.rt();
        rt->Begin3D(c.s());
        rt->SetDepthTest(c.s(), mode);
        Flat(c, 20);
        Square(c, 0, 0, 10, 16, 0.2f);  // far, leading on every row
        Flat(c, 30);
        Square(c, 6, 0, 16, 16, 0.8f);  // near
        rt->End3D(c.s());
        const u8 expected = mode >= 3 ? 20 : 30;
        EXPECT_EQ(c.At(8, 8), expected) << mode;
        EXPECT_EQ(c.At(2, 8), 20) << mode;
        EXPECT_EQ(c.At(13, 8), 30) << mode;
    }
}

TEST_F(SoftFrameTest, TranslucentRecordsBlendOverTheOpaqueOnes) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    auto glass = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    // The translucent square first, in front.
    rt->SetTextureMode(c.s(), 1);
    rt->SetPerspectiveCorrection(c.s(), 1);
    rt->SetAlphaMode(c.s(), 3);
    rt->SetTexture(c.s(), glass.get());
    EXPECT_EQ(gSoftDispatch.mode, 2u | 4u | 32u);
    Polygon(c.s(), {{2, 2, 0.9f, 0, 0}, {14, 2, 0.9f, 1, 0}, {14, 14, 0.9f, 1, 1}, {2, 14, 0.9f, 0, 1}}, true);
    // Then an opaque square behind it.
    Flat(c, 40);
    Square(c, 0, 0, 16, 16, 0.1f);
    rt->End3D(c.s());
    const u8* blend = translucent().translucencyTable;
    EXPECT_EQ(c.At(8, 8), blend[150 * 256 + 40]);
    EXPECT_EQ(c.At(0, 0), 40);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 2u);

    // A translucent square behind the opaque one is hidden.
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    Flat(c, 40);
    Square(c, 0, 0, 16, 16, 0.5f);
    rt->SetTextureMode(c.s(), 1);
    rt->SetAlphaMode(c.s(), 3);
    rt->SetTexture(c.s(), glass.get());
    Polygon(c.s(), {{2, 2, 0.1f, 0, 0}, {14, 2, 0.1f, 1, 0}, {14, 14, 0.1f, 1, 1}, {2, 14, 0.1f, 0, 1}}, true);
    rt->End3D(c.s());
    EXPECT_EQ(c.Count(40), 256);
}

TEST_F(SoftFrameTest, PointAndRectangleRecordsTakePartInTheDepthOrder) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    Flat(c, 20);
    Square(c, 0, 0, 16, 16, 0.5f);
    const GFXRect front{2, 2, 5, 4};
    const GFXRect behind{8, 8, 12, 12};
    rt->FillRect(c.s(), &front, 0.9f, 60);
    rt->FillRect(c.s(), &behind, 0.1f, 61);
    const GFXPoint p1{14, 1};
    const GFXPoint p2{14, 3};
    rt->DrawPoint(c.s(), &p1, 0.9f, 62);
    rt->DrawPoint(c.s(), &p2, 0.1f, 63);
    EXPECT_EQ(c.Count(0), 256);
    rt->End3D(c.s());
    EXPECT_EQ(c.Count(60), 12);
    EXPECT_EQ(c.At(2, 2), 60);
    EXPECT_EQ(c.At(5, 4), 60);
    EXPECT_EQ(c.Count(61), 0);
    EXPECT_EQ(c.At(14, 1), 62);
    EXPECT_EQ(c.Count(62), 1);
    EXPECT_EQ(c.Count(63), 0);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 1u + 2u);  // the square, the front rectangle and point
}

// The records have no clipping of their own: a rectangle or point reaching
// past the surface wrote span words with columns out of range. They are held
// to the clip rectangle and the surface.
TEST_F(SoftFrameTest, RectangleAndPointRecordsAreClippedToTheSurface) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    const GFXRect huge{-40, -40, 100, 100};
    rt->FillRect(c.s(), &huge, 0.5f, 70);
    const GFXPoint outside[] = {{-1, 3}, {16, 3}, {3, -1}, {3, 16}, {5000, 5000}};
    for (const GFXPoint& p : outside) rt->DrawPoint(c.s(), &p, 0.9f, 71);
    rt->End3D(c.s());
    EXPECT_EQ(c.Count(70), 256);
    EXPECT_TRUE(c.GuardsIntact()) << "the spare rows before and after, and the row padding";

    // With clipping on, the clip rectangle bounds them.
    c.s()->clipRect = GFXRect{4, 4, 7, 7};
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    rt->FillRect(c.s(), &huge, 0.5f, 72);
    const GFXPoint in{5, 5}, out{9, 9};
    rt->DrawPoint(c.s(), &in, 0.9f, 73);
    rt->DrawPoint(c.s(), &out, 0.9f, 73);
    rt->End3D(c.s());
    EXPECT_EQ(c.Count(72), 15);
    EXPECT_EQ(c.At(5, 5), 73);
    EXPECT_EQ(c.Count(73), 1);
}

TEST_F(SoftFrameTest, LineBatchDrawsPointRecordsAlongTheLine) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    AddVertices(c.s(), {{1, 1, 0.5f}, {9, 5, 0.5f}}, false, false);
    SoftFlushLineBatch(c.s(), 80);
    EXPECT_EQ(gPolygonVertices.count, 0u);
    rt->End3D(c.s());
    // n = 8 + 1 steps of (8/9, 4/9), then the end point.
    const GFXPoint expected[] = {{1, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}};
    i32 distinct = 0;
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(c.At(expected[i].x, expected[i].y), 80) << i;
        if (i == 0 || expected[i].x != expected[i - 1].x || expected[i].y != expected[i - 1].y) ++distinct;
    }
    EXPECT_EQ(c.Count(80), distinct);

    // Haze mode 32: each point's colour from the first set's haze table.
    c.Fill(0);
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    rt->SetHazeMode(c.s(), 32);
    AddVertices(c.s(), {{0, 8, 0.5f, 0, 0, 0, 0, 0, 0.0f}, {15, 8, 0.5f, 0, 0, 0, 0, 0, 1.0f}}, false, true);
    SoftFlushLineBatch(c.s(), 80);
    rt->End3D(c.s());
    const u8* H = shaded().hazeTable;
    EXPECT_EQ(c.At(0, 8), H[80]);
    EXPECT_EQ(c.At(15, 8), H[15 * 256 + 80]);
}

TEST_F(SoftFrameTest, RecordPoolsGrowAndEveryRecordIsDrawn) {
    Canvas c(100, 100, palette());
    GFXRasterTable* rt = c.rt();
    auto glass = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    rt->Begin3D(c.s());
    rt->SetDepthTest(c.s(), 1);
    Flat(c, 20);
    // 2500 opaque unit squares, then 250 translucent ones over the last row.
    for (int i = 0; i < 2500; ++i) {
        const f32 x = static_cast<f32>((i % 50) * 2), y = static_cast<f32>((i / 50) * 2);
        Square(c, x, y, x + 1, y + 1, 0.5f);
    }
    rt->SetTextureMode(c.s(), 1);
    rt->SetPerspectiveCorrection(c.s(), 1);
    rt->SetAlphaMode(c.s(), 3);
    rt->SetTexture(c.s(), glass.get());
    for (int i = 0; i < 250; ++i) {
        const f32 x = static_cast<f32>((i % 50) * 2 + 1), y = static_cast<f32>((i / 50) * 2 + 1);
        Polygon(c.s(), {{x, y, 0.9f, 0, 0}, {x + 1, y, 0.9f, 1, 0}, {x + 1, y + 1, 0.9f, 1, 1}, {x, y + 1, 0.9f, 0, 1}},
                true);
    }
    EXPECT_GE(gSoftOpaqueRecords.Capacity(), 3000u);
    EXPECT_GE(gSoftTranslucentRecords.Capacity(), 300u);
    EXPECT_GE(gEdgeScan.spanCapacity, (gSoftOpaqueRecords.Capacity() + gSoftTranslucentRecords.Capacity()) * 16);
    rt->End3D(c.s());
    EXPECT_EQ(gRenderStats.polygonsDrawn, 2750u);
    EXPECT_EQ(c.Count(20), 2500);
    EXPECT_EQ(c.At(98, 98), 20);
    EXPECT_EQ(c.At(1, 1), translucent().translucencyTable[150 * 256 + 0]);
}

TEST_F(SoftFrameTest, SpanArrayGrowsAfterAFrameThatOverflowedIt) {
    Canvas c(256, 256, palette());
    GFXRasterTable* rt = c.rt();
    const auto frame = [&]() {
        c.Fill(0);
        rt->Begin3D(c.s());
        rt->SetDepthTest(c.s(), 1);
        Flat(c, 20);
        // 256 columns of 256 rows: 18 blocks of 16 words each.
        for (int x = 0; x < 256; ++x) Square(c, static_cast<f32>(x), 0, static_cast<f32>(x + 1), 256, 0.5f);
        rt->End3D(c.s());
    };
    const u32 capacity = gEdgeScan.spanCapacity;
    ASSERT_LT(capacity, 256u * 18 * 16);
    frame();
    EXPECT_EQ(gEdgeScan.spanCapacity, capacity + EdgeScan::kSpanStep);
    EXPECT_LT(c.Count(20), 256 * 256);
    EXPECT_EQ(c.At(255, 255), 0);  // the rows after the overflow got no spans
    while (gEdgeScan.spanCapacity < 256u * 18 * 16) frame();
    frame();
    EXPECT_EQ(c.Count(20), 256 * 256);
}

u8 TileTexel(i32 x, i32 y) { return static_cast<u8>(30 + ((x ^ y) & 15)); }

void FillTile(GFXBitmap* target, u32, u32) {
    for (i32 y = 0; y < target->height; ++y)
        for (i32 x = 0; x < target->width; ++x) target->pixels[y * target->stride + x] = TileTexel(x, y);
    target->paletteIndex = 0;
}

void FillTileOfNoShadedSet(GFXBitmap* target, u32 key0, u32 key1) {
    FillTile(target, key0, key1);
    target->paletteIndex = 1;
}

TEST_F(SoftFrameTest, CacheTexturesAreBoundWithTheSurfacePaletteInBothPaths) {
    for (u32 sortMode : {0u, 1u}) {
        Canvas c(16, 16, palette());
        GFXRasterTable* rt = c.rt();
        LightMapRecord* light = rt->AllocLightMap(c.s(), 9);
        ASSERT_NE(light, nullptr);
        light->width = 3;
        light->height = 3;
        light->x = 0;
        light->y = 0;
        for (int i = 0; i < 9; ++i) light->Samples()[i] = 0xF000;
        rt->RegisterLightMap(c.s(), FillTile, 7, sortMode, 16, 16, 3, light);
        EXPECT_TRUE(rt->LookUpTexture(c.s(), 7, sortMode));
        EXPECT_EQ(rt->GetLightMap(c.s()), light);

        rt->Begin3D(c.s());
        rt->SetDepthTest(c.s(), sortMode);
        rt->SetShadeMode(c.s(), 1);
        rt->SetTextureMode(c.s(), 2);
        rt->SetPerspectiveCorrection(c.s(), 1);
        Polygon(c.s(), {{0, 0, 0.5f, 0, 0}, {16, 0, 0.5f, 1, 0}, {16, 16, 0.5f, 1, 1}, {0, 16, 0.5f, 0, 1}}, true);
        rt->End3D(c.s());
        // Full light: every texel at full brightness.
        for (i32 y = 0; y < 16; y += 5)
            for (i32 x = 0; x < 16; x += 3)
                EXPECT_EQ(c.At(x, y), shaded().shadeTable[15 * 256 + TileTexel(x, y)]) << x << "," << y << " " << sortMode;

        // A texture the cache cannot build (its set has no shade table) is
        // not drawn.
        c.Fill(0);
        rt->RegisterLightMap(c.s(), FillTileOfNoShadedSet, 8, sortMode, 16, 16, 3, nullptr);
        rt->Begin3D(c.s());
        rt->SetDepthTest(c.s(), sortMode);
        Polygon(c.s(), {{0, 0, 0.5f, 0, 0}, {16, 0, 0.5f, 1, 0}, {16, 16, 0.5f, 1, 1}, {0, 16, 0.5f, 0, 1}}, true);
        rt->End3D(c.s());
        EXPECT_EQ(c.Count(0), 256) << sortMode;

        rt->FlushTextureCache(c.s());
        EXPECT_FALSE(rt->LookUpTexture(c.s(), 7, sortMode));
    }
}

TEST_F(SoftFrameTest, CacheEntriesForwardTheirArguments) {
    Canvas c(16, 16, palette());
    GFXRasterTable* rt = c.rt();
    auto source = MakeTexture(32, 32, 0, [](i32 x, i32 y) { return 30 + ((x + y) & 7); });
    LightMapRecord* first = rt->AllocLightMap(c.s(), 25);
    LightMapRecord* second = rt->AllocLightMap(c.s(), 25);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rt->AllocLightMap(c.s(), 22001), nullptr);
    rt->RegisterTexture(c.s(), 16, 0xA, 0xB, 8, 4, 2, 2, first, source.get(), 0);
    ASSERT_TRUE(rt->LookUpTexture(c.s(), 0xA, 0xB));
    const SurfaceCacheEntry* e = gSurfaceCache.Current();
    EXPECT_EQ(e->width, 16);
    EXPECT_EQ(e->height, 8);
    EXPECT_EQ(e->xOffset, 4);
    EXPECT_EQ(e->yOffset, 2);
    EXPECT_EQ(e->lightShift, 2);
    EXPECT_EQ(e->source, source.get());
    EXPECT_EQ(rt->GetLightMap(c.s()), first);
    rt->ReplaceLightMap(c.s(), second);
    EXPECT_EQ(rt->GetLightMap(c.s()), second);
    EXPECT_EQ(e->lightShift, 2);
    auto other = MakeTexture(32, 32, 0, [](i32, i32) { return 40; });
    rt->RefreshTexture(c.s(), other.get());
    EXPECT_EQ(e->source, other.get());
    rt->SetCacheOption(c.s(), 1);
    EXPECT_EQ(e->detailLevel, 0);  // one level only

    rt->RegisterLightMap(c.s(), FillTile, 0xC, 0xD, 8, 8, 1, nullptr);
    rt->SetFillTextureSize(c.s(), 32);
    EXPECT_EQ(gSurfaceCache.Current()->width, 32);
    EXPECT_FALSE(rt->LookUpTexture(c.s(), 0xA, 0xC));
    rt->FlushTextureCache(c.s());
    EXPECT_FALSE(rt->LookUpTexture(c.s(), 0xA, 0xB));
}

}  // namespace
