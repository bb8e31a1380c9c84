// The lobby service's connection loop (one thread, poll).
#include "service/service.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

namespace lobby {

struct Service::Conn {
    int fd = -1;
    bool admin = false;
    bool joined = false;
    bool closing = false;  // drop after the queued bytes went out
    bool dead = false;
    uint32_t room = 0, number = 0;
    std::string name;
    FrameReader reader;
    std::string adminLine;
    std::vector<uint8_t> out;  // bytes from outStart on wait to be sent
    size_t outStart = 0;
    uint32_t address = 0;  // IPv4, host order
    uint64_t since = 0;    // accepted at (NowMs)
    uint64_t heard = 0;    // the last message (an admin's: command) came at
    uint64_t closingAt = 0;
    uint64_t serial = 0;   // names the connection to the database's answers
    uint32_t dbWaiting = 0;  // requests at the database, not answered yet
    Service::Address* addr = nullptr;  // null for the admin socket's
    // A database request that waits for its turn (see TakeTurn); the frames
    // after it wait with it.
    bool held = false;
    std::unique_ptr<Message> pending;
    bool busy = false;  // an admin command waits for the database
    uint32_t complaints = 0;
    double relayBudget = 0;  // bytes it may relay, as of relayAt
    uint64_t relayAt = 0;
    size_t Queued() const { return out.size() - outStart; }
};

namespace {

constexpr size_t kMaxAdminLine = 4096;
// A connection with this many requests at the database is not read until
// some are answered, so that no client fills the database's queue.
constexpr uint32_t kMaxDbWaiting = 4;
// Connections taken from the listening socket in one pass: a storm of
// connections never keeps the others waiting in its queue for long.
constexpr int kAcceptsAPass = 64;
// What a relayed message costs beyond its bytes (many small messages cost
// the loop as much as a few large ones).
constexpr size_t kRelayMessageCost = 256;
// A kicked connection that does not read its notice is closed after this.
constexpr uint64_t kClosingMs = 5000;
// The time-outs are looked at this often.
constexpr uint64_t kSweepMs = 50;
// Descriptors the service holds besides its connections': the standard
// streams, the two listening sockets, the database thread's wake-up, the
// database's files (the writer's and the checkpointer's: the database, its
// log and shared memory, a temporary file) and one to tell a newcomer past
// the cap why it goes, with room to spare.
constexpr size_t kOwnDescriptors = 32;

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int Listen(const std::string& addr, uint16_t port, uint16_t& bound) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ||
        listen(fd, 64)) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    bound = ntohs(sa.sin_port);
    return fd;
}

bool ParseRoom(const std::string& s, uint32_t& room) {
    if (s.empty() || s.size() > 9) return false;
    room = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        room = room * 10 + static_cast<uint32_t>(ch - '0');
    }
    return room > 0;
}

bool PlainName(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char ch : s)
        if (ch < 32 || ch == 127) return false;
    return true;
}

// The user's name and the room; the service knows no home town (city at 26,
// state at 76) of its users.
std::vector<uint8_t> PublicInfo(const std::string& name, uint32_t room) {
    std::vector<uint8_t> info(kPublicInfoSize, 0);
    std::memcpy(info.data(), name.data(), name.size() < kMaxName ? name.size() : kMaxName);
    std::string where = "Room " + std::to_string(room);
    std::memcpy(info.data() + 80, where.data(), where.size() < 29 ? where.size() : 29);
    return info;
}

// An IPv4 address (host order) in dots.
std::string AddressText(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

}  // namespace

Service::Service() = default;

Service::~Service() {
    // What clients sent to be stored is stored before the service goes.
    db_.Stop();
    for (auto& c : conns_) close(c->fd);
    if (listenFd_ >= 0) close(listenFd_);
    if (adminFd_ >= 0) close(adminFd_);
}

bool Service::Start(const ServiceConfig& config) {
    cfg_ = config;
    if (!FitDescriptors()) return false;
    std::vector<uint32_t> conditionRooms;
    if (!db_.Start(cfg_.database, cfg_.databaseLimits, conditionRooms)) return false;
    for (uint32_t room : conditionRooms) rooms_[room].configured = true;
    listenFd_ = Listen(cfg_.bindAddress, cfg_.port, port_);
    adminFd_ = Listen("127.0.0.1", cfg_.adminPort, adminPort_);
    return listenFd_ >= 0 && adminFd_ >= 0;
}

// Raises the open-file limit (up to its ceiling) to hold every connection
// the caps let in, so that a newcomer past a cap is told why instead of left
// unanswered; below the ceiling the player connections are fewer. False
// when it holds none.
bool Service::FitDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    const rlim_t own = cfg_.maxAdminConnections + kOwnDescriptors;
    const rlim_t wanted = cfg_.maxConnections + own;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    }
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_cur <= own) return false;
    cfg_.maxConnections = static_cast<size_t>(limit.rlim_cur - own);
    return true;
}

void Service::Run() {
    std::vector<pollfd> fds;
    while (!stop_) {
        fds.clear();
        now_ = NowMs();
        if (now_ >= nextSweep_) {
            Sweep();
            nextSweep_ = now_ + kSweepMs;
        }
        // The listening socket is left out while it rests.
        fds.push_back({now_ >= acceptRestUntil_ ? listenFd_ : -1, POLLIN, 0});
        fds.push_back({adminFd_, POLLIN, 0});
        fds.push_back({db_.WakeFd(), POLLIN, 0});
        constexpr size_t kFirstConn = 3;
        ServeTurns();
        for (auto& c : conns_) {
            // A connection is read while what it sent is taken: an admin's
            // once its last command was answered, a player's while it has
            // room at the database and no request waits for its turn.
            const bool reading = c->admin ? !c->busy && !c->Queued() && c->adminLine.find('\n') == std::string::npos
                                          : c->dbWaiting < kMaxDbWaiting && !c->held;
            const short in = reading ? POLLIN : 0;
            fds.push_back({c->fd, static_cast<short>(in | (c->Queued() ? POLLOUT : 0)), 0});
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(kSweepMs)) < 0 && errno != EINTR) break;
        now_ = NowMs();
        if (fds[0].revents & POLLIN) Accept(listenFd_, false);
        if (fds[1].revents & POLLIN) Accept(adminFd_, true);
        if (fds[2].revents & POLLIN) TakeDbAnswers();
        size_t n = fds.size() - kFirstConn;
        for (size_t i = 0; i < n && i < conns_.size(); ++i) {
            Conn& c = *conns_[i];
            short ev = fds[i + kFirstConn].revents;
            if (!c.dead && (ev & (POLLIN | POLLHUP | POLLERR))) ReadFrom(c);
            if (!c.dead && (ev & POLLOUT)) FlushWrites(c);
            // An admin's next command waits until the last answer went out.
            if (!c.dead && c.admin) HandleAdminLines(c);
        }
        roomCount_.store(rooms_.size());
        for (size_t i = 0; i < conns_.size();) {
            Conn& c = *conns_[i];
            if (c.closing && !c.Queued()) Drop(c, "");
            if (c.dead) {
                Forget(c);
                conns_[i] = std::move(conns_.back());
                conns_.pop_back();
            } else {
                ++i;
            }
        }
        connCount_.store(players_);
    }
}

// Connections past their time: not in a room after the hello time-out, in a
// room but silent for the idle time-out, kicked but not reading the notice;
// an admin's without a command for its time-out (one at the database waits).
// An address without connections is forgotten once its budget is whole
// again (coming back does not wipe a debt).
void Service::Sweep() {
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        Address& a = it->second;
        if (a.conns == 0 && DbBudget(a) >= cfg_.dbRequestBurst && RelayBudget(a) >= cfg_.relayBurstBytes)
            it = addresses_.erase(it);
        else ++it;
    }
    for (auto& cp : conns_) {
        Conn& c = *cp;
        if (c.dead) continue;
        if (c.admin) {
            if (cfg_.adminIdleTimeoutMs && !c.busy && now_ - c.heard >= cfg_.adminIdleTimeoutMs) Drop(c, "");
            continue;
        }
        if (c.closing) {
            if (now_ - c.closingAt >= kClosingMs) c.dead = true;
        } else if (!c.joined) {
            if (cfg_.helloTimeoutMs && now_ - c.since >= cfg_.helloTimeoutMs) Drop(c, "no hello");
        } else if (cfg_.idleTimeoutMs && now_ - c.heard >= cfg_.idleTimeoutMs) {
            Drop(c, "idle");
        }
    }
}

// A dead connection's descriptor and counts go.
void Service::Forget(Conn& c) {
    close(c.fd);
    bySerial_.erase(c.serial);
    if (c.admin) {
        --admins_;
        return;
    }
    --players_;
    --c.addr->conns;
}

// What an address's connections left of their relay budgets, pooled: it
// and its refill grow with the connections, every relay of theirs takes
// from it, and a new connection starts with it (at most a burst), so that
// one that comes back finds what its last one left.
double Service::RelayBudget(Address& a) {
    const double n = static_cast<double>(std::max<size_t>(a.conns, 1));
    const double refill = static_cast<double>(now_ - a.relayAt) * cfg_.relayBytesPerSecond * n / 1000.0;
    a.relayBudget = std::min<double>(cfg_.relayBurstBytes * n, a.relayBudget + refill);
    a.relayAt = now_;
    return a.relayBudget;
}

double Service::DbBudget(Address& a) {
    const double refill = static_cast<double>(now_ - a.dbAt) * cfg_.dbRequestsPerSecond / 1000.0;
    a.dbBudget = std::min<double>(cfg_.dbRequestBurst, a.dbBudget + refill);
    a.dbAt = now_;
    return a.dbBudget;
}

void Service::Accept(int listenFd, bool admin) {
    for (int i = 0; i < kAcceptsAPass; ++i) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory the socket stays readable: it
            // rests. Anything else (nothing waiting, a connection reset before
            // it was taken) is the connection's own matter.
            if (!admin && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM))
                acceptRestUntil_ = now_ + cfg_.acceptRestMs;
            return;
        }
        const uint32_t address = ntohl(from.sin_addr.s_addr);
        if (admin) {
            // Admin connections are capped too: past it the newcomer is told
            // so and closed, and the players' descriptors stay theirs.
            if (admins_ >= cfg_.maxAdminConnections) {
                Refuse(fd, "error too many admin connections\n");
                continue;
            }
            ++admins_;
        } else {
            // Connections in all and those of one address are capped: past
            // either the newcomer is told so and closed, and nobody else waits.
            const auto own = addresses_.find(address);
            const char* refusal = nullptr;
            if (players_ >= cfg_.maxConnections) refusal = kReasonServiceFull;
            else if (own != addresses_.end() && own->second.conns >= cfg_.maxConnectionsPerAddress)
                refusal = kReasonAddressFull;
            if (refusal) {
                Message k;
                k.kind = kKicked;
                k.text = refusal;
                const std::vector<uint8_t> f = Encode(k);
                Refuse(fd, std::string(f.begin(), f.end()));
                ++refused_;
                continue;
            }
            ++players_;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        c->admin = admin;
        c->address = address;
        c->since = c->heard = now_;
        c->serial = ++nextSerial_;
        if (!admin) {
            const auto [it, fresh] = addresses_.try_emplace(address);
            if (fresh) {
                it->second.dbBudget = cfg_.dbRequestBurst;
                it->second.relayBudget = cfg_.relayBurstBytes;
                it->second.dbAt = it->second.relayAt = now_;
            }
            ++it->second.conns;
            c->addr = &it->second;
            c->relayBudget = std::clamp<double>(RelayBudget(it->second), 0, cfg_.relayBurstBytes);
            c->relayAt = now_;
        }
        bySerial_[c->serial] = c.get();
        conns_.push_back(std::move(c));
    }
}

// Tells a connection taken past a cap why it goes (`notice`), and closes it.
// What it sent already is read first: a socket closed with unread bytes is
// reset, and the reset could overtake the notice.
void Service::Refuse(int fd, const std::string& notice) {
    [[maybe_unused]] const ssize_t sent = send(fd, notice.data(), notice.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    uint8_t sink[4096];
    for (int i = 0; i < 4 && recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    close(fd);
}

void Service::ReadFrom(Conn& c) {
    uint8_t buf[16384];
    ssize_t got = recv(c.fd, buf, sizeof buf, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        Drop(c, "");
        return;
    }
    if (got < 0) return;
    if (c.admin) {
        c.adminLine.append(reinterpret_cast<char*>(buf), static_cast<size_t>(got));
        HandleAdminLines(c);
        return;
    }
    if (!c.reader.Feed(buf, static_cast<size_t>(got))) {
        Drop(c, "");
        return;
    }
    HandleFrames(c);
}

// Handles the whole frames received, in order. A database request that
// cannot go yet waits for its turn (the frames after it with it); those
// after a request that fills the connection's share of the database wait
// for its answers.
void Service::HandleFrames(Conn& c) {
    for (;;) {
        if (c.dead || c.closing || c.held || c.dbWaiting >= kMaxDbWaiting) return;
        Message m;
        if (!NextMessage(c, m)) return;
        if (SpendsDatabase(c, m) && !TakeTurn(c)) {
            c.pending = std::make_unique<Message>(std::move(m));
            return;
        }
        Handle(c, m);
    }
}

// The connection's next whole message; false when none is whole yet, or the
// stream went bad (the connection is dropped).
bool Service::NextMessage(Conn& c, Message& m) {
    uint8_t kind;
    std::vector<uint8_t> body;
    const auto r = c.reader.Next(kind, body);
    if (r == FrameReader::Result::kNeedMore) return false;
    if (r == FrameReader::Result::kBad || !Decode(kind, body.data(), body.size(), m) || kind >= kWelcome) {
        Drop(c, "bad message");
        return false;
    }
    c.heard = now_;
    return true;
}

// Whether handling the message asks the database: a request, or a complaint
// within the connection's quota (stored).
bool Service::SpendsDatabase(const Conn& c, const Message& m) const {
    if (!c.joined) return false;  // dropped as it is handled
    return m.kind == kDbExec || (m.kind == kComplaint && c.complaints < cfg_.maxComplaintsPerClient);
}

// Whether the connection's database request may go now: its address's
// budget holds one and none of the address's connections waits for a turn.
// Otherwise it waits in line, so that the budget goes to the address's
// connections in turn, whatever each of them sends.
bool Service::TakeTurn(Conn& c) {
    Address& a = *c.addr;
    if (a.turns.empty() && DbBudget(a) >= 1) {
        a.dbBudget -= 1;
        return true;
    }
    if (!a.inLine) inLine_.push_back(c.address);
    a.inLine = true;
    a.turns.push_back(c.serial);
    c.held = true;
    return false;
}

// The connections in line get their turns as their address's budget
// refills: one request each, first first; one with more goes to the back.
void Service::ServeTurns() {
    for (size_t i = 0; i < inLine_.size();) {
        const auto it = addresses_.find(inLine_[i]);
        if (it != addresses_.end()) {
            Address& a = it->second;
            while (!a.turns.empty()) {
                Conn* c = FindConn(a.turns.front());
                if (c && DbBudget(a) < 1) break;
                a.turns.pop_front();
                if (!c) continue;  // gone while it waited
                a.dbBudget -= 1;
                c->held = false;
                const std::unique_ptr<Message> m = std::move(c->pending);
                Handle(*c, *m);
                HandleFrames(*c);
            }
            if (!a.turns.empty()) {
                ++i;
                continue;
            }
            a.inLine = false;
        }
        inLine_[i] = inLine_.back();
        inLine_.pop_back();
    }
}

void Service::Send(Conn& c, const Message& m) { Queue(c, Encode(m)); }

void Service::Queue(Conn& c, const std::vector<uint8_t>& frame) {
    if (c.dead) return;
    if (c.Queued() + frame.size() > cfg_.maxQueuedBytes) {
        c.out.clear();
        c.outStart = 0;
        Drop(c, "");
        return;
    }
    c.out.insert(c.out.end(), frame.begin(), frame.end());
    FlushWrites(c);
}

void Service::SendText(Conn& c, const std::string& text) {
    if (c.dead) return;
    c.out.insert(c.out.end(), text.begin(), text.end());
    FlushWrites(c);
}

void Service::FlushWrites(Conn& c) {
    while (c.Queued()) {
        const ssize_t n = send(c.fd, c.out.data() + c.outStart, c.Queued(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) Drop(c, "");
            break;
        }
        c.outStart += static_cast<size_t>(n);
    }
    // What went out is cut off once, not at every partial send.
    if (!c.Queued()) {
        c.out.clear();
        c.outStart = 0;
    } else if (c.outStart >= 65536 && c.outStart * 2 >= c.out.size()) {
        c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outStart));
        c.outStart = 0;
    }
}

// Takes `bytes` from the connection's relay budget, false when they are not
// there, and from its address's pool (which may run into debt: the
// connections' own budgets decide).
bool Service::SpendRelay(Conn& c, size_t bytes) {
    const double refill = static_cast<double>(now_ - c.relayAt) * cfg_.relayBytesPerSecond / 1000.0;
    c.relayBudget = std::min<double>(cfg_.relayBurstBytes, c.relayBudget + refill);
    c.relayAt = now_;
    if (c.relayBudget < static_cast<double>(bytes)) return false;
    c.relayBudget -= static_cast<double>(bytes);
    RelayBudget(*c.addr);
    c.addr->relayBudget -= static_cast<double>(bytes);
    return true;
}

// Takes a connection out of its room (telling the others) and, with a reason,
// sends it a kick notice first and closes once that went out.
void Service::Drop(Conn& c, const std::string& reason) {
    if (c.dead) return;
    if (c.joined) {
        c.joined = false;
        Room& room = RoomOf(c.room);
        room.slots[c.number] = nullptr;
        // An owner who goes leaves his room open behind him.
        if (room.owner == c.serial) {
            room.owner = 0;
            room.closed = false;
        }
        Message left;
        left.kind = kLeft;
        left.number = c.number;
        // A send that fails drops that member too, which may empty the room
        // and forget it: walk a copy of the slots, never the room itself.
        Conn* others[kMaxPlayers];
        std::copy(std::begin(room.slots), std::end(room.slots), others);
        for (Conn* o : others)
            if (o) Send(*o, left);
        ForgetIfEmpty(c.room);
    }
    if (!reason.empty() && !c.admin) {
        Message k;
        k.kind = kKicked;
        k.text = reason;
        std::vector<uint8_t> f = Encode(k);
        c.out.insert(c.out.end(), f.begin(), f.end());
        FlushWrites(c);
        if (!c.dead && c.Queued()) {
            c.closing = true;
            c.closingAt = now_;
            return;
        }
    }
    c.dead = true;
}

void Service::HandleHello(Conn& c, const Message& m) {
    uint32_t roomNo;
    if (!ParseRoom(m.room, roomNo)) return Drop(c, kReasonBadRoom);
    if (!PlainName(m.user)) return Drop(c, kReasonBadName);
    if (!cfg_.token.empty() && m.token != cfg_.token) return Drop(c, kReasonNotAllowed);
    Room& room = RoomOf(roomNo);
    if (room.closed) return Drop(c, kReasonRoomClosed);  // not empty: the room stays
    uint32_t slot = kMaxPlayers;
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        if (!room.slots[i]) {
            slot = i;
            break;
        }
    if (slot == kMaxPlayers) return Drop(c, kReasonRoomFull);
    Message w;
    w.kind = kWelcome;
    w.number = slot;
    w.wasRunning = (slot == 0 && room.hadHost) ? 1 : 0;
    if (slot == 0 && !room.hadHost && !room.configured) room.owner = c.serial;
    if (slot == 0) room.hadHost = true;
    w.slots = kMaxPlayers;
    w.idleMs = cfg_.idleTimeoutMs;
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        if (room.slots[i]) w.players.push_back({i, room.slots[i]->name});
    w.players.push_back({slot, m.user});
    w.options = room.options;
    w.options.emplace_back("RoomNum", std::to_string(roomNo));
    w.data = PublicInfo(m.user, roomNo);
    c.joined = true;
    c.room = roomNo;
    c.number = slot;
    c.name = m.user;
    room.slots[slot] = &c;
    Send(c, w);
    // A welcome that could not go dropped the newcomer, which may have
    // emptied the room and forgotten it.
    if (c.dead) return;
    Message j;
    j.kind = kJoined;
    j.number = slot;
    j.name = m.user;
    Conn* others[kMaxPlayers];
    std::copy(std::begin(room.slots), std::end(room.slots), others);
    for (Conn* o : others)
        if (o && o != &c) Send(*o, j);
}

void Service::Handle(Conn& c, const Message& m) {
    if (m.kind == kHello) {
        if (c.joined) return Drop(c, "bad message");
        return HandleHello(c, m);
    }
    if (!c.joined) return Drop(c, "bad message");
    Room& room = RoomOf(c.room);
    switch (m.kind) {
    case kGame: {
        // A sender past its budget goes before any listener's queue fills.
        if (!SpendRelay(c, m.data.size() + kRelayMessageCost)) return Drop(c, "too much traffic");
        Message g;
        g.kind = kGameFrom;
        g.number = c.number;
        g.data = m.data;
        const std::vector<uint8_t> frame = Encode(g);
        if (m.to == kToEverybody) {
            // A listener dropped on the way tells the others: a copy.
            Conn* members[kMaxPlayers];
            std::copy(std::begin(room.slots), std::end(room.slots), members);
            for (Conn* o : members)
                if (o && o != &c) Queue(*o, frame);
        } else if (m.to >= 0 && static_cast<uint32_t>(m.to) < kMaxPlayers && room.slots[m.to]) {
            Queue(*room.slots[m.to], frame);
        }
        break;
    }
    case kComplaint:
        // Past the connection's quota a complaint is not stored.
        if (++c.complaints > cfg_.maxComplaintsPerClient) break;
        // Counted as a request, so that a client streaming complaints waits
        // for the database instead of filling its queue.
        ++c.dbWaiting;
        db_.Post([this, serial = c.serial, room = c.room, sender = c.name, about = m.name,
                  text = m.text](Database& db) -> DbWorker::Done {
            db.AddComplaint(room, sender, about, text);
            return [this, serial] { Answered(serial); };
        });
        break;
    case kSetState:
        // Only the room's owner closes or reopens it.
        if (c.serial != room.owner) break;
        if (m.a == 1) room.closed = true;
        if (m.a == 2) room.closed = false;  // the game ended: the room takes players again
        break;
    case kDbExec: {
        ++c.dbWaiting;
        Database::Saver saver{c.name, AddressText(c.address)};
        db_.Post([this, serial = c.serial, room = c.room, saver = std::move(saver), m](Database& db) -> DbWorker::Done {
            auto r = std::make_shared<Message>();
            r->kind = kDbResult;
            r->request = m.request;
            r->status = db.Exec(room, saver, m.proc, m.data, m.outCap, r->data);
            if (r->status != 0) r->data.clear();
            return [this, serial, r] {
                if (Conn* to = FindConn(serial)) Send(*to, *r);
                Answered(serial);
            };
        });
        break;
    }
    case kActivate: case kKeepAlive: break;
    case kBye: Drop(c, ""); break;
    default: Drop(c, "bad message"); break;
    }
}

// Answers of the database thread, in the order their requests came.
void Service::TakeDbAnswers() {
    for (DbWorker::Done& done : db_.TakeDone()) done();
}

// A request of the connection is done: the frames that waited for it go on.
void Service::Answered(uint64_t serial) {
    Conn* c = FindConn(serial);
    if (!c) return;
    --c->dbWaiting;
    HandleFrames(*c);
}

Service::Conn* Service::FindConn(uint64_t serial) {
    const auto it = bySerial_.find(serial);
    return it != bySerial_.end() && !it->second->dead ? it->second : nullptr;
}

namespace {

bool ParseHex(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned v;
        if (std::sscanf(s.c_str() + i, "%2x", &v) != 1) return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// A text of a listing, as the admin's terminal shows it plainly: on one
// line and in printable ASCII, every other byte (a control character, or
// one of a right-to-left mark or a zero-width space, in whatever encoding
// the game sent it) and the backslash as \xNN, so that what a client sent
// never starts a line of its own nor turns or hides what follows.
std::string Listed(const std::string& text) {
    const char* d = kHexDigits;
    std::string s;
    for (unsigned char ch : text) {
        if (ch >= 32 && ch < 127 && ch != '\\') {
            s += static_cast<char>(ch);
            continue;
        }
        s += "\\x";
        s += d[ch >> 4];
        s += d[ch & 15];
    }
    return s;
}

// A name in a column of a listing: as Listed, its spaces as \x20 too (so
// that "Eve Bob" stays one column), an empty name as "-" (and the name "-"
// as \x2d).
std::string Field(const std::string& text) {
    if (text.empty()) return "-";
    if (text == "-") return "\\x2d";
    std::string s;
    for (char ch : Listed(text)) s += ch == ' ' ? std::string("\\x20") : std::string(1, ch);
    return s;
}

std::string Hex(const std::vector<uint8_t>& b) {
    const char* d = kHexDigits;
    std::string s;
    for (uint8_t v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

}  // namespace

// Admin commands, one a line, answered with "ok", "error" or data lines and
// "end" (a connection's next command is taken once the last was answered):
//   chat ROOM KIND TEXT         service chat of kind 0, 1 or 2 to every player of the room
//   kick ROOM NUMBER            drops a player
//   option ROOM KEY VALUE       a game option handed to players who join afterwards
//   conditions ROOM DAY HEX     stores a day's 25-byte conditions record
//   scores ROOM                 "ID LAKE DAY PLAYER HEX SAVER ADDRESS" lines of the stored score records:
//                               PLAYER the name the record carries, SAVER the user name that stored it,
//                               ADDRESS where it came from ("-" for rows stored before it was kept)
//   complaints ROOM             "SENDER ABOUT TEXT" lines of the stored complaints, oldest first
//   players ROOM                "NUMBER NAME" lines
// The lines are printable ASCII: other bytes and the backslash are written
// as \xNN, and so are the spaces of a name (see Listed and Field).
void Service::HandleAdmin(Conn& c, const std::string& line) {
    uint32_t asked = 0;
    HandleAdminLine(c, line, &asked);
    ForgetIfEmpty(asked);
}

// Runs the admin connection's whole lines, one at a time: the next is taken
// once the last one's answer went out, so that a connection has the service
// hold one answer at a time. A line longer than any command ends it.
void Service::HandleAdminLines(Conn& c) {
    size_t nl;
    while (!c.dead && !c.busy && !c.Queued() && (nl = c.adminLine.find('\n')) != std::string::npos) {
        const std::string line = c.adminLine.substr(0, nl);
        c.adminLine.erase(0, nl + 1);
        c.heard = now_;
        HandleAdmin(c, line);
    }
    if (!c.dead && c.adminLine.size() > kMaxAdminLine && c.adminLine.find('\n') == std::string::npos) Drop(c, "");
}

// The admin's room: no player's to close, whoever opened it.
void Service::Configure(Room& room) {
    room.configured = true;
    room.owner = 0;
    room.closed = false;
}

// A room nobody is in goes, or, set up by the admin, starts afresh: the
// next player in is its host again and nobody has closed it.
void Service::ForgetIfEmpty(uint32_t roomNo) {
    const auto it = rooms_.find(roomNo);
    if (it == rooms_.end()) return;
    Room& room = it->second;
    for (Conn* o : room.slots)
        if (o) return;
    if (!room.configured) {
        rooms_.erase(it);
        return;
    }
    room.closed = room.hadHost = false;
    room.owner = 0;
}

void Service::HandleAdminLine(Conn& c, const std::string& line, uint32_t* asked) {
    std::istringstream in(line);
    std::string cmd, roomText;
    in >> cmd >> roomText;
    uint32_t roomNo;
    if (!ParseRoom(roomText, roomNo)) return SendText(c, "error\n");
    *asked = roomNo;
    Room& room = RoomOf(roomNo);
    if (cmd == "chat") {
        unsigned kind;
        std::string text;
        if (!(in >> kind) || kind > 2) return SendText(c, "error\n");
        std::getline(in >> std::ws, text);
        Message m;
        m.kind = kChat;
        m.a = kind;
        m.name = "Service";
        m.text = text.substr(0, kMaxText);
        // A failed send drops its member and may forget the room: a copy.
        Conn* members[kMaxPlayers];
        std::copy(std::begin(room.slots), std::end(room.slots), members);
        for (Conn* o : members)
            if (o) Send(*o, m);
        return SendText(c, "ok\n");
    }
    if (cmd == "kick") {
        unsigned n;
        if (!(in >> n) || n >= kMaxPlayers || !room.slots[n]) return SendText(c, "error\n");
        Drop(*room.slots[n], "kicked");
        return SendText(c, "ok\n");
    }
    if (cmd == "option") {
        std::string k, v;
        if (!(in >> k >> v) || room.options.size() >= kMaxOptions - 1) return SendText(c, "error\n");
        room.options.emplace_back(k.substr(0, kMaxOptionText), v.substr(0, kMaxOptionText));
        Configure(room);
        return SendText(c, "ok\n");
    }
    // The database's commands are answered once the database thread has
    // run them, after what was asked of it before; the connection's next
    // command waits for the answer.
    const auto ask = [this, &c](DbWorker::Job job) {
        c.busy = true;
        db_.Post(std::move(job));
    };
    const auto answer = [this, serial = c.serial](std::string text) -> DbWorker::Done {
        return [this, serial, text = std::move(text)] {
            Conn* to = FindConn(serial);
            if (!to) return;
            to->busy = false;
            to->heard = now_;
            SendText(*to, text);
            HandleAdminLines(*to);
        };
    };
    if (cmd == "conditions") {
        unsigned day;
        std::string hex;
        std::vector<uint8_t> rec;
        if (!(in >> day >> hex) || !ParseHex(hex, rec)) return SendText(c, "error\n");
        return ask([this, answer, roomNo, day, rec](Database& db) -> DbWorker::Done {
            const bool ok = db.SetConditions(roomNo, day, rec);
            DbWorker::Done told = answer(ok ? "ok\n" : "error\n");
            return [this, ok, roomNo, told] {
                if (ok) Configure(RoomOf(roomNo));
                told();
            };
        });
    }
    if (cmd == "scores") {
        return ask([answer, roomNo](Database& db) {
            std::string out;
            for (auto& s : db.Scores(roomNo))
                out += std::to_string(s.id) + " " + std::to_string(s.lake) + " " + std::to_string(s.day) + " " +
                       Field(s.player) + " " + Hex(s.record) + " " + Field(s.saver) + " " + Field(s.address) +
                       "\n";
            return answer(out + "end\n");
        });
    }
    if (cmd == "complaints") {
        return ask([answer, roomNo](Database& db) {
            std::string out;
            for (const Database::Complaint& k : db.Complaints(roomNo))
                out += Field(k.sender) + " " + Field(k.about) + " " + Listed(k.text) + "\n";
            return answer(out + "end\n");
        });
    }
    if (cmd == "players") {
        std::string out;
        for (uint32_t i = 0; i < kMaxPlayers; ++i)
            if (room.slots[i]) out += std::to_string(i) + " " + Field(room.slots[i]->name) + "\n";
        return SendText(c, out + "end\n");
    }
    SendText(c, "error\n");
}

}  // namespace lobby
