// The order in which the span buffer draws its keyed and translucent records
// (far to near, whatever the submission order, behind the opaque ones), and
// the alpha-texture face drawer on a software surface, which keeps the sort
// mode of the frame it draws into.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "gfx/matfill.h"
#include "gfx/software/swdevice_fixture.h"

using namespace swdev;

namespace {

constexpr i32 kSize = 24;
constexpr u8 kBackground = 40;

// One polygon of a scene, with the depth the immediate reference sorts by.
struct Piece {
    f32 depth;
    std::function<void(GFXSurface*)> draw;
};

class SoftOrderTest : public SoftTest {
protected:
    // An opaque square over the whole surface in the background colour, at
    // a depth behind everything else (the default is far where the larger
    // depth is the nearer).
    static Piece Background(f32 z = 0.05f) {
        return {z, [z](GFXSurface* s) { Opaque(s, kBackground, 0, 0, kSize, kSize, z); }};
    }

    static void Opaque(GFXSurface* s, u8 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 z) {
        GFXRasterTable* rt = s->rasterTable;
        rt->SetShadeMode(s, 1);
        rt->SetHazeMode(s, 8);
        rt->SetAlphaMode(s, 0);
        rt->SetTransparency(s, 0);
        rt->SetTextureMode(s, 0);
        rt->SetColourIndex(s, colour, -1);
        Polygon(s, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    }

    // A textured square, perspective-correct where allowed: keyed (texel 0
    // transparent) at full light, or unlit and translucent through the
    // texture's set (alpha mode 3).
    static void Textured(GFXSurface* s, GFXBitmap* texture, bool keyed, f32 x0, f32 y0, f32 x1, f32 y1, f32 z) {
        GFXRasterTable* rt = s->rasterTable;
        rt->SetHazeMode(s, 8);
        rt->SetShadeMode(s, keyed ? 2 : 1);
        rt->SetLightIntensity(s, 1.0f);
        rt->SetTextureMode(s, 1);
        rt->SetPerspectiveCorrection(s, 1);
        rt->SetTransparency(s, keyed ? 1 : 0);
        rt->SetAlphaMode(s, keyed ? 0 : 3);
        rt->SetTexture(s, texture);
        Polygon(s, {{x0, y0, z, 0, 0}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1}, {x0, y1, z, 0, 1}}, true);
        rt->SetTransparency(s, 0);
        rt->SetAlphaMode(s, 0);
    }

    // The pieces drawn at once in the order given.
    static std::vector<u8> Immediate(const std::vector<Piece>& pieces) {
        Canvas c(kSize, kSize, palette());
        c.rt()->Begin3D(c.s());
        for (const Piece& p : pieces) p.draw(c.s());
        c.rt()->End3D(c.s());
        return c.Pixels();
    }

    // The pieces recorded in the span buffer in the order given.
    static std::vector<u8> Spans(const std::vector<Piece>& pieces, u32 sortMode) {
        Canvas c(kSize, kSize, palette());
        c.rt()->Begin3D(c.s());
        c.rt()->SetDepthTest(c.s(), sortMode);
        for (const Piece& p : pieces) p.draw(c.s());
        c.rt()->End3D(c.s());
        return c.Pixels();
    }

    static i32 Differing(const std::vector<u8>& a, const std::vector<u8>& b) {
        i32 n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n;
    }
};

// Two keyed sprites with holes and two translucent panes, each pair
// overlapping, recorded near first: the span buffer draws them as the
// immediate path does when it gets them far to near, and unlike what it does
// with them near first (so the scene tells the two orders apart). Without
// the permission of perspective correction the other resolver runs, and the
// smaller depth is the nearer.
TEST_F(SoftOrderTest, KeyedAndTranslucentRecordsAreDrawnFarToNear) {
    // Holes in a checker of 2 x 2 texel blocks, offset between the two.
    auto spriteA = MakeTexture(8, 8, 0, [](i32 x, i32 y) { return ((x / 2 + y / 2) & 1) ? 0 : 70; });
    auto spriteB = MakeTexture(8, 8, 0, [](i32 x, i32 y) { return ((x / 2 + y / 2) & 1) ? 90 : 0; });
    auto paneA = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    auto paneB = MakeTexture(4, 4, 1, [](i32, i32) { return 180; });

    struct Case {
        const char* what;
        bool keyed;
        GFXBitmap* near;
        GFXBitmap* far;
    } cases[] = {
        {"keyed sprites", true, spriteA.get(), spriteB.get()},
        {"translucent panes", false, paneA.get(), paneB.get()},
    };
    for (const Case& k : cases) {
        for (bool perspectiveAllowed : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (perspectiveAllowed ? "" : ", smaller depth nearer"));
            gSoftRaster.perspectiveAllowed = perspectiveAllowed ? 1 : 0;
            const f32 nearZ = perspectiveAllowed ? 0.9f : 0.2f;
            const f32 farZ = perspectiveAllowed ? 0.5f : 0.6f;
            const Piece background = Background(perspectiveAllowed ? 0.05f : 0.95f);
            GFXBitmap* nearTexture = k.near;
            GFXBitmap* farTexture = k.far;
            const bool keyed = k.keyed;
            const Piece nearPiece{nearZ, [=](GFXSurface* s) { Textured(s, nearTexture, keyed, 4, 4, 16, 16, nearZ); }};
            const Piece farPiece{farZ, [=](GFXSurface* s) { Textured(s, farTexture, keyed, 8, 8, 20, 20, farZ); }};

            const std::vector<u8> farToNear = Immediate({background, farPiece, nearPiece});
            const std::vector<u8> nearToFar = Immediate({background, nearPiece, farPiece});
            ASSERT_GT(Differing(farToNear, nearToFar), 0) << "the scene does not show the order";
            for (u32 sortMode : {1u, 2u}) {
                EXPECT_EQ(Differing(Spans({nearPiece, farPiece, background}, sortMode), farToNear), 0)
                    << "sort mode " << sortMode;
            }
            // The panes' overlap, spelled out: the far pane over the
            // background, then the near one over that.
            if (!keyed) {
                const u8* blend = translucent().translucencyTable;
                EXPECT_EQ(farToNear[12 * kSize + 12], blend[150 * 256 + blend[180 * 256 + kBackground]]);
            }
        }
    }
}

// Records of equal depth keep their submission order, as the immediate path
// would draw them.
TEST_F(SoftOrderTest, TranslucentRecordsOfEqualDepthKeepTheirSubmissionOrder) {
    auto paneA = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    auto paneB = MakeTexture(4, 4, 1, [](i32, i32) { return 180; });
    const Piece first{0.5f, [&](GFXSurface* s) { Textured(s, paneA.get(), false, 4, 4, 16, 16, 0.5f); }};
    const Piece second{0.5f, [&](GFXSurface* s) { Textured(s, paneB.get(), false, 8, 8, 20, 20, 0.5f); }};
    const std::vector<u8> expected = Immediate({Background(), first, second});
    ASSERT_GT(Differing(expected, Immediate({Background(), second, first})), 0);
    EXPECT_EQ(Differing(Spans({first, second, Background()}, 1), expected), 0);
}

// An opaque square between the two panes hides the far one where it lies and
// still shows through the near one: the sort draws behind the opaque pass,
// never over it. The panes' texels are all alike, so the far pane's spans,
// cut by the square, fill as the immediate path's whole rows do.
TEST_F(SoftOrderTest, OpaqueInFrontOfATranslucentRecordStillHidesIt) {
    auto paneA = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    auto paneB = MakeTexture(4, 4, 1, [](i32, i32) { return 180; });
    const Piece nearPane{0.9f, [&](GFXSurface* s) { Textured(s, paneA.get(), false, 4, 4, 16, 16, 0.9f); }};
    const Piece square{0.7f, [](GFXSurface* s) { Opaque(s, 60, 10, 2, 22, 14, 0.7f); }};
    const Piece farPane{0.5f, [&](GFXSurface* s) { Textured(s, paneB.get(), false, 8, 8, 20, 20, 0.5f); }};

    const std::vector<u8> expected = Immediate({Background(), farPane, square, nearPane});
    const std::vector<u8> got = Spans({nearPane, farPane, square, Background()}, 1);
    EXPECT_EQ(Differing(got, expected), 0);
    const u8* blend = translucent().translucencyTable;
    EXPECT_EQ(got[12 * kSize + 12], blend[150 * 256 + 60]);   // near pane over the square
    EXPECT_EQ(got[10 * kSize + 18], 60);                       // the square hides the far pane
    EXPECT_EQ(got[16 * kSize + 18], blend[180 * 256 + kBackground]);  // far pane, nothing in front
}

// ---- the alpha-texture face drawer on a software surface -----------------------------------------

// The vertex batch as the drawer sees it: the face's corners are drawn as a
// clockwise triangle through the surface's table, at depth 0.8.
u32 gBatchFlags = 0;
const ProjectedVertex kCorners[3] = {{2, 2, 0.8f}, {20, 2, 0.8f}, {2, 20, 0.8f}};

const MeshDrawHooks kDrawHooks = {
    [](VertexBatch*) { return &gBatchFlags; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](VertexBatch*, const MeshFace*, u32) {
        GFXSurface* s = gMeshDrawContext.surface;
        const TextureCoord tex[3] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i) s->rasterTable->AddVertexTex(s, &kCorners[i], &tex[i], 0);
        s->rasterTable->EmitPolygon(s);
    },
    nullptr,
};

class SoftAlphaFaceTest : public SoftOrderTest {
protected:
    void SetUp() override {
        SoftOrderTest::SetUp();
        SetMeshDrawHooks(&kDrawHooks);
        material.type = 0x2103;
        material.bitmap = &resource;
        resource.object = pane.get();
        ChooseMaterialFill(&material);
        ASSERT_EQ(material.fill, FillAlphaTexture);
    }
    void TearDown() override {
        SetMeshDrawHooks(nullptr);
        gMeshDrawContext = MeshDrawContext{};
        SoftOrderTest::TearDown();
    }

    void DrawFace(GFXSurface* s) {
        const f32 scale[3] = {1, 1, 1}, bias[3] = {0, 0, 0};
        SetMeshDrawContext(nullptr, 0, scale, bias, s, nullptr, &options);
        const MeshFace face{{{0, 0}, {1, 1}, {2, 2}}, 0};
        material.fill(&material, &face);
    }

    BitmapPtr pane = MakeTexture(4, 4, 1, [](i32, i32) { return 150; });
    ResourceObject resource;
    MeshMaterial material;
    DrawOptions options{1, 0, 1.0f};  // perspective-correct
};

// The drawer used to put the surface into span-buffer mode around its face
// and leave it in sort mode 1: an immediate frame then recorded the rest of
// its polygons and drew them unsorted against what was drawn before; a frame
// in a keyed sort mode lost its key flag.
TEST_F(SoftAlphaFaceTest, AlphaTextureLeavesTheSortModeAsItFoundIt) {
    for (u32 sortMode : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("sort mode " + std::to_string(sortMode));
        Canvas c(kSize, kSize, palette());
        GFXRasterTable* rt = c.rt();
        rt->Begin3D(c.s());
        rt->SetDepthTest(c.s(), sortMode);
        const auto emit = rt->EmitPolygon;
        const u32 keyFlags = gSoftRaster.keyFlags;

        DrawFace(c.s());
        EXPECT_EQ(gSoftRaster.sortMode, sortMode);
        EXPECT_EQ(gSoftRaster.keyFlags, keyFlags);
        EXPECT_EQ(rt->EmitPolygon, emit);
        // An opaque polygon after the face, beside it.
        Opaque(c.s(), 60, 18, 18, 24, 24, 0.9f);
        if (sortMode == 0) {
            // Both drawn at once, the face blended over the background 0.
            EXPECT_EQ(c.At(8, 4), translucent().translucencyTable[150 * 256 + 0]);
            EXPECT_EQ(c.At(21, 21), 60);
        } else {
            EXPECT_EQ(c.Count(0), kSize * kSize);  // all of it waits for the frame end
        }
        rt->End3D(c.s());
        EXPECT_EQ(c.At(8, 4), translucent().translucencyTable[150 * 256 + 0]);
        EXPECT_EQ(c.At(21, 21), 60);
        EXPECT_EQ(gSoftRaster.sortMode, 0u);
    }
}

}  // namespace
