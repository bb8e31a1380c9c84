// The fishing objects' answers to the lake's, the camera's and the boat's
// hooks that no other part of the fishing answers: the fishing objects the
// lake makes on entry, the hooked fish and rod the camera follows, and the
// boat's sounds.
#pragma once

#include "fishing/boat.h"
#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

namespace boat_hooks {
bool SoundPlaying(i32 id);
void PlaySound(i32 id, i32 mode, i32 volume);
void StopSound(i32 id);
}  // namespace boat_hooks

namespace camera_hooks {
bool HookedFish(world::HookedFishView* out);
bool Rod(world::RodView* out);
}  // namespace camera_hooks

namespace lake_hooks {
bool AnglerExists();
void CreateAngler();
void CreateRod();
void CreateMarker();
bool LureExists();
void ReloadLureSettings();
void CreateLine();
}  // namespace lake_hooks

bool NetworkGameRunning();

}  // namespace fishing
