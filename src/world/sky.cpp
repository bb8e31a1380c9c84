// Placeholder until the sky lands: the sun arc is real, the ring draws nothing.
#include "world/sky.h"

namespace world {

Sky* gSky = nullptr;

void SunArc::Init(f32 a, f32 e, f32 start, f32 end) {
    yawHalfRange = a < 0 ? -a : a;
    maxElevation = e;
    startHour = start;
    endHour = end;
    startYaw = yawHalfRange + pi;
    endYaw = pi - yawHalfRange;
}
void SunArc::SetHours(f32 start, f32 end) {
    if (start != 0) startHour = start;
    if (end != 0) endHour = end;
}
Point3F SunArc::GetDirection(f32, f32 length) const { return Point3F{0, 0, length}; }
Point3F SunArc::GetLightDirection(f32 hour) const {
    Point3F d = GetDirection(hour, 1.0f);
    return Point3F{-d.x, -d.y, -d.z};
}

Sky::Sky() { gSky = this; }
Sky::~Sky() {
    if (gSky == this) gSky = nullptr;
}
void Sky::Update() {}
void Sky::LoadMaterials() {}
void Sky::FreeMaterials() {}
Sky* CreateSky() { return gSky ? gSky : new Sky(); }
void DestroySky() { delete gSky; }
void RenderSkyHook(GS3DBuffer*) {}

}  // namespace world
