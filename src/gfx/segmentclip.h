// Clipping of a 2D line segment to a surface's clip rectangle, shared by the
// back ends that draw lines through a device rather than span by span.
#pragma once

#include "gfx/gfxtypes.h"

// Clips the segment from *a to *b (pixels) to the rectangle r, both of whose
// corners are inclusive, by the Liang-Barsky method. An end that lies outside
// moves along the segment to where it leaves r, rounded to the nearest pixel;
// an end inside stays as it is. Returns false, leaving both ends untouched,
// when no part of the segment lies inside r (an empty r, with left > right or
// top > bottom, holds nothing). Neither a nor b may be null.
bool ClipSegmentToRect(GFXPoint* a, GFXPoint* b, const GFXRect& r);
