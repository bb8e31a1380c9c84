// Triangle classification (the meshes' test and the terrain's) over batch
// vertices of the scene fixture, and the fogged 3D line of the 3D buffer.
#include <gtest/gtest.h>

#include <memory>

#include "engine3d/buffer3d.h"
#include "engine3d/buffer_fixture.h"
#include "engine3d/camera.h"
#include "engine3d/classify.h"
#include "engine3d/engine_fixture.h"

namespace {

using enginetest::SceneTest;

// Points of the fixture's view (x right, y forward, z up): inside a point
// has |x| < 1.2 y and |z| < 0.9 y.
constexpr Point3F kLeftBottom{-1, 5, -1}, kTop{0, 5, 1}, kRightBottom{1, 5, -1};
constexpr Point3F kFarLeft{-20, 5, 0}, kFarLeftTop{-20, 5, 3}, kFarLeftBottom{-20, 5, -3};
constexpr Point3F kFarRight{20, 5, 0}, kBehind{0, -5, 0};

class ClassifyTest : public SceneTest {};

TEST_F(ClassifyTest, TrianglesInsideOutsideAndAcross) {
    struct Case {
        const char* name;
        Point3F a, b, c;
        u32 expected;
    };
    const Case cases[] = {
        {"inside, facing", kLeftBottom, kTop, kRightBottom, TriangleClass::kAccept},
        {"inside, turned away", kLeftBottom, kRightBottom, kTop, TriangleClass::kReject},
        {"outside one shared plane", kFarLeft, kFarLeftTop, kFarLeftBottom, TriangleClass::kReject},
        {"across the left plane", kFarLeft, kTop, kRightBottom, ClipCode::kLeft},
        {"across the left plane, turned away", kFarLeft, kRightBottom, kTop, ClipCode::kLeft},
        {"across left and right", kFarLeft, kTop, kFarRight, ClipCode::kLeft | ClipCode::kRight},
        {"across the near plane", kBehind, kTop, kRightBottom, ClipCode::kNear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch->NewFrame();
        const i32 first = Add({c.a, c.b, c.c});
        EXPECT_EQ(ClassifyTriangle(&context, first, first + 1, first + 2), c.expected);
    }
}

TEST_F(ClassifyTest, TheTerrainAlsoDropsCrossingTrianglesFacingAwayIn3D) {
    struct Case {
        const char* name;
        Point3F a, b, c;
        u32 expected;
    };
    const Case cases[] = {
        // Wholly inside or outside: the same answers as the meshes' test.
        {"inside, facing", kLeftBottom, kTop, kRightBottom, TriangleClass::kAccept},
        {"inside, turned away", kLeftBottom, kRightBottom, kTop, TriangleClass::kReject},
        {"outside one shared plane", kFarLeft, kFarLeftTop, kFarLeftBottom, TriangleClass::kReject},
        // Across: kept only when it faces the eye as the screen test's facing
        // winding does, ((a - b) x (c - b)) . a < 0.
        {"across, facing", kFarLeft, kTop, kRightBottom, ClipCode::kLeft},
        {"across, turned away", kFarLeft, kRightBottom, kTop, TriangleClass::kReject},
        {"across the near plane, facing", kBehind, kRightBottom, kTop, ClipCode::kNear},
        {"across the near plane, turned away", kBehind, kTop, kRightBottom, TriangleClass::kReject},
        {"across, edge on", Point3F{-20, 5, 0}, Point3F{0, 5, 0}, Point3F{1, 5, 0}, TriangleClass::kReject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch->NewFrame();
        const i32 first = Add({c.a, c.b, c.c});
        // The fixture's camera sits at the origin unturned: world space is camera space.
        const Point3F cameraSpace[3] = {c.a, c.b, c.c};
        EXPECT_EQ(ClassifyTerrainTriangle(&context, first, first + 1, first + 2, cameraSpace), c.expected);
    }
}

// ---- the fogged line --------------------------------------------------------------------------

using namespace buffertest;

std::vector<std::pair<u32, u32>> gFlushes;  // (surface kind, value)
std::vector<f32> gFogAsked;

class LineTest : public BufferTest {
protected:
    void SetUp() override {
        BufferTest::SetUp();
        delete MakePrimary();
        buffer = std::make_unique<GS3DBuffer>(640, 480, 8, true);
        camera = std::make_unique<GS3DCamera>(buffer.get());
        SetLineFlushRoutines(&kRecordingFlush);
        gBuffer3DHooks.fogFactor = [](f32 distance) {
            gFogAsked.push_back(distance);
            return distance / 100.0f;
        };
        gFlushes.clear();
        gFogAsked.clear();
        buffer->BeginFrame();
        calls.clear();
    }
    void TearDown() override {
        buffer->EndFrame();
        SetLineFlushRoutines(nullptr);
        buffer.reset();
        camera.reset();
        BufferTest::TearDown();
    }
    static void Flush(GFXSurface* s, u32 value) { gFlushes.emplace_back(s->kind, value); }
    static constexpr LineFlushRoutines kRecordingFlush{Flush, Flush, Flush, Flush};

    std::unique_ptr<GS3DBuffer> buffer;
    std::unique_ptr<GS3DCamera> camera;
};

TEST_F(LineTest, AFoggedLineSetsUpTheSurfaceAndCarriesFogByDistance) {
    buffer->renderFlags = RenderFlag::kTextured | RenderFlag::kShadeVertex;
    buffer->ApplyRenderFlags();
    calls.clear();
    buffer->DrawLine3D(Point3F{0, 10, 0}, Point3F{3, 4, 0}, 77, true);
    EXPECT_EQ(Take(), (Calls{"transparent 0", "alpha 0", "texture 0", "haze 32", "shade 1", "colour 77 -1"}));
    ASSERT_EQ(log.vertices.size(), 2u);
    // Distances are the fast approximate length: within a few percent.
    ASSERT_EQ(gFogAsked.size(), 2u);
    EXPECT_NEAR(gFogAsked[0], 10.0f, 0.5f);
    EXPECT_NEAR(gFogAsked[1], 5.0f, 0.25f);
    EXPECT_FLOAT_EQ(log.vertices[0].haze, gFogAsked[0] / 100.0f);
    EXPECT_FLOAT_EQ(log.vertices[1].haze, gFogAsked[1] / 100.0f);
    EXPECT_EQ(gFlushes, (std::vector<std::pair<u32, u32>>{{GFXSurface::kKindMemory, 77}}));
    EXPECT_EQ(buffer->batch->flags & (VertexBatch::kTextured | VertexBatch::kVertexColours | VertexBatch::kFogValues),
              VertexBatch::kFogValues);
}

TEST_F(LineTest, WithoutFogTheHazeIsOffAndALineBehindTheCameraIsClipped) {
    buffer->DrawLine3D(Point3F{0, 10, 0}, Point3F{0, -10, 0}, 5, false);
    const Calls noted = Take();
    ASSERT_GE(noted.size(), 4u);
    EXPECT_EQ(noted[3], "haze 8");
    EXPECT_EQ(buffer->batch->flags & VertexBatch::kFogValues, 0u);
    // The end behind the camera is replaced by the crossing of the near plane.
    ASSERT_EQ(log.vertices.size(), 2u);
    EXPECT_GT(log.vertices[1].invW, 0.0f);
    EXPECT_EQ(gFlushes.size(), 1u);

    gFlushes.clear();
    buffer->DrawLine3D(Point3F{0, -10, 0}, Point3F{1, -10, 0}, 5, false);
    EXPECT_TRUE(gFlushes.empty());
}

}  // namespace
