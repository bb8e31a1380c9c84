// RIFF AVI writer: headers, interleaved data chunks and the idx1 index.
#include "avi/avi_writer.h"

#include <algorithm>

#include "platform/vfw/vfw_encode.h"

namespace avi {

namespace {

// A growing byte buffer that writes numbers low byte first. Chunks nest: each Open is paired with
// a Close, inner ones first, because a parent's size must take in its finished children.
struct Out {
    std::vector<u8> b;
    // The cast keeps the low 8 bits, which lets U16 and U32 pass their shifted values without
    // masking.
    void U8(u32 v) { b.push_back(static_cast<u8>(v)); }
    void U16(u32 v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(u32 v) {
        U16(v);
        U16(v >> 16);
    }
    void Bytes(const std::vector<u8>& v) { b.insert(b.end(), v.begin(), v.end()); }
    // Opens a chunk (or a list with its type); Close patches its length.
    std::size_t Open(u32 id, u32 listType = 0) {
        U32(id);
        // The position of the size field is kept as an index, not a pointer, since later writes
        // may reallocate the vector.
        const std::size_t at = b.size();
        U32(0);
        if (listType != 0) U32(listType);
        return at;
    }
    void Close(std::size_t at) {
        // The size leaves out the id and the size field itself but includes a list's type. With at
        // = 4 and five data bytes the buffer holds 13, so 13 - 4 - 4 = 5 is stored.
        const u32 size = static_cast<u32>(b.size() - at - 4);
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<u8>(size >> (8 * i));
        // Chunks start on even offsets. The pad byte is not in this chunk's size, but an enclosing
        // list closed later does count it.
        if (size & 1) U8(0);
    }
};

constexpr u32 kList = Fourcc('L', 'I', 'S', 'T');

// Writes the 56-byte stream header. rate / scale gives units per second: frames for video, blocks
// for audio, where the caller passes bytes per second over the block size.
void StreamHeader(Out& o, u32 type, u32 handler, u32 scale, u32 rate, u32 length, u32 suggested, u32 sampleSize,
                  i32 w, i32 h) {
    const std::size_t at = o.Open(Fourcc('s', 't', 'r', 'h'));
    o.U32(type);
    o.U32(handler);
    o.U32(0);  // flags
    o.U16(0);  // priority
    o.U16(0);  // language
    o.U32(0);  // initial frames
    o.U32(scale);
    o.U32(rate);
    o.U32(0);  // start
    o.U32(length);
    o.U32(suggested);
    o.U32(0xFFFFFFFFu);  // quality
    o.U32(sampleSize);
    // The last four fields are the frame rectangle: left, top, right, bottom. Audio passes zero
    // for width and height.
    o.U16(0);
    o.U16(0);
    o.U16(static_cast<u32>(w));
    o.U16(static_cast<u32>(h));
    o.Close(at);
}

// Bottom-up rows of a top-down picture.
std::vector<u8> FlipRows(const std::vector<u8>& top, i32 w, i32 h) {
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8. The zero fill supplies
    // the padding, and the source rows have none.
    const std::size_t stride = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
    std::vector<u8> out(stride * static_cast<std::size_t>(h), 0);
    for (i32 y = 0; y < h; ++y)
        std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    out.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * stride));
    return out;
}

}  // namespace

std::vector<u8> BuildAvi(const Video& v, const Audio* audio) {
    std::size_t largest = 0;
    for (const auto& f : v.frames) largest = std::max(largest, f.size());
    const u32 length = v.length != 0 ? v.length : static_cast<u32>(v.frames.size());
    const u32 suggested = v.suggestedBufferSize != 0 ? v.suggestedBufferSize : static_cast<u32>(largest);

    Out o;
    const std::size_t riff = o.Open(Fourcc('R', 'I', 'F', 'F'), Fourcc('A', 'V', 'I', ' '));
    const std::size_t hdrl = o.Open(kList, Fourcc('h', 'd', 'r', 'l'));
    const std::size_t avih = o.Open(Fourcc('a', 'v', 'i', 'h'));
    // Microseconds per frame: scale 1 and rate 15 give 66666. The 64-bit product keeps a large
    // scale from overflowing, and a zero rate gives 0 instead of a division by zero.
    o.U32(v.rate != 0 ? static_cast<u32>(1000000ull * v.scale / v.rate) : 0);
    o.U32(0);
    o.U32(0);
    o.U32(0x10);  // has an index
    o.U32(length);
    o.U32(0);
    o.U32(audio != nullptr ? 2 : 1);
    o.U32(suggested);
    o.U32(static_cast<u32>(v.width));
    o.U32(static_cast<u32>(v.height));
    for (int i = 0; i < 4; ++i) o.U32(0);
    o.Close(avih);

    std::size_t strl = o.Open(kList, Fourcc('s', 't', 'r', 'l'));
    StreamHeader(o, Fourcc('v', 'i', 'd', 's'), v.handler, v.scale, v.rate, length, suggested, 0, v.width, v.height);
    std::size_t strf = o.Open(Fourcc('s', 't', 'r', 'f'));
    // The format header's own size, without the palette that follows it.
    o.U32(40);
    o.U32(static_cast<u32>(v.width));
    // A positive height means the rows are stored bottom-up, as FlipRows leaves them.
    o.U32(static_cast<u32>(v.height));
    o.U16(1);
    o.U16(v.bitCount);
    o.U32(v.compression);
    o.U32(static_cast<u32>(largest));
    o.U32(0);
    o.U32(0);
    o.U32(static_cast<u32>(v.palette.size()));
    o.U32(0);
    // Palette entries are stored blue, green, red and a reserved zero, the reverse of Colour.
    for (const Colour& c : v.palette) {
        o.U8(c[2]);
        o.U8(c[1]);
        o.U8(c[0]);
        o.U8(0);
    }
    o.Close(strf);
    o.Close(strl);

    if (audio != nullptr) {
        const Audio& a = *audio;
        // Only whole blocks count towards the stream length; a zero block size gives 0.
        const u32 blocks = a.blockAlign != 0 ? static_cast<u32>(a.data.size() / a.blockAlign) : 0;
        // For compressed sound the first two extra bytes hold the samples per block, low byte
        // first. At rate 11025 with 256-byte blocks of 505 samples this gives 11025 * 256 / 505 =
        // 5588. The floor of 1 guards the division when they are absent or zero.
        const u32 bytesPerSecond =
            a.formatTag == 1 ? a.rate * a.blockAlign
                             : static_cast<u32>(static_cast<u64>(a.rate) * a.blockAlign /
                                                std::max<u32>(1, a.extra.size() >= 2 ? a.extra[0] | a.extra[1] << 8 : 1));
        strl = o.Open(kList, Fourcc('s', 't', 'r', 'l'));
        StreamHeader(o, Fourcc('a', 'u', 'd', 's'), 0, a.blockAlign, bytesPerSecond, blocks, a.chunkBytes,
                     a.blockAlign, 0, 0);
        strf = o.Open(Fourcc('s', 't', 'r', 'f'));
        o.U16(a.formatTag);
        o.U16(a.channels);
        o.U32(a.rate);
        o.U32(bytesPerSecond);
        o.U16(a.blockAlign);
        o.U16(a.bits);
        o.U16(static_cast<u32>(a.extra.size()));
        o.Bytes(a.extra);
        o.Close(strf);
        o.Close(strl);
    }
    o.Close(hdrl);

    struct Entry {
        u32 id, flags, offset, size;
    };
    std::vector<Entry> index;
    const std::size_t movi = o.Open(kList, Fourcc('m', 'o', 'v', 'i'));
    // Index offsets count from the list's type, which follows the size field, so the first chunk
    // has offset 4.
    const std::size_t moviType = movi + 4;
    auto chunk = [&](u32 id, const u8* data, std::size_t n, bool key) {
        // Recorded before Open, while the buffer's end is still the chunk's start. The size is the
        // data alone, without header or padding.
        index.push_back({id, key ? 0x10u : 0u, static_cast<u32>(o.b.size() - moviType), static_cast<u32>(n)});
        const std::size_t at = o.Open(id);
        o.b.insert(o.b.end(), data, data + n);
        o.Close(at);
    };
    // Audio chunks go between the frames, spread evenly.
    std::size_t audioAt = 0;
    std::size_t audioStep = 0;
    if (audio != nullptr && audio->blockAlign != 0) {
        // Rounds the chunk size down to whole blocks, but never below one: with 256-byte blocks,
        // 1000 becomes 768 and 100 becomes 256.
        audioStep = std::max<std::size_t>(audio->blockAlign, audio->chunkBytes / audio->blockAlign * audio->blockAlign);
    }
    const u32 videoId = Fourcc('0', '0', v.compression == 0 ? 'd' : 'd', v.compression == 0 ? 'b' : 'c');
    for (std::size_t n = 0; n < v.frames.size(); ++n) {
        if (audio != nullptr && audioStep != 0) {
            // The share of the sound that must be written before frame n. With 10000 bytes, four
            // frames and a step of 4096, the frames are preceded by 4096, 4096, 0 and 1808 bytes.
            // The last frame's share is the whole, so no tail is left.
            const std::size_t due = audio->data.size() * (n + 1) / v.frames.size();
            while (audioAt < due) {
                const std::size_t take = std::min(audioStep, audio->data.size() - audioAt);
                chunk(Fourcc('0', '1', 'w', 'b'), audio->data.data() + audioAt, take, true);
                audioAt += take;
            }
        }
        const bool key = n >= v.keys.size() || v.keys[n];
        chunk(videoId, v.frames[n].data(), v.frames[n].size(), key);
    }
    o.Close(movi);
    const std::size_t idx1 = o.Open(Fourcc('i', 'd', 'x', '1'));
    for (const Entry& e : index) {
        o.U32(e.id);
        o.U32(e.flags);
        o.U32(e.offset);
        o.U32(e.size);
    }
    o.Close(idx1);
    o.Close(riff);
    return o.b;
}

Video RawVideo8(i32 width, i32 height, const std::vector<std::vector<u8>>& frames,
                const std::vector<Colour>& palette) {
    Video v;
    v.handler = Fourcc('D', 'I', 'B', ' ');
    v.compression = 0;
    v.bitCount = 8;
    v.width = width;
    v.height = height;
    v.palette = palette;
    for (const auto& f : frames) v.frames.push_back(FlipRows(f, width, height));
    return v;
}

Video Rle8Video(i32 width, i32 height, const std::vector<std::vector<u8>>& frames,
                const std::vector<Colour>& palette) {
    // Called without frames just to fill in the shared format fields; the handler and compression
    // are then replaced.
    Video v = RawVideo8(width, height, {}, palette);
    v.handler = Fourcc('m', 'r', 'l', 'e');
    v.compression = 1;
    for (const auto& f : frames) {
        std::vector<u8> out;
        // Goes from the last row up, because the input is top-down and the file's order is
        // bottom-up. FlipRows is not needed here.
        for (i32 y = height - 1; y >= 0; --y) {
            const u8* row = f.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (i32 x = 0; x < width;) {
                // The count is one byte, so 300 equal pixels become runs of 255 and 45. It is
                // never 0, since a zero count introduces the end codes written below.
                i32 run = 1;
                while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
                out.push_back(static_cast<u8>(run));
                out.push_back(row[x]);
                x += run;
            }
            out.push_back(0);
            out.push_back(y == 0 ? 1 : 0);  // end of line, or of the picture
        }
        v.frames.push_back(std::move(out));
    }
    return v;
}

// On failure out is left as it was. On success it is reset first, so the palette is empty and the
// timing fields have their defaults.
bool EncodedVideo(bool cinepak, i32 width, i32 height, const std::vector<std::vector<u8>>& rgbFrames, Video* out) {
    win::layer::EncodedVideo e;
    if (!win::layer::EncodeVideo(cinepak ? win::layer::AviVideoCodec::kCinepak : win::layer::AviVideoCodec::kVideo1,
                                 width, height, rgbFrames, &e))
        return false;
    *out = Video{};
    out->handler = e.handler;
    out->compression = e.compression;
    out->bitCount = e.bitCount;
    out->width = width;
    out->height = height;
    out->frames = std::move(e.frames);
    out->keys = std::move(e.keys);
    return true;
}

// The defaults of Audio supply the rest: format tag 1, one channel, 8 bits and one-byte blocks.
Audio Pcm8Audio(u32 rate, const std::vector<u8>& samples) {
    Audio a;
    a.rate = rate;
    a.data = samples;
    return a;
}

bool ImaAudio(u32 rate, const std::vector<i16>& samples, Audio* out) {
    win::layer::EncodedAdpcm e;
    if (!win::layer::EncodeImaAdpcm(samples, 1, static_cast<int>(rate), &e)) return false;
    *out = Audio{};
    out->formatTag = 0x11;
    out->rate = rate;
    out->bits = 4;
    out->blockAlign = e.blockAlign;
    // BuildAvi reads these two bytes back to work out the byte rate.
    out->extra = {static_cast<u8>(e.samplesPerBlock), static_cast<u8>(e.samplesPerBlock >> 8)};
    out->data = std::move(e.blocks);
    // One block per chunk, so BuildAvi's audio step is exactly one block.
    out->chunkBytes = e.blockAlign;
    return true;
}

}  // namespace avi
