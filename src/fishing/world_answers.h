// Fishing's answers to the lake world's hooks: the angler, boat, lure,
// hooked fish and rod the camera follows, the boat and lure the collisions
// meet, and the view host's question whether the fishing loop runs.
#pragma once

#include "core/mathlib.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/object.h"

namespace fishing {

namespace camera_hooks {
bool Angler(Point3F* position, Point3F* rotation);
void SetCameraAway(bool away);
bool Boat(Point3F* position, Point3F* rotation);
bool LureLanded();
bool LureCastFlag();
void ClearLureCastFlag();
u32 LureEventBits();
bool LureTouchedSolid();
bool LurePosition(Point3F* out);
bool HookedFish(world::HookedFishView* out);
bool Rod(world::RodView* out);
}  // namespace camera_hooks

namespace collision_hooks {
world::Object* PlayerBoat();
void SetLureTouchedSolid(world::Object* object, i32 value);
}  // namespace collision_hooks

namespace view_host_hooks {
bool FishingLoopCurrent();
}  // namespace view_host_hooks

}  // namespace fishing
