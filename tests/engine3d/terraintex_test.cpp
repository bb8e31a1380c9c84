// Composed square textures (the eight orientations against a reference turn,
// mip levels, material 255, layout) and the light-spot slots.
#include "engine3d/terraintex.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/resmanager.h"
#include "engine3d/gridblock.h"
#include "engine3d/materiallist.h"
#include "gfx/gfxbitmap.h"

namespace {

constexpr u8 kUntouched = 0xEE;

// The texel of a test texture: unique per level, row and column (never kUntouched).
u8 Texel(i32 level, i32 row, i32 column) { return static_cast<u8>((level << 6) | (row << 3) | column); }

// Turned texel (row, column) of an n x n image, as the orientation shows it.
std::pair<i32, i32> ReferenceSource(u32 orientation, i32 n, i32 r, i32 c) {
    switch (orientation) {
        case 0: return {r, c};                  // unchanged
        case 1: return {n - 1 - c, r};          // columns left to right, each bottom to top
        case 2: return {r, n - 1 - c};          // each row right to left
        case 3: return {n - 1 - c, n - 1 - r};  // columns right to left, each bottom to top
        case 4: return {n - 1 - r, c};          // rows bottom to top
        case 5: return {c, r};                  // columns left to right, each top to bottom
        case 6: return {n - 1 - r, n - 1 - c};  // half a turn
        default: return {c, n - 1 - r};         // columns right to left, each top to bottom
    }
}

// Materials 0..2, each an 8 x 8 texture with levels of 8, 4, 2 and 1 texels
// (palette index 40 + material), width bits 3.
class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(materials.SetSize(3, 1));
        for (i32 m = 0; m < 3; ++m) {
            GFXBitmap* t = GFXBitmap::Create(8, 16, 8);
            ASSERT_NE(t, nullptr);
            t->height = 8;
            t->detailLevelCount = 4;
            t->SetDetailLevels();
            ASSERT_EQ(t->detailLevelCount, 4);
            for (i32 level = 0; level < 4; ++level) {
                const i32 n = 8 >> level;
                for (i32 r = 0; r < n; ++r)
                    for (i32 c = 0; c < n; ++c) t->detailLevels[level][r * n + c] = Texel(level, r, c) ^ (m << 4);
            }
            t->paletteIndex = 40 + m;
            textures.push_back(t);
            holders[m].object = t;
            materials.materials[m].bitmap = &holders[m];
            materials.materials[m].type = VX::Material::kTexture | (3u << VX::Material::kWidthShift);
        }
    }
    void TearDown() override {
        for (GFXBitmap* t : textures) GFXBitmap::Destroy(t);
    }
    // A destination of the size, filled with kUntouched.
    GFXBitmap* Dest(i32 width, i32 height) {
        GFXBitmap* d = GFXBitmap::Create(width, height, 8);
        for (i32 r = 0; r < height; ++r)
            for (i32 c = 0; c < width; ++c) d->pixels[r * d->stride + c] = kUntouched;
        textures.push_back(d);
        return d;
    }
    static u8 At(const GFXBitmap* d, i32 r, i32 c) { return d->pixels[r * d->stride + c]; }
    static u16 Word(u32 material, u32 orientation) {
        return static_cast<u16>((material << SquareWord::kMaterialShift) | orientation);
    }

    VX::MaterialList materials;
    ResourceObject holders[3];
    std::vector<GFXBitmap*> textures;
};

TEST_F(ComposeTest, EveryOrientationAtEveryTileSizeMatchesTheReferenceTurn) {
    for (i32 level = 0; level < 3; ++level) {
        const i32 n = 8 >> level;
        for (u32 orientation = 0; orientation < 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "level " << level << " orientation " << orientation);
            GFXBitmap* dest = Dest(n, n);
            const u16 word = Word(1, orientation);
            // levelShift picks the level: width bits 3 - bias 3 + shift.
            ComposeSquareTextures(3, level, SquareRect{0, 0, 0, 0}, 1, &word, &materials, dest);
            for (i32 r = 0; r < n; ++r) {
                for (i32 c = 0; c < n; ++c) {
                    const auto [sr, sc] = ReferenceSource(orientation, n, r, c);
                    ASSERT_EQ(At(dest, r, c), Texel(level, sr, sc) ^ (1 << 4)) << r << "," << c;
                }
            }
            EXPECT_EQ(dest->paletteIndex, 41);
        }
    }
}

TEST_F(ComposeTest, LastSquareRowOnTopAndMaterial255KeepsTheArea) {
    // Squares (column, row) of a 3-wide array, rect columns 1-2, rows 0-1:
    // row 0: material 0, material 255; row 1: material 2, material 7 (not in the list).
    const u16 words[6] = {Word(1, 0), Word(0, 0), Word(255, 0), Word(1, 0), Word(2, 6), Word(7, 0)};
    GFXBitmap* dest = Dest(8, 8);
    ComposeSquareTextures(3, 2, SquareRect{1, 0, 2, 1}, 3, words, &materials, dest);
    // Tiles of 4 (two columns in 8 texels); level 3 - 3 + 2 = 2 puts 2 x 2
    // texels in the top-left of each tile. The top row of tiles shows rect row 1.
    EXPECT_EQ(At(dest, 0, 0), Texel(2, 1, 1) ^ (2 << 4));  // material 2 half-turned
    EXPECT_EQ(At(dest, 1, 1), Texel(2, 0, 0) ^ (2 << 4));
    EXPECT_EQ(At(dest, 0, 2), kUntouched);                 // tile column 0 holds 2 texels only
    EXPECT_EQ(At(dest, 0, 4), kUntouched);                 // material 7: outside the list
    EXPECT_EQ(At(dest, 4, 0), Texel(2, 0, 0));             // rect row 0: material 0
    EXPECT_EQ(At(dest, 5, 1), Texel(2, 1, 1));
    for (i32 r = 4; r < 8; ++r)
        for (i32 c = 4; c < 8; ++c) EXPECT_EQ(At(dest, r, c), kUntouched) << "material 255 at " << r << "," << c;

    // No list: nothing is touched.
    GFXBitmap* bare = Dest(8, 8);
    ComposeSquareTextures(3, 2, SquareRect{1, 0, 2, 1}, 3, words, nullptr, bare);
    for (i32 r = 0; r < 8; ++r)
        for (i32 c = 0; c < 8; ++c) ASSERT_EQ(At(bare, r, c), kUntouched);
}

TEST_F(ComposeTest, MipLevelsAreClampedToTheTextureAndTexelsToTheTile) {
    struct Case {
        const char* name;
        i32 bias, shift;
        i32 tile;         // destination side (one square)
        i32 level;        // the level expected to be drawn
    };
    const Case cases[] = {
        {"level beyond the last", 0, 2, 4, 3},   // 3 + 2 = 5 -> 3: the single texel
        {"negative level", 6, 0, 8, 0},          // 3 - 6 = -3 -> 0
        {"texture larger than the tile", 3, 0, 4, 0},  // 8 x 8 into 4 x 4: cropped
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The destination is two squares wide; the second square keeps its texels.
        GFXBitmap* dest = Dest(2 * k.tile, k.tile);
        const u16 words[2] = {Word(0, 0), Word(255, 0)};
        ComposeSquareTextures(k.bias, k.shift, SquareRect{0, 0, 1, 0}, 2, words, &materials, dest);
        const i32 n = 8 >> k.level;
        for (i32 r = 0; r < k.tile; ++r) {
            for (i32 c = 0; c < 2 * k.tile; ++c) {
                const u8 expected = (r < n && c < n && c < k.tile) ? Texel(k.level, r, c) : kUntouched;
                ASSERT_EQ(At(dest, r, c), expected) << r << "," << c;
            }
        }
    }
}

// A destination narrower than the rectangle (a far coarse square drawn with
// fewer texels than it has squares) gets one texel per group of squares, the
// smallest level of the group's square, instead of being left as it was.
TEST_F(ComposeTest, FewerTexelsThanSquaresSampleOneSquareEach) {
    // 4 x 4 squares: material (column + row) mod 3, into 2 x 2 texels.
    u16 words[16];
    for (i32 r = 0; r < 4; ++r)
        for (i32 c = 0; c < 4; ++c) words[r * 4 + c] = Word(static_cast<u32>((c + r) % 3), 0);
    words[0] = Word(255, 0);  // row 0, column 0: no material
    GFXBitmap* dest = Dest(2, 2);
    ComposeSquareTextures(3, 2, SquareRect{0, 0, 3, 3}, 4, words, &materials, dest);
    // Texel (row j, column i) shows square (2i, 3 - 2j) at its 1-texel level.
    EXPECT_EQ(At(dest, 0, 0), Texel(3, 0, 0) ^ ((3 % 3) << 4));  // square (0, 3): material 0
    EXPECT_EQ(At(dest, 0, 1), Texel(3, 0, 0) ^ ((5 % 3) << 4));  // square (2, 3): material 2
    EXPECT_EQ(At(dest, 1, 1), Texel(3, 0, 0) ^ ((3 % 3) << 4));  // square (2, 1): material 0
    EXPECT_EQ(At(dest, 1, 0), Texel(3, 0, 0) ^ (1 << 4));        // square (0, 1): material 1
    // Material 255 keeps its texel.
    words[1 * 4 + 0] = Word(255, 0);
    GFXBitmap* keep = Dest(2, 2);
    ComposeSquareTextures(3, 2, SquareRect{0, 0, 3, 3}, 4, words, &materials, keep);
    EXPECT_EQ(At(keep, 1, 0), kUntouched);
}

// ---- light spots ---------------------------------------------------------------------------------

class LightSpotTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLightSpotSlots(); }
    void TearDown() override { ResetLightSpotSlots(); }
};

TEST_F(LightSpotTest, FalloffRunsFromTheIntensityToZero) {
    for (i32 b = 1; b <= 15; ++b) {
        EXPECT_EQ(LightSpotFalloff(b, 0), b);
        EXPECT_EQ(LightSpotFalloff(b, 63), 0);
        for (i32 k = 1; k < 64; ++k) ASSERT_LE(LightSpotFalloff(b, k), LightSpotFalloff(b, k - 1));
    }
    // 8.5 - 8 x 4 / sqrt(64.001) = 4.50003: halfway out at a quarter of the squared radius.
    EXPECT_EQ(LightSpotFalloff(8, 16), 4);
    EXPECT_EQ(LightSpotFalloff(0, 0), 0);
    EXPECT_EQ(LightSpotFalloff(16, 0), 0);
}

TEST_F(LightSpotTest, TexturesFromKeys) {
    const LightSpotSlot* dark = GetLightSpotTexture(0x0000, 10.0f);
    for (const u16 sample : dark->texture) ASSERT_EQ(sample, 0);

    const LightSpotSlot* red = GetLightSpotTexture(0x000F, 10.0f);
    EXPECT_EQ(red->texture[0], 0x000F);
    EXPECT_EQ(red->texture[63], 0x0000);
    for (const u16 sample : red->texture) ASSERT_EQ(sample & 0xFFF0, 0);

    const LightSpotSlot* mixed = GetLightSpotTexture(0x80F3, 31.999f);
    EXPECT_EQ(mixed->key, 0x80F3);
    EXPECT_EQ(mixed->texture[0], 0x80F3);
    EXPECT_EQ(mixed->texture[16], (LightSpotFalloff(8, 16) << 12) | (LightSpotFalloff(15, 16) << 4) |
                                      LightSpotFalloff(3, 16));
    EXPECT_FLOAT_EQ(mixed->scale, 2.0f);
    EXPECT_EQ(CurrentLightSpot(), mixed);
}

TEST_F(LightSpotTest, SlotsAreReusedByLeastUse) {
    // Four keys in turn with equal use: the fourth takes the first slot.
    LightSpotSlot* first = GetLightSpotTexture(0x0001, 5.0f);
    LightSpotSlot* second = GetLightSpotTexture(0x0002, 5.0f);
    LightSpotSlot* third = GetLightSpotTexture(0x0003, 5.0f);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
    EXPECT_EQ(GetLightSpotTexture(0x0004, 5.0f), first);
    EXPECT_EQ(first->texture[0], 0x0004);

    // A hit returns the same slot, uses it more and takes the new range.
    const i16 before = third->useCount;
    EXPECT_EQ(GetLightSpotTexture(0x0003, 63.999f), third);
    EXPECT_GT(third->useCount, before);
    EXPECT_FLOAT_EQ(third->scale, 1.0f);

    // A slot in constant use stays while the others turn over.
    for (i32 i = 0; i < 40; ++i) {
        ASSERT_EQ(GetLightSpotTexture(0x0003, 5.0f), third);
        GetLightSpotTexture(static_cast<u16>(0x0100 + i), 5.0f);
    }
    EXPECT_EQ(third->key, 0x0003);
    EXPECT_LE(third->useCount, LightSpotSlot::kMaxUse);
}

}  // namespace
