// The lure's cast and flight: the launch from the rod tip, the flight under
// gravity, the landing on the water (with the Skip cast's touches), on dry
// ground or against scenery, the splash, the animation and the surface wake.
#include <cmath>
#include <cstdio>
#include <new>

#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/lure_steps.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/transient.h"
#include "sound/soundstate.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/water.h"
#include "world/weather.h"

namespace fishing {

namespace {

// Half of kGravity: in a time t a fall covers kHalfGravity x t squared, while the vertical speed
// changes by kGravity x t. The two must change together, or the launch and landing sums no longer
// match the flight.
constexpr f32 kHalfGravity = 4.9f;
constexpr f32 kGravity = 9.8f;
constexpr i32 kSkipCast = 3;
// Seconds per metre: 52.5, 75 and 60 feet per second.
constexpr f32 kCastSecondsPerMetre = 0.06249218895321801f;
constexpr f32 kSkipLaunchSecondsPerMetre = 0.043744532267252605f;
constexpr f32 kSkipSecondsPerMetre = 0.05468066533406576f;
// A flight time of 0 (the target straight below the tip) would divide by 0.
constexpr f32 kShortestFlight = 0.0000001f;

struct CastSplash {
    i32 sound;  // 0: none
    f32 scale;
};
// Indexed by cast type. The Skip cast's row (3) serves only the touch that ends the cast; Update
// picks the sounds and sizes of the two touches before it.
constexpr CastSplash kCastSplashes[kCastTypeCount] = {
    {0, 0.25f}, {3050, 0.4f}, {3050, 0.5f}, {3050, 0.3f}, {3051, 0.9f}, {3052, 1.0f}, {3052, 1.0f},
};

void PlaySound(i32 id) { PlaySoundEffect(id, 0, 0, 0, -1, 0); }

// Without a caster the type comes from gCasterPrefs. The range check matters because Update uses
// the result as an index into kCastSplashes.
i32 CurrentCastType() {
    const i32 type = gCaster != nullptr ? gCaster->castType : gCasterPrefs.castType;
    return type >= 0 && type < kCastTypeCount ? type : kDefaultCastType;
}

i32 WaterClarity() { return world::gLake != nullptr ? world::gLake->weather.waterClarity : 0; }

// The suffix follows the present water clarity, so a shape loaded under an older clarity goes
// stale; Animate drops the wake for that reason. Without a lake the suffix is that of clarity 0.
std::string EffectName(const char* stem) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s@.qvx", stem, GetClaritySuffix(WaterClarity()));
    return name;
}

f32 HorizontalDistance(const Point3F& a, const Point3F& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Compares axis by axis: less than a millionth of a metre along each axis counts as standing
// still.
bool Moved(const Point3F& a, const Point3F& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx >= 1e-12f || dy * dy >= 1e-12f || dz * dz >= 1e-12f;
}

// A one-shot effect at the lure, just above the highest wave; null without its shape.
TransientObject* PlaceEffect(const char* stem, const Point3F& at, f32 top, f32 scale) {
    auto* effect = new (std::nothrow) TransientObject(EffectName(stem).c_str());
    if (effect == nullptr) return nullptr;
    // An effect that is not live is deleted here, so the caller gets either a placed effect or
    // null and has nothing to clean up.
    if (!effect->Live()) {
        delete effect;
        return nullptr;
    }
    effect->minDetail = effect->maxDetail = 0;
    effect->position = Point3F{at.x, at.y, top + 0.001f};
    if (scale != 1.0f) effect->scaleX = effect->scaleY = effect->scaleZ = scale;
    effect->UpdateTransform();
    return effect;
}

f32 StoredDuration(const world::Object* object, i32 index) {
    const VX::Shape* shape = object->instance != nullptr ? object->instance->shape : nullptr;
    if (shape == nullptr || index < 0 || index >= shape->sequences.Count()) return 0.0f;
    return shape->sequences[index].duration;
}

// Selects the sequence and plays it four times as fast as stored.
void SelectFast(world::Object* object, i32 index) {
    object->SetSequence(index);
    object->duration = StoredDuration(object, index) * 0.25f;
}

}  // namespace

// Heading from the rod tip out to the lure; false when the lure is at the tip.
bool HeadingFromTip(const Point3F& at, f32* heading) {
    if (gPole == nullptr) return false;
    const Point3F& tip = gPole->rodTip;
    // No direction exists at the tip itself, so the caller's heading stays as it is. Elsewhere 0
    // points along -y, and a lure 1 m out along +x gives atan2(1, 0), a quarter turn.
    if (at.x == tip.x && at.y == tip.y) return false;
    *heading = std::atan2(at.x - tip.x, tip.y - at.y);
    return true;
}

// Forward speed is what remains of the speed once the sinking part is taken out, so a rise counts
// as forward and a fall does not. A velocity of (3, 0, -4) gives speed 5, sink 4 and forward 3;
// (3, 0, 4) gives sink 0 and forward 5.
void UpdateLureSpeeds(Lure* lure) {
    const Point3F& v = lure->velocity;
    lure->speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    lure->horizontalSpeed = std::sqrt(v.x * v.x + v.y * v.y);
    lure->sinkSpeed = v.z < 0.0f ? -v.z : 0.0f;
    const f32 forward = lure->speed * lure->speed - lure->sinkSpeed * lure->sinkSpeed;
    lure->forwardSpeed = forward > 0.0f ? std::sqrt(forward) : 0.0f;
}

// The common end of every update: a lure that moved gets its transform and
// its attachment placed.
void FinishLureUpdate(Lure* lure) {
    // An unmoved lure keeps its old previousPosition and previousWaterHeight. These are the start
    // of the next frame's path and velocity, so whatever compares against them has to run before
    // this call.
    if (!Moved(lure->position, lure->previousPosition)) return;
    lure->UpdateTransform();
    if (lure->attachment != nullptr) lure->PlaceAttachment();
    lure->previousPosition = lure->position;
    gLureState.previousWaterHeight = gLureState.waterHeight;
}

// ---- launch -------------------------------------------------------------------------------

namespace {

// Sets only the vertical speed, replacing any the caller put there. The position must already be
// at the tip and flightTime must not be 0. From z + v x t - 4.9 x t squared = level follows v =
// 4.9t + (level - z) / t: a tip 2 m above the lake and a flight of 1 s give 4.9 - 2 = 2.9 m/s
// upward.
void Launch(Lure* lure, f32 flightTime) {
    // The lure meets the lake's water level after the flight time.
    lure->velocity.z = kHalfGravity * flightTime + (lure->lakeView.WaterLevel() - lure->position.z) / flightTime;
    lure->UpdateTransform();
    lure->launched = 1;
    if (world::gKovraCamera != nullptr) world::gKovraCamera->specialViewActive = 0;
    // Restarts the frame clock, so that the first frame of the flight does not count the time
    // since the last update.
    lure->frameWatch.Elapsed(true);
    // Each launch uses up 2 units of attractant, stopping at 0: 5 becomes 3, and 1 becomes 0.
    lure->attractant = lure->attractant - 2 > 0 ? lure->attractant - 2 : 0;
}

void LinkForFlight(Lure* lure) {
    lure->state = kLureFlying;
    lure->InsertInList(&world::GameObjectList);
    if (lure->attachment != nullptr) lure->attachment->InsertInList(&world::GameObjectList);
}

void StartAtTip(Lure* lure) {
    if (gPole != nullptr) lure->position = gPole->rodTip;
    // The first frame's collision sweep and landing sum start from previousPosition, so it has to
    // be at the tip and not where the last cast ended.
    lure->previousPosition = lure->position;
}

}  // namespace

void Lure::CastToMarker() {
    LinkForFlight(this);
    // Has to come before the target is read, since the clamp may move the marker.
    if (gMarker != nullptr) gMarker->ClampToCastRange();
    StartAtTip(this);
    const Point3F target = gMarker != nullptr ? gMarker->position : position;
    const f32 d = HorizontalDistance(position, target);
    f32 t = 0;
    f32 share = 1.0f;
    if (CurrentCastType() == kSkipCast) {
        gLureState.skipCount = 0;
        // The Skip cast's first leg covers two thirds of the way: for a marker 27 m off, the lure
        // first touches 18 m out, after 18 x 0.0437 = 0.79 s.
        t = d * 2.0f / 3.0f * kSkipLaunchSecondsPerMetre;
        share = 2.0f / 3.0f;
    } else {
        t = d * kCastSecondsPerMetre;
    }
    if (!(t > 0.0f)) t = kShortestFlight;
    // The z part does not last: Launch replaces it with the speed that meets the water after t.
    velocity = Point3F{(target.x - position.x) / t * share, (target.y - position.y) / t * share,
                       (target.z - position.z) / t * share};
    Launch(this, t);
}

// The offset is not a point: x and y are the ground to cover in metres, and z is the flight time
// in seconds. An offset of (10, 0, 2) flies at 5 m/s along x and meets the water after 2 s.
void Lure::CastToward(const Point3F& offset) {
    LinkForFlight(this);
    StartAtTip(this);
    const f32 t = offset.z + kShortestFlight;
    velocity.x = offset.x / t;
    velocity.y = offset.y / t;
    Launch(this, t);
}

// ---- flight -------------------------------------------------------------------------------

void Lure::Update() {
    if (gPole == nullptr || gBoat == nullptr) return;
    age = static_cast<i32>(lifeWatch.Elapsed(false));
    f32 dt = static_cast<f32>(frameWatch.Elapsed(true)) * 0.001f;
    // A long pause between frames moves the lure by at most a tenth of a second of flight.
    if (dt > 0.1f) dt = 0.1f;
    gLureState.frameTime = dt;
    // Kept before the clearing, because UpdateInWater decides by last frame's bits whether the
    // lure was already out of the water or in a bottom bump.
    gLureState.previousEventBits = eventBits;
    eventBits = 0;
    gLureState.splashed = false;
    gLureState.waterHeight = world::Water::GetHeightAt(position.x, position.y, lakeView);
    if (state != kLureFlying) {
        UpdateLureResting(this);
        return;
    }

    const f32 water = gLureState.waterHeight;
    // The height at which the lure's lowest corner would touch the bottom, taken at the old
    // position before the step below.
    const f32 floor = position.z - GetBottomClearance();
    const Point3F start = previousPosition;
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    // The exact path under constant gravity: the step uses the speed at the start of the frame,
    // and velocity.z is reduced only in the last branch, once it is known that nothing was hit.
    position.z += (velocity.z - kHalfGravity * dt) * dt;
    UpdateTransform();

    // Time from the start of the frame to where the path meets the height.
    const auto impact = [this, &start](f32 height) {
        // The later root of start.z + vz x t - 4.9 x t squared = height. Falling at 2 m/s from 0.1
        // m above it: (-2 + sqrt(4 + 1.96)) / 9.8 = 0.045 s. A negative root, for a height above
        // the path's top, is taken as 0.
        const f32 vz = velocity.z;
        const f32 root = vz * vz + 2.0f * kGravity * (start.z - height);
        return (vz + std::sqrt(root > 0.0f ? root : 0.0f)) / kGravity;
    };
    const auto moveTo = [this, &start](f32 t, f32 height) {
        // The frame now ends at the impact, so Animate advances by this shorter time.
        gLureState.frameTime = t;
        position = Point3F{start.x + velocity.x * t, start.y + velocity.y * t, height};
        rotation.x = 0.0f;
    };

    // Scenery is tested before ground and water, so a hit ends the flight even in a frame that
    // also passes below the surface.
    if (world::CheckObjectCollision(this, start, nullptr, nullptr, nullptr) != nullptr) {
        rotation.x = 0.0f;
        state = kLureResting;
    } else if (position.z < floor && floor > water) {
        // Down on dry ground: the lowest corner rests on it, without a splash.
        moveTo(impact(floor), floor);
        UpdateTransform();
        // The floor was worked out at the old position; measuring again at the landing point
        // corrects for sloping ground.
        position.z -= GetBottomClearance();
        state = kLureResting;
    } else if (position.z < water) {
        moveTo(impact(water), water);
        const i32 type = CurrentCastType();
        // The lure stays in flight through the first two touches; the third one takes the else
        // branch and comes to rest.
        if (type == kSkipCast && gLureState.skipCount < 2) {
            const bool first = gLureState.skipCount == 0;
            PlaySound(first ? 3051 : 3050);
            MakeSplash(first ? 0.7f : 0.5f);
            const Point3F target = gMarker != nullptr ? gMarker->position : position;
            f32 d = HorizontalDistance(position, target);
            // The first hop covers two thirds of what is left: with 9 m to go it lands 6 m on.
            if (first) d = d * 2.0f / 3.0f;
            const f32 t = d * kSkipSecondsPerMetre;
            if (t > 0.0f) {
                const f32 share = 2.0f / 3.0f;
                velocity = Point3F{(target.x - position.x) / t * share, (target.y - position.y) / t * share,
                                   (target.z - position.z) / t * share};
            } else {
                velocity = Point3F{0, 0, 0};
            }
            // Rising at 4.9 x t brings the lure back to the height of this touch after t seconds,
            // which makes the hop last as long as planned.
            velocity.z = kHalfGravity * t;
            ++gLureState.skipCount;
        } else {
            if (kCastSplashes[type].sound != 0) PlaySound(kCastSplashes[type].sound);
            MakeSplash(kCastSplashes[type].scale);
            gLureState.previousWaterHeight = 0.0f;
            state = kLureResting;
        }
    } else {
        velocity.z -= kGravity * dt;
    }

    if (state == kLureResting) {
        velocity = previousVelocity = Point3F{0, 0, 0};
        UpdateTransform();
        if (attachment != nullptr) PlaceAttachment();
        // Without this the first resting frame would measure its velocity from the last point of
        // the flight.
        previousPosition = position;
    }
    HeadingFromTip(position, &rotation.z);
    UpdateLureSpeeds(this);
    // Needs the speeds worked out just above, since they choose the sequence.
    Animate();
    gPole->PayOutToLure();
    FinishLureUpdate(this);
}

// ---- splash, animation, wake --------------------------------------------------------------

void Lure::MakeSplash(f32 scale) {
    gLureState.splashed = true;
    if (gMarker != nullptr) gMarker->objectFlags |= world::ObjectFlag::kNoDraw;
    f32 low = 0, high = 0;
    world::Water::GetHeightRange(&low, &high, lakeView);
    PlaceEffect("lureSplash", position, high, scale);
    // Both effects are placed, but only the second holds the surface wake back, for 20 resting
    // updates.
    if (PlaceEffect("drag01", position, high, scale) != nullptr) wakeHold = 20;
}

// Sequence 0 plays while the lure moves forward faster than it sinks, 1 otherwise, and 3 for some
// sinking models of family 5. It reads the speeds and the roll, so these have to be up to date.
void Lure::Animate() {
    const f32 dt = gLureState.frameTime;
    const f32 s = forwardSpeed, k = sinkSpeed;
    const i32 count = GetSequenceCount();
    const i32 attachmentCount = attachment != nullptr ? attachment->GetSequenceCount() : 0;
    const i32 current = sequence;
    i32 q = 1;
    // Starting sequence 0 takes 0.15 m/s, but staying in it only 0.1, so a speed wavering between
    // the two does not switch back and forth.
    if (current == 0 ? (s > 0.1f && s > k) : (s > 0.15f && s > k)) q = 0;
    if (q == 1 && k > 0.01f && count > 1 && family == 5 && model != 34 && model != 35 && rotation.y == 0.0f) q = 3;
    if (q != current && q < count) SelectFast(this, q);
    if (attachment != nullptr) {
        const i32 a = q == 3 ? 1 : q;
        if (a != attachment->sequence && a < attachmentCount) SelectFast(attachment, a);
    }
    if (q < count) {
        // Held at its first frame when the lure is rolled over in sequence 0, or all but stopped
        // in another one.
        const bool still = (q == 0 && rotation.y != 0.0f) || (q != 0 && speed < 0.1f);
        SetAnimTime(still ? 0.0f : time + dt);
    }
    if (attachment != nullptr && attachment->sequence >= 0 && attachment->sequence < attachmentCount) {
        const bool still = attachment->sequence != 0 && speed < 0.1f;
        attachment->SetAnimTime(still ? 0.0f : attachment->time + dt);
    }

    // The surface wake.
    if (wake != nullptr && world::gLake != nullptr &&
        (world::gLake->weather.changeFlags & Weather::kClarityChanged) != 0) {
        // The wake's shape was chosen for the old clarity; it is built again below when it next
        // has to show.
        delete wake;
        wake = nullptr;
    }
    const f32 water = gLureState.waterHeight;
    const bool shows = state != kLureFlying && horizontalSpeed > 0.7f && std::fabs(position.z - water) < 0.05f &&
                       wakeHold == 0;
    if (!shows) {
        // Only hidden, so that the next retrieve can use the same object.
        if (wake != nullptr) wake->objectFlags |= world::ObjectFlag::kNoDraw;
        return;
    }
    if (wake == nullptr) {
        auto* made = new (std::nothrow) world::Object(EffectName("drag05").c_str(), lakeView);
        if (made == nullptr) return;
        if (made->instance == nullptr) {
            delete made;
            return;
        }
        made->InsertInList(&world::GameObjectList);
        made->duration = StoredDuration(made, 0);
        made->minDetail = made->maxDetail = 0;
        wake = made;
    }
    wake->SetAnimTime(wake->time + dt);
    wake->objectFlags &= ~world::ObjectFlag::kNoDraw;
    wake->position = Point3F{position.x, position.y, water + 0.001f};
    HeadingFromTip(position, &wake->rotation.z);
    wake->UpdateTransform();
}

}  // namespace fishing
