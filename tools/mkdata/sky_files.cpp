// The sample sky: the nine material lists "??Sky.qmt" (season letter, then
// sky letter), eight panels each, with generated gradient-and-cloud textures
// that run on from one panel to the next around the ring.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/stream.h"
#include "gfx/gfxbitmap.h"
#include "mkdata/mkdata.h"
#include "pvol/pvol_writer.h"
#include "qmt/qmt_writer.h"

namespace mkdata {

namespace {

constexpr i32 kPanels = 8;
constexpr i32 kTextureWidth = 64;
constexpr i32 kRingWidth = kPanels * kTextureWidth;  // the clouds wrap around the whole ring
constexpr u32 kUnlitTexture = 0x103;

struct SkyLook {
    char season;    // 'S' spring and summer, 'F' fall, 'W' winter
    char sky;       // 'S' clear, 'C' cloudy, 'R' rain
    i32 rows;       // the clear skies are one row short of 128
    Ramp ramp;      // the sky behind the clouds
    i32 zenith;     // ramp level at the top row
    i32 horizon;    // ramp level at the bottom row
    f64 cover;      // 0..1, how much of the sky the clouds take
    i32 cloudLevel; // grey level of the clouds' centres
};
constexpr SkyLook kLooks[] = {
    {'S', 'S', 127, kBlueRamp, 120, 230, 0.15, 245}, {'S', 'C', 128, kBlueRamp, 110, 215, 0.55, 235},
    {'S', 'R', 128, kGreyRamp, 70, 150, 0.90, 110},  {'F', 'S', 127, kBlueRamp, 100, 210, 0.15, 240},
    {'F', 'C', 128, kBlueRamp, 90, 200, 0.55, 215},  {'F', 'R', 128, kGreyRamp, 60, 130, 0.90, 95},
    {'W', 'S', 127, kBlueRamp, 140, 245, 0.20, 250}, {'W', 'C', 128, kGreyRamp, 150, 215, 0.60, 240},
    {'W', 'R', 128, kGreyRamp, 110, 190, 0.95, 160},
};

using pvol::AppendStream;

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Smooth value noise of period kRingWidth across, from a hashed lattice.
f64 Lattice(i32 x, i32 y, u32 seed) {
    u32 h = static_cast<u32>(((x % kRingWidth) + kRingWidth) % kRingWidth) * 374761393u + static_cast<u32>(y) * 668265263u +
            seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<f64>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

f64 Noise(f64 x, f64 y, i32 cell, u32 seed) {
    const i32 x0 = static_cast<i32>(std::floor(x / cell)), y0 = static_cast<i32>(std::floor(y / cell));
    const f64 fx = x / cell - x0, fy = y / cell - y0;
    const f64 sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto at = [&](i32 i, i32 j) { return Lattice((x0 + i) * cell, y0 + j, seed); };
    const f64 top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const f64 bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// One panel: the gradient from zenith (top row) to horizon, clouds in grey
// over it, thinning towards the horizon.
Bytes PanelTexture(const SkyLook& look, i32 panel, u32 seed) {
    GFXBitmap* bitmap = GFXBitmap::Create(kTextureWidth, look.rows, 8);
    Bytes out;
    if (bitmap == nullptr) return out;
    for (i32 y = 0; y < look.rows; ++y) {
        const f64 t = static_cast<f64>(y) / (look.rows - 1);
        const i32 sky = look.zenith + static_cast<i32>((look.horizon - look.zenith) * t);
        for (i32 x = 0; x < kTextureWidth; ++x) {
            const f64 gx = panel * kTextureWidth + x;
            const f64 n = 0.6 * Noise(gx, y, 32, seed) + 0.3 * Noise(gx, y, 16, seed + 1) + 0.1 * Noise(gx, y, 4, seed + 2);
            const f64 density = (n - (1.0 - look.cover)) / std::max(look.cover, 0.05) * (1.0 - 0.6 * t);
            u8 index = Shade(look.ramp, sky);
            if (density > 0.0) index = Shade(kGreyRamp, look.cloudLevel - static_cast<i32>(60 * std::min(density, 1.0)));
            bitmap->pixels[y * bitmap->stride + x] = index;
        }
    }
    AppendStream stream(&out);
    if (!bitmap->Write(&stream, 0)) out.clear();
    GFXBitmap::Destroy(bitmap);
    return out;
}

}  // namespace

bool SkyFiles(Items* out, std::string* error) {
    u32 seed = 1;
    for (const SkyLook& look : kLooks) {
        const std::string stem = std::string{look.season, look.sky} + "Sky";
        qmt::List list{4, kPanels, 1, {}};
        for (i32 panel = 0; panel < kPanels; ++panel) {
            qmt::Record r;
            r.flags = kUnlitTexture;
            r.name = stem + std::to_string(panel) + ".pbm";
            Item texture{r.name, PanelTexture(look, panel, seed)};
            if (texture.data.empty()) return Fail(error, "sample sky: cannot draw " + r.name);
            list.records.push_back(r);
            out->push_back(std::move(texture));
        }
        out->push_back({stem + ".qmt", qmt::Build(list)});
        seed += 7;
    }
    return true;
}

std::vector<std::string> SkyFileNames() {
    std::vector<std::string> names;
    for (const SkyLook& look : kLooks) {
        const std::string stem = std::string{look.season, look.sky} + "Sky";
        for (i32 panel = 0; panel < kPanels; ++panel) names.push_back(stem + std::to_string(panel) + ".pbm");
        names.push_back(stem + ".qmt");
    }
    return names;
}

}  // namespace mkdata
