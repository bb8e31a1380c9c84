// Pro tips over a fake clip folder: the clip table, rotation through the
// categories, the reset once every candidate has played, a missing clip, and
// the last resort that still names clips of the table.
#include "screens/protips.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/random.h"
#include "fishing/species.h"
#include "mkdata/mkdata.h"

namespace {

using namespace screens;

i32 NumberOf(const char* name) {
    i32 n = 0;
    return std::sscanf(name, "Avis\\PT%d.avi", &n) == 1 ? n : -1;
}

// A clip folder holding the clips named present, and the situation given.
struct Folder final : ProTipGame {
    ProTipSituation Situation() override { return situation; }
    std::string FindFile(const char* name) override {
        const i32 n = NumberOf(name);
        looked.push_back(n);
        return present.count(n) != 0 ? std::string("/data/") + name : std::string();
    }
    bool PlayClip(const char* path) override {
        played.push_back(NumberOf(path + 6));
        return true;
    }

    std::set<i32> present;        // clip numbers whose file exists
    std::vector<i32> looked;      // clip numbers asked for
    std::vector<i32> played;
    ProTipSituation situation;
};

i32 IndexOf(i32 number) {
    for (i32 i = 1; i <= kProTipClips; ++i)
        if (ProTipClipNumber(i) == number) return i;
    return 0;
}

i32 CategoryOf(i32 index) {
    for (i32 c = 0; c < kProTipCategories; ++c)
        if (index >= ProTipCategoryFirst(c) && index <= ProTipCategoryLast(c)) return c;
    return -1;
}

class ProTips : public ::testing::Test {
protected:
    void SetUp() override {
        InitRandom();
        ResetProTips();
        for (i32 i = 1; i <= kProTipClips; ++i) folder.present.insert(ProTipClipNumber(i));
    }
    void TearDown() override { ResetProTips(); }
    Folder folder;
};

TEST(ProTipTable, ClipNumbersAndCategories) {
    struct Case { i32 index, number; };
    const Case cases[] = {{0, 0}, {1, 3401}, {97, 3497}, {98, 3503}, {113, 3511}, {115, 3521}, {140, 3501}, {160, 3569}, {161, 0}};
    for (const Case& c : cases) EXPECT_EQ(ProTipClipNumber(c.index), c.number) << c.index;
    std::set<i32> numbers;
    for (i32 i = 1; i <= kProTipClips; ++i) numbers.insert(ProTipClipNumber(i));
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kProTipClips));  // no clip twice
    EXPECT_EQ(ProTipClipPath(3401), "Avis\\PT3401.avi");
    EXPECT_EQ(ProTipCategoryFirst(0), 1);
    EXPECT_EQ(ProTipCategoryLast(0), 14);
    EXPECT_EQ(ProTipCategoryFirst(13), 140);
    EXPECT_EQ(ProTipCategoryLast(13), 160);
    for (i32 c = 1; c < kProTipCategories; ++c) EXPECT_EQ(ProTipCategoryFirst(c), ProTipCategoryLast(c - 1) + 1);
}

// The sample data holds a clip for every tip of the table, in its order.
TEST(ProTipTable, TheSampleDataHasEveryClip) {
    std::vector<i32> table;
    for (i32 i = 1; i <= kProTipClips; ++i) table.push_back(ProTipClipNumber(i));
    EXPECT_EQ(mkdata::ProTipClipNumbers(), table);
}

TEST_F(ProTips, SuccessiveRequestsRotateThroughCategories) {
    std::vector<i32> categories;
    for (i32 n = 0; n < 20; ++n) {
        const i32 cursor = gProTips.categoryCursor;
        const i32 number = PlayProTip(folder);
        ASSERT_NE(number, 0);
        categories.push_back(CategoryOf(IndexOf(number)));
        // The first category with a clip from where the cursor stood; the cursor moves on by one.
        i32 expected = -1;
        for (i32 k = 0; k < kProTipCategories && expected < 0; ++k)
            if (gProTips.chosen[(cursor + k) % kProTipCategories] != 0) expected = (cursor + k) % kProTipCategories;
        EXPECT_EQ(categories.back(), expected) << "request " << n;
        EXPECT_EQ(gProTips.categoryCursor, (cursor + 1) % kProTipCategories) << "request " << n;
    }
    EXPECT_NE(categories[0], categories[1]);
    // Each clip played is marked and not offered again before a reset (none in the first six).
    const std::vector<i32> first(folder.played.begin(), folder.played.begin() + 6);
    EXPECT_EQ(std::set<i32>(first.begin(), first.end()).size(), first.size());
}

TEST_F(ProTips, EveryCandidatePlayedClearsTheMarksAtTheNextRequest) {
    // Only the lake-fish category (one candidate) and category 5 can offer a clip.
    for (i32 c = 0; c < kProTipCategories; ++c)
        if (c != 5 && c != 6)
            for (i32 i = ProTipCategoryFirst(c); i <= ProTipCategoryLast(c); ++i) gProTips.playMark[i] = 1000;
    gProTips.resetPending = false;
    const i32 first = PlayProTip(folder);
    ASSERT_NE(first, 0);
    // Play until the categories run dry: then fewer than two have clips and a reset is pending.
    for (i32 n = 0; n < 12 && !gProTips.resetPending; ++n) PlayProTip(folder);
    ASSERT_TRUE(gProTips.resetPending);
    const i32 again = PlayProTip(folder);
    EXPECT_NE(again, 0);
    // After the reset the marks of the other categories were cleared too.
    i32 marked = 0;
    for (i32 i = 1; i <= kProTipClips; ++i) marked += gProTips.playMark[i] != 0 ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

TEST_F(ProTips, AMissingClipCostsAnAttemptAndIsNotMarked) {
    EvaluateProTipSituation(folder.situation);
    std::vector<i32> order;
    for (i32 c = 0; c < kProTipCategories; ++c)
        if (gProTips.chosen[c] != 0) order.push_back(c);
    ASSERT_GE(order.size(), 2u);
    // The first category's candidates are all absent.
    for (i32 i = ProTipCategoryFirst(order[0]); i <= ProTipCategoryLast(order[0]); ++i)
        folder.present.erase(ProTipClipNumber(i));
    const i32 number = PlayProTip(folder);
    ASSERT_NE(number, 0);
    EXPECT_NE(CategoryOf(IndexOf(number)), order[0]);
    EXPECT_EQ(folder.looked.size(), 2u);
    EXPECT_EQ(gProTips.playMark[IndexOf(folder.looked[0])], 0);
    EXPECT_EQ(gProTips.playMark[IndexOf(number)], kProTipPlayed);
}

TEST_F(ProTips, TheLastResortNamesOnlyClipsOfTheTable) {
    for (i32 i = 1; i <= kProTipClips; ++i) gProTips.playMark[i] = 1000;
    gProTips.resetPending = false;
    folder.present.clear();
    EXPECT_EQ(PlayProTip(folder), 0);
    ASSERT_EQ(folder.looked.size(), 40u);  // 50 attempts less the 10 fresh evaluations
    for (i32 n : folder.looked) EXPECT_NE(IndexOf(n), 0) << n;
    EXPECT_TRUE(gProTips.resetPending);
    for (i32 i = 1; i <= kProTipClips; ++i) ASSERT_EQ(gProTips.playMark[i], 1000);
}

TEST_F(ProTips, TheLakeFishTestPicksOneClip) {
    struct Case { bool black, white, other; i32 index; };
    const Case cases[] = {{true, true, true, 80}, {false, true, true, 81}, {false, false, true, 82},
                          {false, false, false, 83}};
    for (const Case& c : cases) {
        ProTipSituation s;
        s.blackBass = c.black;
        s.whiteBass = c.white;
        s.otherFish = c.other;
        EvaluateProTipSituation(s);
        for (i32 i = 80; i <= 83; ++i) EXPECT_EQ(gProTips.applicable[i], i == c.index) << i;
    }
}

// The lake's fish sort by their species' names: the three black basses, the
// white and striped bass, and every other fish.
TEST(ProTipLakeFish, SpeciesSortIntoTheThreeKinds) {
    for (i32 species = 0; species < fishing::kSpeciesCount; ++species) {
        const std::string name = fishing::SpeciesName(species);
        const bool black = name == "Largemouth Bass" || name == "Smallmouth Bass" || name == "Spotted Bass";
        const bool white = name == "White Bass" || name == "Striped Bass";
        ProTipSituation s;
        NoteLakeFish(&s, species);
        EXPECT_EQ(s.blackBass, black) << name;
        EXPECT_EQ(s.whiteBass, white) << name;
        EXPECT_EQ(s.otherFish, !black && !white) << name;
    }
}

}  // namespace
