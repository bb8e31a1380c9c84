/*
 * Exercises the math library on conversions, vectors and matrices, Euler angles, integer and
 * fixed-point arithmetic, geometry queries and bit helpers. Many tests walk a table of inputs with
 * hand-worked results and print the input on failure, so a new edge case is usually one more row.
 * The conversion rounding mode is state shared by the whole program, so tests that change it run
 * in a fixture that restores it afterwards. Outputs are often preloaded with values that no
 * correct result has, which exposes a function that forgets to write them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/mathlib.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;

// Every test that converts starts from round to nearest and leaves the
// program-wide setting as it found it.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before Nearest is set, or TearDown would restore the fixture's own choice
        // instead of the caller's.
        saved_ = GetConversionRounding();
        SetConversionRounding(ConversionRounding::Nearest);
    }
    void TearDown() override { SetConversionRounding(saved_); }

private:
    ConversionRounding saved_ = ConversionRounding::Nearest;
};

// The flags stay 0 even when a test then edits m or p. The placed-box test relies on this: its
// expected answers hold only if the box query reads m and p without consulting the flags.
TMat3F Identity() {
    return TMat3F{0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
}

// A tolerance of 0 demands equal values, though 0 and -0 still compare equal. A NaN in got fails
// at any tolerance.
void ExpectNear(const Point3F& got, const Point3F& want, f32 tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversions

TEST_F(Conversion, EachRoundingModeConvertsAsTheMachineWould) {
    struct Case {
        f32 value;
        i32 nearest, down, towardZero;
    };
    // Ties separate the modes: nearest goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    // Negative fractions separate down from toward zero: -0.25 gives -1 in the first and 0 in the
    // second.
    const Case cases[] = {
        {2.7f, 3, 2, 2},   {-2.7f, -3, -3, -2}, {2.5f, 2, 2, 2},    {3.5f, 4, 3, 3},  {-2.5f, -2, -3, -2},
        {-0.5f, 0, -1, 0}, {0.25f, 0, 0, 0},    {-0.25f, 0, -1, 0}, {7.0f, 7, 7, 7},  {-7.0f, -7, -7, -7},
    };
    for (const Case& c : cases) {
        SetConversionRounding(ConversionRounding::Nearest);
        EXPECT_EQ(ConvertToInt(c.value), c.nearest) << c.value;
        SetConversionRounding(ConversionRounding::Down);
        EXPECT_EQ(ConvertToInt(c.value), c.down) << c.value;
        SetConversionRounding(ConversionRounding::TowardZero);
        EXPECT_EQ(ConvertToInt(c.value), c.towardZero) << c.value;
        // 12345 matches no expected value, so a call that stores nothing fails. TowardZero is
        // still set here, hence the comparison with the truncated column.
        i32 out = 12345;
        ConvertToIntOut(c.value, &out);
        EXPECT_EQ(out, c.towardZero) << c.value;
    }
}

TEST_F(Conversion, TruncateToIntLeavesTruncationSet) {
    // Starting from Down makes the side effect visible: rounding down would turn -1.9 into -2, and
    // the later -2.7 into -3 instead of -2. Code that calls TruncateToInt cannot count on its
    // earlier mode surviving.
    SetConversionRounding(ConversionRounding::Down);
    EXPECT_EQ(TruncateToInt(-1.9), -1);
    EXPECT_EQ(GetConversionRounding(), ConversionRounding::TowardZero);
    EXPECT_EQ(ConvertToInt(2.7f), 2);
    EXPECT_EQ(ConvertToInt(-2.7f), -2);
    // The rasteriser switching to rounding down holds until the next truncation.
    SetConversionRounding(ConversionRounding::Down);
    EXPECT_EQ(ConvertToInt(-2.7f), -3);
    EXPECT_EQ(TruncateToInt(-2.7), -2);
    EXPECT_EQ(ConvertToInt(-2.7f), -2);
}

TEST_F(Conversion, UnrepresentableValuesGiveTheIndefiniteInteger) {
    // 2147483648.0 is one past INT32_MAX and -2147483649.0 is one below INT32_MIN, so they are the
    // nearest whole numbers that do not fit.
    const f64 values[] = {std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f64>::infinity(),
                          -std::numeric_limits<f64>::infinity(), 2147483648.0, -2147483649.0, 1e20};
    for (f64 v : values) {
        EXPECT_EQ(TruncateToInt(v), INT32_MIN) << v;
    }
    // The fraction goes before the range matters, so both of these fit after truncation. The
    // second result is a true INT32_MIN, indistinguishable from the indefinite value.
    EXPECT_EQ(TruncateToInt(2147483647.9), INT32_MAX);
    EXPECT_EQ(TruncateToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(ConvertToInt(3e9f), INT32_MIN);
}

TEST_F(Conversion, FloatToFixedScalesAndReturnsItsInput) {
    const f32 x = 1.5f;
    i32 out = 0;
    // The scale is 65536, so 1.5 becomes 98304. The return value is the unscaled input, not the
    // fixed-point number.
    EXPECT_EQ(FloatToFixed(&x, &out), 1.5f);
    EXPECT_EQ(out, 98304);
    // Half a unit below zero: the mode decides.
    const f32 tiny = -0.75f / 65536.0f;
    // Scaled, the input is -0.75: nearest takes it to -1 and truncation to 0. The fixed-point
    // conversion therefore depends on the shared mode and can differ by one unit between callers.
    SetConversionRounding(ConversionRounding::Nearest);
    FloatToFixed(&tiny, &out);
    EXPECT_EQ(out, -1);
    SetConversionRounding(ConversionRounding::TowardZero);
    FloatToFixed(&tiny, &out);
    EXPECT_EQ(out, 0);
}

// ---------------------------------------------------------------------------
// Vectors and matrices

TEST(VectorLength, FastLengthIsTheHalvedBitPatternAndClose) {
    // Powers of four have exact square roots under the bit trick.
    Point3F one{0, 0, 1}, two{2, 0, 0}, quarter{0, 0.5f, 0};
    // The trick halves the bits of the squared length and adds 0x1FC00000. For 1.0 that is
    // 0x3F800000 halved to 0x1FC00000, and the sum is 0x3F800000 again.
    EXPECT_EQ(VectorLengthFast(&one), 1.0f);
    EXPECT_EQ(VectorLengthFast(&two), 2.0f);
    EXPECT_EQ(VectorLengthFast(&quarter), 0.5f);
    Point3F v345{3, 4, 0};
    // 25.0 is 0x41C80000; half of it is 0x20E40000, and adding the constant gives 0x40A40000,
    // which is 5.125, or 2.5 percent too long.
    EXPECT_EQ(VectorLengthFast(&v345), 5.125f);  // bits of 25 halved plus 0x1FC00000
    EXPECT_NEAR(VectorLengthFast(&v345), 5.0, 5.0 * 0.05);
    // The halved bit pattern is off by at most 3 / (2 sqrt 2) - 1 (about 6.07
    // percent, where the squared length is twice a power of four).
    const Point3F vs[] = {{1, 1, 1}, {-10, 20, 30}, {0.01f, 0.02f, 0.0f}, {1000, -2000, 500}, {7, 0, 0}, {1, 1, 0}};
    for (const Point3F& v : vs) {
        // The vector (1, 1, 0) hits the worst case: its squared length 2 yields 1.5 against
        // 1.41421. The tolerance of 0.0607 sits just above that error, so it has almost no slack.
        const f64 exact = VectorLength(&v);
        EXPECT_NEAR(VectorLengthFast(&v), exact, exact * 0.0607) << v.x << "," << v.y << "," << v.z;
    }
    EXPECT_DOUBLE_EQ(VectorLength(&v345), 5.0);
}

TEST(Matrix, TransformsFollowRowVectorConvention) {
    TMat3F m = Identity();
    // 90 degrees about z: x -> y, y -> -x, then translated.
    m.m[0] = 0, m.m[1] = 1, m.m[3] = -1, m.m[4] = 0;
    m.p = {10, 20, 30};
    m.flags = TMat3F::kRotation | TMat3F::kTranslation;
    const Point3F v{1, 2, 3};
    Point3F out;
    // The vector multiplies from the left, so each row of m says where one axis goes. For (1, 2,
    // 3), x is 1*0 + 2*(-1) = -2 and y is 1*1 + 2*0 = 1; adding p gives (8, 21, 33). RotateVector
    // leaves p out.
    EXPECT_EQ(TransformPoint(&v, &m, &out), &out);
    ExpectNear(out, {8, 21, 33}, 1e-6f);
    RotateVector(&v, &m, &out);
    ExpectNear(out, {-2, 1, 3}, 1e-6f);
    Point3F inPlace = v;
    // With source and destination the same, all inputs must be read before the first store.
    // Writing x = 8 early would make y 8 + 20 = 28 instead of 21.
    TransformPoint(&inPlace, &m, &inPlace);
    ExpectNear(inPlace, {8, 21, 33}, 1e-6f);
}

TEST(Matrix, ProductsApplyTheFirstThenTheSecond) {
    TMat3F a{}, b{};
    const Point3F ea{0.3f, -0.5f, 1.2f}, eb{-1.0f, 0.7f, 0.2f};
    SetMatrixFromEuler(&ea, &a);
    SetMatrixFromEuler(&eb, &b);
    a.p = {1, 2, 3};
    a.flags |= TMat3F::kTranslation;
    b.p = {-4, 5, 0.5f};
    b.flags |= TMat3F::kScale;

    TMat3F ab{};
    MultiplyMatrix(&a, &b, &ab);
    // Each operand has a bit the other lacks, translation in a and scale in b, so the product must
    // gather flags from both.
    EXPECT_EQ(ab.flags, 7u);
    const Point3F v{0.5f, -2, 4};
    Point3F viaA, twice, once;
    TransformPoint(&v, &a, &viaA);
    TransformPoint(&viaA, &b, &twice);
    // One pass through ab must equal a followed by b, which fixes the argument order. The
    // tolerance is looser than elsewhere in this test because the two routes round differently.
    TransformPoint(&v, &ab, &once);
    ExpectNear(once, twice, 1e-5f);

    TMat3F rot{};
    // The nines must survive: MultiplyRotation writes the nine matrix entries and the flags but
    // leaves the position alone.
    rot.p = {9, 9, 9};
    MultiplyRotation(&a, &b, &rot);
    EXPECT_EQ(rot.flags, 5u);
    ExpectNear(rot.p, {9, 9, 9}, 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rot.m[i], ab.m[i], 1e-6f);

    // The output may be one of the inputs.
    TMat3F alias = a;
    // Each product entry needs a whole row of a and a column of b, so storing results straight
    // into the aliased input would spoil entries still to be computed.
    MultiplyMatrix(&alias, &b, &alias);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(alias.m[i], ab.m[i], 1e-6f);
    ExpectNear(alias.p, ab.p, 1e-6f);

    TMat3F pre{};
    // Moving by v before applying a puts the new origin where a sends v, so the position equals
    // viaA. The nine entries are compared exactly because they are copied, not recomputed.
    PreTranslateMatrix(&v, &a, &pre);
    EXPECT_EQ(pre.flags, a.flags);
    ExpectNear(pre.p, viaA, 1e-6f);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pre.m[i], a.m[i]);
}

TEST(Matrix, CrossAndDotProducts) {
    const Point3F x{1, 0, 0}, y{0, 1, 0}, v{2, 3, 4};
    Point3F out;
    EXPECT_EQ(Cross3D(&x, &y, &out), 0);
    ExpectNear(out, {0, 0, 1}, 0);
    // By components this is (3*0 - 4*0, 4*1 - 2*0, 2*0 - 3*1) = (0, 4, -3); swapping the operands
    // would flip the signs.
    Cross3D(&v, &x, &out);
    ExpectNear(out, {0, 4, -3}, 0);
    EXPECT_EQ(Dot3D(&v, &v), 29.0f);
    // Only x and y count: 4 + 9 = 13, without the 16 from z.
    EXPECT_EQ(Dot2D(&v, &v), 13.0f);
    f32 s, c;
    const f32 angle = 0.5f;
    SinCos(&angle, &s, &c);
    EXPECT_FLOAT_EQ(s, std::sin(0.5f));
    EXPECT_FLOAT_EQ(c, std::cos(0.5f));
}

TEST(Euler, MatrixFlagsFollowTheAngles) {
    TMat3F m{};
    // All three flags go in so that the result shows which are touched: zero angles clear rotation
    // and scale, while translation and the stored position are kept.
    m.flags = TMat3F::kRotation | TMat3F::kTranslation | TMat3F::kScale;
    m.p = {1, 2, 3};
    const Point3F zero{0, 0, 0};
    SetMatrixFromEuler(&zero, &m);
    EXPECT_EQ(m.flags, u32{TMat3F::kTranslation});
    const TMat3F id = Identity();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], id.m[i]);
    ExpectNear(m.p, {1, 2, 3}, 0);

    // Now scale goes in and rotation comes out, so a nonzero angle sets the rotation flag and
    // translation is not added by itself.
    m.flags = TMat3F::kScale;
    const Point3F zOnly{0, 0, 0.5f};
    SetMatrixFromEuler(&zOnly, &m);
    EXPECT_EQ(m.flags, u32{TMat3F::kRotation});
    const f32 want[9] = {std::cos(0.5f), std::sin(0.5f), 0, -std::sin(0.5f), std::cos(0.5f), 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-7f) << i;

    Point3F angles{9, 9, 9};
    // The entries still hold a half-radian turn, but without the rotation flag the reader must
    // report zero angles. Code that fills m by hand has to set kRotation before asking for angles.
    m.flags = TMat3F::kTranslation;
    GetEulerFromMatrix(&m, &angles);
    ExpectNear(angles, {0, 0, 0}, 0);
}

TEST(Euler, RoundTripAndGimbalLock) {
    struct Case {
        Point3F in;
        Point3F out;
    };
    // Rounded to f32 this is about 4e-8 past a right angle, so its cosine is tiny but not zero in
    // the gimbal cases.
    const f32 halfPi = static_cast<f32>(kPi / 2);
    // In the second row y and z lie beyond 90 degrees and still come back unchanged, so their
    // quadrant is recovered too. In the folded row y = 0.4 and z = 0.3 return as 0 and 0.7.
    const Case cases[] = {
        {{0.3f, -0.5f, 1.2f}, {0.3f, -0.5f, 1.2f}},
        {{-1.0f, 2.5f, -3.0f}, {-1.0f, 2.5f, -3.0f}},
        {{0.0f, 0.7f, 0.0f}, {0.0f, 0.7f, 0.0f}},
        {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -2.0f}},
        // At x = +-90 degrees y and z turn about one axis: y folds into z.
        {{halfPi, 0.4f, 0.3f}, {halfPi, 0.0f, 0.7f}},
        {{-halfPi, 0.0f, 0.3f}, {-halfPi, 0.0f, 0.3f}},
    };
    for (const Case& c : cases) {
        TMat3F m{};
        SetMatrixFromEuler(&c.in, &m);
        Point3F got;
        GetEulerFromMatrix(&m, &got);
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        ExpectNear(got, c.out, 2e-5f);
    }
    // Repeats the folded case to require y to be exactly 0; the loop above would accept anything
    // within 2e-5.
    TMat3F gimbal{};
    const Point3F g{halfPi, 0.4f, 0.3f};
    SetMatrixFromEuler(&g, &gimbal);
    Point3F got;
    GetEulerFromMatrix(&gimbal, &got);
    EXPECT_EQ(got.y, 0.0f);
}

// ---------------------------------------------------------------------------
// Integer and fixed point

TEST(IntegerSigns, SumsThatOverflow32Or64BitsKeepTheirSign) {
    struct Case2 {
        i32 a[2], b[2];
        i32 sign;
    };
    // The sign has two values: zero counts as positive, so 3*4 - 4*3 = 0 expects 1. Callers cannot
    // use it to detect perpendicular vectors.
    const Case2 twos[] = {
        {{65536, 1}, {65536, -1}, 1},    // 2^32 - 1; wraps to -1 in 32 bits
        {{-65536, 1}, {65536, 1}, -1},   // -2^32 + 1; wraps to 1 in 32 bits
        {{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN}, 1},  // 2^63: past a signed 64-bit sum
        {{0, 0}, {5, -5}, 1},
        {{3, -4}, {4, 3}, 1},
        {{1, 0}, {-1, 0}, -1},
    };
    for (const Case2& c : twos) EXPECT_EQ(IntDot2Sign(c.a, c.b), c.sign) << c.a[0] << " " << c.a[1];

    const i32 big[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    const i32 neg[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    // Each product is 2^62, so the sum 3 * 2^62 exceeds a signed 64-bit integer; the next line
    // passes the negative limit in the same way.
    EXPECT_EQ(IntDot3Sign(big, big), 1);
    EXPECT_EQ(IntDot3Sign(big, neg), -1);
    const i32 a[3] = {65536, 65536, 0}, b[3] = {65536, -65536, 7};
    EXPECT_EQ(IntDot3Sign(a, b), 1);  // exactly 0
    // The last argument is added to the dot product, which is 0 here: -1 tips the result to the
    // negative side, while 0 leaves it on the plane, counted as positive.
    EXPECT_EQ(IntPlaneSide(a, b, -1), -1);
    EXPECT_EQ(IntPlaneSide(a, b, 0), 1);
    const i32 p[3] = {65536, 0, 0}, n[3] = {65536, 0, 0};
    // In 32 bits 2^32 would wrap to 0, and adding INT32_MIN would then report the wrong side.
    EXPECT_EQ(IntPlaneSide(p, n, INT32_MIN), 1);  // 2^32 - 2^31
    EXPECT_EQ(IntPlaneSide(big, big, INT32_MIN), 1);
}

TEST(MulDiv, SixtyFourBitProductAndGuardedResults) {
    struct SignedCase {
        i32 a, b, c, want;
    };
    // Columns read a * b / c. The product needs 64 bits: 100000 * 100000 is 10^10, yet the
    // quotient fits again. A quotient out of range is clamped to the nearer limit, and a zero
    // divisor gives 0.
    const SignedCase signedCases[] = {
        {6, 7, 3, 14},
        {-7, 3, 2, -10},  // truncated toward zero
        {100000, 100000, 100000, 100000},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX, 4, 2, INT32_MAX},   // 2^32 - 2 saturates
        {INT32_MIN, 2, 1, INT32_MIN},   // -2^32 saturates
        {INT32_MIN, 1, -1, INT32_MAX},  // 2^31 saturates
        {123, 456, 0, 0},               // zero divisor
        {0, 0, 0, 0},
    };
    for (const SignedCase& c : signedCases) {
        EXPECT_EQ(MulDivSigned(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    }
    struct UnsignedCase {
        u32 a, b, c, want;
    };
    // In the first row the divisor is one more than the largest draw, so 0x7FFFFFFE * 10 /
    // 0x7FFFFFFF falls just short of 10 and truncates to 9.
    const UnsignedCase unsignedCases[] = {
        {0x7FFFFFFEu, 10, 0x7FFFFFFFu, 9},  // a bounded random draw: 0 .. n - 1
        {0, 10, 0x7FFFFFFFu, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 2, 1, 0xFFFFFFFFu},  // saturates
        {5, 5, 0, 0},                      // zero divisor
    };
    for (const UnsignedCase& c : unsignedCases) {
        EXPECT_EQ(MulDivInt(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(FixedCos16, TablePointsAndRounding) {
    struct Case {
        u32 angle;
        i32 want;
    };
    // A full turn is 65536 units, and bits above the low 16 drop out, so 0x10000 and 0xFFFF0000
    // both act as angle 0. Bit 3 rounds to the next of 4096 table steps, each 16 units wide.
    const Case cases[] = {
        {0, 65536},      {16384, 0},      {32768, -65536}, {49152, 0}, {0x10000, 65536}, {0xFFFF0000u, 65536},
        {7, 65536},      // bit 3 clear: no rounding up
        {0xFFF8, 65536}, // -1 step plus the rounding bit is 0
        {8, 4 * static_cast<i32>(std::lround(16384 * std::cos(2 * kPi / 4096)))},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedCos16(c.angle), c.want) << c.angle;
    // Whole table steps agree with 65536 cos to within the table's rounding.
    for (u32 angle : {16u, 1000u * 16u, 4096u, 10000u * 16, 20000u, 30000u * 2, 40000u, 50000u, 61440u, 65520u}) {
        // Clearing the low four bits also clears the rounding bit, so the angle lies exactly on a
        // table entry.
        const u32 step = angle & ~15u;
        const f64 want = 65536.0 * std::cos(2 * kPi * step / 65536.0);
        // Entries are rounded at a scale of 16384 and then multiplied by 4, so an error of up to
        // half a unit grows to 2.
        EXPECT_NEAR(FixedCos16(step), want, 2.0) << step;
    }
    // 16384 * 0.70711 is 11585.24, stored as 11585, and four times that is 46340. Rounding 65536
    // cos 45 degrees directly would give 46341.
    EXPECT_EQ(FixedCos16(8192), 46340);  // 4 x round(16384 cos 45 degrees)
}

// ---------------------------------------------------------------------------
// Geometry tests

TEST(Geometry, PointInTriangleDropsTheLargestNormalComponent) {
    struct Case {
        Point3F a, b, c, normal, p;
        bool inside;
    };
    // The test runs in the two axes left after the drop. In the first row (1, 0, 1) becomes (1,
    // 1), inside since 1 + 1 < 4; in the second, 3 + 3 > 4 puts the point outside. Points on the
    // outline do not count, and neither the winding nor the sign of the normal matters.
    const Case cases[] = {
        // In the xz plane (normal along y).
        {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 1, 0}, {1, 0, 1}, true},
        {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, -1, 0}, {3, 0, 3}, false},
        {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 1, 0}, {2, 0, 0}, false},  // on an edge
        {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 1, 0}, {0, 0, 0}, false},  // on a corner
        // In the yz plane (normal along x), either winding.
        {{5, 0, 0}, {5, 0, 4}, {5, 4, 0}, {1, 0, 0}, {5, 1, 1}, true},
        {{5, 0, 0}, {5, 4, 0}, {5, 0, 4}, {-1, 0, 0}, {5, 1, 1}, true},
        {{5, 0, 0}, {5, 4, 0}, {5, 0, 4}, {-1, 0, 0}, {5, -1, 1}, false},
        // In the xy plane.
        {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}, {0, 0, 1}, {1, 1, 2}, true},
        // A tie between x and y drops z, which flattens this triangle to a line.
        {{0, 0, 0}, {1, -1, 0}, {0, 0, 1}, {1, 1, 0}, {0.2f, -0.2f, 0.5f}, false},
        // A tie between y and z drops z as well.
        {{0, 0, 0}, {4, 0, 0}, {0, 4, -4}, {0, 1, 1}, {1, 1, -1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInTriangle(&c.p, &c.normal, &c.a, &c.b, &c.c), c.inside)
            << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(Geometry, SegmentAgainstBox) {
    const Point3F lo{0, 0, 0}, hi{1, 1, 1};
    struct Case {
        Point3F s, e;
        bool hit;
        f32 t;
    };
    // t is the fraction of the segment at first contact, not a distance: from x = -1 to 2 the face
    // at 0 is met after 1/3. In the row that misses the x face, x = 0 comes at t = 0.25 with y
    // still at -0.5; y reaches 0 at t = 0.5, where x is 0.25.
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, 1.0f / 3},       // through the min x face
        {{2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, true, 1.0f / 3},       // through the max x face
        {{0.5f, 0.5f, 3}, {0.5f, 0.5f, 0.5f}, true, 2.0f / 2.5f},  // ends inside, max z face
        {{0.5f, 0.2f, 0.5f}, {5, 5, 5}, true, 0},                  // starts inside
        {{0, 1, 1}, {9, 9, 9}, true, 0},                           // starts on the boundary
        {{-1, 1, 0.5f}, {1, 1, 0.5f}, true, 0.5f},                 // grazes an edge: boundaries count
        {{-0.25f, -1, 0.5f}, {0.75f, 1, 0.5f}, true, 0.5f},        // misses the x face, enters by y
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, false, 0},                   // passes above
        {{-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, false, 0},         // stops short
    };
    for (const Case& c : cases) {
        f32 t = -1;
        EXPECT_EQ(SegmentIntersectsBox(&c.s, &c.e, &lo, &hi, &t), c.hit) << c.s.x << "," << c.s.y << "," << c.s.z;
        // t is checked on hits alone, so nothing here fixes what it holds after a miss.
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-6f) << c.s.x << "," << c.s.y << "," << c.s.z;
        }
    }
}

TEST(Geometry, SweptSphereGrowsTheBox) {
    const Point3F lo{0, 0, 0}, hi{1, 1, 1};
    const Point3F s{-2, 0.5f, 0.5f}, e{2, 0.5f, 0.5f};
    f32 t = -1;
    EXPECT_TRUE(SweptSphereIntersectsBox(&s, &e, 0.5f, &lo, &hi, &t));
    // The grown box starts at x = -0.5, which is 1.5 along a path of length 4: 1.5 / 4 = 0.375.
    EXPECT_NEAR(t, 0.375f, 1e-6f);
    // At y = 1.3 the path clears the box itself. Radius 0.5 raises the top to 1.5 and hits; radius
    // 0.25 raises it to 1.25 and misses.
    const Point3F s2{-2, 1.3f, 0.5f}, e2{2, 1.3f, 0.5f};
    EXPECT_FALSE(SegmentIntersectsBox(&s2, &e2, &lo, &hi, &t));
    EXPECT_TRUE(SweptSphereIntersectsBox(&s2, &e2, 0.5f, &lo, &hi, &t));
    EXPECT_FALSE(SweptSphereIntersectsBox(&s2, &e2, 0.25f, &lo, &hi, &t));
}

TEST(Geometry, SphereAgainstBoxUsesSquaredSlabDistance) {
    const Point3F lo{0, 0, 0}, hi{1, 1, 1};
    struct Case {
        Point3F centre;
        f32 radiusSquared;
        bool hit;
        f32 distanceSquared;
    };
    // Each axis adds the square of its overshoot: (-1, 3, 0.5) is 1 below in x and 2 above in y,
    // giving 1 + 4 = 5. A hit needs this sum to be strictly less than the squared radius.
    const Case cases[] = {
        {{2, 0.5f, 0.5f}, 1.0f, false, 1.0f},  // touching is not overlapping
        {{2, 0.5f, 0.5f}, 1.01f, true, 1.0f},
        {{0.5f, 0.5f, 0.5f}, 0.001f, true, 0.0f},
        {{2, 2, 2}, 3.5f, true, 3.0f},
        {{-1, 3, 0.5f}, 4.5f, false, 5.0f},
    };
    for (const Case& c : cases) {
        f32 d = -1;
        EXPECT_EQ(SphereIntersectsBox(&c.centre, &lo, c.radiusSquared, &hi, &d), c.hit);
        // The distance is checked for misses as well, so it must be stored whatever the answer. It
        // is squared, like the radius.
        EXPECT_FLOAT_EQ(d, c.distanceSquared);
    }
}

TEST(Geometry, BoxAgainstPlacedBoxTriesFaceAndEdgeAxes) {
    const Point3F centre{0, 0, 0}, half{1, 1, 1};
    const f32 r = static_cast<f32>(std::sqrt(0.5));

    // A cube turned 45 degrees about z: it reaches sqrt(2) along x.
    TMat3F turned = Identity();
    turned.m[0] = r, turned.m[1] = r, turned.m[3] = -r, turned.m[4] = r;
    const Box3F cube{{-1, -1, -1}, {1, 1, 1}};
    turned.p = {2.5f, 0, 0};
    // The half extents along x add up to 1 + 1.414 = 2.414, so 2.5 separates the cubes and 2.3
    // does not. Without the turn the limit would be 2, and 2.3 would be apart.
    EXPECT_FALSE(BoxOverlapsTransformedBox(&centre, &half, &turned, &cube));
    turned.p = {2.3f, 0, 0};
    EXPECT_TRUE(BoxOverlapsTransformedBox(&centre, &half, &turned, &cube));
    // The placed box need not be centred on its own origin.
    const Box3F offset{{3, -1, -1}, {5, 1, 1}};
    TMat3F shift = Identity();
    // The placed box now spans x from -1.5 to 0.5; at -1.9 it spans 1.1 to 3.1 and clears the face
    // at 1. Treating it as centred on its own origin would reverse both answers.
    shift.p = {-4.5f, 0, 0};
    EXPECT_TRUE(BoxOverlapsTransformedBox(&centre, &half, &shift, &offset));
    shift.p = {-1.9f, 0, 0};
    EXPECT_FALSE(BoxOverlapsTransformedBox(&centre, &half, &shift, &offset));

    // A thin rod along (1, -1, 0), turned about its own axis, passing by the
    // cube's vertical edge at (1, 1): only the edge-edge axis (1, 1, 0)
    // separates them.
    TMat3F rod{};
    rod.flags = TMat3F::kRotation | TMat3F::kTranslation;
    // The rows are the rod's own axes in world space, the long one first, following the row-vector
    // convention.
    const f32 rodAxes[9] = {r, -r, 0, 0.5f, 0.5f, r, -0.5f, -0.5f, r};
    std::memcpy(rod.m, rodAxes, sizeof rodAxes);
    const Box3F thin{{-5, -0.01f, -0.01f}, {5, 0.01f, 0.01f}};
    // Along the unit diagonal the cube reaches 1.414 and the rod adds about 0.014. A centre at
    // (1.05, 1.05) lies 1.485 out and is clear; (0.95, 0.95) lies 1.344 out and overlaps.
    rod.p = {1.05f, 1.05f, 0};
    EXPECT_FALSE(BoxOverlapsTransformedBox(&centre, &half, &rod, &thin));
    rod.p = {0.95f, 0.95f, 0};
    EXPECT_TRUE(BoxOverlapsTransformedBox(&centre, &half, &rod, &thin));
}

// ---------------------------------------------------------------------------
// Bits and memory

TEST(Bits, CountAndLowestIndex) {
    struct Case {
        u32 value;
        i32 count, lowest;
    };
    // Zero reports lowest index 0, just as a value with bit 0 set does, so callers must tell zero
    // apart themselves.
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 0}, {0xF0F0, 8, 4}, {8, 1, 3}, {0x80000000u, 1, 31}, {0xFFFFFFFFu, 32, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountBits(c.value), c.count) << std::hex << c.value;
        EXPECT_EQ(LowestBitIndex(c.value), c.lowest) << std::hex << c.value;
    }
}

TEST(Bits, FlipRowsSwapsFromTheOutsideIn) {
    for (u32 rows : {1u, 2u, 3u, 4u, 5u}) {
        const u32 rowBytes = 8;
        u8 image[5 * 8];
        // Each byte holds its own index, so a misplaced byte reveals where it came from.
        for (u32 i = 0; i < rows * rowBytes; ++i) image[i] = static_cast<u8>(i);
        // The second argument points at the start of the last row, not past the end. With one row
        // both pointers coincide, and with an odd count the middle row stays put.
        FlipRowsVertically(image, image + (rows - 1) * rowBytes, rowBytes);
        for (u32 row = 0; row < rows; ++row) {
            for (u32 k = 0; k < rowBytes; ++k) {
                // With three rows, byte 2 of the top row must hold 2 * 8 + 2 = 18.
                EXPECT_EQ(image[row * rowBytes + k], (rows - 1 - row) * rowBytes + k) << rows << " rows";
            }
        }
    }
    u8 two[2] = {1, 2};
    // With a row size of 0 the two pointers would not move towards each other, so this case must
    // stop without relying on them meeting.
    FlipRowsVertically(two, two + 1, 0);  // an empty row ends at once
    EXPECT_EQ(two[0], 1);
}

TEST(Bits, SetFirstAndThirdLeavesTheMiddleWord) {
    u32 record[3] = {1, 2, 3};
    SetFirstAndThird(record, 10, 30);
    EXPECT_EQ(record[0], 10u);
    EXPECT_EQ(record[1], 2u);
    EXPECT_EQ(record[2], 30u);
}
