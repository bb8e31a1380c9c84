// The Direct3D raster routine table: 2D primitives as vertices, the AddVertex
// family with its per-vertex colour routines, the shade, haze, alpha, colour
// and texture modes, bitmap quads, and the table itself.
#include <algorithm>

#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/direct3d/d3dtexglue.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"

namespace Direct3D {

using namespace win;

// Texture entries (d3dtexture.cpp).
void D3DRegisterTexture(GFXSurface* s, i32 width, u32 key0, u32 key1, i32 height, i32 x, i32 y, i32 mip,
                        LightMapRecord* lightMap, GFXBitmap* bitmap, i32 unused);
void D3DRegisterLightMap(GFXSurface* s, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32 word4, u32 word5,
                         LightMapRecord* lightMap);
bool D3DLookUpTexture(GFXSurface* s, u32 key0, u32 key1);
void D3DSetTexture(GFXSurface* s, GFXBitmap* bitmap);
void D3DReplaceLightMap(GFXSurface* s, LightMapRecord* lightMap);
void D3DRefreshTexture(GFXSurface* s, GFXBitmap* bitmap);
void D3DSetFillTextureSize(GFXSurface* s, u32 size);
void D3DFlushTextureCache(GFXSurface* s);
void D3DRefreshBitmapTexture(GFXSurface* s, GFXBitmap* bitmap, u8 flag);

namespace {

// The cast is unchecked: each routine here must be handed a Direct3D Surface.
Surface* D3D(GFXSurface* s) { return static_cast<Surface*>(s); }

// A float channel as a byte: times 255, toward zero.
u32 Byte(f32 c) { return static_cast<u32>(static_cast<i32>(c * 255.0f)) & 0xFFu; }
f32 Unit(u8 b) { return static_cast<f32>(b) * (1.0f / 255.0f); }
// Packs 0x00RRGGBB with the top byte clear: (1, 0.5, 0) gives FF7F00, since 127.5 is cut to 127.
// Channels must lie within 0..1, because Byte keeps the low eight bits: 1.1 gives 280, which
// becomes 24.
u32 RGBWord(f32 r, f32 g, f32 b) { return (Byte(r) << 16) | (Byte(g) << 8) | Byte(b); }

// A missing palette entry gives black. The top byte is 0, so the drawing routines add the opaque
// alpha themselves.
u32 PaletteColour(const Surface* s, u32 index) {
    const GFXPaletteEntry* e = s->PaletteEntry(index);
    if (e == nullptr) return 0;
    // Through floats and back, as every palette colour is.
    return RGBWord(Unit(e->red), Unit(e->green), Unit(e->blue));
}

// litColour is the product of the constant and the light colour, so whatever changes either factor
// must call this, as StoreColour and D3DSetLightColour do. Channels of 0.5 and 0.5 give 0.25,
// stored as 63.
void RecomputeLit(Surface* s) {
    const GFXColorF& c = s->constantColourF;
    const GFXColorF& l = s->lightColourF;
    s->litColour = 0xFF000000u | RGBWord(c.red * l.red, c.green * l.green, c.blue * l.blue);
}

// This and SetAlphaByte each leave the other's bits alone, which lets the shade and alpha routines
// build one diffuse word between them.
void SetRGB(u32* word, u32 rgb) { *word = (*word & 0xFF000000u) | (rgb & 0xFFFFFFu); }
void SetAlphaByte(u32* word, u32 alpha) { *word = (*word & 0xFFFFFFu) | ((alpha & 0xFFu) << 24); }

// ---- per-vertex routines ----
void ShadeConstant(Surface* s, u32* diffuse, u32*, const VertexColour*) {
    // With lightingInColour the texture stage passes the diffuse colour on unmultiplied, so the
    // vertex has to carry the constant colour. Otherwise the stage multiplies by it or by the
    // texture, and white is the neutral value.
    SetRGB(diffuse, s->lightingInColour ? s->constantColour : 0xFFFFFFu);
}
void ShadeLit(Surface* s, u32* diffuse, u32*, const VertexColour*) {
    // litColour already holds the constant colour times the light; the bare light colour is enough
    // when the stage does the multiplying. The alpha byte of both words is dropped by SetRGB.
    SetRGB(diffuse, s->lightingInColour ? s->litColour : s->lightColour);
}
void ShadeVertex(Surface* s, u32* diffuse, u32*, const VertexColour* c) {
    if (s->lightingInColour) {
        const GFXColorF& k = s->constantColourF;
        // The constant colour is multiplied in per vertex here, as RecomputeLit does once for the
        // whole surface in the lit mode.
        SetRGB(diffuse, RGBWord(c->red * k.red, c->green * k.green, c->blue * k.blue));
    } else {
        SetRGB(diffuse, RGBWord(c->red, c->green, c->blue));
    }
}
void AlphaOpaque(Surface*, u32* diffuse, u32*, const VertexColour*) { SetAlphaByte(diffuse, 0xFF); }
void AlphaConstant(Surface* s, u32* diffuse, u32*, const VertexColour*) {
    // alphaOp 2 is D3DTOP_SELECTARG1, which reads the diffuse alpha alone, so the constant alpha
    // must travel in the vertex. For another operation the vertex stays at 255 and the texture
    // factor supplies the constant.
    SetAlphaByte(diffuse, s->alphaOp == 2 ? s->constantAlpha : 0xFF);
}
void AlphaVertex(Surface*, u32* diffuse, u32*, const VertexColour* c) { SetAlphaByte(diffuse, Byte(c->alpha)); }
// Direct3D takes the fog factor of transformed vertices from the specular alpha: 255 is no fog and
// 0 is full fog. The haze routines therefore store 255 minus the haze, so a haze of 64 is written
// as 191.
void HazeNone(Surface*, u32*, u32* specular, const VertexColour*) { *specular = 0xFF000000u; }
void HazeConstant(Surface* s, u32*, u32* specular, const VertexColour*) {
    *specular = (255u - s->hazeValue) << 24;
}
void HazeVertex(Surface*, u32*, u32* specular, const VertexColour* c) {
    *specular = ((255u - Byte(c->haze)) & 0xFFu) << 24;
}

// The array the current texture mode fills.
bool TwoStageArray(const Surface* s) { return s->textureMode == 2 && s->stageCount == 2; }

// Steps 1-3 of every AddVertex: position, texel offset, colour routines.
// Null when the vertex cannot be stored (the open polygon is then dropped).
Vertex1* Begin(Surface* s, const ProjectedVertex* pv, const VertexColour* colour) {
    if (!s->MakeRoom(1)) {
        s->polygonOverflow = true;
        return nullptr;
    }
    // Both arrays start with the same 24 bytes.
    Vertex1* v = TwoStageArray(s) ? reinterpret_cast<Vertex1*>(&s->vertices2[s->vertexCount])
                                  : &s->vertices[s->vertexCount];
    v->x = pv->x;
    v->y = pv->y;
    // pv->z serves as the reciprocal depth: it goes unchanged into rhw for perspective, and its
    // complement into z so that nearer points get smaller depths. A pv->z of 0.25 gives z 0.75 and
    // rhw 0.25.
    v->z = 1.0f - pv->z;
    v->rhw = pv->z;
    if (s->texelSpace == 1) {
        v->x += GetHardwareSettings().texelOffset;
        v->y += GetHardwareSettings().texelOffset;
    }
    // The colour routines read through this pointer without a null test, so a vertex without a
    // colour gets the default one.
    if (colour == nullptr) colour = &kDefaultColour;
    if (s->shadeRoutine != nullptr) s->shadeRoutine(s, &v->diffuse, &v->specular, colour);
    if (s->alphaRoutine != nullptr) s->alphaRoutine(s, &v->diffuse, &v->specular, colour);
    if (s->hazeRoutine != nullptr) s->hazeRoutine(s, &v->diffuse, &v->specular, colour);
    return v;
}

// The count goes up last. Until then the vertex lies just past the polygon, and its index is still
// vertexCount for the light-map adders, which write their own data before calling this.
void Finish(Surface* s, Vertex1* v, f32 u, f32 w) {
    v->u = u;
    v->v = w;
    ++s->vertexCount;
}

void D3DAddVertex(GFXSurface* gs, const ProjectedVertex* pv, u32) {
    Surface* s = D3D(gs);
    if (Vertex1* v = Begin(s, pv, nullptr)) Finish(s, v, 0.0f, 0.0f);
}

void D3DAddVertexTex(GFXSurface* gs, const ProjectedVertex* pv, const TextureCoord* tex, u32) {
    Surface* s = D3D(gs);
    // The coordinates are stored as given, without the scale and offset of the current texture
    // record that AddVertexTextured applies. A null tex gives (0, 0).
    if (Vertex1* v = Begin(s, pv, nullptr)) Finish(s, v, tex ? tex->u : 0.0f, tex ? tex->v : 0.0f);
}

void D3DAddVertexColour(GFXSurface* gs, const ProjectedVertex* pv, const VertexColour* colour, u32) {
    Surface* s = D3D(gs);
    if (Vertex1* v = Begin(s, pv, colour)) Finish(s, v, 0.0f, 0.0f);
}

// The texture coordinate through the current record's scale and offset.
TextureCoord Scaled(const Surface* s, const TextureCoord* tex) {
    // The record current at this moment decides the scale, so a texture must be selected before
    // its vertices are added. A coordinate of 0.5 with scale 0.5 and offset 0.25 becomes 0.5.
    const TextureRecord* r = CurrentRecord(s);
    if (tex == nullptr || r == nullptr) return {0.0f, 0.0f};
    return {tex->u * r->textureScaleU + r->textureOffsetU, tex->v * r->textureScaleV + r->textureOffsetV};
}
// Maps the same input coordinate as Scaled, but through the light map's own scale and offset in
// the record, so one tex serves both textures.
TextureCoord LightScaled(const Surface* s, const TextureCoord* tex) {
    const TextureRecord* r = CurrentRecord(s);
    if (tex == nullptr || r == nullptr) return {0.0f, 0.0f};
    return {tex->u * r->lightMapScaleU + r->lightMapOffsetU, tex->v * r->lightMapScaleV + r->lightMapOffsetV};
}

// ---- 2D ----
void D3DClear(GFXSurface* s, u32 colour) { D3D(s)->ClearToColour(colour); }

void D3DDrawPoint(GFXSurface* gs, const GFXPoint* at, f32 w, u32 colour) {
    Surface* s = D3D(gs);
    if (s->device == nullptr || !s->MakeRoom(1)) return;
    // The point is written just past the batched vertices and drawn at once without raising
    // vertexCount, so the batch is left as it was and the slot can be reused.
    const i32 first = s->vertexCount;
    Vertex1& v = s->vertices[first];
    const u32 c = 0xFF000000u | PaletteColour(s, colour);
    v = Vertex1{static_cast<f32>(at->x), static_cast<f32>(at->y), 1.0f - w, w, c, c, 0.0f, 0.0f};
    s->device->SetTexture(0, nullptr);
    s->device->DrawPrimitive(D3DPT_POINTLIST, Surface::kFormat1, &s->vertices[first], 1, Surface::kDrawFlags);
}

void D3DDrawLine(GFXSurface* gs, const GFXPoint* from, const GFXPoint* to, u32 colour) {
    Surface* s = D3D(gs);
    if (s->device == nullptr || !s->MakeRoom(2)) return;
    // As for a point, both ends sit in uncounted slots past the batch. MakeRoom(2) has to come
    // first, as it guarantees the two slots.
    const i32 first = s->vertexCount;
    const u32 c = 0xFF000000u | PaletteColour(s, colour);
    s->vertices[first] = Vertex1{static_cast<f32>(from->x), static_cast<f32>(from->y), 1.0f, 1.0f, c, c, 0.0f, 0.0f};
    s->vertices[first + 1] = Vertex1{static_cast<f32>(to->x), static_cast<f32>(to->y), 1.0f, 1.0f, c, c, 0.0f, 0.0f};
    s->device->SetTexture(0, nullptr);
    s->device->DrawPrimitive(D3DPT_LINELIST, Surface::kFormat1, &s->vertices[first], 2, Surface::kDrawFlags);
}

void D3DDrawRect(GFXSurface* s, const GFXRect* r, u32 colour) {
    // The corners lie on right and bottom themselves: a rectangle from 0 to 9 has its vertical
    // edges at x 0 and x 9.
    const GFXPoint tl{r->left, r->top}, tr{r->right, r->top}, br{r->right, r->bottom}, bl{r->left, r->bottom};
    D3DDrawLine(s, &tl, &tr, colour);
    D3DDrawLine(s, &tr, &br, colour);
    D3DDrawLine(s, &bl, &br, colour);
    D3DDrawLine(s, &tl, &bl, colour);
}

void D3DFillRect(GFXSurface* gs, const GFXRect* r, f32 depth, u32 colour) {
    Surface* s = D3D(gs);
    if (!s->MakeRoom(4)) return;
    const u32 c = 0xFF000000u | PaletteColour(s, colour);
    const f32 z = 1.0f - depth;
    const f32 xs[4] = {static_cast<f32>(r->left), static_cast<f32>(r->right), static_cast<f32>(r->right),
                       static_cast<f32>(r->left)};
    const f32 ys[4] = {static_cast<f32>(r->top), static_cast<f32>(r->top), static_cast<f32>(r->bottom),
                       static_cast<f32>(r->bottom)};
    // The specular word 0xFF000000 means no haze, and an rhw of 1 means no perspective. The
    // corners go round the rectangle in order, as a polygon needs.
    for (i32 i = 0; i < 4; ++i)
        s->vertices[s->vertexCount++] = Vertex1{xs[i], ys[i], z, 1.0f, c, 0xFF000000u, 0.0f, 0.0f};
    // The depth mode is put back after the fill, but the texture mode stays 0, so whoever draws
    // textured polygons next has to set it again.
    const i32 previous = s->depthMode;
    s->rasterTable->SetTextureMode(s, 0);
    s->rasterTable->SetDepthTest(s, 0);
    s->rasterTable->EmitPolygon(s);
    s->rasterTable->SetDepthTest(s, static_cast<u32>(previous));
}

// A quad of the bitmap's source area (sx, sy, sw x sh) over the destination
// (dx, dy, dw x dh), clipped by the surface's clip rectangle.
void BitmapQuad(Surface* s, GFXBitmap* bitmap, f32 sx, f32 sy, f32 sw, f32 sh, f32 dx, f32 dy, f32 dw, f32 dh) {
    // An empty or negative destination is refused here because the clipping below divides by dw
    // and dh.
    if (bitmap == nullptr || dw <= 0.0f || dh <= 0.0f) return;
    f32 x0 = dx, y0 = dy, x1 = dx + dw, y1 = dy + dh;
    f32 fx0 = 0.0f, fy0 = 0.0f, fx1 = 1.0f, fy1 = 1.0f;  // visible fractions of each side
    if ((s->flags & GFXSurface::kFlagClip) != 0) {
        const f32 cl = static_cast<f32>(s->clipRect.left), ct = static_cast<f32>(s->clipRect.top);
        // The clip rectangle includes its right and bottom pixels, so one is added to get the
        // outer edge: right 639 gives 640.
        const f32 cr = static_cast<f32>(s->clipRect.right) + 1.0f, cb = static_cast<f32>(s->clipRect.bottom) + 1.0f;
        if (x1 <= cl || x0 >= cr || y1 <= ct || y0 >= cb) return;
        // Each cut side also moves its fraction, so the source area shrinks in step and the
        // picture is not squeezed. With dx -10, dw 40 and the clip edge at 0, fx0 is 0.25 and the
        // first quarter of the source is skipped.
        if (x0 < cl) fx0 = (cl - dx) / dw, x0 = cl;
        if (x1 > cr) fx1 = (cr - dx) / dw, x1 = cr;
        if (y0 < ct) fy0 = (ct - dy) / dh, y0 = ct;
        if (y1 > cb) fy1 = (cb - dy) / dh, y1 = cb;
    }
    // Stage 0 must read the texture: after an untextured polygon (or a
    // FillRect) it would select the diffuse white alone. Both switches come
    // before the vertices, since their state changes may flush the batch.
    s->rasterTable->SetTextureMode(s, 1);
    // The caller's transparency is restored on both ways out below, including the one where there
    // is no room.
    const bool was = s->transparency;
    // Through the mode, not the field alone: colour keys need their state.
    s->SetTransparencyMode((bitmap->flags & GFXBitmap::kTransparent) != 0);
    if (!s->MakeRoom(4)) {
        s->SetTransparencyMode(was);
        return;
    }
    // Coordinates are fractions of the texture, whose sides are the rounded sizes and not the
    // bitmap's. If a width of 100 rounds to 128, the right edge of the whole bitmap is at u 100 /
    // 128 = 0.78125.
    const f32 pw = static_cast<f32>(RoundTextureSize(static_cast<u32>(bitmap->width)));
    const f32 ph = static_cast<f32>(RoundTextureSize(static_cast<u32>(bitmap->height)));
    const f32 u0 = (sx + sw * fx0) / pw, u1 = (sx + sw * fx1) / pw;
    const f32 v0 = (sy + sh * fy0) / ph, v1 = (sy + sh * fy1) / ph;
    const i32 first = s->vertexCount;
    // White diffuse and a specular alpha of 255 leave the bitmap unshaded and without haze.
    s->vertices[first + 0] = Vertex1{x0, y0, 1.0f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, u0, v0};
    s->vertices[first + 1] = Vertex1{x1, y0, 1.0f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, u1, v0};
    s->vertices[first + 2] = Vertex1{x1, y1, 1.0f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, u1, v1};
    s->vertices[first + 3] = Vertex1{x0, y1, 1.0f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, u0, v1};
    // The quad is counted just while DrawBitmapQuad runs; taking the four off again keeps it out
    // of the batch.
    s->vertexCount += 4;
    DrawBitmapQuad(s, bitmap, first, 4);
    s->vertexCount -= 4;
    s->SetTransparencyMode(was);
}

void D3DDrawBitmap(GFXSurface* gs, GFXBitmap* b, const GFXPoint* at, u32) {
    if (b == nullptr) return;
    const f32 w = static_cast<f32>(b->width), h = static_cast<f32>(b->height);
    BitmapQuad(D3D(gs), b, 0, 0, w, h, static_cast<f32>(at->x), static_cast<f32>(at->y), w, h);
}

void D3DDrawBitmapSub(GFXSurface* gs, GFXBitmap* b, const GFXRect* src, const GFXPoint* at, u32) {
    if (b == nullptr || src == nullptr) return;
    // The source rectangle includes both ends: left 8 and right 15 are 8 texels.
    const f32 w = static_cast<f32>(src->right - src->left + 1), h = static_cast<f32>(src->bottom - src->top + 1);
    BitmapQuad(D3D(gs), b, static_cast<f32>(src->left), static_cast<f32>(src->top), w, h, static_cast<f32>(at->x),
               static_cast<f32>(at->y), w, h);
}

void D3DDrawBitmapStretch(GFXSurface* gs, GFXBitmap* b, const GFXPoint* at, const GFXSize* size, u32) {
    if (b == nullptr || size == nullptr) return;
    // The whole bitmap is mapped onto the given size; a size of zero or less is dropped by
    // BitmapQuad.
    BitmapQuad(D3D(gs), b, 0, 0, static_cast<f32>(b->width), static_cast<f32>(b->height), static_cast<f32>(at->x),
               static_cast<f32>(at->y), static_cast<f32>(size->width), static_cast<f32>(size->height));
}

void D3DBegin3D(GFXSurface* s) { D3D(s)->Begin3D(); }
void D3DEnd3D(GFXSurface* s) { D3D(s)->End3D(); }

// ---- modes ----
void D3DSetShadeMode(GFXSurface* gs, u32 mode) {
    Surface* s = D3D(gs);
    // The choice affects vertices added from now on, as colours are worked out when a vertex is
    // added. An unknown mode keeps the previous routine but is still recorded.
    switch (mode) {
        case 1:
            s->shadeRoutine = ShadeConstant;
            break;
        case 2:
            s->shadeRoutine = ShadeLit;
            break;
        case 4:
            s->shadeRoutine = ShadeVertex;
            break;
        default:
            break;
    }
    s->shadeMode = static_cast<i32>(mode);
}

void D3DSetHazeMode(GFXSurface* gs, u32 mode) {
    Surface* s = D3D(gs);
    switch (mode) {
        case 8:
            // Fog state and routine change together: modes 16 and 32 need the device's fog on for
            // the factors their routines write, while mode 8 turns it off.
            s->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
            s->hazeRoutine = HazeNone;
            break;
        case 16:
            s->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
            s->hazeRoutine = HazeConstant;
            break;
        case 32:
            s->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
            s->hazeRoutine = HazeVertex;
            break;
        default:
            break;
    }
    s->hazeMode = static_cast<i32>(mode);
}

void D3DSetAlpha(GFXSurface* gs, f32 alpha) {
    Surface* s = D3D(gs);
    s->constantAlpha = static_cast<u8>(Byte(alpha));
    // The texture factor shares one word between the constant alpha and the constant colour, so
    // this and StoreColour each resend both halves. An alpha of 0.5 over colour 00FF00 gives
    // 7F00FF00.
    s->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR,
                      (u32{s->constantAlpha} << 24) + (s->constantColour & 0xFFFFFFu));
}

void Blend(Surface* s, u32 source, u32 destination) {
    s->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
    s->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
    s->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}

void D3DSetAlphaMode(GFXSurface* gs, u32 mode) {
    Surface* s = D3D(gs);
    // An unchanged mode sends nothing. Code that has altered the alpha stage behind this routine's
    // back must first spoil alphaMode, as SetTextureModeOneStage does.
    if (static_cast<i32>(mode) == s->alphaMode) return;
    // Entering a mode other than 1 resets the constant alpha to 255, so an alpha meant for modes
    // 4, 5 or 6 has to be set after the mode.
    if (mode != 1 && s->constantAlpha != 255) D3DSetAlpha(s, 1.0f);
    // D3DTA_DIFFUSE is 0, so inv on its own names the diffuse alpha, complemented when the surface
    // inverts alpha; added to another argument it complements that one.
    const u32 inv = s->invertTextureAlpha ? D3DTA_COMPLEMENT : 0;
    switch (mode) {
        case 0:
            s->alphaRoutine = AlphaOpaque;
            // While transparency is on, the blend states belong to it and are left alone.
            if (!s->transparency) {
                s->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
                s->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
                s->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
            }
            s->SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            s->SetStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            break;
        case 1:
        case 4:
        case 5:
        case 6:
            s->alphaRoutine = AlphaConstant;
            // Mode 5 adds the source, weighted by its alpha, to the picture. Mode 6 multiplies the
            // picture by one minus the source colour, and so darkens it. Modes 1 and 4 are the
            // ordinary mix by alpha.
            if (mode == 5)
                Blend(s, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            else if (mode == 6)
                Blend(s, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
            else
                Blend(s, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            s->SetStageState(0, D3DTSS_ALPHAOP, s->alphaOp);
            s->SetStageState(0, D3DTSS_ALPHAARG1, inv);
            s->SetStageState(0, D3DTSS_ALPHAARG2, inv + D3DTA_TFACTOR);
            // The blend of mode 6 ignores source alpha, so the constant alpha is multiplied into
            // the colour instead. A white texel with an alpha of about 0.5 leaves about half of
            // the picture's brightness.
            if (mode == 6) {
                s->SetStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                s->SetStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                s->SetStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
            }
            break;
        case 2:
            s->alphaRoutine = AlphaVertex;
            Blend(s, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            // SELECTARG2 takes the vertex alpha alone; the texture's alpha plays no part.
            s->SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            s->SetStageState(0, D3DTSS_ALPHAARG2, inv);
            break;
        case 3:
            s->alphaRoutine = AlphaOpaque;
            Blend(s, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            // AlphaOpaque keeps the diffuse alpha at 255, so without inversion the product is the
            // texel's own alpha.
            s->SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            s->SetStageState(0, D3DTSS_ALPHAARG1, inv + D3DTA_TEXTURE);
            s->SetStageState(0, D3DTSS_ALPHAARG2, inv);
            break;
        default:
            break;
    }
    s->alphaMode = static_cast<i32>(mode);
}

void StoreColour(Surface* s, const GFXColorF& c) {
    const u32 rgb = RGBWord(c.red, c.green, c.blue);
    // The comparison is made on the packed bytes, so a change too small to alter a byte is ignored
    // and the float copy keeps its earlier value.
    if (rgb == s->constantColour) return;
    s->constantColour = rgb;
    s->constantColourF = c;
    s->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, (u32{s->constantAlpha} << 24) + rgb);
    // Needs the new constantColourF, so it comes after the assignments.
    RecomputeLit(s);
}

void D3DSetColour(GFXSurface* s, const GFXColorF* c) {
    if (c != nullptr) StoreColour(D3D(s), *c);
}

void D3DSetColourIndex(GFXSurface* gs, u32 index, i32 paletteId) {
    Surface* s = D3D(gs);
    // Without a palette, or for an index above 255, the current colour stays.
    if (s->palette == nullptr || index > 255) return;
    const GFXPaletteSet* set = &s->palette->sets[0];
    // Id -1 means set 0, and an id that no set carries ends up there as well.
    if (paletteId != -1) {
        for (u32 i = 0; i < s->palette->setCount && i < GFXPalette::kMaxSets; ++i)
            if (s->palette->sets[i].id == paletteId) {
                set = &s->palette->sets[i];
                break;
            }
    }
    // In alpha mode 4 the fourth byte of the entry is the alpha. It is stored before StoreColour,
    // which packs constantAlpha into the texture factor.
    if (s->alphaMode == 4) s->constantAlpha = set->colors[index].flags;
    const GFXPaletteEntry& e = s->palette->DrawnColour(*set, static_cast<u8>(index));
    StoreColour(s, GFXColorF{Unit(e.red), Unit(e.green), Unit(e.blue)});
}

void D3DSetHazeColour(GFXSurface* gs, const GFXColorF* c) {
    Surface* s = D3D(gs);
    if (c == nullptr) return;
    s->hazeColour = RGBWord(c->red, c->green, c->blue);
    s->SetRenderState(D3DRENDERSTATE_FOGCOLOR, s->hazeColour);
}

void D3DSetHazeColourIndex(GFXSurface* gs, u32 index) {
    Surface* s = D3D(gs);
    // With no palette or an index above 255 the haze colour becomes black; the previous one is not
    // kept.
    const GFXPaletteEntry* e =
        s->palette != nullptr && index <= 255 ? &s->palette->DrawnColour(s->palette->sets[0], static_cast<u8>(index))
                                              : nullptr;
    s->hazeColour = e != nullptr ? RGBWord(Unit(e->red), Unit(e->green), Unit(e->blue)) : 0;
    s->SetRenderState(D3DRENDERSTATE_FOGCOLOR, s->hazeColour);
}

void D3DSetLightColour(GFXSurface* gs, const GFXColorF* c) {
    Surface* s = D3D(gs);
    if (c == nullptr) return;
    // lightColour is held with its top byte set, unlike constantColour, so the comparison must use
    // the full word.
    const u32 argb = 0xFF000000u | RGBWord(c->red, c->green, c->blue);
    if (argb == s->lightColour) return;
    s->lightColour = argb;
    s->lightColourF = *c;
    RecomputeLit(s);
}

void D3DSetLightIntensity(GFXSurface* s, f32 level) {
    const GFXColorF grey{level, level, level};
    D3DSetLightColour(s, &grey);
}

// HazeConstant reads this value as each vertex is added, so vertices already batched keep their
// earlier haze.
void D3DSetHazeValue(GFXSurface* s, f32 value) { D3D(s)->hazeValue = static_cast<u8>(Byte(value)); }

void D3DSetTransparency(GFXSurface* s, u32 on) { D3D(s)->SetTransparencyMode(on != 0); }

void D3DSetPerspectiveCorrection(GFXSurface* gs, u32 on) {
    Surface* s = D3D(gs);
    // This changes the surface's stored value and makes no device call itself.
    s->renderStates[Surface::RenderStateSlot(D3DRENDERSTATE_TEXTUREPERSPECTIVE)] = on & 0xFFu;
}

void D3DSetDepthTest(GFXSurface* s, u32 mode) { D3D(s)->SetDepthMode(mode); }
void D3DClearDepth(GFXSurface* s) { D3D(s)->ClearDepth(); }

void D3DSetTextureRepeat(GFXSurface* s, u32 value) {
    // A value of 1 repeats the texture; any other value clamps it at its edges.
    D3D(s)->SetStageState(0, D3DTSS_ADDRESS, value == 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
}

void D3DSetDepthScale(GFXSurface* gs, f32 depthScale, f32 flatScale) {
    Surface* s = D3D(gs);
    s->depthScale = depthScale;
    s->flatScale = flatScale;
}

u32 D3DGetHazeMode(GFXSurface* s) { return static_cast<u32>(D3D(s)->hazeMode); }
// Gives back the stored byte, not the float that was set: 0.5 is kept as 127 and comes back as
// about 0.498.
f32 D3DGetHazeValue(GFXSurface* s) { return static_cast<f32>(D3D(s)->hazeValue) * (1.0f / 255.0f); }
LightMapRecord* D3DGetLightMap(GFXSurface*) { return nullptr; }

// The stage states every variant of texture mode 0 and 1 sends.
void UntexturedStages(Surface* s) {
    // The colour operation works on the diffuse colour and the texture factor, which holds the
    // constant colour.
    s->SetStageState(0, D3DTSS_COLOROP, s->colourOp);
    s->SetStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    s->SetStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    s->SetStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Operation 2 is D3DTOP_SELECTARG1, which drops the texture factor, so the shade routines must
    // put the constant colour into the vertices themselves.
    s->lightingInColour = s->colourOp == 2;
}
void TexturedStages(Surface* s) {
    // Stage 1 is left to the caller, because mode 1 switches it off while the two-stage light-map
    // mode uses it.
    s->SetStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s->SetStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s->SetStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// Common part of both variants: what was batched goes out under the old
// mode, then the surface takes the new one, and modes 0 (untextured) and 1
// (textured) are set up, the same in both. False when the mode is unchanged.
bool BeginTextureMode(Surface* s, u32 mode) {
    if (static_cast<i32>(mode) == s->textureMode) return false;
    s->FlushTriangles();
    s->textureMode = static_cast<i32>(mode);
    // The mode works by replacing entries of the surface's table, so callers must fetch
    // EmitPolygon and AddVertexTexColour from it after a mode change and not keep old pointers.
    GFXRasterTable& t = *s->rasterTable;
    if (mode == 0) {
        t.EmitPolygon = EmitUntextured;
        t.AddVertexTexColour = AddVertexTextured;
        UntexturedStages(s);
    } else if (mode == 1) {
        t.EmitPolygon = EmitTextured;
        t.AddVertexTexColour = AddVertexTextured;
        TexturedStages(s);
        s->SetStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        s->lightingInColour = false;
    }
    return true;
}

}  // namespace

void AddVertexTextured(GFXSurface* gs, const ProjectedVertex* pv, const TextureCoord* tex, const VertexColour* colour,
                       u32) {
    Surface* s = D3D(gs);
    if (Vertex1* v = Begin(s, pv, colour)) {
        // Coordinates are scaled only once Begin has found room; a vertex that cannot be stored
        // costs nothing more and leaves the count unchanged.
        const TextureCoord t = Scaled(s, tex);
        Finish(s, v, t.u, t.v);
    }
}

void AddVertexLightMapOneStage(GFXSurface* gs, const ProjectedVertex* pv, const TextureCoord* tex,
                               const VertexColour* colour, u32) {
    Surface* s = D3D(gs);
    if (Vertex1* v = Begin(s, pv, colour)) {
        // Vertex1 has room for one coordinate pair, so the light map's pair goes into a parallel
        // array at the vertex's own index. Finish raises vertexCount, so this has to come before
        // it.
        s->lightMapCoords[s->vertexCount] = LightScaled(s, tex);
        const TextureCoord t = Scaled(s, tex);
        Finish(s, v, t.u, t.v);
    }
}

void AddVertexLightMapTwoStage(GFXSurface* gs, const ProjectedVertex* pv, const TextureCoord* tex,
                               const VertexColour* colour, u32) {
    Surface* s = D3D(gs);
    if (Vertex1* v = Begin(s, pv, colour)) {
        // This must be the slot Begin has just filled, which holds when textureMode is 2 and
        // stageCount is 2; otherwise Begin writes into the other array.
        Vertex2& v2 = s->vertices2[s->vertexCount];
        const TextureCoord l = LightScaled(s, tex);
        v2.u2 = l.u;
        v2.v2 = l.v;
        const TextureCoord t = Scaled(s, tex);
        Finish(s, v, t.u, t.v);
    }
}

void SetTextureModeOneStage(GFXSurface* gs, u32 mode) {
    Surface* s = D3D(gs);
    // Read first, since BeginTextureMode overwrites it and the check at the end needs the mode
    // being left.
    const i32 old = s->textureMode;
    if (!BeginTextureMode(s, mode)) return;
    GFXRasterTable& t = *s->rasterTable;
    if (mode == 2) {
        t.EmitPolygon = EmitLightMappedTwoPass;
        t.AddVertexTexColour = AddVertexLightMapOneStage;
        // Both colour and alpha come from the texture alone, so the vertex's diffuse word has no
        // effect in this stage setting.
        s->SetStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        s->SetStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s->SetStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        s->SetStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        s->SetStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        s->lightingInColour = false;
    }
    // Mode 2 took over stage 0's alpha operation: give it back.
    if (old == 2 && mode != 2) {
        const i32 alpha = s->alphaMode;
        // SetAlphaMode returns early for the mode already recorded, so an impossible value is
        // stored first to make it send the stage and blend states again.
        s->alphaMode = -1;
        t.SetAlphaMode(s, static_cast<u32>(alpha));
    }
}

void SetTextureModeTwoStage(GFXSurface* gs, u32 mode) {
    Surface* s = D3D(gs);
    // Modes 0 and 1 are complete after BeginTextureMode. Mode 2 here leaves stage 0's alpha
    // operation alone, so there is nothing to give back on leaving it, unlike in the one-stage
    // variant.
    if (!BeginTextureMode(s, mode) || mode != 2) return;
    GFXRasterTable& t = *s->rasterTable;
    t.EmitPolygon = EmitLightMappedTwoStage;
    t.AddVertexTexColour = AddVertexLightMapTwoStage;
    TexturedStages(s);
    // Stage 1 multiplies its own texture by D3DTA_CURRENT, the result of stage 0, so a pixel is
    // texture times diffuse times light map in one pass.
    s->SetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s->SetStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s->SetStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    s->lightingInColour = false;
}

// The initialisers are matched to the members of GFXRasterTable by position, so an entry added or
// moved here must be moved there too. Entries 16 and 17 start as the pair BeginTextureMode
// installs for mode 0, and entry 31 starts as the one-stage variant.
GFXRasterTable gDirect3DRasterTable{
    /* 0 */ D3DClear,
    /* 1 */ D3DDrawPoint,
    /* 2 */ D3DDrawLine,
    /* 3 */ D3DDrawRect,
    /* 4 */ D3DFillRect,
    /* 5 */ D3DDrawBitmap,
    /* 6 */ D3DDrawBitmapSub,
    /* 7 */ D3DDrawBitmapStretch,
    /* 8 */ GFXEmptyRoutine<GFXSurface*, GFXSurface*, const GFXPoint*>,
    /* 9 */ DrawTextAt,
    /* 10 */ DrawTextInRect,
    /* 11 */ D3DBegin3D,
    /* 12 */ D3DEnd3D,
    /* 13 */ D3DAddVertex,
    /* 14 */ D3DAddVertexTex,
    /* 15 */ D3DAddVertexColour,
    /* 16 */ AddVertexTextured,
    /* 17 */ EmitUntextured,
    /* 18 */ D3DSetShadeMode,
    /* 19 */ D3DSetHazeMode,
    /* 20 */ D3DSetAlphaMode,
    /* 21 */ D3DSetColour,
    /* 22 */ D3DSetColourIndex,
    /* 23 */ D3DSetHazeColour,
    /* 24 */ D3DSetHazeColourIndex,
    /* 25 */ D3DSetLightColour,
    /* 26 */ D3DSetLightIntensity,
    /* 27 */ D3DSetHazeValue,
    /* 28 */ D3DSetAlpha,
    /* 29 */ D3DSetTransparency,
    /* 30 */ D3DSetTexture,
    /* 31 */ SetTextureModeOneStage,
    /* 32 */ D3DSetPerspectiveCorrection,
    /* 33 */ D3DRegisterTexture,
    /* 34 */ D3DRegisterLightMap,
    /* 35 */ D3DLookUpTexture,
    /* 36 */ GFXAllocLightMap,
    /* 37 */ D3DGetLightMap,
    /* 38 */ D3DReplaceLightMap,
    /* 39 */ D3DRefreshTexture,
    /* 40 */ GFXEmptyRoutine<GFXSurface*, i32>,
    /* 41 */ D3DSetFillTextureSize,
    /* 42 */ D3DFlushTextureCache,
    /* 43 */ D3DSetDepthTest,
    /* 44 */ D3DClearDepth,
    /* 45 */ D3DSetTextureRepeat,
    /* 46 */ D3DRefreshBitmapTexture,
    /* 47 */ GFXEmptyRoutine<GFXSurface*, u32>,
    /* 48 */ D3DSetDepthScale,
    /* 49 */ D3DGetHazeMode,
    /* 50 */ D3DGetHazeValue,
};

}  // namespace Direct3D
