// Program-wide state a scene sets around the drawing of shapes: the probe
// mode, in which a shape instance records the world box of each node it would
// draw instead of drawing it, and the current fade plane of the mesh renderer.
#pragma once

#include <vector>

#include "core/mathlib.h"
#include "platform/basetypes.h"

namespace VX {

// One node a probing draw passed over: its world box and its index in the
// shape's node table.
struct ProbeBox {
    Box3F box;
    i32 node;
};

struct ShapeProbe {
    bool active = false;          // while set, shape instances record instead of drawing
    std::vector<ProbeBox> boxes;  // in drawing order; cleared by the caller
};
extern ShapeProbe gShapeProbe;

// The axis-aligned box around the box's eight corners carried through m
// (started from the bounds +1e6 and -1e6).
Box3F TransformBoxCorners(const Box3F& box, const TMat3F& m);
// The axis-aligned box around both boxes.
Box3F UnionBox(const Box3F& a, const Box3F& b);

// A plane as unit normal and distance: points p with dot(normal, p) = distance.
struct PlaneF {
    Point3F normal;
    f32 distance;
};

// The plane through three points (normal (b - a) x (c - a), made unit); a
// degenerate triple gives the zero normal and distance 0.
PlaneF PlaneFromPoints(const Point3F& a, const Point3F& b, const Point3F& c);

// Where the segment start..end crosses the plane: true with the crossing point
// and its fraction t (0 at start, 1 at end; an end on the plane crosses);
// false when the segment is parallel to the plane or both ends lie on the
// same side of it (out and t untouched).
bool IntersectSegmentPlane(const Point3F& start, const Point3F& end, const PlaneF& plane, Point3F* out, f32* t);

// The fade plane the mesh renderer reads while drawing (not owned; null when
// none). The scene sets it for one object's draw and clears it after.
extern const PlaneF* gCurrentFadePlane;

}  // namespace VX
