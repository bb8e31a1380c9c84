// Faces and 2D layers drawn through a recording raster table: derived corners,
// texture defaults, the render flags around a draw, projected faces and the
// tiles of a layer as faces.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "engine3d/buffer3d.h"
#include "engine3d/buffer_fixture.h"
#include "engine3d/camera.h"
#include "engine3d/face3d.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"

using namespace buffertest;
using enginetest::SentVertex;

namespace {

// Draws faces and tiled layers into a host buffer and compares the vertices and state calls that
// reach the raster table with hand-worked values. Vertices and polygons land in the log, while
// state calls are noted as text that Take hands over. The texture entry notes the host's render
// flags at the moment of the call, which is how flags that exist only during a draw become
// visible. This pointer has to name the live host whenever a textured face is drawn.
GS3DBuffer* gDrawn = nullptr;  // whose render flags SetTexture notes

class FaceTest : public BufferTest {
protected:
    void SetUp() override {
        BufferTest::SetUp();
        // The lambda captures nothing, so that it can serve as a table entry; it finds the host
        // through gDrawn.
        table.SetTexture = [](GFXSurface*, GFXBitmap*) {
            char text[32];
            std::snprintf(text, sizeof text, "settexture flags %03x", gDrawn->renderFlags);
            Note(text);
        };
        delete MakePrimary();
        host = std::make_unique<GS3DBuffer>(320, 240, 8, true);
        gDrawn = host.get();
        texture = GFXBitmap::Create(8, 8, 8);
        // Calls made while the buffers and the texture were set up are dropped, so each test sees
        // its own.
        calls.clear();
    }
    void TearDown() override {
        GFXBitmap::Destroy(texture);
        host.reset();
        gDrawn = nullptr;
        BufferTest::TearDown();
    }

    std::unique_ptr<GS3DBuffer> host;
    GFXBitmap* texture = nullptr;
};

void ExpectCorner(const SentVertex& v, f32 x, f32 y, f32 z, f32 u, f32 tv) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.invW, z);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
}

// Corner 1 takes x from corner 2 and y from corner 0, corner 3 the reverse, and both take the mean
// depth: (0.5 + 0.25) / 2 = 0.375.
TEST_F(FaceTest, TwoCornersMakeTheAxisAlignedRectangleAndAreRestoredAfterwards) {
    GS3DFace face;
    face.projected = 0;
    face.bitmap = texture;
    face.corners[0] = Point3F{10, 20, 0.5f};
    face.corners[2] = Point3F{50, 60, 0.25f};
    host->DrawFace(&face);
    ASSERT_EQ(log.polygons.size(), 1u);
    const auto& p = log.polygons[0];
    ASSERT_EQ(p.size(), 4u);
    ExpectCorner(p[0], 10, 20, 0.5f, 0, 0);
    ExpectCorner(p[1], 50, 20, 0.375f, 1, 0);
    ExpectCorner(p[2], 50, 60, 0.25f, 1, 1);
    ExpectCorner(p[3], 10, 60, 0.375f, 0, 1);
    // The derived corners serve one draw only. They go back to unset, so a caller may move corners
    // 0 and 2 and draw again.
    EXPECT_TRUE(GS3DFace::IsUnset(face.corners[1].x));
    EXPECT_TRUE(GS3DFace::IsUnset(face.corners[3].y));
    EXPECT_EQ(face.cornersComplete, 0u);
    EXPECT_EQ(face.drawCount, 1u);

    // Corners that already form the rectangle are kept and marked complete.
    face.corners[1] = Point3F{50, 20, 0.375f};
    face.corners[3] = Point3F{10, 60, 0.375f};
    host->DrawFace(&face);
    EXPECT_EQ(face.cornersComplete, 1u);
    EXPECT_FLOAT_EQ(face.corners[1].x, 50);
}

// A scale of 0 counts as 1, each axis by itself: scales 4 and 0 give a triangle's corner 1 the
// pair (4, 1). The fourth expected pair of a triangle is not compared.
TEST_F(FaceTest, TextureDefaultsFollowTheShapeAndTheScale) {
    struct Case {
        const char* name;
        bool triangle;
        f32 scaleU, scaleV;
        TextureCoord expected[4];
    };
    const Case cases[] = {
        {"quad", false, 0, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"scaled quad", false, 2, 3, {{0, 0}, {2, 0}, {2, 3}, {0, 3}}},
        {"triangle", true, 0, 0, {{0, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"scaled triangle", true, 4, 0, {{0, 0}, {4, 1}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each row keeps polygons[0] the polygon of that row.
        log = enginetest::RasterLog{};
        GS3DFace face;
        face.projected = 0;
        face.bitmap = texture;
        face.scaleU = c.scaleU;
        face.scaleV = c.scaleV;
        face.corners[0] = Point3F{0, 0, 1};
        face.corners[2] = Point3F{10, 10, 1};
        // Corner 1 given and corner 3 left unset makes the face a triangle, sent as three
        // vertices.
        if (c.triangle) face.corners[1] = Point3F{10, 0, 1};
        face.texture[0] = TextureCoord{GS3DFace::kUnset, GS3DFace::kUnset};
        host->DrawFace(&face);
        ASSERT_EQ(log.polygons.size(), 1u);
        const auto& p = log.polygons[0];
        ASSERT_EQ(p.size(), c.triangle ? 3u : 4u);
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_FLOAT_EQ(p[i].u, c.expected[i].u) << i;
            EXPECT_FLOAT_EQ(p[i].v, c.expected[i].v) << i;
        }
    }
}

TEST_F(FaceTest, AFaceDrawnTwiceKeepsItsFirstTexturePairs) {
    GS3DFace face;
    face.projected = 0;
    face.bitmap = texture;
    face.corners[0] = Point3F{0, 0, 1};
    face.corners[2] = Point3F{10, 10, 1};
    host->DrawFace(&face);
    // The first draw stored the default pairs in the face, so the new scale no longer matters:
    // corner 2 keeps u = 1 instead of 5.
    face.scaleU = 5;
    host->DrawFace(&face);
    ASSERT_EQ(log.polygons.size(), 2u);
    EXPECT_FLOAT_EQ(log.polygons[1][2].u, 1);
    EXPECT_EQ(face.drawCount, 2u);
}

// The flags noted at the texture call show what the draw adds. A scale above 1 on either axis
// turns 084 into 184, and a projected face turns it into 0c4.
TEST_F(FaceTest, RenderFlagsDuringTheDrawAndAfterIt) {
    struct Case {
        const char* name;
        bool textured;
        f32 scaleU, scaleV;
        u32 projected;
        const char* during;  // the texture call, or the flat colour call
    };
    const Case cases[] = {
        {"flat", false, 1, 1, 0, "colour -1 -1"},
        {"unit scale", true, 1, 1, 0, "settexture flags 084"},
        {"wider scale wraps", true, 2, 1, 0, "settexture flags 184"},
        {"taller scale wraps", true, 1, 1.5f, 0, "settexture flags 184"},
        {"projected adds perspective", true, 0, 0, 1, "settexture flags 0c4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapping is set beforehand, so the unit scale row also shows that the draw does not
        // simply keep the caller's flag.
        host->renderFlags = RenderFlag::kShadeFlat | RenderFlag::kTextureWrap;
        GS3DFace face;
        face.projected = c.projected;
        face.bitmap = c.textured ? texture : nullptr;
        face.scaleU = c.scaleU;
        face.scaleV = c.scaleV;
        face.corners[0] = Point3F{0, 0, 1};
        face.corners[2] = Point3F{10, 10, 1};
        calls.clear();
        host->DrawFace(&face);
        const Calls noted = Take();
        ASSERT_FALSE(noted.empty());
        EXPECT_EQ(noted[0], c.during);
        // The flags are put back as they were, and nothing is sent for them.
        EXPECT_EQ(host->renderFlags, RenderFlag::kShadeFlat | RenderFlag::kTextureWrap);
        EXPECT_EQ(noted.size(), 1u);
    }
    // A null face is accepted and makes no calls.
    host->DrawFace(nullptr);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FaceTest, AProjectedFaceGoesThroughTheCameraWithItsShading) {
    GS3DCamera camera(host.get());
    host->BeginFrame();
    GS3DFace face;
    face.bitmap = texture;
    face.shaded = 1;
    // All four corners are given by hand, so nothing needs to be derived.
    face.cornersComplete = 1;
    face.corners[0] = Point3F{-1, 10, 1};
    face.corners[1] = Point3F{1, 10, 1};
    face.corners[2] = Point3F{1, 10, -1};
    face.corners[3] = Point3F{-1, 10, -1};
    // Red is a quarter of the corner's number and so tells which corner a received vertex came
    // from.
    for (int i = 0; i < 4; ++i) face.shading[i] = VertexColour{0, 0.25f * static_cast<f32>(i), 0.5f, 1, 0};
    host->SetRenderFlags(RenderFlag::kTextured, true);  // so that the batch copies the texture pairs
    host->DrawFace(&face);
    host->EndFrame();
    ASSERT_EQ(log.polygons.size(), 1u);
    const auto& p = log.polygons[0];
    ASSERT_EQ(p.size(), 4u);
    // The batch sends the last corner first.
    EXPECT_FLOAT_EQ(p[0].red, 0.75f);
    EXPECT_FLOAT_EQ(p[1].red, 0.0f);
    EXPECT_FLOAT_EQ(p[3].u, 1.0f);
    EXPECT_FLOAT_EQ(p[3].v, 1.0f);
    // Corner 0 (left, top) lies left of and above corner 2 on the screen.
    EXPECT_LT(p[1].x, p[3].x);
    EXPECT_LT(p[1].y, p[3].y);
    // Corners at x = -1 and x = 1 lie evenly about the middle of the 320 wide view, so their
    // screen positions add up to 320.
    EXPECT_NEAR(p[1].x + p[3].x, 320.0f, 1.0f);
}

// ---- 2D layers ------------------------------------------------------------------------------

class LayerTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        layer = std::make_unique<GS3DBuffer>(300, 100, 8, true);
        // A 300 x 100 layer in 128 x 128 tiles has one row of three columns, 128, 128 and 44 wide.
        ASSERT_TRUE(layer->AllocateTiles(128, 128));
        // The origin is subtracted when the layer is placed, so its left top corner lands at (20,
        // 30) on the host.
        layer->SetOrigin(-20, -30);
        calls.clear();
    }
    void TearDown() override {
        // The layer goes before the base class takes down the host and the table.
        layer.reset();
        FaceTest::TearDown();
    }
    std::unique_ptr<GS3DBuffer> layer;
};

TEST_F(LayerTest, AnUnscaledLayerIsDrawnTileByTileAtItsPlaceJustInFront) {
    host->Draw2DBuffer(layer.get(), Point3F{1, 1, 0});
    EXPECT_EQ(layer->host, nullptr);
    ASSERT_EQ(log.polygons.size(), 3u);
    // Only the used part of a tile is drawn: the last column covers 300 - 256 = 44 texels and the
    // row covers 100, each out of 128.
    const f32 lastU = 44.0f / 128.0f, lastV = 100.0f / 128.0f;
    // Depth 0 is replaced by 0.0001. The third tile starts at x = 20 + 256 = 276 and ends at 320.
    ExpectCorner(log.polygons[0][0], 20, 30, 0.0001f, 0, 0);
    ExpectCorner(log.polygons[1][2], 276, 130, 0.0001f, 1, lastV);
    ExpectCorner(log.polygons[2][0], 276, 30, 0.0001f, 0, 0);
    ExpectCorner(log.polygons[2][2], 320, 130, 0.0001f, lastU, lastV);
    EXPECT_EQ(layer->Tile(2, 0)->paletteIndex, -1);
    // Each tile is handed over again only after it changed.
    EXPECT_EQ(Take(), (Calls{"refresh 1", "settexture flags 084", "refresh 1", "settexture flags 084", "refresh 1",
                             "settexture flags 084"}));
    host->Draw2DBuffer(layer.get(), Point3F{1, 1, 0.5f});
    EXPECT_EQ(Take(), (Calls{"settexture flags 084", "settexture flags 084", "settexture flags 084"}));
    EXPECT_FLOAT_EQ(log.polygons[3][0].invW, 0.5f);
    // The changed area starts at x = 130, inside the second tile (128 to 255), so only that tile
    // is refreshed by the next draw.
    const GSRect second{130, 0, 10, 10};
    layer->Update(&second);
    host->Draw2DBuffer(layer.get(), Point3F{1, 1, 0.5f});
    EXPECT_EQ(Take(), (Calls{"settexture flags 084", "refresh 1", "settexture flags 084", "settexture flags 084"}));
}

TEST_F(LayerTest, AScaledLayerIsCentredAndProjected) {
    GS3DCamera camera(host.get());
    host->BeginFrame();
    host->Draw2DBuffer(layer.get(), Point3F{0.01f, 0.01f, 5});
    // The last tile's far corner: half the scaled size right of and below
    // the centre, at the depth, through the camera.
    VertexBatch* batch = host->batch;
    ASSERT_GE(batch->Count(), 4);
    // A copy, taken before the next AddPoints changes the batch.
    const BatchVertex drawn = batch->Vertex(2);
    // The scaled size is 300 * 0.01 = 3 by 100 * 0.01 = 1, and half of that is 1.5 by 0.5.
    const Point3F corner{1.5f, 0.5f, 5};
    // The same point sent through the same batch gives the expected clip values, so the test need
    // not repeat the camera's arithmetic.
    batch->AddPoints(1, &corner);
    const BatchVertex expected = batch->Vertex(batch->Count() - 1);
    host->EndFrame();
    EXPECT_NEAR(drawn.clipX, expected.clipX, 1e-4f);
    EXPECT_NEAR(drawn.clipY, expected.clipY, 1e-4f);
    EXPECT_NEAR(drawn.clipZ, expected.clipZ, 1e-4f);
    EXPECT_NEAR(drawn.w, expected.w, 1e-4f);
    const Calls noted = Take();
    ASSERT_FALSE(noted.empty());
    // The call from BeginFrame is still in the list, so the first tile's calls start at index 1.
    EXPECT_EQ(noted.front(), "begin3d");
    EXPECT_EQ(noted[1], "refresh 1");
    EXPECT_EQ(noted[2], "settexture flags 0c4");
}

// Three ways to have nothing to draw: no layer, a layer whose tiles were freed, and DrawTiles
// called directly while the layer has no host.
TEST_F(LayerTest, NothingIsDrawnWithoutTilesOrLayer) {
    host->Draw2DBuffer(nullptr, Point3F{1, 1, 0});
    layer->FreeTiles();
    host->Draw2DBuffer(layer.get(), Point3F{1, 1, 0});
    layer->DrawTiles(Point3F{1, 1, 0});  // no host outside Draw2DBuffer
    EXPECT_TRUE(log.polygons.empty());
    EXPECT_TRUE(Take().empty());
}

}  // namespace
