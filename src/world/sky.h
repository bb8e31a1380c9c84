// The sky ring around the camera (textured panels on the water level with a
// skirt below) and the sun arc that gives the sun's direction by the hour.
#pragma once

#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DBuffer;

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
    // The sun at the hour, as a vector of the given length.
    Point3F GetDirection(f32 hour, f32 length) const;
    // The direction in which sunlight travels: -GetDirection(hour, 1).
    Point3F GetLightDirection(f32 hour) const;
};

class Sky : public Object {
public:
    Sky();
    ~Sky() override;
    void Update() override;  // reloads the materials on a season or weather change
    void LoadMaterials();
    void FreeMaterials();
};

extern Sky* gSky;
Sky* CreateSky();
void DestroySky();
// Draws the sky ring into the buffer (the scene's sky step); nothing without a sky.
void RenderSkyHook(GS3DBuffer* buffer);

}  // namespace world
