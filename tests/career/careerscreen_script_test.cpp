// A single-player tournament driven through its screens' handlers from a
// script: the options, the rules text, three days with scripted catches and
// their standings, the status text and the hall of fame at the end; saved
// after the second day and loaded again, the last day ends the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "applib/hotspot.h"
#include "applib/input.h"
#include "base/random.h"
#include "career/careerscreens.h"
#include "career/halloffame.h"
#include "career/tournament_fixture.h"
#include "core/stream.h"
#include "gst/gst_writer.h"
#include "support/fresh_career_screens.h"

namespace {

using namespace career;
using careertest::gLog;
using careertest::TournamentTest;

struct ScriptLog {
    std::vector<i32> conditions;
    i32 mainMenus = 0;
};
ScriptLog gScript;

// The outcome of the last day that the save must not change.
struct Outcome {
    i32 place = 0;
    u32 playerWeight = 0;
    std::vector<u32> weights;
    std::string status;
};

class CareerScriptTest : public TournamentTest {
protected:
    void SetUp() override {
        TournamentTest::SetUp();
        gScript = ScriptLog{};
        freshScreens.screens.openLakeConditions = [](i32 c) { gScript.conditions.push_back(c); };
        freshScreens.screens.openMainMenu = [] { ++gScript.mainMenus; };
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Sam Shore");
        std::snprintf(gPlayer.city, sizeof gPlayer.city, "Elk Bend");
        std::snprintf(gPlayer.state, sizeof gPlayer.state, "MT");
        WriteTable("TournamentRules.gst", {"Rules", "A %D day %F event for %T. ", "Keep %M fish.%X Not shown."});
        WriteTable("TournamentStatus.gst", {"Status", "#1", "Day %D: %R.", "#2", "Final: %R with %C."});
        WriteTable("Standings.gst", {"S", "#1", "DAILY", "#2", "FINAL", "!1", "HEAD"});
    }
    void TearDown() override {
        gHallOfFame.Free();
        for (u32 id : {kRulesTextFirstId, kStatusTextFirstId, kStandingsTextFirstId}) UnloadText(id);
        gAppScreenHooks = AppScreenHooks{};
        TournamentTest::TearDown();
    }
    void WriteTable(const std::string& name, const std::vector<std::string>& texts) {
        std::string error;
        ASSERT_TRUE(gst::WriteTable(dir.Host(name), texts, &error)) << error;
    }
    // One day: the scripted live well, weighed with the field at the
    // end-of-day standings (a final day takes the second pass).
    static void FishDay(const std::vector<WeighFish>& catches) {
        gLog.liveWell = catches;
        ShowStandings(true);
        const u32 day = gTournament.facts->day;
        InitStandings(nullptr, nullptr);
        if (gTournament.facts->day == day) InitStandings(nullptr, nullptr);  // the final layout's pass
    }
    static Outcome LastDay() {
        InitRandom();  // the same draws from here in both runs
        SeedRandom(77);
        FishDay({{0, 60, 0}, {0, 45, 0}});
        Outcome o;
        o.place = gCareerScreens.playerPlace;
        for (const Competitor& c : gTournament.competitors) o.weights.push_back(c.totalWeight);
        o.playerWeight = gTournament.competitors[gTournament.LocalSlot()].totalWeight;
        StandingsHandler(25505, 0);  // final: on to the status screen
        InitTournamentStatus(nullptr, nullptr);
        o.status = ControlText(25653);
        return o;
    }
    FreshCareerScreens freshScreens;
};

TEST_F(CareerScriptTest, ThreeDaysFromTheOptionsToTheHallOfFame) {
    // Options: three days (two steps from one), Black Bass, Standard.
    gCareerScreens.tournamentOptionsContext = kSinglePlayerContext;
    InitTournamentOptions(nullptr, nullptr);
    EXPECT_EQ(ControlText(25360), "1");
    TournamentOptionsHandler(25360, 0);
    TournamentOptionsHandler(25360, 0);
    EXPECT_EQ(ControlText(25360), "3");
    TournamentOptionsHandler(25354, 0);
    EXPECT_EQ(gSession.tournamentSettings.days, 3);
    EXPECT_EQ(gScript.conditions, std::vector<i32>{kSinglePlayerContext});

    gTournament.Setup(0);
    gTournament.facts->day = 1;
    InitTournamentRules(nullptr, nullptr);
    EXPECT_EQ(ControlText(25306), "A 3 day STANDARD event for BLACK BASS. Keep 14-ounce fish.");

    FishDay({{0, 80, 0}, {0, 52, 0}});
    EXPECT_EQ(ControlText(25518), "DAY 1 OF 3");
    EXPECT_EQ(gTournament.facts->day, 2u);
    InitTournamentStatus(nullptr, nullptr);
    EXPECT_EQ(ControlText(25653), "Day 2: " + OrdinalText(gCareerScreens.playerPlace + 1) + ".");
    FishDay({{0, 95, 0}});

    // Saved here and loaded again, the last day comes out the same.
    std::vector<u8> saved(8000);
    MemRWStream out(static_cast<u32>(saved.size()), saved.data());
    ASSERT_TRUE(gTournament.Save(&out));
    const Outcome first = LastDay();
    EXPECT_EQ(first.playerWeight, 80u + 52 + 95 + 60 + 45);
    EXPECT_EQ(ControlText(25503), "FINAL");
    EXPECT_EQ(first.status, "Final: " + OrdinalText(first.place + 1) + " with 33 pounds 3 ounces.");

    gTournament = Tournament{tournament};
    MemRWStream in(static_cast<u32>(saved.size()), saved.data());
    ASSERT_TRUE(gTournament.Load(&in));
    const Outcome second = LastDay();
    EXPECT_EQ(second.place, first.place);
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.weights, first.weights);
    EXPECT_EQ(second.playerWeight, first.playerWeight);

    // The status screen's Continue: the hall of fame once, then the main menu.
    TournamentStatusHandler(25654, 0);
    EXPECT_EQ(gScript.mainMenus, 1);
    gHallOfFame.Load();
    ASSERT_EQ(gHallOfFame.Entries().size(), 1u);
    EXPECT_EQ(gHallOfFame.Entries()[0].score, 332);
    EXPECT_EQ(gHallOfFame.Entries()[0].home, "Elk Bend MT");
}

TEST_F(CareerScriptTest, ARightClickStepsBackAndAOneDayEliminationMovesToFourDays) {
    gCareerScreens.tournamentOptionsContext = kSinglePlayerContext;
    InitTournamentOptions(nullptr, nullptr);
    GSHotspot control;
    control.id = 25364;
    gInput = InputState{};
    gInput.right = GSBUTTON_PRESSED;
    EXPECT_EQ(ValueControlEvent(&control, GSEV_INSIDE), GSEV_NOTIFY);
    TournamentOptionsHandler(25364, 0);
    EXPECT_EQ(ControlText(25364), "Elimination");  // Standard, backwards round to the last
    EXPECT_EQ(ControlText(25360), "4");            // one day is no Elimination: back to four
    EXPECT_FALSE(gCareerScreens.tournamentOptions.backwards);
    gInput = InputState{};
    gInput.left = GSBUTTON_PRESSED;
    EXPECT_EQ(ValueControlEvent(&control, GSEV_INSIDE), GSEV_NOTIFY);
    EXPECT_EQ(ValueControlEvent(&control, 0), 0u);  // outside: nothing
    TournamentOptionsHandler(25364, 0);
    EXPECT_EQ(ControlText(25364), "Standard");
    EXPECT_EQ(ControlText(25360), "4");
    gInput = InputState{};
}

}  // namespace

// The rules come back past the player's choice to hide them only when a
// setting changed on the options screen: pressing Start changes none, and
// the rules stay hidden.
TEST_F(CareerScriptTest, OnlyAChangedSettingShowsTheHiddenRulesAgain) {
    struct Case {
        const char* name;
        std::vector<u32> clicks;  // before Start
        bool changed;
    };
    const Case cases[] = {
        {"Start alone", {}, false},
        {"days stepped", {25360}, true},
        {"format stepped", {25364}, true},
    };
    gCareerScreens.hideRules = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTournamentSettingsChanged = false;
        gCareerScreens.tournamentOptionsContext = kSinglePlayerContext;
        InitTournamentOptions(nullptr, nullptr);
        for (u32 id : c.clicks) TournamentOptionsHandler(id, 0);
        TournamentOptionsHandler(25354, 0);
        EXPECT_EQ(gTournamentSettingsChanged, c.changed);
        gSession.tournamentSettings = TournamentSettings{};
    }
}
