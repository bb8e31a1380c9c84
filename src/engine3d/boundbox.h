// The bounds of a mesh or shape part: a bounding sphere and an axis-aligned
// box in the part's own space, with tests of other volumes placed into that
// space by a transform.
#pragma once

#include "core/mathlib.h"

namespace VX {

class BoundingBox {
public:
    struct Sphere {
        Point3F centre;
        f32 radius;
    };
    struct Segment {
        Point3F start;
        Point3F end;
    };
    // Where the last face test of TestSegment or TestBox crossed a face
    // plane: the parameter along the edge tried and the crossing point. Only
    // a face test writes it; a corner found inside leaves it as it was.
    struct FaceCrossing {
        f32 t;
        Point3F point;
    };

    // Outside-code bits of a point against the box. The max bit of an axis
    // is tested only when its min bit is clear; a point on a face is inside.
    enum : u32 {
        kBelowMinX = 1,
        kAboveMaxX = 2,
        kBelowMinY = 4,
        kAboveMaxY = 8,
        kBelowMinZ = 16,
        kAboveMaxZ = 32,
    };

    Point3F centre{};  // of the bounding sphere
    f32 radius = 0;    // of the bounding sphere
    Box3F box{};       // min and max corners

    virtual ~BoundingBox() = default;

    // TestSphere with other's sphere, then (only when that passed) TestBox
    // with other's box; both are placed by m.
    virtual bool Overlaps(const TMat3F& m, const BoundingBox& other) const;
    // The segment's two ends placed by m: true when either end is inside the
    // box or the segment crosses one of the faces that face its start.
    virtual bool TestSegment(const TMat3F& m, const Segment& segment) const;
    // The box placed by m (a parallelepiped): true when one of its corners
    // is inside this box or one of its edges crosses a face of it. A placed
    // box wholly around this one is not found.
    virtual bool TestBox(const TMat3F& m, const Box3F& other) const;
    // The sphere's centre placed by m: true when its approximate distance
    // (VectorLengthFast) to centre is at most the sum of the radii.
    virtual bool TestSphere(const TMat3F& m, const Sphere& sphere) const;

    // Outside code of p against box (0 when inside).
    u32 OutsideCode(const Point3F& p) const;

    // The crossing left by the last face test, program-wide (the engine runs
    // on one thread).
    static const FaceCrossing& LastCrossing();
};

}  // namespace VX
