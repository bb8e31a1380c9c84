// The fishing objects' answers to the camera's hooks that no other part of
// the fishing answers: the hooked fish and rod the camera follows.
#pragma once

#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

namespace camera_hooks {
bool HookedFish(world::HookedFishView* out);
bool Rod(world::RodView* out);
}  // namespace camera_hooks

}  // namespace fishing
