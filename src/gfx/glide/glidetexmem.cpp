// Glide texture memory: the rings of the texture units, the downloads and
// the cache of texture entries.
#include "gfx/glide/glidetexmem.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/glide/glideloader.h"
#include "gfx/rastertable.h"
#include "gfx/renderstats.h"

// Keeps textures in each unit's memory as a ring. Alloc hands out rising addresses and starts a
// new generation when it wraps; IsResident judges from generation and address whether a texture is
// still intact, and MakeCurrent points the unit at it or answers false so that the caller can
// download again. The download functions build texels in scratch memory and pass them to
// PlaceAndSend, which allocates, sends and selects. SetUpGlideTextureMemory must run first, since
// it sets the ring bounds and makes the scratch buffer.
i32 gGlideLevelLimit = 9;
u32 gGlideTextureStamp = 0;
GlideTmuRing gGlideTmus[kGlideMaxUnits];
i32 gGlideUnitCount = 0;
i32 gGlideTextureOption = 0;

namespace {

// Shared by the bitmap downloads, each of which overwrites it, so texels must be sent before the
// next texture is built.
std::unique_ptr<u8[]> gScratch;

// Sizes go up to the next multiple of 8: 13 becomes 16, and 16 stays 16.
u32 RoundUp8(u32 bytes) { return (bytes + 7u) & ~7u; }

// 256 gives 9 and 128 gives 8, so 9 minus the length is the Glide level of detail. A size between
// powers of two counts as the lower one: 200 also gives 8.
i32 BitLength(i32 n) { return n <= 0 ? 0 : static_cast<i32>(std::bit_width(static_cast<u32>(n))); }

// Texels across and down of a level of the aspect.
void LevelSize(win::GrLOD_t lod, win::GrAspectRatio_t aspect, u32* width, u32* height) {
    // The level fixes the longer side and the aspect's distance from 1x1 halves the other. Level 1
    // with an aspect one step on the wide side is 128 across and 64 down. The shorter side stops
    // at 1 texel.
    const u32 longer = 256u >> lod;
    const i32 ratio = aspect < win::GR_ASPECT_1x1 ? win::GR_ASPECT_1x1 - aspect : aspect - win::GR_ASPECT_1x1;
    const u32 shorter = std::max<u32>(longer >> ratio, 1u);
    *width = aspect <= win::GR_ASPECT_1x1 ? longer : shorter;
    *height = aspect <= win::GR_ASPECT_1x1 ? shorter : longer;
}

// Refuses what the board cannot hold, and keeps the shifts in LevelSize in range. A 512-texel side
// left unreduced gives level -1, and 256 x 16 gives aspect -1; both fail here.
bool Downloadable(const GlideLevels& levels) {
    return levels.largeLod >= win::GR_LOD_256 && levels.smallLod <= win::GR_LOD_1 &&
           levels.aspect >= win::GR_ASPECT_8x1 && levels.aspect <= win::GR_ASPECT_1x8;
}

// An index of -1, or an id that no set carries, falls back to the first set, so the answer is null
// just for a null palette.
const GFXPaletteSet* MatchSet(const GFXPalette* palette, i32 paletteIndex) {
    if (palette == nullptr) return nullptr;
    if (paletteIndex != -1) {
        const u32 count = std::min<u32>(palette->setCount, GFXPalette::kMaxSets);
        for (u32 i = 0; i < count; ++i) {
            if (palette->sets[i].id == paletteIndex) return &palette->sets[i];
        }
    }
    return &palette->sets[0];
}

// The level's first texel, stride and size when its rows lie within the
// bitmap's image; null otherwise.
const u8* SourceLevel(const GFXBitmap* bitmap, i32 level, i32* width, i32* height, i32* stride) {
    if (level < 0 || level >= std::min(bitmap->detailLevelCount, GFXBitmap::kMaxDetailLevels)) return nullptr;
    const u8* pixels = bitmap->detailLevels[level];
    if (pixels == nullptr || pixels < bitmap->pixels) return nullptr;
    *width = std::max(bitmap->width >> level, 1);
    *height = std::max(bitmap->height >> level, 1);
    *stride = level == 0 ? bitmap->stride : *width;
    // Measures to the end of the last row's texels, not its full stride, so an image without
    // padding after that row still passes. The sum is 64-bit so that large sizes do not overflow.
    const i64 end = (pixels - bitmap->pixels) + static_cast<i64>(*height - 1) * *stride + *width;
    return *stride >= *width && end <= static_cast<i64>(bitmap->imageSize) ? pixels : nullptr;
}

// Writes the kept levels of the bitmap, largest first, as texels of one byte
// (table null) or of two bytes through the table. Texels outside the
// bitmap's level are 0. Answers the bytes written; 0 when they would exceed
// the capacity.
u32 WriteLevels(const GFXBitmap* bitmap, const GlideLevels& levels, const u32* table, u8* out, u32 capacity) {
    const u32 texelBytes = table != nullptr ? 2 : 1;
    u32 written = 0;
    for (i32 k = 0; k <= levels.smallLod - levels.largeLod; ++k) {
        u32 tw = 0;
        u32 th = 0;
        LevelSize(levels.largeLod + k, levels.aspect, &tw, &th);
        const u32 bytes = tw * th * texelBytes;
        // Checked before the level is written, so the buffer is never overrun. A level has at
        // least one texel, which leaves 0 free to mean failure.
        if (written + bytes > capacity) return 0;
        i32 sw = 0, sh = 0, stride = 0;
        // Texture level k comes from bitmap level skip + k. A level without usable source texels
        // is written as zeros rather than failing the whole texture.
        const u8* source = SourceLevel(bitmap, levels.skip + k, &sw, &sh, &stride);
        u8* level = out + written;
        for (u32 y = 0; y < th; ++y) {
            for (u32 x = 0; x < tw; ++x) {
                const bool inside = source != nullptr && y < static_cast<u32>(sh) && x < static_cast<u32>(sw);
                const u8 index = inside ? source[static_cast<i64>(y) * stride + x] : 0;
                const u32 at = y * tw + x;
                if (table == nullptr) {
                    level[at] = index;
                } else {
                    // Low byte first: a table entry of 0x8005 is stored as 05, 80, that is index 5
                    // with alpha 128.
                    level[2 * at] = static_cast<u8>(table[index]);
                    level[2 * at + 1] = static_cast<u8>(table[index] >> 8);
                }
            }
        }
        written += bytes;
    }
    return written;
}

bool BitmapLevels(const GFXBitmap* bitmap, GlideLevels* levels) {
    // Depth must be 8 because WriteLevels reads one byte per texel as a palette index.
    if (bitmap == nullptr || bitmap->depth != 8 || bitmap->pixels == nullptr || bitmap->width <= 0 ||
        bitmap->height <= 0) {
        return false;
    }
    *levels = GlideTextureInfo(bitmap->width, bitmap->height, bitmap->detailLevelCount);
    return Downloadable(*levels);
}

bool PlaceAndSend(GlideTmuRing& ring, GlideTextureRecord* texture, const GlideLevels& levels,
                  win::GrTextureFormat_t format, const GFXBitmap* source, void* texels, const GFXPalette* palette) {
    // Must be filled in before Alloc, which works out the size from it. The data pointer stays
    // null in the record because the scratch texels do not outlive the next download.
    texture->info = win::GrTexInfo{levels.smallLod, levels.largeLod, levels.aspect, format, nullptr};
    texture->source = source;
    texture->texelPalette = source != nullptr ? source->paletteIndex : kGlideNoPalette;
    ring.Alloc(texture);
    win::GrTexInfo info = texture->info;
    info.data = texels;
    Glide::grTexDownloadMipMap(ring.unit, texture->address, win::GR_MIPMAPLEVELMASK_BOTH, &info);
    // Alloc has just given the record the current stamp and generation, so the residency test
    // passes here.
    return ring.MakeCurrent(texture, palette);
}

}  // namespace

// Works in bit lengths, where taking one off halves a side. A 256 x 64 bitmap with 3 levels has
// lengths 9 and 7: with no limit in force it gets levels of detail 0 to 2 and aspect 1. With a
// limit of 8, one level is skipped, the lengths become 8 and 6, and levels 1 to 2 remain with the
// same aspect.
GlideLevels GlideTextureInfo(i32 width, i32 height, i32 levelCount, bool allLevels) {
    i32 w = BitLength(width);
    i32 h = BitLength(height);
    i32 levels = std::max(levelCount, 1);
    GlideLevels out;
    if (gGlideLevelLimit != 9) {
        i32 excess = std::max(h - gGlideLevelLimit, w - gGlideLevelLimit);
        if (excess > 0) {
            // Neither side may shrink below one texel.
            excess = std::min(excess, std::min(w - 1, h - 1));
            // Unless allLevels is set, at least one stored level must remain to serve as the
            // largest. A bitmap with a single level therefore keeps its full size whatever the
            // limit.
            if (!allLevels) excess = std::min(excess, levels - 1);
            excess = std::max(excess, 0);
            levels = std::max(levels - excess, 1);
            w -= excess;
            h -= excess;
            out.skip = excess;
        }
    }
    out.largeLod = 9 - std::max(w, h);
    // The chain ends at the stored levels or when the shorter side reaches one texel, whichever
    // comes first.
    out.smallLod = out.largeLod + std::min({w, h, levels}) - 1;
    out.aspect = h - w + 3;
    out.levels = std::max(out.smallLod - out.largeLod + 1, 1);
    return out;
}

// ---- rings -----------------------------------------------------------------------------------

void GlideTmuRing::Reset() {
    generation = 2;
    sourceGeneration = 0;
    // SetUpGlideTextureMemory later sets generation to 0, equal to sourceGeneration, so this
    // address is what makes the first MakeCurrent send its source.
    sourceAddress = kNoSource;
    ForgetPalettes();
}

// Two separate notes are dropped: which set the unit's palette table holds, and which set
// colorTable was built from. Each table is then rebuilt when next needed.
void GlideTmuRing::ForgetPalettes() {
    downloadedPalette = kNoPalette;
    tablePalette = kNoPalette;
}

// A step of 2 is needed because IsResident also accepts the previous generation; a step of 1 would
// leave textures beyond the cursor valid.
void GlideTmuRing::InvalidateAll() { generation += 2; }

void GlideTmuRing::Alloc(GlideTextureRecord* texture) {
    const win::GrTexInfo& info = texture->info;
    const u32 size = RoundUp8(Glide::grTexCalcMemRequired(info.smallLod, info.largeLod, info.aspectRatio, info.format));
    // With lowest 0 and highest 1000, a cursor at 900 and a size of 128 reach 1028, so the texture
    // goes to 0 in a new generation. One that would end exactly at highest wraps too.
    if (cursor + size >= highest) {
        ++generation;
        cursor = lowest;
    }
    constexpr u32 kLineMask = ~(kLineBytes - 1);
    // A texture may not straddle a kLineBytes boundary, so it moves up to the boundary, and that
    // move may itself force a wrap. One ending exactly on a boundary is moved as well, since its
    // end already counts as the next block.
    if ((cursor & kLineMask) != ((cursor + size) & kLineMask)) {
        cursor = (cursor + size) & kLineMask;
        if (cursor + size >= highest) {
            ++generation;
            cursor = lowest;
        }
    }
    texture->generation = generation;
    texture->address = cursor;
    texture->stamp = gGlideTextureStamp;
    cursor += size;
}

bool GlideTmuRing::IsResident(const GlideTextureRecord& texture) const {
    if (texture.stamp != gGlideTextureStamp) return false;
    if (texture.generation == generation) return true;
    // After a wrap, older textures survive until the cursor reaches them. At generation 5 with the
    // cursor at 4096, a generation 4 texture at 8192 is intact, while one at 1024 has been passed
    // over.
    return texture.generation == generation - 1 && texture.address >= cursor;
}

bool GlideTmuRing::MakeCurrent(GlideTextureRecord* texture, const GFXPalette* palette) {
    if (!IsResident(*texture)) return false;
    // The unit holds one palette table for its paletted texels. A bitmap of
    // the first set (-1) needs that set's table as much as a window's bitmap
    // needs its own: left to whatever went down last (a window's palette,
    // the colours of the lake before its light level), the lake would be
    // drawn in those. The table is looked at before the source: the same
    // texture may be drawn again after another palette went down. A texture
    // built for its download (a terrain square of the lake seen from above)
    // no longer has its bitmap but needs its table as much.
    const i32 paletteIndex = texture->texelPalette;
    // downloadedPalette is a set id and does not say which palette it came from. A new palette
    // that reuses the same ids is noticed because Surface::SetPalette calls ForgetPalettes.
    if (paletteIndex != kGlideNoPalette && paletteIndex != downloadedPalette && palette != nullptr) {
        const GFXPaletteSet* set = MatchSet(palette, paletteIndex);
        u32 table[256];
        for (i32 i = 0; i < 256; ++i) {
            const GFXPaletteEntry& c = set->colors[i];
            table[i] = (u32{c.red} << 16) | (u32{c.green} << 8) | c.blue;
        }
        Glide::grTexDownloadTable(unit, win::GR_TEXTABLE_PALETTE, table);
        downloadedPalette = paletteIndex;
        ++gRenderStats.paletteDownloads;
    }
    // The address alone would not do: after a wrap, a different texture can sit at the same place.
    if (texture->generation == sourceGeneration && texture->address == sourceAddress) return true;
    win::GrTexInfo info = texture->info;
    Glide::grTexSource(unit, texture->address, win::GR_MIPMAPLEVELMASK_BOTH, &info);
    sourceGeneration = texture->generation;
    sourceAddress = texture->address;
    return true;
}

u8* GlideScratch() { return gScratch.get(); }

void SetUpGlideTextureMemory(i32 units, i32 option) {
    for (GlideTmuRing& ring : gGlideTmus) ring.Reset();
    // Generations start again from 0 below, so an old record could match by number; the new stamp
    // is what marks it as lost.
    ++gGlideTextureStamp;
    gGlideUnitCount = std::clamp(units, 0, kGlideMaxUnits);
    gGlideTextureOption = option;
    if (gScratch == nullptr) gScratch = std::make_unique<u8[]>(kGlideScratchBytes);
    for (i32 i = 0; i < gGlideUnitCount; ++i) {
        GlideTmuRing& ring = gGlideTmus[i];
        ring.unit = i;
        ring.generation = 0;
        // The lower bound is rounded up and the upper one down to multiples of 8. As Alloc also
        // rounds sizes to 8, addresses stay aligned throughout.
        ring.lowest = RoundUp8(Glide::grTexMinAddress(i));
        ring.highest = Glide::grTexMaxAddress(i) & ~7u;
        ring.cursor = ring.lowest;
    }
}

void InvalidateGlideTextures() {
    for (i32 i = 0; i < gGlideUnitCount; ++i) gGlideTmus[i].InvalidateAll();
}

// ---- downloads ---------------------------------------------------------------------------------

bool GlideDownloadPaletted(GlideTmuRing& ring, GlideTextureRecord* texture, const GFXBitmap* bitmap,
                           const GFXPalette* palette) {
    GlideLevels levels;
    if (gScratch == nullptr || !BitmapLevels(bitmap, &levels)) return false;
    // A false up to this point leaves ring and record untouched, because nothing is allocated
    // until PlaceAndSend.
    if (WriteLevels(bitmap, levels, nullptr, gScratch.get(), kGlideScratchBytes) == 0) return false;
    return PlaceAndSend(ring, texture, levels, win::GR_TEXFMT_P_8, bitmap, gScratch.get(), palette);
}

bool GlideDownloadConverted(GlideTmuRing& ring, GlideTextureRecord* texture, const GFXBitmap* bitmap,
                            const GFXPalette* palette) {
    GlideLevels levels;
    if (gScratch == nullptr || !BitmapLevels(bitmap, &levels)) return false;
    // The table is kept between downloads and rebuilt when the bitmap uses another set than the
    // last one converted.
    if (bitmap->paletteIndex != ring.tablePalette && palette != nullptr) {
        const GFXPaletteSet* set = MatchSet(palette, bitmap->paletteIndex);
        for (u32 i = 0; i < 256; ++i) {
            // Alpha is rounded to a byte: 0.5 gives 128, so index 5 becomes 0x8005. A set without
            // alpha values is fully opaque.
            const i32 alpha = set->alpha != nullptr ? std::clamp(static_cast<i32>(set->alpha[i] * 255.0f + 0.5f), 0, 255)
                                                    : 255;
            ring.colorTable[i] = (static_cast<u32>(alpha) << 8) | i;
        }
        ring.tablePalette = bitmap->paletteIndex;
    }
    if (WriteLevels(bitmap, levels, ring.colorTable, gScratch.get(), kGlideScratchBytes) == 0) return false;
    // These texels still carry palette indices beside their alpha, so the palette goes along for
    // MakeCurrent to load the matching table.
    return PlaceAndSend(ring, texture, levels, win::GR_TEXFMT_AP_88, bitmap, gScratch.get(), palette);
}

bool GlideDownloadLightMap(GlideTmuRing& ring, GlideTextureRecord* texture, const LightMapRecord* lightMap) {
    if (lightMap == nullptr || lightMap->width == 0 || lightMap->height == 0) return false;
    const GlideLevels levels = GlideTextureInfo(lightMap->width, lightMap->height, 1);
    if (!Downloadable(levels)) return false;
    u32 tw = 0;
    u32 th = 0;
    LevelSize(levels.largeLod, levels.aspect, &tw, &th);
    u8* texels = GFXAllocScratch(tw * th * 2);
    if (texels == nullptr) return false;
    const u16* samples = lightMap->Samples();
    for (u32 y = 0; y < th; ++y) {
        for (u32 x = 0; x < tw; ++x) {
            // Two row lengths are in play: samples are stepped by the light map's width, texels by
            // the texture's.
            const u16 sample = (y < lightMap->height && x < lightMap->width) ? samples[y * lightMap->width + x] : 0;
            std::memcpy(texels + 2 * (y * tw + x), &sample, 2);
        }
    }
    // With no source bitmap the record is marked kGlideNoPalette, so drawing a light map leaves
    // the unit's palette table alone.
    return PlaceAndSend(ring, texture, levels, win::GR_TEXFMT_ARGB_4444, nullptr, texels, nullptr);
}

// ---- the cache -----------------------------------------------------------------------------------

GlideTextureCache::GlideTextureCache(i32 entryCountIn, i32 bucketCountIn) : RecencyList(entryCountIn, bucketCountIn) {}

GlideTextureCache::~GlideTextureCache() { Destroy(); }

GlideTextureCacheEntry* GlideTextureCache::Recycle() {
    GlideTextureCacheEntry* e = RecencyList::Recycle();
    if (e == nullptr) return nullptr;
    // The light map is freed before the entry is overwritten, since the entry holds the pointer to
    // it.
    GFXFreeLightMap(e->lightMap);
    GlideTextureCacheEntry* const next = e->next;
    GlideTextureCacheEntry* const previous = e->previous;
    *e = GlideTextureCacheEntry{};
    // The two links are carried across the reset so that the entry keeps its place in the list.
    e->next = next;
    e->previous = previous;
    return e;
}

void GlideTextureCache::Flush() {
    EmptyBuckets([](GlideTextureCacheEntry& e) {
        GFXFreeLightMap(e.lightMap);
        // The entries outlive the flush, and Recycle frees whatever light map it finds, so a
        // pointer left here would be freed twice.
        e.lightMap = nullptr;
    });
    current = nullptr;
}

void GlideTextureCache::Destroy() {
    // Flush comes before Release because the light maps are reached through the entries.
    Flush();
    Release();
}
