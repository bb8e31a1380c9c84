// Fuzz target: the sound file readers. The input is read as a whole file and
// as its header alone; every image accepted is walked to the end of the data
// its header declares (decoded for "GSW1"), so a size the file does not hold
// shows as an overrun. The stream reader then takes the same file as a
// stream does: its header is judged against the file's size and, when
// accepted, the data is read in ring-buffer pieces to the end (decoded
// through the shared decode buffer for "GSW1"), twice over as a looping
// stream would.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/gsfile.h"
#include "base/memory.h"
#include "fuzz_util.h"
#include "sound/dsoundstream.h"
#include "sound/wave.h"

namespace {

void Stream(const char* name, std::size_t size) {
    GSFile file;
    u8 header[kWaveHeaderSize];
    bool compressed = false;
    if (!file.Open(name, "rb") || file.Read(header, kWaveHeaderSize) != kWaveHeaderSize) return;
    if (!SoundStreamHeaderFits(header, static_cast<u32>(size), &compressed)) return;
    const WaveInfo info = ReadWaveInfo(header);
    // Pieces of the sizes a refill locks: up to the ring, a multiple of 4.
    std::vector<u8> piece(kSoundStreamBufferSize);
    for (int pass = 0; pass < 2; ++pass) {
        if (file.Seek(static_cast<i32>(kWaveHeaderSize), 0) != static_cast<i32>(kWaveHeaderSize)) __builtin_trap();
        AdpcmState state = FreshAdpcmState(info.bits);
        u32 left = info.dataSize;
        u32 step = 4096 + 4 * (info.rate % 1000);
        while (left > 0) {
            const u32 n = left < step ? left : step;
            const u32 got = GSSoundDeviceDirect::ReadStream(&state, piece.data(), n, &file, compressed ? 1 : 0);
            if (got != n) __builtin_trap();  // the header's size was judged against the file
            left -= n;
            step = step * 3 % kSoundStreamBufferSize + 4;
        }
    }
}

}  // namespace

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
    Stream("sound.wav", size);
    return 0;
}
