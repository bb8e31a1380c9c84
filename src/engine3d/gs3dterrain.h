// The application's terrain object: one terrain grid held as a locked
// resource, its level-of-detail renderer, the grid's placement in the world,
// the distances and detail that tune the renderer, and the grid's material
// list; stored as its placement, tuning and the grid's name.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "engine3d/gridblock.h"
#include "engine3d/gridrenderer.h"
#include "platform/basetypes.h"

class GS3DBuffer;
class GridFile;
struct ResourceObject;
struct SurfaceInfo;

class GS3DTerrain : public PersistObject {
public:
    // The stored layout: versions 4 and up hold five distances, 3 five in an
    // older order, below 3 two.
    static constexpr u32 kVersion = 4;
    static constexpr f32 kDefaultDistances[5] = {3000.0f, 2000.0f, 3000.0f, 1000.0f, 2000.0f};
    static constexpr f32 kDefaultDetail[2] = {500.0f, 120.0f};
    static constexpr u32 kMaxNameBytes = 255;  // with the terminator, as one length byte allows
    static constexpr i32 kMaxSquareShift = 16;  // as a grid file may hold

    GS3DTerrain();
    ~GS3DTerrain() override;

    // After the persistence header: position, rotation (three f32 each),
    // five distances, two detail values, a length byte n and n name bytes
    // ending in 0. Read loads the named grid: 0 when it loads, 3 when not.
    // Write: 0, or 4 when the stream failed.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // A new grid in memory: blocks[0] x blocks[1] block positions, squares of
    // 2^squareShift units (shift 0..kMaxSquareShift), blocks of blockSize
    // squares with the light-map shift (-1 none), filled by the pattern
    // (CreateBlocks). False when the pattern's blocks cannot be made (the
    // grid then exists with an empty map) or the grid cannot be registered.
    virtual bool Create(const char* gridName, const i32 blocks[2], i32 shift, i32 size, i32 lightShift, u32 pattern);
    // Fills the block map by the grid's pattern: 0 one shared block, 1 one
    // block per position, 2 a 4 x 4 tiling of 16 blocks with 16 more in the
    // middle, 100 sized blocks without arrays. False for another pattern or
    // no memory.
    virtual bool CreateBlocks(i32 size, i32 lightShift);
    // Loads a grid resource by name ("volume|member" mounts the volume).
    virtual bool Load(const char* gridName);
    // Five distances (null: the defaults) and two detail values (null: the defaults).
    virtual void SetVisibleDistances(const f32* distances);
    virtual void SetDetail(const f32* values);

    void SetTransform(const Point3F& angles, const Point3F& at);
    // The surface under a world point; false off the grid or without one.
    bool GetSurfaceInfo(GridPointF world, SurfaceInfo* info);
    void SetMaterialListName(const char* listName);
    bool LoadMaterialList();
    void Unload();
    // Draws the terrain through the buffer's camera.
    void Render(GS3DBuffer* buffer);
    // Writes a whole block from (blockSize + 1)^2 samples of 8 bytes (f32
    // height, then a word whose low 16 bits are a square word), rows from the
    // far edge; relights it when a buffer is given. False without the block
    // or when its size is not the terrain's blockSize.
    bool SetBlockData(GridPoint blockPosition, const u8* samples, GS3DBuffer* relightBuffer);
    void RelightBlock(GridPoint blockPosition, GS3DBuffer* buffer);
    // Converts an integer pair by mode: 0 units to squares, 1 units to
    // blocks, 2 squares to units, 3 and 5 squares to blocks, 4 blocks to units.
    void ConvertCoords(i32 out[2], const i32 in[2], i32 mode) const;

    // The grid file of the locked resource; null when none.
    GridFile* Grid() const;

    // Fields.
    GridRenderer renderer;
    ResourceObject* gridResource = nullptr;
    TMat3F terrainToWorld{};
    TMat3F worldToTerrain{};
    Point3F position{0, 0, 0};
    Point3F rotation{0, 0, 0};
    f32 visibleDistance[5] = {};
    f32 effectiveDistance[5] = {};
    f32 detail[2] = {};
    f32 effectiveDetail[2] = {};
    i32 textureBias = 0;
    i32 worldSizeX = 0, worldSizeY = 0;
    i32 blocksX = 0, blocksY = 0;
    i32 blockSize = 0;
    i32 squareSize = 0;
    i32 squareShift = 0;
    i32 lightMapShift = -1;
    f32 maxLightColour[3] = {1, 1, 1};
    u8 hidden = 0;

private:
    void ApplySettings();
    // worldSizeX and worldSizeY from the block map, block and square sizes.
    void UpdateWorldSize();
    void KeepResource(ResourceObject* entry);
};
