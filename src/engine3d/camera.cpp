// The engine's camera, the perspective camera and the application's camera.
#include "engine3d/camera.h"

#include <cmath>

#include "engine3d/buffer3d.h"

namespace {

// Turns a position, Euler angles, a viewport and a view size into matrices, side-plane slopes and
// screen factors, and uses them to cull boxes and spheres and to project points and sizes.
// GS3DCamera holds the application's values and hands the changed ones to the PerspectiveCamera it
// owns in Apply. BeginScene then builds the projection and pushes the matrices on the camera and
// clip stacks, and EndScene pops them. The culling and projecting methods read the tops of those
// stacks, so they belong between these two calls, after Apply.
f32 Abs32(f32 v) { return v < 0.0f ? -v : v; }

// The inverse of a rigid transform: the rotation transposed, the translation
// negated and turned by it.
TMat3F InverseRigid(const TMat3F& m) {
    TMat3F inv{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) inv.m[3 * i + j] = m.m[3 * j + i];
    }
    // The rotation in inv has to be complete before it turns the translation. Without rotation, p
    // = (3, 0, 0) becomes (-3, 0, 0). Transposing does not invert a scale, so m must hold rotation
    // and translation only.
    const Point3F negated{-m.p.x, -m.p.y, -m.p.z};
    RotateVector(&negated, &inv, &inv.p);
    inv.flags = m.flags;
    return inv;
}

}  // namespace

bool ValueChanged(f32 a, f32 b) {
    // The camera's callers compare with the value they last took over, so steps below 1e-6 are not
    // lost: they add up until the limit is reached. A NaN makes the comparison false and counts as
    // unchanged.
    const f64 d = static_cast<f64>(a) - b;
    return d * d >= 1e-12;
}

namespace VX {

Camera::Camera(u32 cameraType) : type(cameraType) {
    projection = IdentityMatrix();
    worldToCamera = IdentityMatrix();
    cameraToWorld = IdentityMatrix();
    worldStack.Push(worldToCamera);
    worldStack.Push(IdentityMatrix());
    planeMasks.SetSize(1);
    planeMasks[0] = ClipCode::kTestAll;
}

void Camera::BeginScene() {
    BuildProjection();
    UpdatePlaneFactors();
    // EndScene undoes exactly these pushes, one on the camera stack and two on the clip stack, so
    // the two methods must change together. worldToCamera is pushed as it stands.
    cameraStack.Push(worldToCamera);
    clipStack.Push(projection);
    clipStack.Push(worldToCamera);
    active = 1;
}

void Camera::UpdatePlaneFactors() {
    if (dirty) {
        // viewWindow runs left, top, right, bottom but the slopes run left, right, top, bottom,
        // hence the swapped middle indexes. The window (-0.3, 0.225, 0.3, -0.225) with near 0.25
        // gives the slopes -1.2, 1.2, 0.9 and -0.9.
        const f32 edges[4] = {viewWindow[0], viewWindow[2], viewWindow[1], viewWindow[3]};
        for (int i = 0; i < 4; ++i) {
            slope[i] = edges[i] * invNear;
            slopeSquarePlusOne[i] = slope[i] * slope[i] + 1.0f;
            slopeNorm[i] = std::sqrt(slopeSquarePlusOne[i]);
        }
        dirty = 0;
    }
}

void Camera::EndScene() {
    cameraStack.Pop();
    clipStack.Pop();
    clipStack.Pop();
    active = 0;
}

void Camera::PushPlaneMask(u32 mask) {
    const i32 n = planeMasks.Count();
    if (planeMasks.SetSize(n + 1)) planeMasks[n] = mask;
}

void Camera::PopPlaneMask() {
    if (planeMasks.Count() > 0) planeMasks.SetSize(planeMasks.Count() - 1);
}

// Goes from cheap to finer tests: first the box's bounding sphere against the planes, then the
// box's own extent for what the sphere left open. Planes whose bit is already clear in the mask on
// the stack are skipped, so what was settled for an enclosing box is not tested again.
u32 Camera::TestBox(const Box3F& box, f32 far) const {
    u32 mask = planeMasks.Count() > 0 ? planeMasks[planeMasks.Count() - 1] : ClipCode::kTestAll;
    if (mask == ClipCode::kWhollyInside || mask == ClipCode::kWhollyOutside) return mask;
    if (mask == ClipCode::kTestAll) mask = ClipCode::kAllPlanes;
    if (type == kOrthographic) return ClipCode::kWhollyInside;

    const TMat3F& m = cameraStack.Top();
    const Point3F centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                         (box.min.z + box.max.z) * 0.5f};
    const f32 size[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    const f32 r2 = (size[0] * size[0] + size[1] * size[1] + size[2] * size[2]) * 0.25f;
    Point3F c;
    TransformPoint(&centre, &m, &c);
    const f32 farPlane = far < 0.0f ? farDistance : far;

    // The four side planes: the code bit, the camera-space axis across the
    // view (0 x, 2 z), the slope, and the side the outside lies on (+1 the
    // right and top planes, -1 the left and bottom ones).
    struct Side {
        u32 bit;
        int axis;
        int slopeIndex;
        f32 outsideSign;
    };
    static constexpr Side kSides[4] = {{ClipCode::kRight, 0, kSlopeRight, 1.0f},
                                       {ClipCode::kLeft, 0, kSlopeLeft, -1.0f},
                                       {ClipCode::kTop, 2, kSlopeTop, 1.0f},
                                       {ClipCode::kBottom, 2, kSlopeBottom, -1.0f}};
    const f32 across[3] = {c.x, c.y, c.z};
    f32 sideDistance[4];
    u32 straddling = 0;
    for (int i = 0; i < 4; ++i) {
        const Side& side = kSides[i];
        if ((mask & side.bit) == 0) continue;
        const f32 s = slope[side.slopeIndex];
        const f32 d = across[side.axis] - c.y * s;
        sideDistance[i] = d;
        // d is the true distance times sqrt(slope^2 + 1), so its signed square is compared with r2
        // times that sum, which avoids a root. For the right plane with slope 0.75 and r2 = 4 the
        // limit is 6.25: d = 3 gives 9, wholly outside; d = -3 gives -9, and the plane is dropped;
        // d = 2 gives 4, and the plane stays as straddling.
        const f32 dd = d * Abs32(d);
        const f32 limit = r2 * slopeSquarePlusOne[side.slopeIndex];
        if (side.outsideSign > 0.0f) {
            if (dd > limit) return ClipCode::kWhollyOutside;
            if (dd <= -limit) {
                mask &= ~side.bit;  // the sphere lies wholly inside
                continue;
            }
        } else {
            if (dd <= -limit) return ClipCode::kWhollyOutside;
            if (dd >= limit) {
                mask &= ~side.bit;
                continue;
            }
        }
        straddling |= side.bit;
    }
    const f32 nearD = c.y - nearDistance;
    const f32 farD = c.y - farPlane;
    if ((mask & ClipCode::kNear) != 0 && nearD * Abs32(nearD) <= -r2) return ClipCode::kWhollyOutside;
    if ((mask & ClipCode::kFar) != 0 && farD * Abs32(farD) >= r2) return ClipCode::kWhollyOutside;

    // The box: its extent across each straddled side plane is the sum over
    // the object axes of |the plane's combination of that axis's row| x the
    // box size on the axis.
    for (int i = 0; i < 4; ++i) {
        const Side& side = kSides[i];
        if ((straddling & side.bit) == 0) continue;
        const f32 s = slope[side.slopeIndex];
        f32 extent = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const f32* row = &m.m[3 * axis];
            // extent and sideDistance lack the same division by slopeNorm, so they compare
            // directly. Whole edges are summed, twice the box's reach from its centre, so a plane
            // is settled only with room to spare: an unrotated 2 x 2 x 2 box and a right slope of
            // 0.5 give 2 + 1 = 3.
            extent += Abs32(row[side.axis] - row[1] * s) * size[axis];
        }
        const f32 outward = sideDistance[i] * side.outsideSign;
        if (outward > extent) return ClipCode::kWhollyOutside;
        if (outward < -extent) mask &= ~side.bit;
    }
    f32 depthExtent = 0.0f;
    for (int axis = 0; axis < 3; ++axis) depthExtent += Abs32(m.m[3 * axis + 1]) * size[axis];
    if ((mask & ClipCode::kNear) != 0) {
        if (nearD <= -depthExtent) return ClipCode::kWhollyOutside;
        if (nearD >= depthExtent) mask &= ~ClipCode::kNear;
    }
    if ((mask & ClipCode::kFar) != 0) {
        if (farD >= depthExtent) return ClipCode::kWhollyOutside;
        if (farD <= -depthExtent) mask &= ~ClipCode::kFar;
    }
    return mask;
}

// The projector gets only a point and a vertex, so matrices and screen factors reach it through
// this shared state. It must be loaded again after a push or pop on either stack, or after another
// camera has loaded its own.
void Camera::LoadProjectionState() const {
    const auto set = setProjection != nullptr ? setProjection : SetProjectionState;
    set(cameraStack.Top(), clipStack.Top(), screenHalfWidth, screenHalfHeight, screenCentreX, screenCentreY,
        invNear);
}

u32 Camera::ProjectPackedPoints(i32 count, const u8* packed, const Point3F& scale, const Point3F& offset,
                                BatchVertex* vertices) const {
    LoadProjectionState();
    u32 any = 0;
    u32 all = ClipCode::kPlanes;
    for (i32 i = 0; i < count; ++i) {
        const u8* b = packed + 4 * i;
        const Point3F p{b[0] * scale.x + offset.x, b[1] * scale.y + offset.y, b[2] * scale.z + offset.z};
        const u32 code = projector(p, &vertices[i]);
        any |= code;
        all &= code;
    }
    return all != 0 ? ClipCode::kWhollyOutside : any;
}

u32 Camera::ProjectPoints(i32 count, const Point3F* points, BatchVertex* vertices) const {
    LoadProjectionState();
    u32 any = 0;
    u32 all = ClipCode::kPlanes;
    for (i32 i = 0; i < count; ++i) {
        const u32 code = projector(points[i], &vertices[i]);
        any |= code;
        all &= code;
    }
    return all != 0 ? ClipCode::kWhollyOutside : any;
}

PerspectiveCamera::PerspectiveCamera(const i32 screen[4], const f32 window[4], f32 nearPlane, f32 farPlane)
    : Camera(kPerspective) {
    SetScreen(screen);
    SetViewWindow(window);
    nearDistance = nearPlane;
    invNear = 1.0f / nearPlane;
    farDistance = farPlane;
    projector = ProjectPointPerspective;
    setProjection = SetProjectionState;
}

void PerspectiveCamera::SetScreen(const i32 screen[4]) {
    for (int i = 0; i < 4; ++i) screenRect[i] = screen[i];
    const i32 width = screen[2] - screen[0];
    screenHalfWidth = static_cast<f32>(width) * 0.5f;
    screenHalfHeight = static_cast<f32>(screen[3] - screen[1]) * -0.5f;
    if (width != 0) scale = 640.0f / static_cast<f32>(width);
    screenCentreX = static_cast<f32>(screen[2] + screen[0]) * 0.5f - 0.00001f;
    screenCentreY = static_cast<f32>(screen[3] + screen[1]) * 0.5f - 0.00001f;
}

void PerspectiveCamera::SetViewWindow(const f32 window[4]) {
    for (int i = 0; i < 4; ++i) viewWindow[i] = window[i];
    viewHalfWidth = (window[2] - window[0]) * 0.5f;
    // The bottom minus the top is negative, and the factor -0.5 makes the half height positive:
    // -0.225 - 0.225 = -0.45 gives 0.225. The flip to downward screen rows lies in
    // screenHalfHeight alone.
    viewHalfHeight = (window[3] - window[1]) * -0.5f;
    viewCentreX = (window[2] + window[0]) * 0.5f;
    viewCentreY = (window[3] + window[1]) * 0.5f;
    dirty = 1;
}

// Points are row vectors: column 0 yields x, column 1 the height and column 2 the depth. The depth
// is (y / near - 1) / depthScale, which is 0 at the near plane. With near 1 and far 5, depthScale
// is 0.8 and y = 5 gives 5, which a division by y / near turns into 1. Near and far must differ,
// or depthScale is 0.
void PerspectiveCamera::BuildProjection() {
    const f32 n = nearDistance;
    const f32 depthScale = 1.0f - n / farDistance;
    TMat3F& p = projection;
    p.flags = TMat3F::kRotation | TMat3F::kTranslation | TMat3F::kScale;
    p.m[0] = 1.0f / viewHalfWidth;
    p.m[1] = 0.0f;
    p.m[2] = 0.0f;
    p.m[3] = -viewCentreX / (viewHalfWidth * n);
    p.m[4] = -viewCentreY / (viewHalfHeight * n);
    p.m[5] = 1.0f / (depthScale * n);
    p.m[6] = 0.0f;
    p.m[7] = 1.0f / viewHalfHeight;
    p.m[8] = 0.0f;
    p.p = Point3F{0.0f, 0.0f, -1.0f / depthScale};
}

void PerspectiveCamera::GetFrustumBox(Box3F* out, f32 far) const {
    const f32 depth = far < 0.0f ? farDistance : far;
    const f32 k = depth * invNear;
    const Point3F& eye = cameraToWorld.p;
    // Starting from the eye and growing by the four far corners encloses the whole pyramid,
    // including the part before the near plane. k scales the near window to the depth: near 0.25
    // and depth 100 give 400.
    Box3F box{eye, eye};
    const f32 xs[2] = {viewWindow[0] * k, viewWindow[2] * k};
    const f32 zs[2] = {viewWindow[1] * k, viewWindow[3] * k};
    for (f32 x : xs) {
        for (f32 z : zs) {
            const Point3F corner{x, depth, z};
            Point3F w;
            TransformPoint(&corner, &cameraToWorld, &w);
            box.min = Point3F{std::fmin(box.min.x, w.x), std::fmin(box.min.y, w.y), std::fmin(box.min.z, w.z)};
            box.max = Point3F{std::fmax(box.max.x, w.x), std::fmax(box.max.y, w.y), std::fmax(box.max.z, w.z)};
        }
    }
    *out = box;
}

namespace {

// A size carried through a scaling transform grows by its first row's length.
f32 ScaledSize(const TMat3F& m, f32 size) {
    if ((m.flags & TMat3F::kScale) == 0) return size;
    const Point3F row{m.m[0], m.m[1], m.m[2]};
    return size * static_cast<f32>(VectorLength(&row));
}

}  // namespace

f32 PerspectiveCamera::ProjectSize(f32 distance, f32 size) const {
    const f32 s = ScaledSize(cameraStack.Top(), size);
    // By similar triangles: size 1 at distance 10, with near 0.25, a half view width of 0.3 and a
    // half screen width of 300, covers 0.25 x 300 / 3 = 25 pixels.
    return s * nearDistance * screenHalfWidth / (distance * viewHalfWidth);
}

f32 PerspectiveCamera::ProjectRadius(const Point3F& centre, f32 radius) const {
    const TMat3F& m = cameraStack.Top();
    Point3F c;
    TransformPoint(&centre, &m, &c);
    // A centre at or behind the eye is treated as just in front of it, which gives a very large
    // radius instead of a negative one or a division by zero.
    const f32 depth = c.y < 0.001f ? 0.001f : c.y;
    return ScaledSize(m, radius) / viewHalfWidth / (depth * invNear) * screenHalfWidth;
}

}  // namespace VX

GS3DCamera::GS3DCamera(i32 viewportWidth, i32 viewportHeight) {
    viewport[2] = viewportWidth;
    viewport[3] = viewportHeight;
    const i32 screen[4] = {viewport[0], viewport[1], viewport[2] - 1, viewport[3] - 1};
    const f32 window[4] = {-0.5f * viewWidth, 0.5f * viewHeight, 0.5f * viewWidth, -0.5f * viewHeight};
    camera = std::make_unique<VX::PerspectiveCamera>(screen, window, nearPlane, farPlane);
    transform = VX::IdentityMatrix();
}

GS3DCamera::GS3DCamera(GS3DBuffer* buffer)
    : GS3DCamera(buffer != nullptr ? buffer->width : 0, buffer != nullptr ? buffer->height : 0) {
    if (buffer != nullptr) buffer->SetCamera(this);
}

GS3DCamera::~GS3DCamera() = default;

void GS3DCamera::UpdateTransform() {
    const bool moved = ValueChanged(position.x, cachedPosition.x) || ValueChanged(position.y, cachedPosition.y) ||
                       ValueChanged(position.z, cachedPosition.z);
    const bool turned = ValueChanged(rotation.x, cachedRotation.x) || ValueChanged(rotation.y, cachedRotation.y) ||
                        ValueChanged(rotation.z, cachedRotation.z);
    if (!moved && !turned) return;
    // The rotation is written first; the translation and its flag follow, so they hold whatever
    // SetMatrixFromEuler leaves in those fields. A move alone rebuilds the rotation too.
    SetMatrixFromEuler(&rotation, &transform);
    transform.p = position;
    transform.flags |= TMat3F::kTranslation;
    cachedPosition = position;
    cachedRotation = rotation;
}

void GS3DCamera::Apply() {
    VX::PerspectiveCamera& cam = *camera;
    if (viewport[0] != cachedViewport[0] || viewport[1] != cachedViewport[1] || viewport[2] != cachedViewport[2] ||
        viewport[3] != cachedViewport[3]) {
        cam.SetScreen(viewport);
        for (int i = 0; i < 4; ++i) cachedViewport[i] = viewport[i];
    }
    if (ValueChanged(viewWidth, cachedViewWidth) || ValueChanged(viewHeight, cachedViewHeight)) {
        const f32 window[4] = {-0.5f * viewWidth, 0.5f * viewHeight, 0.5f * viewWidth, -0.5f * viewHeight};
        cam.SetViewWindow(window);
        cachedViewWidth = viewWidth;
        cachedViewHeight = viewHeight;
    }
    // invNear must follow nearDistance, and the slopes depend on it. The view window keeps its
    // size, so a new near plane also changes the field of view: an edge at 0.3 has slope 1.2 at
    // near 0.25 but 0.6 at near 0.5.
    if (ValueChanged(nearPlane, cachedNear)) {
        cam.nearDistance = nearPlane;
        cam.invNear = 1.0f / nearPlane;
        cam.dirty = 1;
        cachedNear = nearPlane;
    }
    if (ValueChanged(farPlane, cachedFar)) {
        cam.farDistance = farPlane;
        cam.dirty = 1;
        cachedFar = farPlane;
    }
    UpdateTransform();
    cam.worldToCamera = InverseRigid(transform);
    cam.cameraToWorld = transform;
    // The slopes are brought up to date here rather than at the next scene
    // start, so that the copy below is never a frame old.
    cam.UpdatePlaneFactors();
    for (int i = 0; i < 4; ++i) {
        slope[i] = cam.slope[i];
        slopeNorm[i] = cam.slopeNorm[i];
    }
}

void GS3DCamera::Move(const Point3F& delta) {
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f) return;
    // transform must hold the current position first, because TransformPoint turns the delta by
    // the camera's rotation and adds transform.p, which yields the new position itself. The copy
    // in d keeps the input intact if delta refers to position.
    UpdateTransform();
    const Point3F d = delta;
    TransformPoint(&d, &transform, &position);
}

void GS3DCamera::Rotate(const Point3F& angles) {
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) return;
    UpdateTransform();
    TMat3F turn{};
    SetMatrixFromEuler(&angles, &turn);
    TMat3F combined{};
    // The turn comes first in the product, so it acts about the camera's own axes; adding the
    // angles to rotation would give another result. Only rotation is stored, and transform follows
    // at the next UpdateTransform.
    MultiplyRotation(&turn, &transform, &combined);
    GetEulerFromMatrix(&combined, &rotation);
}

bool GS3DCamera::IsSphereVisible(const Point3F& centre, f32 radius) const {
    const VX::PerspectiveCamera& cam = *camera;
    Point3F c;
    TransformPoint(&centre, &cam.cameraStack.Top(), &c);
    const f32 x = c.x, depth = c.y, z = c.z;
    if (cam.type == VX::Camera::kOrthographic) {
        // In this mode only the centre is tested and the radius plays no part.
        return cam.viewWindow[0] < x && x < cam.viewWindow[2] && cam.viewWindow[3] < z && z < cam.viewWindow[1] &&
               cam.nearDistance < depth && depth < cam.farDistance;
    }
    if (depth + radius < cam.nearDistance) return false;
    if (depth - radius > cam.farDistance) return false;
    // x is measured across the view, not at right angles to the plane, so slopeNorm stretches the
    // radius to match. With slope 0.75, norm 1.25, depth 8 and radius 2 the edge lies at x = 6,
    // and the sphere is rejected once x exceeds 8.5. The slopes are the copies made by the last
    // Apply.
    if (x - radius * slopeNorm[VX::kSlopeRight] > depth * slope[VX::kSlopeRight]) return false;
    if (x + radius * slopeNorm[VX::kSlopeLeft] < depth * slope[VX::kSlopeLeft]) return false;
    if (z - radius * slopeNorm[VX::kSlopeTop] > depth * slope[VX::kSlopeTop]) return false;
    if (z + radius * slopeNorm[VX::kSlopeBottom] < depth * slope[VX::kSlopeBottom]) return false;
    return true;
}
