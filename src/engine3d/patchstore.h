// A terrain block's store of compressed light-map patches: fixed-size records,
// a quadtree that finds them by square, and a pool of packed samples.
#pragma once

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
    u32 data;        // pool offset in u16 units, or for a one-colour patch the colour (low 16 bits)
};
static_assert(sizeof(PatchRecord) == 12);

class PatchStore {
public:
    static constexpr i32 kRecordLimit = 50000;
    static constexpr i32 kFormat = 3;

    PatchStore();
    ~PatchStore();
    PatchStore(const PatchStore&) = delete;
    PatchStore& operator=(const PatchStore&) = delete;

    // Sets the quadtree depth (the block's level count - 1) and side 2^depth.
    void SetDepth(i32 depth);
    // Drops every record, node and pool sample.
    void Clear();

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
};
