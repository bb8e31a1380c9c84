// Fuzz target: the angler's part of a saved game. Whatever the bytes, a chunk
// the reader accepts leaves the cast type within the cast tables' range, and
// writing it back succeeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/caster.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    if (!fishing::Caster::Load(&stream)) return 0;
    const i32 type = fishing::gCasterPrefs.castType;
    if (type < 0 || type >= fishing::kCastTypeCount) __builtin_trap();
    fuzz::NullSink sink;
    if (!fishing::Caster::Save(&sink)) __builtin_trap();
    return 0;
}
