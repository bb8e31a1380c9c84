/*
 * Draws single mesh faces by setting render state through the surface's raster table and then
 * handing the face to the vertex batch. Callers first fill the shared draw context and install the
 * hooks, then choose a material's fill function from its type word and call it per face. Nine of
 * the fill functions are fixed settings of one common body; the alpha-texture one has its own
 * sequence. Lighting writes into the batch's vertices, so it runs before the face is emitted.
 * Raster state and batch flags outlive a face, so each drawer sets what it depends on rather than
 * trusting what the last one left.
 */
#include "gfx/matfill.h"

#include "base/hooktable.h"
#include "core/resmanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

MeshDrawContext gMeshDrawContext;
u8 KeyedFadeActive = 0;

namespace {

MeshDrawHooks gMeshDrawHooks{};
KV_HOOK_TABLE(MeshDrawHooks, gMeshDrawHooks, batchFlags, vertexFlags, vertexLitColour, lightSet, applyLightSetOnce,
              emitTriangle, normalTable);

// Flags of a texture record that choose the blending of an alpha texture:
// alpha mode 5 with the first, 6 with only the second, 3 with neither.
constexpr u32 kTextureBlend5 = 0x10;
constexpr u32 kTextureBlend6 = 0x20;

// How many corners are lit before emission: none, the first for one grey level over the whole
// face, or all three for separate vertex colours.
enum class Lighting { kNone, kFirstCorner, kAllCorners };

bool IsSoftwareSurface(const GFXSurface* s) {
    return s->kind == GFXSurface::kKindDirectDraw || s->kind == GFXSurface::kKindWindowDIB ||
           s->kind == GFXSurface::kKindMemory;
}

// Changes one bit and keeps the others, since the batch's flags word is shared.
void SetBatchFlag(u32 bit, bool on) {
    if (gMeshDrawHooks.batchFlags == nullptr) return;
    u32* flags = gMeshDrawHooks.batchFlags(gMeshDrawContext.batch);
    if (flags == nullptr) return;
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

void EmitFace(const MeshFace* face) {
    if (gMeshDrawHooks.emitTriangle != nullptr) gMeshDrawHooks.emitTriangle(gMeshDrawContext.batch, face, gMeshDrawContext.firstVertex);
}

// Lights the batch vertex of one corner unless it is lit already this frame.
void LightCorner(const MeshCorner& corner) {
    // Corner indexes count from the mesh's first vertex, so the batch index adds firstVertex,
    // while the colour array is indexed by the corner's own number.
    const MeshDrawContext& ctx = gMeshDrawContext;
    const u32 index = ctx.firstVertex + corner.vertex;
    // Neighbouring faces share vertices; leaving here spares building the input again for one that
    // is already lit.
    if (gMeshDrawHooks.vertexFlags != nullptr && (gMeshDrawHooks.vertexFlags(ctx.batch, index) & kBatchVertexLit) != 0) return;
    // Four bytes per vertex: the colour of vertex 5 starts at byte 20.
    const LightingInput input = MakeLightingInput(ctx.colours + 4 * corner.vertex, ctx.colourScale, ctx.colourBias);
    if (gMeshDrawHooks.applyLightSetOnce == nullptr) return;
    LightSet* lights = gMeshDrawHooks.lightSet != nullptr ? gMeshDrawHooks.lightSet(ctx.batch) : nullptr;
    gMeshDrawHooks.applyLightSetOnce(ctx.batch, index, lights, &input);
}

// The grey level of a face lit once, from its first corner's lit colour. The
// weights go 0.299, 0.114, 0.587 over the three channels in that order; only
// the top is clamped.
f32 FaceIntensity(const MeshCorner& corner) {
    // Stays zero when no colour hook is installed, which gives intensity 0.
    f32 c[3] = {0.0f, 0.0f, 0.0f};
    if (gMeshDrawHooks.vertexLitColour != nullptr)
        gMeshDrawHooks.vertexLitColour(gMeshDrawContext.batch, gMeshDrawContext.firstVertex + corner.vertex, c);
    // A lit colour of (1, 0.5, 0.5) gives 0.299 + 0.057 + 0.2935 = 0.6495; (2, 1, 1) gives 1.299,
    // which is cut to 1.
    const f32 intensity = 0.299f * c[0] + 0.114f * c[1] + 0.587f * c[2];
    return intensity > 1.0f ? 1.0f : intensity;
}

// The options' translucency.
void ApplyTranslucency(GFXSurface* s, GFXRasterTable* rt) {
    const DrawOptions* options = gMeshDrawContext.options;
    if (options != nullptr && options->translucent) {
        rt->SetAlphaMode(s, 1);
        rt->SetAlpha(s, options->alpha);
    } else {
        // The surface's alpha value is left alone here; only the mode is reset.
        rt->SetAlphaMode(s, 0);
    }
}

// The one body of every fill function but the alpha texture's.
void FillFace(MeshMaterial* material, const MeshFace* face, bool textured, Lighting lighting, bool keyed) {
    GFXSurface* s = gMeshDrawContext.surface;
    GFXRasterTable* rt = s->rasterTable;
    const DrawOptions* options = gMeshDrawContext.options;

    SetBatchFlag(kBatchTextured, textured);
    rt->SetTextureMode(s, textured ? 1 : 0);
    if (textured) rt->SetPerspectiveCorrection(s, 0);
    // A keyed face turns transparency on further down and leaves it on, so every other face has to
    // turn it off.
    if (!keyed) rt->SetTransparency(s, 0);

    switch (lighting) {
    case Lighting::kNone:
        rt->SetShadeMode(s, 2);
        // Full intensity must be set again, because a face lit at its first corner leaves its own
        // grey level behind.
        rt->SetLightIntensity(s, 1.0f);
        break;
    case Lighting::kFirstCorner:
        // The corner has to be lit first: FaceIntensity reads the colour that this call stores in
        // the batch.
        LightCorner(face->corners[0]);
        rt->SetShadeMode(s, 2);
        rt->SetLightIntensity(s, FaceIntensity(face->corners[0]));
        break;
    case Lighting::kAllCorners:
        for (const MeshCorner& corner : face->corners) LightCorner(corner);
        rt->SetShadeMode(s, 4);
        break;
    }
    if (!textured) rt->SetColourIndex(s, material->colourIndex, -1);

    // Set or cleared for every face, so a smooth face's per-vertex colours don't carry over to a
    // flat one.
    SetBatchFlag(kBatchVertexColours, lighting == Lighting::kAllCorners);
    if (textured && options != nullptr && options->perspective) rt->SetPerspectiveCorrection(s, 1);

    u32 savedHaze = 0;
    if (keyed) {
        // On OpenGL a face hazed by one value is faded out instead: the haze
        // becomes translucency, so the keyed texels stay sharp.
        savedHaze = rt->GetHazeMode(s);
        if (s->kind == GFXSurface::kKindOpenGL && savedHaze == 16) {
            rt->SetAlphaMode(s, 1);
            // The haze value becomes its complement as alpha: haze 0.25 draws the face at alpha
            // 0.75. The options' own alpha is not applied on this path.
            const f32 haze = rt->GetHazeValue(s);
            rt->SetAlpha(s, 1.0f - haze);
            rt->SetHazeMode(s, 8);
            KeyedFadeActive = 1;
        } else {
            ApplyTranslucency(s, rt);
        }
        rt->SetTransparency(s, 1);
    } else {
        ApplyTranslucency(s, rt);
    }

    if (textured) rt->SetTexture(s, material->Texture());
    EmitFace(face);

    if (keyed) {
        // The mode goes back only after the face is emitted, so the next face sees the haze the
        // caller set.
        rt->SetHazeMode(s, savedHaze);
        KeyedFadeActive = 0;
    }
}

}  // namespace

GFXBitmap* MeshMaterial::Texture() const {
    return bitmap != nullptr ? static_cast<GFXBitmap*>(bitmap->object) : nullptr;
}

void SetMeshDrawContext(const u8* colours, u32 firstVertex, const f32 colourScale[3], const f32 colourBias[3],
                        GFXSurface* surface, VertexBatch* batch, const DrawOptions* options) {
    // The colours, surface, batch and options are kept as pointers, so they must stay valid until
    // the mesh's last face is drawn.
    MeshDrawContext& ctx = gMeshDrawContext;
    ctx.colours = colours;
    ctx.firstVertex = firstVertex;
    for (int i = 0; i < 3; ++i) {
        ctx.colourScale[i] = colourScale[i];
        ctx.colourBias[i] = colourBias[i];
    }
    ctx.surface = surface;
    ctx.batch = batch;
    ctx.options = options;
}

void SetMeshDrawHooks(const MeshDrawHooks* newHooks) {
    // The table is copied, so the caller's own may go away afterwards; null puts the default table
    // back.
    gMeshDrawHooks = newHooks != nullptr ? *newHooks : MeshDrawHooks{};
}

const MeshDrawHooks& InstalledMeshDrawHooks() { return gMeshDrawHooks; }

LightingInput MakeLightingInput(const u8 colour[4], const f32 scale[3], const f32 bias[3]) {
    LightingInput input;
    // Nothing is clamped: byte 128 with scale 0.5 and bias 10 gives 74.
    input.red = static_cast<f32>(colour[0]) * scale[0] + bias[0];
    input.green = static_cast<f32>(colour[1]) * scale[1] + bias[1];
    input.blue = static_cast<f32>(colour[2]) * scale[2] + bias[2];
    // The fourth byte can be anything up to 255, so an installed table needs all 256 entries.
    input.normal = gMeshDrawHooks.normalTable != nullptr ? gMeshDrawHooks.normalTable[colour[3]] : Point3F{0.0f, 0.0f, 0.0f};
    return input;
}

void FillFlatColour(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, false, Lighting::kNone, false);
}

void FillLitColour(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, false, Lighting::kFirstCorner, false);
}

void FillSmoothColour(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, false, Lighting::kAllCorners, false);
}

void FillFlatTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kNone, false);
}

void FillLitTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kFirstCorner, false);
}

void FillSmoothTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kAllCorners, false);
}

void FillFlatKeyedTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kNone, true);
}

void FillLitKeyedTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kFirstCorner, true);
}

void FillSmoothKeyedTexture(MeshMaterial* material, const MeshFace* face) {
    FillFace(material, face, true, Lighting::kAllCorners, true);
}

void FillAlphaTexture(MeshMaterial* material, const MeshFace* face) {
    GFXSurface* s = gMeshDrawContext.surface;
    GFXRasterTable* rt = s->rasterTable;
    const DrawOptions* options = gMeshDrawContext.options;

    // Both mode and value are saved, because the face is drawn in haze mode 8 and the caller's
    // haze has to return afterwards.
    const u32 savedHaze = rt->GetHazeMode(s);
    const f32 savedHazeValue = rt->GetHazeValue(s);
    SetBatchFlag(kBatchTextured, true);
    rt->SetTextureMode(s, 1);
    rt->SetHazeMode(s, 8);
    // No corner is lit on this path, so the lit alpha types draw the same as the unlit one.
    rt->SetShadeMode(s, 1);
    rt->SetTransparency(s, 0);
    SetBatchFlag(kBatchVertexColours, false);

    // A material without a texture has no flags to choose by: it blends as a
    // texture with neither flag.
    GFXBitmap* texture = material->Texture();
    const u32 textureFlags = texture != nullptr ? texture->flags : 0;
    // The first flag wins when both are set: flags 0x30 give mode 5.
    u32 alphaMode = 3;
    if ((textureFlags & kTextureBlend5) != 0)
        alphaMode = 5;
    else if ((textureFlags & kTextureBlend6) != 0)
        alphaMode = 6;
    rt->SetAlphaMode(s, alphaMode);
    if (options != nullptr && options->translucent) rt->SetAlpha(s, options->alpha);
    rt->SetPerspectiveCorrection(s, options != nullptr ? options->perspective : 0);
    rt->SetTexture(s, texture);
    // On the hardware back ends entry 43 is the depth test, here without
    // depth writes. On the software ones it is the sort mode: switching it
    // would move the rest of an immediate frame into the span buffer, and
    // translucent records never hide anything there anyway.
    const bool depthTest = !IsSoftwareSurface(s);
    // Mode 2 lasts just for this emission; mode 1 follows as a fixed value, not a saved one.
    if (depthTest) rt->SetDepthTest(s, 2);
    EmitFace(face);
    if (depthTest) rt->SetDepthTest(s, 1);

    // Mode 8 is already in place if the caller had it; the haze value is put back only for mode
    // 16.
    if (savedHaze != 8) {
        rt->SetHazeMode(s, savedHaze);
        if (savedHaze == 16) rt->SetHazeValue(s, savedHazeValue);
    }
}

void ChooseMaterialFill(MeshMaterial* material) {
    // The mask drops the texture-width byte: type 0x08001203 is matched as 0x1203 and gets
    // FillLitKeyedTexture.
    switch (material->type & 0x00FFFFFFu) {
    case 0x101:
    case 0x102: material->fill = FillFlatColour; break;
    case 0x103: material->fill = FillFlatTexture; break;
    case 0x201:
    case 0x202: material->fill = FillLitColour; break;
    case 0x203: material->fill = FillLitTexture; break;
    case 0x401:
    case 0x402: material->fill = FillSmoothColour; break;
    case 0x403: material->fill = FillSmoothTexture; break;
    case 0x1103: material->fill = FillFlatKeyedTexture; break;
    case 0x1203: material->fill = FillLitKeyedTexture; break;
    case 0x1403: material->fill = FillSmoothKeyedTexture; break;
    case 0x2103:
    case 0x2203:
    case 0x2403: material->fill = FillAlphaTexture; break;
    // A new material of an unlisted type therefore keeps a null fill.
    default: break;
    }
}
