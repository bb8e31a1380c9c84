// Several copies of the game as child processes of the test: each child runs
// one game to its end and writes what it saw (one plain record) into a pipe
// before it exits; the test reads the records and checks them.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "net/gsdplay.h"
#include "net/netsession.h"
#include "platform/basetypes.h"

namespace netforks {

// Milliseconds of the real clock: the children's games wait on each other in
// real time.
inline u32 RealNow() {
    using namespace std::chrono;
    return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// In a child: the game opens a tournament game over loopback, as its host
// (index 0: it starts the session and, unless told otherwise, is ready) or
// as a guest that looks for the session until the deadline and joins it. A
// step that fails ends the child with 2 (no connection), 3 (the host cannot
// start) or 4 (the guest cannot join).
inline void OpenLoopbackTournament(int index, u32 deadline, bool hostReady = true) {
    net::gNet.tournamentGame = 1;
    if (net::ConnectNetworkGame(1) != 0) _exit(2);
    net::gNet.comm->SetDialString("127.0.0.1");
    if (index == 0) {
        if (net::StartNetworkGame(0) != 0) _exit(3);
        if (hostReady) net::MarkPlayerReady();
        return;
    }
    u32 sessions[4];
    for (;;) {
        net::gNet.comm->Connect(sessions, 4);
        if (net::gNet.comm->Sessions().Count() || RealNow() > deadline) break;
    }
    if (net::StartNetworkGame(1) != 0) _exit(4);
}

// Forks count children; child i calls run(i, fd), which writes its Outcome
// to fd and never returns. The first child (the host) starts at once, child
// i i x staggerUs microseconds later. Returns the records in child order, after
// every child has ended; a failed fork, a short record or a child that did
// not exit with 0 is a test failure.
template <typename Outcome, typename Run>
std::vector<Outcome> RunForkedGames(int count, useconds_t staggerUs, Run run) {
    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int i = 0; i < count; ++i) {
        int p[2];
        if (pipe(p) != 0) {
            ADD_FAILURE() << "no pipe for game " << i;
            break;
        }
        const pid_t c = fork();
        if (c < 0) {
            ADD_FAILURE() << "no process for game " << i;
            close(p[0]);
            close(p[1]);
            break;
        }
        if (c == 0) {
            close(p[0]);
            if (i) usleep(staggerUs * static_cast<useconds_t>(i));
            run(i, p[1]);
        }
        close(p[1]);
        children.push_back(c);
        pipes.push_back(p[0]);
    }
    std::vector<Outcome> outcomes(static_cast<size_t>(count));
    for (size_t i = 0; i < pipes.size(); ++i) {
        EXPECT_EQ(read(pipes[i], &outcomes[i], sizeof(Outcome)), static_cast<ssize_t>(sizeof(Outcome))) << i;
        close(pipes[i]);
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    return outcomes;
}

}  // namespace netforks
