// The camera's transform and point stacks.
#include <gtest/gtest.h>

#include <numbers>

#include "engine3d/transformstack.h"

namespace {

// The flags must name what the matrix holds: the push test expects the flags of both factors in
// the composed top, so a move marked as anything else would fail there.
TMat3F Translation(f32 x, f32 y, f32 z) {
    TMat3F m = VX::IdentityMatrix();
    m.p = Point3F{x, y, z};
    m.flags = TMat3F::kTranslation;
    return m;
}

Point3F Through(const TMat3F& m, Point3F p) {
    Point3F out;
    TransformPoint(&p, &m, &out);
    return out;
}

TEST(TransformStackTest, PushComposesTheNewTransformInFrontOfTheTop) {
    VX::TransformStack stack;
    ASSERT_EQ(stack.Count(), 1);
    TMat3F turn{};
    const Point3F quarter{0, 0, std::numbers::pi_v<f32> / 2};
    SetMatrixFromEuler(&quarter, &turn);  // (1, 0, 0) -> (0, 1, 0)

    // world-to-camera first (a move), then an object's own turn: the object's
    // point is turned first, then moved.
    stack.Push(Translation(10, 0, 0));
    stack.Push(turn);
    ASSERT_EQ(stack.Count(), 3);
    // The point is turned to (0, 1, 0), then moved to (10, 1, 0). Composed the other way round it
    // would be moved to (11, 0, 0) first and end at (0, 11, 0).
    const Point3F p = Through(stack.Top(), {1, 0, 0});
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_EQ(stack.Top().flags, TMat3F::kRotation | TMat3F::kTranslation);

    stack.Pop();
    const Point3F q = Through(stack.Top(), {1, 0, 0});
    EXPECT_NEAR(q.x, 11, 1e-5);
    EXPECT_NEAR(q.y, 0, 1e-5);
}

TEST(TransformStackTest, PopStopsAtEmptyAndAPushOntoEmptyIsTheTransformAlone) {
    VX::TransformStack stack;
    // A new stack already holds one entry, so this first pop empties it and the second one finds
    // nothing to remove.
    stack.Pop();
    EXPECT_EQ(stack.Count(), 0);
    stack.Pop();
    EXPECT_EQ(stack.Count(), 0);
    stack.Push(Translation(1, 2, 3));
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.Top().p.z, 3.0f);
}

TEST(TransformStackTest, GrowingPastTheGrowStepKeepsEveryEntry) {
    VX::TransformStack stack;
    for (int i = 1; i <= 12; ++i) stack.Push(Translation(1, 0, 0));
    EXPECT_EQ(stack.Count(), 13);
    // Each push adds 1 to the x of the top below it, so the x of an entry equals its depth: 12 for
    // the last push, down to 0 for the starting identity.
    for (int expected = 12; expected >= 0; --expected) {
        EXPECT_FLOAT_EQ(stack.Top().p.x, static_cast<f32>(expected));
        stack.Pop();
    }
}

TEST(PointStackTest, StartsAtTheOriginAndPopsToEmpty) {
    VX::PointStack stack;
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.Top().x, 0.0f);
    for (int i = 1; i <= 7; ++i) stack.Push(Point3F{static_cast<f32>(i), 0, 0});
    EXPECT_EQ(stack.Top().x, 7.0f);
    stack.Pop();
    EXPECT_EQ(stack.Top().x, 6.0f);
    // Seven entries are left here, the origin and six points, so the last three pops meet an empty
    // stack.
    for (int i = 0; i < 10; ++i) stack.Pop();
    EXPECT_EQ(stack.Count(), 0);
}

}  // namespace
