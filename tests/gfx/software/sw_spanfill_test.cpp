// The span fill families: the fill table, pixel rules per member, the affine
// and perspective texel stepping, keyed, blended and wrapped textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gfx/software/sw_fixtures.h"

using namespace swtest;

namespace {

// Setup, install and walk as DrawImmediate, recording every span.
i32 DrawRecorded(u32 mode) {
    // Chooses by vertex count as DrawImmediate does, so that recorded drawings take the same path.
    const SetupRoutine setup = gPolygonVertices.count == 3 ? TriangleSetupFor(mode) : PolygonSetupFor(mode);
    const i32 result = setup(&gSpanState.gradients);
    // Returns before the installer, so nothing is recorded. Callers with random triangles take 0
    // as the wrong winding, swap two vertices and draw again.
    if (result == 0) return 0;
    FillInstallerFor(mode)();
    // Has to stand between the installer and the walker: the installer sets the span routine and
    // would overwrite the recorder, and the recorder needs that routine to pass spans on to.
    RecordSpans();
    RasterizePolygon();
    return result;
}

// Owns the tables and the texture that the global span state points to, and binds them again for
// each test. The shade table has 16 rows, which matches the shade levels set in SetUp.
class SpanFillTest : public ::testing::Test {
protected:
    SpanFillTest() : shade(MakeShadeTable(16)), blend(MakeBlendTable()), texture(64, 64) {
        // Texels run from 1 to 251 and are never 0, so keyed members draw every pixel of this
        // texture. Tests of transparency bring their own.
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) texture.At(x, y) = static_cast<u8>(1 + (x * 7 + y * 13) % 251);
    }
    void SetUp() override {
        gRecordedSpans.clear();
        SetShadeLevels(16);
        gSpanState.colourIndex = 0x2A;
        // The state holds a bare pointer into this fixture's vector. Tests that need the blend
        // table or a flat row must change it themselves before drawing.
        gSpanState.lookupTable = shade.data();
        texture.Bind();
    }

    std::vector<u8> shade;
    std::vector<u8> blend;
    Texture texture;
};

// ---------------------------------------------------------------------------
// Fill table

TEST_F(SpanFillTest, FillTableHoldsTheMembersAtTheirIndexes) {
    struct Entry {
        // Indexes that share one member, such as 1, 8 and 24 for the shaded colour.
        std::vector<u32> indexes;
        FillInstaller member;
    };
    const std::vector<Entry> table = {
        {{0, 64}, FillSpanSolid},
        {{16}, FillSpanSolidFlat},
        {{1, 8, 24}, FillSpanShadedColour},
        {{32}, FillSpanTranslucentColour},
        {{2}, FillSpanAffine},
        {{66}, FillSpanAffineKeyed},
        {{18}, FillSpanAffineFlat},
        {{82}, FillSpanAffineFlatKeyed},
        {{3, 10}, FillSpanAffineShaded},
        {{67, 74}, FillSpanAffineShadedKeyed},
        {{34, 50}, FillSpanAffineTranslucent},
        {{6}, FillSpanPerspective},
        {{22}, FillSpanPerspectiveFlat},
        {{38, 54}, FillSpanPerspectiveTranslucent},
        {{7, 14}, FillSpanPerspectiveShaded},
        {{71, 78}, FillSpanPerspectiveShadedKeyed},
        {{86}, FillSpanPerspectiveFlatKeyed},
        {{134}, FillSpanPerspectiveWrap},
        {{70, 198}, FillSpanPerspectiveWrapKeyed},
        {{150}, FillSpanPerspectiveWrapFlat},
        {{214}, FillSpanPerspectiveWrapFlatKeyed},
    };
    // Starts with the empty member everywhere, so the loop below also proves that no index outside
    // the table has a fill.
    std::vector<FillInstaller> expected(256, FillSpanEmpty);
    for (const Entry& e : table)
        for (u32 i : e.indexes) expected[i] = e.member;
    for (u32 i = 0; i < 256; ++i) EXPECT_EQ(FillInstallerFor(i), expected[i]) << i;

    // An index without a member draws nothing, whatever routine was current.
    Canvas canvas(16, 16, 5);
    canvas.Bind();
    // Installs a routine that would draw, so that the check after the next line proves the empty
    // member replaced it.
    FillSpanSolid();
    FillInstallerFor(35)();
    EXPECT_EQ(gSpanState.spanRoutine, SpanNothing);
    SetVertices({{0.5f, 0.5f}, {10.5f, 0.5f}, {0.5f, 10.5f}});
    // The result is still 1, because setup accepts the triangle; only the fill is empty. The
    // canvas keeps its 5s.
    EXPECT_EQ(DrawImmediate(35), 1);
    EXPECT_EQ(canvas.Pixels(), std::vector<u8>(256, 5));
}

TEST_F(SpanFillTest, PerspectiveTables) {
    const PerspectiveTables& t = GetPerspectiveTables();
    // Entry 0 holds 1 because 1/0 is not finite. A piece of a single pixel has 0 steps, so the
    // index can occur.
    EXPECT_EQ(t.reciprocal[0][0], 1.0f);
    EXPECT_EQ(t.reciprocal[0][1], 1.0f);
    for (i32 n = 1; n < PerspectiveTables::kReciprocals; ++n) {
        EXPECT_EQ(t.reciprocal[n][0], static_cast<f32>(n));
        EXPECT_EQ(t.reciprocal[n][1], 1.0f / static_cast<f32>(n));
    }
    EXPECT_EQ(t.pieceLength, 24);
    // The distance from a column to the next multiple of 24, with a full 24 on the multiple
    // itself: column 46 gives 2, column 48 gives 24.
    for (i32 x = 0; x < PerspectiveTables::kColumns; ++x) EXPECT_EQ(t.piece[x], 24 - x % 24) << x;
}

// ---------------------------------------------------------------------------
// Every member writes inside its span only.

TEST_F(SpanFillTest, EveryMemberWritesOnlyTheSpanPixels) {
    // Holds each member of the fill table except the empty one. A new member has to be added here
    // as well to be covered.
    const FillInstaller members[] = {
        FillSpanSolid, FillSpanSolidFlat, FillSpanShadedColour, FillSpanTranslucentColour,
        FillSpanAffine, FillSpanAffineKeyed, FillSpanAffineFlat, FillSpanAffineFlatKeyed,
        FillSpanAffineShaded, FillSpanAffineShadedKeyed, FillSpanAffineTranslucent,
        FillSpanPerspective, FillSpanPerspectiveFlat, FillSpanPerspectiveTranslucent,
        FillSpanPerspectiveShaded, FillSpanPerspectiveShadedKeyed, FillSpanPerspectiveFlatKeyed,
        FillSpanPerspectiveWrap, FillSpanPerspectiveWrapKeyed, FillSpanPerspectiveWrapFlat,
        FillSpanPerspectiveWrapFlatKeyed,
    };
    for (std::size_t m = 0; m < std::size(members); ++m) {
        for (i32 x = 0; x < 8; ++x) {
            // Counts 1 to 8, then 21, 34, 47 and 60, so the longer spans are split into several
            // perspective pieces.
            for (i32 count = 1; count <= 60; count += (count < 8 ? 1 : 13)) {
                SCOPED_TRACE(testing::Message() << "member " << m << " x " << x << " count " << count);
                // A plane that stays inside the texture and the shade table
                // across the span.
                gSpanState.gradients.z = {0.001, 0.0, 0.5};
                // The planes are written again before each install because textured members scale
                // u and v in place by the texture size; a second install on the same values would
                // scale them twice.
                gSpanState.gradients.u = {0.005 * 65536 * 0.5, 0.0, 0.1 * 65536 * 0.5};
                gSpanState.gradients.v = {0.002 * 65536 * 0.5, 0.0, 0.2 * 65536 * 0.5};
                // Starts at row 3 and gains 2000 a pixel. At x 70, the furthest pixel, that is
                // about 2.1 rows more, well inside the 16.
                gSpanState.gradients.shade = {2000.0, 0.0, 65536.0 * 3};
                // Translucent members look up a source and a destination byte and need all 65536
                // entries. The shade table has only 4096, so they would read past its end.
                gSpanState.lookupTable = (members[m] == FillSpanTranslucentColour ||
                                          members[m] == FillSpanAffineTranslucent ||
                                          members[m] == FillSpanPerspectiveTranslucent)
                                             ? blend.data()
                                             : shade.data();
                texture.Bind();
                members[m]();
                // The longest span ends before byte 71, which leaves at least 9 guard bytes behind
                // it and 4 in front.
                std::vector<u8> row(80, kGuard);
                gSpanState.spanRoutine(row.data(), x + 4, count, 0);
                for (i32 i = 0; i < 80; ++i) {
                    if (i < x + 4 || i >= x + 4 + count) {
                        ASSERT_EQ(row[static_cast<std::size_t>(i)], kGuard) << i;
                    }
                }
            }
        }
    }
}

TEST_F(SpanFillTest, SolidShadedAndTranslucentColour) {
    Canvas canvas(40, 4);
    canvas.Bind();
    for (i32 x = 0; x < 40; ++x) canvas.At(x, 1) = static_cast<u8>(x * 3);

    FillSpanSolid();
    gSpanState.spanRoutine(canvas.Row0(), 3, 30, 0);
    for (i32 x = 0; x < 40; ++x) EXPECT_EQ(canvas.Get(x, 0), (x >= 3 && x < 33) ? 0x2A : 0) << x;

    // I = floor(dI/dx x + dI/dy row + I0), step floor(dI/dx).
    gSpanState.gradients.shade = {65536.0 * 0.4 + 0.75, 1000.5, 1234.25};
    FillSpanShadedColour();
    // 65536 * 0.4 + 0.75 is 26215.15, so the step is 26215.
    EXPECT_EQ(gSpanState.shadeStep, static_cast<i32>(std::floor(65536.0 * 0.4 + 0.75)));
    EXPECT_EQ(gSpanState.maxShadeRow, 15);
    // The address chooses the row that is written, while the last argument goes into the shade
    // plane. Both must name row 2.
    gSpanState.spanRoutine(canvas.Row0() + 2 * canvas.pitch, 2, 30, 2);
    // Floors once, after the whole sum: 52430.3 + 2001 + 1234.25 = 55665.55 gives 55665. Flooring
    // each term first could land one lower.
    const i64 start = static_cast<i64>(std::floor((65536.0 * 0.4 + 0.75) * 2 + 1000.5 * 2 + 1234.25));
    for (i32 k = 0; k < 30; ++k) {
        const i64 I = start + static_cast<i64>(k) * gSpanState.shadeStep;
        const i64 row = std::min<i64>(I >> 16, 15);
        EXPECT_EQ(canvas.Get(2 + k, 2), shade[static_cast<std::size_t>(row * 256 + 0x2A)]) << k;
    }

    gSpanState.lookupTable = blend.data();
    FillSpanTranslucentColour();
    gSpanState.spanRoutine(canvas.Row0() + canvas.pitch, 5, 20, 1);
    for (i32 x = 0; x < 40; ++x) {
        const u8 old = static_cast<u8>(x * 3);
        // The source colour chooses the row of the table and the old pixel the column, so the
        // expected value needs the pixel as it was before the draw.
        EXPECT_EQ(canvas.Get(x, 1), (x >= 5 && x < 25) ? blend[0x2A * 256 + old] : old) << x;
    }
    EXPECT_TRUE(canvas.GuardsIntact());
}

// Shade rows outside the table (from rounding at polygon edges or extreme
// gradients) are held to its first and last rows; the table is exactly 16
// rows long, so a read past it trips the address sanitizer.
TEST_F(SpanFillTest, ShadeRowsAreHeldToTheTable) {
    struct Case {
        FillInstaller member;
        f64 origin;
        f64 step;
        i32 expectedRow;  // for every pixel
    };
    // Each case starts outside the table and steps no closer to it. -3 shifts down to row -1 and
    // is held to 0, while 65536 * 40 is row 40 and is held to 15.
    const Case cases[] = {
        {FillSpanShadedColour, -3.0, -70000.0, 0},
        {FillSpanShadedColour, 65536.0 * 40, 5000.0, 15},
        {FillSpanAffineShaded, -1.0, -1.0, 0},
        {FillSpanAffineShaded, 65536.0 * 300, 0.0, 15},
        {FillSpanPerspectiveShaded, -65536.0 * 2, -9000.0, 0},
        {FillSpanPerspectiveShadedKeyed, 65536.0 * 17, 100.0, 15},
    };
    for (const Case& c : cases) {
        // Level planes with z 1 give every pixel the same texel: a quarter of 64 is column 16,
        // half of 64 is row 32.
        gSpanState.gradients.z = {0.0, 0.0, 1.0};
        gSpanState.gradients.u = {0.0, 0.0, 65536.0 * 0.25};
        gSpanState.gradients.v = {0.0, 0.0, 65536.0 * 0.5};
        gSpanState.gradients.shade = {c.step, 0.0, c.origin};
        texture.Bind();
        c.member();
        std::vector<u8> row(64, 0);
        gSpanState.spanRoutine(row.data(), 0, 60, 0);
        // This texel is 1 + (112 + 416) % 251 = 27. It is not 0, so the keyed member draws it too.
        const u8 texel = texture.At(16, 32);
        const u32 colour = (c.member == FillSpanShadedColour) ? 0x2A : texel;
        for (i32 k = 0; k < 60; ++k)
            ASSERT_EQ(row[static_cast<std::size_t>(k)], shade[static_cast<std::size_t>(c.expectedRow * 256) + colour]) << k;
    }

    // Through setup: vertex colours far outside 0..1 give the brightest and
    // darkest rows.
    Canvas canvas(32, 32);
    canvas.Bind();
    for (f32 level : {5.0f, -5.0f}) {
        std::vector<Vertex> tri = {{1, 1}, {30, 2}, {3, 29}};
        for (Vertex& v : tri) v.red = v.green = v.blue = level;
        SetVertices(tri);
        gSpanState.lookupTable = shade.data();
        ASSERT_EQ(DrawImmediate(1), 1);
        // Setup holds the colours to 0 and 1, which scale to shades 0 and 1048320, so rows 0 and
        // 15.
        const i32 row = level > 0 ? 15 : 0;
        EXPECT_EQ(canvas.Get(5, 5), shade[static_cast<std::size_t>(row * 256 + 0x2A)]);
    }
}

// ---------------------------------------------------------------------------
// Affine mapping against a model written from the rules

struct ModelPlane {
    f64 dx, dy, origin;
};

// Fits the plane through three vertex values by cross products, scaled by s. For (0,0), (10,0),
// (0,10) with values 0, 10, 0 the area term is 100, giving dx 1, dy 0 and origin 0. The area must
// not be 0, so it is called only for triangles that setup has accepted.
ModelPlane ModelGradient(const std::vector<Vertex>& t, f64 a0, f64 a1, f64 a2, f64 s) {
    const f64 x0 = t[0].x, y0 = t[0].y, x1 = t[1].x, y1 = t[1].y, x2 = t[2].x, y2 = t[2].y;
    const f64 area = (x2 - x1) * (y0 - y1) - (x0 - x1) * (y2 - y1);
    const f64 f = -1.0 / area;
    ModelPlane p;
    p.dx = f * s * ((a0 - a1) * (y2 - y1) - (a2 - a1) * (y0 - y1));
    p.dy = f * s * ((a2 - a1) * (x0 - x1) - (a0 - a1) * (x2 - x1));
    p.origin = s * a0 - p.dx * x0 - p.dy * y0;
    return p;
}

// Keeps the scaling by texture size apart from the plane fit, as setup and installer do. The
// factor used here, 64, is a power of two and adds no rounding.
ModelPlane Scaled(ModelPlane p, f64 s) { return {p.dx * s, p.dy * s, p.origin * s}; }

TEST_F(SpanFillTest, AffineResultEqualsANaiveModel) {
    std::mt19937 rng(777);
    // Texture coordinates stay 0.02 away from both edges, so the floored steps cannot carry an
    // index out of the texture.
    std::uniform_real_distribution<f32> pos(0.0f, 60.0f), coord(0.02f, 0.98f), level(0.0f, 1.0f);
    const u32 modes[] = {2, 3, 18, 34, 66, 67, 82};
    i32 checked = 0;
    for (i32 trial = 0; trial < 120; ++trial) {
        const u32 mode = modes[trial % std::size(modes)];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << mode);
        std::vector<Vertex> tri(3);
        for (Vertex& v : tri) {
            v.x = pos(rng);
            v.y = pos(rng);
            v.u = coord(rng);
            v.v = coord(rng);
            v.red = v.green = v.blue = level(rng);
        }
        Canvas canvas(64, 64);
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) canvas.At(x, y) = static_cast<u8>(x ^ y);
        // The copy keeps the old pixels, which the model needs for blending and for everything no
        // span touches.
        const Canvas before = canvas;
        canvas.Bind();
        // Keyed modes see zeros in a quarter of the texels.
        Texture tex(64, 64);
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) tex.At(x, y) = ((x + y) % 4 == 0) ? 0 : static_cast<u8>(1 + (x * 5 + y * 3) % 200);
        tex.Bind();
        // In these modes bit 16 selects the flat row, 32 blending, 64 transparency and 1 shading.
        const bool flat = (mode & 16) != 0, translucent = (mode & 32) != 0, keyed = (mode & 64) != 0;
        const bool shaded = (mode & 1) != 0;
        std::vector<u8> flatRow(256);
        for (i32 i = 0; i < 256; ++i) flatRow[static_cast<std::size_t>(i)] = static_cast<u8>(255 - i);
        // One pointer serves three layouts: 256 by 256 for blending, a single row of 256 for flat,
        // and 16 rows for shading. It has to suit the mode before the draw.
        gSpanState.lookupTable = translucent ? blend.data() : flat ? flatRow.data() : shade.data();
        SetVertices(tri);
        gRecordedSpans.clear();
        if (DrawRecorded(mode) == 0) {
            // Swaps the vertices in tri itself, so the model below works from the same order as
            // the accepted setup.
            std::swap(tri[1], tri[2]);
            SetVertices(tri);
            ASSERT_EQ(DrawRecorded(mode), 1);
        }

        const ModelPlane u = Scaled(ModelGradient(tri, tri[0].u, tri[1].u, tri[2].u, 65536.0), 64);
        const ModelPlane v = Scaled(ModelGradient(tri, tri[0].v, tri[1].v, tri[2].v, 65536.0), 64);
        const f64 scale = 16 * 65536 - 256;
        const auto I = [](const Vertex& c) { return 0.22 * c.red + 0.67 * c.green + 0.11 * c.blue; };
        const ModelPlane s = ModelGradient(tri, I(tri[0]), I(tri[1]), I(tri[2]), scale);
        // The per-pixel steps are floored once for the whole triangle, as integers; flooring an
        // exact value at each pixel would give other texels on long spans.
        const i64 du = static_cast<i64>(std::floor(u.dx)), dv = static_cast<i64>(std::floor(v.dx));
        const i64 dI = static_cast<i64>(std::floor(s.dx));

        std::vector<u8> expected = before.Pixels();
        for (const RecordedSpan& sp : gRecordedSpans) {
            // The start is worked out afresh for each span from its x and row, so no error builds
            // up from one row to the next.
            const i64 u0 = static_cast<i64>(std::floor(u.dx * sp.x + u.dy * sp.y + u.origin));
            const i64 v0 = static_cast<i64>(std::floor(v.dx * sp.x + v.dy * sp.y + v.origin));
            const i64 I0 = static_cast<i64>(std::floor(s.dx * sp.x + s.dy * sp.y + s.origin));
            for (i32 k = 0; k < sp.count; ++k) {
                const i64 uk = u0 + k * du, vk = v0 + k * dv, Ik = I0 + k * dI;
                const u8 texel = tex.Texels()[(vk >> 16) * 64 + (uk >> 16)];
                // A reference, so that the blend below reads the old pixel before it is replaced.
                u8& px = expected[static_cast<std::size_t>(sp.y * 64 + sp.x + k)];
                // The test is on the texel and comes before any lookup, since a table can turn 0
                // into a visible colour.
                if (keyed && texel == 0) continue;
                if (translucent) {
                    px = blend[static_cast<std::size_t>(texel * 256 + px)];
                } else if (flat) {
                    px = flatRow[texel];
                } else if (shaded) {
                    px = shade[static_cast<std::size_t>(std::clamp<i64>(Ik >> 16, 0, 15) * 256 + texel)];
                } else {
                    px = texel;
                }
                ++checked;
            }
        }
        // Compares the whole canvas, so pixels outside the recorded spans must still hold the
        // background.
        ASSERT_EQ(canvas.Pixels(), expected);
        ASSERT_TRUE(canvas.GuardsIntact());
    }
    // Many small triangles could pass with hardly a pixel compared; this keeps the test from
    // becoming hollow.
    EXPECT_GT(checked, 10000);
}

// ---------------------------------------------------------------------------
// Perspective pieces and exactness

TEST_F(SpanFillTest, PerspectivePiecesOfASpan) {
    using P = PerspectiveStepper::Piece;
    struct Case {
        i32 x, count;
        std::vector<P> pieces;
    };
    // From x 46 the next multiple of 24 is only 2 pixels away, so those join the following 24 to
    // make 26; then come 24 and 5. At x 20 the distance is 4, which is enough for a piece of its
    // own. A span of 24 or less is never split, even across a multiple. The last piece has one
    // step fewer than its length, because it ends on the last pixel and not on the start of a next
    // piece.
    const std::vector<Case> cases = {
        {46, 55, {{26, 26, false}, {24, 24, false}, {5, 4, true}}},
        {0, 24, {{24, 23, true}}},
        {13, 24, {{24, 23, true}}},
        {0, 25, {{24, 24, false}, {1, 0, true}}},
        {22, 26, {{26, 25, true}}},
        {22, 30, {{26, 26, false}, {4, 3, true}}},
        {23, 100, {{25, 25, false}, {24, 24, false}, {24, 24, false}, {24, 24, false}, {3, 2, true}}},
        {20, 40, {{4, 4, false}, {24, 24, false}, {12, 11, true}}},
        {5, 1, {{1, 0, true}}},
        {1300, 40, {{20, 20, false}, {20, 19, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " + " << c.count);
        PerspectiveStepper st;
        st.Start(c.x, c.count);
        std::vector<P> got;
        P p;
        while (st.Next(&p)) got.push_back(p);
        // Must be an ASSERT: with more pieces than expected, the loop below would index past the
        // list.
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].length, c.pieces[i].length) << i;
            EXPECT_EQ(got[i].steps, c.pieces[i].steps) << i;
            EXPECT_EQ(got[i].last, c.pieces[i].last) << i;
        }
    }
    // Over every start and many lengths: later pieces start on multiples of
    // 24, no first piece of a split span is shorter than 4, the lengths add up.
    for (i32 x = 0; x < 100; ++x)
        for (i32 count = 1; count < 120; ++count) {
            PerspectiveStepper st;
            st.Start(x, count);
            P p;
            i32 at = x, total = 0, n = 0;
            while (st.Next(&p)) {
                if (n > 0) {
                    // Fixed columns let the walk use the same piece borders in every row, whatever
                    // x a span starts at.
                    ASSERT_EQ(at % 24, 0);
                }
                if (n == 0 && !p.last) {
                    ASSERT_GE(p.length, 4);
                }
                at += p.length;
                total += p.length;
                ++n;
            }
            ASSERT_EQ(total, count);
        }
}

// Divides at the pixel itself, without pieces. Needs planes already scaled by the installer, and
// for wrapping a width and height that are powers of two, since it masks with size minus 1.
u8 ExactTexel(const Texture& tex, const SpanGradients& g, i32 x, i32 y, bool wrap) {
    const f64 Z = g.z.dx * x + g.z.dy * y + g.z.origin;
    const f64 U = g.u.dx * x + g.u.dy * y + g.u.origin;
    const f64 V = g.v.dx * x + g.v.dy * y + g.v.origin;
    // Floors to a whole number before the shift, which also rounds down, so a value just below 0
    // becomes column -1 and not 0.
    i64 col = static_cast<i64>(std::floor(U / Z)) >> 16;
    i64 row = static_cast<i64>(std::floor(V / Z)) >> 16;
    if (wrap) {
        col &= tex.width - 1;
        row &= tex.height - 1;
    }
    // Reads the bytes directly because Texels() is not const; the added row skips the spare one in
    // front.
    return tex.bytes[static_cast<std::size_t>((row + 1) * tex.width + col)];
}

// The first pixel of every piece and the last pixel of every span sample the
// exact perspective texel.
TEST_F(SpanFillTest, PerspectivePieceStartsAndTheLastPixelAreExact) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<f32> pos(0.0f, 250.0f), coord(0.02f, 0.98f), depth(0.05f, 1.0f);
    i32 checked = 0;
    for (i32 trial = 0; trial < 60; ++trial) {
        const bool wrap = trial % 2 == 1;
        const u32 mode = wrap ? 134 : 6;
        std::vector<Vertex> tri(3);
        for (Vertex& v : tri) {
            v.x = pos(rng);
            // Heights are a quarter of the widths, which gives long spans with many pieces on a
            // canvas of 256 by 64.
            v.y = pos(rng) * 0.25f;
            v.z = depth(rng);
            // Wrapped trials run to almost three texture widths, so that masking really takes
            // place.
            v.u = wrap ? coord(rng) * 3 : coord(rng);
            v.v = wrap ? coord(rng) * 3 : coord(rng);
        }
        Canvas canvas(256, 64);
        canvas.Bind();
        texture.Bind();
        SetVertices(tri);
        gRecordedSpans.clear();
        if (DrawRecorded(mode) == 0) {
            std::swap(tri[1], tri[2]);
            SetVertices(tri);
            ASSERT_EQ(DrawRecorded(mode), 1);
        }
        const SpanGradients g = gSpanState.gradients;  // scaled by the installer
        for (const RecordedSpan& sp : gRecordedSpans) {
            // Splits the recorded span with the same stepper that the pieces test checks, which
            // tells where each piece starts.
            PerspectiveStepper st;
            st.Start(sp.x, sp.count);
            PerspectiveStepper::Piece p;
            i32 at = sp.x;
            while (st.Next(&p)) {
                ASSERT_EQ(canvas.Get(at, sp.y), ExactTexel(texture, g, at, sp.y, wrap)) << at << "," << sp.y;
                at += p.length;
                ++checked;
            }
            // Looked at separately, because the last piece usually starts before this pixel and
            // the loop sees only starts.
            const i32 last = sp.x + sp.count - 1;
            ASSERT_EQ(canvas.Get(last, sp.y), ExactTexel(texture, g, last, sp.y, wrap)) << last << "," << sp.y;
        }
        ASSERT_TRUE(canvas.GuardsIntact());
    }
    EXPECT_GT(checked, 1000);
}

// A 20-pixel span whose u ends one 65536th past the start of texel 5: the
// floored step of the piece (19 steps) falls short of it, the last pixel
// still gets texel 5.
TEST_F(SpanFillTest, TheLastPixelIsExactWhereSteppingFallsShort) {
    for (FillInstaller member : {FillSpanPerspective, FillSpanPerspectiveWrap}) {
        // The end is 327681 and the start floors to 0.
        const f64 uEnd = 5 * 65536 + 1, uStart = 0.5;
        gSpanState.gradients.z = {0.0, 0.0, 1.0};
        // Divided by 64 because the installer multiplies by the texture width; without that u
        // would run 64 times too far.
        gSpanState.gradients.u = {(uEnd - uStart) / 19 / 64, 0.0, uStart / 64};
        gSpanState.gradients.v = {0.0, 0.0, 3.5 * 65536 / 64};
        texture.Bind();
        member();
        // 327681 / 19 is about 17246.4, so the step is 17246, and 19 of them reach 327674, six
        // short of texel 5 at 327680.
        const i32 step = FloorToInt((uEnd - 0.0) * GetPerspectiveTables().reciprocal[19][1]);
        ASSERT_LT(19 * step, 5 * 65536);  // stepping alone would end in texel 4
        std::vector<u8> row(32, 0);
        gSpanState.spanRoutine(row.data(), 0, 20, 0);
        EXPECT_EQ(row[19], texture.At(5, 3));
        // The pixel before the last still comes from stepping: 18 * 17246 = 310428, which is texel
        // 4.
        EXPECT_EQ(row[18], texture.At((18 * step) >> 16, 3));
        EXPECT_EQ(row[0], texture.At(0, 3));
    }
}

// Extreme coordinates: both values of each piece end are floored as
// FloorToInt gives them (INT32_MIN for NaN and for values outside 32 bits,
// never a neighbour wrapped round), each on its own axis, then held to or
// masked into the texture. A two-pixel span shows the start and the exact end.
TEST_F(SpanFillTest, PerspectiveFloorsMatchFloorToIntAtTheExtremes) {
    const f64 values[] = {-2147483648.5, -2147483649.0, -2147483648.0, -3e9,   2147483647.5,
                          2147483648.0,  5e9,           -1.5,          -0.25,  65535.5,
                          65536.0,       5 * 65536 - 0.25, 40 * 65536 + 3, std::numeric_limits<f64>::quiet_NaN()};
    for (const bool wrap : {false, true}) {
        // The expected index for one axis. -1.5 floors to -2 and shifts to -1, which clamps to 0
        // but wraps to 63. INT32_MIN shifts to -32768, which gives 0 either way.
        const auto index = [&](f64 value) {
            const i32 i = FloorToInt(value) >> 16;
            return wrap ? i & 63 : std::clamp(i, 0, 63);
        };
        for (const f64 u : values)
            for (const f64 v : values) {
                SCOPED_TRACE(testing::Message() << "wrap " << wrap << " u " << u << " v " << v);
                gSpanState.gradients.z = {0.0, 0.0, 1.0};
                gSpanState.gradients.u = {0.0, 0.0, u / 64};  // the installer scales by the width
                gSpanState.gradients.v = {0.0, 0.0, v / 64};
                texture.Bind();
                (wrap ? FillSpanPerspectiveWrap : FillSpanPerspective)();
                std::vector<u8> row(4, 0);
                gSpanState.spanRoutine(row.data(), 1, 2, 0);
                const u8 want = texture.At(index(u), index(v));
                // The outer zeros show that only two pixels were written. Both inner ones must
                // match: the planes are level, so the start and the exact end meet the same value
                // by different paths.
                ASSERT_EQ(row, (std::vector<u8>{0, want, want, 0}));
            }
    }
}

// ---------------------------------------------------------------------------
// Keyed, blended and wrapped textures

struct KeyedCase {
    const char* name;
    u32 keyedMode;
    u32 unkeyedMode;  // the same member without transparency
    u32 probeMode;    // plain texels with the same mapping
    bool wrap;
};

TEST_F(SpanFillTest, TexelZeroLeavesTheDestinationInEveryKeyedMember) {
    // The unkeyed mode is the keyed one less 64, except for 70: less 64 it would be 6, which does
    // not wrap, while 70 itself does. Its partner is therefore 134.
    const KeyedCase cases[] = {
        {"affine", 66, 2, 2, false},
        {"affine flat", 82, 18, 2, false},
        {"affine shaded", 67, 3, 2, false},
        {"affine hazed", 74, 10, 2, false},
        {"perspective flat", 86, 22, 6, false},
        {"perspective shaded", 71, 7, 6, false},
        {"perspective hazed", 78, 14, 6, false},
        {"wrap", 198, 134, 134, true},
        {"wrap without the wrap bit", 70, 134, 134, true},
        {"wrap flat", 214, 150, 134, true},
    };
    Texture tex(32, 32);
    // Texels are 0 or from 1 to 90, so the fills 99 and 250 can be told from any texel.
    for (i32 y = 0; y < 32; ++y)
        for (i32 x = 0; x < 32; ++x) tex.At(x, y) = ((x / 2 + y / 3) % 3 == 0) ? 0 : static_cast<u8>(1 + (x + 2 * y) % 90);
    std::vector<u8> flatRow(256);
    for (i32 i = 0; i < 256; ++i) flatRow[static_cast<std::size_t>(i)] = static_cast<u8>(200 - i / 2);  // entry 0 is 200

    for (const KeyedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Unwrapped cases end at 0.95, inside the texture; wrapped ones run on to 2.55.
        const f32 span = c.wrap ? 2.5f : 0.9f;
        std::vector<Vertex> tri = {
            {2, 2, 0.9f, 0.05f, 0.05f, 0.2f, 0.2f, 0.2f, 0.1f},
            {60, 6, 0.3f, 0.05f + span, 0.05f, 0.9f, 0.9f, 0.9f, 0.8f},
            {10, 60, 0.6f, 0.05f, 0.05f + span, 0.5f, 0.5f, 0.5f, 0.5f},
        };
        // Binds a new canvas on each call, because the previous one is gone when its call returns
        // and the span state would still point into it.
        const auto draw = [&](u32 mode, u8 fill) {
            Canvas canvas(64, 64, fill);
            canvas.Bind();
            tex.Bind();
            gSpanState.lookupTable = (mode & 16) ? flatRow.data() : shade.data();
            SetVertices(tri);
            EXPECT_EQ(DrawImmediate(mode), 1);
            EXPECT_TRUE(canvas.GuardsIntact());
            return canvas.Pixels();
        };
        const std::vector<u8> keyed = draw(c.keyedMode, 250);
        const std::vector<u8> unkeyed = draw(c.unkeyedMode, 250);
        // Plain texels over 99 sort the pixels: 99 lies outside the polygon, 0 is a transparent
        // texel, anything else is drawn. This works because all three modes share the same
        // mapping.
        const std::vector<u8> probe = draw(c.probeMode, 99);
        i32 zeros = 0, drawn = 0;
        for (std::size_t i = 0; i < probe.size(); ++i) {
            if (probe[i] == 99) {
                ASSERT_EQ(keyed[i], 250) << i;  // outside the polygon
            } else if (probe[i] == 0) {
                ASSERT_EQ(keyed[i], 250) << i;
                // For texel 0 the flat row gives 200 and the shade rows give (row * 37 + 1) &
                // 0xFF, which is not 250 for any of the 16 rows.
                ASSERT_NE(unkeyed[i], 250) << i;  // the table's entry for 0 would show
                ++zeros;
            } else {
                ASSERT_EQ(keyed[i], unkeyed[i]) << i;
                ++drawn;
            }
        }
        // Without enough pixels of both kinds, one of the two branches above could pass untested.
        EXPECT_GT(zeros, 100);
        EXPECT_GT(drawn, 100);
    }
}

TEST_F(SpanFillTest, TranslucentTexturesBlendEveryTexelWithTheOldPixel) {
    Texture tex(32, 32);
    // Texels are 0 or from 100 to 249, so 99 in the probe can only mean outside the polygon.
    for (i32 y = 0; y < 32; ++y)
        for (i32 x = 0; x < 32; ++x) tex.At(x, y) = ((x + y) % 5 == 0) ? 0 : static_cast<u8>(100 + (x * 8 + y) % 150);
    const std::vector<Vertex> tri = {{2, 2, 0.9f, 0.05f, 0.05f}, {60, 6, 0.3f, 0.95f, 0.05f}, {10, 60, 0.6f, 0.05f, 0.95f}};
    const auto background = [](i32 x, i32 y) { return static_cast<u8>((x * 3 + y * 7) & 0xFF); };
    // Modes 34 and 50 share one member, as do 38 and 54, so the flat bit must make no difference
    // here.
    for (auto [mode, probeMode] : {std::pair<u32, u32>{34, 2}, {50, 2}, {38, 6}, {54, 6}}) {
        SCOPED_TRACE(mode);
        Canvas canvas(64, 64);
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) canvas.At(x, y) = background(x, y);
        canvas.Bind();
        tex.Bind();
        gSpanState.lookupTable = blend.data();
        SetVertices(tri);
        ASSERT_EQ(DrawImmediate(mode), 1);

        Canvas probe(64, 64, 99);
        probe.Bind();
        tex.Bind();
        SetVertices(tri);
        ASSERT_EQ(DrawImmediate(probeMode), 1);
        i32 zeros = 0;
        for (i32 y = 0; y < 64; ++y)
            for (i32 x = 0; x < 64; ++x) {
                const u8 t = probe.Get(x, y);
                const u8 old = background(x, y);
                // Texel 0 is blended like any other: over an old pixel of 10 it gives 0 * 3 + 10 *
                // 5 + 7 = 57. Only pixels outside the polygon keep the background.
                ASSERT_EQ(canvas.Get(x, y), t == 99 ? old : blend[static_cast<std::size_t>(t * 256 + old)]) << x << "," << y;
                zeros += t == 0;
            }
        EXPECT_GT(zeros, 20);
    }
}

// A strip 64 pixels wide whose u runs over two widths of an 8-texel texture
// (four pixels a texel, a quarter-texel clear of every texel edge) repeats it.
TEST_F(SpanFillTest, WrappingModesRepeatTheTexture) {
    // All 64 texels differ, so a wrong column or row cannot go unnoticed, and none is 0, so the
    // keyed modes draw the whole strip.
    Texture tex(8, 8);
    for (i32 y = 0; y < 8; ++y)
        for (i32 x = 0; x < 8; ++x) tex.At(x, y) = static_cast<u8>(1 + x + 8 * y);
    std::vector<u8> flatRow(256);
    for (i32 i = 0; i < 256; ++i) flatRow[static_cast<std::size_t>(i)] = static_cast<u8>(i ^ 0x80);
    // In texels, u is (x + 0.5) / 4. Pixel 32 is at 8.125 and masks to column 0, where the second
    // repeat begins.
    const f32 u0 = 0.5f / 32, u1 = 64.5f / 32;
    const f32 v0 = 3.5f / 64, v1 = v0 + 8.0f / 64;  // texel rows (y + 3.5) / 8
    const Vertex a{0, 0, 1, u0, v0}, b{64, 0, 1, u1, v0}, c{64, 8, 1, u1, v1}, d{0, 8, 1, u0, v1};
    for (u32 mode : {134u, 198u, 70u, 150u, 214u}) {
        SCOPED_TRACE(mode);
        Canvas canvas(64, 8, 0);
        canvas.Bind();
        tex.Bind();
        gSpanState.lookupTable = flatRow.data();
        // Two clockwise triangles share the diagonal from a to c and fill the strip together, so
        // each pixel can be checked without an exception for the seam.
        SetVertices({a, b, c});
        ASSERT_EQ(DrawImmediate(mode), 1);
        SetVertices({a, c, d});
        ASSERT_EQ(DrawImmediate(mode), 1);
        for (i32 y = 0; y < 8; ++y)
            for (i32 x = 0; x < 64; ++x) {
                const i32 col = static_cast<i32>(std::floor((x + 0.5) / 4)) & 7;
                // Rows 0 to 4 fall in texel row 0 and rows 5 to 7 in row 1: row 4 is at 0.9375 and
                // row 5 at 1.0625.
                const i32 row = static_cast<i32>(std::floor((y + 3.5) / 8)) & 7;
                const u8 texel = tex.At(col, row);
                ASSERT_EQ(canvas.Get(x, y), (mode & 16) ? flatRow[texel] : texel) << x << "," << y;
            }
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}


}  // namespace
