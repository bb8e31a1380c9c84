// The species table: ranges, ids, shapes and the groups that partition the species.
#include "fishing/species.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fishing {
namespace {

// This walks 0 to kNotAFish inclusive, because the placeholder id has a name and table entries of
// its own.
TEST(SpeciesTable, NamesAndCategoriesCoverEveryIdOnce) {
    std::set<std::string> names;
    for (i32 s = 0; s <= kNotAFish; ++s) {
        // The fatal assertion matters here: the next line builds a std::string from this pointer,
        // which must not be null.
        ASSERT_NE(SpeciesName(s), nullptr) << s;
        names.insert(SpeciesName(s));
        EXPECT_GE(SpeciesCategory(s), 0);
        EXPECT_LT(SpeciesCategory(s), kCategoryCount) << s;
        EXPECT_NE(CategoryName(SpeciesCategory(s)), nullptr);
        EXPECT_GE(SpeciesWariness(s), 0);
        EXPECT_LE(SpeciesWariness(s), 10);
        EXPECT_GE(SpeciesCoverKind(s), 0);
        EXPECT_LE(SpeciesCoverKind(s), 3);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kNotAFish + 1));  // no name twice
    EXPECT_STREQ(SpeciesName(kNotAFish), "NOT_A_FISH");
    // Category 0 is also "Black Bass", so a category of 0 does not tell the placeholder from a
    // bass; the id has to be compared.
    EXPECT_EQ(SpeciesCategory(kNotAFish), 0);
    EXPECT_EQ(SpeciesWariness(kNotAFish), 0);
    EXPECT_EQ(SpeciesCoverKind(kNotAFish), 0);
    EXPECT_EQ(SpeciesShapeRow(kNotAFish, 1), nullptr);
    EXPECT_EQ(SpeciesWeights(kNotAFish).record, 0);

    // The array is sized by kCategoryCount, so a category added without a name here leaves a null
    // entry that no real name equals.
    const char* const categories[kCategoryCount] = {"Black Bass", "Pike",    "Perch",     "Catfish",
                                                    "Trout",      "Panfish", "White Bass"};
    for (i32 c = 0; c < kCategoryCount; ++c) EXPECT_STREQ(CategoryName(c), categories[c]);
}

TEST(SpeciesTable, LookupsOutsideTheTableAnswerNothing) {
    // These are the nearest id on each side of the table and one far beyond it. kNotAFish itself
    // is not among them, since it still has a name.
    for (i32 s : {-1, kNotAFish + 1, 1000}) {
        EXPECT_EQ(SpeciesName(s), nullptr) << s;
        EXPECT_EQ(SpeciesCategory(s), 0);
        EXPECT_EQ(SpeciesWariness(s), 0);
        EXPECT_EQ(SpeciesCoverKind(s), 0);
        EXPECT_EQ(SpeciesWeights(s).upper, 0);
        EXPECT_EQ(StrikeClass(s), 0);
        EXPECT_EQ(SpeciesNoticeGroup(s), NoticeGroup::kNone);
        EXPECT_EQ(SpeciesDepthGroup(s), DepthGroup::kNone);
        EXPECT_EQ(SpeciesRoamGroup(s), RoamGroup::kNone);
    }
    EXPECT_EQ(CategoryName(-1), nullptr);
    EXPECT_EQ(CategoryName(kCategoryCount), nullptr);
    EXPECT_EQ(ShadowName(kShadowCount), nullptr);
    // Size classes run from 1 to 3, so 0 and 4 are the nearest classes outside.
    EXPECT_EQ(SpeciesShapeRow(0, 0), nullptr);
    EXPECT_EQ(SpeciesShapeRow(0, 4), nullptr);
    ASSERT_NE(SpeciesShapeRow(32, 3), nullptr);
    // Comparing addresses shows that the last species in its largest class lands exactly on the
    // last row of the table.
    EXPECT_EQ(SpeciesShapeRow(32, 3), &kSpeciesShapes[kShapeRowCount - 1]);
}

TEST(SpeciesTable, WeightsAreTenthsOfAPoundInOrder) {
    // The loop stops before kNotAFish, whose record of 0 would fail these strict inequalities.
    for (i32 s = 0; s < kSpeciesCount; ++s) {
        const SpeciesRecord w = SpeciesWeights(s);
        EXPECT_GT(w.lower, 0) << s;
        EXPECT_LT(w.lower, w.upper) << s;
        EXPECT_LT(w.upper, w.record) << s;
    }
    struct Row { i32 species; const char* name; i32 category; SpeciesRecord w; i32 wariness, cover; };
    // Weights read as tenths: 30, 100 and 222 stand for 3.0, 10.0 and 22.2 pounds. The category
    // numbers index the names listed in the first test, so 3 is "Catfish".
    const Row rows[] = {
        {0, "Largemouth Bass", 0, {30, 100, 222}, 8, 3},
        {10, "Blue Catfish", 3, {70, 250, 1092}, 4, 0},
        {13, "Redeared Sunfish", 5, {10, 30, 51}, 6, 1},
        {17, "Walleye", 2, {30, 100, 250}, 9, 2},
        {28, "Brown Trout", 4, {30, 80, 400}, 10, 0},
        {32, "Sacramento Perch", 5, {5, 15, 22}, 7, 1},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(SpeciesName(r.species), r.name);
        EXPECT_EQ(SpeciesCategory(r.species), r.category) << r.name;
        EXPECT_EQ(SpeciesWeights(r.species).lower, r.w.lower) << r.name;
        EXPECT_EQ(SpeciesWeights(r.species).upper, r.w.upper) << r.name;
        EXPECT_EQ(SpeciesWeights(r.species).record, r.w.record) << r.name;
        EXPECT_EQ(SpeciesWariness(r.species), r.wariness) << r.name;
        EXPECT_EQ(SpeciesCoverKind(r.species), r.cover) << r.name;
    }
}

// Three patterns are allowed: a file for each class at scale 1, one file with scales that grow, or
// one file at scale 1 throughout. A species in none of the sets below must follow the last one.
TEST(SpeciesTable, ShapeRowsShareAFileOnlyWhenTheScalesGrow) {
    const std::set<i32> ownFiles = {0, 1, 8, 16, 22};
    const std::set<i32> catfish = {9, 10, 14, 19, 27};
    const std::set<i32> trout = {3, 28, 29, 30};
    for (i32 s = 0; s < kSpeciesCount; ++s) {
        const SpeciesShape* rows[3] = {SpeciesShapeRow(s, 1), SpeciesShapeRow(s, 2), SpeciesShapeRow(s, 3)};
        for (const SpeciesShape* row : rows) {
            ASSERT_NE(row, nullptr);
            const std::string file = row->file;
            // A name shorter than four characters would wrap the unsigned subtraction, and substr
            // would then throw and fail the test.
            EXPECT_EQ(file.substr(file.size() - 4), ".qvx") << s;
            EXPECT_EQ(row->scaleY, 1.0f) << s;
            EXPECT_EQ(row->scaleX, row->scaleZ) << s;
        }
        // The left side is made a std::string so that the text is compared; two char pointers
        // would compare addresses.
        const bool sameFile = std::string(rows[0]->file) == rows[1]->file && std::string(rows[1]->file) == rows[2]->file;
        // Comparing two truth values checks both directions: listed species must use differing
        // files, and the others must use a single one.
        EXPECT_EQ(sameFile, ownFiles.count(s) == 0) << s;
        // Species 10 expects 1, 1.2 and 1.4, species 28 expects 1, 1.15 and 1.25, and species 7
        // expects 1 three times.
        const f32 expected[3] = {1.0f, catfish.count(s) ? 1.2f : trout.count(s) ? 1.15f : 1.0f,
                                 catfish.count(s) ? 1.4f : trout.count(s) ? 1.25f : 1.0f};
        for (i32 c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(rows[c]->scaleX, expected[c]) << s << " class " << c + 1;
    }
    EXPECT_STREQ(SpeciesShapeRow(0, 3)->file, "largemth3.qvx");
    EXPECT_STREQ(SpeciesShapeRow(8, 1)->file, "whiterockb1.qvx");
    EXPECT_STREQ(SpeciesShapeRow(7, 2)->file, "blackcrappie.qvx");
    EXPECT_STREQ(SpeciesShapeRow(32, 3)->file, "sacmntop.qvx");

    const char* const shadows[kShadowCount] = {"shadow.qvx",    "shadowMusk.qvx", "shadowWalleye.qvx", "shadowCat.qvx",
                                               "shadowSlmn.qvx", "shadowSun.qvx", "shadowWhtBass.qvx"};
    for (i32 i = 0; i < kShadowCount; ++i) EXPECT_STREQ(ShadowName(i), shadows[i]);
}

// Every species lies in exactly one roaming, notice and depth group; the
// groups agree with the tournament categories where they should.
TEST(SpeciesTable, GroupsPartitionTheSpecies) {
    // The group's number is the index into its tally, so these arrays must be enlarged along with
    // the enums; a larger value would write past the end.
    i32 roam[4] = {}, notice[8] = {}, depth[12] = {};
    for (i32 s = 0; s < kSpeciesCount; ++s) {
        const RoamGroup r = SpeciesRoamGroup(s);
        const NoticeGroup n = SpeciesNoticeGroup(s);
        const DepthGroup d = SpeciesDepthGroup(s);
        EXPECT_NE(r, RoamGroup::kNone) << s;
        EXPECT_NE(n, NoticeGroup::kNone) << s;
        EXPECT_NE(d, DepthGroup::kNone) << s;
        ++roam[static_cast<i32>(r)];
        ++notice[static_cast<i32>(n)];
        ++depth[static_cast<i32>(d)];
        // These checks run one way: a kD species must be a pike, but a pike in another notice
        // group would not fail here.
        if (n == NoticeGroup::kD) {
            EXPECT_EQ(SpeciesCategory(s), 1) << s;  // pike
        }
        if (n == NoticeGroup::kF) {
            EXPECT_EQ(SpeciesCategory(s), 3) << s;  // catfish
            EXPECT_EQ(r, RoamGroup::kBottom) << s;
            EXPECT_EQ(d, DepthGroup::kCatfish) << s;
        }
        if (n == NoticeGroup::kC) {
            EXPECT_EQ(SpeciesCategory(s), 4) << s;  // trout
            EXPECT_EQ(r, RoamGroup::kOpenWater) << s;
        }
        // The equality also fails if a species other than 4, 25 and 26 gets a strike class.
        EXPECT_EQ(StrikeClass(s) != 0, s == 4 || s == 25 || s == 26) << s;
    }
    // The sizes 20, 8 and 5 add up to 33, one for each species. Moving a species between groups
    // therefore changes two of the numbers.
    EXPECT_EQ(roam[static_cast<i32>(RoamGroup::kCover)], 20);
    EXPECT_EQ(roam[static_cast<i32>(RoamGroup::kOpenWater)], 8);
    EXPECT_EQ(roam[static_cast<i32>(RoamGroup::kBottom)], 5);
    // Slot 0 must stay empty, and the other sizes again add up to 33, as do the depth sizes below.
    const i32 noticeSizes[8] = {0, 3, 3, 5, 3, 12, 5, 2};
    for (i32 g = 0; g < 8; ++g) EXPECT_EQ(notice[g], noticeSizes[g]) << g;
    const i32 depthSizes[12] = {0, 4, 1, 5, 3, 1, 2, 5, 7, 2, 2, 1};
    for (i32 g = 0; g < 12; ++g) EXPECT_EQ(depth[g], depthSizes[g]) << g;

    EXPECT_EQ(StrikeClass(4), 1);
    EXPECT_EQ(StrikeClass(26), 1);
    EXPECT_EQ(StrikeClass(25), 2);
    EXPECT_EQ(StrikeClass(0), 0);
    for (i32 s = 0; s < kSpeciesCount; ++s) EXPECT_EQ(SpeciesNeverJumps(s), s == 17 || s == 24) << s;
}

}  // namespace
}  // namespace fishing
