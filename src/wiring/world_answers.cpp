// The lake world's answers: the shell's 3D view, lake and camera calls, and
// the water's edge on the terrain and the fog of the 3D lines.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridrenderer.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/shell_answers.h"
#include "world/terrain_answers.h"
#include "world/view3d.h"
#include "world/viewwindows.h"
#include "world/waveywater.h"

namespace wiring {

void WireAppFromWorld() {
    gAppWorldHooks.Begin3DFrame = world::app_world_hooks::Begin3DFrame;
    gAppWorldHooks.End3DFrame = world::End3DFrame;
    gAppWorldHooks.ApplyPaletteToView = world::app_world_hooks::ApplyPaletteToView;
    gAppWorldHooks.Setup3DView = world::app_world_hooks::Setup3DView;
    gAppWorldHooks.DrawInterfaceOn3DView = world::DrawInterfaceOn3DView;
    gAppWorldHooks.SetGameCursor = world::app_world_hooks::SetGameCursor;
    gAppWorldHooks.LakeDataIntegrity = world::app_world_hooks::LakeDataIntegrity;
    gAppWorldHooks.ClearLakeData = world::app_world_hooks::ClearLakeData;
    gAppWorldHooks.SceneLoopCurrent = world::app_world_hooks::SceneLoopCurrent;
    gAppWorldHooks.LakeName = world::LakeName;
    gAppWorldHooks.ApplyLakePalette = world::app_world_hooks::ApplyLakePalette;
}

// The terrain renderer hands the water its edge along the terrain; the 3D
// lines (the fishing line) take the lake's fog at each end's distance.
void WireEngine3dFromWorld() {
    gBuffer3DHooks.fogFactor = world::GetFogFactor;
    gTerrainWaterHooks.addVertex = world::terrain_water_hooks::AddVertex;
    gTerrainWaterHooks.addTriangle = world::terrain_water_hooks::AddTriangle;
}

}  // namespace wiring
