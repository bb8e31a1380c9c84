// Encoders for the writers of test and sample movies (not used by the game):
// video frames through libavcodec's Cinepak and Microsoft Video 1 encoders,
// sound through its IMA ADPCM (WAV block layout) encoder.
#pragma once

#include <vector>

#include "platform/basetypes.h"

namespace win::layer {

enum class AviVideoCodec { kCinepak, kVideo1 };

struct EncodedVideo {
    u32 handler = 0;      // the stream's fourcc ("cvid", "msvc")
    u32 compression = 0;  // the format's biCompression ("cvid", "CRAM")
    u16 bitCount = 0;     // the format's biBitCount (24, 16)
    std::vector<std::vector<u8>> frames;
    std::vector<bool> keys;
};

// Encodes frames of width x height pixels, each RGB24 rows top-down. Video 1
// needs width and height to be multiples of 4. False when the encoder is
// missing or refuses.
bool EncodeVideo(AviVideoCodec codec, int width, int height, const std::vector<std::vector<u8>>& rgbFrames,
                 EncodedVideo* out);

struct EncodedAdpcm {
    std::vector<u8> blocks;
    u16 blockAlign = 0;
    u16 samplesPerBlock = 0;
};

// IMA ADPCM blocks of interleaved 16-bit samples (the last block padded
// with silence). False when the encoder is missing or refuses.
bool EncodeImaAdpcm(const std::vector<i16>& samples, int channels, int rate, EncodedAdpcm* out);

}  // namespace win::layer
