// Glide texture memory: each texture unit's memory managed as a ring with
// generations, the texture records placed in it, the downloads of paletted
// bitmaps, converted bitmaps and light maps, and the cache of texture
// entries that remembers which bitmap or light map is where.
//
// Everything goes through the Glide entry table (gfx/glide/glideloader.h),
// which must be loaded. Everything runs on the window thread.
#pragma once

#include <cstdint>

#include "gfx/gfxtypes.h"
#include "gfx/recencylist.h"
#include "platform/basetypes.h"
#include "platform/glide/glide.h"

struct GFXBitmap;
struct GFXPalette;

// Levels kept when a bitmap becomes a texture: 9 keeps them all; a lower
// value skips the largest levels beyond 2^(limit - 1) texels.
extern i32 gGlideLevelLimit;

// Bumped every time texture memory is set up again: textures placed before
// are no longer resident.
extern u32 gGlideTextureStamp;

// What GlideTextureInfo works out for a width x height image of levelCount
// levels.
struct GlideLevels {
    win::GrLOD_t smallLod = 0;
    win::GrLOD_t largeLod = 0;
    win::GrAspectRatio_t aspect = win::GR_ASPECT_1x1;  // height bits - width bits + 3
    i32 skip = 0;    // leading levels of the image not downloaded
    i32 levels = 1;  // levels downloaded, at least 1
};

// The Glide codes of an image (sizes 1..256, powers of two; other sizes
// count by their bit length). With the level limit set, the largest levels
// beyond it are skipped, capped so that one level of each side remains and,
// unless allLevels, so that one of the image's levels remains.
GlideLevels GlideTextureInfo(i32 width, i32 height, i32 levelCount, bool allLevels = false);

// Palette id: none. Bitmaps of the first set carry -1, so -1 cannot stand
// for "no palette".
inline constexpr i32 kGlideNoPalette = INT32_MIN;

// A texture placed in a unit's memory (one per cache entry).
struct GlideTextureRecord {
    u32 generation = 0;
    u32 address = 0;  // texture-memory byte address
    u32 stamp = 0;    // gGlideTextureStamp when placed
    win::GrTexInfo info{};        // data null
    const GFXBitmap* source = nullptr;  // null for a light map; not owned
    // The palette id its texels are looked up in (its source's, kept when
    // the source was a bitmap built for the download and freed after it);
    // kGlideNoPalette for a light map.
    i32 texelPalette = kGlideNoPalette;
};

// One texture unit's ring. Fields in order.
struct GlideTmuRing {
    static constexpr u32 kNoSource = 0xFFFFFFFFu;  // source address: none (addresses are multiples of 8)
    static constexpr u32 kLineBytes = 0x200000;    // textures never straddle a multiple of 2 MB
    // Palette id: none sent or built yet.
    static constexpr i32 kNoPalette = kGlideNoPalette;

    u32 generation = 2;
    u32 cursor = 0;
    u32 lowest = 0;
    u32 highest = 0;
    u32 sourceGeneration = 0;  // the texture last made the unit's source
    u32 sourceAddress = kNoSource;
    i32 downloadedPalette = kNoPalette;  // id of the palette last sent to the unit's palette table
    i32 tablePalette = kNoPalette;       // id of the palette last turned into the colour table
    u32 colorTable[256] = {};    // 16-bit texels (alpha << 8 | index) for 8-bit indexes
    i32 unit = 0;

    // Generation 2, no source, no palette ids.
    void Reset();
    // The surface's palette changed: tables built from the old one are stale.
    void ForgetPalettes();
    // Generation += 2: every texture placed so far becomes stale.
    void InvalidateAll();
    // Places the texture (its info set): size = grTexCalcMemRequired rounded
    // up to 8; a texture reaching the highest address wraps to the lowest in
    // a new generation, one crossing a 2 MB line starts at the line (wrapping
    // when it then reaches the highest). The record takes generation,
    // address and the current stamp.
    void Alloc(GlideTextureRecord* texture);
    // Placed since the last set-up, in this generation or in the previous one
    // above the cursor.
    bool IsResident(const GlideTextureRecord& texture) const;
    // False when the texture is not resident. Otherwise it becomes the unit's
    // source (unless it already is): the matching palette of its texels
    // (texelPalette not kGlideNoPalette, palette not null) is sent as 256
    // words 0x00RRGGBB when its id differs from the last sent (one more
    // gRenderStats.paletteDownloads), then grTexSource(unit, address, 3, info).
    bool MakeCurrent(GlideTextureRecord* texture, const GFXPalette* palette);
};

inline constexpr i32 kGlideMaxUnits = 3;
extern GlideTmuRing gGlideTmus[kGlideMaxUnits];
// Units set up (0..3) and the second value the set-up was given.
extern i32 gGlideUnitCount;
extern i32 gGlideTextureOption;

// Bytes of the scratch image: 256 x 256 16-bit texels with all smaller levels.
inline constexpr u32 kGlideScratchBytes = 174762;
// The scratch image (null before the first set-up).
u8* GlideScratch();

// Sets texture memory up for `units` units (held to 0..3): every ring reset,
// the stamp bumped, the scratch image allocated; each present unit gets its
// number, generation 0, lowest = grTexMinAddress aligned up to 8, highest =
// grTexMaxAddress aligned down to 8, cursor = lowest.
void SetUpGlideTextureMemory(i32 units, i32 option);
// InvalidateAll on every set-up unit.
void InvalidateGlideTextures();

// ---- downloads (each places, downloads with grTexDownloadMipMap, makes current) ----
// Each answers MakeCurrent's result; false without placing anything when the
// image is not one Glide can take (not 8-bit, no pixels, a side above 256,
// sides more than 8:1 apart, or more texels than the scratch image holds).
// An 8-bit bitmap as paletted texels (format 5).
bool GlideDownloadPaletted(GlideTmuRing& ring, GlideTextureRecord* texture, const GFXBitmap* bitmap,
                           const GFXPalette* palette);
// An 8-bit bitmap through the colour table (format 14); the table is rebuilt
// from the matching palette set's alpha when the bitmap's palette index
// differs from the one it was last built for.
bool GlideDownloadConverted(GlideTmuRing& ring, GlideTextureRecord* texture, const GFXBitmap* bitmap,
                            const GFXPalette* palette);
// A light map's samples as 16-bit texels (format 12), staged in scratch
// space of the software cache arena (GFXAllocScratch). Rows and columns
// beyond the texture's power-of-two size are cut.
bool GlideDownloadLightMap(GlideTmuRing& ring, GlideTextureRecord* texture, const LightMapRecord* lightMap);

// ---- the cache of textures ---------------------------------------------------------
// The keys and the list links come first, from RecencyLinks.
struct GlideTextureCacheEntry : RecencyLinks<GlideTextureCacheEntry> {
    u32 flags = 0;
    GFXBitmap* source = nullptr;         // not owned
    LightMapRecord* lightMap = nullptr;  // owned: goes back to the pool
    GlideTextureRecord texture;          // a built texture's place (bitmaps keep their own)
    // What the raster routines keep per entry; flags bit 0: the light map is
    // in texture memory (lightTexture).
    u8 clamped = 0;
    f32 scaleU = 256.0f, scaleV = 256.0f, offsetU = 0.0f, offsetV = 0.0f;  // texture, 0..256 units
    f32 lightScaleU = 256.0f, lightScaleV = 256.0f, lightOffsetU = 0.0f, lightOffsetV = 0.0f;
    i32 lightWidth = 1, lightHeight = 1;  // the light map's power-of-two size
    GlideTextureRecord lightTexture;
    u32 fillSize = 0;
    uintptr_t cacheKey = 0;          // the bitmap, or a serial for a built texture
    TerrainTileFill fill = nullptr;  // builds the texture when there is no bitmap
};

// The entries, their buckets and the recency list are the RecencyList's;
// Find, Insert, Touch, Bucket and Current come from there.
class GlideTextureCache : public RecencyList<GlideTextureCacheEntry> {
public:
    // entries >= 3 (the first and last are the ends of the recency list);
    // buckets a power of two.
    GlideTextureCache(i32 entries, i32 buckets);
    ~GlideTextureCache();
    GlideTextureCache(const GlideTextureCache&) = delete;
    GlideTextureCache& operator=(const GlideTextureCache&) = delete;

    // The least recent entry, taken out of its bucket, its light map back in
    // the pool and its texture record cleared; it becomes the most recent.
    // Null after Destroy.
    GlideTextureCacheEntry* Recycle();
    // Every bucket emptied, every light map back in the pool, no entry current.
    void Flush();
    // Flush, then the entries and buckets freed (the cache then finds nothing).
    void Destroy();
};
