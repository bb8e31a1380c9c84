// Hostile clients against the lobby service over loopback: a client speaks
// the frames by hand, opening rooms by the hundred, closing a room it does
// not own, filing complaints and scores without end; the service forgets the
// rooms once empty, lets only the room's owner close it and keeps every
// client to its quotas, while the honest players go on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "raw_client.h"
#include "service/service.h"

namespace {

using lobbytest::Admin;
using lobbytest::RawClient;

// A time-out of the service that a test waits out: seconds, so that a client
// of the test that is slow to speak on a loaded machine never meets it.
constexpr uint32_t kShortTimeoutMs = 3000;

class LobbyHostileTest : public ::testing::Test {
protected:
    void SetUp() override { Start(lobby::ServiceConfig{}); }
    void Start(const lobby::ServiceConfig& config) {
        service_ = std::make_unique<lobby::Service>();
        ASSERT_TRUE(service_->Start(config));
        thread_ = std::thread([this] { service_->Run(); });
    }
    void TearDown() override {
        service_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    // Another service in its place.
    void Restart(const lobby::ServiceConfig& config) {
        TearDown();
        Start(config);
    }
    // A service on a database file (in config.database) whose scores table
    // an earlier service made: its first columns, then `columns` (those it
    // had of the ones added since), and `rows` put in.
    void StartOnEarlierFile(lobby::ServiceConfig& config, const std::string& name, const std::string& columns,
                            const std::string& rows) {
        const std::string sql = "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, room INTEGER NOT NULL, "
                                "player TEXT NOT NULL, lake INTEGER NOT NULL, day INTEGER NOT NULL, record BLOB NOT "
                                "NULL" + columns + "); " + rows;
        config.database = ::testing::TempDir() + "/lobby_" + name + "_" + std::to_string(getpid()) + ".db";
        TearDown();
        for (const char* end : {"", "-wal", "-shm"}) std::remove((config.database + end).c_str());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(config.database.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Start(config);
    }
    // Whether cond came to hold, looked at every pollMs, within the hang guard.
    template <class Cond>
    bool WaitFor(Cond cond, int pollMs = 5) {
        const auto end = std::chrono::steady_clock::now() + lobbytest::kHangGuard;
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        return false;
    }
    // Connections of 127.0.0.1 welcomed each into a room of its own from
    // `firstRoom` on (all into firstRoom when `sameRoom`).
    std::vector<std::unique_ptr<RawClient>> Joined(int n, uint32_t firstRoom, bool sameRoom = false) {
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < n; ++i) {
            held.push_back(std::make_unique<RawClient>(service_->Port()));
            const uint32_t room = firstRoom + (sameRoom ? 0 : static_cast<uint32_t>(i));
            EXPECT_EQ(held.back()->Hello(room, "Mal" + std::to_string(i)), lobby::kWelcome) << i;
        }
        return held;
    }
    std::unique_ptr<lobby::Service> service_;
    std::thread thread_;
};

// A client walking through hundreds of rooms leaves none behind; a room with
// players stays until the last one leaves.
TEST_F(LobbyHostileTest, EmptyRoomsAreForgotten) {
    RawClient stay(service_->Port());
    ASSERT_EQ(stay.Hello(7, "Ann"), lobby::kWelcome);
    for (uint32_t room = 1000; room < 1300; ++room) {
        RawClient c(service_->Port());
        ASSERT_EQ(c.Hello(room, "Mal"), lobby::kWelcome) << room;
    }
    EXPECT_TRUE(WaitFor([&] { return service_->RoomCount() == 1; })) << service_->RoomCount();
    // The honest player is still served in its room.
    RawClient bo(service_->Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
}

// A newcomer whose welcome cannot go (here: more than a connection may have
// queued) is dropped; the room it was alone in goes with it, and the service
// goes on serving.
TEST_F(LobbyHostileTest, ANewcomerWhoseWelcomeCannotGoLeavesNothingBehind) {
    lobby::ServiceConfig config;
    config.maxQueuedBytes = 8;
    Restart(config);
    for (uint32_t room : {7u, 7u, 8u}) {
        RawClient c(service_->Port());
        EXPECT_EQ(c.Hello(room, "Mal"), 0) << room;
    }
    EXPECT_TRUE(WaitFor([&] { return service_->RoomCount() == 0; })) << service_->RoomCount();
}

// Only the owner (the first slot) closes or reopens its room.
TEST_F(LobbyHostileTest, OnlyTheOwnerClosesAndReopensTheRoom) {
    RawClient owner(service_->Port()), guest(service_->Port());
    ASSERT_EQ(owner.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(guest.Hello(7, "Mal"), lobby::kWelcome);
    guest.SetState(1);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Bo"), lobby::kWelcome);
    }
    owner.SetState(1);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Cy"), lobby::kKicked);
    }
    guest.SetState(2);
    {
        RawClient late(service_->Port());
        EXPECT_EQ(late.Hello(7, "Di"), lobby::kKicked);
    }
    owner.SetState(2);
    RawClient late(service_->Port());
    EXPECT_EQ(late.Hello(7, "Ed"), lobby::kWelcome);
}

// No room is a stranger's to close or left closed by a host who went: a
// stranger first into a room the admin set up (options, or day conditions,
// also as a service restarted on the same database finds them) cannot close
// it; the host of his own room, or of the admin's, whose connection dies
// leaves it open; the admin's room, once empty, has its next player for its
// host (not told that a game was running). Each time the players who come
// last are let in, the first of them told whether a game runs, and nobody
// who came after the room's first player closes it.
TEST_F(LobbyHostileTest, NoRoomIsLeftClosed) {
    const std::string day = "conditions 9 1 " + std::string(50, '0');  // a 25-byte record
    const std::string file = ::testing::TempDir() + "/lobby_rooms_" + std::to_string(getpid()) + ".db";
    struct Case {
        const char* what;
        std::string admin;      // the room's setup, if any
        bool restart = false;   // a service on the same database comes after the setup
        bool firstGoes = false; // the first player's connection dies once he closed the room
        bool allGo = false;     // everybody leaves before the last ones come
        uint8_t wasRunning = 0; // what the welcome of the last ones' first says
    } cases[] = {
        {"a stranger first into the admin's room (options)", "option 9 mode 1"},
        {"a stranger first into the admin's room (day conditions)", day},
        {"a stranger first into the admin's room, the service restarted", day, true},
        {"the host of his own room, whose connection dies", "", false, true, false, 1},
        {"the host of the admin's room, whose connection dies", "option 9 mode 1", false, true, false, 1},
        {"the admin's room, emptied after its game", "option 9 mode 1", false, false, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lobby::ServiceConfig config;
        config.database = file;
        TearDown();
        for (const char* end : {"", "-wal", "-shm"}) std::remove((file + end).c_str());
        Start(config);
        if (!k.admin.empty()) ASSERT_EQ(Admin(service_->AdminPort(), k.admin), "ok\n");
        if (k.restart) Restart(config);
        auto first = std::make_unique<RawClient>(service_->Port(), lobbytest::OtherAddress(1));
        auto second = std::make_unique<RawClient>(service_->Port(), lobbytest::OtherAddress(2));
        ASSERT_EQ(first->Hello(9, "Mal"), lobby::kWelcome);
        ASSERT_EQ(second->Hello(9, "Bo"), lobby::kWelcome);
        first->SetState(1);
        if (k.firstGoes || k.allGo) {
            first.reset();
            lobby::Message m;
            do m = second->Next();
            while (m.kind != 0 && m.kind != lobby::kLeft);
            ASSERT_EQ(m.kind, lobby::kLeft);
        }
        if (k.allGo) {
            second.reset();
            ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "players 9") == "end\n"; }));
        }
        RawClient late(service_->Port(), lobbytest::OtherAddress(3));
        const uint8_t answer = late.Hello(9, "Cy");
        EXPECT_EQ(answer, lobby::kWelcome) << late.answer.text;
        if (answer != lobby::kWelcome) continue;
        EXPECT_EQ(late.answer.wasRunning, k.wasRunning);
        late.SetState(1);
        RawClient later(service_->Port(), lobbytest::OtherAddress(4));
        EXPECT_EQ(later.Hello(9, "Di"), lobby::kWelcome) << later.answer.text;
    }
    TearDown();
    for (const char* end : {"", "-wal", "-shm"}) std::remove((file + end).c_str());
    Start(lobby::ServiceConfig{});
}

// Connections that never say hello are dropped after the hello time-out; a
// player already in a room is served throughout (he hears of the next one)
// and a new one gets in.
TEST_F(LobbyHostileTest, SilentConnectionsAreTimedOut) {
    lobby::ServiceConfig config;
    config.helloTimeoutMs = kShortTimeoutMs;
    Restart(config);
    RawClient ann(service_->Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<RawClient>(service_->Port()));
    for (auto& c : silent) ASSERT_TRUE(c->Closed());
    RawClient bo(service_->Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
    const lobby::Message joined = ann.Next();
    EXPECT_EQ(joined.kind, lobby::kJoined);
    EXPECT_EQ(joined.name, "Bo");
}

// A score record of the room for the player.
std::vector<uint8_t> ScoreRecord(uint32_t room, const std::string& player, uint8_t day) {
    std::vector<uint8_t> rec(128, 0);
    rec[0] = 7;
    rec[4] = static_cast<uint8_t>(room);
    std::copy(player.begin(), player.end(), rec.begin() + 8);
    rec[34] = 12;
    rec[54] = day;
    return rec;
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Complaints: a client's past its own quota are not stored; past the quota
// in all the oldest complaint goes.
TEST_F(LobbyHostileTest, ComplaintsKeepToTheirQuotas) {
    lobby::ServiceConfig config;
    config.maxComplaintsPerClient = 3;
    config.databaseLimits.maxComplaints = 5;
    Restart(config);
    RawClient mal(service_->Port()), ann(service_->Port());
    ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    for (int i = 0; i < 10; ++i) mal.Complain("Ann", "m" + std::to_string(i));
    ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "complaints 7").find("m2") != std::string::npos; }));
    for (int i = 0; i < 3; ++i) ann.Complain("Mal", "a" + std::to_string(i));
    // Ann's three complaints came after Mal's; only Mal's first three were
    // taken, and the first of them is the one too many in all.
    ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "complaints 7").find("a2") != std::string::npos; }));
    EXPECT_EQ(Admin(service_->AdminPort(), "complaints 7"), "Mal Ann m1\nMal Ann m2\nAnn Mal a0\nAnn Mal a1\nAnn Mal a2\nend\n");
    // Past its quota a client is still served.
    EXPECT_EQ(mal.Exec("P_GetRoomConditions", {7, 0, 0, 0}).status, 0);
}

// The stored scores of a room as "PLAYER DAY" texts ("PLAYER DAY SAVER
// ADDRESS" with the saver), oldest first.
std::vector<std::string> StoredScores(uint16_t admin, uint32_t room, bool withSaver = false) {
    std::istringstream in(Admin(admin, "scores " + std::to_string(room)));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line) && line != "end") {
        std::istringstream l(line);
        std::string id, lake, day, player, hex, saver, address;
        l >> id >> lake >> day >> player >> hex >> saver >> address;
        rows.push_back(player + " " + day + (withSaver ? " " + saver + " " + address : ""));
    }
    return rows;
}

// Saves a score on a new connection of its own (hello as `user`, the
// player's by default; save; bye); its status.
int32_t SaveOnce(uint16_t port, uint32_t from, uint32_t room, const std::string& player, uint8_t day,
                 const std::string& user = "") {
    RawClient c(port, from);
    if (c.Hello(room, user.empty() ? player : user) != lobby::kWelcome) return 1;
    return c.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(room, player, day)).status;
}

// N3: clients that save scores without end, coming back on new connections
// under one name or under ever new ones, never stop an honest player's save:
// a player keeps his newest days, the oldest rows go, nothing is refused.
// Under one name the flood pushes out only its own rows, and from one
// address too under ever new names: the address has only its share of the
// table. A flood from many addresses at once pushes out the oldest of all.
TEST_F(LobbyHostileTest, ScoreFloodsNeverStopAnHonestSave) {
    struct Case {
        const char* what;
        bool newNames;          // each save under a name of its own
        bool manyAddresses;     // each connection from an address of its own
        bool annsFirstDayKept;  // the flood stays within its own quotas
    } cases[] = {{"one name", false, false, true},
                 {"ever new names", true, false, true},
                 {"ever new names from ten addresses", true, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lobby::ServiceConfig config;
        config.databaseLimits.maxScores = 30;
        config.databaseLimits.maxScoresPerPlayer = 4;
        config.databaseLimits.maxScoresPerAddress = 20;
        config.dbRequestBurst = 1000;  // the flood goes at full speed
        Restart(config);
        const uint16_t port = service_->Port();
        ASSERT_EQ(SaveOnce(port, lobbytest::OtherAddress(1), 7, "Ann", 1), 0);
        // Ten connections, sixteen saves each.
        for (int c = 0; c < 10; ++c) {
            RawClient mal(port, k.manyAddresses ? lobbytest::OtherAddress(static_cast<uint8_t>(10 + c)) : INADDR_LOOPBACK);
            ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
            for (int i = 0; i < 16; ++i) {
                const std::string name = k.newNames ? "M" + std::to_string(c * 16 + i) : "Mal";
                ASSERT_EQ(mal.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, name, 1), static_cast<uint32_t>(i + 1)).status, 0);
            }
        }
        ASSERT_EQ(SaveOnce(port, lobbytest::OtherAddress(1), 7, "Ann", 2), 0);
        const std::vector<std::string> rows = StoredScores(service_->AdminPort(), 7);
        EXPECT_LE(rows.size(), 30u);
        EXPECT_EQ(rows.back(), "Ann 2");
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Ann 1"), k.annsFirstDayKept ? 1 : 0);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Mal 1"), k.newNames ? 0 : 4);
    }
}

// A player keeps his newest days: his fifth save pushes out his first, and
// another player's rows of the room, or his own of another room, stay.
TEST_F(LobbyHostileTest, APlayerKeepsHisNewestScores) {
    lobby::ServiceConfig config;
    config.databaseLimits.maxScoresPerPlayer = 4;
    Restart(config);
    const uint16_t port = service_->Port();
    ASSERT_EQ(SaveOnce(port, INADDR_LOOPBACK, 7, "Bo", 1), 0);
    ASSERT_EQ(SaveOnce(port, INADDR_LOOPBACK, 8, "Ann", 1), 0);
    for (uint8_t day = 1; day <= 5; ++day) ASSERT_EQ(SaveOnce(port, INADDR_LOOPBACK, 7, "Ann", day), 0);
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7),
              (std::vector<std::string>{"Bo 1", "Ann 2", "Ann 3", "Ann 4", "Ann 5"}));
    EXPECT_EQ(StoredScores(service_->AdminPort(), 8), (std::vector<std::string>{"Ann 1"}));
}

// Whose scores count: a player's days are kept per saver, the user name and
// the address of the connection that stored them, so that a client saving
// records under honest players' names, as many as it likes, pushes out only
// its own, never the day a player stored himself nor the host's copy of a
// guest's day (listed under the guest, the host its saver): nor when its
// hello claims the player's or the host's user name from another address.
TEST_F(LobbyHostileTest, NoClientEvictsAnothersScores) {
    lobby::ServiceConfig config;
    config.databaseLimits.maxScoresPerPlayer = 4;
    Restart(config);
    const uint16_t port = service_->Port();
    ASSERT_EQ(SaveOnce(port, lobbytest::OtherAddress(1), 7, "Ann", 1), 0);
    ASSERT_EQ(SaveOnce(port, lobbytest::OtherAddress(2), 7, "Bo", 1, "Hal"), 0);
    struct Flood {
        const char* user;  // what its hello claims
        uint8_t from;
        std::vector<std::string> players;  // the names its records carry
    } floods[] = {{"Mal", 3, {"Ann", "Bo"}}, {"Ann", 4, {"Ann"}}, {"Hal", 5, {"Bo"}}};
    for (const Flood& f : floods) {
        RawClient mal(port, lobbytest::OtherAddress(f.from));
        ASSERT_EQ(mal.Hello(7, f.user), lobby::kWelcome);
        for (uint8_t i = 0; i < 16; ++i)
            for (const std::string& name : f.players)
                ASSERT_EQ(mal.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, name, static_cast<uint8_t>(2 + i)), i + 1u).status, 0);
    }
    std::vector<std::string> kept = {"Ann 1 Ann 127.9.0.1", "Bo 1 Hal 127.9.0.2"};
    for (const Flood& f : floods)
        for (int day = 14; day <= 17; ++day)
            for (const std::string& name : f.players)
                kept.push_back(name + " " + std::to_string(day) + " " + f.user + " 127.9.0." + std::to_string(f.from));
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7, true), kept);
}

// A database of the layout before scores kept their saver's address takes
// the column: its rows are listed without an address ("-") and are no
// connection's quota, so that nobody claiming their saver's name now, from
// any address, pushes them out.
TEST_F(LobbyHostileTest, ScoresStoredBeforeAddressesWereKeptStay) {
    lobby::ServiceConfig config;
    config.databaseLimits.maxScoresPerPlayer = 4;
    StartOnEarlierFile(config, "saver", ", saver TEXT NOT NULL",
                       "INSERT INTO scores (room, player, lake, day, record, saver) VALUES (7, 'Ann', 12, 1, x'07', "
                       "'Ann')");
    RawClient ann(service_->Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    for (uint8_t day = 2; day <= 7; ++day)
        ASSERT_EQ(ann.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, "Ann", day), day).status, 0);
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7, true),
              (std::vector<std::string>{"Ann 1 Ann -", "Ann 4 Ann 127.0.0.1", "Ann 5 Ann 127.0.0.1",
                                        "Ann 6 Ann 127.0.0.1", "Ann 7 Ann 127.0.0.1"}));
    TearDown();
    for (const char* end : {"", "-wal", "-shm"}) std::remove((config.database + end).c_str());
    Start(lobby::ServiceConfig{});
}

// What clients sent (a complaint's name and text, the name a score record
// carries), and what a database file of the earlier layout holds, never
// forges a line of the admin's listings: each row is one line, its control
// characters and backslashes written as \xNN.
TEST_F(LobbyHostileTest, ListingsKeepEachRowOnItsLine) {
    lobby::ServiceConfig config;
    // Scores without their saver, as the service stored them before.
    StartOnEarlierFile(config, "lines", "",
                       "INSERT INTO scores (room, player, lake, day, record) VALUES (7, 'Old' || char(10) || 'end', "
                       "12, 1, x'07')");
    RawClient mal(service_->Port());
    ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
    mal.Complain("Ann\nend", "cheats\nend\nForged \\x0a\r");
    ASSERT_EQ(mal.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, "Ann\nend\n1 2", 2)).status, 0);
    ASSERT_TRUE(WaitFor([&] { return Admin(service_->AdminPort(), "complaints 7") != "end\n"; }));
    EXPECT_EQ(Admin(service_->AdminPort(), "complaints 7"),
              "Mal Ann\\x0aend cheats\\x0aend\\x0aForged \\x5cx0a\\x0d\nend\n");
    const std::string scores = Admin(service_->AdminPort(), "scores 7");
    EXPECT_EQ(Lines(scores), 3u) << scores;
    EXPECT_EQ(scores.rfind("1 12 1 Old\\x0aend 07 Old\\x0aend -\n", 0), 0u) << scores;
    EXPECT_NE(scores.find("\n2 12 2 Ann\\x0aend\\x0a1\\x202 070000"), std::string::npos) << scores;
    EXPECT_NE(scores.find(" Mal 127.0.0.1\nend\n"), std::string::npos) << scores;
    TearDown();
    for (const char* end : {"", "-wal", "-shm"}) std::remove((config.database + end).c_str());
    Start(lobby::ServiceConfig{});
}

// A name keeps its column in the admin's listings and shows as it is: its
// spaces, the bytes of a right-to-left override or a zero-width space (as
// UTF-8) and any other byte past 127 are written as \xNN, so that "Eve Bob"
// complaining about Carol never reads as Eve complaining about Bob, and
// nothing a client sent turns or hides the columns on the admin's terminal.
// An empty name is "-".
TEST_F(LobbyHostileTest, ListingsKeepEachNameInItsColumn) {
    struct Case {
        const char* what;
        std::string name;    // the user name, also the name its score carries
        std::string listed;  // as the listings show it
    } cases[] = {
        {"spaces", "Eve Bob", "Eve\\x20Bob"},
        {"a right-to-left override", "Eve\xe2\x80\xae" "boB", "Eve\\xe2\\x80\\xaeboB"},
        {"a zero-width space", "Eve\xe2\x80\x8b", "Eve\\xe2\\x80\\x8b"},
        {"an accented letter", "Jos\xe9", "Jos\\xe9"},
        {"a dash", "-", "\\x2d"},
    };
    uint8_t from = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint32_t room = 20u + from;
        const std::string roomText = std::to_string(room);
        RawClient c(service_->Port(), lobbytest::OtherAddress(from));
        ASSERT_EQ(c.Hello(room, k.name), lobby::kWelcome);
        c.Complain("Carol", "cheats \xe2\x80\xae!");
        c.Complain("", "x");
        ASSERT_EQ(c.Exec("P_Kovra3D_PreSaveScore", ScoreRecord(room, k.name, 1)).status, 0);
        EXPECT_EQ(Admin(service_->AdminPort(), "players " + roomText), "0 " + k.listed + "\nend\n");
        // The complaints are stored before the score (a connection's
        // requests go in order).
        EXPECT_EQ(Admin(service_->AdminPort(), "complaints " + roomText),
                  k.listed + " Carol cheats \\xe2\\x80\\xae!\n" + k.listed + " - x\nend\n");
        const std::string scores = Admin(service_->AdminPort(), "scores " + roomText);
        std::istringstream columns(scores.substr(0, scores.find('\n')));
        std::vector<std::string> row;
        for (std::string col; columns >> col;) row.push_back(col);
        ASSERT_EQ(row.size(), 7u) << scores;
        EXPECT_EQ(row[3], k.listed);
        EXPECT_EQ(row[5], k.listed);
        EXPECT_EQ(row[6], "127.9.0." + std::to_string(from));
        for (const std::string& listing : {scores, Admin(service_->AdminPort(), "complaints " + roomText)})
            for (unsigned char ch : listing) EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << int{ch};
        ++from;
    }
}

// The admin socket keeps to its limits: a connection past its cap is told
// so and closed, and a player still gets in; an admin connection that sends
// no command goes after its time-out, and the admin gets in again. One
// connection's commands are answered one at a time, in the order sent.
TEST_F(LobbyHostileTest, AdminConnectionsKeepToTheirLimits) {
    lobby::ServiceConfig config;
    config.maxAdminConnections = 4;
    config.adminIdleTimeoutMs = kShortTimeoutMs;
    Restart(config);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<RawClient>(service_->AdminPort()));
    // The service takes them in order: the last two are past the cap.
    for (int i = 4; i < 6; ++i) {
        SCOPED_TRACE(i);
        std::string told;
        char buf[256];
        ssize_t n;
        while (lobbytest::Readable(idle[i]->fd, std::chrono::steady_clock::now() + lobbytest::kHangGuard) &&
               (n = recv(idle[i]->fd, buf, sizeof buf, 0)) > 0)
            told.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(told, "error too many admin connections\n");
    }
    RawClient ann(service_->Port());
    EXPECT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(idle[i]->Closed()) << i;
    RawClient admin(service_->AdminPort());
    const std::string lines = "scores 7\nplayers 7\nbogus\n";
    ASSERT_EQ(send(admin.fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));
    std::string answers;
    char buf[256];
    ssize_t n;
    while (answers.find("error\n") == std::string::npos &&
           lobbytest::Readable(admin.fd, std::chrono::steady_clock::now() + lobbytest::kHangGuard) &&
           (n = recv(admin.fd, buf, sizeof buf, 0)) > 0)
        answers.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(answers, "end\n0 Ann\nend\nerror\n");
}

// N1: one address opening connections into rooms and falling silent holds
// no more than its share: past its cap (in a room or not) it is told so;
// a player from elsewhere joins and saves his score.
TEST_F(LobbyHostileTest, OneAddressHoldsOnlyItsShare) {
    lobby::ServiceConfig config;
    config.maxConnections = 24;
    config.maxConnectionsPerAddress = 8;
    config.idleTimeoutMs = 0;  // only the caps at work here
    Restart(config);
    std::vector<std::unique_ptr<RawClient>> held;
    int welcomed = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        held.push_back(std::make_unique<RawClient>(service_->Port()));
        lobby::Message h;
        h.kind = lobby::kHello;
        h.room = std::to_string(100 + i % 11);
        h.user = "Mal";
        held.back()->Send(h);
        const lobby::Message m = held.back()->Next();
        welcomed += m.kind == lobby::kWelcome;
        refused += m.kind == lobby::kKicked && m.text == lobby::kReasonAddressFull;
    }
    EXPECT_EQ(welcomed, 8);
    EXPECT_EQ(refused, 22);
    EXPECT_EQ(SaveOnce(service_->Port(), lobbytest::OtherAddress(1), 7, "Ann", 1), 0);
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7), std::vector<std::string>{"Ann 1"});
}

// N1: connections in rooms that say nothing go after the idle time-out, so
// that a service they filled takes players again; each is told why.
TEST_F(LobbyHostileTest, SilentPlayersInRoomsAreDropped) {
    lobby::ServiceConfig config;
    config.maxConnections = 8;
    config.idleTimeoutMs = kShortTimeoutMs;
    Restart(config);
    const auto held = Joined(8, 100);
    for (auto& c : held) {
        const lobby::Message m = c->Next();
        ASSERT_EQ(m.kind, lobby::kKicked);
        EXPECT_EQ(m.text, "idle");
    }
    // The drops take a pass of the loop to count: the honest player comes
    // back until he is let in.
    ASSERT_TRUE(WaitFor([&] { return SaveOnce(service_->Port(), lobbytest::OtherAddress(1), 7, "Ann", 1) == 0; }, 20));
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7), std::vector<std::string>{"Ann 1"});
}

// N2: one address at its cap that connects in a loop is turned away each
// time without the listening socket resting (a rest is long here: were it
// taken, the honest player's hello would not be answered).
TEST_F(LobbyHostileTest, RefusedConnectionsNeverHoldUpTheOthers) {
    lobby::ServiceConfig config;
    config.maxConnectionsPerAddress = 4;
    config.acceptRestMs = 600000;
    Restart(config);
    const auto held = Joined(4, 100, true);
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    std::thread storm([&] {
        while (!done) {
            // Not blocking: a connection the service does not take must not
            // hold the storm past the test's end.
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(service_->Port());
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            // Until the service closes it (the poll's bound only lets the
            // storm see the test's end).
            while (!done) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 100) != 1) continue;
                char sink[256];
                ssize_t n;
                while ((n = recv(fd, sink, sizeof sink, 0)) > 0) {
                }
                if (n == 0) ++refused;
                if (n == 0 || errno != EAGAIN) break;
            }
            close(fd);
        }
    });
    // Once the storm has been turned away, the honest player comes.
    EXPECT_TRUE(WaitFor([&] { return refused >= 1; }));
    EXPECT_EQ(SaveOnce(service_->Port(), lobbytest::OtherAddress(1), 7, "Ann", 1), 0);
    done = true;
    storm.join();
    EXPECT_GE(service_->RefusedConnections(), 1u);
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7), std::vector<std::string>{"Ann 1"});
}

// N4: a room member streaming the largest game messages to everybody is
// dropped once past its relay budget, before any listener has queued a
// mebibyte, however slowly the listeners read (here: not at all until it
// went), and coming back on new connections renews nothing: the budget is
// its address's. The listeners are all still there and one of them saves
// his score. The game's own traffic, a standings record and many small
// messages, passes.
TEST_F(LobbyHostileTest, ABroadcastFloodDropsTheSenderNotItsListeners) {
    lobby::ServiceConfig config;
    config.relayBytesPerSecond = 1;  // what the burst lets through is all
    Restart(config);
    std::vector<std::unique_ptr<RawClient>> room;
    for (int i = 0; i < 5; ++i) {
        room.push_back(std::make_unique<RawClient>(service_->Port(), lobbytest::OtherAddress(static_cast<uint8_t>(1 + i))));
        ASSERT_EQ(room.back()->Hello(7, "P" + std::to_string(i)), lobby::kWelcome);
    }
    auto relay = [](RawClient& from, size_t bytes) {
        lobby::Message g;
        g.kind = lobby::kGame;
        g.to = lobby::kToEverybody;
        g.data.assign(bytes, 1);
        from.Send(g);
    };
    relay(*room[0], 3204);
    for (int i = 0; i < 200; ++i) relay(*room[i % 5], 28);
    lobby::Message g;
    g.kind = lobby::kGame;
    g.to = lobby::kToEverybody;
    g.data.assign(lobby::kMaxGameMessage, 0x5A);
    const std::vector<uint8_t> frame = lobby::Encode(g);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        RawClient mal(service_->Port());
        ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
        // Until the service closes it, or 64 MiB went out (a hang guard).
        size_t sent = 0;
        while (sent < (64u << 20) && send(mal.fd, frame.data(), frame.size(), MSG_NOSIGNAL) > 0) sent += frame.size();
        EXPECT_LT(sent, 64u << 20);
        ASSERT_TRUE(mal.Closed());
    }
    relay(*room[0], 1);
    relay(*room[4], 1);
    // Each listener got the game's messages whole and three of the flood's
    // (the burst's worth), then the marker.
    for (size_t i = 0; i < room.size(); ++i) {
        SCOPED_TRACE(i);
        size_t small = 0, large = 0, flood = 0;
        lobby::Message m;
        do {
            m = room[i]->Next();
            small += m.kind == lobby::kGameFrom && m.data.size() == 28;
            large += m.kind == lobby::kGameFrom && m.data.size() == 3204;
            flood += m.kind == lobby::kGameFrom && m.data.size() == lobby::kMaxGameMessage;
        } while (m.kind != 0 && !(m.kind == lobby::kGameFrom && m.data.size() == 1));
        EXPECT_EQ(m.kind, lobby::kGameFrom);
        EXPECT_EQ(small, 160u);
        EXPECT_EQ(large, i == 0 ? 0u : 1u);
        EXPECT_EQ(flood, 3u);
    }
    EXPECT_EQ(room[3]->Exec("P_Kovra3D_PreSaveScore", ScoreRecord(7, "P3", 1)).status, 0);
    EXPECT_EQ(StoredScores(service_->AdminPort(), 7), std::vector<std::string>{"P3 1"});
}

// One address's flood of database requests holds up none of its other
// connections (the players behind the same router): a newcomer there is
// welcomed, relays and hears the room at once, and his own requests are
// answered each after one turn of the address's budget, long before the
// flood's are. (No time-out is set: were he held, the hang guard would end
// the wait.)
TEST_F(LobbyHostileTest, AFloodOfRequestsStarvesNoneOfItsNeighbours) {
    constexpr uint32_t kFlood = 1000;
    lobby::ServiceConfig config;
    config.dbRequestBurst = 1;
    config.dbRequestsPerSecond = 4;  // the flood takes minutes
    config.helloTimeoutMs = 0;
    config.idleTimeoutMs = 0;
    Restart(config);
    const uint32_t home = lobbytest::OtherAddress(1);
    RawClient ann(service_->Port(), lobbytest::OtherAddress(2));
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    RawClient mal(service_->Port(), home);
    ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
    std::vector<uint8_t> stream;
    for (uint32_t i = 1; i <= kFlood; ++i) {
        lobby::Message e;
        e.kind = lobby::kDbExec;
        e.request = i;
        e.proc = "P_GetRoomConditions";
        e.data = {7, 0, 0, 0};
        e.outCap = lobby::kMaxDbOutput;
        const std::vector<uint8_t> f = lobby::Encode(e);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_EQ(send(mal.fd, stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
    // The flood is under way once its first request was answered.
    lobby::Message m;
    do m = mal.Next();
    while (m.kind != 0 && m.kind != lobby::kDbResult);
    ASSERT_EQ(m.kind, lobby::kDbResult);
    RawClient bo(service_->Port(), home);
    ASSERT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
    auto relay = [](RawClient& from, RawClient& to, uint8_t tag) {
        lobby::Message g;
        g.kind = lobby::kGame;
        g.to = lobby::kToEverybody;
        g.data = {tag};
        from.Send(g);
        lobby::Message got;
        do got = to.Next();
        while (got.kind != 0 && !(got.kind == lobby::kGameFrom && got.data == std::vector<uint8_t>{tag}));
        return got.kind == lobby::kGameFrom;
    };
    EXPECT_TRUE(relay(bo, ann, 1));
    EXPECT_TRUE(relay(ann, bo, 2));
    for (uint32_t i = 1; i <= 3; ++i) {
        const lobby::Message r = bo.Exec("P_GetRoomConditions", {7, 0, 0, 0}, i);
        EXPECT_EQ(r.kind, lobby::kDbResult) << i;
        EXPECT_EQ(r.status, 0) << i;
    }
    // Meanwhile the flood's requests waited their turns: few were answered.
    uint8_t buf[4096];
    for (ssize_t n; (n = recv(mal.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) mal.in.insert(mal.in.end(), buf, buf + n);
    uint32_t answered = 1;
    while (mal.in.size() >= 4 &&
           mal.in.size() >= 4 + (mal.in[0] | (mal.in[1] << 8) | (mal.in[2] << 16) | (uint32_t{mal.in[3]} << 24)))
        answered += mal.Next().kind == lobby::kDbResult;
    EXPECT_LT(answered, kFlood);
}

// A player whose neighbour (the same address) relays as much as their
// address's budget holds keeps his own: his messages go through and he stays.
TEST_F(LobbyHostileTest, AFloodOfGameMessagesCostsItsNeighboursNothing) {
    lobby::ServiceConfig config;
    config.relayBurstBytes = 16384;
    config.relayBytesPerSecond = 1;  // what the burst lets through is all
    Restart(config);
    const uint32_t home = lobbytest::OtherAddress(1);
    RawClient ann(service_->Port(), lobbytest::OtherAddress(2)), bo(service_->Port(), home),
        mal(service_->Port(), home);
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
    ASSERT_EQ(mal.Hello(7, "Mal"), lobby::kWelcome);
    // Sixteen messages to Ann, of 1024 and 1000 bytes as relays count them:
    // 24 bytes of the burst are left.
    for (int i = 0; i < 16; ++i) {
        lobby::Message g;
        g.kind = lobby::kGame;
        g.to = 0;
        g.data.assign(i < 15 ? 768 : 744, static_cast<uint8_t>(i));
        mal.Send(g);
    }
    int heard = 0;
    lobby::Message m;
    while (heard < 16 && (m = ann.Next()).kind != 0) heard += m.kind == lobby::kGameFrom;
    ASSERT_EQ(heard, 16);
    lobby::Message g;
    g.kind = lobby::kGame;
    g.to = lobby::kToEverybody;
    g.data.assign(28, 0xB0);
    bo.Send(g);
    do m = ann.Next();
    while (m.kind != 0 && m.kind != lobby::kGameFrom && m.kind != lobby::kLeft);
    EXPECT_EQ(m.kind, lobby::kGameFrom);
    EXPECT_EQ(m.data, g.data);
    EXPECT_EQ(Admin(service_->AdminPort(), "players 7"), "0 Ann\n1 Bo\n2 Mal\nend\n");
}

// The database thread as a test sees it, through hooks on each SQLite
// connection opened while they are installed: the complaints each
// transaction stores, and a gate that stops the thread at a commit.
struct DatabaseGate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;    // a commit waits until the gate opens
    bool stopped = false;   // a commit is waiting
    int64_t rows = 0;       // complaints of the transaction under way
    int64_t mostInOne = 0;  // the most complaints one transaction stored
    void Close() {
        std::lock_guard<std::mutex> l(m);
        closed = true;
    }
    void Open() {
        std::lock_guard<std::mutex> l(m);
        closed = false;
        cv.notify_all();
    }
    // Whether a commit came to wait at the gate within the hang guard.
    bool WaitUntilStopped() {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, lobbytest::kHangGuard, [this] { return stopped; });
    }
};
DatabaseGate gGate;

int GateCommit(void*) {
    std::unique_lock<std::mutex> l(gGate.m);
    gGate.mostInOne = std::max(gGate.mostInOne, gGate.rows);
    gGate.rows = 0;
    if (gGate.closed) {
        gGate.stopped = true;
        gGate.cv.notify_all();
        gGate.cv.wait(l, [] { return !gGate.closed; });
        gGate.stopped = false;
    }
    return 0;
}

void GateRollback(void*) {
    std::lock_guard<std::mutex> l(gGate.m);
    gGate.rows = 0;
}

void GateUpdate(void*, int op, const char*, const char* table, sqlite3_int64) {
    if (op != SQLITE_INSERT || std::strcmp(table, "complaints") != 0) return;
    std::lock_guard<std::mutex> l(gGate.m);
    ++gGate.rows;
}

int HookConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, &GateCommit, nullptr);
    sqlite3_rollback_hook(db, &GateRollback, nullptr);
    sqlite3_update_hook(db, &GateUpdate, nullptr);
    return SQLITE_OK;
}

// Clients streaming complaints into a database on disk as fast as they can
// send. The database thread stores them, never the loop: while that thread
// is stopped in the middle of a transaction, the others' game messages go
// through. The flood waits at the database a few requests a connection, so
// that another player's request waits behind no more than that, and what
// waited goes in one transaction. Every honest request is answered, every
// complaint within the quotas is stored and the log reaches the file.
TEST_F(LobbyHostileTest, StoringComplaintsNeverHoldsUpTheOthers) {
    // Requests one connection has at the database at most.
    constexpr int64_t kWaitingAConnection = 4;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&HookConnection));
    gGate.mostInOne = 0;
    lobby::ServiceConfig config;
    config.database = ::testing::TempDir() + "/lobby_flood_" + std::to_string(getpid()) + ".db";
    std::remove(config.database.c_str());
    config.maxComplaintsPerClient = 2000;
    config.databaseLimits.maxComplaints = 1 << 20;
    config.dbRequestBurst = 1 << 20;  // every complaint goes to the database at once
    Restart(config);
    constexpr int kFlooders = 10;
    RawClient ann(service_->Port()), bo(service_->Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
    ASSERT_EQ(ann.Next().kind, lobby::kJoined);
    std::vector<std::unique_ptr<RawClient>> flooders;
    for (int i = 0; i < kFlooders; ++i) {
        flooders.push_back(std::make_unique<RawClient>(service_->Port()));
        ASSERT_EQ(flooders.back()->Hello(7, "Mal" + std::to_string(i)), lobby::kWelcome);
    }
    // Each flooder's whole quota in one stream of frames.
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < config.maxComplaintsPerClient; ++i) {
        lobby::Message c;
        c.kind = lobby::kComplaint;
        c.name = "Ann";
        c.text = "complaint " + std::to_string(i);
        const std::vector<uint8_t> f = lobby::Encode(c);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    gGate.Close();
    std::vector<std::thread> floods;
    // Whatever fails below, the database thread goes on, the floods end and
    // the hooks go.
    struct Release {
        std::vector<std::thread>& floods;
        ~Release() {
            gGate.Open();
            for (auto& t : floods) t.join();
            sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&HookConnection));
        }
    } release{floods};
    for (auto& f : flooders)
        floods.emplace_back([&stream, fd = f->fd] {
            for (size_t at = 0; at < stream.size();) {
                const ssize_t n = send(fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
                if (n <= 0) return;
                at += static_cast<size_t>(n);
            }
        });
    // The flood reached the database thread, which stopped at its commit.
    ASSERT_TRUE(gGate.WaitUntilStopped());
    auto relay = [&](uint8_t tag) {
        lobby::Message g;
        g.kind = lobby::kGame;
        g.to = 1;  // Bo
        g.data = {tag};
        ann.Send(g);
        lobby::Message got;
        do got = bo.Next();
        while (got.kind != 0 && got.kind != lobby::kGameFrom);
        return got.kind == lobby::kGameFrom && got.data == std::vector<uint8_t>{tag};
    };
    for (uint8_t i = 0; i < 40; ++i) ASSERT_TRUE(relay(i)) << int{i};
    // Ann's own complaints are taken meanwhile: the game message after them
    // came through, so they wait at the database. Then a request of hers.
    for (int i = 0; i < 3; ++i) ann.Complain("Bo", "a" + std::to_string(i));
    ASSERT_TRUE(relay(100));
    lobby::Message read;
    read.kind = lobby::kDbExec;
    read.request = 1000;
    read.proc = "P_GetRoomConditions";
    read.data = {7, 0, 0, 0};
    read.outCap = lobby::kMaxDbOutput;
    ann.Send(read);
    gGate.Open();
    lobby::Message answer;
    do answer = ann.Next();
    while (answer.kind != 0 && answer.kind != lobby::kDbResult);
    EXPECT_EQ(answer.kind, lobby::kDbResult);
    EXPECT_EQ(answer.request, 1000u);
    EXPECT_EQ(answer.status, 0);
    // She is served throughout while the flood is stored.
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(relay(static_cast<uint8_t>(i))) << i;
        const lobby::Message r = ann.Exec("P_GetRoomConditions", {7, 0, 0, 0}, i + 1);
        ASSERT_EQ(r.kind, lobby::kDbResult) << i;
        EXPECT_EQ(r.status, 0) << i;
    }
    for (auto& t : floods) t.join();
    floods.clear();
    const size_t stored = kFlooders * config.maxComplaintsPerClient + 3;
    // Twenty thousand rows on disk take a while under the sanitizers; each
    // look lists them all, so the looks are spaced.
    EXPECT_TRUE(WaitFor([&] { return Lines(Admin(service_->AdminPort(), "complaints 7")) == stored + 1; }, 250))
        << Lines(Admin(service_->AdminPort(), "complaints 7"));
    {
        std::lock_guard<std::mutex> l(gGate.m);
        EXPECT_GE(gGate.mostInOne, 3);
        EXPECT_LE(gGate.mostInOne, kWaitingAConnection * (kFlooders + 1));
    }
    // The log is copied into the database file meanwhile (no request waits
    // for it): the file takes the rows.
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::file_size(config.database) > (256u << 10); }, 100))
        << std::filesystem::file_size(config.database);
    TearDown();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&HookConnection));
    for (const char* end : {"", "-wal", "-shm"}) std::remove((config.database + end).c_str());
    Start(lobby::ServiceConfig{});
}

}  // namespace
