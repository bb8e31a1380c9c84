// The lobby service: rooms of up to 100 players over TCP, relaying game
// messages, service chat, kicks, room options and the score database; plus a
// line-based admin socket on the loopback address for tests and operators.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
    size_t maxConnections = 1024;     // player connections in all
    size_t maxWaitingPerAddress = 16; // connections of one address not in a room yet
    uint32_t helloTimeoutMs = 10000;  // a connection not in a room by then is dropped; 0: never
    // Quotas of one connection: complaints past the first are not stored,
    // scores past the first are refused (-7).
    uint32_t maxComplaintsPerClient = 20;
    uint32_t maxScoresPerClient = 16;
    Database::Limits databaseLimits;  // rows kept in all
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
    // Connections closed unread at a cap.
    uint32_t RefusedConnections() const { return refused_.load(); }
    // Serves until Stop is called (from any thread).
    void Run();
    void Stop() { stop_ = true; }

private:
    struct Conn;
    struct Room {
        Conn* slots[kMaxPlayers] = {};
        bool closed = false;     // joining stopped by the game
        bool hadHost = false;    // slot 0 was taken before
        std::vector<std::pair<std::string, std::string>> options;
    };
    void Accept(int listenFd, bool admin);
    void ReadFrom(Conn& c);
    void Handle(Conn& c, const Message& m);
    void HandleHello(Conn& c, const Message& m);
    void HandleAdmin(Conn& c, const std::string& line);
    void HandleAdminLine(Conn& c, const std::string& line, uint32_t* asked);
    void ForgetIfEmpty(uint32_t roomNo);
    void Send(Conn& c, const Message& m);
    void SendText(Conn& c, const std::string& text);
    void Drop(Conn& c, const std::string& reason);
    void FlushWrites(Conn& c);
    void HandleFrames(Conn& c);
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
    std::map<uint32_t, Room> rooms_;
    std::atomic<size_t> roomCount_{0};
    uint64_t acceptRestUntil_ = 0;
    std::atomic<uint32_t> refused_{0};
};

}  // namespace lobby
