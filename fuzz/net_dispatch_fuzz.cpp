// The dispatcher: the first four bytes are the type, the fifth the sender
// (1 the host, 2 this player, 3 another), the rest the payload, handed over as
// the pump does (one zero byte beyond the payload).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/netsession.h"
#include "screens/lakeselect.h"
// The session tests' quiet game: nothing shown, no lake entered, no pause.
#include "../tests/net/scriptedgame.h"

namespace {
class QuietComm : public net::GSComm {
public:
    QuietComm() : GSComm(net::kProviderTcpIp) {
        for (u32 id = 1; id <= 3; ++id) {
            auto* p = new net::GSCommPlayer;
            p->id = id;
            p->SetName("p");
            AddPlayer(p);
        }
    }
    i32 Send(u32, u32, const void*, u32, bool) override { return 0; }
    i32 GetPlayerList(net::GSCommPlayer** first) override {
        if (first) *first = players_.First();
        return 0;
    }
    i32 RemovePlayer(u32) override { return 0; }
    i32 Close() override { return 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || size > 0x10000) return 0;
    auto* comm = new QuietComm;
    net::test::ScriptedGame& game = net::test::UseScriptedGame();
    game.answers.SleepMs = [](u32) {};
    game.answers.LakeLoaded = [] { return true; };
    // Each input's session starts afresh, its facts its own.
    NetworkFacts facts;
    net::NetSession session{game, facts};
    // A game start names a lake of the local list.
    lakeselect::TheLakeList().Clear();
    lakeselect::TheLakeList().Add("Pine", 0, "Pine Lake", 7);
    session.comm = comm;
    session.players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
    session.localId = 2;
    session.hostId = 1;
    session.gameRunning = true;
    session.facts.tournament = data[4] & 0x80;
    net::RefreshNetPlayerTable(session);
    u32 type;
    std::memcpy(&type, data, 4);
    const u32 from = 1 + data[4] % 3;
    std::vector<u8> payload(data + 5, data + size);
    const u32 n = static_cast<u32>(payload.size());
    payload.push_back(0);
    net::HandleNetMessage(session, type, from, payload.data(), n);
    // A lost session deletes the comm object itself.
    delete session.comm;
    return 0;
}
