// A loose polygon mesh the game's wall strips fill: points, texture
// coordinates, colours and corner indices in growable arrays, and two words.
#pragma once

#include "core/mathlib.h"
#include "core/vector.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

struct PolyMesh {
    static constexpr u16 kGrowStep = 5;

    // Every array empty, both words 0; each array frees what it owns.
    PolyMesh() = default;
    PolyMesh(const PolyMesh&) = delete;
    PolyMesh& operator=(const PolyMesh&) = delete;

    Vector<Point3F> points{kGrowStep};            // world units
    Vector<TextureCoord> texCoords{kGrowStep};
    Vector<u32> colours{kGrowStep};               // palette indices
    Vector<i32> indices{kGrowStep};               // into points
    u32 words[2] = {0, 0};                        // kept for the strip's owner
};
