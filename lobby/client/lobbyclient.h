// The 29 entry points of the online-service client library "palmekNW.dll",
// with C linkage. The game loads the library by name and looks each one up.
// Callbacks never run on the library's network thread: received events wait
// in a bounded queue and are handed out, on the caller's thread, from
// CheckGameConnectStatus and CheckForAnyTCPMessage (the game's pump polls the
// first every pass).
#pragma once

#include <cstdint>

extern "C" {

using LobbyGameMessageFn = void (*)(const void* message, int32_t playerNumber, int32_t size);
// sender record: name (26 bytes), u32 at 28 (the service's value), u32 chat kind at 32
using LobbySpecialChatFn = void (*)(const char* text, const void* senderRecord);
using LobbyPlayerLeftFn = void (*)(int32_t playerNumber);
using LobbyPlayerJoinedFn = void (*)();
using LobbyPublicInfoFn = void (*)(const void* info117);
using LobbyPlainFn = void (*)();

// Start text "host:port;room=NUMBER;user=NAME" (an empty text takes it from
// the environment variable KV_LOBBY_START); a token, when the service wants
// one, comes from KV_LOBBY_TOKEN only. Returns 1 when the connection was
// started (the room and the name are the service's to judge), 0 without a
// host and port.
int32_t InitializeDLL(const char* startText, uint32_t startWord1, uint32_t startWord2);
void CloseDLL();
// 0 while connecting, 1 when in a room, negative once the connection failed or
// was lost: one of the statuses below.
int32_t CheckGameConnectStatus();
int32_t GetMyPlayerNumber();
// The slot count; the text (30 bytes) gets the highest occupied number.
int32_t GetNumberOfPlayers(char* text30);
// Copies the name (26 bytes with its zero) of an occupied slot; 0 when free.
int32_t GetPlayerXName(char* name26, int32_t playerNumber);
int32_t GetNewPlayersIndex();
void ActivateNewPlayerX(int32_t playerNumber);
// 1 when queued for sending, 0 when not connected or the size is out of range.
int32_t SendTCPMessage(const void* message, int32_t size);
int32_t SendTCPPointMessage(int32_t playerNumber, const void* message, int32_t size);
int32_t SendUDPMessage(int32_t playerNumber, const void* message, int32_t size);
int32_t CheckForAnyTCPMessage();
int32_t PeekForTCPMessage(int32_t* size);
int32_t RecvTCPMessage(void* buffer, int32_t* size, int32_t* playerNumber);
int32_t SendUserComplaint(const char* playerName, const char* text);
void GameClose();
void SetGameState(int32_t state, int32_t value);
void TellMeGameMessReceived(int32_t on, LobbyGameMessageFn fn, int32_t, int32_t);
void TellMeSpecialChatReceived(int32_t on, LobbySpecialChatFn fn, int32_t, int32_t);
void TellMePlayerLeftGame(int32_t on, LobbyPlayerLeftFn fn, int32_t, int32_t);
void TellMePlayerJoined(int32_t on, LobbyPlayerJoinedFn fn, int32_t, int32_t);
void TellMeUserPublicInfo(int32_t on, LobbyPublicInfoFn fn, int32_t, int32_t, const char* localName);
void TellMeChatMessReceived(int32_t on, LobbyPlainFn fn, int32_t, int32_t);
void TellMeGameConnected(int32_t on, LobbyPlainFn fn, int32_t, int32_t);
void TellMeUserDisconnected(int32_t on, LobbyPlainFn fn, int32_t, int32_t);
int32_t WasGameRunning();
// Copies the option's value (at most 255 characters and a zero); 1 when it exists.
int32_t GetGameOption(const char* name, char* out256);
int32_t CheckPlayersJoiningStatus();
// Runs a procedure of the score database; 0 and the output filled on success,
// negative on failure (-1 not connected, -2 a call it cannot take, -7 no
// answer within 10 s, else the service's refusal). The call waits for the
// answer on the caller's thread; calls may wait side by side on threads of
// their own (16 at once; the next is not taken).
int32_t TournamentDBExec(void* scratch16, const char* procedure, const void* input, int32_t inputSize, void* output,
                         int32_t* outputSize);

}  // extern "C"

namespace lobby {
// Negative statuses: the connection was lost, could not be made, or the
// service turned the hello away (for the reason each names).
enum ConnectStatus : int32_t {
    kStatusLost = -1,
    kStatusUnreachable = -2,    // no connection, or no answer in time
    kStatusTurnedAway = -3,     // for a reason not below
    kStatusBadRoom = -4,        // the room is not a number of 1..999,999,999
    kStatusBadName = -5,        // the user name is empty, too long or holds control characters
    kStatusNotAllowed = -6,     // the service wants a token the hello did not carry
    kStatusRoomClosed = -7,     // the room's game has started
    kStatusRoomFull = -8,
    kStatusAddressFull = -9,    // too many connections from this address
    kStatusServiceFull = -10,
};
// TournamentDBExec's failures: not connected (or the connection was lost
// while it waited), and no answer within its time-out.
inline constexpr int32_t kDbNotConnected = -1;
inline constexpr int32_t kDbNoAnswer = -7;
// The names above, in one list (the loader and the tests use it).
inline constexpr const char* kEntryPoints[29] = {
    "InitializeDLL", "CloseDLL", "CheckGameConnectStatus", "GetMyPlayerNumber", "GetNumberOfPlayers",
    "GetPlayerXName", "GetNewPlayersIndex", "ActivateNewPlayerX", "SendTCPMessage", "SendTCPPointMessage",
    "SendUDPMessage", "CheckForAnyTCPMessage", "PeekForTCPMessage", "RecvTCPMessage", "SendUserComplaint",
    "GameClose", "SetGameState", "TellMeGameMessReceived", "TellMeSpecialChatReceived", "TellMePlayerLeftGame",
    "TellMePlayerJoined", "TellMeUserPublicInfo", "TellMeChatMessReceived", "TellMeGameConnected",
    "TellMeUserDisconnected", "WasGameRunning", "GetGameOption", "CheckPlayersJoiningStatus", "TournamentDBExec"};
// Looked up, but the game runs without them.
inline constexpr const char* kOptionalEntryPoints[3] = {"GetGameOption", "CheckPlayersJoiningStatus",
                                                        "WasGameRunning"};
}  // namespace lobby
