/*
 * Finds named resources in loose files, mounted volumes and objects added by hand, and loads them
 * on demand. Names are split into an interned directory and file, so keys compare as pointers;
 * several entries may share a key, and their order in the hash chain decides which is found.
 * Locking an entry builds its object through the type chosen by the file's extension; the last
 * unlock puts it on a purge list with an expiry time, and a purge frees it. A volume can be
 * mounted after a search path scan has found its file, so the process-wide functions add
 * directories before they mount.
 */
#include "core/resmanager.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/damage.h"
#include "base/gsfile.h"
#include "base/names.h"
#include "base/paths.h"
#include "base/strings.h"
#include "core/compress.h"
#include "core/filestream.h"
#include "core/volume.h"
#include "platform/win/kernel.h"

const char* ResourceManager::writableDirectories = nullptr;
char ResourceManager::startDirectory[1024] = {};
u32 ResourceManager::startDirectoryLength = 0;

namespace {

constexpr u32 kSearchPathSize = 1024;
constexpr u32 kSearchPathDomain = 24600;  // name-table domain of the directories added
constexpr u32 kInitialEntryBuckets = 1023;
constexpr u32 kInitialNameBuckets = 29;
constexpr std::size_t kArenaBlockSize = 16376;

ResourceManager* manager = nullptr;
// Directories joined by ';'. AddSearchPath appends to it and hands the whole string to
// SetSearchPath each time.
char searchPath[kSearchPathSize] = {};
// Set to null before any constructor runs, so types defined as static objects can link themselves
// in during start-up, whatever the order of the source files.
ResourceType* firstType = nullptr;

char FoldSeparator(char c) { return c == '/' ? '\\' : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameLetterIgnoringCase(char a, char b) {
    // The casts matter: tolower is undefined for a negative char, which letters above 127 are
    // where char is signed.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

const char* LastSeparator(const char* s) {
    const char* found = nullptr;
    for (; *s; ++s)
        if (IsSeparator(*s)) found = s;
    return found;
}

// Milliseconds in 32 bits, wrapping after about 49.7 days, so times are compared by the sign of
// their difference and not with < or >.
u32 Now() { return win::GetTickCount(); }

// The bucket of a resource key (interned directory and file) among count.
u32 KeyBucket(const char* dir, const char* file, u32 count) {
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dir);
    const std::uintptr_t f = reinterpret_cast<std::uintptr_t>(file);
    // Interned strings start at pointer-aligned addresses, so their low two bits are always 0 and
    // would leave buckets unused. A null directory counts as 0.
    return static_cast<u32>((d / 4 + f / 4) % count);
}

// Moves the entries of a chained hash table (chains linked through `link`)
// into newCount buckets, bucket(entry, newCount) choosing each one's; the
// entries keep their order within a chain. False, the table untouched,
// without memory.
template <class Entry, class BucketFn>
bool Rechain(Entry**& buckets, u32& bucketCount, u32 newCount, Entry* Entry::*link, BucketFn bucket) {
    // Both arrays are obtained before any entry is relinked, which is what lets a failure leave
    // the old table whole.
    Entry** fresh = new (std::nothrow) Entry*[newCount]();
    Entry** tails = new (std::nothrow) Entry*[newCount]();
    if (!fresh || !tails) {
        delete[] fresh;
        delete[] tails;
        return false;
    }
    for (u32 b = 0; b < bucketCount; ++b) {
        for (Entry* e = buckets[b]; e;) {
            Entry* next = e->*link;
            const u32 i = bucket(e, newCount);
            e->*link = nullptr;
            // Appending at the tail keeps the order; pushing at the head would reverse each chain
            // and change which of several equal keys is found.
            if (tails[i]) tails[i]->*link = e; else fresh[i] = e;
            tails[i] = e;
            e = next;
        }
    }
    delete[] tails;
    delete[] buckets;
    buckets = fresh;
    bucketCount = newCount;
    return true;
}

// ---- the string dictionary --------------------------------------------------------
// Interns names so that equal names (here: ignoring letter case) are equal
// pointers. Nodes and string copies are carved from 16376-byte blocks; a
// string too long for a block gets an allocation of its own.

class StringDictionary {
public:
    ~StringDictionary() { Clear(); }

    // Returns the one stored copy of the text, adding it if needed; null without memory. The first
    // spelling stays: after "Tree.dat", a caseless "TREE.DAT" gets the pointer to "Tree.dat". The
    // text need not end in a zero, since length rules. Pointers stay valid until Clear.
    const char* Intern(const char* text, std::size_t length, bool caseSensitive) {
        if (!buckets && !Resize(kInitialNameBuckets)) return nullptr;
        const u32 h = Hash(text, length);
        Node** link = &buckets[h % bucketCount];
        for (; *link; link = &(*link)->next) {
            if (Equal((*link)->text, text, length, caseSensitive)) return (*link)->text;
        }
        Node* node = static_cast<Node*>(Carve(sizeof(Node)));
        // 16376 is a multiple of 8, so a string that passes this test still fits a fresh block
        // after Carve rounds its size up.
        char* copy = static_cast<char*>(length + 1 <= kArenaBlockSize ? Carve(length + 1) : Separate(length + 1));
        // Nothing is linked yet, so a failure leaves the chains as they were; a piece already
        // carved is released by Clear.
        if (!node || !copy) return nullptr;
        std::memcpy(copy, text, length);
        copy[length] = 0;
        node->text = copy;
        node->next = nullptr;
        *link = node;
        ++count;
        // Grows at more than two names per bucket: the 59th name takes 29 buckets to 115, the
        // 231st takes 115 to 459. If the resize fails, the chains just get longer.
        if (count > 2 * bucketCount) Resize(4 * bucketCount - 1);
        return copy;
    }

    // Ends the life of every interned pointer, so whatever holds such pointers as keys must be
    // gone first.
    void Clear() {
        while (blocks) {
            Block* next = blocks->next;
            delete blocks;
            blocks = next;
        }
        while (separate) {
            Separated* next = separate->next;
            ::operator delete(separate);
            separate = next;
        }
        delete[] buckets;
        buckets = nullptr;
        bucketCount = count = 0;
        // Marks the newest block as full, so the next Carve allocates one instead of touching the
        // null block list.
        used = kArenaBlockSize;
    }

private:
    struct Node {
        const char* text;
        Node* next;
    };
    struct Block {
        Block* next;
        alignas(alignof(void*)) u8 bytes[kArenaBlockSize];  // no tail padding: the block ends at the arena's end
    };
    struct Separated {
        Separated* next;
    };

    // Folds case even for a case-sensitive Intern, so both kinds of lookup search the same chain.
    // For "ab": 97*97 = 9409, then 98*98 xor 18818 = 27654, which is bucket 17 of 29.
    static u32 Hash(const char* text, std::size_t length) {
        u32 h = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const i32 c = static_cast<i8>(StrLower(static_cast<unsigned char>(text[i])));
            h = static_cast<u32>(c * c) ^ (h * 2u);
        }
        return h;
    }

    static bool Equal(const char* stored, const char* text, std::size_t length, bool caseSensitive) {
        for (std::size_t i = 0; i < length; ++i) {
            if (stored[i] == 0) return false;
            if (caseSensitive ? stored[i] != text[i]
                              : StrLower(static_cast<unsigned char>(stored[i])) !=
                                    StrLower(static_cast<unsigned char>(text[i])))
                return false;
        }
        // The stored name must end here too; otherwise "abc" would equal the first two characters
        // of "ab".
        return stored[length] == 0;
    }

    // A piece of the arena, rounded up to pointer alignment.
    void* Carve(std::size_t bytes) {
        // With 8-byte pointers, 13 bytes become 16. This keeps nodes aligned and gives KeyBucket
        // its zero low bits.
        bytes = (bytes + alignof(void*) - 1) & ~(alignof(void*) - 1);
        // The rest of the old block is given up. Before the first block exists, used equals the
        // block size, so a request for any bytes allocates one.
        if (used + bytes > kArenaBlockSize) {
            Block* block = new (std::nothrow) Block;
            if (!block) return nullptr;
            block->next = blocks;
            blocks = block;
            used = 0;
        }
        void* piece = blocks->bytes + used;
        used += bytes;
        return piece;
    }

    // Puts a link record in front of the string and returns the address just behind it; Clear
    // frees the whole through the record.
    void* Separate(std::size_t bytes) {
        void* raw = ::operator new(sizeof(Separated) + bytes, std::nothrow);
        if (!raw) return nullptr;
        Separated* record = static_cast<Separated*>(raw);
        record->next = separate;
        separate = record;
        return record + 1;
    }

    bool Resize(u32 newCount) {
        return Rechain(buckets, bucketCount, newCount, &Node::next, [](const Node* node, u32 n) {
            return Hash(node->text, std::strlen(node->text)) % n;
        });
    }

    Node** buckets = nullptr;
    u32 bucketCount = 0;
    u32 count = 0;
    Block* blocks = nullptr;
    std::size_t used = kArenaBlockSize;  // bytes taken from the newest block
    Separated* separate = nullptr;
};

StringDictionary dictionary;

const char* Intern(const char* text, std::size_t length) { return dictionary.Intern(text, length, false); }
const char* Intern(const char* text) { return Intern(text, std::strlen(text)); }

// "dir\file", or the file alone without a directory.
std::string JoinPath(const char* dir, const char* file) {
    std::string path;
    if (dir) {
        path = dir;
        path += '\\';
    }
    path += file ? file : "";
    return path;
}

// A stream that decodes a compressed item out of the file stream it owns.
class DecodedFileStream : public StreamIO {
public:
    DecodedFileStream(std::unique_ptr<FileRStream> source, bool lzh) : file(std::move(source)) {
        if (lzh) decoder = std::make_unique<LZHRStream>(file.get());
        else decoder = std::make_unique<RLERStream>(file.get());
    }
    ~DecodedFileStream() override { DecodedFileStream::Close(); }

    i32 GetStatus() override { return decoder->GetStatus(); }
    u32 GetPosition() override { return decoder->GetPosition(); }
    bool SetPosition(i32 pos) override { return decoder->SetPosition(pos); }
    u32 GetCapability(i32 what) override { return decoder->GetCapability(what); }
    bool Flush() override { return decoder->Flush(); }
    bool Write(u32 size, const void* data) override { return decoder->Write(size, data); }
    bool Read(u32 size, void* data) override {
        const bool ok = decoder->Read(size, data);
        // Copied over so that the count kept by this stream matches the decoder's last read.
        lastCount = decoder->GetLastCount();
        return ok;
    }
    // No buffer to borrow, so a loader such as ConstructRawData has to read the decoded bytes into
    // memory of its own.
    u8* GetBuffer() override { return nullptr; }
    void Close() override {
        decoder->Close();
        file->Close();
    }

private:
    // Declared before decoder, so it is built first and destroyed last: the decoder reads through
    // a plain pointer to it.
    std::unique_ptr<FileRStream> file;
    std::unique_ptr<StreamIO> decoder;
};

constexpr char kNotWhole[] = "its stored bytes do not decode to its size";
constexpr char kReadPast[] = "its loader read past its end";

// The stored length of the volume item whose bytes start at offset: the size
// field of the block header in front of them (bit 31 is not part of it).
u32 StoredLength(FileRStream& file, u32 offset) {
    u8 field[4] = {};
    // The offset points behind an 8-byte block header whose last four bytes are the size: for a
    // block at 100 the offset is 108 and the field is read at 104. Returns 0 when it cannot be
    // read. The file position is moved, so the caller must set it again.
    if (offset < 4 || !file.SetPosition(static_cast<i32>(offset - 4)) || !file.Read(4, field)) return 0;
    // The field is little-endian: bytes 10 02 00 80 (hex) give 0x80000210, and without bit 31 the
    // length is 528.
    return (static_cast<u32>(field[0]) | static_cast<u32>(field[1]) << 8 | static_cast<u32>(field[2]) << 16 |
            static_cast<u32>(field[3]) << 24) &
           0x7FFFFFFFu;
}

// A compressed item decodes to its size from exactly its stored bytes (LZH
// from all but the closing zero byte when its encoder wrote none). A decoding
// that takes more or fewer has gone astray on damaged bytes, however much
// like data the bytes it made look; so has a loader that read past the size,
// the item's bytes having claimed more than it holds. What the loader left
// unread is decoded here; a loader that closed the stream leaves nothing to
// judge. What is wrong, or null.
const char* DecodingFault(DecoderRStream& decoder, u32 size, u32 stored, u32 slack) {
    if (decoder.GetStatus() == STRM_NOT_ATTACHED) return nullptr;
    if (decoder.GetPosition() > size) return kReadPast;
    // Moving to the end makes the decoder work through what the loader left, so that SourceUsed
    // covers the whole item.
    if (decoder.GetPosition() < size && !decoder.SetPosition(static_cast<i32>(size))) return kNotWhole;
    const u32 used = decoder.SourceUsed();
    // With 500 stored bytes and a slack of 1, using 499 or 500 passes, while 498 or 501 is a
    // fault. With no slack only 500 passes.
    return used <= stored && used + slack >= stored ? nullptr : kNotWhole;
}

void ReportDamagedItem(const ResourceObject& entry, const char* what) {
    // The file holding the bytes comes first, then the resource's own name.
    ReportDamagedData(JoinPath(entry.locDir, entry.locFile).c_str(), JoinPath(entry.dir, entry.file).c_str(), what);
}

}  // namespace

// ---- resource types ------------------------------------------------------------------

ResourceType::ResourceType(const char* ext, u32 delay) : extension(PackExtension(ext)), purgeDelay(delay) {
    // Linked in at the front, so of two types with one extension the newer is found.
    next = firstType;
    firstType = this;
}

ResourceType::~ResourceType() {
    for (ResourceType** link = &firstType; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

// Packs up to four lower-case characters after the last dot, the first in the low byte, with
// unused bytes left at 0xFF: "tree.DAT" gives 0xFF746164. A null name, no dot or nothing after the
// dot gives 0xFFFFFFFF. Further characters are ignored.
u32 ResourceType::PackExtension(const char* fileName) {
    if (!fileName) return 0xFFFFFFFFu;
    const char* dot = std::strrchr(fileName, '.');
    if (!dot) return 0xFFFFFFFFu;
    u32 packed = 0xFFFFFFFFu;
    const char* p = dot + 1;
    for (u32 i = 0; i < 4 && p[i]; ++i) {
        const u32 c = static_cast<u8>(StrLower(static_cast<unsigned char>(p[i])));
        packed = (packed & ~(0xFFu << (8 * i))) | (c << (8 * i));
    }
    return packed;
}

// A type made without an extension has the key 0xFFFFFFFF and so serves the files that have none.
ResourceType* FindResourceType(u32 extension) {
    for (ResourceType* type = firstType; type; type = type->next)
        if (type->extension == extension) return type;
    return nullptr;
}

namespace {

RawData* ConstructRawData(StreamIO* stream, u32 size) {
    RawData* raw = new (std::nothrow) RawData;
    if (!raw) return nullptr;
    raw->size = size;
    if (u8* buffer = stream->GetBuffer()) {
        // The stream's own memory is borrowed, not copied, so the data lasts no longer than that
        // memory; owns = 0 keeps Destroy from freeing it.
        raw->data = buffer;
        raw->owns = 0;
        return raw;
    }
    if (size > 0) {
        // Zeroed, so bytes the read does not deliver are 0. A size of 0 skips this and adds no
        // data block.
        raw->data = new (std::nothrow) u8[size]();
        if (!raw->data) {
            delete raw;
            return nullptr;
        }
        stream->Read(size, raw->data);
    }
    raw->owns = 1;
    return raw;
}

ResourceTypeRawData rawDataType(".dat");
ResourceTypeStaticRawData staticRawDataType(".sdt");

}  // namespace

void* ResourceTypeRawData::Construct(StreamIO* stream, u32 size) { return ConstructRawData(stream, size); }

void ResourceTypeRawData::Destroy(void* object) {
    RawData* raw = static_cast<RawData*>(object);
    if (!raw) return;
    if (raw->owns) delete[] raw->data;
    delete raw;
}

void* ResourceTypeStaticRawData::Construct(StreamIO* stream, u32 size) { return ConstructRawData(stream, size); }

// Frees nothing, so a pointer to static raw data stays usable after its entry has been purged or
// unloaded.
void ResourceTypeStaticRawData::Destroy(void*) {}

// ---- the manager ----------------------------------------------------------------------

ResourceManager::ResourceManager() {
    // Both lists are rings closed by a sentinel. An empty ring points to itself, so linking and
    // unlinking need no test for null ends.
    purgeList.newer = purgeList.older = &purgeList;
    allList.next = allList.prev = &allList;
    buckets = new ResourceObject*[kInitialEntryBuckets]();
    bucketCount = kInitialEntryBuckets;
    CaptureStartDirectory();
}

ResourceManager::~ResourceManager() {
    // Objects first: freeing one may unlock other entries (a material list
    // its textures), which must all still be there.
    for (ResourceObject* entry = allList.next; entry != &allList; entry = entry->next) DestroyObject(entry);
    while (allList.next != &allList) DestroyEntry(allList.next);
    while (volumes) {
        MountedVolume* next = volumes->next;
        delete volumes;
        volumes = next;
    }
    delete[] buckets;
}

// Splits at the last separator and interns both parts: "Art/Wood\oak.dat" gives "Art\Wood" and
// "oak.dat". Without a separator the directory is null. The file is null only when memory runs
// out, and that is what callers test.
void ResourceManager::SplitName(const char* name, const char** dir, const char** file) {
    const char* sep = LastSeparator(name);
    if (!sep) {
        *dir = nullptr;
        *file = Intern(name);
        return;
    }
    const std::size_t length = static_cast<std::size_t>(sep - name);
    // Slashes are folded before interning, since "a/b" and "a\b" would otherwise be two pointers
    // and so two keys.
    if (std::memchr(name, '/', length)) {
        std::string folded(name, length);
        for (char& c : folded) c = FoldSeparator(c);
        *dir = Intern(folded.c_str(), length);
    } else {
        *dir = Intern(name, length);
    }
    *file = Intern(sep + 1);
}

u32 ResourceManager::BucketOf(const char* dir, const char* file) const {
    return KeyBucket(dir, file, bucketCount);
}

// Takes the first match in the chain, so PlaceEntry's ordering settles which source of a name is
// used. The arguments must be interned pointers.
ResourceObject* ResourceManager::LookupKey(const char* dir, const char* file) const {
    for (ResourceObject* e = buckets[BucketOf(dir, file)]; e; e = e->nextInTable)
        if (e->dir == dir && e->file == file) return e;
    return nullptr;
}

// Also compares where the bytes are stored, which tells apart entries of one name that come from
// different directories or volumes.
ResourceObject* ResourceManager::LookupAll(const char* dir, const char* file, const char* locDir,
                                           const char* locFile) const {
    for (ResourceObject* e = buckets[BucketOf(dir, file)]; e; e = e->nextInTable)
        if (e->dir == dir && e->file == file && e->locDir == locDir && e->locFile == locFile) return e;
    return nullptr;
}

void ResourceManager::Rehash(u32 newCount) {
    // Entries keep their order within a chain: it decides which of several
    // entries with one key is found.
    Rechain(buckets, bucketCount, newCount, &ResourceObject::nextInTable,
            [](const ResourceObject* e, u32 n) { return KeyBucket(e->dir, e->file, n); });
}

void ResourceManager::RegisterEntry(ResourceObject* entry) {
    ResourceObject** head = &buckets[BucketOf(entry->dir, entry->file)];
    entry->nextInTable = *head;
    *head = entry;
    ++count;
    // The 1024th entry takes 1023 buckets to 2045. If the rehash fails, the table keeps working
    // with longer chains.
    if (count > bucketCount) Rehash(2 * bucketCount - 1);
}

// The bucket is worked out from dir and file again, so these must not change while the entry is in
// the table.
void ResourceManager::UnregisterEntry(ResourceObject* entry) {
    for (ResourceObject** link = &buckets[BucketOf(entry->dir, entry->file)]; *link;
         link = &(*link)->nextInTable) {
        if (*link == entry) {
            *link = entry->nextInTable;
            entry->nextInTable = nullptr;
            --count;
            return;
        }
    }
}

// Moves an entry to just behind the run of entries at the head of its chain that have a flag in
// mask. With chain A (loose), B (volume item), placing item C with RES_LOOSE_FILE gives A, C, B:
// the loose file is met first, then the newer item. Keys play no part in the run, which ends at
// the first entry without such a flag. The count stays as it is.
void ResourceManager::PlaceEntry(ResourceObject* entry, u32 mask) {
    ResourceObject** link = &buckets[BucketOf(entry->dir, entry->file)];
    for (ResourceObject** l = link; *l; l = &(*l)->nextInTable) {
        if (*l == entry) {
            *l = entry->nextInTable;
            break;
        }
    }
    while (*link && ((*link)->flags & mask) != 0) link = &(*link)->nextInTable;
    entry->nextInTable = *link;
    *link = entry;
}

ResourceObject* ResourceManager::MakeEntry(const char* dir, const char* file, const char* locDir,
                                           const char* locFile) {
    // An entry already known is returned with its object, locks and flags, so a rescan does not
    // lose what is loaded. Callers then set the flags they need.
    if (ResourceObject* existing = LookupAll(dir, file, locDir, locFile)) return existing;
    ResourceObject* entry = new (std::nothrow) ResourceObject;
    if (!entry) return nullptr;
    entry->flags = RES_TEMPORARY;
    entry->dir = dir;
    entry->file = file;
    entry->locDir = locDir;
    entry->locFile = locFile;
    // Chosen once, here: a type registered later does not reach entries that already exist.
    entry->type = FindResourceType(ResourceType::PackExtension(file));
    entry->manager = this;
    // Starting from the current time keeps the signed comparison in Unlock within range.
    entry->expiry = Now();
    entry->next = allList.next;
    entry->prev = &allList;
    allList.next->prev = entry;
    allList.next = entry;
    RegisterEntry(entry);
    return entry;
}

void ResourceManager::PurgeUnlink(ResourceObject* entry) {
    // Null links mean the entry is not on the purge list, so this may be called at any time. A
    // listed entry has two links, if only to the sentinel.
    if (!entry->newer) return;
    entry->newer->older = entry->older;
    entry->older->newer = entry->newer;
    entry->newer = entry->older = nullptr;
}

void ResourceManager::DestroyObject(ResourceObject* entry) {
    if (entry->object && entry->type) entry->type->Destroy(entry->object);
    entry->object = nullptr;
}

// Takes the entry out of the purge list, the list of all entries and the table before deleting it.
// It does not look at the lock count; that is for the caller to check.
void ResourceManager::DestroyEntry(ResourceObject* entry) {
    DestroyObject(entry);
    PurgeUnlink(entry);
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    UnregisterEntry(entry);
    delete entry;
}

ResourceObject* ResourceManager::Find(const char* name) {
    if (!name) return nullptr;
    const char* dir;
    const char* file;
    SplitName(name, &dir, &file);
    if (!file) return nullptr;
    return LookupKey(dir, file);
}

// Returns the entry with one more lock, to be given back through Unlock. Holders share one object,
// built by the first lock and kept between locks until it is purged. Null for an unknown name or
// one that cannot be loaded; the object may still be null if Construct returned null.
ResourceObject* ResourceManager::Lock(const char* name) {
    ResourceObject* entry = Find(name);
    if (!entry) return nullptr;
    ++entry->locks;
    // Off the purge list while locked, so that Purge cannot free an object in use.
    PurgeUnlink(entry);
    if (entry->object) return entry;
    // Nothing to load from, or no type to load with. The lock is taken back directly, since Unlock
    // would put the empty entry on the purge list.
    if ((entry->flags & (RES_VOLUME_ITEM | RES_LOOSE_FILE)) == 0 || !entry->type) {
        --entry->locks;
        return nullptr;
    }

    FileRStream file(JoinPath(entry->locDir, entry->locFile).c_str());
    // Asked again because a loose file may have changed size since the scan.
    if (entry->flags & RES_LOOSE_FILE) entry->size = file.GetSize();
    const bool item = (entry->flags & RES_VOLUME_ITEM) != 0;
    const u32 stored = item && (entry->flags & (RES_RLE | RES_LZH)) ? StoredLength(file, entry->offset) : 0;
    // Has to follow StoredLength, which leaves the position inside the block header.
    file.SetPosition(static_cast<i32>(entry->offset));
    if (entry->flags & RES_RLE) {
        RLERStream rle(&file);
        entry->object = entry->type->Construct(&rle, entry->size);
        // A fault is reported, but the object that was built stays in the entry. Loose files are
        // not checked, as they have no block header to compare with.
        const char* fault = item ? DecodingFault(rle, entry->size, stored, 0) : nullptr;
        if (fault != nullptr) ReportDamagedItem(*entry, fault);
    } else if (entry->flags & RES_LZH) {
        LZHRStream lzh(&file);
        entry->object = entry->type->Construct(&lzh, entry->size);
        const char* fault = item ? DecodingFault(lzh, entry->size, stored, 1) : nullptr;
        if (fault != nullptr) ReportDamagedItem(*entry, fault);
    } else {
        entry->object = entry->type->Construct(&file, entry->size);
        // Reading less than the item is fine. The position counts from the start of the volume
        // file, so the offset is taken off first.
        if (item && file.GetStatus() != STRM_NOT_ATTACHED && file.GetPosition() - entry->offset > entry->size)
            ReportDamagedItem(*entry, kReadPast);
    }
    file.Close();
    return entry;
}

void ResourceManager::Unlock(ResourceObject* entry, u32 delay) {
    if (!entry) return;
    if (--entry->locks != 0) return;
    // A delay of 0 selects the type's own delay.
    const u32 d = delay ? delay : (entry->type ? entry->type->purgeDelay : 0);
    const u32 until = Now() + d;
    // The expiry only moves later, so a short delay cannot cut a longer one. The signed difference
    // survives the wrap: from 0xFFFFFF00 to 0x00000100 is +512.
    if (static_cast<i32>(until - entry->expiry) > 0) entry->expiry = until;
    PurgeUnlink(entry);
    // Inserted next to the sentinel on its older side, so a walk along older meets the latest
    // unlocked entry first.
    entry->older = purgeList.older;
    entry->newer = &purgeList;
    purgeList.older->newer = entry;
    purgeList.older = entry;
}

void ResourceManager::Purge(bool all) {
    const u32 now = Now();
    for (ResourceObject* entry = purgeList.older; entry != &purgeList;) {
        // Read before the entry is unlinked and perhaps deleted, either of which loses the link.
        ResourceObject* older = entry->older;
        if (all || static_cast<i32>(entry->expiry - now) < 0) {
            PurgeUnlink(entry);
            DestroyObject(entry);
            // Entries backed by a file or volume stay and load again at the next Lock; a temporary
            // one has no source and goes with its object.
            if (entry->flags & RES_TEMPORARY) DestroyEntry(entry);
        }
        entry = older;
    }
}

// Frees the object at once, without waiting for its expiry or looking at the locks, so nobody may
// still be using it. The entry stays.
void ResourceManager::Unload(ResourceObject* entry) {
    if (!entry) return;
    PurgeUnlink(entry);
    DestroyObject(entry);
}

// On true the entry has taken over the object and will destroy it through its type; on false it
// remains the caller's.
bool ResourceManager::AddObject(const char* name, void* object, bool keepLocked) {
    if (!name) return false;
    const char* dir;
    const char* file;
    SplitName(name, &dir, &file);
    if (!file) return false;
    ResourceObject* entry = LookupKey(dir, file);
    if (!entry) {
        entry = MakeEntry(dir, file, nullptr, nullptr);
        if (!entry) return false;
        // Without a type there would be no way to destroy the object later, so the new entry is
        // withdrawn.
        if (!entry->type) {
            DestroyEntry(entry);
            return false;
        }
    }
    if (!entry->type || entry->object) return false;
    PlaceEntry(entry, RES_VOLUME_ITEM | RES_LOOSE_FILE);
    entry->object = object;
    // One lock more than is to remain, because the Unlock below takes one: 2 leaves the object
    // locked, 1 drops to 0 and starts its purge delay.
    entry->locks = keepLocked ? 2 : 1;
    Unlock(entry, entry->type->purgeDelay);
    return true;
}

MountedVolume* ResourceManager::FindVolume(const char* dir, const char* file) const {
    for (MountedVolume* v = volumes; v; v = v->next)
        if (v->dir == dir && v->file == file) return v;
    return nullptr;
}

bool ResourceManager::AddVolume(const char* name) {
    if (!name) return false;
    const char* dir;
    const char* file;
    SplitName(name, &dir, &file);
    if (!file) return false;
    if (MountedVolume* mounted = FindVolume(dir, file)) {
        // Each further mount only counts up, and RemoveVolume must be called as often before the
        // items go.
        ++mounted->references;
        return true;
    }
    ResourceObject* loose = LookupKey(dir, file);
    // The volume must be a loose file that a scan has found and whose extension belongs to no
    // resource type. An item inside another volume fails the flag test.
    if (!loose || loose->flags != RES_LOOSE_FILE || loose->type) return false;

    MountedVolume* volume = new (std::nothrow) MountedVolume;
    if (!volume) return false;
    volume->dir = dir;
    volume->file = file;
    volume->locDir = loose->locDir;
    volume->size = loose->size;
    volume->references = 1;
    volume->next = volumes;
    volumes = volume;

    const char* locDir = loose->locDir;
    const char* locFile = loose->locFile;
    VolumeRStream stream;
    if (stream.Open(JoinPath(locDir, locFile).c_str())) {
        for (i32 i = 0; i < stream.GetItemCount(); ++i) {
            const char* itemName = stream.GetItemName(i);
            if (!itemName) continue;
            const VolumeItem& item = stream.GetItem(i);
            const char* itemDir;
            const char* itemFile;
            SplitName(itemName, &itemDir, &itemFile);
            if (!itemFile) continue;
            // May return an entry left over from an earlier mount because it was still loaded; the
            // lines below attach it to this volume again.
            ResourceObject* entry = MakeEntry(itemDir, itemFile, locDir, locFile);
            if (!entry) continue;
            entry->flags = item.compression == VOL_RLE   ? RES_VOLUME_ITEM | RES_RLE
                           : item.compression == VOL_LZH ? RES_VOLUME_ITEM | RES_LZH
                                                         : RES_VOLUME_ITEM;
            entry->volume = volume;
            entry->size = item.size;
            // Skips the block header, so the offset is where the item's bytes begin; StoredLength
            // counts back from here.
            entry->offset = item.blockOffset + 8;
            // Goes behind the loose files at the chain's head but ahead of items mounted earlier,
            // so the newest volume wins among volumes.
            PlaceEntry(entry, RES_LOOSE_FILE);
        }
    }
    stream.CloseVolume();
    return true;
}

void ResourceManager::RemoveVolume(const char* name) {
    if (!name) return;
    const char* dir;
    const char* file;
    SplitName(name, &dir, &file);
    MountedVolume* volume = FindVolume(dir, file);
    if (!volume || --volume->references != 0) return;
    for (MountedVolume** link = &volumes; *link; link = &(*link)->next) {
        if (*link == volume) {
            *link = volume->next;
            break;
        }
    }
    for (ResourceObject* entry = allList.next; entry != &allList;) {
        ResourceObject* next = entry->next;
        if (entry->volume == volume) {
            // A loaded or locked entry stays until it is purged: its holder
            // still has it.
            if (entry->object || entry->locks) {
                // The volume is deleted below, so the pointer must not stay. As a temporary entry
                // it is then deleted by the Purge that frees its object.
                entry->volume = nullptr;
                entry->flags = RES_TEMPORARY;
                PlaceEntry(entry, RES_VOLUME_ITEM | RES_LOOSE_FILE);
            } else {
                DestroyEntry(entry);
            }
        }
        entry = next;
    }
    delete volume;
}

// Marks, scans and sweeps. Loose files first become temporary, the scan turns those still present
// back into loose files, and the last loop deletes the temporary entries that are neither loaded
// nor locked. Objects of files that are still found therefore survive a change of path.
void ResourceManager::SetSearchPath(const char* path) {
    for (ResourceObject* entry = allList.next; entry != &allList; entry = entry->next) {
        if (entry->flags & RES_LOOSE_FILE) {
            entry->flags = RES_TEMPORARY;
            PlaceEntry(entry, RES_VOLUME_ITEM | RES_LOOSE_FILE);
        }
    }

    const char* element = path ? path : "";
    while (*element) {
        const char* end = std::strchr(element, ';');
        const std::size_t length = end ? static_cast<std::size_t>(end - element) : std::strlen(element);
        const std::string root(element, length);
        bool skip = root.empty();  // an empty element would name the drive's root
        // Unless anyPath is set, an element must be relative, without a drive and without a dot
        // after its first character: "data" and ".\data" are scanned, "C:\data", "..\data" and
        // "art.v2" are skipped.
        if (!anyPath && !skip) {
            skip = IsSeparator(root[0]) || root.find(':') != std::string::npos ||
                   root.find('.', 1) != std::string::npos;
        }
        if (!skip) ScanDirectory(root.c_str(), "");
        if (!end) break;
        element = end + 1;
    }

    for (ResourceObject* entry = allList.next; entry != &allList;) {
        ResourceObject* next = entry->next;
        if ((entry->flags & RES_TEMPORARY) && !entry->object && entry->locks == 0) DestroyEntry(entry);
        entry = next;
    }
}

void ResourceManager::ScanDirectory(const char* root, const char* rel) {
    if (!root) return;
    if (!rel) rel = "";
    std::string pattern = root;
    if (*rel) {
        pattern += '\\';
        pattern += rel;
    }
    const std::string where = pattern;
    pattern += "\\*";

    win::WIN32_FIND_DATAA data;
    win::HANDLE find = win::FindFirstFileA(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return;
    const char* locDir = Intern(where.c_str());
    const char* dir = *rel ? Intern(rel) : nullptr;
    do {
        if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
            // Leaves out "." and "..", which would make the recursion endless or lead out of the
            // root, and also any directory whose name starts with a dot.
            if (data.cFileName[0] == '.') continue;
            std::string deeper = rel;
            if (!deeper.empty()) deeper += '\\';
            deeper += data.cFileName;
            ScanDirectory(root, deeper.c_str());
            continue;
        }
        const char* file = Intern(data.cFileName);
        if (!locDir || !file) continue;
        ResourceObject* entry = MakeEntry(dir, file, locDir, file);
        if (!entry) continue;
        PlaceEntry(entry, RES_LOOSE_FILE);
        // Overwrites the temporary mark set by SetSearchPath or MakeEntry, which saves the entry
        // from the final sweep.
        entry->flags = RES_LOOSE_FILE;
        entry->offset = 0;
        entry->size = data.nFileSizeLow;
        entry->volume = nullptr;
    } while (win::FindNextFileA(find, &data));
    win::FindClose(find);
}

// ---- the write check ----------------------------------------------------------------------

void ResourceManager::CaptureStartDirectory() {
    win::DWORD n = win::GetCurrentDirectoryA(sizeof startDirectory, startDirectory);
    // When the buffer is too small the call returns the size it needs, which is at least the
    // buffer's. That counts as unknown, and a length of 0 turns off the prefix test in
    // IsWritablePath.
    if (n == 0 || n >= sizeof startDirectory) n = 0;
    startDirectory[n] = 0;
    startDirectoryLength = n;
}

// Tests the directory of fileName against a ';' list. With "save;logs" and start directory
// "C:\game", "C:/game/save/a.txt" is cut to "save" and passes, while "save\old\a.txt" fails, as
// subdirectories are not included. A null or empty list allows everything.
bool ResourceManager::IsWritablePath(const char* writableDirs, const char* fileName) {
    if (!writableDirs || !*writableDirs) return true;

    char dir[1024];
    std::size_t n = 0;
    if (fileName) {
        for (; n < sizeof dir - 1 && fileName[n]; ++n) dir[n] = FoldSeparator(fileName[n]);
    }
    dir[n] = 0;
    char* lastSeparator = std::strrchr(dir, '\\');
    if (lastSeparator) {
        *lastSeparator = 0;
    } else {
        // A bare file name has an empty directory, which matches only an empty element of the
        // list, as in ";save".
        dir[0] = 0;
    }

    // Names under the start directory are taken relative to it.
    const char* rel = dir;
    std::size_t startLen = startDirectoryLength;
    if (startLen > 0 && std::strlen(dir) >= startLen) {
        bool prefix = true;
        for (std::size_t i = 0; i < startLen && prefix; ++i)
            prefix = SameLetterIgnoringCase(dir[i], FoldSeparator(startDirectory[i]));
        if (prefix) {
            rel = dir + startLen;
            if (*rel == '\\') ++rel;
        }
    }

    std::size_t relLen = std::strlen(rel);
    const char* element = writableDirs;
    for (;;) {
        bool match = true;
        for (std::size_t i = 0; i < relLen && match; ++i)
            match = element[i] != 0 && SameLetterIgnoringCase(element[i], rel[i]);
        // The element has to end here as well, or "sav" would match "save".
        if (match && (element[relLen] == ';' || element[relLen] == 0)) return true;
        const char* next = std::strchr(element, ';');
        if (!next) return false;
        element = next + 1;
    }
}

// ---- process-wide functions ------------------------------------------------------------------

ResourceManager* GetResourceManager() {
    if (!manager) {
        manager = new (std::nothrow) ResourceManager;
        if (manager) {
            // The manager pointer must be set by now: AddSearchPath calls this function again, and
            // would otherwise create managers without end.
            const char* here = MakeFullPath(nullptr, ".");
            if (here) {
                const std::string copy = here;
                AddSearchPath(copy.c_str());
            }
        }
    }
    if (gFileOpenHooks.opening) gFileOpenHooks.opening(nullptr, nullptr);
    return manager;
}

// Adds a directory once and rescans the whole path. True also when it is null, empty or already
// there; false when there is no manager or the path would grow too long.
bool AddSearchPath(const char* dir) {
    ResourceManager* rm = GetResourceManager();
    if (!rm) return false;
    if (!dir || !*dir) return true;
    std::string element = dir;
    // Drops one trailing separator, so "data\" and "data" count as one directory.
    if (IsSeparator(element.back())) element.pop_back();
    if (NameTableFind(kSearchPathDomain, element.c_str()) != 0) return true;
    const std::size_t used = std::strlen(searchPath);
    // Leaves out the closing zero, hence the >= below: 1023 characters is the longest path. With
    // 10 characters used, a 5-character element needs 16 including the ';'.
    const std::size_t needed = used + (used ? 1 : 0) + element.size();
    if (needed >= kSearchPathSize) return false;
    if (used) searchPath[used] = ';';
    std::memcpy(searchPath + used + (used ? 1 : 0), element.c_str(), element.size() + 1);
    // Recorded only after the element has fitted, so a refused directory can be tried again later.
    NameTableAdd(kSearchPathDomain, 0, element.c_str());
    rm->SetSearchPath(searchPath);
    return true;
}

// Does more than look up: it mounts the volume named before a '|' and adds the directory of the
// rest to the search path, then returns the file name part of the rest. Null when a step other
// than the mount fails.
const char* ResolveResourceName(const char* name) {
    if (!name) return nullptr;
    if (const char* bar = std::strchr(name, '|')) {
        // Cut at the first '|', so the volume name has none itself and the calls between
        // MountVolume and this function end.
        const std::string volume(name, static_cast<std::size_t>(bar - name));
        MountVolume(volume.c_str());
        name = bar + 1;
    }
    const char* full = MakeFullPath(nullptr, name);
    if (!full) return nullptr;
    const std::string fullCopy = full;
    const char* dirPart = GetDirectoryPart(fullCopy.c_str());
    if (!dirPart) return nullptr;
    const std::string dirCopy = dirPart;
    if (!AddSearchPath(dirCopy.c_str())) return nullptr;
    return GetFileNamePart(name);
}

bool IsContainedResourceName(const char* name) {
    if (name == nullptr || *name == 0) return false;
    if (std::strchr(name, ':') != nullptr) return false;
    // Each part of "volume|item" is checked as a path of its own.
    bool partStart = true;
    // A separator at the start of either part is refused, as in "\a" or "vol|/a", because it would
    // make that part absolute.
    for (const char* p = name; *p != 0; ++p) {
        const bool separator = *p == '/' || *p == '\\';
        if (partStart && separator) return false;
        // Refuses ".." only as a whole path component: "a/../b" and "vol|.." fail, "a..b" and
        // "..a" pass. Reading p[2] stays inside the string because p[0] and p[1] are known to be
        // dots by then.
        if ((p == name || p[-1] == '/' || p[-1] == '\\' || p[-1] == '|') && p[0] == '.' && p[1] == '.' &&
            (p[2] == 0 || p[2] == '/' || p[2] == '\\' || p[2] == '|'))
            return false;
        partStart = *p == '|';
    }
    return true;
}

bool MountVolume(const char* name) {
    ResourceManager* rm = GetResourceManager();
    if (!rm) return false;
    // A null name just makes sure that the manager exists.
    if (!name) return true;
    if (LastSeparator(name)) {
        const char* dirPart = GetDirectoryPart(name);
        if (dirPart) {
            const std::string copy = dirPart;
            AddSearchPath(copy.c_str());
        }
    }
    const char* resolved = ResolveResourceName(name);
    // AddVolume needs the loose-file entry that the scans started above create, so resolving has
    // to come first.
    return resolved && rm->AddVolume(resolved);
}

// False only when there is no manager; a name that is not mounted still gives true.
bool UnmountVolume(const char* name) {
    if (!manager) return false;
    if (name) {
        if (const char* resolved = ResolveResourceName(name)) manager->RemoveVolume(resolved);
    }
    return true;
}

// Opens the bytes of a resource without building an object or taking a lock; the caller owns the
// stream. The manager is used if it exists but not created. A name without a file or volume entry
// is opened as a plain path.
StreamIO* OpenResourceFile(const char* name, u32* sizeOut) {
    if (gFileOpenHooks.opening) gFileOpenHooks.opening(name, "rb");
    if (!name) return nullptr;
    ResourceObject* entry = manager ? manager->Find(name) : nullptr;
    // Only a loose file or a volume item has bytes on disk to hand out.
    if (entry && (entry->flags & (RES_VOLUME_ITEM | RES_LOOSE_FILE))) {
        auto file = std::make_unique<FileRStream>(JoinPath(entry->locDir, entry->locFile).c_str());
        file->SetPosition(static_cast<i32>(entry->offset));
        if (file->GetStatus() != STRM_OK) return nullptr;
        // The size after decoding, not the number of bytes stored.
        if (sizeOut) *sizeOut = entry->size;
        if (entry->flags & (RES_RLE | RES_LZH)) {
            auto decoded = std::make_unique<DecodedFileStream>(std::move(file), (entry->flags & RES_LZH) != 0);
            if (decoded->GetStatus() != STRM_OK) return nullptr;
            return decoded.release();
        }
        // For an uncompressed volume item this is the whole volume file, set to the item's first
        // byte, so the caller must stop after *sizeOut bytes.
        return file.release();
    }
    auto file = std::make_unique<FileRStream>(name);
    if (file->GetStatus() != STRM_OK) return nullptr;
    if (sizeOut) *sizeOut = file->GetSize();
    return file.release();
}

void ResetResourceManagerForTesting() {
    // The manager goes before the dictionary, because its entries hold interned pointers. Resource
    // types stay registered.
    delete manager;
    manager = nullptr;
    dictionary.Clear();
    searchPath[0] = 0;
    // Has to be emptied along with searchPath, or AddSearchPath would take the old directories as
    // present and never scan them.
    NameTableClear(kSearchPathDomain);
}
