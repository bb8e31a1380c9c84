// The cast animation: which motion file a gender and view choose, loading
// the shared motion only when the file name changes, the quad corners of
// each camera view, the texture cache kept by what was drawn since the last
// sweep, and the pose-shape cache with its indices and cast durations.
#include "fishing/castanim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "applib/bitmap.h"
#include "core/persist.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "core/assertlog.h"
#include "engine3d/buffer3d.h"
#include "fishing/caster_fixture.h"
#include "gfx/fake_surface.h"
#include "gfx/gfxbitmap.h"
#include "mkdata/mkdata.h"
#include "world/object.h"

namespace {

using fishing::CasterTextures;
using fishing::gCasterAnim;

TEST(MotionFiles, GenderAndViewChooseTheFile) {
    struct Case {
        i32 gender, view;
        const char* file;
    };
    const Case cases[] = {
        {0, 0, "M3Motion.gsa"}, {1, 0, "F3Motion.gsa"}, {0, 1, "M1Motion.gsa"},
        {1, 1, "F1Motion.gsa"}, {2, 2, "M3Motion.gsa"},  // out of range: the first file
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fishing::MotionFileName(c.gender, c.view), c.file) << c.gender << "," << c.view;
}

// A loaded 8-bit bitmap of the size, its pixels counting up, with a colour
// table mapping index i to 0x4000 + i.
struct FakeBitmap {
    FakeBitmap(i16 w, i16 h, bool withTable = true) {
        pixels.resize(static_cast<std::size_t>(BitmapStride(1, w) * h));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<u8>(i);
        for (i32 i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<u16>(0x4000 + i);
        bitmap = GSBitmap{w, h, 1, static_cast<i16>(BitmapStride(1, w)), pixels.data(),
                          withTable ? table.data() : nullptr};
    }
    std::vector<u8> pixels;
    alignas(512) std::array<u16, 256> table{};
    GSBitmap bitmap{};
};

// A motion bitmap drawn once on a fake surface of a device kind and depth
// (the buffer lives as long as this).
struct DrawnOnce {
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
    DrawnOnce(FakeBitmap& art, u32 kind, i32 depth, GFXRasterTable* table) {
        auto* surface = new gfxtest::FakeSurface(64, 48, kind, depth, table);  // owned by the buffer
        buffer.surface = surface;
        buffer.context.surface = surface;
        fishing::gCasterDraw.buffer = &buffer;
        fishing::DrawCasterBitmap(&art.bitmap, 0, 0);
        fishing::gCasterDraw.buffer = nullptr;
    }
};

class CastAnimTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        GameDirTest::SetUp();
        fishing::FreeCasterAnim();
        fishing::gCasterDraw = fishing::CasterDrawState{};
    }
    void TearDown() override {
        fishing::FreeCasterAnim();
        fishing::FreeCasterShapesForTesting();
        GameDirTest::TearDown();
    }
};

TEST_F(CastAnimTest, TheMotionIsReloadedOnlyWhenTheFileNameChanges) {
    castertest::WriteMotionFiles(dir);
    FakeBitmap a(4, 4);
    ASSERT_TRUE(fishing::LoadCasterAnim("M3Motion.gsa"));
    ASSERT_NE(gCasterAnim, nullptr);
    EXPECT_EQ(gCasterAnim->GetTagFrameCount(600), castertest::kHoldFrames);
    const fishing::CasterAnim* first = gCasterAnim;
    fishing::DrawCasterBitmap(&a.bitmap, 0, 0);
    ASSERT_EQ(CasterTextures().size(), 1u);

    // The same file in another spelling and with a directory: nothing changes.
    ASSERT_TRUE(fishing::LoadCasterAnim("sub\\m3motion.GSA"));
    EXPECT_EQ(gCasterAnim, first);
    EXPECT_EQ(CasterTextures().size(), 1u) << "the texture cache is kept";

    // Another file: a new animation and an empty texture cache.
    ASSERT_TRUE(fishing::LoadCasterAnim("F3Motion.gsa"));
    ASSERT_NE(gCasterAnim, nullptr);
    EXPECT_EQ(gCasterAnim->fileName, "F3Motion.gsa");
    EXPECT_TRUE(CasterTextures().empty());
}

TEST_F(CastAnimTest, AMissingMotionFileLeavesNoAnimationAndIsReported) {
    castertest::WriteMotionFiles(dir);
    ASSERT_TRUE(fishing::LoadCasterAnim("M3Motion.gsa"));
    const u32 warnings = assertLog.warnings;
    EXPECT_FALSE(fishing::LoadCasterAnim("Nowhere.gsa"));
    EXPECT_EQ(gCasterAnim, nullptr);
    EXPECT_EQ(assertLog.warnings, warnings + 1);
    // The next load of a good file works again.
    EXPECT_TRUE(fishing::LoadCasterAnim("M3Motion.gsa"));
    EXPECT_NE(gCasterAnim, nullptr);
}

TEST_F(CastAnimTest, QuadCornersFollowTheCameraView) {
    struct Case {
        i32 view;
        f32 scale;
    };
    const Case cases[] = {{0, 0.006383f}, {1, 0.000567f}, {2, 0.006383f}, {7, 0.006383f}};
    for (const Case& c : cases) {
        Point3F q[4];
        // A 10 x 20 bitmap whose top-left pixel is at (300, 400) of the frame.
        fishing::CasterQuadCorners(c.view, 300, 400, 10, 20, 0.5f, q);
        EXPECT_FLOAT_EQ(q[0].x, -20 * c.scale) << c.view;
        EXPECT_FLOAT_EQ(q[0].y, -80 * c.scale) << c.view;
        EXPECT_FLOAT_EQ(q[2].x, -10 * c.scale) << c.view;
        EXPECT_FLOAT_EQ(q[2].y, -60 * c.scale) << c.view;
        EXPECT_FLOAT_EQ(q[1].x, q[2].x);
        EXPECT_FLOAT_EQ(q[1].y, q[0].y);
        EXPECT_FLOAT_EQ(q[3].x, q[0].x);
        EXPECT_FLOAT_EQ(q[3].y, q[2].y);
        for (const Point3F& p : q) EXPECT_FLOAT_EQ(p.z, 0.5f);
    }
    // First person draws at about an eleventh of the third-person size.
    EXPECT_NEAR(fishing::CasterQuadScale(0) / fishing::CasterQuadScale(1), 11.26, 0.01);
    const Point3F offset = fishing::CasterQuadOffset(1);
    EXPECT_FLOAT_EQ(offset.y, 0.40385f);
    EXPECT_FLOAT_EQ(offset.z, 1.29449f);
    EXPECT_FLOAT_EQ(fishing::CasterQuadRotation(2).x, 0.4014257f);
}

// A quad stands where the angler stands, whatever the camera: the frame's
// bottom centre at the angler's feet, its top above them, the frame's right
// on the angler's right; the first-person quad floats ahead at arm's height;
// the holding view's figure is turned about and stays upright.
TEST_F(CastAnimTest, QuadsStandAtTheAngler) {
    TMat3F place{};
    const Point3F turn{0, 0, 1.5707964f};  // the angler faces -x
    SetMatrixFromEuler(&turn, &place);
    place.p = Point3F{100.0f, 200.0f, 30.0f};
    place.flags |= TMat3F::kTranslation;
    Point3F q[4];
    // A 40 x 480 bitmap on the frame's bottom centre: the whole height of the frame.
    fishing::CasterQuadPoints(&place, 0, 300, 0, 40, 480, 0.0f, q);
    const Point3F feet{(q[2].x + q[3].x) * 0.5f, (q[2].y + q[3].y) * 0.5f, (q[2].z + q[3].z) * 0.5f};
    EXPECT_NEAR(feet.x, 100.0f, 1e-3f);
    EXPECT_NEAR(feet.y, 200.0f, 1e-3f);
    EXPECT_NEAR(feet.z, 30.0f, 1e-3f);
    const f32 tall = 480 * fishing::CasterQuadScale(0);
    for (i32 top : {0, 1}) {
        EXPECT_NEAR(q[top].z, 30.0f + tall * 0.98481f, 1e-2f) << "stood up, leaning back by 10 degrees";
        EXPECT_NEAR(std::hypot(q[top].x - 100.0f, q[top].y - 200.0f), std::hypot(20 * fishing::CasterQuadScale(0),
                                                                             tall * 0.17365f), 1e-2f);
    }
    // Facing -x, the angler's right is +y.
    EXPECT_GT(q[1].y, q[0].y);
    EXPECT_NEAR(q[1].x, q[0].x, 1e-4f);

    // First person: a quarter of a metre across, ahead of the angler at head height.
    fishing::CasterQuadPoints(&place, 1, 0, 0, 640, 480, 0.0f, q);
    EXPECT_NEAR(std::hypot(q[1].x - q[0].x, q[1].y - q[0].y), 640 * fishing::CasterQuadScale(1), 1e-3f);
    EXPECT_LT(q[3].x, 100.0f - 0.3f) << "ahead";
    EXPECT_NEAR(q[3].z, 30.0f + 1.29449f, 0.05f);

    // Holding a fish: the figure, turned about to face the camera that looks
    // back at it, still stands on its feet.
    fishing::CasterQuadPoints(&place, 2, 300, 0, 40, 480, 0.0f, q);
    EXPECT_NEAR((q[2].z + q[3].z) * 0.5f, 30.0f, 1e-3f);
    EXPECT_GT(q[0].z, 30.0f + tall * 0.9f);
    EXPECT_LT(q[1].y, q[0].y) << "turned about: its right is the angler's left";

    // Without a placement the quad stays in the angler's own space.
    fishing::CasterQuadPoints(nullptr, 0, 300, 0, 40, 480, 0.0f, q);
    EXPECT_NEAR((q[2].x + q[3].x) * 0.5f, 0.0f, 1e-4f);
    EXPECT_NEAR(q[2].z, 0.0f, 1e-4f);
}

TEST_F(CastAnimTest, EachQuadLiesInFrontOfTheOneBefore) {
    FakeBitmap a(4, 4), b(2, 3);
    fishing::DrawCasterBitmap(&a.bitmap, 0, 0);
    fishing::DrawCasterBitmap(&b.bitmap, 0, 0);
    fishing::DrawCasterBitmap(&a.bitmap, 5, 5);
    EXPECT_NEAR(fishing::gCasterDraw.depth, 3 * fishing::kCasterDepthStep, 1e-12);
    EXPECT_EQ(CasterTextures().size(), 2u) << "one record per bitmap";
}

// On a depth-buffered device the layers of one draw must not fight in the
// depth buffer: each later quad is pulled toward the eye along the lines of
// sight of its corners (so it covers the same pixels) by more than a 16-bit
// depth buffer resolves at the angler's distance through the game's near
// plane; the first quad stays where it is.
TEST_F(CastAnimTest, LaterLayersArePulledTowardTheEyeAlongTheirLinesOfSight) {
    const Point3F eye{100.0f, 200.0f, 32.5f};
    TMat3F place{};
    place.p = Point3F{100.0f, 203.0f, 30.5f};  // the angler three metres ahead, a little below
    place.flags |= TMat3F::kTranslation;
    Point3F base[4];
    fishing::CasterQuadPoints(&place, 0, 280, 120, 80, 120, 0.0f, base);
    const auto distance = [&](const Point3F& p) { return std::sqrt(
        (p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y) + (p.z - eye.z) * (p.z - eye.z)); };
    const f32 nearPlane = 0.043456f;
    const f32 d = distance(base[0]);
    const f32 resolution = d * d / nearPlane / 65536.0f;  // of 1/z over 16 bits, in metres at d
    f32 previous[4];
    for (i32 i = 0; i < 4; ++i) previous[i] = distance(base[i]);
    for (i32 layer = 0; layer < 4; ++layer) {
        SCOPED_TRACE(layer);
        Point3F q[4];
        std::copy(base, base + 4, q);
        fishing::PullLayerTowardEye(q, eye, layer);
        for (i32 i = 0; i < 4; ++i) {
            const f32 now = distance(q[i]);
            // The same direction from the eye.
            for (const auto& [a, b] : {std::pair{q[i].x - eye.x, base[i].x - eye.x},
                                       std::pair{q[i].y - eye.y, base[i].y - eye.y},
                                       std::pair{q[i].z - eye.z, base[i].z - eye.z}})
                EXPECT_NEAR(a / now, b / distance(base[i]), 1e-5f) << "corner " << i;
            if (layer == 0) {
                EXPECT_EQ(now, previous[i]) << "corner " << i;
            } else {
                EXPECT_GT(previous[i] - now, 2.0f * resolution) << "corner " << i;
            }
            previous[i] = now;
        }
    }
}

TEST_F(CastAnimTest, TheSweepKeepsTexturesDrawnSinceTheLastSweep) {
    FakeBitmap a(4, 4), b(6, 2);
    fishing::DrawCasterBitmap(&a.bitmap, 0, 0);
    fishing::DrawCasterBitmap(&b.bitmap, 0, 0);
    ASSERT_EQ(CasterTextures().size(), 2u);
    const u32 serialA = CasterTextures()[0].serial;
    const GFXBitmap* textureA = CasterTextures()[0].texture;
    EXPECT_NE(serialA, CasterTextures()[1].serial);

    // Both were drawn this frame: both stay, no longer marked.
    fishing::SweepCasterTextures();
    ASSERT_EQ(CasterTextures().size(), 2u);
    for (const fishing::CasterTexture& t : CasterTextures()) EXPECT_FALSE(t.used);

    // Only a is drawn in the next frame: b goes at the sweep, a keeps its texture.
    fishing::DrawCasterBitmap(&a.bitmap, 0, 0);
    fishing::SweepCasterTextures();
    ASSERT_EQ(CasterTextures().size(), 1u);
    EXPECT_EQ(CasterTextures()[0].bitmap, &a.bitmap);
    EXPECT_EQ(CasterTextures()[0].serial, serialA);
    EXPECT_EQ(CasterTextures()[0].texture, textureA);

    // A frame that draws nothing empties the cache.
    fishing::SweepCasterTextures();
    EXPECT_TRUE(CasterTextures().empty());
}

TEST_F(CastAnimTest, ATextureRecordDescribesItsBitmap) {
    FakeBitmap tabled(5, 3), plain(5, 3, false);
    fishing::CasterTexture* t = fishing::FindCasterTexture(&tabled.bitmap);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 5);
    EXPECT_EQ(t->height, 3);
    EXPECT_EQ(t->stride, 8);
    EXPECT_EQ(t->pixelBits, 8);
    EXPECT_EQ(t->imageBytes, 24);
    EXPECT_EQ(t->palette, tabled.table.data());
    // The colour table turns the indices into 16-bit texels.
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->texture->depth, 16);
    u16 texel = 0;
    std::memcpy(&texel, t->texture->pixels + t->texture->stride + 2 * 4, 2);  // row 1, pixel 4
    EXPECT_EQ(texel, 0x4000 + 8 + 4);

    fishing::CasterTexture* p = fishing::FindCasterTexture(&plain.bitmap);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->texture->depth, 8);
    EXPECT_EQ(p->texture->pixels[p->texture->stride * 2 + 1], 17);  // row 2, pixel 1

    // Nothing is made for a bitmap that is not loaded.
    GSBitmap unloaded{4, 4, 1, 4, nullptr, nullptr};
    EXPECT_EQ(fishing::FindCasterTexture(&unloaded), nullptr);
    EXPECT_EQ(fishing::FindCasterTexture(nullptr), nullptr);
    EXPECT_EQ(CasterTextures().size(), 2u);
}

// The motion's textures on each kind of frame: 16-bit texels through the
// colour table only where the frame takes them (a 16-bit software frame); a
// palette frame and the hardware devices, whose textures are 8-bit, get the
// colour indices (16-bit texels showed there as stripes or as the texture
// drawn before).
TEST_F(CastAnimTest, PaletteFramesAndHardwareDevicesGetTheColourIndices) {
    struct Case {
        const char* what;
        u32 kind;
        i32 depth;
        i32 textureDepth;
    };
    const Case cases[] = {
        {"software, 16-bit", GFXSurface::kKindMemory, 16, 16},
        {"software, palette", GFXSurface::kKindMemory, 8, 8},
        {"Direct3D", GFXSurface::kKindDirect3D, 16, 8},
        {"Glide", GFXSurface::kKindGlide, 16, 8},
        {"OpenGL", GFXSurface::kKindOpenGL, 16, 8},
    };
    GFXRasterTable table{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBitmap art(5, 3);
        const DrawnOnce drawn(art, c.kind, c.depth, &table);
        ASSERT_EQ(CasterTextures().size(), 1u);
        const GFXBitmap* texture = CasterTextures()[0].texture;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->depth, c.textureDepth);
        if (c.textureDepth == 8) {
            EXPECT_EQ(texture->pixels[texture->stride + 4], 8 + 4) << "row 1, pixel 4";
            EXPECT_EQ(texture->flags & 1, 1u) << "colour-keyed: index 0 is see-through";
        }
        fishing::ReleaseCasterTextures();
    }
}

// A motion bitmap of any size becomes a texture whose sides are powers of
// two, the bitmap in its top-left corner and the see-through index (zero)
// around it: the hardware devices read the whole of a rounded-up texture
// over the quad, and whatever lay beside a smaller picture showed (a bar of
// another texture's texels beside the angler's head).
TEST_F(CastAnimTest, TexturesArePowerOfTwoSizedWithTheBitmapInTheirCorner) {
    struct Case {
        const char* what;
        u32 kind;
        i32 depth;
        i32 bytes;  // per texel
    };
    const Case cases[] = {
        {"software, 16-bit", GFXSurface::kKindMemory, 16, 2},
        {"Direct3D", GFXSurface::kKindDirect3D, 16, 1},
    };
    GFXRasterTable table{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBitmap art(5, 3);  // indices count up from 0 over 8-byte rows
        const DrawnOnce drawn(art, c.kind, c.depth, &table);
        ASSERT_EQ(CasterTextures().size(), 1u);
        const fishing::CasterTexture& record = CasterTextures()[0];
        EXPECT_EQ(record.width, 5);
        EXPECT_EQ(record.height, 3);
        const GFXBitmap* texture = record.texture;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 8);
        EXPECT_EQ(texture->height, 4);
        const auto texel = [&](i32 x, i32 y) {
            u16 v = 0;
            std::memcpy(&v, texture->pixels + y * texture->stride + x * c.bytes, static_cast<std::size_t>(c.bytes));
            return v;
        };
        const u16 corner = c.bytes == 2 ? 0x4000 + 2 * 8 + 4 : 2 * 8 + 4;
        EXPECT_EQ(texel(4, 2), corner) << "the bitmap's last pixel";
        for (i32 y = 0; y < 4; ++y)
            for (i32 x = y < 3 ? 5 : 0; x < 8; ++x) EXPECT_EQ(texel(x, y), 0) << x << "," << y;
        fishing::ReleaseCasterTextures();
    }
}

// The Glide board takes at most 256 texels a side and aspects up to 8:1:
// a larger picture (the angler's body is 257 rows tall) goes to it at half
// its size, padded to that aspect, and the other devices keep it whole.
// Refused, the quad drew the last bound texture (the water's).
TEST_F(CastAnimTest, GlideTexturesKeepToTheBoardsSizeAndAspect) {
    struct Case {
        const char* what;
        u32 kind;
        i16 w, h;
        i32 shrink, textureW, textureH;
    };
    const Case cases[] = {
        {"Glide, taller than 256", GFXSurface::kKindGlide, 114, 300, 2, 64, 256},
        {"Glide, wide and flat", GFXSurface::kKindGlide, 300, 20, 2, 256, 32},
        {"Glide, within the limits", GFXSurface::kKindGlide, 52, 55, 1, 64, 64},
        {"Direct3D, taller than 256", GFXSurface::kKindDirect3D, 114, 300, 1, 128, 512},
    };
    GFXRasterTable table{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBitmap art(c.w, c.h);
        const DrawnOnce drawn(art, c.kind, 16, &table);
        ASSERT_EQ(CasterTextures().size(), 1u);
        const fishing::CasterTexture& record = CasterTextures()[0];
        const GFXBitmap* texture = record.texture;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(record.shrink, c.shrink);
        EXPECT_EQ(texture->width, c.textureW);
        EXPECT_EQ(texture->height, c.textureH);
        // Texel (x, y) is the picture's pixel (x, y) times the shrink.
        const i32 x = (c.w - 1) / c.shrink, y = (c.h - 1) / c.shrink;
        EXPECT_EQ(texture->pixels[y * texture->stride + x], art.pixels[y * c.shrink * art.bitmap.stride + x * c.shrink]);
        fishing::ReleaseCasterTextures();
    }
}

TEST_F(CastAnimTest, PoseIndicesNameTheirShapes) {
    struct Case {
        i32 index;
        const char* file;
    };
    const Case cases[] = {
        {fishing::CastPoseIndex(0, 0), "LFlip.qvx"},       {fishing::CastPoseIndex(1, 5), "COverhand.qvx"},
        {fishing::CastPoseIndex(2, 6), "RTwohand.qvx"},    {fishing::ReelPoseIndex(0, 0), "BL2Reel.qvx"},
        {fishing::ReelPoseIndex(1, 2), "MCReel.qvx"},      {fishing::ReelPoseIndex(2, 4), "TR2Reel.qvx"},
        {fishing::kNoRodShape, "MLReel.qvx"},              {fishing::kFishPickShape, "FishPick.qvx"},
    };
    for (const Case& c : cases) EXPECT_STREQ(fishing::kCasterShapeNames[c.index], c.file) << c.index;
}

TEST_F(CastAnimTest, TheShapeCacheRecordsEachCastPoseDuration) {
    // Cast poses of 60 frames at 30 a second: 2000 ms.
    castertest::RegisterPoseShapes(castertest::CasterTest::kCastPoseFrames);
    fishing::FillCasterShapes();
    for (i32 side = 0; side < 3; ++side) {
        for (i32 type = 0; type < 7; ++type) {
            const i32 index = fishing::CastPoseIndex(side, type);
            EXPECT_NEAR(fishing::CastPoseDuration(index), 2000.0f, 0.01f) << index;
            ASSERT_NE(fishing::CasterShape(index), nullptr);
            EXPECT_NE(fishing::CasterShape(index)->flags & GS3DShape::kLoop, 0u);
            EXPECT_NE(fishing::CasterShape(index)->instance, nullptr);
            // The cache objects are in no render list.
            EXPECT_EQ(fishing::CasterShape(index)->list, nullptr);
        }
    }
    // Reel poses carry no cast duration; indices outside are refused.
    EXPECT_EQ(fishing::CastPoseDuration(fishing::ReelPoseIndex(1, 2)), 0.0f);
    EXPECT_NE(fishing::CasterShape(fishing::kFishPickShape), nullptr);
    EXPECT_EQ(fishing::CasterShape(-1), nullptr);
    EXPECT_EQ(fishing::CasterShape(fishing::kCasterShapeCount), nullptr);
    EXPECT_EQ(fishing::CastPoseDuration(-1), 0.0f);
    // Filling again keeps the objects.
    world::Object* kept = fishing::CasterShape(0);
    fishing::FillCasterShapes();
    EXPECT_EQ(fishing::CasterShape(0), kept);
}

}  // namespace

namespace {

// The sample game's angler: every motion file carries each tag the angler
// reads, with enough frames for the gesture casts' hold frames, and every
// pose shape carries the rod's boxes and the fish's place and runs as many
// frames as the motion.
TEST_F(CastAnimTest, TheSampleMotionFilesCarryEveryTag) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::AnglerMotionFiles(&items, &error)) << error;
    ASSERT_EQ(items.size(), 8u);  // each motion file and its bitmap table
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    std::vector<i32> tags = {1, 2, 600, 1600, 2600};
    for (i32 base : {100, 1100, 2100})
        for (i32 r = 0; r < 15; ++r) tags.push_back(base + r);
    for (i32 offset : {0, 1000, 2000})
        for (i32 base : {200, 300, 400})
            for (i32 t = 0; t < 7; ++t) tags.push_back(offset + base + t);
    for (i32 gender = 0; gender < 2; ++gender) {
        for (i32 view = 0; view < 2; ++view) {
            const char* name = fishing::MotionFileName(gender, view);
            const mkdata::Item* item = mkdata::FindItem(items, name);
            ASSERT_NE(item, nullptr) << name;
            ASSERT_TRUE(fishing::LoadCasterAnim(name)) << name;
            for (i32 tag : tags) EXPECT_GT(gCasterAnim->GetTagFrameCount(tag), 0) << name << " " << tag;
            for (i32 t = 0; t < 7; ++t)
                EXPECT_GT(gCasterAnim->GetTagFrameCount(200 + t), fishing::kGestureHoldFrames[t]) << name;
        }
    }
}

TEST_F(CastAnimTest, TheSamplePoseShapesCarryTheRodNodes) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::AnglerShapeFiles(&items, &error)) << error;
    ASSERT_EQ(items.size(), static_cast<std::size_t>(fishing::kCasterShapeCount));
    for (i32 i = 0; i < fishing::kCasterShapeCount; ++i) {
        const mkdata::Item* item = mkdata::FindItem(items, fishing::kCasterShapeNames[i]);
        ASSERT_NE(item, nullptr) << fishing::kCasterShapeNames[i];
        std::vector<u8> bytes = item->data;
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        std::unique_ptr<VX::Shape> shape(dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status)));
        ASSERT_NE(shape, nullptr) << item->name;
        for (const char* node : {"Pole Box One", "Pole Box Two", "FishHead"}) {
            EXPECT_GE(shape->LookupName(node), 0) << item->name << " " << node;
        }
        ASSERT_GE(shape->sequences.Count(), 1) << item->name;
        if (i < fishing::kFirstReelShape) {
            EXPECT_EQ(shape->sequences[0].markCount, 40) << item->name;
        }
    }
    // They live in the angler's own volumes.
    const std::vector<std::string> members = mkdata::AnglerShapeMembers();
    EXPECT_EQ(members.size(), static_cast<std::size_t>(fishing::kCasterShapeCount));
    EXPECT_EQ(mkdata::AnglerMotionMembers().size(), 8u);
}

}  // namespace
