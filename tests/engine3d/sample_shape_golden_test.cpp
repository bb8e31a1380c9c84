// The sample shape drawn headless: placed with a GS3DShape before the camera
// of a 3D buffer on the software device, at two keys of its sequence and far
// enough away to take its far detail level, pinned by hashes of the pixels
// (samples within a colour tolerance decide when a hash moves) and probed for
// what the picture means; and its faces through the recording scene, where
// back-face culling must keep exactly the faces turned to the eye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/engine_fixture.h"
#include "engine3d/gs3dshape.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "engine3d/sample_shape_resources.h"
#include "engine3d/shape.h"
#include "engine3d/shapeinstance.h"
#include "gfx/devicemanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/renderstats.h"
#include "gfx/restypes.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "software_only.h"
#include "gfxpal/gfxpal_writer.h"
#include "mkdata/mkdata.h"
#include "support/fnv.h"

namespace {

constexpr i32 kWidth = 160, kHeight = 120;
constexpr u8 kClear = 0;  // black in the sample colours; the shape draws none


// Where the shape stands before the camera (at the origin, looking along +y,
// z up) and when in its sequence. The sequence has no marks, so the time runs
// over a duration of three: one unit a key.
struct View {
    Point3F position;
    Point3F rotation;  // radians
    f32 key;
};

struct Frame {
    std::vector<u8> pixels;  // row by row
    i32 detail = -2;         // the level the instance selected
};

class SampleShapeGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        softwareonly::StartDevices();
        std::vector<gfxpal::Colour> colours;
        for (const mkdata::Rgb& c : mkdata::SampleColours()) colours.push_back({c.red, c.green, c.blue});
        palette = gfxpal::BuildPalette(colours);
        enginetest::RegisterSampleShape();
    }
    void TearDown() override {
        enginetest::UnloadSampleShapeMaterials();
        buffer.reset();
        softwareonly::StopDevices();
    }

    // Draws the view into the test's buffer (made by the first call).
    Frame Render(const View& view) {
        Frame frame;
        if (buffer == nullptr) {
            buffer = std::make_unique<GS3DBuffer>(kWidth, kHeight, 8, false);
            EXPECT_TRUE(buffer->SelectDevice(false, 0, 0, kWidth, kHeight, true));
        }
        GFXSurface* s = buffer->Surface();
        if (s == nullptr || s->width != kWidth) return frame;
        s->SetPalette(palette.get(), 0, 256, true);
        {
            GS3DCamera camera(buffer.get());
            // Full white light everywhere: every texel and the colour keep
            // their palette entries, so that the probes can name them.
            LightSet lights;
            lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 1.0f;
            buffer->SetLightSet(&lights);
            GS3DShape shape(mkdata::kSampleShapeName);
            EXPECT_NE(shape.instance, nullptr);
            shape.position = view.position;
            shape.rotation = view.rotation;
            shape.duration = 3.0f;
            shape.SetAnimTime(view.key);

            buffer->BeginFrame();
            s->rasterTable->Clear(s, kClear);
            buffer->SetRenderFlags(RenderFlag::kShadeVertex, true);
            shape.Render(buffer.get());
            buffer->EndFrame();

            if (shape.instance != nullptr) frame.detail = shape.instance->detail;
            buffer->SetLightSet(nullptr);
        }
        buffer->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            frame.pixels.insert(frame.pixels.end(), buffer->pixels + y * buffer->stride,
                                buffer->pixels + y * buffer->stride + kWidth);
        buffer->Unprepare(0);
        return frame;
    }

    u8 At(const Frame& f, i32 x, i32 y) const { return f.pixels[static_cast<size_t>(y * kWidth + x)]; }

    std::unique_ptr<GFXPalette> palette;
    std::unique_ptr<GS3DBuffer> buffer;
};

struct Sample {
    i32 x, y;
    u8 index;
};

// A little below the shape and turned a little, so that the base (the colour
// material) and textured sides show; far enough away, the shape is under 24
// pixels on a 640-pixel screen and takes its second level.
constexpr View kNearKey0{{0.0f, 4.0f, 1.3f}, {0.0f, 0.0f, 0.5f}, 0.0f};
constexpr View kNearKey1{{0.0f, 4.0f, 1.3f}, {0.0f, 0.0f, 0.5f}, 1.0f};
constexpr View kFar{{0.0f, 22.0f, 1.3f}, {0.0f, 0.0f, 0.5f}, 0.0f};

TEST_F(SampleShapeGoldenTest, KeysAndDetailLevelsMatchTheirGoldens) {
    struct Case {
        const char* name;
        View view;
        i32 detail;
        u64 golden;
        std::vector<Sample> samples;  // inside the faces and around the shape
    };
    const Case cases[] = {
        {"key 0, near", kNearKey0, 0, 0x477df9453f26f9ebull,
         {{80, 16, 144}, {76, 20, 185}, {72, 24, 135}, {84, 24, 182}, {64, 36, 217}, {92, 32, 217},
          {100, 36, 217}, {56, 28, 0}, {104, 20, 0}, {80, 44, 0}, {100, 40, 0}}},
        {"key 1, near", kNearKey1, 0, 0xde2e8b3135873748ull,
         {{76, 12, 190}, {80, 12, 142}, {68, 20, 183}, {72, 20, 135}, {64, 24, 131}, {60, 32, 217},
          {100, 32, 217}, {80, 40, 217}, {56, 12, 0}, {104, 28, 0}, {80, 44, 0}}},
        {"key 0, far", kFar, 1, 0x031b4ee52cd854a9ull,
         {{80, 52, 193}, {78, 54, 135}, {79, 54, 183}, {77, 55, 178}, {78, 55, 129}, {81, 56, 217},
          {74, 52, 0}, {86, 56, 0}, {80, 58, 0}}},
    };
    const bool print = std::getenv("KV_GOLDEN_PRINT") != nullptr;
    std::vector<u64> hashes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame f = Render(c.view);
        ASSERT_EQ(f.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(f.detail, c.detail);
        i32 drawn = 0;
        for (u8 p : f.pixels) drawn += p != kClear;
        EXPECT_GT(drawn, 12);
        const u64 hash = Fnv1a(f.pixels);
        hashes.push_back(hash);
        if (print) {
            // The hash, and the pixels as raw bytes beside the test binary's
            // working directory, for a look at the picture.
            std::printf("%s: hash 0x%016llx\n", c.name, static_cast<unsigned long long>(hash));
            const std::string path = "sample_shape_" + std::to_string(hashes.size()) + ".raw";
            if (FILE* out = std::fopen(path.c_str(), "wb")) {
                std::fwrite(f.pixels.data(), 1, f.pixels.size(), out);
                std::fclose(out);
            }
        }
        if (hash == c.golden) continue;
        // The exact picture changed: the samples decide whether the change is
        // a small one in set-up (pass) or a different picture (fail).
        std::printf("%s: hash moved to 0x%016llx: checking the samples\n", c.name,
                    static_cast<unsigned long long>(hash));
        const GFXPaletteEntry* colours = palette->sets[0].colors;
        for (const Sample& s : c.samples) {
            const GFXPaletteEntry& want = colours[s.index];
            const GFXPaletteEntry& got = colours[At(f, s.x, s.y)];
            EXPECT_LE(std::abs(want.red - got.red) + std::abs(want.green - got.green) + std::abs(want.blue - got.blue),
                      24)
                << s.x << ", " << s.y;
        }
    }
    // The node's turn and the mesh's frame change the picture between the keys.
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_NE(hashes[0], hashes[1]);
}

// What the picture cannot tell by eye: that the sides show the texture's own
// texels, the base the material's colour, and nothing else is drawn.
TEST_F(SampleShapeGoldenTest, ProbesFindTexelsTheColourAndAClearBackground) {
    std::set<u8> texels;
    {
        ResourceManager* rm = GetResourceManager();
        ResourceObject* entry = rm->Lock(mkdata::kSampleTextureName);
        ASSERT_NE(entry, nullptr);
        const auto* texture = static_cast<const GFXBitmap*>(entry->object);
        ASSERT_NE(texture, nullptr);
        for (i32 y = 0; y < texture->height; ++y)
            for (i32 x = 0; x < texture->width; ++x) texels.insert(texture->pixels[y * texture->stride + x]);
        rm->Unlock(entry);
    }
    struct Rect {
        i32 left, top, right, bottom;  // inclusive
        bool Contains(i32 x, i32 y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    };
    struct Case {
        const char* name;
        View view;
        Rect textured;  // wholly inside the textured sides
        GFXPoint colour;  // on the base
        Rect shape;     // everything drawn lies inside
    };
    const Case cases[] = {
        {"key 0, near", kNearKey0, {76, 21, 86, 27}, {80, 38}, {56, 10, 108, 46}},
        {"key 1, near", kNearKey1, {72, 16, 88, 28}, {80, 36}, {54, 2, 106, 46}},
        {"key 0, far", kFar, {79, 54, 80, 55}, {80, 56}, {74, 49, 88, 59}},
    };
    const GFXPaletteEntry* colours = palette->sets[0].colors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame f = Render(c.view);
        ASSERT_EQ(f.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        std::set<u8> seen;
        for (i32 y = c.textured.top; y <= c.textured.bottom; ++y)
            for (i32 x = c.textured.left; x <= c.textured.right; ++x) {
                EXPECT_EQ(texels.count(At(f, x, y)), 1u) << x << ", " << y << ": " << int{At(f, x, y)};
                seen.insert(At(f, x, y));
            }
        // More than one texel: the checker, not one flat colour.
        EXPECT_GE(seen.size(), 2u);
        // The colour material is red 0x80, green 0x40, blue 0x20.
        const GFXPaletteEntry& base = colours[At(f, c.colour.x, c.colour.y)];
        EXPECT_LE(std::abs(base.red - 0x80) + std::abs(base.green - 0x40) + std::abs(base.blue - 0x20), 40)
            << int{base.red} << " " << int{base.green} << " " << int{base.blue};
        i32 stray = 0;
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x) stray += !c.shape.Contains(x, y) && At(f, x, y) != kClear;
        EXPECT_EQ(stray, 0);
    }
}

// The sample's faces through the recording scene, the shape turned to show
// each side to the camera: the faces drawn are exactly those turned to the
// eye, and with every face's winding reversed exactly the others. The
// scene's camera is placed before the scene starts (starting begins the
// camera; one moved afterwards leaves its stacks on the old eye).
class SampleShapeFaces : public enginetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        enginetest::RegisterSampleShape();
    }
    void TearDown() override {
        enginetest::UnloadSampleShapeMaterials();
        SceneTest::TearDown();
    }
};

TEST_F(SampleShapeFaces, BackFacesAreCulledWhicheverWayTheShapeIsTurned) {
    const Point3F turns[] = {
        {0, 0, 0},          // the front side head-on
        {0, 0, 0.8f},       // two sides
        {1.4f, 0, 0},       // tipped towards or away from the eye
        {-1.4f, 0, 0},
        {3.1f, 0, 0.3f},    // upside down
        {0.4f, 0, 2.5f},
    };
    ResourceManager* rm = GetResourceManager();
    std::set<i32> counts;
    for (const Point3F& turn : turns) {
        SCOPED_TRACE(testing::Message() << turn.x << " " << turn.y << " " << turn.z);
        ResourceObject* entry = rm->Lock(mkdata::kSampleShapeName);
        ASSERT_NE(entry, nullptr);
        VX::ShapeInstance instance(entry, rm);
        rm->Unlock(entry);
        ASSERT_NE(instance.shape, nullptr);
        VX::CelAnimMesh* mesh = instance.shape->meshes[0]->AsCelAnimMesh();
        ASSERT_NE(mesh, nullptr);
        instance.transform = VX::IdentityMatrix();
        SetMatrixFromEuler(&turn, &instance.transform);
        // Off the axis and below the eye, so that no face is seen edge-on.
        instance.transform.p = Point3F{0.3f, 12, -0.8f};
        instance.transform.flags |= TMat3F::kTranslation;

        // Turned to the eye (the origin): the outward normal, away from the
        // middle of the solid, has the eye on its side.
        Point3F middle{0, 0, 0};
        const u32 points = mesh->vertsPerFrame - 2;  // after the two box corners
        for (u32 i = 2; i < mesh->vertsPerFrame; ++i) {
            const Point3F p = mesh->Decode(0, i);
            middle = Point3F{middle.x + p.x / points, middle.y + p.y / points, middle.z + p.z / points};
        }
        i32 facing = 0;
        for (const VX::CelAnimMesh::Face& face : mesh->faces) {
            Point3F c[3];
            for (int k = 0; k < 3; ++k) {
                const Point3F p = mesh->Decode(0, face.corners[k].vertex);
                TransformPoint(&p, &instance.transform, &c[k]);
            }
            Point3F m;
            TransformPoint(&middle, &instance.transform, &m);
            const Point3F u{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
            const Point3F v{c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
            Point3F n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const Point3F out{(c[0].x + c[1].x + c[2].x) / 3 - m.x, (c[0].y + c[1].y + c[2].y) / 3 - m.y,
                              (c[0].z + c[1].z + c[2].z) / 3 - m.z};
            if (n.x * out.x + n.y * out.y + n.z * out.z < 0) n = Point3F{-n.x, -n.y, -n.z};
            facing += -(n.x * c[0].x + n.y * c[0].y + n.z * c[0].z) > 0;
        }
        counts.insert(facing);

        size_t drawn[2] = {};
        for (int reversed = 0; reversed < 2; ++reversed) {
            if (reversed == 1)
                for (VX::CelAnimMesh::Face& face : mesh->faces) std::swap(face.corners[1], face.corners[2]);
            log = enginetest::RasterLog{};
            batch->NewFrame();
            instance.SelectDetail(&context, -1, -1);
            instance.UpdateTree();
            instance.Render(&context);
            drawn[reversed] = log.polygons.size();
            for (i32 i = 0; i < batch->Count(); ++i) EXPECT_EQ(batch->Vertex(i).code & ClipCode::kPlanes, 0u) << i;
        }
        for (VX::CelAnimMesh::Face& face : mesh->faces) std::swap(face.corners[1], face.corners[2]);
        EXPECT_EQ(drawn[0], static_cast<size_t>(facing));
        EXPECT_EQ(drawn[1], mesh->faces.Count() - static_cast<size_t>(facing));
    }
    // The turns show different numbers of faces, so that a winding reversed
    // throughout cannot pass for the right one.
    EXPECT_GE(counts.size(), 3u);
}

}  // namespace
