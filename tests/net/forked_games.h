// Several copies of the game as child processes of the test: each child runs
// one game to its end and writes what it saw (one plain record) into a pipe;
// the test reads the records and checks them. The children keep step by
// events (the one before is in the session, every record is in), not by
// the clock.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "net/gsdplay.h"
#include "net/netsession.h"
#include "platform/basetypes.h"
#include "support/lone_fork.h"

namespace netforks {

// Milliseconds of the real clock: the children's games wait on each other in
// real time.
inline u32 RealNow() {
    using namespace std::chrono;
    return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How long a child's game may take at most: only a game that would never
// end meets it, however busy the machine.
inline constexpr u32 kGameGuardMs = 60000;

namespace detail {
// In a child: the pipe that lets the next child start (-1: none), and the
// one the test closes once it has every child's record.
inline int gLetNextStart = -1;
inline int gReleased = -1;
}  // namespace detail

// In a child: the next child may now look for the session (this one is in
// it), so that the children join in their order.
inline void LetTheNextStart() {
    if (detail::gLetNextStart < 0) return;
    const char go = 1;
    if (write(detail::gLetNextStart, &go, 1) != 1) _exit(6);
    close(detail::gLetNextStart);
    detail::gLetNextStart = -1;
}

// In a child, after its record is written: the game goes on (pump) until
// the test has every child's record, so that no game leaves another before
// that one is done with it.
template <typename Pump>
void StayUntilReleased(Pump pump) {
    const u32 guard = RealNow() + kGameGuardMs;
    for (;;) {
        pump();
        pollfd released{detail::gReleased, POLLIN, 0};
        if (poll(&released, 1, 10) != 0 || RealNow() > guard) return;
    }
}

// In a child: the game opens a tournament game over loopback on the session, as its host
// (index 0: it starts the session and, unless told otherwise, is ready) or
// as a guest that looks for the session until the deadline and joins it;
// then the next child starts. A step that fails ends the child with 2 (no
// connection), 3 (the host cannot start) or 4 (the guest cannot join).
inline void OpenLoopbackTournament(net::NetSession& session, int index, u32 deadline, bool hostReady = true) {
    session.facts.tournament = 1;
    if (net::ConnectNetworkGame(session, 1) != 0) _exit(2);
    session.comm->SetDialString("127.0.0.1");
    if (index == 0) {
        if (net::StartNetworkGame(session, 0) != 0) _exit(3);
        if (hostReady) net::MarkPlayerReady(session);
        LetTheNextStart();
        return;
    }
    u32 sessions[4];
    for (;;) {
        session.comm->Connect(sessions, 4);
        if (session.comm->Sessions().Count() || RealNow() > deadline) break;
    }
    if (net::StartNetworkGame(session, 1) != 0) _exit(4);
    LetTheNextStart();
}

namespace detail {

// Forks the children; each one after the first starts once the one before
// lets it (ordered) or staggerUs later than that one.
template <typename Outcome, typename Run>
std::vector<Outcome> ForkGames(int count, bool ordered, useconds_t staggerUs, Run run) {
    // Per child: the pipe of its record and the one it waits on to start;
    // one pipe for all that the test closes to release them.
    std::vector<std::array<int, 2>> records(static_cast<size_t>(count)), gos(static_cast<size_t>(count));
    int release[2];
    bool piped = pipe(release) == 0;
    for (int i = 0; i < count && piped; ++i) piped = pipe(records[i].data()) == 0 && pipe(gos[i].data()) == 0;
    if (!piped) {
        ADD_FAILURE() << "no pipes for the games";
        return {};
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t c = testsupport::ForkAlone();
        if (c < 0) {
            ADD_FAILURE() << "no process for game " << i;
            break;
        }
        if (c == 0) {
            for (int j = 0; j < count; ++j) {
                close(records[j][0]);
                if (j != i) close(records[j][1]);
                if (j != i) close(gos[j][0]);
                if (j != i + 1 || !ordered) close(gos[j][1]);
            }
            close(release[1]);
            gReleased = release[0];
            gLetNextStart = ordered && i + 1 < count ? gos[i + 1][1] : -1;
            // The one before is in the session (or has ended: no wait then).
            char go = 0;
            if (ordered && i && read(gos[i][0], &go, 1) < 0) _exit(7);
            close(gos[i][0]);
            if (!ordered && i) usleep(staggerUs * static_cast<useconds_t>(i));
            run(i, records[i][1]);
        }
        children.push_back(c);
    }
    for (int j = 0; j < count; ++j) {
        close(records[j][1]);
        close(gos[j][0]);
        close(gos[j][1]);
    }
    close(release[0]);
    std::vector<Outcome> outcomes(static_cast<size_t>(count));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(read(records[i][0], &outcomes[i], sizeof(Outcome)), static_cast<ssize_t>(sizeof(Outcome))) << i;
    for (int j = 0; j < count; ++j) close(records[j][0]);
    close(release[1]);
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    return outcomes;
}

}  // namespace detail

// Forks count children; child i calls run(i, fd), which writes its Outcome
// to fd and never returns. The first child (the host) starts at once, each
// other one once the one before it is in the session (OpenLoopbackTournament),
// and all may stay in their games (StayUntilReleased) until every record is
// in. Returns the records in child order, after every child has ended; a
// failed fork, a short record or a child that did not exit with 0 is a test
// failure.
template <typename Outcome, typename Run>
std::vector<Outcome> RunForkedGames(int count, Run run) {
    return detail::ForkGames<Outcome>(count, true, 0, run);
}

// The same, child i starting i x staggerUs microseconds after the first
// (for games that do not open through OpenLoopbackTournament).
template <typename Outcome, typename Run>
std::vector<Outcome> RunForkedGames(int count, useconds_t staggerUs, Run run) {
    return detail::ForkGames<Outcome>(count, false, staggerUs, run);
}

}  // namespace netforks
