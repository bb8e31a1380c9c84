// Fuzz target: tagged-chunk files, every tag path searched and read.
#include <cstddef>
#include <cstdint>

#include "base/gsbfile.h"
#include "chunks.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.gsb", data, size);
    GSBFile file;
    if (!file.Open("in.gsb", "rb")) return 0;
    fuzz::WalkChunks(file);
    return 0;
}
