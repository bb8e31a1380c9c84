// The session layer and the provider over real loopback sockets: finding,
// hosting, joining, exchanging, the receive size protocol, the system
// messages, frames over the limit, and the host killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <cstdlib>

#include "net/gsdplay.h"
#include "net/netmessages.h"
#include "platform/dplay/dplay.h"
#include "platform/win/profile.h"
#include "loopback_session.h"
#include "support/cost.h"
#include "support/lone_fork.h"

namespace {

const u8 kApp[16] = {0x39, 0x6B, 0x18, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A port range of this process's own, so that parallel runs do not meet,
// below the system's ephemeral ports (32768 on), which other tests' outgoing
// connections take.
dplay::Config TestConfig() {
    dplay::Config c;
    const u16 base = static_cast<u16>(20000 + (getpid() % 500) * 16);
    c.enumPortFirst = base;
    c.enumPortLast = static_cast<u16>(base + 7);
    c.modemPort = static_cast<u16>(base + 12);
    return c;
}

using loopback::FindSessions;
using loopback::HostThread;
using loopback::ServiceUntil;

std::vector<u8> Take(dplay::Object& o, u32* from) {
    u32 size = 0;
    EXPECT_EQ(o.Receive(from, nullptr, &size, 0), dplay::kErrBufferTooSmall);
    std::vector<u8> buf(size);
    EXPECT_EQ(o.Receive(from, buf.data(), &size, 0), dplay::kOk);
    return buf;
}

u32 Word(const std::vector<u8>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

TEST(DPlayLoopback, FindHostJoinAndExchange) {
    dplay::Object host(TestConfig()), guest(TestConfig());
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kApp, "Kovra with Ann", 4), 0);
    u32 hostId = 0;
    ASSERT_EQ(host.CreatePlayer("Ann", "Town, ST", &hostId), 0);
    ASSERT_EQ(guest.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    std::vector<dplay::SessionInfo> found;
    {
        HostThread t(host);
        ASSERT_EQ(FindSessions(guest, kApp, &found), 0);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "Kovra with Ann");
        EXPECT_EQ(found[0].maxPlayers, 4u);
        ASSERT_EQ(guest.Join(found[0], loopback::kAnswerWaitMs), 0);
    }
    u32 guestId = 0;
    ASSERT_EQ(guest.CreatePlayer("Bob", "City, ST", &guestId), 0);
    EXPECT_NE(guestId, hostId);
    EXPECT_TRUE(host.IsHost());
    EXPECT_FALSE(guest.IsHost());
    // The host hears of the guest's player; the guest lists the host's.
    ASSERT_TRUE(ServiceUntil({&host, &guest}, [&] { return host.MessageCount() == 1; }));
    u32 from = 99;
    std::vector<u8> sys = Take(host, &from);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(Word(sys, 0), dplay::kSysCreatePlayer);
    EXPECT_EQ(Word(sys, 4), guestId);
    ASSERT_EQ(guest.Players().size(), 2u);
    EXPECT_EQ(guest.Players()[0].shortName, "Ann");
    // Messages in order per sender; the peek answers the size.
    const u8 a[] = {1, 2, 3}, b[] = {4};
    ASSERT_EQ(guest.Send(hostId, dplay::kSendGuaranteed, a, 3), 0);
    ASSERT_EQ(guest.Send(0, 0, b, 1), 0);
    ASSERT_TRUE(ServiceUntil({&host, &guest}, [&] { return host.MessageCount() == 2; }));
    u32 size = 1;
    EXPECT_EQ(host.Receive(&from, nullptr, &size, dplay::kReceivePeek), dplay::kErrBufferTooSmall);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(Take(host, &from), std::vector<u8>(a, a + 3));
    EXPECT_EQ(from, guestId);
    EXPECT_EQ(Take(host, &from), std::vector<u8>(b, b + 1));
    EXPECT_EQ(host.Receive(&from, nullptr, &size, 0), dplay::kErrNoMessages);
}

// The host puts the guest out behind frames already on their way: the guest
// handles them, hears that its session is lost, keeps no peer, and once
// closed joins again.
TEST(DPlayLoopback, AGuestTheHostRemovesLosesItsSessionAndCanJoinAgain) {
    dplay::Object host(TestConfig()), guest(TestConfig());
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kApp, "Kovra with Ann", 4), 0);
    u32 hostId = 0, guestId = 0;
    ASSERT_EQ(host.CreatePlayer("Ann", "", &hostId), 0);
    ASSERT_EQ(guest.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    std::vector<dplay::SessionInfo> found;
    const auto join = [&] {
        HostThread t(host);
        ASSERT_EQ(FindSessions(guest, kApp, &found), 0);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(guest.Join(found[0], loopback::kAnswerWaitMs), 0);
    };
    join();
    ASSERT_EQ(guest.CreatePlayer("Bob", "", &guestId), 0);
    ASSERT_TRUE(ServiceUntil({&host, &guest}, [&] { return host.Players().size() == 2; }));
    while (guest.MessageCount()) Take(guest, nullptr);

    const u8 before[] = {7, 7};
    ASSERT_EQ(host.Send(guestId, dplay::kSendGuaranteed, before, 2), 0);
    ASSERT_EQ(host.DestroyPlayer(guestId), 0);
    EXPECT_EQ(host.Players().size(), 1u);
    bool lost = false, data = false;
    ASSERT_TRUE(ServiceUntil({&host, &guest}, [&] {
        while (guest.MessageCount()) {
            u32 from = 99;
            const std::vector<u8> m = Take(guest, &from);
            data = data || (from == hostId && m == std::vector<u8>(before, before + 2));
            lost = lost || (from == 0 && Word(m, 0) == dplay::kSysSessionLost);
        }
        return lost;
    }));
    EXPECT_TRUE(data);
    EXPECT_EQ(guest.PeerCount(), 0u);
    EXPECT_TRUE(guest.Players().empty());
    guest.Service(1);  // a pass after the removal
    guest.Close();     // as the game does on a lost session

    join();
    u32 again = 0;
    ASSERT_EQ(guest.CreatePlayer("Bob", "", &again), 0);
    EXPECT_NE(again, guestId);
    EXPECT_TRUE(ServiceUntil({&host, &guest}, [&] { return host.Players().size() == 2; }));
}

TEST(DPlayLoopback, FullSessionsAndClosedSessionsRefuseJoiners) {
    dplay::Object host(TestConfig()), a(TestConfig()), b(TestConfig());
    host.InitializeConnection(dplay::Provider::kTcpIp, "");
    ASSERT_EQ(host.Create(kApp, "s", 2), 0);
    for (dplay::Object* o : {&a, &b}) o->InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    std::vector<dplay::SessionInfo> found;
    HostThread t(host);
    ASSERT_EQ(FindSessions(a, kApp, &found), 0);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(a.Join(found[0], loopback::kAnswerWaitMs), 0);
    EXPECT_EQ(b.Join(found[0], loopback::kAnswerWaitMs), dplay::kErrSessionFull);
    t.Stop();
    dplay::Object c(TestConfig());
    c.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    host.Close();
    dplay::Object host2(TestConfig());
    host2.InitializeConnection(dplay::Provider::kTcpIp, "");
    ASSERT_EQ(host2.Create(kApp, "t", 8), 0);
    ASSERT_EQ(host2.SetJoiningDisabled(true), 0);
    HostThread t2(host2);
    ASSERT_EQ(FindSessions(c, kApp, &found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].joiningDisabled);
    EXPECT_EQ(c.Join(found[0], loopback::kAnswerWaitMs), dplay::kErrJoiningDisabled);
}

TEST(DPlayLoopback, ModemNumberIsAPortAndIpxIsNotAvailable) {
    dplay::Object host(TestConfig()), caller(TestConfig());
    EXPECT_EQ(caller.InitializeConnection(dplay::Provider::kIpx, ""), dplay::kErrNotAvailable);
    EXPECT_EQ(caller.InitializeConnection(dplay::Provider::kSerial, ""), dplay::kErrNotAvailable);
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kModem, ""), 0);
    ASSERT_EQ(host.Create(kApp, "modem game", 2), 0);
    ASSERT_EQ(caller.InitializeConnection(dplay::Provider::kModem, std::to_string(TestConfig().modemPort)), 0);
    std::vector<dplay::SessionInfo> found;
    HostThread t(host);
    ASSERT_EQ(FindSessions(caller, kApp, &found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "modem game");
    EXPECT_EQ(caller.Join(found[0], loopback::kAnswerWaitMs), 0);
}

// A frame over 64 KiB (or of length 0) disconnects the peer and the others
// go on.
TEST(DPlayLoopback, OversizedFramesDisconnectThePeer) {
    dplay::Object host(TestConfig());
    host.InitializeConnection(dplay::Provider::kModem, "");
    ASSERT_EQ(host.Create(kApp, "s", 4), 0);
    for (u32 length : {dplay::kMaxFrame + 1, 0u, 0xFFFFFFFFu}) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(TestConfig().modemPort);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const u8 header[5] = {static_cast<u8>(length), static_cast<u8>(length >> 8), static_cast<u8>(length >> 16),
                              static_cast<u8>(length >> 24), 5};
        ASSERT_EQ(send(fd, header, 5, 0), 5);
        const u32 before = host.DroppedPeers();
        EXPECT_TRUE(ServiceUntil({&host}, [&] { return host.DroppedPeers() == before + 1; })) << length;
        close(fd);
    }
    EXPECT_EQ(host.MessageCount(), 0u);
}

// The provider maps the session layer's system messages and never lets a
// player's message claim a provider type (0x5001 from a player is a hello).
TEST(GSDPlayLoopback, SystemMessagesMappedAndForgedProviderTypesDropped) {
    dplay::Object remote(TestConfig());
    remote.InitializeConnection(dplay::Provider::kTcpIp, "");
    ASSERT_EQ(remote.Create(kApp, "r", 8), 0);
    u32 remoteId = 0;
    remote.CreatePlayer("Host", "", &remoteId);
    net::gNetIniFile.clear();
    // The provider takes the test's ports from the environment.
    const std::string ports = std::to_string(TestConfig().enumPortFirst) + "-" +
                              std::to_string(TestConfig().enumPortLast);
    setenv("KV_DPLAY_PORTS", ports.c_str(), 1);
    net::GSComm* comm = net::CreateComm(net::kProviderTcpIp, "Kovra3D", kApp);
    ASSERT_NE(comm, nullptr);
    comm->SetDialString("127.0.0.1");
    u32 sessions[4] = {};
    {
        HostThread t(remote);
        ASSERT_EQ(loopback::ConnectUntilListed(*comm, sessions, 4), 0);
        ASSERT_EQ(comm->Sessions().Count(), 1u);
        ASSERT_EQ(comm->JoinSession(0), 0);
    }
    const u32 me = comm->CreatePlayer("Guest", "Here, ST");
    ASSERT_NE(me, 0u);
    EXPECT_FALSE(comm->IsHost());
    // Forged provider types from the remote player, then a real hello and a game message.
    auto wire = [](u32 type, std::vector<u8> payload) {
        std::vector<u8> w = {static_cast<u8>(type), static_cast<u8>(type >> 8), static_cast<u8>(type >> 16),
                             static_cast<u8>(type >> 24)};
        w.insert(w.end(), payload.begin(), payload.end());
        return w;
    };
    ASSERT_TRUE(ServiceUntil({&remote}, [&] { return remote.MessageCount() == 1; }));  // our create
    for (u32 t : {0x5002u, 0x5006u, 0x5008u, 0x50FFu}) {
        const std::vector<u8> w = wire(t, {1, 0, 0, 0});
        remote.Send(me, 0, w.data(), static_cast<u32>(w.size()));
    }
    const std::vector<u8> shortOne = {1, 2};
    remote.Send(me, 0, shortOne.data(), 2);
    const std::vector<u8> hello = wire(0x5001, {});
    remote.Send(me, 0, hello.data(), static_cast<u32>(hello.size()));
    const std::vector<u8> chat = wire(1018, {'h', 'i', 0});
    remote.Send(me, 0, chat.data(), static_cast<u32>(chat.size()));
    // Then the remote host leaves: DESTROYPLAYER becomes 0x5002 from it.
    std::vector<std::pair<u32, u32>> got;
    std::vector<u8> chatPayload;
    bool closed = false;
    kvtest::PollUntil([&] { return got.size() >= 3; }, [&] {
        remote.Service(1);
        u32 size = 0;
        if (comm->PeekNextMessage(&size) != 0) return;
        std::vector<u8> buf(std::max<u32>(size, 8));
        u32 type = 0, from = 0, n = static_cast<u32>(buf.size());
        if (comm->Receive(&type, &from, buf.data(), &n, 0) != 0) return;
        got.push_back({type, from});
        if (type == 1018) chatPayload.assign(buf.begin(), buf.begin() + n);
        if (got.size() == 2 && !closed) {
            remote.Close();
            closed = true;
        }
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair<u32, u32>{0x5001, remoteId}));
    EXPECT_EQ(got[1], (std::pair<u32, u32>{1018, remoteId}));
    EXPECT_EQ(chatPayload, (std::vector<u8>{'h', 'i', 0}));
    EXPECT_EQ(got[2], (std::pair<u32, u32>{0x5002, remoteId}));
    // The last one left hosts.
    EXPECT_TRUE(comm->IsHost());
    delete comm;
}

// Three members; the host process is killed: both others get DESTROYPLAYER
// for it and exactly one of them hosts afterwards.
TEST(DPlayLoopback, KilledHostGivesDestroyPlayerAndOneNewHost) {
    const dplay::Config config = TestConfig();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = testsupport::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dplay::Object host(config);
        host.InitializeConnection(dplay::Provider::kTcpIp, "");
        u32 id = 0;
        if (host.Create(kApp, "doomed", 8) != 0 || host.CreatePlayer("Host", "", &id) != 0) _exit(1);
        const char ok = 1;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) host.Service(10);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    dplay::Object a(config), b(config);
    std::vector<dplay::SessionInfo> found;
    a.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    b.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    ASSERT_EQ(FindSessions(a, kApp, &found), 0);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(a.Join(found[0], loopback::kAnswerWaitMs), 0);
    u32 ia = 0, ib = 0;
    a.CreatePlayer("A", "", &ia);
    ASSERT_EQ(b.Join(found[0], loopback::kAnswerWaitMs), 0);
    b.CreatePlayer("B", "", &ib);
    ASSERT_TRUE(ServiceUntil({&a, &b}, [&] { return a.Players().size() == 3 && b.Players().size() == 3; }));
    const u32 hostId = found[0].hostPort ? a.Players()[0].id : 0;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto destroyed = [&](dplay::Object& o) {
        for (u32 i = 0, n = o.MessageCount(); i < n; ++i) {
            u32 from = 0;
            const std::vector<u8> m = Take(o, &from);
            if (from == 0 && Word(m, 0) == dplay::kSysDestroyPlayer && Word(m, 4) == hostId) return true;
        }
        return false;
    };
    bool da = false, db = false;
    ASSERT_TRUE(ServiceUntil({&a, &b}, [&] {
        da = da || destroyed(a);
        db = db || destroyed(b);
        return da && db;
    }));
    EXPECT_EQ(static_cast<int>(a.IsHost()) + static_cast<int>(b.IsHost()), 1);
    EXPECT_TRUE(a.IsHost());  // the older of the two
    // The new host answers the next search.
    dplay::Object c(config);
    c.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1");
    HostThread t(a);
    ASSERT_EQ(FindSessions(c, kApp, &found), 0);
    EXPECT_EQ(found.size(), 1u);
}

TEST(DPlayLoopback, AFloodingPeerIsDroppedWhileTheOthersGetThrough) {
    dplay::Object host(TestConfig()), a(TestConfig()), f(TestConfig());
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kApp, "Kovra with Ann", 8), 0);
    u32 hostId = 0, ia = 0, ifl = 0;
    ASSERT_EQ(host.CreatePlayer("Ann", "", &hostId), 0);
    std::vector<dplay::SessionInfo> found;
    for (dplay::Object* o : {&a, &f}) {
        ASSERT_EQ(o->InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
        HostThread t(host);
        ASSERT_EQ(FindSessions(*o, kApp, &found), 0);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(o->Join(found[0], loopback::kAnswerWaitMs), 0);
    }
    a.CreatePlayer("A", "", &ia);
    f.CreatePlayer("F", "", &ifl);
    ASSERT_TRUE(ServiceUntil({&host, &a, &f}, [&] { return host.Players().size() == 3 && a.Players().size() == 3; }));
    while (host.MessageCount()) {
        u32 from = 0;
        Take(host, &from);
    }
    // The flooder sends 60000-byte messages as fast as its socket takes them.
    std::atomic<int> sent{0};
    std::thread flood([&] {
        const std::vector<u8> junk(60000, 0xAB);
        for (int i = 0; i < 80; ++i, ++sent)
            if (f.Send(hostId, 0, junk.data(), static_cast<u32>(junk.size())) != 0) break;
    });
    const u8 hi[] = {'h', 'i'};
    ASSERT_EQ(a.Send(hostId, dplay::kSendGuaranteed, hi, 2), 0);
    bool gotHi = false, destroyed = false;
    u32 fromFlooder = 0;
    const bool done = ServiceUntil({&host, &a}, [&] {
        while (host.MessageCount()) {
            u32 from = 0;
            const std::vector<u8> m = Take(host, &from);
            gotHi = gotHi || (from == ia && m.size() == 2);
            destroyed = destroyed || (from == 0 && Word(m, 0) == dplay::kSysDestroyPlayer && Word(m, 4) == ifl);
            fromFlooder += from == ifl;
        }
        return gotHi && destroyed;
    });
    flood.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(gotHi);
    EXPECT_TRUE(destroyed);
    // No more than its one-second allowance reached the game.
    EXPECT_LE(fromFlooder, dplay::kFloodBytesPerSecond / 60000 + 1);
    EXPECT_GT(sent.load(), 0);
}

// A flooder dropped by the host cannot come straight back under a new id:
// its address's connections are closed unread while the refusal lasts, a
// storm of them refused once per rest of the listening socket, not once per
// service pass; once the refusal is over a join from it is admitted again.
TEST(DPlayLoopback, AFloodersReconnectsAreRefusedForAWhile) {
    // The first host's refusal outlasts all it is asked however slow the
    // machine; the second one's ends soon, and the test waits for that.
    for (const u32 refusalMs : {600000u, 1000u}) {
        SCOPED_TRACE(refusalMs);
        dplay::Config config = TestConfig();
        config.floodRefusalMs = refusalMs;
        dplay::Object host(config);
        ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
        ASSERT_EQ(host.Create(kApp, "Kovra with Ann", 8), 0);
        u32 hostId = 0;
        ASSERT_EQ(host.CreatePlayer("Ann", "", &hostId), 0);
        std::vector<dplay::SessionInfo> found;
        auto join = [&](dplay::Object& o) {
            HostThread t(host);
            if (o.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1") != 0) return -100;
            if (FindSessions(o, kApp, &found) != 0 || found.size() != 1) return -101;
            return o.Join(found[0], loopback::kAnswerWaitMs);
        };
        dplay::Object f(TestConfig());
        ASSERT_EQ(join(f), 0);
        u32 fid = 0;
        ASSERT_EQ(f.CreatePlayer("F", "", &fid), 0);
        const std::vector<u8> junk(60000, 0xAB);
        ASSERT_TRUE(ServiceUntil({&host, &f}, [&] {
            f.Send(hostId, 0, junk.data(), static_cast<u32>(junk.size()));
            while (host.MessageCount()) {
                u32 from = 0;
                Take(host, &from);
            }
            return host.DroppedPeers() >= 1;
        }));
        if (refusalMs == 1000) {
            // Once the refusal is over a join gets in, none of its
            // connections refused.
            u32 refusedBefore = 0;
            i32 joined = -1;
            EXPECT_TRUE(kvtest::PollUntil([&] { return joined == 0; }, [&] {
                refusedBefore = host.RefusedConnections();
                dplay::Object later(TestConfig());
                joined = join(later);
            }));
            EXPECT_EQ(host.RefusedConnections(), refusedBefore);
            continue;
        }
        // Straight back: refused before any handshake, no player, no id.
        dplay::Object again(TestConfig());
        EXPECT_NE(join(again), 0);
        EXPECT_GE(host.RefusedConnections(), 1u);
        // Reconnecting in a loop (a connection a millisecond, closed at once)
        // until a couple of hundred connections have come.
        const u32 beforeStorm = host.RefusedConnections();
        std::atomic<bool> storming{true};
        std::atomic<int> connections{0};
        const auto stormStart = std::chrono::steady_clock::now();
        std::thread storm([&, port = found[0].hostPort] {
            while (storming) {
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0) break;
                const linger abort{1, 0};  // reset, so that no port lingers
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(port);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
                ++connections;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                close(fd);
            }
        });
        EXPECT_TRUE(ServiceUntil({&host}, [&] { return connections >= 200 && host.RefusedConnections() > beforeStorm; }));
        storming = false;
        storm.join();
        const auto stormMs = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - stormStart).count();
        // The listening socket rests 50 ms of the host's clock after each
        // refusal, and the host's clock cannot run ahead of the test's: at
        // most one refusal per 50 ms the storm lasted, however long that was.
        const u32 refused = host.RefusedConnections() - beforeStorm;
        EXPECT_GE(refused, 1u);
        EXPECT_LE(refused, static_cast<u32>(stormMs / 50 + 1)) << connections << " connections in " << stormMs << " ms";
    }
}

// A host "Ann" and the objects joined to it (players made unless told not to).
void HostAndJoin(dplay::Object& host, std::initializer_list<dplay::Object*> joiners, bool create = true) {
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kApp, "Kovra with Ann", 8), 0);
    u32 id = 0;
    ASSERT_EQ(host.CreatePlayer("Ann", "", &id), 0);
    std::vector<dplay::SessionInfo> found;
    for (dplay::Object* o : joiners) {
        ASSERT_EQ(o->InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
        HostThread t(host);
        ASSERT_EQ(FindSessions(*o, kApp, &found), 0);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(o->Join(found[0], loopback::kAnswerWaitMs), 0);
        if (create) {
            ASSERT_EQ(o->CreatePlayer("P", "", &id), 0);
        }
    }
}

// A member that made its player after the host's list went to a newcomer, but
// before it had read the newcomer's hello, is still announced to it.
TEST(DPlayLoopback, PlayerMadeWhileANewcomerSaysHelloReachesTheNewcomer) {
    dplay::Object host(TestConfig()), a(TestConfig()), b(TestConfig());
    HostAndJoin(host, {&a}, false);
    if (HasFatalFailure()) return;
    std::vector<dplay::SessionInfo> found;
    ASSERT_EQ(b.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    {
        HostThread t(host);
        ASSERT_EQ(FindSessions(b, kApp, &found), 0);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(b.Join(found[0], loopback::kAnswerWaitMs), 0);  // a has not read b's hello yet
    }
    u32 ia = 0, ib = 0;
    ASSERT_EQ(a.CreatePlayer("A", "", &ia), 0);
    ASSERT_EQ(b.CreatePlayer("B", "", &ib), 0);
    EXPECT_TRUE(ServiceUntil({&host, &a, &b}, [&] {
        return host.Players().size() == 3 && a.Players().size() == 3 && b.Players().size() == 3;
    })) << "b sees " << b.Players().size() << ", a sees " << a.Players().size();
}

// Sending never waits for a peer that does not read: its frames wait in its
// own queue, the others' messages go through at once, and past the backlog
// bound the stalled peer is disconnected.
TEST(DPlayLoopback, APeerThatDoesNotReadNeitherBlocksSendsNorTheOthers) {
    dplay::Object host(TestConfig()), a(TestConfig()), stalled(TestConfig());
    HostAndJoin(host, {&a, &stalled});
    if (HasFatalFailure()) return;
    const u32 aId = a.LocalId(), stalledId = stalled.LocalId();
    ASSERT_TRUE(ServiceUntil({&host, &a, &stalled}, [&] { return host.Players().size() == 3; }));
    while (host.MessageCount()) {
        u32 from = 0;
        Take(host, &from);
    }
    // From here on `stalled` is never serviced. Send until it is dropped.
    const std::vector<u8> big(60000, 0x5A);
    u32 maxBacklog = 0;
    int waitingSends = 0;
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
        const long waitsBefore = kvtest::ThreadWaits();
        const i32 r = host.Send(stalledId, dplay::kSendGuaranteed, big.data(), static_cast<u32>(big.size()));
        waitingSends += kvtest::ThreadWaits() > waitsBefore;
        maxBacklog = std::max(maxBacklog, host.SendBacklog(stalledId));
        dropped = r == dplay::kErrInvalidPlayer;
        if (!dropped) {
            ASSERT_EQ(r, dplay::kOk);
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_GT(maxBacklog, 0u);
    EXPECT_LE(maxBacklog, dplay::kMaxSendBacklog);
    // A send that waited for room would sleep in the socket writer once the
    // socket is full, every send from then on. Counted are the times the
    // thread slept, not how long a send took: a loaded machine preempts the
    // thread, which is not a wait. A stray sleep (a page brought in, say) is
    // not the fault.
    EXPECT_LE(waitingSends, 2);
    // The others' messages are not held up, and the host was told of the drop.
    const u8 hi[] = {'h', 'i'};
    ASSERT_EQ(host.Send(aId, dplay::kSendGuaranteed, hi, 2), 0);
    bool gotHi = false, destroyed = false;
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        while (a.MessageCount()) {
            u32 from = 0;
            const std::vector<u8> m = Take(a, &from);
            gotHi = gotHi || (from == host.LocalId() && m == std::vector<u8>{'h', 'i'});
        }
        while (host.MessageCount()) {
            u32 from = 0;
            const std::vector<u8> m = Take(host, &from);
            destroyed = destroyed || (from == 0 && Word(m, 0) == dplay::kSysDestroyPlayer && Word(m, 4) == stalledId);
        }
        return gotHi && destroyed;
    }));
    EXPECT_TRUE(gotHi);
    EXPECT_TRUE(destroyed);
}

// Messages the game has not taken are bounded per peer: past the bound that
// peer's socket waits (TCP slows the sender) and nothing is lost; once the
// game takes a message the rest follow in order and the peer stays.
TEST(DPlayLoopback, APeersUntakenMessagesAreBoundedAndNoneIsLost) {
    dplay::Object host(TestConfig()), a(TestConfig());
    HostAndJoin(host, {&a});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return host.Players().size() == 2; }));
    while (host.MessageCount()) {
        u32 from = 0;
        Take(host, &from);
    }
    const u32 kSize = 40000;
    const u32 kCount = 6;  // 240000 bytes: within the flood allowance, past the queue bound
    static_assert(kSize * kCount < dplay::kFloodBytesPerSecond);
    static_assert(kSize * kCount > dplay::kMaxQueuedPerPeer + kSize);
    for (u32 i = 0; i < kCount; ++i) {
        const std::vector<u8> m(kSize, static_cast<u8>(i));
        ASSERT_EQ(a.Send(host.LocalId(), dplay::kSendGuaranteed, m.data(), kSize), 0);
    }
    const u32 admitted = (dplay::kMaxQueuedPerPeer + kSize - 1) / kSize;
    // The host takes what the bound admits; then more passes, in which a
    // host reading past the bound would take the rest.
    ASSERT_TRUE(ServiceUntil({&host, &a}, [&] { return host.MessageCount() >= admitted; }));
    for (int pass = 0; pass < 50; ++pass) {
        host.Service(1);
        a.Service(1);
    }
    EXPECT_EQ(host.MessageCount(), admitted);
    std::vector<u8> order;
    EXPECT_TRUE(ServiceUntil({&host, &a}, [&] {
        while (host.MessageCount()) {
            u32 from = 0;
            const std::vector<u8> m = Take(host, &from);
            if (from == a.LocalId() && m.size() == kSize) order.push_back(m[0]);
        }
        return order.size() == kCount;
    }));
    EXPECT_EQ(order, (std::vector<u8>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(host.DroppedPeers(), 0u);
    EXPECT_EQ(a.DroppedPeers(), 0u);
}

// "section/key=value" for every entry of an INI file, in file order.
std::vector<std::string> IniEntries(const std::string& file) {
    std::vector<std::string> out;
    char sections[1024] = {};
    win::GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, file.c_str());
    for (const char* s = sections; *s; s += std::strlen(s) + 1) {
        char keys[1024] = {};
        win::GetPrivateProfileStringA(s, nullptr, "", keys, sizeof keys, file.c_str());
        for (const char* k = keys; *k; k += std::strlen(k) + 1) {
            char value[256] = {};
            win::GetPrivateProfileStringA(s, k, "", value, sizeof value, file.c_str());
            out.push_back(std::string(s) + "/" + k + "=" + value);
        }
    }
    return out;
}

// The number dialled and the answering player's name come from the user and
// from the network: line breaks, '[' and '=' in them must not add keys or
// sections to the INI file, for the modem's phone book and the TCP address.
TEST(GSDPlayLoopback, SavedPhoneListHoldsNoForeignKeysOrSections) {
    const std::string ini = testing::TempDir() + "phonelist_" + std::to_string(getpid()) + ".ini";
    std::remove(ini.c_str());
    net::gNetIniFile = ini;
    dplay::Object host(TestConfig());
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kModem, ""), 0);
    ASSERT_EQ(host.Create(kApp, "modem game", 4), 0);
    u32 hostId = 0;
    ASSERT_EQ(host.CreatePlayer("Bo\n[Evil]\nx=1", "", &hostId), 0);

    net::GSComm* modem = net::CreateComm(net::kProviderModem, "Kovra3D", kApp);
    ASSERT_NE(modem, nullptr);
    modem->SetDialString(std::to_string(TestConfig().modemPort).c_str());
    u32 sessions[4] = {};
    {
        HostThread t(host);
        ASSERT_EQ(loopback::ConnectUntilListed(*modem, sessions, 4), 0);
        ASSERT_EQ(modem->Sessions().Count(), 1u);
        ASSERT_EQ(modem->JoinSession(0), 0);
    }
    ASSERT_NE(modem->CreatePlayer("Me", ""), 0u);
    modem->GetPlayerList(nullptr);
    modem->SetDialString("47\r\n[Dial]=9");
    EXPECT_EQ(modem->SavePhoneList(), 0);
    delete modem;
    EXPECT_EQ(IniEntries(ini), (std::vector<std::string>{"PhoneList/47Dial]9=BoEvil]x1"}));

    net::GSComm* tcp = net::CreateComm(net::kProviderTcpIp, "Kovra3D", kApp);
    ASSERT_NE(tcp, nullptr);
    ASSERT_EQ(tcp->OpenSession(nullptr, nullptr, "tcp game", 4), 0);
    ASSERT_NE(tcp->CreatePlayer("Me", ""), 0u);
    tcp->SetDialString("10.0.0.1\n[Modem]\nInit=ATZ");
    EXPECT_EQ(tcp->SavePhoneList(), 0);
    // Nothing is left of a number made only of those characters.
    tcp->SetDialString("\r\n[=");
    EXPECT_EQ(tcp->SavePhoneList(), -1);
    delete tcp;
    EXPECT_EQ(IniEntries(ini),
              (std::vector<std::string>{"PhoneList/47Dial]9=BoEvil]x1", "TCP/10.0.0.1Modem]InitATZ="}));
    net::gNetIniFile.clear();
    std::remove(ini.c_str());
}

// Closing a modem game drops the line: the next game sets the connection up
// again. A local network connection stays set up.
TEST(GSDPlayLoopback, ClosingAModemGameDropsTheLine) {
    const std::string port = std::to_string(TestConfig().modemPort + 1);
    setenv("KV_DPLAY_MODEM_PORT", port.c_str(), 1);
    setenv("KV_DPLAY_PORTS", (std::to_string(TestConfig().enumPortFirst) + "-" +
                              std::to_string(TestConfig().enumPortLast)).c_str(), 1);
    for (u32 provider : {net::kProviderModem, net::kProviderTcpIp}) {
        auto* comm = dynamic_cast<net::GSDPlay*>(net::CreateComm(provider, "Kovra3D", kApp));
        ASSERT_NE(comm, nullptr) << provider;
        ASSERT_EQ(comm->OpenSession(nullptr, nullptr, "game", 4), 0) << provider;
        EXPECT_EQ(comm->GetConnectionStatus(), 1) << provider;
        comm->Close();
        EXPECT_EQ(comm->GetConnectionStatus(), 0) << provider;
        EXPECT_EQ(comm->Layer().Initialized(), provider != net::kProviderModem) << provider;
        delete comm;
    }
    unsetenv("KV_DPLAY_MODEM_PORT");
}

}  // namespace
