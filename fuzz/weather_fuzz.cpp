// Fuzz target: the weather's readers of outside bytes. The input is walked
// as a buffer of network weather records, then read as a saved-game chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fuzz_util.h"
#include "world/weather.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    const u32 count = static_cast<u32>(bytes.size());
    Weather weather;
    weather.ApplyNetRecords(bytes.data(), count);
    weather.Step(0.05f);
    MemRWStream stream(count, bytes.data());
    if (weather.Read(&stream)) {
        weather.Step(0.05f);
        std::uint8_t out[world::kWeatherChunkBytes];
        MemRWStream again(sizeof out, out);
        weather.Write(&again);
    }
    return 0;
}
