/*
 * Converts floats to 32-bit integers, carries row vectors through transforms and answers overlap
 * questions, mostly in f64 with the results narrowed to f32 at the end. The changeable shared
 * state is the rounding setting: TruncateToInt writes it, and ConvertToInt, ConvertToIntOut and
 * FloatToFixed read it, so a call to the first changes what the others give later. The matrix
 * products rest on TransformPoint and Multiply3x3, which finish their sums before storing so that
 * outputs may alias inputs. The swept-sphere test is the segment test run on an enlarged box.
 */
#include "core/mathlib.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The constant initialiser makes the setting usable by conversions that run during static
// construction. Relaxed order is enough because the value guards no other data.
std::atomic<ConversionRounding> g_rounding{ConversionRounding::Nearest};

constexpr f64 kPi = 3.14159265358979323846;

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3 with a
// fraction of 0.5, gives -2.
f64 RoundNearestEven(f64 v) {
    const f64 below = std::floor(v);
    const f64 frac = v - below;
    if (frac > 0.5) return below + 1.0;
    if (frac < 0.5) return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// Converts as the machine's integer store does: in the given rounding, and a
// value that is not a number or out of range gives 0x80000000.
i32 Convert(f64 v, ConversionRounding mode) {
    if (!std::isfinite(v)) return INT32_MIN;
    f64 r;
    switch (mode) {
        case ConversionRounding::TowardZero: r = std::trunc(v); break;
        case ConversionRounding::Down: r = std::floor(v); break;
        default: r = RoundNearestEven(v); break;
    }
    // The range is checked after rounding, so 2147483647.4 rounded to nearest still fits, while
    // 2147483647.5 becomes 2147483648 and gives INT32_MIN. The check must precede the cast, which
    // is undefined for a value out of range.
    if (r < -2147483648.0 || r > 2147483647.0) return INT32_MIN;
    return static_cast<i32>(r);
}

// Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer cast
// would.
f32 BitsToFloat(u32 bits) {
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

u32 FloatToBits(f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A quarter turn of cosine in 1024 steps, scaled to 16384 and built on the first call. The extra
// entry, number 1024, holds cos 90 degrees = 0, so an index mirrored about the quarter turn can
// land on it. No entry is negative, which is why u16 is enough.
const std::array<u16, 1025>& CosTable16() {
    static const std::array<u16, 1025> table = [] {
        std::array<u16, 1025> t{};
        for (i32 i = 0; i <= 1024; ++i) {
            t[i] = static_cast<u16>(std::lround(16384.0 * std::cos(2.0 * kPi * i / 4096.0)));
        }
        return t;
    }();
    return table;
}

f64 Get(const Point3F& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

// ---------------------------------------------------------------------------
// Conversions

void SetConversionRounding(ConversionRounding mode) { g_rounding.store(mode, std::memory_order_relaxed); }

ConversionRounding GetConversionRounding() { return g_rounding.load(std::memory_order_relaxed); }

// The mode is passed to Convert directly, so another thread changing the setting in between cannot
// alter this result. Afterwards ConvertToInt(2.7f) gives 2, not 3, until the setting is changed
// again.
i32 TruncateToInt(f64 value) {
    SetConversionRounding(ConversionRounding::TowardZero);
    return Convert(value, ConversionRounding::TowardZero);
}

i32 ConvertToInt(f32 value) { return Convert(value, GetConversionRounding()); }

void ConvertToIntOut(f32 value, i32* out) { *out = Convert(value, GetConversionRounding()); }

// 1.5 gives 98304. Values of 32768 and above do not fit and give 0x80000000. The product is formed
// in f64, where scaling by a power of two loses no bits before the rounding.
f32 FloatToFixed(const f32* x, i32* out) {
    *out = Convert(65536.0 * static_cast<f64>(*x), GetConversionRounding());
    return *x;
}

// ---------------------------------------------------------------------------
// Vectors and matrices

f64 VectorLength(const Point3F* v) {
    const f64 x = v->x, y = v->y, z = v->z;
    return std::sqrt(x * x + y * y + z * z);
}

// Halves the exponent by shifting the float's bits and adds back half the exponent bias. A squared
// length of 4 (0x40800000) becomes 0x40000000, exactly 2; a squared length of 2 gives 1.5 instead
// of 1.414, about 6% high, which is the worst case for normal values. A zero vector gives a tiny
// positive number, not 0.
f32 VectorLengthFast(const Point3F* v) {
    const f64 x = v->x, y = v->y, z = v->z;
    const f32 s = static_cast<f32>(x * x + y * y + z * z);
    return BitsToFloat((FloatToBits(s) >> 1) + 0x1FC00000u);
}

f32 Dot2D(const Point3F* a, const Point3F* b) {
    return static_cast<f32>(static_cast<f64>(a->x) * b->x + static_cast<f64>(a->y) * b->y);
}

f32 Dot3D(const Point3F* a, const Point3F* b) {
    return static_cast<f32>(static_cast<f64>(a->x) * b->x + static_cast<f64>(a->y) * b->y +
                            static_cast<f64>(a->z) * b->z);
}

// The inputs are copied to locals first because out may be a or b. The result is 0 for every
// input.
i32 Cross3D(const Point3F* a, const Point3F* b, Point3F* out) {
    const f64 ax = a->x, ay = a->y, az = a->z;
    const f64 bx = b->x, by = b->y, bz = b->z;
    out->x = static_cast<f32>(ay * bz - az * by);
    out->y = static_cast<f32>(az * bx - ax * bz);
    out->z = static_cast<f32>(ax * by - ay * bx);
    return 0;
}

// Uses only the 3x3 part, so it suits directions and normals; TransformPoint adds the translation
// for positions.
void RotateVector(const Point3F* v, const TMat3F* m, Point3F* out) {
    const f64 x = v->x, y = v->y, z = v->z;
    const f32* r = m->m;
    const Point3F result{static_cast<f32>(x * r[0] + y * r[3] + z * r[6]),
                         static_cast<f32>(x * r[1] + y * r[4] + z * r[7]),
                         static_cast<f32>(x * r[2] + y * r[5] + z * r[8])};
    *out = result;
}

Point3F* TransformPoint(const Point3F* v, const TMat3F* m, Point3F* out) {
    const f64 x = v->x, y = v->y, z = v->z;
    const f32* r = m->m;
    const Point3F result{static_cast<f32>(x * r[0] + y * r[3] + z * r[6] + m->p.x),
                         static_cast<f32>(x * r[1] + y * r[4] + z * r[7] + m->p.y),
                         static_cast<f32>(x * r[2] + y * r[5] + z * r[8] + m->p.z)};
    *out = result;
    return out;
}

namespace {

// Row i of the product is row i of a carried through b, which for row vectors means a is applied
// first. The sums collect in r because out may be the same array as a or b.
void Multiply3x3(const f32* a, const f32* b, f32* out) {
    f32 r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] = static_cast<f32>(static_cast<f64>(a[3 * i]) * b[j] +
                                            static_cast<f64>(a[3 * i + 1]) * b[3 + j] +
                                            static_cast<f64>(a[3 * i + 2]) * b[6 + j]);
        }
    }
    std::memcpy(out, r, sizeof r);
}

}  // namespace

// Since (v x A + pa) x B + pb = v x AB + (pa x B + pb), the new translation is a's translation
// carried through b. It and the flags are taken before out is written, because out may be a or b.
TMat3F* MultiplyMatrix(const TMat3F* a, const TMat3F* b, TMat3F* out) {
    Point3F p;
    TransformPoint(&a->p, b, &p);
    const u32 flags = a->flags | b->flags;
    Multiply3x3(a->m, b->m, out->m);
    out->p = p;
    out->flags = flags;
    return out;
}

TMat3F* MultiplyRotation(const TMat3F* a, const TMat3F* b, TMat3F* out) {
    // The mask 5 is kRotation | kScale. The translation bit is dropped because no translation is
    // computed here.
    const u32 flags = (a->flags | b->flags) & 5u;
    Multiply3x3(a->m, b->m, out->m);
    out->flags = flags;
    return out;
}

// The result moves a point by v first and then applies m: (u + v) x M + p = u x M + (v x M + p).
// The new translation is worked out before the copy, since v may point into out.
TMat3F* PreTranslateMatrix(const Point3F* v, const TMat3F* m, TMat3F* out) {
    Point3F p;
    TransformPoint(v, m, &p);
    *out = *m;
    out->p = p;
    return out;
}

// Angles are in radians. The rotations apply about y first, then x, then z, each to a row vector;
// GetEulerFromMatrix depends on this order. The translation and its flag are left alone.
TMat3F* SetMatrixFromEuler(const Point3F* angles, TMat3F* m) {
    const f64 x = angles->x, y = angles->y, z = angles->z;
    f32* r = m->m;
    if (angles->x == 0.0f && angles->y == 0.0f && angles->z == 0.0f) {
        const f32 identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(r, identity, sizeof identity);
        // A clear rotation bit marks the 3x3 part as identity, and GetEulerFromMatrix then answers
        // zero without reading the matrix.
        m->flags &= ~(TMat3F::kRotation | TMat3F::kScale);
        return m;
    }
    const f64 sz = std::sin(z), cz = std::cos(z);
    // With x and y zero the general formulas reduce to this, so two sines and two cosines are
    // saved. For z = pi/2 the x axis (row 0) goes to (0, 1, 0), up to rounding.
    if (angles->x == 0.0f && angles->y == 0.0f) {
        const f32 rows[9] = {static_cast<f32>(cz), static_cast<f32>(sz), 0, static_cast<f32>(-sz),
                             static_cast<f32>(cz), 0, 0, 0, 1};
        std::memcpy(r, rows, sizeof rows);
    } else {
        const f64 sx = std::sin(x), cx = std::cos(x);
        const f64 sy = std::sin(y), cy = std::cos(y);
        r[0] = static_cast<f32>(cy * cz - sx * sy * sz);
        r[1] = static_cast<f32>(cy * sz + sx * sy * cz);
        r[2] = static_cast<f32>(-cx * sy);
        r[3] = static_cast<f32>(-cx * sz);
        r[4] = static_cast<f32>(cx * cz);
        // This element is the sine of x alone, which is what lets the inverse start from it.
        r[5] = static_cast<f32>(sx);
        r[6] = static_cast<f32>(sy * cz + sx * cy * sz);
        r[7] = static_cast<f32>(sy * sz - sx * cy * cz);
        r[8] = static_cast<f32>(cx * cy);
    }
    m->flags = (m->flags | TMat3F::kRotation) & ~static_cast<u32>(TMat3F::kScale);
    return m;
}

// Undoes SetMatrixFromEuler, with x in -pi/2 .. pi/2. Scale is not divided out, so the rows must
// have unit length for the angles to be right.
void GetEulerFromMatrix(const TMat3F* m, Point3F* angles) {
    if (!(m->flags & TMat3F::kRotation)) {
        *angles = Point3F{0, 0, 0};
        return;
    }
    const f32* r = m->m;
    const f64 m5 = r[5];
    const f64 x = std::asin(m5);
    f64 y, z;
    // Away from x = +-pi/2 the common factor cos x cancels in both atan2 calls. The squared test
    // against 1e-12 means r[5] lies at least 1e-6 from 1 and from -1.
    if ((m5 - 1.0) * (m5 - 1.0) >= 1e-12 && (m5 + 1.0) * (m5 + 1.0) >= 1e-12) {
        y = std::atan2(-static_cast<f64>(r[2]), static_cast<f64>(r[8]));
        z = std::atan2(-static_cast<f64>(r[3]), static_cast<f64>(r[4]));
    } else {
        // Here cos x is nearly zero, and y and z turn about the same axis, so only their
        // combination can be recovered. It all goes into z: angles (pi/2, 0.3, 0.2) come back as
        // (pi/2, 0, 0.5).
        y = 0.0;
        z = std::atan2(static_cast<f64>(r[1]), static_cast<f64>(r[0]));
    }
    *angles = Point3F{static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(z)};
}

void SinCos(const f32* angle, f32* sinOut, f32* cosOut) {
    // Copied first, so either output may be the angle itself.
    const f64 a = *angle;
    *sinOut = static_cast<f32>(std::sin(a));
    *cosOut = static_cast<f32>(std::cos(a));
}

// ---------------------------------------------------------------------------
// Integer and fixed point

// The sums are exact: two or three products of 32-bit numbers can exceed the
// range of a 64-bit integer (INT32_MIN squared is 2^62).
i32 IntDot2Sign(const i32 a[2], const i32 b[2]) {
    // The first product is widened so that the addition happens in 128 bits: two products of 2^62
    // sum to 2^63, one more than a 64-bit signed integer holds.
    const __int128 s = static_cast<__int128>(static_cast<i64>(a[0]) * b[0]) + static_cast<i64>(a[1]) * b[1];
    return s >= 0 ? 1 : -1;
}

i32 IntDot3Sign(const i32 a[3], const i32 b[3]) {
    const __int128 s = static_cast<__int128>(static_cast<i64>(a[0]) * b[0]) + static_cast<i64>(a[1]) * b[1] +
                       static_cast<i64>(a[2]) * b[2];
    return s >= 0 ? 1 : -1;
}

i32 IntPlaneSide(const i32 a[3], const i32 b[3], i32 d) {
    const __int128 s = static_cast<__int128>(static_cast<i64>(a[0]) * b[0]) + static_cast<i64>(a[1]) * b[1] +
                       static_cast<i64>(a[2]) * b[2] + d;
    return s >= 0 ? 1 : -1;
}

i32 MulDivSigned(i32 a, i32 b, i32 c) {
    if (c == 0) return 0;
    // |a b| <= 2^62, so neither the product nor the quotient overflows 64 bits.
    const i64 q = static_cast<i64>(a) * b / c;
    // INT32_MIN x -1 / 1 is 2147483648, for example, and comes out as INT32_MAX.
    if (q > INT32_MAX) return INT32_MAX;
    if (q < INT32_MIN) return INT32_MIN;
    return static_cast<i32>(q);
}

u32 MulDivInt(u32 a, u32 b, u32 c) {
    if (c == 0) return 0;
    // The largest product, (2^32 - 1) squared, is still below 2^64, so only the quotient needs a
    // limit.
    const u64 q = static_cast<u64>(a) * b / c;
    return q > UINT32_MAX ? UINT32_MAX : static_cast<u32>(q);
}

i32 FixedCos16(u32 angle) {
    const std::array<u16, 1025>& table = CosTable16();
    // Bits 4..15 as a signed 12-bit number, rounded by bit 3.
    i32 i = static_cast<i32>((angle >> 4) & 0xFFF);
    // Angles from half a turn up become negative, which folds the circle to -2048..2047. The
    // rounding step can raise that to 2048, still a valid half turn.
    if (i >= 2048) i -= 4096;
    i += static_cast<i32>((angle >> 3) & 1);
    // Cosine is even, so the sign can be dropped.
    if (i < 0) i = -i;
    // The second quarter mirrors the first with the sign changed: half a turn (0x8000) gives i =
    // 2048, reads table[0] and returns -65536. The widening to i32 keeps the negation signed.
    const i32 c = i < 1024 ? table[i] : -static_cast<i32>(table[2048 - i]);
    // From the table's scale of 16384 to 65536. An eighth of a turn (0x2000) reads 11585 and
    // returns 46340.
    return c * 4;
}

// ---------------------------------------------------------------------------
// Geometry tests

bool PointInTriangle(const Point3F* p, const Point3F* normal, const Point3F* a, const Point3F* b,
                     const Point3F* c) {
    const f64 nx = std::fabs(normal->x), ny = std::fabs(normal->y), nz = std::fabs(normal->z);
    int u, v;  // the two axes kept
    // Dropping y when it strictly dominates the normal keeps at least 1/sqrt(3) of the triangle's
    // area in the flattened picture. A normal of (0, 1, 0) tests x against z.
    if (ny > nx && ny > nz) {
        u = 0, v = 2;
    } else if (nx > ny && nx > nz) {
        u = 1, v = 2;
    } else {
        u = 0, v = 1;
    }
    // The sign tells on which side of the edge the flattened point lies; it is zero on the edge's
    // line.
    auto edge = [&](const Point3F& from, const Point3F& to) {
        return (Get(to, u) - Get(from, u)) * (Get(*p, v) - Get(from, v)) -
               (Get(to, v) - Get(from, v)) * (Get(*p, u) - Get(from, u));
    };
    const f64 e1 = edge(*a, *b);
    const f64 e2 = edge(*b, *c);
    const f64 e3 = edge(*c, *a);
    // All three signs must agree, so either winding is accepted. A zero from an edge or a flat
    // triangle fails the strict comparison.
    return e1 * e2 > 0.0 && e2 * e3 > 0.0;
}

bool SegmentIntersectsBox(const Point3F* start, const Point3F* end, const Point3F* boxMin,
                          const Point3F* boxMax, f32* t) {
    // Looks for a face that the start is outside of and the end reaches. From (-1, 0, 0) to (3, 0,
    // 0) against a box from (0, -1, -1) to (1, 1, 1), the plane x = 0 gives den = 4, num = 1 and t
    // = 0.25. When the answer is false, *t is not written.
    for (int axis = 0; axis < 3; ++axis) {
        const f64 s = Get(*start, axis), e = Get(*end, axis);
        f64 plane;
        if (s < Get(*boxMin, axis) && e >= Get(*boxMin, axis)) {
            plane = Get(*boxMin, axis);
        } else if (s > Get(*boxMax, axis) && e <= Get(*boxMax, axis)) {
            plane = Get(*boxMax, axis);
        } else {
            continue;
        }
        // The hit lies at fraction num / den along the segment (den > 0). Its
        // other coordinates, scaled by den, are compared with the box's.
        const f64 den = std::fabs(e - s);
        const f64 num = std::fabs(plane - s);
        bool inside = true;
        for (int other = 0; other < 3 && inside; ++other) {
            if (other == axis) continue;
            const f64 so = Get(*start, other);
            const f64 scaled = so * den + num * (Get(*end, other) - so);
            inside = scaled >= Get(*boxMin, other) * den && scaled <= Get(*boxMax, other) * den;
        }
        if (inside) {
            *t = static_cast<f32>(num / den);
            return true;
        }
    }
    // No face was entered, so the segment touches the box only if it starts within it; then t is
    // 0.
    for (int axis = 0; axis < 3; ++axis) {
        const f64 s = Get(*start, axis);
        if (s < Get(*boxMin, axis) || s > Get(*boxMax, axis)) return false;
    }
    *t = 0.0f;
    return true;
}

// Here t is where the centre meets the box grown by radius. The grown box keeps square corners, so
// a path passing a corner diagonally counts as a hit up to about 1.73 radii away.
bool SweptSphereIntersectsBox(const Point3F* start, const Point3F* end, f32 radius, const Point3F* boxMin,
                              const Point3F* boxMax, f32* t) {
    const Point3F grownMin{boxMin->x - radius, boxMin->y - radius, boxMin->z - radius};
    const Point3F grownMax{boxMax->x + radius, boxMax->y + radius, boxMax->z + radius};
    return SegmentIntersectsBox(start, end, &grownMin, &grownMax, t);
}

bool SphereIntersectsBox(const Point3F* centre, const Point3F* boxMin, f32 radiusSquared, const Point3F* boxMax,
                         f32* distanceSquared) {
    // Sums the squared gap per axis to the nearest box point; an axis within the box adds 0. For a
    // box from 0 to 1 on each axis, the centre (4, 5, 0.5) gives 9 + 16 + 0 = 25.
    f64 sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const f64 c = Get(*centre, axis);
        f64 d = 0.0;
        if (c < Get(*boxMin, axis)) {
            d = Get(*boxMin, axis) - c;
        } else if (c > Get(*boxMax, axis)) {
            d = c - Get(*boxMax, axis);
        }
        sum += d * d;
    }
    *distanceSquared = static_cast<f32>(sum);
    // The comparison is strict, so a sphere that just touches the box does not intersect it. The
    // distance is written either way.
    return *distanceSquared < radiusSquared;
}

bool BoxOverlapsTransformedBox(const Point3F* centre, const Point3F* halfExtents, const TMat3F* m,
                               const Box3F* placedBox) {
    // The placed box in the first box's space: its centre, and its three
    // half-axes (the rows of m scaled by its half sizes).
    const Point3F localCentre{(placedBox->min.x + placedBox->max.x) * 0.5f,
                              (placedBox->min.y + placedBox->max.y) * 0.5f,
                              (placedBox->min.z + placedBox->max.z) * 0.5f};
    Point3F placedCentre;
    TransformPoint(&localCentre, m, &placedCentre);
    const f64 half[3] = {(static_cast<f64>(placedBox->max.x) - placedBox->min.x) * 0.5,
                         (static_cast<f64>(placedBox->max.y) - placedBox->min.y) * 0.5,
                         (static_cast<f64>(placedBox->max.z) - placedBox->min.z) * 0.5};
    // The rows keep any scale in m, so half[i] times row i is the placed box's true half-axis.
    // They also serve as its face normals, which needs them to be perpendicular.
    f64 axesB[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) axesB[i][j] = m->m[3 * i + j];
    }
    const f64 axesA[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const f64 halfA[3] = {halfExtents->x, halfExtents->y, halfExtents->z};
    const f64 between[3] = {static_cast<f64>(placedCentre.x) - centre->x,
                            static_cast<f64>(placedCentre.y) - centre->y,
                            static_cast<f64>(placedCentre.z) - centre->z};
    auto dot = [](const f64* u, const f64* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    // Two boxes are apart if, along some direction l, their centres lie farther apart than their
    // two reaches together. Both sides grow with l's length, so l need not be normalised. Touching
    // counts as overlap: half sizes of 1 and 1 with centres 2 apart do not separate.
    auto separates = [&](const f64* l) {
        f64 ra = 0.0, rb = 0.0;
        for (int i = 0; i < 3; ++i) {
            ra += std::fabs(halfA[i] * dot(axesA[i], l));
            rb += std::fabs(half[i] * dot(axesB[i], l));
        }
        return std::fabs(dot(between, l)) > ra + rb;
    };
    for (int i = 0; i < 3; ++i) {
        if (separates(axesA[i])) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(axesB[i])) return false;
    }
    // Face normals miss boxes that pass edge to edge, so the nine edge cross products are tried
    // too. Parallel edges give l = 0, where 0 > 0 is false, so they need no special case.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const f64* u = axesA[i];
            const f64* v = axesB[j];
            const f64 l[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (separates(l)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bits and memory

i32 CountBits(u32 value) {
    i32 n = 0;
    while (value != 0) {
        // Clears the lowest set bit, so the loop runs once per set bit: 1011 goes to 1010, 1000, 0
        // and counts 3.
        value &= value - 1;
        ++n;
    }
    return n;
}

i32 LowestBitIndex(u32 value) {
    // Without this test the loop below would never end. Zero therefore gives the same answer as 1.
    if (value == 0) return 0;
    i32 i = 0;
    while (!(value & 1u)) {
        value >>= 1;
        ++i;
    }
    return i;
}

// The rows must lie rowBytes apart, with bottom a whole number of rows after top. Of five rows, 0
// and 4 swap, then 1 and 3, and row 2 stays.
void FlipRowsVertically(void* top, void* bottom, u32 rowBytes) {
    u8* a = static_cast<u8*>(top);
    u8* b = static_cast<u8*>(bottom);
    // Rows of zero bytes would never bring the pointers together.
    if (rowBytes == 0) return;
    while (a < b) {
        for (u32 k = 0; k < rowBytes; k += 4) {
            u32 wa, wb;
            // The last piece of a row may be shorter than a word: 10 bytes move as 4, 4 and 2.
            const u32 n = rowBytes - k < 4 ? rowBytes - k : 4;
            std::memcpy(&wa, a + k, n);
            std::memcpy(&wb, b + k, n);
            std::memcpy(a + k, &wb, n);
            std::memcpy(b + k, &wa, n);
        }
        a += rowBytes;
        b -= rowBytes;
    }
}

// The middle word, record[1], keeps its value.
void SetFirstAndThird(u32* record, u32 a, u32 b) {
    record[0] = a;
    record[2] = b;
}
