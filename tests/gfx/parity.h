// What the parity tests share (one scene drawn by the software back end and by
// another back end, the pictures compared): RGB pictures, the frame set-up,
// palettes with a translucent set, the software reference and the comparison.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfxpalette.h"
#include "gfx/surface.h"
#include "gfx/test_canvas.h"
#include "gfxpal/gfxpal_writer.h"
#include "platform/basetypes.h"

namespace parity {

// Red, green and blue, 0..255 each.
using RGB = std::array<int, 3>;

// An RGB picture, rows top down; pixels holds width * height colours.
struct Picture {
    i32 width = 0;
    i32 height = 0;
    std::vector<RGB> pixels;

    // (x, y) must lie inside the picture.
    const RGB& At(i32 x, i32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Largest per-channel difference of two colours.
int Distance(const RGB& a, const RGB& b);

// Entry `index` of the palette's first set.
RGB ColourOf(const GFXPalette& palette, u8 index);

// The 8-bit pixels of a software canvas through the palette's first set.
Picture Through(const gfxtest::Canvas& canvas, const GFXPalette& palette);

// The w x h picture the software back end draws: draw(surface) on a fresh
// canvas (background entry 0) that has the palette, seen through it. The
// software raster table must be installed; the palette must not be null.
template <typename Draw>
Picture SoftwarePicture(i32 w, i32 h, GFXPalette* palette, const Draw& draw) {
    gfxtest::Canvas canvas(w, h, palette);
    draw(static_cast<GFXSurface*>(canvas.s()));
    return Through(canvas, *palette);
}

// The frame as the game starts one: cleared to the palette entry, the depth
// buffer cleared, 3D begun with depth test and write, unlit and unhazed,
// opaque. The surface must be locked.
void BeginFrame(GFXSurface* s, u8 background);

// The palette the table builder makes of the colours and options, with set 1
// translucent: its entries carry half alpha (128) in their flags, as its
// table mixes source and destination half and half. Null when the builder
// refuses the options.
std::unique_ptr<GFXPalette> TranslucentPalette(const std::vector<gfxpal::Colour>& colours,
                                               const gfxpal::TableOptions& options);

// Compares what a back end drew with the software reference, pixel by pixel.
// A pixel differs when a channel is off by more than `tolerance`; it lies at
// an edge when, in either picture, a neighbour differs from it by more than
// `tolerance`. The two agree when no pixel away from every edge differs and at
// most `edgeShare` (0..1) of all pixels differ. Prints one summary line to
// stdout; returns "" when they agree, else what is wrong (a few positions
// included). Pictures of different sizes never agree.
std::string Disagreement(const Picture& reference, const Picture& drawn, int tolerance, double edgeShare);

}  // namespace parity
