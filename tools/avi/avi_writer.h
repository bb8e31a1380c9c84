// Writes RIFF AVI files: one video stream and an optional audio stream, with
// every header field settable so that tests can make malformed files too.
// Frames come uncompressed, RLE8-encoded here, or from FFmpeg's Cinepak and
// Video 1 encoders; sound as PCM or IMA ADPCM.
#pragma once

#include <array>
#include <vector>

#include "platform/basetypes.h"

namespace avi {

constexpr u32 Fourcc(char a, char b, char c, char d) {
    return static_cast<u32>(static_cast<u8>(a)) | static_cast<u32>(static_cast<u8>(b)) << 8 |
           static_cast<u32>(static_cast<u8>(c)) << 16 | static_cast<u32>(static_cast<u8>(d)) << 24;
}

// Red, green, blue.
using Colour = std::array<u8, 3>;

struct Video {
    u32 handler = 0;       // the stream header's fourcc
    u32 compression = 0;   // the format's biCompression (0 uncompressed, 1 RLE8)
    u16 bitCount = 8;
    i32 width = 0;
    i32 height = 0;
    std::vector<Colour> palette;  // written after the format header (8-bit streams)
    u32 scale = 1;
    u32 rate = 15;
    u32 suggestedBufferSize = 0;  // 0: the largest frame
    u32 length = 0;               // 0: the number of frames
    std::vector<std::vector<u8>> frames;
    std::vector<bool> keys;       // missing entries are key frames
};

struct Audio {
    u16 formatTag = 1;
    u16 channels = 1;
    u32 rate = 11025;
    u16 bits = 8;
    u16 blockAlign = 1;
    std::vector<u8> extra;  // the format's extra bytes (cbSize of them)
    std::vector<u8> data;
    u32 chunkBytes = 4096;  // data chunk size (whole blocks are kept together)
};

// The whole file.
std::vector<u8> BuildAvi(const Video& video, const Audio* audio);

// Uncompressed 8-bit video: frames of width x height palette indices, rows
// top-down (written bottom-up, as files keep them).
Video RawVideo8(i32 width, i32 height, const std::vector<std::vector<u8>>& frames,
                const std::vector<Colour>& palette);
// The same frames RLE8-encoded.
Video Rle8Video(i32 width, i32 height, const std::vector<std::vector<u8>>& frames,
                const std::vector<Colour>& palette);
// RGB frames (width x height x 3, rows top-down) through FFmpeg's Cinepak
// (cinepak true) or Video 1 encoder; false when the encoder is missing.
bool EncodedVideo(bool cinepak, i32 width, i32 height, const std::vector<std::vector<u8>>& rgbFrames, Video* out);

// Mono 8-bit PCM.
Audio Pcm8Audio(u32 rate, const std::vector<u8>& samples);
// Mono IMA ADPCM of 16-bit samples; false when the encoder is missing.
bool ImaAudio(u32 rate, const std::vector<i16>& samples, Audio* out);

}  // namespace avi
