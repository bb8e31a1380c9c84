// The buffer operations that touch pixels: bitmaps (plain, mirrored, turned,
// stretched), rectangles, lines, ellipses, single pixels, and copying into
// another buffer. Each clips once and hands the inner loop to a blit routine.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "applib/blit.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/failreport.h"

namespace {

using Offset = std::ptrdiff_t;

// The bits combine: 3 mirrors both ways, which is what a half turn does. With kTurn set, the
// mirrors are applied to the bitmap first and the quarter turn after them.
constexpr u32 kMirrorX = 1;
constexpr u32 kMirrorY = 2;
constexpr u32 kTurn = 4;
// Orient folds this bit away before any other is tested: 8 ^ 11 = 3, 9 ^ 11 = 2, 12 ^ 11 = 7. The
// result no longer has the bit, so a second Orient further down the call chain changes nothing.
constexpr u32 kHalfTurn = 8;

// A half turn is both mirrors, and a quarter plus a half turn is a quarter
// turn of the bitmap mirrored both ways.
u32 Orient(u32 orientation) { return (orientation & kHalfTurn) != 0 ? orientation ^ 11u : orientation; }

// Covers the columns x to x + w - 1 and the rows y to y + h - 1. An empty box has w or h 0, never
// a negative size when it comes from ClipBox.
struct Box {
    i32 x;
    i32 y;
    i32 w;
    i32 h;
};

// The clip rectangle, kept within the buffer.
Box ClipBox(const GSBuffer& b) {
    // The sums are formed in 64 bits, so a clip rectangle near the ends of the i32 range cannot
    // wrap before it is cut to the buffer.
    const i64 l = std::max<i64>(b.clipX, 0);
    const i64 t = std::max<i64>(b.clipY, 0);
    const i64 r = std::min<i64>(i64{b.clipX} + b.clipWidth, b.width);
    const i64 d = std::min<i64>(i64{b.clipY} + b.clipHeight, b.height);
    return Box{static_cast<i32>(l), static_cast<i32>(t), static_cast<i32>(std::max<i64>(r - l, 0)),
               static_cast<i32>(std::max<i64>(d - t, 0))};
}

// How much of the rectangle (x, y, w, h) each edge of its visible part v cuts off.
struct Cuts {
    // Counted in target pixels and not negative, as v lies inside the rectangle. With x = -3, w =
    // 10 and v covering columns 0 to 6, left is 3 and right is 0.
    i64 left, right, top, bottom;
};
Cuts CutsOf(i64 x, i64 y, i64 w, i64 h, const Box& v) {
    return {v.x - x, x + w - (i64{v.x} + v.w), v.y - y, y + h - (i64{v.y} + v.h)};
}

// The part of the rectangle inside the clip box; false when nothing is.
bool Visible(const Box& clip, i64 x, i64 y, i64 w, i64 h, Box* out) {
    const i64 l = std::max<i64>(x, clip.x);
    const i64 t = std::max<i64>(y, clip.y);
    const i64 r = std::min<i64>(x + w, i64{clip.x} + clip.w);
    const i64 d = std::min<i64>(y + h, i64{clip.y} + clip.h);
    // out is written only on success, so callers may use their box only after a true result.
    if (r - l < 1 || d - t < 1) return false;
    *out = Box{static_cast<i32>(l), static_cast<i32>(t), static_cast<i32>(r - l), static_cast<i32>(d - t)};
    return true;
}

i32 Sat32(i64 v) { return static_cast<i32>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// Fills the caller's storage and returns a reference to it, so the rectangle can be passed by
// address within a single call. The storage must outlive that use.
const GSRect& ClipRectOf(const GSBuffer& b, GSRect* storage) {
    b.GetClipRect(storage);
    return *storage;
}

// Does nothing unless the buffer has a dirty list and GSBUF_DIRTY is set. The clip rectangle is
// read at this moment, so it must still be the one the drawing used.
void RecordDirty(GSBuffer& b, const Box& v) {
    if (b.dirty == nullptr || (b.drawFlags & GSBUF_DIRTY) == 0) return;
    GSRect clip;
    b.dirty->Add(v.x, v.y, v.w, v.h, &ClipRectOf(b, &clip));
}

void ReportNoTable() {
    FailureReport("GSBuffer::Draw(Bitmap) : Drawing to 16 bit buffer with a 8 bit bitmap that has no remap table.");
}

// ---- spans ------------------------------------------------------------------------------------------
// The span work area: rebuilt by each line and ellipse; it holds at most two
// spans for each visible row.
std::vector<GSSpan>& SpanArea() {
    // One area serves all buffers, and clear() keeps its capacity for the next shape. Spans and
    // the pointers into them last only until the next line or ellipse is built.
    static std::vector<GSSpan> area;
    return area;
}

// A span from left to right (inclusive) cut to the columns [cl, cr): marked
// trimmed on the side that lost pixels, or empty when none is left.
GSSpan CutSpan(i64 left, i64 right, i32 cl, i32 cr, u32 flags) {
    // The flags passed in are kept, kNewRow among them, so an emptied span still counts its row
    // for whoever walks the list.
    GSSpan s{flags, 0, 0, nullptr};
    if (left < cl) {
        left = cl;
        s.flags |= GSSpan::kTrimmedLeft;
    }
    if (right > i64{cr} - 1) {
        right = i64{cr} - 1;
        s.flags |= GSSpan::kTrimmedRight;
    }
    if (right < left) {
        s.flags |= GSSpan::kEmpty;
        return s;
    }
    s.x = static_cast<i32>(left);
    // The count is the number of pixels less one: a single pixel has count 0. Columns -2 to 5 cut
    // to [0, 4) give x = 0, count = 3 and both trimmed marks.
    s.count = static_cast<i32>(right - left);
    return s;
}

// Run this only once the vector is complete: the links point at its elements, and a push_back that
// reallocates would leave them dangling.
void LinkSpans(std::vector<GSSpan>& spans) {
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) spans[i].next = &spans[i + 1];
    if (!spans.empty()) spans.back().next = nullptr;
}

// Call between Prepare and Unprepare, as pixels and stride are read here. The colour is cut to the
// pixel size, and depths other than one or two bytes draw nothing.
void FillSpans(GSBuffer& b, const GSSpanState& state) {
    const u32 c = b.colour;
    if (b.pixels == nullptr) return;
    if (b.bytesPerPixel == 1) {
        SpanFill8(b.pixels, b.stride, state.first, state.firstRow, c & 0xFF);
    } else if (b.bytesPerPixel == 2) {
        SpanFill16(b.pixels, b.stride, state.first, state.firstRow, c & 0xFFFF);
    }
}

// Number of pixels from the centre line to the edge of an ellipse with
// radii a, b in row j counted outward from the centre (0: the row next to
// it): the pixels whose centres lie inside, (2i + 1)^2 b^2 + (2j + 1)^2 a^2
// <= 4 a^2 b^2.
__extension__ typedef unsigned __int128 u128;

// Gives the exact whole root, rounded down. The floating-point root is only a first guess, since a
// long double may not hold all of v; the two loops then move it to the right integer.
u64 SquareRoot(u128 v) {
    u64 s = static_cast<u64>(std::sqrt(static_cast<long double>(v)));
    while (s > 0 && static_cast<u128>(s) * s > v) --s;
    while (static_cast<u128>(s + 1) * (s + 1) <= v) ++s;
    return s;
}

// For a = b = 2, row 0 has rest 60, 60 / 4 = 15, root 3 and so 2 pixels; row 1 has rest 28, 28 / 4
// = 7, root 2 and so 1 pixel. The 128-bit type is needed because whole is a product of four radii.
i64 HalfWidth(i64 a, i64 b, i64 j) {
    const u128 a2 = static_cast<u128>(a) * static_cast<u128>(a);
    const u128 b2 = static_cast<u128>(b) * static_cast<u128>(b);
    const u128 k = static_cast<u128>(2 * j + 1);
    const u128 whole = 4 * a2 * b2;
    const u128 used = k * k * a2;
    if (used > whole) return 0;
    const u128 rest = whole - used;
    // Not even the pixel beside the centre line (i = 0) fits in this row, so its half width is 0.
    if (rest < b2) return 0;
    const u64 widest = SquareRoot(rest / b2);  // the largest 2i + 1 that fits, or one more
    // An odd root 2i + 1 gives i + 1 pixels, counting from i = 0. An even root is one too many,
    // and the division drops the excess: 3 gives 2, 2 gives 1.
    return static_cast<i64>((widest + 1) / 2);
}

}  // namespace

// ---- clipping helpers -----------------------------------------------------------------------------

bool ClipLine(GSLine* line, const GSEdges& box) {
    // Cuts the line to the box, whose edges are inclusive, by narrowing the stretch [enter, leave]
    // of it that is inside. Positions along the line run from 0 to 65536. When it returns false
    // the line is unchanged, because the ends are written last.
    if (line == nullptr) return false;
    const i64 x1 = line->x1;
    const i64 y1 = line->y1;
    const i64 dx = i64{line->x2} - x1;
    const i64 dy = i64{line->y2} - y1;
    i64 enter = 0;
    i64 leave = 65536;
    // For each edge: delta p and distance q, the segment being inside where
    // p * t <= q.
    const i64 p[4] = {-dx, dx, -dy, dy};
    const i64 q[4] = {x1 - box.left, i64{box.right} - x1, y1 - box.top, i64{box.bottom} - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel and outside
            continue;
        }
        // With x1 = 0, x2 = 100 and the right edge at 49, t is 49 * 65536 / 100 = 32112, and
        // along() turns that back into column 49.
        const i64 t = q[i] * 65536 / p[i];
        if (p[i] < 0) {  // entering
            // The line would enter past this edge only after it has left past another, so no part
            // of it is inside.
            if (t > leave) return false;
            if (t > enter) enter = t;
        } else {  // leaving
            if (t < enter) return false;
            if (t < leave) leave = t;
        }
    }
    auto along = [](i64 start, i64 delta, i64 t) {
        // Division truncates towards zero, so the half has to carry the sign of delta for lines
        // running left or up to round like those running right or down.
        const i64 half = delta > 0 ? 32768 : (delta < 0 ? -32768 : 0);
        return Sat32(start + (delta * t + half) / 65536);
    };
    // An end that needs no cut keeps its exact coordinates. Both ends are worked out from the
    // saved x1, y1 and deltas, so moving the second point does not disturb the first.
    if (leave < 65536) {
        line->x2 = along(x1, dx, leave);
        line->y2 = along(y1, dy, leave);
    }
    if (enter > 0) {
        line->x1 = along(x1, dx, enter);
        line->y1 = along(y1, dy, enter);
    }
    return true;
}

// Returns true when nothing is left to draw, also for a null state. The list is trimmed in place:
// rows above and below the clip are unlinked, while empty spans between them stay because they
// carry the row count.
bool ClipSpans(GSSpanState* state, const GSRect& clip) {
    if (state == nullptr) return true;
    const i64 top = clip.y;
    const i64 bottom = i64{clip.y} + clip.height;  // exclusive
    const i32 cl = clip.x;
    const i32 cr = Sat32(i64{clip.x} + clip.width);
    i64 row = state->firstRow;
    GSSpan* kept = nullptr;  // first span kept
    GSSpan* last = nullptr;
    bool visible = false;
    for (GSSpan* s = state->first; s != nullptr; s = s->next) {
        // A span does not store its row: the first lies in firstRow and each later kNewRow moves
        // down one. The flag on the first span is ignored.
        if (s != state->first && (s->flags & GSSpan::kNewRow) != 0) ++row;
        if (row < top) continue;
        if (row >= bottom) break;
        if (kept == nullptr) {
            kept = s;
            state->firstRow = static_cast<i32>(row);
            // firstRow now names this span's row, so a leftover kNewRow would count it twice.
            s->flags &= ~GSSpan::kNewRow;
        }
        if ((s->flags & GSSpan::kEmpty) == 0) {
            // x + count is the last column itself, as count is one less than the number of pixels;
            // CutSpan expects that inclusive end.
            const GSSpan cut = CutSpan(s->x, i64{s->x} + s->count, cl, cr, s->flags);
            s->flags = cut.flags;
            s->x = cut.x;
            s->count = cut.count;
            if ((s->flags & GSSpan::kEmpty) == 0) visible = true;
        }
        last = s;
    }
    if (last != nullptr) last->next = nullptr;
    state->first = kept;
    return !visible;
}

// ---- bitmaps ----------------------------------------------------------------------------------------

void GSBuffer::Draw(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || IsDefault()) return;
    // Orient comes before the test for a quarter turn so that the mirrors are final when
    // DrawRotated receives them.
    orientation = Orient(orientation);
    if ((orientation & kTurn) != 0) {
        DrawRotated(bitmap, x, y, orientation);
        return;
    }
    const i32 bw = bitmap->width;
    const i32 bh = bitmap->height;
    Box v;
    if (bw < 1 || bh < 1 || !Visible(ClipBox(*this), x, y, bw, bh, &v)) return;
    const bool mirrorX = (orientation & kMirrorX) != 0;
    const bool mirrorY = (orientation & kMirrorY) != 0;
    const i32 i0 = v.x - x;
    const i32 j0 = v.y - y;
    const i32 sbpp = bitmap->bytesPerPixel;
    const i32 sstride = bitmap->stride;
    // The source pixel under the first visible target pixel. With bw = 10 and three columns
    // clipped on the left, a plain draw starts at column 3 and a mirrored one at column 6, reading
    // leftwards.
    const i32 sx = mirrorX ? bw - 1 - i0 : i0;
    const i32 sy = mirrorY ? bh - 1 - j0 : j0;
    const u8* src = bitmap->pixels + Offset{sy} * sstride + Offset{sx} * sbpp;
    // Added at the end of a row, when src has already moved v.w pixels. For a stride of 10 and 4
    // one-byte pixels it is 6 when plain and 14 when mirrored sideways; both lead to the start of
    // the next source row.
    const i32 srcStep = (mirrorY ? -sstride : sstride) - (mirrorX ? -1 : 1) * v.w * sbpp;

    // pixels and stride are read only after Prepare, since a surface may move its memory.
    // Unprepare follows on every path from here, so do not add a return between them.
    Prepare(0);
    if (pixels != nullptr) {
        u8* dst = pixels + Offset{v.y} * stride + Offset{v.x} * bytesPerPixel;
        const i32 dstSkip = stride - bytesPerPixel * v.w;
        const u32 index = BlitIndex(drawFlags);
        // Taken from buffer coordinates, not from the bitmap's corner, so a draw clipped
        // differently keeps the same phase at the same pixel: (3, 4) gives 1.
        const u32 parity = static_cast<u32>(v.x + v.y) & 1;
        if (sbpp == 1 && bytesPerPixel == 1) {
            // A null table entry means there is no loop for this combination of flags, and then no
            // pixel is written.
            if (const GSCopyLoop loop = BlitCopy8[index]) loop(dst, src, v.w, v.h, srcStep, dstSkip, mirrorX, parity);
        } else if (sbpp == 1 && bytesPerPixel == 2) {
            // The remap table turns 8-bit source pixels into 16-bit ones. These loops take the
            // table where the others take mirrorX, which is why mirroring picks a separate set of
            // loops.
            const u16* table = bitmap->remap;
            if (table == nullptr) {
                ReportNoTable();
            } else if (const GSCopy8To16Loop loop = (mirrorX ? BlitCopy8To16Mirrored : BlitCopy8To16)[index]) {
                loop(dst, src, v.w, v.h, srcStep, dstSkip, table, parity);
            }
        } else if (sbpp == 2 && bytesPerPixel == 2) {
            if (const GSCopyLoop loop = BlitCopy16[index]) loop(dst, src, v.w, v.h, srcStep, dstSkip, mirrorX, parity);
        }
    }
    Unprepare(0);
    RecordDirty(*this, v);
}

void GSBuffer::DrawRotated(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || IsDefault()) return;
    orientation = Orient(orientation);
    const i32 bw = bitmap->width;
    const i32 bh = bitmap->height;
    Box v;
    // Turned a quarter clockwise, the bitmap covers height x width; target
    // (c, r) shows source (r, height - 1 - c) of the mirrored bitmap.
    if (bw < 1 || bh < 1 || !Visible(ClipBox(*this), x, y, bh, bw, &v)) return;
    const bool mirrorX = (orientation & kMirrorX) != 0;
    const bool mirrorY = (orientation & kMirrorY) != 0;
    const i32 c0 = v.x - x;
    const i32 r0 = v.y - y;
    const i32 sstride = bitmap->stride;
    // For a bitmap 4 wide and 3 high the target is 3 wide and 4 high, and its upper left pixel
    // shows source (0, 2), the lower left one.
    const i32 sx = mirrorX ? bw - 1 - r0 : r0;
    const i32 sy = mirrorY ? c0 : bh - 1 - c0;
    const u8* src = bitmap->pixels + Offset{sy} * sstride + sx;
    const i32 pixelStep = mirrorY ? sstride : -sstride;
    // Takes back the v.w steps along the source column, then moves one column sideways. With a
    // stride of 4 and v.w = 3 that is 1 + 12 = 13, from the bottom row of one column to the bottom
    // row of the next.
    const i32 rowStep = (mirrorX ? -1 : 1) - v.w * pixelStep;

    Prepare(0);
    if (pixels != nullptr && bitmap->bytesPerPixel == 1 && bytesPerPixel == 1) {
        if (const GSRotatedLoop loop = BlitRotated8[BlitIndex(drawFlags)]) {
            loop(pixels + Offset{v.y} * stride + v.x, src, v.w, v.h, pixelStep, rowStep, stride - v.w,
                 static_cast<u32>(v.x + v.y) & 1);
        }
    }
    Unprepare(0);
    RecordDirty(*this, v);
}

// Stretches the whole bitmap over w x h at (x, y). Clipping does not change the ratio: the cut
// parts are converted to source pixels and skipped.
void GSBuffer::DrawScaled(const GSBitmap* bitmap, i32 x, i32 y, i32 w, i32 h, u32 orientation) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || IsDefault() || w < 1 || h < 1) return;
    orientation = Orient(orientation);
    if ((orientation & kTurn) != 0) {
        DrawScaledRotated(bitmap, x, y, w, h, orientation);
        return;
    }
    const i64 bw = bitmap->width;
    const i64 bh = bitmap->height;
    Box v;
    if (bw < 1 || bh < 1 || !Visible(ClipBox(*this), x, y, w, h, &v)) return;
    const bool mirrorX = (orientation & kMirrorX) != 0;
    const bool mirrorY = (orientation & kMirrorY) != 0;
    const Cuts cut = CutsOf(x, y, w, h, v);
    const i64 cutLeft = cut.left, cutRight = cut.right, cutTop = cut.top, cutBottom = cut.bottom;
    // A mirrored row is written from its right end, so the columns cut at
    // the right are the ones its stepping skips; a bitmap mirrored top to
    // bottom is read upwards from its last row.
    const i64 skipCols = mirrorX ? cutRight : cutLeft;
    const i64 endCols = mirrorX ? cutLeft : cutRight;
    // Target pixels to source pixels: a bitmap 100 wide drawn 200 wide with 50 columns skipped
    // starts at source column 25.
    const i64 firstCol = skipCols * bw / w;
    const i64 firstRow = cutTop * bh / h;
    if (bw - firstCol - endCols * bw / w < 1 || bh - firstRow - cutBottom * bh / h < 1) return;
    const i32 sbpp = bitmap->bytesPerPixel;
    const i32 sstride = mirrorY ? -bitmap->stride : bitmap->stride;
    const i64 row = mirrorY ? bh - 1 - firstRow : firstRow;
    // The row already counts from the top, so it is multiplied by the bitmap's own stride; the
    // negated sstride is only for stepping from there.
    const u8* src = bitmap->pixels + Offset{row} * bitmap->stride + Offset{firstCol} * sbpp;

    // Set only when a loop was called, so a missing remap table or an unsupported pair of depths
    // leaves the dirty list alone.
    bool ran = false;
    Prepare(0);
    if (pixels != nullptr) {
        u8* dst = pixels + Offset{v.y} * stride + Offset{v.x} * bytesPerPixel;
        const i32 dstSkip = stride - bytesPerPixel * v.w;
        const u32 index = BlitIndex(drawFlags);
        const u32 parity = static_cast<u32>(v.x + v.y) & 1;
        // The loop receives the full size w x h and the skipped columns and rows besides the
        // visible size, so its stepping can belong to the whole picture and not just the part in
        // view.
        const i32 cols = static_cast<i32>(skipCols);
        const i32 rows = static_cast<i32>(cutTop);
        const i32 sw = static_cast<i32>(bw);
        const i32 sh = static_cast<i32>(bh);
        if (sbpp == 1 && bytesPerPixel == 1) {
            if (const GSScaledLoop loop = BlitScaled8[index]) {
                loop(src, sstride, sw, sh, dst, dstSkip, v.w, v.h, w, h, cols, rows, mirrorX, parity);
                ran = true;
            }
        } else if (sbpp == 1 && bytesPerPixel == 2) {
            const u16* table = bitmap->remap;
            if (table == nullptr) {
                ReportNoTable();
            } else if (const GSScaled8To16Loop loop = (mirrorX ? BlitScaled8To16Mirrored : BlitScaled8To16)[index]) {
                loop(src, sstride, sw, sh, dst, dstSkip, v.w, v.h, w, h, cols, rows, table, parity);
                ran = true;
            }
        } else if (sbpp == 2 && bytesPerPixel == 2) {
            if (const GSScaledLoop loop = BlitScaled16[index]) {
                loop(src, sstride, sw, sh, dst, dstSkip, v.w, v.h, w, h, cols, rows, mirrorX, parity);
                ran = true;
            }
        }
    }
    Unprepare(0);
    if (ran) RecordDirty(*this, v);
}

// w and h are the size on the target after the turn, so w is matched with the bitmap's height and
// h with its width.
void GSBuffer::DrawScaledRotated(const GSBitmap* bitmap, i32 x, i32 y, i32 w, i32 h, u32 orientation) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || IsDefault() || w < 1 || h < 1) return;
    orientation = Orient(orientation);
    const i64 bw = bitmap->width;
    const i64 bh = bitmap->height;
    Box v;
    if (bw < 1 || bh < 1 || !Visible(ClipBox(*this), x, y, w, h, &v)) return;
    const bool mirrorX = (orientation & kMirrorX) != 0;
    const bool mirrorY = (orientation & kMirrorY) != 0;
    const Cuts cut = CutsOf(x, y, w, h, v);
    const i64 cutLeft = cut.left, cutRight = cut.right, cutTop = cut.top, cutBottom = cut.bottom;
    // Along a target row the source walks a column (bitmap rows), down the
    // rows the source moves sideways (bitmap columns).
    const i64 along = cutLeft * bh / w;
    const i64 side = cutTop * bw / h;
    if (bh - along - cutRight * bh / w < 1 || bw - side - cutBottom * bw / h < 1) return;
    const i32 sstride = bitmap->stride;
    const i64 sx = mirrorX ? bw - 1 - side : side;
    const i64 sy = mirrorY ? along : bh - 1 - along;
    const u8* src = bitmap->pixels + Offset{sy} * sstride + Offset{sx};

    bool ran = false;
    Prepare(0);
    if (pixels != nullptr && bitmap->bytesPerPixel == 1 && bytesPerPixel == 1) {
        if (const GSRotatedScaledLoop loop = BlitRotatedScaled8[BlitIndex(drawFlags)]) {
            loop(src, mirrorY ? sstride : -sstride, mirrorX ? -1 : 1, static_cast<i32>(bw), static_cast<i32>(bh),
                 pixels + Offset{v.y} * stride + v.x, stride - v.w, v.w, v.h, w, h, static_cast<i32>(cutLeft),
                 static_cast<i32>(cutTop), static_cast<u32>(v.x + v.y) & 1);
            ran = true;
        }
    }
    Unprepare(0);
    if (ran) RecordDirty(*this, v);
}

// ---- rectangles, lines, ellipses, pixels ------------------------------------------------------------------

void GSBuffer::DrawRect(const GSRect* rect) {
    if (rect == nullptr || rect->width < 1 || rect->height < 1 || IsDefault()) return;
    const i64 x = rect->x;
    const i64 y = rect->y;
    // Lines include both ends, so the far edges are the last column and row, not one past them.
    const i32 r = Sat32(x + rect->width - 1);
    const i32 b = Sat32(y + rect->height - 1);
    // Each edge is clipped, drawn and recorded by DrawLine on its own. The corner pixels belong to
    // two edges and are drawn twice.
    if ((drawFlags & GSBUF_FILLED) == 0) {
        const GSLine edges[4] = {{rect->x, rect->y, r, rect->y},
                                 {r, rect->y, r, b},
                                 {rect->x, b, r, b},
                                 {rect->x, rect->y, rect->x, b}};
        for (const GSLine& edge : edges) DrawLine(&edge);
        return;
    }
    Box v;
    if (!Visible(ClipBox(*this), x, y, rect->width, rect->height, &v)) return;
    // What remains after clipping is one pixel thick and goes out as a line, which then does its
    // own preparing and recording.
    if (v.w == 1 || v.h == 1) {
        const GSLine line{v.x, v.y, v.x + v.w - 1, v.y + v.h - 1};
        DrawLine(&line);
        return;
    }
    Prepare(0);
    if (pixels != nullptr) {
        u8* dst = pixels + Offset{v.y} * stride + Offset{v.x} * bytesPerPixel;
        const i32 dstSkip = stride - bytesPerPixel * v.w;
        const u32 index = BlitIndex(drawFlags);
        const u32 parity = static_cast<u32>(v.x + v.y) & 1;
        const GSFillLoop loop =
            bytesPerPixel == 1 ? BlitFill8[index] : (bytesPerPixel == 2 ? BlitFill16[index] : nullptr);
        if (loop != nullptr) loop(dst, dstSkip, v.w, v.h, colour, parity);
    }
    Unprepare(0);
    RecordDirty(*this, v);
}

void GSBuffer::DrawLine(const GSLine* points) {
    if (points == nullptr || IsDefault()) return;
    const Box clip = ClipBox(*this);
    if (clip.w < 1 || clip.h < 1) return;
    // ClipLine and the swap below change the points, so they work on a copy and the caller's line
    // stays as it was.
    GSLine line = *points;
    const GSEdges box{clip.x, clip.y, clip.x + clip.w - 1, clip.y + clip.h - 1};
    if (!ClipLine(&line, box)) return;
    // Kept in its original direction for the dirty list, before the ends may be swapped.
    const GSLine clipped = line;

    // One span per row from the upper end down; the |dx| + 1 columns are
    // spread over the rows with a quotient and a 32-bit fraction that starts
    // at half a step.
    if (line.y1 > line.y2) {
        std::swap(line.x1, line.x2);
        std::swap(line.y1, line.y2);
    }
    // From (0, 0) to (9, 3) there are 4 rows and 10 columns: quotient 2 and a fraction of one
    // half. Starting at a quarter, the rows get 2, 3, 2 and 3 pixels, which adds up to 10.
    const i64 rows = i64{line.y2} - line.y1 + 1;
    const i64 dx = i64{line.x2} - line.x1;
    const i64 dir = dx < 0 ? -1 : 1;
    const i64 n = (dx < 0 ? -dx : dx) + 1;
    const i64 quotient = n / rows;
    const u32 fraction = static_cast<u32>((static_cast<u64>(n % rows) << 32) / static_cast<u64>(rows));
    u32 acc = fraction / 2;
    std::vector<GSSpan>& spans = SpanArea();
    spans.clear();
    spans.reserve(static_cast<std::size_t>(rows));
    i64 at = line.x1;
    for (i64 k = 0; k < rows; ++k) {
        const u32 before = acc;
        acc += fraction;
        // The sum wrapped past 32 bits, meaning that the fractions have added up to one more whole
        // column.
        const i64 carry = acc < before ? 1 : 0;
        // A steep line has fewer columns than rows and a quotient of 0. Each row then still gets
        // one pixel, and the column moves on only with a carry.
        const i64 run = quotient == 0 ? 1 : quotient + carry;
        // A span is stored by its left end. When the line runs left, at is the right end of the
        // run.
        const i64 left = dir > 0 ? at : at - (run - 1);
        spans.push_back(GSSpan{k == 0 ? 0u : GSSpan::kNewRow, Sat32(left), static_cast<i32>(run - 1), nullptr});
        at += dir * (quotient == 0 ? carry : run);
    }
    LinkSpans(spans);
    GSSpanState state{spans.data(), line.y1};
    // The ends of a clipped line are rounded: cut the spans to the clip as well.
    const GSRect clipRect{clip.x, clip.y, clip.w, clip.h};
    if (ClipSpans(&state, clipRect)) return;

    Prepare(0);
    FillSpans(*this, state);
    Unprepare(0);
    if (dirty != nullptr && (drawFlags & GSBUF_DIRTY) != 0) {
        GSRect clipNow;
        dirty->AddLine(clipped.x1, clipped.y1, clipped.x2, clipped.y2, &ClipRectOf(*this, &clipNow));
    }
}

// The centre lies between pixels: the shape covers columns cx - rx to cx + rx - 1 and rows cy - ry
// to cy + ry - 1, so both sizes are even.
void GSBuffer::DrawEllipse(const GSEllipse* ellipse) {
    if (ellipse == nullptr || IsDefault() || ellipse->rx < 1 || ellipse->ry < 1) return;
    const i64 cx = ellipse->cx;
    const i64 cy = ellipse->cy;
    const i64 rx = ellipse->rx;
    const i64 ry = ellipse->ry;
    const Box clip = ClipBox(*this);
    // Only the rows inside the clip rectangle are made.
    const i64 first = std::max<i64>(cy - ry, clip.y);
    const i64 last = std::min<i64>(cy + ry - 1, i64{clip.y} + clip.h - 1);
    if (clip.w < 1 || first > last) return;
    const bool filled = (drawFlags & GSBUF_FILLED) != 0;
    const i32 cl = clip.x;
    const i32 cr = clip.x + clip.w;
    std::vector<GSSpan>& spans = SpanArea();
    spans.clear();
    spans.reserve(static_cast<std::size_t>((last - first + 1) * 2));
    bool visible = false;
    auto push = [&](const GSSpan& s) {
        if ((s.flags & GSSpan::kEmpty) == 0) visible = true;
        spans.push_back(s);
    };
    for (i64 y = first; y <= last; ++y) {
        // Rows cy and cy - 1 both have j = 0, which makes the upper and lower halves equal.
        const i64 j = y >= cy ? y - cy : cy - 1 - y;
        const i64 wide = HalfWidth(rx, ry, j);
        const u32 newRow = y == first ? 0u : GSSpan::kNewRow;
        if (wide < 1) {
            // A row without pixels still needs a span, or all later rows would move up by one.
            push(GSSpan{newRow | GSSpan::kEmpty, 0, 0, nullptr});
            continue;
        }
        if (filled) {
            push(CutSpan(cx - wide, cx + wide - 1, cl, cr, newRow));
        } else {
            // From the next row's edge (outward) to this row's edge, at least
            // one pixel on each side.
            const i64 outer = j + 1 < ry ? HalfWidth(rx, ry, j + 1) : 0;
            // For radii of 2, row 0 has wide 2 and inner 1, one pixel at each side; row 1 has wide
            // 1 and inner 0, so its two pixels meet and close the outline.
            const i64 inner = std::min(outer, wide - 1);
            push(CutSpan(cx - wide, cx - inner - 1, cl, cr, newRow));
            // The right side lies in the same row as the left one, so it must not carry kNewRow.
            push(CutSpan(cx + inner, cx + wide - 1, cl, cr, 0));
        }
    }
    if (!visible) return;
    LinkSpans(spans);
    const GSSpanState state{spans.data(), static_cast<i32>(first)};
    Prepare(0);
    FillSpans(*this, state);
    Unprepare(0);
    // The whole box: its last column and row are drawn too.
    Box v;
    if (Visible(clip, cx - rx, cy - ry, 2 * rx, 2 * ry, &v)) RecordDirty(*this, v);
}

// Writes the colour as it is: the drawing flags that choose a blit loop have no effect here, only
// the clip and the dirty recording.
void GSBuffer::PutPixel(const GSPoint* point) {
    if (point == nullptr) return;
    const Box clip = ClipBox(*this);
    if (point->x < clip.x || point->y < clip.y || i64{point->x} >= i64{clip.x} + clip.w ||
        i64{point->y} >= i64{clip.y} + clip.h) {
        return;
    }
    Prepare(0);
    if (pixels != nullptr) {
        u8* p = pixels + Offset{point->y} * stride + Offset{point->x} * bytesPerPixel;
        if (bytesPerPixel == 1) {
            *p = static_cast<u8>(colour);
        } else if (bytesPerPixel == 2) {
            const u16 v = static_cast<u16>(colour);
            // The 16-bit value is stored byte by byte, low byte first, so the row needs no
            // particular alignment.
            p[0] = static_cast<u8>(v);
            p[1] = static_cast<u8>(v >> 8);
        }
    }
    Unprepare(0);
    if (dirty != nullptr && (drawFlags & GSBUF_DIRTY) != 0) dirty->Add(point->x, point->y, 1, 1, nullptr);
}

// Draws a filled rectangle over the whole buffer, so the clip rectangle still limits it and the
// other drawing flags still choose the loop. Colour and fill flag are put back afterwards.
void GSBuffer::Clear(u32 c) {
    if (IsDefault()) return;
    const u32 hadFilled = SetFlags(GSBUF_FILLED);
    const u32 previous = SetColor(c);
    const GSRect all{0, 0, width, height};
    DrawRect(&all);
    SetColor(previous);
    if (hadFilled == 0) ClearFlags(GSBUF_FILLED);
}

// ---- presentation -------------------------------------------------------------------------------------

void GSBuffer::Update(const GSRect* rect) {
    if (rect == nullptr || target == nullptr || pixels == nullptr) return;
    const Box whole{0, 0, width, height};
    Box r;
    // A visible part means width and height are at least 1, so the divisions below cannot be by
    // zero.
    if (!Visible(whole, rect->x, rect->y, rect->width, rect->height, &r)) return;
    GSRect destination{r.x, r.y, r.w, r.h};
    if ((drawFlags & GSBUF_SCALE) != 0) {
        // From buffer to target pixels: with a buffer 640 wide and a target 1280 wide, column 10
        // becomes 20. The origin is subtracted after this, so it counts in target pixels.
        destination.x = static_cast<i32>(i64{r.x} * target->width / width);
        destination.y = static_cast<i32>(i64{r.y} * target->height / height);
        destination.width = static_cast<i32>(i64{r.w} * target->width / width);
        destination.height = static_cast<i32>(i64{r.h} * target->height / height);
    }
    destination.x -= originX;
    destination.y -= originY;
    const GSRect source{r.x, r.y, r.w, r.h};
    Prepare(1);
    CopyTo(&source, target, &destination);
    Unprepare(1);
}

void GSBuffer::CopyTo(const GSRect* source, GSBuffer* to, const GSRect* where) {
    if (source == nullptr || to == nullptr || where == nullptr) return;
    if (source->width < 1 || source->height < 1 || where->width < 1 || where->height < 1) return;
    GSBitmap* view = AsBitmap();
    const Box targetWhole{0, 0, to->width, to->height};
    Box c;
    // The last return before the target's flags and clip are changed. From here the code must run
    // to the end, where both are restored.
    if (!Visible(targetWhole, where->x, where->y, where->width, where->height, &c)) return;

    // Opaque and plain on the target (recording stays on), within the target
    // rectangle only.
    const u32 flags = to->ClearFlags(4079);
    GSRect savedClip;
    to->GetClipRect(&savedClip);
    to->clipX = c.x;
    to->clipY = c.y;
    to->clipWidth = c.w;
    to->clipHeight = c.h;

    Prepare(0);
    view->pixels = pixels;  // a surface may have moved them
    if (source->width == where->width && source->height == where->height) {
        // The whole buffer is drawn, shifted so that the source rectangle lands in place: source x
        // 20 and target x 5 put it at -15, and the clip hides the rest.
        to->Draw(view, Sat32(i64{where->x} - source->x), Sat32(i64{where->y} - source->y), 0);
    } else {
        // The whole buffer is stretched so that the source rectangle lands on
        // the target rectangle; the temporary clip keeps the rest out.
        const i64 tw = where->width;
        const i64 th = where->height;
        const i64 sw = source->width;
        const i64 sh = source->height;
        // A source 50 wide at x = 10 going to 100 wide at 0 doubles everything: the buffer is
        // placed at -20 and drawn at twice its width.
        to->DrawScaled(view, Sat32(where->x - i64{source->x} * tw / sw), Sat32(where->y - i64{source->y} * th / sh),
                       Sat32(i64{width} * tw / sw), Sat32(i64{height} * th / sh), 0);
    }
    Unprepare(0);

    to->clipX = savedClip.x;
    to->clipY = savedClip.y;
    to->clipWidth = savedClip.width;
    to->clipHeight = savedClip.height;
    to->SetFlags(flags);
}
