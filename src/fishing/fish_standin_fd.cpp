// Stand-ins for fish operations the population calls whose real bodies come
// with the fish's behaviour and motion.
#include "fishing/fish.h"

namespace fishing {

world::Object* Fish::AvoidScenery(bool) { return nullptr; }

void ReleaseActiveFish() { gActiveFish = nullptr; }

}  // namespace fishing
