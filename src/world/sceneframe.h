// One frame of the lake scene: the update steps (frame clock, scenery manager,
// the three list passes) and the draw order of the 3D view, with the pieces
// still to be built (sky, terrain, walls, wakes, scenery manager,
// precipitation) behind hooks.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"

class GS3DBuffer;

namespace world {

// Every hook takes the frame's 3D buffer (may be null); the defaults do nothing.
struct SceneFrameHooks {
    // The scenery manager's update around the camera; the number of objects it updated.
    i32 (*UpdateScenery)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, UpdateScenery);
    void (*RenderSky)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, RenderSky);
    void (*RenderTerrain)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, RenderTerrain);
    void (*DrawWalls)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, DrawWalls);
    // The wakes of the player's boat and of every network player's boat.
    void (*DrawWakes)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, DrawWakes);
    void (*DrawPrecipitation)(GS3DBuffer* buffer) = KV_HOOK_REQUIRED(SceneFrameHooks, DrawPrecipitation);
};
extern SceneFrameHooks gSceneFrame;

// Objects updated in the current frame (scenery manager plus the three list passes).
extern i32 UpdatedObjectCount;
// The camera is above the water (its z not 0 and above the water level); set
// by DrawScene before the terrain, read by the terrain's water edge.
extern bool gCameraAboveWater;

// The frame clock, the lake's time (with a lake), the water's ripples (with
// the water), the scenery manager, then the update passes of the wet scenery,
// the dry scenery and the game objects; returns and stores the count.
i32 UpdateScene(GS3DBuffer* buffer);
// Sky, the above-water flag, terrain, walls, wet then dry scenery, the
// deferred scenery, the game objects, the wakes, the deferred game objects,
// the precipitation.
void DrawScene(GS3DBuffer* buffer);

}  // namespace world
