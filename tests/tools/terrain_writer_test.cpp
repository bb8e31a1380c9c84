// The grid-file and grid-block writers: their bytes walked field by field
// against the stored layouts of every version, the compressed arrays decoded
// back through the engine's LZH reader, and the patch packings.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/persist.h"
#include "core/stream.h"
#include "engine3d/materiallist.h"
#include "gfx/gfxbitmap.h"
#include "mkdata/mkdata.h"
#include "terrain/terrain_writer.h"

namespace {

using terrain::Bytes;

// Little-endian fields from a byte vector; a read past the end fails the
// test and gives zeros.
struct Cursor {
    // The cursor holds a reference, not a copy, so the vector must outlive it. OpenObject hands on
    // the same reference, which rules out passing it a temporary.
    const Bytes& b;
    std::size_t at = 0;

    // Reports a failure without ending the test and leaves the position alone. After a failed U32
    // with three bytes left, a U16 would still read two of them, so the first failure reported is
    // the one to look at.
    bool Has(std::size_t n) {
        EXPECT_LE(at + n, b.size()) << "read past the end at " << at;
        return at + n <= b.size();
    }
    u32 U32() {
        if (!Has(4)) return 0;
        u32 v = 0;
        // Assembling the value byte by byte makes the result independent of the host's byte order:
        // 34 12 00 00 gives 0x1234.
        for (int i = 0; i < 4; ++i) v |= static_cast<u32>(b[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    u16 U16() {
        if (!Has(2)) return 0;
        const u16 v = static_cast<u16>(b[at] | (b[at + 1] << 8));
        at += 2;
        return v;
    }
    i32 I32() { return static_cast<i32>(U32()); }
    // The bits are reinterpreted, not converted, so the tests can compare stored floats for exact
    // equality.
    f32 F32() { return std::bit_cast<f32>(U32()); }
    // Returns an empty vector when too few bytes are left, so a caller that indexes the result
    // must first know that the bytes are there.
    Bytes Take(std::size_t n) {
        if (!Has(n)) return {};
        Bytes out(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return out;
    }
    std::string Text(std::size_t n) {
        const Bytes t = Take(n);
        return std::string(t.begin(), t.end());
    }
    // A compressed array: the decoded count, then LZH bytes that the engine's
    // decoder reads to exactly that count; the cursor moves to where the
    // decoder leaves its source once detached.
    Bytes Compressed() {
        const u32 count = U32();
        // A count out of step with the layout must fail, not decode gigabytes.
        EXPECT_LE(count, 1u << 20) << "at " << at;
        // The cursor stays just behind the count here, so the fields read after this failure are
        // out of step as well.
        if (count > (1u << 20)) return {};
        // The stream gets a non-const pointer, while the cursor sees its bytes as const; hence the
        // copy.
        Bytes copy(b);
        MemRWStream mem(static_cast<u32>(copy.size()), copy.data());
        EXPECT_TRUE(mem.SetPosition(static_cast<i32>(at)));
        Bytes out(count);
        {
            // The inner scope destroys the reader before the position is taken below. A position
            // read while it is still attached need not be the end of the compressed data.
            LZHRStream lzh(&mem);
            // An empty array skips the read, but the reader is still attached and detached, so the
            // position is taken in the same way for it.
            if (count > 0) {
                EXPECT_TRUE(lzh.Read(count, out.data()));
            }
        }
        at = mem.GetPosition();
        return out;
    }
};

// Copies the values as they lie in memory, so comparing the result with file bytes holds on a
// little-endian host. The empty case is kept from memcpy because data() may then be null.
template <typename T>
Bytes BytesOf(const std::vector<T>& values) {
    Bytes out(values.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Opens a stored object under its own tag: checks the tag, the size word
// against the bytes (body padded to 2) and returns a cursor on the version
// word; end receives the body's end.
Cursor OpenObject(const Bytes& file, const char* tag, std::size_t* end) {
    // Both checks are non-fatal, so a cursor comes back even for a wrong tag. The size word counts
    // the body without its pad byte: a size of 7 means a file of 8 + 7 + 1 = 16 bytes, with end at
    // 15.
    Cursor c{file};
    EXPECT_EQ(c.Text(4), tag);
    const u32 size = c.U32();
    EXPECT_EQ(file.size(), 8 + size + (size & 1));
    *end = 8 + size;
    return c;
}

// A grid of 3 x 2 blocks with a name, every word distinct.
terrain::Grid SmallGrid(u32 version) {
    terrain::Grid g;
    g.version = version;
    g.materialListName = "Bay.qmt";
    // Must equal blocksX * blocksY, 3 * 2, and so the length of blockMap. Entries exist for ids 0
    // and 5 only, which shows that the entry list has a count of its own.
    g.blockCount = 6;
    g.levelCount = 5;
    g.squareShift = 3;
    g.extra = {11, 12, 13, 14, 15, 16};
    g.originX = -2;
    g.originY = 7;
    g.minHeight = -4.5f;
    g.maxHeight = 33.25f;
    g.blocksX = 3;
    g.blocksY = 2;
    g.pattern = 0xA5A5;
    // Descending ids tell a map written in order from one filled with its own indices.
    g.blockMap = {5, 4, 3, 2, 1, 0};
    g.entries = {{0, "Bay#0.qtb"}, {5, "Bay#5.qtb"}};
    return g;
}

}  // namespace

TEST(TerrainWriter, GridFileFieldsFollowTheLayoutAndOnlyVersionOneHasThePattern) {
    for (u32 version : {0u, 1u}) {
        SCOPED_TRACE(version);
        const terrain::Grid g = SmallGrid(version);
        const Bytes file = terrain::BuildGrid(g);
        std::size_t end = 0;
        // By the block map the cursor should stand at 83: tag, size and version take 12 bytes, the
        // name 4 + 7, three counts 12, six extra words 24, and origin, height range and map size 8
        // each.
        Cursor c = OpenObject(file, "GFIL", &end);
        EXPECT_EQ(c.U32(), version);
        EXPECT_EQ(c.U32(), 7u);
        EXPECT_EQ(c.Text(7), "Bay.qmt");
        EXPECT_EQ(c.U32(), 6u);
        EXPECT_EQ(c.U32(), 5u);
        EXPECT_EQ(c.U32(), 3u);
        for (u32 w = 11; w <= 16; ++w) EXPECT_EQ(c.U32(), w);
        EXPECT_EQ(c.I32(), -2);
        EXPECT_EQ(c.I32(), 7);
        EXPECT_EQ(c.F32(), -4.5f);
        EXPECT_EQ(c.F32(), 33.25f);
        EXPECT_EQ(c.I32(), 3);
        EXPECT_EQ(c.I32(), 2);
        // The block map follows the map size directly in version 0.
        EXPECT_EQ(c.at, 12u + 4 + 7 + 12 + 24 + 8 + 8 + 8);
        // The pattern word sits between the map size and the block map. Reading it in version 0
        // would swallow the first block id.
        if (version == 1) {
            EXPECT_EQ(c.U32(), 0xA5A5u);
        }
        // The test compares before it decrements, so the body sees 5 down to 0 and the unsigned
        // counter does not wrap inside the loop.
        for (u32 id = 6; id-- > 0;) EXPECT_EQ(c.U32(), id);
        EXPECT_EQ(c.U32(), 2u);
        EXPECT_EQ(c.U32(), 0u);
        EXPECT_EQ(c.U32(), 9u);
        EXPECT_EQ(c.Text(9), "Bay#0.qtb");
        EXPECT_EQ(c.U32(), 5u);
        EXPECT_EQ(c.U32(), 9u);
        EXPECT_EQ(c.Text(9), "Bay#5.qtb");
        EXPECT_EQ(c.at, end);
    }
    // No material list: a zero length and nothing else.
    terrain::Grid none = SmallGrid(1);
    none.materialListName.clear();
    // GridBody leaves out tag, size and version, so its first word is the length of the list name.
    const Bytes body = terrain::GridBody(none);
    ASSERT_GE(body.size(), 8u);
    EXPECT_EQ(body[0] | body[1] | body[2] | body[3], 0);
    EXPECT_EQ(body[4], 6);  // blockCount comes next
}

namespace {

// A 4 x 4 block (3 levels) with a light map of shift 1 (9 x 9), two level
// bitmaps, user data and two patches; row 1 of the heights has the scale 0.5
// and steps 2, -4, 2.
terrain::Block SmallBlock(u32 version) {
    terrain::Block b;
    b.version = version;
    // The stored name is a fixed field of 16 bytes. This one has 31 characters, so it is cut to
    // "Shore block name" with no room for a terminator.
    b.name = "Shore block name longer than 16";
    b.levelCount = 3;
    b.lightMapShift = 1;
    b.minHeight = 7;
    // The largest sample is 10 + 4 * 4 + 0.25 * 4 = 27, yet the layout test expects 20 in the
    // file: the range is written as given, not worked out from the heights.
    b.maxHeight = 20;
    b.blockSize = 4;
    b.blockSizeY = 4;
    // Samples lie on the corners of the squares, so 4 x 4 squares need 5 x 5 = 25 heights, stored
    // row by row.
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x) b.heights.push_back(static_cast<f32>(10 + x * y) + 0.25f * static_cast<f32>(x));
    const f32 row1[5] = {10, 11, 9, 10, 7};
    // Overwrites row 1, which starts at index 5. At scale 0.5 the differences 1, -2 and 1 become
    // the steps 2, -4 and 2, while the final 7 is stored whole.
    std::copy(row1, row1 + 5, b.heights.begin() + 5);
    // Index 0 belongs to row 1, because the first and last rows are stored whole and have no
    // scale.
    b.rowScales = {0.5f};  // rows 2 and 3 get a scale from their steps
    // The high byte runs through 0..3 and the low three bits through 0..7, so i = 5 gives 0x0105.
    for (int i = 0; i < 16; ++i) b.squares.push_back(static_cast<u16>((i % 4) << 8 | (i & 7)));
    b.levelBits[0] = Bytes(terrain::LevelBitmapBytes(4, 0), 0x5A);
    b.levelBits[2] = Bytes(terrain::LevelBitmapBytes(4, 2), 0x0F);
    // The light map has (4 << 1) + 1 = 9 samples a side. The largest i * 37 is 80 * 37 = 2960,
    // below 0x1000, so it does not touch the 0xF000 bits and the 81 values stay distinct.
    for (u32 i = 0; i < 81; ++i) b.lightMap.push_back(static_cast<u16>(0xF000 | i * 37));
    b.userData = {'u', 's', 'e'};
    // A one-colour patch adds nothing to the pool: its colour goes into the data word of the
    // record. The raw patch after it therefore starts at pool index 0.
    EXPECT_TRUE(terrain::AddPatch(&b.patches, {1, 2, terrain::kOneColour, 1, {}, 0x1234}));
    terrain::Patch raw{3, 0, terrain::kRaw, 0x01, {0xBEEF}, 0};
    EXPECT_TRUE(terrain::AddPatch(&b.patches, raw));
    return b;
}

}  // namespace

TEST(TerrainWriter, BlockOfEachVersionWalksThroughTheLayoutToItsEnd) {
    for (u32 version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        const terrain::Block b = SmallBlock(version);
        const Bytes file = terrain::BuildBlock(b);
        std::size_t end = 0;
        Cursor c = OpenObject(file, "GBLK", &end);
        EXPECT_EQ(c.U32(), version);
        EXPECT_EQ(c.Text(16), "Shore block name");
        EXPECT_EQ(c.U32(), 3u);
        EXPECT_EQ(c.I32(), 1);
        EXPECT_EQ(c.F32(), 7.0f);
        EXPECT_EQ(c.F32(), 20.0f);
        EXPECT_EQ(c.I32(), 4);
        EXPECT_EQ(c.I32(), 4);
        // Tag, size and version make 12 bytes, the name 16 and six words 24. The test stops here
        // if the sum is off, since the reads after it would mean nothing.
        ASSERT_EQ(c.at, 52u);

        if (version == 0) {
            // Version 0 stores all 25 heights as plain floats. Versions 1 to 3 store the inner
            // rows as steps, and versions 4 and 5 compress the whole array.
            EXPECT_EQ(c.Take(25 * 4), BytesOf(b.heights));
        } else if (version < 4) {
            EXPECT_EQ(c.Take(5 * 4), BytesOf(std::vector<f32>(b.heights.begin(), b.heights.begin() + 5)));
            // Row 1 as given: scale 0.5, first 10, steps 2 -4 2, last 7.
            EXPECT_EQ(c.F32(), 0.5f);
            EXPECT_EQ(c.F32(), 10.0f);
            // The steps are signed bytes, so -4 is stored as 0xFC.
            EXPECT_EQ(c.Take(3), (Bytes{2, 0xFC, 2}));
            EXPECT_EQ(c.F32(), 7.0f);
            for (int row = 2; row <= 3; ++row) {
                const f32 scale = c.F32();
                f32 sample = c.F32();
                EXPECT_EQ(sample, b.heights[static_cast<std::size_t>(row * 5)]);
                for (int x = 1; x <= 3; ++x) {
                    // The rebuilt sample carries over from step to step, as a reader would do it.
                    // The cast to i8 matters: without it a negative step would be read as 128 to
                    // 255.
                    sample += static_cast<f32>(static_cast<i8>(c.Take(1).at(0))) * scale;
                    EXPECT_NEAR(sample, b.heights[static_cast<std::size_t>(row * 5 + x)], scale / 2 + 1e-5f);
                }
                EXPECT_EQ(c.F32(), b.heights[static_cast<std::size_t>(row * 5 + 4)]);
            }
            EXPECT_EQ(c.Take(5 * 4), BytesOf(std::vector<f32>(b.heights.end() - 5, b.heights.end())));
        } else {
            EXPECT_EQ(c.Compressed(), BytesOf(b.heights));
        }

        // Squares: raw before version 4; the compressed heights end exactly
        // where the squares' count begins.
        EXPECT_EQ(version < 4 ? c.Take(32) : c.Compressed(), BytesOf(b.squares));

        // Each bitmap slot has a 16-bit byte count in front, and an empty slot is just a zero
        // count. Slots 0 and 2 are filled here, so gaps between filled slots are covered too.
        if (version >= 2) {
            for (u32 i = 0; i < terrain::kLevelBitmaps; ++i) {
                const u16 n = c.U16();
                EXPECT_EQ(c.Take(n), b.levelBits[i]) << "bitmap " << i;
            }
        }
        EXPECT_EQ(version < 4 ? c.Take(81 * 2) : c.Compressed(), BytesOf(b.lightMap));
        // User data stands between the light map and the patch section, and only version 5 has it.
        if (version == 5) {
            EXPECT_EQ(c.U32(), 3u);
            EXPECT_EQ(c.Text(3), "use");
        }
        if (version >= 3) {
            EXPECT_EQ(c.U32(), 3u);  // format
            EXPECT_EQ(c.U32(), 2u);  // records
            EXPECT_EQ(c.U32(), 1u);  // pool samples
            EXPECT_EQ(c.U32(), 0u);  // index bytes
            EXPECT_EQ(c.U32(), 0u);  // nodes
            // Record bytes in order: x and y as 16-bit words, then flags, packing, level mask and
            // colour count, then the 32-bit data word. Here data is the colour 0x1234 itself; in
            // the raw record below it is a pool index.
            EXPECT_EQ(c.Take(12), (Bytes{1, 0, 2, 0, 0, 0, 1, 0, 0x34, 0x12, 0, 0}));
            EXPECT_EQ(c.Take(12), (Bytes{3, 0, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0}));
            EXPECT_EQ(c.U16(), 0xBEEF);
        }
        // Landing exactly on the end shows that the body holds no byte the walk above did not
        // account for.
        EXPECT_EQ(c.at, end);
    }
}

TEST(TerrainWriter, DeltaRowsRebuildWhatTheStepsSay) {
    // Steps rounded from the rebuilt sample, not the previous true one, so
    // that the error stays within half a scale along the row; a given scale
    // too small for a jump clamps the step at 127 and catches up after.
    terrain::Block b;
    b.version = 1;
    // Three rows of nine samples, of which only the middle one is coded as steps; the other two
    // come back exactly.
    b.blockSize = 8;
    b.blockSizeY = 2;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 8; ++x) b.heights.push_back(y == 1 ? 0.3f * static_cast<f32>(x * x) : 1.0f);
    const std::vector<f32> automatic = terrain::StoredHeights(b);
    ASSERT_EQ(automatic.size(), b.heights.size());
    // The largest step in the row is from x = 6 to x = 7, 0.3 * (49 - 36) = 3.9, giving a scale of
    // about 0.031. The wider step to x = 8 does not count because the last sample is stored whole.
    const f32 autoScale = (0.3f * 49 - 0.3f * 36) / 126;
    for (std::size_t i = 0; i < b.heights.size(); ++i) EXPECT_NEAR(automatic[i], b.heights[i], autoScale / 2 + 1e-5f);

    b.rowScales = {0.1f};
    // Index 9 + 3 is sample 3 of row 1. From the rebuilt 1.2 to 22.7 would take 215 steps of 0.1,
    // so the step is held at 127 and the sample comes back as 13.9.
    b.heights[9 + 3] = 2.7f + 20;  // a jump of 17.9 and back: 127 steps at most
    const std::vector<f32> clamped = terrain::StoredHeights(b);
    EXPECT_NEAR(clamped[9 + 3], 1.2f + 12.7f, 1e-4f);
    // The next step is measured from the rebuilt 13.9: 4.8 - 13.9 = -9.1, or -91 steps, which fits
    // a signed byte and brings the row back within half a scale.
    EXPECT_NEAR(clamped[9 + 4], b.heights[9 + 4], 0.05f + 1e-5f);
    const Bytes body = terrain::BlockBody(b);
    // Row 1 follows the 40-byte header and row 0; its steps its scale and
    // first sample.
    const std::size_t steps = 40 + 9 * 4 + 8;
    EXPECT_EQ(Bytes(body.begin() + steps, body.begin() + steps + 4), (Bytes{3, 9, 127, static_cast<u8>(-91)}));
}

TEST(TerrainWriter, PatchesPackIndicesLowBitsFirstThenThePalette) {
    const std::vector<u16> level0 = {0x0400};
    // Palettes are sorted, and indices fill each word from its low end. In the 2-bit case the
    // palette is 1, 2, 5, 7, so the samples 7, 1, 5, 5, 2 become 3, 0, 2, 2, 1, and the first
    // index takes the lowest two bits. The palette starts on a fresh word even when the last index
    // word is partly used.
    const struct {
        const char* name;
        u8 packing;
        std::vector<u16> samples;  // levels 0 and 1: 1 + 4 samples
        std::vector<u16> pool;     // what the patch adds
        u8 colourCount;
    } cases[] = {
        {"1 bit", terrain::kPalette1, {9, 9, 3, 3, 9}, {0b10011, 3, 9}, 2},
        {"2 bits", terrain::kPalette2, {7, 1, 5, 5, 2}, {0b01'10'10'00'11, 1, 2, 5, 7}, 4},
        {"4 bits", terrain::kPalette4, {0x30, 0x10, 0x20, 0x10, 0x40}, {0x0102, 0x03, 0x10, 0x20, 0x30, 0x40}, 4},
        {"8 bits", terrain::kPalette8, {500, 400, 300, 200, 100}, {0x0304, 0x0102, 0x00, 100, 200, 300, 400, 500}, 5},
        {"raw", terrain::kRaw, {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        terrain::PatchSection s;
        // With two words already in the pool, the record's data must be 2, which shows that it is
        // an offset into the shared pool and that earlier entries stay in place.
        s.pool = {0xAAAA, 0xBBBB};  // a patch already there
        ASSERT_TRUE(terrain::AddPatch(&s, {6, 7, k.packing, 0x03, k.samples, 0}));
        ASSERT_EQ(s.records.size(), 1u);
        EXPECT_EQ(s.records[0].packing, k.packing);
        EXPECT_EQ(s.records[0].levelMask, 0x03);
        EXPECT_EQ(s.records[0].data, 2u);
        EXPECT_EQ(s.records[0].colourCount, k.colourCount);
        EXPECT_EQ(std::vector<u16>(s.pool.begin() + 2, s.pool.end()), k.pool);
    }

    // Sizes of the levels, and refusals that leave the section as it was.
    EXPECT_EQ(terrain::PatchSampleCount(0x3F), 1u + 4 + 9 + 25 + 81 + 289);
    // Each mask bit selects one level. Level 0 has one sample, and level n above it has 2^(n-1) +
    // 1 a side, so bit 5 alone gives 17 * 17 = 289.
    EXPECT_EQ(terrain::PatchSampleCount(0x20), 289u);
    // n distinct colours over a level-5 patch.
    auto colours = [](u16 n) {
        // The samples after the first n stay 0, a colour already counted, so the number of
        // distinct colours is exactly n. It must not exceed 289, the length of the vector.
        std::vector<u16> v(289, 0);
        for (u16 i = 0; i < n; ++i) v[i] = i;
        return v;
    };
    // The limits differ in kind. Eight bits could index 256 colours, but the record keeps the
    // colour count in one byte, so 255 is the most. Mask 0x21 asks for 1 + 289 = 290 samples and
    // is given 289.
    const struct {
        const char* name;
        terrain::Patch patch;
    } refused[] = {
        {"three colours in one bit", {0, 0, terrain::kPalette1, 0x03, {1, 2, 3, 1, 1}, 0}},
        {"17 colours in four bits", {0, 0, terrain::kPalette4, 0x20, colours(17), 0}},
        {"256 colours in eight bits", {0, 0, terrain::kPalette8, 0x20, colours(256), 0}},
        {"samples short of the mask", {0, 0, terrain::kRaw, 0x21, colours(1), 0}},
        {"unknown packing", {0, 0, 6, 0x20, colours(1), 0}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        terrain::PatchSection s;
        EXPECT_FALSE(terrain::AddPatch(&s, r.patch));
        EXPECT_TRUE(s.records.empty());
        EXPECT_TRUE(s.pool.empty());
    }
    // 16 colours fit four bits and 255 eight: indices, then the palette.
    const struct {
        u8 packing;
        u16 count;
        std::size_t poolSize;
    } fits[] = {{terrain::kPalette4, 16, (289 + 3) / 4 + 16}, {terrain::kPalette8, 255, (289 + 1) / 2 + 255}};
    for (const auto& f : fits) {
        SCOPED_TRACE(f.count);
        terrain::PatchSection s;
        ASSERT_TRUE(terrain::AddPatch(&s, {0, 0, f.packing, 0x20, colours(f.count), 0}));
        ASSERT_EQ(s.records.size(), 1u);
        EXPECT_EQ(s.records[0].colourCount, f.count);
        EXPECT_EQ(s.pool.size(), f.poolSize);
        // The palette comes last and ascends, so the pool must end with the largest colour, count
        // - 1.
        EXPECT_EQ(s.pool.back(), f.count - 1);
    }
}

TEST(TerrainWriter, PatchSectionsOfOtherFormatsStopAfterTheirCount) {
    for (const u32 format : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(format);
        terrain::Block b;
        b.version = 3;
        b.patches.format = format;
        // AddPatch accepts the patch whatever the format is; the format only decides how much of
        // the section is written.
        ASSERT_TRUE(terrain::AddPatch(&b.patches, {0, 0, terrain::kOneColour, 1, {}, 5}));
        const Bytes body = terrain::BlockBody(b);
        // Name and header (40), no heights, no squares, 11 empty bitmaps.
        Cursor c{body, 40 + 22};
        EXPECT_EQ(c.U32(), format);
        // Format 1 is followed by its record count, but not by the record itself. The other two
        // formats end right after the format word.
        if (format == 1) {
            EXPECT_EQ(c.U32(), 1u);
        }
        EXPECT_EQ(c.at, body.size());
    }
}

namespace {

// A version-5 block read back field by field.
struct StoredBlock {
    std::string name;
    u32 levelCount = 0;
    i32 lightMapShift = 0;
    f32 minHeight = 0, maxHeight = 0;
    i32 size = 0, sizeY = 0;
    std::vector<f32> heights;
    std::vector<u16> squares;
    std::vector<Bytes> levelBits;
    std::vector<u16> lightMap;
    Bytes userData;
    u32 format = 0;
    std::vector<terrain::PatchRecord> records;
    // A record's data is an index into this pool, except for a one-colour patch, where it is the
    // colour.
    std::vector<u16> pool;
};

// The reverse of BytesOf. Bytes that do not fill a whole element are dropped: 7 bytes read as u16
// give 3 values.
template <typename T>
std::vector<T> ValuesOf(const Bytes& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Each read moves the cursor, so the statements must keep the order of the stored fields.
// Mismatches are reported without stopping, and the caller gets whatever could be read.
StoredBlock ReadBlock(const Bytes& file) {
    StoredBlock b;
    std::size_t end = 0;
    Cursor c = OpenObject(file, "GBLK", &end);
    EXPECT_EQ(c.U32(), 5u);
    // Going through c_str() cuts the 16-byte field at its first zero, so a shorter name compares
    // equal to the plain string.
    b.name = c.Text(16).c_str();
    b.levelCount = c.U32();
    b.lightMapShift = c.I32();
    b.minHeight = c.F32();
    b.maxHeight = c.F32();
    b.size = c.I32();
    b.sizeY = c.I32();
    b.heights = ValuesOf<f32>(c.Compressed());
    b.squares = ValuesOf<u16>(c.Compressed());
    for (u32 i = 0; i < terrain::kLevelBitmaps; ++i) b.levelBits.push_back(c.Take(c.U16()));
    b.lightMap = ValuesOf<u16>(c.Compressed());
    b.userData = c.Take(c.U32());
    b.format = c.U32();
    const u32 records = c.U32();
    const u32 pool = c.U32();
    EXPECT_EQ(c.U32(), 0u);  // index bytes
    EXPECT_EQ(c.U32(), 0u);  // nodes: the reader builds them
    // Checking for a whole 12-byte record ends the loop at once on a count too large for the file,
    // and also guarantees that the four bytes indexed below exist.
    for (u32 i = 0; i < records && c.Has(12); ++i) {
        terrain::PatchRecord r;
        r.x = c.U16();
        r.y = c.U16();
        const Bytes four = c.Take(4);
        r.flags = four[0];
        r.packing = four[1];
        r.levelMask = four[2];
        r.colourCount = four[3];
        r.data = c.U32();
        b.records.push_back(r);
    }
    for (u32 i = 0; i < pool && c.Has(2); ++i) b.pool.push_back(c.U16());
    EXPECT_EQ(c.at, end);
    return b;
}

// The reference points into items, which must stay alive and unchanged while it is used. For a
// missing name it points to a static empty vector, so the caller's reference stays valid after the
// reported failure.
const Bytes& ItemData(const mkdata::Items& items, const std::string& name) {
    static const Bytes none;
    const mkdata::Item* item = mkdata::FindItem(items, std::string(mkdata::kTerrainDirectory) + "/" + name);
    EXPECT_NE(item, nullptr) << name;
    return item ? item->data : none;
}

class SampleTerrain : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mkdata::TerrainFiles(&items, &error)) << error;
        // Blocks are kept in id order, two to a row: 0 and 1 above 2 and 3. HeightAt relies on
        // this. A fatal failure in SetUp keeps the test body from running, so the tests can count
        // on four entries.
        for (u32 id = 0; id < 4; ++id) blocks.push_back(ReadBlock(ItemData(items, "Sample#" + std::to_string(id) + ".qtb")));
    }

    // Capping the block number at 1 puts the far edge, sample 32, in the second block at its own
    // sample 16. HeightAt(32, 16) thus reads block 3, row 0, column 16. Sample 16 comes from the
    // later block, which makes no difference as long as the blocks share their edges.
    f32 HeightAt(i32 x, i32 y) const {  // grid samples 0..32
        const StoredBlock& b = blocks[static_cast<std::size_t>(std::min(x / 16, 1) + 2 * std::min(y / 16, 1))];
        return b.heights[static_cast<std::size_t>((y - 16 * std::min(y / 16, 1)) * 17 + x - 16 * std::min(x / 16, 1))];
    }

    mkdata::Items items;
    std::vector<StoredBlock> blocks;
};

}  // namespace

TEST_F(SampleTerrain, GridNamesItsBlocksAndMaterialList) {
    std::size_t end = 0;
    Cursor c = OpenObject(ItemData(items, mkdata::kSampleTerrainName), "GFIL", &end);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.Text(c.U32()), mkdata::kTerrainMaterialListName);
    EXPECT_EQ(c.U32(), 4u);  // blocks
    EXPECT_EQ(c.U32(), 5u);  // levels
    EXPECT_EQ(c.U32(), 3u);  // square shift
    // Steps over the six extra words and the two origin words without checking them.
    c.Take(24 + 8);
    // Declarators are initialised from left to right, so low takes the first float and high the
    // second.
    const f32 low = c.F32(), high = c.F32();
    EXPECT_EQ(c.I32(), 2);
    EXPECT_EQ(c.I32(), 2);
    EXPECT_EQ(c.U32(), 0u);  // pattern
    for (u32 id = 0; id < 4; ++id) EXPECT_EQ(c.U32(), id);
    ASSERT_EQ(c.U32(), 4u);
    for (u32 id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(c.U32(), id);
        const std::string name = c.Text(c.U32());
        EXPECT_EQ(name, "Sample#" + std::to_string(id) + ".qtb");
        const StoredBlock& b = blocks[id];
        EXPECT_EQ(b.name, name);
        EXPECT_EQ(b.levelCount, 5u);
        EXPECT_EQ(b.lightMapShift, 2);
        EXPECT_EQ(b.size, 16);
        EXPECT_EQ(b.sizeY, 16);
        ASSERT_EQ(b.heights.size(), 17u * 17);
        // Exact equality can be asked for because version 5 keeps the heights as compressed
        // floats, with no rounding to steps.
        EXPECT_EQ(b.minHeight, *std::min_element(b.heights.begin(), b.heights.end()));
        EXPECT_EQ(b.maxHeight, *std::max_element(b.heights.begin(), b.heights.end()));
        EXPECT_LE(low, b.minHeight);
        EXPECT_GE(high, b.maxHeight);
        // A light map shift of 2 gives (16 << 2) + 1 = 65 samples a side.
        EXPECT_EQ(b.lightMap.size(), 65u * 65);
        EXPECT_TRUE(b.userData.empty());
    }
    EXPECT_EQ(c.at, end);
    // Together with the bounds checked in the loop, this demands the tightest range: the grid's
    // limits must be those of its blocks, with no margin.
    EXPECT_EQ(low, std::min({blocks[0].minHeight, blocks[1].minHeight, blocks[2].minHeight, blocks[3].minHeight}));
    EXPECT_EQ(high, std::max({blocks[0].maxHeight, blocks[1].maxHeight, blocks[2].maxHeight, blocks[3].maxHeight}));
}

TEST_F(SampleTerrain, BlocksMakeOneBasinWithShoresAboveTheWater) {
    // Neighbouring blocks share their edge samples.
    for (u32 i = 0; i <= 16; ++i) {
        // The last column of a left block must equal the first column of its right neighbour.
        // Below, the last row of an upper block is compared with the first row of the lower one. A
        // difference would open a crack between blocks.
        EXPECT_EQ(blocks[0].heights[i * 17 + 16], blocks[1].heights[i * 17]) << i;
        EXPECT_EQ(blocks[2].heights[i * 17 + 16], blocks[3].heights[i * 17]) << i;
        EXPECT_EQ(blocks[0].heights[16 * 17 + i], blocks[2].heights[i]) << i;
        EXPECT_EQ(blocks[1].heights[16 * 17 + i], blocks[3].heights[i]) << i;
    }
    const f32 water = mkdata::kSampleTerrainWaterLevel;
    EXPECT_LT(HeightAt(16, 16), water - 6);
    for (const auto& [x, y] : {std::pair{0, 0}, {32, 0}, {0, 32}, {32, 32}, {16, 0}, {0, 16}}) EXPECT_GT(HeightAt(x, y), water + 2);

    // The counts run over all four blocks, so a material or orientation may be absent from one
    // block as long as another uses it.
    std::vector<int> materialUse(4), orientationUse(8);
    for (u32 id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        const StoredBlock& b = blocks[id];
        ASSERT_EQ(b.squares.size(), 256u);
        // One level bitmap: the level-0 squares whose mean height is under water.
        for (u32 i = 0; i < terrain::kLevelBitmaps; ++i)
            EXPECT_EQ(b.levelBits[i].size(), i == 1 ? terrain::LevelBitmapBytes(16, 1) : 0u) << i;
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) {
                const u16 word = b.squares[y * 16 + x];
                // Fatal, because the high byte indexes materialUse just below and a larger value
                // would write past its four entries.
                ASSERT_LT(word >> 8, 4) << x << "," << y;
                ++materialUse[word >> 8];
                ++orientationUse[word & 7];
                EXPECT_EQ(word & 0xF8, 0);
                const f32 mean = (b.heights[y * 17 + x] + b.heights[y * 17 + x + 1] + b.heights[y * 17 + x + 17] +
                                  b.heights[y * 17 + x + 18]) / 4;
                // Bits run along the rows, low bit first in each byte: square x = 3, y = 2 is bit
                // 35, found in byte 4 at bit 3.
                const u32 bit = y * 16 + x;
                EXPECT_EQ((b.levelBits[1][bit / 8] >> (bit % 8)) & 1, mean < water ? 1 : 0) << x << "," << y;
            }
    }
    for (int n : materialUse) EXPECT_GT(n, 0);
    for (int n : orientationUse) EXPECT_GT(n, 0);
}

TEST_F(SampleTerrain, PatchesOfEveryPackingLieWithinTheirPools) {
    std::vector<int> packings(6);
    for (u32 id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        const StoredBlock& b = blocks[id];
        EXPECT_EQ(b.format, 3u);
        for (const terrain::PatchRecord& r : b.records) {
            // Stops before the packing is used as an index into the six counters.
            ASSERT_LE(r.packing, 5);
            ++packings[r.packing];
            EXPECT_LT(r.x, 16);
            EXPECT_LT(r.y, 16);
            // There are no pool words to check here, since data is the colour itself, so the range
            // checks below would be meaningless.
            if (r.packing == terrain::kOneColour) {
                EXPECT_EQ(r.levelMask, 1);
                continue;
            }
            EXPECT_EQ(r.levelMask, 0x3F);
            const u32 samples = terrain::PatchSampleCount(0x3F);
            const u32 bits = terrain::IndexBits(r.packing);
            // Index words round up to whole words, then one word per palette colour follows. A
            // 1-bit patch over all six levels has 409 samples, so it takes (409 + 15) / 16 = 26
            // index words and 2 colours, 28 in all.
            const u32 words = r.packing == terrain::kRaw ? samples : (samples * bits + 15) / 16 + r.colourCount;
            ASSERT_LE(r.data + words, b.pool.size());
            if (r.packing == terrain::kRaw) continue;
            // The palette needs the packing's width: 2; 3-4; 5-16; 17-255.
            EXPECT_GT(r.colourCount, 1u << (bits / 2));
            EXPECT_LE(r.colourCount, 1u << bits);
            // Every index names a palette entry, and the palette ascends.
            const u16* index = &b.pool[r.data];
            for (u32 k = 0; k < samples; ++k) {
                // A word holds 16 / bits indices. At four bits, sample 5 is in word 1, shifted
                // down by 4.
                const u32 v = (index[k / (16 / bits)] >> (k % (16 / bits) * bits)) & ((1u << bits) - 1);
                ASSERT_LT(v, r.colourCount) << k;
            }
            const u16* palette = index + (samples * bits + 15) / 16;
            EXPECT_TRUE(std::is_sorted(palette, palette + r.colourCount));
        }
    }
    // Counted over the whole terrain: one patch of each of the six packings, with no second one of
    // any.
    EXPECT_EQ(packings, (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST_F(SampleTerrain, MaterialListNamesFourTexturesWithAllTheirDetailLevels) {
    Bytes list = ItemData(items, mkdata::kTerrainMaterialListName);
    MemRWStream mem(static_cast<u32>(list.size()), list.data());
    // Starting at -1 means that a Load which leaves the status untouched fails the check for 0.
    i32 status = -1;
    std::unique_ptr<Persistent::Base> loaded(Persistent::Base::Load(&mem, &status));
    ASSERT_EQ(status, 0);
    // The cast gives a null pointer if the stored object is of another type. The loaded pointer
    // keeps ownership, so materials must not be deleted or outlive it.
    auto* materials = dynamic_cast<VX::MaterialList*>(loaded.get());
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->Count(), 4);
    for (i32 i = 0; i < 4; ++i) {
        const VX::Material* m = materials->At(i);
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(m->bitmapName);
        EXPECT_EQ(m->Kind(), VX::Material::kTexture);
        Bytes file = ItemData(items, m->bitmapName);
        MemRWStream texture(static_cast<u32>(file.size()), file.data());
        GFXBitmap* bitmap = GFXBitmap::Load(&texture, 0);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, 32);
        EXPECT_EQ(bitmap->height, 32);
        EXPECT_EQ(bitmap->depth, 8);
        // Halving 32 down to 1 gives six levels: 32, 16, 8, 4, 2, 1.
        ASSERT_EQ(bitmap->detailLevelCount, 6);
        // The last level is one texel, the rounded mean of the level above it.
        const u8* above = bitmap->detailLevels[4];
        const u8* last = bitmap->detailLevels[5];
        // Level 4 is 2 x 2 texels of one byte each, so the last level must begin four bytes after
        // it: the levels lie back to back without padding.
        EXPECT_EQ(last, above + 4);
        EXPECT_GE(*last, *std::min_element(above, above + 4));
        EXPECT_LE(*last, *std::max_element(above, above + 4));
        // The bitmap is a raw pointer, so it is released by hand on each pass, after the last look
        // at its detail levels.
        GFXBitmap::Destroy(bitmap);
    }
}
