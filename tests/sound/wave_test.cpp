// Wave files and the ADPCM coder: reference vectors worked by hand from the
// IMA tables, the coder against the writer's separate coder, decoding split
// across calls, and the reader's acceptance of RIFF and "GSW1" files.
#include "sound/wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "gsv/gsv_writer.h"
#include "support/tempdir.h"
#include "wave/wave_writer.h"

namespace {

using Bytes = std::vector<u8>;

// Samples 0, 100, 300, -200 from a fresh state, worked through by hand:
//   0:    d 0, code 0; diff 0, predictor 0, index 0 (step 7)
//   100:  d 100 >= 7, 3, 1: code 7; diff 0+7+3+1 = 11, predictor 11, index 8 (step 16)
//   300:  d 289 >= 16, 8, 4: code 7; diff 2+16+8+4 = 30, predictor 41, index 16 (step 34)
//   -200: d -241: sign 8, 241 >= 34, 17, 8: code 15; diff -(4+34+17+8) = -63, predictor -22, index 24 (step 73)
// Codes 0, 7, 7, 15 pack low nibble first into 0x70, 0xF7.
const Bytes kPcm16 = {0x00, 0x00, 0x64, 0x00, 0x2C, 0x01, 0x38, 0xFF};
const Bytes kCodes = {0x70, 0xF7};
const Bytes kDecoded16 = {0x00, 0x00, 0x0B, 0x00, 0x29, 0x00, 0xEA, 0xFF};

TEST(Adpcm, EncodesAndDecodesTheHandWorkedVector) {
    Bytes codes(2, 0xAA);
    AdpcmState enc = FreshAdpcmState(16);
    enc.input = kPcm16.data();
    enc.output = codes.data();
    EXPECT_EQ(AdpcmEncode(&enc, 8), 2u);
    EXPECT_EQ(codes, kCodes);
    EXPECT_EQ(enc.predictor, -22);
    EXPECT_EQ(enc.stepIndex, 24);
    EXPECT_EQ(enc.step, 73);

    Bytes pcm(8, 0xAA);
    AdpcmState dec = FreshAdpcmState(16);
    dec.input = kCodes.data();
    dec.output = pcm.data();
    EXPECT_EQ(AdpcmDecode(&dec, 8), 8u);
    EXPECT_EQ(pcm, kDecoded16);
    EXPECT_EQ(dec.input, kCodes.data() + 2) << "four 16-bit samples take two code bytes";
    EXPECT_EQ(dec.predictor, -22);
    EXPECT_EQ(dec.stepIndex, 24);
    EXPECT_EQ(dec.sampleCount, 4u);
}

TEST(Adpcm, EightBitOutputTakesOneCodePerByte) {
    // The same codes twice: 8 output bytes are 8 samples from 4 code bytes.
    const Bytes codes = {0x70, 0xF7, 0x70, 0xF7, 0x55};
    Bytes pcm(8, 0);
    AdpcmState s = FreshAdpcmState(8);
    s.input = codes.data();
    s.output = pcm.data();
    AdpcmDecode(&s, 8);
    EXPECT_EQ(s.input, codes.data() + 4);
    // Predictors 0, 11, 41, -22 give (p >> 8) ^ 0x80: 0x80, 0x80, 0x80, 0x7F.
    EXPECT_EQ(Bytes(pcm.begin(), pcm.begin() + 4), (Bytes{0x80, 0x80, 0x80, 0x7F}));
}

TEST(Adpcm, PredictorAndStepIndexStayInRange) {
    struct Case {
        u8 code;
        i32 limit;
    };
    for (const Case c : {Case{0x77, 32767}, Case{0xFF, -32768}}) {
        const Bytes codes(100, c.code);
        Bytes pcm(400);
        AdpcmState s = FreshAdpcmState(16);
        s.input = codes.data();
        s.output = pcm.data();
        AdpcmDecode(&s, 400);
        EXPECT_EQ(s.predictor, c.limit);
        EXPECT_EQ(s.stepIndex, 88);
        EXPECT_EQ(s.step, 32767);
        const i16 last = static_cast<i16>(pcm[398] | (pcm[399] << 8));
        EXPECT_EQ(last, c.limit);
    }
    // Codes that only shrink the step keep the index at 0.
    const Bytes quiet(10, 0x00);
    Bytes pcm(40);
    AdpcmState s = FreshAdpcmState(16);
    s.input = quiet.data();
    s.output = pcm.data();
    AdpcmDecode(&s, 40);
    EXPECT_EQ(s.stepIndex, 0);
    EXPECT_EQ(s.step, 7);
}

Bytes Tone(u32 samples, u16 bits) {
    std::vector<i32> v;
    for (u32 i = 0; i < samples; ++i)
        v.push_back(static_cast<i32>(12000 * std::sin(i * 0.07) + 9000 * std::sin(i * 0.31)));
    return wave::Pcm(v, bits);
}

TEST(Adpcm, AgreesWithTheWritersCoderForBothWidths) {
    for (u16 bits : {u16{16}, u16{8}}) {
        SCOPED_TRACE(bits);
        const Bytes pcm = Tone(501, bits);  // an odd count: the last nibble is held
        const Bytes expected = wave::EncodeAdpcm(pcm, bits);
        ASSERT_EQ(expected.size(), 250u) << "the odd sample's code is not written";
        Bytes codes(expected.size() + 4, 0);
        AdpcmState enc = FreshAdpcmState(bits);
        enc.input = pcm.data();
        enc.output = codes.data();
        const u32 written = AdpcmEncode(&enc, static_cast<u32>(pcm.size()));
        ASSERT_EQ(written, 250u);
        EXPECT_TRUE(std::equal(codes.begin(), codes.begin() + 250, expected.begin()));
        EXPECT_EQ(codes[250], 0) << "the odd sample's code waits for its partner";

        // The game's decoder reads the odd sample's code from the byte past
        // the stream, which its images hold as 0.
        Bytes padded = expected;
        padded.push_back(0);
        Bytes out(pcm.size());
        AdpcmState dec = FreshAdpcmState(bits);
        dec.input = padded.data();
        dec.output = out.data();
        AdpcmDecode(&dec, static_cast<u32>(out.size()));
        EXPECT_EQ(out, wave::DecodeAdpcm(expected, static_cast<u32>(pcm.size()), bits));
    }
}

TEST(Adpcm, DecodingSplitAcrossCallsEqualsOneCall) {
    const Bytes pcm = Tone(400, 16);
    const Bytes codes = wave::EncodeAdpcm(pcm, 16);
    Bytes whole(pcm.size()), split(pcm.size());
    AdpcmState one = FreshAdpcmState(16);
    one.input = codes.data();
    one.output = whole.data();
    AdpcmDecode(&one, 800);
    // Splits on an odd sample (6 bytes: 3 samples) and in the middle of a pair.
    for (u32 first : {6u, 2u, 798u}) {
        SCOPED_TRACE(first);
        std::fill(split.begin(), split.end(), 0);
        AdpcmState two = FreshAdpcmState(16);
        two.input = codes.data();
        two.output = split.data();
        AdpcmDecode(&two, first);
        AdpcmDecode(&two, 800 - first);
        EXPECT_EQ(split, whole);
        EXPECT_EQ(two.input, one.input);
    }
}

// ---- the reader -------------------------------------------------------------------------------

class WaveReaderTest : public ::testing::Test {
protected:
    // Reads a file of these bytes; the image's first `bytes` bytes, or
    // nothing when refused.
    std::optional<Bytes> Read(const Bytes& file, bool headerOnly, std::size_t bytes) {
        dir.MakeFile("sound.bin", file);
        u8* image = GSWave::ReadWave("sound.bin", headerOnly);
        if (image == nullptr) return std::nullopt;
        Bytes out(image, image + bytes);
        MemFree(image);
        return out;
    }
    TempDir dir{true};
};

TEST_F(WaveReaderTest, ReadsRiffFilesWhole) {
    const wave::Format format{2, 11025, 8};
    const Bytes pcm = {1, 2, 3, 4, 5, 6};
    const Bytes file = wave::BuildWav(format, pcm);
    EXPECT_EQ(Read(file, false, file.size()), file);
    EXPECT_EQ(Read(file, true, 44), Bytes(file.begin(), file.begin() + 44));
    // Bytes after the data (another chunk) are read along and do no harm.
    Bytes longer = file;
    longer.insert(longer.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0});
    EXPECT_EQ(Read(longer, false, longer.size()), longer);
}

TEST_F(WaveReaderTest, DecodesGswFilesUnlessOnlyTheHeaderIsAsked) {
    const wave::Format format{1, 22050, 16};
    const Bytes pcm = Tone(301, 16);
    const Bytes file = wave::BuildGsw(format, pcm);
    const Bytes header(file.begin(), file.begin() + 44);
    // Undecoded: exactly the header.
    EXPECT_EQ(Read(file, true, 44), header);
    const std::optional<Bytes> image = Read(file, false, 44 + pcm.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(Bytes(image->begin(), image->begin() + 44), header) << "the header stays, magic included";
    const Bytes codes(file.begin() + 44, file.end());
    EXPECT_EQ(Bytes(image->begin() + 44, image->end()), wave::DecodeAdpcm(codes, 602, 16));
}

// A "GSW1" file as the format lays it out: the header describing the PCM,
// then data size / (bits / 4) code bytes, and whatever bytes follow.
Bytes GswFile(u16 bits, u32 dataSize, const Bytes& codes) {
    Bytes out;
    const auto put = [&out](u32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
    };
    const auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("GSW1");
    put(36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(22050 * bits / 8, 4);
    put(bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(dataSize, 4);
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

TEST_F(WaveReaderTest, AnOddLastSampleDecodesWithOrWithoutItsCodeByte) {
    // The hand-worked codes 0, 7, 7: three samples, one whole code byte. The
    // third code lies in a byte the file may leave out; a missing one
    // decodes as code 0 (diff 16 >> 3 = 2 on predictor 11).
    struct Case {
        const char* what;
        u16 bits;
        u32 dataSize;
        Bytes codes;
        Bytes pcm;
    };
    const Case cases[] = {
        {"16-bit, the byte left out", 16, 6, {0x70}, {0x00, 0x00, 0x0B, 0x00, 0x0D, 0x00}},
        {"16-bit, the byte carried", 16, 6, {0x70, 0x07}, {0x00, 0x00, 0x0B, 0x00, 0x29, 0x00}},
        {"8-bit, the byte left out", 8, 3, {0x70}, {0x80, 0x80, 0x80}},
        {"16-bit, one sample and no code byte", 16, 2, {}, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Bytes> image = Read(GswFile(c.bits, c.dataSize, c.codes), false, 44 + c.pcm.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(Bytes(image->begin() + 44, image->end()), c.pcm);
    }
    EXPECT_FALSE(Read(GswFile(16, 8, {0x70}), false, 44)) << "a whole code byte missing";

    // The library's own coder writes an odd count's codes without the last
    // half byte; its file loads and decodes as if a 0 followed.
    for (u16 bits : {u16{16}, u16{8}}) {
        SCOPED_TRACE(bits);
        const Bytes pcm = Tone(501, bits);
        Bytes codes(pcm.size());
        AdpcmState enc = FreshAdpcmState(bits);
        enc.input = pcm.data();
        enc.output = codes.data();
        codes.resize(AdpcmEncode(&enc, static_cast<u32>(pcm.size())));
        ASSERT_EQ(codes.size(), 250u);
        const u32 size = static_cast<u32>(pcm.size());
        EXPECT_EQ(codes, wave::EncodeAdpcm(pcm, bits)) << "the sample-data writer leaves it out too";
        const std::optional<Bytes> image = Read(GswFile(bits, size, codes), false, 44 + size);
        ASSERT_TRUE(image);
        Bytes padded = codes;
        padded.push_back(0);
        EXPECT_EQ(Bytes(image->begin() + 44, image->end()), wave::DecodeAdpcm(padded, size, bits));
        EXPECT_EQ(wave::DecodeAdpcm(codes, size, bits), wave::DecodeAdpcm(padded, size, bits));
    }
}

TEST_F(WaveReaderTest, ReadsMembersOfVolumes) {
    const Bytes file = wave::BuildWav({1, 22050, 16}, Tone(50, 16));
    std::string error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Sounds.gsv"), {{"sx_3001.wav", file}}, &error)) << error;
    u8* image = GSWave::ReadWave("Sounds.gsv|sx_3001.wav", false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(image, image + file.size()), file);
    MemFree(image);
    EXPECT_EQ(GSWave::ReadWave("missing.wav", false), nullptr);
}

TEST_F(WaveReaderTest, RefusesHeadersOutsideTheirBounds) {
    // Each case breaks one bound of a good file; the good files pass.
    const Bytes riff = wave::BuildWav({1, 22050, 16}, Tone(10, 16));  // 20 data bytes
    const Bytes gsw = wave::BuildGsw({1, 22050, 16}, Tone(10, 16));    // 20 PCM bytes from 5 code bytes
    auto set16 = [](Bytes b, std::size_t at, u16 v) {
        b[at] = static_cast<u8>(v);
        b[at + 1] = static_cast<u8>(v >> 8);
        return b;
    };
    auto set32 = [](Bytes b, std::size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
        return b;
    };
    auto tag = [](Bytes b, std::size_t at, const char* t) {
        std::memcpy(b.data() + at, t, 4);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
    };
    const Case cases[] = {
        {"good RIFF", riff, true},
        {"good GSW1", gsw, true},
        {"43 bytes", Bytes(riff.begin(), riff.begin() + 43), false},
        {"other magic", tag(riff, 0, "RIFX"), false},
        {"no WAVE", tag(riff, 8, "WAVX"), false},
        {"no fmt", tag(riff, 12, "fmtx"), false},
        {"no data", tag(riff, 36, "dat "), false},
        {"RIFF data one byte past the file", set32(riff, 40, 21), false},
        {"RIFF data exactly the file", set32(riff, 40, 20), true},
        {"GSW1 data needing a sixth code byte", set32(gsw, 40, 24), false},
        {"GSW1 data of an odd sample past the five code bytes", set32(gsw, 40, 22), true},
        {"GSW1 data of the five code bytes", set32(gsw, 40, 18), true},
        {"GSW1 data far past the file", set32(gsw, 40, 0xFFFFFFF0u), false},
        {"0 bits", set16(gsw, 34, 0), false},
        {"2 bits (divided by zero)", set16(gsw, 34, 2), false},
        {"4 bits", set16(gsw, 34, 4), false},
        {"12 bits", set16(riff, 34, 12), false},
        {"24 bits (overran the decode buffer)", set16(gsw, 34, 24), false},
        {"32 bits", set16(riff, 34, 32), false},
        {"0 channels", set16(riff, 22, 0), false},
        {"3 channels", set16(gsw, 22, 3), false},
        {"2 channels", set16(riff, 22, 2), true},
        {"rate 0", set32(gsw, 24, 0), false},
        {"rate 1", set32(riff, 24, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.file, false, 44).has_value(), c.accepted);
        EXPECT_EQ(Read(c.file, true, 44).has_value(), c.accepted) << "header only";
    }
}

}  // namespace
