// A small session layer in the manner of DirectPlay, over real sockets:
// sessions are found by a UDP query on a port range (or, for the loopback
// "modem", by a TCP query to the port dialled), every process listens on TCP,
// a joiner asks the host and then connects to every member (a full mesh), the
// host hands out player ids, and the oldest remaining member (the lowest id)
// hosts when the host leaves. Messages travel as frames: u32 length (kind and
// body, at most kMaxFrame), u8 kind, body. A peer that sends a larger or
// malformed frame is disconnected.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace dplay {

inline constexpr u32 kMaxFrame = 64 * 1024;
// A peer whose data exceeds this many bytes within one second is flooding the
// session and is disconnected (the game's heaviest traffic is a few KiB/s).
inline constexpr u32 kFloodBytesPerSecond = 256 * 1024;
// Sends never wait: what a peer's socket does not take at once waits in that
// peer's own queue and goes out as the socket drains. A peer that leaves more
// than this many bytes unread is not reading and is disconnected, so that one
// stalled or hostile peer never holds up the sends to the others.
inline constexpr u32 kMaxSendBacklog = 512 * 1024;
// Bytes of one peer's messages waiting for the game to take them. Past this
// the peer's socket is not read until the game has taken some, and TCP slows
// the sender down; the other peers are read as before.
inline constexpr u32 kMaxQueuedPerPeer = 128 * 1024;
// New connections from the address of a peer that was dropped for flooding
// are closed unread for this long, so that a flooder reconnecting in a loop
// under new ids costs the session no handshakes. Copies of the game on one
// machine share the loopback address: a newcomer there waits as long.
inline constexpr u32 kFloodRefusalMs = 10000;
// A connection that has not joined or said hello (as an announced member)
// within this long is closed.
inline constexpr u32 kHelloTimeoutMs = 5000;
// A member the host admitted that has not made its player within this long
// (silent, or holding half a frame) is put out, so that its seat is free
// again. An honest joiner makes its player as soon as it has greeted the
// other members.
inline constexpr u32 kSeatTimeoutMs = 30000;
// The session keeps itself alive, whatever the game sends (nothing for
// minutes in its menus and on the standings): a member sends a keep-alive to
// every member it has sent nothing to for kKeepAliveMs, and the host puts out
// a member it has heard no whole message from for kQuietTimeoutMs, so that
// its seat is free again; the others are told as for a leave. The quiet time
// is judged after a pass has read what waits, so that a host that was busy
// (loading a lake) puts nobody out for its own silence.
inline constexpr u32 kKeepAliveMs = 5000;
inline constexpr u32 kQuietTimeoutMs = 60000;
// Connections that have not said who they are, in all and from one address;
// past the first the listening socket rests, past the second a new one is
// closed unread. Joined members are bounded by the session's player limit.
inline constexpr u32 kMaxPendingPeers = 32;
inline constexpr u32 kMaxPendingPerAddress = 8;

// Service providers.
enum class Provider : u32 { kTcpIp = 8, kIpx = 16, kModem = 32, kSerial = 64 };

// Results (0 is success).
inline constexpr i32 kOk = 0;
inline constexpr i32 kErrGeneric = -1;
inline constexpr i32 kErrBufferTooSmall = -30;
inline constexpr i32 kErrNoMessages = -31;
inline constexpr i32 kErrNoConnection = -33;
inline constexpr i32 kErrNotAvailable = -34;  // IPX and serial
inline constexpr i32 kErrSessionFull = -35;
inline constexpr i32 kErrJoiningDisabled = -36;
inline constexpr i32 kErrInvalidPlayer = -37;
inline constexpr i32 kErrNotConnected = -38;

// System messages (sender 0): a u32 type first.
inline constexpr u32 kSysCreatePlayer = 0x0003;   // then u32 player id
inline constexpr u32 kSysDestroyPlayer = 0x0005;  // then u32 player id
inline constexpr u32 kSysSessionLost = 0x0031;

// Receive flags.
inline constexpr u32 kReceivePeek = 0x0001;
// Send flags.
inline constexpr u32 kSendGuaranteed = 0x0001;

// The clock of the session's rules (the hello, seat and quiet time-outs and
// the keep-alives), in milliseconds that only go forward. The machine's
// monotonic clock unless a test hands in its own; the waits for an answer and
// the flood measure always go by the machine's.
class Clock {
public:
    virtual ~Clock() = default;
    virtual u64 NowMs() const = 0;
};

// Where sessions are looked for and where the modem listens. Environment
// KV_DPLAY_PORTS ("first-last") and KV_DPLAY_MODEM_PORT override the INI
// values (section "DPlay", keys "EnumPortFirst", "EnumPortLast").
struct Config {
    u16 enumPortFirst = 47600;
    u16 enumPortLast = 47615;
    u16 modemPort = 47650;  // the port a modem host answers on
    u32 floodRefusalMs = kFloodRefusalMs;
    u32 helloTimeoutMs = kHelloTimeoutMs;  // 0: none
    u32 seatTimeoutMs = kSeatTimeoutMs;    // 0: none
    u32 keepAliveMs = kKeepAliveMs;        // 0: none
    u32 quietTimeoutMs = kQuietTimeoutMs;  // 0: none
    const Clock* clock = nullptr;          // null: the machine's
};
// The configuration from the program's INI file (null: defaults) and the
// environment.
Config LoadConfig(const char* iniFile);

struct SessionInfo {
    u8 instance[16] = {};
    u8 application[16] = {};
    std::string name;
    u32 players = 0;
    u32 maxPlayers = 0;
    bool joiningDisabled = false;
    u32 hostAddress = 0;  // IPv4, host byte order
    u16 hostPort = 0;     // the host's TCP port
};

struct PlayerInfo {
    u32 id = 0;
    std::string shortName, longName;
    bool local = false;
    bool host = false;  // the session's host as this member knows it
};

// A receive event of one process (auto-reset).
class Event {
public:
    void Set() { signalled_.store(true); }
    void Reset() { signalled_.store(false); }
    // True when signalled; the wait consumes the signal.
    bool Wait() { return signalled_.exchange(false); }
    bool IsSet() const { return signalled_.load(); }

private:
    std::atomic<bool> signalled_{false};
};

class Object {
public:
    explicit Object(const Config& config);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Chooses the provider and address: TCP/IP takes an IPv4 address (empty
    // or not numeric: the local machine; broadcast on the LAN is not used),
    // the modem takes the number to dial (a port on this machine; empty when
    // hosting). IPX and serial answer kErrNotAvailable.
    i32 InitializeConnection(Provider provider, const std::string& address);
    bool Initialized() const { return initialized_; }

    // Queries for sessions of the application for up to waitMs.
    i32 EnumSessions(const u8 application[16], u32 waitMs, std::vector<SessionInfo>* out);
    // Hosts a new session; the local process gets the first player id.
    i32 Create(const u8 application[16], const std::string& name, u32 maxPlayers);
    // Joins a listed session (waits up to waitMs for each answer).
    i32 Join(const SessionInfo& session, u32 waitMs = 3000);
    // Leaves the session and drops every connection.
    void Close();

    // Makes the local player (one per process) and announces it to the members.
    i32 CreatePlayer(const std::string& shortName, const std::string& longName, u32* id);
    i32 SetPlayerName(const std::string& shortName, const std::string& longName);
    // Host only: removes a member from the session.
    i32 DestroyPlayer(u32 id);
    std::vector<PlayerInfo> Players() const;
    bool IsHost() const;
    u32 LocalId() const { return localId_; }
    bool InSession() const { return inSession_; }

    // Sends to one player or (to 0) to every other member. Both kinds travel
    // on TCP, in order per sender.
    i32 Send(u32 to, u32 flags, const void* data, u32 size);
    // Takes the next message: sender 0 for system messages. A buffer smaller
    // than the message gives kErrBufferTooSmall and the size needed in *size;
    // kReceivePeek leaves the message queued.
    i32 Receive(u32* from, void* buffer, u32* size, u32 flags);
    u32 MessageCount() const { return static_cast<u32>(queue_.size()); }

    // Host only: whether new players may join.
    i32 SetJoiningDisabled(bool disabled);
    bool JoiningDisabled() const { return joiningDisabled_; }

    // Services the sockets: accepts, reads and handles frames, answers
    // queries. Waits up to waitMs for activity.
    void Service(u32 waitMs = 0);

    // Takes a connected socket as a peer that has not said who it is yet,
    // as Service does with an accepted connection (tests and fuzzing).
    void AdoptPeer(int fd);

    Event& ReceiveEvent() { return event_; }

    // Counters for tests and measurements.
    u32 DroppedPeers() const { return droppedPeers_; }
    // Connections closed unread because their address flooded lately.
    u32 RefusedConnections() const { return refusedConnections_; }
    // Connections closed for not saying who they were in time.
    u32 TimedOutPeers() const { return timedOutPeers_; }
    // Members put out for not making their player in time, or for sending
    // nothing for the quiet time.
    u32 FreedSeats() const { return freedSeats_; }
    // Connections open, with and without a member behind them.
    u32 PeerCount() const { return static_cast<u32>(peers_.size()); }
    // Bytes waiting to be sent to a player (0 for an unknown one).
    u32 SendBacklog(u32 id) const;

private:
    struct Peer;
    struct Member;
    struct Queued {
        u32 from = 0;
        std::vector<u8> data;
    };

    u64 Now() const;
    void FreeSeats(u64 now);
    void KeepAlive(u64 now);
    void ServiceSockets(u32 waitMs);
    bool Listen(u16 port);
    bool OpenEnumSocket();
    void Accept();
    bool ReadPeer(Peer& peer);
    void HandleFrame(Peer& peer, u8 kind, const u8* body, u32 size);
    bool ProcessFrames(Peer& peer);
    bool TakeHello(Peer& peer);
    u32 TakeNextId();
    void DropPeer(size_t index);
    bool SendFrame(Peer& peer, u8 kind, const std::vector<u8>& body);
    bool Flush(Peer& peer);
    void FlushBeforeClose(u32 waitMs);
    void DropDeadPeers();
    Peer* FindPeer(u32 id) const;
    Member NewMember(u32 id, u32 address, u16 port) const;
    void Enqueue(u32 from, std::vector<u8> data);
    void QueueSystem(u32 type, u32 id);
    void HandleEnumQuery(Peer* peer, const u8* body, u32 size, const void* addr, u32 addrLen);
    std::vector<u8> DescribeSession() const;
    Member* FindMember(u32 id);
    void ElectHost();

    Config config_;
    Provider provider_ = Provider::kTcpIp;
    std::string address_;
    bool initialized_ = false;
    bool inSession_ = false;
    int listenFd_ = -1;
    u16 listenPort_ = 0;
    int enumFd_ = -1;
    std::vector<std::unique_ptr<Peer>> peers_;
    // Peers taken off the list while one of them may be in hand (the host
    // putting us out while its frame is handled): freed at the next pass.
    std::vector<std::unique_ptr<Peer>> retired_;
    std::vector<Member> members_;  // every member, the local one included
    u32 localId_ = 0;
    u32 hostId_ = 0;
    u32 nextId_ = 0;
    bool playerCreated_ = false;
    u8 application_[16] = {};
    u8 instance_[16] = {};
    std::string sessionName_;
    u32 maxPlayers_ = 0;
    bool joiningDisabled_ = false;
    std::deque<Queued> queue_;
    Event event_;
    u32 droppedPeers_ = 0;
    u32 serviceRound_ = 0;  // where the next pass starts reading, in turn
    // Addresses of flooders and the time (NowMs) until which they are refused.
    std::vector<std::pair<u32, u64>> refused_;
    u32 refusedConnections_ = 0;
    u32 timedOutPeers_ = 0;
    u32 freedSeats_ = 0;
    u64 acceptRestUntil_ = 0;  // NowMs until which no connection is accepted
};

}  // namespace dplay
