// Pieces shared by the command-line tools, the writers and the tests: whole
// files read and written by host path, base names, and the tools' usage
// message and sub-command dispatch.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace cli {

// The whole file; false when it cannot be opened or read.
bool ReadHostFile(const std::string& hostPath, std::vector<u8>* bytes);
// Replaces the file with the bytes; false when it cannot be written.
bool WriteHostFile(const std::string& hostPath, const std::vector<u8>& bytes);

// What follows the last '/' or '\' of a path (the whole path without one).
std::string BaseName(const std::string& path);

// Prints the usage text to standard error; returns 2, the exit status of a
// bad command line.
int Usage(const char* text);

// A sub-command ("tool NAME ARGS..."): its function gets the whole command
// line and returns the exit status.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};
// Runs the sub-command argv[1] names; the usage text when there is none or
// no command has that name.
int Dispatch(int argc, char** argv, std::initializer_list<Command> commands, const char* usage);

}  // namespace cli
