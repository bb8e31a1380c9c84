// The raster routine table: 51 routines through which all 2D drawing, 3D
// polygon submission and render-state changes of a surface go. Every surface
// points at its back end's table (software, Direct3D, OpenGL or Glide); each
// back end owns one table and installs it in every surface it makes. Callers
// call an entry by its place and never ask which back end is behind it.
//
// Every routine takes the surface first. Rectangles are inclusive; colours
// given by index are indexes into the surface's current palette; the 3D
// entries take the records of gfx/gfxtypes.h.
//
// An entry that a back end does not need holds the shared empty routine
// (GFXEmptyRoutine); an entry whose result a caller reads is never empty.
// Entry 8 copies another surface in the software table, holds the empty
// routine in the Direct3D table and is null in the OpenGL and Glide tables:
// callers use it only on software surfaces. A back end
// may rewrite entries of its own table at run time (the software back end
// puts its frame end into entry 12, the Glide back end picks its two-unit
// routines for 16, 17 and 31), so the tables are not constant.
//
// Some entries also go by a second name; the code uses only the names here:
//   6 DrawBitmapSub (DrawBitmapRect)          14 AddVertexTex (AddVertexTextured)
//  15 AddVertexColour (AddVertexShaded)        16 AddVertexTexColour (AddVertexTexturedShaded)
//  20 SetAlphaMode (SetTranslucency)           21 SetColour (SetColor)
//  22 SetColourIndex (SetColorIndex)           23 SetHazeColour (SetHazeColor)
//  24 SetHazeColourIndex (SetHazeColorIndex)   25 SetLightColour (SetShadeColor)
//  26 SetLightIntensity (SetShadeLevel)        27 SetHazeValue (SetHazeLevel)
//  29 SetTransparency (SetTransparentTexels)   31 SetTextureMode (SetFillMode)
//  34 RegisterLightMap (RegisterLightMapTexture)  35 LookUpTexture (SelectTexture)
//  36 AllocLightMap (AllocateCacheSlot)        39 RefreshTexture (ReplaceTextureSource)
//  40 SetCacheOption (SetDetailLevel)          41 SetFillTextureSize (StampTexture)
//  43 SetDepthTest (SetDepthMode)              45 SetTextureRepeat (SetTextureWrap)
//  46 RefreshBitmapTexture (InvalidateTexture) 50 GetHazeValue (GetHazeLevel)
#pragma once

#include <cstddef>

#include "gfx/gfxtypes.h"

class GFXSurface;
class GFXFont;

struct GFXRasterTable {
    static constexpr i32 kEntryCount = 51;

    // ---- 2D (may be called outside a 3D frame at any time) ----------------
    // 0: fills the whole surface with the palette colour.
    void (*Clear)(GFXSurface* s, u32 colour);
    // 1: one pixel; the 3D back ends place it at the depth (0..1).
    void (*DrawPoint)(GFXSurface* s, const GFXPoint* at, f32 depth, u32 colour);
    // 2: a one-pixel line, both end pixels included; clipped while the
    // surface's clip flag is set.
    void (*DrawLine)(GFXSurface* s, const GFXPoint* from, const GFXPoint* to, u32 colour);
    // 3: the outline of a rectangle as DrawLine calls.
    void (*DrawRect)(GFXSurface* s, const GFXRect* rect, u32 colour);
    // 4: a filled rectangle, clipped; the 3D back ends place it at the depth.
    void (*FillRect)(GFXSurface* s, const GFXRect* rect, f32 depth, u32 colour);
    // 5: a whole bitmap with its top-left corner at the point; flags 1 mirror
    // left-right, 2 upside down.
    void (*DrawBitmap)(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, u32 flags);
    // 6: a rectangle of a bitmap at the point.
    void (*DrawBitmapSub)(GFXSurface* s, GFXBitmap* bitmap, const GFXRect* source, const GFXPoint* at,
                          u32 flags);
    // 7: a whole bitmap scaled to the size.
    void (*DrawBitmapStretch)(GFXSurface* s, GFXBitmap* bitmap, const GFXPoint* at, const GFXSize* size,
                              u32 flags);
    // 8: the whole source surface with its top-left corner at the point,
    // clipped (software); the empty routine on Direct3D, null on OpenGL and
    // Glide.
    void (*DrawSurface)(GFXSurface* s, GFXSurface* source, const GFXPoint* at);
    // 9: draws a string glyph by glyph at the point; the same routine in
    // every table.
    void (*DrawTextAt)(GFXSurface* s, GFXFont* font, const GFXPoint* at, const char* text);
    // 10: places a string in the rectangle by the font's layout flags, then
    // DrawTextAt; the same routine in every table.
    void (*DrawTextInRect)(GFXSurface* s, GFXFont* font, const GFXRect* rect, const char* text);

    // ---- 3D frame ---------------------------------------------------------
    // 11: enters 3D drawing for a frame (render statistics reset).
    void (*Begin3D)(GFXSurface* s);
    // 12: leaves 3D drawing (empty in the tables; see above).
    void (*End3D)(GFXSurface* s);
    // 13-16: append one vertex to the current polygon. The trailing word is
    // the vertex's extra word (an edge key from the vertex batch). A texture
    // coordinate is needed whenever the texture mode is not 0, a colour record
    // whenever the shade mode is 4 or the haze mode is 32; nothing checks it.
    void (*AddVertex)(GFXSurface* s, const ProjectedVertex* v, u32 extra);
    void (*AddVertexTex)(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, u32 extra);
    void (*AddVertexColour)(GFXSurface* s, const ProjectedVertex* v, const VertexColour* colour, u32 extra);
    void (*AddVertexTexColour)(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex,
                               const VertexColour* colour, u32 extra);
    // 17: draws the collected vertices as one convex polygon (a fan from the
    // first) under the current state, then empties the list.
    void (*EmitPolygon)(GFXSurface* s);

    // ---- render state -----------------------------------------------------
    // 18: 1 unlit, 2 flat (constant colour times the light colour), 4 per
    // vertex colour.
    void (*SetShadeMode)(GFXSurface* s, u32 mode);
    // 19: 8 no haze, 16 the haze value of SetHazeValue, 32 per vertex.
    void (*SetHazeMode)(GFXSurface* s, u32 mode);
    // 20: 0 opaque, 1..6 translucent variants.
    void (*SetAlphaMode)(GFXSurface* s, u32 mode);
    // 21: the constant polygon colour.
    void (*SetColour)(GFXSurface* s, const GFXColorF* colour);
    // 22: the constant colour from an entry of the palette set with the id
    // (the first set when none has it); in alpha mode 4 also the alpha.
    void (*SetColourIndex)(GFXSurface* s, u32 index, i32 paletteId);
    // 23, 24: the haze colour, given or from a palette entry.
    void (*SetHazeColour)(GFXSurface* s, const GFXColorF* colour);
    void (*SetHazeColourIndex)(GFXSurface* s, u32 index);
    // 25: the light colour of flat-shaded polygons.
    void (*SetLightColour)(GFXSurface* s, const GFXColorF* colour);
    // 26: a grey light level.
    void (*SetLightIntensity)(GFXSurface* s, f32 level);
    // 27: the haze amount of haze mode 16 (0..1).
    void (*SetHazeValue)(GFXSurface* s, f32 value);
    // 28: the constant alpha (0..1).
    void (*SetAlpha)(GFXSurface* s, f32 alpha);
    // 29: colour-key transparency of textures on (non-zero) or off.
    void (*SetTransparency)(GFXSurface* s, u32 on);
    // 30: the texture of the next polygons.
    void (*SetTexture)(GFXSurface* s, GFXBitmap* bitmap);
    // 31: 0 untextured; 1 textured; 2 textured with its light map; 3 the
    // light map alone, multiplied into the frame; 4 the texture alone as the
    // first of two passes whose second is mode 3. The software back end reads
    // 2 as "textured, with the surface palette's first set".
    void (*SetTextureMode)(GFXSurface* s, u32 mode);
    // 32: perspective-correct texturing on (non-zero) or off.
    void (*SetPerspectiveCorrection)(GFXSurface* s, u32 on);

    // ---- textures and light maps ------------------------------------------
    // 33: registers a texture cut from a rectangle of a bitmap, with its light
    // map (may be null on some back ends) and the light map's shift.
    void (*RegisterTexture)(GFXSurface* s, i32 width, u32 key0, u32 key1, i32 height, i32 x, i32 y,
                            i32 lightShift, LightMapRecord* lightMap, GFXBitmap* bitmap, i32 detailLevel);
    // 34: registers a texture produced by a fill routine, with a light map;
    // the two words before the light map are each back end's own.
    void (*RegisterLightMap)(GFXSurface* s, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32 word4,
                             u32 word5, LightMapRecord* lightMap);
    // 35: true when a texture is registered under the keys; it becomes current.
    bool (*LookUpTexture)(GFXSurface* s, u32 key0, u32 key1);
    // 36: a light map of at least the sample count from the shared light-map
    // pool (null when none can be had); the same routine in every table.
    LightMapRecord* (*AllocLightMap)(GFXSurface* s, i32 samples);
    // 37: the current texture's light map (null when none).
    LightMapRecord* (*GetLightMap)(GFXSurface* s);
    // 38: the current texture takes a new light map; the old one goes back to
    // the pool.
    void (*ReplaceLightMap)(GFXSurface* s, LightMapRecord* lightMap);
    // 39: the current texture takes the bitmap as its source.
    void (*RefreshTexture)(GFXSurface* s, GFXBitmap* bitmap);
    // 40: the software texture cache's option (the current texture's detail
    // level).
    void (*SetCacheOption)(GFXSurface* s, i32 value);
    // 41: the size the current texture's fill routine produces next.
    void (*SetFillTextureSize)(GFXSurface* s, u32 size);
    // 42: drops every resident texture.
    void (*FlushTextureCache)(GFXSurface* s);

    // ---- depth and the rest ------------------------------------------------
    // 43: 0 no test, no write; 1 test and write; 2 test only; 3 and 4 write
    // without test. The software back end reads it as its sort mode.
    void (*SetDepthTest)(GFXSurface* s, u32 mode);
    // 44: clears the depth buffer to the farthest value.
    void (*ClearDepth)(GFXSurface* s);
    // 45: texture coordinates repeat (1) or clamp.
    void (*SetTextureRepeat)(GFXSurface* s, u32 repeat);
    // 46: with flag 1 the bitmap's texture is converted again, otherwise it
    // is dropped.
    void (*RefreshBitmapTexture)(GFXSurface* s, GFXBitmap* bitmap, u8 flag);
    // 47: software back end: whether SetPerspectiveCorrection may switch
    // perspective on.
    void (*AllowPerspectiveCorrection)(GFXSurface* s, u32 allow);
    // 48: the 3D back ends' projection factors: the numerator of w for
    // vertices with depth, and the w of vertices without.
    void (*SetDepthScale)(GFXSurface* s, f32 depthScale, f32 flatScale);
    // 49, 50: the last haze mode and haze value set, unchanged.
    u32 (*GetHazeMode)(GFXSurface* s);
    f32 (*GetHazeValue)(GFXSurface* s);
};

static_assert(sizeof(GFXRasterTable) == GFXRasterTable::kEntryCount * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, DrawTextAt) == 9 * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, EmitPolygon) == 17 * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, SetPerspectiveCorrection) == 32 * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, AllocLightMap) == 36 * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, SetDepthTest) == 43 * sizeof(void (*)()));
static_assert(offsetof(GFXRasterTable, GetHazeValue) == 50 * sizeof(void (*)()));

// Entry 36 of every table: a light map of at least the sample count from the
// shared light-map pool (null when none can be had).
LightMapRecord* GFXAllocLightMap(GFXSurface* s, i32 samples);
// Gives a light map back to the shared pool (null is ignored); the back ends
// that recycle light maps call it.
void GFXFreeLightMap(LightMapRecord* lightMap);
// Scratch bytes from the software renderer's texture-cache arena, valid until
// the arena's cursor comes round to them again; null when more than the
// arena holds. Back ends that stage images before sending them use it.
u8* GFXAllocScratch(u32 bytes);

// The shared empty routine: a bare return that ignores its arguments. It takes
// the shape of whichever entry it is put in:
//     table.End3D = GFXEmptyRoutine;
template <typename... Args>
void GFXEmptyRoutine(Args...) {}
