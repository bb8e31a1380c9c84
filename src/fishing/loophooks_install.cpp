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
#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {

namespace {

// The fishing objects entering a lake makes after the boat.
void InstallLakeEntryHooks() {
    world::LakeHooks& h = world::gLakeHooks;
    h.AnglerExists = [] { return gCaster != nullptr; };
    // Gender and view kept.
    h.CreateAngler = [] { CreateCaster(2, 3); };
    h.CreateRod = [] { CreatePole(); };
    h.CreateMarker = [] { fishing::CreateMarker(); };
    h.LureExists = [] { return gLure != nullptr; };
    h.ReloadLureSettings = [] { fishing::ReloadLureSettings(); };
    h.CreateLine = [] { CreateFishingLine(); };
}

void InstallCameraHooks() {
    world::gCameraHooks.HookedFish = [](world::HookedFishView* out) {
        const Fish* fish = gPole != nullptr ? gPole->hookedFish : nullptr;
        if (fish == nullptr) return false;
        out->position = fish->position;
        out->top = fish->top;
        out->bottom = fish->bottom;
        out->weight = fish->weight;
        return true;
    };
    world::gCameraHooks.Rod = [](world::RodView* out) {
        if (gPole == nullptr) return false;
        out->position = gPole->position;
        out->tipHeight = gPole->rodTip.z;
        out->lineOut = gPole->lineOut;
        return true;
    };
}

}  // namespace

void InstallFishingWorldHooks() {
    InstallLakeEntryHooks();
    InstallCameraHooks();
}

}  // namespace fishing
