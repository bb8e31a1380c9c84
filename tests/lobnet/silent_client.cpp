// A client library that connects at once as player 0 of a one-slot room
// ("Ann") and never answers the public-information request: the provider's
// wait for that record must end on its own.
#include <cstring>

#include "client/lobbyclient.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t InitializeDLL(const char*, uint32_t, uint32_t) { return 1; }
EXPORT void CloseDLL() {}
EXPORT int32_t CheckGameConnectStatus() { return 1; }
EXPORT int32_t GetMyPlayerNumber() { return 0; }
EXPORT int32_t GetNumberOfPlayers(char* text30) {
    std::strcpy(text30, "0");
    return 1;
}
EXPORT int32_t GetPlayerXName(char* name26, int32_t n) {
    if (n != 0) return 0;
    std::strcpy(name26, "Ann");
    return 1;
}
EXPORT int32_t GetNewPlayersIndex() { return -1; }
EXPORT void ActivateNewPlayerX(int32_t) {}
EXPORT int32_t SendTCPMessage(const void*, int32_t) { return 1; }
EXPORT int32_t SendTCPPointMessage(int32_t, const void*, int32_t) { return 1; }
EXPORT int32_t SendUDPMessage(int32_t, const void*, int32_t) { return 1; }
EXPORT int32_t CheckForAnyTCPMessage() { return 0; }
EXPORT int32_t PeekForTCPMessage(int32_t*) { return 0; }
EXPORT int32_t RecvTCPMessage(void*, int32_t*, int32_t*) { return 0; }
EXPORT int32_t SendUserComplaint(const char*, const char*) { return 1; }
EXPORT void GameClose() {}
EXPORT void SetGameState(int32_t, int32_t) {}
EXPORT void TellMeGameMessReceived(int32_t, LobbyGameMessageFn, int32_t, int32_t) {}
EXPORT void TellMeSpecialChatReceived(int32_t, LobbySpecialChatFn, int32_t, int32_t) {}
EXPORT void TellMePlayerLeftGame(int32_t, LobbyPlayerLeftFn, int32_t, int32_t) {}
EXPORT void TellMePlayerJoined(int32_t, LobbyPlayerJoinedFn, int32_t, int32_t) {}
EXPORT void TellMeUserPublicInfo(int32_t, LobbyPublicInfoFn, int32_t, int32_t, const char*) {}
EXPORT void TellMeChatMessReceived(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT void TellMeGameConnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT void TellMeUserDisconnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT int32_t WasGameRunning() { return 1; }
EXPORT int32_t GetGameOption(const char*, char*) { return 0; }
EXPORT int32_t CheckPlayersJoiningStatus() { return 0; }
EXPORT int32_t TournamentDBExec(void*, const char*, const void*, int32_t, void*, int32_t*) { return -1; }
