// The session layer's socket helpers and its configuration (see dplay.h).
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
namespace detail {

// Reads the steady clock, so a change to the wall clock cannot stretch or cut a deadline. The
// value only has meaning as a difference from another NowMs.
u64 NowMs() {
    using namespace std::chrono;
    return static_cast<u64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Turns off Nagle's delay, so a small frame goes out at once instead of waiting for earlier data
// to be acknowledged.
void SetNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Takes ip and port in host byte order and swaps both here; a caller that has already swapped them
// would undo it.
sockaddr_in Address(u32 ip, u16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Writes the whole buffer, waiting up to 2 s for room.
bool WriteAll(int fd, const u8* data, size_t size) {
    while (size) {
        // With MSG_NOSIGNAL a peer that has closed gives an error return instead of a SIGPIPE,
        // which would end the process by default.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        // The 2 s start afresh at each wait, so a slow peer can hold the call longer in total.
        // After a false return part of the buffer may already be sent, leaving the stream in the
        // middle of a frame.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 2000) <= 0) return false;
    }
    return true;
}

// The length counts the kind byte but not itself: a 3-byte body gets length 4. ReadFrameWait
// relies on the same count.
std::vector<u8> Frame(u8 kind, const std::vector<u8>& body) {
    Writer w;
    w.U32(static_cast<u32>(body.size() + 1));
    w.U8(kind);
    w.Bytes(body.data(), body.size());
    return std::move(w.b);
}

// Connects (blocking, up to waitMs) and returns the socket, -1 on failure.
int ConnectTo(u32 ip, u16 port, u32 waitMs) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    SetNonBlocking(fd);
    SetNoDelay(fd);
    const sockaddr_in a = Address(ip, port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connect also makes the socket writable, so poll alone proves nothing; SO_ERROR
    // holds the real outcome.
    if (poll(&p, 1, static_cast<int>(waitMs)) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err) {
        close(fd);
        return -1;
    }
    // The socket stays non-blocking, which is why WriteAll and ReadFrameWait wait with poll.
    return fd;
}

// Reads one whole frame from a blocking-style wait; false on time-out, a
// closed socket or a frame over the limit.
bool ReadFrameWait(int fd, u8* kind, std::vector<u8>* body, u32 waitMs) {
    const u64 deadline = NowMs() + waitMs;
    std::vector<u8> buf;
    // Starts as the size of the length prefix and grows once that is in: bytes 3, 0, 0, 0 give
    // need 7, a kind byte and 2 body bytes.
    u32 need = 4;
    while (buf.size() < need) {
        const u64 now = NowMs();
        if (now >= deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) return false;
        u8 tmp[4096];
        // Never asks for more than this frame lacks, since bytes of the next frame would be lost
        // with buf.
        const size_t want = std::min<size_t>(sizeof tmp, need - buf.size());
        const ssize_t n = recv(fd, tmp, want, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        buf.insert(buf.end(), tmp, tmp + n);
        if (buf.size() == 4 && need == 4) {
            const u32 len = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<u32>(buf[3]) << 24);
            if (len < 1 || len > kMaxFrame) return false;
            need = 4 + len;
        }
    }
    *kind = buf[4];
    body->assign(buf.begin() + 5, buf.end());
    return true;
}

u16 EnvPort(const char* name, u16 fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    const long n = std::strtol(v, nullptr, 10);
    return n > 0 && n < 65536 ? static_cast<u16>(n) : fallback;
}

}  // namespace detail

using namespace detail;

Config LoadConfig(const char* iniFile) {
    Config c;
    if (iniFile) {
        c.enumPortFirst = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "EnumPortFirst", c.enumPortFirst, iniFile));
        c.enumPortLast = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "EnumPortLast", c.enumPortLast, iniFile));
        c.modemPort = static_cast<u16>(win::GetPrivateProfileIntA("DPlay", "ModemPort", c.modemPort, iniFile));
    }
    if (const char* v = std::getenv("KV_DPLAY_PORTS")) {
        unsigned first = 0, last = 0;
        if (std::sscanf(v, "%u-%u", &first, &last) == 2 && first > 0 && first <= last && last < 65536) {
            c.enumPortFirst = static_cast<u16>(first);
            c.enumPortLast = static_cast<u16>(last);
        }
    }
    // The environment is read after the ini file and so wins over it; an unset or out-of-range
    // value keeps what the file or the default gave.
    c.modemPort = EnvPort("KV_DPLAY_MODEM_PORT", c.modemPort);
    if (c.enumPortLast < c.enumPortFirst) c.enumPortLast = c.enumPortFirst;
    return c;
}

}  // namespace dplay
