// The lure page: the catalogue read from a small text table (with its
// counts cut to the label rows), lure commands shown on the page and the
// page's choices sent as lure commands, the menu's 60302 numbering, the
// options applied again after a colour change, the trailer list, and the
// page following the lure object's own fields.
#include "tacklebox_fixture.h"

namespace {

using tackletest::LoadTable;
using tackletest::TackleBoxFixture;

constexpr i32 kCounts[6] = {5, 7, 2, 12, 4, 6};
constexpr i32 kTrailerFlag = 4;

i32 ColoursOf(i32 model) { return model == 3 ? 9 : 3; }
i32 FlagsOf(i32 model) {
    if (model == 0) return 1 | 2 | kTrailerFlag;
    if (model >= 14 && model < 26) return 2 | (16 | 64 | 256);  // rigs 1, 3 and 5
    return 0;
}

// A catalogue shaped like the game's: 36 models in six families.
std::vector<std::string> CatalogueLines() {
    std::vector<std::string> l = {"*Lure catalogue", "*Family counts"};
    for (i32 c : kCounts) l.push_back(std::to_string(c));
    for (i32 k = 0; k < 36; ++k) {
        l.push_back("!");
        l.push_back(std::to_string(ColoursOf(k)));
        l.push_back(std::to_string(FlagsOf(k)));
        l.push_back("M" + std::to_string(k));
        for (i32 c = 0; c < ColoursOf(k); ++c) l.push_back("C" + std::to_string(k) + "." + std::to_string(c));
    }
    l.push_back("$Rigs");
    for (const char* r : {"Weightless", "Split Shot", "Carolina", "Texas", "Jig Head", "Drop Shot"}) l.push_back(r);
    for (i32 j = 0; j < 10; ++j) {
        l.push_back("$");
        l.push_back(j == 0 ? "1" : "2");
        l.push_back("-");
        l.push_back(j == 0 ? "None" : "T" + std::to_string(j - 1));
        for (i32 c = 0; c < (j == 0 ? 1 : 2); ++c) l.push_back("t" + std::to_string(j - 1) + "." + std::to_string(c));
    }
    return l;
}

i32 FirstPicture(i32 model) {
    i32 sum = 0;
    for (i32 k = 0; k < model; ++k) sum += ColoursOf(k);
    return sum;
}

// The rebuilt lure: a model command drops the rattle, 65015 toggles it,
// size and rig commands set them.
struct RecordingLure final : LureCommands {
    void Apply(u32 c) const override {
        tackletest::gApplied->push_back(c);
        fishing::Lure* lure = fishing::gLure;
        if (c < fishing::kLureTrailerCommand) lure->rattle = 0;
        if (c == fishing::kRattleCommand) lure->rattle = lure->rattle != 0 ? 0 : 1;
        if (c >= 65010 && c <= 65012) lure->size = static_cast<i32>(c - 65010);
        if (c >= 65000 && c <= 65005) lure->rig = static_cast<i32>(c - 64999);
    }
};

class LurePageTest : public TackleBoxFixture {
protected:
    void SetUp() override {
        TackleBoxFixture::SetUp();
        LoadTable(dir, "LureSelect.gst", kLureTextBase, CatalogueLines());
        BuildBox();
        SelectTackleBoxPage(0);
        fishing::gLure = new fishing::Lure();
        InitLurePage(lure);
        applied.clear();
    }
    const LurePageState& Page() const { return CurrentLurePage(); }
    RecordingLure lure;
};

TEST_F(LurePageTest, TheCatalogueComesFromTheTable) {
    const LureCatalogue& c = CurrentLureCatalogue();
    ASSERT_TRUE(c.hasFamilies && c.hasModels && c.hasTrailers);
    const i32 firsts[6] = {0, 5, 12, 14, 26, 30};
    for (i32 f = 0; f < 6; ++f) {
        EXPECT_EQ(c.familyCount[f], kCounts[f]) << f;
        EXPECT_EQ(c.familyFirst[f], firsts[f]) << f;
    }
    ASSERT_EQ(c.models.size(), 36u);
    for (i32 k : {0, 3, 4, 16, 35}) {
        SCOPED_TRACE(k);
        const LureCatalogueEntry& m = c.models[static_cast<std::size_t>(k)];
        EXPECT_EQ(m.name, "M" + std::to_string(k));
        EXPECT_EQ(m.flags, FlagsOf(k));
        EXPECT_EQ(m.colourCount, ColoursOf(k));
        EXPECT_EQ(m.firstPicture, FirstPicture(k));
        ASSERT_EQ(m.colours.size(), static_cast<std::size_t>(ColoursOf(k)));
        EXPECT_EQ(m.colours.back(), "C" + std::to_string(k) + "." + std::to_string(ColoursOf(k) - 1));
    }
    EXPECT_EQ(c.rigNames[0], "Weightless");
    EXPECT_EQ(c.rigNames[5], "Drop Shot");
    ASSERT_EQ(c.trailers.size(), 10u);
    EXPECT_EQ(c.trailers[0].name, "None");
    EXPECT_EQ(c.trailers[0].firstPicture, 0);
    EXPECT_EQ(c.trailers[1].name, "T0");
    EXPECT_EQ(c.trailers[1].firstPicture, 1);  // trailer ids start at 1
    EXPECT_EQ(c.trailers[9].firstPicture, 17);
    EXPECT_EQ(c.trailers[9].colours[1], "t8.1");
    // The page shows the first family's names.
    EXPECT_STREQ(tackle::LabelText(kModelLabelFirst + 4), "M4");
    EXPECT_FALSE(tackle::LabelShown(kModelLabelFirst + 5));
    EXPECT_STREQ(tackle::LabelText(kColourLabelFirst + 2), "C0.2");
}

TEST_F(LurePageTest, CountsBeyondTheLabelRowsAreCut) {
    // 13 models in one family, 15 colours on a model and 14 on a trailer
    // would run into the ids of the controls after each row.
    std::vector<std::string> l = {"*", "*", "13", "-2", "0", "0", "0", "0"};
    for (i32 k = 0; k < 13; ++k) {
        l.insert(l.end(), {"!", k == 0 ? "15" : "1", "0", "M"});
        for (i32 c = 0; c < (k == 0 ? 15 : 1); ++c) l.push_back("c");
    }
    l.insert(l.end(), {"$", "r1", "r2", "r3", "r4", "r5", "r6"});
    for (i32 j = 0; j < 10; ++j) {
        l.insert(l.end(), {"$", j == 1 ? "14" : "1", "-", "T"});
        for (i32 c = 0; c < (j == 1 ? 14 : 1); ++c) l.push_back("t");
    }
    LoadTable(dir, "Big.gst", 500000, l);
    LureCatalogue c;
    ReadLureCatalogue(c, 500000);
    EXPECT_EQ(c.familyCount[0], 12);
    EXPECT_EQ(c.familyCount[1], 0);
    ASSERT_EQ(c.models.size(), 12u);
    EXPECT_EQ(c.models[0].colourCount, 12);
    EXPECT_EQ(c.models[0].colours.size(), 12u);
    EXPECT_EQ(c.models[1].firstPicture, 12);
    EXPECT_EQ(c.trailers[1].colourCount, 11);
    EXPECT_EQ(c.trailers[2].firstPicture, 12);
    UnloadText(500000);
}

TEST_F(LurePageTest, ACommandMovesTheButtonsAndIsApplied) {
    struct Case {
        u32 command;
        u32 family, model, colour;
        u32 appliedFirst;  // the command the lure receives first
    };
    const Case cases[] = {
        {60000 + 1600 + 2, 26604, 26610, 26624, 60000 + 1600 + 2},  // a new family: applied as it is
        {60000 + 1600 + 2, 26604, 26610, 26624, 60000 + 1600 + 2},  // the same model and colour again
        {60000 + 1600 + 1, 26604, 26610, 26623, 60000 + 1600 + 1},  // another colour: a colour choice
        {60000 + 2500 + 0, 26604, 26619, 26622, 60000 + 2500 + 0},  // another model of the family
        {60000 + 3500 + 2, 26606, 26613, 26624, 60000 + 3500 + 2},
        {60302, 26601, 26611, 26623, 60301},  // the menu's model 3 skips 60301
        {60308, 26601, 26611, 26629, 60307},
        {60301, 26601, 26611, 26623, 60301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        applied.clear();
        SelectLure(c.command);
        EXPECT_EQ(Page().familyTab, c.family);
        EXPECT_EQ(Page().modelButton, c.model);
        EXPECT_EQ(Page().colourButton, c.colour);
        EXPECT_TRUE(tackle::LabelSelected(c.colour));
        EXPECT_EQ(FindButton(c.family)->on, 1u);
        ASSERT_FALSE(applied.empty());
        EXPECT_NE(std::find(applied.begin(), applied.end(), c.appliedFirst), applied.end());
        // The picture shows the colour's picture index, which the lure keeps.
        const i32 model = Page().currentModel;
        const i32 index = FirstPicture(model) + static_cast<i32>(c.colour - kColourLabelFirst);
        EXPECT_EQ(GetButtonFrameOffset(kLurePictureId), index);
        EXPECT_EQ(fishing::gLure->lureId, index);
    }
    // Option commands move their rows.
    SelectLure(60000 + 1600);
    SelectLure(65011);
    EXPECT_EQ(Page().sizeButton, 26639u);
    SelectLure(65004);  // rig 5: the third rig the soft bait offers
    EXPECT_EQ(Page().rigButton, 26644u);
    SelectLure(63600 + 300 + 1);
    EXPECT_EQ(Page().trailerButton, 26656u);
    EXPECT_EQ(Page().trailerColourButton, 26663u);
    SelectLure(64900);
    EXPECT_EQ(Page().trailerButton, kNoTrailerLabelId);
    EXPECT_EQ(applied.back(), 64900u);
}

TEST_F(LurePageTest, ThePagesChoicesAreSentAsLureCommands) {
    struct Case {
        u32 control;
        std::vector<u32> commands;
    };
    // From the first family's first model, size small, no rig.
    const Case cases[] = {
        {26602, {60500}},                                   // a family: its first model's first colour
        {26601, {60000}},
        {26609, {60100, 65010, 64900}},                     // a model: its first colour, the options again
        {26624, {60102, 65010, 64900}},                     // a colour
        {26640, {65012}},                                   // size large
        {26604, {61400}},                                   // the soft baits
        {26644, {65004}},                                   // the third rig shown is rig 5
        {26623, {61401, 65012, 65004}},  // a soft bait keeps its size and rig and takes no trailer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        applied.clear();
        LurePageHandler(c.control, 0);
        EXPECT_EQ(applied, c.commands);
    }
    // The rig row of a soft bait lists its allowed rigs only.
    EXPECT_STREQ(tackle::LabelText(kRigLabelFirst + 1), "Carolina");
    EXPECT_EQ(Page().rigOfButton[2], 5);
    EXPECT_EQ(Page().rigOfButton[3], 0);
    EXPECT_FALSE(tackle::LabelShown(kRigLabelFirst + 3));
}

TEST_F(LurePageTest, AColourChangeAppliesSizeRigRattleAndTrailerAgain) {
    // Model 0 takes the rattle, a size and a trailer.
    LurePageHandler(26653 + 0, 0);  // not shown, but the trailer row takes it
    fishing::Lure* lure = fishing::gLure;
    lure->size = 2;
    lure->rig = 0;
    lure->rattle = 1;
    applied.clear();
    LurePageHandler(26624, 0);
    // The rebuilt lure lost its rattle, so the toggle brings it back.
    const std::vector<u32> expected = {60002, 65012, 65015, 63600};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(lure->rattle, 1);
    EXPECT_STREQ(tackle::LabelText(kTrailerLineId), "+ t0.0 T0");
}

TEST_F(LurePageTest, TheTrailerListReplacesTheDetailsAndAModelWithoutTrailersDropsIt) {
    LurePageHandler(kTrailerSwitchId, 0);
    EXPECT_TRUE(Page().trailersShown);
    EXPECT_EQ(applied, std::vector<u32>{64900});
    EXPECT_FALSE(tackle::LabelShown(kModelLabelFirst));
    EXPECT_FALSE(tackle::LabelShown(kColourLabelFirst));
    EXPECT_TRUE(tackle::LabelShown(kTrailerLabelFirst));
    // With the list shown the trailer list lies above the lure page.
    EXPECT_EQ(GroupOf(kTrailerListIndex), static_cast<i64>(kTackleBoxPageGroup + 1));

    applied.clear();
    LurePageHandler(26655, 0);  // trailer 2
    LurePageHandler(26663, 0);  // its second colour
    LurePageHandler(26663, 0);  // the same colour again: nothing
    EXPECT_EQ(applied, (std::vector<u32>{63800, 63801}));
    EXPECT_STREQ(tackle::LabelText(kTrailerLineId), "+ t2.1 T2");
    EXPECT_EQ(GetButtonFrameOffset(kTrailerPictureId), 1 + 2 * 2 + 1);
    EXPECT_TRUE(tackle::LabelShown(kTrailerColourLabelFirst + 1));
    EXPECT_FALSE(tackle::LabelShown(kTrailerColourLabelFirst + 2));

    // Back to the details, then a model without trailers: the trailer goes
    // with its first colour.
    LurePageHandler(kTrailerSwitchId, 0);
    EXPECT_FALSE(Page().trailersShown);
    EXPECT_TRUE(tackle::LabelShown(kModelLabelFirst));
    applied.clear();
    LurePageHandler(26609, 0);
    EXPECT_EQ(applied.back(), 64900u);
    EXPECT_EQ(Page().trailerButton, kNoTrailerLabelId);
    EXPECT_STREQ(tackle::LabelText(kTrailerLineId), "");

    // Choosing a family closes an open list.
    LurePageHandler(26608, 0);
    LurePageHandler(kTrailerSwitchId, 0);
    ASSERT_TRUE(Page().trailersShown);
    LurePageHandler(26602, 0);
    EXPECT_FALSE(Page().trailersShown);
    EXPECT_TRUE(tackle::LabelShown(kModelLabelFirst));
}

TEST_F(LurePageTest, ThePageFollowsTheLuresOwnFields) {
    struct Case {
        i32 lureId, trailerId, rig, size, rattle;
        u32 family, model, colour, trailer, trailerColour;
    };
    const Case cases[] = {
        {FirstPicture(16) + 2, 0, 3, 1, 0, 26604, 26610, 26624, kNoTrailerLabelId, 26662},
        {FirstPicture(3) + 1, 1 + 2 * 4 + 1, 0, 2, 1, 26601, 26611, 26623, 26657, 26663},
        {FirstPicture(0), 1, 0, 0, 1, 26601, 26608, 26622, 26653, 26662},
        {FirstPicture(35) + 2, 77, 0, 0, 0, 26606, 26613, 26624, kNoTrailerLabelId, 26662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lureId);
        fishing::Lure* lure = fishing::gLure;
        lure->lureId = c.lureId;
        lure->trailerId = c.trailerId;
        lure->rig = c.rig;
        lure->size = c.size;
        lure->rattle = static_cast<u8>(c.rattle);
        applied.clear();
        SyncLureSelect();
        EXPECT_EQ(Page().familyTab, c.family);
        EXPECT_EQ(Page().modelButton, c.model);
        EXPECT_EQ(Page().colourButton, c.colour);
        EXPECT_EQ(Page().trailerButton, c.trailer);
        EXPECT_EQ(Page().trailerColourButton, c.trailerColour);
        EXPECT_EQ(Page().sizeButton, kSizeLabelFirst + static_cast<u32>(c.size));
        EXPECT_EQ(Page().rattleButton, c.rattle != 0 ? kRattleOnId : kRattleOffId);
        EXPECT_EQ(lure->rattle, c.rattle);
        EXPECT_EQ(lure->size, c.size);
        EXPECT_EQ(lure->rig, c.rig);
        EXPECT_FALSE(Page().pageBuilt);
        if (c.rig >= 1) {
            EXPECT_NE(std::find(applied.begin(), applied.end(), 64999u + c.rig), applied.end());
        }
    }
}

}  // namespace
