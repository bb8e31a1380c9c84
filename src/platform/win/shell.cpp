// ShellExecuteA over posix_spawn: the program path is resolved like every
// other, the working directory set in the child only.
#include "platform/win/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

// Starts programs and hands web addresses to the desktop, each as a child process made with
// posix_spawn. ShellExecuteA sorts a request first: a web address goes to OpenWithDesktop,
// anything else is resolved to a host path, checked, given its argument list and spawned without
// waiting. OpenWithDesktop instead watches its child for up to two seconds, so that it can report
// an early failure. The opener's settings, last target and unfinished children sit in one
// mutex-guarded object, while the last program's process id is a separate atomic.
extern char** environ;

namespace win {

namespace {

// Set only after a successful spawn, so a failed start leaves the earlier id in place.
std::atomic<int> lastSpawned{0};

bool IsRegularFile(const std::string& hostPath) {
    struct stat st {};
    return !hostPath.empty() && ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

// Quotes are dropped and only switch blank-splitting off and on, even inside a word: x"y z" w
// gives "xy z" and "w". An unclosed quote runs to the end of the text, and a backslash is an
// ordinary character.
std::vector<std::string> SplitParameters(const char* text) {
    std::vector<std::string> out;
    if (text == nullptr) return out;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            // A quote alone begins a word, so "" yields an empty argument instead of vanishing.
            inWord = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inWord) out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += *p;
            inWord = true;
        }
    }
    if (inWord) out.push_back(current);
    return out;
}

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(code)); }

bool IsWebAddress(const std::string& name) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        const std::string s = scheme;
        // The strict size test rejects a bare scheme with nothing after it. Setting bit 0x20 folds
        // letters to lower case and leaves ':' and '/' unchanged, as they already carry that bit.
        if (name.size() > s.size() && std::equal(s.begin(), s.end(), name.begin(),
                                                 [](char a, char b) { return a == (b | 0x20); }))
            return true;
    }
    return false;
}

// The lock guards all the other fields.
struct Opener {
    std::mutex lock;
    std::string program;         // empty: xdg-open
    bool withoutDisplay = false;
    std::string last;
    std::vector<pid_t> running;  // openers still running at their last look
};
Opener& TheOpener() {
    static Opener o;
    return o;
}

// Openers that were still running when last looked at are reaped once done.
void ReapOpeners(Opener& o) {
    // waitpid gives 0 only while the child still runs. Its pid (now reaped) and -1 (no longer ours
    // to wait for) both drop the entry.
    std::erase_if(o.running, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

namespace layer {

bool OpenWithDesktop(const std::string& target) {
    Opener& o = TheOpener();
    std::string program;
    bool withoutDisplay = false;
    {
        // The settings are copied out so that the lock is not held during the spawn and the wait,
        // which may take two seconds.
        std::lock_guard<std::mutex> g(o.lock);
        ReapOpeners(o);
        o.last = target;
        program = o.program.empty() ? "xdg-open" : o.program;
        withoutDisplay = o.withoutDisplay;
    }
    if (target.empty()) return false;
    if (!host::Current().HasDisplay() && !withoutDisplay) {
        std::fprintf(stderr, "kovra3d: would open %s\n", target.c_str());
        return true;
    }
    std::string arg0 = program, arg1 = target;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The opener hands the target on and ends; a quick failure is reported.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // An opener ended by a signal counts as failed, just like a non-zero exit code.
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> g(o.lock);
    // Kept so that a later OpenWithDesktop call can reap it; otherwise it would stay a zombie
    // after ending.
    o.running.push_back(pid);
    return true;
}

std::string LastOpenedTarget() {
    Opener& o = TheOpener();
    std::lock_guard<std::mutex> g(o.lock);
    return o.last;
}

void SetDesktopOpener(const std::string& program, bool withoutDisplay) {
    Opener& o = TheOpener();
    std::lock_guard<std::mutex> g(o.lock);
    o.program = program;
    o.withoutDisplay = withoutDisplay;
}

}  // namespace layer

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    if (operation != nullptr && std::string(operation) != "open") return Result(SE_ERR_NOASSOC);
    if (file == nullptr || *file == '\0') return Result(SE_ERR_FNF);
    if (IsWebAddress(file)) return Result(layer::OpenWithDesktop(file) ? 42 : SE_ERR_NOASSOC);
    std::string program = layer::HostPath(file);
    // A file that exists under its full name wins; only then is "tool.exe" tried as "tool".
    if (!IsRegularFile(program) && EndsWithExe(file)) {
        const std::string bare(file, std::string(file).size() - 4);
        const std::string other = layer::HostPath(bare.c_str());
        if (IsRegularFile(other)) program = other;
    }
    if (!IsRegularFile(program)) return Result(SE_ERR_FNF);
    if (::access(program.c_str(), X_OK) != 0) return Result(SE_ERR_ACCESSDENIED);

    std::string workDir;
    if (directory != nullptr && *directory != '\0') {
        workDir = layer::HostPath(directory);
        struct stat st {};
        if (workDir.empty() || ::stat(workDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Result(SE_ERR_PNF);
    }

    std::vector<std::string> args{program};
    for (std::string& p : SplitParameters(parameters)) args.push_back(std::move(p));
    std::vector<char*> argv;
    // Pointers are taken only once args is complete, since a growing vector may move its strings
    // and leave earlier pointers dangling.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program started may read the settings this one wrote.
    layer::WriteEditedProfiles();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return Result(error == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_BADFORMAT);
    lastSpawned = static_cast<int>(pid);
    return Result(42);
}

namespace layer {
int LastSpawnedProcess() { return lastSpawned; }
}  // namespace layer

}  // namespace win
