// A drawing surface for device tests that counts what is done to it: palette
// hand-overs, refreshes, counted locks, flips and updates, and (through a
// raster table that counts) texture-cache flushes and back-end toggles.
#pragma once

#include <vector>

#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace gfxtest {

class FakeSurface : public GFXSurface {
public:
    // A surface of the size, kind and depth drawing with the table (the
    // caller keeps the table alive).
    FakeSurface(i32 w, i32 h, u32 surfaceKind, i32 bitsPerPixel, GFXRasterTable* table) {
        width = w;
        height = h;
        depth = bitsPerPixel;
        kind = surfaceKind;
        rasterTable = table;
        ++alive;
    }
    ~FakeSurface() override { --alive; }
    bool SetPalette(GFXPalette* p, i32 first, i32 count, bool) override {
        palette = p;
        paletteFirst = first;
        paletteCount = count;
        ++paletteSets;
        return true;
    }
    void RefreshPalette() override { ++refreshes; }
    void Lock(u32 selector) override {
        ++locks;
        lastSelector = selector;
    }
    void Unlock() override { ++unlocks; }
    void Flip() override { ++flips; }
    void FlipWithOption(const GFXRect* area) override {
        ++optionFlips;
        lastArea = area;
        if (area != nullptr) shown.push_back(*area);
    }
    void Update() override { ++updates; }
    void DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) override {}

    // Surfaces made and not yet destroyed (tests zero it in their set-up).
    static inline int alive = 0;
    int paletteSets = 0, refreshes = 0, locks = 0, unlocks = 0, flips = 0, optionFlips = 0, updates = 0;
    int flushes = 0, toggles = 0;
    i32 paletteFirst = -1, paletteCount = -1;
    u32 lastSelector = 99;
    const GFXRect* lastArea = nullptr;
    std::vector<GFXRect> shown;  // the rectangles asked to be shown, in order
};

}  // namespace gfxtest
