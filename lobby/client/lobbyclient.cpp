// The online-service client library: one TCP connection to the lobby service,
// read by a thread of its own; events are queued (bounded) and handed to the
// game's callbacks on the game's thread.
#include "client/lobbyclient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "client/dbanswers.h"
#include "common/protocol.h"

#define LOBBY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kWelcomeTimeout = std::chrono::seconds(60);
constexpr auto kDbTimeout = std::chrono::seconds(10);
// Sends never wait: what the socket does not take waits in the library's
// queue, sent from the network thread. Queued bytes that make no way for
// kSendTimeoutMs (a service that stopped reading, a path that died without a
// word), or a queue past kMaxUnsent, end the connection (status lost): the
// game never freezes in a send, and leaving never waits behind one.
constexpr int64_t kSendTimeoutMs = 20000;
constexpr size_t kMaxUnsent = 1 << 20;
// The socket's own send buffer is kept small, so that what the service does
// not take waits in the queue, where its age is known.
constexpr int kSocketSendBuffer = 64 * 1024;
// Leaving gives what is still queued (the goodbye) this long to go.
constexpr int kCloseFlushMs = 500;
constexpr size_t kMaxEvents = 4096;
constexpr size_t kSenderRecord = 36;

struct Client {
    std::mutex lock;
    std::condition_variable dbDone;
    std::mutex sendLock;
    int fd = -1;
    std::thread reader;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> status{0};
    std::atomic<int64_t> lastSentMs{0};  // NowMs of the last message sent
    // Under sendLock: the bytes from unsentAt on wait for the socket; the
    // oldest of them last moved at unsentSinceMs (NowMs).
    std::vector<uint8_t> unsent;
    size_t unsentAt = 0;
    int64_t unsentSinceMs = 0;
    std::atomic<bool> sendWaiting{false};  // bytes wait in unsent
    bool started = false;
    std::string host, port, room, user, token;
    // Filled by the welcome, then kept in step as events are handed out.
    int32_t myNumber = -1;
    bool wasRunning = false;
    uint32_t slots = 0;
    uint32_t idleMs = 0;  // the service drops a connection silent this long
    std::map<uint32_t, std::string> players;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<uint8_t> publicInfo;
    std::deque<lobby::Message> events;
    lobby::DbAnswers dbAnswers;
    uint32_t nextRequest = 1;
    int32_t newPlayer = -1;
    bool delivering = false;
    LobbyGameMessageFn onGame = nullptr;
    LobbySpecialChatFn onChat = nullptr;
    LobbyPlayerLeftFn onLeft = nullptr;
    LobbyPlayerJoinedFn onJoined = nullptr;
    LobbyPublicInfoFn onPublicInfo = nullptr;
    bool publicInfoWanted = false;
};

Client& C() {
    static Client c;
    return c;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The host and port are needed to connect; the room and the user name are
// the service's to judge (its refusal names what is wrong).
bool ParseStart(const std::string& text, Client& c) {
    size_t semi = text.find(';');
    std::string hostPort = text.substr(0, semi);
    size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hostPort.size()) return false;
    c.host = hostPort.substr(0, colon);
    c.port = hostPort.substr(colon + 1);
    c.room.clear();
    c.user.clear();
    while (semi != std::string::npos) {
        size_t next = text.find(';', semi + 1);
        std::string item = text.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        if (item.rfind("room=", 0) == 0) c.room = item.substr(5);
        if (item.rfind("user=", 0) == 0) c.user = item.substr(5);
        semi = next;
    }
    return true;
}

// The status of the service's reason for turning a hello away.
int32_t StatusOfRefusal(const std::string& reason) {
    const std::pair<const char*, int32_t> known[] = {
        {lobby::kReasonBadRoom, lobby::kStatusBadRoom},         {lobby::kReasonBadName, lobby::kStatusBadName},
        {lobby::kReasonNotAllowed, lobby::kStatusNotAllowed},   {lobby::kReasonRoomClosed, lobby::kStatusRoomClosed},
        {lobby::kReasonRoomFull, lobby::kStatusRoomFull},       {lobby::kReasonAddressFull, lobby::kStatusAddressFull},
        {lobby::kReasonServiceFull, lobby::kStatusServiceFull}};
    for (const auto& [text, status] : known)
        if (reason == text) return status;
    return lobby::kStatusTurnedAway;
}

int ConnectWithTimeout(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            close(fd);
            fd = -1;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kConnectTimeout).count())) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(res);
    if (fd >= 0) {
        // The socket stays non-blocking. Sent bytes the service's machine
        // does not acknowledge within the send time-out end the connection.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const unsigned userTimeout = kSendTimeoutMs;
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    }
    return fd;
}

void Fail(Client& c, int32_t status) {
    int32_t expected = c.status.load();
    while (expected >= 0 && !c.status.compare_exchange_weak(expected, status)) {
    }
    c.dbDone.notify_all();
}

// Hands the socket what it takes of the queue now (sendLock held); false on
// a socket error.
bool FlushUnsent(Client& c) {
    while (c.unsentAt < c.unsent.size()) {
        const ssize_t n =
            send(c.fd, c.unsent.data() + c.unsentAt, c.unsent.size() - c.unsentAt, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.unsentAt += static_cast<size_t>(n);
            c.unsentSinceMs = NowMs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    if (c.unsentAt == c.unsent.size()) {
        c.unsent.clear();
        c.unsentAt = 0;
    } else if (c.unsentAt >= 65536 && c.unsentAt * 2 >= c.unsent.size()) {
        c.unsent.erase(c.unsent.begin(), c.unsent.begin() + static_cast<std::ptrdiff_t>(c.unsentAt));
        c.unsentAt = 0;
    }
    c.sendWaiting = !c.unsent.empty();
    return true;
}

// The connection is lost (sendLock held): the network thread sees the
// socket shut and ends.
void LoseConnection(Client& c) {
    Fail(c, lobby::kStatusLost);
    if (c.fd >= 0) shutdown(c.fd, SHUT_RDWR);
}

// Queues a message behind what waits and sends what the socket takes now;
// false when it cannot go (not connected, or the connection was lost).
bool SendMessage(Client& c, const lobby::Message& m) {
    const std::vector<uint8_t> f = lobby::Encode(m);
    std::lock_guard<std::mutex> g(c.sendLock);
    if (c.fd < 0 || c.status.load() < 0) return false;
    if (c.unsent.size() - c.unsentAt + f.size() > kMaxUnsent) {
        LoseConnection(c);
        return false;
    }
    if (c.unsentAt == c.unsent.size()) c.unsentSinceMs = NowMs();
    c.unsent.insert(c.unsent.end(), f.begin(), f.end());
    if (!FlushUnsent(c)) {
        LoseConnection(c);
        return false;
    }
    c.lastSentMs = NowMs();
    return true;
}

// The network thread's turn at the queue: what the socket takes goes; false
// when the connection is to end (a socket error, or bytes that made no way
// for the send time-out).
bool SendWaiting(Client& c) {
    std::lock_guard<std::mutex> g(c.sendLock);
    if (!c.sendWaiting) return true;
    return FlushUnsent(c) && (!c.sendWaiting || NowMs() - c.unsentSinceMs < kSendTimeoutMs);
}

void ReaderThread(Client* cp) {
    Client& c = *cp;
    // Texts the hello could not carry whole are refused here, as the service would.
    if (c.room.empty() || c.room.size() > lobby::kMaxRoom) return Fail(c, lobby::kStatusBadRoom);
    if (c.user.empty() || c.user.size() > lobby::kMaxName) return Fail(c, lobby::kStatusBadName);
    int fd = ConnectWithTimeout(c.host, c.port);
    if (fd < 0) return Fail(c, lobby::kStatusUnreachable);
    {
        std::lock_guard<std::mutex> g(c.sendLock);
        c.fd = fd;
    }
    lobby::Message hello;
    hello.kind = lobby::kHello;
    hello.room = c.room;
    hello.user = c.user;
    hello.token = c.token;
    if (!SendMessage(c, hello)) return Fail(c, lobby::kStatusUnreachable);
    lobby::FrameReader frames;
    auto since = Clock::now();
    uint8_t buf[16384];
    while (!c.stop && c.status.load() >= 0) {
        if (c.status.load() == 0 && Clock::now() - since > kWelcomeTimeout) return Fail(c, lobby::kStatusUnreachable);
        // A connection the game leaves quiet (its menus, the standings) says
        // it is still there well within the service's idle time-out.
        if (c.status.load() > 0 && c.idleMs && NowMs() - c.lastSentMs.load() >= c.idleMs / 4) {
            lobby::Message still;
            still.kind = lobby::kKeepAlive;
            if (!SendMessage(c, still)) return Fail(c, lobby::kStatusLost);
        }
        if (!SendWaiting(c)) {
            std::lock_guard<std::mutex> g(c.sendLock);
            return LoseConnection(c);
        }
        pollfd p{fd, static_cast<short>(POLLIN | (c.sendWaiting ? POLLOUT : 0)), 0};
        int r = poll(&p, 1, 50);
        if (r == 0 || (r > 0 && !(p.revents & (POLLIN | POLLHUP | POLLERR)))) continue;
        if (r < 0) {
            if (errno == EINTR) continue;
            return Fail(c, lobby::kStatusLost);
        }
        ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            return Fail(c, c.status.load() == 0 ? lobby::kStatusUnreachable : lobby::kStatusLost);
        }
        if (!frames.Feed(buf, static_cast<size_t>(got))) return Fail(c, lobby::kStatusLost);
        uint8_t kind;
        std::vector<uint8_t> body;
        lobby::FrameReader::Result res;
        while ((res = frames.Next(kind, body)) == lobby::FrameReader::Result::kFrame) {
            lobby::Message m;
            if (!lobby::Decode(kind, body.data(), body.size(), m) || kind < lobby::kWelcome) return Fail(c, lobby::kStatusLost);
            std::unique_lock<std::mutex> g(c.lock);
            switch (kind) {
            case lobby::kWelcome:
                if (c.status.load() != 0) return Fail(c, lobby::kStatusLost);
                c.myNumber = static_cast<int32_t>(m.number);
                c.wasRunning = m.wasRunning != 0;
                c.slots = m.slots;
                c.idleMs = m.idleMs;
                for (auto& p : m.players) c.players[p.number] = p.name;
                c.options = m.options;
                c.publicInfo = m.data;
                c.status = 1;
                break;
            case lobby::kDbResult:
                // Only an answer the game waits for is kept; a lobby that
                // answers what was never asked (or twice) is dropped.
                if (!c.dbAnswers.Accept(std::move(m))) {
                    g.unlock();
                    std::lock_guard<std::mutex> sending(c.sendLock);
                    return LoseConnection(c);
                }
                c.dbDone.notify_all();
                break;
            case lobby::kKicked:
                return Fail(c, c.status.load() == 0 ? StatusOfRefusal(m.text) : lobby::kStatusTurnedAway);
            default:
                if (c.events.size() >= kMaxEvents) return Fail(c, lobby::kStatusLost);  // the game stopped reading
                c.events.push_back(std::move(m));
                break;
            }
        }
        if (res == lobby::FrameReader::Result::kBad) return Fail(c, lobby::kStatusLost);
    }
}

// Ends the network thread (it looks at the stop flag every pass), gives
// what is still queued a moment to go, and closes.
void Disconnect(Client& c) {
    c.stop = true;
    if (c.reader.joinable()) c.reader.join();
    std::lock_guard<std::mutex> g(c.sendLock);
    if (c.fd >= 0) {
        const int64_t until = NowMs() + kCloseFlushMs;
        while (c.status.load() >= 0 && FlushUnsent(c) && c.sendWaiting && NowMs() < until) {
            pollfd p{c.fd, POLLOUT, 0};
            poll(&p, 1, static_cast<int>(std::max<int64_t>(0, until - NowMs())));
        }
        shutdown(c.fd, SHUT_RDWR);
        close(c.fd);
    }
    c.fd = -1;
    c.unsent.clear();
    c.unsentAt = 0;
    c.sendWaiting = false;
}

// Hands queued events to the game's callbacks, one at a time, without the lock
// held while a callback runs (it calls back into the library). Nothing is
// handed out before the game-message callback is registered: the game
// registers its callbacks only once the connection is up.
void Deliver(Client& c) {
    std::unique_lock<std::mutex> g(c.lock);
    if (c.delivering) return;
    c.delivering = true;
    if (c.publicInfoWanted && c.onPublicInfo && c.publicInfo.size() == lobby::kPublicInfoSize) {
        c.publicInfoWanted = false;
        auto fn = c.onPublicInfo;
        std::vector<uint8_t> info = c.publicInfo;
        g.unlock();
        fn(info.data());
        g.lock();
    }
    while (c.onGame && !c.events.empty()) {
        lobby::Message m = std::move(c.events.front());
        c.events.pop_front();
        switch (m.kind) {
        case lobby::kGameFrom:
            if (auto fn = c.onGame) {
                g.unlock();
                fn(m.data.data(), static_cast<int32_t>(m.number), static_cast<int32_t>(m.data.size()));
                g.lock();
            }
            break;
        case lobby::kChat:
            if (auto fn = c.onChat) {
                uint8_t sender[kSenderRecord] = {};
                std::memcpy(sender, m.name.data(), m.name.size());
                std::memcpy(sender + 28, &m.b, 4);
                std::memcpy(sender + 32, &m.a, 4);
                g.unlock();
                fn(m.text.c_str(), sender);
                g.lock();
            }
            break;
        case lobby::kJoined:
            c.players[m.number] = m.name;
            c.newPlayer = static_cast<int32_t>(m.number);
            if (auto fn = c.onJoined) {
                g.unlock();
                fn();
                g.lock();
            }
            break;
        case lobby::kLeft:
            c.players.erase(m.number);
            if (auto fn = c.onLeft) {
                g.unlock();
                fn(static_cast<int32_t>(m.number));
                g.lock();
            }
            break;
        default: break;
        }
    }
    c.delivering = false;
}

bool Connected(Client& c) { return c.started && c.status.load() > 0; }

}  // namespace

LOBBY_EXPORT int32_t InitializeDLL(const char* startText, uint32_t, uint32_t) {
    Client& c = C();
    if (c.started) return 0;
    std::string text = startText ? startText : "";
    if (text.empty())
        if (const char* env = std::getenv("KV_LOBBY_START")) text = env;
    if (!ParseStart(text, c)) return 0;
    const char* token = std::getenv("KV_LOBBY_TOKEN");
    c.token = token ? std::string(token).substr(0, lobby::kMaxToken) : "";
    c.stop = false;
    c.status = 0;
    c.myNumber = -1;
    c.wasRunning = false;
    c.idleMs = 0;
    c.players.clear();
    c.options.clear();
    c.events.clear();
    c.dbAnswers.Clear();
    c.publicInfo.clear();
    c.newPlayer = -1;
    c.started = true;
    c.reader = std::thread(ReaderThread, &c);
    return 1;
}

LOBBY_EXPORT void CloseDLL() {
    Client& c = C();
    Disconnect(c);
    std::lock_guard<std::mutex> g(c.lock);
    c.started = false;
    c.onGame = nullptr;
    c.onChat = nullptr;
    c.onLeft = nullptr;
    c.onJoined = nullptr;
    c.onPublicInfo = nullptr;
    c.events.clear();
    c.dbAnswers.Clear();
}

LOBBY_EXPORT int32_t CheckGameConnectStatus() {
    Client& c = C();
    if (!c.started) return -1;
    Deliver(c);
    return c.status.load();
}

LOBBY_EXPORT int32_t GetMyPlayerNumber() {
    std::lock_guard<std::mutex> g(C().lock);
    return C().myNumber;
}

LOBBY_EXPORT int32_t GetNumberOfPlayers(char* text30) {
    Client& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    int32_t highest = c.players.empty() ? 0 : static_cast<int32_t>(c.players.rbegin()->first);
    if (text30) std::snprintf(text30, 30, "%d", highest);
    return static_cast<int32_t>(c.slots);
}

LOBBY_EXPORT int32_t GetPlayerXName(char* name26, int32_t number) {
    Client& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    auto it = number >= 0 ? c.players.find(static_cast<uint32_t>(number)) : c.players.end();
    if (it == c.players.end()) return 0;
    if (name26) std::snprintf(name26, lobby::kMaxName + 1, "%s", it->second.c_str());
    return 1;
}

LOBBY_EXPORT int32_t GetNewPlayersIndex() {
    std::lock_guard<std::mutex> g(C().lock);
    return C().newPlayer;
}

LOBBY_EXPORT void ActivateNewPlayerX(int32_t number) {
    if (!Connected(C()) || number < 0 || number >= static_cast<int32_t>(lobby::kMaxPlayers)) return;
    lobby::Message m;
    m.kind = lobby::kActivate;
    m.number = static_cast<uint32_t>(number);
    SendMessage(C(), m);
}

static int32_t SendGame(int32_t to, const void* message, int32_t size) {
    if (!Connected(C()) || !message || size <= 0 || static_cast<size_t>(size) > lobby::kMaxGameMessage) return 0;
    if (to < lobby::kToEverybody || to >= static_cast<int32_t>(lobby::kMaxPlayers)) return 0;
    lobby::Message m;
    m.kind = lobby::kGame;
    m.to = to;
    const uint8_t* p = static_cast<const uint8_t*>(message);
    m.data.assign(p, p + size);
    return SendMessage(C(), m) ? 1 : 0;
}

LOBBY_EXPORT int32_t SendTCPMessage(const void* message, int32_t size) {
    return SendGame(lobby::kToEverybody, message, size);
}
LOBBY_EXPORT int32_t SendTCPPointMessage(int32_t number, const void* message, int32_t size) {
    return number < 0 ? 0 : SendGame(number, message, size);
}
LOBBY_EXPORT int32_t SendUDPMessage(int32_t number, const void* message, int32_t size) {
    return SendGame(number < 0 ? lobby::kToEverybody : number, message, size);
}

LOBBY_EXPORT int32_t CheckForAnyTCPMessage() {
    Deliver(C());
    return 0;
}
// Messages arrive through the game-message callback only.
LOBBY_EXPORT int32_t PeekForTCPMessage(int32_t* size) {
    if (size) *size = 0;
    return 0;
}
LOBBY_EXPORT int32_t RecvTCPMessage(void*, int32_t* size, int32_t*) {
    if (size) *size = 0;
    return 0;
}

LOBBY_EXPORT int32_t SendUserComplaint(const char* playerName, const char* text) {
    if (!Connected(C()) || !playerName || !text) return 0;
    lobby::Message m;
    m.kind = lobby::kComplaint;
    m.name = std::string(playerName).substr(0, lobby::kMaxName);
    m.text = std::string(text).substr(0, lobby::kMaxText);
    return SendMessage(C(), m) ? 1 : 0;
}

LOBBY_EXPORT void GameClose() {
    Client& c = C();
    if (!c.started) return;
    lobby::Message bye;
    bye.kind = lobby::kBye;
    SendMessage(c, bye);
    Disconnect(c);
    Fail(c, lobby::kStatusLost);
}

LOBBY_EXPORT void SetGameState(int32_t state, int32_t value) {
    if (!Connected(C())) return;
    lobby::Message m;
    m.kind = lobby::kSetState;
    m.a = static_cast<uint32_t>(state);
    m.b = static_cast<uint32_t>(value);
    SendMessage(C(), m);
}

template <typename Fn>
static void Register(Fn& slot, int32_t on, Fn fn) {
    std::lock_guard<std::mutex> g(C().lock);
    slot = on ? fn : nullptr;
}

LOBBY_EXPORT void TellMeGameMessReceived(int32_t on, LobbyGameMessageFn fn, int32_t, int32_t) {
    Register(C().onGame, on, fn);
}
LOBBY_EXPORT void TellMeSpecialChatReceived(int32_t on, LobbySpecialChatFn fn, int32_t, int32_t) {
    Register(C().onChat, on, fn);
}
LOBBY_EXPORT void TellMePlayerLeftGame(int32_t on, LobbyPlayerLeftFn fn, int32_t, int32_t) {
    Register(C().onLeft, on, fn);
}
LOBBY_EXPORT void TellMePlayerJoined(int32_t on, LobbyPlayerJoinedFn fn, int32_t, int32_t) {
    Register(C().onJoined, on, fn);
}
// Calls back at once when the information is known (it comes with the
// welcome), else from the next CheckGameConnectStatus after it arrived.
LOBBY_EXPORT void TellMeUserPublicInfo(int32_t on, LobbyPublicInfoFn fn, int32_t, int32_t, const char*) {
    Client& c = C();
    {
        std::lock_guard<std::mutex> g(c.lock);
        c.onPublicInfo = on ? fn : nullptr;
        c.publicInfoWanted = on && fn;
    }
    if (on && fn) Deliver(c);
}
LOBBY_EXPORT void TellMeChatMessReceived(int32_t, LobbyPlainFn, int32_t, int32_t) {}
LOBBY_EXPORT void TellMeGameConnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}
LOBBY_EXPORT void TellMeUserDisconnected(int32_t, LobbyPlainFn, int32_t, int32_t) {}

LOBBY_EXPORT int32_t WasGameRunning() {
    std::lock_guard<std::mutex> g(C().lock);
    return C().wasRunning ? 1 : 0;
}

LOBBY_EXPORT int32_t GetGameOption(const char* name, char* out256) {
    Client& c = C();
    if (!name || !out256) return 0;
    std::lock_guard<std::mutex> g(c.lock);
    for (auto& [k, v] : c.options)
        if (k == name) {
            std::snprintf(out256, lobby::kMaxOptionText + 1, "%s", v.c_str());
            return 1;
        }
    return 0;
}

LOBBY_EXPORT int32_t CheckPlayersJoiningStatus() { return Connected(C()) ? 1 : 0; }

LOBBY_EXPORT int32_t TournamentDBExec(void*, const char* procedure, const void* input, int32_t inputSize,
                                      void* output, int32_t* outputSize) {
    Client& c = C();
    if (!Connected(c)) return lobby::kDbNotConnected;
    if (!procedure || !output || !outputSize || *outputSize <= 0 || inputSize < 0 ||
        static_cast<size_t>(inputSize) > lobby::kMaxDbInput || (inputSize > 0 && !input) ||
        std::strlen(procedure) > lobby::kMaxProc)
        return -2;
    lobby::Message m;
    m.kind = lobby::kDbExec;
    m.proc = procedure;
    const uint8_t* p = static_cast<const uint8_t*>(input);
    if (inputSize > 0) m.data.assign(p, p + inputSize);
    m.outCap = static_cast<uint32_t>(*outputSize) < lobby::kMaxDbOutput ? static_cast<uint32_t>(*outputSize)
                                                                        : lobby::kMaxDbOutput;
    {
        std::lock_guard<std::mutex> g(c.lock);
        m.request = c.nextRequest++;
        if (!c.dbAnswers.Expect(m.request)) return -2;
    }
    lobby::Message r;
    {
        const bool sent = SendMessage(c, m);
        std::unique_lock<std::mutex> g(c.lock);
        if (sent)
            c.dbDone.wait_for(g, kDbTimeout,
                              [&] { return c.dbAnswers.Answered(m.request) || c.status.load() < 0; });
        if (!c.dbAnswers.Take(m.request, r)) {
            if (!sent || c.status.load() < 0) return lobby::kDbNotConnected;
            c.dbAnswers.GiveUp(m.request);
            return lobby::kDbNoAnswer;
        }
    }
    if (r.status != 0) return r.status;
    if (r.data.size() > static_cast<size_t>(*outputSize)) return -5;
    if (!r.data.empty()) std::memcpy(output, r.data.data(), r.data.size());
    *outputSize = static_cast<int32_t>(r.data.size());
    return 0;
}
