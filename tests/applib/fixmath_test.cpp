#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "applib/fixmath.h"

namespace {
constexpr f64 kPi = 3.14159265358979323846;
}

TEST(FixedCos, TablePointsAndSymmetry) {
    struct Case {
        u32 angle;
        i32 cosine;
    };
    const Case cases[] = {
        {0, 16384},     {16384, 0},   {32768, -16384}, {49152, 0},
        {15, 16384},    // the low four bits are dropped
        {0x12340000u, 16384},  // so are the bits above 16
        {16, 16383},    // entries are rounded down: 16383.98
        {16400, -26},   // -25.13 rounds down to -26
        {8192, 11585},  // 45 degrees
    };
    for (const Case& c : cases) EXPECT_EQ(FixedCos(c.angle), c.cosine) << c.angle;
    EXPECT_EQ(FixedSin(16384), 16384);
    EXPECT_EQ(FixedSin(0), 0);
    EXPECT_EQ(FixedSin(49152), -16384);
    for (u32 angle = 16; angle < 65536; angle += 16 * 37) {
        EXPECT_EQ(FixedCos(angle), FixedCos(65536 - angle)) << angle;
        EXPECT_NEAR(FixedCos(angle), 16384 * std::cos(2 * kPi * angle / 65536), 1.0) << angle;
    }
}

TEST(FixedAtan2, QuadrantsAndLargeInputs) {
    struct Case {
        i32 x, y;
        u32 angle;
    };
    const Case cases[] = {
        {1, 0, 0},           {0, 1, 16384},          {-1, 0, 32768},         {0, -1, 49152},
        {1, 1, 8192},        {0, 0, 16384},          {-1, -1, 40960},        {-5, 5, 24576},
        {2, 1, 4832},        // atan table entry 256 is 302
        {1, 2, 16384 - 4832},
        {1000, -1, 65536},   // a hair below the +x axis reads as a full turn
        {INT32_MIN, 0, 32768},
        {0, INT32_MIN, 49152},
        {INT32_MIN, INT32_MIN, 40960},
        {INT32_MAX, INT32_MAX - 1, 511 * 16},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedAtan2(c.x, c.y), c.angle) << c.x << "," << c.y;
    // Scaled-up vectors keep their angle (the table index is formed in 64 bits).
    EXPECT_EQ(FixedAtan2(1 << 30, 1 << 29), FixedAtan2(2, 1));
    EXPECT_EQ(FixedAtan2(-(1 << 29), 1 << 30), FixedAtan2(-1, 2));
    EXPECT_EQ(FixedAtan2(3 << 24, -(5 << 24)), FixedAtan2(3, -5));
    // Within a table step of the true angle.
    for (i32 x = -300; x <= 300; x += 37) {
        for (i32 y = -300; y <= 300; y += 41) {
            if (x == 0 && y == 0) continue;
            f64 want = std::atan2(y, x) * 65536 / (2 * kPi);
            if (want < 0) want += 65536;
            f64 diff = std::fabs(static_cast<f64>(FixedAtan2(x, y)) - want);
            if (diff > 32768) diff = 65536 - diff;
            EXPECT_LT(diff, 48.0) << x << "," << y;
        }
    }
}

TEST(IntDistance, SmallTrigAndLargeVectors) {
    struct Case {
        i32 x, y, length;
    };
    const Case cases[] = {
        {3, 4, 5},                  // square root path
        {0, -7, 7},                 {-7, 0, 7},      {0, 0, 0},
        {100, 100, 141},            // s = 20000: bucket table gives 141
        {300, 400, 499},            // trig path: 400 x 16384 / 13116
        {-100000, 100000, 141424},  // 100000 x 16384 / 11585
        // From a coordinate of 65536 on the squared length passes 32 bits;
        // here it would wrap to 0.
        {65536, 65536, 92683},
        {200000, 150000, 250000},   // beyond the trig range: 64-bit square root
        {-131072, 1, 131072},
        {INT32_MIN, 0, INT32_MAX},  // 2^31 does not fit: saturated
        {INT32_MIN, INT32_MIN, INT32_MAX},
        {INT32_MAX, 0, INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(IntDistance(c.x, c.y), c.length) << c.x << "," << c.y;
    // Every path stays close to the true length.
    for (i32 x : {1, 17, 255, 256, 1000, 40000, 65535, 65536, 70000, 131071, 131072, 1000000, 2000000000}) {
        for (i32 y : {1, 2, 300, 5000, 65536, 99999, 131071, 3000000}) {
            const f64 exact = std::hypot(static_cast<f64>(x), static_cast<f64>(y));
            const i32 got = IntDistance(x, -y);
            EXPECT_NEAR(got, exact, exact * 0.003 + 1.5) << x << "," << y;
            EXPECT_EQ(IntDistance(-y, x), IntDistance(y, x));
        }
    }
}

TEST(IntSqrt, TablesAndBisection) {
    struct Case {
        u32 v, root;
    };
    const Case cases[] = {
        {0, 0},       {1, 1},       {3, 1},         {4, 2},       {255, 15},      {256, 16},
        {1023, 31},   {1024, 32},   {4095, 63},     {4096, 64},   {16383, 127},   {16384, 128},
        {65535, 255}, {65536, 256}, {1u << 30, 1u << 15},          {65534u * 65534u, 65534},
    };
    for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.v), c.root) << c.v;
    // The bucket tables are within 1.5 of the root; the bisection ends on a
    // neighbour of it and finds perfect squares exactly.
    for (u32 v = 1; v < 65536; ++v) {
        ASSERT_LT(std::fabs(IntSqrt(v) - std::sqrt(static_cast<f64>(v))), 1.5) << v;
    }
    for (u64 v = 65536; v <= 0xFFFFFFFFull; v += 9999991) {
        ASSERT_LT(std::fabs(IntSqrt(static_cast<u32>(v)) - std::sqrt(static_cast<f64>(v))), 1.0) << v;
    }
    for (u32 r = 256; r < 65536; r += 251) EXPECT_EQ(IntSqrt(r * r), r);
    // The bisection never tries its upper end, 65535: the largest inputs end
    // on the last midpoint, 65534.
    EXPECT_EQ(IntSqrt(65535u * 65535u), 65534u);
    EXPECT_EQ(IntSqrt(0xFFFFFFFFu), 65534u);
}
