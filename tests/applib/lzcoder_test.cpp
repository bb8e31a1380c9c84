// The library's LZ coder: the golden vector, the compressor's choices (earliest
// of equal matches, longest match, window edge), the token-count forms,
// round trips, and damaged data.
#include "applib/lzcoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

std::vector<u8> Compress(const std::vector<u8>& in) {
    std::vector<u8> out(LZWorkSize(static_cast<u32>(in.size())));
    const u32 n = LZCompress(in.data(), static_cast<u32>(in.size()), out.data(), static_cast<u32>(out.size()));
    out.resize(n);
    return out;
}

// Decodes into a buffer of outSize bytes; false for damaged data. *usedUp
// (when given): every token and byte of the data went into the output.
bool Decode(const std::vector<u8>& data, u32 outSize, std::vector<u8>& out, bool* usedUp = nullptr) {
    out.assign(outSize, 0xEE);
    u32 made = 0;
    const bool ok = LZDecode(data.data(), static_cast<u32>(data.size()), out.data(), outSize, &made, usedUp);
    out.resize(made);
    return ok;
}

// The token stream of compressed data, read independently of the decoder:
// a literal is (0, byte), a match (distance, length).
struct Token {
    u32 distance;
    u32 value;  // literal byte or match length
    bool operator==(const Token&) const = default;
};

std::vector<Token> Tokens(const std::vector<u8>& data) {
    std::size_t at = 0;
    const u32 n = data.at(at++);
    u32 count = 0;
    for (u32 i = 0; i < (n == 2 ? 4u : n == 1 ? 2u : 1u); ++i) count = (count << 8) | data.at(at++);
    const std::size_t flags = at;
    at += (count + 7) / 8;
    std::vector<Token> tokens;
    for (u32 t = 0; t < count; ++t) {
        if (data.at(flags + t / 8) & (0x80 >> (t % 8))) {
            const u32 v = (static_cast<u32>(data.at(at)) << 8) | data.at(at + 1);
            at += 2;
            tokens.push_back({(v >> 6) + 1, (v & 63) + 3});
        } else {
            tokens.push_back({0, data.at(at++)});
        }
    }
    EXPECT_EQ(at, data.size()) << "bytes after the last token";
    return tokens;
}

TEST(LZCoder, GoldenVector) {
    const std::vector<u8> in = Bytes("ABABAB");
    const std::vector<u8> golden = {0x00, 0x03, 0x20, 0x41, 0x42, 0x00, 0x41};
    EXPECT_EQ(Compress(in), golden);

    std::vector<u8> out;
    ASSERT_TRUE(Decode(golden, 6, out));
    EXPECT_EQ(out, in);
    // An expected length of 4 stops inside the match.
    ASSERT_TRUE(Decode(golden, 4, out));
    EXPECT_EQ(out, Bytes("ABAB"));
}

TEST(LZCoder, CompressorChoosesMatches) {
    struct Case {
        const char* name;
        std::vector<u8> input;
        std::vector<u8> expected;  // exact bytes, when given
    };
    // Two matches of length 3 at distances 8 and 4: the earliest position (8 back) wins.
    // 70 equal bytes: one literal, a 66-byte overlapping match, then 3 bytes from the
    // earliest position (67 back).
    const std::vector<Case> cases = {
        {"earliest of equal matches",
         Bytes("abcXabcYabc"),
         {0x00, 0x07, 0x0A, 'a', 'b', 'c', 'X', 0x00, 0xC0, 'Y', 0x01, 0xC0}},
        {"longest match capped at 66", std::vector<u8>(70, 'a'), {0x00, 0x03, 0x60, 'a', 0x00, 0x3F, 0x10, 0x80}},
        {"two bytes never match", Bytes("abab"), {0x00, 0x04, 0x00, 'a', 'b', 'a', 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> packed = Compress(c.input);
        EXPECT_EQ(packed, c.expected);
        std::vector<u8> out;
        ASSERT_TRUE(Decode(packed, static_cast<u32>(c.input.size()), out));
        EXPECT_EQ(out, c.input);
    }
}

TEST(LZCoder, LongerMatchBeatsEarlierShorterOne) {
    // "abcd" occurs 10 back with 3 matching bytes and 5 back with 4.
    const std::vector<u8> packed = Compress(Bytes("abcQQabcdRabcd"));
    const std::vector<Token> tokens = Tokens(packed);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), (Token{5, 4}));
}

TEST(LZCoder, WindowReachesExactly1024Back) {
    // "xyz", filler without x, "xyz": a match exactly 1024 back is taken, one
    // byte further is out of the window.
    for (const u32 filler : {1021u, 1022u}) {
        SCOPED_TRACE(filler);
        std::vector<u8> in = Bytes("xyz");
        in.insert(in.end(), filler, 'a');
        in.insert(in.end(), {'x', 'y', 'z'});
        const std::vector<u8> packed = Compress(in);
        const std::vector<Token> tokens = Tokens(packed);
        ASSERT_GE(tokens.size(), 3u);
        if (filler == 1021) {
            EXPECT_EQ(tokens.back(), (Token{1024, 3}));
        } else {
            const std::vector<Token> tail(tokens.end() - 3, tokens.end());
            EXPECT_EQ(tail, (std::vector<Token>{{0, 'x'}, {0, 'y'}, {0, 'z'}}));
        }
        std::vector<u8> out;
        bool usedUp = false;
        ASSERT_TRUE(Decode(packed, static_cast<u32>(in.size()), out, &usedUp));
        EXPECT_EQ(out, in);
        EXPECT_TRUE(usedUp);
    }
}

TEST(LZCoder, TokenCountForms) {
    // 256 distinct bytes: 256 literals, count written in two bytes.
    std::vector<u8> distinct(256);
    for (u32 i = 0; i < 256; ++i) distinct[i] = static_cast<u8>(i);
    std::vector<u8> packed = Compress(distinct);
    ASSERT_GE(packed.size(), 3u);
    EXPECT_EQ(packed[0], 1);
    EXPECT_EQ(packed[1], 1);
    EXPECT_EQ(packed[2], 0);
    EXPECT_EQ(Tokens(packed).size(), 256u);

    // Noise long enough for more than 65535 tokens: count in four bytes.
    std::mt19937 rng(7);
    std::vector<u8> noise(90000);
    for (u8& b : noise) b = static_cast<u8>(rng());
    packed = Compress(noise);
    ASSERT_GE(packed.size(), 5u);
    EXPECT_EQ(packed[0], 2);
    const u32 count = (u32{packed[1]} << 24) | (u32{packed[2]} << 16) | (u32{packed[3]} << 8) | packed[4];
    EXPECT_GE(count, 65536u);
    EXPECT_EQ(Tokens(packed).size(), count);
    std::vector<u8> out;
    ASSERT_TRUE(Decode(packed, static_cast<u32>(noise.size()), out));
    EXPECT_EQ(out, noise);
}

TEST(LZCoder, RoundTrips) {
    std::mt19937 rng(11);
    auto noise = [&](u32 n, u32 alphabet) {
        std::vector<u8> v(n);
        for (u8& b : v) b = static_cast<u8>(rng() % alphabet);
        return v;
    };
    std::vector<std::vector<u8>> inputs = {
        {7}, {1, 2}, {5, 5, 5}, std::vector<u8>(3000, 0), noise(1000, 256), noise(5000, 3), noise(20000, 16),
    };
    // A bitmap-like image: rows of a repeating pattern with a few changes.
    std::vector<u8> image(64 * 48);
    for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u8>((i % 64) / 8 + (i / 640));
    inputs.push_back(image);
    for (const std::vector<u8>& in : inputs) {
        SCOPED_TRACE(in.size());
        const std::vector<u8> packed = Compress(in);
        ASSERT_FALSE(packed.empty());
        EXPECT_LE(packed.size(), LZWorkSize(static_cast<u32>(in.size())));
        std::vector<u8> out;
        bool usedUp = false;
        ASSERT_TRUE(Decode(packed, static_cast<u32>(in.size()), out, &usedUp));
        EXPECT_EQ(out, in);
        EXPECT_TRUE(usedUp);
    }
    // Nothing to compress, or no room for the result.
    u8 room[4];
    EXPECT_EQ(LZCompress(room, 0, room, sizeof room), 0u);
    const std::vector<u8> big = noise(100, 256);
    EXPECT_EQ(LZCompress(big.data(), 100, room, sizeof room), 0u);
}

TEST(LZCoder, DamagedDataIsRefused) {
    struct Case {
        const char* name;
        std::vector<u8> data;
        u32 outSize;
        bool ok;
        std::vector<u8> made;  // bytes made before the end or the fault
        bool usedUp;           // every token and byte went into the output
    };
    const std::vector<Case> cases = {
        {"no count", {}, 4, false, {}, false},
        {"four-byte count cut short", {0x02, 0x00}, 4, false, {}, false},
        {"flag byte missing", {0x00, 0x02}, 4, false, {}, false},
        {"literal past the stored bytes", {0x00, 0x03, 0x00, 'a', 'b'}, 4, false, {'a', 'b'}, false},
        {"match with one byte", {0x00, 0x02, 0x40, 'a', 0x00}, 4, false, {'a'}, false},
        {"first token a match", {0x00, 0x01, 0x80, 0x00, 0x00}, 4, false, {}, false},
        {"distance before the start", {0x00, 0x03, 0x20, 'a', 'b', 0x00, 0x80}, 8, false, {'a', 'b'}, false},
        {"count of nine needs two flag bytes", {0x00, 0x09, 0x00, 'a', 'b'}, 16, false, {}, false},
        // The output is full before the missing bytes are needed.
        {"stops before the damage", {0x00, 0x05, 0x00, 'a', 'b'}, 2, true, {'a', 'b'}, false},
        {"fewer tokens than output", {0x00, 0x02, 0x00, 'a', 'b'}, 8, true, {'a', 'b'}, true},
        {"nothing asked", {}, 0, true, {}, false},
        // Decoded as far as the output goes, the data must end there too.
        {"all used", {0x00, 0x02, 0x40, 'a', 0x00, 0x00}, 4, true, {'a', 'a', 'a', 'a'}, true},
        {"a byte after the last token", {0x00, 0x02, 0x00, 'a', 'b', 'c'}, 2, true, {'a', 'b'}, false},
        {"a token left over", {0x00, 0x03, 0x00, 'a', 'b', 'c'}, 2, true, {'a', 'b'}, false},
        {"a match cut by the output", {0x00, 0x02, 0x40, 'a', 0x00, 0x00}, 3, true, {'a', 'a', 'a'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> out;
        bool usedUp = !c.usedUp;
        EXPECT_EQ(Decode(c.data, c.outSize, out, &usedUp), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.made);
        }
        EXPECT_EQ(usedUp, c.usedUp);
    }
}

}  // namespace
