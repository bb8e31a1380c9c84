// Fuzz target: an LZH stream decoded from memory, with a backward seek.
#include <cstddef>
#include <cstdint>

#include "core/compress.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    LZHRStream lzh(&source);
    // The decoder runs on zeros past the end of its source: read a bounded
    // amount, in uneven steps, then seek back and read again.
    u8 out[3000];
    for (u32 step : {1u, 7u, 1000u, 3000u, 2999u})
        if (!lzh.Read(step, out)) break;
    lzh.SetPosition(3);
    lzh.Read(100, out);
    return 0;
}
