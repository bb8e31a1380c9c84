// Fuzz target: a library volume (".gsv") registered from a file, its members
// looked up by the names the seeds use and read through GSFile.
#include <cstddef>
#include <cstdint>

#include "base/gsfile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gsv", data, size);
    if (OpenVolume("in.gsv", 7) != 0) return 0;
    u8 buffer[512];
    for (const char* name : {"A.TXT", "B.BIN", "LONGER_MEMBER_NAME.DAT", "EMPTY", "x"}) {
        GSFile file;
        if (!file.Open(name, "rb")) continue;
        while (file.Read(buffer, sizeof buffer) == sizeof buffer) {
        }
        file.Seek(1, 0);
        char line[64 + 1];  // ReadString writes at most max bytes and the terminating zero
        file.ReadString(line, 64);
        file.Close();
    }
    CloseVolume(7);
    return 0;
}
