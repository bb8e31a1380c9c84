// Fuzz target: a run-length stream decoded from memory, with seeks.
#include <cstddef>
#include <cstdint>

#include "core/compress.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    RLERStream rle(&source);
    u8 out[4096];
    // The largest step fills out exactly. The steps add up to 8398 bytes, and the first failed
    // read ends them.
    for (u32 step : {1u, 5u, 200u, 4096u, 4096u}) {
        if (!rle.Read(step, out)) break;
    }
    rle.SetPosition(2);
    rle.Read(300, out);
    // The input's encoded size serves as a position here, whatever length the data decodes to.
    rle.SetPosition(static_cast<i32>(size));
    rle.Read(1, out);
    return 0;
}
