/*
 * Checks the volume writer against the reading side in core: RLE output is decoded by RLERStream,
 * a saved volume is reopened with VolumeRStream, and the built pvol program is run as a separate
 * process to pack, list and extract. The first two tests call the writer directly and compare with
 * bytes held in memory. The last goes through files in a temporary directory and judges the tool
 * by its exit status, its listing and the files it extracts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/volume.h"
#include "pvol/pvol_writer.h"
#include "support/tempdir.h"

namespace {

using pvol::Bytes;

// The sequence of std::mt19937 is fixed by the standard, so a seed gives the same bytes on each
// run and a failure can be repeated. Each byte is the low eight bits of one draw.
Bytes Random(std::size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<u8>(rng());
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Decodes exactly size bytes, then asks for one more. The caller compares only those size bytes,
// so the extra read is what catches an encoding that yields too much. With size 0 just that end
// check runs.
Bytes RleDecode(Bytes packed, std::size_t size) {
    MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
    RLERStream rle(&mem);
    Bytes out(size);
    if (size > 0) {
        EXPECT_TRUE(rle.Read(static_cast<u32>(size), out.data()));
    }
    // Nothing is left over: the next read finds the end of the data.
    u8 extra = 0;
    EXPECT_FALSE(rle.Read(1, &extra));
    return out;
}

}  // namespace

TEST(PvolWriter, RleEncoderOutputIsWhatRLERStreamReads) {
    Bytes mixed;
    // Every fifth k gives a run of 1 + k % 300 bytes, up to 296 at k = 295, and the others give 1
    // to 3. Neighbouring values differ by 31 modulo 256, so adjacent runs never merge into one.
    for (int k = 0; k < 500; ++k) {
        const std::size_t run = static_cast<std::size_t>(k % 5 == 0 ? 1 + k % 300 : 1 + k % 3);
        mixed.insert(mixed.end(), run, static_cast<u8>(k * 31));
    }
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {7}},
        {"two equal", {7, 7}},
        {"run of 127", Bytes(127, 1)},
        {"run of 128", Bytes(128, 1)},
        {"run of 300", Bytes(300, 0x80)},
        {"literals of 127", Random(127, 1)},
        {"literals of 128", Random(128, 2)},
        {"random 10 KB", Random(10000, 3)},
        {"mixed", mixed},
    };
    // The lengths 127 and 128 sit on either side of the longest run one control byte can hold, for
    // repeats and for literals alike.
    for (const auto& c : cases) {
        EXPECT_EQ(RleDecode(pvol::RleEncode(c.data), c.data.size()), c.data) << c.name;
    }
    // Hand-checked: 200 equal bytes are a run of 127 and a run of 73; short
    // repeats stay literal.
    EXPECT_EQ(pvol::RleEncode(Bytes(200, 'x')), (Bytes{0xFF, 'x', 0xC9, 'x'}));
    // The control byte's top bit marks a run and the low seven bits are the count: 0x03 is
    // followed by three literals, 0x83 by one byte to repeat three times.
    EXPECT_EQ(pvol::RleEncode(Text("aabccc")), (Bytes{0x03, 'a', 'a', 'b', 0x83, 'c'}));
}

TEST(PvolWriter, VolumeRoundTripsThroughVolumeRStream) {
    TempDir dir;
    struct Item {
        const char* name;  // null: unnamed
        u32 id;
        VolumeCompression method;
        Bytes data;
    };
    // The order matters: an item's position here is its index in the volume, and the stored sizes
    // at the end are checked by index.
    std::vector<Item> items = {
        {"plain.bin", 0, VOL_STORED, Random(3001, 4)},
        {"text.lzh", 77, VOL_LZH, Text(std::string(5000, ' ') + "after the spaces, some text")},
        {"runs.rle", 12, VOL_RLE, Bytes(1000, 0)},
        {nullptr, 0xCAFE, VOL_LZH, Random(777, 5)},
        {"empty.raw", 3, VOL_STORED, {}},
        {"empty.lzh", 4, VOL_LZH, {}},
    };
    pvol::VolumeWriter w;
    for (const Item& it : items) {
        if (it.name) {
            w.Add(it.name, it.data, it.method, it.id);
        } else {
            w.AddUnnamed(it.id, it.data, it.method);
        }
    }
    ASSERT_TRUE(w.Save(dir.Host("round.vol")));

    VolumeRStream vol;
    ASSERT_TRUE(vol.Open(dir.Host("round.vol").c_str()));
    ASSERT_EQ(vol.GetItemCount(), static_cast<i32>(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        const i32 index = static_cast<i32>(k);
        EXPECT_EQ(vol.GetItem(index).id, it.id);
        EXPECT_EQ(vol.GetItem(index).compression, it.method);
        EXPECT_EQ(vol.GetItem(index).size, it.data.size());
        if (it.name) {
            EXPECT_STREQ(vol.GetItemName(index), it.name);
            ASSERT_TRUE(vol.OpenItem(it.name, false)) << it.name;
        } else {
            EXPECT_EQ(vol.GetItemName(index), nullptr);
            ASSERT_TRUE(vol.OpenItem(it.id));
        }
        // The buffer takes its size from the opened item, so a wrong size also fails the
        // comparison below. Empty items skip the read.
        Bytes out(vol.GetCurrentSize());
        if (!out.empty()) {
            ASSERT_TRUE(vol.Read(static_cast<u32>(out.size()), out.data()));
        }
        EXPECT_EQ(out, it.data) << k;
    }
    EXPECT_EQ(vol.GetItemStoredSize(0), 3001u);
    EXPECT_EQ(vol.GetItemStoredSize(2), 16u);  // 1000 zeros: 7 runs of 127 and one of 111
}

TEST(PvolTool, PacksListsAndExtracts) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string tool = (self.parent_path() / "pvol").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "pvol is not built beside the tests";

    TempDir dir;
    const Bytes text = Text("The volume tool packs this text.\n" + std::string(300, '-') + "\nend\n");
    const Bytes noise = Random(5000, 6);
    const Bytes runs = Bytes(400, 'R');
    ASSERT_TRUE(pvol::WriteHostFile(dir.Host("Text.txt"), text));
    ASSERT_TRUE(pvol::WriteHostFile(dir.Host("noise.dat"), noise));
    ASSERT_TRUE(pvol::WriteHostFile(dir.Host("runs.raw"), runs));

    // Both output streams go to out.txt, which each run overwrites, so a listing has to be read
    // before the next command.
    auto run = [&](const std::string& args) {
        return std::system((tool + " " + args + " > " + dir.Host("out.txt") + " 2>&1").c_str());
    };
    ASSERT_EQ(run("pack " + dir.Host("s.vol") + " " + dir.Host("Text.txt") + " plain:" + dir.Host("noise.dat") +
                  " rle:" + dir.Host("runs.raw")),
              0);
    ASSERT_EQ(run("list " + dir.Host("s.vol")), 0);
    Bytes listing;
    ASSERT_TRUE(pvol::ReadHostFile(dir.Host("out.txt"), &listing));
    const std::string listed(listing.begin(), listing.end());
    // None of the packed file names contains lzh, plain or rle, so those matches cannot come from
    // the names.
    EXPECT_NE(listed.find("Text.txt"), std::string::npos) << listed;
    EXPECT_NE(listed.find("lzh"), std::string::npos) << listed;
    EXPECT_NE(listed.find("plain"), std::string::npos) << listed;
    EXPECT_NE(listed.find("rle"), std::string::npos) << listed;

    // TEXT.TXT was packed as Text.txt, so this also requires the lookup to ignore case.
    const struct {
        const char* name;
        const Bytes* data;
    } back[] = {{"TEXT.TXT", &text}, {"noise.dat", &noise}, {"runs.raw", &runs}};
    for (const auto& b : back) {
        ASSERT_EQ(run(std::string("extract ") + dir.Host("s.vol") + " " + b.name + " " + dir.Host("x.out")), 0);
        Bytes got;
        ASSERT_TRUE(pvol::ReadHostFile(dir.Host("x.out"), &got));
        EXPECT_EQ(got, *b.data) << b.name;
    }
    // A missing item, a file that is not a volume and an unknown command must each give a non-zero
    // status.
    EXPECT_NE(run("extract " + dir.Host("s.vol") + " missing.txt " + dir.Host("x.out")), 0);
    EXPECT_NE(run("list " + dir.Host("Text.txt")), 0);
    EXPECT_NE(run("frobnicate"), 0);
}
