// Several copies of the game as child processes of the test: each child runs
// one game to its end and writes what it saw (one plain record) into a pipe
// before it exits; the test reads the records and checks them.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace netforks {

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
