// Placed-volume tests of the bounding sphere and box.
#include "engine3d/boundbox.h"

namespace VX {

namespace {

// Shared by all boxes and written for each face tried, so it can hold a crossing that missed the
// face's bounds.
BoundingBox::FaceCrossing gLastCrossing{};

f32 Axis(const Point3F& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

Point3F Add(const Point3F& a, const Point3F& b) {
    return Point3F{a.x + b.x, a.y + b.y, a.z + b.z};
}

Point3F Scale(const f32* row, f32 s) {
    return Point3F{row[0] * s, row[1] * s, row[2] * s};
}

// Tries the faces that face p0 (the ones its code names, at most one per
// axis, x then y then z) and says whether p0..p1 crosses one of them inside
// its bounds. The codes must share no bit, so p1 lies on the far side of
// every face tried and the division is never by zero.
bool CrossesFace(const Box3F& box, const Point3F& p0, u32 code0, const Point3F& p1) {
    for (int axis = 0; axis < 3; ++axis) {
        // Axis 0, 1 and 2 give bit pairs 1 and 2, 4 and 8, 16 and 32, which match the outside-code
        // values; the two must change together.
        const u32 belowBit = 1u << (2 * axis);
        const u32 aboveBit = belowBit << 1;
        f32 face;
        if (code0 & belowBit) {
            face = Axis(box.min, axis);
        } else if (code0 & aboveBit) {
            face = Axis(box.max, axis);
        } else {
            continue;
        }
        const f32 a0 = Axis(p0, axis);
        // t runs from 0 at p0 to 1 at p1: with p0 at -2, p1 at 6 and the face at 0 it is 2 / 8 =
        // 0.25.
        const f32 t = (face - a0) / (Axis(p1, axis) - a0);
        const Point3F hit{p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)};
        gLastCrossing = BoundingBox::FaceCrossing{t, hit};
        // Just the two other axes are checked; on the tested axis the hit lies on the plane by
        // construction, and rounding could make a check there fail.
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const f32 hu = Axis(hit, u);
        const f32 hv = Axis(hit, v);
        if (hu >= Axis(box.min, u) && hu <= Axis(box.max, u) && hv >= Axis(box.min, v) && hv <= Axis(box.max, v)) {
            return true;
        }
    }
    return false;
}

}  // namespace

u32 BoundingBox::OutsideCode(const Point3F& p) const {
    u32 code = 0;
    if (p.x < box.min.x) {
        code |= kBelowMinX;
    } else if (p.x > box.max.x) {
        code |= kAboveMaxX;
    }
    if (p.y < box.min.y) {
        code |= kBelowMinY;
    } else if (p.y > box.max.y) {
        code |= kAboveMaxY;
    }
    if (p.z < box.min.z) {
        code |= kBelowMinZ;
    } else if (p.z > box.max.z) {
        code |= kAboveMaxZ;
    }
    return code;
}

const BoundingBox::FaceCrossing& BoundingBox::LastCrossing() {
    return gLastCrossing;
}

bool BoundingBox::Overlaps(const TMat3F& m, const BoundingBox& other) const {
    return TestSphere(m, Sphere{other.centre, other.radius}) && TestBox(m, other.box);
}

// Only the centre goes through m, so sphere.radius must already be in this box's units.
bool BoundingBox::TestSphere(const TMat3F& m, const Sphere& sphere) const {
    Point3F placed;
    TransformPoint(&sphere.centre, &m, &placed);
    const Point3F d{placed.x - centre.x, placed.y - centre.y, placed.z - centre.z};
    return VectorLengthFast(&d) <= sphere.radius + radius;
}

bool BoundingBox::TestSegment(const TMat3F& m, const Segment& segment) const {
    Point3F p0;
    Point3F p1;
    TransformPoint(&segment.start, &m, &p0);
    TransformPoint(&segment.end, &m, &p1);
    const u32 code0 = OutsideCode(p0);
    const u32 code1 = OutsideCode(p1);
    if (code0 == 0 || code1 == 0) {
        return true;
    }
    // A shared bit means both ends lie beyond the same face, so the segment can't reach the box.
    // It also upholds CrossesFace's rule about the codes.
    if (code0 & code1) {
        return false;
    }
    return CrossesFace(box, p0, code0, p1);
}

bool BoundingBox::TestBox(const TMat3F& m, const Box3F& other) const {
    Point3F c[8];
    TransformPoint(&other.min, &m, &c[0]);
    // The edges of the placed box are rows of m scaled by the box's size, so one transformed
    // corner and additions give the other seven.
    const Point3F ex = Scale(&m.m[0], other.max.x - other.min.x);
    const Point3F ey = Scale(&m.m[3], other.max.y - other.min.y);
    const Point3F ez = Scale(&m.m[6], other.max.z - other.min.z);
    c[1] = Add(c[0], ex);
    c[2] = Add(c[0], ey);
    c[3] = Add(c[0], ez);
    c[4] = Add(c[1], ey);
    c[5] = Add(c[1], ez);
    c[6] = Add(c[2], ez);
    c[7] = Add(c[4], ez);
    u32 code[8];
    for (int i = 0; i < 8; ++i) {
        code[i] = OutsideCode(c[i]);
        if (code[i] == 0) {
            return true;
        }
    }
    // Corner 0 is the min corner; 1, 2 and 3 add x, y and z, 4 is xy, 5 is xz, 6 is yz and 7 is
    // all three. Each pair differs by one edge vector, such as 4 and 7 by z.
    static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 3}, {4, 1}, {4, 2}, {4, 7},
                                          {5, 1}, {5, 3}, {5, 7}, {6, 2}, {6, 3}, {6, 7}};
    for (const auto& e : kEdges) {
        const int a = e[0];
        const int b = e[1];
        if ((code[a] & code[b]) == 0 && CrossesFace(box, c[a], code[a], c[b])) {
            return true;
        }
    }
    return false;
}

}  // namespace VX
