// The installed way on of the tournament and career screens: the next
// tournament day on a small lake, the steps around the circuit's next event,
// the award movie, the network question at a tournament's end, a single
// tournament set up from the conditions screen and a saved game's kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/programloop.h"
#include "career/shell_answers.h"
#include "career/careerscreen_flow.h"
#include "career/circuit.h"
#include "career/lowerscreens.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career_lakes.h"
#include "core/resmanager.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "media/movie.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "support/fresh_career_screens.h"
#include "support/lake_objects.h"
#include "support/sound_recorder.h"
#include "tournament_fixture.h"
#include "world/lake.h"
#include "wiring/answers.h"

namespace {

using namespace career;
using namespace careertest;

// One shared record of what the program asked of the screens beneath it. The doubles below write
// to it through gFlowLog and the tests read it afterwards. SetUp replaces it for each test, but a
// test that runs several cases has to clear steps and conditions itself between them.
struct Log {
    std::vector<std::string> steps;
    std::vector<i32> conditions;
    struct Movie {
        std::string path;
        i32 x, y;
        u32 flags;
    };
    std::vector<Movie> movies;
    std::string message, yes, no;
    // The answer Ask gives back, set before the call under test. The network question takes 1 as
    // yes and 0 as no.
    i32 button = 1;
};
Log gFlowLog;

// The screens beneath the answers, noted in the log.
class LoggedScreens final : public LowerScreens {
public:
    void OpenLakeView() const override { Note("lake view"); }
    void ArmLakeView() const override { Note("hotspot"); }
    void CloseControlPanel() const override { Note("panel closed"); }
    void RefreshControlPanel() const override { Note("normal controls"); }
    void CloseWaterDialogs() const override { Note("dialogs closed"); }
    // The code goes into the step's text, so opening the map with another code fails the
    // comparison: code 1000 reads "lake map 1000".
    void OpenLakeMap(i32 code) const override { Note("lake map " + std::to_string(code)); }
    void OpenNavigation() const override { Note("navigation"); }
    void GoFishing() const override { Note("fishing"); }
    void ResumeFishing() const override { Note("fishing resumed"); }
    // Plays nothing and reports success. The path is copied into a std::string, so the log does
    // not depend on the caller's buffer after the call.
    bool PlayMovieAt(win::HWND, const char* path, i32 x, i32 y, u32 flags) const override {
        gFlowLog.movies.push_back({path, x, y, flags});
        return true;
    }
    // Either button may be null and is then logged as an empty text, since a std::string must not
    // be made from a null pointer.
    i32 Ask(const char* text, const char* b1, const char* b2) const override {
        gFlowLog.message = text;
        gFlowLog.yes = b1 != nullptr ? b1 : "";
        gFlowLog.no = b2 != nullptr ? b2 : "";
        return gFlowLog.button;
    }
    void ShowStandings(bool final) const override { Note(final ? "final standings" : "standings"); }

private:
    static void Note(const std::string& step) { gFlowLog.steps.push_back(step); }
};

// A program loop that only notes the screen refresh.
class RefreshLoop : public ProgramLoop {
public:
    void BeginFrame(i32) override {}
    void Present() override { gFlowLog.steps.push_back("refresh"); }
};

// Runs the real career hooks and answers over doubles: calls go through game and tournamentGame to
// the LoggedScreens object, which writes them to gFlowLog. Tests that need water under the boat
// call EnterPond first.
class CareerHooksFlowTest : public TournamentTest {
protected:
    void SetUp() override {
        TournamentTest::SetUp();
        // The hooks are global, so they are copied before the wiring calls overwrite them;
        // TearDown puts these copies back.
        lakeHooks = gLakeScreenHooks;
        loopHooks = fishing::gFishingLoopHooks;
        gFlowLog = Log{};
        // The program's own hooks and answers over witnesses of the screens
        // beneath them.
        gTournament = Tournament{tournamentGame};
        wiring::WireScreensFromCareer();
        wiring::WireFishingFromCareer();
        wiring::WireAppFromCareer();
        wiring::WireAppFromScreens();
        freshScreens.screens.others = &game;
        // The lake conditions screen is replaced by a note of the context it was opened with. The
        // lambda captures nothing and reaches the log as a global.
        freshScreens.screens.openLakeConditions = [](i32 context) { gFlowLog.conditions.push_back(context); };
    }
    void TearDown() override {
        // Only some tests enter a lake, hence the null test. The lake goes while the resource
        // manager and the test's directory are still there.
        if (world::gLake != nullptr) world::FreeCurrentLake();
        ResetResourceManagerForTesting();  // the lake's volume goes with the test's directory
        // Entering the lake for the next day made the fishing objects.
        FreeLakeObjects();
        gLakeScreenHooks = lakeHooks;
        fishing::gFishingLoopHooks = loopHooks;
        gAppScreenHooks = AppScreenHooks{};
        gCircuit = Circuit{};
        SetFrontEndGameType(0);
        gSession.tournamentSettings = TournamentSettings{};
        // The base fixture is taken down last, mirroring SetUp, where it is set up first.
        TournamentTest::TearDown();
    }
    // The small lake "Pond" (start point 100, 100) entered, a boat on it.
    void EnterPond() {
        InstallLake(dir, {"Pond", true, {{0, 120}}, 1}, 700);
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on without a boat.
        ASSERT_TRUE(world::EnterLake("Pond", true, false, pondParts));
        fishing::gBoat = new fishing::Boat();
        LakeData& record = *world::gLake->record;
        record.holeCount = 5;
        // The holes lie in a row at x 200, 210, 220, 230 and 240, all at y 300, so a boat's x
        // tells which hole it was moved to.
        for (i32 i = 0; i < 5; ++i) record.holes[i] = {200 + 10 * i, 300, 0};
    }

    const NoFileParts pondParts{};
    LakeScreenHooks lakeHooks;
    fishing::FishingLoopHooks loopHooks;
    FreshCareerScreens freshScreens;
    // Must stay declared before game and tournamentGame: members are built in declaration order,
    // and both are built from this one.
    LoggedScreens below;
    CareerScreenGame game{below};
    TournamentGame tournamentGame{below};
};

// Minutes since midnight, so that two times can be subtracted across an hour: 11:30 gives 690 and
// 13:00 gives 780, 90 apart. Seconds are dropped.
i32 Minutes(const world::ClockTriple& t) { return t.hour * 60 + t.minute; }

// Continues from the tournament status screen into the next day, once for an ordinary day and once
// for the final Holes day. The two differ in where the boat ends up and in how long the fishing
// lasts.
TEST_F(CareerHooksFlowTest, TheNextDayStartsANewMorningOnTheLakeADayLater) {
    EnterPond();
    struct Case {
        const char* what;
        i32 format;
        u32 day;  // the day about to be fished
        i32 clarity;
        bool boatToStart;
        bool holeDeadline;
    };
    for (const Case c : {Case{"standard, second of three days", kFormatStandard, 2, 0, true, false},
                         Case{"final Holes day", kFormatHoles, 3, 4, false, true}}) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so the second case would otherwise still see the
        // first one's steps.
        gFlowLog.steps.clear();
        gFlowLog.conditions.clear();
        gSession.tournamentSettings.format = c.format;
        gSession.tournamentSettings.days = 3;
        gTournament.facts->day = c.day;
        world::Lake& lake = *world::gLake;
        WorldClock& clock = lake.weather.clock;
        // The last day of June, so that one day more also has to carry into the next month: the
        // checks below expect 1 July.
        clock.SetDate(30, 6, 1999, 0);
        clock.SetTime(17, 45, 0, 0);  // the end of the day just fished
        lake.weather.waterClarity = c.clarity;
        // Away from the start point at 100, 100, so that a boat put back there can be told from
        // one left alone.
        const Point3F away{500.0f, 600.0f, 0.0f};
        fishing::gBoat->SetPosition(&away);

        TournamentStatusContinue();

        ASSERT_NE(world::gLake, nullptr);
        // Taken from gLake again, because the call enters the lake for the new day and the
        // reference made before it may no longer hold.
        const world::Lake& next = *world::gLake;
        EXPECT_EQ(next.weather.clock.year, 1999);
        EXPECT_EQ(next.weather.clock.month, 7);
        EXPECT_EQ(next.weather.clock.day, 1);
        // A new morning: the clock stands at the day's start, not at
        // yesterday's weigh-in.
        EXPECT_LT(next.weather.clock.hour, 12);
        EXPECT_EQ(next.weather.clock.hour, next.fishingStart.hour);
        EXPECT_EQ(next.weather.clock.minute, next.fishingStart.minute);
        // Clarity may drift by one step overnight at most: from 4 it may come out as 3, 4 or 5.
        EXPECT_LE(std::abs(next.weather.waterClarity - c.clarity), 1);
        // The final Holes day opens with the first hole's window of 90 minutes; the ordinary day
        // lasts 480.
        EXPECT_EQ(Minutes(next.fishingEnd) - Minutes(next.fishingStart), c.holeDeadline ? 90 : 8 * 60);
        if (c.boatToStart) {
            EXPECT_EQ(fishing::gBoat->position.x, 100.0f);
            EXPECT_EQ(fishing::gBoat->position.y, 100.0f);
        } else {
            EXPECT_EQ(fishing::gBoat->position.x, 500.0f);
            EXPECT_EQ(fishing::gBoat->position.y, 600.0f);
        }
        // Comparing the whole list also fails on an extra step, not just on a missing one.
        EXPECT_EQ(gFlowLog.steps, std::vector<std::string>{"panel closed"});
        EXPECT_EQ(gFlowLog.conditions, std::vector<i32>{kSinglePlayerContext});
    }
}

TEST_F(CareerHooksFlowTest, TheNextEventOpensTheLakeViewAroundTheCircuitsStep) {
    RefreshLoop loop;
    ProgramLoop* const was = CurrentLoop;
    // The refresh reaches the log through CurrentLoop's Present. The loop lives on this test's
    // stack, so the old pointer is put back right after the call, before any check.
    CurrentLoop = &loop;
    StartNextCareerEvent();
    CurrentLoop = was;
    EXPECT_EQ(gFlowLog.steps, (std::vector<std::string>{"lake view", "refresh", "hotspot", "panel closed"}));
    EXPECT_EQ(gFlowLog.conditions, std::vector<i32>{kCareerEventContext});
}

TEST_F(CareerHooksFlowTest, TheAwardMoviePlaysInItsFrameWithTheCursorHidden) {
    dir.MakeDir("Avis");
    // The file only has to exist, as its content is never decoded: the double stands where the
    // player would be.
    dir.MakeFile("Avis/Gold.Avi", "movie");
    game.PlayAwardMovie("Avis\\Gold.Avi");
    ASSERT_EQ(gFlowLog.movies.size(), 1u);
    const std::string& path = gFlowLog.movies[0].path;
    // Guards the substr below: size() is unsigned, so taking 8 from a shorter length would wrap
    // round to a huge position.
    ASSERT_GE(path.size(), 8u);
    EXPECT_EQ(path.substr(path.size() - 8), "Gold.Avi");
    EXPECT_EQ(gFlowLog.movies[0].flags, MovieFlag::kCursorHidden);
    // A movie that is not there plays nothing.
    game.PlayAwardMovie("Avis\\Silver.Avi");
    EXPECT_EQ(gFlowLog.movies.size(), 1u);
}

TEST_F(CareerHooksFlowTest, TheNetworkQuestionAsksWithTheGamesOwnTexts) {
    // The game's message table: 17 groups, the Yes and No buttons in 6 and
    // 7, the question the seventeenth text of group 17.
    std::vector<std::string> table;
    for (int g = 1; g <= 17; ++g) {
        // Each group opens with a "#" line numbered one below its place, so group 6 is headed "#5"
        // and group 17 "#16".
        table.push_back("#" + std::to_string(g - 1));
        if (g == 6) table.push_back("Yes");
        if (g == 7) table.push_back("No");
        if (g == 17) {
            for (int i = 0; i < 16; ++i) table.push_back("other " + std::to_string(i));
            table.push_back("Another network game?");
        }
        // The groups the question does not use still get one filler text, so none of them is
        // empty.
        if (g != 6 && g != 7 && g != 17) table.push_back("-");
    }
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Kovra3D.gst"), table, &error)) << error;
    ASSERT_NE(LoadText(1000000, "Kovra3D.gst", 0), nullptr);
    for (const auto& [button, answer] : {std::pair{1, true}, std::pair{0, false}}) {
        gFlowLog.button = button;
        EXPECT_EQ(game.AskNetworkNext(), answer);
        EXPECT_EQ(gFlowLog.message, "Another network game?");
        EXPECT_EQ(gFlowLog.yes, "Yes");
        EXPECT_EQ(gFlowLog.no, "No");
    }
    UnloadText(1000000);
}

// The names table is not loaded before a single tournament's first day:
// setting the field up loads it, so that every computer angler gets a name
// and its town, not a town and the next angler's name.
TEST_F(CareerHooksFlowTest, StartingTheConditionsSetsASingleTournamentUp) {
    UnloadText(kNpcNamesFirstId);  // no screen has loaded it yet
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Dana Reel");
    gSession.tournamentSettings.species = 1;
    LakeConditions record{};
    // Called through the installed hook, as the conditions screen would, so the wiring is tested
    // along with the set-up.
    gLakeScreenHooks.SetupTournament(49, record);
    EXPECT_EQ(gTournament.facts->day, 1u);
    EXPECT_EQ(gTournament.fieldCount, static_cast<i32>(kFieldSize));
    EXPECT_EQ(gTournament.facts->minimumWeight, MinimumWeightFor(1));
    EXPECT_EQ(gTournament.competitors[0].name, "Dana Reel");
    // The fixture's table: "Man"/"Town" pairs, then "Woman"/"City" pairs.
    auto starts = [](const char* text, const char* a, const char* b) {
        // rfind from position 0 only matches at the start of the text. A null text becomes an
        // empty one, which matches neither word, so an angler without a name or town counts as
        // wrong.
        const std::string t = text != nullptr ? text : "";
        return t.rfind(a, 0) == 0 || t.rfind(b, 0) == 0;
    };
    std::vector<u32> wrong;
    // Slot 0 is the player, checked by name above; the computer anglers begin at 1.
    for (u32 i = 1; i < kFieldSize; ++i) {
        const Competitor& c = gTournament.competitors[i];
        if (c.IsHuman() || !starts(GetText(c.nameId), "Man", "Woman") || !starts(GetText(c.homeId), "Town", "City"))
            wrong.push_back(i);
    }
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " anglers, the first in slot " << wrong.front();
}

TEST_F(CareerHooksFlowTest, ASavedGameReadBackIsOfItsOwnKind) {
    // Three different kinds in a row: a call that set nothing could match one of them at most.
    for (i32 kind : {2, 1, 0}) {
        career::SavedGameParts().SetGameKind(kind);
        EXPECT_EQ(gSession.chosenMode, kind);
    }
}

TEST_F(CareerHooksFlowTest, AReadGameGoesOnAtItsScreenWithThePanelClosed) {
    struct Case {
        i32 screen;
        std::vector<std::string> steps;
        std::vector<i32> conditions;
    };
    // Screen 1 shows up among the conditions and the others among the steps. The empty lists
    // matter too, as they prove that no second screen was opened.
    const Case cases[] = {{1, {"panel closed"}, {2000}},
                          {2, {"panel closed", "lake map 1000"}, {}},
                          {3, {"panel closed", "navigation"}, {}},
                          {4, {"panel closed", "fishing resumed"}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        gFlowLog.steps.clear();
        gFlowLog.conditions.clear();
        game.Resume(c.screen);
        EXPECT_EQ(gFlowLog.steps, c.steps);
        EXPECT_EQ(gFlowLog.conditions, c.conditions);
    }
}

TEST_F(CareerHooksFlowTest, TheFinalHolesDayMovesBoatAndClockFromHoleToHoleThenWeighsIn) {
    EnterPond();
    SoundRecorder sound;
    gSession.tournamentSettings.format = kFormatHoles;
    gSession.tournamentSettings.days = 3;
    gTournament.facts->day = 3;
    // Holes are fished in the record's own order, so the second one is record hole 1, at x 210.
    for (u32 k = 0; k < kHoleCount; ++k) gTournament.holes[k] = k;
    gTournament.facts->holeMoves = 1;
    world::Lake& lake = *world::gLake;
    lake.fishingStart = {10, 0, 0, 0};
    lake.fishingEnd = {11, 30, 0, 0};
    // One minute past the end of the 10:00 to 11:30 window, so the hook has to move on to the next
    // hole.
    lake.weather.clock.SetTime(11, 31, 0, 0);  // the first hole's time is up

    fishing::gFishingLoopHooks.CheckEndOfDay();

    EXPECT_EQ(gTournament.facts->holeMoves, 2u);
    EXPECT_EQ(gTournament.currentHole, 1u);
    EXPECT_EQ(fishing::gBoat->position.x, 210.0f);
    EXPECT_EQ(fishing::gBoat->position.y, 300.0f);
    // The second hole's window, and the lake clock at its start.
    EXPECT_EQ(lake.fishingStart.hour * 60 + lake.fishingStart.minute, 11 * 60 + 30);
    // The new window starts where the old one ended and runs 90 minutes: 11:30 to 13:00.
    EXPECT_EQ(lake.fishingEnd.hour * 60 + lake.fishingEnd.minute, 13 * 60);
    EXPECT_EQ(lake.weather.clock.hour, 11);
    EXPECT_EQ(lake.weather.clock.minute, 30);
    EXPECT_EQ(tournamentGame.ClockNow(), (DayTime{11, 30, 0, 0}));
    EXPECT_EQ(std::count(sound.stopped.begin(), sound.stopped.end(), 1000), 1);
    EXPECT_EQ(gFlowLog.steps, std::vector<std::string>{"normal controls"});
    EXPECT_EQ(gSession.tournament.holeMoves, 2u);  // what the other layers read

    // After the fifth hole the day is over.
    gTournament.facts->holeMoves = 5;
    fishing::gFishingLoopHooks.CheckEndOfDay();
    EXPECT_EQ(gFlowLog.steps,
              (std::vector<std::string>{"normal controls", "normal controls", "panel closed", "final standings"}));
    EXPECT_EQ(CurrentLoop, &gMainProgramLoop);
}

TEST_F(CareerHooksFlowTest, TheWeighInReadsAndEmptiesTheLiveWell) {
    struct Kept {
        i32 species, weight;
        bool dead;
    };
    // The lighter fish goes in first, so finding the heavier one at the front shows that the
    // reading sorts.
    for (const Kept k : {Kept{4, 35, false}, Kept{0, 52, true}}) {
        auto* fish = new fishing::Fish();
        fish->species = k.species;
        fish->weight = k.weight;
        screens::LiveWellAddFish(fish);
        // A chance of 100 or more marks a dead fish; the reading passes it on as the condition.
        if (k.dead) screens::SetLiveWellDeathChance(fish, 100.9f);
    }
    WeighFish read[6];
    ASSERT_EQ(GameTournament().LiveWellFish(read, 6), 2u);
    EXPECT_EQ(read[0].species, 0u);  // heaviest first
    EXPECT_EQ(read[0].weight, 52u);
    EXPECT_GE(read[0].condition, 100.0f);
    EXPECT_EQ(read[1].species, 4u);
    EXPECT_EQ(read[1].weight, 35u);
    EXPECT_LT(read[1].condition, 100.0f);
    // The second argument caps the reading at the room in the array: two fish are kept, one is
    // returned.
    EXPECT_EQ(GameTournament().LiveWellFish(read, 1), 1u);
    GameTournament().LiveWellClear();
    EXPECT_EQ(screens::LiveWellCount(), 0);
    EXPECT_EQ(GameTournament().LiveWellFish(read, 6), 0u);
}

TEST_F(CareerHooksFlowTest, TheShellAndTheFishingLoopSeeTheRunningTournament) {
    EXPECT_FALSE(gSession.TournamentActive());
    EXPECT_FALSE(gTournament.Running());
    // Only the tournament's record is written, yet the session sees it as well: both read the same
    // day, and any day but 0 counts as running.
    gTournament.facts->day = 2;
    EXPECT_TRUE(gSession.TournamentActive());
    EXPECT_TRUE(gTournament.Running());
    // Going back to the main menu ends it: its day goes back to none.
    gTournament.facts->day = 0;
    EXPECT_FALSE(gSession.TournamentActive());
}

}  // namespace
