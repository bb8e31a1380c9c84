// The scene's frame steps in their fixed order.
#include "world/sceneframe.h"

#include "base/hooktable.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/object.h"
#include "world/water.h"

namespace world {

SceneFrameHooks gSceneFrame;
KV_HOOK_TABLE(SceneFrameHooks, gSceneFrame, DrawWakes);
const ScenePasses& GameScenePasses() {
    static const ScenePasses passes;
    return passes;
}
const ScenePasses* gScenePasses = &GameScenePasses();
i32 UpdatedObjectCount = 0;
bool gCameraAboveWater = false;

i32 UpdateScene(GS3DBuffer* buffer) {
    UpdateFrameClock();
    if (gLake != nullptr) UpdateLakeTime();
    if (gWater != nullptr) gWater->UpdateRipples();
    i32 count = gScenePasses->UpdateScenery(buffer);
    count += UpdateObjectList(&WetSceneryList);
    count += UpdateObjectList(&DrySceneryList);
    count += UpdateObjectList(&GameObjectList);
    UpdatedObjectCount = count;
    return count;
}

void DrawScene(GS3DBuffer* buffer) {
    gScenePasses->RenderSky(buffer);
    CameraFrame camera{};
    const bool known = gLakeView->GetCameraFrame(&camera);
    gCameraAboveWater = known && camera.position.z != 0.0f && camera.position.z > gLakeView->WaterLevel();
    gScenePasses->RenderTerrain(buffer);
    gScenePasses->DrawWalls(buffer);
    DrawObjectList(&WetSceneryList, buffer);
    DrawObjectList(&DrySceneryList, buffer);
    DrawDeferredObjects(buffer);
    DrawObjectList(&GameObjectList, buffer);
    gSceneFrame.DrawWakes(buffer);
    DrawDeferredObjects(buffer);
    gScenePasses->DrawPrecipitation(buffer);
}

}  // namespace world
