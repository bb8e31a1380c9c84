// The network session's answers to the layers below: the shell's and the
// tournament's questions about the network game.
#pragma once

#include "app/gamehooks.h"
#include "career/tournament.h"

namespace net {

namespace app_net_hooks {
void PumpNetworkGame();
void LeaveNetworkGame(bool tellOthers);
}  // namespace app_net_hooks
namespace tournament_hooks {
void SendHoleSignal(u32 netId, i32 hole);
void UploadOwnScore();
u32 LocalNetId();
void BroadcastStandings(const u32* words, u32 bytes);
}  // namespace tournament_hooks

struct NetSession;

// A remote player's live well asked for at the weigh-in (false, zeros, when
// no answer came); the entry acts on the program's session.
bool RemoteLiveWell(NetSession& s, u32 netId, career::LiveWellSummary* out);
bool RemoteLiveWell(u32 netId, career::LiveWellSummary* out);

// The session's players as the tournament's human anglers; the entry lists
// the program's session.
u32 TournamentNetPlayers(const NetSession& s, career::NetPlayerRow* out, u32 max);
u32 TournamentNetPlayers(career::NetPlayerRow* out, u32 max);

}  // namespace net
