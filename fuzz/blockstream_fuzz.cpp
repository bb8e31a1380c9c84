// Fuzz target: tagged blocks read from memory, nested two deep, each body
// read in steps and the block closed before its end.
#include <cstddef>
#include <cstdint>

#include "core/blockstream.h"
#include "fuzz_util.h"

namespace {

void ReadBlocks(StreamIO* parent, int depth) {
    for (int n = 0; n < 16; ++n) {
        BlockRStream block;
        if (!block.Open(parent)) return;
        u8 body[64];
        if (depth < 2) ReadBlocks(&block, depth + 1);
        while (block.Read(sizeof body, body)) {
        }
        block.Close();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    ReadBlocks(&source, 0);
    return 0;
}
