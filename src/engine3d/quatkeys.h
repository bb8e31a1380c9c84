// Rotation quaternions and the packed animation keys built on them: spherical
// interpolation, conversion to a rotation matrix, key interpolation into a
// transform, and the byte-pair packer the terrain textures use.
#pragma once

#include "core/mathlib.h"

// A rotation quaternion; unit length for a pure rotation, though nothing here
// normalises it.
struct QuatF {
    f32 x, y, z, w;

    // this = the spherical interpolation from a (t = 0) to b (t = 1) along the
    // shorter arc: when a . b < 0, b enters with its sign flipped, so at t = 1
    // the result is -b. Inputs closer than 1 - a . b <= 0.00001 are blended
    // linearly, without renormalising. a and b may be this. Returns *this.
    QuatF& Slerp(const QuatF& a, const QuatF& b, f32 t);

    // Writes the rotation into out's 3x3 part, row by row, taken from the
    // quaternion as it is (not normalised). When x², y² and z² are all below
    // 1e-12 the part is the identity and the rotation and scale flags are
    // cleared; otherwise the rotation flag is set and the scale flag cleared.
    // The translation and the other flag bits are left alone. Returns out.
    TMat3F* ToMatrix(TMat3F* out) const;
};

// One stored animation key: the rotation as four i16, each meaning
// value / 32767 (32767 is exactly 1.0), then the translation.
struct QuatKey {
    i16 x, y, z, w;
    Point3F translation;
};

// value / 32767 for each component; -32768 gives a little below -1.
QuatF UnpackQuat(const QuatKey& key);
// The nearest packed value of each component, clamped to -32767..32767 (a
// NaN packs to 0). Leaves key's translation alone.
void PackQuat(const QuatF& q, QuatKey* key);

// out's rotation = Slerp of the unpacked rotations of a and b at t, through
// QuatF::ToMatrix; out's translation = a's × (1 - t) + b's × t, and the
// translation flag is set. t is normally 0..1. Returns out.
TMat3F* InterpolateKeys(const QuatKey& a, const QuatKey& b, TMat3F* out, f32 t);

// Packs bytes that lie two rows apart into 16-bit values, two values to a
// 32-bit little-endian destination word. For each of `rows` destination rows
// it writes countPerRow words (a count of 0 writes one word, as 1 does); each
// word takes four consecutive source rows s0..s3 at the current source byte:
// bits 0-7 s0, 8-15 s1, 16-23 s2, 24-31 s3, and the source moves down four
// rows (4 × rowStride bytes) per word. After each destination row the source
// moves on by sourceRowSkip bytes from where its walk ended, and the
// destination by destRowSkip bytes past the row's last word (either skip may
// be negative). Neither pointer may be null; the caller keeps every byte
// touched in range.
void PackBytePairs(const u8* source, i32 rowStride, u8* dest, u32 countPerRow, u32 rows, i32 sourceRowSkip,
                   i32 destRowSkip);
