// The fishing objects' answers to the camera's and the boat's hooks that no
// other part of the fishing answers: the hooked fish and rod the camera
// follows, and the boat's sounds.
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

bool NetworkGameRunning();

}  // namespace fishing
