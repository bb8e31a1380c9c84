// The lobby service program started on free ports for the online-service
// tests, with its admin socket; killed (by its own id) at the end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/basetypes.h"

namespace net {

// The lobby service program on free ports; killed (by its own id) at the end.
class ServiceProcess {
public:
    ServiceProcess() {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(LOBBY_SERVICE_FILE, LOBBY_SERVICE_FILE, "--port", "0", "--admin-port", "0", nullptr);
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        unsigned p = 0, a = 0;
        if (f && std::fscanf(f, "port %u admin %u", &p, &a) == 2) port = static_cast<u16>(p), admin = static_cast<u16>(a);
        if (f) std::fclose(f);
    }
    ~ServiceProcess() { Kill(); }
    // Stops the process where it is: it reads nothing more (SIGKILL still ends it).
    void Stop() {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // One admin line; the answer up to "ok", "error" or "end".
    std::string Admin(const std::string& line) const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(admin);
        inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd);
            return "no connection";
        }
        const std::string l = line + "\n";
        send(fd, l.data(), l.size(), MSG_NOSIGNAL);
        std::string got;
        char buf[4096];
        while (got.find("ok\n") == std::string::npos && got.find("error\n") == std::string::npos &&
               got.find("end\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        close(fd);
        return got;
    }
    std::string Start(const char* user) const {
        return "127.0.0.1:" + std::to_string(port) + ";room=7;user=" + user;
    }
    u16 port = 0, admin = 0;

private:
    pid_t pid_ = -1;
};

}  // namespace net
