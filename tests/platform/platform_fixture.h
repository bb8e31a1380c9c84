// Fixtures for platform tests. PlatformDirTest: a fresh temporary directory
// that is the game directory and the current directory for the test; the
// current directory, game directory and drive table are restored afterwards.
// ConfigDirTest: a fresh temporary directory whose "config" subdirectory is
// the user's configuration directory for the test (the parent's in a death
// test's child).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "platform/win/userdirs.h"
#include "support/test_dirs.h"

// An absolute host path as the program sees it with the default drive table,
// where every letter stands for "/" and C: is the one handed back.
inline std::string OnDriveC(const std::string& hostPath) {
    std::string out = "C:" + hostPath;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// The whole content of a host file ("" when it cannot be read).
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces a host file's content.
inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class ConfigDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testdirs::Make("/tmp/kv-config-XXXXXX", &borrowed_);
        ASSERT_NE(dir_, "");
        win::layer::SetConfigDirectory(dir_ + "/config");
    }
    void TearDown() override {
        win::layer::SetConfigDirectory("");
        if (!borrowed_) std::filesystem::remove_all(dir_);
    }

    std::string dir_;
    bool borrowed_ = false;
};

class PlatformDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "kv_platform_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = std::filesystem::canonical(tmpl);
        std::filesystem::current_path(root_);
        win::layer::SetGameDirectory(root_.string());
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        win::layer::SetGameDirectory("");
        for (char c = 'A'; c <= 'Z'; ++c) win::layer::MapDrive(c, "");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Host path of a name below the temporary directory.
    std::string At(const std::string& rel) const { return rel.empty() ? root_.string() : (root_ / rel).string(); }
    // Program path of a name below the temporary directory (default drive table).
    std::string Prog(const std::string& rel) const { return OnDriveC(At(rel)); }
    void Put(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
        std::ofstream(At(rel), std::ios::binary) << content;
    }
    std::string Get(const std::string& rel) const {
        std::ifstream in(At(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void MakeDir(const std::string& rel) const { std::filesystem::create_directories(At(rel)); }

    std::filesystem::path saved_;
    std::filesystem::path root_;
};
