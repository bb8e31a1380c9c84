// Wires the tournament and career screens into the shell's hooks and into
// the flow's own openers.
#include "app/gamehooks.h"
#include "app/screens.h"
#include "career/careerscreens.h"
#include "career/halloffamescreen.h"
#include "career/savegamescreens.h"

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
}

void ResetCareerScreenStateForTesting() {
    ResetCareerScreensForTesting();
    ClearControlTexts();
    gTournamentOptions = TournamentOptionsState{};
    gTournamentOptionsContext = kSinglePlayerContext;
    gHideRules = false;
    gCareerOptions = CareerOptionsState{};
    gHallOfFameView = HallOfFameView{};
    gSaveScreenHooks = SaveScreenHooks{};
}

}  // namespace career
