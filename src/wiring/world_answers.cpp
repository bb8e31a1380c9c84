// The lake world's answers: the shell's 3D view, lake and camera calls, and
// the water's edge on the terrain.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "engine3d/gridrenderer.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/view3d.h"
#include "world/viewwindows.h"
#include "world/waveywater.h"
#include "world/shell_answers.h"

namespace wiring {

void WireAppFromWorld() {
    gWorldHooks.Begin3DFrame = world::app_world_hooks::Begin3DFrame;
    gWorldHooks.End3DFrame = world::End3DFrame;
    gWorldHooks.ApplyPaletteToView = world::app_world_hooks::ApplyPaletteToView;
    gWorldHooks.Setup3DView = world::app_world_hooks::Setup3DView;
    gWorldHooks.DrawInterfaceOn3DView = world::DrawInterfaceOn3DView;
    gWorldHooks.SetGameCursor = world::app_world_hooks::SetGameCursor;
    gWorldHooks.LakeDataIntegrity = app_world_hooks::LakeDataIntegrity;
    gWorldHooks.ClearLakeData = world::app_world_hooks::ClearLakeData;
    gWorldHooks.SceneLoopCurrent = world::app_world_hooks::SceneLoopCurrent;
    gWorldHooks.LakeName = world::LakeName;
    gWorldHooks.ApplyLakePalette = world::app_world_hooks::ApplyLakePalette;
}

// The terrain renderer hands the water its edge along the terrain.
void WireEngine3dFromWorld() {
    gTerrainWaterHooks.addVertex = world::terrain_water_hooks::AddVertex;
    gTerrainWaterHooks.addTriangle = world::terrain_water_hooks::AddTriangle;
}

}  // namespace wiring
