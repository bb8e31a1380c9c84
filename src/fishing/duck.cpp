// The ducks: where they are placed, how they wander and keep off the
// shallows, and how they react to the boat and the angler.
#include "fishing/duck.h"

#include <algorithm>
#include <cmath>

#include "fishing/fish.h"
#include "sound/sound.h"
#include "sound/soundstate.h"

namespace fishing {

namespace {

// Steers each duck by a direction and a speed. Update first relocates a duck left behind by the
// boat, then lets AvoidShallows take over the steering; only where that finds enough depth do the
// pull back to the target, wandering, flight and sounds get their turn. The yaw then swings
// gradually toward the direction and the duck moves along its yaw. Relocate measures the boat's
// travel from boatPosition, so that field must still hold the earlier position when it runs.
constexpr f32 kPi = 3.14159265f;
constexpr f32 kShallow = 0.4572f;     // 1.5 ft: ducks keep out of water this shallow
constexpr f32 kHalfWindow = 45.72f;   // half the 91.44 m square around the boat
constexpr f32 kWindow = 91.44f;
constexpr f32 kFarFromTarget = 15.24f;

// The depth change along one axis from p: offsets 2, 4, .. 20 m ahead until
// one differs, else the same offset behind with the sign turned; 0 when none.
f32 DepthSlope(const FishWater& water, const Point3F& p, bool alongX) {
    const auto depth = [&water](f32 x, f32 y) { return water.DepthAt(x, y); };
    const f32 here = depth(p.x, p.y);
    for (f32 s = 2.0f; s <= 20.0f; s += 2.0f) {
        const f32 ahead = alongX ? depth(p.x + s, p.y) : depth(p.x, p.y + s);
        f32 g = ahead - here;
        // Here minus behind keeps a positive result meaning deeper toward the positive axis: 3 m
        // here and 2 m behind give +1.
        if (g == 0.0f) g = here - (alongX ? depth(p.x - s, p.y) : depth(p.x, p.y - s));
        if (g != 0.0f) return g;
    }
    return 0.0f;
}

void PlayDuckSound(i32 id) { PlaySoundEffect(id, 0, 0, 0, -1, 0); }

}  // namespace

RandomGenerator gDuckRandom;

// The odd numerator keeps a 31-bit draw strictly between 0 and 1: a draw of 0 gives 1/16777216.
f32 DuckUniform() {
    const u32 next = static_cast<u32>(gDuckRandom.Next());
    return static_cast<f32>((next >> 8) * 2 + 1) / 16777216.0f;
}

i32 DuckRandom(i32 n) {
    return static_cast<i32>(MulDivInt(static_cast<u32>(gDuckRandom.Next()), static_cast<u32>(n), 0x7FFFFFFFu));
}

Duck::Duck(bool female, const char* shapeName, const FishWater& swimWater)
    : world::Object(shapeName), water(&swimWater) {
    clock.Elapsed(true);
    wanderTimer.Elapsed(true);
    lastUpdateTime = clock.Elapsed(false);
    // Must come before Relocate: with no travel measured, the first spot is drawn from the whole
    // square, not from a strip.
    boatPosition = BoatPosition();
    Relocate();
    f32 extent = 1.0f;
    if (instance != nullptr && instance->shape != nullptr) {
        const Box3F& box = instance->shape->bounds;
        if (box.max.y - box.min.y > 0.0f) extent = box.max.y - box.min.y;
    }
    // Dividing by the shape's y length makes the draw a real length, 0.2 to 0.6 for a male: a
    // shape 2 long with a draw of 0.5 gets scale 0.2.
    const f32 size = (DuckUniform() * 0.4f + 0.2f) * (female ? 0.75f : 1.0f) / extent;
    scaleX = scaleY = scaleZ = size;
    InsertInList(&world::DuckList);
}

Duck::~Duck() = default;

void Duck::Relocate() {
    const Point3F boat = BoatPosition();
    const f32 dx = boat.x - boatPosition.x, dy = boat.y - boatPosition.y, dz = boat.z - boatPosition.z;
    f32 x = 0, y = 0;
    if (dx * dx < 1e-12f && dy * dy < 1e-12f && dz * dz < 1e-12f) {
        x = boat.x - kHalfWindow + DuckUniform() * kWindow;
        y = boat.y - kHalfWindow + DuckUniform() * kWindow;
    } else {
        // The strip of the new square that the old square did not cover,
        // picked in proportion to the two strips' areas.
        const f32 ax = std::fabs(dx) * kWindow;
        // The corner common to both strips is already in ax, so it is left out here. Travel of 3 m
        // in x and 1 m in y gives 274.32 and 88.44, so the y strip is picked about 24% of the
        // time.
        const f32 ay = std::fabs(dy) * kWindow - std::fabs(dy) * std::fabs(dx);
        if (ax == 0.0f || ax < (ay + ax) * DuckUniform()) {
            const f32 a = (kWindow - std::fabs(dx)) * DuckUniform();
            x = dx <= 0.0f ? boat.x - a + kHalfWindow : boat.x + a - kHalfWindow;
            const f32 b = DuckUniform() * std::fabs(dy);
            y = dy <= 0.0f ? boat.y + b - kHalfWindow : boat.y - b + kHalfWindow;
        } else {
            const f32 a = DuckUniform() * std::fabs(dx);
            x = dx > 0.0f ? boat.x - a + kHalfWindow : boat.x + a - kHalfWindow;
            const f32 b = DuckUniform() * kWindow;
            y = dy <= 0.0f ? boat.y - b + kHalfWindow : boat.y + b - kHalfWindow;
        }
    }
    if (water->DepthAt(x, y) > kShallow) {
        position = Point3F{x, y, water->HeightAt(x, y)};
        objectFlags &= ~world::ObjectFlag::kNoDraw;
        target = position;
    } else {
        // Position and target stay unchanged, so a duck still outside the square can draw again on
        // a later update.
        objectFlags |= world::ObjectFlag::kNoDraw;
    }
}

bool Duck::AvoidShallows() {
    if (water->DepthAt(position.x + direction.x, position.y + direction.y) >= kShallow) return false;
    const f32 gx = DepthSlope(*water, position, true);
    const f32 gy = DepthSlope(*water, position, false);
    const f32 length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0f) {
        // The two slopes together point toward deeper water; the length 0.5 puts the next probe
        // half a metre ahead. With no slope found the old direction stays, yet the result is still
        // true.
        direction = Point3F{gx / length * 0.5f, gy / length * 0.5f, 0.0f};
        speed = 0.3f;
    }
    return true;
}

void Duck::Update() {
    const u32 now = clock.Elapsed(false);
    // The cap limits a long pause to a step of 0.1 s, so the duck does not leap.
    const f32 dt = static_cast<f32>(std::min<u32>(now - lastUpdateTime, 100u)) * 0.001f;
    const Point3F boat = BoatPosition();

    // A boat jump of 15.24 m or more on an axis postpones relocation until an update that sees
    // less travel.
    if (std::fabs(boat.x - boatPosition.x) < kFarFromTarget && std::fabs(boat.y - boatPosition.y) < kFarFromTarget &&
        (std::fabs(position.x - boat.x) > kHalfWindow || std::fabs(position.y - boat.y) > kHalfWindow)) {
        Relocate();
        boatPosition = boat;
    }

    const Point3F toTarget{target.x - position.x, target.y - position.y, target.z - position.z};
    if (!AvoidShallows()) {
        if (std::fabs(toTarget.x) > kFarFromTarget || std::fabs(toTarget.y) > kFarFromTarget) {
            speed = DuckUniform() * 0.25f;
            const f32 length = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
            direction = Point3F{toTarget.x / length, toTarget.y / length, toTarget.z / length};
            wanderInterval = 10000;
            // Restarted on each update spent too far out, so the homeward course can last about 10
            // s after the duck is back in range.
            wanderTimer.Elapsed(true);
        } else if (static_cast<i32>(wanderTimer.Elapsed(false)) > wanderInterval) {
            wanderTimer.Elapsed(true);
            wanderInterval = DuckRandom(20000) + 5000;
            const f32 a = DuckUniform() * 2.0f * kPi;
            speed = DuckUniform() * 0.25f;
            direction = Point3F{-std::sin(a), std::cos(a), 0.0f};
        }

        const Point3F angler = AnglerPosition();
        const f32 ax = position.x - angler.x, ay = position.y - angler.y;
        const f32 da = std::sqrt(ax * ax + ay * ay);
        const f32 mx = boat.x - boatPosition.x, my = boat.y - boatPosition.y;
        const f32 v = std::sqrt(mx * mx + my * my);
        // v is metres per update, not per second, so a faster boat frightens ducks from farther
        // off: 0.2 m per update reaches 10 m.
        if (50.0f * v > da || da < 5.0f) {
            wanderTimer.Elapsed(true);
            wanderInterval = DuckRandom(5000) + 5000;
            if (v < 0.05f) {
                direction = da > 0.0f ? Point3F{ax / da, ay / da, 0.0f} : direction;
                speed = 0.5f;
            } else {
                // Across the boat's track, on the side away from the angler.
                Point3F across{-my / v, mx / v, 0.0f};
                // With the boat heading along +y, across starts as (-1, 0); a duck 3 m to the
                // angler's +x side gives -3, so it flips to (1, 0).
                if (across.x * ax + across.y * ay < 0.0f) across = Point3F{-across.x, -across.y, 0.0f};
                direction = across;
                speed = 1.75f;
            }
        }

        // The wider reset distance stops a duck hovering near 2.5 m from quacking repeatedly; the
        // flap below works alike with 0.5 and 1 m.
        if (!quacked && da < 2.5f) {
            PlayDuckSound(kDuckQuackSound);
            quacked = 1;
        } else if (quacked && da >= 5.0f) {
            quacked = 0;
        }
        if (!flapped && da < 0.5f) {
            GSSound::Stop(kDuckQuackSound);
            PlayDuckSound(kDuckFlapSound);
            flapped = 1;
        } else if (flapped && da >= 1.0f) {
            flapped = 0;
        }
    }

    const bool still = direction.x * direction.x + direction.y * direction.y == 0.0f;
    // The yaw is kept half a turn from the course, hence the kPi terms; without a direction they
    // cancel and the yaw holds.
    const f32 desired = still ? rotation.z - kPi : std::atan2(-direction.x, direction.y);
    const f32 rate = speed <= 1.0f ? 0.3926991f : 1.5707964f;
    rotation.z = ApproachAngle(rotation.z, desired + kPi, rate * dt);

    const f32 h = rotation.z + kPi;
    // Movement follows the current yaw rather than direction, so a turning duck swims a curve.
    position.x += -std::sin(h) * speed * dt;
    position.y += std::cos(h) * speed * dt;
    position.z = water->HeightAt(position.x, position.y);

    lastUpdateTime = now;
    boatPosition = boat;
}

}  // namespace fishing
