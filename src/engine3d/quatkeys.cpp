// Quaternion interpolation, quaternion-to-matrix conversion, packed keys and
// the byte-pair packer.
#include "engine3d/quatkeys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

// Blends rotation quaternions, turns them into matrices and stores them as scaled 16-bit values.
// InterpolateKeys joins the parts: it unpacks both keys, lets Slerp blend them and ToMatrix write
// the 3x3 part, then blends the translation itself. PackBytePairs stands apart and only regroups
// bytes. Nothing here keeps state between calls.
QuatF& QuatF::Slerp(const QuatF& a, const QuatF& b, f32 t) {
    f32 d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    f32 sign = 1.0f;
    // q and -q are the same rotation, so flipping b's weight changes the path taken, not the
    // orientation reached.
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    f32 wa;
    f32 wb;
    // Close inputs make sin(theta) tiny; a d rounded above 1 would also make
    // acos NaN. Both land here.
    if (1.0f - d <= 0.00001f) {
        wa = 1.0f - t;
        wb = sign * t;
    } else {
        const f32 theta = std::acos(d);
        const f32 s = std::sin(theta);
        // At theta = 90 degrees and t = 0.5 both weights are 0.707, which keeps the length at 1
        // where plain halves would shrink it.
        wa = std::sin((1.0f - t) * theta) / s;
        wb = sign * std::sin(t * theta) / s;
    }
    const QuatF r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    *this = r;
    return *this;
}

TMat3F* QuatF::ToMatrix(TMat3F* out) const {
    const f32 xx = x * x, yy = y * y, zz = z * z;
    if (xx < 1e-12f && yy < 1e-12f && zz < 1e-12f) {
        const f32 identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(std::begin(identity), std::end(identity), out->m);
        out->flags &= ~(TMat3F::kRotation | TMat3F::kScale);
        return out;
    }
    const f32 xy = x * y, xz = x * z, yz = y * z;
    const f32 xw = x * w, yw = y * w, zw = z * w;
    // Laid out for points multiplied as row vectors: z = w = 0.7071 gives the rows (0, -1, 0), (1,
    // 0, 0), (0, 0, 1).
    const f32 rows[9] = {
        1.0f - 2.0f * (yy + zz), 2.0f * (xy - zw),        2.0f * (xz + yw),
        2.0f * (xy + zw),        1.0f - 2.0f * (xx + zz), 2.0f * (yz - xw),
        2.0f * (xz - yw),        2.0f * (yz + xw),        1.0f - 2.0f * (xx + yy),
    };
    std::copy(std::begin(rows), std::end(rows), out->m);
    out->flags = (out->flags | TMat3F::kRotation) & ~TMat3F::kScale;
    return out;
}

namespace {

constexpr f32 kKeyScale = 32767.0f;

i16 PackComponent(f32 v) {
    if (!(v == v)) {
        return 0;
    }
    // 0.5 scales to 16383.5 and rounds to 16384. The clamps below must precede the cast, since an
    // out-of-range float has no defined i16 value.
    const f32 scaled = std::round(v * kKeyScale);
    if (scaled >= kKeyScale) {
        return 32767;
    }
    if (scaled <= -kKeyScale) {
        return -32767;
    }
    return static_cast<i16>(scaled);
}

}  // namespace

QuatF UnpackQuat(const QuatKey& key) {
    return QuatF{key.x / kKeyScale, key.y / kKeyScale, key.z / kKeyScale, key.w / kKeyScale};
}

void PackQuat(const QuatF& q, QuatKey* key) {
    key->x = PackComponent(q.x);
    key->y = PackComponent(q.y);
    key->z = PackComponent(q.z);
    key->w = PackComponent(q.w);
}

TMat3F* InterpolateKeys(const QuatKey& a, const QuatKey& b, TMat3F* out, f32 t) {
    QuatF q;
    q.Slerp(UnpackQuat(a), UnpackQuat(b), t);
    q.ToMatrix(out);
    const f32 u = 1.0f - t;
    out->p = Point3F{a.translation.x * u + b.translation.x * t, a.translation.y * u + b.translation.y * t,
                     a.translation.z * u + b.translation.z * t};
    // ToMatrix leaves this bit as it found it, so it has to be set here.
    out->flags |= TMat3F::kTranslation;
    return out;
}

void PackBytePairs(const u8* source, i32 rowStride, u8* dest, u32 countPerRow, u32 rows, i32 sourceRowSkip,
                   i32 destRowSkip) {
    // Offsets rather than moving pointers: a skip may step outside the
    // buffers after the last row, which is harmless for an offset.
    const std::ptrdiff_t stride = rowStride;
    std::ptrdiff_t s = 0;
    std::ptrdiff_t d = 0;
    const u32 count = countPerRow == 0 ? 1 : countPerRow;
    for (u32 row = 0; row < rows; ++row) {
        for (u32 i = 0; i < count; ++i) {
            dest[d + 0] = source[s];
            dest[d + 1] = source[s + stride];
            dest[d + 2] = source[s + 2 * stride];
            dest[d + 3] = source[s + 3 * stride];
            s += 4 * stride;
            d += 4;
        }
        // With rowStride 8 and two words a row the walk covers 64 bytes, so a skip of -63 starts
        // the next row one byte to the right.
        s += sourceRowSkip;
        d += destRowSkip;
    }
}
