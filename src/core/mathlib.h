// Math routines shared by the engine, the renderers and the game: points and
// 3x4 transforms, float-to-integer conversion under one program-wide rounding
// setting, a fast approximate length, Euler angles, integer sign tests with
// 64-bit sums, a fixed-point cosine, intersection tests and bit helpers.
#pragma once

#include "platform/basetypes.h"

struct Point3F {
    f32 x, y, z;
};

// A 3x4 transform: a point v maps to v x m + p, with m row-major (row i is
// m[3i .. 3i + 2]).
struct TMat3F {
    enum : u32 {
        kRotation = 1,
        kTranslation = 2,
        kScale = 4,
    };
    u32 flags;
    f32 m[9];
    Point3F p;
};

// An axis-aligned box given by its two corners.
struct Box3F {
    Point3F min;
    Point3F max;
};

// ---------------------------------------------------------------------------
// Float-to-integer conversion.
//
// The program keeps one rounding setting for its conversions (the machine's
// own floating-point environment is never changed). It starts at round to
// nearest (ties to even). TruncateToInt switches it to toward zero and leaves
// it there; the software rasteriser's polygon setup and edge walker switch it
// to rounding down and leave that set. A value that is NaN or does not fit in
// 32 bits converts to 0x80000000.

enum class ConversionRounding : u8 {
    Nearest = 0,
    Down = 1,
    TowardZero = 3,
};

void SetConversionRounding(ConversionRounding mode);
ConversionRounding GetConversionRounding();

i32 TruncateToInt(f64 value);
i32 ConvertToInt(f32 value);
void ConvertToIntOut(f32 value, i32* out);
// out = 65536 x converted in the current rounding; returns x.
f32 FloatToFixed(const f32* x, i32* out);

// ---------------------------------------------------------------------------
// Vectors and matrices. Outputs may alias inputs.

f64 VectorLength(const Point3F* v);
f32 VectorLengthFast(const Point3F* v);
f32 Dot2D(const Point3F* a, const Point3F* b);
f32 Dot3D(const Point3F* a, const Point3F* b);
i32 Cross3D(const Point3F* a, const Point3F* b, Point3F* out);

void RotateVector(const Point3F* v, const TMat3F* m, Point3F* out);
Point3F* TransformPoint(const Point3F* v, const TMat3F* m, Point3F* out);
// Apply a, then b.
TMat3F* MultiplyMatrix(const TMat3F* a, const TMat3F* b, TMat3F* out);
// Only the 3x3 parts; out's translation is left as it is.
TMat3F* MultiplyRotation(const TMat3F* a, const TMat3F* b, TMat3F* out);
TMat3F* PreTranslateMatrix(const Point3F* v, const TMat3F* m, TMat3F* out);

TMat3F* SetMatrixFromEuler(const Point3F* angles, TMat3F* m);
void GetEulerFromMatrix(const TMat3F* m, Point3F* angles);
void SinCos(const f32* angle, f32* sinOut, f32* cosOut);

// ---------------------------------------------------------------------------
// Integer and fixed point.

// +1 when a.b >= 0, else -1; the sum is exact (no 32- or 64-bit overflow).
i32 IntDot2Sign(const i32 a[2], const i32 b[2]);
i32 IntDot3Sign(const i32 a[3], const i32 b[3]);
// +1 when a.b + d >= 0, else -1.
i32 IntPlaneSide(const i32 a[3], const i32 b[3], i32 d);

// (a b) / c with a 64-bit product, the quotient truncated toward zero. A zero
// divisor gives 0; a quotient that does not fit saturates (INT32_MIN or
// INT32_MAX for MulDivSigned, UINT32_MAX for MulDivInt).
i32 MulDivSigned(i32 a, i32 b, i32 c);
u32 MulDivInt(u32 a, u32 b, u32 c);

// 16.16 fixed-point cosine of a 16-bit angle (65536 a turn).
i32 FixedCos16(u32 angle);

// ---------------------------------------------------------------------------
// Geometry tests.

// p lies on the plane of the triangle a, b, c with the given normal. A point on
// an edge is outside.
bool PointInTriangle(const Point3F* p, const Point3F* normal, const Point3F* a, const Point3F* b,
                     const Point3F* c);
bool SegmentIntersectsBox(const Point3F* start, const Point3F* end, const Point3F* boxMin,
                          const Point3F* boxMax, f32* t);
bool SweptSphereIntersectsBox(const Point3F* start, const Point3F* end, f32 radius, const Point3F* boxMin,
                              const Point3F* boxMax, f32* t);
bool SphereIntersectsBox(const Point3F* centre, const Point3F* boxMin, f32 radiusSquared, const Point3F* boxMax,
                         f32* distanceSquared);
// The box (centre, halfExtents) against placedBox carried through m.
bool BoxOverlapsTransformedBox(const Point3F* centre, const Point3F* halfExtents, const TMat3F* m,
                               const Box3F* placedBox);

// ---------------------------------------------------------------------------
// Bits and memory.

i32 CountBits(u32 value);
i32 LowestBitIndex(u32 value);
// Swaps rows of rowBytes bytes pairwise from the outside in, from the row at
// top and the row at bottom until the two meet.
void FlipRowsVertically(void* top, void* bottom, u32 rowBytes);
void SetFirstAndThird(u32* record, u32 a, u32 b);
