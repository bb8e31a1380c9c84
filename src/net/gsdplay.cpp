// The DirectPlay-like provider: the comm interface over platform/dplay.
#include "net/gsdplay.h"

#include <cstring>

#include "net/gslobnet.h"
#include "platform/win/profile.h"
#include "platform/win/user_layer.h"

namespace net {

// Carries sessions, players and messages over a dplay::Object, which is replaced by a fresh one
// when a search or a dial must start clean. SessionSearch keeps each result twice, as a list node
// and in found_, tied by providerIndex; Connect or, for the modem, EnumSessions has to fill the
// list before JoinSession picks from it by position. Send needs a player from CreatePlayer and
// puts a four-byte type before the data, which Receive strips again. Incoming messages wait in the
// layer's own queue, not the base's, and its event must stay set while some remain.
std::string gNetIniFile;

namespace {

void PollComm() {
    if (auto* d = dynamic_cast<GSDPlay*>(GSComm::Instance())) d->Service(0);
}

// Low byte first, the order Send writes: 01 50 00 00 gives 0x5001. The caller must have checked
// that four bytes are there.
u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// The first key of a section, or "" (null file: none).
std::vector<std::string> SectionKeys(const char* section) {
    std::vector<std::string> keys;
    if (gNetIniFile.empty()) return keys;
    char buf[4096] = {};
    win::GetPrivateProfileStringA(section, nullptr, "", buf, sizeof buf, gNetIniFile.c_str());
    // A null key name makes the call list the section's key names, each ended by a zero and the
    // last followed by one more, so the loop stops at an empty name.
    for (const char* k = buf; *k; k += std::strlen(k) + 1) keys.emplace_back(k);
    return keys;
}
}  // namespace

void Trace(const char*, ...) {}

GSDPlay::GSDPlay(u32 providerType, const u8* application) : GSComm(providerType) {
    if (application) std::memcpy(application_, application, 16);
    object_ = std::make_unique<dplay::Object>(
        dplay::LoadConfig(gNetIniFile.empty() ? nullptr : gNetIniFile.c_str()));
}

GSComm* GSDPlay::Create(u32 providerType, const char*, const u8* application) {
    if (GSComm::Instance()) return nullptr;
    auto* d = new GSDPlay(providerType, application);
    d->EnumProviders(0, 0);
    // Only the providers listed are offered: TCP/IP and the loopback modem.
    bool listed = false;
    for (GSCMProvider* p = d->providers_.First(); p; p = GSCMList<GSCMProvider>::Next(p))
        listed = listed || p->type == providerType;
    // The base constructor has already registered the object, so a refused one must be deleted to
    // free the instance for another try. Type 16, for example, is built, not found in the list and
    // answered with null.
    if (!listed) {
        Trace("GSDPlay - provider %u not available", providerType);
        delete d;
        return nullptr;
    }
    win::layer::SetPollHook(&PollComm);
    return d;
}

GSDPlay::~GSDPlay() {
    Close();
    win::layer::SetPollHook(nullptr);
}

i32 GSDPlay::EnumProviders(u32, u32) {
    if (providers_.Count()) return 0;
    auto* tcp = new GSCMProvider;
    tcp->type = kProviderTcpIp;
    tcp->name = "Internet TCP/IP Connection";
    tcp->description = "TCP/IP";
    AddProvider(tcp);
    auto* modem = new GSCMProvider;
    modem->type = kProviderModem;
    modem->name = "Modem Connection";
    modem->description = "Loopback modem";
    AddProvider(modem);
    return 0;
}

i32 GSDPlay::InitializeConnection() {
    if (object_->Initialized()) return 0;
    std::string address = address_;
    // Anything from the first comma on is cut, so "host,rest" becomes "host"; without a comma the
    // whole text is used.
    if (providerType_ == kProviderTcpIp) address = address.substr(0, address.find(','));
    const i32 r = object_->InitializeConnection(static_cast<dplay::Provider>(providerType_), address);
    if (r != 0) Trace("GSDPlay - InitializeConnection returned %d", r);
    return r;
}

void GSDPlay::SessionSearch() {
    if (InitializeConnection() != 0) {
        ShowStatus("Connection failed");
        return;
    }
    std::vector<dplay::SessionInfo> found;
    const i32 r = object_->EnumSessions(application_, searchWaitMs, &found);
    ShowStatus(r == 0 ? "Searching for sessions..." : r == dplay::kErrNoConnection ? "Connection failed"
                                                                                   : "Error making connection");
    for (dplay::SessionInfo& s : found) {
        auto* node = new GSCMSession;
        node->name = s.name;
        if (AddSession(node) != 0) {
            delete node;
            continue;
        }
        if (node->name.empty()) node->name = "Multiplayer Game #" + std::to_string(node->number);
        // Taken before the push, so session number 1 gets index 0. A refused node skips both
        // lines, which keeps the indexes in step with found_.
        node->providerIndex = static_cast<u32>(found_.size());
        found_.push_back(s);
    }
}

i32 GSDPlay::Connect(u32* sessions, i32 size) {
    FreeSessionList();
    found_.clear();
    if (providerType_ == kProviderTcpIp && address_.empty()) {
        const std::vector<std::string> keys = SectionKeys("TCP");
        // SavePhoneList stores addresses as key names, so the first key serves as the remembered
        // address if it starts with a digit.
        if (!keys.empty() && keys[0][0] >= '0' && keys[0][0] <= '9') address_ = keys[0];
    }
    // InitializeConnection does nothing on an object already initialized, so only a new one takes
    // up a changed address_.
    object_ = std::make_unique<dplay::Object>(
        dplay::LoadConfig(gNetIniFile.empty() ? nullptr : gNetIniFile.c_str()));
    SessionSearch();
    i32 n = 0;
    for (GSCMSession* s = sessions_.First(); s && n < size; s = GSCMList<GSCMSession>::Next(s))
        if (sessions) sessions[n++] = s->number;
    return 0;
}

i32 GSDPlay::OpenSession(const char*, const char*, const char* gameName, u32 maxPlayers) {
    if (InitializeConnection() != 0) return -1;
    if (providerType_ == kProviderModem) ShowStatus("Waiting For Call...");
    lastSessionName_ = gameName ? gameName : "";
    const i32 r = object_->Create(application_, lastSessionName_, maxPlayers);
    if (r == 0) {
        FreeSessionList();
        found_.clear();
        connected_ = 1;
    }
    return r;
}

i32 GSDPlay::JoinSession(u32 index) {
    if (!sessions_.Count()) return -1;
    GSCMSession* s = sessions_.First();
    // index is a position counted from 0, not the session's number: index 0 is the session
    // numbered 1.
    for (u32 i = 0; s && i < index; ++i) s = GSCMList<GSCMSession>::Next(s);
    if (!s) return -2;
    if (providerType_ == kProviderModem && s->providerIndex < dialNumbers_.size()) {
        // A phone-book entry: dial it first (the set-up screens search again).
        const std::string& number = dialNumbers_[s->providerIndex];
        // Choosing a number other than address_ only stores it and returns -32; a second
        // JoinSession with the same index then finds them equal and dials. An entry without a
        // number goes straight on with the address set before, for instance by SetDialString.
        if (!number.empty() && number != address_) {
            address_ = number;
            return -32;
        }
        object_ = std::make_unique<dplay::Object>(
            dplay::LoadConfig(gNetIniFile.empty() ? nullptr : gNetIniFile.c_str()));
        FreeSessionList();
        found_.clear();
        // From here providerIndex refers to found_ again, and later calls skip this branch because
        // the phone book is empty. The reference in number dies with it.
        dialNumbers_.clear();
        SessionSearch();
        if (found_.empty()) return dplay::kErrNoConnection;
        // The chosen index belonged to the phone book, so the first session that answered is
        // taken.
        s = sessions_.First();
    }
    if (s->providerIndex >= found_.size()) return -2;
    if (InitializeConnection() != 0) return -1;
    const i32 r = object_->Join(found_[s->providerIndex]);
    if (r == 0) connected_ = 1;
    return r;
}

i32 GSDPlay::GetPlayerList(GSCommPlayer** first) {
    std::lock_guard<std::mutex> lock(queueLock_);
    // Marks the listed nodes unseen, updates or adds the players the layer reports, then deletes
    // those still unmarked. Nodes of players who stay are kept, so pointers to them remain valid
    // across calls.
    for (GSCommPlayer* p = players_.First(); p; p = GSCMList<GSCommPlayer>::Next(p)) p->seen = false;
    for (const dplay::PlayerInfo& info : object_->Players()) {
        GSCommPlayer* p = nullptr;
        for (GSCommPlayer* q = players_.First(); q; q = GSCMList<GSCommPlayer>::Next(q))
            if (q->id == info.id) p = q;
        if (!p) {
            p = new GSCommPlayer;
            p->id = info.id;
            // Inserted directly because AddPlayer would lock queueLock_ again, and a std::mutex
            // must not be locked twice by one thread.
            players_.InsertSorted(p, [](const GSCommPlayer& x) { return x.id; });
        }
        p->SetName(info.shortName.c_str());
        p->SetInfo(info.longName.substr(0, 51).c_str());
        p->remote = !info.local;
        p->sessionHost = info.host;
        p->seen = true;
    }
    for (GSCommPlayer* p = players_.First(); p;) {
        GSCommPlayer* next = GSCMList<GSCommPlayer>::Next(p);
        if (!p->seen) {
            players_.Unlink(p);
            delete p;
        }
        p = next;
    }
    if (first) *first = players_.First();
    return 0;
}

u32 GSDPlay::CreatePlayer(const char* name, const char* info) {
    u32 id = 0;
    if (object_->CreatePlayer(name ? name : "", info ? info : "", &id) != 0) return 0;
    localPlayer_ = id;
    auto* p = new GSCommPlayer;
    p->id = id;
    p->SetName(name);
    p->SetInfo(info);
    if (AddPlayer(p) != 0) delete p;
    return id;
}

i32 GSDPlay::SetPlayerInfo(u32, const char* text) {
    GSCommPlayer* me = FindPlayer(localPlayer_);
    if (!me) return -1;
    me->SetInfo(text);
    // Sends the stored copy, so the layer gets the text already cut to 52 characters. The id
    // argument is ignored: only the local player can be changed.
    return object_->SetPlayerName(me->name, me->info);
}

bool GSDPlay::IsHost() { return object_->IsHost(); }

i32 GSDPlay::Send(u32 to, u32 type, const void* data, u32 size, bool guaranteed) {
    if (!localPlayer_) return -4;
    if (providerType_ == kProviderModem) {
        bool remote = false;
        for (const dplay::PlayerInfo& p : object_->Players()) remote = remote || !p.local;
        if (!remote) return -3;
    }
    if (size && !data) return -1;
    if (size > dplay::kMaxFrame - 16) return -1;
    std::vector<u8> wire(size + 4);
    wire[0] = static_cast<u8>(type);
    wire[1] = static_cast<u8>(type >> 8);
    wire[2] = static_cast<u8>(type >> 16);
    wire[3] = static_cast<u8>(type >> 24);
    if (size) std::memcpy(wire.data() + 4, data, size);
    return object_->Send(to, guaranteed ? dplay::kSendGuaranteed : 0, wire.data(), size + 4);
}

// Takes the next message for the game. System messages of the session layer
// become the provider types (the sender is the player concerned); messages
// from players that are too short to hold a type, or that claim a provider
// type other than 0x5001, never reach the game.
i32 GSDPlay::Receive(u32* type, u32* sender, void* buffer, u32* size, u32 flags) {
    if (!type || !sender || !size) return -1;
    if (!object_->ReceiveEvent().Wait()) return -2;
    for (;;) {
        u32 from = 0;
        u32 need = 0;
        // Reading with a null buffer gives the length without removing the message; the second
        // call takes it out. Messages skipped below are therefore gone, and the loop ends when the
        // layer has none left.
        i32 r = object_->Receive(&from, nullptr, &need, dplay::kReceivePeek);
        if (r == dplay::kErrNoMessages) return -2;
        std::vector<u8> wire(need);
        r = object_->Receive(&from, wire.data(), &need, 0);
        if (r != 0) {
            object_->ReceiveEvent().Set();
            Trace("GSDPlay::Receive - error %d", r);
            return r;
        }
        if (need < 4) continue;
        u32 t = ReadU32(wire.data());
        u32 who = from;
        if (from == 0) {
            // Messages from sender 0 are the layer's own; they need eight bytes because the
            // player's id follows the type.
            if (need < 8) continue;
            const u32 id = ReadU32(wire.data() + 4);
            switch (t) {
            case dplay::kSysCreatePlayer: t = kSysPlayerCreated; break;
            case dplay::kSysDestroyPlayer: t = kSysPlayerDestroyed; break;
            case dplay::kSysSessionLost: t = kSysSessionLost; break;
            default: continue;
            }
            if (t != kSysSessionLost) {
                who = id;
                // Brings the player list up to date before the game sees the message. For a
                // destroyed player the node can already be deleted by then, so the game should
                // rely on the id in sender.
                GetPlayerList(nullptr);
            }
        } else if (t >= 0x5002 && t <= 0x50FF) {
            Trace("GSDPlay::Receive - provider type %#x from player %u dropped", t, from);
            continue;
        }
        const u32 payload = need - 4;
        if (*size < payload || (payload && !buffer)) {
            // Put back in front is not possible; the caller peeked first, so
            // a short buffer here is the caller's fault: report the size.
            *size = payload;
            Trace("GSDPlay::Receive - buffer too small");
            if (object_->MessageCount()) object_->ReceiveEvent().Set();
            return dplay::kErrBufferTooSmall;
        }
        *type = t;
        *sender = who;
        if (payload) std::memcpy(buffer, wire.data() + 4, payload);
        *size = payload;
        (void)flags;
        // Set again while messages remain, since the next Receive asks the event before it looks
        // at the queue.
        if (object_->MessageCount()) object_->ReceiveEvent().Set();
        return 0;
    }
}

i32 GSDPlay::PeekNextMessage(u32* size) {
    object_->Service(0);
    if (!object_->ReceiveEvent().Wait()) return -2;
    // A peek must not use up the signal, or the Receive that follows could answer -2 with the
    // message still waiting.
    object_->ReceiveEvent().Set();
    u32 from = 0, need = 0;
    const i32 r = object_->Receive(&from, nullptr, &need, dplay::kReceivePeek);
    // The expected outcome of a peek without a buffer: the length comes back in need, and a packet
    // of 20 bytes is reported as 16 because Receive strips the type.
    if (r == dplay::kErrBufferTooSmall) {
        if (size) *size = need >= 4 ? need - 4 : 0;
        return 0;
    }
    if (r == dplay::kErrNoMessages) {
        object_->ReceiveEvent().Reset();
        return -2;
    }
    return r;
}

i32 GSDPlay::DropNextMessage() {
    u32 from = 0, need = 0;
    if (object_->Receive(&from, nullptr, &need, dplay::kReceivePeek) == dplay::kErrNoMessages) return -1;
    std::vector<u8> sink(need);
    object_->Receive(&from, sink.data(), &need, 0);
    // The event follows the queue, so a later peek neither misses a message nor finds the event
    // set for an empty queue.
    if (object_->MessageCount()) object_->ReceiveEvent().Set();
    else object_->ReceiveEvent().Reset();
    return 0;
}

i32 GSDPlay::EnableJoining(bool on) {
    if (!object_->IsHost()) return -1;
    return object_->SetJoiningDisabled(!on);
}

i32 GSDPlay::RemovePlayer(u32 id) {
    GSCommPlayer* p = FindPlayer(id);
    if (!p) return 0;
    const i32 r = object_->DestroyPlayer(id);
    std::lock_guard<std::mutex> lock(queueLock_);
    players_.Unlink(p);
    delete p;
    return r;
}

// Tells whether OpenSession or JoinSession has succeeded since the last Close; a kSysSessionLost
// message does not change it.
i32 GSDPlay::GetConnectionStatus() { return object_ ? connected_ : -1; }

i32 GSDPlay::Close() {
    if (object_) object_->Close();
    // The modem's object is made afresh so that the line is dropped and the
    // next call dials again.
    if (object_ && providerType_ == kProviderModem && object_->Initialized())
        object_ = std::make_unique<dplay::Object>(
            dplay::LoadConfig(gNetIniFile.empty() ? nullptr : gNetIniFile.c_str()));
    // address_ and dialNumbers_ are left alone, so the same number can be dialled again after
    // closing.
    connected_ = 0;
    FreePlayerList();
    FreeMessageQueue();
    FreeSessionList();
    found_.clear();
    return 0;
}

i32 GSDPlay::SelectDialEntry(u32 index) {
    if (providerType_ != kProviderModem) return -1;
    if (index >= dialNumbers_.size()) return -1;
    if (dialNumbers_[index].empty()) return -2;
    address_ = dialNumbers_[index];
    return 0;
}

i32 GSDPlay::SetDialString(const char* text) {
    if (!text) return -1;
    address_ = text;
    return 0;
}

i32 GSDPlay::SavePhoneList() {
    // The number and the peer's name come from the user and the network: a
    // line break, '[' or '=' in them would add keys or sections to the file.
    const std::string key = IniSafeText(address_.c_str());
    if (key.empty() || gNetIniFile.empty() || !players_.Count()) return -1;
    if (providerType_ == kProviderModem) {
        for (GSCommPlayer* p = players_.First(); p; p = GSCMList<GSCommPlayer>::Next(p))
            if (p->remote) {
                win::WritePrivateProfileStringA("PhoneList", key.c_str(), IniSafeText(p->name).c_str(),
                                                gNetIniFile.c_str());
                break;
            }
    } else if (providerType_ == kProviderTcpIp) {
        win::WritePrivateProfileStringA("TCP", key.c_str(), "", gNetIniFile.c_str());
    }
    return 0;
}

i32 GSDPlay::EnumSessions(u32* sessions, i32 size) {
    if (providerType_ != kProviderModem) return -1;
    FreeSessionList();
    found_.clear();
    dialNumbers_.clear();
    auto add = [&](const std::string& name, const std::string& number) {
        auto* s = new GSCMSession;
        s->name = name;
        // Here providerIndex points into dialNumbers_, not found_; JoinSession tells the two apart
        // by whether the index lies within the phone book.
        s->providerIndex = static_cast<u32>(dialNumbers_.size());
        dialNumbers_.push_back(number);
        AddSession(s);
    };
    add("Dial New Number", "");
    for (const std::string& key : SectionKeys("PhoneList")) {
        char value[64] = {};
        win::GetPrivateProfileStringA("PhoneList", key.c_str(), "", value, sizeof value, gNetIniFile.c_str());
        // SavePhoneList wrote the number as the key and the peer's name as the value, so the value
        // becomes the entry's title here.
        add(value, key);
    }
    i32 n = 0;
    for (GSCMSession* s = sessions_.First(); s && n < size; s = GSCMList<GSCMSession>::Next(s))
        if (sessions) sessions[n++] = s->number;
    return 0;
}

void GSDPlay::Service(u32 waitMs) { object_->Service(waitMs); }

}  // namespace net
