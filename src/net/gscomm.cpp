// The comm object's base: its lists, its queue and the defaults of every
// operation.
#include "net/gscomm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "net/gsdplay.h"
#include "net/gslobnet.h"

namespace net {

// Holds the state that providers share: four lists that own their nodes, and default answers for
// operations a provider does not override. Messages enter at the tail through QueueMessage and
// leave at the head through TakeMessage, Receive or DropNextMessage; queueLock_ guards this queue
// and the changes made here to the player list, while sessions and providers are changed without
// it. CreateComm chooses the provider class, and the base constructor registers the object as the
// one instance until its destructor runs. A DbRequest carries a database answer under a lock of
// its own.
GSComm* GSComm::instance_ = nullptr;

GSCMMsg::GSCMMsg(i32 size_) : size(size_) {
    // Sizes below 1 leave data null but are kept in size, so readers of the queue must count a
    // negative size as zero bytes.
    if (size_ != 0 && size_ != -1 && size_ > 0) data = new (std::nothrow) u8[static_cast<u32>(size_)]();
}

GSCMMsg::~GSCMMsg() { delete[] data; }

namespace {
void CopyText(char* out, size_t width, const char* text) {
    // Clearing the whole field first guarantees the final zero, since strncpy stops at width - 1;
    // text must therefore not point into out. Null text gives an empty string.
    std::memset(out, 0, width);
    if (text) std::strncpy(out, text, width - 1);
}
}  // namespace

void GSCommPlayer::SetName(const char* text) { CopyText(name, sizeof name, text); }
void GSCommPlayer::SetInfo(const char* text) { CopyText(info, 53, text); }

GSComm::GSComm(u32 providerType) : providerType_(providerType) {
    if (!instance_) instance_ = this;
}

GSComm::~GSComm() {
    providers_.Free();
    if (instance_ == this) instance_ = nullptr;
    FreeSessionList();
    std::lock_guard<std::mutex> lock(queueLock_);
    messages_.Free();
    players_.Free();
}

void GSComm::FreeSessionList() {
    sessions_.Free();
    sessionCounter_ = 0;
}

void GSComm::FreePlayerList() {
    std::lock_guard<std::mutex> lock(queueLock_);
    players_.Free();
    localPlayer_ = 0;
}

void GSComm::FreeMessageQueue() {
    std::lock_guard<std::mutex> lock(queueLock_);
    messages_.Free();
}

void GSComm::QueueMessage(GSCMMsg* message) {
    std::lock_guard<std::mutex> lock(queueLock_);
    messages_.Append(message);
}

i32 GSComm::TakeMessage(GSCMMsg** out) {
    std::lock_guard<std::mutex> lock(queueLock_);
    // The caller owns the message afterwards and must delete it; *out stays untouched when the
    // queue is empty.
    return messages_.TakeFirst(out);
}

u32 GSComm::QueuedCount() {
    std::lock_guard<std::mutex> lock(queueLock_);
    return messages_.Count();
}

i32 GSComm::AddPlayer(GSCommPlayer* player) {
    std::lock_guard<std::mutex> lock(queueLock_);
    // On -1 the list has not taken the node, so it is still the caller's to delete.
    return players_.InsertSorted(player, [](const GSCommPlayer& p) { return p.id; });
}

GSCommPlayer* GSComm::FindPlayer(u32 id) const {
    for (GSCommPlayer* p = players_.First(); p; p = GSCMList<GSCommPlayer>::Next(p))
        if (p->id == id) return p;
    return nullptr;
}

i32 GSComm::AddSession(GSCMSession* session) {
    session->number = ++sessionCounter_;
    return sessions_.InsertSorted(session, [](const GSCMSession& s) { return s.number; });
}

i32 GSComm::AddProvider(GSCMProvider* provider) {
    return providers_.InsertSorted(provider, [](const GSCMProvider& p) { return p.type; });
}

i32 GSComm::EnumProviders(u32, u32) { return -1; }
i32 GSComm::Connect(u32*, i32) { return -1; }
i32 GSComm::OpenSession(const char*, const char*, const char*, u32) { return -1; }
i32 GSComm::JoinSession(u32) { return -1; }
i32 GSComm::GetPlayerList(GSCommPlayer**) { return -1; }
u32 GSComm::CreatePlayer(const char*, const char*) { return 0; }
i32 GSComm::SetPlayerInfo(u32, const char*) { return -1; }
i32 GSComm::GetGameOption(const char*, char*) { return -1; }
i32 GSComm::GetUserPublicInfo(void*) { return -1; }
i32 GSComm::Send(u32, u32, const void*, u32, bool) { return -1; }
i32 GSComm::SendUserComplaint(const char*, const char*, u32) { return -1; }

// The base keeps received messages in its own queue (payload, type and
// sender filled); a buffer too small leaves the message queued (-2).
i32 GSComm::Receive(u32* type, u32* sender, void* buffer, u32* size, u32) {
    if (!type || !sender || !size) return -1;
    std::lock_guard<std::mutex> lock(queueLock_);
    GSCMMsg* m = messages_.First();
    if (!m) return -1;
    const u32 need = m->size > 0 ? static_cast<u32>(m->size) : 0;
    // Tested before anything is written or unlinked, so the caller can retry with a larger buffer:
    // with 12 bytes waiting and *size 8, the answer is -2 and *size stays 8.
    if (*size < need || (need && !buffer)) return -2;
    *type = m->type;
    *sender = m->sender;
    if (need) std::memcpy(buffer, m->data, need);
    *size = need;
    messages_.Unlink(m);
    delete m;
    return 0;
}

i32 GSComm::PeekNextMessage(u32* size) {
    std::lock_guard<std::mutex> lock(queueLock_);
    GSCMMsg* m = messages_.First();
    if (!m) return -1;
    if (size) *size = m->size > 0 ? static_cast<u32>(m->size) : 0;
    return 0;
}

i32 GSComm::DropNextMessage() {
    GSCMMsg* m = nullptr;
    if (TakeMessage(&m) != 0) return -1;
    delete m;
    return 0;
}

i32 GSComm::EnableJoining(bool) { return -1; }
i32 GSComm::SetGameStateEnded(u32) { return -1; }
i32 GSComm::RemovePlayer(u32) { return -1; }
i32 GSComm::GetConnectionStatus() { return -1; }
i32 GSComm::Close() { return -1; }
i32 GSComm::SelectDialEntry(u32) { return -1; }
i32 GSComm::SetDialString(const char*) { return -1; }
i32 GSComm::SavePhoneList() { return -1; }

i32 GSComm::SetStatusCallback(StatusCallback callback) {
    if (callback) status_ = callback;
    return 1;
}

i32 GSComm::EnumSessions(u32*, i32) { return -1; }
i32 GSComm::TournamentDBExec(const char*, const void*, u32, void*, u32*) { return -1; }

std::shared_ptr<DbRequest> GSComm::StartTournamentDBExec(const char* procedure, const void* input, u32 inputSize,
                                                         u32 outputSize) {
    auto request = std::make_shared<DbRequest>();
    std::vector<u8> output(outputSize);
    u32 size = outputSize;
    const i32 r = TournamentDBExec(procedure, input, inputSize, output.data(), &size);
    // The call may report more than fits: with outputSize 64 and a reported 100, 64 bytes are
    // kept. The default TournamentDBExec leaves size alone, so its -1 comes with outputSize zero
    // bytes.
    output.resize(std::min(size, outputSize));
    request->Finish(r, std::move(output));
    return request;
}

bool DbRequest::Wait(u32 ms) {
    std::unique_lock<std::mutex> g(lock_);
    // The predicate is tested before waiting and after each wake-up, so an answer already in is
    // not missed and a stray wake-up is not taken for one.
    return finished_.wait_for(g, std::chrono::milliseconds(ms), [this] { return done_; });
}

void DbRequest::Finish(i32 result, std::vector<u8> output) {
    {
        std::lock_guard<std::mutex> g(lock_);
        result_ = result;
        output_ = std::move(output);
        // Set in the same locked block as the result, so once Wait has returned true, Result and
        // Output can be read without the lock.
        done_ = true;
    }
    finished_.notify_all();
}

GSComm* CreateComm(u32 providerType, const char* sessionName, const u8* application) {
    if (GSComm::instance_ || providerType < 1 || providerType > 128) return nullptr;
    switch (providerType) {
    case 1:
    case 2:
    case kProviderTcpIp:
    case kProviderIpx:
    case kProviderModem:
    case kProviderSerial:
        // Types 1 and 2 get this far but end as null, because GSDPlay lists only 8 and 32.
        return GSDPlay::Create(providerType, sessionName, application);
    case kProviderOnline: return GSLobnet::Create(providerType, sessionName, application);
    default:
        return nullptr;
    }
}

}  // namespace net
