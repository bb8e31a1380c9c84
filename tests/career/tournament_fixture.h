// A tournament test: a fresh record and settings, a recording stand-in, the
// names table "NPCNames.gst" (group 1 men, group 2 women) and a lake with
// species slots and hole points whose file always matches.
#pragma once

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/gstext.h"
#include "base/random.h"
#include "career/weighin.h"
#include "career_fixture.h"
#include "gst/gst_writer.h"
#include "support/career_doubles.h"
#include "world/lakedata.h"

namespace careertest {

// Answers true without comparing anything, so the tournament code goes on with the lake values
// that SetUp writes into the members by hand.
class MatchingLake : public LakeData {
public:
    bool MatchesLakeFile() override { return true; }
};

// Works in both directions. The clock, start, deadline, live well, players and local id are
// answers the callbacks hand to the tournament, while the counters, boat placements and signals
// record what it asked for. The setters write the same times the getters read, so a test sees a
// moved window here.
struct TournamentLog {
    u32 weighIns = 0;
    std::vector<std::pair<i32, i32>> boat;  // x, y of each placement
    career::DayTime clock, start{8, 0, 0, 0}, deadline{16, 0, 0, 0};
    std::vector<career::WeighFish> liveWell;
    u32 clears = 0, notices = 0, finishes = 0;
    std::vector<std::pair<u32, i32>> signals;
    std::vector<career::NetPlayerRow> players;
    u32 localId = 0, broadcasts = 0;
};
// A global because the callbacks in InstallHooks capture nothing; SetUp must replace it before
// each test, or counts and times from the one before carry over.
inline TournamentLog gLog;

class TournamentTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        gLog = TournamentLog{};
        // A fresh record asking the stand-in.
        career::gTournament = career::Tournament{tournament};
        gSession.tournamentSettings = TournamentSettings{};
        career::gStandingsReceived = 0;
        career::gTournamentSettingsChanged = false;
        InstallHooks();
        InitRandom();
        SetCurrentLakeData(&matching);
        matching.lakeId = 5;
        matching.startCount = 1;
        matching.starts[0] = {1000, 2000, 90};
        matching.holeCount = 12;
        // The position gives away the index: hole 7 lies at 700, 350, so a recorded placement
        // shows where the boat went. Twelve points make two whole groups of five, with 10 and 11
        // left over.
        for (i32 i = 0; i < 12; ++i) matching.holes[i] = {100 * i, 50 * i, 0};
        // Largemouth (group 0) and pike (group 1).
        matching.species[0] = {0, 100, 40, 20, 60};
        matching.species[1] = {4, 300, 150, 80, 40};
        std::vector<std::string> names = {"@1"};
        // Two lines an angler, name then home. The prefix shows which group was drawn and the
        // number which entry.
        for (int i = 0; i < 100; ++i) names.insert(names.end(), {"Man" + std::to_string(i), "Town" + std::to_string(i)});
        names.push_back("@2");
        for (int i = 0; i < 100; ++i) names.insert(names.end(), {"Woman" + std::to_string(i), "City" + std::to_string(i)});
        std::string error;
        ASSERT_TRUE(gst::WriteTable(dir.Host("NPCNames.gst"), names, &error)) << error;
        ASSERT_NE(LoadText(career::kNpcNamesFirstId, "NPCNames.gst", 0), nullptr);
    }
    void TearDown() override {
        UnloadText(career::kNpcNamesFirstId);
        career::gTournamentHooks = career::DefaultTournamentHooks();
        // The record was built on the tournament member, which ends with this fixture, so a fresh
        // one takes its place first.
        career::gTournament = career::Tournament{};
        CareerTest::TearDown();
    }
    // The tournament's stand-in and the network's entries, recorded in gLog.
    void InstallHooks() {
        tournament = TournamentDouble{};
        TournamentDouble& t = tournament;
        t.weighIn = [] { ++gLog.weighIns; };
        t.clockNow = [] { return gLog.clock; };
        t.setClock = [](const career::DayTime& time) { gLog.clock = time; };
        t.periodStart = [] { return gLog.start; };
        t.deadline = [] { return gLog.deadline; };
        t.setPeriodStart = [](const career::DayTime& time) { gLog.start = time; };
        t.setDeadline = [](const career::DayTime& time) { gLog.deadline = time; };
        t.placeBoat = [](f32 x, f32 y, f32) { gLog.boat.emplace_back(static_cast<i32>(x), static_cast<i32>(y)); };
        t.liveWellFish = [](career::WeighFish* out, u32 max) {
            u32 n = 0;
            for (; n < gLog.liveWell.size() && n < max; ++n) out[n] = gLog.liveWell[n];
            return n;
        };
        t.liveWellClear = [] { ++gLog.clears; };
        t.finishHoles = [] { ++gLog.finishes; };
        career::TournamentHooks& h = career::gTournamentHooks;
        // Defaults first, so entries not replaced below keep their usual behaviour.
        h = career::DefaultTournamentHooks();
        h.ShowNotice = [](const char*, u32) { ++gLog.notices; };
        h.NetPlayers = [](career::NetPlayerRow* out, u32 max) {
            u32 n = 0;
            for (; n < gLog.players.size() && n < max; ++n) out[n] = gLog.players[n];
            return n;
        };
        h.LocalNetId = [] { return gLog.localId; };
        // A record of 3200 bytes, or 800 words, adds 1 and another size adds 1000, so a test that
        // expects one broadcast checks the size as well.
        h.BroadcastStandings = [](const u32*, u32 bytes) { gLog.broadcasts += bytes == 3200 ? 1 : 1000; };
        h.SendHoleSignal = [](u32 id, i32 hole) { gLog.signals.emplace_back(id, hole); };
    }
    TournamentDouble tournament;
    MatchingLake matching;
};

}  // namespace careertest
