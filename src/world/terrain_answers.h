// The ripple layer's answers to the terrain renderer's water-edge
// collectors (TerrainWaterHooks): the vertices and triangles it hands.
#pragma once

#include "core/mathlib.h"
#include "platform/basetypes.h"

struct BatchVertex;

namespace world {

namespace terrain_water_hooks {
void AddVertex(const Point3F& point);
void AddTriangle(const BatchVertex* const corners[3], const i32 indices[3]);
}  // namespace terrain_water_hooks

}  // namespace world
