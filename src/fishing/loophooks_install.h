// The fishing objects' answers to the lake's and the camera's hooks that no
// other part of the fishing answers: the fishing objects the lake makes on
// entry, the hooked fish and rod the camera follows.
#pragma once

#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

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

}  // namespace fishing
