// The front end's and the lake screens' entries that reach the career
// screens, the player record and the tournament.
#pragma once

#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

namespace career {

namespace front_end_hooks {
i32 ShowOpenGame(i32 mode);
void ClearUnsavedWaypoints();
}  // namespace front_end_hooks
namespace lake_screen_hooks {
void SetTournamentSpecies(i32 group);
}  // namespace lake_screen_hooks

}  // namespace career
