// The blit loops' rectangle and span fills, and the fill tables.
#include <cstddef>
#include <cstring>

#include "applib/blit_internal.h"

namespace blitloops {

// ---- fills ----------------------------------------------------------------------------------------

template <unsigned M>
void Fill8(u8* dst, i32 dstSkip, i32 width, i32 height, u32 colour, u32 parity) {
    u8 v = static_cast<u8>(colour);
    // The colour is remapped once here, so the loops below never consult the table and a
    // remap-only fill can still take the memset path.
    if constexpr ((M & kRemap) != 0) v = RemapTable[v];
    Offset d = 0;
    for (i32 j = 0; j < height; ++j) {
        u8* t = dst + d;
        if constexpr ((M & ~kRemap) == 0) {
            std::memset(t, v, static_cast<std::size_t>(width));  // replicated colour, word stores
        } else {
            i32 i, step;
            // With parity 0, row 0 starts at column 1 and row 1 at column 0, giving a
            // checkerboard; without the stipple bit every column is visited.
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
        // dstSkip counts bytes from the end of one row to the start of the next, so the width is
        // added first.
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
            // One leading pixel brings a 2-byte-aligned row to a 4-byte boundary for the paired
            // stores. An unaligned row of 4 pixels is then written as 1, 2 and 1.
            if (!Aligned4(t)) {
                Store16(t, v);
                ++i;
            }
            // Both halves are equal, so the pair is right in either byte order.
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

}  // namespace blitloops

// Dropping the transparent bit means colour 0 is drawn like any other, and indices 0 and 1 share
// one loop.
#define KV_FILL8(i) &blitloops::Fill8<(blitloops::Fold(i) & ~blitloops::kTransparent)>
// 16-bit colours are not remapped, so index 2 also lands on the paired-store loop.
#define KV_FILL16(i) &blitloops::Fill16<(blitloops::Fold(i) & ~(blitloops::kTransparent | blitloops::kRemap))>

const GSFillLoop BlitFill8[32] = {KV_ROW32(KV_FILL8)};
const GSFillLoop BlitFill16[32] = {KV_ROW32(KV_FILL16)};

#undef KV_FILL8
#undef KV_FILL16

// ---- span fills ------------------------------------------------------------------------------------------

void SpanFill8(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour) {
    using namespace blitloops;
    Offset row = Offset{firstRow} * stride;
    for (const GSSpan* s = spans; s != nullptr; s = s->next) {
        // The row advances before the empty test, so an empty span can still move down a line.
        if ((s->flags & GSSpan::kNewRow) != 0) row += stride;
        if ((s->flags & GSSpan::kEmpty) != 0) continue;
        // count is one less than the pixels covered: 0 fills a single pixel.
        std::memset(pixels + row + s->x, static_cast<u8>(colour), static_cast<std::size_t>(s->count) + 1);
    }
}

void SpanFill16(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour) {
    using namespace blitloops;
    const u16 v = static_cast<u16>(colour);
    Offset row = Offset{firstRow} * stride;
    for (const GSSpan* s = spans; s != nullptr; s = s->next) {
        if ((s->flags & GSSpan::kNewRow) != 0) row += stride;
        if ((s->flags & GSSpan::kEmpty) != 0) continue;
        // x is in pixels and is doubled, while stride is already in bytes.
        u8* p = pixels + row + Offset{s->x} * 2;
        // The inclusive bound matches the 8-bit fill's count plus one.
        for (i32 i = 0; i <= s->count; ++i) Store16(p + Offset{i} * 2, v);
    }
}
