// The terrain object: creating and loading grids, the stored record, the
// renderer's settings, drawing, surface queries and block edits.

#include "engine3d/gs3dterrain.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace {

// Owns one lock on a grid resource and ties it to a placement, distance and detail settings and
// the renderer that draws it. The grid comes either from Create, which builds it from a block
// pattern and registers it with the resource manager, or from Load, which Read also ends in. Both
// then push the stored settings into the renderer, because ApplySettings stops short of it while
// there is no grid. Grid() is the gate for the methods that touch the grid: it gives null unless
// the locked entry really is one. Surface queries go through worldToTerrain and drawing through
// terrainToWorld, so SetTransform must keep the two in step.
Persistent::TaggedClass<GS3DTerrain> terrainClass("GS3DTerrain", Persistent::TAG_PERS, 0);

// Stops at the first failure with the earlier elements already overwritten, so Read passes local
// arrays and copies them to the fields later.
bool ReadFloats(StreamIO* s, f32* out, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        if (!s->ReadValue(&out[i])) return false;
    }
    return true;
}

bool WriteFloats(StreamIO* s, const f32* values, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        if (!s->WriteValue(values[i])) return false;
    }
    return true;
}

}  // namespace

Persistent::AbstractTaggedClass* GS3DTerrain::GetTaggedClass() { return &terrainClass; }

GS3DTerrain::GS3DTerrain() {
    // Gives both matrices valid contents before any grid exists. The ApplySettings call below
    // likewise fills only the effective values at this point.
    SetTransform(Point3F{0, 0, 0}, Point3F{0, 0, 0});
    std::memcpy(visibleDistance, kDefaultDistances, sizeof(visibleDistance));
    std::memcpy(detail, kDefaultDetail, sizeof(detail));
    ApplySettings();
}

GS3DTerrain::~GS3DTerrain() {
    if (gridResource != nullptr && gridResource->manager != nullptr) gridResource->manager->Unlock(gridResource);
    gridResource = nullptr;
}

GridFile* GS3DTerrain::Grid() const {
    // A failed Load keeps what it locked, which need not be a grid.
    if (gridResource == nullptr || gridResource->type != &resourceTypeQTF) return nullptr;
    return static_cast<GridFile*>(gridResource->object);
}

// Takes over the lock that the caller has just obtained, so the terrain holds one lock at most.
// The new lock exists before the old one is dropped, so loading the same grid again does not
// release it in between. A null entry, from a failed lock, just lets the old grid go.
void GS3DTerrain::KeepResource(ResourceObject* entry) {
    if (gridResource != nullptr && gridResource != entry && gridResource->manager != nullptr) {
        gridResource->manager->Unlock(gridResource);
    } else if (gridResource == entry && entry != nullptr && entry->manager != nullptr) {
        // The same entry locked again: keep one lock.
        entry->manager->Unlock(entry);
    }
    gridResource = entry;
}

i32 GS3DTerrain::Read(StreamIO* s, u32 version, i32) {
    f32 place[6] = {};
    f32 distances[5] = {};
    f32 values[2] = {};
    bool ok = ReadFloats(s, place, 6);
    // Three record layouts end up in the same five distances. The oldest stores two: slot 2, later
    // used as the fog end, repeats the visible range, and the last two slots get fixed values.
    if (version < 3) {
        ok = ok && ReadFloats(s, distances, 2);
        distances[2] = distances[0];
        distances[3] = 1000.0f;
        distances[4] = 2000.0f;
    } else if (version == 3) {
        f32 old[5] = {};
        ok = ok && ReadFloats(s, old, 5);
        // Version 3 stores five distances in another order. The fog end again repeats the visible
        // range, and the fifth stored value is dropped, though it must still be read to keep the
        // stream in step.
        const f32 mapped[5] = {old[0], old[1], old[0], old[2], old[3]};
        std::memcpy(distances, mapped, sizeof(distances));
    } else {
        ok = ok && ReadFloats(s, distances, 5);
    }
    ok = ok && ReadFloats(s, values, 2);
    u8 length = 0;
    ok = ok && s->ReadValue(&length);
    if (!ok) return Persistent::PERSIST_READ_FAILED;
    std::string stored(length, '\0');
    if (length > 0 && !s->Read(length, stored.data())) return Persistent::PERSIST_READ_FAILED;

    // Assigned before Load, which passes these fields on to the matrices and the renderer. A
    // failure from here on returns an error but leaves the new placement and settings in the
    // fields.
    position = Point3F{place[0], place[1], place[2]};
    rotation = Point3F{place[3], place[4], place[5]};
    std::memcpy(visibleDistance, distances, sizeof(visibleDistance));
    std::memcpy(detail, values, sizeof(detail));
    // The name ends at its first zero byte; one without any is not a name.
    const std::size_t end = stored.find('\0');
    // The length counts the terminator, so 1 means an empty name. In that case a name the object
    // already has is kept and loaded; with none the read fails.
    if (length > 1 && end != std::string::npos && end > 0) {
        stored.resize(end);
        // A stored name that leads out of the game's directories is not loaded.
        if (!IsContainedResourceName(stored.c_str())) return Persistent::PERSIST_READ_FAILED;
        SetName(stored.c_str());
    }
    if (name == nullptr) return Persistent::PERSIST_READ_FAILED;
    // Load may replace the name field, so it is given a copy that stays valid throughout.
    const std::string kept = name;
    return Load(kept.c_str()) ? Persistent::PERSIST_OK : Persistent::PERSIST_READ_FAILED;
}

// Writes the five-distance layout whatever version is asked for, which is what Read expects for
// versions above 3. A name of five characters is stored as the byte 6, the five characters and a
// zero.
i32 GS3DTerrain::Write(StreamIO* s, u32, i32) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // The length with its terminator goes into a single byte, so a name that is too long is
    // refused before anything has been written.
    if (length + 1 > kMaxNameBytes) return Persistent::PERSIST_WRITE_FAILED;
    const f32 place[6] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z};
    WriteFloats(s, place, 6);
    WriteFloats(s, visibleDistance, 5);
    WriteFloats(s, detail, 2);
    s->WriteValue(static_cast<u8>(length + 1));
    if (length > 0) s->Write(static_cast<u32>(length), name);
    s->WriteValue(static_cast<u8>(0));
    // The results of the single writes are not looked at; the stream's status at the end decides
    // for all of them.
    return s->GetStatus() == 0 ? Persistent::PERSIST_OK : Persistent::PERSIST_WRITE_FAILED;
}

void GS3DTerrain::UpdateWorldSize() {
    // Products past the i32 range (a large map of large blocks) are capped
    // rather than wrapped to a negative extent.
    const auto extent = [&](i32 blocks) {
        // The product is formed in 64 bits. For example, 4096 blocks of 128 squares of 8192 units
        // make 2^32, which would wrap to 0 in 32 bits but is capped at 2147483647 here.
        const i64 units = static_cast<i64>(blocks) * blockSize * squareSize;
        return static_cast<i32>(std::clamp<i64>(units, 0, std::numeric_limits<i32>::max()));
    };
    worldSizeX = extent(blocksX);
    worldSizeY = extent(blocksY);
}

// Derives the effective values from the stored ones and, once a grid is present, hands them to the
// renderer. It must run again after a new grid is locked, which Create and Load bring about
// through the two setters.
void GS3DTerrain::ApplySettings() {
    const f32 scale = 1.0f;
    // Three quarters of the range follow the scale and one quarter is fixed. At the present scale
    // of 1 the sum is the whole range: 800 gives 600 + 200.
    effectiveDistance[0] = visibleDistance[0] * 0.75f * scale + visibleDistance[0] * 0.25f;
    for (i32 i = 1; i < 5; ++i) effectiveDistance[i] = visibleDistance[i];
    effectiveDetail[0] = detail[0] * 1.0f;
    effectiveDetail[1] = detail[1];
    GridFile* grid = Grid();
    if (grid == nullptr) return;
    renderer.SetVisibleRange(effectiveDistance[0]);
    renderer.SetFogStart(effectiveDistance[1]);
    renderer.SetFogEnd(effectiveDistance[2]);
    // The factor is 0 at present, so the bias is 0 for any level count.
    textureBias = static_cast<i32>(static_cast<f32>(grid->levelCount) * (1.0f - 1.0f));
    renderer.SetDetailPixels(effectiveDetail[1]);
    renderer.SetSecondaryDetail(effectiveDetail[0]);
    renderer.SetTextureBias(textureBias);
}

void GS3DTerrain::SetVisibleDistances(const f32* distances) {
    // Create and Load pass the member array itself to have it applied again, so source and target
    // may be the same memory; memmove allows that where memcpy would not.
    std::memmove(visibleDistance, distances != nullptr ? distances : kDefaultDistances, sizeof(visibleDistance));
    ApplySettings();
}

void GS3DTerrain::SetDetail(const f32* values) {
    std::memmove(detail, values != nullptr ? values : kDefaultDetail, sizeof(detail));
    ApplySettings();
}

// The only place here that builds the two matrices. Writing to position or rotation directly has
// no effect on drawing or queries until this runs. The arguments may be those very fields, as in
// Create and Load.
void GS3DTerrain::SetTransform(const Point3F& angles, const Point3F& at) {
    rotation = angles;
    position = at;
    SetMatrixFromEuler(&rotation, &terrainToWorld);
    terrainToWorld.p = position;
    terrainToWorld.flags |= TMat3F::kTranslation;
    if (!VX::InvertPlacement(terrainToWorld, &worldToTerrain)) worldToTerrain = terrainToWorld;
}

bool GS3DTerrain::Create(const char* gridName, const i32 blocks[2], i32 shift, i32 size, i32 lightShift,
                         u32 pattern) {
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || gridName == nullptr || blocks == nullptr) return false;
    // Beyond this shift a square no longer fits the grid's integer units.
    if (shift < 0 || shift > kMaxSquareShift) return false;
    // The name is kept as the caller gave it, while the grid is registered under the resolved one.
    // Load differs: it stores the resolved name.
    if (name == nullptr || std::strcmp(name, gridName) != 0) SetName(gridName);
    const char* bare = ResolveResourceName(gridName);
    if (bare == nullptr || *bare == 0) return false;
    // Registered under another type the grid would be freed as something else.
    if (FindResourceType(ResourceType::PackExtension(bare)) != &resourceTypeQTF) return false;

    auto* grid = new GridFile;
    blocksX = blocks[0];
    blocksY = blocks[1];
    squareShift = shift;
    blockSize = size;
    squareSize = 1 << shift;
    lightMapShift = lightShift;
    if (!grid->SetBlockMapSize(blocksX, blocksY)) {
        delete grid;
        return false;
    }
    grid->SetSquareShift(static_cast<u32>(shift));
    grid->SetName(bare);
    grid->pattern = pattern;
    // The grid is the manager's from here: it is freed through its resource type.
    if (!manager->AddObject(bare, grid, false)) {
        delete grid;
        return false;
    }
    grid->SetResourceManager(manager);
    KeepResource(manager->Lock(bare));
    // The lock is looked up by name, so this confirms that the entry found holds the grid just
    // made and not another object.
    if (Grid() != grid) return false;

    // The settings below are applied even when the pattern fails; the grid stays locked and only
    // the result tells the caller.
    const bool made = CreateBlocks(size, lightShift);
    renderer.SetHeightRange(grid->minHeight, grid->maxHeight);
    renderer.SetSquareShift(static_cast<i32>(grid->squareShift));
    SetTransform(rotation, position);
    SetVisibleDistances(visibleDistance);
    SetDetail(detail);
    UpdateWorldSize();
    // A pattern that cannot be made leaves a grid with an empty block map:
    // the caller hears of it rather than drawing nothing.
    return made;
}

// Fills the grid's block map according to its pattern number. The map must already have its size,
// since the loops run over the grid's own block counts. Blocks made before a failure stay with the
// grid.
bool GS3DTerrain::CreateBlocks(i32 size, i32 lightShift) {
    GridFile* grid = Grid();
    if (grid == nullptr) return false;
    const auto makeBlock = [&](bool arrays) -> GridBlock* {
        auto* block = new GridBlock;
        // Without arrays a block knows only its size, and SetBlockData allocates its heights and
        // squares when data first arrives. A light shift of -1 means no light map. Until AddBlock
        // has run, a failed block must be deleted here.
        const bool sized = arrays ? block->SetSize(size, size) : block->SetSizeOnly(size, size);
        if (!sized || (arrays && lightShift != -1 && !block->SetLightMapShift(lightShift))) {
            delete block;
            return nullptr;
        }
        grid->AddBlock(block);
        return block;
    };
    switch (grid->pattern) {
        case 0: {
            // One block serves every position, so a change made through one position shows at all
            // of them.
            GridBlock* block = makeBlock(true);
            if (block == nullptr) return false;
            for (i32 y = 0; y < grid->blocksY; ++y)
                for (i32 x = 0; x < grid->blocksX; ++x) grid->SetBlock(GridPoint{x, y}, block);
            break;
        }
        case 1:
        // Both patterns give each position a block of its own; 100 differs in leaving the blocks
        // without arrays.
        case 100:
            for (i32 y = 0; y < grid->blocksY; ++y) {
                for (i32 x = 0; x < grid->blocksX; ++x) {
                    GridBlock* block = makeBlock(grid->pattern == 1);
                    if (block == nullptr) return false;
                    grid->SetBlock(GridPoint{x, y}, block);
                    if (grid->pattern == 1) {
                        blocksX = grid->blocksX;
                        blocksY = grid->blocksY;
                        if (GridBlock* first = grid->GetBlock(GridPoint{0, 0})) blockSize = first->blockSize;
                        squareShift = static_cast<i32>(grid->squareShift);
                    }
                }
            }
            break;
        case 2: {
            // A square of blocksX by blocksX positions: the map must hold it,
            // and the middle 4 x 4 must fit.
            const i32 w = grid->blocksX;
            // The map may have more rows than columns. Rows beyond the square are then given no
            // block.
            if (w < 4 || grid->blocksY < w) return false;
            GridBlock* made[32] = {};
            for (GridBlock*& b : made) {
                b = makeBlock(true);
                if (b == nullptr) return false;
            }
            // Shifts the repeating 4 x 4 tile of the first 16 blocks. With w = 8 the shift is 2,
            // so position (0, 1) takes block 2 + 3 * 4 = 14 and a tile starts at position 2, where
            // the middle begins.
            const i32 o = ((w - 4) >> 1) & 3;
            for (i32 y = 0; y < w; ++y)
                for (i32 x = 0; x < w; ++x) grid->SetBlock(GridPoint{x, y}, made[((x + o) & 3) + ((y + o) & 3) * 4]);
            // The last 16 blocks are used once each and replace the tile in the middle, so this
            // loop must follow the one above. With w = 8 they cover positions 2 to 5 both ways.
            const i32 start = (w - 4) / 2;
            for (i32 y = 0; y < 4; ++y)
                for (i32 x = 0; x < 4; ++x) grid->SetBlock(GridPoint{start + x, start + y}, made[16 + y * 4 + x]);
            break;
        }
        default:
            return false;
    }
    UpdateWorldSize();
    lightMapShift = lightShift;
    return true;
}

bool GS3DTerrain::Load(const char* gridName) {
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || gridName == nullptr) return false;
    const char* bare = ResolveResourceName(gridName);
    if (bare == nullptr || *bare == 0) return false;
    // Copied so that the name stays valid whatever SetName does to the old string.
    const std::string resolved = bare;
    if (name == nullptr || resolved != name) SetName(resolved.c_str());
    // The previous grid is given up here even if the new one cannot be locked, so a later failure
    // does not bring it back.
    KeepResource(manager->Lock(resolved.c_str()));
    GridFile* grid = Grid();
    if (grid == nullptr) return false;
    grid->SetResourceManager(manager);
    grid->SetName(resolved.c_str());
    // A grid without a usable material list counts as not loaded, though its resource stays
    // locked. The renderer settings and sizes below are then left as they were.
    if (!LoadMaterialList()) return false;
    renderer.SetHeightRange(grid->minHeight, grid->maxHeight);
    renderer.SetSquareShift(static_cast<i32>(grid->squareShift));
    SetTransform(rotation, position);
    SetVisibleDistances(visibleDistance);
    SetDetail(detail);
    blocksX = grid->blocksX;
    blocksY = grid->blocksY;
    // The terrain keeps a single block size, taken from the first block. SetBlockData relies on it
    // and refuses blocks of another size.
    GridBlock* first = grid->GetBlock(GridPoint{0, 0});
    if (first == nullptr) return false;
    blockSize = first->blockSize;
    squareShift = static_cast<i32>(grid->squareShift);
    squareSize = 1 << squareShift;
    UpdateWorldSize();
    return true;
}

void GS3DTerrain::SetMaterialListName(const char* listName) {
    if (GridFile* grid = Grid()) grid->SetMaterialListName(listName);
}

bool GS3DTerrain::LoadMaterialList() {
    GridFile* grid = Grid();
    ResourceManager* manager = GetResourceManager();
    if (grid == nullptr || manager == nullptr || grid->materialListName == nullptr) return false;
    char* listName = ReplaceExtension(grid->materialListName, ".qmt");
    if (listName == nullptr) return false;
    ResourceObject* entry = manager->Lock(listName);
    // ReplaceExtension returns a new array that must be freed here, whether or not the lock
    // succeeded.
    delete[] listName;
    if (entry == nullptr) return false;
    // The type is checked before the cast, since the name could lead to a resource of another
    // kind.
    const bool isList = entry->object != nullptr && entry->type == &VX::resourceTypeQMT;
    if (isList) {
        static_cast<VX::MaterialList*>(entry->object)->Load(manager);
        grid->SetMaterialList(entry);
    }
    // This lock only spans the work above and is released for a list and for anything else alike.
    manager->Unlock(entry);
    return isList;
}

void GS3DTerrain::Unload() {
    if (GridFile* grid = Grid()) {
        // Done while the resource is still locked, because the grid and its list are reached
        // through it.
        if (grid->materialList != nullptr) grid->materialList->Unload();
    }
    SetName(nullptr);
    if (gridResource != nullptr && gridResource->manager != nullptr) gridResource->manager->Unlock(gridResource);
    gridResource = nullptr;
}

// The world point is taken at height 0, so the third matrix row drops out, and only x and y of the
// result are used. With the terrain moved by (100, 50) and not turned, world (130, 70) asks for
// terrain (30, 20).
bool GS3DTerrain::GetSurfaceInfo(GridPointF world, SurfaceInfo* info) {
    GridFile* grid = Grid();
    if (info == nullptr || grid == nullptr) return false;
    const Point3F p{world.x, world.y, 0.0f};
    const Point3F t{p.x * worldToTerrain.m[0] + p.y * worldToTerrain.m[3] + worldToTerrain.p.x,
                    p.x * worldToTerrain.m[1] + p.y * worldToTerrain.m[4] + worldToTerrain.p.y, 0.0f};
    return grid->GetSurfaceInfo(GridPointF{t.x, t.y}, info);
}

void GS3DTerrain::Render(GS3DBuffer* buffer) {
    GridFile* grid = Grid();
    // All conditions are tested before the first push, so an early return cannot leave the
    // camera's stacks out of balance.
    if (hidden || buffer == nullptr || grid == nullptr || grid->materialList == nullptr) return;
    VX::Camera* camera = buffer->context.camera;
    if (camera == nullptr || buffer->context.surface == nullptr || buffer->context.batch == nullptr) return;
    buffer->SetRenderFlags(RenderFlag::kFrameMarker, false);
    buffer->ApplyRenderFlags();
    camera->worldStack.Push(terrainToWorld);
    camera->cameraStack.Push(terrainToWorld);
    camera->clipStack.Push(terrainToWorld);
    TMat3F inverse{};
    // The inverse of the combined matrix has the camera's position in terrain space as its
    // translation. If there is no inverse the origin stands in, so a point is pushed either way.
    const Point3F eye = VX::InvertPlacement(camera->cameraStack.Top(), &inverse) ? inverse.p : Point3F{0, 0, 0};
    camera->points.Push(eye);

    // Set on each draw as well as at loading, so that a range or shift changed on the grid since
    // then is picked up.
    renderer.SetHeightRange(grid->minHeight, grid->maxHeight);
    renderer.SetSquareShift(static_cast<i32>(grid->squareShift));
    renderer.Setup(&buffer->context);
    renderer.Draw(grid);

    if (camera->worldStack.Count() > 0) camera->worldStack.Pop();
    if (camera->cameraStack.Count() > 0) camera->cameraStack.Pop();
    if (camera->clipStack.Count() > 0) camera->clipStack.Pop();
    if (camera->points.Count() > 0) camera->points.Pop();
    buffer->SetRenderFlags(RenderFlag::kResend, false);
}

// Replaces the heights and square words of one block. The samples form (n + 1) by (n + 1) records
// of 8 bytes: a float height, then a 32-bit word of which the low 16 bits are kept. A block size
// of 32 needs 33 * 33 * 8 = 8712 bytes, which the caller must provide, as no length is passed.
bool GS3DTerrain::SetBlockData(GridPoint blockPosition, const u8* samples, GS3DBuffer* relightBuffer) {
    GridFile* grid = Grid();
    if (grid == nullptr || samples == nullptr || blockPosition.x < 0 || blockPosition.y < 0 ||
        blockPosition.x >= grid->blocksX || blockPosition.y >= grid->blocksY) {
        return false;
    }
    GridBlock* block = grid->GetBlock(blockPosition);
    if (block == nullptr) return false;
    // A block made with its size only, as in pattern 100, gets its arrays now, at the terrain's
    // block size.
    if (!block->HasHeightData()) {
        if (!block->SetSize(blockSize, blockSize)) return false;
        if (lightMapShift != -1) block->SetLightMapShift(lightMapShift);
    }
    // The samples are sized by the terrain's block size: a block of another
    // size would be read past their end.
    if (block->blockSize != blockSize || block->blockSizeY != blockSize) return false;
    const i32 n = block->blockSize;
    const i32 side = n + 1;
    const auto sampleAt = [&](i32 row, i32 column, f32* height, u16* word) {
        const u8* at = samples + (static_cast<std::size_t>(row) * side + column) * 8;
        u32 w = 0;
        // Copied bytewise because the sample buffer need not be aligned for floats.
        std::memcpy(height, at, 4);
        std::memcpy(&w, at + 4, 4);
        *word = static_cast<u16>(w & 0xFFFF);
    };
    f32 height = 0;
    u16 word = 0;
    for (i32 c = 0; c < side; ++c) {
        // The sample rows run opposite to the block's, so the last one becomes height row 0. It
        // bounds no further row of squares, and its words are ignored.
        sampleAt(n, c, &height, &word);
        block->heights[c] = height;
    }
    for (i32 r = 1; r <= n; ++r) {
        const i32 row = n - r;
        for (i32 c = 0; c < side; ++c) {
            sampleAt(row, c, &height, &word);
            block->heights[r * side + c] = height;
            // There is one square fewer than heights in each direction, so the last column carries
            // no word. Square row r - 1 takes its words from the samples of height row r: with n =
            // 32, square row 0 reads sample row 31.
            if (c < n) block->squares[(r - 1) * n + c] = word;
        }
    }
    // Must follow the loops, since the range is taken from the finished heights.
    block->UpdateHeightRange();
    grid->AddBlock(block);
    if (relightBuffer != nullptr) RelightBlock(blockPosition, relightBuffer);
    return true;
}

// Lights the block with the buffer's lights, changing their state for the duration and restoring
// it afterwards. Without a light set the block is still relit, with null passed on.
void GS3DTerrain::RelightBlock(GridPoint blockPosition, GS3DBuffer* buffer) {
    GridFile* grid = Grid();
    if (grid == nullptr || buffer == nullptr) return;
    GridBlock* block = grid->GetBlock(blockPosition);
    if (block == nullptr) return;
    LightSet* lights = buffer->context.lights;
    f32 saved[3] = {};
    bool began = false;
    if (lights != nullptr) {
        for (i32 i = 0; i < 3; ++i) {
            saved[i] = lights->ambient[i];
            // Ambient light is capped per channel for this block only: 0.8 under a limit of 0.5
            // counts as 0.5 and returns to 0.8 at the end.
            if (lights->ambient[i] > maxLightColour[i]) lights->ambient[i] = maxLightColour[i];
        }
        // Lighting already begun by someone else is left running. Only a start made here is ended
        // here.
        if (!lights->active) {
            lights->BeginLighting();
            began = true;
        }
        lights->PrepareLights(Point3F{0, 0, 0}, 1e9f, terrainToWorld);
    }
    block->relightPending = 1;
    block->Relight(grid, lights, terrainToWorld.p.x, terrainToWorld.p.y);
    if (lights != nullptr) {
        if (began) lights->EndLighting();
        for (i32 i = 0; i < 3; ++i) lights->ambient[i] = saved[i];
    }
    // The cached textures may still show the old lighting, so they are flushed, except while the
    // frame marker flag is set.
    if (!(buffer->renderFlags & RenderFlag::kFrameMarker) && buffer->context.surface != nullptr) {
        buffer->context.surface->rasterTable->FlushTextureCache(buffer->context.surface);
    }
}

// Converts between world units, squares and blocks. With shift 3 and block size 32, mode 0 turns
// 1000 into square 125, mode 1 into block 3, mode 2 turns square 125 back into 1000, modes 3 and 5
// give its block 3, and mode 4 turns block 3 into 768 units. Each element is read before its
// result is written, so both arrays may be the same.
void GS3DTerrain::ConvertCoords(i32 out[2], const i32 in[2], i32 mode) const {
    for (i32 i = 0; i < 2; ++i) {
        const i32 v = in[i];
        switch (mode) {
            case 0: out[i] = v >> squareShift; break;
            case 1: out[i] = blockSize != 0 ? (v >> squareShift) / blockSize : 0; break;
            // Shifted as unsigned, so that negative or large values wrap instead of overflowing a
            // signed type.
            case 2: out[i] = static_cast<i32>(static_cast<u32>(v) << squareShift); break;
            case 3:
            case 5: out[i] = blockSize != 0 ? v / blockSize : 0; break;
            case 4:
                out[i] = static_cast<i32>((static_cast<u32>(v) * static_cast<u32>(blockSize)) << squareShift);
                break;
            default: out[i] = v; break;
        }
    }
}
