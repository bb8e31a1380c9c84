// One square block of terrain: height samples at the corners of its squares,
// a 16-bit word per square, per-level visibility bitmaps, a light map cut into
// textures and a store of light-map patches. Stored as one ".qtb" file.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "engine3d/patchstore.h"
#include "platform/basetypes.h"

class GridFile;
class LightSet;
struct SurfaceInfo;
namespace VX {
class MaterialList;
}

// A block or square position.
struct GridPoint {
    i32 x, y;
};

// A point in grid units (x, y).
struct GridPointF {
    f32 x, y;
};

// Square word fields.
namespace SquareWord {
constexpr u16 kOrientationMask = 0x0007;  // one of eight turns of the texture and light patch
constexpr u16 kLevelMask = 0x0038;        // lowest drawn level, bits 3-5
constexpr u32 kLevelShift = 3;
constexpr u32 kMaterialShift = 8;  // material index in bits 8-15; 255 none
constexpr u16 kNoMaterial = 255;
}  // namespace SquareWord

// The renderer's handles for one light tile: four words, -3 then -1 -1 -1
// after the tiles are built.
struct LightTileHandle {
    i32 words[4];
};

class GridBlock : public Persistent::VersionedBase {
public:
    static constexpr u32 kVersion = 5;
    static constexpr i32 kLevelBitmaps = 11;  // 0: one bit per height sample; 1..10: per square of level 0..9
    static constexpr i32 kMaxBlockSize = 512;
    // A light tile: width byte, height byte (0 = 256), two zero bytes, one
    // unset byte, one byte 0xFF in the 2 x 2 case, then width x height u16.
    static constexpr i32 kTileHeaderBytes = 6;

    GridBlock();
    ~GridBlock() override;
    GridBlock(const GridBlock&) = delete;
    GridBlock& operator=(const GridBlock&) = delete;

    // The ".qtb" body after the version word: versions 0-5 read, 5 written.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // Frees every array and tile, sets the sizes and level count, allocates
    // zeroed heights ((blockSize + 1) x (blockSizeY + 1)) and square words
    // (blockSize x blockSizeY) and, with a light-map shift, the light map
    // again. False (and no arrays) for a size that is not a power of two in
    // 1..kMaxBlockSize, blockSizeY other than blockSize, or no memory.
    bool SetSize(i32 size, i32 sizeY);
    // Sizes and level count only; no arrays. Same checks as SetSize.
    bool SetSizeOnly(i32 size, i32 sizeY);
    // Allocates the light map of side (blockSize << shift) + 1 filled with
    // 0xFFFF and cuts it into tiles; -1 frees it. False for no memory.
    bool SetLightMapShift(i32 shift);
    // Frees heights, squares, light map and tiles; the block object stays.
    void FreeData();
    // minHeight and maxHeight over every sample (1e20 / -1e20 without heights).
    void UpdateHeightRange();
    bool HasHeightData() const { return heights != nullptr; }

    // Samples per side of the height array (blockSize + 1) and of the light
    // map ((blockSize << lightMapShift) + 1; 0 without one).
    i32 HeightSide() const { return blockSize + 1; }
    i32 LightMapSide() const;

    // Addresses of the items of square (x, y) at a level (the position is
    // shifted left by the level; the light map's also by lightMapShift). The
    // caller keeps the square within the block at that level.
    f32* GetHeightAddress(i32 level, GridPoint square);
    u16* GetSquareAddress(i32 level, GridPoint square);
    u16* GetLightMapAddress(i32 level, GridPoint square);
    // The bit of bitmap 0 for a height sample (an address inside heights);
    // false without the bitmap.
    bool TestSampleBit(const f32* heightAddress) const;
    // The bit of bitmap 1 + level for square (x, y) of that level; false
    // without the bitmap or outside it.
    bool TestSquareBit(i32 level, GridPoint square) const;

    // Cut the light map into tiles (one up to side 256, else four 256 x 256);
    // the first also resets the tile handles.
    void BuildLightTiles();
    void RefreshLightTiles();
    // Relights every light-map sample from the set (null: a test pattern) in
    // grid units offset by (offsetX, offsetY); rebuilds the tiles.
    void Relight(GridFile* grid, LightSet* lights, f32 offsetX, f32 offsetY);
    // A light texture for square (x, y) at a level into dest (row-major,
    // ((2^level) << upscaleShift) + 1 samples a side, or 17 x 17 from a level-0
    // patch), turned by orientation (0-7). Full bright (0xFFFF) without a
    // light map or for a square off the block; nothing written for a level
    // outside 0-10 or an upscaleShift outside 0-8.
    void GetLightPatch(u16* dest, GridPoint square, i32 level, i32 upscaleShift, i32 orientation,
                       bool usePatches);

    // Height and surface under a point in block-local grid units; false off
    // the block or on a square not drawn at level 0 (unless ignoreLevelLimit).
    bool GetHeight(i32 squareShift, GridPointF local, f32* out, bool ignoreLevelLimit);
    bool GetSurfaceInfo(i32 squareShift, GridPointF local, SurfaceInfo* info);

    // Fields, in order.
    u8* userData = nullptr;  // owned
    u32 userDataSize = 0;
    u32 id = 0;  // given by GridFile::AddBlock; not stored
    char name[16] = {};
    i32 blockSize = 0;
    i32 blockSizeY = 0;
    i32 levelCount = 0;  // log2(blockSize) + 1
    i32 lightMapShift = -1;
    f32 minHeight = 0;
    f32 maxHeight = 0;
    f32* heights = nullptr;  // owned, (blockSize + 1)^2, sample (x, y) at y * (blockSize + 1) + x
    u16* squares = nullptr;  // owned, blockSize^2, square (x, y) at y * blockSize + x
    u8* levelBits[kLevelBitmaps] = {};  // owned; bit index y * side + x, least significant bit first
    u32 levelBitsBytes[kLevelBitmaps] = {};  // bytes held by each bitmap
    PatchStore patches;
    u16* lightMap = nullptr;    // owned, LightMapSide()^2, 0xFFFF after allocation
    u8** lightTiles = nullptr;  // owned array of tilesPerSide^2 owned tiles
    LightTileHandle* tileHandles = nullptr;  // owned, one per tile
    i32 tilesPerSide = 0;                    // 1 or 2; 0 without tiles
    VX::MaterialList* materialList = nullptr;  // set by the grid before queries; not owned
    u8 relightPending = 1;

private:
    void FreeTiles();
    void FreeLevelBits();
};

// The smallest power of two not below v (v itself when it is one); 0 gives 0x80000000.
u32 NextPowerOfTwo(u32 v);
