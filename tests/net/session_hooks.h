// The network entries acting on the tests' own session.
#pragma once

#include "app/gamehooks.h"
#include "career/tournament.h"
#include "net/gslobnet_score.h"
#include "net/shell_answers.h"
#include "net/netsession.h"
#include "scriptedgame.h"

namespace net {

// Test doubles: the network game's entries of the tournament's and the
// shell's tables acting on the tests' session, for tests whose session is
// their own (the program's answers, wiring::WireCareerFromNet and
// WireAppFromNet, act on the program's).
inline void FillTestSessionNetHooks() {
    career::gTournamentHooks.SendHoleSignal = [](u32 netId, i32 hole) {
        SendTournamentSignal(test::session, netId, static_cast<u32>(hole));
    };
    career::gTournamentHooks.QueryLiveWell = [](u32 netId, career::LiveWellSummary* out) {
        return RemoteLiveWell(test::session, netId, out);
    };
    career::gTournamentHooks.UploadOwnScore = [] { UploadOwnScore(test::session); };
    career::gTournamentHooks.NetPlayers = [](career::NetPlayerRow* out, u32 max) {
        return TournamentNetPlayers(test::session, out, max);
    };
    career::gTournamentHooks.LocalNetId = [] { return test::session.localId; };
    career::gTournamentHooks.BroadcastStandings = [](const u32* words, u32 bytes) {
        BroadcastTournamentRecord(test::session, words, bytes);
    };
    gAppNetHooks.PumpNetworkGame = [] { PumpNetworkGame(test::session); };
    gAppNetHooks.LeaveNetworkGame = [](bool tellOthers) { LeaveNetworkGame(test::session, tellOthers); };
}

}  // namespace net
