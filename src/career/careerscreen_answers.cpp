// The tournament and career screens' answers to the shell's hooks.
#include <algorithm>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/halloffamescreen.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "screens/fishcaught.h"
#include "screens/frontend.h"

namespace career {

namespace app_career_hooks {

// What the shell asks about the game under way: the circuit's event.
i32 CareerEventIndex() { return std::max(gCircuit.currentEvent, 0); }

void ShowOpenGameForMode(i32 mode) { ::career::ShowOpenGameForMode(mode); }

}  // namespace app_career_hooks

// The program-wide tournament settings live with the tournament; the
// hide-rules flag with the rules screen.
TournamentDefaults CurrentTournamentDefaults() {
    TournamentDefaults d;
    d.format = gSession.tournamentSettings.format;
    d.numberOfDays = gSession.tournamentSettings.days;
    d.species = gSession.tournamentSettings.species;
    d.dayLength = gSession.tournamentSettings.dayLength;
    d.hideRules = gCareerScreens.hideRules;
    return d;
}

void StoreTournamentDefaults(const TournamentDefaults& d) {
    gSession.tournamentSettings.format = d.format;
    gSession.tournamentSettings.days = d.numberOfDays;
    gSession.tournamentSettings.species = d.species;
    gSession.tournamentSettings.dayLength = d.dayLength;
    gCareerScreens.hideRules = d.hideRules;
}

}  // namespace career
