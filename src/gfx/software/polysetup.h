// The front half of the software polygon rasteriser: the setup routines that
// turn the vertex list into gradients and reject polygons that face away or
// have no area, the edge walker that cuts a polygon into one span per pixel
// row, and the two other span drivers (rectangle rows and packed span lists).
//
// Orientation: on the screen (y down) a polygon is drawn when its vertices run
// clockwise; anticlockwise and degenerate polygons are rejected by setup.
//
// Coverage: rows ceil(y_top) to ceil(y_bottom) - 1, and in each row the pixels
// from ceil(x_left) to ceil(x_right) - 1, with the edge positions taken at the
// integer row (no half-pixel offset). Edges shared by two polygons are drawn
// by exactly one of them.
//
// Every setup routine and RasterizePolygon switch the program's conversion
// rounding (core/mathlib.h) to rounding down and leave it so.
#pragma once

#include "gfx/software/spanstate.h"

// Triangle setup routines: vertices 0, 1 and 2 of gPolygonVertices. They
// compute z always, and besides:
i32 SetupTriangleShaded(SpanGradients* g);              // I from colour
i32 SetupTriangleAffine(SpanGradients* g);              // u, v
i32 SetupTriangleShadedAffine(SpanGradients* g);        // I from colour, u, v
i32 SetupTrianglePerspective(SpanGradients* g);         // u z, v z
i32 SetupTriangleShadedPerspective(SpanGradients* g);   // I from colour, u z, v z
i32 SetupTriangleHazed(SpanGradients* g);               // I from haze
i32 SetupTriangleHazedAffine(SpanGradients* g);         // I from haze, u, v
i32 SetupTriangleHazedPerspective(SpanGradients* g);    // I from haze, u z, v z

// Polygon setup routines (any vertex count, by Newell's sums): z only, and
// z, u z, v z.
i32 SetupPolygonFlat(SpanGradients* g);
i32 SetupPolygonPerspective(SpanGradients* g);

// The entry of the setup tables that computes nothing: -1 (draw without
// gradients).
i32 SetupNothing(SpanGradients* g);

// The setup tables by mode word AND 15: the triangle table (used for exactly
// three vertices) and the polygon table (otherwise). Unlisted indexes give
// SetupNothing.
SetupRoutine TriangleSetupFor(u32 index);
SetupRoutine PolygonSetupFor(u32 index);

// Cuts gPolygonVertices down to the part inside the rectangle [left, right] x
// [top, bottom] (a convex polygon stays one polygon). Run after the setup
// routine: the gradients are planes over the whole screen and stay as they
// are; the list afterwards is what the edge walker and the scan converter
// cover. A crossing gets x, y, z, texture coordinates and colours interpolated
// along its edge in screen space (z, the perspective weight, is linear there;
// texture coordinates of perspective polygons are not, so the list's u and v
// of a crossing are approximate) and the extra word of the vertex it stands
// in for. A list already inside is left exactly as it is. False when nothing
// is left (the list is then empty) or the cut list would outgrow the list.
bool ClipPolygonToRect(f64 left, f64 top, f64 right, f64 bottom);

// Draws gPolygonVertices with the current span routine into the destination
// of gSpanState.
void RasterizePolygon();

// Calls the span routine with (x, count) for each row from gSpanState's
// current row up to, not including, its end row. Nothing when count <= 0.
void FillSpanRows(i32 x, i32 count);

// Draws the packed spans of a span list (an array of 32-bit words in blocks of
// 16; the last word of a block holds the index where the list continues) from
// index `first` up to `end`. A span word holds the row in bits 22-31, the first
// x in bits 11-21 and the pixel count in bits 0-10. Nothing when first == end.
void DrawSpanList(const u32* list, u32 first, u32 end);
