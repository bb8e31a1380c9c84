#include "world/terrain_answers.h"

#include "engine3d/gridrenderer.h"
#include "engine3d/projection.h"
#include "world/waveywater.h"

namespace world {

namespace {

// The engine hands texture coordinates; the layer keeps the index of the
// square's texture point they name.
i32 TexturePointIndex(const TextureCoord& t) {
    i32 best = 8;
    f32 bestDistance = 1e30f;
    for (i32 k = 0; k < 9; ++k) {
        const f32 du = t.u - WaveyWater::kTexturePoints[k].u, dv = t.v - WaveyWater::kTexturePoints[k].v;
        const f32 d = du * du + dv * dv;
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

}  // namespace

namespace terrain_water_hooks {

void AddVertex(const Point3F& point) { Ripples().AddVertex(point); }

void AddTriangle(const BatchVertex* const corners[3], const i32 indices[3]) {
    WaveyWater& w = Ripples();
    w.cameraX = gTerrainWater.cameraX;
    w.cameraY = gTerrainWater.cameraY;
    w.AddTriangle(indices[0], indices[1], indices[2], TexturePointIndex(corners[0]->tex),
                  TexturePointIndex(corners[1]->tex), TexturePointIndex(corners[2]->tex));
}

}  // namespace terrain_water_hooks

}  // namespace world
