// The network game with the game's own answers (on the test's clock) and
// the layers' hooks filled as the game fills them, acting on the test's
// session over a fake comm object: the live-well question answered through the window pump and the
// answer stored, the tournament's hole signals, remote live wells and own
// score, the profile sent and received, and the shell's leave and
// online-game questions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/gamehooks.h"
#include "career/player.h"
#include "career/tournament.h"
#include "fakecomm.h"
#include "net/chatscreen.h"
#include "net/shell_answers.h"
#include "net/netsession.h"
#include "scriptedgame.h"
#include "platform/win/user_layer.h"
#include "support/career_doubles.h"
#include "session_hooks.h"

namespace net {
namespace {

using net::test::session;

using test::FakeComm;

constexpr u32 kMe = 2, kOther = 3;
constexpr u32 kRoom = 7;

u32 LittleEndian(const std::vector<u8>& b, size_t at, size_t bytes) {
    u32 v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= static_cast<u32>(b[at + i]) << (8 * i);
    return v;
}

struct WiredSession : testing::Test {
    static WiredSession* self;
    FakeComm* comm = nullptr;
    u32 now = 50000;
    int polls = 0;
    int liveWellClears = 0;
    // Queued by the provider's poll once the query has gone out (the online
    // service hands messages over only when it is polled).
    std::vector<u8> stagedReply;

    void SetUp() override {
        self = this;
        savedApp_ = ::gAppNetHooks;
        savedTournament_ = career::gTournamentHooks;
        savedPlayer_ = career::gPlayer;
        career::gTournament = career::Tournament{tournament_};
        test::Renew(session);
        FillTestSessionNetHooks();
        test::UseScriptedGame(false);
        test::Game().answers.NowMs = [] { return self->now; };
        test::Game().answers.SleepMs = [](u32 ms) { self->now += ms; };
        test::Game().answers.OpenLakeSelect = [](u32) {};
        test::Game().answers.CreateOpponentBoat = [](u32) -> void* { return nullptr; };  // no lake here
        tournament_.liveWellClear = [] { ++self->liveWellClears; };
        win::layer::SetPollHook([] {
            ++self->polls;
            if (self->comm && !self->stagedReply.empty() && self->comm->CountSent(NetLiveWellQuery) > 0) {
                self->comm->Queue(NetLiveWellReply, kOther, self->stagedReply);
                self->stagedReply.clear();
            }
        });
    }
    void TearDown() override {
        win::layer::SetPollHook(nullptr);
        if (session.comm == comm) session.comm = nullptr;
        delete comm;
        test::Renew(session);
        ::gAppNetHooks = savedApp_;
        career::gTournamentHooks = savedTournament_;
        career::gPlayer = savedPlayer_;
        career::gTournament = career::Tournament{};
    }
    // This machine hosts a game with one other player on the given provider.
    void HostGame(u32 provider, u32 room) {
        comm = new FakeComm(provider);
        comm->host = true;
        comm->storesScores = true;
        comm->Player(kMe, "Me");
        comm->Player(kOther, "Other");
        session.comm = comm;
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        session.facts.inProgress = true;
        session.localId = session.hostId = kMe;
        session.roomNumber = room;
        RefreshNetPlayerTable(session);
    }

    AppNetHooks savedApp_{};
    career::TournamentHooks savedTournament_{};
    careertest::TournamentDouble tournament_;
    career::Player savedPlayer_{};
};
WiredSession* WiredSession::self = nullptr;

std::vector<u8> Words(std::initializer_list<u32> words) {
    std::vector<u8> out;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(w >> (8 * i)));
    return out;
}

// The weigh-in asks a remote live well: the answer comes in only through the
// window pump's poll, reaches the tournament's summary and is stored.
TEST_F(WiredSession, RemoteLiveWellArrivesThroughTheWindowPumpAndIsStored) {
    HostGame(kProviderOnline, kRoom);
    stagedReply = Words({3, 120, 60, 5, 1});
    career::LiveWellSummary s;
    ASSERT_TRUE(career::gTournamentHooks.QueryLiveWell(kOther, &s));
    EXPECT_GT(polls, 0);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.total, 120u);
    EXPECT_EQ(s.biggest, 60u);
    EXPECT_EQ(s.species, 5u);
    EXPECT_EQ(s.dead, 1u);
    // Well within the five passes of waiting.
    EXPECT_LT(now - 50000, 2000u);
    ASSERT_EQ(comm->dbInputs.size(), 1u);
    const std::vector<u8>& r = comm->dbInputs[0];
    EXPECT_EQ(LittleEndian(r, 4, 4), kRoom);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 8), "Other");
    EXPECT_EQ(r[56], 3u);
    EXPECT_EQ(LittleEndian(r, 57, 2), 120u);
    EXPECT_EQ(LittleEndian(r, 59, 2), 60u);
    EXPECT_EQ(r[61], 5u);
    EXPECT_EQ(r[62], 1u);
}

TEST_F(WiredSession, UnansweredLiveWellIsZerosAndStoresNothing) {
    HostGame(kProviderOnline, kRoom);
    career::LiveWellSummary s;
    s.total = 99;
    EXPECT_FALSE(career::gTournamentHooks.QueryLiveWell(kOther, &s));
    EXPECT_EQ(s.total, 0u);
    EXPECT_EQ(comm->CountSent(NetLiveWellQuery), 5u);
    EXPECT_TRUE(comm->dbInputs.empty());
}

// The hole signal travels guaranteed to that player and decodes back to the
// same hole, the two negative marks included.
TEST_F(WiredSession, HoleSignalsReachThePlayer) {
    HostGame(kProviderTcpIp, 0);
    for (i32 hole : {-2, -99, 0, 4}) {
        SCOPED_TRACE(hole);
        comm->sent.clear();
        career::gTournamentHooks.SendHoleSignal(kOther, hole);
        ASSERT_EQ(comm->sent.size(), 1u);
        const test::SentMessage& m = comm->sent[0];
        EXPECT_EQ(m.to, kOther);
        EXPECT_EQ(m.type, static_cast<u32>(NetMoveToHole));
        EXPECT_TRUE(m.guaranteed);
        i32 decoded = 0;
        ASSERT_TRUE(DecodeMoveToHole(m.data.data(), static_cast<u32>(m.data.size()), 5, &decoded));
        EXPECT_EQ(decoded, hole);
    }
}

// The local score is taken from the live well (weighing it in again and
// emptying it) only when it is stored: an online room game.
TEST_F(WiredSession, OwnScoreTakesTheLiveWellOnlyWhenItIsStored) {
    struct Case {
        const char* what;
        bool networkGame;
        u32 provider, room;
        int clears;
        size_t stored;
    } cases[] = {
        {"online room game", true, kProviderOnline, kRoom, 1, 1},
        {"online game without a room", true, kProviderOnline, 0, 0, 0},
        {"local network game", true, kProviderTcpIp, 0, 0, 0},
        {"single play", false, kProviderTcpIp, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostGame(c.provider, c.room);
        session.facts.inProgress = c.networkGame;
        liveWellClears = 0;
        career::gTournamentHooks.UploadOwnScore();
        EXPECT_EQ(liveWellClears, c.clears);
        ASSERT_EQ(comm->dbInputs.size(), c.stored);
        if (c.stored) {
            EXPECT_STREQ(reinterpret_cast<const char*>(comm->dbInputs[0].data() + 8), "Me");
        }
        session.comm = nullptr;
        delete comm;
        comm = nullptr;
    }
}

// A guest's live-well answer is the local summary, which empties the well.
TEST_F(WiredSession, LiveWellQueryIsAnsweredFromTheLocalLiveWell) {
    HostGame(kProviderTcpIp, 0);
    session.hostId = kOther;
    comm->host = false;
    const u8 none = 0;
    ASSERT_EQ(HandleNetMessage(session, NetLiveWellQuery, kOther, &none, 0), 0);
    EXPECT_EQ(liveWellClears, 1);
    ASSERT_EQ(comm->CountSent(NetLiveWellReply), 1u);
    EXPECT_EQ(comm->sent.back().to, kOther);
    EXPECT_EQ(comm->sent.back().data.size(), 20u);
}

// The skill and experience go out to everybody from the player record and
// come back into another player's record unchanged.
TEST_F(WiredSession, ProfileGoesOutFromThePlayerRecordAndComesIn) {
    HostGame(kProviderTcpIp, 0);
    career::Player& p = career::gPlayer;
    p.facts->skillLevel = 2;
    for (u32 i = 0; i < career::kExperienceValues; ++i) p.experience[i] = static_cast<u16>(0x0101 * (i + 1) + 0x40);
    p.experienceTotal = 0x00ABCDEFu;
    SendPlayerProfile(test::session, 0);
    ASSERT_EQ(comm->sent.size(), 1u);
    const test::SentMessage m = comm->sent[0];
    EXPECT_EQ(m.to, 0u);
    EXPECT_EQ(m.type, static_cast<u32>(NetPlayerProfile));
    EXPECT_TRUE(m.guaranteed);
    ASSERT_EQ(m.data.size(), kProfileBytes);
    EXPECT_EQ(LittleEndian(m.data, 0, 4), 2u);
    EXPECT_EQ(LittleEndian(m.data, 4, 2), 0x0141u);
    EXPECT_EQ(LittleEndian(m.data, 18, 2), 0x0848u);
    EXPECT_EQ(LittleEndian(m.data, 20, 2), 0xCDEFu);

    // Another machine's record takes it; the ninth value keeps its high half.
    const career::Player sent = p;
    p.facts->skillLevel = 0;
    for (u16& e : p.experience) e = 0;
    p.experienceTotal = 0x00770000u;
    session.hostId = kOther;
    comm->host = false;
    std::vector<u8> data = m.data;
    data.push_back(0);
    ASSERT_EQ(HandleNetMessage(session, NetPlayerProfile, kOther, data.data(), kProfileBytes), 0);
    EXPECT_EQ(p.facts->skillLevel, 2u);
    EXPECT_EQ(std::memcmp(p.experience, sent.experience, sizeof p.experience), 0);
    EXPECT_EQ(p.experienceTotal, 0x0077CDEFu);
}

// The shell's online-lobby question is true from the start of an online
// game to leaving it, never for a local network game; leaving through the
// shell with true ends the session, with false keeps the comm object, and
// an online game left for the lobby starts the next one at once.
TEST_F(WiredSession, ShellSeesTheOnlineGameAndLeavesIt) {
    struct Case {
        const char* what;
        u32 provider;
        bool tellOthers, started;
    } cases[] = {
        {"online, left to the lobby", kProviderOnline, false, true},
        {"online, left for good", kProviderOnline, true, true},
        {"local network", kProviderTcpIp, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comm = new FakeComm(c.provider);
        comm->host = true;
        comm->openResult = 0;
        comm->createdId = kMe;
        comm->Player(kMe, "Me");
        test::Renew(session);
        session.comm = comm;
        session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
        EXPECT_FALSE(gSession.network.online);
        ASSERT_EQ(StartNetworkGame(session, 0), 0);
        EXPECT_EQ(session.localId, kMe);
        EXPECT_EQ(gSession.network.online, c.started);
        ::gAppNetHooks.LeaveNetworkGame(c.tellOthers);
        const bool restarted = c.provider == kProviderOnline && !c.tellOthers;
        EXPECT_EQ(gSession.network.online, restarted);
        EXPECT_EQ(session.localId, restarted ? kMe : 0u);
        if (!c.tellOthers) {
            EXPECT_EQ(comm->opens, restarted ? 2 : 1);
        }
        EXPECT_EQ(session.facts.inProgress, !c.tellOthers);
        if (c.tellOthers) {
            EXPECT_EQ(session.comm, nullptr);  // deleted with the session
            comm = nullptr;
        } else {
            EXPECT_EQ(session.comm, comm);
            RemoveChatKeyHook();
            session.comm = nullptr;
            delete comm;
            comm = nullptr;
        }
    }
}

}  // namespace
}  // namespace net
