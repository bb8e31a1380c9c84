// The scene's frame steps in their fixed order.
#include "world/sceneframe.h"

#include "base/hooktable.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/object.h"
#include "world/water.h"

namespace world {

// Splits a frame into UpdateScene, which advances clocks, ripples and objects and counts the
// updates, and DrawScene, which issues the draw passes in a fixed order.
SceneFrameHooks gSceneFrameHooks;
KV_HOOK_TABLE(SceneFrameHooks, gSceneFrameHooks, DrawWakes);
const ScenePasses& GameScenePasses() {
    // Built on the first call, so the reference is also valid for callers running during static
    // initialisation.
    static const ScenePasses passes;
    return passes;
}
i32 UpdatedObjectCount = 0;
bool gCameraAboveWater = false;

i32 UpdateScene(GS3DBuffer* buffer, const ScenePasses& passes) {
    UpdateFrameClock();
    if (gLake != nullptr) UpdateLakeTime();
    if (gWater != nullptr) gWater->UpdateRipples();
    i32 count = passes.UpdateScenery(buffer);
    count += UpdateObjectList(&WetSceneryList);
    count += UpdateObjectList(&DrySceneryList);
    count += UpdateObjectList(&GameObjectList);
    // Stored only after the last pass: until then the global still holds the previous call's
    // total.
    UpdatedObjectCount = count;
    return count;
}

void DrawScene(GS3DBuffer* buffer, const ScenePasses& passes, const LakeView& view) {
    passes.RenderSky(buffer);
    CameraFrame camera{};
    const bool known = view.GetCameraFrame(&camera);
    // False without a camera frame; a z of exactly 0 also gives false, even over a water level of
    // -2.
    gCameraAboveWater = known && camera.position.z != 0.0f && camera.position.z > view.WaterLevel();
    passes.RenderTerrain(buffer);
    passes.DrawWalls(buffer);
    DrawObjectList(&WetSceneryList, buffer, view);
    DrawObjectList(&DrySceneryList, buffer, view);
    DrawDeferredObjects(buffer, view);
    DrawObjectList(&GameObjectList, buffer, view);
    gSceneFrameHooks.DrawWakes(buffer);
    // Second call, for what the game objects deferred; the first ran before their list was drawn.
    DrawDeferredObjects(buffer, view);
    passes.DrawPrecipitation(buffer);
}

}  // namespace world
