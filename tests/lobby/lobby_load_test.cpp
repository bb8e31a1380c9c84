// Many clients against the lobby service program over loopback: 500 honest
// players in six rooms, each with one request out at a time (a game message
// to itself through the service, then a read of the room's conditions), and
// 10 flooders in the same rooms streaming complaints, score saves and reads
// as fast as the sockets take them, coming back when dropped. Every honest
// round trip is answered in time; the figures (round-trip p50 / p99, the
// service's memory) are printed. KV_LOBBY_LOAD_SECONDS sets the length
// (3 s by default; a minute shows whether the memory stays flat).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "raw_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using lobbytest::RawClient;

// Players and flooders are dealt to rooms by index modulo kRooms, so rooms 1 and 2 get 84 players
// and the others 83. With at most two flooders added, each stays below the 100 connections that
// make a full room in lobby_test.cpp.
constexpr int kHonest = 500;
constexpr int kFlooders = 10;
constexpr uint32_t kRooms = 6;

// The service program, started with a database file; its ports are read
// from its first line.
struct ServiceProcess {
    // Stays -1 when the pipe cannot be made. A port left at 0 is how the test learns that the
    // start failed.
    pid_t pid = -1;
    uint16_t port = 0, admin = 0;
    explicit ServiceProcess(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(LOBBY_SERVICE_FILE, LOBBY_SERVICE_FILE, "--db", db.c_str(), static_cast<char*>(nullptr));
            // A failed exec ends the child here, before it can run the test program's own cleanup.
            // The parent then reads end of file, and its ports stay 0.
            _exit(127);
        }
        // The parent gives up its copy of the write end; otherwise a child that died before
        // printing its line would leave the read below waiting forever.
        close(out[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        unsigned p = 0, a = 0;
        if (std::sscanf(line.c_str(), "port %u admin %u", &p, &a) == 2) port = static_cast<uint16_t>(p), admin = static_cast<uint16_t>(a);
    }
    ~ServiceProcess() {
        // Covers a failed pipe and a failed fork. It matters because kill with -1 would signal
        // every process the user may signal.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // Resident memory in kB (0 when unknown).
    long RssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (in >> key) {
            if (key == "VmRSS:") return in >> value ? value : 0;
            // Skips the rest of the line, so the next word read is again a field name.
            in.ignore(1 << 12, '\n');
        }
        return 0;
    }
};

// Encodes 200 messages into one buffer: 67 complaints, 67 score saves and 66 reads. A flooder
// builds it once and sends it over and over.
std::vector<uint8_t> FloodStream(int serial) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 200; ++i) {
        lobby::Message m;
        if (i % 3 == 0) {
            m.kind = lobby::kComplaint;
            m.name = "Anyone";
            m.text = std::string(200, 'x');
        } else {
            m.kind = lobby::kDbExec;
            m.request = i;
            m.outCap = lobby::kMaxDbOutput;
            if (i % 3 == 1) {
                m.proc = "P_Kovra3D_PreSaveScore";
                m.data.assign(128, 0);
                m.data[0] = 7;
                // The room byte has to match the room this flooder joined, 1 + f % kRooms;
                // lobby_test.cpp expects a record for another room, or with another first byte, to
                // be refused.
                m.data[4] = static_cast<uint8_t>(1 + serial % kRooms);
                m.data[8] = 'M';
            } else {
                m.proc = "P_GetRoomConditions";
                m.data = {1, 0, 0, 0};
            }
        }
        const std::vector<uint8_t> f = lobby::Encode(m);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    return stream;
}

// One honest player driven without blocking.
struct Player {
    std::unique_ptr<RawClient> link;
    uint32_t number = 0;
    bool waiting = false;
    // Tells which kind of request is out, or goes next. It flips only when the answer arrives, so
    // it can also be used to recognise that answer.
    bool relayNext = true;
    uint32_t request = 0;
    Clock::time_point sentAt;
};

// Takes a copy, so sorting leaves the caller's order alone. The index is p times the count, capped
// at the last: of 10 values, 0.5 picks index 5, and 1.0 gives 10, capped to 9, the maximum.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

TEST(LobbyLoad, FiveHundredPlayersBesideTenFloodersKeepTheirRoundTrips) {
    const std::string db = ::testing::TempDir() + "/lobby_load_" + std::to_string(getpid()) + ".db";
    std::remove(db.c_str());
    double seconds = 3;
    // Text that is not a number reads as 0 and is raised to 1 second.
    if (const char* s = std::getenv("KV_LOBBY_LOAD_SECONDS")) seconds = std::clamp(std::atof(s), 1.0, 600.0);
    ServiceProcess service(db);
    ASSERT_NE(service.port, 0);

    std::vector<Player> players(kHonest);
    for (int i = 0; i < kHonest; ++i) {
        Player& p = players[i];
        p.link = std::make_unique<RawClient>(service.port);
        lobby::Message h;
        h.kind = lobby::kHello;
        h.room = std::to_string(1 + i % kRooms);
        h.user = "P" + std::to_string(i);
        p.link->Send(h);
        const lobby::Message w = p.link->Next();
        ASSERT_EQ(w.kind, lobby::kWelcome) << i;
        p.number = w.number;
        // Only after the welcome is in: from here one thread serves all the players, and a read on
        // an empty socket must return at once.
        fcntl(p.link->fd, F_SETFL, O_NONBLOCK);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> rejoins{0};
    std::vector<std::thread> floods;
    for (int f = 0; f < kFlooders; ++f)
        floods.emplace_back([&, f] {
            const std::vector<uint8_t> stream = FloodStream(f);
            for (int round = 0; !stop; ++round) {
                RawClient c(service.port);
                lobby::Message h;
                h.kind = lobby::kHello;
                h.room = std::to_string(1 + f % kRooms);
                h.user = "Mal" + std::to_string(f) + "_" + std::to_string(round);
                c.Send(h);
                if (c.Next().kind != lobby::kWelcome) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                ++rejoins;
                fcntl(c.fd, F_SETFL, O_NONBLOCK);
                bool open = true;
                while (open && !stop) {
                    // A partial send moves the offset on by what was taken, and the stream
                    // restarts only once wholly sent, so message boundaries hold.
                    for (size_t at = 0; open && at < stream.size() && !stop;) {
                        // Without MSG_NOSIGNAL, sending on a dropped connection would raise
                        // SIGPIPE and end the whole test program.
                        const ssize_t n = send(c.fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
                        if (n > 0) at += static_cast<size_t>(n);
                        else if (n < 0 && errno == EAGAIN) {
                            pollfd pf{c.fd, POLLOUT, 0};
                            // The wait is short so that the stop flag is soon noticed even when
                            // the socket stays full.
                            poll(&pf, 1, 10);
                        } else {
                            open = false;
                        }
                        uint8_t sink[65536];
                        // Answers are read and thrown away, so they do not pile up unread at the
                        // flooder's end.
                        while (recv(c.fd, sink, sizeof sink, 0) > 0) {
                        }
                    }
                }
            }
        });

    std::vector<double> trips;
    long rssFirst = 0, rssLast = 0;
    size_t late = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto nextSample = start + std::chrono::seconds(1);
    std::vector<pollfd> fds(players.size());
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            if (!p.waiting) {
                lobby::Message m;
                if (p.relayNext) {
                    m.kind = lobby::kGame;
                    m.to = static_cast<int32_t>(p.number);
                    m.data = {1, 2, 3, 4};
                } else {
                    m.kind = lobby::kDbExec;
                    m.request = ++p.request;
                    m.proc = "P_GetRoomConditions";
                    m.data = {static_cast<uint8_t>(1 + i % kRooms), 0, 0, 0};
                    m.outCap = lobby::kMaxDbOutput;
                }
                const std::vector<uint8_t> f = lobby::Encode(m);
                // The socket does not block, so a short send is possible in principle; it fails
                // the test, as half a message would spoil the framing.
                ASSERT_EQ(send(p.link->fd, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
                p.waiting = true;
                // Time is taken once per pass, so a round trip also includes the sends made
                // earlier in the same pass.
                p.sentAt = now;
            } else if (now - p.sentAt > std::chrono::seconds(5)) {
                // One late answer is enough to fail the test at the end. The player then sends the
                // same kind again on the next pass.
                ++late;
                p.waiting = false;
            }
            fds[i] = {p.link->fd, POLLIN, 0};
        }
        // The 5 ms limit keeps the deadline, the late check and the memory sample running when
        // nothing arrives.
        poll(fds.data(), fds.size(), 5);
        for (size_t i = 0; i < players.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            Player& p = players[i];
            uint8_t buf[8192];
            ssize_t n;
            while ((n = recv(p.link->fd, buf, sizeof buf, 0)) > 0) p.link->in.insert(p.link->in.end(), buf, buf + n);
            auto& in = p.link->in;
            // A frame is a 4-byte length, low byte first, then that many bytes, the first being
            // the kind. A length of 9 needs 13 bytes; until they are there, the part stays
            // buffered for a later pass.
            while (in.size() >= 5) {
                const uint32_t len = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
                if (in.size() < 4 + len) break;
                const uint8_t kind = in[4];
                in.erase(in.begin(), in.begin() + 4 + len);
                // Other kinds are dropped unread, such as notices to the room.
                const bool answer = p.relayNext ? kind == lobby::kGameFrom : kind == lobby::kDbResult;
                if (p.waiting && answer) {
                    trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - p.sentAt).count());
                    p.waiting = false;
                    p.relayNext = !p.relayNext;
                }
            }
        }
        if (Clock::now() >= nextSample) {
            rssLast = service.RssKb();
            // Keeps the first sample that is not 0 as the figure to compare the last one with.
            if (!rssFirst) rssFirst = rssLast;
            nextSample += std::chrono::seconds(1);
        }
    }
    stop = true;
    // Joined before the join count is read, so the figure is final.
    for (auto& t : floods) t.join();
    const double p50 = Percentile(trips, 0.50), p99 = Percentile(trips, 0.99);
    std::printf("%d players, %d flooders (%d joins), %.0f s: %zu round trips, p50 %.2f ms, p99 %.2f ms, "
                "max %.2f ms; service memory %ld kB after 1 s, %ld kB at the end\n",
                kHonest, kFlooders, rejoins.load(), seconds, trips.size(), p50, p99, Percentile(trips, 1.0),
                rssFirst, rssLast);
    EXPECT_EQ(late, 0u);
    EXPECT_GT(trips.size(), static_cast<size_t>(kHonest));
    EXPECT_LT(p99, 1000.0);
    std::remove(db.c_str());
}

}  // namespace
