// Cameras: point projection into clip codes and screen positions, the box and
// sphere tests, the frustum box, projected sizes, and the application camera's
// moves, turns and change tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine3d/camera.h"

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;

// A 640 x 480 camera at the origin looking along +y, applied and in a scene.
class CameraTest : public ::testing::Test {
protected:
    // Apply comes first so that the camera has its window, planes and transform before the scene
    // is begun with them.
    void SetUp() override {
        app.Apply();
        cam().BeginScene();
    }
    void TearDown() override {
        // A test may have ended the scene itself, so the scene is closed here just when one is
        // still open.
        if (cam().active) cam().EndScene();
    }
    VX::PerspectiveCamera& cam() { return *app.Camera(); }

    // Returns the combined code of the one-point set, while the point's own code is left in v.
    u32 Project(const Point3F& p, BatchVertex* v) { return cam().ProjectPoints(1, &p, v); }

    GS3DCamera app{640, 480};
};

// At depth y the view reaches 1.2y to each side and 0.9y up and down. For {6, 10, 4.5} that is
// 6/12 and 4.5/9, half way each: x = 320 + 160 = 480 and y = 240 - 120 = 120. The near distance is
// 0.25, so w = 10 / 0.25 = 40 and screen.z = 1/40 = 0.025.
TEST_F(CameraTest, PointsGetTheirClipCodeAndInsidePointsTheirScreenPosition) {
    const struct {
        const char* what;
        Point3F point;
        u32 code;
        f32 screenX, screenY, invW;  // checked for inside points
    } cases[] = {
        {"ahead, centred", {0, 10, 0}, ClipCode::kInside, 320, 240, 0.025f},
        {"half way to the right and top edges", {6, 10, 4.5f}, ClipCode::kInside, 480, 120, 0.025f},
        {"on the near plane", {0, 0.25f, 0}, ClipCode::kInside, 320, 240, 1.0f},
        {"behind the eye", {0, -1, 0}, ClipCode::kNear, 0, 0, 0},
        {"beyond far", {0, 60000, 0}, ClipCode::kFar, 0, 0, 0},
        {"left", {-20, 10, 0}, ClipCode::kLeft, 0, 0, 0},
        {"right", {20, 10, 0}, ClipCode::kRight, 0, 0, 0},
        {"above", {0, 10, 20}, ClipCode::kTop, 0, 0, 0},
        {"below", {0, 10, -20}, ClipCode::kBottom, 0, 0, 0},
        {"left and above: the horizontal test comes first", {-20, 10, 20}, ClipCode::kLeft, 0, 0, 0},
        {"behind and left: near comes first", {-20, -10, 0}, ClipCode::kNear, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchVertex v{};
        const u32 codes = Project(c.point, &v);
        EXPECT_EQ(v.code, c.code);
        // A single outside point is already a set lying wholly outside one plane, so the returned
        // value is kWhollyOutside and not the point's own code.
        EXPECT_EQ(codes, c.code == ClipCode::kInside ? ClipCode::kInside : ClipCode::kWhollyOutside);
        // The screen columns of the outside cases are fillers and are not compared.
        if (c.code == ClipCode::kInside) {
            EXPECT_NEAR(v.screen.x, c.screenX, 1e-3);
            EXPECT_NEAR(v.screen.y, c.screenY, 1e-3);
            EXPECT_NEAR(v.screen.z, c.invW, 1e-6);
        }
    }
}

// w is the depth over the near distance: 0.25 / 0.25 = 1 at near and 50000 / 0.25 = 200000 at far.
// Both planes themselves count as inside.
TEST_F(CameraTest, ClipDepthRunsFromZeroAtNearToWAtFar) {
    BatchVertex nearV{}, farV{};
    EXPECT_EQ(Project({0, 0.25f, 0}, &nearV), ClipCode::kInside);
    EXPECT_NEAR(nearV.clipZ, 0.0f, 1e-6);
    EXPECT_NEAR(nearV.w, 1.0f, 1e-6);
    EXPECT_EQ(Project({0, 50000, 0}, &farV), ClipCode::kInside);
    EXPECT_NEAR(farV.clipZ / farV.w, 1.0f, 1e-5);
    EXPECT_NEAR(farV.w, 200000.0f, 1.0f);
}

TEST_F(CameraTest, ProjectionUnionIsTheOrOfCodesOr128WhenAllLieOutsideOnePlane) {
    BatchVertex v[3];
    // An empty set counts as wholly outside, and its point pointer may be null.
    EXPECT_EQ(cam().ProjectPoints(0, nullptr, v), ClipCode::kWhollyOutside);
    const Point3F allLeft[2] = {{-20, 10, 0}, {-30, 10, 5}};
    EXPECT_EQ(cam().ProjectPoints(2, allLeft, v), ClipCode::kWhollyOutside);
    // No single plane has both points outside it, so the codes are ORed: a line between them could
    // still cross the view.
    const Point3F leftAndRight[2] = {{-20, 10, 0}, {20, 10, 0}};
    EXPECT_EQ(cam().ProjectPoints(2, leftAndRight, v), ClipCode::kLeft | ClipCode::kRight);
    const Point3F mixed[3] = {{-20, 10, 0}, {0, 10, 0}, {0, -5, 0}};
    EXPECT_EQ(cam().ProjectPoints(3, mixed, v), ClipCode::kLeft | ClipCode::kInside | ClipCode::kNear);
}

// Each packed point takes four bytes, of which the fourth (7 and 200 here) does not affect the
// result. The first becomes 10 * 0.5 - 2 = 3, 20 * 1 - 10 = 10 and 0 * 0.1 - 3 = -3; the second
// 255 * 0.5 - 2 = 125.5, -10 and 100 * 0.1 - 3 = 7.
TEST_F(CameraTest, PackedPointsAreScaledAndMovedBeforeProjection) {
    const u8 packed[8] = {10, 20, 0, 7, 255, 0, 100, 200};
    const Point3F scale{0.5f, 1.0f, 0.1f};
    const Point3F offset{-2.0f, -10.0f, -3.0f};
    BatchVertex fromPacked[2], fromPoints[2];
    const u32 codes = cam().ProjectPackedPoints(2, packed, scale, offset, fromPacked);
    const Point3F points[2] = {{3, 10, -3}, {125.5f, -10, 7}};
    EXPECT_EQ(codes, cam().ProjectPoints(2, points, fromPoints));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fromPacked[i].code, fromPoints[i].code);
        EXPECT_FLOAT_EQ(fromPacked[i].clipX, fromPoints[i].clipX);
        EXPECT_FLOAT_EQ(fromPacked[i].w, fromPoints[i].w);
    }
    // Fixed expectations, so that the two paths cannot agree on a wrong answer. The second point
    // is far to the right as well, but near is tested first.
    EXPECT_EQ(fromPacked[0].code, ClipCode::kInside);
    EXPECT_EQ(fromPacked[1].code, ClipCode::kNear);
}

TEST_F(CameraTest, CameraTransformIsInvertedIntoWorldToCamera) {
    // Turned a quarter left about z, the camera looks along -x.
    cam().EndScene();
    // The placement is changed between two scenes: Apply hands it to the camera, and the new
    // BeginScene starts from it.
    app.position = Point3F{100, 200, 5};
    app.rotation = Point3F{0, 0, kPi / 2};
    app.Apply();
    cam().BeginScene();
    BatchVertex v{};
    // From x = 100 looking along -x, x = 90 is 10 ahead, so the point lands in the centre with 1/w
    // = 0.025 as for an unturned camera. The point at x = 110 below is 10 behind.
    EXPECT_EQ(Project({90, 200, 5}, &v), ClipCode::kInside);
    EXPECT_NEAR(v.screen.x, 320, 1e-2);
    EXPECT_NEAR(v.screen.y, 240, 1e-2);
    EXPECT_NEAR(v.screen.z, 0.025f, 1e-5);
    Project({110, 200, 5}, &v);
    EXPECT_EQ(v.code, ClipCode::kNear);
    // World +y is then to the camera's right.
    Project({90, 220, 5}, &v);
    // 20 to the side at depth 10, where the view ends at 12.
    EXPECT_EQ(v.code, ClipCode::kRight);
}

TEST(GS3DCameraTest, ScaleIsAReferenceWidthOf640OverTheViewportWidth) {
    const struct {
        i32 width;
        f32 scale;
    } cases[] = {{640, 1.0f}, {320, 2.0f}, {1280, 0.5f}};
    for (const auto& c : cases) {
        // The height stays at 200 in all cases; 640 / 320 gives the scale of 2.
        GS3DCamera app(c.width, 200);
        app.Apply();
        EXPECT_FLOAT_EQ(app.Camera()->scale, c.scale) << c.width;
    }
}

TEST(GS3DCameraTest, ApplyPushesOnlyWhatChanged) {
    GS3DCamera app(640, 480);
    app.Apply();
    VX::PerspectiveCamera& cam = *app.Camera();
    EXPECT_EQ(cam.dirty, 0);
    // Slopes are the half window over the near distance: 0.3 / 0.25 = 1.2 and 0.225 / 0.25 = 0.9.
    // The norm is the length of (1, slope), the divisor that turns a plane test into a distance.
    EXPECT_FLOAT_EQ(app.slope[VX::kSlopeRight], 1.2f);
    EXPECT_FLOAT_EQ(app.slope[VX::kSlopeTop], 0.9f);
    EXPECT_FLOAT_EQ(app.slopeNorm[VX::kSlopeLeft], std::sqrt(1.0f + 1.44f));

    // A change below the 1e-12 squared threshold is not a change.
    cam.nearDistance = 99.0f;
    // The 99 put straight into the camera is a marker: it survives if Apply pushes nothing. The
    // difference of about 1e-7 squares to about 1e-14, under the threshold.
    app.nearPlane = 0.25f + 1e-7f;
    app.Apply();
    EXPECT_EQ(cam.nearDistance, 99.0f);

    // Near distance and width both double, so the right slope stays 0.6 / 0.5 = 1.2, while the
    // unchanged height gives 0.225 / 0.5 = 0.45 at the top.
    app.nearPlane = 0.5f;
    app.viewWidth = 1.2f;
    app.Apply();
    EXPECT_EQ(cam.nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(cam.invNear, 2.0f);
    EXPECT_FLOAT_EQ(cam.viewHalfWidth, 0.6f);
    EXPECT_FLOAT_EQ(app.slope[VX::kSlopeRight], 1.2f);
    EXPECT_FLOAT_EQ(app.slope[VX::kSlopeTop], 0.45f);

    // Elements 0 and 2 are the left and right edges: 420 - 100 = 320 wide, so half is 160, the
    // centre is 100 + 160 = 260 and the scale 640 / 320 = 2.
    app.viewport[0] = 100;
    app.viewport[2] = 420;
    app.Apply();
    EXPECT_FLOAT_EQ(cam.screenHalfWidth, 160.0f);
    EXPECT_FLOAT_EQ(cam.screenCentreX, 260.0f - 0.00001f);
    EXPECT_FLOAT_EQ(cam.scale, 2.0f);
}

// The position is set without an Apply, so the transform still holds 0. Its staying 0 while
// position.x is 1 shows that both calls return before rebuilding it.
TEST(GS3DCameraTest, MovingByNothingDoesNotEvenRefreshTheTransform) {
    GS3DCamera app(640, 480);
    app.position = Point3F{1, 2, 3};
    app.Move(Point3F{0, 0, 0});
    EXPECT_EQ(app.transform.p.x, 0.0f);
    EXPECT_EQ(app.position.x, 1.0f);
    app.Rotate(Point3F{0, 0, 0});
    EXPECT_EQ(app.transform.p.x, 0.0f);
}

TEST(GS3DCameraTest, MoveGoesAlongTheCameraAxesAndRotateComposes) {
    GS3DCamera app(640, 480);
    app.rotation = Point3F{0, 0, kPi / 2};
    app.position = Point3F{10, 0, 0};
    // No Apply is needed in between: Move takes up the rotation and position just set, and 10 - 5
    // leaves x at 5.
    app.Move(Point3F{0, 5, 0});  // forward, which is world -x
    EXPECT_NEAR(app.position.x, 5.0f, 1e-5);
    EXPECT_NEAR(app.position.y, 0.0f, 1e-5);
    app.Move(Point3F{0, 0, 2});  // up stays up
    EXPECT_NEAR(app.position.z, 2.0f, 1e-5);

    // Turns about the same axis add up: a half plus a quarter of pi is 3/4 pi, and taking off a
    // half leaves 1/4 pi.
    app.Rotate(Point3F{0, 0, kPi / 4});
    EXPECT_NEAR(app.rotation.z, 3 * kPi / 4, 1e-5);
    app.Rotate(Point3F{0, 0, -kPi / 2});
    EXPECT_NEAR(app.rotation.z, kPi / 4, 1e-5);
}

// Boxes around camera-space centres, tested against a camera with the parent
// mask "all planes".
TEST_F(CameraTest, TestBoxReturnsThePlanesTheBoxMayCross) {
    // Builds a cube from its centre and half its edge length.
    auto box = [](Point3F c, f32 half) {
        return Box3F{{c.x - half, c.y - half, c.z - half}, {c.x + half, c.y + half, c.z + half}};
    };
    const struct {
        const char* what;
        Box3F box;
        // A negative value stands for the camera's own far distance of 50000, which is why the box
        // at 40000 is inside; otherwise the given distance replaces it.
        f32 far;
        // 0 when wholly inside, 128 when wholly outside, else the planes crossed. At depth 100 the
        // view ends at x = -120, so a box from -125 to -115 gives kLeft.
        u32 mask;
    } cases[] = {
        {"wholly inside", box({0, 100, 0}, 1), -1, 0},
        {"wholly left", box({-500, 100, 0}, 1), -1, 128},
        {"wholly right", box({500, 100, 0}, 1), -1, 128},
        {"wholly above", box({0, 100, 300}, 1), -1, 128},
        {"wholly below", box({0, 100, -300}, 1), -1, 128},
        {"behind", box({0, -50, 0}, 1), -1, 128},
        {"across the left edge", box({-120, 100, 0}, 5), -1, ClipCode::kLeft},
        {"across the top edge", box({0, 100, 90}, 5), -1, ClipCode::kTop},
        {"around the eye", box({0, 0, 0}, 1), -1, ClipCode::kNear | ClipCode::kLeft | ClipCode::kRight |
                                                     ClipCode::kTop | ClipCode::kBottom},
        {"beyond the given far", box({0, 100, 0}, 1), 50, 128},
        {"across the given far", box({0, 50, 0}, 2), 50, ClipCode::kFar},
        {"inside the camera's far", box({0, 40000, 0}, 1), -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cam().TestBox(c.box, c.far), c.mask) << c.what;
    }
}

TEST_F(CameraTest, TestBoxKeepsAFinalParentMaskAndIgnoresItsOwnPlanesOutsideIt) {
    const Box3F leftEdge{{-125, 95, -5}, {-115, 105, 5}};
    const Box3F outside{{-505, 95, -5}, {-495, 105, 5}};
    // Both final masks are handed back without looking at the box: this one lies far outside yet
    // is reported inside. Each push is matched by a pop, so the next check starts from the scene's
    // own mask.
    cam().PushPlaneMask(ClipCode::kWhollyInside);
    EXPECT_EQ(cam().TestBox(outside, -1), ClipCode::kWhollyInside);
    cam().PopPlaneMask();
    cam().PushPlaneMask(ClipCode::kWhollyOutside);
    EXPECT_EQ(cam().TestBox(leftEdge, -1), ClipCode::kWhollyOutside);
    cam().PopPlaneMask();
    // A parent that already knows the box is right of the left plane.
    cam().PushPlaneMask(ClipCode::kRight | ClipCode::kTop);
    // The left plane is not in the parent's mask, so it is not tested, and even the box wholly
    // left of it comes out as inside.
    EXPECT_EQ(cam().TestBox(leftEdge, -1), ClipCode::kWhollyInside);
    EXPECT_EQ(cam().TestBox(outside, -1), ClipCode::kWhollyInside);
    cam().PopPlaneMask();
    // An orthographic camera reports any box here as inside, even under the scene's full mask.
    cam().type = VX::Camera::kOrthographic;
    EXPECT_EQ(cam().TestBox(outside, -1), ClipCode::kWhollyInside);
}

TEST_F(CameraTest, TestBoxUsesTheObjectTransformOnTheCameraStack) {
    // An object placed 100 ahead and turned a quarter about z: its long box
    // along object x lies along camera y, wholly inside.
    TMat3F place{};
    const Point3F quarter{0, 0, kPi / 2};
    SetMatrixFromEuler(&quarter, &place);
    place.p = Point3F{0, 100, 0};
    // ORed in, so the flags already set for the rotation are kept.
    place.flags |= TMat3F::kTranslation;
    cam().cameraStack.Push(place);
    // Turned, the box covers depths 60 to 140 and is 1 to each side, well within the view.
    // Unturned at depth 20 it reaches 40 to each side, where the view ends at 24.
    const Box3F longX{{-40, -1, -1}, {40, 1, 1}};
    EXPECT_EQ(cam().TestBox(longX, -1), ClipCode::kWhollyInside);
    cam().cameraStack.Pop();
    // Unturned, the same box sticks out of both sides.
    place = VX::IdentityMatrix();
    place.p = Point3F{0, 20, 0};
    cam().cameraStack.Push(place);
    EXPECT_EQ(cam().TestBox(longX, -1), ClipCode::kLeft | ClipCode::kRight);
    cam().cameraStack.Pop();
}

TEST_F(CameraTest, SphereVisibility) {
    // The side tests use the true distance to the slanted plane, not the offset along x or z. At
    // depth 10, x = -13 is 1 past the edge, or 1 / sqrt(2.44) = 0.64 from the plane, within the
    // radius; x = -15 is 3 past, or 1.92, and clear of it.
    const struct {
        const char* what;
        Point3F centre;
        f32 radius;
        bool visible;
    } cases[] = {
        {"ahead", {0, 10, 0}, 1, true},
        {"behind, reaching past near", {0, -0.5f, 0}, 1, true},
        {"behind", {0, -2, 0}, 1, false},
        {"beyond far", {0, 50010, 0}, 5, false},
        {"left, touching the view", {-13, 10, 0}, 1.0f, true},
        {"left, clear of the view", {-15, 10, 0}, 1.0f, false},
        {"right, clear", {15, 10, 0}, 1.0f, false},
        {"above, clear", {0, 10, 11}, 1.0f, false},
        {"below, clear", {0, 10, -11}, 1.0f, false},
        {"below, touching", {0, 10, -9.5f}, 1.0f, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.IsSphereVisible(c.centre, c.radius), c.visible) << c.what;
    }
    cam().type = VX::Camera::kOrthographic;
    EXPECT_TRUE(app.IsSphereVisible({0, 10, 0}, 100));
    // The window is 0.3 by 0.225 to each side of the centre and does not widen with depth: x =
    // 0.29 fits, z = 0.3 does not.
    EXPECT_FALSE(app.IsSphereVisible({0.29f, 10, 0.3f}, 100));  // outside the window, whatever the radius
}

TEST_F(CameraTest, FrustumBoxSpansTheEyeAndTheFarWindowCorners) {
    Box3F box{};
    // The box starts at the eye, y = 0, and not at the near plane; at distance 10 the corners lie
    // at 10 * 1.2 = 12 and 10 * 0.9 = 9.
    cam().GetFrustumBox(&box, 10);
    EXPECT_NEAR(box.min.x, -12, 1e-4);
    EXPECT_NEAR(box.max.x, 12, 1e-4);
    EXPECT_NEAR(box.min.y, 0, 1e-4);
    EXPECT_NEAR(box.max.y, 10, 1e-4);
    EXPECT_NEAR(box.min.z, -9, 1e-4);
    EXPECT_NEAR(box.max.z, 9, 1e-4);
    // A negative distance again means the camera's own far plane.
    cam().GetFrustumBox(&box, -1);
    EXPECT_NEAR(box.max.y, 50000, 1e-1);
}

TEST_F(CameraTest, ProjectedSizesFollowDepthAndTheObjectScale) {
    // Half the screen width times the size over the half width of the view at that depth: 320 * 1
    // / (1.2 * 10), about 26.7 pixels.
    EXPECT_NEAR(cam().ProjectSize(10, 1), 320.0f / 12.0f, 1e-3);
    EXPECT_EQ(cam().ProjectSizeAlt(10, 1), cam().ProjectSize(10, 1));
    EXPECT_NEAR(cam().ProjectRadius({0, 10, 0}, 1), 320.0f / 12.0f, 1e-3);
    // Depth below 0.001 counts as 0.001.
    EXPECT_NEAR(cam().ProjectRadius({0, -5, 0}, 1), 320.0f / 0.3f * 250.0f, 1.0f);

    TMat3F scaled = VX::IdentityMatrix();
    scaled.m[0] = scaled.m[4] = scaled.m[8] = 2.0f;
    scaled.flags = TMat3F::kScale;
    cam().cameraStack.Push(scaled);
    // The object's scale doubles the size but not the depth, which is passed in already measured
    // from the camera. ProjectRadius takes an object-space centre, so there the scale acts on
    // both.
    EXPECT_NEAR(cam().ProjectSize(10, 1), 640.0f / 12.0f, 1e-3);
    EXPECT_NEAR(cam().ProjectRadius({0, 5, 0}, 1), 640.0f / 12.0f, 1e-3);  // the centre lands at depth 10
    cam().cameraStack.Pop();
}

// SetUp has already begun the scene. Ending it takes the camera stack from 2 to 1 and the clip
// stack from 3 to 1, so a scene adds one entry to the former and two to the latter.
TEST_F(CameraTest, ScenePushesAndPopsTheStacks) {
    EXPECT_EQ(cam().active, 1);
    EXPECT_EQ(cam().cameraStack.Count(), 2);
    EXPECT_EQ(cam().clipStack.Count(), 3);
    EXPECT_EQ(cam().worldStack.Count(), 3);
    EXPECT_EQ(cam().points.Count(), 1);
    cam().EndScene();
    EXPECT_EQ(cam().active, 0);
    EXPECT_EQ(cam().cameraStack.Count(), 1);
    EXPECT_EQ(cam().clipStack.Count(), 1);
}

}  // namespace
