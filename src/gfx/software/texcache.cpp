/*
 * Builds 8-bit textures with their lighting already applied and keeps them in a fixed-size ring of
 * bytes until newer ones overwrite them. Registering an entry only records its source, light map
 * and build function. MakeResident does the work: it finds room in the ring if the texture has
 * lost its place, runs the build function if the entry is marked for rebuilding, and publishes the
 * result to the span state. A build interpolates the light map across the texels, adds a little
 * noise and looks each texel up in a palette shade table. An entry owns its light map, which goes
 * back to the size-class pool when the entry is recycled, flushed or given another.
 */
#include "gfx/software/texcache.h"

#include <algorithm>
#include <bit>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/software/spanstate.h"

// The pool is defined before the cache so that it outlives it at exit.
LightMapPool gLightMapPool;
SurfaceCache gSurfaceCache(SurfaceCache::kEntries, SurfaceCache::kBuckets, SurfaceCache::kArenaBytes);
CacheNoise gCacheNoise;

// Counts trailing zero bits, so 64 gives 6. For other values it answers the lowest set bit (96
// gives 5), and zero is caught first because its count of 32 would be too large a shift for a
// 32-bit value.
u32 PowerOfTwoShift(u32 n) {
    if (n == 0) return 0;
    return static_cast<u32>(std::countr_zero(n));
}

// ---------------------------------------------------------------------------
// R250

namespace {

u32 NextLcg(u32 x) { return x * 1664525u + 1013904223u; }

// Truncation toward zero as the processor's conversion does it: NaN and
// values outside the 32-bit range give 0x80000000.
i32 TruncateTowardZero(f64 value) {
    // Written as a negated range test so that NaN, which fails both comparisons, takes this branch
    // too.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(value);
}

}  // namespace

// Fills the words from a linear congruential generator, then uses a second run of it to set more
// top bits. The last loop gives 32 spaced words (indices 3, 10, up to 220) a staircase of leading
// bits: word k loses the bits above bit 31 - k and has that bit set. This makes the 32 words
// linearly independent under XOR, so no bit column can degenerate.
void R250::Seed(u32 newSeed) {
    seed = newSeed;
    lcg = newSeed;
    for (u32& word : words) {
        lcg = NextLcg(lcg);
        word = lcg;
    }
    for (u32& word : words) {
        lcg = NextLcg(lcg);
        if (lcg > 0x40000000u) word |= 0x80000000u;
    }
    for (u32 k = 0; k < 32; ++k) {
        u32& word = words[3 + 7 * k];
        word = (word & (0xFFFFFFFFu >> k)) | (0x80000000u >> k);
    }
    position = 0;
}

// XORs the current word with the one kTap places on, wrapping round the table, and stores the
// result in place, so each call changes the state that later calls read.
u32 R250::Next() {
    const i32 p = position;
    words[p] ^= words[(p + kTap) % kWords];
    const u32 result = words[p];
    position = (p == kWords - 1) ? 0 : p + 1;
    return result;
}

// ---------------------------------------------------------------------------
// Noise

void BuildCacheNoise(f32 amplitude) {
    // The generator starts from the same constant seed each time, so the table depends on the
    // amplitude alone. Each entry is zero, up or down with a chance of about a third. An amplitude
    // of 0.5 gives steps of 2048, half of one 4-bit light level (4096).
    R250 generator;
    generator.Seed(CacheNoise::kR250Seed);
    const f64 scaled = static_cast<f64>(amplitude) * 4096.0;
    const i32 up = TruncateTowardZero(scaled);
    const i32 down = TruncateTowardZero(-scaled);
    for (i32& offset : gCacheNoise.offsets) {
        const f64 r = static_cast<f64>(generator.Next()) / 4294967296.0;
        if (r <= 1.0 / 3.0) {
            offset = 0;
        } else if (r <= 2.0 / 3.0) {
            offset = up;
        } else {
            offset = down;
        }
    }
}

void ClearCacheNoise() {
    std::fill(std::begin(gCacheNoise.offsets), std::end(gCacheNoise.offsets), 0);
}

// Moves the starting point of later builds only; textures already built keep their noise.
void SetCacheNoiseSeed(u32 seed) { gCacheNoise.seed = seed; }

// ---------------------------------------------------------------------------
// Light-map pool

LightMapPool::LightMapPool() {
    for (i32 i = 0; i < kClassCount; ++i) classes_[i].maxSamples = kClassSamples[i];
}

LightMapPool::~LightMapPool() { Release(); }

// Adds one chunk of kGrowBlocks blocks to a size class. Both reserves come before the first push,
// so a failed reservation leaves no free-list pointer into a chunk that is about to be released.
// The free list then has room for each block made, and Free can push without allocating.
bool LightMapPool::Grow(i32 index) {
    SizeClass& cls = classes_[index];
    const u32 blockBytes = BlockBytes(cls.maxSamples);
    std::unique_ptr<u8[]> chunk(new (std::nothrow) u8[static_cast<size_t>(blockBytes) * kGrowBlocks]);
    if (!chunk) return false;
    cls.freeList.reserve(cls.blocksMade + kGrowBlocks);
    cls.chunks.reserve(cls.chunks.size() + 1);
    // Handed out from the start of the chunk first.
    for (u32 i = kGrowBlocks; i-- > 0;) {
        cls.freeList.push_back(reinterpret_cast<LightMapRecord*>(chunk.get() + static_cast<size_t>(i) * blockBytes));
    }
    cls.chunks.push_back(std::move(chunk));
    cls.blocksMade += kGrowBlocks;
    cls.blocksFree += kGrowBlocks;
    gRenderStats.lightMapBlocksMade += kGrowBlocks;
    return true;
}

// Takes a block from the first class that can hold the samples; zero or negative counts land in
// class 0. An exhausted class grows, and does not borrow from a larger one. The samples are not
// cleared, so the caller has to fill them.
LightMapRecord* LightMapPool::Alloc(i32 samples) {
    i32 index = 0;
    while (index < kClassCount && samples > static_cast<i64>(classes_[index].maxSamples)) ++index;
    if (index == kClassCount) return nullptr;  // larger than any class: no light map
    SizeClass& cls = classes_[index];
    if (cls.freeList.empty() && !Grow(index)) return nullptr;
    LightMapRecord* block = cls.freeList.back();
    cls.freeList.pop_back();
    --cls.blocksFree;
    // Overwriting the whole byte also removes the free mark that Free left on the block, which
    // lets it be freed again later.
    block->sizeClass = static_cast<u8>(index);
    ++gRenderStats.lightMapBlocksInUse;
    return block;
}

void LightMapPool::Free(LightMapRecord* block) {
    if (block == nullptr) return;
    // A light map registered under several keys comes back once from each
    // when its surface goes: only the first puts it on the free list.
    if (block->sizeClass & kFreeMark) return;
    assert(block->sizeClass < kClassCount);
    // Repeats the assertion's test for builds where assert is compiled out, so that a bad class
    // number does not index past the classes.
    if (block->sizeClass >= kClassCount) return;
    SizeClass& cls = classes_[block->sizeClass];
    block->sizeClass |= kFreeMark;
    cls.freeList.push_back(block);
    ++cls.blocksFree;
    --gRenderStats.lightMapBlocksInUse;
}

// Drops the memory of each class, including blocks still handed out, so pointers to them are dead
// afterwards. The in-use count falls by exactly those blocks (made minus free). The class sizes
// stay, so a later Alloc can grow the pool again.
void LightMapPool::Release() {
    for (i32 i = 0; i < kClassCount; ++i) {
        SizeClass& cls = classes_[i];
        gRenderStats.lightMapBlocksInUse -= cls.blocksMade - cls.blocksFree;
        cls.freeList.clear();
        cls.freeList.shrink_to_fit();
        cls.chunks.clear();
        cls.chunks.shrink_to_fit();
        cls.blocksMade = 0;
        cls.blocksFree = 0;
    }
}

// ---------------------------------------------------------------------------
// Building lit textures

namespace {

// The shade table chosen for a texture: the first palette set whose id is the
// texture's palette index (the first set when the index is -1 or no set has
// it), and the shift that turns a 16-bit light into a row offset.
struct ShadeLookup {
    const u8* table = nullptr;
    u32 rowShift = 8;

    // The light must not be negative, since the cast would turn it into a huge offset; the blend
    // clamps it first. With a row shift of 3, light 0xF000 becomes 0x1E00, row 30, and 0xFFFF
    // becomes 0x1F00, row 31.
    u8 operator()(i32 light, u8 texel) const {
        return table[((static_cast<u32>(light) >> rowShift) & ~255u) + texel];
    }
};

bool MatchShade(const GFXPalette* palette, i32 paletteIndex, ShadeLookup* out) {
    if (palette == nullptr) return false;
    const GFXPaletteSet* set = &palette->sets[0];
    if (paletteIndex != -1) {
        const u32 count = std::min<u32>(palette->setCount, GFXPalette::kMaxSets);
        for (u32 i = 0; i < count; ++i) {
            if (palette->sets[i].id == paletteIndex) {
                set = &palette->sets[i];
                break;
            }
        }
    }
    if (set->shadeTable == nullptr) return false;
    out->table = set->shadeTable;
    // The cap keeps the unsigned subtraction from wrapping. A shade shift of 5 gives a row shift
    // of 3, so the 16-bit light range spans 32 rows.
    out->rowShift = 8 - std::min<u32>(palette->shadeShift, 8);
    return true;
}

// The first noise position of a build: chosen from the texture's number and
// the seed (0..2046).
u32 NoiseStart(u32 number) {
    // The sum lies in 1 to 2048, and values past the end of the noise table fold to entry 0.
    const u32 p = ((number + gCacheNoise.seed) & 0x7FFu) + 1;
    return p >= static_cast<u32>(CacheNoise::kEntries) ? 0 : p;
}

struct NoiseWalk {
    u32 position;
    // Steps before it reads, so the first offset used is the one after the starting position.
    i32 Next() {
        position = (position >= CacheNoise::kEntries - 1) ? 0 : position + 1;
        return gCacheNoise.offsets[position];
    }
};

// Everything one blend needs. The source texel of output (x, y) is
// source[((y + y0) & heightMask) x rowStep + ((x + x0) & widthMask)].
struct BlendJob {
    u8* out;
    i32 outRowBytes;
    i32 width;
    i32 height;
    const u8* source;
    i32 rowStep;
    // Size minus one when the source wraps, which tiles correctly only for power-of-two sizes; all
    // ones when the source covers the target and no wrapping is wanted.
    u32 widthMask;
    u32 heightMask;
    i32 x0;
    i32 y0;
    i32 ox;  // light grid origin in texels at this level
    i32 oy;
    // A light cell is 1 << cellShift texels wide and high at this detail level: a light shift of 4
    // at level 1 gives 3, or 8 texels.
    i32 cellShift;
    const LightMapRecord* lightMap;  // null: full light everywhere
    ShadeLookup shade;
    u32 noiseStart;
};

// The general blend works on the sample's top four bits as they are (level 15
// is 0xF000) and floors its steps; the fast blend repeats the level into all
// four nibbles (level 15 is 0xFFFF) and rounds its steps toward zero.
template <bool kFast>
struct LightRules {
    static constexpr i32 kMax = kFast ? 0xFFFF : 0xF000;
    // Sample 0xA7C3 becomes 0xA000 in the general blend and 0xAAAA in the fast one.
    static i32 Corner(u16 sample) {
        if constexpr (kFast) {
            return static_cast<i32>(sample >> 12) * 0x1111;
        } else {
            return static_cast<i32>(sample & 0xF000u);
        }
    }
    // A difference of -5 with shift 1 gives -3 in the general blend and -2 in the fast one. The
    // 64-bit divisor keeps a shift of 31 representable.
    static i32 Step(i32 difference, i32 shift) {
        if constexpr (kFast) {
            return static_cast<i32>(difference / (i64{1} << shift));
        } else {
            return difference >> shift;
        }
    }
};

// Walks the light map cell by cell, clips each cell to the texture and interpolates between its
// four corner samples. Only texels inside some cell are written, so the grid has to cover the
// texture. One noise entry is used per texel in that cell order, so changing the loop order
// changes the pattern.
template <bool kFast>
void Blend(const BlendJob& job) {
    using Rules = LightRules<kFast>;
    NoiseWalk noise{job.noiseStart};
    auto texel = [&job](i32 x, i32 y) {
        // The cast and mask also wrap negative coordinates: -1 with a mask of 63 reads texel 63.
        const u32 sy = static_cast<u32>(y + job.y0) & job.heightMask;
        const u32 sx = static_cast<u32>(x + job.x0) & job.widthMask;
        return job.source[static_cast<size_t>(sy) * static_cast<size_t>(job.rowStep) + sx];
    };
    auto lit = [&noise](i32 light) {
        // The sum is 64-bit because an offset can be as low as INT32_MIN; clamping then keeps the
        // row inside the light range.
        i64 l = static_cast<i64>(light) + noise.Next();
        l = std::clamp<i64>(l, 0, Rules::kMax);
        return static_cast<i32>(l);
    };

    if (job.lightMap == nullptr) {
        for (i32 y = 0; y < job.height; ++y) {
            u8* row = job.out + static_cast<size_t>(y) * job.outRowBytes;
            for (i32 x = 0; x < job.width; ++x) row[x] = job.shade(lit(Rules::kMax), texel(x, y));
        }
        gCacheNoise.position = static_cast<i32>(noise.position);
        return;
    }

    const LightMapRecord& map = *job.lightMap;
    const i32 columns = map.width;
    const i32 rows = map.height;
    const u16* samples = map.Samples();
    const i32 shift = job.cellShift;
    const i64 cell = i64{1} << shift;

    // Samples are cell corners, so the last row and column only close the cells before them; a map
    // with fewer than two rows or columns draws nothing.
    for (i32 i = 0; i + 1 < rows; ++i) {
        // With a shift of 4 and an origin of 5, cell row 0 starts at -5. Drawing begins at row 0,
        // skipRows is 5, and the edges are advanced by five steps so the light stays aligned with
        // the grid.
        const i64 top = (static_cast<i64>(i) << shift) - job.oy;
        const i64 rowFirst = std::max<i64>(top, 0);
        const i64 rowEnd = std::min<i64>(top + cell, job.height);
        if (rowFirst >= rowEnd) continue;
        for (i32 j = 0; j + 1 < columns; ++j) {
            const i64 left0 = (static_cast<i64>(j) << shift) - job.ox;
            const i64 colFirst = std::max<i64>(left0, 0);
            const i64 colEnd = std::min<i64>(left0 + cell, job.width);
            if (colFirst >= colEnd) continue;

            const i32 a = Rules::Corner(samples[i * columns + j]);
            const i32 b = Rules::Corner(samples[i * columns + j + 1]);
            const i32 c = Rules::Corner(samples[(i + 1) * columns + j]);
            const i32 d = Rules::Corner(samples[(i + 1) * columns + j + 1]);
            // Left edge corners 0x1000 and 0x5000 with a shift of 4 give a step of 1024 per row,
            // so row 4 of the cell starts at 0x2000.
            const i32 leftStep = Rules::Step(c - a, shift);
            const i32 rightStep = Rules::Step(d - b, shift);
            const i64 skipRows = rowFirst - top;
            i32 left = static_cast<i32>(a + skipRows * leftStep);
            i32 right = static_cast<i32>(b + skipRows * rightStep);
            const i64 skipColumns = colFirst - left0;

            for (i64 y = rowFirst; y < rowEnd; ++y) {
                const i32 step = Rules::Step(right - left, shift);
                i32 light = static_cast<i32>(left + skipColumns * step);
                u8* row = job.out + static_cast<size_t>(y) * job.outRowBytes;
                for (i64 x = colFirst; x < colEnd; ++x) {
                    row[x] = job.shade(lit(light), texel(static_cast<i32>(x), static_cast<i32>(y)));
                    light += step;
                }
                left += leftStep;
                right += rightStep;
            }
        }
    }
    gCacheNoise.position = static_cast<i32>(noise.position);
}

// The bitmap's image at the level, as a blend source; false when the level
// has no image.
bool SourceLevel(const GFXBitmap* bitmap, i32 level, BlendJob* job) {
    // Guards against a source that was removed or replaced by one with fewer detail levels after
    // the entry was set up.
    if (bitmap == nullptr || level < 0 || level >= bitmap->detailLevelCount ||
        level >= GFXBitmap::kMaxDetailLevels) {
        return false;
    }
    const u8* image = bitmap->detailLevels[level];
    const i32 width = bitmap->width >> level;
    const i32 height = bitmap->height >> level;
    if (image == nullptr || width < 1 || height < 1) return false;
    job->source = image;
    job->rowStep = bitmap->stride >> level;
    job->widthMask = static_cast<u32>(width - 1);
    job->heightMask = static_cast<u32>(height - 1);
    return true;
}

// Copies the entry's place and size, so Place must already have run; MakeResident keeps that
// order.
void TargetOf(const SurfaceCacheEntry& entry, BlendJob* job) {
    job->out = entry.texels;
    job->outRowBytes = entry.rowBytes;
    job->width = entry.width;
    job->height = entry.height;
    job->lightMap = entry.lightMap;
}

}  // namespace

// The general build: the source may be offset, may wrap and may be a reduced detail level. False
// leaves the entry marked for rebuilding, so the next MakeResident tries again.
bool BuildLitTexture(SurfaceCache&, SurfaceCacheEntry& entry, const GFXPalette* palette) {
    BlendJob job{};
    const GFXBitmap* bitmap = entry.source;
    const i32 level = entry.detailLevel;
    if (!SourceLevel(bitmap, level, &job) || !MatchShade(palette, bitmap->paletteIndex, &job.shade)) return false;
    TargetOf(entry, &job);
    job.x0 = entry.xOffset >> level;
    job.y0 = entry.yOffset >> level;
    // Adds half a texel of the reduced level so the light origin rounds to the nearest one: origin
    // 7 at level 2 gives (7 + 2) >> 2 = 2.
    const i32 round = level > 0 ? 1 << (level - 1) : 0;
    job.ox = entry.lightMap ? (entry.lightMap->x + round) >> level : 0;
    job.oy = entry.lightMap ? (entry.lightMap->y + round) >> level : 0;
    job.cellShift = entry.lightShift - level;
    if (job.cellShift < 0) return false;
    job.noiseStart = NoiseStart(bitmap->serial);
    Blend<false>(job);
    return true;
}

// Build for a texture that matches its source and light grid exactly. The offsets and light origin
// stay zero from the job's initialisation, which is the case RegisterTexture tests for before
// choosing this function.
bool BuildLitTextureFast(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette) {
    BlendJob job{};
    const GFXBitmap* bitmap = entry.source;
    const i32 level = entry.detailLevel;
    if (!SourceLevel(bitmap, level, &job) || !MatchShade(palette, bitmap->paletteIndex, &job.shade)) return false;
    // A source swapped for a smaller one no longer covers the texture: the
    // general build wraps it instead of reading past it.
    if (entry.width > static_cast<i32>(job.widthMask) + 1 || entry.height > static_cast<i32>(job.heightMask) + 1) {
        return BuildLitTexture(cache, entry, palette);
    }
    TargetOf(entry, &job);
    job.widthMask = ~0u;
    job.heightMask = ~0u;
    job.cellShift = entry.lightShift - level;
    if (job.cellShift < 0) return false;
    job.noiseStart = NoiseStart(bitmap->serial);
    Blend<true>(job);
    return true;
}

// Lets the entry's callback paint an unlit image into scratch memory, then lights it into the
// arena. The header and its pixels serve only this call, and the scratch is not cleared, so the
// callback has to write each pixel.
bool BuildCallbackTexture(SurfaceCache& cache, SurfaceCacheEntry& entry, const GFXPalette* palette) {
    if (entry.fill == nullptr || entry.width < 1 || entry.height < 1) return false;
    const u32 bytes = static_cast<u32>(entry.width) * static_cast<u32>(entry.height);
    u8* pixels = cache.Scratch(bytes);

    GFXBitmap header{};
    header.serial = GFXBitmap::NextSerial();
    header.spare[0] = header.spare[1] = header.spare[2] = -1;
    header.width = entry.width;
    header.height = entry.height;
    header.stride = entry.width;
    header.depth = 8;
    header.imageSize = bytes;
    header.buffer = pixels;
    header.pixels = pixels;
    header.paletteIndex = -1;
    header.detailLevels[0] = pixels;
    header.detailLevelCount = 1;
    entry.fill(&header, entry.key0, entry.key1);

    BlendJob job{};
    // Looked up after the callback because the callback may set the header's palette index; left
    // at -1, it selects the first set.
    if (!MatchShade(palette, header.paletteIndex, &job.shade)) return false;
    TargetOf(entry, &job);
    job.source = pixels;
    job.rowStep = entry.width;
    job.widthMask = ~0u;
    job.heightMask = ~0u;
    job.cellShift = entry.lightShift;
    job.noiseStart = NoiseStart(entry.key1);
    Blend<true>(job);
    return true;
}

// ---------------------------------------------------------------------------
// The cache

SurfaceCache::SurfaceCache(i32 entryCountIn, i32 bucketCountIn, u32 arenaBytes, LightMapPool* poolIn)
    : RecencyList(entryCountIn, bucketCountIn), arenaSize(arenaBytes), pool(poolIn) {
    allocation = new u8[static_cast<size_t>(arenaBytes) + 2 * kSpareBytes]();
    arenaStart = allocation + kSpareBytes;
    cursor = arenaStart;
    for (i32 i = 0; i < entryCount; ++i) Invalidate(&entries[i]);
}

SurfaceCache::~SurfaceCache() {
    for (i32 i = 0; i < entryCount; ++i) pool->Free(entries[i].lightMap);
    delete[] allocation;
}

// Both register functions get their entry here. The old light map goes back to the pool and the
// pointer is cleared, so that it cannot be returned a second time through this entry.
SurfaceCacheEntry* SurfaceCache::Recycle() {
    SurfaceCacheEntry* e = RecencyList::Recycle();
    pool->Free(e->lightMap);
    e->lightMap = nullptr;
    Invalidate(e);
    return e;
}

void SurfaceCache::RegisterTexture(u32 key0, u32 key1, i32 width, i32 height, i32 x, i32 y, i32 lightShift,
                                   LightMapRecord* lightMap, GFXBitmap* source, i32 detailLevel) {
    SurfaceCacheEntry* e = Recycle();
    lightShift = std::clamp(lightShift, 0, 31);
    // The light grid must end exactly on the texture's edges: 5 samples at a shift of 4 span (5 -
    // 1) << 4 = 64 texels. The 64-bit arithmetic leaves room for shifts up to 31.
    const bool fast = source != nullptr && lightMap != nullptr && width == source->width &&
                      height == source->height && x == 0 && y == 0 && lightMap->x == 0 && lightMap->y == 0 &&
                      (static_cast<i64>(lightMap->width) - 1) << lightShift == width &&
                      (static_cast<i64>(lightMap->height) - 1) << lightShift == height;
    e->build = fast ? BuildLitTextureFast : BuildLitTexture;
    e->flags = 0;
    e->width = e->baseWidth = width;
    e->height = e->baseHeight = height;
    e->source = source;
    e->fill = nullptr;
    e->xOffset = x;
    e->yOffset = y;
    const i32 levels = source != nullptr ? source->detailLevelCount : 1;
    e->detailLevel = std::clamp(detailLevel, 0, std::max(levels - 1, 0));
    // No arena space is taken yet; the first MakeResident places and builds the texture.
    e->texels = nullptr;
    e->rowBytes = 0;
    e->lightShift = lightShift;
    e->lightMap = lightMap;
    Insert(e, key0, key1);
}

void SurfaceCache::RegisterCallbackTexture(u32 key0, u32 key1, TerrainTileFill fill, i32 width, i32 height,
                                           i32 lightShift, LightMapRecord* lightMap) {
    SurfaceCacheEntry* e = Recycle();
    e->build = BuildCallbackTexture;
    e->flags = SurfaceCacheEntry::kCallback;
    e->width = e->baseWidth = width;
    e->height = e->baseHeight = height;
    e->source = nullptr;
    e->fill = fill;
    e->xOffset = 0;
    e->yOffset = 0;
    e->detailLevel = 0;
    e->texels = nullptr;
    e->rowBytes = 0;
    e->lightShift = std::clamp(lightShift, 0, 31);
    e->lightMap = lightMap;
    Insert(e, key0, key1);
}

// Each wrap of the ring starts a new generation. Textures of the current one lie behind the cursor
// and are intact; those of the previous one survive only from the cursor onward. With the cursor
// at 1000, an older texture at 1200 still stands while one at 800 has been overwritten.
bool SurfaceCache::IsResident(const SurfaceCacheEntry& e) const {
    if (e.generation == generation) return true;
    return e.generation == generation - 1 && e.texels >= cursor;
}

// Hands out the next bytes at a 4-byte aligned offset and starts over at the front when the rest
// is too short. In an arena of 1000 with the cursor at 901, a request for 100 would run from 904
// to 1004, so it goes to offset 0 and a new generation begins.
u8* SurfaceCache::Take(u64 bytes) {
    if (bytes > arenaSize) return nullptr;
    u64 offset = (static_cast<u64>(cursor - arenaStart) + 3) & ~u64{3};
    if (offset + bytes > arenaSize) {
        offset = 0;
        ++generation;
    }
    u8* place = arenaStart + offset;
    cursor = place + bytes;
    return place;
}

// These bytes share the ring with the textures and have no entry to track them, so they last only
// until the ring comes round to them again.
u8* SurfaceCache::AllocRaw(u32 bytes) { return Take(bytes); }

bool SurfaceCache::Place(SurfaceCacheEntry* e) {
    if (!(e->flags & SurfaceCacheEntry::kCallback)) {
        // The level may not exceed the light shift, or a light cell would be smaller than one
        // texel. The size is derived from the base size each time: 64 at level 2 is 16. Callback
        // textures skip this and keep the size from SetSize.
        e->detailLevel = std::clamp(std::min(e->detailLevel, e->lightShift), 0, 31);
        e->width = e->baseWidth >> e->detailLevel;
        e->height = e->baseHeight >> e->detailLevel;
    }
    const i64 width = std::max(e->width, 0);
    const i64 height = std::max(e->height, 0);
    const i64 rowBytes = padRows ? (width + 3) & ~i64{3} : width;
    u8* place = Take(static_cast<u64>(height * rowBytes));
    if (place == nullptr) return false;  // larger than the whole arena
    e->texels = place;
    e->rowBytes = static_cast<i32>(rowBytes);
    // Read after Take, which may have started a new generation.
    e->generation = generation;
    e->flags |= SurfaceCacheEntry::kRebuild;
    return true;
}

const SoftwareCacheTexture* SurfaceCache::MakeResident(const GFXPalette* palette) {
    return MakeResident(current, palette);
}

// The entry becomes current even when this fails, so the setters below act on it. A texture that
// is resident and unmarked is returned as it is, without consulting the palette, so a palette
// change alone does not relight it. The result points to one shared record that the next
// successful call overwrites.
const SoftwareCacheTexture* SurfaceCache::MakeResident(SurfaceCacheEntry* e, const GFXPalette* palette) {
    if (e == nullptr) return nullptr;
    current = e;
    if (!IsResident(*e) && !Place(e)) return nullptr;
    if (e->flags & SurfaceCacheEntry::kRebuild) {
        if (e->build == nullptr || !e->build(*this, *e, palette)) return nullptr;
        ++gRenderStats.litTexturesBuilt;
        e->flags &= ~SurfaceCacheEntry::kRebuild;
    }
    texture = SoftwareCacheTexture{e->texels, e->width, e->height, e->rowBytes};
    gSpanState.texels = e->texels;
    gSpanState.textureWidth = e->width;
    gSpanState.textureHeight = e->height;
    return &texture;
}

LightMapRecord* SurfaceCache::GetLightMap() const { return current ? current->lightMap : nullptr; }

// Takes ownership of the new map and frees the old one unless they are the same. With no current
// entry it does nothing, and the map stays with the caller.
void SurfaceCache::SetLightMap(i32 lightShift, LightMapRecord* lightMap) {
    SurfaceCacheEntry* e = current;
    if (e == nullptr) return;
    if (e->lightMap != lightMap) pool->Free(e->lightMap);
    e->lightMap = lightMap;
    e->lightShift = std::clamp(lightShift, 0, 31);
    e->flags |= SurfaceCacheEntry::kRebuild;
    // A finer light grid can force a lower detail level. That makes the texture larger (base 64
    // grows from 8 at level 3 to 16 at level 2), so its old place no longer fits.
    if (e->lightShift < e->detailLevel) {
        e->detailLevel = e->lightShift;
        Invalidate(e);
    }
}

void SurfaceCache::SetLightMap(LightMapRecord* lightMap) {
    if (current != nullptr) SetLightMap(current->lightShift, lightMap);
}

// Keeps the texture's place and size and only marks it for rebuilding.
void SurfaceCache::SetSource(GFXBitmap* source) {
    if (current == nullptr) return;
    current->source = source;
    current->flags |= SurfaceCacheEntry::kRebuild;
}

// Answers the request limited by the light shift, not the level stored, which is also limited by
// the source's images. With a light shift of 4 and 3 levels, asking for 6 returns 4 and stores 2.
i32 SurfaceCache::SetDetailLevel(i32 level) {
    SurfaceCacheEntry* e = current;
    if (e == nullptr) return level;
    level = std::min(level, e->lightShift);
    if (level == e->detailLevel) return level;
    Invalidate(e);
    const i32 levels = e->source != nullptr ? std::max(e->source->detailLevelCount, 1) : 1;
    e->detailLevel = level < levels ? std::max(level, 0) : levels - 1;
    return level;
}

// Applies to callback textures only and makes them square; an unchanged size returns early and so
// avoids a rebuild.
void SurfaceCache::SetSize(i32 size) {
    SurfaceCacheEntry* e = current;
    if (e == nullptr || !(e->flags & SurfaceCacheEntry::kCallback)) return;
    if (e->width == size && e->height == size) return;
    e->width = e->height = size;
    Invalidate(e);
}

void SurfaceCache::Flush() {
    EmptyBuckets([this](SurfaceCacheEntry& e) {
        pool->Free(e.lightMap);
        // Cleared so that the destructor, which frees the light map of each entry, does not hand
        // this one back again.
        e.lightMap = nullptr;
    });
}

// The buffer only grows and keeps its old contents. A later, larger request may move it, so the
// pointer should not be held across calls.
u8* SurfaceCache::Scratch(u32 bytes) {
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    return scratch_.data();
}
