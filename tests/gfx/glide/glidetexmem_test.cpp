// Glide texture memory over the stand-in board: level codes, ring placement
// with wraps and 2 MB lines, residency, making textures current with their
// palettes, the texels that land in the unit's memory, and the texture cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/glide/glideloader.h"
#include "gfx/glide/glidetexmem.h"
#include "gfx/rastertable.h"
#include "gfx/renderstats.h"
#include "platform/glide/glide_layer.h"

namespace {

using win::GrTexInfo;

TEST(GlideTextureInfoTest, CodesFollowTheSizesAndTheLevelLimit) {
    struct Case {
        i32 width, height, levels;
        bool allLevels;
        i32 limit;
        i32 large, small, aspect, skip;
    };
    const Case cases[] = {
        {256, 256, 1, false, 9, 0, 0, 3, 0},
        {64, 256, 1, false, 9, 0, 0, 5, 0},
        {256, 64, 9, false, 9, 0, 6, 1, 0},    // down to 4 x 1
        {32, 32, 6, false, 9, 3, 8, 3, 0},
        {256, 256, 9, false, 8, 1, 8, 3, 1},   // the largest level skipped
        {256, 256, 1, false, 8, 0, 0, 3, 0},   // its only level is kept
        {256, 256, 1, true, 8, 1, 1, 3, 1},    // unless all levels are insisted on
        {32, 32, 6, false, 4, 5, 8, 3, 2},
        {32, 4, 9, false, 2, 5, 5, 0, 2},      // held so that one level of the short side remains
        {100, 100, 1, false, 9, 2, 2, 3, 0},   // counted by bit length
    };
    for (const Case& c : cases) {
        gGlideLevelLimit = c.limit;
        const GlideLevels levels = GlideTextureInfo(c.width, c.height, c.levels, c.allLevels);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " limit " +
                                 std::to_string(c.limit);
        EXPECT_EQ(levels.largeLod, c.large) << what;
        EXPECT_EQ(levels.smallLod, c.small) << what;
        EXPECT_EQ(levels.aspect, c.aspect) << what;
        EXPECT_EQ(levels.skip, c.skip) << what;
    }
    gGlideLevelLimit = 9;
}

// A board whose unit 0 has the given addresses; the library loaded and
// initialised and texture memory set up for one unit.
class GlideTexMemTest : public ::testing::Test {
protected:
    void SetUp() override { Board(0, (2u << 20) - 8, 2); }
    void TearDown() override {
        UnloadGlide();
        win::layer::RemoveGlide();
    }

    void Board(u32 minAddress, u32 maxAddress, u32 megabytes) {
        win::layer::GlideScenario scenario = win::layer::DefaultGlideScenario();
        scenario.boards[0].units = {win::layer::GlideTexelUnit(megabytes)};
        scenario.boards[0].units[0].minAddress = minAddress;
        scenario.boards[0].units[0].maxAddress = maxAddress;
        win::layer::ApplyGlideScenario(scenario);
        ASSERT_TRUE(LoadGlide());
        win::grGlideInit();
        SetUpGlideTextureMemory(1, 0);
        win::layer::ClearRecordedGlideCalls();
    }

    // A 256 x 256 single-level paletted texture: 65536 bytes.
    static GlideTextureRecord Big() {
        GlideTextureRecord texture;
        texture.info = GrTexInfo{win::GR_LOD_256, win::GR_LOD_256, win::GR_ASPECT_1x1, win::GR_TEXFMT_P_8, nullptr};
        return texture;
    }

    GlideTmuRing& ring = gGlideTmus[0];
};

TEST_F(GlideTexMemTest, SetUpAlignsTheUnitsAddresses) {
    Board(13, 0x3FFFFF, 4);
    EXPECT_EQ(gGlideUnitCount, 1);
    EXPECT_EQ(ring.unit, 0);
    EXPECT_EQ(ring.generation, 0u);
    EXPECT_EQ(ring.lowest, 16u);
    EXPECT_EQ(ring.highest, 0x3FFFF8u);
    EXPECT_EQ(ring.cursor, 16u);
    EXPECT_EQ(gGlideTmus[1].generation, 2u);  // not present: only reset
    const u32 stamp = gGlideTextureStamp;
    SetUpGlideTextureMemory(7, 0);
    EXPECT_EQ(gGlideUnitCount, 3);
    EXPECT_EQ(gGlideTextureStamp, stamp + 1);
    EXPECT_NE(GlideScratch(), nullptr);
}

TEST_F(GlideTexMemTest, AllocWrapsToTheLowestAddressInANewGeneration) {
    Board(0, 3 * 65536, 2);
    GlideTextureRecord t[4] = {Big(), Big(), Big(), Big()};
    for (GlideTextureRecord& texture : t) ring.Alloc(&texture);
    EXPECT_EQ(t[0].address, 0u);
    EXPECT_EQ(t[1].address, 65536u);
    EXPECT_EQ(t[2].address, 0u);  // 131072 + 65536 reaches the highest address
    EXPECT_EQ(t[2].generation, 1u);
    EXPECT_EQ(t[3].address, 65536u);
    EXPECT_EQ(t[3].stamp, gGlideTextureStamp);
    EXPECT_EQ(ring.cursor, 131072u);
    EXPECT_EQ(ring.generation, 1u);
}

TEST_F(GlideTexMemTest, TexturesStartAtA2MegabyteLineRatherThanStraddleIt) {
    Board(0x1F8000, 0x3FFFF8, 4);
    GlideTextureRecord a = Big();
    ring.Alloc(&a);
    EXPECT_EQ(a.address, 0x200000u);
    EXPECT_EQ(a.generation, 0u);
    EXPECT_EQ(ring.cursor, 0x210000u);

    // Moved to the line, it would reach the highest address: it wraps.
    Board(0x1F8000, 0x20C000, 4);
    GlideTextureRecord b = Big();
    ring.Alloc(&b);
    EXPECT_EQ(b.address, 0x1F8000u);
    EXPECT_EQ(b.generation, 1u);
}

TEST_F(GlideTexMemTest, ResidencyFollowsGenerationCursorAndStamp) {
    Board(0, 3 * 65536, 2);
    GlideTextureRecord t[3] = {Big(), Big(), Big()};
    for (GlideTextureRecord& texture : t) ring.Alloc(&texture);
    // Generation 1, cursor 65536: t[1] (generation 0) lies above the cursor.
    EXPECT_FALSE(ring.IsResident(t[0]));
    EXPECT_TRUE(ring.IsResident(t[1]));
    EXPECT_TRUE(ring.IsResident(t[2]));
    EXPECT_FALSE(ring.MakeCurrent(&t[0], nullptr));
    EXPECT_TRUE(win::layer::RecordedGlideCalls().size() == 3u);  // the three size queries only

    ring.InvalidateAll();
    EXPECT_FALSE(ring.IsResident(t[1]));
    EXPECT_FALSE(ring.IsResident(t[2]));

    GlideTextureRecord fresh = Big();
    ring.Alloc(&fresh);
    EXPECT_TRUE(ring.IsResident(fresh));
    SetUpGlideTextureMemory(1, 0);  // the stamp moves on
    EXPECT_FALSE(ring.IsResident(fresh));
    EXPECT_FALSE(ring.MakeCurrent(&fresh, nullptr));
}

// A palette whose set 0 has id 3 and set 1 id 5; entry i of set s is
// (i, s, 255 - i).
class PaletteFixture {
public:
    PaletteFixture() {
        palette.setCount = 2;
        for (u32 s = 0; s < 2; ++s) {
            palette.sets[s].id = s == 0 ? 3 : 5;
            for (i32 i = 0; i < 256; ++i) {
                palette.sets[s].colors[i] = GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(s),
                                                            static_cast<u8>(255 - i), 0};
            }
        }
    }
    GFXPalette palette;
};

// An 8-bit bitmap of the size with its texels numbered through (levels
// after the first packed behind it).
GFXBitmap* Numbered(i32 width, i32 height, i32 levels, i32 paletteIndex) {
    i32 extra = 0;
    for (i32 l = 1; l < levels; ++l) extra += std::max(width >> l, 1) * std::max(height >> l, 1);
    GFXBitmap* bitmap = GFXBitmap::Create(width, height + (extra + width - 1) / width, 8);
    bitmap->height = height;
    bitmap->detailLevelCount = levels;
    bitmap->SetDetailLevels();
    for (u32 i = 0; i < bitmap->imageSize; ++i) bitmap->pixels[i] = static_cast<u8>(i + 1);
    bitmap->paletteIndex = paletteIndex;
    return bitmap;
}

TEST_F(GlideTexMemTest, MakeCurrentSendsAPaletteOnlyWhenItsIdChanges) {
    PaletteFixture fixture;
    GlideTextureRecord a = Big(), b = Big(), c = Big(), d = Big();
    a.texelPalette = b.texelPalette = 3;
    c.texelPalette = 5;
    d.texelPalette = -1;
    for (GlideTextureRecord* t : {&a, &b, &c, &d}) ring.Alloc(t);
    win::layer::ClearRecordedGlideCalls();
    const u32 downloads = gRenderStats.paletteDownloads;

    // The first texture after the set-up sits at address 0 in generation 0
    // and still becomes the source.
    EXPECT_TRUE(ring.MakeCurrent(&a, &fixture.palette));
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[7], (7u << 16) | (0u << 8) | 248u);
    EXPECT_TRUE(ring.MakeCurrent(&b, &fixture.palette));
    EXPECT_TRUE(ring.MakeCurrent(&b, &fixture.palette));  // already the source: nothing sent
    EXPECT_TRUE(ring.MakeCurrent(&c, &fixture.palette));
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[7], (7u << 16) | (1u << 8) | 248u);
    // A bitmap of the first set (-1) gets that set's table back, not the
    // last one sent.
    EXPECT_TRUE(ring.MakeCurrent(&d, &fixture.palette));
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[7], (7u << 16) | (0u << 8) | 248u);
    // The source stays, the palette changed meanwhile: the table goes down
    // again without another grTexSource.
    ring.ForgetPalettes();
    EXPECT_TRUE(ring.MakeCurrent(&d, &fixture.palette));
    const std::vector<std::string> expected = {
        "grTexDownloadTable(0, 2, ptr)",
        "grTexSource(0, 0, 3, {0, 0, 3, 5})",
        "grTexSource(0, 65536, 3, {0, 0, 3, 5})",
        "grTexDownloadTable(0, 2, ptr)",
        "grTexSource(0, 131072, 3, {0, 0, 3, 5})",
        "grTexDownloadTable(0, 2, ptr)",
        "grTexSource(0, 196608, 3, {0, 0, 3, 5})",
        "grTexDownloadTable(0, 2, ptr)",
    };
    EXPECT_EQ(win::layer::RecordedGlideCalls(), expected);
    EXPECT_EQ(gRenderStats.paletteDownloads, downloads + 4);
    EXPECT_EQ(ring.downloadedPalette, -1);
}

// A texture built for its download (the lake's terrain squares, composed
// into a bitmap freed once it went down) keeps the id of its texels'
// palette: drawn again after a window's palette went down, it gets the
// first set's table back, not the window's colours.
TEST_F(GlideTexMemTest, ATextureWhoseBitmapIsGoneGetsItsTableBack) {
    PaletteFixture fixture;
    GFXBitmap* built = Numbered(8, 8, 1, -1);
    GFXBitmap* window = Numbered(8, 8, 1, 5);
    GlideTextureRecord terrain, panel;
    ASSERT_TRUE(GlideDownloadPaletted(ring, &terrain, built, &fixture.palette));
    terrain.source = nullptr;
    GFXBitmap::Destroy(built);
    ASSERT_TRUE(GlideDownloadPaletted(ring, &panel, window, &fixture.palette));
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[7], (7u << 16) | (1u << 8) | 248u);
    EXPECT_TRUE(ring.MakeCurrent(&terrain, &fixture.palette));
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[7], (7u << 16) | (0u << 8) | 248u);
    EXPECT_EQ(ring.downloadedPalette, -1);
    // A light map has no palette: making it current sends no table.
    LightMapRecord* lightMap = GFXAllocLightMap(nullptr, 16);
    ASSERT_NE(lightMap, nullptr);
    lightMap->width = lightMap->height = 4;
    GlideTextureRecord light;
    ASSERT_TRUE(GlideDownloadLightMap(ring, &light, lightMap));
    EXPECT_EQ(light.texelPalette, kGlideNoPalette);
    EXPECT_EQ(ring.downloadedPalette, -1);
    GFXFreeLightMap(lightMap);
    GFXBitmap::Destroy(window);
}

TEST_F(GlideTexMemTest, PalettedTexelsLandAtThePlacedAddress) {
    PaletteFixture fixture;
    GFXBitmap* bitmap = Numbered(8, 4, 3, 5);  // 8x4, 4x2, 2x1
    GlideTextureRecord first = Big();
    ring.Alloc(&first);
    GlideTextureRecord texture;
    ASSERT_TRUE(GlideDownloadPaletted(ring, &texture, bitmap, &fixture.palette));
    EXPECT_EQ(texture.address, 65536u);
    EXPECT_EQ(texture.info.largeLod, win::GR_LOD_8);
    EXPECT_EQ(texture.info.smallLod, win::GR_LOD_2);
    EXPECT_EQ(texture.info.aspectRatio, win::GR_ASPECT_2x1);
    EXPECT_EQ(texture.info.format, win::GR_TEXFMT_P_8);
    const std::vector<u8> memory = win::layer::GlideTextureMemory(0);
    for (u32 i = 0; i < 32 + 8 + 2; ++i) EXPECT_EQ(memory[65536 + i], bitmap->pixels[i]) << i;
    EXPECT_EQ(win::layer::GlideTextureSourceOf(0).address, 65536u);
    EXPECT_EQ(win::layer::GlideTexturePalette(0)[1], (1u << 16) | (1u << 8) | 254u);
    EXPECT_EQ(ring.cursor, 65536u + 48u);  // 42 bytes rounded up to 8
    GFXBitmap::Destroy(bitmap);
}

TEST_F(GlideTexMemTest, ConvertedTexelsCarryAlphaAndIndex) {
    PaletteFixture fixture;
    f32 alpha[256];
    for (i32 i = 0; i < 256; ++i) alpha[i] = i == 2 ? 0.0f : 1.0f;
    fixture.palette.sets[1].alpha = alpha;
    GFXBitmap* bitmap = Numbered(4, 4, 1, 5);
    GlideTextureRecord texture;
    ASSERT_TRUE(GlideDownloadConverted(ring, &texture, bitmap, &fixture.palette));
    EXPECT_EQ(texture.info.format, win::GR_TEXFMT_AP_88);
    const std::vector<u8> memory = win::layer::GlideTextureMemory(0);
    EXPECT_EQ(memory[texture.address + 0], 1);
    EXPECT_EQ(memory[texture.address + 1], 0xFF);
    EXPECT_EQ(memory[texture.address + 2], 2);
    EXPECT_EQ(memory[texture.address + 3], 0x00);  // entry 2 is clear
    EXPECT_EQ(ring.tablePalette, 5);
    fixture.palette.sets[1].alpha = nullptr;
    GFXBitmap::Destroy(bitmap);
}

// A bitmap of the first set (palette index -1) gets its colour table built
// on its first download like any other; the table is kept while the id
// stays, and built again once the ring forgets its palettes (the surface's
// palette changed).
TEST_F(GlideTexMemTest, TheColourTableIsBuiltForTheFirstSetAndAfterAPaletteChange) {
    PaletteFixture fixture;
    f32 alpha[256];
    std::fill(std::begin(alpha), std::end(alpha), 1.0f);
    fixture.palette.sets[0].alpha = alpha;
    GFXBitmap* bitmap = Numbered(4, 4, 1, -1);
    const auto alphaOfIndex1 = [&] {
        GlideTextureRecord texture;
        EXPECT_TRUE(GlideDownloadConverted(ring, &texture, bitmap, &fixture.palette));
        return win::layer::GlideTextureMemory(0)[texture.address + 1];
    };
    EXPECT_EQ(ring.tablePalette, GlideTmuRing::kNoPalette);
    EXPECT_EQ(alphaOfIndex1(), 0xFF);
    EXPECT_EQ(ring.tablePalette, -1);

    alpha[1] = 0.0f;
    EXPECT_EQ(alphaOfIndex1(), 0xFF);  // the same id: the table stands
    ring.ForgetPalettes();
    EXPECT_EQ(ring.downloadedPalette, GlideTmuRing::kNoPalette);
    EXPECT_EQ(alphaOfIndex1(), 0x00);
    fixture.palette.sets[0].alpha = nullptr;
    GFXBitmap::Destroy(bitmap);
}

TEST_F(GlideTexMemTest, LightMapsAreCutToTheirPowerOfTwoSize) {
    LightMapRecord* lightMap = GFXAllocLightMap(nullptr, 25);
    ASSERT_NE(lightMap, nullptr);
    lightMap->width = 5;
    lightMap->height = 5;
    for (u16 i = 0; i < 25; ++i) lightMap->Samples()[i] = static_cast<u16>(0x1000 * (i % 16) + i);
    GlideTextureRecord texture;
    ASSERT_TRUE(GlideDownloadLightMap(ring, &texture, lightMap));
    EXPECT_EQ(texture.info.format, win::GR_TEXFMT_ARGB_4444);
    EXPECT_EQ(texture.info.largeLod, win::GR_LOD_4);
    EXPECT_EQ(texture.info.aspectRatio, win::GR_ASPECT_1x1);
    const std::vector<u8> memory = win::layer::GlideTextureMemory(0);
    auto texel = [&](u32 x, u32 y) {
        const u32 at = texture.address + 2 * (y * 4 + x);
        return static_cast<u16>(memory[at] | (memory[at + 1] << 8));
    };
    EXPECT_EQ(texel(0, 0), lightMap->Samples()[0]);
    EXPECT_EQ(texel(3, 0), lightMap->Samples()[3]);
    EXPECT_EQ(texel(0, 1), lightMap->Samples()[5]);  // rows are 5 samples apart
    EXPECT_EQ(texel(3, 3), lightMap->Samples()[18]);
    GFXFreeLightMap(lightMap);
}

TEST_F(GlideTexMemTest, ImagesGlideCannotTakeAreRefused) {
    GFXBitmap* wide = Numbered(256, 2, 1, -1);  // 128:1
    GFXBitmap* large = Numbered(512, 512, 1, -1);
    GFXBitmap* deep = GFXBitmap::Create(4, 4, 16);
    for (GFXBitmap* bitmap : {wide, large, deep}) {
        GlideTextureRecord texture;
        EXPECT_FALSE(GlideDownloadPaletted(ring, &texture, bitmap, nullptr)) << bitmap->width;
        GFXBitmap::Destroy(bitmap);
    }
    GlideTextureRecord texture;
    EXPECT_FALSE(GlideDownloadPaletted(ring, &texture, nullptr, nullptr));
    EXPECT_EQ(ring.cursor, 0u);
    EXPECT_TRUE(win::layer::RecordedGlideCalls().empty());
}

TEST(GlideTextureCacheTest, FindsRecyclesAndFlushes) {
    GlideTextureCache cache(5, 4);  // three usable entries
    const u32 inUse = gRenderStats.lightMapBlocksInUse;
    // Keys 1 and 0x10001 share a bucket: ((k >> 16) ^ (k & 0xFFFF)) & 3.
    EXPECT_EQ(cache.Bucket(1, 0), cache.Bucket(0x10000, 0));
    GlideTextureCacheEntry* first = cache.Recycle();
    cache.Insert(first, 1, 0);
    first->lightMap = GFXAllocLightMap(nullptr, 10);
    GlideTextureCacheEntry* second = cache.Recycle();
    cache.Insert(second, 0x10000, 0);
    GlideTextureCacheEntry* third = cache.Recycle();
    cache.Insert(third, 7, 7);
    EXPECT_EQ(gRenderStats.lightMapBlocksInUse, inUse + 1);

    ASSERT_TRUE(cache.Find(1, 0));
    EXPECT_EQ(cache.Current(), first);
    ASSERT_TRUE(cache.Find(0x10000, 0));
    EXPECT_EQ(cache.Current(), second);
    EXPECT_FALSE(cache.Find(2, 0));

    // Least recent now: third (first and second were found since).
    GlideTextureCacheEntry* recycled = cache.Recycle();
    EXPECT_EQ(recycled, third);
    EXPECT_FALSE(cache.Find(7, 7));
    // Then first, whose light map goes back to the pool.
    EXPECT_EQ(cache.Recycle(), first);
    EXPECT_EQ(first->lightMap, nullptr);
    EXPECT_EQ(gRenderStats.lightMapBlocksInUse, inUse);
    EXPECT_FALSE(cache.Find(1, 0));
    EXPECT_TRUE(cache.Find(0x10000, 0));

    second->lightMap = GFXAllocLightMap(nullptr, 10);
    cache.Flush();
    EXPECT_FALSE(cache.Find(0x10000, 0));
    EXPECT_EQ(gRenderStats.lightMapBlocksInUse, inUse);
    cache.Destroy();
    EXPECT_FALSE(cache.Find(0x10000, 0));
    EXPECT_EQ(cache.Recycle(), nullptr);
}

}  // namespace
