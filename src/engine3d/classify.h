// The clip and back-face test of a triangle of batch vertices, in the form the
// meshes use and in the terrain's form, which also culls partly outside back faces.
#pragma once

#include "core/mathlib.h"
#include "platform/basetypes.h"

struct RenderContext;

namespace TriangleClass {
constexpr u32 kAccept = 0;    // draw without clipping
constexpr u32 kReject = 128;  // do not draw
// Any other value: the OR of the corners' clip bits (0..0x7F), the planes to clip against.
}  // namespace TriangleClass

// The triangle of the context's batch vertices a, b, c (absolute indices;
// the context and its batch must exist and the indices be valid): wholly
// inside it is accepted when its screen winding faces the viewer and
// rejected when not; with every corner outside one plane it is rejected;
// otherwise the planes it crosses.
u32 ClassifyTriangle(const RenderContext* context, i32 a, i32 b, i32 c);
// As ClassifyTriangle, except that a triangle crossing a plane is also
// rejected unless it faces the viewer in camera space as the screen test's
// facing winding does: the three corners' camera-space positions (same order
// as the indices) must give a negative dot product of (a - b) x (c - b) with a.
u32 ClassifyTerrainTriangle(const RenderContext* context, i32 a, i32 b, i32 c, const Point3F cameraSpace[3]);
