/*
 * Gives a test a directory of its own and undoes it afterwards. The constructor notes the current
 * directory, takes a directory from testdirs::Make and keeps its canonical path in host_, from
 * which the path-taking members build their names; an empty host_ means that none was made. File
 * contents go through the free functions at the end, which turn a failed write into a test failure
 * and a failed read into an empty result.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/cli.h"
#include "platform/win/win_layer.h"
#include "support/test_dirs.h"

namespace {

std::string CurrentHostDirectory() {
    // An error gives an empty string, which makes the destructor skip going back.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

}  // namespace

TempDir::TempDir(bool enter) : previous_(CurrentHostDirectory()) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kv_test_XXXXXX").string();
    if (!ec) pattern = testdirs::Make(pattern, &borrowed_);
    if (!ec && !pattern.empty()) {
        // Links resolved, as the layer resolves the names it is handed.
        host_ = std::filesystem::canonical(pattern, ec).string();
        // Without a canonical path the object counts as not made and the destructor would skip the
        // directory, so it is removed here; a borrowed one stays for the parent.
        if (ec) {
            host_.clear();
            if (!borrowed_) std::filesystem::remove(pattern, ec);
        }
    }
    if (host_.empty()) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return;
    }
    if (enter && ::chdir(host_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << host_;
}

TempDir::~TempDir() {
    // Leaving comes first, so that the process does not stand in the directory while it is
    // removed.
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_;
    // Settings the test wrote here reach their files before the folder goes,
    // as they would at the program's next frame.
    win::layer::WriteEditedProfiles();
    std::error_code ec;
    if (!host_.empty() && !borrowed_) std::filesystem::remove_all(host_, ec);
}

std::string TempDir::Host(const std::string& relative) const {
    return relative.empty() ? host_ : host_ + "/" + relative;
}

std::string TempDir::Program(const std::string& relative) const { return win::layer::ProgramPath(Host(relative)); }

std::string TempDir::MakeDir(const std::string& relative) const {
    std::error_code ec;
    std::filesystem::create_directories(Host(relative), ec);
    EXPECT_FALSE(ec) << "cannot make " << Host(relative);
    return Program(relative);
}

std::string TempDir::MakeFile(const std::string& relative, const std::string& content) const {
    return MakeFile(relative, std::vector<u8>(content.begin(), content.end()));
}

std::string TempDir::MakeFile(const std::string& relative, const std::vector<u8>& bytes) const {
    const std::filesystem::path path = Host(relative);
    std::error_code ec;
    // The error is not looked at here: without its directory the file cannot be written, and
    // WriteHostFile reports that.
    std::filesystem::create_directories(path.parent_path(), ec);
    WriteHostFile(path.string(), bytes);
    return Program(relative);
}

std::string TempDir::Read(const std::string& relative) const { return ReadHostText(Host(relative)); }

bool TempDir::Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

void WriteHostFile(const std::string& path, const std::vector<u8>& bytes) {
    EXPECT_TRUE(cli::WriteHostFile(path, bytes)) << "cannot write " << path;
}

std::vector<u8> ReadHostFile(const std::string& path) {
    std::vector<u8> bytes;
    // Clearing drops whatever a failed read may have left in the buffer.
    if (!cli::ReadHostFile(path, &bytes)) bytes.clear();
    return bytes;
}

std::string ReadHostText(const std::string& path) {
    const std::vector<u8> bytes = ReadHostFile(path);
    return std::string(bytes.begin(), bytes.end());
}
