// The running instance's lock: a file in the temporary directory that one
// process at a time holds locked, so that a second start of the program can
// see the first.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

namespace win::layer {
namespace {

struct HeldLock {
    std::string name;
    int fd;
};

struct Locks {
    std::mutex mutex;
    std::vector<HeldLock> held;
};

Locks& TheLocks() {
    static Locks* locks = new Locks;  // never destroyed: a lock is held until the process ends
    return *locks;
}

}  // namespace

std::string InstanceLockPath(const char* name) {
    char dir[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, dir) == 0) return {};
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    return HostPath((std::string(dir) + file + ".lock").c_str());
}

bool AcquireInstanceLock(const char* name) {
    Locks& locks = TheLocks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    for (const HeldLock& lock : locks.held)
        if (lock.name == name) return true;
    // A lock file that cannot be made must not keep the program from starting.
    const std::string path = InstanceLockPath(name);
    if (path.empty()) return true;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    locks.held.push_back(HeldLock{name, fd});
    return true;
}

bool ReleaseInstanceLock(const char* name) {
    Locks& locks = TheLocks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    auto it = std::find_if(locks.held.begin(), locks.held.end(), [&](const HeldLock& l) { return l.name == name; });
    if (it == locks.held.end()) return false;
    flock(it->fd, LOCK_UN);
    close(it->fd);
    locks.held.erase(it);
    return true;
}

}  // namespace win::layer
