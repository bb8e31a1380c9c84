// A fresh directory under the system's temporary directory for one test,
// removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/basetypes.h"

class TestDir {
public:
    TestDir() {
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable string,
        // not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-core-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
        path_ = pattern;
    }
    ~TestDir() {
        // The error_code overload reports a failure instead of throwing; an exception leaving the
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same directory when it went away, perhaps while the other object
    // still used it.
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteHostFile(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream-buffer iterators keep whitespace bytes that formatted reads would skip. A file that
// cannot be opened gives an empty vector.
inline std::vector<u8> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadHostText(const std::string& path) {
    std::vector<u8> bytes = ReadHostFile(path);
    return std::string(bytes.begin(), bytes.end());
}
