// Stand-ins until the angler lands.
#include "fishing/caster.h"

namespace fishing {
// Gives fixed answers to the caster calls: no rod points, no caster created, camera view 0, fish
// head at the object's position.
Caster::Caster() : world::Object(nullptr) {}
bool Caster::GetRodPoints(Point3F*, Point3F*) { return false; }
Point3F Caster::GetFishHeadPoint() { return position; }
bool CreateCaster(i32, i32) { return false; }
void DestroyCaster(bool) {}
void SetCastType(i32) {}
void SetCasterAction(i32) {}
i32 GetCameraView() { return 0; }
}  // namespace fishing
