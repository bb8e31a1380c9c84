/*
 * Checks how Vector sizes, keeps and gives up its block of elements. The tests drive it through
 * SetSize and then compare count, capacity, data pointer and ownership, since a wrong block can
 * still hold the right values. Later tests bring in memory the vector does not own and hand a
 * block from one vector to another.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/vector.h"

namespace {

#pragma pack(push, 1)
// An odd element size shows that capacity is counted in elements, not bytes.
struct Packed17 {
    u8 bytes[17];
};
#pragma pack(pop)
static_assert(sizeof(Packed17) == 17);

}  // namespace

TEST(Vector, SetSizeRoundsCapacityToGrowStep) {
    struct Case {
        u16 step;
        i32 n;
        i32 capacity;
    };
    // Capacity is the count rounded up to a multiple of the step: 17 with step 16 gives 32, while
    // 10 with step 5 is already a multiple and stays. Step 0 acts like step 1.
    const Case cases[] = {
        {16, 1, 16}, {16, 16, 16}, {16, 17, 32}, {5, 11, 15}, {5, 10, 10}, {1, 7, 7}, {0, 7, 7},
    };
    for (const Case& c : cases) {
        Vector<Packed17> v(c.step);
        ASSERT_TRUE(v.SetSize(c.n)) << c.step << " " << c.n;
        EXPECT_EQ(v.Count(), c.n);
        EXPECT_EQ(v.Capacity(), c.capacity) << "step " << c.step << " n " << c.n;
        EXPECT_TRUE(v.OwnsData());
        EXPECT_NE(v.Data(), nullptr);
    }
}

TEST(Vector, BelowOneFreesAndZeroes) {
    for (i32 n : {0, -1, INT_MIN}) {
        Vector<void*> v(4);
        ASSERT_TRUE(v.SetSize(3));
        EXPECT_TRUE(v.SetSize(n));
        EXPECT_EQ(v.Count(), 0);
        EXPECT_EQ(v.Capacity(), 0);
        EXPECT_EQ(v.Data(), nullptr);
    }
}

TEST(Vector, GrowingAndShrinkingKeepsElements) {
    Vector<i32> v(4);
    ASSERT_TRUE(v.SetSize(3));
    for (i32 i = 0; i < 3; ++i) v[i] = 100 + i;
    ASSERT_TRUE(v.SetSize(50));
    EXPECT_EQ(v.Capacity(), 52);
    for (i32 i = 0; i < 3; ++i) EXPECT_EQ(v[i], 100 + i);
    ASSERT_TRUE(v.SetSize(2));
    EXPECT_EQ(v.Count(), 2);
    // Shrinking also gives back capacity: 2 rounds up to 4, down from 52.
    EXPECT_EQ(v.Capacity(), 4);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[1], 101);
}

// A size within the rounded capacity moves nothing: the terrain grows its
// records an element at a time every frame.
TEST(Vector, WithinItsCapacityTheDataStaysInPlace) {
    Vector<i32> v(4);
    ASSERT_TRUE(v.SetSize(1));
    v[0] = 5;
    const i32* block = v.Data();
    for (i32 n : {2, 3, 4, 1, 4}) {
        ASSERT_TRUE(v.SetSize(n));
        EXPECT_EQ(v.Count(), n);
        EXPECT_EQ(v.Capacity(), 4);
        EXPECT_EQ(v.Data(), block) << n;
        EXPECT_EQ(v[0], 5);
    }
}

TEST(Vector, CapacityBeyondI32FailsAndEmpties) {
    Vector<u8> v(16);
    ASSERT_TRUE(v.SetSize(5));
    // Failure does not keep the old five elements; callers must treat the vector as empty
    // afterwards.
    EXPECT_FALSE(v.SetSize(INT_MAX));  // rounds up to 2^31
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Capacity(), 0);
    EXPECT_EQ(v.Data(), nullptr);
    EXPECT_FALSE(v.OwnsData());
}

TEST(Vector, BorrowedDataIsCopiedNotReallocated) {
    i32 outside[4] = {7, 8, 9, 10};
    Vector<i32> v(8);
    v.Borrow(outside, 4);
    EXPECT_FALSE(v.OwnsData());
    EXPECT_EQ(v.Count(), 4);
    // Growing borrowed data must allocate a block and copy the four elements, because the outside
    // array cannot be reallocated.
    ASSERT_TRUE(v.SetSize(6));
    EXPECT_TRUE(v.OwnsData());
    EXPECT_NE(v.Data(), outside);
    EXPECT_EQ(v.Capacity(), 8);
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(v[i], outside[i]);
    v[0] = 1;
    EXPECT_EQ(outside[0], 7);
    // Emptying a borrowed view leaves the owner's memory alone.
    Vector<i32> view;
    view.Borrow(outside, 4);
    EXPECT_TRUE(view.SetSize(0));
    EXPECT_EQ(outside[3], 10);
}

TEST(Vector, MoveHandsOverOwnership) {
    Vector<i32> a(2);
    ASSERT_TRUE(a.SetSize(3));
    a[2] = 42;
    Vector<i32> b(std::move(a));
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b[2], 42);
    Vector<i32> c;
    ASSERT_TRUE(c.SetSize(1));
    c = std::move(b);
    // Three elements at step 2 gave capacity 4, and that capacity travels with the block through
    // both moves.
    EXPECT_EQ(c.Capacity(), 4);
    EXPECT_EQ(c[2], 42);
}
