// lobby_service [--port N] [--admin-port N] [--db FILE] [--bind ADDR]
// Prints "port N admin N" once listening; a token for hellos comes from the
// environment (KV_LOBBY_TOKEN), never from the command line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/service.h"

namespace {
lobby::Service* gService = nullptr;
void OnSignal(int) {
    if (gService) gService->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    lobby::ServiceConfig cfg;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--port") cfg.port = static_cast<uint16_t>(std::atoi(argv[i + 1]));
        else if (a == "--admin-port") cfg.adminPort = static_cast<uint16_t>(std::atoi(argv[i + 1]));
        else if (a == "--db") cfg.database = argv[i + 1];
        else if (a == "--bind") cfg.bindAddress = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (const char* t = std::getenv("KV_LOBBY_TOKEN")) cfg.token = t;
    lobby::Service service;
    if (!service.Start(cfg)) {
        std::fprintf(stderr, "lobby_service: cannot open the database or the ports\n");
        return 1;
    }
    std::printf("port %u admin %u\n", service.Port(), service.AdminPort());
    std::fflush(stdout);
    gService = &service;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    service.Run();
    return 0;
}
