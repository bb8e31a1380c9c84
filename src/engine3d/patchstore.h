// A terrain block's store of compressed light-map patches: fixed-size records,
// a quadtree that finds them by square, and a pool of packed samples.
#pragma once

#include <vector>

#include "core/stream.h"
#include "core/vector.h"
#include "platform/basetypes.h"

// One patch (12 bytes in memory and in a block file).
struct PatchRecord {
    u16 x, y;        // position in squares
    u8 flags;        // bit 0: another record has the same position
    u8 packing;      // 0 raw samples in an owned buffer (in memory only) or one colour; 1-4 palette
                     // indices of 8, 4, 2, 1 bits then the palette; 5 raw samples in the pool
    u8 levelMask;    // bits 0-5: levels present (level k has (16 >> (5 - k)) + 1 samples a side); 1: one colour
    u8 colourCount;  // palette size for packings 1-4
    u32 data;        // pool offset in u16 units, or for a one-colour patch the colour (low 16 bits);
                     // for packing 0 with more than one sample, the index of its buffer in rawSamples
};
static_assert(sizeof(PatchRecord) == 12);

// Bytes left in s when the stream knows it (a tagged block of declared size),
// else UINT64_MAX. Readers check counts from a file against it.
u64 StreamBytesLeft(StreamIO* s);

class PatchStore {
public:
    static constexpr i32 kRecordLimit = 50000;
    static constexpr i32 kFormat = 3;
    static constexpr i32 kLevels = 6;       // patch levels 0-5
    static constexpr i32 kTopSide = 17;     // samples a side of level 5
    static constexpr u32 kNoOffset = 0xFFFF;
    enum Packing : u8 { kRawOwned = 0, kIndex8 = 1, kIndex4 = 2, kIndex2 = 3, kIndex1 = 4, kRawPool = 5 };

    // Process-wide: false makes every query find nothing.
    static bool enabled;

    PatchStore();
    ~PatchStore();
    PatchStore(const PatchStore&) = delete;
    PatchStore& operator=(const PatchStore&) = delete;

    // Sets the quadtree depth (the block's level count - 1) and side 2^depth.
    void SetDepth(i32 depth);
    // Drops every record, node and pool sample.
    void Clear();

    // Samples a side of patch level k (0-5): 1, 2, 3, 5, 9, 17.
    static constexpr i32 LevelSide(i32 level) { return (16 >> (5 - level)) + 1; }
    // Offset of level k's samples within a patch of level mask m (0-63);
    // kNoOffset when k is absent.
    static u32 LevelOffset(u32 mask, i32 level);
    // Samples of all present levels of a mask.
    static u32 PatchSize(u32 mask);

    // Adds an in-memory patch of raw samples (PatchSize(levelMask) of them,
    // levels from 0 up; copied). A mask of 1 makes a one-colour patch. False
    // (nothing added) for a mask outside 1..63, a position outside the side,
    // a position already held or past recordLimit. The quadtree is dropped:
    // BuildIndex makes it again.
    bool AddPatch(u16 x, u16 y, u8 levelMask, const u16* samples);
    // Appends a record unless its position is already held or the store is
    // full; false when not added.
    bool AddRecord(const PatchRecord& record);
    // Builds the quadtree from the records (flags bit 0 marks a record whose
    // cell a later one lands on).
    void BuildIndex();

    // Writes samples [start, start + count) of record i (levels from 0 up)
    // into out. False for a bad index or range.
    bool ExpandSamples(i32 record, u32 start, u32 count, u16* out) const;
    // Packs every multi-sample record into a new pool: one colour, a palette
    // of 1, 2, 4 or 8 bit indices, or raw samples for 256 colours or more.
    void PackAll();

    // The node word covering square (x, y) of a level (0: one square) or 0
    // when no patch lies under it (or patches are off).
    u32 FindNode(i32 x, i32 y, i32 level) const;
    // Appends to found the record indices of every leaf under a word of that level.
    void Collect(u32 word, i32 level);
    // The record of level-0 square (x, y), or -1.
    i32 FindPatch(i32 x, i32 y) const;

    // The patch section of a block file. Read refuses (false) a truncated
    // section, a count beyond what the stream holds, and a record or node
    // that points outside its arrays; depth must be set first. Write wants
    // packed records (PackAll): a raw in-memory buffer is not written.
    bool Read(StreamIO* s);
    bool Write(StreamIO* s);

    // Fields, in order.
    Vector<PatchRecord> records{20};
    i32 recordLimit = kRecordLimit;
    i32 depth = 0;
    i32 side = 1;
    Vector<u32> nodes{100};
    Vector<u16> pool{400};
    Vector<u8> indexBytes{400};
    Vector<u16> found{5};
    i32 format = kFormat;
    std::vector<std::vector<u16>> rawSamples;  // buffers of packing-0 records, by index

private:
    u32 BuildNode(const u16* lookup, i32 x, i32 y, i32 d);
    bool ValidRecord(const PatchRecord& r) const;
    bool ValidNode(u32 word, i32 d) const;
    bool HasPosition(u16 x, u16 y) const;
};
