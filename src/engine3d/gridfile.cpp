// Terrain grid files: the ".qtf" reader and writer, the block map, the block
// cache with its least-recently-used eviction, and the block file names.

#include "engine3d/gridfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/blockstream.h"
#include "core/readgrow.h"
#include "engine3d/materiallist.h"

// Looks up terrain blocks by map position and loads their data when it is first needed. GridFile
// turns a position into a block id through blockMap, and BlockCache uses that id as an index into
// its entries. An entry without height data goes through LoadEntry, which locks the block's file
// in the resource manager, stamps the entry and evicts the oldest ones past the limit. The use
// counter and the limit are shared by all grids, while loadedCount belongs to one cache. The
// manager and the grid's name must be set before blocks are added or looked up, since file names
// are built from that name.
ResourceTypeGridFile resourceTypeQTF(".qtf");
ResourceTypeGridBlock resourceTypeQTB(".qtb");

namespace {

Persistent::TaggedClass<GridFile> gridFileClass("GridFile", MakeTag("GFIL"));

// The bytes still to come in s when it can tell (the body of a tagged block
// of known size); UINT32_MAX otherwise.
u32 BytesLeft(StreamIO* s) {
    auto* block = dynamic_cast<BlockStream*>(s);
    if (block == nullptr || block->GetBlockSize() == 0) return UINT32_MAX;
    const u32 position = block->GetPosition();
    // A position past the end gives 0 instead of a wrapped, huge count. With a block size of 100
    // and a position of 40 the answer is 60.
    return position < block->GetBlockSize() ? block->GetBlockSize() - position : 0;
}

// The index of the '.' that starts a name's extension, or -1. Only the last
// path component counts (a volume's or directory's '.' is not an extension),
// and a '.' that starts that component does not either.
i64 ExtensionDot(const char* name) {
    const char* component = name;
    for (const char* p = name; *p != 0; ++p)
        if (*p == '\\' || *p == '/' || *p == '|') component = p + 1;
    // The search starts at the last component but the result counts from the start of the name:
    // "a\b.qtf" gives 3, while "maps.v2\grid" gives -1.
    const char* dot = std::strrchr(component, '.');
    if (dot == nullptr || dot == component) return -1;
    return dot - name;
}

// The text need not be terminated, so a name that fills its 16 characters can be passed. The
// caller owns the copy.
char* CopyString(const char* text, std::size_t length) {
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// On false the value was not stored and still belongs to the caller.
template <typename T>
bool Append(Vector<T>* list, T value) {
    const i32 n = list->Count();
    if (!list->SetSize(n + 1)) return false;
    (*list)[n] = value;
    return true;
}

// A grid of more blocks than this is refused (a 4096 x 4096 map).
constexpr i64 kMaxMapEntries = i64{1} << 24;
// levelCount + squareShift - 1 must stay a valid shift of a 32-bit coordinate.
constexpr u32 kMaxLevels = 10;  // a block of 512 squares
// With both limits reached the shift is 10 + 16 - 1 = 25.
constexpr u32 kMaxSquareShift = 16;

bool ValidMapSize(i32 x, i32 y) {
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass. A
    // side of 0 is valid and means an empty map.
    return x >= 0 && y >= 0 && static_cast<i64>(x) * y <= kMaxMapEntries;
}

// The block's 16-character name, which need not be terminated.
std::size_t BlockNameLength(const GridBlock* block) { return strnlen(block->name, sizeof block->name); }

}  // namespace

// ---- names and counted strings -----------------------------------------------------------

const char* MakeBlockFileName(u32 id, const char* baseName) {
    static char buffer[256];
    const char* base = baseName != nullptr ? baseName : "";
    const i64 dot = ExtensionDot(base);
    const int stem = dot >= 0 ? static_cast<int>(dot) : static_cast<int>(std::strlen(base));
    // For "land.qtf" and id 7 the stem is 4 characters and the result "land#7.qtb".
    const int n = std::snprintf(buffer, sizeof buffer, "%.*s#%u%s", stem, base, id, ".qtb");
    // A cut name could name another block's file: none is better.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) buffer[0] = 0;
    return buffer;
}

char* ReplaceExtension(const char* name, const char* extension) {
    if (name == nullptr) return nullptr;
    const std::size_t length = std::strlen(name);
    if (extension == nullptr) return CopyString(name, length);
    const i64 dot = ExtensionDot(name);
    const std::size_t stem = dot >= 0 ? static_cast<std::size_t>(dot) : length;
    const std::size_t extensionLength = std::strlen(extension);
    // "land.tga" with ".qmt" takes 4 + 4 + 1 characters; the second copy below brings the
    // terminator along.
    char* result = new (std::nothrow) char[stem + extensionLength + 1];
    if (result == nullptr) return nullptr;
    std::memcpy(result, name, stem);
    std::memcpy(result + stem, extension, extensionLength + 1);
    return result;
}

char* ReadCountedString(StreamIO* s, bool* ok) {
    bool unused = false;
    bool& good = ok != nullptr ? *ok : unused;
    // Failure is assumed first, so each early return reports it without further code; the empty
    // string and the complete read set the flag to true.
    good = false;
    u32 length = 0;
    if (!s->ReadValue(&length)) return nullptr;
    if (length == 0) {
        good = true;
        return nullptr;
    }
    // The length is checked before it sizes the allocation, so a damaged length field costs no
    // large buffer.
    if (length > kMaxCountedString || length > BytesLeft(s)) return nullptr;
    char* text = new (std::nothrow) char[length + 1];
    if (text == nullptr) return nullptr;
    if (!s->Read(length, text)) {
        delete[] text;
        return nullptr;
    }
    text[length] = 0;
    good = true;
    return text;
}

void WriteCountedString(const char* string, StreamIO* s) {
    // Null and "" are both stored as length 0 and both read back as null. Write errors are not
    // reported here; GridFile::Write looks at the stream's status at the end.
    const u32 length = string != nullptr ? static_cast<u32>(std::strlen(string)) : 0;
    s->WriteValue(length);
    if (length != 0) s->Write(length, string);
}

// ---- the block cache ------------------------------------------------------------------

u32 BlockCache::blockUseCounter = 0;
i32 BlockCache::maxLoadedBlocks = -1;
bool BlockCache::touchOnEveryAccess = true;

BlockCache::BlockCache() = default;

BlockCache::~BlockCache() {
    for (BlockEntry* entry : entries) {
        if (entry == nullptr) continue;
        delete[] entry->name;
        // The unlock goes through the resource's own manager, which also holds when the cache's
        // manager was changed after the lock was taken.
        if (entry->resource != nullptr) entry->resource->manager->Unlock(entry->resource, 0);
        delete entry;
    }
    delete[] baseName;
}

// An entry can have a resource and still no data: eviction frees the heights but leaves the block
// object in place.
bool BlockCache::HasData(const BlockEntry* entry) {
    if (entry->resource == nullptr || entry->resource->object == nullptr) return false;
    return static_cast<const GridBlock*>(entry->resource->object)->HasHeightData();
}

// With touchOnEveryAccess false the stamp made at loading stays, so blocks are evicted in the
// order they were loaded. The counter is incremented before use, so the first stamp is 1 and 0
// stays free to mean "not counted".
void BlockCache::Stamp(BlockEntry* entry) {
    if (HasData(entry) && (touchOnEveryAccess || entry->lastUse == 0)) entry->lastUse = ++blockUseCounter;
}

GridBlock* BlockCache::GetBlockById(u32 id) {
    if (id >= static_cast<u32>(entries.Count())) return nullptr;
    BlockEntry* entry = entries[static_cast<i32>(id)];
    // The id is compared as well as the index, because ids read from a file need not match their
    // places in the list.
    if (entry == nullptr || entry->id != id) return nullptr;
    if (HasData(entry)) {
        Stamp(entry);
    } else {
        // Callers can wait here while another one loads the same block. Without the second test
        // each of them would load it again.
        std::lock_guard<std::mutex> guard(lock);
        if (HasData(entry))
            Stamp(entry);  // another caller loaded it meanwhile
        else
            LoadEntry(entry);
    }
    return entry->resource != nullptr ? static_cast<GridBlock*>(entry->resource->object) : nullptr;
}

void BlockCache::LoadEntry(BlockEntry* entry) {
    if (resourceManager == nullptr) return;
    if (HasData(entry)) {
        --loadedCount;
        entry->lastUse = 0;
        entry->resource->manager->Unlock(entry->resource, static_cast<u32>(-1));
        entry->resource = nullptr;
        resourceManager->Purge(false);
    }
    const char* name = MakeBlockFileName(entry->id, baseName);
    // An empty name means that the file name did not fit the buffer; it is treated like a file
    // that could not be locked.
    ResourceObject* loaded = name[0] != 0 ? resourceManager->Lock(name) : nullptr;
    // A file whose block could not be built leaves the entry without a
    // resource, so that the next access tries again.
    if (loaded != nullptr && loaded->object == nullptr) {
        resourceManager->Unlock(loaded);
        loaded = nullptr;
    }
    if (entry->resource != nullptr) entry->resource->manager->Unlock(entry->resource);
    entry->resource = loaded;
    // A block file does not store its id: the entry gives it, so that keys
    // made from the id (the renderer's texture keys) tell blocks apart.
    if (loaded != nullptr) static_cast<GridBlock*>(loaded->object)->id = entry->id;
    if (HasData(entry)) {
        ++loadedCount;
        entry->lastUse = ++blockUseCounter;
        // The lock is already held by GetBlockById and std::mutex is not recursive, so Evict must
        // not be called here. The block just loaded has the highest stamp and is the last to be
        // chosen.
        EvictLocked(nullptr);
    }
}

void BlockCache::AddBlock(GridBlock* block) {
    if (block == nullptr) return;
    auto* entry = new (std::nothrow) BlockEntry;
    if (entry == nullptr) return;
    entry->id = block->id;
    entry->name = CopyString(block->name, BlockNameLength(block));
    const char* name = MakeBlockFileName(block->id, baseName);
    if (resourceManager != nullptr && name[0] != 0) {
        // A block of an earlier grid of the same name that nobody holds any
        // more would otherwise answer for this one.
        ResourceObject* stale = resourceManager->Find(name);
        // A stale block that is still locked is left alone, since its holders may still use it.
        if (stale != nullptr && stale->object != nullptr && stale->locks == 0) resourceManager->Unload(stale);
        if (resourceManager->AddObject(name, block, false)) entry->resource = resourceManager->Lock(name);
    }
    // If the list cannot grow, nothing could reach the entry later, so its lock, name and memory
    // are given back here.
    if (!Append(&entries, entry)) {
        if (entry->resource != nullptr) entry->resource->manager->Unlock(entry->resource);
        delete[] entry->name;
        delete entry;
    }
}

bool BlockCache::AppendEntry(u32 id, const char* blockName) {
    auto* entry = new (std::nothrow) BlockEntry;
    if (entry == nullptr) return false;
    entry->id = id;
    if (blockName != nullptr) {
        entry->name = CopyString(blockName, std::strlen(blockName));
        if (entry->name == nullptr) {
            delete entry;
            return false;
        }
    }
    if (!Append(&entries, entry)) {
        delete[] entry->name;
        delete entry;
        return false;
    }
    return true;
}

// Compares addresses, not ids. GridFile::AddBlock relies on it to avoid giving a registered block
// a second id.
bool BlockCache::HoldsBlock(const GridBlock* block) const {
    for (const BlockEntry* entry : entries)
        if (entry != nullptr && entry->resource != nullptr && entry->resource->object == block) return true;
    return false;
}

void BlockCache::Evict(Vector<u32>* idList) {
    std::lock_guard<std::mutex> guard(lock);
    EvictLocked(idList);
}

void BlockCache::EvictLocked(Vector<u32>* idList) {
    // A negative limit must leave here; otherwise -1 would be below a count of 0 and the loop
    // would start evicting.
    if (maxLoadedBlocks < 0 || loadedCount <= maxLoadedBlocks) return;
    // Each pass frees the lowest non-zero stamp. With a limit of 2 and stamps 5, 9 and 7, the
    // block stamped 5 loses its data and the loop ends. Ids therefore reach idList oldest first.
    while (loadedCount > maxLoadedBlocks) {
        BlockEntry* oldest = nullptr;
        for (BlockEntry* entry : entries)
            if (entry != nullptr && entry->lastUse != 0 && (oldest == nullptr || entry->lastUse < oldest->lastUse))
                oldest = entry;
        // loadedCount can exceed the number of stamped entries, because NotifyBlockMissing raises
        // it without stamping one. The loop must then stop for lack of a candidate.
        if (oldest == nullptr) break;
        // Only the data goes. The entry keeps its resource and lock, so the block object itself
        // remains.
        if (oldest->resource != nullptr && oldest->resource->object != nullptr)
            static_cast<GridBlock*>(oldest->resource->object)->FreeData();
        oldest->lastUse = 0;
        if (idList != nullptr) Append(idList, oldest->id);
        --loadedCount;
    }
}

// ---- the grid file ---------------------------------------------------------------------

Persistent::AbstractTaggedClass* GridFile::GetTaggedClass() { return &gridFileClass; }

GridFile::GridFile() = default;

GridFile::~GridFile() {
    delete[] blockMap;
    delete[] materialListName;
    if (materialListEntry != nullptr) materialListEntry->manager->Unlock(materialListEntry);
}

i32 GridFile::Read(StreamIO* s, u32 version, i32) {
    if (version > kVersion) return Persistent::PERSIST_READ_FAILED;
    bool ok = false;
    char* name = ReadCountedString(s, &ok);
    if (!ok) return Persistent::PERSIST_READ_FAILED;
    SetMaterialListName(name);
    delete[] name;

    // The order of these reads is the file layout and must match Write. Values go straight into
    // the members, so a failed read leaves the grid partly changed.
    if (!s->ReadValue(&blockCount) || !s->ReadValue(&levelCount) || !s->ReadValue(&squareShift) ||
        !s->Read(sizeof extra, extra) || !s->ReadValue(&originX) || !s->ReadValue(&originY) ||
        !s->ReadValue(&minHeight) || !s->ReadValue(&maxHeight) || !s->ReadValue(&blocksX) ||
        !s->ReadValue(&blocksY))
        return Persistent::PERSIST_READ_FAILED;
    if (levelCount > kMaxLevels || squareShift > kMaxSquareShift || !ValidMapSize(blocksX, blocksY))
        return Persistent::PERSIST_READ_FAILED;
    // Version 0 has no pattern field, so the member keeps the value it had.
    if (version == 1 && !s->ReadValue(&pattern)) return Persistent::PERSIST_READ_FAILED;

    const i64 mapEntries = static_cast<i64>(blocksX) * blocksY;
    // The size check above bounds this to 2^24 * 4 = 2^26 bytes, which fits in 32 bits.
    const u32 mapBytes = static_cast<u32>(mapEntries * 4);
    if (mapBytes > BytesLeft(s)) return Persistent::PERSIST_READ_FAILED;
    std::vector<u8> map;
    if (!ReadGrowing(s, mapBytes, &map)) return Persistent::PERSIST_READ_FAILED;
    u32* newMap = nullptr;
    if (mapEntries > 0) {
        newMap = new (std::nothrow) u32[static_cast<std::size_t>(mapEntries)];
        if (newMap == nullptr) return Persistent::PERSIST_READ_FAILED;
        std::memcpy(newMap, map.data(), mapBytes);
    }
    delete[] blockMap;
    blockMap = newMap;

    // The count is compared with the remaining bytes divided by 8, as entryCount * 8 could wrap.
    // With 80 bytes left at most 10 entries are accepted.
    u32 entryCount = 0;
    if (!s->ReadValue(&entryCount)) return Persistent::PERSIST_READ_FAILED;
    // Each entry takes at least an id and a length.
    if (entryCount > BytesLeft(s) / 8) return Persistent::PERSIST_READ_FAILED;
    // Entries are appended in file order, and a lookup uses the id as the index. In an empty
    // cache, an id 5 stored third lands at index 2, where a lookup of 5 does not reach it.
    for (u32 i = 0; i < entryCount; ++i) {
        u32 id = 0;
        if (!s->ReadValue(&id)) return Persistent::PERSIST_READ_FAILED;
        char* blockName = ReadCountedString(s, &ok);
        // A null name is valid for an entry stored with length 0, so ok decides and not the
        // pointer. AppendEntry copies the name, which is why it is freed on both outcomes.
        const bool appended = ok && blockCache.AppendEntry(id, blockName);
        delete[] blockName;
        if (!appended) return Persistent::PERSIST_READ_FAILED;
    }
    return s->GetStatus() == STRM_OK ? Persistent::PERSIST_OK : Persistent::PERSIST_READ_FAILED;
}

// The version argument is ignored: the version 1 layout, with pattern, is what gets written.
i32 GridFile::Write(StreamIO* s, u32, i32) {
    // A name the reader would refuse makes a file that cannot be loaded.
    auto unreadable = [](const char* text) { return text != nullptr && std::strlen(text) > kMaxCountedString; };
    // Names are checked before the first write, so a grid refused for a long name leaves none of
    // its body in the stream.
    if (unreadable(materialListName)) return Persistent::PERSIST_WRITE_FAILED;
    for (const BlockEntry* entry : blockCache.entries)
        if (unreadable(entry->name)) return Persistent::PERSIST_WRITE_FAILED;
    WriteCountedString(materialListName, s);
    s->WriteValue(blockCount);
    s->WriteValue(levelCount);
    s->WriteValue(squareShift);
    s->Write(sizeof extra, extra);
    s->WriteValue(originX);
    s->WriteValue(originY);
    s->WriteValue(minHeight);
    s->WriteValue(maxHeight);
    s->WriteValue(blocksX);
    s->WriteValue(blocksY);
    s->WriteValue(pattern);
    const i64 mapEntries = static_cast<i64>(blocksX) * blocksY;
    // An empty map has no array and adds no bytes; Read leaves blockMap null for it in the same
    // way.
    if (mapEntries != 0) {
        if (blockMap == nullptr || !ValidMapSize(blocksX, blocksY)) return Persistent::PERSIST_WRITE_FAILED;
        s->Write(static_cast<u32>(mapEntries * 4), blockMap);
    }
    s->WriteValue(static_cast<u32>(blockCache.entries.Count()));
    for (const BlockEntry* entry : blockCache.entries) {
        s->WriteValue(entry->id);
        WriteCountedString(entry->name, s);
    }
    return s->GetStatus() == STRM_OK ? Persistent::PERSIST_OK : Persistent::PERSIST_WRITE_FAILED;
}

u32* GridFile::GetBlockIdAddress(GridPoint position) {
    if (blockMap == nullptr || position.x < 0 || position.y < 0 || position.x >= blocksX || position.y >= blocksY)
        return nullptr;
    // Rows follow each other: with blocksX = 4, position (2, 3) is entry 3 * 4 + 2 = 14.
    return blockMap + static_cast<i64>(position.y) * blocksX + position.x;
}

GridBlock* GridFile::GetBlock(GridPoint position) {
    const u32* id = GetBlockIdAddress(position);
    return id != nullptr ? blockCache.GetBlockById(*id) : nullptr;
}

// Only the id is recorded, so the block must have got its id from AddBlock first.
bool GridFile::SetBlock(GridPoint position, GridBlock* block) {
    u32* id = GetBlockIdAddress(position);
    if (block == nullptr || id == nullptr) return false;
    *id = block->id;
    return true;
}

void GridFile::AddBlock(GridBlock* block) {
    if (block == nullptr) return;
    if (block->levelCount > 0 && static_cast<u32>(block->levelCount) > levelCount)
        levelCount = static_cast<u32>(block->levelCount);
    // The starting range is inverted (1e20 to -1e20), so the first block with ordinary heights
    // sets both ends. The range only widens here, and it does so before the test below, so adding
    // a held block again takes in its new heights.
    if (block->minHeight < minHeight) minHeight = block->minHeight;
    if (block->maxHeight > maxHeight) maxHeight = block->maxHeight;
    if (blockCache.HoldsBlock(block)) return;
    // The id must be set before the cache sees the block, as it goes into both the entry and the
    // file name. Lookups rely on blockCount and the number of entries advancing together.
    block->id = blockCount++;
    blockCache.AddBlock(block);
}

bool GridFile::SetBlockMapSize(i32 x, i32 y) {
    if (!ValidMapSize(x, y)) return false;
    const i64 count = static_cast<i64>(x) * y;
    u32* map = nullptr;
    if (count > 0) {
        // The new array is obtained before the old one is touched, so a failure keeps the old map.
        // New positions hold 0, which is also the id of a new grid's first block.
        map = new (std::nothrow) u32[static_cast<std::size_t>(count)]();
        if (map == nullptr) return false;
    }
    if (blockMap != nullptr && map != nullptr) {
        // Rows are copied one by one because their width can change. From 4 x 4 to 6 x 3, three
        // rows of 4 ids are kept, and row 1 moves from offset 4 to offset 6.
        const i32 keepX = x < blocksX ? x : blocksX;
        const i32 keepY = y < blocksY ? y : blocksY;
        for (i32 row = 0; row < keepY; ++row)
            std::memcpy(map + static_cast<i64>(row) * x, blockMap + static_cast<i64>(row) * blocksX,
                        static_cast<std::size_t>(keepX) * sizeof(u32));
    }
    delete[] blockMap;
    blockMap = map;
    blocksX = x;
    blocksY = y;
    return true;
}

bool GridFile::SetResourceManager(ResourceManager* manager) {
    resourceManager = manager;
    blockCache.resourceManager = manager;
    return true;
}

// The name decides which files later loads open; entries already loaded keep their resources. The
// extension does not matter to block names, since MakeBlockFileName cuts it off.
void GridFile::SetName(const char* name) {
    delete[] blockCache.baseName;
    blockCache.baseName = ReplaceExtension(name, ".qtf");
}

void GridFile::SetMaterialListName(const char* name) {
    if (name == materialListName) return;
    // The new string is built before the old one is freed, because name may point into the old
    // one.
    char* replaced = ReplaceExtension(name, ".qmt");
    delete[] materialListName;
    materialListName = replaced;
}

void GridFile::SetMaterialList(ResourceObject* entry) {
    if (materialListEntry != nullptr) materialListEntry->manager->Unlock(materialListEntry);
    materialListEntry = nullptr;
    materialList = nullptr;
    if (entry == nullptr) return;
    // A lock through the manager also takes the entry off its purge list.
    std::string name = entry->file != nullptr ? entry->file : "";
    if (entry->dir != nullptr) name = std::string(entry->dir) + "\\" + name;
    materialListEntry = entry->manager->Lock(name.c_str());
    // The object is an untyped pointer, so the resource type is tested before the cast. An entry
    // of another type stays locked but gives no material list.
    if (materialListEntry != nullptr && dynamic_cast<VX::ResourceTypeVXMaterialList*>(materialListEntry->type))
        materialList = static_cast<VX::MaterialList*>(materialListEntry->object);
}

bool GridFile::NotifyBlockMissing(GridPoint position) {
    if (!onBlockMissing || !onBlockMissing(position)) return false;
    ++blockCache.loadedCount;
    return true;
}

bool GridFile::NotifyBlockReleased(u32 blockId) {
    if (onBlockReleased && blocksX > 0) {
        const u32 width = static_cast<u32>(blocksX);
        // This reverses the row-major index: with a width of 4, id 14 gives (2, 3). It takes ids
        // to be numbered in map order and does not consult blockMap.
        onBlockReleased(GridPoint{static_cast<i32>(blockId % width), static_cast<i32>(blockId / width)});
    }
    return true;
}

// ---- resource types ----------------------------------------------------------------------

void* ResourceTypeGridFile::Construct(StreamIO* stream, u32) {
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(stream, &status);
    // The stream may hold an object of another class; that object is deleted and null returned, so
    // the resource gets no object.
    auto* grid = dynamic_cast<GridFile*>(object);
    if (grid == nullptr) delete object;
    return grid;
}

// The cast must name the type whose pointer Construct returned, since a void pointer carries no
// type to adjust from.
void ResourceTypeGridFile::Destroy(void* object) { delete static_cast<GridFile*>(object); }

void* ResourceTypeGridBlock::Construct(StreamIO* stream, u32) {
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(stream, &status);
    // For a file of another class the null returned here is what LoadEntry meets as a resource
    // without an object, and it then leaves the entry open for another try.
    auto* block = dynamic_cast<GridBlock*>(object);
    if (block == nullptr) delete object;
    return block;
}

void ResourceTypeGridBlock::Destroy(void* object) { delete static_cast<GridBlock*>(object); }
