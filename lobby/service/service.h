// The lobby service: rooms of up to 100 players over TCP, relaying game
// messages, service chat, kicks, room options and the score database; plus a
// line-based admin socket on the loopback address for tests and operators.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/protocol.h"
#include "service/database.h"
#include "service/dbworker.h"

namespace lobby {

struct ServiceConfig {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;        // 0: any free port
    uint16_t adminPort = 0;   // admin socket, always on 127.0.0.1
    std::string database = ":memory:";
    std::string token;        // when set, a hello must carry it
    size_t maxQueuedBytes = 1 << 20;  // per connection; a slower reader is dropped
    // Player connections in all. Start raises the open-file limit to fit
    // them; where its ceiling is lower, it lowers this to what fits, so that
    // a newcomer past it is still told the service is full.
    size_t maxConnections = 1024;
    // Connections of one address, in a room or not: the players of a LAN
    // party behind one router fill a room.
    size_t maxConnectionsPerAddress = 100;
    uint32_t helloTimeoutMs = 10000;  // a connection not in a room by then is dropped; 0: never
    // A connection in a room that sends no message for this long is dropped
    // (0: never). The client library keeps a quiet connection alive well
    // within it (the welcome tells it the time-out).
    uint32_t idleTimeoutMs = 60000;
    // The listening socket rests this long after an accept failed for want
    // of descriptors or memory (it stays readable: the loop would spin).
    uint32_t acceptRestMs = 50;
    // Complaints of one connection past the first are not stored.
    uint32_t maxComplaintsPerClient = 20;
    // Admin connections at once (past it a newcomer is told so and closed),
    // and how long one may send no command before it is closed (0: never).
    size_t maxAdminConnections = 16;
    uint32_t adminIdleTimeoutMs = 60000;
    // Database requests (scores, reads, stored complaints) of one address: a
    // burst of dbRequestBurst, refilled at dbRequestsPerSecond, so that a
    // flood of requests never keeps the others' waiting at the database.
    // Past it a connection's request (and what it sent after) waits its
    // turn: the address's connections take the budget in turn, one request
    // each, and their other messages never wait for it.
    uint32_t dbRequestBurst = 64;
    uint32_t dbRequestsPerSecond = 16;
    // Game messages a connection relays, in bytes (each message counts 256
    // more): a burst of relayBurstBytes, refilled at relayBytesPerSecond. A
    // sender past it is dropped, so that its listeners never queue more from
    // it than that. Each connection has its own (a neighbour's flood costs
    // it nothing); a new one starts with what its address's connections
    // left of theirs, pooled (so that coming back renews nothing).
    uint32_t relayBurstBytes = 256 * 1024;
    uint32_t relayBytesPerSecond = 64 * 1024;
    Database::Limits databaseLimits;  // rows kept
};

class Service {
public:
    Service();
    ~Service();
    // Opens the database and the two listening sockets. False on failure.
    bool Start(const ServiceConfig& config);
    uint16_t Port() const { return port_; }
    uint16_t AdminPort() const { return adminPort_; }
    // Rooms held, as of the last pass of Run.
    size_t RoomCount() const { return roomCount_.load(); }
    // Connections turned away at a cap as they came.
    uint32_t RefusedConnections() const { return refused_.load(); }
    // Player connections it holds at most (ServiceConfig::maxConnections, or
    // fewer where the open-file limit holds fewer); set by Start.
    size_t MaxConnections() const { return cfg_.maxConnections; }
    // Player connections held, as of the last pass of Run.
    size_t ConnectionCount() const { return connCount_.load(); }
    // Serves until Stop is called (from any thread).
    void Run();
    void Stop() { stop_ = true; }

private:
    struct Conn;
    // What the connections of one address share.
    struct Address {
        size_t conns = 0;
        double dbBudget = 0;  // requests it may make, as of dbAt
        uint64_t dbAt = 0;
        double relayBudget = 0;  // what its connections left of their relay budgets, as of relayAt
        uint64_t relayAt = 0;
        std::deque<uint64_t> turns;  // serials of its connections waiting for a database turn, first first
        bool inLine = false;         // listed in inLine_
    };
    // A room a player opened is his (the connection that came first) to
    // close and reopen while he is in it; one the admin set up (options or
    // day conditions) is no player's to close. Once empty, a room starts
    // afresh (the admin's are kept, the others forgotten).
    struct Room {
        Conn* slots[kMaxPlayers] = {};
        bool closed = false;      // joining stopped by its owner
        bool hadHost = false;     // slot 0 was taken before, since the room was last empty
        bool configured = false;  // set up by the admin
        uint64_t owner = 0;       // the serial of its owner's connection; 0: none
        std::vector<std::pair<std::string, std::string>> options;
    };
    bool FitDescriptors();
    void Accept(int listenFd, bool admin);
    void Refuse(int fd, const std::string& notice);
    void Sweep();
    void Forget(Conn& c);
    bool SpendRelay(Conn& c, size_t bytes);
    double DbBudget(Address& a);
    double RelayBudget(Address& a);
    void ReadFrom(Conn& c);
    void Handle(Conn& c, const Message& m);
    void HandleHello(Conn& c, const Message& m);
    void HandleAdminLines(Conn& c);
    void HandleAdmin(Conn& c, const std::string& line);
    void HandleAdminLine(Conn& c, const std::string& line, uint32_t* asked);
    void ForgetIfEmpty(uint32_t roomNo);
    void Configure(Room& room);
    void Send(Conn& c, const Message& m);
    void Queue(Conn& c, const std::vector<uint8_t>& frame);
    void SendText(Conn& c, const std::string& text);
    void Drop(Conn& c, const std::string& reason);
    void FlushWrites(Conn& c);
    void HandleFrames(Conn& c);
    bool NextMessage(Conn& c, Message& m);
    bool SpendsDatabase(const Conn& c, const Message& m) const;
    bool TakeTurn(Conn& c);
    void ServeTurns();
    void TakeDbAnswers();
    void Answered(uint64_t serial);
    Conn* FindConn(uint64_t serial);
    Room& RoomOf(uint32_t room) { return rooms_[room]; }

    ServiceConfig cfg_;
    DbWorker db_;
    uint64_t nextSerial_ = 0;
    int listenFd_ = -1, adminFd_ = -1;
    uint16_t port_ = 0, adminPort_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<Conn>> conns_;
    std::unordered_map<uint64_t, Conn*> bySerial_;
    std::unordered_map<uint32_t, Address> addresses_;  // of the player connections
    size_t players_ = 0;                                // player connections in all
    size_t admins_ = 0;                                 // admin connections
    std::vector<uint32_t> inLine_;  // addresses whose connections wait for a database turn
    std::map<uint32_t, Room> rooms_;
    std::atomic<size_t> roomCount_{0}, connCount_{0};
    uint64_t now_ = 0;  // ms, as of this pass
    uint64_t acceptRestUntil_ = 0, nextSweep_ = 0;
    std::atomic<uint32_t> refused_{0};
};

}  // namespace lobby
