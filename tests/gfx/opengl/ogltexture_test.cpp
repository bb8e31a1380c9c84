// The OpenGL textures over the recording proxy: the record table and the
// pool evict least recently used first, a flush makes everything
// non-resident, the converted palettes and gamma table, upload formats, the
// light-map transforms and the second texture unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/opengl/oglraster.h"
#include "gl_fixture.h"

namespace gltest {
namespace {

using OpenGL::ConvertedPalette;
using OpenGL::TextureRecord;

// Fixture for the texture tests. It makes no surface itself, because several tests must first
// change the proxy's extensions or the palette. Each test calls Make when those are ready.
class GLTextureTest : public GLFixture {
protected:
    void TearDown() override {
        // Bitmap() keeps what it makes in this list and the fixture destroys it here, so a test
        // must not destroy such a bitmap itself.
        for (GFXBitmap* b : bitmaps) GFXBitmap::Destroy(b);
        GLFixture::TearDown();
    }
    // An 8-bit bitmap whose texel (x, y) is (x + y) & 0xFF.
    GFXBitmap* Bitmap(i32 w, i32 h, u32 flags = 0) {
        GFXBitmap* b = GFXBitmap::Create(w, h, 8);
        for (i32 y = 0; y < h; ++y) {
            // Rows are stride bytes apart, which need not equal the width. Texel (0, 0) gets index
            // 0, the keyed colour, and its right neighbour index 1, which the colour-key test
            // relies on.
            for (i32 x = 0; x < w; ++x) b->pixels[y * b->stride + x] = static_cast<u8>((x + y) & 0xFF);
        }
        b->flags |= flags;
        bitmaps.push_back(b);
        return b;
    }
    // A light map of the stored width and height bytes from the shared pool
    // (registration hands it to the surface, which returns it to the pool).
    LightMapRecord* LightMap(u8 w, u8 h) {
        // The sizes are stored in a byte, so 256 does not fit and is written as 0. Without this
        // conversion a 0 x 1 map would be allocated with no samples.
        const int samples = (w == 0 ? 256 : w) * (h == 0 ? 256 : h);
        LightMapRecord* lm = T().AllocLightMap(surface.get(), samples);
        lm->width = w;
        lm->height = h;
        lm->x = lm->y = 0;
        // Each sample takes two bytes, hence the factor 2.
        std::memset(lm->Samples(), 0, 2 * static_cast<size_t>(samples));
        return lm;
    }
    TextureRecord* Record(u32 key0, u32 key1) { return surface->textureTable->Find(key0, key1); }
    bool Resident(const i32* tag) { return surface->glState->IsResident(tag); }
    // With neither a fill routine nor a light map this just enters the keys in the table, which is
    // all the look-up tests need.
    void RegisterFill(u32 key0, u32 key1) { T().RegisterLightMap(surface.get(), nullptr, key0, key1, 8, 0, 0, nullptr); }

    std::vector<GFXBitmap*> bitmaps;
};

TEST_F(GLTextureTest, RecordTableRecyclesTheLeastRecentlyUsedRecord) {
    ASSERT_NE(Make(), nullptr);
    // 2048 registrations fill the table exactly. Looking up record 0 then makes it the newest and
    // leaves record 1 the oldest, so the next registration has to recycle record 1.
    for (u32 i = 0; i < 2048; ++i) RegisterFill(i, 1000 + i);
    ASSERT_TRUE(T().LookUpTexture(surface.get(), 0, 1000));  // now the most recent
    RegisterFill(5000, 6000);
    EXPECT_FALSE(T().LookUpTexture(surface.get(), 1, 1001)) << "the least recent went";
    for (u32 i : {0u, 2u, 2047u}) EXPECT_TRUE(T().LookUpTexture(surface.get(), i, 1000 + i)) << i;
    EXPECT_TRUE(T().LookUpTexture(surface.get(), 5000, 6000));
}

// Four 16-texel textures fill their size class. Drawing with texture 1 leaves texture 2 the least
// recently used, so that is the one the fifth must displace.
TEST_F(GLTextureTest, FifthTextureOfASizeClassEvictsTheLeastRecentOfTheFour) {
    ASSERT_NE(Make(), nullptr);
    std::vector<TextureRecord*> records;
    for (u32 i = 1; i <= 4; ++i) {
        T().RegisterTexture(surface.get(), 16, i, 0, 16, 0, 0, 0, nullptr, Bitmap(16, 16), 0);
        // The records are kept by pointer, so that their tags can still be asked about after an
        // eviction.
        records.push_back(Record(i, 0));
    }
    // Drawing with texture 1 makes it the most recent of its class.
    ASSERT_TRUE(T().LookUpTexture(surface.get(), 1, 0));
    // The look-up above made texture 1 the current one. Setting the mode and emitting a triangle
    // is what makes the drawing use it.
    T().SetTextureMode(surface.get(), 4);
    for (int i = 0; i < 3; ++i) {
        const ProjectedVertex v{1, 1, 0.5f};
        const TextureCoord t{0, 0};
        T().AddVertexTex(surface.get(), &v, &t, 0);
    }
    T().EmitPolygon(surface.get());
    // A 32-texel texture lives in another class and evicts nothing here.
    T().RegisterTexture(surface.get(), 32, 9, 0, 32, 0, 0, 0, nullptr, Bitmap(32, 32), 0);
    for (TextureRecord* r : records) EXPECT_TRUE(Resident(r->textureTag));

    // A 12 x 9 bitmap still belongs to the 16-texel class, since the size given at registration
    // decides.
    T().RegisterTexture(surface.get(), 16, 5, 0, 16, 0, 0, 0, nullptr, Bitmap(12, 9), 0);
    EXPECT_TRUE(Resident(records[0]->textureTag));
    EXPECT_FALSE(Resident(records[1]->textureTag)) << "texture 2 was the least recent";
    EXPECT_TRUE(Resident(records[2]->textureTag));
    EXPECT_TRUE(Resident(records[3]->textureTag));
    EXPECT_TRUE(Resident(Record(5, 0)->textureTag));
    EXPECT_TRUE(Resident(Record(9, 0)->textureTag));
}

TEST_F(GLTextureTest, FlushMakesEveryLookUpFailAndBitmapsUploadAgain) {
    ASSERT_NE(Make(), nullptr);
    GFXBitmap* bitmap = Bitmap(8, 8);
    T().RegisterTexture(surface.get(), 8, 1, 2, 8, 0, 0, 0, nullptr, Bitmap(8, 8), 0);
    // Taken before the flush, because the look-up by keys fails after it.
    TextureRecord* record = Record(1, 2);
    T().SetTexture(surface.get(), bitmap);
    // spare[1] holds the OpenGL name of the bitmap's own texture. It is saved now to check that
    // the flush deletes exactly this one.
    const i32 name = bitmap->spare[1];
    ClearCalls();
    T().SetTexture(surface.get(), bitmap);
    EXPECT_EQ(CountPrefix("glTexImage2D"), 0) << "resident: only bound";

    T().FlushTextureCache(surface.get());
    EXPECT_FALSE(T().LookUpTexture(surface.get(), 1, 2));
    EXPECT_FALSE(Resident(record->textureTag));
    EXPECT_EQ(Count(Call("glDeleteTextures", 1, name)), 1);
    ClearCalls();
    T().SetTexture(surface.get(), bitmap);
    // The bitmap lost its texture in the flush, so binding it again needs a new name and a full
    // upload.
    EXPECT_EQ(Count(Call("glGenTextures", 1)), 1);
    EXPECT_EQ(CountPrefix("glTexImage2D"), 1);
}

TEST_F(GLTextureTest, ReplacingALightMapReturnsTheOldOneToThePoolOnly) {
    ASSERT_NE(Make(), nullptr);
    LightMapRecord* first = LightMap(8, 8);
    T().RegisterTexture(surface.get(), 16, 1, 1, 16, 0, 0, 0, first, Bitmap(16, 16), 0);
    // Handing the record its own light map again keeps it in use.
    T().ReplaceLightMap(surface.get(), first);
    surface->ReplaceTextureBits(first, nullptr);
    EXPECT_EQ(T().GetLightMap(surface.get()), first);
    LightMapRecord* other = LightMap(8, 8);
    EXPECT_NE(other, first);
    T().ReplaceLightMap(surface.get(), other);
    EXPECT_EQ(T().GetLightMap(surface.get()), other);
    // Asks for the same size again, so that the pool can serve the request with the map just given
    // back.
    EXPECT_EQ(LightMap(8, 8), first) << "the replaced light map is free again";
}

// Builds the tables for four palette types from two entries. Entry 1 has 255, 128 and 8, which
// keep 31, 16 and 1 as five-bit values and 15, 8 and 0 as four-bit ones.
TEST_F(GLTextureTest, ConvertedPaletteTablesByType) {
    GFXPaletteEntry entries[256] = {};
    // White with a fourth byte of 0. In 5-5-5-1 the keyed table clears just the last bit, 0xFFFE
    // against 0xFFFF. In 4-4-4-4 the fourth byte already gives alpha 0, so both tables hold
    // 0xFFF0.
    entries[0] = GFXPaletteEntry{255, 255, 255, 0x00};
    entries[1] = GFXPaletteEntry{255, 128, 8, 0x90};
    u8 identity[256];
    // Gamma 1.0 changes nothing, so the expected texels follow directly from the entries.
    OpenGL::BuildGammaTable(1.0f, identity);
    struct Case {
        u32 type;
        GLenum pixelType;
        u16 texel1, keyed0, plain0;
    };
    const Case cases[] = {
        // 5-5-5-1: the top five bits of each channel, alpha bit 1 (0 for the keyed index 0).
        {0, GL_UNSIGNED_SHORT_5_5_5_1_EXT, (31 << 11) | (16 << 6) | (1 << 1) | 1, 0xFFFE, 0xFFFF},
        {1, GL_UNSIGNED_SHORT_5_5_5_1_EXT, (31 << 11) | (16 << 6) | (1 << 1) | 1, 0xFFFE, 0xFFFF},
        {8, GL_UNSIGNED_SHORT_5_5_5_1_EXT, (31 << 11) | (16 << 6) | (1 << 1) | 1, 0xFFFE, 0xFFFF},
        // 4-4-4-4: top nibbles with the fourth byte as alpha, both tables alike.
        {2, GL_UNSIGNED_SHORT_4_4_4_4_EXT, (15 << 12) | (8 << 8) | (0 << 4) | 9, 0xFFF0, 0xFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ConvertedPalette p{};
        p.Build(-5, c.type, entries, identity);
        EXPECT_EQ(p.id, -5);
        EXPECT_EQ(p.pixelType, c.pixelType);
        EXPECT_EQ(p.texels[1], c.texel1);
        EXPECT_EQ(p.keyedTexels[1], c.texel1);
        EXPECT_EQ(p.keyedTexels[0], c.keyed0);
        EXPECT_EQ(p.texels[0], c.plain0);
        // RGBA: the fourth byte as alpha; keyed: 0 for index 0, 255 for the rest.
        EXPECT_EQ((std::array<u8, 4>{p.rgba[1][0], p.rgba[1][1], p.rgba[1][2], p.rgba[1][3]}),
                  (std::array<u8, 4>{255, 128, 8, 0x90}));
        EXPECT_EQ(p.keyedRgba[0][3], 0);
        EXPECT_EQ(p.keyedRgba[1][3], 255);
        EXPECT_EQ(p.keyedRgba[1][1], 128);
    }
}

TEST_F(GLTextureTest, GammaTable) {
    u8 table[256];
    OpenGL::BuildGammaTable(1.0f, table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << "gamma 1.0 leaves colours unchanged";
    // The curve is 255 x (i / 255) to the power 1 / gamma. It fixes both ends, so 0 and 255 must
    // stay as they are while the values between become brighter.
    OpenGL::BuildGammaTable(2.0f, table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 127);  // 255 x sqrt(64 / 255) = 127.7, truncated
    EXPECT_EQ(table[255], 255);
    OpenGL::BuildGammaTable(0.0f, table);
    EXPECT_EQ(table[100], 100) << "a gamma not above 0 counts as 1.0";
}

// Three upload forms are tried: four bytes per texel without packed pixels, and with them two
// bytes, either 5-5-5-1 or 4-4-4-4 by palette type. Texel (0, 0) must have alpha 0 in each.
TEST_F(GLTextureTest, ColourKeyedIndexZeroIsTransparentInEveryUploadFormat) {
    struct Case {
        const char* extensions;
        u32 paletteType;
        size_t texelBytes;
        int internalFormat;
    };
    const Case cases[] = {
        {"", 0, 4, GL_RGBA4},
        {"GL_EXT_packed_pixels", 0, 2, GL_RGB5_A1},
        {"GL_EXT_packed_pixels", 2, 2, GL_RGBA4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        gProxy.extensions = c.extensions;
        palette.sets[0].type = c.paletteType;
        // The fourth byte has to be 0 for type 2, whose keyed table takes its alpha from the entry
        // rather than from the key.
        palette.sets[0].colors[0] = GFXPaletteEntry{200, 200, 200, 0};
        ASSERT_NE(Make(), nullptr);
        GFXBitmap* b = Bitmap(4, 4, 1);  // colour-keyed; texel (0, 0) is index 0
        T().SetTexture(surface.get(), b);
        ASSERT_EQ(gProxy.uploads.size(), 1u);
        const Upload& up = gProxy.uploads[0];
        EXPECT_EQ(up.internalFormat, c.internalFormat);
        ASSERT_EQ(up.data.size(), 16 * c.texelBytes);
        if (c.texelBytes == 4) {
            EXPECT_EQ(up.data[3], 0);
            EXPECT_EQ(up.data[4 + 3], 255);
        } else {
            // The texel is copied out of the byte vector instead of being read through a cast
            // pointer. Alpha sits in the lowest bit for 5-5-5-1 and in the lowest four for
            // 4-4-4-4.
            u16 first = 0;
            std::memcpy(&first, up.data.data(), 2);
            EXPECT_EQ(first & (c.paletteType == 2 ? 0xF : 0x1), 0);
        }
        // A keyed bitmap is magnified with the nearest texel, since a linear filter would mix
        // transparent texels into their neighbours at the edges.
        EXPECT_TRUE(InOrder({Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)}));
        surface.reset();
    }
}

TEST_F(GLTextureTest, LargeBitmapsGrowTheUploadBuffer) {
    ASSERT_NE(Make(), nullptr);
    // 1024 x 512 RGBA texels after rounding up: 2 MB, far past the first 256 KB.
    GFXBitmap* b = Bitmap(600, 300, 4);
    T().SetTexture(surface.get(), b);
    ASSERT_FALSE(gProxy.uploads.empty());
    const Upload& up = gProxy.uploads[0];
    EXPECT_EQ(up.width, 1024);
    EXPECT_EQ(up.height, 512);
    ASSERT_EQ(up.data.size(), 1024u * 512u * 4u);
    // The bitmap's last texel has index 898 & 0xFF = 130. It lies at byte (299 x 1024 + 599) x 4 =
    // 1,227,100, far beyond the initial buffer, so it arrives only if the buffer has grown.
    const u8 index = (599 + 299) & 0xFF;
    const size_t at = (299u * 1024u + 599u) * 4u;
    EXPECT_EQ(up.data[at + 3], palette.sets[0].colors[index].flags);
    EXPECT_EQ(up.data[at + 4 + 3], 0) << "padding beyond the bitmap is empty";
}

// L is the light-map size the coordinates are divided by. The sub-texture form takes the width, at
// least 8. The other takes the larger side rounded up to a power of two, so 200 x 3 gives 200 in
// one and 256 in the other.
TEST_F(GLTextureTest, LightMapSizeRules) {
    ASSERT_NE(Make(), nullptr);
    struct Case {
        u8 width, height;
        f32 subL, registerL;
    };
    const Case cases[] = {
        {0, 1, 256, 256},  // a stored 0 is 256
        {5, 5, 8, 8},      // at least 8
        {16, 40, 16, 64},  // the sub-texture form reads the width alone
        {200, 3, 200, 256},
    };
    const GFXRect rect{0, 0, 4, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.width) << "x" << int(c.height));
        surface->RegisterSubTexture(1, 1, 0, LightMap(c.width, c.height), nullptr, 0, nullptr, &rect, 4);
        // The rectangle is 4 texels wide, so the factor for u is 4 / L; for the 16 x 40 map that
        // is 0.25.
        EXPECT_FLOAT_EQ(Record(1, 1)->a, 4.0f / c.subL);
        T().RegisterTexture(surface.get(), 64, 2, 2, 64, 0, 0, 0, LightMap(c.width, c.height), nullptr, 0);
        // The face is 64 units, so for the 16 x 40 map with L 64 the factor is 1. The offset e
        // moves the coordinate by half a texel, to the centre of the first one.
        EXPECT_FLOAT_EQ(Record(2, 2)->a, 64.0f / c.registerL);
        EXPECT_FLOAT_EQ(Record(2, 2)->e, 0.5f / c.registerL);
    }
}

TEST_F(GLTextureTest, OrientationsMapTheFaceOntoTheLightMapRectangle) {
    ASSERT_NE(Make(), nullptr);
    // Square, as the terrain's light-map cells are: the turned orientations
    // take the height along u and the width along v.
    const GFXRect rect{2, 4, 10, 12};
    // Whichever orientation is used, the four corners of the face must land on these four points.
    // The set ignores which corner went where.
    const std::set<std::pair<f32, f32>> corners{{2, 4}, {10, 4}, {2, 12}, {10, 12}};
    std::set<std::vector<f32>> mappings;
    for (u32 o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        // Each orientation gets its own second key, so the records do not replace one another.
        surface->RegisterSubTexture(7, o, 0, LightMap(16, 16), nullptr, 0, nullptr, &rect, o + 8);  // only the low 3 bits count
        const TextureRecord* r = Record(7, o);
        std::set<std::pair<f32, f32>> images;
        std::vector<f32> mapping;
        for (auto [u, v] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{1.0f, 1.0f}}) {
            // Back to light-map texels: times L (16), less the half-texel offset.
            const f32 x = std::round((u * r->a + v * r->b + r->e) * 16.0f - 0.5f);
            const f32 y = std::round((u * r->c + v * r->d + r->f) * 16.0f - 0.5f);
            images.insert({x, y});
            // This list keeps the order of the corners. The set of corners is the same for all
            // orientations, so only the order can show that the eight mappings differ.
            mapping.push_back(x);
            mapping.push_back(y);
        }
        EXPECT_EQ(images, corners);
        mappings.insert(mapping);
    }
    EXPECT_EQ(mappings.size(), 8u) << "each orientation turns or mirrors the face differently";
}

// Stands in for the program's fill routine. It writes one palette index, the sum of both keys,
// over the whole target including any padding at the end of the rows.
void FillWithKeys(GFXBitmap* target, u32 key0, u32 key1) {
    std::memset(target->pixels, static_cast<int>(key0 + key1), static_cast<size_t>(target->stride) * target->height);
}

TEST_F(GLTextureTest, FillRoutineTextureAndTwelveBitLightMapUploads) {
    struct Case {
        const char* extensions;
        std::vector<u8> firstTexel;  // the fill routine's index 3 + 4 = 7
        std::vector<u8> lightTexels;
    };
    // Samples 0x0F0 and 0x123: nibble n becomes n x 16 + 15, or a 5-bit n << 1 | 1 with alpha 1.
    const auto packed = [](u32 r, u32 g, u32 b) {
        const u16 t = static_cast<u16>((((r << 1) | 1) << 11) | (((g << 1) | 1) << 6) | (((b << 1) | 1) << 1) | 1);
        return std::vector<u8>{static_cast<u8>(t & 0xFF), static_cast<u8>(t >> 8)};
    };
    std::vector<u8> packedBoth = packed(0, 15, 0);
    for (u8 byte : packed(1, 2, 3)) packedBoth.push_back(byte);
    const Case cases[] = {
        {"", {248, 0, 8}, {15, 255, 15, 31, 47, 63}},
        {"GL_EXT_packed_pixels", {0x03, 0xF8}, packedBoth},  // (31 << 11) | (1 << 1) | 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        gProxy.extensions = c.extensions;
        // Index 7 is what the fill routine writes for keys 3 and 4. Its colour 248, 0, 8 becomes
        // 31, 0, 1 in five bits, hence 0xF803 in the packed case.
        palette.sets[0].colors[7] = GFXPaletteEntry{248, 0, 8, 0};
        ASSERT_NE(Make(), nullptr);
        LightMapRecord* lm = LightMap(2, 1);
        lm->Samples()[0] = 0x0F0;
        lm->Samples()[1] = 0x123;
        T().RegisterLightMap(surface.get(), FillWithKeys, 3, 4, 16, 0, 0, lm);
        // One registration makes two uploads, the filled texture first and its light map second.
        ASSERT_EQ(gProxy.uploads.size(), 2u);
        const Upload& texture = gProxy.uploads[0];
        // The pool's textures get their storage when the surface is created, so a registration
        // only replaces the contents.
        EXPECT_TRUE(texture.sub);
        EXPECT_EQ(texture.width, 16);
        // Guards the range taken from the data below, which would otherwise run past the end of a
        // short upload.
        ASSERT_GE(texture.data.size(), c.firstTexel.size());
        EXPECT_EQ(std::vector<u8>(texture.data.begin(), texture.data.begin() + c.firstTexel.size()), c.firstTexel);
        const Upload& light = gProxy.uploads[1];
        EXPECT_EQ(light.width, 2);
        EXPECT_EQ(light.height, 1);
        EXPECT_EQ(light.data, c.lightTexels);
        // Both clamp to the edge (the extension is there in neither case: GL_CLAMP).
        EXPECT_EQ(Count(Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP)), 2);
        surface.reset();
    }
}

TEST_F(GLTextureTest, SecondUnitStateNeedsMultitexture) {
    struct Case {
        const char* extensions;
        std::vector<std::string> calls;
    };
    const std::string modulate = Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const std::string replace = Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const Case cases[] = {
        {"", {modulate}},
        {"GL_SGIS_multitexture",
         {Call("glSelectTextureSGIS", 0x835E), modulate, Call("glSelectTextureSGIS", 0x835F), replace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        gProxy.extensions = c.extensions;
        ASSERT_NE(Make(), nullptr);
        // The flip unsets the cache, including the unit last selected. Both units must therefore
        // be selected and sent their environment, unit 0 before unit 1.
        surface->Flip();
        ClearCalls();
        T().SetShadeMode(surface.get(), 2);
        EXPECT_EQ(gProxy.calls, c.calls);
        surface.reset();
    }
}

TEST_F(GLTextureTest, LightMappedPolygonWithMultitextureIsOnePass) {
    gProxy.extensions = "GL_SGIS_multitexture GL_EXT_texture_edge_clamp";
    ASSERT_NE(Make(), nullptr);
    LightMapRecord* lm = LightMap(8, 8);
    const GFXRect rect{0, 0, 8, 8};
    // The rectangle covers the whole 8 x 8 light map, so its coordinates differ from those of the
    // texture just by the half-texel offset.
    surface->RegisterSubTexture(1, 2, 0, lm, Bitmap(16, 16), 0, nullptr, &rect, 4);
    T().SetTextureMode(surface.get(), 2);
    ClearCalls();
    for (int i = 0; i < 3; ++i) {
        const ProjectedVertex v{static_cast<f32>(i), 0, 0.5f};
        const TextureCoord t{0.5f, 0.5f};
        T().AddVertexTex(surface.get(), &v, &t, 0);
    }
    T().EmitPolygon(surface.get());
    EXPECT_EQ(Count(Call("glBegin", GL_TRIANGLE_FAN)), 1);
    // The first unit gets the vertex's own coordinates unchanged. Each of the three vertices
    // carries both pairs, which is what lets a single fan do the work of two.
    EXPECT_EQ(Count(Call("glMultiTexCoord2fvSGIS", 0x835E, 0.5, 0.5)), 3);
    // Light map: u x 8 / 8 + 0.5 / 8 with the rectangle's full width.
    EXPECT_EQ(Count(Call("glMultiTexCoord2fvSGIS", 0x835F, 0.5625, 0.5625)), 3);
    EXPECT_EQ(Count(Call("glBlendFunc", GL_ZERO, GL_SRC_COLOR)), 0) << "no second pass";
}

}  // namespace
}  // namespace gltest
