// The decoding streams: the common filter over a source, LZH and run-length.
#include "core/compress.h"

#include <cstring>

using namespace lzh;

namespace {

constexpr u32 kScratch = 500;  // piece size of forward skips

}  // namespace


// ---- DecoderRStream -------------------------------------------------------------

DecoderRStream::DecoderRStream(u32 capabilityKind) : kind(capabilityKind) { status = STRM_NOT_ATTACHED; }

// By now the derived part is gone, so Detaching resolves to the empty one here. A decoder that
// must move its source on detaching has to call Close in its own destructor, after which this call
// finds no source.
DecoderRStream::~DecoderRStream() { DecoderRStream::Close(); }

void DecoderRStream::Attach(StreamIO* src) {
    // Close comes before the new binding because Detaching may move the old source. When the same
    // source is attached again, sourceStart is then taken at the position Detaching left.
    if (source) Close();
    source = src;
    if (!source) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    // A backward SetPosition restarts from here, not from the source's
    // position 0 (which over a volume item read from a file is the start of
    // the volume).
    sourceStart = source->GetPosition();
    Restart();
    status = source->GetStatus();
}

u32 DecoderRStream::GetPosition() { return source ? count : 0; }

u32 DecoderRStream::SourceUsed() { return source ? source->GetPosition() - sourceStart : 0; }

u32 DecoderRStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return kind;
        case STRM_CAP_READ:
        case STRM_CAP_POSITION:
        case STRM_CAP_FILTER: return 1;
        default: return 0;
    }
}

bool DecoderRStream::Flush() { return status != STRM_NOT_ATTACHED; }

// The two decoders recover differently from this status: LZHRStream::Read takes its status afresh
// from the source, while RLERStream refuses to read until the next Attach.
bool DecoderRStream::Write(u32, const void*) {
    status = STRM_ILLEGAL;
    return false;
}

bool DecoderRStream::Skip(u32 bytes) {
    u8 scratch[kScratch];
    bool ok = true;
    while (bytes > 0) {
        const u32 piece = bytes < kScratch ? bytes : kScratch;
        ok = Read(piece, scratch);
        if (!ok) break;
        bytes -= piece;
    }
    return ok;
}

bool DecoderRStream::SetPosition(i32 pos) {
    if (!source || pos < 0) return false;
    const u32 target = static_cast<u32>(pos);
    if (target < count) {
        if (!source->SetPosition(static_cast<i32>(sourceStart))) {
            status = source->GetStatus();
            return false;
        }
        Restart();
    }
    // Restart has set count to 0 after a backward move, so one subtraction serves both directions.
    // With count 1000, position 1200 skips 200 bytes, while position 300 starts over and skips
    // 300.
    return Skip(target - count);
}

void DecoderRStream::Close() {
    if (!source) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    Detaching();
    Flush();
    source = nullptr;
    status = STRM_NOT_ATTACHED;
}

// ---- LZHRStream ----------------------------------------------------------------

LZHRStream::LZHRStream() : DecoderRStream(STRM_KIND_LZH_READ), ring(new u8[RING_SIZE]) {}

LZHRStream::LZHRStream(StreamIO* src) : LZHRStream() { Attach(src); }

LZHRStream::~LZHRStream() {
    // Here, not in the base's destructor, so that the source is handed back.
    Close();
    delete[] ring;
}

void LZHRStream::Detaching() {
    // Without a Read the source is left where the caller has it.
    if (!started) return;
    started = false;
    const u32 end = codec.BytesUsed();
    // The read-ahead usually leaves the source beyond the compressed data. With sourceStart 100
    // and 37 bytes used, it is put at 137.
    if (end != codec.BytesFetched() || codec.SourceDry()) source->SetPosition(static_cast<i32>(sourceStart + end));
}

u32 LZHRStream::SourceUsed() { return source ? codec.BytesUsed() : 0; }

void LZHRStream::Restart() {
    // The codec takes the source's current position as the start of the data, so the source must
    // already be there.
    codec.Start(source);
    std::memset(ring, 0, RING_SIZE);
    // This must equal the ring LZHWStream::Attach sets up, since early matches may point into it:
    // 4036 spaces, then 119 zero bytes.
    std::memset(ring, ' ', RING_START);
    r = RING_START;
    matchPos = matchLen = copied = 0;
    count = 0;
    // Decoding starts over with the source's status, as Attach leaves it.
    status = source->GetStatus();
}

// A match may be longer than what the caller still wants. matchPos, matchLen and copied carry the
// rest over: after 10 bytes of a 60-byte match, the next call goes on at copied = 10.
bool LZHRStream::Read(u32 size, void* data) {
    if (!source) return false;
    started = true;
    status = source->GetStatus();
    // The read-ahead may have met the source's end before the decoding did.
    if (status == STRM_EOS && !codec.Overran()) status = STRM_OK;
    if (status != STRM_OK) return false;
    u8* out = static_cast<u8*>(data);
    u8* const end = out + size;
    u32 at = r;
    while (out != end) {
        if (copied < matchLen) {
            const u32 left = static_cast<u32>(end - out);
            const u32 n = matchLen - copied < left ? matchLen - copied : left;
            u32 from = (matchPos + copied) & (N - 1);
            // Eight bytes at a time where neither side wraps and the source
            // does not run into the bytes being written (it starts 8 or more
            // behind them, or ahead of them), else byte by byte.
            if (n >= 8 && from + n <= N && at + n <= N && ((at - from) & (N - 1)) >= 8) {
                u32 k = 0;
                for (; k + 8 <= n; k += 8) {
                    u64 v;
                    std::memcpy(&v, ring + from + k, 8);
                    std::memcpy(ring + at + k, &v, 8);
                    std::memcpy(out + k, &v, 8);
                }
                // The last one to seven bytes: n = 13 takes one block of eight and five single
                // bytes.
                for (; k < n; ++k) out[k] = ring[at + k] = ring[from + k];
                out += n;
                at = (at + n) & (N - 1);
                copied += n;
                continue;
            }
            // Each byte is stored before the next is read, so a match may overlap its own output:
            // at distance 1 it repeats the previous byte.
            for (u32 k = 0; k < n; ++k) {
                const u8 b = ring[from & (N - 1)];
                ++from;
                *out++ = b;
                ring[at] = b;
                at = (at + 1) & (N - 1);
            }
            copied += n;
            continue;
        }
        const u32 c = codec.DecodeChar();
        if (c < 256) {
            *out++ = static_cast<u8>(c);
            ring[at] = static_cast<u8>(c);
            at = (at + 1) & (N - 1);
        } else {
            const u32 d = codec.DecodePosition();
            // Position 0 means the byte just before. The mask wraps the unsigned difference: at =
            // 10 and d = 20 give 4085.
            matchPos = (at - d - 1) & (N - 1);
            // Inverse of the encoder's 255 - THRESHOLD + length: symbol 256 is length 3, symbol
            // 313 is length 60.
            matchLen = c - 255 + THRESHOLD;
            copied = 0;
        }
    }
    r = at;
    count += size;
    return true;
}

// ---- RLERStream ----------------------------------------------------------------

RLERStream::RLERStream() : DecoderRStream(STRM_KIND_RLE_READ) {}

// Attach runs in the body, where the virtual Restart already resolves to this class.
RLERStream::RLERStream(StreamIO* src) : RLERStream() { Attach(src); }

void RLERStream::Restart() {
    runByte = 0;
    runCount = 0;
    literalCount = 0;
    count = 0;
}

bool RLERStream::SetPosition(i32 pos) { return status == STRM_OK && DecoderRStream::SetPosition(pos); }

// A run or literal stretch may span calls. Here count grows as bytes are delivered, so after a
// failure it includes those already handed out.
bool RLERStream::Read(u32 size, void* data) {
    if (status != STRM_OK || !source) return false;
    if (size == 0) return true;
    u8* out = static_cast<u8*>(data);
    u32 done = 0;
    while (done < size) {
        if (literalCount > 0) {
            const u32 want = size - done;
            const u32 n = want < static_cast<u32>(literalCount) ? want : static_cast<u32>(literalCount);
            if (!source->Read(n, out + done)) {
                status = source->GetStatus();
                return false;
            }
            done += n;
            count += n;
            // n is at most literalCount, hence at most 127, so both casts keep the value.
            literalCount = static_cast<i8>(literalCount - static_cast<i8>(n));
            continue;
        }
        if (runCount > 0) {
            out[done++] = runByte;
            --runCount;
            ++count;
            continue;
        }
        u8 control = 0;
        if (!source->Read(1, &control)) {
            status = source->GetStatus();
            return false;
        }
        // 0x85 0x41 gives five bytes of 0x41, and 0x03 announces three literals. A count of zero
        // yields nothing, and the loop reads the next control byte.
        if (control & 0x80) {
            if (!source->Read(1, &runByte)) {
                status = source->GetStatus();
                return false;
            }
            runCount = static_cast<u8>(control & 0x7F);
        } else {
            literalCount = static_cast<i8>(control);
        }
    }
    return true;
}
