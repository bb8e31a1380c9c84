// Fuzz target: the live well's part of a saved game. Whatever the bytes, an
// accepted record leaves at most five fish in the well, heaviest first, and
// writes back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fishing/fish.h"
#include "fuzz_util.h"
#include "screens/livewell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    screens::gLiveWellEnv.SpawnKeptFish = [](i32 species, i32) {
        fishing::Fish* fish = new fishing::Fish();
        fish->species = species;
        fish->initialStamina = 100;
        return fish;
    };
    // Fish sent back to the lake stay in the lake's list until the next run clears it.
    screens::gLiveWellEnv.ReturnToLake = [](fishing::Fish* fish) { delete fish; };
    if (screens::LoadLiveWell(&stream)) {
        const i32 count = screens::LiveWellCount();
        if (count > screens::kLiveWellCapacity) __builtin_trap();
        for (i32 i = 1; i < count; ++i)
            if (screens::LiveWellFish(i)->weight > screens::LiveWellFish(i - 1)->weight) __builtin_trap();
        fuzz::NullSink sink;
        if (!screens::SaveLiveWell(&sink)) __builtin_trap();
    }
    screens::LiveWellClear();
    return 0;
}
