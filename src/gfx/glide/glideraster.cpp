// The Glide raster routines: vertices into the process-wide buffer, each
// polygon drawn at once, combine, blend, fog and depth state, and textures
// and light maps moved into texture memory.
#include "gfx/glide/glideraster.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"
#include "gfx/glide/glideloader.h"
#include "gfx/renderstats.h"
#include "gfx/segmentclip.h"
#include "gfx/surface.h"

namespace Glide {

using namespace win;

// Turns the device-independent drawing calls of gGlideRasterTable into Glide calls. Each vertex
// passes through the current add-vertex routine into gDraw's buffer, where the shade and haze
// routines fill in colour and alpha; the polygon end then makes the textures resident, draws and
// empties the buffer. Setting a texture mode swaps the add-vertex and polygon-end entries of the
// table, so callers must go through the table afresh after a mode change. The modes kept in gDraw
// mirror what Glide was last told and let repeated settings be skipped, so code that changes Glide
// state directly must keep them in step or set them to -1.
DrawingState gDraw;

namespace {

// Where each bitmap went in texture memory, by serial (a serial is never
// reused, so a freed bitmap's record can never be taken for a new one).
std::unordered_map<u32, GlideTextureRecord> gBitmapTextures;

// Bitmap flags these routines read.
constexpr u32 kBitmapAlpha = 4;

// Gives 0x00RRGGBB with the top byte zero: red 1, green 2, blue 3 becomes 0x010203. The widening
// to u32 comes before the shifts.
u32 Packed(const GFXPaletteEntry& e) { return (u32{e.red} << 16) | (u32{e.green} << 8) | e.blue; }

// Sends alpha and colour together as 0xAARRGGBB, because Glide holds them in one register; whoever
// changes either in gDraw must call this afterwards. Values are on a 0 to 255 scale and lose their
// fraction, so an alpha of 127.5 goes out as 0x7F.
void SendConstantColour() {
    // The clamp comes before the cast because converting a negative or too large float to an
    // unsigned integer is undefined.
    const auto byte = [](f32 v) { return static_cast<u32>(std::clamp(v, 0.0f, 255.0f)) & 0xFF; };
    GLIDE(kGrConstantColorValue, grConstantColorValue)
    (byte(gDraw.constantAlpha) << 24 | byte(gDraw.constantColour[0]) << 16 | byte(gDraw.constantColour[1]) << 8 |
     byte(gDraw.constantColour[2]));
}

// The arguments run function, factor, local, other, in the order Glide takes them, with the result
// not inverted. SCALE_OTHER gives other times factor, so FACTOR_LOCAL multiplies the two inputs
// and FACTOR_ONE passes other through.
void ColourCombine(GrCombineFunction_t f, GrCombineFactor_t factor, GrCombineLocal_t local, GrCombineOther_t other) {
    GLIDE(kGrColorCombine, grColorCombine)(f, factor, local, other, FXFALSE);
}
void AlphaCombine(GrCombineFunction_t f, GrCombineFactor_t factor, GrCombineLocal_t local, GrCombineOther_t other) {
    GLIDE(kGrAlphaCombine, grAlphaCombine)(f, factor, local, other, FXFALSE);
}
// Source and destination factors for colour come first, then the pair for alpha.
void BlendFunction(GrAlphaBlendFnc_t rs, GrAlphaBlendFnc_t rd, GrAlphaBlendFnc_t as, GrAlphaBlendFnc_t ad) {
    GLIDE(kGrAlphaBlendFunction, grAlphaBlendFunction)(rs, rd, as, ad);
}
// A convex polygon of n vertices counts as n - 2 triangles, so 5 vertices add 3. The test keeps
// the unsigned count from wrapping for 0 or 1 vertices; the list itself goes to Glide either way.
void DrawList(i32 count, const GrVertex* vertices) {
    if (count >= 3) gRenderStats.CountDraw(static_cast<u32>(count - 2));
    GLIDE(kGrDrawPolygonVertexList, grDrawPolygonVertexList)(count, vertices);
}
// The same mode serves both texture axes.
void ClampMode(GrChipID_t tmu, GrTextureClampMode_t mode) {
    GLIDE(kGrTexClampMode, grTexClampMode)(tmu, mode, mode);
}
void FogColour(u32 colour) { GLIDE(kGrFogColorValue, grFogColorValue)(colour); }

// Only the counts go back to zero. The old contents can stay, since NextVertex zeroes a slot
// before handing it out and StoreUVW overwrites its own.
void ResetBuffers() {
    gDraw.vertexCount = 0;
    gDraw.uvwCount = 0;
    gDraw.overflow = false;
}

// ---- per-vertex routines -----------------------------------------------------------------------

void ColourWhite(GrVertex* v, const VertexColour*) { v->r = v->g = v->b = 255.0f; }
// Takes the light colour as it stands at this moment, already scaled to 255, so a later
// SetLightColour does not reach vertices already in the buffer.
void ColourLight(GrVertex* v, const VertexColour*) {
    v->r = gDraw.lightColour[0];
    v->g = gDraw.lightColour[1];
    v->b = gDraw.lightColour[2];
}
// Reads the record unconditionally, so this routine needs an add-vertex entry that passes a
// colour; GlideAddVertex and GlideAddVertexTex pass null.
void ColourRecord(GrVertex* v, const VertexColour* c) {
    v->r = c->red * 255.0f;
    v->g = c->green * 255.0f;
    v->b = c->blue * 255.0f;
}
// The haze routines write the vertex alpha, which Glide uses as the fog amount when fog follows
// iterated alpha: 0 is clear and 255 is all fog colour.
void HazeNone(GrVertex* v, const VertexColour*) { v->a = 0.0f; }
void HazeValue(GrVertex* v, const VertexColour*) { v->a = gDraw.hazeValue; }
void HazeRecord(GrVertex* v, const VertexColour* c) { v->a = c->haze * 255.0f; }

// The next vertex of the polygon, zeroed; null once the buffer is full (the
// polygon is then rejected at its end).
GrVertex* NextVertex() {
    // A polygon of exactly kMaxVertices still fits; the next vertex sets the flag, and it stays
    // set until ResetBuffers.
    if (gDraw.vertexCount >= kMaxVertices) {
        gDraw.overflow = true;
        return nullptr;
    }
    // The slot is not claimed yet: vertexCount moves on in FinishVertex, so a routine that takes a
    // vertex must end with that call or the next one reuses the slot.
    GrVertex* v = &gDraw.vertices[gDraw.vertexCount];
    *v = GrVertex{};
    return v;
}

// Completes a vertex whose position and texture coordinates are set. The alpha routine runs last
// so that it can replace the alpha the haze routine wrote, and the count advances only once the
// vertex is whole.
void FinishVertex(GrVertex* v, const VertexColour* colour) {
    gDraw.colourRoutine(v, colour);
    gDraw.hazeRoutine(v, colour);
    gDraw.alphaRoutine(v, colour);
    ++gDraw.vertexCount;
}

// The projected z goes in unchanged as 1/w, for the vertex and for both texture units. Texture
// coordinates are multiplied by the same value, so z must already be the reciprocal depth when it
// arrives here.
void Snapped(GrVertex* v, const ProjectedVertex* p) {
    v->x = p->x + kSnapBias;
    v->y = p->y + kSnapBias;
    v->oow = p->z;
    v->tmuvtx[0].oow = v->tmuvtx[1].oow = p->z;
}

// x and y cut to 1/16 pixel toward zero.
void Truncated(GrVertex* v, const ProjectedVertex* p) {
    // For example 10.07 becomes 161.12, is cut to 161 and comes back as 10.0625; -0.07 becomes
    // -0.0625, not -0.125, because the cut is toward zero.
    v->x = std::trunc(p->x * 16.0f) * 0.0625f;
    v->y = std::trunc(p->y * 16.0f) * 0.0625f;
    v->oow = p->z;
    v->tmuvtx[0].oow = v->tmuvtx[1].oow = p->z;
}

// Keeps the raw coordinate so that TwoPassEnd can scale it once per pass. It must be called once
// per vertex and before FinishVertex, so that entry i here belongs to vertex i.
void StoreUVW(const TextureCoord* tex, f32 w) {
    if (gDraw.uvwCount >= kMaxVertices) return;
    gDraw.uvw[gDraw.uvwCount++] = UVW{tex != nullptr ? tex->u : 0.0f, tex != nullptr ? tex->v : 0.0f, w};
}

// Where a vertex comes without a texture coordinate it takes the origin.
const TextureCoord& CoordOrOrigin(const TextureCoord* tex) {
    // Static, because the function returns a reference that has to outlive the call.
    static constexpr TextureCoord kOrigin{0.0f, 0.0f};
    return tex != nullptr ? *tex : kOrigin;
}

// Passes no colour record and stores no raw texture coordinate, so uvwCount falls behind
// vertexCount for polygons built this way.
void GlideAddVertex(GFXSurface*, const ProjectedVertex* p, u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Snapped(v, p);
    FinishVertex(v, nullptr);
}

void GlideAddVertexTex(GFXSurface*, const ProjectedVertex* p, const TextureCoord* tex, u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Truncated(v, p);
    const TextureCoord& t = CoordOrOrigin(tex);
    // Maps 0 to 0.5 and 1 to 255.5, half a texel inside each edge of a texture 256 units wide. The
    // product with 1/w is what Glide expects: it interpolates s/w and divides by the interpolated
    // 1/w for correct perspective.
    v->tmuvtx[0].sow = (t.u * 255.0f + 0.5f) * v->oow;
    v->tmuvtx[0].tow = (t.v * 255.0f + 0.5f) * v->oow;
    FinishVertex(v, nullptr);
}

void GlideAddVertexColour(GFXSurface*, const ProjectedVertex* p, const VertexColour* colour, u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Truncated(v, p);
    // Spreads a z of 0 to 1 over the 16-bit range, 1.0 giving 65535.
    v->ooz = p->z * 65535.0f;
    FinishVertex(v, colour);
}

void VertexUntextured(GFXSurface*, const ProjectedVertex* p, const TextureCoord* tex, const VertexColour* colour,
                      u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Snapped(v, p);
    StoreUVW(tex, p->z);
    FinishVertex(v, colour);
}

// Uses the scale and offset that SetTexture left in gDraw, so the texture has to be set before the
// polygon's first vertex.
void VertexTextured(GFXSurface*, const ProjectedVertex* p, const TextureCoord* tex, const VertexColour* colour,
                    u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Snapped(v, p);
    const TextureCoord& t = CoordOrOrigin(tex);
    v->tmuvtx[0].sow = (t.u * gDraw.bitmapScaleU + gDraw.bitmapOffsetU) * v->oow;
    v->tmuvtx[0].tow = (t.v * gDraw.bitmapScaleV + gDraw.bitmapOffsetV) * v->oow;
    StoreUVW(tex, p->z);
    FinishVertex(v, colour);
}

// Leaves the Glide texture coordinates at zero, because the two passes need different ones for the
// same vertex; TwoPassEnd fills them in from the stored raw pair.
void VertexLightMapped(GFXSurface*, const ProjectedVertex* p, const TextureCoord* tex, const VertexColour* colour,
                       u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Snapped(v, p);
    StoreUVW(tex, p->z);
    FinishVertex(v, colour);
}

// Writes both units' coordinates at once, the texture's on unit 0 and the light map's on unit 1.
// They come from the cache's current entry at this moment, so the entry must be chosen before the
// first vertex and stay current until TwoUnitEnd.
void VertexTwoUnit(GFXSurface*, const ProjectedVertex* p, const TextureCoord* tex, const VertexColour* colour, u32) {
    GrVertex* v = NextVertex();
    if (v == nullptr) return;
    Snapped(v, p);
    if (const GlideTextureCacheEntry* e = gDraw.textures != nullptr ? gDraw.textures->Current() : nullptr) {
        const TextureCoord& t = CoordOrOrigin(tex);
        v->tmuvtx[0].sow = (t.u * e->scaleU + e->offsetU) * v->oow;
        v->tmuvtx[0].tow = (t.v * e->scaleV + e->offsetV) * v->oow;
        v->tmuvtx[1].sow = (t.u * e->lightScaleU + e->lightOffsetU) * v->oow;
        v->tmuvtx[1].tow = (t.v * e->lightScaleV + e->lightOffsetV) * v->oow;
    }
    FinishVertex(v, colour);
}

// ---- textures ------------------------------------------------------------------------------------

// Makes the bitmap unit 0's source, downloading it when it is not resident
// (through the colour table on the alpha path). False when Glide cannot take it.
bool MakeBitmapResident(GFXSurface* s, GFXBitmap* bitmap, bool alphaPath) {
    // Bitmaps go to unit 0 in either texture mode; unit 1 takes only light maps.
    GlideTmuRing& ring = gGlideTmus[0];
    // The first use of a bitmap creates an empty record here. Records stay at their address when
    // the map grows, so the reference holds through the download.
    GlideTextureRecord& record = gBitmapTextures[bitmap->serial];
    if (record.source == bitmap && ring.MakeCurrent(&record, s->palette)) return true;
    return alphaPath ? GlideDownloadConverted(ring, &record, bitmap, s->palette)
                     : GlideDownloadPaletted(ring, &record, bitmap, s->palette);
}

// The entry's texture resident on unit 0: its bitmap, or one built by the
// fill routine (its temporary bitmap freed after the download).
void MakeEntryTextureResident(GFXSurface* s, GlideTextureCacheEntry* e) {
    // An entry with a source bitmap shares that bitmap's record in gBitmapTextures, so several
    // entries cut from one bitmap use a single download. Only entries built by a fill routine keep
    // their own record.
    if (e->source != nullptr) {
        MakeBitmapResident(s, e->source, false);
        return;
    }
    GlideTmuRing& ring = gGlideTmus[0];
    // Trying the existing texture first means the fill routine runs only when the texture is not
    // there to be made current.
    if (ring.MakeCurrent(&e->texture, s->palette)) return;
    if (e->fill == nullptr || e->fillSize == 0) return;
    const i32 side = static_cast<i32>(e->fillSize);
    GFXBitmap* built = GFXBitmap::Create(side, side, 8);
    if (built == nullptr) return;
    e->fill(built, e->key0, e->key1);
    GlideDownloadPaletted(ring, &e->texture, built, s->palette);
    // The built bitmap is destroyed on the next line, so the record must not keep a pointer to it.
    e->texture.source = nullptr;
    GFXBitmap::Destroy(built);
    ++gRenderStats.litTexturesBuilt;
}

// Bit 0 of the entry's flags says that the texture downloaded matches the light map.
// ReplaceLightMap and the cache flushes clear it, and only a successful download sets it, so a
// failed one is tried again at the next polygon.
void MakeLightMapResident(GlideTextureCacheEntry* e, i32 unit) {
    GlideTmuRing& ring = gGlideTmus[unit];
    if ((e->flags & 1u) != 0 && ring.MakeCurrent(&e->lightTexture, nullptr)) return;
    if (GlideDownloadLightMap(ring, &e->lightTexture, e->lightMap)) e->flags |= 1u;
}

// ---- polygon ends --------------------------------------------------------------------------------

// False (buffers emptied, nothing drawn) for a polygon that overran the buffer.
bool Accept() {
    // An overrun polygon is dropped whole, since drawing the vertices that did fit would give a
    // wrong shape.
    if (!gDraw.overflow) return true;
    ++gRenderStats.polygonsRejected;
    ResetBuffers();
    return false;
}

// Ends untextured and singly textured polygons alike; an untextured one has no pending bitmap,
// because texture mode 0 clears it.
void PlainEnd(GFXSurface* s) {
    if (!Accept()) return;
    if (gDraw.pendingBitmap != nullptr) {
        // Alpha mode 3 takes its alpha from the texture, so the bitmap goes through the converted
        // download in that mode. Clearing the pending bitmap afterwards lets later polygons with
        // the same texture skip this step until SetTexture is called again.
        MakeBitmapResident(s, gDraw.pendingBitmap, gDraw.alphaMode == 3);
        gDraw.pendingBitmap = nullptr;
    }
    DrawList(gDraw.vertexCount, gDraw.vertices);
    ++gRenderStats.drawCalls;
    ResetBuffers();
}

// Draws the same vertices twice, changing only the texture coordinates between the passes, so both
// passes cover the same pixels. The cache's current entry supplies both textures; without one the
// polygon is dropped.
void TwoPassEnd(GFXSurface* s) {
    if (!Accept()) return;
    GlideTextureCacheEntry* e = gDraw.textures != nullptr ? gDraw.textures->Current() : nullptr;
    if (e == nullptr) {
        ResetBuffers();
        return;
    }
    ++gRenderStats.polygonsDrawn;
    // Vertices added by a routine that stores no raw coordinate have none to scale, so the smaller
    // count bounds the loops below.
    const i32 n = std::min(gDraw.vertexCount, gDraw.uvwCount);
    if (e->lightMap == nullptr) {
        // An entry registered without a light map: the texture pass alone.
        MakeEntryTextureResident(s, e);
        for (i32 i = 0; i < n; ++i) {
            GrVertex& v = gDraw.vertices[i];
            v.tmuvtx[0].sow = (gDraw.uvw[i].u * e->scaleU + e->offsetU) * v.oow;
            v.tmuvtx[0].tow = (gDraw.uvw[i].v * e->scaleV + e->offsetV) * v.oow;
        }
        DrawList(gDraw.vertexCount, gDraw.vertices);
        ResetBuffers();
        return;
    }
    // Pass 1: the light map; the second pass multiplies the texture into it
    // and fogs.
    ClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP);
    // White fog here and the haze colour in pass 2 make the product come out right. With haze
    // amount a, pass 1 leaves (1-a)L + a and pass 2 multiplies it by (1-a)T + aH: at a = 0 the
    // result is light times texture, at a = 1 exactly the haze colour H.
    FogColour(0xFFFFFFFFu);
    MakeLightMapResident(e, 0);
    for (i32 i = 0; i < n; ++i) {
        GrVertex& v = gDraw.vertices[i];
        v.tmuvtx[0].sow = (gDraw.uvw[i].u * e->lightScaleU + e->lightOffsetU) * v.oow;
        v.tmuvtx[0].tow = (gDraw.uvw[i].v * e->lightScaleV + e->lightOffsetV) * v.oow;
    }
    // The first pass replaces whatever is in the frame, so that pass 2 multiplies the texture by
    // the light alone.
    BlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    DrawList(gDraw.vertexCount, gDraw.vertices);

    // Pass 2: the texture multiplied into the frame.
    const bool wrap = e->clamped == 0;
    // A clamped value of 0 means the texture may repeat across the polygon. The light map does not
    // repeat, which is why pass 1 runs clamped whatever the entry says.
    if (wrap) ClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP);
    MakeEntryTextureResident(s, e);
    GLIDE(kGrAlphaTestFunction, grAlphaTestFunction)(GR_CMP_ALWAYS);
    ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                  GR_COMBINE_OTHER_TEXTURE);
    GLIDE(kGuTexCombineFunction, guTexCombineFunction)(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                 GR_COMBINE_OTHER_CONSTANT);
    // Source factor zero and destination factor source colour give frame times texture: a light of
    // 128 under a texel of 200 leaves about 100.
    BlendFunction(GR_BLEND_ZERO, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
    // Haze mode 8 means no haze. The choice agrees with what SetHazeMode programmed, so its
    // remembered mode stays true after this pass.
    GLIDE(kGrFogMode, grFogMode)(gDraw.hazeMode == 8 ? GR_FOG_DISABLE : GR_FOG_WITH_ITERATED_ALPHA);
    FogColour(gDraw.hazeColour);
    for (i32 i = 0; i < n; ++i) {
        GrVertex& v = gDraw.vertices[i];
        // Overwrites the light map coordinates of pass 1, starting again from the raw pair and not
        // from the scaled values.
        v.tmuvtx[0].sow = (gDraw.uvw[i].u * e->scaleU + e->offsetU) * v.oow;
        v.tmuvtx[0].tow = (gDraw.uvw[i].v * e->scaleV + e->offsetV) * v.oow;
    }
    DrawList(gDraw.vertexCount, gDraw.vertices);

    FogColour(gDraw.hazeColour);
    // Leaves blending opaque and unit 0 clamped again once the polygon is done.
    BlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    if (wrap) ClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP);
    ResetBuffers();
}

// Draws texture and light map in one go, unit 0 multiplying its texel by what unit 1 delivers. The
// coordinates are already in the vertices from VertexTwoUnit.
void TwoUnitEnd(GFXSurface* s) {
    if (!Accept()) return;
    GlideTextureCacheEntry* e = gDraw.textures != nullptr ? gDraw.textures->Current() : nullptr;
    if (e == nullptr) {
        ResetBuffers();
        return;
    }
    const bool wrap = e->clamped == 0;
    if (wrap) ClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP);
    MakeEntryTextureResident(s, e);
    if (e->lightMap != nullptr) {
        MakeLightMapResident(e, 1);
        DrawList(gDraw.vertexCount, gDraw.vertices);
    } else {
        // An entry registered without a light map: unit 0's texture alone.
        const auto texCombine = GLIDE(kGrTexCombine, grTexCombine);
        // In mode 2, unit 0 multiplies by unit 1's output, which would be some earlier polygon's
        // light map here. Unit 0 is set to pass its own texel for this draw and then put back to
        // multiplying, since SetTextureModeTwoUnits will not program it again while the mode stays
        // the same.
        texCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                   GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
        DrawList(gDraw.vertexCount, gDraw.vertices);
        texCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER,
                   GR_COMBINE_FACTOR_LOCAL, FXFALSE, FXFALSE);
    }
    if (wrap) ClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP);
    ResetBuffers();
    ++gRenderStats.drawCalls;
}

// ---- texture mode --------------------------------------------------------------------------------

void ModeCommon(u32 mode) {
    // Sets how the vertex colour is applied: it multiplies the constant colour in mode 0 and the
    // texture otherwise. A white vertex therefore leaves the constant colour or texel unchanged.
    // Forgetting the pending bitmap keeps PlainEnd from fetching a texture that an untextured
    // polygon does not use.
    if (mode == 0) {
        gDraw.pendingBitmap = nullptr;
        ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                      GR_COMBINE_OTHER_CONSTANT);
    } else {
        ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                      GR_COMBINE_OTHER_TEXTURE);
    }
}

// Installs the vertex routine and polygon end that belong together: TwoPassEnd relies on the raw
// coordinates stored by VertexLightMapped, PlainEnd on vertices that are ready to draw. A
// remembered mode of -1 equals none of the modes here, so setting it elsewhere forces the full
// set-up next time.
void SetTextureModeOneUnit(GFXSurface*, u32 mode) {
    if (static_cast<i32>(mode) == gDraw.textureMode) return;
    switch (mode) {
        case 0:
            gGlideRasterTable.AddVertexTexColour = VertexUntextured;
            gGlideRasterTable.EmitPolygon = PlainEnd;
            ModeCommon(0);
            break;
        case 1:
        case 2:
            gGlideRasterTable.AddVertexTexColour = mode == 1 ? VertexTextured : VertexLightMapped;
            gGlideRasterTable.EmitPolygon = mode == 1 ? PlainEnd : TwoPassEnd;
            ModeCommon(1);
            GLIDE(kGuTexCombineFunction, guTexCombineFunction)(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
            break;
        default:
            break;
    }
    gDraw.textureMode = static_cast<i32>(mode);
}

// Does the same for boards with a second texture unit, where light-mapped polygons need one draw
// and the units' combine state has to follow the mode.
void SetTextureModeTwoUnits(GFXSurface*, u32 mode) {
    if (static_cast<i32>(mode) == gDraw.textureMode) return;
    const auto texCombine = GLIDE(kGrTexCombine, grTexCombine);
    switch (mode) {
        case 0:
            // With no hint, Glide takes both units' coordinates to be the same, which suits modes
            // that use unit 0 alone. Mode 2 must announce that unit 1 has its own, or the light
            // map would be sampled with the texture's coordinates.
            GLIDE(kGrHints, grHints)(GR_HINT_STWHINT, 0);
            gGlideRasterTable.AddVertexTexColour = VertexUntextured;
            gGlideRasterTable.EmitPolygon = PlainEnd;
            ModeCommon(0);
            break;
        case 1:
            GLIDE(kGrHints, grHints)(GR_HINT_STWHINT, 0);
            gGlideRasterTable.AddVertexTexColour = VertexTextured;
            gGlideRasterTable.EmitPolygon = PlainEnd;
            ModeCommon(1);
            texCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                       GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
            break;
        case 2:
            gGlideRasterTable.AddVertexTexColour = VertexTwoUnit;
            gGlideRasterTable.EmitPolygon = TwoUnitEnd;
            FogColour(gDraw.hazeColour);
            GLIDE(kGrHints, grHints)(GR_HINT_STWHINT, GR_STWHINT_ST_DIFF_TMU1);
            ClampMode(GR_TMU1, GR_TEXTURECLAMP_CLAMP);
            ModeCommon(1);
            // Unit 0 multiplies its texel by the output of unit 1, and unit 1 passes its light map
            // texel through: this is where texture and light meet.
            texCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                       GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, FXFALSE, FXFALSE);
            texCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                       GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
            break;
        default:
            break;
    }
    gDraw.textureMode = static_cast<i32>(mode);
}

// ---- 2D ------------------------------------------------------------------------------------------

void GlideClear(GFXSurface* s, u32 colour) {
    // The colour is an index into the palette's first set, cut to its low byte; without a palette
    // the screen clears to black. Depth is set to 0xFFFF, the largest value, so that the
    // less-or-equal test lets the first thing drawn pass.
    const u32 rgb = s->palette != nullptr ? Packed(s->palette->sets[0].colors[colour & 0xFF]) : 0;
    GLIDE(kGrBufferClear, grBufferClear)(rgb, 0, 0xFFFF);
}

void StoreColourIndex(GFXSurface* s, u32 index, i32 paletteId, bool drawn);

// The colour set-up of points, lines and rectangles: the entry's own colour.
void Flat2D(GFXSurface* s, u32 colour) {
    // The colour combine below replaces the one that belongs to the texture mode, so the
    // remembered mode is voided and the next SetTextureMode call programs it again.
    gDraw.textureMode = -1;
    StoreColourIndex(s, colour, -1, false);
    ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                  GR_COMBINE_OTHER_CONSTANT);
}

// Both edges count as inside: with left 0 and right 639, x = 639 is drawn and 640 is not.
bool Inside(const GFXRect& r, i32 x, i32 y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

void GlideDrawPoint(GFXSurface* s, const GFXPoint* at, f32 depth, u32 colour) {
    if (!Inside(s->clipRect, at->x, at->y)) return;
    Flat2D(s, colour);
    GrVertex v{};
    // Half a pixel is added to aim at the pixel's centre rather than its corner.
    v.x = static_cast<f32>(at->x) + 0.5f;
    v.y = static_cast<f32>(at->y) + 0.5f;
    v.oow = depth;
    // Read after Flat2D, which in alpha mode 4 takes a new constant alpha from the palette entry.
    v.a = gDraw.constantAlpha;
    GLIDE(kGrDrawPoint, grDrawPoint)(&v);
}

void GlideDrawLine(GFXSurface* s, const GFXPoint* from, const GFXPoint* to, u32 colour) {
    // Clipping moves the ends in place, so it works on copies and the caller's points stay as they
    // were.
    GFXPoint a = *from, b = *to;
    if (!ClipSegmentToRect(&a, &b, s->clipRect)) return;
    Flat2D(s, colour);
    GrVertex v[2]{};
    const GFXPoint ends[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        v[i].x = static_cast<f32>(ends[i].x) + 0.5f;
        v[i].y = static_cast<f32>(ends[i].y) + 0.5f;
        v[i].oow = 1.0f;
        v[i].ooz = 1.0f;
        v[i].a = gDraw.constantAlpha;
    }
    GLIDE(kGrDrawLine, grDrawLine)(&v[0], &v[1]);
    // The two points cover the end pixels whatever the line itself lights there, so lines that
    // share a corner meet and a segment of zero length still shows.
    GLIDE(kGrDrawPoint, grDrawPoint)(&v[0]);
    GLIDE(kGrDrawPoint, grDrawPoint)(&v[1]);
}

}  // namespace

// Draws the collected vertices as separate segments, 0-1, 2-3 and so on: five vertices give two
// lines and the last is dropped. An overrun batch draws nothing. The buffer is emptied in every
// case, even without a surface.
void FlushLineBatch(GFXSurface* s, u32 colour) {
    if (s != nullptr && !gDraw.overflow && gDraw.vertexCount >= 2) {
        Flat2D(s, colour);
        for (i32 i = 0; i + 1 < gDraw.vertexCount; i += 2) {
            // Copies are drawn so that the constant alpha can replace the alpha the haze routine
            // gave the stored vertices.
            GrVertex ends[2] = {gDraw.vertices[i], gDraw.vertices[i + 1]};
            for (GrVertex& v : ends) v.a = gDraw.constantAlpha;
            GLIDE(kGrDrawLine, grDrawLine)(&ends[0], &ends[1]);
        }
    }
    ResetBuffers();
}

namespace {

// Each side is clipped by itself, so a rectangle partly outside the clip area still shows its
// visible sides. The right and bottom coordinates are drawn on, not just short of.
void GlideDrawRect(GFXSurface* s, const GFXRect* r, u32 colour) {
    const GFXPoint tl{r->left, r->top}, tr{r->right, r->top}, br{r->right, r->bottom}, bl{r->left, r->bottom};
    GlideDrawLine(s, &tl, &tr, colour);
    GlideDrawLine(s, &tr, &br, colour);
    GlideDrawLine(s, &br, &bl, colour);
    GlideDrawLine(s, &bl, &tl, colour);
}

void GlideFillRect(GFXSurface* s, const GFXRect* rect, f32 depth, u32 colour) {
    // Both rectangles include their right and bottom edges, so a result with left equal to right
    // is one pixel wide and only left beyond right is empty.
    GFXRect r{std::max(rect->left, s->clipRect.left), std::max(rect->top, s->clipRect.top),
              std::min(rect->right, s->clipRect.right), std::min(rect->bottom, s->clipRect.bottom)};
    if (r.left > r.right || r.top > r.bottom) return;
    Flat2D(s, colour);
    // The inclusive right edge needs one more pixel of width: left 10 and right 12 run from 10.5
    // to 13.5, three pixels.
    const f32 xs[4] = {r.left + 0.5f, r.right + 1.5f, r.right + 1.5f, r.left + 0.5f};
    const f32 ys[4] = {r.top + 0.5f, r.top + 0.5f, r.bottom + 1.5f, r.bottom + 1.5f};
    GrVertex v[4]{};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].oow = depth;
        v[i].a = gDraw.constantAlpha;
    }
    GLIDE(kGrDrawTriangle, grDrawTriangle)(&v[0], &v[1], &v[2]);
    GLIDE(kGrDrawTriangle, grDrawTriangle)(&v[0], &v[2], &v[3]);
}

// The bitmap's source rectangle [sl, sr) x [st, sb) in texels drawn at the
// destination [dl, dr) x [dt, db).
void DrawBitmapQuad(GFXSurface* s, GFXBitmap* bitmap, f32 sl, f32 st, f32 sr, f32 sb, f32 dl, f32 dt, f32 dr, f32 db,
                    u32 flags) {
    if (bitmap == nullptr || dr <= dl || db <= dt) return;
    if ((s->flags & GFXSurface::kFlagClip) != 0) {
        const GFXRect& c = s->clipRect;
        const f32 cl = static_cast<f32>(c.left), ct = static_cast<f32>(c.top);
        // The clip rectangle includes its last pixel while the quad's right and bottom edges are
        // exclusive, hence the added 1.
        const f32 cr = static_cast<f32>(c.right) + 1.0f, cb = static_cast<f32>(c.bottom) + 1.0f;
        if (dr <= cl || dl >= cr || db <= ct || dt >= cb) return;
        // The original sizes are taken before any edge moves, so all four cuts use the same scale.
        // For example 50 texels drawn from -10 to 90 with the clip edge at 0: the source start
        // moves by 50 * 10 / 100 = 5 texels and the left edge becomes 0.
        const f32 w = dr - dl, h = db - dt, su = sr - sl, sv = sb - st;
        if (dl < cl) { sl += su * (cl - dl) / w; dl = cl; }
        if (dr > cr) { sr -= su * (dr - cr) / w; dr = cr; }
        if (dt < ct) { st += sv * (ct - dt) / h; dt = ct; }
        if (db > cb) { sb -= sv * (db - cb) / h; db = cb; }
    }
    if ((flags & 1u) != 0) std::swap(sl, sr);
    if ((flags & 2u) != 0) std::swap(st, sb);

    const bool alpha = (bitmap->flags & kBitmapAlpha) != 0;
    const bool transparent = (bitmap->flags & GFXBitmap::kTransparent) != 0;
    // Tested before any state is changed, so a bitmap that cannot be downloaded leaves the drawing
    // state as it was.
    if (!MakeBitmapResident(s, bitmap, alpha)) return;
    gDraw.textureMode = 1;
    gGlideRasterTable.AddVertexTexColour = VertexTextured;
    ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                  GR_COMBINE_OTHER_TEXTURE);
    GLIDE(kGuTexCombineFunction, guTexCombineFunction)(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    if (transparent) {
        // Filtering would mix key-coloured texels with their neighbours, and the mixtures would no
        // longer equal the key and would show as a fringe. Point sampling keeps the key exact.
        GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        GLIDE(kGrChromakeyValue, grChromakeyValue)(0);
        GLIDE(kGrChromakeyMode, grChromakeyMode)(GR_CHROMAKEY_ENABLE);
    }
    if (alpha) {
        BlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE);
        // The alpha is the texel's times the constant alpha, so SetAlpha can fade a bitmap that
        // has its own transparency.
        AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                     GR_COMBINE_OTHER_TEXTURE);
    }
    const GlideLevels levels = GlideTextureInfo(bitmap->width, bitmap->height, 1);
    // Glide measures the longer side of a texture as 256 units whatever its size. A largeLod of 2
    // stands for 64 texels, so the scale is 4 and texel 32 goes to 128.
    const f32 scale = 256.0f / static_cast<f32>(256 >> levels.largeLod);
    const f32 xs[4] = {dl, dr, dr, dl}, ys[4] = {dt, dt, db, db};
    const f32 us[4] = {sl, sr, sr, sl}, vs[4] = {st, st, sb, sb};
    for (int i = 0; i < 4; ++i) {
        // The quad borrows the first four slots of the polygon buffer and empties it after
        // drawing, so no bitmap may be drawn between a polygon's first vertex and its end.
        GrVertex& v = gDraw.vertices[i];
        v = GrVertex{};
        v.x = xs[i];
        v.y = ys[i];
        v.r = v.g = v.b = 1.0f;
        // With 1/w equal to 1 at every corner the coordinates need no perspective factor and the
        // bitmap is mapped flat.
        v.oow = 1.0f;
        v.tmuvtx[0].oow = 1.0f;
        v.tmuvtx[0].sow = us[i] * scale;
        v.tmuvtx[0].tow = vs[i] * scale;
        v.a = gDraw.constantAlpha;
        gDraw.uvw[i] = UVW{us[i], vs[i], 1.0f};
    }
    DrawList(4, gDraw.vertices);
    ResetBuffers();
    if (alpha) {
        BlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
        // The blend has been set back to opaque, which need not be what the remembered alpha mode
        // stands for; -1 makes the next SetAlphaMode program it again.
        gDraw.alphaMode = -1;
    }
    if (transparent) {
        GLIDE(kGrChromakeyMode, grChromakeyMode)(GR_CHROMAKEY_DISABLE);
        GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    }
}

void GlideDrawBitmap(GFXSurface* s, GFXBitmap* b, const GFXPoint* at, u32 flags) {
    if (b == nullptr) return;
    const f32 x = static_cast<f32>(at->x), y = static_cast<f32>(at->y);
    DrawBitmapQuad(s, b, 0, 0, static_cast<f32>(b->width), static_cast<f32>(b->height), x, y, x + b->width,
                   y + b->height, flags);
}

void GlideDrawBitmapSub(GFXSurface* s, GFXBitmap* b, const GFXRect* src, const GFXPoint* at, u32 flags) {
    if (b == nullptr) return;
    // The source rectangle includes its last column and row: 0 to 15 is 16 texels wide. The
    // destination takes the same size, so nothing is stretched.
    const f32 w = static_cast<f32>(src->right - src->left + 1), h = static_cast<f32>(src->bottom - src->top + 1);
    const f32 x = static_cast<f32>(at->x), y = static_cast<f32>(at->y);
    DrawBitmapQuad(s, b, static_cast<f32>(src->left), static_cast<f32>(src->top), src->left + w, src->top + h, x, y,
                   x + w, y + h, flags);
}

// A width or height of zero or less draws nothing, since DrawBitmapQuad rejects an empty
// destination.
void GlideDrawBitmapStretch(GFXSurface* s, GFXBitmap* b, const GFXPoint* at, const GFXSize* size, u32 flags) {
    if (b == nullptr) return;
    const f32 x = static_cast<f32>(at->x), y = static_cast<f32>(at->y);
    DrawBitmapQuad(s, b, 0, 0, static_cast<f32>(b->width), static_cast<f32>(b->height), x, y, x + size->width,
                   y + size->height, flags);
}

// ---- frame and state -----------------------------------------------------------------------------

// Nothing else clears the board's depth buffer between frames (the view
// does not clear the screen while fishing): what the last frame left there,
// the panels and windows drawn near the eye above all, would hide this
// frame's water and shore.
void ClearDepth(GFXSurface*);

// Vertices left over from an unfinished polygon are discarded here, so they cannot join the first
// polygon of the new frame.
void GlideBegin3D(GFXSurface* s) {
    gRenderStats.BeginFrame();
    ResetBuffers();
    ClearDepth(s);
}

// The choice takes effect for vertices added from now on, because the colour is written into each
// vertex as it arrives. A mode other than 1, 2 or 4 is remembered but leaves the routine as it
// was.
void SetShadeMode(GFXSurface*, u32 mode) {
    gDraw.shadeMode = static_cast<i32>(mode);
    if (mode == 1) gDraw.colourRoutine = ColourWhite;
    if (mode == 2) gDraw.colourRoutine = ColourLight;
    if (mode == 4) gDraw.colourRoutine = ColourRecord;
}

// Sets Glide's fog mode and the routine that supplies the fog amount together, since fog by
// iterated alpha is only as good as the alpha each vertex was given. Mode 16 uses one value for
// all vertices, mode 32 each vertex's own.
void SetHazeMode(GFXSurface*, u32 mode) {
    if (static_cast<i32>(mode) == gDraw.hazeMode) return;
    const auto fogMode = GLIDE(kGrFogMode, grFogMode);
    if (mode == 8) {
        fogMode(GR_FOG_DISABLE);
        gDraw.hazeRoutine = HazeNone;
    } else if (mode == 16) {
        fogMode(GR_FOG_WITH_ITERATED_ALPHA);
        gDraw.hazeRoutine = HazeValue;
    } else if (mode == 32) {
        fogMode(GR_FOG_WITH_ITERATED_ALPHA);
        gDraw.hazeRoutine = HazeRecord;
    }
    gDraw.hazeMode = static_cast<i32>(mode);
}

// Takes 0 to 1 and keeps it on the 255 scale: 0.5 is stored as 127.5.
void SetAlpha(GFXSurface*, f32 alpha) {
    gDraw.constantAlpha = alpha * 255.0f;
    SendConstantColour();
}

void SetAlphaMode(GFXSurface* s, u32 mode) {
    // Comes before the early return on purpose: setting any mode but 1 makes the constant alpha
    // opaque again even if the mode is already in force. Only mode 1 keeps the alpha the caller
    // chose with SetAlpha.
    if (mode != 1) SetAlpha(s, 1.0f);
    if (static_cast<i32>(mode) == gDraw.alphaMode) return;
    const auto translucent = [] {
        BlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE);
    };
    const auto constantAlpha = [] {
        AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT,
                     GR_COMBINE_OTHER_CONSTANT);
    };
    switch (mode) {
        case 0:
            BlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
            break;
        case 1:
        // Both modes blend by the constant alpha. They differ in its origin: mode 1 has it from
        // SetAlpha, mode 4 from the palette entry picked in StoreColourIndex.
        case 4:
            translucent();
            constantAlpha();
            break;
        case 2:
            translucent();
            // Here the alpha is the vertex's own, the same field that the haze routines fill.
            AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                         GR_COMBINE_OTHER_CONSTANT);
            break;
        case 3:
            translucent();
            AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                         GR_COMBINE_OTHER_TEXTURE);
            break;
        case 5:
            // The destination factor of one adds the source, weighted by its alpha, to the frame,
            // so this mode only brightens.
            BlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE);
            constantAlpha();
            break;
        case 6:
            ColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_TEXTURE);
            gDraw.textureMode = -1;
            // Multiplies the frame by one minus the source, so a black texel changes nothing and a
            // white one at full alpha turns the pixel black. The colour combine above replaced the
            // texture mode's, which is why that mode is voided.
            BlendFunction(GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ONE);
            constantAlpha();
            break;
        default:
            break;
    }
    gDraw.alphaMode = static_cast<i32>(mode);
}

void SetColour(GFXSurface*, const GFXColorF* c) {
    gDraw.constantColour[0] = c->red * 255.0f;
    gDraw.constantColour[1] = c->green * 255.0f;
    gDraw.constantColour[2] = c->blue * 255.0f;
    SendConstantColour();
}

// The constant colour from a palette entry; `drawn` takes the colour the
// software device draws the entry in (its full-brightness entry's), as 3D
// flat colours are.
void StoreColourIndex(GFXSurface* s, u32 index, i32 paletteId, bool drawn) {
    // Without a palette the previous constant colour stays in force.
    if (s->palette == nullptr) return;
    const GFXPalette& p = *s->palette;
    const GFXPaletteSet* set = &p.sets[0];
    // Looks for the set with the given id from the last down to 1, so the highest of several equal
    // ids wins; set 0 is the fallback when none matches. The minimum keeps a large setCount from
    // running past the array.
    for (i32 i = static_cast<i32>(std::min<u32>(p.setCount, GFXPalette::kMaxSets)) - 1; i >= 1; --i) {
        if (p.sets[i].id == paletteId) {
            set = &p.sets[i];
            break;
        }
    }
    // In alpha mode 4 the entry's flags byte is its opacity, already on the 0 to 255 scale. It is
    // sent with the colour below, so the mode must be set before the colour.
    if (gDraw.alphaMode == 4) gDraw.constantAlpha = set->colors[index & 0xFF].flags;
    const GFXPaletteEntry& e = drawn ? p.DrawnColour(*set, static_cast<u8>(index)) : set->colors[index & 0xFF];
    gDraw.constantColour[0] = e.red;
    gDraw.constantColour[1] = e.green;
    gDraw.constantColour[2] = e.blue;
    SendConstantColour();
}

void SetColourIndex(GFXSurface* s, u32 index, i32 paletteId) { StoreColourIndex(s, index, paletteId, true); }

void SetHazeColour(GFXSurface*, const GFXColorF* c) {
    const auto byte = [](f32 v) { return static_cast<u32>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    // Kept as well as sent, because TwoPassEnd turns the fog white for its first pass and needs
    // this value to put the haze back.
    gDraw.hazeColour = byte(c->red) << 16 | byte(c->green) << 8 | byte(c->blue);
    FogColour(gDraw.hazeColour);
}

void SetHazeColourIndex(GFXSurface* s, u32 index) {
    gDraw.hazeColour =
        s->palette != nullptr ? Packed(s->palette->DrawnColour(s->palette->sets[0], static_cast<u8>(index))) : 0;
    FogColour(gDraw.hazeColour);
}

void SetLightColour(GFXSurface*, const GFXColorF* c) {
    gDraw.lightColour[0] = c->red * 255.0f;
    gDraw.lightColour[1] = c->green * 255.0f;
    gDraw.lightColour[2] = c->blue * 255.0f;
}

// Sets an equal level in all three channels, replacing any colour from SetLightColour; the two
// share one field and the later call wins.
void SetLightIntensity(GFXSurface*, f32 level) {
    gDraw.lightColour[0] = gDraw.lightColour[1] = gDraw.lightColour[2] = level * 255.0f;
}

void SetHazeValue(GFXSurface*, f32 value) { gDraw.hazeValue = value * 255.0f; }

void SetTransparency(GFXSurface*, u32 on) {
    if (on != 0) {
        GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        GLIDE(kGrChromakeyValue, grChromakeyValue)(0);
        GLIDE(kGrChromakeyMode, grChromakeyMode)(GR_CHROMAKEY_ENABLE);
    } else {
        GLIDE(kGrChromakeyMode, grChromakeyMode)(GR_CHROMAKEY_DISABLE);
        GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    }
}

// Only notes the bitmap; PlainEnd downloads it when a polygon is really drawn with it. The scales
// are ready at once because VertexTextured needs them before that.
void SetTexture(GFXSurface*, GFXBitmap* bitmap) {
    gDraw.pendingBitmap = bitmap;
    if (bitmap == nullptr) return;
    // Glide gives the longer side 256 units and the other its share: a 128 by 64 bitmap gets
    // scales of 256 and 128. The lower bound of 1 avoids dividing by zero.
    const f32 longer = static_cast<f32>(std::max(std::max(bitmap->width, bitmap->height), 1));
    gDraw.bitmapScaleU = static_cast<f32>(bitmap->width) * 256.0f / longer;
    gDraw.bitmapScaleV = static_cast<f32>(bitmap->height) * 256.0f / longer;
    gDraw.bitmapOffsetU = gDraw.bitmapOffsetV = 0.0f;
}

// ---- textures and light maps ---------------------------------------------------------------------

i32 PowerOfTwo(i32 n) {
    // Rounds up to a power of two: 5 gives 8, 8 stays 8, and zero or less gives 1.
    i32 p = 1;
    while (p < n) p <<= 1;
    return p;
}

// A fresh entry of the table for the keys (null without a table).
GlideTextureCacheEntry* TakeEntry(u32 key0, u32 key1) {
    // Takes an entry back from the table and files it under the new keys. It may still hold values
    // from its last use, so the caller has to fill in the fields it relies on.
    if (gDraw.textures == nullptr) return nullptr;
    GlideTextureCacheEntry* e = gDraw.textures->Recycle();
    if (e == nullptr) return nullptr;
    gDraw.textures->Insert(e, key0, key1);
    return e;
}

void RegisterTexture(GFXSurface*, i32 width, u32 key0, u32 key1, i32 height, i32 x, i32 y, i32 mip,
                     LightMapRecord* lightMap, GFXBitmap* bitmap, i32) {
    GlideTextureCacheEntry* e = TakeEntry(key0, key1);
    if (e == nullptr || bitmap == nullptr) return;
    e->source = bitmap;
    e->cacheKey = reinterpret_cast<uintptr_t>(bitmap);
    e->fill = nullptr;
    e->fillSize = 0;
    e->lightMap = lightMap;
    const f32 longer = static_cast<f32>(std::max(std::max(bitmap->width, bitmap->height), 1));
    // Maps 0 to 1 onto a rectangle of the bitmap. For a 64 by 64 piece at x = 32 of a 256 by 128
    // bitmap, the longer side is 256, scaleU is 64 and offsetU is 32, so u runs from 32 to 96.
    e->scaleU = static_cast<f32>(width) * 256.0f / longer;
    e->scaleV = static_cast<f32>(height) * 256.0f / longer;
    e->offsetU = static_cast<f32>(x) * 256.0f / longer;
    e->offsetV = static_cast<f32>(y) * 256.0f / longer;
    // Without a light map the entry keeps its texture only: nothing to place.
    if (lightMap == nullptr) {
        e->clamped = (x == 0 && y == 0 && width == bitmap->width && height == bitmap->height) ? 1 : 0;
        return;
    }
    // The light map's texture is rounded up to powers of two and then widened to the allowed
    // shape: 32 by 2 becomes 32 by 4.
    i32 lw = PowerOfTwo(lightMap->width), lh = PowerOfTwo(lightMap->height);
    // Glide textures are at most 8:1.
    while (lw < lh / 8) lw *= 2;
    while (lh < lw / 8) lh *= 2;
    e->lightWidth = lw;
    e->lightHeight = lh;
    const f32 m = static_cast<f32>(std::max(lw, lh));
    // One light map step spans 2 to the power of mip bitmap texels; the clamp keeps the shift
    // within an int.
    const f32 shrink = static_cast<f32>(1 << std::clamp(mip, 0, 30));
    e->lightScaleU = (static_cast<f32>(width) / shrink) * 256.0f / m;
    e->lightScaleV = (static_cast<f32>(height) / shrink) * 256.0f / m;
    // The light map's x is in bitmap texels and is brought to light map units, plus half a light
    // texel to hit its centre. With width 128, mip 4 and m 16 the scale is 128; x = 16 adds 16,
    // one light texel, and the half texel adds 8, giving 24.
    e->lightOffsetU = lightMap->x * e->lightScaleU / static_cast<f32>(std::max(width, 1)) + 128.0f / m;
    e->lightOffsetV = lightMap->y * e->lightScaleV / static_cast<f32>(std::max(height, 1)) + 128.0f / m;
    const bool whole = x == 0 && y == 0 && width == bitmap->width && height == bitmap->height;
    // Clamping is chosen only if the polygon shows the whole bitmap and the light map spans it
    // exactly. Nine samples at mip 4 span (9 - 1) << 4 = 128 texels, one step fewer than there are
    // samples.
    e->clamped = whole && lightMap->x == 0 && lightMap->y == 0 &&
                         ((lightMap->width - 1) << std::clamp(mip, 0, 30)) == width &&
                         ((lightMap->height - 1) << std::clamp(mip, 0, 30)) == height
                     ? 1
                     : 0;
}

void RegisterLightMap(GFXSurface*, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32, u32,
                      LightMapRecord* lightMap) {
    GlideTextureCacheEntry* e = TakeEntry(key0, key1);
    if (e == nullptr) return;
    // A fill-built texture has no bitmap pointer to serve as its cache key, so it gets a fresh
    // number, which SetFillTextureSize renews.
    gDraw.serial += 4;
    e->cacheKey = gDraw.serial;
    e->fill = fill;
    e->fillSize = fillSize;
    e->source = nullptr;
    e->lightMap = lightMap;
    // The built texture is square, so both axes run over the full 256 units whatever fillSize is.
    e->scaleU = e->scaleV = 256.0f;
    e->offsetU = e->offsetV = 0.0f;
    e->clamped = 1;
    if (lightMap == nullptr) return;
    const i32 lw = PowerOfTwo(lightMap->width), lh = PowerOfTwo(lightMap->height);
    e->lightWidth = lw;
    e->lightHeight = lh;
    // Maps u from the centre of the first sample to the centre of the last. With 17 samples the
    // texture is 32 wide, the scale is 16 / 32 * 256 = 128 and the offset 128 / 32 = 4: u = 0
    // gives 4 and u = 1 gives 132, the middle of texel 16.
    e->lightScaleU = static_cast<f32>(lightMap->width - 1) / static_cast<f32>(lw) * 256.0f;
    e->lightScaleV = static_cast<f32>(lightMap->height - 1) / static_cast<f32>(lw) * 256.0f;
    e->lightOffsetU = e->lightOffsetV = 128.0f / static_cast<f32>(lw);
}

bool LookUpTexture(GFXSurface*, u32 key0, u32 key1) {
    return gDraw.textures != nullptr && gDraw.textures->Find(key0, key1);
}

GlideTextureCacheEntry* Current() { return gDraw.textures != nullptr ? gDraw.textures->Current() : nullptr; }

LightMapRecord* GetLightMap(GFXSurface*) {
    GlideTextureCacheEntry* e = Current();
    return e != nullptr ? e->lightMap : nullptr;
}

// The entry takes over the new light map and the old one is freed. Passing the same pointer frees
// nothing and just marks changed contents for download. Scales and offsets stay as registered, so
// the new map must have the old one's dimensions.
void ReplaceLightMap(GFXSurface*, LightMapRecord* lightMap) {
    GlideTextureCacheEntry* e = Current();
    if (e == nullptr) return;
    if (e->lightMap != lightMap) GFXFreeLightMap(e->lightMap);
    e->lightMap = lightMap;
    e->flags &= ~1u;
}

// Exchanges the bitmap but not the scales, offsets or clamping worked out at registration, so the
// new bitmap needs the same dimensions.
void RefreshTexture(GFXSurface*, GFXBitmap* bitmap) {
    GlideTextureCacheEntry* e = Current();
    if (e == nullptr) return;
    e->source = bitmap;
    e->cacheKey = reinterpret_cast<uintptr_t>(bitmap);
}

void SetFillTextureSize(GFXSurface*, u32 size) {
    GlideTextureCacheEntry* e = Current();
    if (e == nullptr || e->fill == nullptr || e->fillSize == size) return;
    e->fillSize = size;
    gDraw.serial += 4;
    e->cacheKey = gDraw.serial;
    // Emptying the record makes the next polygon build the texture again at the new size. The
    // coordinates need no change, since they are measured in 256 units for any side.
    e->texture = GlideTextureRecord{};
}

// Setting up texture memory afresh leaves every earlier placement meaningless, so the bitmap
// records, the cache entries and their light map bits must all be dropped along with it. The unit
// count and option in force are used again.
void FlushTextureCache(GFXSurface*) {
    SetUpGlideTextureMemory(gGlideUnitCount, gGlideTextureOption);
    gBitmapTextures.clear();
    if (gDraw.textures == nullptr) return;
    gDraw.textures->Flush();
    for (i32 i = 0; i < gDraw.textures->entryCount; ++i) gDraw.textures->entries[i].flags = 0;
}

// Modes 1 and 2 test against the buffer and differ in whether they also write. Mode 0 neither
// tests nor writes, and modes 3 and 4 write without testing, so they cover anything and hide what
// is drawn behind them later.
void SetDepthTest(GFXSurface*, u32 mode) {
    const auto function = GLIDE(kGrDepthBufferFunction, grDepthBufferFunction);
    const auto mask = GLIDE(kGrDepthMask, grDepthMask);
    switch (mode) {
        case 0: function(GR_CMP_ALWAYS); mask(FXFALSE); break;
        case 1: function(GR_CMP_LEQUAL); mask(FXTRUE); break;
        case 2: function(GR_CMP_LEQUAL); mask(FXFALSE); break;
        case 3:
        case 4: function(GR_CMP_ALWAYS); mask(FXTRUE); break;
        default: break;
    }
}

void ClearDepth(GFXSurface*) {
    // Glide's clear writes every buffer that is not masked, so colour is masked off and depth
    // writing is forced on to clear depth alone. Depth writes stay on afterwards whatever
    // SetDepthTest had chosen, so the depth mode must be set after this call.
    GLIDE(kGrColorMask, grColorMask)(FXFALSE, FXFALSE);
    GLIDE(kGrDepthMask, grDepthMask)(FXTRUE);
    GLIDE(kGrBufferClear, grBufferClear)(0, 0, 0xFFFF);
    GLIDE(kGrColorMask, grColorMask)(FXTRUE, FXFALSE);
    GLIDE(kGrDepthMask, grDepthMask)(FXTRUE);
}

void SetTextureRepeat(GFXSurface*, u32 repeat) {
    gDraw.textureWraps = repeat != 0;
    const GrTextureClampMode_t mode = repeat != 0 ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP;
    ClampMode(GR_TMU0, mode);
}

// For a bitmap whose pixels have changed. Flag 1 downloads it now; any other value drops the
// record, so the download waits for the next use. A bitmap without a record needs nothing, as its
// first use takes the current pixels.
void RefreshBitmapTexture(GFXSurface* s, GFXBitmap* bitmap, u8 flag) {
    if (bitmap == nullptr) return;
    auto found = gBitmapTextures.find(bitmap->serial);
    if (found == gBitmapTextures.end()) return;
    if (flag == 1) {
        GlideDownloadPaletted(gGlideTmus[0], &found->second, bitmap, s->palette);
    } else {
        gBitmapTextures.erase(found);
    }
}

u32 GetHazeMode(GFXSurface*) { return static_cast<u32>(gDraw.hazeMode); }
// Undoes the scaling by 255 of SetHazeValue, so callers get back the 0 to 1 value they set.
f32 GetHazeValue(GFXSurface*) { return gDraw.hazeValue * (1.0f / 255.0f); }


}  // namespace

// Filled by position, so the order must match the members of GFXRasterTable. The table is not
// constant: the texture modes exchange AddVertexTexColour and EmitPolygon while drawing, and
// UseTwoUnitRoutines exchanges SetTextureMode.
GFXRasterTable gGlideRasterTable = {
    GlideClear,
    GlideDrawPoint,
    GlideDrawLine,
    GlideDrawRect,
    GlideFillRect,
    GlideDrawBitmap,
    GlideDrawBitmapSub,
    GlideDrawBitmapStretch,
    nullptr,
    DrawTextAt,
    DrawTextInRect,
    GlideBegin3D,
    GFXEmptyRoutine,
    GlideAddVertex,
    GlideAddVertexTex,
    GlideAddVertexColour,
    VertexUntextured,
    PlainEnd,
    SetShadeMode,
    SetHazeMode,
    SetAlphaMode,
    SetColour,
    SetColourIndex,
    SetHazeColour,
    SetHazeColourIndex,
    SetLightColour,
    SetLightIntensity,
    SetHazeValue,
    SetAlpha,
    SetTransparency,
    SetTexture,
    SetTextureModeOneUnit,
    GFXEmptyRoutine,
    RegisterTexture,
    RegisterLightMap,
    LookUpTexture,
    GFXAllocLightMap,
    GetLightMap,
    ReplaceLightMap,
    RefreshTexture,
    GFXEmptyRoutine,
    SetFillTextureSize,
    FlushTextureCache,
    SetDepthTest,
    ClearDepth,
    SetTextureRepeat,
    RefreshBitmapTexture,
    GFXEmptyRoutine,
    GFXEmptyRoutine,
    GetHazeMode,
    GetHazeValue,
};

// Puts gDraw back to its defaults but carries over the texture cache, which it would otherwise
// leak, and the serial, so that cache keys already given out are not repeated. The routine
// pointers are set at once because FinishVertex calls them without a test.
void ResetDrawingState() {
    GlideTextureCache* const keep = gDraw.textures;
    const u32 serial = gDraw.serial;
    gDraw = DrawingState{};
    gDraw.textures = keep;
    gDraw.serial = serial;
    gDraw.colourRoutine = ColourWhite;
    gDraw.hazeRoutine = HazeNone;
    gDraw.alphaRoutine = GFXEmptyRoutine;
    gGlideRasterTable.AddVertexTexColour = VertexUntextured;
    gGlideRasterTable.EmitPolygon = PlainEnd;
    gGlideRasterTable.SetTextureMode = SetTextureModeOneUnit;
}

// Call this after ResetDrawingState, which puts the one-unit routine back. The choice acts at the
// next SetTextureMode call that changes the mode.
void UseTwoUnitRoutines(bool twoUnits) {
    gGlideRasterTable.SetTextureMode = twoUnits ? SetTextureModeTwoUnits : SetTextureModeOneUnit;
}

// Creates the cache on the first call and empties it on later ones, then forgets the bitmap
// placements before texture memory is laid out anew.
void ResetTextureTables(i32 tmuCount) {
    if (gDraw.textures == nullptr) gDraw.textures = new GlideTextureCache(kTextureEntries, kTextureBuckets);
    gDraw.textures->Flush();
    for (i32 i = 0; i < gDraw.textures->entryCount; ++i) gDraw.textures->entries[i].flags = 0;
    gBitmapTextures.clear();
    SetUpGlideTextureMemory(tmuCount, 900);
}

// Clearing the pointer makes a second call harmless and lets ResetTextureTables create a new
// cache; the routines above treat a null cache as having no current entry.
void DropTextureTables() {
    delete gDraw.textures;
    gDraw.textures = nullptr;
    gBitmapTextures.clear();
}

// Null when the bitmap has no record. The pointer stays good while other bitmaps are added, but
// not once the record is erased or the tables are cleared.
const GlideTextureRecord* BitmapTexture(const GFXBitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    const auto found = gBitmapTextures.find(bitmap->serial);
    return found != gBitmapTextures.end() ? &found->second : nullptr;
}

}  // namespace Glide
