// A whole single-player career driven through its screens' handlers from a
// script: the career options, the schedule, five events of three days with
// scripted catches and their standings, the career standings after each, the
// qualifiers, the awards and the hall of fame. Saved after the third event
// and loaded again, the rest of the career ends the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/screens.h"
#include "base/random.h"
#include "career/career_lakes.h"
#include "career/shell_answers.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/halloffame.h"
#include "career/savedgame.h"
#include "career/tournament_fixture.h"
#include "core/stream.h"
#include "fishing/fishingloop.h"
#include "gst/gst_writer.h"
#include "screens/lakeselect_screen.h"
#include "support/fresh_career_screens.h"
#include "wiring/answers.h"

namespace {

using namespace career;
using careertest::gLog;

// What the screens opened of other owners, in order.
struct RunLog {
    std::vector<std::string> opened;
    std::vector<i32> awards;
    i32 mainMenus = 0;
};
RunLog gRun;

// The fixture's lake stays current; a notice is logged among the screens.
struct KeptLake final : CircuitGame {
    bool EnterLake(const char*) override { return true; }
    void ShowNotice(const char* text) override { gRun.opened.push_back(std::string("notice ") + text); }
};

// How the rest of the career came out.
struct Outcome {
    std::vector<i32> awards;
    std::vector<std::string> opened;
    i32 finalPlace = -1;
    std::vector<u32> points, winnings;
    std::vector<HallEntry> hall;
    std::string qualifiers;
};

class CareerRunTest : public careertest::TournamentTest {
protected:
    void SetUp() override {
        TournamentTest::SetUp();
        gRun = RunLog{};
        loopHooks = fishing::gFishingLoopHooks;
        lakeHooks = gLakeScreenHooks;
        wiring::WireScreensFromCareer();
        wiring::WireFishingFromCareer();
        wiring::WireAppFromCareer();
        wiring::WireAppFromScreens();
        gCircuit = Circuit{keptLake};
        PlayGameKind(2);
        InstallRunHooks();
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Sam Shore");
        std::snprintf(gPlayer.city, sizeof gPlayer.city, "Elk Bend");
        std::snprintf(gPlayer.state, sizeof gPlayer.state, "MT");
        careertest::InstallLake(dir, {"Every", true, {{0, 100}, {4, 100}}, 1}, 500);
        WriteTable("CareerOptions.gst", {"C", "#1", "Species", "Skill", "Format", "a", "b", "Start"});
        WriteTable("TournamentSchedule.gst", {"Five events."});
        WriteTable("TournamentStatus.gst", {"S", "#1", "Day %D: %R.", "#2", "Over", "#3", "Next: %L.", "#4", "Final"});
        WriteTable("Standings.gst", {"S", "#1", "DAILY", "#2", "FINAL", "#3", "CAREER", "!1", "HEAD"});
        WriteTable("CareerQualifiers.gst", {"Q", "#1", "In at %E with %P.", "#2", "Out at %E."});
    }
    void TearDown() override {
        gHallOfFame.Free();
        for (u32 id : {kStatusTextFirstId, kStandingsTextFirstId, kQualifiersTextFirstId, kScheduleTextFirstId,
                       kCareerOptionsTextFirstId})
            UnloadText(id);
        fishing::gFishingLoopHooks = loopHooks;
        gLakeScreenHooks = lakeHooks;
        gCircuit = Circuit{};
        gAppScreenHooks = AppScreenHooks{};
        TournamentTest::TearDown();
    }
    // The screens' openers of other owners, recorded.
    void InstallRunHooks() {
        careertest::CareerScreensDouble& h = freshScreens.screens;
        h.openLakeConditions = [](i32 c) { gRun.opened.push_back("conditions " + std::to_string(c)); };
        h.showAwards = [](i32 kind) {
            gRun.awards.push_back(kind);
            gRun.opened.push_back("awards " + std::to_string(kind));
            ShowAwards(kind);  // keeps the kind; the screen's files are not needed here
        };
        h.showCareerStandingsScreen = [] { gRun.opened.push_back("career standings"); };
        h.showCareerQualifiers = [] { gRun.opened.push_back("qualifiers"); };
        h.nextTournamentDay = [] { gRun.opened.push_back("next day"); };
        h.openMainMenu = [] {
            ++gRun.mainMenus;
            gRun.opened.push_back("main menu");
        };
        h.beforeNextEvent = [] {};  // its screen refresh needs the program's window
    }
    void WriteTable(const std::string& name, const std::vector<std::string>& texts) {
        std::string error;
        ASSERT_TRUE(gst::WriteTable(dir.Host(name), texts, &error)) << error;
    }

    // One event: three days with the scripted catches (the last day's
    // standings take the final layout's second pass), the status screen
    // between the days, then the final standings' Continue.
    static void FishEvent(const std::vector<WeighFish>& catches) {
        for (i32 day = 1; day <= 3; ++day) {
            gLog.liveWell = catches;
            ShowStandings(true);
            const u32 before = gTournament.facts->day;
            InitStandings(nullptr, nullptr);
            if (gTournament.facts->day == before) InitStandings(nullptr, nullptr);
            if (day < 3) {
                InitTournamentStatus(nullptr, nullptr);
                TournamentStatusHandler(25654, 0);
            }
        }
        StandingsHandler(25505, 0);
    }
    // The screens after an event: an award when one was opened (Continue,
    // then the screen closes), the career standings and their Continue, the
    // qualifiers after the fourth event.
    static void AfterEvent(Outcome* o) {
        if (!gRun.awards.empty() && gRun.opened.back().rfind("awards", 0) == 0) {
            AwardsHandler(28200, 0);
            AwardsHandler(kInterfaceClosingId, 0);
        }
        ASSERT_EQ(gRun.opened.back(), "career standings");
        InitCareerStandings(nullptr, nullptr);
        EXPECT_EQ(ControlText(25564), std::to_string(gCareerScreens.playerPlace + 1));
        EXPECT_EQ(ControlText(25565), "Sam Shore");
        CareerStandingsHandler(25556, 0);
        CareerStandingsHandler(kInterfaceClosingId, 0);
        if (gRun.opened.back() == "qualifiers") {
            InitCareerQualifiers(nullptr, nullptr);
            if (o != nullptr) o->qualifiers = ControlText(25451);
            CareerQualifiersHandler(25452, 0);
            CareerQualifiersHandler(kInterfaceClosingId, 0);
        }
    }
    // From the career standings of the third event to the main menu.
    Outcome RestOfCareer() {
        std::remove(dir.Host("SaveGames/HallOfFame.dat").c_str());
        InitRandom();
        SeedRandom(99);
        gRun = RunLog{};
        ShowCareerStandings(true);  // where the career stands (and resumes after a load)
        Outcome o;
        AfterEvent(&o);
        for (i32 event = 3; event < 5; ++event) {
            EXPECT_EQ(gCircuit.currentEvent, event);
            FishEvent(Catches());
            if (event == 4) o.finalPlace = FindPlayerPlace();
            AfterEvent(&o);
        }
        o.awards = gRun.awards;
        o.opened = gRun.opened;
        for (const Competitor& c : gTournament.competitors) {
            o.points.push_back(c.points);
            o.winnings.push_back(c.winnings);
        }
        gHallOfFame.Load();
        o.hall = gHallOfFame.Entries();
        gHallOfFame.Free();
        return o;
    }
    // A heavy live well: the player leads every field.
    static std::vector<WeighFish> Catches() {
        return {{0, 95, 0}, {0, 90, 0}, {0, 88, 0}, {0, 85, 0}, {0, 80, 0}};
    }
    fishing::FishingLoopHooks loopHooks;
    LakeScreenHooks lakeHooks;
    FreshCareerScreens freshScreens;
    KeptLake keptLake;
};

TEST_F(CareerRunTest, FiveEventsFromTheOptionsToTheHallOfFameAndTheSameAfterALoad) {
    // The options: Black Bass, Standard, medium; Start sets the circuit up.
    InitCareerOptions(nullptr, nullptr);
    CareerOptionsHandler(20513, 0);
    EXPECT_EQ(ControlText(20513), "Medium");
    CareerOptionsHandler(20509, 0);
    ASSERT_TRUE(gCircuit.Complete());
    EXPECT_EQ(gCircuit.skillLevel, 1u);
    EXPECT_EQ(gCircuit.currentEvent, -1);

    // The schedule's Continue starts the first event.
    InitTournamentSchedule(nullptr, nullptr);
    EXPECT_EQ(ControlText(25405).rfind("1. Every Lake\n", 0), 0u);
    // The dates stand on the names' lines; only the names are numbered.
    const std::string dates = ControlText(25406);
    EXPECT_EQ(std::count(dates.begin(), dates.end(), '\n'), 7) << dates;
    EXPECT_EQ(dates.find(". "), std::string::npos) << dates;
    TournamentScheduleHandler(25403, 0);
    EXPECT_EQ(gCircuit.currentEvent, 0);
    EXPECT_EQ(gRun.opened.back(), "conditions 1003");

    for (i32 event = 0; event < 3; ++event) {
        SCOPED_TRACE(event);
        EXPECT_EQ(gCircuit.currentEvent, event);
        EXPECT_EQ(gTournament.facts->day, 1u);
        FishEvent(Catches());
        EXPECT_EQ(ControlText(25503), "FINAL");
        EXPECT_EQ(ControlText(25518), "DAY 3 OF 3");
        if (event < 2) AfterEvent(nullptr);
    }
    // Two days between events on the status screen, then the next event's
    // lake conditions; no award before the fourth event.
    EXPECT_TRUE(gRun.awards.empty());
    EXPECT_EQ(gRun.opened.back(), "career standings");
    EXPECT_EQ(gCareerScreens.playerPlace, 0);

    // Saved here: the records a career's saved game holds.
    std::vector<u8> saved(32768);
    MemRWStream out(static_cast<u32>(saved.size()), saved.data());
    ASSERT_TRUE(gCircuit.Save(&out));
    ASSERT_TRUE(career::SavedGameParts().SaveTournament(&out));

    const Outcome first = RestOfCareer();
    // The leader after the fourth event sees the classic award, the
    // qualifiers let the player in, and the winner of the final gets gold.
    EXPECT_EQ(first.awards, (std::vector<i32>{3, 0}));
    EXPECT_EQ(first.finalPlace, 0);
    // Four wins of a hundred points each before the final.
    EXPECT_EQ(first.qualifiers, "In at " + OrdinalText(1) + " with 400.");
    EXPECT_EQ(first.opened.back(), "main menu");
    ASSERT_EQ(first.hall.size(), 1u);
    EXPECT_EQ(first.hall[0].name, "Sam Shore");
    EXPECT_EQ(first.hall[0].score, static_cast<i32>(first.points[0]));
    EXPECT_EQ(first.hall[0].category, HallCategory(false, 0, 1));

    // Loaded again into a fresh program state, the rest comes out the same.
    gTournament = Tournament{tournament};
    gCircuit = Circuit{keptLake};
    freshScreens.Restart();
    InstallRunHooks();
    MemRWStream in(static_cast<u32>(saved.size()), saved.data());
    ASSERT_TRUE(gCircuit.Load(&in));
    ASSERT_TRUE(career::SavedGameParts().LoadTournament(&in));
    const Outcome second = RestOfCareer();
    EXPECT_EQ(second.awards, first.awards);
    EXPECT_EQ(second.opened, first.opened);
    EXPECT_EQ(second.finalPlace, first.finalPlace);
    EXPECT_EQ(second.points, first.points);
    EXPECT_EQ(second.winnings, first.winnings);
    EXPECT_EQ(second.qualifiers, first.qualifiers);
    ASSERT_EQ(second.hall.size(), 1u);
    EXPECT_EQ(second.hall[0].score, first.hall[0].score);
    EXPECT_EQ(second.hall[0].secondValue, first.hall[0].secondValue);
}

}  // namespace
