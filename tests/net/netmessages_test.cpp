// The dispatcher and the session over a fake comm object: malformed and
// forged messages do nothing, the handshakes, the pump's receive drop and
// dispatch guard, the live-well query's backlog, the host election.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakecomm.h"
#include "career/player.h"
#include "net/netsession.h"
#include "screens/lakeselect.h"
#include "scriptedgame.h"
#include "support/fresh_state.h"

namespace net {
namespace {

using net::test::session;

using test::FakeComm;

constexpr u32 kHost = 1, kMe = 2, kOther = 3;

// Every hook that acts counts; a refused message must leave the count at 0.
int gActions = 0;

struct SessionFixture : ::testing::Test {
    FreshState<SessionFacts> freshSession{gSession};
    FakeComm* comm = nullptr;
    u32 now = 100000;
    static SessionFixture* self;

    void SetUp() override {
        self = this;
        gActions = 0;
        test::Renew(session);
        comm = new FakeComm;
        session.comm = comm;
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        session.localId = kMe;
        session.hostId = kHost;
        comm->Player(kHost, "Host");
        comm->Player(kMe, "Me");
        comm->Player(kOther, "Other");
        test::UseScriptedGame();
        test::Game().answers.NowMs = [] { return self->now; };
        test::Game().answers.SleepMs = [](u32 ms) { self->now += ms; };
        test::Game().answers.LakeLoaded = [] { return true; };
        test::Game().answers.LakeName = [] { return std::string("Pine Lake"); };
        test::Game().answers.LakeId = [] { return 7u; };
        test::Game().answers.CreateOpponentBoat = [](u32 id) -> void* { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); };
        test::Game().answers.ShowNotice = [](const char*, u32) { ++gActions; };
        test::Game().answers.ShowText = [](const char*) { ++gActions; };
        test::Game().answers.ShowNetText = [](u32) { ++gActions; };
        test::Game().answers.EnterLake = [](const char*) { ++gActions; return true; };
        test::Game().answers.ApplyLakeConditions = [](const LakeConditions&) { ++gActions; };
        test::Game().answers.ClockSet = [](const ClockSyncMsg&) { ++gActions; };
        test::Game().answers.SetStandings = [](const std::vector<u32>&) { ++gActions; return true; };
        test::Game().answers.TournamentSetup = [] { ++gActions; };
        test::Game().answers.MoveToHole = [](i32) { ++gActions; };
        test::Game().answers.SetOpponentBoat = [](void*, const BoatStateMsg&) { ++gActions; };
        test::Game().answers.ApplyWeather = [](const u8*, u32) { ++gActions; };
        test::Game().answers.SetPlayerProfile = [](u32, const u8*) { ++gActions; };
        test::Game().answers.SetTimeScale = [](f32) { ++gActions; };
        // The lake of the games below is in the local list.
        lakeselect::TheLakeList().Clear();
        lakeselect::TheLakeList().Add("Pine Lake", 0, "Pine Lake", 7);
        RefreshNetPlayerTable(session);
        session.gameRunning = true;
        session.facts.tournament = 1;
    }
    void TearDown() override {
        session.comm = nullptr;
        delete comm;
        test::Renew(session);
        lakeselect::TheLakeList().Clear();
    }
    i32 Handle(u32 type, u32 from, std::vector<u8> data) {
        const u32 size = static_cast<u32>(data.size());
        data.push_back(0);
        return HandleNetMessage(session, type, from, data.data(), size);
    }
};
SessionFixture* SessionFixture::self = nullptr;

std::vector<u8> Words(std::initializer_list<u32> words) {
    std::vector<u8> out;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(w >> (8 * i)));
    return out;
}

std::vector<u8> Conditions(u32 season = 1, u32 clarity = 2, u32 weather = 3, u32 wind = 1, u32 hour = 9) {
    LakeConditions c{};
    c.season = season;
    c.clarity = clarity;
    c.weatherType = weather;
    c.windType = wind;
    c.timeOfDay[0] = hour;
    c.waterLevel = 1.5f;
    const u8* p = reinterpret_cast<const u8*>(&c);
    return std::vector<u8>(p, p + sizeof c);
}

std::vector<u8> GameStart(std::vector<u8> conditions, bool status, f32 scale) {
    std::vector<u8> m = {'P', 'i', 'n', 'e', ' ', 'L', 'a', 'k', 'e', 0};
    m.insert(m.end(), conditions.begin(), conditions.end());
    if (status) m.insert(m.end(), 64, 0);
    const u8* f = reinterpret_cast<const u8*>(&scale);
    m.insert(m.end(), f, f + 4);
    return m;
}

// Entry 0's order number (word 4) and network player id (word 7).
std::vector<u8> Standings(u32 badOrder = 0, u8 netId = 0) {
    std::vector<u8> s(3200, 0);
    if (badOrder) s[4 * 4] = static_cast<u8>(badOrder);
    s[7 * 4] = netId;
    return s;
}

std::vector<u8> Float2(f32 x, f32 y) {
    std::vector<u8> b(24, 0);
    std::memcpy(b.data(), &x, 4);
    std::memcpy(b.data() + 4, &y, 4);
    return b;
}

struct Malformed {
    const char* what;
    u32 type;
    std::vector<u8> data;
};

// Every message here is either too short, out of range or from a player that
// may not send it: none may act or send anything.
TEST_F(SessionFixture, MalformedAndForgedMessagesNeitherCrashNorAct) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const std::vector<Malformed> cases = {
        {"notice empty", NetNotice, {}},
        {"game start empty", NetGameStart, {}},
        {"game start short", NetGameStart, std::vector<u8>(1 + 104 + 4 - 1, 'a')},
        {"game start no name end", NetGameStart, std::vector<u8>(200, 'a')},
        {"game start between layouts", NetGameStart, [] { auto m = GameStart(Conditions(), false, 1); m.push_back(0); return m; }()},
        {"game start season", NetGameStart, GameStart(Conditions(4), false, 1)},
        {"game start clarity", NetGameStart, GameStart(Conditions(1, 5), false, 1)},
        {"game start weather", NetGameStart, GameStart(Conditions(1, 2, 8), false, 1)},
        {"game start wind", NetGameStart, GameStart(Conditions(1, 2, 3, 5), false, 1)},
        {"game start scale 0", NetGameStart, GameStart(Conditions(), true, 0)},
        {"game start scale nan", NetGameStart, GameStart(Conditions(), false, nan)},
        {"game start scale negative", NetGameStart, GameStart(Conditions(), false, -2)},
        {"clock empty", NetClockSync, {}},
        {"clock short", NetClockSync, std::vector<u8>(15, 0)},
        {"clock hour", NetClockSync, Words({24, 0, 0, 0})},
        {"clock minute", NetClockSync, Words({1, 60, 0, 0})},
        {"clock second", NetClockSync, Words({1, 0, 60, 0})},
        {"clock ms", NetClockSync, Words({1, 0, 0, 1000})},
        {"host id empty", NetHostId, {}},
        {"host id short", NetHostId, {1, 0, 0}},
        {"host id unknown", NetHostId, Words({77})},
        {"standings empty", NetStandings, {}},
        {"standings short", NetStandings, std::vector<u8>(3199, 0)},
        {"standings long", NetStandings, std::vector<u8>(3204, 0)},
        {"standings order", NetStandings, Standings(100)},
        {"final standings order", NetFinalStandings, Standings(200)},
        {"conditions empty", NetLakeConditions, {}},
        {"conditions short", NetLakeConditions, std::vector<u8>(103, 0)},
        {"conditions range", NetLakeConditions, Conditions(9)},
        {"hole empty", NetMoveToHole, {}},
        {"hole short", NetMoveToHole, {0, 0, 0}},
        {"hole index", NetMoveToHole, Words({5})},
        {"hole -3", NetMoveToHole, Words({0xFD})},
        {"boat empty", NetBoatState, {}},
        {"boat short", NetBoatState, std::vector<u8>(23, 0)},
        {"boat nan", NetBoatState, Float2(nan, 1)},
        {"boat inf", NetBoatState, Float2(1, std::numeric_limits<f32>::infinity())},
        {"weather long", NetWeather, std::vector<u8>(1025, 0)},
        {"weather bad length", NetWeather, Words({0, 200})},
        {"weather zero length", NetWeather, Words({0, 0})},
        {"profile empty", NetPlayerProfile, {}},
        {"profile short", NetPlayerProfile, std::vector<u8>(21, 0)},
        {"profile skill", NetPlayerProfile, [] { auto p = Words({3}); p.resize(22); return p; }()},
        {"game id short", NetGameId, std::vector<u8>(15, 0)},
        {"service chat short", NetServiceChat, std::vector<u8>(33, 'a')},
        {"service chat name unterminated", NetServicePrivate, std::vector<u8>(40, 'a')},
        {"chat empty", NetChat, {}},
        {"whisper empty", NetWhisper, {}},
        {"unused 1008", 1008, {}},
        {"unused 1020", 1020, {1, 2, 3}},
        {"group 0x5004", 0x5004, {}},
        {"unknown", 0x12345, {}},
    };
    for (const Malformed& c : cases) {
        gActions = 0;
        comm->sent.clear();
        EXPECT_EQ(Handle(c.type, kHost, c.data), 0) << c.what;
        EXPECT_EQ(gActions, 0) << c.what;
        EXPECT_TRUE(comm->sent.empty()) << c.what;
        EXPECT_EQ(session.hostId, kHost) << c.what;
    }
    // The same messages well formed do act (so the table above tests something).
    const std::vector<Malformed> good = {
        {"game start", NetGameStart, GameStart(Conditions(), false, 2)},
        {"game start with status", NetGameStart, GameStart(Conditions(), true, 2)},
        {"clock", NetClockSync, Words({23, 59, 59, 999})},
        {"standings", NetStandings, Standings(99)},
        {"standings, network id past 99", NetStandings, Standings(0, 150)},
        {"conditions", NetLakeConditions, Conditions()},
        {"hole next", NetMoveToHole, Words({0xFE})},
        {"hole none", NetMoveToHole, Words({0x9D})},
        {"hole 4", NetMoveToHole, Words({4})},
        {"weather", NetWeather, Words({0, 8})},
        {"profile", NetPlayerProfile, [] { auto p = Words({2}); p.resize(22); return p; }()},
        {"notice", NetNotice, {'x', 0}},
    };
    for (const Malformed& c : good) {
        gActions = 0;
        EXPECT_EQ(Handle(c.type, kHost, c.data), 0) << c.what;
        EXPECT_GT(gActions, 0) << c.what;
    }
}

// Host-only types from a guest, and game messages claiming to be the provider's.
TEST_F(SessionFixture, HostOnlyTypesFromAGuestAreRefused) {
    for (u32 type : {1001u, 1002u, 1006u, 1009u, 1011u, 1013u, 1015u, 1017u, 1021u, 1022u, 1023u, 1025u, 1027u,
                     1030u, 1032u}) {
        gActions = 0;
        comm->sent.clear();
        std::vector<u8> data = type == 1001   ? GameStart(Conditions(), false, 1)
                               : type == 1011 || type == 1013 ? Standings()
                               : type == 1027 ? std::vector<u8>{'x', 0}
                               : type == 1030 ? std::vector<u8>(22, 0)
                                              : std::vector<u8>(16, 0);
        const i32 r = Handle(type, kOther, data);
        EXPECT_EQ(r, 0) << type;
        EXPECT_EQ(gActions, 0) << type;
        EXPECT_TRUE(comm->sent.empty()) << type;
    }
    EXPECT_EQ(session.facts.tournament, 1u);
}

TEST_F(SessionFixture, AllReadyFromAGuestIsIgnoredByGuestsAndTakenByTheHost) {
    session.facts.tournament = 0;
    session.startState = 0;
    Handle(NetAllReady, kOther, {});
    EXPECT_EQ(session.startState, 0);
    Handle(NetAllReady, kHost, {});
    EXPECT_EQ(session.startState, 1);
    Handle(NetAllReady, kHost, {});
    EXPECT_EQ(session.startState, 2);
    EXPECT_EQ(comm->CountSent(NetAllReady), 1u);  // the guest's echo
    // As host: a guest's echo repeats the last step.
    session.hostId = kMe;
    comm->host = true;
    session.startState = 2;
    Handle(NetAllReady, kOther, {});
    EXPECT_EQ(session.startState, 2);
}

TEST_F(SessionFixture, StandingsAckMakesTheHostSendAllReadyOnce) {
    session.hostId = kMe;
    session.startState = 0;
    Handle(NetStandingsAck, kOther, {});
    Handle(NetStandingsAck, kHost, {});
    EXPECT_EQ(comm->CountSent(NetAllReady), 1u);
    EXPECT_EQ(session.startState, 1);
}

TEST_F(SessionFixture, LakeListWithTheLakeGetsOneGameStartAndWithoutItRemoval) {
    session.hostId = kMe;
    comm->host = true;
    Handle(NetLakeList, kOther, Words({3, 7, 0, 9}));
    EXPECT_EQ(comm->CountSent(NetGameStart), 1u);
    EXPECT_EQ(FindNetPlayer(session, kOther)->lakeConfirmed, 1u);
    // Its later hello does not ask for the list again.
    comm->sent.clear();
    Handle(NetPlayerHello, kOther, {});
    EXPECT_EQ(comm->CountSent(NetLakeListRequest), 0u);
    // The id after a zero does not count.
    comm->sent.clear();
    gActions = 0;
    comm->Player(4, "Late");
    RefreshNetPlayerTable(session);
    Handle(NetLakeList, 4, Words({3, 0, 7}));
    EXPECT_EQ(comm->CountSent(NetMissingLake), 1u);
    EXPECT_EQ(comm->CountSent(NetGameStart), 0u);
    EXPECT_EQ(comm->FindPlayer(4), nullptr);
}

// Who hosts is the host's word: a guest naming itself or another as host is
// ignored while the host is in the session; once the host has gone, only
// the player the election picks is taken. The session's record tells the
// other layers whether this machine hosts.
TEST_F(SessionFixture, HostIdIsTakenFromTheHostOrAsTheElectionPicks) {
    struct Case {
        const char* what;
        u32 local;
        bool hostGone;
        u32 from, named, wantHost;
    } const cases[] = {
        {"a guest names itself", kMe, false, kOther, kOther, kHost},
        {"a guest names us", kMe, false, kOther, kMe, kHost},
        {"the host names its successor", kMe, false, kHost, kOther, kOther},
        {"the host names us its successor", kMe, false, kHost, kMe, kMe},
        {"after the host, a guest the election does not pick", kMe, true, kOther, kOther, kHost},
        {"after the host, the player the election picks", kOther, true, kMe, kMe, kMe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comm->Drop(kHost);
        comm->Drop(kMe);
        comm->Drop(kOther);
        comm->Player(kHost, "Host");
        comm->Player(kMe, "Me");
        comm->Player(kOther, "Other");
        RefreshNetPlayerTable(session);
        session.localId = c.local;
        session.hostId = kHost;
        if (c.hostGone) comm->Drop(kHost);
        Handle(NetHostId, c.from, Words({c.named}));
        EXPECT_EQ(session.hostId, c.wantHost);
        // What the other layers read: whether this machine hosts now.
        EXPECT_EQ(gSession.network.host, c.wantHost == c.local);
    }
}

// The guest told that it lacks the host's lake shows network text 9 with the
// lake's name, unless a box is open already; the game is left either way.
TEST_F(SessionFixture, MissingLakeShowsNetworkTextNineAndLeaves) {
    static std::vector<std::string> shown;
    static bool boxOpen = false;
    shown.clear();
    test::Game().answers.NetText = [](u32 n) { return n == 9 ? std::string("Missing lake:") : std::string("?"); };
    test::Game().answers.ShowTextOk = [](const char* text) { shown.push_back(text); };
    test::Game().answers.MessageBoxOpen = [] { return boxOpen; };
    const std::vector<u8> lake = {'P', 'i', 'n', 'e', ' ', 'L', 'a', 'k', 'e', 0};
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        boxOpen = open;
        shown.clear();
        EXPECT_LT(Handle(NetMissingLake, kHost, lake), 0);
        EXPECT_EQ(shown, open ? std::vector<std::string>{} : std::vector<std::string>{"Missing lake: Pine Lake."});
    }
}

TEST_F(SessionFixture, PumpDropsAMessageThatKeepsFailingAndGoesOn) {
    comm->Queue(NetNotice, kOther, {'a', 0});
    comm->Queue(NetNotice, kOther, {'b', 0});
    comm->failReceives = 3;
    PumpNetworkGame(session);
    // The first was dropped after three failures, the second shown.
    EXPECT_EQ(comm->QueuedCount(), 0u);
    EXPECT_EQ(gActions, 1);
}

TEST_F(SessionFixture, NestedPumpInsideADispatchDoesNotDispatch) {
    static int nested;
    nested = 0;
    test::Game().answers.ShowNotice = [](const char*, u32) {
        ++gActions;
        self->now += 100;
        PumpNetworkGame(session);  // a modal box pumping frames
        ++nested;
    };
    comm->Queue(NetNotice, kOther, {'a', 0});
    comm->Queue(NetNotice, kOther, {'b', 0});
    PumpNetworkGame(session);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(gActions, 2);  // one after the other, never inside each other
}

TEST_F(SessionFixture, LiveWellQueryKeepsOtherMessagesAndStopsWhenThePlayerLeaves) {
    session.hostId = kMe;
    comm->host = true;
    comm->Queue(NetNotice, kOther, {'x', 0});
    comm->Queue(NetLiveWellReply, kOther, Words({3, 120, 60, 5, 0}));
    LiveWellReplyMsg r;
    ASSERT_TRUE(QueryPlayerLiveWell(session, kOther, &r));
    EXPECT_EQ(r.values[0], 3u);
    EXPECT_EQ(r.values[1], 120u);
    EXPECT_EQ(gActions, 1);  // the notice, dispatched afterwards
    // The player leaves instead of answering: no long wait.
    comm->sent.clear();
    const u32 start = now;
    comm->Drop(kOther);
    comm->Queue(NetPlayerLeft, kOther, {});
    EXPECT_FALSE(QueryPlayerLiveWell(session, kOther, &r));
    EXPECT_LT(now - start, 1000u);
    EXPECT_EQ(FindNetPlayer(session, kOther), nullptr);
}

TEST_F(SessionFixture, MasterListStartNeedsAnotherPlayerOutsideADayUnderWay) {
    static int setups = 0;
    static u32 shown = 99;
    static bool consent = false;
    setups = 0;
    test::Game().answers.TournamentSetup = [] { ++setups; };
    test::Game().answers.ShowNetText = [](u32 n) { shown = n; };
    test::Game().answers.AskNetText = [](u32) { return consent; };
    session.hostId = kMe;
    comm->host = true;
    // Only the host ready, the others asked about and refused: nothing starts.
    FindNetPlayer(session, kMe)->readyCount = 1;
    consent = false;
    EXPECT_EQ(MasterListStart(session), 0);
    EXPECT_EQ(setups, 0);
    EXPECT_FALSE(session.joiningClosed);
    // With consent the whole table counts: the set-up runs and joining closes.
    consent = true;
    EXPECT_EQ(MasterListStart(session), 1);
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(session.joiningClosed);
    // Alone outside a day under way: network text 1, nothing starts.
    comm->Drop(kHost);
    comm->Drop(kOther);
    RefreshNetPlayerTable(session);
    FindNetPlayer(session, kMe)->readyCount = 1;
    session.joiningClosed = false;
    EXPECT_EQ(MasterListStart(session), 0);
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(setups, 1);
    // Alone on a later day: the day starts at once.
    gSession.tournament.day = 2;
    session.startState = 0;
    EXPECT_EQ(MasterListStart(session), 1);
    EXPECT_EQ(session.startState, 2);
    EXPECT_EQ(comm->CountSent(NetAllReady), 1u);
}

// A host alone starting a day under way gets the day summary, on the first
// day as on later ones: the rules are the guests' first-day screen.
TEST_F(SessionFixture, ALoneHostStartsEveryDayWithTheDaySummary) {
    static int summaries = 0, dayStarts = 0;
    test::Game().answers.ShowDaySummary = [] { ++summaries; };
    test::Game().answers.ShowDayStart = [](u32) { ++dayStarts; };
    session.hostId = kMe;
    comm->host = true;
    comm->Drop(kHost);
    comm->Drop(kOther);
    RefreshNetPlayerTable(session);
    for (u32 day : {1u, 3u}) {
        SCOPED_TRACE(day);
        gSession.tournament.day = day;
        summaries = dayStarts = 0;
        session.startState = 0;
        session.gameRunning = false;
        FindNetPlayer(session, kMe)->readyCount = 1;
        EXPECT_EQ(MasterListStart(session), 1);
        EXPECT_EQ(summaries, 1);
        EXPECT_EQ(dayStarts, 0);
        EXPECT_EQ(session.startState, 2);
        EXPECT_TRUE(session.gameRunning);
    }
}

// Joining takes the player record's names back from the local row as the
// provider returned it: the information text splits at its last ','.
TEST_F(SessionFixture, JoiningTakesThePlayersNamesFromTheProvidersRow) {
    struct Case {
        const char* info;
        const char* city;
        const char* state;  // null: kept
    } const cases[] = {
        {"Reno, NV", "Reno", "NV"},
        {"St. Paul, Twin Cities,MN", "St. Paul, Twin Cities", "MN"},
        {"Reno", "Reno", nullptr},
        {"", "", nullptr},
        {"Reno,", "Reno", ""},
    };
    const career::Player saved = career::gPlayer;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.info);
        std::snprintf(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, "?");
        std::snprintf(career::gPlayer.city, sizeof career::gPlayer.city, "?");
        std::snprintf(career::gPlayer.state, sizeof career::gPlayer.state, "?");
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        comm->openResult = 0;
        comm->createdId = kMe;
        comm->FindPlayer(kMe)->SetName("Me the 2nd");
        comm->FindPlayer(kMe)->SetInfo(k.info);
        ASSERT_EQ(StartNetworkGame(session, 0), 0);
        EXPECT_STREQ(career::gPlayer.facts->name, "Me the 2nd");
        EXPECT_STREQ(career::gPlayer.city, k.city);
        EXPECT_STREQ(career::gPlayer.state, k.state ? k.state : "?");
    }
    career::gPlayer = saved;
}

TEST(NetSessionRules, StatusIntervalVersionWordAndElection) {
    EXPECT_EQ(StatusIntervalMs(5), 1000u);
    EXPECT_EQ(StatusIntervalMs(6), 1500u);
    EXPECT_EQ(StatusIntervalMs(10), 3500u);
    EXPECT_EQ(ComputeVersionWord("Release Version 1.2", "0.0"), 0x1200u);
    EXPECT_EQ(ComputeVersionWord("Release Version 2.5", "1.3"), 0x2513u);
    // Table rows 10, 20, 30, 40; host 20 leaves; 30 is gone too: 40 is chosen
    // by everybody, whoever runs the walk.
    test::Renew(session);
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    const u32 rows[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) (*session.players)[i].id = rows[i];
    session.hostId = 20;
    for (u32 local : {10u, 40u}) {
        session.localId = local;
        EXPECT_EQ(ElectHost(session, 20, {10, 40}), 40u) << local;
    }
    // The walk wraps to row 0.
    session.hostId = 40;
    for (u32 local : {10u, 30u}) {
        session.localId = local;
        EXPECT_EQ(ElectHost(session, 40, {10, 30}), 10u) << local;
    }
    // A present host keeps its place.
    session.hostId = 30;
    EXPECT_EQ(ElectHost(session, 20, {10, 30}), 30u);
    test::Renew(session);
}

}  // namespace
}  // namespace net
