// The ducks: ambient shapes that paddle about near the boat, keep out of
// shallow water, quack and flap away from the angler, and move on with the boat.
#pragma once

#include "app/gametime.h"
#include "core/mathlib.h"
#include "fishing/fish.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

// The sounds of a duck: the approach and the close approach.
inline constexpr i32 kDuckQuackSound = 3852;
inline constexpr i32 kDuckFlapSound = 5103;

class Duck : public world::Object {
public:
    // Builds the object on the shape (null: none), starts both timers, takes
    // the boat's position, places itself (Relocate), draws its size (a
    // female is three quarters of a male) and joins the duck list. The duck
    // swims on the water given (the current lake's unless a test hands in
    // its own), which must outlive it.
    Duck(bool female, const char* shapeName, const FishWater& swimWater = LakeWater());
    ~Duck() override;

    // One frame: relocation when left behind, wandering, fleeing the boat
    // and the angler, the sounds, the turn and the move on the surface.
    void Update() override;
    // Moves to a fresh spot of the 91.44 m square around the boat (the strip
    // the boat has just uncovered once it has moved); a spot 0.4572 m deep
    // or shallower keeps the duck where it was and hides it (kNoDraw).
    void Relocate();
    // True when the water ahead (position + direction) is 0.4572 m deep or
    // shallower; the direction then turns toward deeper water where the depth
    // changes within 20 m along x or y.
    bool AvoidShallows();

    GameTimer clock{0, GAMETIMER_NO_LIMIT};
    GameTimer wanderTimer{0, GAMETIMER_NO_LIMIT};
    i32 wanderInterval = 0;   // ms before the next wander decision
    u32 lastUpdateTime = 0;   // ms of clock at the previous update
    Point3F direction{0, 0, 0};
    Point3F target{0, 0, 0};
    f32 speed = 0;            // m/s
    Point3F boatPosition{0, 0, 0};  // the boat at the previous update
    u8 flapped = 0;
    u8 quacked = 0;
    const FishWater* water;  // not null
};

// The ducks' own generator (default seed; never reseeded in a run).
extern RandomGenerator gDuckRandom;
// ((next >> 8) x 2 + 1) / 2^24 and next x n / 0x7FFFFFFF of gDuckRandom.
f32 DuckUniform();
i32 DuckRandom(i32 n);

}  // namespace fishing
