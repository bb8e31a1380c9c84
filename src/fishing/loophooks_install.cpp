/*
 * Answers the camera's and the boat's questions from the rod, its hooked fish and the sound
 * module. The camera hooks copy fields out of gPole into the caller's view, so the view is a
 * snapshot to be asked for again as things move. With no rod, or no fish on it, they return false
 * and leave the view untouched, so the result must be tested before the view is read.
 */
#include "fishing/loophooks_install.h"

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
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

// Both network flags: a network game was started and is in progress.
bool NetworkGameRunning() { return gAppNetHooks.NetworkGameInProgress() && gAppNetHooks.NetworkGameStarted(); }

namespace camera_hooks {

bool HookedFish(world::HookedFishView* out) {
    // The fish is reached through the rod, so no rod also means no hooked fish.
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

namespace boat_hooks {

bool SoundPlaying(i32 id) { return GSSound::IsPlaying(id) != 0; }

// The play mode (4 once, 6 looping) is the device's flags word.
void PlaySound(i32 id, i32 mode, i32 volume) { PlaySoundEffect(id, 0, mode, 0, volume, 0); }

void StopSound(i32 id) { GSSound::Stop(id); }

}  // namespace boat_hooks

}  // namespace fishing
