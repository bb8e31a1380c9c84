// Wires the tournament and career screens into the shell's hooks and into
// the flow's own openers.
#include "app/gamehooks.h"
#include "app/screens.h"
#include "career/careerscreens.h"
#include "career/halloffamescreen.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"

namespace career {

namespace {

void InstallScreenOpeners(CareerScreenHooks& h) {
    h.ShowAwards = ShowAwards;
    h.ShowCareerStandingsScreen = [] {
        ShowInterface("CareerStandings.gsi", CareerStandingsHandler, InitCareerStandings, nullptr);
    };
    h.ShowCareerQualifiers = ShowCareerQualifiers;
    h.ShowTournamentStatus = ShowTournamentStatus;
    h.ShowStandings = ShowStandings;
}

}  // namespace

void InstallCareerScreenHooks() {
    InstallScreenOpeners(gCareerScreenHooks);
    gCareerHooks.ShowStandings = ShowStandings;
    gCareerHooks.ShowCareerStandings = [](i32 flag) { ShowCareerStandings(flag != 0); };
    gCareerHooks.ShowHallOfFame = ShowHallOfFame;
    gCareerHooks.CloseHallOfFame = CloseHallOfFame;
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
        gHideRules = d.hideRules;
    };
    gCareerHooks.TournamentSettings = [] {
        TournamentDefaults d;
        d.format = gTournamentSettings.format;
        d.numberOfDays = gTournamentSettings.days;
        d.species = gTournamentSettings.species;
        d.dayLength = gTournamentSettings.dayLength;
        d.hideRules = gHideRules;
        return d;
    };
}

void ResetCareerScreenStateForTesting() {
    ResetCareerScreensForTesting();
    ResetTextAreaEventsForTesting();
    ClearControlTexts();
    gTournamentOptions = TournamentOptionsState{};
    gTournamentOptionsContext = kSinglePlayerContext;
    gHideRules = false;
    gCareerOptions = CareerOptionsState{};
    gHallOfFameView = HallOfFameView{};
    gSaveScreenHooks = SaveScreenHooks{};
}

}  // namespace career
