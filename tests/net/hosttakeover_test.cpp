// Connecting by transport, the status notice, room conditions, the successor
// a leaving host names and what a new host does; the main window, the cursor
// and the lake view around the session's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "fakecomm.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "career/player.h"
#include "net/netsession.h"
#include "screens/lakeselect.h"
#include "scriptedgame.h"
#include "support/fresh_state.h"
#include "support/sound_recorder.h"

namespace net {
namespace {

using net::test::session;

using test::FakeComm;
using test::Game;

// These ids are also the row order that SetUp gives the player table: host, this player, other,
// fourth. The successor cases depend on it, because the fallback there is the first row that is
// not the leaving player.
constexpr u32 kHost = 1, kMe = 2, kOther = 3, kFourth = 4;

// What the hooks were asked to do, in order.
std::vector<std::string> gCalls;
// What the LakeLoaded hook answers. InstallRecordingHooks puts it back to true, so a case that
// wants it false has to set it after SetUp.
bool gLakeLoaded = true;
// Answers for the two screen questions: whether the lake conditions screen is open, and whether
// there is a tournament continue button to press.
bool gConditionsOpen = false, gContinueExists = false;
// Records handed to ApplyRoomConditions. They are kept out of gCalls, so the expected call lists
// of SetupNetworkLake and HostTakeOver do not mention them.
std::vector<RoomConditions> gApplied;

void Call(const std::string& s) { gCalls.push_back(s); }

// Puts the recorded state and the hook answers back to their defaults. SetUp runs it, so a case
// that needs a different answer has to assign it after SetUp, or the assignment below replaces it.
void InstallRecordingHooks() {
    gCalls.clear();
    gApplied.clear();
    gLakeLoaded = true;
    gSession.tournament.day = 0;
    // A tournament of three days: day 2 in the tables below lies inside it and day 4 lies past its
    // end.
    gSession.tournamentSettings.days = 3;
    gConditionsOpen = gContinueExists = false;
    test::UseScriptedGame();
    // Sleeping returns at once, so code that waits between steps costs the tests no real time.
    Game().answers.SleepMs = [](u32) {};
    Game().answers.OpenLakeSelect = [](u32 c) { Call("lakeselect " + std::to_string(c)); };
    Game().answers.OpenLakeConditions = [](u32 c) { Call("conditions " + std::to_string(c)); };
    Game().answers.OpenMultiplayerScreen = [] { Call("multiplayer"); };
    Game().answers.OpenNetworkScreen = [] { Call("network"); };
    Game().answers.OpenModemScreen = [] { Call("modem"); };
    Game().answers.OpenMainMenu = [] { Call("mainmenu"); };
    Game().answers.ShowNetText = [](u32 n) { Call("text " + std::to_string(n)); };
    Game().answers.OpenMasterList = [](const char* name, u32 id) { Call("masterlist " + std::string(name) + " " + std::to_string(id)); };
    Game().answers.LakeConditionsOpen = [] { return gConditionsOpen; };
    Game().answers.DisableConditionsBack = [] { Call("disable back"); };
    // The press is recorded only when the button exists, and the answer tells the caller which it
    // was. This is what separates the "status screen" and "no screen" rows of the take-over cases.
    Game().answers.PressTournamentContinue = [] {
        if (gContinueExists) Call("continue");
        return gContinueExists;
    };
    Game().answers.LakeLoaded = [] { return gLakeLoaded; };
    // Lake 7 is the only id with a name. Record(99, ...) therefore stands for a lake that is
    // missing locally, since the lookup gives an empty name.
    Game().answers.LakeNameById = [](u32 id) { return id == 7 ? std::string("Pine Lake") : std::string(); };
    Game().answers.EnterLake = [](const char* name) {
        Call("enter " + std::string(name));
        return true;
    };
    Game().answers.SetupRoomTournament = [](const RoomConditions& r) { Call("tournament days " + std::to_string(r.days)); };
    // The cast drops any fraction, so a scale of 48.0 is recorded as "scale 48".
    Game().answers.SetTimeScale = [](f32 s) { Call("scale " + std::to_string(static_cast<int>(s))); };
    Game().answers.SetDayScale = [](u32 s) { Call("day scale " + std::to_string(s)); };
    Game().answers.ApplyRoomConditions = [](const RoomConditions& r) { gApplied.push_back(r); };
}

// Builds one 25-byte room record: lake id in bytes 0 to 3 in native byte order, day in byte 5, day
// length in byte 20 and number of days in byte 21. Record(7, 10, 2) is lake 7 on day 10 with day
// length 2, which SetupNetworkLake turns into day scale 24.
std::array<u8, 25> Record(u32 lake, u8 day, u8 dayLength = 0, u8 days = 3) {
    std::array<u8, 25> r{};
    std::memcpy(r.data(), &lake, 4);
    r[4] = 6;
    r[5] = day;
    r[20] = dayLength;
    r[21] = days;
    return r;
}

// Gives a case a session with four players in which this program is a guest. Looping cases call
// SetUp and TearDown by hand for each row, on top of the calls gtest makes, so both have to stand
// being run twice in a row.
struct Fixture : ::testing::Test {
    FreshState<SessionFacts> freshSession{gSession};
    FakeComm* comm = nullptr;
    void SetUp() override {
        // The object is deleted only while the session still points to it. Once the session has
        // let go of it, it may already be freed, and a second delete would be undefined.
        if (comm != nullptr && session.comm == comm) delete comm;  // a case after one that kept its comm
        test::Renew(session);
        InstallRecordingHooks();
        savedPlayer_ = career::gPlayer;
        std::snprintf(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, "Me");
        // The lake the host's games are on is in the local list.
        lakeselect::TheLakeList().Clear();
        lakeselect::TheLakeList().Add("Pine", 0, "Pine Lake", 7);
        comm = new FakeComm;
        session.comm = comm;
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        session.localId = kMe;
        session.hostId = kHost;
        // The order of these ids becomes the order of the table rows. Only this player gets the
        // name "Me", which the master list calls expect.
        for (u32 id : {kHost, kMe, kOther, kFourth}) comm->Player(id, id == kMe ? "Me" : "P");
        // The comm object's player list and the session's table are separate. After players are
        // added or dropped, the table has to be refreshed before code that reads it runs.
        RefreshNetPlayerTable(session);
    }
    // May run again after a case has already called it: comm is null by then, so nothing is
    // deleted twice, and the same saved player is put back.
    void TearDown() override {
        // Leaving the game frees the session's comm object itself.
        if (comm != nullptr && session.comm == comm) delete comm;
        session.comm = nullptr;
        comm = nullptr;
        test::Renew(session);
        lakeselect::TheLakeList().Clear();
        career::gPlayer = savedPlayer_;
    }
    // The row is used without a null check, so the id must be in the table. Calling this for a
    // dropped player would dereference null.
    void Ready(u32 id, u32 count) { FindNetPlayer(session, id)->readyCount = count; }
    career::Player savedPlayer_{};
};

// Records start at offset 7 and take 25 bytes each, and the count is read at offset 28, which is
// byte 21 of the first record, where Record stores the days. Four records need 7 + 4 * 25 = 107
// bytes, so a size of 106 gives none, and a size of 28 ends just before the count byte.
TEST(RoomConditions, ParsedOnlyWithACountOfOneToFourThatFits) {
    struct Case {
        u8 count;
        u32 size;
        size_t records;
    } cases[] = {{0, 256, 0}, {1, 256, 1}, {4, 256, 4}, {5, 256, 0}, {255, 256, 0}, {4, 106, 0}, {1, 28, 0}};
    for (const Case& c : cases) {
        std::vector<u8> out(c.size, 0);
        // The size checks keep the test's own writes inside the short buffers. With 28 bytes there
        // is no index 28 to write to.
        if (c.size > 28) out[28] = c.count;
        if (c.size > 32) out[7 + 25] = 0xEE;  // the second record's first byte
        const auto recs = ParseRoomConditions(out.data(), c.size);
        EXPECT_EQ(recs.size(), c.records) << int(c.count) << " in " << c.size;
        // Finding the marker at the start of record 1 proves the 25-byte step between records, not
        // just their number.
        if (recs.size() >= 2) {
            EXPECT_EQ(recs[1][0], 0xEE);
        }
    }
    // The scale falls as the day length setting rises. The lake set-up cases below rely on the
    // first two values: setting 0 gives "day scale 48" and setting 2 gives "day scale 24".
    EXPECT_EQ(NetworkDayScale(0), 48u);
    EXPECT_EQ(NetworkDayScale(2), 24u);
    EXPECT_EQ(NetworkDayScale(4), 16u);
}

// The day index picks the record and is held to the last one: with three records, indexes 3 and 9
// both apply the record of day 12. Results are 0 for success, 1 when no lake is loaded on a later
// day or there are no records, and 2 when the lake is not known here.
TEST_F(Fixture, SetupNetworkLakeAppliesTheDayAndNeverReadsPastTheLastRecord) {
    session.roomConditions = {Record(7, 10, 2), Record(7, 11), Record(7, 12)};
    struct Case {
        u32 dayIndex;
        bool loaded;
        i32 result;
        int appliedDay;  // -1: nothing applied
    } cases[] = {{0, true, 0, 10}, {2, true, 0, 12}, {3, true, 0, 12}, {9, true, 0, 12}, {1, false, 1, -1}};
    for (const Case& c : cases) {
        gApplied.clear();
        gLakeLoaded = c.loaded;
        EXPECT_EQ(SetupNetworkLake(session, c.dayIndex), c.result) << c.dayIndex;
        if (c.appliedDay < 0) {
            EXPECT_TRUE(gApplied.empty());
        } else if (gApplied.size() == 1) {
            EXPECT_EQ(gApplied[0].day, c.appliedDay) << c.dayIndex;
        } else {
            ADD_FAILURE() << c.dayIndex << ": " << gApplied.size() << " records applied";
        }
    }
    // Day 0 also sets the tournament up, takes the room's day length and
    // enters the lake under the lake-view pop-up.
    Game().answers.SetDayScale = [](u32 s) { Call("day scale " + std::to_string(s)); };
    Game().answers.OpenLakeView = [] { Call("lake view"); };
    Game().answers.RefreshScreen = [] { Call("refresh"); };
    Game().answers.ArmLakeView = [] { Call("arm"); };
    Game().answers.CloseControlPanel = [] { Call("close panel"); };
    // The loop above also ran day 0 and left its calls here, so they are dropped before the exact
    // order is compared.
    gCalls.clear();
    gLakeLoaded = true;
    SetupNetworkLake(session, 0);
    // The order matters: the tournament and the day scale are set before the lake is entered, the
    // pop-up is open and drawn before the entry, and it is armed only afterwards. The scale of 24
    // comes from the day length 2 in the first record.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tournament days 3", "day scale 24", "lake view", "refresh",
                                                "enter Pine Lake", "arm", "close panel"}));
    // A lake that is not in the list, and no records at all.
    session.roomConditions = {Record(99, 10)};
    gApplied.clear();
    EXPECT_EQ(SetupNetworkLake(session, 0), 2);
    EXPECT_TRUE(gApplied.empty());
    session.roomConditions.clear();
    EXPECT_EQ(SetupNetworkLake(session, 0), 1);
}

// The fallback is the first row other than the leaving player's own, here kHost. Ready counts
// matter in a running free game and on a day within the tournament, where the first ready player
// wins. If nobody is ready in mid-tournament, four players means the game is closed with successor
// 0, while with two players the remaining one is still named.
TEST_F(Fixture, LeavingHostNamesASuccessorByReadyCount) {
    session.hostId = kMe;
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
        // Each row needs a new session, because the LeaveNetworkGame call at the end of the
        // previous one took it apart.
        SetUp();
        session.hostId = kMe;
        // Both kOther and kFourth go, leaving two players. The refresh carries the drop over into
        // the table that PickSuccessor looks at.
        if (c.dropFourth) {
            comm->Drop(kOther);
            comm->Drop(kFourth);
            RefreshNetPlayerTable(session);
        }
        session.facts.tournament = c.tournament;
        session.gameRunning = c.running;
        // Set after SetUp, which puts the day back to 0.
        gSession.tournament.day = c.day;
        Ready(kHost, c.readyHost);
        // The dropped players have no rows any more, and Ready needs one.
        if (!c.dropFourth) {
            Ready(kOther, c.readyOther);
            Ready(kFourth, c.readyFourth);
        }
        bool closed = false;
        EXPECT_EQ(PickSuccessor(session, &closed), c.successor) << c.what;
        EXPECT_EQ(closed, c.closed) << c.what;
        // Leaving sends what was picked.
        LeaveNetworkGame(session, false);
        // Exactly one of the two messages goes out: closing the game or naming the new host.
        // Leaving with false does not delete the comm object, so what it sent can still be counted
        // here.
        EXPECT_EQ(comm->CountSent(NetGameClosed), c.closed ? 1u : 0u) << c.what;
        EXPECT_EQ(comm->CountSent(NetHostId), c.closed ? 0u : 1u) << c.what;
        TearDown();
    }
}

// What the new host does depends on tournament, day, running state and room records. Before the
// first day it opens lake selection, or sets the room's lake up directly when there are records.
// In mid-tournament a host elected by the others gives up with text 7 and -1, while one named by
// the leaving host carries on and presses continue if it can.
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
         {"tournament days 3", "day scale 48", "enter Pine Lake", "conditions 3000", "masterlist Me 2"}},
        {"tournament day 2, elected", 1, false, 2, false, true, false, false, -1, {"text 7"}},
        {"tournament day 2, named, status screen", 1, false, 2, false, false, true, false, 0, {"continue"}},
        {"tournament day 2, named, no screen", 1, false, 2, false, false, false, false, 0, {}},
        {"running, conditions open", 1, true, 1, false, true, false, true, 0, {"disable back", "masterlist Me 2"}},
        {"running, conditions closed", 0, true, 0, false, true, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        // HostTakeOver is run with this player already recorded as host; changing hostId is not
        // what is tested here.
        session.hostId = kMe;
        session.facts.tournament = c.tournament;
        session.gameRunning = c.running;
        gSession.tournament.day = c.day;
        gContinueExists = c.continueExists;
        gConditionsOpen = c.conditionsOpen;
        if (c.rooms) session.roomConditions = {Record(7, 1)};
        gCalls.clear();
        EXPECT_EQ(HostTakeOver(session, c.elected), c.result) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        // With the conditions screen still open, the new host also counts as ready once, since a
        // host has no one else to report to.
        if (c.conditionsOpen) {
            EXPECT_EQ(FindNetPlayer(session, kMe)->readyCount, 1u) << c.what;
        }
        TearDown();
    }
    // A room lake that is missing ends the dispatch with text 17.
    SetUp();
    session.hostId = kMe;
    session.facts.tournament = 1;
    session.gameRunning = false;
    session.roomConditions = {Record(99, 1)};
    gCalls.clear();
    // The set-up of lake 99 fails as in the SetupNetworkLake test, and the take-over answers -1
    // after showing the text and going back to the multiplayer screen.
    EXPECT_EQ(HostTakeOver(session, false), -1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"text 17", "multiplayer"}));
}

// Reaches the state of the "tournament day 2, elected" row from the outside: a queued message is
// pumped, this player is elected, and the refused take-over leads to leaving the game.
TEST_F(Fixture, ElectedByTheHostLeavingMidTournamentLeavesTheGame) {
    session.facts.tournament = 1;
    session.gameRunning = false;
    gSession.tournament.day = 2;
    // The host is removed from the comm's list before the message is queued, so a table refreshed
    // while the message is handled no longer contains him.
    comm->Drop(kHost);
    comm->Queue(NetPlayerLeft, kHost, {});
    Game().answers.NowMs = [] { return 1000000u; };
    PumpNetworkGame(session);
    // Elected (the next row) and announced, text 7, and the game was left
    // (leaving as host names a successor: a second host message).
    EXPECT_EQ(comm->CountSent(NetHostId), 2u);
    EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "text 7"), gCalls.end());
    // A local id of 0 means this player is in no game.
    EXPECT_EQ(session.localId, 0u);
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
    for (const Case& c : cases) {
        SetUp();
        // The provider is fixed when a FakeComm is constructed, so the one from SetUp is replaced.
        // The session must be given the new pointer and the table filled again from it.
        delete comm;
        comm = new FakeComm(c.provider);
        session.comm = comm;
        for (u32 id : {kHost, kMe, kOther}) comm->Player(id, "P");
        RefreshNetPlayerTable(session);
        Game().answers.LiveWellClear = [] { Call("livewell"); };
        Game().answers.ClearNotices = [] { Call("notices"); };
        Game().answers.StopFishing = [] { Call("stop fishing"); };
        Game().answers.FreeCurrentLake = [] { Call("free lake"); };
        // A player is put on the ignore list so that the 0 expected afterwards shows that leaving
        // removed him.
        Chat().ignored[0] = static_cast<i32>(kOther);
        FakeComm* const leaving = comm;
        EXPECT_EQ(LeaveNetworkGame(session, c.end), 1) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        EXPECT_EQ(Chat().ignored[0], 0) << c.what;
        // The close count can be read only when the object outlives the leave, which it does not
        // when the program is ending.
        if (!c.end) {
            EXPECT_EQ(leaving->closes, c.closes) << c.what;
        } else {
            comm = nullptr;  // the ending leave deleted it
        }
        TearDown();
    }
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
        session.comm = comm;
        for (u32 id : {kHost, kMe}) comm->Player(id, "P");
        RefreshNetPlayerTable(session);
        // These belong to the object made just above, so they have to be set after the
        // replacement. createdId is the player id the restarted game hands out.
        comm->openResult = c.openResult;
        comm->createdId = kMe;
        EXPECT_EQ(LeaveNetworkGame(session, false), c.result) << c.openResult;
        // One open in the failing rows as well shows that a failed restart is not tried again.
        EXPECT_EQ(comm->opens, 1) << c.openResult;
        const bool menu = std::find(gCalls.begin(), gCalls.end(), "mainmenu") != gCalls.end();
        EXPECT_EQ(menu, c.mainMenu) << c.openResult;
        // After a good restart this player is in the new game under the created id; after a failed
        // one he is in none.
        EXPECT_EQ(session.localId, c.result == 0 ? kMe : 0u) << c.openResult;
        // Taken out in each round so that no chat key hook outlives the case that started a game.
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
        // SetUp puts this player into a game as a guest. Clearing both ids gives the state from
        // before a game is opened.
        session.localId = session.hostId = 0;
        comm->openResult = c.openResult;
        comm->createdId = kMe;
        comm->host = true;
        Game().answers.BuildLakeList = [] { Call("lakelist"); };
        gCalls.clear();
        // The second argument chooses between opening a game with 0 and joining one with 1. A
        // failed open returns before the lake list is built, hence the empty list for -1.
        StartNetworkGame(session, 0);
        EXPECT_EQ(gCalls, c.calls) << c.openResult;
        RemoveChatKeyHook();
        TearDown();
    }
}

// Every member that sees a player leave also drops him from the chat's list.
TEST_F(Fixture, PlayerLeavingLeavesTheChatPlayerList) {
    Chat().ignored[0] = static_cast<i32>(kOther);
    // Dropped from the comm first, so that the handler rebuilds the table and the chat rows
    // without him.
    comm->Drop(kOther);
    EXPECT_EQ(HandleNetMessage(session, NetPlayerLeft, kOther, nullptr, 0), 0);
    EXPECT_EQ(Chat().ignored[0], 0);
    std::vector<u32> rows;
    for (const ChatState::Row& r : Chat().rows) rows.push_back(static_cast<u32>(r.id));
    // The remaining rows keep the order of the player table.
    EXPECT_EQ(rows, (std::vector<u32>{kHost, kMe, kFourth}));
    // Emptied so that these rows are not carried over into a later case.
    Chat().rows.clear();
}

// Waiting guests, a lost connection and a tournament joined show their
// network texts as notices for their times.
TEST_F(Fixture, NoticesShowTheNetworkTexts) {
    // Static, so the hook lambda can reach it without a capture.
    static std::vector<std::pair<std::string, u32>> notices;
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the comm
        // object is passed in as an argument.
        void (*act)(FakeComm* comm);
        std::pair<std::string, u32> notice;
    } cases[] = {
        {"guest ready", [](FakeComm*) { MarkPlayerReady(session); }, {"net 4", 15000}},
        {"connection lost",
         [](FakeComm* comm) {
             // A negative status is how the fake reports a lost connection; the next pump notices
             // it.
             comm->status = -1;
             PumpNetworkGame(session);
         },
         {"net 19", 5000}},
        {"tournament joined",
         [](FakeComm*) {
             session.facts.tournament = 1;
             // The message is a zero-ended lake name, the lake conditions, 64 more bytes that a
             // tournament's start carries, and the time scale as the last four bytes. GameStart
             // below builds the free game's form without those 64 bytes.
             std::vector<u8> start = {'P', 'i', 'n', 'e', 0};
             start.resize(start.size() + kLakeConditionsBytes + 64, 0);
             const f32 scale = 1.0f;
             const u8* sp = reinterpret_cast<const u8*>(&scale);
             start.insert(start.end(), sp, sp + 4);
             HandleNetMessage(session, NetGameStart, kHost, start.data(), static_cast<u32>(start.size()));
         },
         {"net 20", 15000}},
    };
    for (const Case& c : cases) {
        SetUp();
        notices.clear();
        Game().answers.NowMs = [] { return 1000000u; };
        Game().answers.NetText = [](u32 n) { return "net " + std::to_string(n); };
        Game().answers.ShowNotice = [](const char* text, u32 ms) { notices.emplace_back(text, ms); };
        c.act(comm);
        // Searched for instead of compared with the whole list, because other notices may be shown
        // on the way.
        EXPECT_NE(std::find(notices.begin(), notices.end(), c.notice), notices.end()) << c.what;
        TearDown();
    }
}

// The online service's three chat kinds: a notice, a message box, a private
// notice; each plays the chat sound.
TEST_F(Fixture, ServiceChatKindsShowTheirTexts) {
    static std::vector<std::string> shown;
    static int sounds = 0;
    SoundRecorder sound;
    // Counts only sound 3135, so other sounds played meanwhile do not disturb the expected count
    // of one.
    sound.onPlay = [](const SoundRecorder::Played& p) { sounds += p.id == 3135; };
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
        Game().answers.ShowNotice = [](const char* t, u32 ms) { shown.push_back("notice " + std::to_string(ms) + " " + t); };
        Game().answers.ShowTextOk = [](const char* t) { shown.push_back(std::string("box ") + t); };
        // The sender's name sits in a fixed 33-byte field padded with zeros, and the text follows
        // at offset 33 with its own ending zero.
        std::vector<u8> m(33, 0);
        std::memcpy(m.data(), "Lodge", 5);
        const std::string text = "bite on?";
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
        EXPECT_EQ(HandleNetMessage(session, c.type, 0, m.data(), static_cast<u32>(m.size())), 0);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.type;
        EXPECT_EQ(sounds, 1) << c.type;
        TearDown();
    }
}

// Runs without the fixture, so it renews the session and installs the hooks itself and starts with
// no comm object. Transport 0 gives 1 without opening a screen, while the unknown transport 7
// gives 1 and goes to the main menu.
TEST(ConnectNetworkGame, OpensTheScreenOfItsTransport) {
    test::Renew(session);
    InstallRecordingHooks();
    struct Case {
        u32 transport;
        i32 result;
        bool comm;
        std::vector<std::string> calls;
    } cases[] = {{0, 1, false, {}}, {1, 0, true, {"network"}}, {2, 0, true, {"modem"}}, {7, 1, false, {"mainmenu"}}};
    for (const Case& c : cases) {
        gCalls.clear();
        EXPECT_EQ(ConnectNetworkGame(session, c.transport), c.result) << c.transport;
        EXPECT_EQ(session.comm != nullptr, c.comm) << c.transport;
        EXPECT_EQ(gCalls, c.calls) << c.transport;
        if (session.comm) {
            // Connecting while a comm object exists is refused with 2, whatever the transport. It
            // comes after the check of gCalls, so it cannot affect that comparison.
            EXPECT_EQ(ConnectNetworkGame(session, 1), 2);
            EXPECT_EQ(session.comm->Status(), &ShowProgramCommStatus);
        }
        // Leaving with true deletes the comm object, so the next row can connect again instead of
        // getting 2.
        LeaveNetworkGame(session, true);
        EXPECT_EQ(session.comm, nullptr);
    }
}

// Notices are cleared only when the first one exists and has a different text. An empty list and a
// repeated text go straight to showing the status, and a null text does nothing at all.
TEST(ShowCommStatus, ReplacesADifferentFirstNotice) {
    static std::string first;
    static std::vector<std::string> log;
    test::UseScriptedGame();
    Game().answers.FirstNoticeText = [] { return first; };
    Game().answers.ClearNotices = [] { log.push_back("clear"); };
    Game().answers.ShowStatusNotice = [](const char* t) { log.push_back(t); };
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
        ShowCommStatus(session, c.text);
        EXPECT_EQ(log, c.log) << c.text;
    }
    log.clear();
    ShowCommStatus(session, nullptr);
    EXPECT_TRUE(log.empty());
}

// The calls among gCalls that one of the given names starts.
std::vector<std::string> Only(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start, so "enter" finds "enter Pine". The calls
    // keep their recorded order, and the break stops one that fits two names from being listed
    // twice.
    for (const std::string& c : gCalls)
        for (const char* n : names)
            if (c.rfind(n, 0) == 0) {
                out.push_back(c);
                break;
            }
    return out;
}

// Installed only by the case that needs it, so cases that compare the whole of gCalls see no
// window calls. It goes after SetUp in each round.
void RecordWindowHooks() {
    Game().answers.MinimizeMainWindow = [] { Call("minimise"); };
    Game().answers.RestoreMainWindow = [] { Call("restore"); };
    Game().answers.UpdateMainWindow = [] { Call("update"); };
    Game().answers.MainWindowToFront = [] { Call("front"); };
    Game().answers.PumpWindowMessages = [] { Call("pump"); };
}

// A start message for a free game at the lake.
std::vector<u8> GameStart(const char* lake, f32 scale = 1.0f) {
    // The + 1 copies the ending zero too, which marks where the name stops and the conditions
    // begin.
    std::vector<u8> m(lake, lake + std::strlen(lake) + 1);
    m.resize(m.size() + kLakeConditionsBytes, 0);
    const u8* sp = reinterpret_cast<const u8*>(&scale);
    // The scale goes in as raw bytes at the very end, where the day scale test also reads it from
    // a sent message.
    m.insert(m.end(), sp, sp + 4);
    return m;
}

// The main window gives way to the online service's dialogs and comes back
// to the front after opening or joining, when a message ends the game, when
// the connection is lost, and when the online service cannot start again.
TEST_F(Fixture, MainWindowComesBackAfterTheServiceAndOnTrouble) {
    struct Case {
        const char* what;
        u32 provider;
        void (*act)(FakeComm* comm);
        std::vector<std::string> calls;
    } cases[] = {
        {"local network game opened", kProviderTcpIp, [](FakeComm*) { StartNetworkGame(session, 0); },
         {"restore", "update", "front", "pump"}},
        {"local network join refused", kProviderTcpIp,
         [](FakeComm*) { StartNetworkGame(session, 1); },  // nothing is listed
         {"restore", "update", "front"}},
        {"online game opened", kProviderOnline, [](FakeComm*) { StartNetworkGame(session, 0); },
         {"minimise", "restore", "update", "front", "pump"}},
        {"game closed by the host", kProviderTcpIp,
         [](FakeComm* comm) {
             comm->Queue(NetGameClosed, kHost, {});
             PumpNetworkGame(session);
         },
         {"restore", "update", "front", "multiplayer"}},
        {"connection lost", kProviderTcpIp,
         [](FakeComm* comm) {
             comm->status = -1;
             PumpNetworkGame(session);
         },
         {"update", "front", "pump"}},
        {"online restart failed", kProviderOnline,
         [](FakeComm* comm) {
             comm->openResult = 5;
             LeaveNetworkGame(session, false);
         },
         {"multiplayer", "minimise", "restore", "update", "front", "multiplayer", "restore", "mainmenu"}},
    };
    for (const Case& c : cases) {
        SetUp();
        delete comm;
        comm = new FakeComm(c.provider);
        session.comm = comm;
        for (u32 id : {kHost, kMe}) comm->Player(id, "P");
        RefreshNetPlayerTable(session);
        // The row's description selects this set-up: those with "opened" in their text start
        // outside any game with a comm that can create one. Rewording a description can therefore
        // change what the row tests.
        if (std::string(c.what).find("opened") != std::string::npos) {
            session.localId = session.hostId = 0;
            comm->openResult = 0;
            comm->createdId = kMe;
            comm->host = true;
        }
        Game().answers.NowMs = [] { return 1000000u; };
        RecordWindowHooks();
        c.act(comm);
        // Other hooks, such as the lake selection after opening, also write to gCalls, so only the
        // window and menu calls are compared.
        EXPECT_EQ(Only({"minimise", "restore", "update", "front", "pump", "multiplayer", "mainmenu"}), c.calls)
            << c.what;
        RemoveChatKeyHook();
        TearDown();
    }
}

// The launch place given to the session is the "RunPath" setting, or the
// full path of the current directory when it is empty.
TEST_F(Fixture, GameIsLaunchedFromTheRunPath) {
    static std::string runPath;
    struct Case {
        const char* runPath;
        const char* directory;
        const char* file;
    } cases[] = {{"D:\\Games\\Kovra\\", "D:\\Games\\Kovra\\", "D:\\Games\\Kovra\\Kovra3D.EXE"},
                 {"", "C:\\Here\\", "C:\\Here\\Kovra3D.EXE"}};
    for (const Case& c : cases) {
        SetUp();
        session.localId = session.hostId = 0;
        comm->openResult = 0;
        comm->createdId = kMe;
        comm->host = true;
        runPath = c.runPath;
        Game().answers.RunPath = [] { return runPath; };
        // Only ".\" gets a path, so asking for the full path of anything else would show up as an
        // empty directory.
        Game().answers.FullPath = [](const char* p) { return std::string(p) == ".\\" ? std::string("C:\\Here\\") : ""; };
        StartNetworkGame(session, 0);
        EXPECT_EQ(comm->launchDirectory, c.directory) << c.runPath;
        EXPECT_EQ(comm->launchFile, c.file) << c.runPath;
        RemoveChatKeyHook();
        TearDown();
    }
}

// The end of a day shows the game cursor on each step, and so does every
// pass of the host's wait for the acknowledgements.
TEST_F(Fixture, DayEndStepsSetTheGameCursor) {
    static int cursors;
    static u32 now;
    cursors = 0;
    now = 1000000;
    Game().answers.SetGameCursor = [] { ++cursors; };
    // The clock moves on 100 ms with each reading, so waits that depend on it run out without real
    // time passing.
    Game().answers.NowMs = [] { return now += 100; };
    // Phase 2 is taken as the starting point, and each pump moves one phase on and sets the cursor
    // once.
    session.dayEndPhase = 2;
    PumpNetworkGame(session);
    EXPECT_EQ(session.dayEndPhase, 3);
    EXPECT_EQ(cursors, 1);
    PumpNetworkGame(session);
    EXPECT_EQ(session.dayEndPhase, 4);
    EXPECT_EQ(cursors, 2);
    // Three silent guests: five passes resend, the sixth sends nothing.
    cursors = 0;
    session.hostId = kMe;
    WaitForDayOverAcks(session);
    // One message goes to each of the three guests per resending pass, so five passes make 15
    // messages, while the last pass still sets the cursor.
    EXPECT_EQ(comm->CountSent(NetDayOver), 3u * kMaxDayOverResends);
    EXPECT_EQ(cursors, static_cast<int>(kMaxDayOverResends) + 1);
}

// A tournament's start carries the multiplayer day length as the clock's
// scale; a free game's carries the clock as it is.
TEST_F(Fixture, TournamentStartCarriesTheDayScale) {
    static f32 scale;
    struct Case {
        u32 tournament;
        f32 sent;
    } cases[] = {{1, 48.0f}, {0, 3.0f}};
    for (const Case& c : cases) {
        SetUp();
        // Reset in each round because the tournament row may change it through the SetTimeScale
        // hook below.
        scale = 3.0f;
        session.hostId = kMe;
        session.facts.tournament = c.tournament;
        Game().answers.DayScale = [] { return 48u; };
        Game().answers.SetTimeScale = [](f32 s) { scale = s; };
        Game().answers.TimeScale = [] { return scale; };
        SendGameStart(session, kOther);
        ASSERT_EQ(comm->CountSent(NetGameStart), 1u) << c.tournament;
        // The start message may be followed by one other message, so the last or the one before it
        // is taken. The ASSERT guarantees that a start was sent, so if it is not the last there
        // are at least two messages.
        const std::vector<u8>& m = comm->sent.back().type == NetGameStart ? comm->sent.back().data
                                                                          : comm->sent[comm->sent.size() - 2].data;
        f32 sent = 0;
        // The scale is the last four bytes and need not be aligned there, so it is copied out
        // instead of read through a cast pointer.
        std::memcpy(&sent, m.data() + m.size() - 4, 4);
        EXPECT_EQ(sent, c.sent) << c.tournament;
        TearDown();
    }
}

// The host closing the game is not taken while a modeless dialog is open.
TEST_F(Fixture, GameClosedWaitsForNoModelessDialog) {
    static bool modeless;
    for (bool open : {false, true}) {
        SetUp();
        modeless = open;
        Game().answers.ModelessDialogOpen = [] { return modeless; };
        // With a dialog open the message is passed over with 0 and the host stays known. Otherwise
        // the game ends, which is reported as -1 with the host id cleared.
        EXPECT_EQ(HandleNetMessage(session, NetGameClosed, kHost, nullptr, 0), open ? 0 : -1) << open;
        EXPECT_EQ(session.hostId, open ? kHost : 0u) << open;
        TearDown();
    }
}

// A guest enters the host's lake under the lake-view pop-up after one
// frame, arms the pop-up and closes the control panel; the first start also
// closes the panel before the conditions screen.
TEST_F(Fixture, GameStartEntersTheLakeUnderTheLakeView) {
    struct Case {
        const char* what;
        bool running;
        bool loaded;
        std::vector<std::string> calls;
    } cases[] = {
        {"first start", false, false,
         {"lake view", "frame", "enter Pine", "arm", "close panel", "close panel", "conditions 3000"}},
        {"same lake, running", true, true, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        session.gameRunning = c.running;
        gLakeLoaded = c.loaded;
        Game().answers.LakeName = [] { return std::string("Pine"); };
        // Entering also marks the lake as loaded, so that code asking LakeLoaded afterwards sees
        // the result of the entry.
        Game().answers.EnterLake = [](const char* name) {
            Call("enter " + std::string(name));
            gLakeLoaded = true;
            return true;
        };
        Game().answers.OpenLakeView = [] { Call("lake view"); };
        Game().answers.RunOneFrame = [] { Call("frame"); };
        Game().answers.ArmLakeView = [] { Call("arm"); };
        Game().answers.CloseControlPanel = [] { Call("close panel"); };
        const std::vector<u8> m = GameStart("Pine");
        EXPECT_EQ(HandleNetMessage(session, NetGameStart, kHost, m.data(), static_cast<u32>(m.size())), 0) << c.what;
        EXPECT_EQ(Only({"lake view", "frame", "enter", "arm", "close panel", "conditions"}), c.calls) << c.what;
        EXPECT_TRUE(session.gameRunning) << c.what;
        TearDown();
    }
}

// Leaving from the master list shows the multiplayer screen once before
// the game is left.
TEST_F(Fixture, MasterListLeaveRefreshesTheScreenFirst) {
    Game().answers.RefreshScreen = [] { Call("refresh"); };
    EXPECT_EQ(MasterListLeave(session), 1);
    // The first multiplayer and refresh come from the master list itself. The second multiplayer
    // and the network screen are the normal end of leaving a local network game, whose result of 1
    // is passed on.
    EXPECT_EQ(Only({"multiplayer", "refresh", "network"}),
              (std::vector<std::string>{"multiplayer", "refresh", "multiplayer", "network"}));
}

}  // namespace
}  // namespace net
