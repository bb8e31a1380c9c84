// The projection routines and the edge-clip routine of the vertex batch.
#include "engine3d/projection.h"

#include <bit>

namespace {

ProjectionState state{};

// The projectors compare float magnitudes by their bit patterns, as integers.
u32 Bits(f32 v) { return std::bit_cast<u32>(v); }
u32 Magnitude(f32 v) { return Bits(v) & 0x7FFFFFFFu; }
bool Negative(f32 v) { return (Bits(v) & 0x80000000u) != 0; }

// The code of the tests from the first plane on (0 near ... 6 bottom); a
// far-distance test (plane 2) only with a far distance set.
u32 CodeFrom(const BatchVertex& v, i32 firstPlane, f32 farDistance) {
    if (firstPlane <= 0 && Negative(v.clipZ)) return ClipCode::kNear;
    if (firstPlane <= 1 && static_cast<i32>(Bits(v.clipZ)) > static_cast<i32>(Bits(v.w))) return ClipCode::kFar;
    if (firstPlane <= 2 && farDistance > 0.0f && v.distance > farDistance) return ClipCode::kFarDistance;
    if (Magnitude(v.clipX) > Magnitude(v.w)) {
        const u32 code = Negative(v.clipX) ? ClipCode::kLeft : ClipCode::kRight;
        if ((code == ClipCode::kLeft && firstPlane <= 3) || (code == ClipCode::kRight && firstPlane <= 4)) return code;
    }
    if (Magnitude(v.clipY) > Magnitude(v.w)) {
        const u32 code = Negative(v.clipY) ? ClipCode::kBottom : ClipCode::kTop;
        if ((code == ClipCode::kTop && firstPlane <= 5) || (code == ClipCode::kBottom && firstPlane <= 6)) return code;
    }
    return ClipCode::kInside;
}

u32 Project(const Point3F& point, BatchVertex* vertex) {
    Point3F clip;
    TransformPoint(&point, &state.clip, &clip);
    const TMat3F& cam = state.camera;
    // The camera-space depth: the point through the second column.
    const f32 depth = point.x * cam.m[1] + point.y * cam.m[4] + point.z * cam.m[7] + cam.p.y;
    const f32 w = depth * state.wFactor;
    vertex->clipX = clip.x;
    vertex->clipY = clip.y;
    vertex->clipZ = clip.z;
    vertex->w = w;
    const f32 invW = Magnitude(w) == 0 ? 0.0f : 1.0f / w;
    const u32 code = CodeFrom(*vertex, 0, 0.0f);
    if (code == ClipCode::kInside) {
        vertex->screen.x = clip.x * invW * state.halfWidth + state.centreX;
        vertex->screen.y = clip.y * invW * state.halfHeight + state.centreY;
        vertex->screen.z = invW;
    }
    vertex->code = code;
    return code;
}

}  // namespace

void SetProjectionState(const TMat3F& camera, const TMat3F& clip, f32 halfWidth, f32 halfHeight, f32 centreX,
                        f32 centreY, f32 wFactor) {
    state.camera = camera;
    state.clip = clip;
    state.halfWidth = halfWidth;
    state.halfHeight = halfHeight;
    state.centreX = centreX;
    state.centreY = centreY;
    state.wFactor = wFactor;
}

u32 ProjectPointPerspective(const Point3F& point, BatchVertex* vertex) { return Project(point, vertex); }

f32 ClipPlaneValue(const BatchVertex& v, i32 plane, const EdgeClipParams& params) {
    switch (plane) {
    case 0: return v.clipZ;
    case 1: return v.w - v.clipZ;
    case 2: return params.farDistance - v.distance;
    case 3: return v.clipX + v.w;
    case 4: return v.w - v.clipX;
    case 5: return v.w - v.clipY;
    case 6: return v.clipY + v.w;
    default: {
        const f32* p = params.waterPlane;
        if (p == nullptr) return 0.0f;
        return p[0] * v.clipX + p[1] * v.clipY + p[2] * v.clipZ + p[3] * v.w;
    }
    }
}

u32 ClipEdgeParameters(const BatchVertex& a, const BatchVertex& b, BatchVertex* out, i32 plane,
                       const EdgeClipParams& params) {
    const f32 fa = ClipPlaneValue(a, plane, params);
    const f32 fb = ClipPlaneValue(b, plane, params);
    const f32 den = fa - fb;
    // A vertex's code names only the first plane it failed, so an end can
    // count as inside a later plane it lies outside of (a vertex beyond the
    // far distance that is also off to one side carries only the side's bit);
    // the crossing is then kept on the edge rather than extrapolated past it.
    f32 t = den != 0.0f ? fa / den : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const f32 s = 1.0f - t;
    auto lerp = [&](f32 x, f32 y) { return x * s + y * t; };

    BatchVertex v = a;
    v.clipX = lerp(a.clipX, b.clipX);
    v.clipY = lerp(a.clipY, b.clipY);
    v.clipZ = lerp(a.clipZ, b.clipZ);
    v.w = lerp(a.w, b.w);
    v.distance = lerp(a.distance, b.distance);
    v.shade.haze = lerp(a.shade.haze, b.shade.haze);
    if ((params.batchFlags & 1) != 0) {
        v.tex.u = lerp(a.tex.u, b.tex.u);
        v.tex.v = lerp(a.tex.v, b.tex.v);
    }
    if ((params.batchFlags & 2) != 0) {
        v.shade.red = lerp(a.shade.red, b.shade.red);
        v.shade.green = lerp(a.shade.green, b.shade.green);
        v.shade.blue = lerp(a.shade.blue, b.shade.blue);
        v.shade.alpha = lerp(a.shade.alpha, b.shade.alpha);
    }

    u32 code = CodeFrom(v, plane + 1, params.farDistance);
    if (code == ClipCode::kInside) {
        const f32* r = params.screenRect;
        const f32 invW = Magnitude(v.w) == 0 ? 0.0f : 1.0f / v.w;
        const f32 halfWidth = (r[2] - r[0]) * 0.5f;
        const f32 halfHeight = (r[3] - r[1]) * -0.5f;
        const f32 ratioX = v.clipX * invW, ratioY = v.clipY * invW;
        v.screen.x = ratioX * halfWidth + ((r[2] + r[0]) * 0.5f - 0.00001f);
        v.screen.y = ratioY * halfHeight + ((r[3] + r[1]) * 0.5f - 0.00001f);
        // A crossing on the left or top plane lies on the screen's first
        // column or row, a hair before its edge so that the fill covers it;
        // computed through the centre it can land a float step past the edge
        // (the step near 320 is 3e-5, the hair 1e-5), leaving that column or
        // row bare. A vertex within rounding of those sides is put on the
        // edge's own value.
        constexpr f32 kOnEdge = 1.0f - 1e-6f;
        if (ratioX <= -kOnEdge) v.screen.x = r[0] - 0.00001f;
        if (ratioY >= kOnEdge) v.screen.y = r[1] - 0.00001f;
        v.screen.z = invW;
    }
    if (params.waterPlane != nullptr && ClipPlaneValue(v, 7, params) < -0.00001f) code |= ClipCode::kUnderWater;
    v.code = code;
    *out = v;
    return v.code;
}
