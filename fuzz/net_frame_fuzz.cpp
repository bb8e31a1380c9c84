// The session layer's frame reader and frame bodies: the input is what a
// peer sends to a hosting process, one connection's stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/dplay/dplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const u8 kApp[16] = {1, 2, 3};
    dplay::Config config;
    config.modemPort = 0;  // any free port; the modem answers no search by UDP
    dplay::Object host(config);
    host.InitializeConnection(dplay::Provider::kModem, "");
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (host.Create(kApp, "fuzz", 4) != 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    host.AdoptPeer(fds[1]);
    size_t at = 0;
    while (at < size) {
        const ssize_t n = send(fds[0], data + at, size - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
        host.Service(0);
    }
    shutdown(fds[0], SHUT_WR);
    for (int i = 0; i < 4; ++i) host.Service(0);
    u32 from = 0, want = 0;
    while (host.Receive(&from, nullptr, &want, 0) == dplay::kErrBufferTooSmall) {
        std::uint8_t buf[dplay::kMaxFrame];
        if (want > sizeof buf || host.Receive(&from, buf, &want, 0) != dplay::kOk) break;
    }
    close(fds[0]);
    return 0;
}
