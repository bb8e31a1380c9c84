// The wave reader and the IMA ADPCM coder (no blocks: one predictor and step
// index for the whole stream, whatever the channel count).
#include "sound/wave.h"

#include <cstring>

#include "applib/failreport.h"
#include "base/gsfile.h"
#include "base/memory.h"

namespace {

// Indexed by the whole code, but the sign bit changes nothing: both halves are equal. Magnitudes 0
// to 3 shrink the step slowly, 4 to 7 enlarge it quickly.
constexpr i32 kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Indexed by stepIndex, 0 to 88. Entry 0 is the step a fresh state starts with, so the two must
// stay equal.
constexpr u16 kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Assembling the value from bytes works at any alignment and on any host byte order.
u16 Get16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 Get32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// Applies one code to the predictor, the step index and the step, as the
// decoder and the encoder both do.
void Apply(AdpcmState* s, u32 code) {
    // The three magnitude bits add step, step / 2 and step / 4 to a base of step / 8. With step 7,
    // code 7 gives 0 + 7 + 3 + 1 = 11, and code 15 gives -11; either way the index then rises by 8
    // and the next step is 16.
    i32 diff = s->step >> 3;
    if (code & 4) diff += s->step;
    if (code & 2) diff += s->step >> 1;
    if (code & 1) diff += s->step >> 2;
    if (code & 8) diff = -diff;
    i32 predictor = s->predictor + diff;
    // Clamped to the 16-bit range, since the predictor is the output sample itself. lastDiff keeps
    // the difference from before the clamp.
    if (predictor > 32767) predictor = 32767;
    if (predictor < -32768) predictor = -32768;
    s->predictor = predictor;
    s->lastDiff = diff;
    s->code = static_cast<u16>(code);
    i32 index = static_cast<i32>(s->stepIndex) + kIndexTable[code & 15];
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    s->stepIndex = static_cast<u16>(index);
    s->step = kStepTable[index];
}

}  // namespace

// Reads fixed offsets without any check, so the image must hold at least the 44 header bytes.
WaveInfo ReadWaveInfo(const u8* image) {
    WaveInfo w;
    w.formatTag = Get16(image + kWaveFormatTagAt);
    w.channels = Get16(image + kWaveChannelsAt);
    w.rate = Get32(image + kWaveRateAt);
    w.bytesPerSecond = Get32(image + kWaveBytesPerSecondAt);
    w.blockAlign = Get16(image + kWaveBlockAlignAt);
    w.bits = Get16(image + kWaveBitsAt);
    w.dataSize = Get32(image + kWaveDataSizeAt);
    return w;
}

AdpcmState FreshAdpcmState(u16 bits) {
    AdpcmState s;
    s.bits = bits;
    return s;
}

// One code byte covers two samples, which are 4 bytes of 16-bit PCM or 2 bytes of 8-bit PCM. Ten
// bytes of 16-bit PCM are 5 samples and give 2 here, though decoding them reads a third byte.
u32 AdpcmCodeBytes(u32 dataSize, u16 bits) { return dataSize / (bits == 16 ? 4 : 2); }

u32 AdpcmDecode(AdpcmState* s, u32 n) {
    const bool wide = s->bits == 16;
    const u32 samples = wide ? n / 2 : n;
    for (u32 i = 0; i < samples; ++i) {
        u32 code;
        // The count carries over between calls, so a call that ends on a low nibble leaves the
        // high one in heldByte for the next call, and input has already moved past that byte.
        if (s->sampleCount & 1) {
            code = (s->heldByte >> 4) & 15;
        } else {
            s->heldByte = *s->input++;
            code = s->heldByte & 15;
        }
        Apply(s, code);
        // 16-bit samples go out low byte first. 8-bit samples are the predictor's high byte with
        // the sign bit flipped, as 8-bit PCM is unsigned: 0 becomes 128 and -32768 becomes 0.
        if (wide) {
            const u16 v = static_cast<u16>(s->predictor);
            *s->output++ = static_cast<u8>(v & 0xFF);
            *s->output++ = static_cast<u8>(v >> 8);
        } else {
            *s->output++ = static_cast<u8>(((s->predictor >> 8) ^ 0x80) & 0xFF);
        }
        ++s->sampleCount;
    }
    return n;
}

u32 AdpcmEncode(AdpcmState* s, u32 n) {
    const bool wide = s->bits == 16;
    const u32 samples = wide ? n / 2 : n;
    u32 written = 0;
    for (u32 i = 0; i < samples; ++i) {
        i32 sample;
        if (wide) {
            sample = static_cast<i16>(Get16(s->input));
            s->input += 2;
        } else {
            // Turns unsigned 8-bit PCM into the predictor's 16-bit scale: 128 becomes 0, 0 becomes
            // -32768 and 255 becomes 32512.
            sample = static_cast<i8>(*s->input++ ^ 0x80) * 256;
        }
        i32 d = sample - s->predictor;
        u32 code = 0;
        if (d < 0) {
            code = 8;
            d = -d;
        }
        // Picks the magnitude bits by successive subtraction of step, step / 2 and step / 4. With
        // step 7 and a difference of 10, 7 fits and leaves 3, then 3 fits and leaves 0, so the
        // code is 6. A difference too large for the step ends as 7.
        i32 threshold = s->step;
        for (u32 bit = 4; bit != 0; bit >>= 1) {
            if (d >= threshold) {
                code |= bit;
                d -= threshold;
            }
            threshold >>= 1;
        }
        if (s->sampleCount & 1) {
            *s->output++ = static_cast<u8>((code << 4) | (s->heldByte & 15));
            ++written;
        } else {
            s->heldByte = static_cast<u16>(code & 15);
        }
        // Encoding follows the predictor the decoder will have, not the true sample, so rounding
        // errors do not build up between the two.
        Apply(s, code);
        ++s->sampleCount;
    }
    return written;
}

u8* GSWave::ReadWave(const char* name, bool headerOnly) {
    GSFile file;
    if (name == nullptr || !file.Open(name, "rb")) return nullptr;
    const i32 end = file.Seek(0, 2);
    file.Seek(0, 0);
    // The signed comparison also turns away a negative result from Seek, before it is cast to an
    // unsigned size.
    if (end < static_cast<i32>(kWaveHeaderSize)) return nullptr;
    const u32 fileSize = static_cast<u32>(end);
    // fileSize is kept apart from size because a header-only read still checks the data size
    // against the whole file.
    const u32 size = headerOnly ? kWaveHeaderSize : fileSize;
    // One byte more than the file, zero: an odd last sample whose code byte
    // the file does not carry decodes from a code of 0.
    u8* image = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(size) + 1, MEM_ZERO));
    if (image == nullptr) {
        FailureReport("GSSound::ReadWave();\nUnable to allocate memory for wave file (%s).  %d bytes needed.", name,
                      static_cast<i32>(size));
        return nullptr;
    }
    auto refuse = [&]() -> u8* {
        MemFree(image);
        return nullptr;
    };
    if (file.Read(image, size) != size) return refuse();
    const bool compressed = std::memcmp(image, "GSW1", 4) == 0;
    if (!compressed) {
        // The chunk names are looked for at fixed offsets, so a RIFF file with another chunk
        // before "data", or a longer "fmt " chunk, is refused.
        if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0 ||
            std::memcmp(image + 12, "fmt ", 4) != 0 || std::memcmp(image + 36, "data", 4) != 0)
            return refuse();
    }
    // The header's counts decide how much is read and decoded: they must fit
    // the file and the widths the decoders handle.
    const WaveInfo info = ReadWaveInfo(image);
    if ((info.bits != 8 && info.bits != 16) || info.channels < 1 || info.channels > 2 || info.rate == 0)
        return refuse();
    const u32 stored = compressed ? AdpcmCodeBytes(info.dataSize, info.bits) : info.dataSize;
    // The subtraction cannot wrap, because files shorter than the header were turned away above.
    if (stored > fileSize - kWaveHeaderSize) return refuse();
    file.Close();
    // Decompress takes over the image and frees it on success and on failure alike, so it must not
    // be used after this.
    if (compressed && !headerOnly) return Decompress(image);
    return image;
}

u8* GSWave::Decompress(u8* image) {
    const WaveInfo info = ReadWaveInfo(image);
    u8* result = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(kWaveHeaderSize) + info.dataSize, MEM_ZERO));
    if (result == nullptr) {
        FailureReport("GSSound::Decompress();\nDecompression failed.");
        MemFree(image);
        return nullptr;
    }
    std::memcpy(result, image, kWaveHeaderSize);
    AdpcmState state = FreshAdpcmState(info.bits);
    state.outputBytes = info.dataSize;
    state.compressedBytes = info.dataSize / (info.bits == 16 ? 4 : 2);
    state.input = image + kWaveHeaderSize;
    state.output = result + kWaveHeaderSize;
    // Decoding runs by the PCM size in the header, not by the length of the input, which is why
    // ReadWave checks that size first.
    AdpcmDecode(&state, info.dataSize);
    MemFree(image);
    return result;
}
