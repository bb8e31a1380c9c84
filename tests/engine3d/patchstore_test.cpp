// Light-map patch store: the level offsets, packing and expanding in every
// packing, the quadtree and its queries, and the patch section's reader
// against hand-made and hostile bytes.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/stream.h"
#include "engine3d/patchstore.h"

namespace {

using Bytes = std::vector<u8>;

// Little-endian field writer for hand-made sections.
struct Builder {
    // The bytes written so far. Each writer returns the builder, so a chain of calls can end by
    // taking this member.
    Bytes b;
    Builder& U8(u8 v) { return b.push_back(v), *this; }
    // The low byte goes first: 0x1234 is appended as 0x34, 0x12. U32 builds on this in the same
    // way, low half first.
    Builder& U16(u16 v) { return U8(static_cast<u8>(v)).U8(static_cast<u8>(v >> 8)); }
    Builder& U32(u32 v) { return U16(static_cast<u16>(v)).U16(static_cast<u16>(v >> 16)); }
    // Twelve bytes with no padding; the byte after y is written as zero. The meaning of `data`
    // depends on the packing: a position in the pool, or the colour itself for a one-colour patch.
    Builder& Record(u16 x, u16 y, u8 packing, u8 mask, u8 colours, u32 data) {
        return U16(x).U16(y).U8(0).U8(packing).U8(mask).U8(colours).U32(data);
    }
};

// Taking the vector by value gives the stream writable storage that lives until the read is over,
// and lets callers pass temporaries.
bool ReadSection(PatchStore& store, Bytes bytes) {
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    return store.Read(&s);
}

// 409 samples (every level) using `colours` distinct values, given in
// decreasing order so that the palette must be sorted.
std::vector<u16> Samples(u32 colours) {
    std::vector<u16> v(PatchStore::PatchSize(63));
    // With 3 colours the values run 0xF000, 0xEFF9, 0xEFF2 and then repeat. The largest drop used,
    // 7 * 299 for 300 colours, stays far above zero, so the values remain distinct.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<u16>(0xF000 - 7 * (k % colours));
    return v;
}

TEST(PatchStoreTest, LevelOffsetsFollowThePresentLevels) {
    // The gaps between these offsets are the level sizes: 1, 4, 9, 25 and 81 samples, and 289 for
    // level 5, which are squares of side 1, 2, 3, 5, 9 and 17.
    const u32 all[] = {0, 1, 5, 14, 39, 120};
    for (i32 k = 0; k < 6; ++k) EXPECT_EQ(PatchStore::LevelOffset(63, k), all[k]) << k;
    EXPECT_EQ(PatchStore::PatchSize(63), 409u);
    // Levels 2 and 5 only: 9 then 289 samples.
    EXPECT_EQ(PatchStore::LevelOffset(0x24, 2), 0u);
    EXPECT_EQ(PatchStore::LevelOffset(0x24, 5), 9u);
    // An absent level needs its own marker because 0 is a real offset, as level 2 has just shown
    // for this mask.
    EXPECT_EQ(PatchStore::LevelOffset(0x24, 0), PatchStore::kNoOffset);
    EXPECT_EQ(PatchStore::LevelOffset(0x24, 4), PatchStore::kNoOffset);
    EXPECT_EQ(PatchStore::PatchSize(0x24), 298u);
    EXPECT_EQ(PatchStore::PatchSize(1), 1u);
    EXPECT_EQ(PatchStore::PatchSize(0), 0u);
}

TEST(PatchStoreTest, PacksEachColourCountAndExpandsBack) {
    const struct {
        u32 colours;
        u8 packing;
        // Indices are packed into 16-bit words and rounded up: 409 one-bit indices take 26 words,
        // two-bit 52, four-bit 103 and eight-bit 205. Raw samples take one word each, with no
        // palette.
        u32 poolWords;  // indices then palette
    } cases[] = {
        {1, PatchStore::kRawOwned, 0},  {2, PatchStore::kIndex1, 26 + 2},    {3, PatchStore::kIndex2, 52 + 3},
        {4, PatchStore::kIndex2, 52 + 4}, {5, PatchStore::kIndex4, 103 + 5},  {16, PatchStore::kIndex4, 103 + 16},
        {17, PatchStore::kIndex8, 205 + 17}, {255, PatchStore::kIndex8, 205 + 255}, {256, PatchStore::kRawPool, 409},
        {300, PatchStore::kRawPool, 409},
    };
    // The case list sits on both sides of each change of packing. A palette stops at 255 colours,
    // the most that the one-byte colour count can hold, so 256 colours fall back to raw samples.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        PatchStore store;
        store.SetDepth(2);
        const std::vector<u16> in = Samples(c.colours);
        ASSERT_TRUE(store.AddPatch(1, 2, 63, in.data()));
        store.PackAll();
        ASSERT_EQ(store.records.Count(), 1);
        const PatchRecord& r = store.records[0];
        EXPECT_EQ(r.packing, c.packing);
        EXPECT_EQ(static_cast<u32>(store.pool.Count()), c.poolWords);
        EXPECT_TRUE(store.rawSamples.empty());
        // A one-colour patch needs no pool space: its mask shrinks to level 0 and `data` holds the
        // colour itself. That is why only one sample is expanded from it below.
        if (c.colours == 1) {
            EXPECT_EQ(r.levelMask, 1);
            EXPECT_EQ(r.data, in[0]);
        } else if (c.colours < 256) {
            EXPECT_EQ(r.colourCount, c.colours);
            // The palette follows the indices in increasing order.
            const u16* palette = store.pool.Data() + store.pool.Count() - c.colours;
            // Strictly increasing also proves that no colour is stored twice.
            for (u32 k = 1; k < c.colours; ++k) EXPECT_LT(palette[k - 1], palette[k]);
        }
        std::vector<u16> out(c.colours == 1 ? 1 : in.size());
        ASSERT_TRUE(store.ExpandSamples(0, 0, static_cast<u32>(out.size()), out.data()));
        for (std::size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], in[k]) << k;
        // A range from the middle: level 5 alone.
        if (c.colours > 1) {
            std::vector<u16> top(289);
            // The range ends exactly at sample 409. With one-bit indices it starts inside a word,
            // at bit 8 of word 7, so expanding must not assume a word boundary. Starting at 121
            // would end at 410, one past the patch, and must be refused.
            ASSERT_TRUE(store.ExpandSamples(0, 120, 289, top.data()));
            EXPECT_TRUE(std::equal(top.begin(), top.end(), in.begin() + 120));
            EXPECT_FALSE(store.ExpandSamples(0, 121, 289, top.data()));
        }
    }
}

TEST(PatchStoreTest, PackedStoreSurvivesItsSectionAndKeepsEveryPatch) {
    PatchStore store;
    store.SetDepth(3);
    // One patch for each pooled packing: one-bit, two-bit, four-bit and eight-bit indices, then
    // raw samples. The single sample added afterwards covers the one-colour form.
    const u32 counts[] = {2, 3, 7, 40, 300};
    std::vector<std::vector<u16>> in;
    for (u32 i = 0; i < 5; ++i) {
        in.push_back(Samples(counts[i]));
        ASSERT_TRUE(store.AddPatch(static_cast<u16>(i), static_cast<u16>(7 - i), 63, in.back().data()));
    }
    const u16 one = 0x1234;
    ASSERT_TRUE(store.AddPatch(6, 6, 1, &one));
    store.PackAll();
    store.BuildIndex();
    // More room than the section needs. The vector is cut to the stream position after writing, so
    // the reader gets no trailing zeros that could hide a read past the end.
    Bytes bytes(200000);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(store.Write(&out));
    bytes.resize(out.GetPosition());

    PatchStore back;
    // The depth is not part of the section, so it has to be set before reading; it decides which
    // positions are inside the side.
    back.SetDepth(3);
    ASSERT_TRUE(ReadSection(back, bytes));
    ASSERT_EQ(back.records.Count(), 6);
    for (u32 i = 0; i < 5; ++i) {
        std::vector<u16> samples(409);
        // Looking each patch up by position, rather than by record number, checks the index that
        // came back along with the samples.
        ASSERT_TRUE(back.ExpandSamples(back.FindPatch(static_cast<i32>(i), static_cast<i32>(7 - i)), 0, 409,
                                       samples.data()));
        EXPECT_EQ(samples, in[i]) << i;
    }
    const i32 r = back.FindPatch(6, 6);
    ASSERT_GE(r, 0);
    EXPECT_EQ(back.records[r].data, one);
}

// Five one-sample patches on an 8 by 8 grid, added in the order of `positions`, so record i is the
// patch at positions[i]. The tests compare record numbers; the colour is the same for each patch.
class QuadtreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.SetDepth(3);  // 8 x 8 squares
        for (const auto& p : positions) {
            const u16 c = 7;
            ASSERT_TRUE(store.AddPatch(p[0], p[1], 1, &c));
        }
        store.BuildIndex();
    }
    // Here x and y count nodes of the given level, each 2^level squares wide. `found` is emptied
    // first so that records from an earlier call cannot leak in, and the set makes the order of
    // collection irrelevant.
    std::set<u16> Collected(i32 x, i32 y, i32 level) {
        store.found.SetSize(0);
        store.Collect(store.FindNode(x, y, level), level);
        return std::set<u16>(store.found.begin(), store.found.end());
    }
    static constexpr u16 positions[5][2] = {{0, 0}, {3, 1}, {4, 4}, {7, 7}, {1, 6}};
    PatchStore store;
};

TEST_F(QuadtreeTest, EverySquareFindsItsOwnRecord) {
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 8; ++x) {
            // Squares without a patch must give -1, so the loop also covers the 59 empty squares.
            i32 expected = -1;
            for (i32 i = 0; i < 5; ++i)
                if (positions[i][0] == x && positions[i][1] == y) expected = i;
            EXPECT_EQ(store.FindPatch(x, y), expected) << x << "," << y;
        }
    }
    // One past the side and one below zero: both must be rejected rather than wrapped onto a
    // square of the grid.
    EXPECT_EQ(store.FindPatch(8, 0), -1);
    EXPECT_EQ(store.FindPatch(-1, 0), -1);
    // The root is last; a leaf is (record << 4) | 1.
    EXPECT_EQ(store.FindNode(3, 1, 0), (1u << 4) | 1u);
}

TEST_F(QuadtreeTest, CollectGathersTheRecordsUnderANode) {
    EXPECT_EQ(Collected(0, 0, 1), (std::set<u16>{0}));
    EXPECT_EQ(Collected(1, 0, 1), (std::set<u16>{1}));  // squares 2-3, 0-1
    EXPECT_EQ(Collected(0, 0, 2), (std::set<u16>{0, 1}));
    EXPECT_EQ(Collected(0, 1, 2), (std::set<u16>{4}));
    // Node (1, 1) at level 2 spans squares 4 to 7 both ways, which takes in (4, 4) and (7, 7).
    EXPECT_EQ(Collected(1, 1, 2), (std::set<u16>{2, 3}));
    EXPECT_EQ(Collected(0, 0, 3), (std::set<u16>{0, 1, 2, 3, 4}));
    // Squares 4 to 7 by 0 to 3 hold no patch, so Collect must accept whatever FindNode returns for
    // an empty area.
    EXPECT_TRUE(Collected(1, 0, 2).empty());
}

TEST_F(QuadtreeTest, SwitchedOffFindsNothing) {
    PatchStore::enabled = false;
    // EXPECT rather than ASSERT, because `enabled` is shared by all stores: leaving the test here
    // on a failure would keep lookups switched off for the tests that follow.
    EXPECT_EQ(store.FindPatch(0, 0), -1);
    PatchStore::enabled = true;
    EXPECT_EQ(store.FindPatch(0, 0), 0);
}

TEST(PatchStoreTest, RepeatedPositionsAndTheLimitAddNothing) {
    PatchStore store;
    store.SetDepth(2);
    store.recordLimit = 2;
    const u16 c = 1;
    EXPECT_TRUE(store.AddPatch(0, 0, 1, &c));
    // The limit is 2 and only one record exists, so this refusal comes from the repeated position
    // alone.
    EXPECT_FALSE(store.AddPatch(0, 0, 1, &c));
    EXPECT_TRUE(store.AddPatch(1, 0, 1, &c));
    // Square (2, 0) is free and inside the side of 4, so here it is the limit that refuses.
    EXPECT_FALSE(store.AddPatch(2, 0, 1, &c));
    EXPECT_FALSE(store.AddPatch(4, 0, 1, &c)) << "outside the side";
    EXPECT_FALSE(store.AddPatch(3, 3, 0, &c)) << "no level";
    EXPECT_EQ(store.records.Count(), 2);

    // Records placed on one cell by hand: the earlier one is flagged.
    PatchStore twice;
    // Writing the records directly gets round AddPatch, which would refuse the second one, so that
    // BuildIndex itself has to deal with the clash.
    twice.SetDepth(1);
    twice.records.SetSize(2);
    twice.records[0] = PatchRecord{1, 1, 0, 0, 1, 0, 5};
    twice.records[1] = PatchRecord{1, 1, 0, 0, 1, 0, 6};
    twice.BuildIndex();
    EXPECT_EQ(twice.records[0].flags & 1, 1);
    EXPECT_EQ(twice.records[1].flags & 1, 0);
    EXPECT_EQ(twice.FindPatch(1, 1), 0);
}

// A format-3 section with the given records, pool and nodes.
Bytes Section(const std::vector<Bytes>& records, const std::vector<u16>& pool, const std::vector<u32>& nodes) {
    Builder b;
    // Five header words: the format, then the counts of records, pool words, index bytes (fixed at
    // 2) and nodes. The data follows in that same order.
    b.U32(3).U32(static_cast<u32>(records.size())).U32(static_cast<u32>(pool.size())).U32(2).U32(
        static_cast<u32>(nodes.size()));
    for (const Bytes& r : records) b.b.insert(b.b.end(), r.begin(), r.end());
    for (u16 v : pool) b.U16(v);
    // These two bytes must agree with the 2 in the header, or the nodes after them would be read
    // from the wrong place.
    b.U8(0xAB).U8(0xCD);
    for (u32 v : nodes) b.U32(v);
    return b.b;
}

Bytes Rec(u16 x, u16 y, u8 packing, u8 mask, u8 colours, u32 data) {
    return Builder{}.Record(x, y, packing, mask, colours, data).b;
}

TEST(PatchStoreTest, ReaderTakesStoredRecordsPoolAndNodes) {
    // Depth 1: two records, one of 1-bit indices over levels 0 and 1 (5
    // samples, one index word, palette of two), one of one colour; stored
    // nodes: the two leaves, then the root (children in quadrants 0 and 3).
    const std::vector<u16> pool = {0b10110, 0x1111, 0x2222};
    // A node's low four bits say which quadrants have a child and the rest is the index of the
    // first child. The root 0x9 has bits 0 and 3 set, so node 0 is quadrant 0 and node 1 is
    // quadrant 3.
    const std::vector<u32> nodes = {(0u << 4) | 1, (1u << 4) | 1, (0u << 4) | 0x9};
    PatchStore store;
    store.SetDepth(1);
    ASSERT_TRUE(ReadSection(store, Section({Rec(0, 0, 4, 3, 2, 0), Rec(1, 1, 0, 1, 0, 0x7777)}, pool, nodes)));
    EXPECT_EQ(store.indexBytes.Count(), 2);
    EXPECT_EQ(store.nodes.Count(), 3);
    u16 s[5];
    ASSERT_TRUE(store.ExpandSamples(store.FindPatch(0, 0), 0, 5, s));
    // Indices are read from the lowest bit up: 0b10110 gives 0, 1, 1, 0, 1, and each picks 0x1111
    // or 0x2222 from the palette.
    EXPECT_EQ(std::vector<u16>(s, s + 5), (std::vector<u16>{0x1111, 0x2222, 0x2222, 0x1111, 0x2222}));
    EXPECT_EQ(store.FindPatch(1, 1), 1);
    EXPECT_EQ(store.FindPatch(1, 0), -1);

    // No stored nodes, or a repeated position: the index is built afresh.
    PatchStore rebuilt;
    rebuilt.SetDepth(1);
    // The stored leaf names record 5, which does not exist, yet the read succeeds: the second
    // record repeats a position, so the stored nodes are not used. The repeat is dropped and the
    // first record keeps its data.
    ASSERT_TRUE(ReadSection(rebuilt, Section({Rec(1, 0, 0, 1, 0, 1), Rec(1, 0, 0, 1, 0, 2), Rec(0, 1, 0, 1, 0, 3)},
                                             {}, {(5u << 4) | 1})));
    ASSERT_EQ(rebuilt.records.Count(), 2);
    EXPECT_EQ(rebuilt.records[rebuilt.FindPatch(1, 0)].data, 1u);
    EXPECT_EQ(rebuilt.records[rebuilt.FindPatch(0, 1)].data, 3u);

    // Other formats end the section; format 0 has no count.
    PatchStore other;
    EXPECT_TRUE(ReadSection(other, Builder{}.U32(2).U32(9).b));
    EXPECT_TRUE(ReadSection(other, Builder{}.U32(0).b));
    EXPECT_TRUE(other.records.Empty());
}

TEST(PatchStoreTest, ReaderRefusesBrokenSections) {
    // The first word stands at square level, where the low bits must be exactly 1; here they are
    // 3. The second word is a valid root that leads to it.
    const std::vector<u32> leafWithChildren = {(0u << 4) | 3, (0u << 4) | 1};
    // Most cases miss by little. Raw samples for mask 3 need 5 words and the pool has 4. A palette
    // of two after an index word at position 1 would end at word 4 of a pool of 3. In 0xFF the
    // first two-bit index is 3, with only 0 to 2 in the palette. A root at node 1 whose first
    // child is node 1 points at itself.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"position outside the side", Section({Rec(2, 0, 0, 1, 0, 0)}, {}, {})},
        {"stored raw buffer", Section({Rec(0, 0, 0, 3, 0, 0)}, {}, {})},
        {"unknown packing", Section({Rec(0, 0, 6, 3, 2, 0)}, {0, 0, 0}, {})},
        {"no level", Section({Rec(0, 0, 5, 0, 0, 0)}, {}, {})},
        {"raw samples past the pool", Section({Rec(0, 0, 5, 3, 0, 0)}, {1, 2, 3, 4}, {})},
        {"palette past the pool", Section({Rec(0, 0, 4, 3, 2, 1)}, {0, 1, 2}, {})},
        {"palette too big for its bits", Section({Rec(0, 0, 4, 3, 3, 0)}, {0, 1, 2, 3}, {})},
        {"index past the palette", Section({Rec(0, 0, 3, 3, 3, 0)}, {0xFF, 1, 2, 3}, {})},
        {"leaf naming no record", Section({Rec(0, 0, 0, 1, 0, 0)}, {}, {(4u << 4) | 1, 1u})},
        {"child past the root", Section({Rec(0, 0, 0, 1, 0, 0)}, {}, {(0u << 4) | 1, (1u << 4) | 1})},
        {"node without children", Section({Rec(0, 0, 0, 1, 0, 0)}, {}, {0u})},
        {"leaf word with child bits", Section({Rec(0, 0, 0, 1, 0, 0)}, {}, leafWithChildren)},
        {"truncated records", Builder{}.U32(3).U32(4).U32(0).U32(0).U32(0).Record(0, 0, 0, 1, 0, 0).b},
        {"pool longer than the data", Builder{}.U32(3).U32(0).U32(0x7FFFFFFF).U32(0).U32(0).U16(1).b},
        {"huge record count", Builder{}.U32(3).U32(0xFFFFFFFF).U32(0).U32(0).U32(0).b},
        {"count cut off", Builder{}.U32(3).U16(1).b},
    };
    for (const auto& c : cases) {
        PatchStore store;
        // Depth 1 gives a side of 2, so x = 2 is the first position outside.
        store.SetDepth(1);
        EXPECT_FALSE(ReadSection(store, c.bytes)) << c.what;
    }
}

}  // namespace
