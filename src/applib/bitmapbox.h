// Bitmap boxes: frames for panels, menus and message boxes, drawn from nine
// bitmaps of a bitmap table. Relative to the first index given: 0 top-left
// corner, 1 top edge, 2 top-right corner, 3 left edge, 4 right edge,
// 5 bottom-left corner, 6 bottom edge, 7 bottom-right corner, 8 centre. The
// edges are tiled along the sides; the centre is filled with a colour, tiled
// with the ninth bitmap, or left alone.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

class GSBitmapTable;

// Colour argument: bit 23 makes the fill cover the whole rectangle instead of
// the inside of the frame; the other bits are a colour as GSBuffer::SetColor
// takes it, or one of the two values below.
inline constexpr u32 BOX_FILL_WHOLE = 0x800000;
inline constexpr u32 BOX_NO_FILL = 0x7FFFFF;      // the inside keeps what the buffer held
inline constexpr u32 BOX_TILE_CENTRE = 0x7FFFFE;  // the centre bitmap is tiled over the inside

// Draws the box into the buffer: the fill (only when the rectangle is wider
// and taller than the top-left and bottom-right corners together), the four
// edges clipped to the space between their corners, then the corners. Nothing
// is drawn when the rectangle lies wholly outside the buffer or a bitmap it
// needs is missing. The buffer's colour, flags and clip rectangle are left as
// they were.
void DrawBitmapBox(GSBuffer* buffer, GSBitmapTable* table, u32 first, GSRect rect, u32 colour);
