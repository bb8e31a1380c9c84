// What the blit loops' files share: pixel loads and stores, the mode bits
// of the blit index, the vector level and the per-pixel rule.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "applib/blit.h"

#if defined(__x86_64__)
#define KV_BLIT_VBMI 1
#define KV_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define KV_SSSE3 __attribute__((target("ssse3")))
#define KV_AVX2 __attribute__((target("avx2")))
#define KV_AVX512BW __attribute__((target("avx512f,avx512bw")))
#endif

namespace blitloops {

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

// 16-byte vectors of the compiler's vector extension (SSE2 on x86-64, the
// target's own vectors or plain words elsewhere), for every level.
using Bytes16 = u8 __attribute__((vector_size(16)));
using Pairs4 = u32 __attribute__((vector_size(16)));
using Quads2 = u64 __attribute__((vector_size(16)));

inline Bytes16 LoadBytes16(const u8* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreBytes16(u8* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }
// words[index] in the low lane; its load is all it costs.
inline Pairs4 LaneAt(const u32* words, u32 index) {
    Pairs4 v = {};
    std::memcpy(&v, words + index, 4);
    return v;
}

// The rows of a copy: row(t, r) for each, t the row's first target pixel
// and r its first source pixel; In and Out are the source and target bytes
// per pixel, and mirrored rows read their source backwards.
template <int In, int Out, bool Mirror, class Row>
inline void EachRow(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, Row row) {
    Offset s = 0;
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        row(dst + d, src + s);
        s += Offset{width} * (Mirror ? -In : In) + srcStep;
        d += Offset{width} * Out + dstSkip;
    }
}

// ---- vector levels ------------------------------------------------------------------------

// What the processor offers, read once: 0 none, 1 SSSE3, 2 AVX2, 3 AVX-512 with
// byte permutes across 64-byte registers.
i32 LevelPresent();

extern std::atomic<i32> gLevelCap;

inline i32 Level() {
    const i32 cap = gLevelCap.load(std::memory_order_relaxed);
    const i32 present = LevelPresent();
    return cap < present ? cap : present;
}

constexpr i32 kSsse3 = 1, kAvx2 = 2, kVbmi = 3;
// ---- the vector rows (blit_vector.cpp) ------------------------------------------------------

#if defined(KV_BLIT_VBMI)
template <bool Mirror, bool SourceTest>
KV_VBMI void VectorCopy8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                             const u16* table);
KV_VBMI void VectorMirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
KV_SSSE3 void Ssse3Mirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
KV_AVX2 void Avx2Mirror8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
template <bool Mirror>
KV_SSSE3 void Ssse3Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
template <bool Mirror>
KV_AVX2 void Avx2Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
// Unmirrored rows of at least 16 pixels, with a pair table.
KV_AVX2 void Avx2Keyed8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                            const u32* pairs);
KV_AVX512BW void Avx512Keyed8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip);
#endif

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

}  // namespace blitloops

#define KV_ROW32(E)                                                                                          \
    E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(9), E(10), E(11), E(12), E(13), E(14), E(15),    \
        E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29),     \
        E(30), E(31)
