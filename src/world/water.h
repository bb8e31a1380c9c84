// The lake's water plane: still, animated-frame or rippled texture by the
// "WaterAnim" option, a bobbing grid near the camera, software rings of
// coarser cells farther out, and the surface height at a point.
#pragma once

#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DBuffer;

namespace world {

class Water : public Object {
public:
    Water();
    ~Water() override;

    void Update() override;  // the per-frame step (mode, frame set, texture, phase)
    // Above/below-water decision and the ripple simulation steps, once per frame.
    void UpdateRipples();
    void LoadTextures();
    void FreeTextures();
    i32 LoadFrameSet(i32 set);
    void FreeFrames();

    static f32 GetHeightAt(f32 x, f32 y);
    static void GetHeightRange(f32* low, f32* high);
};

// The one water object, or null; CreateWater makes it or refreshes it.
extern Water* gWater;
Water* CreateWater();
void DestroyWater();
// The global wave phase (radians) and the camera-above-water flag.
f32 WaterWavePhase();
bool WaterCameraAbove();

}  // namespace world
