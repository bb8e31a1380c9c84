// The way on between the tournament and career screens: the Continue buttons
// of the status, career standings and qualifiers screens, the career's next
// step with its awards, and the hall-of-fame offers at the end of a
// tournament or a career. The screens call these; what they open of other
// owners goes through CareerScreenGame.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "career/careerscreen_text.h"
#include "career/halloffamescreen.h"
#include "career/lowerscreens.h"
#include "career/tournament.h"
#include "platform/basetypes.h"

namespace career {

// Return markers of the game screens.
enum ReturnMarker : i32 {
    kMarkLakeConditions = 1,
    kMarkLakeMap = 2,
    kMarkNavMap = 3,
    kMarkFishing = 4,
    kMarkStandings = 5,
    kMarkCareerStandings = 6,
    kMarkRules = 7,
    kMarkLaunch = 8,
    kMarkStatus = 9,
};

// Contexts of the lake-conditions screen.
inline constexpr i32 kSinglePlayerContext = 4000;
inline constexpr i32 kCareerEventContext = 1003;

// What the flow opens of other screens and asks of the lake. Each method is
// the game's own answer; a test derives its stand-in and starts the screens'
// state with it (CareerScreenState::Reset), or makes the game's answers over a
// stand-in for the screens beneath them.
class CareerScreenGame {
public:
    // The game's answers over the screens beneath them (a test's stand-in for those).
    explicit CareerScreenGame(const LowerScreens& below = GameLowerScreens()) : below_(&below) {}

    virtual void OpenLakeConditions(i32 context);
    // Goes back to the screen the marker names (1..4, 7, 8; 5, 6 and 9 are
    // this layer's own); the lake conditions with the context they were
    // last opened with.
    virtual void ReturnToScreen(i32 marker);
    virtual void ShowAwards(i32 kind);
    virtual void ShowCareerStandingsScreen();
    virtual void ShowCareerQualifiers();
    virtual void ShowTournamentStatus();
    virtual void ShowStandings(bool endOfDay);
    // Offers the trip to the weigh-in; true when the player takes it.
    virtual bool OfferTravelToWeighIn();
    // Around the circuit's step to its next event: the lake-view pop-up and
    // one refresh before, the lake-view hotspot armed and the control panel
    // closed after.
    virtual void BeforeNextEvent();
    virtual void AfterNextEvent();
    // Network end of a tournament: the question (true: to the multiplayer
    // screen).
    virtual bool AskNetworkNext();
    // The lake-selection screen (4000 single player, 3000 network), the
    // single-player screen and the main menu.
    virtual void OpenLakeSelect(i32 context);
    virtual void OpenSinglePlayerScreen();
    virtual void OpenMainMenu();
    // Sets the lake clock running.
    virtual void StartLakeClock();
    // The lake's steps into the next tournament day: the calendar a day on,
    // the boat back to its start (not on the final Holes day), the lake
    // entered again, the water clarity kept within a step, the tournament's
    // day clock advanced and the control panel closed.
    virtual void NextTournamentDay();
    // Plays an award movie (its path) in the movie frame and waits for its end.
    virtual void PlayAwardMovie(const char* path);
    // A saved game read back goes on at its resume screen (1 lake
    // conditions, 2 photo map, 3 navigation, 4 fishing view, 5 standings,
    // whose Continue then leads on as after a weigh-in), the control panel
    // closed.
    virtual void Resume(i32 screen);

    virtual ~CareerScreenGame() = default;

private:
    const LowerScreens* below_;
};
// The game's own answers.
CareerScreenGame& GameCareerScreens();

// The standings screen's view and the weigh-in's notices for it.
struct StandingsState {
    bool endOfDay = false;
    bool finalFlag = false;
    bool finalRequested = false;
    i32 cut = static_cast<i32>(kFieldSize);
    // The rows shown by the last view (all on the first day's).
    i32 displayed = static_cast<i32>(kFieldSize);
    std::string lateNotice, deadNotice;
    bool eliminated = false, leaveChosen = false, eliminationHandled = false;
};

// The career options screen's choices.
struct CareerOptionsState {
    i32 species = 0;  // 0..7, 7 "Varying"
    i32 skill = 0;    // 0..2
    i32 format = 0;   // 0..3, 3 "Varying"
};

// The program-wide state of the tournament and career screens, one instance
// (gCareerScreens).
struct CareerScreenState {
    // The flow and the screens ask `game` to open other screens (the
    // program's state asks GameCareerScreens()).
    explicit CareerScreenState(CareerScreenGame& game = GameCareerScreens()) : game_(&game) {}
    CareerScreenGame& Game() const { return *game_; }

    i32 returnMarker = 0;
    i32 playerPlace = 0;  // 0-based place in the sorted field
    bool careerFlow = false;
    CareerAwardFlags awards;
    bool eliminationNoticeShown = false;
    // The single-play status screen's result went to the hall of fame in this
    // tournament already.
    bool hallOfFameOffered = false;
    StandingsState standings;
    // The text areas' event callback lets every other event through; whether
    // the next one passes.
    bool textAreaPasses = true;
    // The options screen's working copy, the context it was opened in, and
    // whether the rules screen is skipped.
    TournamentOptionsState tournamentOptions;
    i32 tournamentOptionsContext = kSinglePlayerContext;
    bool hideRules = false;
    CareerOptionsState careerOptions;
    HallOfFameView hallOfFame;

    // Back to the state at program start, the control texts cleared with it;
    // from then on the screens ask `game`.
    void Reset(CareerScreenGame& game = GameCareerScreens());

private:
    CareerScreenGame* game_;
};
extern CareerScreenState gCareerScreens;

// The game screen now open (a kMark value): the standings' way back and, for
// the screens 1..5, the one a saved game resumes on.
void SetCurrentScreen(i32 code);

// The player's place: the number of leading rows with a computer angler's name.
i32 FindPlayerPlace();

// The status screen's Continue.
void TournamentStatusContinue();
// The status text group: 1 going on, 2 over; a career over: 3 before the
// fourth event, 4 from it on.
i32 StatusTextGroup(bool over, bool career, i32 eventIndex);

// The career's next step (flow: the career-flow flag).
void ShowCareerStandings(bool flow);
void CareerStandingsContinue();
// The qualifiers text group: 1 for a place below 5, else 2.
i32 QualifierTextGroup(i32 place);
void QualifiersContinue();
// Closing the qualifiers screen: every competitor's fish count, biggest fish
// and total weight back to 0.
void QualifiersClosed();
// Closing the awards screen of a kind.
void AwardsClosed(i32 kind);
// The circuit's next event, from the schedule, the career standings or the
// qualifiers.
void StartNextCareerEvent();
// Loads the computer anglers' names "NPCNames.gst" from its volume unless
// they are loaded: a field set up without them would take its name ids from
// the table's first id, one text off (names where the towns belong and the
// group's own line as a name). A table that cannot be read is reported as
// damaged data (false).
bool LoadNpcNames();

// The player's hometown for the hall of fame: city, a blank, state.
std::string HallHometown();

}  // namespace career
