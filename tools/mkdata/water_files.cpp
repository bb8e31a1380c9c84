// The sample water: still pictures for each sky class and clarity, a few
// animation frames of each set with their palette and reference picture, and
// the above- and below-water palettes of each clarity. All generated here.
#include <cmath>
#include <cstdio>
#include <memory>

#include "gfx/gfxpalette.h"
#include "gfxpal/gfxpal_writer.h"
#include "gsb/gsb_writer.h"
#include "mkdata/mkdata.h"

namespace mkdata {

namespace {

constexpr i32 kStillSide = 256;
constexpr i32 kFrameSide = 64;
constexpr i32 kFramesPerSet = 8;
const char* const kClarities[5] = {"C", "PS", "S", "PM", "M"};
const char* const kFrameSets[4] = {"LWnd", "MWnd", "HWnd", "Rain"};

// A soft, tileable wave pattern 0..1 over a square of side n: a few sines
// whose periods divide the side, shifted by t (0..1 of a turn).
f32 Pattern(i32 x, i32 y, i32 n, f32 t, f32 roughness) {
    constexpr f32 kTurn = 6.2831853f;
    const f32 u = static_cast<f32>(x) / static_cast<f32>(n), v = static_cast<f32>(y) / static_cast<f32>(n);
    f32 s = std::sin(kTurn * (2 * u + 3 * v + t)) * 0.45f + std::sin(kTurn * (5 * u - 2 * v - t)) * 0.3f +
            std::sin(kTurn * (7 * u + 9 * v + 2 * t)) * 0.25f * roughness;
    return 0.5f + 0.5f * s / (1.0f + 0.25f * roughness);
}

std::vector<gsb::Rgb> Colours() {
    std::vector<gsb::Rgb> colours;
    for (const Rgb& c : SampleColours()) colours.push_back({c.red, c.green, c.blue});
    return colours;
}

// 8-bit picture in the blue ramp: brightness base +- spread with the pattern.
Bytes WaterPicture(i32 side, i32 base, i32 spread, f32 t, f32 roughness) {
    gsb::Bmp bmp;
    bmp.width = side;
    bmp.height = side;
    bmp.depth = 8;
    for (i32 y = 0; y < side; ++y)
        for (i32 x = 0; x < side; ++x) {
            const f32 p = Pattern(x, y, side, t, roughness);
            bmp.pixels.push_back(Shade(kBlueRamp, base + static_cast<i32>((p - 0.5f) * 2.0f * static_cast<f32>(spread))));
        }
    bmp.colours = Colours();
    return gsb::BuildBmp(bmp);
}

// The look of the still picture: (sky letter, clarity) -> base brightness, spread.
void StillLook(char sky, i32 clarity, i32* base, i32* spread) {
    *base = 150 - clarity * 18 - (sky == 'C' ? 25 : sky == 'R' ? 45 : 0);
    *spread = 60 - clarity * 9;
}

Bytes Palette(f32 tint, i32 setId) {
    std::vector<gfxpal::Colour> colours;
    for (const Rgb& c : SampleColours()) {
        // Below the water every colour leans toward the water's blue-green.
        const GFXPaletteEntry e = TintEntry(GFXPaletteEntry{c.red, c.green, c.blue, 0}, 0.10f, 0.35f, 0.40f, tint);
        colours.push_back({e.red, e.green, e.blue});
    }
    gfxpal::TableOptions options;
    options.shadedId = setId;
    options.hazeColorIndex = kSampleHazeIndex;
    const std::unique_ptr<GFXPalette> palette = gfxpal::BuildPalette(colours, options);
    return palette ? gfxpal::PaletteBytes(*palette) : Bytes();
}

}  // namespace

bool WaterFiles(Items* out, std::string* error) {
    char name[32];
    const auto still = [&](char sky, i32 clarity) {
        i32 base = 0, spread = 0;
        StillLook(sky, clarity, &base, &spread);
        std::snprintf(name, sizeof name, "%cWtr%s.bmp", sky, kClarities[clarity]);
        out->push_back({name, WaterPicture(kStillSide, base, spread, 0.0f, sky == 'R' ? 1.0f : 0.4f)});
    };
    for (i32 clarity = 0; clarity < 5; ++clarity) still('S', clarity);
    still('C', 0);
    still('R', 0);

    for (i32 set = 0; set < 4; ++set) {
        const f32 roughness = set == 3 ? 1.0f : 0.3f + 0.3f * static_cast<f32>(set);
        for (i32 i = 0; i < kFramesPerSet; ++i) {
            std::snprintf(name, sizeof name, "%s%03d.bmp", kFrameSets[set], i);
            const f32 t = static_cast<f32>(i) / static_cast<f32>(kFramesPerSet);
            out->push_back({name, WaterPicture(kFrameSide, 140, 50 + 10 * set, t, roughness)});
        }
    }
    // The frames are drawn in the sample colours; the reference picture is the
    // clear still picture in the same colours, so the remap is the identity
    // on the clear lake.
    Bytes animation = Palette(0.0f, 0);
    Bytes reference = Palette(0.0f, 13);
    if (animation.empty() || reference.empty()) {
        if (error) *error = "cannot build the water animation palettes";
        return false;
    }
    out->push_back({"WaterAnim.pal", std::move(animation)});
    out->push_back({"AnimRef.ppl", std::move(reference)});
    i32 base = 0, spread = 0;
    StillLook('S', 0, &base, &spread);
    out->push_back({"AnimRef.bmp", WaterPicture(kStillSide, base, spread, 0.0f, 0.4f)});

    Bytes above = Palette(0.0f, 0);
    if (above.empty()) {
        if (error) *error = "cannot build AWater.ppl";
        return false;
    }
    out->push_back({"AWater.ppl", std::move(above)});
    for (i32 clarity = 0; clarity < 5; ++clarity) {
        Bytes below = Palette(0.25f + 0.1f * static_cast<f32>(clarity), 0);
        std::snprintf(name, sizeof name, "%sWater.ppl", kClarities[clarity]);
        if (below.empty()) {
            if (error) *error = std::string("cannot build ") + name;
            return false;
        }
        out->push_back({name, std::move(below)});
    }
    return true;
}

std::vector<std::string> WaterFileNames() {
    std::vector<std::string> names;
    for (const char* clarity : kClarities) names.push_back(std::string("SWtr") + clarity + ".bmp");
    names.insert(names.end(), {"CWtrC.bmp", "RWtrC.bmp"});
    char name[32];
    for (const char* set : kFrameSets)
        for (i32 i = 0; i < kFramesPerSet; ++i) {
            std::snprintf(name, sizeof name, "%s%03d.bmp", set, i);
            names.push_back(name);
        }
    names.insert(names.end(), {"WaterAnim.pal", "AnimRef.ppl", "AnimRef.bmp", "AWater.ppl"});
    for (const char* clarity : kClarities) names.push_back(std::string(clarity) + "Water.ppl");
    return names;
}

}  // namespace mkdata
