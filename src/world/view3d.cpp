// Placeholder until the 3D view host lands.
#include "world/view3d.h"

namespace world {

DetailOptions gDetailOptions[2];
DetailOptions& CurrentDetailOptions() { return gDetailOptions[0]; }
void LoadDetailOptions() {}
void SaveDetailOptions() {}
bool IsWaterTransparencyOn() { return false; }
GS3DBuffer* Main3DBuffer() { return nullptr; }
LightSet* SceneLightSet() { return nullptr; }
GS3DCamera* ViewCamera() { return nullptr; }
void Setup3DView() {}
void Begin3DFrame(bool) {}
void End3DFrame() {}
void SetGameCursor(i32, i32) {}

}  // namespace world
