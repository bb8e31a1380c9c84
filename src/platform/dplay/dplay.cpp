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

#include "platform/dplay/dplay_internal.h"

namespace dplay {

using namespace detail;

// Finds, hosts and joins sessions and exchanges messages with the other members.
// InitializeConnection comes first, then Create or Join, then CreatePlayer; Close returns the
// object to a state from which another session can start. Two lists carry the session: members_
// says who belongs to it, the local process included, while peers_ holds the connections, where an
// id of 0 marks one not yet tied to a member. Send and the announcements walk peers_ and skip such
// connections, and Receive only takes from queue_, without touching a socket.
Object::Object(const Config& config) : config_(config) {}

Object::~Object() { Close(); }

// EnumSessions measures its wait with NowMs() directly instead, so a handed-in clock that stands
// still cannot keep it from ending.
u64 Object::Now() const { return config_.clock ? config_.clock->NowMs() : NowMs(); }

Object::Member Object::NewMember(u32 id, u32 address, u16 port) const {
    Member m;
    m.id = id;
    m.address = address;
    m.port = port;
    m.since = Now();
    return m;
}

// Only records the choice and opens no socket. The address is interpreted later by EnumSessions,
// as an IPv4 address or as the port to dial. A refused provider leaves the earlier settings in
// place.
i32 Object::InitializeConnection(Provider provider, const std::string& address) {
    if (provider == Provider::kIpx || provider == Provider::kSerial) return kErrNotAvailable;
    provider_ = provider;
    address_ = address;
    initialized_ = true;
    return kOk;
}

// Does nothing when already listening, whatever port is asked for. Port 0 lets the system choose
// one, which getsockname then reports.
bool Object::Listen(u16 port) {
    if (listenFd_ >= 0) return true;
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    // Lets a fixed port, such as the modem's, be bound again while connections of an earlier
    // session are still in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Address(INADDR_ANY, port);
    socklen_t len = sizeof a;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(listenFd_, 16) < 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
        close(listenFd_);
        // The first line of this method takes any descriptor of 0 or more as listening, so a
        // closed one must not stay here.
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
    // The counter is wider than a port: with a last port of 65535 a u16 would wrap to 0 and the
    // loop would never end.
    for (u32 port = config_.enumPortFirst; port <= config_.enumPortLast; ++port) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return false;
        const sockaddr_in a = Address(INADDR_ANY, static_cast<u16>(port));
        // A taken port makes bind fail and the next is tried. With the default range, a second
        // host on the machine gets 47601 when the first holds 47600.
        if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            SetNonBlocking(fd);
            enumFd_ = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

// The order and widths of these fields must match the parse lambda in EnumSessions, which reads
// them back one by one.
std::vector<u8> Object::DescribeSession() const {
    Writer w;
    w.Bytes(instance_, 16);
    w.Bytes(application_, 16);
    w.Str(sessionName_);
    w.U32(static_cast<u32>(members_.size()));
    w.U32(maxPlayers_);
    w.U8(joiningDisabled_ ? 1 : 0);
    w.U16(listenPort_);
    // A member of a local is not moved implicitly on return, so without std::move the bytes would
    // be copied.
    return std::move(w.b);
}

// Finding nobody is not an error: the result is kOk with an empty list. The modem path returns
// after its one answer, while the UDP path listens for the whole of waitMs, since several hosts
// may reply.
i32 Object::EnumSessions(const u8 application[16], u32 waitMs, std::vector<SessionInfo>* out) {
    if (!initialized_ || !out) return kErrGeneric;
    out->clear();
    // Adds one answer to the list unless it is malformed, belongs to another application or
    // repeats an instance already listed. The host's address is the one the answer came from, not
    // a field of the body.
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
        // Text that does not start with a number parses as 0 and ends here too.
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
    // The address is kept in host byte order, like INADDR_LOOPBACK, which remains the target when
    // the text is not an IPv4 address.
    if (!address_.empty() && inet_pton(AF_INET, address_.c_str(), &parsed) == 1) target = ntohl(parsed.s_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return kErrGeneric;
    SetNonBlocking(fd);
    const std::vector<u8> f = Frame(kEnumQuery, q.b);
    // A host may sit on any port of the range, so each one is asked.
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
        // Waits in slices of at most 10 ms so that Service runs often; with 3 ms left it waits 3.
        // The deadline test above keeps the subtraction from wrapping.
        if (poll(&p, 1, static_cast<int>(std::min<u64>(deadline - now, 10))) <= 0) continue;
        u8 buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 5) continue;
        const u32 flen = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<u32>(buf[3]) << 24);
        // The length counts the kind byte and the body but not itself: a 50-byte body gives a
        // length of 51 in a datagram of 55 bytes.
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
    // A random instance id is what lets EnumSessions tell two sessions apart even when their names
    // are equal.
    for (u8& b : instance_) b = static_cast<u8>(rd());
    sessionName_ = name;
    maxPlayers_ = maxPlayers;
    joiningDisabled_ = false;
    // A modem caller dials a known port, so that one is fixed. Over TCP/IP any port will do,
    // because DescribeSession announces it.
    if (!Listen(provider_ == Provider::kModem ? config_.modemPort : 0)) return kErrNoConnection;
    // The result is not checked: the session is created even when no query port is free.
    OpenEnumSocket();
    localId_ = kFirstPlayerId;
    hostId_ = localId_;
    nextId_ = localId_ + 1;
    members_.clear();
    members_.push_back(NewMember(localId_, 0, listenPort_));
    inSession_ = true;
    return kOk;
}

// Asks the host for a seat, then connects to the other members. The session fields are written
// only once the whole answer has been read, so a refused or malformed one leaves them as they
// were.
i32 Object::Join(const SessionInfo& session, u32 waitMs) {
    if (!initialized_ || inSession_) return kErrGeneric;
    // Must come before the request, which carries listenPort_ so that others can connect to this
    // process.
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
    // Bounds the count by the bytes that remain before the loop trusts it: with 240 bytes left,
    // more than 20 members are refused.
    if (r.bad || result != kOk || id == 0 || count > r.left / 12) {
        close(fd);
        // The host's own refusal code reaches the caller; a malformed answer, or a success with no
        // id or too large a count, becomes kErrGeneric.
        return r.bad ? kErrGeneric : (result != kOk ? result : kErrGeneric);
    }
    std::vector<Member> members;
    for (u32 i = 0; i < count && !r.bad; ++i) {
        Member m = NewMember(0, 0, 0);
        m.id = r.U32();
        m.address = r.U32();
        m.port = r.U16();
        m.created = r.U8() != 0;
        m.shortName = r.Str();
        m.longName = r.Str();
        // A member listed without an address is the host itself, as Create records its own entry
        // with address 0; it is reachable where we just connected.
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
    // The first member listed is taken as the host. The local one is not in the list yet and is
    // appended below.
    hostId_ = members.empty() ? id : members.front().id;
    members_ = members;
    members_.push_back(NewMember(id, 0, listenPort_));
    SetNonBlocking(fd);
    auto host = std::make_unique<Peer>();
    host->fd = fd;
    host->id = hostId_;
    host->address = session.hostAddress;
    host->heard = host->sent = Now();
    peers_.push_back(std::move(host));
    // The full mesh: say hello to every other member.
    for (const Member& m : members) {
        // The connection used for the join already serves as the host's peer.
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
        p->heard = p->sent = Now();
        peers_.push_back(std::move(p));
    }
    // The local member was appended last; sorting puts the lowest id, the oldest member, first
    // again.
    std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.id < b.id; });
    inSession_ = true;
    ElectHost();
    return kOk;
}

// Can be called repeatedly. Provider, address and initialized_ survive, so Create or Join may
// follow without another InitializeConnection.
void Object::Close() {
    // Comes first, while the descriptors are open, because frames may still wait in the peers'
    // send queues.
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

// The local entry in members_ exists since Create or Join; this marks it created, which is what
// makes Players list it. A second call in the same session fails.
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
    // DropPeer takes the entry off the list, so the index advances only when the peer stays;
    // otherwise the next one would be skipped.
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
    // The member being removed is told as well, which is why its connection is dropped only
    // afterwards.
    for (auto& p : peers_)
        if (p->id) SendFrame(*p, kRemove, w.b);
    for (size_t i = 0; i < peers_.size(); ++i)
        if (peers_[i]->id == id) {
            DropPeer(i);
            return kOk;
        }
    // A member without a connection: the game knows only one that made its player.
    const bool created = FindMember(id)->created;
    // The created flag was copied beforehand because the entry is gone after this.
    members_.erase(std::remove_if(members_.begin(), members_.end(), [&](const Member& m) { return m.id == id; }),
                   members_.end());
    if (created) QueueSystem(kSysDestroyPlayer, id);
    return kOk;
}

std::vector<PlayerInfo> Object::Players() const {
    std::vector<PlayerInfo> out;
    for (const Member& m : members_)
        if (m.created) out.push_back(PlayerInfo{m.id, m.shortName, m.longName, m.id == localId_, m.id == hostId_});
    return out;
}

// Outside a session both ids are 0 and would compare equal, hence the test of inSession_.
bool Object::IsHost() const { return inSession_ && hostId_ == localId_; }

// Sending to 0 succeeds even with nobody else present. The local id has no peer, so sending to
// oneself gives kErrInvalidPlayer.
i32 Object::Send(u32 to, u32, const void* data, u32 size) {
    if (!inSession_) return kErrNotConnected;
    // The kind byte counts towards the frame limit, which leaves 65535 bytes for the data.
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
    // Here found means that the player had a connection, not that the data was delivered.
    return found || to == 0 ? kOk : kErrInvalidPlayer;
}

i32 Object::Receive(u32* from, void* buffer, u32* size, u32 flags) {
    if (!size) return kErrGeneric;
    if (queue_.empty()) return kErrNoMessages;
    Queued& q = queue_.front();
    const u32 need = static_cast<u32>(q.data.size());
    // A null buffer asks for the size. A 300-byte message offered 100 bytes sets *size to 300 and
    // stays queued for the next call.
    if (!buffer || *size < need) {
        *size = need;
        return kErrBufferTooSmall;
    }
    if (from) *from = q.from;
    if (need) std::memcpy(buffer, q.data.data(), need);
    *size = need;
    if (!(flags & kReceivePeek)) {
        // Gives the bytes back to the sender's share of the queue, but not on a peek, which would
        // count them twice. The sender may have left by now, and the minimum keeps the unsigned
        // count from wrapping.
        if (Peer* p = q.from ? FindPeer(q.from) : nullptr) p->queued -= std::min(p->queued, need);
        queue_.pop_front();
    }
    return kOk;
}

// The next free id travels with the flag, the same counter a joiner receives in its answer.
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

}  // namespace dplay
