// The inner pixel loops of the 2D buffers: copies (plain and mirrored),
// quarter turns, stretches, rectangle fills and span fills, for 8-bit palette
// pixels and 16-bit RGB555 pixels.
//
// The loops are plain functions gathered in tables of 32 entries, one per blit
// index. The caller derives the index from its draw flags:
//
//   bit 0 (1)  transparent   draw flag 0x001
//   bit 1 (2)  remap         draw flag 0x100
//   bit 2 (4)  behind        draw flag 0x080
//   bit 3 (8)  stipple       draw flag 0x004
//   bit 4 (16) XOR           draw flag 0x200
//
// so that one drawing mode costs one table lookup. No loop checks bounds or
// clips: the caller clips once and hands over addresses and sizes (all sizes at
// least 1) that lie inside the buffer. Addresses are byte addresses and every
// step or skip is in bytes, also for 16-bit pixels. A null table entry draws
// nothing.
//
// Per-pixel rule of every indexed loop, for the target pixel at buffer
// position (X, Y):
//   1. stipple: skip unless X + Y is odd (the 8-to-16 copy tables: unless even);
//   2. behind: skip unless the target pixel is 0;
//   3. value: the source pixel or the fill colour; with remap an 8-bit value v
//      becomes RemapTable[v]; the 8-to-16 loops then look it up in the 16-bit
//      table;
//   4. with transparent, behind or XOR a value of 0 is skipped (fills make no
//      such test; the 8-to-16 loops test the looked-up colour, except index 1
//      of the two 8-to-16 copy tables, which tests the source index);
//   5. XOR: target ^= value; otherwise target = value.
// Transparent adds nothing to behind or XOR, and behind wins over XOR.
//
// Parity is (x + y) & 1 of the first target pixel (the top-left of the drawn
// rectangle), which anchors the stipple pattern to buffer coordinates.
#pragma once

#include "platform/basetypes.h"

// The global colour translation table applied to 8-bit sources and fill
// colours under the remap bit; the identity at start. Whoever changes entries
// restores them afterwards.
extern u8 RemapTable[256];

// ---- copies --------------------------------------------------------------------
// Target pixel (i, j) of the w x h rectangle at dst reads the source pixel that
// the source address reaches after i steps of one pixel (backwards when mirror
// bit 0 is set) in row j; after each row the source address (which has moved w
// pixels) gets srcStep added, and the target address (which has moved w pixels)
// gets dstSkip added.
using GSCopyLoop = void (*)(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                            u32 mirror, u32 parity);
// The same for 8-bit sources into 16-bit targets through a 16-bit remap table
// (256 RGB555 values); the mirrored table reads each source row backwards.
using GSCopy8To16Loop = void (*)(u8* dst, const u8* src, i32 width, i32 height, i32 srcStep, i32 dstSkip,
                                 const u16* table, u32 parity);

// ---- quarter turns (8 -> 8) --------------------------------------------------------
// The source address moves by pixelStep after each target pixel (one source
// stride down or up a column) and by rowStep after each target row (on top of
// the w pixel steps of that row).
using GSRotatedLoop = void (*)(u8* dst, const u8* src, i32 width, i32 height, i32 pixelStep, i32 rowStep,
                               i32 dstSkip, u32 parity);

// ---- stretches -----------------------------------------------------------------------
// srcWidth and srcHeight are the whole bitmap's size and fullWidth x
// fullHeight the size it is stretched to; the drawn part is width x height
// target pixels, of which clipCols columns and clipRows rows were cut away at
// the left and top. src is the source pixel at column clipCols * srcWidth /
// fullWidth of row clipRows * srcHeight / fullHeight (integer division); where
// the fixed-point stepping below reaches that column (row) one step later, the
// loop starts one column (row) earlier, so a clipped draw reads exactly the
// pixels an unclipped one reads and never runs past the bitmap.
// Horizontally q = srcWidth / fullWidth and f = (srcWidth % fullWidth) * 2^32 /
// fullWidth; each row starts its accumulator at f * clipCols (32-bit wrap), and
// after each target pixel the accumulator grows by f and the source moves q
// pixels, one more on a carry out of 32 bits. Vertically the same with the
// heights: the accumulator starts at fr * clipRows and each next row starts qr
// (or qr + 1 on a carry) source rows below the previous one. Mirror bit 0
// writes each target row from right to left, starting at its right end.
using GSScaledLoop = void (*)(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstSkip,
                              i32 width, i32 height, i32 fullWidth, i32 fullHeight, i32 clipCols,
                              i32 clipRows, u32 mirror, u32 parity);
// 8 -> 16 stretches take the 16-bit remap table in place of the mirror flag;
// the mirrored table writes from right to left.
using GSScaled8To16Loop = void (*)(const u8* src, i32 srcStride, i32 srcWidth, i32 srcHeight, u8* dst,
                                   i32 dstSkip, i32 width, i32 height, i32 fullWidth, i32 fullHeight,
                                   i32 clipCols, i32 clipRows, const u16* table, u32 parity);
// Turned stretches (8 -> 8): the same two accumulators with their roles
// turned. Along a target row the source walks its column: per target pixel
// srcHeight / fullWidth source rows (one more on a carry), each a pixelStep
// (plus or minus the source stride), the accumulator starting at
// fr * clipCols on each row. Per target row it moves srcWidth / fullHeight
// source columns (one more on a carry), each a rowStep (plus or minus one
// pixel), the accumulator starting at f * clipRows. fullWidth x fullHeight is
// the full target size of the turned, stretched bitmap; src is the source
// pixel clipCols * srcHeight / fullWidth steps along the column and
// clipRows * srcWidth / fullHeight steps sideways from the first pixel of the
// unclipped draw, corrected as for the stretches above.
using GSRotatedScaledLoop = void (*)(const u8* src, i32 pixelStep, i32 rowStep, i32 srcWidth, i32 srcHeight,
                                     u8* dst, i32 dstSkip, i32 width, i32 height, i32 fullWidth,
                                     i32 fullHeight, i32 clipCols, i32 clipRows, u32 parity);

// ---- fills -----------------------------------------------------------------------------
// colour: its low byte (8-bit) or low 16 bits (16-bit).
using GSFillLoop = void (*)(u8* dst, i32 dstSkip, i32 width, i32 height, u32 colour, u32 parity);

// ---- the tables --------------------------------------------------------------------------
extern const GSCopyLoop BlitCopy8[32];                 // 8 -> 8
extern const GSScaledLoop BlitScaled8[32];             // 8 -> 8
extern const GSRotatedLoop BlitRotated8[32];           // 8 -> 8, quarter turn
extern const GSRotatedScaledLoop BlitRotatedScaled8[32];  // 8 -> 8, quarter turn, stretched
extern const GSCopyLoop BlitCopy16[32];                // 16 -> 16 (remap bit: as without it)
extern const GSScaledLoop BlitScaled16[32];            // 16 -> 16 (remap bit: empty entries)
extern const GSCopy8To16Loop BlitCopy8To16[32];        // 8 -> 16
extern const GSCopy8To16Loop BlitCopy8To16Mirrored[32];
extern const GSScaled8To16Loop BlitScaled8To16[32];    // 8 -> 16
extern const GSScaled8To16Loop BlitScaled8To16Mirrored[32];
extern const GSFillLoop BlitFill8[32];                 // ignores bit 0
extern const GSFillLoop BlitFill16[32];                // ignores bits 0 and 1

// Whether the plain and transparent 8-to-16 copies and the mirrored and
// transparent 8-bit copies may use the processor's vector units where it
// has them (on at start; the output is the same either way, tests switch it
// off to check the portable loops).
// Returns whether the processor has the 64-byte byte permutes (level 3
// below).
bool BlitUseVectorUnits(bool wanted);
// The finer switch: caps the vector units those loops may use at `cap`
// (0 none, 1 SSSE3, 2 AVX2, 3 AVX-512 with 64-byte byte permutes; values
// outside 0..3 are taken as the nearer end) and returns the level then in
// use, the smaller of the cap and the best the processor has (0 off x86-64).
// BlitUseVectorUnits(true) is cap 3, (false) cap 0. Below level 3 the plain
// and transparent 8-to-16 copies of at least 256 pixels read pixel pairs
// from a table of 65536 pairs (256 KiB per thread), built once one 16-bit
// table has drawn 65536 pixels in such copies since another table was last
// used.
i32 BlitVectorLevel(i32 cap);

// ---- span fills ----------------------------------------------------------------------------
// One span of a line or ellipse (made by the buffer's drawing operations).
struct GSSpan {
    u32 flags;      // GSSpan::kEmpty, kTrimmedLeft, kTrimmedRight, kNewRow
    i32 x;          // first x
    i32 count;      // pixel count minus 1
    GSSpan* next;   // null ends the list

    static constexpr u32 kEmpty = 4;
    static constexpr u32 kTrimmedLeft = 8;
    static constexpr u32 kTrimmedRight = 16;
    static constexpr u32 kNewRow = 32;
};

// Walks the span list from row firstRow of the pixels: a span with kNewRow
// first moves down one row; a span with kEmpty is skipped; any other writes
// the colour to count + 1 pixels from its x. Not indexed: always writes.
void SpanFill8(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour);
void SpanFill16(u8* pixels, i32 stride, const GSSpan* spans, i32 firstRow, u32 colour);
