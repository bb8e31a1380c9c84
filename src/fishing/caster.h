// The angler: poses from the motion file, the cast, reeling and holding
// the fish.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

class Caster : public world::Object {
public:
    Caster();

    // The rod base (the rod's position) and the aim point from the current
    // rod shape's nodes; false without a rod shape.
    bool GetRodPoints(Point3F* rodBase, Point3F* aimPoint);
    // Where a landed fish is held.
    Point3F GetFishHeadPoint();

    i32 action = 0;     // 0 idle, 3 cast, 7 reeling, 10 gesture cast, 12 hold the fish
    i32 castType = 0;   // 0..6
};

// The one angler (none while not fishing).
inline Caster* gCaster = nullptr;

bool CreateCaster(i32 gender, i32 view);
void DestroyCaster(bool freeMotion);
void SetCastType(i32 type);
void SetCasterAction(i32 action);
// 2 while holding the fish, else the angler's view (0 boat, 1 angler).
i32 GetCameraView();

}  // namespace fishing
