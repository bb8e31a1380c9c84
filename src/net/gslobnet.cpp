// The online-lobby provider: the comm interface over the lobby client library.
#include "net/gslobnet.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "client/lobbyclient.h"
#include "net/gsdplay.h"
#include "platform/win/profile.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace net {

namespace {

// Indices into lobby::kEntryPoints.
enum Entry {
    // The order is binding: each name's position is its slot in the loaded procedure table, from
    // kInitializeDLL at 0 to kTournamentDBExec at 28. An entry inserted in the middle would shift
    // all later calls onto the wrong function.
    kInitializeDLL, kCloseDLL, kCheckGameConnectStatus, kGetMyPlayerNumber, kGetNumberOfPlayers, kGetPlayerXName,
    kGetNewPlayersIndex, kActivateNewPlayerX, kSendTCPMessage, kSendTCPPointMessage, kSendUDPMessage,
    kCheckForAnyTCPMessage, kPeekForTCPMessage, kRecvTCPMessage, kSendUserComplaint, kGameClose, kSetGameState,
    kTellMeGameMessReceived, kTellMeSpecialChatReceived, kTellMePlayerLeftGame, kTellMePlayerJoined,
    kTellMeUserPublicInfo, kTellMeChatMessReceived, kTellMeGameConnected, kTellMeUserDisconnected, kWasGameRunning,
    kGetGameOption, kCheckPlayersJoiningStatus, kTournamentDBExec
};

// The provider the library's callbacks work on.
GSLobnet* gLobnet = nullptr;

using Clock = std::chrono::steady_clock;

// The narrowing to u32 wraps after about 49 days, far beyond the waits measured here.
u32 ElapsedMs(Clock::time_point since) {
    return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Runs from the message pump through the hook Create sets. Asking for the connection status is
// what makes the library deliver its callbacks; before the session has started there is nothing to
// ask.
void PollLobnet() {
    if (gLobnet && gLobnet->Started()) gLobnet->GetConnectionStatus();
}

// Handles waiting window messages for `ms` milliseconds; the quit message
// ends the program.
void PumpWindowMessages(u32 ms) {
    const Clock::time_point start = Clock::now();
    // The body runs before the time is checked, so a call with 0 ms still empties the message
    // queue once.
    do {
        win::MSG msg{};
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) ShutdownGame();
            win::TranslateMessage(&msg);
            win::DispatchMessageA(&msg);
        }
        // Sleeping at most 10 ms a round keeps the window responsive during longer waits, without
        // a busy loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<u32>(ms, 10)));
    } while (ElapsedMs(start) < ms);
}

// Low byte first: 4A 48 00 00 reads as 0x484A. The top byte is widened to u32 before its shift so
// that it cannot move into the sign bit of an int.
u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void WriteU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// At most `max` characters of a field of `width` bytes that may lack its zero.
std::string Field(const u8* p, size_t width, size_t max) {
    // Stops at the first zero, at the field's width or at `max`, whichever comes first, so it
    // never reads past a field without a terminator.
    size_t n = 0;
    while (n < width && n < max && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Copies at most `max` characters of `text` to `out` (which is zeroed beyond).
void CopyBounded(void* out, const char* text, size_t max) {
    std::memcpy(out, text, strnlen(text, max));
}

std::string Cut(const char* text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() > max) s.resize(max);
    return s;
}

}  // namespace

// A null text gives an empty string. Only the four characters are dropped and ']' stays: "Bob=[x]"
// becomes "Bobx]".
std::string IniSafeText(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p)
        if (*p != '\r' && *p != '\n' && *p != '[' && *p != '=') out += *p;
    return out;
}

// The cast is unchecked: F has to match the library function's real signature. A slot can be null,
// which IsHost, GetGameOption and TournamentDBExec test before they call.
template <typename F>
F GSLobnet::Proc(int index) const {
    return reinterpret_cast<F>(lib_.procs[index]);
}

GSLobnet::GSLobnet(const char* sessionName) : GSComm(kProviderOnline), sessionName_(sessionName ? sessionName : "") {}

GSLobnet* GSLobnet::CreateWithoutLibrary(const char* sessionName) {
    auto* l = new GSLobnet(sessionName);
    // Started without being loaded: the callbacks accept events, while the destructor, which wants
    // both flags, makes no library calls.
    l->started_ = true;
    gLobnet = l;
    return l;
}

void GSLobnet::AddListedPlayer(u32 id, const char* name) {
    auto* p = new GSCommPlayer;
    p->id = id;
    p->remote = true;
    p->SetName(IniSafeText(name).c_str());
    // A nonzero answer means the list did not take the player, so it is still ours to delete.
    if (AddPlayer(p) != 0) delete p;
}

std::string LobbyStartText() {
    if (!gNetIniFile.empty()) {
        char start[256] = {};
        win::GetPrivateProfileStringA("Lobby", "Start", "", start, sizeof start, gNetIniFile.c_str());
        // An empty INI value counts as not set and falls through to the environment.
        if (start[0] != '\0') return start;
    }
    const char* env = std::getenv("KV_LOBBY_START");
    return env != nullptr ? env : "";
}

// The refusal codes run downwards from kStatusTurnedAway to kStatusServiceFull, so the distance
// from the first picks the entry: kStatusTurnedAway gives 2, the code one below it 3. Results
// outside that range, such as the -2 of a timed-out open when it is not among them, give 1.
u32 LobbyFailureEntry(i32 result) {
    if (result <= lobby::kStatusTurnedAway && result >= lobby::kStatusServiceFull)
        return static_cast<u32>(2 + lobby::kStatusTurnedAway - result);
    return 1;
}

bool FindLobbyClientLibrary() {
    // Only a trial: the module is released at once, and the real load happens in Load.
    auto loads = [] {
        win::HMODULE module = win::LoadLibraryA(lobby::kClientLibraryName);
        if (module == nullptr) return false;
        win::FreeLibrary(module);
        return true;
    };
    if (loads()) return true;
    std::error_code ec;
    // On Linux this link names the running executable, so the search does not depend on the
    // current directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const std::filesystem::path beside = program.parent_path() / lobby::kClientLibraryName;
    if (!std::filesystem::is_regular_file(beside, ec)) return false;
    lobby::RegisterClientLibrary(beside.string());
    return loads();
}

GSComm* GSLobnet::Create(u32 providerType, const char* sessionName, const u8*) {
    // One provider at a time: while a comm instance exists, no second one is made.
    if (GSComm::Instance() || providerType != kProviderOnline) return nullptr;
    lobby::ClientLibrary probe = lobby::LoadClientLibrary();
    if (!probe.loaded) {
        Trace("GSLobnet - the client library %s cannot be loaded", lobby::kClientLibraryName);
        return nullptr;
    }
    // The probe only shows that the library can be loaded. OpenSession loads it again through Load
    // and keeps it.
    win::FreeLibrary(probe.module);
    auto* l = new GSLobnet(sessionName);
    if (!gNetIniFile.empty()) {
        char start[256] = {};
        win::GetPrivateProfileStringA("Lobby", "Start", "", start, sizeof start, gNetIniFile.c_str());
        l->SetStartText(start);
    }
    // From here on the message pump drives PollLobnet; the destructor takes the hook out again.
    win::layer::SetPollHook(&PollLobnet);
    return l;
}

GSLobnet::~GSLobnet() {
    // Order matters: the session is left first, then the library is shut down, then the remaining
    // database threads are joined, and only then is the module freed. A thread still inside the
    // library when it is unloaded would run code that is gone.
    if (loaded_ && started_) {
        Close();
        Proc<void (*)()>(kCloseDLL)();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    JoinDbThreads(true);
    Free();
    if (gLobnet == this) gLobnet = nullptr;
    win::layer::SetPollHook(nullptr);
}

void GSLobnet::SetStartText(const char* text) {
    std::memset(startText_, 0, sizeof startText_);
    // At most 255 characters are copied into the cleared buffer, so its last byte stays zero.
    if (text) CopyBounded(startText_, text, sizeof startText_ - 1);
}

bool GSLobnet::Load() {
    if (loaded_) return true;
    lib_ = lobby::LoadClientLibrary();
    loaded_ = lib_.loaded;
    return loaded_;
}

// Clearing both flags makes a later OpenSession load and initialize the library afresh.
void GSLobnet::Free() {
    if (lib_.module) win::FreeLibrary(lib_.module);
    lib_ = lobby::ClientLibrary{};
    loaded_ = false;
    started_ = false;
}

// Queues a notice without payload; Receive deletes it once the game has fetched it.
void GSLobnet::QueueSystem(u32 type, u32 sender) {
    auto* m = new GSCMMsg(0);
    m->type = type;
    m->sender = sender;
    QueueMessage(m);
}

i32 GSLobnet::OpenSession(const char*, const char*, const char*, u32) {
    if (!started_) {
        gLobnet = this;
        if (!Load()) return -2;
        // Only 1 counts as success. After a failure started_ stays false, so the next open tries
        // the initialization again, with the library still loaded.
        if (Proc<i32 (*)(const char*, u32, u32)>(kInitializeDLL)(startText_, startWord1_, startWord2_) != 1)
            return -2;
        started_ = true;
    }
    // The library answers 0 until the service has put us into the room; a
    // connection that never comes fails the open instead of waiting forever.
    const Clock::time_point start = Clock::now();
    i32 status = 0;
    for (;;) {
        status = Proc<i32 (*)()>(kCheckGameConnectStatus)();
        if (status != 0) break;
        if (ElapsedMs(start) >= connectWaitMs) {
            Trace("GSLobnet::OpenSession - no connection after %u ms", connectWaitMs);
            return -2;
        }
        // Waiting by pumping keeps the window alive and lets the quit message end the program
        // during a long connect.
        PumpWindowMessages(100);
    }
    // Negative codes go to the caller unchanged, since LobbyFailureEntry picks the message from
    // them.
    if (status < 0) return status;

    char countText[30] = {};
    i32 slots = Proc<i32 (*)(char*)>(kGetNumberOfPlayers)(countText);
    countText[29] = 0;
    // The count comes both as a result and as text, and the larger reading wins: a result of 3
    // with the text "4" scans 5 slots. The clamp then bounds the loop if either number is absurd.
    slots = std::max(slots, std::atoi(countText) + 1);
    slots = std::clamp(slots, 0, 1000);
    localNumber_ = Proc<i32 (*)()>(kGetMyPlayerNumber)();
    auto name = Proc<i32 (*)(char*, i32)>(kGetPlayerXName);
    for (i32 n = 0; n < slots; ++n) {
        char text[27] = {};
        const bool occupied = name(text, n) != 0;
        // Empty slots are skipped, except our own: the local player is listed even without a name,
        // because CreatePlayer needs to find it.
        if (n != localNumber_ && !occupied) continue;
        auto* p = new GSCommPlayer;
        // Ids are the library's player numbers plus one, which leaves 0 free to mean everyone in
        // Send and nobody in localPlayer_. Callbacks and sends convert the same way.
        p->id = static_cast<u32>(n) + 1;
        p->remote = n != localNumber_;
        p->SetName(IniSafeText(text).c_str());
        if (AddPlayer(p) != 0) {
            delete p;
            continue;
        }
        if (p->remote) QueueSystem(kSysPlayerCreated, p->id);
    }
    // The callbacks are registered after the list is filled, so joins and departures they report
    // apply to a complete table.
    Proc<void (*)(i32, LobbyGameMessageFn, i32, i32)>(kTellMeGameMessReceived)(1, &OnGameMessage, 0, 0);
    Proc<void (*)(i32, LobbySpecialChatFn, i32, i32)>(kTellMeSpecialChatReceived)(1, &OnSpecialChat, 0, 0);
    Proc<void (*)(i32, LobbyPlayerLeftFn, i32, i32)>(kTellMePlayerLeftGame)(1, &OnPlayerLeft, 0, 0);
    Proc<void (*)(i32, LobbyPlayerJoinedFn, i32, i32)>(kTellMePlayerJoined)(1, &OnPlayerJoined, 0, 0);
    // Providers answer 0 for success; the library's positive status is that.
    return 0;
}

i32 GSLobnet::GetPlayerList(GSCommPlayer** first) {
    if (first) *first = players_.First();
    return 0;
}

// Creates nothing: it names the local entry OpenSession has already listed and remembers its id.
// Without such an entry the answer is 0.
u32 GSLobnet::CreatePlayer(const char* name, const char* info) {
    std::lock_guard<std::mutex> lock(queueLock_);
    for (GSCommPlayer* p = players_.First(); p; p = GSCMList<GSCommPlayer>::Next(p)) {
        if (p->remote) continue;
        if (name) p->SetName(Cut(name, 25).c_str());
        if (info) p->SetInfo(Cut(info, 51).c_str());
        localPlayer_ = p->id;
        return p->id;
    }
    return 0;
}

i32 GSLobnet::SetPlayerInfo(u32, const char* text) {
    // The 86 bytes are the record type at 0, the id at 4, the information at 8 (52 bytes) and the
    // name at 60 (26 bytes). OnGameMessage reads the same layout, so both must change together.
    // The zeroed buffer supplies the terminators.
    u8 record[kPlayerInfoRecordSize] = {};
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        GSCommPlayer* me = FindPlayer(localPlayer_);
        if (!me) return -1;
        if (text) me->SetInfo(text);
        WriteU32(record, kPlayerInfoRecord);
        WriteU32(record + 4, me->id);
        CopyBounded(record + 8, me->info, 51);
        CopyBounded(record + 60, me->name, 25);
    }
    // The record was copied under the lock, so the library is called with the lock released.
    if (started_) Proc<i32 (*)(const void*, i32)>(kSendTCPMessage)(record, sizeof record);
    return 0;
}

// The host is player number 0, provided the game was not already running. A library without that
// entry counts as not running.
bool GSLobnet::IsHost() {
    if (!started_ || localNumber_ != 0) return false;
    auto was = Proc<i32 (*)()>(kWasGameRunning);
    return !was || was() == 0;
}

i32 GSLobnet::GetGameOption(const char* name, char* out) {
    if (!started_ || !name || !out) return -1;
    out[0] = 0;
    auto get = Proc<i32 (*)(const char*, char*)>(kGetGameOption);
    return get && get(name, out) > 0 ? 0 : 1;
}

i32 GSLobnet::GetUserPublicInfo(void* out) {
    GSCommPlayer* me = FindPlayer(localPlayer_);
    if (!started_ || !me || !out) return -1;
    // Cleared before the request, or a record from an earlier call would end the wait at once.
    publicInfoReady_ = false;
    Proc<void (*)(i32, LobbyPublicInfoFn, i32, i32, const char*)>(kTellMeUserPublicInfo)(1, &OnPublicInfo, 0, 0,
                                                                                        me->name);
    // The record comes through the poll hook; a service that never sends it
    // leaves the local player's own name and home in its place.
    const Clock::time_point start = Clock::now();
    while (!publicInfoReady_ && ElapsedMs(start) < publicInfoWaitMs) {
        GetConnectionStatus();
        if (publicInfoReady_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<u32>(150, publicInfoWaitMs)));
        PumpWindowMessages(0);
    }
    if (!publicInfoReady_) {
        Trace("GSLobnet::GetUserPublicInfo - no answer after %u ms", publicInfoWaitMs);
        // The home "city, state" splits at its last ',' into the record's
        // city (26) and state (76).
        std::memset(publicInfo_, 0, sizeof publicInfo_);
        CopyBounded(publicInfo_, me->name, 25);
        const std::string home = me->info;
        const size_t comma = home.rfind(',');
        // "Austin, TX" puts "Austin" at 26 and "TX" at 76, the blanks after the comma being
        // skipped. Without a comma the whole home goes into the city. The 49-character limit
        // leaves byte 75 as the city's zero.
        CopyBounded(publicInfo_ + 26, home.substr(0, comma).c_str(), 49);
        if (comma != std::string::npos) {
            const size_t state = home.find_first_not_of(' ', comma + 1);
            if (state != std::string::npos) CopyBounded(publicInfo_ + 76, home.c_str() + state, 3);
        }
    }
    // Copies all 117 bytes, so `out` must have room for kPublicInfoSize.
    std::memcpy(out, publicInfo_, sizeof publicInfo_);
    return 0;
}

i32 GSLobnet::Send(u32 to, u32 type, const void* data, u32 size, bool) {
    if (!started_ || (size && !data)) return -1;
    // With the 4 type bytes added, this largest size gives exactly 0x7FFFFFFF, the most the
    // library's signed length can hold.
    if (size > 0x7FFFFFFB) return -2;
    std::vector<u8> wire;
    try {
        wire.resize(size + 4);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    WriteU32(wire.data(), type);
    if (size) std::memcpy(wire.data() + 4, data, size);
    const i32 n = static_cast<i32>(wire.size());
    // Id 0 sends to everyone; any other id goes to one player as its library number, so id 3
    // becomes number 2.
    const i32 r = to == 0 ? Proc<i32 (*)(const void*, i32)>(kSendTCPMessage)(wire.data(), n)
                          : Proc<i32 (*)(i32, const void*, i32)>(kSendTCPPointMessage)(static_cast<i32>(to) - 1,
                                                                                       wire.data(), n);
    return r > 0 ? 0 : 1;
}

i32 GSLobnet::SendUserComplaint(const char* player, const char* text, u32) {
    if (!started_ || !player || !text) return -1;
    Proc<i32 (*)(const char*, const char*)>(kSendUserComplaint)(player, text);
    return 0;
}

i32 GSLobnet::Receive(u32* type, u32* sender, void* buffer, u32* size, u32) {
    if (!type || !sender || !size) return -1;
    std::lock_guard<std::mutex> lock(queueLock_);
    GSCMMsg* m = messages_.First();
    if (!m) return -1;
    const u32 need = m->size > 0 ? static_cast<u32>(m->size) : 0;
    // The message stays queued when the buffer is too small, so the caller can ask PeekNextMessage
    // for the size and try again.
    if (need && (*size < need || !buffer)) return -2;
    messages_.Unlink(m);
    *type = m->type;
    *sender = m->sender;
    *size = need;
    if (need) std::memcpy(buffer, m->data, need);
    delete m;
    return 0;
}

i32 GSLobnet::PeekNextMessage(u32* size) {
    std::lock_guard<std::mutex> lock(queueLock_);
    GSCMMsg* m = messages_.First();
    if (!m) return -1;
    if (size) *size = m->size > 0 ? static_cast<u32>(m->size) : 0;
    return 0;
}

i32 GSLobnet::EnableJoining(bool on) {
    // Only switching joining off reaches the library; the answer is -1 either way.
    if (!on && started_) Proc<void (*)(i32, i32)>(kSetGameState)(1, 1);
    return -1;
}

i32 GSLobnet::SetGameStateEnded(u32 word) {
    if (word == 0 && started_) Proc<void (*)(i32, i32)>(kSetGameState)(2, 1);
    return -1;
}

i32 GSLobnet::RemovePlayer(u32 id) {
    std::lock_guard<std::mutex> lock(queueLock_);
    GSCommPlayer* p = FindPlayer(id);
    if (!p) return -2;
    players_.Unlink(p);
    delete p;
    // Forgetting the id keeps SetPlayerInfo from working for a player that has been deleted.
    if (localPlayer_ == id) localPlayer_ = 0;
    return 0;
}

// Also the call that lets the library run its callbacks, so waits have to repeat it. Before the
// start it answers 0, the same as not yet connected.
i32 GSLobnet::GetConnectionStatus() { return started_ ? Proc<i32 (*)()>(kCheckGameConnectStatus)() : 0; }

i32 GSLobnet::Close() {
    FreePlayerList();
    // Leaving fails the library's waits for database answers at once.
    if (started_) Proc<void (*)()>(kGameClose)();
    // Has to follow the leave call: joining first could block for as long as the service takes to
    // answer.
    JoinDbThreads(true);
    FreeMessageQueue();
    return 0;
}

i32 GSLobnet::TournamentDBExec(const char* procedure, const void* input, u32 inputSize, void* output,
                               u32* outputSize) {
    auto exec = Proc<i32 (*)(void*, const char*, const void*, i32, void*, i32*)>(kTournamentDBExec);
    if (!exec) return -1;
    if (!procedure || !input || !inputSize || !output || !outputSize || !*outputSize) return -2;
    u8 scratch[16] = {};
    i32 outSize = static_cast<i32>(std::min<u32>(*outputSize, 0x7FFFFFFF));
    const i32 r = exec(scratch, procedure, input, static_cast<i32>(std::min<u32>(inputSize, 0x7FFFFFFF)), output,
                       &outSize);
    // The reported size is taken only if it fits the caller's buffer: with 256 bytes given, a
    // report of 300 leaves 256 in place.
    if (outSize >= 0 && static_cast<u32>(outSize) <= *outputSize) *outputSize = static_cast<u32>(outSize);
    return r;
}

std::shared_ptr<DbRequest> GSLobnet::StartTournamentDBExec(const char* procedure, const void* input, u32 inputSize,
                                                           u32 outputSize) {
    // Reaps finished threads first, so the list does not grow with each request.
    JoinDbThreads(false);
    auto request = std::make_shared<DbRequest>();
    // The thread works on copies of the arguments.
    const bool named = procedure != nullptr;
    std::string name = named ? procedure : "";
    std::vector<u8> in;
    if (input && inputSize) in.assign(static_cast<const u8*>(input), static_cast<const u8*>(input) + inputSize);
    std::thread worker;
    try {
        // The thread uses `this`, so the object must outlive it; Close and the destructor join it.
        // The shared request stays valid even if the caller drops its own reference.
        worker = std::thread([this, request, named, name, in, outputSize] {
            std::vector<u8> output(outputSize);
            u32 size = outputSize;
            const i32 r = GSLobnet::TournamentDBExec(named ? name.c_str() : nullptr, in.empty() ? nullptr : in.data(),
                                                     static_cast<u32>(in.size()), output.data(), &size);
            output.resize(std::min(size, outputSize));
            request->Finish(r, std::move(output));
        });
    } catch (const std::system_error&) {
        // When no thread can be started, the base class handles the request instead.
        return GSComm::StartTournamentDBExec(procedure, input, inputSize, outputSize);
    }
    dbThreads_.push_back(DbThread{std::move(worker), request});
    return request;
}

void GSLobnet::JoinDbThreads(bool all) {
    for (auto it = dbThreads_.begin(); it != dbThreads_.end();) {
        if (!all && !it->request->Wait(0)) {
            ++it;
            continue;
        }
        // Joined before the erase, since destroying a std::thread that is still joinable
        // terminates the program.
        it->thread.join();
        it = dbThreads_.erase(it);
    }
}

// ---- callbacks (on the thread that polls the library) ----------------------

void GSLobnet::OnGameMessage(const void* message, i32 playerNumber, i32 size) {
    GSLobnet* l = gLobnet;
    if (!l || !l->started_ || !message || size < 4 || playerNumber < 0) return;
    const u8* p = static_cast<const u8*>(message);
    const u32 type = ReadU32(p);
    const u32 from = static_cast<u32>(playerNumber) + 1;
    if (type == kPlayerInfoRecord) {
        if (static_cast<u32>(size) < kPlayerInfoRecordSize) return;
        // The sender is the player the library says sent it, whatever id the
        // record claims: nobody can rename another player.
        {
            std::lock_guard<std::mutex> lock(l->queueLock_);
            if (GSCommPlayer* who = l->FindPlayer(from)) {
                who->SetInfo(IniSafeText(Field(p + 8, 52, 51).c_str()).c_str());
                who->SetName(IniSafeText(Field(p + 60, 26, 25).c_str()).c_str());
            }
        }
        l->QueueSystem(kSysPlayerCreated, from);
        return;
    }
    // Players cannot pose as the provider's own notices.
    if (type >= 0x5002 && type <= 0x50FF) {
        Trace("GSLobnet - provider type %#x from player %u dropped", type, from);
        return;
    }
    // The type word is not part of the payload: a 4-byte message becomes one with no data.
    auto* m = new GSCMMsg(size - 4);
    if (size > 4 && !m->data) {
        delete m;
        return;
    }
    m->type = type;
    m->sender = from;
    if (size > 4) std::memcpy(m->data, p + 4, static_cast<size_t>(size - 4));
    l->QueueMessage(m);
}

void GSLobnet::OnSpecialChat(const char* text, const void* senderRecord) {
    GSLobnet* l = gLobnet;
    if (!l || !l->started_ || !text || !senderRecord) return;
    const u8* s = static_cast<const u8*>(senderRecord);
    const u32 kind = ReadU32(s + 32);
    const u32 type = kind == 0 ? kChatKind0 : kind == 2 ? kChatKind2 : kChatKind1;
    const size_t len = std::strlen(text);
    // The payload is a 33-byte head (name at 0, the sender's u32 at 25, type at 29), then the text
    // with its zero: "hi" takes 36 bytes.
    auto* m = new GSCMMsg(static_cast<i32>(len + 34));
    if (!m->data) {
        delete m;
        return;
    }
    // The u32 follows at 25: the name keeps its zero inside its 25 bytes.
    const std::string name = Field(s, 26, 24);
    std::memcpy(m->data, name.data(), name.size());
    std::memcpy(m->data + 25, s + 28, 4);
    WriteU32(m->data + 29, type);
    std::memcpy(m->data + 33, text, len + 1);
    m->type = type;
    m->sender = 0;
    l->QueueMessage(m);
}

void GSLobnet::OnPlayerLeft(i32 playerNumber) {
    GSLobnet* l = gLobnet;
    if (!l || !l->started_ || playerNumber < 0) return;
    const u32 id = static_cast<u32>(playerNumber) + 1;
    {
        std::lock_guard<std::mutex> lock(l->queueLock_);
        if (GSCommPlayer* p = l->FindPlayer(id)) {
            l->players_.Unlink(p);
            delete p;
        }
    }
    // Queued even if the player was no longer listed, and after the entry is gone, so the game
    // finds the table already updated.
    l->QueueSystem(kSysPlayerDestroyed, id);
}

void GSLobnet::OnPlayerJoined() {
    GSLobnet* l = gLobnet;
    if (!l || !l->started_) return;
    const i32 n = l->Proc<i32 (*)()>(kGetNewPlayersIndex)();
    // A negative index means there is no new player to take in.
    if (n < 0) return;
    char text[27] = {};
    l->Proc<i32 (*)(char*, i32)>(kGetPlayerXName)(text, n);
    auto* p = new GSCommPlayer;
    p->id = static_cast<u32>(n) + 1;
    p->remote = true;
    p->SetName(IniSafeText(text).c_str());
    if (l->AddPlayer(p) != 0) delete p;
    l->Proc<void (*)(i32)>(kActivateNewPlayerX)(n);
    // The id is worked out again from n because p may have been deleted above.
    l->QueueSystem(kSysPlayerCreated, static_cast<u32>(n) + 1);
}

void GSLobnet::OnPublicInfo(const void* info) {
    GSLobnet* l = gLobnet;
    if (!l || !l->started_ || !info) return;
    std::memcpy(l->publicInfo_, info, kPublicInfoSize);
    // Set after the copy, as GetUserPublicInfo reads the record as soon as it sees the flag.
    l->publicInfoReady_ = true;
}

}  // namespace net
