// The lake's terrain: the engine's terrain object fed from the lake's ".ter"
// file (three 8-bit images per grid block and a "TER:" chunk), blocks built on
// demand with shore jitter and material spread, two light maps per block (for
// a camera above and below the water) and point queries on the images.
#pragma once

#include <vector>

#include "engine3d/gridblock.h"
#include "engine3d/gs3dterrain.h"
#include "platform/basetypes.h"

class GS3DBuffer;

namespace world {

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

    u8 GetSurfaceClassAt(f32 x, f32 y);
    static void NormaliseMaterial(TerrainVertex* vertex);
    f32 GetTileDepthAt(f32 x, f32 y);
    bool IsTileLoaded(f32 x, f32 y, GridPoint* block);

    f32 heightScale = 0;
    u32 worldExtent[2] = {0, 0};
};

// The current terrain, or null.
KovraTerrain* CurrentTerrain();

// What the terrain asks of the lake and of the managers still to come; the
// lake installs its answers, the defaults do nothing.
struct LakeTerrainHooks {
    f32 (*WaterLevel)() = [] { return 0.0f; };
    // Camera height for picking the light map to install (0: none, counts as above).
    f32 (*CameraHeight)() = [] { return 0.0f; };
    // Switches the lake's light to its above-water (true) or below-water side.
    void (*SetLightSide)(bool aboveWater) = [](bool) {};
    // The scenery manager's cell loading and unloading; the wall manager's cells.
    void (*LoadSceneryCell)(GridPoint position) = [](GridPoint) {};
    void (*UnloadSceneryCell)(GridPoint position) = [](GridPoint) {};
    void (*LoadWallCell)(const i32 cell[2]) = [](const i32*) {};
    void (*ReleaseWallCell)(GridPoint position) = [](GridPoint) {};
    bool (*HasWalls)() = [] { return false; };
};
extern LakeTerrainHooks gLakeTerrain;

}  // namespace world
