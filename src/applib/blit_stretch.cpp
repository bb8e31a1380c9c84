// The blit loops' stretches: plain and quarter-turned, 8-bit, 16-bit and
// 8-to-16, and their tables.
#include <cstddef>
#include <memory>

#include "applib/blit_internal.h"

namespace blitloops {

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

// Target pixel i of a doubled row takes pixel (i + phase) / 2 of the 8-bit
// source row at r. For 8-bit targets a vector of 16 source bytes makes 32
// target pixels; for 16-bit ones (Out 2) each source pixel's entry of
// `doubles`, its looked-up pixel twice, is read straight into a vector
// lane, four to a vector of eight target pixels (no lookup waits for
// another, and the 1 KiB of entries stays in the first-level cache, where
// the pair table would compete with the target's lines). A row of one group
// or more ends with a group moved back to end at an even distance from its
// start, and an odd last pixel on its own.
template <int Out>
void DoubleRow(u8* t, const u8* r, i32 width, i32 phase, const u32* doubles) {
    const auto pixel = [&](i32 i, i32 k) {
        if constexpr (Out == 1) {
            t[i] = r[k];
        } else {
            Store16(t + Offset{i} * 2, static_cast<u16>(doubles[r[k]]));
        }
    };
    if (phase != 0) {
        pixel(0, 0);
        t += Out;
        ++r;
        --width;
    }
    constexpr i32 kGroup = 32 / Out;  // target pixels per group
    const auto group = [&](i32 i) {
        const u8* s = r + i / 2;
        if constexpr (Out == 1) {
            const Bytes16 v = LoadBytes16(s);
            StoreBytes16(t + i, __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
            StoreBytes16(t + i + 16,
                         __builtin_shufflevector(v, v, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15));
        } else {
            const auto two = [&](i32 k) {
                return __builtin_shufflevector(LaneAt(doubles, s[k]), LaneAt(doubles, s[k + 1]), 0, 4, 1, 5);
            };
            const auto four = [&](i32 k) {
                const Quads2 low = reinterpret_cast<Quads2>(two(k)), high = reinterpret_cast<Quads2>(two(k + 2));
                return reinterpret_cast<Bytes16>(__builtin_shufflevector(low, high, 0, 2));
            };
            StoreBytes16(t + Offset{i} * 2, four(0));
            StoreBytes16(t + Offset{i} * 2 + 16, four(4));
        }
    };
    i32 i = 0;
    if (width >= kGroup) {  // one call of group, so that it is inlined
        const i32 last = (width - kGroup) & ~1;
        for (;; i += kGroup) {
            if (i > last) i = last;
            group(i);
            if (i == last) break;
        }
        i = last + kGroup;
    }
    for (; i < width; ++i) pixel(i, i / 2);
}

// Plain stretches of 8-bit sources (Out 1: 8-bit targets, 2: 16-bit through
// the table): the source column of every target column is worked out once,
// a target row that reads the same source row as the one above is a copy of
// it, and a row read at exactly twice its width (every source pixel twice,
// from the first or from the second target pixel on) is doubled a vector at
// a time.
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
    // Doubled: column i reads base + (i + phase) / 2.
    const Offset base = columns[0];
    const Offset phase = width >= 2 ? columns[1] - base : -1;
    bool doubled = !mirror && (phase == 0 || phase == 1);
    for (i32 i = 0; doubled && i < width; ++i) doubled = columns[static_cast<std::size_t>(i)] == base + (i + phase) / 2;
    u32 doubles[256];  // each looked-up pixel twice
    if (Out == 2 && doubled) {
        for (u32 v = 0; v < 256; ++v) doubles[v] = table[v] * 0x00010001u;
    }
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
                    DoubleRow<1>(t, r + base, width, static_cast<i32>(phase), nullptr);
                } else {
                    for (i32 i = 0; i < width; ++i) t[i] = r[columns[static_cast<std::size_t>(i)]];
                }
            } else {
                if (doubled) {
                    DoubleRow<2>(t, r + base, width, static_cast<i32>(phase), doubles);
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

}  // namespace blitloops

#define KV_SCALED8(i) &blitloops::Scaled8<blitloops::Fold(i)>
#define KV_ROTSCALED8(i) &blitloops::RotatedScaled8<blitloops::Fold(i)>
#define KV_SCALED16(i) \
    (((i) & blitloops::kRemap) != 0 ? nullptr : &blitloops::Scaled16<(blitloops::Fold(i) & ~blitloops::kRemap)>)
#define KV_SCALED8TO16(i) &blitloops::Scaled8To16<blitloops::Fold(i), false>
#define KV_SCALED8TO16M(i) &blitloops::Scaled8To16<blitloops::Fold(i), true>

const GSScaledLoop BlitScaled8[32] = {KV_ROW32(KV_SCALED8)};
const GSRotatedScaledLoop BlitRotatedScaled8[32] = {KV_ROW32(KV_ROTSCALED8)};
const GSScaledLoop BlitScaled16[32] = {KV_ROW32(KV_SCALED16)};
const GSScaled8To16Loop BlitScaled8To16[32] = {KV_ROW32(KV_SCALED8TO16)};
const GSScaled8To16Loop BlitScaled8To16Mirrored[32] = {KV_ROW32(KV_SCALED8TO16M)};

#undef KV_SCALED8
#undef KV_ROTSCALED8
#undef KV_SCALED16
#undef KV_SCALED8TO16
#undef KV_SCALED8TO16M
