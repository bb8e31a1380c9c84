// Bitmap tables: packed blocks, the table writer's layout and round trips,
// load flags, on-demand loads (kept file, offsets from the file, volume
// members), version-1000 files, unpadded rows, write progress and cancel
// (through a hook, and for real to the library window and its dialog),
// BMP files (8, 16, 24 bits, OS/2, top-down, colours used) and a table of
// malformed files.
#include "applib/bitmaptable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/gsbfile.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "applib/app.h"
#include "applib/lzcoder.h"
#include "applib/packedblock.h"
#include "applib/palette.h"
#include "gsb/gsb_writer.h"
#include "gsv/gsv_writer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

// Reads through the C++ library instead of GSFile, so the bytes checked do not depend on the code
// under test. A file that cannot be opened gives an empty vector.
std::vector<u8> FileBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// at() throws when a file is shorter than expected, so a truncated file fails the test instead of
// reading past the vector.
u32 U16At(const std::vector<u8>& b, std::size_t at) { return b.at(at) | (u32{b.at(at + 1)} << 8); }
u32 U32At(const std::vector<u8>& b, std::size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

// A deterministic image of width x height pixels of bytes bytes each.
gsb::Image MakeImage(i32 width, i32 height, i32 bytes, u32 seed) {
    // The rows are stored tight, without padding. The seed shifts the whole sequence, so images of
    // the same size but with different small seeds differ in each byte and a mixed-up bitmap index
    // shows.
    gsb::Image image{width, height, {}};
    for (i32 i = 0; i < width * height * bytes; ++i) image.pixels.push_back(static_cast<u8>(seed * 37 + i * 13 + 1));
    return image;
}

// The bitmap holds the image at the depth, its rows padded with zeros.
void ExpectImage(const GSBitmap* b, const gsb::Image& image, i32 bytes) {
    // An ASSERT in here leaves this helper alone; the calling test goes on after it with the
    // failure recorded.
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->pixels, nullptr);
    EXPECT_EQ(b->width, image.width);
    EXPECT_EQ(b->height, image.height);
    EXPECT_EQ(b->bytesPerPixel, bytes);
    // Rounds the row up to a multiple of 4 bytes: five 8-bit pixels take 8 bytes, and three 16-bit
    // pixels take 6, also rounded to 8.
    const i32 stride = (bytes * image.width + 3) & ~3;
    ASSERT_EQ(b->stride, stride);
    const i32 row = bytes * image.width;
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < stride; ++x) {
            // The padding is compared too, so stray bytes behind the width count as errors.
            const u8 want = x < row ? image.pixels[static_cast<std::size_t>(y * row + x)] : 0;
            ASSERT_EQ(b->pixels[y * stride + x], want) << "row " << y << " byte " << x;
        }
}

std::vector<gsb::Rgb> Colours() {
    std::vector<gsb::Rgb> colours;
    // Red rises, green falls and blue wraps at 256, so swapped channels show. Entry 7 is (7, 248,
    // 21) and entry 200 is (200, 55, 88).
    for (u32 i = 0; i < 256; ++i)
        colours.push_back({static_cast<u8>(i), static_cast<u8>(255 - i), static_cast<u8>(i * 3)});
    return colours;
}

class BitmapTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
    void TearDown() override {
        // Brings each table down to its last reference and then drops that one. A test that
        // removes a recorded table itself must take it out of the list first, or it would be
        // removed twice.
        for (GSBitmapTable* t : loaded) {
            while (t->refs > 1) t->Remove();
            t->Remove();
        }
        // The volumes are closed after the tables, since a table may still hold an open file that
        // lies in one of them.
        for (u32 id : volumes) CloseVolume(id);
    }

    GSBitmapTable* Load(const std::string& name, u32 flags) {
        GSBitmapTable* t = LoadBitmapTable(name.c_str(), flags);
        // Loading a name again can return the table already there with a higher count. Recording
        // it at a count of 1 alone keeps it in the list once, as TearDown needs.
        if (t != nullptr && t->refs == 1) loaded.push_back(t);
        return t;
    }

    // An 8-bit table with a palette, a remap table and reference points,
    // written as name; the images are returned.
    std::vector<gsb::Image> WriteTable8(const std::string& name, u32 method, i32 n = 3) {
        std::vector<gsb::Image> images;
        // Sizes grow with the index: 3 x 2, 5 x 3, 7 x 4, 9 x 5 and so on. The widths are odd, so
        // each row needs padding and each bitmap has a size of its own.
        for (i32 i = 0; i < n; ++i) images.push_back(MakeImage(3 + 2 * i, 2 + i, 1, static_cast<u32>(i)));
        GSBitmapTable* t = gsb::MakeTable(1, images, Colours());
        t->remap = static_cast<u8*>(MemAlloc(256));
        // The mapping is its own mirror, v to 255 - v, so it changes every value and a pixel that
        // went through it is easy to tell from one that did not.
        for (u32 v = 0; v < 256; ++v) t->remap[v] = static_cast<u8>(255 - v);
        t->refPoints = static_cast<u8*>(MemAlloc(GSB_REL_SIZE * static_cast<u32>(n)));
        // Byte i holds i + 100, so the last byte tells whether the block arrived whole: 123 for
        // three bitmaps, 131 for four.
        for (u32 i = 0; i < GSB_REL_SIZE * static_cast<u32>(n); ++i) t->refPoints[i] = static_cast<u8>(i + 100);
        EXPECT_EQ(t->Write(name.c_str(), method), n);
        t->Remove();
        return images;
    }

    TempDir dir{true};
    std::vector<GSBitmapTable*> loaded;
    std::vector<u32> volumes;
};

// ---- packed blocks --------------------------------------------------------------------------

TEST_F(BitmapTables, PackedBlocksRoundTripAndEdgeCases) {
    std::vector<u8> data;
    // Runs of seven equal bytes, with the pattern repeating after 35, give the packing method
    // something to shorten. The check on the stored length below relies on that.
    for (u32 i = 0; i < 500; ++i) data.push_back(static_cast<u8>((i / 7) % 5));
    for (u32 method : {0u, 3u}) {
        SCOPED_TRACE(method);
        {
            // The inner scope closes the file before its bytes are read back from the disk.
            GSFile f("block.bin", "wb");
            u32 stored = 0;
            ASSERT_TRUE(WritePackedBlock(f, data.data(), static_cast<u32>(data.size()), method, &stored));
            // Method 0 must store the 500 bytes unchanged in number, method 3 fewer than that.
            EXPECT_EQ(method == 0 ? stored == data.size() : stored < data.size(), true);
            ASSERT_TRUE(WritePackedBlock(f, nullptr, 0, method, &stored));
            EXPECT_EQ(stored, 0u);
        }
        const std::vector<u8> bytes = FileBytes(dir.Host("block.bin"));
        EXPECT_EQ(bytes.at(0), 0x80 | method);
        // The length field counts the 4 bytes of the unpacked length behind it as well. With
        // method 0 it holds 504 for 500 stored bytes, and the data starts at offset 9.
        const u32 stored = U32At(bytes, 1) - 4;
        EXPECT_EQ(U32At(bytes, 5), data.size());
        // The empty block: the method byte, 4 and 0.
        const std::vector<u8> empty(bytes.begin() + 9 + stored, bytes.end());
        EXPECT_EQ(empty, (std::vector<u8>{static_cast<u8>(0x80 | method), 4, 0, 0, 0, 0, 0, 0, 0}));

        GSFile f("block.bin", "rb");
        // Ten bytes of 0xEE beyond the data act as a guard: the capacity given is 510, but just
        // 500 bytes may be written.
        std::vector<u8> out(data.size() + 10, 0xEE);
        void* buffer = out.data();
        ASSERT_EQ(ReadPackedBlock(f, &buffer, static_cast<u32>(out.size())), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        EXPECT_EQ(out[data.size()], 0xEE);  // nothing past the unpacked length
        // The empty block gives 0 as its length, which on its own looks like a refused block. The
        // file position on the next line shows that it was really consumed.
        EXPECT_EQ(ReadPackedBlock(f, &buffer, 16), 0u);
        EXPECT_EQ(f.Tell(), static_cast<i32>(bytes.size()));

        // An allocated output, and a capacity below the unpacked length.
        f.Seek(0, 0);
        void* made = nullptr;
        // A null pointer with a capacity of 0 asks the reader to allocate the output. The memory
        // then belongs to the caller, who frees it with MemFree.
        ASSERT_EQ(ReadPackedBlock(f, &made, 0), data.size());
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), static_cast<u8*>(made)));
        MemFree(made);
        f.Seek(0, 0);
        std::vector<u8> part(40, 0xEE);
        buffer = part.data();
        // A capacity below the unpacked length is no error here: the first 40 of the 500 bytes
        // arrive and 40 is returned.
        ASSERT_EQ(ReadPackedBlock(f, &buffer, 40), 40u);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
    }

    // A method byte of 5 yields nothing and leaves the file on that byte;
    // an old block (no bit 7) takes the expected size as its unpacked length.
    std::vector<u8> file = {0x05, 4, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<u8> old = gsb::PackBlock(data, 3, true);
    file.insert(file.end(), old.begin(), old.end());
    gsb::WriteFile(dir.Host("old.bin"), file);
    GSFile f("old.bin", "rb");
    std::vector<u8> out(data.size());
    void* buffer = out.data();
    EXPECT_EQ(ReadPackedBlock(f, &buffer, static_cast<u32>(out.size())), 0u);
    EXPECT_EQ(f.Tell(), 0);
    // Steps over the nine bytes of the block with the unknown method to reach the old one behind
    // it, since the failed read did not move the file.
    f.Seek(9, 0);
    ASSERT_EQ(ReadPackedBlock(f, &buffer, static_cast<u32>(out.size())), data.size());
    EXPECT_EQ(out, data);
}

TEST_F(BitmapTables, DamagedPackedBlocksAreRefused) {
    // A block of 64 equal bytes, read at the end to show that the refusals in the loop come from
    // the damage and not from the way the reader is called.
    const std::vector<u8> good = gsb::PackBlock(std::vector<u8>(64, 9), 3);
    struct Case {
        const char* name;
        std::vector<u8> block;
        bool allocate;  // no caller buffer
    };
    // In both LZ blocks the length fields agree with the bytes present: 9 is 4 + 5 and 8 is 4 + 4.
    // They can therefore be refused for their packed contents alone.
    std::vector<u8> lzDistance = {0x83, 9, 0, 0, 0, 8, 0, 0, 0, 0x00, 0x01, 0x80, 0x00, 0x40};
    std::vector<u8> lzTokens = {0x83, 8, 0, 0, 0, 8, 0, 0, 0, 0x00, 0xC8, 0x00, 'a'};
    std::vector<Case> cases = {
        {"stored length field below 4", {0x80, 3, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3}, false},
        {"stored length past the end", {0x80, 0xF0, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 1, 2, 3}, false},
        {"old block past the end", {0x00, 0x00, 0x00, 0x00, 0x10, 1, 2}, false},
        {"huge unpacked length allocated", {0x80, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, true},
        {"huge LZ unpacked length allocated", {0x83, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 1, 0, 'a'}, true},
        {"LZ distance before the output", lzDistance, false},
        {"LZ tokens past the stored bytes", lzTokens, false},
        {"lengths cut short", {0x83, 8, 0}, false},
        // Read to its unpacked length, a block must make it from all its
        // stored bytes.
        {"LZ token left over", {0x83, 10, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x03, 0x00, 'a', 'b', 'c'}, false},
        {"LZ byte after the last token", {0x83, 10, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x02, 0x00, 'a', 'b', 'c'}, false},
        {"LZ makes less than its length", {0x83, 9, 0, 0, 0, 4, 0, 0, 0, 0x00, 0x02, 0x00, 'a', 'b'}, false},
        {"LZ match past its length", {0x83, 10, 0, 0, 0, 3, 0, 0, 0, 0x00, 0x02, 0x40, 'a', 0x00, 0x00}, false},
        {"stored bytes short of its length", {0x80, 6, 0, 0, 0, 4, 0, 0, 0, 1, 2}, false},
        {"stored bytes beyond its length", {0x80, 9, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gsb::WriteFile(dir.Host("bad.bin"), c.block);
        GSFile f("bad.bin", "rb");
        // Clears the last error, so the code found after the read was set by this read and not by
        // an earlier case.
        SetLastErr(0);
        std::vector<u8> out(64, 0xEE);
        void* buffer = c.allocate ? nullptr : out.data();
        // The caller's buffer of 64 bytes is larger than the lengths of 8 or less that the cases
        // with a buffer declare, so a lack of room cannot be the cause of a refusal.
        EXPECT_EQ(ReadPackedBlock(f, &buffer, c.allocate ? 0 : 64), 0u);
        EXPECT_EQ(GetLastErr(), GSERR_BAD_FILE);
        // A refused block must leave the pointer as it was: no allocation is handed out, and the
        // caller's buffer is not replaced.
        EXPECT_EQ(buffer, c.allocate ? nullptr : out.data());
    }
    // The good block reads under the same conditions.
    gsb::WriteFile(dir.Host("good.bin"), good);
    GSFile f("good.bin", "rb");
    void* buffer = nullptr;
    EXPECT_EQ(ReadPackedBlock(f, &buffer, 0), 64u);
    MemFree(buffer);
}

// ---- the writer and whole loads --------------------------------------------------------------

TEST_F(BitmapTables, WrittenFileLayout) {
    // Method 0 keeps the pixels unpacked, so the lengths in the file can be worked out from the
    // image sizes.
    const std::vector<gsb::Image> images = WriteTable8("Layout.gsb", 0);
    const std::vector<u8> b = FileBytes(dir.Host("Layout.gsb"));
    // "INF:" first: version, count, bits, offsets at 14 + 4n, sizes.
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "INF:");
    // Version, count and bits take 2 bytes each, then each of the three bitmaps adds a 4-byte
    // offset and 4 bytes of size: 30 in all. The offsets thus lie at 14 to 25, the sizes at 26 to
    // 37, and the next chunk starts at 38.
    EXPECT_EQ(U32At(b, 4), 2 + 2 + 2 + 3 * 4 + 3 * 4);
    EXPECT_EQ(U16At(b, 8), 1001u);
    EXPECT_EQ(U16At(b, 10), 3u);
    EXPECT_EQ(U16At(b, 12), 8u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(U16At(b, 26 + 4 * i), static_cast<u32>(images[i].width));
        EXPECT_EQ(U16At(b, 28 + 4 * i), static_cast<u32>(images[i].height));
        // Each offset points at the bitmap's width, height and block.
        const u32 at = U32At(b, 14 + 4 * i);
        EXPECT_EQ(U16At(b, at), static_cast<u32>(images[i].width));
        EXPECT_EQ(U16At(b, at + 2), static_cast<u32>(images[i].height));
        EXPECT_EQ(b.at(at + 4), 0x80);
        const u32 stride = (static_cast<u32>(images[i].width) + 3) & ~3u;
        // Behind width and height the block has its method byte at 4, the stored length at 5 and
        // the unpacked length at 9. The last covers padded rows: the 3 x 2 image counts 4 * 2 = 8
        // bytes, not 6.
        EXPECT_EQ(U32At(b, at + 9), stride * static_cast<u32>(images[i].height));
    }
    // Then "PAL:", "MAP:", "REL:" and "BMP:".
    std::size_t at = 8 + U32At(b, 4);
    // Walks the chunks by their own sizes, each behind an 8-byte head of tag and length. From 38
    // the steps lead to 1070, 1334 and 1366, where the bitmaps must begin, so one wrong length
    // breaks the tags that follow.
    for (const auto& [tag, size] :
         std::vector<std::pair<std::string, u32>>{{"PAL:", 1024}, {"MAP:", 256}, {"REL:", 24}}) {
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4), tag);
        EXPECT_EQ(U32At(b, at + 4), size);
        at += 8 + size;
    }
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4), "BMP:");
    EXPECT_EQ(U32At(b, at + 4), b.size() - at - 8);
    // Offsets count from the start of the file and not of the chunk; the first one points right
    // behind the head of "BMP:".
    EXPECT_EQ(U32At(b, 14), at + 8);
    // Palette entry 7 is red 7, green 248, blue 21.
    const std::size_t pal = 8 + U32At(b, 4) + 8;
    // Palette entries take 4 bytes each, so entry 7 starts at 28.
    EXPECT_EQ(b.at(pal + 28), 7);
    EXPECT_EQ(b.at(pal + 29), 248);
    EXPECT_EQ(b.at(pal + 30), 21);
}

TEST_F(BitmapTables, WholeLoadRoundTrips) {
    for (u32 method : {0u, 3u}) {
        SCOPED_TRACE(method);
        const std::string name = "Whole" + std::to_string(method) + ".gsb";
        const std::vector<gsb::Image> images = WriteTable8(name, method);
        GSBitmapTable* t = Load(name, GSB_READ_ALL | GSB_READ_REL);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(GetLastErr(), 0);
        ASSERT_EQ(t->count, 3);
        EXPECT_EQ(t->bytesPerPixel, 1);
        EXPECT_EQ(t->version, 1001);
        ASSERT_NE(t->palette, nullptr);
        ASSERT_NE(t->remap, nullptr);
        ASSERT_NE(t->refPoints, nullptr);
        ASSERT_NE(t->offsets, nullptr);
        EXPECT_EQ(t->palette->entries[7].green, 248);
        // The palette keeps a second table with its colours as RGB555 values, built from the same
        // entries.
        EXPECT_EQ(t->palette->Table16()[7], ToRGB555(7, 248, 21));
        EXPECT_EQ(t->remap[3], 252);
        EXPECT_EQ(t->refPoints[23], 123);
        for (i32 i = 0; i < 3; ++i) {
            // All bitmaps were read while loading.
            ASSERT_NE(t->bitmaps[i].pixels, nullptr);
            ExpectImage(t->GetBitmap(i), images[static_cast<std::size_t>(i)], 1);
            // The remap of a bitmap is something else than the remap of its table: it points at
            // the palette's RGB555 table, while the table's own maps one 8-bit value to another.
            EXPECT_EQ(t->bitmaps[i].remap, t->palette->Table16());
        }
    }

    // A 16-bit table: no palette chunk, bitmaps without an RGB555 table.
    const std::vector<gsb::Image> images = {MakeImage(3, 2, 2, 1), MakeImage(2, 3, 2, 2)};
    GSBitmapTable* made = gsb::MakeTable(2, images);
    ASSERT_EQ(made->Write("Deep.gsb", 3), 2);
    made->Remove();
    const std::vector<u8> b = FileBytes(dir.Host("Deep.gsb"));
    EXPECT_EQ(U16At(b, 12), 16u);
    // Without palette, remap table and reference points, "BMP:" follows "INF:" directly.
    EXPECT_EQ(
        std::string(b.begin() + 8 + static_cast<long>(U32At(b, 4)), b.begin() + 12 + static_cast<long>(U32At(b, 4))),
        "BMP:");
    GSBitmapTable* t = Load("Deep.gsb", 0);
    ASSERT_NE(t, nullptr);
    // Bitmap 1 is asked for before bitmap 0, so the result must not depend on the order of the
    // requests.
    ExpectImage(t->GetBitmap(1), images[1], 2);
    ExpectImage(t->GetBitmap(0), images[0], 2);
    EXPECT_EQ(t->palette, nullptr);
    EXPECT_EQ(t->bitmaps[0].remap, nullptr);
}

TEST_F(BitmapTables, LoadFlags) {
    const std::vector<gsb::Image> images = WriteTable8("Flags.gsb", 3);
    struct Case {
        u32 flags;
        bool palette, map, rel, allLoaded;
    };
    const std::vector<Case> cases = {
        {0, true, true, false, true},
        {GSB_READ_ALL, true, true, false, true},
        {GSB_NO_PALETTE | GSB_READ_ALL, false, true, false, true},
        {GSB_NO_MAP | GSB_READ_ALL, true, false, false, true},
        {GSB_READ_REL | GSB_READ_HEADER | GSB_ON_DEMAND, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Calls the loader directly and removes the table at the end of each round. A table still
        // alive under this name would be returned again, with the flags of its first load.
        GSBitmapTable* t = LoadBitmapTable("Flags.gsb", c.flags);
        ASSERT_NE(t, nullptr);
        const bool headerRead = (c.flags & (GSB_READ_ALL | GSB_READ_HEADER)) != 0;
        EXPECT_EQ(t->count, headerRead ? 3 : 0);
        // Without one of the two flags the table knows no count until something is asked of it.
        // Asking for the header fills it in; the null it returns is no failure.
        if (!headerRead) t->GetBitmap(GSB_HEADER);
        EXPECT_EQ(t->count, 3);
        EXPECT_EQ(t->palette != nullptr, c.palette);
        EXPECT_EQ(t->remap != nullptr, c.map);
        EXPECT_EQ(t->refPoints != nullptr, c.rel);
        // Looked at before GetBitmap(2), which would load the bitmap itself. With flags 0 the
        // header request above has already brought in the pixels; with on-demand loading it has
        // not.
        EXPECT_EQ(t->bitmaps[2].pixels != nullptr, c.allLoaded);
        const GSBitmap* b = t->GetBitmap(2);
        ExpectImage(b, images[2], 1);
        EXPECT_EQ(b->remap, c.palette ? t->palette->Table16() : nullptr);
        t->Remove();
    }

    // Flag 4 passes 8-bit bitmaps through the remap table, over the width only.
    for (u32 flags : {GSB_REMAP | GSB_READ_ALL, GSB_REMAP | GSB_ON_DEMAND, GSB_REMAP | GSB_NO_MAP}) {
        SCOPED_TRACE(flags);
        GSBitmapTable* t = LoadBitmapTable("Flags.gsb", flags);
        ASSERT_NE(t, nullptr);
        gsb::Image want = images[1];
        // With GSB_NO_MAP there is no table to apply, so the pixels must come out unchanged
        // although GSB_REMAP is set. Otherwise each becomes 255 - p. The 5-wide image has 3 bytes
        // of padding per row, which ExpectImage wants at 0; a remap running over the stride would
        // turn them into 255.
        if (!(flags & GSB_NO_MAP))
            for (u8& p : want.pixels) p = static_cast<u8>(255 - p);
        ExpectImage(t->GetBitmap(1), want, 1);
        t->Remove();
    }

    // Keeping the file open needs on-demand loading; an empty table is refused
    // with flag 0x80.
    GSBitmapTable* t = LoadBitmapTable("Flags.gsb", GSB_KEEP_OPEN);
    ASSERT_NE(t, nullptr);
    // The flag is dropped from loadFlags rather than making the load fail.
    EXPECT_EQ(t->loadFlags, 0u);
    EXPECT_EQ(t->file, nullptr);
    t->Remove();
    EXPECT_EQ(LoadBitmapTable("Missing.gsb", GSB_READ_HEADER), nullptr);
    EXPECT_EQ(LoadBitmapTable("Missing.gsb", GSB_ON_DEMAND | GSB_KEEP_OPEN), nullptr);
    // A failed load must leave no resource behind under the name; a later load would otherwise
    // find it.
    EXPECT_EQ(FindResource("Missing.gsb"), nullptr);
    EXPECT_EQ(LoadBitmapTable(nullptr, 0), nullptr);
}

// ---- on-demand loads --------------------------------------------------------------------------

TEST_F(BitmapTables, OnDemandWithKeptFileReadsOnlyTheBitmapAsked) {
    const std::vector<gsb::Image> images = WriteTable8("Demand.gsb", 3, 8);
    GSBitmapTable* kept = Load("Demand.gsb", GSB_ON_DEMAND | GSB_KEEP_OPEN);
    GSBitmapTable* reopened = Load("Demand.gsb", GSB_ON_DEMAND);
    ASSERT_NE(kept, nullptr);
    // The same file name is the same resource.
    EXPECT_EQ(reopened, kept);
    // The second load does not open the table anew: it adds a reference, and the table goes on
    // with the kept file of the first, although the second call did not ask for one.
    EXPECT_EQ(kept->refs, 2);
    ASSERT_NE(kept->file, nullptr);
    EXPECT_TRUE(kept->file->IsOpen());
    EXPECT_EQ(kept->count, 0);

    ExpectImage(kept->GetBitmap(5), images[5], 1);
    EXPECT_EQ(GetLastErr(), 0);
    EXPECT_EQ(kept->count, 8);
    // Just the bitmap asked for may have pixels. One extra loaded here would mean that the reader
    // went through the bitmaps in front of it.
    for (i32 i = 0; i < 8; ++i) EXPECT_EQ(kept->bitmaps[i].pixels != nullptr, i == 5) << i;
    // The header gave every bitmap its size before its data was read.
    EXPECT_EQ(kept->bitmaps[6].width, images[6].width);
    EXPECT_EQ(kept->bitmaps[6].height, images[6].height);

    // The kept file still serves after the name is gone from the disk.
    std::filesystem::remove(dir.Host("Demand.gsb"));
    // Bitmap 2 has not been read so far, so its pixels must come through the open file. Bitmap 5
    // is already in memory.
    ExpectImage(kept->GetBitmap(2), images[2], 1);
    ExpectImage(kept->GetBitmap(5), images[5], 1);

    // Freed pixels come back from the file on the next request.
    kept->FreeBitmap(2);
    EXPECT_EQ(kept->bitmaps[2].pixels, nullptr);
    ExpectImage(kept->GetBitmap(2), images[2], 1);
    kept->FreeBitmap(GSB_ALL);
    for (i32 i = 0; i < 8; ++i) EXPECT_EQ(kept->bitmaps[i].pixels, nullptr);
    kept->GetBitmap(GSB_ALL);
    // Looks at the records directly, because GetBitmap would load a missing bitmap and so hide
    // that GSB_ALL had skipped it.
    for (i32 i = 0; i < 8; ++i) ExpectImage(&kept->bitmaps[i], images[static_cast<std::size_t>(i)], 1);
}

TEST_F(BitmapTables, OnDemandWithoutFileOrOffsets) {
    const std::vector<gsb::Image> images = WriteTable8("NoOffsets.gsb", 0, 5);
    // The header is read at load, yet its offsets are not kept. Each bitmap then has to be located
    // through the file, here the last one first and the first one after it.
    GSBitmapTable* t = Load("NoOffsets.gsb", GSB_ON_DEMAND | GSB_NO_OFFSETS | GSB_READ_HEADER);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->offsets, nullptr);
    EXPECT_EQ(t->file, nullptr);
    ExpectImage(t->GetBitmap(4), images[4], 1);
    ExpectImage(t->GetBitmap(0), images[0], 1);
    EXPECT_EQ(t->bitmaps[2].pixels, nullptr);
    // Without a kept file each read opens the file again.
    std::filesystem::remove(dir.Host("NoOffsets.gsb"));
    SetLastErr(0);
    // Bitmap 2 was not loaded before the file went away, so this request needs the disk and fails.
    EXPECT_EQ(t->GetBitmap(2), nullptr);
    EXPECT_EQ(GetLastErr(), GSERR_BAD_FILE);
}

TEST_F(BitmapTables, OnDemandFromVolumeMember) {
    WriteTable8("Packed.gsb", 3, 4);
    // Takes the bytes while the loose file still exists. It is removed next, so the load by the
    // same name can be served by the volume alone.
    const std::vector<u8> bytes = FileBytes(dir.Host("Packed.gsb"));
    std::filesystem::remove(dir.Host("Packed.gsb"));
    std::string error;
    // The offsets in the table count from the start of its own file. As a member it starts further
    // into the volume, so the reader must seek relative to the member.
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Art.gsv"), {{"Other.txt", {'x'}}, {"Packed.gsb", bytes}}, &error)) << error;
    ASSERT_EQ(OpenVolume("Art.gsv", 77), 0);
    volumes.push_back(77);
    GSBitmapTable* t = Load("Packed.gsb", GSB_ON_DEMAND | GSB_KEEP_OPEN);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetBitmap(3), nullptr);
    // Bitmap 3 is 3 + 2 * 3 = 9 wide, and bitmap 1 below is 2 + 1 = 3 high.
    EXPECT_EQ(t->GetBitmap(3)->width, 9);
    ASSERT_NE(t->GetBitmap(1), nullptr);
    EXPECT_EQ(t->GetBitmap(1)->height, 3);
}

TEST_F(BitmapTables, IndexesAndTablesWithoutFile) {
    WriteTable8("Index.gsb", 3);
    GSBitmapTable* t = Load("Index.gsb", GSB_ON_DEMAND);
    ASSERT_NE(t, nullptr);
    // Covers both sides of the valid range: 3 is the count itself, the first index past the end,
    // and -3 lies below the special requests.
    for (i32 n : {-3, -1000, 3, 50}) {
        SCOPED_TRACE(n);
        SetLastErr(0);
        EXPECT_EQ(t->GetBitmap(n), nullptr);
        EXPECT_EQ(GetLastErr(), GSERR_BITMAP_INDEX);
    }
    EXPECT_EQ(t->GetBitmap(GSB_HEADER), nullptr);
    // Both special requests return null even when they succeed, so success is read from the
    // bitmaps below and not from the result.
    EXPECT_EQ(t->GetBitmap(GSB_ALL), nullptr);
    for (i32 i = 0; i < 3; ++i) EXPECT_NE(t->bitmaps[i].pixels, nullptr);

    // A table made in memory has no file: a loaded bitmap is returned, an
    // unloaded one fails with last error 1.
    GSBitmapTable* made = gsb::MakeTable(1, {MakeImage(2, 2, 1, 0), MakeImage(2, 2, 1, 1)});
    EXPECT_NE(made->GetBitmap(1), nullptr);
    // Freeing a bitmap of a table without a file loses its pixels for good; nothing is there to
    // read them from again.
    made->FreeBitmap(1);
    SetLastErr(0);
    EXPECT_EQ(made->GetBitmap(1), nullptr);
    EXPECT_EQ(GetLastErr(), GSERR_NO_PATH);
    EXPECT_TRUE(made->Remove());
}

TEST_F(BitmapTables, WriteLoadsBitmapsNotYetRead) {
    const std::vector<gsb::Image> images = WriteTable8("Source.gsb", 3, 4);
    GSBitmapTable* t = Load("Source.gsb", GSB_ON_DEMAND | GSB_READ_HEADER | GSB_READ_REL);
    ASSERT_NE(t, nullptr);
    // Leaves three of the four bitmaps unread, so Write has to fetch them from the source file.
    // The copy is also written with another method than the source.
    t->GetBitmap(1);
    ASSERT_EQ(t->Write("Copy.gsb", 0), 4);
    GSBitmapTable* copy = Load("Copy.gsb", GSB_READ_ALL | GSB_READ_REL);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 4);
    for (i32 i = 0; i < 4; ++i) ExpectImage(copy->GetBitmap(i), images[static_cast<std::size_t>(i)], 1);
    EXPECT_EQ(copy->refPoints[31], 131);
    EXPECT_EQ(copy->remap[0], 255);
    // An empty table writes nothing.
    GSBitmapTable* empty = gsb::MakeTable(1, {});
    // A result of 0 also stands for a cancelled write, but here no file may be created at all.
    EXPECT_EQ(empty->Write("Empty.gsb", 3), 0);
    EXPECT_FALSE(dir.Exists("Empty.gsb"));
    empty->Remove();
}

// ---- older files and unpadded rows ---------------------------------------------------------

TEST_F(BitmapTables, Version1000Files) {
    const std::vector<gsb::Image> images = {MakeImage(5, 2, 1, 3), MakeImage(4, 3, 1, 4), MakeImage(1, 1, 1, 5)};
    gsb::RawGsb raw;
    raw.version = 1000;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Rows padded to the stride, as the reader expects them.
        const i32 stride = (images[i].width + 3) & ~3;
        std::vector<u8> padded;
        for (i32 y = 0; y < images[i].height; ++y)
            for (i32 x = 0; x < stride; ++x)
                padded.push_back(
                    x < images[i].width ? images[i].pixels[static_cast<std::size_t>(y * images[i].width + x)] : 0);
        // These old blocks do not record an unpacked length, so the reader goes by stride times
        // height: 8 * 2 = 16 bytes for the 5 x 2 image. That is why the rows are padded by hand
        // above. The middle bitmap is stored unpacked to cover both methods.
        raw.bitmaps.push_back({static_cast<u32>(images[i].width), static_cast<u32>(images[i].height),
                               gsb::PackBlock(padded, i == 1 ? 0 : 3, true)});
    }
    raw.rel = std::vector<u8>(24, 0x5A);
    ASSERT_TRUE(gsb::WriteFile(dir.Host("Old.gsb"), gsb::BuildGsb(raw)));

    GSBitmapTable* whole = Load("Old.gsb", GSB_READ_ALL | GSB_READ_REL);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->version, 1000);
    EXPECT_EQ(whole->bytesPerPixel, 1);
    ASSERT_EQ(whole->count, 3);
    ASSERT_NE(whole->refPoints, nullptr);
    EXPECT_EQ(whole->refPoints[23], 0x5A);
    for (i32 i = 0; i < 3; ++i) ExpectImage(&whole->bitmaps[i], images[static_cast<std::size_t>(i)], 1);
    whole->Remove();
    // The table has just been removed, so TearDown must not see it again. The removal also lets
    // the next load of this name start afresh with its own flags.
    loaded.clear();

    GSBitmapTable* demand = Load("Old.gsb", GSB_ON_DEMAND);
    ASSERT_NE(demand, nullptr);
    ExpectImage(demand->GetBitmap(2), images[2], 1);
    ExpectImage(demand->GetBitmap(1), images[1], 1);
    // Bitmaps 2 and 1 were fetched, and bitmap 0 in front of them must not have been read on the
    // way.
    EXPECT_EQ(demand->bitmaps[0].pixels, nullptr);
}

TEST_F(BitmapTables, UnpaddedRowsAreSpreadToTheStride) {
    struct Case {
        u32 bits;
        gsb::Image image;
    };
    for (const Case& c :
         {Case{8, MakeImage(5, 3, 1, 6)}, Case{16, MakeImage(3, 2, 2, 7)}, Case{8, MakeImage(4, 2, 1, 8)}}) {
        SCOPED_TRACE(c.image.width);
        gsb::RawGsb raw;
        raw.bitsPerPixel = c.bits;
        // Rows stored as they are, without padding.
        raw.bitmaps.push_back(
            {static_cast<u32>(c.image.width), static_cast<u32>(c.image.height), gsb::PackBlock(c.image.pixels, 3)});
        // Depth and width make the names differ. The tables stay loaded until TearDown, and a
        // repeated name would return the earlier one.
        const std::string name = "Tight" + std::to_string(c.bits) + "_" + std::to_string(c.image.width) + ".gsb";
        ASSERT_TRUE(gsb::WriteFile(dir.Host(name), gsb::BuildGsb(raw)));
        GSBitmapTable* t = Load(name, 0);
        ASSERT_NE(t, nullptr);
        ExpectImage(t->GetBitmap(0), c.image, static_cast<i32>(c.bits / 8));
    }
}

// ---- write progress ----------------------------------------------------------------------------

std::vector<std::pair<i32, i32>> progressSeen;
// At -1 no report can match, so the write runs to its end.
i32 cancelAt = -1;

// The library window of the progress test: records each progress record
// (message 0x2402) and cancels at cancelAt.
win::LRESULT RecordingProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == 0x2402u) {
        EXPECT_EQ(wParam, 0u);
        auto* record = reinterpret_cast<GSWriteProgress*>(lParam);
        EXPECT_EQ(record->reserved0, 0);
        EXPECT_EQ(record->reserved1, 0);
        EXPECT_EQ(record->result, 0);
        progressSeen.emplace_back(record->total, record->done);
        // The window answers through the record itself: a result other than the 0 it came with
        // tells the writer to stop.
        if (record->done == cancelAt) record->result = 1;
    }
    return GSWindow::ParentWindowProc(window, message, wParam, lParam);
}

TEST_F(BitmapTables, WriteReportsProgressAndCanBeCancelled) {
    // A fresh host and fresh globals, so that the window created below is the one the library
    // reports to.
    ResetHeadlessHost(1000);
    ResetAppGlobals();
    const std::vector<gsb::Image> images = {MakeImage(4, 4, 1, 1), MakeImage(4, 4, 1, 2), MakeImage(4, 4, 1, 3)};
    GSBitmapTable* t = gsb::MakeTable(1, images, {}, true);
    win::HWND main = GSWindow::CreateParent("Main", RecordingProc, 0, 0, 0, 64, 48);
    ASSERT_NE(main, nullptr);

    progressSeen.clear();
    cancelAt = -1;
    EXPECT_EQ(t->Write("All.gsb", 3), 3);
    // Three bitmaps give four reports, since the count of finished ones starts at 0 and runs up to
    // the total.
    EXPECT_EQ(progressSeen, (std::vector<std::pair<i32, i32>>{{3, 0}, {3, 1}, {3, 2}, {3, 3}}));

    progressSeen.clear();
    cancelAt = 1;
    // The cancel comes with the second report. Write returns 0 although one bitmap was already
    // done, and sends no further report.
    EXPECT_EQ(t->Write("Cancelled.gsb", 3), 0);
    EXPECT_EQ(progressSeen, (std::vector<std::pair<i32, i32>>{{3, 0}, {3, 1}}));
    // No offsets were written; the chunks are closed.
    const std::vector<u8> b = FileBytes(dir.Host("Cancelled.gsb"));
    ASSERT_GE(b.size(), 26u);
    // The offsets lie in the header at the front of the file. Zeros show that a cancelled write
    // leaves their places unfilled.
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(U32At(b, 14 + 4 * i), 0u);
    const std::size_t bmp = 8 + U32At(b, 4);
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(bmp), b.begin() + static_cast<long>(bmp) + 4), "BMP:");
    // The length of the chunk still covers what was written up to the cancel, so the file can be
    // walked chunk by chunk to its end.
    EXPECT_EQ(U32At(b, bmp + 4), b.size() - bmp - 8);
    t->Remove();
    win::DestroyWindow(main);
    win::layer::ResetWindowManager();
    ResetAppGlobals();
}

// What the library window and the library dialog got with 0x2402.
struct WindowProgress {
    std::vector<std::pair<win::HWND, std::vector<i32>>> seen;  // the window, the record's five words
    i32 cancelAt = -1;
    win::HWND dialog = nullptr;
};
// A global, because a window procedure has no other way to reach the test's data. Each part of the
// test resets it before use.
WindowProgress g_windowProgress;

void RecordRecord(win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    EXPECT_EQ(wParam, 0u);
    auto* record = reinterpret_cast<GSWriteProgress*>(lParam);
    // The words are copied before the result is changed, so the list shows the record as it
    // arrived, with a result of 0 also in the cancelled report.
    g_windowProgress.seen.push_back(
        {window, {record->reserved0, record->reserved1, record->total, record->done, record->result}});
    if (record->done == g_windowProgress.cancelAt) record->result = 1;
}

win::LRESULT MainProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // With a dialog set, the main window still gets the message first but does not note it. The
    // list then shows the deliveries to the dialog alone. ParentWindowProc passes the message on.
    if (message == GSMSG_DIALOG_FORWARD && !g_windowProgress.dialog) RecordRecord(window, wParam, lParam);
    return GSWindow::ParentWindowProc(window, message, wParam, lParam);
}

win::LRESULT DialogProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == GSMSG_DIALOG_FORWARD) {
        RecordRecord(window, wParam, lParam);
        // Handled here and not given to the default procedure; the answer is in the record, not in
        // this return value.
        return 0;
    }
    return win::DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(BitmapTables, WriteSendsItsProgressToTheLibraryWindow) {
    ResetHeadlessHost(1000);
    ResetAppGlobals();
    const std::vector<gsb::Image> images = {MakeImage(4, 4, 1, 1), MakeImage(4, 4, 1, 2)};
    GSBitmapTable* t = gsb::MakeTable(1, images, {}, true);
    g_windowProgress = WindowProgress{};
    EXPECT_EQ(t->Write("NoWindow.gsb", 0), 2) << "without a library window nothing is sent";

    win::HWND main = GSWindow::CreateParent("Main", MainProc, 0, 0, 0, 64, 48);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(t->Write("Sent.gsb", 0), 2);
    using Seen = std::vector<std::pair<win::HWND, std::vector<i32>>>;
    // The list was not cleared after the write without a window, so finding just these three
    // records also proves that the first write sent nothing.
    EXPECT_EQ(g_windowProgress.seen, (Seen{{main, {0, 0, 2, 0, 0}}, {main, {0, 0, 2, 1, 0}}, {main, {0, 0, 2, 2, 0}}}));

    // An active library dialog gets it from the main window, and may cancel.
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = DialogProc;
    wc.lpszClassName = "ProgressDialog";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
    g_windowProgress = WindowProgress{};
    g_windowProgress.dialog = win::CreateWindowExA(0, "ProgressDialog", "", win::WS_POPUP, 0, 0, 10, 10, main, nullptr,
                                                   nullptr, nullptr);
    // Makes the window the active dialog of the library, which is what turns the progress messages
    // towards it.
    gApp.dialogWindow = g_windowProgress.dialog;
    g_windowProgress.cancelAt = 1;
    // The cancel is set by the dialog in the record that the writer passed to the main window, so
    // the same record must travel through both.
    EXPECT_EQ(t->Write("Cancelled.gsb", 0), 0);
    EXPECT_EQ(g_windowProgress.seen,
              (Seen{{g_windowProgress.dialog, {0, 0, 2, 0, 0}}, {g_windowProgress.dialog, {0, 0, 2, 1, 0}}}));
    // Taken back before the window is destroyed, so the library does not go on pointing at a
    // dialog that is gone.
    gApp.dialogWindow = nullptr;
    win::DestroyWindow(main);
    t->Remove();
    win::layer::ResetWindowManager();
    ResetAppGlobals();
}

// ---- BMP files ---------------------------------------------------------------------------------

TEST_F(BitmapTables, BmpFilesLoadAsOneBitmap) {
    const std::vector<gsb::Rgb> colours = Colours();
    struct Case {
        const char* name;
        gsb::Bmp bmp;
        u32 flags;
    };
    auto base = [&](u32 depth, i32 w, i32 h) {
        gsb::Bmp bmp;
        bmp.width = w;
        bmp.height = h;
        bmp.depth = depth;
        bmp.colours = colours;
        // One value per byte and not per pixel, in tight rows from the top. A 5 x 2 image of 24
        // bits gets 30 bytes.
        for (i32 i = 0; i < w * h * static_cast<i32>(depth / 8); ++i) bmp.pixels.push_back(static_cast<u8>(i * 7 + 3));
        return bmp;
    };
    std::vector<Case> cases;
    cases.push_back({"8-bit bottom-up", base(8, 5, 3), 0});
    {
        gsb::Bmp b = base(8, 5, 3);
        // Turns round the order of the rows in the file alone. The expected image stays the same,
        // its first row still the top one.
        b.topDown = true;
        cases.push_back({"8-bit top-down", b, 0});
    }
    {
        gsb::Bmp b = base(8, 6, 4);
        b.coreHeader = true;
        cases.push_back({"8-bit OS/2", b, 0});
    }
    {
        gsb::Bmp b = base(8, 3, 2);
        b.fileHeader = false;
        cases.push_back({"8-bit without file header", b, 0});
    }
    {
        gsb::Bmp b = base(8, 4, 2);
        b.coloursUsed = 3;
        // Keeps the pixels within the three colours that the file carries. The remaining palette
        // entries are expected to be zero.
        for (u8& p : b.pixels) p %= 3;
        cases.push_back({"8-bit with three colours", b, 0});
    }
    cases.push_back({"8-bit without palette", base(8, 7, 2), GSB_NO_PALETTE});
    {
        gsb::Bmp b = base(16, 3, 3);
        // Clears the top bit of each 16-bit pixel, so that the values are plain 15-bit RGB555 and
        // can be compared byte for byte.
        for (std::size_t i = 1; i < b.pixels.size(); i += 2) b.pixels[i] &= 0x7F;
        cases.push_back({"16-bit", b, 0});
    }
    cases.push_back({"24-bit", base(24, 5, 2), 0});
    {
        gsb::Bmp b = base(24, 2, 3);
        b.topDown = true;
        cases.push_back({"24-bit top-down", b, 0});
    }

    i32 serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Picture" + std::to_string(serial++) + ".bmp";
        ASSERT_TRUE(gsb::WriteBmp(dir.Host(name), c.bmp));
        GSBitmapTable* t = Load(name, c.flags | GSB_READ_HEADER);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(GetLastErr(), 0);
        ASSERT_EQ(t->count, 1);
        // A 24-bit file ends up as a 16-bit table, so both 16 and 24 bits give 2 bytes per pixel.
        const i32 bytes = c.bmp.depth == 8 ? 1 : 2;
        EXPECT_EQ(t->bytesPerPixel, bytes);

        gsb::Image want{c.bmp.width, c.bmp.height, c.bmp.pixels};
        if (c.bmp.depth == 24) {
            want.pixels.clear();
            for (std::size_t i = 0; i + 2 < c.bmp.pixels.size(); i += 3) {
                // The file holds blue, green, red, so the third byte is the red one. Each 3 bytes
                // shrink to one RGB555 value, stored low byte first: 30 bytes become 20.
                const u16 v = ToRGB555(c.bmp.pixels[i + 2], c.bmp.pixels[i + 1], c.bmp.pixels[i]);
                want.pixels.push_back(static_cast<u8>(v));
                want.pixels.push_back(static_cast<u8>(v >> 8));
            }
        }
        ExpectImage(t->GetBitmap(0), want, bytes);

        const bool palette = c.bmp.depth == 8 && !(c.flags & GSB_NO_PALETTE);
        ASSERT_EQ(t->palette != nullptr, palette);
        // Without a palette there is no RGB555 table to point at, as with the 16-bit tables above.
        EXPECT_EQ(t->bitmaps[0].remap, palette ? t->palette->Table16() : nullptr);
        if (palette) {
            // A count of 0 in the header stands for the full 256 colours.
            const u32 used = c.bmp.coloursUsed != 0 ? c.bmp.coloursUsed : 256;
            for (u32 i = 0; i < 256; ++i) {
                const gsb::Rgb want = i < used ? colours[i] : gsb::Rgb{};
                ASSERT_EQ(t->palette->entries[i].red, want.red) << i;
                ASSERT_EQ(t->palette->entries[i].green, want.green) << i;
                ASSERT_EQ(t->palette->entries[i].blue, want.blue) << i;
            }
            EXPECT_EQ(t->palette->Table16()[2], ToRGB555(colours[2].red, colours[2].green, colours[2].blue));
        }
    }
}

TEST_F(BitmapTables, BmpImporterWritesATable) {
    gsb::Bmp bmp;
    bmp.width = 6;
    bmp.height = 5;
    bmp.depth = 8;
    bmp.colours = Colours();
    for (i32 i = 0; i < 30; ++i) bmp.pixels.push_back(static_cast<u8>(i % 4));
    ASSERT_TRUE(gsb::WriteBmp(dir.Host("Import.bmp"), bmp));
    // The result is the number of bitmaps written, and a BMP file yields one. A source that does
    // not exist gives 0, as at the end of this test.
    EXPECT_EQ(gsb::ImportBmp("Import.bmp", "Import.gsb", 3), 1);
    // The importer must let go of the table it read the picture into, or the name would stay in
    // the resource list.
    EXPECT_EQ(FindResource("Import.bmp"), nullptr);
    GSBitmapTable* t = Load("Import.gsb", GSB_READ_ALL);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->version, 1001);
    ExpectImage(t->GetBitmap(0), {6, 5, bmp.pixels}, 1);
    ASSERT_NE(t->palette, nullptr);
    EXPECT_EQ(t->palette->entries[200].green, 55);
    EXPECT_EQ(GetLastErr(), 0);
    EXPECT_EQ(gsb::ImportBmp("NoSuch.bmp", "NoSuch.gsb", 3), 0);
}

// ---- malformed files -------------------------------------------------------------------------

TEST_F(BitmapTables, MalformedFilesAreRefused) {
    const gsb::Image image = MakeImage(4, 3, 1, 9);
    std::vector<u8> padded = image.pixels;  // width 4: rows already a multiple of 4
    // Bitmap 0 is packed and bitmap 1 is not. The damage done to a single bitmap below falls on
    // number 1, so number 0 can prove that the rest of the table still works.
    auto goodRaw = [&] {
        gsb::RawGsb raw;
        raw.bitmaps.push_back({4, 3, gsb::PackBlock(padded, 3)});
        raw.bitmaps.push_back({4, 3, gsb::PackBlock(padded, 0)});
        return raw;
    };
    auto withBlock = [&](std::vector<u8> block) {
        gsb::RawGsb raw = goodRaw();
        raw.bitmaps[1].block = std::move(block);
        return gsb::BuildGsb(raw);
    };
    auto goodBmp = [&] {
        gsb::Bmp bmp;
        bmp.width = 4;
        bmp.height = 3;
        bmp.depth = 8;
        bmp.pixels = padded;
        return bmp;
    };

    struct Case {
        const char* name;
        std::vector<u8> bytes;
        i32 index;  // bitmap asked for after an on-demand load
        i32 error;
        bool headerFails;  // the table is refused at load (flag 0x80)
        bool secondBad;    // read whole, bitmap 1 stays unloaded
        gsb::Image good;   // bitmap 0
        i32 goodBytes;
    };
    // Works on a copy and writes the value low byte first, as the file stores it.
    auto patch32 = [](std::vector<u8> b, std::size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<u8>(v >> (8 * i));
        return b;
    };
    std::vector<Case> cases;
    {
        gsb::RawGsb raw = goodRaw();
        raw.version = 1002;
        cases.push_back({"version above 1001", gsb::BuildGsb(raw), 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    cases.push_back(
        {"no INF: or BMP: chunk", {'X', 'Y', 'Z', ':', 2, 0, 0, 0, 1, 2}, 0, GSERR_BAD_FILE, true, true, image, 1});
    {
        std::vector<u8> b = gsb::BuildGsb(goodRaw());
        b.resize(18);  // ends inside the offsets
        // Two bitmaps need 6 + 8 + 8 = 22 bytes of header. The length is set to 10, which fits the
        // 18 bytes left, so the chunk looks whole but holds just one of the two offsets.
        b[4] = 10;
        cases.push_back({"offsets cut short", b, 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    {
        gsb::RawGsb raw = goodRaw();
        // Changes the sizes in the header alone; the bitmaps further on still carry their true
        // ones. The load must therefore fail on the header.
        raw.sizes = {4, 3, 40000, 3};
        cases.push_back(
            {"header size beyond a bitmap record", gsb::BuildGsb(raw), 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    for (const u32 bits : {0u, 24u, 65535u}) {
        gsb::RawGsb raw = goodRaw();
        raw.bitsPerPixel = bits;
        cases.push_back({"depth other than 8 or 16", gsb::BuildGsb(raw), 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    {
        gsb::RawGsb raw = goodRaw();
        // A table without bitmaps is refused at load, although the two blocks are still in the
        // file.
        raw.count = 0;
        cases.push_back({"no bitmaps", gsb::BuildGsb(raw), 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    cases.push_back({"stored length field below 4", withBlock({0x80, 3, 0, 0, 0, 12, 0, 0, 0}), 1, GSERR_BAD_FILE,
                     false, true, image, 1});
    cases.push_back({"stored length past the end", withBlock({0x80, 0xF0, 0xFF, 0xFF, 0xFF, 12, 0, 0, 0, 1, 2}), 1,
                     GSERR_BAD_FILE, false, true, image, 1});
    cases.push_back({"LZ distance before the output start",
                     withBlock({0x83, 9, 0, 0, 0, 12, 0, 0, 0, 0x00, 0x01, 0x80, 0x00, 0x40}), 1, GSERR_BAD_FILE, false,
                     true, image, 1});
    cases.push_back({"LZ tokens past the stored bytes",
                     withBlock({0x83, 9, 0, 0, 0, 12, 0, 0, 0, 0x00, 0x20, 0x00, 'a', 'b'}), 1, GSERR_BAD_FILE, false,
                     true, image, 1});
    cases.push_back(
        {"unknown method", withBlock({0x85, 4, 0, 0, 0, 0, 0, 0, 0}), 1, GSERR_BAD_FILE, false, true, image, 1});
    {
        gsb::RawGsb raw = goodRaw();
        raw.bitmaps[1].width = 40000;  // height x stride past what a bitmap holds
        // The header keeps the plausible 4 x 3, so the table itself loads. The false width stands
        // with the bitmap and is met when that one is read.
        raw.sizes = {4, 3, 4, 3};
        cases.push_back({"width of 40000", gsb::BuildGsb(raw), 1, GSERR_BAD_FILE, false, true, image, 1});
    }
    {
        gsb::RawGsb raw = goodRaw();
        // 32000 * 32000 gives 1,024,000,000 bytes. Each side alone would pass, so the size has to
        // be held against what the remaining bytes of the file can unpack to before memory is
        // taken for it.
        raw.bitmaps[1].width = 32000;  // about 1 GB declared for a 12-byte block
        raw.bitmaps[1].height = 32000;
        raw.sizes = {4, 3, 4, 3};
        cases.push_back({"size beyond what the rest of the file unpacks to", gsb::BuildGsb(raw), 1, GSERR_BAD_FILE,
                         false, true, image, 1});
    }
    {
        gsb::RawGsb raw = goodRaw();
        // At two bytes per pixel the 12 bytes of bitmap 0 make 2 x 3 pixels with a stride of 4, so
        // it stays a good bitmap. For bitmap 1, 20000 * 2 gives a stride of 40000, though the
        // width itself is smaller.
        raw.bitsPerPixel = 16;
        raw.bitmaps[0].width = 2;      // the same 12 bytes as 2 x 3 16-bit pixels
        raw.bitmaps[1].width = 20000;  // stride 40000
        raw.sizes = {2, 3, 4, 3};
        cases.push_back(
            {"16-bit stride of 40000", gsb::BuildGsb(raw), 1, GSERR_BAD_FILE, false, true, {2, 3, image.pixels}, 2});
    }
    // Offset 18 is the place of the second bitmap's offset, 14 + 4. The block itself is intact,
    // and a whole read runs through the bitmaps in turn without this offset, so there bitmap 1
    // does load.
    cases.push_back({"offset past the end", patch32(gsb::BuildGsb(goodRaw()), 18, 0x7FFFFFF0), 1, GSERR_BAD_FILE, false,
                     false, image, 1});
    // As a signed 32-bit number this offset is negative, which a comparison with the file's end
    // alone would let through.
    cases.push_back({"offset beyond 2 GB", patch32(gsb::BuildGsb(goodRaw()), 18, 0x90000000), 1, GSERR_BAD_FILE, false,
                     false, image, 1});
    {
        std::vector<u8> b = gsb::BuildGsb(goodRaw());
        b.resize(b.size() - 5);
        cases.push_back({"last block cut short", b, 1, GSERR_BAD_FILE, false, true, image, 1});
    }
    // The file is good here and the request is wrong, so the error is that of the index and a
    // whole read loads both bitmaps.
    cases.push_back({"index below -2", gsb::BuildGsb(goodRaw()), -3, GSERR_BITMAP_INDEX, false, false, image, 1});
    cases.push_back({"index past the count", gsb::BuildGsb(goodRaw()), 2, GSERR_BITMAP_INDEX, false, false, image, 1});

    // Each case starts from a good picture and changes what its name says. A BMP file has one
    // bitmap, so damage to it refuses the table as a whole already at load.
    auto bmpCase = [&](const char* name, auto change) {
        gsb::Bmp bmp = goodBmp();
        change(bmp);
        cases.push_back({name, gsb::BuildBmp(bmp), 0, GSERR_BAD_FILE, true, true, image, 1});
    };
    bmpCase("BMP compressed", [](gsb::Bmp& b) { b.compression = 1; });
    bmpCase("BMP bit fields", [](gsb::Bmp& b) {
        b.depth = 16;
        b.compression = 3;
    });
    bmpCase("BMP two planes", [](gsb::Bmp& b) { b.planes = 2; });
    bmpCase("BMP 4 bits", [](gsb::Bmp& b) { b.depth = 4; });
    bmpCase("BMP 32 bits", [](gsb::Bmp& b) { b.depth = 32; });
    bmpCase("BMP width 0", [](gsb::Bmp& b) { b.width = 0; });
    bmpCase("BMP negative width", [](gsb::Bmp& b) { b.width = -4; });
    bmpCase("BMP height 40000", [](gsb::Bmp& b) { b.height = 40000; });
    // The same limit as for the table above: 20000 pixels of 2 bytes make a stride of 40000.
    bmpCase("BMP 16-bit width 20000", [](gsb::Bmp& b) {
        b.depth = 16;
        b.width = 20000;
    });
    bmpCase("BMP colours used beyond the file", [](gsb::Bmp& b) { b.coloursUsed = 0xFFFFFFF0; });
    {
        std::vector<u8> b = gsb::BuildBmp(goodBmp());
        b.resize(b.size() - 3);
        cases.push_back({"BMP pixels cut short", b, 0, GSERR_BAD_FILE, true, true, image, 1});
    }
    {
        std::vector<u8> b = gsb::BuildBmp(goodBmp());
        // The two usual headers take 14 + 40 = 54 bytes, so at 30 the file ends within the second
        // one.
        b.resize(30);
        cases.push_back({"BMP header cut short", b, 0, GSERR_BAD_FILE, true, true, image, 1});
    }

    i32 serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Bad" + std::to_string(serial++) + ".gsb";
        ASSERT_TRUE(gsb::WriteFile(dir.Host(name), c.bytes));
        GSBitmapTable* header = LoadBitmapTable(name.c_str(), GSB_READ_HEADER | GSB_ON_DEMAND);
        if (c.headerFails) {
            // Asked for its header, such a table is not created at all. The whole load below does
            // return one, but empty, so a caller has to look at the count and not just at the
            // pointer.
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(GetLastErr(), c.error);
            // Loaded whole, the table stays empty.
            GSBitmapTable* whole = LoadBitmapTable(name.c_str(), GSB_READ_ALL);
            ASSERT_NE(whole, nullptr);
            EXPECT_EQ(whole->count, 0);
            EXPECT_EQ(whole->GetBitmap(0), nullptr);
            EXPECT_EQ(GetLastErr(), c.error);
            whole->Remove();
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->count, 2);
        // Clears the error of earlier loads, so the code checked next belongs to this one request.
        SetLastErr(0);
        EXPECT_EQ(header->GetBitmap(c.index), nullptr);
        EXPECT_EQ(GetLastErr(), c.error);
        // The good bitmap still loads.
        ExpectImage(header->GetBitmap(0), c.good, c.goodBytes);
        // Removed before the whole load; otherwise the same name would give back this on-demand
        // table.
        header->Remove();

        // Read whole, the damaged bitmap stays unloaded.
        GSBitmapTable* whole = LoadBitmapTable(name.c_str(), GSB_READ_ALL);
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(whole->count, 2);
        ExpectImage(&whole->bitmaps[0], c.good, c.goodBytes);
        // False for the bad offsets and the bad indexes, where the bitmap data is sound and a
        // whole read gets it.
        EXPECT_EQ(whole->bitmaps[1].pixels == nullptr, c.secondBad);
        whole->Remove();
    }
}

TEST(RemapBitmap, MapsTheWidthOfEachRow) {
    // Two rows of five pixels, each with three bytes of 9 as padding. No pixel is 9, so a mapped
    // padding byte would show up as 19.
    u8 pixels[2 * 8] = {1, 2, 3, 4, 5, 9, 9, 9, 6, 7, 8, 0, 1, 9, 9, 9};
    GSBitmap b{5, 2, 1, 8, pixels, nullptr};
    u8 table[256];
    for (u32 i = 0; i < 256; ++i) table[i] = static_cast<u8>(i + 10);
    RemapBitmap(&b, table);
    const u8 want[16] = {11, 12, 13, 14, 15, 9, 9, 9, 16, 17, 18, 10, 11, 9, 9, 9};
    EXPECT_TRUE(std::equal(pixels, pixels + 16, want));
    // 16-bit bitmaps are left alone.
    b.bytesPerPixel = 2;
    // A second pass over the same bytes would turn 11 into 21, so unchanged values prove that
    // nothing was mapped.
    RemapBitmap(&b, table);
    EXPECT_TRUE(std::equal(pixels, pixels + 16, want));
}

TEST(BitmapTableFlags, DefaultFlagsAreReplaced) {
    const u32 start = GetBitmapTableFlags();
    EXPECT_EQ(SetBitmapTableFlags(GSB_READ_ALL), start);
    EXPECT_EQ(GetBitmapTableFlags(), GSB_READ_ALL);
    // Puts the flags back as they were found, since they are shared by the whole program and later
    // tests load with them.
    EXPECT_EQ(SetBitmapTableFlags(start), GSB_READ_ALL);
}

}  // namespace
