// The runtime generator's sequence from its start seed and after reseeding.
#include "base/runtimerand.h"

#include <gtest/gtest.h>

TEST(RuntimeRand, KnownSequencesFromSeedsOneAndZero) {
    RuntimeSrand(1);
    const i32 fromOne[] = {41, 18467, 6334, 26500, 19169};
    for (i32 expected : fromOne) EXPECT_EQ(RuntimeRand(), expected);
    RuntimeSrand(0);
    const i32 fromZero[] = {38, 7719, 21238, 2437};
    for (i32 expected : fromZero) EXPECT_EQ(RuntimeRand(), expected);
}
