// Polygon setup, the edge walker and the two other span drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/mathlib.h"
#include "gfx/software/sw_fixtures.h"

using namespace swtest;

namespace {

// Checks polygon setup, the edge walker, row filling and the packed span list by watching which
// spans reach the canvas. A test binds a canvas, loads the shared vertex list or the row limits,
// and runs a setup; where the spans themselves matter, it then puts a recorder or counter in place
// of the span routine before the walk. Everything meets in the global span state, so a canvas must
// stay alive while it is bound, and a replacement routine must go in after any installer has run.
// Expected pixels come from sets worked out by hand, from a second drawing of the same area, or
// from the recorded calls.
struct SpanCall {
    std::ptrdiff_t rowOffset;  // from the canvas's row 0
    i32 x;
    i32 count;
    i32 y;
};

std::vector<SpanCall> gCalls;
// Must point at row 0 of the bound canvas before RecordSpan runs, because a pointer difference has
// a meaning only within one buffer.
u8* gRow0 = nullptr;

// Draws nothing. Code in this unnamed namespace finds this function before the fixtures' one of
// the same name, which would pass the span on to an inner routine.
void RecordSpan(u8* row, i32 x, i32 count, i32 y) { gCalls.push_back({row - gRow0, x, count, y}); }

// Adds one to every pixel of the span: overlaps show as counts above 1.
void CountSpan(u8* row, i32 x, i32 count, i32) {
    for (i32 k = 0; k < count; ++k) ++row[x + k];
}

class RasterTest : public ::testing::Test {
protected:
    // The span state is global and outlives a test, so it is put back here. The colour must not be
    // 0, or solid fills would be invisible to Covered on a canvas filled with 0.
    void SetUp() override {
        gSpanState.colourIndex = 7;
        gSpanState.lookupTable = nullptr;
        gCalls.clear();
    }
};

// Counts a pixel as drawn when it is not 0, so it suits only canvases created with the default
// fill and drawings that write other values.
std::set<std::pair<i32, i32>> Covered(const Canvas& c) {
    std::set<std::pair<i32, i32>> out;
    for (i32 y = 0; y < c.height; ++y)
        for (i32 x = 0; x < c.width; ++x)
            if (c.Get(x, y) != 0) out.insert({x, y});
    return out;
}

TEST_F(RasterTest, ExampleTriangleCoversTheRowsAndColumnsOfTheCeilingRule) {
    Canvas canvas(16, 16);
    canvas.Bind();
    SetVertices({{0.5f, 0.5f}, {10.5f, 0.5f}, {0.5f, 10.5f}});
    ASSERT_EQ(DrawImmediate(0), 1);

    std::set<std::pair<i32, i32>> expected;
    // Rows 1 to 10 are walked; row r runs from ceil(0.5) = 1 to ceil(11 - r) - 1,
    // so row 1 is x 1..9 and row 10 is empty.
    for (i32 y = 1; y <= 10; ++y)
        for (i32 x = 1; x <= 10 - y; ++x) expected.insert({x, y});
    // Row 1 has 9 pixels, row 2 has 8 and so on down to 1 in row 9, 45 in all. Comparing whole
    // sets catches extra pixels as well as absent ones.
    EXPECT_EQ(Covered(canvas), expected);
    EXPECT_EQ(canvas.Get(1, 1), 7);
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST_F(RasterTest, RejectedAndEmptyPolygonsDrawNothing) {
    struct Case {
        const char* name;
        std::vector<Vertex> vertices;
        // 0 means that setup refused the polygon. The sliver gets 1: it is clockwise and has an
        // area, but no whole row lies between y 3.1 and 3.9, so it is the walker that finds
        // nothing to draw.
        i32 setupResult;
    };
    const std::vector<Case> cases = {
        {"anticlockwise", {{0.5f, 0.5f}, {0.5f, 10.5f}, {10.5f, 0.5f}}, 0},
        {"collinear", {{1.0f, 1.0f}, {5.0f, 5.0f}, {9.0f, 9.0f}}, 0},
        {"thinner than a row", {{0.2f, 3.1f}, {10.0f, 3.5f}, {5.0f, 3.9f}}, 1},
        {"anticlockwise quad", {{2.0f, 2.0f}, {2.0f, 8.0f}, {12.0f, 8.0f}, {12.0f, 2.0f}}, 0},
        {"two vertices", {{2.0f, 2.0f}, {12.0f, 8.0f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(16, 16);
        canvas.Bind();
        SetVertices(c.vertices);
        EXPECT_EQ(DrawImmediate(0), c.setupResult);
        EXPECT_TRUE(Covered(canvas).empty());
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST_F(RasterTest, ClockwiseQuadThroughThePolygonSetup) {
    Canvas canvas(16, 16);
    canvas.Bind();
    // With edges on whole coordinates, the left and top edges belong to the polygon and the right
    // and bottom ones do not: x 2 to 11 and y 2 to 7, 60 pixels. Neighbours sharing an edge
    // therefore do not overlap.
    SetVertices({{2.0f, 2.0f}, {12.0f, 2.0f}, {12.0f, 8.0f}, {2.0f, 8.0f}});
    ASSERT_EQ(DrawImmediate(0), 1);
    std::set<std::pair<i32, i32>> expected;
    for (i32 y = 2; y < 8; ++y)
        for (i32 x = 2; x < 12; ++x) expected.insert({x, y});
    EXPECT_EQ(Covered(canvas), expected);
}

TEST_F(RasterTest, WalkerHandsEachSpanItsRowAddressAndRowNumber) {
    Canvas canvas(32, 32);
    canvas.Bind();
    gRow0 = canvas.Row0();
    SetVertices({{4.0f, 3.0f}, {20.0f, 5.5f}, {9.0f, 12.25f}});
    // Setup is called directly, without an installer, so the recorder assigned next is the routine
    // that the walker calls.
    ASSERT_EQ(SetupPolygonFlat(&gSpanState.gradients), 1);
    gSpanState.spanRoutine = RecordSpan;
    RasterizePolygon();
    ASSERT_FALSE(gCalls.empty());
    i32 expectedRow = gCalls.front().y;
    EXPECT_EQ(expectedRow, 4);  // row 3 holds only the apex: no pixel
    for (const SpanCall& c : gCalls) {
        // The expected row goes up by one per call, so a skipped or repeated row fails here, as do
        // two spans in one row.
        EXPECT_EQ(c.y, expectedRow++);
        EXPECT_EQ(c.rowOffset, static_cast<std::ptrdiff_t>(c.y) * canvas.pitch);
        EXPECT_GT(c.count, 0);
    }
    // The lowest vertex is at y 12.25, so row 12 is the last whole row at or above it.
    EXPECT_EQ(gCalls.back().y, 12);
    // The destination of the state is row 0 again for the next polygon.
    EXPECT_EQ(gSpanState.destRow, canvas.Row0());
}

// Random convex fans around an inner point: every pixel is drawn at most once,
// and the fan covers exactly what the whole polygon covers.
TEST_F(RasterTest, SharedEdgesOfRandomFansAreDrawnOnceWithoutGaps) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    for (i32 trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const i32 n = 3 + static_cast<i32>(unit(rng) * 9);
        std::vector<f64> angles;
        // Draws the angles again until each gap between neighbours is below 0.9 pi. A gap of pi or
        // more would leave the middle of the ellipse outside the rim polygon.
        for (;;) {
            angles.clear();
            for (i32 i = 0; i < n; ++i) angles.push_back(unit(rng) * 2.0 * std::numbers::pi);
            std::sort(angles.begin(), angles.end());
            // The gap from the last angle round to the first, which the loop over neighbours does
            // not see.
            f64 widest = angles.front() + 2.0 * std::numbers::pi - angles.back();
            for (i32 i = 1; i < n; ++i) widest = std::max(widest, angles[i] - angles[i - 1]);
            if (widest < 0.9 * std::numbers::pi) break;
        }
        // Centres from 20 to 44 with radii from 2 to 20 keep the rim within 0 to 64, the size of
        // the canvas.
        const f32 cx = 20.0f + unit(rng) * 24.0f, cy = 20.0f + unit(rng) * 24.0f;
        const f32 rx = 2.0f + unit(rng) * 18.0f, ry = 2.0f + unit(rng) * 18.0f;
        std::vector<Vertex> rim;
        // Rising angles run clockwise on screen because y grows downwards. That is the winding
        // setup accepts.
        for (f64 a : angles) rim.push_back({cx + rx * static_cast<f32>(std::cos(a)), cy + ry * static_cast<f32>(std::sin(a))});
        const Vertex centre{cx + (unit(rng) - 0.5f) * rx * 0.3f, cy + (unit(rng) - 0.5f) * ry * 0.3f};

        Canvas fan(64, 64);
        fan.Bind();
        for (i32 i = 0; i < n; ++i) {
            // The modulo closes the fan: the last slice joins the last rim vertex to the first.
            SetVertices({centre, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % n)]});
            // A refused slice adds no pixels. If it should have covered some, the comparison with
            // the whole polygon below shows the gap.
            if (SetupPolygonFlat(&gSpanState.gradients) == 0) continue;
            gSpanState.spanRoutine = CountSpan;
            RasterizePolygon();
        }
        Canvas whole(64, 64);
        whole.Bind();
        SetVertices(rim);
        ASSERT_EQ(SetupPolygonFlat(&gSpanState.gradients), 1);
        gSpanState.spanRoutine = CountSpan;
        RasterizePolygon();

        i32 drawn = 0;
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) {
                // A pixel on an edge shared by two slices would count 2 if both drew it. The next
                // check finds those that neither drew.
                ASSERT_LE(fan.Get(x, y), 1) << x << "," << y;
                ASSERT_EQ(fan.Get(x, y), whole.Get(x, y)) << x << "," << y;
                drawn += fan.Get(x, y);
            }
        // Two empty canvases would also agree, so something must have been drawn.
        EXPECT_GT(drawn, 0);
        EXPECT_TRUE(fan.GuardsIntact());
    }
}

TEST_F(RasterTest, MoreThanAHundredVerticesRejectThePolygon) {
    Canvas canvas(64, 64);
    canvas.Bind();
    std::vector<Vertex> circle;
    for (i32 i = 0; i < 101; ++i) {
        const f64 a = 2.0 * std::numbers::pi * i / 101;
        circle.push_back({32.0f + 20.0f * static_cast<f32>(std::cos(a)), 32.0f + 20.0f * static_cast<f32>(std::sin(a))});
    }
    SetVertices(circle);
    // The list keeps the first hundred vertices and only raises its flag for the next one. Setup
    // has to look at the flag, since the count alone looks like a valid polygon.
    EXPECT_EQ(gPolygonVertices.count, 100u);
    EXPECT_TRUE(gPolygonVertices.overflowed);
    EXPECT_EQ(DrawImmediate(0), 0);
    EXPECT_EQ(DrawImmediate(6), 0);
    // Walks straight after the refusals, which DrawImmediate never does, to show that a refused
    // setup leaves no edges behind to draw.
    gSpanState.spanRoutine = CountSpan;
    RasterizePolygon();
    EXPECT_TRUE(Covered(canvas).empty());

    // The first hundred alone draw.
    circle.resize(100);
    // SetVertices clears the list first, and that also has to lower the overflow flag.
    SetVertices(circle);
    EXPECT_FALSE(gPolygonVertices.overflowed);
    EXPECT_EQ(DrawImmediate(0), 1);
    EXPECT_FALSE(Covered(canvas).empty());
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST_F(RasterTest, SetupTablesByModeIndex) {
    const SetupRoutine triangles[16] = {
        SetupPolygonFlat, SetupTriangleShaded, SetupTriangleAffine, SetupTriangleShadedAffine,
        SetupNothing, SetupNothing, SetupTrianglePerspective, SetupTriangleShadedPerspective,
        SetupTriangleHazed, SetupNothing, SetupTriangleHazedAffine, SetupNothing,
        SetupNothing, SetupNothing, SetupTriangleHazedPerspective, SetupNothing,
    };
    for (u32 i = 0; i < 16; ++i) {
        EXPECT_EQ(TriangleSetupFor(i), triangles[i]) << i;
        // The bit for keyed textures, 0x40, must not change which setup is chosen.
        EXPECT_EQ(TriangleSetupFor(i + 0x40), triangles[i]) << i;
        // Polygons with other than three vertices have a real setup only for modes 0 and 6.
        const SetupRoutine polygon = i == 0 ? SetupPolygonFlat : i == 6 ? SetupPolygonPerspective : SetupNothing;
        EXPECT_EQ(PolygonSetupFor(i), polygon) << i;
    }
    // The result is -1 and not 0, so DrawImmediate does not take it for a refusal and still goes
    // on to the installer and the walker.
    EXPECT_EQ(SetupNothing(&gSpanState.gradients), -1);
}

f64 At(const GradientTriple& g, f64 x, f64 y) { return g.dx * x + g.dy * y + g.origin; }

// Each plane passes through the vertex values times the scale; the polygon
// setup (Newell) and the triangle setup agree on a triangle.
TEST_F(RasterTest, GradientsReproduceTheVertexValues) {
    SetShadeLevels(16);
    // 16 * 65536 - 256 is 1048320, so full brightness shifted down by 16 bits gives row 15, the
    // last of 16, and not row 16.
    const f64 scale = 16 * 65536 - 256;
    // The vertices are pure red, pure green and pure blue, so the intensity at each is exactly one
    // of the weights below and a swapped weight shows up.
    const std::vector<Vertex> tri = {
        {3.0f, 2.0f, 0.5f, 0.1f, 0.2f, 1.0f, 0.0f, 0.0f, 0.25f},
        {40.0f, 9.0f, 0.25f, 0.9f, 0.3f, 0.0f, 1.0f, 0.0f, 0.5f},
        {12.0f, 30.0f, 0.75f, 0.4f, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    SetVertices(tri);
    const f64 weights[3] = {0.22, 0.67, 0.11};

    SpanGradients g{};
    ASSERT_EQ(SetupTriangleShadedPerspective(&g), 1);
    for (std::size_t i = 0; i < 3; ++i) {
        const Vertex& v = tri[i];
        EXPECT_NEAR(At(g.z, v.x, v.y), v.z, 1e-9);
        // The perspective setup interpolates u times z, which is linear on screen; dividing by the
        // interpolated z gives u back. The affine setup checked further down keeps plain u.
        EXPECT_NEAR(At(g.u, v.x, v.y), 65536.0 * v.u * v.z, 1e-6);
        EXPECT_NEAR(At(g.v, v.x, v.y), 65536.0 * v.v * v.z, 1e-6);
        EXPECT_NEAR(At(g.shade, v.x, v.y), weights[i] * scale, 1e-3);
    }
    ASSERT_EQ(SetupTriangleHazedAffine(&g), 1);
    for (const Vertex& v : tri) {
        EXPECT_NEAR(At(g.u, v.x, v.y), 65536.0 * v.u, 1e-6);
        EXPECT_NEAR(At(g.shade, v.x, v.y), v.haze * scale, 1e-3);
    }
    SpanGradients t{}, p{};
    ASSERT_EQ(SetupTrianglePerspective(&t), 1);
    ASSERT_EQ(SetupPolygonPerspective(&p), 1);
    using Pair = std::array<const GradientTriple*, 2>;
    for (const Pair& pair : {Pair{&t.z, &p.z}, Pair{&t.u, &p.u}, Pair{&t.v, &p.v}}) {
        // The tolerance grows with the value but never falls below 1e-9, so gradients near zero
        // can be compared too. The origin gets more room because it gathers the rounding of both
        // slopes.
        EXPECT_NEAR(pair[0]->dx, pair[1]->dx, 1e-9 * (1 + std::abs(pair[0]->dx)));
        EXPECT_NEAR(pair[0]->dy, pair[1]->dy, 1e-9 * (1 + std::abs(pair[0]->dy)));
        EXPECT_NEAR(pair[0]->origin, pair[1]->origin, 1e-7 * (1 + std::abs(pair[0]->origin)));
    }
}

TEST_F(RasterTest, VertexColoursOutsideTheUnitRangeAreClampedInSetup) {
    SetShadeLevels(16);
    const f64 scale = 16 * 65536 - 256;
    struct Case {
        f32 red, green, blue, haze;
        f64 shade;  // I from colour, before scaling
        f64 hazeShade;
    };
    // In the first case red 2 becomes 1, green -1 becomes 0 and blue stays 0.5, giving 0.22 +
    // 0.055 = 0.275; haze 1.5 becomes 1.
    const Case cases[] = {
        {2.0f, -1.0f, 0.5f, 1.5f, 0.22 + 0.11 * 0.5, 1.0},
        {-3.0f, 4.0f, -0.5f, -0.25f, 0.67, 0.0},
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        // All vertices get the same colour and the first lies at (0, 0), so the plane is level and
        // its origin is the shade itself.
        std::vector<Vertex> tri = {{0, 0}, {10, 0}, {0, 10}};
        for (Vertex& v : tri) {
            v.red = c.red;
            v.green = c.green;
            v.blue = c.blue;
            v.haze = c.haze;
        }
        SetVertices(tri);
        SpanGradients g{};
        ASSERT_EQ(SetupTriangleShaded(&g), 1);
        EXPECT_NEAR(g.shade.origin, c.shade * scale, 1e-3);
        EXPECT_NEAR(g.shade.dx, 0.0, 1e-6);
        ASSERT_EQ(SetupTriangleHazed(&g), 1);
        EXPECT_NEAR(g.shade.origin, c.hazeShade * scale, 1e-3);
    }
}

TEST_F(RasterTest, SetupAndWalkerLeaveConversionRoundingDown) {
    Canvas canvas(16, 16);
    canvas.Bind();
    SetVertices({{0.5f, 0.5f}, {10.5f, 0.5f}, {0.5f, 10.5f}});
    for (SetupRoutine setup : {SetupPolygonFlat, SetupTriangleAffine, SetupPolygonPerspective}) {
        // Another rounding is set before every call, so that finding Down afterwards proves this
        // setup set it, not the one before.
        SetConversionRounding(ConversionRounding::Nearest);
        setup(&gSpanState.gradients);
        EXPECT_EQ(GetConversionRounding(), ConversionRounding::Down);
    }
    SetConversionRounding(ConversionRounding::TowardZero);
    // Its own span routine: the one an earlier case left may read a texture
    // that is gone.
    gSpanState.spanRoutine = CountSpan;
    RasterizePolygon();
    EXPECT_EQ(GetConversionRounding(), ConversionRounding::Down);
    SetConversionRounding(ConversionRounding::Nearest);
}

TEST_F(RasterTest, FillSpanRowsCallsEachRowFromCurrentToEnd) {
    Canvas canvas(16, 16);
    canvas.Bind();
    gRow0 = canvas.Row0();
    gSpanState.spanRoutine = RecordSpan;
    gSpanState.currentRow = 3;
    // The end row is exclusive: 3 to 6 gives rows 3, 4 and 5.
    gSpanState.endRow = 6;
    FillSpanRows(2, 4);
    ASSERT_EQ(gCalls.size(), 3u);
    for (i32 i = 0; i < 3; ++i) {
        EXPECT_EQ(gCalls[static_cast<std::size_t>(i)].y, 3 + i);
        EXPECT_EQ(gCalls[static_cast<std::size_t>(i)].rowOffset, (3 + i) * canvas.pitch);
        EXPECT_EQ(gCalls[static_cast<std::size_t>(i)].x, 2);
        EXPECT_EQ(gCalls[static_cast<std::size_t>(i)].count, 4);
    }
    gCalls.clear();
    FillSpanRows(2, 0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gSpanState.destRow, canvas.Row0());
}

// Packs a span as the list holds it: count in the low 11 bits, x in the next 11, row in the top
// 10. Row 1, x 1, count 2 gives 4194304 + 2048 + 2 = 4196354. Values too large for their field
// would spill into the next.
u32 SpanWord(u32 row, u32 x, u32 count) { return row << 22 | x << 11 | count; }

TEST_F(RasterTest, DrawSpanListFollowsBlockLinksAndStopsAtTheEnd) {
    Canvas canvas(16, 64);
    canvas.Bind();
    gRow0 = canvas.Row0();
    gSpanState.spanRoutine = RecordSpan;

    // Spans 0..14 in the block at 32, its link to the block at 0, spans 15..19 there.
    std::vector<u32> list(48, 0xFFFFFFFFu);
    for (u32 i = 0; i < 15; ++i) list[32 + i] = SpanWord(i, i % 7, 1 + i % 5);
    // Slot 47 is the last of the 16-word block that starts at 32. It holds the index of the next
    // block, here 0, and not a span.
    list[47] = 0;
    for (u32 i = 15; i < 20; ++i) list[i - 15] = SpanWord(i, 3, 2);

    // The end, 5, is lower than the start, 32, because the link leads back to the front of the
    // list. A walk that ran while the index is below the end would draw nothing.
    DrawSpanList(list.data(), 32, 5);
    ASSERT_EQ(gCalls.size(), 20u);
    for (u32 i = 0; i < 20; ++i) {
        const SpanCall& c = gCalls[i];
        EXPECT_EQ(c.y, static_cast<i32>(i));
        EXPECT_EQ(c.rowOffset, static_cast<std::ptrdiff_t>(i) * canvas.pitch);
        EXPECT_EQ(c.x, i < 15 ? static_cast<i32>(i % 7) : 3);
        EXPECT_EQ(c.count, i < 15 ? static_cast<i32>(1 + i % 5) : 2);
    }

    // An end on the link slot stops there without following the link.
    gCalls.clear();
    DrawSpanList(list.data(), 32, 47);
    EXPECT_EQ(gCalls.size(), 15u);

    // An empty range draws nothing.
    gCalls.clear();
    DrawSpanList(list.data(), 40, 40);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gSpanState.destRow, canvas.Row0());
}

}  // namespace
