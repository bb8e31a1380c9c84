// Height and surface queries on the terrain grid: the two triangles of one
// grid square, and the plane routines that the renderer and the game's
// collision code use on terrain triangles.
#pragma once

#include "core/mathlib.h"
#include "engine3d/drawstate.h"
#include "platform/basetypes.h"

// One grid square of a block's height array, built per query. The square is
// split by one diagonal: parity 0 from (0, 0) to (size, size), parity 1 from
// (size, 0) to (0, size); squares alternate like a chessboard.
struct GridSquare {
    f32 size = 1;                  // side in grid units, 2^squareShift
    u32 parity = 0;                // 0 or 1
    const f32* corner = nullptr;   // sample at the lower x, lower y corner; not owned
    u32 stepX = 1;                 // samples to the next column
    u32 stepY = 1;                 // samples to the next row (blockSize + 1)

    // Height at (u, v), 0 <= u, v <= size, measured from the corner. A point
    // on the diagonal takes the triangle holding (0, size) and (size, size);
    // both triangles agree there.
    f32 Height(f32 u, f32 v) const;
    // Normal of the triangle under (u, v), not unit; z is size.
    Point3F Normal(f32 u, f32 v) const;
};

// The terrain's plane convention, which differs from VX::PlaneFromPoints
// (drawstate.h): the unit normal is (a - b) x (c - b) and the plane holds the
// points p with normal . p + distance = 0. Three points on one line give the
// zero normal and distance 0.
VX::PlaneF TerrainPlaneFromPoints(const Point3F& a, const Point3F& b, const Point3F& c);

// Where the segment p0..p1 meets a plane of TerrainPlaneFromPoints: true with
// *t in [0, 1] (p0 + t (p1 - p0) lies on the plane); false for a segment
// parallel to the plane (a zero normal included) or one that does not reach it.
bool IntersectSegmentTerrainPlane(const VX::PlaneF& plane, const Point3F& p0, const Point3F& p1, f32* t);
