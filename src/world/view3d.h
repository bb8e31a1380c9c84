// The host around the main 3D buffer: the detail options, the view's set-up
// (light set and camera), the nesting-counted 3D frame, the 2D windows, game
// cursor and frame-rate overlay composed onto it.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "app/gamehooks.h"

class GS3DBuffer;
class GS3DCamera;
class GSBuffer;
class GSPalette;
class LightSet;
struct GSPaletteEntry;

namespace world {

struct DetailOptions {
    u8 waterTrans = 1;
    u8 rain = 1;
    u8 walls = 1;
    i32 waterAnim = 2;     // 0..2
    f32 culling = 0.5f;    // 0..1
    f32 visibleDist = 1.0f;  // 0..1
};
// [0] while rendering in software, [1] in hardware.
extern DetailOptions gDetailOptions[2];
// The record for the current kind of rendering.
DetailOptions& CurrentDetailOptions();
// Both records from the settings file (or to it): record 0 under
// [HardwareOptions], record 1 under [SoftwareOptions] (the names are the
// reverse of the records' use). Booleans and WaterAnim are read clamped, the
// two fractions as "%f" text clamped to 0..1; a missing key gives the default.
void LoadDetailOptions();
void SaveDetailOptions();
// The main 3D buffer's device blends (bit 0 of its acceleration level) and
// the hardware record's WaterTrans is set.
bool IsWaterTransparencyOn();

// The main 3D buffer (the hardware one while hardware rendering is on), or null.
GS3DBuffer* Main3DBuffer();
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
void SetGameCursor(i32 kind, i32 priority);

// ---- what the view host asks of the rest of the game ----------------------------------------

struct ViewHostHooks {
    // Whether the fishing loop, the navigation loop is the current loop.
    bool (*FishingLoopCurrent)() = KV_HOOK_REQUIRED(ViewHostHooks, FishingLoopCurrent);
    bool (*NavigationLoopCurrent)() = KV_HOOK_REQUIRED(ViewHostHooks, NavigationLoopCurrent);
};
extern ViewHostHooks gViewHost;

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

// ---- frame composition ------------------------------------------------------------------

// The nesting depth of the 3D frame (0 outside a frame).
i32 FrameNesting();
// Draws the game cursor's buffer into the frame at the mouse position less
// its hot spot; nothing before a cursor image was drawn.
void DrawGameCursor();
// With the setting "FPS" on: Ctrl+F switches the smoothing (value xor 3),
// the frame rate is drawn into the 64 x 32 overlay and shown.
void DrawFpsOverlay();
// Hands the window buffer's palette to a free window slot (kind 6 or 7) of
// the main buffer's palette bank; with "MonoChromeMenus" on (Ctrl+Shift+M
// toggles it) as greys in the channels of render-flag bits 8-10.
void PrepareWindowPalette(GS3DBuffer* window);
// Hides every visible child of the main window but the 3D window (marking
// it "Render"), flips the device, and shows the marked windows again.
void FlipWithHiddenChildren();
// Shows an interface buffer: the ordinary way outside hardware full screen,
// else split into tiles of the size asked and composed onto the view at the
// next frame (null: nothing).
void DrawInterfaceOn3DView(GSBuffer* buffer, i32 tileWidth = 64, i32 tileHeight = 64);
// Gives a buffer (null: the main 3D buffer) the palette (null: its own)
// with the flags (-1 means 0).
void ApplyPaletteToView(GSBuffer* buffer, const GSPalette* palette, i32 flags);

// The cursor kind last asked for (0 at start) and the cursor image in use
// (-2: none); the cursor priority.
i32 GameCursorKind();
i32 GameCursorImage();
i32 GameCursorPriority();
// The 32 x 32 buffer the cursor image is drawn into (null before the first image).
GS3DBuffer* GameCursorBuffer();

// The frame rate as the overlay shows it: a frame of frameMs (used only
// when 0 < frameMs < 1000) moves the previous rate a tenth of the way
// towards 1000 / frameMs, or all the way when the setting is 2.
f32 SmoothFrameRate(f32 previous, u32 frameMs, i32 setting);
// "%2d.%d": whole frames and tenths.
std::string FrameRateText(f32 fps);
// The overlay's buffer (null before the first draw) and its smoothed rate.
GS3DBuffer* FpsOverlayBuffer();
f32 FpsOverlayRate();

// One palette entry as a monochrome menu shows it: grey (r + g + b) / 3 + 32,
// at most 255, and 0 when that sum is exactly 32, kept in the channels of
// the mask (1 red, 2 green, 4 blue; 0 all three), the others 0.
GSPaletteEntry MonochromeEntry(const GSPaletteEntry& entry, u32 channels);

// The view host's answers to the game shell's world hooks (frames,
// palettes, cursor, interface windows, detail options).

namespace app_world_hooks {
// The view set up with the game camera, on a display mode's change.
void Setup3DView();
void Begin3DFrame(i32 flags);
void ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode);
i32 SetGameCursor(i32 kind, i32 priority);
}  // namespace app_world_hooks
// Frees the camera (the game camera too when the view was seen through it),
// light set, cursor and overlay buffers and forgets every setting read (tests;
// call it before GS3DBufferManager::CleanupAtExit, which would free those
// buffers itself).
void ResetView3DForTesting();

}  // namespace world
