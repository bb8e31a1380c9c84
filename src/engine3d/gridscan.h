// The camera's footprint on the terrain grid: rows of squares at every detail
// level the grid renderer draws, from a ground octagon clipped against the view
// frustum (perspective) or from the view window (orthographic); and the clipper.
#pragma once

#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/drawstate.h"
#include "engine3d/gridblock.h"
#include "platform/basetypes.h"

namespace VX {
class Camera;
}

// A ground polygon: up to kMaxPoints points (terrain space, world units).
struct GroundPolygon {
    static constexpr i32 kMaxPoints = 20;
    i32 count = 0;
    Point3F points[kMaxPoints];
};

// The view frustum of a camera in terrain space, as six planes through points
// near the camera (origin-relative), for clipping ground polygons.
class FrustumClipper {
public:
    static constexpr i32 kPlanes = 6;
    // Plane i is used when bit (2 << i) of planeMask is set: 0 back (behind
    // the camera by the margin), 1 far (at the distance), 2 top, 3 bottom,
    // 4 left, 5 right.
    static constexpr u32 PlaneBit(i32 plane) { return 2u << plane; }

    // The frustum of the camera (its camera stack's top is the terrain-to-
    // camera transform) carried out to `distance` (world units, > 0) with
    // every plane but the far one pushed outwards by `margin` (world units).
    // planeMask starts with every bit set. A singular transform leaves the
    // origin at 0 and planeMask 0 (nothing is clipped).
    FrustumClipper(const VX::Camera& camera, f32 distance, f32 margin);

    // Clips the polygon (terrain space) against the planes of planeMask,
    // each plane with a vertical part first widened so that terrain anywhere
    // between minHeight and maxHeight over a point of the polygon's plane
    // counts as in front. True when `out` holds at least one point.
    bool ClipPolygon(const GroundPolygon& polygon, f32 minHeight, f32 maxHeight, GroundPolygon* out) const;

    // Splits the polygon by the plane (a point p is in front when
    // dot(normal, p) > distance; on the plane it goes to both sides). Fewer
    // than three points give two empty results and false; else true.
    static bool SplitPolygon(const VX::PlaneF& plane, const GroundPolygon& polygon, GroundPolygon* front,
                             GroundPolygon* back);
    // The point where segment p..q meets the plane; false when the segment
    // is parallel to it (out untouched).
    static bool IntersectSegment(const VX::PlaneF& plane, const Point3F& p, const Point3F& q, Point3F* out);

    // Fields, in order.
    f32 margin;
    f32 distance;
    u32 planeMask = ~0u;
    Point3F origin{0, 0, 0};  // the camera position in terrain space
    // In origin-relative terrain space: in front when dot(normal, p) > distance.
    VX::PlaneF planes[kPlanes]{};
};

// A row of a footprint: first and last square (inclusive), counted from the
// camera's square at the level.
struct ScanSpan {
    i32 x0, x1;
};

class GridScanConverter {
public:
    static constexpr i32 kLevels = 10;
    static constexpr u16 kGrowStep = 5;
    // The octagon's half side over its inner radius: tan(22.5 degrees).
    static constexpr f32 kOctagonSide = 0.41421356f;

    struct Level {
        i32 firstRow = 0;  // row of spans[0], counted from cameraSquareY
        Vector<ScanSpan> spans{kGrowStep};  // one per row, upwards; empty when nothing is seen
        i32 cameraSquareX = 0, cameraSquareY = 0;  // the camera's square at this level (absolute)
        i32 spare[4] = {0, 0, 0, 0};
    };

    GridScanConverter() = default;
    GridScanConverter(const GridScanConverter&) = delete;
    GridScanConverter& operator=(const GridScanConverter&) = delete;

    // A square is 2^squareShift world units (0..20); levels 0..maxLevel
    // (clamped to 0..9) are filled; visibleRange is the octagon's inner
    // radius (world units); min/maxHeight the terrain's height range.
    void Setup(i32 squareShift, i32 maxLevel, f32 visibleRange, f32 minHeight, f32 maxHeight);

    // Fills levels 0..maxLevel for the camera, whose camera stack's top is
    // the terrain-to-camera transform. Before Setup (or with a singular
    // transform) every level is left empty.
    void Scan(const VX::Camera& camera);

    // Scan-converts the convex polygon of squares (clockwise with y up,
    // counted from the camera's level-0 square) into level 0; fewer than
    // three points, or all on one row, give no spans.
    void ScanConvert(const GridPoint* points, i32 count);
    // Derives level `level` (1..9) from the level below it and the two
    // levels' camera squares.
    void DeriveLevel(i32 level);

    i32 SpanCount(i32 level) const { return levels[level].spans.Count(); }

    // Fields, in order.
    Level levels[kLevels];
    i32 squareShift = -1;
    i32 maxLevel = 0;
    f32 visibleRange = 0;
    f32 minHeight = 0, maxHeight = 0;

private:
    void ClearLevels();
    void SetCameraSquares(const Point3F& position);
    void DeriveLevels();
};
