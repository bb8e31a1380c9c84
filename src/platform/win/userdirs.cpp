// The user's configuration directory and the Windows directory beneath it.
#include "platform/win/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/win_layer.h"
#include "platform/win/profile.h"
#include "platform/win/userdirs_internal.h"

namespace win {
namespace {

// Guards ConfigOverride. Being a local static, it is built on first use, so start-up code in other
// files can call it.
std::mutex& DirMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& ConfigOverride() {
    static std::string dir;
    return dir;
}

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    std::string home = EnvValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

// The size test keeps the root: "/a//" becomes "/a", but "/" stays.
std::string DropTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// mkdir -p; true when the directory exists afterwards.
bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    // Starting at 1 skips the leading slash. For "/a/b" the loop makes "/a" and the call after it
    // makes "/a/b".
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is also reported for a plain file, so the type is checked.
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

namespace layer {

void SetConfigDirectory(const std::string& hostDir) {
    {
        // The lock ends before the reload, because this mutex is not recursive and ConfigDirectory
        // takes it too.
        std::lock_guard<std::mutex> lock(DirMutex());
        ConfigOverride() = hostDir.empty() ? std::string() : DropTrailingSlashes(hostDir);
    }
    ReloadRegistry();
}

std::string ConfigDirectory() {
    {
        std::lock_guard<std::mutex> lock(DirMutex());
        if (!ConfigOverride().empty()) return ConfigOverride();
    }
    std::string dir = EnvValue("KOVRA3D_CONFIG");
    if (!dir.empty()) return DropTrailingSlashes(dir);
    dir = EnvValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over in favour of the home directory.
    if (!dir.empty() && dir[0] == '/') return DropTrailingSlashes(dir) + "/kovra3d";
    return DropTrailingSlashes(HomeDirectory()) + "/.config/kovra3d";
}

std::string WindowsDirectory() {
    std::string dir = ConfigDirectory() + "/windows";
    // Repeated on each call, so a directory removed meanwhile is made again.
    MakeDirectories(dir);
    return dir;
}

}  // namespace layer

bool userdirs_internal::MakeHostDirectories(const std::string& dir) { return MakeDirectories(dir); }

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const std::string dir = layer::ProgramPath(layer::WindowsDirectory());
    const UINT length = static_cast<UINT>(dir.size());
    // Too small a buffer returns the size needed with the terminator, success the length without
    // it: a 10-character path needs 11 and returns 10.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return length;
}

}  // namespace win
