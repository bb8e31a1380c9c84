// Terrain blocks: every stored version read from hand-made layouts, delta
// rows, compressed arrays back to back, the round trip through Store and
// Load, light tiles, relighting, light patches and refused files.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/persist.h"
#include "core/stream.h"
#include "engine3d/gridblock.h"
#include "engine3d/light.h"

namespace {

using Bytes = std::vector<u8>;

// Little-endian field writer for block bodies, written from the layout.
struct Builder {
    // The bytes written so far. Every writer returns the builder, so a chain of calls reads in the
    // order of the layout.
    Bytes b;
    Builder& U8(u8 v) { return b.push_back(v), *this; }
    Builder& U16(u16 v) { return U8(static_cast<u8>(v)).U8(static_cast<u8>(v >> 8)); }
    Builder& U32(u32 v) { return U16(static_cast<u16>(v)).U16(static_cast<u16>(v >> 16)); }
    Builder& I32(i32 v) { return U32(static_cast<u32>(v)); }
    Builder& F32(f32 v) { return U32(std::bit_cast<u32>(v)); }
    Builder& Raw(const void* p, std::size_t n) {
        const u8* c = static_cast<const u8*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    // A u32 decoded byte count, then the LZH bytes with no length.
    Builder& Compressed(const void* p, std::size_t n) {
        // Room for twice the input and some more, as data that does not compress can come out
        // longer than it went in.
        Bytes out(n * 2 + 256);
        MemRWStream mem(static_cast<u32>(out.size()), out.data());
        LZHWStream lzh(&mem);
        EXPECT_TRUE(lzh.Write(static_cast<u32>(n), p));
        // The encoder may still hold back its last bytes; the stream position is the packed length
        // only after the flush.
        EXPECT_TRUE(lzh.Flush());
        out.resize(mem.GetPosition());
        // The count is the decoded size. The packed length is stored nowhere, so a reader has to
        // stop exactly where the packed data ends to find the next field.
        U32(static_cast<u32>(n));
        return Raw(out.data(), out.size());
    }
    // Name, level count, light-map shift, height range, sizes.
    Builder& Header(i32 size, i32 shift) {
        const char name[16] = "blk";
        // The level count of a power of two is its exponent plus one: size 2 has 2 levels, size 16
        // has 5.
        Raw(name, 16).U32(static_cast<u32>(std::countr_zero(static_cast<u32>(size)) + 1)).I32(shift);
        return F32(-1.0f).F32(20.0f).I32(size).I32(size);
    }
};

// The body is taken by value because the stream works on writable memory. The position, when asked
// for, shows how much the read consumed, also after a failure.
i32 ReadBody(GridBlock& block, Bytes body, u32 version, u32* position = nullptr) {
    MemRWStream s(static_cast<u32>(body.size()), body.data());
    const i32 status = block.Read(&s, version, 0);
    if (position != nullptr) *position = s.GetPosition();
    return status;
}

// A stored object: the "GBLK" block round a version word and the body.
Bytes Tagged(u32 version, const Bytes& body) {
    Builder b;
    // The length covers the version word and the body, hence the 4 added.
    b.Raw("GBLK", 4).U32(static_cast<u32>(body.size() + 4)).U32(version).Raw(body.data(), body.size());
    // An odd block is padded to an even length; the pad byte is not counted in the length written
    // above.
    if (b.b.size() % 2 != 0) b.U8(0);
    return b.b;
}

std::unique_ptr<GridBlock> Load(Bytes bytes, i32* status) {
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    Persistent::Base* object = Persistent::Base::Load(&s, status);
    auto* block = dynamic_cast<GridBlock*>(object);
    // An object of another class is deleted here, since the null returned would otherwise lose it.
    if (object != nullptr && block == nullptr) delete object;
    return std::unique_ptr<GridBlock>(block);
}

// Scrambled but repeatable 16-bit values: the product wraps at 32 bits and bits 13 to 28 are kept.
// Expected values can be computed again from the index, and the data compresses badly.
u16 Pseudo(u32 i) { return static_cast<u16>((i * 2654435761u) >> 13); }

// A 2 x 2 block with a 3 x 3 light map, laid out as a given version stores it.
Bytes SmallBlock(u32 version) {
    Builder b;
    b.Header(2, 0);
    // The heights are 1.5 * i in every version; only their storage differs. Version 0 holds plain
    // floats, versions 1 to 3 hold plain first and last rows with stepped rows between, and later
    // versions one compressed array.
    if (version == 0) {
        for (i32 i = 0; i < 9; ++i) b.F32(1.5f * static_cast<f32>(i));
    } else if (version < 4) {
        b.F32(0).F32(1.5f).F32(3.0f);
        // The middle row decodes to 4.5, 4.5 + 1 * 1.5 = 6 and 7.5, which are samples 3 to 5.
        b.F32(1.5f).F32(4.5f).U8(1).F32(7.5f);  // scale, first, one step, last
        b.F32(9.0f).F32(10.5f).F32(12.0f);
    } else {
        f32 h[9];
        for (i32 i = 0; i < 9; ++i) h[i] = 1.5f * static_cast<f32>(i);
        b.Compressed(h, sizeof h);
    }
    const u16 squares[4] = {0x0000, 0x0101, 0x0202, 0xFF0B};
    if (version < 4) {
        for (u16 s : squares) b.U16(s);
    } else {
        b.Compressed(squares, sizeof squares);
    }
    if (version >= 2) {
        // 0xA5 sets bits 0, 2, 5 and 7, and 0x01 sets bit 8. Sample 8 is therefore marked and
        // sample 1 is not, as the read test checks.
        b.U16(2).U8(0xA5).U8(0x01);  // bitmap 0
        b.U16(0);
        // Bitmap 0 belongs to the samples and bitmap k + 1 to the squares of level k, so this bit
        // marks square (0, 0) of level 1.
        b.U16(1).U8(0x01);  // bitmap 2
        // Eleven lengths are stored whatever the block's size; a zero length means no bitmap.
        for (i32 i = 3; i < 11; ++i) b.U16(0);
    }
    u16 light[9];
    for (u16 i = 0; i < 9; ++i) light[i] = static_cast<u16>(0x1000 + i);
    if (version < 4) {
        for (u16 v : light) b.U16(v);
    } else {
        b.Compressed(light, sizeof light);
    }
    // User data exists only in version 5 and comes before the patches, so the order of these two
    // steps matters.
    if (version == 5) b.U32(3).U8('u').U8('s').U8('r');
    // The patch section holds one record, which the read test finds at (1, 1).
    if (version >= 3) b.U32(3).U32(1).U32(0).U32(0).U32(0).U16(1).U16(1).U8(0).U8(0).U8(1).U8(0).U32(0xBEEF);
    return b.b;
}

TEST(GridBlockReadTest, EveryVersionReadsItsLayout) {
    for (u32 version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        GridBlock block;
        const Bytes body = SmallBlock(version);
        u32 end = 0;
        ASSERT_EQ(ReadBody(block, body, version, &end), 0);
        // A decoder that reads ahead must give back what it did not use, or the position would lie
        // past the array's end.
        EXPECT_EQ(end, body.size()) << "every byte used, none past the body";
        EXPECT_STREQ(block.name, "blk");
        EXPECT_EQ(block.blockSize, 2);
        EXPECT_EQ(block.levelCount, 2);
        EXPECT_EQ(block.relightPending, 0);
        EXPECT_FLOAT_EQ(block.maxHeight, 20.0f);
        for (i32 i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(block.heights[i], 1.5f * static_cast<f32>(i)) << i;
        EXPECT_EQ(block.squares[3], 0xFF0B);
        EXPECT_EQ(block.LightMapSide(), 3);
        EXPECT_EQ(block.lightMap[8], 0x1008);
        EXPECT_EQ(block.tilesPerSide, 1);
        EXPECT_EQ(block.levelBits[0] != nullptr, version >= 2);
        EXPECT_EQ(block.TestSampleBit(block.heights + 8), version >= 2);
        EXPECT_FALSE(block.TestSampleBit(block.heights + 1));
        EXPECT_EQ(block.TestSquareBit(1, {0, 0}), version >= 2);
        EXPECT_EQ(block.userDataSize, version == 5 ? 3u : 0u);
        EXPECT_EQ(block.patches.records.Count(), version >= 3 ? 1 : 0);
        EXPECT_EQ(block.patches.depth, 1);
        if (version >= 3) {
            EXPECT_EQ(block.patches.FindPatch(1, 1), 0) << "the index is built from the records";
        }
    }
}

TEST(GridBlockReadTest, DeltaRowsStepFromTheFirstSample) {
    Builder b;
    // A shift of -1 means no light map, so a version 1 body ends after the squares.
    b.Header(4, -1);
    for (i32 x = 0; x < 5; ++x) b.F32(0);
    b.F32(0.5f).F32(10.0f).U8(2).U8(static_cast<u8>(-4)).U8(0).F32(3.0f);
    // These rows decode to 0, 1, 2, 3 and then the stored last sample 0.
    for (i32 row = 2; row < 4; ++row) b.F32(1.0f).F32(0).U8(1).U8(1).U8(1).F32(0);
    for (i32 x = 0; x < 5; ++x) b.F32(static_cast<f32>(x));
    for (i32 i = 0; i < 16; ++i) b.U16(0);
    GridBlock block;
    ASSERT_EQ(ReadBody(block, b.b, 1), 0);
    const f32 row1[5] = {10.0f, 11.0f, 9.0f, 9.0f, 3.0f};
    for (i32 x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(block.heights[5 + x], row1[x]) << x;
    EXPECT_FLOAT_EQ(block.heights[2 * 5 + 3], 3.0f);
    EXPECT_FLOAT_EQ(block.heights[4 * 5 + 4], 4.0f);
    EXPECT_EQ(block.lightMap, nullptr);
}

// Arrays larger than the decoder's read-ahead, each followed at once by the next.
TEST(GridBlockReadTest, CompressedArraysBackToBack) {
    // The light map side is (32 << 1) + 1 = 65, and the heights have 33 samples a side, one more
    // than the squares.
    constexpr i32 size = 32, shift = 1, side = 65;
    std::vector<f32> h(33 * 33);
    std::vector<u16> squares(size * size), light(side * side);
    for (u32 i = 0; i < h.size(); ++i) h[i] = static_cast<f32>(Pseudo(i)) * 0.25f;
    // Different offsets into Pseudo give the three arrays different contents, so a value read from
    // the wrong array shows.
    for (u32 i = 0; i < squares.size(); ++i) squares[i] = Pseudo(i + 7);
    for (u32 i = 0; i < light.size(); ++i) light[i] = Pseudo(i + 99);
    Builder b;
    b.Header(size, shift);
    b.Compressed(h.data(), h.size() * 4).Compressed(squares.data(), squares.size() * 2);
    for (i32 i = 0; i < 11; ++i) b.U16(0);
    b.Compressed(light.data(), light.size() * 2);
    b.U32(2).U8(7).U8(8);
    b.U32(0);  // patch format 0: nothing more
    GridBlock block;
    u32 end = 0;
    ASSERT_EQ(ReadBody(block, b.b, 5, &end), 0);
    EXPECT_EQ(end, b.b.size());
    EXPECT_TRUE(std::equal(h.begin(), h.end(), block.heights));
    EXPECT_TRUE(std::equal(squares.begin(), squares.end(), block.squares));
    EXPECT_TRUE(std::equal(light.begin(), light.end(), block.lightMap));
    ASSERT_EQ(block.userDataSize, 2u);
    EXPECT_EQ(block.userData[1], 8);
}

// A block of every kind of content, built in memory.
std::unique_ptr<GridBlock> FullBlock() {
    auto block = std::make_unique<GridBlock>();
    // The shift is set before SetSize, which lays out the light map from it: (16 << 1) + 1 = 33
    // samples a side.
    block->SetLightMapShift(1);
    EXPECT_TRUE(block->SetSize(16, 16));
    std::snprintf(block->name, sizeof block->name, "%s", "full");
    for (i32 i = 0; i < 17 * 17; ++i) block->heights[i] = static_cast<f32>(Pseudo(static_cast<u32>(i)) % 100);
    for (i32 i = 0; i < 256; ++i) block->squares[i] = Pseudo(static_cast<u32>(i) + 3);
    for (i32 i = 0; i < 33 * 33; ++i) block->lightMap[i] = Pseudo(static_cast<u32>(i) + 5);
    // The heights were written directly, so the stored range has to be worked out afresh.
    block->UpdateHeightRange();
    // The buffer is longer than level 0 needs; the file keeps only the 37 bytes that the level
    // uses, as the load test checks.
    block->levelBits[1] = new u8[40]();
    block->levelBitsBytes[1] = 40;
    // Bit 4 of byte 3 is bit 28, which is square (12, 1) in rows of 16.
    block->levelBits[1][3] = 0x10;
    block->levelBits[4] = new u8[3]();  // all zero: dropped
    block->levelBitsBytes[4] = 3;
    block->userData = new u8[5]{1, 2, 3, 4, 5};
    block->userDataSize = 5;
    block->patches.SetDepth(block->levelCount - 1);
    // A patch with all six levels has 1 + 4 + 9 + 25 + 81 + 289 = 409 samples, from 1 x 1 up to 17
    // x 17. The mask 63 below has one bit for each level.
    std::vector<u16> samples(409);
    // Only five different values occur, few enough for the packing with 4-bit indices that the
    // load test expects.
    for (u32 k = 0; k < samples.size(); ++k) samples[k] = static_cast<u16>(0x100 * (k % 5));
    EXPECT_TRUE(block->patches.AddPatch(3, 4, 63, samples.data()));
    // A patch of one sample keeps it in the record's own data field, where the load test looks for
    // it.
    const u16 one = 0x4242;
    EXPECT_TRUE(block->patches.AddPatch(15, 0, 1, &one));
    // FindPatch answers from the index, which is built once both patches are in.
    block->patches.BuildIndex();
    return block;
}

TEST(GridBlockWriteTest, StoreThenLoadGivesTheSameBlock) {
    auto block = FullBlock();
    Bytes bytes(200000);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_EQ(Persistent::Base::Store(block.get(), &out), 0);
    // Cut to the bytes really written, so that the load below and the comparison at the end see no
    // spare room.
    bytes.resize(out.GetPosition());
    EXPECT_EQ(block->levelBits[4], nullptr) << "an all-zero bitmap is freed on writing";

    i32 status = -1;
    auto back = Load(bytes, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "full");
    EXPECT_EQ(back->levelCount, 5);
    EXPECT_EQ(back->lightMapShift, 1);
    EXPECT_EQ(back->minHeight, block->minHeight);
    EXPECT_EQ(back->maxHeight, block->maxHeight);
    EXPECT_TRUE(std::equal(block->heights, block->heights + 17 * 17, back->heights));
    EXPECT_TRUE(std::equal(block->squares, block->squares + 256, back->squares));
    EXPECT_TRUE(std::equal(block->lightMap, block->lightMap + 33 * 33, back->lightMap));
    // Bitmap 1 (level 0, 16 x 16 squares): 256 / 8 + 32 / 8 + 1 bytes.
    EXPECT_EQ(back->levelBitsBytes[1], 37u);
    EXPECT_TRUE(back->TestSquareBit(0, {12, 1}));  // bit 28
    EXPECT_FALSE(back->TestSquareBit(0, {11, 1}));
    EXPECT_EQ(back->levelBits[4], nullptr);
    ASSERT_EQ(back->userDataSize, 5u);
    EXPECT_EQ(back->userData[4], 5);
    ASSERT_EQ(back->patches.records.Count(), 2);
    // The record is looked up by position, so the test does not depend on the order in which
    // records are stored.
    const i32 r = back->patches.FindPatch(3, 4);
    ASSERT_GE(r, 0);
    EXPECT_EQ(back->patches.records[r].packing, PatchStore::kIndex4);
    u16 s[409];
    ASSERT_TRUE(back->patches.ExpandSamples(r, 0, 409, s));
    EXPECT_EQ(s[408], 0x100 * (408 % 5));
    EXPECT_EQ(back->patches.records[back->patches.FindPatch(15, 0)].data, 0x4242u);

    // Writing it again gives the same bytes.
    Bytes again(200000);
    MemRWStream out2(static_cast<u32>(again.size()), again.data());
    ASSERT_EQ(Persistent::Base::Store(back.get(), &out2), 0);
    again.resize(out2.GetPosition());
    // The empty bitmap was dropped by the first write, so both stored forms lack it and can agree
    // byte for byte.
    EXPECT_EQ(again, bytes);
}

TEST(GridBlockWriteTest, AFullStreamFailsTheWrite) {
    auto block = FullBlock();
    Bytes small(300);
    // The heights alone take 17 * 17 * 4 = 1156 bytes before compression, and the light map and
    // squares follow, so 300 bytes run out partway.
    MemRWStream out(static_cast<u32>(small.size()), small.data());
    EXPECT_EQ(block->Write(&out, 5, 0), Persistent::PERSIST_WRITE_FAILED);
    GridBlock empty;
    EXPECT_EQ(empty.Write(&out, 5, 0), Persistent::PERSIST_WRITE_FAILED) << "no data to write";
}

// A size has to be a power of two up to 512 and equal in both directions, and a shift may not go
// below -1. The light map is limited as well: 512 with shift 2 would need 2049 samples a side, and
// so would size 1 with shift 11.
TEST(GridBlockReadTest, BadSizesAndVersionsLeaveNoArrays) {
    const struct {
        const char* what;
        u32 version;
        i32 size, sizeY, shift;
    } cases[] = {
        {"size 3", 0, 3, 3, -1},         {"size 0", 0, 0, 0, -1},         {"negative", 0, -4, -4, -1},
        {"size 1024", 0, 1024, 1024, -1}, {"rows differ", 0, 4, 8, -1},    {"shift -2", 0, 4, 4, -2},
        {"shift 11", 0, 1, 1, 11},        {"map too wide", 0, 512, 512, 2}, {"version 6", 6, 2, 2, -1},
    };
    for (const auto& c : cases) {
        Builder b;
        const char name[16] = {};
        b.Raw(name, 16).U32(3).I32(c.shift).F32(0).F32(0).I32(c.size).I32(c.sizeY);
        // Zeros after the header keep the small blocks from failing merely because their data
        // ends; the refusal has to come from the header or the version.
        b.b.resize(b.b.size() + 4096, 0);
        GridBlock block;
        EXPECT_EQ(ReadBody(block, b.b, c.version), Persistent::PERSIST_READ_FAILED) << c.what;
        EXPECT_EQ(block.heights, nullptr) << c.what;
        EXPECT_EQ(block.squares, nullptr) << c.what;
        EXPECT_EQ(block.lightMap, nullptr) << c.what;
        EXPECT_EQ(block.lightTiles, nullptr) << c.what;
    }
}

TEST(GridBlockReadTest, EveryTruncationIsRefused) {
    for (u32 version = 0; version <= 5; ++version) {
        const Bytes body = SmallBlock(version);
        // Every proper prefix is tried, the empty one included, so the data ends once inside or
        // just before each field.
        for (std::size_t n = 0; n < body.size(); ++n) {
            GridBlock block;
            ASSERT_EQ(ReadBody(block, Bytes(body.begin(), body.begin() + static_cast<long>(n)), version),
                      Persistent::PERSIST_READ_FAILED)
                << "version " << version << " cut at " << n;
            // A failed read has to release the arrays it had already made.
            EXPECT_EQ(block.heights, nullptr);
        }
    }
    // A stored block cut short inside its tagged block.
    auto full = FullBlock();
    Bytes bytes(200000);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_EQ(Persistent::Base::Store(full.get(), &out), 0);
    bytes.resize(out.GetPosition());
    // The first cut leaves the tag, the length and the version word, 12 bytes. The step of 97
    // samples the long file instead of trying each length.
    for (std::size_t n = 12; n < bytes.size(); n += 97) {
        i32 status = 0;
        EXPECT_EQ(Load(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), &status), nullptr) << n;
        EXPECT_NE(status, 0);
    }
}

TEST(GridBlockReadTest, HostileCountsAreRefused) {
    // Builds a version 5 body whose three counts can be set falsely while the data behind them
    // stays the same. True values are 8 decoded bytes (four squares of 2), 1 bitmap byte and 1
    // byte of user data.
    auto body = [](u32 count, u16 bitmapLength, u32 userSize) {
        Builder b;
        b.Header(2, -1);
        f32 h[9] = {};
        u16 squares[4] = {};
        b.Compressed(h, sizeof h);
        b.U32(count);  // the squares' decoded size
        Builder packed;
        packed.Compressed(squares, sizeof squares);
        // The first 4 bytes are the true count, which is left out because the count under test was
        // already written.
        b.Raw(packed.b.data() + 4, packed.b.size() - 4);
        b.U16(bitmapLength).U8(0xFF);
        for (i32 i = 1; i < 11; ++i) b.U16(0);
        b.U32(userSize).U8(1);
        b.U32(0);
        return b.b;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"decoded size larger than the array", body(9, 1, 1)},
        {"decoded size smaller than the array", body(7, 1, 1)},
        {"bitmap longer than the data", body(8, 0xFFFF, 1)},
        {"user data longer than the data", body(8, 1, 0x7FFFFFFF)},
        {"user data of 4 GiB", body(8, 1, 0xFFFFFFFF)},
    };
    {
        i32 status = -1;
        // This control shows that the body itself is valid, so each refusal below is due to the
        // one count that was changed.
        EXPECT_NE(Load(Tagged(5, body(8, 1, 1)), &status), nullptr) << "the unaltered body reads";
    }
    for (const auto& c : cases) {
        i32 status = 0;
        EXPECT_EQ(Load(Tagged(5, c.bytes), &status), nullptr) << c.what;
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED) << c.what;
        // The body is also read without the tagged block around it, so the refusal cannot depend
        // on the outer length alone.
        GridBlock direct;
        EXPECT_EQ(ReadBody(direct, c.bytes, 5), Persistent::PERSIST_READ_FAILED) << c.what;
    }
}

// ---- light tiles -------------------------------------------------------------------

u16 TileTexel(const GridBlock& b, i32 tile, i32 x, i32 y) {
    const u8* t = b.lightTiles[tile];
    // A width of 256 does not fit in the header byte and is stored as 0.
    const i32 w = t[0] == 0 ? 256 : t[0];
    u16 v;
    // Copied bytewise, since the texels lie behind a header in a byte array and need not be
    // aligned for a u16.
    std::memcpy(&v, t + GridBlock::kTileHeaderBytes + (y * w + x) * 2, 2);
    return v;
}

// The side is (size << shift) + 1. Up to 256 it gets one tile of the next power of two: 3 goes
// into 4, 5 into 8, 129 into 256. Larger maps are split into 2 x 2 tiles of 256.
TEST(GridBlockTilesTest, TilesByLightMapSide) {
    const struct {
        i32 size, shift, side, tilesPerSide, widthByte;
        u8 fifth;
    } cases[] = {
        {2, 0, 3, 1, 4, 0},  {16, 3, 129, 1, 0, 0},     {16, 4, 257, 2, 0, 0xFF},
        {16, 5, 513, 2, 0, 0xFF}, {4, 0, 5, 1, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        GridBlock block;
        block.SetLightMapShift(c.shift);
        ASSERT_TRUE(block.SetSize(c.size, c.size));
        ASSERT_EQ(block.LightMapSide(), c.side);
        // The factors differ for x and y, so swapped coordinates show; the cast wraps large
        // products the same way on both sides of the comparison.
        auto value = [&](i32 x, i32 y) { return static_cast<u16>(x * 131 + y * 7 + 1); };
        for (i32 y = 0; y < c.side; ++y)
            for (i32 x = 0; x < c.side; ++x) block.lightMap[y * c.side + x] = value(x, y);
        block.BuildLightTiles();
        ASSERT_EQ(block.tilesPerSide, c.tilesPerSide);
        for (i32 t = 0; t < c.tilesPerSide * c.tilesPerSide; ++t) {
            EXPECT_EQ(block.lightTiles[t][0], c.widthByte);
            EXPECT_EQ(block.lightTiles[t][1], c.widthByte);
            EXPECT_EQ(block.lightTiles[t][2], 0);
            EXPECT_EQ(block.lightTiles[t][3], 0);
            EXPECT_EQ(block.lightTiles[t][5], c.fifth);
            const LightTileHandle& h = block.tileHandles[t];
            // These are the values of a newly built tile's handle; refreshing leaves handles
            // alone, as the next test shows.
            EXPECT_EQ(std::vector<i32>(h.words, h.words + 4), (std::vector<i32>{-3, -1, -1, -1}));
        }
        if (c.tilesPerSide == 1) {
            const i32 w = c.widthByte == 0 ? 256 : c.widthByte;
            EXPECT_EQ(TileTexel(block, 0, c.side - 1, c.side - 1), value(c.side - 1, c.side - 1));
            EXPECT_EQ(TileTexel(block, 0, 1, 2), value(1, 2));
            EXPECT_EQ(TileTexel(block, 0, w - 1, 0), 0) << "outside the map";
            continue;
        }
        // Quarters (0,0), (256,0), (0,256), (256,256); past the map's last row
        // and column the far tiles repeat it; row and column 512 are in none.
        const i32 last = c.side - 1;
        EXPECT_EQ(TileTexel(block, 0, 255, 3), value(255, 3));
        EXPECT_EQ(TileTexel(block, 1, 0, 3), value(256, 3));
        EXPECT_EQ(TileTexel(block, 2, 4, 0), value(4, 256));
        // With side 257 the far tile's last texel would be map position 511, which is held at 256;
        // with side 513 position 511 exists and is used.
        EXPECT_EQ(TileTexel(block, 3, 255, 255), value(std::min(511, last), std::min(511, last)));
        EXPECT_EQ(TileTexel(block, 1, 200, 9), value(std::min(456, last), 9));
    }
}

TEST(GridBlockTilesTest, RefreshKeepsTheHandlesAndBuildResetsThem) {
    GridBlock block;
    block.SetLightMapShift(0);
    ASSERT_TRUE(block.SetSize(4, 4));
    // Any value other than -1 will do: it has to survive RefreshLightTiles and be replaced by
    // BuildLightTiles.
    block.tileHandles[0].words[1] = 12;
    block.lightMap[6] = 0x1234;  // (1, 1)
    block.RefreshLightTiles();
    EXPECT_EQ(TileTexel(block, 0, 1, 1), 0x1234);
    EXPECT_EQ(block.tileHandles[0].words[1], 12);
    block.BuildLightTiles();
    EXPECT_EQ(block.tileHandles[0].words[1], -1);
    EXPECT_EQ(TileTexel(block, 0, 1, 1), 0x1234);
}

// ---- relighting -----------------------------------------------------------------------

// The sample for a clamped colour.
u16 Sample(f32 r, f32 g, f32 b) {
    // The luminance keeps the top four of its 16 bits, and each colour is cut to 0 to 15, the
    // factor 15.9 turning 1.0 into 15. For (1, 0.5, 0.25) the luminance 0.5825 gives 38174, or
    // 0x951E, so 9; the colours give 15, 7 and 3: 0x9F73.
    const f32 lum = std::min(0.22f * r + 0.67f * g + 0.11f * b, 1.0f);
    return static_cast<u16>((static_cast<u32>(lum * 65535.0f) & 0xF000) | (static_cast<u32>(r * 15.9f) << 8) |
                            (static_cast<u32>(g * 15.9f) << 4) | static_cast<u32>(b * 15.9f));
}

TEST(GridBlockLightTest, FlatBlockUnderOneDirectionalLight) {
    GridBlock block;
    block.SetLightMapShift(1);
    ASSERT_TRUE(block.SetSize(4, 4));
    Light sun;
    sun.SetType(Light::kDirectional);
    sun.red = 0.9f, sun.green = 0.5f, sun.blue = 0.25f;
    sun.direction = Point3F{0, 0, -1};
    LightSet set;
    set.Add(&sun);
    // Red becomes 0.9 + 0.2 = 1.1 and is held at 1, while green and blue pass unchanged, since a
    // light straight down on level ground has cosine 1.
    set.ambient[0] = 0.2f;  // red clamps at 1
    block.Relight(nullptr, &set, 100.0f, 200.0f);
    EXPECT_EQ(Sample(1.0f, 0.5f, 0.25f), 0x9F73);
    for (i32 i = 0; i < 81; ++i) ASSERT_EQ(block.lightMap[i], 0x9F73) << i;
    EXPECT_EQ(TileTexel(block, 0, 8, 8), 0x9F73) << "tiles rebuilt";

    // A slope rising along x, lit from the side it faces: the normal leans
    // back along -x and takes cos = -direction . normal.
    for (i32 y = 0; y < 5; ++y)
        for (i32 x = 0; x < 5; ++x) block.heights[y * 5 + x] = static_cast<f32>(x);
    set.ambient[0] = 0;
    sun.direction = Point3F{1, 0, 0};
    block.Relight(nullptr, &set, 0, 0);
    // The neighbours at x = 0 and x = 2 differ by 2 over two squares, which gives (-2, 0, 2). The
    // light along +x then yields 2 / 2.83, about 0.71. The fast length is used here too, so that
    // rounding agrees with the block's.
    Point3F n{-2, 0, 2};
    const f32 c = 2.0f * (1.0f / VectorLengthFast(&n));
    const u16 inside = Sample(0.9f * c, 0.5f * c, 0.25f * c);
    EXPECT_EQ(block.lightMap[2 * 9 + 3], inside);  // height sample (1, 1)
    // At the border the difference is 1 - 0 = 1 while z stays 2, so the cosine falls to 1 / 2.24,
    // about 0.45.
    Point3F edge{-1, 0, 2};  // x = 0 uses itself for its missing neighbour
    const f32 ce = 1.0f * (1.0f / VectorLengthFast(&edge));
    EXPECT_EQ(block.lightMap[4 * 9 + 0], Sample(0.9f * ce, 0.5f * ce, 0.25f * ce));
    EXPECT_NE(inside, block.lightMap[4 * 9 + 0]);

    // A height that is not a number (a file may hold one) darkens the samples
    // whose normals it enters, such as that of height sample (3, 2).
    block.heights[2 * 5 + 2] = std::numeric_limits<f32>::quiet_NaN();
    block.Relight(nullptr, &set, 0, 0);
    EXPECT_EQ(block.lightMap[4 * 9 + 6], 0x0000);
    EXPECT_EQ(block.lightMap[2 * 9 + 3], inside);

    // Without a light set: alternating full and empty samples.
    block.Relight(nullptr, nullptr, 0, 0);
    // Samples at even indices are full and at odd ones empty; 80 is the last of the 9 x 9 map.
    EXPECT_EQ(block.lightMap[0], 0xFFFF);
    EXPECT_EQ(block.lightMap[1], 0x0000);
    EXPECT_EQ(block.lightMap[80], 0xFFFF);
}

// ---- light patches -------------------------------------------------------------------

TEST(GridBlockPatchTest, EveryOrientation) {
    // Light map 3 x 3 (one level-1 square): a b c / d e f / g h i, row 0 first.
    GridBlock block;
    block.SetLightMapShift(0);
    ASSERT_TRUE(block.SetSize(2, 2));
    // Each sample is a letter, so a whole patch can be read back as a string and compared with the
    // table.
    for (u16 i = 0; i < 9; ++i) block.lightMap[i] = static_cast<u16>('a' + i);
    const char* expected[8] = {
        "ghidefabc",  // rows bottom to top
        "ifchebgda",  // columns right to left, each bottom to top
        "ihgfedcba",  // half a turn
        "cfibehadg",  // columns right to left, each top to bottom
        "abcdefghi",  // unchanged
        "gdahebifc",  // columns left to right, each bottom to top
        "cbafedihg",  // each row right to left
        "adgbehcfi",  // columns left to right, each top to bottom
    };
    for (i32 o = 0; o < 8; ++o) {
        u16 out[9];
        // Level 1 covers the whole 2 x 2 block, and with no upscaling the patch is the 3 x 3 map
        // itself, only turned.
        block.GetLightPatch(out, {0, 0}, 1, 0, o, false);
        std::string got;
        for (u16 v : out) got += static_cast<char>(v);
        EXPECT_EQ(got, expected[o]) << "orientation " << o;
    }
}

TEST(GridBlockPatchTest, UpscaleInterpolatesEachChannel) {
    GridBlock block;
    block.SetLightMapShift(0);
    ASSERT_TRUE(block.SetSize(1, 1));
    // Corners: c3 0 -> 15 along x, c1 0 -> 8 along y, luminance 15 everywhere.
    block.lightMap[0] = 0xF000;
    block.lightMap[1] = 0xF00F;
    block.lightMap[2] = 0xF800;
    block.lightMap[3] = 0xF80F;
    u16 out[25];
    // Upscaling by 2 halves the spacing twice, so one square with 2 x 2 samples becomes 5 x 5.
    // Orientation 4 leaves the order unchanged.
    block.GetLightPatch(out, {0, 0}, 0, 2, 4, false);
    const u16 row0[5] = {0xF000, 0xF004, 0xF008, 0xF00B, 0xF00F};  // 3.75, 7.5, 11.25 rounded
    for (i32 x = 0; x < 5; ++x) EXPECT_EQ(out[x], row0[x]) << x;
    // The second nibble goes from 0 to 8 in four steps of 2 and does not disturb its neighbours,
    // as it would if the samples were blended as whole numbers.
    const u16 column0[5] = {0xF000, 0xF200, 0xF400, 0xF600, 0xF800};
    for (i32 y = 0; y < 5; ++y) EXPECT_EQ(out[y * 5], column0[y]) << y;
    EXPECT_EQ(out[2 * 5 + 2], 0xF408);
    EXPECT_EQ(out[24], 0xF80F);
}

TEST(GridBlockPatchTest, PatchesReplaceTheLightMap) {
    GridBlock block;
    block.SetLightMapShift(0);
    ASSERT_TRUE(block.SetSize(2, 2));
    for (i32 i = 0; i < 9; ++i) block.lightMap[i] = 0x1111;
    std::vector<u16> samples(409);
    // Each value carries its index, so a result tells which of the 409 samples it came from.
    for (u32 k = 0; k < samples.size(); ++k) samples[k] = static_cast<u16>(0x8000 + k);
    block.patches.SetDepth(1);
    ASSERT_TRUE(block.patches.AddPatch(1, 0, 63, samples.data()));
    const u16 grey = 0x7777;
    ASSERT_TRUE(block.patches.AddPatch(0, 1, 1, &grey));
    block.patches.BuildIndex();

    // Level 0 with a patch: its 17 x 17 level-5 samples, turned.
    u16 out[289];
    block.GetLightPatch(out, {1, 0}, 0, 0, 4, true);
    // The levels below the 17 x 17 one take 1 + 4 + 9 + 25 + 81 = 120 samples, so level 5 runs
    // from 120 to 408.
    EXPECT_EQ(out[0], 0x8000 + 120);
    EXPECT_EQ(out[288], 0x8000 + 408);
    block.GetLightPatch(out, {1, 0}, 0, 0, 2, true);
    // Half a turn puts the last sample first.
    EXPECT_EQ(out[0], 0x8000 + 408);
    // The one-sample patch fills all 17 x 17 values, although an upscaling of 3 is asked for: a
    // patched level 0 square has the same output size either way.
    block.GetLightPatch(out, {0, 1}, 0, 3, 4, true);
    for (u16 v : out) ASSERT_EQ(v, grey);
    // Without a patch, or with patches not wanted: the light map.
    block.GetLightPatch(out, {0, 0}, 0, 0, 4, true);
    EXPECT_EQ(out[0], 0x1111);
    block.GetLightPatch(out, {1, 0}, 0, 0, 4, false);
    EXPECT_EQ(out[0], 0x1111);

    // Level 1 upscaled once: 5 x 5 samples, each level-0 square 3 x 3 (patch
    // level 2) replaced where a patch lies, then turned.
    u16 big[25];
    block.GetLightPatch(big, {0, 0}, 1, 1, 4, true);
    EXPECT_EQ(big[0], 0x1111);
    // Patch level 2 starts after 1 + 4 = 5 samples and has 3 x 3 of them, so its last is 5 + 8 =
    // 13, at (4, 2).
    EXPECT_EQ(big[2], 0x8000 + 5) << "first sample of patch level 2 at (2, 0)";
    EXPECT_EQ(big[4 + 2 * 5], 0x8000 + 13);
    // The patch of square (0, 1) has only its single sample, which is spread over the square's 3 x
    // 3 samples.
    EXPECT_EQ(big[0 + 4 * 5], grey);
    EXPECT_EQ(big[4 * 5 + 4], 0x1111);
    block.GetLightPatch(big, {0, 0}, 1, 1, 0, true);  // rows bottom to top
    // Row 4 now comes first, so the grey of square (0, 1) moves to the start and patch sample 5 to
    // the last row.
    EXPECT_EQ(big[0], grey);
    EXPECT_EQ(big[4 * 5 + 2], 0x8000 + 5);
    // Without a light map: full bright.
    GridBlock dark;
    // No shift is set on this block, and it has no light map to read from.
    ASSERT_TRUE(dark.SetSize(2, 2));
    block.GetLightPatch(big, {5, 5}, 1, 1, 4, false);
    EXPECT_EQ(big[12], 0xFFFF) << "a square outside the block";
    dark.GetLightPatch(big, {0, 0}, 1, 1, 4, false);
    for (u16 v : big) ASSERT_EQ(v, 0xFFFF);
}

}  // namespace
