// A lobby client spoken by hand over loopback (frames built with the
// protocol's own encoder), and the admin socket's one-line exchange: for the
// tests that play hostile or many clients against the service.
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
#include <string>
#include <vector>

#include "common/protocol.h"

namespace lobbytest {

// Loopback addresses other than 127.0.0.1, as other machines would connect.
inline uint32_t OtherAddress(uint8_t n) { return (127u << 24) | (9u << 16) | n; }

// How long a test waits for something the service does before it calls it a
// hang: a guard only, never what a test measures.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Waits until the socket is readable; false once `until` passed first.
inline bool Readable(int fd, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

// Waits until the other end has closed the connection (anything it sent
// first is read and dropped); false when it was still open at the hang guard.
inline bool PeerClosed(int fd) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
        if (!Readable(fd, until)) return false;
        uint8_t buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
    }
}

// A hand-driven client connection, from 127.0.0.1 or another loopback address.
struct RawClient {
    int fd = -1;
    std::vector<uint8_t> in;
    explicit RawClient(uint16_t port, uint32_t from = INADDR_LOOPBACK) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    }
    ~RawClient() {
        if (fd >= 0) close(fd);
    }
    void Send(const lobby::Message& m) {
        const std::vector<uint8_t> f = lobby::Encode(m);
        EXPECT_EQ(send(fd, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
    }
    // The next message of the service (kind 0 when the connection closed, or
    // none came within the hang guard).
    lobby::Message Next() {
        lobby::Message m;
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        for (;;) {
            if (in.size() >= 5) {
                const uint32_t len = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
                if (in.size() >= 4 + len) {
                    EXPECT_TRUE(lobby::Decode(in[4], in.data() + 5, len - 1, m));
                    m.kind = in[4];
                    in.erase(in.begin(), in.begin() + 4 + len);
                    return m;
                }
            }
            if (!Readable(fd, until)) return lobby::Message{};
            uint8_t buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), buf, buf + n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return lobby::Message{};
        }
    }
    // Waits until the service has closed the connection (anything it sent
    // first is read and dropped); false when it was still open at the hang
    // guard.
    bool Closed() { return PeerClosed(fd); }
    // Says hello to a room; the kind of the answer (welcome or kicked), which
    // is kept in `answer`.
    uint8_t Hello(uint32_t room, const std::string& user) {
        lobby::Message h;
        h.kind = lobby::kHello;
        h.room = std::to_string(room);
        h.user = user;
        Send(h);
        for (;;) {
            answer = Next();
            if (answer.kind == 0 || answer.kind == lobby::kWelcome || answer.kind == lobby::kKicked) return answer.kind;
        }
    }
    lobby::Message answer;
    void Complain(const std::string& about, const std::string& text) {
        lobby::Message c;
        c.kind = lobby::kComplaint;
        c.name = about;
        c.text = text;
        Send(c);
    }
    // Runs a database procedure: its answer (kind 0 when none came).
    lobby::Message Exec(const std::string& proc, const std::vector<uint8_t>& input, uint32_t request = 1) {
        lobby::Message e;
        e.kind = lobby::kDbExec;
        e.request = request;
        e.proc = proc;
        e.data = input;
        e.outCap = lobby::kMaxDbOutput;
        Send(e);
        for (;;) {
            const lobby::Message m = Next();
            if (m.kind == 0 || (m.kind == lobby::kDbResult && m.request == request)) return m;
        }
    }
    // Sets the room's state; returns once the service has taken it (it
    // handles a connection's messages in order: a request sent after it is
    // answered after).
    void SetState(uint32_t a) {
        lobby::Message s;
        s.kind = lobby::kSetState;
        s.a = a;
        Send(s);
        EXPECT_EQ(Exec("P_GetRoomConditions", {0, 0, 0, 0}).kind, lobby::kDbResult);
    }
};

// Sends one admin line and reads the answer up to its "ok", "error" or "end".
inline std::string Admin(uint16_t port, const std::string& line) {
    RawClient c(port);
    const std::string l = line + "\n";
    send(c.fd, l.data(), l.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (out.find("ok\n") == std::string::npos && out.find("error\n") == std::string::npos &&
           out.find("end\n") == std::string::npos && Readable(c.fd, until)) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
        if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace lobbytest
