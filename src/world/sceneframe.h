// One frame of the lake scene: the update steps (frame clock, scenery manager,
// the three list passes) and the draw order of the 3D view: the lake's own
// passes (scenery, sky, terrain, walls, precipitation) and the boats' wakes,
// which the screens above draw.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"
#include "world/lakeview.h"

class GS3DBuffer;

namespace world {

// What the frame asks of the layers above: the wakes of the player's boat and
// of every network player's boat (the frame's 3D buffer, may be null).
struct SceneFrameHooks {
    void (*DrawWakes)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, DrawWakes);
};
extern SceneFrameHooks gSceneFrameHooks;

// The lake's own passes of a frame. Each takes the frame's 3D buffer (may be
// null) and does nothing without its part (lake, terrain, manager). The base
// class is the game's own; the frame is handed the passes it runs (a test
// hands in its own).
class ScenePasses {
public:
    virtual ~ScenePasses() = default;
    // The scenery manager's update around the game camera; the number of
    // objects it updated (scenery_manager.cpp).
    virtual i32 UpdateScenery(GS3DBuffer* buffer) const;
    // The sky and the terrain of the current lake (lake.cpp).
    virtual void RenderSky(GS3DBuffer* buffer) const;
    virtual void RenderTerrain(GS3DBuffer* buffer) const;
    // The wall manager's pass (walls.cpp).
    virtual void DrawWalls(GS3DBuffer* buffer) const;
    // The lake's precipitation (shell_answers.cpp).
    virtual void DrawPrecipitation(GS3DBuffer* buffer) const;
};
// The game's own passes.
const ScenePasses& GameScenePasses();

// Objects updated in the current frame (scenery manager plus the three list passes).
extern i32 UpdatedObjectCount;
// The camera is above the water (its z not 0 and above the water level); set
// by DrawScene before the terrain, read by the terrain's water edge.
extern bool gCameraAboveWater;

// The frame clock, the lake's time (with a lake), the water's ripples (with
// the water), the scenery manager, then the update passes of the wet scenery,
// the dry scenery and the game objects; returns and stores the count.
i32 UpdateScene(GS3DBuffer* buffer, const ScenePasses& passes);
// Sky, the above-water flag, terrain, walls, wet then dry scenery, the
// deferred scenery, the game objects, the wakes, the deferred game objects,
// the precipitation; the flag and the object lists as seen in the view's lake.
void DrawScene(GS3DBuffer* buffer, const ScenePasses& passes, const LakeView& view = GameLakeView());

}  // namespace world
