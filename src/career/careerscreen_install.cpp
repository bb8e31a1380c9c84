// Wires the tournament and career screens into the shell's hooks.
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

namespace {

// What the shell asks about the game under way: the tournament's day and the
// circuit's event (its kind is answered with the network game's).
void InstallGameState() {
    gCareerHooks.TournamentDay = [] { return static_cast<i32>(gTournament.day); };
    gCareerHooks.CareerEventIndex = [] { return std::max(gCircuit.currentEvent, 0); };
}

}  // namespace

void InstallCareerScreenHooks() {
    InstallGameState();
    gCareerHooks.ShowStandings = ShowStandings;
    gCareerHooks.ShowCareerStandings = [](i32 flag) { ShowCareerStandings(flag != 0); };
    gCareerHooks.ShowHallOfFame = ShowHallOfFame;
    gCareerHooks.CloseHallOfFame = CloseHallOfFame;
    // An eliminated player may only release a fish.
    screens::gFishCaughtEnv.PlayerEliminated = [] { return StandingsPlayerEliminated(); };
    gCareerHooks.ShowSaveGame = ShowSaveGame;
    gCareerHooks.ShowOpenGameForMode = [](i32 mode) { ShowOpenGameForMode(mode); };
    gCareerHooks.ShowOpenGame = ShowOpenGame;
    gCareerHooks.StandingsFinal = StandingsShowFinal;
    // The program-wide tournament settings live with the tournament; the
    // hide-rules flag with the rules screen.
    gCareerHooks.StoreTournamentDefaults = [](const TournamentDefaults& d) {
        gTournamentSettings.format = d.format;
        gTournamentSettings.days = d.numberOfDays;
        gTournamentSettings.species = d.species;
        gTournamentSettings.dayLength = d.dayLength;
        gCareerScreens.hideRules = d.hideRules;
    };
    gCareerHooks.TournamentSettings = [] {
        TournamentDefaults d;
        d.format = gTournamentSettings.format;
        d.numberOfDays = gTournamentSettings.days;
        d.species = gTournamentSettings.species;
        d.dayLength = gTournamentSettings.dayLength;
        d.hideRules = gCareerScreens.hideRules;
        return d;
    };
}

}  // namespace career
