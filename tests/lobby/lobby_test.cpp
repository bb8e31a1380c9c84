// The lobby client library (loaded by name, as the game loads it) against a
// lobby service running in this process on loopback ports.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/lobbyclient.h"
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
    // Polls the status (which also runs the callbacks) until it is non-zero or `until` holds.
    template <typename P>
    bool PollUntil(P until) {
        for (int i = 0; i < 400; ++i) {
            Status();
            if (until()) return true;
            std::this_thread::sleep_for(10ms);
        }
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
    EXPECT_EQ(Admin(service_.AdminPort(), "scores 7"), "1 12 2 Ann " + hex + "\nend\n");
    // A record for another room, of another size or version is refused and not stored.
    uint8_t other[128];
    std::memcpy(other, rec, 128);
    other[4] = 8;
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", other, 128, out, &outSize), -4);
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", rec, 127, out, &outSize), -4);
    other[4] = 7, other[0] = 6;
    EXPECT_EQ(exec(scratch, "P_Kovra3D_PreSaveScore", other, 128, out, &outSize), -4);
    EXPECT_EQ(Admin(service_.AdminPort(), "scores 7"), "1 12 2 Ann " + hex + "\nend\n");
}

}  // namespace
