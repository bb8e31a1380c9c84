// The host around the main 3D buffer (world/mainbuffer.h): the view's set-up
// (light set and camera), the nesting-counted 3D frame and its queued 3D
// lines, and the view's palette. The frame composes onto itself the 2D
// windows (world/viewwindows.h), the game cursor (world/gamecursor.h) and the
// frame-rate overlay (world/fpsoverlay.h).
#pragma once

#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "app/gamehooks.h"

class GS3DBuffer;
class GS3DCamera;
class GSBuffer;
class GSPalette;
class LightSet;

namespace world {

// The scene light set and the view camera, created by Setup3DView; null before.
LightSet* SceneLightSet();
GS3DCamera* ViewCamera();

class ViewCameraMaker;
// The game camera's maker (kovracamera.cpp): CreateGameCamera, then the
// camera (null when it cannot be made).
ViewCameraMaker& GameCameraMaker();
// Sets the view up on the main 3D buffer: the light set, and the view camera,
// which the maker makes the first time a buffer is found (a camera made stays,
// whoever is handed in later), on the buffer's viewport.
void Setup3DView(ViewCameraMaker& maker = GameCameraMaker());
void Begin3DFrame(bool force);
void End3DFrame();

// ---- what the view host asks of the rest of the game ----------------------------------------

struct ViewHostHooks {
    // Whether the fishing loop, the navigation loop is the current loop.
    bool (*FishingLoopCurrent)() = KV_HOOK_REQUIRED(ViewHostHooks, FishingLoopCurrent);
    bool (*NavigationLoopCurrent)() = KV_HOOK_REQUIRED(ViewHostHooks, NavigationLoopCurrent);
};
extern ViewHostHooks gViewHostHooks;

// ---- view camera ------------------------------------------------------------------------

// Makes the view camera the first time Setup3DView finds a buffer: the game
// camera's maker (GameCameraMaker, kovracamera.cpp) unless the caller hands
// in another (the plain camera's, or a test's own).
class ViewCameraMaker {
public:
    // The camera for the buffer (not null), kept alive by the maker while the
    // view uses it; null when it cannot make one (the view then has none).
    virtual GS3DCamera* MakeCamera(GS3DBuffer* buffer) = 0;

protected:
    ~ViewCameraMaker() = default;
};
// A plain perspective camera on the buffer's size, owned by the view host
// (ResetView3DForTesting frees it).
ViewCameraMaker& PlainCameraMaker();

// Places the view camera (nothing before Setup3DView made it): position in
// metres, heading about z and pitch about x in radians.
void SetViewCameraPose(const Point3F& position, f32 heading, f32 pitch);

// ---- 3D lines of the frame ---------------------------------------------------------------

// Queues one group of 3D line segments, drawn when the outermost frame ends:
// pointCount world points (copied), segmentCount pairs of indices into them
// and a palette colour. A pair naming a point outside the group is dropped.
void Queue3DLines(const Point3F* points, i32 pointCount, const i32* pairs, i32 segmentCount, u32 colour);
// Groups queued and not yet drawn.
i32 Queued3DLineGroups();

// ---- the frame and its palette ------------------------------------------------------------------

// The nesting depth of the 3D frame (0 outside a frame).
i32 FrameNesting();
// Gives a buffer (null: the main 3D buffer) the palette (null: its own)
// with the flags (-1 means 0).
void ApplyPaletteToView(GSBuffer* buffer, const GSPalette* palette, i32 flags);

// Frees the camera (the game camera too when the view was seen through it),
// light set, cursor and overlay buffers and forgets every setting read, the
// detail options included (tests; call it before
// GS3DBufferManager::CleanupAtExit, which would free those buffers itself).
void ResetView3DForTesting();

}  // namespace world
