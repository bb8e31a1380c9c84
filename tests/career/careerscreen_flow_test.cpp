// The way on between the tournament and career screens: the status screen's
// end of a single-player tournament and its hall-of-fame offer, the career's
// awards and qualifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "applib/menu.h"
#include "applib/settings.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/halloffame.h"
#include "career/tournament_fixture.h"
#include "platform/win/kernel.h"
#include "platform/win/user_menu.h"
#include "platform/win/win_layer.h"
#include "screens/frontend.h"
#include "support/fresh_career_screens.h"
#include "support/sound_recorder.h"
#include "support/shell_media.h"
#include "wiring/answers.h"

namespace {

using namespace career;
using careertest::TournamentTest;

// Which follow-on screen was asked for, and how often. Awards and lake conditions also keep their
// argument, because the tests check which award or which context was passed and not just that a
// screen opened.
struct FlowLog {
    std::vector<i32> awards;
    std::vector<i32> conditions;
    i32 mainMenus = 0, careerScreens = 0, qualifiers = 0, statusScreens = 0;
};
FlowLog gFlow;

class CareerFlowTest : public TournamentTest {
protected:
    void SetUp() override {
        TournamentTest::SetUp();
        gFlow = FlowLog{};
        gCircuit = Circuit{};
        careertest::CareerScreensDouble& h = freshScreens.screens;
        h.showAwards = [](i32 kind) { gFlow.awards.push_back(kind); };
        h.showCareerStandingsScreen = [] { ++gFlow.careerScreens; };
        h.showCareerQualifiers = [] { ++gFlow.qualifiers; };
        h.showTournamentStatus = [] { ++gFlow.statusScreens; };
        h.openLakeConditions = [](i32 context) { gFlow.conditions.push_back(context); };
        h.openMainMenu = [] { ++gFlow.mainMenus; };
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Dana Reel");
        std::snprintf(gPlayer.city, sizeof gPlayer.city, "Marlow");
        std::snprintf(gPlayer.state, sizeof gPlayer.state, "OK");
        // A field of computer anglers with the player in slot 7.
        for (u32 i = 0; i < kFieldSize; ++i) {
            // Slot i gets 1000 - 10 * i points, so the field starts out sorted: 1000, 990, 980 and
            // so on. Name and home town are neighbouring text ids, hence the step of two per
            // angler.
            Competitor& c = gTournament.competitors[i];
            c.nameId = kNpcNamesFirstId + 2 + 2 * i;
            c.homeId = c.nameId + 1;
            c.points = 1000 - 10 * i;
            c.winnings = 10 * (100 - i);
        }
        // The player is a default Competitor with no name id, which is how PlayerPoints finds the
        // entry again through IsHuman. With 935 points it fits between slot 6 (940) and slot 8
        // (920), so the field is still in order. The weight 123 is what the hall of fame test
        // expects back as the score.
        gTournament.competitors[7] = Competitor{};
        gTournament.competitors[7].points = 935;
        gTournament.competitors[7].totalWeight = 123;
    }
    void TearDown() override {
        gHallOfFame.Free();
        // Empty hook sets keep the screens and media that one test connected from answering in the
        // next. The base class is torn down last, after everything here that may still use its
        // state.
        gAppScreenHooks = AppScreenHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gCircuit = Circuit{};
        TournamentTest::TearDown();
    }
    // Looks the player up by IsHuman instead of using slot 7, since sorting the field moves
    // entries. The final event test sorts inside its loop, so a fixed slot would give the points
    // to a computer angler from the second case on.
    static void PlayerPoints(u32 points) {
        for (Competitor& c : gTournament.competitors)
            if (c.IsHuman()) c.points = points;
    }
    // Frees and loads the table before reading, so a test sees the entries that come back through
    // Load and not those left in memory. The entries are copied before the second Free.
    static std::vector<HallEntry> Hall() {
        gHallOfFame.Free();
        gHallOfFame.Load();
        std::vector<HallEntry> e = gHallOfFame.Entries();
        gHallOfFame.Free();
        return e;
    }
    FreshCareerScreens freshScreens;
};

TEST_F(CareerFlowTest, FinishedTournamentEntersTheHallOnceAndAlwaysReachesTheMainMenu) {
    gSession.tournamentSettings.days = 2;
    gSession.tournamentSettings.species = 1;
    // Day 3 of a two-day tournament is past the last day, which is what makes Continue treat it as
    // finished. It then sets the day to 0, so the test has to put 3 back before the second try.
    gTournament.facts->day = 3;
    TournamentStatusContinue();
    EXPECT_EQ(gTournament.facts->day, 0u);
    EXPECT_EQ(gFlow.mainMenus, 1);
    // The same result on the status screen once more adds nothing.
    gTournament.facts->day = 3;
    TournamentStatusContinue();
    const std::vector<HallEntry> hall = Hall();
    ASSERT_EQ(hall.size(), 1u);
    EXPECT_EQ(hall[0].name, "Dana Reel");
    EXPECT_EQ(hall[0].home, "Marlow OK");
    // The score is the player's total weight of 123, not the 935 points. The category's second
    // argument follows the species setting of 1.
    EXPECT_EQ(hall[0].score, 123);
    EXPECT_EQ(hall[0].category, HallCategory(true, 1, 0));
    EXPECT_EQ(gFlow.mainMenus, 2);
}

TEST_F(CareerFlowTest, AResultTheHallRefusesStillLeadsToTheMainMenu) {
    // Ten entries of 900 to 909 fill the list, so the player's 123 cannot displace one. The main
    // menu must still open: the way on may not depend on whether the entry was taken.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(gHallOfFame.AddEntry("Best", "Town", true, 0, 0, 900 + i, 0, 0));
    gSession.tournamentSettings.days = 1;
    gTournament.facts->day = 2;
    TournamentStatusContinue();
    EXPECT_EQ(gFlow.mainMenus, 1);
    EXPECT_EQ(Hall().size(), 10u);
}

TEST_F(CareerFlowTest, TheNextDayOpensTheConditionsInSinglePlay) {
    gSession.tournamentSettings.days = 3;
    // Day 2 of 3 is still within the tournament, so Continue leads to that day's lake conditions
    // and not to the hall or the menu.
    gTournament.facts->day = 2;
    TournamentStatusContinue();
    EXPECT_EQ(gFlow.conditions, std::vector<i32>{kSinglePlayerContext});
    EXPECT_EQ(gFlow.mainMenus, 0);
}

TEST_F(CareerFlowTest, TheLeaderAfterTheFourthEventSeesTheClassicAwardOnce) {
    PlayGameKind(2);
    gTournament.facts->day = 4;
    // Events count from zero, so 3 is the fourth. With 5000 points against a best of 1000 the
    // player leads, which is place 0, and award kind 3 is due.
    gCircuit.currentEvent = 3;
    PlayerPoints(5000);
    ShowCareerStandings(true);
    EXPECT_EQ(gFlow.awards, std::vector<i32>{3});
    // The awards screen's Continue comes back: now the standings, then the qualifiers.
    ShowCareerStandings(true);
    // The first call showed the award in place of the standings; the second finds it already shown
    // and opens the standings. If the award were not remembered, Continue on the awards screen
    // would lead back to the same award without end.
    EXPECT_EQ(gFlow.awards.size(), 1u);
    EXPECT_EQ(gFlow.careerScreens, 1);
    EXPECT_EQ(gCareerScreens.playerPlace, 0);
    CareerStandingsContinue();
    EXPECT_EQ(gFlow.qualifiers, 1);
}

TEST_F(CareerFlowTest, TheFinalEventAwardsTheTopThreeAndEndsInTheHall) {
    struct Case {
        u32 points;
        i32 kind;  // -1: no award
    } cases[] = {{5000, 0}, {995, 1}, {985, 2}, {975, -1}};
    // The points pick the place between the computer anglers' 1000, 990, 980 and 970: 5000 comes
    // first, 995 falls below one angler, 985 below two and 975 below three. Places 0 to 2 match
    // award kinds 0 to 2, and place 3 gets none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        gFlow = FlowLog{};
        PlayGameKind(2);
        // Each case is a career of its own, so the screens' state from the one before, such as an
        // award already shown, must not carry over.
        freshScreens.Restart();
        gTournament.facts->day = 4;
        gCircuit.currentEvent = 4;
        PlayerPoints(c.points);
        // The standings screen kept the place from the last sort.
        gTournament.SortOverall();
        gCareerScreens.playerPlace = FindPlayerPlace();
        ShowCareerStandings(true);
        // With an award due, the first call only shows the award and a second is needed to reach
        // the standings. Without one, the first call opens the standings, so both branches end
        // with exactly one standings screen.
        if (c.kind >= 0) {
            EXPECT_EQ(gFlow.awards, std::vector<i32>{c.kind});
            ShowCareerStandings(true);
        } else {
            EXPECT_TRUE(gFlow.awards.empty());
        }
        EXPECT_EQ(gFlow.careerScreens, 1);
        // Pressed twice on purpose: both presses reach the main menu, but the check after the loop
        // finds four hall entries for four careers, so the second press adds none.
        CareerStandingsContinue();
        CareerStandingsContinue();
        EXPECT_EQ(gFlow.mainMenus, 2);
    }
    // One career entry per finished career, whatever Continue was pressed.
    const std::vector<HallEntry> hall = Hall();
    ASSERT_EQ(hall.size(), 4u);
    for (const HallEntry& e : hall) EXPECT_EQ(e.category, HallCategory(false, 0, 0));
    EXPECT_EQ(hall[0].score, 5000);
}

TEST_F(CareerFlowTest, QualifiersLetTheTopFiveGoOn) {
    // Places count from zero, so 4 is the fifth angler and the last to go on, and 5 the first to
    // stay behind. The text group and the way on must change at the same place, or the screen
    // would announce one thing and do another.
    const struct {
        i32 place;
        i32 group;
        bool nextEvent;
    } cases[] = {{0, 1, true}, {4, 1, true}, {5, 2, false}, {40, 2, false}};
    for (const auto& c : cases) {
        gFlow = FlowLog{};
        gCircuit.currentEvent = 3;
        gCareerScreens.playerPlace = c.place;
        EXPECT_EQ(QualifierTextGroup(c.place), c.group);
        QualifiersContinue();
        EXPECT_EQ(gFlow.conditions.size(), c.nextEvent ? 1u : 0u) << c.place;
        EXPECT_EQ(gFlow.mainMenus, c.nextEvent ? 0 : 1) << c.place;
    }
    // Closing the screen clears weights and fish for the whole field, the player's 123 included,
    // so that the next event starts from nothing.
    QualifiersClosed();
    for (const Competitor& c : gTournament.competitors) {
        EXPECT_EQ(c.totalWeight, 0u);
        EXPECT_EQ(c.fishWeighed, 0u);
    }
}

TEST_F(CareerFlowTest, AwardsClosingClearsTheFlagsExceptAfterTheClassic) {
    // The two values are awardShown and finalAwardShown. Kind 3 leaves the first set, while
    // closing kind 0 clears both.
    gCareerScreens.awards = {true, true};
    AwardsClosed(3);
    EXPECT_TRUE(gCareerScreens.awards.awardShown);
    AwardsClosed(0);
    EXPECT_FALSE(gCareerScreens.awards.awardShown);
    EXPECT_FALSE(gCareerScreens.awards.finalAwardShown);
}

TEST_F(CareerFlowTest, CareerOptionsStoreVaryingChoicesInTheCircuit) {
    // No lake is installed, and the notice is not shown.
    struct NoLakes final : CircuitGame {
        std::vector<std::string> BuildLakeList() override { return {}; }
        void ShowNotice(const char*) override {}
    } noLakes;
    // The circuit gets its lake list and notices through this object, so the options can be
    // stepped through without lake files or a message box.
    gCircuit = Circuit{noLakes};
    InitCareerOptions(nullptr, nullptr);
    EXPECT_EQ(ControlText(20511), "Black Bass");
    // Stepping back from the first choice, "Black Bass", wraps round to "Varying". The handler
    // clears the flag after one step, so it is set again before the next control; the two steps on
    // 20513 then run forward and end at "Hard", stored as 2.
    gCareerScreens.tournamentOptions.backwards = true;  // as a right click leaves it
    CareerOptionsHandler(20511, 0);
    EXPECT_EQ(ControlText(20511), "Varying");
    EXPECT_FALSE(gCareerScreens.tournamentOptions.backwards);
    gCareerScreens.tournamentOptions.backwards = true;
    CareerOptionsHandler(20515, 0);
    EXPECT_EQ(ControlText(20515), "Varying");
    CareerOptionsHandler(20513, 0);
    CareerOptionsHandler(20513, 0);
    EXPECT_EQ(ControlText(20513), "Hard");
    EXPECT_EQ(gPlayer.facts->skillLevel, 2u);
    // The circuit's own settings are checked only after this control. "Varying" arrives there as
    // kRandomSpeciesGroup and kRandomFormat, beside the skill level of 2.
    CareerOptionsHandler(20509, 0);
    EXPECT_EQ(gCircuit.speciesSetting, kRandomSpeciesGroup);
    EXPECT_EQ(gCircuit.formatSetting, kRandomFormat);
    EXPECT_EQ(gCircuit.skillLevel, 2u);
}

TEST_F(CareerFlowTest, AwardsPlayTheMovieThenSpellTheNameAndMoveOnTenSecondsLater) {
    // Static so that the hook below can reach it without a capture. It therefore outlives the test
    // and has to be cleared first.
    static std::vector<std::string> movies;
    movies.clear();
    SoundRecorder sound;
    freshScreens.screens.playAwardMovie = [](const char* path) {
        movies.emplace_back(path);
        win::layer::AdvanceVirtualTime(4000);  // the movie plays synchronously
    };
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Jo Ra");
    // The clock is shared by the whole process, so its mode and time are noted here and put back
    // at the end. The time is restored first, while the virtual clock is still in use.
    const bool wasVirtual = win::layer::VirtualClockInUse();
    const u32 wasTime = win::timeGetTime();
    win::layer::UseVirtualClock(true);
    win::layer::SetVirtualTime(1000);
    ShowAwards(2);
    InitAwards(nullptr, nullptr);
    // The first pass plays the movie, which moves the clock from 1000 to 5000 before returning. No
    // letter is set until the next pass.
    EXPECT_FALSE(AwardsFramePass(win::timeGetTime()));
    EXPECT_EQ(movies, std::vector<std::string>{"Avis\\Bronze.Avi"});
    // The movie took longer than a letter: the first letter comes at once.
    EXPECT_FALSE(AwardsFramePass(win::timeGetTime()));
    EXPECT_EQ(ControlText(28203), "J");
    // Counts the 50 ms steps until a pass reports that the screen is done. The limit of 1000 ends
    // the loop if that never happens, and the checks below then fail instead of the test hanging.
    u32 passes = 0;
    while (!AwardsFramePass(win::timeGetTime()) && passes++ < 1000) win::layer::AdvanceVirtualTime(50);
    EXPECT_EQ(ControlText(28201), "Jo Ra");
    const std::vector<i32> played = sound.PlayedIds();
    EXPECT_EQ(std::count(played.begin(), played.end(), kLetterSound), 4);  // the blank has no letter of its own
    // Three more letters, each the first 50 ms step past 250 ms, then the
    // first step past 10 s.
    EXPECT_EQ(passes * 50, 3 * 300 + 10050u);
    // After "J" come o, R and a at 300 ms each, as 250 ms alone is not yet past the limit; the
    // wait then ends at 10050 ms. That makes 900 + 10050 = 10950 ms, or 219 passes. The blank
    // costs no step of its own.
    AwardsClosed(2);
    win::layer::SetVirtualTime(wasTime);
    win::layer::UseVirtualClock(wasVirtual);
}

TEST_F(CareerFlowTest, TheShellsTournamentSettingsReachTheScreens) {
    wiring::WireAppFromCareer();
    wiring::WireScreensFromCareer();
    TournamentDefaults d;
    d.format = 1;
    d.numberOfDays = 3;
    d.species = 2;
    d.hideRules = true;
    d.dayLength = 40;
    // One call spreads the shell's defaults over two places: format, days, species and day length
    // go to the session's tournament settings, hideRules to the career screens. Reading them back
    // must gather them from both.
    career::StoreTournamentDefaults(d);
    EXPECT_EQ(gSession.tournamentSettings.format, 1);
    EXPECT_EQ(gSession.tournamentSettings.days, 3);
    EXPECT_EQ(gSession.tournamentSettings.species, 2);
    EXPECT_EQ(gSession.tournamentSettings.dayLength, 40);
    EXPECT_TRUE(gCareerScreens.hideRules);
    const TournamentDefaults back = career::CurrentTournamentDefaults();
    EXPECT_EQ(back.numberOfDays, 3);
    EXPECT_TRUE(back.hideRules);
    // 40 is none of the factors the menu stores; it lies between 48 and 32. It still has to map to
    // a valid index, here 1.
    EXPECT_EQ(TimeLimitIndex(back.dayLength), 1);
}

// Go To, Weigh-In: a free trip has none; out of a network game the player is
// asked first and only a yes shows the final standings; in a network game
// they show at once.
TEST_F(CareerFlowTest, GoingToTheWeighInAsksOutsideNetworkGamesAndNeedsATournament) {
    struct Case {
        const char* what;
        u32 day;
        bool network, travel;
        std::vector<std::string> expected;
    };
    // The network case has day 0 and still shows the standings, so the network game must be tested
    // before the day. With the same day 0 outside a network game nothing happens, not even the
    // question.
    const Case cases[] = {
        {"a tournament", 1, false, true, {"offer", "standings 1"}},
        {"declined", 1, false, false, {"offer"}},
        {"a free trip", 0, false, true, {}},
        {"a network game", 0, true, false, {"standings 1"}},
    };
    // Static because the hooks below have no captures. The log keeps the order as well as the
    // calls, so asking after the standings were shown would fail too.
    static std::vector<std::string> log;
    static bool travel = false;
    careertest::CareerScreensDouble& h = freshScreens.screens;
    h.offerTravelToWeighIn = [] {
        log.push_back("offer");
        return travel;
    };
    h.showStandings = [](bool final) { log.push_back(final ? "standings 1" : "standings 0"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        gTournament.facts->day = c.day;
        gSession.network.inProgress = c.network;
        travel = c.travel;
        GoToWeighIn();
        EXPECT_EQ(log, c.expected);
    }
}

// The tournament commands of the program menu: the tournament's setting,
// the one check mark of its items and [TournamentInfo].
TEST_F(CareerFlowTest, TournamentChoicesAreStoredCheckedAndWritten) {
    // A menu template is a flat list: a popup is followed by its items, and MF_END marks the last
    // item of each level. The popup has it as the only top-level entry, and the loop below gives
    // it to the last item.
    std::vector<win::layer::MenuTemplateItem> items{{static_cast<win::WORD>(win::MF_POPUP | win::MF_END), 0, "&Options"}};
    // 51030 and 51207 are left out, so both the commands and the check-mark search have to cope
    // with ids that have no item.
    std::vector<u32> ids = {51031, 51032, 51033, 55071, 55072, 55073, 51133};
    for (u32 id = 51200; id <= 51211; ++id)
        if (id != 51207) ids.push_back(id);
    for (std::size_t i = 0; i < ids.size(); ++i)
        items.push_back({static_cast<win::WORD>(i + 1 == ids.size() ? win::MF_END : 0u), static_cast<win::WORD>(ids[i]),
                         "item"});
    ASSERT_TRUE(win::layer::RegisterMenuResource(nullptr, "TournamentMenu", items.data(), items.size()));
    GSMenu menu;
    ASSERT_EQ(menu.LoadMenu("TournamentMenu"), 1);
    // The commands work on the program menu, so the local one takes its place. The old pointer
    // must be back before the local menu goes out of scope.
    GSMenu* const previous = std::exchange(gProgramMenu, &menu);
    const auto checked = [&menu](u32 id) { return (menu.GetMenuState(id, 0, 0) & win::MF_CHECKED) != 0; };
    // Collects the checked ids of a range, so a stale second mark shows up as well as a missing
    // one. The state is -1 for an id without an item, and -1 has every bit set, so without that
    // test 51030 would count as checked.
    const auto checkedIn = [&](u32 first, u32 last) {
        std::vector<u32> out;
        for (u32 id = first; id <= last; ++id)
            if (menu.GetMenuState(id, 0, 0) != -1 && checked(id)) out.push_back(id);
        return out;
    };
    const auto ini = [](const char* key) { return std::string(GetIniString("TournamentInfo", key, "", nullptr)); };
    struct Choice {
        u32 command;
        const char* key;
        const char* written;
        u32 first, last;  // the item range that holds one check
        // A pointer to member lets one table cover four different settings. For 51210 the loop
        // expects days to be 3, "3" under NumberOfDays, and 51210 as the single mark from 51208 to
        // 51211.
        i32 TournamentSettings::*field;
        i32 value;
    };
    const Choice choices[] = {
        {51203, "Species", "3", 51200, 51206, &TournamentSettings::species, 3},
        {51206, "Species", "6", 51200, 51206, &TournamentSettings::species, 6},
        {51210, "NumberOfDays", "3", 51208, 51211, &TournamentSettings::days, 3},
        {51211, "NumberOfDays", "4", 51208, 51211, &TournamentSettings::days, 4},
        {55072, "Format", "1", 55071, 55073, &TournamentSettings::format, 1},
        {55073, "Format", "2", 55071, 55073, &TournamentSettings::format, 2},
        {51031, "DayLength", "48", 51030, 51033, &TournamentSettings::dayLength, 48},
        {51032, "DayLength", "32", 51030, 51033, &TournamentSettings::dayLength, 32},
        {51033, "DayLength", "24", 51030, 51033, &TournamentSettings::dayLength, 24},
    };
    // The starting marks, as start-up sets them from the defaults.
    gSession.tournamentSettings = TournamentSettings{};
    // One mark per range, so that each choice has to take the old mark away as well as set its
    // own.
    for (u32 id : {51200u, 51208u, 55071u, 51032u}) menu.CheckMenuItem(id, win::MF_CHECKED, 0);
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.command);
        ChooseTournamentOption(static_cast<CommandId>(c.command));
        EXPECT_EQ(gSession.tournamentSettings.*c.field, c.value);
        EXPECT_EQ(ini(c.key), c.written);
        EXPECT_EQ(checkedIn(c.first, c.last), std::vector<u32>{c.command});
    }

    // 51030 has no item but is honoured: five minutes, factor 96.
    ChooseTournamentOption(CommandId::kFirstDayLength);
    EXPECT_EQ(gSession.tournamentSettings.dayLength, 96);
    EXPECT_EQ(ini("DayLength"), "96");
    // No item can take the mark for 96, yet the old one on 51033 must still go; otherwise the menu
    // would show a day length no longer in force.
    EXPECT_TRUE(checkedIn(51031, 51033).empty());

    // The command is a toggle, and its check mark is the opposite of the stored value: the item is
    // checked while the rules are shown, when HideRules is 0.
    gCareerScreens.hideRules = false;
    ChooseTournamentOption(CommandId::kShowTournamentRules);
    EXPECT_TRUE(gCareerScreens.hideRules);
    EXPECT_EQ(ini("HideRules"), "1");
    EXPECT_FALSE(checked(51133));
    ChooseTournamentOption(CommandId::kShowTournamentRules);
    EXPECT_FALSE(gCareerScreens.hideRules);
    EXPECT_EQ(ini("HideRules"), "0");
    EXPECT_TRUE(checked(51133));
    gProgramMenu = previous;
    win::layer::UnregisterMenuResource(nullptr, "TournamentMenu");
}

// The lake conditions, the fishing loop and the control panel ask the shell
// what game is under way: installed, the answers come from the front end's
// choice, the tournament and the circuit (a career's conditions then lead on
// to the rules and the day launch instead of straight to the water).
TEST_F(CareerFlowTest, TheShellAsksTheGamesKindDayAndEventOfTheScreens) {
    wiring::WireAppFromCareer();
    wiring::WireScreensFromCareer();
    struct Case {
        u32 day;
        i32 event;
        i32 dayAsked, eventAsked;
    };
    // An event of -1, as before the first one, is reported as 0 so that the caller gets a usable
    // index. The other values pass through unchanged.
    for (const Case& c : {Case{0, -1, 0, 0}, Case{1, 0, 1, 0}, Case{3, 2, 3, 2}, Case{2, 4, 2, 4}}) {
        gTournament.facts->day = c.day;
        gCircuit.currentEvent = c.event;
        // Read with no call since the day was set, so the session has to reflect the tournament's
        // day at once and not through a copy made at some later step.
        EXPECT_EQ(gSession.tournament.day, static_cast<u32>(c.dayAsked)) << c.day;
        EXPECT_EQ(gAppCareerHooks.CareerEventIndex(), c.eventAsked) << c.event;
    }
}

TEST_F(CareerFlowTest, StatusTextGroups) {
    // The third argument decides only when the first two are true: 2 gives group 3, and 3 gives
    // group 4. Here and in the next call it is 4 and makes no difference.
    EXPECT_EQ(StatusTextGroup(false, true, 4), 1);
    EXPECT_EQ(StatusTextGroup(true, false, 4), 2);
    EXPECT_EQ(StatusTextGroup(true, true, 2), 3);
    EXPECT_EQ(StatusTextGroup(true, true, 3), 4);
}

}  // namespace
