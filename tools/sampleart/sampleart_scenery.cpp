// The sample scenery's textures: bark, needles, rock, planks, reeds and lily
// pads, from the sample colours' ramps and a fixed hash for their grain.
#include "sampleart/sampleart_scenery.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "gfx/gfxbitmap.h"
#include "gsb/gsb_writer.h"
#include "pvol/pvol_writer.h"

namespace mkdata {

namespace {

constexpr i32 kSide = 64;

// A repeatable value in 0..255 for a texel and a seed.
i32 Grain(i32 x, i32 y, u32 seed) {
    u32 h = static_cast<u32>(x) * 374761393u + static_cast<u32>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<i32>((h ^ (h >> 16)) & 0xFF);
}

// A 64 x 64 picture from the palette index of each texel.
Bytes Picture(const std::function<u8(i32 x, i32 y)>& texel) {
    gsb::Bmp bmp;
    bmp.width = kSide;
    bmp.height = kSide;
    bmp.depth = 8;
    for (i32 y = 0; y < kSide; ++y)
        for (i32 x = 0; x < kSide; ++x) bmp.pixels.push_back(texel(x, y));
    for (const Rgb& c : SampleColours()) bmp.colours.push_back({c.red, c.green, c.blue});
    return gsb::BuildBmp(bmp);
}

}  // namespace

Bytes KeyedTexture(i32 side, const std::function<u8(i32 x, i32 y)>& texel) {
    Bytes out;
    GFXBitmap* bitmap = GFXBitmap::Create(side, side, 8);
    if (bitmap == nullptr) return out;
    for (i32 y = 0; y < side; ++y)
        for (i32 x = 0; x < side; ++x) bitmap->pixels[y * bitmap->stride + x] = texel(x, y);
    bitmap->flags |= GFXBitmap::kTransparent;
    pvol::AppendStream stream(&out);
    if (!bitmap->Write(&stream, 0)) out.clear();
    GFXBitmap::Destroy(bitmap);
    return out;
}

Bytes FirBarkTexture() {
    return Picture([](i32 x, i32 y) {
        // Furrows every 8 texels, wavering a little down the trunk.
        const i32 furrow = (x + (y / 16) % 2 * 3) % 8;
        const i32 level = (furrow == 0 ? 30 : 70) + Grain(x, y, 1) / 6;
        return Shade(kTanRamp, level);
    });
}

Bytes FirNeedlesTexture() {
    return Picture([](i32 x, i32 y) {
        // Short strokes slanting down from both sides of twigs 8 texels apart.
        const i32 across = x % 16 < 8 ? (x % 8 + y) % 8 : (8 - x % 8 + y) % 8;
        const i32 level = (across < 2 ? 140 : 80) + Grain(x, y, 2) / 5 - 25;
        return Shade(kGreenRamp, level);
    });
}

Bytes RockTexture() {
    return Picture([](i32 x, i32 y) {
        // Blotches of four texels with fine speckle, and a thin dark crack.
        const i32 blotch = Grain(x / 4, y / 4, 3) / 3;
        const i32 speckle = Grain(x, y, 4) / 8;
        const bool crack = std::abs((x * 3 + y * 2) % 53 - 26) == 0 && y > 8 && y < 56;
        return Shade(kGreyRamp, crack ? 40 : 90 + blotch + speckle);
    });
}

Bytes PlankTexture() {
    return Picture([](i32 x, i32 y) {
        // Four planks across; a seam on each plank's edge, grain along v and
        // each plank a shade of its own.
        const i32 plank = x / 16;
        if (x % 16 == 0) return Shade(kTanRamp, 25);
        const i32 grain = (Grain(x, y / 8, 5) % 24) - 12;
        return Shade(kTanRamp, 150 + plank * 12 + grain + Grain(x, y, 6) / 16);
    });
}

Bytes ReedTexture() {
    return KeyedTexture(kSide, [](i32 x, i32 y) -> u8 {
        // Five blades rising from the bottom row, thinning towards their
        // tops at different heights; the tallest carry a seed head.
        constexpr i32 kRoots[5] = {6, 18, 31, 44, 57};
        constexpr i32 kTops[5] = {14, 2, 8, 4, 20};
        for (i32 b = 0; b < 5; ++b) {
            const i32 top = kTops[b];
            if (y < top) continue;
            const f32 rise = static_cast<f32>(kSide - y) / static_cast<f32>(kSide - top);  // 0 bottom .. 1 top
            const f32 centre = static_cast<f32>(kRoots[b]) + (b % 2 ? 3.0f : -3.0f) * rise * rise;
            const f32 half = 1.6f * (1.0f - rise) + 0.5f;
            if (std::fabs(static_cast<f32>(x) + 0.5f - centre) > half) continue;
            if (top < 10 && y < top + 9) return Shade(kTanRamp, 90 + Grain(x, y, 7) / 4);  // the seed head
            return Shade(kGreenRamp, 70 + static_cast<i32>(rise * 90));
        }
        return 0;  // the key colour: not drawn
    });
}

Bytes LilyPadTexture() {
    return Picture([](i32 x, i32 y) {
        // Veins from the middle every eighth of a turn over a green that is
        // lighter towards the rim.
        const f32 dx = static_cast<f32>(x) - 31.5f, dy = static_cast<f32>(y) - 31.5f;
        const f32 r = std::sqrt(dx * dx + dy * dy) / 32.0f;
        const f32 turn = std::atan2(dy, dx) / (2 * std::numbers::pi_v<f32>) * 16.0f;
        const bool vein = std::fabs(turn - std::round(turn)) < 0.08f && r > 0.08f;
        const i32 level = 90 + static_cast<i32>(r * 60) + Grain(x, y, 8) / 12;
        return Shade(kGreenRamp, vein ? level + 50 : level);
    });
}

}  // namespace mkdata
