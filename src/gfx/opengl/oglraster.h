// The OpenGL back end's raster routines as the table and the tests reach
// them: the haze queue (hazed polygons drawn a second time, blended towards
// the haze colour, in large batches) and the texture entries.
#pragma once

#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GFXSurface;

namespace OpenGL {

class Surface;
struct TextureRecord;

// One process-wide queue; empty after every End3D.
struct HazeQueue {
    static constexpr u32 kVertices = 1024;  // per list
    static constexpr u32 kFans = 256;
    // A list is drawn once it holds this many vertices, so that a following
    // polygon of up to 100 vertices still fits.
    static constexpr u32 kFlushAt = 900;

    f32 trianglePositions[kVertices][4];
    f32 triangleHaze[kVertices];
    f32 fanPositions[kVertices][4];
    f32 fanHaze[kVertices];
    i32 fanEnds[kFans];  // the fan-vertex count after each queued fan
    u32 triangleVertices;
    u32 fanVertices;
    u32 fanCount;
};
extern HazeQueue gHazeQueue;

// Gamma correction of one channel (0..1): c^(1 / gamma); gamma not above 0
// counts as 1.
f32 GammaChannel(f32 c, f32 gamma);

// Makes the record's texture resident on the unit: the fill routine's
// texture (built first when not resident) or the bitmap's, into the record's
// pooled tag.
void MakeRecordTexture(Surface* s, TextureRecord* record, i32 unit);
// The texture, then the light map (unit 1 with multitexture, else unit 0).
void MakeRecordResident(Surface* s, TextureRecord* record);

// Texture entries of the table (ogltexentries.cpp).
void GLRegisterTexture(GFXSurface* s, i32 width, u32 key0, u32 key1, i32 height, i32 x, i32 y, i32 lightShift,
                       LightMapRecord* lightMap, GFXBitmap* bitmap, i32 extra);
void GLRegisterLightMap(GFXSurface* s, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32 word4, u32 word5,
                        LightMapRecord* lightMap);
bool GLLookUpTexture(GFXSurface* s, u32 key0, u32 key1);
LightMapRecord* GLGetLightMap(GFXSurface* s);
void GLReplaceLightMap(GFXSurface* s, LightMapRecord* lightMap);
void GLSetFillTextureSize(GFXSurface* s, u32 size);
void GLFlushTextureCache(GFXSurface* s);
void GLRefreshBitmapTexture(GFXSurface* s, GFXBitmap* bitmap, u8 flag);
void GLSetTexture(GFXSurface* s, GFXBitmap* bitmap);

}  // namespace OpenGL
