// The game camera: the follow view at a preset offset from the angler (or the
// boat), the fight view that swings round to a hooked fish, the lure view that
// follows the lure under water, the easing rule they share, and the hooks
// through which it reads the angler, boat, lure and rod.
#pragma once

#include "app/gametime.h"
#include "base/hooktable.h"
#include "core/mathlib.h"
#include "engine3d/camera.h"
#include "platform/basetypes.h"
#include "app/gamehooks.h"

class GS3DBuffer;

namespace world {


// a - b brought into [-pi, pi] (radians).
f32 AngleDifference(f32 a, f32 b);
// Each angle brought into [-pi, pi] by adding or subtracting 2 pi as often as needed.
void WrapAngles(f32* a, f32* b, f32* c);

// A fish on the line as the camera sees it.
// The camera's lazy follow over a step of seconds: the change that moves a
// value lagging by delta (value - target) toward its target, with the stored
// rate (units per second) carried between frames; beyond maxLag the lag
// snaps back to it, within deadZone the rate runs down. The angler's body
// turn follows the same rule.
f32 LazyFollow(f32* rate, f32 maxLag, f32 deadZone, f32 maxRate, f32 delta, f32 step);

struct HookedFishView {
    Point3F position{0, 0, 0};
    f32 top = 0, bottom = 0;  // highest and lowest world height of its body this frame
    i32 weight = 0;           // tenths of a pound
};

// The rod as the camera sees it.
struct RodView {
    Point3F position{0, 0, 0};
    f32 tipHeight = 0;  // world height of the rod tip, metres
    f32 lineOut = 0;    // metres
};

// What the camera reads of the fishing objects. Each entry reports itself
// until installed (no angler, boat, lure, rod or fish; nothing to set).
// Assign a default-made struct to go back.
struct CameraHooks {
    // Position (metres) and rotation (pitch, roll, heading; radians); false when absent.
    bool (*Angler)(Point3F* position, Point3F* rotation) = KV_HOOK_REQUIRED(CameraHooks, Angler);
    bool (*Boat)(Point3F* position, Point3F* rotation) = KV_HOOK_REQUIRED(CameraHooks, Boat);
    // Sets or clears the angler's camera-away flag.
    void (*SetCameraAway)(bool away) = KV_HOOK_REQUIRED(CameraHooks, SetCameraAway);
    // The lure: landed in the water; its cast flag (read, cleared); its event
    // bits; its touched-solid flag; its position (false without a lure).
    bool (*LureLanded)() = KV_HOOK_REQUIRED(CameraHooks, LureLanded);
    bool (*LureCastFlag)() = KV_HOOK_REQUIRED(CameraHooks, LureCastFlag);
    void (*ClearLureCastFlag)() = KV_HOOK_REQUIRED(CameraHooks, ClearLureCastFlag);
    u32 (*LureEventBits)() = KV_HOOK_REQUIRED(CameraHooks, LureEventBits);
    bool (*LureTouchedSolid)() = KV_HOOK_REQUIRED(CameraHooks, LureTouchedSolid);
    bool (*LurePosition)(Point3F* out) = KV_HOOK_REQUIRED(CameraHooks, LurePosition);
    // The rod's hooked fish (false without one) and the rod (false without one).
    bool (*HookedFish)(HookedFishView* out) = KV_HOOK_REQUIRED(CameraHooks, HookedFish);
    bool (*Rod)(RodView* out) = KV_HOOK_REQUIRED(CameraHooks, Rod);
};
extern CameraHooks gCameraHooks;

// What the camera reads of the lake's water and of the screens over it. The
// base class answers from the current lake, its water and the shell; a test
// derives its own and hands it to its camera.
class CameraLake {
public:
    virtual ~CameraLake() = default;
    // Water depth at a point, metres (the lake's GetDepthAt).
    virtual f32 DepthAt(f32 x, f32 y) const;
    // The water level, the water surface height at a point, and its lowest
    // and highest height.
    virtual f32 WaterLevel() const;
    virtual f32 WaterHeightAt(f32 x, f32 y) const;
    virtual void WaterHeightRange(f32* lowest, f32* highest) const;
    // Water transparency is on.
    virtual bool WaterTransparent() const;
    // The control panel record exists and has an interface.
    virtual bool ControlPanelHasInterface() const;
    // The navigation map is open.
    virtual bool NavigationMapOpen() const;
};
// The current lake, as every camera reads it unless given another.
const CameraLake& CurrentCameraLake();

// One row of the follow view's presets: an offset in the followed object's
// axes (metres) and a turn (pitch, roll, heading; radians).
struct CameraPreset {
    Point3F offset;
    Point3F rotation;
};
// 0 third person, 1 first person, 2 holding a fish with the control panel
// shown, 3 holding a fish without it.
extern const CameraPreset kCameraPresets[4];
// The lure view's distance for each "CameraPanDistance" (0..2), metres.
extern const f32 kLureViewDistances[3];

class KovraCamera : public GS3DCamera {
public:
    // View 0.036 x 0.027 at the near distance 0.043456, far 50000, on the
    // viewport (0, 0, width, height).
    KovraCamera(i32 viewportWidth, i32 viewportHeight);

    // Reads the camera timer into the frame step (restarting it) and runs
    // the frame.
    void Update();
    // One frame with the frame step already set: nothing while frozen or
    // while the navigation map is open; else the fight view, else the lure
    // view, else the follow view.
    void RunFrame();

    // Sits at the preset offset from the angler (or the boat); always true.
    bool FollowView();
    // Each returns whether it drove the camera this frame.
    bool FightView();
    bool LureView();
    // Whether the special view ends this frame (the angler or the rod comes
    // into view, the camera is near the boat, or the line is nearly all in);
    // an ending clears the special-view flag and the lure's cast flag.
    bool SpecialViewEnds();
    // The change that moves a value lagging by delta (value - target) toward
    // its target over one frame step, with the stored rate (units per second)
    // carried between frames.
    f32 EaseStep(f32* rate, f32 maxLag, f32 deadZone, f32 maxRate, f32 delta) const;

    // Restarts the camera timer.
    void RestartTimer();

    u8 frozen = 0;
    u8 specialViewActive = 0;

    // Module state, seconds and metres.
    f32 frameStep = 0;
    f32 bearingRate = 0, distanceRate = 0, heightRate = 0, pitchRate = 0, headingRate = 0;
    f32 specialDistance = 0.75f;
    f32 specialHeight = 0.25f;
    f32 orbitOffset = 0;
    bool lureViewFirstFrame = true;
    i32 aboveWaterCounter = 0;  // 0..15
    // The lake the camera reads (not null).
    const CameraLake* lake = &CurrentCameraLake();

private:
    GameTimer timer_{0, GAMETIMER_NO_LIMIT};
};

// The game camera, or null before CreateGameCamera.
extern KovraCamera* gKovraCamera;
// Makes the game camera on the buffer's size (null: an empty viewport)
// unless it exists, and restarts its timer either way; true when it exists.
bool CreateGameCamera(GS3DBuffer* buffer);
// Frees the game camera (tests).
void DestroyGameCameraForTesting();

}  // namespace world
