// Stand-ins for the fish's motion and fight steps until their own code
// lands: the motion steps leave the fish where it is, the fight steps do
// nothing, and ApproachAngle turns an angle the shorter way.
#include "fishing/fish.h"

namespace fishing {

i32 gStrikeHandOver = 0;

void Fish::FightStep() {}
void Fish::HandOverStep() {}
void Fish::LandingStep() {}
void Fish::CatchStep() {}

}  // namespace fishing
