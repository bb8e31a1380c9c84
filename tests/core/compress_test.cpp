#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/compress.h"

namespace {

using Bytes = std::vector<u8>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Compresses data with LZHWStream into a generous memory buffer, writing it in
// pieces of the given size (0: one write).
Bytes Compress(const Bytes& data, std::size_t piece = 0) {
    Bytes out(data.size() + data.size() / 4 + 64);
    MemRWStream mem(static_cast<u32>(out.size()), out.data());
    LZHWStream lzh(&mem);
    if (piece == 0) piece = data.size() ? data.size() : 1;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t n = std::min(piece, data.size() - at);
        EXPECT_TRUE(lzh.Write(static_cast<u32>(n), data.data() + at));
    }
    EXPECT_TRUE(lzh.Flush());
    EXPECT_EQ(lzh.GetStatus(), STRM_NOT_ATTACHED);
    out.resize(mem.GetPosition());
    return out;
}

// Decodes size bytes from packed, reading step bytes at a time.
Bytes Decompress(Bytes packed, std::size_t size, std::size_t step) {
    MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
    LZHRStream lzh(&mem);
    Bytes out(size);
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        EXPECT_TRUE(lzh.Read(static_cast<u32>(n), out.data() + at)) << "at " << at;
    }
    EXPECT_EQ(lzh.GetPosition(), size);
    return out;
}

Bytes RandomBytes(std::size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<u8>(rng());
    return b;
}

Bytes SampleText(std::size_t n) {
    static const char* words[] = {"bass ", "lake ", "lure ", "cast ", "reel ", "rod ", "line ", "the ",
                                  "water\n", "weed ", "shallow ", "deep ", "fish ", "boat ", "crank "};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
    s.resize(n);
    return FromText(s);
}

struct LzhCase {
    const char* name;
    Bytes data;
};

std::vector<LzhCase> LzhCases() {
    Bytes runs;
    for (int k = 0; k < 40; ++k) runs.insert(runs.end(), static_cast<std::size_t>(k * 7 + 1), static_cast<u8>(k));
    Bytes allValues(512);
    for (std::size_t k = 0; k < allValues.size(); ++k) allValues[k] = static_cast<u8>(k * 37);
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"100 A", Bytes(100, 'A')},
        {"runs", runs},
        {"leading spaces", FromText("                                                                  "
                                    "          spaces first, then text   with    gaps")},
        {"only spaces", Bytes(5000, ' ')},
        {"every byte value", allValues},
        {"text 20 KB", SampleText(20000)},
        {"random 64 KB", RandomBytes(65536, 1)},
    };
}

}  // namespace

TEST(LZH, RoundTripsOverInputsAndReadSizes) {
    for (const auto& c : LzhCases()) {
        const Bytes packed = Compress(c.data);
        for (std::size_t step : {1u, 7u, 100u, 4096u}) {
            EXPECT_EQ(Decompress(packed, c.data.size(), step), c.data) << c.name << ", reads of " << step;
        }
    }
}

// FNV-1a, 64 bits: a fingerprint of compressed bytes.
u64 Fingerprint(const Bytes& b) {
    u64 h = 0xCBF29CE484222325ull;
    for (u8 x : b) h = (h ^ x) * 0x100000001B3ull;
    return h;
}

// Inputs whose compressed bytes were recorded from the encoder as first
// written: every later encoder must give the same bytes, or volumes written
// before and after would differ.
Bytes MixedInput(std::size_t n) {
    Bytes out;
    const Bytes text = SampleText(n);
    const Bytes noise = RandomBytes(n, 9);
    std::mt19937 rng(11);
    while (out.size() < n) {
        const std::size_t piece = 1 + rng() % 3000;
        switch (rng() % 4) {
            case 0: out.insert(out.end(), noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(piece)); break;
            case 1: out.insert(out.end(), piece, static_cast<u8>(rng())); break;
            default: {
                const std::size_t at = rng() % (n - piece);
                out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                           text.begin() + static_cast<std::ptrdiff_t>(at + piece));
            }
        }
    }
    out.resize(n);
    return out;
}

TEST(LZH, EncoderOutputIsTheRecordedOne) {
    Bytes ramp(61);
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<u8>(k);
    const struct {
        const char* name;
        Bytes data;
        std::size_t size;
        u64 fingerprint;
    } cases[] = {
        {"empty", {}, 1, 0xAF63BD4C8601B7DFull},
        {"one byte", {'x'}, 2, 0x0824F007B4DFE349ull},
        {"59 bytes", Bytes(ramp.begin(), ramp.begin() + 59), 68, 0x1A4DFB63C0B42E13ull},
        {"61 bytes", ramp, 70, 0xFCC6CB9C4B520109ull},
        {"runs", LzhCases()[3].data, 247, 0x44E03FD430836534ull},
        {"only spaces", Bytes(5000, ' '), 134, 0x90D28D1FE6D69CF6ull},
        {"text 20 KB", SampleText(20000), 3808, 0xF67624576CA30B26ull},
        {"random 64 KB", RandomBytes(65536, 1), 65690, 0xBDCA1B82015D69CCull},
        {"mixed 100 KB", MixedInput(100 * 1024), 29336, 0x7570F7DFCC8EBAF0ull},
    };
    for (const auto& c : cases) {
        const Bytes packed = Compress(c.data);
        EXPECT_EQ(packed.size(), c.size) << c.name;
        EXPECT_EQ(Fingerprint(packed), c.fingerprint) << c.name;
    }
}

TEST(LZH, PiecewiseWritesGiveTheSameCompressedBytes) {
    for (const auto& c : LzhCases()) {
        const Bytes whole = Compress(c.data);
        for (std::size_t piece : {1u, 59u, 60u, 61u, 1000u}) {
            EXPECT_EQ(Compress(c.data, piece), whole) << c.name << ", writes of " << piece;
        }
    }
}

TEST(LZH, ArraysStoredBackToBackDecodeOneAfterTheOther) {
    // Each array is stored as its decoded size, then its compressed bytes, as
    // terrain blocks keep several; a decoder reads ahead, so the next array
    // starts where it hands the source back on detaching.
    const std::vector<Bytes> arrays = {SampleText(9000), {}, RandomBytes(5000, 4), Bytes(70, 'z'), {'q'}};
    Bytes stream;
    std::vector<u32> starts;
    for (const Bytes& a : arrays) {
        const u32 size = static_cast<u32>(a.size());
        stream.insert(stream.end(), reinterpret_cast<const u8*>(&size), reinterpret_cast<const u8*>(&size) + 4);
        starts.push_back(static_cast<u32>(stream.size()));
        const Bytes packed = Compress(a);
        stream.insert(stream.end(), packed.begin(), packed.end());
    }
    const u32 total = static_cast<u32>(stream.size());
    stream.insert(stream.end(), 3, 0xAB);  // whatever follows in the file
    for (std::size_t step : {1u, 13u, 100000u}) {
        MemRWStream mem(static_cast<u32>(stream.size()), stream.data());
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            u32 size = 0;
            ASSERT_TRUE(mem.Read(4, &size));
            ASSERT_EQ(mem.GetPosition(), starts[k]);
            Bytes out(size);
            {
                LZHRStream lzh(&mem);
                for (std::size_t at = 0; at < size || at == 0; at += step) {
                    const std::size_t n = std::min<std::size_t>(step, size - at);
                    ASSERT_TRUE(lzh.Read(static_cast<u32>(n), out.data() + at)) << k << " at " << at;
                    if (n == 0) break;
                }
            }
            EXPECT_EQ(out, arrays[k]) << "array " << k << ", reads of " << step;
            EXPECT_EQ(mem.GetStatus(), STRM_OK);
        }
        EXPECT_EQ(mem.GetPosition(), total) << "reads of " << step;
    }
}

TEST(LZH, DetachingWithoutReadingLeavesTheSourceAlone) {
    Bytes packed = Compress(SampleText(6000));
    MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
    ASSERT_TRUE(mem.SetPosition(5));
    LZHRStream lzh(&mem);
    lzh.Close();
    EXPECT_EQ(mem.GetPosition(), 5u);
    // Attaching elsewhere hands back the first source's unused bytes: ten
    // bytes of text take fewer than twenty compressed ones.
    ASSERT_TRUE(mem.SetPosition(0));
    lzh.Attach(&mem);
    u8 first[10];
    ASSERT_TRUE(lzh.Read(sizeof first, first));
    EXPECT_EQ(mem.GetPosition(), packed.size());  // read ahead to the end
    Bytes other = Compress({});
    MemRWStream next(static_cast<u32>(other.size()), other.data());
    lzh.Attach(&next);
    EXPECT_GT(mem.GetPosition(), 0u);
    EXPECT_LT(mem.GetPosition(), 20u);
    EXPECT_EQ(mem.GetStatus(), STRM_OK);
}

TEST(LZH, EmptyInputIsOneZeroByte) {
    EXPECT_EQ(Compress({}), (Bytes{0x00}));
    Bytes packed{0x00};
    MemRWStream mem(1, packed.data());
    LZHRStream lzh(&mem);
    u8 dummy = 0;
    EXPECT_TRUE(lzh.Read(0, &dummy));
    EXPECT_EQ(lzh.GetPosition(), 0u);
}

TEST(LZH, SingleLiteralCodeAndClosingZeroByte) {
    // In the initial tree the leaf of 'A' (node 65) lies 9 levels deep on the
    // path 1,1,1,0,0,1,1,0,1 from the root; the ninth bit is flushed as 0x80,
    // then the closing zero byte follows.
    EXPECT_EQ(Compress({'A'}), (Bytes{0xE6, 0x80, 0x00}));
}

TEST(LZH, RepeatedByteIsALiteralFollowedByMatches) {
    const Bytes packed = Compress(Bytes(100, 'A'));
    EXPECT_LT(packed.size(), 20u);
    Bytes copy = packed;
    MemRWStream mem(static_cast<u32>(copy.size()), copy.data());
    LZHCodec codec;
    codec.Start(&mem);
    EXPECT_EQ(codec.DecodeChar(), static_cast<u32>('A'));
    const u32 second = codec.DecodeChar();
    EXPECT_GE(second, 256u);
    // The match copies from the 'A' just written: distance 1 is stored as 0.
    EXPECT_EQ(codec.DecodePosition(), 0u);
    EXPECT_EQ(second - 253, 60u);
}

TEST(LZH, CodesDeeperThanSixteenLevelsSurvive) {
    // Frequencies in a Fibonacci-like progression push the rarest leaves more
    // than 16 levels below the root before the tree is rebuilt.
    const int counts[] = {310, 320, 630, 950, 1580, 2530, 4110, 6640, 10780};
    std::vector<u32> symbols;
    u32 sym = 300;
    for (int c : counts) {
        symbols.insert(symbols.end(), static_cast<std::size_t>(c), sym++);
    }
    for (u32 rare = 0; rare < 40; ++rare) symbols.push_back(rare);  // symbols of the deepest leaves
    Bytes buf(64 * 1024);
    MemRWStream out(static_cast<u32>(buf.size()), buf.data());
    LZHCodec enc;
    enc.Start(&out);
    for (u32 s : symbols) enc.EncodeChar(s);
    enc.EncodeEnd();
    ASSERT_EQ(out.GetStatus(), STRM_OK);

    MemRWStream in(out.GetPosition(), buf.data());
    LZHCodec dec;
    dec.Start(&in);
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        ASSERT_EQ(dec.DecodeChar(), symbols[k]) << "symbol " << k;
    }
}

TEST(LZH, MatchesCopyCorrectlyAtEveryDistance) {
    // Streams written symbol by symbol: 4200 literals, then matches of every
    // length at one distance, a literal between some of them. Short distances
    // make a match overlap its own output; 4096 copies the byte about to be
    // overwritten; the ring wraps inside many of the matches.
    for (const u32 distance : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 4000u, 4095u, 4096u}) {
        Bytes expected = RandomBytes(4200, distance);
        Bytes buf(64 * 1024);
        MemRWStream out(static_cast<u32>(buf.size()), buf.data());
        LZHCodec enc;
        enc.Start(&out);
        for (u8 b : expected) enc.EncodeChar(b);
        for (u32 k = 0; k < 3 * 58; ++k) {
            const u32 length = 3 + k % 58;
            enc.EncodeChar(255 - lzh::THRESHOLD + length);
            enc.EncodePosition(distance - 1);
            for (u32 n = 0; n < length; ++n) expected.push_back(expected[expected.size() - distance]);
            if (k % 5 == 0) {
                enc.EncodeChar(k & 0xFF);
                expected.push_back(static_cast<u8>(k));
            }
        }
        enc.EncodeEnd();
        ASSERT_EQ(out.GetStatus(), STRM_OK);
        const Bytes packed(buf.begin(), buf.begin() + out.GetPosition());
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{61}, expected.size()}) {
            EXPECT_EQ(Decompress(packed, expected.size(), step), expected)
                << "distance " << distance << ", reads of " << step;
        }
    }
}

TEST(LZH, BackwardSeekGivesTheSameBytes) {
    const Bytes text = SampleText(30000);
    Bytes packed = Compress(text);
    // The compressed data starts 13 bytes into its source, as a volume item
    // does inside a volume file.
    Bytes framed(13, 0xEE);
    framed.insert(framed.end(), packed.begin(), packed.end());
    MemRWStream mem(static_cast<u32>(framed.size()), framed.data());
    ASSERT_TRUE(mem.SetPosition(13));
    LZHRStream lzh(&mem);

    Bytes first(20000);
    ASSERT_TRUE(lzh.Read(static_cast<u32>(first.size()), first.data()));
    ASSERT_TRUE(lzh.SetPosition(1234));
    EXPECT_EQ(lzh.GetPosition(), 1234u);
    Bytes again(5000);
    ASSERT_TRUE(lzh.Read(static_cast<u32>(again.size()), again.data()));
    EXPECT_TRUE(std::equal(again.begin(), again.end(), text.begin() + 1234));
    // Forward skip from there, past the 500-byte pieces.
    ASSERT_TRUE(lzh.SetPosition(28001));
    u8 tail[1999];
    ASSERT_TRUE(lzh.Read(sizeof tail, tail));
    EXPECT_TRUE(std::equal(tail, tail + sizeof tail, text.begin() + 28001));
    EXPECT_FALSE(lzh.SetPosition(-1));
}

TEST(LZH, TruncatedDataNeverReadsOutOfBoundsAndStopsTheNextRead) {
    const Bytes text = SampleText(5000);
    Bytes packed = Compress(text);
    packed.resize(packed.size() / 2);
    MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
    LZHRStream lzh(&mem);
    Bytes out(text.size());
    EXPECT_TRUE(lzh.Read(static_cast<u32>(out.size()), out.data()));  // zero bits past the end
    EXPECT_FALSE(lzh.Read(1, out.data()));
    EXPECT_EQ(lzh.GetStatus(), STRM_EOS);
}

TEST(LZH, StreamsRefuseTheWrongDirection) {
    u8 buf[64] = {};
    MemRWStream mem(sizeof buf, buf);
    LZHWStream w(&mem);
    u8 b = 0;
    EXPECT_FALSE(w.Read(1, &b));
    EXPECT_EQ(w.GetStatus(), STRM_ILLEGAL);

    LZHWStream w2(&mem);
    EXPECT_TRUE(w2.Write(3, "abc"));
    EXPECT_TRUE(w2.SetPosition(3));
    EXPECT_FALSE(w2.SetPosition(0));
    EXPECT_EQ(w2.GetStatus(), STRM_ILLEGAL);
    EXPECT_FALSE(w2.Write(1, "d"));
    EXPECT_EQ(w2.GetPosition(), 4u);  // counts bytes offered, also refused ones

    LZHRStream r(&mem);
    EXPECT_FALSE(r.Write(1, &b));
    EXPECT_EQ(r.GetStatus(), STRM_ILLEGAL);

    LZHRStream unattached;
    EXPECT_EQ(unattached.GetStatus(), STRM_NOT_ATTACHED);
    EXPECT_FALSE(unattached.Read(1, &b));
    EXPECT_FALSE(unattached.SetPosition(0));
    EXPECT_FALSE(unattached.Flush());
}

TEST(LZH, FullTargetIsReportedAsFailure) {
    const Bytes data = RandomBytes(4000, 3);
    u8 small[100];
    MemRWStream mem(sizeof small, small);
    LZHWStream lzh(&mem);
    EXPECT_FALSE(lzh.Write(static_cast<u32>(data.size()), data.data()));
    EXPECT_EQ(lzh.GetStatus(), STRM_IO_ERROR);
    EXPECT_FALSE(lzh.Flush());
}

TEST(LZH, CloseAndDestructionFinishTheEncoder) {
    const Bytes text = SampleText(3000);
    const Bytes expected = Compress(text);
    Bytes out(4096);
    MemRWStream mem(static_cast<u32>(out.size()), out.data());
    {
        LZHWStream lzh(&mem);
        ASSERT_TRUE(lzh.Write(static_cast<u32>(text.size()), text.data()));
    }
    out.resize(mem.GetPosition());
    EXPECT_EQ(out, expected);
}

// ---- The encoder against a plain reference -------------------------------------

namespace {

// The encoder as first written, in its plainest form: a binary tree per first
// byte walked a byte at a time, and the adaptive Huffman model with its rebuild
// by insertion. Any faster encoder must give exactly its bytes.
class ReferenceLzh {
public:
    Bytes Encode(const Bytes& in) {
        using namespace lzh;
        StartHuff();
        for (int k = N + 1; k <= N + 256; ++k) rson[k] = NIL;
        for (int k = 0; k < N; ++k) dad[k] = NIL;
        std::fill(std::begin(text), std::end(text), u8{0});
        std::fill(text, text + RING_START, u8{' '});
        int s = 0;
        int r = RING_START;
        std::size_t at = 0;
        int len = 0;
        for (; len < F && at < in.size(); ++len) text[r + len] = in[at++];
        for (int k = 1; k <= F; ++k) InsertNode(r - k);
        InsertNode(r);
        while (len > 0) {
            if (matchLength > len) matchLength = len;
            if (matchLength <= THRESHOLD) {
                matchLength = 1;
                EncodeChar(text[r]);
            } else {
                EncodeChar(static_cast<u32>(255 - THRESHOLD + matchLength));
                EncodePosition(static_cast<u32>(matchPosition));
            }
            const int last = matchLength;
            int i = 0;
            for (; i < last && at < in.size(); ++i) {
                DeleteNode(s);
                text[s] = in[at++];
                if (s < F - 1) text[s + N] = text[s];
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            for (; i < last; ++i) {
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len) InsertNode(r);
            }
        }
        if (putlen) out.push_back(static_cast<u8>(putbuf >> 8));
        out.push_back(0);
        return out;
    }

private:
    static constexpr int N = lzh::N, F = lzh::F, NIL = lzh::NIL, T = lzh::T, R = lzh::R;

    void InsertNode(int r) {
        const u8* key = &text[r];
        int cmp = 1;
        int p = N + 1 + key[0];
        rson[r] = lson[r] = NIL;
        matchLength = 0;
        int i = 0;
        for (;;) {
            int* next = cmp >= 0 ? &rson[p] : &lson[p];
            if (*next == NIL) {
                *next = r;
                dad[r] = p;
                return;
            }
            p = *next;
            for (i = 1; i < F; ++i) {
                if ((cmp = key[i] - text[p + i]) != 0) break;
            }
            if (i > lzh::THRESHOLD) {
                const int distance = ((r - p) & (N - 1)) - 1;
                if (i > matchLength) {
                    matchPosition = distance;
                    if ((matchLength = i) >= F) break;
                } else if (i == matchLength && distance < matchPosition) {
                    matchPosition = distance;
                }
            }
        }
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = r;
        dad[p] = NIL;
    }

    void DeleteNode(int p) {
        if (dad[p] == NIL) return;
        int q;
        if (rson[p] == NIL) {
            q = lson[p];
        } else if (lson[p] == NIL) {
            q = rson[p];
        } else {
            q = lson[p];
            if (rson[q] != NIL) {
                do q = rson[q];
                while (rson[q] != NIL);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = q;
        dad[p] = NIL;
    }

    void StartHuff() {
        for (int i = 0; i < lzh::N_CHAR; ++i) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        for (int i = 0, j = lzh::N_CHAR; j <= R; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        freq[T] = 0xFFFF;
        prnt[R] = 0;
    }

    void Reconst() {
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, jj = lzh::N_CHAR; jj < T; i += 2, ++jj) {
            const int f = freq[i] + freq[i + 1];
            int k = jj - 1;
            while (f < freq[k]) --k;
            ++k;
            for (int m = jj; m > k; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[k] = f;
            son[k] = i;
        }
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            prnt[k] = i;
            if (k < T) prnt[k + 1] = i;
        }
    }

    void Update(int c) {
        if (freq[R] == lzh::MAX_FREQ) Reconst();
        c = prnt[c + T];
        do {
            const int k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;
                const int i = son[c];
                prnt[i] = l;
                if (i < T) prnt[i + 1] = l;
                const int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T) prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }

    void PutBits(int bits, u32 code) {  // bits of code, most significant first
        for (int k = bits - 1; k >= 0; --k) {
            putbuf = static_cast<u16>(putbuf | (((code >> k) & 1) << (15 - putlen)));
            if (++putlen == 8) {
                out.push_back(static_cast<u8>(putbuf >> 8));
                putbuf = 0;
                putlen = 0;
            }
        }
    }

    void EncodeChar(u32 c) {
        u64 code = 0;
        int length = 0;
        for (int k = prnt[c + T]; k != R; k = prnt[k]) code |= u64(k & 1) << length++;
        PutBits(length, static_cast<u32>(code));
        Update(static_cast<int>(c));
    }

    void EncodePosition(u32 p) {
        // Upper 6 bits: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16
        // of 8, each the previous plus 2^(8 - previous length).
        static const int groups[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
        u32 upper = p >> 6;
        u32 code = 0;
        for (const auto& g : groups) {
            if (upper < static_cast<u32>(g[1])) {
                PutBits(g[0], (code >> (8 - g[0])) + upper);
                break;
            }
            upper -= static_cast<u32>(g[1]);
            code += static_cast<u32>(g[1]) << (8 - g[0]);
        }
        PutBits(6, p & 0x3F);
    }

    u8 text[lzh::RING_SIZE] = {};
    int lson[N + 1] = {};
    int rson[N + 257] = {};
    int dad[N + 1] = {};
    int freq[T + 1] = {};
    int prnt[T + lzh::N_CHAR] = {};
    int son[T] = {};
    int matchPosition = 0;
    int matchLength = 0;
    u16 putbuf = 0;
    int putlen = 0;
    Bytes out;
};

// Text with long repeats: phrases drawn from a small set, so that matches of
// every length up to the longest and whole-look-ahead ties are common.
Bytes RepetitiveText(std::size_t n, u32 seed) {
    static const char* phrases[] = {"the bass hold deep along the weed line ", "cast ", "the bass hold deep ",
                                    "reel in slowly, ", "            ", "crankbait\n", "line "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += phrases[rng() % (sizeof phrases / sizeof *phrases)];
    s.resize(n);
    return FromText(s);
}

// A binary shaped like a program file: records of small integers, pointers
// that climb, padding of zeros and a table of strings.
Bytes BinaryLike(std::size_t n) {
    std::mt19937 rng(5);
    Bytes b;
    u32 address = 0x401000;
    while (b.size() < n) {
        switch (rng() % 5) {
            case 0: b.insert(b.end(), 16 + rng() % 200, 0); break;
            case 1:
                for (int k = 0; k < 32; ++k) {
                    address += 4 + rng() % 24;
                    for (int m = 0; m < 4; ++m) b.push_back(static_cast<u8>(address >> (8 * m)));
                }
                break;
            case 2: {
                const Bytes t = SampleText(40 + rng() % 80);
                b.insert(b.end(), t.begin(), t.end());
                b.push_back(0);
                break;
            }
            default:
                for (int k = 0; k < 64; ++k) b.push_back(static_cast<u8>(rng() % 7 == 0 ? rng() : rng() % 16));
        }
    }
    b.resize(n);
    return b;
}

// pattern repeated up to n bytes.
Bytes Periodic(const Bytes& pattern, std::size_t n) {
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = pattern[k % pattern.size()];
    return b;
}

// The inputs every encoder set-up is checked on against the reference.
std::vector<std::pair<std::string, Bytes>> ReferenceInputs() {
    std::vector<std::pair<std::string, Bytes>> inputs = {
        {"text 200 KB", SampleText(200000)},
        {"repetitive text 150 KB", RepetitiveText(150000, 1)},
        {"random 100 KB", RandomBytes(100000, 2)},
        {"runs", LzhCases()[3].data},
        {"binary 70 KB", BinaryLike(70 * 1024)},
        {"mixed 300 KB", MixedInput(300 * 1024)},
        // Short periods: every step a full match, so paired steps replace
        // nodes in two trees at once; period 2 never lets steps pair.
        {"period 2", Periodic(Bytes{'a', 'b'}, 30000)},
        {"period 3", Periodic(Bytes{'x', 'y', 'z'}, 30000)},
        {"period 61", Periodic(RandomBytes(61, 7), 30000)},
        {"period 4099", Periodic(RandomBytes(4099, 8), 40000)},
        {"spaces then text", [] {
             Bytes b(9000, ' ');
             const Bytes t = RepetitiveText(9000, 3);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }()},
    };
    // Every length up to 300, and lengths about the look-ahead and the ring.
    for (std::size_t n = 0; n <= 300; ++n) {
        inputs.emplace_back("text of " + std::to_string(n), RepetitiveText(n, static_cast<u32>(n)));
        inputs.emplace_back("random of " + std::to_string(n), RandomBytes(n, static_cast<u32>(n)));
    }
    const std::size_t N = lzh::N, F = lzh::F;
    for (const std::size_t n : {N - F - 1, N - F, N - F + 1, N - 1, N, N + 1, N + F - 1, N + F, N + F + 1, 2 * N,
                                2 * N + F, 3 * N - 1}) {
        inputs.emplace_back("text of " + std::to_string(n), RepetitiveText(n, static_cast<u32>(n)));
        inputs.emplace_back("spaces of " + std::to_string(n), Bytes(n, ' '));
        inputs.emplace_back("binary of " + std::to_string(n), BinaryLike(n));
    }
    return inputs;
}

}  // namespace

TEST(LZH, EncoderMatchesThePlainReference) {
    auto reference = std::make_unique<ReferenceLzh>();
    for (const auto& [name, data] : ReferenceInputs()) {
        reference = std::make_unique<ReferenceLzh>();
        const Bytes expected = reference->Encode(data);
        ASSERT_EQ(Compress(data), expected) << name;
    }
}

namespace {

// How an encoder is driven: its threads (taken in turn before each write and
// before the flush), the steps from which the lanes take over, the sizes of
// its writes, taken in turn (none: one write), and the steps of a piece.
struct LaneSetup {
    const char* name;
    std::vector<u32> threads;
    u32 minSteps;
    std::vector<std::size_t> writes;
    u32 pieceSteps = LZHWStream::kPieceSteps;
};

Bytes CompressWith(const Bytes& data, const LaneSetup& setup) {
    Bytes out(data.size() + data.size() / 4 + 64);
    MemRWStream mem(static_cast<u32>(out.size()), out.data());
    LZHWStream lzh(&mem);
    std::size_t turn = 0;
    const auto next = [&] {
        lzh.SetThreads(setup.threads[turn % setup.threads.size()], setup.minSteps, setup.pieceSteps);
    };
    for (std::size_t at = 0; at < data.size();) {
        next();
        const std::size_t want = setup.writes.empty() ? data.size() : setup.writes[turn % setup.writes.size()];
        const std::size_t n = std::min(want, data.size() - at);
        EXPECT_TRUE(lzh.Write(static_cast<u32>(n), data.data() + at));
        at += n;
        ++turn;
    }
    next();
    EXPECT_TRUE(lzh.Flush());
    out.resize(mem.GetPosition());
    return out;
}

// Every first byte in turn, in runs whose lengths change with the piece, so
// that each piece the lanes take sends the trees to other lanes.
Bytes ShiftingBytes(std::size_t n) {
    Bytes b;
    std::mt19937 rng(17);
    while (b.size() < n) {
        const u8 first = static_cast<u8>(b.size() / 3000);
        b.insert(b.end(), 1 + rng() % 40, first);
        const Bytes t = RepetitiveText(1 + rng() % 200, rng());
        b.insert(b.end(), t.begin(), t.end());
    }
    b.resize(n);
    return b;
}

}  // namespace

// The trees of different first bytes are kept apart in lanes, run on threads
// and moved between lanes as the bytes' frequencies change; the matches they
// record are coded in order. Whatever the threads, the writes and the mix of
// lane work and step-by-step work, the bytes are the reference's.
TEST(LZH, LanesGiveTheReferenceBytes) {
    const LaneSetup setups[] = {
        {"lanes in the caller", {1}, 0, {}},
        {"lanes on 2 threads", {2}, 0, {}},
        {"lanes on 4 threads", {4}, 0, {}},
        // The look-ahead filled by the second write, the lanes taking the
        // first insertions; then writes by the lanes and step by step in turn.
        {"lanes on 3 threads, mixed writes", {3}, 40, {59, 2, 7000, 1, 600, 70000}},
        // Lanes left idle, then used again, with the trees they held moved
        // out in between; threads started by a later write; 8 lanes on the
        // long writes.
        {"thread count changing between writes", {2, 5, 1, 8, 3}, 50, {59, 9000, 1, 30000, 700}, 3000},
    };
    const std::size_t N = lzh::N, F = lzh::F, piece = LZHWStream::kPieceSteps;
    std::vector<std::pair<std::string, Bytes>> inputs = {
        {"text 100 KB", SampleText(100000)},
        {"repetitive text 60 KB", RepetitiveText(60000, 1)},
        {"random 50 KB", RandomBytes(50000, 2)},
        {"runs", LzhCases()[3].data},
        {"binary 40 KB", BinaryLike(40 * 1024)},
        {"mixed 100 KB", MixedInput(100 * 1024)},
        {"period 2", Periodic(Bytes{'a', 'b'}, 20000)},
        {"period 3", Periodic(Bytes{'x', 'y', 'z'}, 20000)},
        {"period 61", Periodic(RandomBytes(61, 7), 20000)},
        {"period 4099", Periodic(RandomBytes(4099, 8), 20000)},
        {"shifting bytes 150 KB", ShiftingBytes(150 * 1024)},
        {"zeros 70 KB", Bytes(70 * 1024, 0)},
    };
    // Short data, whose end leaves bytes of the first ring in the look-ahead;
    // sizes about the ring, and about the pieces the lanes run ahead.
    for (const std::size_t n : {0, 1, 2, 59, 60, 61, 62, 119, 120, 121, 300}) {
        inputs.emplace_back("text of " + std::to_string(n), RepetitiveText(n, static_cast<u32>(n)));
        inputs.emplace_back("random of " + std::to_string(n), RandomBytes(n, static_cast<u32>(n)));
    }
    for (const std::size_t n : {N - F - 1, N - F, N, N + F, 2 * N + F}) {
        inputs.emplace_back("text of " + std::to_string(n), RepetitiveText(n, static_cast<u32>(n)));
        inputs.emplace_back("spaces of " + std::to_string(n), Bytes(n, ' '));
        inputs.emplace_back("binary of " + std::to_string(n), BinaryLike(n));
    }
    for (const std::size_t n : {piece - 1, piece + F}) {
        inputs.emplace_back("text of " + std::to_string(n), RepetitiveText(n, static_cast<u32>(n)));
    }
    auto reference = std::make_unique<ReferenceLzh>();
    for (const auto& [name, data] : inputs) {
        reference = std::make_unique<ReferenceLzh>();
        const Bytes expected = reference->Encode(data);
        for (const LaneSetup& setup : setups) {
            ASSERT_EQ(CompressWith(data, setup), expected) << name << ", " << setup.name;
        }
    }
}

TEST(LZH, FullTargetStopsTheLanes) {
    const Bytes data = RandomBytes(3 * LZHWStream::kPieceSteps, 4);
    const Bytes again = SampleText(8000);
    const Bytes expected = Compress(again);
    // With small pieces the target fails while the caller still has pieces
    // to hand over.
    const struct {
        u32 threads;
        u32 pieceSteps;
    } cases[] = {{1, LZHWStream::kPieceSteps}, {4, LZHWStream::kPieceSteps}, {8, 1000}};
    for (const auto& c : cases) {
        u8 small[100];
        MemRWStream mem(sizeof small, small);
        LZHWStream lzh(&mem);
        lzh.SetThreads(c.threads, 0, c.pieceSteps);
        EXPECT_FALSE(lzh.Write(static_cast<u32>(data.size()), data.data())) << c.threads;
        EXPECT_EQ(lzh.GetStatus(), STRM_IO_ERROR) << c.threads;
        EXPECT_FALSE(lzh.Write(1, data.data())) << c.threads;
        EXPECT_FALSE(lzh.Flush()) << c.threads;
        // Attached again, to a target with room, the encoder starts afresh.
        Bytes out(again.size() + again.size() / 4 + 64);
        MemRWStream roomy(static_cast<u32>(out.size()), out.data());
        lzh.Attach(&roomy);
        EXPECT_TRUE(lzh.Write(static_cast<u32>(again.size()), again.data())) << c.threads;
        EXPECT_TRUE(lzh.Flush()) << c.threads;
        out.resize(roomy.GetPosition());
        EXPECT_EQ(out, expected) << c.threads;
    }
}

// Many encoders at once, their lanes, callers and coders handing tiny pieces
// and token blocks to each other at every turn, with thread counts and write
// sizes drawn at random, while other threads keep the cores busy so that any
// of them may stall anywhere: every encoder still gives the bytes of the
// step-by-step one.
TEST(LZH, LanesUnderLoadGiveTheStepByStepBytes) {
    const std::vector<Bytes> inputs = {SampleText(6000), RandomBytes(5000, 9), BinaryLike(7000),
                                       MixedInput(6000), ShiftingBytes(8000), Periodic(Bytes{'a', 'b', 'c'}, 5000)};
    std::vector<Bytes> expected;
    for (const Bytes& data : inputs) expected.push_back(Compress(data));

    std::atomic<bool> done{false};
    std::vector<std::thread> load;
    for (u64 k = 0; k < 2; ++k) {
        load.emplace_back([&done, k] {
            u64 x = k;
            while (!done.load(std::memory_order_relaxed)) x = x * 6364136223846793005u + 1442695040888963407u;
            volatile u64 sink = x;
            (void)sink;
        });
    }
    constexpr int kWorkers = 4;
    constexpr int kEncoders = 4;
    std::vector<std::string> wrong[kWorkers];
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 rng(100 + static_cast<u32>(w));
            for (int e = 0; e < kEncoders; ++e) {
                const std::size_t which = rng() % inputs.size();
                LaneSetup setup{"", {}, rng() % 3 == 0 ? 100u : 0u, {}};
                for (int k = 0; k < 3; ++k) setup.threads.push_back(1 + rng() % LZHWStream::kLanes);
                for (int k = 0; k < 4; ++k) setup.writes.push_back(1 + rng() % 4000);
                setup.pieceSteps = e == 0 ? 1 + rng() % 16 : 1 + rng() % 400;
                if (CompressWith(inputs[which], setup) != expected[which]) {
                    wrong[w].push_back("input " + std::to_string(which) + ", pieces of " +
                                       std::to_string(setup.pieceSteps));
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    done = true;
    for (auto& thread : load) thread.join();
    for (int w = 0; w < kWorkers; ++w) EXPECT_TRUE(wrong[w].empty()) << "worker " << w << ": " << wrong[w].front();
}

// ---- RLE -----------------------------------------------------------------------

TEST(RLE, DecodesRunsAndLiterals) {
    u8 data[] = {0x83, 0x41, 0x02, 0x42, 0x43};
    MemRWStream mem(sizeof data, data);
    RLERStream rle(&mem);
    char out[6] = {};
    ASSERT_TRUE(rle.Read(5, out));
    EXPECT_STREQ(out, "AAABC");
    EXPECT_EQ(rle.GetPosition(), 5u);
}

TEST(RLE, EmptyControlsProduceNothingAndReadSizesDoNotMatter) {
    // 0x00 and 0x80 produce nothing; a run of 127; literals split across reads.
    Bytes data = {0x00, 0x80, 0x11, 0xFF, 0x7A, 0x04, 'w', 'x', 'y', 'z', 0x82, 0x00};
    Bytes expected(127, 0x7A);
    expected.insert(expected.end(), {'w', 'x', 'y', 'z', 0x00, 0x00});
    for (std::size_t step : {1u, 3u, 128u, 133u}) {
        MemRWStream mem(static_cast<u32>(data.size()), data.data());
        RLERStream rle(&mem);
        Bytes out(expected.size());
        for (std::size_t at = 0; at < out.size(); at += step) {
            const std::size_t n = std::min(step, out.size() - at);
            ASSERT_TRUE(rle.Read(static_cast<u32>(n), out.data() + at)) << step;
        }
        EXPECT_EQ(out, expected) << "reads of " << step;
        u8 more = 0;
        EXPECT_FALSE(rle.Read(1, &more));
        EXPECT_EQ(rle.GetStatus(), STRM_EOS);
    }
}

TEST(RLE, BackwardSeekReturnsToTheStartOfTheData) {
    Bytes data = {0xEE, 0xEE, 0x03, 'a', 'b', 'c', 0x84, 'd', 0x01, 'e'};  // data starts at 2
    MemRWStream mem(static_cast<u32>(data.size()), data.data());
    ASSERT_TRUE(mem.SetPosition(2));
    RLERStream rle(&mem);
    char out[9] = {};
    ASSERT_TRUE(rle.Read(8, out));
    EXPECT_STREQ(out, "abcdddde");
    ASSERT_TRUE(rle.SetPosition(2));
    char tail[7] = {};
    ASSERT_TRUE(rle.Read(6, tail));
    EXPECT_STREQ(tail, "cdddde");
    EXPECT_EQ(rle.GetCapability(STRM_CAP_KIND), static_cast<u32>(STRM_KIND_RLE_READ));
    rle.Close();
    EXPECT_EQ(rle.GetStatus(), STRM_NOT_ATTACHED);
    EXPECT_EQ(rle.GetPosition(), 0u);
}
