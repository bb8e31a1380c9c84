// Writers of terrain grid files (".qtf", versions 0 and 1) and grid blocks
// (".qtb", versions 0 to 5), byte by byte from the stored layouts, for the
// tests, the fuzz seeds and the sample terrain.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace terrain {

using Bytes = std::vector<u8>;

// ---- grid file ------------------------------------------------------------------------

struct GridEntry {
    u32 id = 0;
    std::string name;  // stored as u32 length and the characters
};

// A grid file as stored. Counts and sizes are written as given, whatever the
// arrays hold, so that a file may claim more than it carries.
struct Grid {
    u32 version = 1;               // 0: no pattern word
    std::string materialListName;  // stored as u32 length and the characters; empty: none
    u32 blockCount = 0;
    u32 levelCount = 0;
    u32 squareShift = 0;
    std::array<u32, 6> extra{};
    i32 originX = 0;
    i32 originY = 0;
    f32 minHeight = 1e20f;
    f32 maxHeight = -1e20f;
    i32 blocksX = 0;
    i32 blocksY = 0;
    u32 pattern = 0;             // written in version 1 and later only
    std::vector<u32> blockMap;   // row-major, blocksX x blocksY ids expected
    std::vector<GridEntry> entries;
};

// The body after the version word: fields in file order.
Bytes GridBody(const Grid& grid);
// The stored object: a "GFIL" block holding the version word and the body,
// padded to 2 bytes.
Bytes BuildGrid(const Grid& grid);

// ---- patches ---------------------------------------------------------------------------

// Packings of a stored patch record.
enum Packing : u8 {
    kOneColour = 0,  // levelMask 1, the colour in the record's data word
    kPalette8 = 1,
    kPalette4 = 2,
    kPalette2 = 3,
    kPalette1 = 4,
    kRaw = 5,
};

// Bits per palette index of packings 1 to 4 (8, 4, 2, 1); 0 for the others.
u32 IndexBits(u8 packing);
// Samples per side of patch level k (0..5): 1, 2, 3, 5, 9, 17.
u32 PatchLevelSide(u32 level);
// Samples of all the levels a mask holds (bits 0 to 5), level 0 first.
u32 PatchSampleCount(u32 levelMask);

// A stored patch record (12 bytes).
struct PatchRecord {
    u16 x = 0;
    u16 y = 0;
    u8 flags = 0;
    u8 packing = 0;
    u8 levelMask = 0;
    u8 colourCount = 0;
    u32 data = 0;
};

// A block's patch section as stored. Records, pool, index bytes and nodes
// are written as given; format 3 is the one that carries them, another
// positive format is written with its record count only, and a format of 0
// or below with nothing after it.
struct PatchSection {
    u32 format = 3;
    std::vector<PatchRecord> records;
    std::vector<u16> pool;
    std::vector<u8> indexBytes;
    std::vector<u32> nodes;  // empty: the reader builds the quadtree
};

// One patch to pack: its position in squares, the levels present and their
// samples (level 0 first, PatchSampleCount(levelMask) in all); for
// kOneColour only `colour` is used.
struct Patch {
    u16 x = 0;
    u16 y = 0;
    u8 packing = kRaw;
    u8 levelMask = 0x3F;
    std::vector<u16> samples;
    u16 colour = 0;
};

// Appends the patch to the section: a one-colour record; raw samples in the
// pool (packing 5); or, for packings 1 to 4, the palette indices followed by
// the palette (its distinct samples in increasing order) in the pool. The
// indices of n bits lie in u16 words from the least significant bit up, 16 / n
// to a word, the last word padded with zero bits. False, with the section
// unchanged, when the sample count does not match the mask or the palette
// does not fit the packing (more than 2^n colours, or more than 255).
bool AddPatch(PatchSection* section, const Patch& patch);

// ---- grid block ------------------------------------------------------------------------

// Number of level bitmaps a block stores.
inline constexpr u32 kLevelBitmaps = 11;

// A block as stored, in version-5 terms; fields a version does not store are
// left out when it is written.
struct Block {
    u32 version = 5;
    std::string name;  // the 16-byte field, cut at 16 and padded with zeros
    u32 levelCount = 0;
    i32 lightMapShift = -1;  // -1: no light map
    f32 minHeight = 0;
    f32 maxHeight = 0;
    i32 blockSize = 0;
    i32 blockSizeY = 0;
    // (blockSize + 1) x (blockSizeY + 1) samples, row-major.
    std::vector<f32> heights;
    // Versions 1 to 3: the scale of each delta row 1 .. blockSizeY - 1; empty
    // chooses one per row from its largest step (see BuildBlock).
    std::vector<f32> rowScales;
    std::vector<u16> squares;  // blockSize x blockSizeY words, row-major
    std::array<Bytes, kLevelBitmaps> levelBits;  // version 2 on; empty: none
    std::vector<u16> lightMap;  // side x side samples, side = (blockSize << lightMapShift) + 1
    Bytes userData;             // version 5
    PatchSection patches;       // version 3 on
};

// Samples per side of the light map of a block (blockSize << shift) + 1; 0
// without one.
u32 LightMapSide(i32 blockSize, i32 lightMapShift);
// Bytes the block's writer gives level bitmap i (0..10): s x s / 8 + 2s / 8 +
// 1, s = blockSize + 1 for bitmap 0 and blockSize >> (i - 1) for the others.
u32 LevelBitmapBytes(i32 blockSize, u32 i);

// The encoding of one compressed array: the u32 count of decoded bytes, then
// the LZH bytes with no length of their own.
Bytes CompressedArray(const Bytes& decoded);

// The heights a version 1-3 reader rebuilds from the block's delta rows
// (scale x signed byte steps from each row's first sample); the heights as
// given for the other versions.
std::vector<f32> StoredHeights(const Block& block);

// The body after the version word: fields in file order. Versions 1 to 3
// store rows 1 .. blockSizeY - 1 as an f32 scale, the first sample, blockSize
// - 1 signed steps and the last sample; each step is rounded from the
// difference to the sample rebuilt so far (so errors do not add up) and
// clamped to -128..127. A row's scale, when not given, is its largest step
// between neighbours / 126.
Bytes BlockBody(const Block& block);
// The stored object: a "GBLK" block holding the version word and the body,
// padded to 2 bytes.
Bytes BuildBlock(const Block& block);

}  // namespace terrain
