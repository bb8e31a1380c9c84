// Small records shared by the whole graphics layer: integer points, sizes and
// inclusive rectangles, float colours, and what the 3D engine hands a
// surface's raster routines: a vertex's projected screen point, texture
// coordinate and colour record, a light map, and the terrain's tile fill
// routine. They live here, below the 3D engine, so that every back end can
// take them without knowing the engine.
#pragma once

#include "platform/basetypes.h"

struct GFXBitmap;

struct GFXPoint {
    i32 x;
    i32 y;
};

struct GFXSize {
    i32 width;
    i32 height;
};

// Both corners inclusive.
struct GFXRect {
    i32 left;
    i32 top;
    i32 right;
    i32 bottom;
};

// Red, green and blue, 0..1.
struct GFXColorF {
    f32 red;
    f32 green;
    f32 blue;
};

// The projected screen vertex: x and y in pixels, then z, the depth value in
// 0..1 that grows towards the viewer (0 marks a vertex without depth). The
// vertex batch keeps more after these three words; the raster routines read
// only these.
struct ProjectedVertex {
    f32 x;
    f32 y;
    f32 z;
};

// The colour record handed with a vertex: the haze value first, then red,
// green, blue and alpha, all 0..1.
struct VertexColour {
    f32 haze;
    f32 red;
    f32 green;
    f32 blue;
    f32 alpha;
};

// A texture coordinate, 0..1 across the texture.
struct TextureCoord {
    f32 u;
    f32 v;
};

// A light map: a grid of columns x rows 16-bit samples (the light level 0..15
// in the top four bits), shifted against the texture by an origin in level-0
// texels. The samples follow the six header bytes, row by row; the light-map
// pool hands out blocks of this shape and records their size class.
struct LightMapRecord {
    static constexpr u32 kHeaderBytes = 6;

    u8 width;      // columns
    u8 height;     // rows
    u8 x;          // x origin
    u8 y;          // y origin
    u8 spare;
    u8 sizeClass;  // set by the pool

    u16* Samples() { return reinterpret_cast<u16*>(reinterpret_cast<u8*>(this) + kHeaderBytes); }
    const u16* Samples() const {
        return reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(this) + kHeaderBytes);
    }
};
static_assert(sizeof(LightMapRecord) == LightMapRecord::kHeaderBytes);

// Renders one terrain tile's texels into an 8-bit bitmap: key1 packs the
// tile's x (bits 0-11), y (bits 12-23) and level (bits 24-31).
using TerrainTileFill = void (*)(GFXBitmap* target, u32 key0, u32 key1);
