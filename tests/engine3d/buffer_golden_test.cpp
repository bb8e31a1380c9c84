// A headless frame through the 3D buffer on the software device: lit
// triangles, some crossing the view's edges and the near plane, classified,
// clipped by the vertex batch and drawn by the software renderer, pinned by
// a hash of the pixels and, should the hash move, by sampled pixels that must
// stay within a colour tolerance (a one-ulp change in set-up moves a few edge
// pixels, not the picture); and a triangle over the whole of a 640 x 480 view
// covering its first column and row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/classify.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/devicemanager.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swdevice_fixture.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "software_only.h"
#include "support/fnv.h"

namespace {

constexpr i32 kWidth = 96, kHeight = 72;

struct Triangle {
    Point3F a, b, c;
};

// Facing the camera unless noted; world space is camera space (x right, y
// forward, z up).
const Triangle kScene[] = {
    {{-3, 8, -2}, {0, 6, 2.5f}, {3, 8, -2}},          // inside, tilted towards the light
    {{-9, 6, -1}, {-2, 5, 1.5f}, {-2, 5, -3}},         // across the left edge
    {{1, 4, 1}, {7, 5, 3}, {6, 5, -2}},                // across the right edge
    {{-1, -2, -1}, {0, 3, 0.2f}, {1, 3, -1}},          // through the near plane
    {{-2, 5, 3}, {2, 5, 3}, {0, 5, 1}},                // inside, turned away: not drawn
    {{-1.5f, 12, 0}, {0, 12, 20}, {1.5f, 12, 0}},      // across the top edge
};


class BufferGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        softwareonly::StartDevices();
        palette = swdev::MakePalette();
    }
    void TearDown() override { softwareonly::StopDevices(); }

    // Draws the triangles on a view of the size and returns the pixels, row
    // by row.
    std::vector<u8> Render(std::span<const Triangle> scene = kScene, i32 width = kWidth, i32 height = kHeight) {
        auto* buffer = new GS3DBuffer(width, height, 8, false);
        EXPECT_TRUE(buffer->SelectDevice(false, 0, 0, width, height, true));
        GFXSurface* s = buffer->Surface();
        if (s == nullptr || s->width != width) return {};
        s->SetPalette(palette.get(), 0, 256, true);
        GS3DCamera camera(buffer);
        Light sun;
        sun.SetType(Light::kDirectional);
        sun.red = 0.8f;
        sun.green = 0.7f;
        sun.blue = 0.6f;
        sun.direction = Point3F{0.48f, 0.6f, -0.64f};
        LightSet lights;
        lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 0.15f;
        lights.Add(&sun);
        buffer->SetLightSet(&lights);

        buffer->BeginFrame();
        s->rasterTable->Clear(s, 12);
        buffer->SetRenderFlags(RenderFlag::kShadeVertex, true);
        s->rasterTable->SetColourIndex(s, 120, 0);
        lights.PrepareLights(Point3F{0, 6, 0}, 10.0f, camera.Camera()->worldStack.Top());
        VertexBatch* batch = buffer->batch;
        for (const Triangle& t : scene) {
            batch->NewFrame();
            const Point3F points[3] = {t.a, t.b, t.c};
            batch->AddPoints(3, points);
            const Point3F ab{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z};
            const Point3F ac{t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
            Point3F normal{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
            const f32 length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            // Towards the camera, so that the light (travelling away from it) falls on the side seen.
            const f32 sign = normal.x * t.a.x + normal.y * t.a.y + normal.z * t.a.z > 0.0f ? -1.0f : 1.0f;
            normal = Point3F{sign * normal.x / length, sign * normal.y / length, sign * normal.z / length};
            for (i32 i = 0; i < 3; ++i) ApplyLightSetOnce(&batch->Vertex(i), &lights, points[i], normal);
            const u32 codes = ClassifyTriangle(&buffer->context, 0, 1, 2);
            if (codes == TriangleClass::kReject) continue;
            batch->clipMask = codes;
            const BatchCorner corners[3] = {{0, 0}, {1, 1}, {2, 2}};
            batch->EmitTriangle(corners, 0);
        }
        batch->clipMask = 0;
        buffer->EndFrame();

        std::vector<u8> pixels;
        buffer->Prepare(0);
        for (i32 y = 0; y < height; ++y)
            pixels.insert(pixels.end(), buffer->pixels + y * buffer->stride, buffer->pixels + y * buffer->stride + width);
        buffer->Unprepare(0);
        buffer->SetLightSet(nullptr);
        delete buffer;
        return pixels;
    }

    std::unique_ptr<GFXPalette> palette;
};

struct Sample {
    i32 x, y;
    u8 index;
};

TEST_F(BufferGoldenTest, LitClippedTrianglesOnTheSoftwareDevice) {
    const std::vector<u8> pixels = Render();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));

    constexpr u64 kGoldenHash = 0xe207ca3b8db42889ull;
    // Inside each triangle and in the gaps between them (KV_GOLDEN_PRINT=1
    // prints the hash and a grid of samples).
    const Sample kSamples[] = {{48, 4, 114},  {4, 4, 12},    {92, 22, 112}, {70, 40, 12},
                               {15, 49, 114}, {48, 67, 108}, {48, 31, 109}, {37, 31, 12},
                               {4, 40, 114},  {59, 40, 109}, {81, 49, 12},  {92, 49, 112}};

    const u64 hash = Fnv1a(pixels);
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        std::printf("hash 0x%016llx\n", static_cast<unsigned long long>(hash));
        for (i32 y = 4; y < kHeight; y += 9) {
            for (i32 x = 4; x < kWidth; x += 11) std::printf("{%d, %d, %d}, ", x, y, pixels[static_cast<size_t>(y * kWidth + x)]);
            std::printf("\n");
        }
    }
    // The scene drew something in more than the clear colour.
    i32 drawn = 0;
    for (u8 p : pixels) drawn += p != 12;
    EXPECT_GT(drawn, kWidth * kHeight / 5);
    if (hash == kGoldenHash) return;
    // The exact picture changed: the samples decide whether the change is a
    // small one in set-up (pass) or a different picture (fail).
    std::printf("hash moved to 0x%016llx: checking the samples\n", static_cast<unsigned long long>(hash));
    const GFXPaletteEntry* colours = palette->sets[0].colors;
    for (const Sample& s : kSamples) {
        const GFXPaletteEntry& want = colours[s.index];
        const GFXPaletteEntry& got = colours[pixels[static_cast<size_t>(s.y * kWidth + s.x)]];
        EXPECT_LE(std::abs(want.red - got.red) + std::abs(want.green - got.green) + std::abs(want.blue - got.blue), 24)
            << s.x << ", " << s.y;
    }
}

// A triangle reaching past every side of the view is cut by the engine at
// the left and top planes; the crossings must cover the view's first column
// and row. At these depths crossings projected through the view's centre
// land a float step inside the edge: all of them, and some of them.
TEST_F(BufferGoldenTest, TrianglesCutAtTheViewsSidesCoverItsFirstColumnAndRow) {
    constexpr i32 kViewWidth = 640, kViewHeight = 480;
    const struct {
        f32 depth, stretch;
    } cases[] = {{7.44f, 1.156f}, {9.66f, 1.013f}};  // wholly bare, and bare in part
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        if (!first) {  // one buffer per start of the devices
            TearDown();
            SetUp();
        }
        first = false;
        const f32 d = c.depth, k = c.stretch;
        const Triangle over[] = {{{-6 * d * k, d, -3 * d}, {0.1f * d, d, 6 * d * k}, {6 * d, d, -3.5f * d * k}}};
        const std::vector<u8> pixels = Render(over, kViewWidth, kViewHeight);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kViewWidth * kViewHeight));
        i32 bareColumn = 0, bareRow = 0;
        for (i32 y = 0; y < kViewHeight; ++y) bareColumn += pixels[static_cast<size_t>(y * kViewWidth)] == 12;
        for (i32 x = 0; x < kViewWidth; ++x) bareRow += pixels[static_cast<size_t>(x)] == 12;
        EXPECT_EQ(bareColumn, 0);
        EXPECT_EQ(bareRow, 0);
    }
}

}  // namespace
