// A temporary directory for one test of the application library, made the
// current directory; the old current directory is restored and the directory
// removed afterwards. Files are made by host path; the program sees them by
// the names the layer gives them (Program()).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/layer.h"

class AppScratch {
public:
    AppScratch() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "kv_applib_XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = std::filesystem::canonical(pattern, ec).string();
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) previous_ = cwd;
        if (!root_.empty() && ::chdir(root_.c_str()) != 0) root_.clear();
    }
    ~AppScratch() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    AppScratch(const AppScratch&) = delete;
    AppScratch& operator=(const AppScratch&) = delete;

    bool Valid() const { return !root_.empty(); }
    // The host path of a name below the directory ('/'-separated).
    std::string Host(const std::string& relative = "") const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    // The program's name for it.
    std::string Program(const std::string& relative = "") const { return win::layer::ProgramPath(Host(relative)); }

    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
        return Host(relative);
    }
    std::string MakeFile(const std::string& relative, const std::string& content = "x") const {
        const std::filesystem::path path = Host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

private:
    std::string root_;
    std::string previous_;
};
