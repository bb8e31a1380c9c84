// The parity tests' shared pictures, frame set-up, palettes and comparison.
#include "gfx/parity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/rastertable.h"

namespace parity {

namespace {

// Turns palette-indexed canvas pixels into RGB pictures, prepares a surface for drawing, and
// judges whether two pictures agree. Through maps each index by ColourOf, and Disagreement then
// measures pixel pairs with Distance. A pair that is too far apart is passed to AtEdge for both
// pictures, which decides whether it counts as an edge difference or as one inside an area. AtEdge
// looks at the up to eight neighbours within the picture; the pixel itself is visited too, but its
// distance of 0 cannot exceed a tolerance of 0 or more.
bool AtEdge(const Picture& p, i32 x, i32 y, int tolerance) {
    for (i32 dy = -1; dy <= 1; ++dy) {
        for (i32 dx = -1; dx <= 1; ++dx) {
            const i32 nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
            if (Distance(p.At(x, y), p.At(nx, ny)) > tolerance) return true;
        }
    }
    return false;
}

}  // namespace

int Distance(const RGB& a, const RGB& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

RGB ColourOf(const GFXPalette& palette, u8 index) {
    const GFXPaletteEntry& e = palette.sets[0].colors[index];
    return RGB{e.red, e.green, e.blue};
}

Picture Through(const gfxtest::Canvas& canvas, const GFXPalette& palette) {
    Picture p{canvas.s()->width, canvas.s()->height, {}};
    // Appending keeps the order of canvas.Pixels(), and Picture::At relies on that order being row
    // by row.
    for (u8 index : canvas.Pixels()) p.pixels.push_back(ColourOf(palette, index));
    return p;
}

void BeginFrame(GFXSurface* s, u8 background) {
    GFXRasterTable* rt = s->rasterTable;
    rt->Clear(s, background);
    rt->ClearDepth(s);
    rt->Begin3D(s);
    rt->SetDepthTest(s, 1);
    rt->SetShadeMode(s, 1);
    rt->SetHazeMode(s, 8);
    rt->SetAlphaMode(s, 0);
    rt->SetTransparency(s, 0);
}

std::unique_ptr<GFXPalette> TranslucentPalette(const std::vector<gfxpal::Colour>& colours,
                                               const gfxpal::TableOptions& options) {
    std::unique_ptr<GFXPalette> palette = gfxpal::BuildPalette(colours, options);
    if (palette != nullptr) {
        for (GFXPaletteEntry& e : palette->sets[1].colors) e.flags = 128;
    }
    return palette;
}

std::string Disagreement(const Picture& reference, const Picture& drawn, int tolerance, double edgeShare) {
    const size_t size = static_cast<size_t>(reference.width) * static_cast<size_t>(reference.height);
    // The pixel counts are checked along with the dimensions because At indexes the vectors
    // without a bounds check.
    if (drawn.width != reference.width || drawn.height != reference.height || reference.pixels.size() != size ||
        drawn.pixels.size() != size) {
        return "the pictures differ in size";
    }
    int mismatches = 0, inside = 0, worstInside = 0;
    std::string where;
    for (i32 y = 0; y < reference.height; ++y) {
        for (i32 x = 0; x < reference.width; ++x) {
            const int d = Distance(reference.At(x, y), drawn.At(x, y));
            if (d <= tolerance) continue;
            ++mismatches;
            // An edge in either picture is enough: when a boundary moves by one column, the
            // differing pixels touch it in at least one of them.
            if (!AtEdge(reference, x, y, tolerance) && !AtEdge(drawn, x, y, tolerance)) {
                ++inside;
                worstInside = std::max(worstInside, d);
                if (inside <= 5) where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    const int total = reference.width * reference.height;
    std::printf("[ parity   ] %d of %d pixels differ by more than %d, %d of them away from edges\n", mismatches,
                total, tolerance, inside);
    std::string problems;
    if (inside > 0) {
        problems += std::to_string(inside) + " pixels away from every edge differ, by up to " +
                    std::to_string(worstInside) + ", first at" + where + ". ";
    }
    // The cast rounds down: a share of 0.1 on 5 x 5 pixels gives 2.5, so 2 may differ and a third
    // is reported. Mismatches inside areas count towards this limit too, so both sentences can
    // appear together.
    const int allowed = static_cast<int>(edgeShare * reference.width * reference.height);
    if (mismatches > allowed) {
        problems += std::to_string(mismatches) + " pixels differ, more than the " + std::to_string(allowed) +
                    " allowed along edges.";
    }
    return problems;
}

}  // namespace parity
