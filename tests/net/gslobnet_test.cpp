// The online-lobby provider over the real client library, against a lobby
// service program started here on free ports. A second player is a raw copy
// of the client library driven directly.
#include "net/gslobnet.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/lobbyclient.h"
#include "loader/lobbyloader.h"
#include "lobby/fake_lobby.h"
#include "net/gsdplay.h"
#include "net/netsession.h"
#include "scriptedgame.h"
#include "lobnet_service.h"
#include "support/fresh_state.h"
#include "support/lone_fork.h"

namespace net {
namespace {

using net::test::session;

using namespace std::chrono_literals;

// How long a test waits for something the library or the service does before
// it calls it a hang: a guard only, never what a test measures.
constexpr auto kHangGuard = 60s;

// Runs `step` every 10 ms until it returns true; false when it did not
// within the hang guard.
bool Within(const std::function<bool()>& step) {
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    do {
        if (step()) return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Another player: its own copy of the library file (a distinct library with
// its own connection).
struct Peer {
    void* h = nullptr;
    template <typename F>
    F Get(const char* name) {
        return reinterpret_cast<F>(dlsym(h, name));
    }
    explicit Peer(const std::string& start) {
        static int serial = 0;
        const std::string file = ::testing::TempDir() + "/lobnet_peer_" + std::to_string(getpid()) + "_" +
                                 std::to_string(serial++) + ".dll";
        const std::string cmd = std::string("cp '") + LOBBY_CLIENT_FILE + "' '" + file + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        unlink(file.c_str());
        EXPECT_EQ(Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(start.c_str(), 0, 0), 1);
        EXPECT_TRUE(Within([this] { return Get<int32_t (*)()>("CheckGameConnectStatus")() != 0; }));
    }
    ~Peer() {
        Get<void (*)()>("CloseDLL")();
        dlclose(h);
    }
    int32_t Send(const std::vector<u8>& m) {
        return Get<int32_t (*)(const void*, int32_t)>("SendTCPMessage")(m.data(), static_cast<int32_t>(m.size()));
    }
};

std::vector<u8> Wire(u32 type, std::vector<u8> payload) {
    std::vector<u8> w = {static_cast<u8>(type), static_cast<u8>(type >> 8), static_cast<u8>(type >> 16),
                         static_cast<u8>(type >> 24)};
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}

// Polls `comm` and takes messages up to the first of `want`; false when none
// comes within the hang guard.
bool WaitFor(GSComm* comm, u32 want, u32* sender, std::vector<u8>* payload) {
    return Within([&] {
        comm->GetConnectionStatus();
        for (;;) {
            u32 type = 0, size = 4096;
            payload->assign(4096, 0);
            if (comm->Receive(&type, sender, payload->data(), &size, 0) != 0) return false;
            payload->resize(size);
            if (type == want) return true;
        }
    });
}

// One player's provider in its own process (one library and one comm object
// per process): joins room 7 as `user`.
GSComm* OpenAs(const ServiceProcess& service, const char* user) {
    lobby::RegisterClientLibrary(LOBBY_CLIENT_FILE);
    auto* comm = static_cast<GSLobnet*>(CreateComm(kProviderOnline, "Kovra3D", nullptr));
    if (!comm) return nullptr;
    comm->SetStartText(service.Start(user).c_str());
    if (comm->OpenSession(nullptr, nullptr, "Kovra3D", 4) != 0 || comm->CreatePlayer(user, "Pine Bluff") == 0) {
        delete comm;
        return nullptr;
    }
    return comm;
}

class LobnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(service_.port, 0) << "the lobby service did not start";
        lobby::RegisterClientLibrary(LOBBY_CLIENT_FILE);
        comm_ = static_cast<GSLobnet*>(CreateComm(kProviderOnline, "Kovra3D", nullptr));
        ASSERT_NE(comm_, nullptr);
        comm_->SetStartText(service_.Start("Ann").c_str());
        ASSERT_EQ(comm_->OpenSession(nullptr, nullptr, "Kovra3D", 4), 0);
        ASSERT_EQ(comm_->CreatePlayer("Ann", "Pine Bluff"), 1u);
    }
    void TearDown() override { delete comm_; }
    // Polls the library (as the pump's hook does) until `done` holds.
    bool PollUntil(const std::function<bool()>& done) {
        return Within([&] {
            comm_->GetConnectionStatus();
            return done();
        });
    }
    bool ReceiveType(u32 want, u32* sender, std::vector<u8>* payload) {
        return WaitFor(comm_, want, sender, payload);
    }
    ServiceProcess service_;
    GSLobnet* comm_ = nullptr;
};

TEST(LobnetFactory, NeedsTheOnlineTypeAndEveryRequiredEntryPoint) {
    struct Case {
        const char* file;
        u32 type;
        bool made;
    } cases[] = {{LOBBY_CLIENT_FILE, kProviderOnline, true},
                 {LOBBY_STUB_OPTIONAL_FILE, kProviderOnline, true},
                 {LOBBY_STUB_REQUIRED_FILE, kProviderOnline, false},
                 {"/nonexistent/palmekNW.dll", kProviderOnline, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lobby::RegisterClientLibrary(c.file);
        GSComm* comm = CreateComm(c.type, "Kovra3D", nullptr);
        EXPECT_EQ(comm != nullptr, c.made);
        if (!comm) continue;
        EXPECT_EQ(comm->ProviderType(), kProviderOnline);
        EXPECT_EQ(static_cast<GSLobnet*>(comm)->SessionName(), "Kovra3D");
        // Without a session every operation that needs the service refuses.
        u8 info[kPublicInfoSize];
        char option[256];
        EXPECT_EQ(comm->Send(0, 1000, "x", 1, true), -1);
        EXPECT_EQ(comm->GetUserPublicInfo(info), -1);
        EXPECT_EQ(comm->GetGameOption("RoomNum", option), -1);
        EXPECT_EQ(comm->GetConnectionStatus(), 0);
        EXPECT_FALSE(comm->IsHost());
        delete comm;
        EXPECT_EQ(GSComm::Instance(), nullptr);
    }
}

TEST(LobnetFactory, ConnectionThatNeverComesFailsTheOpen) {
    // A port nobody listens on would fail at once; a listener that never
    // answers keeps the library connecting.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    lobby::RegisterClientLibrary(LOBBY_CLIENT_FILE);
    auto* comm = static_cast<GSLobnet*>(CreateComm(kProviderOnline, "Kovra3D", nullptr));
    ASSERT_NE(comm, nullptr);
    comm->SetStartText(("127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + ";room=7;user=Ann").c_str());
    comm->connectWaitMs = 300;
    EXPECT_EQ(comm->OpenSession(nullptr, nullptr, "Kovra3D", 4), -2);
    // The provider's own wait ended the open: the library still waits for
    // its welcome (it would give up with the same -2 only after a minute).
    EXPECT_EQ(comm->GetConnectionStatus(), 0);
    delete comm;
    close(fd);
}

// The provider waits for the library's public-information record, polling
// it, and takes it when it comes; a record that never comes leaves the local
// player's name and home in its place once the wait is over.
TEST(LobnetFactory, PublicInfoIsWaitedForElseTheLocalNameAndHomeAreUsed) {
    struct Case {
        const char* what;
        const char* library;
        u32 waitMs;
        const char* city;
        const char* state;
    } cases[] = {
        // The wait ends with the record.
        {"late", LOBBY_LATE_FILE, 60000, "Far Lake", "MN"},
        // The provider's own time-out, kept short: the record never comes.
        {"never", LOBBY_SILENT_FILE, 400, "Pine Bluff", "AR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lobby::RegisterClientLibrary(c.library);
        auto* comm = static_cast<GSLobnet*>(CreateComm(kProviderOnline, "Kovra3D", nullptr));
        ASSERT_NE(comm, nullptr);
        ASSERT_EQ(comm->OpenSession(nullptr, nullptr, "Kovra3D", 4), 0);
        ASSERT_EQ(comm->CreatePlayer("Ann", "Pine Bluff, AR"), 1u);
        // Player 0 is not the host of a game that was already running.
        EXPECT_FALSE(comm->IsHost());
        u8 info[kPublicInfoSize];
        std::memset(info, 0xEE, sizeof info);
        comm->publicInfoWaitMs = c.waitMs;
        ASSERT_EQ(comm->GetUserPublicInfo(info), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(info), "Ann");
        // City and state in their own fields: the record's, or the local
        // home's split at its comma.
        EXPECT_STREQ(reinterpret_cast<const char*>(info + 26), c.city);
        EXPECT_STREQ(reinterpret_cast<const char*>(info + 76), c.state);
        EXPECT_EQ(info[116], 0);
        delete comm;
    }
}

TEST_F(LobnetTest, OpenListsThePlayersAndTheHost) {
    GSCommPlayer* first = nullptr;
    EXPECT_EQ(comm_->GetPlayerList(&first), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1u);
    EXPECT_FALSE(first->remote);
    EXPECT_STREQ(first->name, "Ann");
    EXPECT_TRUE(comm_->IsHost());
    char option[256];
    EXPECT_EQ(comm_->GetGameOption("RoomNum", option), 0);
    EXPECT_STREQ(option, "7");
    EXPECT_EQ(comm_->GetGameOption("NoSuchOption", option), 1);
    EXPECT_STREQ(option, "");
}

TEST_F(LobnetTest, PeerMessagesArriveWithTheSendersNumber) {
    Peer bob(service_.Start("Bob"));
    u32 sender = 0;
    std::vector<u8> payload;
    ASSERT_TRUE(ReceiveType(kSysPlayerCreated, &sender, &payload));
    EXPECT_EQ(sender, 2u);
    ASSERT_NE(comm_->Players().First()->next, nullptr);

    // A player-information record claiming another id (1, the local player)
    // renames the sender only, and reaches the game as 0x5001 from the sender;
    // characters that would break the INI file are gone.
    std::vector<u8> rec(kPlayerInfoRecordSize, 0);
    rec[0] = 0x4A, rec[1] = 0x48, rec[4] = 1;
    std::memcpy(rec.data() + 8, "Lake\r\nCity", 10);
    std::memcpy(rec.data() + 60, "[Bo=b", 5);
    ASSERT_EQ(bob.Send(rec), 1);
    ASSERT_TRUE(ReceiveType(kSysPlayerCreated, &sender, &payload));
    EXPECT_EQ(sender, 2u);
    EXPECT_STREQ(comm_->FindPlayer(2)->name, "Bob");
    EXPECT_STREQ(comm_->FindPlayer(2)->info, "LakeCity");
    EXPECT_STREQ(comm_->FindPlayer(1)->name, "Ann");

    // A short record and a peer posing as a provider notice never reach the game.
    ASSERT_EQ(bob.Send(std::vector<u8>(rec.begin(), rec.begin() + 40)), 1);
    ASSERT_EQ(bob.Send(Wire(0x5002, {1, 0, 0, 0})), 1);
    // A game message: a buffer too small leaves it queued.
    ASSERT_EQ(bob.Send(Wire(1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), 1);
    ASSERT_TRUE(PollUntil([&] { return comm_->QueuedCount() >= 1; }));
    u32 size = 0;
    ASSERT_EQ(comm_->PeekNextMessage(&size), 0);
    EXPECT_EQ(size, 10u);
    u32 type = 0;
    u8 small[4], big[16];
    size = sizeof small;
    EXPECT_EQ(comm_->Receive(&type, &sender, small, &size, 0), -2);
    EXPECT_EQ(comm_->QueuedCount(), 1u);
    size = sizeof big;
    ASSERT_EQ(comm_->Receive(&type, &sender, big, &size, 0), 0);
    EXPECT_EQ(type, 1000u);
    EXPECT_EQ(sender, 2u);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(big[9], 10);
    EXPECT_EQ(comm_->Receive(&type, &sender, big, &size, 0), -1);

    // Our own information goes to the peer as the record, and a message to one player.
    struct Got {
        std::vector<std::vector<u8>> messages;
    };
    static Got got;
    got = {};
    bob.Get<void (*)(int32_t, void (*)(const void*, int32_t, int32_t), int32_t, int32_t)>("TellMeGameMessReceived")(
        1, [](const void* m, int32_t, int32_t n) {
            got.messages.emplace_back(static_cast<const u8*>(m), static_cast<const u8*>(m) + n);
        },
        0, 0);
    EXPECT_EQ(comm_->SetPlayerInfo(1, "Pine Bluff"), 0);
    EXPECT_EQ(comm_->Send(2, 1001, "hi", 3, false), 0);
    Within([&] {
        bob.Get<int32_t (*)()>("CheckGameConnectStatus")();
        return got.messages.size() >= 2;
    });
    ASSERT_EQ(got.messages.size(), 2u);
    ASSERT_EQ(got.messages[0].size(), kPlayerInfoRecordSize);
    EXPECT_EQ(got.messages[0][0], 0x4A);
    EXPECT_EQ(got.messages[0][4], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.messages[0].data() + 8), "Pine Bluff");
    EXPECT_STREQ(reinterpret_cast<const char*>(got.messages[0].data() + 60), "Ann");
    EXPECT_EQ(got.messages[1], (std::vector<u8>{0xE9, 0x03, 0, 0, 'h', 'i', 0}));
}

TEST_F(LobnetTest, ServiceChatKindsBecomeTheirMessageTypes) {
    const u32 want[] = {kChatKind0, kChatKind1, kChatKind2};
    for (u32 kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(service_.Admin("chat 7 " + std::to_string(kind) + " hello all"), "ok\n");
        u32 sender = 99;
        std::vector<u8> payload;
        ASSERT_TRUE(ReceiveType(want[kind], &sender, &payload));
        EXPECT_EQ(sender, 0u);
        ASSERT_EQ(payload.size(), 9u + 34u);
        EXPECT_STREQ(reinterpret_cast<const char*>(payload.data()), "Service");
        EXPECT_EQ(payload[29] | payload[30] << 8, static_cast<int>(want[kind]));
        EXPECT_STREQ(reinterpret_cast<const char*>(payload.data() + 33), "hello all");
    }
}

TEST_F(LobnetTest, PublicInfoComesFromTheService) {
    // The service's record carries the user's name and the room; it knows
    // no home town of its users.
    struct Case {
        u32 waitMs;
        const char* home;
        const char* at80;
    } cases[] = {{60000, "", "Room 7"}};  // a wait the record ends
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        u8 info[kPublicInfoSize];
        std::memset(info, 0xEE, sizeof info);
        comm_->publicInfoWaitMs = c.waitMs;
        ASSERT_EQ(comm_->GetUserPublicInfo(info), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(info), "Ann");
        EXPECT_STREQ(reinterpret_cast<const char*>(info + 26), c.home);
        EXPECT_STREQ(reinterpret_cast<const char*>(info + 80), c.at80);
    }
}

// What a pass of the game's pump over the connection does: the network
// texts it shows as notices and the commands it posts.
struct PumpSeen {
    std::vector<u32> notices;
    std::vector<CommandId> posted;
    bool SaysLost() const {
        return std::find(posted.begin(), posted.end(), kLostConnectionCommand) != posted.end() &&
               std::find(notices.begin(), notices.end(), kConnectionLostText) != notices.end();
    }
};

PumpSeen PumpOnce(GSComm* comm) {
    static PumpSeen seen;
    seen = PumpSeen{};
    test::UseScriptedGame();
    test::Game().answers.NowMs = [] {
        return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
    };
    test::Game().answers.PostCommand = [](CommandId c) { seen.posted.push_back(c); };
    // Each network text names its number.
    test::Game().answers.NetText = [](u32 n) { return std::to_string(n); };
    test::Game().answers.ShowNotice = [](const char* text, u32) {
        seen.notices.push_back(static_cast<u32>(std::strtoul(text, nullptr, 10)));
    };
    // A session of its own connection, as a new game has (the last test's
    // was told of its loss and never left).
    test::Renew(session);
    session.comm = comm;
    session.localId = 1;
    session.lastPump = 0;
    PumpNetworkGame(session);
    session.comm = nullptr;
    session.localId = 0;
    return seen;
}

TEST_F(LobnetTest, DroppedServiceGivesNegativeStatusAndLostConnectionCommand) {
    service_.Kill();
    ASSERT_TRUE(PollUntil([&] { return comm_->GetConnectionStatus() < 0; }));
    EXPECT_TRUE(PumpOnce(comm_).SaysLost());
}

// A service whose process stopped (it reads nothing more) never freezes the
// game: the game's messages go until the library's queue is full, then one
// is refused and the connection has ended; the game's pump says the
// connection was lost and asks for the main menu, and leaving returns.
// Should the game wait in a send or in leaving, the guard kills the service
// after a minute (which ends the wait) and the test fails.
TEST_F(LobnetTest, AStoppedServiceNeverFreezesTheGame) {
    service_.Stop();
    std::mutex m;
    std::condition_variable cv;
    bool done = false, fired = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, kHangGuard, [&] { return done; })) {
            fired = true;
            service_.Kill();
        }
    });
    const std::vector<u8> payload(1020, 0x42);  // 1 KiB on the wire
    size_t sent = 0;
    bool refused = false;
    while (!refused && sent < (64u << 20)) {
        refused = comm_->Send(0, 1001, payload.data(), static_cast<u32>(payload.size()), true) != 0;
        if (!refused) sent += payload.size() + 4;
    }
    EXPECT_TRUE(refused) << sent << " bytes sent";
    EXPECT_LT(comm_->GetConnectionStatus(), 0);
    EXPECT_TRUE(PumpOnce(comm_).SaysLost());
    delete comm_;
    comm_ = nullptr;
    {
        std::lock_guard<std::mutex> l(m);
        done = true;
    }
    cv.notify_all();
    guard.join();
    EXPECT_FALSE(fired) << "the game waited for the service";
}

TEST(LobnetGame, TwoPlayersExchangeAMessageAndTheScoreIsStored) {
    ServiceProcess service;
    ASSERT_NE(service.port, 0);
    const pid_t child = testsupport::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bob answers the first game message from whoever sent it.
        GSComm* bob = OpenAs(service, "Bob");
        if (!bob) _exit(2);
        u32 from = 0;
        std::vector<u8> payload;
        if (!WaitFor(bob, 1000, &from, &payload)) _exit(3);
        if (bob->Send(from, 1001, payload.data(), static_cast<u32>(payload.size()), true) != 0) _exit(4);
        // Stay until Ann has the answer (she leaves first).
        if (!WaitFor(bob, kSysPlayerDestroyed, &from, &payload)) _exit(5);
        delete bob;
        _exit(0);
    }
    GSComm* ann = OpenAs(service, "Ann");
    ASSERT_NE(ann, nullptr);
    u32 bobId = 0;
    std::vector<u8> payload;
    ASSERT_TRUE(WaitFor(ann, kSysPlayerCreated, &bobId, &payload));
    ASSERT_NE(bobId, ann->LocalPlayer());
    const char ping[] = "ping";
    ASSERT_EQ(ann->Send(bobId, 1000, ping, sizeof ping, true), 0);
    u32 from = 0;
    ASSERT_TRUE(WaitFor(ann, 1001, &from, &payload));
    EXPECT_EQ(from, bobId);
    EXPECT_STREQ(reinterpret_cast<const char*>(payload.data()), "ping");

    // The score record, stored byte for byte and read back from the database.
    u8 rec[128] = {};
    rec[0] = 7;
    rec[4] = 7;
    std::memcpy(rec + 8, "Ann", 3);
    rec[34] = 12;
    rec[54] = 2;
    rec[56] = 5, rec[57] = 0x34, rec[58] = 0x12;
    u8 out[256] = {};
    u32 outSize = sizeof out;
    ASSERT_EQ(ann->TournamentDBExec("P_Kovra3D_PreSaveScore", rec, sizeof rec, out, &outSize), 0);
    std::string hex;
    char two[3];
    for (u8 b : rec) std::snprintf(two, sizeof two, "%02x", b), hex += two;
    EXPECT_EQ(service.Admin("scores 7"), "1 12 2 Ann " + hex + " Ann 127.0.0.1\nend\n");
    // Missing arguments never reach the library.
    EXPECT_EQ(ann->TournamentDBExec("P_Kovra3D_PreSaveScore", rec, 0, out, &outSize), -2);
    delete ann;
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A lobby of the test's own, hung or hostile, against the provider over the
// real client library: the game asks it the day end's scores of four
// players. While a request waits the game's frames go on (counted here) and
// nothing is dispatched: a lobby that answers only once the game has run 20
// frames of the wait has its answer taken; one that never answers costs one
// wait for the whole day end (a single request reaches it; each score fails
// and says so); a lobby that floods answers to requests never made is
// dropped, and the game's pump says the connection was lost.
TEST(LobnetHostileLobby, TheGameKeepsItsFramesAndItsMemory) {
    const FreshState<SessionFacts> fresh(gSession);
    enum class Play { kAnswerAfterFrames, kNeverAnswer, kFlood };
    struct Case {
        const char* what;
        Play play;
        i32 result;          // of each player's score
        int requests;        // requests that reached the lobby
        u32 framesAtLeast;   // frames run while the lobby held a request
    } cases[] = {
        {"answers after 20 frames of the wait", Play::kAnswerAfterFrames, 0, 4, 20},
        {"never answers", Play::kNeverAnswer, lobby::kDbNoAnswer, 1, 1},
        {"floods answers never asked for", Play::kFlood, lobby::kDbNotConnected, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static std::atomic<int> requests, answered;
        static std::atomic<u32> framesHeld;
        static std::vector<u32> shown;
        requests = answered = 0;
        framesHeld = 0;
        shown.clear();
        std::atomic<bool> inRoom = false;
        lobbytest::FakeLobby lobby;
        std::jthread lobbySide([&] {
            if (!lobby.Welcome()) return;
            if (c.play == Play::kFlood) {
                EXPECT_TRUE(Within([&] { return inRoom.load(); }));
                size_t sent = 0;
                EXPECT_TRUE(lobby.FloodUntilClosed(
                    [](uint32_t n) { return lobbytest::FakeLobby::Answer(5000 + n, std::vector<uint8_t>(4096, 1)); },
                    64u << 20, &sent));
                return;
            }
            for (lobby::Message m = lobby.Next(); m.kind != 0; m = lobby.Next()) {
                if (m.kind != lobby::kDbExec) continue;
                ++requests;
                if (c.play == Play::kNeverAnswer) continue;
                EXPECT_TRUE(Within([] { return framesHeld >= 20 * static_cast<u32>(requests); }));
                ++answered;
                lobby.Send(lobbytest::FakeLobby::Answer(m.request));
            }
        });
        lobby::RegisterClientLibrary(LOBBY_CLIENT_FILE);
        auto* comm = static_cast<GSLobnet*>(CreateComm(kProviderOnline, "Kovra3D", nullptr));
        ASSERT_NE(comm, nullptr);
        comm->SetStartText(lobby.Start().c_str());
        ASSERT_EQ(comm->OpenSession(nullptr, nullptr, "Kovra3D", 4), 0);
        ASSERT_EQ(comm->CreatePlayer("Ann", "Pine Bluff"), 1u);
        inRoom = true;
        if (c.play == Play::kFlood) ASSERT_TRUE(Within([&] { return comm->GetConnectionStatus() < 0; }));

        test::UseScriptedGame();
        // A frame of the wait: the library is polled, as the pump does, and
        // the pump's dispatcher is held.
        test::Game().answers.WaitFrame = [comm] {
            EXPECT_TRUE(session.dispatching);
            if (requests > answered) ++framesHeld;
            comm->GetConnectionStatus();
            std::this_thread::sleep_for(5ms);
        };
        test::Game().answers.ShowNetText = [](u32 n) { shown.push_back(n); };
        gSession.tournament.day = 1;
        session.comm = comm;
        session.facts.inProgress = true;
        session.roomNumber = 7;
        session.gameId[0] = 1;
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        for (u32 i = 0; i < 4; ++i) {
            (*session.players)[i].id = i + 1;
            std::snprintf((*session.players)[i].name, sizeof (*session.players)[i].name, "P%u", i + 1);
        }
        LiveWellReplyMsg summary;
        for (u32 id = 1; id <= 4; ++id) {
            EXPECT_EQ(UploadScore(session, id, summary), c.result) << id;
            EXPECT_FALSE(session.dispatching);
        }
        EXPECT_EQ(shown, c.result ? std::vector<u32>(4, 8) : std::vector<u32>{});
        if (c.play == Play::kFlood) EXPECT_TRUE(PumpOnce(comm).SaysLost());
        session.comm = nullptr;
        delete comm;
        lobbySide.join();
        EXPECT_EQ(requests, c.requests);
        EXPECT_GE(framesHeld, c.framesAtLeast);
        test::Renew(session);
    }
}

}  // namespace
}  // namespace net
