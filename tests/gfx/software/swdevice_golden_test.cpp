// Golden images of the software back end: a small textured, lit scene drawn
// through the raster table in every sort mode, pinned by the hash of its
// pixels; and an opaque scene that the span buffer draws exactly as the
// immediate path does when the latter gets its polygons back to front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/software/swdevice_fixture.h"

using namespace swdev;

namespace {

u8 TileTexel(i32 x, i32 y) { return static_cast<u8>(40 + ((x * 3 + y * 5) & 31)); }

void FillFloorTile(GFXBitmap* target, u32, u32) {
    for (i32 y = 0; y < target->height; ++y)
        for (i32 x = 0; x < target->width; ++x) target->pixels[y * target->stride + x] = TileTexel(x, y);
    target->paletteIndex = 0;
}

struct Textures {
    BitmapPtr brick = MakeTexture(16, 16, 0, [](i32 x, i32 y) {
        const bool mortar = (y % 4 == 3) || ((x + (y / 4 % 2) * 4) % 8 == 7);
        return mortar ? 180 : 100 + (x + y) % 6;
    });
    BitmapPtr sprite = MakeTexture(8, 8, 0, [](i32 x, i32 y) {
        const i32 dx = x * 2 - 7, dy = y * 2 - 7;
        return dx * dx + dy * dy <= 40 ? 140 + (x & 3) : 0;
    });
    BitmapPtr glass = MakeTexture(4, 4, 1, [](i32 x, i32 y) { return 220 + ((x ^ y) & 1) * 10; });
};

// A point of the camera's space on the screen: 40 pixels per unit at
// distance 1 around (32, 20); z is 1 / distance. Texture coordinates along.
V P(f32 X, f32 Y, f32 Z, f32 u = 0.0f, f32 v = 0.0f) { return V{32.0f + 40.0f * X / Z, 20.0f + 40.0f * Y / Z, 1.0f / Z, u, v}; }

// Writes the image as a PPM when KV_SWDEVICE_DUMP names a folder (to look at
// a changed golden image).
void Dump(const Canvas& c, const std::string& name) {
    const char* folder = std::getenv("KV_SWDEVICE_DUMP");
    if (folder == nullptr) return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << c.s()->width << " " << c.s()->height << "\n255\n";
    const GFXPaletteEntry* colours = c.s()->palette->sets[0].colors;
    for (u8 p : c.Pixels()) out << colours[p].red << colours[p].green << colours[p].blue;
}

// The scene: a lit, perspective floor from the texture cache; a hazed, flat
// back wall; a smooth-shaded triangle; a perspective brick panel that cuts
// through it in depth; a keyed, shaded sprite; a triangle hazed per vertex on
// the floor; a translucent glass pane; a rectangle and points placed at
// depths.
void DrawScene(Canvas& c, u32 sortMode, const Textures& t) {
    GFXSurface* s = c.s();
    GFXRasterTable* rt = c.rt();
    rt->Clear(s, 12);
    rt->Begin3D(s);
    rt->SetDepthTest(s, sortMode);

    // Floor: texture mode 2 with a light map falling off to the right.
    LightMapRecord* light = rt->AllocLightMap(s, 9);
    light->width = 3;
    light->height = 3;
    light->x = 0;
    light->y = 0;
    const u16 levels[9] = {15, 9, 3, 14, 8, 2, 12, 6, 1};
    for (int i = 0; i < 9; ++i) light->Samples()[i] = static_cast<u16>(levels[i] << 12);
    rt->RegisterLightMap(s, FillFloorTile, 0xF100, 1, 16, 16, 3, light);
    rt->SetShadeMode(s, 1);
    rt->SetHazeMode(s, 8);
    rt->SetAlphaMode(s, 0);
    rt->SetTransparency(s, 0);
    rt->SetTextureMode(s, 2);
    rt->SetPerspectiveCorrection(s, 1);
    Polygon(s, {P(-1.25f, 1, 6, 0, 0), P(1.25f, 1, 6, 1, 0), P(1.25f, 1, 1.6f, 1, 1), P(-1.25f, 1, 1.6f, 0, 1)}, true);

    // Back wall: flat light 0.6, hazed by 0.4 (mode word 16).
    rt->SetTextureMode(s, 0);
    rt->SetShadeMode(s, 2);
    rt->SetHazeMode(s, 16);
    rt->SetLightIntensity(s, 0.6f);
    rt->SetHazeValue(s, 0.4f);
    rt->SetColourIndex(s, 120, 0);
    Polygon(s, {{0, 0, 0.05f}, {64, 0, 0.05f}, {64, 27, 0.05f}, {0, 27, 0.05f}});

    // Smooth-shaded triangle (the split flag is on: it goes out as is).
    rt->SetHazeMode(s, 8);
    rt->SetShadeMode(s, 4);
    rt->SetColourIndex(s, 90, 0);
    Polygon(s,
            {{22, 3, 0.30f, 0, 0, 1.0f, 1.0f, 1.0f},
             {40, 30, 0.30f, 0, 0, 0.3f, 0.5f, 0.2f},
             {6, 34, 0.30f, 0, 0, 0.05f, 0.1f, 0.0f}},
            false, true);

    // Brick panel, perspective and flat-lit, crossing the triangle in depth.
    rt->SetShadeMode(s, 2);
    rt->SetLightIntensity(s, 0.8f);
    rt->SetTextureMode(s, 1);
    rt->SetPerspectiveCorrection(s, 1);
    rt->SetTexture(s, t.brick.get());
    Polygon(s, {P(-1.5f, -1, 2.5f, 0, 0), P(0.2f, -1, 4, 1, 0), P(0.2f, 0.6f, 4, 1, 1), P(-1.5f, 0.6f, 2.5f, 0, 1)}, true);

    // Keyed sprite, affine and shaded per vertex (mode word 67), as a fan.
    rt->SetShadeMode(s, 4);
    rt->SetPerspectiveCorrection(s, 0);
    rt->SetTransparency(s, 1);
    rt->SetTexture(s, t.sprite.get());
    Polygon(s,
            {{44, 4, 0.75f, 0, 0, 1, 1, 1}, {60, 4, 0.75f, 1, 0, 1, 1, 1}, {60, 20, 0.75f, 1, 1, 0.4f, 0.4f, 0.4f},
             {44, 20, 0.75f, 0, 1, 0.4f, 0.4f, 0.4f}},
            true, true);
    rt->SetTransparency(s, 0);

    // A triangle hazed per vertex (mode word 8) standing on the floor.
    rt->SetTextureMode(s, 0);
    rt->SetShadeMode(s, 1);
    rt->SetHazeMode(s, 32);
    rt->SetColourIndex(s, 60, -1);
    Polygon(s, {{48, 24, 0.50f, 0, 0, 0, 0, 0, 0.0f}, {62, 44, 0.50f, 0, 0, 0, 0, 0, 1.0f}, {40, 44, 0.50f, 0, 0, 0, 0, 0, 0.5f}},
            false, true);
    rt->SetHazeMode(s, 8);

    // Glass: translucent through the second set (mode word 38), in front.
    rt->SetTextureMode(s, 1);
    rt->SetPerspectiveCorrection(s, 1);
    rt->SetAlphaMode(s, 3);
    rt->SetTexture(s, t.glass.get());
    Polygon(s, {{26, 20, 0.80f, 0, 0}, {46, 20, 0.80f, 1, 0}, {46, 38, 0.80f, 1, 1}, {26, 38, 0.80f, 0, 1}}, true);
    rt->SetAlphaMode(s, 0);

    // A rectangle in front of the wall, points in front of and behind the
    // floor.
    const GFXRect badge{4, 2, 11, 6};
    rt->FillRect(s, &badge, 0.95f, 210);
    for (i32 i = 0; i < 8; ++i) {
        const GFXPoint p{4 + i * 8, 43};
        rt->DrawPoint(s, &p, i % 2 == 0 ? 0.99f : 0.01f, 230);
    }
    rt->End3D(s);
}

class SoftGoldenTest : public SoftTest {};

TEST_F(SoftGoldenTest, TexturedLitSceneInEverySortMode) {
    BuildCacheNoise(0.5f);
    SetCacheNoiseSeed(0);
    const Textures textures;
    const struct {
        u32 sortMode;
        u64 hash;
    } golden[] = {
        {0, 0xf5b03eb06c0fd6efull},
        {1, 0x33865d3aef73db53ull},
        {2, 0x33865d3aef73db53ull},
        {3, 0xb66ef6e4de3b100eull},
        {4, 0xb66ef6e4de3b100eull},
    };
    std::vector<u64> hashes;
    for (const auto& g : golden) {
        Canvas c(64, 48, palette());
        gSurfaceCache.Flush();
        DrawScene(c, g.sortMode, textures);
        Dump(c, "scene" + std::to_string(g.sortMode));
        hashes.push_back(Fnv1a(c.Pixels()));
        EXPECT_EQ(hashes.back(), g.hash) << "sort mode " << g.sortMode << std::hex << " hash 0x" << hashes.back();
        EXPECT_EQ(gRenderStats.polygonsSubmitted, 8u) << g.sortMode;  // the sprite is two triangles
        EXPECT_EQ(gSoftRaster.sortMode, 0u);
    }
    // Sort modes 1 and 2 decide by depth alike, as do the keyed modes 3 and 4.
    EXPECT_EQ(hashes[1], hashes[2]);
    EXPECT_EQ(hashes[3], hashes[4]);
    EXPECT_NE(hashes[0], hashes[1]);
    EXPECT_NE(hashes[1], hashes[3]);
    ClearCacheNoise();
}

// Opaque polygons of every fill family side by side in front of a solid
// background: the span starts of a perspective, affine or shaded polygon
// decide the steps of its fill, so they must not be partly hidden for the two
// paths to agree pixel for pixel. The background's solid fill does not care.
struct Piece {
    f32 depth;
    std::function<void(GFXSurface*, GFXRasterTable*)> draw;
};

std::vector<Piece> OpaqueScene(const Textures& t) {
    std::vector<Piece> pieces;
    pieces.push_back({0.1f, [](GFXSurface* s, GFXRasterTable* rt) {
                          rt->SetTextureMode(s, 0);
                          rt->SetShadeMode(s, 2);
                          rt->SetLightIntensity(s, 0.7f);
                          rt->SetColourIndex(s, 120, 0);
                          Polygon(s, {{0, 0, 0.1f}, {64, 0, 0.1f}, {64, 48, 0.1f}, {0, 48, 0.1f}});
                      }});
    pieces.push_back({0.3f, [&t](GFXSurface* s, GFXRasterTable* rt) {
                          rt->SetShadeMode(s, 2);
                          rt->SetLightIntensity(s, 0.9f);
                          rt->SetTextureMode(s, 1);
                          rt->SetPerspectiveCorrection(s, 1);
                          rt->SetTexture(s, t.brick.get());
                          Polygon(s,
                                  {P(-1.5f, -0.9f, 2.5f, 0, 0), P(-0.2f, -0.9f, 4, 1, 0), P(-0.2f, 0.1f, 4, 1, 1),
                                   P(-1.5f, 0.1f, 2.5f, 0, 1)},
                                  true);
                      }});
    pieces.push_back({0.5f, [](GFXSurface* s, GFXRasterTable* rt) {
                          rt->SetTextureMode(s, 0);
                          rt->SetShadeMode(s, 4);
                          rt->SetColourIndex(s, 90, 0);
                          // A fan of three triangles sharing two edges.
                          Polygon(s,
                                  {{36.5f, 2.25f, 0.5f, 0, 0, 1.0f, 1.0f, 1.0f},
                                   {61.75f, 3.5f, 0.5f, 0, 0, 0.3f, 0.5f, 0.2f},
                                   {62.0f, 18.0f, 0.5f, 0, 0, 0.05f, 0.1f, 0.0f},
                                   {50.25f, 23.5f, 0.5f, 0, 0, 0.6f, 0.2f, 0.9f},
                                   {37.0f, 17.5f, 0.5f, 0, 0, 0.2f, 0.9f, 0.4f}},
                                  false, true);
                      }});
    pieces.push_back({0.6f, [&t](GFXSurface* s, GFXRasterTable* rt) {
                          rt->SetShadeMode(s, 4);
                          rt->SetTextureMode(s, 1);
                          rt->SetPerspectiveCorrection(s, 0);
                          rt->SetTexture(s, t.brick.get());
                          Polygon(s,
                                  {{36.5f, 27.0f, 0.6f, 0, 0, 1, 1, 1}, {62.0f, 28.5f, 0.6f, 1, 0, 0.6f, 0.6f, 0.6f},
                                   {60.0f, 46.0f, 0.6f, 1, 1, 0.2f, 0.2f, 0.2f}, {40.0f, 44.0f, 0.6f, 0, 1, 0.8f, 0.8f, 0.8f}},
                                  true, true);
                      }});
    pieces.push_back({0.7f, [](GFXSurface* s, GFXRasterTable* rt) {
                          rt->SetTextureMode(s, 0);
                          rt->SetShadeMode(s, 1);
                          rt->SetHazeMode(s, 32);
                          rt->SetColourIndex(s, 60, -1);
                          Polygon(s,
                                  {{2, 28, 0.7f, 0, 0, 0, 0, 0, 0.0f},
                                   {30, 46, 0.7f, 0, 0, 0, 0, 0, 1.0f},
                                   {2, 46, 0.7f, 0, 0, 0, 0, 0, 0.5f}},
                                  false, true);
                          rt->SetHazeMode(s, 8);
                      }});
    return pieces;
}

TEST_F(SoftGoldenTest, SpanModeEqualsImmediateModeOnAnOpaqueScene) {
    const Textures textures;
    std::vector<Piece> pieces = OpaqueScene(textures);

    // Immediate: back to front.
    Canvas immediate(64, 48, palette());
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.depth < b.depth; });
    immediate.rt()->Begin3D(immediate.s());
    for (const Piece& p : pieces) p.draw(immediate.s(), immediate.rt());
    immediate.rt()->End3D(immediate.s());
    Dump(immediate, "opaque_immediate");

    // Span buffer, in two other orders.
    for (int order = 0; order < 2; ++order) {
        if (order == 0) std::reverse(pieces.begin(), pieces.end());
        if (order == 1) std::rotate(pieces.begin(), pieces.begin() + 2, pieces.end());
        Canvas span(64, 48, palette());
        span.rt()->Begin3D(span.s());
        span.rt()->SetDepthTest(span.s(), 1);
        for (const Piece& p : pieces) p.draw(span.s(), span.rt());
        span.rt()->End3D(span.s());
        Dump(span, "opaque_span" + std::to_string(order));
        const std::vector<u8> a = immediate.Pixels(), b = span.Pixels();
        i32 differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "order " << order;
    }
}

}  // namespace
