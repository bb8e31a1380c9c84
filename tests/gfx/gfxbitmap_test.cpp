// Bitmaps and bitmap arrays: creation, the "PBMP" and "PBMA" forms, Windows
// BMP files in both row orders, detail levels, the palette index carried in
// a BMP's reserved words, malformed input, and an independent reader of the
// BMP files written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/bitmap_fixtures.h"
#include "core/filestream.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfxfont/gfxfont_writer.h"
#include "support/cost.h"

namespace {

using gfxfont::VectorStream;
using gfxtest::Bytes;
using gfxtest::Chunks;
using gfxtest::GetU16;
using gfxtest::GetU32;
using gfxtest::PatternBitmap;
using gfxtest::WrittenBytes;

// Checks bitmaps and bitmap arrays mainly by writing patterned images to memory, loading them back
// and comparing rows and fields. Byte sequences assembled by hand cover input that the writer does
// not produce, such as wrong lengths, missing chunks and top-down rows. Most loads go through
// LoadFrom, whose owning pointer is null when the input is refused, so tests check it before
// looking inside. The BMP output is also judged by a separate Python process working on real
// files, and the closing tests bound the calls and memory spent on refusing false sizes.
struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

BitmapPtr LoadFrom(const Bytes& bytes, u32 options) {
    // The stream lives only for this call, so the loaded bitmap must not depend on it afterwards.
    VectorStream in(bytes);
    return BitmapPtr(GFXBitmap::Load(&in, options));
}

// A palette whose set 0 holds (i, 255 - i, i ^ 0x5A); with a second set of
// the id whose colours are (i / 2, i / 3, i / 4).
GFXPalette* TestPalette(i32 secondSetId = -1) {
    // Returned as a raw pointer that no test deletes: each caller assigns it to a bitmap's
    // palette.
    auto* p = new GFXPalette();
    // The three channels differ from each other for every i, so swapped channels cannot go
    // unnoticed. Entry 77, for example, is (77, 178, 23).
    for (int i = 0; i < 256; ++i)
        p->sets[0].colors[i] =
            GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(255 - i), static_cast<u8>(i ^ 0x5A), 0};
    // The value -1 means no second set. The set's id is independent of its position:
    // TestPalette(3) puts id 3 at position 1, which lets a test tell a lookup by id from a plain
    // index.
    if (secondSetId != -1) {
        p->setCount = 2;
        p->sets[1].id = secondSetId;
        for (int i = 0; i < 256; ++i)
            p->sets[1].colors[i] =
                GFXPaletteEntry{static_cast<u8>(i / 2), static_cast<u8>(i / 3), static_cast<u8>(i / 4), 0};
    }
    return p;
}

// ---- creation ------------------------------------------------------------------------

TEST(Bitmap, CreateSetsStrideSizeAndSpareRows) {
    struct Case {
        i32 width, height, depth, stride;
    };
    // The stride is the row's bytes rounded up to a multiple of four: 5 pixels of 24 bits take 15
    // bytes and so 16, 3 pixels of 16 bits take 6 and so 8, while 4 pixels of 8 bits fit exactly.
    const Case cases[] = {{3, 2, 8, 4}, {5, 2, 24, 16}, {4, 1, 8, 4}, {5, 3, 8, 8}, {1, 1, 24, 4}, {3, 2, 16, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        BitmapPtr b(GFXBitmap::Create(c.width, c.height, c.depth));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->stride, c.stride);
        EXPECT_EQ(b->imageSize, static_cast<u32>(c.stride * c.height));
        EXPECT_EQ(b->pixels, b->buffer + c.stride);  // one spare row before the pixels
        // A new bitmap carries this flag alone; the writing tests add further bits on top of it.
        EXPECT_EQ(b->flags, GFXBitmap::kOwnsPixels);
        EXPECT_EQ(b->paletteIndex, -1);
        EXPECT_EQ(b->detailLevelCount, 1);
        EXPECT_EQ(b->detailLevels[0], b->pixels);
        EXPECT_EQ(b->palette, nullptr);
        EXPECT_EQ(b->spare[0], -1);
        EXPECT_EQ(b->spare[2], -1);
        // The spare row after the pixels belongs to the allocation too.
        b->pixels[(c.height + 1) * c.stride - 1] = 1;
    }
    // Impossible sizes give null rather than a bitmap. In the last call one row alone would need
    // 0x7FFFFFFF x 3 bytes, about 6.4 billion, which does not fit in 32 bits.
    EXPECT_EQ(GFXBitmap::Create(-1, 4, 8), nullptr);
    EXPECT_EQ(GFXBitmap::Create(4, -1, 8), nullptr);
    EXPECT_EQ(GFXBitmap::Create(0x7FFFFFFF, 4, 24), nullptr);
}

TEST(Bitmap, SerialsAreNeverZeroAndNeverRepeat) {
    BitmapPtr a(GFXBitmap::Create(1, 1, 8));
    BitmapPtr b(GFXBitmap::Create(1, 1, 8));
    // Loaded from the bytes of a, yet expected to get a serial of its own: the number belongs to
    // the object in memory and is not carried over by the file.
    BitmapPtr c = LoadFrom(WrittenBytes(a.get(), 0), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a->serial, 0u);
    // The strictly rising order a, b, c proves the three distinct, and together with the check
    // above also proves that none of them is zero.
    EXPECT_GT(b->serial, a->serial);
    EXPECT_GT(c->serial, b->serial);
}

// ---- "PBMP" ---------------------------------------------------------------------------

TEST(Bitmap, PbmpLayoutAsWritten) {
    BitmapPtr b(PatternBitmap(3, 2, 8));
    // Extra bits beside the ownership flag show that the head stores the whole flag word.
    b->flags |= 0x21;
    b->paletteIndex = 7;
    b->palette = TestPalette();

    // The palette counts in the "PBMP" length whether or not it is written.
    for (u32 options : {0u, GFXBitmap::kWithPalette}) {
        SCOPED_TRACE(options);
        const bool withPalette = options != 0;
        // Three 8-bit pixels give a stride of 4, so the two rows make the 8 data bytes that the
        // sizes below count on.
        const Bytes bytes = WrittenBytes(b.get(), options);
        // A "RIFF" palette takes 24 bytes of headings and 256 entries of four bytes: 24 + 1024 =
        // 1048.
        const u32 riff = withPalette ? 1048 : 0;
        // The terms are the "PBMP" heading, the head chunk, the optional palette, the data
        // heading, the pixels, "DETL" and "PiDX": 76 bytes without the palette and 1124 with it.
        ASSERT_EQ(bytes.size(), 8 + 28 + riff + 8 + 8 + 12 + 12);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PBMP");
        EXPECT_EQ(GetU32(bytes, 4), 32u + 8u + 1048u);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "head");
        EXPECT_EQ(GetU32(bytes, 12), 20u);
        // The count leaves out "PBMP" and the head itself: data, "DETL" and "PiDX" make 3, and a
        // written palette makes 4.
        EXPECT_EQ(GetU32(bytes, 16), withPalette ? 4u : 3u);  // chunks after the head
        EXPECT_EQ(GetU32(bytes, 20), 3u);
        EXPECT_EQ(GetU32(bytes, 24), 2u);
        EXPECT_EQ(GetU32(bytes, 28), 8u);
        EXPECT_EQ(GetU32(bytes, 32), GFXBitmap::kOwnsPixels | 0x21);
        // Start of the data chunk: 36 without a palette and 1084 with one. The checks below are
        // relative to it, so they serve both passes.
        std::size_t at = 36;
        if (withPalette) {
            EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "RIFF");
            EXPECT_EQ(std::string(bytes.begin() + 44, bytes.begin() + 48), "PAL ");
            at += 1048;
        }
        EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 4), "data");
        EXPECT_EQ(GetU32(bytes, at + 4), 8u);
        EXPECT_EQ(Bytes(bytes.begin() + at + 8, bytes.begin() + at + 16), gfxtest::Rows(b.get()));
        EXPECT_EQ(std::string(bytes.begin() + at + 16, bytes.begin() + at + 20), "DETL");
        // Values lie 8 bytes behind their chunk's start, after the id and the length: "DETL"
        // starts at 16 and its value at 24, "PiDX" starts at 28 and its value at 36.
        EXPECT_EQ(GetU32(bytes, at + 24), 1u);
        EXPECT_EQ(std::string(bytes.begin() + at + 28, bytes.begin() + at + 32), "PiDX");
        EXPECT_EQ(GetU32(bytes, at + 36), 7u);
        EXPECT_EQ(b->StoredSize(), 32u + 8u + 1048u);
    }
}

TEST(Bitmap, PbmpRoundTrips) {
    struct Case {
        // The options differ between writing and reading because a palette can be lost on either
        // side.
        const char* name;
        i32 width, height, depth;
        bool palette;
        u32 writeOptions, readOptions;
    };
    const Case cases[] = {
        {"8 bits", 3, 5, 8, false, 0, 0},
        {"24 bits", 5, 3, 24, false, 0, GFXBitmap::kWithPalette},
        {"palette written and kept", 4, 4, 8, true, GFXBitmap::kWithPalette, GFXBitmap::kWithPalette},
        {"palette written, not kept", 4, 4, 8, true, GFXBitmap::kWithPalette, 0},
        {"palette not written", 4, 4, 8, true, 0, GFXBitmap::kWithPalette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr b(PatternBitmap(c.width, c.height, c.depth));
        b->paletteIndex = 2;
        // One more flag bit, so that the comparison of flags covers more than the ownership bit
        // every bitmap has.
        b->flags |= 0x4;
        if (c.palette) b->palette = TestPalette();

        BitmapPtr r = LoadFrom(WrittenBytes(b.get(), c.writeOptions), c.readOptions);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->height, c.height);
        EXPECT_EQ(r->depth, c.depth);
        EXPECT_EQ(r->stride, b->stride);
        EXPECT_EQ(r->imageSize, b->imageSize);
        EXPECT_EQ(r->flags, b->flags);
        EXPECT_EQ(r->paletteIndex, 2);
        EXPECT_EQ(r->spare[1], -1);
        // Loading must produce the same layout as creation, with one spare row in front of the
        // pixels.
        EXPECT_EQ(r->pixels, r->buffer + r->stride);
        EXPECT_EQ(gfxtest::Rows(r.get()), gfxtest::Rows(b.get()));
        // A palette comes back only if the bitmap had one, the writer was told to store it and the
        // reader was told to keep it. Missing any of the three gives null and not a default
        // palette.
        const bool kept = c.palette && (c.writeOptions & GFXBitmap::kWithPalette) &&
                          (c.readOptions & GFXBitmap::kWithPalette);
        // Fatal on a mismatch, since the loop below dereferences the loaded palette.
        ASSERT_EQ(r->palette != nullptr, kept);
        if (kept) {
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(r->palette->sets[0].colors[i].red, b->palette->sets[0].colors[i].red);
                EXPECT_EQ(r->palette->sets[0].colors[i].blue, b->palette->sets[0].colors[i].blue);
            }
        }
    }
}

TEST(Bitmap, DetailLevelsFollowEachOtherAndStayInsideTheImage) {
    // The expected count is the smallest of three limits: the stored number raised to at least 1,
    // the levels that fit wholly in the data, and nine.
    struct Case {
        u32 stored;     // "DETL" as stored
        u32 dataBytes;  // bytes of the "data" chunk
        i32 count;      // levels after reading
    };
    // 64 x 64: levels of 4096, 1024, 256, 64, 16, 4, 1, 0, 0 bytes.
    const Case cases[] = {
        {4, 4096 + 1024 + 256 + 64, 4},
        {1, 4096, 1},
        {0, 4096, 1},                         // at least one level
        {4, 4096, 1},                         // levels beyond the image are dropped
        {4, 4096 + 1024, 2},
        {4, 4096 + 1024 + 255, 2},
        {12, 4096 + 1024 + 256 + 64 + 16 + 4 + 1, 9},  // at most nine
        {0xFFFFFFFFu, 5000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DETL " << c.stored << ", " << c.dataBytes << " bytes");
        Chunks f;
        f.Words("PBMP", {}).Words("head", {3, 64, 64, 8, 0});
        // The chunk's length is true here, so only the level count can disagree with the data.
        // With 4096 + 1024 + 255 bytes the third level lacks one of its 256 bytes and is dropped,
        // leaving 2.
        f.Add("data", Bytes(c.dataBytes, 9)).Words("DETL", {c.stored}).Words("PiDX", {0xFFFFFFFFu});
        BitmapPtr b = LoadFrom(f.bytes, 0);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->detailLevelCount, c.count);
        // Running sums of the level sizes: 4096 + 1024 = 5120, plus 256 is 5376, and so on. The
        // last two levels are empty, so both point just behind the data at 5461.
        const std::ptrdiff_t offsets[] = {0, 4096, 5120, 5376, 5440, 5456, 5460, 5461, 5461};
        for (i32 i = 0; i < c.count; ++i) EXPECT_EQ(b->detailLevels[i] - b->pixels, offsets[i]) << "level " << i;
        // Slots past the count must be null, so that no pointer to a dropped level remains.
        for (i32 i = c.count; i < GFXBitmap::kMaxDetailLevels; ++i) EXPECT_EQ(b->detailLevels[i], nullptr);
    }
}

// The round trip keeps the levels.
TEST(Bitmap, DetailLevelsRoundTrip) {
    // 85 rows of 64 bytes make 5440, exactly 4096 + 1024 + 256 + 64.
    BitmapPtr b(GFXBitmap::Create(64, 64 + 16 + 4 + 1, 8));  // room for four levels of 64 x 64
    // Only the height is lowered: the allocation and imageSize keep the room for the smaller
    // levels, which now lie behind the 64 rows of the first.
    b->height = 64;
    b->detailLevelCount = 4;
    // Must follow the changes to height and count, because it derives the level pointers from
    // them. The count is checked afterwards, as levels that do not fit would be dropped.
    b->SetDetailLevels();
    ASSERT_EQ(b->detailLevelCount, 4);
    BitmapPtr r = LoadFrom(WrittenBytes(b.get(), 0), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->detailLevelCount, 4);
    EXPECT_EQ(r->detailLevels[3] - r->pixels, 5376);
}

// ---- malformed "PBMP" and BMP input ----------------------------------------------------

Bytes Head(u32 chunks, u32 w, u32 h, u32 d) {
    Bytes body;
    // The fifth word is the flags, always 0 here. Negative sizes are passed as their bit patterns:
    // 0xFFFFFFFE is a width of -2.
    for (u32 v : {chunks, w, h, d, 0u}) gfxtest::PutU32(body, v);
    return body;
}

// A minimal BMP: 14 + 40 bytes of headers, then the colour table and pixels.
Bytes BmpFile(i32 w, i32 h, u16 bits, u32 compression, u32 coloursUsed, u32 tableEntries, u32 pixelBytes) {
    Bytes b{'B', 'M'};
    // The file size is left at 0. Cases built this way are still expected to load, so the reader
    // must not insist on a correct value here.
    gfxtest::PutU32(b, 0);
    gfxtest::PutU16(b, 0);
    gfxtest::PutU16(b, 0);
    // The pixels follow the table directly: 256 entries put them at 54 + 1024 = 1078, and no table
    // puts them at 54.
    gfxtest::PutU32(b, 54 + tableEntries * 4);
    gfxtest::PutU32(b, 40);
    gfxtest::PutU32(b, static_cast<u32>(w));
    // The cast keeps the bits of a negative height, which in a BMP means that the rows are stored
    // top-down.
    gfxtest::PutU32(b, static_cast<u32>(h));
    gfxtest::PutU16(b, 1);
    gfxtest::PutU16(b, bits);
    gfxtest::PutU32(b, compression);
    gfxtest::PutU32(b, pixelBytes);
    gfxtest::PutU32(b, 0);
    gfxtest::PutU32(b, 0);
    gfxtest::PutU32(b, coloursUsed);
    gfxtest::PutU32(b, 0);
    // Table and pixels are filled with the same byte. The pixel count is the caller's word and is
    // not computed from the size, so a case can supply too few, such as 7 bytes where 2 x 2 at 8
    // bits needs 8.
    b.resize(b.size() + tableEntries * 4 + pixelBytes, 0x11);
    return b;
}

TEST(Bitmap, MalformedInputTable) {
    const Bytes eight(8, 1);  // the data of a 2 x 2 8-bit image (stride 4)
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    // The first word given to Head is the number of chunks announced after it. Add with a separate
    // length declares that length whatever bytes follow, which is how a stream can end inside a
    // chunk.
    const Case cases[] = {
        {"valid", Chunks().Words("PBMP", {}).Add("head", Head(3, 2, 2, 8)).Add("data", eight)
                      .Words("DETL", {1}).Words("PiDX", {0}).bytes, true},
        {"head first, no container", Chunks().Add("head", Head(1, 2, 2, 8)).Add("data", eight).bytes, true},
        {"first chunk unknown", Chunks().Words("XXXX", {}).Add("head", Head(1, 2, 2, 8)).Add("data", eight).bytes,
         false},
        {"unknown chunk after the first is skipped",
         Chunks().Words("PBMP", {}).Add("head", Head(2, 2, 2, 8)).Words("XXXX", {1, 2, 3}).Add("data", eight).bytes,
         true},
        {"long head: 20 bytes read, the rest skipped",
         Chunks().Add("head", 28, [] {
                     // The 8 filler bytes are covered by the chunk length of 28. A reader that
                     // stopped after its 20 bytes without skipping them would take them for the
                     // next chunk's heading and fail.
                     Bytes h = Head(1, 2, 2, 8);
                     h.resize(28, 0xAB);
                     return h;
                 }()).Add("data", eight).bytes,
         true},
        {"data shorter than stride x height", Chunks().Add("head", Head(1, 2, 2, 8)).Add("data", Bytes(7, 1)).bytes,
         false},
        {"24 bits need 8 bytes a row", Chunks().Add("head", Head(1, 2, 2, 24)).Add("data", eight).bytes, false},
        {"no data chunk", Chunks().Add("head", Head(1, 2, 2, 8)).Words("DETL", {1}).bytes, false},
        {"head announces more chunks than there are",
         Chunks().Add("head", Head(5, 2, 2, 8)).Add("data", eight).Words("DETL", {1}).bytes, false},
        {"stream ends inside the data", Chunks().Add("head", Head(1, 2, 2, 8)).Add("data", 8, Bytes(5, 1)).bytes,
         false},
        {"stream ends inside a skipped chunk",
         Chunks().Add("head", Head(2, 2, 2, 8)).Add("data", eight).Add("XXXX", 100, Bytes(3, 0)).bytes, false},
        {"data before the head", Chunks().Add("data", eight).Add("head", Head(0, 2, 2, 8)).bytes, false},
        {"a second head", Chunks().Add("head", Head(2, 2, 2, 8)).Add("head", Head(1, 2, 2, 8)).Add("data", eight)
                              .bytes, false},
        {"negative width", Chunks().Add("head", Head(1, 0xFFFFFFFEu, 2, 8)).Add("data", eight).bytes, false},
        {"negative height", Chunks().Add("head", Head(1, 2, 0xFFFFFFFEu, 8)).Add("data", eight).bytes, false},
        {"stride beyond 32 bits", Chunks().Add("head", Head(1, 0x7FFFFFFF, 1, 32)).Add("data", eight).bytes, false},
        {"empty stream", Bytes{}, false},
        {"BMP 8 bits", BmpFile(2, 2, 8, 0, 0, 256, 8), true},
        {"BMP 24 bits", BmpFile(2, 2, 24, 0, 0, 0, 16), true},
        {"BMP 16 colours", BmpFile(2, 2, 8, 0, 16, 16, 8), true},
        {"BMP 4 bits", BmpFile(2, 2, 4, 0, 0, 16, 8), false},
        {"BMP 32 bits", BmpFile(2, 2, 32, 0, 0, 0, 16), false},
        {"BMP compressed", BmpFile(2, 2, 8, 1, 0, 256, 8), false},
        {"BMP 257 colours", BmpFile(2, 2, 8, 0, 257, 257, 8), false},
        {"BMP width 0", BmpFile(0, 2, 8, 0, 0, 256, 8), false},
        {"BMP negative width", BmpFile(-2, 2, 8, 0, 0, 256, 8), false},
        {"BMP height 0", BmpFile(2, 0, 8, 0, 0, 256, 8), false},
        {"BMP huge", BmpFile(0x40000000, 0x40000000, 24, 0, 0, 0, 16), false},
        {"BMP lowest height", BmpFile(1, INT32_MIN, 8, 0, 0, 256, 16), false},
        {"BMP pixels cut short", BmpFile(2, 2, 8, 0, 0, 256, 7), false},
        {"BMP headers cut short", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The palette option must not change whether a file is accepted, even where the palette
        // itself is skipped.
        for (u32 options : {0u, GFXBitmap::kWithPalette}) {
            BitmapPtr b = LoadFrom(c.bytes, options);
            EXPECT_EQ(b != nullptr, c.loads) << "options " << options;
            // Every case that loads describes a 2 x 2 image, so one set of expectations serves
            // them all.
            if (b) {
                EXPECT_EQ(b->width, 2);
                EXPECT_EQ(b->height, 2);
                EXPECT_EQ(b->flags & GFXBitmap::kOwnsPixels, GFXBitmap::kOwnsPixels);
            }
        }
        // A header that fails to read keeps nothing.
        GFXBitmap header{};
        VectorStream in(c.bytes);
        // Several cases fail late, for instance inside a skipped chunk after the data has been
        // read. Whatever was set up by then must be undone, flags included.
        if (!header.Read(&in, GFXBitmap::kWithPalette)) {
            EXPECT_EQ(header.buffer, nullptr);
            EXPECT_EQ(header.pixels, nullptr);
            EXPECT_EQ(header.palette, nullptr);
            EXPECT_EQ(header.flags, 0u);
        } else {
            // The object is a local without BitmapDeleter, so what a successful read allocated has
            // to be released by hand.
            header.Release();
        }
    }
}

TEST(Bitmap, ReadingStopsAfterTheAnnouncedChunks) {
    Chunks f;
    f.Words("PBMP", {}).Add("head", Head(3, 2, 2, 8)).Add("data", Bytes(8, 4)).Words("DETL", {1}).Words("PiDX", {5});
    // Taken before the surplus chunk is added, so it marks the end of the three announced ones.
    const std::size_t end = f.bytes.size();
    f.Words("PiDX", {9});  // a fourth chunk: not read
    VectorStream in(f.bytes);
    BitmapPtr b(GFXBitmap::Load(&in, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->paletteIndex, 5);
    // The stream must stop exactly there, or an object stored behind this one would be read from
    // the wrong place.
    EXPECT_EQ(in.GetPosition(), end);
}

TEST(Bitmap, PaletteChunkIsSkippedWithoutTheOption) {
    BitmapPtr b(PatternBitmap(2, 2, 8));
    b->palette = TestPalette();
    b->paletteIndex = 4;
    // Written with the palette and read without it: the reader has to step over all 1048 bytes to
    // find the data and the index behind them.
    const Bytes bytes = WrittenBytes(b.get(), GFXBitmap::kWithPalette);
    BitmapPtr plain = LoadFrom(bytes, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->palette, nullptr);
    EXPECT_EQ(plain->paletteIndex, 4);  // the chunks after the palette are read
    EXPECT_EQ(gfxtest::Rows(plain.get()), gfxtest::Rows(b.get()));
}

// ---- BMP ---------------------------------------------------------------------------

// The BMP as written, with its rows turned top-down (negative height).
Bytes TopDown(const Bytes& bottomUp, i32 stride, i32 height) {
    Bytes out = bottomUp;
    // Bytes 10 to 13 of a BMP hold the pixel offset, and the height starts at byte 22.
    const u32 offset = GetU32(bottomUp, 10);
    gfxtest::SetU32(out, 22, static_cast<u32>(-height));
    // Output row y comes from stored row height - 1 - y, so with 4 rows the first is taken from
    // row 3. Copying from the untouched input keeps rows from being overwritten before they are
    // read.
    for (i32 y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + offset + (height - 1 - y) * stride, stride, out.begin() + offset + y * stride);
    return out;
}

TEST(Bitmap, BmpRoundTripsInBothRowOrders) {
    struct Case {
        i32 width, height, depth;
        bool palette;
    };
    // Covers even, odd and single row counts, and both depths with and without a palette.
    const Case cases[] = {{3, 4, 8, true}, {5, 3, 8, false}, {5, 3, 24, false}, {4, 2, 24, true}, {1, 1, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << (c.palette ? " pal" : ""));
        BitmapPtr b(PatternBitmap(c.width, c.height, c.depth));
        if (c.palette) b->palette = TestPalette();
        // Taken before writing, as the reference for the source bitmap afterwards and for both
        // loaded copies.
        const Bytes before = gfxtest::Rows(b.get());
        const Bytes file = WrittenBytes(b.get(), GFXBitmap::kWriteBMP);
        EXPECT_EQ(gfxtest::Rows(b.get()), before);  // writing leaves the rows as they were

        // Headers: the pixel offset and the size count the colour table
        // actually written (none at 24 bits).
        const u32 table = c.depth == 24 ? 0 : 1024;
        ASSERT_EQ(file.size(), 54 + table + static_cast<std::size_t>(b->stride * c.height));
        EXPECT_EQ(GetU32(file, 2), file.size());
        EXPECT_EQ(GetU32(file, 10), 54 + table);
        EXPECT_EQ(GetU32(file, 14), 40u);
        EXPECT_EQ(static_cast<i32>(GetU32(file, 22)), c.height);  // bottom-up
        EXPECT_EQ(GetU16(file, 28), c.depth);
        EXPECT_EQ(GetU32(file, 30), 0u);
        EXPECT_EQ(GetU32(file, 34), static_cast<u32>(b->stride * c.height));
        EXPECT_EQ(GetU32(file, 46), 0u);
        // The last row of the image comes first.
        EXPECT_EQ(Bytes(file.begin() + 54 + table, file.begin() + 54 + table + b->stride),
                  Bytes(b->pixels + (c.height - 1) * b->stride, b->pixels + c.height * b->stride));

        // Both files show the same picture, so the loaded bitmap must be identical and have a
        // positive height in either case.
        for (const Bytes& bytes : {file, TopDown(file, b->stride, c.height)}) {
            BitmapPtr r = LoadFrom(bytes, GFXBitmap::kWithPalette);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->width, c.width);
            EXPECT_EQ(r->height, c.height);
            EXPECT_EQ(r->depth, c.depth);
            EXPECT_EQ(r->stride, b->stride);
            EXPECT_EQ(r->paletteIndex, -1);
            EXPECT_EQ(r->detailLevelCount, 1);
            EXPECT_EQ(gfxtest::Rows(r.get()), before);
            // The depth decides, not the source bitmap: 8 bits without a palette come back with
            // the grey ramp, and 24 bits with a palette come back without one.
            ASSERT_EQ(r->palette != nullptr, c.depth == 8);
            if (r->palette != nullptr) {
                for (int i : {0, 1, 77, 255}) {
                    // The writer's table: the palette's colours, or a grey ramp.
                    const GFXPaletteEntry want = c.palette ? b->palette->sets[0].colors[i]
                                                           : GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(i),
                                                                             static_cast<u8>(i), 0};
                    const GFXPaletteEntry& got = r->palette->sets[0].colors[i];
                    EXPECT_EQ(got.red, want.red);
                    EXPECT_EQ(got.green, want.green);
                    EXPECT_EQ(got.blue, want.blue);
                    // Set by the reader: the source entries have flags 0 and the file's fourth
                    // byte is 0 too.
                    EXPECT_EQ(got.flags, 4);
                }
            }
        }
    }
}

TEST(Bitmap, BmpColourTableOfTheBitmapsPaletteSet) {
    BitmapPtr b(PatternBitmap(2, 2, 8));
    b->palette = TestPalette(3);
    // Index 3 matches the id of the second set. Neither -1 nor 9 matches a set, so both fall back
    // to the first set instead of failing.
    for (i32 index : {3, -1, 9}) {
        SCOPED_TRACE(index);
        b->paletteIndex = index;
        const Bytes file = WrittenBytes(b.get(), GFXBitmap::kWriteBMP);
        const GFXPaletteSet& set = b->palette->sets[index == 3 ? 1 : 0];
        // The table starts at byte 54 with four bytes per colour, blue first. For index 3, colour
        // 100 is (50, 33, 25), so bytes 454 to 457 hold 25, 33, 50, 0.
        for (int i : {0, 100, 255}) {
            EXPECT_EQ(file[54 + 4 * i + 0], set.colors[i].blue);
            EXPECT_EQ(file[54 + 4 * i + 1], set.colors[i].green);
            EXPECT_EQ(file[54 + 4 * i + 2], set.colors[i].red);
            EXPECT_EQ(file[54 + 4 * i + 3], 0);
        }
    }
}

TEST(Bitmap, BmpColoursUsedMakesASmallerPalette) {
    // Two table entries put the pixels at 54 + 8 = 62. The single row has 2 pixels and 2 bytes of
    // padding.
    Bytes file = BmpFile(2, 1, 8, 0, 2, 2, 4);
    // Two colours (blue, green, red, reserved), then pixels 1, 0.
    const Bytes table{10, 20, 30, 99, 40, 50, 60, 99};
    std::copy(table.begin(), table.end(), file.begin() + 54);
    file[62] = 1;
    file[63] = 0;
    BitmapPtr b = LoadFrom(file, GFXBitmap::kWithPalette);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->palette, nullptr);
    // The count comes from the file's "colours used" field; 0 there would mean the full 256 for 8
    // bits.
    EXPECT_EQ(b->palette->entryCount, 2);
    EXPECT_EQ(b->palette->sets[0].colors[1].red, 60);
    EXPECT_EQ(b->palette->sets[0].colors[1].green, 50);
    EXPECT_EQ(b->palette->sets[0].colors[1].blue, 40);
    // The first colour beyond the table stays 0, so nothing from the pixel bytes has slipped into
    // the palette.
    EXPECT_EQ(b->palette->sets[0].colors[2].red, 0);
    // The value 1 stands at byte 62, so this also proves that exactly two entries were consumed
    // before the pixels.
    EXPECT_EQ(b->pixels[0], 1);
    // Without the option the table is skipped by the same count.
    BitmapPtr plain = LoadFrom(file, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->palette, nullptr);
    EXPECT_EQ(plain->pixels[0], 1);
}

TEST(Bitmap, BmpReservedWordsCarryThePaletteIndex) {
    struct Case {
        i32 index;          // written
        u16 reserved1, reserved2;
    };
    // Index 0 still gets the mark, which separates it from -1, where both words stay 0. Index 300
    // shows that the whole 16-bit word is used.
    const Case written[] = {{5, 0xF5F7, 5}, {0, 0xF5F7, 0}, {-1, 0, 0}, {300, 0xF5F7, 300}};
    for (const Case& c : written) {
        SCOPED_TRACE(c.index);
        BitmapPtr b(PatternBitmap(2, 2, 8));
        b->paletteIndex = c.index;
        const Bytes file = WrittenBytes(b.get(), GFXBitmap::kWriteBMP);
        EXPECT_EQ(GetU16(file, 6), c.reserved1);
        EXPECT_EQ(GetU16(file, 8), c.reserved2);
        // Read without the palette option: the index is carried independently of the palette.
        BitmapPtr r = LoadFrom(file, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->paletteIndex, c.index);
    }
    // Read side: only the mark with a second word other than 0xFFFF counts.
    struct Marked {
        u16 reserved1, reserved2;
        i32 index;
    };
    // The mark alone is not enough, since 0xFFFF behind it means no index; nor does a second word
    // count behind any other mark.
    const Marked marked[] = {{0xF5F7, 7, 7}, {0xF5F7, 0xFFFF, -1}, {0x1234, 7, -1}, {0, 0, -1}};
    for (const Marked& m : marked) {
        Bytes file = BmpFile(2, 2, 8, 0, 0, 256, 8);
        // The words are stored low byte first, so 0xF5F7 becomes F7 F5.
        file[6] = static_cast<u8>(m.reserved1);
        file[7] = static_cast<u8>(m.reserved1 >> 8);
        file[8] = static_cast<u8>(m.reserved2);
        file[9] = static_cast<u8>(m.reserved2 >> 8);
        BitmapPtr r = LoadFrom(file, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->paletteIndex, m.index) << std::hex << m.reserved1 << " " << m.reserved2;
    }
}

TEST(Bitmap, SaveBmpWritesAFileAndKeepsTheRows) {
    gfxtest::TempDir dir;
    BitmapPtr b(PatternBitmap(7, 5, 24));
    const Bytes before = gfxtest::Rows(b.get());
    const std::string path = dir.File("sshot0001.bmp");
    ASSERT_TRUE(b->SaveBMP(path.c_str(), 0));
    EXPECT_EQ(gfxtest::Rows(b.get()), before);
    const Bytes file = gfxtest::ReadHostFile(path);
    // The options passed to SaveBMP were 0, so it selects the BMP form itself and adds nothing to
    // what Write produces.
    EXPECT_EQ(file, WrittenBytes(b.get(), GFXBitmap::kWriteBMP));
    FileRStream in(path.c_str());
    BitmapPtr r(GFXBitmap::Load(&in, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(gfxtest::Rows(r.get()), before);

    // A file that cannot be created is reported by the return value.
    EXPECT_FALSE(b->SaveBMP(dir.File("no/such/dir/x.bmp").c_str(), 0));
}

// ---- an independent reader ----------------------------------------------------------

// A BMP reader that shares nothing with ours: it finds the pixels by the
// file's pixel offset, computes the row size by the format's own rule and
// prints every pixel as rrggbb, top row first.
const char* const kIndependentReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:2] == b'BM', 'signature'
size, r1, r2, offset = struct.unpack_from('<IHHI', data, 2)
assert size == len(data), 'file size'
hs, w, h, planes, bpp, comp, isz, xr, yr, used, imp = struct.unpack_from('<IiiHHIIiiII', data, 14)
assert hs == 40 and planes == 1 and comp == 0, 'info header'
table = []
if bpp <= 8:
    n = used or (1 << bpp)
    for i in range(n):
        b, g, r, _ = data[14 + hs + 4 * i: 18 + hs + 4 * i]
        table.append((r, g, b))
    assert offset >= 14 + hs + 4 * n, 'table overlaps the pixels'
rowsize = ((w * bpp + 31) // 32) * 4
rows = abs(h)
assert offset + rowsize * rows <= len(data), 'pixels cut short'
out = ['%d %d' % (w, rows)]
for y in range(rows):
    fy = rows - 1 - y if h > 0 else y
    row = data[offset + fy * rowsize: offset + (fy + 1) * rowsize]
    px = []
    for x in range(w):
        if bpp == 8:
            r, g, b = table[row[x]]
        else:
            b, g, r = row[3 * x: 3 * x + 3]
        px.append('%02x%02x%02x' % (r, g, b))
    out.append(' '.join(px))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";

// Any nonzero result, including that of a shell that cannot find python3, counts as absent and
// leads to a skipped test, not a failed one.
bool HavePython() { return std::system("python3 -c pass > /dev/null 2>&1") == 0; }

std::string Hex(u8 r, u8 g, u8 b) {
    // Six digits and the terminator need 7 bytes. The padding to two digits matches the script's
    // own format, so the strings can be compared directly: (5, 250, 95) gives 05fa5f.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
    return text;
}

TEST(Bitmap, WrittenBmpOpensInAnIndependentReader) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not available to run the independent BMP reader";
    gfxtest::TempDir dir;
    {
        // The inner block closes the file, and so flushes it, before another process has to read
        // it.
        std::ofstream script(dir.File("readbmp.py"));
        script << kIndependentReader;
    }
    struct Case {
        const char* name;
        i32 width, height, depth;
        i32 secondSet;   // -1: no palette; else a palette with a second set of that id
        i32 paletteIndex;
    };
    // The expected colours come from the second set, the first set, the grey ramp or the pixels
    // themselves. The last case gives a 24-bit image a palette that must not influence the file.
    const Case cases[] = {
        {"8 bits, palette set by index", 5, 3, 8, 3, 3},
        {"8 bits, first set", 3, 2, 8, 3, -1},
        {"8 bits, grey ramp", 6, 4, 8, -1, -1},
        {"24 bits", 5, 3, 24, -1, -1},
        {"24 bits with a palette", 3, 3, 24, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr b(PatternBitmap(c.width, c.height, c.depth));
        b->paletteIndex = c.paletteIndex;
        if (c.secondSet != -1) b->palette = TestPalette(c.secondSet);
        // Both names are reused by every case, each run overwriting the files of the one before.
        const std::string bmp = dir.File("image.bmp");
        const std::string txt = dir.File("image.txt");
        ASSERT_TRUE(b->SaveBMP(bmp.c_str(), 0));
        const std::string command = "python3 " + dir.File("readbmp.py") + " " + bmp + " " + txt;
        // A failed assertion in the script gives a nonzero status. Stopping here matters, because
        // the text file could still be the previous case's output.
        ASSERT_EQ(std::system(command.c_str()), 0) << "the independent reader refused the file";

        std::ifstream in(txt);
        i32 w = 0, h = 0;
        in >> w >> h;
        // The script's first line holds the width and the absolute height; the loops below rely on
        // both being right.
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                std::string got;
                in >> got;
                std::string want;
                if (c.depth == 24) {
                    // 24-bit pixels lie in memory as blue, green, red, so the order is reversed
                    // for the rrggbb text.
                    const u8* p = b->pixels + y * b->stride + 3 * x;
                    want = Hex(p[2], p[1], p[0]);
                } else {
                    const u8 index = b->pixels[y * b->stride + x];
                    if (b->palette == nullptr) {
                        want = Hex(index, index, index);
                    } else {
                        // Repeats the writer's choice by hand: index 3 selects the set with that
                        // id, at position 1, and any other index the first set.
                        const GFXPaletteEntry& e = b->palette->sets[c.paletteIndex == 3 ? 1 : 0].colors[index];
                        want = Hex(e.red, e.green, e.blue);
                    }
                }
                EXPECT_EQ(got, want) << "pixel " << x << "," << y;
            }
        }
    }
}

// ---- "PBMA" ------------------------------------------------------------------------

void FillArray(GFXBitmapArray& a, i32 count, u32 userSize, bool withRemap) {
    a.count = count;
    // Members start as null. Tests do not free these blocks but leave them to the array.
    a.bitmaps = static_cast<GFXBitmap**>(std::calloc(static_cast<std::size_t>(count), sizeof(GFXBitmap*)));
    for (i32 i = 0; i < count; ++i) {
        // Width and palette index both depend on i, so a member can still be recognised after it
        // has been moved or reloaded.
        a.bitmaps[i] = PatternBitmap(2 + i, 3, 8);
        a.bitmaps[i]->paletteIndex = 10 + i;
    }
    if (userSize > 0) {
        a.userSize = userSize;
        a.userBlock = static_cast<u8*>(std::malloc(userSize * static_cast<u32>(count)));
        // Values run on across the members: with 4 bytes for each of 3 members they go from 0xA0
        // to 0xAB, so a block that is shifted or cut shows.
        for (u32 i = 0; i < userSize * static_cast<u32>(count); ++i) a.userBlock[i] = static_cast<u8>(0xA0 + i);
    }
    if (withRemap) {
        a.remap = static_cast<u32*>(std::malloc(sizeof(u32) * static_cast<std::size_t>(count)));
        // Strictly ascending, as the reader demands, with gaps for remapping to open up. There are
        // five slots, so count must not exceed 5 when withRemap is set.
        const u32 slots[] = {0, 2, 5, 6, 9};
        for (i32 i = 0; i < count; ++i) a.remap[i] = slots[i];
    }
}

TEST(BitmapArray, RoundTripWithUserBlockAndRemapTable) {
    GFXBitmapArray a;
    FillArray(a, 3, 4, true);
    gfxfont::VectorStream out;
    ASSERT_TRUE(a.Write(&out, 0));
    const Bytes& bytes = out.bytes;

    // "PBMA", length, "head", 8, chunk word, count; "user"; "rmap"; members.
    u32 members = 0;
    for (i32 i = 0; i < 3; ++i) members += a.bitmaps[i]->StoredSize();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PBMA");
    // The first term is the head chunk of 16 bytes, the "user" heading of 8 and its 12 bytes; the
    // second is the "rmap" heading and its three words. The outer heading of 8 bytes is not
    // counted.
    EXPECT_EQ(GetU32(bytes, 4), (24 + 4 * 3) + (8 + 4 * 3) + members);
    EXPECT_EQ(GetU32(bytes, 4), a.StoredSize());
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "head");
    // Chunks after the head: the user block, the remap table and three members.
    EXPECT_EQ(GetU32(bytes, 16), 5u);
    EXPECT_EQ(GetU32(bytes, 20), 3u);
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "user");
    EXPECT_EQ(GetU32(bytes, 28), 12u);
    // The user bytes end at 32 + 12 = 44. The remap table takes 8 + 12 bytes from there, so the
    // first member starts at 64.
    EXPECT_EQ(std::string(bytes.begin() + 44, bytes.begin() + 48), "rmap");
    EXPECT_EQ(std::string(bytes.begin() + 64, bytes.begin() + 68), "PBMP");

    // The same stream was just written and stands at its end.
    out.Rewind();
    GFXBitmapArray r;
    ASSERT_TRUE(r.Read(&out, 0));
    ASSERT_EQ(r.count, 3);
    // Not stored in the file but derived: 12 user bytes divided by 3 members.
    EXPECT_EQ(r.userSize, 4u);
    ASSERT_NE(r.userBlock, nullptr);
    EXPECT_EQ(std::memcmp(r.userBlock, a.userBlock, 12), 0);
    ASSERT_NE(r.remap, nullptr);
    // Without kApplyRemap the table is only loaded, and the bitmaps stay in their packed order.
    EXPECT_EQ(r.remap[2], 5u);
    for (i32 i = 0; i < 3; ++i) {
        ASSERT_NE(r.bitmaps[i], nullptr);
        EXPECT_EQ(r.bitmaps[i]->width, 2 + i);
        EXPECT_EQ(r.bitmaps[i]->paletteIndex, 10 + i);
        EXPECT_EQ(gfxtest::Rows(r.bitmaps[i]), gfxtest::Rows(a.bitmaps[i]));
    }

    // Without user block and remap table: just the members.
    GFXBitmapArray plain;
    FillArray(plain, 2, 0, false);
    gfxfont::VectorStream out2;
    ASSERT_TRUE(plain.Write(&out2, 0));
    EXPECT_EQ(GetU32(out2.bytes, 4), 16 + plain.bitmaps[0]->StoredSize() + plain.bitmaps[1]->StoredSize());
    EXPECT_EQ(GetU32(out2.bytes, 16), 2u);
    out2.Rewind();
    GFXBitmapArray r2;
    ASSERT_TRUE(r2.Read(&out2, 0));
    EXPECT_EQ(r2.count, 2);
    EXPECT_EQ(r2.userBlock, nullptr);
    EXPECT_EQ(r2.remap, nullptr);
}

TEST(BitmapArray, RemapSpreadsTheBitmapsOverTheirSlots) {
    // Applied after reading with the option, and applied directly.
    for (bool onRead : {true, false}) {
        SCOPED_TRACE(onRead ? "on read" : "direct");
        GFXBitmapArray a;
        FillArray(a, 3, 2, true);  // slots 0, 2, 5
        const u32 widths[] = {2, 3, 4};
        GFXBitmapArray r;
        if (onRead) {
            gfxfont::VectorStream out;
            ASSERT_TRUE(a.Write(&out, 0));
            out.Rewind();
            ASSERT_TRUE(r.Read(&out, GFXBitmapArray::kApplyRemap));
        } else {
            ASSERT_TRUE(a.ApplyRemap());
        }
        // On the read path only r is spread out and a keeps its three members, so the checks have
        // to follow the array that was remapped.
        GFXBitmapArray& s = onRead ? r : a;
        // The new count is the highest slot plus one: 5 + 1 = 6.
        ASSERT_EQ(s.count, 6);
        // The table is dropped once applied; its slots refer to the packed order, which no longer
        // exists.
        EXPECT_EQ(s.remap, nullptr);
        const i32 slots[] = {0, 2, 5};
        for (i32 i = 0; i < 3; ++i) {
            ASSERT_NE(s.bitmaps[slots[i]], nullptr);
            EXPECT_EQ(s.bitmaps[slots[i]]->width, static_cast<i32>(widths[i]));
            // User bytes move along with their bitmap: member 2 goes to slot 5, so its 0xA4 and
            // 0xA5 end up at bytes 10 and 11.
            EXPECT_EQ(s.userBlock[slots[i] * 2], 0xA0 + 2 * i);
            EXPECT_EQ(s.userBlock[slots[i] * 2 + 1], 0xA0 + 2 * i + 1);
        }
        for (i32 empty : {1, 3, 4}) EXPECT_EQ(s.bitmaps[empty], nullptr);
    }
    GFXBitmapArray none;
    // An array without a remap table reports failure and does not pass this off as nothing to do.
    EXPECT_FALSE(none.ApplyRemap());
}

TEST(BitmapArray, MalformedTreeTable) {
    GFXBitmapArray one;
    FillArray(one, 1, 0, false);
    gfxfont::VectorStream memberOut;
    ASSERT_TRUE(one.bitmaps[0]->Write(&memberOut, 0));
    const Bytes member = memberOut.bytes;
    // The image needs 8 bytes and gets 3, but the chunk lengths are consistent, so a reader can
    // still find the member that follows.
    const Bytes badMember = Chunks().Words("PBMP", {}).Add("head", Head(1, 2, 2, 8)).Add("data", Bytes(3, 0)).bytes;
    // Returns the builder and not its bytes, so that each case can append its own chunks after the
    // head.
    auto head = [](u32 chunks, u32 count) { return Chunks().Words("PBMA", {}).Words("head", {chunks, count}); };

    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
        i32 count;
        i32 loaded;  // non-null members
    };
    // The first number given to head counts all chunks that follow, members included. A bad member
    // costs only its own slot, whereas a chunk out of order, a repeated head or a remap table that
    // is short or not strictly ascending refuses the whole array.
    const Case cases[] = {
        {"valid", head(1, 1).Raw(member).bytes, true, 1, 1},
        {"extra members are read and dropped", head(3, 1).Raw(member).Raw(member).Raw(member).bytes, true, 1, 1},
        {"a failed member leaves a null slot", head(2, 2).Raw(badMember).Raw(member).bytes, true, 2, 1},
        {"unknown chunks are skipped", head(2, 1).Words("XXXX", {1}).Raw(member).bytes, true, 1, 1},
        {"user block", head(2, 1).Add("user", Bytes(6, 1)).Raw(member).bytes, true, 1, 1},
        {"user before the head", Chunks().Words("PBMA", {}).Add("user", Bytes(4, 1)).Words("head", {1, 1})
                                     .Raw(member).bytes, false, 0, 0},
        {"user with a count of 0", head(1, 0).Add("user", Bytes(4, 1)).bytes, false, 0, 0},
        {"rmap before the head", Chunks().Words("PBMA", {}).Words("rmap", {0}).Words("head", {1, 1}).Raw(member)
                                     .bytes, false, 0, 0},
        {"short rmap", head(3, 2).Words("rmap", {0}).Raw(member).Raw(member).bytes, false, 0, 0},
        {"rmap not ascending", head(3, 2).Words("rmap", {4, 4}).Raw(member).Raw(member).bytes, false, 0, 0},
        {"rmap descending", head(3, 2).Words("rmap", {4, 1}).Raw(member).Raw(member).bytes, false, 0, 0},
        {"member before the head", Chunks().Words("PBMA", {}).Raw(member).Words("head", {0, 1}).bytes, false, 0, 0},
        {"negative count", head(0, 0xFFFFFFFFu).bytes, false, 0, 0},
        {"a second head", head(1, 1).Words("head", {0, 1}).bytes, false, 0, 0},
        {"stream ends before the announced chunks", head(2, 2).Raw(member).bytes, false, 0, 0},
        {"empty stream", Bytes{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStream in(c.bytes);
        GFXBitmapArray a;
        // Fatal on a mismatch, because the checks below walk the array.
        ASSERT_EQ(a.Read(&in, 0), c.loads);
        EXPECT_EQ(a.count, c.count);
        i32 loaded = 0;
        for (i32 i = 0; i < a.count; ++i) loaded += a.bitmaps[i] != nullptr;
        EXPECT_EQ(loaded, c.loaded);
        // The refused array must be empty again even if members had been read, as in the case that
        // ends before the announced chunks.
        if (!c.loads) {
            EXPECT_EQ(a.bitmaps, nullptr);
            EXPECT_EQ(a.userBlock, nullptr);
            EXPECT_EQ(a.remap, nullptr);
        }
        // A fresh stream, since the first has been consumed. The loading function must agree with
        // Read and return null for a refused array.
        VectorStream again(c.bytes);
        std::unique_ptr<GFXBitmapArray> loadedArray(LoadBitmapArray(&again));
        EXPECT_EQ(loadedArray != nullptr, c.loads);
    }
}

TEST(BitmapArray, WritingRefusesANullMember) {
    GFXBitmapArray a;
    FillArray(a, 2, 0, false);
    GFXBitmap::Destroy(a.bitmaps[1]);
    // The slot must not keep a pointer to the destroyed bitmap, because the array still owns it
    // when it goes out of scope.
    a.bitmaps[1] = nullptr;
    gfxfont::VectorStream out;
    // Null slots do arise from reading a bad member or from remapping, but the written form has no
    // way to express them.
    EXPECT_FALSE(a.Write(&out, 0));
}

}  // namespace

// ---- hostile counts and lengths ---------------------------------------------------------

// Counts and lengths from a file are only claims: each of these tiny files
// declares far more than it holds, and must be refused at once, without the
// declared storage being allocated or walked.
TEST(HostileInput, DeclaredSizesAreRefusedCheaply) {
    auto array = [](u32 chunks, u32 count) { return Chunks().Words("PBMA", {}).Words("head", {chunks, count}); };
    struct Case {
        const char* name;
        Bytes bytes;
        // Selects the reader: the array's Read if true, the single bitmap's Load otherwise.
        bool bitmapArray;
    };
    // Trusting such numbers is costly: 0x0C000000 pointers of 8 bytes take 1.5 GB. The cases with
    // empty data are subtler, as a row size of 0 makes 0 bytes look sufficient for any number of
    // rows. At 3 pixels of 2 bits a row has 6 bits, less than one byte.
    const Case cases[] = {
        {"array count 0x7FFFFFFF (24 bytes)", array(1, 0x7FFFFFFFu).bytes, true},
        {"array count 0x0C000000", array(0xFFFFFF, 0x0C000000u).bytes, true},
        {"array count above the chunks announced", array(2, 3).bytes, true},
        {"user length near 4 GB", array(2, 1).Add("user", 0xFFFFFFF0u, Bytes(8, 1)).bytes, true},
        {"rmap length near 4 GB", array(2, 1).Add("rmap", 0xFFFFFFF0u, Bytes(8, 1)).bytes, true},
        {"data length near 2 GB", Chunks().Words("PBMP", {}).Add("head", Head(1, 2, 2, 8))
                                      .Add("data", 0x7FFFFF00u, Bytes(8, 1)).bytes, false},
        {"empty data, 0 x 0x7FFFFFFF rows", Chunks().Words("PBMP", {}).Add("head", Head(3, 0, 0x7FFFFFFFu, 8))
                                                .Add("data", {}).Words("DETL", {1}).Words("PiDX", {0}).bytes, false},
        {"empty data, depth 0", Chunks().Words("PBMP", {}).Add("head", Head(1, 100000, 100000, 0))
                                    .Add("data", {}).bytes, false},
        {"empty data, rows too narrow for a byte", Chunks().Words("PBMP", {}).Add("head", Head(1, 3, 50000, 2))
                                                       .Add("data", {}).bytes, false},
        {"BMP of 3 x 134 million rows, no pixels", BmpFile(3, -0x0800FFFE, 24, 0, 0, 0, 0), false},
        {"no rows, 256 MB spare rows", Chunks().Words("PBMP", {}).Add("head", Head(1, 0x10000000u, 0, 8))
                                           .Add("data", {}).bytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so that one case's memory is not charged to the next.
        kvtest::CostMeter cost;
        gfxtest::CountingStream in(c.bytes);
        if (c.bitmapArray) {
            GFXBitmapArray a;
            EXPECT_FALSE(a.Read(&in, 0));
            EXPECT_EQ(a.bitmaps, nullptr);
        } else {
            BitmapPtr b(GFXBitmap::Load(&in, GFXBitmap::kWithPalette));
            EXPECT_EQ(b, nullptr);
        }
        // Time is bounded by counting stream calls and not by a clock, which keeps the result
        // independent of the machine's speed.
        EXPECT_LT(in.calls, 100u) << "the count was walked";
        // The limit lies far below the declared sizes; the two spare rows of the last case alone
        // would take 256 MB each.
        EXPECT_LT(cost.PeakGrowthMb(), 64);
    }
}

// A "RIFF" palette chunk before a BMP header: the BMP brings its own palette
// and the chunk's must not be lost (LeakSanitizer), whether the BMP then
// loads or is cut short.
TEST(HostileInput, PaletteChunkBeforeABmpIsNotLeaked) {
    std::unique_ptr<GFXPalette> source(new GFXPalette());
    VectorStream riff;
    ASSERT_TRUE(source->WriteRiff(&riff));
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "pixels cut short" : "complete BMP");
        Bytes bmp = BmpFile(2, 2, 8, 0, 1, 1, 8);
        // Leaves 5 of the 8 pixel bytes, so the load fails only after the chunk's palette has been
        // met and the BMP headers have been found valid.
        if (cut) bmp.resize(bmp.size() - 3);
        const Bytes bytes = Chunks().Raw(riff.bytes).Raw(bmp).bytes;  // WriteRiff writes the whole chunk
        VectorStream in(bytes);
        BitmapPtr b(GFXBitmap::Load(&in, GFXBitmap::kWithPalette));
        // Fatal on a mismatch; in the cut case b is null and only the leak check remains of
        // interest.
        ASSERT_EQ(b != nullptr, !cut);
        if (b) {
            ASSERT_NE(b->palette, nullptr);
            EXPECT_EQ(b->palette->entryCount, 1) << "the BMP's one-colour table, not the chunk's palette";
        }
    }
}
