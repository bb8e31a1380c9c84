// The lure at the end of the line: the one scene object built from the
// catalogue's choices (model, colours, trailer, rig, size, rattle and
// attractant), cast from the rod tip, flown, and moved through the water.
#pragma once

#include "app/gametime.h"
#include "core/vector.h"
#include "platform/basetypes.h"
#include "fishing/fishingmedia.h"
#include "world/object.h"
#include "world/collision.h"
#include "world/kovracamera.h"

class StreamIO;

namespace fishing {

// Bits of Lure::eventBits, rebuilt every frame while the lure is in the water.
namespace LureEvent {
inline constexpr u32 kTaut = 0x01;      // reeled with the line taut
inline constexpr u32 kFast = 0x02;      // moving fast
inline constexpr u32 kGoingDown = 0x04; // sinking or diving
inline constexpr u32 kAboveWater = 0x10;
inline constexpr u32 kAtSurface = 0x20;
inline constexpr u32 kUnderWater = 0x40;
inline constexpr u32 kBottomBump = 0x80; // touched the bottom this frame (or still rising off it)
}  // namespace LureEvent

// Lure::state.
inline constexpr i32 kLureResting = 0;
inline constexpr i32 kLureFlying = 3;

// The lure's priority in the scene lists; the collision test knows the lure by it.
inline constexpr i32 kLurePriority = 16;

class Lure;
// A lure object on no shape (null when it cannot be made).
Lure* NewLure();

class Lure : public world::Object {
public:
    // The lure on the shape (may be null): both stopwatches started, every
    // own field zeroed, scale 1, no sequence chosen, detail values 0.
    explicit Lure(const char* shapeName = nullptr, const FishingMedia& media = GameFishingMedia(),
                  const world::LakeView& lakeView = world::GameLakeView());
    // The sounds it plays on the water.
    const FishingMedia& media;
    // Deletes the attachment (the wake stays in its list until the scene is cleared).
    ~Lure() override;

    // Makes the lure object when none exists (make; nothing more when that
    // fails) and reads section "Lure" of the INI file into it:
    // a missing "LureId" (or -1) gives LureId 285 with TrailerId 0 and leaves
    // the other keys unread; otherwise "TrailerId", "Size", "Rig", "Rattle",
    // "Attractant" and "RigState" follow, each clamped to its range with the
    // lure's value as default. Then the tackle box rebuilds the lure from the
    // ids (gLureHooks.SyncLureSelect) and the snag class is recomputed.
    static void LoadSettings(Lure* (*make)() = NewLure);
    // Writes the current lure's (gLure's) "LureId", "TrailerId", "Size",
    // "Rig", "Rattle", "Attractant" and "RigState" to section "Lure";
    // nothing without a lure.
    static void SaveSettings();
    // The lure's part of a saved game. Both return false without touching a
    // stream that is null or not open. Save writes version 2 and the fields;
    // Load reads the whole part before applying any of it (false, lure
    // unchanged, when it is short), converts version 1's trailer command and
    // clamps each field to its INI range.
    bool Save(StreamIO* stream) const;
    bool Load(StreamIO* stream);
    // Sets snagClass (0..3) from the family, model, rig and trailer; a soft
    // bait without a rig keeps its value.
    void ComputeSnagClass();

    // Flight, splash-down and the resting update (the lure's own code).
    void Update() override;
    // The behaviour in the water for one frame (seconds); the lure's own
    // virtual step after those of Object.
    virtual void UpdateInWater(f32 frameTime);
    // Applies a lure command 60000..65015 (it may replace gLure), then saves
    // the settings.
    static void Build(u32 commandId);
    // Launches toward the cast marker, or over a horizontal offset (x, y) in
    // a flight time of offset.z seconds.
    void CastToMarker();
    void CastToward(const Point3F& offset);
    // Takes the lure out of the scene to the rod tip, and puts it back.
    void ResetToRodTip();
    void ShowInScene();
    void PlaceAttachment();
    // The lowest corner of the lure's box above the lake bottom (metres).
    f32 GetBottomClearance();
    void MakeSplash(f32 scale);
    void UpdateAttitude();
    // The line-following step, called from the rod's update.
    void FollowLine();
    // How far up the line the split-shot weight sits (metres; 0 for none).
    f32 GetLeaderLength();
    // Picks and plays the sequence for the speed and keeps the surface wake.
    void Animate();

    GameTimer lifeWatch{};   // started at construction, never restarted
    GameTimer frameWatch{};  // restarted every update
    i32 model = 0;           // 0..35
    i32 age = 0;             // milliseconds on the life stopwatch
    i32 lureId = 0;
    i32 trailerId = 0;
    i32 family = 0;
    i32 size = 0;            // 0 small, 1 medium, 2 large
    u8 retrieveReady = 0;
    u8 rattle = 0;
    i32 state = kLureResting;
    f32 bottomBounceRise = 0;
    i32 mainColour = 0;
    i32 secondColour = 0;
    i32 trailerMainColour = 0;
    i32 trailerSecondColour = 0;
    i32 colourVariant = 0;
    i32 trailerColourVariant = 0;
    world::Object* attachment = nullptr;
    i32 rig = 0;             // 0 none, 1..6 the catalogue's rigs
    i32 trailer = 0;         // trailer value, 0 none
    Point3F velocity{};
    Point3F previousVelocity{};
    Point3F previousPosition{};
    f32 depth = 0;           // water height at the lure minus the lure's height
    f32 speed = 0;
    f32 horizontalSpeed = 0;
    f32 forwardSpeed = 0;
    f32 sinkSpeed = 0;
    i32 attractant = 0;      // 0..10
    u32 eventBits = 0;
    u8 snagged = 0;
    i32 snagClass = 0;       // 0..3
    i32 touchedSolid = 0;
    i32 wakeHold = 0;
    i32 launched = 0;
    i32 lastBottomBump = 0;
    world::Object* wake = nullptr;
    i32 rigState = 26642;    // the INI's "RigState": the tackle box's rig button (26642 at start)
};

// The one lure (none before the first build).
inline Lure* gLure = nullptr;

// What one lure at a time keeps between its updates.
struct LureSharedState {
    f32 waterHeight = 0;          // the water height at the lure, read at the start of each update
    f32 frameTime = 0;            // seconds, at most 0.1
    i32 skipCount = 0;            // touches made so far by a Skip cast
    i32 attitudeHold = 0;         // frames the pitch rule is held (+ free water, - bottom)
    i32 snagCountdown = 0;        // milliseconds
    GameTimer snagWatch{0, GAMETIMER_NO_LIMIT};
    u32 previousEventBits = 0;
    f32 previousWaterHeight = 0;  // the water height at the lure after the last move
    // A splash was made since the lure's last update began: set by
    // MakeSplash, cleared when the next update starts, so every fish's
    // senses pass meets it once.
    bool splashed = false;
};
inline LureSharedState gLureState;

}  // namespace fishing
