// Tests of the drawing state's geometry helpers: the plane through three
// points and a box carried through a transform.
#include <gtest/gtest.h>

#include "engine3d/drawstate.h"
#include "engine3d/transformstack.h"

namespace {

// Checks three geometry helpers against results worked out by hand: the plane through three
// points, the crossing of a segment with a plane, and the bounds of a transformed box. The tests
// share no state; the first two walk tables and print the row's name on failure. A plane is held
// as a normal n and a distance d with n . p = d for its points, so the wall x = 5 has distance 5.
TEST(PlaneFromPoints, GivesTheUnitNormalByWindingAndTheDistanceFromTheOrigin) {
    struct Case {
        const char* name;
        Point3F a, b, c;
        Point3F normal;
        f32 distance;
    } const cases[] = {
        {"level, 3 below", {0, 0, -3}, {20, 0, -3}, {0, 20, -3}, {0, 0, 1}, -3.0f},
        {"reversed winding", {0, 0, -3}, {0, 20, -3}, {20, 0, -3}, {0, 0, -1}, 3.0f},
        {"wall x = 5", {5, 0, 0}, {5, 1, 0}, {5, 0, 1}, {1, 0, 0}, 5.0f},
        {"tilted", {0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {-0.70710678f, 0, 0.70710678f}, 0.0f},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 0.0f},
    };
    // The collinear row has a zero cross product to normalise. EXPECT_NEAR fails on NaN, so the
    // helper must answer zeros there.
    for (const Case& c : cases) {
        const VX::PlaneF p = VX::PlaneFromPoints(c.a, c.b, c.c);
        EXPECT_NEAR(p.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.normal.y, c.normal.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.normal.z, c.normal.z, 1e-5f) << c.name;
        EXPECT_NEAR(p.distance, c.distance, 1e-5f) << c.name;
    }
}

TEST(IntersectSegmentPlane, GivesTheCrossingAndItsFractionOrRefusesWhenNoneCrosses) {
    const VX::PlaneF wall{{1, 0, 0}, 5.0f};  // x = 5
    struct Case {
        const char* name;
        Point3F start, end;
        bool crosses;
        Point3F point;
        f32 t;
    } const cases[] = {
        {"through, forwards", {1, 2, 3}, {9, 2, 3}, true, {5, 2, 3}, 0.5f},
        {"through, backwards", {8, 0, 0}, {4, 4, 0}, true, {5, 3, 0}, 0.75f},
        {"end on the plane", {0, 0, 0}, {5, 1, 0}, true, {5, 1, 0}, 1.0f},
        {"start on the plane", {5, 7, 0}, {9, 7, 0}, true, {5, 7, 0}, 0.0f},
        {"short of it", {0, 0, 0}, {4.9f, 0, 0}, false, {}, 0},
        {"wholly beyond", {6, 0, 0}, {7, 0, 0}, false, {}, 0},
        {"parallel", {1, 0, 0}, {1, 9, 9}, false, {}, 0},
        {"lying in it", {5, 0, 0}, {5, 9, 0}, false, {}, 0},
    };
    for (const Case& c : cases) {
        Point3F p{-1, -1, -1};
        // -1 lies outside the range 0 to 1 of a real fraction, so a refusal that writes t is
        // noticed.
        f32 t = -1;
        ASSERT_EQ(VX::IntersectSegmentPlane(c.start, c.end, wall, &p, &t), c.crosses) << c.name;
        if (!c.crosses) {
            EXPECT_EQ(t, -1.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(p.x, c.point.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.y, c.point.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.z, c.point.z, 1e-5f) << c.name;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.name;
    }
}

TEST(TransformBoxCorners, BoundsEveryCornerOfTheTurnedBox) {
    // A quarter turn about z (x goes to y, y to -x), then moved by (10, 0, 1).
    TMat3F m = VX::IdentityMatrix();
    m.m[0] = 0, m.m[1] = 1, m.m[3] = -1, m.m[4] = 0;
    m.p = Point3F{10, 0, 1};
    m.flags = TMat3F::kRotation | TMat3F::kTranslation;
    // The transform gives x' = 10 - y, y' = x and z' = z + 1, so y from 0 to 2 becomes x' from 8
    // to 10: the least x' comes from the greatest y.
    const Box3F b = VX::TransformBoxCorners(Box3F{{-1, 0, 0}, {3, 2, 5}}, m);
    EXPECT_FLOAT_EQ(b.min.x, 8.0f);
    EXPECT_FLOAT_EQ(b.max.x, 10.0f);
    EXPECT_FLOAT_EQ(b.min.y, -1.0f);
    EXPECT_FLOAT_EQ(b.max.y, 3.0f);
    EXPECT_FLOAT_EQ(b.min.z, 1.0f);
    EXPECT_FLOAT_EQ(b.max.z, 6.0f);
}

}  // namespace
