// ICM: video decompressors located by fourcc, carried out by libavcodec's
// Cinepak, Microsoft Video 1 and RLE8 decoders. Decoded pictures are turned
// into 8-bit (palette indices, or the colour cube for true-colour codecs),
// 16-bit RGB555 or 24-bit DIB rows, bottom-up or top-down as the output
// format's height says.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "platform/vfw/vfw.h"

namespace win {

namespace {

// Sizes a movie frame may have.
constexpr LONG kMaxDimension = 4096;
// The colour cube of an 8-bit output from a true-colour codec: 6 levels a
// channel at palette entries 20..235, clear of the system's static colours.
constexpr int kCubeFirst = 20;

// Common form between decoded pixels and output rows, 8 bits a channel whatever the source depth.
struct Rgb {
    u8 r, g, b;
};

}  // namespace

// ICLocate creates it with only the codec set. BeginDecoder adds the three libavcodec objects and
// sets begun, FreeDecoder takes them away again, and ICClose deletes the handle. The objects may
// come and go several times during one handle's life.
struct IcHandle {
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool palettised = false;  // the codec gives palette indices (8-bit input)
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool begun = false;
    u32 palette[256] = {};  // the input's colour table, as libavcodec takes it
    // Copy of the current frame's data with zeroed bytes after it, since libavcodec's readers may
    // run past the end of a packet. It is kept between frames to reuse its memory.
    std::vector<u8> padded;
};

namespace {

// Each handle from ICLocate until its ICClose.
std::set<IcHandle*> gLive;

// Looks the pointer up by value without following it, so a closed or unknown handle, or null,
// gives null instead of a read through it.
IcHandle* Checked(HIC ic) { return gLive.count(ic) != 0 ? ic : nullptr; }

// Works byte by byte, so 'cvid' becomes 'CVID'. The mask keeps each value in 0..255, the range
// toupper accepts.
u32 UpperFourcc(u32 f) {
    u32 r = 0;
    for (int i = 0; i < 4; ++i)
        r |= static_cast<u32>(std::toupper(static_cast<int>((f >> (8 * i)) & 0xFF))) << (8 * i);
    return r;
}

AVCodecID CodecFor(DWORD handler) {
    // This is a plain number, not four characters, so it is compared before the fourcc switch.
    // BI_RGB has no case and ends in AV_CODEC_ID_NONE.
    if (handler == BI_RLE8) return AV_CODEC_ID_MSRLE;
    switch (UpperFourcc(handler)) {
    case mmioFOURCC('C', 'V', 'I', 'D'): return AV_CODEC_ID_CINEPAK;
    case mmioFOURCC('C', 'R', 'A', 'M'):
    case mmioFOURCC('M', 'S', 'V', 'C'):
    case mmioFOURCC('W', 'H', 'A', 'M'): return AV_CODEC_ID_MSVIDEO1;
    case mmioFOURCC('M', 'R', 'L', 'E'):
    case mmioFOURCC('R', 'L', 'E', '8'): return AV_CODEC_ID_MSRLE;
    default: return AV_CODEC_ID_NONE;
    }
}

// The height is bounded on both sides, so it can be negated later without overflow. Null is
// refused here, which lets callers pass an unchecked pointer.
bool InputUsable(const BITMAPINFOHEADER* in) {
    return in != nullptr && in->biWidth > 0 && in->biWidth <= kMaxDimension && in->biHeight != 0 &&
           in->biHeight >= -kMaxDimension && in->biHeight <= kMaxDimension &&
           (in->biBitCount == 8 || in->biBitCount == 16 || in->biBitCount == 24 || in->biBitCount == 32);
}

// A null output means none was named and is accepted; callers that need one test for it
// themselves. Heights are compared without their sign, because the sign only selects the row
// order. in must not be null once out is given.
bool OutputUsable(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (out == nullptr) return true;
    const LONG inHeight = in->biHeight < 0 ? -in->biHeight : in->biHeight;
    const LONG outHeight = out->biHeight < 0 ? -out->biHeight : out->biHeight;
    return out->biCompression == BI_RGB && (out->biBitCount == 8 || out->biBitCount == 16 || out->biBitCount == 24) &&
           out->biWidth == in->biWidth && outHeight == inHeight;
}

// DIB rows are rounded up to 4 bytes. Width 5 at 24 bits gives (120 + 31) / 32 = 4 words, so 16
// bytes for 15 bytes of pixels.
u32 DibStride(const BITMAPINFOHEADER* h) {
    return ((static_cast<u32>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
}

// The libavcodec free functions accept null and set the pointer to null, so this works on a
// half-built handle and can be repeated.
void FreeDecoder(IcHandle* h) {
    avcodec_free_context(&h->context);
    av_frame_free(&h->frame);
    av_packet_free(&h->packet);
    h->begun = false;
}

// Starts a decoder for both Begin calls. The formats are checked before the old decoder is freed,
// so a refused format leaves a running one as it was; any later failure leaves the handle without
// a decoder.
LRESULT BeginDecoder(IcHandle* h, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (!InputUsable(in) || !OutputUsable(in, out) || out == nullptr) return ICERR_BADFORMAT;
    FreeDecoder(h);
    const AVCodec* codec = avcodec_find_decoder(h->codec);
    if (codec == nullptr) return ICERR_UNSUPPORTED;
    h->context = avcodec_alloc_context3(codec);
    h->frame = av_frame_alloc();
    h->packet = av_packet_alloc();
    if (h->context == nullptr || h->frame == nullptr || h->packet == nullptr) {
        FreeDecoder(h);
        return ICERR_MEMORY;
    }
    // These must be set before avcodec_open2. The Microsoft Video 1 decoder, for one, chooses
    // between palette and RGB555 pictures by the bits per sample. The height is given without its
    // sign.
    h->context->width = in->biWidth;
    h->context->height = in->biHeight < 0 ? -in->biHeight : in->biHeight;
    h->context->bits_per_coded_sample = in->biBitCount;
    h->context->codec_tag = in->biCompression;
    if (avcodec_open2(h->context, codec, nullptr) < 0) {
        FreeDecoder(h);
        return ICERR_INTERNAL;
    }
    // The colour table follows the header; the caller's record has room for
    // 256 entries whatever biClrUsed says.
    h->palettised = in->biBitCount <= 8;
    if (h->palettised) {
        const auto* colours = reinterpret_cast<const RGBQUAD*>(in + 1);
        // Packs each entry as alpha, red, green, blue from the top byte down: red 255, green 128,
        // blue 0 becomes 0xFFFF8000. The table is copied now, so later changes to the caller's
        // record have no effect until the next begin.
        for (int i = 0; i < 256; ++i)
            h->palette[i] = 0xFF000000u | static_cast<u32>(colours[i].rgbRed) << 16 |
                            static_cast<u32>(colours[i].rgbGreen) << 8 | colours[i].rgbBlue;
    }
    h->begun = true;
    return ICERR_OK;
}

// Rounds each channel to the nearest of 6 levels. 25 gives level 0, 26 gives level 1 and 128 gives
// level 3, so (255, 128, 0) becomes 20 + 180 + 18 + 0 = 218. White lands on 235, the last cube
// entry.
u8 CubeIndex(Rgb c) {
    const int r = (c.r * 5 + 127) / 255, g = (c.g * 5 + 127) / 255, b = (c.b * 5 + 127) / 255;
    return static_cast<u8>(kCubeFirst + 36 * r + 6 * g + b);
}

// The colour of pixel x of a decoded row; false for a pixel format we do not convert.
bool PixelColour(const AVFrame* f, const u8* row, int x, Rgb* out) {
    switch (f->format) {
    case AV_PIX_FMT_PAL8: {
        // For PAL8 frames data[1] holds the colour table as 32-bit words with alpha on top.
        const u32 c = reinterpret_cast<const u32*>(f->data[1])[row[x]];
        *out = {static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c)};
        return true;
    }
    case AV_PIX_FMT_RGB555LE:
    case AV_PIX_FMT_RGB565LE: {
        // Put together from bytes because the format is little-endian on any host. The channels
        // are shifted up without filling the low bits, so 31 becomes 248; shifting down again for
        // 16-bit output restores the same value.
        const u16 v = static_cast<u16>(row[2 * x] | row[2 * x + 1] << 8);
        if (f->format == AV_PIX_FMT_RGB555LE)
            *out = {static_cast<u8>((v >> 10 & 31) << 3), static_cast<u8>((v >> 5 & 31) << 3),
                    static_cast<u8>((v & 31) << 3)};
        else
            *out = {static_cast<u8>((v >> 11 & 31) << 3), static_cast<u8>((v >> 5 & 63) << 2),
                    static_cast<u8>((v & 31) << 3)};
        return true;
    }
    case AV_PIX_FMT_RGB24: *out = {row[3 * x], row[3 * x + 1], row[3 * x + 2]}; return true;
    case AV_PIX_FMT_BGR24: *out = {row[3 * x + 2], row[3 * x + 1], row[3 * x]}; return true;
    default: return false;
    }
}

// Writes the decoded picture into the output DIB.
LRESULT Convert(const AVFrame* f, const BITMAPINFOHEADER* out, u8* bits) {
    // Limited to the smaller of the two sizes, because the decoder may settle on dimensions other
    // than those of the output header.
    const int width = std::min<int>(f->width, out->biWidth);
    const int height = std::min<int>(f->height, out->biHeight < 0 ? -out->biHeight : out->biHeight);
    const int outHeight = out->biHeight < 0 ? -out->biHeight : out->biHeight;
    const bool topDown = out->biHeight < 0;
    const u32 stride = DibStride(out);
    for (int y = 0; y < height; ++y) {
        const u8* src = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
        // A bottom-up DIB stores the last row first: with a height of 120, picture row 0 goes to
        // output row 119. The full output height is used here, not the limited one.
        u8* dst = bits + static_cast<std::size_t>(topDown ? y : outHeight - 1 - y) * stride;
        // Indices pass through unchanged, so the picture shows correctly only with the input's own
        // colour table, the one ICDecompressGetPalette hands out.
        if (out->biBitCount == 8 && f->format == AV_PIX_FMT_PAL8) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            Rgb c{};
            // The format is the same for the whole frame, so an unknown one fails at the first
            // pixel, before anything is written.
            if (!PixelColour(f, src, x, &c)) return ICERR_BADFORMAT;
            if (out->biBitCount == 8) {
                dst[x] = CubeIndex(c);
            } else if (out->biBitCount == 16) {
                // Red goes to bits 10 to 14, green to 5 to 9, blue to 0 to 4. (255, 128, 0) gives
                // 31 << 10 | 16 << 5 = 0x7E00, stored low byte first.
                const u16 v = static_cast<u16>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
                dst[2 * x] = static_cast<u8>(v);
                dst[2 * x + 1] = static_cast<u8>(v >> 8);
            } else {
                dst[3 * x] = c.b;
                dst[3 * x + 1] = c.g;
                dst[3 * x + 2] = c.r;
            }
        }
    }
    return ICERR_OK;
}

}  // namespace

// Chooses a codec and registers a handle, but opens no decoder; that waits for a Begin call. The
// stream's handler is tried before the format's compression. The caller owns the handle and gives
// it back with ICClose.
HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD) {
    if (fccType != ICTYPE_VIDEO || !InputUsable(in)) return nullptr;
    AVCodecID codec = CodecFor(fccHandler);
    // Many files leave the stream's handler empty or name a generic one: the
    // format's own compression decides then.
    if (codec == AV_CODEC_ID_NONE) codec = CodecFor(in->biCompression);
    // libavcodec can be built without some decoders, so knowing the codec's id is not enough.
    if (codec == AV_CODEC_ID_NONE || avcodec_find_decoder(codec) == nullptr) return nullptr;
    if (!OutputUsable(in, out)) return nullptr;
    auto* h = new IcHandle;
    h->codec = codec;
    gLive.insert(h);
    return h;
}

// Checks the formats only and leaves the handle untouched, so it can be asked before or during
// decompression.
LRESULT ICDecompressQuery(HIC ic, const BITMAPINFO* in, const BITMAPINFO* out) {
    if (Checked(ic) == nullptr) return ICERR_BADHANDLE;
    if (in == nullptr || !InputUsable(&in->bmiHeader)) return ICERR_BADFORMAT;
    if (out != nullptr && !OutputUsable(&in->bmiHeader, &out->bmiHeader)) return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT ICDecompressGetPalette(HIC ic, const BITMAPINFO* in, BITMAPINFO* out) {
    if (Checked(ic) == nullptr) return ICERR_BADHANDLE;
    if (in == nullptr || out == nullptr || !InputUsable(&in->bmiHeader) || out->bmiHeader.biBitCount != 8)
        return ICERR_BADFORMAT;
    RGBQUAD* colours = out->bmiColors;
    if (in->bmiHeader.biBitCount <= 8) {
        // Copies all 256 entries whatever biClrUsed says, so both records need room for the full
        // table.
        std::memcpy(colours, in->bmiColors, 256 * sizeof(RGBQUAD));
    } else {
        // Entries 0 to 19 and 236 to 255 stay black, as the cube does not reach them.
        std::memset(colours, 0, 256 * sizeof(RGBQUAD));
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) {
                    // Must use the same index formula as CubeIndex, or pixels would show wrong
                    // colours. Level steps of 51 make level 5 exactly 255; index 218 is r 5, g 3,
                    // b 0, the colour (255, 153, 0).
                    RGBQUAD& q = colours[kCubeFirst + 36 * r + 6 * g + b];
                    q.rgbRed = static_cast<u8>(51 * r);
                    q.rgbGreen = static_cast<u8>(51 * g);
                    q.rgbBlue = static_cast<u8>(51 * b);
                }
    }
    out->bmiHeader.biClrUsed = 256;
    return ICERR_OK;
}

LRESULT ICDecompressBegin(HIC ic, const BITMAPINFO* in, const BITMAPINFO* out) {
    IcHandle* h = Checked(ic);
    if (h == nullptr) return ICERR_BADHANDLE;
    if (in == nullptr || out == nullptr) return ICERR_BADFORMAT;
    return BeginDecoder(h, &in->bmiHeader, &out->bmiHeader);
}

// The flags, buffers and rectangles are ignored: the whole picture is decompressed, without
// cropping or scaling.
LRESULT ICDecompressExBegin(HIC ic, DWORD, const BITMAPINFOHEADER* in, LPVOID, int, int, int, int,
                            const BITMAPINFOHEADER* out, LPVOID, int, int, int, int) {
    IcHandle* h = Checked(ic);
    if (h == nullptr) return ICERR_BADHANDLE;
    return BeginDecoder(h, in, out);
}

// Feeds one compressed frame to the decoder and converts the picture that comes out. The decoder
// keeps the previous picture, and frames that are not key frames change only parts of it, so
// frames must be passed in order. Error codes are negative and come back here as large unsigned
// values.
DWORD ICDecompress(HIC ic, DWORD flags, const BITMAPINFOHEADER* in, LPVOID data, const BITMAPINFOHEADER* out,
                   LPVOID bits) {
    IcHandle* h = Checked(ic);
    if (h == nullptr) return static_cast<DWORD>(ICERR_BADHANDLE);
    if (!h->begun) return static_cast<DWORD>(ICERR_UNSUPPORTED);
    if (in == nullptr || out == nullptr || bits == nullptr || !OutputUsable(in, out))
        return static_cast<DWORD>(ICERR_BADFORMAT);
    const u32 size = in->biSizeImage;
    if (size == 0) return static_cast<DWORD>(ICERR_OK);  // a repeated picture
    // The limit of 2^28 bytes also keeps the padded length and the conversion to int below from
    // overflowing.
    if (data == nullptr || size > (1u << 28)) return static_cast<DWORD>(ICERR_BADSIZE);
    h->padded.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(h->padded.data(), data, size);
    // Also resets the flags, so a key mark from the previous frame does not carry over.
    av_packet_unref(h->packet);
    // The packet only borrows this buffer and does not own it, so the pointer is taken out again
    // once the packet has been sent.
    h->packet->data = h->padded.data();
    h->packet->size = static_cast<int>(size);
    if (!(flags & ICDECOMPRESS_NOTKEYFRAME)) h->packet->flags |= AV_PKT_FLAG_KEY;
    if (h->palettised) {
        // The colour table travels with every packet, since it comes from the container's format
        // and not from the frame data.
        u8* side = av_packet_new_side_data(h->packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
        if (side != nullptr) std::memcpy(side, h->palette, AVPALETTE_SIZE);
    }
    const int sent = avcodec_send_packet(h->context, h->packet);
    av_packet_free_side_data(h->packet);
    h->packet->data = nullptr;
    h->packet->size = 0;
    if (sent < 0) return static_cast<DWORD>(ICERR_BADFORMAT);
    const int received = avcodec_receive_frame(h->context, h->frame);
    // The decoder took the data but has no picture yet; this counts as success and bits keep their
    // old contents.
    if (received == AVERROR(EAGAIN)) return static_cast<DWORD>(ICERR_OK);
    if (received < 0) return static_cast<DWORD>(ICERR_BADFORMAT);
    const LRESULT converted = Convert(h->frame, out, static_cast<u8*>(bits));
    av_frame_unref(h->frame);
    return static_cast<DWORD>(converted);
}

LRESULT ICDecompressEx(HIC ic, DWORD flags, const BITMAPINFOHEADER* in, LPVOID src, int, int, int, int,
                       const BITMAPINFOHEADER* out, LPVOID dst, int, int, int, int) {
    // Going through a signed 32-bit value restores the sign: 0xFFFFFFFE becomes -2 even where
    // LRESULT is wider than 32 bits.
    return static_cast<LRESULT>(static_cast<i32>(ICDecompress(ic, flags, in, src, out, dst)));
}

// The handle stays registered, so a new Begin may follow. Ending without a Begin is harmless and
// returns ICERR_OK.
LRESULT ICDecompressEnd(HIC ic) {
    IcHandle* h = Checked(ic);
    if (h == nullptr) return ICERR_BADHANDLE;
    FreeDecoder(h);
    return ICERR_OK;
}

LRESULT ICDecompressExEnd(HIC ic) { return ICDecompressEnd(ic); }

// Frees a decoder that was never ended as well. Once the handle is out of gLive, a second close
// returns ICERR_BADHANDLE.
LRESULT ICClose(HIC ic) {
    IcHandle* h = Checked(ic);
    if (h == nullptr) return ICERR_BADHANDLE;
    FreeDecoder(h);
    gLive.erase(h);
    delete h;
    return ICERR_OK;
}

namespace layer {
// Counts handles located and not yet closed, whether or not their decoder was begun.
int LiveDecompressors() { return static_cast<int>(gLive.size()); }
}  // namespace layer

}  // namespace win
