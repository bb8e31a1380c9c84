// A temporary directory for one test: made empty, optionally made the current
// directory, removed (and the old current directory restored) afterwards.
//
// It has two spellings: the host path, for the test's own file I/O through the
// C++ library, and the program path ("C:\tmp\kv_base_..."), the form in which
// the platform layer hands paths back to the code under test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/kernel.h"
#include "platform/win/layer.h"

class ScratchDir {
public:
    explicit ScratchDir(bool makeCurrent = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv_base_XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            // Letter case and links resolved as the layer reports full paths.
            char full[1024];
            const win::DWORD n = win::GetFullPathNameA(pattern.c_str(), sizeof full, full, nullptr);
            if (n > 0 && n < sizeof full) {
                hostRoot_ = win::layer::HostPath(full);
                root_ = full;
            }
            // Never leave a directory behind, even one the layer cannot name.
            if (hostRoot_.empty()) std::filesystem::remove(pattern);
        }
        char cwd[1024];
        if (::getcwd(cwd, sizeof cwd)) previous_ = cwd;
        if (makeCurrent && Valid()) win::SetCurrentDirectoryA(root_.c_str());
    }
    ~ScratchDir() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
        std::error_code ec;
        if (!hostRoot_.empty()) std::filesystem::remove_all(hostRoot_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool Valid() const { return !hostRoot_.empty() && !root_.empty(); }
    // The program path of the directory, as the layer reported it when the
    // directory was made (a drive mapped later may change how it is named:
    // then ask win::layer::ProgramPath of HostRoot or Path).
    const std::string& Root() const { return root_; }
    const std::string& HostRoot() const { return hostRoot_; }
    // The host path of a name below the directory ('/'-separated).
    std::string Path(const std::string& relative) const { return hostRoot_ + "/" + relative; }
    // The program path of a name below the directory ('\'-separated).
    std::string ProgramPath(const std::string& relative) const {
        std::string path = root_ + "\\" + relative;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // Both return the program path of what they made.
    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
        return ProgramPath(relative);
    }
    std::string MakeFile(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(Path(relative), std::ios::binary) << content;
        return ProgramPath(relative);
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }

private:
    std::string root_;      // program path
    std::string hostRoot_;  // host path
    std::string previous_;
};
