/*
 * Decides which screen follows when the player presses Continue on a tournament or career screen,
 * and opens it through gCareerScreens.Game(). The steering state is shared in gCareerScreens: the
 * return marker, the player's last stored place, the career-flow flag and the once-only
 * hall-of-fame flag. A career goes round from TournamentStatusContinue to ShowCareerStandings,
 * then through CareerStandingsContinue to the next event, the qualifiers or the main menu, with
 * StartNextCareerEvent leading back to the lake conditions.
 */
#include "career/careerscreen_flow.h"

#include "app/gamehooks.h"
#include "applib/gstext.h"
#include "applib/sessionfacts.h"
#include "base/damage.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/halloffame.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/tournament.h"
#include "screens/lakeselect_screen.h"

namespace career {

CareerScreenState gCareerScreens;

namespace {

bool Network() { return gSession.network.inProgress; }
bool InCareer() { return gSession.GameMode() == 2; }

}  // namespace

// Codes 6 to 9 move only the marker: after 3 and then 9, the marker is 9 and a saved game still
// resumes on 3.
void SetCurrentScreen(i32 code) {
    gCareerScreens.returnMarker = code;
    if (code >= kMarkLakeConditions && code <= kMarkStandings) gSavedGame.resumeScreen = code;
}

// Gives kFieldSize when no row is human, so the result needs a range check before it is used as an
// index.
i32 FindPlayerPlace() {
    i32 place = 0;
    while (place < static_cast<i32>(kFieldSize) && !gTournament.competitors[place].IsHuman()) ++place;
    return place;
}

std::string HallHometown() { return std::string(gPlayer.city) + " " + gPlayer.state; }

i32 StatusTextGroup(bool over, bool career, i32 eventIndex) {
    if (!over) return 1;
    if (!career) return 2;
    return eventIndex < 3 ? 3 : 4;
}

void TournamentStatusContinue() {
    // A three-day tournament is over once the day counter stands at 4.
    const bool over = gTournament.facts->day > static_cast<u32>(gSession.tournamentSettings.days);
    if (!over) {
        // In a network game only the host advances the day; each machine then reports ready below.
        if (!Network() || gSession.network.host) gCareerScreens.Game().NextTournamentDay();
        if (!Network())
            gCareerScreens.Game().OpenLakeConditions(kSinglePlayerContext);
        else
            gLakeScreenHooks.MarkPlayerReady();
        return;
    }
    gTournament.atHole = 0;
    gCareerScreens.eliminationNoticeShown = false;
    if (InCareer()) {
        ShowCareerStandings(true);
        return;
    }
    if (Network()) {
        const bool toMultiPlayer = gCareerScreens.Game().AskNetworkNext();
        gTournament.facts->day = 0;
        if (toMultiPlayer) {
            gAppNetHooks.OpenMultiPlayerScreen();
            gAppNetHooks.LeaveNetworkGame(true);
        } else {
            gCareerScreens.Game().OpenMainMenu();
        }
        return;
    }
    // A single-player tournament offers its result to the hall of fame once,
    // however often Continue is pressed, and goes on to the main menu
    // whether or not the result placed.
    if (!gCareerScreens.hallOfFameOffered) {
        gCareerScreens.hallOfFameOffered = true;
        const i32 slot = gTournament.LocalSlot();
        const Competitor& me = gTournament.competitors[slot >= 0 ? slot : 0];
        const PlayerFacts& player = *gPlayer.facts;
        gHallOfFame.AddEntry(player.name, HallHometown().c_str(), true, gSession.tournamentSettings.species,
                             static_cast<i32>(player.skillLevel), static_cast<i32>(me.totalWeight), me.biggestWeight,
                             0);
    }
    gTournament.facts->day = 0;
    gCareerScreens.Game().OpenMainMenu();
}

void ShowCareerStandings(bool flow) {
    gCareerScreens.careerFlow = flow;
    // Read before it is overwritten below: DecideCareerStep is given the place stored earlier and
    // the place after this sort.
    const i32 before = gCareerScreens.playerPlace;
    // The overall order; sorting again later changes nothing.
    gTournament.SortOverall();
    const i32 after = FindPlayerPlace();
    const CareerDecision d = DecideCareerStep(gCircuit.currentEvent, before, after, flow,
                                              static_cast<i32>(gTournament.facts->day), &gCareerScreens.awards);
    // Returning here keeps the old playerPlace, so the next call passes the same earlier place
    // again. Kind 3 is shown only after the new place is stored.
    if (d.step == CareerStep::kAward && d.awardKind != 3) {
        gCareerScreens.Game().ShowAwards(d.awardKind);
        return;
    }
    gCareerScreens.playerPlace = after;
    if (d.step == CareerStep::kAward) {
        gCareerScreens.Game().ShowAwards(3);
        return;
    }
    // Outside the flow the marker is left alone, since CareerStandingsContinue needs it to find
    // the screen to go back to.
    if (flow) gCareerScreens.returnMarker = kMarkCareerStandings;
    gCareerScreens.Game().ShowCareerStandingsScreen();
}

bool LoadNpcNames() {
    if (GetText(kNpcNamesFirstId) != nullptr) return true;
    // The table is packed with the tournament screens, which not every way
    // into a tournament passes (an online host goes from the lobby to the
    // conditions): its volume is opened here, whoever asks.
    OpenVolume(kNpcNamesVolume, 0);
    const char* what = nullptr;
    if (LoadText(kNpcNamesFirstId, kNpcNamesFile, 0) == nullptr)
        what = "the computer anglers' names cannot be read";
    else if (FindTextGroup(kNpcNamesFirstId, kNpcGroupMarker, kNpcMaleGroup) == 0 ||
             FindTextGroup(kNpcNamesFirstId, kNpcGroupMarker, kNpcFemaleGroup) == 0)
        what = "the computer anglers' names lack a group of men or of women";
    if (what == nullptr) return true;
    const char* volume = FindFile(kNpcNamesVolume);
    ReportDamagedData(volume != nullptr ? volume : kNpcNamesVolume, kNpcNamesFile, what);
    return false;
}

void StartNextCareerEvent() {
    gCareerScreens.Game().BeforeNextEvent();
    LoadNpcNames();  // the first event sets the field up from it
    gCircuit.StartNextEvent();
    // Both hall-of-fame offers test this flag; left set, it would block the offer at the end of
    // the coming event.
    gCareerScreens.hallOfFameOffered = false;
    gCareerScreens.Game().AfterNextEvent();
    gCareerScreens.Game().OpenLakeConditions(kCareerEventContext);
}

void CareerStandingsContinue() {
    if (!gCareerScreens.careerFlow) {
        // Marker 5 goes to the standings, 9 to the status screen, and 1 to 4, 7 and 8 to
        // ReturnToScreen; 6 or an out-of-range value opens nothing.
        const i32 m = gCareerScreens.returnMarker;
        if (m == kMarkStandings)
            gCareerScreens.Game().ShowStandings(false);
        else if (m == kMarkStatus)
            gCareerScreens.Game().ShowTournamentStatus();
        else if (m >= kMarkLakeConditions && m <= kMarkLaunch && m != kMarkCareerStandings)
            gCareerScreens.Game().ReturnToScreen(m);
        return;
    }
    // Events 0 to 2 lead straight to the next one, 3 goes through the qualifiers, and from 4 on
    // the career is over.
    const i32 event = gCircuit.currentEvent;
    if (event < 3) {
        StartNextCareerEvent();
    } else if (event == 3) {
        gCareerScreens.Game().ShowCareerQualifiers();
    } else {
        // The end of the circuit: its result offered to the hall of fame once.
        if (!gCareerScreens.hallOfFameOffered) {
            gCareerScreens.hallOfFameOffered = true;
            const Competitor& me =
                gTournament
                    .competitors[gCareerScreens.playerPlace < static_cast<i32>(kFieldSize) ? gCareerScreens.playerPlace
                                                                                           : 0];
            const PlayerFacts& player = *gPlayer.facts;
            gHallOfFame.AddEntry(player.name, HallHometown().c_str(), false, static_cast<i32>(gCircuit.speciesSetting),
                                 static_cast<i32>(player.skillLevel), static_cast<i32>(me.points), me.winnings, 0);
        }
        gCareerScreens.Game().OpenMainMenu();
    }
}

i32 QualifierTextGroup(i32 place) { return place < 5 ? 1 : 2; }

// Places count from 0, so 0 to 4, the first five, go on. QualifierTextGroup uses the same limit
// for its text, so the two must change together.
void QualifiersContinue() {
    if (gCareerScreens.playerPlace < 5 && gCircuit.currentEvent < 5)
        StartNextCareerEvent();
    else
        gCareerScreens.Game().OpenMainMenu();
}

// Only the catch figures are cleared; points and winnings stay, and CareerStandingsContinue offers
// those to the hall of fame at the end.
void QualifiersClosed() {
    for (Competitor& c : gTournament.competitors) {
        c.fishWeighed = 0;
        c.biggestSpecies = 0;
        c.biggestWeight = 0;
        c.totalWeight = 0;
    }
}

void AwardsClosed(i32 kind) {
    if (kind != 3) gCareerScreens.awards = CareerAwardFlags{};
}

// Replaces the whole object, so settings such as hideRules and the options copies return to their
// defaults too.
void CareerScreenState::Reset(CareerScreenGame& game) {
    *this = CareerScreenState{game};
    ClearControlTexts();
}

}  // namespace career
