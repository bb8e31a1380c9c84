// lobby_load: the lobby service under load. Starts the service program with a
// database file, puts honest players into rooms (a request every 0.5-1.5 s,
// one out at a time: a game message to itself through the service, then a
// read of the room's conditions) beside flooders of six kinds, and reports
// the honest round trips (p50, p99, max), the service's memory and CPU, and
// how much each flooder got done. Each room's players come from an address
// of their own (127.1.0.N, as a LAN party behind one router), each flooder
// from its own (127.2.0.N).
//
// Exits 1 when the work was not done: an honest player dropped, a request
// unanswered for 10 s, no round trips, or a flooder that got nothing in.
//
// With --rounds N it runs instead until every honest player has had N round
// trips answered and every flooder got something in, however long that takes
// on a busy machine (--seconds is then only the limit past which it gives up
// and fails); it exits 1 when a player was dropped. This is the test's run:
// the figures are printed, never judged.
//
//   lobby_load [--seconds N] [--rounds N] [--players N] [--room-size N] [--flooders N] [--service PATH]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so that round trips under 1 ms do not all round to 0.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// main clamps each number it reads: seconds to 1..3600, rounds to 1..1000, players to 1..900, room
// size to 1..100, flooders to 0..10. The defaults make 50 rooms of 10.
struct Options {
    double seconds = 30;
    int rounds = 0;  // 0: a run of `seconds`
    int players = 500;
    int roomSize = 10;
    int flooders = 10;
    std::string service;
};

// ---- the service program ----------------------------------------------------------------------

struct ServiceProcess {
    // Stays -1 when the pipe or the fork failed; the destructor then has no child to stop.
    pid_t pid = -1;
    // Stays 0 unless the child announced its port, which main takes as a failed start.
    uint16_t port = 0;
    // Blocks until the child has written one line to its standard output or closed it, so the
    // service is ready to be connected to once the constructor returns with a port.
    ServiceProcess(const std::string& program, const std::string& db) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(program.c_str(), program.c_str(), "--db", db.c_str(), "--bind", "0.0.0.0",
                  static_cast<char*>(nullptr));
            // execl returns only on failure. _exit ends the child without flushing the stdio
            // buffers it copied from the parent; the parent then reads end of file and port stays
            // 0.
            _exit(127);
        }
        // The parent has to give up its own write end, or the read loop below would never see end
        // of file when the child dies without printing a line.
        close(out[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        unsigned p = 0, a = 0;
        // Both numbers must parse: "port 40000 admin 40001" sets port to 40000, any other line
        // leaves it 0.
        if (std::sscanf(line.c_str(), "port %u admin %u", &p, &a) == 2) port = static_cast<uint16_t>(p);
    }
    // Waits without a time limit for the service to end on SIGTERM, so that nothing has the
    // database open when main deletes its files.
    ~ServiceProcess() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // Resident memory in kB, found by reading the first word of each line and skipping the rest; 0
    // when the process is gone or the line is not there.
    long RssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (in >> key) {
            if (key == "VmRSS:") return in >> value ? value : 0;
            in.ignore(1 << 12, '\n');
        }
        return 0;
    }
    // User and system CPU time so far, in seconds.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The second field is the program's name in parentheses and may itself hold spaces or
        // parentheses, so the fields are counted from the last ')'.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::vector<std::string> f;
        // Skips the parenthesis and the space, so f[0] is the third field of the line, and the
        // 14th and 15th (user and system time) are f[11] and f[12].
        size_t at = close + 2;
        while (at < text.size()) {
            const size_t sp = text.find(' ', at);
            f.push_back(text.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
            if (sp == std::string::npos) break;
            at = sp + 1;
        }
        if (f.size() < 13) return 0;
        // The times are in clock ticks: 250 user and 50 system ticks at 100 a second make 3
        // seconds.
        return static_cast<double>(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }
};

// ---- sockets ------------------------------------------------------------------------------------

// A connection to the service from the given loopback source address; -1 on failure.
int Connect(uint16_t port, uint32_t source, bool block = true) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (block ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind comes before the connect because it sets the source address the service sees; the
    // port is left 0 for the kernel to choose. EINPROGRESS counts as success, so a non-blocking
    // caller may get a socket whose handshake is still going on.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    int one = 1;
    // Sends small frames at once; otherwise the kernel could hold one back until earlier data is
    // acknowledged, which would add to the measured round trips.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// For blocking sockets: a short write goes on from where it stopped, while on a non-blocking one a
// full buffer would count as failure.
bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

// Reads whole frames from a blocking socket; kind 0 when it closed or a
// frame was bad.
struct BlockingReader {
    // Borrowed: the reader never closes it, Join does.
    int fd;
    lobby::FrameReader frames;
    // Looks for a frame among the bytes already fed before it receives more, since one recv may
    // bring several frames or only part of one.
    lobby::Message Next() {
        uint8_t kind;
        std::vector<uint8_t> body;
        for (;;) {
            const auto r = frames.Next(kind, body);
            if (r == lobby::FrameReader::Result::kFrame) {
                lobby::Message m;
                if (!lobby::Decode(kind, body.data(), body.size(), m)) return {};
                return m;
            }
            if (r == lobby::FrameReader::Result::kBad) return {};
            uint8_t buf[16384];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            // An interrupted recv neither returns nor feeds anything, so the loop simply tries
            // again.
            if (n <= 0 && !(n < 0 && errno == EINTR)) return {};
            if (n > 0 && !frames.Feed(buf, static_cast<size_t>(n))) return {};
        }
    }
};

lobby::Message Hello(const std::string& room, const std::string& user) {
    lobby::Message h;
    h.kind = lobby::kHello;
    h.room = room;
    h.user = user;
    return h;
}

// Bytes 4 to 7 hold the room, lowest byte first: room 300 gives 44, 1, 0, 0.
std::vector<uint8_t> ScoreRecord(uint32_t room, const std::string& player) {
    std::vector<uint8_t> rec(128, 0);
    rec[0] = 7;
    for (int i = 0; i < 4; ++i) rec[4 + i] = static_cast<uint8_t>(room >> (8 * i));
    // Copies at most 25 bytes, into 8 to 32, so byte 33 stays zero after even the longest name.
    std::memcpy(rec.data() + 8, player.data(), std::min<size_t>(player.size(), 25));
    rec[34] = 1;
    rec[54] = 1;
    return rec;
}

// Says hello on a new blocking connection; the socket once welcomed, else -1.
int Join(uint16_t port, uint32_t source, const std::string& room, const std::string& user,
         uint32_t* number = nullptr) {
    // Every failure path closes the socket, and number is written only on success, so a caller
    // that gets -1 has nothing to clean up.
    const int fd = Connect(port, source);
    if (fd < 0) return -1;
    BlockingReader r{fd, {}};
    if (!SendAll(fd, lobby::Encode(Hello(room, user)))) {
        close(fd);
        return -1;
    }
    const lobby::Message w = r.Next();
    // A refusal, a closed connection and a bad frame all end here, as Next then gives a kind other
    // than kWelcome.
    if (w.kind != lobby::kWelcome) {
        close(fd);
        return -1;
    }
    if (number) *number = w.number;
    return fd;
}

// Sends a stream of frames until it would block or fails, reading and
// dropping what comes back; false once the connection is gone.
bool Pump(int fd, const std::vector<uint8_t>& stream, size_t& at) {
    // One call makes at most one send. The caller keeps at between calls, so a frame cut by a
    // short write is continued and the framing on the wire holds.
    uint8_t sink[65536];
    for (;;) {
        // Answers are drained first: left unread they would pile up at the service, which drops a
        // connection that has too many bytes queued.
        const ssize_t got = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0) return false;
        if (got < 0) break;
    }
    const ssize_t n = send(fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        // A send never reaches past the end of the stream, so at either grows or wraps to exactly
        // 0. With 1000 bytes and at 900, sending 100 gives 0.
        at = (at + static_cast<size_t>(n)) % stream.size();
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        // Waits at most 20 ms for room or data, so that a blocked flooder neither spins nor takes
        // long to notice stop.
        pollfd p{fd, POLLIN | POLLOUT, 0};
        poll(&p, 1, 20);
        // A hang-up with data still to read counts as alive; the next call drains the data and
        // then meets the end. A plain time-out leaves revents 0 and counts as alive too.
        return !(p.revents & (POLLERR | POLLHUP)) || (p.revents & POLLIN);
    }
    return false;
}

// ---- flooders -------------------------------------------------------------------------------------

enum class Flood { kComplaints, kScores, kChurn, kBroadcast, kGarbage, kStorm };
// Indexed by the value of Flood, so the order of the two must stay the same.
const char* const kFloodNames[] = {"complaints", "scores", "room churn", "64 KiB broadcasts", "garbage",
                                   "connect storm"};
// Ten flooders: the kinds in turn.
constexpr Flood kFloodOrder[] = {Flood::kComplaints, Flood::kScores,    Flood::kChurn,  Flood::kBroadcast,
                                 Flood::kGarbage,    Flood::kStorm,     Flood::kScores, Flood::kComplaints,
                                 Flood::kBroadcast,  Flood::kChurn};

// main sets kind and index before the thread starts. The counters are atomic because main reads
// them while the thread still adds to them.
struct Flooder {
    Flood kind;
    int index;
    std::atomic<long> joins{0}, sent{0};  // welcomes taken; frames (or connections) put out
};

// Body of one flooder's thread. Each pass of the loop is one attempt of its kind, and stop is
// looked at between attempts and inside the sending loops.
void RunFlooder(Flooder& f, uint16_t port, int rooms, const std::atomic<bool>& stop) {
    const uint32_t source = (127u << 24) | (2u << 16) | static_cast<uint32_t>(1 + f.index);
    // A fixed seed per flooder makes its random choices the same in every run.
    std::mt19937 rng(static_cast<uint32_t>(f.index * 7919 + 1));
    // The room of honest players it goes after.
    const uint32_t target = 1 + static_cast<uint32_t>(f.index % rooms);
    // The index wraps when there are fewer rooms than flooders: with 4 rooms, flooder 5 goes after
    // room 2.
    const std::string room = std::to_string(target);
    const std::string me = "Mal" + std::to_string(f.index);
    std::vector<int> held;  // the storm's connections
    int round = 0;
    while (!stop) {
        ++round;
        switch (f.kind) {
        case Flood::kComplaints:
        case Flood::kScores: {
            // Joins, streams its requests until dropped or a round is done,
            // then comes back as somebody new (quotas of a connection renew).
            const std::string user = me + "_" + std::to_string(round);
            const int fd = Join(port, source, room, user);
            if (fd < 0) {
                // A short rest after a refused join, so that the thread does not spin while the
                // service turns it away.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++f.joins;
            std::vector<uint8_t> stream;
            // The 64 requests are encoded once into one stream and then sent over and over, so the
            // flooder's time goes into sending rather than encoding.
            for (uint32_t i = 0; i < 64; ++i) {
                lobby::Message m;
                if (f.kind == Flood::kComplaints) {
                    m.kind = lobby::kComplaint;
                    m.name = "P" + std::to_string(i);
                    m.text = std::string(200, static_cast<char>('a' + i % 26));
                } else {
                    m.kind = lobby::kDbExec;
                    m.request = i;
                    m.proc = "P_Kovra3D_PreSaveScore";
                    // Eight player names take turns, so the 64 requests write each name eight
                    // times, and a new round brings eight new ones.
                    m.data = ScoreRecord(target, user + "_" + std::to_string(i % 8));
                    m.outCap = 256;
                }
                const std::vector<uint8_t> frame = lobby::Encode(m);
                stream.insert(stream.end(), frame.begin(), frame.end());
            }
            size_t at = 0;
            long frames = 0;
            // A round is at most 1024 frames, that is 16 passes over the stream.
            while (!stop && frames < 64 * 16) {
                const size_t before = at;
                if (!Pump(fd, stream, at)) break;
                // frames moves by whole passes of 64, so a pass broken off by a drop adds nothing
                // to sent.
                if (at < before || at == 0) frames += 64;
            }
            f.sent += frames;
            // The result is not looked at: after a failed Pump the connection is already gone.
            SendAll(fd, lobby::Encode([] {
                lobby::Message b;
                b.kind = lobby::kBye;
                return b;
            }()));
            close(fd);
            break;
        }
        case Flood::kChurn: {
            // In and out of rooms (the honest ones and new ones) as fast as it can.
            const std::string r = rng() % 2 ? room : std::to_string(1000 + rng() % 100000);
            // About half the joins go to the honest room, the rest to a number from 1000 to
            // 100999. Honest rooms end at 900 at most, so the two ranges never meet.
            const int fd = Join(port, source, r, me);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            ++f.joins;
            lobby::Message b;
            b.kind = lobby::kBye;
            SendAll(fd, lobby::Encode(b));
            ++f.sent;
            close(fd);
            break;
        }
        case Flood::kBroadcast: {
            const int fd = Join(port, source, room, me);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++f.joins;
            lobby::Message g;
            g.kind = lobby::kGame;
            g.to = lobby::kToEverybody;
            // The largest game message allowed, sent to everybody, so that each one costs the
            // service a copy to every listener in the room.
            g.data.assign(lobby::kMaxGameMessage, 0x5A);
            const std::vector<uint8_t> frame = lobby::Encode(g);
            size_t at = 0;
            while (!stop) {
                const size_t before = at;
                if (!Pump(fd, frame, at)) break;
                // Goes up when at falls back to 0 from further on, which is when the last byte of
                // a frame sent in pieces has gone out.
                if (at < before || (at == 0 && before != 0)) ++f.sent;
            }
            close(fd);
            break;
        }
        case Flood::kGarbage: {
            // Only connects: the junk takes the place of the hello.
            const int fd = Connect(port, source);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::vector<uint8_t> junk(4096);
            for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
            // In odd rounds the length passes and the bytes after it are tried as a frame; in even
            // rounds the length itself is random.
            if (round % 2) junk[0] = 200, junk[1] = junk[2] = junk[3] = 0;  // a frame length that is fine
            // Counts connections made here, since this kind never waits for a welcome.
            ++f.joins;
            size_t at = 0;
            // At most 64 sends of up to 4096 bytes, 256 KiB in all; it ends sooner once the
            // service closes the connection.
            for (int i = 0; i < 64 && !stop && Pump(fd, junk, at); ++i) {
            }
            ++f.sent;
            close(fd);
            break;
        }
        case Flood::kStorm: {
            // Holds twice what one address may have and keeps connecting:
            // the oldest goes as each new one comes.
            const int fd = Connect(port, source, false);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                break;
            }
            ++f.sent;
            held.push_back(fd);
            // The 201st connection pushes out the oldest, so the flooder's own use of descriptors
            // stays bounded.
            if (held.size() > 200) {
                close(held.front());
                held.erase(held.begin());
            }
            break;
        }
        }
    }
    for (int fd : held) close(fd);
}

// ---- honest players ----------------------------------------------------------------------------------

struct Player {
    // Blocking while Join runs, non-blocking afterwards. It stays open even for a dropped player,
    // until main closes them all at the end.
    int fd = -1;
    uint32_t number = 0;
    std::string room;
    lobby::FrameReader frames;
    // waiting means one request is out. relayNext tells its kind, or the kind of the next one when
    // none is out, and flips only on an answer. dropped is final: the player neither sends nor
    // reads again.
    bool waiting = false, relayNext = true, dropped = false;
    uint32_t request = 0;
    int answered = 0;
    // sentAt counts only while waiting, nextAt only while not.
    Clock::time_point sentAt, nextAt;
};

// Takes a copy because it sorts. The index is p times the size, cut to the last element: of 4
// values, 0.5 picks index 2, and 1.0 would be 4 and becomes 3, the maximum.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

// Joins the honest players, starts the flooder threads, then drives all players from one epoll
// loop on this thread. Returns 64 for wrong usage, 1 for a failed run and 0 otherwise.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            std::printf("usage: lobby_load [--seconds N] [--rounds N] [--players N] [--room-size N] "
                        "[--flooders N] [--service PATH]\n");
            return 0;
        }
        // Every option but help takes a value, so a last argument without one stops here, known or
        // not.
        if (!v) {
            std::fprintf(stderr, "lobby_load: %s needs a value\n", a.c_str());
            return 64;
        }
        ++i;
        // Text that is no number reads as 0 and is clamped to the lower limit.
        if (a == "--seconds") o.seconds = std::clamp(std::atof(v), 1.0, 3600.0);
        else if (a == "--rounds") o.rounds = std::clamp(std::atoi(v), 1, 1000);
        else if (a == "--players") o.players = std::clamp(std::atoi(v), 1, 900);
        else if (a == "--room-size") o.roomSize = std::clamp(std::atoi(v), 1, 100);
        else if (a == "--flooders") o.flooders = std::clamp(std::atoi(v), 0, 10);
        else if (a == "--service") o.service = v;
        else {
            std::fprintf(stderr, "lobby_load: unknown option %s\n", a.c_str());
            return 64;
        }
    }
    if (o.service.empty()) {
        // The service program beside this one.
        char self[4096] = {};
        // readlink writes no terminating zero, so the length it returns is what bounds the string.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
        // Keeps the slash. Without any slash rfind gives npos, npos + 1 is 0, and the name is
        // looked up in the current directory.
        dir = dir.substr(0, dir.rfind('/') + 1);
        o.service = dir + "lobby_service";
    }
    // Set before the service starts: an ignored signal stays ignored across exec, so the service
    // begins with it ignored as well.
    signal(SIGPIPE, SIG_IGN);
    char dbTemplate[] = "/tmp/lobby_load_XXXXXX";
    const int dbFd = mkstemp(dbTemplate);
    if (dbFd < 0) return 1;
    close(dbFd);
    const std::string db = dbTemplate;
    // mkstemp was only needed to find an unused name; the service is left to create the database
    // itself.
    std::remove(db.c_str());
    int failures = 0;
    {
        // Declared first in this block and so destroyed last, on the early returns too: the
        // service outlives every use below and has ended before the files are removed.
        ServiceProcess service(o.service, db);
        if (service.port == 0) {
            std::fprintf(stderr, "lobby_load: %s did not start\n", o.service.c_str());
            return 1;
        }
        // Rounded up: 25 players in rooms of 10 need 3 rooms.
        const int rooms = (o.players + o.roomSize - 1) / o.roomSize;
        std::vector<Player> players(static_cast<size_t>(o.players));
        const int ep = epoll_create1(EPOLL_CLOEXEC);
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> gap(500, 1500);
        const auto begin = Clock::now();
        for (int i = 0; i < o.players; ++i) {
            Player& p = players[static_cast<size_t>(i)];
            const int room = 1 + i / o.roomSize;
            p.room = std::to_string(room);
            const uint32_t source = (127u << 24) | (1u << 16) | static_cast<uint32_t>(room);
            // The joins run one after another, before any flooder starts, so the honest players
            // have their places when the flood begins.
            p.fd = Join(service.port, source, p.room, "P" + std::to_string(i), &p.number);
            if (p.fd < 0) {
                std::fprintf(stderr, "lobby_load: player %d was not let in\n", i);
                return 1;
            }
            // Only after Join, whose reader needs a blocking socket.
            fcntl(p.fd, F_SETFL, O_NONBLOCK);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u32 = static_cast<uint32_t>(i);
            epoll_ctl(ep, EPOLL_CTL_ADD, p.fd, &ev);
            p.nextAt = Clock::now() + std::chrono::milliseconds(gap(rng));
        }
        std::printf("%d players in %d rooms joined in %.0f ms\n", o.players, rooms, Ms(Clock::now() - begin));

        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<Flooder>> flooders;
        std::vector<std::thread> threads;
        for (int f = 0; f < o.flooders; ++f) {
            // Each flooder is allocated by itself: its atomics cannot be moved, and the threads
            // keep plain pointers that must stay valid.
            flooders.push_back(std::make_unique<Flooder>());
            flooders.back()->kind = kFloodOrder[f % 10];
            flooders.back()->index = f;
        }
        for (auto& f : flooders)
            threads.emplace_back([&, fp = f.get()] { RunFlooder(*fp, service.port, rooms, stop); });

        std::vector<double> relay, database;
        size_t late = 0;
        std::vector<std::pair<double, long>> memory;  // (seconds, kB)
        // Taken after the joins, so that the CPU figure covers only the time under load.
        const double cpuBefore = service.CpuSeconds();
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
        auto nextSample = start;
        std::vector<epoll_event> events(256);
        std::vector<uint8_t> buf(65536);
        // With --rounds: every player has had its round trips (or was
        // dropped) and every flooder got something in.
        const auto workDone = [&] {
            // A dropped player counts as finished, since no answer can come any more; the run then
            // ends and is reported as failed further down.
            for (const Player& p : players)
                if (!p.dropped && p.answered < o.rounds) return false;
            for (const auto& f : flooders)
                if (f->sent.load() == 0) return false;
            return true;
        };
        bool done = false;
        for (;;) {
            // Stays false in a timed run. It is checked before the clock, so work finished just at
            // the limit still counts.
            done = o.rounds && workDone();
            if (done || Clock::now() >= end) break;
            auto now = Clock::now();
            auto wake = end;
            for (Player& p : players) {
                if (p.dropped) continue;
                if (p.waiting) {
                    // Only timed runs give up on an answer. The player is then due again at once
                    // with the same kind of request, as relayNext has not flipped.
                    if (!o.rounds && now - p.sentAt > std::chrono::seconds(10)) {
                        ++late;
                        p.waiting = false;
                        p.nextAt = now;
                    }
                    continue;
                }
                if (now >= p.nextAt) {
                    lobby::Message m;
                    if (p.relayNext) {
                        m.kind = lobby::kGame;
                        // Addressed to the player's own number, so the round trip measures the
                        // relay alone and needs no second player to answer.
                        m.to = static_cast<int32_t>(p.number);
                        m.data = {1, 2, 3, 4};
                    } else {
                        m.kind = lobby::kDbExec;
                        m.request = ++p.request;
                        m.proc = "P_GetRoomConditions";
                        const uint32_t room = static_cast<uint32_t>(std::atoi(p.room.c_str()));
                        m.data = {static_cast<uint8_t>(room), static_cast<uint8_t>(room >> 8), 0, 0};
                        m.outCap = 256;
                    }
                    const std::vector<uint8_t> f = lobby::Encode(m);
                    // With one small request out at a time the socket buffer should have room, so
                    // a short or failed write is taken as a lost connection.
                    if (send(p.fd, f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size())) {
                        p.dropped = true;
                        continue;
                    }
                    p.waiting = true;
                    p.sentAt = now;
                } else {
                    wake = std::min(wake, p.nextAt);
                }
            }
            // Sleeps until the next player is due, but at most 20 ms, so that the end of the run,
            // the memory samples and the finished work are noticed soon. A time already past gives
            // 0.
            const int timeout = std::clamp(static_cast<int>(Ms(wake - Clock::now())), 0, 20);
            const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), timeout);
            for (int e = 0; e < n; ++e) {
                Player& p = players[events[static_cast<size_t>(e)].data.u32];
                if (p.dropped) continue;
                for (;;) {
                    const ssize_t got = recv(p.fd, buf.data(), 16384, 0);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                        p.dropped = true;
                        break;
                    }
                    // Nothing is left, or the call was interrupted; epoll is level-triggered here
                    // and reports the socket again if data remains.
                    if (got < 0) break;
                    if (!p.frames.Feed(buf.data(), static_cast<size_t>(got))) {
                        p.dropped = true;
                        break;
                    }
                    uint8_t kind;
                    std::vector<uint8_t> body;
                    lobby::FrameReader::Result r;
                    while ((r = p.frames.Next(kind, body)) == lobby::FrameReader::Result::kFrame) {
                        if (kind == lobby::kKicked) p.dropped = true;
                        // A game message is the answer only if its first byte matches the player's
                        // own number, so that what a flooder broadcasts into the room is not timed
                        // as a round trip.
                        const bool answer = p.relayNext ? kind == lobby::kGameFrom && body.size() >= 4 &&
                                                              body[0] == static_cast<uint8_t>(p.number)
                                                        : kind == lobby::kDbResult;
                        if (p.waiting && answer) {
                            const auto at = Clock::now();
                            (p.relayNext ? relay : database).push_back(Ms(at - p.sentAt));
                            ++p.answered;
                            p.waiting = false;
                            // Flipped only after the time was stored, because the choice of list
                            // above depends on it.
                            p.relayNext = !p.relayNext;
                            // The pause runs from the answer, so a slow service gets fewer
                            // requests instead of a growing pile.
                            p.nextAt = at + std::chrono::milliseconds(gap(rng));
                        }
                    }
                    if (r == lobby::FrameReader::Result::kBad) p.dropped = true;
                }
            }
            if (Clock::now() >= nextSample) {
                memory.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(), service.RssKb());
                // Steps from the planned time, not from now, so small delays do not add up. The
                // first sample falls at 0 s, which is why memory[1] is the one at about 1 s.
                nextSample += std::chrono::seconds(1);
            }
        }
        const double cpu = service.CpuSeconds() - cpuBefore;
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        // The threads use stop, the flooders and the port, so they have to end before this block
        // does.
        stop = true;
        for (auto& t : threads) t.join();
        close(ep);
        size_t dropped = 0;
        for (Player& p : players) {
            dropped += p.dropped;
            close(p.fd);
        }

        std::vector<double> all = relay;
        all.insert(all.end(), database.begin(), database.end());
        std::printf("%.1f s: %zu round trips (%zu relayed, %zu database), p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    took, all.size(), relay.size(), database.size(), Percentile(all, 0.5),
                    Percentile(all, 0.99), Percentile(all, 1.0));
        std::printf("  relayed p99 %.2f ms, database p99 %.2f ms; %zu unanswered for 10 s, %zu players dropped\n",
                    Percentile(relay, 0.99), Percentile(database, 0.99), late, dropped);
        // 6 CPU seconds in a run of 30 print as 20%; several busy threads can take it over 100.
        std::printf("  service CPU %.0f%% of a core\n", 100.0 * cpu / took);
        if (!memory.empty()) {
            // The memory of the second half against the first, and the slope of
            // the second half (once the quotas are full).
            const auto& last = memory.back();
            // With 31 samples this is index 15. A single sample is both mid and last, and the
            // slope is then 0 rather than a division by zero.
            const auto& mid = memory[memory.size() / 2];
            const double slope = last.first > mid.first ? (last.second - mid.second) / (last.first - mid.first) : 0;
            std::printf("  service memory: %ld kB at 1 s, %ld kB at %.0f s, %ld kB at %.0f s (%+.1f kB/s over "
                        "the second half)\n",
                        memory.size() > 1 ? memory[1].second : memory[0].second, mid.second, mid.first, last.second,
                        last.first, slope);
        }
        for (auto& f : flooders) {
            std::printf("  flooder %d (%s): %ld joins, %ld sent\n", f->index, kFloodNames[static_cast<int>(f->kind)],
                        f->joins.load(), f->sent.load());
            // Checked in both kinds of run: a flood that never arrived would make the honest
            // figures meaningless.
            if (f->sent.load() == 0) {
                std::printf("  FAIL: flooder %d got nothing out\n", f->index);
                ++failures;
            }
        }
        if (o.rounds) {
            if (dropped || !done) {
                std::printf("  FAIL: %s\n", dropped ? "honest players were dropped"
                                                     : "the round trips were not done within the limit");
                ++failures;
            }
        } else if (late || dropped || all.size() < static_cast<size_t>(o.players)) {
            // A timed run needs at least as many round trips in all as there are players, so 500
            // players need 500.
            std::printf("  FAIL: honest players were not served\n");
            ++failures;
        }
    }
    // The service has exited by now. The -wal and -shm files are SQLite's companions of the
    // database and may be left over when it was not closed in order.
    std::remove(db.c_str());
    std::remove((db + "-wal").c_str());
    std::remove((db + "-shm").c_str());
    return failures ? 1 : 0;
}
