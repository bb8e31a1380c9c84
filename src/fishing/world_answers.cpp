/*
 * Answers questions from the camera, the collisions and the view host by reading the fishing
 * globals for the angler, boat, lure and rod at the moment of the call. Nothing is cached, and a
 * missing object gives false, zero or null, so the hooks can be called before those objects exist.
 * The few setters change a single field each.
 */
#include "fishing/world_answers.h"

#include "app/programloop.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/lure.h"
#include "fishing/pole.h"

namespace fishing {

namespace camera_hooks {

bool Angler(Point3F* position, Point3F* rotation) {
    if (gCaster == nullptr) return false;
    if (position != nullptr) *position = gCaster->position;
    if (rotation != nullptr) *rotation = gCaster->rotation;
    return true;
}

void SetCameraAway(bool away) { gCasterPrefs.cameraAway = away; }

bool Boat(Point3F* position, Point3F* rotation) {
    if (gBoat == nullptr) return false;
    if (position != nullptr) *position = gBoat->position;
    if (rotation != nullptr) *rotation = gBoat->rotation;
    return true;
}

// Resting alone isn't enough: the lure must also be linked in an object list.
bool LureLanded() { return gLure != nullptr && gLure->state == kLureResting && gLure->list != nullptr; }

bool LureCastFlag() { return gLure != nullptr && gLure->launched != 0; }

void ClearLureCastFlag() {
    if (gLure != nullptr) gLure->launched = 0;
}

u32 LureEventBits() { return gLure != nullptr ? gLure->eventBits : 0u; }

bool LureTouchedSolid() { return gLure != nullptr && gLure->touchedSolid != 0; }

// When there is no lure, out keeps its old contents, so callers must check the result first.
bool LurePosition(Point3F* out) {
    if (gLure == nullptr) return false;
    *out = gLure->position;
    return true;
}

bool HookedFish(world::HookedFishView* out) {
    // The fish is reached through the rod, so without a rod there is no hooked fish.
    const Fish* fish = gPole != nullptr ? gPole->hookedFish : nullptr;
    if (fish == nullptr) return false;
    out->position = fish->position;
    out->top = fish->top;
    out->bottom = fish->bottom;
    out->weight = fish->weight;
    return true;
}

bool Rod(world::RodView* out) {
    if (gPole == nullptr) return false;
    out->position = gPole->position;
    out->tipHeight = gPole->rodTip.z;
    out->lineOut = gPole->lineOut;
    return true;
}

}  // namespace camera_hooks

namespace collision_hooks {

world::Object* PlayerBoat() { return gBoat; }

void SetLureTouchedSolid(world::Object* object, i32 value) {
    // The null test matters: with no lure, a null object would equal gLure and the write would go
    // through a null pointer.
    if (object != nullptr && object == gLure) gLure->touchedSolid = value;
}

}  // namespace collision_hooks

namespace view_host_hooks {

bool FishingLoopCurrent() { return CurrentLoop == &gFishingLoop; }

}  // namespace view_host_hooks

}  // namespace fishing
