// A terrain grid: the map of which block lies at each block position, the
// material list's name, the grid's height range and level count, and a cache
// that loads each block from its own ".qtb" file on demand and frees the data
// of the least recently used blocks past a process-wide limit. Stored as ".qtf".
#pragma once

#include <functional>
#include <mutex>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/vector.h"
#include "engine3d/gridblock.h"
#include "platform/basetypes.h"

namespace VX {
class MaterialList;
struct Material;
}  // namespace VX

// One block of the cache (owned by it).
struct BlockEntry {
    ResourceObject* resource = nullptr;  // locked; null until loaded or registered
    u32 id = 0;
    char* name = nullptr;  // owned copy of the block's 16-character name
    u32 lastUse = 0;       // 0: not counted as loaded
};

class BlockCache {
public:
    BlockCache();
    // Frees each entry's name, unlocks its resource (delay 0) and frees it.
    ~BlockCache();
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // The block of an id, loading its file when it has no height data; null
    // when the id is out of range, the entry holds another id or has no
    // resource. A block without data is returned all the same.
    GridBlock* GetBlockById(u32 id);
    // Registers a block built in memory under its file name and appends an
    // entry for it (not counted as loaded until it is stamped). The manager
    // owns the block from then on; an unlocked block of that name left by an
    // earlier grid is unloaded first. When the name is held by a locked
    // object, or there is no manager, the entry has no resource and the
    // block stays the caller's.
    void AddBlock(GridBlock* block);
    // Whether some entry's resource object is the block.
    bool HoldsBlock(const GridBlock* block) const;
    // While more than maxLoadedBlocks are loaded, frees the data of the least
    // recently used one and appends its id to idList (when given).
    void Evict(Vector<u32>* idList);
    // Appends an entry read from a grid file (no resource, lastUse 0); the
    // name (may be null) is copied. False when memory ran out.
    bool AppendEntry(u32 id, const char* blockName);

    // Fields, in order.
    Vector<BlockEntry*> entries{5};  // entry for block id i at index i
    i32 loadedCount = 0;
    char* baseName = nullptr;  // owned: the grid's name with ".qtf"
    ResourceManager* resourceManager = nullptr;
    std::mutex lock;

    // Shared by every grid file.
    static u32 blockUseCounter;     // incremented for every stamp
    static i32 maxLoadedBlocks;     // -1: no limit
    static bool touchOnEveryAccess;  // false: an access does not refresh a stamp

private:
    void LoadEntry(BlockEntry* entry);
    static bool HasData(const BlockEntry* entry);
    // The stamp rule of an access: a block with data gets a new stamp when
    // every access touches or it has none yet.
    static void Stamp(BlockEntry* entry);
    // Evict with the lock already held.
    void EvictLocked(Vector<u32>* idList);
};

class GridFile : public Persistent::VersionedBase {
public:
    static constexpr u32 kVersion = 1;

    GridFile();
    // Frees the block map and the material-list name, destroys the cache and
    // unlocks the material list's entry.
    ~GridFile() override;
    GridFile(const GridFile&) = delete;
    GridFile& operator=(const GridFile&) = delete;

    // The ".qtf" body after the version word; versions 0 and 1 read, 1
    // written. Read answers 3 for a short or failed read, an unknown
    // version, more than 10 levels, a square shift above 16, a negative map
    // side or more than 2^24 map entries, a counted string longer than
    // kMaxCountedString, or counts the stream cannot hold. Write answers 4
    // for a missing block map of non-zero size, a name longer than
    // kMaxCountedString or a failed write.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // The map entry of a block position; null outside the map.
    u32* GetBlockIdAddress(GridPoint position);
    // The block at a map position; null outside the map or without a block.
    GridBlock* GetBlock(GridPoint position);
    // The position takes the block's id; false for a null block or a position off the map.
    bool SetBlock(GridPoint position, GridBlock* block);
    // Widens the level count and height range by the block and, when no
    // entry holds it yet, gives it the next id and adds it to the cache.
    void AddBlock(GridBlock* block);
    // Replaces the map by a zeroed one of the new size keeping the
    // overlapping entries; false (old map kept) for no memory or a bad size
    // (a negative side, more than 2^24 entries).
    bool SetBlockMapSize(i32 x, i32 y);
    void SetSquareShift(u32 shift) { squareShift = shift; }
    bool SetResourceManager(ResourceManager* manager);
    void SetName(const char* name);
    void SetMaterialListName(const char* name);
    void SetMaterialList(ResourceObject* entry);
    // Asks onBlockMissing for the block's data; true when it supplied it.
    bool NotifyBlockMissing(GridPoint position);
    // Tells onBlockReleased the position (id mod blocksX, id div blocksX) of
    // a freed block (nothing on an empty map); always true.
    bool NotifyBlockReleased(u32 blockId);

    // Height and surface at a point in grid units; false off the grid, for a
    // missing block, or a square not drawn at level 0.
    bool GetHeight(GridPointF point, f32* out, bool ignoreLevelLimit);
    bool GetSurfaceInfo(GridPointF point, SurfaceInfo* info);

    // Fields, in order.
    u32 blockCount = 0;
    u32 levelCount = 0;
    u32 squareShift = 0;
    i32 blocksX = 0;
    i32 blocksY = 0;
    u32 extra[6] = {};  // kept and stored unchanged
    i32 originX = 0;
    i32 originY = 0;
    f32 minHeight = 1e20f;
    f32 maxHeight = -1e20f;
    u32* blockMap = nullptr;  // owned, blocksX * blocksY ids, row-major
    ResourceObject* materialListEntry = nullptr;  // one lock held
    VX::MaterialList* materialList = nullptr;
    BlockCache blockCache;
    u32 pattern = 0;                  // block-creation pattern; stored, not used here
    char* materialListName = nullptr;  // owned, ends in ".qmt"
    ResourceManager* resourceManager = nullptr;
    std::function<bool(GridPoint)> onBlockMissing;  // true: the data is there now
    std::function<void(GridPoint)> onBlockReleased;
};

// The surface under a point (filled by the surface query).
struct SurfaceInfo {
    f32 fraction = 0;  // 1.0
    f32 x = 0, y = 0;  // the query point in grid units
    f32 height = 0;
    Point3F normal{0, 0, 0};  // unit
    u32 object = 0;
    VX::Material* material = nullptr;  // the square's material; not owned
    u32 reserved = 0;
    u32 blockId = 0;
};

// In both functions below only a '.' in the last path component (after the
// last '\\', '/' or '|') and not at its start begins an extension, so a
// volume or directory name with a '.' keeps it.
//
// A block's file name, "<base up to its extension>#<id>.qtb" (or
// "<base>#<id>.qtb" without one), in one 256-byte buffer shared by every
// caller, valid until the next call; empty when it would not fit. A null
// base counts as empty.
const char* MakeBlockFileName(u32 id, const char* baseName);
// The name up to its extension followed by the extension (appended when the
// name has none); a null extension copies the name; null gives null. The
// result is new[]-allocated; null when memory ran out.
char* ReplaceExtension(const char* name, const char* extension);
// Longest counted string a reader accepts, in characters.
inline constexpr u32 kMaxCountedString = 255;
// A u32 length n then n characters; null for a failed read, n = 0 or a length
// beyond kMaxCountedString or what the stream holds. *ok (when given) tells
// n = 0 (true) from a failure (false). The result is new[]-allocated and
// terminated.
char* ReadCountedString(StreamIO* s, bool* ok = nullptr);
void WriteCountedString(const char* string, StreamIO* s);

// ".qtf" and ".qtb": one stored grid file or block, built by Persistent::Base::Load.
class ResourceTypeGridFile : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};
class ResourceTypeGridBlock : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};
extern ResourceTypeGridFile resourceTypeQTF;
extern ResourceTypeGridBlock resourceTypeQTB;
