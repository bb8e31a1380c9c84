// The net layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "career/careerscreen_flow.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/fishinghooks_install.h"
#include "net/gslobnet_score.h"
#include "net/mpscreens.h"
#include "net/mpscreens_install.h"
#include "net/nethooks_install.h"
#include "net/screenwiring_install.h"
#include "net/timednotice_install.h"
#include "screens/lakeselect_screen.h"
#include "world/lake.h"
#include "scriptedgame.h"

namespace net {

// Assigns net functions to entries of the global hook tables, so that game code calling through a
// table reaches the net layer. Each fill function sets only its own entries, and a table can be
// split between them: ShowNotice of gTournamentHooks is set here, six others in FillRealNetHooks.
// The FillReal groups share no entry, so they can be called in any order, and none of them saves
// what it overwrites.
inline void FillRealTimedNotices() {
    fishing::gRodHooks.ShowTimedText = net::rod_hooks::ShowTimedText;
    fishing::gCasterHooks.ShowTimedText = net::caster_hooks::ShowTimedText;
    fishing::gBoatHooks.ShowTimedText = net::boat_hooks::ShowTimedText;
    career::gTournamentHooks.ShowNotice = net::tournament_hooks::ShowNotice;
}

}  // namespace net

namespace net {

// Sets five entries of gAppNetHooks and leaves its session entries, such as PumpNetworkGame, to
// FillRealNetHooks. A test that needs both halves calls both.
inline void FillRealMultiplayerScreens() {
    career::gSaveScreenHooks.NamePlayer = net::save_screen_hooks::NamePlayer;
    gAppNetHooks.OpenMultiPlayerScreen = net::OpenMultiPlayerScreen;
    gAppNetHooks.OpenChat = OpenChat;
    gAppNetHooks.ChatUpdateHover = net::app_net_hooks::ChatUpdateHover;
    gAppNetHooks.NetworkScreenApplyChoice = net::NetworkScreenApplyChoice;
    gAppNetHooks.UpdateMessagesWindow = net::app_net_hooks::UpdateMessagesWindow;
    // The GameMode entry of this same table is set by FillRealScreenWiring.
    gCareerHooks.OpenPlayerInfoScreen = net::app_career_hooks::OpenPlayerInfoScreen;
}

}  // namespace net

namespace net {

// Writes the same twelve entries as FillTestSessionNetHooks, so whichever of the two runs last
// decides which session answers.
inline void FillRealNetHooks() {
    career::gTournamentHooks.SendHoleSignal = net::tournament_hooks::SendHoleSignal;
    // RemoteLiveWell also has a form that takes the session first, which the test entries use; the
    // one without it fits this hook.
    career::gTournamentHooks.QueryLiveWell = net::RemoteLiveWell;
    career::gTournamentHooks.UploadOwnScore = net::tournament_hooks::UploadOwnScore;
    career::gTournamentHooks.NetPlayers = net::TournamentNetPlayers;
    career::gTournamentHooks.LocalNetId = net::tournament_hooks::LocalNetId;
    career::gTournamentHooks.BroadcastStandings = net::tournament_hooks::BroadcastStandings;
    gAppNetHooks.NetworkGameInProgress = net::app_net_hooks::NetworkGameInProgress;
    gAppNetHooks.IsGameHost = net::app_net_hooks::IsGameHost;
    gAppNetHooks.PumpNetworkGame = net::app_net_hooks::PumpNetworkGame;
    gAppNetHooks.LeaveNetworkGame = net::app_net_hooks::LeaveNetworkGame;
    gAppNetHooks.NetworkGameStarted = net::app_net_hooks::NetworkGameStarted;
    gAppNetHooks.SendPlayerProfile = net::app_net_hooks::SendPlayerProfile;
}

// The same entries acting on the tests' session, for tests whose session
// is their own (the program's entries act on the program's).
inline void FillTestSessionNetHooks() {
    // These lambdas capture nothing and name test::session directly, so the table can be filled
    // before the session is opened, as RunGame does.
    career::gTournamentHooks.SendHoleSignal = [](u32 netId, i32 hole) {
        // The hook's hole is signed and the signal's value is not: -1 goes out as 0xFFFFFFFF.
        SendTournamentSignal(test::session, netId, static_cast<u32>(hole));
    };
    career::gTournamentHooks.QueryLiveWell = [](u32 netId, career::LiveWellSummary* out) {
        return RemoteLiveWell(test::session, netId, out);
    };
    career::gTournamentHooks.UploadOwnScore = [] { UploadOwnScore(test::session); };
    career::gTournamentHooks.NetPlayers = [](career::NetPlayerRow* out, u32 max) {
        return TournamentNetPlayers(test::session, out, max);
    };
    // Read at the time of the call, so an id the session gets after the table is filled is the one
    // returned.
    career::gTournamentHooks.LocalNetId = [] { return test::session.localId; };
    career::gTournamentHooks.BroadcastStandings = [](const u32* words, u32 bytes) {
        BroadcastTournamentRecord(test::session, words, bytes);
    };
    gAppNetHooks.NetworkGameInProgress = [] { return test::session.networkGame; };
    gAppNetHooks.IsGameHost = [] { return IsGameHost(test::session); };
    gAppNetHooks.PumpNetworkGame = [] { PumpNetworkGame(test::session); };
    gAppNetHooks.LeaveNetworkGame = [](bool tellOthers) { LeaveNetworkGame(test::session, tellOthers); };
    // Reads onlineSession, a different flag from the networkGame that NetworkGameInProgress
    // returns, so the two answers can differ.
    gAppNetHooks.NetworkGameStarted = [] { return test::session.onlineSession; };
    gAppNetHooks.SendPlayerProfile = [] { SendPlayerProfile(test::session, 0); };
}

}  // namespace net

namespace net {

inline void FillRealFishingNetHooks() {
    fishing::gFightHooks.NetworkTournamentRunning = net::fight_hooks::NetworkTournamentRunning;
    // The fight and fish tables each have a SendChatText entry; both lead to the same function,
    // and setting one does not set the other.
    fishing::gFightHooks.SendChatText = net::SendToPlayers;
    fishing::gFishHooks.SendChatText = net::SendToPlayers;
    fishing::gFishingLoopHooks.CloseFishingScreens = net::fishing_loop_hooks::CloseFishingScreens;
    world::gLakeHooks.NetworkFreeFishing = net::lake_hooks::NetworkFreeFishing;
}

}  // namespace net

namespace net {

inline void FillRealScreenWiring() {
    // The career and lake screens each have a MarkPlayerReady entry of their own, so both tables
    // are filled.
    career::gCareerScreenHooks.MarkPlayerReady = net::career_screen_hooks::MarkPlayerReady;
    gCareerHooks.GameMode = net::app_career_hooks::GameMode;
    gLakeScreenHooks.MarkPlayerReady = net::lake_screen_hooks::MarkPlayerReady;
    gLakeScreenHooks.BroadcastLakeConditions = net::lake_screen_hooks::BroadcastLakeConditions;
}

}  // namespace net
