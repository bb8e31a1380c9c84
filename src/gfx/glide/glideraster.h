// The Glide back end's raster routines and the process-wide drawing state
// they share (Glide keeps one open window, so there is one set): the vertex
// buffer, colours, modes, the pending bitmap and the texture entry table.
#pragma once

#include "gfx/glide/glidetexmem.h"
#include "gfx/rastertable.h"
#include "platform/glide/glide.h"

namespace Glide {

// Vertices a polygon may have; a longer polygon is rejected whole.
inline constexpr i32 kMaxVertices = 100;
// Entries and buckets of the texture entry table.
inline constexpr i32 kTextureEntries = 2048;
inline constexpr i32 kTextureBuckets = 2048;
// What the raster routines add to x and y so that a float keeps four
// fractional bits (3 x 2^18); the boards drop the bias with the high bits.
inline constexpr f32 kSnapBias = 786432.0f;

// The raster routine table of every Glide surface. Entries 16, 17 and 31
// are rewritten at run time (texture mode, two-unit boards).
extern GFXRasterTable gGlideRasterTable;

// Texture coordinates kept for the passes of light-mapped polygons.
struct UVW {
    f32 u = 0;
    f32 v = 0;
    f32 w = 0;
};

using VertexRoutine = void (*)(win::GrVertex* out, const VertexColour* colour);

struct DrawingState {
    VertexRoutine colourRoutine = nullptr;  // by shade mode
    VertexRoutine hazeRoutine = nullptr;    // by haze mode
    VertexRoutine alphaRoutine = nullptr;   // always the empty routine
    f32 constantColour[3] = {0, 0, 0};      // 0..255
    f32 constantAlpha = 255.0f;             // 0..255
    f32 lightColour[3] = {255, 255, 255};   // 0..255
    f32 hazeValue = 0.0f;                   // 0..255
    u32 hazeColour = 0;                     // 0x00RRGGBB
    i32 shadeMode = 1;
    i32 hazeMode = 8;
    i32 alphaMode = 0;
    i32 textureMode = -1;  // -1 after a point, line or rectangle: the next SetTextureMode acts
    GFXBitmap* pendingBitmap = nullptr;  // not owned
    f32 bitmapScaleU = 256.0f;
    f32 bitmapScaleV = 256.0f;
    f32 bitmapOffsetU = 0.0f;
    f32 bitmapOffsetV = 0.0f;
    bool textureWraps = false;  // SetTextureRepeat set wrap on unit 0
    i32 tmuCount = 1;           // of the open board
    win::GrVertex vertices[kMaxVertices] = {};
    i32 vertexCount = 0;        // of the polygon being built
    bool overflow = false;      // the polygon had more than kMaxVertices vertices
    UVW uvw[kMaxVertices] = {};
    i32 uvwCount = 0;
    GlideTextureCache* textures = nullptr;  // made by the first surface, owned here
    u32 serial = 0;                          // cache keys of built textures (advanced by 4)
};

extern DrawingState gDraw;

// Every routine, colour and mode back to its start: shade mode 1, haze mode
// 8, alpha mode 0, texture mode -1, empty buffers, one-unit routines in the
// table. The texture entry table is kept.
void ResetDrawingState();
// Entry 31 (and so 16 and 17) for boards with two texture units or one.
void UseTwoUnitRoutines(bool twoUnits);
// Makes the texture entry table when absent and resets it and texture
// memory for the board's units; DropTextureTables deletes the table.
void ResetTextureTables(i32 tmuCount);
void DropTextureTables();
// Draws the vertices queued since the last polygon as a list of lines
// (pairs; an odd last one is dropped) in the colour index `colour` with the
// line routine's flat colour set-up, then empties the queue. Nothing is
// drawn for a null surface or a queue that overflowed.
void FlushLineBatch(GFXSurface* s, u32 colour);
// Where a bitmap last went in texture memory (tests); null when it has not.
const GlideTextureRecord* BitmapTexture(const GFXBitmap* bitmap);

}  // namespace Glide
