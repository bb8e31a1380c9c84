// What the scene objects and passes, the weather and the precipitation ask
// of the lake around them (the current lake, its terrain and water, the 3D
// view and the game camera). The base class is the game's own answer, which
// without a lake is plain (water level 0, flat bottom 10 m below it, clear
// view); each asker is given the view it asks when it is made or run, the
// game's by default, and a test hands in its own.
#pragma once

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

// The lake's answers are in lake.cpp, the camera's in view3d.cpp, the rest
// in lakeview.cpp.
class LakeView {
public:
    virtual ~LakeView() = default;
    // The current water level (height of the surface, metres).
    virtual f32 WaterLevel() const;
    // Terrain height at (x, y), metres: precise reads the grid file's exact
    // height, otherwise the terrain renderer's current square.
    virtual f32 TerrainHeight(f32 x, f32 y, bool precise) const;
    // Water depth at (x, y), metres: the water level less the grid's height
    // there; 0 off the grid and without a lake.
    virtual f32 DepthAt(f32 x, f32 y) const;
    // Makes the terrain of a square of half-side `half` around (x, y) live,
    // with the scenery scattered on it (nothing without a lake).
    virtual void LoadGroundAround(f32 x, f32 y, f32 half) const;
    // Sets the terrain grid's global query switch (whether every block access
    // renews the block's place in the cache); returns its old state.
    virtual bool SetGridQuerySwitch(bool on) const;
    // Objects at least this large (radius, metres) skip the view test; the
    // terrain has no limit of its own.
    virtual f32 TerrainViewTestLimit() const;
    // The lake's fog factor at a distance in metres: 0 clear .. 1 fully fogged.
    virtual f32 FogFactor(f32 distance) const;
    // The water is drawn translucent (the device blends and the setting is on).
    virtual bool WaterTransparent() const;
    // What lies below the water shows through it from above: the water is
    // drawn translucent and its picture has colours that are not opaque.
    virtual bool WaterSeeThrough() const;
    // The water's global animation angle, radians.
    virtual f32 WaterPhase() const;
    // The game camera; false when there is none.
    virtual bool GetCameraFrame(CameraFrame* out) const;
    // The "Rain" detail option for the current kind of rendering.
    virtual bool RainDetailOn() const;
    // Hands the weather's precipitation intensity (0..1) to the lake's
    // precipitation; with adjust the particle count follows at once.
    virtual void SetPrecipitationIntensity(f32 intensity, bool adjust) const;
    // The current visible distance of the view, metres (250 without a lake).
    virtual f32 VisibleDistance() const;
    // The navigation map is up (the water then lies still and on a coarse grid).
    virtual bool NavigationMapUp() const;
    // The lowest and highest height of the water surface, metres (without a
    // lake both the water level).
    virtual void WaterHeightRange(f32* lowest, f32* highest) const;
};

// The game's own lake view.
const LakeView& GameLakeView();

}  // namespace world
