// The ".gsv" writer: the layout it writes, what it refuses, and its reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gsv/gsv_writer.h"
#include "support/tempdir.h"

namespace {

// The characters without a closing NUL: "interface" gives 9 bytes, "" gives none.
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

TEST(GsvWriter, LayoutAndListing) {
    const std::vector<gsv::Member> members = {{"Title.gsi", Bytes("interface")}, {"title.pal", Bytes("")}};
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(gsv::BuildVolume(members, &bytes, &error)) << error;
    // Each of the two members takes 8 bytes of index (16 together) and a 28-byte record in front
    // of its data; the data are 9 bytes for "interface" and 0 for the empty member.
    ASSERT_EQ(bytes.size(), GSV_HEADER_SIZE + 16 + 2 * 28 + 9);
    // The length is given because a plain literal would end at its NUL and compare 8 characters
    // with 9.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), std::string("GSVolume\0", 9));
    // Low byte first: 2000 is 0x07D0, so byte 9 holds 0xD0 and byte 10 holds 0x07.
    EXPECT_EQ(bytes[9] | (bytes[10] << 8), 2000);
    EXPECT_EQ(bytes[11] | (bytes[12] << 8), 2);

    gsv::Listing listing;
    ASSERT_TRUE(gsv::ReadVolume(bytes, &listing, &error)) << error;
    ASSERT_EQ(listing.members.size(), 2u);
    const gsv::Layout layout;
    EXPECT_EQ(listing.members[0].name, "TITLE.GSI");
    EXPECT_EQ(listing.members[0].hash, gsv::MemberHash(layout, "Title.gsi"));
    // offset points at the member's record, here straight after the index; dataOffset points at
    // the contents.
    EXPECT_EQ(listing.members[0].offset, GSV_HEADER_SIZE + 16);
    EXPECT_EQ(listing.members[0].size, 9u);
    EXPECT_EQ(std::string(bytes.begin() + listing.members[0].dataOffset,
                          bytes.begin() + listing.members[0].dataOffset + 9),
              "interface");
    EXPECT_EQ(listing.members[1].name, "TITLE.PAL");
    // The second record follows the first one's 28 bytes and its 9 data bytes without padding.
    EXPECT_EQ(listing.members[1].offset, GSV_HEADER_SIZE + 16 + 28 + 9);
    EXPECT_EQ(listing.members[1].size, 0u);
}

TEST(GsvWriter, Refusals) {
    gsv::Layout collide;  // every name hashes to its first letter repeated
    // Names that differ only after the first letter, such as "a.x" and "a.y", then share one hash,
    // which the writer must refuse.
    collide.positions[1] = collide.positions[2] = collide.positions[3] = 0;
    for (u8& w : collide.weights) w = 0;
    gsv::Layout tooNew;
    tooNew.version = 2001;
    gsv::Layout badPosition;
    // Positions count into the 24-byte name field, so 23 is the last one allowed.
    badPosition.positions[2] = 24;
    gsv::Layout old;
    // At this version a name may have 12 characters at most, against 23 at the default one.
    old.version = 1999;

    struct Case {
        const char* what;
        std::vector<std::string> names;
        gsv::Layout layout;
        bool ok;
    };
    // Each length limit is tried at its last accepted value and one above it. "a.x" and "A.X" are
    // one name, since names are stored in upper case.
    const Case cases[] = {
        {"distinct names", {"a.x", "b.x"}, gsv::Layout(), true},
        {"one hash for two names", {"a.x", "a.y"}, collide, false},
        {"the same name twice", {"a.x", "A.X"}, gsv::Layout(), false},
        {"23 characters", {"ABCDEFGHIJKLMNOPQRS.DAT"}, gsv::Layout(), true},
        {"24 characters", {"ABCDEFGHIJKLMNOPQRST.DAT"}, gsv::Layout(), false},
        {"12 characters, old version", {"ABCDEFGH.DAT"}, old, true},
        {"13 characters, old version", {"ABCDEFGHI.DAT"}, old, false},
        {"empty name", {""}, gsv::Layout(), false},
        {"path in the name", {"dir\\a.x"}, gsv::Layout(), false},
        {"bar in the name", {"v.gsv|a.x"}, gsv::Layout(), false},
        {"version above 2000", {"a.x"}, tooNew, false},
        {"hash position above 23", {"a.x"}, badPosition, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<gsv::Member> members;
        for (const std::string& n : c.names) members.push_back({n, Bytes("data")});
        std::vector<u8> bytes;
        std::string error;
        EXPECT_EQ(gsv::BuildVolume(members, &bytes, &error, c.layout), c.ok) << error;
        // A refusal must give its reason and a success must leave the text empty; error is new for
        // each case, so nothing carries over.
        EXPECT_EQ(error.empty(), c.ok);
    }
}

TEST(GsvWriter, ReaderRefusesDamagedImages) {
    std::vector<u8> good;
    std::string error;
    // A 23-character name: the last byte of its field is its only NUL.
    ASSERT_TRUE(gsv::BuildVolume({{"ABCDEFGHIJKLMNOPQRS.DAT", Bytes("abc")}}, &good, &error));
    struct Case {
        const char* what;
        std::size_t at;
        u8 value;
        std::size_t size;  // 0: keep
    };
    // The image has one member: an 8-byte index entry at GSV_HEADER_SIZE, then the record, which
    // starts with the name. For "version", 0xFF in the high byte turns 0x07D0 into 0xFFD0 (65488),
    // above 2000. For "name NUL", byte 23 of the field becomes 'Z' and the name has no end.
    // "index" and "data" write the 'G' that byte 0 already holds, so only the cut does damage:
    // halfway through the entry, or one byte short of "abc".
    const Case cases[] = {
        {"magic", 0, 'X', 0},          {"version", 10, 0xFF, 0},     {"position", 14, 30, 0},
        {"index", 0, 'G', GSV_HEADER_SIZE + 4},                      {"name NUL", GSV_HEADER_SIZE + 8 + 23, 'Z', 0},
        {"offset", GSV_HEADER_SIZE + 7, 0xFF, 0},                    {"data", 0, 'G', good.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case keeps the damage from adding up.
        std::vector<u8> bytes = good;
        bytes[c.at] = c.value;
        if (c.size) bytes.resize(c.size);
        gsv::Listing listing;
        EXPECT_FALSE(gsv::ReadVolume(bytes, &listing, &error));
    }
}

TEST(GsvTool, PacksListsAndExtracts) {
    // The tool is looked for beside the running test binary, whatever the current directory is.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string tool = (self.parent_path() / "gsv").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "gsv is not built beside the tests";

    TempDir dir;
    ASSERT_TRUE(dir.Valid());
    auto path = [&](const std::string& name) { return dir.Host(name); };
    dir.MakeDir("other");
    const std::vector<u8> gsi = Bytes("interface bytes"), pal(768, 7);
    ASSERT_TRUE(gsv::WriteHostFile(path("Title.gsi"), gsi));
    ASSERT_TRUE(gsv::WriteHostFile(path("Title.pal"), pal));
    ASSERT_TRUE(gsv::WriteHostFile(path("other/Title.gsi"), gsi));
    auto run = [&](const std::string& args) {
        // Each run overwrites out.txt, so it holds the output and errors of the latest command
        // alone; 0 means the tool succeeded.
        return std::system((tool + " " + args + " > " + path("out.txt") + " 2>&1").c_str());
    };

    ASSERT_EQ(run("pack " + path("Title.gsv") + " " + path("Title.gsi") + " " + path("Title.pal")), 0);
    ASSERT_EQ(run("list " + path("Title.gsv")), 0);
    std::vector<u8> out;
    ASSERT_TRUE(gsv::ReadHostFile(path("out.txt"), &out));
    const std::string listed(out.begin(), out.end());
    EXPECT_NE(listed.find("version 2000, 2 members"), std::string::npos) << listed;
    EXPECT_NE(listed.find("TITLE.GSI"), std::string::npos) << listed;
    EXPECT_NE(listed.find("TITLE.PAL"), std::string::npos) << listed;

    // The lower-case name must find the member listed as TITLE.PAL.
    ASSERT_EQ(run("extract " + path("Title.gsv") + " title.pal " + path("x.out")), 0);
    std::vector<u8> back;
    ASSERT_TRUE(gsv::ReadHostFile(path("x.out"), &back));
    EXPECT_EQ(back, pal);
    EXPECT_NE(run("extract " + path("Title.gsv") + " none.pal " + path("x.out")), 0);

    // Two files of one name have one hash: refused, nothing written.
    EXPECT_NE(run("pack " + path("Dup.gsv") + " " + path("Title.gsi") + " " + path("other/Title.gsi")), 0);
    EXPECT_FALSE(std::filesystem::exists(path("Dup.gsv")));
    // This file begins with "interface" and not with the volume's magic, so listing it must fail.
    EXPECT_NE(run("list " + path("Title.gsi")), 0);
}

}  // namespace
