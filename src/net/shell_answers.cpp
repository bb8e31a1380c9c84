#include "net/shell_answers.h"

#include "app/gamehooks.h"
#include "career/tournament.h"
#include "career/weighin.h"
#include "net/gslobnet_score.h"
#include "net/netsession.h"
#include "screens/lakeselect_screen.h"

namespace net {

// The filled rows of the player table as the tournament's human anglers:
// the name and the information text as the home town.
u32 TournamentNetPlayers(const NetSession& s, career::NetPlayerRow* out, u32 max) {
    if (!s.players) return 0;
    u32 n = 0;
    for (const NetPlayerEntry& e : *s.players) {
        if (e.id == 0 || n >= max) break;
        out[n++] = career::NetPlayerRow{e.name, HomeTownText(e.info), e.id};
    }
    return n;
}

u32 TournamentNetPlayers(career::NetPlayerRow* out, u32 max) { return TournamentNetPlayers(gNet, out, max); }

// A remote player's live well, asked for at the weigh-in.
bool RemoteLiveWell(NetSession& s, u32 netId, career::LiveWellSummary* out) {
    LiveWellReplyMsg m;
    const bool answered = QueryPlayerLiveWell(s, netId, &m);
    *out = career::LiveWellSummary{m.values[0], m.values[1], m.values[2], m.values[3], m.values[4]};
    return answered;
}

bool RemoteLiveWell(u32 netId, career::LiveWellSummary* out) { return RemoteLiveWell(gNet, netId, out); }

namespace app_net_hooks {

// What the tournament and the shell ask of the network game: its step, the
// leave, its players and the standings out.
void PumpNetworkGame() { ::net::PumpNetworkGame(gNet); }

void LeaveNetworkGame(bool tellOthers) { ::net::LeaveNetworkGame(gNet, tellOthers); }

}  // namespace app_net_hooks

namespace tournament_hooks {

void SendHoleSignal(u32 netId, i32 hole) {
    SendTournamentSignal(gNet, netId, static_cast<u32>(hole));
}

void UploadOwnScore() { ::net::UploadOwnScore(gNet); }

u32 LocalNetId() { return gNet.localId; }

void BroadcastStandings(const u32* words, u32 bytes) {
    BroadcastTournamentRecord(gNet, words, bytes);
}

}  // namespace tournament_hooks

}  // namespace net
