#include "core/compress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lzh;

namespace {

// Codes of the upper 6 bits of a match position: 1 code of 3 bits, 3 of 4,
// 8 of 5, 12 of 6, 24 of 7 and 16 of 8, in increasing order, each code the
// previous one plus 2^(8 - previous length).
struct PositionTables {
    std::array<u8, 64> p_len{};
    std::array<u8, 64> p_code{};
    std::array<u8, 256> d_code{};
    std::array<u8, 256> d_len{};
};

constexpr PositionTables MakePositionTables() {
    PositionTables t{};
    constexpr int groups[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    int i = 0;
    for (const auto& g : groups) {
        for (int k = 0; k < g[1]; ++k) t.p_len[i++] = static_cast<u8>(g[0]);
    }
    int code = 0;
    for (i = 0; i < 64; ++i) {
        t.p_code[i] = static_cast<u8>(code);
        const int span = 1 << (8 - t.p_len[i]);
        for (int k = 0; k < span; ++k) {
            t.d_code[code + k] = static_cast<u8>(i);
            t.d_len[code + k] = t.p_len[i];
        }
        code += span;
    }
    return t;
}

constexpr PositionTables kPos = MakePositionTables();
static_assert(kPos.p_code[0] == 0x00 && kPos.p_code[1] == 0x20 && kPos.p_code[2] == 0x30 &&
              kPos.p_code[3] == 0x40 && kPos.p_code[4] == 0x50 && kPos.p_code[5] == 0x58 &&
              kPos.p_code[6] == 0x60 && kPos.p_code[63] == 0xFF);
static_assert(kPos.d_code[0xFF] == 63 && kPos.d_len[0xFF] == 8 && kPos.d_len[0x1F] == 3);

constexpr u32 kScratch = 500;  // piece size of forward skips

// Eight bytes read with the first one most significant, whatever the host.
inline u64 BigEndianWord(const u8* bytes) {
    u64 v;
    std::memcpy(&v, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
}

}  // namespace

// ---- LZHCodec ------------------------------------------------------------------

void LZHCodec::Start(StreamIO* stream) {
    io = stream;
    base = stream ? stream->GetPosition() : 0;
    bits = 0;
    bitCount = 0;
    fed = fetched = 0;
    dry = false;
    bufPos = bufEnd = 0;
    for (int i = 0; i < N_CHAR; ++i) {
        freq[i] = 1;
        son[i] = static_cast<u16>(i + T);
        prnt[i + T] = static_cast<u16>(i);
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        freq[j] = static_cast<u16>(freq[i] + freq[i + 1]);
        son[j] = static_cast<u16>(i);
        prnt[i] = prnt[i + 1] = static_cast<u16>(j);
    }
    for (int i = T; i < T + kFreqPad; ++i) freq[i] = 0xFFFF;
    prnt[R] = 0;
    putbuf = 0;
    putlen = 0;
}

void LZHCodec::Reconst() {
    // Keep the leaves, halving their frequencies, packed to the front: they
    // stay in increasing order, as every node of the tree was.
    u16 leafFreq[N_CHAR];
    u16 leafSon[N_CHAR];
    u32 leaves = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            leafFreq[leaves] = static_cast<u16>((freq[i] + 1) / 2);
            leafSon[leaves] = son[i];
            ++leaves;
        }
    }
    // Rebuild the inner nodes from pairs, each placed after every node of
    // equal or lower frequency. The pair sums never decrease, so the result is
    // a merge of the leaves and the inner nodes in the order they are made, a
    // leaf first on equal frequencies; positions up to the pair being summed
    // are final when it is summed, since a sum lies above both its parts.
    u16 innerFreq[N_CHAR];
    u16 innerSon[N_CHAR];
    u32 nextLeaf = 0;
    u32 nextInner = 0;
    u32 made = 0;
    u32 placed = 0;
    const auto place = [&](u32 upTo) {
        for (; placed < upTo; ++placed) {
            if (nextInner == made || (nextLeaf < leaves && leafFreq[nextLeaf] <= innerFreq[nextInner])) {
                freq[placed] = leafFreq[nextLeaf];
                son[placed] = leafSon[nextLeaf++];
            } else {
                freq[placed] = innerFreq[nextInner];
                son[placed] = innerSon[nextInner++];
            }
        }
    };
    for (u32 i = 0; made < N_CHAR - 1; i += 2) {
        place(i + 2);
        innerFreq[made] = static_cast<u16>(freq[i] + freq[i + 1]);
        innerSon[made] = static_cast<u16>(i);
        ++made;
    }
    place(T);
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T) {
            prnt[k] = static_cast<u16>(i);
        } else {
            prnt[k] = prnt[k + 1] = static_cast<u16>(i);
        }
    }
}

u32 LZHCodec::FirstAtLeast(u32 k, u32 from) const {
    // The frequencies never decrease along the array, and long runs of equal
    // ones are usual (a flat model has hundreds), so the search goes eight at
    // a time; the sentinel at T, and the padding after it, stop it.
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<short>(k));
    const __m128i zero = _mm_setzero_si128();
    for (;; from += 8) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(freq + from));
        // freq >= k exactly where k - freq saturates to zero.
        const u32 mask = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(key, f), zero)));
        if (mask != 0) return from + (static_cast<u32>(std::countr_zero(mask)) >> 1);
    }
#else
    while (k > freq[from]) ++from;
    return from;
#endif
}

void LZHCodec::UpdateFrom(u32 c) {
    do {
        const u32 k = ++freq[c];
        u32 l = c + 1;
        if (k > freq[l]) {
            l = FirstAtLeast(k, l + 1) - 1;
            freq[c] = freq[l];
            freq[l] = static_cast<u16>(k);

            const u32 i = son[c];
            prnt[i] = static_cast<u16>(l);
            if (i < T) prnt[i + 1] = static_cast<u16>(l);

            const u32 j = son[l];
            son[l] = static_cast<u16>(i);

            prnt[j] = static_cast<u16>(c);
            if (j < T) prnt[j + 1] = static_cast<u16>(c);
            son[c] = static_cast<u16>(j);

            c = l;
        }
    } while ((c = prnt[c]) != 0);
}

void LZHCodec::Update(u32 symbol, const u16* walk, u32 depth) {
    if (freq[R] == MAX_FREQ) {
        Reconst();
        UpdateFrom(prnt[symbol + T]);
        return;
    }
    // Until the first swap the nodes to visit are the walk's, read back from
    // the leaf: no parent link has to be loaded before the next frequency.
    for (u32 at = depth;; --at) {
        const u32 c = walk[at];
        const u32 k = ++freq[c];
        if (k > freq[c + 1]) {
            freq[c] = static_cast<u16>(k - 1);
            UpdateFrom(c);
            return;
        }
        if (at == 0) return;
    }
}

void LZHCodec::PutCode(u32 l, u16 c) {
    putbuf = static_cast<u16>(putbuf | (c >> putlen));
    putlen = static_cast<u8>(putlen + l);
    if (putlen >= 8) {
        PutByte(static_cast<u8>(putbuf >> 8));
        putlen = static_cast<u8>(putlen - 8);
        if (putlen >= 8) {
            PutByte(static_cast<u8>(putbuf));
            putlen = static_cast<u8>(putlen - 8);
            putbuf = static_cast<u16>(c << (l - putlen));
        } else {
            putbuf = static_cast<u16>(putbuf << 8);
        }
    }
}

void LZHCodec::EncodeChar(u32 c) {
    // Path bits from the leaf up to the root, the root's end most significant.
    // The tree can grow deeper than 16 levels before it is rebuilt, so the
    // code is collected in 32 bits and put out in two pieces when it is long
    // (and the walk, kept for the update, is given room for any depth).
    u16 walk[N_CHAR + 1];
    u32 top = N_CHAR;
    u32 code = 0;
    u32 length = 0;
    u32 k = prnt[c + T];
    do {
        walk[top--] = static_cast<u16>(k);
        code >>= 1;
        if (k & 1) code += 0x80000000u;
        ++length;
    } while ((k = prnt[k]) != R);
    walk[top] = R;
    if (length <= 16) {
        PutCode(length, static_cast<u16>(code >> 16));
    } else {
        PutCode(16, static_cast<u16>(code >> 16));
        PutCode(length - 16, static_cast<u16>(code));
    }
    Update(c, walk + top, N_CHAR - top);
}

void LZHCodec::EncodePosition(u32 p) {
    const u32 upper = p >> 6;
    PutCode(kPos.p_len[upper], static_cast<u16>(kPos.p_code[upper] << 8));
    PutCode(6, static_cast<u16>((p & 0x3F) << 10));
}

void LZHCodec::PutByte(u8 b) {
    if (bufEnd == kBufferSize) FlushOutput();
    buf[bufEnd++] = b;
}

void LZHCodec::FlushOutput() {
    if (bufEnd == 0) return;
    io->Write(bufEnd, buf);
    bufEnd = 0;
}

void LZHCodec::EncodeEnd() {
    if (putlen != 0) PutByte(static_cast<u8>(putbuf >> 8));
    PutByte(0);
    putbuf = 0;
    putlen = 0;
    FlushOutput();
}

bool LZHCodec::Fetch() {
    if (dry || io == nullptr) return false;
    bufPos = 0;
    if (io->Read(kBufferSize, buf)) {
        bufEnd = kBufferSize;
        fetched += kBufferSize;
        return true;
    }
    // The data ends inside this piece, and a failed read need not say how
    // much it delivered: go back and take what is there byte by byte.
    dry = true;
    bufEnd = 0;
    if (!io->SetPosition(static_cast<i32>(base + fetched))) return false;
    while (bufEnd < kBufferSize && io->Read(1, buf + bufEnd)) ++bufEnd;
    fetched += bufEnd;
    return bufEnd > 0;
}

void LZHCodec::FillBits() {
    while (bitCount <= 56) {
        if (bufEnd - bufPos >= 8) {
            // Whole bytes up to the buffer's capacity at once. The bits of the
            // next byte that also land in the low end are its true bits, so
            // the next fill, which ORs that byte in again, leaves them alone.
            bits |= BigEndianWord(buf + bufPos) >> bitCount;
            const u32 n = (63 - bitCount) >> 3;
            bufPos += n;
            fed += n;
            bitCount += n * 8;
            return;
        }
        u8 b = 0;  // past the end of the data: zero bits
        if (bufPos < bufEnd || Fetch()) b = buf[bufPos++];
        bits |= static_cast<u64>(b) << (56 - bitCount);
        bitCount += 8;
        ++fed;
    }
}

u32 LZHCodec::BytesUsed() const {
    const u64 used = (BitsUsed() + 7) / 8 + 1;
    if (dry && used > fetched) return fetched;
    return static_cast<u32>(used);
}

u32 LZHCodec::DecodeChar() {
    // Codes stay below 24 bits in practice (a leaf d levels deep needs a root
    // frequency near Fibonacci(d + 2), and the root stays at most 0x8000), so
    // the refill inside the walk is there only for safety.
    if (bitCount < 32) FillBits();
    u16 walk[N_CHAR + 1];
    walk[0] = R;
    u32 depth = 0;
    u32 c = son[R];
    // The bit buffer in locals for the walk; FillBits works on the members.
    u64 b = bits;
    u32 count = bitCount;
    while (c < static_cast<u32>(T)) {
        if (count == 0) {
            bits = b;
            bitCount = count;
            FillBits();
            b = bits;
            count = bitCount;
        }
        c += static_cast<u32>(b >> 63);
        walk[++depth] = static_cast<u16>(c);
        c = son[c];
        b <<= 1;
        --count;
    }
    bits = b;
    bitCount = count;
    c -= T;
    Update(c, walk, depth);
    return c;
}

u32 LZHCodec::DecodePosition() {
    // The upper 6 bits come from a code of 3 to 8 bits read as a byte and
    // extended; the lower 6 follow raw: 9 to 14 bits in all.
    if (bitCount < 14) FillBits();
    const u32 peek = static_cast<u32>(bits >> 50);  // 14 bits
    const u32 i = peek >> 6;
    const u32 length = kPos.d_len[i] + 6u;
    const u32 low = (peek >> (14 - length)) & 0x3F;
    bits <<= length;
    bitCount -= length;
    return (static_cast<u32>(kPos.d_code[i]) << 6) | low;
}

// ---- DecoderRStream -------------------------------------------------------------

DecoderRStream::DecoderRStream(u32 capabilityKind) : kind(capabilityKind) { status = STRM_NOT_ATTACHED; }

DecoderRStream::~DecoderRStream() { DecoderRStream::Close(); }

void DecoderRStream::Attach(StreamIO* src) {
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
    if (!started) return;
    started = false;
    const u32 end = codec.BytesUsed();
    if (end != codec.BytesFetched() || codec.SourceDry()) source->SetPosition(static_cast<i32>(sourceStart + end));
}

void LZHRStream::Restart() {
    codec.Start(source);
    std::memset(ring, 0, RING_SIZE);
    std::memset(ring, ' ', RING_START);
    r = RING_START;
    matchPos = matchLen = copied = 0;
    count = 0;
    // Decoding starts over with the source's status, as Attach leaves it.
    status = source->GetStatus();
}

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
                for (; k < n; ++k) out[k] = ring[at + k] = ring[from + k];
                out += n;
                at = (at + n) & (N - 1);
                copied += n;
                continue;
            }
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
            matchPos = (at - d - 1) & (N - 1);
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

RLERStream::RLERStream(StreamIO* src) : RLERStream() { Attach(src); }

void RLERStream::Restart() {
    runByte = 0;
    runCount = 0;
    literalCount = 0;
    count = 0;
}

bool RLERStream::SetPosition(i32 pos) { return status == STRM_OK && DecoderRStream::SetPosition(pos); }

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

// ---- LZHWStream ----------------------------------------------------------------

// The trees of some first bytes, and for running on a thread its own copy of
// the ring and the matches it found. One word per node: nodes 0 .. N - 1 are
// ring positions, N (NIL) a sink for links to nothing, N + 1 .. N + 256 the
// roots (right child only), one per first byte. Bits 0 .. 31 hold the node's
// bytes 1 .. 4 read big-endian (byte 0 is common to its tree), so that most
// comparisons are decided by the word the walk loads anyway; bits 32 .. 47 the
// right (greater) child, 48 .. 63 the left. Eight bytes a node keep the trees
// in a 32 KB first-level cache. dad holds the parent of each node in one of
// the lane's trees, else NIL.
struct LZHWStream::Lane {
    u64 nodes[N + 257];
    u16 dad[N + 1];
    u8 ring[RING_SIZE + 8];
    std::vector<u32> found[2];  // (length << 16) | position per insertion, in step order
};

// The threads of an encoder and what they hand each other, all under one
// mutex. The lanes run a round per piece: lanes 0 .. active - 1 take part,
// handed of them have been taken by a thread, running are not finished. A
// lane's state belongs to the thread that took it until it is finished, and
// to the caller between rounds.
// The token blocks go to the coder in turn; a block belongs to the coder from
// the moment the caller hands it over (withCoder set) until the coder, having
// coded it, clears withCoder, and to the caller otherwise: neither side reads
// or writes a block, the codec or the target while the other owns them.
struct LZHWStream::Crew {
    struct Block {
        std::vector<u32> tokens;
        u32 count = 0;
        bool withCoder = false;
    };

    std::mutex mutex;
    std::condition_variable toLanes;
    std::condition_variable toCoder;
    std::condition_variable toCaller;
    bool quit = false;
    u32 active = 0;
    u32 handed = 0;
    u32 running = 0;
    Piece piece;
    u32 slot = 0;
    Block blocks[2];
    u32 callerBlock = 0;  // the block the caller fills next
    u32 coderBlock = 0;   // the block the coder codes next
    bool failed = false;  // the target failed under the coder
    std::vector<std::thread> lanes;
    std::thread coder;

    // Runs the next lane of the round no thread has taken, with the mutex
    // held by lock on entry and exit but not while the lane runs.
    void RunNextLane(LZHWStream& encoder, std::unique_lock<std::mutex>& lock);
};

namespace {

// A name for the thread in the process's task list.
void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// The cores this process may run on (its affinity mask, which taskset and
// container limits narrow), else the machine's.
u32 AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<u32>(count);
    }
    return std::thread::hardware_concurrency();
}

void ResetLane(LZHWStream::Lane& lane);

}  // namespace

LZHWStream::LZHWStream() : ring(new u8[RING_SIZE + 8]()) {
    MakeLanes(1);
    const u32 cores = AvailableCores();
    if (cores > 1) {
        SetThreads(cores - 2 < 2 ? 2 : cores - 2);
    } else {
        SetThreads(1, ~u32{0});
    }
    status = STRM_NOT_ATTACHED;
}

void LZHWStream::SetThreads(u32 count, u32 minSteps, u32 stepsPerPiece) {
    threads = count < 1 ? 1 : (count > kLanes ? kLanes : count);
    minParallel = minSteps;
    pieceSteps = stepsPerPiece < 1 ? 1 : stepsPerPiece;
}

LZHWStream::LZHWStream(StreamIO* tgt) : LZHWStream() { Attach(tgt); }

LZHWStream::~LZHWStream() {
    LZHWStream::Close();
    StopCrew();
    delete[] ring;
    for (auto* lane : lanes) delete lane;
}

void LZHWStream::MakeLanes(u32 count) {
    for (u32 k = 0; k < count; ++k) {
        if (lanes[k]) continue;
        lanes[k] = new Lane();
        ResetLane(*lanes[k]);
    }
}

namespace {

inline u32 Kid(u64 word, u32 side) { return static_cast<u32>(word >> (32 + 16 * side)) & 0xFFFF; }

inline void SetKid(u64& word, u32 side, u32 kid) {
    const u32 shift = 32 + 16 * side;
    word = (word & ~(u64{0xFFFF} << shift)) | (u64{kid} << shift);
}

// left when less is 1, right when it is 0, without a branch: the side a walk
// takes is as good as random, and a mispredicted jump costs more than a step.
template <typename V>
inline V Pick(u32 less, V right, V left) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("test %[less], %[less]\n\tcmovnz %[left], %[right]"
        : [right] "+r"(right)
        : [less] "r"(less), [left] "r"(left)
        : "cc");
    return right;
#else
    return right ^ ((right ^ left) & (V{0} - static_cast<V>(less)));
#endif
}

// The side of parent on which kid hangs (0 right, 1 left).
inline u32 SideOf(u64 parent, u32 kid) { return Kid(parent, 0) == kid ? 0 : 1; }

// Every tree of the lane empty.
void ResetLane(LZHWStream::Lane& lane) {
    for (int k = N + 1; k <= N + 256; ++k) SetKid(lane.nodes[k], 0, NIL);
    for (int k = 0; k < N; ++k) lane.dad[k] = NIL;
}

}  // namespace

void LZHWStream::Attach(StreamIO* tgt) {
    if (target) Close();
    target = tgt;
    if (!target) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    codec.Start(target);
    for (auto* lane : lanes) {
        if (lane) ResetLane(*lane);
    }
    if (crew) {
        // The coder is idle; a failure of the last target is forgotten.
        std::lock_guard<std::mutex> lock(crew->mutex);
        crew->failed = false;
    }
    std::memset(owner, 0, sizeof owner);
    std::memset(ring, 0, RING_SIZE);
    std::memset(ring, ' ', RING_START);
    s = 0;
    r = RING_START;
    len = 0;
    primed = false;
    matchPosition = matchLength = lastMatchLength = 0;
    i = 0;
    inputCount = writtenCount = 0;
    status = target->GetStatus();
}

namespace {

// One insertion into the match trees, step by step, so that two insertions
// into different trees can be walked side by side: each step waits on the
// load of the next node, and two walks overlap those waits.
struct TreeWalk {
    u64* t;
    u16* dad;
    const u8* ring;
    const u8* key;
    u32 node;
    u32 mine;
    u32 best;
    u32 p;
    u32 q;
    u32 side;
    u64 cur;

    // A match scores (length << 12) + 4096 - distance: the longest, and among
    // equally long ones the nearest, scores highest. Starting from the score
    // just below any match longer than THRESHOLD keeps shorter ones out.
    static constexpr u32 kNoMatch = (THRESHOLD + 1) << 12;

    // False when the tree is empty: nothing to walk.
    bool Begin(u64* nodes, u16* parents, const u8* text, u32 at) {
        t = nodes;
        dad = parents;
        ring = text;
        node = at;
        key = &ring[node];
        // The node's bytes stay as they are while it is in the tree: a ring
        // byte is overwritten only after every node whose string covers it is
        // deleted.
        mine = static_cast<u32>(BigEndianWord(key + 1) >> 32);
        t[node] = mine | (u64{NIL} << 32) | (u64{NIL} << 48);
        best = kNoMatch;
        p = N + 1 + key[0];
        side = 0;
        q = Kid(t[p], 0);
        if (q == NIL) return false;
        cur = t[q];
        return true;
    }

    // One node down; false when the walk has ended (at a leaf, or at a full
    // match, side 2).
    bool Step() {
        p = q;
        // Both children's words are loaded while the node's key is compared,
        // so that the next step is a choice between loaded values rather than
        // a load after the comparison. NIL has a word.
        const u32 right = Kid(cur, 0);
        const u32 left = Kid(cur, 1);
        const u64 rightWord = t[right];
        const u64 leftWord = t[left];
        const u32 other = static_cast<u32>(cur);
        u32 k;
        u32 less;
        if (mine != other) [[likely]] {
            k = 1 + (static_cast<u32>(std::countl_zero(mine ^ other)) >> 3);
            less = mine < other;
        } else {
            // Bytes 0 .. 4 agree: on in the ring, eight bytes at a time as
            // big-endian words, whose order is the order of their first
            // differing byte; the last word is masked to the F bytes compared
            // (the ring has room for the read past them).
            const u8* text = &ring[p];
            k = 5;
            u64 a = 0;
            u64 b = 0;
            u64 diff = 0;
            for (;;) {
                a = BigEndianWord(key + k);
                b = BigEndianWord(text + k);
                diff = a ^ b;
                if (k > F - 8) diff &= ~u64{0} << (8 * (k + 8 - F));
                if (diff != 0) break;
                k += 8;
                if (k >= F) break;
            }
            if (k >= F) {
                side = 2;  // a full match
                return false;
            }
            k += static_cast<u32>(std::countl_zero(diff)) >> 3;
            less = a < b;
        }
        // 4096 - distance is (p - node) mod 4096, distances being 1 .. 4095.
        const u32 score = (k << 12) + ((p - node) & (N - 1));
        best = score > best ? score : best;
        side = less;
        q = Pick(less, right, left);
        if (q == NIL) return false;
        cur = Pick(less, rightWord, leftWord);
        return true;
    }

    // Links the node in where the walk ended and sets the match found.
    void Finish(int& matchPosition, int& matchLength) {
        if (side == 2) {
            matchPosition = static_cast<int>(((node - p) & (N - 1)) - 1);
            matchLength = F;
            // A full match: node takes p's place in the tree.
            const u32 up = dad[p];
            t[node] = (t[p] & ~u64{0xFFFFFFFF}) | mine;
            dad[Kid(t[p], 1)] = static_cast<u16>(node);
            dad[Kid(t[p], 0)] = static_cast<u16>(node);
            dad[node] = static_cast<u16>(up);
            SetKid(t[up], SideOf(t[up], p), node);
            dad[p] = NIL;
            return;
        }
        SetKid(t[p], side, node);
        dad[node] = static_cast<u16>(p);
        if (best == kNoMatch) {
            matchLength = 0;
        } else {
            matchLength = static_cast<int>(best >> 12);
            matchPosition = static_cast<int>(4095 - (best & 4095));
        }
    }
};

}  // namespace

namespace {

// Removes node p from the trees of t and dad, if it is in one.
void DeleteFrom(u64* t, u16* dad, u32 p) {
    if (dad[p] == NIL) return;
    const u32 right = Kid(t[p], 0);
    const u32 left = Kid(t[p], 1);
    u32 q;
    if (right == NIL) {
        q = left;
    } else if (left == NIL) {
        q = right;
    } else {
        // The predecessor: the rightmost node of the left subtree.
        q = left;
        if (Kid(t[q], 0) != NIL) {
            do {
                q = Kid(t[q], 0);
            } while (Kid(t[q], 0) != NIL);
            const u32 qDad = dad[q];
            const u32 qLeft = Kid(t[q], 1);
            SetKid(t[qDad], 0, qLeft);
            dad[qLeft] = static_cast<u16>(qDad);
            SetKid(t[q], 1, left);
            dad[left] = static_cast<u16>(q);
        }
        SetKid(t[q], 0, right);
        dad[right] = static_cast<u16>(q);
    }
    const u32 up = dad[p];
    dad[q] = static_cast<u16>(up);
    SetKid(t[up], SideOf(t[up], p), q);
    dad[p] = NIL;
}

// A found match as the lanes record it.
inline u32 PackMatch(int length, int position) {
    return (static_cast<u32>(length) << 16) | static_cast<u32>(position & 0xFFFF);
}

}  // namespace

void LZHWStream::InsertNode(int node) {
    Lane& lane = LaneOf(node);
    TreeWalk w;
    if (w.Begin(lane.nodes, lane.dad, ring, static_cast<u32>(node))) {
        while (w.Step()) {
        }
    }
    w.Finish(matchPosition, matchLength);
}

void LZHWStream::InsertTwo(int first, int second, int& firstLength, int& firstPosition) {
    Lane& laneA = LaneOf(first);
    Lane& laneB = LaneOf(second);
    TreeWalk a;
    TreeWalk b;
    bool goA = a.Begin(laneA.nodes, laneA.dad, ring, static_cast<u32>(first));
    bool goB = b.Begin(laneB.nodes, laneB.dad, ring, static_cast<u32>(second));
    while (goA && goB) {
        goA = a.Step();
        goB = b.Step();
    }
    while (goA) goA = a.Step();
    while (goB) goB = b.Step();
    a.Finish(firstPosition, firstLength);
    b.Finish(matchPosition, matchLength);
}

void LZHWStream::DeleteNode(int p) {
    Lane& lane = LaneOf(p);
    DeleteFrom(lane.nodes, lane.dad, static_cast<u32>(p));
}

void LZHWStream::Prime() {
    for (int k = 1; k <= F; ++k) InsertNode(r - k);
    InsertNode(r);
    primed = true;
}

void LZHWStream::Emit() {
    if (matchLength > len) matchLength = len;
    // A token: the symbol in the low half, a match's position in the high.
    u32 token;
    if (matchLength <= THRESHOLD) {
        matchLength = 1;
        token = ring[r];
    } else {
        token = static_cast<u32>(255 - THRESHOLD + matchLength) | (static_cast<u32>(matchPosition) << 16);
    }
    if (tokenOut) {
        *tokenOut++ = token;
    } else {
        Code(token);
    }
    lastMatchLength = matchLength;
    i = 0;
}

void LZHWStream::Code(u32 token) {
    const u32 symbol = token & 0xFFFF;
    codec.EncodeChar(symbol);
    if (symbol >= 256) codec.EncodePosition(token >> 16);
}

bool LZHWStream::TargetFailed() {
    const i32 st = target->GetStatus();
    if (st == STRM_OK) return false;
    status = st;
    return true;
}

// ---- The lanes -------------------------------------------------------------------

void LZHWStream::Rebalance(const u8* data, u32 size, const u8* text, u32 active) {
    // Each first byte's tree goes to the lane with the least work so far, the
    // busiest trees first: the work of a step is mostly its insertion, in the
    // tree of the byte it starts with.
    u32 count[256] = {};
    for (u32 k = 0; k < size; ++k) ++count[data[k]];
    u8 order[256];
    for (u32 b = 0; b < 256; ++b) order[b] = static_cast<u8>(b);
    std::stable_sort(order, order + 256, [&](u8 x, u8 y) { return count[x] > count[y]; });
    u64 load[kLanes] = {};
    u8 wanted[256];
    for (const u8 b : order) {
        u32 least = 0;
        for (u32 k = 1; k < active; ++k) least = load[k] < load[least] ? k : least;
        wanted[b] = static_cast<u8>(least);
        load[least] += count[b];
    }
    // Move the trees whose lane changes: their roots, then every node, found
    // by its first byte (a node's bytes stay as they are while it is in a
    // tree). A node's slot is free in every other lane.
    bool moves = false;
    for (u32 b = 0; b < 256; ++b) {
        if (wanted[b] == owner[b]) continue;
        moves = true;
        u64& from = lanes[owner[b]]->nodes[N + 1 + b];
        u64& to = lanes[wanted[b]]->nodes[N + 1 + b];
        to = from;
        SetKid(from, 0, NIL);
    }
    if (!moves) return;
    for (u32 x = 0; x < N; ++x) {
        const u8 b = text[x];
        if (wanted[b] == owner[b]) continue;
        Lane& from = *lanes[owner[b]];
        if (from.dad[x] == NIL) continue;
        Lane& to = *lanes[wanted[b]];
        to.nodes[x] = from.nodes[x];
        to.dad[x] = from.dad[x];
        from.dad[x] = NIL;
    }
    std::memcpy(owner, wanted, sizeof owner);
}

namespace {

// The steps of a piece of work in one lane: every deletion of a node of its
// trees, and every insertion into them, with the match recorded. The lane
// keeps its copy of the ring as the steps change it.
void RunLane(LZHWStream::Lane& lane, u32 self, const u8* owner, const LZHWStream::Piece& piece,
             std::vector<u32>& found) {
    u8* const text = lane.ring;
    // An insertion waits for the next one of the lane: when the two go into
    // different trees they are walked side by side, each step of one
    // overlapping the wait for the next node of the other. The deletions in
    // between go first, so a deletion from the waiting one's tree walks it
    // alone before.
    int waiting = -1;
    int length = 0;
    int position = 0;
    const auto walkWaiting = [&] {
        TreeWalk w;
        if (w.Begin(lane.nodes, lane.dad, text, static_cast<u32>(waiting))) {
            while (w.Step()) {
            }
        }
        w.Finish(position, length);
        found.push_back(PackMatch(length, position));
        waiting = -1;
    };
    const auto insert = [&](int node) {
        if (owner[text[node]] != self) return;
        if (waiting < 0) {
            waiting = node;
            return;
        }
        if (text[waiting] == text[node]) {
            walkWaiting();
            waiting = node;
            return;
        }
        TreeWalk a;
        TreeWalk b;
        bool goA = a.Begin(lane.nodes, lane.dad, text, static_cast<u32>(waiting));
        bool goB = b.Begin(lane.nodes, lane.dad, text, static_cast<u32>(node));
        while (goA && goB) {
            goA = a.Step();
            goB = b.Step();
        }
        while (goA) goA = a.Step();
        while (goB) goB = b.Step();
        a.Finish(position, length);
        found.push_back(PackMatch(length, position));
        b.Finish(position, length);
        found.push_back(PackMatch(length, position));
        waiting = -1;
    };
    const auto remove = [&](int node) {
        if (lane.dad[node] == NIL) return;
        if (waiting >= 0 && text[waiting] == text[node]) walkWaiting();
        DeleteFrom(lane.nodes, lane.dad, static_cast<u32>(node));
    };
    int s = piece.s;
    int r = piece.r;
    if (piece.prime) {
        for (int k = 1; k <= F; ++k) insert(r - k);
        insert(r);
    }
    for (u32 k = 0; k < piece.writeSteps; ++k) {
        // The node deleted a few steps on, and its parent, which the deletion
        // relinks: their words are far apart in the trees.
        const u32 ahead = static_cast<u32>(s + 4) & (N - 1);
        __builtin_prefetch(&lane.nodes[ahead]);
        __builtin_prefetch(&lane.nodes[lane.dad[ahead]]);
        remove(s);
        text[s] = piece.data[k];
        if (s < F - 1) text[s + N] = piece.data[k];
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        insert(r);
    }
    int flushLen = piece.flushLen;
    for (u32 k = 0; k < piece.flushSteps; ++k) {
        remove(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--flushLen) insert(r);
    }
    if (waiting >= 0) walkWaiting();
}

}  // namespace

void LZHWStream::ShareRing(u32 active) {
    for (u32 k = 0; k < active; ++k) std::memcpy(lanes[k]->ring, ring, RING_SIZE);
}

bool LZHWStream::StartCrew() {
    if (!crew) crew = new Crew();
    Crew& c = *crew;
    try {
        if (!c.coder.joinable()) c.coder = std::thread([this] { CoderLoop(); });
        while (c.lanes.size() < threads) {
            const u32 k = static_cast<u32>(c.lanes.size());
            c.lanes.emplace_back([this, k] { LaneLoop(k); });
        }
    } catch (const std::system_error&) {
        return false;  // no more threads to be had: the caller does the work
    }
    return true;
}

void LZHWStream::StopCrew() {
    if (!crew) return;
    {
        std::lock_guard<std::mutex> lock(crew->mutex);
        crew->quit = true;
    }
    crew->toLanes.notify_all();
    crew->toCoder.notify_all();
    for (auto& lane : crew->lanes) lane.join();
    if (crew->coder.joinable()) crew->coder.join();
    delete crew;
    crew = nullptr;
}

void LZHWStream::Crew::RunNextLane(LZHWStream& encoder, std::unique_lock<std::mutex>& lock) {
    const u32 k = handed++;
    const Piece work = piece;
    const u32 into = slot;
    lock.unlock();
    Lane& lane = *encoder.lanes[k];
    RunLane(lane, k, encoder.pieceOwner[into], work, lane.found[into]);
    lock.lock();
    if (--running == 0) toCaller.notify_one();
}

void LZHWStream::LaneLoop(u32 worker) {
    char name[16];
    std::snprintf(name, sizeof name, "lzh lane %u", worker);
    NameThread(name);
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        c.toLanes.wait(lock, [&] { return c.quit || c.handed < c.active; });
        if (c.quit) return;
        c.RunNextLane(*this, lock);
    }
}

void LZHWStream::CoderLoop() {
    NameThread("lzh coder");
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        Crew::Block& block = c.blocks[c.coderBlock];
        c.toCoder.wait(lock, [&] { return c.quit || block.withCoder; });
        if (!block.withCoder) return;
        lock.unlock();
        for (u32 k = 0; k < block.count; ++k) Code(block.tokens[k]);
        codec.FlushOutput();
        const bool bad = target->GetStatus() != STRM_OK;
        lock.lock();
        block.withCoder = false;
        c.coderBlock ^= 1;
        c.failed = c.failed || bad;
        c.toCaller.notify_one();
    }
}

void LZHWStream::StartLanes(const Piece& piece, u32 slot, u32 active, bool onThreads) {
    std::memcpy(pieceOwner[slot], owner, sizeof owner);
    // Room for a record per insertion, so that the lanes never allocate.
    for (u32 k = 0; k < active; ++k) {
        lanes[k]->found[slot].clear();
        lanes[k]->found[slot].reserve(piece.writeSteps + piece.flushSteps + F + 1);
    }
    if (!onThreads) {
        for (u32 k = 0; k < active; ++k) RunLane(*lanes[k], k, pieceOwner[slot], piece, lanes[k]->found[slot]);
        return;
    }
    Crew& c = *crew;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.piece = piece;
        c.slot = slot;
        c.active = active;
        c.handed = 0;
        c.running = active;
    }
    c.toLanes.notify_all();
}

void LZHWStream::WaitLanes() {
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    // Lanes no thread has taken yet (their threads are slow to get a core)
    // run here rather than hold up the round.
    while (c.handed < c.active) c.RunNextLane(*this, lock);
    c.toCaller.wait(lock, [&] { return c.running == 0; });
}

void LZHWStream::WaitCoder() {
    Crew& c = *crew;
    std::unique_lock<std::mutex> lock(c.mutex);
    c.toCaller.wait(lock, [&] { return !c.blocks[0].withCoder && !c.blocks[1].withCoder; });
}

void LZHWStream::NextMatch(int node, u32 slot) {
    const u32 k = pieceOwner[slot][ring[node]];
    const u32 m = lanes[k]->found[slot][cursor[k]++];
    matchLength = static_cast<int>(m >> 16);
    matchPosition = static_cast<int>(m & 0xFFFF);
}

void LZHWStream::ReplaySteps(const u8* in, const u8* const end, u32 slot) {
    // The steps of a Write after the look-ahead is full, emitting into
    // tokenOut (len is F: no match is cut short). Everything the loop changes
    // is in locals, which the stores into the ring cannot touch.
    const u8* const own = pieceOwner[slot];
    const u32* records[kLanes];
    for (u32 k = 0; k < kLanes; ++k) records[k] = lanes[k] ? lanes[k]->found[slot].data() + cursor[k] : nullptr;
    u8* const text = ring;
    u32* out = tokenOut;
    int at = s;
    int node = r;
    int step = i;
    int last = lastMatchLength;
    int length = matchLength;
    int position = matchPosition;
    inputCount += static_cast<u32>(end - in);
    for (;;) {
        if (step >= last) {
            if (length <= THRESHOLD) {
                length = 1;
                *out++ = text[node];
            } else {
                *out++ = static_cast<u32>(255 - THRESHOLD + length) | (static_cast<u32>(position) << 16);
            }
            last = length;
            step = 0;
        }
        if (in == end) break;
        const u8 c = *in++;
        text[at] = c;
        if (at < F - 1) text[at + N] = c;
        at = (at + 1) & (N - 1);
        node = (node + 1) & (N - 1);
        const u32 m = *records[own[text[node]]]++;
        length = static_cast<int>(m >> 16);
        position = static_cast<int>(m & 0xFFFF);
        ++step;
    }
    tokenOut = out;
    s = at;
    r = node;
    i = step;
    lastMatchLength = last;
    matchLength = length;
    matchPosition = position;
}

bool LZHWStream::RunPieces(const u8* in, const u8* const end, bool prime, bool flush) {
    const u32 active = threads;
    MakeLanes(active);
    const bool onThreads = active > 1 && StartCrew();
    ShareRing(active);
    Piece piece;
    piece.prime = prime;
    piece.s = s;
    piece.r = r;
    if (flush) {
        piece.flushSteps = static_cast<u32>(len);
        piece.flushLen = len;
        Rebalance(ring + r, static_cast<u32>(len), ring, active);
    } else {
        piece.data = in;
        piece.writeSteps = std::min<u32>(static_cast<u32>(end - in), pieceSteps);
        Rebalance(piece.data, piece.writeSteps, ring, active);
    }
    StartLanes(piece, 0, active, onThreads);
    std::vector<u32> here;  // the tokens of a piece when there is no coder
    for (u32 slot = 0;; slot ^= 1) {
        if (onThreads) WaitLanes();
        // The lanes find the matches of the next piece while the steps of
        // this one are taken again in order, from the matches recorded.
        const u8* const pieceEnd = in + piece.writeSteps;
        const bool more = !flush && pieceEnd != end;
        Piece next;
        if (more) {
            next.data = pieceEnd;
            next.writeSteps = std::min<u32>(static_cast<u32>(end - pieceEnd), pieceSteps);
            next.s = (piece.s + static_cast<int>(piece.writeSteps)) & (N - 1);
            next.r = (piece.r + static_cast<int>(piece.writeSteps)) & (N - 1);
            // The lanes' rings are where the piece just recorded left them.
            Rebalance(next.data, next.writeSteps, lanes[0]->ring, active);
            StartLanes(next, slot ^ 1, active, onThreads);
        }
        // The tokens go to a block for the coder, once it has handed the
        // block back; else they are coded here.
        const std::size_t room = std::size_t{piece.writeSteps} + piece.flushSteps + 1;
        Crew::Block* block = nullptr;
        if (onThreads) {
            Crew& c = *crew;
            std::unique_lock<std::mutex> lock(c.mutex);
            block = &c.blocks[c.callerBlock];
            c.toCaller.wait(lock, [&] { return c.failed || !block->withCoder; });
            if (c.failed) {
                lock.unlock();
                if (more) WaitLanes();
                WaitCoder();
                TargetFailed();
                return false;
            }
            lock.unlock();
            if (block->tokens.size() < room) block->tokens.resize(room);
            tokenOut = block->tokens.data();
        } else {
            if (here.size() < room) here.resize(room);
            tokenOut = here.data();
        }
        for (u32& c : cursor) c = 0;
        if (piece.prime) {
            for (int k = 1; k <= F; ++k) NextMatch(r - k, slot);
            NextMatch(r, slot);
            primed = true;
        }
        if (!flush) {
            ReplaySteps(in, pieceEnd, slot);
            in = pieceEnd;
        } else {
            while (len > 0) {
                if (i >= lastMatchLength) Emit();
                while (i < lastMatchLength) {
                    s = (s + 1) & (N - 1);
                    r = (r + 1) & (N - 1);
                    ++inputCount;
                    ++i;
                    if (--len) NextMatch(r, slot);
                }
            }
        }
        if (onThreads) {
            Crew& c = *crew;
            {
                std::lock_guard<std::mutex> lock(c.mutex);
                block->count = static_cast<u32>(tokenOut - block->tokens.data());
                block->withCoder = true;
                c.callerBlock ^= 1;
            }
            tokenOut = nullptr;
            c.toCoder.notify_one();
        } else {
            for (const u32* token = here.data(); token != tokenOut; ++token) Code(*token);
            tokenOut = nullptr;
            codec.FlushOutput();
            if (TargetFailed()) return false;
        }
        if (!more) break;
        piece = next;
    }
    if (onThreads) WaitCoder();
    return !TargetFailed();
}

// ---- Writing and flushing ----------------------------------------------------------

void LZHWStream::WriteSteps(const u8* in, const u8* end) {
    // The tree work of a step (deleting the oldest node, taking the new byte,
    // inserting the next node) does not depend on what is emitted; only the
    // emitting reads the match of the node inserted last.
    for (;;) {
        if (i >= lastMatchLength) Emit();
        if (in == end) return;
        // The node deleted a few steps on, and its parent, which the deletion
        // relinks: their words are far apart in the trees.
        const u32 ahead = static_cast<u32>(s + 4) & (N - 1);
        const Lane& aheadLane = LaneOf(static_cast<int>(ahead));
        __builtin_prefetch(&aheadLane.nodes[ahead]);
        __builtin_prefetch(&aheadLane.nodes[aheadLane.dad[ahead]]);
        const int s1 = (s + 1) & (N - 1);
        const int r1 = (r + 1) & (N - 1);
        const int r2 = (r + 2) & (N - 1);
        if (end - in >= 2 && ring[r1] != ring[r2] && ring[s1] != ring[r1]) {
            // Two steps at once: the second deletion and the first insertion
            // work on different trees, and so do the two insertions, so the
            // deletion can go first and the insertions be walked side by side.
            DeleteNode(s);
            ring[s] = in[0];
            if (s < F - 1) ring[s + N] = in[0];
            DeleteNode(s1);
            ring[s1] = in[1];
            if (s1 < F - 1) ring[s1 + N] = in[1];
            in += 2;
            s = (s + 2) & (N - 1);
            int firstLength = 0;
            int firstPosition = 0;
            InsertTwo(r1, r2, firstLength, firstPosition);
            inputCount += 2;
            if (++i >= lastMatchLength) {
                // The first step ends the token: emit at its position, on its
                // match.
                const int secondLength = matchLength;
                const int secondPosition = matchPosition;
                matchLength = firstLength;
                matchPosition = firstPosition;
                r = r1;
                Emit();
                matchLength = secondLength;
                matchPosition = secondPosition;
            }
            r = r2;
            ++i;
            continue;
        }
        const u8 c = *in++;
        DeleteNode(s);
        ring[s] = c;
        if (s < F - 1) ring[s + N] = c;
        s = s1;
        r = r1;
        InsertNode(r);
        ++inputCount;
        ++i;
    }
}

bool LZHWStream::Write(u32 size, const void* data) {
    writtenCount += size;
    if (!target) return false;
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    const u8* in = static_cast<const u8*>(data);
    const u8* const end = in + size;
    bool prime = false;
    if (!primed) {
        while (len < F) {
            if (in == end) return true;
            ring[r + len++] = *in++;
            ++inputCount;
        }
        prime = true;
    }
    const u32 steps = static_cast<u32>(end - in);
    if (!UseLanes(steps + (prime ? F + 1 : 0))) {
        if (prime) Prime();
        WriteSteps(in, end);
        codec.FlushOutput();
        return !TargetFailed();
    }
    return RunPieces(in, end, prime, false);
}

void LZHWStream::FlushSteps() {
    while (len > 0) {
        if (i >= lastMatchLength) Emit();
        while (i < lastMatchLength) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            ++inputCount;
            ++i;
            if (--len) InsertNode(r);
        }
    }
}

bool LZHWStream::Flush() {
    if (!target) return false;
    const bool prime = !primed;
    if (!UseLanes(static_cast<u32>(len) + (prime ? F + 1 : 0))) {
        if (prime) Prime();
        FlushSteps();
    } else {
        RunPieces(nullptr, nullptr, prime, true);
    }
    codec.EncodeEnd();
    const bool ok = status == STRM_OK && !TargetFailed();
    target = nullptr;
    status = STRM_NOT_ATTACHED;
    return ok;
}

u32 LZHWStream::GetPosition() { return writtenCount; }

bool LZHWStream::SetPosition(i32 pos) {
    if (pos >= 0 && static_cast<u32>(pos) == inputCount) return true;
    status = STRM_ILLEGAL;
    return false;
}

u32 LZHWStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_LZH_WRITE;
        case STRM_CAP_WRITE:
        case STRM_CAP_FILTER: return 1;
        default: return 0;
    }
}

bool LZHWStream::Read(u32, void*) {
    status = STRM_ILLEGAL;
    return false;
}

void LZHWStream::Close() {
    if (!target) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    Flush();
}
