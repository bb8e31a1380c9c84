// See frontwiring_install.h.
#include "career/frontwiring_install.h"

#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "screens/frontend.h"

namespace career {

// Fills the front end's and lake screens' hook tables with career functions. The lambdas capture
// nothing and read the player and settings globals when called, not when installed, so a repeated
// install just assigns the same entries again.
void InstallFrontWiring() {
    gFrontEndHooks.ShowCareerOptions = ShowCareerOptions;
    gFrontEndHooks.ShowOpenGame = [](i32 mode) { return ShowOpenGameForMode(mode) ? 1 : 0; };
    gFrontEndHooks.ClearUnsavedWaypoints = [] { gPlayer.waypoints.changed = 0; };

    gLakeScreenHooks.OpenTournamentOptions = ShowTournamentOptions;
    gLakeScreenHooks.ShowTournamentRules = ShowTournamentRules;
    // A group outside 0..6 leaves the earlier species in place.
    gLakeScreenHooks.SetTournamentSpecies = [](i32 group) {
        if (group >= 0 && group <= 6) gTournamentSettings.species = group;
    };
}

}  // namespace career
