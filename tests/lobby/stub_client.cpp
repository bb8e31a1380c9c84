// A client library that does nothing, built twice: without an optional entry
// point (GetGameOption) and without a required one (SendTCPMessage).
#define STUB(name) extern "C" __attribute__((visibility("default"))) void name() {}
STUB(InitializeDLL) STUB(CloseDLL) STUB(CheckGameConnectStatus) STUB(GetMyPlayerNumber) STUB(GetNumberOfPlayers)
STUB(GetPlayerXName) STUB(GetNewPlayersIndex) STUB(ActivateNewPlayerX) STUB(SendTCPPointMessage)
STUB(SendUDPMessage) STUB(CheckForAnyTCPMessage) STUB(PeekForTCPMessage) STUB(RecvTCPMessage)
STUB(SendUserComplaint) STUB(GameClose) STUB(SetGameState) STUB(TellMeGameMessReceived)
STUB(TellMeSpecialChatReceived) STUB(TellMePlayerLeftGame) STUB(TellMePlayerJoined) STUB(TellMeUserPublicInfo)
STUB(TellMeChatMessReceived) STUB(TellMeGameConnected) STUB(TellMeUserDisconnected) STUB(WasGameRunning)
STUB(CheckPlayersJoiningStatus) STUB(TournamentDBExec)
#ifndef STUB_MISSING_optional
STUB(GetGameOption)
#endif
#ifndef STUB_MISSING_required
STUB(SendTCPMessage)
#endif
