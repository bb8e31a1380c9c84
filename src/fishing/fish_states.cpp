// A fish's frame: its clock, what it senses of the angler, the boat and the
// lure, and the behaviour states from idle to the strike and the loss.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "applib/sessionfacts.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "fishing/species.h"
#include "world/lake.h"

namespace fishing {

namespace {

// Carries one fish through one frame, from sensing to movement. Update measures the time, fills
// gFishSenses and calls Think, whose behaviours mostly answer by writing requestedState; the
// switch in Update then turns that request into state in the same frame. The senses and
// gActiveFish are shared between fish, so the senses describe the fish now updating and must be
// refilled before its behaviour runs. A lure leads a fish from notice through follow to the
// strike, while Roam steers a fish that has no lure to attend to.
constexpr f32 kPi = 3.14159265f;
// The unit behind the plain speeds below: 0.40625 is two steps, 0.609375 three, 1.015625 five and
// 1.828125 nine.
constexpr f32 kSpeedStep = 0.203125f;
constexpr f32 kFleeSpeed = 1.421875f;      // 2.527 m/s
constexpr f32 kMinLureWaterDepth = 0.6096f;  // 2 ft: shallower water never engages a fish

f32 WaterLevel() { return world::gLake != nullptr ? world::gLake->waterLevel : 0.0f; }

f32 Length(const Point3F& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }
f32 HorizontalLength(const Point3F& p) { return std::sqrt(p.x * p.x + p.y * p.y); }
Point3F Sub(const Point3F& a, const Point3F& b) { return Point3F{a.x - b.x, a.y - b.y, a.z - b.z}; }
// Squares are compared, so a component smaller than one millionth counts as zero.
bool IsZero(const Point3F& v) { return v.x * v.x < 1e-12f && v.y * v.y < 1e-12f && v.z * v.z < 1e-12f; }
// The level direction of a heading (heading 0 looks along +y).
Point3F HeadingDirection(f32 h) { return Point3F{-std::sin(h), std::cos(h), 0.0f}; }
Point3F RandomLevelDirection() { return HeadingDirection(static_cast<f32>(FishRandom(360)) * kPi / 180.0f); }

bool RodHoldsAFish() { return gPole != nullptr && gPole->hookedFish != nullptr; }

i32 StrikeExperience() { return gFishHooks.Experience(FishExperience::kStrike); }

i32 SkySetPlusClarity() {
    if (world::gLake == nullptr) return 0;
    return world::gLake->weather.skySet + world::gLake->weather.waterClarity;
}

}  // namespace

void Fish::Update() {
    const i32 now = static_cast<i32>(clock.Elapsed(false));
    // Capped so that a stall does not become one long leap. lastTime still moves to now, which
    // drops the excess: a gap of 250 ms advances the fish by 100 ms, a frameStep of 0.1 s.
    const i32 step = std::min(now - lastTime, 100);
    timeInState += step;
    hoverClock += step;
    frameStep = static_cast<f32>(step) * 0.001f;

    previousSteering = steering;
    previousVelocity = velocity;
    previousPosition = position;

    FishSenses& senses = gFishSenses;
    water->HeightRange(&senses.waterLowest, &senses.waterHighest);
    if (state != FishState::kHooked) waterHeight = water->HeightAt(position.x, position.y);

    depthBelowSurface = WaterLevel() - position.z;
    senses.depthAtFish = water->DepthAt(position.x, position.y);

    // Without a lure the fish's own position is used, which makes the lure offset zero and keeps
    // the depth lookup on a real point.
    senses.lurePoint = gLure != nullptr ? gLure->position : position;
    senses.lureDepth = gLure != nullptr ? gLure->depth : 0.0f;
    senses.waterDepthAtLure = water->DepthAt(senses.lurePoint.x, senses.lurePoint.y);

    steering = Point3F{0, 0, 0};
    animationWord = 1;

    Point3F camera{0, 0, 0};
    const bool near = CameraFishView(&camera) && Length(Sub(camera, position)) <= 10.0f;
    minDetail = maxDetail = near ? 0 : -1;

    // Must precede the switch, so that a request made by a behaviour takes effect in this frame.
    Think();

    switch (state) {
    case FishState::kIdle:
        switch (requestedState) {
        // No request is pending; settling leaves this value when the fish comes to rest.
        case -1:
        case FishState::kIdle: Hover(); break;
        case FishState::kSwim:
            timeInState = 0;
            state = FishState::kSwim;
            if (IsZero(desiredVelocity)) SetMotion(0.609375f, Point3F{0, 0, 0});
            break;
        case FishState::kNotice:
        case FishState::kFollow:
            timeInState = 0;
            state = requestedState;
            break;
        default: break;
        }
        break;
    case FishState::kSettle:
        if (requestedState != state) {
            timeInState = 0;
            state = requestedState;
            if (requestedState == FishState::kSwim && IsZero(desiredVelocity)) SetMotion(0.609375f, Point3F{0, 0, 0});
        }
        // Tested again because the request above may just have ended the settling. The fish coasts
        // with no desired velocity until it is down to one speed step, and then turns idle.
        if (state == FishState::kSettle) {
            desiredVelocity = Point3F{0, 0, 0};
            if (speed <= kSpeedStep) {
                state = FishState::kIdle;
                requestedState = -1;
                timeInState = 0;
                hoverMode = 0;
            }
        }
        break;
    case FishState::kSwim:
        if (requestedState != state) {
            timeInState = 0;
            state = requestedState;
        }
        break;
    case FishState::kNotice:
    case FishState::kFollow:
    case FishState::kHooked:
        // This covers a hooked fish too: with the lure out of the water it is sent to kSwim, the
        // rod still holds it, and the branch below therefore turns it into a lost fish.
        if (!LureInWater()) {
            requestedState = FishState::kSwim;
            mode = FishMode::kNormal;
        }
        if (requestedState != state) {
            timeInState = 0;
            state = requestedState;
        }
        if (state == FishState::kHooked) {
            StrikeHandOver();
        } else if (gPole != nullptr && gPole->hookedFish == this && state != FishState::kLanding &&
                   state != FishState::kCaught) {
            // The rod's fish left the strike or the fight: it is lost.
            ReleaseActiveFish();
            gPole->hookedFish = nullptr;
            // Set after ReleaseActiveFish, which may itself write the state and mode of the active
            // fish. The kLost case then runs on the next frame.
            state = requestedState = FishState::kLost;
            mode = FishMode::kNormal;
        }
        break;
    case FishState::kLost: {
        char text[160];
        // Weight counts tenths of a pound: 57 is announced as 5 pounds, and 7 is raised from 0 to
        // 1.
        std::snprintf(text, sizeof text, "%s lost a %d pound fish!", gSession.player.name, std::max(1, weight / 10));
        gFishHooks.SendChatText(text, 3);
        alertness = -500;
        state = requestedState = FishState::kSwim;
        mode = FishMode::kFleeing;
        // With a radius of zero no lure range is small enough to engage the fish.
        senseRadius = 0;
        SetMotion(kFleeSpeed, HeadingDirection(senses.boatBearing + kPi));
        timeInState = 0;
        timer = 20000 + FishRandom(20000);
        break;
    }
    case FishState::kLanding: LandStep(); break;
    case FishState::kCaught: CatchFish(); break;
    default: break;
    }

    // A fish being landed or caught skips steering, movement and animation, but lastTime must
    // still advance or its next step would be too long.
    if (state == FishState::kLanding || state == FishState::kCaught) {
        lastTime = now;
        return;
    }
    if (state != FishState::kIdle) {
        AvoidScenery(false);
        SeparateFromFish();
        EscapeShallows();
        Move();
    }
    Animate();
    lastTime = now;
}

void Fish::Think() {
    FishSenses& senses = gFishSenses;
    senses.speciesClass = StrikeClass(species);

    const Point3F angler = AnglerPosition();
    senses.anglerDistance = Length(Sub(angler, position));
    senses.lureOffset = Sub(senses.lurePoint, position);
    senses.lureDistance = Length(senses.lureOffset);
    senses.lureRange = HorizontalLength(senses.lureOffset);
    // The inverse of HeadingDirection: a lure at offset (-1, 0) gives a bearing of pi/2, and that
    // heading points back along -x. A lure straight above or below has no bearing, so the present
    // heading is kept.
    senses.lureBearing = senses.lureRange > 0.0f ? std::atan2(-senses.lureOffset.x, senses.lureOffset.y) : rotation.z;
    senses.boatOffset = Sub(BoatPosition(), position);
    senses.boatRange = HorizontalLength(senses.boatOffset);
    senses.boatDistance = Length(senses.boatOffset);
    senses.boatBearing = senses.boatRange > 0.0f ? std::atan2(-senses.boatOffset.x, senses.boatOffset.y) : 0.0f;

    // Clear water and thin line bring the lure nearer to the fish's eye.
    const i32 clarity = world::gLake != nullptr ? world::gLake->weather.waterClarity : 0;
    if (clarity < 4) {
        // With clarity 0 and lineTest 10 the divisor is 0.3 + 79.5 / 36, about 2.51, so a lure 5
        // away counts as about 2 away. From here on lureRange is a perceived range to compare with
        // the sense radius; lureDistance and lureOffset stay true.
        const f32 lineTest = static_cast<f32>(gPoleSettings.lineTest);
        senses.lureRange /= static_cast<f32>(3 - clarity) * 0.1f + (97.0f - 1.75f * lineTest) * 0.027777778f;
    }
    senses.closeRange = senseRadius / 3.0f;

    // The watchers allowed are drawn once per cast, by the first fish that
    // sees the lure in the water, and then hold for every fish.
    const bool inWater = LureInWater();
    if (inWater && !gLureWasInWater) {
        gFishWatchersAllowed = 1 + FishRandom(3);
        // Kept at the point of entry, so fish updated later judge the splash from there and not
        // from where the lure has moved.
        gLureSplashPoint = senses.lurePoint;
    }
    gLureWasInWater = inWater;

    if (LureSplashing() && mode != FishMode::kFleeing &&
        Length(Sub(gLureSplashPoint, position)) < SplashRadius()) {
        Scare(true);
    }

    // A hooked fish stays engaged whatever the lure does. The others need a free rod, which is why
    // they lose interest once one fish is hooked.
    const bool engaged = state == FishState::kHooked ||
                         (inWater && senses.lureDepth >= 0.0f && !RodHoldsAFish() &&
                          senses.waterDepthAtLure >= kMinLureWaterDepth && senses.lureRange < senseRadius &&
                          !LureHeld());
    const f32 threat = std::min(senses.anglerDistance, senses.boatDistance);
    if (engaged) {
        // The comparisons of states here and below rely on the order of the FishState values.
        if (state < FishState::kNotice) {
            NoticeLure();
        } else {
            if (state == FishState::kNotice) {
                WatchLure();
            } else if (state == FishState::kFollow) {
                FollowLure();
            } else if (state == FishState::kHooked) {
                FightStep();
            }
            if (state <= FishState::kLost && mode != FishMode::kFleeing && ThreatRadius() > threat) {
                Scare(false);
            }
        }
    } else {
        // One count per unengaged frame, not per unit of time: the -500 of a lost fish takes 500
        // such frames to wear off.
        if (alertness > 0) --alertness;
        if (alertness < 0) ++alertness;
        // A fish already fleeing goes to Roam even with the boat close by, because Roam is where
        // its flight timer runs out.
        if (mode == FishMode::kFleeing || ThreatRadius() <= threat) {
            Roam();
        } else {
            Scare(true);
        }
    }

    // Both values are tested so that a fish which has just asked to follow, while its state is
    // still kNotice, keeps its claim. One that has fallen back to kNotice loses it unless it asks
    // to follow again.
    if (gActiveFish == this && state < FishState::kFollow && requestedState < FishState::kFollow) ReleaseActiveFish();
}

void Fish::SteerToLure(f32 s) {
    const FishSenses& senses = gFishSenses;
    const f32 lureSpeed = gLure != nullptr ? gLure->speed : 0.0f;
    // The faster animation starts when the fish would close the gap within 0.75 s: at a distance
    // of 0.6 it must gain on the lure by more than 0.8.
    if (senses.lureDistance / 0.75f < speed - lureSpeed) animationWord = 2;
    if (senses.lureRange <= senses.closeRange && speed <= 8.125f) {
        // Aim the velocity so that the drag step lands the fish on the lure;
        // a frame without time leaves the desired velocity as it was.
        if (frameStep <= 0.0f) return;
        const f32 d = senses.lureDistance;
        const Point3F unit = d > 0.0f ? Point3F{senses.lureOffset.x / d, senses.lureOffset.y / d, senses.lureOffset.z / d}
                                      : HeadingDirection(rotation.z);
        // The factor adds a little speed against drag: s = 1 and a frame of 0.02 s give 1.025. The
        // result is a velocity change divided by the frame time, so a fish at rest gets 51.25
        // along the unit vector.
        const f32 k = s * (1.25f * s * frameStep + 1.0f);
        desiredVelocity = Point3F{(unit.x * k - velocity.x) / frameStep, (unit.y * k - velocity.y) / frameStep,
                                  (unit.z * k - velocity.z) / frameStep};
    } else {
        SetMotion(s, senses.lureOffset);
    }
}

namespace {

// The watching speed: a fish of class 0 keeps pace with the lure.
f32 WatchSpeed(i32 speciesClass, f32 followSpeed) {
    const f32 lureSpeed = gLure != nullptr ? gLure->speed : 0.0f;
    if (speciesClass != 0) return followSpeed;
    // With a followSpeed of 0.6, a lure at 0.3 gives 0.9, one at 0.5 gives 0.6, and one at 1.5
    // gives 1.296875, one step slower than the lure.
    return lureSpeed <= 0.40625f ? followSpeed + lureSpeed : std::max(lureSpeed - kSpeedStep, followSpeed);
}

}  // namespace

void Fish::WatchLure() {
    const FishSenses& senses = gFishSenses;
    const i32 experience = StrikeExperience();
    const i32 cls = senses.speciesClass;
    const bool otherActive = gActiveFish != nullptr && gActiveFish != this;
    // Experience makes the approach rarer, but at 10 or less the fish comes from anywhere within
    // its sense radius. The random number is drawn only at close range, so reordering these tests
    // would change the sequence of draws.
    const bool approach = (senses.lureRange < senses.closeRange && FishRandom(16384) > experience) ||
                          (senses.lureRange < senseRadius && experience <= 10);
    // The fish may be at most about a foot deeper than the lure; being above it is no bar. One
    // fish at a time may be active.
    if (approach && depthBelowSurface - senses.lureDepth < 0.3048f && !otherActive) {
        requestedState = FishState::kFollow;
        mode = FishMode::kNormal;
        gActiveFish = this;
        // Widened to just past the lure so that the fish does not lose it at once: a range of 4
        // asks for 4.1, a range of 12 for the cap of 10. The radius never shrinks here.
        if (cls != 0) senseRadius = std::max(senseRadius, std::min(senses.lureRange + 0.1f, 10.0f));
        SteerToLure(WatchSpeed(cls, followSpeed));
        return;
    }
    // Interest fades with time and experience. After 10 s with experience 100 the threshold is 200
    // + 800, so about 1.5 percent of the draws end the watching.
    if (!otherActive && FishRandom(65535) > timeInState / 50 + experience * 8) {
        requestedState = FishState::kNotice;
        if (cls != 0) senseRadius = std::max(senseRadius, 2.0f * senses.lureRange);
        SteerToLure(WatchSpeed(cls, followSpeed));
        return;
    }
    if (FishRandom(65535) < (cls + 1) * experience) {
        alertness = 0;
        senseRadius = baseSenseRadius;
    }
    requestedState = FishState::kSwim;
    mode = FishMode::kNormal;
}

void Fish::FollowLure() {
    FishSenses& senses = gFishSenses;
    const Lure* lure = gLure;
    const i32 experience = StrikeExperience();
    const i32 cls = senses.speciesClass;
    const f32 lureSpeed = lure != nullptr ? lure->speed : 0.0f;
    // A copy, because a finished pick-up sets it to zero to pass the strike test below.
    f32 lureDistance = senses.lureDistance;

    // A bait lying still on the bottom is picked up slowly: approach, stop
    // at it, then draw it into the mouth over 300 ms.
    const bool pickUp = lure != nullptr && lure->family == 3 &&
                        std::fabs(senses.lureDepth - senses.waterDepthAtLure) < 0.1f && senses.lureRange < 1.0f &&
                        lureSpeed < 0.5f && speed < 0.13f;
    if (pickUp) {
        // Entered once per pick-up, which starts the watch that slows the approach. The pick-up
        // modes must rank above the others for this test.
        if (mode < FishMode::kPickUpApproach) {
            mode = FishMode::kPickUpApproach;
            gPickUpWatch.Elapsed(true);
        }
        const i32 elapsed = static_cast<i32>(gPickUpWatch.Elapsed(false));
        if (mode == FishMode::kPickUpApproach || mode == FishMode::kPickUpClose) {
            // Measured anew because lureRange has been scaled for clarity and line. The aim lies
            // 0.05 short of the lure and 0.05 above it.
            const f32 h = senses.lureRange > 0.0f ? HorizontalLength(senses.lureOffset) : 0.0f;
            Point3F aim = senses.lurePoint;
            if (h > 0.0f) {
                aim.x -= senses.lureOffset.x / h * 0.05f;
                aim.y -= senses.lureOffset.y / h * 0.05f;
            }
            aim.z += 0.05f;
            const Point3F offset = Sub(aim, position);
            const f32 d = Length(offset);
            // The pace falls evenly over 15 s to a floor of 0.075: a followSpeed of 0.6 is down to
            // 0.3 after 7.5 s.
            const f32 s = std::max(0.075f, static_cast<f32>(15000 - elapsed) * followSpeed / 15000.0f);
            if (frameStep > 0.0f && d > 0.0f) {
                const f32 k = s * (1.25f * s * frameStep + 1.0f);
                desiredVelocity = Point3F{(offset.x / d * k - velocity.x) / frameStep,
                                          (offset.y / d * k - velocity.y) / frameStep,
                                          (offset.z / d * k - velocity.z) / frameStep};
            }
            if (d < 0.6f) mode = FishMode::kPickUpClose;
            if (d < 0.0025f) {
                mode = FishMode::kPickUpHold;
                // Restarted so that the watch now times the 300 ms pull.
                gPickUpWatch.Elapsed(true);
                velocity = desiredVelocity = steering = previousVelocity = Point3F{0, 0, 0};
                speed = 0;
            }
        } else if (mode == FishMode::kPickUpHold) {
            if (lureDistance < 0.12f && gLure != nullptr) {
                // The share applies to the offset that remains in this frame, so at 150 ms half of
                // what is left is covered, and at 300 ms the lure reaches the fish.
                const f32 share = static_cast<f32>(std::min(elapsed, 300)) / 300.0f;
                const Point3F pull{-senses.lureOffset.x * share, -senses.lureOffset.y * share, -senses.lureOffset.z * share};
                gLure->position = Point3F{gLure->position.x + pull.x, gLure->position.y + pull.y, gLure->position.z + pull.z};
                if (gLure->attachment != nullptr) {
                    Point3F& p = gLure->attachment->position;
                    p = Point3F{p.x + pull.x, p.y + pull.y, p.z + pull.z};
                }
                if (elapsed >= 300) {
                    lureDistance = 0.0f;
                    mode = FishMode::kNormal;
                }
            } else {
                mode = FishMode::kNormal;
            }
        }
    }

    // In reach means within half of this frame's travel. Equality counts, so a fish halted by the
    // pick-up, with speed and distance both zero, can still strike.
    if (lureDistance <= speed * frameStep * 0.5f && !RodHoldsAFish()) {
        // Class 0 always strikes. At experience 100 classes 1 and 2 both strike about half the
        // time; from 150 and 175 on they refuse.
        const bool strikes = cls == 0 || (cls == 1 && FishRandom(100) < 150 - experience) ||
                             (cls == 2 && FishRandom(150) < 175 - experience);
        if (strikes) {
            requestedState = FishState::kHooked;
            // Update sees the request in this same frame and calls StrikeHandOver, so the
            // hand-over count and the rod's fish must be set before returning.
            gFight.handOver = 2;
            animationWord = 1;
            gActiveFish = this;
            if (gPole != nullptr) gPole->hookedFish = this;
            return;
        }
    }
    // The chase below would overwrite the slow pick-up steering.
    if (mode >= FishMode::kPickUpApproach) return;

    if (senses.lureRange < senses.closeRange && !RodHoldsAFish() &&
        FishRandom(65535) > timeInState / 50 + experience * 8) {
        requestedState = FishState::kFollow;
        f32 s = fastFollowSpeed;
        if (cls == 0) {
            // A moving lure is chased nine speed steps faster than it travels: 1.0 gives 2.828125.
            s = lureSpeed <= kSpeedStep ? fastFollowSpeed + lureSpeed : lureSpeed + 1.828125f;
        } else if (lureDistance < speed * frameStep * 0.5f) {
            // The lure is in reach but the strike was refused above, so the fish turns away.
            alertness = 0;
            mode = FishMode::kNormal;
            senseRadius = baseSenseRadius;
            requestedState = FishState::kSwim;
            return;
        }
        SteerToLure(s);
        return;
    }
    if (!RodHoldsAFish() && FishRandom(65535) >= experience) {
        requestedState = FishState::kNotice;
        SteerToLure(WatchSpeed(cls, followSpeed));
        return;
    }
    alertness = 0;
    senseRadius = baseSenseRadius;
    requestedState = FishState::kSwim;
    mode = FishMode::kNormal;
}

void Fish::Roam() {
    auto flightOver = [&] { return (mode == FishMode::kFleeing || mode == FishMode::kRoaming) && timeInState >= timer; };
    // A square, not a circle: at 15 by 15 the fish is still near, although the distance is 21.2.
    auto farFromCover = [&] {
        return std::fabs(coverPoint.x - position.x) > 15.24f || std::fabs(coverPoint.y - position.y) > 15.24f;
    };
    switch (SpeciesRoamGroup(species)) {
    case RoamGroup::kCover: {
        if (state == FishState::kIdle && requestedState == -1 && mode != FishMode::kFleeing) {
            // The floor of 900 holds the fish for 45 s, since timeInState / 50 must exceed it.
            // Afterwards the chance grows with the wait.
            const i32 roll = std::max(FishRandom(65535), 900);
            if (roll < timeInState / 50) {
                mode = FishMode::kRoaming;
                timeInState = 0;
                timer = 2000 + FishRandom(3000);
                requestedState = FishState::kSwim;
                const f32 s = static_cast<f32>(2 + FishRandom(3)) * kSpeedStep;
                SetMotion(s, RandomLevelDirection());
            }
        }
        if (state != FishState::kSwim) return;
        if (flightOver()) {
            if (mode == FishMode::kRoaming) {
                if (cover != nullptr) PickCoverPoint(cover);
            } else {
                // Forgetting the cover makes the search below start from where the flight ended.
                cover = nullptr;
            }
            mode = FishMode::kNormal;
            timer = 0;
        }
        if (mode == FishMode::kFleeing || mode == FishMode::kRoaming) return;
        if (cover == nullptr) {
            FindCover();
            if (cover == nullptr) {
                requestedState = FishState::kSettle;
                return;
            }
            PickCoverPoint(cover);
        }
        const Point3F offset = Sub(coverPoint, position);
        const f32 d = Length(offset);
        // Integer division: a sum of 2 adds nothing to the 1.2192, and a sum of 5 adds 0.3048.
        const f32 arrive = static_cast<f32>(SkySetPlusClarity() / 3) * 0.3048f + 1.2192f;
        if (d >= arrive || rotation.x >= 0.1f) {
            const f32 s = std::clamp(speed, 0.609375f, 1.015625f);
            const f32 h = HorizontalLength(offset);
            if (d <= 0.0f || std::fabs(offset.z) / d <= 0.3f || h <= 0.0f) {
                SetMotion(s, offset);
            } else {
                // Too steep to swim straight at: slant across the slope on
                // whichever side lies nearer the present course.
                const f32 z = std::copysign(0.3f * h, offset.z);
                // For an offset of (4, 0, 3) the slope is too steep, so z becomes 1.2 and the
                // sides are (0, 4, 1.2) and (0, -4, 1.2); a fish heading along +y takes the first.
                const Point3F left{-offset.y, offset.x, z}, right{offset.y, -offset.x, z};
                const Point3F course = IsZero(velocity) ? HeadingDirection(rotation.z) : velocity;
                const f32 dl = left.x * course.x + left.y * course.y, dr = right.x * course.x + right.y * course.y;
                SetMotion(s, dl >= dr ? left : right);
            }
        } else {
            requestedState = FishState::kSettle;
        }
        break;
    }
    case RoamGroup::kOpenWater:
        if (state == FishState::kIdle || state == FishState::kSettle) requestedState = FishState::kSwim;
        if (mode == FishMode::kFleeing && timeInState >= timer) {
            mode = FishMode::kNormal;
            timer = 0;
            requestedState = FishState::kSwim;
        }
        if (farFromCover()) {
            SetMotion(1.015625f, Sub(coverPoint, position));
            // Once back inside, the fish holds its course for about 5 s more before the 25000
            // limit lets it draw a new one.
            timeInState = 20000;
        } else if (timeInState > 25000) {
            timeInState = FishRandom(5000);
            // The pace is drawn before the heading: one order in every build.
            const i32 pace = FishRandom(3);
            const Point3F heading = RandomLevelDirection();
            SetMotion(static_cast<f32>(1 + pace) * 3.25f / 16.0f, heading);
        }
        break;
    case RoamGroup::kBottom:
        if (mode == FishMode::kFleeing && timeInState >= timer) {
            mode = FishMode::kNormal;
            timer = 0;
        }
        if (farFromCover()) {
            if (state == FishState::kIdle || state == FishState::kSettle) requestedState = FishState::kSwim;
            SetMotion(1.015625f, Sub(coverPoint, position));
            timeInState = 20000;
        } else if (timeInState > 25000) {
            timeInState = FishRandom(5000);
            const i32 pace = FishRandom(2);
            Point3F d = RandomLevelDirection();
            d.z = -0.05f;
            SetMotion(static_cast<f32>(1 + pace) * 3.25f / 16.0f, d);
            // The slowest pace ends in settling: the level course just set is replaced by one
            // straight down.
            if (pace == 0 && state == FishState::kSwim) {
                requestedState = FishState::kSettle;
                SetMotion(0.40625f, Point3F{0, 0, -0.05f});
            } else {
                requestedState = FishState::kSwim;
            }
        }
        break;
    case RoamGroup::kNone:
        // Repeated every frame, so such a fish stays idle and its time never builds up.
        requestedState = FishState::kIdle;
        timeInState = 0;
        hoverMode = 0;
        break;
    }
}

}  // namespace fishing
