// The software texture cache: generations of the arena and their wrap,
// recycling of entries, light-map classes, the noise table, and the lit
// texels that the builds produce.
#include "gfx/software/texcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/software/spanstate.h"

namespace {

// A palette with shade-bit count 4 (16 rows) whose shade tables make every
// output byte tell its row and its source texel: set 0 gives
// (row << 4) | (texel & 15); set 1 (id 7) gives the complement of that.
struct ShadePalette {
    GFXPalette palette;
    std::vector<u8> tables[2];

    ShadePalette() {
        palette.shadeShift = 4;
        palette.shadeLevels = 16;
        palette.setCount = 2;
        for (int t = 0; t < 2; ++t) {
            tables[t].resize(16 * 256);
            for (int row = 0; row < 16; ++row) {
                for (int s = 0; s < 256; ++s) {
                    const u8 v = static_cast<u8>((row << 4) | (s & 15));
                    tables[t][row * 256 + s] = t == 0 ? v : static_cast<u8>(~v);
                }
            }
            palette.sets[t].shadeTable = tables[t].data();
        }
        palette.sets[0].id = 0;
        palette.sets[1].id = 7;
    }
};

// An 8-bit bitmap with `levels` detail levels (each half the size of the one
// before, rows of width >> level bytes), texel (level, x, y) from the function.
struct TestBitmap {
    std::vector<u8> storage;
    GFXBitmap bitmap{};

    TestBitmap(i32 width, i32 height, i32 levels, const std::function<u8(i32, i32, i32)>& texel) {
        size_t total = 0;
        for (i32 l = 0; l < levels; ++l) total += static_cast<size_t>(width >> l) * static_cast<size_t>(height >> l);
        storage.resize(total);
        bitmap.serial = GFXBitmap::NextSerial();
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = width;
        bitmap.depth = 8;
        bitmap.imageSize = static_cast<u32>(width * height);
        bitmap.buffer = storage.data();
        bitmap.pixels = storage.data();
        bitmap.paletteIndex = -1;
        bitmap.detailLevelCount = levels;
        size_t at = 0;
        for (i32 l = 0; l < levels; ++l) {
            bitmap.detailLevels[l] = storage.data() + at;
            for (i32 y = 0; y < (height >> l); ++y) {
                for (i32 x = 0; x < (width >> l); ++x) {
                    storage[at + static_cast<size_t>(y * (width >> l) + x)] = texel(l, x, y);
                }
            }
            at += static_cast<size_t>(width >> l) * static_cast<size_t>(height >> l);
        }
    }
};

u8 Pattern(i32 level, i32 x, i32 y) { return static_cast<u8>((level * 5 + x + 3 * y) & 15); }

// A light map from the pool with the given light levels (row by row).
LightMapRecord* MakeLightMap(LightMapPool& pool, u8 columns, u8 rows, u8 ox, u8 oy, const std::vector<u8>& levels) {
    LightMapRecord* map = pool.Alloc(columns * rows);
    if (map == nullptr) return nullptr;
    map->width = columns;
    map->height = rows;
    map->x = ox;
    map->y = oy;
    for (size_t i = 0; i < levels.size(); ++i) map->Samples()[i] = static_cast<u16>(levels[i] << 12);
    return map;
}

LightMapRecord* FullLight(LightMapPool& pool, u8 columns, u8 rows) {
    return MakeLightMap(pool, columns, rows, 0, 0, std::vector<u8>(static_cast<size_t>(columns) * rows, 15));
}

// The published texels, row by row.
std::vector<std::vector<u8>> Rows(const SoftwareCacheTexture& t) {
    std::vector<std::vector<u8>> rows;
    for (i32 y = 0; y < t.height; ++y) {
        const u8* row = t.texels + y * t.rowBytes;
        rows.emplace_back(row, row + t.width);
    }
    return rows;
}

class TexCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCacheNoise();
        SetCacheNoiseSeed(0);
    }
    void TearDown() override {
        ClearCacheNoise();
        SetCacheNoiseSeed(0);
    }

    LightMapPool pool;
    ShadePalette shade;
};

// ---------------------------------------------------------------------------

TEST(PowerOfTwoShift, CountsTrailingZerosAndGivesZeroForZero) {
    const struct {
        u32 n;
        u32 shift;
    } cases[] = {{0, 0}, {1, 0}, {3, 0}, {2, 1}, {12, 2}, {256, 8}, {0x80000000u, 31}};
    for (const auto& c : cases) EXPECT_EQ(PowerOfTwoShift(c.n), c.shift) << c.n;
}

TEST(R250, FollowsItsShiftRegisterRecurrenceAndRepeatsFromTheSeed) {
    R250 a;
    a.Seed(33655);
    std::vector<u32> out;
    for (int i = 0; i < 2000; ++i) out.push_back(a.Next());
    for (size_t n = 250; n < out.size(); ++n) ASSERT_EQ(out[n], out[n - 250] ^ out[n - 147]) << n;

    R250 b;
    b.Seed(33655);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(b.Next(), out[static_cast<size_t>(i)]);

    R250 c;
    c.Seed(1);
    int same = 0;
    for (int i = 0; i < 300; ++i) same += c.Next() == out[static_cast<size_t>(i)];
    EXPECT_LT(same, 5);
}

TEST_F(TexCacheTest, NoiseTableHoldsThirdsOfZeroAndPlusMinusAmplitude) {
    BuildCacheNoise(0.5f);
    const std::vector<i32> half(std::begin(gCacheNoise.offsets), std::end(gCacheNoise.offsets));
    int zero = 0, up = 0, down = 0;
    for (i32 v : half) {
        ASSERT_TRUE(v == 0 || v == 2048 || v == -2048) << v;
        zero += v == 0;
        up += v == 2048;
        down += v == -2048;
    }
    for (int count : {zero, up, down}) {
        EXPECT_GT(count, 2047 / 4);
        EXPECT_LT(count, 2047 * 5 / 12);
    }

    // The same generator every time: another amplitude only scales the table
    // (truncated toward zero).
    BuildCacheNoise(0.3f);
    for (size_t i = 0; i < half.size(); ++i) ASSERT_EQ(gCacheNoise.offsets[i], half[i] / 2048 * 1228) << i;
    BuildCacheNoise(0.5f);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), std::begin(gCacheNoise.offsets)));

    ClearCacheNoise();
    EXPECT_TRUE(
        std::all_of(std::begin(gCacheNoise.offsets), std::end(gCacheNoise.offsets), [](i32 v) { return v == 0; }));
}

// ---------------------------------------------------------------------------
// Light-map pool

TEST(LightMapPool, TakesTheFirstClassThatHoldsTheSamples) {
    LightMapPool pool;
    const struct {
        i32 samples;
        int sizeClass;  // -1: no block
    } cases[] = {
        {0, 0},     {1, 0},     {32, 0},    {33, 1},    {80, 1},     {81, 2},       {200, 2},      {201, 3},
        {400, 3},   {401, 4},   {1100, 4},  {1101, 5},  {5300, 5},   {5301, 6},     {22000, 6},    {22001, -1},
        {INT_MAX, -1},
    };
    for (const auto& c : cases) {
        LightMapRecord* block = pool.Alloc(c.samples);
        if (c.sizeClass < 0) {
            EXPECT_EQ(block, nullptr) << c.samples;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.samples;
        EXPECT_EQ(block->sizeClass, c.sizeClass) << c.samples;
        // The whole class's samples are usable.
        const u32 capacity = LightMapPool::kClassSamples[c.sizeClass];
        std::fill(block->Samples(), block->Samples() + capacity, u16{0xF000});
        pool.Free(block);
    }
}

TEST(LightMapPool, GrowsTwentyBlocksAtATimeAndReusesFreedBlocks) {
    LightMapPool pool;
    const GFXRenderStats before = gRenderStats;
    std::vector<LightMapRecord*> blocks;
    for (int i = 0; i < 21; ++i) blocks.push_back(pool.Alloc(80));
    EXPECT_EQ(pool.Class(1).blocksMade, 40u);
    EXPECT_EQ(pool.Class(1).blocksFree, 19u);
    EXPECT_EQ(pool.Class(0).blocksMade, 0u);
    EXPECT_EQ(gRenderStats.lightMapBlocksMade - before.lightMapBlocksMade, 40u);
    EXPECT_EQ(gRenderStats.lightMapBlocksInUse - before.lightMapBlocksInUse, 21u);
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());

    LightMapRecord* freed = blocks[7];
    pool.Free(freed);
    EXPECT_EQ(pool.Class(1).blocksFree, 20u);
    EXPECT_EQ(pool.Alloc(50), freed);

    pool.Release();
    EXPECT_EQ(pool.Class(1).blocksMade, 0u);
    EXPECT_EQ(gRenderStats.lightMapBlocksInUse, before.lightMapBlocksInUse);
}

// A light map registered under several keys comes back from each when its
// surface's cache goes; the pool takes it back once, so it is never handed
// out twice.
TEST_F(TexCacheTest, ALightMapUnderSeveralKeysGoesBackToThePoolOnce) {
    TestBitmap source(16, 16, 1, Pattern);
    LightMapRecord* shared = FullLight(pool, 2, 2);
    {
        SurfaceCache cache(8, 4, 4096, &pool);
        cache.RegisterTexture(1, 100, 16, 16, 0, 0, 4, shared, &source.bitmap, 0);
        cache.RegisterTexture(2, 100, 16, 16, 0, 0, 4, shared, &source.bitmap, 0);
        cache.RegisterCallbackTexture(3, 100, nullptr, 16, 16, 4, shared);
    }
    EXPECT_EQ(pool.Class(0).blocksFree, pool.Class(0).blocksMade);
    LightMapRecord* first = pool.Alloc(4);
    LightMapRecord* second = pool.Alloc(4);
    EXPECT_EQ(first, shared);
    EXPECT_NE(second, shared);
    // Freed twice by hand, too.
    pool.Free(first);
    pool.Free(first);
    pool.Free(second);
    EXPECT_EQ(pool.Class(0).blocksFree, pool.Class(0).blocksMade);
}

// ---------------------------------------------------------------------------
// Generations

class TexCacheWrapTest : public TexCacheTest, public ::testing::WithParamInterface<u32> {};

// Four 16 x 16 textures fill a 1024-byte arena; the fifth wraps it.
TEST_P(TexCacheWrapTest, WrapAdvancesTheGenerationAndKeepsTexelsAboveTheCursor) {
    SurfaceCache cache(8, 4, 1024, &pool);
    cache.generation = GetParam();
    const u32 g = GetParam();
    TestBitmap source(16, 16, 1, Pattern);
    SurfaceCacheEntry* e[6];
    const u32 builtBefore = gRenderStats.litTexturesBuilt;
    for (u32 k = 0; k < 5; ++k) {
        cache.RegisterTexture(k, 100, 16, 16, 0, 0, 4, FullLight(pool, 2, 2), &source.bitmap, 0);
        e[k] = cache.Current();
        ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    }
    EXPECT_EQ(gRenderStats.litTexturesBuilt - builtBefore, 5u);
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(e[k]->texels, cache.arenaStart + 256 * k);
        EXPECT_EQ(e[k]->generation, g);
    }
    EXPECT_EQ(e[4]->texels, cache.arenaStart);
    EXPECT_EQ(cache.generation, g + 1);
    EXPECT_EQ(cache.cursor, cache.arenaStart + 256);

    // e0 was overwritten; e1 (at the cursor), e2 and e3 are still there.
    EXPECT_FALSE(cache.IsResident(*e[0]));
    EXPECT_TRUE(cache.IsResident(*e[1]));
    EXPECT_TRUE(cache.IsResident(*e[2]));
    EXPECT_TRUE(cache.IsResident(*e[3]));

    // Using e1 builds nothing; using e0 places and builds it again, which
    // overwrites e1.
    u32 built = gRenderStats.litTexturesBuilt;
    ASSERT_TRUE(cache.Find(1, 100));
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built);
    ASSERT_TRUE(cache.Find(0, 100));
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built + 1);
    EXPECT_EQ(e[0]->texels, cache.arenaStart + 256);
    EXPECT_EQ(e[0]->generation, g + 1);
    EXPECT_FALSE(cache.IsResident(*e[1]));
    EXPECT_TRUE(cache.IsResident(*e[3]));

    // Two more wraps: e3 is two generations old wherever it lies.
    for (int i = 0; i < 8 && cache.generation != g + 3; ++i) ASSERT_NE(cache.AllocRaw(256), nullptr);
    EXPECT_EQ(cache.generation, g + 3);
    EXPECT_FALSE(cache.IsResident(*e[3]));
    built = gRenderStats.litTexturesBuilt;
    ASSERT_TRUE(cache.Find(3, 100));
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built + 1);
    EXPECT_EQ(e[3]->generation, g + 3);
}

INSTANTIATE_TEST_SUITE_P(StartGenerations, TexCacheWrapTest, ::testing::Values(0u, 0xFFFFFFFEu, 0xFFFFFFFFu));

TEST_F(TexCacheTest, AllocRawAlignsToFourAndRefusesMoreThanTheArena) {
    SurfaceCache cache(4, 4, 1024, &pool);
    u8* a = cache.AllocRaw(3);
    u8* b = cache.AllocRaw(10);
    EXPECT_EQ(a, cache.arenaStart);
    EXPECT_EQ(b, cache.arenaStart + 4);
    EXPECT_EQ(cache.AllocRaw(1025), nullptr);
    EXPECT_EQ(cache.cursor, cache.arenaStart + 14);
    EXPECT_EQ(cache.generation, 0u);
    EXPECT_EQ(cache.AllocRaw(1024), cache.arenaStart);
    EXPECT_EQ(cache.generation, 1u);
}

// A placement larger than the arena is refused: nothing is published and the
// arena is left alone.
TEST_F(TexCacheTest, TextureLargerThanTheArenaIsNotMadeResident) {
    SurfaceCache cache(4, 4, 1024, &pool);
    TestBitmap big(64, 64, 2, Pattern);
    TestBitmap small(16, 16, 1, Pattern);
    cache.RegisterTexture(1, 1, 16, 16, 0, 0, 4, FullLight(pool, 2, 2), &small.bitmap, 0);
    const SoftwareCacheTexture* published = cache.MakeResident(&shade.palette);
    ASSERT_NE(published, nullptr);
    const SoftwareCacheTexture before = *published;
    u8* const cursor = cache.cursor;

    cache.RegisterTexture(2, 2, 64, 64, 0, 0, 6, FullLight(pool, 2, 2), &big.bitmap, 0);
    EXPECT_EQ(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(cache.cursor, cursor);
    EXPECT_EQ(cache.generation, 0u);
    EXPECT_EQ(cache.texture.texels, before.texels);
    EXPECT_EQ(gSpanState.texels, before.texels);
    EXPECT_EQ(gSpanState.textureWidth, 16);

    // The same texture at a detail level that fits is drawn.
    EXPECT_EQ(cache.SetDetailLevel(1), 1);
    const SoftwareCacheTexture* half = cache.MakeResident(&shade.palette);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width, 32);
}

// ---------------------------------------------------------------------------
// Recycling and look-up

TEST_F(TexCacheTest, RegistrationRecyclesTheLeastRecentlyFoundEntry) {
    SurfaceCache cache(SurfaceCache::kEntries, SurfaceCache::kBuckets, 4096, &pool);
    const u32 usable = SurfaceCache::kEntries - 2;
    for (u32 k = 0; k < usable; ++k) cache.RegisterTexture(k, 0x12345, 4, 4, 0, 0, 0, nullptr, nullptr, 0);
    ASSERT_TRUE(cache.Find(0, 0x12345));
    ASSERT_TRUE(cache.Find(5, 0x12345));
    cache.RegisterTexture(9000, 1, 4, 4, 0, 0, 0, nullptr, nullptr, 0);
    cache.RegisterTexture(9001, 1, 4, 4, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_FALSE(cache.Find(1, 0x12345));
    EXPECT_FALSE(cache.Find(2, 0x12345));
    for (u32 k : {0u, 3u, 4u, 5u, usable - 1}) EXPECT_TRUE(cache.Find(k, 0x12345)) << k;
    EXPECT_TRUE(cache.Find(9000, 1));
    EXPECT_TRUE(cache.Find(9001, 1));
}

TEST_F(TexCacheTest, RecyclingReturnsTheLightMapAndUnhooksFromASharedBucket) {
    SurfaceCache cache(5, 4, 1024, &pool);  // three usable entries
    // (1, 2), (2, 1) and (3, 0) share one bucket (same key0 ^ key1).
    cache.RegisterTexture(1, 2, 4, 4, 0, 0, 0, MakeLightMap(pool, 2, 2, 0, 0, {1, 2, 3, 4}), nullptr, 0);
    cache.RegisterTexture(2, 1, 4, 4, 0, 0, 0, MakeLightMap(pool, 2, 2, 0, 0, {1, 2, 3, 4}), nullptr, 0);
    cache.RegisterTexture(3, 0, 4, 4, 0, 0, 0, MakeLightMap(pool, 2, 2, 0, 0, {1, 2, 3, 4}), nullptr, 0);
    EXPECT_EQ(pool.Class(0).blocksFree, 17u);
    ASSERT_TRUE(cache.Find(1, 2));
    ASSERT_TRUE(cache.Find(3, 0));

    // (2, 1) is in the middle of its chain and the least recent.
    cache.RegisterTexture(7, 7, 4, 4, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(pool.Class(0).blocksFree, 18u);
    EXPECT_FALSE(cache.Find(2, 1));
    EXPECT_TRUE(cache.Find(1, 2));
    EXPECT_TRUE(cache.Find(3, 0));
    EXPECT_TRUE(cache.Find(7, 7));
    EXPECT_EQ(cache.GetLightMap(), nullptr);
    ASSERT_TRUE(cache.Find(3, 0));
    ASSERT_NE(cache.GetLightMap(), nullptr);
    EXPECT_EQ(cache.GetLightMap()->Samples()[3], 4 << 12);
}

TEST_F(TexCacheTest, FlushReturnsEveryLightMapAndForgetsEveryKey) {
    SurfaceCache cache(6, 4, 1024, &pool);
    for (u32 k = 0; k < 4; ++k) cache.RegisterTexture(k, 0, 4, 4, 0, 0, 0, FullLight(pool, 2, 2), nullptr, 0);
    EXPECT_EQ(pool.Class(0).blocksFree, 16u);
    cache.Flush();
    EXPECT_EQ(pool.Class(0).blocksFree, 20u);
    for (u32 k = 0; k < 4; ++k) EXPECT_FALSE(cache.Find(k, 0));

    // The entries go on being recycled in their old order.
    for (u32 k = 10; k < 16; ++k) cache.RegisterTexture(k, 0, 4, 4, 0, 0, 0, FullLight(pool, 2, 2), nullptr, 0);
    EXPECT_FALSE(cache.Find(10, 0));
    EXPECT_FALSE(cache.Find(11, 0));
    for (u32 k = 12; k < 16; ++k) EXPECT_TRUE(cache.Find(k, 0));
    EXPECT_EQ(pool.Class(0).blocksFree, 16u);
}

TEST_F(TexCacheTest, SetLightMapReturnsTheOldBlockAndLowersTheDetailLevel) {
    SurfaceCache cache(4, 4, 4096, &pool);
    TestBitmap source(16, 16, 3, Pattern);
    LightMapRecord* first = FullLight(pool, 2, 2);
    cache.RegisterTexture(1, 1, 16, 16, 0, 0, 4, first, &source.bitmap, 2);
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(cache.Current()->width, 4);
    const u32 freeBefore = pool.Class(0).blocksFree;

    cache.SetLightMap(first);  // the same block: kept
    EXPECT_EQ(pool.Class(0).blocksFree, freeBefore);

    LightMapRecord* second = MakeLightMap(pool, 3, 3, 0, 0, std::vector<u8>(9, 3));
    cache.SetLightMap(1, second);
    EXPECT_EQ(pool.Class(0).blocksFree, freeBefore);  // one back, one taken
    EXPECT_EQ(cache.GetLightMap(), second);
    EXPECT_EQ(cache.Current()->detailLevel, 1);
    const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 8);
    // Level 3 everywhere the 3 x 3 grid reaches (cells of one texel at
    // level 1).
    for (i32 y = 0; y < 2; ++y) {
        for (i32 x = 0; x < 2; ++x) EXPECT_EQ(t->texels[y * t->rowBytes + x] >> 4, 3) << x << "," << y;
    }
}

TEST_F(TexCacheTest, SetDetailLevelIsHeldToTheShiftAndTheBitmapsLevels) {
    TestBitmap source(16, 16, 2, Pattern);
    const struct {
        i32 shift;
        i32 asked;
        i32 answered;
        i32 level;
        i32 width;
    } cases[] = {
        {4, 1, 1, 1, 8},
        {4, 5, 4, 1, 8},   // past the bitmap's levels: its last one
        {0, 1, 0, 0, 16},  // held to the light shift
        {4, 0, 0, 0, 16},  // unchanged
    };
    for (const auto& c : cases) {
        SurfaceCache cache(4, 4, 4096, &pool);
        cache.RegisterTexture(1, 1, 16, 16, 0, 0, c.shift, nullptr, &source.bitmap, 0);
        ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
        const u32 generation = cache.Current()->generation;
        EXPECT_EQ(cache.SetDetailLevel(c.asked), c.answered) << c.asked;
        EXPECT_EQ(cache.Current()->detailLevel, c.level) << c.asked;
        EXPECT_EQ(cache.IsResident(*cache.Current()), c.level == 0) << c.asked;
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.width) << c.asked;
        EXPECT_EQ(cache.Current()->generation, generation);
        // The texels come from the level's own image.
        EXPECT_EQ(t->texels[t->rowBytes + 1] & 15, Pattern(c.level, 1, 1)) << c.asked;
    }
}

// ---------------------------------------------------------------------------
// Lit texels

TEST_F(TexCacheTest, BuildChoiceAndFullLightGiveShadeRowFifteen) {
    TestBitmap source(16, 16, 1, Pattern);
    const struct {
        const char* name;
        i32 width, height, x, y;
        u8 columns, rows, ox, oy;
        SurfaceCacheBuild build;
    } cases[] = {
        {"aligned", 16, 16, 0, 0, 5, 5, 0, 0, BuildLitTextureFast},
        {"offset", 16, 16, 1, 0, 5, 5, 0, 0, BuildLitTexture},
        {"light origin", 16, 16, 0, 0, 5, 5, 0, 1, BuildLitTexture},
        {"narrower", 8, 16, 0, 0, 3, 5, 0, 0, BuildLitTexture},
        {"grid too small", 16, 16, 0, 0, 4, 5, 0, 0, BuildLitTexture},
    };
    for (const auto& c : cases) {
        SurfaceCache cache(4, 4, 4096, &pool);
        std::vector<u8> levels(static_cast<size_t>(c.columns) * c.rows, 15);
        LightMapRecord* map = MakeLightMap(pool, c.columns, c.rows, c.ox, c.oy, levels);
        cache.RegisterTexture(1, 2, c.width, c.height, c.x, c.y, 2, map, &source.bitmap, 0);
        EXPECT_EQ(cache.Current()->build, c.build) << c.name;
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        ASSERT_NE(t, nullptr) << c.name;
        // Rows and columns the light grid reaches are lit at level 15.
        const i32 lit = std::min(c.width, (c.columns - 1) << 2) - c.ox;
        for (i32 y = 0; y < std::min(c.height, (c.rows - 1) << 2) - c.oy; ++y) {
            for (i32 x = 0; x < lit; ++x) {
                const u8 v = t->texels[y * t->rowBytes + x];
                ASSERT_EQ(v >> 4, 15) << c.name << " " << x << "," << y;
                ASSERT_EQ(v & 15, Pattern(0, (x + c.x) & 15, (y + c.y) & 15)) << c.name;
            }
        }
    }
}

// Worked by hand: a 3 x 2 light grid, cells of 2 texels, over a 4 x 2
// source whose texel is 4y + x.
TEST_F(TexCacheTest, BilinearLightMatchesHandWorkedCells) {
    TestBitmap source(4, 2, 1, [](i32, i32 x, i32 y) { return static_cast<u8>(4 * y + x); });
    const std::vector<u8> levels = {0, 15, 0, 8, 15, 0};
    const struct {
        const char* name;
        i32 width, x;
        u8 ox;
        SurfaceCacheBuild build;
        std::vector<std::vector<u8>> rowsOfShade;
        i32 texelShift;  // source column = (x + texelShift) & 3
    } cases[] = {
        // Floors its steps: (0 - 0xF000) >> 1 = -0x7800.
        {"general", 4, 1, 0, BuildLitTexture, {{0, 7, 15, 7}, {4, 9, 15, 7}}, 1},
        // Nibbles repeated (level 8 = 0x8888), steps rounded toward zero:
        // -0xFFFF / 2 = -0x7FFF leaves 0x8000 (row 8).
        {"fast", 4, 0, 0, BuildLitTextureFast, {{0, 7, 15, 8}, {4, 10, 15, 8}}, 0},
        // The grid shifted one texel left: the first cell begins part-way.
        {"origin", 3, 0, 1, BuildLitTexture, {{7, 15, 7}, {9, 15, 7}}, 0},
    };
    for (const auto& c : cases) {
        SurfaceCache cache(4, 4, 1024, &pool);
        LightMapRecord* map = MakeLightMap(pool, 3, 2, c.ox, 0, levels);
        cache.RegisterTexture(1, 1, c.width, 2, c.x, 0, 1, map, &source.bitmap, 0);
        ASSERT_EQ(cache.Current()->build, c.build) << c.name;
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        ASSERT_NE(t, nullptr) << c.name;
        const auto rows = Rows(*t);
        for (i32 y = 0; y < 2; ++y) {
            for (i32 x = 0; x < c.width; ++x) {
                EXPECT_EQ(rows[y][x] >> 4, c.rowsOfShade[y][x]) << c.name << " " << x << "," << y;
                EXPECT_EQ(rows[y][x] & 15, 4 * y + ((x + c.texelShift) & 3)) << c.name << " " << x << "," << y;
            }
        }
    }
}

TEST_F(TexCacheTest, SourceTilesAndDetailLevelsAreSampled) {
    // An 8 x 8 texture cut from a 4 x 4 source at (3, 2): the source repeats.
    TestBitmap source(4, 4, 1, [](i32, i32 x, i32 y) { return static_cast<u8>(4 * y + x); });
    SurfaceCache cache(4, 4, 1024, &pool);
    cache.RegisterTexture(1, 1, 8, 8, 3, 2, 3, FullLight(pool, 2, 2), &source.bitmap, 0);
    const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 8; ++x) ASSERT_EQ(t->texels[y * t->rowBytes + x] & 15, 4 * ((y + 2) & 3) + ((x + 3) & 3));
    }

    // At level 1 the offsets and the light origin are halved (origin 3 + 1
    // rounds to 2 texels).
    TestBitmap levels(8, 8, 2, Pattern);
    LightMapRecord* map = MakeLightMap(pool, 4, 2, 3, 0, {0, 0, 15, 15, 0, 0, 15, 15});
    cache.RegisterTexture(2, 2, 8, 8, 2, 0, 2, map, &levels.bitmap, 1);
    t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width, 4);
    // The grid starts two texels left of the texture: cell 1 (levels 0 -> 15
    // over 2 texels) covers columns 0 and 1, cell 2 (15 -> 15) columns 2, 3.
    const u8 shadeRow[4] = {0, 7, 15, 15};
    for (i32 y = 0; y < 2; ++y) {
        for (i32 x = 0; x < 4; ++x) {
            const u8 v = t->texels[y * t->rowBytes + x];
            EXPECT_EQ(v >> 4, shadeRow[x]) << x << "," << y;
            EXPECT_EQ(v & 15, Pattern(1, (x + 1) & 3, y)) << x << "," << y;
        }
    }
}

TEST_F(TexCacheTest, PaletteSetIsChosenByTheBitmapsPaletteIndex) {
    TestBitmap source(4, 4, 1, Pattern);
    const struct {
        i32 paletteIndex;
        u32 setCount;
        int set;
    } cases[] = {{-1, 2, 0}, {0, 2, 0}, {7, 2, 1}, {9, 2, 0}, {7, 1, 0}};
    for (const auto& c : cases) {
        source.bitmap.paletteIndex = c.paletteIndex;
        shade.palette.setCount = c.setCount;
        SurfaceCache cache(4, 4, 1024, &pool);
        cache.RegisterTexture(1, 1, 4, 4, 0, 0, 2, FullLight(pool, 2, 2), &source.bitmap, 0);
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        ASSERT_NE(t, nullptr);
        const u8 expected = shade.tables[c.set][15 * 256 + Pattern(0, 0, 0)];
        EXPECT_EQ(t->texels[0], expected) << c.paletteIndex << " " << c.setCount;
    }
}

TEST_F(TexCacheTest, WithoutAShadeTableNothingIsBuiltOrPublished) {
    TestBitmap source(4, 4, 1, Pattern);
    SurfaceCache cache(4, 4, 1024, &pool);
    cache.RegisterTexture(1, 1, 4, 4, 0, 0, 2, FullLight(pool, 2, 2), &source.bitmap, 0);
    GFXPalette plain;  // one set without tables
    const u32 built = gRenderStats.litTexturesBuilt;
    EXPECT_EQ(cache.MakeResident(&plain), nullptr);
    EXPECT_EQ(cache.MakeResident(nullptr), nullptr);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built);
    // Still marked: the next use with a shaded palette builds it.
    const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built + 1);
    EXPECT_EQ(t->texels[0] >> 4, 15);
}

// A light map that could not be had (more than 22000 samples): the texture is
// drawn fully lit.
TEST_F(TexCacheTest, TextureWithoutALightMapIsFullyLit) {
    EXPECT_EQ(pool.Alloc(257 * 257), nullptr);
    TestBitmap source(8, 8, 1, Pattern);
    SurfaceCache cache(4, 4, 1024, &pool);
    cache.RegisterTexture(1, 1, 8, 8, 0, 0, 3, nullptr, &source.bitmap, 0);
    auto fill = [](GFXBitmap* target, u32, u32) { std::fill(target->pixels, target->pixels + 16, u8{5}); };
    cache.RegisterCallbackTexture(2, 2, fill, 4, 4, 2, nullptr);
    for (u32 key : {1u, 2u}) {
        ASSERT_TRUE(cache.Find(key, key));
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        ASSERT_NE(t, nullptr) << key;
        for (const auto& row : Rows(*t)) {
            for (u8 v : row) EXPECT_EQ(v >> 4, 15) << key;
        }
    }
}

TEST_F(TexCacheTest, PublishesTheTextureToTheRasteriser) {
    SurfaceCache cache(4, 4, 1024, &pool);
    cache.padRows = 1;
    TestBitmap source(8, 8, 1, Pattern);
    cache.RegisterTexture(1, 1, 6, 5, 0, 0, 0, nullptr, &source.bitmap, 0);
    const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowBytes, 8);
    EXPECT_EQ(gSpanState.texels, t->texels);
    EXPECT_EQ(gSpanState.textureWidth, 6);
    EXPECT_EQ(gSpanState.textureHeight, 5);
    // The next placement starts after 5 padded rows.
    EXPECT_EQ(cache.cursor, t->texels + 40);
}

// ---------------------------------------------------------------------------
// Fill-routine textures

struct FillLog {
    int calls = 0;
    u32 key0 = 0, key1 = 0;
    i32 width = 0, height = 0, stride = 0, paletteIndex = 0;
    u32 serial = 0;
};
FillLog gFillLog;

void FillTile(GFXBitmap* target, u32 key0, u32 key1) {
    ++gFillLog.calls;
    gFillLog.key0 = key0;
    gFillLog.key1 = key1;
    gFillLog.width = target->width;
    gFillLog.height = target->height;
    gFillLog.stride = target->stride;
    gFillLog.paletteIndex = target->paletteIndex;
    gFillLog.serial = target->serial;
    for (i32 y = 0; y < target->height; ++y) {
        for (i32 x = 0; x < target->width; ++x) target->pixels[y * target->stride + x] = static_cast<u8>((x ^ y) & 15);
    }
    target->paletteIndex = 7;
}

TEST_F(TexCacheTest, CallbackTextureIsFilledAtItsSizeAndRebuiltWhenTheSizeChanges) {
    gFillLog = {};
    SurfaceCache cache(4, 4, 4096, &pool);
    cache.RegisterCallbackTexture(0xB10C, 0x01002003, FillTile, 8, 8, 3, FullLight(pool, 2, 2));
    EXPECT_EQ(cache.Current()->build, BuildCallbackTexture);
    const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gFillLog.calls, 1);
    EXPECT_EQ(gFillLog.key0, 0xB10Cu);
    EXPECT_EQ(gFillLog.key1, 0x01002003u);
    EXPECT_EQ(gFillLog.width, 8);
    EXPECT_EQ(gFillLog.stride, 8);
    EXPECT_EQ(gFillLog.paletteIndex, -1);
    EXPECT_NE(gFillLog.serial, 0u);
    // The palette index the routine set chose set 1; full light is 0xFFFF.
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 8; ++x) {
            ASSERT_EQ(t->texels[y * t->rowBytes + x], shade.tables[1][15 * 256 + ((x ^ y) & 15)]);
        }
    }

    // Used again: not filled again. The same size: nothing. A new size: filled
    // again at that size.
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    cache.SetSize(8);
    ASSERT_NE(cache.MakeResident(&shade.palette), nullptr);
    EXPECT_EQ(gFillLog.calls, 1);
    cache.SetSize(16);
    t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gFillLog.calls, 2);
    EXPECT_EQ(gFillLog.width, 16);
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(t->height, 16);
    // Detail levels do not shrink fill-routine textures.
    cache.SetDetailLevel(2);
    t = cache.MakeResident(&shade.palette);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 16);
}

// ---------------------------------------------------------------------------
// Noise in builds

TEST_F(TexCacheTest, NoiseStartsFromTheTexturesNumberAndTheSeed) {
    BuildCacheNoise(0.5f);
    TestBitmap a(16, 16, 1, Pattern);
    TestBitmap b(16, 16, 1, Pattern);  // the same texels, another serial number
    auto build = [&](GFXBitmap* source) {
        SurfaceCache cache(4, 4, 1024, &pool);
        cache.RegisterTexture(1, 1, 16, 16, 1, 0, 4, FullLight(pool, 2, 2), source, 0);  // general build
        const SoftwareCacheTexture* t = cache.MakeResident(&shade.palette);
        EXPECT_NE(t, nullptr);
        return t ? Rows(*t) : std::vector<std::vector<u8>>{};
    };

    const auto a1 = build(&a.bitmap);
    EXPECT_EQ(build(&a.bitmap), a1);  // the same from build to build
    EXPECT_NE(build(&b.bitmap), a1);

    // Full light 0xF000: +2048 is held at 0xF000 (row 15), -2048 drops to
    // row 14. Texel k (row by row) takes the offset after the start position,
    // which is ((serial + seed) & 0x7FF) + 1.
    for (u32 seed : {0u, 1000u}) {
        SetCacheNoiseSeed(seed);
        const auto rows = build(&a.bitmap);
        u32 position = ((a.bitmap.serial + seed) & 0x7FF) + 1;
        if (position == 2047) position = 0;
        for (i32 k = 0; k < 256; ++k) {
            position = position >= 2046 ? 0 : position + 1;
            const int expected = gCacheNoise.offsets[position] < 0 ? 14 : 15;
            ASSERT_EQ(rows[k / 16][k % 16] >> 4, expected) << "seed " << seed << " texel " << k;
        }
    }

    // With the noise off both sources give the same image.
    ClearCacheNoise();
    SetCacheNoiseSeed(0);
    EXPECT_EQ(build(&a.bitmap), build(&b.bitmap));
}

}  // namespace
