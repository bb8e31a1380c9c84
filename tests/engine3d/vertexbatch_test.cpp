// The vertex batch against a recording raster table: call order and edge keys,
// clipping per plane with interpolation, the water plane, frame stamps, growth
// while clipping, lines, and the hooks of the render context and face drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine3d/render_answers.h"
#include "engine_fixture.h"
#include "gfx/matfill.h"
#include "wiring/answers.h"

namespace {

using enginetest::SceneTest;
using enginetest::SentVertex;

using Calls = std::vector<std::string>;

// The expected edge key: stamp above two 11-bit indices, the whole doubled so that bit 0 stays
// clear. Nine stamp bits, 22 index bits and the clear bit fill 32 bits exactly. It doesn't sort
// its arguments, so callers pass the smaller index as lo. Key(1, 2, 4) is (4194304 + 4096 + 4) x 2
// = 8396808.
constexpr u32 Key(u32 stamp, u32 lo, u32 hi) { return ((stamp << 22) | (lo << 11) | hi) * 2; }

// Each corner pairs a vertex offset from the base index with an index into texCoords; here both
// run alike.
const BatchCorner kTriangle[3] = {{0, 0}, {1, 1}, {2, 2}};

class BatchTest : public SceneTest {
protected:
    // Every vertex the surface received lies on the screen or its border.
    void ExpectAllOnScreen() {
        // The small margins absorb rounding at the crossings. An empty log passes this loop, so
        // the callers assert that a polygon was sent before they rely on it.
        for (const SentVertex& v : log.vertices) {
            EXPECT_GE(v.x, -0.01f);
            EXPECT_LE(v.x, 640.01f);
            EXPECT_GE(v.y, -0.01f);
            EXPECT_LE(v.y, 480.01f);
            EXPECT_GT(v.invW, 0.0f);
            EXPECT_LE(v.invW, 1.0001f);
        }
    }
    // Built anew on each call from the batch's present settings and the global water plane, so a
    // far distance set by a test beforehand is the one its plane values are measured with.
    EdgeClipParams Params() const {
        return EdgeClipParams{batch->farDistance, batch->flags, batch->screenRect, WaterPlane, 0};
    }
};

TEST_F(BatchTest, UnclippedTriangleSendsThirdFirstSecondWithTheKeysOfTheEdgesTheyStart) {
    Add({{0, 10, 0}, {0, 10, 0}});  // two vertices before the triangle: keys use batch indices
    const i32 base = Add({{0, 10, 0}, {2, 10, 0}, {0, 10, 2}});
    const TextureCoord uv[3] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    batch->texCoords = uv;
    batch->flags = VertexBatch::kTextured;
    // Texture indices run against the vertex offsets, so mixing up the two halves of a corner
    // shows in u and v: the third corner is vertex 2 with uv[0].
    const BatchCorner corners[3] = {{0, 2}, {1, 1}, {2, 0}};
    batch->EmitTriangle(corners, base);

    EXPECT_EQ(log.calls, Calls({"vertex", "vertex", "vertex", "polygon"}));
    ASSERT_EQ(log.vertices.size(), 3u);
    const SentVertex& third = log.vertices[0];
    const SentVertex& first = log.vertices[1];
    const SentVertex& second = log.vertices[2];
    // The corners are batch vertices 2, 3 and 4. The third starts the closing edge 4 to 2, whose
    // key holds the smaller index first; the first starts 2 to 3 and the second 3 to 4.
    EXPECT_EQ(third.key, Key(1, 2, 4));
    EXPECT_EQ(first.key, Key(1, 2, 3));
    EXPECT_EQ(second.key, Key(1, 3, 4));
    // The view reaches 1.2 times the depth to either side and 0.9 times up or down. At depth 10
    // that is 12 and 9, so z = 2 lies 0.2 / 0.9 x 240 = 53.3 pixels above the centre row.
    EXPECT_NEAR(third.y, 240 - 0.2f / 0.9f * 240, 1e-3);
    EXPECT_NEAR(first.x, 320, 1e-3);
    EXPECT_NEAR(second.x, 320 + 0.2f / 1.2f * 320, 1e-3);
    EXPECT_FLOAT_EQ(third.u, 0.1f);
    EXPECT_FLOAT_EQ(first.v, 0.6f);
    EXPECT_FLOAT_EQ(second.u, 0.3f);
    // Two lone vertices and three corners: an unclipped triangle adds none of its own.
    EXPECT_EQ(batch->Count(), 5);
}

// A shared edge must get the same key whichever way a polygon runs along it, hence the symmetry.
// An index outside 0 to 2047 would spill into the neighbouring field, so the answer is 0, which no
// real edge can have because the stamp is at least 1: even edge (0, 0) has a nonzero key.
TEST_F(BatchTest, EdgeKeysAreSymmetricAndElevenBitsWide) {
    const struct {
        i32 a, b;
        u32 key;
    } cases[] = {
        {5, 3, Key(1, 3, 5)}, {3, 5, Key(1, 3, 5)}, {0, 0, Key(1, 0, 0)},
        {2047, 2047, Key(1, 2047, 2047)}, {2048, 1, 0}, {1, 2048, 0}, {-1, 3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(batch->EdgeKey(c.a, c.b), c.key) << c.a << "," << c.b;
}

TEST_F(BatchTest, FrameStampsRunFromOneTo511AndNeverZero) {
    Add({{0, 10, 0}});
    ASSERT_EQ(batch->FrameStamp(), 1u);
    // The stamp has nine bits in the key. After 511 it returns to 1 and skips 0, which keeps key 0
    // free to mean no key.
    for (u32 expected = 2; expected <= 511; ++expected) {
        batch->NewFrame();
        ASSERT_EQ(batch->FrameStamp(), expected);
    }
    EXPECT_EQ(batch->Count(), 0);
    batch->NewFrame();
    EXPECT_EQ(batch->FrameStamp(), 1u);
    // After the wrap, edge (3, 5) has the same key it had 511 frames earlier, so keys tell apart
    // only frames closer together than that.
    EXPECT_EQ(batch->EdgeKey(3, 5), Key(1, 3, 5));
    batch->NewFrame();
    EXPECT_EQ(batch->EdgeKey(3, 5), Key(2, 3, 5));
}

TEST_F(BatchTest, CullingAndClippingByTheClipMask) {
    // At depth 10 the view spans x from -12 to 12, so 30 is well outside. A plane that cuts off
    // one corner replaces it with two crossings: the polygon grows by one vertex and the batch by
    // two. With the left and right corners both out, that gives 3 + 1 + 1 = 5 sent and 4 made.
    const struct {
        const char* what;
        Point3F a, b, c;
        u32 clipMask;
        size_t sent;  // vertices the surface receives (0: nothing at all)
        i32 made;     // new vertices in the batch
    } cases[] = {
        {"wholly left", {-30, 10, 0}, {-40, 10, 0}, {-30, 10, 5}, 0x7F, 0, 0},
        {"wholly left, mask 0: unclipped", {-30, 10, 0}, {-40, 10, 0}, {-30, 10, 5}, 0, 3, 0},
        {"inside, mask set", {0, 10, 0}, {1, 10, 0}, {0, 10, 1}, 0x7F, 3, 0},
        {"a corner in front of the near plane", {-0.1f, 10, 0}, {0.1f, 10, 0}, {0, -5, 0}, 0x7F, 4, 2},
        {"a corner left", {-1, 10, 0}, {1, 10, 0}, {-30, 10, 0}, 0x7F, 4, 2},
        {"a corner left, only near in the mask", {-1, 10, 0}, {1, 10, 0}, {-30, 10, 0}, 0x01, 3, 0},
        {"two corners out: left and right", {-30, 10, 0}, {30, 10, 0}, {0, 10, 1}, 0x7F, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        // Emptying the batch makes each case start at index 0, so the count below is three corners
        // plus the crossings of this case alone.
        batch->NewFrame();
        const i32 base = Add({c.a, c.b, c.c});
        batch->clipMask = c.clipMask;
        batch->EmitTriangle(kTriangle, base);
        EXPECT_EQ(log.vertices.size(), c.sent);
        EXPECT_EQ(log.polygons.size(), c.sent == 0 ? 0u : 1u);
        EXPECT_EQ(batch->Count(), 3 + c.made);
    }
}

// A quad on the ground just under the eye, its far edge in view and its near
// edge behind the camera: the near plane's crossings fall below the screen
// and are clipped by the bottom plane too, though no corner named it.
TEST_F(BatchTest, NearPlaneCrossingsBelowTheScreenAreClippedByTheBottomPlane) {
    const BatchCorner quad[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // The narrow mask names the near plane only, yet the result must be the same as with all the
    // planes named: clipping has to look at the codes of the crossings it makes, not just at those
    // of the corners.
    for (const u32 mask : {0x01u, 0x7Fu}) {
        SCOPED_TRACE(mask);
        log = {};
        batch->NewFrame();
        const i32 base = Add({{-1, 10, -2}, {1, 10, -2}, {1, -5, -2}, {-1, -5, -2}});
        // These two checks hold the premise of the test: the far corners are in view and the near
        // ones carry the near plane's bit and no other, so nothing asks for the bottom plane
        // beforehand.
        ASSERT_EQ(batch->Vertex(base).code, ClipCode::kInside);
        ASSERT_EQ(batch->Vertex(base + 2).code, ClipCode::kNear);
        batch->clipMask = mask;
        batch->EmitPolygon(4, quad, base);
        ASSERT_EQ(log.polygons.size(), 1u);
        // The near plane swaps two corners for two crossings, and the bottom plane swaps those for
        // two more, so four remain. At z = -2 the ground leaves the view at depth 2 / 0.9 = 2.2,
        // well short of the far edge at 10.
        EXPECT_EQ(log.polygons[0].size(), 4u);
        ExpectAllOnScreen();
        // The polygon reaches the bottom edge of the screen.
        f32 lowest = 0;
        for (const SentVertex& v : log.vertices) lowest = std::max(lowest, v.y);
        EXPECT_NEAR(lowest, 480.0f, 0.01f);
    }
}

TEST_F(BatchTest, EachPlanePutsItsCrossingsOnThePlaneAndKeysTheNewVertices) {
    // Two corners stay just inside around the view's axis while the third leaves through one
    // plane, so each case makes exactly two crossings, both on the plane under test.
    const struct {
        const char* what;
        i32 plane;
        Point3F outside;
    } cases[] = {
        {"near", 0, {0, -5, 0}},  {"far", 1, {0, 60000, 0}}, {"far distance", 2, {0, 20, 0}},
        {"left", 3, {-30, 10, 0}}, {"right", 4, {30, 10, 0}}, {"top", 5, {0, 10, 20}},
        {"bottom", 6, {0, 10, -20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        batch->NewFrame();
        batch->SetFarDistance(15);
        const i32 base = Add({{-0.1f, 10, 0}, {0.1f, 10, 0}, c.outside});
        // Distances are set by hand, 10 against a limit of 15, so the far distance cuts nothing in
        // the other cases, even for the corner at depth 60000. In its own case the third corner
        // gets 20 and the matching code bit, because the clipper is steered by the codes.
        for (i32 i = 0; i < 3; ++i) batch->Vertex(base + i).distance = 10;
        if (c.plane == 2) {
            batch->Vertex(base + 2).distance = 20;
            batch->Vertex(base + 2).code |= ClipCode::kFarDistance;
        }
        batch->clipMask = 0x7F;
        batch->EmitTriangle(kTriangle, base);

        ASSERT_EQ(batch->Count(), 5);
        ASSERT_EQ(log.polygons.size(), 1u);
        ASSERT_EQ(log.polygons[0].size(), 4u);
        ExpectAllOnScreen();
        // The corners took indices 0 to 2 after the new frame, so 3 and 4 are the crossings.
        for (i32 i = 3; i < 5; ++i) {
            const BatchVertex& made = batch->Vertex(i);
            // Plane values are in clip units and grow with w, so the allowed error is scaled by w
            // as well.
            EXPECT_NEAR(ClipPlaneValue(made, c.plane, Params()), 0.0f, 1e-3f * std::fabs(made.w));
            EXPECT_EQ(made.code, ClipCode::kInside);
        }
        // Edges of the clipped polygon carry the keys of its vertices.
        // The polygon is 0, 1, 3, 4: sent from 4, each with the key of the
        // edge it starts.
        const u32 stamp = batch->FrameStamp();
        std::vector<u32> keys;
        for (const SentVertex& v : log.polygons[0]) keys.push_back(v.key);
        // Vertex 3 lies on the cut edge 1 to 2 and vertex 4 on the cut edge 2 to 0. Sending begins
        // with the last vertex, so the first key belongs to the closing edge 4 to 0.
        EXPECT_EQ(keys, std::vector<u32>({Key(stamp, 0, 4), Key(stamp, 0, 1), Key(stamp, 1, 3), Key(stamp, 3, 4)}));
    }
}

TEST_F(BatchTest, CrossingsInterpolateTextureAndColourByTheBatchFlagsAndFogAlways) {
    // Corner a lies left of the view; the edge a-b meets the left plane 40%
    // of the way from a, at clip y 0.
    const struct {
        u32 flags;
        bool texture, colour;
    } cases[] = {{VertexBatch::kTextured | VertexBatch::kVertexColours, true, true},
                 {VertexBatch::kTextured, true, false},
                 {VertexBatch::kVertexColours, false, true},
                 {0, false, false}};
    // With the left plane at x = -12, the edge from x = -20 to x = 0 is cut after 8 / 20 = 0.4 of
    // its length. Between (0, 1) and (1, 0) that gives u = 0.4 and v = 0.6.
    const TextureCoord uv[3] = {{0, 1}, {1, 0}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        log = {};
        batch->NewFrame();
        const i32 base = Add({{-20, 10, 0}, {0, 10, 0}, {0, 10, 2}});
        for (i32 i = 0; i < 3; ++i) {
            BatchVertex& v = batch->Vertex(base + i);
            v.tex = uv[i];
            // The first value is the haze, running 0, 0.5, 1 over the corners, so the crossing
            // gets 0.4 x 0.5 = 0.2. Red is 1 at corner a only and green at b only, which gives 0.6
            // and 0.4 there.
            v.shade = VertexColour{static_cast<f32>(i) / 2, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, 0.0f, 1.0f};
        }
        batch->texCoords = uv;
        batch->flags = c.flags;
        batch->clipMask = 0x7F;
        batch->EmitTriangle(kTriangle, base);

        const SentVertex* crossing = nullptr;
        // The crossing is found by its place on the screen, left edge and centre row, so the test
        // doesn't depend on the sending order. The other crossing has x = 0 too but lies higher,
        // near y = 219, since its edge leads up to the corner at z = 2.
        for (const SentVertex& v : log.vertices) {
            if (std::fabs(v.x) < 1e-2f && std::fabs(v.y - 240) < 1e-2f) crossing = &v;
        }
        ASSERT_NE(crossing, nullptr);
        EXPECT_NEAR(crossing->haze, 0.2f, 1e-5);
        if (c.texture) {
            EXPECT_NEAR(crossing->u, 0.4f, 1e-5);
            EXPECT_NEAR(crossing->v, 0.6f, 1e-5);
        } else {
            // Without the texture flag no blending may take place: the value must be exactly 0 or
            // 1, not the 0.4 in between.
            EXPECT_TRUE(crossing->u == 0.0f || crossing->u == 1.0f) << crossing->u;
        }
        if (c.colour) {
            EXPECT_NEAR(crossing->red, 0.6f, 1e-5);
            EXPECT_NEAR(crossing->green, 0.4f, 1e-5);
        } else {
            EXPECT_TRUE(crossing->red == 0.0f || crossing->red == 1.0f) << crossing->red;
        }
    }
}

TEST(VertexBatchTest, InterpolateVertexMovesScreenAlwaysAndTheRestByFlags) {
    BatchVertex a{}, b{};
    a.screen = {0, 0, 1};
    b.screen = {100, 50, 0.5f};
    a.tex = {0, 0};
    b.tex = {1, 1};
    a.shade = {0, 0, 0, 0, 0};
    b.shade = {1, 1, 1, 1, 1};
    // Bit 1 blends the texture, bit 2 the colour and bit 4 the haze. The 9 written beforehand
    // marks a field that was left alone. The screen position has no flag and moves in every case.
    const struct {
        u32 flags;
        f32 u, red, haze;
    } cases[] = {{0, 9, 9, 9}, {1, 0.25f, 9, 9}, {2, 9, 0.25f, 9}, {4, 9, 9, 0.25f}, {7, 0.25f, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        BatchVertex out{};
        // The new vertex's code is added to, not replaced: kLit, set before the call, must still
        // be there afterwards.
        out.code = ClipCode::kLit;
        out.tex.u = out.shade.red = out.shade.haze = 9;
        VertexBatch::InterpolateVertex(a, b, 0.25f, c.flags, &out);
        EXPECT_EQ(out.code, ClipCode::kLit | ClipCode::kInside);
        EXPECT_FLOAT_EQ(out.screen.x, 25);
        EXPECT_FLOAT_EQ(out.screen.y, 12.5f);
        EXPECT_FLOAT_EQ(out.screen.z, 0.875f);
        EXPECT_FLOAT_EQ(out.tex.u, c.u) << c.flags;
        EXPECT_FLOAT_EQ(out.shade.red, c.red) << c.flags;
        EXPECT_FLOAT_EQ(out.shade.haze, c.haze) << c.flags;
    }
}

// The water at camera height: a vertex is below it when its clip y (and so
// its camera-space z) is below 0.
constexpr f32 kWaterAtEyeHeight[4] = {0, 1, 0, 0};

TEST_F(BatchTest, WaterPlaneMarksVerticesAndClipsEveryTriangle) {
    WaterPlane = kWaterAtEyeHeight;
    const i32 base = Add({{0, 10, -1}, {0, 10, 1}, {0, 10, 0}});
    EXPECT_NE(batch->Vertex(base).code & ClipCode::kUnderWater, 0u);
    EXPECT_EQ(batch->Vertex(base + 1).code & ClipCode::kUnderWater, 0u);
    // The third point has z = 0 and lies exactly on the plane, which counts as above water.
    EXPECT_EQ(batch->Vertex(base + 2).code & ClipCode::kUnderWater, 0u);

    const struct {
        const char* what;
        Point3F a, b, c;
        size_t sent;
    } cases[] = {
        {"above", {-1, 10, 1}, {1, 10, 1}, {0, 10, 2}, 3},
        {"below", {-1, 10, -1}, {1, 10, -1}, {0, 10, -2}, 0},
        {"across", {-1, 10, 1}, {1, 10, 1}, {0, 10, -2}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        batch->NewFrame();
        // The mask starts at 0, which without water would send a triangle unclipped. With a water
        // plane set, EmitTriangle has to add the water bit by itself, or the triangle below the
        // surface would be drawn.
        batch->clipMask = 0;
        const i32 first = Add({c.a, c.b, c.c});
        batch->EmitTriangle(kTriangle, first);
        EXPECT_NE(batch->clipMask & ClipCode::kUnderWater, 0u) << "every triangle takes the clipped path";
        EXPECT_EQ(log.vertices.size(), c.sent);
        // Clip y 0 falls on the centre row, 240, and screen y grows downwards, so nothing sent may
        // lie lower than that.
        for (const SentVertex& v : log.vertices) EXPECT_LE(v.y, 240.001f);
    }
}

// A triangle from beyond the far plane, up and to the right, past the eye
// to behind it, and far down to the left: it crosses every view plane, the
// far distance and the water, each twice. Vertices beyond the far distance
// carry its bit, as drawing code that uses it sets them.
class ClipEverythingTest : public BatchTest {
protected:
    // Run once on the fixture's batch and once on a roomier one. It works through the batch
    // pointer and sets the water plane and far distance itself, so both runs clip under the same
    // conditions.
    void EmitBigTriangle() {
        WaterPlane = kWaterAtEyeHeight;
        batch->SetFarDistance(500);
        const i32 base = Add({{51300, 31150, 38300}, {-35.5f, -16, -9.5f}, {-7650, 126500, -56250}});
        for (i32 i = base; i < base + 3; ++i) {
            BatchVertex& v = batch->Vertex(i);
            // A corner behind the eye has w of 0 or less and gets distance 0, so it isn't marked
            // as too far. The others are marked once w passes 2000.
            v.distance = v.w > 0 ? v.w * 0.25f : 0.0f;  // the depth
            if (v.distance > 500) v.code |= ClipCode::kFarDistance;
        }
        batch->clipMask = 0x7F;
        batch->EmitTriangle(kTriangle, base);
    }
};

TEST_F(ClipEverythingTest, MoreThanFourteenNewVerticesAreMadeAndAllEndOnScreen) {
    EmitBigTriangle();
    // Seven view planes and the water make eight, with two crossings each. A cut adds at most one
    // vertex to the polygon, so it can't exceed 3 + 8 = 11; the batch therefore also keeps
    // crossings that later planes cut off again.
    EXPECT_EQ(batch->Count() - 3, 16);
    ASSERT_EQ(log.polygons.size(), 1u);
    EXPECT_GE(log.polygons[0].size(), 5u);
    ExpectAllOnScreen();
    for (const SentVertex& v : log.vertices) EXPECT_LE(v.y, 240.001f);
}

TEST_F(ClipEverythingTest, StorageGrowingDuringClippingGivesTheSameResult) {
    // The fixture's batch has room for five vertices when clipping starts; a
    // second batch was grown to 200 vertices by an earlier frame.
    EmitBigTriangle();
    // This must be a copy, because the second run clears and refills the same log.
    const enginetest::RasterLog tight = log;

    VertexBatch roomy(&context);
    roomy.Bind(&context, batch->screenRect, &surface);
    roomy.NewFrame();
    const std::vector<Point3F> many(200, Point3F{0, 10, 0});
    roomy.AddPoints(200, many.data());
    // A new frame drops the 200 points but keeps the room they took, so the second run clips
    // without having to grow the storage.
    roomy.NewFrame();
    VertexBatch* const mine = batch;
    // The helper draws through the fixture's batch pointer, so it is redirected for one call. It
    // has to be put back before the test ends, or it would point at a local object that no longer
    // exists.
    batch = &roomy;
    log = {};
    EmitBigTriangle();
    batch = mine;

    // The same vertices with the same edges (the frame stamps differ).
    constexpr u32 kIndexBits = (1u << 23) - 1;
    ASSERT_EQ(log.vertices.size(), tight.vertices.size());
    for (size_t i = 0; i < log.vertices.size(); ++i) {
        // Exact comparison is right here, as both runs do the same arithmetic. A corner read from
        // storage that was left behind when the batch grew would show up as a difference.
        EXPECT_EQ(log.vertices[i].x, tight.vertices[i].x) << i;
        EXPECT_EQ(log.vertices[i].y, tight.vertices[i].y) << i;
        EXPECT_EQ(log.vertices[i].invW, tight.vertices[i].invW) << i;
        // The mask drops the nine stamp bits at the top and keeps the two vertex indices, which
        // must agree.
        EXPECT_EQ(log.vertices[i].key & kIndexBits, tight.vertices[i].key & kIndexBits) << i;
    }
}

TEST_F(BatchTest, QueuedLinesAreClippedTruncatedAndDrawnAtTheEnd) {
    const i32 base = Add({{1, 10, 1}, {-1, 10, -1}, {-30, 10, 0}, {-40, 10, 0}, {0, -10, 0}, {0, 10, 2}});
    batch->QueueLine(base, base + 1, 7);      // inside
    batch->QueueLine(base + 2, base + 1, 8);  // from the left of the view
    batch->QueueLine(base + 2, base + 3, 9);  // wholly left: dropped
    batch->QueueLine(base + 4, base + 5, 10);  // from behind the eye
    // The queue is reached through the class, not through one batch, and holds three records for
    // four calls because the line wholly to the left is never stored.
    const Vector<LineRecord>& lines = VertexBatch::Lines();
    ASSERT_EQ(lines.Count(), 3);
    const LineRecord inside = lines[0];
    EXPECT_EQ(inside.x0, 346);  // 346.67
    EXPECT_EQ(inside.y0, 213);  // 213.33
    EXPECT_EQ(inside.x1, 293);
    EXPECT_EQ(inside.y1, 266);
    EXPECT_EQ(lines[1].x0, 0);  // on the left edge, 62% of the way to the other end
    // The cut lies 18 / 29 = 0.62 of the way from x = -30 to x = -1, where z has fallen to -0.62.
    // That is row 240 + 0.062 / 0.9 x 240 = 256.55, cut down to 256.
    EXPECT_EQ(lines[1].y0, 256);
    EXPECT_EQ(lines[1].x1, 293);
    // Both ends have x = 0, so the new end at the near plane stays on the centre column.
    EXPECT_EQ(lines[2].x0, 320);
    EXPECT_EQ(lines[2].colour, 10u);
    EXPECT_TRUE(log.calls.empty()) << "nothing is drawn before the flush";

    batch->FlushLines();
    EXPECT_EQ(log.calls, Calls({"line", "line", "line"}));
    EXPECT_EQ(log.lines[0].left, 346);
    EXPECT_EQ(log.lines[0].bottom, 266);
    EXPECT_EQ(log.lineColours, std::vector<u32>({7, 8, 10}));

    VertexBatch::ClearLines();
    log = {};
    batch->FlushLines();
    EXPECT_TRUE(log.calls.empty());
}

// The flush routines are plain functions without access to the fixture, so they record their calls
// in this shared list, which the test clears before each case.
std::vector<std::string> flushes;
void FlushDirect3D(GFXSurface*, u32 v) { flushes.push_back("direct3d " + std::to_string(v)); }
void FlushGlide(GFXSurface*, u32 v) { flushes.push_back("glide " + std::to_string(v)); }
void FlushOpenGL(GFXSurface*, u32 v) { flushes.push_back("opengl " + std::to_string(v)); }
void FlushSoftware(GFXSurface*, u32 v) { flushes.push_back("software " + std::to_string(v)); }

TEST_F(BatchTest, EmittedLinesGoToTheSurfaceAndItsBackEndsLineRoutine) {
    const LineFlushRoutines routines{FlushDirect3D, FlushGlide, FlushOpenGL, FlushSoftware};
    SetLineFlushRoutines(&routines);
    const i32 base = Add({{1, 10, 1}, {-30, 10, 0}, {-40, 10, 0}});
    // Memory and window surfaces share the software routine; each of the other kinds has its own.
    // The value 77 given to EmitLine must reach the routine unchanged.
    const struct {
        u32 kind;
        const char* flush;
    } cases[] = {{GFXSurface::kKindMemory, "software 77"},
                 {GFXSurface::kKindWindowDIB, "software 77"},
                 {GFXSurface::kKindDirect3D, "direct3d 77"},
                 {GFXSurface::kKindGlide, "glide 77"},
                 {GFXSurface::kKindOpenGL, "opengl 77"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        log = {};
        flushes.clear();
        surface.kind = c.kind;
        batch->EmitLine(base, base + 1, 77);
        EXPECT_EQ(log.calls, Calls({"vertex", "vertex"}));
        ASSERT_EQ(log.vertices.size(), 2u);
        // The second end was at x = -30, so what reaches the surface is its crossing with the left
        // edge, not the vertex itself.
        EXPECT_NEAR(log.vertices[1].x, 0.0f, 1e-2);
        EXPECT_EQ(flushes, Calls({c.flush}));
    }
    log = {};
    flushes.clear();
    // With both ends to the left of the view nothing is sent, and the back end's routine must not
    // run either.
    batch->EmitLine(base + 1, base + 2, 77);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(flushes.empty());
    surface.kind = GFXSurface::kKindMemory;
}

TEST_F(BatchTest, PackedPointsAreAddedAfterTheOthers) {
    Add({{0, 10, 0}});
    // Each point takes four bytes: x, y, z and a normal index. Position is byte x scale + origin,
    // so (1, 1, 0) becomes (0, 10, 0) on the centre column and (0, 0, 0) becomes (-1, 9, 0), also
    // in view.
    const u8 packed[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    u32 codes = 0;
    const i32 first = batch->AddPackedPoints(2, packed, {1, 1, 1}, {-1, 9, 0}, &codes);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(batch->Count(), 3);
    EXPECT_EQ(codes, ClipCode::kInside);
    EXPECT_NEAR(batch->Vertex(1).screen.x, 320, 1e-3);
    const u8 behind[4] = {0, 0, 0, 0};
    batch->AddPackedPoints(1, behind, {1, 1, 1}, {0, -5, 0}, &codes);
    // The answer is about this call's single point only, although codes still held the result for
    // the two visible points.
    EXPECT_EQ(codes, ClipCode::kWhollyOutside);
}

TEST_F(BatchTest, RenderContextBindsTheBatchAndRunsTheCameraAndLights) {
    EXPECT_EQ(batch->context, &context);
    EXPECT_EQ(batch->surface, &surface);
    EXPECT_EQ(batch->screenRect[2], 640.0f);
    EXPECT_EQ(batch->screenRect[3], 480.0f);
    EXPECT_EQ(camera.Camera()->active, 1);
    EXPECT_EQ(lights.active, 1);
    EXPECT_EQ(surface.lockCount, 1u);
    // End has to undo everything the running context holds: camera and lights go inactive, the
    // surface lock is released, and the camera stack is back to its single starting entry.
    context.End();
    EXPECT_EQ(camera.Camera()->active, 0);
    EXPECT_EQ(camera.Camera()->cameraStack.Count(), 1);
    EXPECT_EQ(lights.active, 0);
    EXPECT_EQ(surface.lockCount, 0u);
}

TEST_F(BatchTest, FaceDrawersLightBatchVerticesAtTheirPointsThroughTheHooks) {
    // The hooks keep a pointer to this table, so it is static and outlives the test body. Every
    // entry points up, so the normal index in the packed bytes doesn't matter.
    static Point3F normals[256];
    for (Point3F& n : normals) n = Point3F{0, 0, 1};
    wiring::WireGfxFromEngine3d();
    // The wired hooks are copied and only the normal table is exchanged, so the lighting still
    // runs through the real wiring. Wiring after this point could put the old table back.
    MeshDrawHooks mesh = InstalledMeshDrawHooks();
    mesh.normalTable = normals;
    SetMeshDrawHooks(&mesh);

    Light bulb;
    bulb.SetType(Light::kPoint);
    bulb.red = bulb.green = bulb.blue = 0.5f;
    bulb.position = Point3F{0, 10, 10};
    bulb.range = 100;
    lights.Add(&bulb);
    lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 0.1f;
    // The light and the ambient level are set first, because this call prepares the lighting for
    // what they hold at that moment.
    lights.PrepareLights({0, 10, 0}, 1, VX::IdentityMatrix());

    // Packed points (x, y, z, normal) placed by scale 1 and origin (-1, 9, 0):
    // (0, 10, 0) under the light, (10, 10, 0) at 45 degrees, (0, 10, 5).
    const u8 packed[12] = {1, 1, 0, 0, 11, 1, 0, 0, 1, 1, 5, 0};
    const f32 scale[3] = {1, 1, 1};
    const f32 origin[3] = {-1, 9, 0};
    u32 codes = 0;
    const i32 first = batch->AddPackedPoints(3, packed, {1, 1, 1}, {-1, 9, 0}, &codes);
    const DrawOptions options;
    // The drawers work out each lit point from these bytes, scale and origin, while the screen
    // positions come from the batch starting at first. Both must describe the same points, or
    // vertices would be lit for a place where they are not drawn.
    SetMeshDrawContext(packed, static_cast<u32>(first), scale, origin, &surface, batch, &options);
    MeshMaterial material;
    material.type = 0x402;
    // This picks the fill routine from the material's type, so the type has to be set before it
    // and fill may be called only after it.
    ChooseMaterialFill(&material);
    const MeshFace face{{{0, 0}, {1, 0}, {2, 0}}, 0};
    material.fill(&material, &face);

    ASSERT_EQ(log.vertices.size(), 3u);
    // Straight under the light a corner gets ambient 0.1 + 0.5 = 0.6. At (10, 10, 0) the light
    // comes in at 45 degrees, so it gets 0.1 + 0.5 x 0.707 = 0.454.
    EXPECT_NEAR(log.vertices[0].red, 0.6f, 1e-5);                             // the third corner
    EXPECT_NEAR(log.vertices[1].red, 0.6f, 1e-5);                             // the first
    EXPECT_NEAR(log.vertices[2].green, 0.1f + 0.5f * std::sqrt(0.5f), 1e-5);  // the second
    for (i32 i = 0; i < 3; ++i) EXPECT_NE(batch->Vertex(first + i).code & ClipCode::kLit, 0u);
    EXPECT_EQ(batch->flags & VertexBatch::kVertexColours, VertexBatch::kVertexColours);

    // Lit once a frame: a brighter light changes nothing until the next frame.
    bulb.red = 1.0f;
    // Only the log is cleared, without a new frame, so the second fill meets the same batch
    // vertices with kLit still set.
    log = {};
    material.fill(&material, &face);
    EXPECT_NEAR(log.vertices[1].red, 0.6f, 1e-5);
}

}  // namespace
