// How a fish moves: cover and the point it swims to, the pushes that keep
// fish apart and off scenery, the escape from shallow water, the idle hover,
// the motion step with its turn limit and drag, the body's attitude and box,
// and the swim animation with the shadow on the surface.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "engine3d/drawstate.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "world/collision.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/water.h"

namespace fishing {

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr f32 kSpeedFactor = 1.25f;     // shared with SetMotion: desired speed = 1.25 x setting^2
constexpr f32 kPushScale = 10.5625f;    // 3.25^2, the top speed setting squared
constexpr f32 kShallowDepth = 0.6096f;  // two feet
constexpr f32 kCoverReach = 45.72f;     // cover is sought within 150 ft of the boat
constexpr f32 kGravity = 9.8f;
constexpr f32 kTurnSpeed = 0.203125f;   // below it a fish brakes rather than turns
constexpr f32 kSwimLength = 800.0f;     // sequence lengths (time units of the sequence)
constexpr f32 kStillLength = 2000.0f;
constexpr f32 kBurstLength = 1.5f;
// Fixed contact points of the long structures (flag bit 9), in their own frame.
constexpr f32 kStructureAlong = 22.263f;
constexpr f32 kStructureAcross[2] = {2.328f, -1.598f};

inline constexpr u32 kBit9 = world::ObjectFlag::kProbeDistance;

Point3F Add(const Point3F& a, const Point3F& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Sub(const Point3F& a, const Point3F& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Mul(const Point3F& a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 Dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(const Point3F& a) { return std::sqrt(Dot(a, a)); }
bool IsZero(const Point3F& a) { return Dot(a, a) < 1e-12f; }
// The vector turned a quarter turn about z, to the side closer to `course`.
Point3F SideTowards(const Point3F& v, const Point3F& course) {
    const Point3F left{-v.y, v.x, v.z}, right{v.y, -v.x, v.z};
    return Dot(left, course) >= Dot(right, course) ? left : right;
}
// A draw 0 .. 1 in steps of a thousandth.
f32 Fraction() { return static_cast<f32>(FishRandom(1001)) * 0.001f; }

// An unscaled object counts as scale 1.
f32 ObjectScale(const world::Object* o) { return o->scaleY != 0.0f ? o->scaleY : 1.0f; }

// Null for an object without an instance. Callers test for it before they touch the bounds, since
// objects on the scenery lists may have no shape.
const VX::Shape* ShapeOf(const world::Object* o) {
    return o->instance != nullptr ? o->instance->shape : nullptr;
}

bool InCloseRange(const Fish& fish) { return gFishSenses.lureRange < fish.senseRadius / 3.0f; }

// Calls fn for every object of the two scenery lists, wet ones first.
template <typename Fn>
void ForEachScenery(Fn fn) {
    // The heads are only anchors, so the walk starts at their next object. The link is read after
    // fn returns, so fn must not unlink or delete the object it is given.
    for (world::Object* head : {&world::WetSceneryList, &world::DrySceneryList})
        for (world::Object* o = head->next; o != nullptr; o = o->next) fn(o);
}

// The scares of a fish that another one runs into: interest gone, flight on
// its current course for up to ten seconds.
void Startle(Fish* fish, f32 setting) {
    fish->mode = FishMode::kFleeing;
    fish->requestedState = FishState::kSwim;
    // Above skill level 0 each scare shrinks what the fish senses by a fifth, and the losses
    // multiply: two scares leave 0.64 of the radius.
    if (gSession.player.skillLevel > 0) fish->senseRadius *= 0.8f;
    fish->timer = FishRandom(10000);
    fish->SetMotion(setting, Point3F{0, 0, 0});
}

// Lowers the fish until its top is at the height, clearing its upward motion.
void KeepUnder(Fish* fish, f32 surface) {
    // Position, top and bottom drop together, so the box stays valid without another UpdateExtent.
    // Clearing the upward part of the desired velocity as well stops the next step from driving
    // the fish straight back up.
    if (fish->top <= surface) return;
    const f32 drop = fish->top - surface;
    fish->position.z -= drop;
    fish->top -= drop;
    fish->bottom -= drop;
    fish->velocity.z = std::min(fish->velocity.z, 0.0f);
    fish->desiredVelocity.z = std::min(fish->desiredVelocity.z, 0.0f);
}

// Leaves the velocity alone. A caller that lifts the fish off the bottom has to clear its downward
// motion itself.
void Raise(Fish* fish, f32 rise) {
    fish->position.z += rise;
    fish->top += rise;
    fish->bottom += rise;
}

void MarkUnderwater(Fish* fish) {
    if (fish->top < fish->waterHeight)
        fish->objectFlags |= world::ObjectFlag::kUnderwaterOnly;
    else
        fish->objectFlags &= ~world::ObjectFlag::kUnderwaterOnly;
}

}  // namespace

f32 FishWater::DepthAt(f32 x, f32 y) const { return world::GetDepthAt(x, y); }
f32 FishWater::HeightAt(f32 x, f32 y) const { return world::Water::GetHeightAt(x, y); }
f32 FishWater::Level() const { return world::gLake != nullptr ? world::gLake->waterLevel : 0.0f; }
void FishWater::HeightRange(f32* lowest, f32* highest) const { world::Water::GetHeightRange(lowest, highest); }
bool FishWater::Transparent() const { return world::IsWaterTransparencyOn(); }

// One shared instance, built on the first call. It holds no lake data; each query goes to the
// world again, and without a lake the level reads 0.
const FishWater& LakeWater() {
    static const FishWater lake;
    return lake;
}

f32 ApproachAngle(f32 angle, f32 target, f32 step) {
    // The remainder takes the short way round: from 3.0 to -3.0 the difference is 0.283, not -6,
    // so a step of 0.1 gives 3.1. The result is not wrapped and may pass pi; within one step the
    // target itself comes back, so the angle cannot swing about it.
    f32 difference = std::remainder(target - angle, 2.0f * kPi);
    if (std::fabs(difference) <= step) return target;
    return angle + (difference > 0 ? step : -step);
}

// Height on the same axis as position.z. A negative depth, which Move treats as land, gives a
// bottom above the lake level.
f32 BottomHeightAt(const FishWater& water, const Point3F& point) {
    return water.Level() - water.DepthAt(point.x, point.y);
}

// ---- cover ------------------------------------------------------------------------------

void Fish::FindCover() {
    // Cleared first, so a species without cover, or a search that finds nothing, leaves no stale
    // pointer. Kind 1 accepts only soft objects, kind 2 only hard ones, and other non-zero kinds
    // take both.
    cover = nullptr;
    const i32 kind = SpeciesCoverKind(species);
    if (kind == 0) return;
    const Point3F boat = BoatPosition();
    const f32 level = water->Level();
    f32 best = 1e7f;
    ForEachScenery([&](world::Object* o) {
        if (ShapeOf(o) == nullptr) return;
        const bool soft = (o->objectFlags & world::ObjectFlag::kSoftObstacle) != 0;
        if (kind == 1 && !soft) return;
        if (kind == 2 && soft) return;
        // The reach is a square about the boat, while the choice below is the object nearest to
        // the fish. At equal distance the first one met wins, so wet scenery goes before dry.
        if (std::fabs(o->position.x - boat.x) > kCoverReach || std::fabs(o->position.y - boat.y) > kCoverReach) return;
        if (water->DepthAt(o->position.x, o->position.y) < kShallowDepth) return;
        const bool under = o->position.z < level;
        if (!under && !soft && (o->objectFlags & world::ObjectFlag::kReachesBelowWater) != 0) return;
        const f32 d = Length(Sub(o->position, position));
        if (d < best) {
            best = d;
            cover = o;
        }
    });
}

void Fish::PickCoverPoint(world::Object* coverObject) {
    if (coverObject == nullptr) return;
    const VX::Shape* shape = ShapeOf(coverObject);
    const Box3F box = shape != nullptr ? shape->bounds : Box3F{{0, 0, 0}, {0, 0, 0}};
    const Point3F size = Sub(box.max, box.min);
    const Point3F centre = Mul(Add(box.min, box.max), 0.5f);
    const f32 level = water->Level();
    const bool soft = (coverObject->objectFlags & world::ObjectFlag::kSoftObstacle) != 0;
    const bool above = coverObject->position.z > level;
    // The point is drawn in the cover's own frame and carried to the world by its transform
    // further down, so the transform has to be current.
    coverObject->UpdateTransform();

    Point3F local = centre;
    enum { kInBox, kInColumn, kHalfDepth } height = kInBox;
    if ((soft && size.z <= size.x && size.z <= size.y) || above) {
        // Inside 1.25 x the box, half a box height or more above (under water) or below it.
        local.x += (Fraction() - 0.5f) * 1.25f * size.x;
        local.y += (Fraction() - 0.5f) * 1.25f * size.y;
        // Measured from the box centre, the lift is either half the box height, which is level
        // with its top or bottom face, or a whole height, half a box beyond it.
        const f32 lift = 0.5f * size.z * (1.0f + static_cast<f32>(FishRandom(2)));
        local.z += above ? -lift : lift;
    } else if ((coverObject->objectFlags & kBit9) != 0) {
        // Picks one of the two contact points and a random spot on a ring around it, wide enough
        // for the fish's radius plus 0.15. The height is settled later, at half the water depth.
        const f32 across = kStructureAcross[FishRandom(2)];
        const f32 angle = static_cast<f32>(FishRandom(360)) * kPi / 180.0f;
        const f32 reach = radius + 0.15f;
        local = Point3F{kStructureAlong + reach * std::cos(angle), across + reach * std::sin(angle), 0.0f};
        height = kHalfDepth;
    } else {
        // The full diagonal of the box's footprint, taken from its centre. The corners lie only
        // half of it away, so a point at this distance is outside the box in every direction.
        f32 distance = std::sqrt(size.x * size.x + size.y * size.y);
        if (!soft) {
            // The transform will scale the local point, so the fish's radius is divided by the
            // scale to come out at its real size in the world.
            if (coverObject->scaleX != 0.0f) distance += radius / coverObject->scaleX;
        } else {
            // Soft cover gets either a quarter of the diagonal, which can lie within the plants'
            // footprint, or one and a quarter, well outside it.
            distance *= 0.25f + static_cast<f32>(FishRandom(2));
        }
        const f32 angle = static_cast<f32>(FishRandom(360)) * kPi / 180.0f;
        local.x += distance * std::cos(angle);
        local.y += distance * std::sin(angle);
        height = kInColumn;
    }
    Point3F world{};
    TransformPoint(&local, &coverObject->transform, &world);

    const f32 depth = water->DepthAt(world.x, world.y);
    if (height == kHalfDepth) world.z = level - depth * 0.5f;
    if (height == kInColumn) world.z = level - Fraction() * std::max(0.0f, depth);
    // The limits run in order and the last one wins. With level 0, depth 6.5, limit 6 and radius
    // 0.4, the draw may give -6.9, which lies under the bottom; the next line lifts it to -6.3.
    // Where the water is shallower than the fish's radius, the surface limit overrides the bottom
    // one.
    const f32 limit = SeasonalDepthLimit();
    if (depth > limit) world.z = level - (limit + Fraction() * 0.9144f);
    world.z = std::max(world.z, level - depth + radius * 0.5f);
    world.z = std::min(world.z, level - radius * 0.5f);
    coverPoint = world;
}

// ---- spacing and avoidance --------------------------------------------------------------

void Fish::SeparateFromFish() {
    // The walk stops at this fish, so it meets only those ahead of it in the list. Of two fish,
    // only the call of the later one handles the pair.
    for (world::Object* o = world::FishList.next; o != nullptr && o != this; o = o->next) {
        auto* other = dynamic_cast<Fish*>(o);
        if (other == nullptr) continue;
        const f32 reach = radius + other->radius;
        const Point3F offset = Sub(position, other->position);
        // A cheap box test that spares the square root for distant fish. It also bounds the scare
        // below: a fish outside this box is not startled, however large its sense radius.
        if (std::fabs(offset.x) > reach || std::fabs(offset.y) > reach || std::fabs(offset.z) > reach) continue;
        const f32 distance = Length(offset);
        // Two fish at one point have no side to part to.
        if (distance < reach * 0.5f && distance > 0.0f)
            steering = Add(steering, SideTowards(Mul(offset, 1.0f / (2.0f * distance)), velocity));
        // A hooked fish that blunders into an idle one sends it fleeing, faster within one unit.
        // By the 1.25 x setting^2 rule, 1.625 gives a desired speed of about 3.30 and 0.8125 about
        // 0.83.
        if (state == FishState::kHooked && other->state == FishState::kIdle && distance < baseSenseRadius) {
            other->alertness = -500;
            Startle(other, distance >= 1.0f ? 0.8125f : 1.625f);
        }
    }
}

world::Object* Fish::AvoidScenery(bool includeFlagged) {
    world::Object* touched = nullptr;
    const bool hooked = state == FishState::kHooked;
    UpdateTransform();
    ForEachScenery([&](world::Object* o) {
        const VX::Shape* shape = ShapeOf(o);
        if (shape == nullptr) return;
        if ((o->objectFlags & (world::ObjectFlag::kHidden | world::ObjectFlag::kNoDraw)) != 0) return;
        if (!includeFlagged && (o->objectFlags & world::ObjectFlag::kSoftObstacle) != 0) return;
        // A coarse pass at twice the summed radii, so that the matrix work below is done only for
        // objects nearby.
        if (Length(Sub(position, o->position)) > 2.0f * (radius + o->radius)) return;
        o->UpdateTransform();
        bool contact = false;
        Point3F point{};
        if ((o->objectFlags & kBit9) != 0) {
            for (f32 across : kStructureAcross) {
                const Point3F local{kStructureAlong, across, 0.0f};
                Point3F p{};
                TransformPoint(&local, &o->transform, &p);
                // Taking the fish's own height turns the distance into a purely horizontal one, so
                // a leg is met at whatever depth the fish swims.
                p.z = position.z;  // the structure's legs stand upright
                if (Length(Sub(position, p)) <= radius + 0.2f) {
                    contact = true;
                    point = p;
                    break;
                }
            }
        } else {
            TMat3F inverse;
            // The test runs in the object's frame, where its box is aligned with the axes. An
            // object whose placement cannot be inverted is passed over.
            if (!VX::InvertPlacement(o->transform, &inverse)) return;
            Point3F local{};
            TransformPoint(&position, &inverse, &local);
            // The box is unscaled in that frame, so the radius shrinks by the object's scale: a
            // fish of radius 0.4 counts as 0.2 against an object drawn at twice its size.
            const f32 r = radius / ObjectScale(o);
            f32 distanceSquared = 0;
            if (SphereIntersectsBox(&local, &shape->bounds.min, r * r, &shape->bounds.max, &distanceSquared)) {
                const Point3F nearest{std::clamp(local.x, shape->bounds.min.x, shape->bounds.max.x),
                                      std::clamp(local.y, shape->bounds.min.y, shape->bounds.max.y),
                                      std::clamp(local.z, shape->bounds.min.z, shape->bounds.max.z)};
                TransformPoint(&nearest, &o->transform, &point);
                contact = true;
            }
        }
        if (!contact) return;
        // Set before the distance test, so a fish whose centre is inside the box still reports the
        // contact although it gets no push. With several contacts the last one is returned, while
        // the pushes add up.
        touched = o;
        const Point3F away = Sub(position, point);
        const f32 distance = Length(away);
        if (distance <= 0.0f) return;  // centred on the contact: no way out to push along
        // The push grows as the contact gets closer. At a distance of 0.5 it is about 26.4 for a
        // hooked fish and an eighth of that, 3.3, for others.
        f32 push = kSpeedFactor * kPushScale / distance;
        if (!hooked) push *= 0.125f;
        Point3F direction = Mul(away, 1.0f / distance);
        const f32 height = (shape->bounds.max.z - shape->bounds.min.z) * ObjectScale(o);
        // Low objects turn the push sideways, toward the side nearer the fish's course, so it
        // slips round them instead of being thrown back.
        if (height < 3.0f) direction = SideTowards(direction, velocity);
        steering = Add(steering, Mul(direction, push));
    });
    return touched;
}

bool Fish::EscapeShallows() {
    auto depth = [this](f32 x, f32 y) { return water->DepthAt(x, y); };
    // Tests the spot one time unit ahead at the present velocity, not the one under the fish, so
    // the turn begins before it runs aground.
    if (depth(position.x + velocity.x, position.y + velocity.y) >= kShallowDepth) return false;
    const f32 here = depth(position.x, position.y);
    // The slope toward deeper water, looked for ever farther out along each axis.
    auto slope = [&](bool alongX) {
        for (f32 s = 2.0f; s <= 20.0f; s += 2.0f) {
            const f32 ahead = alongX ? depth(position.x + s, position.y) : depth(position.x, position.y + s);
            f32 g = ahead - here;
            // Flat ahead says nothing, so the other side is tried. The sign still points to deeper
            // water: 0.4 here and 0.9 behind give -0.5, a swim backward along the axis.
            if (g == 0.0f) {
                const f32 behind = alongX ? depth(position.x - s, position.y) : depth(position.x, position.y - s);
                g = here - behind;
            }
            if (g != 0.0f) return g;
        }
        return 0.0f;
    };
    const f32 gx = slope(true), gy = slope(false);
    const f32 length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0f) {
        f32 k = kSpeedFactor * kPushScale * 0.5f / length;
        // On the hook, the escape weakens with the fish's strength: stamina 500 or more doubles
        // it, 250 leaves it as it is, and 0 gives no pull.
        if (state == FishState::kHooked) k *= std::min(2.0f, std::max(0.0f, stamina * 0.004f));
        desiredVelocity = Point3F{gx * k, gy * k, 0.0f};
        // Pushes gathered earlier in the step are dropped, or a nearby fish or object could hold
        // this one in the shallows.
        steering = Point3F{0, 0, 0};
    }
    // True even on an even bottom where no slope was found; the desired velocity and steering then
    // stay as they were.
    return true;
}

// ---- hover ------------------------------------------------------------------------------

void Fish::Hover() {
    // The previous values go too, because Move starts from previousVelocity and would otherwise
    // bring the old motion back when the fish swims on.
    desiredVelocity = velocity = previousVelocity = previousSteering = Point3F{0, 0, 0};
    speed = 0;
    mode = FishMode::kNormal;
    rotation.x *= 0.952381f;
    // Mode 0 starts a hover, 1 drifts out and 2 drifts back. Starting in mode 2 with length and
    // clock at 0 makes the next test true at once, so the first drift is drawn in the same call.
    if (hoverMode == 0) {
        hoverOrigin = position;
        hoverMode = 2;
        hoverLength = 0;
        hoverClock = 0;
    }
    if (hoverMode == 2 && hoverClock >= hoverLength) {
        hoverClock = 0;
        hoverLength = 500 + FishRandom(1000);
        const f32 angle = static_cast<f32>(FishRandom(360)) * kPi / 180.0f;
        const f32 rise = (static_cast<f32>(FishRandom(2)) * 100.0f - 50.0f) * 1.3333e-7f;
        hoverDrift = Point3F{-std::sin(angle) * 1.3333e-5f, std::cos(angle) * 1.3333e-5f, rise};
        hoverMode = 1;
    } else if (hoverMode == 1 && hoverClock >= hoverLength) {
        // The way back keeps the same length, so the offset runs from full to zero and the fish is
        // at its origin again when a new drift is drawn.
        hoverClock = 0;
        hoverMode = 2;
    }
    const i32 out = hoverMode == 1 ? hoverClock : hoverLength - hoverClock;
    // Worked out afresh from the origin, so rounding does not build up. A drift of 1000 clock
    // units moves the fish only about 0.013 sideways.
    position = Add(hoverOrigin, Mul(hoverDrift, static_cast<f32>(out)));
    UpdateOrientation();
    UpdateExtent();
    f32 lowest = 0, highest = 0;
    water->HeightRange(&lowest, &highest);
    // Held under the lowest point of the waves rather than the height at this spot, so a passing
    // trough cannot uncover a resting fish.
    if (top > lowest) {
        const f32 drop = top - lowest;
        position.z -= drop;
        top -= drop;
        bottom -= drop;
    }
    objectFlags |= world::ObjectFlag::kUnderwaterOnly;

    Lure* lure = gLure;
    if (lure == nullptr) return;
    const f32 reach = 2.0f * lure->radius + radius;
    const Point3F d = Sub(lure->position, position);
    if (std::fabs(d.x) > reach || std::fabs(d.y) > reach || std::fabs(d.z) > reach) return;
    UpdateTransform();
    lure->UpdateTransform();
    if (!world::TestPartCollision(this, lure, nullptr, nullptr, true)) return;
    Startle(this, 1.0833334f);
}

// ---- motion -----------------------------------------------------------------------------

void Fish::Move() {
    // The step integrates from previousPosition and previousVelocity and does not store new ones
    // itself; the caller must have saved them beforehand. The desired velocity and the steering
    // act as a force here, not as a speed.
    const f32 dt = frameStep;
    const bool hooked = state == FishState::kHooked;
    const i32 handOver = gFight.handOver;
    const bool closeFollow = state == FishState::kFollow && InCloseRange(*this);

    // 1. The force, its turn limited by the fish's size and speed.
    Point3F force = Add(desiredVelocity, steering);
    if (!IsZero(force) && !closeFollow) {
        const f32 length = Length(force);
        // Almost at rest there is no course to split the force along, so half its strength goes
        // where the body points and the fish starts off nose first.
        if (speed <= 0.01f) {
            const f32 half = length * 0.5f;
            const f32 cp = std::cos(rotation.x);
            force = Point3F{-std::sin(rotation.z) * cp * half, std::cos(rotation.z) * cp * half,
                            std::sin(rotation.x) * half};
        } else {
            const Point3F course = Mul(velocity, 1.0f / speed);
            f32 along = Dot(force, course);
            Point3F across = Sub(force, Mul(course, along));
            if (along < 0.0f) {
                if (speed >= kTurnSpeed) {
                    // Moving on: a backward pull turns the fish instead of braking it.
                    const f32 side = Length(across);
                    const Point3F unit = side > 0.0f ? Mul(across, 1.0f / side)
                                                     : SideTowards(Point3F{course.x, course.y, 0.0f}, course);
                    across = Mul(unit, length);
                    along = 0.0f;
                } else {
                    // Nearly still: it brakes instead of turning.
                    across = Point3F{0, 0, 0};
                    along = -length;
                }
            }
            // Limits the turning circle to a radius of a tenth of the scale. At speed 1 and scale
            // 1, a sideways force of 20 gives factor 2 and is cut to 10. The remainder goes into
            // the course, here about 17.3, so the force keeps its length and a tight turn widens.
            const f32 factor = 0.1f * ObjectScale(this) * Length(across) / (speed * speed);
            if (factor > 1.0f) {
                across = Mul(across, 1.0f / factor);
                const f32 rest = std::max(0.0f, length * length - Dot(across, across));
                along = (along < 0.0f ? -1.0f : 1.0f) * std::sqrt(rest);
            }
            force = Add(Mul(course, along), across);
        }
    }

    // 2. Out of the water: gravity; 3. in it: quadratic drag.
    bool dragStep = true;
    if (top > waterHeight) {
        if (waterHeight <= bottom) {
            dragStep = false;
            // Over land the carried velocity is dropped each step, so the fall does not build up
            // speed and the fish does not slide on.
            if (water->DepthAt(position.x, position.y) < 0.0f) previousVelocity = Point3F{0, 0, 0};
            // In the air the swimming force is replaced, not added to: a fish cannot steer or
            // drive itself there.
            force = Point3F{0, 0, -kGravity};
            const bool hanging = hooked && gPole != nullptr && gPole->lineOut <= gPole->rodTip.z - waterHeight;
            if (hanging) {
                // Flaps at each crossing of the middle of its tail beat, back on the back swing.
                const f32 middle = kSwimLength * 0.5f;
                // Animate leaves these two animation times behind. Comparing them catches the
                // frame in which the beat crosses its middle, so each crossing kicks once.
                const f32 before = previousAnimationPosition, now = time;
                const f32 flap = std::clamp(static_cast<f32>(weight) / 5.0f, 5.0f, 20.0f);
                const Point3F side{std::cos(rotation.z), std::sin(rotation.z), 0.0f};
                if (before < middle && now >= middle) force = Add(force, Mul(side, flap));
                if (before >= middle && now < middle) force = Add(force, Mul(side, -flap));
            }
            velocity = Add(previousVelocity, Mul(force, dt));
            if (hanging) velocity.z *= velocity.z > 0.0f ? 0.5f : 1.25f;
            position = Add(previousPosition, Mul(velocity, dt));
        } else {
            // The share of the body still under water. Its square scales the swimming force, so a
            // fish half out keeps only a quarter.
            const f32 f = 1.0f - (top - waterHeight) / (top - bottom);
            force = Mul(force, f * f);
            // A spent fish that is being pulled down gets no gravity here and loses its vertical
            // speed, so it stays floating at the surface.
            if (hooked && stamina <= 0.0f && force.z < 0.0f) {
                previousVelocity.z = 0.0f;
            } else {
                const f32 third = (2.0f * bottom + top) / 3.0f;
                // Gravity fades in as the fish rises and is full once the water is down to its
                // lowest third. With bottom 0, top 0.3 and water at 0.2, g is 0.5 and a quarter of
                // gravity applies.
                const f32 g = waterHeight <= third ? 1.0f : (top - waterHeight) / (top - third);
                force.z -= kGravity * g * g;
            }
        }
    }
    if (dragStep) {
        const Point3F pushed = Add(previousVelocity, Mul(force, dt));
        const f32 v = Length(pushed);
        // In steady swimming this drag cancels a force of 1.25 s^2, which is why a desired
        // velocity of 1.25 x setting^2 settles at a speed equal to the setting. Solving for s
        // instead of subtracting the drag keeps long frames from reversing the motion. The formula
        // divides by dt, hence the test.
        if (dt > 0.0f) {
            // s solves 1.25 s^2 dt + s = v.
            const f32 s = (std::sqrt(1.0f + 4.0f * kSpeedFactor * dt * v) - 1.0f) / (2.0f * kSpeedFactor * dt);
            velocity = s < 1e-7f || v <= 0.0f ? Point3F{0, 0, 0} : Mul(pushed, s / v);
        } else {
            // A frame of no time (after a pause) moves nothing.
            velocity = previousVelocity;
        }
        position = Add(previousPosition, Mul(velocity, dt));
    }

    // 4. Speed and attitude.
    speed = Length(velocity);
    // StrikeHandOver leaves the value 1 for one step. The fish then sits exactly on the lure and
    // keeps the attitude it struck with, so the change to the hook does not show as a jump.
    const bool heldAtLure = hooked && handOver == 1;
    if (heldAtLure && gLure != nullptr)
        position = gLure->position;
    else
        UpdateOrientation();

    // 5. Body box, kept off the bottom and (unless hooked or at the lure) under the surface.
    UpdateExtent();
    // At the lure only the centre is kept above the bottom, not the whole box, so the fish can
    // reach a lure lying on the ground.
    if (closeFollow || heldAtLure) {
        const f32 floor = BottomHeightAt(*water, position);
        if (position.z < floor) Raise(this, floor - position.z);
    } else {
        const f32 floor = BottomHeightAt(*water, position);
        const f32 allowance = fishType == 3 ? 0.02f : 0.0f;
        if (bottom < floor - allowance) {
            Raise(this, floor - bottom - allowance);
            velocity.z = std::max(velocity.z, 0.0f);
            desiredVelocity.z = std::max(desiredVelocity.z, 0.0f);
        }
    }
    const bool atLure = this == gActiveFish && InCloseRange(*this);
    // The active fish close to the lure is spared as well, or it could not reach one at the
    // surface.
    if (!hooked && !atLure) {
        f32 lowest = 0, highest = 0;
        water->HeightRange(&lowest, &highest);
        KeepUnder(this, lowest);
    }
    MarkUnderwater(this);
}

void Fish::UpdateOrientation() {
    const f32 dt = frameStep;
    auto followVelocity = [&](bool pickUp, f32 pitchTarget) {
        // Yaw 0 faces +y and grows toward -x: a velocity of (1, 0) gives -pi/2. Without horizontal
        // motion the last yaw stays, as there is no course to read.
        if (velocity.x != 0.0f || velocity.y != 0.0f) rotation.z = std::atan2(-velocity.x, velocity.y);
        const f32 step = dt * (pickUp ? 0.1f : kPi / 2.0f);
        rotation.x = ApproachAngle(rotation.x, pitchTarget, step);
    };
    // Relies on the order of the states: those from kHooked on, with landing and caught among
    // them, take their attitude from the fight code.
    if (state >= FishState::kHooked) {
        FightAttitude();
        return;
    }
    const bool pickUp = state == FishState::kFollow && mode >= 3 && mode <= 5;
    if (speed > 0.001f) {
        const f32 target = state == FishState::kFollow && mode == 4 ? -kPi / 8.0f : std::sin(velocity.z / speed);
        followVelocity(pickUp, target);
    } else {
        const f32 target = state == FishState::kFollow && mode == 5 ? -kPi / 8.0f : 0.0f;
        rotation.x = ApproachAngle(rotation.x, target, dt * (pickUp ? 0.1f : kPi / 2.0f));
    }
    rotation.y = 0.0f;
}

void Fish::UpdateExtent() {
    UpdateTransform();
    const VX::Shape* shape = ShapeOf(this);
    if (shape == nullptr) {
        // With top equal to bottom the fish is either wholly in or wholly out of the water for
        // Move, which therefore never divides by a body height of zero.
        top = bottom = position.z;
        return;
    }
    Box3F box = shape->bounds;
    // Only the middle fifth of the length counts: a body from -1 to 1 is measured from -0.2 to
    // 0.2. Otherwise a steep pitch would lift the nose or tail and make the fish seem out of the
    // water.
    const f32 middle = (box.min.y + box.max.y) * 0.5f, half = (box.max.y - box.min.y) * 0.1f;
    box.min.y = middle - half;
    box.max.y = middle + half;
    const Box3F placed = VX::TransformBoxCorners(box, transform);
    top = placed.max.z;
    bottom = placed.min.z;
}

// ---- animation --------------------------------------------------------------------------

void Fish::Animate() {
    const f32 dt = frameStep;
    previousAnimationPosition = time;
    i32 word = 1;
    f32 length = kSwimLength, at = 0;
    if (animationWord == 2) {
        word = 2;
        length = kBurstLength;
        f32 closing = speed - (gLure != nullptr ? gLure->speed : 0.0f);
        // The pose follows the time left until the fish meets the lure, not the clock. At distance
        // 1 and closing speed 4 that is 0.25; a fish that is not gaining holds the start of the
        // motion.
        const f32 until = closing > 0.0f ? std::min(0.75f, gFishSenses.lureDistance / closing) : 0.75f;
        at = (0.75f - until) / kBurstLength;
    } else if (speed == 0.0f) {
        word = 0;
        length = kStillLength;
        const bool exhausted = state == FishState::kHooked && stamina <= 0.0f;
        at = exhausted ? 400.0f : static_cast<f32>(clock.Elapsed(false));
    } else {
        const f32 course = std::atan2(-velocity.x, velocity.y);
        // The tail leans into a turn, smoothed over two frames.
        if (dt > 0.0f) {
            // The remainder keeps a course that crosses from pi to -pi from looking like a full
            // turn. The lean reaches its limit of 200 at a quarter turn per time unit.
            const f32 turnRate = std::remainder(course - previousCourse, 2.0f * kPi) / dt;
            const f32 bias = 200.0f * std::min(1.0f, std::fabs(turnRate) * 2.0f / kPi) * (turnRate < 0 ? -1.0f : 1.0f);
            tailPhase = (tailPhase + bias) * 0.5f;
        }
        previousCourse = course;
        const f32 push = Dot(Add(desiredVelocity, steering), Mul(velocity, 1.0f / speed));
        // The swing follows the push along the course: 40 when coasting, up to 80 from a push of 5
        // on, and smaller when the force holds the fish back.
        tailSwing = (1.0f + std::min(1.0f, 0.2f * push)) * 0.1f * 400.0f;
        tailRate = std::clamp(speed, 0.40625f, 3.25f);
        if (state == FishState::kHooked && stamina > 0.0f) {
            // A fighting fish beats harder the heavier it is (up to 30 pounds),
            // and thrashes on a short line.
            tailRate += 3.25f * static_cast<f32>(std::min(weight, 300)) / 300.0f;
            if (gPole != nullptr && gPole->lineOut < 10.0f) tailRate += static_cast<f32>(200 + FishRandom(100)) * 0.01f;
        }
        animationPhase += tailRate * dt;
        // Only the fraction is kept, so the beat runs on smoothly when the rate changes and the
        // phase does not lose precision over time.
        animationPhase -= std::floor(animationPhase);
        at = 400.0f + tailSwing * std::sin(2.0f * kPi * animationPhase) + tailPhase;
    }
    // A shape with too few sequences falls back to sequence 0.
    sequence = instance == nullptr || word < GetSequenceCount() ? word : 0;
    duration = length;
    SetAnimTime(at);

    if (shadow == nullptr) return;
    if (gSession.player.skillLevel > 0 && water->Transparent()) {
        shadow->objectFlags |= world::ObjectFlag::kHidden;
        return;
    }
    // Lies just above the lake level and takes only the yaw, so it stays flat on the water while
    // the fish pitches and rolls beneath it.
    shadow->position = Point3F{position.x, position.y, water->Level() + 0.1f};
    shadow->rotation = Point3F{0.0f, 0.0f, rotation.z};
    shadow->SetAnimTime(shadow->time + dt);
    // A fish that breaks the surface loses its shadow until its top is under water again.
    if (top < waterHeight)
        shadow->objectFlags &= ~world::ObjectFlag::kHidden;
    else
        shadow->objectFlags |= world::ObjectFlag::kHidden;
}

}  // namespace fishing
