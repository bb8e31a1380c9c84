// Tests of quaternion interpolation, quaternion-to-matrix conversion, packed
// keys and the byte-pair packer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine3d/quatkeys.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;

// The unit quaternion of a turn of `degrees` about `axis` (any length).
QuatF AxisAngle(Point3F axis, f64 degrees) {
    // The axis is scaled to unit length here, so it may have any length except zero, which would
    // divide by zero.
    const f64 len = std::sqrt(static_cast<f64>(axis.x) * axis.x + static_cast<f64>(axis.y) * axis.y +
                              static_cast<f64>(axis.z) * axis.z);
    // Dividing by 360 rather than 180 halves the angle as it turns degrees into radians: 90
    // degrees becomes pi / 4, so a quarter turn about z has z = w = 0.7071.
    const f64 half = degrees * kPi / 360.0;
    const f64 s = std::sin(half) / len;
    return QuatF{static_cast<f32>(axis.x * s), static_cast<f32>(axis.y * s), static_cast<f32>(axis.z * s),
                 static_cast<f32>(std::cos(half))};
}

// Negating all four components leaves the rotation unchanged; the tests use it to check that signs
// are dealt with.
QuatF Neg(const QuatF& q) {
    return QuatF{-q.x, -q.y, -q.z, -q.w};
}

// The rotation matrix of the same turn by Rodrigues' formula, row by row,
// for column vectors: an oracle that owes nothing to quaternions.
std::vector<f32> Rodrigues(Point3F axis, f64 degrees) {
    const f64 len = std::sqrt(static_cast<f64>(axis.x) * axis.x + static_cast<f64>(axis.y) * axis.y +
                              static_cast<f64>(axis.z) * axis.z);
    const f64 k[3] = {axis.x / len, axis.y / len, axis.z / len};
    const f64 a = degrees * kPi / 180.0;
    const f64 c = std::cos(a), s = std::sin(a);
    // The matrix that takes v to the cross product of k and v, with k the unit axis.
    const f64 cross[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
    std::vector<f32> r(9);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // cos * I + sin * K + (1 - cos) * k * kT. For 90 degrees about z, cos is 0 and sin is
            // 1, which gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
            r[3 * i + j] = static_cast<f32>((i == j ? c : 0.0) + s * cross[i][j] + (1 - c) * k[i] * k[j]);
        }
    }
    return r;
}

// Compares components, not rotations: q and -q count as different, so a result with the wrong sign
// fails.
void ExpectQuatNear(const QuatF& got, const QuatF& want, f32 tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
    EXPECT_NEAR(got.w, want.w, tol) << what;
}

void ExpectQuatEq(const QuatF& got, const QuatF& want, const std::string& what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
    EXPECT_EQ(got.w, want.w) << what;
}

// A straight blend that is deliberately not normalised, to match what Slerp gives for nearly equal
// inputs.
QuatF Lerp(const QuatF& a, const QuatF& b, f32 t) {
    return QuatF{a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t,
                 a.w * (1 - t) + b.w * t};
}

constexpr Point3F kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

}  // namespace

// ---------------------------------------------------------------------------
// Slerp

TEST(QuatSlerp, FollowsTheShorterArcAtTheRightAngle) {
    const Point3F odd{1, -2, 0.5f};
    struct Case {
        const char* name;
        QuatF a, b;
        f32 t;
        QuatF want;
    };
    // Each expected angle is the start plus t times the shorter difference: from -20 to 80 at 0.7
    // gives -20 + 70 = 50. For 0 to 190 the shorter way is -170, so half way is -85.
    const Case cases[] = {
        {"quarter turn, half way", AxisAngle(kZ, 0), AxisAngle(kZ, 90), 0.5f, AxisAngle(kZ, 45)},
        {"quarter turn, a quarter of the way", AxisAngle(kZ, 0), AxisAngle(kZ, 90), 0.25f, AxisAngle(kZ, 22.5)},
        {"30 to 150 degrees about x", AxisAngle(kX, 30), AxisAngle(kX, 150), 0.5f, AxisAngle(kX, 90)},
        {"odd axis, 0.7 of the way", AxisAngle(odd, -20), AxisAngle(odd, 80), 0.7f, AxisAngle(odd, 50)},
        // b stored with its sign flipped is the same rotation: no detour.
        {"negated end", AxisAngle(kZ, 0), Neg(AxisAngle(kZ, 90)), 0.5f, AxisAngle(kZ, 45)},
        // 190 degrees one way is 170 the other: the result turns backwards.
        {"past half a turn", AxisAngle(kY, 0), AxisAngle(kY, 190), 0.5f, AxisAngle(kY, -85)},
        {"just under half a turn", AxisAngle(kY, 0), AxisAngle(kY, 170), 0.5f, AxisAngle(kY, 85)},
    };
    for (const Case& c : cases) {
        QuatF r{};
        r.Slerp(c.a, c.b, c.t);
        ExpectQuatNear(r, c.want, 2e-6f, c.name);
    }
}

TEST(QuatSlerp, AQuaternionAndItsNegativeBlendWithoutASpin) {
    const QuatF q = AxisAngle(Point3F{1, 2, 3}, 40);
    // The dot product of q and -q is -1. Unless one of them is flipped, the two cancel at t = 0.5;
    // with the flip the result stays at q for every t, even at t = 1, where the second input is
    // -q.
    for (const f32 t : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
        QuatF r{};
        r.Slerp(q, Neg(q), t);
        ExpectQuatNear(r, q, 1e-6f, "t = " + std::to_string(t));
    }
}

TEST(QuatSlerp, EndPointsAreExact) {
    struct Case {
        const char* name;
        QuatF a, b;
        // The result stays on the side of a, so when the dot product of a and b is negative the
        // end point is -b: the same rotation, with its signs flipped.
        f32 sign;  // what b is multiplied by at t = 1
    };
    const Case cases[] = {
        {"far apart", AxisAngle(kX, 10), AxisAngle(Point3F{0, 1, 1}, 120), 1},
        {"opposite signs", AxisAngle(kZ, 10), Neg(AxisAngle(kZ, 100)), -1},
        {"nearly equal", AxisAngle(kZ, 10), AxisAngle(kZ, 10.1), 1},
        {"not unit length", QuatF{0.2f, 0.1f, -0.3f, 0.5f}, QuatF{0.4f, -0.6f, 0.1f, 0.2f}, 1},
    };
    for (const Case& c : cases) {
        QuatF r{};
        // The return value is compared directly, so Slerp must also return the result it stored.
        ExpectQuatEq(r.Slerp(c.a, c.b, 0.0f), c.a, std::string(c.name) + " at 0");
        const QuatF b{c.b.x * c.sign, c.b.y * c.sign, c.b.z * c.sign, c.b.w * c.sign};
        ExpectQuatEq(r.Slerp(c.a, c.b, 1.0f), b, std::string(c.name) + " at 1");
    }
}

TEST(QuatSlerp, NearlyEqualInputsBlendLinearlyAndStayFinite) {
    const QuatF a = AxisAngle(Point3F{1, 1, 0}, 30);
    // 1 - a.b from well inside the linear range to just past its edge, and
    // equal inputs whose dot product may round to a little above 1.
    for (const f64 apartDegrees : {0.0, 1e-4, 0.05, 0.5, 0.6, 0.8}) {
        const QuatF b = AxisAngle(Point3F{1, 1, 0}, 30 + apartDegrees);
        for (const f32 t : {0.25f, 0.5f, 0.9f}) {
            QuatF r{};
            r.Slerp(a, b, t);
            const std::string what = std::to_string(apartDegrees) + " degrees apart, t = " + std::to_string(t);
            // As the inputs meet, the sine of the angle between them goes to zero, and dividing by
            // it would give NaN or infinity. The assertion stops the test before such values reach
            // the comparison.
            ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w))
                << what;
            // Either branch agrees with a straight blend this close.
            ExpectQuatNear(r, Lerp(a, b, t), 2e-5f, what);
        }
    }
    // Inside the threshold the result is the blend itself, unnormalised.
    const QuatF b = AxisAngle(Point3F{1, 1, 0}, 30.3);
    QuatF r{};
    r.Slerp(a, b, 0.5f);
    const QuatF lerp = Lerp(a, b, 0.5f);
    ExpectQuatNear(r, lerp, 1e-7f, "linear branch");
    // The quaternions are half of 0.3 degrees apart, so the middle of the chord between them has a
    // squared length of about 1 - 1.7e-6. A normalised result would be 1 within rounding and fail
    // this check.
    EXPECT_LT(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f - 1e-6f);
}

TEST(QuatSlerp, OutputMayBeAnInput) {
    const QuatF a = AxisAngle(kX, 20);
    const QuatF b = AxisAngle(Point3F{0, 1, 1}, 70);
    QuatF want{};
    // The reference result comes from a call whose output is separate from both inputs. The
    // aliased calls must match it exactly, which fails if a component is overwritten before its
    // last use.
    want.Slerp(a, b, 0.4f);
    QuatF first = a;
    first.Slerp(first, b, 0.4f);
    ExpectQuatEq(first, want, "this is a");
    QuatF second = b;
    second.Slerp(a, second, 0.4f);
    ExpectQuatEq(second, want, "this is b");
}

// ---------------------------------------------------------------------------
// ToMatrix

TEST(QuatToMatrix, KnownTurnsGiveTheirRotations) {
    const f32 h = static_cast<f32>(std::sqrt(0.5));
    struct Case {
        const char* name;
        QuatF q;
        std::vector<f32> rows;
        bool rotation;  // the rotation flag afterwards
    };
    // The matrices are for column vectors, listed row by row. The unnormalised case can be
    // followed by hand: z = w = 1 gives 1 - 2zz = -1 on the diagonal and 2zw = 2 beside it. For
    // the last two, 9e-7 squared is 8.1e-13, below the limit, while 2e-6 squared is 4e-12, above
    // it.
    const Case cases[] = {
        {"no turn", QuatF{0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"quarter about x", QuatF{h, 0, 0, h}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, true},
        {"quarter about y", QuatF{0, h, 0, h}, {0, 0, 1, 0, 1, 0, -1, 0, 0}, true},
        {"quarter about z", QuatF{0, 0, h, h}, {0, -1, 0, 1, 0, 0, 0, 0, 1}, true},
        {"half about x", QuatF{1, 0, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}, true},
        {"third about (1,1,1)", QuatF{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, true},
        {"37 degrees, odd axis", AxisAngle(Point3F{1, -2, 0.5f}, 37), Rodrigues(Point3F{1, -2, 0.5f}, 37), true},
        {"-120 degrees, odd axis", AxisAngle(Point3F{-3, 1, 2}, -120), Rodrigues(Point3F{-3, 1, 2}, -120), true},
        // Taken as it is: a quaternion of length sqrt(2) is not normalised.
        {"unnormalised quarter about z", QuatF{0, 0, 1, 1}, {-1, -2, 0, 2, -1, 0, 0, 0, 1}, true},
        // Only x, y and z decide the identity, each squared below 1e-12.
        {"tiny x, any w", QuatF{9e-7f, 0, -9e-7f, 0.3f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"x just large enough", QuatF{2e-6f, 0, 0, 1}, {1, 0, 0, 0, 1, -4e-6f, 0, 4e-6f, 1}, true},
    };
    for (const Case& c : cases) {
        TMat3F m{};
        // Every flag named here starts set, together with a bit the conversion has no business
        // with, so the check below can tell cleared bits from kept ones.
        m.flags = TMat3F::kTranslation | TMat3F::kScale | TMat3F::kRotation | 0x100;
        m.p = Point3F{7, 8, 9};
        // No expected element is near 55, so one that ToMatrix leaves unwritten, even in the
        // identity case, shows up.
        std::fill(std::begin(m.m), std::end(m.m), 55.0f);
        EXPECT_EQ(c.q.ToMatrix(&m), &m) << c.name;
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(m.m[i], c.rows[i], 1e-6f) << c.name << " element " << i;
        }
        // Scale is cleared in each case and rotation stays only for a real turn. The translation
        // flag, the extra bit and the position itself must come through unchanged.
        const u32 want = TMat3F::kTranslation | 0x100 | (c.rotation ? TMat3F::kRotation : 0u);
        EXPECT_EQ(m.flags, want) << c.name;
        EXPECT_EQ(m.p.x, 7.0f) << c.name;
        EXPECT_EQ(m.p.z, 9.0f) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Packed keys

TEST(QuatKeys, FullScaleComponentsUnpackToExactlyOne) {
    // The divisor is 32767, not 32768, so that both +1 and -1 can be stored exactly. The price is
    // that -32768 unpacks to slightly below -1.
    const QuatKey key{32767, -32767, 0, -32768, {0, 0, 0}};
    const QuatF q = UnpackQuat(key);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, -1.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_LT(q.w, -1.0f);  // -32768 / 32767
    EXPECT_NEAR(q.w, -1.0000305f, 1e-7f);
}

TEST(QuatKeys, EveryPackedValueSurvivesARoundTrip) {
    // -32768 is left out because packing clamps to -32767, so that one value does not come back as
    // itself.
    for (i32 v = -32767; v <= 32767; ++v) {
        const i16 s = static_cast<i16>(v);
        const QuatKey key{s, s, s, s, {0, 0, 0}};
        // Starts at 1 so that a component PackQuat fails to write is noticed.
        QuatKey back{1, 1, 1, 1, {0, 0, 0}};
        PackQuat(UnpackQuat(key), &back);
        ASSERT_EQ(back.x, s);
        ASSERT_EQ(back.w, s);
    }
}

TEST(QuatKeys, PackingRoundsToNearestAndClamps) {
    struct Case {
        f32 value;
        i16 packed;
    };
    // The value is scaled by 32767, rounded and clamped, so -1.0000305, which is what -32768
    // unpacks to, packs as -32767. NaN needs its own answer because converting it to an integer is
    // undefined in C++.
    const Case cases[] = {
        {1.0f, 32767},          {-1.0f, -32767},           {0.0f, 0},
        {0.5f, 16384},          {-0.5f, -16384},  // 16383.5 rounds away from zero
        {1.4f / 32767, 1},      {1.6f / 32767, 2},         {-1.6f / 32767, -2},
        {1.5f, 32767},          {-7.0f, -32767},           {-1.0000305f, -32767},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        QuatKey key{};
        key.translation = Point3F{1, 2, 3};
        // The value goes into the first and last components, and the translation set above must
        // survive the packing.
        PackQuat(QuatF{c.value, 0, 0, c.value}, &key);
        EXPECT_EQ(key.x, c.packed) << c.value;
        EXPECT_EQ(key.w, c.packed) << c.value;
        EXPECT_EQ(key.translation.y, 2.0f);
    }
    const QuatF q = AxisAngle(Point3F{3, -1, 2}, 123);
    QuatKey key{};
    PackQuat(q, &key);
    // Rounding to nearest loses at most half a step, 0.5 / 32767 or about 1.5e-5; the small extra
    // allows for f32 rounding.
    ExpectQuatNear(UnpackQuat(key), q, 0.5f / 32767 + 1e-7f, "round trip of a unit quaternion");
}

TEST(QuatKeys, InterpolateKeysBlendsRotationAndTranslation) {
    QuatKey a{};
    PackQuat(AxisAngle(kZ, 0), &a);
    a.translation = Point3F{0, 4, -2};
    QuatKey b{};
    PackQuat(AxisAngle(kZ, 90), &b);
    b.translation = Point3F{10, -4, 2};
    // The same rotation as b with the opposite sign. Negating packed components cannot overflow
    // because PackQuat never stores -32768.
    QuatKey bNegated{static_cast<i16>(-b.x), static_cast<i16>(-b.y), static_cast<i16>(-b.z),
                     static_cast<i16>(-b.w), b.translation};
    struct Case {
        const char* name;
        const QuatKey* b;
        f32 t;
        f64 degrees;
        Point3F p;
    };
    const Case cases[] = {
        {"start", &b, 0.0f, 0, {0, 4, -2}},
        {"half way", &b, 0.5f, 45, {5, 0, 0}},
        {"three quarters", &b, 0.75f, 67.5, {7.5f, -2, 1}},
        {"end", &b, 1.0f, 90, {10, -4, 2}},
        {"half way to the negated key", &bNegated, 0.5f, 45, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        TMat3F m{};
        // Starts with only the scale flag, so the result shows that InterpolateKeys drops it and
        // sets the translation flag itself.
        m.flags = TMat3F::kScale;
        EXPECT_EQ(InterpolateKeys(a, *c.b, &m, c.t), &m);
        const std::vector<f32> want = Rodrigues(kZ, c.degrees);
        for (int i = 0; i < 9; ++i) {
            // Wider than the translation's tolerance because the rotation went through 16-bit
            // packing, while the translation is kept as floats.
            EXPECT_NEAR(m.m[i], want[i], 1e-4f) << c.name << " element " << i;
        }
        EXPECT_NEAR(m.p.x, c.p.x, 1e-6f) << c.name;
        EXPECT_NEAR(m.p.y, c.p.y, 1e-6f) << c.name;
        EXPECT_NEAR(m.p.z, c.p.z, 1e-6f) << c.name;
        // At 0 degrees the rotation is the identity, and ToMatrix leaves the rotation flag clear
        // for that.
        const u32 rotation = c.degrees == 0 ? 0u : TMat3F::kRotation;
        EXPECT_EQ(m.flags, TMat3F::kTranslation | rotation) << c.name;
    }
}

// ---------------------------------------------------------------------------
// PackBytePairs

TEST(PackBytePairs, PacksFourRowsToAWordAndSkipsBetweenRows) {
    // 8 source rows of 4 bytes (stride 6, two bytes of padding): byte (row r,
    // column c) = 16 r + c.
    constexpr i32 kStride = 6;
    // Each byte's value names its place, padding included: 0x31 is row 3, column 1. The expected
    // words can be read straight off the grid.
    u8 source[8 * kStride];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < kStride; ++c) {
            source[r * kStride + c] = static_cast<u8>(16 * r + c);
        }
    }
    constexpr u32 kUntouched = 0xEEEEEEEEu;
    // Back up 8 rows and one column to the right: down the next column.
    constexpr i32 kNextColumn = 1 - 8 * kStride;
    // A word takes one byte from each of four successive source rows, the first in its lowest
    // byte. A count of 2 gives two words per output row, while 0 and 1 both give one.
    struct Case {
        const char* name;
        int startRow;
        u32 count, rows;
        // Both skips are in bytes and are added after each output row, from where that row ended.
        // Two words read 8 source rows, or 48 bytes, so a source skip of 1 - 48 lands at the top
        // of the next column. In the upwards case, one word from row 4 ends at row 8, and -48 goes
        // back to row 0.
        i32 sourceSkip, destSkip;
        std::vector<u32> want;
    };
    const Case cases[] = {
        {"one column", 0, 2, 1, 0, 0, {0x30201000, 0x70605040, kUntouched}},
        {"two columns", 0, 2, 2, kNextColumn, 0, {0x30201000, 0x70605040, 0x31211101, 0x71615141, kUntouched}},
        {"a count of 0 writes one word a row", 0, 0, 2, 1 - 4 * kStride, 0, {0x30201000, 0x31211101, kUntouched}},
        {"a count of 1 alike", 0, 1, 2, 1 - 4 * kStride, 0, {0x30201000, 0x31211101, kUntouched}},
        {"destination gap", 0, 1, 3, 2 - 4 * kStride, 4,
         {0x30201000, kUntouched, 0x32221202, kUntouched, 0x34241404, kUntouched}},
        {"upwards", 4, 1, 2, -8 * kStride, 0, {0x70605040, 0x30201000, kUntouched}},
    };
    for (const Case& c : cases) {
        // Sized to the expected words and filled with the marker. The last expected word is the
        // marker itself, so a write past the end, or into a destination gap, is caught.
        std::vector<u32> words(c.want.size(), kUntouched);
        std::vector<u8> dest(words.size() * 4);
        std::memcpy(dest.data(), words.data(), dest.size());
        PackBytePairs(&source[c.startRow * kStride], kStride, dest.data(), c.count, c.rows, c.sourceSkip,
                      c.destSkip);
        for (size_t i = 0; i < words.size(); ++i) {
            // Put together byte by byte, lowest first, so the check is on the order of bytes in
            // memory and does not depend on the host's byte order.
            const u32 got = static_cast<u32>(dest[4 * i]) | static_cast<u32>(dest[4 * i + 1]) << 8 |
                            static_cast<u32>(dest[4 * i + 2]) << 16 | static_cast<u32>(dest[4 * i + 3]) << 24;
            EXPECT_EQ(got, c.want[i]) << c.name << " word " << i;
        }
    }
}
