// Fuzz target: stored objects (persistence blocks) loaded from memory until
// the data ends: sets and groups of the engine core, and a small class of
// the target's own that reads fields and a string.
#include <cstddef>
#include <cstdint>

#include "core/persist.h"
#include "fuzz_util.h"
#include "persist_classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzclasses::Register();
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    for (int n = 0; n < 64; ++n) {
        i32 status = 0;
        Persistent::Base* object = Persistent::Base::Load(&source, &status);
        delete object;
        if (object == nullptr && status == 0) break;
        if (source.GetStatus() != STRM_OK) break;
    }
    return 0;
}
