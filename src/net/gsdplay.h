// The comm provider over the session layer of platform/dplay: TCP/IP on the
// local network and the loopback "modem" (IPX and serial are not available).
#pragma once

#include <memory>
#include <string>

#include "net/gscomm.h"
#include "platform/dplay/dplay.h"

namespace net {

// Game message types the provider makes of the session layer's system messages.
inline constexpr u32 kSysPlayerCreated = 0x5001;
inline constexpr u32 kSysPlayerDestroyed = 0x5002;
inline constexpr u32 kSysSessionLost = 0x5006;

// The program's INI file for the "TCP", "PhoneList", "Modem" and "DPlay"
// sections; empty: none is read or written.
extern std::string gNetIniFile;

// The network code's diagnostics: the game shows none of them.
void Trace(const char* format, ...);

class GSDPlay : public GSComm {
public:
    static GSComm* Create(u32 providerType, const char* sessionName, const u8* application);
    ~GSDPlay() override;

    i32 EnumProviders(u32 a, u32 b) override;
    i32 Reserved() override { return 0; }
    i32 Connect(u32* sessions, i32 size) override;
    i32 OpenSession(const char* directory, const char* file, const char* gameName, u32 maxPlayers) override;
    i32 JoinSession(u32 index) override;
    i32 GetPlayerList(GSCommPlayer** first) override;
    u32 CreatePlayer(const char* name, const char* info) override;
    i32 SetPlayerInfo(u32 id, const char* text) override;
    bool IsHost() override;
    i32 Send(u32 to, u32 type, const void* data, u32 size, bool guaranteed) override;
    i32 SendUserComplaint(const char*, const char*, u32) override { return -1; }
    i32 Receive(u32* type, u32* sender, void* buffer, u32* size, u32 flags) override;
    i32 PeekNextMessage(u32* size) override;
    i32 EnableJoining(bool on) override;
    i32 RemovePlayer(u32 id) override;
    i32 GetConnectionStatus() override;
    i32 Close() override;
    i32 SelectDialEntry(u32 index) override;
    i32 SetDialString(const char* text) override;
    i32 SavePhoneList() override;
    i32 EnumSessions(u32* sessions, i32 size) override;

    i32 DropNextMessage() override;
    // Services the sockets (the message pump's poll hook calls it).
    void Service(u32 waitMs = 0);
    dplay::Object& Layer() { return *object_; }
    // How long a session search waits for answers.
    u32 searchWaitMs = 300;

private:
    GSDPlay(u32 providerType, const u8* application);
    i32 InitializeConnection();
    void SessionSearch();

    u8 application_[16] = {};
    std::unique_ptr<dplay::Object> object_;
    std::string address_;
    std::string lastSessionName_;
    std::vector<dplay::SessionInfo> found_;  // by session number - 1
    std::vector<std::string> dialNumbers_;   // modem phone book, by session number - 1
    u8 connected_ = 0;
};

}  // namespace net
