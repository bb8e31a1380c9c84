/*
 * Opens a packed volume through a read-only file mapping and serves its items as streams, one at a
 * time. Opening checks the file tag, copies the name block to the heap, keeps the directory
 * records that fit inside the file, then sorts two lists of item numbers, by id and by folded
 * name, for the lookups to halve. An item is read through a memory stream over its stored bytes,
 * with a decoder on top where they are compressed, or from a loose file in an override directory.
 * Reads, seeks and status calls go through one shared pointer to that stream, so opening another
 * item ends the last.
 */
#include "core/volume.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/damage.h"
#include "base/endian.h"
#include "core/blockstream.h"
#include "platform/win/kernel.h"

namespace {

constexpr u32 kMagic = MakeTag("PVOL");
constexpr u32 kNamesTag = MakeTag("vols");
constexpr u32 kItemsTag = MakeTag("voli");

// Folds just the letters A to Z; other bytes compare by unsigned value. The sign gives the order:
// "a" against "B" is 97 - 98 = -1. Sorting and searching the name index both rely on this one
// order.
int FoldedCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

// ---- the sort lock -------------------------------------------------------------------

win::CRITICAL_SECTION* SortLock() {
    static win::CRITICAL_SECTION section;
    static const bool ready = [] {
        win::InitializeCriticalSection(&section);
        return true;
    }();
    (void)ready;
    return &section;
}

// Holds the sort lock for the life of a scope, so early returns release it too. Copying is off
// because a copy's destructor would leave the section once more than it was entered.
class SortLockHolder {
public:
    SortLockHolder() { win::EnterCriticalSection(SortLock()); }
    ~SortLockHolder() { win::LeaveCriticalSection(SortLock()); }
    SortLockHolder(const SortLockHolder&) = delete;
    SortLockHolder& operator=(const SortLockHolder&) = delete;
};

// The comparison functions reach the volume being sorted through this pointer,
// set under the sort lock. Equal keys are ordered by item number, so the
// result is that of a stable sort.
const VolumeStream* g_sortVolume = nullptr;

// Compares instead of subtracting, because the gap between two u32 ids need not fit an int: 0
// against 0xFFFFFFFF must give -1.
int CompareIds(const void* a, const void* b) {
    const i32 ia = *static_cast<const i32*>(a);
    const i32 ib = *static_cast<const i32*>(b);
    const u32 x = g_sortVolume->GetItem(ia).id;
    const u32 y = g_sortVolume->GetItem(ib).id;
    if (x != y) return x < y ? -1 : 1;
    return (ia > ib) - (ia < ib);
}

int CompareNames(const void* a, const void* b) {
    const i32 ia = *static_cast<const i32*>(a);
    const i32 ib = *static_cast<const i32*>(b);
    const int c = FoldedCompare(g_sortVolume->GetItemName(ia), g_sortVolume->GetItemName(ib));
    if (c != 0) return c;
    return (ia > ib) - (ia < ib);
}

}  // namespace

void ThreadSafeQSort(void* array, std::size_t count, std::size_t size, int (*compare)(const void*, const void*)) {
    if (count == 0) return;
    SortLockHolder lock;
    std::qsort(array, count, size, compare);
}

// ---- VolumeStream --------------------------------------------------------------

VolumeStream::VolumeStream() = default;

VolumeStream::~VolumeStream() { FreeDirectory(); }

void VolumeStream::FreeDirectory() {
    std::free(names);
    names = nullptr;
    namesSize = 0;
    dirOffset = 0;
    items.SetSize(0);
    itemNames.SetSize(0);
    idIndex.SetSize(0);
    nameIndex.SetSize(0);
}

// Counts first, so that each index is sized once, then fills both in directory order and sorts
// them. Items with id 0 or without a name are left out of the matching index and can't be found
// through it.
void VolumeStream::BuildIndexes() {
    i32 ids = 0;
    i32 named = 0;
    for (i32 k = 0; k < items.Count(); ++k) {
        if (items[k].id != 0) ++ids;
        if (itemNames[k] != nullptr) ++named;
    }
    // If either index can't be sized, both are emptied: lookups then return -1, while the items
    // stay reachable by number.
    if (!idIndex.SetSize(ids) || !nameIndex.SetSize(named)) {
        idIndex.SetSize(0);
        nameIndex.SetSize(0);
        return;
    }
    ids = named = 0;
    for (i32 k = 0; k < items.Count(); ++k) {
        if (items[k].id != 0) idIndex[ids++] = k;
        if (itemNames[k] != nullptr) nameIndex[named++] = k;
    }
    // Taken here as well as in ThreadSafeQSort, because g_sortVolume must stay on this volume
    // through both sorts. A critical section can be entered again by the thread that holds it, so
    // the nested lock does not block.
    SortLockHolder lock;
    g_sortVolume = this;
    ThreadSafeQSort(idIndex.Data(), static_cast<std::size_t>(ids), sizeof(i32), CompareIds);
    ThreadSafeQSort(nameIndex.Data(), static_cast<std::size_t>(named), sizeof(i32), CompareNames);
    g_sortVolume = nullptr;
}

i32 VolumeStream::FindItem(u32 id) const {
    i32 low = 0;
    i32 high = idIndex.Count() - 1;
    while (low <= high) {
        i32 middle = (low + high) / 2;
        const u32 found = items[idIndex[middle]].id;
        // Equal ids sit side by side in rising item number, so walking on to the last gives the
        // later item: for items 3 and 9 with the same id the result is 9, wherever the halving
        // landed.
        if (found == id) {
            while (middle + 1 < idIndex.Count() && items[idIndex[middle + 1]].id == id) ++middle;
            return idIndex[middle];
        }
        if (found < id) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

i32 VolumeStream::FindItem(const char* name) const {
    if (name == nullptr) return -1;
    i32 low = 0;
    i32 high = nameIndex.Count() - 1;
    while (low <= high) {
        i32 middle = (low + high) / 2;
        const int c = FoldedCompare(itemNames[nameIndex[middle]], name);
        if (c == 0) {
            while (middle + 1 < nameIndex.Count() && FoldedCompare(itemNames[nameIndex[middle + 1]], name) == 0) {
                ++middle;
            }
            return nameIndex[middle];
        }
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

i32 VolumeStream::GetItemSize(u32 id) {
    const i32 k = FindItem(id);
    return k < 0 ? -1 : static_cast<i32>(items[k].size);
}

i32 VolumeStream::GetItemSize(const char* name) {
    const i32 k = FindItem(name);
    return k < 0 ? -1 : static_cast<i32>(items[k].size);
}

// ---- VolumeRStream: opening ----------------------------------------------------

VolumeRStream::VolumeRStream() : file(win::INVALID_HANDLE_VALUE) { status = STRM_NOT_ATTACHED; }

VolumeRStream::~VolumeRStream() { CloseVolume(); }

// Items and streams let go of the view before it is unmapped. Each handle is tested, so Open can
// call this at any failure and before a first use; overrides are kept for the next volume.
void VolumeRStream::CloseVolume() {
    CloseItem();
    mem.Close();
    if (view != nullptr) win::UnmapViewOfFile(view);
    if (mapping != nullptr) win::CloseHandle(mapping);
    if (file != win::INVALID_HANDLE_VALUE) win::CloseHandle(file);
    view = nullptr;
    mapping = nullptr;
    file = win::INVALID_HANDLE_VALUE;
    fileSize = 0;
    FreeDirectory();
}

// A false result has two meanings. When the file can't be mapped or lacks the tag, the volume is
// closed; when the directory is damaged, it stays open with the records that could be kept.
bool VolumeRStream::Open(const char* fileName) {
    CloseVolume();
    file = win::CreateFileA(fileName, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                            win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return false;
    win::DWORD high = 0;
    const win::DWORD size = win::GetFileSize(file, &high);
    // Offsets are u32, so a file of 4 GB or more is refused, and an empty file can't be mapped.
    if (size == win::INVALID_FILE_SIZE || size == 0 || high != 0) {
        CloseVolume();
        return false;
    }
    mapping = win::CreateFileMappingA(file, nullptr, win::PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) view = static_cast<const u8*>(win::MapViewOfFile(mapping, win::FILE_MAP_READ, 0, 0, 0));
    if (view == nullptr) {
        CloseVolume();
        return false;
    }
    fileSize = size;
    // The mapping is read-only: nothing writes through mem.
    mem.Attach(fileSize, const_cast<u8*>(view));

    u8 head[4];
    if (!mem.Read(4, head) || le::LoadU32(head) != kMagic) {
        CloseVolume();
        ReportDamagedData(fileName, nullptr, "not a volume");
        return false;
    }
    bool ok = true;
    i32 dropped = 0;  // records whose bytes or name lie outside the file
    if (mem.Read(4, head)) {
        dirOffset = le::LoadU32(head);
        mem.SetPosition(static_cast<i32>(dirOffset));
    }

    BlockRStream block;
    if (block.OpenExpect(&mem, kNamesTag)) {
        const u32 bodySize = block.GetBlockSize();
        // A body that runs past the end of the file is refused.
        if (bodySize > fileSize - mem.GetPosition()) {
            ok = false;
        } else if (bodySize > 0) {
            names = static_cast<char*>(std::malloc(bodySize + 1u));
            if (names == nullptr || !block.Read(bodySize, names)) {
                std::free(names);
                names = nullptr;
                ok = false;
            } else {
                names[bodySize] = '\0';  // a last name without its NUL ends here
                namesSize = bodySize;
            }
        }
        block.Close();
    } else {
        ok = false;
    }

    if (block.OpenExpect(&mem, kItemsTag)) {
        const u32 bodySize = block.GetBlockSize();
        if (bodySize > fileSize - mem.GetPosition()) {
            ok = false;
        } else {
            // Whole records only: a body of 40 bytes holds 2 records of 17, and the 6 bytes left
            // over are ignored.
            const i32 count = static_cast<i32>(bodySize / VOLUME_RECORD_SIZE);
            if (!items.SetSize(count) || !itemNames.SetSize(count)) {
                items.SetSize(0);
                itemNames.SetSize(0);
                ok = false;
            } else {
                // Keep the records whose stored bytes and name lie inside the
                // file; leave out the others.
                i32 kept = 0;
                for (i32 k = 0; k < count; ++k) {
                    u8 raw[VOLUME_RECORD_SIZE];
                    if (!block.Read(VOLUME_RECORD_SIZE, raw)) {
                        ok = false;
                        break;
                    }
                    VolumeItem item;
                    item.id = le::LoadU32(raw);
                    item.name = le::LoadU32(raw + 4);
                    item.blockOffset = le::LoadU32(raw + 8);
                    item.size = le::LoadU32(raw + 12);
                    item.compression = raw[16];

                    // Summed in 64 bits, since blockOffset 0xFFFFFFFC plus 8 would wrap to 4 in 32
                    // bits and pass the range test.
                    const u64 dataStart = static_cast<u64>(item.blockOffset) + 8;
                    // The stored length is read only once the 8-byte header is known to lie inside
                    // the view. With a 1000-byte file and blockOffset 990 the data starts at 998:
                    // a length of 2 fits, 3 drops the record.
                    const u64 stored = dataStart > fileSize
                                           ? 0
                                           : le::LoadU32(view + item.blockOffset + 4) & BLOCK_SIZE_MASK;
                    // When the name block couldn't be read, names is null and the offset isn't
                    // judged; the item is kept without a name and can still be found by id.
                    const bool nameOutside = item.name != VOLUME_NO_NAME && names != nullptr &&
                                             item.name >= namesSize;
                    if (dataStart > fileSize || dataStart + stored > fileSize || nameOutside) {
                        ++dropped;
                        continue;
                    }
                    const char* name = item.name != VOLUME_NO_NAME && names != nullptr ? names + item.name : nullptr;
                    // kept never passes k, so the arrays close up in place and item numbers count
                    // the kept records, not those on disk.
                    items[kept] = item;
                    itemNames[kept] = name;
                    ++kept;
                }
                items.SetSize(kept);
                itemNames.SetSize(kept);
            }
        }
        block.Close();
    } else {
        ok = false;
    }

    BuildIndexes();
    if (!ok)
        ReportDamagedData(fileName, nullptr, "the directory is cut short or lies past the end of the volume");
    else if (dropped > 0)
        ReportDamagedData(fileName, nullptr, "items lie past the end of the volume");
    return ok;
}

// ---- VolumeRStream: items ------------------------------------------------------

void VolumeRStream::CloseItem() {
    // mem may be feeding a decoder, so the reader on top is closed before it; when mem itself is
    // current, this line has closed it already.
    if (current != nullptr) current->Close();
    if (current != &mem) mem.Close();
    current = nullptr;
    currentSize = 0;
}

// Accepts the -1 of a failed FindItem. The item open before is closed even when this call fails.
bool VolumeRStream::OpenRecord(i32 index) {
    CloseItem();
    if (index < 0 || view == nullptr) return false;
    const VolumeItem& item = items[index];
    const u8* block = view + item.blockOffset;
    // mem covers just the stored bytes, past the 8-byte header, so neither a plain read nor a
    // decoder is given the next item's data. Open checked that this range lies inside the file.
    mem.Attach(le::LoadU32(block + 4) & BLOCK_SIZE_MASK, const_cast<u8*>(block + 8));
    switch (item.compression) {
        case VOL_STORED: current = &mem; break;
        case VOL_RLE:
            rle.Attach(&mem);
            current = &rle;
            break;
        case VOL_LZH:
            lzh.Attach(&mem);
            current = &lzh;
            break;
        default: mem.Close(); return false;
    }
    currentSize = item.size;
    return current->GetStatus() == STRM_OK;
}

u32 VolumeRStream::GetItemStoredSize(i32 index) const {
    return le::LoadU32(view + items[index].blockOffset + 4) & BLOCK_SIZE_MASK;
}

bool VolumeRStream::OpenItem(u32 id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.*", id);
    if (OpenLoose(name)) return true;
    return OpenRecord(FindItem(id));
}

bool VolumeRStream::OpenItem(const char* name, bool diskFirst) {
    if (diskFirst && OpenLoose(name)) return true;
    if (OpenRecord(FindItem(name))) return true;
    return !diskFirst && OpenLoose(name);
}

StreamIO* VolumeRStream::OpenItemStream(u32 id) { return OpenItem(id) ? current : nullptr; }

StreamIO* VolumeRStream::OpenItemStream(const char* name, bool diskFirst) {
    return OpenItem(name, diskFirst) ? current : nullptr;
}

i32 VolumeRStream::GetItemSize(u32 id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.*", id);
    const i32 loose = LooseSize(name);
    return loose >= 0 ? loose : VolumeStream::GetItemSize(id);
}

i32 VolumeRStream::GetItemSize(const char* name) {
    const i32 loose = LooseSize(name);
    return loose >= 0 ? loose : VolumeStream::GetItemSize(name);
}

// ---- VolumeRStream: loose files ----------------------------------------------------

void VolumeRStream::AddOverride(const char* extension, const char* directories) {
    overrides.push_back({extension == nullptr, extension ? extension : "", directories ? directories : ""});
}

// Returns the first entry that fits, in the order added. The dot must lie in the last path part:
// in "maps.v2\sky" the text after the last dot holds a backslash, so the name counts as having no
// extension.
const VolumeRStream::Override* VolumeRStream::FindOverride(const char* name) const {
    if (name == nullptr || overrides.empty()) return nullptr;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || std::strpbrk(dot, "\\/") != nullptr) return nullptr;
    for (const auto& entry : overrides) {
        if (entry.anyExtension || FoldedCompare(entry.extension.c_str(), dot + 1) == 0) return &entry;
    }
    return nullptr;
}

// The current directory belongs to the whole process, so it is put back after each entry, which
// also lets relative entries start from the same place. The first existing file ends the search,
// even if found returns false.
template <typename Found>
bool VolumeRStream::SearchLoose(const char* name, Found found) {
    const Override* entry = FindOverride(name);
    if (entry == nullptr) return false;
    char saved[win::MAX_PATH + 1] = {};
    const win::DWORD savedLength = win::GetCurrentDirectoryA(sizeof saved, saved);
    if (savedLength == 0 || savedLength >= sizeof saved) return false;

    const std::string& list = entry->directories;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = list.find(';', from);
        const std::string dir = list.substr(from, to == std::string::npos ? std::string::npos : to - from);
        // An empty entry stands for the current directory: ";mods" tries it first, then mods.
        if (dir.empty() || win::SetCurrentDirectoryA(dir.c_str())) {
            const win::DWORD attributes = win::GetFileAttributesA(name);
            if (attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
                const bool result = found();
                win::SetCurrentDirectoryA(saved);
                return result;
            }
            win::SetCurrentDirectoryA(saved);
        }
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return false;
}

// The override test comes first so that a name no entry covers leaves the open item alone.
bool VolumeRStream::OpenLoose(const char* name) {
    if (FindOverride(name) == nullptr) return false;
    CloseItem();
    return SearchLoose(name, [&] {
        disk.Open(name);
        current = &disk;
        currentSize = disk.GetSize();
        return disk.GetStatus() == STRM_OK;
    });
}

// Measures through a stream of its own, so asking for a size doesn't disturb the item being read.
i32 VolumeRStream::LooseSize(const char* name) {
    i32 size = -1;
    SearchLoose(name, [&] {
        FileRStream probe;
        if (probe.Open(name)) size = static_cast<i32>(probe.GetSize());
        return size >= 0;
    });
    return size;
}

// ---- VolumeRStream: the open item as a stream ------------------------------------------

i32 VolumeRStream::GetStatus() { return current ? current->GetStatus() : STRM_NOT_ATTACHED; }

u32 VolumeRStream::GetPosition() { return current ? current->GetPosition() : 0; }

bool VolumeRStream::SetPosition(i32 pos) { return current ? current->SetPosition(pos) : false; }

u32 VolumeRStream::GetCapability(i32 what) { return current ? current->GetCapability(what) : 0; }

bool VolumeRStream::Write(u32, const void*) { return false; }

bool VolumeRStream::Read(u32 size, void* data) { return current ? current->Read(size, data) : false; }

u8* VolumeRStream::GetBuffer() { return nullptr; }

void VolumeRStream::Close() { CloseItem(); }
