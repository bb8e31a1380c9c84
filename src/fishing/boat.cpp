// The player's boat: its frame (motion, bob, drift, collision, grounding,
// bounds, lake clock), its controls, its record in a saved game and the
// hooks it fills for the camera, the collision and the lake.
#include "fishing/boat.h"

#include <cmath>
#include <numbers>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/lakeview.h"
#include "world/water.h"

namespace fishing {

// Moves the player's boat one frame at a time. Boat::Update runs in a fixed order: motor sound and
// throttle, frame step, speed, lean and bob, movement, wind, scenery, shallows, bounds, then the
// motor animation and the lake clock. The controls store throttle, rudder and motor kind, and the
// next Update turns them into motion. When a check fails, the boat goes back to the last position
// and rotation held in g_state. That state is a single set for the program, so two boats run
// through Update would overwrite each other's values. CreateBoat readies the boat and this state
// before the first frame.
BoatHooks gBoatHooks;
KV_HOOK_TABLE(BoatHooks, gBoatHooks, TournamentBoundary, CurrentHole, PanelStop,
              ResetThrottleLever, ShowTimedText);
Boat* gBoat = nullptr;

f32 BoatWater::DepthAt(f32 x, f32 y) const { return world::GetDepthAt(x, y); }

// The static object is built on first use and lives until the program ends, so a boat can keep a
// plain pointer to it.
const BoatWater& LakeBoatWater() {
    static const BoatWater lake;
    return lake;
}

bool BoatSurroundings::SoundPlaying(i32 id) const { return GSSound::IsPlaying(static_cast<u32>(id)) != 0; }
// The play mode (4 once, 6 looping) is the device's flags word.
void BoatSurroundings::PlaySound(i32 id, i32 mode, i32 volume) const {
    PlaySoundEffect(static_cast<u32>(id), 0, mode, 0, volume, 0);
}
void BoatSurroundings::StopSound(i32 id) const { GSSound::Stop(static_cast<u32>(id)); }
bool BoatSurroundings::ControlExists(u32 id) const { return FindHotspot(id, 0) != nullptr; }
bool BoatSurroundings::NavigationMapCurrent() const { return world::GameLakeView().NavigationMapUp(); }
bool BoatSurroundings::BoatDrift() const { return gShellSettings.boatDrift; }

const BoatSurroundings& GameBoatSurroundings() {
    static const BoatSurroundings game;
    return game;
}

namespace {

constexpr f32 kTwoPi = 2.0f * std::numbers::pi_v<f32>;
constexpr f32 kDegree4 = 0.06981317f;
constexpr f32 kDegree3 = 0.05235988f;
constexpr f32 kRudder35 = 0.61086524f;
constexpr f32 kRudder70 = 1.2217305f;
// Compared with the scaled throttle: an outboard lever of 0.2 gives 2.0 and opens the wide rudder
// range.
constexpr f32 kWideRudderThrottle = 2.0f;
constexpr f32 kMinDepth = 0.6f;  // metres of water under each hull corner
constexpr f32 kFishingAreaRadiusSquared = 8361.2744f;  // 91.44 m (300 ft)
// Must stay below kMessageIntervalMs. Each message restarts the hold timer, so a longer hold would
// be cut short every time and the move to the centre would never come.
constexpr u32 kHoldLimitMs = 9500;
constexpr u32 kMessageIntervalMs = 10000;
constexpr u32 kMessageShowMs = 2500;
constexpr u32 kBoundsMessageGroup = 15;
constexpr u32 kGameTextFirst = 1000000;

BoatModuleState g_state;

bool Finite(const Point3F& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Two axes match when they differ by less than 1e-6. From 16 upwards neighbouring f32 values lie
// further apart than that, so there the test amounts to equality.
bool SamePoint(const Point3F& a, const Point3F& b) {
    const auto near = [](f32 u, f32 v) { return (u - v) * (u - v) < 1e-12f; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

f32 HorizontalDistance(const Point3F& a, const Point3F& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The centre of the fishing area: the current hole in the Holes format,
// else the lake's first start point; false without a lake record.
bool FishingAreaCentre(f32* cx, f32* cy) {
    const LakeData* record = world::gLake != nullptr ? world::gLake->record : nullptr;
    if (record == nullptr) return false;
    if (gSession.tournamentSettings.format == 1) {  // the Holes format
        const i32 hole = gBoatHooks.CurrentHole();
        if (hole < 0 || static_cast<u32>(hole) >= record->holeCount) return false;
        *cx = static_cast<f32>(record->holes[hole].x);
        *cy = static_cast<f32>(record->holes[hole].y);
        return true;
    }
    *cx = static_cast<f32>(record->starts[0].x);
    *cy = static_cast<f32>(record->starts[0].y);
    return true;
}

// The bounds are min x, min y, max x, max y. The lower edges belong to the lake and the upper ones
// do not: with x from 0 to 1000, 0 is inside and 1000 is outside. Without a lake nothing is out of
// bounds.
bool InsideLakeRectangle(f32 x, f32 y) {
    if (world::gLake == nullptr) return true;
    const f32* b = world::gLake->bounds;
    return x >= b[0] && x < b[2] && y >= b[1] && y < b[3];
}

// Both shapes to sequence s at time 0 (forwards) or at its end (backwards),
// then this frame's step in that direction.
void Restart(MotorAnimation* a, GS3DShape* hull, GS3DShape* wake, i32 s, f32 direction, f32 step) {
    a->direction = direction;
    for (GS3DShape* shape : {hull, wake}) {
        if (shape == nullptr) continue;
        shape->SetSequence(s);
        shape->time = direction > 0 ? 0.0f : shape->duration;
        shape->SetAnimTime(shape->time + direction * step);
    }
}

// The direction turns round and this frame's step is taken back.
void Reverse(MotorAnimation* a, GS3DShape* hull, GS3DShape* wake, f32 step) {
    for (GS3DShape* shape : {hull, wake})
        if (shape != nullptr) shape->SetAnimTime(shape->time - a->direction * step);
    a->direction = -a->direction;
}

}  // namespace

BoatModuleState& BoatState() { return g_state; }

void BoatModuleState::Reset() { *this = BoatModuleState{}; }

// ---- motor animation ----------------------------------------------------------------------

void RunMotorAnimation(MotorAnimation* a, GS3DShape* hull, GS3DShape* wake, i32 motorKind, f32 v, f32 r, f32 step) {
    GS3DShape* lead = hull != nullptr ? hull : wake;
    if (lead == nullptr || a == nullptr) return;
    a->savedTime = lead->time;
    for (GS3DShape* shape : {hull, wake})
        if (shape != nullptr) shape->SetAnimTime(shape->time + a->direction * step);
    // Restarting every frame holds the trolling motor at the start of the idle sequence. The state
    // number is left alone, so the outboard later resumes from the state it last had.
    if (motorKind != kOutboardMotor) {
        Restart(a, hull, wake, kIdleSequence, 1.0f, step);
        return;
    }
    const f32 now = lead->time;
    const bool forwardDone = now < a->savedTime;
    const bool backwardDone = now > a->savedTime;
    constexpr f32 R = kTurnAnimationRudder;
    const auto restart = [&](i32 s, f32 dir, i32 next) {
        Restart(a, hull, wake, s, dir, step);
        a->state = next;
    };
    const auto reverse = [&](i32 next) {
        Reverse(a, hull, wake, step);
        a->state = next;
    };
    // Odd-looking jumps come from playing one sequence both ways. At speed 4, state 0 starts
    // sequence 8 and enters 1; when it ends, sequence 0 runs in state 5. If the speed falls to 2,
    // sequence 8 plays from its end backwards in state 3, then idle returns. Astern, sequences 7
    // and 3 do the same through states 2, 6 and 4.
    switch (a->state) {
        case 0:
            if (v > 3) restart(8, 1, 1);
            else if (v < -3) restart(7, 1, 2);
            else restart(6, 1, 0);
            break;
        case 1:
            if (v < 3) reverse(3);
            else if (forwardDone) restart(0, 1, 5);
            break;
        case 2:
            if (v > -3) reverse(4);
            else if (forwardDone) restart(3, 1, 6);
            break;
        case 3:
            if (v > 3) reverse(1);
            else if (backwardDone) restart(6, 1, 0);
            break;
        case 4:
            if (v < -3) reverse(2);
            else if (backwardDone) restart(6, 1, 0);
            break;
        // Steady running ahead. Speed is tested before rudder here, and not at all in the turning
        // states 7 to 12, so a boat that slows in a turn first plays the turn back to state 5 and
        // only then winds down.
        case 5:
            if (v < 3) restart(8, -1, 3);
            else if (r > 0) restart(4, 1, 7);
            else if (r < 0) restart(5, 1, 8);
            break;
        case 6:
            if (v > -3) restart(7, -1, 4);
            break;
        // Going into a turn for positive rudder; state 8 mirrors it for negative. State 5 enters
        // on the slightest rudder, but below kTurnAnimationRudder the move is reversed at once
        // through state 9. Past it the sequence completes and state 11 holds the turn until the
        // rudder eases.
        case 7:
            if (r < R) reverse(9);
            else if (forwardDone) restart(1, 1, 11);
            break;
        case 8:
            if (r > -R) reverse(10);
            else if (forwardDone) restart(2, 1, 12);
            break;
        case 9:
            if (r > R) reverse(7);
            else if (backwardDone) restart(0, 1, 5);
            break;
        case 10:
            if (r < -R) reverse(8);
            else if (backwardDone) restart(0, 1, 5);
            break;
        case 11:
            if (r < R) restart(4, -1, 9);
            break;
        case 12:
            if (r > -R) restart(5, -1, 10);
            break;
        default:
            a->state = 0;
            break;
    }
}

// ---- the boat -----------------------------------------------------------------------------

Boat::Boat(const char* hullName, const world::LakeView& lakeView) : world::Object(hullName, lakeView) {
    // Drawn in the order 1, 3, 2, 4.
    bobRates[0] = 0.01f + static_cast<f32>(RuntimeRand() % 4000) / 24000.0f;
    bobRates[2] = 0.01f + static_cast<f32>(RuntimeRand() % 4000) / 48000.0f;
    bobRates[1] = 0.01f + static_cast<f32>(RuntimeRand() % 4000) / 24000.0f;
    bobRates[3] = 0.01f + static_cast<f32>(RuntimeRand() % 4000) / 48000.0f;
}

Boat::~Boat() { ReleaseWake(); }

// Clearing the pointer lets this be called before the destructor, which calls it again, without
// deleting the wake twice.
void Boat::ReleaseWake() {
    Unlink();
    delete wake;
    wake = nullptr;
}

// One subtraction is enough because a rate is far below a full turn. The second pair wraps before
// it advances, so it can stand up to one rate above 2 pi until the next frame; the cosine is the
// same either way.
void Boat::AdvanceBob() {
    for (i32 i = 0; i < 2; ++i) {
        bobPhases[i] += bobRates[i];
        if (bobPhases[i] >= kTwoPi) bobPhases[i] -= kTwoPi;
    }
    for (i32 i = 2; i < 4; ++i) {
        if (bobPhases[i] >= kTwoPi) bobPhases[i] -= kTwoPi;
        bobPhases[i] += bobRates[i];
    }
}

// A step may pass the limit and is pulled back by the next one: at a limit of 35 degrees, 33
// becomes 37, then 35. The same rule narrows a wide rudder once the throttle drops below 2. Update
// takes 3 degrees back each frame, so one step a frame gains a net degree.
void Boat::Steer(i32 direction) {
    const f32 limit = throttle >= kWideRudderThrottle ? kRudder70 : kRudder35;
    if (direction < 0) {
        rudder = rudder < limit ? rudder + kDegree4 : limit;
    } else if (direction > 0) {
        rudder = rudder > -limit ? rudder - kDegree4 : -limit;
    }
}

void Boat::SetFullRudder(i32 side) { rudder = side >= 1 ? kRudder35 : -kRudder35; }

void Boat::SetThrottle(f32 value, i32 kind) {
    motorKind = kind;
    throttle = kind != 0 ? value * 10.0f : value;
    if (value == 0.0f) rudder = 0.0f;
}

i32 Boat::SetMotorKind(i32 kind) {
    const i32 previous = motorKind;
    motorKind = kind;
    return previous;
}

// A position with x or y not finite is ignored as well. Moving the last accepted point along keeps
// the next frame's collision and grounding checks from sending the boat back to where it was
// before the move.
void Boat::SetPosition(const Point3F* p) {
    if (p == nullptr || !std::isfinite(p->x) || !std::isfinite(p->y)) return;
    position.x = p->x;
    position.y = p->y;
    g_state.lastSafePosition.x = p->x;
    g_state.lastSafePosition.y = p->y;
}

// Both throttles must be cleared, since Update ends by copying controlThrottle into throttle and
// would otherwise bring the old demand back.
void Boat::Stop() {
    SetThrottle(0.0f, motorKind);
    g_state.controlThrottle = 0.0f;
    if (surroundings->ControlExists(BoatControl::kPanelStopButton)) gBoatHooks.PanelStop();
    gBoatHooks.ResetThrottleLever();
}

// With both arguments null the corners use the transform as it stands. Otherwise the boat is moved
// for the test and put back, transform included, before returning. One corner under 0.6 m is
// enough; exactly 0.6 m still floats. The depth lookup uses only x and y, so the height matters
// just through the tilt of the hull.
bool Boat::IsAground(const Point3F* atPosition, const Point3F* atRotation) {
    if (world::gLake == nullptr || instance == nullptr || instance->shape == nullptr) return false;
    const Point3F savedPosition = position, savedRotation = rotation;
    const bool moved = atPosition != nullptr || atRotation != nullptr;
    if (atPosition != nullptr) position = *atPosition;
    if (atRotation != nullptr) rotation = *atRotation;
    if (moved) UpdateTransform();
    const Box3F& box = instance->shape->bounds;
    const Point3F corners[4] = {{box.min.x, box.min.y, box.min.z},
                                {box.min.x, box.max.y, box.min.z},
                                {box.max.x, box.min.y, box.min.z},
                                {box.max.x, box.max.y, box.min.z}};
    bool aground = false;
    for (const Point3F& corner : corners) {
        Point3F world{};
        TransformPoint(&corner, &transform, &world);
        if (water->DepthAt(world.x, world.y) < kMinDepth) {
            aground = true;
            break;
        }
    }
    if (moved) {
        position = savedPosition;
        rotation = savedRotation;
        UpdateTransform();
    }
    return aground;
}

// The cheap tests come first: rectangle, depth at the centre, hull corners, then collision. The
// centre needs more than 0.6 m, not just 0.6. The collision test works on the object itself, so
// position, rotation and transform are borrowed for it and restored whatever the result.
bool Boat::CanPlaceAt(const Point3F* at, const Point3F* turn) {
    if (at == nullptr || turn == nullptr || world::gLake == nullptr) return false;
    const f32* b = world::gLake->bounds;
    if (at->x < b[0] || at->x >= b[2] || at->y < b[1] || at->y >= b[3]) return false;
    if (water->DepthAt(at->x, at->y) <= kMinDepth) return false;
    f32 lowest = 0, highest = 0;
    world::Water::GetHeightRange(&lowest, &highest, lakeView);
    const Point3F low{at->x, at->y, lowest - 0.1f};
    if (IsAground(&low, nullptr)) return false;
    const Point3F savedPosition = position, savedRotation = rotation;
    position = *at;
    rotation = *turn;
    UpdateTransform();
    world::Object* hit = world::CheckObjectCollision(this, position, nullptr, nullptr, nullptr);
    position = savedPosition;
    rotation = savedRotation;
    UpdateTransform();
    return hit == nullptr;
}

// The value returned is the throttle before any cut, which Update keeps to restore at the end of
// the frame. The sound is chosen from that same value.
f32 Boat::UpdateMotorSound() {
    const f32 t = throttle;
    const bool outboard = motorKind == kOutboardMotor;
    i32& loop = g_state.motorLoopSound;
    const auto stopLoop = [this] {
        if (g_state.motorLoopSound != 0) surroundings->StopSound(g_state.motorLoopSound);
        g_state.motorLoopSound = 0;
    };
    const i32 startId = outboard ? BoatSound::kOutboardStart : BoatSound::kTrollingStart;
    // While the starting sound plays the motor gives no thrust, but the demand is not lost: the
    // entry value is returned and takes effect once the sound ends. Out of bounds this wait is
    // skipped.
    if (!g_state.outOfBounds && surroundings->SoundPlaying(startId)) {
        stopLoop();
        throttle = 0.0f;
        return t;
    }
    i32 id = 0;
    if (t != 0.0f) {
        gAppCareerHooks.MarkGameChanged();
        const f32 a = outboard ? 2.0f : 0.01f, b = outboard ? 6.0f : 0.4f;
        // Two thresholds give levels 0 to 2. For the outboard 4 gives level 1 (3187) and 7 gives
        // level 2 (3188), while -7 is held to level 1. For the trolling motor 0.5 gives level 2
        // (3184).
        i32 level = (std::fabs(t) > a ? 1 : 0) + (std::fabs(t) > b ? 1 : 0);
        if (t < 0.0f && level > 1) level = 1;
        id = (outboard ? BoatSound::kOutboardLevel0 : BoatSound::kTrollingLevel0) + level;
    } else if (rudder == 0.0f) {
        if (!outboard) {
            stopLoop();
            return t;
        }
        id = BoatSound::kOutboardLevel0;
    } else {
        id = outboard ? BoatSound::kOutboardLevel0 : BoatSound::kTrollingLevel0;
    }
    // A changed level ends the old loop first, so two motor loops do not overlap. A loop that is
    // already playing is left running, not restarted each frame. Only the outboard's top level
    // plays at volume 90.
    if (id != loop) stopLoop();
    if (!surroundings->SoundPlaying(id)) {
        stopLoop();
        surroundings->PlaySound(id, BoatSound::kPlayLooping, id > BoatSound::kOutboardLevel0 + 1 ? 90 : 100);
        loop = id;
    }
    return t;
}

// The radius itself counts as outside, matching the strict comparison in EnforceBounds. No known
// centre means not outside.
bool IsOutsideFishingArea(f32 x, f32 y) {
    if (!gSession.TournamentActive() || !gBoatHooks.TournamentBoundary()) return false;
    f32 cx = 0, cy = 0;
    if (!FishingAreaCentre(&cx, &cy)) return false;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) >= kFishingAreaRadiusSquared;
}

// Enforcement needs one of three controls up and the blocker absent; otherwise the state is left
// as it was. Outside, the boat is held at the last accepted point. The first hold period, or a
// message, only clears teleportArmed; the next expiry moves the boat to the centre. If a message
// is due at once, it disarms and restarts the hold, and about 9.5 s later the boat is moved.
bool Boat::EnforceBounds() {
    const bool screen = surroundings->ControlExists(BoatControl::kControlPanel) ||
                        surroundings->ControlExists(BoatControl::kBoundsScreenA) ||
                        surroundings->ControlExists(BoatControl::kBoundsScreenB);
    if (!screen || surroundings->ControlExists(BoatControl::kBoundsBlocker)) return false;
    bool inside = InsideLakeRectangle(position.x, position.y);
    f32 cx = 0, cy = 0;
    const bool hasCentre = FishingAreaCentre(&cx, &cy);
    if (inside && hasCentre && gBoatHooks.TournamentBoundary()) {
        const f32 dx = position.x - cx, dy = position.y - cy;
        inside = dx * dx + dy * dy < kFishingAreaRadiusSquared;
    }
    if (inside) {
        g_state.holdTimer.Elapsed(true);
        g_state.outOfBounds = false;
        g_state.teleportArmed = true;
        g_state.driftAllowed = true;
        return false;
    }
    // Also read by Update, which then ends the frame with throttle 0, and by UpdateMotorSound,
    // which then ignores the starting sound.
    g_state.outOfBounds = true;
    throttle = 0.0f;
    rudder = 0.0f;
    speed = 0.0f;
    moveVector = {0, 0, 0};
    const Point3F back = g_state.lastSafePosition;
    SetPosition(&back);
    g_state.driftAllowed = false;
    Stop();
    if (g_state.holdTimer.Elapsed(false) > kHoldLimitMs) {
        if (!g_state.teleportArmed && hasCentre) {
            const Point3F centre{cx, cy, position.z};
            SetPosition(&centre);
        }
        g_state.holdTimer.Elapsed(true);
        g_state.teleportArmed = false;
    }
    // The timer restarts even when no text is found, so the lookup is repeated once per interval
    // and not every frame.
    if (g_state.messageTimer.Elapsed(false) > kMessageIntervalMs) {
        const u32 id = FindTextGroup(kGameTextFirst, '#', static_cast<i32>(kBoundsMessageGroup));
        const char* text = id != 0 ? GetText(id) : nullptr;
        if (text != nullptr) gBoatHooks.ShowTimedText(text, kMessageShowMs);
        g_state.holdTimer.Elapsed(true);
        g_state.messageTimer.Elapsed(true);
        g_state.teleportArmed = false;
    }
    return false;
}

void Boat::Update() {
    BoatModuleState& st = g_state;
    // 1-2: motor kind and the motor sound (which may cut this frame's throttle).
    if (motorKind != kTrollingMotor && motorKind != kOutboardMotor) motorKind = kTrollingMotor;
    // Holds the player's demand for the length of the frame, because the sound may zero throttle.
    // Stop clears it too, so a collision or grounding later in the frame also removes the demand
    // that would be restored at the end.
    st.controlThrottle = UpdateMotorSound();

    // 3: the frame step; a stall of a second or more repeats the last step.
    i32 dt = static_cast<i32>(frameTimer.Elapsed(true));
    (void)frameTimer.Elapsed(false);
    // After steps of 16 and then 4000 ms, 16 is used again, so a long pause does not throw the
    // boat across the lake.
    if (dt >= 1000) dt = st.previousFrameStep;
    st.previousFrameStep = dt;
    const f32 step = static_cast<f32>(dt);

    // 4: the rudder comes back 3 degrees a frame.
    if (std::fabs(rudder) <= kDegree3) rudder = 0.0f;
    else rudder += rudder > 0 ? -kDegree3 : kDegree3;

    // 5-7: thrust, drag and speed. With no time passed the speed is kept: the
    // per-frame turn loss would otherwise drain it on frames of length 0.
    f32 thrust = throttle;
    // Astern the motor has a quarter of its thrust. With no thrust at all the drag below is three
    // times as strong, so the boat coasts to rest sooner.
    if (thrust < 0.0f) thrust *= 0.25f;
    const f32 drag = thrust == 0.0f ? 0.156f : 0.052f;
    if (dt > 0) {
        const f32 sign = speed >= 0.0f ? 1.0f : -1.0f;
        const f32 a = std::fabs(speed);
        // From rest with throttle 10 and a 16 ms step, m is 0 and the new speed is 320 / 1200,
        // about 0.27 m/s. Coasting at 10 with the rudder centred, 0.312 is lost, leaving 9.688.
        // Since thrust is divided by m + 15 and drag grows with speed, throttle 10 levels off near
        // 13.5 m/s.
        const f32 m = a - a * std::fabs(rudder / 600.0f) - step * a * drag * 0.0125f;
        const f32 next = sign * m + 2.0f * step * thrust / ((m + 15.0f) * 80.0f);
        // A long step can carry m to -15 (0 / 0): the speed is then kept.
        if (std::isfinite(next)) speed = next;
    }

    // 8: lean into the turn.
    lean = (2.0f * lean + 407.43665f * std::atan(speed * speed * rudder * 3.90625e-5f)) / 3.0f;
    // 9: on the water.
    position.z = world::Water::GetHeightAt(position.x, position.y, lakeView);
    // 10-11: bob.
    AdvanceBob();
    lean += 0.2f * std::cos(bobPhases[0]) + 0.1f * std::cos(bobPhases[1]);
    // 12-15.
    const f32 forward = step * speed * 0.001f;
    moveVector = {0, forward, 0};
    const f32 pitchBob = speed == 0.0f ? (0.2f * std::cos(bobPhases[2]) + 0.1f * std::cos(bobPhases[3])) / 45.0f : 0.0f;
    // The rudder angle serves as a turn rate in radians a second, whatever the speed, so 0.6 over
    // 16 ms turns 0.0096. The sign flips with the throttle astern, not with the direction of
    // travel.
    f32 yaw = -step * rudder * 0.001f;
    if (throttle < 0.0f) yaw = -yaw;
    rotationStep = {pitchBob, lean / 45.0f, yaw};
    // 16: turn and move in the hull's own axes.
    rotation.x = 0.0f;
    rotation.y = 0.0f;
    UpdateTransform();
    Rotate(rotationStep);
    Move(moveVector, false);
    // Where the motor alone brought the boat, before the wind. The shallows step uses it to tell a
    // drift aground from a driven one.
    const Point3F engine = position;

    // 17: wind drift.
    if (surroundings->BoatDrift() && st.driftAllowed && world::gLake != nullptr) {
        f32 wx = 0, wy = 0;
        world::gLake->weather.GetWindVector(&wx, &wy);
        position.x -= step * wx * 0.00001f;
        position.y -= step * wy * 0.00001f;
    }

    // 18: scenery.
    {
        world::ContactList contacts(world::kContactGrowStep);
        world::Object* hit = world::CheckObjectCollision(this, st.lastSafePosition, &contacts, nullptr, nullptr);
        if (hit == nullptr) {
            st.pushBackFactor = 0.05f;
        } else {
            // A still boat gets the collision test's stand-in contact (at the
            // boat, no parts): the touching points are then asked for, or
            // the push-back would push away from the boat itself.
            if (contacts.Count() == 0 || (contacts[0].part == nullptr && contacts[0].otherPart == nullptr))
                world::TestPartCollision(this, hit, nullptr, &contacts, false);
            const Point3F c = contacts.Count() > 0 ? contacts[0].point : position;
            Point3F& p = st.lastSafePosition;
            // A boat that has not moved yet touches something is stuck, so the stored point itself
            // backs away from the contact. With the contact 2 m ahead and a factor of 0.05 it goes
            // back 0.1 m; the factor grows by 0.05 each such frame and drops back once nothing is
            // touched.
            if (SamePoint(position, p)) {
                p.x -= (c.x - p.x) * st.pushBackFactor;
                p.y -= (c.y - p.y) * st.pushBackFactor;
                p.z -= (c.z - p.z) * st.pushBackFactor;
                st.pushBackFactor += 0.05f;
            }
            // Only a move towards the contact is undone, so the boat can still leave the object.
            if (HorizontalDistance(position, c) < HorizontalDistance(p, c)) {
                position.x = p.x;
                position.y = p.y;
                position.z = engine.z;
                rotation = st.lastSafeRotation;
                // The cast drops the fraction: a trolling throttle of 0.5 counts as 0, so leaning
                // on the same object stops the boat only on the first frame.
                if (hit != st.lastObjectHit || static_cast<i32>(throttle) != 0) Stop();
            }
            if (world::FrameTime > st.nextBumpTime) {
                surroundings->PlaySound(BoatSound::kBump, BoatSound::kPlayOnce, -1);
                // A random wait of less than 7 s keeps a lasting contact from sounding on every
                // frame.
                st.nextBumpTime = world::FrameTime + static_cast<u32>(GetRandom() % 7000);
            }
        }
        // Stored after the comparison above, which needs the previous frame's object. The pointer
        // is only compared here, not followed.
        st.lastObjectHit = hit;
    }

    // 19: shallows.
    const bool aground = IsAground(nullptr, nullptr);
    if (aground) {
        // If the boat did not leave the engine position, or that position is aground too, it
        // returns to the last accepted point. Otherwise only the later displacement grounded it,
        // and that alone is dropped while the motor's own move stays.
        if (SamePoint(position, engine) || IsAground(&engine, &st.lastSafeRotation)) {
            position.x = st.lastSafePosition.x;
            position.y = st.lastSafePosition.y;
            rotation = st.lastSafeRotation;
            // Stopping only on the first grounded frame leaves the throttle to the player
            // afterwards, so it can be used to get off again.
            if (!st.agroundLastFrame) Stop();
        } else {
            position.x = engine.x;
            position.y = engine.y;
            rotation = st.lastSafeRotation;
        }
    }
    st.agroundLastFrame = aground;

    // 20-21.
    EnforceBounds();
    // Nothing that is not a number is ever kept: a frame that made one goes
    // back to where the boat stood safely.
    if (!Finite(position) || !Finite(rotation)) {
        position = st.lastSafePosition;
        rotation = st.lastSafeRotation;
        speed = 0.0f;
        lean = 0.0f;
    }
    // Comes after every correction, since the next frame falls back to these values.
    st.lastSafePosition = position;
    st.lastSafeRotation = rotation;
    UpdateTransform();

    // 22: the motor's animation.
    const f32 animStep = std::fmin(static_cast<f32>(animationTimer.Elapsed(true)) * 0.001f, 0.05f);
    RunMotorAnimation(&st.motor, this, wake, motorKind, speed, rudder, animStep);

    // 23: the outboard speeds up the lake clock (not in a network game).
    if (!gSession.network.inProgress && world::gLake != nullptr) {
        const bool running = throttle > 0.1f || throttle < -0.1f;
        // The scale is written only when the motor kind or running state changes, or after
        // CreateBoat clears clockRateSet. An outboard rate of 40 in the record gives 30 while
        // running; any other case gives 8.
        if (!st.clockRateSet || st.clockRateKind != motorKind || st.clockRateRunning != running) {
            f32 rate = 8.0f;
            if (motorKind == kOutboardMotor && running && world::gLake->record != nullptr)
                rate = 0.75f * world::gLake->record->outboardClockRate;
            world::gLake->weather.clock.scale = rate;
            st.clockRateSet = true;
            st.clockRateKind = motorKind;
            st.clockRateRunning = running;
        }
    }
    // 24.
    throttle = st.outOfBounds ? 0.0f : st.controlThrottle;
    // Runs last, so the words hold the corrected heading and speed of this frame.
    StoreStateWords();
}

void Boat::DrawWake(GS3DBuffer* buffer) {
    if (wake == nullptr) return;
    wake->position = position;
    // Pitch and roll are left out, so the wake lies flat while the hull bobs and leans.
    wake->rotation = {0.0f, 0.0f, rotation.z};
    wake->UpdateTransform();
    if (wake->instance != nullptr) wake->instance->SetDetailBlend(1.0f);
    const i32 level = surroundings->NavigationMapCurrent() ? 1 : 0;
    // Equal limits pin the wake to one detail level: 1 on the navigation map, 0 elsewhere.
    wake->minDetail = level;
    wake->maxDetail = level;
    wake->Render(buffer);
}

bool Boat::Save(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    bool ok = stream->WriteValue(kBoatRecordVersion);
    // The write stands before ok in the expression, so the remaining values are still attempted
    // after a failure, and one failure is enough to make the result false.
    for (f32 v : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z})
        ok = stream->WriteValue(v) && ok;
    return ok;
}

bool Boat::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u32 version = 0;
    // Everything is read into locals and checked first, so a short or damaged record leaves the
    // boat unchanged. The version is read to move past it and is not compared.
    f32 v[6] = {};
    if (!stream->ReadValue(&version)) return false;
    for (f32& x : v)
        if (!stream->ReadValue(&x)) return false;
    const Point3F at{v[0], v[1], v[2]}, turn{v[3], v[4], v[5]};
    // A damaged record must not put a value that is not a number into the world.
    if (!Finite(at) || !Finite(turn)) return false;
    position = at;
    rotation = turn;
    return true;
}

// ---- creation and hooks -------------------------------------------------------------------

void CreateBoat() {
    if (gBoat == nullptr) {
        Boat* boat = new Boat("FishermansBoat.qvx");
        boat->flags |= GS3DShape::kLoop;
        boat->SetSequence(kIdleSequence);
        boat->wake = new world::Object("wakeshape.qvx", boat->lakeView);
        boat->wake->flags |= GS3DShape::kLoop;
        boat->wake->SetSequence(kIdleSequence);
        const i32 part = boat->FindCollisionPart("CollisionPart");
        if (part >= 0) {
            boat->MarkCollisionMesh(part);
            // Order matters: the masks are emptied, the part is marked, then all bits are
            // inverted, so what the marking set ends up clear and the rest set. A hull without
            // that part keeps its masks as they were.
            boat->collisionMask[0] = boat->collisionMask[1] = 0;
            boat->MarkCollisionNode(part);
            boat->collisionMask[0] = ~boat->collisionMask[0];
            boat->collisionMask[1] = ~boat->collisionMask[1];
        }
        gBoat = boat;
    }
    Boat* boat = gBoat;
    boat->previousStep = 0;
    boat->priority = world::kBoatPriority;
    boat->InsertInList(&world::GameObjectList);
    // Restarted so that the time spent before this call does not count as the first frame's step.
    boat->frameTimer.Elapsed(true);
    boat->SetSequence(kIdleSequence);
    // Taken from the boat as it stands, so its first collision or grounding returns it here and
    // not to a point left from earlier play.
    g_state.lastSafePosition = boat->position;
    g_state.lastSafeRotation = boat->rotation;
    g_state.controlThrottle = 0.0f;
    g_state.clockRateSet = false;
    g_state.clockRateKind = 0;
    g_state.clockRateRunning = false;
}

// The null pointer makes the next CreateBoat build a new boat; the destructor unlinks this one and
// frees its wake.
void DestroyBoatForTesting() {
    delete gBoat;
    gBoat = nullptr;
}

}  // namespace fishing
