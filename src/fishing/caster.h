// The angler: poses from the motion file, the cast, reeling and holding
// the fish.
#pragma once

#include "app/gametime.h"
#include "base/hooktable.h"
#include "core/vector.h"
#include "platform/basetypes.h"
#include "fishing/fishingmedia.h"
#include "world/object.h"
#include "app/gamehooks.h"
#include "world/kovracamera.h"

class GS3DBuffer;
class StreamIO;

namespace fishing {

// Caster::action values (1, 4, 5, 6 and 9 are stored without effect).
namespace CasterAction {
inline constexpr i32 kIdle = 0, kFollowThrough = 2, kCast = 3, kReeling = 7, kFighting = 8, kGesture = 10,
                     kGestureFollowThrough = 11, kHoldFish = 12, kPutFishAway = 13;
}

// Cast sides; kChooseSide asks AimAtMarker to choose from the marker's bearing.
inline constexpr i32 kSideLeft = 0, kSideCentre = 1, kSideRight = 2, kChooseSide = 3;

inline constexpr i32 kCastTypeCount = 7;
inline constexpr i32 kDefaultCastType = 5;  // Overhand
// Cast range of each type, metres.
inline constexpr f32 kCastRanges[kCastTypeCount] = {9.144f, 12.192f, 18.288f, 15.24f, 24.384f, 27.432f, 36.576f};
// The gesture cast's hold frame of each type (frames after the motion's first).
inline constexpr i32 kGestureHoldFrames[kCastTypeCount] = {30, 21, 14, 22, 22, 17, 32};
// The share of the cast motion's duration at which the lure leaves, by side and type.
extern const f32 kReleaseFractions[3][kCastTypeCount];

// What the angler asks of the shell, the panels and the lake view; harmless
// defaults until they install theirs (tests install fakes).
struct CasterHooks {
    // The control panel exists.
    bool (*ControlPanelExists)() = KV_HOOK_REQUIRED(CasterHooks, ControlPanelExists);
    // The control panel's line read-out mode (0 while casting, 1 idle).
    void (*SetLineReadout)(i32 mode) = KV_HOOK_REQUIRED(CasterHooks, SetLineReadout);
    // Hotspot 22010 gets the reeling handler (true) or the casting one.
    void (*SetReelHandler)(bool reeling) = KV_HOOK_REQUIRED(CasterHooks, SetReelHandler);
    // The control panel shows the controls of what the angler does now (a
    // fight on or over, a lost fish, a new trip).
    void (*UpdateSimPanelControls)() = KV_HOOK_REQUIRED(CasterHooks, UpdateSimPanelControls);
    // The catch panel (hotspot 26400) is open.
    bool (*CatchPanelOpen)() = KV_HOOK_REQUIRED(CasterHooks, CatchPanelOpen);
    // A timed text line over the game at (x, y) (-7777 centres it on that
    // axis, -7778 puts it a quarter in), shown for ms milliseconds.
    void (*ShowTimedText)(const char* text, i32 x, i32 y, u32 ms) = KV_HOOK_REQUIRED(CasterHooks, ShowTimedText);
    // The tackle box shows the cast type.
    void (*SelectCastType)(i32 type) = KV_HOOK_REQUIRED(CasterHooks, SelectCastType);
    // The joystick's axes as 16.16 values (the aim point in joystick mode).
    void (*JoystickAxes)(i32* x, i32* y) = KV_HOOK_REQUIRED(CasterHooks, JoystickAxes,
                                                            [](i32* x, i32* y) { *x = *y = 0; });
};
extern CasterHooks gCasterHooks;

// A networked game runs: both network flags are set.
bool NetworkGameRunning();

// While the angler reels or fights, its reel pose follows the rod's height
// (0..2) and sweep (0..4) at once, at the same place within the new pose's
// motion.
void FollowReelPose(i32 height, i32 sweep);

class Caster : public world::Object {
public:
    static constexpr u32 kSaveVersion = 1;
    static constexpr i32 kPriority = 13;

    explicit Caster(const FishingMedia& media = GameFishingMedia());
    // The ambient cues a cast picks come from it.
    const FishingMedia& media;

    // The rod base (the rod's position) and the aim point from the current
    // rod shape's nodes ("Pole Box One" and "Pole Box Two"); false without a
    // loaded rod shape. Holding the fish, the base lies 1.1 times as far
    // from the aim point.
    bool GetRodPoints(Point3F* rodBase, Point3F* aimPoint);
    // Where a landed fish is held.
    Point3F GetFishHeadPoint();

    // The frame: follows the boat, turns the body and head, runs the action.
    void Update() override;
    // Draws the motion frames as quads in front of the buffer's camera.
    void Render(GS3DBuffer* buffer) override;

    // Chooses the cast side (kChooseSide: from the marker's bearing; 0..2
    // sets it) and restarts the cast motion when the side changes.
    void AimAtMarker(i32 side);

    // The action steps (SetCasterAction calls them).
    void StartCast();
    void StartReeling();
    void GoIdle();
    void StartHoldFish();
    void StartGesture();

    // Selects the motion of the tag: first frame, frame count and last frame
    // (all 0 without the tag or an animation).
    void SetMotion(i32 tag);
    // Restarts the current motion from its first frame.
    void RestartMotion();
    // The frame the stopwatch points at: elapsed x frame count / cycle +
    // first frame, at most 10 frames ahead of the current one.
    i32 FrameFromTime(u32 elapsed) const;
    // The body turn applied to the figure, limited per elapsed millisecond.
    void ApplyTurn(u32 elapsedMs);

    // The saved-game chunk: u32 version 1 and the cast type as 16 bits (the
    // angler's, else the preference). Both false for a null or closed stream;
    // Load is false for a short chunk (nothing changed); otherwise it makes
    // the angler anew and applies the type (one out of 0..6 gives Overhand).
    static bool Save(StreamIO* stream);
    static bool Load(StreamIO* stream);
    static constexpr u32 kChunkBytes = 6;

    GameTimer stopwatch{0, GAMETIMER_NO_LIMIT};
    i32 motionDuration = 0;   // ms
    i32 firstFrame = 0, lastFrame = 0, frameCount = 0;
    i32 tag = 107;
    i32 drawX = 0, drawY = 0;
    i32 cycleDuration = 0;    // ms per pass through the motion
    i32 releaseTime = 0;      // ms into a cast at which the lure leaves
    u32 lastTick = 0;         // system ms of the last update
    i32 view = 0;             // 0 third person, 1 first person
    i32 gender = 0;           // 0 male, 1 female
    i32 side = kSideCentre;   // 0 left, 1 centre, 2 right; -1 forces a new choice
    Point3F previousRotation{};
    f32 turnOffset = 0;       // radians
    i32 currentFrame = 0;
    i32 action = 0;           // CasterAction
    i32 castType = 0;         // 0..6
    f32 castRange = 0;        // metres
    u8 hidden = 0;            // not drawn while set
    world::Object* rodShape = nullptr;
    // The buffer the angler was last drawn into; the rod shape's nodes are
    // found by a probe draw into it (null: no node positions).
    GS3DBuffer* probeBuffer = nullptr;

    // Kept with the motion.
    i32 reelOffset = 0;        // 0, 1000 casting or flipping rods, 2000 spinning rods
    i32 reelVariantFrame = 0;  // first frame of the reel-variant tag
    i32 savedView = 0;         // the view when the fish was taken
    u32 holdStartMs = 0;       // game ms at the start of the hold
    bool holdFirstFrame = false;
    // The boat's pose the angler rides on (kept when there is no boat).
    Point3F basePosition{}, baseRotation{};
};

// The one angler (none while not fishing).
inline Caster* gCaster = nullptr;

// Process-wide preferences and state of the angler.
struct CasterPrefs {
    i32 gender = 0;
    i32 view = 0;
    i32 castType = kDefaultCastType;
    f32 bodyTurn = 0;   // radians relative to the boat
    f32 turnRate = 0;   // lazy-follow speed, rad/s
    // Head glance.
    f32 headPosition = 0.5f;  // 0 left .. 1 right
    f32 headGoal = 0.5f;
    f32 headTarget = 0.5f;
    bool glancing = false;
    u32 glanceEndMs = 0;
    RandomGenerator random;  // the glance's and the gesture's draws
    // Gesture pointer and its mode (0 screen, other values joystick).
    i32 aimX = 0, aimY = 0;
    i32 aimMode = 0;
    // The game camera looks away from the angler (its fight or lure view
    // drives it); the angler then shows only while Caps Lock is on.
    bool cameraAway = false;
};
extern CasterPrefs gCasterPrefs;

// The gesture cast's state.
struct GestureState {
    i32 startX = 0, startY = 0;        // the pointer at entry
    i32 swingX = 0, swingY = 0;        // the swing start
    i32 lastX = 0, lastY = 0;          // the pointer last frame
    bool waiting = true;               // waiting for the backswing
    bool earlyRelease = false;         // the button went up before the swing
    i32 pull = 0;                      // pull strength (0..100)
    i32 pullX = 0, pullY = 0;          // pull vector
    bool buttonUpTaken = false;
    bool restTaken = false;
    u32 buttonUpMs = 0, restMs = 0;    // the two release moments (game ms)
    bool timingCheck = true;
};
extern GestureState gGesture;

// A new angler plays through the given media.
bool CreateCaster(i32 gender, i32 view, const FishingMedia& media = GameFishingMedia());
void DestroyCaster(bool freeMotion);
void SetCastType(i32 type);
void SetCasterAction(i32 action);
// 2 while holding the fish, else the angler's view (0 boat, 1 angler).
i32 GetCameraView();
// The body turn, radians relative to the boat; read wrapped into -pi..pi.
void SetViewAngle(f32 angle);
f32 GetViewAngle();
// The angler is still turning toward the body turn (false without an angler).
bool ViewTurning();
// The gesture pointer: mode -1 keeps the pointer mode, 0 screen (x, y), other
// values joystick (joystick x x 320, y x 240 from the 16.16 axes).
void SetAimPoint(i32 x, i32 y, i32 mode);
// The release time of a cast: trunc(cycle x the side's and type's fraction).
i32 ReleaseTimeFor(i32 cycleMs, i32 side, i32 castType);
// The gesture cast's launch velocity along the heading: factor = pull x 0.01
// x ((draw mod 1000) x 0.005 + range x 1.2 - 2.5); with the timing check, a
// rest more than 300 ms after the button went up cuts the horizontal parts
// to a tenth, one more than 100 ms before it all three.
Point3F GestureLaunchVelocity(f32 heading, i32 pull, i32 draw, f32 castRange, i32 restAfterUpMs, bool timingCheck);
// The reel cycle of a reel speed: trunc(400 / speed) ms.
i32 ReelCycleFor(f32 reelSpeed);
// The side the marker's bearing gives: heading minus the bearing to the
// marker, wrapped and truncated to whole degrees; above 22 right, below -22
// left, else centre.
i32 ChooseCastSide(f32 heading, const Point3F& from, const Point3F& marker);

// At cast and reel start every visible child window of the main window is
// hidden and marked with the window property "Caster"; going idle shows the
// marked ones again (removing the mark) and repaints them.
void HideChildWindows();
void ShowChildWindows();

// The motion volumes counted as not mounted (they are mounted once for the
// process, into a resource manager a test may replace) and the angler's
// animation state forgotten. For tests.
void ResetCasterStateForTesting();

}  // namespace fishing
