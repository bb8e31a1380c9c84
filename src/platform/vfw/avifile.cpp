// AVIFile: the RIFF AVI container parsed from a file image held in memory.
// Every list and chunk length is checked against the bytes that remain
// around it before it is followed; a stream's frames and audio blocks are
// indexed once when the stream is opened.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vfw/vfw.h"
#include "platform/win/win_layer.h"

namespace win {

namespace {

// Files larger than this are not movies of ours.
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;
// Least length of a strh chunk that is accepted. ReadStreamHeader reads up to byte 55, the end of
// the 16-bit frame rectangle at 48, so a shorter chunk must be turned away first.
constexpr std::size_t kStreamHeaderSize = 56;

// The top byte is widened to unsigned before the shift, since a byte of 128 or more moved up by 24
// would not fit in a signed int.
u32 ReadU32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// Raised only at the end of a successful OpenImage and lowered in AVIStreamRelease, so failed
// opens leave it unchanged.
int gLiveStreams = 0;

// A data chunk by its place in the file image. The size leaves out the pad byte, and the 8-byte
// chunk header sits just before offset.
struct Chunk {
    std::size_t offset;  // of the data
    u32 size;
    bool key;
};

}  // namespace

// Built by OpenImage and not changed by the read calls. Video reads copy straight out of file
// through the offsets in chunks, so file must live as long as the stream; audio reads use the
// joined copy instead.
struct AviStream {
    std::shared_ptr<const std::vector<u8>> file;
    AVISTREAMINFOA info{};
    std::vector<u8> format;
    std::vector<Chunk> chunks;  // frames of a video stream; data chunks of an audio stream
    std::vector<u8> audio;      // an audio stream's data, joined
    u32 sampleSize = 0;         // audio: bytes of one sample (block)
};

namespace {

// State of one pass over the file. It is filled as an aggregate in OpenImage, so the order of the
// fields matters. Walk picks the first stream of the wanted type and gathers its chunks and the
// index; MarkKeyFrames can run only after Walk has finished, because idx1 usually follows the
// movie data.
struct Parser {
    const std::vector<u8>& bytes;
    FOURCC wantedType;
    int streamIndex = -1;  // the index of the wanted stream among the file's streams
    int streamsSeen = 0;
    AviStream* out;
    bool haveIndex = false;
    std::vector<std::size_t> keyOffsets;  // data offsets idx1 marks as key frames

    // Walks the chunks in [begin, end); false on a malformed file.
    bool Walk(std::size_t begin, std::size_t end, int depth, bool inStreamList, bool inMovie) {
        // A list that ends before its first chunk could begin is malformed.
        if (depth > 8 || begin > end) return false;
        std::size_t p = begin;
        // Fewer than 8 leftover bytes cannot hold a chunk header and are ignored. p never passes
        // end, so the subtraction cannot wrap.
        while (end - p >= 8) {
            const u32 id = ReadU32(&bytes[p]);
            const u32 size = ReadU32(&bytes[p + 4]);
            const std::size_t data = p + 8;
            // Comparing with the bytes that remain avoids an addition that might overflow. A chunk
            // that runs past its parent fails the whole file, even when the parent is a movie list
            // cut short.
            if (size > end - data) return false;
            if (id == mmioFOURCC('L', 'I', 'S', 'T') || id == mmioFOURCC('R', 'I', 'F', 'F')) {
                if (size < 4) return false;
                const u32 type = ReadU32(&bytes[data]);
                const bool strl = type == mmioFOURCC('s', 't', 'r', 'l');
                // Counted before going down into the list, so while its chunks are read the
                // current stream's index is streamsSeen - 1.
                if (strl) ++streamsSeen;
                // The type word is skipped, so a list of size 4 is simply empty. inMovie is passed
                // on to nested lists, which lets data chunks grouped in sublists of movi be found.
                // Each level adds one to depth, which bounds the recursion.
                if (!Walk(data + 4, data + size, depth + 1, strl, inMovie || type == mmioFOURCC('m', 'o', 'v', 'i')))
                    return false;
            } else if (inStreamList && id == mmioFOURCC('s', 't', 'r', 'h')) {
                if (size < kStreamHeaderSize) return false;
                // The first match wins and later streams of the same type are passed over. With a
                // video list followed by an audio list, an audio open finds streamsSeen at 2 and
                // takes index 1, which matches chunks named "01wb".
                if (streamIndex < 0 && ReadU32(&bytes[data]) == wantedType) {
                    streamIndex = streamsSeen - 1;
                    ReadStreamHeader(&bytes[data]);
                }
            } else if (inStreamList && id == mmioFOURCC('s', 't', 'r', 'f')) {
                // Taken only when this list's strh has already been chosen, so strh has to come
                // before strf. A second strf in the same list is ignored.
                if (streamIndex == streamsSeen - 1 && out->format.empty())
                    out->format.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(data + size));
            } else if (inMovie) {
                AddDataChunk(id, data, size);
            } else if (id == mmioFOURCC('i', 'd', 'x', '1')) {
                ReadIndex(data, size);
            }
            // Chunks are padded to an even length.
            std::size_t next = data + size + (size & 1);
            // The last chunk of a list may lack its pad byte. With size 5 ending exactly at end,
            // next would be end + 1, and the loop's unsigned subtraction would wrap.
            if (next > end) next = end;
            p = next;
        }
        return true;
    }

    // Copied field by field because the file's order differs from AVISTREAMINFOA: the initial
    // frames come before scale and rate, and the rectangle has 16-bit signed members. The caller
    // must have checked for kStreamHeaderSize bytes. dwLength is later replaced by OpenImage with
    // what was really found.
    void ReadStreamHeader(const u8* h) {
        AVISTREAMINFOA& i = out->info;
        i.fccType = ReadU32(h);
        i.fccHandler = ReadU32(h + 4);
        i.dwFlags = ReadU32(h + 8);
        i.wPriority = ReadU16(h + 12);
        i.wLanguage = ReadU16(h + 14);
        i.dwInitialFrames = ReadU32(h + 16);
        i.dwScale = ReadU32(h + 20);
        i.dwRate = ReadU32(h + 24);
        i.dwStart = ReadU32(h + 28);
        i.dwLength = ReadU32(h + 32);
        i.dwSuggestedBufferSize = ReadU32(h + 36);
        i.dwQuality = ReadU32(h + 40);
        i.dwSampleSize = ReadU32(h + 44);
        i.rcFrame.left = static_cast<i16>(ReadU16(h + 48));
        i.rcFrame.top = static_cast<i16>(ReadU16(h + 50));
        i.rcFrame.right = static_cast<i16>(ReadU16(h + 52));
        i.rcFrame.bottom = static_cast<i16>(ReadU16(h + 54));
    }

    // "##dc", "##db" (video), "##wb" (audio); ## is the stream's number.
    void AddDataChunk(u32 id, std::size_t data, u32 size) {
        // Movie data that comes before the wanted stream's header is dropped, as its stream number
        // is not known yet.
        if (streamIndex < 0) return;
        const char c0 = static_cast<char>(id & 0xFF);
        const char c1 = static_cast<char>((id >> 8) & 0xFF);
        if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9') return;
        // The first character of the id is its lowest byte, so "01wb" gives 0 * 10 + 1 = 1. Chunks
        // of size 0 are kept too: for video they are repeated pictures and must hold their place
        // in the frame count.
        if ((c0 - '0') * 10 + (c1 - '0') != streamIndex) return;
        const char t0 = static_cast<char>((id >> 16) & 0xFF);
        const char t1 = static_cast<char>((id >> 24) & 0xFF);
        const bool video = t0 == 'd' && (t1 == 'c' || t1 == 'b');
        const bool audio = t0 == 'w' && t1 == 'b';
        if ((wantedType == streamtypeVIDEO && video) || (wantedType == streamtypeAUDIO && audio))
            out->chunks.push_back({data, size, false});
    }

    // idx1 entries: id, flags, offset (from "movi" or from the file's start), size.
    void ReadIndex(std::size_t data, u32 size) {
        haveIndex = true;
        // A partial entry at the end is ignored. Entries of all streams are gathered without
        // looking at their ids, since MarkKeyFrames matches them by chunk position.
        for (std::size_t e = 0; e + 16 <= size; e += 16) {
            const u32 flags = ReadU32(&bytes[data + e + 4]);
            if (flags & AVIIF_KEYFRAME) keyOffsets.push_back(ReadU32(&bytes[data + e + 8]));
        }
        // MarkKeyFrames uses binary_search, which needs sorted input.
        std::sort(keyOffsets.begin(), keyOffsets.end());
    }

    // Without an index only frame 0 counts as a key frame. With one, a frame is key if its header
    // position is listed on either base. With the "movi" word at 2056 and the first chunk header
    // at 2060, an entry of 4 or of 2060 marks it.
    void MarkKeyFrames(std::size_t movieStart) {
        for (std::size_t n = 0; n < out->chunks.size(); ++n) {
            Chunk& c = out->chunks[n];
            if (!haveIndex) {
                c.key = n == 0;
                continue;
            }
            // The offset names the chunk's header, either from the file's
            // start or from the "movi" list's type word.
            const std::size_t header = c.offset - 8;
            c.key = std::binary_search(keyOffsets.begin(), keyOffsets.end(), header) ||
                    (header >= movieStart && std::binary_search(keyOffsets.begin(), keyOffsets.end(),
                                                                header - movieStart));
        }
    }
};

// Finds the "movi" type word, the base of relative index offsets, by scanning for the list header
// rather than following chunks. When nothing is found the result is 0, and the second search in
// MarkKeyFrames then just repeats the first.
std::size_t FindMovieStart(const std::vector<u8>& bytes) {
    for (std::size_t p = 12; p + 12 <= bytes.size(); p += 4)
        if (ReadU32(&bytes[p]) == mmioFOURCC('L', 'I', 'S', 'T') &&
            ReadU32(&bytes[p + 8]) == mmioFOURCC('m', 'o', 'v', 'i'))
            return p + 8;
    return 0;
}

// Shared by the file and memory openers. The stream stays in a unique_ptr until the end, so each
// error return frees it and leaves *result null.
HRESULT OpenImage(PAVISTREAM* result, std::shared_ptr<const std::vector<u8>> file, DWORD fccType) {
    *result = nullptr;
    const std::vector<u8>& bytes = *file;
    if (bytes.size() < 12 || ReadU32(&bytes[0]) != mmioFOURCC('R', 'I', 'F', 'F') ||
        ReadU32(&bytes[8]) != mmioFOURCC('A', 'V', 'I', ' '))
        return AVIERR_BADFORMAT;
    auto stream = std::make_unique<AviStream>();
    Parser parser{bytes, fccType, -1, 0, stream.get(), false, {}};
    // A RIFF length past the file's end is cut to what is there.
    const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{8} + ReadU32(&bytes[4]));
    // The walk starts after the 12 bytes of RIFF header and "AVI " word. If the RIFF length puts
    // end before byte 12, Walk reports a malformed file.
    if (!parser.Walk(12, end, 0, false, false)) return AVIERR_BADFORMAT;
    if (parser.streamIndex < 0) return AVIERR_NODATA;
    if (stream->format.empty()) return AVIERR_BADFORMAT;
    parser.MarkKeyFrames(FindMovieStart(bytes));
    AVISTREAMINFOA& info = stream->info;
    if (fccType == streamtypeVIDEO) {
        if (stream->format.size() < sizeof(BITMAPINFOHEADER)) return AVIERR_BADFORMAT;
        // The count of chunks found replaces the header's claim. AVIStreamRead checks start
        // against dwLength and then indexes chunks, so the two must agree.
        info.dwLength = static_cast<DWORD>(stream->chunks.size());
    } else {
        if (stream->format.size() < 16) return AVIERR_BADFORMAT;
        // Byte 12 of the wave format is its block alignment, used when the stream header gives no
        // sample size. It is later a divisor, so 0 is refused.
        const u16 blockAlign = ReadU16(&stream->format[12]);
        stream->sampleSize = info.dwSampleSize != 0 ? info.dwSampleSize : blockAlign;
        if (stream->sampleSize == 0) return AVIERR_BADFORMAT;
        // Joining the chunks lets a read cross chunk borders and lets a block be split between two
        // chunks.
        std::size_t total = 0;
        for (const Chunk& c : stream->chunks) total += c.size;
        stream->audio.reserve(total);
        for (const Chunk& c : stream->chunks)
            stream->audio.insert(stream->audio.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(c.offset + c.size));
        // Rounds down to whole blocks: 10 bytes with a block of 4 give a length of 2, and the last
        // 2 bytes are never read.
        info.dwLength = static_cast<DWORD>(stream->audio.size() / stream->sampleSize);
    }
    // The bytes reference stays valid here, because moving the pointer does not move the vector.
    stream->file = std::move(file);
    ++gLiveStreams;
    *result = stream.release();
    return AVIERR_OK;
}

}  // namespace

// There is no library state to set up, so streams can be opened without this call.
void AVIFileInit() {}
void AVIFileExit() {}

// Reads the whole file into memory before parsing, so the file is closed again by the time the
// stream exists. The last three arguments are ignored.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR file, DWORD fccType, LONG, UINT, const void*) {
    if (stream == nullptr) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (file == nullptr) return AVIERR_BADPARAM;
    const std::string path = layer::HostPath(file);
    if (path.empty()) return AVIERR_FILEOPEN;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return AVIERR_FILEOPEN;
    auto bytes = std::make_shared<std::vector<u8>>();
    u8 block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        // Tested before the block is appended, so the image never grows beyond the limit.
        if (bytes->size() + got > kMaxFileSize) {
            std::fclose(f);
            return AVIERR_FILEREAD;
        }
        bytes->insert(bytes->end(), block, block + got);
    }
    std::fclose(f);
    return OpenImage(stream, std::move(bytes), fccType);
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
    if (stream == nullptr || info == nullptr || size < 0) return AVIERR_BADPARAM;
    // A caller with a smaller record gets only the leading bytes, and a size of 0 copies nothing.
    std::memcpy(info, &stream->info, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof *info));
    return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
    if (stream == nullptr || size == nullptr) return AVIERR_BADPARAM;
    const LONG have = static_cast<LONG>(stream->format.size());
    if (format == nullptr) {
        *size = have;
        return AVIERR_OK;
    }
    // A negative size counts as 0. With 40 bytes of format and *size 16, 16 bytes are copied,
    // *size stays 16 and AVIERR_BUFFERTOOSMALL is returned.
    const LONG copied = std::max<LONG>(0, std::min(*size, have));
    std::memcpy(format, stream->format.data(), static_cast<std::size_t>(copied));
    // Has to be worked out before *size is overwritten with the copied count.
    const bool fits = *size >= have;
    *size = copied;
    return fits ? AVIERR_OK : AVIERR_BUFFERTOOSMALL;
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead) {
    // Cleared before the arguments are checked, so a failing call reports zero bytes and samples.
    if (bytes != nullptr) *bytes = 0;
    if (samplesRead != nullptr) *samplesRead = 0;
    if (stream == nullptr || start < 0 || samples < 0 || bufferSize < 0) return AVIERR_BADPARAM;
    const auto length = static_cast<LONG>(stream->info.dwLength);
    if (start >= length) return AVIERR_BADPARAM;
    // One frame is returned per call whatever samples says. The sizes are set before the null
    // buffer test, because a size query relies on them.
    if (stream->info.fccType == streamtypeVIDEO) {
        const Chunk& c = stream->chunks[static_cast<std::size_t>(start)];
        if (bytes != nullptr) *bytes = static_cast<LONG>(c.size);
        if (samplesRead != nullptr) *samplesRead = 1;
        if (buffer == nullptr) return AVIERR_OK;
        // Frames are never cut: one that does not fit copies nothing and the counts go back to 0.
        // A repeated picture of 0 bytes fits any buffer and still counts as one sample.
        if (c.size > static_cast<u32>(bufferSize)) {
            if (bytes != nullptr) *bytes = 0;
            if (samplesRead != nullptr) *samplesRead = 0;
            return AVIERR_BUFFERTOOSMALL;
        }
        std::memcpy(buffer, stream->file->data() + c.offset, c.size);
        return AVIERR_OK;
    }
    const u32 unit = stream->sampleSize;
    LONG count = std::min(samples, length - start);
    // Only whole blocks are delivered: a 10-byte buffer with 4-byte blocks takes 2 blocks, 8
    // bytes. With a null buffer its size plays no part.
    if (buffer != nullptr) count = std::min<LONG>(count, bufferSize / static_cast<LONG>(unit));
    // Asking for 0 samples is not an error and falls through to an empty read.
    if (buffer != nullptr && count == 0 && samples > 0) return AVIERR_BUFFERTOOSMALL;
    const std::size_t from = static_cast<std::size_t>(start) * unit;
    const std::size_t n = static_cast<std::size_t>(count) * unit;
    if (buffer != nullptr) std::memcpy(buffer, stream->audio.data() + from, n);
    if (bytes != nullptr) *bytes = static_cast<LONG>(n);
    if (samplesRead != nullptr) *samplesRead = count;
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) { return stream != nullptr ? static_cast<LONG>(stream->info.dwStart) : -1; }
LONG AVIStreamLength(PAVISTREAM stream) {
    return stream != nullptr ? static_cast<LONG>(stream->info.dwLength) : -1;
}

// Audio streams, null and positions out of range all answer 0.
BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position) {
    if (stream == nullptr || stream->info.fccType != streamtypeVIDEO || position < 0 ||
        static_cast<std::size_t>(position) >= stream->chunks.size())
        return 0;
    return stream->chunks[static_cast<std::size_t>(position)].key ? 1 : 0;
}

// There is no reference count: the first call frees the stream, and the pointer must not be used
// afterwards.
ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (stream == nullptr) return 0;
    delete stream;
    --gLiveStreams;
    return 0;
}

namespace layer {

HRESULT AviStreamOpenFromMemory(PAVISTREAM* stream, const void* bytes, std::size_t size, DWORD fccType) {
    if (stream == nullptr) return AVIERR_BADPARAM;
    *stream = nullptr;
    // A null pointer with size 0 passes here and is then refused by OpenImage as too short to be
    // an AVI file.
    if (size > kMaxFileSize || (bytes == nullptr && size != 0)) return AVIERR_BADPARAM;
    const auto* p = static_cast<const u8*>(bytes);
    return OpenImage(stream, std::make_shared<const std::vector<u8>>(p, p + size), fccType);
}

int LiveAviStreams() { return gLiveStreams; }

}  // namespace layer

}  // namespace win
