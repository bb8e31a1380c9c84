// Fuzz target: the lure's part of a saved game. Whatever the bytes, a chunk
// the reader accepts leaves every field within the range the catalogue's
// tables are indexed by, and writing it back succeeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    fishing::Lure lure;
    if (!lure.Load(&stream)) return 0;
    if (lure.lureId < fishing::kNoLureId || lure.lureId > fishing::kLastLureId) __builtin_trap();
    if (lure.trailerId < 0 || lure.trailerId > fishing::kLastTrailerId) __builtin_trap();
    if (lure.size < 0 || lure.size >= fishing::kLureSizeCount) __builtin_trap();
    if (lure.rig < 0 || lure.rig > fishing::kRigCount) __builtin_trap();
    if (lure.attractant < 0 || lure.attractant > 10 || lure.rattle > 1) __builtin_trap();
    fuzz::NullSink sink;
    if (!lure.Save(&sink)) __builtin_trap();
    return 0;
}
