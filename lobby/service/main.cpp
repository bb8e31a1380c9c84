// lobby_service: the online lobby's service program (see Usage below).
// Prints "port N admin N" once listening; a token for hellos comes from the
// environment (KV_LOBBY_TOKEN), never from the command line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/service.h"

namespace {

// Goes to stdout for --help, and to stderr behind the complaint when an option is wrong.
constexpr const char* kUsage =
    "usage: lobby_service [--port N] [--admin-port N] [--db FILE] [--bind ADDR]\n"
    "                     [--max-connections N] [--max-per-address N]\n"
    "\n"
    "The online lobby of Kovra 3D: rooms of up to 100 players, numbered 1 to 999999999,\n"
    "which the game joins with KV_LOBBY_START=host:port;room=NUMBER;user=NAME.\n"
    "\n"
    "  --port N             the players' port (0, the default: any free port)\n"
    "  --admin-port N       the admin socket's port, on 127.0.0.1 only (0: any free port)\n"
    "  --db FILE            the score database (default: one in memory, gone at the end)\n"
    "  --bind ADDR          the address the players' port listens on (default 127.0.0.1)\n"
    "  --max-connections N  player connections in all (default 1024; the open-file limit is\n"
    "                       raised to fit them, and where its ceiling holds fewer, fewer they are)\n"
    "  --max-per-address N  connections of one address, in a room or not (default 100:\n"
    "                       a LAN party behind one router fills a room)\n"
    "  --help               this text\n"
    "\n"
    "Once listening it prints \"port N admin N\". KV_LOBBY_TOKEN in the environment, when\n"
    "set, is the token every hello must carry.\n";

// A signal handler is handed nothing but the signal's number, so it finds the service through this
// pointer.
lobby::Service* gService = nullptr;
void OnSignal(int) {
    if (gService) gService->Stop();
}

// A whole decimal number of at most `max`.
bool Number(const char* text, unsigned long max, unsigned long& out) {
    char* end = nullptr;
    // strtoul takes a minus sign and wraps around: with a 64-bit unsigned long
    // "-18446744073709551615" would come out as 1.
    if (!text || !*text || *text == '-') return false;
    out = std::strtoul(text, &end, 10);
    // "80x" stops at the x and "abc" at its first letter, so both fail. A number too large comes
    // back as ULONG_MAX, above the limits main passes.
    return *end == '\0' && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    lobby::ServiceConfig cfg;
    // Options go in pairs of name and value; --help returns before its missing value could matter.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::fprintf(stderr, "lobby_service: %s needs a value\n%s", argv[i], kUsage);
            return 2;
        }
        unsigned long n = 0;
        bool ok = true;
        // The comma binds last: ok takes Number's result, then the field is set even from a
        // refused number, which does no harm as the check below exits before cfg is used.
        if (a == "--port") ok = Number(v, 65535, n), cfg.port = static_cast<uint16_t>(n);
        else if (a == "--admin-port") ok = Number(v, 65535, n), cfg.adminPort = static_cast<uint16_t>(n);
        else if (a == "--db") cfg.database = v;
        else if (a == "--bind") cfg.bindAddress = v;
        else if (a == "--max-connections") ok = Number(v, 1 << 20, n) && n > 0, cfg.maxConnections = n;
        else if (a == "--max-per-address") ok = Number(v, 1 << 20, n) && n > 0, cfg.maxConnectionsPerAddress = n;
        else {
            std::fprintf(stderr, "lobby_service: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "lobby_service: %s needs a number\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (const char* t = std::getenv("KV_LOBBY_TOKEN")) cfg.token = t;
    lobby::Service service;
    // Also fails when the open-file limit leaves no descriptor for a player.
    if (!service.Start(cfg)) {
        std::fprintf(stderr, "lobby_service: cannot open the database or the ports\n");
        return 1;
    }
    // Start lowers its own copy of the cap, so cfg still holds what was asked. With a ceiling of
    // 512 and 8 admin connections, 512 - (8 + 32) leaves 472.
    if (service.MaxConnections() < cfg.maxConnections)
        std::fprintf(stderr, "lobby_service: the open-file limit holds %zu player connections, not %zu\n",
                     service.MaxConnections(), cfg.maxConnections);
    std::printf("port %u admin %u\n", service.Port(), service.AdminPort());
    // Into a pipe stdout is buffered in full, and a program waiting for the ports would not see
    // them while Run goes on.
    std::fflush(stdout);
    // Set before the handlers are installed, so that the first signal they catch finds the
    // service.
    gService = &service;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Once this returns, the service's destructor runs the database jobs still queued before it
    // closes the connections.
    service.Run();
    return 0;
}
