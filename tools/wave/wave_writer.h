// Writer of sampled-sound files for the tests, the fuzz seeds and the sample
// data: RIFF ".wav" files and ".gsw" files ("GSW1": the same 44-byte header
// describing the decoded PCM, then 4-bit IMA ADPCM codes with no blocks, low
// nibble first, one predictor for all channels, starting at predictor 0 and
// step index 0). The encoder here is written apart from the game's coder so
// that each checks the other.
#pragma once

#include <vector>

#include "platform/basetypes.h"

namespace wave {

using Bytes = std::vector<u8>;

struct Format {
    u16 channels = 1;
    u32 rate = 22050;
    u16 bits = 16;  // 8 (unsigned samples) or 16 (signed)
};

// The 44-byte header: magic "RIFF" or "GSW1", the format (PCM tag, block
// align and bytes per second derived) and the data size.
Bytes Header(const char* magic, const Format& format, u32 dataSize);
// A RIFF file of the PCM bytes.
Bytes BuildWav(const Format& format, const Bytes& pcm);
// A "GSW1" file of the PCM bytes (the header's data size is pcm.size()).
Bytes BuildGsw(const Format& format, const Bytes& pcm);
// The codes alone (samples / 2 bytes: an odd count's last code is not
// written), and the PCM the game's decoder gives back for them (codes past
// the stream decode as 0).
Bytes EncodeAdpcm(const Bytes& pcm, u16 bits);
Bytes DecodeAdpcm(const Bytes& codes, u32 pcmBytes, u16 bits);

// Samples (-32768..32767, interleaved when stereo) as PCM bytes of the width.
Bytes Pcm(const std::vector<i32>& samples, u16 bits);

}  // namespace wave
