// The ripple layer: picture checks, the field's propagation, raindrops, the
// wind-ripple pool and fade-in, the picture written back, the shade table and
// the band codes of the collected terrain triangles.
#include "world/waveywater.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine3d/gridrenderer.h"
#include "engine3d/projection.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "scene_fixture.h"
#include "wiring/answers.h"

namespace {

using world::RippleParameters;
using world::WaveyWater;

// Pictures come from GFXBitmap::Create, so unique_ptr has to hand them to GFXBitmap::Destroy
// instead of calling delete.
struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

// Fills an 8-bit picture so that a texel's value tells where it came from: texel (44, 5) holds 44
// * 7 + 5 * 13 = 373, cut to 117 in a byte. Other depths stay unfilled because the loop writes one
// byte per pixel. A failed Create comes back as a null pointer.
BitmapPtr Picture(i32 w, i32 h, i32 depth = 8) {
    BitmapPtr b(GFXBitmap::Create(w, h, depth));
    if (b != nullptr && depth == 8) {
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) b->pixels[y * b->stride + x] = static_cast<u8>(x * 7 + y * 13);
    }
    return b;
}

// A ready field has one cell per 4 by 4 texels, so 256 by 64 gives 64 by 16. A refused picture
// leaves both field sizes at 0.
struct Shape {
    i32 width, height, depth;
    bool ready;
    i32 fieldWidth, fieldHeight;
};

TEST(WaveyWaterTexture, OnlyEightBitPowerOfTwoPicturesMakeAField) {
    // 100 and 96 are not powers of two, and 16 bits is the wrong depth. 2 by 2 passes both of
    // those rules but is refused, since a quarter of it is less than one cell.
    const Shape cases[] = {
        {256, 256, 8, true, 64, 64}, {256, 64, 8, true, 64, 16}, {4, 4, 8, true, 1, 1},
        {100, 64, 8, false, 0, 0},   {256, 96, 8, false, 0, 0},  {256, 256, 16, false, 0, 0},
        {2, 2, 8, false, 0, 0},
    };
    for (const Shape& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        WaveyWater layer;
        BitmapPtr picture = Picture(c.width, c.height, c.depth);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(layer.SetTexture(picture.get()), c.ready);
        EXPECT_EQ(layer.Ready(), c.ready);
        EXPECT_EQ(layer.FieldWidth(), c.fieldWidth);
        EXPECT_EQ(layer.FieldHeight(), c.fieldHeight);
        // The picture is declared after the layer and so is destroyed first. Release writes into
        // the picture, so it has to run while the picture still exists.
        layer.Release();
    }
    WaveyWater layer;
    EXPECT_FALSE(layer.SetTexture(nullptr));
    // Every step returns at once on a layer that is not ready.
    layer.AddRaindrop(0, 0, 50);
    layer.Advance(0);
    layer.Prepare(0);
    EXPECT_FALSE(layer.Ready());
}

// Gives each test a ready 64 by 64 field. Members are destroyed in reverse order, so picture must
// stay declared before layer to outlive it.
class RippleFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        picture = Picture(256, 256);
        ASSERT_TRUE(layer.SetTexture(picture.get()));
    }
    i32 NonZeroHeights() {
        i32 n = 0;
        for (i32 y = 0; y < layer.FieldHeight(); ++y)
            for (i32 x = 0; x < layer.FieldWidth(); ++x) n += layer.Height(x, y) != 0;
        return n;
    }
    BitmapPtr picture;
    WaveyWater layer;
};

TEST_F(RippleFieldTest, OnePrepareStepSpreadsASingleHeightToItsNeighbours) {
    // At the corner cell the neighbours wrap to the far row and column.
    const i32 h = 0x123457;
    layer.Height(0, 0) = h;
    layer.Prepare(0);
    // All neighbours are 0, so the velocity becomes minus the cell's own height, and adding it
    // brings the height to exactly 0.
    EXPECT_EQ(layer.Velocity(0, 0), -h);
    EXPECT_EQ(layer.Height(0, 0), 0);
    // The shifts drop low bits, which this h makes visible: 1193047 gives an edge share of 149130
    // and a diagonal share of 74565. Each height then loses a 32nd of itself, so an edge cell ends
    // at 149130 - 4660 = 144470.
    const i32 edge = h >> 3, diagonal = h >> 4;
    for (const auto& [x, y] : {std::pair{1, 0}, {63, 0}, {0, 1}, {0, 63}}) {
        SCOPED_TRACE(testing::Message() << "edge " << x << "," << y);
        EXPECT_EQ(layer.Velocity(x, y), edge);
        EXPECT_EQ(layer.Height(x, y), edge - (edge >> 5));
    }
    for (const auto& [x, y] : {std::pair{1, 1}, {63, 1}, {1, 63}, {63, 63}}) {
        SCOPED_TRACE(testing::Message() << "diagonal " << x << "," << y);
        EXPECT_EQ(layer.Velocity(x, y), diagonal);
        EXPECT_EQ(layer.Height(x, y), diagonal - (diagonal >> 5));
    }
    EXPECT_EQ(layer.Velocity(2, 0), 0);
    EXPECT_EQ(NonZeroHeights(), 8);
}

TEST_F(RippleFieldTest, ARaindropSetsOneWrappedCell) {
    layer.AddRaindrop(-1, -1, 50);
    // Heights are held in units of 1/65536, so 50 is stored as 3276800. Coordinates wrap modulo 64
    // both ways: -1, 127 and -65 all land on 63.
    EXPECT_EQ(layer.Height(63, 63), 50 * 65536);
    layer.AddRaindrop(64 + 63, -65, 50);  // set again, not added
    EXPECT_EQ(layer.Height(63, 63), 50 * 65536);
    EXPECT_EQ(NonZeroHeights(), 1);
}

TEST_F(RippleFieldTest, TheTwentyFirstWindRippleIsRefusedUntilOneEnds) {
    RippleParameters p;
    for (i32 i = 0; i < WaveyWater::kMaxEmitters; ++i) ASSERT_TRUE(layer.AddWindRipple(i, i, p)) << i;
    EXPECT_FALSE(layer.AddWindRipple(0, 0, p));
    EXPECT_EQ(layer.ActiveEmitters(), 20);
    // 12 frames in, 30 held, 20 out and one more to return to the pool.
    for (i32 f = 0; f < 62; ++f) layer.Advance(0);
    // The three phases add up to 62 frames, and a ripple that has just faded out still holds its
    // slot.
    EXPECT_EQ(layer.ActiveEmitters(), 20);
    layer.Advance(0);
    layer.Advance(0);
    EXPECT_EQ(layer.ActiveEmitters(), 0);
    EXPECT_TRUE(layer.AddWindRipple(0, 0, p));
    EXPECT_GT(NonZeroHeights(), 0);
}

TEST_F(RippleFieldTest, FadeInReachesHoldingOnTheTwelfthFrame) {
    ASSERT_TRUE(layer.AddWindRipple(3, 4, RippleParameters{}));
    const world::RippleEmitter* e = layer.FirstEmitter();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fadeInStep, 26214);
    EXPECT_EQ(e->attenuation, WaveyWater::kMaxAmplitude);
    // x is kept in 1/65536 of a cell while y is a whole cell number, so the two must not be mixed.
    EXPECT_EQ(e->x, 3 * 65536);
    EXPECT_EQ(e->y, 4);
    // The attenuation counts down as the ripple appears. Ten steps of 26214 take 262140 off 262144
    // and leave 4; the eleventh gives -26210, still in state 0, and the twelfth sets exactly 0 and
    // moves on to state 1.
    for (i32 f = 0; f < 10; ++f) layer.Advance(0);
    EXPECT_EQ(e->attenuation, 4);
    EXPECT_EQ(e->state, 0);
    layer.Advance(0);
    EXPECT_LT(e->attenuation, 0);
    EXPECT_EQ(e->state, 0);
    layer.Advance(0);
    EXPECT_EQ(e->attenuation, 0);
    EXPECT_EQ(e->state, 1);
}

TEST_F(RippleFieldTest, ReleaseWritesThePictureBack) {
    // These texels hold 0 and 236. Neither equals the 0xEE written next, so the checks pass only
    // if Release restores the layer's own copy.
    const u8 first = picture->pixels[0], last = picture->pixels[255 * picture->stride + 255];
    for (i32 y = 0; y < 256; ++y) std::memset(picture->pixels + y * picture->stride, 0xEE, 256);
    layer.Release();
    EXPECT_FALSE(layer.Ready());
    EXPECT_EQ(picture->pixels[0], first);
    EXPECT_EQ(picture->pixels[255 * picture->stride + 255], last);
}

TEST_F(RippleFieldTest, RenderingNeedsAContextAndWritesThePicture) {
    scenetest::RecordingBuffer context;
    // The lambda below captures nothing, so its counter has to be static, and a static keeps its
    // value if the test is repeated in one process.
    static i32 refreshed = 0;
    refreshed = 0;
    context.table.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8) { ++refreshed; };
    // A grey palette of the picture's own: brightness j is nearest grey index j.
    picture->palette = new GFXPalette();
    for (i32 k = 0; k < 256; ++k) picture->palette->sets[0].colors[k] = GFXPaletteEntry{u8(k), u8(k), u8(k), 0};
    layer.SetContext(&context.buffer, true);
    ASSERT_TRUE(layer.Enabled());
    // The table stays within 1 to 254: brightness 0 and 255 have exact greys at the two ends but
    // get the nearest entry inside.
    EXPECT_EQ(layer.ShadeTable()[0], 1);
    EXPECT_EQ(layer.ShadeTable()[100], 100);
    EXPECT_EQ(layer.ShadeTable()[255], 254);

    // A flat field leaves the picture as loaded; a slope shifts the texels.
    const u8 before = picture->pixels[0];
    layer.RenderAbove(0);
    EXPECT_EQ(picture->pixels[0], before);
    EXPECT_EQ(refreshed, 1);
    // Heights 0 everywhere: brightness 127 below the water.
    layer.RenderBelow(0);
    // The fill pattern put 33 * 7 + 17 * 13 = 452, cut to 196, in this texel, so 127 can only come
    // from the render.
    EXPECT_EQ(picture->pixels[17 * picture->stride + 33], 127);
    EXPECT_EQ(refreshed, 2);

    // A palette-less picture whose palette id is not in the buffer disables the layer.
    delete picture->palette;
    picture->palette = nullptr;
    picture->paletteIndex = 977;
    layer.SetContext(&context.buffer, true);
    EXPECT_FALSE(layer.Enabled());
}

TEST_F(RippleFieldTest, ASlopeDisplacesTheTexelsAbove) {
    scenetest::RecordingBuffer context;
    layer.SetContext(&context.buffer, false);
    // Heights rising by 2^18 a cell in x: the slope 2^19 moves each texel 4 columns.
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x) layer.Height(x, y) = x == 10 || x == 11 || x == 12 ? (x - 10) * (1 << 18) + (1 << 18) : 0;
    const i32 row = 5, column = 11 * 4;  // field cell (11, 1): neighbours 10 and 12 differ by 2^19
    // Cells 10 and 12 hold 2^18 and 3 * 2^18. The texel starts as 117; four columns to the right
    // the pattern gives 48 * 7 + 65 = 401, cut to 145. All rows are alike, so nothing moves in y.
    const u8 expected = static_cast<u8>((column + 4) * 7 + row * 13);
    layer.RenderAbove(0);
    EXPECT_EQ(picture->pixels[row * picture->stride + column], expected);
}

class EdgeTriangleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The edge lists work without a texture; they need only this flag, the water level and the
        // camera position given to BeginEdgeFrame.
        layer.active = 1;
        layer.waterLevel = 30.0f;
        layer.BeginEdgeFrame(0.0f, 0.0f);
    }
    WaveyWater layer;
};

// The code packs two bits per vertex: 2 above the water, 3 below it within the band, 1 under the
// band. Heights 31, 29, 35 against level 30 give 10 11 10, which is 0x2E.
struct BandCase {
    const char* what;
    f32 z[3];
    f32 x;  // every vertex at this x
    bool stored;
    u32 code;
};

TEST_F(EdgeTriangleTest, BandCodesDecideWhatIsStored) {
    const BandCase cases[] = {
        {"all above", {31, 32, 30.5f}, 0, false, 0x2A},
        {"all below, near", {29, 20, 10}, 0, true, 0x3F},
        {"across the surface", {31, 29, 35}, 10, true, 0x2E},
        {"all below the band", {-10000, -9980, -20000}, 0, false, 0x15},
        {"all below beyond 40 units", {29, 20, 10}, 40, false, 0},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.what);
        layer.BeginEdgeFrame(0.0f, 0.0f);
        for (i32 k = 0; k < 3; ++k) ASSERT_TRUE(layer.AddVertex(Point3F{c.x, static_cast<f32>(k), c.z[k]}));
        // True means only that the triangle was not refused for lack of room or an inactive layer.
        // A dropped triangle returns true as well, so the count has to be checked.
        EXPECT_TRUE(layer.AddTriangle(0, 1, 2, 0, 4, 8));
        ASSERT_EQ(layer.EdgeTriangleCount(), c.stored ? 1 : 0);
        if (!c.stored) continue;
        const world::EdgeTriangle& t = layer.EdgeTriangleAt(0);
        EXPECT_EQ(t.code, c.code);
        EXPECT_EQ(t.vertex[2], 2);
        EXPECT_EQ(t.tex[1].u, 1.0f);
        EXPECT_EQ(t.tex[1].v, 0.0f);
        EXPECT_EQ(t.tex[2].u, 0.5f);
    }
}

TEST_F(EdgeTriangleTest, OneNearCornerKeepsTheTriangleAndBadIndicesStoreNothing) {
    // The corners lie 39.9, 100 and 100 units from the camera. One corner under 40 is enough,
    // while a distance of exactly 40 is already too far.
    ASSERT_TRUE(layer.AddVertex(Point3F{39.9f, 0, 20}));
    ASSERT_TRUE(layer.AddVertex(Point3F{100, 0, 20}));
    ASSERT_TRUE(layer.AddVertex(Point3F{0, 100, 20}));
    EXPECT_TRUE(layer.AddTriangle(0, 1, 2, 0, 0, 0));
    EXPECT_EQ(layer.EdgeTriangleCount(), 1);
    EXPECT_TRUE(layer.AddTriangle(0, 1, 3, 0, 0, 0));   // vertex 3 was never added
    EXPECT_TRUE(layer.AddTriangle(0, 1, -1, 0, 0, 0));
    EXPECT_TRUE(layer.AddTriangle(0, 1, 2, 0, 9, 0));   // no texture point 9
    EXPECT_EQ(layer.EdgeTriangleCount(), 1);
}

TEST_F(EdgeTriangleTest, InactiveOrFullListsRefuse) {
    for (i32 i = 0; i < WaveyWater::kMaxEdgeVertices; ++i) ASSERT_TRUE(layer.AddVertex(Point3F{0, 0, 0}));
    EXPECT_FALSE(layer.AddVertex(Point3F{0, 0, 0}));
    EXPECT_EQ(layer.EdgeVertexCount(), 500);
    for (i32 i = 0; i < WaveyWater::kMaxEdgeTriangles; ++i) ASSERT_TRUE(layer.AddTriangle(0, 1, 2, 0, 0, 0));
    EXPECT_FALSE(layer.AddTriangle(0, 1, 2, 0, 0, 0));
    // Emptying both lists first makes sure that the refusals below come from the inactive layer
    // and not from a full list.
    layer.BeginEdgeFrame(0, 0);
    layer.active = 0;
    EXPECT_FALSE(layer.AddVertex(Point3F{0, 0, 0}));
    EXPECT_FALSE(layer.AddTriangle(0, 0, 0, 0, 0, 0));
}

}  // namespace

namespace {

TEST(WaterEdgeConnection, TerrainCollectorsFeedTheLayerWithTexturePointIndices) {
    wiring::WireEngine3dFromWorld();
    ASSERT_NE(gTerrainWaterHooks.addVertex, nullptr);
    ASSERT_NE(gTerrainWaterHooks.addTriangle, nullptr);
    WaveyWater& layer = world::Ripples();
    layer.active = 1;
    layer.waterLevel = 30.0f;
    layer.BeginEdgeFrame(0, 0);
    // The frame began with the camera at 0, 0, so finding 2 in the layer later shows that the
    // hooks pass this position on.
    gTerrainWater.cameraX = 2.0f;
    gTerrainWater.cameraY = 3.0f;
    for (i32 k = 0; k < 3; ++k) gTerrainWaterHooks.addVertex(Point3F{static_cast<f32>(k), 3.0f, 25.0f});
    BatchVertex corners[3] = {};
    corners[0].tex = TextureCoord{0.5f, 0.5f};  // centre: 8
    corners[1].tex = TextureCoord{1.0f, 0.0f};  // corner: 4
    corners[2].tex = TextureCoord{0.0f, 0.5f};  // edge midpoint: 1
    const BatchVertex* const vs[3] = {&corners[0], &corners[1], &corners[2]};
    // The descending order shows that each corner keeps its own vertex number: corner 0 goes with
    // vertex 2 and texture point 8.
    const i32 indices[3] = {2, 1, 0};
    gTerrainWaterHooks.addTriangle(vs, indices);
    ASSERT_EQ(layer.EdgeTriangleCount(), 1);
    const world::EdgeTriangle& t = layer.EdgeTriangleAt(0);
    EXPECT_EQ(t.vertex[0], 2);
    EXPECT_EQ(t.tex[0].u, WaveyWater::kTexturePoints[8].u);
    EXPECT_EQ(t.tex[1].u, WaveyWater::kTexturePoints[4].u);
    EXPECT_EQ(t.tex[2].v, WaveyWater::kTexturePoints[1].v);
    EXPECT_EQ(layer.cameraX, 2.0f);
    // This layer is shared by the whole process, so it is left inactive and empty for the tests
    // that follow.
    layer.active = 0;
    layer.BeginEdgeFrame(0, 0);
}

}  // namespace
