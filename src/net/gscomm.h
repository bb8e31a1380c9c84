// The one interface through which the game talks to other players: the base
// class holds the sessions found, the players of the joined session and the
// queue of received messages, and answers -1 for every operation a provider
// does not support. CreateComm makes the single instance.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace net {

// A node of one of the comm object's lists: linked both ways, freed through
// its destructor.
struct GSCMNode {
    virtual ~GSCMNode() = default;
    GSCMNode* next = nullptr;
    GSCMNode* prev = nullptr;
};

struct GSCMMsg : GSCMNode {
    // A size of 0 or -1 leaves the message without data.
    explicit GSCMMsg(i32 size);
    ~GSCMMsg() override;
    GSCMMsg(const GSCMMsg&) = delete;
    GSCMMsg& operator=(const GSCMMsg&) = delete;
    u8* data = nullptr;
    i32 size = 0;
    u32 sender = 0;
    u32 type = 0;
};

struct GSCMSession : GSCMNode {
    u32 number = 0;  // sort key
    std::string name, password;
    u32 providerIndex = 0;  // the provider's own index of the session
};

struct GSCommPlayer : GSCMNode {
    u32 id = 0;  // sort key
    char name[26] = {};
    char info[54] = {};
    bool remote = false;
    bool seen = false;
    // The session's host as the provider knows it (a provider that does not
    // tell marks nobody).
    bool sessionHost = false;
    void SetName(const char* text);  // at most 25 characters
    void SetInfo(const char* text);  // at most 52 characters
};

struct GSCMProvider : GSCMNode {
    u32 type = 0;  // sort key
    std::string name, description;
};

// Provider types.
inline constexpr u32 kProviderTcpIp = 8;
inline constexpr u32 kProviderIpx = 16;
inline constexpr u32 kProviderModem = 32;
inline constexpr u32 kProviderSerial = 64;
inline constexpr u32 kProviderOnline = 128;
inline constexpr u32 kProviderOther = 0x40000000;

// A list of nodes of one kind. Sorted insertion refuses (-1) a key already
// listed; the queue form appends at the tail and takes from the head.
template <class T>
class GSCMList {
public:
    GSCMList() = default;
    GSCMList(const GSCMList&) = delete;
    GSCMList& operator=(const GSCMList&) = delete;
    ~GSCMList() { Free(); }
    T* First() const { return static_cast<T*>(head_); }
    static T* Next(const T* node) { return static_cast<T*>(node->next); }
    u32 Count() const { return count_; }
    // Inserts before the first node with a greater key; -1 for a key already listed.
    template <class Key>
    i32 InsertSorted(T* node, Key key) {
        GSCMNode* at = head_;
        while (at && key(*static_cast<T*>(at)) < key(*node)) at = at->next;
        if (at && key(*static_cast<T*>(at)) == key(*node)) return -1;
        if (!at) return Append(node);
        node->next = at;
        node->prev = at->prev;
        (at->prev ? at->prev->next : head_) = node;
        at->prev = node;
        ++count_;
        return 0;
    }
    i32 Append(T* node) {
        node->prev = tail_;
        node->next = nullptr;
        (tail_ ? tail_->next : head_) = node;
        tail_ = node;
        ++count_;
        return 0;
    }
    // Unlinks the first node into *out; -1 when empty.
    i32 TakeFirst(T** out) {
        if (!head_) return -1;
        T* n = static_cast<T*>(head_);
        Unlink(n);
        *out = n;
        return 0;
    }
    void Unlink(T* node) {
        (node->prev ? node->prev->next : head_) = node->next;
        (node->next ? node->next->prev : tail_) = node->prev;
        node->next = node->prev = nullptr;
        --count_;
    }
    void Free() {
        while (head_) {
            T* n = nullptr;
            TakeFirst(&n);
            delete n;
        }
    }

private:
    GSCMNode* head_ = nullptr;
    GSCMNode* tail_ = nullptr;
    u32 count_ = 0;
};

using StatusCallback = void (*)(const char* text);

// A database request of the online service under way (StartTournamentDBExec):
// its answer comes on the provider's thread; once it is in, Result and
// Output hold what TournamentDBExec gives (the output as long as the
// provider said).
class DbRequest {
public:
    // Whether the answer is in, waiting up to `ms` for it.
    bool Wait(u32 ms);
    // The answer (the provider's side).
    void Finish(i32 result, std::vector<u8> output);
    i32 Result() const { return result_; }
    const std::vector<u8>& Output() const { return output_; }

private:
    std::mutex lock_;
    std::condition_variable finished_;
    bool done_ = false;
    i32 result_ = -1;
    std::vector<u8> output_;
};

class GSComm {
public:
    virtual ~GSComm();
    GSComm(const GSComm&) = delete;
    GSComm& operator=(const GSComm&) = delete;

    virtual void FreeSessionList();
    virtual void FreePlayerList();
    virtual void FreeMessageQueue();
    virtual i32 EnumProviders(u32 a, u32 b);
    virtual i32 Reserved() { return -1; }
    virtual i32 Connect(u32* sessions, i32 size);
    virtual i32 OpenSession(const char* directory, const char* file, const char* gameName, u32 maxPlayers);
    virtual i32 JoinSession(u32 index);
    virtual i32 GetPlayerList(GSCommPlayer** first);
    virtual u32 CreatePlayer(const char* name, const char* info);
    virtual i32 SetPlayerInfo(u32 id, const char* text);
    virtual bool IsHost() { return false; }
    virtual i32 GetGameOption(const char* name, char* out);
    virtual i32 GetUserPublicInfo(void* out);
    virtual i32 Send(u32 to, u32 type, const void* data, u32 size, bool guaranteed);
    virtual i32 SendUserComplaint(const char* player, const char* text, u32 size);
    virtual i32 Receive(u32* type, u32* sender, void* buffer, u32* size, u32 flags);
    virtual i32 PeekNextMessage(u32* size);
    virtual i32 EnableJoining(bool on);
    virtual i32 SetGameStateEnded(u32 word);
    virtual i32 RemovePlayer(u32 id);
    virtual i32 GetConnectionStatus();
    virtual i32 Close();
    virtual i32 SelectDialEntry(u32 index);
    virtual i32 SetDialString(const char* text);
    virtual i32 SavePhoneList();
    virtual i32 SetStatusCallback(StatusCallback callback);
    virtual i32 EnumSessions(u32* sessions, i32 size);
    virtual i32 TournamentDBExec(const char* procedure, const void* input, u32 inputSize, void* output,
                                 u32* outputSize);
    // The same request, its answer awaited by the caller (outputSize bytes
    // at most). Here it is answered at once; a provider whose requests wait
    // for a service runs them on a thread of its own, and a request under
    // way when the object is closed or deleted ends then (as failed).
    virtual std::shared_ptr<DbRequest> StartTournamentDBExec(const char* procedure, const void* input, u32 inputSize,
                                                             u32 outputSize);
    // Throws away the next waiting message whatever its size; -1 when none.
    virtual i32 DropNextMessage();

    // Queue operations (under the queue lock); TakeMessage answers -1 when empty.
    void QueueMessage(GSCMMsg* message);
    i32 TakeMessage(GSCMMsg** out);
    i32 AddPlayer(GSCommPlayer* player);  // -1 when the id is listed
    GSCommPlayer* FindPlayer(u32 id) const;
    i32 AddSession(GSCMSession* session);  // numbers it; -1 when listed
    i32 AddProvider(GSCMProvider* provider);

    u32 ProviderType() const { return providerType_; }
    u32 LocalPlayer() const { return localPlayer_; }
    const GSCMList<GSCMSession>& Sessions() const { return sessions_; }
    const GSCMList<GSCommPlayer>& Players() const { return players_; }
    const GSCMList<GSCMProvider>& Providers() const { return providers_; }
    u32 QueuedCount();
    StatusCallback Status() const { return status_; }

    static GSComm* Instance() { return instance_; }

protected:
    explicit GSComm(u32 providerType);
    void ShowStatus(const char* text) {
        if (status_) status_(text);
    }

    GSCMList<GSCMSession> sessions_;
    GSCMList<GSCommPlayer> players_;
    GSCMList<GSCMMsg> messages_;
    GSCMList<GSCMProvider> providers_;
    u32 sessionCounter_ = 0;
    u32 providerType_ = 0;
    std::mutex queueLock_;
    u32 localPlayer_ = 0;
    StatusCallback status_ = nullptr;

private:
    static GSComm* instance_;
    friend GSComm* CreateComm(u32, const char*, const u8*);
};

// The factory: null when an object exists or the type is not supported
// (1, 2, 8, 16, 32, 64 go to the DirectPlay provider, which takes 8, 16, 32
// and 64; the online service, 128, is not built). `application` is 16 bytes.
GSComm* CreateComm(u32 providerType, const char* sessionName, const u8* application);

}  // namespace net
