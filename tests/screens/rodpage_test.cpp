// The rod page: the rod ids and the page's three rows, the picture frames,
// the program menu's "&Rods" check marks moved by position, the labels from
// "RodSelect.gst", and the saved record with damaged records brought into
// range.
#include "tacklebox_fixture.h"

#include "app/programmenu.h"
#include "applib/menu.h"
#include "core/stream.h"

namespace {

using tackletest::LoadTable;
using tackletest::TackleBoxFixture;

// Each case starts with the rod page selected and initialised over a small label table, then
// drives it through SelectRod, RodPageHandler or a loaded record and reads the result back from
// the selection, the labels, the menu or the pole settings. The program menu stays null unless a
// case creates it, and TearDown then owns the deletion.
class RodPageTest : public TackleBoxFixture {
protected:
    void SetUp() override {
        TackleBoxFixture::SetUp();
        // Rod names per type ("#" 1..3) and line names per type and rod slot ("!" 1..12).
        std::vector<std::string> l = {"#", "Light", "Medium", "Heavy", "#", "L", "M", "H", "XH", "#", "FM", "FH"};
        // One entry per rod slot, four slots to a type, so slot = type * 4 + rod. The zeros are
        // slots without a rod: slot 3 because the first type has three rods, slots 10 and 11
        // because the last has two. The counts add up to 43, matching rod ids 0 to 42.
        const i32 lines[12] = {4, 5, 5, 0, 4, 5, 5, 5, 5, 5, 0, 0};
        for (i32 slot = 0; slot < 12; ++slot) {
            // The marker goes in even for an empty slot; without it the groups after that slot
            // would move up by one and label the wrong rods.
            l.push_back("!");
            for (i32 i = 0; i < lines[slot]; ++i) l.push_back(std::to_string(slot) + "/" + std::to_string(i));
        }
        LoadTable(dir, "RodSelect.gst", kRodTextBase, l);
        BuildBox();
        SelectTackleBoxPage(kRodTabId);
        InitRodPage();
    }
    void TearDown() override {
        delete gProgramMenu;
        gProgramMenu = nullptr;
        TackleBoxFixture::TearDown();
    }
    bool Checked(u32 subMenu, i32 position) {
        return (gProgramMenu->GetMenuState(static_cast<u32>(position), win::MF_BYPOSITION, subMenu) &
                static_cast<i32>(win::MF_CHECKED)) != 0;
    }
};

TEST_F(RodPageTest, RodIdsMapOntoTheThreeRows) {
    struct Case {
        i32 id;
        u32 type, rod, line;
        i32 pounds;
    };
    // The ids sit mostly at the edges of types. The first type takes 4 + 5 + 5 lines, ids 0 to 13,
    // so 14 opens the second type; that one takes 4 + 5 + 5 + 5, so 32 closes it and 33 opens the
    // third.
    const Case cases[] = {
        {0, 26700, 26704, 26708, 4},   {3, 26700, 26704, 26711, 10}, {13, 26700, 26706, 26712, 25},
        {14, 26701, 26704, 26708, 8},  {32, 26701, 26707, 26712, 40}, {33, 26702, 26704, 26708, 10},
        {35, 26702, 26704, 26710, 17}, {42, 26702, 26705, 26712, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RodSelection s{};
        ASSERT_TRUE(RodIdToSelection(c.id, &s));
        EXPECT_EQ(s.typeButton, c.type);
        EXPECT_EQ(s.rodButton, c.rod);
        EXPECT_EQ(s.lineButton, c.line);
        // Rods are numbered straight through the types, while the button only gives the place
        // within its type. For id 32 the second type's first rod is 3, and button 26707 adds 3,
        // giving rod 6.
        const i32 rod = FirstRodOfType(static_cast<i32>(c.type - 26700)) + static_cast<i32>(c.rod - 26704);
        EXPECT_EQ(RodLineWeight(RodLineIndex(rod, static_cast<i32>(c.line - 26708))), c.pounds);
    }
    // Every id goes there and back, and the page's line list agrees with the rod's table.
    for (i32 id = 0; id <= 42; ++id) {
        RodSelection s{};
        ASSERT_TRUE(RodIdToSelection(id, &s)) << id;
        EXPECT_EQ(SelectionToRodId(s), id);
        fishing::RodChoice choice{};
        ASSERT_TRUE(fishing::LookupRod(id, &choice));
        const i32 rod = FirstRodOfType(static_cast<i32>(s.typeButton - 26700)) + static_cast<i32>(s.rodButton - 26704);
        EXPECT_EQ(RodLineWeight(RodLineIndex(rod, static_cast<i32>(s.lineButton - 26708))), choice.lineTest) << id;
    }
    for (i32 bad : {-1, 43, 1000}) {
        RodSelection s{};
        EXPECT_FALSE(RodIdToSelection(bad, &s)) << bad;
    }
    // The fifth line of the four-line rods does not exist.
    EXPECT_EQ(RodLineIndex(0, 4), -1);
    EXPECT_EQ(RodLineIndex(3, 4), -1);
}

TEST_F(RodPageTest, ThePictureFramesOfLaterTypesFollowWithoutAGap) {
    struct Case {
        u32 type, rod;
        i32 offset;
    };
    // The types have 3, 4 and 2 rods, so their frames start at 0, 3 and 7; the last rod of the
    // second type is 3 + 3 = 6.
    const Case cases[] = {{26700, 26704, 0}, {26700, 26706, 2}, {26701, 26704, 3},
                          {26701, 26707, 6}, {26702, 26704, 7}, {26702, 26705, 8}};
    for (const Case& c : cases) {
        RodSelection s{c.type, c.rod, 26708};
        EXPECT_EQ(RodPictureOffset(s), c.offset) << c.type << " " << c.rod;
    }
    // The page shows it.
    RodPageHandler(26701, 0);
    // The rod has to be pressed after the type, since choosing a type puts the rod back to the
    // first one.
    RodPageHandler(26707, 0);
    EXPECT_EQ(GetButtonFrameOffset(kRodPictureId), 6);
}

TEST_F(RodPageTest, AChoiceMovesTheMenuChecksByPositionAndSetsThePole) {
    ASSERT_TRUE(RegisterProgramResources());
    gProgramMenu = new GSMenu;
    ASSERT_EQ(gProgramMenu->LoadMenu(kProgramMenuName), 1);
    const u32 rods = gProgramMenu->GetSubMenu(kRodsMenuPosition, 0);
    ASSERT_NE(rods, 0u);
    ASSERT_STREQ(gProgramMenu->GetMenuString(kRodsMenuPosition, win::MF_BYPOSITION, 0), "&Rods");

    struct Case {
        i32 id;
        i32 type, rod, line;
    };
    // The first two steps change the type, each time landing on another type's first rod; the last
    // stays in the type and changes only rod and line, so the type's check must survive while the
    // old line's goes.
    const Case cases[] = {{13, 0, 2, 4}, {33, 2, 0, 0}, {14, 1, 0, 0}, {27, 1, 2, 4}};
    const Case* before = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SelectRod(c.id);
        const u32 typeMenu = gProgramMenu->GetSubMenu(c.type, rods);
        const u32 rodMenu = gProgramMenu->GetSubMenu(c.rod, typeMenu);
        EXPECT_TRUE(Checked(rods, c.type));
        EXPECT_TRUE(Checked(typeMenu, c.rod));
        EXPECT_TRUE(Checked(rodMenu, c.line));
        // The position is the line-test item of the rod id.
        EXPECT_EQ(gProgramMenu->GetMenuItemID(c.line, rodMenu), 53100 + c.id);
        if (before != nullptr) {
            const u32 oldType = gProgramMenu->GetSubMenu(before->type, rods);
            const u32 oldRod = gProgramMenu->GetSubMenu(before->rod, oldType);
            EXPECT_EQ(Checked(rods, before->type), before->type == c.type);
            EXPECT_EQ(Checked(oldRod, before->line), oldRod == rodMenu && before->line == c.line);
        }
        before = &c;
        fishing::RodChoice choice{};
        ASSERT_TRUE(fishing::LookupRod(c.id, &choice));
        EXPECT_EQ(fishing::gPoleSettings.rodId, c.id);
        EXPECT_EQ(fishing::gPoleSettings.type, c.type);
        EXPECT_EQ(fishing::gPoleSettings.lineTest, choice.lineTest);
        EXPECT_EQ(fishing::gPoleSettings.duty, choice.model->duty);
    }
    // Ids outside the table change nothing.
    SelectRod(43);
    SelectRod(-1);
    EXPECT_EQ(fishing::gPoleSettings.rodId, 27);
}

TEST_F(RodPageTest, ATypeResetsRodAndLineAndTheLabelsFollowTheTable) {
    RodPageHandler(26701, 0);
    RodPageHandler(26706, 0);
    RodPageHandler(26711, 0);
    // The second type starts at id 14 and its first two rods take 4 + 5 ids, so the third starts
    // at 23.
    EXPECT_EQ(fishing::gPoleSettings.rodId, 23 + 3);  // rod 5, its fourth line
    RodPageHandler(26700, 0);
    const RodSelection& s = CurrentRodSelection();
    EXPECT_EQ(s.rodButton, 26704u);
    EXPECT_EQ(s.lineButton, 26708u);
    EXPECT_EQ(fishing::gPoleSettings.rodId, 0);
    // The first type has three rods; its first rod four lines.
    EXPECT_STREQ(tackle::LabelText(26706), "Heavy");
    EXPECT_FALSE(tackle::LabelShown(26707));
    EXPECT_STREQ(tackle::LabelText(26711), "0/3");
    EXPECT_FALSE(tackle::LabelShown(26712));
    // A rod or line the type lacks cannot be chosen.
    RodPageHandler(26707, 0);
    RodPageHandler(26712, 0);
    EXPECT_EQ(CurrentRodSelection().rodButton, 26704u);
    EXPECT_EQ(CurrentRodSelection().lineButton, 26708u);
    EXPECT_TRUE(tackle::LabelSelected(26704));
    EXPECT_TRUE(tackle::LabelSelected(26708));
    EXPECT_FALSE(tackle::LabelSelected(26706));
}

TEST_F(RodPageTest, TheSavedRecordRoundTripsAndDamagedOnesAreBroughtIntoRange) {
    u8 bytes[16] = {};
    SelectRod(23);
    {
        MemRWStream out(sizeof bytes, bytes);
        ASSERT_TRUE(SaveRodSelection(&out));
        EXPECT_EQ(out.GetPosition(), 6u);
    }
    // The record is three 16-bit button ids, low byte first, in the order type, rod, line.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 26701);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 26706);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 26708);
    // Moving to another rod first makes sure that the 23 found below comes from the record.
    SelectRod(0);
    {
        MemRWStream in(6, bytes);
        ASSERT_TRUE(LoadRodSelection(&in));
    }
    EXPECT_EQ(SelectionToRodId(CurrentRodSelection()), 23);
    EXPECT_EQ(fishing::gPoleSettings.rodId, 23);

    struct Case {
        i16 type, rod, line;
        i32 rodId;  // what the page then shows
    };
    // Each field is clamped to what the fields before it allow. In the third case the type becomes
    // the first, the rod its last (ids from 4 + 5 = 9) and the line the first, which gives 9.
    const Case cases[] = {
        {26702, 26707, 26712, 42},  // the flipping type has two rods
        {26700, 26704, 26712, 3},   // the light rod has four lines
        {-5, 30000, 0, 9},
        {26701, 26705, 26710, 20},  // a sound record stays as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rodId);
        u8 record[6];
        const i16 ids[3] = {c.type, c.rod, c.line};
        std::memcpy(record, ids, sizeof record);
        MemRWStream in(sizeof record, record);
        ASSERT_TRUE(LoadRodSelection(&in));
        EXPECT_TRUE(RodSelectionValid(CurrentRodSelection()));
        EXPECT_EQ(SelectionToRodId(CurrentRodSelection()), c.rodId);
        EXPECT_EQ(fishing::gPoleSettings.rodId, c.rodId);
    }
    // A short record or no stream changes nothing.
    MemRWStream shortRecord(4, bytes);
    // These four bytes still hold a valid type and rod from rod 23, so a load that applied fields
    // as it read them would move the page off rod 20, left by the last case.
    EXPECT_FALSE(LoadRodSelection(&shortRecord));
    EXPECT_FALSE(LoadRodSelection(nullptr));
    EXPECT_FALSE(SaveRodSelection(nullptr));
    EXPECT_EQ(SelectionToRodId(CurrentRodSelection()), 20);
}

}  // namespace
