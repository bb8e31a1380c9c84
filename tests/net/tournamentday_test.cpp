// Three game processes over loopback play a tournament day through the
// session and the dispatcher: hosting and joining, the lake check, the game
// start, the standings handshake, the start of the day, the day's end with
// its acknowledgements and the final standings.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "net/forked_games.h"
#include "net/gsdplay.h"
#include "net/netsession.h"
#include "scriptedgame.h"

namespace net {
namespace {

using net::test::session;

using netforks::RealNow;

struct Outcome {
    u8 started = 0;        // reached start state 2
    u8 dayOverPosted = 0;  // command 50706 posted
    u8 finalPhase = 0;
    u8 players = 0;
    u8 host = 0;  // the game's host at the end
    u8 left = 0;  // left the game mid-day
};

bool gLake = false;
bool gDayOver = false;
bool gPosted = false;
// The host leaves the game shortly after the day has started.
bool gHostLeaves = false;

void InstallHooks() {
    test::UseScriptedGame();
    test::Game().answers.LakeLoaded = [] { return gLake; };
    test::Game().answers.EnterLake = [](const char* name) { return gLake = std::strcmp(name, "Pine Lake") == 0; };
    test::Game().answers.LakeName = [] { return std::string("Pine Lake"); };
    test::Game().answers.LakeId = [] { return 7u; };
    test::Game().answers.LakeListIds = [](u32* out, u32 max) {
        if (max >= 2) out[0] = 9, out[1] = 7;
        return 2u;
    };
    test::Game().answers.GetLakeConditions = [](LakeConditions* c) {
        *c = LakeConditions{};
        c->season = 2;
        c->timeOfDay[0] = 7;
        return true;
    };
    test::Game().answers.TimeScale = [] { return 16.0f; };
    test::Game().answers.FishingDayOver = [] { return gDayOver; };
    test::Game().answers.PostCommand = [](CommandId c) { gPosted = gPosted || c == kDayOverCommand; };
}

// One game: the host (index 0) or a guest. Reports through the pipe.
[[noreturn]] void RunGame(int index, int out) {
    InstallHooks();
    const u32 deadline = RealNow() + netforks::kGameGuardMs;
    // The host has its lake loaded before it opens the game.
    if (index == 0) gLake = true;
    netforks::OpenLoopbackTournament(session, index, deadline);
    bool standingsSent = false, finalSent = false;
    u32 startedAt = 0;
    Outcome o;
    while (RealNow() < deadline && session.comm) {
        PumpNetworkGame(session);
        if (session.startState == 2) {
            o.started = 1;
            if (!startedAt) startedAt = RealNow();
        }
        if (index == 0 && gHostLeaves && startedAt && RealNow() - startedAt > 300) {
            LeaveNetworkGame(session, true);
            o.left = 1;
            break;
        }
        if (IsGameHost(session) && session.players) {
            // The host presses Start once both guests have the lake.
            int confirmed = 0;
            for (const NetPlayerEntry& e : *session.players) confirmed += e.id && e.lakeConfirmed;
            if (index == 0 && !standingsSent && confirmed == 2) {
                const std::vector<u8> standings(3200, 0);
                BroadcastTournamentRecord(session, standings.data(), 3200);
                standingsSent = true;
            }
            if (startedAt && RealNow() - startedAt > (gHostLeaves ? 1500u : 500u)) gDayOver = true;
            if (session.dayEndPhase >= 2 && !finalSent) {
                finalSent = true;
                const std::vector<u8> standings(3200, 0);
                BroadcastTournamentRecord(session, standings.data(), 3200);
            }
        }
        if (session.dayEndPhase == 4 && (!IsGameHost(session) || finalSent)) break;
        usleep(5000);
    }
    o.dayOverPosted = gPosted;
    o.finalPhase = static_cast<u8>(session.dayEndPhase);
    o.players = static_cast<u8>(session.playerCount);
    o.host = session.comm && IsGameHost(session);
    if (write(out, &o, sizeof o) != sizeof o) _exit(5);
    netforks::StayUntilReleased([] {
        if (session.comm) PumpNetworkGame(session);
    });
    _exit(0);
}

std::vector<Outcome> PlayDay() {
    const u16 base = static_cast<u16>(36000 + (getpid() % 1500) * 16);
    const std::string ports = std::to_string(base) + "-" + std::to_string(base + 7);
    setenv("KV_DPLAY_PORTS", ports.c_str(), 1);
    gNetIniFile.clear();
    return netforks::RunForkedGames<Outcome>(3, RunGame);
}

TEST(TournamentDayOverLoopback, ThreeGamesPlayADay) {
    gHostLeaves = false;
    const std::vector<Outcome> outcomes = PlayDay();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].players, 3);
        EXPECT_EQ(outcomes[i].started, 1);
        EXPECT_EQ(outcomes[i].finalPhase, 4);
        EXPECT_EQ(outcomes[i].dayOverPosted, 1);
    }
    EXPECT_EQ(outcomes[0].host + outcomes[1].host + outcomes[2].host, 1);
}

// The host leaves once the day is under way: the next player takes over and
// carries the day to its end with the remaining guest.
TEST(TournamentDayOverLoopback, NewHostCarriesTheDayWhenTheHostLeaves) {
    gHostLeaves = true;
    const std::vector<Outcome> outcomes = PlayDay();
    gHostLeaves = false;
    EXPECT_EQ(outcomes[0].left, 1);
    EXPECT_EQ(outcomes[0].started, 1);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].left, 0);
        EXPECT_EQ(outcomes[i].players, 2);
        EXPECT_EQ(outcomes[i].started, 1);
        EXPECT_EQ(outcomes[i].finalPhase, 4);
        EXPECT_EQ(outcomes[i].dayOverPosted, 1);
    }
    EXPECT_EQ(outcomes[1].host, 1);
    EXPECT_EQ(outcomes[2].host, 0);
}

}  // namespace
}  // namespace net
