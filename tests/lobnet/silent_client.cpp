// A client library that connects at once as player 0 of a one-slot room
// ("Ann") and never answers the public-information request: the provider's
// wait for that record must end on its own. Built with LATE_ANSWER it
// answers on the third status poll after the request (a record of its own:
// "Ann" of "Far Lake, MN"), so that only a provider that keeps polling for
// it takes it.
#include <cstring>

#include "client/lobbyclient.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
LobbyPublicInfoFn gAnswer = nullptr;  // the request waiting for its record
int gPolls = 0;                       // status polls since the request
}  // namespace

EXPORT int32_t InitializeDLL(const char*, uint32_t, uint32_t) { return 1; }
EXPORT void CloseDLL() {}
EXPORT int32_t CheckGameConnectStatus() {
#ifdef LATE_ANSWER
    if (gAnswer && ++gPolls == 3) {
        uint8_t record[117] = {};
        std::strcpy(reinterpret_cast<char*>(record), "Ann");
        std::strcpy(reinterpret_cast<char*>(record + 26), "Far Lake");
        std::strcpy(reinterpret_cast<char*>(record + 76), "MN");
        const LobbyPublicInfoFn answer = gAnswer;
        gAnswer = nullptr;
        answer(record);
    }
#endif
    return 1;
}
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
EXPORT void TellMeUserPublicInfo(int32_t, LobbyPublicInfoFn fn, int32_t, int32_t, const char*) {
    gAnswer = fn;
    gPolls = 0;
}
EXPORT void TellMeChatMessReceived(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT void TellMeGameConnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT void TellMeUserDisconnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}
EXPORT int32_t WasGameRunning() { return 1; }
EXPORT int32_t GetGameOption(const char*, char*) { return 0; }
EXPORT int32_t CheckPlayersJoiningStatus() { return 0; }
EXPORT int32_t TournamentDBExec(void*, const char*, const void*, int32_t, void*, int32_t*) { return -1; }
