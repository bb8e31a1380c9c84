// Fuzz target: the fish population's part of a saved game. Whatever the
// bytes, a chunk the reader accepts leaves 25 different hot spots within the
// lake record's 100 start points and a centre that is a number, and writing
// it back gives the chunk's 127 bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/fishmanager.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    fishing::gFishPopulation = fishing::FishPopulation{};
    if (!fishing::LoadFishPopulation(&stream)) return 0;
    const fishing::FishPopulation& p = fishing::gFishPopulation;
    for (int i = 0; i < fishing::kHotSpotCount; ++i) {
        if (p.hotSpots[i] < 0 || p.hotSpots[i] >= fishing::kHotSpotChoices) __builtin_trap();
        for (int j = 0; j < i; ++j)
            if (p.hotSpots[i] == p.hotSpots[j]) __builtin_trap();
    }
    if (!std::isfinite(p.centre.x) || !std::isfinite(p.centre.y) || !std::isfinite(p.centre.z)) __builtin_trap();
    std::vector<std::uint8_t> out(fishing::kFishManagerChunkBytes);
    MemRWStream sink(static_cast<u32>(out.size()), out.data());
    if (!fishing::SaveFishPopulation(&sink) || sink.GetPosition() != fishing::kFishManagerChunkBytes) __builtin_trap();
    return 0;
}
