// The session layer over TCP and UDP sockets (see dplay.h).
#include "platform/dplay/dplay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/win/profile.h"

namespace dplay {
namespace {

// Frame kinds.
enum Kind : u8 {
    kJoinRequest = 1,   // application[16], listen port u16, short name, long name
    kJoinAnswer = 2,    // result i32, id u32, next id u32, instance[16], name, max u32, members
    kPeerHello = 3,     // id u32, listen port u16, created u8, short name, long name
    kPlayerCreate = 4,  // short name, long name
    kData = 5,          // payload
    kEnumQuery = 6,     // application[16]
    kEnumAnswer = 7,    // session description
    kSessionFlags = 8,  // joining disabled u8, next id u32
    kRemove = 9,        // id u32
    kPlayerName = 10,   // short name, long name
    kMemberAdded = 11,  // host to members: id u32, address u32, listen port u16
};

// Bytes read from one peer per service pass (one largest frame), so that
// every peer gets the same share of a pass and a peer sending at full speed
// cannot hold the others up.
constexpr u32 kReadBudget = kMaxFrame + 8;
constexpr int kAcceptsPerPass = 4;
// After a connection was refused the listening socket rests this long, so
// that a refused peer reconnecting in a tight loop costs a few accepts a
// second instead of a pass's worth every pass. Joiners wait in the backlog.
constexpr u64 kRefusalRestMs = 50;
// How long closing the session waits for queued sends to leave.
constexpr u32 kCloseFlushMs = 100;
constexpr u32 kFirstPlayerId = 1;
constexpr u32 kMaxName = 255;

u64 NowMs() {
    using namespace std::chrono;
    return static_cast<u64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct Writer {
    std::vector<u8> b;
    void U8(u8 v) { b.push_back(v); }
    void U16(u16 v) { U8(static_cast<u8>(v)), U8(static_cast<u8>(v >> 8)); }
    void U32(u32 v) { U16(static_cast<u16>(v)), U16(static_cast<u16>(v >> 16)); }
    void Bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + n); }
    void Str(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), kMaxName);
        U16(static_cast<u16>(n));
        Bytes(s.data(), n);
    }
};

// Reads a body; every read checks what remains and sets `bad` instead of
// reading past the end.
struct Reader {
    const u8* p;
    u32 left;
    bool bad = false;
    bool Need(u32 n) {
        if (bad || left < n) bad = true;
        return !bad;
    }
    u8 U8() {
        if (!Need(1)) return 0;
        --left;
        return *p++;
    }
    u16 U16() {
        const u16 lo = U8();
        return static_cast<u16>(lo | (U8() << 8));
    }
    u32 U32() {
        const u32 lo = U16();
        return lo | (static_cast<u32>(U16()) << 16);
    }
    void Bytes(void* out, u32 n) {
        if (!Need(n)) return;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
    }
    std::string Str() {
        const u16 n = U16();
        if (n > kMaxName || !Need(n)) {
            bad = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
};

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

void SetNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in Address(u32 ip, u16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Writes the whole buffer, waiting up to 2 s for room.
bool WriteAll(int fd, const u8* data, size_t size) {
    while (size) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 2000) <= 0) return false;
    }
    return true;
}

std::vector<u8> Frame(u8 kind, const std::vector<u8>& body) {
    Writer w;
    w.U32(static_cast<u32>(body.size() + 1));
    w.U8(kind);
    w.Bytes(body.data(), body.size());
    return std::move(w.b);
}

// Connects (blocking, up to waitMs) and returns the socket, -1 on failure.
int ConnectTo(u32 ip, u16 port, u32 waitMs) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    SetNonBlocking(fd);
    SetNoDelay(fd);
    const sockaddr_in a = Address(ip, port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, static_cast<int>(waitMs)) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads one whole frame from a blocking-style wait; false on time-out, a
// closed socket or a frame over the limit.
bool ReadFrameWait(int fd, u8* kind, std::vector<u8>* body, u32 waitMs) {
    const u64 deadline = NowMs() + waitMs;
    std::vector<u8> buf;
    u32 need = 4;
    while (buf.size() < need) {
        const u64 now = NowMs();
        if (now >= deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) return false;
        u8 tmp[4096];
        const size_t want = std::min<size_t>(sizeof tmp, need - buf.size());
        const ssize_t n = recv(fd, tmp, want, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        buf.insert(buf.end(), tmp, tmp + n);
        if (buf.size() == 4 && need == 4) {
            const u32 len = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<u32>(buf[3]) << 24);
            if (len < 1 || len > kMaxFrame) return false;
            need = 4 + len;
        }
    }
    *kind = buf[4];
    body->assign(buf.begin() + 5, buf.end());
    return true;
}

u16 EnvPort(const char* name, u16 fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    const long n = std::strtol(v, nullptr, 10);
    return n > 0 && n < 65536 ? static_cast<u16>(n) : fallback;
}

}  // namespace

struct Object::Member {
    u32 id = 0;
    u32 address = 0;  // IPv4 host order; 0 for the member reached as host
    u16 port = 0;
    bool created = false;
    std::string shortName, longName;
};

struct Object::Peer {
    int fd = -1;
    u32 id = 0;        // 0 until the peer has said who it is
    u32 address = 0;   // as seen on the socket
    std::vector<u8> in;
    // Frames not yet taken by the socket, from outAt on.
    std::vector<u8> out;
    size_t outAt = 0;
    // A send failed or the backlog passed its bound: dropped at the next pass.
    bool dead = false;
    // Bytes of this peer's messages in the receive queue.
    u32 queued = 0;
    // When the connection was taken (NowMs); one that has not said who it is
    // within kHelloTimeoutMs is dropped.
    u64 since = 0;
    // A hello naming an id the host has not announced yet: the peer waits
    // (its later frames unread) until the host's announcement comes.
    u32 helloId = 0;
    u16 helloPort = 0;
    // Announced and taken as that member: its waiting frames are read at
    // the next pass.
    bool unparked = false;
    // Bytes received in the current one-second window; a peer past
    // kFloodBytesPerSecond is flooding and is disconnected.
    u64 windowStart = 0;
    u32 windowBytes = 0;
    bool flooding = false;
};

Config LoadConfig(const char* iniFile) {
    Config c;
    if (iniFile) {
        c.enumPortFirst = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "EnumPortFirst", c.enumPortFirst, iniFile));
        c.enumPortLast = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "EnumPortLast", c.enumPortLast, iniFile));
        c.modemPort = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "ModemPort", c.modemPort, iniFile));
    }
    if (const char* v = std::getenv("KV_DPLAY_PORTS")) {
        unsigned first = 0, last = 0;
        if (std::sscanf(v, "%u-%u", &first, &last) == 2 && first > 0 && first <= last && last < 65536) {
            c.enumPortFirst = static_cast<u16>(first);
            c.enumPortLast = static_cast<u16>(last);
        }
    }
    c.modemPort = EnvPort("KV_DPLAY_MODEM_PORT", c.modemPort);
    if (c.enumPortLast < c.enumPortFirst) c.enumPortLast = c.enumPortFirst;
    return c;
}

Object::Object(const Config& config) : config_(config) {}

Object::~Object() { Close(); }

i32 Object::InitializeConnection(Provider provider, const std::string& address) {
    if (provider == Provider::kIpx || provider == Provider::kSerial) return kErrNotAvailable;
    provider_ = provider;
    address_ = address;
    initialized_ = true;
    return kOk;
}

bool Object::Listen(u16 port) {
    if (listenFd_ >= 0) return true;
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Address(INADDR_ANY, port);
    socklen_t len = sizeof a;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(listenFd_, 16) < 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    SetNonBlocking(listenFd_);
    listenPort_ = ntohs(a.sin_port);
    return true;
}

// The host answers queries on the first free port of the range.
bool Object::OpenEnumSocket() {
    if (enumFd_ >= 0 || provider_ != Provider::kTcpIp) return enumFd_ >= 0;
    for (u32 port = config_.enumPortFirst; port <= config_.enumPortLast; ++port) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return false;
        const sockaddr_in a = Address(INADDR_ANY, static_cast<u16>(port));
        if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            SetNonBlocking(fd);
            enumFd_ = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

std::vector<u8> Object::DescribeSession() const {
    Writer w;
    w.Bytes(instance_, 16);
    w.Bytes(application_, 16);
    w.Str(sessionName_);
    w.U32(static_cast<u32>(members_.size()));
    w.U32(maxPlayers_);
    w.U8(joiningDisabled_ ? 1 : 0);
    w.U16(listenPort_);
    return std::move(w.b);
}

i32 Object::EnumSessions(const u8 application[16], u32 waitMs, std::vector<SessionInfo>* out) {
    if (!initialized_ || !out) return kErrGeneric;
    out->clear();
    auto parse = [&](const std::vector<u8>& body, u32 ip) {
        Reader r{body.data(), static_cast<u32>(body.size())};
        SessionInfo s;
        r.Bytes(s.instance, 16);
        r.Bytes(s.application, 16);
        s.name = r.Str();
        s.players = r.U32();
        s.maxPlayers = r.U32();
        s.joiningDisabled = r.U8() != 0;
        s.hostPort = r.U16();
        s.hostAddress = ip;
        if (r.bad || std::memcmp(s.application, application, 16) != 0) return;
        for (const SessionInfo& known : *out)
            if (std::memcmp(known.instance, s.instance, 16) == 0) return;
        out->push_back(std::move(s));
    };
    Writer q;
    q.Bytes(application, 16);
    if (provider_ == Provider::kModem) {
        // Dialling: the number is a port on this machine.
        const long port = std::strtol(address_.c_str(), nullptr, 10);
        if (port <= 0 || port > 65535) return kErrNoConnection;
        const int fd = ConnectTo(INADDR_LOOPBACK, static_cast<u16>(port), waitMs);
        if (fd < 0) return kErrNoConnection;
        const std::vector<u8> f = Frame(kEnumQuery, q.b);
        u8 kind = 0;
        std::vector<u8> body;
        if (WriteAll(fd, f.data(), f.size()) && ReadFrameWait(fd, &kind, &body, waitMs) && kind == kEnumAnswer)
            parse(body, INADDR_LOOPBACK);
        close(fd);
        return kOk;
    }
    u32 target = INADDR_LOOPBACK;
    in_addr parsed{};
    if (!address_.empty() && inet_pton(AF_INET, address_.c_str(), &parsed) == 1) target = ntohl(parsed.s_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return kErrGeneric;
    SetNonBlocking(fd);
    const std::vector<u8> f = Frame(kEnumQuery, q.b);
    for (u32 port = config_.enumPortFirst; port <= config_.enumPortLast; ++port) {
        const sockaddr_in a = Address(target, static_cast<u16>(port));
        sendto(fd, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    const u64 deadline = NowMs() + waitMs;
    for (;;) {
        // Our own session answers too when this process hosts one.
        Service(0);
        const u64 now = NowMs();
        if (now >= deadline) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<u64>(deadline - now, 10))) <= 0) continue;
        u8 buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 5) continue;
        const u32 flen = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<u32>(buf[3]) << 24);
        if (flen + 4 != static_cast<u32>(n) || buf[4] != kEnumAnswer) continue;
        parse(std::vector<u8>(buf + 5, buf + n), ntohl(from.sin_addr.s_addr));
    }
    close(fd);
    return kOk;
}

i32 Object::Create(const u8 application[16], const std::string& name, u32 maxPlayers) {
    if (!initialized_) return kErrGeneric;
    if (inSession_) return kErrGeneric;
    std::memcpy(application_, application, 16);
    std::random_device rd;
    for (u8& b : instance_) b = static_cast<u8>(rd());
    sessionName_ = name;
    maxPlayers_ = maxPlayers;
    joiningDisabled_ = false;
    if (!Listen(provider_ == Provider::kModem ? config_.modemPort : 0)) return kErrNoConnection;
    OpenEnumSocket();
    localId_ = kFirstPlayerId;
    hostId_ = localId_;
    nextId_ = localId_ + 1;
    members_.clear();
    members_.push_back(Member{localId_, 0, listenPort_, false, {}, {}});
    inSession_ = true;
    return kOk;
}

i32 Object::Join(const SessionInfo& session, u32 waitMs) {
    if (!initialized_ || inSession_) return kErrGeneric;
    if (!Listen(0)) return kErrNoConnection;
    const int fd = ConnectTo(session.hostAddress, session.hostPort, waitMs);
    if (fd < 0) return kErrNoConnection;
    Writer w;
    w.Bytes(session.application, 16);
    w.U16(listenPort_);
    w.Str({});
    w.Str({});
    const std::vector<u8> f = Frame(kJoinRequest, w.b);
    u8 kind = 0;
    std::vector<u8> body;
    if (!WriteAll(fd, f.data(), f.size()) || !ReadFrameWait(fd, &kind, &body, waitMs) || kind != kJoinAnswer) {
        close(fd);
        return kErrNoConnection;
    }
    Reader r{body.data(), static_cast<u32>(body.size())};
    const i32 result = static_cast<i32>(r.U32());
    const u32 id = r.U32();
    const u32 next = r.U32();
    u8 instance[16] = {};
    r.Bytes(instance, 16);
    std::string name = r.Str();
    const u32 max = r.U32();
    const u32 count = r.U32();
    if (r.bad || result != kOk || id == 0 || count > r.left / 12) {
        close(fd);
        return r.bad ? kErrGeneric : (result != kOk ? result : kErrGeneric);
    }
    std::vector<Member> members;
    for (u32 i = 0; i < count && !r.bad; ++i) {
        Member m;
        m.id = r.U32();
        m.address = r.U32();
        m.port = r.U16();
        m.created = r.U8() != 0;
        m.shortName = r.Str();
        m.longName = r.Str();
        if (m.address == 0) m.address = session.hostAddress;
        members.push_back(std::move(m));
    }
    if (r.bad) {
        close(fd);
        return kErrGeneric;
    }
    std::memcpy(application_, session.application, 16);
    std::memcpy(instance_, instance, 16);
    sessionName_ = std::move(name);
    maxPlayers_ = max;
    localId_ = id;
    nextId_ = next;
    hostId_ = members.empty() ? id : members.front().id;
    members_ = members;
    members_.push_back(Member{id, 0, listenPort_, false, {}, {}});
    SetNonBlocking(fd);
    auto host = std::make_unique<Peer>();
    host->fd = fd;
    host->id = hostId_;
    host->address = session.hostAddress;
    peers_.push_back(std::move(host));
    // The full mesh: say hello to every other member.
    for (const Member& m : members) {
        if (m.id == hostId_) continue;
        const int pfd = ConnectTo(m.address, m.port, waitMs);
        if (pfd < 0) continue;  // it will be dropped as a member when the host says so
        Writer h;
        h.U32(localId_);
        h.U16(listenPort_);
        h.U8(0);
        h.Str({});
        h.Str({});
        const std::vector<u8> hf = Frame(kPeerHello, h.b);
        if (!WriteAll(pfd, hf.data(), hf.size())) {
            close(pfd);
            continue;
        }
        auto p = std::make_unique<Peer>();
        p->fd = pfd;
        p->id = m.id;
        p->address = m.address;
        peers_.push_back(std::move(p));
    }
    std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.id < b.id; });
    inSession_ = true;
    ElectHost();
    return kOk;
}

void Object::Close() {
    FlushBeforeClose(kCloseFlushMs);
    for (auto& p : peers_)
        if (p->fd >= 0) close(p->fd);
    peers_.clear();
    retired_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    if (enumFd_ >= 0) close(enumFd_);
    listenFd_ = enumFd_ = -1;
    members_.clear();
    queue_.clear();
    event_.Reset();
    inSession_ = false;
    playerCreated_ = false;
    localId_ = hostId_ = nextId_ = 0;
}

i32 Object::CreatePlayer(const std::string& shortName, const std::string& longName, u32* id) {
    if (!inSession_) return kErrNotConnected;
    if (playerCreated_) return kErrGeneric;
    Member* me = FindMember(localId_);
    if (!me) return kErrGeneric;
    me->created = true;
    me->shortName = shortName.substr(0, kMaxName);
    me->longName = longName.substr(0, kMaxName);
    playerCreated_ = true;
    Writer w;
    w.Str(me->shortName);
    w.Str(me->longName);
    for (size_t i = 0; i < peers_.size();)
        if (peers_[i]->id && !SendFrame(*peers_[i], kPlayerCreate, w.b)) DropPeer(i);
        else ++i;
    if (id) *id = localId_;
    return kOk;
}

i32 Object::SetPlayerName(const std::string& shortName, const std::string& longName) {
    Member* me = FindMember(localId_);
    if (!inSession_ || !me) return kErrNotConnected;
    me->shortName = shortName.substr(0, kMaxName);
    me->longName = longName.substr(0, kMaxName);
    Writer w;
    w.Str(me->shortName);
    w.Str(me->longName);
    for (auto& p : peers_)
        if (p->id) SendFrame(*p, kPlayerName, w.b);
    return kOk;
}

i32 Object::DestroyPlayer(u32 id) {
    if (!inSession_) return kErrNotConnected;
    if (!IsHost() || id == localId_ || !FindMember(id)) return kErrInvalidPlayer;
    Writer w;
    w.U32(id);
    for (auto& p : peers_)
        if (p->id) SendFrame(*p, kRemove, w.b);
    for (size_t i = 0; i < peers_.size(); ++i)
        if (peers_[i]->id == id) {
            DropPeer(i);
            return kOk;
        }
    members_.erase(std::remove_if(members_.begin(), members_.end(), [&](const Member& m) { return m.id == id; }),
                   members_.end());
    QueueSystem(kSysDestroyPlayer, id);
    return kOk;
}

std::vector<PlayerInfo> Object::Players() const {
    std::vector<PlayerInfo> out;
    for (const Member& m : members_)
        if (m.created) out.push_back(PlayerInfo{m.id, m.shortName, m.longName, m.id == localId_});
    return out;
}

bool Object::IsHost() const { return inSession_ && hostId_ == localId_; }

i32 Object::Send(u32 to, u32, const void* data, u32 size) {
    if (!inSession_) return kErrNotConnected;
    if (size > kMaxFrame - 1 || (size && !data)) return kErrGeneric;
    std::vector<u8> body(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    bool found = false;
    for (size_t i = 0; i < peers_.size();) {
        Peer& p = *peers_[i];
        if (p.id && (to == 0 || p.id == to)) {
            found = true;
            if (!SendFrame(p, kData, body)) {
                DropPeer(i);
                continue;
            }
        }
        ++i;
    }
    return found || to == 0 ? kOk : kErrInvalidPlayer;
}

i32 Object::Receive(u32* from, void* buffer, u32* size, u32 flags) {
    if (!size) return kErrGeneric;
    if (queue_.empty()) return kErrNoMessages;
    Queued& q = queue_.front();
    const u32 need = static_cast<u32>(q.data.size());
    if (!buffer || *size < need) {
        *size = need;
        return kErrBufferTooSmall;
    }
    if (from) *from = q.from;
    if (need) std::memcpy(buffer, q.data.data(), need);
    *size = need;
    if (!(flags & kReceivePeek)) {
        if (Peer* p = q.from ? FindPeer(q.from) : nullptr) p->queued -= std::min(p->queued, need);
        queue_.pop_front();
    }
    return kOk;
}

i32 Object::SetJoiningDisabled(bool disabled) {
    if (!IsHost()) return kErrGeneric;
    joiningDisabled_ = disabled;
    Writer w;
    w.U8(disabled ? 1 : 0);
    w.U32(nextId_);
    for (auto& p : peers_)
        if (p->id) SendFrame(*p, kSessionFlags, w.b);
    return kOk;
}

void Object::Service(u32 waitMs) {
    retired_.clear();
    // Connections that have not said who they are in time go.
    const u64 start = NowMs();
    for (auto& p : peers_)
        if (p->id == 0 && config_.helloTimeoutMs && start - p->since >= config_.helloTimeoutMs) {
            p->dead = true;
            ++timedOutPeers_;
        }
    DropDeadPeers();
    // Peers taken as members since the last pass: their waiting frames.
    for (size_t i = 0; i < peers_.size(); ++i) {
        Peer& p = *peers_[i];
        if (!p.unparked || p.dead) continue;
        if (!ProcessFrames(p)) p.dead = true;
        if (!inSession_) return;
    }
    DropDeadPeers();
    std::vector<pollfd> fds;
    const bool listening = listenFd_ >= 0 && NowMs() >= acceptRestUntil_;
    if (listening) fds.push_back({listenFd_, POLLIN, 0});
    if (enumFd_ >= 0) fds.push_back({enumFd_, POLLIN, 0});
    const size_t firstPeer = fds.size();
    for (auto& p : peers_) {
        // A peer with a full share of the receive queue is not read (its
        // socket fills and TCP holds the sender back); hang-ups still show.
        short events = p->queued < kMaxQueuedPerPeer ? POLLIN : 0;
        if (p->outAt < p->out.size()) events |= POLLOUT;
        fds.push_back({p->fd, events, 0});
    }
    // Nothing to watch (the listening socket resting): still wait, so that
    // a caller's service loop sleeps.
    if (poll(fds.empty() ? nullptr : fds.data(), fds.size(), static_cast<int>(waitMs)) <= 0) return;
    size_t k = 0;
    if (listening && (fds[k++].revents & POLLIN)) Accept();
    if (enumFd_ >= 0 && (fds[k++].revents & POLLIN)) {
        for (int n = 0; n < 64; ++n) {
            u8 buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = recvfrom(enumFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (got < 0) break;
            if (got < 5) continue;
            const u32 flen = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<u32>(buf[3]) << 24);
            if (flen + 4 != static_cast<u32>(got) || buf[4] != kEnumQuery) continue;
            HandleEnumQuery(nullptr, buf + 5, flen - 1, &from, len);
        }
    }
    // Peers: each one with data gets one read budget per pass, starting one
    // further along every pass, so the first in the list has no advantage
    // (the list may change underneath, so peers are found again by socket).
    std::vector<std::pair<int, short>> ready;
    for (size_t i = firstPeer; i < fds.size(); ++i)
        if (fds[i].revents) ready.push_back({fds[i].fd, fds[i].revents});
    if (ready.empty()) return;
    std::rotate(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(serviceRound_++ % ready.size()),
                ready.end());
    for (const auto& [fd, revents] : ready) {
        for (size_t i = 0; i < peers_.size(); ++i) {
            Peer& p = *peers_[i];
            if (p.fd != fd) continue;
            if ((revents & POLLOUT) && !Flush(p)) p.dead = true;
            if ((revents & (POLLHUP | POLLERR)) || ((revents & POLLIN) && p.queued < kMaxQueuedPerPeer))
                if (!p.dead && !ReadPeer(p)) p.dead = true;
            break;
        }
    }
    DropDeadPeers();
}

void Object::DropDeadPeers() {
    for (size_t i = 0; i < peers_.size();)
        if (peers_[i]->dead) DropPeer(i);
        else ++i;
}

void Object::Accept() {
    // A few connections per pass, so that a peer reconnecting in a loop
    // cannot fill a pass with handshakes.
    for (int n = 0; n < kAcceptsPerPass; ++n) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // At the cap of connections that have not said who they are, the
        // rest wait in the backlog until some go.
        u32 pending = 0;
        for (const auto& p : peers_) pending += p->id == 0;
        if (pending >= kMaxPendingPeers) {
            acceptRestUntil_ = NowMs() + kRefusalRestMs;
            return;
        }
        const int fd = accept(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        if (fd < 0) {
            // Out of descriptors (or memory) the listening socket stays
            // readable: rest instead of polling it in a tight loop.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) acceptRestUntil_ = NowMs() + kRefusalRestMs;
            return;
        }
        const u32 address = ntohl(a.sin_addr.s_addr);
        const u64 now = NowMs();
        u32 fromAddress = 0;
        for (const auto& p : peers_) fromAddress += p->id == 0 && p->address == address;
        if (fromAddress >= kMaxPendingPerAddress) {
            close(fd);
            ++refusedConnections_;
            acceptRestUntil_ = now + kRefusalRestMs;
            return;
        }
        std::erase_if(refused_, [&](const std::pair<u32, u64>& r) { return r.second <= now; });
        if (std::any_of(refused_.begin(), refused_.end(), [&](const auto& r) { return r.first == address; })) {
            close(fd);
            ++refusedConnections_;
            acceptRestUntil_ = now + kRefusalRestMs;
            return;
        }
        SetNonBlocking(fd);
        SetNoDelay(fd);
        auto p = std::make_unique<Peer>();
        p->fd = fd;
        p->address = address;
        p->since = now;
        peers_.push_back(std::move(p));
    }
}

void Object::AdoptPeer(int fd) {
    SetNonBlocking(fd);
    auto p = std::make_unique<Peer>();
    p->fd = fd;
    p->address = INADDR_LOOPBACK;
    p->since = NowMs();
    peers_.push_back(std::move(p));
}

bool Object::ReadPeer(Peer& peer) {
    u32 budget = kReadBudget;
    while (budget && peer.queued < kMaxQueuedPerPeer) {
        const size_t had = peer.in.size();
        peer.in.resize(had + std::min<size_t>(16384, budget));
        const ssize_t n = recv(peer.fd, peer.in.data() + had, peer.in.size() - had, 0);
        peer.in.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return false;
        }
        budget -= static_cast<u32>(n);
        const u64 now = NowMs();
        if (now - peer.windowStart >= 1000) {
            peer.windowStart = now;
            peer.windowBytes = 0;
        }
        peer.windowBytes += static_cast<u32>(n);
        if (peer.windowBytes > kFloodBytesPerSecond) {
            peer.flooding = true;
            return false;
        }
        if (!ProcessFrames(peer)) return false;
        if (!inSession_) return true;
    }
    return true;
}

// Handles the whole frames in the peer's buffer; false when the peer is to
// be dropped. A peer waiting for its announcement keeps its frames.
bool Object::ProcessFrames(Peer& peer) {
    peer.unparked = false;
    size_t at = 0;
    const u32 id = peer.id;
    while (peer.in.size() - at >= 4) {
        if (peer.id == 0 && peer.helloId != 0) {
            // Waiting: a hello and a player are all an honest joiner sends.
            if (peer.in.size() - at > kReadBudget) return false;
            break;
        }
        const u8* h = peer.in.data() + at;
        const u32 len = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<u32>(h[3]) << 24);
        if (len < 1 || len > kMaxFrame) return false;
        if (peer.in.size() - at < 4 + static_cast<size_t>(len)) break;
        const std::vector<u8> body(h + 5, h + 4 + len);
        const u8 kind = h[4];
        at += 4 + len;
        const int fd = peer.fd;
        HandleFrame(peer, kind, body.data(), len - 1);
        // A frame may have removed this peer or told us to leave.
        if (!inSession_ && id != 0) return true;
        if (peer.fd < 0) {
            peer.fd = fd;  // closed by the caller
            return false;
        }
    }
    peer.in.erase(peer.in.begin(), peer.in.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// Answers a search: by datagram (no peer) or on the querying connection.
void Object::HandleEnumQuery(Peer* peer, const u8* body, u32 size, const void* addr, u32 addrLen) {
    if (!inSession_ || !IsHost() || size < 16 || std::memcmp(body, application_, 16) != 0) return;
    if (peer) {
        SendFrame(*peer, kEnumAnswer, DescribeSession());
        return;
    }
    const std::vector<u8> f = Frame(kEnumAnswer, DescribeSession());
    sendto(enumFd_, f.data(), f.size(), 0, static_cast<const sockaddr*>(addr), addrLen);
}

void Object::HandleFrame(Peer& peer, u8 kind, const u8* body, u32 size) {
    Reader r{body, size};
    if (peer.id == 0) {
        // Who the peer is comes first: a join, a hello or a query.
        if (kind == kEnumQuery) {
            HandleEnumQuery(&peer, body, size, nullptr, 0);
            return;
        }
        if (kind == kJoinRequest) {
            u8 app[16] = {};
            r.Bytes(app, 16);
            const u16 port = r.U16();
            if (r.bad) {
                peer.fd = -1;  // dropped by the caller
                return;
            }
            Writer w;
            i32 result = kOk;
            if (!inSession_ || !IsHost() || std::memcmp(app, application_, 16) != 0) result = kErrNoConnection;
            else if (joiningDisabled_) result = kErrJoiningDisabled;
            else if (members_.size() >= maxPlayers_) result = kErrSessionFull;
            const u32 id = result == kOk ? TakeNextId() : 0;
            w.U32(static_cast<u32>(result));
            w.U32(id);
            w.U32(nextId_);
            w.Bytes(instance_, 16);
            w.Str(sessionName_);
            w.U32(maxPlayers_);
            w.U32(static_cast<u32>(members_.size()));
            for (const Member& m : members_) {
                w.U32(m.id);
                w.U32(m.id == localId_ ? 0 : m.address);
                w.U16(m.port);
                w.U8(m.created ? 1 : 0);
                w.Str(m.shortName);
                w.Str(m.longName);
            }
            SendFrame(peer, kJoinAnswer, w.b);
            if (result != kOk) return;
            peer.id = id;
            members_.push_back(Member{id, peer.address, port, false, {}, {}});
            // Every member learns the newcomer, whose hello it then takes,
            // and the next id, so that a new host goes on from it.
            Writer a;
            a.U32(id);
            a.U32(peer.address);
            a.U16(port);
            Writer f;
            f.U8(joiningDisabled_ ? 1 : 0);
            f.U32(nextId_);
            for (auto& p : peers_)
                if (p->id && p->id != id) {
                    SendFrame(*p, kMemberAdded, a.b);
                    SendFrame(*p, kSessionFlags, f.b);
                }
            return;
        }
        if (kind == kPeerHello) {
            // Joins go through the host: a hello is taken only for an id the
            // host announced, from the address it saw, once. An id not
            // announced yet waits for the announcement (or the hello time-out).
            const u32 id = r.U32();
            const u16 port = r.U16();
            r.U8();
            if (r.bad || id == 0 || id == localId_ || !inSession_ || peer.helloId) {
                peer.fd = -1;
                return;
            }
            peer.helloId = id;
            peer.helloPort = port;
            if (FindMember(id) && !TakeHello(peer)) peer.fd = -1;
            return;
        }
        peer.fd = -1;
        return;
    }
    Member* m = FindMember(peer.id);
    switch (kind) {
    case kData:
        peer.queued += size;
        Enqueue(peer.id, std::vector<u8>(body, body + size));
        return;
    case kPlayerCreate:
    case kPlayerName: {
        std::string s = r.Str(), l = r.Str();
        if (r.bad || !m) return;
        m->shortName = std::move(s);
        m->longName = std::move(l);
        if (kind == kPlayerCreate && !m->created) {
            m->created = true;
            QueueSystem(kSysCreatePlayer, m->id);
        }
        return;
    }
    case kSessionFlags: {
        const u8 disabled = r.U8();
        const u32 next = r.U32();
        // The session's flags and ids are the host's alone.
        if (r.bad || peer.id != hostId_) return;
        joiningDisabled_ = disabled != 0;
        nextId_ = std::max(nextId_, next);
        return;
    }
    case kMemberAdded: {
        const u32 id = r.U32();
        const u32 address = r.U32();
        const u16 port = r.U16();
        if (r.bad || peer.id != hostId_ || id == 0 || id == localId_ || FindMember(id)) return;
        members_.push_back(Member{id, address, port, false, {}, {}});
        std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.id < b.id; });
        for (auto& p : peers_)
            if (p->id == 0 && p->helloId == id && p->fd >= 0) {
                if (!TakeHello(*p)) p->dead = true;
                break;
            }
        return;
    }
    case kRemove: {
        const u32 id = r.U32();
        if (r.bad || peer.id != hostId_) return;
        if (id == localId_) {
            // Put out of the session by the host. The host's peer is the one
            // whose frame this is: the list empties, its peers live on until
            // the next pass.
            for (auto& p : peers_) {
                if (p->fd >= 0) close(p->fd);
                p->fd = -1;
                p->dead = true;
                retired_.push_back(std::move(p));
            }
            peers_.clear();
            members_.clear();
            inSession_ = false;
            QueueSystem(kSysSessionLost, 0);
            return;
        }
        for (size_t i = 0; i < peers_.size(); ++i)
            if (peers_[i]->id == id && peers_[i].get() != &peer) {
                DropPeer(i);
                return;
            }
        // A member we never heard from.
        std::erase_if(members_, [&](const Member& m) { return m.id == id && !m.created && id != hostId_; });
        return;
    }
    default:
        // Anything else from an identified peer is a protocol fault.
        peer.fd = -1;
        return;
    }
}

// Takes a waiting hello as the announced member it names: false when that
// member is already connected or was announced from another address.
bool Object::TakeHello(Peer& peer) {
    const u32 id = peer.helloId;
    Member* m = FindMember(id);
    if (!m || FindPeer(id) || (m->address && peer.address && m->address != peer.address)) return false;
    m->port = peer.helloPort;
    peer.id = id;
    peer.unparked = true;
    // The host's list told the newcomer our player as it was then; a
    // player made since went to the members we knew, not to this one.
    if (const Member* me = FindMember(localId_); me && me->created) {
        Writer w;
        w.Str(me->shortName);
        w.Str(me->longName);
        SendFrame(peer, kPlayerCreate, w.b);
    }
    return true;
}

// The next player id: never 0 and never one a member holds, so that ids do
// not wrap onto the host's or a live player's.
u32 Object::TakeNextId() {
    u32 id = nextId_;
    while (id == 0 || id == localId_ || FindMember(id)) ++id;
    nextId_ = id + 1;
    return id;
}

void Object::DropPeer(size_t index) {
    std::unique_ptr<Peer> p = std::move(peers_[index]);
    peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(index));
    if (p->fd >= 0) {
        // What the socket takes now of the frames still queued (a removal
        // notice, say) goes out before the close.
        if (!p->dead) Flush(*p);
        close(p->fd);
    }
    ++droppedPeers_;
    if (p->flooding && config_.floodRefusalMs) {
        std::erase_if(refused_, [&](const std::pair<u32, u64>& r) { return r.first == p->address; });
        refused_.push_back({p->address, NowMs() + config_.floodRefusalMs});
    }
    if (!p->id) return;
    // What a flooding peer left in the queue goes with it, so that the
    // others' messages are not stuck behind it.
    if (p->flooding)
        std::erase_if(queue_, [&](const Queued& q) { return q.from == p->id; });
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.id == p->id; });
    if (it == members_.end()) return;
    const bool created = it->created;
    members_.erase(it);
    if (created) QueueSystem(kSysDestroyPlayer, p->id);
    ElectHost();
}

// The oldest remaining member (the lowest id) hosts; every member decides
// the same from the same list.
void Object::ElectHost() {
    if (members_.empty()) return;
    u32 oldest = members_.front().id;
    for (const Member& m : members_) oldest = std::min(oldest, m.id);
    if (oldest == hostId_) return;
    hostId_ = oldest;
    if (hostId_ == localId_) OpenEnumSocket();
}

// Queues the frame behind what the peer has not taken yet and sends what the
// socket takes now; false when the peer is to be dropped.
bool Object::SendFrame(Peer& peer, u8 kind, const std::vector<u8>& body) {
    if (peer.fd < 0 || peer.dead) return false;
    if (peer.outAt == peer.out.size()) {
        peer.out.clear();
        peer.outAt = 0;
    }
    Writer w;
    w.b.swap(peer.out);
    w.U32(static_cast<u32>(body.size() + 1));
    w.U8(kind);
    w.Bytes(body.data(), body.size());
    w.b.swap(peer.out);
    if (!Flush(peer) || peer.out.size() - peer.outAt > kMaxSendBacklog) peer.dead = true;
    return !peer.dead;
}

// Sends what the socket takes without waiting; false on a socket error.
bool Object::Flush(Peer& peer) {
    while (peer.outAt < peer.out.size()) {
        const ssize_t n =
            send(peer.fd, peer.out.data() + peer.outAt, peer.out.size() - peer.outAt, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            peer.outAt += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    if (peer.outAt == peer.out.size()) {
        peer.out.clear();
        peer.outAt = 0;
    } else if (peer.outAt > peer.out.size() / 2) {
        peer.out.erase(peer.out.begin(), peer.out.begin() + static_cast<std::ptrdiff_t>(peer.outAt));
        peer.outAt = 0;
    }
    return true;
}

// Leaving: gives the sockets up to waitMs to take what is still queued.
void Object::FlushBeforeClose(u32 waitMs) {
    const u64 deadline = NowMs() + waitMs;
    for (;;) {
        std::vector<pollfd> fds;
        for (auto& p : peers_)
            if (p->fd >= 0 && !p->dead && Flush(*p) && p->outAt < p->out.size()) fds.push_back({p->fd, POLLOUT, 0});
        const u64 now = NowMs();
        if (fds.empty() || now >= deadline) return;
        poll(fds.data(), fds.size(), static_cast<int>(deadline - now));
    }
}

u32 Object::SendBacklog(u32 id) const {
    const Peer* p = FindPeer(id);
    return p ? static_cast<u32>(p->out.size() - p->outAt) : 0;
}

Object::Peer* Object::FindPeer(u32 id) const {
    for (const auto& p : peers_)
        if (p->id == id) return p.get();
    return nullptr;
}

void Object::Enqueue(u32 from, std::vector<u8> data) {
    queue_.push_back(Queued{from, std::move(data)});
    event_.Set();
}

void Object::QueueSystem(u32 type, u32 id) {
    Writer w;
    w.U32(type);
    w.U32(id);
    Enqueue(0, std::move(w.b));
}

Object::Member* Object::FindMember(u32 id) {
    for (Member& m : members_)
        if (m.id == id) return &m;
    return nullptr;
}

}  // namespace dplay
