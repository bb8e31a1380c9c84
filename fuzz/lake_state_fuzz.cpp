// Fuzz target: the lake part of a saved game. The fields are read alone,
// then through the reader that also checks the lake's volume is found (no
// lake volume exists where the fuzzer runs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"
#include "fuzz_util.h"
#include "world/lake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    const u32 count = static_cast<u32>(bytes.size());
    world::LakeStateFields fields;
    MemRWStream stream(count, bytes.data());
    const bool read = world::ReadLakeStateFields(&stream, &fields);
    if (read && fields.name[world::kLakeStateNameKeep] != '\0') __builtin_trap();
    MemRWStream again(count, bytes.data());
    // The missing lake's name is the one the fields hold, within its bound.
    std::string missing;
    world::LakeStateFields checked;
    const i32 result = world::ReadLakeState(&again, &checked, &missing);
    if (result == 2 && (!read || missing != fields.name)) __builtin_trap();
    if (result == 0 && (!read || std::string(checked.name) != fields.name)) __builtin_trap();
    return 0;
}
