// The Glide stand-in drawing for real on the headless host's OpenGL: what the
// entry points put into the window's 565 buffers under the combine, blend,
// fog, chroma-key, depth, clip and cull state, with textures read from the
// units' memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/glide/glide.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/compose.h"

namespace {

using namespace win;

constexpr int kWidth = 320;  // GR_RESOLUTION_320x240
constexpr FxU16 kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kBlack = 0;
constexpr float kBias = 786432.0f;

GrVertex V(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255, float oow = 1.0f) {
    GrVertex v{};
    v.x = x;
    v.y = y;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    v.oow = oow;
    v.tmuvtx[0].oow = oow;
    return v;
}

// A quad clockwise on screen with s, t running 0..256 (one texture over it).
std::array<GrVertex, 4> Quad(float x0, float y0, float x1, float y1, float oow = 1.0f, float a = 255) {
    std::array<GrVertex, 4> q{V(x0, y0, 255, 255, 255, a, oow), V(x1, y0, 255, 255, 255, a, oow),
                              V(x1, y1, 255, 255, 255, a, oow), V(x0, y1, 255, 255, 255, a, oow)};
    const float s[4] = {0, 256, 256, 0}, t[4] = {0, 0, 256, 256};
    for (int i = 0; i < 4; ++i) {
        q[i].tmuvtx[0].sow = s[i] * oow;
        q[i].tmuvtx[0].tow = t[i] * oow;
    }
    return q;
}

class GlideDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(nullptr);
        if (!host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        layer::ApplyGlideScenario(layer::DefaultGlideScenario());
        grGlideInit();
        ASSERT_EQ(grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2,
                               1),
                  FXTRUE);
        // Flat colour straight from the vertices, nothing blended.
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grBufferClear(0, 0, 0xFFFF);
    }
    void TearDown() override { layer::RemoveGlide(); }

    static FxU16 At(int x, int y) { return layer::GlideBackBuffer()[static_cast<std::size_t>(y) * kWidth + x]; }
    static void Fill(const std::array<GrVertex, 4>& q) { grDrawPolygonVertexList(4, q.data()); }
    // An 8x8 texture of one texel value in the format at address 0 of unit 0.
    static void Texture(GrTextureFormat_t format, FxU16 texel) {
        std::vector<FxU8> bytes;
        for (int i = 0; i < 64; ++i) {
            bytes.push_back(static_cast<FxU8>(texel));
            if (format >= GR_TEXFMT_16BIT) bytes.push_back(static_cast<FxU8>(texel >> 8));
        }
        UseTexture(GrTexInfo{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, format, bytes.data()});
    }
    // Downloads the texture to address 0 of unit 0 and draws with its texels.
    static void UseTexture(GrTexInfo info) {
        grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        info.data = nullptr;
        grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
};

TEST_F(GlideDrawTest, BiasedAndPlainPositionsLightTheSamePixel) {
    // The raster routines add 3 x 2^18 to x and y of most vertices and not to
    // others: both must land on the pixel whose centre is inside.
    struct Case {
        float x, y;
        int px, py;
    };
    const Case cases[] = {{5.5f, 7.5f, 5, 7}, {0.5f, 0.5f, 0, 0}, {100.25f, 30.75f, 100, 30}, {319.5f, 239.5f, 319, 239}};
    for (const Case& c : cases) {
        for (float bias : {0.0f, kBias}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " bias " << bias);
            grBufferClear(0, 0, 0xFFFF);
            const GrVertex p = V(c.x + bias, c.y + bias, 255, 0, 0);
            grDrawPoint(&p);
            EXPECT_EQ(At(c.px, c.py), kRed);
            EXPECT_EQ(At(c.px == 0 ? 1 : c.px - 1, c.py), kBlack);
        }
    }
    // A biased triangle covers what the plain one does.
    grBufferClear(0, 0, 0xFFFF);
    const GrVertex a = V(10 + kBias, 10 + kBias, 0, 255, 0), b = V(40 + kBias, 10 + kBias, 0, 255, 0),
                   c = V(10 + kBias, 40 + kBias, 0, 255, 0);
    grDrawTriangle(&a, &b, &c);
    const std::vector<FxU16> biased = layer::GlideBackBuffer();
    grBufferClear(0, 0, 0xFFFF);
    const GrVertex pa = V(10, 10, 0, 255, 0), pb = V(40, 10, 0, 255, 0), pc = V(10, 40, 0, 255, 0);
    grDrawTriangle(&pa, &pb, &pc);
    EXPECT_EQ(layer::GlideBackBuffer(), biased);
    EXPECT_EQ(At(12, 12), kGreen);
}

TEST_F(GlideDrawTest, ColourCombinesMixIteratedConstantAndTexture) {
    struct Case {
        const char* name;
        GrCombineFunction_t function;
        GrCombineFactor_t factor;
        GrCombineLocal_t local;
        GrCombineOther_t other;
        FxBool invert;
        bool textured;
        FxU16 expected;
    };
    // Iterated colour red + green (0xFFFF00), constant green + blue (0x00FFFF),
    // texture blue.
    const Case cases[] = {
        {"iterated", GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_NONE, FXFALSE, false, 0xFFE0},
        {"constant", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
         GR_COMBINE_OTHER_CONSTANT, FXFALSE, false, 0x07FF},
        {"iterated x constant", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, FXFALSE, false, kGreen},
        {"inverted iterated", GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_NONE, FXTRUE, false, kBlue},
        {"zero inverted", GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_NONE, FXTRUE, false, kWhite},
        {"texture", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE, true, kBlue},
        {"texture + iterated", GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE,
         GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE, true, kWhite},
        {"texture x iterated", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE, true, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.textured) Texture(GR_TEXFMT_RGB_565, kBlue);
        grConstantColorValue(0xFF00FFFFu);
        grColorCombine(c.function, c.factor, c.local, c.other, c.invert);
        std::array<GrVertex, 4> q = Quad(0, 0, 16, 16);
        for (GrVertex& v : q) v.b = 0;
        Fill(q);
        EXPECT_EQ(At(8, 8), c.expected);
    }
}

TEST_F(GlideDrawTest, TexturesAreReadInTheirDownloadedFormats) {
    std::array<FxU32, 256> palette{};
    palette[7] = 0x00FF0000u;   // red
    palette[9] = 0x0000FF00u;   // green
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette.data());
    struct Case {
        GrTextureFormat_t format;
        FxU16 texel;
        FxU16 expected;
    };
    const Case cases[] = {
        {GR_TEXFMT_P_8, 7, kRed},
        {GR_TEXFMT_RGB_565, 0x001F, kBlue},
        {GR_TEXFMT_ARGB_1555, 0x83E0, kGreen},    // opaque green
        {GR_TEXFMT_ARGB_4444, 0xFF00, kRed},      // opaque red
        {GR_TEXFMT_AP_88, 0xFF09, kGreen},        // alpha 255, index 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Texture(c.format, c.texel);
        Fill(Quad(0, 0, 16, 16));
        EXPECT_EQ(At(8, 8), c.expected);
    }
    // The alpha of an AP_88 texel reaches the blend: alpha 0 leaves the frame.
    grBufferClear(0x0000FF, 0, 0xFFFF);
    Texture(GR_TEXFMT_AP_88, 0x0007);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    Fill(Quad(0, 0, 16, 16));
    EXPECT_EQ(At(8, 8), kBlue);
}

// Texture coordinates run 0..256 across a texture's longer side, so the
// shorter side of a 2:1 texture ends at 128: a quad whose s, t reach the far
// corner that way shows the whole texture, each quarter in its quarter.
TEST_F(GlideDrawTest, TheShorterSideOfANonSquareTextureEndsAtHalfTheRange) {
    struct Case {
        GrAspectRatio_t aspect;
        int width, height;
        float sEnd, tEnd;
    };
    const Case cases[] = {{GR_ASPECT_2x1, 16, 8, 256, 128}, {GR_ASPECT_1x2, 8, 16, 128, 256},
                          {GR_ASPECT_4x1, 16, 4, 256, 64}};
    // The quarters: left or right half, top or bottom half.
    const FxU16 quarter[2][2] = {{kRed, kBlue}, {kGreen, kWhite}};  // [bottom][right]
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<FxU8> bytes;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const FxU16 texel = quarter[y >= c.height / 2][x >= c.width / 2];
                bytes.push_back(static_cast<FxU8>(texel));
                bytes.push_back(static_cast<FxU8>(texel >> 8));
            }
        }
        UseTexture(GrTexInfo{GR_LOD_16, GR_LOD_16, c.aspect, GR_TEXFMT_RGB_565, bytes.data()});
        grBufferClear(0, 0, 0xFFFF);
        std::array<GrVertex, 4> q = Quad(0, 0, 64, 64);
        const float s[4] = {0, c.sEnd, c.sEnd, 0}, t[4] = {0, 0, c.tEnd, c.tEnd};
        for (int i = 0; i < 4; ++i) {
            q[i].tmuvtx[0].sow = s[i];
            q[i].tmuvtx[0].tow = t[i];
        }
        Fill(q);
        for (int bottom : {0, 1})
            for (int right : {0, 1})
                EXPECT_EQ(At(right ? 56 : 8, bottom ? 56 : 8), quarter[bottom][right]) << bottom << "," << right;
    }
}

TEST_F(GlideDrawTest, BlendFogAndChromaKey) {
    // Half the constant alpha over red: a mix of both.
    grBufferClear(0xFF0000, 0, 0xFFFF);
    grConstantColorValue(0x800000FFu);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE);
    Fill(Quad(0, 0, 16, 16));
    const FxU16 mixed = At(8, 8);
    EXPECT_NEAR(mixed >> 11, 15, 1);
    EXPECT_NEAR(mixed & 0x1F, 16, 1);
    // The frame times the source colour: white x (red + green) = red + green.
    grBufferClear(0xFFFFFF, 0, 0xFFFF);
    grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
    grConstantColorValue(0xFFFFFF00u);
    Fill(Quad(0, 0, 16, 16));
    EXPECT_EQ(At(8, 8), 0xFFE0);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);

    // Fog from the vertex alpha: 255 is all fog colour, 0 none.
    grFogColorValue(0x00FF00);
    grFogMode(GR_FOG_WITH_ITERATED_ALPHA);
    grConstantColorValue(0xFF0000FFu);
    Fill(Quad(0, 0, 16, 16, 1.0f, 255));
    EXPECT_EQ(At(8, 8), kGreen);
    Fill(Quad(0, 0, 16, 16, 1.0f, 0));
    EXPECT_EQ(At(8, 8), kBlue);
    // Table fog from w: a table of full fog everywhere gives the fog colour.
    std::array<GrFog_t, GR_FOG_TABLE_SIZE> table{};
    table.fill(255);
    grFogTable(table.data());
    grFogMode(GR_FOG_WITH_TABLE);
    Fill(Quad(0, 0, 16, 16, 0.5f, 0));
    EXPECT_EQ(At(8, 8), kGreen);
    table.fill(0);
    grFogTable(table.data());
    Fill(Quad(0, 0, 16, 16, 0.5f, 0));
    EXPECT_EQ(At(8, 8), kBlue);
    grFogMode(GR_FOG_DISABLE);

    // Chroma key: black texels leave the frame as it was.
    grBufferClear(0xFF0000, 0, 0xFFFF);
    Texture(GR_TEXFMT_RGB_565, kBlack);
    grChromakeyValue(0);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    Fill(Quad(0, 0, 16, 16));
    EXPECT_EQ(At(8, 8), kRed);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    Fill(Quad(0, 0, 16, 16));
    EXPECT_EQ(At(8, 8), kBlack);
}

// The board dithers the 16-bit pixels it writes unless its dither mode is
// off: a grey between two 6-bit greens spreads over both across a 4 x 4
// block, keeping its mean, where without the dither the block is one
// colour, the nearer step (a twentieth of the colour off at dark greens).
TEST_F(GlideDrawTest, TheDitherModeSpreadsAColourBetweenStepsOverThem) {
    for (const GrDitherMode_t mode : {GR_DITHER_4x4, GR_DITHER_DISABLE}) {
        SCOPED_TRACE(mode);
        grDitherMode(mode);
        grConstantColorValue(0xFF262626u);  // 38: 9.39 steps of 6 bits
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        Fill(Quad(0, 0, 16, 16));
        double green = 0;
        std::vector<FxU16> seen;
        for (int y = 4; y < 8; ++y)
            for (int x = 4; x < 8; ++x) {
                green += (At(x, y) >> 5) & 0x3F;
                seen.push_back(At(x, y));
            }
        if (mode == GR_DITHER_4x4) {
            EXPECT_NEAR(green / 16, 38.0 * 63 / 255, 0.25);
        } else {
            EXPECT_EQ(green, 16 * 9);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), 16);
        }
    }
}

TEST_F(GlideDrawTest, WBufferClipWindowAndCulling) {
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grBufferClear(0, 0, 0xFFFF);
    // Nearer (larger 1/w) first, then a farther one over it: the near stays.
    std::array<GrVertex, 4> nearQuad = Quad(0, 0, 16, 16, 0.8f), farQuad = Quad(8, 0, 24, 16, 0.2f);
    for (GrVertex& v : nearQuad) v.g = v.b = 0;
    for (GrVertex& v : farQuad) v.r = v.b = 0;
    Fill(nearQuad);
    Fill(farQuad);
    EXPECT_EQ(At(10, 8), kRed);
    EXPECT_EQ(At(20, 8), kGreen);
    // A depth clear lets the far one through.
    grColorMask(FXFALSE, FXFALSE);
    grBufferClear(0, 0, 0xFFFF);
    grColorMask(FXTRUE, FXFALSE);
    Fill(farQuad);
    EXPECT_EQ(At(10, 8), kGreen);
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);

    // Only the clip window's pixels change, max edges excluded.
    grBufferClear(0, 0, 0xFFFF);
    grClipWindow(4, 4, 8, 8);
    Fill(Quad(0, 0, 16, 16));
    EXPECT_EQ(At(4, 4), kWhite);
    EXPECT_EQ(At(7, 7), kWhite);
    EXPECT_EQ(At(8, 8), kBlack);
    EXPECT_EQ(At(3, 5), kBlack);
    grClipWindow(0, 0, 320, 240);

    // GR_CULL_NEGATIVE drops counter-clockwise triangles (on screen, y down).
    grBufferClear(0, 0, 0xFFFF);
    grCullMode(GR_CULL_NEGATIVE);
    const GrVertex a = V(0, 0), b = V(16, 0), c = V(0, 16);
    grDrawTriangle(&a, &b, &c);  // clockwise
    EXPECT_EQ(At(2, 2), kWhite);
    grBufferClear(0, 0, 0xFFFF);
    grDrawTriangle(&a, &c, &b);
    EXPECT_EQ(At(2, 2), kBlack);
    grCullMode(GR_CULL_POSITIVE);
    grDrawTriangle(&a, &c, &b);
    EXPECT_EQ(At(2, 2), kWhite);
}

TEST_F(GlideDrawTest, LockedBuffersHoldTheDrawnPixelsAndTakeWrittenOnes) {
    // A pixel written through a back-buffer lock is under the next blend.
    GrLfbInfo_t info{};
    info.size = sizeof info;
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    static_cast<FxU16*>(info.lfbPtr)[3 * info.strideInBytes / 2 + 3] = kRed;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE);
    std::array<GrVertex, 4> q = Quad(0, 0, 8, 8);
    for (GrVertex& v : q) v.r = v.g = 0;
    Fill(q);
    EXPECT_EQ(At(3, 3), kRed | kBlue);
    EXPECT_EQ(At(4, 4), kBlue);
    // After the swap the front buffer's lock reads the drawn pixels.
    grBufferSwap(0);
    ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    EXPECT_EQ(static_cast<const FxU16*>(info.lfbPtr)[3 * info.strideInBytes / 2 + 3], kRed | kBlue);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
}

// The whole buffer crosses between memory and OpenGL only where something
// reads or writes memory, not once per triangle.
TEST_F(GlideDrawTest, FrameMovesOnlyAroundMemoryAccess) {
    Texture(GR_TEXFMT_RGB_565, kRed);
    const auto triangle = [](int i) {
        const float x = static_cast<float>(i % 20) * 16, y = static_cast<float>(i / 20) * 16;
        std::array<GrVertex, 3> t{V(x, y), V(x + 8, y), V(x, y + 8)};
        t[1].tmuvtx[0].sow = 256;
        t[2].tmuvtx[0].tow = 256;
        grDrawTriangle(&t[0], &t[1], &t[2]);
    };
    const layer::GlideDrawCounters start = layer::GlideDrawCountsNow();
    for (int i = 0; i < 50; ++i) triangle(i);
    layer::GlideDrawCounters now = layer::GlideDrawCountsNow();
    EXPECT_LE(now.frameUploads - start.frameUploads, 1);
    EXPECT_EQ(now.frameReadBacks, start.frameReadBacks);
    EXPECT_EQ(now.textureUploads - start.textureUploads, 1);

    // A lock reads the drawing back once; a write through it goes in once.
    GrLfbInfo_t info{};
    info.size = sizeof info;
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    auto* pixels = static_cast<FxU16*>(info.lfbPtr);
    EXPECT_EQ(pixels[1 * kWidth + 1], kRed);
    EXPECT_EQ(pixels[1 * kWidth + 12], kBlack);
    pixels[1 * kWidth + 12] = kGreen;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    const layer::GlideDrawCounters locked = layer::GlideDrawCountsNow();
    EXPECT_EQ(locked.frameReadBacks - now.frameReadBacks, 1);

    for (int i = 50; i < 100; ++i) triangle(i);
    now = layer::GlideDrawCountsNow();
    EXPECT_EQ(now.frameUploads - locked.frameUploads, 1);
    EXPECT_EQ(now.frameReadBacks, locked.frameReadBacks);
    EXPECT_EQ(now.textureUploads, locked.textureUploads);
    EXPECT_EQ(At(12, 1), kGreen);
    EXPECT_EQ(At(65, 65), kRed);  // triangle 84
    EXPECT_EQ(layer::GlideDrawCountsNow().frameReadBacks - now.frameReadBacks, 1);

    // Reading twice with nothing drawn between reads back nothing more;
    // the swap leaves the drawing in the front buffer.
    now = layer::GlideDrawCountsNow();
    FxU16 pixel = 0;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 1, 1, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, kRed);
    grBufferSwap(0);
    EXPECT_EQ(layer::GlideFrontBuffer()[1 * kWidth + 12], kGreen);
    EXPECT_EQ(layer::GlideDrawCountsNow().frameReadBacks, now.frameReadBacks);

    // A lock held while drawing sees each triangle as it lands.
    ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    triangle(0);
    EXPECT_EQ(static_cast<const FxU16*>(info.lfbPtr)[1 * kWidth + 1], kRed);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
}

// After a swap, a clear of the whole back buffer hands it to the drawer as
// the clear leaves it, with no upload; a clear of part of it keeps the rest.
TEST_F(GlideDrawTest, AWholeClearAfterASwapNeedsNoUploadAndAPartialOneKeepsTheRest) {
    const auto triangle = [](float x, float y, float r, float g, float b) {
        std::array<GrVertex, 3> t{V(x, y, r, g, b), V(x + 100, y, r, g, b), V(x, y + 100, r, g, b)};
        grDrawTriangle(&t[0], &t[1], &t[2]);
    };
    triangle(0, 0, 255, 0, 0);
    grBufferSwap(0);
    const layer::GlideDrawCounters start = layer::GlideDrawCountsNow();
    grBufferClear(0xFF00FF00, 0, 0xFFFF);
    triangle(200, 100, 0, 0, 255);
    EXPECT_EQ(layer::GlideDrawCountsNow().frameUploads, start.frameUploads);
    EXPECT_EQ(At(5, 5), kGreen);
    EXPECT_EQ(At(210, 110), kBlue);
    EXPECT_EQ(At(310, 230), kGreen);
    EXPECT_EQ(layer::GlideFrontBuffer()[5 * kWidth + 5], kRed);

    grClipWindow(0, 0, 50, 50);
    grBufferClear(0xFFFFFFFF, 0, 0xFFFF);
    grClipWindow(0, 0, 320, 240);
    triangle(100, 0, 0, 255, 0);
    EXPECT_EQ(At(5, 5), kWhite);
    EXPECT_EQ(At(60, 60), kGreen);
    EXPECT_EQ(At(210, 110), kBlue);
}

// A texture is converted again exactly when what it is made of changes:
// not for a write elsewhere (beside it in the same page either), the same
// bytes downloaded again, or a palette that goes and comes back.
TEST_F(GlideDrawTest, TexturesAreConvertedAgainOnlyWhenTheirSourceChanges) {
    std::vector<FxU8> blue(8 * 8 * 2), green(8 * 8 * 2);
    for (std::size_t i = 0; i < blue.size(); i += 2) {
        blue[i] = static_cast<FxU8>(kBlue);
        green[i] = static_cast<FxU8>(kGreen);
        green[i + 1] = static_cast<FxU8>(kGreen >> 8);
    }
    // Paletted texels 0..63; palette entry i blue, or (the other palette)
    // green from entry 32 on: the quad's bottom half turns green.
    std::vector<FxU8> indexes(8 * 8);
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<FxU8>(i);
    std::array<FxU32, 256> bluePalette{}, halfGreen{};
    bluePalette.fill(0x0000FF);
    halfGreen.fill(0x0000FF);
    std::fill(halfGreen.begin() + 32, halfGreen.end(), 0x00FF00);
    const auto download = [](FxU32 address, GrTextureFormat_t format, void* data) {
        GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, format, data};
        grTexDownloadMipMap(GR_TMU0, address, GR_MIPMAPLEVELMASK_BOTH, &info);
    };
    struct Case {
        const char* name;
        GrTextureFormat_t format;
        void (*change)(std::vector<FxU8>&, std::vector<FxU8>&, std::array<FxU32, 256>&, std::array<FxU32, 256>&);
        int conversions;
        FxU16 top, bottom;  // rows 2 and 7 of the quad afterwards
    };
    const Case cases[] = {
        {"nothing", GR_TEXFMT_RGB_565, [](auto&, auto&, auto&, auto&) {}, 0, kBlue, kBlue},
        {"other range of memory", GR_TEXFMT_RGB_565,
         [](auto&, auto& g, auto&, auto&) {
             GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, g.data()};
             grTexDownloadMipMap(GR_TMU0, 65536, GR_MIPMAPLEVELMASK_BOTH, &info);
         },
         0, kBlue, kBlue},
        {"the texture beside it in its page", GR_TEXFMT_RGB_565,
         [](auto&, auto& g, auto&, auto&) {
             GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, g.data()};
             grTexDownloadMipMap(GR_TMU0, 128, GR_MIPMAPLEVELMASK_BOTH, &info);
         },
         0, kBlue, kBlue},
        {"its own bytes again", GR_TEXFMT_RGB_565,
         [](auto& b, auto&, auto&, auto&) {
             GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, b.data()};
             grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
         },
         0, kBlue, kBlue},
        {"palette of a 565 texture", GR_TEXFMT_RGB_565,
         [](auto&, auto&, auto&, auto& p) { grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, p.data()); }, 0, kBlue,
         kBlue},
        {"its own bytes", GR_TEXFMT_RGB_565,
         [](auto&, auto& g, auto&, auto&) {
             GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, g.data()};
             grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
         },
         1, kGreen, kGreen},
        {"one row of it", GR_TEXFMT_RGB_565,
         [](auto&, auto& g, auto&, auto&) {
             grTexDownloadMipMapLevelPartial(GR_TMU0, 0, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                             GR_MIPMAPLEVELMASK_BOTH, g.data(), 7, 7);
         },
         1, kBlue, kGreen},
        {"the source address", GR_TEXFMT_RGB_565,
         [](auto&, auto&, auto&, auto&) {
             GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
             grTexSource(GR_TMU0, 65536, GR_MIPMAPLEVELMASK_BOTH, &info);
         },
         1, kBlue, kBlue},
        {"the palette of a paletted one", GR_TEXFMT_P_8,
         [](auto&, auto&, auto&, auto& half) { grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, half.data()); }, 1,
         kBlue, kGreen},
        {"a palette that goes and comes back", GR_TEXFMT_P_8,
         [](auto&, auto&, auto& whole, auto& half) {
             grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, half.data());
             grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, whole.data());
         },
         0, kBlue, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool paletted = c.format == GR_TEXFMT_P_8;
        grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, bluePalette.data());
        download(0, c.format, paletted ? indexes.data() : blue.data());
        download(128, GR_TEXFMT_RGB_565, blue.data());
        download(65536, c.format, paletted ? indexes.data() : blue.data());
        UseTexture(GrTexInfo{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, c.format, nullptr});
        Fill(Quad(0, 0, 8, 8));
        const int before = layer::GlideDrawCountsNow().textureUploads;
        c.change(blue, green, bluePalette, halfGreen);
        Fill(Quad(0, 0, 8, 8));
        EXPECT_EQ(layer::GlideDrawCountsNow().textureUploads - before, c.conversions);
        EXPECT_EQ(At(2, 2), c.top);
        EXPECT_EQ(At(2, 7), c.bottom);
    }
}

// A frame that draws with more textures than the stand-in keeps converts
// only the new ones each time: the old make way one at a time.
TEST_F(GlideDrawTest, BeyondTheKeptTexturesOnlyTheNewOnesAreConverted) {
    std::vector<FxU8> texels(8 * 8 * 2);
    const auto drawWith = [&](FxU32 texture) {
        // Each texture its own colour, at its own address.
        const FxU16 colour = static_cast<FxU16>(texture * 97 + 1);
        for (std::size_t i = 0; i < texels.size(); i += 2) {
            texels[i] = static_cast<FxU8>(colour);
            texels[i + 1] = static_cast<FxU8>(colour >> 8);
        }
        GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
        grTexDownloadMipMap(GR_TMU0, texture * 128, GR_MIPMAPLEVELMASK_BOTH, &info);
        UseTexture(GrTexInfo{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr});
        grTexSource(GR_TMU0, texture * 128, GR_MIPMAPLEVELMASK_BOTH, &info);
        Fill(Quad(0, 0, 8, 8));
        return colour;
    };
    // Enough textures to fill the kept ones, drawn again: none converted anew.
    constexpr FxU32 kKept = 512;
    for (FxU32 t = 0; t < kKept; ++t) drawWith(t);
    int before = layer::GlideDrawCountsNow().textureUploads;
    for (FxU32 t = kKept - 64; t < kKept; ++t) drawWith(t);
    EXPECT_EQ(layer::GlideDrawCountsNow().textureUploads - before, 0);
    // Each one more takes one conversion, and the recent ones stay.
    before = layer::GlideDrawCountsNow().textureUploads;
    for (FxU32 t = kKept; t < kKept + 32; ++t) {
        const FxU16 colour = drawWith(t);
        EXPECT_EQ(At(4, 4), colour);
    }
    for (FxU32 t = kKept - 64; t < kKept; ++t) drawWith(t);
    EXPECT_EQ(layer::GlideDrawCountsNow().textureUploads - before, 32);
}

// Frames as the game draws them (the depth cleared with the colour masked,
// polygons over the whole picture, the swap, the picture shown): each
// buffer keeps its own picture in OpenGL, so a frame moves nothing through
// memory and the display takes the front buffer straight from OpenGL. The
// back buffer after a swap holds the frame before last.
TEST_F(GlideDrawTest, FramesSwapAndShowWithoutMovingPixelsThroughMemory) {
    const auto frame = [](int n) {
        grColorMask(FXFALSE, FXFALSE);
        grDepthMask(FXTRUE);
        grBufferClear(0, 0, 0xFFFF);
        grColorMask(FXTRUE, FXFALSE);
        // Frame n draws a red square of its own, 20 pixels apart.
        const float x = 20.0f * static_cast<float>(n);
        std::array<GrVertex, 4> q = Quad(x, 10, x + 10, 20);
        for (GrVertex& v : q) v.g = v.b = 0;
        Fill(q);
        grBufferSwap(0);
    };
    frame(0);
    frame(1);
    const layer::GlideDrawCounters start = layer::GlideDrawCountsNow();
    constexpr int kFrames = 4;
    host::Frame shown;
    for (int n = 2; n < 2 + kFrames; ++n) {
        frame(n);
        ASSERT_TRUE(layer::ComposeFrame(&shown));
        ASSERT_EQ(shown.pixels.size(), static_cast<std::size_t>(kWidth) * 240);
        const auto at = [&](int x) { return shown.pixels[15 * kWidth + static_cast<std::size_t>(x)]; };
        EXPECT_EQ(at(20 * n + 5), 0xFF0000u);
        EXPECT_EQ(at(20 * (n - 2) + 5), 0xFF0000u) << "the frame before last";
        EXPECT_EQ(at(20 * (n - 1) + 5), 0u) << "the last frame, in the other buffer";
    }
    const layer::GlideDrawCounters now = layer::GlideDrawCountsNow();
    EXPECT_EQ(now.frameUploads - start.frameUploads, 0);
    EXPECT_EQ(now.frameReadBacks - start.frameReadBacks, 0);
    EXPECT_EQ(now.framesShownFromDrawer - start.framesShownFromDrawer, kFrames);
    // What memory is asked for comes back: the front buffer as shown.
    EXPECT_EQ(layer::GlideFrontBuffer()[15 * kWidth + 20 * (kFrames + 1) + 5], kRed);
    EXPECT_EQ(layer::GlideDrawCountsNow().frameReadBacks - now.frameReadBacks, 1);
}

// The display asks for the front buffer more often than it changes (the
// frame, the pump after it, refreshes while the game waits): OpenGL's
// picture is read again only after something changed the front buffer, and
// every such change shows.
TEST_F(GlideDrawTest, TheFrontIsReadFromOpenGLAgainOnlyAfterItChanged) {
    const auto redSquare = [](float x) {
        std::array<GrVertex, 4> q = Quad(x, 10, x + 10, 20);
        for (GrVertex& v : q) v.g = v.b = 0;
        Fill(q);
    };
    const auto writeFront = [] {
        GrLfbInfo_t info{};
        info.size = sizeof info;
        ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                            FXFALSE, &info),
                  FXTRUE);
        static_cast<FxU16*>(info.lfbPtr)[15 * info.strideInBytes / 2 + 105] = kGreen;
        grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    };
    struct Case {
        const char* change;
        std::function<void()> make;
        int x;                  // a pixel of row 15 the change paints
        std::uint32_t colour;   // as shown
        int readsFromOpenGl;    // picture reads of the two composes after it
    };
    const Case cases[] = {
        {"nothing", [] {}, 5, 0xFF0000u, 0},
        {"a swap", [&] { redSquare(40); grBufferSwap(0); }, 45, 0xFF0000u, 1},
        {"a draw into the front", [&] { grRenderBuffer(GR_BUFFER_FRONTBUFFER); redSquare(60);
                                        grRenderBuffer(GR_BUFFER_BACKBUFFER); }, 65, 0xFF0000u, 1},
        {"a clear of the front", [] { grRenderBuffer(GR_BUFFER_FRONTBUFFER); grClipWindow(80, 0, 90, 240);
                                      grBufferClear(0x0000FF, 0, 0xFFFF); grClipWindow(0, 0, kWidth, 240);
                                      grRenderBuffer(GR_BUFFER_BACKBUFFER); }, 85, 0x0000FFu, 1},
        {"a write through a lock", writeFront, 105, 0x00FF00u, 0},
        {"a draw into the back", [&] { redSquare(120); }, 125, 0u, 0},
    };
    redSquare(0);
    grBufferSwap(0);
    host::Frame shown;
    ASSERT_TRUE(layer::ComposeFrame(&shown));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const int before = layer::GlideDrawCountsNow().framesShownFromDrawer;
        c.make();
        for (int compose = 0; compose < 2; ++compose) {
            ASSERT_TRUE(layer::ComposeFrame(&shown));
            ASSERT_EQ(shown.pixels.size(), static_cast<std::size_t>(kWidth) * 240);
            EXPECT_EQ(shown.pixels[15 * kWidth + static_cast<std::size_t>(c.x)], c.colour);
        }
        EXPECT_EQ(layer::GlideDrawCountsNow().framesShownFromDrawer - before, c.readsFromOpenGl);
    }
}

// While its window is open the board drives the display: the picture the
// host shows is its front buffer (widened from 5-6-5), whatever windows lie
// beneath; closing the window gives the display back.
TEST_F(GlideDrawTest, TheOpenWindowIsThePictureShown) {
    grBufferClear(0x0000FF, 0, 0xFFFF);  // blue in ARGB order
    Fill(Quad(10, 10, 20, 20));
    grBufferSwap(0);
    host::Frame frame;
    ASSERT_TRUE(layer::ComposeFrame(&frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, 240);
    EXPECT_EQ(frame.pixels[5 * kWidth + 5], 0x0000FFu);
    EXPECT_EQ(frame.pixels[15 * kWidth + 15], 0xFFFFFFu);
    grSstWinClose();
    host::Frame after;
    layer::ComposeFrame(&after);
    EXPECT_NE(after.width, kWidth);
}

}  // namespace
