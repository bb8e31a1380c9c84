// The terrain grid renderer: level table, window and vertex grid, block
// selection and the quadtree walk, leaf fans, textures and dynamic lights.

#include "engine3d/gridrenderer.h"

#include <algorithm>
#include <cmath>

#include "base/hooktable.h"
#include "engine3d/camera.h"
#include "engine3d/classify.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "engine3d/terraintex.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/rendercontext.h"
#include "gfx/surface.h"

// State shared with the water code. Setup stores the camera position here, Draw reads the water
// level and sets waterEdgeTarget while it runs, and DrawLeaf reads the culling switch and the
// texture set.
TerrainWaterState gTerrainWater;
// An entry may be null; MakeVertex and EmitLeaf test theirs before each call.
TerrainWaterHooks gTerrainWaterHooks;
KV_HOOK_TABLE(TerrainWaterHooks, gTerrainWaterHooks, addVertex, addTriangle);

namespace {

// The nine texture points of a square in ring order and the centre, and seven
// turned and mirrored copies.
struct TexturePointTables {
    // DrawLeaf picks the row by the orientation bits of a level-0 square and takes row 0 for
    // coarser ones. The second index is the ring point as numbered in DrawLeaf, with 8 for the
    // centre.
    TextureCoord table[8][9];
    TexturePointTables() {
        // The second coordinate runs against terrain y: ring point 0, at the lower x and lower y
        // corner, gets (0, 1), and point 2, at the upper y, gets (0, 0).
        static constexpr f32 kBase[9][2] = {{0, 1},   {0, 0.5f}, {0, 0},     {0.5f, 0},   {1, 0},
                                            {1, 0.5f}, {1, 1},  {0.5f, 1}, {0.5f, 0.5f}};
        for (i32 p = 0; p < 9; ++p) table[0][p] = TextureCoord{kBase[p][0], kBase[p][1]};
        for (i32 k = 1; k < 8; ++k) {
            TextureCoord* t = table[k];
            for (i32 p = 0; p < 9; ++p) t[p] = table[k - 1][p];
            if (k & 2) {
                std::swap(t[0], t[6]);
                std::swap(t[1], t[5]);
                std::swap(t[2], t[4]);
            }
            if (k & 4) {
                std::swap(t[0], t[2]);
                std::swap(t[3], t[7]);
                std::swap(t[4], t[6]);
            }
            if (k & 1) {
                // A quarter turn of the ring: every point moves two places.
                TextureCoord turned[8];
                for (i32 p = 0; p < 8; ++p) turned[(p + 2) & 7] = t[p];
                for (i32 p = 0; p < 8; ++p) t[p] = turned[p];
            }
        }
    }
};
const TexturePointTables kTexturePoints;

// Per half of a square (diagonal x 2 + half): the first ring point and the
// rotation that brings its five ring points to bits 0-4.
constexpr i32 kHalfRotation[4][2] = {{0, 0}, {4, 4}, {6, 2}, {2, 6}};

// The fan of one half by the pattern of its present ring points (bits 0-4):
// up to three triangles of ring points relative to the half's first.
struct FanPattern {
    i32 count;
    i8 points[3][3];
};
// Bits 0 and 4 are the ends of the diagonal, bit 2 is the right-angle corner, bits 1 and 3 are the
// midpoints of the two sides. DrawLeaf demands all four corners, so its leaves reach only patterns
// 21, 23, 29 and 31, which cut the half into one, two, two and three triangles.
constexpr FanPattern MakeFans(i32 index) {
    switch (index) {
        case 13: return {1, {{0, 2, 3}}};
        case 14: return {1, {{1, 2, 3}}};
        case 15: return {1, {{0, 1, 3}}};
        case 19: return {1, {{0, 1, 4}}};
        case 21: return {1, {{0, 2, 4}}};
        case 22: return {1, {{1, 2, 4}}};
        case 23: return {2, {{0, 1, 4}, {1, 2, 4}}};
        case 25: return {1, {{0, 3, 4}}};
        case 27: return {2, {{0, 1, 4}, {1, 3, 4}}};
        case 29: return {2, {{0, 2, 3}, {0, 3, 4}}};
        case 30: return {2, {{1, 3, 4}, {1, 2, 3}}};
        case 31: return {3, {{0, 3, 4}, {0, 1, 3}, {1, 2, 3}}};
        default: return {0, {}};
    }
}
struct FanTable {
    FanPattern fans[32];
    constexpr FanTable() : fans() {
        for (i32 i = 0; i < 32; ++i) fans[i] = MakeFans(i);
    }
};
constexpr FanTable kFans;

// The grid the texture callback reads (the last one drawn).
GridFile* gCallbackGrid = nullptr;

// Position of the highest set bit counted from 1; 0 for 0.
i32 BitLength(u32 v) {
    // For example 5, binary 101, gives 3.
    i32 n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// NaN (from a height read from a file) gives 0.
f32 Clamp01(f32 v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The top of the camera stack takes terrain points to camera space, so the translation of its
// inverse is the camera's place in the terrain. A placement that cannot be inverted gives the
// origin.
Point3F CameraInTerrain(const VX::Camera* cam) {
    TMat3F inverse{};
    if (!VX::InvertPlacement(cam->cameraStack.Top(), &inverse)) return Point3F{0, 0, 0};
    return inverse.p;
}

Point3F Transform(const TMat3F& m, const Point3F& v) {
    // Points are row vectors: m[0] to m[2] is where the x axis goes, and p is added last.
    return Point3F{v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6] + m.p.x,
                   v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7] + m.p.y,
                   v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8] + m.p.z};
}

// The texture shift (log2 of the texture width) of a square's material; -1
// when the square has no textured material.
i32 TextureShiftOf(VX::MaterialList* list, u16 word, VX::Material** out) {
    *out = nullptr;
    if (list == nullptr) return -1;
    const i32 index = word >> SquareWord::kMaterialShift;
    if (index == SquareWord::kNoMaterial) return -1;
    VX::Material* m = list->At(index);
    // *out stays null on each failing path, so a caller that gets -1 must expect a null material.
    if (m == nullptr || m->bitmap == nullptr || m->bitmap->object == nullptr) return -1;
    *out = m;
    return static_cast<i32>(m->type >> VX::Material::kWidthShift);
}

}  // namespace

GridRenderer::GridRenderer() = default;
GridRenderer::~GridRenderer() {
    // TextureCallback is static and reaches the grid through this pointer, so it must not outlive
    // the renderer's use of it. A different grid, set by another renderer's later Draw, is left in
    // place.
    if (gCallbackGrid == grid) gCallbackGrid = nullptr;
}

// Runs before Draw in each frame: it takes the surface, camera and batch from the context, fills
// the level table, scans the footprint, and empties the vertex and leaf grids. If one of the three
// is missing the window stays empty, and Draw then selects nothing.
void GridRenderer::Setup(RenderContext* ctx) {
    context = ctx;
    surface = ctx != nullptr ? ctx->surface : nullptr;
    cam = ctx != nullptr ? ctx->camera : nullptr;
    batch = ctx != nullptr ? ctx->batch : nullptr;
    window = {};
    maxLevel = 0;
    if (surface == nullptr || cam == nullptr || batch == nullptr) return;
    orthographic = cam->type == VX::Camera::kOrthographic;

    GFXRasterTable* rt = surface->rasterTable;
    rt->SetTextureMode(surface, 2);
    rt->SetPerspectiveCorrection(surface, orthographic ? 0 : 1);
    rt->SetHazeMode(surface, 8);
    rt->SetShadeMode(surface, 1);
    rt->SetAlphaMode(surface, 0);
    rt->SetTransparency(surface, 0);
    batch->NewFrame();
    if (orthographic) {
        batch->flags &= ~VertexBatch::kFogValues;
    } else {
        batch->flags |= VertexBatch::kFogValues;
    }
    batch->flags &= ~VertexBatch::kVertexColours;
    batch->flags |= VertexBatch::kTextured;
    batch->clipMask = 127;
    batch->SetFarDistance(orthographic ? 1000000.0f : visibleRange);
    batch->edgeClipOption = 0;

    camera = CameraInTerrain(cam);
    gTerrainWater.cameraX = camera.x;
    gTerrainWater.cameraY = camera.y;

    // With fixedLevels the thresholds and morph ranges already in the table are kept.
    if (!fixedLevels) {
        // A camera scale of 0 counts as 1, which avoids a division by zero.
        const f32 pixels = detailPixels / (cam->scale != 0.0f ? cam->scale : 1.0f);
        // Runs from the coarsest level down, because the morph range of level l is worked out from
        // the threshold of l + 1, which must already be this frame's.
        for (i32 l = kLevels - 1; l >= 0; --l) {
            LevelEntry& e = levels[l];
            const f32 size = std::ldexp(1.0f, squareShift + l);
            e.level = l;
            e.threshold = cam->ProjectSizeAlt(pixels, size);
            if (l < 6) {
                // Vertices of level l appear when a square of level l + 1 splits, so their morph
                // has to end before that threshold or the terrain would jump. Threshold 100, size
                // 8 and next threshold 208 give morphEnd 200 and morphStart (208 - 8 + 100) / 2 =
                // 150.
                e.morphEnd = levels[l + 1].threshold - size;
                e.morphStart = (levels[l + 1].threshold - size + e.threshold) * 0.5f;
            } else {
                // From level 6 up the range comes from the level's own size and threshold: size
                // 512 and threshold 100 give a morph from 1124 to 2248.
                e.morphStart = 2.0f * size + e.threshold;
                e.morphEnd = 2.0f * e.morphStart;
            }
            const f32 span = e.morphEnd - e.morphStart;
            // An empty or reversed range gets scale 1, so that the morph is complete one unit past
            // morphStart and nothing is divided by 0.
            e.morphScale = span > 0.0f ? 1.0f / span : 1.0f;
        }
    }
    maxLevel = 0;
    // Climbs while a level finishes its morph inside the visible range; the first that does not
    // becomes the coarsest level used. A morphEnd of 0 also stops the climb.
    while (maxLevel < kLevels - 1 && levels[maxLevel].morphEnd != 0.0f && levels[maxLevel].morphEnd < visibleRange) {
        ++maxLevel;
    }

    footprint.Setup(squareShift, maxLevel, visibleRange, minHeight, maxHeight);
    footprint.Scan(*cam);

    // The window: the footprint's extent at maxLevel, in level-0 squares.
    const auto& top = footprint.levels[maxLevel];
    // Nothing in view: the window keeps width 0, which stops Draw and FindLeaf. The vertex records
    // stay too, so the next Setup that gets past this point can still clear their cells.
    if (top.spans.Count() == 0) return;
    i32 minX = top.spans[0].x0, maxX = top.spans[0].x1;
    for (i32 r = 1; r < top.spans.Count(); ++r) {
        minX = std::min(minX, top.spans[r].x0);
        maxX = std::max(maxX, top.spans[r].x1);
    }
    // Spans and rows are stored relative to the camera's square, so the camera square is added to
    // get terrain squares.
    const i32 minY = top.firstRow + top.cameraSquareY;
    const i32 maxY = top.firstRow + top.spans.Count() - 1 + top.cameraSquareY;
    minX += top.cameraSquareX;
    maxX += top.cameraSquareX;
    window.originX = minX * (1 << maxLevel);
    window.originY = minY * (1 << maxLevel);
    // One more than the last square for its far vertices, and one more because the width is
    // exclusive. With maxLevel 2, minX = -3 and maxX = 1, originX is -12 and the width 3 * 4 + 12
    // = 24; the farthest vertex, square 8, falls in cell 20.
    window.width = (maxX + 2) * (1 << maxLevel) - window.originX;
    window.height = (maxY + 2) * (1 << maxLevel) - window.originY;
    const f32 sq = std::ldexp(1.0f, squareShift);
    window.worldLeft = static_cast<f32>(window.originX) * sq;
    window.worldTop = static_cast<f32>(window.originY) * sq;
    window.worldRight = static_cast<f32>(window.originX + window.width) * sq;
    window.worldBottom = static_cast<f32>(window.originY + window.height) * sq;

    const i32 cells = window.width * window.height;
    // Growing past the capacity can move the storage, which would leave the slot pointers in the
    // old vertex records dangling. That case therefore clears the whole grid and does not follow
    // them.
    const bool grew = cells > vertexGrid.Capacity();
    if (grew) {
        vertexGrid.SetSize(cells);
        std::fill(vertexGrid.begin(), vertexGrid.end(), 0u);
    } else {
        // Only the cells last frame's vertices used can hold anything.
        for (i32 v = 1; v < vertices.Count(); ++v) *vertices[v].slot = 0;
        const i32 before = vertexGrid.Count();
        vertexGrid.SetSize(cells);
        // Cells past the previous count are cleared separately, as the loop over the vertices does
        // not account for them.
        if (cells > before) std::fill(vertexGrid.begin() + before, vertexGrid.end(), 0u);
    }
    leafGrid.SetSize(cells);
    std::fill(leafGrid.begin(), leafGrid.end(), -1);
    vertices.SetSize(1);
    // Index 0 is taken by a dummy record, so that a 0 in the vertex grid can mean that no vertex
    // is there. Its slot is null, which is why the clearing loop above starts at 1.
    vertices[0] = VertexRecord{0, nullptr, 0, 0, 0, 0};
    leaves.SetSize(0);
    for (i32 l = 0; l <= maxLevel; ++l) {
        LevelEntry& e = levels[l];
        e.windowStep = 1 << l;
        // Offsets in the window's cells for one step at each level; a row is the window's width
        // times the step. They depend on this frame's width and are set up to maxLevel only.
        e.windowRow = window.width << l;
        e.windowDiag = e.windowStep + e.windowRow;
        e.windowStepRow2 = e.windowStep + 2 * e.windowRow;
        e.windowStep2Row = e.windowRow + 2 * e.windowStep;
    }
}

// Needs a Setup for the same frame. It selects the leaves of all blocks first and draws
// afterwards, because a leaf's fan depends on the edge vertices that its neighbours make,
// including those in other blocks.
void GridRenderer::Draw(GridFile* gridFile) {
    trianglesSent = 0;
    grid = gridFile;
    if (grid == nullptr || surface == nullptr || batch == nullptr) return;
    gCallbackGrid = grid;

    static Vector<u32> released{5};
    released.SetSize(0);
    // Eviction comes before selection, since leaf records hold block pointers until drawing ends.
    // The ids gathered here are then reported to the grid one by one.
    grid->blockCache.Evict(&released);
    for (i32 i = 0; i < released.Count(); ++i) grid->NotifyBlockReleased(released[i]);
    released.SetSize(0);

    gridLevels = static_cast<i32>(grid->levelCount);
    if (gridLevels < 1 || gridLevels > GridBlock::kLevelBitmaps - 1 || window.width <= 0 || window.height <= 0) {
        return;
    }
    gridTopLevel = gridLevels - 1;
    // A grid of small blocks has fewer levels than the table: the coarsest
    // square drawn is a whole block.
    if (maxLevel > gridTopLevel) maxLevel = gridTopLevel;
    // One more sample than squares: nine levels give 256 squares and 257 samples per side.
    const i32 blockSamples = (1 << (gridLevels - 1)) + 1;
    for (i32 l = 0; l <= maxLevel; ++l) {
        LevelEntry& e = levels[l];
        e.blockStep = 1 << l;
        e.blockRow = blockSamples << l;
        e.blockDiag = e.blockStep + e.blockRow;
        e.blockStepRow2 = e.blockStep + 2 * e.blockRow;
        e.blockStep2Row = e.blockRow + 2 * e.blockStep;
    }

    // Blocks under the footprint's box at maxLevel.
    const auto& top = footprint.levels[maxLevel];
    // Starting from 0, and the clamps of minY and maxY to 0 below, keep the camera's own square
    // inside the box.
    i32 minX = 0, maxX = 0, minY = top.firstRow, maxY = top.firstRow + top.spans.Count() - 1;
    for (i32 r = 0; r < top.spans.Count(); ++r) {
        minX = std::min(minX, top.spans[r].x0);
        maxX = std::max(maxX, top.spans[r].x1);
    }
    minY = std::min(minY, 0);
    maxY = std::max(maxY, 0);
    // The shift from squares of maxLevel to blocks. With nine levels and maxLevel 6 it is 2, so
    // square 13 lies in block 3 and square -1 in block -1, counted from the grid's origin block.
    // The upper bounds bx1 and by1 are exclusive.
    const i32 toBlocks = gridLevels - maxLevel - 1;
    const i32 bx0 = std::max(0, ((minX + top.cameraSquareX) >> toBlocks) + grid->originX);
    const i32 by0 = std::max(0, ((minY + top.cameraSquareY) >> toBlocks) + grid->originY);
    const i32 bx1 = std::min(grid->blocksX, ((maxX + top.cameraSquareX) >> toBlocks) + grid->originX + 1);
    const i32 by1 = std::min(grid->blocksY, ((maxY + top.cameraSquareY) >> toBlocks) + grid->originY + 1);

    if (gTerrainWater.collectWaterEdge) {
        const f32 z = gTerrainWater.waterLevel - 2.0f;
        const Point3F a{camera.x, camera.y + 20.0f, z}, b{camera.x + 20.0f, camera.y, z}, c{camera.x, camera.y, z};
        // Three points at one height give a level plane 2 units below the water. The target points
        // to a member and is set back to null when Draw ends, so the triangle hook is called only
        // during drawing.
        waterEdgePlane = VX::PlaneFromPoints(a, b, c);
        gTerrainWater.waterEdgeTarget = &waterEdgePlane;
    }

    // This frame's moving point lights, in terrain space.
    frameLights.SetSize(0);
    if (dynamicLightsEnabled && context->lights != nullptr && gridLevels - 1 < 9) {
        TMat3F worldToTerrain{};
        // Without an inverse of the world placement no light can be brought into terrain space,
        // and the loop does not run.
        const bool placed = VX::InvertPlacement(cam->worldStack.Top(), &worldToTerrain);
        for (i32 i = 0; placed && i < context->lights->Count(); ++i) {
            const Light* light = context->lights->At(i);
            if (light == nullptr || light->type != Light::kPoint || light->isStatic || light->range <= 0.0f) continue;
            const i32 n = frameLights.Count();
            // If the list cannot grow, the lights gathered so far are kept and the rest are left
            // out of this frame.
            if (!frameLights.SetSize(n + 1)) break;
            frameLights[n] = DynamicLight{light, Transform(worldToTerrain, light->position), light->range};
        }
    }

    for (i32 by = by0; by < by1; ++by) {
        for (i32 bx = bx0; bx < bx1; ++bx) {
            const GridPoint position{bx, by};
            GridBlock* block = grid->GetBlock(position);
            if (block == nullptr) continue;
            if (!block->HasHeightData() && (!grid->NotifyBlockMissing(position) || !block->HasHeightData())) continue;
            // The steps in the level table were computed for gridLevels, so a block with another
            // number of levels would be read with the wrong row length.
            if (block->levelCount != gridLevels) continue;
            SelectBlock(block, position);
        }
    }

    const bool openGL = surface->kind == GFXSurface::kKindOpenGL;
    if (openGL) {
        // Pass 0 puts the textures and light maps of all leaves in place without drawing; pass 1
        // draws the leaves whose texture it finds, and the untextured ones. Other surfaces do both
        // for each leaf in one go.
        for (i32 pass = 0; pass < 2; ++pass) {
            for (i32 i = 0; i < leaves.Count(); ++i) DrawLeaf(leaves[i], pass, true);
        }
        static_cast<OpenGL::Surface*>(surface)->FlushTranslucentPolys();
    } else {
        for (i32 i = 0; i < leaves.Count(); ++i) DrawLeaf(leaves[i], 1, false);
    }
    gTerrainWater.waterEdgeTarget = nullptr;
    surface->rasterTable->SetHazeMode(surface, 8);
}

// Points blockContext at one block, then walks the squares of maxLevel that lie both in the block
// and in the footprint. MakeVertex, CellOf, InFootprint and SelectSquare all read blockContext, so
// blocks are handled one at a time.
void GridRenderer::SelectBlock(GridBlock* block, GridPoint position) {
    BlockContext& b = blockContext;
    b.block = block;
    b.materials = grid->materialList;
    block->materialList = grid->materialList;
    // The block's first level-0 square, counted from the grid's origin block; negative for blocks
    // before it.
    b.squareX = (position.x - grid->originX) << (gridLevels - 1);
    b.squareY = (position.y - grid->originY) << (gridLevels - 1);
    const f32 sq = std::ldexp(1.0f, squareShift);
    b.worldX = static_cast<f32>(b.squareX) * sq;
    b.worldY = static_cast<f32>(b.squareY) * sq;
    b.windowX = b.squareX - window.originX;
    b.windowY = b.squareY - window.originY;

    for (i32 l = 0; l <= maxLevel; ++l) {
        levels[l].cameraSquareX = footprint.levels[l].cameraSquareX - (b.squareX >> l);
        levels[l].cameraSquareY = footprint.levels[l].cameraSquareY - (b.squareY >> l);
    }

    // Lights meeting this block.
    blockLights.SetSize(0);
    const f32 side = static_cast<f32>(1 << (gridLevels - 1)) * sq;
    for (i32 i = 0; i < frameLights.Count(); ++i) {
        const DynamicLight& d = frameLights[i];
        // Tests the light's bounding square against the block in x and y only; heights come into
        // it in PrepareDynamicLights.
        if (d.position.x + d.radius < b.worldX || d.position.x - d.radius > b.worldX + side ||
            d.position.y + d.radius < b.worldY || d.position.y - d.radius > b.worldY + side) {
            continue;
        }
        const i32 n = blockLights.Count();
        if (blockLights.SetSize(n + 1)) blockLights[n] = i;
    }

    const i32 l = maxLevel;
    // Squares of the top level along one side of the block: nine levels with maxLevel 6 give 4.
    const i32 sideSquares = 1 << (gridLevels - 1 - l);
    const auto& fp = footprint.levels[l];
    for (i32 r = 0; r < fp.spans.Count(); ++r) {
        // From a footprint row to a row in the block: adding the camera's square gives the terrain
        // row, and subtracting the block's first square at this level makes it local. InFootprint
        // does the reverse.
        const i32 y = fp.firstRow + r + fp.cameraSquareY - (b.squareY >> l);
        if (y < 0 || y >= sideSquares) continue;
        const i32 x0 = std::max(0, fp.spans[r].x0 + fp.cameraSquareX - (b.squareX >> l));
        const i32 x1 = std::min(sideSquares - 1, fp.spans[r].x1 + fp.cameraSquareX - (b.squareX >> l));
        for (i32 x = x0; x <= x1; ++x) {
            // SelectSquare takes its corners from the vertex grid, so all four have to exist
            // first. They are not morphed, as no coarser level is drawn for them to blend into. A
            // corner that cannot be made drops the square.
            if (MakeVertex(x, y, l, false) == 0 || MakeVertex(x + 1, y, l, false) == 0 ||
                MakeVertex(x, y + 1, l, false) == 0 || MakeVertex(x + 1, y + 1, l, false) == 0) {
                continue;
            }
            SelectSquare(x, y, l);
        }
    }
}

// Asked again at each level of the walk, because the finer footprints let parts of a coarse square
// be dropped that its own test let through.
bool GridRenderer::InFootprint(i32 x, i32 y, i32 level) const {
    const auto& fp = footprint.levels[level];
    const i32 row = y + (blockContext.squareY >> level) - fp.cameraSquareY - fp.firstRow;
    if (row < 0 || row >= fp.spans.Count()) return false;
    const i32 rx = x + (blockContext.squareX >> level) - fp.cameraSquareX;
    return rx >= fp.spans[row].x0 && rx <= fp.spans[row].x1;
}

// Vertices of all levels share one grid addressed in level-0 squares, so the same point reached
// from two levels or two blocks meets in one cell. At level 2 with windowX 5, column 3 is cell 3 *
// 4 + 5 = 17. Null outside the window.
u32* GridRenderer::CellOf(i32 i, i32 j, i32 level) {
    const i32 cx = (i << level) + blockContext.windowX;
    const i32 cy = (j << level) + blockContext.windowY;
    if (cx < 0 || cy < 0 || cx >= window.width || cy >= window.height) return nullptr;
    return &vertexGrid[cy * window.width + cx];
}

// Returns the vertex's index, or 0 if it lies outside the window or storage ran out. A filled cell
// is returned as it is, so the first caller fixes height and morph for every square around the
// point; this keeps shared edges closed.
u32 GridRenderer::MakeVertex(i32 i, i32 j, i32 level, bool morph) {
    u32* cell = CellOf(i, j, level);
    if (cell == nullptr) return 0;
    if (*cell != 0) return *cell;

    GridBlock* block = blockContext.block;
    const f32* h = block->GetHeightAddress(level, GridPoint{i, j});
    const f32 step = std::ldexp(1.0f, squareShift + level);
    Point3F p{static_cast<f32>(i) * step + blockContext.worldX, static_cast<f32>(j) * step + blockContext.worldY, *h};
    // The distance uses the height before morphing and is stored with the vertex; SelectSquare
    // averages it and the haze is taken from it.
    Point3F d{p.x - camera.x, p.y - camera.y, p.z - camera.z};
    const f32 distance = VectorLengthFast(&d);

    const LevelEntry& e = levels[level];
    // Only vertices made by a split are morphed, and not those whose sample bit is set. Each of
    // them has an odd i or j, so both neighbours read below lie inside the block.
    if (morph && !block->TestSampleBit(h) && distance > e.morphStart) {
        const i32 s = 1 << level;
        const i32 row = (block->blockSize + 1) << level;
        i32 offset;
        if ((i & 1) && !(j & 1)) {
            offset = s;
        } else if (!(i & 1) && (j & 1)) {
            offset = row;
        } else {
            // The centre of the parent square blends to the middle of the parent's own diagonal.
            // Bit 1 of i ^ j is the parent's parity: parity 1 takes the corners at (-1, +1) and
            // (+1, -1), parity 0 the other two.
            offset = ((i ^ j) & 2) ? row - s : row + s;
        }
        const f32 m = (h[-offset] + h[offset]) * 0.5f;
        // Height 10 between neighbours 4 and 8 has m = 6. With morphStart 150 and scale 1/50,
        // distance 175 gives t = 0.5 and z = 8. From t = 1 on the vertex lies exactly on the
        // coarser edge, so removing it changes nothing.
        const f32 t = (distance - e.morphStart) * e.morphScale;
        p.z = t >= 1.0f ? m : p.z + (m - p.z) * t;
    }

    const i32 index = vertices.Count();
    if (!vertices.SetSize(index + 1)) return 0;
    const i32 batchIndex = batch->Count();
    batch->AddPoints(1, &p);
    // The batch may refuse the point. The record is then taken back and the cell left at 0, so no
    // square can use a vertex the batch does not have.
    if (batch->Count() != batchIndex + 1) {
        vertices.SetSize(index);
        return 0;
    }
    vertices[index] = VertexRecord{static_cast<u32>(batchIndex), cell, distance, p.x, p.y, p.z};
    *cell = static_cast<u32>(index);
    if (gTerrainWaterHooks.addVertex != nullptr && gTerrainWater.collectWaterEdge) gTerrainWaterHooks.addVertex(p);

    BatchVertex& v = batch->Vertex(batchIndex);
    v.distance = distance;
    // The far code is added only to a vertex with no plane code set yet.
    if (!orthographic && distance > visibleRange && (v.code & ClipCode::kPlanes) == 0) v.code |= ClipCode::kFarDistance;
    const f32 span = fogEnd - fogStart;
    // Haze rises linearly from fogStart to fogEnd: 300 in a range from 200 to 600 gives 0.25. If
    // both are equal it switches from 0 to 1 at that distance.
    v.shade.haze = Clamp01(span != 0.0f ? (distance - fogStart) / span : (distance >= fogEnd ? 1.0f : 0.0f));
    return static_cast<u32>(index);
}

// Either splits the square into four and recurses, or records it as a leaf. The four corners must
// already be in the vertex grid, and a square lacking one is dropped together with everything
// below it.
void GridRenderer::SelectSquare(i32 x, i32 y, i32 level) {
    if (!InFootprint(x, y, level)) return;
    GridBlock* block = blockContext.block;
    u16* word = block->GetSquareAddress(level, GridPoint{x, y});
    // A square whose level field is above the level being visited is left out, and its children
    // with it.
    if (static_cast<i32>((*word & SquareWord::kLevelMask) >> SquareWord::kLevelShift) > level) return;

    // Lower corner first, then upper y, then the far corner, then upper x: the order of cornerZ
    // and of ring points 0, 2, 4 and 6.
    u32* cells[4] = {CellOf(x, y, level), CellOf(x, y + 1, level), CellOf(x + 1, y + 1, level),
                     CellOf(x + 1, y, level)};
    u32 corners[4];
    for (i32 c = 0; c < 4; ++c) {
        if (cells[c] == nullptr || *cells[c] == 0) return;
        corners[c] = *cells[c];
    }
    u32* c00 = cells[0];
    const f32 distance = (vertices[corners[0]].distance + vertices[corners[1]].distance +
                          vertices[corners[2]].distance + vertices[corners[3]].distance) *
                         0.25f;

    // A set square bit forces a split at any distance. Level 0 has no children and always becomes
    // a leaf.
    if (level > 0 && (block->TestSquareBit(level, GridPoint{x, y}) || distance < levels[level].threshold)) {
        const i32 l = level - 1, i = 2 * x, j = 2 * y;
        // The four edge midpoints and the centre come before the recursion, because the children
        // need them as corners. Square (3, 1) at level 2 becomes the four squares from (6, 2) at
        // level 1. If a vertex fails, the children that need it drop out by the corner test.
        MakeVertex(i + 1, j, l, true);
        MakeVertex(i, j + 1, l, true);
        MakeVertex(i + 1, j + 1, l, true);
        MakeVertex(i + 2, j + 1, l, true);
        MakeVertex(i + 1, j + 2, l, true);
        SelectSquare(i, j, l);
        SelectSquare(i + 1, j, l);
        SelectSquare(i + 1, j + 1, l);
        SelectSquare(i, j + 1, l);
        return;
    }

    const i32 index = leaves.Count();
    // A leaf that finds no room is left out of the frame.
    if (!leaves.SetSize(index + 1)) return;
    LeafRecord& leaf = leaves[index];
    leaf = LeafRecord{};
    leaf.block = block;
    leaf.squareWord = word;
    leaf.x = x;
    leaf.y = y;
    leaf.distance = distance;
    leaf.levelEntry = &levels[level];
    leaf.heights = block->GetHeightAddress(level, GridPoint{x, y});
    leaf.cells = c00;
    // The same rule as GridSquare::parity: 0 runs from the lower corner to the far one, 1 joins
    // the other two.
    leaf.diagonal = (x ^ y) & 1;
    leaf.flags = 0;
    // Copied from blockContext, which the next SelectBlock overwrites long before the leaf is
    // drawn.
    leaf.blockX = blockContext.worldX;
    leaf.blockY = blockContext.worldY;
    leaf.squareX = blockContext.squareX;
    leaf.squareY = blockContext.squareY;
    // A first test in x and y only, done while the block's short list is at hand. The flag spares
    // most of the light work for leaves that no light can reach.
    if (level <= 6 && blockLights.Count() > 0) {
        const f32 size = std::ldexp(1.0f, squareShift + level);
        const f32 x0 = leaf.blockX + static_cast<f32>(x) * size, y0 = leaf.blockY + static_cast<f32>(y) * size;
        for (i32 k = 0; k < blockLights.Count(); ++k) {
            const DynamicLight& d = frameLights[blockLights[k]];
            if (d.position.x + d.radius >= x0 && d.position.x - d.radius <= x0 + size && d.position.y + d.radius >= y0 &&
                d.position.y - d.radius <= y0 + size) {
                leaf.flags |= kInLightMap;
                break;
            }
        }
    }
    // The leaf is filed under its lower corner's cell only; FindLeaf climbs from a point to that
    // cell.
    leafGrid[static_cast<i32>(c00 - vertexGrid.Data())] = index;
}

// Fills leafLights, which every leaf shares, so BuildLightTexture has to follow before the next
// leaf is prepared. cornerZ must hold this frame's heights, since lights are also tested against
// the leaf's height range.
void GridRenderer::PrepareDynamicLights(LeafRecord& leaf) {
    leafLightCount = 0;
    leaf.flags &= ~kDynamicLit;
    if (!(leaf.flags & kInLightMap)) return;
    const i32 level = leaf.levelEntry->level;
    const f32 size = std::ldexp(1.0f, squareShift + level);
    const f32 x0 = leaf.blockX + static_cast<f32>(leaf.x) * size, y0 = leaf.blockY + static_cast<f32>(leaf.y) * size;
    f32 low = leaf.cornerZ[0], high = leaf.cornerZ[0];
    for (i32 c = 1; c < 4; ++c) {
        low = std::min(low, leaf.cornerZ[c]);
        high = std::max(high, leaf.cornerZ[c]);
    }
    // Goes through the frame's lights, because blockLights by now holds only those of the last
    // block selected. Lights beyond kMaxDynamicLights are ignored for this leaf.
    for (i32 i = 0; i < frameLights.Count() && leafLightCount < kMaxDynamicLights; ++i) {
        const DynamicLight& d = frameLights[i];
        if (d.position.x + d.radius < x0 || d.position.x - d.radius > x0 + size || d.position.y + d.radius < y0 ||
            d.position.y - d.radius > y0 + size || d.position.z + d.radius < low || d.position.z - d.radius > high) {
            continue;
        }
        leafLights[leafLightCount++] = d;
    }
    if (leafLightCount > 0) leaf.flags |= kDynamicLit;
}

// Chooses how finely light is sampled, fills the samples from the block's light map and adds the
// moving lights. The extra detail is left in leaf.flags for DrawLeaf to read back. Returns null if
// no light map can be allocated.
LightMapRecord* GridRenderer::BuildLightTexture(LeafRecord& leaf, i32 limit) {
    const i32 level = leaf.levelEntry->level;
    GridBlock* block = leaf.block;
    if (block->patches.FindNode(leaf.x, leaf.y, level)) leaf.flags |= kHasPatches;
    const bool lit = (leaf.flags & kDynamicLit) != 0, patched = (leaf.flags & kHasPatches) != 0;
    // A plain leaf has one sample interval per level-0 square; lights or patches halve it up to
    // four times, less as the level rises. A lit leaf without patches gets added = 4 at level 0
    // and 1 at level 3, which is 17 samples a side in both cases.
    i32 added = lit || patched ? 4 : 0;
    const i32 cap = lit && patched ? 2 : (patched ? 1 : 0);
    if (level > cap) added -= level - cap;
    if (added < 0) added = 0;
    // The light map may not be finer than the texture it covers, whose log2 size is the limit.
    if (added + level > limit) added = std::max(0, limit - level);
    leaf.flags = static_cast<u16>((leaf.flags & ~kDetailMask) | added);

    const i32 side = (1 << (added + level)) + 1;
    LightMapRecord* texture = surface->rasterTable->AllocLightMap(surface, side * side);
    if (texture == nullptr) return nullptr;
    texture->width = static_cast<u8>(side);
    texture->height = static_cast<u8>(side);
    texture->x = 0;
    texture->y = 0;
    u16* samples = texture->Samples();
    if (block->lightMap != nullptr) {
        const i32 orientation = level == 0 ? (*leaf.squareWord & SquareWord::kOrientationMask) : 0;
        block->GetLightPatch(samples, GridPoint{leaf.x, leaf.y}, level, added, orientation, patched);
    } else {
        // Without a light map each four-bit channel starts at 15, the full value.
        std::fill(samples, samples + side * side, static_cast<u16>(0xFFFF));
    }
    if (lit) AddDynamicLights(leaf, texture, side);
    return texture;
}

// Adds each light of the leaf to the samples, finding every sample's place on the terrain and its
// squared distance to the light.
void GridRenderer::AddDynamicLights(const LeafRecord& leaf, LightMapRecord* texture, i32 side) {
    const i32 level = leaf.levelEntry->level;
    const f32 size = std::ldexp(1.0f, squareShift + level);
    const f32 x0 = leaf.blockX + static_cast<f32>(leaf.x) * size, y0 = leaf.blockY + static_cast<f32>(leaf.y) * size;
    const i32 orientation = level == 0 ? (*leaf.squareWord & SquareWord::kOrientationMask) : 0;
    const f32 step = side > 1 ? size / static_cast<f32>(side - 1) : 0.0f;
    u16* samples = texture->Samples();
    for (i32 k = 0; k < leafLightCount; ++k) {
        const DynamicLight& d = leafLights[k];
        const Light* light = d.light;
        const auto channel = [](f32 c) { return static_cast<u32>(Clamp01(c) * 15.0f); };
        // The key packs four-bit brightness, red, green and blue from the top down. Red 1, green
        // 0.5 and blue 0 give brightness 0.555 * 15 = 8 and the key 0x8F70.
        const u32 lum = channel(0.22f * light->red + 0.67f * light->green + 0.11f * light->blue);
        const u16 key = static_cast<u16>((lum << 12) | (channel(light->red) << 8) | (channel(light->green) << 4) |
                                         channel(light->blue));
        const f32 r2 = d.radius * d.radius;
        const LightSpotSlot* spot = GetLightSpotTexture(key, r2);
        for (i32 v = 0; v < side; ++v) {
            for (i32 u = 0; u < side; ++u) {
                // The texel's place in the square: undo the texture's turn.
                f32 sx = static_cast<f32>(u) * step, sy = static_cast<f32>(v) * step;
                // With orientation 0 sample row 0 lies at the square's upper y edge, as texture
                // point (0, 0) does in row 0 of the table.
                if (!(orientation & 4)) sy = size - sy;
                if (orientation & 2) sx = size - sx;
                if (orientation & 1) std::swap(sx, sy);
                const f32 fx = size > 0 ? sx / size : 0, fy = size > 0 ? sy / size : 0;
                // The height is blended between the four corners, without regard to the diagonal.
                const f32 z = (leaf.cornerZ[0] * (1 - fx) + leaf.cornerZ[3] * fx) * (1 - fy) +
                              (leaf.cornerZ[1] * (1 - fx) + leaf.cornerZ[2] * fx) * fy;
                const f32 dx = x0 + sx - d.position.x, dy = y0 + sy - d.position.y, dz = z - d.position.z;
                const f32 d2 = dx * dx + dy * dy + dz * dz;
                if (!(d2 <= r2)) continue;
                // The spot table is indexed by squared distance, so no square root is needed; the
                // clamp keeps rounding at the rim inside its 64 entries.
                i32 entry = static_cast<i32>(d2 * spot->scale);
                entry = std::clamp(entry, 0, 63);
                const u16 add = spot->texture[entry];
                u16& sample = samples[v * side + u];
                u16 sum = 0;
                for (i32 nib = 0; nib < 16; nib += 4) {
                    // Each channel stops at 15. 9 + 10 would be 19 and carry into the next
                    // channel.
                    const u32 value = std::min<u32>(15, ((sample >> nib) & 15u) + ((add >> nib) & 15u));
                    sum = static_cast<u16>(sum | (value << nib));
                }
                sample = sum;
            }
        }
    }
}

// Collects the leaf's ring from the finished vertex grid, then prepares its texture, draws it, or
// both, depending on pass and surface. The work for one leaf relies on leafLights and cornerZ
// being set in this order.
void GridRenderer::DrawLeaf(LeafRecord& leaf, i32 pass, bool openGL) {
    const i32 level = leaf.levelEntry->level;
    const u16 word = *leaf.squareWord;
    GFXRasterTable* rt = surface->rasterTable;

    // The ring's vertices from the vertex grid, in level-0 cells.
    const i32 cx = leaf.squareX - window.originX + (leaf.x << level);
    const i32 cy = leaf.squareY - window.originY + (leaf.y << level);
    const i32 s = 1 << level, h = s >> 1;
    const i32 offsets[9][2] = {{0, 0}, {0, h}, {0, s}, {h, s}, {s, s}, {s, h}, {s, 0}, {h, 0}, {h, h}};
    i32 ring[9];
    u32 mask = 0;
    for (i32 p = 0; p < 9; ++p) {
        ring[p] = 0;
        // At level 0 half a side is 0 squares, so the midpoints would fall on the corners and be
        // counted twice.
        if (level == 0 && (p & 1 || p == 8)) continue;
        const i32 x = cx + offsets[p][0], y = cy + offsets[p][1];
        if (x < 0 || y < 0 || x >= window.width || y >= window.height) continue;
        const u32 v = vertexGrid[y * window.width + x];
        if (v == 0) continue;
        ring[p] = static_cast<i32>(v);
        // The centre goes to bit 9, outside the low byte that EmitLeaf matches against the fans.
        mask |= 1u << (p == 8 ? 9 : p);
    }
    // Bits 0, 2, 4 and 6 are the corners; the midpoints are optional and present only where a
    // finer neighbour made them.
    if ((mask & 0x55) != 0x55) return;
    // Heights after morphing. The lights, the underwater test and GetHeight all read them, so
    // GetHeight reflects the terrain as drawn.
    leaf.cornerZ[0] = vertices[ring[0]].z;
    leaf.cornerZ[1] = vertices[ring[2]].z;
    leaf.cornerZ[2] = vertices[ring[4]].z;
    leaf.cornerZ[3] = vertices[ring[6]].z;
    if (gTerrainWater.cullUnderwater) {
        const f32 limit = gTerrainWater.waterLevel - 2.0f;
        // The leaf is skipped only if all four corners are more than 2 units below the water
        // level.
        if (leaf.cornerZ[0] < limit && leaf.cornerZ[1] < limit && leaf.cornerZ[2] < limit && leaf.cornerZ[3] < limit) {
            return;
        }
    }
    // On OpenGL the light flags from pass 0 are kept for pass 1, which needs them to form the same
    // texture id.
    if (pass == 0 || !openGL) PrepareDynamicLights(leaf);

    VX::Material* material = nullptr;
    const i32 textureShift = TextureShiftOf(grid->materialList, word, &material);
    batch->texCoords = kTexturePoints.table[level == 0 ? (word & SquareWord::kOrientationMask) : 0];

    const f32 size = std::ldexp(1.0f, squareShift + level);
    if (textureShift < 0) {
        // No material, or one without a texture: drawn in a flat colour.
        if (pass == 0 && openGL) return;
        rt->SetTextureMode(surface, 0);
        rt->SetColourIndex(surface, material != nullptr ? material->colourIndex : 0, -1);
        EmitLeaf(leaf, ring, mask);
        rt->SetTextureMode(surface, 2);
        return;
    }

    // The cache id holds x in bits 0-11, y in 12-23, the level from 24, the dynamic light mark in
    // 30 and the texture set in 31. Level 2, y 3, x 5 give 0x02003005. TextureCallback unpacks the
    // same fields, so both must change together.
    u32 id = (static_cast<u32>(gTerrainWater.textureSet & 1) << 31) | (static_cast<u32>(level) << 24) |
             ((static_cast<u32>(leaf.y) & 4095) << 12) | (static_cast<u32>(leaf.x) & 4095);
    // A leaf under moving lights gets an entry of its own, so its changing light map does not
    // overwrite the plain one.
    if (leaf.flags & kDynamicLit) id |= 0x40000000u;
    // Despite the name this is the length of one texel in grid units: squareShift 3 and
    // textureShift 7 give 1/16.
    const f32 texelsPerUnit = std::ldexp(1.0f, squareShift - textureShift);
    i32 detailTerm = 0;
    const f32 excess = leaf.distance - size;
    if (excess > 0.0f) detailTerm = BitLength(static_cast<u32>(std::max(0.0f, cam->ProjectSize(excess, texelsPerUnit))));
    i32 detail = std::max(2, textureShift - textureBias - level) + detailTerm;
    // Caps the composed texture at 256 texels a side.
    detail = std::min(detail, 8);
    const u32 key0 = BlockKey(leaf.block);
    GFXBitmap* bitmap = static_cast<GFXBitmap*>(material->bitmap->object);

    if (openGL && pass == 1) {
        // A leaf whose entry is no longer found is not drawn in this frame.
        if (rt->LookUpTexture(surface, key0, id)) EmitLeaf(leaf, ring, mask);
        return;
    }
    if (!rt->LookUpTexture(surface, key0, id)) {
        // One level-0 square shows the material's bitmap directly. A coarser leaf covers several
        // squares, so its texture is put together by TextureCallback and only the light map is
        // handed over here.
        if (level == 0) {
            LightMapRecord* light = BuildLightTexture(leaf, 1000);
            // Read after BuildLightTexture, which writes these bits.
            const i32 added = leaf.flags & kDetailMask;
            rt->RegisterTexture(surface, 1 << textureShift, key0, id, 1 << textureShift, 0, 0,
                                std::max(0, textureShift - added), light, bitmap, detailTerm);
        } else {
            LightMapRecord* light = BuildLightTexture(leaf, detail);
            const i32 added = leaf.flags & kDetailMask;
            rt->RegisterLightMap(surface, &GridRenderer::TextureCallback, key0, id, 1u << detail, 1u << detail,
                                 static_cast<u32>(std::max(0, detail - added - level)), light);
        }
    } else {
        LightMapRecord* rebuilt = nullptr;
        // The cached texture stays good, but moving lights have to be added afresh each frame. If
        // no new light map could be allocated the old one remains in use.
        if (leaf.flags & kDynamicLit) rebuilt = BuildLightTexture(leaf, level == 0 ? 1000 : detail);
        if (level == 0) {
            rt->SetCacheOption(surface, detailTerm);
        } else {
            rt->SetFillTextureSize(surface, 1u << detail);
        }
        if (rebuilt != nullptr) rt->ReplaceLightMap(surface, rebuilt);
    }
    if (!openGL) EmitLeaf(leaf, ring, mask);
}

void GridRenderer::EmitLeaf(LeafRecord& leaf, const i32 ring[9], u32 mask) {
    GFXRasterTable* rt = surface->rasterTable;
    const i32 level = leaf.levelEntry->level;
    const f32 size = std::ldexp(1.0f, squareShift + level);
    if (!orthographic) {
        // The leaf's size allows for the part of it nearer to or farther from the camera than the
        // mean distance, so haze starts before any of it should need it.
        rt->SetHazeMode(surface, leaf.distance > fogStart - size ? 32 : 8);
        rt->SetPerspectiveCorrection(surface, leaf.distance < size + secondaryDetail ? 1 : 0);
    }
    const TMat3F& toCamera = cam->cameraStack.Top();
    for (i32 half = 0; half < 2; ++half) {
        const i32 first = kHalfRotation[leaf.diagonal * 2 + half][0];
        const i32 rotation = kHalfRotation[leaf.diagonal * 2 + half][1];
        const u32 low = mask & 0xFF;
        // Turns the ring so that the half's first point lands in bit 0. Mask 0x75 has the corners
        // and point 5; the second half of diagonal 0 turns it by 4 to 23, so the side with the
        // midpoint is cut in two and no gap opens to the finer neighbour.
        const u32 pattern = ((low << rotation) | (low >> (8 - rotation))) & 31;
        const FanPattern& fan = kFans.fans[pattern];
        for (i32 t = 0; t < fan.count; ++t) {
            BatchCorner corners[3];
            i32 indices[3];
            Point3F cameraSpace[3];
            for (i32 c = 0; c < 3; ++c) {
                // The fan's numbers count from the half's first point; the mask wraps them round
                // the ring of eight.
                const i32 point = (fan.points[t][c] + first) & 7;
                const VertexRecord& v = vertices[ring[point]];
                indices[c] = static_cast<i32>(v.batchIndex);
                corners[c] = BatchCorner{indices[c], point};
                cameraSpace[c] = Transform(toCamera, Point3F{v.x, v.y, v.z});
            }
            const u32 code = ClassifyTerrainTriangle(context, indices[0], indices[1], indices[2], cameraSpace);
            if (code == TriangleClass::kReject) continue;
            // What the classifier returns for a triangle it keeps is the clip mask for that
            // triangle, so it has to be set before each EmitTriangle.
            batch->clipMask = code;
            batch->EmitTriangle(corners, 0);
            ++trianglesSent;
            if (gTerrainWater.waterEdgeTarget != nullptr && gTerrainWaterHooks.addTriangle != nullptr) {
                const BatchVertex* const vs[3] = {&batch->Vertex(indices[0]), &batch->Vertex(indices[1]),
                                                  &batch->Vertex(indices[2])};
                gTerrainWaterHooks.addTriangle(vs, indices);
            }
        }
    }
}

void GridRenderer::TextureCallback(GFXBitmap* target, u32 key0, u32 key1) {
    GridFile* g = gCallbackGrid;
    // Runs from the raster table with nothing but the keys, hence the global grid. Keys without
    // the 0x7E top byte are not terrain, and a block that has since left the cache leaves the
    // target untouched.
    if (g == nullptr || target == nullptr || (key0 & 0xFF000000u) != 0x7E000000u) return;
    GridBlock* block = g->blockCache.GetBlockById(key0 & 0xFFFFFF);
    if (block == nullptr || block->squares == nullptr) return;
    const i32 level = static_cast<i32>((key1 >> 24) & 31);
    const i32 x = static_cast<i32>(key1 & 4095), y = static_cast<i32>(((key1 & 0x3FFFFFFFu) >> 12) & 4095);
    // The leaf's area in level-0 squares with both ends included: x 5 at level 2 covers 20 to 23.
    const i32 x0 = x << level, y0 = y << level, x1 = ((x + 1) << level) - 1, y1 = ((y + 1) << level) - 1;
    if (x1 >= block->blockSize || y1 >= block->blockSize) return;
    i32 widthShift = 0;
    while ((1 << widthShift) < target->width) ++widthShift;
    ComposeSquareTextures(widthShift, level, SquareRect{x0, y0, x1, y1}, block->blockSize, block->squares, g->materialList, target);
}

// Finds the leaf recorded around a point by looking in the leaf grid at ever coarser corners. The
// pointer refers to the leaves of the last frame and is good only until Setup empties them.
const GridRenderer::LeafRecord* GridRenderer::FindLeaf(GridPointF point, GridPointF* origin) const {
    if (grid == nullptr || gridTopLevel < 0 || window.width <= 0) return nullptr;
    const i32 px = static_cast<i32>(point.x), py = static_cast<i32>(point.y);
    const i32 shift = squareShift + gridTopLevel;
    const GridPoint position{px >> shift, py >> shift};
    if (const_cast<GridFile*>(grid)->GetBlock(position) == nullptr) return nullptr;
    const i32 blockWorld = 1 << shift;
    const i32 blockSquareX = (position.x - grid->originX) << gridTopLevel;
    const i32 blockSquareY = (position.y - grid->originY) << gridTopLevel;
    // The low bits give the point's square inside its block, which is then moved into the window.
    i32 cx = ((px & (blockWorld - 1)) >> squareShift) + blockSquareX - window.originX;
    i32 cy = ((py & (blockWorld - 1)) >> squareShift) + blockSquareY - window.originY;
    if (cx < 0 || cy < 0 || cx >= window.width || cy >= window.height) return nullptr;
    for (i32 k = 0; k <= maxLevel; ++k) {
        const i32 index = leafGrid[cy * window.width + cx];
        if (index >= 0) {
            const LeafRecord& leaf = leaves[index];
            const f32 sq = std::ldexp(1.0f, squareShift);
            if (origin != nullptr) {
                origin->x = leaf.blockX + static_cast<f32>((leaf.x << leaf.levelEntry->level)) * sq;
                origin->y = leaf.blockY + static_cast<f32>((leaf.y << leaf.levelEntry->level)) * sq;
            }
            return &leaf;
        }
        // No leaf starts here, so the cell moves to the corner of the square one level up: square
        // 13 goes to 12, then 8. The window's origin is added first, because leaf corners are
        // aligned to terrain squares.
        const i32 keep = ~((1 << (k + 1)) - 1);
        cx = ((cx + window.originX) & keep) - window.originX;
        cy = ((cy + window.originY) & keep) - window.originY;
        if (cx < 0 || cy < 0) return nullptr;
    }
    return nullptr;
}

// Gives the height of the surface as last drawn, from the morphed corners, and so may differ from
// GridFile::GetHeight. Needs Draw to have filled cornerZ. False, with *out unchanged, where no
// leaf is found.
bool GridRenderer::GetHeight(GridPointF point, f32* out) const {
    GridPointF origin{0, 0};
    const LeafRecord* leaf = FindLeaf(point, &origin);
    if (leaf == nullptr) return false;
    const f32 size = std::ldexp(1.0f, leaf->levelEntry->level + squareShift);
    const f32 fx = point.x - origin.x, fy = point.y - origin.y;
    const f32* c = leaf->cornerZ;
    // The same split and formulas as GridSquare::Height, with corners in ring order. A point on
    // the diagonal may take the other triangle here, but both give the same height there.
    if (leaf->diagonal == 1) {
        if (size - fx >= fy) {
            *out = c[0] + ((c[1] - c[0]) * fy + (c[3] - c[0]) * fx) / size;
        } else {
            *out = c[2] + ((c[3] - c[2]) * (size - fy) + (c[1] - c[2]) * (size - fx)) / size;
        }
    } else if (fx >= fy) {
        *out = c[3] + ((c[0] - c[3]) * (size - fx) + (c[2] - c[3]) * fy) / size;
    } else {
        *out = c[1] + ((c[0] - c[1]) * (size - fy) + (c[2] - c[1]) * fx) / size;
    }
    return true;
}
