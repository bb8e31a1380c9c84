// The terrain's level-of-detail renderer: eight detail levels whose switch
// distances follow from a detail value in pixels, the visible part of the grid
// from the camera footprint, each block's quadtree walked from the coarsest
// needed level, vertices shared through one grid per frame and blended toward
// their coarse position, and every leaf square drawn as two triangle fans that
// close the gaps toward finer neighbours, with textures made on demand.
#pragma once

#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/drawstate.h"
#include "engine3d/gridblock.h"
#include "engine3d/gridscan.h"
#include "gfx/gfxtypes.h"

class GridFile;
class GFXSurface;
class VertexBatch;
class Light;
struct RenderContext;
struct BatchVertex;
struct LightSpotSlot;
namespace VX {
class Camera;
class MaterialList;
}  // namespace VX

// What the lake's water code and the program loops share with the terrain
// renderer, published per frame.
struct TerrainWaterState {
    u8 collectWaterEdge = 0;  // offer vertices and triangles near the water to the water edge
    u8 cullUnderwater = 0;    // leaves wholly below waterLevel - 2 are not drawn
    f32 waterLevel = 0.0f;
    f32 cameraX = 0.0f, cameraY = 0.0f;  // published by the renderer: the camera in terrain space
    u8 textureSet = 0;  // 0 or 1, set by the program loops before the 3D view is drawn
    // The plane just under the water surface around the camera, published
    // while the frame draws with the water-edge collection on; else null.
    const VX::PlaneF* waterEdgeTarget = nullptr;
};
extern TerrainWaterState gTerrainWater;

// The water edge's collectors, which the lake's water answers: the terrain's
// vertices and triangles near the water while collectWaterEdge is on (null
// until the program installs them: nothing collected). The triangle is given
// as three batch vertices and their indices in the batch.
struct TerrainWaterHooks {
    void (*addVertex)(const Point3F& point) = nullptr;
    void (*addTriangle)(const BatchVertex* const corners[3], const i32 indices[3]) = nullptr;
};
extern TerrainWaterHooks gTerrainWaterHooks;

class GridRenderer {
public:
    static constexpr i32 kLevels = 8;
    static constexpr i32 kMaxDynamicLights = 8;  // per leaf

    struct LevelEntry {
        f32 threshold = 0;  // camera distance beyond which a square of this level is not split
        f32 morphStart = 0, morphEnd = 0, morphScale = 1;
        i32 level = 0;
        i32 cameraSquareX = 0, cameraSquareY = 0;  // relative to the current block
        i32 blockStep = 0, blockRow = 0, blockDiag = 0, blockStepRow2 = 0, blockStep2Row = 0;
        i32 windowStep = 0, windowRow = 0, windowDiag = 0, windowStepRow2 = 0, windowStep2Row = 0;
    };

    struct VertexRecord {
        u32 batchIndex;
        u32* slot;  // the vertex grid cell that refers to this record
        f32 distance;
        f32 x, y, z;  // terrain space, z morphed
    };

    struct BlockContext {
        GridBlock* block = nullptr;
        VX::MaterialList* materials = nullptr;
        i32 squareX = 0, squareY = 0;  // the block's origin in level-0 squares
        f32 worldX = 0, worldY = 0;    // and in terrain units
        i32 windowX = 0, windowY = 0;  // the origin's offset in the window (level-0 cells)
    };

    // Leaf flags.
    static constexpr u16 kDetailMask = 0x0F;
    static constexpr u16 kInLightMap = 0x10;
    static constexpr u16 kDynamicLit = 0x20;
    static constexpr u16 kHasPatches = 0x40;

    struct LeafRecord {
        GridBlock* block;
        u16* squareWord;
        i32 x, y;  // in level-L squares within the block
        f32 distance;
        const LevelEntry* levelEntry;
        f32* heights;
        u32* cells;
        i32 diagonal;  // (x xor y) and 1
        f32 cornerZ[4];  // corners (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y)
        u16 flags;
        f32 blockX, blockY;
        i32 squareX, squareY;  // the block's origin in level-0 squares
    };

    GridRenderer();
    ~GridRenderer();
    GridRenderer(const GridRenderer&) = delete;
    GridRenderer& operator=(const GridRenderer&) = delete;

    void SetVisibleRange(f32 v) { visibleRange = v; }
    void SetFogStart(f32 v) { fogStart = v; }
    void SetFogEnd(f32 v) { fogEnd = v; }
    void SetDetailPixels(f32 v) {
        detailPixels = v;
        fixedLevels = 0;
    }
    void SetSecondaryDetail(f32 v) { secondaryDetail = v; }
    void SetTextureBias(i32 v) { textureBias = v; }
    void SetHeightRange(f32 lowest, f32 highest) {
        minHeight = lowest;
        maxHeight = highest;
    }
    void SetSquareShift(i32 shift) { squareShift = shift; }

    // Prepares a frame for the context's surface, camera and batch: render
    // state, the camera in terrain space (the top of the camera stack holds
    // the terrain transform), the level table, the footprint and the window.
    void Setup(RenderContext* context);
    // Draws the visible blocks of the grid.
    void Draw(GridFile* grid);

    // The leaf drawn this frame under a point (terrain units) and its corner
    // square's origin; null off this frame's window or before a frame.
    const LeafRecord* FindLeaf(GridPointF point, GridPointF* origin) const;
    // The height of the surface as drawn this frame; false where FindLeaf finds nothing.
    bool GetHeight(GridPointF point, f32* out) const;

    // The fill routine the surface calls for a dropped coarse texture: key0
    // the block key, key1 the packed texture id.
    static void TextureCallback(GFXBitmap* target, u32 key0, u32 key1);
    // The key the surface caches a block's textures under.
    static u32 BlockKey(const GridBlock* block) { return 0x7E000000u | (block->id & 0xFFFFFF); }

    // Fields read by tests and the terrain object.
    f32 visibleRange = 1.0f;
    f32 fogStart = 0.5f;
    f32 fogEnd = 0.9f;
    f32 detailPixels = 50.0f;
    f32 secondaryDetail = 500.0f;
    i32 textureBias = 0;
    u8 fixedLevels = 0;
    u8 dynamicLightsEnabled = 1;
    f32 minHeight = 0, maxHeight = 0;
    i32 squareShift = 0;

    LevelEntry levels[kLevels];
    i32 maxLevel = 0;
    i32 gridTopLevel = -1;  // the grid's levels - 1, known after the first Draw
    Point3F camera{0, 0, 0};  // terrain space
    struct {
        i32 originX = 0, originY = 0, width = 0, height = 0;
        f32 worldLeft = 0, worldTop = 0, worldRight = 0, worldBottom = 0;
    } window;
    Vector<u32> vertexGrid{5};
    Vector<i32> leafGrid{5};
    Vector<VertexRecord> vertices{5};
    Vector<LeafRecord> leaves{5};
    GridScanConverter footprint;

    // Statistics of the last Draw.
    i32 trianglesSent = 0;

private:
    struct DynamicLight {
        const Light* light;
        Point3F position;  // terrain space
        f32 radius;
    };

    void SelectBlock(GridBlock* block, GridPoint position);
    void SelectSquare(i32 x, i32 y, i32 level);
    bool InFootprint(i32 x, i32 y, i32 level) const;
    u32* CellOf(i32 i, i32 j, i32 level);
    u32 MakeVertex(i32 i, i32 j, i32 level, bool morph);
    void DrawLeaf(LeafRecord& leaf, i32 pass, bool openGL);
    LightMapRecord* BuildLightTexture(LeafRecord& leaf, i32 limit);
    void AddDynamicLights(const LeafRecord& leaf, LightMapRecord* texture, i32 side);
    void PrepareDynamicLights(LeafRecord& leaf);
    void EmitLeaf(LeafRecord& leaf, const i32 ring[9], u32 mask);

    RenderContext* context = nullptr;
    GFXSurface* surface = nullptr;
    VX::Camera* cam = nullptr;
    VertexBatch* batch = nullptr;
    bool orthographic = false;
    GridFile* grid = nullptr;
    BlockContext blockContext;
    i32 gridLevels = 0;
    i32 blockOffsets[kLevels][5] = {};
    Vector<DynamicLight> frameLights{5};   // point lights of this frame in terrain space
    Vector<i32> blockLights{5};            // indexes into frameLights meeting the current block
    DynamicLight leafLights[kMaxDynamicLights];
    i32 leafLightCount = 0;
    VX::PlaneF waterEdgePlane{};
};
