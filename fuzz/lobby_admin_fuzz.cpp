// Fuzz target: what the lobby service's admin socket reads: the bytes of one
// admin connection, sent to a live service (its rooms, two players in room
// 7 and its database, kept from input to input) over loopback. The service
// cuts them into command lines and runs each. Every whole line is answered
// once, by "ok", "error" or data lines and "end", all in printable ASCII;
// the connection ends before that only for a line longer than any command
// (the service's limit, 4096 bytes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/protocol.h"
#include "service/service.h"

namespace {

constexpr std::size_t kMaxAdminLine = 4096;
// A wait for the service longer than this is a hang (the target aborts).
constexpr int kHangGuardMs = 60000;

int Connect(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    return fd;
}

bool WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    while ((r = poll(&p, 1, kHangGuardMs)) < 0 && errno == EINTR) {
    }
    return r > 0;
}

// A player of room 7, spoken by hand; joined again whenever the admin
// kicked it. What the service sends it is read and dropped.
struct Player {
    const char* name;
    int fd = -1;

    void Join(std::uint16_t port) {
        if (fd >= 0) return;
        fd = Connect(port);
        lobby::Message hello;
        hello.kind = lobby::kHello;
        hello.room = "7";
        hello.user = name;
        const std::vector<std::uint8_t> frame = lobby::Encode(hello);
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) std::abort();
        // The welcome (or whatever else comes first) shows the service took it.
        if (!WaitFor(fd, POLLIN)) std::abort();
        Drain();
    }

    void Drain() {
        std::uint8_t sink[16384];
        for (;;) {
            const ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            close(fd);
            fd = -1;
            return;
        }
    }
};

struct Live {
    lobby::Service service;
    std::thread runner;
    // One with a space and one with a right-to-left mark and a backslash:
    // the listing escapes both.
    Player players[2] = {{"Bob Eve"}, {"Ann\xE2\x80\xAE\\"}};

    Live() {
        lobby::ServiceConfig config;
        config.maxConnections = 16;
        config.maxAdminConnections = 64;
        config.adminIdleTimeoutMs = 0;
        config.idleTimeoutMs = 0;
        config.helloTimeoutMs = 0;
        if (!service.Start(config)) std::abort();
        runner = std::thread([this] { service.Run(); });
    }
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;
    ~Live() {
        for (Player& p : players)
            if (p.fd >= 0) close(p.fd);
        service.Stop();
        runner.join();
    }
};

// The service of the inputs: every room an admin configured stays for the
// service's life, so a long campaign starts a fresh one now and then.
constexpr unsigned kInputsAService = 4096;

// The lines answered so far in the text received: "ok", "error" and "end"
// end an answer (a data line starts with a number or a name, never with
// one of them alone).
std::size_t Answers(const std::string& text) {
    std::size_t n = 0, start = 0, nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        const std::string line = text.substr(start, nl - start);
        n += line == "ok" || line == "error" || line == "end";
        start = nl + 1;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Live* live = nullptr;
    static unsigned inputs = 0;
    if (inputs++ % kInputsAService == 0) {
        delete live;
        live = new Live;
    }
    for (Player& p : live->players) p.Join(live->service.Port());

    const std::size_t lines = static_cast<std::size_t>(std::count(data, data + size, '\n'));
    const int fd = Connect(live->service.AdminPort());
    std::string got;
    std::size_t sent = 0;
    bool closed = false;
    while (!closed && (sent < size || Answers(got) < lines)) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < size ? POLLOUT : 0)), 0};
        int r;
        while ((r = poll(&p, 1, kHangGuardMs)) < 0 && errno == EINTR) {
        }
        if (r <= 0) std::abort();  // the service neither reads nor answers
        if (p.revents & POLLOUT) {
            const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[16384];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                closed = true;
        }
    }
    close(fd);

    // Printable ASCII lines only, each ended.
    for (char ch : got)
        if (ch != '\n' && (ch < 32 || ch > 126)) std::abort();
    if (!got.empty() && got.back() != '\n') std::abort();
    const std::size_t answered = Answers(got);
    if (answered > lines) std::abort();
    if (answered < lines) {
        // Closed early: only for the first line left unanswered being longer
        // than any command.
        std::size_t start = 0;
        for (std::size_t i = 0; i < answered; ++i)
            start = static_cast<std::size_t>(std::find(data + start, data + size, '\n') - data) + 1;
        const std::size_t end = static_cast<std::size_t>(std::find(data + start, data + size, '\n') - data);
        if (end - start <= kMaxAdminLine) std::abort();
    }
    for (Player& p : live->players)
        if (p.fd >= 0) p.Drain();
    return 0;
}
