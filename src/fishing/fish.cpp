// The fish object's life, the values all fish share and the fish generator.
#include "fishing/fish.h"

#include <cmath>

namespace fishing {

FishHooks gFishHooks;
Fish* gActiveFish = nullptr;
i32 gFishWatchersAllowed = 1;
RandomGenerator gFishRandom;
FishSenses gFishSenses;

i32 FishRandom(i32 n) {
    return static_cast<i32>(MulDivInt(static_cast<u32>(gFishRandom.Next()), static_cast<u32>(n), 2147483647u));
}

Fish::Fish(const char* shapeName) : world::Object(shapeName) {
    clock.Elapsed(true);
    InsertInList(&world::FishList);
}

Fish::~Fish() {
    delete shadow;
    if (gActiveFish == this) gActiveFish = nullptr;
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
