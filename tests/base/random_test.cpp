/*
 * Pins the generator's output: its first values after InitRandom, its wrap after 56 draws and how
 * a seed advances it. The generator keeps global state, so the tests call InitRandom before each
 * sequence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/random.h"

namespace {

std::vector<i32> Draw(int n) {
    std::vector<i32> v;
    for (int i = 0; i < n; ++i) v.push_back(GetRandom());
    return v;
}

TEST(Random, FirstValuesAfterInit) {
    InitRandom();
    EXPECT_EQ(Draw(3), (std::vector<i32>{59915, 10929, 37296}));
}

TEST(Random, TableWrapsAfter56Draws) {
    InitRandom();
    std::vector<i32> first = Draw(56 * 3 + 5);
    InitRandom();
    EXPECT_EQ(Draw(56 * 3 + 5), first);  // reproducible from InitRandom
    for (i32 v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 65535);
    }
    // Draw 57 wraps k back to 55: state[55] (55853 + 4062 after draw 1) plus
    // state[24] (4062 + 3573 after draw 26).
    EXPECT_EQ(first[56], static_cast<i32>((55853u + 4062u + 4062u + 3573u) & 0xFFFFu));
}

TEST(Random, SeedRandomDrawsSeedModTenThousand) {
    const struct {
        u32 seed;
        int draws;
    } cases[] = {{20000, 0}, {12345, 2345}, {9999, 9999}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        InitRandom();
        std::vector<i32> expected = Draw(c.draws + 3);
        InitRandom();
        SeedRandom(c.seed);
        // For seed 12345 these must equal draws 2346 to 2348 of the unseeded sequence.
        EXPECT_EQ(Draw(3), std::vector<i32>(expected.end() - 3, expected.end()));
    }
}

}  // namespace
