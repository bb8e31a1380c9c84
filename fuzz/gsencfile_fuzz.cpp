// Fuzz target: enciphered chunk files (the seeds' key), every tag path
// searched and read.
#include <cstddef>
#include <cstdint>

#include "base/gsencfile.h"
#include "chunks.h"
#include "fuzz_util.h"
#include "seed_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.enc", data, size);
    GSEncryptedFile file;
    if (!file.Open("in.enc", "rb", fuzz::kCipherKey)) return 0;
    fuzz::WalkChunks(file);
    return 0;
}
