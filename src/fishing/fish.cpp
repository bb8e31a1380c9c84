// The fish object's life, the values all fish share and the fish generator.
#include "fishing/fish.h"
#include "base/hooktable.h"
#include "fishing/strike.h"

#include <cmath>

#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/water.h"

namespace fishing {

FishHooks gFishHooks;
KV_HOOK_TABLE(FishHooks, gFishHooks, Experience, SendChatText);
Fish* gActiveFish = nullptr;
i32 gFishWatchersAllowed = 1;
Point3F gLureSplashPoint{0, 0, 0};
bool gLureWasInWater = false;
GameTimer gPickUpWatch{0, GAMETIMER_NO_LIMIT};
RandomGenerator gFishRandom;
FishSenses gFishSenses;

Point3F BoatPosition() { return gBoat != nullptr ? gBoat->position : Point3F{0, 0, 0}; }

Point3F AnglerPosition() { return gCaster != nullptr ? gCaster->position : BoatPosition(); }

i32 AnglerCastType() { return gCaster != nullptr ? gCaster->castType : 0; }

bool LureInWater() { return gLure != nullptr && gLure->state == kLureResting && gLure->list != nullptr; }

bool LureSplashing() { return gLureState.splashed && LureInWater(); }

bool LureHeld() {
    if (gLure == nullptr) return false;
    return gLure->snagged != 0 || (gActiveFish != nullptr && gActiveFish->state >= FishState::kLanding);
}

bool CameraFishView(Point3F* camera) {
    const world::KovraCamera* c = world::gKovraCamera;
    if (c == nullptr || c->specialViewActive == 0) return false;
    *camera = c->position;
    return true;
}

i32 FishRandom(i32 n) {
    return static_cast<i32>(MulDivInt(static_cast<u32>(gFishRandom.Next()), static_cast<u32>(n), 2147483647u));
}

Fish::Fish(const char* shapeName, const FishingMedia& media)
    : world::Object(shapeName), water(&LakeWater()), media(media) {
    clock.Elapsed(true);
    InsertInList(&world::FishList);
}

Fish::~Fish() {
    delete shadow;
    if (gActiveFish == this) {
        gActiveFish = nullptr;
        // The fight belongs to this fish: a hook it held set must not be
        // found set by the next fish to strike (the fish go with the fish
        // manager when the lake is left mid-fight).
        gFight = FightValues{};
    }
    // The rod must not keep a fish that is gone; the camera follows the
    // hooked fish through the rod, so it lets go with it.
    if (gPole != nullptr && gPole->hookedFish == this) gPole->hookedFish = nullptr;
}

void ReleaseActiveFish() {
    gFight.hooked = false;
    Fish* fish = gActiveFish;
    if (fish != nullptr) {
        fish->senseRadius = fish->baseSenseRadius;
        fish->state = fish->requestedState = FishState::kSwim;
        fish->mode = FishMode::kFleeing;
        const f32 yaw = fish->rotation.z;
        fish->SetMotion(1.015625f, Point3F{-std::sin(yaw), std::cos(yaw), 0.0f});
        fish->timeInState = 0;
        fish->timer = FishRandom(20000);
    }
    gActiveFish = nullptr;
}

void Fish::Scare(bool halveRadius) {
    alertness = -500;
    mode = FishMode::kFleeing;
    requestedState = FishState::kSwim;
    SetMotion(1.421875f, Point3F{0, 0, 0});
    if (halveRadius) senseRadius *= 0.5f;
    timer = FishRandom(20000);
}

void Fish::SetMotion(f32 speed, const Point3F& direction) {
    Point3F d = direction;
    f32 lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (lengthSquared < 1e-12f) {
        d = Point3F{velocity.x, velocity.y, 0.0f};
        lengthSquared = d.x * d.x + d.y * d.y;
    }
    if (lengthSquared < 1e-12f) {
        d = Point3F{-std::sin(rotation.z), std::cos(rotation.z), 0.0f};
        lengthSquared = 1.0f;
    }
    const f32 scale = 1.25f * speed * speed / std::sqrt(lengthSquared);
    desiredVelocity = Point3F{d.x * scale, d.y * scale, d.z * scale};
}

}  // namespace fishing
