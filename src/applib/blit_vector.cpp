// The vector rows of the blit loops: what the processor offers, and the
// copies that use 16-, 32- or 64-byte registers.
#include <atomic>
#include <cstddef>
#include <cstring>

#include "applib/blit_internal.h"

#if defined(KV_BLIT_VBMI)
#include <immintrin.h>
#endif

namespace blitloops {

// ---- vector levels ------------------------------------------------------------------------

// What the processor offers, read once: 0 none, 1 SSSE3, 2 AVX2, 3 AVX-512 with
// byte permutes across 64-byte registers.
i32 LevelPresent() {
#if defined(KV_BLIT_VBMI)
    static const i32 present = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi"))
            return 3;
        if (__builtin_cpu_supports("avx2")) return 2;
        if (__builtin_cpu_supports("ssse3")) return 1;
        return 0;
    }();
    return present;
#else
    return 0;
#endif
}

std::atomic<i32> gLevelCap{3};

// ---- the 64-byte table lookups ------------------------------------------------------------
// Processors with byte permutes across 64-byte registers look up 64 indices
// in the 16-bit table at once: the table is split into its low-byte and
// high-byte planes, each 256 bytes in four registers.

#if defined(KV_BLIT_VBMI)
struct Planes {
    __m512i lo[4];  // low bytes of entries 0-63, 64-127, 128-191, 192-255
    __m512i hi[4];
};

KV_VBMI inline __m512i ByteRamp(int start, int step) {
    alignas(64) u8 b[64];
    for (int i = 0; i < 64; ++i) b[i] = static_cast<u8>(start + i * step);
    return _mm512_load_si512(b);
}

KV_VBMI inline Planes SplitTable(const u16* table) {
    const __m512i even = ByteRamp(0, 2), odd = ByteRamp(1, 2);
    Planes p;
    for (int q = 0; q < 4; ++q) {
        const __m512i a = _mm512_loadu_si512(table + q * 64);
        const __m512i b = _mm512_loadu_si512(table + q * 64 + 32);
        p.lo[q] = _mm512_permutex2var_epi8(a, even, b);
        p.hi[q] = _mm512_permutex2var_epi8(a, odd, b);
    }
    return p;
}

// Interleaves the looked-up low and high bytes of 64 pixels into 32 16-bit
// pixels (the first or the second half).
struct Weave {
    __m512i first, second;
};

KV_VBMI inline Weave MakeWeave() {
    alignas(64) u8 a[64], b[64];
    for (int i = 0; i < 32; ++i) {
        a[2 * i] = static_cast<u8>(i);
        a[2 * i + 1] = static_cast<u8>(64 + i);
        b[2 * i] = static_cast<u8>(32 + i);
        b[2 * i + 1] = static_cast<u8>(96 + i);
    }
    return {_mm512_load_si512(a), _mm512_load_si512(b)};
}

KV_VBMI inline __m512i LookUpPlane(const __m512i* plane, __m512i idx, __mmask64 upper) {
    const __m512i low = _mm512_permutex2var_epi8(plane[0], idx, plane[1]);
    const __m512i high = _mm512_permutex2var_epi8(plane[2], idx, plane[3]);
    return _mm512_mask_blend_epi8(upper, low, high);
}

// Rows of 8-to-16 copies, 64 pixels per step; a row's last partial group
// uses masked loads and stores, so nothing outside the row is touched.
// Mirrored rows read each group of 64 source bytes that ends at the current
// pixel and reverse it. SourceTest skips source index 0.
template <bool Mirror, bool SourceTest>
KV_VBMI void VectorCopy8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                             const u16* table) {
    const Planes planes = SplitTable(table);
    const Weave weave = MakeWeave();
    const __m512i reverse = ByteRamp(63, -1);
    const Offset pixel = Mirror ? -1 : 1;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i < width; i += 64) {
            const i32 n = width - i < 64 ? width - i : 64;
            const __mmask64 lanes = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
            __m512i idx;
            if constexpr (Mirror) {
                // Bytes r[-i - 63] .. r[-i], of which the top n are the row's.
                idx = n == 64 ? _mm512_loadu_si512(r - i - 63)
                              : _mm512_maskz_loadu_epi8(lanes << (64 - n), r - i - 63);
                idx = _mm512_permutex2var_epi8(idx, reverse, idx);
            } else {
                idx = n == 64 ? _mm512_loadu_si512(r + i) : _mm512_maskz_loadu_epi8(lanes, r + i);
            }
            const __mmask64 upper = _mm512_movepi8_mask(idx);
            const __m512i lo = LookUpPlane(planes.lo, idx, upper);
            const __m512i hi = LookUpPlane(planes.hi, idx, upper);
            const __m512i first = _mm512_permutex2var_epi8(lo, weave.first, hi);
            const __m512i second = _mm512_permutex2var_epi8(lo, weave.second, hi);
            u8* out = t + Offset{i} * 2;
            if (!SourceTest && n == 64) {  // masked stores are slow on some processors
                _mm512_storeu_si512(out, first);
                _mm512_storeu_si512(out + 64, second);
                continue;
            }
            __mmask64 put = lanes;
            if constexpr (SourceTest) put &= _mm512_test_epi8_mask(idx, idx);
            _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(put), first);
            if (n > 32) _mm512_mask_storeu_epi16(out + 64, static_cast<__mmask32>(put >> 32), second);
        }
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} * 2 + dstSkip;
    }
}

// Mirrored 8-bit rows, 64 bytes reversed per step (masked at the row's end).
KV_VBMI void VectorMirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    const __m512i reverse = ByteRamp(63, -1);
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 64 <= width; i += 64) {
            const __m512i v = _mm512_loadu_si512(r - i - 63);
            _mm512_storeu_si512(t + i, _mm512_permutex2var_epi8(v, reverse, v));
        }
        if (i < width) {
            const i32 n = width - i;
            const __mmask64 lanes = (__mmask64{1} << n) - 1;
            const __m512i v = _mm512_maskz_loadu_epi8(lanes << (64 - n), r - i - 63);
            _mm512_mask_storeu_epi8(t + i, lanes, _mm512_permutex2var_epi8(v, reverse, v));
        }
        s += srcStep - Offset{width};
        d += Offset{width} + dstSkip;
    }
}
#endif

// ---- mirrored 8-bit rows ------------------------------------------------------------------
// A row is reversed in groups that end at the current source pixel; the
// row's last group is moved back to end at the row's first source byte and
// overlaps the one before it, so no read leaves the row and no store
// passes its end (the overlapped pixels get the same values again).

// Rows shorter than 16 pixels: 8 or 4 bytes per byte swap, else byte by byte.
void MirrorShortRow(u8* t, const u8* r, i32 width) {
    if (width >= 8) {
        Store64(t, __builtin_bswap64(Load64(r - 7)));
        Store64(t + width - 8, __builtin_bswap64(Load64(r - (width - 1))));
    } else if (width >= 4) {
        Store32(t, __builtin_bswap32(Load32(r - 3)));
        Store32(t + width - 4, __builtin_bswap32(Load32(r - (width - 1))));
    } else {
        for (i32 i = 0; i < width; ++i) t[i] = r[-i];
    }
}

#if defined(KV_BLIT_VBMI)

KV_SSSE3 inline __m128i Reverse16(const u8* last) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 15)), reverse);
}

// Rows of 16 pixels or more, 16 per step.
KV_SSSE3 inline void MirrorRow16(u8* t, const u8* r, i32 width) {
    i32 i = 0;
    for (; i + 16 <= width; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), Reverse16(r - i));
    if (i < width) {
        i = width - 16;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), Reverse16(r - i));
    }
}

KV_SSSE3 void Ssse3Mirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        if (width >= 16) {
            MirrorRow16(dst + d, src + s, width);
        } else {
            MirrorShortRow(dst + d, src + s, width);
        }
        s += srcStep - Offset{width};
        d += Offset{width} + dstSkip;
    }
}

// 32 pixels per step: vpshufb reverses each 16-byte lane, a quadword permute
// swaps the lanes.
KV_AVX2 inline __m256i Reverse32(const u8* last) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13,
                                             12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last - 31));
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse), 0x4E);
}

KV_AVX2 void Avx2Mirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        if (width >= 32) {
            i32 i = 0;
            for (; i + 32 <= width; i += 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), Reverse32(r - i));
            if (i < width) {
                i = width - 32;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), Reverse32(r - i));
            }
        } else if (width >= 16) {
            MirrorRow16(t, r, width);
        } else {
            MirrorShortRow(t, r, width);
        }
        s += srcStep - Offset{width};
        d += Offset{width} + dstSkip;
    }
}
// ---- colour-keyed 8-bit rows --------------------------------------------------------------
// Source index 0 keeps the target pixel: a vector of source pixels is
// compared with 0 and blended with the target's (or, with 64-byte
// registers, stored under the mask of non-zero bytes). A row's last group
// is moved back to end at the row's end; the pixels it draws twice get the
// same value again. Rows shorter than one vector go pixel by pixel.

inline void KeyedShortRow(u8* t, const u8* r, i32 width, Offset pixel) {
    for (i32 i = 0; i < width; ++i) {
        const u8 v = r[Offset{i} * pixel];
        t[i] = v != 0 ? v : t[i];
    }
}

template <bool Mirror>
KV_SSSE3 inline __m128i Keyed16(const u8* r, i32 i) {
    if constexpr (Mirror) {
        return Reverse16(r - i);
    } else {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
    }
}

template <bool Mirror>
KV_SSSE3 inline void KeyedGroup16(u8* t, const u8* r, i32 i) {
    const __m128i v = Keyed16<Mirror>(r, i);
    __m128i* at = reinterpret_cast<__m128i*>(t + i);
    const __m128i clear = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128(at)), _mm_andnot_si128(clear, v)));
}

template <bool Mirror>
KV_SSSE3 void Ssse3Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    const Offset pixel = Mirror ? -1 : 1;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        if (width >= 16) {
            i32 i = 0;
            for (; i + 16 <= width; i += 16) KeyedGroup16<Mirror>(t, r, i);
            if (i < width) KeyedGroup16<Mirror>(t, r, width - 16);
        } else {
            KeyedShortRow(t, r, width, pixel);
        }
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} + dstSkip;
    }
}

template <bool Mirror>
KV_AVX2 inline void KeyedGroup32(u8* t, const u8* r, i32 i) {
    const __m256i v = Mirror ? Reverse32(r - i) : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i));
    __m256i* at = reinterpret_cast<__m256i*>(t + i);
    const __m256i clear = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
    _mm256_storeu_si256(at, _mm256_blendv_epi8(v, _mm256_loadu_si256(at), clear));
}

template <bool Mirror>
KV_AVX2 void Avx2Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    const Offset pixel = Mirror ? -1 : 1;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        if (width >= 32) {
            i32 i = 0;
            for (; i + 32 <= width; i += 32) KeyedGroup32<Mirror>(t, r, i);
            if (i < width) KeyedGroup32<Mirror>(t, r, width - 32);
        } else if (width >= 16) {
            i32 i = 0;
            for (; i + 16 <= width; i += 16) KeyedGroup16<Mirror>(t, r, i);
            if (i < width) KeyedGroup16<Mirror>(t, r, width - 16);
        } else {
            KeyedShortRow(t, r, width, pixel);
        }
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} + dstSkip;
    }
}

// Unmirrored rows, 64 pixels per masked store; the row's last group loads
// and stores under the mask of the pixels left, so nothing outside the row
// is touched.
KV_AVX512BW void Avx512Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 64 <= width; i += 64) {
            const __m512i v = _mm512_loadu_si512(r + i);
            _mm512_mask_storeu_epi8(t + i, _mm512_test_epi8_mask(v, v), v);
        }
        if (i < width) {
            const __mmask64 left = (__mmask64{1} << (width - i)) - 1;
            const __m512i v = _mm512_maskz_loadu_epi8(left, r + i);
            _mm512_mask_storeu_epi8(t + i, _mm512_test_epi8_mask(v, v), v);
        }
        s += Offset{width} + srcStep;
        d += Offset{width} + dstSkip;
    }
}

// ---- colour-keyed 8-to-16 rows (AVX2) -------------------------------------------------------
// Unmirrored rows of 16 pixels or more of the copy that tests the source
// index, with a pair table: 16 pixels per step, their eight pairs broadcast
// from the pair table and merged by dword blends (neither takes the shuffle
// unit, which the vector inserts would keep busy), then blended with the
// target's under the mask of zero source bytes. The row's last group is
// moved back to end at the row's end; the pixels it draws twice get the
// same values again. Mirrored rows, whose pair indices need turning, ran
// slower this way than in the 16-byte rows, and take those.

KV_AVX2 inline __m256i BroadcastPair(const u32* pairs, u32 index) {
    return _mm256_set1_epi32(static_cast<int>(pairs[index]));
}

KV_AVX2 inline void Avx2KeyedGroup8To16(u8* t, const u8* r, i32 i, const u32* pairs) {
    const u8* s = r + i;  // target pixels 2k and 2k + 1 come from s[2k], s[2k + 1]
    __m256i colours = BroadcastPair(pairs, Load16(s));
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 2)), 0x02);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 4)), 0x04);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 6)), 0x08);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 8)), 0x10);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 10)), 0x20);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 12)), 0x40);
    colours = _mm256_blend_epi32(colours, BroadcastPair(pairs, Load16(s + 14)), 0x80);
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m256i keep = _mm256_cvtepi8_epi16(_mm_cmpeq_epi8(source, _mm_setzero_si128()));
    __m256i* at = reinterpret_cast<__m256i*>(t + Offset{i} * 2);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(colours, _mm256_loadu_si256(at), keep));
}

// The rows' walk is spelled out: a lambda would not take the target
// attribute, and a row function called per row costs short rows a call each.
KV_AVX2 void Avx2Keyed8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                            const u32* pairs) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 16 <= width; i += 16) Avx2KeyedGroup8To16(t, r, i, pairs);
        if (i < width) Avx2KeyedGroup8To16(t, r, width - 16, pairs);
        s += Offset{width} + srcStep;
        d += Offset{width} * 2 + dstSkip;
    }
}

template void VectorCopy8To16<false, false>(u8*, const u8*, i32, i32, i32, i32, const u16*);
template void VectorCopy8To16<true, false>(u8*, const u8*, i32, i32, i32, i32, const u16*);
template void VectorCopy8To16<false, true>(u8*, const u8*, i32, i32, i32, i32, const u16*);
template void VectorCopy8To16<true, true>(u8*, const u8*, i32, i32, i32, i32, const u16*);
template void Ssse3Keyed8<false>(u8*, const u8*, i32, i32, i32, i32);
template void Ssse3Keyed8<true>(u8*, const u8*, i32, i32, i32, i32);
template void Avx2Keyed8<false>(u8*, const u8*, i32, i32, i32, i32);
template void Avx2Keyed8<true>(u8*, const u8*, i32, i32, i32, i32);
#endif

}  // namespace blitloops
