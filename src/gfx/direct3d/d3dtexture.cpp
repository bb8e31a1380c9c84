// The Direct3D surface's texture side: its two caches, making textures and
// light maps current for the draw routines, and the raster entries that
// register, look up, replace and drop textures.
#include <cstdint>

#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/direct3d/d3dtexglue.h"
#include "gfx/gfxbitmap.h"

namespace Direct3D {

namespace {

// The cast is unchecked, so the raster entries below may only be handed a surface that really is a
// Direct3D Surface.
Surface* D3D(GFXSurface* s) { return static_cast<Surface*>(s); }

// Video-cache ids: a bitmap's texture in each form under its serial, a
// generated texture under the registry's serial of its record, and a
// record's light map under the record's place in the registry. The top bit
// keeps light maps apart from textures, the next one the generated textures
// apart from the bitmaps' (the two serials are counted apart and meet: a
// far terrain tile took a bitmap's picture, and a bitmap a tile's).
u32 TextureId(u32 serial, TextureForm form) { return serial * 4u + static_cast<u32>(form) + 1u; }
// Light map ids use the record's place in the registry, so record 7 gets 0x80000007.
constexpr u32 kLightMapIdBit = 0x80000000u;
constexpr u32 kGeneratedIdBit = 0x40000000u;
// The mask keeps the serial out of the two marker bits; serial 3 becomes 0x40000003.
u32 GeneratedTextureId(u32 serial) { return kGeneratedIdBit | (serial & (kGeneratedIdBit - 1u)); }

// The context is the surface that MakeTextureCaches stored in host.paletteContext; the two have to
// change together.
win::IDirectDrawPalette* PaletteForIndex(void* context, i32 index) {
    return static_cast<Surface*>(context)->PaletteFor(index);
}

// The caller passes the id it has just failed to select, so the next Select with that id and
// serial can find the upload. A plain form leaves the switch and takes the opaque upload.
bool UploadBitmap(VideoTextureCache& cache, GFXBitmap* bitmap, u32 id, TextureForm form) {
    switch (form) {
        case TextureForm::kKeyed:
            return cache.UploadKeyed(bitmap, id);
        case TextureForm::kAlpha:
            return cache.UploadAlpha(bitmap, id);
        case TextureForm::kPlain:
            break;
    }
    return cache.UploadOpaque(bitmap, id, false);
}

// Drops every form of the bitmap's texture.
void DropBitmapTexture(VideoTextureCache& cache, GFXBitmap* bitmap) {
    if (bitmap == nullptr) return;
    // One bitmap can be cached three times at once, under three ids. For serial 5 these are 21, 22
    // and 23, and leaving one out would keep old pixels in use for that form.
    for (TextureForm form : {TextureForm::kPlain, TextureForm::kAlpha, TextureForm::kKeyed})
        cache.Invalidate(TextureId(bitmap->serial, form), bitmap, false);
}

}  // namespace

// The cache is built in a local and handed to the surface only after Init succeeds, so a failure
// leaves the surface's two cache pointers as they were.
bool MakeTextureCaches(Surface* s) {
    auto cache = std::make_unique<VideoTextureCache>();
    TextureCacheHost host;
    host.directDraw = s->directDraw;
    host.device = s->device;
    host.paletteFor = PaletteForIndex;
    host.paletteContext = s;
    if (!cache->Init(host, *s->deviceRecord)) return false;
    s->textureCache = std::move(cache);
    s->textureRegistry = std::make_unique<TextureRecordCache>();
    return true;
}

void DestroyTextureCaches(Surface* s) {
    // Both pointers are null afterwards, which is what the other functions here test before using
    // a cache.
    s->textureRegistry.reset();
    s->textureCache.reset();
}

void FlushTextureCaches(Surface* s) {
    if (s->textureCache != nullptr) s->textureCache->Flush();
    if (s->textureRegistry != nullptr) s->textureRegistry->Flush();
}

void AdvanceTextureFrame(Surface* s) {
    if (s->textureCache != nullptr) s->textureCache->NextFrame();
}

TextureForm CurrentForm(const Surface* s) {
    // Transparency is tested first, so it wins even when the alpha mode is 3.
    if (s->transparency) return TextureForm::kKeyed;
    return s->alphaMode == 3 ? TextureForm::kAlpha : TextureForm::kPlain;
}

TextureRecord* CurrentRecord(const Surface* s) {
    return s->textureRegistry != nullptr ? s->textureRegistry->current : nullptr;
}

void SelectNoTexture(Surface* s, u32 stage) {
    if (s->textureCache == nullptr) {
        // Without a cache there is no bookkeeping to keep in step, so the stage is cleared on the
        // device itself.
        if (s->device != nullptr) s->device->SetTexture(stage, nullptr);
        return;
    }
    s->textureCache->SelectStage(stage);
    // Id 0 stands for no texture. TextureId cannot produce it, since form + 1 leaves the low two
    // bits at 1 to 3, and the other two kinds of id carry a marker bit.
    s->textureCache->Select(0, 0);
    s->textureCache->Apply();
}

bool MakeBitmapTextureCurrent(Surface* s, GFXBitmap* bitmap, TextureForm form) {
    if (s->textureCache == nullptr || bitmap == nullptr) return false;
    VideoTextureCache& cache = *s->textureCache;
    cache.SelectStage(0);
    const u32 id = TextureId(bitmap->serial, form);
    // The upload runs only when Select does not find the id. A failed upload returns before Apply.
    if (!cache.Select(id, bitmap->serial) && !UploadBitmap(cache, bitmap, id, form)) return false;
    cache.Apply();
    return true;
}

bool MakeRecordTextureCurrent(Surface* s, u32 stage, TextureForm form) {
    TextureRecord* record = CurrentRecord(s);
    if (record == nullptr || s->textureCache == nullptr) return false;
    VideoTextureCache& cache = *s->textureCache;
    cache.SelectStage(stage);
    // The fill routine decides how source is to be read: a serial when there is one, a bitmap
    // pointer when there is none. Testing it first keeps a serial from being used as a pointer.
    // The form plays no part for a generated texture.
    if (record->fill != nullptr) {
        // A generated texture: the record's source is its serial.
        const u32 serial = static_cast<u32>(record->source);
        const u32 id = GeneratedTextureId(serial);
        // The one size is passed for both dimensions, so a generated texture is square.
        const i32 size = static_cast<i32>(record->fillSize);
        if (!cache.Select(id, serial) &&
            !cache.UploadGenerated(record->fill, record->id, record->key, size, size, -1, id, serial, false))
            return false;
    } else {
        auto* bitmap = reinterpret_cast<GFXBitmap*>(record->source);
        if (bitmap == nullptr) return false;
        const u32 id = TextureId(bitmap->serial, form);
        if (!cache.Select(id, bitmap->serial) && !UploadBitmap(cache, bitmap, id, form)) return false;
    }
    cache.Apply();
    return true;
}

bool MakeLightMapCurrent(Surface* s, u32 stage) {
    TextureRecord* record = CurrentRecord(s);
    if (record == nullptr || record->lightMap == nullptr || s->textureCache == nullptr) return false;
    VideoTextureCache& cache = *s->textureCache;
    cache.SelectStage(stage);
    // The id names the registry slot and not the light map in it. A cached texture under this id
    // may therefore belong to an earlier light map, which is why the test below wants the record's
    // uploaded flag as well as a hit.
    const u32 id = kLightMapIdBit | static_cast<u32>(record - s->textureRegistry->records.get());
    if ((record->flags & TextureRecord::kUploaded) == 0 || !cache.Select(id, 0)) {
        cache.Release(cache.Find(id, 0));
        LightMapMunger* munger = cache.mungers.lightMap.get();
        if (munger == nullptr || !cache.UploadLightMap(record->lightMap, id, 0, munger)) return false;
        // The flag is set only after the upload has succeeded, so a failed one is tried again on
        // the next call.
        record->flags |= TextureRecord::kUploaded;
    }
    cache.Apply();
    return true;
}

// ---- raster entries ----------------------------------------------------------------------------------

void D3DRegisterTexture(GFXSurface* gs, i32 w, u32 key0, u32 key1, i32 h, i32 x, i32 y, i32 mip,
                        LightMapRecord* lightMap, GFXBitmap* bitmap, i32) {
    Surface* s = D3D(gs);
    // Width and height are divisors below, so an empty bitmap is turned away before a record is
    // allocated.
    if (s->textureRegistry == nullptr || bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
    TextureRecord* r = s->textureRegistry->Allocate();
    r->id = key0;
    r->key = key1;
    // SetSource and SetLightMap are passed no record, so they must come after Allocate and before
    // another record becomes current.
    s->textureRegistry->SetSource(bitmap);
    r->fill = nullptr;
    r->fillSize = 0;
    r->textureRecord = bitmap;
    // Scales are the fraction of the bitmap covered. With w 64 on a bitmap 256 wide the scale is
    // 0.25, and x 2 gives an offset of 0.5.
    r->textureScaleU = static_cast<f32>(w) / static_cast<f32>(bitmap->width);
    r->textureScaleV = static_cast<f32>(h) / static_cast<f32>(bitmap->height);
    r->textureOffsetU = static_cast<f32>(x) * r->textureScaleU;
    r->textureOffsetV = static_cast<f32>(y) * r->textureScaleV;
    // Clamping is meant for a texture that covers the whole bitmap from its origin; a part or a
    // repeat leaves it off.
    bool clamped = w == bitmap->width && h == bitmap->height && x == 0 && y == 0;
    s->textureRegistry->SetLightMap(lightMap);
    r->lightMapPresent = lightMap != nullptr ? 1 : 0;
    if (lightMap != nullptr) {
        const u32 pw = RoundTextureSize(lightMap->width);
        const u32 ph = RoundTextureSize(lightMap->height);
        r->lightMapWidth = pw;
        r->lightMapHeight = ph;
        const f32 shifted = static_cast<f32>(1 << (mip & 31));
        // One light map step spans 1 << mip texels. With w 256, mip 4 and pw 32, that is 16 steps
        // and a scale of 0.5.
        r->lightMapScaleU = (static_cast<f32>(w) / shifted) / static_cast<f32>(pw);
        r->lightMapScaleV = (static_cast<f32>(h) / shifted) / static_cast<f32>(ph);
        // The half texel moves the coordinate to a texel's centre. Continuing the example, x 32
        // gives 32 * 0.5 / 256 + 0.5 / 32 = 0.078125, which is 2.5 texels of 32.
        r->lightMapOffsetU =
            static_cast<f32>(lightMap->x) * r->lightMapScaleU / static_cast<f32>(w) + 0.5f / static_cast<f32>(pw);
        r->lightMapOffsetV =
            static_cast<f32>(lightMap->y) * r->lightMapScaleV / static_cast<f32>(h) + 0.5f / static_cast<f32>(ph);
        // The light map has one more sample than it has steps: 17 samples at mip 4 span 16 << 4 =
        // 256, so w must be 256 for clamping to stay on.
        clamped = clamped && lightMap->x == 0 && lightMap->y == 0 && ((lightMap->width - 1) << mip) == w &&
                  ((lightMap->height - 1) << mip) == h;
    }
    r->clamped = clamped ? 1 : 0;
    s->textureRegistry->Insert(r);
}

// Registers a texture that is generated by a fill routine, with an optional light map. No bitmap
// is involved, so the texture scale is 1 and the offset 0.
void D3DRegisterLightMap(GFXSurface* gs, TerrainTileFill fill, u32 key0, u32 key1, u32 fillSize, u32, u32,
                         LightMapRecord* lightMap) {
    Surface* s = D3D(gs);
    if (s->textureRegistry == nullptr) return;
    TextureRecord* r = s->textureRegistry->Allocate();
    r->id = key0;
    r->key = key1;
    // A new serial gives the record a new cache id, so a texture built earlier for the same keys
    // is not picked up.
    r->source = r->source2 = s->textureRegistry->NextSerial();
    r->fill = fill;
    r->fillSize = fillSize;
    r->textureRecord = nullptr;
    r->textureScaleU = r->textureScaleV = 1.0f;
    r->textureOffsetU = r->textureOffsetV = 0.0f;
    s->textureRegistry->SetLightMap(lightMap);
    r->lightMapPresent = lightMap != nullptr ? 1 : 0;
    if (lightMap != nullptr) {
        const u32 pw = RoundTextureSize(lightMap->width);
        r->lightMapWidth = pw;
        r->lightMapHeight = RoundTextureSize(lightMap->height);
        // With width 17 and pw 32 the scale is 0.5 and the offset 0.015625, so u runs from the
        // centre of texel 0 to the centre of texel 16.
        r->lightMapScaleU = r->lightMapScaleV = static_cast<f32>(lightMap->width - 1) / static_cast<f32>(pw);
        r->lightMapOffsetU = r->lightMapOffsetV = 0.5f / static_cast<f32>(pw);
    }
    r->clamped = 1;
    s->textureRegistry->Insert(r);
}

bool D3DLookUpTexture(GFXSurface* gs, u32 key0, u32 key1) {
    Surface* s = D3D(gs);
    if (s->textureRegistry == nullptr) return false;
    const TextureRecord* current = s->textureRegistry->current;
    // A repeat of the current keys returns before the flush, so triangles that share a texture
    // stay in one batch.
    if (current != nullptr && current->id == key0 && current->key == key1) return true;
    // Find can change the current record, so the waiting triangles are flushed while theirs is
    // still current.
    s->FlushTriangles();
    return s->textureRegistry->Find(key0, key1);
}

void D3DSetTexture(GFXSurface* gs, GFXBitmap* bitmap) {
    Surface* s = D3D(gs);
    if (s->textureRegistry == nullptr || bitmap == nullptr) return;
    // The key: the bitmap's first word (its serial) twice, with the bitmap.
    const TextureRecord* current = s->textureRegistry->current;
    if (current != nullptr && current->source == reinterpret_cast<std::uintptr_t>(bitmap) &&
        current->id == bitmap->serial && current->key == bitmap->serial)
        return;
    s->FlushTriangles();
    // The keys alone are not enough, as a record registered under other keys may carry the same
    // two numbers. A hit with another source falls through and is registered anew.
    if (s->textureRegistry->Find(bitmap->serial, bitmap->serial) &&
        s->textureRegistry->current->source == reinterpret_cast<std::uintptr_t>(bitmap))
        return;
    // The whole bitmap from its origin with no light map: scale 1, offset 0 and clamped.
    D3DRegisterTexture(s, bitmap->width, bitmap->serial, bitmap->serial, bitmap->height, 0, 0, 0, nullptr, bitmap, 0);
}

void D3DReplaceLightMap(GFXSurface* gs, LightMapRecord* lightMap) {
    Surface* s = D3D(gs);
    // Triangles already queued have to go out with the old light map.
    s->FlushTriangles();
    if (s->textureRegistry == nullptr || s->textureRegistry->current == nullptr) return;
    TextureRecord* r = s->textureRegistry->current;
    if (s->textureCache != nullptr) {
        const u32 id = kLightMapIdBit | static_cast<u32>(r - s->textureRegistry->records.get());
        // The new light map will use the same slot id, so the old texture is released here or it
        // could be found again. The scales and offsets of the registration stay, so the new light
        // map must match the old one in size and place.
        s->textureCache->Release(s->textureCache->Find(id, 0));
    }
    s->textureRegistry->SetLightMap(lightMap);
    r->lightMapPresent = lightMap != nullptr ? 1 : 0;
}

void D3DRefreshTexture(GFXSurface* gs, GFXBitmap* bitmap) {
    Surface* s = D3D(gs);
    s->FlushTriangles();
    if (s->textureRegistry == nullptr || s->textureRegistry->current == nullptr) return;
    TextureRecord* r = s->textureRegistry->current;
    r->textureRecord = bitmap;
    r->source = r->source2 = reinterpret_cast<std::uintptr_t>(bitmap);
    // The bitmap's pixels may have changed under the same serial, so its cached forms are dropped
    // and the next use uploads them again.
    if (s->textureCache != nullptr) DropBitmapTexture(*s->textureCache, bitmap);
}

void D3DSetFillTextureSize(GFXSurface* gs, u32 size) {
    Surface* s = D3D(gs);
    TextureRecord* r = CurrentRecord(s);
    if (r == nullptr || r->fill == nullptr || r->fillSize == size) return;
    r->fillSize = size;
    // The new serial changes the cache id, so the next MakeRecordTextureCurrent misses and builds
    // the texture at the new size.
    r->source = r->source2 = s->textureRegistry->NextSerial();
}

void D3DFlushTextureCache(GFXSurface* gs) { FlushTextureCaches(D3D(gs)); }

// Works on the bitmap given, whatever the current record is, and leaves the registry alone. The
// caller's flag is handed on, where DropBitmapTexture passes false.
void D3DRefreshBitmapTexture(GFXSurface* gs, GFXBitmap* bitmap, u8 flag) {
    Surface* s = D3D(gs);
    if (s->textureCache == nullptr || bitmap == nullptr) return;
    for (TextureForm form : {TextureForm::kPlain, TextureForm::kAlpha, TextureForm::kKeyed})
        s->textureCache->Invalidate(TextureId(bitmap->serial, form), bitmap, flag != 0);
}

}  // namespace Direct3D
