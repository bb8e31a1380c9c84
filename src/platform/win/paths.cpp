// Program paths to host paths, the game directory and drive table (with the
// drives' types), the current directory, the module file name, full path names
// and the temporary directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/kernel.h"
#include "platform/win/kernel_internal.h"
#include "platform/win/win_layer.h"

namespace win {

namespace {

// Never destroyed, so that code running at exit can still resolve paths.
struct PathState {
    // Guards the fields below. It is not recursive, so code holding it must not call DriveRoot,
    // ModulePath, GameDirectory or MapDrive, which take it themselves.
    std::mutex lock;
    bool gameDirReady = false;
    std::string gameDir;
    // Indexed by letter - 'a', so D: is 3. A mapped entry is an absolute, normalised host
    // directory; an empty one is read as "/" by DriveRoot and ProgramPath.
    std::string drives[26];
    UINT types[26] = {};  // DRIVE_*; 0 for an absent letter (C: counts as fixed)
    std::string moduleOverride;
};

PathState& P() {
    static PathState* state = new PathState;
    return *state;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The loop stops at the end of the shorter text, so the last comparison is equal only when both
// ended: "ab" against "abc" compares NUL with 'c' and fails.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

// Appends the components of a '/'-separated text: empty and "." components
// vanish, ".." drops the previous one but never below `floor` components.
void AppendComponents(std::vector<std::string>& parts, const std::string& text, std::size_t floor) {
    std::size_t pos = 0;
    // Running up to and including size() lets the last component through; pos then becomes size()
    // + 1 and ends the loop. "/a//b/../c" yields "a", "c".
    while (pos <= text.size()) {
        std::size_t end = text.find('/', pos);
        if (end == std::string::npos) end = text.size();
        std::string comp = text.substr(pos, end - pos);
        if (comp == "..") {
            if (parts.size() > floor) parts.pop_back();
        } else if (!comp.empty() && comp != ".") {
            parts.push_back(std::move(comp));
        }
        pos = end + 1;
    }
}

std::string JoinComponents(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out;
}

// An absolute, lexically normalised form of a host directory.
std::string AbsoluteHostDir(const std::string& dir) {
    std::vector<std::string> parts;
    if (dir.empty() || dir[0] != '/') AppendComponents(parts, detail::CurrentHostDirectory(), 0);
    AppendComponents(parts, dir, 0);
    return JoinComponents(parts);
}

// readlink neither terminates its result nor reports a cut one. A result that fills the buffer may
// be cut, so it is read again with twice the room. Empty on failure.
std::string ExecutablePath() {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string ModulePath() {
    {
        std::lock_guard<std::mutex> lock(P().lock);
        if (!P().moduleOverride.empty()) return P().moduleOverride;
    }
    return ExecutablePath();
}

// The caller holds the lock. KOVRA3D_DIR wins when set and not empty, else the directory of the
// executable is taken; the result is kept until SetGameDirectory changes it.
void EnsureGameDirLocked() {
    if (P().gameDirReady) return;
    const char* env = std::getenv("KOVRA3D_DIR");
    if (env && *env) {
        P().gameDir = AbsoluteHostDir(env);
    } else {
        std::string exe = ExecutablePath();
        const auto slash = exe.rfind('/');
        P().gameDir = (slash == std::string::npos || slash == 0) ? std::string("/") : exe.substr(0, slash);
    }
    P().gameDirReady = true;
}

// The letter must be an ASCII letter, since it becomes the array index unchecked; HostPath tests
// that first. The root is returned as a copy, made while the lock is held.
std::string DriveRoot(char letter) {
    std::lock_guard<std::mutex> lock(P().lock);
    const std::string& root = P().drives[Lower(letter) - 'a'];
    return root.empty() ? std::string("/") : root;
}

std::string Join(const std::string& dir, const std::string& name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    return (slash == std::string::npos || slash == 0) ? std::string("/") : path.substr(0, slash);
}

// Where an absolute path really leads: symbolic links are followed (dangling
// ones too, to the place they name) and ".." is taken after them; from the
// first missing component on the rest is appended as written.
std::string Physical(const std::string& path, int depth = 0) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        // Only empty components are dropped here; ".." has to stay, because its meaning depends on
        // the links followed before it.
        if (end > pos) parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string cur = "/";
    bool missing = false;
    for (const auto& comp : parts) {
        if (comp == ".") continue;
        if (comp == "..") {
            // The links before this point are already resolved in cur, so its parent is the real
            // one. With /a/link leading to /x/y, "/a/link/.." gives /x, not /a.
            cur = Parent(cur);
            continue;
        }
        const std::string next = Join(cur, comp);
        struct stat st {};
        if (missing || ::lstat(next.c_str(), &st) != 0) {
            missing = true;
            cur = next;
            continue;
        }
        // The depth limit ends chains of links that lead back to themselves; beyond 40 levels a
        // link is kept by its own name.
        if (S_ISLNK(st.st_mode) && depth < 40) {
            // st_size is the length of the link's target, with 255 assumed where it is reported as
            // 0. The extra byte lets the check below tell a complete target from a cut one.
            std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = ::readlink(next.c_str(), buf.data(), buf.size());
            if (n > 0 && static_cast<std::size_t>(n) < buf.size()) {
                const std::string target(buf.data(), static_cast<std::size_t>(n));
                // A relative target counts from the directory holding the link, which is cur. The
                // target may contain links and ".." itself, hence the recursion.
                cur = Physical(target[0] == '/' ? target : Join(cur, target), depth + 1);
                continue;
            }
        }
        cur = next;
    }
    return cur;
}

// The game directory with its symbolic links resolved.
std::string PhysicalGameDir() {
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(P().lock);
        EnsureGameDirLocked();
        dir = P().gameDir;
    }
    // Works on the copy after the lock is released, so the file system calls in Physical do not
    // hold up other users of the state.
    return Physical(dir);
}

bool Inside(const std::string& path, const std::string& dir) {
    if (dir == "/") return true;
    // The separator check keeps "/game2" from counting as inside "/game"; the directory itself
    // counts as inside.
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

// Finds the entry of `dir` named `comp`: the exact name when it exists, else
// the first name (in byte order) equal to it without letter case.
bool MatchComponent(const std::string& dir, const std::string& comp, std::string& found) {
    const std::string exact = (dir == "/" ? std::string() : dir) + "/" + comp;
    struct stat st {};
    // lstat rather than stat, so that a link whose target is missing still counts as an existing
    // entry.
    if (::lstat(exact.c_str(), &st) == 0) {
        found = comp;
        return true;
    }
    // Only a missing name is worth a search without letter case; other errors, such as a parent
    // that is no directory, mean no match.
    if (errno != ENOENT) return false;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        // readdir gives entries in no fixed order, so the smallest name is kept: with "DATA" and
        // "Data" present, "data" finds "DATA" each time.
        if (EqualNoCase(e->d_name, comp.c_str()) && (!any || std::strcmp(e->d_name, found.c_str()) < 0)) {
            found = e->d_name;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

// An absolute directory named by an environment variable, without trailing
// slashes; empty when unset or not a directory.
std::string DirectoryFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    struct stat st {};
    if (value == nullptr || value[0] != '/' || ::stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    std::string dir = value;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Names the directory without creating it; GetTempPathA does that. The runtime directory already
// belongs to one user, while TMPDIR or /tmp may be shared, so there the user id goes into the
// name.
std::string TempDirectory() {
    const std::string runtime = DirectoryFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return Join(runtime, "kovra3d");
    std::string base = DirectoryFromEnvironment("TMPDIR");
    if (base.empty()) base = "/tmp";
    return Join(base, "kovra3d-" + std::to_string(::getuid()));
}

}  // namespace

namespace detail {
std::string CurrentHostDirectory() {
    std::vector<char> buf(512);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // ERANGE means the buffer was too small, and the loop tries again with a larger one.
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
}
}  // namespace detail

namespace layer {

// The path is made absolute before the lock is taken, against the current directory of this
// moment; a later chdir does not move it. An empty hostDir works the directory out anew from the
// environment or the executable.
void SetGameDirectory(const std::string& hostDir) {
    std::string dir = hostDir.empty() ? std::string() : AbsoluteHostDir(hostDir);
    std::lock_guard<std::mutex> lock(P().lock);
    if (dir.empty()) {
        P().gameDirReady = false;
        EnsureGameDirLocked();
    } else {
        P().gameDir = dir;
        P().gameDirReady = true;
    }
}

const std::string& GameDirectory() {
    std::lock_guard<std::mutex> lock(P().lock);
    EnsureGameDirLocked();
    return P().gameDir;
}

void MapDrive(char letter, const std::string& hostDir) { MapDrive(letter, hostDir, DRIVE_FIXED); }

void MapDrive(char letter, const std::string& hostDir, UINT driveType) {
    const char l = Lower(letter);
    if (l < 'a' || l > 'z') return;
    // An empty hostDir removes the mapping: root and type are cleared together below, which frees
    // the letter for MapDataDiscs.
    std::string dir = hostDir.empty() ? std::string() : AbsoluteHostDir(hostDir);
    std::lock_guard<std::mutex> lock(P().lock);
    P().drives[l - 'a'] = dir;
    P().types[l - 'a'] = dir.empty() ? 0 : driveType;
}

// Gathers candidate folders first, KOVRA3D_DISC ahead of the mounted discs, then gives each new
// one the first free letter from D: on. Returns how many letters this call added. A mounts file
// that cannot be opened just yields no lines.
int MapDataDiscs(const std::string& mountsFile) {
    std::vector<std::string> folders;
    if (const char* disc = std::getenv("KOVRA3D_DISC")) {
        struct stat st {};
        if (*disc != '\0' && ::stat(disc, &st) == 0 && S_ISDIR(st.st_mode)) folders.push_back(AbsoluteHostDir(disc));
    }
    std::ifstream mounts(mountsFile);
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // A mounts line starts with device, mount point and file system type. Splitting at blanks
        // works because blanks inside a mount point are escaped.
        if (!(fields >> device >> point >> type) || (type != "iso9660" && type != "udf")) continue;
        // The kernel writes blanks, tabs, newlines and backslashes as \ooo.
        std::string decoded;
        for (std::size_t i = 0; i < point.size(); ++i) {
            // A first digit of at most 3 keeps the value within a byte (\377 is 255). Anything
            // that is not a full backslash and three octal digits is copied as it stands.
            if (point[i] == '\\' && i + 3 < point.size() && point[i + 1] >= '0' && point[i + 1] <= '3' &&
                point[i + 2] >= '0' && point[i + 2] <= '7' && point[i + 3] >= '0' && point[i + 3] <= '7') {
                // For "\040": 0 * 64 + 4 * 8 + 0 = 32, a blank. The loop's own step skips the
                // backslash, i += 3 the digits.
                const int code = (point[i + 1] - '0') * 64 + (point[i + 2] - '0') * 8 + (point[i + 3] - '0');
                decoded += static_cast<char>(code);
                i += 3;
            } else {
                decoded += point[i];
            }
        }
        folders.push_back(AbsoluteHostDir(decoded));
    }
    int mapped = 0;
    for (const std::string& folder : folders) {
        std::lock_guard<std::mutex> lock(P().lock);
        bool known = false;
        // A folder already on some letter is passed over, so repeating the call, or naming a
        // mounted disc in KOVRA3D_DISC as well, adds no second letter.
        for (int i = 0; i < 26; ++i) known = known || (P().types[i] != 0 && P().drives[i] == folder);
        if (known) continue;
        // Starting at D: leaves A:, B: and C: alone. When D: to Z: are all taken the folder gets
        // no letter and is not counted.
        for (int i = 'd' - 'a'; i < 26; ++i) {
            if (P().types[i] != 0) continue;
            P().drives[i] = folder;
            P().types[i] = DRIVE_CDROM;
            ++mapped;
            break;
        }
    }
    return mapped;
}

void SetModuleFileName(const std::string& hostPath) {
    std::lock_guard<std::mutex> lock(P().lock);
    P().moduleOverride = hostPath;
}

// Builds the component list from the drive root or current directory plus the given text, then
// corrects letter case against the disk. The result need not exist, so it also serves for files
// about to be created. Empty with the last error set on failure.
std::string HostPath(const char* programPath) {
    if (programPath == nullptr || *programPath == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::string();
    }
    std::string path(programPath);
    std::replace(path.begin(), path.end(), '\\', '/');

    std::vector<std::string> parts;
    std::string rest = path;
    std::size_t floor = 0;
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    if (drive) {
        AppendComponents(parts, DriveRoot(path[0]), 0);
        // The drive's root components become the floor for "..": with D: on /mnt/cd, "D:\..\..\x"
        // gives /mnt/cd/x.
        floor = parts.size();
        // "D:x" and "D:\x" mean the same here: both start at the drive's root, as no current
        // directory is kept per drive.
        rest = path.substr(2);
    } else if (path[0] != '/') {
        AppendComponents(parts, detail::CurrentHostDirectory(), 0);
    }
    AppendComponents(parts, rest, floor);

    // Resolve component by component. `out` is the path as the program sees
    // it (letter case corrected), `phys` the same place with links resolved.
    const std::string game = PhysicalGameDir();
    std::string out;
    std::string phys = "/";
    bool exists = true;
    for (const auto& comp : parts) {
        std::string name = comp;
        // After the first component without a match nothing below it can exist, so the rest keeps
        // the caller's spelling and the disk is not searched again.
        if (exists && !MatchComponent(out.empty() ? std::string("/") : out, comp, name)) {
            exists = false;
            name = comp;
        }
        out += "/" + name;
        const std::string parentPhys = phys;
        phys = Join(phys, name);
        if (!exists) continue;
        struct stat st {};
        if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const std::string resolved = Physical(phys);
            // A link standing in the game directory may not lead out of it, and the whole path is
            // refused. Links that stand elsewhere are followed. Both sides are compared with links
            // resolved, or a game directory reached through a link would be misjudged.
            if (Inside(parentPhys, game) && !Inside(resolved, game)) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::string();
            }
            // Later components are judged from the place the link leads to, while `out` keeps the
            // link's own name.
            phys = resolved;
        }
    }
    return out.empty() ? std::string("/") : out;
}

std::string ProgramPath(const std::string& hostPath) {
    if (hostPath.empty()) return std::string();
    std::vector<std::string> parts;
    if (hostPath[0] != '/') AppendComponents(parts, detail::CurrentHostDirectory(), 0);
    AppendComponents(parts, hostPath, 0);

    std::string roots[26];
    {
        std::lock_guard<std::mutex> lock(P().lock);
        for (int i = 0; i < 26; ++i) roots[i] = P().drives[i];
    }
    // C: to Z: first, the floppy drives last: ties go to the earlier one.
    static constexpr char kOrder[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";
    char drive = 'C';
    std::size_t used = 0;
    bool found = false;
    for (const char letter : std::string_view(kOrder, 26)) {
        std::vector<std::string> root;
        // An unmapped letter has no root components and so matches any path with length 0;
        // HostPath reads such a letter as "/" too, so the result leads back to the same place.
        AppendComponents(root, roots[letter - 'A'], 0);
        // The size test must come before std::equal, which would otherwise read past the end of
        // parts. After a first match only a longer root replaces it.
        if (root.size() > parts.size() || (found && root.size() <= used)) continue;
        if (!std::equal(root.begin(), root.end(), parts.begin())) continue;
        drive = letter;
        used = root.size();
        found = true;
    }
    std::string out{drive, ':'};
    for (std::size_t i = used; i < parts.size(); ++i) out += "\\" + parts[i];
    // Nothing left after the root means the path is the root itself, written "D:\" rather than
    // "D:".
    if (used == parts.size()) out += '\\';
    return out;
}

}  // namespace layer

DWORD GetLogicalDrives() {
    std::lock_guard<std::mutex> lock(P().lock);
    // Bit 2 is set even when C: has no mapping. With D: mapped as well the mask is 4 | 8 = 12.
    DWORD mask = 1u << ('c' - 'a');
    for (int i = 0; i < 26; ++i)
        if (P().types[i] != 0) mask |= 1u << i;
    return mask;
}

UINT GetDriveTypeA(LPCSTR root) {
    std::string text;
    if (root == nullptr) {
        text = layer::ProgramPath(detail::CurrentHostDirectory()).substr(0, 3);
    } else {
        text = root;
    }
    const char l = text.empty() ? '\0' : Lower(text[0]);
    const bool rootForm = l >= 'a' && l <= 'z' && text.size() >= 2 && text[1] == ':' &&
                          (text.size() == 2 || (text.size() == 3 && (text[2] == '\\' || text[2] == '/')));
    if (!rootForm) return DRIVE_NO_ROOT_DIR;
    std::lock_guard<std::mutex> lock(P().lock);
    const UINT type = P().types[l - 'a'];
    if (type != 0) return type;
    return l == 'c' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return detail::CopyOut(layer::ProgramPath(detail::CurrentHostDirectory()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    // On an empty result HostPath has already set the last error.
    const std::string hp = layer::HostPath(path);
    if (hp.empty()) return FALSE;
    struct stat st {};
    if (::stat(hp.c_str(), &st) != 0) {
        detail::SetErrorFromErrno(errno, hp);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Changes the directory of the whole process; CurrentHostDirectory reads it back from the
    // system, so no copy has to be kept in step.
    if (::chdir(hp.c_str()) != 0) {
        detail::SetErrorFromErrno(errno, hp);
        return FALSE;
    }
    return TRUE;
}

// The module argument is ignored: the answer is the program's own file, or the name given to
// SetModuleFileName.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    const std::string path = layer::ProgramPath(ModulePath());
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    // A path that does not fit is cut and still terminated, and size is returned as the sign of
    // it. With size 8, "C:\game\x" leaves "C:\game" and returns 8. IsProgramName relies on this
    // when it rejects a length of MAX_PATH.
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string hp = layer::HostPath(name);
    if (hp.empty()) return 0;
    std::string full = layer::ProgramPath(hp);
    const char last = name[std::strlen(name) - 1];
    // The separator was lost when the name was split into components, so it is put back, except on
    // a drive's root, which already ends in one.
    if ((last == '\\' || last == '/') && full.back() != '\\') full += '\\';
    const DWORD result = detail::CopyOut(full, buffer, size);
    // CopyOut returns the text's length only when it copied; otherwise the size needed is larger
    // and the buffer must not be pointed into. For "C:\game\a.dat" the last separator is at 7, so
    // the file part starts at 8.
    if (result == full.size() && filePart && full.back() != '\\') *filePart = buffer + full.rfind('\\') + 1;
    return result;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const std::string dir = TempDirectory();
    // A directory left from an earlier run is the normal case, so EEXIST goes on to the checks
    // below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        detail::SetErrorFromErrno(errno, dir);
        return 0;
    }
    struct stat st {};
    // lstat does not follow a link, so a link in the directory's place is refused, as is a
    // directory that belongs to another user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // An existing directory may carry wider rights than mkdir would give: 0755 & 077 is 055, so it
    // is set back to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return detail::CopyOut(layer::ProgramPath(dir) + "\\", buffer, size);
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (path == nullptr || tempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The name handed back is the directory's full program path.
    const std::string hostDir = layer::HostPath(path);
    if (hostDir.empty()) return 0;
    std::string dir = layer::ProgramPath(hostDir);
    if (dir.back() != '\\') dir += '\\';
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto make = [&](UINT n) {
        char num[16];
        // Only the low 16 bits enter the name, in upper case hex: prefix "save" and number 26 give
        // "sav1A.TMP".
        std::snprintf(num, sizeof num, "%X", n & 0xFFFFu);
        return dir + pre + num + ".TMP";
    };
    auto copy = [&](const std::string& name) {
        // The name and its NUL must fit the caller's MAX_PATH characters, so a length of exactly
        // MAX_PATH is already too long.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    if (unique != 0) return copy(make(unique)) ? unique : 0;

    // Shared by all calls in the process, so successive calls go on to fresh numbers. Process id
    // and clock make it likely that two processes start at different ones.
    static std::atomic<UINT> counter{static_cast<UINT>(::getpid()) ^ host::RealMilliseconds()};
    for (UINT tries = 0; tries < 0xFFFFu; ++tries) {
        // Maps the counter to 1..0xFFFF (0xFFFF itself gives 1); 0 is left out because it is the
        // failure result.
        const UINT n = counter.fetch_add(1) % 0xFFFFu + 1;
        const std::string name = make(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        // CREATE_NEW tests for the name and creates the file in one step, so two callers cannot
        // both get the same name. The empty file stays behind to reserve it.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            copy(name);
            // Clears the ERROR_FILE_EXISTS that earlier tries may have left.
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        // Only a taken name is worth another number; other errors, such as a missing directory,
        // end the search with the code CreateFileA set.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

}  // namespace win
