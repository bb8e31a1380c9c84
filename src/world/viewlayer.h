// A 2D buffer drawn as a layer into the 3D frame (by its tiles), and the
// colours a 3D buffer shows: what the view's frame, its cursor, its
// frame-rate overlay and the windows over it share.
#pragma once

#include "platform/basetypes.h"

class GS3DBuffer;
class GSPalette;

namespace world {

// A 3D buffer's colours: its 3D palette's, else the buffer's own; null without either.
const GSPalette* PaletteOf(GS3DBuffer* buffer);
// The layer's tiles, made on first use with the buffer's picture in them
// (new tiles are blank until an update copies the buffer into them); false
// when they cannot be made.
bool EnsureTiles(GS3DBuffer* layer);
// Draws a 2D layer into the frame at (x, y) of the frame, blended or not, at
// the depth.
void DrawLayer(GS3DBuffer* frame, GS3DBuffer* layer, i32 x, i32 y, bool blend, f32 depth);

}  // namespace world
