// Engine volumes ("PVOL"): many resource files packed into one file, found by a
// 32-bit id or by name, each stored plain, run-length coded or LZH-compressed.
//
// File layout (little-endian):
//   0  "PVOL"
//   4  u32 directory offset D
//   8  item data, each item behind an 8-byte block header (tag, stored length)
//   D  block "vols": the NUL-terminated item names
//   .. block "voli": 17-byte item records
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/filestream.h"
#include "core/stream.h"
#include "core/vector.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

inline constexpr u32 VOLUME_RECORD_SIZE = 17;    // bytes of one record on disk
inline constexpr u32 VOLUME_NO_NAME = 0xFFFFFFFFu;  // name offset of an unnamed item

enum VolumeCompression : u8 {
    VOL_STORED = 0,
    VOL_RLE = 1,
    VOL_LZH = 3,
};

// One directory record. On disk: id, name, blockOffset, size (u32 each) and
// compression (u8), 17 bytes, packed. The name stays an offset into "vols";
// the name itself is kept beside the records (VolumeStream::GetItemName).
struct VolumeItem {
    u32 id;           // 0: the item has no id
    u32 name;         // offset of the name in the "vols" body, or VOLUME_NO_NAME
    u32 blockOffset;  // file offset of the block header in front of the stored bytes
    u32 size;         // size once decoded
    u8 compression;   // VolumeCompression
};

// The standard quicksort run inside one process-wide lock (created on first
// use). Nothing happens for a count of 0.
void ThreadSafeQSort(void* array, std::size_t count, std::size_t size, int (*compare)(const void*, const void*));

// A volume: the directory, its indexes and the item operations.
class VolumeStream : public StreamIO {
public:
    VolumeStream();
    ~VolumeStream() override;

    virtual bool OpenItem(u32 id) = 0;
    virtual bool OpenItem(const char* name, bool diskFirst) = 0;
    virtual StreamIO* OpenItemStream(u32 id) = 0;
    virtual StreamIO* OpenItemStream(const char* name, bool diskFirst) = 0;
    // The decoded size of an item, or -1.
    virtual i32 GetItemSize(u32 id);
    virtual i32 GetItemSize(const char* name);

    // The usable records in directory order. Records whose stored bytes or
    // name lie outside the file are left out when the volume is opened.
    i32 GetItemCount() const { return items.Count(); }
    const VolumeItem& GetItem(i32 index) const { return items[index]; }
    // The item's name (NUL-terminated), or null for an unnamed item.
    const char* GetItemName(i32 index) const { return itemNames[index]; }

    // Index of the item with this id, or -1. Of several items with one id,
    // the later one in the directory.
    i32 FindItem(u32 id) const;
    // Index of the item with this name in any letter case, or -1. Of several
    // items with one name, the later one in the directory.
    i32 FindItem(const char* name) const;

protected:
    void BuildIndexes();
    void FreeDirectory();

    u32 dirOffset = 0;
    char* names = nullptr;  // copy of the "vols" body with a NUL added, or null
    u32 namesSize = 0;      // body size, without the added NUL
    Vector<VolumeItem> items{5};
    Vector<const char*> itemNames{5};
    Vector<i32> idIndex;    // item numbers with a non-zero id, by id
    Vector<i32> nameIndex;  // item numbers with a name, by name (case folded)
};

// A volume file opened read-only through a memory mapping, serving one item
// at a time.
class VolumeRStream : public VolumeStream {
public:
    VolumeRStream();
    ~VolumeRStream() override;

    bool Open(const char* fileName);
    void CloseVolume();

    i32 GetStatus() override;
    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    u8* GetBuffer() override;
    void Close() override;

    bool OpenItem(u32 id) override;
    bool OpenItem(const char* name, bool diskFirst) override;
    StreamIO* OpenItemStream(u32 id) override;
    StreamIO* OpenItemStream(const char* name, bool diskFirst) override;
    i32 GetItemSize(u32 id) override;
    i32 GetItemSize(const char* name) override;

    // Loose files that stand in for items: names with this extension (any
    // extension when null) are looked for in the ';'-separated directories
    // first (by name when asked with diskFirst, after the volume otherwise).
    void AddOverride(const char* extension, const char* directories);

    // The length of an item's stored (possibly compressed) bytes.
    u32 GetItemStoredSize(i32 index) const;
    // The decoded size of the item now open.
    u32 GetCurrentSize() const { return currentSize; }

private:
    struct Override {
        bool anyExtension;
        std::string extension;
        std::string directories;
    };

    void CloseItem();
    bool OpenRecord(i32 index);
    const Override* FindOverride(const char* name) const;
    // Walks the override's directories for the name; on a match calls found
    // while that directory is current. Restores the current directory.
    template <typename Found>
    bool SearchLoose(const char* name, Found found);
    bool OpenLoose(const char* name);
    i32 LooseSize(const char* name);

    win::HANDLE file;
    win::HANDLE mapping = nullptr;
    const u8* view = nullptr;
    u32 fileSize = 0;

    MemRWStream mem;
    RLERStream rle;
    LZHRStream lzh;
    FileRStream disk;
    StreamIO* current = nullptr;
    u32 currentSize = 0;

    std::vector<Override> overrides;
};
