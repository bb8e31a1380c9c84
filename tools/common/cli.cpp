/*
 * Moves whole files between disk and memory in binary mode, so no line ending is altered, and
 * routes a tool's command line to a function by its first argument. Failures come back as false or
 * as an exit status.
 */
#include "common/cli.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cli {

bool ReadHostFile(const std::string& hostPath, std::vector<u8>* bytes) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    // Replaces what the vector held; a failed open returns earlier and leaves it alone.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteHostFile(const std::string& hostPath, const std::vector<u8>& bytes) {
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the state tested next.
    file.close();
    return static_cast<bool>(file);
}

std::string BaseName(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int Usage(const char* text) {
    std::fputs(text, stderr);
    return 2;
}

int Dispatch(int argc, char** argv, std::initializer_list<Command> commands, const char* usage) {
    if (argc < 2) return Usage(usage);
    for (const Command& command : commands) {
        if (std::strcmp(argv[1], command.name) == 0) return command.run(argc, argv);
    }
    return Usage(usage);
}

}  // namespace cli
