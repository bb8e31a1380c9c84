// What the scene passes, the weather and the precipitation ask of the lake
// around them (the current lake, its terrain and water, the 3D view host and
// the game camera): one struct of function pointers with plain defaults (no
// lake: water level 0, flat bottom 10 m below it, clear view). The lake's own
// code installs its answers when it is entered; tests install fakes.
#pragma once

#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"

namespace world {

// The game camera's frame, as the precipitation and the draw pass use it.
struct CameraFrame {
    Point3F position;  // metres, z up
    Point3F forward;   // unit view direction
    Point3F up;        // unit up axis of the view (U)
    Point3F right;     // unit right axis of the view (X)
    f32 heading;       // radians, the rotation about z
    // Half the view window's height and width per metre of distance.
    f32 halfExtentUp;
    f32 halfExtentRight;
};

struct LakeViewHooks;
extern LakeViewHooks gLakeView;

struct LakeViewHooks {
    // The current water level (height of the surface, metres).
    f32 (*WaterLevel)() = KV_HOOK_REQUIRED(LakeViewHooks, WaterLevel);
    // Terrain height at (x, y), metres: precise reads the grid file's exact
    // height, otherwise the terrain renderer's current square.
    f32 (*TerrainHeight)(f32 x, f32 y, bool precise) = KV_HOOK_REQUIRED(LakeViewHooks, TerrainHeight,
                                                                        [](f32, f32, bool) { return -10.0f; });
    // Sets the terrain grid's global query switch; returns its old state.
    bool (*SetGridQuerySwitch)(bool on) = KV_HOOK_REQUIRED(LakeViewHooks, SetGridQuerySwitch);
    // Objects at least this large (radius, metres) skip the view test.
    f32 (*TerrainViewTestLimit)() = [] { return 1.0e6f; };
    // The lake's fog factor at a distance in metres: 0 clear .. 1 fully fogged.
    f32 (*FogFactor)(f32 distance) = KV_HOOK_REQUIRED(LakeViewHooks, FogFactor);
    // The water is drawn translucent (the device blends and the setting is on).
    bool (*WaterTransparent)() = KV_HOOK_REQUIRED(LakeViewHooks, WaterTransparent);
    // The water's global animation angle, radians.
    f32 (*WaterPhase)() = KV_HOOK_REQUIRED(LakeViewHooks, WaterPhase);
    // The game camera; false when there is none.
    bool (*GetCameraFrame)(CameraFrame* out) = KV_HOOK_REQUIRED(LakeViewHooks, GetCameraFrame);
    // The "Rain" detail option for the current kind of rendering.
    bool (*RainDetailOn)() = KV_HOOK_REQUIRED(LakeViewHooks, RainDetailOn, [] { return true; });
    // Hands the weather's precipitation intensity (0..1) to the lake's
    // precipitation; with adjust the particle count follows at once.
    void (*SetPrecipitationIntensity)(f32 intensity, bool adjust) = KV_HOOK_REQUIRED(LakeViewHooks,
                                                                                     SetPrecipitationIntensity);
    // The current visible distance of the view, metres (250 before the lake sets it).
    f32 (*VisibleDistance)() = KV_HOOK_REQUIRED(LakeViewHooks, VisibleDistance, [] { return 250.0f; });
    // The navigation map is up (the water then lies still and on a coarse grid).
    bool (*NavigationMapUp)() = KV_HOOK_REQUIRED(LakeViewHooks, NavigationMapUp);
    // The lowest and highest height of the water surface, metres (default both the water level).
    void (*WaterHeightRange)(f32* lowest, f32* highest) = KV_HOOK_REQUIRED(LakeViewHooks, WaterHeightRange,
                                                                           [](f32* lowest, f32* highest) {
                                                                               *lowest = *highest =
                                                                                   gLakeView.WaterLevel();
                                                                           });
};

extern LakeViewHooks gLakeView;

}  // namespace world
