// The Direct3D back end's texture caches: the registry of textures the game
// registered (TextureRecordCache), and the cache of Direct3D textures made from
// them (VideoTextureCache) with its size-class eviction and staging surfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/direct3d/d3dmunger.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"

struct GFXBitmap;
struct LightMapRecord;

namespace Direct3D {

struct D3DDeviceRecord;

// ---------------------------------------------------------------------------
// The texture registry.

// One registered texture. The registry fills the first fields and the links;
// the Direct3D surface fills the rest when it registers a texture.
struct TextureRecord {
    // flags: the light map (or texture) held on the card is up to date.
    static constexpr u32 kUploaded = 1;

    // Fields, in order.
    std::uintptr_t source = 0;  // the bitmap's address, or a serial from TextureRecordCache::NextSerial
    u32 id = 0;
    u32 key = 0;
    u32 flags = 0;                       // kUploaded
    u32 inUse = 0;                       // 1 while in the hash
    std::uintptr_t source2 = 0;          // second source word; SetSource sets it with source
    LightMapRecord* lightMap = nullptr;  // a block of the shared light-map pool, owned; or null
    u32 stamp = 0;
    // The surface's raster routines' fields (the registry never reads them).
    u8 clamped = 0;                   // 1: texture coordinates clamp, 0: repeat
    TerrainTileFill fill = nullptr;   // the routine producing the texels of a generated texture, or null
    u32 fillSize = 0;                 // the size (texels a side) the fill routine produces
    void* textureRecord = nullptr;    // the surface's own record of the texture; not owned
    f32 textureScaleU = 0, textureScaleV = 0, textureOffsetU = 0, textureOffsetV = 0;
    f32 lightMapScaleU = 0, lightMapScaleV = 0, lightMapOffsetU = 0, lightMapOffsetV = 0;
    u32 lightMapWidth = 0;   // power of two
    u32 lightMapHeight = 0;  // power of two
    u32 lightMapPresent = 0;
    u32 stamped = 0;
    TextureRecord* nextInBucket = nullptr;
    TextureRecord* previousUse = nullptr;  // towards the oldest end
    TextureRecord* nextUse = nullptr;      // towards the newest end
};

// The registry: kRecords records on a use list (least recently used first)
// and a hash of (id, key). Records are handed out in use-list order; the one
// handed out goes to the newest end. One per Direct3D surface.
class TextureRecordCache {
public:
    static constexpr i32 kRecords = 2048;
    static constexpr u32 kBuckets = 512;

    // The bucket of (id, key): h = id ^ key; ((h >> 16) ^ h) & 0x1FF.
    static u32 BucketOf(u32 id, u32 key);

    // kRecords records, none in use, no current record.
    TextureRecordCache();
    // Returns every light map still held to the pool.
    ~TextureRecordCache();
    TextureRecordCache(const TextureRecordCache&) = delete;
    TextureRecordCache& operator=(const TextureRecordCache&) = delete;

    // Looks the pair up; when found the record becomes current and moves to
    // the newest end. False (current unchanged) when not registered.
    bool Find(u32 id, u32 key);
    // Takes the least recently used record: when it was in use its light map
    // goes back to the pool (GFXFreeLightMap) and it leaves the hash. It moves
    // to the newest end and becomes current with flags and source2 0 (the
    // caller sets id and key, then calls Insert). Never null.
    TextureRecord* Allocate();
    // Marks the record (not null, its id and key set) in use and puts it at
    // the head of its bucket.
    void Insert(TextureRecord* record);
    // The current record's source and source2 become the pointer. Nothing
    // without a current record.
    void SetSource(const void* pointer);
    // The current record's old light map goes back to the pool, it takes
    // this one (owned from now on; may be null) and kUploaded is cleared.
    // Nothing without a current record.
    void SetLightMap(LightMapRecord* lightMap);
    // Every record in use returns its light map to the pool, leaves the hash
    // and becomes free; there is no current record.
    void Flush();
    // A serial to stand for a source that is not a bitmap: 1, 5, 9, ...
    u32 NextSerial();

    // Records in use (in the hash).
    i32 InUseCount() const;

    // Fields, in order.
    i32 recordCount = kRecords;
    u32 serialCounter = 1;
    std::unique_ptr<TextureRecord[]> records;  // kRecords + 2: the first and last are the two ends
    TextureRecord* oldestEnd = nullptr;        // sentinel; its nextUse is the least recently used
    TextureRecord* newestEnd = nullptr;        // sentinel; its previousUse is the most recently used
    TextureRecord* buckets[kBuckets] = {};
    TextureRecord* current = nullptr;

private:
    void Unhash(TextureRecord* record);
    void MoveToNewest(TextureRecord* record);
};

// ---------------------------------------------------------------------------
// The video-texture cache.

// One Direct3D texture on the card.
struct VideoTextureEntry {
    // Fields, in order.
    u32 id = 0;
    u32 key = 0;    // the bitmap's serial number
    u32 stage = 0;  // texture stage 0 or 1
    win::IDirectDrawSurface4* surface = nullptr;  // the video-memory surface, one reference owned
    win::IDirect3DTexture2* texture = nullptr;    // its texture interface, one reference owned
    Munger* format = nullptr;                     // the munger it was made with (the set owns it); null when free
    u16 width = 0;                                // texels, power of two
    u16 height = 0;
    u32 mipCount = 0;        // 1 or more
    u32 size = 0;            // bytes, as TextureMemoryManager::SizeOf counts them
    i32 lastUsed = 0;        // frame number of the last Apply (or of the upload)
    u32 sizeClass = 0;       // 0..7
    VideoTextureEntry* nextFree = nullptr;
    VideoTextureEntry* nextInBucket = nullptr;
    VideoTextureEntry* previousInBucket = nullptr;
    VideoTextureEntry* previousInClass = nullptr;  // towards the oldest
    VideoTextureEntry* nextInClass = nullptr;      // towards the newest
};

// The textures of one texture memory, by size class, each class a circular
// list around a sentinel with the least recently used first.
class TextureMemoryManager {
public:
    static constexpr u32 kClasses = 8;
    // The upper limit in KB of classes 0..6; class 7 takes everything larger.
    static constexpr u32 kLimitKB[kClasses - 1] = {2, 4, 8, 16, 32, 64, 128};

    // The class of a size in bytes: the first i with bytes / 1024 <= the
    // limit of i, else 7.
    static u32 ClassOf(u32 bytes);
    // Bytes of a texture of the description: bytes per texel (the pixel
    // format's bit count / 8) x width x height, plus for each further mip
    // level (dwMipMapCount when DDSD_MIPMAPCOUNT is set) a quarter of the
    // level before, rounded down.
    static u32 SizeOf(const win::DDSURFACEDESC2& desc);

    // Empty classes.
    TextureMemoryManager();
    TextureMemoryManager(const TextureMemoryManager&) = delete;
    TextureMemoryManager& operator=(const TextureMemoryManager&) = delete;

    // Puts the entry (not in any class) at the newest end of its sizeClass.
    void Link(VideoTextureEntry* entry);
    // Takes the entry out of its class; an entry in no class is ignored.
    void Unlink(VideoTextureEntry* entry);
    // Moves a linked entry to the newest end of its class.
    void Touch(VideoTextureEntry* entry);

    bool HasEntries() const { return nonEmpty != 0; }
    // The oldest and newest entry of a class (0..7); null when it is empty.
    VideoTextureEntry* Oldest(u32 sizeClass) const;
    VideoTextureEntry* Newest(u32 sizeClass) const;
    // Entries linked in all classes.
    i32 Count() const;

    // The entry to give up for a texture of the description in frame
    // `frame` (null description: the oldest entry of the first non-empty
    // class). With a description, c is the first non-empty class at or
    // above the description's class (else the last non-empty class) and e
    // its oldest entry: e when frame - e.lastUsed >= 5; else the oldest of
    // the first larger non-empty class whose oldest entry is more than 5
    // frames old; else e when at least 2 frames old; else the newest of c.
    // Null when the manager is empty.
    VideoTextureEntry* ChooseVictim(i32 frame, const win::DDSURFACEDESC2* desc) const;

    // Fields, in order.
    VideoTextureEntry heads[kClasses];  // sentinels
    u32 nonEmpty = 0;                   // bit i: class i has entries
};

// What the caches need of the Direct3D surface that owns them. The pointers
// are not owned and must outlive the cache.
struct TextureCacheHost {
    win::IDirectDraw4* directDraw = nullptr;   // makes the surfaces
    win::IDirect3DDevice3* device = nullptr;   // takes SetTexture
    // The DirectDraw palette of a palette index (a bitmap's paletteIndex,
    // -1 for none); may answer null. Called with paletteContext. May be null.
    win::IDirectDrawPalette* (*paletteFor)(void* context, i32 paletteIndex) = nullptr;
    void* paletteContext = nullptr;
};

// The Direct3D textures made from registered textures: at most kEntries,
// found by (id, key), evicted by size class and age when the card's memory
// runs out, uploaded through system-memory staging surfaces kept by texel
// kind and size. One per Direct3D surface.
class VideoTextureCache {
public:
    static constexpr i32 kEntries = 2048;
    static constexpr u32 kBuckets = 256;
    static constexpr u32 kStages = 2;
    static constexpr u32 kTexelKinds = 8;
    static constexpr u32 kStagingSlots = 128;
    static constexpr u32 kWorkBytes = 64 * 1024;
    // Creation failures counted before the older-than-5-frames sweep.
    static constexpr i32 kFailureLimit = 21;
    // The surface capabilities the uploads ask for.
    static constexpr win::DWORD kStagingCaps = 0x1800;         // texture in system memory
    static constexpr win::DWORD kStagingMipCaps = 0x401808;    // and a complex mip-map chain
    static constexpr win::DWORD kVideoCaps = 0x4004000;        // video memory, allocated on load
    // The key of an empty staging slot.
    static constexpr u32 kEmptySlot = 0x80000000u;

    // One staging surface of the staging table.
    struct StagingSlot {
        u32 key = kEmptySlot;  // StagingKey of its size
        i32 lastUse = -1;      // frame of the last use; -1 when empty
        win::IDirectDrawSurface4* surface = nullptr;  // one reference owned
        win::IDirect3DTexture2* texture = nullptr;    // one reference owned
    };

    // The bucket of an id: ((id >> 16) ^ id) & 0xFF.
    static u32 BucketOf(u32 id);
    // The staging key of a size: (mipCount << 24) | (width << 12) | height.
    static u32 StagingKey(u32 width, u32 height, u32 mipCount);

    VideoTextureCache();
    // Releases every staging object, flushes, destroys the munger set.
    ~VideoTextureCache();
    VideoTextureCache(const VideoTextureCache&) = delete;
    VideoTextureCache& operator=(const VideoTextureCache&) = delete;

    // Takes the surface's interfaces, the device's switches (mip filtering,
    // separate texture memories, two stages with multiple textures) and
    // builds the munger set from its texture formats (the record must
    // outlive the cache). False when the set lacks a munger or the host has
    // no DirectDraw or device; the cache is then not usable.
    bool Init(const TextureCacheHost& host, const D3DDeviceRecord& device);

    // The current stage (below stageCount; anything else is ignored) and its
    // manager.
    void SelectStage(u32 stage);
    // Id 0 clears the current entry (true). The current entry with the same
    // id and key answers true (pending flag unchanged); otherwise the entry
    // of (id, key) becomes current with the pending flag set (true), or
    // false when it is not cached.
    bool Select(u32 id, u32 key);
    // With the pending flag set: clears it, sets the current entry's texture
    // on its stage (no current entry: no texture on the current stage),
    // moves the entry to the newest end of its class and stamps it with the
    // frame. True when SetTexture was called and succeeded.
    bool Apply();
    // Releases both interfaces, counts the release, unlinks the entry from
    // its bucket and class, clears id, key and format and puts it on the
    // free list; it stops being current. Null is ignored.
    void Release(VideoTextureEntry* entry);
    // Finds the entry of (id, the bitmap's serial): with reload its texels
    // are converted again from the bitmap (Reload), otherwise it is
    // released. False when not cached (or the reload failed).
    bool Invalidate(u32 id, GFXBitmap* bitmap, bool reload);
    // Releases every entry (stage 1's first when there are two stages);
    // empty hash, no current entry. Staging surfaces stay.
    void Flush();
    // Releases, class by class, each entry of the current stage's manager
    // whose last use lies more than `frames` frames before the current one.
    void EvictOlderThan(i32 frames);
    // Advances the frame number (the surface calls it once per frame).
    void NextFrame() { ++frame; }

    // ---- uploads: each makes the texture of (id, bitmap serial), which
    // becomes the current entry with the pending flag set. False, and no
    // entry, when the bitmap (8-bit, not null) cannot be made into a texture
    // on the card; the caller then draws without it.
    // With the opaque munger, or the 16-bit one when only16.
    bool UploadOpaque(GFXBitmap* bitmap, u32 id, bool only16);
    bool UploadAlpha(GFXBitmap* bitmap, u32 id);
    bool UploadKeyed(GFXBitmap* bitmap, u32 id);
    // Lets fill(temporary, fillKey0, fillKey1) draw a width x height 8-bit
    // bitmap (palette index paletteIndex, serial `serial`, pixels in the work
    // block) and uploads it as opaque: the entry's key is `serial`. False
    // when fill is null or width x height exceeds kWorkBytes.
    bool UploadGenerated(TerrainTileFill fill, u32 fillKey0, u32 fillKey1, i32 width, i32 height, i32 paletteIndex,
                         u32 id, u32 serial, bool only16);
    // The upload itself with the given munger (not null). The size is the
    // bitmap's rounded up to powers of two; the mip chain is the bitmap's
    // detail levels when the device has mip filtering.
    bool Upload(GFXBitmap* bitmap, u32 id, TextureMunger* munger);
    // A light map (width x height samples, rounded up to powers of two, one
    // level) as the texture of (id, key) with the light-map munger.
    bool UploadLightMap(const LightMapRecord* lightMap, u32 id, u32 key, LightMapMunger* munger);
    // Converts the bitmap again with the entry's munger into its existing
    // video texture. False for a light-map entry or on any failure.
    bool Reload(VideoTextureEntry* entry, GFXBitmap* bitmap);

    // ---- the pieces of an upload.
    // A free entry with a new video texture of the description (video
    // memory) in the format; the entry is in no bucket and no class yet.
    // When the free list is empty the oldest entry of the current stage's
    // manager is released first. Null when no entry can be had or the
    // texture cannot be made.
    VideoTextureEntry* NewEntry(Munger* format, win::DDSURFACEDESC2* desc);
    // Makes a surface of the description and its texture interface (both
    // references the caller's). Each failed attempt counts in `failures`.
    // Below kFailureLimit the current stage's manager gives up a victim
    // (ChooseVictim for the description) and the creation is tried again:
    // when it is the call's first attempt and the victim was used this
    // frame, or there is none, entries older than 2 frames are released
    // instead; a victim of the same texel kind, size and mip count hands
    // over its surfaces (it goes to the free list unreleased) and those are
    // the answer; any other victim is released. At kFailureLimit entries
    // older than 5 frames are released and the count starts again at 0.
    // False, both null, when an attempt fails with the manager empty (so
    // after everything evictable went and one more attempt) or the texture
    // interface cannot be had.
    bool CreateTextureSurfaces(Munger* format, win::DDSURFACEDESC2* desc, win::IDirectDrawSurface4** surface,
                               win::IDirect3DTexture2** texture);
    // The staging slot for the description in the format's texel kind: the
    // slot with its size's key, else the least recently used slot emptied
    // and filled anew. Its last use becomes the frame. Null when the surface
    // cannot be made.
    StagingSlot* GetStaging(Munger* format, win::DDSURFACEDESC2* desc);

    // The entry of (id, key) or null; does not change the current entry.
    VideoTextureEntry* Find(u32 id, u32 key) const;
    // Entries on the free list.
    i32 FreeCount() const;

    // Fields, in order.
    TextureCacheHost host;
    u8 mipFiltering = 0;              // from the device record
    u8 separateMemories = 0;          // from the device record
    u32 stageCount = 1;               // 2 with multiple textures
    MungerSet mungers;
    std::unique_ptr<u8[]> work;       // kWorkBytes, the pixels of generated textures
    i32 entryCount = kEntries;
    std::unique_ptr<VideoTextureEntry[]> entries;
    VideoTextureEntry* freeList = nullptr;
    VideoTextureEntry* buckets[kBuckets] = {};
    TextureMemoryManager managerBlock[kStages];
    TextureMemoryManager* managers[kStages] = {};  // with shared memory both name managerBlock[0]
    u32 stage = 0;
    TextureMemoryManager* manager = nullptr;       // managers[stage]
    VideoTextureEntry* current = nullptr;
    u32 pending = 0;                               // 1: current still to be set on the device
    i32 frame = 1;
    i32 failures = 0;                              // creation failures, carried from call to call
    u32 releases = 0;                              // entries released so far
    StagingSlot staging[kTexelKinds][kStagingSlots];

private:
    // GetStaging, then the staging surface takes the palette of the index
    // when the munger is palettised and the colour key 0..0 when it uses one.
    StagingSlot* StagingFor(Munger* munger, win::DDSURFACEDESC2* desc, i32 paletteIndex);
    // Converts `levels` levels of the bitmap (or the light map) into the
    // slot's chain; a failed lock or a missing next level ends it.
    void FillLevels(StagingSlot* slot, Munger* munger, const GFXBitmap* bitmap, const LightMapRecord* lightMap,
                    u32 levels);
    // Loads the staging texture into the entry's, releasing victims of the
    // current stage's manager while it fails and there are some.
    bool LoadInto(VideoTextureEntry* entry, StagingSlot* slot, const win::DDSURFACEDESC2& desc);
    // The end of an upload: the entry takes its fields, joins its bucket and
    // class and becomes current with the pending flag set.
    void Enter(VideoTextureEntry* entry, u32 id, u32 key, const win::DDSURFACEDESC2& desc);
    void ReleaseAll(TextureMemoryManager* memory);
    void ReleaseSlot(StagingSlot* slot);
    void Unhash(VideoTextureEntry* entry);
    void Free(VideoTextureEntry* entry);
};

}  // namespace Direct3D
