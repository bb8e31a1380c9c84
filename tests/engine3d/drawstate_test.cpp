// Tests of the drawing state's geometry helpers: the plane through three
// points and a box carried through a transform.
#include <gtest/gtest.h>

#include "engine3d/drawstate.h"
#include "engine3d/transformstack.h"

namespace {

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
    for (const Case& c : cases) {
        const VX::PlaneF p = VX::PlaneFromPoints(c.a, c.b, c.c);
        EXPECT_NEAR(p.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.normal.y, c.normal.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.normal.z, c.normal.z, 1e-5f) << c.name;
        EXPECT_NEAR(p.distance, c.distance, 1e-5f) << c.name;
    }
}

TEST(TransformBoxCorners, BoundsEveryCornerOfTheTurnedBox) {
    // A quarter turn about z (x goes to y, y to -x), then moved by (10, 0, 1).
    TMat3F m = VX::IdentityMatrix();
    m.m[0] = 0, m.m[1] = 1, m.m[3] = -1, m.m[4] = 0;
    m.p = Point3F{10, 0, 1};
    m.flags = TMat3F::kRotation | TMat3F::kTranslation;
    const Box3F b = VX::TransformBoxCorners(Box3F{{-1, 0, 0}, {3, 2, 5}}, m);
    EXPECT_FLOAT_EQ(b.min.x, 8.0f);
    EXPECT_FLOAT_EQ(b.max.x, 10.0f);
    EXPECT_FLOAT_EQ(b.min.y, -1.0f);
    EXPECT_FLOAT_EQ(b.max.y, 3.0f);
    EXPECT_FLOAT_EQ(b.min.z, 1.0f);
    EXPECT_FLOAT_EQ(b.max.z, 6.0f);
}

}  // namespace
