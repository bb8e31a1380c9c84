// The probe mode's record and the current fade plane.
#include "engine3d/drawstate.h"

#include <cmath>

namespace VX {

// Holds two pieces of shared state, with the plane pointer starting out null, beside box and plane
// helpers that work purely from their arguments and touch neither global.
ShapeProbe gShapeProbe;
const PlaneF* gCurrentFadePlane = nullptr;

Box3F UnionBox(const Box3F& a, const Box3F& b) {
    return Box3F{{std::fmin(a.min.x, b.min.x), std::fmin(a.min.y, b.min.y), std::fmin(a.min.z, b.min.z)},
                 {std::fmax(a.max.x, b.max.x), std::fmax(a.max.y, b.max.y), std::fmax(a.max.z, b.max.z)}};
}

// Boxes all eight moved corners, since under rotation the moved min and max alone need not bound
// the result. Bits of the counter pick max over min: corner 5 takes max.x, min.y, max.z.
Box3F TransformBoxCorners(const Box3F& box, const TMat3F& m) {
    Box3F out{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}};
    for (int corner = 0; corner < 8; ++corner) {
        const Point3F p{(corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                        (corner & 4) != 0 ? box.max.z : box.min.z};
        Point3F q{};
        TransformPoint(&p, &m, &q);
        out.min = Point3F{std::fmin(out.min.x, q.x), std::fmin(out.min.y, q.y), std::fmin(out.min.z, q.z)};
        out.max = Point3F{std::fmax(out.max.x, q.x), std::fmax(out.max.y, q.y), std::fmax(out.max.z, q.z)};
    }
    return out;
}

// The normal follows (b - a) x (c - a), so swapping b and c flips it. Points (0,0,2), (1,0,2),
// (0,1,2) give normal (0,0,1), distance 2.
PlaneF PlaneFromPoints(const Point3F& a, const Point3F& b, const Point3F& c) {
    const Point3F u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Point3F v{c.x - a.x, c.y - a.y, c.z - a.z};
    Point3F n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const f32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Coincident or collinear points have no normal; they yield an all-zero plane instead of a
    // division by zero.
    if (!(length > 0.0f)) return PlaneF{{0, 0, 0}, 0.0f};
    n = Point3F{n.x / length, n.y / length, n.z / length};
    return PlaneF{n, n.x * a.x + n.y * a.y + n.z * a.z};
}

bool IntersectSegmentPlane(const Point3F& start, const Point3F& end, const PlaneF& plane, Point3F* out, f32* t) {
    const f32 ds = plane.normal.x * start.x + plane.normal.y * start.y + plane.normal.z * start.z - plane.distance;
    const f32 de = plane.normal.x * end.x + plane.normal.y * end.y + plane.normal.z * end.z - plane.distance;
    // Equal distances mean a parallel segment, even one lying in the plane, and would divide by
    // zero below. An endpoint on the plane otherwise counts as a hit.
    if ((ds > 0.0f && de > 0.0f) || (ds < 0.0f && de < 0.0f) || ds == de) return false;
    // Distances 3 and -1 give 3 / 4 = 0.75 of the way from start.
    const f32 f = ds / (ds - de);
    if (out != nullptr)
        *out = Point3F{start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                       start.z + (end.z - start.z) * f};
    if (t != nullptr) *t = f;
    return true;
}

}  // namespace VX
