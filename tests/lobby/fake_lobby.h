// A lobby of the test's own on loopback for the client library (the game's
// side) to connect to: it welcomes one player, then does what the test
// plays, hung or hostile: it reads the player's messages and answers them or
// not, floods the player, or stops reading.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/protocol.h"
#include "lobby/raw_client.h"

namespace lobbytest {

class FakeLobby {
public:
    // A small `receiveBuffer` (bytes; 0 the system's) makes what the player
    // sends soon wait at the player's end once the lobby stops reading.
    explicit FakeLobby(int receiveBuffer = 0) {
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        EXPECT_EQ(bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(listen(listenFd_, 1), 0);
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~FakeLobby() {
        if (fd >= 0) close(fd);
        close(listenFd_);
    }
    FakeLobby(const FakeLobby&) = delete;
    FakeLobby& operator=(const FakeLobby&) = delete;

    // The start text of a player of room 7.
    std::string Start(const std::string& user = "Ann") const {
        return "127.0.0.1:" + std::to_string(port) + ";room=7;user=" + user;
    }

    // Takes the player's connection and its hello, and welcomes it as the
    // first of room 7 (no idle time-out: the player sends no keep-alives).
    bool Welcome() {
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        if (!Readable(listenFd_, until)) return false;
        fd = accept(listenFd_, nullptr, nullptr);
        if (Next().kind != lobby::kHello) return false;
        lobby::Message w;
        w.kind = lobby::kWelcome;
        w.slots = lobby::kMaxPlayers;
        w.players.push_back({0, "Ann"});
        w.options.push_back({"RoomNum", "7"});
        w.data.assign(lobby::kPublicInfoSize, 0);
        return Send(w);
    }

    // The player's next message (kind 0 when its connection closed, or
    // nothing came within the hang guard).
    lobby::Message Next() {
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        uint8_t kind = 0;
        std::vector<uint8_t> body;
        while (frames_.Next(kind, body) != lobby::FrameReader::Result::kFrame) {
            uint8_t buf[4096];
            if (!Readable(fd, until)) return lobby::Message{};
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0 || !frames_.Feed(buf, static_cast<size_t>(n))) return lobby::Message{};
        }
        lobby::Message m;
        if (!lobby::Decode(kind, body.data(), body.size(), m)) return lobby::Message{};
        return m;
    }

    // False when the connection did not take the whole message.
    bool Send(const lobby::Message& m) {
        const std::vector<uint8_t> f = lobby::Encode(m);
        return send(fd, f.data(), f.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(f.size());
    }

    // Waits until the player has closed the connection (what it sends first
    // is read and dropped); false when it was still open at the hang guard.
    bool Closed() { return PeerClosed(fd); }

    // An answer of the database to a request: status 0 with `data`.
    static lobby::Message Answer(uint32_t request, std::vector<uint8_t> data = {}) {
        lobby::Message a;
        a.kind = lobby::kDbResult;
        a.request = request;
        a.data = std::move(data);
        return a;
    }

    // Sends message 0, 1, 2 ... of `nth` (what the player sends is read and
    // dropped) until the player has closed the connection (true) or `limit`
    // bytes went without that (false); `sent` counts the bytes that went.
    bool FloodUntilClosed(const std::function<lobby::Message(uint32_t)>& nth, size_t limit, size_t* sent) {
        *sent = 0;
        uint32_t count = 0;
        std::vector<uint8_t> frame = lobby::Encode(nth(count++));
        size_t at = 0;
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        while (*sent < limit && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 100) < 0 && errno != EINTR) return false;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                uint8_t buf[4096];
                const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
                if (n > 0) {
                    *sent += static_cast<size_t>(n);
                    at += static_cast<size_t>(n);
                }
                if (at == frame.size()) {
                    frame = lobby::Encode(nth(count++));
                    at = 0;
                }
            }
        }
        return false;
    }

    uint16_t port = 0;
    int fd = -1;  // the player's connection

private:
    int listenFd_ = -1;
    lobby::FrameReader frames_;
};

}  // namespace lobbytest
