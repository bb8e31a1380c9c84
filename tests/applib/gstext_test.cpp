#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gsfile.h"
#include "applib/gstext.h"
#include "gst/gst_writer.h"
#include "gsv/gsv_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/userdirs.h"
#include "support/tempdir.h"

namespace {

std::string Str(const char* s) { return s ? s : "(null)"; }

// Drops every reference of a table, so that it goes.
void Release(GSText* table) {
    while (table && !table->Remove()) {
    }
}

class TextTables : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
    void TearDown() override {
        for (GSText* table : loaded) Release(table);
        for (u32 priority : volumes) GSVolume::RemoveById(priority);
    }

    // Loads a table and has it released after the test.
    GSText* Load(u32 firstId, const std::string& name, u32 flags = 0) {
        GSText* table = LoadText(firstId, name.c_str(), flags);
        if (table) loaded.push_back(table);
        return table;
    }

    // The texts of ids first..first+n-1, "(null)" for a missing one.
    static std::vector<std::string> Texts(u32 first, u32 n) {
        std::vector<std::string> out;
        for (u32 id = first; id < first + n; ++id) out.push_back(Str(GetText(id)));
        return out;
    }

    TempDir dir{true};
    std::vector<GSText*> loaded;
    std::vector<u32> volumes;
};

TEST_F(TextTables, LinesEndAtCrAndEscapesJoinLines) {
    // Three lines, the second ending in a backslash, each ended by CR LF.
    const std::string bytes = "First line\r\nSecond\\\r\nThird\r\n";
    dir.MakeFile("Escaped.gst", bytes);
    dir.MakeFile("Raw.gst", bytes);

    GSText* escaped = Load(500, "Escaped.gst");
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(escaped->count, 2u);
    EXPECT_EQ(GetTextCount(500), 2u);
    EXPECT_EQ(Texts(500, 3), (std::vector<std::string>{"First line", "SecondThird", "(null)"}));

    GSText* raw = Load(600, "Raw.gst", TEXT_RAW);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(GetTextCount(601), 3u);
    EXPECT_EQ(Texts(600, 4), (std::vector<std::string>{"First line", "Second\\", "Third", "(null)"}));
    EXPECT_EQ(GetText(599), nullptr);
}

TEST_F(TextTables, ConversionTable) {
    const struct {
        const char* what;
        std::string bytes;
        u32 flags;
        std::vector<std::string> texts;
    } cases[] = {
        {"CR LF lines", "A\r\nB\r\n", 0, {"A", "B"}},
        {"LF-only lines never end a string", "A\nB\n", 0, {}},
        {"a lone CR ends a string", "A\rB\r", 0, {"A", "B"}},
        {"text after the last CR LF is left out", "A\r\nB", 0, {"A"}},
        {"empty lines", "\r\n\r\n", 0, {"", ""}},
        {"r and n escapes are line feeds", "a\\nb\\rc\r\n", 0, {"a\nb\nc"}},
        {"other escapes stand for the byte", "a\\\\b\\x\\\"\r\n", 0, {"a\\bx\""}},
        {"an escaped LF is kept", "a\\\nb\r\n", 0, {"a\nb"}},
        {"joins chain", "a\\\r\n\\\r\nb\r\nc\r\n", 0, {"ab", "c"}},
        {"a join at the end leaves no string", "a\r\nb\\\r\n", 0, {"a"}},
        {"a backslash at the very end", "x\r\ny\\", 0, {"x"}},
        {"a NUL in the file ends a string", std::string("a\0b\r\n", 5), 0, {"a", "b"}},
        {"raw keeps backslashes", "a\\nb\r\nc\\\r\n", TEXT_RAW, {"a\\nb", "c\\"}},
        {"raw still drops LF", "a\nb\r\n", TEXT_RAW, {"ab"}},
        {"empty file", "", 0, {}},
    };
    u32 n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 first = 1000 + 100 * n;
        const std::string name = "Case" + std::to_string(n++) + ".gst";
        dir.MakeFile(name, c.bytes);
        GSText* table = LoadText(first, name.c_str(), c.flags);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count, c.texts.size());
        std::vector<std::string> expected = c.texts;
        expected.push_back("(null)");  // the id after the table
        EXPECT_EQ(Texts(first, static_cast<u32>(expected.size())), expected);
        Release(table);
        EXPECT_EQ(GetTextCount(first), 0u);
    }
}

TEST_F(TextTables, WrittenTablesReadBack) {
    const std::vector<std::string> texts = {"Plain", "Back\\slash", "Two\nlines", "", "Ends in \\", "\"quoted\"",
                                            "100%"};
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Written.gst"), texts, &error)) << error;
    ASSERT_NE(Load(2000, "Written.gst"), nullptr);
    EXPECT_EQ(Texts(2000, static_cast<u32>(texts.size())), texts);
    EXPECT_EQ(GetTextCount(2000), texts.size());

    // Raw tables keep what they were given.
    const std::vector<std::string> raw = {"C:\\Games\\Kovra", "a\\n"};
    ASSERT_TRUE(gst::WriteTable(dir.Host("Raw.gst"), raw, &error, false)) << error;
    ASSERT_NE(Load(3000, "Raw.gst", TEXT_RAW), nullptr);
    EXPECT_EQ(Texts(3000, 2), raw);

    // The bytes: CR LF after every line, escapes for backslash and line feed.
    std::vector<u8> bytes;
    ASSERT_TRUE(gst::BuildTable({"a\\b", "c\nd"}, &bytes, &error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a\\\\b\r\nc\\nd\r\n");

    // What no line can hold is refused.
    EXPECT_FALSE(gst::BuildTable({"ok", "carriage\rreturn"}, &bytes, &error));
    EXPECT_FALSE(gst::BuildTable({std::string("nul\0", 4)}, &bytes, &error));
    EXPECT_FALSE(gst::BuildTable({"line\nfeed"}, &bytes, &error, false));
}

TEST_F(TextTables, NewestTableWins) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Old.gst"), {"o100", "o101", "o102", "o103", "o104"}, &error));
    ASSERT_TRUE(gst::WriteTable(dir.Host("New.gst"), {"n102", "n103"}, &error));
    GSText* old = Load(100, "Old.gst");
    GSText* newer = Load(102, "New.gst");
    ASSERT_TRUE(old && newer);

    EXPECT_EQ(Texts(100, 6), (std::vector<std::string>{"o100", "o101", "n102", "n103", "o104", "(null)"}));
    EXPECT_EQ(FindTextTable(103), newer);
    EXPECT_EQ(FindTextTable(104), old);
    EXPECT_EQ(GetTextCount(102), 2u);
    EXPECT_EQ(GetTextCount(104), 5u);

    // Unloading the newer table uncovers the older one.
    EXPECT_TRUE(UnloadText(103));
    loaded.pop_back();
    EXPECT_EQ(Str(GetText(102)), "o102");
    EXPECT_EQ(GetTextCount(102), 5u);
}

TEST_F(TextTables, LoadingAgainSharesTheTable) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Shared.gst"), {"s0", "s1"}, &error));
    GSText* first = LoadText(700, "Shared.gst", 0);
    ASSERT_NE(first, nullptr);
    // Another spelling of the same file, another first id: the same table.
    GSText* again = LoadText(900, "SHARED.GST", TEXT_RAW);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->refs, 2);
    EXPECT_EQ(first->firstId, 700u);
    EXPECT_EQ(GetText(900), nullptr);

    EXPECT_FALSE(UnloadText(701));  // one reference left
    EXPECT_EQ(Str(GetText(701)), "s1");
    EXPECT_TRUE(UnloadText(700));
    EXPECT_EQ(GetText(700), nullptr);
    EXPECT_EQ(FindResource("Shared.gst"), nullptr);
    EXPECT_FALSE(UnloadText(700));
}

TEST_F(TextTables, TablesComeFromVolumes) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(gst::BuildTable({"v0", "v1", "v2"}, &bytes, &error));
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Texts.gsv"), {{"Packed.gst", bytes}, {"Other.gst", {'x', '\r', '\n'}}},
                                 &error))
        << error;

    // A member of a registered volume, found by its name alone.
    ASSERT_TRUE(GSVolume::Add("Texts.gsv", 77));
    volumes.push_back(77);
    ASSERT_NE(Load(4000, "Packed.gst"), nullptr);
    EXPECT_EQ(Texts(4000, 4), (std::vector<std::string>{"v0", "v1", "v2", "(null)"}));

    // "volume|member" names one member of one volume; the member's size
    // bounds the table.
    ASSERT_NE(Load(5000, "Texts.gsv|Other.gst"), nullptr);
    EXPECT_EQ(Texts(5000, 2), (std::vector<std::string>{"x", "(null)"}));

    EXPECT_EQ(LoadText(6000, "Missing.gst", 0), nullptr);
    EXPECT_EQ(LoadText(6000, "", 0), nullptr);
    EXPECT_EQ(LoadText(6000, nullptr, 0), nullptr);
    EXPECT_EQ(GetTextCount(6000), 0u);
}

TEST_F(TextTables, Groups) {
    // Five lines from id 100: a marker line, two items, a marker line, one item.
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Groups.gst"), {"#First", "a1", "a2", "#Second", "b1"}, &error));
    ASSERT_NE(Load(100, "Groups.gst"), nullptr);

    const struct {
        u32 id;
        char marker;
        i32 n;
        u32 expected;
    } finds[] = {
        {100, '#', 1, 101},  // the first item of the first group
        {101, '#', 2, 104},  // from a group's first item: the next group's
        {100, '#', 2, 104},
        {100, '#', 0, 101},  // n below 1 counts as 1
        {100, '#', -5, 101},
        {100, '#', 3, 0},    // not that many groups
        {102, '#', 1, 104},  // the scan starts at the string before id
        {104, '#', 1, 104},  // ... which is the marker itself here
        {104, '#', 2, 0},
        {100, '$', 1, 0},    // no such marker
        {105, '#', 1, 0},    // no table
    };
    for (const auto& f : finds) {
        SCOPED_TRACE(testing::Message() << f.id << " '" << f.marker << "' " << f.n);
        EXPECT_EQ(FindTextGroup(f.id, f.marker, f.n), f.expected);
    }

    EXPECT_EQ(GetTextGroupSize(100), 5u);  // the table's first id: its count
    EXPECT_EQ(GetTextGroupSize(101), 2u);
    EXPECT_EQ(GetTextGroupSize(104), 1u);
    // Inside a group the marker is the first character of the string before.
    EXPECT_EQ(GetTextGroupSize(102), 0u);  // 'a': "a2" ends it at once
    EXPECT_EQ(GetTextGroupSize(103), 2u);  // 'a': nothing ends it before the table's end
    EXPECT_EQ(GetTextGroupSize(105), 0u);
}

TEST_F(TextTables, MarkerStringAtTheEndHasNoGroup) {
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Tail.gst"), {"#1", "x", "#2"}, &error));
    ASSERT_NE(Load(10, "Tail.gst"), nullptr);
    EXPECT_EQ(FindTextGroup(10, '#', 1), 11u);
    EXPECT_EQ(FindTextGroup(10, '#', 2), 0u);  // the marker found is the last string
    EXPECT_EQ(FindTextGroup(11, '#', 2), 0u);
}

TEST_F(TextTables, MessageGroupsAreAddressedByNumber) {
    // Message texts: group k starts after the k-th marker line.
    std::vector<std::string> texts;
    for (int group = 1; group <= 4; ++group) {
        texts.push_back("#" + std::to_string(group));
        for (int entry = 0; entry < group; ++entry)
            texts.push_back("g" + std::to_string(group) + "e" + std::to_string(entry));
    }
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Messages.gst"), texts, &error));
    ASSERT_NE(Load(1000000, "Messages.gst"), nullptr);
    for (int group = 1; group <= 4; ++group) {
        SCOPED_TRACE(group);
        const u32 id = FindTextGroup(1000000, '#', group);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Str(GetText(id)), "g" + std::to_string(group) + "e0");
        EXPECT_EQ(GetTextGroupSize(id), static_cast<u32>(group));
        EXPECT_EQ(Str(GetText(id + group - 1)), "g" + std::to_string(group) + "e" + std::to_string(group - 1));
    }
    EXPECT_EQ(FindTextGroup(1000000, '#', 5), 0u);
}

TEST_F(TextTables, ModuleTables) {
    // The program's own string table, by the program's file name.
    char module[1024] = {};
    ASSERT_NE(win::GetModuleFileNameA(nullptr, module, sizeof module), 0u);
    std::string program = module;
    program = program.substr(program.find_last_of("/\\") + 1) + ".exe";

    GSText* own = Load(60000, program);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsModule());
    EXPECT_EQ(GetTextCount(60000), TEXT_MODULE_RANGE);
    EXPECT_EQ(GetTextCount(69999), TEXT_MODULE_RANGE);
    EXPECT_EQ(GetTextCount(70000), 0u);
    EXPECT_EQ(Str(GetText(60000)), "Color Depth Not Supported");
    const std::string text = Str(GetText(60001));
    EXPECT_NE(text.find(" by Kovra 3D.\nPlease change"), std::string::npos) << text;
    EXPECT_EQ(text.find('\\'), std::string::npos);
    EXPECT_EQ(GetText(60005), nullptr);  // no such string
    EXPECT_EQ(FindTextGroup(60000, '#', 1), 0u);
    EXPECT_EQ(GetTextGroupSize(60000), 0u);

    // A module without strings still covers its whole range.
    win::layer::RegisterModule("Texts.dll", {});
    ASSERT_NE(Load(80000, "Texts.dll"), nullptr);
    EXPECT_EQ(GetTextCount(80123), TEXT_MODULE_RANGE);
    EXPECT_EQ(GetText(80000), nullptr);
    Release(loaded.back());
    loaded.pop_back();
    EXPECT_TRUE(win::layer::UnregisterModule("Texts.dll"));

    // A module name that no module answers to is read as a text file.
    EXPECT_EQ(LoadText(90000, "Nowhere.dll", 0), nullptr);
    dir.MakeFile("Plain.dll", "p0\r\n");
    GSText* plain = Load(90000, "Plain.dll");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsModule());
    EXPECT_EQ(Str(GetText(90000)), "p0");
    EXPECT_EQ(GetTextCount(90000), 1u);
}

}  // namespace
