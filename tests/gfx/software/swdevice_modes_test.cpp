// The software back end's mode words and the fills they reach: every word the
// raster state can make draws, translucent polygons blend through the
// palette's translucency table (or draw opaque without one), and entry 8
// copies a whole surface.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gfx/software/spanfill.h"
#include "gfx/software/swdevice_fixture.h"

using namespace swdev;

namespace {

class SoftModesTest : public SoftTest {};

constexpr u8 kBackground = 7;

// A quad over most of a 32 x 16 canvas; u runs 0..1 left to right, v top to
// bottom. Colours white, no haze.
void Quad(GFXSurface* s, bool tex, bool colour) {
    AddVertices(s,
                {{2, 2, 0.5f, 0, 0, 1, 1, 1, 0},
                 {30, 2, 0.5f, 1, 0, 1, 1, 1, 0},
                 {30, 14, 0.5f, 1, 1, 1, 1, 1, 0},
                 {2, 14, 0.5f, 0, 1, 1, 1, 1, 0}},
                tex, colour);
    s->rasterTable->EmitPolygon(s);
}

TEST_F(SoftModesTest, EveryWordTakesTheNearestMemberAndTheOrderOfGivingUpBits) {
    for (u32 word = 0; word < 256; ++word) {
        if ((word & 6u) == 4u) continue;  // perspective without a texture: never made
        const u32 member = SoftFillModeFor(word);
        EXPECT_NE(FillInstallerFor(member), FillSpanEmpty) << word;
        EXPECT_EQ(member & ~word, 0u) << word << ": a member never adds a bit";
        EXPECT_EQ(member & 6u, word & 6u) << word << ": the texture bits stay";
        if (FillInstallerFor(word) != FillSpanEmpty) {
            EXPECT_EQ(member, word);
        }
        EXPECT_EQ(gSoftDispatch.fill[word], FillInstallerFor(member)) << word;
        EXPECT_EQ(gSoftDispatch.fillMode[word], member) << word;
        EXPECT_EQ(SoftFillModeFor(word | 0x300u), member) << "only the low 8 bits count";
    }
    const struct {
        u32 word, member;
        const char* why;
    } cases[] = {
        {128, 0, "repeat without a texture"},
        {130, 2, "affine mapping has no repeating member"},
        {135, 134, "repeat outranks per-vertex shading"},
        {33, 32, "translucency outranks per-vertex shading"},
        {35, 34, "translucent shaded texture"},
        {48, 32, "translucent flat colour"},
        {114, 82, "a keyed outline outranks translucency"},
        {166, 134, "repeat outranks translucency"},
        {194, 66, "keyed affine with repeat"},
        {199, 198, "keyed shaded perspective with repeat"},
    };
    for (const auto& c : cases) EXPECT_EQ(SoftFillModeFor(c.word), c.member) << c.word << ": " << c.why;
}

// Every combination of the state calls the material face drawers make: 80
// different mode words, each drawing the quad with sensible colours.
TEST_F(SoftModesTest, EveryReachableModeWordDraws) {
    Canvas c(32, 16, palette());
    GFXRasterTable* rt = c.rt();
    // Texel columns 0-5 are 20, 6-11 are 220, 12-15 are 0.
    auto texture = MakeTexture(16, 16, 0, [](i32 x, i32) { return x < 6 ? 20 : (x < 12 ? 220 : 0); });
    enum Texturing { kNone, kAffine, kPerspective };
    std::set<u32> words;
    for (u32 shade : {1u, 2u, 4u})
        for (u32 haze : {8u, 16u, 32u})
            for (Texturing texturing : {kNone, kAffine, kPerspective})
                for (u32 keyed : {0u, 1u})
                    for (u32 alpha : {0u, 1u})
                        for (u32 repeat : {0u, 1u}) {
                            ResetSoftRasterForTesting();
                            c.Fill(kBackground);
                            gRenderStats = GFXRenderStats{};
                            rt->SetShadeMode(c.s(), shade);
                            rt->SetHazeMode(c.s(), haze);
                            rt->SetHazeValue(c.s(), 0.0f);
                            rt->SetLightIntensity(c.s(), 1.0f);
                            rt->SetTransparency(c.s(), keyed);
                            rt->SetTextureRepeat(c.s(), repeat);
                            rt->SetPerspectiveCorrection(c.s(), texturing == kPerspective ? 1 : 0);
                            rt->SetTextureMode(c.s(), texturing == kNone ? 0 : 1);
                            rt->SetAlphaMode(c.s(), alpha);
                            if (texturing == kNone) {
                                rt->SetColourIndex(c.s(), 90, 0);
                            } else {
                                rt->SetTexture(c.s(), texture.get());
                            }
                            const u32 word = gSoftDispatch.mode;
                            words.insert(word);
                            Quad(c.s(), texturing != kNone, shade == 4 || haze == 32);

                            const std::string at = "word " + std::to_string(word) + " (shade " +
                                                   std::to_string(shade) + ", haze " + std::to_string(haze) + ")";
                            EXPECT_GE(gRenderStats.polygonsDrawn, 1u) << at;
                            const u8 left = c.At(6, 8), middle = c.At(16, 8), right = c.At(27, 8);
                            EXPECT_NE(left, kBackground) << at;
                            EXPECT_NE(middle, kBackground) << at;
                            if (texturing == kNone) {
                                EXPECT_EQ(left, middle) << at << ": one colour";
                            } else {
                                EXPECT_NE(left, middle) << at << ": the texture shows";
                            }
                            if (word & kSoftModeKeyed) {
                                EXPECT_EQ(right, kBackground) << at << ": texel 0 keyed out";
                            }
                            EXPECT_EQ(c.At(0, 0), kBackground) << at;
                            EXPECT_EQ(c.At(31, 15), kBackground) << at;
                            EXPECT_TRUE(c.GuardsIntact()) << at;
                        }
    EXPECT_EQ(words.size(), 80u);
}

// A floor seen in perspective through a 128 x 96 view: the screen position
// and depth of the point (x, z) of the plane under the eye. The view is
// moved by a fraction of a pixel so that no pixel samples the texture on a
// texel's edge, where the two ways of drawing could round apart.
V FloorPoint(f32 x, f32 z, f32 u, f32 v) { return V{64.37f + 128.0f * x / z, 8.29f + 160.0f / z, 1.0f / z, u, v}; }

// The floor's square x -1..1, z 2..4 drawn as one quad whose texture runs
// twice across each way (corners far left, far right, near right, near
// left), or as the four quarters that show one whole texture each.
void RepeatedFloor(GFXSurface* s, bool quarters) {
    if (!quarters) {
        Polygon(s, {FloorPoint(-1, 4, 0, 0), FloorPoint(1, 4, 2, 0), FloorPoint(1, 2, 2, 2), FloorPoint(-1, 2, 0, 2)}, true);
        return;
    }
    for (const f32 x0 : {-1.0f, 0.0f})
        for (const f32 z0 : {3.0f, 2.0f})
            Polygon(s, {FloorPoint(x0, z0 + 1, 0, 0), FloorPoint(x0 + 1, z0 + 1, 1, 0), FloorPoint(x0 + 1, z0, 1, 1),
                        FloorPoint(x0, z0, 0, 1)},
                    true);
}

// A texture repeated across one perspective quad draws texel for texel what
// the same texture draws across separate quads, in each drawing path and
// each repeating member; without the repeat the quad's far half holds the
// last texel column and row, drawn out in streaks.
TEST_F(SoftModesTest, ATextureRepeatedAcrossOneQuadDrawsAsSeparateQuads) {
    // Texels of many colours (8..247), never the background's 7.
    auto texture = MakeTexture(16, 16, 0, [](i32 x, i32 y) { return 8 + (x * 16 + y * 7) % 240; });
    const struct Case {
        const char* what;
        u32 sortMode;  // 0 draws each polygon at once, 1 through the span buffer
        u32 shade;     // 1 the texels themselves, 2 through the polygon's shade row
        u32 repeat;
        bool same;
    } cases[] = {
        {"at once", 0, 1, 1, true},
        {"span buffer", 1, 1, 1, true},
        {"flat shaded", 0, 2, 1, true},
        {"flat shaded, span buffer", 1, 2, 1, true},
        {"without repeat", 0, 1, 0, false},
    };
    for (const Case& k : cases) {
        std::vector<u8> drawn[2];
        for (const bool quarters : {false, true}) {
            Canvas c(128, 96, kBackground, palette());
            GFXRasterTable* rt = c.rt();
            ResetSoftRasterForTesting();
            rt->Begin3D(c.s());
            rt->SetDepthTest(c.s(), k.sortMode);
            rt->SetShadeMode(c.s(), k.shade);
            rt->SetLightIntensity(c.s(), 1.0f);
            rt->SetTextureRepeat(c.s(), k.repeat);
            rt->SetPerspectiveCorrection(c.s(), 1);
            rt->SetTextureMode(c.s(), 1);
            rt->SetTexture(c.s(), texture.get());
            RepeatedFloor(c.s(), quarters);
            rt->End3D(c.s());
            EXPECT_TRUE(c.GuardsIntact()) << k.what;
            drawn[quarters] = c.Pixels();
        }
        i32 differing = 0, floor = 0;
        for (std::size_t i = 0; i < drawn[0].size(); ++i) {
            differing += drawn[0][i] != drawn[1][i];
            floor += drawn[1][i] != kBackground;
        }
        EXPECT_GT(floor, 3000) << k.what << ": the quarters cover the floor";
        if (k.same) {
            EXPECT_EQ(differing, 0) << k.what;
        } else {
            EXPECT_GT(differing, floor / 2) << k.what;
        }
    }
}

// A translucent polygon over a known background, drawn at once and through
// the span buffer: each pixel is the translucency table's blend of what the
// polygon draws with the background, whichever set the polygon selected.
TEST_F(SoftModesTest, TranslucentPolygonsBlendThroughThePalettesTable) {
    Canvas c(32, 16, palette());
    GFXRasterTable* rt = c.rt();
    auto texture = MakeTexture(8, 8, 0, [](i32, i32) { return 150; });
    const u8* blend = translucent().translucencyTable;
    const u8* S = shaded().shadeTable;
    const struct Case {
        const char* name;
        u32 shade;
        i32 textureMode;  // 0 none, 1 affine, 2 perspective
        u32 alpha;
        i32 setId;  // of the colour index
        u32 word;
        u8 source;  // what is blended over the background
    } cases[] = {
        {"flat texture, affine", 2, 1, 1, 0, 2 | 16 | 32, 150},
        {"flat texture, perspective", 2, 2, 1, 0, 2 | 4 | 16 | 32, 150},
        {"unlit texture", 1, 1, 1, 0, 2 | 32, 150},
        {"per-vertex shaded texture", 4, 1, 1, 0, 1 | 2 | 32, 150},
        {"per-vertex shaded perspective", 4, 2, 1, 0, 1 | 2 | 4 | 32, 150},
        {"flat colour, shaded set", 2, 0, 1, 0, 16 | 32, S[15 * 256 + 90]},
        {"flat colour, alpha 4, translucent set", 2, 0, 4, 1, 16 | 32, 90},
        {"per-vertex shaded colour", 4, 0, 1, 0, 1 | 32, S[15 * 256 + 90]},
    };
    for (const Case& k : cases)
        for (u32 sortMode : {0u, 1u}) {
            ResetSoftRasterForTesting();
            c.Fill(40);
            rt->Begin3D(c.s());
            rt->SetDepthTest(c.s(), sortMode);
            rt->SetShadeMode(c.s(), k.shade);
            rt->SetLightIntensity(c.s(), 1.0f);
            rt->SetPerspectiveCorrection(c.s(), k.textureMode == 2 ? 1 : 0);
            rt->SetTextureMode(c.s(), k.textureMode == 0 ? 0 : 1);
            rt->SetAlphaMode(c.s(), k.alpha);
            if (k.textureMode == 0) {
                rt->SetColourIndex(c.s(), 90, k.setId);
            } else {
                rt->SetTexture(c.s(), texture.get());
            }
            const std::string at = std::string(k.name) + (sortMode ? ", span buffer" : ", at once");
            EXPECT_EQ(gSoftDispatch.mode, k.word) << at;
            Quad(c.s(), k.textureMode != 0, k.shade == 4);
            rt->End3D(c.s());
            EXPECT_EQ(c.At(16, 8), blend[k.source * 256 + 40]) << at;
            EXPECT_EQ(c.At(6, 12), c.At(16, 8)) << at;
            EXPECT_EQ(c.At(0, 0), 40) << at;
            EXPECT_EQ(gRenderStats.polygonsDrawn, (k.shade == 4 || k.textureMode == 1) ? 2u : 1u) << at << ": triangles when split";
        }
}

// Without a translucency table anywhere in the palette, translucent polygons
// draw what the same state draws opaque.
TEST_F(SoftModesTest, PaletteWithoutATranslucencyTableDrawsOpaque) {
    std::vector<gfxpal::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[static_cast<size_t>(i)] = gfxpal::Colour{static_cast<u8>(i), 0, static_cast<u8>(255 - i)};
    gfxpal::TableOptions options;
    options.translucent = false;
    const std::unique_ptr<GFXPalette> opaque = gfxpal::BuildPalette(colours, options);
    ASSERT_NE(opaque, nullptr);
    Canvas c(32, 16, opaque.get());
    GFXRasterTable* rt = c.rt();
    auto texture = MakeTexture(8, 8, 0, [](i32 x, i32 y) { return 100 + x + 8 * y; });
    for (i32 textureMode : {0, 1, 2})
        for (u32 shade : {1u, 2u}) {
            std::vector<u8> pictures[2];
            for (u32 alpha : {0u, 1u}) {
                ResetSoftRasterForTesting();
                c.Fill(kBackground);
                rt->SetShadeMode(c.s(), shade);
                rt->SetLightIntensity(c.s(), 1.0f);
                rt->SetPerspectiveCorrection(c.s(), textureMode == 2 ? 1 : 0);
                rt->SetTextureMode(c.s(), textureMode == 0 ? 0 : 1);
                rt->SetAlphaMode(c.s(), alpha);
                if (textureMode == 0) {
                    rt->SetColourIndex(c.s(), 90, 0);
                } else {
                    rt->SetTexture(c.s(), texture.get());
                }
                Quad(c.s(), textureMode != 0, false);
                pictures[alpha] = c.Pixels();
            }
            const std::string at = "texture mode " + std::to_string(textureMode) + ", shade " + std::to_string(shade);
            EXPECT_EQ(pictures[1], pictures[0]) << at;
            EXPECT_LT(c.Count(kBackground), 32 * 16 / 2) << at;
        }
}

// Entry 8 copies the whole source to the point, clipped to the clip
// rectangle and the target.
TEST_F(SoftModesTest, DrawSurfaceCopiesTheWholeSourceClipped) {
    std::unique_ptr<GFXMemSurface> source(GFXMemSurface::CreateSized(4, 3, 8));
    source->LockCounted(0);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 4; ++x) source->pixels[y * source->pitch + x] = static_cast<u8>(1 + x + 4 * y);
    source->UnlockCounted();

    Canvas c(8, 6, palette());
    const struct {
        GFXPoint at;
        GFXRect clip;
    } cases[] = {
        {{2, 1}, {0, 0, 7, 5}},    // inside
        {{-2, -1}, {0, 0, 7, 5}},  // cut at the left and top edges
        {{6, 4}, {0, 0, 7, 5}},    // cut at the right and bottom edges
        {{8, 0}, {0, 0, 7, 5}},    // wholly outside
        {{-4, 0}, {0, 0, 7, 5}},   // wholly outside on the left
        {{0, 0}, {1, 1, 2, 5}},    // cut by the clip rectangle
        {{5, 3}, {0, 0, 20, 20}},  // a clip rectangle larger than the surface
    };
    for (const auto& k : cases) {
        c.Fill(0);
        c.s()->clipRect = k.clip;
        c.rt()->DrawSurface(c.s(), source.get(), &k.at);
        for (i32 y = 0; y < 6; ++y)
            for (i32 x = 0; x < 8; ++x) {
                const i32 sx = x - k.at.x, sy = y - k.at.y;
                const bool inClip = x >= k.clip.left && x <= k.clip.right && y >= k.clip.top && y <= k.clip.bottom;
                const bool inSource = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                const u8 expected = inClip && inSource ? static_cast<u8>(1 + sx + 4 * sy) : 0;
                EXPECT_EQ(c.At(x, y), expected) << "at " << k.at.x << "," << k.at.y << " pixel " << x << "," << y;
            }
        EXPECT_TRUE(c.GuardsIntact());
    }
    EXPECT_EQ(source->lockCount, 0u);

    // A source of another depth is not copied.
    std::unique_ptr<GFXMemSurface> wide(GFXMemSurface::CreateSized(4, 3, 16));
    c.Fill(0);
    c.s()->clipRect = GFXRect{0, 0, 7, 5};
    const GFXPoint origin{0, 0};
    c.rt()->DrawSurface(c.s(), wide.get(), &origin);
    EXPECT_EQ(c.Count(0), 48);
}

}  // namespace
