// Hostile clients against the lobby service over loopback: a client speaks
// the frames by hand, opening rooms by the hundred and closing a room it
// does not own; the service forgets the rooms once empty and lets only the
// room's owner close it, while the honest players go on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "service/service.h"

namespace {

// A hand-driven client connection.
struct RawClient {
    int fd = -1;
    std::vector<uint8_t> in;
    explicit RawClient(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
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
    // The next message of the service (kind 0 when none came within 3 s).
    lobby::Message Next() {
        lobby::Message m;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (in.size() >= 5) {
                const uint32_t len = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
                if (in.size() >= 4 + len) {
                    EXPECT_TRUE(lobby::Decode(in[4], in.data() + 5, len - 1, m));
                    m.kind = in[4];
                    in.erase(in.begin(), in.begin() + 4 + len);
                    return m;
                }
            }
            uint8_t buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), buf, buf + n);
            else if (n == 0) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return lobby::Message{};
    }
    // Whether the service has closed the connection (anything it sent first
    // is read and dropped), waiting up to ms.
    bool Closed(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            uint8_t buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
            if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Says hello to a room; the kind of the answer (welcome or kicked).
    uint8_t Hello(uint32_t room, const std::string& user) {
        lobby::Message h;
        h.kind = lobby::kHello;
        h.room = std::to_string(room);
        h.user = user;
        Send(h);
        for (;;) {
            const lobby::Message m = Next();
            if (m.kind == 0 || m.kind == lobby::kWelcome || m.kind == lobby::kKicked) return m.kind;
        }
    }
    void SetState(uint32_t a) {
        lobby::Message s;
        s.kind = lobby::kSetState;
        s.a = a;
        Send(s);
        // Let the service take it before another connection's hello.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
};

class LobbyHostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        lobby::ServiceConfig config;
        config.helloTimeoutMs = 300;
        ASSERT_TRUE(service_.Start(config));
        thread_ = std::thread([this] { service_.Run(); });
    }
    void TearDown() override {
        service_.Stop();
        thread_.join();
    }
    template <class Cond>
    bool WaitFor(Cond cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    lobby::Service service_;
    std::thread thread_;
};

// A client walking through hundreds of rooms leaves none behind; a room with
// players stays until the last one leaves.
TEST_F(LobbyHostileTest, EmptyRoomsAreForgotten) {
    RawClient stay(service_.Port());
    ASSERT_EQ(stay.Hello(7, "Ann"), lobby::kWelcome);
    for (uint32_t room = 1000; room < 1300; ++room) {
        RawClient c(service_.Port());
        ASSERT_EQ(c.Hello(room, "Mal"), lobby::kWelcome) << room;
    }
    EXPECT_TRUE(WaitFor([&] { return service_.RoomCount() == 1; })) << service_.RoomCount();
    // The honest player is still served in its room.
    RawClient bo(service_.Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
}

// Only the owner (the first slot) closes or reopens its room.
TEST_F(LobbyHostileTest, OnlyTheOwnerClosesAndReopensTheRoom) {
    RawClient owner(service_.Port()), guest(service_.Port());
    ASSERT_EQ(owner.Hello(7, "Ann"), lobby::kWelcome);
    ASSERT_EQ(guest.Hello(7, "Mal"), lobby::kWelcome);
    guest.SetState(1);
    {
        RawClient late(service_.Port());
        EXPECT_EQ(late.Hello(7, "Bo"), lobby::kWelcome);
    }
    owner.SetState(1);
    {
        RawClient late(service_.Port());
        EXPECT_EQ(late.Hello(7, "Cy"), lobby::kKicked);
    }
    guest.SetState(2);
    {
        RawClient late(service_.Port());
        EXPECT_EQ(late.Hello(7, "Di"), lobby::kKicked);
    }
    owner.SetState(2);
    RawClient late(service_.Port());
    EXPECT_EQ(late.Hello(7, "Ed"), lobby::kWelcome);
}

// Connections that never say hello: past the cap for one address the
// newcomers are closed unread, and the others after the hello time-out;
// a player already in a room is served throughout and a new one gets in.
TEST_F(LobbyHostileTest, SilentConnectionsAreCappedAndTimedOut) {
    RawClient ann(service_.Port());
    ASSERT_EQ(ann.Hello(7, "Ann"), lobby::kWelcome);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<RawClient>(service_.Port()));
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : silent) EXPECT_TRUE(c->Closed(3000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(service_.RefusedConnections(), 1u);
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_FALSE(ann.Closed(0));
    RawClient bo(service_.Port());
    EXPECT_EQ(bo.Hello(7, "Bo"), lobby::kWelcome);
}

}  // namespace
