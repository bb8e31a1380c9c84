// Wires the tournament and career screens into the shell's hooks and into
// the flow's own openers.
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

// Continue on a standings view opened on request goes back to the game
// screen it was opened from. The lake conditions never record themselves as
// the screen to go back to, so they have no way back here.
void ReturnToMarkedScreen(i32 marker) {
    switch (marker) {
        case kMarkLakeMap: gScreenHooks.OpenTopoPhoto(-1); break;  // the map keeps its own way back
        case kMarkNavMap: gScreenHooks.OpenNavMap(); break;
        case kMarkFishing: gFishingHooks.StartFishing(nullptr, 0); break;
        case kMarkRules: ShowTournamentRules(); break;
        case kMarkLaunch: ShowLaunchWeighIn(); break;
        default: break;
    }
}

void InstallScreenOpeners(CareerScreenHooks& h) {
    h.ShowAwards = ShowAwards;
    h.ShowCareerStandingsScreen = [] {
        ShowInterface("CareerStandings.gsi", CareerStandingsHandler, InitCareerStandings, nullptr);
    };
    h.ShowCareerQualifiers = ShowCareerQualifiers;
    h.ShowTournamentStatus = ShowTournamentStatus;
    h.ShowStandings = ShowStandings;
    h.ReturnToScreen = ReturnToMarkedScreen;
}

// What the shell asks about the game under way: the tournament's day and the
// circuit's event (its kind is answered with the network game's).
void InstallGameState() {
    gCareerHooks.TournamentDay = [] { return static_cast<i32>(gTournament.day); };
    gCareerHooks.CareerEventIndex = [] { return std::max(gCircuit.currentEvent, 0); };
}

}  // namespace

void InstallCareerScreenHooks() {
    InstallScreenOpeners(gCareerScreenHooks);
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
