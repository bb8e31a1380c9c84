// The software renderer's texture cache and the light-map pool.
//
// The software renderer never draws a texture and a light map separately: it
// draws lit textures, copies of a texture (or of a fill routine's output) at
// one detail level with the light map already blended in through the
// palette's shade table. SurfaceCache keeps these copies in one large arena
// that is reused in generations, under a fixed pool of entries recycled in
// least-recently-used order. Light maps come from LightMapPool, a pool of
// fixed-size blocks that every back end shares. A small table of light
// offsets (the cache noise, built from an R250 generator) is added while
// blending.
//
// How the software raster table reaches this (entries by index):
//   33 RegisterTexture (width, key0, key1, height, x, y, shift, light map,
//      bitmap, level) -> gSurfaceCache.RegisterTexture(key0, key1, width,
//      height, x, y, shift, light map, bitmap, level)
//   34 RegisterLightMap (fill, key0, key1, size, height, shift, light map)
//      -> gSurfaceCache.RegisterCallbackTexture(key0, key1, fill, size,
//      height, shift, light map)
//   35 LookUpTexture -> Find;  36 AllocLightMap -> gLightMapPool.Alloc (the
//   same in every back end);  37 GetLightMap;  38 ReplaceLightMap ->
//   SetLightMap (block; the shift stays);  39 RefreshTexture -> SetSource;
//   40 SetCacheOption -> SetDetailLevel;  41 SetFillTextureSize -> SetSize;
//   42 FlushTextureCache -> Flush.
// Before a polygon with texture mode 2 is drawn, the device calls
// MakeResident with the surface palette: the current entry's lit texels are
// placed and built when needed and published as the rasteriser's texture
// (gSpanState.texels, textureWidth, textureHeight). The span buffer keeps the
// entry (Current()) in its polygon record and binds it the same way at the
// frame's end. When MakeResident answers null nothing is published and the
// polygon is not to be drawn.
//
// Light: a light-map sample holds its level 0..15 in its top four bits. A
// light value l (0..0xFFFF) selects the shade row ((l >> (8 - b)) & ~255) / 256
// of the chosen palette set, b being the palette's shade-bit count.
//
// Everything here runs on the window thread; nothing is locked.
#pragma once

#include <memory>
#include <vector>

#include "gfx/gfxtypes.h"
#include "gfx/recencylist.h"
#include "platform/basetypes.h"

struct GFXBitmap;
struct GFXPalette;
class SurfaceCache;
struct SurfaceCacheEntry;

// The number of trailing zero bits of n; 0 when n is 0 or odd.
u32 PowerOfTwoShift(u32 n);

// ---------------------------------------------------------------------------
// R250: a shift-register generator of 250 words (x[n] = x[n-250] ^ x[n-147]).
class R250 {
public:
    static constexpr i32 kWords = 250;
    static constexpr i32 kTap = 103;

    // Fills the words from a linear congruential sequence started at the seed
    // (x = x * 1664525 + 1013904223), sets each word's top bit from one more
    // value of that sequence (when it is above 0x40000000), then makes the
    // words 3, 10, .., 220 linearly independent. The position goes to 0.
    void Seed(u32 seed);
    // word[p] ^= word[(p + 103) mod 250]; answers word[p]; p advances.
    u32 Next();

    u32 words[kWords] = {};
    i32 position = 0;
    u32 seed = 0;
    u32 lcg = 0;
};

// ---------------------------------------------------------------------------
// The cache noise: light offsets added texel by texel while lit textures are
// built. Each build starts at a position chosen from the texture (its source
// bitmap's serial number, or key 1 of a fill-routine texture) and the seed, so
// that the images are the same from run to run.
struct CacheNoise {
    static constexpr i32 kEntries = 2047;
    static constexpr u32 kR250Seed = 33655;

    i32 offsets[kEntries] = {};
    i32 position = 0;  // the last position used, 0..2046
    u32 seed = 0;      // added to the texture's number to choose the start
};

extern CacheNoise gCacheNoise;

// Fills the table from an R250 seeded with 33655: for each entry r = next /
// 2^32; r <= 1/3 gives 0, r <= 2/3 gives amplitude x 4096, above gives
// amplitude x -4096 (truncated toward zero). The software device builds it
// with 0.5 when it opens ("enableCacheNoise" without a value does the same).
void BuildCacheNoise(f32 amplitude);
// Every offset 0: builds are free of noise ("disableCacheNoise").
void ClearCacheNoise();
// The number that the start positions of later builds are chosen with.
void SetCacheNoiseSeed(u32 seed);

// ---------------------------------------------------------------------------
// The light-map pool: blocks of seven size classes, grown 20 blocks at a time.
// A block of class size s takes 2 x s + 8 bytes: the six header bytes of
// LightMapRecord (the caller fills columns, rows and the origins; the pool
// sets the size class) and then the samples.
class LightMapPool {
public:
    static constexpr i32 kClassCount = 7;
    static constexpr u32 kClassSamples[kClassCount + 1] = {32, 80, 200, 400, 1100, 5300, 22000, 0};
    static constexpr u32 kMaxSamples = 22000;
    static constexpr u32 kGrowBlocks = 20;
    // Set in the class byte of a block on a free list.
    static constexpr u8 kFreeMark = 0x80;

    struct SizeClass {
        u32 maxSamples = 0;
        u32 blocksMade = 0;
        u32 blocksFree = 0;
        std::vector<LightMapRecord*> freeList;
        std::vector<std::unique_ptr<u8[]>> chunks;
    };

    static constexpr u32 BlockBytes(u32 samples) { return 2 * samples + 8; }

    LightMapPool();
    ~LightMapPool();
    LightMapPool(const LightMapPool&) = delete;
    LightMapPool& operator=(const LightMapPool&) = delete;

    // A block of the first class whose size is at least the sample count
    // (growing the class when it has no free block), with its class byte
    // set. Null for more than 22000 samples: such a light map is not made and
    // the caller goes on without it.
    LightMapRecord* Alloc(i32 samples);
    // Puts the block back on its class's free list (null, and a block
    // already there, are ignored).
    void Free(LightMapRecord* block);
    // Frees every chunk; the classes start empty again.
    void Release();

    const SizeClass& Class(i32 index) const { return classes_[index]; }

private:
    bool Grow(i32 index);

    SizeClass classes_[kClassCount];
};

extern LightMapPool gLightMapPool;

// ---------------------------------------------------------------------------
// The cache.

// What MakeResident publishes: the lit texels of the current entry. Rows are
// rowBytes apart (the width, or the width rounded up to a multiple of 4 while
// rows are padded).
struct SoftwareCacheTexture {
    const u8* texels = nullptr;
    i32 width = 0;
    i32 height = 0;
    i32 rowBytes = 0;
};

// Builds an entry's lit texels into its arena place; false when it cannot
// (no palette, no shade table in the chosen palette set, no source).
using SurfaceCacheBuild = bool (*)(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette);

// The keys and the list links come first, from RecencyLinks.
struct SurfaceCacheEntry : RecencyLinks<SurfaceCacheEntry> {
    static constexpr u32 kRebuild = 1;   // the texels must be built again
    static constexpr u32 kCallback = 2;  // made by a fill routine: fixed size, no detail levels

    u32 flags = 0;
    i32 width = 0;         // at the current detail level
    i32 height = 0;
    GFXBitmap* source = nullptr;
    TerrainTileFill fill = nullptr;
    SurfaceCacheBuild build = nullptr;
    i32 baseWidth = 0;     // at level 0
    i32 baseHeight = 0;
    i32 xOffset = 0;       // level-0 texels into the tiled source
    i32 yOffset = 0;
    i32 detailLevel = 0;
    u8* texels = nullptr;  // the arena place of the lit texels
    u32 generation = 0;    // the arena generation they were placed in
    i32 lightShift = 0;    // a light cell is 2^shift level-0 texels
    LightMapRecord* lightMap = nullptr;
    i32 rowBytes = 0;      // row width chosen when placed
};

// The three build functions (chosen at registration).
bool BuildLitTexture(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette);
bool BuildLitTextureFast(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette);
bool BuildCallbackTexture(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette);

// The entries, their buckets and the recency list are the RecencyList's;
// Find and Current come from there.
class SurfaceCache : public RecencyList<SurfaceCacheEntry> {
public:
    static constexpr i32 kEntries = 3000;
    static constexpr i32 kBuckets = 4096;
    static constexpr u32 kArenaBytes = 0x400000;
    static constexpr u32 kSpareBytes = 256000;  // before and after the arena

    // entries >= 3 (two are the ends of the recency list); buckets a power of
    // two. Light maps go back to the pool given.
    SurfaceCache(i32 entries, i32 buckets, u32 arenaBytes, LightMapPool* pool = &gLightMapPool);
    ~SurfaceCache();
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    // Takes the least recently used entry for a texture cut from the bitmap:
    // width x height level-0 texels starting at (x, y) of the tiled source,
    // lit by the light map (one light cell per 2^shift texels; null lights
    // it fully), first drawn at the detail level (held to the bitmap's
    // levels). It becomes current; its texels are built when first used.
    void RegisterTexture(u32 key0, u32 key1, i32 width, i32 height, i32 x, i32 y, i32 lightShift,
                         LightMapRecord* lightMap, GFXBitmap* source, i32 detailLevel);
    // The same for a texture whose level-0 texels the fill routine supplies.
    void RegisterCallbackTexture(u32 key0, u32 key1, TerrainTileFill fill, i32 width, i32 height,
                                 i32 lightShift, LightMapRecord* lightMap);

    // Places and builds the current entry's lit texels when needed and
    // publishes them (see the top of this file). Null, with nothing
    // published, when there is no current entry, the texels do not fit in the
    // arena, or the build cannot be made.
    const SoftwareCacheTexture* MakeResident(const GFXPalette* palette);
    // The same for a given entry, which becomes current.
    const SoftwareCacheTexture* MakeResident(SurfaceCacheEntry* entry, const GFXPalette* palette);

    // The current entry's light map (null when none).
    LightMapRecord* GetLightMap() const;
    // The current entry takes the light map and shift (the old block goes
    // back to the pool unless it is the same) and is built again; a shift
    // below its detail level lowers the level to it.
    void SetLightMap(i32 lightShift, LightMapRecord* lightMap);
    // The same, keeping the entry's shift.
    void SetLightMap(LightMapRecord* lightMap);
    // The current entry takes the source bitmap and is built again.
    void SetSource(GFXBitmap* source);
    // level = min(level, light shift); a different level invalidates the
    // entry, which takes it (or the bitmap's last level). Answers the level
    // after the min.
    i32 SetDetailLevel(i32 level);
    // Fill-routine entries: a different size invalidates the entry, which
    // becomes size x size.
    void SetSize(i32 size);
    // Empties every bucket and returns every light map to the pool; entries
    // keep their place in recency order but can no longer be found.
    void Flush();

    // Arena memory of the given size, valid until the cursor comes round to
    // it again after a wrap. Null when it is larger than the arena.
    u8* AllocRaw(u32 bytes);

    // Whether the entry's texels are still in the arena: placed in the
    // current generation, or in the previous one above the cursor.
    bool IsResident(const SurfaceCacheEntry& entry) const;

    // A scratch block for the fill routines (grows, never shrinks).
    u8* Scratch(u32 bytes);

    // Fields, in order (after the RecencyList's).
    u8* arenaStart = nullptr;
    u8* allocation = nullptr;
    u32 generation = 0;
    u32 arenaSize = 0;
    u8* cursor = nullptr;
    // Rows of lit textures rounded up to 4 bytes (set by the software
    // device). The span fills address texels by the texture width, so it
    // stays off while they do.
    u32 padRows = 0;
    SoftwareCacheTexture texture;              // the last one published
    LightMapPool* pool = nullptr;

private:
    // RecencyList::Recycle, with the entry's light map back in the pool and
    // its texels invalidated.
    SurfaceCacheEntry* Recycle();
    void Invalidate(SurfaceCacheEntry* entry) const { entry->generation = generation - 2; }
    bool Place(SurfaceCacheEntry* entry);
    // Moves the cursor to a 4-aligned place for the bytes (wrapping to the
    // arena start in a new generation when they do not fit); null when the
    // bytes exceed the arena.
    u8* Take(u64 bytes);

    std::vector<u8> scratch_;
};

extern SurfaceCache gSurfaceCache;
