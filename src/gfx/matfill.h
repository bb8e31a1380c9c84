// Material face drawers: the fill functions that draw one face of an animated
// mesh for its material. Each lights the face's vertices as far as the
// material type asks, puts the current surface into the matching render state
// through its raster table, and hands the face to the vertex batch, which
// clips it and emits it as a triangle. They work on every back end; only the
// keyed-texture drawers look at the surface kind, to turn haze into
// translucency on OpenGL surfaces, and the alpha-texture drawer, which turns
// depth writes off around its face on the hardware back ends only (on the
// software ones that entry picks the sort mode, which a face never changes).
//
// The mesh, its materials, the vertex batch and the light set belong to the
// 3D engine above this layer. What the drawers read of them is defined here
// as the lower-layer part of those types:
//   - MeshFace is the engine's face record itself (28 bytes: three corners of
//     vertex index and texture index, then the material index);
//   - MeshMaterial holds the fields of a material that the drawers read and
//     ChooseMaterialFill writes; the engine's VX::Material derives from it;
//   - DrawOptions holds the three fields of an instance's draw options read
//     here; the engine's options derive from it;
//   - MeshDrawContext is the program-wide draw context; the engine fills it
//     with SetMeshDrawContext before walking a mesh's faces;
//   - the vertex batch and the light set stay opaque and are reached through
//     MeshDrawHooks, which the engine installs at start-up (tests install
//     fakes).
#pragma once

#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"

class GFXSurface;
class VertexBatch;
class LightSet;
struct GFXBitmap;
struct ResourceObject;
struct MeshMaterial;

// One corner of a face: the vertex index (relative to the mesh's first vertex
// in the batch) and the texture-coordinate index.
struct MeshCorner {
    u32 vertex;
    u32 texture;
};

// A face of an animated mesh: three corners and the material index (-1 none).
struct MeshFace {
    MeshCorner corners[3];
    i32 material;
};
static_assert(sizeof(MeshFace) == 28);

// Every fill function draws one face with the material.
using MaterialFill = void (*)(MeshMaterial* material, const MeshFace* face);

// A material's type word, low 24 bits: bits 0-7 the kind (1 or 2 untextured,
// drawn in the colour index; 3 textured); 0x100 unlit, 0x200 lit once at the
// first corner, 0x400 lit per vertex; 0x1000 texels of index 0 transparent;
// 0x2000 translucent by the texture's flags. The top 8 bits hold the base-2
// logarithm of the texture width and take no part in choosing the fill.
struct MeshMaterial {
    // The texture resource, null for untextured materials; the object it
    // holds is the GFXBitmap handed to SetTexture.
    ResourceObject* bitmap = nullptr;
    MaterialFill fill = nullptr;
    u32 type = 0;
    u32 colourIndex = 0;  // palette index of untextured materials

    // The bitmap the resource holds, or null.
    GFXBitmap* Texture() const;
};

// The draw options of a drawn instance, as far as the drawers read them.
struct DrawOptions {
    u8 perspective = 0;  // perspective-correct texturing
    u8 translucent = 0;  // drawn with the alpha below
    f32 alpha = 1.0f;    // 0..1
};

// The program-wide mesh draw context.
struct MeshDrawContext {
    const u8* colours = nullptr;  // per mesh vertex: red, green, blue, normal index
    u32 firstVertex = 0;          // the mesh's first vertex in the batch
    f32 colourScale[3] = {1.0f, 1.0f, 1.0f};
    f32 colourBias[3] = {0.0f, 0.0f, 0.0f};
    GFXSurface* surface = nullptr;
    VertexBatch* batch = nullptr;
    const DrawOptions* options = nullptr;
};
extern MeshDrawContext gMeshDrawContext;

// Stores the seven values in the draw context (scale and bias are copied).
// The mesh calls it once before its faces are drawn.
void SetMeshDrawContext(const u8* colours, u32 firstVertex, const f32 colourScale[3], const f32 colourBias[3],
                        GFXSurface* surface, VertexBatch* batch, const DrawOptions* options);

// What a vertex is lit from: a colour and a unit normal.
struct LightingInput {
    f32 red;
    f32 green;
    f32 blue;
    Point3F normal;
};

// Bits of the batch's flags word.
constexpr u32 kBatchTextured = 1;       // vertices carry texture coordinates
constexpr u32 kBatchVertexColours = 2;  // per-vertex colours are sent
// The lit mark of a batch vertex's flags word.
constexpr u32 kBatchVertexLit = 0x1000;

struct MeshDrawHooks {
    // The batch's flags word.
    u32* (*batchFlags)(VertexBatch* batch) = KV_HOOK_REQUIRED(MeshDrawHooks, batchFlags);
    // A batch vertex's flags word and lit colour.
    u32 (*vertexFlags)(VertexBatch* batch, u32 index) = KV_HOOK_REQUIRED(MeshDrawHooks, vertexFlags);
    void (*vertexLitColour)(VertexBatch* batch, u32 index, f32 out[3]) = KV_HOOK_REQUIRED(MeshDrawHooks, vertexLitColour);
    // The light set the batch lights with.
    LightSet* (*lightSet)(VertexBatch* batch) = KV_HOOK_REQUIRED(MeshDrawHooks, lightSet);
    // Lights the batch vertex from the input when its lit mark is clear,
    // storing the colour and setting the mark.
    void (*applyLightSetOnce)(VertexBatch* batch, u32 index, LightSet* lights, const LightingInput* input) = KV_HOOK_REQUIRED(MeshDrawHooks, applyLightSetOnce);
    // Draws the face's three vertices (first vertex + corner index) as one
    // triangle through the surface's raster table, clipped when needed.
    void (*emitTriangle)(VertexBatch* batch, const MeshFace* face, u32 firstVertex) = KV_HOOK_REQUIRED(MeshDrawHooks, emitTriangle);
    // The 256 unit normals that the colour array's fourth byte indexes.
    const Point3F* normalTable = nullptr;
};
// Installs the hooks (null: none). A missing hook is skipped; without a
// normal table normals are zero.
void SetMeshDrawHooks(const MeshDrawHooks* hooks);
// The hooks installed now.
const MeshDrawHooks& InstalledMeshDrawHooks();

// Set only while a keyed-texture face is drawn with its haze turned into
// translucency on an OpenGL surface; the OpenGL back end reads it (the 3D
// engine's shape drawing sets and clears it as well).
extern u8 KeyedFadeActive;

// The lighting input of a vertex: each channel byte x scale + bias, and the
// normal of the fourth byte.
LightingInput MakeLightingInput(const u8 colour[4], const f32 scale[3], const f32 bias[3]);

void FillFlatColour(MeshMaterial* material, const MeshFace* face);
void FillLitColour(MeshMaterial* material, const MeshFace* face);
void FillSmoothColour(MeshMaterial* material, const MeshFace* face);
void FillFlatTexture(MeshMaterial* material, const MeshFace* face);
void FillLitTexture(MeshMaterial* material, const MeshFace* face);
void FillSmoothTexture(MeshMaterial* material, const MeshFace* face);
void FillFlatKeyedTexture(MeshMaterial* material, const MeshFace* face);
void FillLitKeyedTexture(MeshMaterial* material, const MeshFace* face);
void FillSmoothKeyedTexture(MeshMaterial* material, const MeshFace* face);
void FillAlphaTexture(MeshMaterial* material, const MeshFace* face);

// Sets the material's fill function from the low 24 bits of its type word; a
// type without a fill function leaves it as it was.
void ChooseMaterialFill(MeshMaterial* material);
