// The engine's resource manager: every file under the search directories and
// every named item of the mounted volumes, keyed by directory and file name,
// loaded on the first lock through the resource type registered for the
// name's extension and purged a while after the last lock goes. Also the write
// check that file writers consult, with its process-wide list of writable
// directories.
//
// Names use '\' between directory and file; '/' (what the platform's full
// paths use) counts as the same separator.
#pragma once

#include "core/stream.h"
#include "platform/basetypes.h"

// ---- resource types ----------------------------------------------------------------

// The loader for one file extension. One static instance per loader class; it
// links itself into the global list of types when it is constructed.
class ResourceType {
public:
    static constexpr u32 DEFAULT_PURGE_DELAY = 300000;  // milliseconds

    // extension: a file name or just ".ext"; only what follows its last '.'
    // counts (see PackExtension).
    explicit ResourceType(const char* extension, u32 purgeDelay = DEFAULT_PURGE_DELAY);
    virtual ~ResourceType();
    ResourceType(const ResourceType&) = delete;
    ResourceType& operator=(const ResourceType&) = delete;

    // Builds the resource from size bytes of the stream; null on failure.
    virtual void* Construct(StreamIO* stream, u32 size) = 0;
    virtual void Destroy(void* object) = 0;

    // The characters after the last '.', lower-cased, at most 4, from the
    // lowest byte up; missing bytes are 0xFF. No extension (or a name ending
    // in '.') gives 0xFFFFFFFF: "a.DAT" packs to 0xFF746164.
    static u32 PackExtension(const char* fileName);

    u32 extension;
    u32 purgeDelay;
    ResourceType* next = nullptr;
};

// The first registered type with the packed extension, or null.
ResourceType* FindResourceType(u32 extension);

// Raw bytes. The record comes from new; an owned block from new[].
struct RawData {
    u32 owns = 0;  // the block belongs to the record
    u8* data = nullptr;
    u32 size = 0;
};

// ".dat": the record and its owned block are freed when the resource goes.
class ResourceTypeRawData : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

// ".sdt": the data lives as long as the program; Destroy keeps it.
class ResourceTypeStaticRawData : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

// ---- entries -------------------------------------------------------------------------

// ResourceObject flags.
enum ResourceFlags : u32 {
    RES_VOLUME_ITEM = 1,  // an item of a mounted volume
    RES_LOOSE_FILE = 2,   // a file found on the search path
    RES_TEMPORARY = 4,    // dropped when purged or when a rescan no longer finds it
    RES_RLE = 8,          // stored run-length coded
    RES_LZH = 16,         // stored LZH-compressed
};

class ResourceManager;

struct MountedVolume {
    MountedVolume* next = nullptr;
    const char* locDir = nullptr;  // directory of the volume file
    const char* dir = nullptr;     // key
    const char* file = nullptr;
    u32 references = 0;
    u32 size = 0;
};

// One known resource name. Directory and file names are interned, so equal
// names are equal pointers.
struct ResourceObject {
    ResourceObject* newer = nullptr;  // purge list
    ResourceObject* older = nullptr;
    ResourceObject* nextInTable = nullptr;
    ResourceObject* next = nullptr;  // list of all entries
    ResourceObject* prev = nullptr;
    void* object = nullptr;  // the loaded resource
    u32 flags = 0;           // ResourceFlags
    MountedVolume* volume = nullptr;
    const char* dir = nullptr;  // key: directory below a search directory (null at the top)
    const char* file = nullptr;
    const char* locDir = nullptr;  // the disk file holding the bytes (the volume file for an item)
    const char* locFile = nullptr;
    u32 offset = 0;  // where the stored bytes start in that file
    u32 size = 0;    // the file's size, or the item's decoded size
    ResourceType* type = nullptr;
    ResourceManager* manager = nullptr;
    u32 locks = 0;
    u32 expiry = 0;  // tick count
};

// ---- the manager ---------------------------------------------------------------------

class ResourceManager {
public:
    ResourceManager();
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Finds the name, loads it when it is not loaded and takes a lock; null
    // for an unknown name or one that cannot be loaded.
    ResourceObject* Lock(const char* name);
    // Drops a lock; the last one puts the entry on the purge list, to expire
    // after delay ms (0: its type's delay). Null is ignored.
    void Unlock(ResourceObject* entry, u32 delay = 0);
    // The entry of a name ("dir\file" or "file"), without a lock; or null.
    ResourceObject* Find(const char* name);
    // Registers an object built in memory under a name whose extension has a
    // type; fails when the name already holds an object. With keepLocked the
    // entry keeps one lock, else it goes on the purge list.
    bool AddObject(const char* name, void* object, bool keepLocked);
    // Frees released resources whose delay has passed (all of them with all).
    void Purge(bool all);
    // Takes the entry off the purge list and frees its object now.
    void Unload(ResourceObject* entry);

    // Mounts a volume known as a loose file (one more reference when it is
    // mounted already) and registers its named items.
    bool AddVolume(const char* name);
    // Drops a reference; the last one removes the volume's items (loaded or
    // locked ones stay until purged).
    void RemoveVolume(const char* name);

    // Rescans the ';'-separated directories.
    void SetSearchPath(const char* path);
    // Registers the files under root\rel (rel may be empty), recursively.
    void ScanDirectory(const char* root, const char* rel);

    // 0: search-path elements starting with '\', holding ':' or a '.' after
    // their first character are skipped.
    u8 anyPath = 1;

    // ---- the write check ----
    // Whether fileName may be written: true when writableDirs is empty, else
    // when the file's directory (relative to the directory that was current
    // when the manager was built) equals one of the ';'-separated elements of
    // writableDirs, ignoring letter case. '/' and '\' are the same separator.
    static bool IsWritablePath(const char* writableDirs, const char* fileName);

    // The process-wide list of writable directories, ';'-separated; null when
    // none is installed. The program installs none, so nothing is refused.
    static const char* writableDirectories;

    // The current directory when the manager was built (empty before that);
    // IsWritablePath takes names under it as relative to it.
    static char startDirectory[1024];
    static u32 startDirectoryLength;
    // Records the current directory as startDirectory.
    static void CaptureStartDirectory();

private:
    void SplitName(const char* name, const char** dir, const char** file);
    ResourceObject* LookupKey(const char* dir, const char* file) const;
    ResourceObject* LookupAll(const char* dir, const char* file, const char* locDir, const char* locFile) const;
    ResourceObject* MakeEntry(const char* dir, const char* file, const char* locDir, const char* locFile);
    void DestroyEntry(ResourceObject* entry);
    void DestroyObject(ResourceObject* entry);
    void RegisterEntry(ResourceObject* entry);
    void UnregisterEntry(ResourceObject* entry);
    void PlaceEntry(ResourceObject* entry, u32 mask);
    u32 BucketOf(const char* dir, const char* file) const;
    void Rehash(u32 newCount);
    static void PurgeUnlink(ResourceObject* entry);
    MountedVolume* FindVolume(const char* dir, const char* file) const;

    MountedVolume* volumes = nullptr;
    ResourceObject purgeList;  // sentinel: older is the most recently released
    ResourceObject allList;    // sentinel: next is the first entry
    ResourceObject** buckets = nullptr;
    u32 bucketCount = 0;
    u32 count = 0;
};

// ---- process-wide functions -------------------------------------------------------------

// The one manager, made on the first call (which adds the current directory
// to the search path); null only when memory ran out. Each call shows the
// files' open entry (base/gsfile.h, FileOpenHooks) the name null, mode null.
ResourceManager* GetResourceManager();

// Appends a directory to the search path and rescans; a directory added
// before succeeds without a rescan. False when the path would reach 1024
// characters.
bool AddSearchPath(const char* dir);

// "volume|item" mounts the volume first. Adds the directory of the (item)
// name to the search path and returns its file-name part, or null.
const char* ResolveResourceName(const char* name);
// True when a name taken from a data file ("item", "dir/item" or
// "volume|item") stays below the search directories: not null or empty, no
// drive, no leading separator and no ".." part. Only such names may be
// resolved, since resolving one adds its directory to the search path.
bool IsContainedResourceName(const char* name);

bool MountVolume(const char* name);
bool UnmountVolume(const char* name);

// A stream over the resource's bytes and their count, or over the file of
// that name when the manager does not know it; null when it cannot be
// opened. The caller deletes the stream. Compressed volume items come out
// decoded. The files' open entry is shown (name, "rb") first.
StreamIO* OpenResourceFile(const char* name, u32* sizeOut);

// Test tooling: destroys the manager with every entry, volume and interned
// name, empties the search path and drops the open hook, so that the next
// GetResourceManager starts afresh.
void ResetResourceManagerForTesting();
