// The lure catalogue: its tables (checked against each other and against the
// program menu's own labels), the LureId and TrailerId numbering both ways,
// the menu commands, section "Lure" of the INI file, the saved-game part with
// its clamps and version-1 conversion, the snag class, the "&Lures" menu's
// item states and the random colour draw.
#include "fishing/lurecatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/random.h"
#include "core/stream.h"
#include "fishing/lure.h"
#include "platform/win/user_menu.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using fishing::gLure;
using fishing::gLureHooks;
using fishing::Lure;
using fishing::LureCatalog;

// ---- the tables ------------------------------------------------------------------------

TEST(LureCatalogTables, FamiliesCoverTheModelsInOrderWithPositionsCountingFromZero) {
    // Both ends of a range are inclusive, and the six ranges join without a gap from model 0 to
    // model 35.
    struct Family {
        const char* name;
        int first, last;
    };
    const Family families[] = {{"CrankBait", 0, 4}, {"Topwater", 5, 11}, {"Jig", 12, 13},
                               {"SoftBait", 14, 25}, {"Spoon", 26, 29}, {"Spinner", 30, 35}};
    // The loop bound is the catalogue's own family count, so a family added there needs a row in
    // the list above, or the loop reads past its end.
    for (int f = 0; f < fishing::kLureFamilyCount; ++f) {
        EXPECT_STREQ(LureCatalog::kFamilyNames[f], families[f].name);
        for (int m = families[f].first; m <= families[f].last; ++m) {
            EXPECT_EQ(fishing::GetLureFamily(m), f) << "model " << m;
            // A position restarts at zero in each family: model 7 lies in the range starting at 5,
            // so its position is 7 - 5 = 2. The menu test uses the same positions to find a model
            // inside its family's pop-up.
            EXPECT_EQ(LureCatalog::kModelPositions[m], m - families[f].first) << "model " << m;
        }
    }
}

// An id base is the sum of the colour counts of all earlier rows, so changing one count shifts
// every later id. Saved games and the INI file store those ids.
TEST(LureCatalogTables, IdBasesAreRunningSumsOfTheColourCountsEndedBy1000) {
    int next = 0;
    for (int m = 0; m < fishing::kLureModelCount; ++m) {
        EXPECT_EQ(LureCatalog::kLureIdBases[m], next) << "model " << m;
        next += LureCatalog::kColourCounts[m];
    }
    // After the last model the sum is one past the highest id, so the counts of the 36 models have
    // to add up to 318.
    EXPECT_EQ(next, fishing::kLastLureId + 1);
    // The extra entry after the last model is an end mark and not a running sum: the sum stops at
    // 318 but the entry holds 1000. The ids in between belong to no model, as the numbering tests
    // check.
    EXPECT_EQ(LureCatalog::kLureIdBases[fishing::kLureModelCount], 1000);

    // Trailer ids start at 1 because 0 means that no trailer is fitted. The trailer number also
    // starts at 1, hence the t - 1 when indexing.
    next = 1;
    for (int t = 1; t <= fishing::kTrailerCount; ++t) {
        EXPECT_EQ(LureCatalog::kTrailerIdBases[t - 1], next) << "trailer " << t;
        // Trailer rows follow the model rows in the shared colour tables, so trailer 1 is row 36
        // and trailer 9 is row 44.
        next += LureCatalog::kColourCounts[fishing::kLureModelCount + t - 1];
    }
    EXPECT_EQ(next, fishing::kLastTrailerId + 1);
    EXPECT_EQ(LureCatalog::kTrailerIdBases[fishing::kTrailerCount], 1000);
}

TEST(LureCatalogTables, EveryVariantWithinItsCountHasANameAndColoursAndNoneBeyond) {
    for (int row = 0; row < fishing::kLureTableRows; ++row) {
        const int count = LureCatalog::kColourCounts[row];
        ASSERT_GE(count, 1);
        // These two bounds are assertions because the count decides which half of the row is
        // checked below; with a wrong count the remaining messages would mean nothing.
        ASSERT_LE(count, fishing::kMaxColourVariants);
        for (int c = 0; c < fishing::kMaxColourVariants; ++c) {
            const int main = LureCatalog::kMainColours[row][c], second = LureCatalog::kSecondColours[row][c];
            const char* name = LureCatalog::kColourNames[row][c];
            if (c < count) {
                EXPECT_TRUE(name != nullptr && *name != '\0') << row << "/" << c;
                EXPECT_TRUE(main >= 0 && main < fishing::kColourIndexCount) << row << "/" << c;
                EXPECT_TRUE(second >= 0 && second < fishing::kColourIndexCount) << row << "/" << c;
            } else {
                // Only the null name marks an unused slot. The zeros beside it do not, since 0 is
                // also a real colour index: row 20, variant 2 has 0 as its second colour.
                EXPECT_EQ(name, nullptr) << row << "/" << c;
                EXPECT_EQ(main, 0) << row << "/" << c;
                EXPECT_EQ(second, 0) << row << "/" << c;
            }
        }
    }
}

TEST(LureCatalogTables, ColourPairsAtTheEdgesOfTheTable) {
    struct Pair {
        int row, variant, main, second;
    };
    // Rows up to 35 are models and later ones are trailers, so row 42 is trailer 7 and row 44 is
    // trailer 9. Several entries sit in the last used variant of a row, where a shifted
    // initializer would show.
    const Pair pairs[] = {
        {0, 0, 10, 24},  {0, 9, 15, 20},  {3, 7, 29, 28},  {10, 9, 11, 28}, {13, 5, 21, 28},
        {23, 5, 24, 29}, {32, 3, 10, 2},  {35, 7, 29, 26}, {43, 6, 6, 22},  {44, 2, 28, 29},
        {42, 8, 11, 11}, {20, 2, 28, 0},  {24, 8, 22, 7},  {34, 9, 19, 27}, {29, 0, 2, 10},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(LureCatalog::kMainColours[p.row][p.variant], p.main) << p.row << "/" << p.variant;
        EXPECT_EQ(LureCatalog::kSecondColours[p.row][p.variant], p.second) << p.row << "/" << p.variant;
    }
}

TEST(LureCatalogTables, TrailersCutFromSoftBaitsShareTheirCodesAndColours) {
    // Entry t - 1 is the soft bait model that trailer t is cut from. Trailers 7 to 9 have no such
    // bait here, so the loop stops at 6.
    const int baitOf[] = {14, 16, 17, 18, 20, 24};  // trailers 1..6
    for (int t = 1; t <= 6; ++t) {
        const int row = fishing::kLureModelCount + t - 1, bait = baitOf[t - 1];
        EXPECT_STREQ(LureCatalog::kTrailerCodes[t - 1], LureCatalog::kModelCodes[bait]);
        EXPECT_STREQ(LureCatalog::kTrailerLabels[t - 1], LureCatalog::kModelLabels[bait]);
        // The counts must agree before the loop starts, because the trailer's count is used to
        // index the bait's row as well. A longer trailer row would compare null names.
        ASSERT_EQ(LureCatalog::kColourCounts[row], LureCatalog::kColourCounts[bait]);
        for (int c = 0; c < LureCatalog::kColourCounts[row]; ++c) {
            EXPECT_EQ(LureCatalog::kMainColours[row][c], LureCatalog::kMainColours[bait][c]);
            EXPECT_EQ(LureCatalog::kSecondColours[row][c], LureCatalog::kSecondColours[bait][c]);
            // Trailer 1 spells its last three colours its own way.
            if (t == 1 && c >= 7) continue;
            EXPECT_STREQ(LureCatalog::kColourNames[row][c], LureCatalog::kColourNames[bait][c]);
        }
    }
    // Row 36 is trailer 1. The odd spelling is pinned as it stands, because the menu test compares
    // these names with the program menu's labels letter by letter.
    EXPECT_STREQ(LureCatalog::kColourNames[36][7], "Xmas CIder");
    EXPECT_STREQ(LureCatalog::kColourNames[36][8], "Blue/Fire");
    EXPECT_STREQ(LureCatalog::kColourNames[36][9], "Red/Shad");
    EXPECT_STREQ(LureCatalog::kTrailerCodes[6], "sbpig");
    EXPECT_STREQ(LureCatalog::kTrailerCodes[8], "sbeel");
}

TEST(LureCatalogTables, LengthsOfModelsTrailersAndRigs) {
    struct Length {
        int row;
        int small, medium, large;
    };
    // The three lengths need not rise with the size: row 36 runs 5, 7, 6. A trailer does not take
    // its bait's lengths either, since row 14, the bait of trailer 1, runs 5, 7, 9.
    const Length lengths[] = {{0, 4, 4, 4},  {3, 5, 5, 5},  {11, 9, 9, 9},  {14, 5, 7, 9}, {20, 2, 3, 4},
                              {23, 4, 6, 8}, {26, 2, 3, 3}, {29, 2, 3, 5},  {34, 2, 4, 6}, {35, 3, 3, 3},
                              {36, 5, 7, 6}, {37, 6, 6, 5}, {42, 3, 3, 4},  {44, 3, 3, 4}};
    for (const Length& l : lengths) {
        EXPECT_EQ(LureCatalog::kLengths[l.row][0], l.small) << l.row;
        EXPECT_EQ(LureCatalog::kLengths[l.row][1], l.medium) << l.row;
        EXPECT_EQ(LureCatalog::kLengths[l.row][2], l.large) << l.row;
    }
    // Entry 0 is the length without a rig, so this table is indexed by the rig number itself and
    // has one entry more than there are rigs. Each value is exact in binary, which is why plain
    // equality works.
    const float rigs[] = {0.0f, 1.5f, 6.0f, 12.0f, 2.0f, 1.75f, 1.5f};
    for (int r = 0; r <= fishing::kRigCount; ++r) EXPECT_EQ(LureCatalog::kRigLengths[r], rigs[r]) << r;
    // The names are indexed by rig number minus one, unlike the lengths above: entry 5 names rig
    // 6.
    EXPECT_STREQ(LureCatalog::kRigNames[0], "weightless");
    EXPECT_STREQ(LureCatalog::kRigNames[5], "wacky");
    EXPECT_STREQ(LureCatalog::kSizeLabels[2], "Large");
}

TEST(LureCatalogTables, RattleSizeAndTrailerListsAndAllowedRigs) {
    // One letter a model, 0..35, family by family: y when the item is offered.
    const std::string rattle = std::string("yyyyy") + "yynnynn" + "yn" + "yyyyyyyyyyyy" + "nnnn" + "nnnnnn";
    // The pieces are 5, 7, 2, 12, 4 and 6 letters long, one per family. In the second piece the y
    // letters fall on models 5, 6 and 10.
    const std::string size = std::string("nnnnn") + "yynnnyn" + "yy" + "ynnynnynyyyn" + "yyyy" + "yyyyyy";
    // The lengths are asserted first because the loop indexes both strings by model, and a dropped
    // letter would shift every later answer by one model.
    ASSERT_EQ(rattle.size(), 36u);
    ASSERT_EQ(size.size(), 36u);
    for (int m = 0; m < fishing::kLureModelCount; ++m) {
        EXPECT_EQ(fishing::LureModelInList(LureCatalog::kRattleModels, m), rattle[m] == 'y') << "rattle " << m;
        EXPECT_EQ(fishing::LureModelInList(LureCatalog::kSizeModels, m), size[m] == 'y') << "size " << m;
    }
    for (int m : {12, 13, 27, 28, 30, 31, 32, 33}) EXPECT_TRUE(fishing::LureModelInList(LureCatalog::kTrailerModels, m));
    // Only a sample of the models without trailers is listed, chosen mainly at the edges of the
    // families.
    for (int m : {0, 11, 14, 25, 26, 29, 34, 35}) EXPECT_FALSE(fishing::LureModelInList(LureCatalog::kTrailerModels, m));

    // The rigs each soft bait takes, as rig numbers.
    const std::vector<std::vector<int>> allowed = {
        {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {2, 3},
        {2, 3, 4, 5},       {2, 3, 4, 5},    {2, 3, 4, 5},       {1, 2, 3, 4, 5},    {2, 3, 4, 5},       {1, 2, 3}};
    // Rigs 0 and 7 are tried as well, so a check that lets through a number outside 1 to 6 puts an
    // extra entry in the list and fails. Model 19 is the narrowest case and gives just 2 and 3.
    for (int m = 14; m <= 25; ++m) {
        std::vector<int> got;
        for (int r = 0; r <= 7; ++r)
            if (fishing::LureRigAllowed(m, r)) got.push_back(r);
        EXPECT_EQ(got, allowed[m - 14]) << "model " << m;
    }
    // Models next to the soft bait range and models outside the table must refuse every rig, so
    // callers may pass any model without checking the family first.
    for (int m : {-1, 0, 13, 26, 35, 36})
        for (int r = 0; r <= 6; ++r) EXPECT_FALSE(fishing::LureRigAllowed(m, r)) << m << " rig " << r;
}

// ---- numbering and commands ------------------------------------------------------------------

TEST(LureCatalogIds, EveryLureIdMapsToAModelColourAndBack) {
    // One counter per id. If each ends at exactly 1, no two model and colour pairs share an id and
    // no id is left out.
    std::vector<int> seen(fishing::kLastLureId + 1, 0);
    for (int m = 0; m < fishing::kLureModelCount; ++m)
        for (int c = 0; c < LureCatalog::kColourCounts[m]; ++c) {
            const int id = fishing::LureIdOf(m, c);
            // This has to be an assertion, because the id indexes the counters on the next line.
            ASSERT_TRUE(id >= 0 && id <= fishing::kLastLureId) << m << "/" << c;
            ++seen[id];
            int model = -1, colour = -1;
            ASSERT_TRUE(fishing::LureIdToModel(id, &model, &colour));
            EXPECT_EQ(model, m);
            EXPECT_EQ(colour, c);
        }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), fishing::kLastLureId + 1) << "every id once";

    // 318 is the first id past the last colour, and 999 and 1000 lie on either side of the end
    // mark in the base table. A lookup that relies on the end mark alone would accept 318.
    for (int bad : {-1, 318, 999, 1000, INT_MAX, INT_MIN}) {
        // The outputs start at 77 to show that a refused id leaves them as they were, so a caller
        // keeps its earlier values on failure.
        int model = 77, colour = 77;
        EXPECT_FALSE(fishing::LureIdToModel(bad, &model, &colour)) << bad;
        EXPECT_EQ(model, 77);
        EXPECT_EQ(colour, 77);
    }
}

TEST(LureCatalogIds, EveryTrailerIdMapsToATrailerColourAndBack) {
    std::vector<int> seen(fishing::kLastTrailerId + 1, 0);
    for (int t = 1; t <= fishing::kTrailerCount; ++t)
        for (int c = 0; c < LureCatalog::kColourCounts[fishing::kLureModelCount + t - 1]; ++c) {
            const int id = fishing::TrailerIdOf(t, c);
            ASSERT_TRUE(id >= 1 && id <= fishing::kLastTrailerId) << t << "/" << c;
            ++seen[id];
            int trailer = -1, colour = -1;
            ASSERT_TRUE(fishing::TrailerIdToTrailer(id, &trailer, &colour));
            EXPECT_EQ(trailer, t);
            EXPECT_EQ(colour, c);
        }
    // Slot 0 stays unused because id 0 stands for no trailer. That is also why the count below is
    // 75 although there are 76 slots.
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), fishing::kLastTrailerId) << "every id 1..75 once";

    int trailer = -1, colour = -1;
    // Without a trailer the colour is dropped: trailer 0 with colour 4 still gives id 0, and
    // reading id 0 back gives colour 0. This id therefore does not round-trip the colour.
    EXPECT_EQ(fishing::TrailerIdOf(0, 4), 0);
    ASSERT_TRUE(fishing::TrailerIdToTrailer(0, &trailer, &colour));
    EXPECT_EQ(trailer, 0);
    EXPECT_EQ(colour, 0);
    for (int bad : {-1, 76, 1000, INT_MIN}) EXPECT_FALSE(fishing::TrailerIdToTrailer(bad, &trailer, &colour)) << bad;
}

TEST(LureCatalogIds, NamedLuresAndTrailers) {
    struct Named {
        bool isTrailer;
        int id;
        const char* code;
        int colour;
        const char* name;
    };
    // These pairs fix the numbering to known names, which the round-trip tests cannot do: they
    // would still pass if two models swapped places. Lure 285 matters most, as it is the one taken
    // when the settings hold no lure.
    const Named named[] = {
        {false, 0, "crnksd", 0, "Chrome/Blue"},   {false, 35, "crnkst", 7, "Clown"},
        {false, 285, "spntan", 3, "Silver"},      {false, 317, "spntail", 7, "Hot Red"},
        {false, 117, "sbcrlwrm", 0, "Black"},     {true, 1, "sbcrlwrm", 0, "Black"},
        {true, 25, "sbribwrm", 5, "Black/Red Flake"}, {true, 75, "sbeel", 2, "Chartreuse"},
        {true, 72, "sbtwn", 6, "Brown/Orange"},
    };
    for (const Named& n : named) {
        int index = -1, colour = -1;
        if (n.isTrailer) {
            ASSERT_TRUE(fishing::TrailerIdToTrailer(n.id, &index, &colour));
            // The trailer lookup returns a number from 1, while the code table counts from 0 and
            // the colour tables place trailers after the models. The two index sums here reflect
            // that.
            EXPECT_STREQ(LureCatalog::kTrailerCodes[index - 1], n.code) << n.id;
            EXPECT_STREQ(LureCatalog::kColourNames[fishing::kLureModelCount + index - 1][colour], n.name) << n.id;
        } else {
            ASSERT_TRUE(fishing::LureIdToModel(n.id, &index, &colour));
            EXPECT_STREQ(LureCatalog::kModelCodes[index], n.code) << n.id;
            EXPECT_STREQ(LureCatalog::kColourNames[index][colour], n.name) << n.id;
        }
        EXPECT_EQ(colour, n.colour) << n.id;
    }
}

TEST(LureCatalogIds, CommandsNumberModelsAndTrailersByHundreds) {
    // Command 60307 is "crnkst" colour 7, "Clown", LureId 35.
    EXPECT_EQ(fishing::LureModelCommandOf(3, 7), 60307u);
    // The command is taken apart again by hand: 307 / 100 gives model 3 and 307 % 100 gives colour
    // 7. The model's ids start at 28, so 28 + 7 = 35.
    EXPECT_EQ(fishing::LureIdOf((60307 - 60000) / 100, (60307 - 60000) % 100), 35);
    for (int m = 0; m < fishing::kLureModelCount; ++m) {
        const u32 first = 60000u + 100u * static_cast<u32>(m);
        EXPECT_EQ(fishing::LureModelCommandOf(m, 0), first);
        EXPECT_EQ(fishing::LureModelCommandOf(m, LureCatalog::kColourCounts[m] - 1),
                  first + LureCatalog::kColourCounts[m] - 1);
    }
    EXPECT_EQ(fishing::LureModelCommandOf(35, 7), 63507u);
    EXPECT_EQ(fishing::LureTrailerCommandOf(1, 0), 63600u);
    // Trailer 3 is the block after 36 models and two trailers: 60000 + 100 * 38 + 5 = 63805. The
    // version 1 saved games are tested with this same command.
    EXPECT_EQ(fishing::LureTrailerCommandOf(3, 5), 63805u);
    EXPECT_EQ(fishing::LureTrailerCommandOf(9, 2), 64402u);
    // A trailer's commands are those a 37th..45th model would have.
    EXPECT_EQ(fishing::LureTrailerCommandOf(4, 1), fishing::LureModelCommandOf(36 + 3, 1));
}

TEST(LureCatalogRandom, PickRandomLureColourDrawsAModelThenOneOfItsVariants) {
    for (u32 seed : {0u, 1u, 77u, 4242u}) {
        InitRandom();
        SeedRandom(seed);
        // These two draws repeat what the picker has to do, in the same order. Swapping them, or
        // adding a draw between them, changes the result for a given seed.
        const i32 modelDraw = GetRandom() % 36;
        const i32 variantDraw = GetRandom() % LureCatalog::kColourCounts[modelDraw];
        // The generator is set up again from the same seed, so that the picker starts where the
        // two draws above started and not after them.
        InitRandom();
        SeedRandom(seed);
        i32 model = -1, colour = -1;
        fishing::PickRandomLureColour(&model, &colour);
        EXPECT_EQ(model, modelDraw) << seed;
        // The colour handed back is an entry of the main colour table, not the variant number that
        // was drawn.
        EXPECT_EQ(colour, LureCatalog::kMainColours[modelDraw][variantDraw]) << seed;
    }
}

// ---- snag class --------------------------------------------------------------------------------

TEST(LureSnagClass, FollowsFamilyModelRigAndTrailer) {
    // The snag class held before the call is part of the case. A start value of 9, which no case
    // expects, shows that the class was really written.
    struct Case {
        int model, rig, trailer, before, expected;
    };
    // For jig 12 and spoons 27 and 28 a trailer raises the class from 0 to 1, while spoon 29 stays
    // at 2 with one. Soft baits go by their rig: rigs 1 to 3 give 1, rig 4 gives 0, rig 5 gives 2
    // and rig 6 gives 3.
    const Case cases[] = {
        {0, 0, 0, 9, 3},   {4, 0, 0, 9, 3},                                        // crank baits
        {5, 0, 0, 9, 2},   {8, 0, 0, 9, 2},   {9, 0, 0, 9, 0},  {10, 0, 0, 9, 1}, {11, 0, 0, 9, 3},  // topwater
        {12, 0, 0, 9, 0},  {12, 0, 4, 9, 1},  {13, 0, 9, 9, 1},                    // jigs
        {14, 1, 0, 9, 1},  {15, 2, 0, 9, 1},  {16, 3, 0, 9, 1}, {17, 4, 0, 9, 0}, {18, 5, 0, 9, 2},
        {14, 6, 0, 9, 3},  {20, 0, 0, 2, 2},                                        // soft baits; no rig keeps
        {26, 0, 0, 9, 2},  {29, 0, 3, 9, 2},  {27, 0, 0, 9, 0}, {27, 0, 1, 9, 1}, {28, 0, 2, 9, 1},  // spoons
        {30, 0, 0, 9, 1},  {33, 0, 5, 9, 1},  {34, 0, 0, 9, 3}, {35, 0, 0, 9, 3},  // spinners
    };
    for (const Case& c : cases) {
        Lure lure;
        lure.model = c.model;
        // The family is filled in by hand to match the model, since setting the model field does
        // not update it.
        lure.family = fishing::GetLureFamily(c.model);
        lure.rig = c.rig;
        lure.trailer = c.trailer;
        lure.snagClass = c.before;
        lure.ComputeSnagClass();
        EXPECT_EQ(lure.snagClass, c.expected) << "model " << c.model << " rig " << c.rig << " trailer " << c.trailer;
    }
}

// ---- the saved-game part ------------------------------------------------------------------------

using Bytes = std::vector<u8>;

void Put32(Bytes* out, u32 v) {
    // The lowest byte goes first, so 285, which is 0x11D, becomes 1D 01 00 00.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<u8>(v >> (8 * i)));
}
void Put16(Bytes* out, u16 v) {
    out->push_back(static_cast<u8>(v));
    out->push_back(static_cast<u8>(v >> 8));
}
// A chunk laid out by hand.
Bytes Chunk(u32 version, i32 lureId, i32 trailerId, i16 size, i16 rig, u8 rattle, i16 attractant, i32 rigState) {
    // The fields follow each other without padding: 4 + 4 + 4 + 2 + 2 + 1 + 2 + 4 = 23 bytes. The
    // version is a parameter so that a test can also build the old form, in which the trailer slot
    // holds a menu command.
    Bytes out;
    Put32(&out, version);
    Put32(&out, static_cast<u32>(lureId));
    Put32(&out, static_cast<u32>(trailerId));
    Put16(&out, static_cast<u16>(size));
    Put16(&out, static_cast<u16>(rig));
    out.push_back(rattle);
    Put16(&out, static_cast<u16>(attractant));
    Put32(&out, static_cast<u32>(rigState));
    return out;
}

struct Fields {
    // These are the seven values that the saved game and the settings both store. All are widened
    // to 32 bits here, whatever their stored width.
    i32 lureId, trailerId, size, rig, rattle, attractant, rigState;
    // The defaulted comparison covers every member, so a field added to the struct is compared
    // without further work.
    bool operator==(const Fields&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    // The test framework uses this operator to print both sides when a comparison fails.
    return out << "{" << f.lureId << " " << f.trailerId << " " << f.size << " " << f.rig << " " << f.rattle << " "
               << f.attractant << " " << f.rigState << "}";
}
Fields Of(const Lure& lure) {
    return {lure.lureId, lure.trailerId, lure.size, lure.rig, lure.rattle, lure.attractant, lure.rigState};
}
void Set(Lure* lure, const Fields& f) {
    lure->lureId = f.lureId;
    lure->trailerId = f.trailerId;
    lure->size = f.size;
    lure->rig = f.rig;
    lure->rattle = static_cast<u8>(f.rattle);
    lure->attractant = f.attractant;
    lure->rigState = f.rigState;
}
// Loads the bytes into a lure that starts with `start`.
Fields Loaded(Bytes bytes, const Fields& start, bool* result = nullptr) {
    // The start values let a caller see which fields Load left alone. The bytes come in by value
    // because the stream needs a writable buffer, and they must outlive it.
    Lure lure;
    Set(&lure, start);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    const bool ok = lure.Load(&stream);
    if (result != nullptr) *result = ok;
    return Of(lure);
}

TEST(LureChunk, SaveWritesVersion2AndTheFieldsByteForByte) {
    Lure lure;
    Set(&lure, {285, 25, 2, 3, 1, 7, 26645});
    // The buffer is larger than a chunk, so the stream position tells how much Save really wrote.
    // The spare bytes are cut off before the comparison.
    Bytes bytes(32, 0xEE);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(lure.Save(&stream));
    EXPECT_EQ(stream.GetPosition(), 23u);
    bytes.resize(23);
    const Bytes expected = {2,    0,    0,    0,    // version
                            0x1D, 0x01, 0,    0,    // LureId 285
                            25,   0,    0,    0,    // TrailerId
                            2,    0,                // size
                            3,    0,                // rig
                            1,                      // rattle
                            7,    0,                // attractant
                            0x15, 0x68, 0,    0};   // RigState 26645
    EXPECT_EQ(bytes, expected);
    // This ties the hand-made chunk to what Save writes. The tests below build their input with
    // that helper and rest on this match.
    EXPECT_EQ(bytes, Chunk(2, 285, 25, 2, 3, 1, 7, 26645));
}

TEST(LureChunk, ValidChunksLoadAsTheyWereSaved) {
    // The cases take the ends of each range, including lure -1 for no lure. A rig state of 0 must
    // also come back unchanged.
    const Fields cases[] = {{-1, 0, 0, 0, 0, 0, 26642},   {0, 1, 1, 1, 1, 10, 26647}, {317, 75, 2, 6, 1, 5, 26643},
                            {35, 0, 0, 0, 0, 0, 0},        {285, 25, 2, 3, 1, 7, 26645}};
    for (const Fields& f : cases) {
        Lure lure;
        Set(&lure, f);
        Bytes bytes(23);
        MemRWStream out(23, bytes.data());
        ASSERT_TRUE(lure.Save(&out));
        bool ok = false;
        // The lure starts with other values, so a field that Load skipped would keep its start
        // value and fail in at least one of the cases.
        EXPECT_EQ(Loaded(bytes, {1, 2, 1, 2, 0, 3, 4}, &ok), f);
        EXPECT_TRUE(ok);
    }
}

TEST(LureChunk, LoadClampsEachFieldToItsSettingsRange) {
    struct Case {
        Bytes chunk;
        Fields expected;
    };
    // Each row pushes the fields past one end of their ranges: lure 318 becomes 317, trailer 76
    // becomes 75, and a rattle of 200 becomes 1. The rig state passes through even at 5, unlike
    // the INI key, which is clamped to 26642 to 26647.
    const Case cases[] = {
        {Chunk(2, 318, 76, 3, 7, 1, 11, 26642), {317, 75, 2, 6, 1, 10, 26642}},
        {Chunk(2, -2, -1, -1, -1, 0, -1, 26642), {-1, 0, 0, 0, 0, 0, 26642}},
        {Chunk(2, INT_MAX, INT_MAX, SHRT_MAX, SHRT_MAX, 200, SHRT_MAX, 5), {317, 75, 2, 6, 1, 10, 5}},
        {Chunk(2, INT_MIN, INT_MIN, SHRT_MIN, SHRT_MIN, 0, SHRT_MIN, 26646), {-1, 0, 0, 0, 0, 0, 26646}},
    };
    for (const Case& c : cases) EXPECT_EQ(Loaded(c.chunk, {}), c.expected);
}

TEST(LureChunk, Version1TrailerCommandsConvertWithinTheTrailerTable) {
    struct Case {
        i32 stored;
        i32 trailerId;
    };
    // A version 1 chunk stores the trailer's menu command. 63805 - 63600 = 205 gives trailer 3,
    // colour 5; that trailer's ids start at 20, so the id is 25. Colour 10 of trailer 1 gives 1 +
    // 10 = 11, and colour 99 of trailer 9 runs past the end and stops at 75.
    const Case cases[] = {
        {0, 0},        {64900, 0},  {63805, 25}, {63600, 1},      {64402, 75},     {64000, 40},
        // Colours past a trailer's count land on a later trailer or are clamped.
        {63610, 11},   {64499, 75},
        // Values outside the nine trailers' commands have no table row.
        {64500, 0},    {63599, 0},  {63550, 0},  {-1, 0},         {60307, 0},      {65015, 0},
        {INT_MAX, 0},  {INT_MIN, 0}, {1, 0},
    };
    for (const Case& c : cases) {
        const Fields loaded = Loaded(Chunk(1, 12, c.stored, 0, 0, 0, 0, 26642), {});
        EXPECT_EQ(loaded.trailerId, c.trailerId) << c.stored;
        // Only the trailer slot changed its meaning between the versions; the lure slot holds an
        // id in both.
        EXPECT_EQ(loaded.lureId, 12);
    }
    // Version 2 keeps the stored id.
    EXPECT_EQ(Loaded(Chunk(2, 12, 30, 0, 0, 0, 0, 26642), {}).trailerId, 30);
}

TEST(LureChunk, ClosedOrShortStreamsLeaveTheLureAsItWas) {
    const Fields start = {12, 3, 1, 0, 1, 4, 26644};
    Lure lure;
    Set(&lure, start);
    EXPECT_FALSE(lure.Save(nullptr));
    EXPECT_FALSE(lure.Load(nullptr));
    // A stream made without a buffer counts as closed. Save and Load must both refuse it, just as
    // they refuse a null pointer.
    MemRWStream closed;
    EXPECT_FALSE(lure.Save(&closed));
    EXPECT_FALSE(lure.Load(&closed));
    EXPECT_EQ(closed.GetPosition(), 0u);
    EXPECT_EQ(Of(lure), start);

    const Bytes whole = Chunk(2, 300, 40, 2, 0, 0, 9, 26647);
    // Every cut from 0 to 22 bytes is tried. At 8 bytes the lure id is already complete, yet the
    // lure must still hold 12, so Load may store nothing until the whole chunk has been read.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        bool ok = true;
        EXPECT_EQ(Loaded(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), start, &ok), start) << cut;
        EXPECT_FALSE(ok) << cut;
    }
}

// ---- the INI settings and the menu -----------------------------------------------------------

// What the hooks were asked, in order.
std::vector<std::string>* gCalls = nullptr;

class LureSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the host is reset first, then the program's file name is set to the
        // temporary directory, and only then is the INI path forgotten, so that it is worked out
        // again from the new name.
        ResetHeadlessHost(100000);
        ASSERT_TRUE(dir.Valid());
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        // The hook lambdas capture nothing, so they reach the list of the running test through
        // this global pointer.
        gCalls = &calls;
        gLureHooks = fishing::LureHooks{};
        gLureHooks.SyncLureSelect = [] { gCalls->push_back("sync"); };
    }
    void TearDown() override {
        // The globals outlive the fixture, so they are freed and set to null here for the next
        // test. The call list and the directory are members that go away after this function, so
        // nothing global may still refer to them.
        delete gLure;
        gLure = nullptr;
        delete gProgramMenu;
        gProgramMenu = nullptr;
        gLureHooks = fishing::LureHooks{};
        gCalls = nullptr;
        ResetIniPath();
        win::layer::SetModuleFileName("");
    }
    // A failed assertion in here leaves only this helper, and the calling test carries on.
    static void Ini(const char* key, const char* value) { ASSERT_TRUE(PutIniString("Lure", key, value, nullptr)); }
    // The default lies outside the range of every key, so reading -12345 means that the key is
    // missing from the file.
    static i32 IniValue(const char* key) { return GetIniInt("Lure", key, -12345, nullptr); }

    TempDir dir{true};
    std::vector<std::string> calls;
};

TEST_F(LureSettingsTest, KeysAreClampedToTheirRanges) {
    struct Case {
        const char* key;
        const char* value;
        Fields expected;  // from a lure holding {7, 3, 1, 2, 0, 4, 26644}
    };
    // Lure id -5 is clamped to -1, which means no lure, so the default lure 285 without a trailer
    // is taken. In the other rows the keys that are absent leave the lure's own values in place.
    const Case cases[] = {
        {"LureId", "318", {317, 3, 1, 2, 0, 4, 26644}}, {"LureId", "-5", {285, 0, 1, 2, 0, 4, 26644}},
        {"TrailerId", "76", {0, 75, 1, 2, 0, 4, 26644}}, {"TrailerId", "-3", {0, 0, 1, 2, 0, 4, 26644}},
        {"Size", "3", {0, 3, 2, 2, 0, 4, 26644}},        {"Rig", "7", {0, 3, 1, 6, 0, 4, 26644}},
        {"Rattle", "5", {0, 3, 1, 2, 1, 4, 26644}},      {"Attractant", "11", {0, 3, 1, 2, 0, 10, 26644}},
        {"Attractant", "-1", {0, 3, 1, 2, 0, 0, 26644}}, {"RigState", "1", {0, 3, 1, 2, 0, 4, 26642}},
        {"RigState", "99999", {0, 3, 1, 2, 0, 4, 26647}},
    };
    for (const Case& c : cases) {
        // A null key clears the whole section, so the key written by the previous case cannot
        // reach this one.
        PutIniString("Lure", nullptr, nullptr, nullptr);
        // The other keys are read only when a lure id is present, so id 0 is written beside them.
        // That is why those rows expect lure 0 and not 7.
        if (std::strcmp(c.key, "LureId") != 0) Ini("LureId", "0");
        Ini(c.key, c.value);
        delete gLure;
        gLure = new Lure();
        Set(gLure, {7, 3, 1, 2, 0, 4, 26644});
        Lure::LoadSettings();
        ASSERT_NE(gLure, nullptr);
        EXPECT_EQ(Of(*gLure), c.expected) << c.key << "=" << c.value;
    }
}

TEST_F(LureSettingsTest, WithoutALureIdTheDefaultLureIsTakenAndTheOtherKeysAreNotRead) {
    // The cast gives both list entries the same type, which the loop needs to deduce its list. A
    // missing key and a stored -1 must behave alike.
    for (const char* lureId : {static_cast<const char*>(nullptr), "-1"}) {
        PutIniString("Lure", nullptr, nullptr, nullptr);
        if (lureId != nullptr) Ini("LureId", lureId);
        // These values all differ from what the lure holds below, so reading any one of them would
        // show in the result.
        Ini("TrailerId", "40");
        Ini("Size", "0");
        Ini("Rig", "4");
        Ini("Rattle", "0");
        Ini("Attractant", "9");
        Ini("RigState", "26646");
        delete gLure;
        gLure = new Lure();
        Set(gLure, {7, 3, 1, 2, 1, 4, 26644});
        Lure::LoadSettings();
        // Only the lure id and the trailer change; the other five fields keep the lure's values.
        // The extra parentheses keep the macro from splitting its argument at the commas in the
        // braces.
        EXPECT_EQ(Of(*gLure), (Fields{285, 0, 1, 2, 1, 4, 26644})) << (lureId ? lureId : "missing");
    }
}

TEST_F(LureSettingsTest, LoadMakesTheLureReadsThenSyncsAndComputesTheSnagClassOfTheRebuiltLure) {
    Ini("LureId", "101");
    Ini("TrailerId", "12");
    // The tackle box rebuilds the lure as a jig with a trailer.
    gLureHooks.SyncLureSelect = [] {
        // The values are noted before the old lure is deleted, which proves that the settings were
        // read before the hook ran.
        gCalls->push_back("sync " + std::to_string(gLure->lureId) + " " + std::to_string(gLure->trailerId));
        Lure* rebuilt = new Lure();
        rebuilt->model = 12;
        rebuilt->family = 2;
        rebuilt->trailer = 2;
        // The hook may replace the global lure, so any pointer taken before the call dangles
        // afterwards. The loader has to fetch the global again before it computes the snag class.
        delete gLure;
        gLure = rebuilt;
    };
    fishing::ReloadLureSettings();
    ASSERT_NE(gLure, nullptr);
    // The sync found a lure made and read from the settings.
    EXPECT_EQ(calls, (std::vector<std::string>{"sync 101 12"}));
    // Jig 12 with a trailer has class 1 and without one class 0, so this value can only come from
    // the rebuilt lure, after the hook.
    EXPECT_EQ(gLure->snagClass, 1);

    // An existing lure is not made again.
    calls.clear();
    Lure* existing = gLure;
    gLureHooks.SyncLureSelect = [] { gCalls->push_back("sync"); };
    Lure::LoadSettings();
    // With a lure already present its address must stay the same: the settings are read into it,
    // and the hook still runs once.
    EXPECT_EQ(gLure, existing);
    EXPECT_EQ(calls, (std::vector<std::string>{"sync"}));
}

TEST_F(LureSettingsTest, NothingHappensWhenTheLureCannotBeMade) {
    Ini("LureId", "5");
    // The caller may pass its own maker in place of the default one. When it returns null, loading
    // stops there, so the list holds only the maker's entry and no sync.
    Lure::LoadSettings([]() -> Lure* {
        gCalls->push_back("create");
        return nullptr;
    });
    EXPECT_EQ(gLure, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"create"}));
}

TEST_F(LureSettingsTest, LoadingWithoutALureMakesAShapelessOne) {
    Ini("LureId", "317");
    Lure::LoadSettings();
    ASSERT_NE(gLure, nullptr);
    EXPECT_EQ(gLure->lureId, 317);
    // A lure made by the loader has its settings but no instance yet, so code that runs after
    // loading must not count on one.
    EXPECT_EQ(gLure->instance, nullptr);
}

TEST_F(LureSettingsTest, SaveSettingsWritesEveryKeyAndLoadReadsThemBack) {
    Lure::SaveSettings();  // no lure: nothing written
    EXPECT_EQ(IniValue("LureId"), -12345);

    gLure = new Lure();
    const Fields stored = {35, 75, 2, 5, 1, 10, 26647};
    Set(gLure, stored);
    Lure::SaveSettings();
    const char* keys[] = {"LureId", "TrailerId", "Size", "Rig", "Rattle", "Attractant", "RigState"};
    // The order matches the key names above and the member order of the stored fields; a new key
    // needs an entry in each of them.
    const i32 values[] = {35, 75, 2, 5, 1, 10, 26647};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(IniValue(keys[i]), values[i]) << keys[i];

    // Every field is overwritten with a different value, so the final comparison passes only if
    // all seven come back from the file.
    Set(gLure, {1, 1, 0, 0, 0, 0, 26642});
    Lure::LoadSettings();
    EXPECT_EQ(Of(*gLure), stored);
}

// The "&Lures" items a model's lists decide, by position, and the rigs.
struct LureItemStates {
    // True means that the item is not greyed. The rigs list counts from 0, so rig r is found at r
    // - 1.
    bool rattle, size, rig, trailer;
    std::vector<bool> rigs;
};

class LureMenuTest : public LureSettingsTest {
protected:
    void SetUp() override {
        // The base set-up goes first, as it resets the host that the menu is then loaded into. The
        // base tear-down frees the menu made here.
        LureSettingsTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
        gProgramMenu = new GSMenu;
        ASSERT_EQ(gProgramMenu->LoadMenu(kProgramMenuName), 1);
        lures = gProgramMenu->GetSubMenu(fishing::kLuresMenuPosition, 0);
        ASSERT_NE(lures, 0u);
        // The position constant is checked against the label, so a menu added ahead of this one
        // fails here and not in every later lookup.
        ASSERT_STREQ(gProgramMenu->GetMenuString(fishing::kLuresMenuPosition, win::MF_BYPOSITION, 0), "&Lures");
        rigs = gProgramMenu->GetSubMenu(fishing::kRigPosition, lures);
        ASSERT_NE(rigs, 0u);
    }
    bool Shown(u32 subMenu, i32 position) {
        GSMenuItem* item = gProgramMenu->FindItem(static_cast<u32>(position), nullptr, win::MF_BYPOSITION, subMenu);
        // A missing item is reported but does not end the test, because the fatal assertions
        // cannot be used in a function that returns a value. It then counts as not shown.
        EXPECT_NE(item, nullptr) << position;
        return item != nullptr && (item->flags & fishing::kLureMenuGreyFlag) == 0;
    }
    // The states, checking that each separator follows its item.
    LureItemStates States() {
        LureItemStates s;
        // The first six positions are the family pop-ups. After them come pairs of a separator and
        // its item: 6 and 7, 8 and 9, 10 and 11, 12 and 13.
        s.rattle = Shown(lures, 7);
        s.size = Shown(lures, 9);
        s.rig = Shown(lures, 11);
        s.trailer = Shown(lures, 13);
        EXPECT_EQ(Shown(lures, 6), s.rattle);
        EXPECT_EQ(Shown(lures, 8), s.size);
        EXPECT_EQ(Shown(lures, 10), s.rig);
        EXPECT_EQ(Shown(lures, 12), s.trailer);
        for (int r = 0; r < 6; ++r) s.rigs.push_back(Shown(rigs, r));
        return s;
    }
    u32 lures = 0, rigs = 0;
};

TEST_F(LureMenuTest, TheProgramMenuCarriesTheCatalogueLabelsUnderTheCatalogueCommands) {
    for (int f = 0; f < fishing::kLureFamilyCount; ++f) {
        EXPECT_STREQ(gProgramMenu->GetMenuString(static_cast<u32>(f), win::MF_BYPOSITION, lures),
                     LureCatalog::kFamilyNames[f]);
    }
    for (int m = 0; m < fishing::kLureModelCount; ++m) {
        // A family number is also the position of its pop-up under the lures menu, so reordering
        // the pop-ups breaks this lookup.
        const u32 family = gProgramMenu->GetSubMenu(fishing::GetLureFamily(m), lures);
        EXPECT_STREQ(gProgramMenu->GetMenuString(LureCatalog::kModelPositions[m], win::MF_BYPOSITION, family),
                     LureCatalog::kModelLabels[m])
            << "model " << m;
        for (int c = 0; c < LureCatalog::kColourCounts[m]; ++c) {
            // For model 3 the command is moved by one from the second colour on: colour 0 stays at
            // 60300, colour 1 is looked up at 60302 and colour 7 at 60308. All other models use
            // their command unchanged.
            u32 command = fishing::LureModelCommandOf(m, c);
            // The menu's "Stretch Diver" items skip 60301; the tackle box maps them back.
            if (command > 60300 && command <= 60307) ++command;
            EXPECT_STREQ(gProgramMenu->GetMenuString(command, 0, 0), LureCatalog::kColourNames[m][c]) << command;
        }
    }
    const u32 trailerPopup = gProgramMenu->GetSubMenu(fishing::kTrailerPosition, lures);
    EXPECT_STREQ(gProgramMenu->GetMenuString(fishing::kNoTrailerCommand, 0, 0), "None");
    for (int t = 1; t <= fishing::kTrailerCount; ++t) {
        // Trailer t sits at position t of its pop-up while the labels count from 0, so position 0
        // is left over for an entry that is not a trailer.
        EXPECT_STREQ(gProgramMenu->GetMenuString(static_cast<u32>(t), win::MF_BYPOSITION, trailerPopup),
                     LureCatalog::kTrailerLabels[t - 1]);
        const int row = fishing::kLureModelCount + t - 1;
        for (int c = 0; c < LureCatalog::kColourCounts[row]; ++c)
            EXPECT_STREQ(gProgramMenu->GetMenuString(fishing::LureTrailerCommandOf(t, c), 0, 0),
                         LureCatalog::kColourNames[row][c])
                << "trailer " << t << " colour " << c;
    }
    // Rig commands are consecutive and start with rig 1, so the number is lowered by one. Sizes
    // below count from 0 and need no such step.
    for (int r = 1; r <= fishing::kRigCount; ++r)
        EXPECT_STREQ(gProgramMenu->GetMenuString(fishing::kLureRigCommand + static_cast<u32>(r) - 1, 0, 0),
                     LureCatalog::kRigLabels[r - 1]);
    for (int s = 0; s < fishing::kLureSizeCount; ++s)
        EXPECT_STREQ(gProgramMenu->GetMenuString(fishing::kLureSizeCommand + static_cast<u32>(s), 0, 0),
                     LureCatalog::kSizeLabels[s]);
}

TEST_F(LureMenuTest, EachModelShowsOnlyTheItemsItsListsOffer) {
    HideSpareMenuItems();  // as start-up leaves the menu
    gLure = new Lure();
    // Every model in turn, so each item goes from shown to greyed and back.
    for (int m = 0; m < fishing::kLureModelCount; ++m) {
        // The size and the trailer are set again for every model, because the previous update
        // cleared them and a second clearing would not show.
        gLure->model = m;
        gLure->size = 2;
        gLure->trailer = 1;
        gLure->trailerId = 7;
        fishing::UpdateLureMenu();
        const bool takesTrailers = fishing::LureModelInList(LureCatalog::kTrailerModels, m);
        const LureItemStates s = States();
        EXPECT_EQ(s.rattle, fishing::LureModelInList(LureCatalog::kRattleModels, m)) << m;
        EXPECT_EQ(s.size, fishing::LureModelInList(LureCatalog::kSizeModels, m)) << m;
        // The rig item goes with the soft bait family alone, models 14 to 25, and does not come
        // from one of the model lists.
        EXPECT_EQ(s.rig, m >= 14 && m <= 25) << m;
        EXPECT_EQ(s.trailer, takesTrailers) << m;
        for (int r = 1; r <= 6; ++r) EXPECT_EQ(s.rigs[r - 1], fishing::LureRigAllowed(m, r)) << m << " rig " << r;
        // Every new model starts Small; one that takes trailers starts without.
        EXPECT_EQ(gLure->size, 0) << m;
        // A model that takes no trailers leaves the stored trailer id alone, so 7 survives there.
        // A model that takes them clears it to 0.
        EXPECT_EQ(gLure->trailerId, takesTrailers ? 0 : 7) << m;
        // The update also writes the new size to the INI file and not only to the lure.
        EXPECT_EQ(IniValue("Size"), 0) << m;
    }
    // Spot checks that do not lean on the lists: a finesse worm takes no Wacky
    // rig; a rubber jig offers all four items but no rig.
    gLure->model = 15;
    fishing::UpdateLureMenu();
    LureItemStates s = States();
    EXPECT_TRUE(s.rattle && !s.size && s.rig && !s.trailer);
    EXPECT_EQ(s.rigs, (std::vector<bool>{true, true, true, true, true, false}));
    gLure->model = 12;
    fishing::UpdateLureMenu();
    s = States();
    EXPECT_TRUE(s.rattle && s.size && !s.rig && s.trailer);
    // When a model takes no rig at all, the six entries inside the pop-up are greyed along with
    // the rig item itself.
    EXPECT_EQ(s.rigs, std::vector<bool>(6, false));
    // The family pop-ups before them are never touched.
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(Shown(lures, f)) << f;
}

TEST_F(LureMenuTest, WithoutAProgramMenuOrALureOnlyWhatCanBeDoneIsDone) {
    fishing::UpdateLureMenu();  // no lure: nothing at all
    // The key is still missing, so without a lure the update returns before it writes any setting.
    EXPECT_EQ(IniValue("Size"), -12345);

    delete gProgramMenu;
    // The pointer is cleared so that the update sees that there is no menu and the tear-down does
    // not delete it twice.
    gProgramMenu = nullptr;
    gLure = new Lure();
    gLure->model = 31;
    gLure->size = 2;
    gLure->trailer = 1;
    gLure->trailerId = 7;
    fishing::UpdateLureMenu();
    // The lure is reset even when there is no menu to grey. Model 31 takes trailers, so its
    // trailer id is cleared along with the size.
    EXPECT_EQ(gLure->size, 0);
    EXPECT_EQ(gLure->trailerId, 0);
}

}  // namespace
