// The engine's camera (projection, transform stacks, frustum tests, point
// projection) and the application's camera, which pushes its position, angles,
// viewport and view constants into it when they change. Camera space: x right, y forward, z up.
#pragma once

#include <memory>

#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/projection.h"
#include "engine3d/transformstack.h"

namespace VX {

class Camera {
public:
    static constexpr u32 kPerspective = 0;
    static constexpr u32 kOrthographic = 1;

    virtual ~Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Slot 0: fills `projection` from the view constants.
    virtual void BuildProjection() = 0;
    // Slot 1: the world-space box around the camera position and the view
    // window carried out to the far distance (negative: the camera's far).
    virtual void GetFrustumBox(Box3F* out, f32 far) const = 0;
    // Slots 2 and 3: the screen size in pixels of an object of the size
    // (world units) at the camera-space distance (> 0).
    virtual f32 ProjectSize(f32 distance, f32 size) const = 0;
    virtual f32 ProjectSizeAlt(f32 distance, f32 size) const = 0;
    // Slot 4: the screen radius in pixels of a sphere around the centre
    // (object space, through the top of the camera stack).
    virtual f32 ProjectRadius(const Point3F& centre, f32 radius) const = 0;

    // Computes the projection; recomputes the plane slopes when the view
    // changed; pushes world-to-camera on the camera stack and the projection,
    // then world-to-camera, on the clip stack; active.
    void BeginScene();
    // Recomputes the plane slopes from the view window and near distance
    // when they changed.
    void UpdatePlaneFactors();
    // Pops what BeginScene pushed; inactive.
    void EndScene();

    // The planes of the mask on top of the plane-mask stack that the box
    // (object space, through the top of the camera stack) may cross: 0 wholly
    // inside, 128 wholly outside. far < 0 means the camera's far distance.
    u32 TestBox(const Box3F& box, f32 far) const;
    void PushPlaneMask(u32 mask);
    void PopPlaneMask();

    // Projects count points (4 bytes each: x, y, z as unsigned bytes scaled
    // by `scale` and moved by `offset`, then a normal index) or plain points
    // through the tops of the camera and clip stacks into count vertices.
    // Returns the OR of the codes, or 128 when every vertex lies outside one
    // plane (also for count 0).
    u32 ProjectPackedPoints(i32 count, const u8* packed, const Point3F& scale, const Point3F& offset,
                            BatchVertex* vertices) const;
    u32 ProjectPoints(i32 count, const Point3F* points, BatchVertex* vertices) const;

    // Sets the shared projection state from this camera (used by the two
    // operations above and by drawing code that projects point by point).
    void LoadProjectionState() const;

    // Fields, in order.
    u32 type;
    TMat3F projection{};
    TMat3F worldToCamera{};
    TMat3F cameraToWorld{};  // its translation is the camera position
    PointStack points;
    TransformStack worldStack;   // object to world
    TransformStack cameraStack;  // object to camera
    TransformStack clipStack;    // object to clip space
    Vector<u32> planeMasks{5};   // starts with 256 (test every plane)
    u8 active = 0;
    u8 dirty = 1;                // view window or near changed since the slopes were computed
    i32 screenRect[4] = {0, 0, 0, 0};  // left, top, right, bottom (pixels)
    f32 viewWindow[4] = {0, 0, 0, 0};  // left, top, right, bottom at the near plane (camera units)
    f32 viewHalfWidth = 0, viewHalfHeight = 0, viewCentreX = 0, viewCentreY = 0;
    f32 screenHalfWidth = 0, screenHalfHeight = 0;  // the height is negative: screen y runs down
    f32 screenCentreX = 0, screenCentreY = 0;
    // Slopes of the view-window edges (left, right, top, bottom) / near, s^2
    // + 1 and its square root.
    f32 slope[4] = {0, 0, 0, 0};
    f32 slopeSquarePlusOne[4] = {1, 1, 1, 1};
    f32 slopeNorm[4] = {1, 1, 1, 1};
    f32 nearDistance = 1, invNear = 1, farDistance = 1;
    f32 scale = 1;  // 640 / screen width
    PointProjector projector = nullptr;
    void (*setProjection)(const TMat3F&, const TMat3F&, f32, f32, f32, f32, f32) = nullptr;

protected:
    explicit Camera(u32 cameraType);
};

// Slot indexes of the plane slopes.
constexpr int kSlopeLeft = 0, kSlopeRight = 1, kSlopeTop = 2, kSlopeBottom = 3;

class PerspectiveCamera : public Camera {
public:
    // The screen rectangle (inclusive pixels), the view window at the near
    // plane (left, top, right, bottom), near and far (> 0, near < far).
    PerspectiveCamera(const i32 screen[4], const f32 window[4], f32 nearPlane, f32 farPlane);

    void BuildProjection() override;
    void GetFrustumBox(Box3F* out, f32 far) const override;
    f32 ProjectSize(f32 distance, f32 size) const override;
    f32 ProjectSizeAlt(f32 distance, f32 size) const override { return ProjectSize(distance, size); }
    f32 ProjectRadius(const Point3F& centre, f32 radius) const override;

    // Sets the screen rectangle and the derived half-size, centre and scale.
    void SetScreen(const i32 screen[4]);
    // Sets the view window and the derived half-size and centre; dirty.
    void SetViewWindow(const f32 window[4]);
};

}  // namespace VX

class GS3DBuffer;

// The application's camera.
class GS3DCamera {
public:
    // A camera on the viewport (0, 0, width, height) (exclusive right and
    // bottom). The 3D buffer attaches it to itself.
    GS3DCamera(i32 viewportWidth, i32 viewportHeight);
    // A camera on the whole buffer, attached to it (GS3DBuffer::SetCamera);
    // null gives an empty viewport and no buffer. The caller keeps the camera
    // alive while the buffer uses it.
    explicit GS3DCamera(GS3DBuffer* buffer);
    virtual ~GS3DCamera();
    GS3DCamera(const GS3DCamera&) = delete;
    GS3DCamera& operator=(const GS3DCamera&) = delete;

    // Slot 0: rebuilds the transform from the rotation and position when
    // either changed.
    virtual void UpdateTransform();
    // Pushes into the engine camera what changed: viewport, view window,
    // near, far and the transform; copies back the plane factors.
    void Apply();
    // Moves by the delta turned into camera space; (0, 0, 0) does nothing.
    void Move(const Point3F& delta);
    // Turns by the Euler angles in front of the current rotation; (0, 0, 0)
    // does nothing.
    void Rotate(const Point3F& angles);
    // Whether a sphere (object space, through the top of the camera stack)
    // may be seen.
    bool IsSphereVisible(const Point3F& centre, f32 radius) const;

    VX::PerspectiveCamera* Camera() const { return camera.get(); }

    // Fields, in order.
    std::unique_ptr<VX::PerspectiveCamera> camera;
    TMat3F transform{};       // camera to world
    Point3F rotation{0, 0, 0};  // Euler angles (radians)
    Point3F position{0, 0, 0};
    i32 viewport[4] = {0, 0, 0, 0};  // left, top, right, bottom (right and bottom exclusive)
    f32 viewWidth = 0.6f, viewHeight = 0.45f, nearPlane = 0.25f, farPlane = 50000.0f;
    Point3F cachedPosition{-1, -1, -1};
    Point3F cachedRotation{0, 0, 0};
    i32 cachedViewport[4] = {0, 0, 0, 0};
    f32 cachedViewWidth = 0, cachedViewHeight = 0, cachedNear = 0, cachedFar = 0;
    f32 slope[4] = {0, 0, 0, 0};      // left, right, top, bottom
    f32 slopeNorm[4] = {1, 1, 1, 1};  // sqrt(s^2 + 1)
};

// A cached value counts as changed when the squared difference is 1e-12 or more.
bool ValueChanged(f32 a, f32 b);
