// Fuzz target: the movie reader path. The input is opened as an AVI file's
// video and audio streams; every frame is read into a slot of the stream's
// suggested size and decoded to 8 and 24 bits when a decompressor takes the
// format, and the sound is converted to 16-bit PCM.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vfw/vfw.h"

namespace {

using namespace win;

// The colour table directly after the header gives the layout of a BITMAPINFO with room for 256
// palette entries, which the casts in Video rely on.
struct Format {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Opens its own stream and releases it at the end; input without a video stream returns at once.
void Video(const std::uint8_t* data, std::size_t size) {
    PAVISTREAM stream = nullptr;
    if (layer::AviStreamOpenFromMemory(&stream, data, size, streamtypeVIDEO) != AVIERR_OK) return;
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream, &info, sizeof info);
    Format in{};
    LONG formatSize = sizeof in;
    AVIStreamReadFormat(stream, 0, &in, &formatSize);
    // The suggested size comes from the input, so the slot is capped at 1 MiB.
    const std::size_t slot = info.dwSuggestedBufferSize < (1u << 20) ? info.dwSuggestedBufferSize : (1u << 20);
    std::vector<std::uint8_t> frame(slot);
    for (WORD bits : {8, 24}) {
        // Starting from the input format carries width and height over; only compression and depth
        // change.
        Format out = in;
        out.header.biCompression = BI_RGB;
        out.header.biBitCount = bits;
        HIC ic = ICLocate(ICTYPE_VIDEO, info.fccHandler, &in.header, &out.header, ICMODE_FASTDECOMPRESS);
        if (ic == nullptr) continue;
        const long height = in.header.biHeight < 0 ? -static_cast<long>(in.header.biHeight) : in.header.biHeight;
        // Rows round up to whole 32-bit units: a width of 10 takes 12 bytes at 8 bits and 32 at
        // 24. The height's sign gives row order, so its magnitude is used.
        std::vector<std::uint8_t> picture(((in.header.biWidth * bits + 31) / 32) * 4 * height);
        if (bits == 8) {
            Format palette = out;
            ICDecompressGetPalette(ic, reinterpret_cast<BITMAPINFO*>(&in), reinterpret_cast<BITMAPINFO*>(&palette));
        }
        if (ICDecompressBegin(ic, reinterpret_cast<BITMAPINFO*>(&in), reinterpret_cast<BITMAPINFO*>(&out)) ==
            ICERR_OK) {
            // At most 64 frames are tried at each depth, and a failed read skips only that frame.
            for (LONG n = 0; n < AVIStreamLength(stream) && n < 64; ++n) {
                LONG bytes = 0;
                if (AVIStreamRead(stream, n, 1, frame.data(), static_cast<LONG>(frame.size()), &bytes, nullptr) !=
                    AVIERR_OK)
                    continue;
                // The slot keeps its full size between reads, so the header carries the length of
                // this frame's compressed data.
                in.header.biSizeImage = static_cast<DWORD>(bytes);
                ICDecompress(ic, 0, &in.header, frame.data(), &out.header, picture.data());
            }
            ICDecompressEnd(ic);
        }
        ICClose(ic);
    }
    AVIStreamRelease(stream);
}

void Audio(const std::uint8_t* data, std::size_t size) {
    PAVISTREAM stream = nullptr;
    if (layer::AviStreamOpenFromMemory(&stream, data, size, streamtypeAUDIO) != AVIERR_OK) return;
    // The buffer starts zeroed, so fields the format read leaves unfilled are zero when viewed as
    // a WAVEFORMATEX.
    std::vector<std::uint8_t> format(1024 + sizeof(WAVEFORMATEX));
    LONG formatSize = 1024;
    AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    const auto* source = reinterpret_cast<const WAVEFORMATEX*>(format.data());
    WAVEFORMATEX target{WAVE_FORMAT_PCM, source->nChannels, source->nSamplesPerSec, 0, 0, 16, 0};
    // Both derived fields follow from 16-bit samples: stereo at 22050 Hz gives 4 bytes a block and
    // 88200 a second.
    target.nBlockAlign = static_cast<WORD>(2 * target.nChannels);
    target.nAvgBytesPerSec = target.nBlockAlign * target.nSamplesPerSec;
    HACMSTREAM conversion = nullptr;
    if (acmStreamOpen(&conversion, nullptr, source, &target, nullptr, 0, 0, 0) == MMSYSERR_NOERROR) {
        std::vector<std::uint8_t> in(22016);
        LONG bytes = 0, samples = 0;
        if (AVIStreamRead(stream, 0, 1 << 20, in.data(), static_cast<LONG>(in.size()), &bytes, &samples) ==
            AVIERR_OK) {
            DWORD room = 0;
            acmStreamSize(conversion, static_cast<DWORD>(bytes), &room, ACM_STREAMSIZEF_SOURCE);
            std::vector<std::uint8_t> out(room);
            ACMSTREAMHEADER h{};
            h.cbStruct = sizeof h;
            h.pbSrc = in.data();
            h.cbSrcLength = static_cast<DWORD>(bytes);
            h.pbDst = out.data();
            h.cbDstLength = room;
            acmStreamPrepareHeader(conversion, &h, 0);
            acmStreamConvert(conversion, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
            // A converter reporting more output than the room it was given stops the run here,
            // even if nothing else crashed.
            if (h.cbDstLengthUsed > room) __builtin_trap();
            acmStreamUnprepareHeader(conversion, &h, 0);
        }
        acmStreamClose(conversion, 0);
    }
    AVIStreamRelease(stream);
}

}  // namespace

// Both paths get the same bytes, and a failed open in one does not keep the other from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Video(data, size);
    Audio(data, size);
    return 0;
}
