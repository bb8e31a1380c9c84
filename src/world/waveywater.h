// Ripples on the water picture: a 16.16 height field at a quarter of the
// picture's resolution excited by raindrops and drifting wind ripples, written
// back into the picture every frame; and the terrain triangles near the camera
// that reach under the surface, for the under-water overlay.
#pragma once

#include "core/mathlib.h"
#include "platform/basetypes.h"

namespace world {

class WaveyWater;
// The one ripple layer, constructed at start-up.
WaveyWater& Ripples();

// Points the terrain renderer's water-edge collectors at the ripple layer.
void ConnectWaterEdgeToTerrain();

}  // namespace world
