// The 64-byte batch vertex and the routines that fill it: a point carried into clip
// space, given its clip code and, when inside, its screen position (one shared
// projection state, set by the camera), and the edge-clip routine.
#pragma once

#include "core/mathlib.h"
#include "gfx/gfxtypes.h"

// Clip codes of a batch vertex (the first test that failed), and the marks
// that share its code word.
namespace ClipCode {
constexpr u32 kNear = 1;
constexpr u32 kFar = 2;
constexpr u32 kFarDistance = 4;  // beyond the batch's far distance (set by drawing code)
constexpr u32 kLeft = 8;
constexpr u32 kRight = 16;
constexpr u32 kTop = 32;
constexpr u32 kBottom = 64;
constexpr u32 kPlanes = 0x7F;        // every plane bit
constexpr u32 kAllPlanes = 123;      // the six planes of a box test (no far distance)
constexpr u32 kLit = 0x1000;         // lit this frame
constexpr u32 kInside = 0x2000;      // inside and projected
constexpr u32 kUnderWater = 0x4000;  // below the water plane
// Box-test masks: wholly inside, wholly outside, and "test every plane".
constexpr u32 kWhollyInside = 0;
constexpr u32 kWhollyOutside = 128;
constexpr u32 kTestAll = 256;
}  // namespace ClipCode

// A projected vertex of the vertex batch, laid out as the raster table reads
// it: `screen` is handed as the ProjectedVertex (x and y in pixels, then 1/w),
// `tex` as the texture coordinate and `shade` as the colour record (the fog
// value in its haze word; its alpha word is carried along unused).
struct BatchVertex {
    u32 code;                // clip code and marks (ClipCode)
    ProjectedVertex screen;  // screen x, screen y, 1/w
    f32 clipX, clipY, clipZ, w;
    TextureCoord tex;
    f32 distance;            // from the eye, set by drawing code that uses a far distance
    VertexColour shade;      // fog value, red, green, blue (0..1), unused
};
static_assert(sizeof(BatchVertex) == 64);

// The shared state of the projection routines: the object-to-camera and
// object-to-clip transforms, the screen half-size (pixels; the height is
// negative because screen y runs down), the screen centre, and the w factor
// (1/near for a perspective camera, w itself for an orthographic one).
struct ProjectionState {
    TMat3F camera;
    TMat3F clip;
    f32 halfWidth, halfHeight;
    f32 centreX, centreY;
    f32 wFactor;
};

void SetProjectionState(const TMat3F& camera, const TMat3F& clip, f32 halfWidth, f32 halfHeight, f32 centreX,
                        f32 centreY, f32 wFactor);

// A point projector: fills the vertex's clip values and code (and its screen
// position and 1/w when inside) and returns the code.
using PointProjector = u32 (*)(const Point3F& point, BatchVertex* vertex);
// w = camera-space depth x the w factor.
u32 ProjectPointPerspective(const Point3F& point, BatchVertex* vertex);

// What the edge-clip routine needs beside the two ends.
struct EdgeClipParams {
    f32 farDistance;           // plane 2 (code 4)
    u32 batchFlags;            // 1 texture, 2 colour: interpolated as well
    const f32* screenRect;     // left, top, right, bottom
    const f32* waterPlane;     // plane 7: a, b, c, d over (x, y, z, w); null without
    u8 option;                 // the batch's edge-clip byte; no routine here reads it
};

// The value of clip plane 0..7 at a vertex: >= 0 is inside. Planes: 0 near
// (z), 1 far (w - z), 2 far distance (far - distance), 3 left (x + w), 4 right
// (w - x), 5 top (w - y), 6 bottom (y + w), 7 water (a x + b y + c z + d w).
f32 ClipPlaneValue(const BatchVertex& v, i32 plane, const EdgeClipParams& params);

// The crossing of the edge a-b with the plane: the clip values, distance and
// fog value (and, by the batch flags, texture and colour) interpolated into
// out, which is projected again onto the screen rectangle. Its new code tests
// only the planes after this one (the crossing lies on this one and the ones
// before it were clipped already); it is returned.
u32 ClipEdgeParameters(const BatchVertex& a, const BatchVertex& b, BatchVertex* out, i32 plane,
                       const EdgeClipParams& params);
