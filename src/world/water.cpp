// Placeholder until the water lands: a flat surface at the lake's level.
#include "world/water.h"

#include "world/lakeview.h"

namespace world {

Water* gWater = nullptr;

Water::Water() { gWater = this; }
Water::~Water() {
    if (gWater == this) gWater = nullptr;
}
void Water::Update() {}
void Water::UpdateRipples() {}
void Water::LoadTextures() {}
void Water::FreeTextures() {}
i32 Water::LoadFrameSet(i32) { return 0; }
void Water::FreeFrames() {}
f32 Water::GetHeightAt(f32, f32) { return gLakeView.WaterLevel(); }
void Water::GetHeightRange(f32* low, f32* high) { *low = *high = gLakeView.WaterLevel(); }
Water* CreateWater() { return gWater ? gWater : new Water(); }
void DestroyWater() { delete gWater; }
f32 WaterWavePhase() { return 0.0f; }
bool WaterCameraAbove() { return true; }

}  // namespace world
