/*
 * Exercises the surface base class, mainly its counted locking and its capture of 8-bit pixels
 * into a 24-bit bitmap, along with the polygon pool and the frame counters. A fake surface
 * supplies the virtual slots, so a test calls a base method and then reads the fake's log to see
 * which slots were reached and in what order. Captures run from palette indexes in the fake's
 * store, through a generated palette, into a bitmap filled with a guard value. The polygon pool is
 * static and shared by all surfaces, while the other tests build their own objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/surface.h"

namespace {

// An 8-bit surface over its own pixels: Lock publishes them, Unlock hides
// them again, and every call is logged.
class TestSurface : public GFXSurface {
public:
    // Only the store is allocated here; pixels stays null until Lock points it at the store.
    // rowBytes is separate from w so that a test can have padding after each row.
    TestSurface(i32 w, i32 h, i32 rowBytes) : store(static_cast<std::size_t>(rowBytes * h), 0) {
        width = w;
        height = h;
        depth = 8;
        storePitch = rowBytes;
        kind = kKindMemory;
    }

    // Keeps the caller's pointer and ignores the range, so the palette must outlive its use by the
    // surface.
    bool SetPalette(GFXPalette* p, i32, i32, bool) override {
        palette = p;
        return true;
    }
    void RefreshPalette() override {}
    void Lock(u32 selector) override {
        log.push_back("lock " + std::to_string(selector));
        if (publishPixels) {
            pixels = store.data();
            pitch = storePitch;
        }
    }
    void Unlock() override {
        log.push_back("unlock");
        pixels = nullptr;
        pitch = 0;
    }
    void Flip() override { log.push_back("flip"); }
    void DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) override {}

    std::vector<u8> store;
    i32 storePitch;
    // When false, Lock still logs but leaves pixels null, which imitates a lock that yields no
    // memory.
    bool publishPixels = true;
    std::vector<std::string> log;
};

// A 24-bit bitmap header over a buffer the test owns; padding bytes hold
// 0xEE so that stray writes show.
struct TestBitmap {
    // The header points into bytes, so a copied TestBitmap would still refer to the original's
    // buffer. The size comes from stride and h alone, and both must be non-negative here because
    // the product is cast to an unsigned size.
    TestBitmap(i32 w, i32 h, i32 stride, i32 depth = 24) : bytes(static_cast<std::size_t>(stride * h), 0xEE) {
        std::memset(&header, 0, sizeof header);
        header.serial = 1;
        header.width = w;
        header.height = h;
        header.stride = stride;
        header.depth = depth;
        header.imageSize = static_cast<u32>(stride * h);
        header.pixels = bytes.data();
        header.buffer = bytes.data();
        header.paletteIndex = -1;
        header.detailLevelCount = 1;
    }
    std::vector<u8> bytes;
    GFXBitmap header;
};

// The three colour values of an entry always differ from one another, so swapped channels show up,
// and each value is unique to its index, so a wrong index does too. Index 7, for example, gives 7,
// 248 and 93.
GFXPalette MakeRamp() {
    GFXPalette palette{};
    for (int i = 0; i < 256; ++i) {
        palette.sets[0].colors[i] = GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(255 - i),
                                                    static_cast<u8>(i ^ 0x5A), 0};
    }
    return palette;
}

}  // namespace

TEST(Surface, ConstructedState) {
    TestSurface fresh(4, 4, 4);
    // The clip and last rectangles are expected to be one pixel in size although the surface is 4
    // by 4: setting width and height in the derived constructor does not touch them.
    const GFXSurface& base = fresh;
    EXPECT_EQ(base.flags, GFXSurface::kFlagClip);
    EXPECT_EQ(base.clipRect.left, 0);
    EXPECT_EQ(base.clipRect.top, 0);
    EXPECT_EQ(base.clipRect.right, 1);
    EXPECT_EQ(base.clipRect.bottom, 1);
    EXPECT_EQ(base.lastRect.left, 0);
    EXPECT_EQ(base.lastRect.top, 0);
    EXPECT_EQ(base.lastRect.right, 1);
    EXPECT_EQ(base.lastRect.bottom, 1);
    EXPECT_EQ(base.gamma, 1.0f);
    EXPECT_EQ(base.palette, nullptr);
    EXPECT_EQ(base.pixels, nullptr);
    // A surface on its own is a ring of one: it links to itself, and the count is 1 rather than 0.
    EXPECT_EQ(base.ringNext, &fresh);
    EXPECT_EQ(base.ringCount, 1u);
    EXPECT_EQ(base.lockCount, 0u);
    EXPECT_EQ(base.pendingCopies, 0);
    EXPECT_EQ(base.in3DFrame, 0);
    EXPECT_EQ(base.rasterTable, nullptr);
    // Base answers of the optional slots.
    EXPECT_FALSE(fresh.CanDrawHalfSize());
    EXPECT_FALSE(fresh.QueryFeature(0xFFFFFFFF));
    EXPECT_EQ(fresh.GetAccelerationLevel(), 0u);
}

// Only the step from 0 to 1 calls Lock and only the step from 1 to 0 calls Unlock. The selector of
// the first lock is therefore the one that counts; the nested calls with 0 never reach the
// surface.
TEST(Surface, CountedLocksReachTheSurfaceOnlyAtTheEdges) {
    TestSurface s(4, 4, 4);
    s.LockCounted(1);
    s.LockCounted(0);
    s.LockCounted(0);
    EXPECT_EQ(s.lockCount, 3u);
    EXPECT_EQ(s.log, std::vector<std::string>({"lock 1"}));
    s.UnlockCounted();
    s.UnlockCounted();
    EXPECT_EQ(s.log.size(), 1u);
    s.UnlockCounted();
    EXPECT_EQ(s.log, std::vector<std::string>({"lock 1", "unlock"}));
    EXPECT_EQ(s.lockCount, 0u);

    // An unbalanced release neither unlocks again nor wraps the count, so the
    // next lock still reaches the surface.
    s.UnlockCounted();
    EXPECT_EQ(s.lockCount, 0u);
    s.LockCounted(0);
    EXPECT_EQ(s.log, std::vector<std::string>({"lock 1", "unlock", "lock 0"}));
}

// Both a null area and a real rectangle must end in one plain Flip each.
TEST(Surface, FlipWithOptionFlipsLikeFlip) {
    TestSurface s(4, 4, 4);
    const GFXRect area{1, 2, 3, 4};
    s.FlipWithOption(nullptr);
    s.FlipWithOption(&area);
    EXPECT_EQ(s.log, std::vector<std::string>({"flip", "flip"}));
}

TEST(Surface, CaptureCopiesThroughThePaletteAsBlueGreenRed) {
    TestSurface s(3, 2, 4);  // pitch wider than the width
    // The fourth value of each row is padding. A capture that stepped by width instead of pitch
    // would read the 99 at offset 3 as the first pixel of the second row.
    const u8 indexes[2][4] = {{0, 7, 200, 99}, {255, 1, 128, 99}};
    for (int y = 0; y < 2; ++y) std::memcpy(&s.store[static_cast<std::size_t>(y * 4)], indexes[y], 4);
    GFXPalette palette = MakeRamp();
    s.palette = &palette;

    TestBitmap bmp(3, 2, 12);
    s.CaptureToBitmap(&bmp.header);

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const GFXPaletteEntry& c = palette.sets[0].colors[indexes[y][x]];
            // Bitmap rows are 12 bytes apart and pixels 3 bytes, so pixel (2, 1) starts at byte
            // 18.
            const u8* px = &bmp.bytes[static_cast<std::size_t>(y * 12 + x * 3)];
            EXPECT_EQ(px[0], c.blue) << x << "," << y;
            EXPECT_EQ(px[1], c.green) << x << "," << y;
            EXPECT_EQ(px[2], c.red) << x << "," << y;
        }
        // Three pixels fill bytes 0 to 8 of a row; bytes 9 to 11 must keep the guard.
        for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(bmp.bytes[static_cast<std::size_t>(y * 12 + pad)], 0xEE);
    }
    // With no lock held, the capture takes one itself with selector 0 and gives it back.
    EXPECT_EQ(s.log, std::vector<std::string>({"lock 0", "unlock"}));
    EXPECT_EQ(s.lockCount, 0u);
}

// With the caller's lock already held, the capture must neither lock the surface again nor release
// it, and the count must end at the caller's 1.
TEST(Surface, CaptureUnderAnOuterLockLeavesTheLockAlone) {
    TestSurface s(2, 1, 4);
    s.store[0] = 5;
    s.store[1] = 6;
    GFXPalette palette = MakeRamp();
    s.palette = &palette;
    s.LockCounted(1);

    TestBitmap bmp(2, 1, 8);
    s.CaptureToBitmap(&bmp.header);
    EXPECT_EQ(bmp.bytes[2], palette.sets[0].colors[5].red);
    EXPECT_EQ(bmp.bytes[5], palette.sets[0].colors[6].red);
    EXPECT_EQ(s.log, std::vector<std::string>({"lock 1"}));
    EXPECT_EQ(s.lockCount, 1u);
}

TEST(Surface, CaptureWithoutPixelsUsesIndexZero) {
    TestSurface s(2, 2, 4);
    // The capture's own lock now leaves pixels null, so it has to fill the bitmap from palette
    // entry 0 without reading the surface.
    s.publishPixels = false;
    GFXPalette palette = MakeRamp();
    s.palette = &palette;
    TestBitmap bmp(2, 2, 8);
    s.CaptureToBitmap(&bmp.header);
    const GFXPaletteEntry& c = palette.sets[0].colors[0];
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const u8* px = &bmp.bytes[static_cast<std::size_t>(y * 8 + x * 3)];
            EXPECT_EQ(px[0], c.blue);
            EXPECT_EQ(px[1], c.green);
            EXPECT_EQ(px[2], c.red);
        }
    }
}

// Each case spoils one property of a bitmap that would otherwise fit: 3 by 2, stride 12, 24 bits.
// A refusal must come before any locking, hence the empty log, and must leave the buffer
// untouched. Stride 8 fails because three pixels need 9 bytes.
TEST(Surface, CaptureRefusesBitmapsThatDoNotFit) {
    struct Case {
        const char* what;
        i32 width, height, stride, depth;
        bool palette;
        bool nullBitmap;
        bool nullPixels;
    };
    const Case cases[] = {
        {"one pixel wider", 4, 2, 12, 24, true, false, false},
        {"one pixel narrower", 2, 2, 12, 24, true, false, false},
        {"one row taller", 3, 3, 12, 24, true, false, false},
        {"8 bits deep", 3, 2, 12, 8, true, false, false},
        {"32 bits deep", 3, 2, 12, 32, true, false, false},
        {"surface without palette", 3, 2, 12, 24, false, false, false},
        {"no bitmap", 3, 2, 12, 24, true, true, false},
        {"bitmap without pixels", 3, 2, 12, 24, true, false, true},
        {"rows too short for three bytes a pixel", 3, 2, 8, 24, true, false, false},
        {"negative stride", 3, 2, -12, 24, true, false, false},
    };
    GFXPalette palette = MakeRamp();
    for (const Case& c : cases) {
        TestSurface s(3, 2, 4);
        // Index 9 maps to the values 9, 246 and 83, none of which equals the guard 0xEE, so even a
        // single written pixel would be noticed.
        std::memset(s.store.data(), 9, s.store.size());
        if (c.palette) s.palette = &palette;
        // The buffer is always built with stride 12 and the header altered afterwards. Passing -12
        // to the constructor would turn into an enormous vector size.
        TestBitmap bmp(c.width, c.height, 12);
        bmp.header.stride = c.stride;
        bmp.header.depth = c.depth;
        if (c.nullPixels) bmp.header.pixels = nullptr;
        s.CaptureToBitmap(c.nullBitmap ? nullptr : &bmp.header);
        EXPECT_TRUE(s.log.empty()) << c.what;
        EXPECT_EQ(s.lockCount, 0u) << c.what;
        for (u8 b : bmp.bytes) {
            ASSERT_EQ(b, 0xEE) << c.what;
        }
    }
}

TEST(Surface, SurfaceInfoDescribesThePixels) {
    TestSurface s(3, 2, 8);
    // The lock has to come first, since pixels and pitch are only published while it is held.
    s.LockCounted(0);
    // Starts with zero dimensions, stride and depth, so the values checked below can only come
    // from the call.
    TestBitmap bmp(0, 0, 0, 0);
    bmp.header.serial = 77;
    bmp.header.paletteIndex = 4;
    GFXBitmap* out = s.GetSurfaceInfo(&bmp.header);
    EXPECT_EQ(out, &bmp.header);
    EXPECT_EQ(bmp.header.width, 3);
    EXPECT_EQ(bmp.header.height, 2);
    EXPECT_EQ(bmp.header.stride, 8);
    EXPECT_EQ(bmp.header.depth, 8);
    EXPECT_EQ(bmp.header.pixels, s.store.data());
    // The rest of the header is the caller's.
    EXPECT_EQ(bmp.header.serial, 77u);
    EXPECT_EQ(bmp.header.paletteIndex, 4);
}

TEST(Surface, PolygonPoolAllocation) {
    ASSERT_TRUE(GFXSurface::AllocPolygonPool(3000));
    // The reference stays valid across allocations because it names the static pool object, not
    // the block it manages.
    GFXPolygonPool& pool = GFXSurface::polygonPool;
    ASSERT_NE(pool.base, nullptr);
    EXPECT_EQ(pool.current, pool.base);
    EXPECT_EQ(pool.capacity, 3000u);
    EXPECT_EQ(pool.remaining, 3000u);
    // The whole block is there (the sanitizer checks the last byte).
    std::memset(pool.base, 0, 3000 * GFXPolygonPool::kRecordBytes);
    // Imitates one record being taken, so that the next allocation has a moved pointer, a lowered
    // remainder and a used counter to reset.
    pool.current += GFXPolygonPool::kRecordBytes;
    pool.remaining -= 1;
    pool.counters[1] = 5;

    // A second allocation replaces the first block (the leak checker sees it
    // freed) and starts afresh.
    ASSERT_TRUE(GFXSurface::AllocPolygonPool(10));
    EXPECT_EQ(pool.current, pool.base);
    EXPECT_EQ(pool.capacity, 10u);
    EXPECT_EQ(pool.remaining, 10u);
    EXPECT_EQ(pool.counters[1], 0u);

    // A request for zero records reports failure but still drops the previous block, leaving the
    // pool empty.
    EXPECT_FALSE(GFXSurface::AllocPolygonPool(0));
    EXPECT_EQ(pool.base, nullptr);
    EXPECT_EQ(pool.capacity, 0u);
}

TEST(RenderStats, BeginFrameZeroesOnlyTheFrameCounters) {
    GFXRenderStats stats{};
    // Fills every field with a nonzero pattern, so a counter that reads 0 was cleared by
    // BeginFrame and one that reads 0xABABABAB was left alone.
    std::memset(&stats, 0xAB, sizeof stats);
    stats.BeginFrame();
    EXPECT_EQ(stats.polygonsSubmitted, 0u);
    EXPECT_EQ(stats.polygonsDrawn, 0u);
    EXPECT_EQ(stats.polygonsRejected, 0u);
    EXPECT_EQ(stats.lastResolve, 0u);
    EXPECT_EQ(stats.trianglesDrawn, 0u);
    EXPECT_EQ(stats.drawCalls, 0u);
    EXPECT_EQ(stats.paletteChanges, 0u);
    EXPECT_EQ(stats.paletteDownloads, 0u);
    // These three must survive the start of a frame.
    EXPECT_EQ(stats.lightMapBlocksMade, 0xABABABABu);
    EXPECT_EQ(stats.lightMapBlocksInUse, 0xABABABABu);
    EXPECT_EQ(stats.litTexturesBuilt, 0xABABABABu);
}
