// The lake terrain: loading and saving ".ter" files, building grid blocks from
// their images with shore jitter and material spread, the two light maps of a
// block, the block hooks of the grid file and the point queries.
#include "world/laketerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "applib/bitmaptable.h"
#include "base/gsbfile.h"
#include "base/runtimerand.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace world {

namespace {

// The grid hooks are plain functions that receive only a block position, so they reach their
// terrain through this pointer. Free clears it only when it still names the terrain being freed.
KovraTerrain* gCurrent = nullptr;
// PrepareBlock reseeds it from the block's position, so the shore jitter does not depend on the
// order in which blocks load.
RandomGenerator gTerrainRandom;
GridPoint gSceneryOffset{0, 0};

// Image load flags: bitmaps on demand, the header read at once.
constexpr u32 kTableFlags = GSB_ON_DEMAND | GSB_READ_HEADER;

template <typename T>
bool ReadField(GSBFile& f, T* out) {
    return f.Read(out, sizeof(T)) == sizeof(T);
}

// The number of bytes written follows from T, so callers cast to the exact type of the file's
// field.
template <typename T>
bool WriteField(GSBFile& f, T value) {
    return f.Write(&value, sizeof(T)) == sizeof(T);
}

// Read field by field and not as one block, since the compiler may pad after the 16-bit version.
// The file packs 2 + 5 * 4 = 22 bytes, then 8 more for the extents in versions after 1000.
struct TerChunk {
    i16 version = 0;
    u32 width = 0, height = 0, shift = 0, blockSize = 0;
    f32 heightScale = 0;
    u32 extent[2] = {0, 0};
};

// Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, while 96 & 95 is
// 64. Zero is refused separately.
bool IsPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// Reads and checks the first "TER:" chunk of the file.
bool ReadTerChunk(GSBFile& f, TerChunk* out) {
    if (!f.FindChunk("TER:", 1)) return false;
    TerChunk c;
    const u32 length = f.GetChunkLength();
    if (length < 22 || !ReadField(f, &c.version) || !ReadField(f, &c.width) || !ReadField(f, &c.height) ||
        !ReadField(f, &c.shift) || !ReadField(f, &c.blockSize) || !ReadField(f, &c.heightScale)) {
        return false;
    }
    // A block must be a power of two for the grid, and rows of its images are
    // then blockSize + 4 bytes, as the file's padding assumes.
    if (c.width == 0 || c.height == 0 || c.width > kMaxTerrainBlocks || c.height > kMaxTerrainBlocks) return false;
    if (c.blockSize < kMinTerrainBlockSize || c.blockSize > kMaxTerrainBlockSize || !IsPowerOfTwo(c.blockSize))
        return false;
    if (c.shift > kMaxTerrainSquareShift) return false;
    // 255 is the highest height byte, so a finite product here means that every scaled height is
    // finite.
    if (!std::isfinite(c.heightScale) || !(c.heightScale > 0.0f) || !std::isfinite(c.heightScale * 255.0f))
        return false;
    // The shift was bounded above before it is used here, and 64 bits keep the product from
    // wrapping ahead of the size check.
    const u64 sideX = (static_cast<u64>(c.width) * c.blockSize) << c.shift;
    const u64 sideY = (static_cast<u64>(c.height) * c.blockSize) << c.shift;
    if (sideX > kMaxTerrainSide || sideY > kMaxTerrainSide) return false;
    // Older versions carry no extents, so the terrain's own size stands in: 8 blocks of 64 squares
    // with shift 3 give 8 * 64 * 8 = 4096.
    if (c.version > 1000) {
        if (length < 30 || !ReadField(f, &c.extent[0]) || !ReadField(f, &c.extent[1])) return false;
    } else {
        c.extent[0] = static_cast<u32>(sideX);
        c.extent[1] = static_cast<u32>(sideY);
    }
    *out = c;
    return true;
}

// Scenery is loaded only once the ground of the block is in place. The terrain's lake pointer must
// be set before any block is asked for, as it is used without a check.
bool BlockLoadedHook(GridPoint position) {
    KovraTerrain* terrain = CurrentTerrain();
    if (terrain == nullptr) return false;
    const bool prepared = terrain->PrepareBlock(position);
    if (prepared) terrain->lake->LoadSceneryCell(position);
    return prepared;
}

void BlockDroppedHook(GridPoint position) {
    KovraTerrain* terrain = CurrentTerrain();
    if (terrain != nullptr && terrain->ReleaseBlock(position)) terrain->lake->UnloadSceneryCell(position);
}

}  // namespace

KovraTerrain* CurrentTerrain() { return gCurrent; }
GridPoint OldSceneryOffset() { return gSceneryOffset; }

KovraTerrain::KovraTerrain() { gCurrent = this; }

KovraTerrain::~KovraTerrain() {
    Free();
    if (gCurrent == this) gCurrent = nullptr;
}

// Puts y above the low 16 bits and x below, then keeps the result in 1..0x7FFFFFFE. Block (3, 2)
// gives 2 * 65536 + 3 = 131075; blocks (0, 0) and (1, 0) both give 1.
i32 KovraTerrain::BlockSeed(GridPoint position) {
    const i64 seed = (static_cast<i64>(position.y) << 16) + position.x;
    if (seed < 2) return 1;
    if (seed >= 0x7FFFFFFF) return 0x7FFFFFFE;
    return static_cast<i32>(seed);
}

// Folds a draw into signed steps: 0..10 stay as they are, 11 becomes -1 and 19 becomes -9.
i32 KovraTerrain::ShoreJitterSteps(i32 r) { return r > 10 ? 10 - r : r; }

// n is the number of blocks needed to cover 609.6 units, and the limit is a square of 2n by 2n
// blocks plus 4. Blocks of 256 units give n = 2, raised to 3 because 512 falls short, so 4 * 9 + 4
// = 40. A block larger than the distance still gives n = 1 and a limit of 8.
i32 KovraTerrain::BlockCacheLimit(i32 blockUnits) {
    if (blockUnits <= 0) return -1;
    i32 n = 610 / blockUnits;
    if (static_cast<f64>(n) * blockUnits < 609.6) ++n;
    return 4 * n * n + 4;
}

// Packs four bits each of intensity, red, green and blue, from the top down. The factor 15.9 lets
// 1.0 reach 15 without spilling into the next four bits. Mid grey 0.5 gives 0x7777 and full white
// 0xFFFF.
u16 KovraTerrain::PackLightWord(const f32 colour[3]) {
    f32 c[3];
    // A NaN from a damaged height counts as dark.
    for (i32 i = 0; i < 3; ++i) c[i] = colour[i] > 0.0f ? std::min(colour[i], 1.0f) : 0.0f;
    const f32 intensity = std::min(0.22f * c[0] + 0.67f * c[1] + 0.11f * c[2], 1.0f);
    return static_cast<u16>((static_cast<u32>(intensity * 65535.0f) & 0xF000) |
                            (static_cast<u32>(c[0] * 15.9f) << 8) | (static_cast<u32>(c[1] * 15.9f) << 4) |
                            static_cast<u32>(c[2] * 15.9f));
}

// The old terrain is freed before anything is checked, so a failed load, even with a null path,
// leaves this terrain empty. The hooks go in last, because PrepareBlock needs the pictures and the
// vertex buffer.
bool KovraTerrain::Load(const char* path) {
    Free();
    if (path == nullptr) return false;
    GSBFile file(path, "rb");
    if (!file.IsOpen()) return false;
    // A terrain file that is there but holds no sound terrain is damaged: the
    // lake is not played without its ground.
    auto damaged = [&](const char* what) {
        file.ReportDamage(what);
        Free();
        return false;
    };
    TerChunk chunk;
    if (!ReadTerChunk(file, &chunk)) return damaged("its terrain chunk is missing or out of range");

    // "lake.ter" leads to the grid file "lake.qtf" beside it.
    std::string gridName = path;
    const std::size_t dot = gridName.find_last_of('.');
    gridName = (dot == std::string::npos ? gridName : gridName.substr(0, dot)) + ".qtf";
    const i32 blocks[2] = {static_cast<i32>(chunk.width), static_cast<i32>(chunk.height)};
    if (!Create(gridName.c_str(), blocks, static_cast<i32>(chunk.shift), static_cast<i32>(chunk.blockSize), 0, 100)) {
        Free();
        return false;
    }
    heightScale = chunk.heightScale;
    worldExtent[0] = chunk.extent[0];
    worldExtent[1] = chunk.extent[1];

    tileTable = LoadBitmapTable(path, kTableFlags);
    if (tileTable == nullptr) return damaged("its pictures cannot be read");
    // Every block's three images must be there, each (bs + 1) squared at one
    // byte a pixel (sizes are known from the header in tables after 1000).
    const i32 needed = 3 * blocksX * blocksY;
    // Tables up to version 1000 are checked only for count and pixel size here; BlockImage tests
    // the dimensions again whenever a picture is fetched.
    bool sound = tileTable->count >= needed && tileTable->bytesPerPixel == 1;
    for (i32 i = 0; sound && tileTable->version > 1000 && i < needed; ++i) {
        const GSBitmap& b = tileTable->bitmaps[i];
        sound = b.width == blockSize + 1 && b.height == blockSize + 1;
    }
    if (!sound) return damaged("its pictures do not fit its terrain chunk");

    // One buffer serves all blocks in turn. It has one vertex more than squares on each side, and
    // PrepareBlock and Save take an empty buffer to mean that no terrain is loaded.
    vertexBuffer.assign(static_cast<std::size_t>(blockSize + 1) * (blockSize + 1), TerrainVertex{});
    // Free cleared this pointer at the start of the load, and the hooks installed below depend on
    // it.
    gCurrent = this;
    SetMaterialListName(kLakeTerrainMaterialList);
    LoadMaterialList();
    if (GridFile* grid = Grid()) {
        grid->onBlockMissing = BlockLoadedHook;
        grid->onBlockReleased = BlockDroppedHook;
    }
    BlockCache::maxLoadedBlocks = BlockCacheLimit(blockSize * squareSize);
    gSceneryOffset = GridPoint{0, -squareSize};
    return true;
}

// Also runs on a terrain that is already empty, since Load, its failure paths and the destructor
// all call it.
void KovraTerrain::Free() {
    vertexBuffer.clear();
    vertexBuffer.shrink_to_fit();
    if (tileTable != nullptr) tileTable->Remove();
    tileTable = nullptr;
    // The maps not installed are ours; the installed ones go with their blocks.
    while (!records.empty()) RemoveRecord(records.size() - 1);
    // The hooks come off before Unload, so blocks dropped there cannot call back into a terrain
    // whose pictures and records are gone.
    if (GridFile* grid = Grid()) {
        grid->onBlockMissing = nullptr;
        grid->onBlockReleased = nullptr;
    }
    Unload();
    if (gCurrent == this) gCurrent = nullptr;
}

// Deletes only the map that is not installed, because the block holds the other as its light map.
// Later records move down by one, which is why callers that remove during a walk go backwards.
void KovraTerrain::RemoveRecord(std::size_t index) {
    BlockLightRecord& r = records[index];
    if (r.aboveMap != r.installed) delete[] r.aboveMap;
    if (r.belowMap != r.installed) delete[] r.belowMap;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
}

// The file stores the row of blocks with the highest y first, three pictures to a block: heights,
// materials, then flags with the surface class. In a grid 4 wide and 3 high, block (1, 2) starts
// at picture 3 and block (1, 0) at 27. Positions off the grid give -1.
i32 KovraTerrain::ImageIndex(GridPoint position, i32 k) const {
    if (position.x < 0 || position.y < 0 || position.x >= blocksX || position.y >= blocksY) return -1;
    return 3 * ((blocksY - position.y - 1) * blocksX + position.x) + k;
}

// The picture is fetched from the table on demand and stays the table's property, so the pointer
// is good only until FreeBitmap. Rows must be stepped by the returned stride, which is set only on
// success.
const u8* KovraTerrain::BlockImage(GridPoint position, i32 k, i32* stride) {
    const i32 index = ImageIndex(position, k);
    if (tileTable == nullptr || index < 0) return nullptr;
    const GSBitmap* b = tileTable->GetBitmap(index);
    // An image of another size would be read past its end.
    if (b == nullptr || b->pixels == nullptr || b->bytesPerPixel != 1 || b->width != blockSize + 1 ||
        b->height != blockSize + 1 || b->stride < blockSize + 1) {
        return nullptr;
    }
    *stride = b->stride;
    return b->pixels;
}

// Turns the three pictures of a block into vertices, hands them to the grid, then computes one
// light map for a camera above water and one for below. While saving, it only fetches the pictures
// and passes them to OnBlockData, leaving the grid and the light records alone.
bool KovraTerrain::PrepareBlock(GridPoint position) {
    GS3DBuffer* buffer = lake->RenderBuffer();
    if (buffer == nullptr || tileTable == nullptr || vertexBuffer.empty()) return false;
    i32 strides[3] = {};
    const u8* images[3] = {};
    for (i32 k = 0; k < 3; ++k) {
        images[k] = BlockImage(position, k, &strides[k]);
        if (images[k] == nullptr) return false;
    }
    const i32 side = blockSize + 1;
    if (!saving) {
        // With a water level of 30.2 and a scale of 0.5 this is 60.4, cut to byte 60, so only
        // vertices stored as 60 are jittered.
        const f32 level = lake->WaterLevel() / heightScale;
        // The height byte of the water surface; a level off the byte range matches none.
        const i32 waterByte = std::isfinite(level) && std::fabs(level) < 1e6f ? static_cast<i32>(level) : -1;
        // One step is a fortieth of a height byte, so ten steps move a vertex by at most a quarter
        // of a byte.
        const f32 jitter = heightScale * 0.025f;
        gTerrainRandom.state = BlockSeed(position);
        for (i32 row = 0; row < side; ++row) {
            const u8* h = images[0] + static_cast<std::size_t>(row) * strides[0];
            const u8* m = images[1] + static_cast<std::size_t>(row) * strides[1];
            const u8* fl = images[2] + static_cast<std::size_t>(row) * strides[2];
            for (i32 column = 0; column < side; ++column) {
                TerrainVertex& v = vertexBuffer[static_cast<std::size_t>(row) * side + column];
                // Drawn for each vertex, shore or not, so that a vertex gets the same number
                // whatever the water level is. The product needs 64 bits.
                const i32 r = static_cast<i32>(static_cast<i64>(gTerrainRandom.Next()) * 20 / 0x7FFFFFFF);
                v.height = static_cast<f32>(h[column]) * heightScale;
                if (h[column] == waterByte) v.height += static_cast<f32>(ShoreJitterSteps(r)) * jitter;
                v.material = m[column];
                // The upper five bits hold the surface class, which GetSurfaceClassAt reads from
                // the picture instead.
                v.flags = static_cast<u8>(fl[column] & 7);
                // Copied before the material changes, so spread and mask both come from the stored
                // material. A spread of 4 on material 12 with a draw of 7 gives 12 + 3 = 15. These
                // draws are not reseeded per block, unlike the jitter.
                const MaterialVariation e = kMaterialVariation[v.material];
                if (e.spread > 0) v.material = static_cast<u8>(v.material + RuntimeRand() % e.spread);
                if (e.mask > 0) v.flags = static_cast<u8>(v.flags | (RuntimeRand() & e.mask));
            }
        }
    }
    OnBlockData(position, images[0], images[1], images[2]);
    if (saving) return true;

    // The vertices go over as raw bytes, so the layout of TerrainVertex must stay the one the grid
    // expects.
    const bool set = SetBlockData(position, reinterpret_cast<const u8*>(vertexBuffer.data()), nullptr);
    if (set) {
        // A block prepared again must not end up with two records.
        for (std::size_t i = records.size(); i-- > 0;)
            if (records[i].blockX == position.x && records[i].blockY == position.y) RemoveRecord(i);
        GridFile* grid = Grid();
        BlockLightRecord record;
        record.blockX = position.x;
        record.blockY = position.y;
        record.block = grid != nullptr ? grid->GetBlock(position) : nullptr;
        records.push_back(record);
        // Points into the vector, so no record may be added or removed while it is in use.
        BlockLightRecord* r = &records.back();
        if (r->block != nullptr && r->block->HasHeightData() && r->block->lightMap != nullptr) {
            // The lake's light side must match the map being computed, hence the switch before
            // each of the two passes.
            lake->SetLightSide(true);
            r->aboveMap = r->block->lightMap;
            r->installed = r->aboveMap;
            ComputeLightMap(r, true, buffer);
            const i32 lightSide = r->block->LightMapSide();
            // Allocated with new[] because RemoveRecord releases whichever map is not installed
            // with delete[].
            r->belowMap = new u16[static_cast<std::size_t>(lightSide) * lightSide]();
            lake->SetLightSide(false);
            // Made the block's map before it is computed, so that ComputeLightMap refreshes the
            // light tiles at its end.
            r->block->lightMap = r->belowMap;
            r->installed = r->belowMap;
            ComputeLightMap(r, false, buffer);
            const f32 camera = lake->CameraHeight();
            // A camera height of exactly 0 counts as above water whatever the level; a camera
            // exactly at the water level otherwise counts as below.
            const bool above = camera == 0.0f || camera > lake->WaterLevel();
            // The second pass left the lights on the underwater side, so only a camera above water
            // needs a switch back.
            if (above) lake->SetLightSide(true);
            InstallLightMap(r, above);
            r->preparedAt = lake->GameTime();
        }
    }
    if (lake->HasWalls()) {
        const i32 in[2] = {position.x, position.y};
        i32 cell[2] = {};
        ConvertCoords(cell, in, 4);
        lake->LoadWallCell(cell);
    }
    return set;
}

// Fills the whole map with one word per height vertex. The above-water map darkens the deep bottom
// without asking the lights, while the below-water map lights every vertex.
void KovraTerrain::ComputeLightMap(BlockLightRecord* record, bool aboveWater, GS3DBuffer* buffer) {
    if (record == nullptr || record->block == nullptr) return;
    GridBlock* block = record->block;
    u16* map = aboveWater ? record->aboveMap : record->belowMap;
    const i32 side = block->LightMapSide();
    if (map == nullptr || side == 0) return;
    const std::size_t count = static_cast<std::size_t>(side) * side;
    LightSet* lights = buffer != nullptr ? buffer->context.lights : nullptr;
    // Without lights or matching heights, the words alternate between full and dark. With an odd
    // side such as 65, row 1 starts on an odd index, which makes a chessboard.
    if (lights == nullptr || block->heights == nullptr || side != block->HeightSide()) {
        for (std::size_t i = 0; i < count; ++i) map[i] = (i & 1) == 0 ? 0xFFFF : 0x0000;
    } else {
        // Blocks are lit in world space: the lights are readied without a
        // transform, for a sphere round the whole block.
        const bool began = !lights->active;
        if (began) lights->BeginLighting();
        const f32 extent = static_cast<f32>(blockSize) * static_cast<f32>(squareSize);
        const f32 originX = static_cast<f32>(record->blockX) * extent + terrainToWorld.p.x;
        const f32 originY = static_cast<f32>(record->blockY) * extent + terrainToWorld.p.y;
        const TMat3F identity{0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
        // Clears the mark on each light so that it is readied anew for this block's sphere.
        for (i32 i = 0; i < lights->Count(); ++i) lights->At(i)->prepared = 0;
        // The radius is the full block side. For a side of 256 the corners lie about 181 from the
        // centre, well inside.
        lights->PrepareLights(Point3F{originX + extent * 0.5f, originY + extent * 0.5f, 0.0f}, extent, identity);
        block->relightPending = 1;
        const f32 water = lake->WaterLevel();
        const i32 n = side - 1;
        const auto h = [&](i32 x, i32 y) { return block->heights[static_cast<std::size_t>(y) * side + x]; };
        for (i32 y = 0; y < side; ++y) {
            for (i32 x = 0; x < side; ++x) {
                const f32 height = h(x, y);
                f32 colour[3] = {0, 0, 0};
                // With water at 30, a bottom at 28.25 gives (28.25 - 27.5) / 1.5 = 0.5 and the
                // word 0x7777. At 29 the fade reaches full white, at 27.5 and deeper it is black,
                // and above 29 the lights take over.
                if (aboveWater && height <= water - 1.0f) {
                    // Under the shallows the bottom fades to black with depth.
                    const f32 t = height >= water - 2.5f ? (height - (water - 2.5f)) / 1.5f : 0.0f;
                    const f32 grey[3] = {t, t, t};
                    map[static_cast<std::size_t>(y) * side + x] = PackLightWord(grey);
                    continue;
                }
                // The slope comes from the neighbours on both sides; at the block's edge the
                // vertex itself replaces the missing one, so the difference spans a single square.
                // Neighbours at 10 and 13 give -3 in x.
                Point3F normal{h(x > 0 ? x - 1 : x, y) - h(x < n ? x + 1 : x, y),
                               h(x, y > 0 ? y - 1 : y) - h(x, y < n ? y + 1 : y), 1.0f};
                // The fixed 1 under the root keeps the length at 1 or more, so flat ground cannot
                // divide by zero.
                const f32 length = std::sqrt(normal.x * normal.x + normal.y * normal.y + 1.0f);
                normal = Point3F{normal.x / length, normal.y / length, normal.z / length};
                const Point3F at{originX + static_cast<f32>(x * squareSize), originY + static_cast<f32>(y * squareSize),
                                 height};
                lights->LightPoint(at, normal, colour);
                map[static_cast<std::size_t>(y) * side + x] = PackLightWord(colour);
            }
        }
        if (began) lights->EndLighting();
    }
    // A map that is not on display needs no refresh; InstallLightMap does it when the map is
    // switched in.
    if (block->lightMap == map) block->RefreshLightTiles();
    if (buffer != nullptr && !(buffer->renderFlags & RenderFlag::kFrameMarker) && buffer->context.surface != nullptr &&
        buffer->context.surface->rasterTable != nullptr) {
        buffer->context.surface->rasterTable->FlushTextureCache(buffer->context.surface);
    }
}

// Switches between the two finished maps by pointer, without computing light again. The block's
// map and the installed field must change together, as RemoveRecord judges ownership by that
// field.
void KovraTerrain::InstallLightMap(BlockLightRecord* record, bool aboveWater) {
    if (record == nullptr || record->block == nullptr) return;
    u16* map = aboveWater ? record->aboveMap : record->belowMap;
    if (map == nullptr || record->block->lightMap == map) return;
    record->block->lightMap = map;
    record->installed = map;
    record->block->RefreshLightTiles();
}

// Undoes PrepareBlock for one block: walls, pictures and light record. It returns true even when
// nothing was held, so BlockDroppedHook goes on to unload the scenery.
bool KovraTerrain::ReleaseBlock(GridPoint position) {
    if (lake->HasWalls()) lake->ReleaseWallCell(position);
    for (i32 k = 0; k < 3; ++k) {
        const i32 index = ImageIndex(position, k);
        if (tileTable != nullptr && index >= 0) tileTable->FreeBitmap(index);
    }
    for (std::size_t i = records.size(); i-- > 0;)
        if (records[i].blockX == position.x && records[i].blockY == position.y) RemoveRecord(i);
    return true;
}

// Does nothing with the pictures, and PrepareBlock ignores the result.
bool KovraTerrain::OnBlockData(GridPoint, const u8*, const u8*, const u8*) { return true; }

// The pointer goes stale as soon as a record is added or removed.
BlockLightRecord* KovraTerrain::FindBlockRecord(GridPoint position) {
    for (BlockLightRecord& r : records)
        if (r.blockX == position.x && r.blockY == position.y) return &r;
    return nullptr;
}

std::vector<BlockLightRecord>& KovraTerrain::BlockRecords() { return records; }

// Maps a point to its block and to the column and row in that block's pictures, whose rows run
// from high y to low. With squares of 4 and blocks of 64, the point (10, 10) gives vertex (3, 2),
// so column 3 and row 64 - 1 - 2 = 61. The outputs are untouched on failure.
bool KovraTerrain::VertexAt(f32 x, f32 y, GridPoint* block, i32* column, i32* row) const {
    if (blockSize <= 0 || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f)
        return false;
    // One square is added in x only, so the column is the one past the point while y rounds down.
    const i64 vx = (static_cast<i64>(x) + squareSize) >> squareShift;
    const i64 vy = static_cast<i64>(y) >> squareShift;
    // A negative vertex would give a negative block and image index.
    if (vx < 0 || vy < 0) return false;
    const i64 bx = vx / blockSize, by = vy / blockSize;
    if (bx >= blocksX || by >= blocksY) return false;
    *block = GridPoint{static_cast<i32>(bx), static_cast<i32>(by)};
    *column = static_cast<i32>(vx % blockSize);
    *row = blockSize - 1 - static_cast<i32>(vy % blockSize);
    return true;
}

// The byte 43 holds class 43 >> 3 = 5 and flags 3. A result of 0 also stands for a point off the
// grid or a picture that cannot be read.
u8 KovraTerrain::GetSurfaceClassAt(f32 x, f32 y) {
    GridPoint block{};
    i32 column = 0, row = 0, stride = 0;
    if (!VertexAt(x, y, &block, &column, &row)) return 0;
    const u8* image = BlockImage(block, 2, &stride);
    if (image == nullptr) return 0;
    return static_cast<u8>(image[static_cast<std::size_t>(row) * stride + column] >> 3);
}

// Works from the stored height byte, so shore jitter is not included. With water at 30 and a scale
// of 0.5, byte 40 gives a depth of 10; land above the water gives a negative one.
f32 KovraTerrain::GetTileDepthAt(f32 x, f32 y) {
    GridPoint block{};
    i32 column = 0, row = 0, stride = 0;
    if (tileTable == nullptr || !VertexAt(x, y, &block, &column, &row)) return 0.0f;
    // Must be asked before BlockImage loads the picture. A picture fetched just for this query is
    // released again, while one in use by a block stays.
    const bool wasLoaded = IsTileLoaded(x, y, nullptr);
    const u8* image = BlockImage(block, 0, &stride);
    if (image == nullptr) return 0.0f;
    const f32 depth =
        lake->WaterLevel() - static_cast<f32>(image[static_cast<std::size_t>(row) * stride + column]) * heightScale;
    if (!wasLoaded) tileTable->FreeBitmap(ImageIndex(block, 0));
    return depth;
}

// Looks at the height picture alone and loads nothing. The block is written for any point on the
// grid, even when the answer is false.
bool KovraTerrain::IsTileLoaded(f32 x, f32 y, GridPoint* block) {
    GridPoint at{};
    i32 column = 0, row = 0;
    if (!VertexAt(x, y, &at, &column, &row)) return false;
    if (block != nullptr) *block = at;
    const i32 index = ImageIndex(at, 0);
    return tileTable != nullptr && index < tileTable->count && tileTable->bitmaps != nullptr &&
           tileTable->bitmaps[index].pixels != nullptr;
}

void KovraTerrain::LoadBlocksAround(f32 x, f32 y, f32 half) {
    GridFile* grid = Grid();
    const f64 side = static_cast<f64>(blockSize) * squareSize;
    if (grid == nullptr || !(side > 0.0) || !(half >= 0.0f) || !std::isfinite(x) || !std::isfinite(y)) return;
    // The centre in the terrain's units, as a look at the ground takes it.
    const TMat3F& m = worldToTerrain;
    const f64 centre[2] = {static_cast<f64>(x) * m.m[0] + static_cast<f64>(y) * m.m[3] + m.p.x,
                           static_cast<f64>(x) * m.m[1] + static_cast<f64>(y) * m.m[4] + m.p.y};
    const i32 count[2] = {grid->blocksX, grid->blocksY};
    i32 first[2], last[2];
    for (i32 k = 0; k < 2; ++k) {
        // Clamped as a double before the cast, so huge values cannot overflow. With blocks of 256,
        // a centre of 300 and a half width of 100, blocks 0 to 1 are visited. A square wholly off
        // the grid gives a first index above the last and no pass.
        first[k] = static_cast<i32>(std::clamp(std::floor((centre[k] - half) / side), 0.0, static_cast<f64>(count[k])));
        last[k] = static_cast<i32>(std::clamp(std::floor((centre[k] + half) / side), -1.0, count[k] - 1.0));
    }
    for (i32 by = first[1]; by <= last[1]; ++by) {
        for (i32 bx = first[0]; bx <= last[0]; ++bx) {
            GridBlock* block = grid->GetBlock(GridPoint{bx, by});
            if (block != nullptr && !block->HasHeightData()) grid->NotifyBlockMissing(GridPoint{bx, by});
        }
    }
}

// Maps a varied material back to its base by walking down to the nearest entry with a spread. If
// entry 12 has spread 4 and 13 to 15 have none, material 14 returns to 12, while 17 lies outside
// the run and stays. The mask is looked up first, before the material changes.
void KovraTerrain::NormaliseMaterial(TerrainVertex* vertex) {
    if (vertex == nullptr) return;
    vertex->flags = static_cast<u8>(vertex->flags & ~kMaterialVariation[vertex->material].mask);
    for (i32 base = vertex->material; base >= 0; --base) {
        const u8 spread = kMaterialVariation[base].spread;
        if (spread == 0) continue;
        if (vertex->material < base + spread) vertex->material = static_cast<u8>(base);
        return;
    }
}

bool KovraTerrain::Save(const char* path) {
    if (path == nullptr || tileTable == nullptr || vertexBuffer.empty()) return false;
    // Makes PrepareBlock stop after OnBlockData. No return lies between here and the reset below,
    // so a failed save clears it too.
    saving = 1;
    for (i32 y = 0; y < blocksY; ++y) {
        for (i32 x = 0; x < blocksX; ++x) {
            PrepareBlock(GridPoint{x, y});
            ReleaseBlock(GridPoint{x, y});
        }
    }
    const char* own = tileTable->GetPath();
    // Settled before the write, while the table still describes the old file.
    const bool samePath = own != nullptr && std::strcmp(own, path) == 0;
    bool ok = tileTable->Write(path, 3) > 0;
    if (ok) {
        // The terrain chunk is appended behind the pictures just written. Its fields must keep the
        // order and widths that ReadTerChunk expects.
        GSBFile f(path, "r+b");
        ok = f.IsOpen() && f.Seek(0, 2) >= 0 && f.BeginChunk("TER:") && WriteField(f, kTerrainChunkVersion) &&
             WriteField(f, static_cast<u32>(blocksX)) && WriteField(f, static_cast<u32>(blocksY)) &&
             WriteField(f, static_cast<u32>(squareShift)) && WriteField(f, static_cast<u32>(blockSize)) &&
             WriteField(f, heightScale) && WriteField(f, worldExtent[0]) && WriteField(f, worldExtent[1]) &&
             f.EndChunk();
        // Close stands first so that the file is closed even after a failed write.
        ok = f.Close() == 0 && ok;
    }
    tileTable->FreeBitmap(GSB_ALL);
    // The table's offsets describe the file it was read from: after rewriting
    // that file they are stale, so it is opened anew.
    if (samePath) {
        // The caller may have passed the table's own path string, so it is copied before the table
        // is removed.
        const std::string kept = path;
        tileTable->Remove();
        tileTable = LoadBitmapTable(kept.c_str(), kTableFlags);
    }
    saving = 0;
    return ok;
}

}  // namespace world
