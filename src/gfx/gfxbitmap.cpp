/*
 * Loads, saves and rearranges bitmaps and arrays of bitmaps, stored as tagged chunks or as BMP
 * files. Load allocates a bitmap and runs Read, which walks the chunks or passes a BMP to
 * ReadBMPAfter; both finish with SetDetailLevels. An array's Read takes each "PBMP" header itself
 * and lets Load read the chunks behind it. Pixels sit in one allocation with a spare row before
 * and after them, and kOwnsPixels decides whether Release frees it. Sizes in a stream are checked,
 * and pixel bytes read, before the final buffer is allocated.
 */
#include "gfx/gfxbitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/blockstream.h"
#include "core/filestream.h"
#include "core/readgrow.h"
#include "core/stream.h"
#include "gfx/gfxpalette.h"

namespace {

// Tags are compared with words from GetU32 and written with PutU32, so MakeTag has to pack its
// characters in that same byte order.
constexpr u32 kTagPBMP = MakeTag("PBMP");
constexpr u32 kTagHead = MakeTag("head");
constexpr u32 kTagData = MakeTag("data");
constexpr u32 kTagDETL = MakeTag("DETL");
constexpr u32 kTagPiDX = MakeTag("PiDX");
constexpr u32 kTagRIFF = MakeTag("RIFF");
constexpr u32 kTagPBMA = MakeTag("PBMA");
constexpr u32 kTagUser = MakeTag("user");
constexpr u32 kTagRmap = MakeTag("rmap");

// Only the low 24 bits of a head's first word count chunks: 0x01000003 means 3.
constexpr u32 kChunkCountMask = 0x00FFFFFFu;
constexpr u32 kHeadBytes = 20;        // the bitmap's "head" body
constexpr u32 kArrayHeadBytes = 8;    // the array's "head" body
constexpr u32 kRiffPaletteBytes = 1048;
constexpr u32 kBMPFileHeaderBytes = 14;
constexpr u32 kBMPInfoHeaderBytes = 40;
constexpr u32 kBMPColourTableEntries = 256;

// Largest buffer a bitmap may have: every size is kept in 32-bit fields.
constexpr i64 kMaxBufferBytes = INT32_MAX;

// Shared by all bitmaps. NextSerial increments before returning, so the first serial is 1.
u32 serialCounter = 0;

// Built byte by byte, so neither the machine's byte order nor the pointer's alignment matters.
u32 GetU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

void PutU32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
void PutU16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// Reads and drops n bytes; false when the stream ends first.
bool SkipBytes(StreamIO* s, u64 n) {
    // Dropping goes through Read in pieces, so the stream need not be able to seek. 2500 bytes go
    // as 1024, 1024 and 452.
    u8 scratch[1024];
    while (n > 0) {
        const u32 step = static_cast<u32>(std::min<u64>(n, sizeof scratch));
        if (!s->Read(step, scratch)) return false;
        n -= step;
    }
    return true;
}

// Reads a chunk body into a zeroed fixed-size record: at most the record's
// size, the rest of the body dropped.
bool ReadBody(StreamIO* s, u32 length, u8* out, u32 outSize) {
    // Fields missing from a short body read as 0. An empty "DETL" body, for example, gives a level
    // count of 0, which SetDetailLevels raises to 1.
    std::memset(out, 0, outSize);
    const u32 take = std::min(length, outSize);
    if (take > 0 && !s->Read(take, out)) return false;
    // take is at most length, so the subtraction cannot wrap.
    return SkipBytes(s, length - take);
}

bool WriteChunkHeader(StreamIO* s, u32 tag, u32 length) {
    u8 bytes[8];
    PutU32(bytes, tag);
    PutU32(bytes + 4, length);
    return s->Write(8, bytes);
}

// Twelve bytes in one write: the tag, the body length 4 and the value.
bool WriteWordChunk(StreamIO* s, u32 tag, u32 value) {
    u8 bytes[12];
    PutU32(bytes, tag);
    PutU32(bytes + 4, 4);
    PutU32(bytes + 8, value);
    return s->Write(12, bytes);
}

// A window onto the next bytes of a stream: reads past its length fail, so a
// reader handed one cannot run into the chunk after it.
class ChunkWindow : public StreamIO {
public:
    // The parent is borrowed and must outlive the window.
    ChunkWindow(StreamIO* parent, u32 length) : parent_(parent), left_(length) {}

    bool Read(u32 size, void* data) override {
        // After a failure further reads fail too, so a reader that ignores one bad result gets no
        // later bytes.
        if (status != STRM_OK) return false;
        if (size > left_) {
            // The rest is consumed before failing, so the parent stands at the next chunk. With 6
            // bytes left, a read of 8 takes 6 and ends with STRM_EOS; the caller's buffer is large
            // enough because size exceeds left_.
            if (left_ > 0) parent_->Read(left_, data);
            left_ = 0;
            status = STRM_EOS;
            return false;
        }
        if (!parent_->Read(size, data)) {
            // After a parent failure there is nothing more to drop. The parent's own error is
            // passed on, with an I/O error in its place if the parent still reports OK.
            left_ = 0;
            status = parent_->GetStatus() == STRM_OK ? STRM_IO_ERROR : parent_->GetStatus();
            return false;
        }
        left_ -= size;
        return true;
    }
    bool Write(u32, const void*) override {
        status = STRM_ILLEGAL;
        return false;
    }
    u32 GetCapability(i32 what) override { return what == STRM_CAP_READ ? 1 : 0; }

    // Drops what the reader left; false when the parent ends first.
    bool Finish() { return status == STRM_OK || status == STRM_EOS ? SkipBytes(parent_, left_) : false; }

private:
    StreamIO* parent_;
    // Bytes of the chunk not yet taken from the parent.
    u32 left_;
};

// The palette set whose id is wanted, else the first set.
const GFXPaletteSet& SetWithId(const GFXPalette& palette, i32 id) {
    if (id != -1) {
        // The count is capped at the array's size, so a larger setCount cannot lead the search
        // past the last set.
        const u32 sets = std::min<u32>(palette.setCount, GFXPalette::kMaxSets);
        for (u32 i = 0; i < sets; ++i)
            if (palette.sets[i].id == id) return palette.sets[i];
    }
    return palette.sets[0];
}

// Swaps rows pairwise from the outside in.
void FlipRows(u8* first, i32 rows, i32 stride) {
    // Fewer than two rows need no swap, and a stride of 0 would leave the two pointers where they
    // are.
    if (rows < 2 || stride <= 0) return;
    u8 scratch[1024];
    u8* top = first;
    u8* bottom = first + static_cast<std::ptrdiff_t>(rows - 1) * stride;
    // Ends when the pointers meet or cross. With 5 rows, 0 and 4 are swapped, then 1 and 3, and
    // row 2 stays.
    while (top < bottom) {
        // Rows longer than the scratch buffer are swapped in pieces: a stride of 3000 takes 1024,
        // 1024 and 952.
        for (i32 done = 0; done < stride;) {
            const i32 step = std::min<i32>(stride - done, static_cast<i32>(sizeof scratch));
            std::memcpy(scratch, top + done, static_cast<std::size_t>(step));
            std::memcpy(top + done, bottom + done, static_cast<std::size_t>(step));
            std::memcpy(bottom + done, scratch, static_cast<std::size_t>(step));
            done += step;
        }
        top += stride;
        bottom -= stride;
    }
}

}  // namespace

// ---- GFXBitmap ------------------------------------------------------------------

u32 GFXBitmap::NextSerial() { return ++serialCounter; }

// Rounds the row's bytes up to a multiple of 4: width 5 at depth 24 is 15 bytes, so the stride is
// 16. The sum is done in 64 bits, and -1 reports a negative argument or a stride beyond 32 bits.
i32 GFXBitmap::StrideFor(i32 width, i32 depth) {
    if (width < 0 || depth < 0) return -1;
    const i64 stride = (static_cast<i64>(width) * depth / 8 + 3) & ~static_cast<i64>(3);
    return stride <= INT32_MAX ? static_cast<i32>(stride) : -1;
}

// The pixels come back zeroed, and null means bad sizes or no memory. A 5 by 4 bitmap at depth 24
// has stride 16, a buffer of 6 * 16 = 96 bytes, pixels at byte 16 and an image size of 64.
GFXBitmap* GFXBitmap::Create(i32 width, i32 height, i32 depth) {
    const i32 stride = StrideFor(width, depth);
    if (stride < 0 || height < 0) return nullptr;
    const i64 bytes = (static_cast<i64>(height) + 2) * stride;
    if (bytes > kMaxBufferBytes) return nullptr;

    GFXBitmap* bitmap = new GFXBitmap{};
    bitmap->serial = NextSerial();
    bitmap->spare[0] = bitmap->spare[1] = bitmap->spare[2] = -1;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = stride;
    bitmap->depth = depth;
    bitmap->imageSize = static_cast<u32>(static_cast<i64>(height) * stride);
    // At least one byte is requested, since calloc may return null for a size of 0 and that would
    // look like a failure.
    bitmap->buffer = static_cast<u8*>(std::calloc(static_cast<std::size_t>(bytes > 0 ? bytes : 1), 1));
    if (bitmap->buffer == nullptr) {
        delete bitmap;
        return nullptr;
    }
    bitmap->pixels = bitmap->buffer + stride;
    bitmap->flags = kOwnsPixels;
    bitmap->paletteIndex = -1;
    bitmap->detailLevels[0] = bitmap->pixels;
    bitmap->detailLevelCount = 1;
    return bitmap;
}

// The caller owns the result and hands it to Destroy. Null is the only sign of failure.
GFXBitmap* GFXBitmap::Load(StreamIO* stream, u32 options) {
    GFXBitmap* bitmap = new GFXBitmap{};
    bitmap->serial = NextSerial();
    bitmap->spare[0] = bitmap->spare[1] = bitmap->spare[2] = -1;
    bitmap->paletteIndex = -1;
    if (!bitmap->Read(stream, options)) {
        // A failed Read has already released its buffers; doing so again does nothing, as the
        // pointers are null and the flags 0.
        Destroy(bitmap);
        return nullptr;
    }
    return bitmap;
}

void GFXBitmap::Destroy(GFXBitmap* bitmap) {
    if (bitmap == nullptr) return;
    bitmap->Release();
    delete bitmap;
}

void GFXBitmap::Release() {
    delete palette;
    palette = nullptr;
    // The flag is tested because the buffer may belong to someone else. It is cleared below, so
    // calling Release twice frees once. Width, height, depth and stride keep their values.
    if (flags & kOwnsPixels) std::free(buffer);
    buffer = nullptr;
    pixels = nullptr;
    flags = 0;
    for (u8*& level : detailLevels) level = nullptr;
}

// Points each level into the one pixel block, the smaller ones directly behind the larger. Sizes
// are counted as width times height, one byte a pixel. For 64 by 64, level 1 starts at 4096, level
// 2 at 5120 and level 3 at 5376.
void GFXBitmap::SetDetailLevels() {
    i32 count = std::clamp(detailLevelCount, 1, kMaxDetailLevels);
    for (u8*& level : detailLevels) level = nullptr;
    detailLevels[0] = pixels;
    const i64 image = imageSize;
    i64 offset = 0;
    i64 size = static_cast<i64>(width) * height;
    for (i32 i = 1; i < count; ++i) {
        offset += size;
        size /= 4;
        // A level has to fit whole. If the image size is 4096 for a 64 by 64 bitmap, level 1 would
        // end at 5120, so the count drops to 1.
        if (pixels == nullptr || offset + size > image) {
            count = i;
            break;
        }
        detailLevels[i] = pixels + offset;
    }
    detailLevelCount = count;
}

void GFXBitmap::ResetForRead() {
    Release();
    imageSize = 0;
    detailLevelCount = 1;
    paletteIndex = -1;
    spare[0] = spare[1] = spare[2] = -1;
}

// Replaces whatever the bitmap held. On failure the buffers and palette are gone, so the object
// can be destroyed or read into again.
bool GFXBitmap::Read(StreamIO* stream, u32 options) {
    ResetForRead();

    auto fail = [this]() {
        Release();
        imageSize = 0;
        detailLevelCount = 1;
        return false;
    };

    bool headSeen = false;
    bool first = true;
    // Chunks still to come after the head, as the head announces them. Known and unknown chunks
    // both count; those before the head do not.
    u32 countdown = 0;
    while (!headSeen || countdown > 0) {
        u8 header[8];
        if (!stream->Read(8, header)) return fail();
        // A BMP has no chunk header, so its first 8 bytes are already in hand and are passed on.
        // The test ends once a head has been seen.
        if (!headSeen && header[0] == 'B' && header[1] == 'M') {
            Release();  // a "RIFF" chunk may have come first: the BMP brings its own palette
            return ReadBMPAfter(stream, header, options);
        }
        const u32 tag = GetU32(header);
        const u32 length = GetU32(header + 4);
        if (headSeen) --countdown;

        switch (tag) {
            case kTagPBMP:
                break;  // a container: its children follow at once
            case kTagHead: {
                if (headSeen) return fail();  // one head per bitmap
                u8 body[kHeadBytes];
                if (!ReadBody(stream, length, body, sizeof body)) return fail();
                // The body holds the chunk count, width, height, depth and flags, in that order.
                const i32 w = static_cast<i32>(GetU32(body + 4));
                const i32 h = static_cast<i32>(GetU32(body + 8));
                const i32 d = static_cast<i32>(GetU32(body + 12));
                const i32 s = StrideFor(w, d);
                if (s < 0 || h < 0) return fail();
                // Rows without row bytes (or row bytes without rows) describe
                // pixels no data can hold: refused before a size is trusted.
                if ((s == 0) != (h == 0)) return fail();
                width = w;
                height = h;
                depth = d;
                stride = s;
                // Write stores the flags as they are, ownership included. That bit says who frees
                // the buffer in memory, so the stored one is dropped and the "data" case sets it
                // for itself.
                flags = GetU32(body + 16) & ~kOwnsPixels;
                countdown = GetU32(body) & kChunkCountMask;
                headSeen = true;
                break;
            }
            case kTagData: {
                // The spare rows around the pixels depend on the head's stride.
                if (!headSeen) return fail();
                const i64 bytes = static_cast<i64>(length) + 2 * static_cast<i64>(stride);
                if (bytes > kMaxBufferBytes) return fail();
                // The length is only a claim until the bytes arrive; they are
                // read (and so passed) before data too short for the rows is
                // refused.
                std::vector<u8> data;
                if (!ReadGrowing(stream, length, &data)) return fail();
                // Data may be longer than the rows, as the smaller detail levels follow the full
                // image, but not shorter.
                if (static_cast<i64>(stride) * height > static_cast<i64>(length)) return fail();
                // A second "data" chunk replaces the first, whose buffer is freed here.
                if (flags & kOwnsPixels) std::free(buffer);
                buffer = static_cast<u8*>(std::calloc(static_cast<std::size_t>(bytes > 0 ? bytes : 1), 1));
                pixels = nullptr;
                // The ownership flag stays down until the new allocation has succeeded.
                flags &= ~kOwnsPixels;
                if (buffer == nullptr) return fail();
                flags |= kOwnsPixels;
                pixels = buffer + stride;
                // The full length is kept, smaller levels included; SetDetailLevels uses it as its
                // limit.
                imageSize = length;
                if (length > 0) std::memcpy(pixels, data.data(), length);
                break;
            }
            case kTagRIFF: {
                if (!(options & kWithPalette)) {
                    if (!SkipBytes(stream, length)) return fail();
                    break;
                }
                // A later palette chunk replaces an earlier one.
                delete palette;
                palette = new GFXPalette();
                ChunkWindow window(stream, length);
                // An unreadable palette is dropped and the bitmap goes on loading without one.
                if (!palette->ReadRiff(&window)) {
                    delete palette;
                    palette = nullptr;
                }
                // Skips what the palette reader left, so the next header is read from the right
                // place. Only a failure of the stream itself ends the load.
                if (!window.Finish()) return fail();
                break;
            }
            case kTagDETL: {
                u8 body[4];
                if (!ReadBody(stream, length, body, sizeof body)) return fail();
                // Stored unchecked for now, since "DETL" may come before "data"; SetDetailLevels
                // limits it once the loop is over.
                detailLevelCount = static_cast<i32>(GetU32(body));
                break;
            }
            case kTagPiDX: {
                u8 body[4];
                if (!ReadBody(stream, length, body, sizeof body)) return fail();
                paletteIndex = static_cast<i32>(GetU32(body));
                break;
            }
            default:
                // An unknown tag at the very start means this is no bitmap. Later on, it is an
                // extra chunk that can be skipped.
                if (first) return fail();
                if (!SkipBytes(stream, length)) return fail();
                break;
        }
        first = false;
    }

    // The pixels must cover every row.
    if (pixels == nullptr) return fail();
    if (static_cast<i64>(stride) * height > static_cast<i64>(imageSize)) return fail();
    // Done after the loop, when the pixels, the image size and the level count are final whatever
    // order their chunks came in.
    SetDetailLevels();
    return true;
}

// Expects a bitmap emptied by Release and a stream standing just behind the 8 bytes in first8. It
// takes uncompressed images of depth 8 or 24 and leaves the rows top-down.
bool GFXBitmap::ReadBMPAfter(StreamIO* stream, const u8* first8, u32 options) {
    auto fail = [this]() {
        Release();
        imageSize = 0;
        detailLevelCount = 1;
        return false;
    };

    // The file header's first 8 bytes have been read already.
    u8 head[kBMPFileHeaderBytes + kBMPInfoHeaderBytes];
    std::memcpy(head, first8, 8);
    // Both headers take 54 bytes together, so 46 remain to be read.
    if (!stream->Read(sizeof head - 8, head + 8)) return fail();
    const u16 reserved1 = GetU16(head + 6);
    const u16 reserved2 = GetU16(head + 8);
    const u8* info = head + kBMPFileHeaderBytes;
    const i32 w = static_cast<i32>(GetU32(info + 4));
    const i32 infoHeight = static_cast<i32>(GetU32(info + 8));
    const i32 d = GetU16(info + 14);
    const u32 compression = GetU32(info + 16);
    const u32 coloursUsed = GetU32(info + 32);

    if (d != 8 && d != 24) return fail();
    if (compression != 0) return fail();
    // The table buffer below has room for 256 entries, so a larger count must stop here.
    if (coloursUsed > kBMPColourTableEntries) return fail();
    // Widened before negating, because the lowest 32-bit value has no positive counterpart. The
    // height of 2147483648 it gives then fails the buffer limit, so the narrowing below cannot
    // overflow.
    const i64 h = infoHeight < 0 ? -static_cast<i64>(infoHeight) : infoHeight;
    const i32 s = StrideFor(w, d);
    if (w <= 0 || h == 0 || s <= 0) return fail();
    const i64 image = static_cast<i64>(s) * h;
    if (image + 2 * static_cast<i64>(s) > kMaxBufferBytes) return fail();

    width = w;
    height = static_cast<i32>(h);
    depth = d;
    stride = s;
    // The first reserved word tells whether the second holds a palette index, as WriteBMP stores
    // it; 0xFFFF stands for no index.
    paletteIndex = (reserved1 == kBMPMark && reserved2 != 0xFFFF) ? reserved2 : -1;

    if (d == 8) {
        // A count of 0 means the full table of 256.
        const u32 entries = coloursUsed != 0 ? coloursUsed : kBMPColourTableEntries;
        if (options & kWithPalette) {
            u8 table[kBMPColourTableEntries * 4];
            if (!stream->Read(entries * 4, table)) return fail();
            u32 words[kBMPColourTableEntries] = {};
            // Each entry is blue, green, red and a fourth byte that is masked off: bytes 10 20 30
            // 00 in hex become 0x00302010. Words beyond the stored entries stay 0.
            for (u32 i = 0; i < entries; ++i) words[i] = GetU32(table + 4 * i) & 0x00FFFFFFu;
            palette = new GFXPalette();
            palette->entryCount = static_cast<u16>(entries);
            palette->SetEntriesRGB(words);
        } else if (!SkipBytes(stream, static_cast<u64>(entries) * 4)) {
            // The table has to be passed even when no palette is wanted, as the pixels follow it.
            return fail();
        }
    }

    // The header's size is only a claim until the pixels arrive.
    std::vector<u8> data;
    if (!ReadGrowing(stream, static_cast<u32>(image), &data)) return fail();
    buffer = static_cast<u8*>(std::calloc(static_cast<std::size_t>(image + 2 * s), 1));
    if (buffer == nullptr) return fail();
    flags = kOwnsPixels;
    pixels = buffer + s;
    imageSize = static_cast<u32>(image);
    std::memcpy(pixels, data.data(), data.size());
    // A negative height marks rows that are already top-down, so they stay as read.
    if (infoHeight > 0) FlipRows(pixels, height, stride);  // the file is bottom-up

    // Only the full image was read, so there is a single level.
    detailLevelCount = 1;
    SetDetailLevels();
    return true;
}

u32 GFXBitmap::StoredSize() const { return 32 + imageSize + (palette != nullptr ? kRiffPaletteBytes : 0); }

// Individual write results are ignored; success is judged by the stream's status at the end, which
// relies on the stream keeping an earlier error.
bool GFXBitmap::Write(StreamIO* stream, u32 options) {
    if (options & kWriteBMP) return WriteBMP(stream);
    if (pixels == nullptr && imageSize > 0) return false;

    const bool withPalette = (options & kWithPalette) && palette != nullptr;
    u8 head[8 + 8 + kHeadBytes];
    PutU32(head, kTagPBMP);
    PutU32(head + 4, StoredSize());
    PutU32(head + 8, kTagHead);
    PutU32(head + 12, kHeadBytes);
    // The chunks after the head: "data", "DETL" and "PiDX", plus the palette if it is written.
    // Read stops after this many, so a chunk added below must be counted here.
    PutU32(head + 16, withPalette ? 4 : 3);
    PutU32(head + 20, static_cast<u32>(width));
    PutU32(head + 24, static_cast<u32>(height));
    PutU32(head + 28, static_cast<u32>(depth));
    PutU32(head + 32, flags);
    stream->Write(sizeof head, head);
    if (withPalette) palette->WriteRiff(stream);
    WriteChunkHeader(stream, kTagData, imageSize);
    // Writes every detail level held in the image size, without the spare rows.
    if (imageSize > 0) stream->Write(imageSize, pixels);
    WriteWordChunk(stream, kTagDETL, static_cast<u32>(detailLevelCount));
    WriteWordChunk(stream, kTagPiDX, static_cast<u32>(paletteIndex));
    return stream->GetStatus() == STRM_OK;
}

// Saves the full image only, without the smaller levels.
bool GFXBitmap::WriteBMP(StreamIO* stream) {
    if (width < 0 || height < 0 || stride < 0) return false;
    const i64 image = static_cast<i64>(height) * stride;
    if (image > 0 && pixels == nullptr) return false;
    // The colour table always holds 256 entries, and 24-bit files have none:
    // the pixel offset and the file size count what is written.
    const u32 colours = depth == 24 ? 0 : kBMPColourTableEntries;
    // 54 for a 24-bit image and 1024 + 54 = 1078 with a colour table.
    const u32 offset = colours * 4 + kBMPFileHeaderBytes + kBMPInfoHeaderBytes;
    // The file size field has 32 bits and must hold the offset and the image together.
    if (image > static_cast<i64>(UINT32_MAX) - offset) return false;

    u8 head[kBMPFileHeaderBytes + kBMPInfoHeaderBytes] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutU32(head + 2, offset + static_cast<u32>(image));
    if (paletteIndex != -1) {
        // The mark tells ReadBMPAfter that the next word is a palette index. That word has 16
        // bits, so higher bits of the index are not kept.
        PutU16(head + 6, kBMPMark);
        PutU16(head + 8, static_cast<u16>(paletteIndex));
    }
    PutU32(head + 10, offset);
    u8* info = head + kBMPFileHeaderBytes;
    PutU32(info, kBMPInfoHeaderBytes);
    PutU32(info + 4, static_cast<u32>(width));
    PutU32(info + 8, static_cast<u32>(height));  // positive: the rows are stored bottom-up
    PutU16(info + 12, 1);
    PutU16(info + 14, static_cast<u16>(depth));
    PutU32(info + 20, static_cast<u32>(image));
    stream->Write(sizeof head, head);

    if (colours > 0) {
        u8 table[kBMPColourTableEntries * 4];
        for (u32 i = 0; i < kBMPColourTableEntries; ++i) {
            u8* quad = table + 4 * i;
            if (palette != nullptr) {
                // Uses the set whose id is the palette index, or the first set if none matches.
                const GFXPaletteEntry& c = SetWithId(*palette, paletteIndex).colors[i];
                quad[0] = c.blue;
                quad[1] = c.green;
                quad[2] = c.red;
            } else {
                // Without a palette the table is a grey ramp: entry 100 is 100, 100, 100.
                quad[0] = quad[1] = quad[2] = static_cast<u8>(i);
            }
            quad[3] = 0;
        }
        stream->Write(sizeof table, table);
    }

    // Bottom row first; the bitmap itself is not touched.
    for (i32 y = height - 1; y >= 0; --y)
        stream->Write(static_cast<u32>(stride), pixels + static_cast<std::ptrdiff_t>(y) * stride);
    return stream->GetStatus() == STRM_OK;
}

// Writes BMP whatever the caller's options say, and needs no particular state beyond what WriteBMP
// checks.
bool GFXBitmap::SaveBMP(const char* fileName, u32 options) {
    FileWStream file;
    if (fileName == nullptr || !file.Open(fileName)) return false;
    const bool ok = Write(&file, options | kWriteBMP);
    file.Close();
    // The status is looked at again after Close, so an error that shows up only while closing is
    // reported too.
    return ok && file.GetStatus() == STRM_CLOSED;
}

// ---- GFXBitmapArray -------------------------------------------------------------

GFXBitmapArray::~GFXBitmapArray() { Free(); }

void GFXBitmapArray::Free() {
    // During Read the count is set before the list exists, so the pointer is tested and not the
    // count. Null slots are fine, as Destroy accepts null.
    if (bitmaps != nullptr) {
        for (i32 i = 0; i < count; ++i) {
            GFXBitmap::Destroy(bitmaps[i]);
            bitmaps[i] = nullptr;
        }
    }
    std::free(bitmaps);
    bitmaps = nullptr;
    std::free(userBlock);
    userBlock = nullptr;
    std::free(remap);
    remap = nullptr;
    // Cleared after the loop, which needs it to reach each member.
    count = 0;
    userSize = 0;
}

// Reads the array's head, its members and the optional "user" and "rmap" chunks. Anything held
// before is freed first, and a failure leaves the array empty.
bool GFXBitmapArray::Read(StreamIO* stream, u32 options) {
    Free();
    auto fail = [this]() {
        Free();
        return false;
    };

    // Members are kept here until the tree has been read: the list of count
    // slots is allocated only once the chunks that back it have arrived.
    std::vector<GFXBitmap*> members;
    // Until the copy below, the members belong to the local vector and Free cannot see them, so
    // this path destroys them itself.
    auto failMembers = [&members, &fail]() {
        for (GFXBitmap* m : members) GFXBitmap::Destroy(m);
        members.clear();
        return fail();
    };

    bool headSeen = false;
    u32 countdown = 0;
    while (!headSeen || countdown > 0) {
        u8 header[8];
        if (!stream->Read(8, header)) return failMembers();
        const u32 tag = GetU32(header);
        const u32 length = GetU32(header + 4);
        // A member uses up one count here, although Load reads several chunks for it.
        if (headSeen) --countdown;

        switch (tag) {
            case kTagPBMA:
                break;  // a container
            case kTagHead: {
                if (headSeen) return failMembers();
                u8 body[kArrayHeadBytes];
                if (!ReadBody(stream, length, body, sizeof body)) return failMembers();
                const i32 n = static_cast<i32>(GetU32(body + 4));
                countdown = GetU32(body) & kChunkCountMask;
                // Each member is one of the chunks the head announces.
                if (n < 0 || static_cast<u32>(n) > countdown) return failMembers();
                count = n;
                headSeen = true;
                break;
            }
            case kTagPBMP: {
                // The member's chunks follow its "PBMP" header at once.
                if (!headSeen) return failMembers();
                GFXBitmap* member = GFXBitmap::Load(stream, options);
                if (members.size() < static_cast<std::size_t>(count)) {
                    // A member that failed to load is kept as null, so those after it keep their
                    // places.
                    members.push_back(member);
                } else {
                    GFXBitmap::Destroy(member);  // beyond the count
                }
                break;
            }
            case kTagUser: {
                // The count is a divisor below, so a head with no members cannot have this chunk.
                if (!headSeen || count == 0) return failMembers();
                std::free(userBlock);
                userBlock = nullptr;
                userSize = 0;
                if (length > 0) {
                    userBlock = static_cast<u8*>(ReadMalloced(stream, length));
                    if (userBlock == nullptr) return failMembers();
                }
                // The block is split evenly: 24 bytes for 3 members make records of 8.
                userSize = length / static_cast<u32>(count);
                break;
            }
            case kTagRmap: {
                // Every member needs one 4-byte entry, so the loop below stays inside the block.
                // An empty chunk gets through only with a count of 0, and then the loop does not
                // touch the null pointer.
                if (!headSeen || static_cast<u64>(length) < 4 * static_cast<u64>(count)) return failMembers();
                std::free(remap);
                remap = nullptr;
                if (length > 0) {
                    remap = static_cast<u32*>(ReadMalloced(stream, length));
                    if (remap == nullptr) return failMembers();
                }
                // Entries must rise strictly, so no two members can claim the same slot.
                for (i32 i = 1; i < count; ++i)
                    if (remap[i] <= remap[i - 1]) return failMembers();
                break;
            }
            default:
                if (!SkipBytes(stream, length)) return failMembers();
                break;
        }
    }

    if (count > 0) {
        // calloc leaves null in the slots for which no member arrived.
        bitmaps = static_cast<GFXBitmap**>(std::calloc(static_cast<std::size_t>(count), sizeof *bitmaps));
        if (bitmaps == nullptr) return failMembers();
        std::copy(members.begin(), members.end(), bitmaps);
    }

    // The list now owns the members, so failure goes through fail; failMembers would destroy them
    // twice.
    if ((options & kApplyRemap) && remap != nullptr && !ApplyRemap()) return fail();
    return true;
}

u32 GFXBitmapArray::StoredSize() const {
    // The head chunk takes 16 bytes with its header, and the remap 8 more plus 4 a member: 3
    // members with a remap give 36.
    u32 size = remap != nullptr ? 24 + 4 * static_cast<u32>(count) : 16;
    if (userBlock != nullptr) size += 8 + userSize * static_cast<u32>(count);
    for (i32 i = 0; i < count; ++i)
        if (bitmaps[i] != nullptr) size += bitmaps[i]->StoredSize();
    return size;
}

bool GFXBitmapArray::Write(StreamIO* stream, u32 options) {
    // Checked before the first byte goes out. An array that ApplyRemap has spread with gaps has
    // null slots and is refused.
    for (i32 i = 0; i < count; ++i)
        if (bitmaps[i] == nullptr) return false;

    const u32 n = static_cast<u32>(count);
    u8 head[8 + 8 + kArrayHeadBytes];
    PutU32(head, kTagPBMA);
    PutU32(head + 4, StoredSize());
    PutU32(head + 8, kTagHead);
    PutU32(head + 12, kArrayHeadBytes);
    // Counts the members and the optional chunks: 3 members with a remap and no user block give 4.
    PutU32(head + 16, n + (userBlock != nullptr ? 1 : 0) + (remap != nullptr ? 1 : 0));
    PutU32(head + 20, n);
    stream->Write(sizeof head, head);
    if (userBlock != nullptr) {
        WriteChunkHeader(stream, kTagUser, userSize * n);
        if (userSize * n > 0) stream->Write(userSize * n, userBlock);
    }
    if (remap != nullptr) {
        WriteChunkHeader(stream, kTagRmap, 4 * n);
        // Entries go out one at a time through PutU32, which fixes their byte order.
        for (u32 i = 0; i < n; ++i) {
            u8 word[4];
            PutU32(word, remap[i]);
            stream->Write(4, word);
        }
    }
    for (i32 i = 0; i < count; ++i) bitmaps[i]->Write(stream, options);
    return stream->GetStatus() == STRM_OK;
}

// Spreads the members to the slots named by the remap. With remap 0, 2, 5 the three members land
// in slots 0, 2 and 5 of a list of 6, and slots 1, 3 and 4 are null. Their user records move with
// them.
bool GFXBitmapArray::ApplyRemap() {
    if (remap == nullptr || count <= 0) return false;
    for (i32 i = 1; i < count; ++i)
        if (remap[i] <= remap[i - 1]) return false;
    // The entries rise, so the last one is the highest slot. The sum is done in 64 bits because an
    // entry may be the largest 32-bit value.
    const i64 slots = static_cast<i64>(remap[count - 1]) + 1;
    if (slots > INT32_MAX) return false;

    // Both new blocks are allocated before anything old is freed, so running out of memory leaves
    // the array unchanged.
    auto* list = static_cast<GFXBitmap**>(std::calloc(static_cast<std::size_t>(slots), sizeof(GFXBitmap*)));
    if (list == nullptr) return false;
    u8* records = nullptr;
    if (userBlock != nullptr && userSize > 0) {
        records = static_cast<u8*>(std::calloc(static_cast<std::size_t>(slots), userSize));
        if (records == nullptr) {
            std::free(list);
            return false;
        }
    }
    i32 next = 0;
    for (i64 slot = 0; slot < slots; ++slot) {
        // Rising entries let one pass suffice: next moves on only when its slot has been reached.
        if (next < count && remap[next] == slot) {
            list[slot] = bitmaps[next];
            if (records != nullptr)
                std::memcpy(records + slot * userSize, userBlock + static_cast<std::size_t>(next) * userSize,
                            userSize);
            ++next;
        }
    }
    // Frees only the old pointer list; the bitmaps themselves now hang in the new one.
    std::free(bitmaps);
    std::free(userBlock);
    std::free(remap);
    bitmaps = list;
    userBlock = records;
    // With the remap gone, a second call returns false and does not spread the members again.
    remap = nullptr;
    count = static_cast<i32>(slots);
    return true;
}

// Passes no options, so palettes are skipped and a remap is kept but not applied. The caller
// deletes the array.
GFXBitmapArray* LoadBitmapArray(StreamIO* stream) {
    auto* array = new GFXBitmapArray();
    if (!array->Read(stream, 0)) {
        delete array;
        return nullptr;
    }
    return array;
}
