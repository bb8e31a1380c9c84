// Sampled-sound files and the ADPCM coder. A sound is read into one image: a
// 44-byte wave header (RIFF layout, little-endian) followed by PCM data. A
// ".gsw" file has the same header with the magic "GSW1" over one continuous
// stream of 4-bit IMA ADPCM codes, two a byte, low nibble first, decoded on
// reading; the header describes the decoded PCM.
#pragma once

#include "platform/basetypes.h"

inline constexpr u32 kWaveHeaderSize = 44;

// Header fields by offset.
inline constexpr u32 kWaveFormatTagAt = 20;
inline constexpr u32 kWaveChannelsAt = 22;
inline constexpr u32 kWaveRateAt = 24;
inline constexpr u32 kWaveBytesPerSecondAt = 28;
inline constexpr u32 kWaveBlockAlignAt = 32;
inline constexpr u32 kWaveBitsAt = 34;
inline constexpr u32 kWaveDataSizeAt = 40;

// The header of an image, read field by field.
struct WaveInfo {
    u16 formatTag = 0;
    u16 channels = 0;
    u32 rate = 0;
    u32 bytesPerSecond = 0;
    u16 blockAlign = 0;
    u16 bits = 0;
    u32 dataSize = 0;
};
WaveInfo ReadWaveInfo(const u8* image);

// The coder's state. Decoding consumes codes from `input` and writes PCM to
// `output`; encoding consumes PCM from `input` and writes codes to `output`.
// Both pointers advance; every other field carries over to the next call.
struct AdpcmState {
    const u8* input = nullptr;
    u8* output = nullptr;
    u32 compressedBytes = 0;  // bookkeeping for the caller
    u32 outputBytes = 0;      // bookkeeping for the caller
    u32 sampleCount = 0;      // its lowest bit chooses the nibble
    i32 predictor = 0;
    i32 lastDiff = 0;
    u16 heldByte = 0;
    u16 code = 0;
    u16 step = 7;
    u16 stepIndex = 0;
    u16 bits = 16;  // of the PCM side: 16, anything else is 8
};
// A fresh state: all zero but the step (7) and the PCM width.
AdpcmState FreshAdpcmState(u16 bits);

// Decodes `outputBytes` bytes of PCM (16-bit: outputBytes / 2 samples,
// 8-bit: outputBytes samples); returns outputBytes.
u32 AdpcmDecode(AdpcmState* state, u32 outputBytes);
// Encodes `inputBytes` bytes of PCM (16-bit signed or 8-bit unsigned); the
// code bytes written (an odd sample's nibble is held for the next call).
u32 AdpcmEncode(AdpcmState* state, u32 inputBytes);

struct GSWave {
    // Reads a ".wav" or ".gsw" file through the library's file layer (volume
    // members included) into an image from MemAlloc that the caller frees
    // with MemFree; a "GSW1" file comes back decoded, unless headerOnly, which
    // gives the 44 header bytes alone. Null for a missing or short file, a
    // wrong magic or RIFF chunk names, data larger than the file holds, a
    // width other than 8 or 16 bits, other than 1 or 2 channels, or a rate
    // of 0.
    static u8* ReadWave(const char* name, bool headerOnly);
    // Decodes a whole "GSW1" image into a new PCM image with the same header;
    // always frees the input. Null when memory runs out. The input must hold
    // the codes its header's data size calls for and, when that ends on an
    // odd sample, one byte more for its code (ReadWave's images do).
    static u8* Decompress(u8* image);
};

// Code bytes of a "GSW1" stream for `dataSize` bytes of PCM of that width:
// whole bytes only, so an odd last sample's code byte lies past them (a
// file may carry it or end before it).
u32 AdpcmCodeBytes(u32 dataSize, u16 bits);
