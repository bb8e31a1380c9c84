/*
 * Checks how a name table domain is filled from a binary list, either inside a tagged chunk or at
 * the current position of an open file. NameList builds the raw bytes, the fixture's Write stores
 * them behind an unrelated chunk in a temporary file, and its Read opens that file anew and
 * returns how many names were added, or -1 if it cannot be opened. The tests share one domain, so
 * it is cleared after each test and between lists read in a loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gsbfile.h"
#include "base/lasterror.h"
#include "base/names.h"
#include "support/tempdir.h"

namespace {

constexpr u32 kDomain = 61101;

// Builds the bytes of a name list: u16 count, then u16 id and text with NUL.
class NameList {
public:
    // The count is written as given and not compared with the entries that follow, so a list can
    // claim 9 and hold 2.
    explicit NameList(u16 count) { U16(count); }
    NameList& Entry(u16 id, const std::string& text, bool terminate = true) {
        U16(id);
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (terminate) bytes.push_back(0);
        return *this;
    }
    std::vector<u8> bytes;

private:
    void U16(u16 v) {
        bytes.push_back(static_cast<u8>(v));
        bytes.push_back(static_cast<u8>(v >> 8));
    }
};

class NameTableReading : public testing::Test {
protected:
    TempDir dir;
    std::string file;
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        file = dir.Program("names.gsa");
        SetLastErr(0);
    }
    void TearDown() override { NameTableClear(kDomain); }

    // A chunk file: "ANM:" with a few bytes, then "TAG:" with the list.
    void Write(const NameList& list) {
        GSBFile f(file.c_str(), "wb");
        ASSERT_TRUE(f.IsOpen());
        ASSERT_TRUE(f.BeginChunk("ANM:"));
        ASSERT_EQ(f.Write("GS", 2), 2u);
        ASSERT_TRUE(f.EndChunk());
        ASSERT_TRUE(f.BeginChunk("TAG:"));
        ASSERT_EQ(f.Write(list.bytes.data(), static_cast<u32>(list.bytes.size())),
                  static_cast<u32>(list.bytes.size()));
        ASSERT_TRUE(f.EndChunk());
    }
    i32 Read(const char* tag) {
        GSBFile f(file.c_str(), "rb");
        return f.IsOpen() ? NameTableRead(kDomain, &f, tag) : -1;
    }
};

TEST_F(NameTableReading, ReadsTheTaggedChunk) {
    // 511 letters and their NUL make 512 bytes, the longest text accepted here; 512 bytes without
    // a NUL end the reading in a later test.
    Write(NameList(3).Entry(1, "Angler.gsb").Entry(2, "Boat.gsb").Entry(5, std::string(511, 'L')));
    EXPECT_EQ(Read("TAG:"), 3);
    EXPECT_STREQ(NameTableGet(kDomain, 1), "Angler.gsb");
    EXPECT_STREQ(NameTableGet(kDomain, 2), "Boat.gsb");
    EXPECT_EQ(std::string(NameTableGet(kDomain, 5)), std::string(511, 'L'));
    EXPECT_EQ(Read("WAY:"), 0);  // no such chunk
}

TEST_F(NameTableReading, IdHoldingAnotherTextIsSkipped) {
    ASSERT_EQ(NameTableAdd(kDomain, 2, "Taken.gsb"), 2u);
    Write(NameList(3).Entry(1, "One.gsb").Entry(2, "Two.gsb").Entry(3, "Three.gsb"));
    // Entry 2 is refused but its text is still consumed, so reading goes on with entry 3 and two
    // names are added.
    EXPECT_EQ(Read("TAG:"), 2);
    EXPECT_EQ(GetLastErr(), GSERR_ID_TAKEN);
    EXPECT_STREQ(NameTableGet(kDomain, 2), "Taken.gsb");
    EXPECT_STREQ(NameTableGet(kDomain, 3), "Three.gsb");
}

TEST_F(NameTableReading, ReadingStopsAtAnOverlongTextOrTheEnd) {
    const struct {
        const char* what;
        NameList list;
        i32 added;
    } cases[] = {
        {"512 bytes without a NUL", NameList(3).Entry(1, "a.gsb").Entry(2, std::string(512, 'x'), false).Entry(3, "c.gsb"),
         1},
        {"a count beyond the data", NameList(9).Entry(1, "a.gsb").Entry(2, "b.gsb"), 2},
        {"a text cut by the end", NameList(2).Entry(1, "a.gsb").Entry(2, "cut", false), 1},
        {"an empty list", NameList(0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NameTableClear(kDomain);
        Write(c.list);
        EXPECT_EQ(Read("TAG:"), c.added);
    }
}

TEST_F(NameTableReading, WithoutATagReadsFromThePosition) {
    {
        // This file has no chunks: the count is its first two bytes, so a reader without a tag can
        // start at position 0.
        const NameList list = NameList(1).Entry(7, "Seven.gsb");
        GSFile f(file.c_str(), "wb");
        ASSERT_EQ(f.Write(list.bytes.data(), static_cast<u32>(list.bytes.size())), list.bytes.size());
    }
    GSFile f(file.c_str(), "rb");
    EXPECT_EQ(NameTableRead(kDomain, &f, nullptr), 1);
    EXPECT_STREQ(NameTableGet(kDomain, 7), "Seven.gsb");
    EXPECT_EQ(NameTableRead(kDomain, nullptr, nullptr), 0);
}

}  // namespace
