// The software back end's raster table and the one rasteriser state that it
// drives. Every surface drawn by the software back end (memory, window DIB and
// full-screen surfaces) points at the same table and shares the same state:
// shade, haze, alpha and texture modes, the current palette set and colour
// map, the current colour and texture, the vertex list of the polygon being
// collected, and the sort mode.
//
// A polygon reaches the span routines through the mode word (below): the
// triangle or polygon setup table and the fill table of the dispatch object
// are indexed by it. Polygons are drawn either at once (sort mode 0) or
// recorded in the span buffer (sort modes 1-4), whose records are resolved
// by depth, scan line by scan line, when the frame ends (entry 12); there the
// opaque records are drawn first, then the keyed and translucent ones far to
// near.
//
// Mode word bits:
//     1  per-vertex shading (shade mode OR haze mode is 12 or 20)
//     2  textured (texture mode not 0)
//     4  perspective-correct texturing (perspective on, texture mode not 0)
//     8  per-vertex haze (shade mode OR haze mode is 33)
//    16  one shade row for the polygon (shade mode OR haze mode is 10, 17, 18)
//    32  translucent (alpha mode 1, 3, 4, 5 or 6)
//    64  texel 0 transparent (transparency on, texture mode not 0)
//   128  the texture repeats
//
// Colour map: the lookup table the fill routines read, derived from the
// current palette set's tables (c = shade mode OR haze mode):
//   10: shade table + constant-shade row;  12: shade table;
//   17: haze table + haze shade row;       18: shade table + haze block +
//   constant-shade row;  20: shade table + haze block;  33: haze table;
//   otherwise unchanged. Alpha mode 4 (on a set change), and SetTexture in
//   alpha modes 3, 5 and 6, make it the set's translucency table.
//
// Every reachable mode word draws: a word without a fill member of its own
// takes the member of the nearest word below it (SoftFillModeFor), and a
// translucent polygon blends through the current set's translucency table,
// else the first one of the palette's sets, else it draws opaque.
// A polygon that reaches off the surface is drawn where it lies on it.
// A polygon whose fill reads a shade row is not drawn while there is no
// shade or haze table (the set lacks it, or no set is chosen); a textured
// polygon is not drawn without a texture. A palette change on any software
// surface forgets the current set, the colour map and the current texture.
//
// Everything here runs on the window thread.
#pragma once

#include <memory>
#include <vector>

#include "gfx/rastertable.h"
#include "gfx/software/edgescan.h"
#include "gfx/software/spanstate.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GFXSurface;
struct GFXBitmap;
struct GFXPalette;
struct GFXPaletteSet;

// Mode word bits.
enum SoftModeBits : u32 {
    kSoftModeShaded = 1,
    kSoftModeTextured = 2,
    kSoftModePerspective = 4,
    kSoftModeHazed = 8,
    kSoftModeFlat = 16,
    kSoftModeTranslucent = 32,
    kSoftModeKeyed = 64,
    kSoftModeRepeat = 128,
};

// The mode word whose fill member draws polygons of the mode word: the word
// itself when it has a member, else the member that keeps the most of what the
// word asks for. Bits are given up in this order: the shading bits (1, 8, 16)
// first, then translucency (32), then texel-0 transparency (64), then the
// repeat (128). The texture bits 2 and 4 are never given up: the setup
// routine they choose computed the gradients the fill reads. So affine
// mapping never repeats, translucency outranks shading, and a keyed outline
// outranks translucency. Only the low 8 bits of the word count; a word with
// bit 4 but not bit 2, which the state never makes, keeps the empty fill.
u32 SoftFillModeFor(u32 mode);

// The dispatch object: the mode word and the three routine tables, built once
// at start-up; fill[i] is the member of SoftFillModeFor(i).
struct SoftDispatch {
    u8 spare = 0;
    u32 mode = 0;
    FillInstaller fill[256];         // by the whole mode word
    u8 fillMode[256];                // SoftFillModeFor of each word (what fill[] draws)
    SetupRoutine triangleSetup[16];  // by mode AND 15, for exactly 3 vertices
    SetupRoutine polygonSetup[16];   // by mode AND 15, otherwise

    SoftDispatch();
};
extern SoftDispatch gSoftDispatch;

// What the colour map points into.
enum class SoftColourMapKind : u8 {
    kNone,          // no table
    kShade,         // a row of a shade or haze table
    kTranslucency,  // a 256 x 256 translucency table
};

// The rasteriser state, with its start values.
struct SoftRasterState {
    u32 shadeMode = 1;    // 1 unlit, 2 flat, 4 per vertex
    u32 hazeMode = 8;     // 8 none, 16 whole polygon, 32 per vertex
    u32 alphaMode = 0;    // 0..6
    i32 textureMode = -1; // 0..4, -1 until first set
    f32 hazeValue = 0.0f; // as given (GetHazeValue answers it unchanged)
    u32 hazeShadeRow = 0; // trunc((shade levels - 1) x haze) x 256
    u32 hazeBlock = 0;    // trunc((haze levels - 1) x haze) x shade levels x 256
    f32 shade = 0.0f;     // the constant shade, 0..1
    u32 shadeRow = 0;     // trunc((shade levels - 1) x shade) x 256

    // The current palette set and the palette it belongs to (none until a
    // call selects one, and again after a palette change).
    const GFXPalette* palette = nullptr;
    const GFXPaletteSet* paletteSet = nullptr;
    const u8* colourMap = nullptr;
    SoftColourMapKind colourMapKind = SoftColourMapKind::kNone;
    u32 colour = 0;  // the palette index the fills draw with

    // The texture of SetTexture: its first row, bytes per row and rows.
    const u8* texels = nullptr;
    i32 textureStride = 0;
    i32 textureHeight = 0;

    u8 transparency = 0;
    u8 perspective = 0;
    u8 perspectiveAllowed = 1;
    u8 textureRepeat = 0;
    u8 split = 0;   // polygons go out as triangles while their vertices arrive
    u8 reject = 0;  // a vertex of the polygon being collected cannot be drawn (NaN or infinite
                    // position, negative texture coordinate)
    // Per collected vertex: it failed the reject test.
    u8 vertexRejected[PolygonVertexList::kMaxVertices] = {};
    u32 splitCounter = 0xFFFFFFFFu;  // the extra word of the next split's vertex

    u32 sortMode = 0;  // 0 immediate, 1..4 span buffer
    u32 keyFlags = 0;  // 1 in sort modes 3 and 4 (records keep overlaps they lead)

    // Copied from the surface when a frame begins.
    GFXRect clip{0, 0, 0, 0};
    i32 height = 0;
};
extern SoftRasterState gSoftRaster;

// The span buffer's polygon records: two pools that grow in blocks (1000
// opaque, 100 translucent records) and never move, each with a cursor that
// frame begin puts back to the start.
class SoftRecordPool {
public:
    explicit SoftRecordPool(u32 blockRecords) : blockRecords_(blockRecords) {}

    // The next record (the pool grows by a block when full); the cursor
    // does not move until Commit.
    SpanPolygon* Next();
    void Commit() { ++used_; }
    void Rewind() { used_ = 0; }
    // Makes sure the first block exists.
    void Prepare();

    u32 Used() const { return used_; }
    u32 Capacity() const { return static_cast<u32>(blocks_.size()) * blockRecords_; }
    SpanPolygon* At(u32 index) { return &blocks_[index / blockRecords_][index % blockRecords_]; }

private:
    u32 blockRecords_;
    u32 used_ = 0;
    std::vector<std::unique_ptr<SpanPolygon[]>> blocks_;
};
extern SoftRecordPool gSoftOpaqueRecords;
extern SoftRecordPool gSoftTranslucentRecords;

// The render options block: three bytes, 0, 0 and 1 at start; the third is
// the swap interval that the Glide back end flips with.
struct GFXRenderOptions {
    u8 option0 = 0;
    u8 option1 = 0;
    u8 swapInterval = 1;
};
extern GFXRenderOptions gRenderOptions;

// The software raster table (its entries 1, 4, 11, 12 and 17 change with the
// sort mode).
extern GFXRasterTable gSoftwareRasterTable;

// Makes the software table the one new memory surfaces get and has the
// palette changes of software surfaces call SoftPaletteChanged (the software
// device does this when it starts).
void UseSoftwareRasterTable();

// Forgets the current palette set, its colour map and the current texture.
void SoftPaletteChanged();
// Forgets the current texture only.
void SoftForgetTexture();

// Entry 36 of every back end's table: a light map from the shared pool.
LightMapRecord* GFXAllocLightMap(GFXSurface* s, i32 samples);

// The queued 3D line of a software surface: its end vertices are entries 0
// and 1 of the vertex list (their colours' haze values with haze mode 32).
// Drawn as point records of the span buffer at the interpolated depth; the
// vertex list is emptied.
void SoftFlushLineBatch(GFXSurface* s, u32 colour);

// The raster entries, for the tests and the other back ends' reuse.
void SoftBegin3D(GFXSurface* s);
void SoftEnd3D(GFXSurface* s);
void SoftAddVertex(GFXSurface* s, const ProjectedVertex* v, u32 extra);
void SoftAddVertexTex(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, u32 extra);
void SoftAddVertexColour(GFXSurface* s, const ProjectedVertex* v, const VertexColour* colour, u32 extra);
void SoftAddVertexTexColour(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex,
                            const VertexColour* colour, u32 extra);
void SoftEmitPolygonNow(GFXSurface* s);
void SoftEmitPolygonSpan(GFXSurface* s);
void SoftPointRecord(GFXSurface* s, const GFXPoint* at, f32 depth, u32 colour);
void SoftRectRecord(GFXSurface* s, const GFXRect* rect, f32 depth, u32 colour);
void SoftSetShadeMode(GFXSurface* s, u32 mode);
void SoftSetHazeMode(GFXSurface* s, u32 mode);
void SoftSetAlphaMode(GFXSurface* s, u32 mode);
void SoftSetColourIndex(GFXSurface* s, u32 index, i32 paletteId);
void SoftSetLightColour(GFXSurface* s, const GFXColorF* colour);
void SoftSetLightIntensity(GFXSurface* s, f32 level);
void SoftSetHazeValue(GFXSurface* s, f32 value);
void SoftSetTransparency(GFXSurface* s, u32 on);
void SoftSetTexture(GFXSurface* s, GFXBitmap* bitmap);
void SoftSetTextureMode(GFXSurface* s, u32 mode);
void SoftSetPerspectiveCorrection(GFXSurface* s, u32 on);
void SoftSetDepthTest(GFXSurface* s, u32 mode);
// Entry 8: the whole source surface with its top-left corner at the point,
// clipped as the bitmap draws are; nothing unless both surfaces are 8-bit
// and the target is locked (the source is locked through its count).
void SoftDrawSurfaceAt(GFXSurface* s, GFXSurface* source, const GFXPoint* at);
void SoftSetTextureRepeat(GFXSurface* s, u32 repeat);
void SoftAllowPerspectiveCorrection(GFXSurface* s, u32 allow);
u32 SoftGetHazeMode(GFXSurface* s);
f32 SoftGetHazeValue(GFXSurface* s);

// Puts the rasteriser state, the dispatch mode, the sort mode and the table
// back to their start values and empties the vertex list (tests).
void ResetSoftRasterForTesting();
