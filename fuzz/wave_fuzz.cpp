// Fuzz target: the sound file reader. The input is read as a whole file and
// as its header alone; every image accepted is walked to the end of the data
// its header declares (decoded for "GSW1"), so a size the file does not hold
// shows as an overrun.
#include <cstddef>
#include <cstdint>

#include "base/memory.h"
#include "fuzz_util.h"
#include "media/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("sound.wav", data, size);
    if (u8* image = GSWave::ReadWave("sound.wav", false)) {
        const WaveInfo info = ReadWaveInfo(image);
        if (info.bits != 8 && info.bits != 16) __builtin_trap();
        u32 sum = 0;
        for (u32 i = 0; i < info.dataSize; ++i) sum += image[kWaveHeaderSize + i];
        MemFree(image);
        if (sum == 0xFFFFFFFFu) return 1;
    }
    if (u8* header = GSWave::ReadWave("sound.wav", true)) {
        if (ReadWaveInfo(header).channels == 0) __builtin_trap();
        MemFree(header);
    }
    return 0;
}
