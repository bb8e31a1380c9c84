// See frontend_answers.h.
#include "career/frontend_answers.h"

#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "screens/frontend.h"

namespace career {

namespace front_end_hooks {

// Turns the bool result into the 1 or 0 that the front end's i32 entry returns.
i32 ShowOpenGame(i32 mode) { return ShowOpenGameForMode(mode) ? 1 : 0; }

void ClearUnsavedWaypoints() { gPlayer.waypoints.changed = 0; }

}  // namespace front_end_hooks

namespace lake_screen_hooks {

void SetTournamentSpecies(i32 group) {
    // A group outside 0..6, such as the circuit's random setting 7, is ignored and the species
    // chosen before stays.
    if (group >= 0 && group <= 6) gSession.tournamentSettings.species = group;
}

}  // namespace lake_screen_hooks

}  // namespace career
