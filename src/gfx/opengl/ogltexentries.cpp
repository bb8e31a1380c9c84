// The OpenGL texture entries of the raster table and the surface's own
// registration forms: taking a record, its coordinate and light-map
// transforms, fill-routine textures and residency of a record.
#include <algorithm>
#include <cstdlib>

#include "gfx/gfxbitmap.h"
#include "gfx/opengl/oglraster.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"

namespace OpenGL {

namespace {

Surface* S(GFXSurface* s) { return static_cast<Surface*>(s); }

// The side is stored in one byte, which cannot hold 256, so 0 stands for 256.
i32 Side(u8 stored) { return stored == 0 ? 256 : stored; }

// The light-map size of RegisterTexture and RegisterLightMap: the larger side
// rounded up to a power of two.
f32 RoundedSize(const LightMapRecord* lm) {
    // This equals the side of the pool texture the light map is uploaded into, so dividing texels
    // by it gives texture coordinates: 17 x 20 gives 32, and 3 x 5 gives 8, the smallest pool
    // size.
    return static_cast<f32>(std::max(8, PowerOfTwoAbove(std::max(Side(lm->width), Side(lm->height)))));
}

// The light-map size of the sub-texture and callback forms: the width as it is.
f32 WidthSize(const LightMapRecord* lm) { return static_cast<f32>(std::max(8, Side(lm->width))); }

void SetOrientation(TextureRecord* r, const GFXRect* rect, f32 l, u32 orientation) {
    // Extents and origin become fractions of the light-map texture, with the origin moved to a
    // texel centre: left 4, right 12 and l 16 give w = 0.5 and e0 = 4.5 / 16 = 0.28125.
    const f32 w = static_cast<f32>(rect->right - rect->left) / l;
    const f32 h = static_cast<f32>(rect->bottom - rect->top) / l;
    const f32 e0 = (static_cast<f32>(rect->left) + 0.5f) / l;
    const f32 f0 = (static_cast<f32>(rect->top) + 0.5f) / l;
    struct Row {
        f32 a, b, c, d, e, f;
    };
    const Row rows[8] = {
        {w, 0, 0, -h, e0, f0 + h},      {0, -h, -w, 0, e0 + w, f0 + h}, {-w, 0, 0, -h, e0 + w, f0 + h},
        {0, -h, w, 0, e0 + w, f0},      {w, 0, 0, h, e0, f0},           {0, h, -w, 0, e0, f0 + h},
        {-w, 0, 0, h, e0 + w, f0},      {0, h, w, 0, e0, f0},
    };
    // The mask keeps the index inside the eight rows, so orientation 12 picks row 4, the upright
    // one.
    const Row& row = rows[orientation & 7];
    r->a = row.a;
    r->b = row.b;
    r->c = row.c;
    r->d = row.d;
    r->e = row.e;
    r->f = row.f;
}

// A 64 KB texel buffer the fill routines draw into (256 x 256 at most).
u8 gFillTexels[256 * 256];

// The fill routine draws into the one shared buffer through a temporary 8-bit bitmap, so the
// upload has to happen before another record is filled.
void BuildFillTexture(Surface* s, TextureRecord* r, i32 unit) {
    // The clamp keeps side * side within the 65536 bytes of gFillTexels whatever size was
    // registered.
    const i32 side = std::clamp(r->fillSize, 1, 256);
    GFXBitmap target{};
    target.serial = GFXBitmap::NextSerial();
    target.spare[0] = target.spare[1] = target.spare[2] = -1;
    target.width = target.height = side;
    target.stride = side;
    target.depth = 8;
    target.imageSize = static_cast<u32>(side * side);
    target.pixels = gFillTexels;
    target.paletteIndex = -1;
    target.detailLevels[0] = gFillTexels;
    target.detailLevelCount = 1;
    r->fillRoutine(&target, r->key0, r->key1);
    // Take marks textureTag as pooled, so this goes through UploadPooled, which reads
    // target.pixels as the routine left it; the release must therefore come afterwards.
    s->glState->MakeResident(&target, r->textureTag, unit, true);
    // What the routine attached: a texel buffer of its own and a palette.
    target.Release();
}

void Register(Surface* s, TextureRecord* r) {
    // Insert hashes key0 and key1, so callers must have set both keys before they get here.
    s->textureTable->Insert(r);
    MakeRecordResident(s, r);
}

}  // namespace

// A fill routine takes precedence over a bitmap, and a record with neither leaves the unit as it
// was. The routine runs again only after its pool texture was lost to another record or to a
// flush.
void MakeRecordTexture(Surface* s, TextureRecord* r, i32 unit) {
    GLState& st = *s->glState;
    if (r->fillRoutine != nullptr) {
        if (st.IsResident(r->textureTag)) {
            st.BindToDraw(r->textureTag, unit);
            st.Touch(r->textureTag);
        } else {
            BuildFillTexture(s, r, unit);
        }
    } else if (r->bitmap != nullptr) {
        st.MakeResident(r->bitmap, r->textureTag, unit, r->clamp);
    }
}

void MakeRecordResident(Surface* s, TextureRecord* r) {
    MakeRecordTexture(s, r, 0);
    // Without multitexture the light map is bound on unit 0 after the texture, so it is the light
    // map that stays bound there.
    s->glState->MakeLightMapResident(r->lightMap, r->lightMapTag, s->glState->Multitexture() ? 1 : 0);
}

void GLRegisterTexture(GFXSurface* gs, i32 w, u32 key0, u32 key1, i32 h, i32 x0, i32 y0, i32 shift,
                       LightMapRecord* lightMap, GFXBitmap* bitmap, i32) {
    Surface* s = S(gs);
    TextureRecord* r = s->textureTable->Take(s->glState.get());
    r->key0 = key0;
    r->key1 = key1;
    r->bitmap = bitmap;
    r->lightMap = lightMap;
    if (bitmap != nullptr && bitmap->width > 0 && bitmap->height > 0) {
        const f32 bw = static_cast<f32>(bitmap->width), bh = static_cast<f32>(bitmap->height);
        // The scale is the covered texels over the bitmap's size: w = 64 and x0 = 32 on a bitmap
        // 128 wide give uScale 0.5 and uOffset 0.25. An empty or null bitmap keeps the 1 and 0 set
        // by Take.
        r->uScale = static_cast<f32>(w) / bw;
        r->vScale = static_cast<f32>(h) / bh;
        r->uOffset = static_cast<f32>(x0) / bw;
        r->vOffset = static_cast<f32>(y0) / bh;
    }
    if (lightMap != nullptr && w != 0 && h != 0) {
        const f32 l = RoundedSize(lightMap);
        // One light-map sample covers 2^shift texels; w = 256, shift 4 and l = 32 give 256 / 16 /
        // 32 = 0.5. The clamp keeps the shift defined.
        const f32 scale = static_cast<f32>(1u << std::clamp(shift, 0, 30));
        r->a = (static_cast<f32>(w) / scale) / l;
        r->d = (static_cast<f32>(h) / scale) / l;
        // The light map's x and y count in bitmap texels, hence the division by w and h, which the
        // test above keeps from being zero; 0.5 / l moves to the first sample's centre.
        r->e = static_cast<f32>(lightMap->x) * r->a / static_cast<f32>(w) + 0.5f / l;
        r->f = static_cast<f32>(lightMap->y) * r->d / static_cast<f32>(h) + 0.5f / l;
    }
    Register(s, r);
}

void GLRegisterLightMap(GFXSurface* gs, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32, u32,
                        LightMapRecord* lightMap) {
    Surface* s = S(gs);
    TextureRecord* r = s->textureTable->Take(s->glState.get());
    r->key0 = key0;
    r->key1 = key1;
    r->fillRoutine = fill;
    r->fillSize = static_cast<i32>(fillSize);
    r->lightMap = lightMap;
    if (lightMap != nullptr) {
        const f32 l = RoundedSize(lightMap);
        // The span runs from the first sample's centre to the last one's: width 17 and l 32 give a
        // scale of 16 / 32 and an offset of 0.5 / 32, ending at 16.5 / 32.
        r->a = r->d = static_cast<f32>(Side(lightMap->width) - 1) / l;
        r->e = r->f = 0.5f / l;
    }
    Register(s, r);
}

void Surface::RegisterSubTexture(u32 key0, u32 key1, u32, LightMapRecord* lightMap, GFXBitmap* bitmap, u32,
                                 i32* lightMapTag, const GFXRect* lightMapRect, u32 orientation) {
    TextureRecord* r = textureTable->Take(glState.get());
    r->key0 = key0;
    r->key1 = key1;
    r->bitmap = bitmap;
    r->clamp = true;
    r->lightMap = lightMap;
    // The record keeps the pointer and not the four words, so the caller's tag must live as long
    // as the record uses it.
    if (lightMapTag != nullptr) r->lightMapTag = lightMapTag;
    if (lightMap != nullptr && lightMapRect != nullptr) SetOrientation(r, lightMapRect, WidthSize(lightMap), orientation);
    Register(this, r);
}

void Surface::RegisterCallbackTexture(TerrainTileFill fill, u32 key0, u32 key1, i32 fillSize,
                                      LightMapRecord* lightMap, i32* lightMapTag, const GFXRect* lightMapRect) {
    TextureRecord* r = textureTable->Take(glState.get());
    r->key0 = key0;
    r->key1 = key1;
    r->fillRoutine = fill;
    r->fillSize = fillSize;
    r->clamp = true;
    r->lightMap = lightMap;
    if (lightMapTag != nullptr) r->lightMapTag = lightMapTag;
    if (lightMap != nullptr && lightMapRect != nullptr) SetOrientation(r, lightMapRect, WidthSize(lightMap), 0);
    // Take left the texture tag stale, so the fill routine runs inside this call.
    Register(this, r);
}

void Surface::ReplaceTextureBits(LightMapRecord* lightMap, i32* lightMapTag) {
    TextureRecord* r = textureTable->current;
    if (r == nullptr) return;
    const bool shared = r->lightMapTag[0] == kSharedLightMapTag;
    // An unchanged light map under a shared tag keeps its uploaded texture. In the other cases the
    // tag is made stale, so that the samples are sent again even when the same light map comes
    // back.
    if (!(shared && lightMap == r->lightMap)) {
        glState->Release(r->lightMapTag);
        // A slot handed back in its own place stays in use.
        if (r->lightMap != nullptr && r->lightMap != lightMap) GFXFreeLightMap(r->lightMap);
    }
    // The new tag goes in after the release above, which has to act on the old one.
    if (lightMapTag != nullptr) r->lightMapTag = lightMapTag;
    r->lightMap = lightMap;
    MakeRecordResident(this, r);
}

void Surface::RegisterPalette(i32 id, u32 type, const GFXPaletteEntry* entries, u32 stamp) {
    if (glState != nullptr) glState->RegisterPalette(id, type, entries, stamp);
}

u32 Surface::GetPaletteStamp(i32 id) const { return glState != nullptr ? glState->GetPaletteStamp(id) : 0; }

u32 Surface::SetPaletteStamp(i32 id, u32 stamp) { return glState != nullptr ? glState->SetPaletteStamp(id, stamp) : 0; }

// A hit also makes the record current and most recently used, which is what the light-map and
// fill-size calls below then act on.
bool GLLookUpTexture(GFXSurface* gs, u32 key0, u32 key1) { return S(gs)->textureTable->Find(key0, key1) != nullptr; }

LightMapRecord* GLGetLightMap(GFXSurface* gs) {
    const TextureRecord* r = S(gs)->textureTable->current;
    return r != nullptr ? r->lightMap : nullptr;
}

void GLReplaceLightMap(GFXSurface* gs, LightMapRecord* lightMap) {
    Surface* s = S(gs);
    TextureRecord* r = s->textureTable->current;
    if (r == nullptr) return;
    if (r->lightMap != nullptr) {
        s->glState->Release(r->lightMapTag);
        if (r->lightMap != lightMap) GFXFreeLightMap(r->lightMap);
    }
    r->lightMap = lightMap;
    MakeRecordResident(s, r);
}

void GLSetFillTextureSize(GFXSurface* gs, u32 size) {
    TextureRecord* r = S(gs)->textureTable->current;
    // The new size takes effect when the texture is next built; a resident one keeps its old size
    // until then.
    if (r != nullptr && r->fillRoutine != nullptr) r->fillSize = static_cast<i32>(size);
}

void GLFlushTextureCache(GFXSurface* gs) {
    Surface* s = S(gs);
    // The table forgets its keys and texture tags while the state object makes resident tags
    // stale, so textures must be registered again afterwards.
    s->textureTable->Flush();
    s->glState->Flush();
}

void GLRefreshBitmapTexture(GFXSurface* gs, GFXBitmap* bitmap, u8 flag) {
    if (flag != 1 || bitmap == nullptr) return;
    GLState& st = *S(gs)->glState;
    // The bitmap's own leading words serve as its tag: word 1 takes the generation and word 2 the
    // texture name.
    i32* tag = reinterpret_cast<i32*>(bitmap);
    if (st.IsResident(tag)) {
        st.ResendBitmap(bitmap);
    } else {
        st.MakeResident(bitmap, tag, 0, false);
    }
}

void GLSetTexture(GFXSurface* gs, GFXBitmap* bitmap) {
    if (bitmap == nullptr) return;
    S(gs)->glState->MakeResident(bitmap, reinterpret_cast<i32*>(bitmap), 0, false);
}

}  // namespace OpenGL
