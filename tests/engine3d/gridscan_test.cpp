// The camera footprint on the terrain grid: perspective footprints checked
// against a brute-force reference over square centres, the orthographic
// footprint, scan conversion, level derivation, and the polygon clipper.
#include "engine3d/gridscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/shape.h"

namespace {

constexpr f32 kPi = 3.14159265f;

// A placement (camera to terrain) at the point, turned by the heading
// (radians, from +y towards +x) and the pitch (radians, positive looks down).
TMat3F Placement(const Point3F& at, f32 heading, f32 pitch) {
    const f32 cp = std::cos(pitch), sp = std::sin(pitch), ch = std::cos(heading), sh = std::sin(heading);
    // Camera axes before the heading: right (1, 0, 0), forward (0, cp, -sp), up (0, sp, cp).
    auto turn = [&](f32 x, f32 y, f32 z) { return Point3F{x * ch + y * sh, -x * sh + y * ch, z}; };
    const Point3F right = turn(1, 0, 0), forward = turn(0, cp, -sp), up = turn(0, sp, cp);
    TMat3F m{};
    m.flags = TMat3F::kRotation | TMat3F::kTranslation;
    const Point3F rows[3] = {right, forward, up};
    for (int i = 0; i < 3; ++i) {
        m.m[3 * i] = rows[i].x;
        m.m[3 * i + 1] = rows[i].y;
        m.m[3 * i + 2] = rows[i].z;
    }
    m.p = at;
    return m;
}

// A perspective camera in its scene: view window half 0.5 x 0.375 at near 1.
struct SceneCamera {
    explicit SceneCamera(const TMat3F& placement) : camera(kScreen, kWindow, 1.0f, 100000.0f) {
        camera.cameraToWorld = placement;
        EXPECT_TRUE(VX::InvertPlacement(placement, &camera.worldToCamera));
        camera.BeginScene();
    }
    ~SceneCamera() { camera.EndScene(); }
    static constexpr i32 kScreen[4] = {0, 0, 640, 480};
    static constexpr f32 kWindow[4] = {-0.5f, 0.375f, 0.5f, -0.375f};
    static constexpr f32 kHalfX = 0.5f, kHalfZ = 0.375f;  // per unit of depth
    VX::PerspectiveCamera camera;
};

// The squares of a level as absolute (x, y) pairs.
std::set<std::pair<i32, i32>> Covered(const GridScanConverter& scan, i32 level) {
    std::set<std::pair<i32, i32>> out;
    const GridScanConverter::Level& l = scan.levels[level];
    for (i32 r = 0; r < l.spans.Count(); ++r) {
        for (i32 x = l.spans[r].x0; x <= l.spans[r].x1; ++x)
            out.insert({x + l.cameraSquareX, r + l.firstRow + l.cameraSquareY});
    }
    return out;
}

// The reference: how far (world units) a terrain point lies inside each of
// the exact back plane and view sides (negative: outside); the far plane is
// not part of the footprint.
std::array<f32, 5> InsideBy(const SceneCamera& c, const Point3F& p) {
    Point3F q;
    TransformPoint(&p, &c.camera.worldToCamera, &q);
    const f32 nx = 1.0f / std::sqrt(1.0f + c.kHalfX * c.kHalfX);
    const f32 nz = 1.0f / std::sqrt(1.0f + c.kHalfZ * c.kHalfZ);
    return {q.y, (q.x + c.kHalfX * q.y) * nx, (c.kHalfX * q.y - q.x) * nx, (q.z + c.kHalfZ * q.y) * nz,
            (c.kHalfZ * q.y - q.z) * nz};
}

// How far the point (x, y) lies inside the octagon of inner radius d around
// the eye (negative: outside).
f32 InsideOctagon(f32 dx, f32 dy, f32 d) {
    const f32 diagonal = (d * (1.0f + GridScanConverter::kOctagonSide) - std::fabs(dx) - std::fabs(dy)) / std::sqrt(2.0f);
    return std::min({d - std::fabs(dx), d - std::fabs(dy), diagonal});
}

struct ViewCase {
    const char* name;
    Point3F eye;
    f32 heading, pitch;
    i32 squareShift;
    f32 range, minHeight, maxHeight;
};

// Every square whose centre column (between the height bounds) reaches into
// the exact view inside the octagon is covered at level 0; every covered
// square lies within the clip margin plus the scan's rounding of that region;
// each coarser level covers the level below.
void CheckAgainstReference(const ViewCase& v) {
    SCOPED_TRACE(v.name);
    SceneCamera c(Placement(v.eye, v.heading, v.pitch));
    GridScanConverter scan;
    scan.Setup(v.squareShift, 4, v.range, v.minHeight, v.maxHeight);
    scan.Scan(c.camera);
    const f32 s = static_cast<f32>(1 << v.squareShift);
    const f32 margin = 2.0f * s;
    const f32 slack = margin + 4.0f * s;

    ASSERT_GT(scan.SpanCount(0), 0);
    EXPECT_EQ(scan.levels[0].cameraSquareX, static_cast<i32>(v.eye.x) >> v.squareShift);
    const std::set<std::pair<i32, i32>> covered = Covered(scan, 0);
    // strict: some height of the square's centre column is inside every
    // plane; loose: each plane has some height inside it (what the clipper
    // widens each plane by).
    auto inside = [&](i32 x, i32 y, bool strict) {
        const f32 cx = (static_cast<f32>(x) + 0.5f) * s, cy = (static_cast<f32>(y) + 0.5f) * s;
        f32 view = -1e30f;
        std::array<f32, 5> perPlane;
        perPlane.fill(-1e30f);
        for (f32 h = v.minHeight; h <= v.maxHeight; h += 1.0f) {
            const std::array<f32, 5> d = InsideBy(c, Point3F{cx, cy, h});
            view = std::max(view, *std::min_element(d.begin(), d.end()));
            for (int i = 0; i < 5; ++i) perPlane[i] = std::max(perPlane[i], d[i]);
        }
        if (!strict) view = *std::min_element(perPlane.begin(), perPlane.end());
        return std::min(view, InsideOctagon(cx - v.eye.x, cy - v.eye.y, v.range));
    };
    const i32 reach = static_cast<i32>(v.range / s) + 4;
    const i32 ex = static_cast<i32>(v.eye.x / s), ey = static_cast<i32>(v.eye.y / s);
    i32 needed = 0, missing = 0;
    for (i32 y = ey - reach; y <= ey + reach; ++y) {
        for (i32 x = ex - reach; x <= ex + reach; ++x) {
            if (inside(x, y, true) <= 0.0f) continue;
            ++needed;
            if (covered.count({x, y}) == 0 && ++missing <= 5) ADD_FAILURE() << "square " << x << "," << y << " missing";
        }
    }
    EXPECT_GT(needed, 10);
    i32 loose = 0;
    for (const auto& [x, y] : covered) {
        if (inside(x, y, false) < -slack && ++loose <= 5) ADD_FAILURE() << "square " << x << "," << y << " far outside";
    }

    for (i32 l = 1; l <= 4; ++l) {
        SCOPED_TRACE(l);
        const std::set<std::pair<i32, i32>> coarse = Covered(scan, l);
        for (const auto& [x, y] : Covered(scan, l - 1))
            ASSERT_EQ(coarse.count({x >> 1, y >> 1}), 1u) << "fine " << x << "," << y;
    }
}

TEST(GridScanTest, PerspectiveFootprintsMatchTheSquaresTheCameraSees) {
    const ViewCase cases[] = {
        // Looking straight down: the four side planes cut a rectangle well
        // inside the octagon.
        {"down, wide range", {501.5f, 302.5f, 100.0f}, 0.0f, kPi / 2, 2, 1000.0f, 0.0f, 0.0f},
        // The same with a range below the ground rectangle: the octagon itself.
        {"down, short range", {501.5f, 302.5f, 100.0f}, 0.0f, kPi / 2, 2, 40.0f, 0.0f, 0.0f},
        // Oblique: turned and pitched, terrain below and above zero.
        {"oblique", {800.0f, 700.0f, 40.0f}, 0.35f, 0.52f, 2, 300.0f, -20.0f, 30.0f},
        {"oblique, other quarter", {100.0f, 60.0f, 25.0f}, -2.4f, 0.3f, 3, 400.0f, 0.0f, 15.0f},
        {"oblique, fine squares", {100.0f, 60.0f, 12.0f}, 1.9f, 0.6f, 0, 60.0f, -5.0f, 5.0f},
    };
    for (const ViewCase& v : cases) CheckAgainstReference(v);
}

TEST(GridScanTest, DownwardFootprintIsTheGroundRectangleOrTheOctagon) {
    struct Case {
        f32 range;
        f32 halfX, halfY;  // expected ground half extents (world units, margin included)
        bool cornersCut;
    };
    // Ground rectangle at height 100: 50 x 37.5, plus the margin of 8.
    const Case cases[] = {{1000.0f, 58.0f, 45.5f, false}, {40.0f, 40.0f, 40.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.range);
        SceneCamera c(Placement({501.5f, 302.5f, 100.0f}, 0.0f, kPi / 2));
        GridScanConverter scan;
        scan.Setup(2, 0, k.range, 0.0f, 0.0f);
        scan.Scan(c.camera);
        const GridScanConverter::Level& l = scan.levels[0];
        ASSERT_GT(l.spans.Count(), 2);
        // In squares of 4 around the camera's square; one square of slack for
        // rounding and the scan's margin.
        EXPECT_NEAR(l.firstRow, -k.halfY / 4, 1.5);
        EXPECT_NEAR(l.firstRow + l.spans.Count() - 1, k.halfY / 4, 1.5);
        const i32 middle = l.spans.Count() / 2;
        EXPECT_NEAR(l.spans[middle].x0, -k.halfX / 4, 1.5);
        EXPECT_NEAR(l.spans[middle].x1, k.halfX / 4, 1.5);
        const i32 bottomWidth = l.spans[0].x1 - l.spans[0].x0;
        const i32 middleWidth = l.spans[middle].x1 - l.spans[middle].x0;
        if (k.cornersCut)
            EXPECT_LT(bottomWidth * 3, middleWidth * 2);
        else
            EXPECT_NEAR(bottomWidth, middleWidth, 2);
    }
}

TEST(GridScanTest, HalfSquareRoundingOnlyFromSquareShiftTwo) {
    // Looking down from 100 over x = 1.5: the right side of the footprint
    // lies at 1.5 + 50 + margin (2, 4, 8 for shifts 0, 1, 2), truncated,
    // then rounded by half a square only when the shift is 2 or more.
    struct Case {
        i32 shift;
        i32 right;  // last square of the middle row, from the camera's square
    };
    const Case cases[] = {
        {0, 53 - 1},         // 53.5 -> 53, camera square 1
        {1, (55 >> 1) - 0},  // 55.5 -> 55 -> 27 (not 28), camera square 0
        {2, (59 + 2) >> 2},  // 59.5 -> 59 -> 15 (not 14), camera square 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shift);
        SceneCamera c(Placement({1.5f, 0.5f, 100.0f}, 0.0f, kPi / 2));
        GridScanConverter scan;
        scan.Setup(k.shift, 0, 1000.0f, 0.0f, 0.0f);
        scan.Scan(c.camera);
        const GridScanConverter::Level& l = scan.levels[0];
        ASSERT_GT(l.spans.Count(), 0);
        EXPECT_EQ(l.spans[l.spans.Count() / 2].x1, k.right);
    }
}

// A camera of the orthographic kind (the footprint reads only its view
// window and its camera stack).
class FlatCamera : public VX::Camera {
public:
    FlatCamera() : Camera(kOrthographic) {}
    void BuildProjection() override {}
    void GetFrustumBox(Box3F*, f32) const override {}
    f32 ProjectSize(f32, f32 size) const override { return size; }
    f32 ProjectSizeAlt(f32, f32 size) const override { return size; }
    f32 ProjectRadius(const Point3F&, f32 radius) const override { return radius; }
};

TEST(GridScanTest, OrthographicFootprintIsTheViewWindowAndOneSquare) {
    for (const f32 range : {10.0f, 5000.0f}) {
        FlatCamera camera;
        const f32 window[4] = {-30.0f, 20.0f, 30.0f, -20.0f};
        for (int i = 0; i < 4; ++i) camera.viewWindow[i] = window[i];
        camera.cameraToWorld = Placement({100.0f, 60.0f, 50.0f}, 0.0f, kPi / 2);
        ASSERT_TRUE(VX::InvertPlacement(camera.cameraToWorld, &camera.worldToCamera));
        camera.BeginScene();
        GridScanConverter scan;
        scan.Setup(2, 1, range, 0.0f, 0.0f);
        scan.Scan(camera);
        camera.EndScene();
        const GridScanConverter::Level& l = scan.levels[0];
        EXPECT_EQ(l.cameraSquareX, 25);
        EXPECT_EQ(l.cameraSquareY, 15);
        // Squares -8..8 across and -6..6 up (window / 4 widened by one),
        // the left end one further by the scan's margin.
        EXPECT_EQ(l.firstRow, -6);
        ASSERT_EQ(l.spans.Count(), 13);
        for (i32 r = 0; r < 13; ++r) {
            EXPECT_EQ(l.spans[r].x0, -9);
            EXPECT_EQ(l.spans[r].x1, 8);
        }
        EXPECT_EQ(scan.SpanCount(1), 7);
    }
}

TEST(GridScanTest, ScanConversionOfSmallPolygons) {
    struct Case {
        const char* name;
        std::vector<GridPoint> points;
        i32 firstRow;
        std::vector<std::pair<i32, i32>> spans;
    };
    const Case cases[] = {
        // Clockwise with y up; a covered edge square is kept on both sides.
        {"square", {{0, 2}, {2, 2}, {2, 0}, {0, 0}}, 0, {{-1, 2}, {-1, 2}, {-1, 2}}},
        {"triangle", {{0, 4}, {4, 0}, {0, 0}}, 0, {{-1, 4}, {-1, 3}, {-1, 2}, {-1, 1}, {-1, 0}}},
        {"diamond", {{0, 2}, {2, 0}, {0, -2}, {-2, 0}}, -2, {{-1, 0}, {-2, 1}, {-3, 2}, {-2, 1}, {-1, 0}}},
        {"one row", {{0, 3}, {5, 3}, {2, 3}}, 3, {}},
        {"two points", {{0, 0}, {0, 5}}, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GridScanConverter scan;
        scan.ScanConvert(k.points.data(), static_cast<i32>(k.points.size()));
        const GridScanConverter::Level& l = scan.levels[0];
        ASSERT_EQ(l.spans.Count(), static_cast<i32>(k.spans.size()));
        if (!k.spans.empty()) {
            EXPECT_EQ(l.firstRow, k.firstRow);
        }
        for (i32 r = 0; r < l.spans.Count(); ++r) {
            EXPECT_EQ(l.spans[r].x0, k.spans[r].first) << "row " << r;
            EXPECT_EQ(l.spans[r].x1, k.spans[r].second) << "row " << r;
        }
    }
}

TEST(GridScanTest, CoarseLevelsJoinRowPairsAroundTheirCameraSquare) {
    GridScanConverter scan;
    scan.levels[0].cameraSquareX = 5;
    scan.levels[0].cameraSquareY = 7;
    scan.levels[1].cameraSquareX = 2;
    scan.levels[1].cameraSquareY = 3;
    // Rows -1..1 (absolute 6..8) at level 0.
    const ScanSpan rows[3] = {{-3, 2}, {-1, 4}, {0, 0}};
    scan.levels[0].firstRow = -1;
    ASSERT_TRUE(scan.levels[0].spans.SetSize(3));
    for (i32 i = 0; i < 3; ++i) scan.levels[0].spans[i] = rows[i];
    scan.DeriveLevel(1);
    // Offsets ox = oy = 1: absolute rows 6-7 become coarse row 3 (relative
    // 0) with squares 2..9 -> 1..4, relative -1..2 and one more on the right;
    // row 8 becomes coarse row 4 with square 5 -> 2, relative 0..1.
    const GridScanConverter::Level& l = scan.levels[1];
    EXPECT_EQ(l.firstRow, 0);
    ASSERT_EQ(l.spans.Count(), 2);
    EXPECT_EQ(l.spans[0].x0, -1);
    EXPECT_EQ(l.spans[0].x1, 3);
    EXPECT_EQ(l.spans[1].x0, 0);
    EXPECT_EQ(l.spans[1].x1, 1);

    // An empty level gives an empty next level.
    scan.levels[0].spans.SetSize(0);
    scan.DeriveLevel(1);
    EXPECT_EQ(scan.SpanCount(1), 0);
}

TEST(GridScanTest, NothingBeforeSetupOrBehindTheCamera) {
    SceneCamera up(Placement({0.0f, 0.0f, 10.0f}, 0.0f, -kPi / 2));
    GridScanConverter scan;
    scan.Scan(up.camera);
    EXPECT_EQ(scan.SpanCount(0), 0);
    // Looking straight up with flat terrain at zero: nothing is seen.
    scan.Setup(2, 3, 500.0f, 0.0f, 0.0f);
    scan.Scan(up.camera);
    for (i32 l = 0; l <= 3; ++l) EXPECT_EQ(scan.SpanCount(l), 0) << l;
}

// ---- the clipper -----------------------------------------------------------------------------

GroundPolygon Polygon(std::initializer_list<Point3F> points) {
    GroundPolygon p;
    for (const Point3F& q : points) p.points[p.count++] = q;
    return p;
}

TEST(FrustumClipperTest, SplitKeepsPointsOnThePlaneOnBothSides) {
    const VX::PlaneF plane{{1, 0, 0}, 1.0f};  // front: x > 1
    GroundPolygon front, back;
    // A square across the plane: both crossings go to both sides.
    ASSERT_TRUE(FrustumClipper::SplitPolygon(plane, Polygon({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}), &front, &back));
    ASSERT_EQ(front.count, 4);
    ASSERT_EQ(back.count, 4);
    for (i32 i = 0; i < 4; ++i) {
        EXPECT_GE(front.points[i].x, 1.0f);
        EXPECT_LE(back.points[i].x, 1.0f);
    }
    // A triangle with a corner on the plane: that corner goes to both.
    ASSERT_TRUE(FrustumClipper::SplitPolygon(plane, Polygon({{1, 0, 0}, {3, 1, 0}, {3, -1, 0}}), &front, &back));
    EXPECT_EQ(front.count, 3);
    EXPECT_EQ(back.count, 1);
    EXPECT_FALSE(FrustumClipper::SplitPolygon(plane, Polygon({{0, 0, 0}, {3, 0, 0}}), &front, &back));
    EXPECT_EQ(front.count + back.count, 0);

    Point3F at{};
    EXPECT_FALSE(FrustumClipper::IntersectSegment(plane, {0, 0, 0}, {0, 5, 0}, &at));
    ASSERT_TRUE(FrustumClipper::IntersectSegment(plane, {0, 0, 0}, {4, 2, 0}, &at));
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 0.5f);
}

TEST(FrustumClipperTest, HeightRangeWidensTheSlopedPlanesBothWays) {
    // Looking level along +y from height 10: the ground strip at z = 0 is
    // seen from where the bottom plane meets it (10 / 0.375 ahead) unless
    // terrain rises towards the camera; terrain below zero is seen only
    // beyond that.
    SceneCamera c(Placement({0.0f, 0.0f, 10.0f}, 0.0f, 0.0f));
    FrustumClipper clipper(c.camera, 1000.0f, 0.0f);
    clipper.planeMask = FrustumClipper::PlaneBit(3);  // the bottom plane only
    const GroundPolygon strip = Polygon({{-1, 200, 0}, {1, 200, 0}, {1, 1, 0}, {-1, 1, 0}});
    struct Case {
        f32 minHeight, maxHeight, nearestY;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 10.0f / 0.375f},
        {0.0f, 5.0f, 5.0f / 0.375f},     // terrain up to 5 is seen from half as far
        {-20.0f, 0.0f, 10.0f / 0.375f},  // lower terrain adds nothing nearer
    };
    for (const Case& k : cases) {
        GroundPolygon out;
        ASSERT_TRUE(clipper.ClipPolygon(strip, k.minHeight, k.maxHeight, &out));
        f32 nearest = 1e9f;
        for (i32 i = 0; i < out.count; ++i) nearest = std::min(nearest, out.points[i].y);
        EXPECT_NEAR(nearest, k.nearestY, 0.01f) << k.minHeight << " " << k.maxHeight;
    }
    // The top plane faces down: terrain below zero far away is seen through
    // it when the camera looks down past the horizon.
    SceneCamera down(Placement({0.0f, 0.0f, 10.0f}, 0.0f, 0.6f));
    FrustumClipper top(down.camera, 1000.0f, 0.0f);
    top.planeMask = FrustumClipper::PlaneBit(2);
    const GroundPolygon far = Polygon({{-1, 500, 0}, {1, 500, 0}, {1, 1, 0}, {-1, 1, 0}});
    GroundPolygon flat, deep;
    ASSERT_TRUE(top.ClipPolygon(far, 0.0f, 0.0f, &flat));
    ASSERT_TRUE(top.ClipPolygon(far, -30.0f, 0.0f, &deep));
    f32 flatFar = 0, deepFar = 0;
    for (i32 i = 0; i < flat.count; ++i) flatFar = std::max(flatFar, flat.points[i].y);
    for (i32 i = 0; i < deep.count; ++i) deepFar = std::max(deepFar, deep.points[i].y);
    EXPECT_GT(deepFar, flatFar + 10.0f);
}

}  // namespace
