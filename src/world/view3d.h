// The host around the main 3D buffer: the detail options, the view's set-up
// (light set and camera), the nesting-counted 3D frame, the 2D windows, game
// cursor and frame-rate overlay composed onto it.
#pragma once

#include "platform/basetypes.h"

class GS3DBuffer;
class GS3DCamera;
class LightSet;

namespace world {

struct DetailOptions {
    u8 waterTrans = 1;
    u8 rain = 1;
    u8 walls = 1;
    i32 waterAnim = 2;     // 0..2
    f32 culling = 0.5f;    // 0..1
    f32 visibleDist = 1.0f;  // 0..1
};
// [0] while rendering in software, [1] in hardware.
extern DetailOptions gDetailOptions[2];
// The record for the current kind of rendering.
DetailOptions& CurrentDetailOptions();
void LoadDetailOptions();
void SaveDetailOptions();
bool IsWaterTransparencyOn();

// The main 3D buffer (the hardware one while hardware rendering is on), or null.
GS3DBuffer* Main3DBuffer();
// The scene light set and the view camera, created by Setup3DView; null before.
LightSet* SceneLightSet();
GS3DCamera* ViewCamera();

void Setup3DView();
void Begin3DFrame(bool force);
void End3DFrame();
void SetGameCursor(i32 kind, i32 priority);

}  // namespace world
