// A member of the session that is not its host speaks for the host, over
// real loopback sockets: the session's host and the forged member are
// session objects driven by the test, the guest is the game's own session
// and dispatcher over the provider. The guest leaves only when the host
// closes the game.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/forked_games.h"
#include "net/gsdplay.h"
#include "net/netsession.h"
#include "platform/dplay/dplay.h"
#include "loopback_session.h"
#include "scriptedgame.h"
#include "support/waits.h"

namespace net {
namespace {

using net::test::session;

using netforks::RealNow;

// The free game's application: what the game's session looks for.
const u8 kFreeGameApp[16] = {0xE0, 0x18, 0x6B, 0x39, 0xBF, 0xD3, 0xD2, 0x11,
                             0x84, 0xF4, 0x00, 0x10, 0x4B, 0x21, 0x48, 0xF7};

dplay::Config MemberConfig() {
    dplay::Config c;
    // Apart from the other loopback tests' ports, below the ephemeral ones.
    const u16 base = static_cast<u16>(24000 + (getpid() % 240) * 16);
    c.enumPortFirst = base;
    c.enumPortLast = static_cast<u16>(base + 7);
    c.modemPort = static_cast<u16>(base + 12);
    return c;
}

std::vector<u8> MessageWire(u32 type, std::vector<u8> payload = {}) {
    std::vector<u8> w = {static_cast<u8>(type), static_cast<u8>(type >> 8), static_cast<u8>(type >> 16),
                         static_cast<u8>(type >> 24)};
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}

std::vector<u8> LeWord(u32 v) {
    return {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
}

struct ForgedMemberTest : ::testing::Test {
    dplay::Object host{MemberConfig()}, mallory{MemberConfig()};
    u32 hostId = 0, malloryId = 0;
    std::vector<u32> netTexts;
    std::vector<std::string> notices;

    void SetUp() override {
        test::Renew(session);
        test::UseScriptedGame();
        test::Game().answers.NowMs = [] { return RealNow(); };
        test::Game().answers.SleepMs = [](u32) {};
        test::Game().answers.ShowNetText = [this](u32 n) { netTexts.push_back(n); };
        test::Game().answers.ShowNotice = [this](const char* text, u32) { notices.push_back(text); };
        gNetIniFile.clear();
        const std::string ports =
            std::to_string(MemberConfig().enumPortFirst) + "-" + std::to_string(MemberConfig().enumPortLast);
        setenv("KV_DPLAY_PORTS", ports.c_str(), 1);
    }
    void TearDown() override {
        if (session.comm) LeaveNetworkGame(session, true);
        test::Renew(session);
        unsetenv("KV_DPLAY_PORTS");
    }

    void Send(dplay::Object& from, u32 type, std::vector<u8> payload = {}) {
        const std::vector<u8> w = MessageWire(type, std::move(payload));
        ASSERT_EQ(from.Send(session.localId, dplay::kSendGuaranteed, w.data(), static_cast<u32>(w.size())), 0);
    }
    // Services the two hand-driven members and pumps the game until the
    // condition holds; false at the hang guard.
    template <typename Cond>
    bool RunUntil(Cond cond) {
        return kvtest::PollUntil(cond, [this] {
            host.Service(1);
            mallory.Service(1);
            if (auto* d = dynamic_cast<GSDPlay*>(session.comm)) d->Service(0);
            PumpNetworkGame(session);
        });
    }
    // Runs until the game shows a notice `from` sends after what it sent
    // before (one sender's messages come in order, so those are handled),
    // or until the game is left.
    bool RunPast(dplay::Object& from, const std::string& mark) {
        Send(from, NetNotice, std::vector<u8>(mark.c_str(), mark.c_str() + mark.size() + 1));
        return RunUntil([&] {
            return session.localId == 0 || std::find(notices.begin(), notices.end(), mark) != notices.end();
        });
    }
};

// Mallory, a member that joined before the guest, names herself host to the
// newcomer before the host has said a word, then closes the game for it:
// the guest takes neither. Once the host has named itself, Mallory's close
// is still refused, and the host's own close ends the guest's game.
TEST_F(ForgedMemberTest, OnlyTheSessionsHostNamesItselfAndClosesTheGame) {
    ASSERT_EQ(host.InitializeConnection(dplay::Provider::kTcpIp, ""), 0);
    ASSERT_EQ(host.Create(kFreeGameApp, "Kovra with Ann", 8), 0);
    ASSERT_EQ(host.CreatePlayer("Ann", "", &hostId), 0);
    ASSERT_EQ(mallory.InitializeConnection(dplay::Provider::kTcpIp, "127.0.0.1"), 0);
    {
        std::vector<dplay::SessionInfo> found;
        loopback::HostThread serve(host);
        loopback::FindSessions(mallory, kFreeGameApp, &found);
        const bool joined = found.size() == 1 && mallory.Join(found[0], loopback::kAnswerWaitMs) == 0;
        // The game's guest finds and joins the same session.
        if (joined) {
            session.comm = CreateComm(kProviderTcpIp, "Kovra3D", kFreeGameApp);
            if (session.comm) {
                session.comm->SetDialString("127.0.0.1");
                u32 sessions[4];
                loopback::ConnectUntilListed(*session.comm, sessions, 4);
                if (session.comm->Sessions().Count() == 1 && session.comm->JoinSession(0) == 0)
                    session.localId = session.comm->CreatePlayer("Bo", "Kiel, DE");
            }
        }
        serve.Stop();
        ASSERT_TRUE(joined);
    }
    ASSERT_EQ(mallory.CreatePlayer("Mallory", "", &malloryId), 0);
    ASSERT_NE(session.localId, 0u);
    session.facts.inProgress = true;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    // Everybody knows everybody; the guest has no host id yet.
    const auto allKnown = [&] {
        GSCommPlayer* first = nullptr;
        u32 n = 0;
        if (session.comm->GetPlayerList(&first) == 0)
            for (GSCommPlayer* p = first; p; p = GSCMList<GSCommPlayer>::Next(p)) ++n;
        return n == 3 && host.Players().size() == 3 && mallory.Players().size() == 3;
    };
    ASSERT_TRUE(RunUntil(allKnown));
    RefreshNetPlayerTable(session);
    ASSERT_EQ(session.hostId, 0u);

    Send(mallory, NetHostId, LeWord(malloryId));
    Send(mallory, NetGameClosed);
    ASSERT_TRUE(RunPast(mallory, "first"));
    EXPECT_EQ(session.hostId, 0u);
    EXPECT_NE(session.localId, 0u) << "the guest left the game";
    EXPECT_TRUE(netTexts.empty());

    // The host names itself; Mallory's close is refused again.
    Send(host, NetHostId, LeWord(hostId));
    ASSERT_TRUE(RunUntil([&] { return session.hostId == hostId; }));
    Send(mallory, NetHostId, LeWord(malloryId));
    Send(mallory, NetGameClosed);
    ASSERT_TRUE(RunPast(mallory, "second"));
    EXPECT_EQ(session.hostId, hostId);
    EXPECT_NE(session.localId, 0u) << "the guest left the game";
    EXPECT_TRUE(netTexts.empty());

    // The host's close is taken: the game is closed text and the game left.
    Send(host, NetGameClosed);
    EXPECT_TRUE(RunUntil([&] { return session.localId == 0; }));
    EXPECT_EQ(netTexts, std::vector<u32>{7});
    EXPECT_EQ(session.localId, 0u);
}

}  // namespace
}  // namespace net
