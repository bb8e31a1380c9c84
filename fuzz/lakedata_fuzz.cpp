// Fuzz target: lake records. The input is the record's plain chunk data and
// its check word; it is enciphered into a ".LAK" file and read back.
#include <cstddef>
#include <cstdint>

#include "base/gsencfile.h"
#include "core/assertlog.h"
#include "fuzz_util.h"
#include "world/lakedata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    // Damaged records are logged; a run of them must not fill a log file.
    assertLog.flags |= AssertLog::NO_LOG_FILE;
    const u32 body = size >= 4 ? static_cast<u32>(size - 4) : static_cast<u32>(size);
    {
        GSEncryptedFile file;
        if (!file.Open("Fuzz.LAK", "wb", world::kLakeCipherKey)) return 0;
        file.BeginChunk(world::kLakeChunkTag);
        if (body) file.Write(data, body);
        file.EndChunk();
        if (size >= 4) file.Write(data + body, 4);
        file.Close();
    }
    LakeData lake;
    if (lake.Read("Fuzz")) lake.Write("Again");
    return 0;
}
