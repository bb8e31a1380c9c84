// The sky ring around the camera (textured panels on the water level with a
// skirt below) and the sun arc that gives the sun's direction by the hour.
#pragma once

#include <string>

#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DBuffer;
struct GFXBitmap;
struct ResourceObject;
namespace VX {
class MaterialList;
}

namespace world {

struct SunArc {
    f32 yawHalfRange = 0;  // radians, |a|
    f32 maxElevation = 0;  // radians
    f32 pi = 3.14159265f;
    f32 startHour = 0, endHour = 0;
    f32 startYaw = 0, endYaw = 0;

    void Init(f32 a, f32 e, f32 start, f32 end);
    // A non-zero hour replaces the start or end hour.
    void SetHours(f32 start, f32 end);
    // The sun at the hour, as a vector of the given length: elevation
    // sin(f pi) e and yaw from startYaw to endYaw, f the share of the hours
    // gone (outside 0..1 before the start or after the end hour, the sun then
    // below the horizon). Equal hours give the start direction.
    Point3F GetDirection(f32 hour, f32 length) const;
    // The direction in which sunlight travels: -GetDirection(hour, 1).
    Point3F GetLightDirection(f32 hour) const;
};

// The ring's size in metres: radius R (the fog start less 15.24, at least
// 30.48), the panels' bottom H and top T above the water level (T three
// times higher when the sky is fully fogged). panels must be above 0.
struct SkyRingSize {
    f32 radius;
    f32 bottom;
    f32 top;
};
SkyRingSize ComputeSkyRingSize(f32 fogStart, i32 panels, bool fullyFogged);

// "??Sky.qmt": "SSFW"[season] then "SCR"[sky class]; season 0..3 and sky
// class 0..2, others clamped into those ranges.
std::string SkyMaterialListName(i32 season, i32 skyClass);

// Grows a 127-row bitmap to 128 rows, its last row repeated (one detail
// level afterwards); false, with the bitmap unchanged, for a null bitmap,
// any other height, or when memory runs out.
bool ExtendSkyBitmap(GFXBitmap* bitmap);

// Whether slice `slice` of `count` (spanning -slice x 2pi/count to
// -(slice + 1) x 2pi/count) is drawn for a camera heading (radians) and a
// view half-width (radians): some part of it within halfWidth of the
// direction heading + pi/2 (its centre within halfWidth + half a slice).
bool SkySliceVisible(i32 slice, i32 count, f32 heading, f32 halfWidth);
// The half-width (radians, at most pi) of the arc of the ring a camera sees:
// 1.1 x the angle of its horizontal half extent, measured at its lower or
// upper edge when it is tilted (forwardZ the z of its unit forward vector).
f32 SkyViewHalfWidth(f32 halfExtentRight, f32 halfExtentUp, f32 forwardZ);

class Sky : public Object {
public:
    explicit Sky(const LakeView& lakeView = GameLakeView());
    ~Sky() override;
    void Update() override;  // reloads the materials on a season or weather change
    // Draws the ring around the camera; nothing without materials, camera,
    // surface or batch.
    void Render(GS3DBuffer* buffer) override;
    // Releases the old list, then locks the list of the current season and
    // sky class (spring and clear without a weather) and loads its textures,
    // 127-row ones grown to 128. A list that cannot be had leaves none.
    void LoadMaterials();
    void FreeMaterials();
    // The locked list, or null.
    VX::MaterialList* Materials() const;

    ResourceObject* materialList = nullptr;  // locked entry; null when none
};

extern Sky* gSky;
// Makes the sky when there is none (flag kNoDraw, in WetSceneryList; it asks
// lakeView), then (re)loads its materials; the sky.
Sky* CreateSky(const LakeView& lakeView = GameLakeView());
void DestroySky();
// Draws the sky ring into the buffer (the scene's sky step); nothing without a sky.
void RenderSkyHook(GS3DBuffer* buffer);

}  // namespace world
