// Video for Windows over FFmpeg: the AVI reader on well-formed and broken
// files, each video codec decoded to 8, 16 and 24 bits in both row orders,
// and sound conversion from PCM and IMA ADPCM.
#include "platform/vfw/vfw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "avi/avi_writer.h"

namespace {

using namespace win;

// Encodes tiny two-colour pictures and square-wave sound into AVI files held in memory, then reads
// them back through the AVIStream, IC and acm calls. Index frames pass through MakeVideo and
// BuildAvi into an Opened stream, and what AVIStreamRead returns goes on to ICDecompress, where
// PixelAt and Near judge the picture, or to acmStreamConvert. The reader tests instead damage a
// well-formed file byte by byte, or read with a buffer that is too small. Counts of live streams
// and decompressors are checked at the end of several tests, so handles must be released before
// those lines.
constexpr i32 kW = 32;
// With a width of 32, rows of 8, 16 and 24 bits take 32, 64 and 96 bytes, all multiples of four,
// so no row is padded and a raw 8-bit frame is exactly 32 * 24 = 768 bytes.
constexpr i32 kH = 24;

// Palette index 1 is red, 2 blue; frames have the top half one, the bottom the other.
const std::vector<avi::Colour> kPalette = [] {
    // All 256 entries exist, so any byte is a valid index in RgbFrame; the ones not set below stay
    // black.
    std::vector<avi::Colour> p(256, avi::Colour{0, 0, 0});
    p[1] = {255, 0, 0};
    p[2] = {0, 0, 255};
    return p;
}();

// Rows run from the top of the picture down: rows 0 to 11 get `top`, rows 12 to 23 get `bottom`.
std::vector<u8> IndexFrame(u8 top, u8 bottom) {
    std::vector<u8> f(kW * kH);
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) f[y * kW + x] = y < kH / 2 ? top : bottom;
    return f;
}

// Expands each index to three bytes in the order red, green, blue, so a frame of 768 indices
// becomes 2304 bytes.
std::vector<u8> RgbFrame(const std::vector<u8>& indices) {
    std::vector<u8> f;
    for (u8 i : indices) f.insert(f.end(), kPalette[i].begin(), kPalette[i].end());
    return f;
}

// Ties a stream's release to a scope, which is what lets the live counts be checked after the
// loops. The result is kept rather than asserted, because the broken-file cases expect the opening
// to fail; the stream is then still null when the destructor runs.
struct Opened {
    PAVISTREAM stream = nullptr;
    HRESULT result = 0;
    Opened(const std::vector<u8>& file, DWORD type) {
        result = layer::AviStreamOpenFromMemory(&stream, file.data(), file.size(), type);
    }
    ~Opened() { AVIStreamRelease(stream); }
};

// A header directly followed by a full colour table has the layout of a BITMAPINFO with 256
// entries, which is why the tests can cast its address to BITMAPINFO*.
struct Format {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

enum class Codec { kRle8, kCinepak, kVideo1 };

// RLE8 stores palette indices and takes the frames as they are; the other two codecs are encoded
// from RGB. The check is an EXPECT because gtest's ASSERT macros need a function returning void,
// so after a failed encoding the caller still gets `v`.
avi::Video MakeVideo(Codec codec, const std::vector<std::vector<u8>>& frames) {
    if (codec == Codec::kRle8) return avi::Rle8Video(kW, kH, frames, kPalette);
    std::vector<std::vector<u8>> rgb;
    for (const auto& f : frames) rgb.push_back(RgbFrame(f));
    avi::Video v;
    EXPECT_TRUE(avi::EncodedVideo(codec == Codec::kCinepak, kW, kH, rgb, &v));
    return v;
}

// The red, green and blue of pixel (x, y) of a decoded picture.
std::array<int, 3> PixelAt(const std::vector<u8>& bits, const BITMAPINFOHEADER& out, const RGBQUAD* colours, int x,
                           int y) {
    // A negative height means the top row is stored first. Otherwise the bottom row comes first
    // and y is mirrored: y = 2 in a picture 24 high is stored row 21.
    const int height = out.biHeight < 0 ? -out.biHeight : out.biHeight;
    const int row = out.biHeight < 0 ? y : height - 1 - y;
    // Rows are rounded up to whole 32-bit units: 32 pixels of 24 bits are 768 bits, and (768 + 31)
    // / 32 = 24 units, or 96 bytes.
    const int stride = ((out.biWidth * out.biBitCount + 31) / 32) * 4;
    const u8* p = &bits[row * stride + x * out.biBitCount / 8];
    if (out.biBitCount == 8) return {colours[*p].rgbRed, colours[*p].rgbGreen, colours[*p].rgbBlue};
    if (out.biBitCount == 16) {
        // Sixteen-bit pixels are little-endian with five bits per colour, red highest. Shifting by
        // 3 brings 31 up to 248, not 255, a gap that Near has to allow for.
        const int v = p[0] | p[1] << 8;
        return {(v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3};
    }
    // Pixels of 24 bits are stored blue first, so the bytes are turned round to match avi::Colour.
    return {p[2], p[1], p[0]};
}

// Each part may be off by up to 40, which covers both the loss in the codecs and the 7 lost by
// five-bit colour, yet is far too little to confuse red with blue.
bool Near(std::array<int, 3> a, avi::Colour b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 40) return false;
    return true;
}

TEST(VfwVideo, EveryCodecDecodesToEachDepthAndRowOrder) {
    // The last frame repeats the second, so the final check also covers a frame in which nothing
    // changes.
    const std::vector<std::vector<u8>> frames = {IndexFrame(1, 2), IndexFrame(2, 1), IndexFrame(2, 1)};
    for (Codec codec : {Codec::kRle8, Codec::kCinepak, Codec::kVideo1}) {
        const std::vector<u8> file = avi::BuildAvi(MakeVideo(codec, frames), nullptr);
        Opened video(file, streamtypeVIDEO);
        ASSERT_EQ(video.result, AVIERR_OK);
        AVISTREAMINFOA info{};
        AVIStreamInfoA(video.stream, &info, sizeof info);
        EXPECT_EQ(info.dwLength, 3u);
        EXPECT_EQ(info.dwRate, 15u);
        Format in{};
        LONG size = sizeof in;
        ASSERT_EQ(AVIStreamReadFormat(video.stream, 0, &in, &size), AVIERR_OK);
        for (WORD bits : {8, 16, 24}) {
            for (LONG sign : {1, -1}) {
                SCOPED_TRACE(testing::Message() << "codec " << static_cast<int>(codec) << " bits " << bits
                                                << " sign " << sign);
                // Starting from the input format carries over the width and the colour table; only
                // compression, depth and row order differ, so no stretching is asked for.
                Format out = in;
                out.header.biCompression = BI_RGB;
                out.header.biBitCount = bits;
                out.header.biHeight = sign * kH;
                HIC ic = ICLocate(ICTYPE_VIDEO, info.fccHandler, &in.header, &out.header, ICMODE_FASTDECOMPRESS);
                ASSERT_NE(ic, nullptr);
                EXPECT_EQ(ICDecompressQuery(ic, reinterpret_cast<BITMAPINFO*>(&in), reinterpret_cast<BITMAPINFO*>(&out)),
                          ICERR_OK);
                // An 8-bit result is only indices, and their colours are the decompressor's to
                // choose, so they are fetched from it. At 16 and 24 bits PixelAt does not look at
                // the table.
                Format palette = out;
                if (bits == 8) {
                    ASSERT_EQ(ICDecompressGetPalette(ic, reinterpret_cast<BITMAPINFO*>(&in),
                                                     reinterpret_cast<BITMAPINFO*>(&palette)),
                              ICERR_OK);
                }
                ASSERT_EQ(ICDecompressBegin(ic, reinterpret_cast<BITMAPINFO*>(&in), reinterpret_cast<BITMAPINFO*>(&out)),
                          ICERR_OK);
                // One picture buffer serves all three frames, because a frame may be coded as
                // changes to the one before and needs that one still in place. For the same reason
                // the frames are decoded in order from 0.
                std::vector<u8> picture(((kW * bits + 31) / 32) * 4 * kH);
                std::vector<u8> data(info.dwSuggestedBufferSize);
                for (LONG n = 0; n < 3; ++n) {
                    LONG bytes = 0;
                    ASSERT_EQ(AVIStreamRead(video.stream, n, 1, data.data(), static_cast<LONG>(data.size()), &bytes,
                                            nullptr),
                              AVIERR_OK);
                    // ICDecompress has no length parameter, so the size of the compressed frame
                    // just read has to travel in the input header.
                    in.header.biSizeImage = static_cast<DWORD>(bytes);
                    ASSERT_EQ(static_cast<i32>(ICDecompress(ic, 0, &in.header, data.data(), &out.header, picture.data())),
                              ICERR_OK);
                }
                // The last frame: blue over red, whatever the row order.
                EXPECT_TRUE(Near(PixelAt(picture, out.header, palette.colours, 5, 2), kPalette[2]));
                // Row 21 is the mirror of row 2, so a picture with its rows in the wrong order
                // would fail both checks.
                EXPECT_TRUE(Near(PixelAt(picture, out.header, palette.colours, 5, kH - 3), kPalette[1]));
                EXPECT_EQ(ICDecompressEnd(ic), ICERR_OK);
                EXPECT_EQ(ICClose(ic), ICERR_OK);
            }
        }
    }
    // By now each pass has closed its decompressor, and each `video` has left its scope at the end
    // of its codec's turn.
    EXPECT_EQ(layer::LiveDecompressors(), 0);
    EXPECT_EQ(layer::LiveAviStreams(), 0);
}

TEST(VfwVideo, UnknownCodecsAndStretchingAreRefused) {
    Format in{};
    in.header = {40, kW, kH, 1, 8, mmioFOURCC('X', 'Y', 'Z', 'W'), 0, 0, 0, 0, 0};
    Format out = in;
    out.header.biCompression = BI_RGB;
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, mmioFOURCC('X', 'Y', 'Z', 'W'), &in.header, &out.header, ICMODE_DECOMPRESS),
              nullptr);
    // From here the codec is a known one, named only by biCompression since the handler is 0; what
    // is refused is the doubled output width.
    in.header.biCompression = mmioFOURCC('c', 'v', 'i', 'd');
    out.header.biWidth = 2 * kW;
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, 0, &in.header, &out.header, ICMODE_DECOMPRESS), nullptr);
    // No output format is given this time, so the refusal can only be about the input header and
    // its width.
    in.header.biWidth = 100000;
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, 0, &in.header, nullptr, ICMODE_DECOMPRESS), nullptr);
}

// ---- the reader on broken files ----------------------------------------------------------

void PutU32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// Looks at every byte offset and takes the first match, without following the chunk structure. A
// missing id is recorded as a test failure and 0 is returned.
std::size_t Find(const std::vector<u8>& b, const char* id) {
    for (std::size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], id, 4) == 0) return i;
    ADD_FAILURE() << id;
    return 0;
}

TEST(VfwReader, BrokenFilesAreRefusedWithoutReadingPastTheirEnd) {
    const std::vector<u8> good =
        avi::BuildAvi(avi::RawVideo8(kW, kH, {IndexFrame(1, 2), IndexFrame(2, 1)}, kPalette), nullptr);
    struct Case {
        const char* name;
        // The file is taken by value, so each case damages its own copy and `good` stays whole for
        // the next one.
        std::vector<u8> (*make)(std::vector<u8>);
        DWORD type;
        HRESULT expected;
    };
    // The offsets follow the RIFF layout: a list's type comes after its size, so the size is 4
    // bytes before "hdrl", while a plain chunk's size comes after its id, 4 bytes past the start
    // of "strh". The cut at 100 bytes past the start of "00db" leaves 8 bytes of chunk header and
    // 92 of the frame's 768 bytes.
    const Case cases[] = {
        {"empty", [](std::vector<u8>) { return std::vector<u8>{}; }, streamtypeVIDEO, AVIERR_BADFORMAT},
        {"not RIFF", [](std::vector<u8> b) { b[0] = 'X'; return b; }, streamtypeVIDEO, AVIERR_BADFORMAT},
        {"header list longer than the file",
         [](std::vector<u8> b) { PutU32(b, Find(b, "hdrl") - 4, 0x7FFFFFF0u); return b; }, streamtypeVIDEO,
         AVIERR_BADFORMAT},
        {"short stream header",
         [](std::vector<u8> b) { PutU32(b, Find(b, "strh") + 4, 8); return b; }, streamtypeVIDEO, AVIERR_BADFORMAT},
        {"short format",
         [](std::vector<u8> b) {
             // The format chunk renamed away: no format at all.
             b[Find(b, "strf")] = 'x';
             return b;
         },
         streamtypeVIDEO, AVIERR_BADFORMAT},
        {"no audio stream", [](std::vector<u8> b) { return b; }, streamtypeAUDIO, AVIERR_NODATA},
        {"cut in the middle of a frame", [](std::vector<u8> b) { b.resize(Find(b, "00db") + 100); return b; },
         streamtypeVIDEO, AVIERR_BADFORMAT},
        // A RIFF length too short for its own type ends the file before its
        // first chunk begins.
        {"RIFF shorter than its type", [](std::vector<u8> b) { PutU32(b, 4, 2); return b; }, streamtypeVIDEO,
         AVIERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> file = c.make(good);
        Opened opened(file, c.type);
        EXPECT_EQ(opened.result, c.expected);
        EXPECT_EQ(opened.stream, nullptr);
    }
    EXPECT_EQ(layer::LiveAviStreams(), 0);
}

TEST(VfwReader, FramesReadWholeOrNotAtAll) {
    const std::vector<u8> file =
        avi::BuildAvi(avi::RawVideo8(kW, kH, {IndexFrame(1, 2), IndexFrame(2, 1)}, kPalette), nullptr);
    Opened video(file, streamtypeVIDEO);
    ASSERT_EQ(video.result, AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(video.stream), 2);
    std::vector<u8> frame(kW * kH);
    // Starting from -1 shows that the failed read really sets the count to 0.
    LONG bytes = -1;
    // One byte less than the 768 of a frame: the read must fail as a whole rather than hand over a
    // part.
    EXPECT_EQ(AVIStreamRead(video.stream, 1, 1, frame.data(), kW * kH - 1, &bytes, nullptr), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(bytes, 0);
    ASSERT_EQ(AVIStreamRead(video.stream, 1, 1, frame.data(), kW * kH, &bytes, nullptr), AVIERR_OK);
    EXPECT_EQ(bytes, kW * kH);
    EXPECT_EQ(frame[0], 1);  // the bottom row comes first: frame 1's bottom is red
    // Frames count from 0, so in a stream of two, index 2 is the first one past the end.
    EXPECT_EQ(AVIStreamRead(video.stream, 2, 1, frame.data(), kW * kH, &bytes, nullptr), AVIERR_BADPARAM);
    EXPECT_TRUE(AVIStreamIsKeyFrame(video.stream, 0));
}

// ---- sound ----------------------------------------------------------------------------------

TEST(VfwAudio, PcmAndImaAdpcmConvertTo16BitPcm) {
    std::vector<i16> tone(4000);
    // A square wave that changes every 20 samples: 0 to 19 are low, 20 to 39 high, 40 to 59 low
    // again.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 20) % 2 ? 8000 : -8000;
    avi::Audio ima;
    ASSERT_TRUE(avi::ImaAudio(11025, tone, &ima));
    std::vector<u8> pcm8(4000);
    // Eight-bit PCM is unsigned around 0x80, so 0xA0 and 0x60 are 32 above and below the middle,
    // about 8192 and -8192 in 16 bits. That is close to `tone`, so both sources can share the
    // checks below.
    for (std::size_t i = 0; i < pcm8.size(); ++i) pcm8[i] = (i / 20) % 2 ? 0xA0 : 0x60;
    const avi::Video video = avi::RawVideo8(kW, kH, {IndexFrame(1, 2)}, kPalette);
    for (const avi::Audio& a : {ima, avi::Pcm8Audio(11025, pcm8)}) {
        SCOPED_TRACE(a.formatTag);
        const std::vector<u8> file = avi::BuildAvi(video, &a);
        Opened audio(file, streamtypeAUDIO);
        ASSERT_EQ(audio.result, AVIERR_OK);
        // Larger than a WAVEFORMATEX, because a compressed format carries extra bytes after it.
        std::vector<u8> format(64);
        LONG size = 64;
        ASSERT_EQ(AVIStreamReadFormat(audio.stream, 0, format.data(), &size), AVIERR_OK);
        // Mono at 11025 samples a second like the source, so only the sample format changes; 2
        // bytes a sample make 22050 bytes a second.
        WAVEFORMATEX target{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
        HACMSTREAM conversion = nullptr;
        ASSERT_EQ(acmStreamOpen(&conversion, nullptr, reinterpret_cast<WAVEFORMATEX*>(format.data()), &target, nullptr,
                                0, 0, 0),
                  MMSYSERR_NOERROR);
        std::vector<u8> source(a.data.size());
        LONG bytes = 0, samples = 0;
        ASSERT_EQ(AVIStreamRead(audio.stream, 0, AVIStreamLength(audio.stream), source.data(),
                                static_cast<LONG>(source.size()), &bytes, &samples),
                  AVIERR_OK);
        EXPECT_EQ(static_cast<std::size_t>(bytes), a.data.size());
        DWORD room = 0;
        ASSERT_EQ(acmStreamSize(conversion, static_cast<DWORD>(bytes), &room, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
        std::vector<u8> out(room);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = source.data();
        h.cbSrcLength = static_cast<DWORD>(bytes);
        h.pbDst = out.data();
        h.cbDstLength = room;
        // The header is complete but not yet prepared, and converting must be refused until
        // acmStreamPrepareHeader has run on it.
        EXPECT_EQ(acmStreamConvert(conversion, &h, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
        ASSERT_EQ(acmStreamPrepareHeader(conversion, &h, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(acmStreamConvert(conversion, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
        // Of the 8000 bytes that 4000 samples make, up to 64, or 32 samples, may be missing.
        ASSERT_GE(h.cbDstLengthUsed, 2 * 4000u - 64);
        // Sample 30 lies in a high half-period, sample 50 in a low one.
        const auto* s = reinterpret_cast<const i16*>(out.data());
        // Ten samples into its half-period the signal has had time to settle after the jump. The
        // limit of 3000 is well below 8000 because ADPCM only approximates steep steps.
        EXPECT_GT(s[30], 3000);
        EXPECT_LT(s[50], -3000);
        acmStreamUnprepareHeader(conversion, &h, 0);
        EXPECT_EQ(acmStreamClose(conversion, 0), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(layer::LiveAcmStreams(), 0);
    // The target is the same as in the loop, so it is the source's format tag that makes the
    // conversion impossible.
    WAVEFORMATEX odd{0x55, 1, 11025, 11025, 1, 8, 0};
    WAVEFORMATEX target{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    HACMSTREAM none = nullptr;
    EXPECT_EQ(acmStreamOpen(&none, nullptr, &odd, &target, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
}

}  // namespace
