// Tests of the bounding box's outside codes and its placed sphere, segment
// and box tests.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/boundbox.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;

// A turn of `degrees` about z (x towards y) followed by a move to p.
TMat3F TurnZ(f64 degrees, Point3F p = {0, 0, 0}) {
    const f32 c = static_cast<f32>(std::cos(degrees * kPi / 180.0));
    const f32 s = static_cast<f32>(std::sin(degrees * kPi / 180.0));
    return TMat3F{TMat3F::kRotation | TMat3F::kTranslation, {c, s, 0, -s, c, 0, 0, 0, 1}, p};
}

TMat3F Move(Point3F p) {
    return TMat3F{TMat3F::kTranslation, {1, 0, 0, 0, 1, 0, 0, 0, 1}, p};
}

const TMat3F kIdentity = Move(Point3F{0, 0, 0});

// The unit cube -1..1 with a sphere of radius 1.8 about it.
VX::BoundingBox UnitBox() {
    VX::BoundingBox b;
    b.centre = Point3F{0, 0, 0};
    b.radius = 1.8f;
    b.box = Box3F{{-1, -1, -1}, {1, 1, 1}};
    return b;
}

Box3F Cube(f32 half) {
    return Box3F{{-half, -half, -half}, {half, half, half}};
}

}  // namespace

TEST(BoundingBox, OutsideCodesTestMaxOnlyWhenMinIsClear) {
    struct Case {
        Box3F box;
        Point3F p;
        u32 code;
    };
    const Box3F unit = Cube(1);
    // An inverted box: every x is below min or above max, but only the
    // below bit is given when both hold.
    const Box3F inverted{{1, -1, -1}, {-1, 1, 1}};
    const Case cases[] = {
        {unit, {0, 0, 0}, 0},        {unit, {1, 1, 1}, 0},         {unit, {-1, -1, -1}, 0},
        {unit, {-1.5f, 0, 0}, 1},    {unit, {1.5f, 0, 0}, 2},      {unit, {0, -1.5f, 0}, 4},
        {unit, {0, 1.5f, 0}, 8},     {unit, {0, 0, -1.5f}, 16},    {unit, {0, 0, 1.5f}, 32},
        {unit, {2, -2, 2}, 2 | 4 | 32},                             {unit, {-2, 2, -2}, 1 | 8 | 16},
        {inverted, {0, 0, 0}, 1},    {inverted, {-2, 0, 0}, 1},    {inverted, {2, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        VX::BoundingBox b;
        b.box = c.box;
        EXPECT_EQ(b.OutsideCode(c.p), c.code) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

TEST(BoundingBox, TestSphereUsesTheFastLengthOfThePlacedCentre) {
    VX::BoundingBox b;
    b.centre = Point3F{2, 0, 0};
    b.radius = 1;
    b.box = Cube(1);
    struct Case {
        const char* name;
        TMat3F m;
        VX::BoundingBox::Sphere s;
        bool hit;
    };
    const Case cases[] = {
        {"touching", kIdentity, {{4, 0, 0}, 1}, true},
        {"just apart", kIdentity, {{4.1f, 0, 0}, 1}, false},
        {"moved into touch", Move({10, 0, 0}), {{-6, 0, 0}, 1}, true},
        {"moved away", Move({-10, 0, 0}), {{0, 0, 0}, 1}, false},
        {"turned onto the centre", TurnZ(90), {{0, -2, 0}, 0.1f}, true},
        {"turned the other way", TurnZ(-90), {{0, -2, 0}, 0.1f}, false},
        // True distance 1.5 is within 1.55, but the fast length reads 1.5625.
        {"fast length over-reads", kIdentity, {{3.5f, 0, 0}, 0.55f}, false},
        {"fast length within", kIdentity, {{3.5f, 0, 0}, 0.57f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.TestSphere(c.m, c.s), c.hit) << c.name;
    }
}

TEST(BoundingBox, TestSegmentFindsEndsInsideAndFaceCrossings) {
    struct Case {
        const char* name;
        Box3F box;
        TMat3F m;
        VX::BoundingBox::Segment s;
        bool hit;
    };
    const Box3F unit = Cube(1);
    const Box3F flat{{-1, -1, 0}, {1, 1, 0}};
    const Box3F inverted{{1, 1, 1}, {-1, -1, -1}};
    const Case cases[] = {
        {"one end inside", unit, kIdentity, {{0.5f, 0.5f, 0.5f}, {9, 9, 9}}, true},
        {"end on a face", unit, kIdentity, {{1, 0, 0}, {9, 0, 0}}, true},
        {"both ends beyond one face", unit, kIdentity, {{-3, -5, 0}, {-2, 5, 0}}, false},
        {"straight through on x", unit, kIdentity, {{-3, 0, 0}, {3, 0, 0}}, true},
        {"straight through on z", unit, kIdentity, {{0, 0, 5}, {0.5f, 0.5f, -5}}, true},
        // The x face is missed; the y face that also faces the start is hit.
        {"through the y face", unit, kIdentity, {{-2, 3, 0}, {2, -1.5f, 0}}, true},
        // Codes 1 and 4 share no bit, but the x face is met at y = -1.5.
        {"beside a corner", unit, kIdentity, {{-3, 0.5f, 0}, {0.5f, -3, 0}}, false},
        {"crossing exactly at an edge", unit, kIdentity, {{-3, -1, 0}, {3, -1, 0}}, true},
        {"moved onto the box", unit, Move({10, 0, 0}), {{-13, 0, 0}, {-7, 0, 0}}, true},
        {"moved off the box", unit, Move({0, 10, 0}), {{-3, 0, 0}, {3, 0, 0}}, false},
        {"turned across the box", unit, TurnZ(90, {0.5f, 0, 0}), {{-3, 0, 0}, {3, 0, 0}}, true},
        {"turned beside the box", unit, TurnZ(90, {1.5f, 0, 0}), {{-3, 0, 0}, {3, 0, 0}}, false},
        // A box of no thickness still stops a segment through it.
        {"through a flat box", flat, kIdentity, {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}}, true},
        {"beside a flat box", flat, kIdentity, {{2, 0.2f, -1}, {2, 0.2f, 1}}, false},
        // An inverted box holds no point and no face crossing.
        {"through an inverted box", inverted, kIdentity, {{-3, 0, 0}, {3, 0, 0}}, false},
        {"inside an inverted box", inverted, kIdentity, {{0, 0, 0}, {0.1f, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        VX::BoundingBox b;
        b.box = c.box;
        EXPECT_EQ(b.TestSegment(c.m, c.s), c.hit) << c.name;
    }
}

TEST(BoundingBox, TestSegmentLeavesTheLastCrossing) {
    const VX::BoundingBox b = UnitBox();
    ASSERT_TRUE(b.TestSegment(kIdentity, {{-3, 0.5f, 0}, {3, 0.5f, 0}}));
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().t, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().point.x, -1.0f);
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().point.y, 0.5f);

    // An end inside answers at once: the crossing stays as it was.
    ASSERT_TRUE(b.TestSegment(kIdentity, {{5, 5, 5}, {0, 0, 0}}));
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().t, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().point.x, -1.0f);

    // A miss keeps the last face tried: the y face, after the x face.
    ASSERT_FALSE(b.TestSegment(kIdentity, {{-3, 2, 0}, {5, 0.9f, 0}}));
    EXPECT_NEAR(VX::BoundingBox::LastCrossing().t, 1.0 / 1.1, 1e-6);
    EXPECT_FLOAT_EQ(VX::BoundingBox::LastCrossing().point.y, 1.0f);
    EXPECT_NEAR(VX::BoundingBox::LastCrossing().point.x, -3.0 + 8.0 / 1.1, 1e-5);
}

TEST(BoundingBox, TestBoxFindsCornersInsideAndEdgesThroughFaces) {
    struct Case {
        const char* name;
        TMat3F m;
        Box3F other;
        bool hit;
    };
    const Box3F bar{{-3, -0.2f, -0.2f}, {3, 0.2f, 0.2f}};
    const Case cases[] = {
        {"the same box", kIdentity, Cube(1), true},
        {"a small box inside", Move({0.5f, -0.5f, 0.2f}), Cube(0.1f), true},
        {"one corner inside", Move({1.4f, 1.4f, 1.4f}), Cube(0.5f), true},
        {"far away", Move({5, 0, 0}), Cube(1), false},
        {"wholly around", kIdentity, Cube(5), false},
        {"a bar through, no corner inside", kIdentity, bar, true},
        {"a bar turned upright through", TurnZ(90, {0.5f, 0, 0}), bar, true},
        {"a bar turned upright beside", TurnZ(90, {1.5f, 0, 0}), bar, false},
        {"a bar above", Move({0, 0, 1.5f}), bar, false},
        // A cube of half side 0.5 turned 45 degrees, its near edge cutting
        // the box's corner edge (x + y = 1.89) or passing it (x + y = 2.09).
        {"a diamond cutting a corner", TurnZ(45, {1.3f, 1.3f, 0}), Cube(0.5f), true},
        {"a diamond beside a corner", TurnZ(45, {1.4f, 1.4f, 0}), Cube(0.5f), false},
    };
    const VX::BoundingBox b = UnitBox();
    for (const Case& c : cases) {
        EXPECT_EQ(b.TestBox(c.m, c.other), c.hit) << c.name;
    }
}

TEST(BoundingBox, TestBoxTriesEveryEdge) {
    // Corner k of the placed box sits at min plus these edge vectors
    // (bit 0 ex, bit 1 ey, bit 2 ez).
    const int offsets[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 3}, {4, 1}, {4, 2}, {4, 7},
                              {5, 1}, {5, 3}, {5, 7}, {6, 2}, {6, 3}, {6, 7}};
    const VX::BoundingBox b = UnitBox();
    for (const auto& e : edges) {
        // A long bar along the edge's axis that grazes the box with that edge
        // alone: on the other two axes the edge lies 0.1 inside the box and
        // the rest of the bar outside it.
        const int along = offsets[e[0]] ^ offsets[e[1]];
        f32 lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int bit = 1 << axis;
            if (bit == along) {
                lo[axis] = -3, hi[axis] = 3;
            } else if (offsets[e[0]] & bit) {
                lo[axis] = -1.6f, hi[axis] = -0.9f;
            } else {
                lo[axis] = 0.9f, hi[axis] = 1.6f;
            }
        }
        const Box3F bar{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
        EXPECT_TRUE(b.TestBox(kIdentity, bar)) << "edge " << e[0] << "-" << e[1];
    }
}

namespace {

// Counts the calls Overlaps makes through the virtual tests.
class CountingBox : public VX::BoundingBox {
public:
    mutable int sphereCalls = 0;
    mutable int boxCalls = 0;
    bool TestSphere(const TMat3F& m, const Sphere& s) const override {
        ++sphereCalls;
        return VX::BoundingBox::TestSphere(m, s);
    }
    bool TestBox(const TMat3F& m, const Box3F& other) const override {
        ++boxCalls;
        return VX::BoundingBox::TestBox(m, other);
    }
};

}  // namespace

TEST(BoundingBox, OverlapsTestsTheBoxOnlyAfterTheSphere) {
    struct Case {
        const char* name;
        TMat3F m;
        Point3F otherCentre;
        f32 otherRadius;
        Box3F otherBox;
        bool hit;
        int boxCalls;
    };
    const Case cases[] = {
        {"both overlap", Move({1, 0, 0}), {0, 0, 0}, 1.8f, Cube(1), true, 1},
        {"spheres overlap, boxes do not", Move({2.5f, 0, 0}), {0, 0, 0}, 1.8f, Cube(0.1f), false, 1},
        // The boxes coincide, but the spheres say no and the box is not asked.
        {"spheres apart", kIdentity, {5, 0, 0}, 0.1f, Cube(1), false, 0},
        {"placed apart", Move({9, 0, 0}), {0, 0, 0}, 1.8f, Cube(1), false, 0},
    };
    for (const Case& c : cases) {
        CountingBox b;
        b.centre = Point3F{0, 0, 0};
        b.radius = 1.8f;
        b.box = Cube(1);
        VX::BoundingBox other;
        other.centre = c.otherCentre;
        other.radius = c.otherRadius;
        other.box = c.otherBox;
        EXPECT_EQ(b.Overlaps(c.m, other), c.hit) << c.name;
        EXPECT_EQ(b.sphereCalls, 1) << c.name;
        EXPECT_EQ(b.boxCalls, c.boxCalls) << c.name;
    }
}
