// The fishing line between the rod tip and the lure, drawn as 3D lines.
#pragma once

#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

class FishingLine : public world::Object {
public:
    FishingLine();
};

// The one line (none while not fishing).
inline FishingLine* gFishingLine = nullptr;

void CreateFishingLine();
void DestroyFishingLine();

}  // namespace fishing
