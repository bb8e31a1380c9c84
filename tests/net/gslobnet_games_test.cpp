// Three game processes meet in a room of the lobby service program through
// the online-service provider and the real client library: they join the
// room, chat through the dispatcher into each other's chat history, play a
// tournament day from the room's conditions to its final standings, and the
// host uploads every player's live-well summary, read back from the
// service's database.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lobnet_service.h"
#include "client/lobbyclient.h"
#include "loader/lobbyloader.h"
#include "net/chatwindow.h"
#include "net/forked_games.h"
#include "net/gsdplay.h"
#include "net/gslobnet_score.h"
#include "net/mpscreens_answers.h"
#include "career/player.h"
#include "net/netsession.h"
#include "scriptedgame.h"
#include "support/fresh_state.h"

namespace net {
namespace {

using net::test::session;

using netforks::RealNow;

constexpr const char* kNames[3] = {"Ann", "Bob", "Cy"};
constexpr u32 kLake = 7;
// How long a game waits for the others before it calls it a hang: a guard
// only, never what the test measures.
constexpr u32 kHangGuardMs = 120000;

struct Outcome {
    u8 joined = 0;    // the comm object was made and the room entered
    u8 players = 0;   // players in the table once the day started
    u8 started = 0;   // reached start state 2
    u8 finalPhase = 0;
    u8 heard = 0;     // HeardLines at the end of the day
    u8 uploads = 0;   // scores the host stored
    u8 host = 0;
};

bool gLake = false;
bool gDayOver = false;
int gIndex = 0;

// Each player's live-well summary differs, so the stored records tell them apart.
LiveWellReplyMsg Summary(int index) {
    LiveWellReplyMsg s;
    const u32 v[5] = {static_cast<u32>(3 + index), static_cast<u32>(0x1234 + index), static_cast<u32>(0x0456 + index),
                      static_cast<u32>(9 + index), static_cast<u32>(1 + index)};
    for (int i = 0; i < 5; ++i) s.values[i] = v[i];
    return s;
}

void InstallHooks(int index) {
    gIndex = index;
    test::UseScriptedGame();
    // The online path asks no name: the player is known by the lobby's user
    // name alone (the name of an earlier game gives way to it).
    std::snprintf(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, "%s", gIndex == 1 ? "Earlier" : "");
    test::Game().answers.LakeLoaded = [] { return gLake; };
    test::Game().answers.EnterLake = [](const char* name) { return gLake = std::strcmp(name, "Pine Lake") == 0; };
    test::Game().answers.LakeName = [] { return std::string("Pine Lake"); };
    test::Game().answers.LakeNameById = [](u32 id) { return id == kLake ? std::string("Pine Lake") : std::string(); };
    test::Game().answers.LakeId = [] { return kLake; };
    test::Game().answers.LakeListIds = [](u32* out, u32 max) {
        if (max >= 1) out[0] = kLake;
        return 1u;
    };
    test::Game().answers.TimeScale = [] { return 16.0f; };
    gSession.tournament.day = 0;  // 1 once the day has started
    test::Game().answers.FishingDayOver = [] { return gDayOver; };
    test::Game().answers.LiveWellSummary = [] { return Summary(gIndex); };
    // The window pump polls the client library (its callbacks queue the
    // received messages), as the program's message pump does.
    test::Game().answers.PumpWindowMessages = [] {
        if (session.comm) session.comm->GetConnectionStatus();
    };
}

// Bit i: player i's line is in the chat history (a player's own line goes
// to the others only).
u8 HeardLines() {
    u8 heard = 0;
    for (i32 n = 0; n < Chat().lineCount; ++n)
        for (int i = 0; i < 3; ++i)
            if (ChatHistoryLine(n) == "(" + std::string(kNames[i]) + "): tight lines from " + kNames[i])
                heard |= static_cast<u8>(1 << i);
    return heard;
}

u8 Others(int index) { return static_cast<u8>(7 & ~(1 << index)); }

// Players in room 7, as the service lists them.
int PlayersInTheRoom(const ServiceProcess& service) {
    const std::string list = service.Admin("players 7");
    return static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 1;
}

// One game, from joining the room to the end of the day; reports through the pipe.
[[noreturn]] void RunGame(int index, int out, const ServiceProcess& service) {
    InstallHooks(index);
    gNetIniFile.clear();
    lobby::RegisterClientLibrary(LOBBY_CLIENT_FILE);
    setenv("KV_LOBBY_START", service.Start(kNames[index]).c_str(), 1);
    // The players join in turn, the host first (the room's first place).
    const u32 deadline = RealNow() + kHangGuardMs;
    while (PlayersInTheRoom(service) < index && RealNow() < deadline) usleep(5000);
    Outcome o;
    if (ConnectNetworkGame(session, 3) != 0 || !session.comm) _exit(2);
    o.joined = 1;
    bool standingsSent = false, finalSent = false, chatted = false;
    u32 startedAt = 0;
    while (RealNow() < deadline && session.comm) {
        PumpNetworkGame(session);
        if (session.startState == 2 && !startedAt) {
            o.started = 1;
            o.players = static_cast<u8>(session.playerCount);
            startedAt = RealNow();
            gSession.tournament.day = 1;
        }
        if (startedAt && !chatted) {
            const std::string line = std::string("tight lines from ") + kNames[index];
            chatted = SendChatText(session, 0, 0, line.c_str()) == 0;
        }
        if (IsGameHost(session) && session.players) {
            int confirmed = 0;
            for (const NetPlayerEntry& e : *session.players) confirmed += e.id && e.lakeConfirmed;
            if (!standingsSent && confirmed == 2) {
                const std::vector<u8> standings(3200, 0);
                BroadcastTournamentRecord(session, standings.data(), 3200);
                standingsSent = true;
            }
            // The day ends once every guest is on the water (its line came).
            if (startedAt && HeardLines() == Others(index)) gDayOver = true;
            if (session.dayEndPhase >= 2 && !finalSent) {
                finalSent = true;
                const std::vector<u8> standings(3200, 0);
                BroadcastTournamentRecord(session, standings.data(), 3200);
            }
        }
        if (session.dayEndPhase == 4 && (!IsGameHost(session) || finalSent) && HeardLines() == Others(index)) break;
        usleep(5000);
    }
    o.finalPhase = static_cast<u8>(session.dayEndPhase);
    o.heard = HeardLines();
    o.host = session.comm && IsGameHost(session);
    if (o.host && session.players) {
        // The day's scores: every guest's live well asked for; the query
        // stores each answer itself.
        std::vector<u32> guests;
        for (const NetPlayerEntry& e : *session.players)
            if (e.id && e.id != session.localId) guests.push_back(e.id);
        for (u32 id : guests) {
            LiveWellReplyMsg s;
            if (QueryPlayerLiveWell(session, id, &s)) ++o.uploads;
        }
        if (UploadOwnScore(session) == 0) ++o.uploads;
    }
    if (write(out, &o, sizeof o) != sizeof o) _exit(5);
    // Guests stay to answer the host's questions until the host has gone.
    const u32 stay = RealNow() + (o.host ? 500 : kHangGuardMs);
    while (RealNow() < stay && session.comm && (o.host || session.playerCount >= 3)) {
        PumpNetworkGame(session);
        usleep(5000);
    }
    LeaveNetworkGame(session, true);
    _exit(0);
}

// One line of the admin "scores" answer.
struct StoredScore {
    u32 id = 0, lake = 0, day = 0;
    std::string player;
    std::vector<u8> record;
};

std::vector<StoredScore> ParseScores(const std::string& text) {
    std::vector<StoredScore> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != "end") {
        std::istringstream l(line);
        StoredScore s;
        std::string hex;
        l >> s.id >> s.lake >> s.day >> s.player >> hex;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            s.record.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        out.push_back(std::move(s));
    }
    return out;
}

u32 Word(const std::vector<u8>& r, size_t at, size_t bytes) {
    u32 v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= static_cast<u32>(r[at + i]) << (8 * i);
    return v;
}

TEST(LobnetGames, ThreeGamesJoinARoomChatPlayADayAndStoreTheirScores) {
    ServiceProcess service;
    ASSERT_NE(service.port, 0) << "the lobby service did not start";
    // The room: a tournament of one day on lake 7.
    std::string conditions;
    u8 record[25] = {kLake, 0, 0, 0, 6, 14, 0xD0, 0x07, 7, 0};
    record[20] = 1;  // day length setting
    record[21] = 1;  // days
    char two[3];
    for (u8 b : record) std::snprintf(two, sizeof two, "%02x", b), conditions += two;
    ASSERT_EQ(service.Admin("conditions 7 1 " + conditions), "ok\n");
    ASSERT_EQ(service.Admin("option 7 mode 1"), "ok\n");

    const std::vector<Outcome> outcomes =
        netforks::RunForkedGames<Outcome>(3, 0, [&service](int i, int out) { RunGame(i, out, service); });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(outcomes[i].joined, 1);
        EXPECT_EQ(outcomes[i].players, 3);
        EXPECT_EQ(outcomes[i].started, 1);
        EXPECT_EQ(outcomes[i].finalPhase, 4);
        EXPECT_EQ(outcomes[i].heard, Others(i)) << "the others' lines in every history";
        EXPECT_EQ(outcomes[i].host, i == 0 ? 1 : 0);
    }
    EXPECT_EQ(outcomes[0].uploads, 3);

    // The stored records, one a player, byte for byte as the host built them.
    const std::vector<StoredScore> scores = ParseScores(service.Admin("scores 7"));
    ASSERT_EQ(scores.size(), 3u);
    std::vector<u8> gameId;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kNames[i]);
        const StoredScore* s = nullptr;
        for (const StoredScore& x : scores)
            if (x.player == kNames[i]) s = &x;
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->record.size(), kScoreRecordBytes);
        EXPECT_EQ(s->lake, kLake);
        EXPECT_EQ(s->day, 1u);
        const std::vector<u8>& r = s->record;
        EXPECT_EQ(Word(r, 0, 4), kScoreRecordVersion);
        EXPECT_EQ(Word(r, 4, 4), 7u);
        EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 8), kNames[i]);
        EXPECT_EQ(r[55], 1);  // a tournament game
        const LiveWellReplyMsg want = Summary(i);
        EXPECT_EQ(r[56], want.values[0]);
        EXPECT_EQ(Word(r, 57, 2), want.values[1]);
        EXPECT_EQ(Word(r, 59, 2), want.values[2]);
        EXPECT_EQ(r[61], want.values[3]);
        EXPECT_EQ(r[62], want.values[4]);
        // One game: every record carries the host's game identifier.
        const std::vector<u8> id(r.begin() + 38, r.begin() + 54);
        if (gameId.empty()) gameId = id;
        EXPECT_EQ(id, gameId);
        EXPECT_NE(id, std::vector<u8>(16, 0));
    }
}

// A comm object of the online service whose score procedure answers as told.
class ScoreComm : public GSComm {
public:
    ScoreComm() : GSComm(kProviderOnline) {}
    i32 answer = 0;
    int calls = 0;
    i32 TournamentDBExec(const char* procedure, const void*, u32 inputSize, void*, u32* outputSize) override {
        ++calls;
        EXPECT_STREQ(procedure, "P_Kovra3D_PreSaveScore");
        EXPECT_EQ(inputSize, kScoreRecordBytes);
        EXPECT_EQ(*outputSize, 256u);
        return answer;
    }
};

// Scores go only from an online game with a room, for a player in the table;
// a refusal shows network text 8.
TEST(LobnetScores, OnlyAnOnlineRoomGameStoresAndARefusalIsShown) {
    static std::vector<u32> shown;
    shown.clear();
    test::UseScriptedGame();
    test::Game().answers.ShowNetText = [](u32 n) { shown.push_back(n); };
    auto* comm = new ScoreComm;
    session.comm = comm;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    (*session.players)[0].id = 4;
    std::strcpy((*session.players)[0].name, "Ann");
    struct Case {
        const char* what;
        bool networkGame;
        u32 room, player;
        i32 answer, result;
        int calls;
    } cases[] = {
        {"not a network game", false, 7, 4, 0, 1, 0},
        {"no room", true, 0, 4, 0, 1, 0},
        {"not in the table", true, 7, 5, 0, 1, 0},
        {"stored", true, 7, 4, 0, 0, 1},
        {"refused", true, 7, 4, -4, -4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comm->calls = 0;
        comm->answer = c.answer;
        shown.clear();
        session.facts.inProgress = c.networkGame;
        session.roomNumber = c.room;
        EXPECT_EQ(UploadScore(session, c.player, Summary(0)), c.result);
        EXPECT_EQ(comm->calls, c.calls);
        EXPECT_EQ(shown, c.answer ? std::vector<u32>{8} : std::vector<u32>{});
    }
    delete comm;
    test::Renew(session);
}

// A service that leaves a score unanswered costs one wait per day end, not
// one per player: the day's other scores are not asked for and fail as that
// one did, each saying so; the next day, and another game, are asked again,
// and a refusal (an answer) never stops the day's others.
TEST(LobnetScores, AnUnansweredScoreIsTheDayEndsOnlyWait) {
    static std::vector<u32> shown;
    const FreshState<SessionFacts> fresh(gSession);
    test::UseScriptedGame();
    test::Game().answers.ShowNetText = [](u32 n) { shown.push_back(n); };
    auto* comm = new ScoreComm;
    session.comm = comm;
    session.facts.inProgress = true;
    session.roomNumber = 7;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    for (u32 i = 0; i < 4; ++i) {
        (*session.players)[i].id = i + 1;
        std::snprintf((*session.players)[i].name, sizeof (*session.players)[i].name, "P%u", i + 1);
    }
    struct Case {
        const char* what;
        u32 day;
        u8 game;        // the game id's first byte
        i32 answer;     // the service's answer to each score asked for
        int calls;      // scores asked for in the day end of four players
    } cases[] = {
        {"day 1 unanswered", 1, 1, lobby::kDbNoAnswer, 1},
        {"day 1's end once more", 1, 1, lobby::kDbNoAnswer, 0},
        {"day 2 unanswered", 2, 1, lobby::kDbNoAnswer, 1},
        {"another game's day 2", 2, 2, lobby::kDbNoAnswer, 1},
        {"day 3 refused", 3, 2, -4, 4},
        {"day 4 stored", 4, 2, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSession.tournament.day = c.day;
        session.gameId[0] = c.game;
        comm->calls = 0;
        comm->answer = c.answer;
        shown.clear();
        for (u32 id = 1; id <= 4; ++id) EXPECT_EQ(UploadScore(session, id, Summary(0)), c.answer) << id;
        EXPECT_EQ(comm->calls, c.calls);
        EXPECT_EQ(shown, c.answer ? std::vector<u32>(4, 8) : std::vector<u32>{});
    }
    delete comm;
    test::Renew(session);
}

}  // namespace
}  // namespace net
