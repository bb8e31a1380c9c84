// Blit loops: one function per drawing mode and family, gathered in tables of
// 32 entries indexed by the blit index (see blit.h).
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "applib/blit_internal.h"

static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");

#define KV_R16(b)                                                                                        \
    (b) + 0, (b) + 1, (b) + 2, (b) + 3, (b) + 4, (b) + 5, (b) + 6, (b) + 7, (b) + 8, (b) + 9, (b) + 10,   \
        (b) + 11, (b) + 12, (b) + 13, (b) + 14, (b) + 15

u8 RemapTable[256] = {KV_R16(0),   KV_R16(16),  KV_R16(32),  KV_R16(48),  KV_R16(64),  KV_R16(80),
                      KV_R16(96),  KV_R16(112), KV_R16(128), KV_R16(144), KV_R16(160), KV_R16(176),
                      KV_R16(192), KV_R16(208), KV_R16(224), KV_R16(240)};

#undef KV_R16

namespace blitloops {

// ---- two pixels per table read --------------------------------------------------------------
// Without byte permutes, the plain and colour-keyed 8-to-16 copies look up
// pairs of source pixels in a table of 65536 pixel pairs: entry (b << 8) | a holds table[a] in its low and table[b] in
// its high 16 bits, so the little-endian 16-bit load of source bytes a, b
// indexes the two looked-up pixels in target order. Building it costs about
// as much as looking up 50000 pixels one by one, so it is built only once a
// table has drawn kPairsAfter pixels (in blits of at least kPairsMinBlit)
// since another table was last seen; each thread keeps one. Smaller blits
// skip the 512-byte table comparison.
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
    EachRow<1, 2, Mirror>(dst, src, width, height, srcStep, dstSkip, [&](u8* t, const u8* r) {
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
    });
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

// Plain 8-bit copy: whole rows, or the whole block where the rows follow
// each other in the source and in the target (a frame into a buffer of its
// width: one copy runs at the memory's speed, one a row pays each call's
// set-up, 0.55 of it); mirrored rows eight pixels per byte-swapped 64-bit
// word, or 16, 32 or 64 per vector shuffle.
void PlainCopy8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, u32 mirror, u32) {
    if ((mirror & 1) == 0 && srcStep == 0 && dstSkip == 0 && width > 0 && height > 0) {
        std::memcpy(dst, src, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        return;
    }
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

// The looked-up pixels of four source pixels (the first in the low byte),
// the first in the low 16 bits.
inline u64 LookUpFour(u32 four, const u16* table) {
    return u64{table[four & 0xFF]} | (u64{table[(four >> 8) & 0xFF]} << 16) |
           (u64{table[(four >> 16) & 0xFF]} << 32) | (u64{table[four >> 24]} << 48);
}

// Rows of a plain 8-to-16 copy, one table read per pixel: four source
// pixels per 32-bit load and four looked-up pixels per 64-bit store.
template <bool Mirror>
void TableRows(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, const u16* table) {
    const Offset pixel = Mirror ? -1 : 1;
    EachRow<1, 2, Mirror>(dst, src, width, height, srcStep, dstSkip, [&](u8* t, const u8* r) {
        i32 i = 0;
        for (; i + 4 <= width; i += 4) {
            const u32 four = Mirror ? __builtin_bswap32(Load32(r - i - 3)) : Load32(r + i);
            Store64(t + Offset{i} * 2, LookUpFour(four, table));
        }
        for (; i < width; ++i) Store16(t + Offset{i} * 2, table[r[Offset{i} * pixel]]);
    });
}

// Plain 8-to-16 copy: 64 pixels per vector lookup, or two pixels per read of
// the pair table, or else one per read of the table.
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
    } else {
        TableRows<Mirror>(dst, src, width, height, srcStep, dstSkip, table);
    }
}

// Colour-keyed 8-to-16 rows below level 3 (source index 0 keeps the
// target): eight pixels per step, looked up two per read of the pair table
// (Paired) or one per read of the table, and blended with the target's
// under the mask of zero source bytes. Rows of eight pixels or more end with
// a group moved back to end at the row's end (the pixels it draws twice get
// the same values again); shorter rows go pixel by pixel.
template <bool Mirror, bool Paired>
inline void KeyedGroup8To16(u8* t, const u8* r, i32 i, const u16* table, const u32* pairs) {
    // Source pixels i .. i + 7 in the low to high bytes.
    const u64 s = Mirror ? __builtin_bswap64(Load64(r - i - 7)) : Load64(r + i);
    Bytes16 colours;
    if constexpr (Paired) {
        // Pairs read straight into vector lanes and their indices straight
        // from the row: the vector shuffles, which bound this loop, stay at
        // four per eight pixels.
        const auto pair = [r, i, pairs](i32 k) {
            return LaneAt(pairs, Mirror ? __builtin_bswap16(Load16(r - i - 2 * k - 1)) : Load16(r + i + 2 * k));
        };
        const Pairs4 low = __builtin_shufflevector(pair(0), pair(1), 0, 4, 1, 5);
        const Pairs4 high = __builtin_shufflevector(pair(2), pair(3), 0, 4, 1, 5);
        colours = reinterpret_cast<Bytes16>(
            __builtin_shufflevector(reinterpret_cast<Quads2>(low), reinterpret_cast<Quads2>(high), 0, 2));
    } else {
        const Quads2 c = {LookUpFour(static_cast<u32>(s), table), LookUpFour(static_cast<u32>(s >> 32), table)};
        colours = reinterpret_cast<Bytes16>(c);
    }
    const Quads2 source = {s, 0};
    const Bytes16 zero = reinterpret_cast<Bytes16>(reinterpret_cast<Bytes16>(source) == 0);
    const Bytes16 keep = __builtin_shufflevector(zero, zero, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    u8* at = t + Offset{i} * 2;
    StoreBytes16(at, (LoadBytes16(at) & keep) | (colours & ~keep));
}

template <bool Mirror, bool Paired>
void KeyedRows8To16(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip, const u16* table,
                    const u32* pairs) {
    const Offset pixel = Mirror ? -1 : 1;
    EachRow<1, 2, Mirror>(dst, src, width, height, srcStep, dstSkip, [&](u8* t, const u8* r) {
        if (width >= 8) {
            i32 i = 0;
            for (; i + 8 <= width; i += 8) KeyedGroup8To16<Mirror, Paired>(t, r, i, table, pairs);
            if (i < width) KeyedGroup8To16<Mirror, Paired>(t, r, width - 8, table, pairs);
        } else {
            for (i32 i = 0; i < width; ++i) {
                const u8 v = r[Offset{i} * pixel];
                if (v != 0) Store16(t + Offset{i} * 2, table[v]);
            }
        }
    });
}

// Transparent 8-bit copy without other modes, for processors without the
// vector levels. Unmirrored rows of 16 pixels or more go 32 pixels per step
// in 16-byte vectors of the compiler's vector extension (SSE2 on x86-64):
// the source compared with 0 selects between source and target, and the
// row's last group is moved back to end at the row's end (the pixels it
// draws twice get the same value again). Mirrored and shorter rows take a
// select per pixel instead of a branch, eight at a time.
// Eight pixels per 64-bit word: a byte of the mask is 0xFF where the source
// byte is not 0 (its low seven bits carried into the top one, or the top one
// set).
inline u64 KeepNonZero(u64 source, u64 target) {
    constexpr u64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const u64 set = (((source & kLow7) + kLow7) | source) & ~kLow7;
    const u64 mask = (set >> 7) * 0xFF;
    return (source & mask) | (target & ~mask);
}

inline void KeepNonZero16(u8* t, const u8* r) {
    const Bytes16 source = LoadBytes16(r);
    const Bytes16 keep = reinterpret_cast<Bytes16>(source == 0);  // 0xFF where the target stays
    StoreBytes16(t, (LoadBytes16(t) & keep) | (source & ~keep));
}

void WideTransparentRow8(u8* t, const u8* r, i32 width) {
    i32 i = 0;
    for (; i + 32 <= width; i += 32) {
        KeepNonZero16(t + i, r + i);
        KeepNonZero16(t + i + 16, r + i + 16);
    }
    if (i + 16 <= width) {
        KeepNonZero16(t + i, r + i);
        i += 16;
    }
    if (i < width) KeepNonZero16(t + width - 16, r + width - 16);
}

template <bool Mirror>
void TransparentRows8(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip) {
    const Offset pixel = Mirror ? -1 : 1;
    EachRow<1, 1, Mirror>(dst, src, width, height, srcStep, dstSkip, [&](u8* t, const u8* r) {
        if (!Mirror && width >= 16) {
            WideTransparentRow8(t, r, width);
            return;
        }
        i32 i = 0;
        for (; i + 8 <= width; i += 8) {
            const u64 source = Mirror ? __builtin_bswap64(Load64(r - i - 7)) : Load64(r + i);
            Store64(t + i, KeepNonZero(source, Load64(t + i)));
        }
        for (; i < width; ++i) {
            const u8 v = r[Offset{i} * pixel];
            t[i] = v != 0 ? v : t[i];
        }
    });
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
        const u32* pairs = PairsFor(table, i64{width} * height);
#if defined(KV_BLIT_VBMI)
        if (!Mirror && pairs != nullptr && width >= 16 && Level() >= kAvx2) {
            Avx2Keyed8To16(dst, src, width, height, srcStep, dstSkip, pairs);
            return;
        }
#endif
        if (pairs != nullptr) {
            KeyedRows8To16<Mirror, true>(dst, src, width, height, srcStep, dstSkip, table, pairs);
        } else {
            KeyedRows8To16<Mirror, false>(dst, src, width, height, srcStep, dstSkip, table, nullptr);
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

}  // namespace blitloops

// ---- the tables --------------------------------------------------------------------------------------

#define KV_COPY8(i) &blitloops::Copy8<blitloops::Fold(i)>
#define KV_ROTATED8(i) &blitloops::Rotated8<blitloops::Fold(i)>
#define KV_COPY16(i) &blitloops::Copy16<(blitloops::Fold(i) & ~blitloops::kRemap)>
#define KV_COPY8TO16(i) &blitloops::Copy8To16<blitloops::Fold(i), false>
#define KV_COPY8TO16M(i) &blitloops::Copy8To16<blitloops::Fold(i), true>

const GSCopyLoop BlitCopy8[32] = {KV_ROW32(KV_COPY8)};
const GSRotatedLoop BlitRotated8[32] = {KV_ROW32(KV_ROTATED8)};
const GSCopyLoop BlitCopy16[32] = {KV_ROW32(KV_COPY16)};
const GSCopy8To16Loop BlitCopy8To16[32] = {KV_ROW32(KV_COPY8TO16)};
const GSCopy8To16Loop BlitCopy8To16Mirrored[32] = {KV_ROW32(KV_COPY8TO16M)};

#undef KV_COPY8
#undef KV_ROTATED8
#undef KV_COPY16
#undef KV_COPY8TO16
#undef KV_COPY8TO16M

bool BlitUseVectorUnits(bool wanted) {
    using namespace blitloops;
    gLevelCap.store(wanted ? kVbmi : 0, std::memory_order_relaxed);
    return LevelPresent() >= kVbmi;
}
i32 BlitVectorLevel(i32 cap) {
    using namespace blitloops;
    gLevelCap.store(cap < 0 ? 0 : cap > kVbmi ? kVbmi : cap, std::memory_order_relaxed);
    return Level();
}
