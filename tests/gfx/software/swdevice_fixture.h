// Fixtures of the software device tests: a shaded palette with a translucent
// set (made by the palette tool's table builder), a locked 8-bit memory
// surface drawing through the software raster table, textures, polygon
// submission through the table's entries, and pixel hashes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfx/surface.h"
#include "gfx/test_canvas.h"
#include "gfxpal/gfxpal_writer.h"
#include "support/fnv.h"

namespace swdev {

// 256 colours: red i, green 5i, blue 255 - i. Set 0 (id 0) shaded with 16
// shade levels and 4 haze steps towards entry 200; set 1 (id 1) translucent.
inline std::unique_ptr<GFXPalette> MakePalette() {
    std::vector<gfxpal::Colour> colours(256);
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<size_t>(i)] = gfxpal::Colour{static_cast<u8>(i), static_cast<u8>(i * 5), static_cast<u8>(255 - i)};
    }
    gfxpal::TableOptions options;
    options.shadeShift = 4;
    options.hazeLevels = 4;
    options.hazeColorIndex = 200;
    return gfxpal::BuildPalette(colours, options);
}

struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

// A w x h 8-bit bitmap with texel (x, y) = f(x, y).
template <typename F>
BitmapPtr MakeTexture(i32 w, i32 h, i32 paletteIndex, F f) {
    BitmapPtr b(GFXBitmap::Create(w, h, 8));
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) b->pixels[y * b->stride + x] = static_cast<u8>(f(x, y));
    b->paletteIndex = paletteIndex;
    return b;
}

// A locked 8-bit memory surface drawing through the software table.
using Canvas = gfxtest::Canvas;


struct V {
    f32 x, y, z = 0.5f;
    f32 u = 0.0f, v = 0.0f;
    f32 red = 0.0f, green = 0.0f, blue = 0.0f, haze = 0.0f;
    u32 id = 0;
};

// Adds the vertices through the AddVertex entry that supplies what is given
// (texture coordinates with `tex`, colours with `colour`).
inline void AddVertices(GFXSurface* s, std::initializer_list<V> vs, bool tex, bool colour) {
    GFXRasterTable* rt = s->rasterTable;
    for (const V& v : vs) {
        const ProjectedVertex p{v.x, v.y, v.z};
        const TextureCoord t{v.u, v.v};
        const VertexColour c{v.haze, v.red, v.green, v.blue, 1.0f};
        if (tex && colour) {
            rt->AddVertexTexColour(s, &p, &t, &c, v.id);
        } else if (tex) {
            rt->AddVertexTex(s, &p, &t, v.id);
        } else if (colour) {
            rt->AddVertexColour(s, &p, &c, v.id);
        } else {
            rt->AddVertex(s, &p, v.id);
        }
    }
}

// AddVertices, then EmitPolygon.
inline void Polygon(GFXSurface* s, std::initializer_list<V> vs, bool tex = false, bool colour = false) {
    AddVertices(s, vs, tex, colour);
    s->rasterTable->EmitPolygon(s);
}

// The start state of the rasteriser, the software table installed for new
// memory surfaces, statistics and the texture cache emptied, no noise.
class SoftTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSoftRasterForTesting();
        UseSoftwareRasterTable();
        gRenderStats = GFXRenderStats{};
        gSurfaceCache.Flush();
        ClearCacheNoise();
        ASSERT_NE(palette(), nullptr);
    }
    void TearDown() override {
        ResetSoftRasterForTesting();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
    }

    // One palette for every test (its translucency table takes a while).
    static GFXPalette* palette() {
        static const std::unique_ptr<GFXPalette> shared = MakePalette();
        return shared.get();
    }
    static const GFXPaletteSet& shaded() { return palette()->sets[0]; }
    static const GFXPaletteSet& translucent() { return palette()->sets[1]; }
};

}  // namespace swdev
