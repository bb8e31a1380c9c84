// The lake's terrain: the engine's terrain object fed from the lake's ".ter"
// file (three 8-bit images per grid block and a "TER:" chunk), blocks built on
// demand with shore jitter and material spread, two light maps per block (for
// a camera above and below the water) and point queries on the images.
#pragma once

#include <vector>

#include "engine3d/gridblock.h"
#include "engine3d/gs3dterrain.h"
#include "platform/basetypes.h"
#include "world/object.h"
#include "world/view3d.h"

class GS3DBuffer;
class GSBitmapTable;

namespace world {

// The material list every lake terrain uses.
inline constexpr char kLakeTerrainMaterialList[] = "Terrain.qmt";
// The "TER:" chunk's version written; versions up to 1000 hold no extents.
inline constexpr i16 kTerrainChunkVersion = 1001;
// Bounds a ".ter" file is held to: blocks per side, squares per block side
// (a power of two, so also a multiple of 4), the square shift, and the terrain
// side in world units.
inline constexpr u32 kMaxTerrainBlocks = 256;
inline constexpr u32 kMinTerrainBlockSize = 4;
inline constexpr u32 kMaxTerrainBlockSize = 256;
inline constexpr u32 kMaxTerrainSquareShift = 12;
inline constexpr u64 kMaxTerrainSide = 1u << 24;

// Per material index: the number of consecutive materials (from this one) a
// vertex of it is spread among at random (0 none), and the vertex flag bits
// that may be set at random.
struct MaterialVariation {
    u8 spread;
    u8 mask;
};
extern const MaterialVariation kMaterialVariation[256];

// One vertex as handed to the engine's SetBlockData: 8 bytes.
struct TerrainVertex {
    f32 height;   // world units
    u8 flags;     // vertex flags, low 3 bits
    u8 material;  // 0..255
    u8 pad[2];
};
static_assert(sizeof(TerrainVertex) == 8);

// The lighting kept for one prepared block. Light maps are (n + 1)^2 words
// (bits 15..12 intensity, 11..8 red, 7..4 green, 3..0 blue); both null for a
// block without height data. The installed one belongs to the grid block.
struct BlockLightRecord {
    i32 blockX = 0, blockY = 0;
    GridBlock* block = nullptr;  // not owned
    u16* aboveMap = nullptr;
    u16* belowMap = nullptr;
    u16* installed = nullptr;  // aboveMap or belowMap
    u32 preparedAt = 0;        // game milliseconds
};

// What the terrain asks of the lake around it and of its scenery and wall
// managers. The base class answers from the current lake (without one: water
// level 0, no camera, no walls, and the cells go nowhere); a test derives its
// own lake and hands it to its terrain.
class TerrainLake {
public:
    virtual ~TerrainLake() = default;
    virtual f32 WaterLevel() const;
    // Camera height for picking the light map to install (0: none, counts as above).
    virtual f32 CameraHeight() const;
    // Switches the lake's light to its above-water (true) or below-water side.
    virtual void SetLightSide(bool aboveWater) const;
    // The scenery manager's cell loading and unloading; the wall manager's cells.
    virtual void LoadSceneryCell(GridPoint position) const;
    virtual void UnloadSceneryCell(GridPoint position) const;
    virtual void LoadWallCell(const i32 cell[2]) const;
    virtual void ReleaseWallCell(GridPoint position) const;
    virtual bool HasWalls() const;
    // The 3D buffer whose context lights the blocks (the hardware one while
    // hardware rendering is on); null: blocks cannot be prepared.
    virtual GS3DBuffer* RenderBuffer() const;
    // Game milliseconds, stamped on a prepared block.
    virtual u32 GameTime() const;
};
// The current lake, as every terrain asks it unless given another.
const TerrainLake& CurrentTerrainLake();

class KovraTerrain : public GS3DTerrain {
public:
    KovraTerrain();
    ~KovraTerrain() override;

    // Loads "<name>.ter": the chunk, the grid file "<name>.qtf", the tile table,
    // the material list "Terrain.qmt" and the block hooks. False leaves it unloaded.
    bool Load(const char* path) override;
    virtual bool Save(const char* path);
    virtual void Free();
    virtual bool PrepareBlock(GridPoint position);
    virtual bool ReleaseBlock(GridPoint position);
    virtual bool OnBlockData(GridPoint position, const u8* heights, const u8* materials, const u8* flags);

    BlockLightRecord* FindBlockRecord(GridPoint position);
    // The prepared blocks' records (the lake's conditions step walks them).
    std::vector<BlockLightRecord>& BlockRecords();
    // Computes the record's above-water or below-water light map with the
    // given buffer's light set (the lake sets the light side first).
    void ComputeLightMap(BlockLightRecord* record, bool aboveWater, GS3DBuffer* buffer);
    // Installs the map that fits a camera above (true) or below the water.
    void InstallLightMap(BlockLightRecord* record, bool aboveWater);

    // The flags-image byte of the vertex at world (x, y) >> 3 (0..31); 0 off
    // the grid or without the image.
    u8 GetSurfaceClassAt(f32 x, f32 y);
    static void NormaliseMaterial(TerrainVertex* vertex);
    // Water level - height at world (x, y), from the height image (loaded for
    // this read when it is not in memory); 0.0 off the grid or without it.
    f32 GetTileDepthAt(f32 x, f32 y);
    // The block under world (x, y) into *block (when not null); true only when
    // its height image is in memory.
    bool IsTileLoaded(f32 x, f32 y, GridPoint* block);
    // Makes live, as a look at the ground there does, every block under the
    // square of half side `half` around world (x, y) that is not yet.
    void LoadBlocksAround(f32 x, f32 y, f32 half);

    // The generator seed of a block: (y << 16) + x, kept within 1..0x7FFFFFFE.
    static i32 BlockSeed(GridPoint position);
    // Jitter steps of a shore vertex for a draw r of 0..19: r up to 10, else 10 - r.
    static i32 ShoreJitterSteps(i32 r);
    // Most blocks the grid file keeps for blocks of blockUnits world units
    // across: (2n)^2 + 4 with n blocks covering 609.6 units.
    static i32 BlockCacheLimit(i32 blockUnits);
    // The light word of a colour (red, green, blue 0..1).
    static u16 PackLightWord(const f32 colour[3]);
    // The tile table (not owned by the caller; null when not loaded).
    GSBitmapTable* TileTable() const { return tileTable; }

    f32 heightScale = 0;
    u32 worldExtent[2] = {0, 0};
    // The lake the terrain lies in.
    const TerrainLake* lake = &CurrentTerrainLake();

private:
    // Image k (0 heights, 1 materials, 2 flags) of a block, loaded, or null
    // off the grid, without the table or for an image of the wrong size.
    const u8* BlockImage(GridPoint position, i32 k, i32* stride);
    i32 ImageIndex(GridPoint position, i32 k) const;
    bool VertexAt(f32 x, f32 y, GridPoint* block, i32* column, i32* row) const;
    void RemoveRecord(std::size_t index);

    GSBitmapTable* tileTable = nullptr;      // one reference held
    std::vector<TerrainVertex> vertexBuffer;  // (blockSize + 1)^2 while loaded
    u8 saving = 0;
    std::vector<BlockLightRecord> records;
};

// The offset (x, y) the scenery reader adds to positions of its older files:
// (0, -square size) of the loaded terrain.
GridPoint OldSceneryOffset();

// The current terrain, or null.
KovraTerrain* CurrentTerrain();


}  // namespace world
