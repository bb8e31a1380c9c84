// A fresh directory under the system's temporary directory for one test,
// removed with everything in it at the end; the current directory the test
// started in is restored then (whether the fixture or the test moved away).
// In a death test's child it is the directory the parent made (its parent
// removes it).
//
// It has two spellings: the host path, for the test's own file I/O through
// the C++ library, and the program path ("C:\tmp\kv_test_..."), the form in
// which the platform layer hands paths to the code under test
// (win::layer::ProgramPath of the host path, taken when asked for: a drive
// mapped meanwhile changes it).
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class TempDir {
public:
    // With enter, the directory becomes the current directory.
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // False when the directory could not be made (a test failure is added).
    bool Valid() const { return !host_.empty(); }

    // The host path of the directory, or of a name below it ('/'-separated).
    std::string Host(const std::string& relative = "") const;
    // The program path of the same.
    std::string Program(const std::string& relative = "") const;

    // Make a directory, or a file (its directories made as needed), below the
    // directory; both return the program path of what they made.
    std::string MakeDir(const std::string& relative) const;
    std::string MakeFile(const std::string& relative, const std::string& content = "x") const;
    std::string MakeFile(const std::string& relative, const std::vector<u8>& bytes) const;
    // The contents of a file below the directory ("" when there is none).
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string host_;      // canonical host path; empty when not made
    std::string previous_;  // the current directory at construction
    bool borrowed_ = false;  // the parent's, in a death test's child
};

// Whole files by host path, for tests: a file that cannot be read reads as
// empty, a file that cannot be written adds a test failure.
void WriteHostFile(const std::string& path, const std::vector<u8>& bytes);
std::vector<u8> ReadHostFile(const std::string& path);
std::string ReadHostText(const std::string& path);
