// The LZH codec: the adaptive Huffman model, and coding and decoding of
// literals, match lengths and positions.
#include "core/compress.h"

#include <array>
#include <cstring>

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
