// The session layer's service pass: accepting, reading and handling frames,
// sending and dropping peers (see dplay.h).
#include "platform/dplay/dplay_internal.h"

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

using namespace detail;

void Object::Service(u32 waitMs) {
    retired_.clear();
    // Connections that have not said who they are in time go.
    const u64 start = Now();
    for (auto& p : peers_)
        if (p->id == 0 && config_.helloTimeoutMs && start - p->since >= config_.helloTimeoutMs) {
            p->dead = true;
            ++timedOutPeers_;
        }
    DropDeadPeers();
    if (inSession_) KeepAlive(start);
    ServiceSockets(waitMs);
    // After the reads, so that what waited to be read counts as heard.
    if (inSession_) FreeSeats(Now());
}

// Tells every member we have sent nothing to lately that we are still here.
void Object::KeepAlive(u64 now) {
    if (!config_.keepAliveMs) return;
    for (auto& p : peers_)
        if (p->id && !p->dead && p->sent + config_.keepAliveMs <= now) SendFrame(*p, kKeepAlive, {});
}

// The host puts out the members that hold a seat without playing: one that
// has not made its player within the seat time, and one it has heard no
// whole frame from for the quiet time. A member whose frames are not read
// because the game has not taken its messages yet is not quiet.
void Object::FreeSeats(u64 now) {
    if (!IsHost()) return;
    std::vector<u32> out;
    if (config_.seatTimeoutMs)
        for (const Member& m : members_)
            if (!m.created && m.id != localId_ && m.since + config_.seatTimeoutMs <= now) out.push_back(m.id);
    if (config_.quietTimeoutMs)
        for (auto& p : peers_) {
            if (!p->id || p->dead) continue;
            if (p->queued >= kMaxQueuedPerPeer) p->heard = now;
            else if (p->heard + config_.quietTimeoutMs <= now) out.push_back(p->id);
        }
    // (A member on both lists goes once: the second call finds it gone.)
    for (u32 id : out)
        if (DestroyPlayer(id) == kOk) ++freedSeats_;
}

void Object::ServiceSockets(u32 waitMs) {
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
        p->since = Now();
        peers_.push_back(std::move(p));
    }
}

void Object::AdoptPeer(int fd) {
    SetNonBlocking(fd);
    auto p = std::make_unique<Peer>();
    p->fd = fd;
    p->address = INADDR_LOOPBACK;
    p->since = Now();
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
    const u64 now = Now();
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
        peer.heard = now;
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
            peer.heard = Now();
            members_.push_back(NewMember(id, peer.address, port));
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
    case kKeepAlive:
        return;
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
        members_.push_back(NewMember(id, address, port));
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
    peer.heard = Now();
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
    peer.sent = Now();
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
