// The camera footprint: frustum planes in terrain space, the plane-splitting
// polygon clipper, 16.16 scan conversion of the clipped octagon and the
// derivation of the coarser levels.
#include "engine3d/gridscan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/shape.h"

namespace {

// The terrain-to-camera transform inverted: camera space into terrain space.
bool CameraToTerrain(const VX::Camera& camera, TMat3F* out) {
    return camera.cameraStack.Count() > 0 && VX::InvertPlacement(camera.cameraStack.Top(), out);
}

f32 Dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Point3F Rotate(const Point3F& v, const TMat3F& m) {
    Point3F out;
    RotateVector(&v, &m, &out);
    return out;
}

void Append(GroundPolygon* polygon, const Point3F& p) {
    // A convex polygon gains at most one point per split; the cap only
    // matters for input that is not convex.
    if (polygon->count < GroundPolygon::kMaxPoints) polygon->points[polygon->count++] = p;
}

// C++ truncation toward zero; NaN gives 0 and values beyond 32 bits the
// nearest 32-bit bound (the program-wide rounding setting is not involved).
i64 Trunc(f32 v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<i64>(v);
}

// Arithmetic shift right of a square coordinate; shifts are kept below 32.
i32 ShiftDown(i64 value, i32 shift) { return static_cast<i32>(value >> std::clamp(shift, 0, 62)); }

// One edge of a chain in 16.16 fixed point (64-bit, so that far squares
// cannot overflow).
struct Edge {
    i64 position = 0;
    i64 slope = 0;
    i32 endY = 0;
    i32 endIndex = 0;
};

Edge StartEdge(const GridPoint& from, const GridPoint& to, i32 toIndex) {
    Edge e;
    const i64 dy = static_cast<i64>(to.y) - from.y;
    e.slope = dy > 0 ? (static_cast<i64>(to.x) - from.x) * 65536 / dy : 0;
    e.position = static_cast<i64>(from.x) * 65536 - e.slope + 65535;
    e.endY = to.y;
    e.endIndex = toIndex;
    return e;
}

// Footprints beyond this many rows are refused: no terrain is that large.
constexpr i64 kMaxRows = 1 << 16;

}  // namespace

// ---- the clipper -------------------------------------------------------------------------

FrustumClipper::FrustumClipper(const VX::Camera& camera, f32 dist, f32 m) : margin(m), distance(dist) {
    TMat3F toTerrain{};
    if (!CameraToTerrain(camera, &toTerrain)) {
        planeMask = 0;
        return;
    }
    origin = toTerrain.p;
    const f32 nearDistance = camera.nearDistance != 0.0f ? camera.nearDistance : 1.0f;
    const f32 hx = (camera.viewWindow[2] - camera.viewWindow[0]) * 0.5f / nearDistance * dist;
    const f32 hy = (camera.viewWindow[1] - camera.viewWindow[3]) * 0.5f / nearDistance * dist;
    struct CameraPlane {
        Point3F normal, through;
    };
    const CameraPlane cameraPlanes[kPlanes] = {
        {{0, 1, 0}, {0, -m, 0}},      // back
        {{0, -1, 0}, {0, dist, 0}},   // far
        {{0, hy, -dist}, {0, 0, m}},  // top
        {{0, hy, dist}, {0, 0, -m}},  // bottom
        {{dist, hx, 0}, {-m, 0, 0}},  // left
        {{-dist, hx, 0}, {m, 0, 0}},  // right
    };
    for (i32 i = 0; i < kPlanes; ++i) {
        Point3F n = Rotate(cameraPlanes[i].normal, toTerrain);
        const f32 length = std::sqrt(Dot(n, n));
        if (length > 0.0f) n = Point3F{n.x / length, n.y / length, n.z / length};
        planes[i].normal = n;
        planes[i].distance = Dot(n, Rotate(cameraPlanes[i].through, toTerrain));
    }
}

bool FrustumClipper::ClipPolygon(const GroundPolygon& polygon, f32 minHeight, f32 maxHeight,
                                 GroundPolygon* out) const {
    out->count = 0;
    VX::PlaneF widened[kPlanes];
    for (i32 i = 0; i < kPlanes; ++i) {
        widened[i] = planes[i];
        // Terrain over a point p of the polygon reaches p + (0, 0, h) for h in
        // [minHeight, maxHeight]; the plane keeps p when any of those is in
        // front, so it moves by the largest c h (negative minimum heights
        // widen downward-facing planes too).
        const f32 c = planes[i].normal.z;
        if (c != 0.0f) widened[i].distance -= std::max(c * minHeight, c * maxHeight);
    }
    GroundPolygon work[2];
    i32 current = 0;
    work[0].count = std::min(polygon.count, GroundPolygon::kMaxPoints);
    for (i32 i = 0; i < work[0].count; ++i) {
        const Point3F& p = polygon.points[i];
        work[0].points[i] = Point3F{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    }
    static constexpr i32 kOrder[kPlanes] = {4, 5, 2, 3, 1, 0};
    for (const i32 plane : kOrder) {
        if ((planeMask & PlaneBit(plane)) == 0) continue;
        GroundPolygon back;
        SplitPolygon(widened[plane], work[current], &work[1 - current], &back);
        current = 1 - current;
    }
    for (i32 i = 0; i < work[current].count; ++i) {
        const Point3F& p = work[current].points[i];
        out->points[i] = Point3F{p.x + origin.x, p.y + origin.y, p.z + origin.z};
    }
    out->count = work[current].count;
    return out->count > 0;
}

bool FrustumClipper::SplitPolygon(const VX::PlaneF& plane, const GroundPolygon& polygon, GroundPolygon* front,
                                  GroundPolygon* back) {
    front->count = 0;
    back->count = 0;
    const i32 n = std::min(polygon.count, GroundPolygon::kMaxPoints);
    if (n < 3) return false;
    auto side = [&](const Point3F& p) {
        const f32 v = Dot(plane.normal, p);
        return v > plane.distance ? 1 : v < plane.distance ? -1 : 0;
    };
    i32 previous = n - 1;
    i32 previousSide = side(polygon.points[previous]);
    for (i32 i = 0; i < n; ++i) {
        const Point3F& p = polygon.points[i];
        const i32 s = side(p);
        if (s * previousSide < 0) {
            Point3F crossing;
            if (IntersectSegment(plane, polygon.points[previous], p, &crossing)) {
                Append(front, crossing);
                Append(back, crossing);
            }
        }
        if (s >= 0) Append(front, p);
        if (s <= 0) Append(back, p);
        previous = i;
        previousSide = s;
    }
    return true;
}

bool FrustumClipper::IntersectSegment(const VX::PlaneF& plane, const Point3F& p, const Point3F& q, Point3F* out) {
    const Point3F d{q.x - p.x, q.y - p.y, q.z - p.z};
    const f32 denominator = Dot(plane.normal, d);
    if (denominator == 0.0f) return false;
    const f32 t = (plane.distance - Dot(plane.normal, p)) / denominator;
    *out = Point3F{p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
    return true;
}

// ---- the footprint -----------------------------------------------------------------------

void GridScanConverter::Setup(i32 shift, i32 levelCount, f32 range, f32 low, f32 high) {
    squareShift = std::clamp(shift, 0, 20);
    maxLevel = std::clamp(levelCount, 0, kLevels - 1);
    visibleRange = range;
    minHeight = low;
    maxHeight = high;
}

void GridScanConverter::ClearLevels() {
    for (Level& level : levels) {
        level.firstRow = 0;
        level.spans.SetSize(0);
    }
}

void GridScanConverter::SetCameraSquares(const Point3F& position) {
    const i64 x = Trunc(position.x);
    const i64 y = Trunc(position.y);
    for (i32 l = 0; l < kLevels; ++l) {
        levels[l].cameraSquareX = ShiftDown(x, squareShift + l);
        levels[l].cameraSquareY = ShiftDown(y, squareShift + l);
    }
}

void GridScanConverter::Scan(const VX::Camera& camera) {
    ClearLevels();
    if (squareShift < 0) return;
    TMat3F toTerrain{};
    if (!CameraToTerrain(camera, &toTerrain)) return;
    const Point3F eye = toTerrain.p;
    SetCameraSquares(eye);
    const i64 size = i64{1} << squareShift;

    if (camera.type == VX::Camera::kOrthographic) {
        const f32 s = static_cast<f32>(size);
        const i32 x0 = static_cast<i32>(Trunc((camera.viewWindow[0] - s) / s));
        const i32 y0 = static_cast<i32>(Trunc((camera.viewWindow[1] + s) / s));
        const i32 x1 = static_cast<i32>(Trunc((camera.viewWindow[2] + s) / s));
        const i32 y1 = static_cast<i32>(Trunc((camera.viewWindow[3] - s) / s));
        const GridPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        ScanConvert(corners, 4);
        DeriveLevels();
        return;
    }

    const f32 d = visibleRange;
    const f32 w = d * kOctagonSide;
    const f32 offsets[8][2] = {{d, w}, {d, -w}, {w, -d}, {-w, -d}, {-d, -w}, {-d, w}, {-w, d}, {w, d}};
    GroundPolygon octagon;
    octagon.count = 8;
    for (i32 i = 0; i < 8; ++i) octagon.points[i] = Point3F{eye.x + offsets[i][0], eye.y + offsets[i][1], 0.0f};

    FrustumClipper clipper(camera, d, static_cast<f32>(size * 2));
    clipper.planeMask &= ~FrustumClipper::PlaneBit(1);
    GroundPolygon clipped;
    if (!clipper.ClipPolygon(octagon, minHeight, maxHeight, &clipped)) return;

    const i64 half = squareShift >= 2 ? size / 2 : 0;
    GridPoint squares[GroundPolygon::kMaxPoints];
    for (i32 i = 0; i < clipped.count; ++i) {
        // Squares are kept relative to the camera's square, as the spans are.
        squares[i].x = ShiftDown(Trunc(clipped.points[i].x) + half, squareShift) - levels[0].cameraSquareX;
        squares[i].y = ShiftDown(Trunc(clipped.points[i].y) + half, squareShift) - levels[0].cameraSquareY;
    }
    ScanConvert(squares, clipped.count);
    DeriveLevels();
}

void GridScanConverter::ScanConvert(const GridPoint* points, i32 count) {
    Level& out = levels[0];
    out.firstRow = 0;
    out.spans.SetSize(0);
    if (count < 3) return;
    i32 low = 0, high = 0;
    for (i32 i = 1; i < count; ++i) {
        if (points[i].y < points[low].y) low = i;
        if (points[i].y > points[high].y) high = i;
    }
    const i32 firstY = points[low].y;
    const i32 lastY = points[high].y;
    out.firstRow = firstY;
    if (firstY == lastY) return;
    const i64 rows = static_cast<i64>(lastY) - firstY + 1;
    if (rows > kMaxRows || !out.spans.SetSize(static_cast<i32>(rows))) {
        out.spans.SetSize(0);
        return;
    }

    // Left chain forwards through the list, right chain backwards; each
    // stops at the highest point.
    auto next = [count](i32 i, i32 direction) { return (i + direction + count) % count; };
    i32 leftAt = low, rightAt = low;
    Edge left = StartEdge(points[low], points[next(low, 1)], next(low, 1));
    Edge right = StartEdge(points[low], points[next(low, -1)], next(low, -1));
    leftAt = left.endIndex;
    rightAt = right.endIndex;
    for (i32 row = 0; row < rows; ++row) {
        const i32 y = firstY + row;
        // An edge that has ended (or lies along this row) hands over to the
        // next one of its chain, which starts at this row.
        while (left.endY <= y && leftAt != high) {
            const i32 to = next(leftAt, 1);
            left = StartEdge(points[leftAt], points[to], to);
            leftAt = to;
        }
        while (right.endY <= y && rightAt != high) {
            const i32 to = next(rightAt, -1);
            right = StartEdge(points[rightAt], points[to], to);
            rightAt = to;
        }
        left.position += left.slope;
        right.position += right.slope;
        out.spans[row] = ScanSpan{static_cast<i32>((left.position >> 16) - 1), static_cast<i32>(right.position >> 16)};
    }
}

void GridScanConverter::DeriveLevel(i32 level) {
    if (level < 1 || level >= kLevels) return;
    const Level& fine = levels[level - 1];
    Level& coarse = levels[level];
    coarse.firstRow = 0;
    coarse.spans.SetSize(0);
    const i32 fineCount = fine.spans.Count();
    if (fineCount == 0) return;
    const i64 ox = static_cast<i64>(fine.cameraSquareX) - 2 * static_cast<i64>(coarse.cameraSquareX);
    const i64 oy = static_cast<i64>(fine.cameraSquareY) - 2 * static_cast<i64>(coarse.cameraSquareY);
    const i64 first = (fine.firstRow + oy) >> 1;
    const i64 rows = ((fine.firstRow + oy + fineCount - 1) >> 1) - first + 1;
    coarse.firstRow = static_cast<i32>(first);
    if (rows < 1 || !coarse.spans.SetSize(static_cast<i32>(rows))) {
        coarse.spans.SetSize(0);
        return;
    }
    for (i64 i = 0; i < rows; ++i) {
        const i64 f = 2 * (first + i) - fine.firstRow - oy;
        i64 x0 = INT64_MAX, x1 = INT64_MIN;
        for (i64 r = f; r <= f + 1; ++r) {
            if (r < 0 || r >= fineCount) continue;
            x0 = std::min<i64>(x0, fine.spans[static_cast<i32>(r)].x0);
            x1 = std::max<i64>(x1, fine.spans[static_cast<i32>(r)].x1);
        }
        if (x0 > x1) x0 = x1 = 0;  // not reached: every coarse row covers a fine one
        coarse.spans[static_cast<i32>(i)] = ScanSpan{static_cast<i32>((x0 + ox) >> 1), static_cast<i32>((x1 + ox + 1) >> 1)};
    }
}

void GridScanConverter::DeriveLevels() {
    for (i32 l = 1; l <= maxLevel; ++l) DeriveLevel(l);
}
