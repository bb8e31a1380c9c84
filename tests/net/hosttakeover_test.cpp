// Connecting by transport, the status notice, room conditions, the successor
// a leaving host names and what a new host does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "fakecomm.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/netsession.h"

namespace net {
namespace {

using test::FakeComm;

constexpr u32 kHost = 1, kMe = 2, kOther = 3, kFourth = 4;

// What the hooks were asked to do, in order.
std::vector<std::string> gCalls;
bool gLakeLoaded = true;
u32 gDay = 0, gDays = 3;
bool gConditionsOpen = false, gContinueExists = false;
std::vector<RoomConditions> gApplied;

void Call(const std::string& s) { gCalls.push_back(s); }

// The chat's players as the session's table holds them.
std::vector<ChatPlayer> TablePlayers() {
    std::vector<ChatPlayer> rows;
    for (u32 i = 0; gNet.players && i < kMaxNetPlayers && (*gNet.players)[i].id; ++i)
        rows.push_back({static_cast<i32>((*gNet.players)[i].id), (*gNet.players)[i].name});
    return rows;
}

void InstallRecordingHooks() {
    gCalls.clear();
    gApplied.clear();
    gLakeLoaded = true;
    gDay = 0;
    gDays = 3;
    gConditionsOpen = gContinueExists = false;
    gNetHooks = DefaultNetHooks();
    gNetHooks.SleepMs = [](u32) {};
    gNetHooks.OpenLakeSelect = [](u32 c) { Call("lakeselect " + std::to_string(c)); };
    gNetHooks.OpenLakeConditions = [](u32 c) { Call("conditions " + std::to_string(c)); };
    gNetHooks.OpenMultiplayerScreen = [] { Call("multiplayer"); };
    gNetHooks.OpenNetworkScreen = [] { Call("network"); };
    gNetHooks.OpenModemScreen = [] { Call("modem"); };
    gNetHooks.OpenMainMenu = [] { Call("mainmenu"); };
    gNetHooks.ShowNetText = [](u32 n) { Call("text " + std::to_string(n)); };
    gNetHooks.OpenMasterList = [](const char* name, u32 id) { Call("masterlist " + std::string(name) + " " + std::to_string(id)); };
    gNetHooks.LakeConditionsOpen = [] { return gConditionsOpen; };
    gNetHooks.DisableConditionsBack = [] { Call("disable back"); };
    gNetHooks.PressTournamentContinue = [] {
        if (gContinueExists) Call("continue");
        return gContinueExists;
    };
    gNetHooks.TournamentDay = [] { return gDay; };
    gNetHooks.TournamentDays = [] { return gDays; };
    gNetHooks.LakeLoaded = [] { return gLakeLoaded; };
    gNetHooks.LakeNameById = [](u32 id) { return id == 7 ? std::string("Pine Lake") : std::string(); };
    gNetHooks.EnterLake = [](const char* name) {
        Call("enter " + std::string(name));
        return true;
    };
    gNetHooks.SetupRoomTournament = [](const RoomConditions& r) { Call("tournament days " + std::to_string(r.days)); };
    gNetHooks.SetTimeScale = [](f32 s) { Call("scale " + std::to_string(static_cast<int>(s))); };
    gNetHooks.ApplyRoomConditions = [](const RoomConditions& r) { gApplied.push_back(r); };
    gNetHooks.PlayerName = [] { return std::string("Me"); };
}

std::array<u8, 25> Record(u32 lake, u8 day, u8 dayLength = 0, u8 days = 3) {
    std::array<u8, 25> r{};
    std::memcpy(r.data(), &lake, 4);
    r[4] = 6;
    r[5] = day;
    r[20] = dayLength;
    r[21] = days;
    return r;
}

struct Fixture : ::testing::Test {
    FakeComm* comm = nullptr;
    void SetUp() override {
        InstallRecordingHooks();
        if (comm != nullptr && gNet.comm == comm) delete comm;  // a case after one that kept its comm
        gNet = NetSession{};
        comm = new FakeComm;
        gNet.comm = comm;
        gNet.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        gNet.localId = kMe;
        gNet.hostId = kHost;
        for (u32 id : {kHost, kMe, kOther, kFourth}) comm->Player(id, id == kMe ? "Me" : "P");
        RefreshNetPlayerTable();
    }
    void TearDown() override {
        // Leaving the game frees the session's comm object itself.
        if (comm != nullptr && gNet.comm == comm) delete comm;
        gNet.comm = nullptr;
        comm = nullptr;
        gNet = NetSession{};
        gNetHooks = DefaultNetHooks();
    }
    void Ready(u32 id, u32 count) { FindNetPlayer(id)->readyCount = count; }
};

TEST(RoomConditions, ParsedOnlyWithACountOfOneToFourThatFits) {
    struct Case {
        u8 count;
        u32 size;
        size_t records;
    } cases[] = {{0, 256, 0}, {1, 256, 1}, {4, 256, 4}, {5, 256, 0}, {255, 256, 0}, {4, 106, 0}, {1, 28, 0}};
    for (const Case& c : cases) {
        std::vector<u8> out(c.size, 0);
        if (c.size > 28) out[28] = c.count;
        if (c.size > 32) out[7 + 25] = 0xEE;  // the second record's first byte
        const auto recs = ParseRoomConditions(out.data(), c.size);
        EXPECT_EQ(recs.size(), c.records) << int(c.count) << " in " << c.size;
        if (recs.size() >= 2) {
            EXPECT_EQ(recs[1][0], 0xEE);
        }
    }
    EXPECT_EQ(NetworkDayScale(0), 48u);
    EXPECT_EQ(NetworkDayScale(2), 24u);
    EXPECT_EQ(NetworkDayScale(4), 16u);
}

TEST_F(Fixture, SetupNetworkLakeAppliesTheDayAndNeverReadsPastTheLastRecord) {
    gNet.roomConditions = {Record(7, 10, 2), Record(7, 11), Record(7, 12)};
    struct Case {
        u32 dayIndex;
        bool loaded;
        i32 result;
        int appliedDay;  // -1: nothing applied
    } cases[] = {{0, true, 0, 10}, {2, true, 0, 12}, {3, true, 0, 12}, {9, true, 0, 12}, {1, false, 1, -1}};
    for (const Case& c : cases) {
        gApplied.clear();
        gLakeLoaded = c.loaded;
        EXPECT_EQ(SetupNetworkLake(c.dayIndex), c.result) << c.dayIndex;
        if (c.appliedDay < 0) {
            EXPECT_TRUE(gApplied.empty());
        } else if (gApplied.size() == 1) {
            EXPECT_EQ(gApplied[0].day, c.appliedDay) << c.dayIndex;
        } else {
            ADD_FAILURE() << c.dayIndex << ": " << gApplied.size() << " records applied";
        }
    }
    // Day 0 also sets the tournament up and enters the lake at the day scale.
    gCalls.clear();
    gLakeLoaded = true;
    SetupNetworkLake(0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tournament days 3", "scale 24", "enter Pine Lake"}));
    // A lake that is not in the list, and no records at all.
    gNet.roomConditions = {Record(99, 10)};
    gApplied.clear();
    EXPECT_EQ(SetupNetworkLake(0), 2);
    EXPECT_TRUE(gApplied.empty());
    gNet.roomConditions.clear();
    EXPECT_EQ(SetupNetworkLake(0), 1);
}

TEST_F(Fixture, LeavingHostNamesASuccessorByReadyCount) {
    gNet.hostId = kMe;
    struct Case {
        const char* what;
        u32 tournament;
        bool running;
        u32 day;
        u32 readyHost, readyOther, readyFourth;
        bool dropFourth;
        u32 successor;
        bool closed;
    } cases[] = {
        {"free, idle: first other row", 0, false, 0, 0, 0, 1, false, kHost, false},
        {"free, running: first ready", 0, true, 0, 0, 0, 1, false, kFourth, false},
        {"free, running, nobody ready", 0, true, 0, 0, 0, 0, false, kHost, false},
        {"free, running, candidate ready", 0, true, 0, 1, 1, 1, false, kHost, false},
        {"tournament day 2: first ready", 1, true, 2, 0, 1, 0, false, kOther, false},
        {"tournament day 2, nobody ready, 4 players: closed", 1, true, 2, 0, 0, 0, false, 0, true},
        {"tournament day 2, nobody ready, 2 players", 1, true, 2, 0, 0, 0, true, kHost, false},
        {"tournament past its days", 1, true, 4, 0, 1, 0, false, kHost, false},
        {"tournament day 0", 1, true, 0, 0, 1, 0, false, kHost, false},
    };
    for (const Case& c : cases) {
        SetUp();
        gNet.hostId = kMe;
        if (c.dropFourth) {
            comm->Drop(kOther);
            comm->Drop(kFourth);
            RefreshNetPlayerTable();
        }
        gNet.tournamentGame = c.tournament;
        gNet.gameRunning = c.running;
        gDay = c.day;
        Ready(kHost, c.readyHost);
        if (!c.dropFourth) {
            Ready(kOther, c.readyOther);
            Ready(kFourth, c.readyFourth);
        }
        bool closed = false;
        EXPECT_EQ(PickSuccessor(&closed), c.successor) << c.what;
        EXPECT_EQ(closed, c.closed) << c.what;
        // Leaving sends what was picked.
        LeaveNetworkGame(false);
        EXPECT_EQ(comm->CountSent(NetGameClosed), c.closed ? 1u : 0u) << c.what;
        EXPECT_EQ(comm->CountSent(NetHostId), c.closed ? 0u : 1u) << c.what;
        TearDown();
    }
}

TEST_F(Fixture, NewHostTakesOverByGameState) {
    struct Case {
        const char* what;
        u32 tournament;
        bool running;
        u32 day;
        bool rooms, elected, continueExists, conditionsOpen;
        i32 result;
        std::vector<std::string> calls;
    } cases[] = {
        {"free, idle", 0, false, 0, false, true, false, false, 0, {"lakeselect 3000"}},
        {"tournament day 0", 1, false, 0, false, true, false, false, 0, {"lakeselect 3000"}},
        {"tournament day 0, rooms", 1, false, 0, true, true, false, false, 0,
         {"tournament days 3", "scale 48", "enter Pine Lake", "conditions 3000", "masterlist Me 2"}},
        {"tournament day 2, elected", 1, false, 2, false, true, false, false, -1, {"text 7"}},
        {"tournament day 2, named, status screen", 1, false, 2, false, false, true, false, 0, {"continue"}},
        {"tournament day 2, named, no screen", 1, false, 2, false, false, false, false, 0, {}},
        {"running, conditions open", 1, true, 1, false, true, false, true, 0, {"disable back", "masterlist Me 2"}},
        {"running, conditions closed", 0, true, 0, false, true, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        gNet.hostId = kMe;
        gNet.tournamentGame = c.tournament;
        gNet.gameRunning = c.running;
        gDay = c.day;
        gContinueExists = c.continueExists;
        gConditionsOpen = c.conditionsOpen;
        if (c.rooms) gNet.roomConditions = {Record(7, 1)};
        gCalls.clear();
        EXPECT_EQ(HostTakeOver(c.elected), c.result) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        if (c.conditionsOpen) {
            EXPECT_EQ(FindNetPlayer(kMe)->readyCount, 1u) << c.what;
        }
        TearDown();
    }
    // A room lake that is missing ends the dispatch with text 17.
    SetUp();
    gNet.hostId = kMe;
    gNet.tournamentGame = 1;
    gNet.gameRunning = false;
    gNet.roomConditions = {Record(99, 1)};
    gCalls.clear();
    EXPECT_EQ(HostTakeOver(false), -1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"text 17", "multiplayer"}));
}

TEST_F(Fixture, ElectedByTheHostLeavingMidTournamentLeavesTheGame) {
    gNet.tournamentGame = 1;
    gNet.gameRunning = false;
    gDay = 2;
    comm->Drop(kHost);
    comm->Queue(NetPlayerLeft, kHost, {});
    gNetHooks.NowMs = [] { return 1000000u; };
    PumpNetworkGame();
    // Elected (the next row) and announced, text 7, and the game was left
    // (leaving as host names a successor: a second host message).
    EXPECT_EQ(comm->CountSent(NetHostId), 2u);
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "text 7"), gCalls.end());
    EXPECT_EQ(gNet.localId, 0u);
}

// Leaving keeps the chat's player list to the (emptied) table, empties the
// live well, and back on the set-up screens nothing of the lake is left.
TEST_F(Fixture, LeavingEmptiesTheGameAndGoesBackToItsTransportsScreen) {
    struct Case {
        const char* what;
        u32 provider;
        bool end;
        std::vector<std::string> calls;
        int closes;
    } cases[] = {
        {"local network", kProviderTcpIp, false,
         {"livewell", "notices", "stop fishing", "free lake", "multiplayer", "network"}, 1},
        {"modem", kProviderModem, false,
         {"livewell", "notices", "stop fishing", "free lake", "multiplayer", "modem"}, 1},
        {"ending", kProviderTcpIp, true, {"livewell", "notices"}, 0},
    };
    const ChatNetHooks savedChat = gChatNetHooks;
    gChatNetHooks.Players = TablePlayers;
    for (const Case& c : cases) {
        SetUp();
        delete comm;
        comm = new FakeComm(c.provider);
        gNet.comm = comm;
        for (u32 id : {kHost, kMe, kOther}) comm->Player(id, "P");
        RefreshNetPlayerTable();
        gNetHooks.LiveWellClear = [] { Call("livewell"); };
        gNetHooks.ClearNotices = [] { Call("notices"); };
        gNetHooks.StopFishing = [] { Call("stop fishing"); };
        gNetHooks.FreeCurrentLake = [] { Call("free lake"); };
        Chat().ignored[0] = static_cast<i32>(kOther);
        FakeComm* const leaving = comm;
        EXPECT_EQ(LeaveNetworkGame(c.end), 1) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        EXPECT_EQ(Chat().ignored[0], 0) << c.what;
        if (!c.end) {
            EXPECT_EQ(leaving->closes, c.closes) << c.what;
        } else {
            comm = nullptr;  // the ending leave deleted it
        }
        TearDown();
    }
    gChatNetHooks = savedChat;
}

// Back in the lobby an online game starts over at once; when that start
// fails too, the main menu opens instead of starting yet again.
TEST_F(Fixture, LeavingAnOnlineGameStartsAnotherOnce) {
    struct Case {
        i32 openResult;
        i32 result;
        bool mainMenu;
    } cases[] = {{0, 0, false}, {5, 5, true}, {-2, -2, true}};
    for (const Case& c : cases) {
        SetUp();
        delete comm;
        comm = new FakeComm(kProviderOnline);
        gNet.comm = comm;
        for (u32 id : {kHost, kMe}) comm->Player(id, "P");
        RefreshNetPlayerTable();
        comm->openResult = c.openResult;
        comm->createdId = kMe;
        EXPECT_EQ(LeaveNetworkGame(false), c.result) << c.openResult;
        EXPECT_EQ(comm->opens, 1) << c.openResult;
        const bool menu = std::find(gCalls.begin(), gCalls.end(), "mainmenu") != gCalls.end();
        EXPECT_EQ(menu, c.mainMenu) << c.openResult;
        EXPECT_EQ(gNet.localId, c.result == 0 ? kMe : 0u) << c.openResult;
        RemoveChatKeyHook();
        TearDown();
    }
}

// A game started or joined begins with the local lake list built afresh.
TEST_F(Fixture, StartingAGameRebuildsTheLakeList) {
    struct Case {
        i32 openResult;
        std::vector<std::string> calls;
    } cases[] = {{0, {"lakelist", "lakeselect 3000"}}, {-1, {}}};
    for (const Case& c : cases) {
        SetUp();
        gNet.localId = gNet.hostId = 0;
        comm->openResult = c.openResult;
        comm->createdId = kMe;
        comm->host = true;
        gNetHooks.BuildLakeList = [] { Call("lakelist"); };
        gCalls.clear();
        StartNetworkGame(0);
        EXPECT_EQ(gCalls, c.calls) << c.openResult;
        RemoveChatKeyHook();
        TearDown();
    }
}

// Every member that sees a player leave also drops him from the chat's list.
TEST_F(Fixture, PlayerLeavingLeavesTheChatPlayerList) {
    const ChatNetHooks savedChat = gChatNetHooks;
    gChatNetHooks.Players = TablePlayers;
    Chat().ignored[0] = static_cast<i32>(kOther);
    comm->Drop(kOther);
    EXPECT_EQ(HandleNetMessage(NetPlayerLeft, kOther, nullptr, 0), 0);
    EXPECT_EQ(Chat().ignored[0], 0);
    std::vector<u32> rows;
    for (const ChatState::Row& r : Chat().rows) rows.push_back(static_cast<u32>(r.id));
    EXPECT_EQ(rows, (std::vector<u32>{kHost, kMe, kFourth}));
    Chat().rows.clear();
    gChatNetHooks = savedChat;
}

// Waiting guests, a lost connection and a tournament joined show their
// network texts as notices for their times.
TEST_F(Fixture, NoticesShowTheNetworkTexts) {
    static std::vector<std::pair<std::string, u32>> notices;
    struct Case {
        const char* what;
        void (*act)(FakeComm* comm);
        std::pair<std::string, u32> notice;
    } cases[] = {
        {"guest ready", [](FakeComm*) { MarkPlayerReady(); }, {"net 4", 15000}},
        {"connection lost",
         [](FakeComm* comm) {
             comm->status = -1;
             PumpNetworkGame();
         },
         {"net 19", 5000}},
        {"tournament joined",
         [](FakeComm*) {
             gNet.tournamentGame = 1;
             std::vector<u8> start = {'P', 'i', 'n', 'e', 0};
             start.resize(start.size() + kLakeConditionsBytes + 64, 0);
             const f32 scale = 1.0f;
             const u8* sp = reinterpret_cast<const u8*>(&scale);
             start.insert(start.end(), sp, sp + 4);
             HandleNetMessage(NetGameStart, kHost, start.data(), static_cast<u32>(start.size()));
         },
         {"net 20", 15000}},
    };
    for (const Case& c : cases) {
        SetUp();
        notices.clear();
        gNetHooks.NowMs = [] { return 1000000u; };
        gNetHooks.NetText = [](u32 n) { return "net " + std::to_string(n); };
        gNetHooks.ShowNotice = [](const char* text, u32 ms) { notices.emplace_back(text, ms); };
        c.act(comm);
        EXPECT_NE(std::find(notices.begin(), notices.end(), c.notice), notices.end()) << c.what;
        TearDown();
    }
}

// The online service's three chat kinds: a notice, a message box, a private
// notice; each plays the chat sound.
TEST_F(Fixture, ServiceChatKindsShowTheirTexts) {
    static std::vector<std::string> shown;
    static int sounds = 0;
    const AppMediaHooks savedMedia = ::gMediaHooks;
    ::gMediaHooks.PlaySoundEffect = [](i32 id) { sounds += id == 3135; };
    struct Case {
        u32 type;
        std::string shown;
    } cases[] = {
        {NetServiceChat, "notice 5000 Lodge \nbite on?"},
        {NetServiceSpecialChat, "box Lodge: bite on?"},
        {NetServicePrivate, "notice 5000 Private message from Lobnet\n Lodge: bite on?\n\n (Alt-Tab to Lobnet to respond)"},
    };
    for (const Case& c : cases) {
        SetUp();
        shown.clear();
        sounds = 0;
        gNetHooks.ShowNotice = [](const char* t, u32 ms) { shown.push_back("notice " + std::to_string(ms) + " " + t); };
        gNetHooks.ShowTextOk = [](const char* t) { shown.push_back(std::string("box ") + t); };
        std::vector<u8> m(33, 0);
        std::memcpy(m.data(), "Lodge", 5);
        const std::string text = "bite on?";
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
        EXPECT_EQ(HandleNetMessage(c.type, 0, m.data(), static_cast<u32>(m.size())), 0);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.type;
        EXPECT_EQ(sounds, 1) << c.type;
        TearDown();
    }
    ::gMediaHooks = savedMedia;
}

TEST(ConnectNetworkGame, OpensTheScreenOfItsTransport) {
    InstallRecordingHooks();
    gNet = NetSession{};
    struct Case {
        u32 transport;
        i32 result;
        bool comm;
        std::vector<std::string> calls;
    } cases[] = {{0, 1, false, {}}, {1, 0, true, {"network"}}, {2, 0, true, {"modem"}}, {7, 1, false, {"mainmenu"}}};
    for (const Case& c : cases) {
        gCalls.clear();
        EXPECT_EQ(ConnectNetworkGame(c.transport), c.result) << c.transport;
        EXPECT_EQ(gNet.comm != nullptr, c.comm) << c.transport;
        EXPECT_EQ(gCalls, c.calls) << c.transport;
        if (gNet.comm) {
            EXPECT_EQ(ConnectNetworkGame(1), 2);
            EXPECT_EQ(gNet.comm->Status(), &ShowCommStatus);
        }
        LeaveNetworkGame(true);
        EXPECT_EQ(gNet.comm, nullptr);
    }
    gNetHooks = DefaultNetHooks();
}

TEST(ShowCommStatus, ReplacesADifferentFirstNotice) {
    static std::string first;
    static std::vector<std::string> log;
    gNetHooks = DefaultNetHooks();
    gNetHooks.FirstNoticeText = [] { return first; };
    gNetHooks.ClearNotices = [] { log.push_back("clear"); };
    gNetHooks.ShowStatusNotice = [](const char* t) { log.push_back(t); };
    struct Case {
        const char* first;
        const char* text;
        std::vector<std::string> log;
    } cases[] = {{"", "Dialing", {"Dialing"}},
                 {"Dialing", "Dialing", {"Dialing"}},
                 {"Dialing", "Connected", {"clear", "Connected"}}};
    for (const Case& c : cases) {
        first = c.first;
        log.clear();
        ShowCommStatus(c.text);
        EXPECT_EQ(log, c.log) << c.text;
    }
    log.clear();
    ShowCommStatus(nullptr);
    EXPECT_TRUE(log.empty());
    gNetHooks = DefaultNetHooks();
}

}  // namespace
}  // namespace net
