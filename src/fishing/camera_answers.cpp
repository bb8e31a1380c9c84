/*
 * Copies the hooked fish's and the rod's current values out of the shared pole into the views the
 * camera passes in. With no pole, or no fish on it for the fish view, the answer is false and the
 * view is left as it was.
 */
#include "fishing/camera_answers.h"

#include <algorithm>

#include "app/gamehooks.h"
#include "fishing/boat.h"
#include "fishing/castanim.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishmanager.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

namespace camera_hooks {

bool HookedFish(world::HookedFishView* out) {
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
    // Only the height of the tip is handed over.
    out->tipHeight = gPole->rodTip.z;
    out->lineOut = gPole->lineOut;
    return true;
}

}  // namespace camera_hooks

}  // namespace fishing
