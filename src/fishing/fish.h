// One fish of the lake's population (the fields its senses, its judgement of
// the lure, its stamina and its starting depth use), the values all fish
// share, the fish generator, and the hooks through which fish read the
// angler, the player and the population.
#pragma once

#include "app/gametime.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

class Fish;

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

// What the fish read of the parts that own it: the angler, the player record,
// the population and the fish motion. Every entry answers the value its
// comment gives until installed; assign a default-made struct to go back.
struct FishHooks {
    // The angler's cast type 0..6 (0 flip, which makes no splash): 0.
    i32 (*CastType)() = [] { return 0; };
    // The player's skill level 0..2: 0.
    i32 (*SkillLevel)() = [] { return 0; };
    // One experience value of the player: 0.
    i32 (*Experience)(FishExperience which) = [](FishExperience) { return 0; };
    // The population's colour of the day and window: all 0.
    FishColourBand (*ColourBand)() = [] { return FishColourBand{}; };
    // True while the lure's splash-down event is set: false.
    bool (*LureSplashing)() = [] { return false; };
    // Refreshes the fish's top and bottom from its body box; null (the
    // default): both become the fish's height.
    void (*UpdateExtent)(Fish* fish) = nullptr;
    // Picks the point near the cover (not null) the fish swims to: nothing.
    void (*PickCoverPoint)(Fish* fish, world::Object* cover) = [](Fish*, world::Object*) {};
    // The boat's position: the origin.
    Point3F (*BoatPosition)() = [] { return Point3F{0, 0, 0}; };
};
extern FishHooks gFishHooks;

// Fish::state values.
namespace FishState {
inline constexpr i32 kIdle = 0, kSettle = 1, kSwim = 2, kNotice = 3, kFollow = 4, kLost = 5, kHooked = 6,
                     kLanding = 7, kCaught = 8;
}
// Fish::mode values.
namespace FishMode {
inline constexpr i32 kNormal = 0, kFleeing = 1, kRoaming = 2;
}

class Fish : public world::Object {
public:
    // Builds the object on the shape (null: none), starts the clock and
    // joins the fish list.
    explicit Fish(const char* shapeName = nullptr);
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

    // ---- FD: used by the population at spawn ----
    // Pushes the fish off scenery it touches (flagged cover too when
    // includeFlagged); the object touched, or null.
    world::Object* AvoidScenery(bool includeFlagged);
};

// The fish that follows or holds the lure; null when none.
extern Fish* gActiveFish;

// ---- FD: used by the population's refill ----
// Lets the active fish go (it flees) and clears gActiveFish; nothing without one.
void ReleaseActiveFish();
// How many fish may watch the lure of this cast (1..3, drawn at splash-down).
extern i32 gFishWatchersAllowed;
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
};
extern FishSenses gFishSenses;

// The fish depth limit of the current season, metres: the lake record's
// value when it lies in (3, 20], otherwise 20.
f32 SeasonalDepthLimit();

}  // namespace fishing
