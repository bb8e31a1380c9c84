// The software rasteriser's program-wide state: the polygon vertex list that
// the AddVertex entries fill, and SpanState, the one block that the polygon
// setup, the edge walker, the span fills and the software raster table share.
//
// A polygon is drawn in three steps, all driven by the raster table:
//   1. a setup routine (gfx/software/polysetup.h) turns gPolygonVertices into
//      gradients (plane equations) in gSpanState.gradients, or rejects it;
//   2. a fill installer (gfx/software/spanfill.h) derives its per-polygon
//      values from the gradients and the texture into gSpanState and chooses
//      the span routine;
//   3. the edge walker (RasterizePolygon), the rectangle driver (FillSpanRows)
//      or the span-list driver (DrawSpanList) calls the span routine once per
//      horizontal run of pixels.
// Everything here is single-threaded: one polygon is drawn at a time.
//
// Numbers: 16.16 fixed point (value x 65536) for texture coordinates and
// shade rows, kept in 32-bit words that wrap; every conversion from floating
// point to an integer in this code takes the floor (FloorToInt).
#pragma once

#include <cmath>

#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

// One interpolated value over the screen: value(x, y) = dx * x + dy * y + origin.
struct GradientTriple {
    f64 dx;
    f64 dy;
    f64 origin;
};

// What a setup routine computes. z is the perspective weight (and the depth
// plane of the span buffer); u and v are 16.16 texture coordinates (u * z and
// v * z for perspective-correct texturing), per texture width and height until
// a fill installer scales them; shade is a 16.16 row of the lookup table.
struct SpanGradients {
    GradientTriple z;
    GradientTriple u;
    GradientTriple v;
    GradientTriple shade;
};

// A span routine: fills `count` (> 0) pixels from column x of the row whose
// first byte is `row`; y is that row's number. It writes exactly the pixels
// [x, x + count) and reads its per-polygon values from gSpanState.
using SpanRoutine = void (*)(u8* row, i32 x, i32 count, i32 y);

// A fill-table entry: writes the per-polygon values of its fill family into
// gSpanState and makes the family's span routine current.
using FillInstaller = void (*)();

// A setup routine: computes the gradients of gPolygonVertices into the block;
// 0 rejects the polygon (it faces away or has no area), anything else lets it
// be drawn (-1 from the entries that compute nothing).
using SetupRoutine = i32 (*)(SpanGradients* gradients);

// The vertices of the polygon being collected, in list order, as the AddVertex
// entries hand them over (copied; a missing texture coordinate or colour is
// stored as zeros).
struct PolygonVertexList {
    static constexpr u32 kMaxVertices = 100;

    ProjectedVertex vertex[kMaxVertices];
    TextureCoord tex[kMaxVertices];
    VertexColour colour[kMaxVertices];
    u32 extra[kMaxVertices];  // the vertex's extra word: its id for shared-edge matching
    u32 count = 0;
    // A vertex beyond kMaxVertices was dropped: the polygon is rejected by
    // every setup routine and drawn by nothing.
    bool overflowed = false;

    // Appends a vertex; false (and the polygon marked overflowed) when the
    // list is full.
    bool Add(const ProjectedVertex& v, const TextureCoord* t, const VertexColour* c, u32 extraWord);
    // Empties the list and clears the overflow mark.
    void Clear();
};

struct SpanState {
    // Gradients of the polygon being drawn (written by the setup routines; the
    // installers scale u by the texture width and v by its height in place).
    SpanGradients gradients;
    // Shade table (or the polygon's row of it in flat modes) or translucency
    // table.
    const u8* lookupTable;
    // The palette's shade levels x 65536 - 256: the scale of I from colour or
    // haze. Set by the software device whenever the shade or haze mode changes.
    f32 shadeScale;
    // The texture: texels are bytes, rows are textureWidth bytes apart.
    const u8* texels;
    i32 textureWidth;
    i32 textureHeight;
    // The colour of the untextured fills (low byte used).
    u32 colourIndex;
    // The first byte of row 0 of the destination, and the bytes from one row
    // to the next. The drivers keep their own row address; these stay as set.
    u8* destRow;
    i32 pitch;
    // The rows of FillSpanRows: from currentRow up to, not including, endRow.
    i32 currentRow;
    i32 endRow;
    // The current span routine (chosen by the last installer).
    SpanRoutine spanRoutine;

    // Per-polygon values that the installers derive for their span routines.
    i32 uStep;          // floor(du/dx), 16.16 texels per pixel (affine)
    i32 vStep;          // floor(dv/dx)
    i32 shadeStep;      // floor(dI/dx), 16.16 rows per pixel
    i32 maxShadeRow;    // the last row of the lookup table that I may select
    u32 widthMask;      // wrapping fills: texture width - 1
    u32 heightMask;     // wrapping fills: texture height - 1
};

extern SpanState gSpanState;
extern PolygonVertexList gPolygonVertices;

// Floor of a floating-point value as a 32-bit integer, as the processor's
// integer store does while rounding down: NaN, infinities and values outside
// the 32-bit range give 0x80000000.
inline i32 FloorToInt(f64 value) {
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(std::floor(value));
}

// The first pixel row at or below y: (floor(y x 65536) + 65535) >> 16, the
// smallest row not above y.
inline i32 FirstRowAt(f32 y) {
    const u32 fixed = static_cast<u32>(FloorToInt(static_cast<f64>(y) * 65536.0)) + 65535u;
    return static_cast<i32>(fixed) >> 16;
}

// The span routine that draws nothing.
void SpanNothing(u8* row, i32 x, i32 count, i32 y);
