/*
 * Reads the process's thread names from /proc and forks only when there is exactly one, so an
 * unreadable task directory, which gives an empty list, also refuses the fork.
 */
#include "support/lone_fork.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

namespace {

// The names of this process's threads.
std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (const dirent* e = readdir(tasks)) {
        // Skips "." and "..", which would otherwise count as threads.
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // A thread that ended since readdir still counts, with an empty name.
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}

}  // namespace

int ThreadCount() { return static_cast<int>(ThreadNames().size()); }

pid_t ForkAlone() {
    const std::vector<std::string> names = ThreadNames();
    if (names.size() != 1) {
        std::string said;
        for (const std::string& n : names) said += " " + n;
        ADD_FAILURE() << "not forked: this process has " << names.size() << " threads (" << said
                      << " ); a forked copy of it could hang or crash on what they hold";
        return -1;
    }
    // Output still buffered at the fork would be copied into the child and could be written twice.
    std::fflush(nullptr);
    return fork();
}

}  // namespace testsupport
