// One fish of the lake's population (the fields its senses, its judgement of
// the lure, its stamina and its starting depth use), the values all fish
// share, the fish generator, what the fish see of the boat, the angler, the
// lure and the camera, and the hooks through which they read the player.
#pragma once

#include "app/gametime.h"
#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "fishing/fishingmedia.h"
#include "world/object.h"

namespace fishing {

class Fish;
class FishWater;

// The player's experience values the fish read (each 0..100; 0, 50 or 100
// by skill level).
enum class FishExperience { kSplash, kStrike, kHookSet, kFight };

// The colour of the day and the colour window (start .. start + width) of
// the population.
struct FishColourBand {
    i32 colourOfDay = 0;
    i32 windowStart = 0;
    i32 windowWidth = 0;
};

// What the fish and the fight read of the player record and tell the other
// players, which live above the fishing library. Every entry answers the value its
// comment gives until installed; assign a default-made struct to go back.
struct FishHooks {
    // One experience value of the player: 0.
    i32 (*Experience)(FishExperience which) = KV_HOOK_REQUIRED(FishHooks, Experience);
    // A chat line sent to the players (mode 3: all): nothing.
    void (*SendChatText)(const char* text, i32 mode) = KV_HOOK_REQUIRED(FishHooks, SendChatText);
};
extern FishHooks gFishHooks;

// What the fish see of the boat, the angler, the lure and the camera.
// The boat's position (the origin without a boat) and the angler's (the
// boat's without an angler).
Point3F BoatPosition();
Point3F AnglerPosition();
// The angler's cast type 0..6 (0 flip, which makes no splash); 0 without one.
i32 AnglerCastType();
// The lure has landed in the water: it rests and is in a scene list.
bool LureInWater();
// The lure's splash-down event is set while it is in the water.
bool LureSplashing();
// The lure is out of the fish's reach: snagged, or the angler holds a fish
// being landed.
bool LureHeld();
// The camera's fish view (the fight or the lure) is on; *camera gets the
// camera's position.
bool CameraFishView(Point3F* camera);

// Fish::state values.
namespace FishState {
inline constexpr i32 kIdle = 0, kSettle = 1, kSwim = 2, kNotice = 3, kFollow = 4, kLost = 5, kHooked = 6,
                     kLanding = 7, kCaught = 8;
}
// Fish::mode values.
namespace FishMode {
inline constexpr i32 kNormal = 0, kFleeing = 1, kRoaming = 2, kPickUpApproach = 3, kPickUpClose = 4,
                     kPickUpHold = 5;
}

class Fish : public world::Object {
public:
    // Builds the object on the shape (null: none), starts the clock and
    // joins the fish list.
    explicit Fish(const char* shapeName = nullptr, const FishingMedia& media = GameFishingMedia());
    // Clears the active-fish pointer when it names this fish; deletes the shadow.
    ~Fish() override;

    i32 GetWeight() override { return weight; }

    // 0 refused, 1 accepted; Largemouth Bass also 2 (heavier than 4 pounds,
    // small lure) and 3 (4 pounds or less, medium lure). Reads gLure; 0 without one.
    i32 AcceptLure() const;
    // The notice step of an engaged fish in states 0..2: builds its interest
    // in the lure and may ask to watch or follow it.
    void NoticeLure();
    // Metres within which the boat or the angler scares the fish.
    f32 ThreatRadius() const;
    // Metres within which the lure's splash-down scares the fish.
    f32 SplashRadius() const;
    // Stamina, initial stamina, recovery factor and spare at spawn.
    void InitStamina();
    // Places the fish at its species' starting depth, given the water depth
    // (metres) at its position.
    void PlaceAtStartDepth(f32 waterDepth);
    // Desired velocity = direction (or the level course, or the heading when
    // both are zero) normalised x 1.25 x speed^2.
    void SetMotion(f32 speed, const Point3F& direction);

    // One frame: clock, senses, state handler, motion and animation.
    void Update() override;
    // The senses and decisions of one frame, before the state handler.
    void Think();
    // State 3: watch the lure, approach it or lose interest.
    void WatchLure();
    // State 4: pick the lure up off the bottom, strike it, chase it or give up.
    void FollowLure();
    // The species group's roaming, settling and return to cover.
    void Roam();
    // Scared by the boat, the angler or a splash: flees on its course for
    // random 0..19999 ms; halving cuts the sense radius in two.
    void Scare(bool halveRadius);
    // Steers toward the lure at speed setting s (watching and chasing).
    void SteerToLure(f32 s);


    GameTimer clock{0, GAMETIMER_NO_LIMIT};
    i32 state = FishState::kIdle;
    i32 requestedState = -1;         // -1: none
    i32 mode = FishMode::kNormal;
    i32 fishType = 0;                // 0..5, the species' category
    i32 species = 0;                 // 0..32
    i32 weight = 0;                  // tenths of a pound
    f32 radius = 0;                  // metres
    i32 preferredModel = 0;
    i32 preferredColour = 0;
    u32 seenLureEvents = 0;
    i32 alertness = 0;               // the interest score
    f32 senseRadius = 0;             // metres
    f32 baseSenseRadius = 0;
    i32 timeInState = 0;             // ms
    i32 timer = 0;                   // ms: length of the current flight or roam
    f32 stamina = 0;
    f32 initialStamina = 0;
    i32 spare = 0;
    Point3F velocity{0, 0, 0};
    f32 followSpeed = 0;             // speed settings
    f32 fastFollowSpeed = 0;
    f32 depthBelowSurface = 0;       // metres
    world::Object* cover = nullptr;  // not owned
    Point3F coverPoint{0, 0, 0};
    Point3F desiredVelocity{0, 0, 0};
    world::Object* shadow = nullptr; // owned
    f32 top = 0, bottom = 0;         // world heights of the body box
    f32 recoveryFactor = 1.0f;
    Point3F steering{0, 0, 0};       // pushes of this frame
    f32 speed = 0;                   // length of the velocity
    f32 frameStep = 0;               // seconds of this frame
    i32 lastTime = 0;                // clock reading of the previous frame
    Point3F previousPosition{0, 0, 0}, previousVelocity{0, 0, 0}, previousSteering{0, 0, 0};
    f32 animationPhase = 0, previousAnimationPosition = 0, tailSwing = 0, tailRate = 0;
    f32 fishPull = 0;                // read by the rod while hooked
    i32 hoverMode = 0;               // 0 off, 1 drift, 2 return
    i32 hoverLength = 0, hoverClock = 0;  // ms
    Point3F hoverOrigin{0, 0, 0}, hoverDrift{0, 0, 0};
    i32 lastSplashTime = 0;          // ms of the rod's clock
    f32 waterHeight = 0;             // water surface height at the fish
    f32 tailPhase = 0;
    i32 animationWord = 0;           // 0 still, 1 swim, 2 burst

    // ---- FB: motion, cover and animation (fish_motion.cpp) ----
    // The nearest scenery object near the boat that suits the species as
    // cover (null when none); it becomes the fish's cover.
    void FindCover();
    // Sets the cover point: a place by the cover (not null) inside the water
    // column, no deeper than the season allows.
    void PickCoverPoint(world::Object* cover);
    // Sideways pushes away from the fish before this one in the fish list; a
    // hooked fish scares idle fish within its base sense radius.
    void SeparateFromFish();
    // Pushes away from touched scenery (soft obstacles only with
    // includeFlagged); the last object touched, or null.
    world::Object* AvoidScenery(bool includeFlagged);
    // Heads for deeper water when the point one second ahead is shallower
    // than 0.6096 m; true when it was.
    bool EscapeShallows();
    // The idle bob about the hover origin; a touch of the lure startles the fish.
    void Hover();
    // One motion step: turn limit, gravity out of the water, quadratic drag.
    void Move();
    // Yaw and pitch from the velocity; in the fight states the fight's attitude.
    void UpdateOrientation();
    // top and bottom from the shape's box (20% of its length about its middle);
    // without a shape both are the fish's height.
    virtual void UpdateExtent();
    // The swim sequence and its time, and the shadow on the surface.
    void Animate();

    f32 previousCourse = 0;             // the course of the last frame, radians
    // The water the fish swims in: the current lake's (tests hand in their own).
    const FishWater* water;
    // ---- end FB ----

    // ---- FC: the strike, the fight and the landing (fish_fight.cpp) ----
    // The hooked step of the senses, every frame in state 6.
    void FightStep();
    // The fight course from the bearing to the boat: heading and pitch out;
    // also sets the swim speed and the fish pull.
    void FightSteer(f32 boatBearing, f32* heading, f32* pitch);
    // The splash of the hooked fish breaking the surface; it may throw the hook.
    void SurfaceSplash();
    // The state step of state 6 after its request: the lure's hand-over to the mouth.
    void StrikeHandOver();
    // The state step of state 7: held in the angler's hand.
    void LandStep();
    // The state step of state 8: the catch, once (while still the active fish).
    void CatchFish();
    // The fish-caught dialog lets the fish go.
    void ReleaseCaught();
    // The body's attitude on the rod: the tail's swing and the roll of a
    // turn in the water, the spin of a jump, the hang toward the rod tip out
    // of the water, and the roll onto its side when exhausted.
    void FightAttitude();

    f32 swingYaw = 0;  // radians: the tail's yaw offset last applied in the fight
    // The ambient cue of the hook set plays through it.
    const FishingMedia& media;
    // ---- end FC ----
};

// The fish that follows or holds the lure; null when none.
extern Fish* gActiveFish;

// How many fish may watch the lure of this cast (1..3, drawn at splash-down).
extern i32 gFishWatchersAllowed;
// Where the lure of this cast entered the water.
extern Point3F gLureSplashPoint;
// The lure was in the water at the last fish's senses step.
extern bool gLureWasInWater;
// Times the bottom pick-up of a lure (one for all fish).
extern GameTimer gPickUpWatch;

// Sends the active fish (if any) away fleeing at its base sense radius,
// clears it and the hooked flag.
void ReleaseActiveFish();
// The fish behaviour's own generator.
extern RandomGenerator gFishRandom;
// A draw 0 .. n - 1 from gFishRandom (n > 0).
i32 FishRandom(i32 n);

// What the senses worked out this frame about the lure, shared by all fish.
struct FishSenses {
    Point3F lureOffset{0, 0, 0};  // lure point - fish
    f32 lureDistance = 0;         // 3D length of the offset
    f32 lureRange = 0;            // horizontal length, scaled by visibility
    f32 waterDepthAtLure = 0;
    Point3F lurePoint{0, 0, 0};
    f32 lureDepth = 0;            // below the surface
    f32 lureBearing = 0;          // radians, atan2(-dx, dy)
    f32 depthAtFish = 0;
    f32 anglerDistance = 0;
    Point3F boatOffset{0, 0, 0};  // boat - fish
    f32 boatRange = 0, boatDistance = 0, boatBearing = 0;
    f32 closeRange = 0;           // sense radius / 3
    i32 speciesClass = 0;         // 0; 1 pike and tiger muskie; 2 muskellunge
    f32 waterLowest = 0, waterHighest = 0;
};
extern FishSenses gFishSenses;

// ---- FB: motion, cover and animation (fish_motion.cpp) ----
// Moves angle toward target by at most step (radians), the shorter way
// round; snaps to the target when within step.
f32 ApproachAngle(f32 angle, f32 target, f32 step);
// What a fish reads of the water it swims in. The base class answers from
// the current lake and its water; a test derives its own water from it.
class FishWater {
public:
    virtual ~FishWater() = default;
    // Water depth at a point, metres (the lake's GetDepthAt).
    virtual f32 DepthAt(f32 x, f32 y) const;
    // The lake's still water level, 0 without a lake.
    virtual f32 Level() const;
    // The water surface height at a point, and its lowest and highest height.
    virtual f32 HeightAt(f32 x, f32 y) const;
    virtual void HeightRange(f32* lowest, f32* highest) const;
    // The water is drawn translucent.
    virtual bool Transparent() const;
};
// The current lake's water, which every fish reads unless given another.
const FishWater& LakeWater();

// The height of the lake bottom under the point: water level - depth there.
f32 BottomHeightAt(const FishWater& water, const Point3F& point);
// ---- end FB ----

// The fish depth limit of the current season, metres: the lake record's
// value when it lies in (3, 20], otherwise 20.
f32 SeasonalDepthLimit();

}  // namespace fishing
