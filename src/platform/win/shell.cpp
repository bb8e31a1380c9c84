// ShellExecuteA over posix_spawn: the program path is resolved like every
// other, the working directory set in the child only.
#include "platform/win/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

extern char** environ;

namespace win {

namespace {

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

std::vector<std::string> SplitParameters(const char* text) {
    std::vector<std::string> out;
    if (text == nullptr) return out;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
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

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    if (operation != nullptr && std::string(operation) != "open") return Result(SE_ERR_NOASSOC);
    if (file == nullptr || *file == '\0') return Result(SE_ERR_FNF);
    std::string program = layer::HostPath(file);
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
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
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
