// The wave writer and its own IMA ADPCM coder.
#include "wave/wave_writer.h"

#include <algorithm>

#include "common/bytes.h"

namespace wave {
namespace {

// Indexed by a code's low three bits: small magnitudes (0 to 3) shrink the step slowly, large ones
// grow it fast. The sign bit plays no part.
constexpr int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The index must be 0 to 88; Take clamps it to that range after each code.
int StepSize(int index) {
    // The published table, rebuilt: 7, 8, 9, ... growing by about 10 % to 32767.
    static const std::vector<int> table = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    return table[static_cast<std::size_t>(index)];
}

// The state that encoder and decoder must share. Both advance it through Take alone, so the
// encoder's predictor follows what decoding its codes will give.
struct Coder {
    int predictor = 0;
    int index = 0;

    void Take(int code) {
        const int step = StepSize(index);
        // An eighth of the step is added whatever the code. From the start (step 7), code 7 moves
        // the predictor by 0 + 7 + 3 + 1 = 11 and the index to 8.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        if (code & 8) diff = -diff;
        predictor = std::clamp(predictor + diff, -32768, 32767);
        index = std::clamp(index + kIndexStep[code & 7], 0, 88);
    }
    // Picks the magnitude bits greedily against the step, its half and its quarter. Sample 5 from
    // the start state: 5 is below 7, then at least 3 (leaving 2), then at least 1, so the code is
    // 3 and the predictor becomes 4.
    int Code(int sample) {
        int d = sample - predictor;
        int code = d < 0 ? 8 : 0;
        if (d < 0) d = -d;
        int threshold = StepSize(index);
        for (int bit = 4; bit; bit >>= 1, threshold >>= 1) {
            if (d >= threshold) {
                code |= bit;
                d -= threshold;
            }
        }
        // Must run once per code, after the thresholds are taken from the old index.
        Take(code);
        return code;
    }
};

std::vector<int> Samples(const Bytes& pcm, u16 bits) {
    std::vector<int> out;
    if (bits == 16) {
        // A trailing odd byte is dropped.
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
            out.push_back(static_cast<i16>(static_cast<u16>(pcm[i] | (pcm[i + 1] << 8))));
    } else {
        // Widens unsigned 8-bit samples to the 16-bit range: 128 becomes 0, 0 becomes -32768 and
        // 255 becomes 32512.
        for (u8 b : pcm) out.push_back((static_cast<int>(b) - 128) * 256);
    }
    return out;
}

}  // namespace

Bytes Header(const char* magic, const Format& format, u32 dataSize) {
    Bytes out;
    le::PutTag(out, magic);
    // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data chunk's head, then the data.
    le::PutU32(out, 36 + dataSize);
    le::PutTag(out, "WAVE");
    le::PutTag(out, "fmt ");
    le::PutU32(out, 16);
    // Bytes per sample frame: 16-bit stereo gives 4, and at rate 22050 that is 88200 bytes per
    // second.
    const u32 block = static_cast<u32>(format.channels) * format.bits / 8;
    le::PutU16(out, 1);
    le::PutU16(out, format.channels);
    le::PutU32(out, format.rate);
    le::PutU32(out, format.rate * block);
    le::PutU16(out, block);
    le::PutU16(out, format.bits);
    le::PutTag(out, "data");
    le::PutU32(out, dataSize);
    return out;
}

Bytes BuildWav(const Format& format, const Bytes& pcm) {
    Bytes out = Header("RIFF", format, static_cast<u32>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

Bytes BuildGsw(const Format& format, const Bytes& pcm) {
    Bytes out = Header("GSW1", format, static_cast<u32>(pcm.size()));
    const Bytes codes = EncodeAdpcm(pcm, format.bits);
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

Bytes EncodeAdpcm(const Bytes& pcm, u16 bits) {
    Coder coder;
    Bytes codes;
    const std::vector<int> samples = Samples(pcm, bits);
    int held = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int code = coder.Code(samples[i]);
        // Codes pair up low nibble first: 3 then 10 make the byte 0xA3.
        if (i % 2 == 0)
            held = code;
        else
            codes.push_back(static_cast<u8>(held | (code << 4)));
    }
    // An odd count's last code stays held: the stream is whole bytes only.
    return codes;
}

Bytes DecodeAdpcm(const Bytes& codes, u32 pcmBytes, u16 bits) {
    Coder coder;
    Bytes pcm;
    // The sample count comes from the PCM size and not from the codes, so the output has its full
    // length even when the stream is short.
    const u32 samples = bits == 16 ? pcmBytes / 2 : pcmBytes;
    for (u32 i = 0; i < samples; ++i) {
        // A code past the stream (an odd last sample's) decodes as 0.
        const int byte = i / 2 < codes.size() ? codes[i / 2] : 0;
        const int code = (i % 2 == 0 ? byte : byte >> 4) & 15;
        coder.Take(code);
        if (bits == 16) {
            le::PutU16(pcm, static_cast<u32>(coder.predictor) & 0xFFFF);
        } else {
            // Keeps the high byte and flips its top bit to make it unsigned: predictor 0 gives
            // 128, -32768 gives 0.
            pcm.push_back(static_cast<u8>(((coder.predictor >> 8) ^ 0x80) & 0xFF));
        }
    }
    return pcm;
}

Bytes Pcm(const std::vector<i32>& samples, u16 bits) {
    Bytes out;
    for (i32 s : samples) {
        // Values out of range saturate instead of wrapping. The 8-bit form then rounds down: 255
        // gives 128, -1 gives 127.
        const i32 v = std::clamp(s, -32768, 32767);
        if (bits == 16)
            le::PutU16(out, static_cast<u32>(v) & 0xFFFF);
        else
            out.push_back(static_cast<u8>((v >> 8) + 128));
    }
    return out;
}

}  // namespace wave
