/*
 * Answers questions about the angler and the cast marker from their global pointers, with 0 or
 * false while there is none.
 */
#include "fishing/shell_answers.h"

#include "fishing/caster.h"
#include "fishing/marker.h"

namespace fishing {

namespace app_fishing_hooks {

i32 CasterActionState() { return gCaster != nullptr ? gCaster->action : 0; }

bool CasterExists() { return gCaster != nullptr; }

i32 CasterGender() { return gCaster != nullptr ? gCaster->gender : 0; }

// The full qualification is needed: the bare name would call this function again without end.
void CreateCaster(i32 gender, i32 view) { ::fishing::CreateCaster(gender, view); }

bool CastMarkerExists() { return gMarker != nullptr; }

}  // namespace app_fishing_hooks

}  // namespace fishing
