// Steps the lure's flight and water code share (not for other users).
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"

namespace fishing {

class Lure;

// Heading from the rod tip out to the point; false (heading untouched) when
// the point is at the tip or there is no rod.
bool HeadingFromTip(const Point3F& at, f32* heading);
// Speed, horizontal speed, sink speed and forward speed from the velocity.
void UpdateLureSpeeds(Lure* lure);
// The end of every update: a lure that moved gets its transform, its
// attachment placed and its previous position and water height.
void FinishLureUpdate(Lure* lure);
// The update of a lure that is not flying.
void UpdateLureResting(Lure* lure);

// The sink rate (m/s), dive factor, target depth and greatest dive depth (m)
// of the lure's model, rig, size, line and trailer.
struct LureWaterParams {
    f32 sinkRate;
    f32 diveFactor;
    f32 targetDepth;
    f32 maxDive;
};
LureWaterParams ChooseLureWaterParams(const Lure& lure, i32 lineTest);

}  // namespace fishing
