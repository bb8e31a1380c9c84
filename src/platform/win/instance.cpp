// The running instance's lock: a file in the temporary directory, named by
// the lock's name and the game directory, that one process at a time holds
// locked. A second start of the program on the same game directory sees the
// first (and which process it is); copies on other game directories run side
// by side, and the game directory gets no file of it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

namespace win::layer {
namespace {

struct HeldLock {
    std::string path;  // the lock file: a name is held on one game directory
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
    // The game directory as the file system knows it, whatever path names it.
    struct stat game {};
    const std::string& dir = GameDirectory();
    if (dir.empty() || ::stat(dir.c_str(), &game) != 0) return {};
    char temp[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, temp) == 0) return {};
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    file += "." + std::to_string(static_cast<unsigned long long>(game.st_dev)) + "-" +
            std::to_string(static_cast<unsigned long long>(game.st_ino)) + ".lock";
    return HostPath((std::string(temp) + file).c_str());
}

long InstanceLockHolder(const char* name) {
    const std::string path = InstanceLockPath(name);
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[24] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

bool AcquireInstanceLock(const char* name) {
    Locks& locks = TheLocks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    // A lock file that cannot be made must not keep the program from starting.
    const std::string path = InstanceLockPath(name);
    if (path.empty()) return true;
    for (const HeldLock& lock : locks.held)
        if (lock.path == path) return true;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // The holder's process id, for a copy that is refused to name.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        const ssize_t put = pwrite(fd, pid.data(), pid.size(), 0);
        (void)put;
    }
    locks.held.push_back(HeldLock{path, fd});
    return true;
}

bool ReleaseInstanceLock(const char* name) {
    Locks& locks = TheLocks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    const std::string path = InstanceLockPath(name);
    auto it = std::find_if(locks.held.begin(), locks.held.end(), [&](const HeldLock& l) { return l.path == path; });
    if (it == locks.held.end()) return false;
    flock(it->fd, LOCK_UN);
    close(it->fd);
    locks.held.erase(it);
    return true;
}

}  // namespace win::layer
