// The Direct3D texture caches over the Direct3D stand-in: size classes and
// victims, the registry's reuse of records and light maps, selection and
// application on the device, eviction and takeover when the card's memory runs
// out, staging slots, flushing, invalidation and the texels that arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfx/direct3d/d3ddriver.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxtypes.h"
#include "gfx/rastertable.h"
#include "gfx/software/texcache.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"

namespace {

using namespace Direct3D;
using namespace win;

// An arbitrary non-null handle. No window stands behind it; SetUp hands it to SetCooperativeLevel
// and nothing else uses it.
HWND const kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1234});

// A mip count of 1 leaves DDSD_MIPMAPCOUNT unset, as for a plain texture, while 0 sets the flag
// with a count of 0, so both forms can be tested. The pixel format carries only its size and bit
// count; tests that create surfaces from the description overwrite it with a munger's own format.
DDSURFACEDESC2 TextureDesc(DWORD width, DWORD height, DWORD bits, DWORD mips) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat.dwSize = 32;
    desc.ddpfPixelFormat.dwRGBBitCount = bits;
    if (mips != 1) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = mips;
    }
    return desc;
}

// An 8-bit bitmap over a vector with `levels` detail levels; texel i of level
// L holds (L * 64 + i + seed) & 0xFF. Owns nothing but its bytes.
struct TestBitmap {
    // The fields must be complete before SetDetailLevels, and that must run before Paint, because
    // Paint writes through the detail level pointers.
    TestBitmap(i32 width, i32 height, i32 levels = 1, u8 seed = 0) {
        const i32 stride = GFXBitmap::StrideFor(width, 8);
        std::size_t total = static_cast<std::size_t>(stride) * height;
        std::size_t size = static_cast<std::size_t>(width) * height;
        // Level 0 takes stride times height, but each lower level takes a quarter of the texels
        // before it with no row padding. An 8 x 8 bitmap with 3 levels and a stride of 8 needs 64
        // + 16 + 4 = 84 bytes. The quarter is exact only while both sides stay even.
        for (i32 l = 1; l < levels; ++l) total += (size /= 4);
        bytes.assign(total, 0);
        // The serial is the second half of the cache's lookup key, so two bitmaps uploaded under
        // one id still count as different textures.
        bitmap.serial = GFXBitmap::NextSerial();
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = stride;
        bitmap.depth = 8;
        bitmap.imageSize = static_cast<u32>(total);
        // The pixels point into the vector. A copy of a TestBitmap would still point at the
        // original's bytes, so the tests pass it by reference or pointer.
        bitmap.pixels = bytes.data();
        // The palette callback of the fixture records this index, which lets a test check that the
        // bitmap's own palette was asked for.
        bitmap.paletteIndex = 3;
        bitmap.detailLevelCount = levels;
        bitmap.SetDetailLevels();
        Paint(seed);
    }
    // Rewrites every level's texels with a new seed.
    void Paint(u8 seed) {
        for (i32 l = 0; l < bitmap.detailLevelCount; ++l) {
            const i32 w = std::max(bitmap.width >> l, 1);
            const i32 h = std::max(bitmap.height >> l, 1);
            // Only level 0 has rows a stride apart; the lower levels are packed. The value written
            // counts by width and not by pitch, so in a 6 x 3 bitmap with seed 0 texel (2, 1)
            // holds 8 whatever the stride is.
            const i32 pitch = l == 0 ? bitmap.stride : w;
            for (i32 y = 0; y < h; ++y)
                for (i32 x = 0; x < w; ++x)
                    bitmap.detailLevels[l][y * pitch + x] = static_cast<u8>(l * 64 + y * w + x + seed);
        }
    }
    std::vector<u8> bytes;
    GFXBitmap bitmap{};
};

// Recorded calls carry their arguments after the method name, so matching the prefix counts every
// call of a method. The count runs from the last ClearRecordedDirect3DCalls.
int CountCalls(const std::string& prefix) {
    const std::vector<std::string> calls = layer::RecordedDirect3DCalls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

// ---- size classes and victims (no device needed) ----

TEST(TextureMemoryManager, SizesAndClassesOfTextures) {
    // The bytes are the sum over all levels of width x height x bits / 8. For 256 x 256 at 16 bits
    // the nine levels hold 87381 texels, which makes 174762 bytes.
    struct Case {
        DWORD width, height, bits, mips;
        u32 bytes;
        u32 sizeClass;
    } const cases[] = {
        {256, 256, 16, 9, 174762, 7},  // 170 KB after truncation
        {32, 32, 16, 1, 2048, 0},
        {32, 32, 8, 6, 1365, 0},      // 1024 + 256 + 64 + 16 + 4 + 1
        {64, 32, 8, 1, 2048, 0},      // 2 KB is still class 0
        {48, 32, 16, 1, 3072, 1},
        {256, 256, 16, 1, 131072, 6},  // exactly 128 KB
        {256, 256, 32, 1, 262144, 7},
        {8, 8, 8, 0, 64, 0},          // a mip count of 0 counts one level
    };
    for (const Case& c : cases) {
        const DDSURFACEDESC2 desc = TextureDesc(c.width, c.height, c.bits, c.mips);
        const u32 bytes = TextureMemoryManager::SizeOf(desc);
        EXPECT_EQ(bytes, c.bytes) << c.width << "x" << c.height << "x" << c.bits << " mips " << c.mips;
        EXPECT_EQ(TextureMemoryManager::ClassOf(bytes), c.sizeClass) << c.width << "x" << c.height;
    }
    // Kilobytes are truncated before the limits are compared.
    EXPECT_EQ(TextureMemoryManager::ClassOf(3 * 1024 - 1), 0u);
    EXPECT_EQ(TextureMemoryManager::ClassOf(3 * 1024), 1u);
    // One byte short of 129 KB truncates to 128 KB, the top of class 6; the next byte makes it
    // class 7.
    EXPECT_EQ(TextureMemoryManager::ClassOf(129 * 1024 - 1), 6u);
    EXPECT_EQ(TextureMemoryManager::ClassOf(129 * 1024), 7u);
}

// The expectations give an order of preference: the oldest of the texture's own class at age 5 or
// more, then the oldest of a larger class if over 5, then the own class's oldest at age 2 or more,
// and last the own class's newest. A 16 x 16 texture has 256 bytes and so belongs to class 0.
TEST(TextureMemoryManager, ChoosesVictimsByClassAndAge) {
    constexpr i32 kFrame = 100;
    struct Resident {
        u32 sizeClass;
        i32 age;  // frames since last use
    };
    struct Case {
        const char* name;
        // The order of linking decides which entry is the oldest, not its lastUsed. In the case
        // with ages 5 and 9 the first one linked is the victim although the second has the earlier
        // frame.
        std::vector<Resident> residents;  // linked in this order (oldest use first)
        bool withDesc;
        DWORD width, height;  // an 8-bit texture
        int expected;         // index into residents, -1 none
    } const cases[] = {
        {"empty", {}, true, 16, 16, -1},
        {"no description: first non-empty class", {{3, 0}, {1, 0}, {1, 9}}, false, 0, 0, 1},
        {"oldest of the class at age 5", {{0, 5}, {0, 9}, {2, 50}}, true, 16, 16, 0},
        {"larger class older than 5", {{0, 4}, {1, 3}, {2, 6}, {2, 1}}, true, 16, 16, 2},
        {"larger class at exactly 5 does not count", {{0, 4}, {2, 5}}, true, 16, 16, 0},
        {"age 2 is old enough", {{0, 2}, {0, 0}}, true, 16, 16, 0},
        {"all young: newest of the class", {{0, 1}, {0, 1}, {0, 0}, {1, 0}}, true, 16, 16, 2},
        {"empty own class: the next non-empty", {{0, 9}, {4, 7}}, true, 64, 64, 1},
        {"nothing at or above: the last non-empty", {{0, 9}, {2, 9}, {1, 9}}, true, 256, 256, 1},
    };
    for (const Case& c : cases) {
        TextureMemoryManager memory;
        // Sized once and never grown, because the manager keeps the addresses of the linked
        // entries and a reallocation would leave them dangling.
        std::vector<VideoTextureEntry> entries(c.residents.size());
        for (std::size_t i = 0; i < c.residents.size(); ++i) {
            entries[i].sizeClass = c.residents[i].sizeClass;
            // An age of 9 at frame 100 becomes a last use in frame 91.
            entries[i].lastUsed = kFrame - c.residents[i].age;
            memory.Link(&entries[i]);
        }
        const DDSURFACEDESC2 desc = TextureDesc(c.width, c.height, 8, 1);
        const VideoTextureEntry* victim = memory.ChooseVictim(kFrame, c.withDesc ? &desc : nullptr);
        const VideoTextureEntry* expected = c.expected < 0 ? nullptr : &entries[static_cast<std::size_t>(c.expected)];
        EXPECT_EQ(victim, expected) << c.name;
    }
}

TEST(TextureMemoryManager, ClassListsKeepUseOrderAndTheirMask) {
    TextureMemoryManager memory;
    VideoTextureEntry a, b, c;
    a.sizeClass = b.sizeClass = 2;
    c.sizeClass = 5;
    memory.Link(&a);
    memory.Link(&b);
    memory.Link(&c);
    // Bit n is set while class n has entries, so classes 2 and 5 give 4 + 32 = 36.
    EXPECT_EQ(memory.nonEmpty, (1u << 2) | (1u << 5));
    EXPECT_EQ(memory.Oldest(2), &a);
    // Touching moves an entry to the newest end of its class list, which leaves b as the oldest of
    // class 2.
    memory.Touch(&a);
    EXPECT_EQ(memory.Oldest(2), &b);
    EXPECT_EQ(memory.Newest(2), &a);
    memory.Unlink(&c);
    memory.Unlink(&c);  // a second unlink is harmless
    // Entry c was the only one of class 5, so its bit goes with it; class 2 still has two entries.
    EXPECT_EQ(memory.nonEmpty, 1u << 2);
    EXPECT_EQ(memory.Count(), 2);
}

// ---- the registry ----

u32 FreeLightMapBlocks() {
    // The sum covers all size classes, so a test need not know which class served its light map.
    // The pool is shared and outlives a test's cache, so the tests compare counts taken before and
    // after instead of expecting fixed numbers.
    u32 free = 0;
    for (i32 i = 0; i < LightMapPool::kClassCount; ++i) free += gLightMapPool.Class(i).blocksFree;
    return free;
}

TEST(TextureRecordCache, The2049thRegistrationReusesTheLeastRecentlyUsedRecord) {
    auto cache = std::make_unique<TextureRecordCache>();
    std::vector<TextureRecord*> made;
    // Every record gets its own id and key, the key being seven times the id, so record 2 is found
    // again as (2, 14) and record 3 as (3, 21).
    for (u32 i = 1; i <= 2048; ++i) {
        TextureRecord* r = cache->Allocate();
        r->id = i;
        r->key = i * 7;
        cache->Insert(r);
        // SetLightMap takes no record: it works on the current one, which at this point is the
        // record just inserted.
        cache->SetLightMap(GFXAllocLightMap(nullptr, 16));
        made.push_back(r);
    }
    EXPECT_EQ(cache->InUseCount(), 2048);
    EXPECT_EQ(std::set<TextureRecord*>(made.begin(), made.end()).size(), 2048u);
    // Using the first makes the second the least recently used.
    ASSERT_TRUE(cache->Find(1, 7));
    EXPECT_EQ(cache->current, made[0]);
    // Taken while all 2048 records hold a light map, so every block freed from here on shows up as
    // a difference.
    const u32 freeFull = FreeLightMapBlocks();

    // Reuse has to undo all that the old owner left: its light map goes back to the pool and its
    // id and key can no longer be found.
    TextureRecord* reused = cache->Allocate();
    EXPECT_EQ(reused, made[1]);
    EXPECT_EQ(reused->lightMap, nullptr);
    EXPECT_EQ(FreeLightMapBlocks(), freeFull + 1);
    EXPECT_FALSE(cache->Find(2, 14));
    EXPECT_TRUE(cache->Find(1, 7));
    EXPECT_TRUE(cache->Find(3, 21));
    // One less than before, because the reused record has lost its old place and has not been
    // inserted again.
    EXPECT_EQ(cache->InUseCount(), 2047);

    // Flushing returns every light map and empties the hash.
    cache->Flush();
    EXPECT_EQ(cache->InUseCount(), 0);
    EXPECT_FALSE(cache->Find(3, 21));
    EXPECT_EQ(cache->current, nullptr);
    // One block came back with the reuse and 2047 come back with the flush.
    EXPECT_EQ(FreeLightMapBlocks(), freeFull + 2048u);
}

TEST(TextureRecordCache, RecordsCarryTheirSourceLightMapAndChains) {
    TextureRecordCache cache;
    // Serials start at 1 and advance by 4.
    EXPECT_EQ(cache.NextSerial(), 1u);
    EXPECT_EQ(cache.NextSerial(), 5u);
    EXPECT_EQ(cache.NextSerial(), 9u);

    // Ids whose buckets collide: (id ^ key) >> 16 ^ (id ^ key) equal mod 512.
    const u32 key = 0;
    // Both pairs give 0x10 when id and key are combined by exclusive or, so both land in bucket
    // 16. Only the comparison of id and key themselves can tell the records apart.
    ASSERT_EQ(TextureRecordCache::BucketOf(0x10, key), TextureRecordCache::BucketOf(0x10010, 0x10000 ^ key));
    TextureRecord* a = cache.Allocate();
    a->id = 0x10;
    a->key = key;
    cache.Insert(a);
    TextureRecord* b = cache.Allocate();
    b->id = 0x10010;
    b->key = 0x10000;
    cache.Insert(b);
    // A new record goes to the head of its chain, so a now lies behind b and finding it means
    // following the chain.
    EXPECT_EQ(cache.buckets[TextureRecordCache::BucketOf(0x10, key)], b);
    EXPECT_TRUE(cache.Find(0x10, key));
    EXPECT_EQ(cache.current, a);

    int marker = 0;
    a->flags = TextureRecord::kUploaded;
    // A stray value that SetSource must overwrite: it stores the address in both source words.
    a->source2 = 99;
    cache.SetSource(&marker);
    EXPECT_EQ(a->source, reinterpret_cast<std::uintptr_t>(&marker));
    EXPECT_EQ(a->source2, a->source);
    LightMapRecord* first = GFXAllocLightMap(nullptr, 16);
    cache.SetLightMap(first);
    EXPECT_EQ(a->flags & TextureRecord::kUploaded, 0u);
    // The flag is set again to show that replacing a light map clears it just as setting the first
    // one does; the texels uploaded before no longer match.
    a->flags = TextureRecord::kUploaded;
    LightMapRecord* second = GFXAllocLightMap(nullptr, 16);
    // Counted after the second light map has been allocated, so the difference of one can only be
    // the first one returned.
    const u32 freeBefore = FreeLightMapBlocks();
    cache.SetLightMap(second);
    EXPECT_EQ(a->flags & TextureRecord::kUploaded, 0u);
    EXPECT_EQ(a->lightMap, second);
    EXPECT_EQ(FreeLightMapBlocks(), freeBefore + 1);  // the first went back

    // A reused record starts with flags and second source word cleared.
    b->flags = 7;
    b->source2 = 7;
    // Two records are taken already, so this uses up the rest without reusing any. The next
    // Allocate has to take a record from its owner.
    for (i32 i = 0; i < TextureRecordCache::kRecords - 2; ++i) cache.Allocate();
    TextureRecord* again = cache.Allocate();  // the least recently used: b (a was found later)
    EXPECT_EQ(again, b);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(b->source2, 0u);
    EXPECT_TRUE(cache.Find(0x10, key));
    EXPECT_FALSE(cache.Find(0x10010, 0x10000));
}

// ---- the video-texture cache over the stand-in ----

class VideoTextureCacheTest : public ::testing::Test {
protected:
    // Each step needs the one before it: the Direct3D interface comes from the DirectDraw object,
    // the device needs a target surface with the 3D device capability, and the texture formats are
    // listed by the device. The record must be filled before Make, whose Init works from it.
    void SetUp() override {
        host::Headless().ResetDisplay();
        layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
        // The newer interface holds a reference of its own, so the first one can go now. Otherwise
        // the object would outlive TearDown and be counted there.
        dd->Release();
        ASSERT_EQ(dd4->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), S_OK);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.dwWidth = desc.dwHeight = 16;
        desc.ddpfPixelFormat = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
        ASSERT_EQ(dd4->CreateSurface(&desc, &target, nullptr), DD_OK);
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), D3D_OK);
        record.Fill(IID_IDirect3DHALDevice, "Direct3D HAL", "Direct3D HAL", layer::CapableDeviceDescription());
        record.EnumTextureFormats(device);
        // The colours can stay black because the tests of palettized textures compare the indices
        // read back and not colours.
        PALETTEENTRY entries[256] = {};
        ASSERT_EQ(dd4->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    }
    // The cache goes first, while the device and DirectDraw object that it works with are still
    // held by the fixture. The pointers are checked because GoogleTest runs TearDown even when an
    // assertion stopped SetUp halfway.
    void TearDown() override {
        cache.reset();
        if (palette) palette->Release();
        if (device) device->Release();
        if (target) target->Release();
        if (d3d) d3d->Release();
        if (dd4) dd4->Release();
        // A fault with uses left would otherwise strike in the next test.
        layer::ClearDirect3DFaults();
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
        // With the cache gone and the target released no surface may be left, so an entry or
        // staging slot that forgot to release its surface fails here.
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
    }

    // A static function with a context pointer, as the cache's host structure wants it; the
    // context is the fixture itself. The palette returned stays the fixture's own, and TearDown
    // releases it.
    static IDirectDrawPalette* PaletteFor(void* context, i32 index) {
        auto* self = static_cast<VideoTextureCacheTest*>(context);
        self->paletteAsked.push_back(index);
        return self->palette;
    }

    // Makes the cache; with separate memories each stage has its own manager.
    void Make(bool separateMemories = false) {
        record.separateTextureMemories = separateMemories ? 1 : 0;
        // A second call in the same test destroys the earlier cache, so entry pointers obtained
        // from that cache must not be used afterwards.
        cache = std::make_unique<VideoTextureCache>();
        TextureCacheHost h;
        h.directDraw = dd4;
        h.device = device;
        h.paletteFor = &VideoTextureCacheTest::PaletteFor;
        h.paletteContext = this;
        ASSERT_TRUE(cache->Init(h, record));
        ASSERT_NE(cache->mungers.opaque, nullptr);
    }

    // Uploads an opaque texture of the size in `frame`; the entry.
    VideoTextureEntry* Resident(TestBitmap& t, u32 id, i32 frame) {
        // The frame stays at this value after the call, so a test that needs a later frame has to
        // set it once its residents are made.
        cache->frame = frame;
        EXPECT_TRUE(cache->UploadOpaque(&t.bitmap, id, false));
        return cache->Find(id, t.bitmap.serial);
    }

    bool Cached(u32 id, const TestBitmap& t) const { return cache->Find(id, t.bitmap.serial) != nullptr; }

    // The rows of a level of a surface, `bytes` per texel, as read by Lock.
    static std::vector<u8> ReadLevel(IDirectDrawSurface4* surface, u32 level, u32 bytes) {
        // The walk holds one reference at a time: it adds one for the start and trades it for the
        // next level's at each step. The caller's own reference is left as it was.
        IDirectDrawSurface4* s = surface;
        s->AddRef();
        for (u32 i = 0; i < level; ++i) {
            DDSCAPS2 caps{};
            caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
            IDirectDrawSurface4* next = nullptr;
            EXPECT_EQ(s->GetAttachedSurface(&caps, &next), DD_OK);
            s->Release();
            // A chain shorter than asked for, like a failed Lock, gives an empty vector, which the
            // callers catch by checking the size before they index.
            if (next == nullptr) return {};
            s = next;
        }
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        std::vector<u8> texels;
        if (s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
            for (DWORD y = 0; y < desc.dwHeight; ++y) {
                // Rows are a pitch apart, which can be more than their texels need. Copying only
                // the width gives a packed result in which texel (x, y) has index y * width + x.
                const u8* row = static_cast<const u8*>(desc.lpSurface) + static_cast<std::size_t>(desc.lPitch) * y;
                texels.insert(texels.end(), row, row + desc.dwWidth * bytes);
            }
            s->Unlock(nullptr);
        }
        s->Release();
        return texels;
    }

    // Puts a free list taken away back behind the current one.
    void Append(VideoTextureEntry* list) {
        // Walking the links themselves rather than the entries also covers an empty free list,
        // where the head is the link to set.
        VideoTextureEntry** tail = &cache->freeList;
        while (*tail != nullptr) tail = &(*tail)->nextFree;
        *tail = list;
    }

    // The call number tells which creation from now on is the first to fail, and times how many
    // fail in a row. The fault structure wants them in the opposite order.
    void InjectCreateFailures(int times, int call = 1) {
        layer::InjectDirect3DFault({"IDirectDraw::CreateSurface", call, times, DDERR_OUTOFVIDEOMEMORY});
    }

    // These five interfaces belong to the fixture, which releases them in TearDown in the reverse
    // order of their dependence.
    IDirectDraw4* dd4 = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4* target = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirectDrawPalette* palette = nullptr;
    // The record is kept between calls of Make, so a setting changed by a test also holds for the
    // caches it makes later.
    D3DDeviceRecord record;
    std::vector<i32> paletteAsked;
    std::unique_ptr<VideoTextureCache> cache;
};

TEST_F(VideoTextureCacheTest, UploadedTexelsArriveInTheVideoSurfaceWithTheirMipLevels) {
    Make();
    // The comparisons below rest on this: in a palettized format the surface holds the bitmap's
    // bytes unchanged.
    ASSERT_TRUE(cache->mungers.opaque->IsPalettized());
    // 6 x 3 becomes 8 x 4; the bitmap's texels fill the top left.
    TestBitmap small(6, 3);
    ASSERT_TRUE(cache->UploadOpaque(&small.bitmap, 42, false));
    VideoTextureEntry* e = cache->Find(42, small.bitmap.serial);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(cache->current, e);
    // Uploading makes the entry current, but the device gets it only with the next Apply, so it is
    // left pending.
    EXPECT_EQ(cache->pending, 1u);
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 4);
    EXPECT_EQ(e->mipCount, 1u);
    EXPECT_EQ(e->size, 32u);
    EXPECT_EQ(paletteAsked, (std::vector<i32>{3, 3}));  // staging and video surface
    const std::vector<u8> texels = ReadLevel(e->surface, 0, 1);
    ASSERT_EQ(texels.size(), 32u);
    // The surface has rows of 8 and the bitmap rows of 6, so texel (2, 1) is read at index 10 and
    // must hold 8.
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 6; ++x) EXPECT_EQ(texels[static_cast<std::size_t>(y * 8 + x)], y * 6 + x) << x << "," << y;

    // A mip chain: every level is converted and loaded.
    TestBitmap mipped(8, 8, 3, 5);
    ASSERT_TRUE(cache->UploadOpaque(&mipped.bitmap, 43, false));
    VideoTextureEntry* m = cache->Find(43, mipped.bitmap.serial);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->mipCount, 3u);
    EXPECT_EQ(m->size, 64u + 16u + 4u);
    for (u32 level = 0; level < 3; ++level) {
        const std::vector<u8> got = ReadLevel(m->surface, level, 1);
        const u32 side = 8u >> level;
        ASSERT_EQ(got.size(), side * side) << level;
        // Each level has its own range of values, so a level loaded from the wrong source shows
        // up. Texel 3 of level 2 must be 128 + 3 + 5 = 136.
        for (u32 i = 0; i < side * side; ++i) EXPECT_EQ(got[i], static_cast<u8>(level * 64 + i + 5)) << level;
    }

    // Without mip filtering the chain is one level.
    record.mipFilteringAvailable = 0;
    Make();
    ASSERT_TRUE(cache->UploadOpaque(&mipped.bitmap, 44, false));
    EXPECT_EQ(cache->Find(44, mipped.bitmap.serial)->mipCount, 1u);
}

// A bitmap whose sides are not powers of two fills the top left of its
// rounded-up levels; the rest reads as index 0 even where the staging slot
// (kept by size) last held another texture's texels.
TEST_F(VideoTextureCacheTest, TheRoundedUpTexelsPastTheBitmapAreZero) {
    Make();
    struct Case {
        i32 fullWidth, fullHeight, width, height, levels;
    };
    // Each case pairs a bitmap that fills the rounded size with one that does not. 6 x 3 rounds up
    // to 8 x 4, so both uploads share a staging slot.
    const Case cases[] = {{8, 4, 6, 3, 1}, {4, 8, 4, 6, 2}, {4, 4, 4, 3, 1}};
    u32 id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Seed 200 leaves no texel at zero, so anything left over in the slot can be noticed.
        // Level 1 starts at 64 + 200, which wraps to 8.
        TestBitmap full(c.fullWidth, c.fullHeight, c.levels, 200);
        ASSERT_TRUE(cache->UploadOpaque(&full.bitmap, id++, false));
        TestBitmap part(c.width, c.height, c.levels, 1);
        ASSERT_TRUE(cache->UploadOpaque(&part.bitmap, id, false));
        // The id advances only after this lookup, so the upload above and the search use the same
        // one.
        VideoTextureEntry* e = cache->Find(id++, part.bitmap.serial);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->width, c.fullWidth);
        ASSERT_EQ(e->height, c.fullHeight);
        for (i32 level = 0; level < c.levels; ++level) {
            const i32 w = c.fullWidth >> level, h = c.fullHeight >> level;
            // The rounding shows on the lower levels too: level 1 of the 4 x 6 bitmap is 2 x 3
            // inside 2 x 4, which leaves two texels past it.
            const i32 bw = std::max(c.width >> level, 1), bh = std::max(c.height >> level, 1);
            const std::vector<u8> texels = ReadLevel(e->surface, static_cast<u32>(level), 1);
            ASSERT_EQ(texels.size(), static_cast<std::size_t>(w * h));
            i32 padding = 0, kept = 0;
            for (i32 y = 0; y < h; ++y) {
                for (i32 x = 0; x < w; ++x) {
                    const u8 texel = texels[static_cast<std::size_t>(y * w + x)];
                    if (x < bw && y < bh) {
                        EXPECT_EQ(texel, static_cast<u8>(level * 64 + y * bw + x + 1)) << x << "," << y;
                    } else {
                        ++padding;
                        kept += texel != 0;
                    }
                }
            }
            // Guards the check below, which would pass without testing anything if a level had no
            // texels past the bitmap.
            EXPECT_GT(padding, 0) << "level " << level;
            EXPECT_EQ(kept, 0) << "of " << padding << " texels past the bitmap on level " << level;
        }
    }
}

TEST_F(VideoTextureCacheTest, GeneratedAndLightMapTexturesAreConverted) {
    Make();
    // The fill routine draws into the work block; the serial given is the key.
    const TerrainTileFill fill = [](GFXBitmap* target, u32 key0, u32 key1) {
        for (i32 y = 0; y < target->height; ++y)
            for (i32 x = 0; x < target->width; ++x)
                target->pixels[y * target->stride + x] = static_cast<u8>(key0 + key1 + x + 4 * y);
    };
    // The 10 and 1 reach the routine as its two keys, while 77 and 12345 are the id and serial
    // under which the result is found. Texel i of the 4 x 4 tile is therefore 10 + 1 + i.
    ASSERT_TRUE(cache->UploadGenerated(fill, 10, 1, 4, 4, 3, 77, 12345, false));
    VideoTextureEntry* g = cache->Find(77, 12345);
    ASSERT_NE(g, nullptr);
    const std::vector<u8> texels = ReadLevel(g->surface, 0, 1);
    ASSERT_EQ(texels.size(), 16u);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(texels[i], 11 + i);
    // Larger than the work block, or without a routine: nothing is made.
    EXPECT_FALSE(cache->UploadGenerated(fill, 0, 0, 512, 256, 3, 78, 1, false));
    EXPECT_FALSE(cache->UploadGenerated(nullptr, 0, 0, 4, 4, 3, 78, 1, false));
    // Only the first tile holds an entry, so the refused uploads did not use one up.
    EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries - 1);

    // A 3 x 2 light map becomes 4 x 2: full light is white, zero black.
    std::vector<u8> block(LightMapRecord::kHeaderBytes + 6 * 2);
    auto* lm = reinterpret_cast<LightMapRecord*>(block.data());
    lm->width = 3;
    lm->height = 2;
    const u16 samples[6] = {0xFFFF, 0x0000, 0xFFFF, 0x0000, 0xFFFF, 0x0000};
    std::copy(samples, samples + 6, lm->Samples());
    LightMapMunger* lmm = cache->mungers.lightMap.get();
    ASSERT_NE(lmm, nullptr);
    ASSERT_TRUE(cache->UploadLightMap(lm, 5, 6, lmm));
    VideoTextureEntry* l = cache->Find(5, 6);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->width, 4);
    EXPECT_EQ(l->height, 2);
    EXPECT_EQ(l->format, lmm);
    // The light map format depends on what the device offers, so the test works out the texel size
    // and compares texels with each other instead of with fixed values.
    const u32 bytes = lmm->GetTexelKind() == kTexelARGB8888 ? 4 : 2;
    const std::vector<u8> lit = ReadLevel(l->surface, 0, bytes);
    ASSERT_EQ(lit.size(), 8u * bytes);
    auto texel = [&](u32 i) {
        u32 v = 0;
        for (u32 b = 0; b < bytes; ++b) v |= u32{lit[i * bytes + b]} << (8 * b);
        return v;
    };
    // Full-light samples all give one texel, dark ones another.
    EXPECT_NE(texel(0), texel(1));
    EXPECT_EQ(texel(2), texel(0));
    // Rows are four texels long after rounding, so row 1 starts at index 4 and this is its column
    // 1, a full-light sample. Column 3 comes from the rounding and is not compared.
    EXPECT_EQ(texel(4 + 1), texel(0));
    EXPECT_EQ(texel(4), texel(1));  // row 1, column 0
    EXPECT_EQ(texel(4 + 2), texel(1));
}

TEST_F(VideoTextureCacheTest, SelectAndApplySetTheStageTexture) {
    Make();
    TestBitmap a(8, 8), b(8, 8, 1, 9);
    ASSERT_TRUE(cache->UploadOpaque(&a.bitmap, 1, false));
    ASSERT_TRUE(cache->UploadOpaque(&b.bitmap, 2, false));
    VideoTextureEntry* ea = cache->Find(1, a.bitmap.serial);
    ASSERT_NE(ea, nullptr);

    layer::ClearRecordedDirect3DCalls();
    cache->frame = 9;
    ASSERT_TRUE(cache->Select(1, a.bitmap.serial));
    EXPECT_TRUE(cache->Apply());
    EXPECT_EQ(ea->lastUsed, 9);
    // Entry b was uploaded later and belongs to the same class, so a can be the newest only
    // because this use moved it.
    EXPECT_EQ(cache->managers[0]->Newest(ea->sizeClass), ea);
    // Already current: nothing pending, nothing sent.
    EXPECT_TRUE(cache->Select(1, a.bitmap.serial));
    EXPECT_FALSE(cache->Apply());
    // Not cached (wrong key): false, the current entry stays.
    EXPECT_FALSE(cache->Select(1, b.bitmap.serial));
    EXPECT_EQ(cache->current, ea);
    // Id 0 takes the texture away at the next Apply.
    EXPECT_TRUE(cache->Select(0, 1234));
    EXPECT_EQ(cache->current, nullptr);
    EXPECT_TRUE(cache->Apply());
    const std::vector<std::string> calls = layer::RecordedDirect3DCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The number of the texture is left out of the comparison, as it depends on the objects made
    // before.
    EXPECT_EQ(calls[0].rfind("IDirect3DDevice3::SetTexture(0, texture#", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "IDirect3DDevice3::SetTexture(0, null)");
}

TEST_F(VideoTextureCacheTest, CreationFailuresEvictTheOldestOneAtATime) {
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        Make();
        // Four old residents of class 0 with different sizes (no takeover),
        // and one of the new size to make its staging surface.
        TestBitmap old1(16, 16), old2(8, 16), old3(16, 8), old4(4, 4), probe(32, 32), fresh(32, 32, 1, 1);
        std::vector<TestBitmap*> olds = {&old1, &old2, &old3, &old4};
        // The ids 10 to 13 are last used in frames 1 to 4, so the order of eviction is the order
        // of the list.
        for (u32 i = 0; i < olds.size(); ++i) Resident(*olds[i], 10 + i, 1 + static_cast<i32>(i));
        Resident(probe, 20, 4);
        // Releasing the entry leaves its staging surface in the slot. The upload below then
        // creates only the video surface, so the first injected failure is sure to hit that one.
        cache->Release(cache->Find(20, probe.bitmap.serial));

        cache->frame = 30;
        const u32 releasesBefore = cache->releases;
        InjectCreateFailures(k);
        ASSERT_TRUE(cache->UploadOpaque(&fresh.bitmap, 21, false));
        EXPECT_TRUE(Cached(21, fresh));
        // With two failures the entries 10 and 11 are gone while 12 and 13 stay.
        for (u32 i = 0; i < olds.size(); ++i) EXPECT_EQ(Cached(10 + i, *olds[i]), static_cast<int>(i) >= k) << i;
        EXPECT_EQ(cache->releases - releasesBefore, static_cast<u32>(k));
        EXPECT_EQ(cache->failures, k);  // carried over to the next creation
        layer::ClearDirect3DFaults();
    }
}

TEST_F(VideoTextureCacheTest, CreationThatKeepsFailingEndsAfterEverythingIsEvicted) {
    Make();
    TestBitmap old1(16, 16), old2(8, 8), probe(32, 32), fresh(32, 32, 1, 1);
    Resident(old1, 1, 1);
    Resident(old2, 2, 1);
    Resident(probe, 3, 1);
    cache->Release(cache->Find(3, probe.bitmap.serial));
    cache->frame = 20;

    // Far more failures than attempts, so the upload can only end by running out of victims.
    InjectCreateFailures(1000);
    layer::ClearRecordedDirect3DCalls();
    EXPECT_FALSE(cache->UploadOpaque(&fresh.bitmap, 4, false));
    // Two evictions and the attempt after the last one.
    EXPECT_EQ(CountCalls("IDirectDraw::CreateSurface"), 3);
    EXPECT_FALSE(Cached(1, old1));
    EXPECT_FALSE(Cached(2, old2));
    EXPECT_FALSE(Cached(4, fresh));
    // The entry set aside for the failed texture is back on the free list as well.
    EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries);
    EXPECT_EQ(cache->current, nullptr);

    // With nothing to evict the first failure ends it.
    layer::ClearRecordedDirect3DCalls();
    EXPECT_FALSE(cache->UploadOpaque(&fresh.bitmap, 4, false));
    EXPECT_EQ(CountCalls("IDirectDraw::CreateSurface"), 1);
    // The caller goes on: once memory is back the texture is made.
    layer::ClearDirect3DFaults();
    EXPECT_TRUE(cache->UploadOpaque(&fresh.bitmap, 4, false));
}

TEST_F(VideoTextureCacheTest, ATextureUsedThisFrameIsNotTheFirstVictim) {
    Make();
    TestBitmap a(16, 16), b(32, 32), c(64, 64), probe(8, 8), fresh(8, 8, 1, 1);
    Resident(probe, 9, 1);
    cache->Release(cache->Find(9, probe.bitmap.serial));
    Resident(c, 3, 7);   // class 1, three frames old at frame 10
    Resident(a, 1, 10);  // class 0, used this frame
    Resident(b, 2, 10);  // class 0, used this frame: the newest of the class

    // The new texture is of class 0, whose entries are both of age 0, and c at age 3 is not over
    // 5. The choice would fall on b, the newest of the class, but it was used this frame. The
    // sweep for entries more than two frames old then finds c.
    InjectCreateFailures(1);
    ASSERT_TRUE(cache->UploadOpaque(&fresh.bitmap, 4, false));
    // The two-frame sweep ran instead of evicting b.
    EXPECT_TRUE(Cached(1, a));
    EXPECT_TRUE(Cached(2, b));
    EXPECT_FALSE(Cached(3, c));
    EXPECT_TRUE(Cached(4, fresh));
}

TEST_F(VideoTextureCacheTest, TheTwentyFirstFailureSweepsEntriesOlderThanFiveFrames) {
    Make();
    TestBitmap old(16, 16), recent(8, 16), probe(32, 32), fresh(32, 32, 1, 1);
    Resident(probe, 9, 1);
    cache->Release(cache->Find(9, probe.bitmap.serial));
    Resident(old, 1, 1);
    Resident(recent, 2, 15);
    cache->frame = 20;
    // Starting one below the limit lets a single injected failure reach it.
    cache->failures = VideoTextureCache::kFailureLimit - 1;
    InjectCreateFailures(1);
    const u32 releasesBefore = cache->releases;
    ASSERT_TRUE(cache->UploadOpaque(&fresh.bitmap, 3, false));
    // At frame 20 this entry is 19 frames old.
    EXPECT_FALSE(Cached(1, old));
    EXPECT_TRUE(Cached(2, recent));  // five frames old is not older than five
    EXPECT_EQ(cache->releases - releasesBefore, 1u);
    // The sweep starts the count of failures anew.
    EXPECT_EQ(cache->failures, 0);
}

TEST_F(VideoTextureCacheTest, AVictimOfTheSameFormatAndSizeHandsOverItsSurfaces) {
    Make();
    TestBitmap victim(16, 16), other(8, 8), fresh(16, 16, 1, 100);
    VideoTextureEntry* v = Resident(victim, 1, 1);
    ASSERT_NE(v, nullptr);
    IDirectDrawSurface4* victimSurface = v->surface;
    cache->frame = 20;
    ASSERT_TRUE(cache->Select(1, victim.bitmap.serial));
    // The staging surface of this size exists already and is counted here. A takeover creates
    // nothing and releases nothing, so the number must stay the same.
    const int liveBefore = layer::LiveDirectDrawObjects().surfaces;
    const u32 releasesBefore = cache->releases;

    InjectCreateFailures(1);
    ASSERT_TRUE(cache->UploadOpaque(&fresh.bitmap, 2, false));
    VideoTextureEntry* e = cache->Find(2, fresh.bitmap.serial);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->surface, victimSurface);
    EXPECT_FALSE(Cached(1, victim));
    EXPECT_EQ(cache->releases, releasesBefore);
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, liveBefore);
    EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries - 1);
    // The surface is the victim's, but its first texel is now the seed of the new bitmap.
    EXPECT_EQ(ReadLevel(e->surface, 0, 1)[0], 100);
    EXPECT_EQ(cache->current, e);

    // Another size is released, not taken over (call 1 makes its staging surface).
    cache->frame = 30;
    InjectCreateFailures(1, 2);
    ASSERT_TRUE(cache->UploadOpaque(&other.bitmap, 3, false));
    EXPECT_FALSE(Cached(2, fresh));
    // The victim is 16 x 16 and the new texture 8 x 8, so its surface is of no use and counts as a
    // release.
    EXPECT_EQ(cache->releases, releasesBefore + 1);
}

TEST_F(VideoTextureCacheTest, LoadFailuresReleaseVictimsAndEndWhenNoneIsLeft) {
    Make();
    TestBitmap a(16, 16), b(8, 8), fresh(32, 32);
    Resident(a, 1, 1);
    Resident(b, 2, 2);
    cache->frame = 20;
    // Here the surfaces are created and only the transfer into video memory fails. The oldest
    // entry goes and the load is tried again.
    layer::InjectDirect3DFault({"IDirect3DTexture2::Load", 1, 1, D3DERR_TEXTURE_LOAD_FAILED});
    ASSERT_TRUE(cache->UploadOpaque(&fresh.bitmap, 3, false));
    EXPECT_FALSE(Cached(1, a));
    EXPECT_TRUE(Cached(2, b));

    layer::InjectDirect3DFault({"IDirect3DTexture2::Load", 1, 1000, D3DERR_TEXTURE_LOAD_FAILED});
    layer::ClearRecordedDirect3DCalls();
    TestBitmap again(32, 32, 1, 3);
    EXPECT_FALSE(cache->UploadOpaque(&again.bitmap, 4, false));
    EXPECT_EQ(CountCalls("IDirect3DTexture2::Load"), 3);  // b and the first fresh evicted
    // The entry of the texture that could not be loaded is given back too.
    EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries);
}

TEST_F(VideoTextureCacheTest, NewEntryWithoutFreeEntriesReleasesOrFails) {
    Make(true);
    TestBitmap a(16, 16), b(8, 8), c(4, 4);
    VideoTextureEntry* first = Resident(a, 1, 1);
    // No free entry: the oldest of the current stage goes.
    VideoTextureEntry* saved = cache->freeList;
    // Taking the list away stands for all entries being in use, without having to upload that many
    // textures.
    cache->freeList = nullptr;
    ASSERT_TRUE(cache->UploadOpaque(&b.bitmap, 2, false));
    EXPECT_FALSE(Cached(1, a));
    // Releasing the old texture put its entry on the empty free list, so the new one gets the very
    // same entry.
    EXPECT_EQ(cache->Find(2, b.bitmap.serial), first);

    // Everything resident belongs to stage 1's memory: stage 0 has nothing to
    // give up and the upload fails.
    cache->Flush();
    Append(saved);
    cache->SelectStage(1);
    ASSERT_TRUE(cache->UploadOpaque(&b.bitmap, 2, false));
    EXPECT_EQ(cache->Find(2, b.bitmap.serial)->stage, 1u);
    saved = cache->freeList;
    cache->freeList = nullptr;
    // With separate memories each stage looks for victims only in its own manager, and stage 0's
    // is empty. Evicting b would not free anything that stage 0 can use.
    cache->SelectStage(0);
    EXPECT_FALSE(cache->UploadOpaque(&c.bitmap, 3, false));
    EXPECT_TRUE(Cached(2, b));
    Append(saved);
    EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries - 1);
}

TEST_F(VideoTextureCacheTest, StagingSlotsAreReusedByKeyAndReplacedLeastRecentlyUsedFirst) {
    Make();
    Munger* munger = cache->mungers.opaque.get();
    const u32 kind = munger->GetTexelKind();
    auto desc = [&](DWORD w, DWORD h) {
        DDSURFACEDESC2 d = TextureDesc(w, h, 8, 1);
        // The description must match what the munger would ask for itself, so its own pixel format
        // replaces the plain one from TextureDesc.
        d.ddsCaps.dwCaps = VideoTextureCache::kStagingCaps;
        munger->GetPixelFormat(&d.ddpfPixelFormat);
        return d;
    };
    // Fill all 128 slots, each in its own frame.
    std::vector<VideoTextureCache::StagingSlot*> slots;
    for (u32 i = 0; i < VideoTextureCache::kStagingSlots; ++i) {
        // A different frame for each slot makes the order of last use unambiguous.
        cache->frame = 100 + static_cast<i32>(i);
        // The sizes run from 1 x 1 to 16 x 8 with no pair repeated; slot 17, for example, is 2 x
        // 2. No request can therefore find an earlier slot's key.
        DDSURFACEDESC2 d = desc(1 + i % 16, 1 + i / 16);
        slots.push_back(cache->GetStaging(munger, &d));
        ASSERT_NE(slots.back(), nullptr);
        EXPECT_EQ(slots.back()->key, VideoTextureCache::StagingKey(1 + i % 16, 1 + i / 16, 1));
    }
    EXPECT_EQ(&cache->staging[kind][0], slots[0]);
    // The same size again: the same slot, surface and stamp of the frame.
    cache->frame = 500;
    IDirectDrawSurface4* kept = slots[0]->surface;
    DDSURFACEDESC2 d0 = desc(1, 1);
    layer::ClearRecordedDirect3DCalls();
    EXPECT_EQ(cache->GetStaging(munger, &d0), slots[0]);
    EXPECT_EQ(slots[0]->surface, kept);
    EXPECT_EQ(slots[0]->lastUse, 500);
    EXPECT_EQ(CountCalls("IDirectDraw::CreateSurface"), 0);
    // A new size takes the least recently used slot: now the second.
    const int live = layer::LiveDirectDrawObjects().surfaces;
    DDSURFACEDESC2 big = desc(64, 64);
    // Slot 0 was stamped with frame 500 just before, which leaves slot 1 with its frame 101 as the
    // oldest.
    EXPECT_EQ(cache->GetStaging(munger, &big), slots[1]);
    EXPECT_EQ(slots[1]->key, VideoTextureCache::StagingKey(64, 64, 1));
    // The slot's old surface is released when the new one takes its place, so the total stays the
    // same.
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, live);
    DDSURFACEDESC2 d1 = desc(2, 1);
    EXPECT_EQ(cache->GetStaging(munger, &d1), slots[2]);  // the old size of slot 1 went
    // Other texel kinds have slots of their own.
    Munger* alpha = cache->mungers.alpha.get();
    ASSERT_NE(alpha->GetTexelKind(), kind);
    DDSURFACEDESC2 a = TextureDesc(1, 1, 16, 1);
    a.ddsCaps.dwCaps = VideoTextureCache::kStagingCaps;
    alpha->GetPixelFormat(&a.ddpfPixelFormat);
    // The slots of the opaque kind are all in use, yet this request gets the first slot of its own
    // row and replaces none of them.
    EXPECT_EQ(cache->GetStaging(alpha, &a), &cache->staging[alpha->GetTexelKind()][0]);
}

TEST_F(VideoTextureCacheTest, FlushReleasesBothStagesEntries) {
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        Make(separate);
        ASSERT_EQ(cache->stageCount, 2u);
        // With one shared memory both stages point to the same manager; otherwise each has its
        // own.
        EXPECT_EQ(cache->managers[1] == cache->managers[0], !separate);
        TestBitmap a(16, 16), b(8, 8);
        ASSERT_TRUE(cache->UploadOpaque(&a.bitmap, 1, false));
        cache->SelectStage(1);
        ASSERT_TRUE(cache->UploadAlpha(&b.bitmap, 2));
        EXPECT_EQ(cache->Find(2, b.bitmap.serial)->stage, 1u);
        const int live = layer::LiveDirectDrawObjects().surfaces;
        const u32 releases = cache->releases;
        // Stage 1 is the selected one here, so the flush must reach beyond the current stage to
        // release the first entry.
        cache->Flush();
        EXPECT_EQ(cache->releases, releases + 2);
        // Only the two video surfaces go; the staging surfaces stay for later uploads.
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, live - 2);
        EXPECT_EQ(cache->FreeCount(), VideoTextureCache::kEntries);
        EXPECT_EQ(cache->current, nullptr);
        EXPECT_FALSE(cache->Select(1, a.bitmap.serial));
        EXPECT_FALSE(cache->Select(2, b.bitmap.serial));
        EXPECT_FALSE(cache->managers[0]->HasEntries());
        EXPECT_FALSE(cache->managers[1]->HasEntries());
    }
}

TEST_F(VideoTextureCacheTest, InvalidateReloadsOrReleases) {
    Make();
    TestBitmap t(4, 4);
    ASSERT_TRUE(cache->UploadOpaque(&t.bitmap, 1, false));
    VideoTextureEntry* e = cache->Find(1, t.bitmap.serial);
    ASSERT_NE(e, nullptr);
    IDirectDrawSurface4* surface = e->surface;

    // Reload: the same entry and surface with the new texels.
    t.Paint(200);
    ASSERT_TRUE(cache->Invalidate(1, &t.bitmap, true));
    EXPECT_EQ(cache->Find(1, t.bitmap.serial), e);
    EXPECT_EQ(e->surface, surface);
    const std::vector<u8> texels = ReadLevel(surface, 0, 1);
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(texels[0], 200);
    // Texel 15 of the repainted 4 x 4 bitmap is 200 + 15.
    EXPECT_EQ(texels[15], 215);

    // Without reload it is released and stops being current.
    ASSERT_EQ(cache->current, e);
    ASSERT_TRUE(cache->Invalidate(1, &t.bitmap, false));
    EXPECT_EQ(cache->current, nullptr);
    EXPECT_FALSE(cache->Select(1, t.bitmap.serial));
    EXPECT_FALSE(cache->Invalidate(1, &t.bitmap, false));
    // Asking for a reload does not upload a texture that is not cached: the call reports false and
    // the caller has to upload it.
    EXPECT_FALSE(cache->Invalidate(1, &t.bitmap, true));
}

TEST_F(VideoTextureCacheTest, EvictOlderThanReleasesOnlyOldEntriesOfTheCurrentStage) {
    Make(true);
    TestBitmap a(16, 16), b(64, 64), c(8, 8), d(4, 4);
    Resident(a, 1, 1);
    Resident(b, 2, 3);
    Resident(c, 3, 4);
    cache->SelectStage(1);
    Resident(d, 4, 1);
    cache->SelectStage(0);
    // The ages are now 5 for a, 3 for b, 2 for c and 5 for d.
    cache->frame = 6;
    cache->EvictOlderThan(2);
    EXPECT_FALSE(Cached(1, a));
    // This one is in a larger size class than a, so the sweep covers all classes of the stage and
    // not just one.
    EXPECT_FALSE(Cached(2, b));
    EXPECT_TRUE(Cached(3, c));  // exactly two frames old
    EXPECT_TRUE(Cached(4, d));  // stage 1's memory
}

}  // namespace
