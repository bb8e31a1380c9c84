/*
 * Builds volume files with the pvol writer, saves them to a temporary directory and reads them
 * back through VolumeRStream. A volume must be opened first, then an item by id or name; after
 * that the bytes come either from the volume object itself or from the stream it returned, and
 * opening another item takes the earlier stream out of use. Expected contents are kept in memory
 * beside the writer calls, so a comparison covers lookup, size and decompression together. The
 * later tests damage the bytes before saving, or place loose files beside the volume.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/volume.h"
#include "platform/win/kernel.h"
#include "pvol/pvol_writer.h"
#include "support/tempdir.h"

namespace {

using pvol::Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A linear congruential generator, wrapping modulo 2^32, gives the same text for the same seed on
// every run. For seed 1 the first x is 1103527590; its upper half, 16838, leaves 3 modulo 7 and 16
// modulo 26, so the first byte is 'q'. Multiples of 7 become spaces.
Bytes Pattern(std::size_t n, u32 seed) {
    Bytes b(n);
    u32 x = seed;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<u8>((x >> 16) % 7 == 0 ? ' ' : 'a' + (x >> 16) % 26);
    }
    return b;
}

// A failed read is recorded but does not stop the test; the comparison in the caller then runs on
// whatever the buffer holds. Size 0 skips the read, since an empty vector may have a null data
// pointer.
Bytes ReadAll(StreamIO* s, u32 size) {
    Bytes out(size);
    if (size > 0) {
        EXPECT_TRUE(s->Read(size, out.data()));
    }
    return out;
}

// Stores the low byte first: 0x12345678 becomes 78 56 34 12. The caller must make sure that four
// bytes exist at the offset.
void Put32(Bytes& b, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<u8>(v >> (8 * k));
}

}  // namespace

TEST(Volume, FindsItemsByIdAndByNameInAnyCase) {
    TempDir dir;
    const Bytes alpha = Pattern(9000, 1);
    const Bytes beta = Bytes(3000, 'z');
    const Bytes anon = Text("only by id");
    const Bytes gamma = Text("plain text");
    pvol::VolumeWriter w;
    w.Add("Alpha.dat", alpha, VOL_LZH, 0x500);
    w.Add("beta.BIN", beta, VOL_RLE, 5);
    w.AddUnnamed(0x40, anon, VOL_STORED);
    w.Add("Gamma.txt", gamma, VOL_STORED);  // a name but no id
    ASSERT_TRUE(w.Save(dir.Host("test.vol")));

    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("test.vol").c_str()));
    ASSERT_EQ(vol.GetItemCount(), 4);
    // Index 2 is the unnamed item, counted in the order of adding; it has an id but must report a
    // null name.
    EXPECT_EQ(vol.GetItemName(2), nullptr);

    struct ById {
        u32 id;
        const Bytes* data;
    };
    for (const ById& c : {ById{0x500, &alpha}, ById{5, &beta}, ById{0x40, &anon}}) {
        EXPECT_EQ(vol.GetItemSize(c.id), static_cast<i32>(c.data->size()));
        StreamIO* s = vol.OpenItemStream(c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_EQ(ReadAll(s, static_cast<u32>(c.data->size())), *c.data) << c.id;
    }
    struct ByName {
        const char* name;
        const Bytes* data;
    };
    for (const ByName& c : {ByName{"alpha.dat", &alpha}, ByName{"ALPHA.DAT", &alpha}, ByName{"Beta.bin", &beta},
                            ByName{"gamma.TXT", &gamma}}) {
        EXPECT_EQ(vol.GetItemSize(c.name), static_cast<i32>(c.data->size())) << c.name;
        ASSERT_TRUE(vol.OpenItem(c.name, false)) << c.name;
        EXPECT_EQ(vol.GetCurrentSize(), c.data->size());
        EXPECT_EQ(ReadAll(&vol, static_cast<u32>(c.data->size())), *c.data) << c.name;
    }
    // Id 0 must not match the item that was added without an id.
    EXPECT_FALSE(vol.OpenItem(0u));
    EXPECT_FALSE(vol.OpenItem(6u));
    EXPECT_EQ(vol.OpenItemStream(7u), nullptr);
    // A name has to match in full: neither "alpha" nor "alpha.da" may find "Alpha.dat".
    EXPECT_FALSE(vol.OpenItem("alpha", false));
    EXPECT_EQ(vol.OpenItemStream("delta.dat", true), nullptr);
    EXPECT_EQ(vol.GetItemSize(99u), -1);
    EXPECT_EQ(vol.GetItemSize("alpha.da"), -1);
}

TEST(Volume, CompressedItemsSeekBackwardThroughTheVolume) {
    TempDir dir;
    const Bytes text = Pattern(20000, 9);
    Bytes runs;
    // Runs are 1 to 9 bytes long, 1491 bytes in total. The cast wraps the value after 255, so run
    // 256 is made of zero bytes again.
    for (int k = 0; k < 300; ++k) runs.insert(runs.end(), static_cast<std::size_t>(k % 9 + 1), static_cast<u8>(k));
    pvol::VolumeWriter w;
    // The filler keeps the compressed items away from the first block, so a seek that confused
    // item positions with volume positions would show up.
    w.Add("filler.raw", Pattern(333, 2), VOL_STORED);
    w.Add("text.lzh", text, VOL_LZH);
    w.Add("runs.rle", runs, VOL_RLE);
    ASSERT_TRUE(w.Save(dir.Host("c.vol")));

    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("c.vol").c_str()));
    struct Case {
        const char* name;
        const Bytes* data;
        u32 kind;
    };
    for (const Case& c : {Case{"text.lzh", &text, STRM_KIND_LZH_READ}, Case{"runs.rle", &runs, STRM_KIND_RLE_READ}}) {
        ASSERT_TRUE(vol.OpenItem(c.name, false));
        // The volume answers with the kind of the item's own decoder, which proves that the
        // intended decompression path is in use.
        EXPECT_EQ(vol.GetCapability(STRM_CAP_KIND), c.kind);
        EXPECT_EQ(ReadAll(&vol, static_cast<u32>(c.data->size())), *c.data);
        // The full read left the position at the end, so going to a third of the size is a move
        // backward: 6666 of 20000 for the text, 497 of 1491 for the runs. The tail must then
        // decode as it did the first time.
        const u32 back = static_cast<u32>(c.data->size() / 3);
        ASSERT_TRUE(vol.SetPosition(static_cast<i32>(back)));
        EXPECT_EQ(vol.GetPosition(), back);
        const Bytes tail = ReadAll(&vol, static_cast<u32>(c.data->size()) - back);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), c.data->begin() + back)) << c.name;
    }
}

TEST(Volume, OnlyOneItemIsOpenAtATime) {
    TempDir dir;
    pvol::VolumeWriter w;
    w.Add("one.lzh", Pattern(500, 3), VOL_LZH, 1);
    w.Add("two.raw", Text("second item"), VOL_STORED, 2);
    w.Add("three.bad", Text("xyz"), VOL_STORED, 3);
    pvol::Layout layout;
    // Build returns the bytes instead of saving them, so a record can be changed before the file
    // is written.
    Bytes bytes = w.Build(&layout);
    bytes[layout.RecordOffset(2) + 16] = 2;  // a compression method that does not exist
    WriteHostFile(dir.Host("one.vol"), bytes);

    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("one.vol").c_str()));
    // No item open yet.
    EXPECT_EQ(vol.GetStatus(), STRM_NOT_ATTACHED);
    EXPECT_EQ(vol.GetPosition(), 0u);
    EXPECT_FALSE(vol.SetPosition(0));
    EXPECT_EQ(vol.GetCapability(STRM_CAP_KIND), 0u);
    u8 b = 0;
    EXPECT_FALSE(vol.Read(1, &b));

    StreamIO* first = vol.OpenItemStream(1u);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Read(1, &b));
    StreamIO* second = vol.OpenItemStream(2u);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The old pointer can still be called after the second open, but it is detached and must
    // refuse to read rather than deliver bytes of the new item.
    EXPECT_EQ(first->GetStatus(), STRM_NOT_ATTACHED);
    EXPECT_FALSE(first->Read(1, &b));
    EXPECT_EQ(ReadAll(second, 11), Text("second item"));
    EXPECT_FALSE(vol.Write(1, &b));
    EXPECT_EQ(vol.GetBuffer(), nullptr);

    // A failed open still ends the item that was open before: the volume has no current item, and
    // the second stream reports closed. A caller cannot go on reading the old item after a
    // failure.
    EXPECT_FALSE(vol.OpenItem(3u));
    EXPECT_EQ(vol.GetStatus(), STRM_NOT_ATTACHED);
    EXPECT_EQ(second->GetStatus(), STRM_CLOSED);
    ASSERT_TRUE(vol.OpenItem(2u));
    vol.Close();
    EXPECT_EQ(vol.GetStatus(), STRM_NOT_ATTACHED);
}

TEST(Volume, LaterItemWinsForADuplicateNameOrId) {
    TempDir dir;
    pvol::VolumeWriter w;
    // Enough items for the sort to move things about; every third name and
    // every id appears twice, the second time in another letter case.
    for (int k = 0; k < 60; ++k) {
        // Ids run downward from 1000 to 941, so the items arrive in the reverse of ascending id
        // order.
        w.Add("item" + std::to_string(k) + ".dat", Text("first " + std::to_string(k)), VOL_STORED,
              static_cast<u32>(1000 - k));
    }
    // Only multiples of 3 are added again, with the same id. Item 3 thus has two entries under id
    // 997, and both lookups must give "second 3", while item 4 keeps "first 4". The repeats are
    // LZH and the originals stored, so picking the wrong entry also picks the wrong method.
    for (int k = 0; k < 60; k += 3) {
        w.Add("ITEM" + std::to_string(k) + ".DAT", Text("second " + std::to_string(k)), VOL_LZH,
              static_cast<u32>(1000 - k));
    }
    ASSERT_TRUE(w.Save(dir.Host("dup.vol")));
    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("dup.vol").c_str()));
    for (int k = 0; k < 60; ++k) {
        const std::string want = (k % 3 == 0 ? "second " : "first ") + std::to_string(k);
        ASSERT_TRUE(vol.OpenItem(("Item" + std::to_string(k) + ".Dat").c_str(), false));
        EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), Text(want)) << "by name " << k;
        ASSERT_TRUE(vol.OpenItem(static_cast<u32>(1000 - k)));
        EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), Text(want)) << "by id " << k;
    }
}

TEST(Volume, ThreadSafeQSortSortsAndIgnoresAnEmptyArray) {
    // With a count of zero, neither the null array nor the null comparison function may be used.
    ThreadSafeQSort(nullptr, 0, 4, nullptr);
    int values[] = {5, -2, 9, 0, 3};
    ThreadSafeQSort(values, 5, sizeof(int), [](const void* a, const void* b) {
        // Subtracting is enough for these small values; widely separated ints would overflow.
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
    });
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{-2, 0, 3, 5, 9}));
}

// ---- malformed volumes -------------------------------------------------------------

namespace {

// Three items: "a.txt" (LZH, id 1), "b.txt" (plain, id 2), unnamed id 9 (RLE).
struct Sample {
    Bytes bytes;
    pvol::Layout layout;
    // These initializers run before the constructor body, which hands the contents to the writer;
    // they stay undamaged as the expected data.
    Bytes a = Pattern(2000, 11);
    Bytes b = Text("bravo bravo bravo");
    Bytes c = Bytes(400, 'c');
    Sample() {
        pvol::VolumeWriter w;
        w.Add("a.txt", a, VOL_LZH, 1);
        w.Add("b.txt", b, VOL_STORED, 2);
        w.AddUnnamed(9, c, VOL_RLE);
        bytes = w.Build(&layout);
    }
    // A block starts with a four-byte tag and a four-byte length, so its body begins 8 bytes in.
    u32 NamesBodyOffset() const { return layout.dirOffset + 8; }
    // Reads only the low byte of the length, which is enough while the names take fewer than 256
    // bytes.
    u32 NamesSize() const { return static_cast<u32>(bytes[layout.dirOffset + 4]); }
};

struct MalformedCase {
    const char* what;
    std::function<void(Sample&)> damage;
    // What Open returns is kept apart from what can be found, because a volume without its names
    // block makes Open return false and still serves items by id.
    bool opens;
    std::set<u32> ids;             // ids still found
    std::set<std::string> named;   // names still found
};

}  // namespace

TEST(Volume, MalformedVolumesAreRefusedOrLoseOnlyTheBadItem) {
    const std::set<u32> allIds = {1, 2, 9};
    const std::set<std::string> allNames = {"a.txt", "b.txt"};
    // Damage to one record or data block costs just that item, by id as well as by name, while a
    // broken header or item table loses everything. Several values aim at integer limits: block
    // offset 0xFFFFFFFC plus the 8-byte header wraps to 4 in 32 bits, and 0x80000000 is negative
    // as an i32. A name offset equal to the names size is the first one outside. Overwriting the
    // final NUL makes the last name run to the end of the block, so it becomes "b.txtX".
    const std::vector<MalformedCase> cases = {
        {"intact", [](Sample&) {}, true, allIds, allNames},
        {"stored bytes reach exactly the end",
         [](Sample& s) {
             // The length field sits 4 bytes into the block and the data 8 bytes in, so size - at
             // - 8 is the largest length that fits. The item must still read as its original 17
             // bytes, so its reported size may not follow this field.
             const u32 at = s.layout.blockOffsets[1];
             Put32(s.bytes, at + 4, static_cast<u32>(s.bytes.size()) - at - 8);
         },
         true, allIds, allNames},
        {"stored bytes one past the end",
         [](Sample& s) {
             // Subtracting 7 instead of 8 claims one byte more than the file has, and item 2 is
             // lost.
             const u32 at = s.layout.blockOffsets[1];
             Put32(s.bytes, at + 4, static_cast<u32>(s.bytes.size()) - at - 7);
         },
         true, {1, 9}, {"a.txt"}},
        {"block header past the end",
         [](Sample& s) { Put32(s.bytes, s.layout.RecordOffset(1) + 8, static_cast<u32>(s.bytes.size()) - 4); },
         true, {1, 9}, {"a.txt"}},
        {"block offset near 4 GB",
         [](Sample& s) { Put32(s.bytes, s.layout.RecordOffset(0) + 8, 0xFFFFFFFCu); }, true, {2, 9}, {"b.txt"}},
        {"stored length near 2 GB",
         [](Sample& s) { Put32(s.bytes, s.layout.blockOffsets[2] + 4, 0x7FFFFFF0u); }, true, {1, 2}, allNames},
        {"name offset outside vols",
         [](Sample& s) { Put32(s.bytes, s.layout.RecordOffset(0) + 4, s.NamesSize()); }, true, {2, 9}, {"b.txt"}},
        {"name offset far outside vols",
         [](Sample& s) { Put32(s.bytes, s.layout.RecordOffset(1) + 4, 0x80000000u); }, true, {1, 9}, {"a.txt"}},
        {"last name without its NUL",
         [](Sample& s) { s.bytes[s.NamesBodyOffset() + s.NamesSize() - 1] = 'X'; }, true, allIds,
         {"a.txt", "b.txtX"}},
        {"unknown compression cannot be opened",
         [](Sample& s) { s.bytes[s.layout.RecordOffset(0) + 16] = 7; }, true, {2, 9}, {"b.txt"}},
        {"voli body larger than the file",
         [](Sample& s) { Put32(s.bytes, s.layout.itemsBlock + 4, 0x7FFFFF00u); }, false, {}, {}},
        {"vols body larger than the file",
         [](Sample& s) { Put32(s.bytes, s.layout.dirOffset + 4, 0x40000000u); }, false, {}, {}},
        {"vols block missing: names lost, ids kept",
         [](Sample& s) { s.bytes[s.layout.dirOffset + 3] = 'x'; }, false, allIds, {}},
        {"voli block missing", [](Sample& s) { s.bytes[s.layout.itemsBlock + 3] = 'x'; }, false, {}, {}},
        {"bad magic", [](Sample& s) { s.bytes[3] = 'X'; }, false, {}, {}},
        {"empty file", [](Sample& s) { s.bytes.clear(); }, false, {}, {}},
        {"magic only", [](Sample& s) { s.bytes.resize(6); }, false, {}, {}},
        {"directory offset past the end",
         [](Sample& s) { Put32(s.bytes, 4, static_cast<u32>(s.bytes.size()) + 100); }, false, {}, {}},
        {"directory offset negative as i32", [](Sample& s) { Put32(s.bytes, 4, 0x80000010u); }, false, {}, {}},
        {"truncated in the records",
         [](Sample& s) { s.bytes.resize(s.layout.RecordOffset(1) + 5); }, false, {}, {}},
        {"truncated in the names", [](Sample& s) { s.bytes.resize(s.NamesBodyOffset() + 3); }, false, {}, {}},
    };
    TempDir dir;
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sample for each case keeps one kind of damage from reaching the next.
        Sample s;
        c.damage(s);
        WriteHostFile(dir.Host("bad.vol"), s.bytes);
        VolumeRStream vol;
        EXPECT_EQ(vol.Open(dir.Host("bad.vol").c_str()), c.opens);

        const struct {
            u32 id;
            const char* name;
            const Bytes* data;
        } known[] = {{1, "a.txt", &s.a}, {2, "b.txt", &s.b}, {9, nullptr, &s.c}};
        std::set<u32> ids;
        for (const auto& k : known) {
            // Items are tried even when Open returned false, since some cases expect ids to
            // survive that.
            if (!vol.OpenItem(k.id)) continue;
            ids.insert(k.id);
            EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), *k.data) << "id " << k.id;
        }
        EXPECT_EQ(ids, c.ids);
        std::set<std::string> named;
        // "b.txtX" is probed in every case, so a name that wrongly runs on is noticed there too.
        for (const char* name : {"a.txt", "b.txt", "b.txtX"}) {
            // Knowing a size is not enough: an item with an unknown compression method counts as
            // lost because it cannot be opened.
            if (vol.GetItemSize(name) >= 0 && vol.OpenItem(name, false)) named.insert(name);
        }
        EXPECT_EQ(named, c.named);
    }
}

TEST(Volume, MissingFileIsRefused) {
    TempDir dir;
    VolumeRStream vol;
    EXPECT_FALSE(vol.Open(dir.Host("none.vol").c_str()));
    // After a failed Open the object stays usable and behaves as an empty volume.
    EXPECT_EQ(vol.GetItemCount(), 0);
    EXPECT_FALSE(vol.OpenItem(1u));
}

TEST(Volume, LooseFilesStandInWhenAnOverrideNamesTheirDirectories) {
    TempDir dir;
    std::filesystem::create_directories(dir.Host("loose/b"));
    WriteHostFile(dir.Host("loose/b/note.txt"), Text("from the disk"));
    pvol::VolumeWriter w;
    w.Add("note.txt", Text("from the volume"), VOL_STORED);
    w.Add("other.txt", Text("volume only"), VOL_STORED);
    ASSERT_TRUE(w.Save(dir.Host("o.vol")));

    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("o.vol").c_str()));
    // The override pairs an extension, given without its dot, with directories separated by
    // semicolons. "loose/a" is never created, so the search has to pass over a missing directory
    // and go on to "loose/b".
    vol.AddOverride("TXT", (dir.Host("loose/a") + ";" + dir.Host("loose/b")).c_str());

    // The current directory belongs to the whole process, so looking for loose files must leave it
    // as it was.
    char before[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(vol.OpenItem("note.txt", true));
    EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), Text("from the disk"));
    // 13 is the length of the loose text; the copy in the volume has 15 bytes.
    EXPECT_EQ(vol.GetItemSize("note.txt"), 13);
    // Passing false bypasses the override, even though the loose file still exists.
    ASSERT_TRUE(vol.OpenItem("note.txt", false));
    EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), Text("from the volume"));
    // No loose file has this name, so the lookup falls back to the volume.
    ASSERT_TRUE(vol.OpenItem("other.txt", true));
    EXPECT_EQ(ReadAll(&vol, vol.GetCurrentSize()), Text("volume only"));
    char after[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(before, after);
}
