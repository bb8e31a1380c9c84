// The lobby client library (loaded by name, as the game loads it) against a
// lobby service running in this process on loopback ports.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/lobbyclient.h"
#include "fake_lobby.h"
#include "loader/lobbyloader.h"
#include "raw_client.h"
#include "service/service.h"

namespace {

using namespace std::chrono_literals;

// Sends admin lines and reads the answer up to "ok", "error" or "end".
using lobbytest::Admin;

// The game's side of the library: the entry points of one loaded copy. Each
// dlopen of a distinct file is a distinct library with its own connection,
// so a test can play several players from one process.
struct GameSide {
    void* h = nullptr;
    template <typename F>
    F Get(const char* name) {
        return reinterpret_cast<F>(dlsym(h, name));
    }
    // The file goes once loaded (the mapping keeps the library).
    explicit GameSide(const std::string& file) {
        h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        unlink(file.c_str());
    }
    ~GameSide() {
        if (h) {
            Get<void (*)()>("CloseDLL")();
            dlclose(h);
        }
    }
    int32_t Status() { return Get<int32_t (*)()>("CheckGameConnectStatus")(); }
    // Polls the status (which also runs the callbacks) until `until` holds;
    // false when it did not within the hang guard.
    template <typename P>
    bool PollUntil(P until) {
        const auto end = std::chrono::steady_clock::now() + lobbytest::kHangGuard;
        do {
            Status();
            if (until()) return true;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
};

// Each player gets its own copy of the library file (see GameSide), under a
// name never used before: a copy written over a file that is still mapped
// would change the code under a loaded library.
std::string CopyOfClient(int) {
    static int serial = 0;
    const int n = serial++;
    std::string to = ::testing::TempDir() + "/palmekNW_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".dll";
    std::string cmd = std::string("cp '") + LOBBY_CLIENT_FILE + "' '" + to + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return to;
}

class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.Start(lobby::ServiceConfig{}));
        thread_ = std::thread([this] { service_.Run(); });
    }
    void TearDown() override {
        players_.clear();
        service_.Stop();
        thread_.join();
    }
    GameSide& Join(const std::string& user, uint32_t room = 7) {
        players_.push_back(std::make_unique<GameSide>(CopyOfClient(static_cast<int>(players_.size()))));
        GameSide& g = *players_.back();
        std::string start = "127.0.0.1:" + std::to_string(service_.Port()) + ";room=" + std::to_string(room) +
                            ";user=" + user;
        EXPECT_EQ(g.Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(start.c_str(), 0, 0), 1);
        EXPECT_TRUE(g.PollUntil([&] { return g.Status() != 0; }));
        EXPECT_EQ(g.Status(), 1);
        return g;
    }
    lobby::Service service_;
    std::thread thread_;
    std::vector<std::unique_ptr<GameSide>> players_;
};

// What the callbacks received, per library copy (callbacks carry no context,
// so each test uses the copies in a fixed order).
struct Got {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> game;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chat;
    std::vector<int32_t> left;
    int joined = 0;
};
Got gGot[2];
template <int N>
void OnGame(const void* m, int32_t from, int32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(m);
    gGot[N].game.emplace_back(from, std::vector<uint8_t>(p, p + size));
}
template <int N>
void OnChat(const char* text, const void* sender) {
    const uint8_t* p = static_cast<const uint8_t*>(sender);
    gGot[N].chat.emplace_back(text, std::vector<uint8_t>(p, p + 36));
}
template <int N>
void OnLeft(int32_t n) { gGot[N].left.push_back(n); }
template <int N>
void OnJoined() { ++gGot[N].joined; }

template <int N>
void Listen(GameSide& g) {
    gGot[N] = Got{};
    g.Get<void (*)(int32_t, LobbyGameMessageFn, int32_t, int32_t)>("TellMeGameMessReceived")(1, &OnGame<N>, 0, 0);
    g.Get<void (*)(int32_t, LobbySpecialChatFn, int32_t, int32_t)>("TellMeSpecialChatReceived")(1, &OnChat<N>, 0, 0);
    g.Get<void (*)(int32_t, LobbyPlayerLeftFn, int32_t, int32_t)>("TellMePlayerLeftGame")(1, &OnLeft<N>, 0, 0);
    g.Get<void (*)(int32_t, LobbyPlayerJoinedFn, int32_t, int32_t)>("TellMePlayerJoined")(1, &OnJoined<N>, 0, 0);
}

TEST(LobbyLoader, RequiredAndOptionalEntryPoints) {
    struct Case {
        const char* file;
        bool loads;
        const char* missing;
    } cases[] = {{LOBBY_CLIENT_FILE, true, nullptr},
                 {LOBBY_STUB_OPTIONAL_FILE, true, "GetGameOption"},
                 {LOBBY_STUB_REQUIRED_FILE, false, nullptr},
                 {"/nonexistent/palmekNW.dll", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lobby::RegisterClientLibrary(c.file);
        lobby::ClientLibrary lib = lobby::LoadClientLibrary();
        EXPECT_EQ(lib.loaded, c.loads);
        if (!c.loads) {
            EXPECT_EQ(lib.module, nullptr);
            continue;
        }
        for (size_t i = 0; i < 29; ++i)
            EXPECT_EQ(lib.procs[i] == nullptr, c.missing && std::strcmp(c.missing, lobby::kEntryPoints[i]) == 0)
                << lobby::kEntryPoints[i];
        win::FreeLibrary(lib.module);
    }
}

TEST(LobbyLoader, ClientExportsExactlyTheEntryPoints) {
    std::string cmd = std::string("nm -D --defined-only '") + LOBBY_CLIENT_FILE + "' | awk '$2 ~ /^[TW]$/ {print $3}' | sort";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> names;
    char line[256];
    while (fgets(line, sizeof line, p)) names.emplace_back(line, strcspn(line, "\n"));
    pclose(p);
    std::vector<std::string> want(std::begin(lobby::kEntryPoints), std::end(lobby::kEntryPoints));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

TEST_F(LobbyTest, PlayersSeeEachOtherAndRelayGameMessages) {
    GameSide& host = Join("Ann");
    Listen<0>(host);
    GameSide& guest = Join("Bob");
    Listen<1>(guest);
    EXPECT_EQ(host.Get<int32_t (*)()>("GetMyPlayerNumber")(), 0);
    EXPECT_EQ(guest.Get<int32_t (*)()>("GetMyPlayerNumber")(), 1);
    EXPECT_EQ(host.Get<int32_t (*)()>("WasGameRunning")(), 0);
    ASSERT_TRUE(host.PollUntil([] { return gGot[0].joined == 1; }));
    EXPECT_EQ(host.Get<int32_t (*)()>("GetNewPlayersIndex")(), 1);
    char name[26] = {};
    EXPECT_EQ(host.Get<int32_t (*)(char*, int32_t)>("GetPlayerXName")(name, 1), 1);
    EXPECT_STREQ(name, "Bob");
    char count[30] = {};
    EXPECT_EQ(guest.Get<int32_t (*)(char*)>("GetNumberOfPlayers")(count), 100);
    EXPECT_STREQ(count, "1");
    char room[256] = {};
    EXPECT_EQ(guest.Get<int32_t (*)(const char*, char*)>("GetGameOption")("RoomNum", room), 1);
    EXPECT_STREQ(room, "7");

    const uint8_t msg[] = {0xE8, 0x03, 0, 0, 42, 43};
    EXPECT_EQ(host.Get<int32_t (*)(const void*, int32_t)>("SendTCPMessage")(msg, sizeof msg), 1);
    EXPECT_EQ(guest.Get<int32_t (*)(int32_t, const void*, int32_t)>("SendTCPPointMessage")(0, msg, 5), 1);
    ASSERT_TRUE(guest.PollUntil([] { return gGot[1].game.size() == 1; }));
    ASSERT_TRUE(host.PollUntil([] { return gGot[0].game.size() == 1; }));
    EXPECT_EQ(gGot[1].game[0].first, 0);
    EXPECT_EQ(gGot[1].game[0].second, std::vector<uint8_t>(msg, msg + 6));
    EXPECT_EQ(gGot[0].game[0].first, 1);
    EXPECT_EQ(gGot[0].game[0].second.size(), 5u);
}

TEST_F(LobbyTest, ServiceChatKindsReachEveryPlayerWithTheirKind) {
    GameSide& a = Join("Ann");
    Listen<0>(a);
    for (int kind : {0, 1, 2}) EXPECT_EQ(Admin(service_.AdminPort(), "chat 7 " + std::to_string(kind) + " hello all"), "ok\n");
    EXPECT_EQ(Admin(service_.AdminPort(), "chat 7 3 bad kind"), "error\n");
    ASSERT_TRUE(a.PollUntil([] { return gGot[0].chat.size() == 3; }));
    for (uint32_t kind = 0; kind < 3; ++kind) {
        auto& [text, sender] = gGot[0].chat[kind];
        EXPECT_EQ(text, "hello all");
        EXPECT_STREQ(reinterpret_cast<const char*>(sender.data()), "Service");
        uint32_t got;
        std::memcpy(&got, sender.data() + 32, 4);
        EXPECT_EQ(got, kind);
    }
}

TEST_F(LobbyTest, KickAndDropGiveNegativeStatusAndLeftNotice) {
    GameSide& a = Join("Ann");
    Listen<0>(a);
    GameSide& b = Join("Bob");
    EXPECT_EQ(Admin(service_.AdminPort(), "kick 7 1"), "ok\n");
    ASSERT_TRUE(b.PollUntil([&] { return b.Status() < 0; }));
    ASSERT_TRUE(a.PollUntil([] { return gGot[0].left.size() == 1; }));
    EXPECT_EQ(gGot[0].left[0], 1);
    EXPECT_EQ(b.Get<int32_t (*)(const void*, int32_t)>("SendTCPMessage")("x", 1), 0);
    // The service going away: the status turns negative.
    service_.Stop();
    thread_.join();
    service_.~Service();
    new (&service_) lobby::Service();
    ASSERT_TRUE(a.PollUntil([&] { return a.Status() < 0; }));
    ASSERT_TRUE(service_.Start(lobby::ServiceConfig{}));
    thread_ = std::thread([this] { service_.Run(); });
}

TEST_F(LobbyTest, UnreachableServiceGivesNegativeStatus) {
    GameSide g(CopyOfClient(9));
    // A port nobody listens on: take one and close it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    std::string start = "127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + ";room=7;user=Ann";
    ASSERT_EQ(g.Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(start.c_str(), 0, 0), 1);
    ASSERT_TRUE(g.PollUntil([&] { return g.Status() != 0; }));
    EXPECT_LT(g.Status(), 0);
}

// The service program's command line: --help prints the usage and ends
// well; a bad option or value prints it to stderr and ends with 2.
TEST(LobbyServiceProgram, HelpAndBadOptions) {
    struct Case {
        const char* args;
        int exit;
        bool usageOnStdout;
    } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"--nope", 2, false}, {"--port", 2, false},
                 {"--port 70000", 2, false}, {"--max-per-address 0", 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        const std::string cmd = std::string(LOBBY_SERVICE_FILE) + " " + k.args + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        const int status = pclose(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k.exit);
        EXPECT_EQ(out.rfind("usage: lobby_service", 0) == 0, k.usageOnStdout) << out;
    }
}

// The service program under a low open-file limit raises it to fit the
// connections it takes, or, past the limit's ceiling, says how many fit and
// takes that many: either way every newcomer is answered, welcomed or told
// the service is full, also beside idle admin connections past their cap.
TEST(LobbyServiceProgram, EveryJoinIsAnsweredWhateverTheOpenFileLimit) {
    constexpr int kJoins = 170;
    struct Case {
        const char* what;
        const char* limit;   // set before the program starts
        int welcomed;
        const char* notice;  // on stderr
    } cases[] = {
        {"a low soft limit", "ulimit -Sn 64", 150, ""},
        // 128 descriptors, less the admin connections' 16 and the service's own 32.
        {"a low ceiling", "ulimit -n 128", 80, "lobby_service: the open-file limit holds 80 player connections, not 150\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        const std::string script = std::string(k.limit) + " && exec \"$0\" --max-connections 150";
        const char* argv[] = {"sh", "-c", script.c_str(), LOBBY_SERVICE_FILE, nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        unsigned port = 0, adminPort = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "port %u admin %u", &port, &adminPort), 2) << line;
        if (port && adminPort) {
            std::vector<std::unique_ptr<lobbytest::RawClient>> held;
            for (int i = 0; i < 40; ++i) held.push_back(std::make_unique<lobbytest::RawClient>(adminPort));
            int welcomed = 0, full = 0;
            for (int i = 0; i < kJoins; ++i) {
                held.push_back(std::make_unique<lobbytest::RawClient>(
                    static_cast<uint16_t>(port), lobbytest::OtherAddress(static_cast<uint8_t>(1 + i % 4))));
                const uint8_t answer = held.back()->Hello(static_cast<uint32_t>(1 + i % 4), "P" + std::to_string(i));
                ASSERT_NE(answer, 0) << "join " << i << " had no answer";
                welcomed += answer == lobby::kWelcome;
                full += answer == lobby::kKicked && held.back()->answer.text == lobby::kReasonServiceFull;
            }
            EXPECT_EQ(welcomed, k.welcomed);
            EXPECT_EQ(full, kJoins - k.welcomed);
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string notice;
        char buf[256];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) notice.append(buf, static_cast<size_t>(n));
        close(out[0]);
        close(err[0]);
        EXPECT_EQ(notice, k.notice);
    }
}

// A service of its own on a thread, for a test that needs other settings.
struct ServiceOnThread {
    lobby::Service service;
    std::thread thread;
    explicit ServiceOnThread(const lobby::ServiceConfig& config) {
        EXPECT_TRUE(service.Start(config));
        thread = std::thread([this] { service.Run(); });
    }
    ~ServiceOnThread() {
        service.Stop();
        thread.join();
    }
};

// The status a copy of the library ends with when it starts with `start`.
int32_t StatusOfStart(const std::string& start) {
    GameSide g(CopyOfClient(0));
    if (g.Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(start.c_str(), 0, 0) != 1) return 99;
    g.PollUntil([&] { return g.Status() != 0; });
    return g.Status();
}

// A hello the service turns away ends in a status that names the reason
// (the game tells the player which); texts a hello cannot carry whole are
// refused before any connection, as the service would.
TEST(LobbyRefusals, EachRefusalHasItsStatus) {
    struct Case {
        const char* what;
        std::string room, user;
        int32_t status;
        void (*setUp)(lobby::ServiceConfig&);
        int held;  // connections in the room first (from another address), the first its owner
        bool closeRoom;
    } cases[] = {
        {"a room by name", "r1", "Ann", lobby::kStatusBadRoom, nullptr, 0, false},
        {"room 0", "0", "Ann", lobby::kStatusBadRoom, nullptr, 0, false},
        {"a room too long to send", "1234567890123456", "Ann", lobby::kStatusBadRoom, nullptr, 0, false},
        {"no room", "", "Ann", lobby::kStatusBadRoom, nullptr, 0, false},
        {"no name", "7", "", lobby::kStatusBadName, nullptr, 0, false},
        {"a name too long to send", "7", std::string(26, 'a'), lobby::kStatusBadName, nullptr, 0, false},
        {"a control character", "7", "A\tnn", lobby::kStatusBadName, nullptr, 0, false},
        {"no token", "7", "Ann", lobby::kStatusNotAllowed, [](lobby::ServiceConfig& c) { c.token = "secret"; }, 0,
         false},
        {"a closed room", "7", "Ann", lobby::kStatusRoomClosed, nullptr, 1, true},
        {"a full room", "7", "Ann", lobby::kStatusRoomFull, nullptr, 100, false},
        {"a full address", "7", "Ann", lobby::kStatusAddressFull,
         [](lobby::ServiceConfig& c) { c.maxConnectionsPerAddress = 1; }, 0, false},
        {"a full service", "7", "Ann", lobby::kStatusServiceFull,
         [](lobby::ServiceConfig& c) { c.maxConnections = 1; }, 1, false},
    };
    unsetenv("KV_LOBBY_TOKEN");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lobby::ServiceConfig config;
        if (k.setUp) k.setUp(config);
        ServiceOnThread s(config);
        const uint16_t port = s.service.Port();
        std::vector<std::unique_ptr<lobbytest::RawClient>> held;
        for (int i = 0; i < k.held; ++i) {
            held.push_back(std::make_unique<lobbytest::RawClient>(port, lobbytest::OtherAddress(1)));
            ASSERT_EQ(held.back()->Hello(7, "P" + std::to_string(i)), lobby::kWelcome);
        }
        if (k.closeRoom) held[0]->SetState(1);
        // A full address: this one's first connection holds it.
        std::unique_ptr<lobbytest::RawClient> first;
        if (config.maxConnectionsPerAddress == 1) {
            first = std::make_unique<lobbytest::RawClient>(port);
            ASSERT_EQ(first->Hello(8, "Bo"), lobby::kWelcome);
        }
        EXPECT_EQ(StatusOfStart("127.0.0.1:" + std::to_string(port) + ";room=" + k.room + ";user=" + k.user),
                  k.status);
    }
}

// A player the game leaves quiet (its menus, the standings) stays in the
// room: the library says it is still there within the service's idle
// time-out, which the welcome tells it; a connection that says nothing goes.
TEST(LobbyKeepAlive, AQuietPlayerStaysAndASilentOneGoes) {
    lobby::ServiceConfig config;
    // The library speaks up after a quarter of it, 3 s of quiet, 9 s before
    // the service would drop it; a library deaf to the welcome's figure (15 s
    // for the usual 60 s) would be dropped.
    config.idleTimeoutMs = 12000;
    ServiceOnThread s(config);
    GameSide g(CopyOfClient(0));
    const std::string start = "127.0.0.1:" + std::to_string(s.service.Port()) + ";room=7;user=Ann";
    ASSERT_EQ(g.Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(start.c_str(), 0, 0), 1);
    ASSERT_TRUE(g.PollUntil([&] { return g.Status() != 0; }));
    ASSERT_EQ(g.Status(), 1);
    lobbytest::RawClient silent(s.service.Port());
    ASSERT_EQ(silent.Hello(7, "Mal"), lobby::kWelcome);
    lobby::Message m;
    do m = silent.Next();
    while (m.kind != 0 && m.kind != lobby::kKicked);
    EXPECT_EQ(m.text, "idle");
    // The quiet player came first: its time-out had passed before this one's.
    EXPECT_EQ(lobbytest::Admin(s.service.AdminPort(), "players 7"), "0 Ann\nend\n");
}

using DbExecFn = int32_t (*)(void*, const char*, const void*, int32_t, void*, int32_t*);

TEST_F(LobbyTest, RoomConditionsGiveOneRecordPerDay) {
    GameSide& a = Join("Ann");
    auto exec = a.Get<DbExecFn>("TournamentDBExec");
    for (int days : {0, 1, 3, 4}) {
        SCOPED_TRACE(days);
        uint32_t room = 100 + static_cast<uint32_t>(days);
        for (int d = 1; d <= days; ++d) {
            std::string hex;
            for (int i = 0; i < 25; ++i) hex += d == 1 && i == 0 ? "aa" : "0" + std::to_string(d);
            ASSERT_EQ(Admin(service_.AdminPort(), "conditions " + std::to_string(room) + " " + std::to_string(d) + " " + hex), "ok\n");
        }
        uint8_t scratch[16] = {}, out[256];
        std::memset(out, 0xEE, sizeof out);
        int32_t outSize = 256;
        ASSERT_EQ(exec(scratch, "P_GetRoomConditions", &room, 4, out, &outSize), 0);
        EXPECT_EQ(out[28], days);
        if (days >= 1) {
            EXPECT_EQ(out[7], 0xAA);
        }
        if (days >= 2) {
            EXPECT_EQ(out[7 + 25], 0x02);
        }
    }
    uint8_t scratch[16] = {}, out[256];
    int32_t outSize = 256;
    uint32_t room = 7;
    EXPECT_EQ(exec(scratch, "P_Nope", &room, 4, out, &outSize), -3);
    EXPECT_EQ(exec(scratch, "P_GetRoomConditions", &room, 3, out, &outSize), -4);
    outSize = 50;
    EXPECT_EQ(exec(scratch, "P_GetRoomConditions", &room, 4, out, &outSize), -5);
}

TEST_F(LobbyTest, ScoreRecordIsStoredByteForByte) {
    GameSide& a = Join("Ann");
    auto exec = a.Get<DbExecFn>("TournamentDBExec");
    uint8_t rec[128] = {};
    rec[0] = 7;
    rec[4] = 7;  // room
    std::memcpy(rec + 8, "Ann", 3);
    rec[34] = 12;  // lake
    for (int i = 38; i < 54; ++i) rec[i] = static_cast<uint8_t>(i);
    rec[54] = 2;  // day
    rec[56] = 5, rec[57] = 0x34, rec[58] = 0x12, rec[61] = 9, rec[62] = 3;
    uint8_t scratch[16] = {}, out[256] = {};
    int32_t outSize = 256;
    ASSERT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", rec, sizeof rec, out, &outSize), 0);
    std::string hex;
    char two[3];
    for (uint8_t b : rec) std::snprintf(two, sizeof two, "%02x", b), hex += two;
    EXPECT_EQ(Admin(service_.AdminPort(), "scores 7"), "1 12 2 Ann " + hex + " Ann 127.0.0.1\nend\n");
    // A record for another room, of another size or version is refused and not stored.
    uint8_t other[128];
    std::memcpy(other, rec, 128);
    other[4] = 8;
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", other, 128, out, &outSize), -4);
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", rec, 127, out, &outSize), -4);
    other[4] = 7, other[0] = 6;
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", other, 128, out, &outSize), -4);
    EXPECT_EQ(Admin(service_.AdminPort(), "scores 7"), "1 12 2 Ann " + hex + " Ann 127.0.0.1\nend\n");
}

// The game's side never freezes behind a lobby that stopped reading: its
// sends return at once; what it queued past the library's bound, or
// queued bytes that made no way for the library's send time-out, end the
// connection (the status the game takes for a lost lobby), and leaving
// returns whatever waits. Should the library wait in a send, the guard
// resets the lobby's side after a minute and the case fails.
TEST(LobbyStoppedService, TheGameNeverWaitsForALobbyThatStoppedReading) {
    struct Case {
        const char* what;
        size_t bytes;   // sent before leaving; 0: until a send is refused
        bool waitLost;  // the status goes lost before the game leaves
    } cases[] = {
        {"sends until the library refuses one", 0, false},
        {"a day's messages the lobby never takes", 512 * 1024, true},
        {"leaving with messages waiting", 512 * 1024, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // It welcomes the player, then reads nothing more (hung, or hostile);
        // what the player sends soon waits at the player's end.
        lobbytest::FakeLobby lobby(4096);
        GameSide g(CopyOfClient(0));
        ASSERT_EQ(g.Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(lobby.Start().c_str(), 0, 0), 1);
        ASSERT_TRUE(lobby.Welcome());
        ASSERT_TRUE(g.PollUntil([&] { return g.Status() != 0; }));
        ASSERT_EQ(g.Status(), 1);
        std::mutex m;
        std::condition_variable cv;
        bool done = false, fired = false;
        std::thread guard([&] {
            std::unique_lock<std::mutex> l(m);
            if (!cv.wait_for(l, lobbytest::kHangGuard, [&] { return done; })) {
                // Closed with bytes unread: the connection is reset.
                fired = true;
                close(lobby.fd);
                lobby.fd = -1;
            }
        });
        auto send = g.Get<int32_t (*)(const void*, int32_t)>("SendTCPMessage");
        const std::vector<uint8_t> message(1024, 0x42);
        size_t sent = 0;
        bool refused = false;
        while (!refused && (k.bytes ? sent < k.bytes : sent < (64u << 20))) {
            refused = send(message.data(), static_cast<int32_t>(message.size())) != 1;
            if (!refused) sent += message.size();
        }
        EXPECT_EQ(refused, k.bytes == 0) << sent << " bytes sent";
        if (refused) {
            EXPECT_EQ(g.Status(), lobby::kStatusLost);
        }
        if (k.waitLost) {
            EXPECT_TRUE(g.PollUntil([&] { return g.Status() < 0; }));
            EXPECT_EQ(g.Status(), lobby::kStatusLost);
        }
        g.Get<void (*)()>("GameClose")();
        {
            std::lock_guard<std::mutex> l(m);
            done = true;
        }
        cv.notify_all();
        guard.join();
        EXPECT_FALSE(fired) << "the game waited for the lobby";
        EXPECT_LT(g.Status(), 0);
    }
}

// A player welcomed by a lobby of the test's own.
std::unique_ptr<GameSide> JoinFake(lobbytest::FakeLobby& lobby) {
    auto g = std::make_unique<GameSide>(CopyOfClient(0));
    EXPECT_EQ(g->Get<int32_t (*)(const char*, uint32_t, uint32_t)>("InitializeDLL")(lobby.Start().c_str(), 0, 0), 1);
    EXPECT_TRUE(lobby.Welcome());
    EXPECT_TRUE(g->PollUntil([&] { return g->Status() != 0; }));
    EXPECT_EQ(g->Status(), 1);
    return g;
}

// The game asks the database (on a thread of its own: the call waits).
struct Asked {
    uint8_t scratch[16] = {}, out[64] = {};
    int32_t outSize = sizeof out;
    int32_t result = 1;
    std::thread call;
    Asked(GameSide& g, const char* procedure) {
        call = std::thread([this, &g, procedure] {
            const uint32_t room = 7;
            result = g.Get<DbExecFn>("TournamentDBExec")(scratch, procedure, &room, 4, out, &outSize);
        });
    }
    ~Asked() {
        if (call.joinable()) call.join();
    }
    int32_t Result() {
        if (call.joinable()) call.join();
        return result;
    }
};

// The library keeps only the database answers the game waits for: a lobby
// that answers what the game never asked (answers under ids of its own, as
// fast as it can) or answers a request twice has its connection dropped (the
// status the game takes for a lost lobby), having sent no more than the
// sockets hold; the answer the game waited for is the game's.
TEST(LobbyDbAnswers, ALobbyThatAnswersWhatWasNotAskedIsDropped) {
    // 64 MiB of answers that would be kept; the sockets of loopback hold a
    // few MiB at most.
    constexpr size_t kFlood = 64u << 20, kSocketsHold = 16u << 20;
    struct Case {
        const char* what;
        bool ask;         // the game asks one procedure first
        uint32_t answers; // the lobby answers it this often
    } cases[] = {
        {"a flood under ids never asked", false, 0},
        {"a request answered twice", true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lobbytest::FakeLobby lobby;
        auto g = JoinFake(lobby);
        if (k.ask) {
            Asked asked(*g, "P_GetRoomConditions");
            const lobby::Message request = lobby.Next();
            ASSERT_EQ(request.kind, lobby::kDbExec);
            EXPECT_EQ(request.proc, "P_GetRoomConditions");
            for (uint32_t i = 0; i < k.answers; ++i) EXPECT_TRUE(lobby.Send(lobbytest::FakeLobby::Answer(request.request, {1, 2, 3})));
            EXPECT_EQ(asked.Result(), 0);
            EXPECT_EQ(asked.outSize, 3);
            EXPECT_EQ(asked.out[2], 3);
            EXPECT_TRUE(lobby.Closed());
        } else {
            size_t sent = 0;
            const bool closed = lobby.FloodUntilClosed(
                [](uint32_t n) { return lobbytest::FakeLobby::Answer(1000 + n, std::vector<uint8_t>(4096, 0x5A)); },
                kFlood, &sent);
            EXPECT_TRUE(closed) << sent << " bytes of answers sent";
            EXPECT_LT(sent, kSocketsHold);
        }
        EXPECT_TRUE(g->PollUntil([&] { return g->Status() < 0; }));
        EXPECT_EQ(g->Status(), lobby::kStatusLost);
    }
}

// A request the lobby leaves unanswered fails once the call's time-out has
// passed (-7); the answer that comes after that is let go, and the
// connection stays: the next request is answered as ever.
TEST(LobbyDbAnswers, AnAnswerAfterItsWaitEndedIsLetGo) {
    lobbytest::FakeLobby lobby;
    auto g = JoinFake(lobby);
    Asked unanswered(*g, "P_GetRoomConditions");
    EXPECT_EQ(unanswered.Result(), lobby::kDbNoAnswer);
    const lobby::Message first = lobby.Next();
    ASSERT_EQ(first.kind, lobby::kDbExec);
    EXPECT_TRUE(lobby.Send(lobbytest::FakeLobby::Answer(first.request, {9})));
    Asked next(*g, "P_GetRoomConditions");
    const lobby::Message second = lobby.Next();
    ASSERT_EQ(second.kind, lobby::kDbExec);
    EXPECT_NE(second.request, first.request);
    EXPECT_TRUE(lobby.Send(lobbytest::FakeLobby::Answer(second.request, {4, 5})));
    EXPECT_EQ(next.Result(), 0);
    EXPECT_EQ(next.outSize, 2);
    EXPECT_EQ(g->Status(), 1);
}

}  // namespace
