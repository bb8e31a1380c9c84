// The comm provider for games arranged through the online lobby: every
// operation goes through the 29 entry points of the lobby client library,
// loaded by name. The library hands its events to the callbacks below from
// CheckGameConnectStatus, which the message pump's poll hook calls, so they
// run on the window thread.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loader/lobbyloader.h"
#include "net/gscomm.h"
#include "platform/basetypes.h"

namespace net {

// Game message type of a player-information record (never handed to the game).
inline constexpr u32 kPlayerInfoRecord = 0x484A;
inline constexpr u32 kPlayerInfoRecordSize = 86;
inline constexpr u32 kPublicInfoSize = 117;
// Service chat: kind 0, 1, 2 (any other kind is taken as 1).
inline constexpr u32 kChatKind0 = 0x5008;
inline constexpr u32 kChatKind1 = 0x5009;
inline constexpr u32 kChatKind2 = 0x500A;

// `text` without CR, LF, '[' and '=' (a value safe to write to the INI file).
std::string IniSafeText(const char* text);

// The online lobby's start text ("host:port;room=N;user=NAME") the game is
// given: "Start" of the section "Lobby" of the network INI file, else the
// environment's KV_LOBBY_START; empty when neither is set.
std::string LobbyStartText();
// The entry of the online lobby's message group that tells why joining it
// failed with `result` (ConnectNetworkGame's): each refusal the client
// library names has its own, from entry 2 on; anything else is entry 1 (the
// lobby could not be reached).
u32 LobbyFailureEntry(i32 result);
// Makes the client library loadable: when it is not, the one built beside
// the program ("palmekNW.dll" in the program's folder) is registered. True
// when the library loads.
bool FindLobbyClientLibrary();

class GSLobnet : public GSComm {
public:
    // Null unless the type is 128 and the client library loads with every
    // required entry point (it is freed again until the session opens).
    static GSComm* Create(u32 providerType, const char* sessionName, const u8* application);
    ~GSLobnet() override;

    i32 OpenSession(const char* directory, const char* file, const char* gameName, u32 maxPlayers) override;
    i32 GetPlayerList(GSCommPlayer** first) override;
    u32 CreatePlayer(const char* name, const char* info) override;
    // Sets the local player's information and tells every player.
    i32 SetPlayerInfo(u32 id, const char* text) override;
    bool IsHost() override;
    i32 GetGameOption(const char* name, char* out) override;
    i32 GetUserPublicInfo(void* out) override;
    i32 Send(u32 to, u32 type, const void* data, u32 size, bool guaranteed) override;
    i32 SendUserComplaint(const char* player, const char* text, u32 size) override;
    i32 Receive(u32* type, u32* sender, void* buffer, u32* size, u32 flags) override;
    i32 PeekNextMessage(u32* size) override;
    i32 EnableJoining(bool on) override;
    i32 SetGameStateEnded(u32 word) override;
    i32 RemovePlayer(u32 id) override;
    i32 GetConnectionStatus() override;
    i32 Close() override;
    i32 TournamentDBExec(const char* procedure, const void* input, u32 inputSize, void* output,
                         u32* outputSize) override;
    // The library's call waits for the service's answer on a thread of its
    // own; closing the session ends the wait (the library fails it) and
    // takes the thread back.
    std::shared_ptr<DbRequest> StartTournamentDBExec(const char* procedure, const void* input, u32 inputSize,
                                                     u32 outputSize) override;

    // An object without a library that takes the library's callbacks as a
    // started session does (for the callback tests and the fuzz target); the
    // caller deletes it.
    static GSLobnet* CreateWithoutLibrary(const char* sessionName);
    // A player as the library would list it (for the same tests).
    void AddListedPlayer(u32 id, const char* name);

    bool Loaded() const { return loaded_; }
    bool Started() const { return started_; }
    const std::string& SessionName() const { return sessionName_; }
    // The start text handed to InitializeDLL; empty: the library takes it
    // from its environment. Set before OpenSession.
    void SetStartText(const char* text);

    // How long OpenSession waits for the connection (then it fails with -2)
    // and GetUserPublicInfo for the record (then the local name and home are
    // used).
    u32 connectWaitMs = 60000;
    u32 publicInfoWaitMs = 10000;

    // The library's callbacks (public for the library's function pointers).
    static void OnGameMessage(const void* message, i32 playerNumber, i32 size);
    static void OnSpecialChat(const char* text, const void* senderRecord);
    static void OnPlayerLeft(i32 playerNumber);
    static void OnPlayerJoined();
    static void OnPublicInfo(const void* info);

private:
    explicit GSLobnet(const char* sessionName);
    bool Load();
    void Free();
    void QueueSystem(u32 type, u32 sender);
    // Takes back the threads of the database requests: those whose answer
    // is in, or (`all`) every one, waiting for it to end.
    void JoinDbThreads(bool all);
    template <typename F>
    F Proc(int index) const;

    lobby::ClientLibrary lib_;
    bool loaded_ = false;
    bool started_ = false;
    char startText_[256] = {};
    u32 startWord1_ = 0, startWord2_ = 0;
    std::string sessionName_;
    i32 localNumber_ = -1;
    bool publicInfoReady_ = false;
    u8 publicInfo_[kPublicInfoSize] = {};
    // The threads of the database requests under way (or just ended).
    struct DbThread {
        std::thread thread;
        std::shared_ptr<DbRequest> request;
    };
    std::vector<DbThread> dbThreads_;
};

}  // namespace net
