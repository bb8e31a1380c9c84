// Stand-ins for fish operations the fight calls that belong to the fish's
// behaviour and motion; replaced by the real ones.
#include "fishing/fish.h"
#include "fishing/strike.h"

namespace fishing {

void ReleaseActiveFish() {
    gFight.hooked = false;
    Fish* fish = gActiveFish;
    if (fish != nullptr) {
        fish->senseRadius = fish->baseSenseRadius;
        fish->state = fish->requestedState = FishState::kSwim;
        fish->mode = FishMode::kFleeing;
        fish->SetMotion(1.015625f, Point3F{0, 0, 0});
        fish->timeInState = 0;
        fish->timer = FishRandom(20000);
    }
    gActiveFish = nullptr;
}

void Fish::Animate() {}

}  // namespace fishing
