#include "gfx/software/sw2d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/surface.h"

namespace {

using i128 = __int128;

constexpr u32 kPoolRecordsForLines = 3000;

// Rectangles in 64 bits, so that edges and sizes made from any i32 corners
// neither overflow nor wrap.
struct Rect64 {
    i64 left;
    i64 top;
    i64 right;
    i64 bottom;
};

Rect64 Widen(const GFXRect& r) { return Rect64{r.left, r.top, r.right, r.bottom}; }

bool IsEmpty(const Rect64& r) { return r.left > r.right || r.top > r.bottom; }

i32 Narrow(i64 v) {
    return static_cast<i32>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

GFXRect Narrow(const Rect64& r) { return GFXRect{Narrow(r.left), Narrow(r.top), Narrow(r.right), Narrow(r.bottom)}; }

bool Intersect(Rect64* a, const Rect64& b) {
    a->left = std::max(a->left, b.left);
    a->top = std::max(a->top, b.top);
    a->right = std::min(a->right, b.right);
    a->bottom = std::min(a->bottom, b.bottom);
    return !IsEmpty(*a);
}

// Where a draw may write: the surface's own rectangle, and the clip
// rectangle as well when clipping applies.
Rect64 DrawArea(const GFXSurface* s, bool clip) {
    Rect64 area{0, 0, i64{s->width} - 1, i64{s->height} - 1};
    if (clip) Intersect(&area, Widen(s->clipRect));
    return area;
}

bool ClipsToRect(const GFXSurface* s) { return (s->flags & GFXSurface::kFlagClip) != 0; }

u8* PixelAt(GFXSurface* s, i64 x, i64 y) {
    return s->pixels + static_cast<std::ptrdiff_t>(y) * s->pitch + static_cast<std::ptrdiff_t>(x);
}

// ---- clipping ---------------------------------------------------------------------------------

bool ClipBlit64(Rect64* dest, const Rect64& clip, Rect64* source, const Rect64& bounds) {
    // Edges the destination loses to the clip rectangle come off the source.
    if (dest->left < clip.left) {
        source->left += clip.left - dest->left;
        dest->left = clip.left;
    }
    if (dest->top < clip.top) {
        source->top += clip.top - dest->top;
        dest->top = clip.top;
    }
    if (dest->right > clip.right) {
        source->right -= dest->right - clip.right;
        dest->right = clip.right;
    }
    if (dest->bottom > clip.bottom) {
        source->bottom -= dest->bottom - clip.bottom;
        dest->bottom = clip.bottom;
    }
    // Edges the source loses to its bounds come off the destination.
    if (source->left < bounds.left) {
        dest->left += bounds.left - source->left;
        source->left = bounds.left;
    }
    if (source->top < bounds.top) {
        dest->top += bounds.top - source->top;
        source->top = bounds.top;
    }
    if (source->right > bounds.right) {
        dest->right -= source->right - bounds.right;
        source->right = bounds.right;
    }
    if (source->bottom > bounds.bottom) {
        dest->bottom -= source->bottom - bounds.bottom;
        source->bottom = bounds.bottom;
    }
    return !IsEmpty(*dest);
}

// Rounds num / den (den > 0) to the nearest integer, halves away from zero.
i64 RoundDiv(i128 num, i128 den) {
    const i128 twice = 2 * num;
    return static_cast<i64>(num >= 0 ? (twice + den) / (2 * den) : (twice - den) / (2 * den));
}

// ---- copy loops -------------------------------------------------------------------------------

enum class CopyKind { Opaque, OpaqueRemap, Transparent, TransparentRemap, Blended };

struct CopyLoop {
    CopyKind kind;
    const u8* remap;  // the remap kinds
    const u8* blend;  // Blended
};

// The loop for the bitmap's draw kind (flags & 0x37: 1 transparent, 4 or 5
// blended, anything else opaque). A bitmap with a palette index draws
// through the matching set's remap table when the surface has a palette.
// Blending needs the matching set's blend table; a set without one draws
// the bitmap opaque.
CopyLoop ChooseLoop(const GFXSurface* s, const GFXBitmap* b) {
    const u32 kind = b->flags & 0x37;
    const GFXPaletteSet* set = SoftMatchPaletteSet(s->palette, b->paletteIndex);
    if ((kind == 4 || kind == 5) && set != nullptr && set->translucencyTable != nullptr) {
        return CopyLoop{CopyKind::Blended, nullptr, set->translucencyTable};
    }
    const u8* remap = (b->paletteIndex != -1 && set != nullptr) ? set->remap : nullptr;
    if (kind == 1) return CopyLoop{remap != nullptr ? CopyKind::TransparentRemap : CopyKind::Transparent, remap, nullptr};
    return CopyLoop{remap != nullptr ? CopyKind::OpaqueRemap : CopyKind::Opaque, remap, nullptr};
}

template <CopyKind K>
inline void Put(u8* d, u8 src, const CopyLoop& loop) {
    if constexpr (K == CopyKind::Opaque) {
        *d = src;
    } else if constexpr (K == CopyKind::OpaqueRemap) {
        *d = loop.remap[src];
    } else if constexpr (K == CopyKind::Transparent) {
        if (src != 0) *d = src;
    } else if constexpr (K == CopyKind::TransparentRemap) {
        if (src != 0) *d = loop.remap[src];
    } else {
        *d = loop.blend[(static_cast<u32>(src) << 8) | *d];
    }
}

// Rows of width pixels: the source steps by srcStep per pixel (+1 or -1) and
// by srcPitch per row; the destination by 1 and destPitch.
struct CopyRun {
    u8* dest;
    std::ptrdiff_t destPitch;
    const u8* source;
    std::ptrdiff_t sourcePitch;
    i32 sourceStep;
    i64 width;
    i64 height;
};

template <CopyKind K>
void CopyRows(const CopyRun& run, const CopyLoop& loop) {
    u8* d = run.dest;
    const u8* src = run.source;
    for (i64 y = 0; y < run.height; ++y, d += run.destPitch, src += run.sourcePitch) {
        if constexpr (K == CopyKind::Opaque) {
            if (run.sourceStep == 1) {
                std::memmove(d, src, static_cast<std::size_t>(run.width));  // a surface may draw onto itself
                continue;
            }
        }
        const u8* sp = src;
        for (i64 x = 0; x < run.width; ++x, sp += run.sourceStep) Put<K>(d + x, *sp, loop);
    }
}

void CopyRowsFor(const CopyRun& run, const CopyLoop& loop) {
    switch (loop.kind) {
        case CopyKind::Opaque: CopyRows<CopyKind::Opaque>(run, loop); break;
        case CopyKind::OpaqueRemap: CopyRows<CopyKind::OpaqueRemap>(run, loop); break;
        case CopyKind::Transparent: CopyRows<CopyKind::Transparent>(run, loop); break;
        case CopyKind::TransparentRemap: CopyRows<CopyKind::TransparentRemap>(run, loop); break;
        case CopyKind::Blended: CopyRows<CopyKind::Blended>(run, loop); break;
    }
}

// A stretched position: an integer part and a 32-bit fraction.
struct Position {
    i64 whole;
    u32 fraction;
};

// The step of source size / destination size: the quotient and the remainder
// scaled to a 32-bit fraction.
Position StepOf(i64 sourceSize, i64 destSize) {
    return Position{sourceSize / destSize,
                    static_cast<u32>((static_cast<u64>(sourceSize % destSize) << 32) / static_cast<u64>(destSize))};
}

// The position after n steps from 0, exactly as n single advances make it.
Position Advance(const Position& step, i64 n) {
    const u64 fractions = static_cast<u64>(n) * step.fraction;
    return Position{n * step.whole + static_cast<i64>(fractions >> 32), static_cast<u32>(fractions)};
}

void StepOnce(Position* p, const Position& step) {
    const u32 before = p->fraction;
    p->fraction += step.fraction;
    p->whole += step.whole + (p->fraction < before ? 1 : 0);
}

// The stretched loops walk the destination in the loop's order (right to
// left when mirrored, bottom up when upside down) and the source forwards.
struct StretchRun {
    u8* dest;                  // first destination pixel in loop order
    std::ptrdiff_t destPitch;  // per row, in loop order
    i32 destStep;              // per pixel, in loop order
    const u8* source;          // the bitmap's top row
    std::ptrdiff_t sourcePitch;
    i64 width;                 // destination pixels per row
    i64 height;                // destination rows
    Position x0;               // source column of the first pixel of a row
    Position xStep;
    Position y0;               // source row of the first row
    Position yStep;
};

template <CopyKind K>
void StretchRows(const StretchRun& run, const CopyLoop& loop) {
    u8* drow = run.dest;
    Position y = run.y0;
    for (i64 r = 0; r < run.height; ++r, drow += run.destPitch, StepOnce(&y, run.yStep)) {
        const u8* srow = run.source + static_cast<std::ptrdiff_t>(y.whole) * run.sourcePitch;
        u8* d = drow;
        Position x = run.x0;
        for (i64 c = 0; c < run.width; ++c, d += run.destStep, StepOnce(&x, run.xStep)) {
            Put<K>(d, srow[x.whole], loop);
        }
    }
}

void StretchRowsFor(const StretchRun& run, const CopyLoop& loop) {
    switch (loop.kind) {
        case CopyKind::Opaque: StretchRows<CopyKind::Opaque>(run, loop); break;
        case CopyKind::OpaqueRemap: StretchRows<CopyKind::OpaqueRemap>(run, loop); break;
        case CopyKind::Transparent: StretchRows<CopyKind::Transparent>(run, loop); break;
        case CopyKind::TransparentRemap: StretchRows<CopyKind::TransparentRemap>(run, loop); break;
        case CopyKind::Blended: StretchRows<CopyKind::Blended>(run, loop); break;
    }
}

// ---- the line walker --------------------------------------------------------------------------

// Gives out span records of the shared pool; when the pool is used up the
// spans so far are filled and the pool is used again from its start.
class SpanWriter {
public:
    SpanWriter(GFXSurface* s, u8 colour) : s_(s), colour_(colour) {
        GFXPolygonPool& pool = GFXSurface::polygonPool;
        base_ = pool.base;
        capacity_ = pool.capacity;
    }

    void Add(i64 row, i64 left, i64 right) {
        if (used_ == capacity_) Flush();
        const bool first = used_ == 0;
        if (first) startRow_ = row;
        u32 flags = first ? 0u : SoftSpanRecord::kNextRow;
        // Runs are cut to the surface; a run wholly outside keeps its row.
        left = std::max<i64>(left, 0);
        right = std::min<i64>(right, i64{s_->width} - 1);
        if (left > right) {
            flags |= SoftSpanRecord::kEmpty;
            left = right = 0;
        }
        auto* record = new (base_ + static_cast<std::size_t>(used_) * GFXPolygonPool::kRecordBytes)
            SoftSpanRecord{flags, static_cast<i32>(left), static_cast<i32>(right - left), nullptr};
        if (last_ != nullptr) last_->next = record;
        if (first) head_ = record;
        last_ = record;
        ++used_;
    }

    void Flush() {
        if (used_ != 0) SoftFillSpans(s_, SoftSpanFill{static_cast<i32>(startRow_), colour_, nullptr, head_});
        used_ = 0;
        head_ = last_ = nullptr;
    }

private:
    GFXSurface* s_;
    u8 colour_;
    u8* base_;
    u32 capacity_;
    u32 used_ = 0;
    i64 startRow_ = 0;
    SoftSpanRecord* head_ = nullptr;
    SoftSpanRecord* last_ = nullptr;
};

}  // namespace

// ---- loops ------------------------------------------------------------------------------------

void SoftFillRow(u8* row, i64 count, u8 colour) {
    u8* p = row;
    i64 n = count;
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 3) != 0) {
        *p++ = colour;
        --n;
    }
    const u32 word = 0x01010101u * colour;
    for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &word, 4);
    while (n > 0) {
        *p++ = colour;
        --n;
    }
}

void SoftFillSpans(GFXSurface* s, const SoftSpanFill& fill) {
    if (s == nullptr || s->pixels == nullptr) return;
    const i64 width = s->width;
    const i64 height = s->height;
    i64 row = fill.startRow;
    for (const SoftSpanRecord* r = fill.head; r != nullptr; r = r->next) {
        if ((r->flags & SoftSpanRecord::kNextRow) != 0) ++row;
        if (row >= height) break;
        if ((r->flags & SoftSpanRecord::kEmpty) != 0 || row < 0) continue;
        const i64 left = std::max<i64>(r->xStart, 0);
        const i64 right = std::min<i64>(i64{r->xStart} + r->countMinus1, width - 1);
        if (left > right) continue;
        u8* p = PixelAt(s, left, row);
        if (fill.blendTable == nullptr) {
            SoftFillRow(p, right - left + 1, fill.colour);
        } else {
            const u32 high = static_cast<u32>(fill.colour) << 8;
            for (i64 x = left; x <= right; ++x, ++p) *p = fill.blendTable[high | *p];
        }
    }
}

void SoftDoublePixels16(const u8* source, i32 sourcePitch, u8* dest, i32 destPitch, i32 width, i32 height) {
    if (source == nullptr || dest == nullptr) return;
    for (i32 y = 0; y < height; ++y) {
        const u8* src = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        u8* top = dest + static_cast<std::ptrdiff_t>(2 * y) * destPitch;
        u8* bottom = top + destPitch;
        for (i32 x = 0; x < width; ++x) {
            u16 pixel;
            std::memcpy(&pixel, src + 2 * x, 2);
            const u32 pair = static_cast<u32>(pixel) | (static_cast<u32>(pixel) << 16);
            std::memcpy(top + 4 * x, &pair, 4);
            std::memcpy(bottom + 4 * x, &pair, 4);
        }
    }
}

void SoftDoublePixels8(const u8* source, i32 sourcePitch, u8* dest, i32 destPitch, i32 width, i32 height) {
    if (source == nullptr || dest == nullptr || width <= 0) return;
    for (i32 y = 0; y < height; ++y) {
        const u8* src = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        u8* top = dest + static_cast<std::ptrdiff_t>(2 * y) * destPitch;
        for (i32 x = 0; x < width; ++x) {
            top[2 * x] = src[x];
            top[2 * x + 1] = src[x];
        }
        // The second row of each pair is the first one again.
        std::memcpy(top + destPitch, top, static_cast<std::size_t>(width) * 2);
    }
}

// ---- raster entries ---------------------------------------------------------------------------

void SoftClear(GFXSurface* s, u32 colour) {
    if (s == nullptr || s->pixels == nullptr || s->depth != 8 || s->width <= 0 || s->height <= 0) return;
    const u8 c = static_cast<u8>(colour);
    const i64 rounded = (i64{s->width} + 3) & ~i64{3};
    if (s->pitch == rounded) {
        SoftFillRow(s->pixels, rounded * s->height, c);
        return;
    }
    for (i32 y = 0; y < s->height; ++y) SoftFillRow(PixelAt(s, 0, y), s->width, c);
}

void SoftDrawPoint(GFXSurface* s, const GFXPoint* at, f32, u32 colour) {
    if (s == nullptr || at == nullptr || s->pixels == nullptr) return;
    const Rect64 area = DrawArea(s, ClipsToRect(s));
    if (at->x < area.left || at->x > area.right || at->y < area.top || at->y > area.bottom) return;
    s->pixels[static_cast<std::ptrdiff_t>(at->y) * s->pitch + static_cast<std::ptrdiff_t>(s->depth / 8) * at->x] =
        static_cast<u8>(colour);
}

void SoftDrawLine(GFXSurface* s, const GFXPoint* from, const GFXPoint* to, u32 colour) {
    if (s == nullptr || from == nullptr || to == nullptr || s->pixels == nullptr) return;
    GFXPoint a = *from;
    GFXPoint b = *to;
    if (ClipsToRect(s) && !ClipLine(&a, &b, &s->clipRect)) return;
    s->lastRect = GFXRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (GFXSurface::polygonPool.base == nullptr && !GFXSurface::AllocPolygonPool(kPoolRecordsForLines)) return;

    // From the upper end down, one run per row: the |dx| + 1 columns are
    // spread over the rows by a quotient and a 32-bit fraction that starts at
    // half a step. A steep line (quotient 0) has one pixel per row and moves a
    // column on the rows where the fraction carries.
    if (a.y > b.y) std::swap(a, b);
    const i64 rows = i64{b.y} - a.y + 1;
    const i64 dx = i64{b.x} - a.x;
    const i64 dir = dx < 0 ? -1 : 1;
    const i64 columns = (dx < 0 ? -dx : dx) + 1;
    const i64 quotient = columns / rows;
    const u32 fraction = static_cast<u32>((static_cast<u64>(columns % rows) << 32) / static_cast<u64>(rows));
    const u32 start = fraction / 2;

    // Rows above the surface are stepped over in one go (the same sums the
    // row-by-row walk makes); rows below it are never walked.
    const i64 first = std::max<i64>(0, -i64{a.y});
    const i64 last = std::min<i64>(rows - 1, i64{s->height} - 1 - a.y);
    if (first > last) return;
    const i128 sum = static_cast<i128>(start) + static_cast<i128>(first) * fraction;
    const i64 carries = static_cast<i64>(sum >> 32);
    u32 acc = static_cast<u32>(static_cast<u64>(sum & 0xFFFFFFFF));
    i64 at = a.x + dir * (quotient == 0 ? carries : first * quotient + carries);

    SpanWriter spans(s, static_cast<u8>(colour));
    for (i64 k = first; k <= last; ++k) {
        const u32 before = acc;
        acc += fraction;
        const i64 carry = acc < before ? 1 : 0;
        const i64 run = quotient == 0 ? 1 : quotient + carry;
        const i64 left = dir > 0 ? at : at - (run - 1);
        spans.Add(a.y + k, left, left + run - 1);
        at += dir * (quotient == 0 ? carry : run);
    }
    spans.Flush();
}

void SoftDrawRect(GFXSurface* s, const GFXRect* rect, u32 colour) {
    if (s == nullptr || rect == nullptr) return;
    const GFXRect& r = *rect;
    if (r.bottom > r.top && r.right > r.left) {
        const GFXPoint topLeft{r.left, r.top};
        const GFXPoint topRight{r.right, r.top};
        const GFXPoint bottomLeft{r.left, r.bottom};
        const GFXPoint bottomRight{r.right, r.bottom};
        SoftDrawLine(s, &topLeft, &topRight, colour);
        SoftDrawLine(s, &topRight, &bottomRight, colour);
        SoftDrawLine(s, &topLeft, &bottomLeft, colour);
        SoftDrawLine(s, &bottomLeft, &bottomRight, colour);
        return;
    }
    const GFXPoint from{r.left, r.top};
    const GFXPoint to{r.right, r.bottom};
    SoftDrawLine(s, &from, &to, colour);
}

void SoftFillRect(GFXSurface* s, const GFXRect* rect, f32, u32 colour) {
    if (s == nullptr || rect == nullptr || s->pixels == nullptr) return;
    Rect64 r = Widen(*rect);
    if (!Intersect(&r, DrawArea(s, true))) return;
    const u8 c = static_cast<u8>(colour);
    for (i64 y = r.top; y <= r.bottom; ++y) SoftFillRow(PixelAt(s, r.left, y), r.right - r.left + 1, c);
}

void SoftDrawBitmap(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, u32 orientation) {
    if (bitmap == nullptr) return;
    const GFXRect whole{0, 0, bitmap->width - 1, bitmap->height - 1};
    SoftDrawBitmapRect(s, bitmap, &whole, at, orientation);
}

void SoftDrawBitmapRect(GFXSurface* s, GFXBitmap* bitmap, const GFXRect* source, const GFXPoint* at,
                        u32 orientation) {
    if (s == nullptr || bitmap == nullptr || source == nullptr || at == nullptr) return;
    if (s->pixels == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
    const bool mirrorX = (orientation & 1) != 0;
    const bool upsideDown = (orientation & 2) != 0;
    const i64 bw = bitmap->width;
    const i64 bh = bitmap->height;

    // The destination is the source rectangle moved to the point. A mirrored
    // axis is clipped in mirrored source columns (rows), so that what the
    // destination loses on one side comes off the other side of the source.
    Rect64 src = Widen(*source);
    Rect64 dest{at->x, at->y, i64{at->x} + (src.right - src.left), i64{at->y} + (src.bottom - src.top)};
    if (mirrorX) src = Rect64{bw - 1 - src.right, src.top, bw - 1 - src.left, src.bottom};
    if (upsideDown) src = Rect64{src.left, bh - 1 - src.bottom, src.right, bh - 1 - src.top};
    if (!ClipBlit64(&dest, DrawArea(s, ClipsToRect(s)), &src, Rect64{0, 0, bw - 1, bh - 1})) return;
    if (mirrorX) src = Rect64{bw - 1 - src.right, src.top, bw - 1 - src.left, src.bottom};
    if (upsideDown) src = Rect64{src.left, bh - 1 - src.bottom, src.right, bh - 1 - src.top};
    s->lastRect = Narrow(dest);

    const std::ptrdiff_t stride = bitmap->stride;
    const i64 column = mirrorX ? src.right : src.left;
    const i64 row = upsideDown ? src.bottom : src.top;
    const CopyRun run{PixelAt(s, dest.left, dest.top),
                      s->pitch,
                      bitmap->pixels + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(column),
                      upsideDown ? -stride : stride,
                      mirrorX ? -1 : 1,
                      dest.right - dest.left + 1,
                      dest.bottom - dest.top + 1};
    CopyRowsFor(run, ChooseLoop(s, bitmap));
}

void SoftStretchBitmap(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, const GFXSize* size, u32 flags) {
    if (s == nullptr || bitmap == nullptr || at == nullptr || size == nullptr) return;
    if (s->pixels == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
    if (size->width <= 0 || size->height <= 0) return;
    const i64 dw = size->width;
    const i64 dh = size->height;
    const i64 right = i64{at->x} + dw - 1;
    const i64 bottom = i64{at->y} + dh - 1;
    if (right > std::numeric_limits<i32>::max() || bottom > std::numeric_limits<i32>::max()) return;
    GFXRect dest{at->x, at->y, static_cast<i32>(right), static_cast<i32>(bottom)};
    s->lastRect = dest;

    GFXRect source{0, 0, bitmap->width - 1, bitmap->height - 1};
    const GFXRect area = Narrow(DrawArea(s, ClipsToRect(s)));
    i32 skipX = 0;
    i32 skipY = 0;
    if (!ClipStretchRects(&source, &dest, &area, &skipX, &skipY, flags & 3)) return;

    const bool mirrorX = (flags & 1) != 0;
    const bool upsideDown = (flags & 2) != 0;
    const Position xStep = StepOf(bitmap->width, dw);
    const Position yStep = StepOf(bitmap->height, dh);
    const StretchRun run{PixelAt(s, mirrorX ? dest.right : dest.left, upsideDown ? dest.bottom : dest.top),
                         upsideDown ? -static_cast<std::ptrdiff_t>(s->pitch) : s->pitch,
                         mirrorX ? -1 : 1,
                         bitmap->pixels,
                         bitmap->stride,
                         i64{dest.right} - dest.left + 1,
                         i64{dest.bottom} - dest.top + 1,
                         Advance(xStep, skipX),
                         xStep,
                         Advance(yStep, skipY),
                         yStep};
    StretchRowsFor(run, ChooseLoop(s, bitmap));
}

// ---- clipping and small routines --------------------------------------------------------------

bool ClipLine(GFXPoint* from, GFXPoint* to, const GFXRect* rect) {
    if (from == nullptr || to == nullptr || rect == nullptr) return false;
    const Rect64 r = Widen(*rect);
    auto code = [&r](const GFXPoint& p) {
        return (p.x < r.left ? 1 : 0) | (p.x > r.right ? 2 : 0) | (p.y < r.top ? 4 : 0) | (p.y > r.bottom ? 8 : 0);
    };
    const int c0 = code(*from);
    const int c1 = code(*to);
    if ((c0 & c1) != 0) return false;
    if ((c0 | c1) == 0) return true;

    // The part of the segment inside: parameters t = num / den along it,
    // entering at the largest entry and leaving at the smallest exit.
    const i64 x0 = from->x;
    const i64 y0 = from->y;
    const i64 dx = i64{to->x} - x0;
    const i64 dy = i64{to->y} - y0;
    i128 enterNum = 0, enterDen = 1, leaveNum = 1, leaveDen = 1;
    const i64 p[4] = {-dx, dx, -dy, dy};
    const i64 q[4] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to the edge and outside it
            continue;
        }
        // t = q / p, kept with a positive denominator.
        const i128 num = p[i] < 0 ? -i128{q[i]} : i128{q[i]};
        const i128 den = p[i] < 0 ? -i128{p[i]} : i128{p[i]};
        if (p[i] < 0) {
            if (num * enterDen > enterNum * den) {
                enterNum = num;
                enterDen = den;
            }
        } else if (num * leaveDen < leaveNum * den) {
            leaveNum = num;
            leaveDen = den;
        }
    }
    if (enterNum * leaveDen > leaveNum * enterDen) return false;  // the segment misses the rectangle
    const GFXPoint a = *from;
    if (c1 != 0) {
        to->x = Narrow(a.x + RoundDiv(i128{dx} * leaveNum, leaveDen));
        to->y = Narrow(a.y + RoundDiv(i128{dy} * leaveNum, leaveDen));
    }
    if (c0 != 0) {
        from->x = Narrow(a.x + RoundDiv(i128{dx} * enterNum, enterDen));
        from->y = Narrow(a.y + RoundDiv(i128{dy} * enterNum, enterDen));
    }
    return true;
}

bool IntersectRect(GFXRect* a, const GFXRect* b) {
    if (a == nullptr || b == nullptr) return false;
    a->left = std::max(a->left, b->left);
    a->top = std::max(a->top, b->top);
    a->right = std::min(a->right, b->right);
    a->bottom = std::min(a->bottom, b->bottom);
    return a->left <= a->right && a->top <= a->bottom;
}

bool ClipBlitRects(GFXRect* dest, const GFXRect* clip, GFXRect* source, const GFXRect* sourceBounds) {
    if (dest == nullptr || clip == nullptr || source == nullptr || sourceBounds == nullptr) return false;
    Rect64 d = Widen(*dest);
    Rect64 s = Widen(*source);
    const bool visible = ClipBlit64(&d, Widen(*clip), &s, Widen(*sourceBounds));
    *dest = Narrow(d);
    *source = Narrow(s);
    return visible;
}

bool ClipStretchRects(GFXRect* source, GFXRect* dest, const GFXRect* clip, i32* skipX, i32* skipY, u32 mirror) {
    if (source == nullptr || dest == nullptr || clip == nullptr || skipX == nullptr || skipY == nullptr) return false;
    Rect64 s = Widen(*source);
    Rect64 d = Widen(*dest);
    const Rect64 c = Widen(*clip);
    const i64 sw = s.right - s.left + 1;
    const i64 sh = s.bottom - s.top + 1;
    const i64 dw = d.right - d.left + 1;
    const i64 dh = d.bottom - d.top + 1;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
    const i64 cutLeft = std::max<i64>(0, c.left - d.left);
    const i64 cutRight = std::max<i64>(0, d.right - c.right);
    const i64 cutTop = std::max<i64>(0, c.top - d.top);
    const i64 cutBottom = std::max<i64>(0, d.bottom - c.bottom);
    d = Rect64{d.left + cutLeft, d.top + cutTop, d.right - cutRight, d.bottom - cutBottom};
    // The source edge that faces each cut destination edge moves by the cut
    // scaled to the source; on a mirrored axis that is the opposite edge.
    auto scaled = [](i64 cut, i64 from, i64 to) { return static_cast<i64>(i128{cut} * from / to); };
    const bool mx = (mirror & 1) != 0;
    const bool my = (mirror & 2) != 0;
    s.left += scaled(mx ? cutRight : cutLeft, sw, dw);
    s.right -= scaled(mx ? cutLeft : cutRight, sw, dw);
    s.top += scaled(my ? cutBottom : cutTop, sh, dh);
    s.bottom -= scaled(my ? cutTop : cutBottom, sh, dh);
    *skipX = Narrow(mx ? cutRight : cutLeft);
    *skipY = Narrow(my ? cutBottom : cutTop);
    *source = Narrow(s);
    *dest = Narrow(d);
    return !IsEmpty(s) && !IsEmpty(d);
}

void OffsetPoint(GFXPoint* p, const GFXPoint* by) {
    if (p == nullptr || by == nullptr) return;
    p->x = static_cast<i32>(static_cast<u32>(p->x) + static_cast<u32>(by->x));
    p->y = static_cast<i32>(static_cast<u32>(p->y) + static_cast<u32>(by->y));
}

void UnoffsetPoint(GFXPoint* p, const GFXPoint* by) {
    if (p == nullptr || by == nullptr) return;
    p->x = static_cast<i32>(static_cast<u32>(p->x) - static_cast<u32>(by->x));
    p->y = static_cast<i32>(static_cast<u32>(p->y) - static_cast<u32>(by->y));
}

bool UnprotectCode(void*, u32) { return true; }

const GFXPaletteSet* SoftMatchPaletteSet(const GFXPalette* palette, i32 paletteIndex) {
    if (palette == nullptr) return nullptr;
    if (paletteIndex != -1) {
        const u32 count = std::min<u32>(palette->setCount, GFXPalette::kMaxSets);
        for (u32 i = 0; i < count; ++i) {
            if (palette->sets[i].id == paletteIndex) return &palette->sets[i];
        }
    }
    return &palette->sets[0];
}
