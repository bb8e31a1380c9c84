#include "core/compress.h"

#include <array>
#include <bit>
#include <cstring>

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

// Bytes in memory order from least to most significant, whatever the host.
inline u64 LittleEndianWord(u64 v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
}

}  // namespace

// ---- LZHCodec ------------------------------------------------------------------

void LZHCodec::Start(StreamIO* stream) {
    io = stream;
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
    freq[T] = 0xFFFF;
    prnt[R] = 0;
    getbuf = 0;
    getlen = 0;
    putbuf = 0;
    putlen = 0;
}

void LZHCodec::Reconst() {
    // Keep the leaves, halving their frequencies, packed to the front.
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            freq[j] = static_cast<u16>((freq[i] + 1) / 2);
            son[j] = son[i];
            ++j;
        }
    }
    // Rebuild the inner nodes from pairs, each inserted into frequency order.
    for (int i = 0, jj = N_CHAR; jj < T; i += 2, ++jj) {
        const u16 f = static_cast<u16>(freq[i] + freq[i + 1]);
        freq[jj] = f;
        int k = jj - 1;
        while (f < freq[k]) --k;
        ++k;
        const std::size_t moved = static_cast<std::size_t>(jj - k);
        std::memmove(&freq[k + 1], &freq[k], moved * sizeof(u16));
        freq[k] = f;
        std::memmove(&son[k + 1], &son[k], moved * sizeof(u16));
        son[k] = static_cast<u16>(i);
    }
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T) {
            prnt[k] = static_cast<u16>(i);
        } else {
            prnt[k] = prnt[k + 1] = static_cast<u16>(i);
        }
    }
}

void LZHCodec::Update(u32 symbol) {
    if (freq[R] == MAX_FREQ) Reconst();
    int c = prnt[symbol + T];
    do {
        const u32 k = ++freq[c];
        int l = c + 1;
        if (k > freq[l]) {
            while (k > freq[++l]) {
            }
            --l;
            freq[c] = freq[l];
            freq[l] = static_cast<u16>(k);

            const int i = son[c];
            prnt[i] = static_cast<u16>(l);
            if (i < T) prnt[i + 1] = static_cast<u16>(l);

            const int j = son[l];
            son[l] = static_cast<u16>(i);

            prnt[j] = static_cast<u16>(c);
            if (j < T) prnt[j + 1] = static_cast<u16>(c);
            son[c] = static_cast<u16>(j);

            c = l;
        }
    } while ((c = prnt[c]) != 0);
}

void LZHCodec::PutCode(u32 l, u16 c) {
    putbuf = static_cast<u16>(putbuf | (c >> putlen));
    putlen = static_cast<u8>(putlen + l);
    if (putlen >= 8) {
        const u8 high = static_cast<u8>(putbuf >> 8);
        io->Write(1, &high);
        putlen = static_cast<u8>(putlen - 8);
        if (putlen >= 8) {
            const u8 low = static_cast<u8>(putbuf);
            io->Write(1, &low);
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
    // code is collected in 32 bits and put out in two pieces when it is long.
    u32 code = 0;
    u32 length = 0;
    int k = prnt[c + T];
    do {
        code >>= 1;
        if (k & 1) code += 0x80000000u;
        ++length;
    } while ((k = prnt[k]) != R);
    if (length <= 16) {
        PutCode(length, static_cast<u16>(code >> 16));
    } else {
        PutCode(16, static_cast<u16>(code >> 16));
        PutCode(length - 16, static_cast<u16>(code));
    }
    Update(c);
}

void LZHCodec::EncodePosition(u32 p) {
    const u32 upper = p >> 6;
    PutCode(kPos.p_len[upper], static_cast<u16>(kPos.p_code[upper] << 8));
    PutCode(6, static_cast<u16>((p & 0x3F) << 10));
}

void LZHCodec::EncodeEnd() {
    if (putlen != 0) {
        const u8 high = static_cast<u8>(putbuf >> 8);
        io->Write(1, &high);
    }
    const u8 zero = 0;
    io->Write(1, &zero);
    putbuf = 0;
    putlen = 0;
}

void LZHCodec::Refill() {
    while (getlen <= 8) {
        u8 b = 0;
        if (!io->Read(1, &b)) b = 0;
        getbuf = static_cast<u16>(getbuf | (b << (8 - getlen)));
        getlen = static_cast<u8>(getlen + 8);
    }
}

u32 LZHCodec::GetBit() {
    Refill();
    const u32 bit = getbuf >> 15;
    getbuf = static_cast<u16>(getbuf << 1);
    --getlen;
    return bit;
}

u32 LZHCodec::GetByte() {
    Refill();
    const u32 byte = getbuf >> 8;
    getbuf = static_cast<u16>(getbuf << 8);
    getlen = static_cast<u8>(getlen - 8);
    return byte;
}

u32 LZHCodec::DecodeChar() {
    u32 c = son[R];
    while (c < static_cast<u32>(T)) {
        c += GetBit();
        c = son[c];
    }
    c -= T;
    Update(c);
    return c;
}

u32 LZHCodec::DecodePosition() {
    u32 i = GetByte();
    const u32 c = static_cast<u32>(kPos.d_code[i]) << 6;
    u32 j = kPos.d_len[i] - 2u;
    while (j--) i = (i << 1) + GetBit();
    return c | (i & 0x3F);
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
    Flush();
    source = nullptr;
    status = STRM_NOT_ATTACHED;
}

// ---- LZHRStream ----------------------------------------------------------------

LZHRStream::LZHRStream() : DecoderRStream(STRM_KIND_LZH_READ), ring(new u8[RING_SIZE]) {}

LZHRStream::LZHRStream(StreamIO* src) : LZHRStream() { Attach(src); }

LZHRStream::~LZHRStream() { delete[] ring; }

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
    status = source->GetStatus();
    if (status != STRM_OK) return false;
    u8* out = static_cast<u8*>(data);
    u32 done = 0;
    while (done < size) {
        if (copied < matchLen) {
            const u8 b = ring[(matchPos + copied) & (N - 1)];
            ++copied;
            out[done++] = b;
            ring[r] = b;
            r = (r + 1) & (N - 1);
            ++count;
            continue;
        }
        const u32 c = codec.DecodeChar();
        if (c < 256) {
            const u8 b = static_cast<u8>(c);
            out[done++] = b;
            ring[r] = b;
            r = (r + 1) & (N - 1);
            ++count;
        } else {
            const u32 d = codec.DecodePosition();
            matchPos = (r - d - 1) & (N - 1);
            matchLen = c - 255 + THRESHOLD;
            copied = 0;
        }
    }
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

LZHWStream::LZHWStream()
    : ring(new u8[RING_SIZE]), lson(new u16[N + 1]), rson(new u16[N + 257]), dad(new u16[N + 1]) {
    status = STRM_NOT_ATTACHED;
}

LZHWStream::LZHWStream(StreamIO* tgt) : LZHWStream() { Attach(tgt); }

LZHWStream::~LZHWStream() {
    LZHWStream::Close();
    delete[] ring;
    delete[] lson;
    delete[] rson;
    delete[] dad;
}

void LZHWStream::Attach(StreamIO* tgt) {
    if (target) Close();
    target = tgt;
    if (!target) {
        status = STRM_NOT_ATTACHED;
        return;
    }
    codec.Start(target);
    for (int k = N + 1; k <= N + 256; ++k) rson[k] = NIL;
    for (int k = 0; k < N; ++k) dad[k] = NIL;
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

void LZHWStream::InsertNode(int node) {
    int cmp = 1;
    const u8* key = &ring[node];
    int p = N + 1 + key[0];
    rson[node] = lson[node] = NIL;
    matchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson[p] != NIL) {
                p = rson[p];
            } else {
                rson[p] = static_cast<u16>(node);
                dad[node] = static_cast<u16>(p);
                return;
            }
        } else {
            if (lson[p] != NIL) {
                p = lson[p];
            } else {
                lson[p] = static_cast<u16>(node);
                dad[node] = static_cast<u16>(p);
                return;
            }
        }
        // Compare up to F bytes: eight at a time to the first difference,
        // then byte by byte, which also gives cmp its sign.
        int k = 1;
        while (k + 8 <= F) {
            u64 a;
            u64 b;
            std::memcpy(&a, key + k, 8);
            std::memcpy(&b, &ring[p + k], 8);
            if (a != b) {
                k += std::countr_zero(LittleEndianWord(a) ^ LittleEndianWord(b)) / 8;
                break;
            }
            k += 8;
        }
        for (; k < F; ++k) {
            if ((cmp = key[k] - ring[p + k]) != 0) break;
        }
        if (k > THRESHOLD) {
            if (k > matchLength) {
                matchPosition = ((node - p) & (N - 1)) - 1;
                if ((matchLength = k) >= F) break;
            }
            if (k == matchLength) {
                const int c = ((node - p) & (N - 1)) - 1;
                if (c < matchPosition) matchPosition = c;
            }
        }
    }
    // A full match: node takes p's place in the tree.
    dad[node] = dad[p];
    lson[node] = lson[p];
    rson[node] = rson[p];
    dad[lson[p]] = static_cast<u16>(node);
    dad[rson[p]] = static_cast<u16>(node);
    if (rson[dad[p]] == p) {
        rson[dad[p]] = static_cast<u16>(node);
    } else {
        lson[dad[p]] = static_cast<u16>(node);
    }
    dad[p] = NIL;
}

void LZHWStream::DeleteNode(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
        q = lson[p];
    } else if (lson[p] == NIL) {
        q = rson[p];
    } else {
        q = lson[p];
        if (rson[q] != NIL) {
            do {
                q = rson[q];
            } while (rson[q] != NIL);
            rson[dad[q]] = lson[q];
            dad[lson[q]] = dad[q];
            lson[q] = lson[p];
            dad[lson[p]] = static_cast<u16>(q);
        }
        rson[q] = rson[p];
        dad[rson[p]] = static_cast<u16>(q);
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) {
        rson[dad[p]] = static_cast<u16>(q);
    } else {
        lson[dad[p]] = static_cast<u16>(q);
    }
    dad[p] = NIL;
}

void LZHWStream::Prime() {
    for (int k = 1; k <= F; ++k) InsertNode(r - k);
    InsertNode(r);
    primed = true;
}

void LZHWStream::Emit() {
    if (matchLength > len) matchLength = len;
    if (matchLength <= THRESHOLD) {
        matchLength = 1;
        codec.EncodeChar(ring[r]);
    } else {
        codec.EncodeChar(static_cast<u32>(255 - THRESHOLD + matchLength));
        codec.EncodePosition(static_cast<u32>(matchPosition));
    }
    lastMatchLength = matchLength;
    i = 0;
}

bool LZHWStream::TargetFailed() {
    const i32 st = target->GetStatus();
    if (st == STRM_OK) return false;
    status = st;
    return true;
}

bool LZHWStream::Write(u32 size, const void* data) {
    writtenCount += size;
    if (!target) return false;
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    const u8* in = static_cast<const u8*>(data);
    const u8* const end = in + size;
    if (!primed) {
        while (len < F) {
            if (in == end) return true;
            ring[r + len++] = *in++;
            ++inputCount;
        }
        Prime();
    }
    for (;;) {
        if (i >= lastMatchLength) Emit();
        while (i < lastMatchLength) {
            if (in == end) return !TargetFailed();
            const u8 c = *in++;
            DeleteNode(s);
            ring[s] = c;
            if (s < F - 1) ring[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
            ++inputCount;
            ++i;
        }
    }
}

bool LZHWStream::Flush() {
    if (!target) return false;
    if (!primed) Prime();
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
