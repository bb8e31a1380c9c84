// The hall of fame's data: one entry pinned byte by byte, the insertion
// order within and between categories, the ten-best cut, cut files and a
// rewrite that fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "career/career_fixture.h"
#include "career/halloffame.h"

namespace {

using career::gHallOfFame;
using career::HallCategory;
using career::HallEntry;
using career::HallOfFame;
using careertest::CareerTest;
using careertest::Put32;
using careertest::PutText;

// The tests fill the global hall through AddEntry or put hand-built bytes in the save folder, then
// load the file again and compare what comes back. AddEntry writes the file itself, so the bytes
// can be checked right after an add without a save call. Entry builds one stored record, Reload
// forces a fresh read from disk, and Names reduces a list to its order. Most tests share
// gHallOfFame, so it must be freed between a change of the file and the next Load.
constexpr i32 kBass = 0, kPike = 1, kWhiteBass = 6;

// Builds one record as it lies in the file: two texts with their NUL, two 32-bit numbers, then the
// category and flag bytes. Entry("three", "h3", ...) is 6 + 3 + 4 + 4 + 1 + 1 = 19 bytes, which
// the cut positions further down rely on.
std::vector<u8> Entry(const std::string& name, const std::string& home, u32 score, u32 second, u8 category,
                      u8 flag) {
    std::vector<u8> b;
    PutText(b, name);
    PutText(b, home);
    Put32(b, score);
    Put32(b, second);
    b.push_back(category);
    b.push_back(flag);
    return b;
}

class HallTest : public CareerTest {
protected:
    // Entries left in the global hall would make the next test's Load keep them instead of reading
    // that test's own file.
    void TearDown() override {
        gHallOfFame.Free();
        CareerTest::TearDown();
    }
    // The first Free is needed because Load does nothing on a hall that is already loaded. The
    // entries are copied out before the second Free empties the hall.
    std::vector<HallEntry> Reload() {
        gHallOfFame.Free();
        gHallOfFame.Load();
        std::vector<HallEntry> out = gHallOfFame.Entries();
        gHallOfFame.Free();
        return out;
    }
    static std::vector<std::string> Names(const std::vector<HallEntry>& entries) {
        std::vector<std::string> out;
        for (const HallEntry& e : entries) out.push_back(e.name);
        return out;
    }
};

TEST_F(HallTest, OneEntryMatchesTheHandWrittenBytesBothWays) {
    // "Ann" of "Austin": 123.4 lb in a tournament of Pike at medium skill,
    // second value 7, flag 1. Category: Pike's code 3 | 0x10 | 1 << 5 = 0x33.
    const std::vector<u8> fixture = {'A',  'n',  'n',  0,    'A',  'u',  's',  't', 'i', 'n', 0,
                                     0xD2, 0x04, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x33, 0x01};
    // The score is stored low byte first: 0xD2 + 0x04 * 256 = 1234. An entry that opens a new
    // category counts as placed, so the add reports true.
    EXPECT_TRUE(gHallOfFame.AddEntry("Ann", "Austin", true, kPike, 1, 1234, 7, 1));
    EXPECT_EQ(SaveFile("HallOfFame.dat"), fixture);

    const std::vector<HallEntry> read = Reload();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Ann");
    EXPECT_EQ(read[0].home, "Austin");
    EXPECT_EQ(read[0].score, 1234);
    EXPECT_EQ(read[0].secondValue, 7u);
    EXPECT_EQ(read[0].category, 0x33);
    EXPECT_EQ(read[0].flag, 1);
    // The rewrite goes through a temporary file, which must be gone once the real file is in
    // place.
    EXPECT_FALSE(dir.Exists(std::string("SaveGames/") + career::kTempHallOfFameFile));
}

// The low four bits hold a species code that is not the group number: group 1 has code 3 and group
// 6 has code 1. A tournament adds 0x10 and the skill is shifted left by five, so a career entry of
// group 6 at skill 2 gives 1 | 2 << 5 = 0x41.
TEST_F(HallTest, CategoriesCombineSpeciesCodeKindAndSkill) {
    struct Case {
        bool tournament;
        i32 group, skill;
        u8 category;
    };
    // The last two cases lie outside the groups 0 to 6 and fall back to code 0, the one kBass has,
    // so both give just the tournament bit.
    for (const Case& c : {Case{true, kBass, 0, 0x10}, Case{false, kBass, 0, 0x00}, Case{false, kWhiteBass, 2, 0x41},
                          Case{true, 2, 1, 0x34}, Case{false, 3, 0, 0x02}, Case{true, 4, 2, 0x55},
                          Case{false, 5, 1, 0x26}, Case{true, 7, 0, 0x10}, Case{true, -1, 0, 0x10}}) {
        EXPECT_EQ(HallCategory(c.tournament, c.group, c.skill), c.category) << c.group << "/" << c.skill;
    }
}

// The category byte is compared before the score: "pike" and "hard" both score 1 but stand apart
// at 0x13 and 0x50. Within a category a new entry goes before the first one that is not better,
// which puts "t50new" above "t50".
TEST_F(HallTest, EntriesGoInCategoryOrderThenBestFirstAndTiesBeforeOlder) {
    HallOfFame& h = gHallOfFame;
    EXPECT_TRUE(h.AddEntry("t50", "", true, kBass, 0, 50, 0, 0));
    EXPECT_TRUE(h.AddEntry("c90", "", false, kBass, 0, 90, 0, 0));  // career: category 0, before 0x10
    EXPECT_TRUE(h.AddEntry("t70", "", true, kBass, 0, 70, 0, 0));
    EXPECT_TRUE(h.AddEntry("t50new", "", true, kBass, 0, 50, 0, 0));  // equal: before the older one
    EXPECT_TRUE(h.AddEntry("t10", "", true, kBass, 0, 10, 0, 0));
    EXPECT_TRUE(h.AddEntry("hard", "", true, kBass, 2, 1, 0, 0));   // 0x50: last
    EXPECT_TRUE(h.AddEntry("pike", "", true, kPike, 0, 1, 0, 0));   // 0x13: between
    EXPECT_EQ(Names(Reload()),
              (std::vector<std::string>{"c90", "t70", "t50new", "t50", "t10", "pike", "hard"}));
}

TEST_F(HallTest, TheFileKeepsTheTenBestOfEveryCategory) {
    // Twelve of the first category and twelve of a later one, scores in a
    // mixed order, and one of a third category between them.
    HallOfFame& h = gHallOfFame;
    // Once ten scores are in, 50 pushes out the 5 that was added first, and the final 1 finds no
    // place. Both ways of losing an entry are thus covered.
    const i32 scores[12] = {5, 90, 40, 70, 10, 100, 60, 30, 80, 20, 50, 1};
    for (i32 s : scores) h.AddEntry(("a" + std::to_string(s)).c_str(), "", false, kBass, 0, s, 0, 0);
    h.AddEntry("mid", "", true, kBass, 0, 3, 0, 0);
    for (i32 s : scores) h.AddEntry(("b" + std::to_string(s)).c_str(), "", true, kBass, 2, s, 0, 0);
    const std::vector<HallEntry> read = Reload();
    // 10 + 1 + 10 entries: the limit counts each category anew, so "mid" at 0x10 neither takes a
    // place from its neighbours nor loses its own.
    ASSERT_EQ(read.size(), 21u);
    EXPECT_EQ(read[0].name, "a100");
    EXPECT_EQ(read[9].name, "a10");
    EXPECT_EQ(read[10].name, "mid");
    EXPECT_EQ(read[11].name, "b100");
    EXPECT_EQ(read[20].name, "b10");
    for (std::size_t i = 1; i < read.size(); ++i) {
        if (read[i].category == read[i - 1].category) {
            EXPECT_LE(read[i].score, read[i - 1].score) << i;
        }
        EXPECT_GE(read[i].category, read[i - 1].category) << i;
    }
}

// The return value is stricter than what is kept: an entry in tenth place is stored but reported
// as false.
TEST_F(HallTest, AddReportsAPlaceAmongTheFirstNineOrANewCategory) {
    HallOfFame& h = gHallOfFame;
    for (i32 s = 100; s > 10; s -= 10) EXPECT_TRUE(h.AddEntry("x", "", true, kBass, 0, s, 0, 0)) << s;  // nine
    EXPECT_FALSE(h.AddEntry("tenth", "", true, kBass, 0, 5, 0, 0));
    EXPECT_FALSE(h.AddEntry("below", "", true, kBass, 0, 1, 0, 0));  // not kept at all
    // Eight scores from 100 down to 30 stand above 25, so it comes ninth. It pushes 20 to tenth
    // place and the 5 out.
    EXPECT_TRUE(h.AddEntry("ninth", "", true, kBass, 0, 25, 0, 0));  // before 20: ninth place
    EXPECT_TRUE(h.AddEntry("best", "", true, kBass, 0, 1000, 0, 0));
    EXPECT_TRUE(h.AddEntry("other", "", true, kBass, 1, 0, 0, 0));  // a new category
    const std::vector<HallEntry> read = Reload();
    // The 1000 moved everything down and dropped the 20, leaving ten in the first category with
    // "ninth" last at index 9. The entry of skill 1 makes eleven.
    EXPECT_EQ(read.size(), 11u);
    EXPECT_EQ(read[9].name, "ninth");
}

TEST_F(HallTest, ACutFileLoadsTheCompleteEntriesBeforeTheCut) {
    std::vector<u8> whole;
    for (const auto& e : {Entry("one", "h1", 30, 1, 0x10, 0), Entry("two", "h2", 20, 2, 0x10, 1)})
        whole.insert(whole.end(), e.begin(), e.end());
    const std::vector<u8> third = Entry("three", "h3", 10, 3, 0x10, 0);
    // Cut inside the name, inside the home, inside the numbers and before the flag.
    for (std::size_t keep : {std::size_t{2}, std::size_t{7}, std::size_t{12}, third.size() - 1}) {
        std::vector<u8> file = whole;
        file.insert(file.end(), third.begin(), third.begin() + static_cast<std::ptrdiff_t>(keep));
        PutSaveFile("HallOfFame.dat", file);
        const std::vector<HallEntry> read = Reload();
        EXPECT_EQ(Names(read), (std::vector<std::string>{"one", "two"})) << keep;
    }
    // A text of the full 255 bytes needs no NUL; the next field follows it.
    std::vector<u8> longName(255, 'L');
    std::vector<u8> file = longName;
    const std::vector<u8> rest = Entry("", "home", 9, 0, 0, 0);
    // Skipping the first byte drops the NUL of the empty name, so "home" follows the 255 letters
    // directly. A reader that still looked for a NUL would swallow the home as well.
    file.insert(file.end(), rest.begin() + 1, rest.end());
    PutSaveFile("HallOfFame.dat", file);
    const std::vector<HallEntry> read = Reload();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, std::string(255, 'L'));
    EXPECT_EQ(read[0].home, "home");
    EXPECT_EQ(read[0].score, 9);
}

TEST_F(HallTest, LoadReadsOnceUntilFreed) {
    PutSaveFile("HallOfFame.dat", Entry("one", "", 1, 0, 0, 0));
    HallOfFame h;
    ASSERT_TRUE(h.Load());
    EXPECT_EQ(h.Entries().size(), 1u);
    // The file is now empty, yet the second Load must leave the one entry in memory. Only after
    // Free does Load see the new content.
    PutSaveFile("HallOfFame.dat", {});
    h.Load();
    EXPECT_EQ(h.Entries().size(), 1u);
    h.Free();
    EXPECT_FALSE(h.IsLoaded());
    h.Load();
    EXPECT_TRUE(h.Entries().empty());
}

TEST_F(HallTest, AFailedRewriteKeepsTheOldFileAndReportsIt) {
    const std::vector<u8> old = Entry("old", "", 5, 0, 0x10, 0);
    PutSaveFile("HallOfFame.dat", old);
    // A folder with the temporary file's name makes it impossible to create that file.
    dir.MakeDir(std::string("SaveGames/") + career::kTempHallOfFameFile);
    // A 9 beats the stored 5 and would take first place, so false here comes from the failed write
    // and not from the ranking.
    EXPECT_FALSE(gHallOfFame.AddEntry("new", "", true, kBass, 0, 9, 0, 0));
    EXPECT_FALSE(gHallOfFame.LastWriteOk());
    EXPECT_EQ(SaveFile("HallOfFame.dat"), old);
    // The hall must not stay loaded with "new" in it, or memory would differ from the file that
    // was kept.
    EXPECT_FALSE(gHallOfFame.IsLoaded());
}

}  // namespace
