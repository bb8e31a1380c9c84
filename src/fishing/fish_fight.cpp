// The fish on the rod: the lure's hand-over to its mouth, the hook set, the
// fight on its stamina with runs, turns and jumps, the splash that may throw
// the hook, the landing in the angler's hand and the catch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/gstext.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingmedia.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "fishing/transient.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/lake.h"

namespace fishing {

FightValues gFight;
FightHooks gFightHooks;
KV_HOOK_TABLE(FightHooks, gFightHooks, LiveWellAddFish, OpenFishCaught, ShowPendingLiveWellMessage);

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr f32 kDegree = kPi / 180.0f;
constexpr i32 kFightMusicSound = 1000;
constexpr u32 kWorldObjectFaceCamera = world::ObjectFlag::kFaceCamera;  // flag bit 19

f32 Degrees(f32 d) { return d * kDegree; }

f32 WrapAngle(f32 a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

i32 ReelSound() { return gPoleSettings.type == 0 ? 3105 : 3104; }

f32 LineOut() { return gPole != nullptr ? gPole->lineOut : 0.0f; }

// The fish's clock now (the frame's time: the clock does not move within a frame).
i32 FightNow(Fish& fish) { return static_cast<i32>(fish.clock.Elapsed(false)); }

// The fish is lost off the hook: the reel and the fight music stop, the
// lost step follows, the message shows and the lure is back in the water.
void LoseOffHook(Fish& fish) {
    GSSound::Stop(ReelSound());
    GSSound::Stop(kFightMusicSound);
    fish.requestedState = FishState::kLost;
    const u32 group = FindTextGroup(1000000, '#', 18);
    const char* text = group != 0 ? GetText(group) : nullptr;
    if (text != nullptr) gCasterHooks.ShowTimedText(text, -7777, -7777, 2500);
    if (gLure != nullptr && gLure->list != &world::GameObjectList) gLure->ShowInScene();
}

// A one-shot effect at a point; null without its shape.
TransientObject* PlaceEffect(const char* name, const Point3F& at, f32 scale) {
    auto* effect = new (std::nothrow) TransientObject(name);
    if (effect == nullptr) return nullptr;
    if (!effect->Live()) {
        delete effect;
        return nullptr;
    }
    effect->position = at;
    if (scale != 1.0f) effect->scaleX = effect->scaleY = effect->scaleZ = scale;
    effect->objectFlags |= kWorldObjectFaceCamera;
    effect->UpdateTransform();
    return effect;
}

// The height of the lake bottom under a point; far below without a lake.
f32 BottomUnder(const Point3F& p) {
    if (world::gLake == nullptr) return -1.0e9f;
    return world::gLake->waterLevel - world::GetDepthAt(p.x, p.y);
}

// Turn away from the boat: a new turn heading, maybe a body swing, and the
// course it swings to.
f32 NewTurn(Fish& fish, f32 bearing, i32 now) {
    FightValues& f = gFight;
    const f32 heading = bearing + Degrees(112.5f + static_cast<f32>(FishRandom(135)));
    f.running = false;
    f.turnHeading = heading;
    f.runStart = f.lastTurn = now;
    if (FishRandom(3) == 0) {
        f.swing = Degrees(22.5f + static_cast<f32>(FishRandom(35)));
        if (WrapAngle(fish.rotation.z - heading) <= 0) f.swing = -f.swing;
    } else {
        f.swing = 0;
    }
    const f32 side = Degrees(45.0f + static_cast<f32>(FishRandom(45)));
    f.alternateHeading = FishRandom(2) == 0 ? heading - side : heading + side;
    return heading;
}

}  // namespace

void FormatCatchMessage(char* out, u32 size, const char* player, i32 weightTenths) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%s caught a %d pound fish!", player != nullptr ? player : "",
                  std::max(weightTenths / 10, 1));
}

f32 HookSetThreshold(i32 weightTenths, i32 hookSetExperience) {
    const i32 k = std::min(weightTenths / 10, 5);
    return static_cast<f32>(k * hookSetExperience);
}

f32 FightPullFactor(i32 weightTenths, i32 fishType, i32 fightExperience, f32 frameStep) {
    if (!(frameStep > 0)) return 0.0f;
    const f32 w = static_cast<f32>(weightTenths);
    const f32 e = static_cast<f32>(fightExperience) / 100.0f;
    f32 f = w;
    if (fishType == 0 || fishType == 1 || fishType == 4) {
        if (weightTenths >= 21 && weightTenths < 50) {
            f = ((w - 20) * (0.75f * e + 1.25f) + 1.5f * (e + 1) * (50 - w)) * w / 30.0f;
        } else if (weightTenths >= 50 && weightTenths < 200) {
            f = ((200 - w) * (0.75f * e + 1.25f) + (w - 50)) * w / 150.0f;
        }
    }
    f = std::min(f, 100.0f * e + 200.0f);
    return f * 0.0031055901f * 3.28f / frameStep / frameStep;
}

// ---- the strike ---------------------------------------------------------------------------

void Fish::StrikeHandOver() {
    if (gFight.handOver == 2) {
        // This frame the motion holds the fish at the lure.
        gFight.handOver = 1;
    } else if (gFight.handOver == 1) {
        gFight.handOver = 0;
        if (gLure != nullptr) {
            gLure->ResetToRodTip();
            gLure->ShowInScene();
            gLure->position = position;
            gLure->UpdateTransform();
        }
    }
}

// ---- the fight ----------------------------------------------------------------------------

void Fish::FightStep() {
    FightValues& f = gFight;
    gActiveFish = this;
    const i32 now = FightNow(*this);
    const bool onRod = gPole != nullptr && gPole->hookedFish == this;
    // While hooked the water height is the one the rod measured.
    if (onRod) waterHeight = gPole->fishWaterHeight;

    const i32 hookSetExperience = gFishHooks.Experience(FishExperience::kHookSet);
    const f32 slack = gPole != nullptr ? gPole->slack : 0.0f;
    if (!f.hooked && slack >= 0.2f && hookSetExperience >= 34) {
        // A slack line at the higher skills: the hook cannot be set, and in
        // time the fish lets go.
        if (timeInState > kSlackHookMs) LoseOffHook(*this);
        return;
    }

    const Point3F boat = BoatPosition();
    const f32 tension = gPole != nullptr ? gPole->tension : 0.0f;
    if (!f.hooked && HookSetThreshold(weight, hookSetExperience) <= tension) {
        f.hooked = true;
        StartFightMusic();
        media.PlayAmbientSound(0);
        if (!gShellSettings.lureCamOff) {
            const f32 dx = position.x - boat.x, dy = position.y - boat.y;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 ux = d > 0 ? dx / d : -std::sin(rotation.z), uy = d > 0 ? dy / d : std::cos(rotation.z);
            PlaceEffect("strike.qvx", Point3F{position.x + ux * 3.0f, position.y + uy * 3.0f, waterHeight}, 0.25f);
        }
        f.jumpPhase = 0;
        f.running = false;
        f.lineShort = false;
        f.swing = 0;
        f.turnHeading = f.alternateHeading = f.fightHeading;
        f.runStart = f.lastTurn = now - 5000;
        f.period = 10000;
        f.periodStart = now + 400;
    }

    if (stamina > 0) {
        stamina = std::max(stamina - frameStep * kStaminaDrain, 0.0f);
        const f32 bx = boat.x - position.x, by = boat.y - position.y;
        const f32 bearing = (bx == 0 && by == 0) ? rotation.z : std::atan2(-bx, by);
        f32 h = 0, p = 0;
        FightSteer(bearing, &h, &p);
        f32 speed = f.swimSpeed;
        if (f.jumpPhase == 1) speed *= 2;
        desiredVelocity = Point3F{-std::sin(h) * std::cos(p) * speed, std::cos(h) * std::cos(p) * speed,
                                  std::sin(p) * speed};
        if (gPole != nullptr && gPole->strainCounter > 40) {
            desiredVelocity = Point3F{desiredVelocity.x * 0.1f, desiredVelocity.y * 0.1f, 0.0f};
        }
    } else {
        desiredVelocity = Point3F{0, 0, 0};
        stamina = 0;
        if (FishRandom(250) == 0) {
            stamina = static_cast<f32>(500 + FishRandom(500)) * recoveryFactor;
            recoveryFactor *= 0.8f;
        }
    }

    if (timeInState > kMissedHookMs && !f.hooked) LoseOffHook(*this);
}

void Fish::FightSteer(f32 b, f32* headingOut, f32* pitchOut) {
    FightValues& f = gFight;
    const i32 now = FightNow(*this);
    const f32 line = LineOut();

    // Runs and jumps start only on a long line.
    if (!f.running && f.jumpPhase == 0 && line > kRunLine && FishRandom(812) == 0) {
        f.running = true;
        f.runStart = now;
    }
    if (!f.running && f.jumpPhase == 0 && stamina > 500.0f && line > kJumpLine && FishRandom(350) == 0 &&
        top < waterHeight - 0.9144f && fishType != 3 && !SpeciesNeverJumps(species)) {
        f.jumpPhase = 1;
        f.jumpPitchRate = Degrees(static_cast<f32>(180 + FishRandom(180)));
        f.jumpYawRate = Degrees(static_cast<f32>(180 + FishRandom(180)));
        f.jumpRollRate = Degrees(static_cast<f32>(180 + FishRandom(180)) / 2.0f);
        if (FishRandom(100) > 50) f.jumpPitchRate = -f.jumpPitchRate;
        if (FishRandom(100) > 50) f.jumpYawRate = -f.jumpYawRate;
        if (FishRandom(100) > 50) f.jumpRollRate = -f.jumpRollRate;
        f.jumpClimb = (fishType == 1 || fishType == 5) ? Degrees(static_cast<f32>(20 + FishRandom(25)))
                                                       : Degrees(static_cast<f32>(45 + FishRandom(45)));
    }

    const f32 middle = (top + bottom) * 0.5f;
    if (line >= kJumpLine) {
        if (f.jumpPhase == 1 && waterHeight <= middle) {
            f.jumpPhase = 2;
        } else if (f.jumpPhase == 2 && waterHeight <= bottom) {
            f.jumpPhase = 3;
        } else if ((f.jumpPhase == 2 || f.jumpPhase == 3) && waterHeight > middle) {
            f.jumpPhase = 0;
        }
    } else {
        f.runStart = 0;
        f.running = false;
        f.jumpPhase = 0;
    }

    // Pitch: down on a run, the climb in a jump, else down against the rod.
    f32 p = 0;
    if (f.running) {
        p = -kPi / 8;
    } else if (f.jumpPhase == 1 || f.jumpPhase == 2) {
        p = f.jumpClimb;
    } else {
        f32 a = 0;
        if (gPole != nullptr) {
            const Point3F& tip = gPole->rodTip;
            const f32 dx = tip.x - position.x, dy = tip.y - position.y, dz = tip.z - position.z;
            const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d > 0) a = std::asin(std::max(std::min(1.0f, dz / d), -1.0f));
        }
        a = std::min(a, Degrees(30.0f));
        if (fishType == 3 || SpeciesNeverJumps(species)) {
            p = -std::max(a * 2.0f / 3.0f, Degrees(12.0f));
        } else {
            p = -std::max(a, Degrees(18.0f));
        }
        if (depthBelowSurface > 20.0f || position.z - BottomUnder(position) < 0.5f) p = 0.0785f;
    }

    if (!f.lineShort) {
        if (line <= kShortLine) {
            f.waveMax = 2.0f - 0.075f * line;
            f.waveMin = 1.0f - 0.065f * line;
        } else {
            f.lineShort = true;
            f.waveMax = 1.25f;
            f.waveMin = 0.35f;
        }
    }
    if (now - f.periodStart > f.period) {
        f.period = 5000 + FishRandom(10000);
        f.periodStart = now;
    }

    // The pull the rod feels; a frame of no time keeps the last one.
    const i32 fightExperience = gFishHooks.Experience(FishExperience::kFight);
    if (frameStep > 0) fishPull = FightPullFactor(weight, fishType, fightExperience, frameStep);

    const f32 e = static_cast<f32>(fightExperience) / 100.0f;
    const f32 k = std::min((e + 1.0f) / 2.0f, static_cast<f32>(weight) / 300.0f);
    const f32 period = static_cast<f32>(std::max(f.period, 1));
    const f32 wave = std::clamp(1.0f + std::sin(2.0f * kPi * static_cast<f32>(now) / period), f.waveMin, f.waveMax);
    f32 speed = wave * (k + 1.0f) * kFightSpeedFactor * std::min(1.0f, std::max(0.0f, stamina * 0.001f));

    f32 h = 0;
    const i32 t = now - f.runStart;
    if (fishType == 3) {
        // The deep fighter swings between two courses away from the boat.
        speed *= 0.5f;
        if (t <= 2500) {
            h = f.turnHeading;
        } else if (t < 5000) {
            h = f.alternateHeading;
        } else {
            h = b + Degrees(135.0f + static_cast<f32>(FishRandom(90)));
            f.turnHeading = h;
            f.running = false;
            f.runStart = now;
            f.swing = 0;
            const f32 side = Degrees(45.0f + static_cast<f32>(FishRandom(45)));
            f.alternateHeading = FishRandom(2) == 0 ? h - side : h + side;
        }
    } else if (!f.running) {
        if (t < 3001) {
            const i32 sinceTurn = now - f.lastTurn;
            if (sinceTurn >= 500 && sinceTurn < 1000) {
                h = f.alternateHeading;
            } else {
                if (sinceTurn >= 1000) f.lastTurn = now;
                h = f.turnHeading;
            }
        } else {
            h = NewTurn(*this, b, now);
        }
    } else if (t < 2001) {
        h = b + Degrees(45.0f - static_cast<f32>(FishRandom(90)));
    } else {
        h = NewTurn(*this, b, now);
    }

    f.swimSpeed = speed;
    f.fightHeading = h;
    f.fightPitch = p;
    if (headingOut != nullptr) *headingOut = h;
    if (pitchOut != nullptr) *pitchOut = p;
}

// ---- the body in the fight ----------------------------------------------------------------

namespace {

constexpr f32 kTailSwingArc = 2.0f * kPi / 9.0f;  // the tail's full yaw swing, 40 degrees
constexpr f32 kSteepLine = kPi / 3.0f;            // above it the line lifts the head to the tip
constexpr i32 kRollHoldMs = 1500, kRollReleaseMs = 2000;
constexpr f32 kSideDepth = 0.5f;                  // an exhausted fish this near the surface lies on its side

// The unit vector from tail to nose of a body at the yaw and pitch.
Point3F BodyAxis(f32 yaw, f32 pitch) {
    return Point3F{-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch)};
}

// Moves the body from one axis to another about the point half its radius
// ahead of its centre, which stays where it is.
void PivotAboutNose(Fish& fish, const Point3F& from, const Point3F& to) {
    const f32 arm = fish.radius * 0.5f;
    fish.position.x += (from.x - to.x) * arm;
    fish.position.y += (from.y - to.y) * arm;
    fish.position.z += (from.z - to.z) * arm;
}

// The roll of the last turn's swing: held, then let go by the release time.
f32 TurnRoll(i32 now) {
    const FightValues& f = gFight;
    if (f.running || f.swing == 0.0f) return 0.0f;
    const i32 t = now - f.lastTurn;
    if (t < kRollHoldMs) return f.swing;
    if (t < kRollReleaseMs) return f.swing * static_cast<f32>(kRollReleaseMs - t) / (kRollReleaseMs - kRollHoldMs);
    return 0.0f;
}

}  // namespace

void Fish::FightAttitude() {
    const f32 dt = frameStep;
    const f32 turnStep = dt * kPi / 2.0f;
    const FightValues& f = gFight;
    if (state != FishState::kHooked) {
        // Landing and caught: held or let go, the body follows its course.
        if (velocity.x != 0.0f || velocity.y != 0.0f) rotation.z = std::atan2(-velocity.x, velocity.y);
        if (speed > 0.001f) rotation.x = ApproachAngle(rotation.x, std::sin(velocity.z / speed), turnStep);
        swingYaw = 0;
        return;
    }

    const bool outOfWater = top > waterHeight;
    Point3F toTip{0, 0, 0};
    f32 tipDistance = 0;
    if (gPole != nullptr) {
        toTip = Point3F{gPole->rodTip.x - position.x, gPole->rodTip.y - position.y, gPole->rodTip.z - position.z};
        tipDistance = std::sqrt(toTip.x * toTip.x + toTip.y * toTip.y + toTip.z * toTip.z);
    }
    const bool inJump = f.jumpPhase == 2 || f.jumpPhase == 3;
    const bool onSide = stamina <= 0.0f && waterHeight - bottom <= kSideDepth;
    const bool hanging = gPole != nullptr && gPole->rodTip.z - waterHeight > gPole->lineOut;
    const bool steepLine = !inJump && tipDistance > 0.0f && std::asin(std::clamp(toTip.z / tipDistance, -1.0f, 1.0f)) > kSteepLine;

    if (outOfWater && (hanging || steepLine) && tipDistance > 0.0f) {
        // Hung on the line: the head points at the rod tip.
        if (toTip.x != 0.0f || toTip.y != 0.0f) rotation.z = std::atan2(-toTip.x, toTip.y);
        rotation.x = std::asin(std::clamp(toTip.z / tipDistance, -1.0f, 1.0f));
        swingYaw = 0;
    } else if (outOfWater && inJump && stamina > 0.0f) {
        // In the air it spins about the point ahead of its centre.
        const Point3F before = BodyAxis(rotation.z, rotation.x);
        rotation.x = std::remainder(rotation.x + f.jumpPitchRate * dt, 2.0f * kPi);
        rotation.z = std::remainder(rotation.z + f.jumpYawRate * dt, 2.0f * kPi);
        rotation.y = std::remainder(rotation.y + f.jumpRollRate * dt, 2.0f * kPi);
        PivotAboutNose(*this, before, BodyAxis(rotation.z, rotation.x));
        swingYaw = 0;
    } else {
        // Swimming: the course, and with strength left the tail's swing
        // about the point ahead of its centre and the roll of a turn.
        f32 course = rotation.z - swingYaw;
        if (velocity.x != 0.0f || velocity.y != 0.0f) course = std::atan2(-velocity.x, velocity.y);
        if (speed > 0.001f) rotation.x = ApproachAngle(rotation.x, std::sin(velocity.z / speed), turnStep);
        f32 swing = 0;
        if (stamina > 0.0f && duration > 0.0f) swing = (time / duration - 0.5f) * kTailSwingArc;
        PivotAboutNose(*this, BodyAxis(course + swingYaw, rotation.x), BodyAxis(course + swing, rotation.x));
        rotation.z = course + swing;
        swingYaw = swing;
        if (!onSide) {
            const f32 roll = stamina > 0.0f ? TurnRoll(static_cast<i32>(clock.Elapsed(false))) : 0.0f;
            rotation.y = ApproachAngle(rotation.y, roll, turnStep);
        }
    }

    if (onSide) {
        // Spent near the surface: it rolls onto its side.
        rotation.y = ApproachAngle(rotation.y, kPi / 2.0f, turnStep);
        gFight.swing = 0;
    }
}

// ---- the surface splash -------------------------------------------------------------------

void Fish::SurfaceSplash() {
    const i32 clarity = world::gLake != nullptr ? world::gLake->weather.waterClarity : 0;
    char name[32];
    std::snprintf(name, sizeof name, "splash0%d%s.qvx", 1 + FishRandom(3), GetClaritySuffix(clarity));
    const f32 scale = weight < 20 ? 0.5f : (weight > 100 ? 1.5f : 1.0f);
    if (TransientObject* splash = PlaceEffect(name, Point3F{position.x, position.y, waterHeight}, scale)) {
        splash->minDetail = splash->maxDetail = 0;
    }

    const i32 roll = FishRandom(5000);
    const f32 slack = gPole != nullptr ? gPole->slack : 0.0f;
    const f32 fightExperience = static_cast<f32>(gFishHooks.Experience(FishExperience::kFight));
    if (requestedState == FishState::kHooked && static_cast<f32>(roll) < slack * 25.0f + fightExperience) {
        LoseOffHook(*this);
    }
}

// ---- the landing and the catch ------------------------------------------------------------

void Fish::LandStep() {
    GSSound::Stop(kFightMusicSound);
    GSSound::Stop(ReelSound());
    if (gCaster != nullptr && gCaster->action == CasterAction::kPutFishAway) {
        state = requestedState = FishState::kCaught;
        return;
    }
    if (gCaster == nullptr || gCaster->action != CasterAction::kHoldFish) {
        SetCasterAction(CasterAction::kHoldFish);
        if (gPole != nullptr) gPole->hookedFish = nullptr;
        // Out of the water: the rod no longer fights it.
        if (gLure != nullptr) gLure->ResetToRodTip();
    }
    stamina = std::max(stamina - frameStep * kStaminaDrain, 0.0f);
    Animate();
    if (gCaster != nullptr) {
        const Point3F hand = gCaster->GetFishHeadPoint();
        position = Point3F{hand.x, hand.y, hand.z + 0.0508f};
        rotation = gCaster->rotation;
        rotation.x = kPi / 2;
        rotation.z = gCaster->rotation.z + kPi / 2;
    }
    UpdateTransform();
    if (gLure != nullptr) {
        gLure->position = position;
        gLure->UpdateTransform();
    }
}

void Fish::CatchFish() {
    // The catch is made once: the first state-8 step, while still the active fish.
    if (gActiveFish != this) return;
    ReleaseActiveFish();
    state = requestedState = FishState::kCaught;
    const bool networked = gSession.network.inProgress;
    // A fish of a network tournament's species over its minimum weight goes
    // straight into the live well.
    const bool networkTournament = networked && gSession.network.tournament != 0 && gSession.TournamentActive();
    if (networkTournament && SpeciesCategory(species) == gSession.tournamentSettings.species &&
        static_cast<i32>(gSession.tournament.minimumWeight) < weight) {
        gFightHooks.LiveWellAddFish(this);
    }
    gFightHooks.OpenFishCaught(this);
    if (!networked) gFightHooks.ShowPendingLiveWellMessage();
    char message[128];
    FormatCatchMessage(message, sizeof message, gSession.player.name, weight);
    gFishHooks.SendChatText(message, 3);
    SetMotion(kCatchSpeed, Point3F{0, 0, 0});
    timer = (300 + FishRandom(30)) * 1000;
}

void Fish::ReleaseCaught() {
    recoveryFactor = 1.0f;
    stamina = std::max(stamina, initialStamina / 2);
    senseRadius = baseSenseRadius / 2;
    // The request goes too, or the swim state would take the old one back.
    state = requestedState = FishState::kSwim;
}

}  // namespace fishing
