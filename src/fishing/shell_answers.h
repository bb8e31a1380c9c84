// Fishing's answers to the shell's fishing hooks: the angler's action,
// existence and gender, the angler made, and the cast marker.
#pragma once

#include "platform/basetypes.h"

namespace fishing {

namespace app_fishing_hooks {
i32 CasterActionState();
bool CasterExists();
i32 CasterGender();
void CreateCaster(i32 gender, i32 view);
bool CastMarkerExists();
}  // namespace app_fishing_hooks

}  // namespace fishing
