// The player's boat: throttle and rudder turned into motion on the water,
// bob and lean, wind drift, push-back from scenery, grounding, the fishing
// area's bounds, the motor sounds and the outboard's animation, the wake,
// and the boat's part of a saved game. Also the hooks through which it
// reaches the panel, tournament and network layers above it.
#pragma once

#include <bit>
#include <cmath>

#include "app/gametime.h"
#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"

class GS3DBuffer;
class StreamIO;

namespace fishing {

// Sound ids the boat plays.
namespace BoatSound {
inline constexpr i32 kBump = 3180;            // hull against scenery, played once
inline constexpr i32 kTrollingStart = 3181;   // trolling motor starting
inline constexpr i32 kTrollingLevel0 = 3182;  // trolling motor running, levels 0..2 = 3182..3184
inline constexpr i32 kOutboardStart = 3185;   // outboard starting
inline constexpr i32 kOutboardLevel0 = 3186;  // outboard running, levels 0..2 = 3186..3188
inline constexpr i32 kPlayOnce = 4;           // play mode of the bump
inline constexpr i32 kPlayLooping = 6;        // play mode of the running motor
}  // namespace BoatSound

// Control ids the boat looks for.
namespace BoatControl {
inline constexpr u32 kControlPanel = 22000;
inline constexpr u32 kBoundsScreenA = 13000;
inline constexpr u32 kBoundsScreenB = 15000;
inline constexpr u32 kBoundsBlocker = 25800;  // while it exists the bounds are not enforced
inline constexpr u32 kPanelStopButton = 22008;
}  // namespace BoatControl

// What the boat calls in the layers above the fishing library: the
// tournament's bounds, the control panel's stop and throttle lever, and the
// timed text. The program's wiring fills every entry.
struct BoatHooks {
    // The tournament (a tournament game is played: gSession's
    // TournamentActive): its boundary flag is on; the current hole (0..4).
    bool (*TournamentBoundary)() = KV_HOOK_REQUIRED(BoatHooks, TournamentBoundary);
    i32 (*CurrentHole)() = KV_HOOK_REQUIRED(BoatHooks, CurrentHole);
    // The control panel's stop: key code 12 handed to the panel and its two
    // motor flags set (called only while control 22008 exists).
    void (*PanelStop)() = KV_HOOK_REQUIRED(BoatHooks, PanelStop);
    // The throttle lever's value cleared and its hotspot (16004) back at rest.
    void (*ResetThrottleLever)() = KV_HOOK_REQUIRED(BoatHooks, ResetThrottleLever);
    // A centred timed text over the game (not null), shown for ms milliseconds.
    void (*ShowTimedText)(const char* text, u32 ms) = KV_HOOK_REQUIRED(BoatHooks, ShowTimedText);
};
extern BoatHooks gBoatHooks;

// The outboard's animation: its state (0..12), play direction (+1 or -1)
// and the sequence time before this frame's step.
struct MotorAnimation {
    i32 state = 0;
    f32 direction = 1.0f;
    f32 savedTime = 0.0f;
};

// Motor kinds.
inline constexpr i32 kTrollingMotor = 0;
inline constexpr i32 kOutboardMotor = 1;
// The sequence of the idle motor (and of the trolling motor).
inline constexpr i32 kIdleSequence = 6;
// Rudder angle (radians) past which the outboard shows a turn.
inline constexpr f32 kTurnAnimationRudder = 0.076358154f;
// Saved-game record: version and size in bytes.
inline constexpr u32 kBoatRecordVersion = 1;
inline constexpr u32 kBoatRecordSize = 28;

// What the boat reads of the water under it. The base class answers from
// the current lake; a test derives its own bottom and hands it to its boat.
class BoatWater {
public:
    virtual ~BoatWater() = default;
    // Water depth at a point, metres (the lake's GetDepthAt).
    virtual f32 DepthAt(f32 x, f32 y) const;
};
// The current lake's water, which every boat reads unless given another.
const BoatWater& LakeBoatWater();

// What the boat asks of the program beneath the fishing layer: its motor and
// bump sounds, the controls up, the lake view's map and the drift setting.
// The base class answers as the game does; a test derives its own and hands
// it to its boat.
class BoatSurroundings {
public:
    virtual ~BoatSurroundings() = default;
    // Sounds by id (BoatSound): whether it plays now; play it in a mode
    // (4 once, 6 looping) at a volume (0..100, -1 the sound's own); stop it.
    virtual bool SoundPlaying(i32 id) const;
    virtual void PlaySound(i32 id, i32 mode, i32 volume) const;
    virtual void StopSound(i32 id) const;
    // Whether an interface control of that id exists now.
    virtual bool ControlExists(u32 id) const;
    // The navigation map is the current program loop.
    virtual bool NavigationMapCurrent() const;
    // "BoatDrift": the wind drifts the boat (the shell's setting).
    virtual bool BoatDrift() const;
};
// The game's surroundings, which every boat has unless given others.
const BoatSurroundings& GameBoatSurroundings();

class Boat : public world::Object {
public:
    // Loads the hull (may be null: no shape) and draws the bob rates.
    explicit Boat(const char* hullName = nullptr, const world::LakeView& lakeView = world::GameLakeView());
    // Unlinks and destroys the wake.
    ~Boat() override;

    // One frame of the player's boat.
    void Update() override;

    // Rudder one 4-degree step: direction < 0 one way, > 0 the other, 0 nothing.
    void Steer(i32 direction);
    // Side >= 1: +35 degrees; otherwise -35 degrees.
    void SetFullRudder(i32 side);
    // Stores the kind; throttle = value x 10 for a non-zero kind, else
    // value; a value of exactly 0 also centres the rudder.
    void SetThrottle(f32 value, i32 motorKind);
    // Stores the kind; returns the previous one.
    i32 SetMotorKind(i32 kind);
    i32 GetMotorKind() const { return motorKind; }
    // Sets x and y (z is left for the next update) and makes them the last
    // safe position. Null is ignored.
    void SetPosition(const Point3F* position);
    // Whether the boat may stand at the position with the rotation (inside
    // the bounds, deep enough, not aground, touching no scenery); nothing changes.
    bool CanPlaceAt(const Point3F* position, const Point3F* rotation);
    // Throttle 0 (rudder centred), control throttle 0, panel and lever reset.
    void Stop();
    // Draws the wake at the boat (heading only) into the buffer.
    void DrawWake(GS3DBuffer* buffer);
    // Unlinks the boat and destroys its wake.
    void ReleaseWake();
    // The 28-byte record: u32 version, position x, y, z, rotation x, y, z (f32).
    // False for a stream that is not open (null or status not ok) or a failed write.
    bool Save(StreamIO* stream);
    // Reads a record (any version). False, with the boat untouched, for a
    // stream that is not open, a short record, or a value that is not finite.
    bool Load(StreamIO* stream);
    // Whether any bottom corner of the hull's box stands in less than 0.6 m
    // of water, optionally with the boat moved (restored afterwards); false
    // without a lake or hull.
    bool IsAground(const Point3F* position, const Point3F* rotation);
    // Chooses and plays the motor sound; returns the throttle as on entry.
    f32 UpdateMotorSound();
    // Holds the boat inside the lake's rectangle and the fishing area; always false.
    bool EnforceBounds();

    // Fields added to the object, in order.
    GameTimer animationTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer frameTimer{0, GAMETIMER_NO_LIMIT};
    i32 previousStep = 0;                 // ms, the opponent boats' last accepted step
    Point3F moveVector{0, 0, 0};          // this frame's move in the hull's axes
    Point3F rotationStep{0, 0, 0};        // pitch bob, roll, yaw step (radians)
    f32 speed = 0;                        // m/s along the hull's +y; negative astern
    f32 lean = 0;                         // heel; the roll is lean / 45
    f32 bobPhases[4] = {0, 0, 0, 0};      // radians, below 2 pi
    f32 bobRates[4] = {0, 0, 0, 0};       // radians per frame
    f32 throttle = 0;                     // thrust demand (10 x the lever for the outboard)
    f32 rudder = 0;                       // radians
    i32 motorKind = kTrollingMotor;
    world::Object* wake = nullptr;        // owned; "wakeshape.qvx"
    // The two state words another player's copy of this boat is fed with:
    // the heading (rotation z) and the speed, as their f32 bit patterns. The
    // player's boat refreshes them every frame; an opponent's boat gets them
    // from the network and takes them up with LoadStateWords.
    u32 stateWords[2] = {0, 0};
    // The water the boat floats on (not null).
    const BoatWater* water = &LakeBoatWater();
    // The sounds, controls and settings the boat asks of (not null).
    const BoatSurroundings* surroundings = &GameBoatSurroundings();
    void StoreStateWords() {
        stateWords[0] = std::bit_cast<u32>(rotation.z);
        stateWords[1] = std::bit_cast<u32>(speed);
    }
    // Heading and speed from the state words; a value that is not finite
    // leaves its field as it was.
    void LoadStateWords() {
        const f32 heading = std::bit_cast<f32>(stateWords[0]), newSpeed = std::bit_cast<f32>(stateWords[1]);
        if (std::isfinite(heading)) rotation.z = heading;
        if (std::isfinite(newSpeed)) speed = newSpeed;
    }

protected:
    // Steps 10 of the frame: the four bob phases advance by their rates.
    void AdvanceBob();
};

// The player's boat, or null before CreateBoat.
extern Boat* gBoat;
// Makes the boat when there is none ("FishermansBoat.qvx" with its wake
// "wakeshape.qvx"), then readies it for the lake: priority 10, in the
// GameObjectList, sequence 6, timers restarted, the module state reset.
void CreateBoat();
// Frees the boat (tests).
void DestroyBoatForTesting();

// Whether (x, y) lies 91.44 m or more from the tournament's centre; false
// unless a tournament with its boundary flag on is played.
bool IsOutsideFishingArea(f32 x, f32 y);

// One frame of the outboard's animation on the hull (may be null: the wake
// alone plays) and the wake (may be null), by motor kind, speed (m/s) and
// rudder (radians), with the step in seconds.
void RunMotorAnimation(MotorAnimation* animation, GS3DShape* hull, GS3DShape* wake, i32 motorKind, f32 speed,
                       f32 rudder, f32 step);

// The boats' module state (one set, not per boat): the player's boat's, and
// the outboard animation the other players' boats share.
struct BoatModuleState {
    Point3F lastSafePosition{0, 0, 0};
    Point3F lastSafeRotation{0, 0, 0};
    i32 previousFrameStep = 0;  // ms
    f32 controlThrottle = 0;
    bool outOfBounds = false;
    bool driftAllowed = false;
    bool teleportArmed = false;
    bool agroundLastFrame = false;
    world::Object* lastObjectHit = nullptr;
    u32 nextBumpTime = 0;  // FrameTime ms
    f32 pushBackFactor = 0.05f;
    MotorAnimation motor;
    i32 motorLoopSound = 0;
    bool clockRateSet = false;
    i32 clockRateKind = 0;
    bool clockRateRunning = false;
    GameTimer holdTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer messageTimer{0, GAMETIMER_NO_LIMIT};
    MotorAnimation opponentMotor;

    // Back to the state at the start of the run.
    void Reset();
};
BoatModuleState& BoatState();

}  // namespace fishing
