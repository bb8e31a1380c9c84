// Terrain blocks: construction, sizes, the arrays' addresses and bitmaps.

#include "engine3d/gridblock.h"

#include <new>

namespace {

Persistent::TaggedClass<GridBlock> gridBlockClass("GridBlock", MakeTag("GBLK"));

// v & (v - 1) clears the lowest set bit, leaving 0 just for a power of two: 8 & 7 = 0, but 6 & 5 =
// 4.
bool IsBlockSide(i32 v) { return v >= 1 && v <= GridBlock::kMaxBlockSize && (v & (v - 1)) == 0; }

i32 Log2(i32 v) {
    i32 n = 0;
    while ((1 << n) < v) ++n;
    return n;
}

}  // namespace

Persistent::AbstractTaggedClass* GridBlock::GetTaggedClass() { return &gridBlockClass; }

GridBlock::GridBlock() = default;

// FreeData leaves the user data and level bitmaps alone, so they are released separately.
GridBlock::~GridBlock() {
    FreeData();
    delete[] userData;
    FreeLevelBits();
}

// A side of 1 has one level, a side of 256 nine. A refused size leaves the old sizes in place.
bool GridBlock::SetSizeOnly(i32 size, i32 sizeY) {
    if (!IsBlockSide(size) || sizeY != size) return false;
    blockSize = size;
    blockSizeY = sizeY;
    levelCount = Log2(size) + 1;
    return true;
}

bool GridBlock::SetSize(i32 size, i32 sizeY) {
    FreeData();
    if (!SetSizeOnly(size, sizeY)) return false;
    const i32 samples = (size + 1) * (sizeY + 1);
    heights = new (std::nothrow) f32[samples]();
    squares = new (std::nothrow) u16[size * sizeY]();
    // One of the two allocations may have succeeded; FreeData releases whichever did.
    if (heights == nullptr || squares == nullptr) {
        FreeData();
        return false;
    }
    // The shift outlives FreeData, so a block that had a light map gets one to fit its new size.
    if (lightMapShift != -1) return SetLightMapShift(lightMapShift);
    return true;
}

i32 GridBlock::LightMapSide() const {
    if (lightMapShift < 0 || blockSize <= 0) return 0;
    return (blockSize << lightMapShift) + 1;
}

bool GridBlock::SetLightMapShift(i32 shift) {
    FreeTiles();
    delete[] lightMap;
    lightMap = nullptr;
    // LightMapSide reads this field, so it is set before the call. On a block without a size yet
    // the shift is just kept, and SetSize makes the map later.
    lightMapShift = shift < 0 ? -1 : shift;
    const i32 side = LightMapSide();
    if (side == 0) return true;
    const i64 count = static_cast<i64>(side) * side;
    lightMap = new (std::nothrow) u16[static_cast<std::size_t>(count)];
    if (lightMap == nullptr) return false;
    for (i64 i = 0; i < count; ++i) lightMap[i] = 0xFFFF;
    BuildLightTiles();
    return true;
}

void GridBlock::FreeData() {
    delete[] heights;
    heights = nullptr;
    delete[] squares;
    squares = nullptr;
    delete[] lightMap;
    lightMap = nullptr;
    FreeTiles();
}

// tilesPerSide gives the number of tiles to delete, so it is zeroed last.
void GridBlock::FreeTiles() {
    if (lightTiles != nullptr) {
        for (i32 i = 0; i < tilesPerSide * tilesPerSide; ++i) delete[] lightTiles[i];
    }
    delete[] lightTiles;
    lightTiles = nullptr;
    delete[] tileHandles;
    tileHandles = nullptr;
    tilesPerSide = 0;
}

void GridBlock::FreeLevelBits() {
    for (i32 i = 0; i < kLevelBitmaps; ++i) {
        delete[] levelBits[i];
        levelBits[i] = nullptr;
        levelBitsBytes[i] = 0;
    }
}

void GridBlock::UpdateHeightRange() {
    // The inverted start lets the first ordinary sample replace both bounds. A NaN sample fails
    // both comparisons and is passed over.
    minHeight = 1e20f;
    maxHeight = -1e20f;
    if (heights == nullptr) return;
    const i32 count = (blockSize + 1) * (blockSizeY + 1);
    for (i32 i = 0; i < count; ++i) {
        if (heights[i] < minHeight) minHeight = heights[i];
        if (heights[i] > maxHeight) maxHeight = heights[i];
    }
}

// For a block of 16, square (3,1) at level 2 is sample (12,4): 4 * 17 + 12 = 80.
f32* GridBlock::GetHeightAddress(i32 level, GridPoint square) {
    return heights + (square.y << level) * (blockSize + 1) + (square.x << level);
}

u16* GridBlock::GetSquareAddress(i32 level, GridPoint square) {
    return squares + (square.y << level) * blockSize + (square.x << level);
}

// With blockSize 16 and lightMapShift 1 the side is 33, and square (3,1) at level 2 lands on 8 *
// 33 + 24 = 288. The block must have a light map.
u16* GridBlock::GetLightMapAddress(i32 level, GridPoint square) {
    const i32 shift = level + lightMapShift;
    return lightMap + (square.y << shift) * LightMapSide() + (square.x << shift);
}

bool GridBlock::TestSampleBit(const f32* heightAddress) const {
    if (levelBits[0] == nullptr || heights == nullptr) return false;
    const i64 index = heightAddress - heights;
    if (index < 0 || index / 8 >= static_cast<i64>(levelBitsBytes[0])) return false;
    return (levelBits[0][index >> 3] >> (index & 7)) & 1;
}

bool GridBlock::TestSquareBit(i32 level, GridPoint square) const {
    if (level < 0 || level + 1 >= kLevelBitmaps || levelBits[1 + level] == nullptr) return false;
    // A block of 16 has levelCount 5, so level 1 has 1 << 3 = 8 squares a side. Levels past the
    // block's last count as one square.
    const i32 side = 1 << (levelCount - 1 - level > 0 ? levelCount - 1 - level : 0);
    if (square.x < 0 || square.y < 0 || square.x >= side || square.y >= side) return false;
    const i64 index = static_cast<i64>(square.y) * side + square.x;
    // The byte count read from a stream need not fit the block's size, so the index is checked
    // against it too.
    if (index / 8 >= static_cast<i64>(levelBitsBytes[1 + level])) return false;
    return (levelBits[1 + level][index >> 3] >> (index & 7)) & 1;
}

// 257 gives 512. Above 0x80000000 the result stays there, as one more shift would make p 0 and the
// loop would not end.
u32 NextPowerOfTwo(u32 v) {
    if (v == 0) return 0x80000000u;
    u32 p = 1;
    while (p < v && p != 0x80000000u) p <<= 1;
    return p;
}
