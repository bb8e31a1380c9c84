// Stand-ins for the fish's motion and fight steps until their own code
// lands: the motion steps leave the fish where it is, the fight steps do
// nothing, and ApproachAngle turns an angle the shorter way.
#include <cmath>

#include "fishing/fish.h"

namespace fishing {

i32 gStrikeHandOver = 0;

f32 ApproachAngle(f32 angle, f32 target, f32 step) {
    constexpr f32 kTwoPi = 6.28318531f;
    f32 difference = std::fmod(target - angle, kTwoPi);
    if (difference > kTwoPi * 0.5f) difference -= kTwoPi;
    if (difference < -kTwoPi * 0.5f) difference += kTwoPi;
    if (std::fabs(difference) <= step) return target;
    return angle + (difference > 0 ? step : -step);
}

void Fish::FindCover() {}
void Fish::PickCoverPoint(world::Object*) {}
void Fish::SeparateFromFish() {}
world::Object* Fish::AvoidScenery(bool) { return nullptr; }
bool Fish::EscapeShallows() { return false; }
void Fish::Hover() {}
void Fish::Move() {}
void Fish::UpdateOrientation() {}
void Fish::UpdateExtent() {}
void Fish::Animate() {}
void Fish::FightStep() {}
void Fish::HandOverStep() {}
void Fish::LandingStep() {}
void Fish::CatchStep() {}

}  // namespace fishing
