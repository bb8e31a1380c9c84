// The Direct3D texture registry and video-texture cache: hashing, use lists,
// size-class eviction, staging surfaces and the uploads through the mungers.
#include "gfx/direct3d/d3dtexcache.h"

#include <algorithm>
#include <cstring>

#include "gfx/direct3d/d3ddriver.h"
#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"

namespace Direct3D {

using namespace win;

namespace {

// Starts at 1 and doubles until the value is reached, so 100 gives 128, 128 stays and 0 gives 1.
// The bound of 0x80000000 stops the shift before the bit falls off the top, which would leave p at
// 0 and the loop without an end.
u32 RoundUpToPowerOfTwo(u32 value) {
    u32 p = 1;
    while (p < value && p < 0x80000000u) p <<= 1;
    return p;
}

// A description without the mip flag, or with a count of 0, counts as one level. Staging keys,
// size sums and the match for reusing surfaces all go through here, so they agree on that.
u32 MipCountOf(const DDSURFACEDESC2& desc) {
    return (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0 && desc.dwMipMapCount > 0 ? desc.dwMipMapCount : 1;
}

// The system-memory description an upload stages through; mips of 1 or a
// device without mip filtering make a single level.
DDSURFACEDESC2 StagingDescription(Munger* munger, u32 width, u32 height, u32 mips, bool mipFiltering) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwTextureStage = 0;
    desc.ddsCaps.dwCaps = VideoTextureCache::kStagingCaps;
    // The munger decides the texel layout, so the staging surface and the video surface copied
    // from this description share one format.
    munger->GetPixelFormat(&desc.ddpfPixelFormat);
    if (mips != 1 && mipFiltering) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = mips;
        desc.ddsCaps.dwCaps = VideoTextureCache::kStagingMipCaps;
    }
    return desc;
}

// Only the memory caps change: size, format and mip count stay those of the staging surface,
// because the texture Load in LoadInto copies between the two.
DDSURFACEDESC2 VideoDescription(const DDSURFACEDESC2& staging) {
    DDSURFACEDESC2 desc = staging;
    desc.ddsCaps.dwCaps = (desc.ddsCaps.dwCaps & ~DDSCAPS_SYSTEMMEMORY) | VideoTextureCache::kVideoCaps;
    return desc;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextureRecordCache

u32 TextureRecordCache::BucketOf(u32 id, u32 key) {
    // Folds the upper half of the mixed value into the lower one. The mask works as a remainder
    // only while kBuckets is a power of two.
    const u32 h = id ^ key;
    return ((h >> 16) ^ h) & (kBuckets - 1);
}

// The use list runs through the whole array, with records[0] and records[kRecords + 1] as end
// markers. The usable records are 1..kRecords, and since each of them has a neighbour on both
// sides, MoveToNewest needs no null checks.
TextureRecordCache::TextureRecordCache() : records(std::make_unique<TextureRecord[]>(kRecords + 2)) {
    oldestEnd = &records[0];
    newestEnd = &records[kRecords + 1];
    for (i32 i = 0; i <= kRecords; ++i) {
        records[i].nextUse = &records[i + 1];
        records[i + 1].previousUse = &records[i];
    }
}

TextureRecordCache::~TextureRecordCache() {
    // A record owns its light map, so the maps still attached are freed here.
    for (i32 i = 1; i <= kRecords; ++i) GFXFreeLightMap(records[i].lightMap);
}

// Takes the record out of its place and puts it just before the newest end marker. It also works
// for a record that is already the newest, but must not be given an end marker.
void TextureRecordCache::MoveToNewest(TextureRecord* record) {
    record->previousUse->nextUse = record->nextUse;
    record->nextUse->previousUse = record->previousUse;
    record->previousUse = newestEnd->previousUse;
    record->nextUse = newestEnd;
    newestEnd->previousUse->nextUse = record;
    newestEnd->previousUse = record;
}

// Walks the links rather than the records, so the head of the bucket needs no special case. The id
// and key must still be the ones the record was inserted with, or the wrong bucket is searched.
void TextureRecordCache::Unhash(TextureRecord* record) {
    TextureRecord** link = &buckets[BucketOf(record->id, record->key)];
    while (*link != nullptr && *link != record) link = &(*link)->nextInBucket;
    if (*link == record) *link = record->nextInBucket;
    record->nextInBucket = nullptr;
    record->inUse = 0;
}

// A hit becomes the current record and the newest in the use list, which keeps it from being
// recycled soon. A miss leaves the current record as it was.
bool TextureRecordCache::Find(u32 id, u32 key) {
    for (TextureRecord* r = buckets[BucketOf(id, key)]; r != nullptr; r = r->nextInBucket) {
        if (r->id == id && r->key == key) {
            current = r;
            MoveToNewest(r);
            return true;
        }
    }
    return false;
}

// Takes the oldest record even when it is in use, so it never runs out. The result is current but
// in no bucket: the caller has to fill in id and key and then call Insert before Find can see it.
TextureRecord* TextureRecordCache::Allocate() {
    TextureRecord* record = oldestEnd->nextUse;
    if (record->inUse != 0) {
        GFXFreeLightMap(record->lightMap);
        record->lightMap = nullptr;
        // This has to come before the caller writes a new id and key, since the bucket is worked
        // out from the old ones.
        Unhash(record);
    }
    MoveToNewest(record);
    current = record;
    record->flags = 0;
    record->source2 = 0;
    return record;
}

// The record must have its final id and key and must not be in a bucket yet: putting the head in a
// second time would link it to itself and Find would loop.
void TextureRecordCache::Insert(TextureRecord* record) {
    TextureRecord*& head = buckets[BucketOf(record->id, record->key)];
    record->inUse = 1;
    record->nextInBucket = head;
    head = record;
}

void TextureRecordCache::SetSource(const void* pointer) {
    if (current == nullptr) return;
    // The address is kept as a plain number in both source fields; nothing here takes ownership of
    // what it points to.
    current->source = reinterpret_cast<std::uintptr_t>(pointer);
    current->source2 = current->source;
}

// The current record takes over the light map and frees the one it held. Passing the same pointer
// again frees nothing but still clears kUploaded, which is how changed contents are marked as not
// uploaded.
void TextureRecordCache::SetLightMap(LightMapRecord* lightMap) {
    if (current == nullptr) return;
    if (current->lightMap != lightMap) GFXFreeLightMap(current->lightMap);
    current->lightMap = lightMap;
    current->flags &= ~TextureRecord::kUploaded;
}

// Empties each used record and then all buckets at once, so no bucket chain has to be walked. The
// use list stays linked and Allocate can go on from it directly.
void TextureRecordCache::Flush() {
    for (i32 i = 1; i <= kRecords; ++i) {
        TextureRecord& r = records[i];
        if (r.inUse == 0) continue;
        GFXFreeLightMap(r.lightMap);
        r.lightMap = nullptr;
        r.inUse = 0;
        r.nextInBucket = nullptr;
    }
    std::fill(std::begin(buckets), std::end(buckets), nullptr);
    current = nullptr;
}

// Hands out the counter's value before the step, so successive serials lie 4 apart.
u32 TextureRecordCache::NextSerial() {
    const u32 serial = serialCounter;
    serialCounter += 4;
    return serial;
}

i32 TextureRecordCache::InUseCount() const {
    i32 count = 0;
    for (i32 i = 1; i <= kRecords; ++i) count += records[i].inUse != 0 ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// TextureMemoryManager

u32 TextureMemoryManager::ClassOf(u32 bytes) {
    // The division drops the remainder: 10752 bytes count as 10 KB. Limits are inclusive, and
    // whatever exceeds the last one falls into the final, open-ended class.
    const u32 kb = bytes / 1024;
    for (u32 i = 0; i < kClasses - 1; ++i)
        if (kb <= kLimitKB[i]) return i;
    return kClasses - 1;
}

// Adds up the mip levels, each a quarter of the one before. A 64 x 64 texture of 16 bits with 3
// levels gives 8192 + 2048 + 512 = 10752 bytes. The sum is kept in 64 bits and capped at the
// largest u32, and the loop stops early once a level has shrunk to 0.
u32 TextureMemoryManager::SizeOf(const DDSURFACEDESC2& desc) {
    u64 level = u64{desc.ddpfPixelFormat.dwRGBBitCount / 8} * desc.dwWidth * desc.dwHeight;
    u64 total = level;
    const u32 mips = MipCountOf(desc);
    for (u32 i = 1; i < mips && level > 0; ++i) {
        level /= 4;
        total += level;
    }
    return static_cast<u32>(std::min<u64>(total, 0xFFFFFFFFu));
}

// Each class is a ring closed by its head, and an empty ring is a head that points to itself. The
// heads hold their own addresses, so a manager must stay where it was built.
TextureMemoryManager::TextureMemoryManager() {
    for (VideoTextureEntry& head : heads) head.previousInClass = head.nextInClass = &head;
}

// Entries join at the tail, which makes head.nextInClass the least recently used and
// head.previousInClass the most recent. The class bit in nonEmpty is set along with it, as the
// lookups trust that bit.
void TextureMemoryManager::Link(VideoTextureEntry* entry) {
    const u32 c = std::min(entry->sizeClass, kClasses - 1);
    VideoTextureEntry* head = &heads[c];
    entry->previousInClass = head->previousInClass;
    entry->nextInClass = head;
    head->previousInClass->nextInClass = entry;
    head->previousInClass = entry;
    nonEmpty |= 1u << c;
}

void TextureMemoryManager::Unlink(VideoTextureEntry* entry) {
    // A null link means the entry is in no ring, so an entry whose upload failed before Enter can
    // go through Release without harm.
    if (entry->nextInClass == nullptr) return;
    entry->previousInClass->nextInClass = entry->nextInClass;
    entry->nextInClass->previousInClass = entry->previousInClass;
    entry->previousInClass = entry->nextInClass = nullptr;
    // sizeClass must not have changed since Link, or the bit of the wrong class is tested and
    // cleared.
    const u32 c = std::min(entry->sizeClass, kClasses - 1);
    if (heads[c].nextInClass == &heads[c]) nonEmpty &= ~(1u << c);
}

// Linking again puts the entry at the tail, the most recent place. Entries in no ring stay out.
void TextureMemoryManager::Touch(VideoTextureEntry* entry) {
    if (entry->nextInClass == nullptr) return;
    Unlink(entry);
    Link(entry);
}

VideoTextureEntry* TextureMemoryManager::Oldest(u32 sizeClass) const {
    // The bit test keeps the ring's head, which is no real entry, from being returned for an empty
    // class.
    if (sizeClass >= kClasses || (nonEmpty & (1u << sizeClass)) == 0) return nullptr;
    return heads[sizeClass].nextInClass;
}

VideoTextureEntry* TextureMemoryManager::Newest(u32 sizeClass) const {
    if (sizeClass >= kClasses || (nonEmpty & (1u << sizeClass)) == 0) return nullptr;
    return heads[sizeClass].previousInClass;
}

i32 TextureMemoryManager::Count() const {
    i32 count = 0;
    for (const VideoTextureEntry& head : heads)
        for (const VideoTextureEntry* e = head.nextInClass; e != &head; e = e->nextInClass) ++count;
    return count;
}

// Picks what to evict. Without a description it takes the oldest entry of the smallest class in
// use, enough when just an entry record is needed. With one it weighs size against age, and it
// returns null only when the manager holds nothing.
VideoTextureEntry* TextureMemoryManager::ChooseVictim(i32 frame, const DDSURFACEDESC2* desc) const {
    if (nonEmpty == 0) return nullptr;
    if (desc == nullptr) {
        for (u32 c = 0; c < kClasses; ++c)
            if (VideoTextureEntry* e = Oldest(c)) return e;
        return nullptr;
    }
    u32 chosen = kClasses;
    // Looks first for a class at least as large as the wanted texture, and only then downwards
    // from the largest. Since nonEmpty is not 0, one of the two loops finds a class and Oldest
    // below cannot be null.
    for (u32 c = ClassOf(SizeOf(*desc)); c < kClasses && chosen == kClasses; ++c)
        if ((nonEmpty & (1u << c)) != 0) chosen = c;
    if (chosen == kClasses)
        for (u32 c = kClasses; c-- > 0 && chosen == kClasses;)
            if ((nonEmpty & (1u << c)) != 0) chosen = c;

    VideoTextureEntry* oldest = Oldest(chosen);
    // Ages are in frames. At frame 100 an oldest entry last used at 95 is taken at once. If it was
    // used at 97, a larger class may offer one last used at 94 or before; failing that, 97 is old
    // enough for the two-frame test.
    if (frame - oldest->lastUsed >= 5) return oldest;
    for (u32 c = chosen + 1; c < kClasses; ++c) {
        VideoTextureEntry* larger = Oldest(c);
        if (larger != nullptr && frame - larger->lastUsed > 5) return larger;
    }
    if (frame - oldest->lastUsed >= 2) return oldest;
    // Everything old in the class was used in this frame or the last, so the most recent entry
    // goes and the older ones keep their place.
    return Newest(chosen);
}

// ---------------------------------------------------------------------------
// VideoTextureCache: bookkeeping

u32 VideoTextureCache::BucketOf(u32 id) { return ((id >> 16) ^ id) & (kBuckets - 1); }

// Packs the shape of a surface into one number: 256 x 128 with one level gives 0x01100080.
u32 VideoTextureCache::StagingKey(u32 width, u32 height, u32 mipCount) {
    return (mipCount << 24) | (width << 12) | height;
}

VideoTextureCache::VideoTextureCache()
    : work(std::make_unique<u8[]>(kWorkBytes)), entries(std::make_unique<VideoTextureEntry[]>(kEntries)) {
    // Runs backwards because Free pushes at the front, so the first entry handed out is
    // entries[0].
    for (i32 i = kEntries; i-- > 0;) Free(&entries[i]);
    managers[0] = managers[1] = &managerBlock[0];
    manager = managers[0];
}

VideoTextureCache::~VideoTextureCache() {
    // Staging slots are in no manager's ring, so Flush would not reach them and they are released
    // separately.
    for (auto& kind : staging)
        for (StagingSlot& slot : kind) ReleaseSlot(&slot);
    Flush();
    mungers.Destroy();
}

// Stores the host and the device's abilities, then builds the mungers for its texture formats.
// False when they cannot be built or when the host lacks a DirectDraw object or device.
bool VideoTextureCache::Init(const TextureCacheHost& surfaceHost, const D3DDeviceRecord& device) {
    host = surfaceHost;
    mipFiltering = device.mipFilteringAvailable;
    separateMemories = device.separateTextureMemories;
    stageCount = device.multipleTextures != 0 ? 2 : 1;
    managers[0] = &managerBlock[0];
    // Both stages share one manager unless the device keeps separate texture memories; then
    // evicting for one stage leaves the other stage's textures alone.
    managers[1] = separateMemories != 0 ? &managerBlock[1] : &managerBlock[0];
    // stageCount has to be set before this, since SelectStage ignores stages beyond it.
    SelectStage(0);
    MungerSwitches switches;
    switches.alphaInverted = device.alphaInverted != 0;
    switches.mipLinear = device.mipLinearAvailable != 0;
    switches.lightMapsThroughColor = device.lightMapsThroughColor != 0;
    switches.lightMapBlendInverted = device.lightMapBlendInverted != 0;
    switches.lightMapBlend = device.lightMapDestBlend;
    const bool built = mungers.Build(device.textureFormats.Data(), device.textureFormats.Count(), switches);
    return built && host.directDraw != nullptr && host.device != nullptr;
}

// Keeps stage and manager in step: uploads and evictions that follow work on this stage's memory.
// A stage the device does not have is ignored.
void VideoTextureCache::SelectStage(u32 wanted) {
    if (wanted >= stageCount) return;
    stage = wanted;
    manager = managers[wanted];
}

// The entry must already be out of its bucket and its ring; only the free link is set here.
void VideoTextureCache::Free(VideoTextureEntry* entry) {
    entry->nextFree = freeList;
    freeList = entry;
}

i32 VideoTextureCache::FreeCount() const {
    i32 count = 0;
    for (const VideoTextureEntry* e = freeList; e != nullptr; e = e->nextFree) ++count;
    return count;
}

// With no previous entry, the entry is either the head of its bucket or in none. The bucket comes
// from the id, so callers clear the id only afterwards.
void VideoTextureCache::Unhash(VideoTextureEntry* entry) {
    VideoTextureEntry*& head = buckets[BucketOf(entry->id)];
    if (entry->previousInBucket != nullptr)
        entry->previousInBucket->nextInBucket = entry->nextInBucket;
    else if (head == entry)
        head = entry->nextInBucket;
    else
        return;  // in no bucket
    if (entry->nextInBucket != nullptr) entry->nextInBucket->previousInBucket = entry->previousInBucket;
    entry->previousInBucket = entry->nextInBucket = nullptr;
}

// A pure lookup: it changes neither the use order nor the current entry. New entries go to the
// front of a bucket, so of two with the same id and key the later one is found.
VideoTextureEntry* VideoTextureCache::Find(u32 id, u32 key) const {
    for (VideoTextureEntry* e = buckets[BucketOf(id)]; e != nullptr; e = e->nextInBucket)
        if (e->id == id && e->key == key) return e;
    return nullptr;
}

bool VideoTextureCache::Select(u32 id, u32 key) {
    // Id 0 stands for no texture, so an entry stored under 0 could never be selected.
    if (id == 0) {
        current = nullptr;
        pending = 1;
        return true;
    }
    // Choosing the current entry again leaves pending alone, which saves setting the same texture
    // on the device twice.
    if (current != nullptr && current->id == id && current->key == key) return true;
    VideoTextureEntry* found = Find(id, key);
    if (found == nullptr) return false;
    current = found;
    pending = 1;
    return true;
}

// Sends the selection to the device if one is waiting. False means either that nothing was pending
// or that the device refused.
bool VideoTextureCache::Apply() {
    if (pending == 0 || host.device == nullptr) return false;
    pending = 0;
    if (current == nullptr) return host.device->SetTexture(stage, nullptr) == D3D_OK;
    const HRESULT result = host.device->SetTexture(current->stage, current->texture);
    // This and the frame stamp are what ChooseVictim judges by: ring order for the oldest,
    // lastUsed for the age.
    managers[current->stage]->Touch(current);
    current->lastUsed = frame;
    return result == D3D_OK;
}

// Drops both interfaces, takes the entry out of its bucket and ring and returns it to the free
// list. It also serves entries that never reached Enter, because Unhash and Unlink skip what is
// not linked.
void VideoTextureCache::Release(VideoTextureEntry* entry) {
    if (entry == nullptr) return;
    if (entry->texture != nullptr) entry->texture->Release();
    if (entry->surface != nullptr) entry->surface->Release();
    entry->texture = nullptr;
    entry->surface = nullptr;
    ++releases;
    // Must run before the id is cleared, as the bucket is computed from it.
    Unhash(entry);
    managers[std::min(entry->stage, kStages - 1)]->Unlink(entry);
    entry->id = 0;
    entry->key = 0;
    entry->format = nullptr;
    // Otherwise Apply would set a texture that has just been released.
    if (current == entry) {
        current = nullptr;
        pending = 0;
    }
    Free(entry);
}

// The bitmap's serial is the key its texture was entered with. With reload the texels are replaced
// in place and the entry stays; without it the entry goes. False also when the bitmap is not
// cached.
bool VideoTextureCache::Invalidate(u32 id, GFXBitmap* bitmap, bool reload) {
    if (bitmap == nullptr) return false;
    VideoTextureEntry* entry = Find(id, bitmap->serial);
    if (entry == nullptr) return false;
    if (reload) return Reload(entry, bitmap);
    Release(entry);
    return true;
}

void VideoTextureCache::ReleaseAll(TextureMemoryManager* memory) {
    // Release unlinks the entry, so Oldest moves on each time and the loop ends with an empty
    // ring.
    for (u32 c = 0; c < TextureMemoryManager::kClasses; ++c)
        while (VideoTextureEntry* e = memory->Oldest(c)) Release(e);
}

void VideoTextureCache::Flush() {
    // With one shared manager the first call already empties it and the second finds nothing to
    // do.
    if (stageCount == 2) ReleaseAll(managers[1]);
    ReleaseAll(managers[0]);
    std::fill(std::begin(buckets), std::end(buckets), nullptr);
    current = nullptr;
    pending = 0;
}

// Sweeps the selected stage's manager only. The comparison is strict: with 5 frames at frame 20,
// an entry last used at 15 stays and one from 14 goes.
void VideoTextureCache::EvictOlderThan(i32 frames) {
    for (u32 c = 0; c < TextureMemoryManager::kClasses; ++c) {
        VideoTextureEntry* head = &manager->heads[c];
        for (VideoTextureEntry* e = head->nextInClass; e != head;) {
            // Release clears the entry's links, so the next one is read beforehand.
            VideoTextureEntry* next = e->nextInClass;
            if (frame - e->lastUsed > frames) Release(e);
            e = next;
        }
    }
}

// ---------------------------------------------------------------------------
// VideoTextureCache: surfaces

bool VideoTextureCache::CreateTextureSurfaces(Munger* format, DDSURFACEDESC2* desc, IDirectDrawSurface4** surface,
                                              IDirect3DTexture2** texture) {
    *surface = nullptr;
    *texture = nullptr;
    if (host.directDraw == nullptr || format == nullptr) return false;
    bool firstAttempt = true;
    for (;;) {
        IDirectDrawSurface4* made = nullptr;
        if (host.directDraw->CreateSurface(desc, &made, nullptr) == DD_OK && made != nullptr) {
            void* face = nullptr;
            // The texture interface holds a reference of its own, so the caller gets two to
            // release. If it is refused, the surface just made is given back.
            if (made->QueryInterface(IID_IDirect3DTexture2, &face) != S_OK || face == nullptr) {
                made->Release();
                return false;
            }
            *surface = made;
            *texture = static_cast<IDirect3DTexture2*>(face);
            return true;
        }
        ++failures;
        // The failure count lives in the cache and carries over from call to call. At the limit,
        // everything unused for more than 5 frames goes at once and the creation is tried again.
        if (failures >= kFailureLimit) {
            EvictOlderThan(5);
            failures = 0;
            firstAttempt = false;
            continue;
        }
        // Every failure below the limit frees at least one entry (or runs
        // the two-frame sweep once), so the loop ends when the manager is
        // empty: the attempt after the last eviction has then failed too.
        if (!manager->HasEntries()) return false;
        VideoTextureEntry* victim = manager->ChooseVictim(frame, desc);
        // On the first attempt a texture already used in this frame is spared: entries idle for
        // more than two frames are swept out first, and only the next failure takes the victim
        // itself.
        if (victim == nullptr || (firstAttempt && victim->lastUsed == frame)) {
            EvictOlderThan(2);
        } else if (victim->format != nullptr && victim->format->GetTexelKind() == format->GetTexelKind() &&
                   victim->width == desc->dwWidth && victim->height == desc->dwHeight &&
                   victim->mipCount == MipCountOf(*desc)) {
            *surface = victim->surface;
            *texture = victim->texture;
            // The victim has the same texel kind, size and mip count, so its surfaces are handed
            // to the caller instead of being released and made anew. Clearing the pointers passes
            // the ownership on; otherwise the reused entry and the caller would both release them.
            victim->surface = nullptr;
            victim->texture = nullptr;
            Unhash(victim);
            managers[std::min(victim->stage, kStages - 1)]->Unlink(victim);
            victim->id = 0;
            victim->key = 0;
            victim->format = nullptr;
            if (current == victim) {
                current = nullptr;
                pending = 0;
            }
            Free(victim);
            return true;
        } else {
            Release(victim);
        }
        firstAttempt = false;
    }
}

void VideoTextureCache::ReleaseSlot(StagingSlot* slot) {
    if (slot->texture != nullptr) slot->texture->Release();
    if (slot->surface != nullptr) slot->surface->Release();
    slot->texture = nullptr;
    slot->surface = nullptr;
    slot->key = kEmptySlot;
    // A last use of -1 makes an emptied slot look older than any used one, so GetStaging fills it
    // before giving up a slot in use.
    slot->lastUse = -1;
}

// Looks among the slots of the munger's texel kind for one of the same shape, else replaces the
// least recently used. A slot found this way still holds the texels of its last upload.
VideoTextureCache::StagingSlot* VideoTextureCache::GetStaging(Munger* format, DDSURFACEDESC2* desc) {
    if (format == nullptr) return nullptr;
    StagingSlot* slots = staging[format->GetTexelKind() % kTexelKinds];
    const u32 key = StagingKey(desc->dwWidth, desc->dwHeight, MipCountOf(*desc));
    StagingSlot* oldest = &slots[0];
    for (u32 i = 0; i < kStagingSlots; ++i) {
        StagingSlot* slot = &slots[i];
        if (slot->key == key && slot->surface != nullptr) {
            slot->lastUse = frame;
            return slot;
        }
        if (slot->lastUse < oldest->lastUse) oldest = slot;
    }
    ReleaseSlot(oldest);
    if (!CreateTextureSurfaces(format, desc, &oldest->surface, &oldest->texture)) return nullptr;
    // The key is written only after success, so a failed creation leaves the slot marked empty.
    oldest->key = key;
    oldest->lastUse = frame;
    return oldest;
}

// Takes an entry off the free list and makes its surfaces. The result is in no bucket or ring yet:
// the caller must finish with Enter, or with Release on failure.
VideoTextureEntry* VideoTextureCache::NewEntry(Munger* format, DDSURFACEDESC2* desc) {
    if (freeList == nullptr) {
        VideoTextureEntry* victim = manager->ChooseVictim(frame, nullptr);
        if (victim == nullptr) return nullptr;  // every entry belongs to the other stage's memory
        Release(victim);
    }
    // The entry leaves the list before the surfaces are made, because evictions in there push
    // further entries onto the same list.
    VideoTextureEntry* entry = freeList;
    freeList = entry->nextFree;
    entry->nextFree = nullptr;
    IDirectDrawSurface4* surface = nullptr;
    IDirect3DTexture2* texture = nullptr;
    if (!CreateTextureSurfaces(format, desc, &surface, &texture)) {
        Free(entry);
        return nullptr;
    }
    entry->surface = surface;
    entry->texture = texture;
    entry->format = format;
    return entry;
}

// ---------------------------------------------------------------------------
// VideoTextureCache: uploads

VideoTextureCache::StagingSlot* VideoTextureCache::StagingFor(Munger* munger, DDSURFACEDESC2* desc,
                                                              i32 paletteIndex) {
    StagingSlot* slot = GetStaging(munger, desc);
    if (slot == nullptr) return nullptr;
    // The slot may last have served a bitmap with another palette, so the palette is set on every
    // use and not just at creation.
    if (munger->IsPalettized()) {
        IDirectDrawPalette* palette =
            host.paletteFor != nullptr ? host.paletteFor(host.paletteContext, paletteIndex) : nullptr;
        slot->surface->SetPalette(palette);
    }
    if (munger->UsesColorKey()) {
        // Low and high bound are both 0, so exactly the texel value 0 is see-through, which is
        // also what FillLevels clears the levels to.
        DDCOLORKEY key{0, 0};
        slot->surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return slot;
}

// Fills the mip chain from the top level down, from the light map when one is given and otherwise
// from the bitmap. The munger must be of the matching kind, as it is cast without a check.
void VideoTextureCache::FillLevels(StagingSlot* slot, Munger* munger, const GFXBitmap* bitmap,
                                   const LightMapRecord* lightMap, u32 levels) {
    IDirectDrawSurface4* level = slot->surface;
    // The loop releases each level as it moves on, and GetAttachedSurface returns the next one
    // with a reference. This extra reference balances the first release, so the slot keeps its
    // own.
    level->AddRef();
    for (u32 i = 0; i < levels; ++i) {
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        if (level->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK) break;
        // The level is the source rounded up to powers of two and the slot
        // last held another texture: the texels past the source's right and
        // bottom edges (read by filtering and wrapping at those edges) start
        // as 0, the first palette index or a see-through texel.
        if (locked.lpSurface != nullptr && locked.lPitch > 0)
            std::memset(locked.lpSurface, 0, static_cast<std::size_t>(locked.lPitch) * locked.dwHeight);
        if (lightMap != nullptr)
            static_cast<LightMapMunger*>(munger)->Convert(lightMap, locked.lpSurface, locked.lPitch);
        else
            static_cast<TextureMunger*>(munger)->Convert(bitmap, static_cast<i32>(i), locked.lpSurface,
                                                         locked.lPitch);
        level->Unlock(nullptr);
        if (i + 1 == levels) break;
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        if (level->GetAttachedSurface(&caps, &next) != DD_OK || next == nullptr) break;
        level->Release();
        level = next;
    }
    level->Release();
}

// When the copy fails, evicts one entry after another from the selected manager and tries again.
// Each round removes an entry, so it ends at the latest when the manager is empty.
bool VideoTextureCache::LoadInto(VideoTextureEntry* entry, StagingSlot* slot, const DDSURFACEDESC2& desc) {
    HRESULT result = entry->texture->Load(slot->texture);
    while (result != D3D_OK) {
        VideoTextureEntry* victim = manager->ChooseVictim(frame, &desc);
        if (victim == nullptr || victim == entry) break;
        Release(victim);
        result = entry->texture->Load(slot->texture);
    }
    return result == D3D_OK;
}

// Makes a loaded entry findable and evictable and selects it, so the next Apply sets it. The stage
// must still be the one selected when the surfaces were made, since entry and manager are tied to
// it here.
void VideoTextureCache::Enter(VideoTextureEntry* entry, u32 id, u32 key, const DDSURFACEDESC2& desc) {
    entry->id = id;
    entry->key = key;
    entry->stage = stage;
    entry->width = static_cast<u16>(desc.dwWidth);
    entry->height = static_cast<u16>(desc.dwHeight);
    entry->mipCount = MipCountOf(desc);
    entry->size = TextureMemoryManager::SizeOf(desc);
    // Must be set before Link, which picks the ring by it.
    entry->sizeClass = TextureMemoryManager::ClassOf(entry->size);
    entry->lastUsed = frame;
    VideoTextureEntry*& head = buckets[BucketOf(id)];
    entry->previousInBucket = nullptr;
    entry->nextInBucket = head;
    if (head != nullptr) head->previousInBucket = entry;
    head = entry;
    manager->Link(entry);
    current = entry;
    pending = 1;
}

// Takes 8-bit bitmaps only: converts into a staging surface, then copies that into a new video
// texture. A 100 x 60 bitmap gets a 128 x 64 texture. The limit of 0x8000 per side is itself a
// power of two, so the rounded size still fits the entry's 16-bit fields.
bool VideoTextureCache::Upload(GFXBitmap* bitmap, u32 id, TextureMunger* munger) {
    if (bitmap == nullptr || munger == nullptr || bitmap->depth != 8 || bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->width > 0x8000 || bitmap->height > 0x8000)
        return false;
    const u32 levels = static_cast<u32>(std::max(bitmap->detailLevelCount, 1));
    DDSURFACEDESC2 desc = StagingDescription(munger, RoundUpToPowerOfTwo(static_cast<u32>(bitmap->width)),
                                             RoundUpToPowerOfTwo(static_cast<u32>(bitmap->height)), levels,
                                             mipFiltering != 0);
    StagingSlot* slot = StagingFor(munger, &desc, bitmap->paletteIndex);
    if (slot == nullptr) return false;

    DDSURFACEDESC2 video = VideoDescription(desc);
    VideoTextureEntry* entry = NewEntry(munger, &video);
    if (entry == nullptr) return false;
    // NewEntry's evictions never touch staging slots, so the slot is still ours.
    if (munger->IsPalettized()) {
        IDirectDrawPalette* palette =
            host.paletteFor != nullptr ? host.paletteFor(host.paletteContext, bitmap->paletteIndex) : nullptr;
        // The video surface needs its own palette and colour key; those set in StagingFor belong
        // to the staging surface.
        entry->surface->SetPalette(palette);
    }
    if (munger->UsesColorKey()) {
        DDCOLORKEY key{0, 0};
        entry->surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }

    // Counts the levels of the description, not of the bitmap: without mip filtering the surface
    // has one level however many the bitmap brings.
    FillLevels(slot, munger, bitmap, nullptr, MipCountOf(desc));
    if (!LoadInto(entry, slot, video)) {
        // The entry is in no bucket or ring yet, so releasing it just drops the surfaces and
        // returns it to the free list.
        Release(entry);
        return false;
    }
    Enter(entry, id, bitmap->serial, video);
    return true;
}

// The same path for a light map, with a single level and no palette or colour key, hence
// GetStaging directly. The key comes from the caller, as there is no bitmap serial to use.
bool VideoTextureCache::UploadLightMap(const LightMapRecord* lightMap, u32 id, u32 key, LightMapMunger* munger) {
    if (lightMap == nullptr || munger == nullptr || lightMap->width == 0 || lightMap->height == 0) return false;
    DDSURFACEDESC2 desc = StagingDescription(munger, RoundUpToPowerOfTwo(lightMap->width),
                                             RoundUpToPowerOfTwo(lightMap->height), 1, false);
    StagingSlot* slot = GetStaging(munger, &desc);
    if (slot == nullptr) return false;
    DDSURFACEDESC2 video = VideoDescription(desc);
    VideoTextureEntry* entry = NewEntry(munger, &video);
    if (entry == nullptr) return false;
    FillLevels(slot, munger, nullptr, lightMap, 1);
    if (!LoadInto(entry, slot, video)) {
        Release(entry);
        return false;
    }
    Enter(entry, id, key, video);
    return true;
}

// Converts the bitmap again into the existing texture, at the entry's size and level count.
// Selection, age and ring position stay as they are. Light-map entries are refused, since their
// munger is not a TextureMunger and the cast below would be wrong.
bool VideoTextureCache::Reload(VideoTextureEntry* entry, GFXBitmap* bitmap) {
    if (entry == nullptr || entry->format == nullptr || entry->texture == nullptr || bitmap == nullptr ||
        entry->format->IsLightMap())
        return false;
    auto* munger = static_cast<TextureMunger*>(entry->format);
    // Mip filtering can be passed as true because the entry's own count already reflects it: where
    // it was off, the count is 1 and no mip chain is asked for.
    DDSURFACEDESC2 desc = StagingDescription(munger, entry->width, entry->height, entry->mipCount, true);
    StagingSlot* slot = StagingFor(munger, &desc, bitmap->paletteIndex);
    if (slot == nullptr) return false;
    FillLevels(slot, munger, bitmap, nullptr, entry->mipCount);
    return entry->texture->Load(slot->texture) == D3D_OK;
}

// False also when the munger asked for was not built, so the caller can tell that this kind of
// texture is not available.
bool VideoTextureCache::UploadOpaque(GFXBitmap* bitmap, u32 id, bool only16) {
    TextureMunger* munger = only16 ? mungers.opaque16.get() : mungers.opaque.get();
    return munger != nullptr && Upload(bitmap, id, munger);
}

bool VideoTextureCache::UploadAlpha(GFXBitmap* bitmap, u32 id) {
    return mungers.alpha != nullptr && Upload(bitmap, id, mungers.alpha.get());
}

bool VideoTextureCache::UploadKeyed(GFXBitmap* bitmap, u32 id) {
    return mungers.keyed != nullptr && Upload(bitmap, id, mungers.keyed.get());
}

// Lets the callback paint a tile into the work buffer, wraps that as a temporary 8-bit bitmap and
// uploads it like any other. The serial becomes the cache key. The buffer is reused by the next
// call, so neither it nor the temporary may be kept by the callback.
bool VideoTextureCache::UploadGenerated(TerrainTileFill fill, u32 fillKey0, u32 fillKey1, i32 width, i32 height,
                                        i32 paletteIndex, u32 id, u32 serial, bool only16) {
    if (fill == nullptr || width <= 0 || height <= 0) return false;
    const i32 stride = GFXBitmap::StrideFor(width, 8);
    // The product is formed in 64 bits so that a large size cannot wrap and pass the test; after
    // it, the pixels are known to fit the work buffer.
    if (stride < 0 || static_cast<i64>(stride) * height > static_cast<i64>(kWorkBytes)) return false;
    GFXBitmap temporary{};
    temporary.serial = serial;
    temporary.spare[0] = temporary.spare[1] = temporary.spare[2] = -1;
    temporary.width = width;
    temporary.height = height;
    temporary.stride = stride;
    temporary.depth = 8;
    temporary.imageSize = static_cast<u32>(stride * height);
    temporary.pixels = work.get();
    temporary.paletteIndex = paletteIndex;
    temporary.detailLevels[0] = work.get();
    temporary.detailLevelCount = 1;
    fill(&temporary, fillKey0, fillKey1);
    return UploadOpaque(&temporary, id, only16);
}

}  // namespace Direct3D
