// Hostile peers against the session layer over real loopback sockets: a
// forged peer speaks the frames by hand (hellos with ids of its choosing,
// session flags and member announcements from a guest, connections that
// never say who they are) and the session refuses them while the honest
// players join and play on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dplay/dplay.h"
#include "loopback_session.h"
#include "support/cost.h"
#include "support/lone_fork.h"

namespace {

const u8 kApp[16] = {0x39, 0x6B, 0x18, 0xE0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12};

// Frame kinds as they travel.
enum : u8 {
    kJoinRequest = 1,
    kJoinAnswer = 2,
    kPeerHello = 3,
    kPlayerCreate = 4,
    kData = 5,
    kSessionFlags = 8,
    kMemberAdded = 11
};

dplay::Config TestConfig() {
    dplay::Config c;
    // Apart from the loopback tests' ports, and below the ephemeral ones.
    const u16 base = static_cast<u16>(28000 + (getpid() % 290) * 16);
    c.enumPortFirst = base;
    c.enumPortLast = static_cast<u16>(base + 7);
    c.modemPort = static_cast<u16>(base + 12);
    // Short, so that the silent connections go soon, yet far longer than an
    // honest member's hello takes to be read on a busy machine (the time-out
    // runs from the accept, and a pass checks it before reading).
    c.helloTimeoutMs = 1500;
    return c;
}

using loopback::FindSessions;
using loopback::HostThread;
using loopback::ServiceUntil;

struct Bytes {
    std::vector<u8> b;
    Bytes& U8(u8 v) { return b.push_back(v), *this; }
    Bytes& U16(u16 v) { return U8(static_cast<u8>(v)).U8(static_cast<u8>(v >> 8)); }
    Bytes& U32(u32 v) { return U16(static_cast<u16>(v)).U16(static_cast<u16>(v >> 16)); }
    Bytes& Str(const std::string& s) {
        U16(static_cast<u16>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Raw(const u8* p, size_t n) { return b.insert(b.end(), p, p + n), *this; }
};

// A hand-driven connection to a session's port.
struct Forged {
    int fd = -1;
    // A blocking connect waits for the listener's backlog; one that does
    // not wait only starts connecting.
    explicit Forged(u16 port, bool wait = true) {
        fd = socket(AF_INET, wait ? SOCK_STREAM : SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        const int r = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (wait) {
            EXPECT_EQ(r, 0);
        }
    }
    ~Forged() {
        if (fd >= 0) close(fd);
    }
    void Send(u8 kind, const Bytes& body) {
        Bytes f;
        f.U32(static_cast<u32>(body.b.size() + 1)).U8(kind).Raw(body.b.data(), body.b.size());
        EXPECT_EQ(send(fd, f.b.data(), f.b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.b.size()));
    }
    // Whether the other side has closed the connection (what it sent is
    // read and dropped).
    bool Closed() {
        for (;;) {
            u8 buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        }
    }
    // Joins through the host (serviced meanwhile) as the game does and
    // answers the id given; 0 when refused.
    u32 Join() {
        Send(kJoinRequest, Bytes().Raw(kApp, 16).U16(1).Str("").Str(""));
        std::vector<u8> in;
        u32 id = 0;
        const auto answered = [&] {
            if (in.size() < 13) return false;
            const u32 len = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<u32>(in[3]) << 24);
            if (in.size() < 4 + len) return false;
            if (in[4] == kJoinAnswer && in[5] == 0)
                id = in[9] | (in[10] << 8) | (in[11] << 16) | (static_cast<u32>(in[12]) << 24);
            return true;
        };
        EXPECT_TRUE(kvtest::PollUntil(answered, [&] {
            u8 buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), buf, buf + n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        })) << "no join answer";
        return id;
    }
};

// A host of a session for up to max players with its player "Ann".
void Host(dplay::Object& host, u32 max) {
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kApp, "Kovra with Ann", max), 0);
    u32 id = 0;
    ASSERT_EQ(host.CreatePlayer("Ann", "", &id), 0);
}

// An honest joiner of the host's session; its id, 0 when it could not join.
u32 JoinHonestly(dplay::Object& host, dplay::Object& o, const char* name) {
    if (!o.Initialized()) {
        EXPECT_EQ(o.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    }
    std::vector<dplay::SessionInfo> found;
    {
        HostThread t(host);
        FindSessions(o, kApp, &found);
        if (found.size() != 1 || o.Join(found[0], loopback::kAnswerWaitMs) != 0) return 0;
    }
    u32 id = 0;
    EXPECT_EQ(o.CreatePlayer(name, "", &id), 0);
    return id;
}

// The players the host's session lists to a search by the searcher (0 when
// not exactly one session answers).
u32 ListedPlayers(dplay::Object& host, dplay::Object& searcher) {
    if (!searcher.Initialized()) {
        EXPECT_EQ(searcher.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    }
    std::vector<dplay::SessionInfo> found;
    HostThread t(host);
    FindSessions(searcher, kApp, &found);
    return found.size() == 1 ? found[0].players : 0;
}

// Sends the first 10 bytes of a frame of 40.
void SendHalfFrame(int fd, u8 kind) {
    Bytes half;
    half.U32(40).U8(kind).Raw(std::vector<u8>(9, 'M').data(), 9);
    ASSERT_EQ(send(fd, half.b.data(), half.b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.b.size()));
}

u16 ListenPort(dplay::Object& host) {
    dplay::Object finder(TestConfig());
    finder.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    std::vector<dplay::SessionInfo> found;
    HostThread t(host);
    FindSessions(finder, kApp, &found);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? 0 : found[0].hostPort;
}

// Hellos claim ids the host never gave (the largest, the host's, a live
// player's, an unused one), each followed by a player: none becomes a member,
// each connection is closed, the player limit holds, and the next honest
// joiners get fresh ids that are neither 0 nor a live one.
TEST(DPlayHostile, ForgedHellosNeitherJoinNorMoveTheIds) {
    dplay::Object host(TestConfig()), a(TestConfig()), b(TestConfig()), c(TestConfig());
    Host(host, 3);
    if (HasFatalFailure()) return;
    const u32 aId = JoinHonestly(host, a, "A");
    ASSERT_NE(aId, 0u);
    ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return host.Players().size() == 2 && a.Players().size() == 2; }));
    const u16 port = ListenPort(host);
    // All at once: those naming a member go at once, the others at the
    // hello time-out (they wait for an announcement that never comes).
    const u32 ids[] = {0xFFFFFFFFu, 0xFFFFFFFEu, host.LocalId(), aId, aId + 1, 40u};
    std::vector<std::unique_ptr<Forged>> forged;
    for (u32 id : ids) {
        forged.push_back(std::make_unique<Forged>(port));
        forged.back()->Send(kPeerHello, Bytes().U32(id).U16(1).U8(1).Str("").Str(""));
        forged.back()->Send(kPlayerCreate, Bytes().Str("Mallory").Str(""));
    }
    std::vector<bool> closed(forged.size(), false);
    size_t most = 0;
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        most = std::max(most, host.Players().size());
        for (size_t i = 0; i < forged.size(); ++i) closed[i] = closed[i] || forged[i]->Closed();
        return std::count(closed.begin(), closed.end(), true) == static_cast<std::ptrdiff_t>(forged.size());
    }));
    for (size_t i = 0; i < forged.size(); ++i) EXPECT_TRUE(closed[i]) << "hello with id " << ids[i];
    EXPECT_EQ(most, 2u);
    EXPECT_EQ(host.Players().size(), 2u);
    // The limit (3) still has room for exactly one more, with a fresh id.
    const u32 bId = JoinHonestly(host, b, "B");
    EXPECT_NE(bId, 0u);
    EXPECT_NE(bId, host.LocalId());
    EXPECT_NE(bId, aId);
    EXPECT_LT(bId, 100u);
    EXPECT_EQ(JoinHonestly(host, c, "C"), 0u);
    EXPECT_TRUE(ServiceUntil({&host, &a, &b},
                             [&] { return host.Players().size() == 3 && a.Players().size() == 3 && b.Players().size() == 3; }));
}

// A joined guest sends the session's flags (joining disabled, the next id at
// its largest) and announces a member of its own, to the host and to another
// guest: nobody takes them; joining stays open, the next joiner gets a sane
// id and every member sees the same players.
TEST(DPlayHostile, OnlyTheHostSetsTheSessionFlagsAndAnnouncesMembers) {
    dplay::Object host(TestConfig()), a(TestConfig()), b(TestConfig());
    Host(host, 8);
    if (HasFatalFailure()) return;
    const u16 port = ListenPort(host);
    Forged guest(port);
    u32 forgedId = 0;
    {
        HostThread t(host);
        forgedId = guest.Join();
    }
    ASSERT_NE(forgedId, 0u);
    const u32 aId = JoinHonestly(host, a, "A");
    ASSERT_NE(aId, 0u);
    guest.Send(kSessionFlags, Bytes().U8(1).U32(0xFFFFFFFFu));
    guest.Send(kMemberAdded, Bytes().U32(77).U32(INADDR_LOOPBACK).U16(1));
    // Frames of one connection are handled in order: once the host has the
    // guest's next message it has handled the two, and once a has the
    // host's next message it has what the host sent it before.
    guest.Send(kData, Bytes().U8('m'));
    bool marked = false, relayed = false;
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        loopback::TakeAll(host, [&](u32 from, const std::vector<u8>& m) {
            marked = marked || (from == forgedId && m == std::vector<u8>{'m'});
        });
        return marked;
    }));
    ASSERT_EQ(host.Send(aId, dplay::kSendGuaranteed, "r", 1), dplay::kOk);
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        loopback::TakeAll(a, [&](u32 from, const std::vector<u8>& m) {
            relayed = relayed || (from == host.LocalId() && m == std::vector<u8>{'r'});
        });
        return relayed;
    }));
    EXPECT_FALSE(host.JoiningDisabled());
    EXPECT_FALSE(a.JoiningDisabled());
    // A forged hello with the announced id 77 is not taken either.
    Forged ghost(port);
    ghost.Send(kPeerHello, Bytes().U32(77).U16(1).U8(1).Str("").Str(""));
    ghost.Send(kPlayerCreate, Bytes().Str("Ghost").Str(""));
    const u32 bId = JoinHonestly(host, b, "B");
    EXPECT_NE(bId, 0u);
    EXPECT_NE(bId, host.LocalId());
    EXPECT_LT(bId, 100u);
    EXPECT_TRUE(ServiceUntil({&host, &a, &b}, [&] {
        return host.Players().size() == 3 && a.Players().size() == 3 && b.Players().size() == 3;
    }));
    EXPECT_TRUE(ServiceUntil({&host}, [&] { return ghost.Closed(); }));
    for (dplay::Object* o : {&host, &a, &b})
        for (const dplay::PlayerInfo& p : o->Players()) EXPECT_NE(p.shortName, "Ghost");
}

// Connections that never say who they are: from one address at most a few
// are held at a time, each is closed after the hello time-out, and an honest
// joiner gets in afterwards.
TEST(DPlayHostile, SilentConnectionsAreCappedAndTimedOut) {
    dplay::Object host(TestConfig()), a(TestConfig());
    Host(host, 8);
    if (HasFatalFailure()) return;
    const u16 port = ListenPort(host);
    constexpr u32 kSilent = 24;
    std::vector<std::unique_ptr<Forged>> silent;
    for (u32 i = 0; i < kSilent; ++i) silent.push_back(std::make_unique<Forged>(port, false));
    // Every one is either closed after the time-out or refused unread, and
    // never more than the cap are held at once.
    u32 most = 0;
    EXPECT_TRUE(ServiceUntil({&host}, [&] {
        most = std::max(most, host.PeerCount());
        return host.TimedOutPeers() + host.RefusedConnections() >= kSilent && host.PeerCount() == 0;
    })) << host.TimedOutPeers() << " timed out, " << host.RefusedConnections() << " refused";
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, dplay::kMaxPendingPerAddress);
    EXPECT_GE(host.TimedOutPeers(), dplay::kMaxPendingPerAddress);
    EXPECT_NE(JoinHonestly(host, a, "A"), 0u);
}

// Members the host admitted that never make their player (silent, or
// holding half a player frame) keep no seat for ever: after the seat
// time-out the host puts each out and closes its connection, and an honest
// joiner of the game they had filled gets in; the members that made their
// players stay.
TEST(DPlayHostile, SeatsHeldWithoutAPlayerAreFreed) {
    dplay::Config config = TestConfig();
    // Far longer than an honest joiner takes to make its player once the
    // host answered, on a busy machine.
    config.seatTimeoutMs = 4000;
    dplay::Object host(config), a(config), b(config);
    Host(host, 8);
    if (HasFatalFailure()) return;
    ASSERT_NE(JoinHonestly(host, a, "A"), 0u);
    ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return host.Players().size() == 2 && a.Players().size() == 2; }));
    const u16 port = ListenPort(host);
    std::vector<std::unique_ptr<Forged>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<Forged>(port));
        HostThread t(host);
        ASSERT_NE(held.back()->Join(), 0u) << i;
        // Half a player frame.
        if (i % 2) SendHalfFrame(held.back()->fd, kPlayerCreate);
        if (HasFatalFailure()) return;
    }
    // The game is full: its host, A and the six.
    EXPECT_EQ(ListedPlayers(host, b), 8u);
    std::vector<bool> closed(held.size(), false);
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        for (size_t i = 0; i < held.size(); ++i) closed[i] = closed[i] || held[i]->Closed();
        return std::count(closed.begin(), closed.end(), true) == static_cast<std::ptrdiff_t>(held.size());
    }));
    EXPECT_EQ(host.FreedSeats(), 6u);
    EXPECT_NE(JoinHonestly(host, b, "B"), 0u);
    EXPECT_TRUE(ServiceUntil({&host, &a, &b},
                             [&] { return host.Players().size() == 3 && a.Players().size() == 3 && b.Players().size() == 3; }));
    EXPECT_EQ(host.FreedSeats(), 6u);
}

// The session's clock, moved by the test (read on the host's thread too).
struct TestClock : dplay::Clock {
    std::atomic<u64> now{1000};
    u64 NowMs() const override { return now.load(); }
};

// The ids of the players the session told an object had left, taken from
// its queue with everything else there.
std::vector<u32> TakeLeavers(dplay::Object& o) {
    std::vector<u32> left;
    loopback::TakeAll(o, [&](u32 from, const std::vector<u8>& m) {
        u32 type = 0, id = 0;
        if (from == 0 && m.size() == 8) {
            std::memcpy(&type, m.data(), 4);
            std::memcpy(&id, m.data() + 4, 4);
        }
        if (type == dplay::kSysDestroyPlayer) left.push_back(id);
    });
    return left;
}

// Joiners that make their player and then fall silent keep no seat for ever:
// three real members that are never serviced again (connected to every
// member, as a hung game), and three that hold half a message after their
// player. A member the host hears no whole message from for the quiet time
// is put out and its connection closed; every player is told as for a leave;
// an honest joiner of the game they had filled gets in. The honest guest
// sends no game message all along (as in the menus or on the standings) and
// stays, and so does the host. On the session's clock, moved by the test.
TEST(DPlayHostile, MembersThatFallSilentAreFreed) {
    TestClock clock;
    dplay::Config config = TestConfig();
    config.clock = &clock;
    dplay::Object host(config), a(config), b(config);
    Host(host, 8);
    if (HasFatalFailure()) return;
    const u32 aId = JoinHonestly(host, a, "A");
    ASSERT_NE(aId, 0u);
    std::vector<std::unique_ptr<dplay::Object>> hung;
    std::vector<u32> hungIds;
    for (int i = 0; i < 3; ++i) {
        hung.push_back(std::make_unique<dplay::Object>(config));
        hungIds.push_back(JoinHonestly(host, *hung.back(), "Mallory"));
        ASSERT_NE(hungIds.back(), 0u) << i;
        ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return a.Players().size() == 3 + static_cast<size_t>(i); }));
    }
    const u16 port = ListenPort(host);
    std::vector<std::unique_ptr<Forged>> holders;
    std::vector<u32> holderIds;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(std::make_unique<Forged>(port));
        {
            HostThread t(host);
            holderIds.push_back(holders.back()->Join());
        }
        ASSERT_NE(holderIds.back(), 0u) << i;
        holders.back()->Send(kPlayerCreate, Bytes().Str("Mallory").Str(""));
        SendHalfFrame(holders.back()->fd, kData);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return host.Players().size() == 8 && a.Players().size() == 5; }));
    TakeLeavers(host);
    TakeLeavers(a);
    EXPECT_EQ(ListedPlayers(host, b), 8u) << "the game is full";

    // The clock goes on a second at a time, the host and A serviced a few
    // passes each second, the six never again.
    const u64 silentFrom = clock.now;
    size_t mostBefore = 0;
    const auto second = [&] {
        clock.now += 1000;
        for (int pass = 0; pass < 4; ++pass) {
            host.Service(1);
            a.Service(1);
        }
    };
    while (clock.now + 1000 < silentFrom + dplay::kQuietTimeoutMs) {
        second();
        mostBefore = std::max(mostBefore, 8 - host.Players().size());
    }
    EXPECT_EQ(mostBefore, 0u) << "put out before the quiet time";
    EXPECT_EQ(host.FreedSeats(), 0u);
    second();
    EXPECT_EQ(host.FreedSeats(), 6u);
    std::vector<u32> all = hungIds;
    all.insert(all.end(), holderIds.begin(), holderIds.end());
    std::vector<u32> hostTold = TakeLeavers(host), aTold = TakeLeavers(a);
    std::sort(all.begin(), all.end());
    std::sort(hostTold.begin(), hostTold.end());
    std::sort(aTold.begin(), aTold.end());
    EXPECT_EQ(hostTold, all);
    // A knew the three real members as players; the holders spoke only to
    // the host.
    std::sort(hungIds.begin(), hungIds.end());
    EXPECT_EQ(aTold, hungIds);
    std::vector<bool> closed(holders.size(), false);
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        for (size_t i = 0; i < holders.size(); ++i) closed[i] = closed[i] || holders[i]->Closed();
        return std::count(closed.begin(), closed.end(), true) == static_cast<std::ptrdiff_t>(holders.size());
    }));
    // The quiet honest guest stays through three more quiet times.
    while (clock.now < silentFrom + 4 * dplay::kQuietTimeoutMs) second();
    EXPECT_TRUE(a.InSession());
    EXPECT_EQ(host.Players().size(), 2u);
    EXPECT_EQ(a.Players().size(), 2u);
    EXPECT_EQ(host.FreedSeats(), 6u);
    EXPECT_NE(JoinHonestly(host, b, "B"), 0u);
    EXPECT_TRUE(ServiceUntil({&host, &a, &b},
                             [&] { return host.Players().size() == 3 && a.Players().size() == 3 && b.Players().size() == 3; }));
    // A host busy for two quiet times (loading, say) while A and B go on:
    // what they sent meanwhile is read before anyone is judged.
    const u64 busyFrom = clock.now;
    while (clock.now < busyFrom + 2 * dplay::kQuietTimeoutMs) {
        clock.now += 1000;
        a.Service(0);
        b.Service(0);
    }
    for (int pass = 0; pass < 4; ++pass) host.Service(1);
    EXPECT_EQ(host.FreedSeats(), 6u);
    EXPECT_EQ(host.Players().size(), 3u);
}

// Out of file descriptors the listening socket stays readable: the service
// loop rests instead of spinning on it. Run in a child whose descriptor limit
// is lowered.
TEST(DPlayHostile, OutOfDescriptorsTheServiceLoopSleeps) {
    const pid_t child = testsupport::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dplay::Object host(TestConfig());
        if (host.InitializeConnection(dplay::Provider::kModem, "") != 0) _exit(2);
        if (host.Create(kApp, "s", 8) != 0) _exit(3);
        const int probe = dup(0);
        rlimit lim{static_cast<rlim_t>(probe + 6), static_cast<rlim_t>(probe + 6)};
        close(probe);
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(4);
        // Connect until no descriptor is left; the rest wait in the backlog.
        for (int i = 0; i < 12; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) break;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(TestConfig().modemPort);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        // A pass that rests sleeps in its wait; one that spins finds the
        // listening socket readable at once and never sleeps. Counted are
        // the passes that slept, not the time they took: a loaded machine
        // preempts the loop, which is no sleep.
        constexpr int kPasses = 30;
        int slept = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            const long before = kvtest::ThreadWaits();
            host.Service(20);
            slept += kvtest::ThreadWaits() > before;
        }
        // Resting 50 ms at a time, two passes of 20 ms in three sleep; at
        // worst (a machine that holds the loop back after each) every other.
        _exit(slept >= kPasses / 3 ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

long RssKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// Eight honest players (the host and seven guests, each on its own thread)
// while 200 hostile connections come in (silent, half a frame, forged
// hellos, garbage): the host never waits on one of them, no round trip to a
// guest is lost, and the hostile connections are all gone at the end.
// Bounded: 200 connections, 150 rounds of pings.
TEST(DPlayHostile, EightHonestPlayersPlayOnUnderTwoHundredHostileConnections) {
    const dplay::Config config = TestConfig();
    dplay::Object host(config);
    Host(host, 8);
    if (HasFatalFailure()) return;
    std::vector<std::unique_ptr<dplay::Object>> guests;
    std::vector<u32> ids;
    for (int i = 0; i < 7; ++i) {
        guests.push_back(std::make_unique<dplay::Object>(config));
        const u32 id = JoinHonestly(host, *guests.back(), "G");
        ASSERT_NE(id, 0u) << i;
        ids.push_back(id);
    }
    std::vector<dplay::Object*> all{&host};
    for (auto& g : guests) all.push_back(g.get());
    ASSERT_TRUE(ServiceUntil({}, [&] {
        for (dplay::Object* o : all) o->Service(1);
        for (dplay::Object* o : all)
            if (o->Players().size() != 8) return false;
        return true;
    }));
    for (dplay::Object* o : all) loopback::TakeAll(*o, [](u32, const std::vector<u8>&) {});
    const u16 port = ListenPort(host);
    const long rssBefore = RssKb();

    std::atomic<bool> stop{false}, hostileDone{false};
    std::vector<std::thread> echoes;
    for (auto& g : guests)
        echoes.emplace_back([&stop, o = g.get()] {
            while (!stop) {
                o->Service(1);
                u32 from = 0, size = 64;
                u8 buf[64];
                while (o->Receive(&from, buf, &size, 0) == dplay::kOk) {
                    if (from != 0) o->Send(from, dplay::kSendGuaranteed, buf, size);
                    size = 64;
                }
            }
        });
    std::thread hostile([&stop, &hostileDone, port] {
        std::vector<int> fds;
        for (int i = 0; i < 200 && !stop; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Bytes f;
            switch (i % 4) {
                case 0: break;  // silent
                case 1: f.U32(60000).U8(5).Raw(std::vector<u8>(100, 0xEE).data(), 100); break;  // half a frame
                case 2:
                    f.U32(12).U8(kPeerHello).U32(0xFFFFFFF0u + static_cast<u32>(i % 16)).U16(1).U8(1).Str("").Str("");
                    break;
                default:
                    for (int k = 0; k < 64; ++k) f.U8(static_cast<u8>(k * 37 + i));
                    break;
            }
            if (!f.b.empty()) send(fd, f.b.data(), f.b.size(), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
        hostileDone = true;
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int fd : fds) close(fd);
    });

    // The host pings every guest, a round every 20 ms, and takes the echoes
    // until all the hostile connections have come and 150 rounds have gone
    // out. Its passes do not wait for activity (the loop sleeps between
    // them), so a pass in which the host's thread slept waited on a socket.
    using Clock = std::chrono::steady_clock;
    std::vector<double> rtts;
    std::vector<Clock::time_point> sentAt;
    const auto takeEchoes = [&] {
        loopback::TakeAll(host, [&](u32 from, const std::vector<u8>& m) {
            u32 s = 0;
            if (from != 0 && m.size() == 8) std::memcpy(&s, m.data(), 4);
            if (from != 0 && m.size() == 8 && s < sentAt.size())
                rtts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[s]).count());
        });
    };
    auto nextPing = Clock::now();
    u32 seq = 0;
    int rounds = 0, passes = 0, waitingPasses = 0;
    bool sent = true;
    EXPECT_TRUE(kvtest::PollUntil([&] { return !sent || (hostileDone && rounds >= 150); }, [&] {
        if (Clock::now() >= nextPing) {
            for (u32 id : ids) {
                u8 ping[8];
                std::memcpy(ping, &seq, 4);
                std::memcpy(ping + 4, &id, 4);
                sent = sent && host.Send(id, dplay::kSendGuaranteed, ping, 8) == dplay::kOk;
                sentAt.push_back(Clock::now());
                ++seq;
            }
            ++rounds;
            nextPing += std::chrono::milliseconds(20);
        }
        const long waits = kvtest::ThreadWaits();
        host.Service(0);
        waitingPasses += kvtest::ThreadWaits() > waits;
        ++passes;
        takeEchoes();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }));
    EXPECT_TRUE(sent) << "a ping was refused";
    // The echoes still under way.
    EXPECT_TRUE(ServiceUntil({&host}, [&] {
        takeEchoes();
        return rtts.size() >= sentAt.size();
    }));
    stop = true;
    hostile.join();
    for (std::thread& t : echoes) t.join();
    const long rssAfter = RssKb();

    EXPECT_EQ(rtts.size(), sentAt.size());
    std::sort(rtts.begin(), rtts.end());
    const double p99 = rtts.empty() ? 1e9 : rtts[rtts.size() * 99 / 100];
    std::printf("honest round trips: %zu, p50 %.2f ms, p99 %.2f ms; host passes %d, %d of them slept; host RSS %ld kB "
                "-> %ld kB; refused %u, timed out %u\n",
                rtts.size(), rtts.empty() ? 0.0 : rtts[rtts.size() / 2], p99, passes, waitingPasses, rssBefore, rssAfter,
                host.RefusedConnections(), host.TimedOutPeers());
    // A host that waited for the rest of a half frame, or for a silent one
    // to speak, would sleep in a pass for each it takes in (with the cap on
    // connections per address, some four to eight); a stray sleep (a page
    // brought in, say) is not that.
    EXPECT_LE(waitingPasses, 2);
    EXPECT_EQ(host.Players().size(), 8u);
    EXPECT_TRUE(ServiceUntil({&host}, [&] { return host.PeerCount() == 7; })) << host.PeerCount();
}

}  // namespace
