// Blit loops: one function per drawing mode and family, gathered in tables of
// 32 entries indexed by the blit index (see blit.h).
#include "applib/blit.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#define KV_BLIT_VBMI 1
#endif

static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");

#define KV_R16(b)                                                                                        \
    (b) + 0, (b) + 1, (b) + 2, (b) + 3, (b) + 4, (b) + 5, (b) + 6, (b) + 7, (b) + 8, (b) + 9, (b) + 10,   \
        (b) + 11, (b) + 12, (b) + 13, (b) + 14, (b) + 15

u8 RemapTable[256] = {KV_R16(0),   KV_R16(16),  KV_R16(32),  KV_R16(48),  KV_R16(64),  KV_R16(80),
                      KV_R16(96),  KV_R16(112), KV_R16(128), KV_R16(144), KV_R16(160), KV_R16(176),
                      KV_R16(192), KV_R16(208), KV_R16(224), KV_R16(240)};

#undef KV_R16

namespace {

using Offset = std::ptrdiff_t;

// Mode bits of the blit index.
constexpr unsigned kTransparent = 1;
constexpr unsigned kRemap = 2;
constexpr unsigned kBehind = 4;
constexpr unsigned kStipple = 8;
constexpr unsigned kXor = 16;

// The loop that serves an index: behind wins over XOR, and transparent adds
// nothing to either (their own zero test already skips 0).
constexpr unsigned Fold(unsigned index) {
    if (index & kBehind) index &= ~kXor;
    if (index & (kBehind | kXor)) index &= ~kTransparent;
    return index;
}

inline u16 Load16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
inline u32 Load32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
inline bool Aligned4(const u8* p) { return (reinterpret_cast<std::uintptr_t>(p) & 3) == 0; }

inline u64 Load64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store64(u8* p, u64 v) { std::memcpy(p, &v, 8); }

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

inline i32 Level() {
    const i32 cap = gLevelCap.load(std::memory_order_relaxed);
    const i32 present = LevelPresent();
    return cap < present ? cap : present;
}

constexpr i32 kSsse3 = 1, kAvx2 = 2, kVbmi = 3;

// ---- the 64-byte table lookups ------------------------------------------------------------
// Processors with byte permutes across 64-byte registers look up 64 indices
// in the 16-bit table at once: the table is split into its low-byte and
// high-byte planes, each 256 bytes in four registers.

#if defined(KV_BLIT_VBMI)
#define KV_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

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
#undef KV_VBMI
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
#define KV_SSSE3 __attribute__((target("ssse3")))
#define KV_AVX2 __attribute__((target("avx2")))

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

#define KV_AVX512BW __attribute__((target("avx512f,avx512bw")))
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
#undef KV_AVX512BW
#undef KV_SSSE3
#undef KV_AVX2
#endif

// ---- two pixels per table read --------------------------------------------------------------
// Without byte permutes, the plain 8-to-16 copies look up pairs of source
// pixels in a table of 65536 pixel pairs: entry (b << 8) | a holds table[a]
// in its low and table[b] in its high 16 bits, so the little-endian 16-bit
// load of source bytes a, b indexes the two looked-up pixels in target
// order. Building it costs about as much as looking up 50000 pixels one by
// one, so it is built only once a table has drawn kPairsAfter pixels (in
// blits of at least kPairsMinBlit) since another table was last seen; each
// thread keeps one. Smaller blits skip the 512-byte table comparison.
constexpr i64 kPairsMinBlit = 256;
constexpr i64 kPairsAfter = 65536;

struct PairCache {
    u16 key[256] = {};
    i64 drawn = 0;       // pixels drawn with key's table since it was last seen
    bool built = false;  // pairs holds key's pairs
    std::unique_ptr<u32[]> pairs;
};

thread_local PairCache tPairs;

// The pairs of the table for a blit of `pixels` pixels, or null where the
// pixel loop is to be used.
const u32* PairsFor(const u16* table, i64 pixels) {
    if (pixels < kPairsMinBlit) return nullptr;
    PairCache& c = tPairs;
    if (std::memcmp(c.key, table, sizeof c.key) != 0) {
        std::memcpy(c.key, table, sizeof c.key);
        c.drawn = 0;
        c.built = false;
    }
    if (c.built) return c.pairs.get();
    c.drawn += pixels;
    if (c.drawn < kPairsAfter) return nullptr;
    if (!c.pairs) {
        c.pairs.reset(new (std::nothrow) u32[65536]);
        if (!c.pairs) return nullptr;
    }
    u32* out = c.pairs.get();
    for (u32 b = 0; b < 256; ++b) {
        const u32 high = u32{c.key[b]} << 16;
        for (u32 a = 0; a < 256; ++a) out[b * 256 + a] = high | c.key[a];
    }
    c.built = true;
    return out;
}

// Rows of a plain 8-to-16 copy through the pair table, 16 pixels per step.
template <bool Mirror>
void PairRows(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, const u16* table,
              const u32* pairs) {
    const Offset pixel = Mirror ? -1 : 1;
    // Pixels i and i + 1 of row r. Mirrored, the word at r - i - 1 holds
    // them swapped and so does its pair: turning the pair, not the index,
    // kept GCC 12 from moving the indices through vector registers.
    const auto pair = [pairs](const u8* r, i32 i) {
        return Mirror ? std::rotl(pairs[Load16(r - i - 1)], 16) : pairs[Load16(r + i)];
    };
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 16 <= width; i += 16) {
            // Eight reads in flight, four 8-byte stores.
            const auto two = [&](i32 k) { return u64{pair(r, i + k)} | u64{pair(r, i + k + 2)} << 32; };
            u8* out = t + Offset{i} * 2;
            Store64(out, two(0));
            Store64(out + 8, two(4));
            Store64(out + 16, two(8));
            Store64(out + 24, two(12));
        }
        for (; i + 2 <= width; i += 2) Store32(t + Offset{i} * 2, pair(r, i));
        if (i < width) Store16(t + Offset{i} * 2, table[r[Offset{i} * pixel]]);
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} * 2 + dstSkip;
    }
}

// ---- the per-pixel rule ---------------------------------------------------------------

template <unsigned M>
inline void Put8(u8* d, u8 v) {
    if constexpr ((M & kBehind) != 0) {
        if (*d != 0) return;
    }
    if constexpr ((M & kRemap) != 0) v = RemapTable[v];
    if constexpr ((M & (kTransparent | kBehind | kXor)) != 0) {
        if (v == 0) return;
    }
    if constexpr ((M & kXor) != 0) {
        *d = static_cast<u8>(*d ^ v);
    } else {
        *d = v;
    }
}

template <unsigned M>
inline void Put16(u8* d, u16 v) {
    if constexpr ((M & kBehind) != 0) {
        if (Load16(d) != 0) return;
    }
    if constexpr ((M & (kTransparent | kBehind | kXor)) != 0) {
        if (v == 0) return;
    }
    if constexpr ((M & kXor) != 0) {
        Store16(d, static_cast<u16>(Load16(d) ^ v));
    } else {
        Store16(d, v);
    }
}

// SourceTest: the zero test is made on the source index before the lookup.
template <unsigned M, bool SourceTest>
inline void Put8To16(u8* d, u8 v, const u16* table) {
    if constexpr ((M & kBehind) != 0) {
        if (Load16(d) != 0) return;
    }
    if constexpr ((M & kRemap) != 0) v = RemapTable[v];
    if constexpr (SourceTest) {
        if (v == 0) return;
        Store16(d, table[v]);
        return;
    }
    const u16 c = table[v];
    if constexpr ((M & (kTransparent | kBehind | kXor)) != 0) {
        if (c == 0) return;
    }
    if constexpr ((M & kXor) != 0) {
        Store16(d, static_cast<u16>(Load16(d) ^ c));
    } else {
        Store16(d, c);
    }
}

// Pixel kinds: source and target bytes per pixel, the stipple phase that is
// drawn (1: X + Y odd), and the store of one source pixel.
template <unsigned M>
struct Pixel8 {
    static constexpr int kIn = 1, kOut = 1;
    static constexpr u32 kPhase = 1;
    static void Put(u8* d, const u8* s, const u16*) { Put8<M>(d, *s); }
};
template <unsigned M>
struct Pixel16 {
    static constexpr int kIn = 2, kOut = 2;
    static constexpr u32 kPhase = 1;
    static void Put(u8* d, const u8* s, const u16*) { Put16<M>(d, Load16(s)); }
};
template <unsigned M, bool SourceTest, u32 Phase>
struct Pixel8To16 {
    static constexpr int kIn = 1, kOut = 2;
    static constexpr u32 kPhase = Phase;
    static void Put(u8* d, const u8* s, const u16* table) { Put8To16<M, SourceTest>(d, *s, table); }
};

// First column of row j that the stipple lets through, and the column step.
template <unsigned M, u32 Phase>
inline void StippleStart(u32 parity, i32 row, i32& first, i32& step) {
    if constexpr ((M & kStipple) != 0) {
        first = static_cast<i32>((Phase ^ (parity + static_cast<u32>(row))) & 1);
        step = 2;
    } else {
        first = 0;
        step = 1;
    }
}

// ---- copies -----------------------------------------------------------------------------------

template <class P, unsigned M>
void CopyRows(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, bool mirror, u32 parity,
              const u16* table) {
    const Offset pixel = mirror ? -P::kIn : P::kIn;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        i32 i, step;
        StippleStart<M, P::kPhase>(parity, j, i, step);
        for (; i < width; i += step) P::Put(dst + d + Offset{i} * P::kOut, src + s + Offset{i} * pixel, table);
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} * P::kOut + dstSkip;
    }
}

// Plain 8-bit copy: whole rows; mirrored rows eight pixels per byte-swapped
// 64-bit word, or 16, 32 or 64 per vector shuffle.
void PlainCopy8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, u32 mirror, u32) {
#if defined(KV_BLIT_VBMI)
    if ((mirror & 1) != 0) {
        switch (Level()) {
            case kVbmi: VectorMirror8(dst, src, width, height, srcStep, dstSkip); return;
            case kAvx2: Avx2Mirror8(dst, src, width, height, srcStep, dstSkip); return;
            case kSsse3: Ssse3Mirror8(dst, src, width, height, srcStep, dstSkip); return;
            default: break;
        }
    }
#endif
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        if ((mirror & 1) == 0) {
            std::memcpy(t, src + s, static_cast<std::size_t>(width));
            s += width;
        } else {
            const u8* r = src + s;  // reads r[0], r[-1], ...
            i32 i = 0;
            for (; i + 8 <= width; i += 8) Store64(t + i, __builtin_bswap64(Load64(r - i - 7)));
            for (; i < width; ++i) t[i] = r[-i];
            s -= width;
        }
        s += srcStep;
        d += Offset{width} + dstSkip;
    }
}

// Plain 16-bit copy: whole rows; mirrored rows two pixels per 32-bit store.
void PlainCopy16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, u32 mirror, u32) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        if ((mirror & 1) == 0) {
            std::memcpy(t, src + s, static_cast<std::size_t>(width) * 2);
            s += Offset{width} * 2;
        } else {
            const u8* r = src + s;  // pixel i at r - 2i
            i32 i = 0;
            if (!Aligned4(t) && i < width) {
                Store16(t, Load16(r));
                ++i;
            }
            for (; i + 2 <= width; i += 2) {
                const u32 pair = Load32(r - Offset{i} * 2 - 2);  // pixels i+1 (low), i (high)
                Store32(t + Offset{i} * 2, (pair >> 16) | (pair << 16));
            }
            if (i < width) Store16(t + Offset{i} * 2, Load16(r - Offset{i} * 2));
            s -= Offset{width} * 2;
        }
        s += srcStep;
        d += Offset{width} * 2 + dstSkip;
    }
}

// Plain 8-to-16 copy: 64 pixels per vector lookup, or two pixels per read of
// the pair table, or else four source pixels per 32-bit load and four
// looked-up pixels per 64-bit store.
template <bool Mirror>
void PlainCopy8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, const u16* table,
                    u32) {
#if defined(KV_BLIT_VBMI)
    if (Level() >= kVbmi) {
        VectorCopy8To16<Mirror, false>(dst, src, width, height, srcStep, dstSkip, table);
        return;
    }
#endif
    // AVX2's gathers lose to these scalar reads (measured: the pair table
    // sits in the second-level cache, which the gathers do not hide), so
    // below level 3 every processor takes them.
    const u32* pairs = PairsFor(table, i64{width} * height);
    if (pairs != nullptr) {
        PairRows<Mirror>(dst, src, width, height, srcStep, dstSkip, table, pairs);
        return;
    }
    const Offset pixel = Mirror ? -1 : 1;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 4 <= width; i += 4) {
            // Source pixels i .. i + 3 in the low to high bytes.
            const u32 four = Mirror ? __builtin_bswap32(Load32(r - i - 3)) : Load32(r + i);
            const u64 out = u64{table[four & 0xFF]} | (u64{table[(four >> 8) & 0xFF]} << 16) |
                            (u64{table[(four >> 16) & 0xFF]} << 32) | (u64{table[four >> 24]} << 48);
            Store64(t + Offset{i} * 2, out);
        }
        for (; i < width; ++i) Store16(t + Offset{i} * 2, table[r[Offset{i} * pixel]]);
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} * 2 + dstSkip;
    }
}

// Transparent 8-bit copy without other modes: a select per pixel instead of
// a branch (a skipped pixel keeps its value), eight at a time.
// Eight pixels per 64-bit word: a byte of the mask is 0xFF where the source
// byte is not 0 (its low seven bits carried into the top one, or the top one
// set).
inline u64 KeepNonZero(u64 source, u64 target) {
    constexpr u64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const u64 set = (((source & kLow7) + kLow7) | source) & ~kLow7;
    const u64 mask = (set >> 7) * 0xFF;
    return (source & mask) | (target & ~mask);
}

template <bool Mirror>
void TransparentRows8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    const Offset pixel = Mirror ? -1 : 1;
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        const u8* r = src + s;
        i32 i = 0;
        for (; i + 8 <= width; i += 8) {
            const u64 source = Mirror ? __builtin_bswap64(Load64(r - i - 7)) : Load64(r + i);
            Store64(t + i, KeepNonZero(source, Load64(t + i)));
        }
        for (; i < width; ++i) {
            const u8 v = r[Offset{i} * pixel];
            t[i] = v != 0 ? v : t[i];
        }
        s += Offset{width} * pixel + srcStep;
        d += Offset{width} + dstSkip;
    }
}

template <unsigned M>
void Copy8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, u32 mirror, u32 parity) {
    if constexpr (M == 0) {
        PlainCopy8(dst, src, width, height, srcStep, dstSkip, mirror, parity);
    } else if constexpr (M == kTransparent) {
        const bool mirrored = (mirror & 1) != 0;
#if defined(KV_BLIT_VBMI)
        const i32 level = Level();
        if (level >= kVbmi && !mirrored) {
            Avx512Keyed8(dst, src, width, height, srcStep, dstSkip);
            return;
        }
        if (level >= kAvx2) {
            if (mirrored) {
                Avx2Keyed8<true>(dst, src, width, height, srcStep, dstSkip);
            } else {
                Avx2Keyed8<false>(dst, src, width, height, srcStep, dstSkip);
            }
            return;
        }
        if (level >= kSsse3) {
            if (mirrored) {
                Ssse3Keyed8<true>(dst, src, width, height, srcStep, dstSkip);
            } else {
                Ssse3Keyed8<false>(dst, src, width, height, srcStep, dstSkip);
            }
            return;
        }
#endif
        if (!mirrored) {
            TransparentRows8<false>(dst, src, width, height, srcStep, dstSkip);
        } else {
            TransparentRows8<true>(dst, src, width, height, srcStep, dstSkip);
        }
    } else {
        CopyRows<Pixel8<M>, M>(dst, src, width, height, srcStep, dstSkip, (mirror & 1) != 0, parity, nullptr);
    }
}

template <unsigned M>
void Copy16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, u32 mirror, u32 parity) {
    if constexpr (M == 0) {
        PlainCopy16(dst, src, width, height, srcStep, dstSkip, mirror, parity);
    } else {
        CopyRows<Pixel16<M>, M>(dst, src, width, height, srcStep, dstSkip, (mirror & 1) != 0, parity, nullptr);
    }
}

// The 8-to-16 copies draw the other stipple phase (X + Y even); the loop at
// index 1 tests the source index for transparency.
template <unsigned M, bool Mirror>
void Copy8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, const u16* table,
               u32 parity) {
    if constexpr (M == 0) {
        PlainCopy8To16<Mirror>(dst, src, width, height, srcStep, dstSkip, table, parity);
    } else if constexpr (M == kTransparent) {  // tests the source index
#if defined(KV_BLIT_VBMI)
        if (Level() >= kVbmi) {
            VectorCopy8To16<Mirror, true>(dst, src, width, height, srcStep, dstSkip, table);
            return;
        }
#endif
        const Offset pixel = Mirror ? -1 : 1;
        Offset s = 0;
        Offset d = 0;
        for (i32 j = 0; j < height; ++j) {
            u8* t = dst + d;
            const u8* r = src + s;
            for (i32 i = 0; i < width; ++i) {
                const u8 v = r[Offset{i} * pixel];
                u8* p = t + Offset{i} * 2;
                const u16 c = table[v];
                const u16 old = Load16(p);
                const u16 keep = static_cast<u16>(v != 0 ? 0 : 0xFFFF);
                Store16(p, static_cast<u16>((old & keep) | (c & ~keep)));
            }
            s += Offset{width} * pixel + srcStep;
            d += Offset{width} * 2 + dstSkip;
        }
    } else {
        CopyRows<Pixel8To16<M, M == kTransparent, 0>, M>(dst, src, width, height, srcStep, dstSkip, Mirror, parity,
                                                         table);
    }
}

// ---- quarter turns ------------------------------------------------------------------------------

template <unsigned M>
void Rotated8(u8* dst, const u8* src, i32 width, i32 height, i32 pixelStep, i32 rowStep, i32 dstSkip,
              u32 parity) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        i32 i, step;
        StippleStart<M, 1>(parity, j, i, step);
        for (; i < width; i += step) Put8<M>(dst + d + i, src[s + Offset{i} * pixelStep]);
        s += Offset{width} * pixelStep + rowStep;
        d += Offset{width} + dstSkip;
    }
}

// ---- stretches ------------------------------------------------------------------------------------

// Whole and fractional (32-bit fixed point) source advance per target pixel.
struct Stepping {
    u32 whole;
    u32 fraction;
};

inline Stepping MakeStepping(i32 source, i32 full) {
    const u32 s = static_cast<u32>(source);
    const u32 t = static_cast<u32>(full);
    return {s / t, static_cast<u32>((static_cast<u64>(s % t) << 32) / t)};
}

// The caller starts the source at (clipped × source) ÷ full, while stepping
// from the first target pixel would have reached clipped × whole plus the
// carries of clipped × fraction; the two differ (by one) when the exact
// position is a whole number that the truncated fraction falls just short of.
// The stepping position is the one an unclipped draw reads, and it never runs
// past the source's last pixel: returns stepping minus caller (0 or -1).
inline Offset StartCorrection(i32 clipped, i32 source, i32 full, Stepping st) {
    if (clipped <= 0) return 0;
    const i64 n = clipped;
    const i64 stepped = n * st.whole + static_cast<i64>((static_cast<u64>(n) * st.fraction) >> 32);
    const i64 exact = n * source / full;
    return static_cast<Offset>(stepped - exact);
}

template <class P, unsigned M>
void ScaledRows(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip, i32 width,
                i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols, i32 clipRows, bool mirror, u32 parity,
                const u16* table) {
    const Stepping across = MakeStepping(srcWidth, fullWidth);
    const Stepping down = MakeStepping(srcHeight, fullHeight);
    const u32 rowStartAcc = across.fraction * static_cast<u32>(clipCols);
    u32 downAcc = down.fraction * static_cast<u32>(clipRows);
    Offset row = StartCorrection(clipCols, srcWidth, fullWidth, across) * P::kIn +
                 StartCorrection(clipRows, srcHeight, fullHeight, down) * Offset{srcStride};
    const Offset column = mirror ? -P::kOut : P::kOut;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u32 acc = rowStartAcc;
        Offset s = row;
        Offset t = d + (mirror ? Offset{width - 1} * P::kOut : 0);
        u32 phase = (parity + static_cast<u32>(j) + (mirror ? static_cast<u32>(width - 1) : 0u)) & 1;
        for (i32 i = 0; i < width; ++i) {
            if ((M & kStipple) == 0 || phase == P::kPhase) P::Put(dst + t, src + s, table);
            phase ^= 1;
            t += column;
            const u32 before = acc;
            acc += across.fraction;
            s += Offset{across.whole + (acc < before ? 1u : 0u)} * P::kIn;
        }
        const u32 before = downAcc;
        downAcc += down.fraction;
        row += Offset{down.whole + (downAcc < before ? 1u : 0u)} * srcStride;
        d += Offset{width} * P::kOut + dstSkip;
    }
}

// Plain stretches of 8-bit sources (Out 1: 8-bit targets, 2: 16-bit through
// the table): the source column of every target column is worked out once,
// a target row that reads the same source row as the one above is a copy of
// it, and a row read at exactly twice its width (every source pixel twice,
// from the first) stores each looked-up pixel as a pair.
constexpr i64 kPlainScaledMin = 4096;  // smaller blits keep the general loop

template <int Out>
void PlainScaledRows(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip, i32 width,
                     i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols, i32 clipRows, bool mirror,
                     const u16* table) {
    const Stepping across = MakeStepping(srcWidth, fullWidth);
    const Stepping down = MakeStepping(srcHeight, fullHeight);
    std::unique_ptr<Offset[]> columns(new Offset[static_cast<std::size_t>(width)]);
    {
        u32 acc = across.fraction * static_cast<u32>(clipCols);
        Offset s = StartCorrection(clipCols, srcWidth, fullWidth, across);
        for (i32 i = 0; i < width; ++i) {
            columns[static_cast<std::size_t>(mirror ? width - 1 - i : i)] = s;
            const u32 before = acc;
            acc += across.fraction;
            s += Offset{across.whole + (acc < before ? 1u : 0u)};
        }
    }
    bool doubled = !mirror && width >= 2;
    for (i32 i = 0; doubled && i < width; ++i) doubled = columns[static_cast<std::size_t>(i)] == i / 2;
    u32 downAcc = down.fraction * static_cast<u32>(clipRows);
    Offset row = StartCorrection(clipRows, srcHeight, fullHeight, down) * Offset{srcStride};
    Offset previous = -1;  // the source row of the target row above (none yet)
    const std::size_t rowBytes = static_cast<std::size_t>(width) * Out;
    u8* last = nullptr;
    u8* t = dst;
    for (i32 j = 0; j < height; ++j) {
        if (j > 0 && row == previous) {
            std::memcpy(t, last, rowBytes);
        } else {
            const u8* r = src + row;
            if constexpr (Out == 1) {
                if (doubled) {
                    i32 i = 0;
                    for (; i + 2 <= width; i += 2) Store16(t + i, static_cast<u16>(r[i / 2] * 0x0101u));
                    if (i < width) t[i] = r[i / 2];
                } else {
                    for (i32 i = 0; i < width; ++i) t[i] = r[columns[static_cast<std::size_t>(i)]];
                }
            } else {
                if (doubled) {
                    i32 i = 0;
                    for (; i + 2 <= width; i += 2) Store32(t + Offset{i} * 2, table[r[i / 2]] * 0x00010001u);
                    if (i < width) Store16(t + Offset{i} * 2, table[r[i / 2]]);
                } else {
                    for (i32 i = 0; i < width; ++i)
                        Store16(t + Offset{i} * 2, table[r[columns[static_cast<std::size_t>(i)]]]);
                }
            }
        }
        previous = row;
        last = t;
        const u32 before = downAcc;
        downAcc += down.fraction;
        row += Offset{down.whole + (downAcc < before ? 1u : 0u)} * srcStride;
        t += static_cast<Offset>(rowBytes) + dstSkip;
    }
}

template <unsigned M>
void Scaled8(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip, i32 width,
             i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols, i32 clipRows, u32 mirror, u32 parity) {
    if constexpr (M == 0) {
        if (i64{width} * height >= kPlainScaledMin) {
            PlainScaledRows<1>(src, srcStride, srcWidth, srcHeight, dst, dstSkip, width, height, fullWidth,
                               fullHeight, clipCols, clipRows, (mirror & 1) != 0, nullptr);
            return;
        }
    }
    ScaledRows<Pixel8<M>, M>(src, srcStride, srcWidth, srcHeight, dst, dstSkip, width, height, fullWidth,
                             fullHeight, clipCols, clipRows, (mirror & 1) != 0, parity, nullptr);
}

template <unsigned M>
void Scaled16(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip, i32 width,
              i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols, i32 clipRows, u32 mirror, u32 parity) {
    ScaledRows<Pixel16<M>, M>(src, srcStride, srcWidth, srcHeight, dst, dstSkip, width, height, fullWidth,
                              fullHeight, clipCols, clipRows, (mirror & 1) != 0, parity, nullptr);
}

template <unsigned M, bool Mirror>
void Scaled8To16(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip, i32 width,
                 i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols, i32 clipRows, const u16* table,
                 u32 parity) {
    if constexpr (M == 0) {
        if (i64{width} * height >= kPlainScaledMin) {
            PlainScaledRows<2>(src, srcStride, srcWidth, srcHeight, dst, dstSkip, width, height, fullWidth,
                               fullHeight, clipCols, clipRows, Mirror, table);
            return;
        }
    }
    ScaledRows<Pixel8To16<M, false, 1>, M>(src, srcStride, srcWidth, srcHeight, dst, dstSkip, width, height,
                                           fullWidth, fullHeight, clipCols, clipRows, Mirror, parity, table);
}

template <unsigned M>
void RotatedScaled8(const u8* src, i32 pixelStep, i32 rowStep, i32 srcWidth, i32 srcHeight, u8* dst,
                    i32 dstSkip, i32 width, i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols,
                    i32 clipRows, u32 parity) {
    const Stepping along = MakeStepping(srcHeight, fullWidth);   // source rows per target pixel
    const Stepping sideways = MakeStepping(srcWidth, fullHeight);  // source columns per target row
    const u32 rowStartAcc = along.fraction * static_cast<u32>(clipCols);
    u32 sideAcc = sideways.fraction * static_cast<u32>(clipRows);
    Offset row = StartCorrection(clipCols, srcHeight, fullWidth, along) * Offset{pixelStep} +
                 StartCorrection(clipRows, srcWidth, fullHeight, sideways) * Offset{rowStep};
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u32 acc = rowStartAcc;
        Offset s = row;
        u32 phase = (parity + static_cast<u32>(j)) & 1;
        for (i32 i = 0; i < width; ++i) {
            if ((M & kStipple) == 0 || phase == 1) Put8<M>(dst + d + i, src[s]);
            phase ^= 1;
            const u32 before = acc;
            acc += along.fraction;
            s += Offset{along.whole + (acc < before ? 1u : 0u)} * pixelStep;
        }
        const u32 before = sideAcc;
        sideAcc += sideways.fraction;
        row += Offset{sideways.whole + (sideAcc < before ? 1u : 0u)} * rowStep;
        d += Offset{width} + dstSkip;
    }
}

// ---- fills ----------------------------------------------------------------------------------------

template <unsigned M>
void Fill8(u8* dst, i32 dstSkip, i32 width, i32 height, u32 colour, u32 parity) {
    u8 v = static_cast<u8>(colour);
    if constexpr ((M & kRemap) != 0) v = RemapTable[v];
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        if constexpr ((M & ~kRemap) == 0) {
            std::memset(t, v, static_cast<std::size_t>(width));  // replicated colour, word stores
        } else {
            i32 i, step;
            StippleStart<M, 1>(parity, j, i, step);
            for (; i < width; i += step) {
                if constexpr ((M & kBehind) != 0) {
                    if (t[i] != 0) continue;
                }
                if constexpr ((M & kXor) != 0) {
                    t[i] = static_cast<u8>(t[i] ^ v);
                } else {
                    t[i] = v;
                }
            }
        }
        d += Offset{width} + dstSkip;
    }
}

template <unsigned M>
void Fill16(u8* dst, i32 dstSkip, i32 width, i32 height, u32 colour, u32 parity) {
    const u16 v = static_cast<u16>(colour);
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        if constexpr (M == 0) {
            i32 i = 0;
            if (!Aligned4(t)) {
                Store16(t, v);
                ++i;
            }
            const u32 pair = static_cast<u32>(v) | (static_cast<u32>(v) << 16);
            for (; i + 2 <= width; i += 2) Store32(t + Offset{i} * 2, pair);
            if (i < width) Store16(t + Offset{i} * 2, v);
        } else {
            i32 i, step;
            StippleStart<M, 1>(parity, j, i, step);
            for (; i < width; i += step) {
                u8* p = t + Offset{i} * 2;
                if constexpr ((M & kBehind) != 0) {
                    if (Load16(p) != 0) continue;
                }
                if constexpr ((M & kXor) != 0) {
                    Store16(p, static_cast<u16>(Load16(p) ^ v));
                } else {
                    Store16(p, v);
                }
            }
        }
        d += Offset{width} * 2 + dstSkip;
    }
}

}  // namespace

// ---- the tables --------------------------------------------------------------------------------------

#define KV_ROW32(E)                                                                                          \
    E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(9), E(10), E(11), E(12), E(13), E(14), E(15),    \
        E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29),     \
        E(30), E(31)

#define KV_COPY8(i) &Copy8<Fold(i)>
#define KV_SCALED8(i) &Scaled8<Fold(i)>
#define KV_ROTATED8(i) &Rotated8<Fold(i)>
#define KV_ROTSCALED8(i) &RotatedScaled8<Fold(i)>
#define KV_COPY16(i) &Copy16<(Fold(i) & ~kRemap)>
#define KV_SCALED16(i) (((i) & kRemap) != 0 ? nullptr : &Scaled16<(Fold(i) & ~kRemap)>)
#define KV_COPY8TO16(i) &Copy8To16<Fold(i), false>
#define KV_COPY8TO16M(i) &Copy8To16<Fold(i), true>
#define KV_SCALED8TO16(i) &Scaled8To16<Fold(i), false>
#define KV_SCALED8TO16M(i) &Scaled8To16<Fold(i), true>
#define KV_FILL8(i) &Fill8<(Fold(i) & ~kTransparent)>
#define KV_FILL16(i) &Fill16<(Fold(i) & ~(kTransparent | kRemap))>

const GSCopyLoop BlitCopy8[32] = {KV_ROW32(KV_COPY8)};
const GSScaledLoop BlitScaled8[32] = {KV_ROW32(KV_SCALED8)};
const GSRotatedLoop BlitRotated8[32] = {KV_ROW32(KV_ROTATED8)};
const GSRotatedScaledLoop BlitRotatedScaled8[32] = {KV_ROW32(KV_ROTSCALED8)};
const GSCopyLoop BlitCopy16[32] = {KV_ROW32(KV_COPY16)};
const GSScaledLoop BlitScaled16[32] = {KV_ROW32(KV_SCALED16)};
const GSCopy8To16Loop BlitCopy8To16[32] = {KV_ROW32(KV_COPY8TO16)};
const GSCopy8To16Loop BlitCopy8To16Mirrored[32] = {KV_ROW32(KV_COPY8TO16M)};
const GSScaled8To16Loop BlitScaled8To16[32] = {KV_ROW32(KV_SCALED8TO16)};
const GSScaled8To16Loop BlitScaled8To16Mirrored[32] = {KV_ROW32(KV_SCALED8TO16M)};
const GSFillLoop BlitFill8[32] = {KV_ROW32(KV_FILL8)};
const GSFillLoop BlitFill16[32] = {KV_ROW32(KV_FILL16)};

#undef KV_ROW32
#undef KV_COPY8
#undef KV_SCALED8
#undef KV_ROTATED8
#undef KV_ROTSCALED8
#undef KV_COPY16
#undef KV_SCALED16
#undef KV_COPY8TO16
#undef KV_COPY8TO16M
#undef KV_SCALED8TO16
#undef KV_SCALED8TO16M
#undef KV_FILL8
#undef KV_FILL16

bool BlitUseVectorUnits(bool wanted) {
    gLevelCap.store(wanted ? kVbmi : 0, std::memory_order_relaxed);
    return LevelPresent() >= kVbmi;
}

i32 BlitVectorLevel(i32 cap) {
    gLevelCap.store(cap < 0 ? 0 : cap > kVbmi ? kVbmi : cap, std::memory_order_relaxed);
    return Level();
}

// ---- span fills ------------------------------------------------------------------------------------------

void SpanFill8(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour) {
    Offset row = Offset{firstRow} * stride;
    for (const GSSpan* s = spans; s != nullptr; s = s->next) {
        if ((s->flags & GSSpan::kNewRow) != 0) row += stride;
        if ((s->flags & GSSpan::kEmpty) != 0) continue;
        std::memset(pixels + row + s->x, static_cast<u8>(colour), static_cast<std::size_t>(s->count) + 1);
    }
}

void SpanFill16(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour) {
    const u16 v = static_cast<u16>(colour);
    Offset row = Offset{firstRow} * stride;
    for (const GSSpan* s = spans; s != nullptr; s = s->next) {
        if ((s->flags & GSSpan::kNewRow) != 0) row += stride;
        if ((s->flags & GSSpan::kEmpty) != 0) continue;
        u8* p = pixels + row + Offset{s->x} * 2;
        for (i32 i = 0; i <= s->count; ++i) Store16(p + Offset{i} * 2, v);
    }
}
