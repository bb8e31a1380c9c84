// The software back end's 2D primitives on 8-bit surfaces: points, lines,
// rectangle outlines, filled rectangles and three bitmap draws, the clear of
// a whole surface, and the clipping routines that the other back ends share.
// The software raster table holds these routines in its 2D entries; each has
// the signature of the entry it fills.
//
// Inner work is done by three loops:
//   - the span filler: walks a list of span records (one horizontal run each)
//     and writes the runs with one colour;
//   - the row filler: one run of bytes, 32 bits per store once aligned;
//   - the copy loops of the bitmap draws, one per draw kind (opaque, opaque
//     through a remap table, transparent, transparent through a remap table,
//     blended), plain and stretched.
//
// Every draw writes only inside the surface: with clipping on (surface flag
// bit 0) it is bounded by the clip rectangle, and always by the surface's own
// rectangle, so a clip rectangle larger than the surface or clipping switched
// off never reaches memory outside the pixels.
#pragma once

#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GFXSurface;
struct GFXBitmap;
struct GFXPalette;
struct GFXPaletteSet;

// ---- span lists --------------------------------------------------------------------------------

// One span of a span list. Records live in the 80-byte records of the shared
// polygon pool (GFXSurface::polygonPool); the rest of a record is not used
// here.
struct SoftSpanRecord {
    static constexpr u32 kNextRow = 0x20;  // move down one row before this span
    static constexpr u32 kEmpty = 0x4;     // nothing to draw in this record

    u32 flags;             // the first record of a list has 0
    i32 xStart;
    i32 countMinus1;       // pixels - 1
    SoftSpanRecord* next;  // null ends the list
};

// What the span filler draws: the list from its first row on, one colour,
// and a blend table (null: the colour is written as is; otherwise each pixel
// becomes table[(colour << 8) | pixel]).
struct SoftSpanFill {
    i32 startRow;
    u8 colour;
    const u8* blendTable;
    const SoftSpanRecord* head;
};

// Writes the spans of the list into the surface's pixels. Rows outside the
// surface are skipped and runs are cut to its width.
void SoftFillSpans(GFXSurface* s, const SoftSpanFill& fill);

// The row filler: count bytes of the colour from the address: single bytes up
// to a 4-byte boundary, then 32-bit words, then the tail.
void SoftFillRow(u8* row, i64 count, u8 colour);

// The pixel doubler: every 16-bit pixel of a width x height source becomes a
// 2 x 2 block of the destination (two pixels per 32-bit store). Pitches are
// in bytes.
void SoftDoublePixels16(const u8* source, i32 sourcePitch, u8* dest, i32 destPitch, i32 width, i32 height);
// The same for 8-bit pixels: every pixel of a width x height source becomes
// a 2 x 2 block, so the destination takes 2 x width bytes by 2 x height rows.
// Pitches are in bytes; nothing happens with a null source or destination.
void SoftDoublePixels8(const u8* source, i32 sourcePitch, u8* dest, i32 destPitch, i32 width, i32 height);

// ---- raster entries ----------------------------------------------------------------------------

// 0: fills an 8-bit surface with the colour (in one run when the rows are
// contiguous, else row by row); nothing on other depths.
void SoftClear(GFXSurface* s, u32 colour);
// 1: one pixel (the depth is not read). With clipping on, a point outside the
// clip rectangle is ignored; a point outside the surface always is.
void SoftDrawPoint(GFXSurface* s, const GFXPoint* at, f32 depth, u32 colour);
// 2: a line, both ends included, as one horizontal run per row; with clipping
// on, clipped to the clip rectangle first. The last-drawn rectangle becomes
// the line's bounding box.
void SoftDrawLine(GFXSurface* s, const GFXPoint* from, const GFXPoint* to, u32 colour);
// 3: the outline: top, right, left, then bottom edge (corners drawn twice); a
// rectangle of one row or one column is one line from corner to corner.
void SoftDrawRect(GFXSurface* s, const GFXRect* rect, u32 colour);
// 4: a filled rectangle, always clipped to the clip rectangle.
void SoftFillRect(GFXSurface* s, const GFXRect* rect, f32 depth, u32 colour);
// 5: the whole bitmap at the point (orientation 1 mirrors left-right, 2 turns
// upside down, 3 both).
void SoftDrawBitmap(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, u32 orientation);
// 6: the source rectangle of the bitmap at the point.
void SoftDrawBitmapRect(GFXSurface* s, GFXBitmap* bitmap, const GFXRect* source, const GFXPoint* at,
                        u32 orientation);
// 7: the whole bitmap stretched to the size at the point (flags bit 0 mirrors
// left-right, bit 1 upside down).
void SoftStretchBitmap(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, const GFXSize* size, u32 flags);

// ---- clipping and small routines ----------------------------------------------------------------

// Clips the segment to the inclusive rectangle in place: rejects when both
// ends lie beyond the same edge (or the segment misses the rectangle);
// otherwise each end outside moves onto the rectangle along the line (to the
// nearest pixel). False when nothing of the segment is inside.
bool ClipLine(GFXPoint* from, GFXPoint* to, const GFXRect* rect);
// a becomes the intersection of a and b; true when it is not empty.
bool IntersectRect(GFXRect* a, const GFXRect* b);
// Every edge the destination loses to the clip rectangle is taken off the
// source too; then every edge the source loses to its bounds is taken off the
// destination. True when the destination is not empty.
bool ClipBlitRects(GFXRect* dest, const GFXRect* clip, GFXRect* source, const GFXRect* sourceBounds);
// Cuts each destination edge beyond the clip rectangle and moves the source
// edge by cut x source size / destination size (integer division). The skips
// are the destination pixels cut where the loop starts: the left (top) edge,
// or with mirror flag 1 (2) the right (bottom) edge. True when both
// rectangles are not empty.
bool ClipStretchRects(GFXRect* source, GFXRect* dest, const GFXRect* clip, i32* skipX, i32* skipY,
                      u32 mirror);
// Adds or subtracts a point.
void OffsetPoint(GFXPoint* p, const GFXPoint* by);
void UnoffsetPoint(GFXPoint* p, const GFXPoint* by);
// The loops here are ordinary code: making code writable is never needed, so
// this succeeds and does nothing.
bool UnprotectCode(void* address, u32 length);

// ---- helpers shared with the bitmap draws of other routines ------------------------------------

// The palette set a bitmap's palette index selects: the first of the
// palette's sets (set count of them) whose id equals the index; the first set
// when the index is -1 or no set carries it. Null without a palette.
const GFXPaletteSet* SoftMatchPaletteSet(const GFXPalette* palette, i32 paletteIndex);
