// The tackle box's page switching on a box of plain buttons: exactly one
// page (with the trailer list for the lure page) in the hotspot list, the
// others parked; reopening at the page last shown; re-selecting the shown tab
// doing nothing; opening by letter; the keys of the focus handlers.
#include "tacklebox_fixture.h"

namespace {

using tackletest::TackleBoxFixture;

class TackleBoxTest : public TackleBoxFixture {};

// Which page interfaces are in the hotspot list for each tab, and under
// which group the shown page lies.
TEST_F(TackleBoxTest, ExactlyOnePageIsListedAndTheOthersAreParked) {
    BuildBox();
    struct Case {
        u32 tab;
        bool lure, rod, cast;
        TacklePage shown;
    };
    const Case cases[] = {
        {0, true, false, false, kLurePageIndex},  // the first showing: the current page, the lure page
        {kRodTabId, false, true, false, kRodPageIndex},
        {kCastTabId, false, false, true, kCastPageIndex},
        {kLureTabId, true, false, false, kLurePageIndex},
        {kCastTabId, false, false, true, kCastPageIndex},
        {kRodTabId, false, true, false, kRodPageIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        SelectTackleBoxPage(c.tab);
        EXPECT_EQ(InList(kLurePageIndex), c.lure ? PageSize(kLurePageIndex) : 0);
        EXPECT_EQ(InList(kTrailerListIndex), c.lure ? PageSize(kTrailerListIndex) : 0);
        EXPECT_EQ(InList(kRodPageIndex), c.rod ? PageSize(kRodPageIndex) : 0);
        EXPECT_EQ(InList(kCastPageIndex), c.cast ? PageSize(kCastPageIndex) : 0);
        EXPECT_EQ(GroupOf(c.shown), static_cast<i64>(kTackleBoxPageGroup));
        EXPECT_EQ(CurrentTackleBoxPage(), c.tab == 0 ? kLureTabId : c.tab);
        // The tab row shows the page.
        for (u32 tab : {kRodTabId, kLureTabId, kCastTabId})
            EXPECT_EQ(FindButton(tab)->on, tab == CurrentTackleBoxPage() ? 1u : 0u) << tab;
        // The window's own controls never move.
        EXPECT_NE(FindHotspot(kTackleBoxCloseId, 0), nullptr);
    }
    // With the details shown the trailer list lies just below the lure page.
    SelectTackleBoxPage(kLureTabId);
    EXPECT_EQ(GroupOf(kTrailerListIndex), static_cast<i64>(kTackleBoxPageGroup - 1));
}

TEST_F(TackleBoxTest, ClosingPutsEveryPageBackAndTheBoxReopensAtTheLastPage) {
    BuildBox();
    SelectTackleBoxPage(0);
    SelectTackleBoxPage(kRodTabId);
    TackleBoxHandler(kTackleBoxCloseId, 0);
    // Every page's controls are back in the list, so that destroying the
    // interfaces takes them all.
    for (i32 p = 0; p < kTacklePageCount; ++p)
        EXPECT_EQ(InList(static_cast<TacklePage>(p)), PageSize(static_cast<TacklePage>(p))) << p;
    EXPECT_EQ(CurrentTackleBoxPage(), kRodTabId);

    // Built again, the first showing is the rod page.
    AttachPages();
    SelectTackleBoxPage(0);
    EXPECT_EQ(InList(kRodPageIndex), PageSize(kRodPageIndex));
    EXPECT_EQ(InList(kLurePageIndex), 0);
    EXPECT_EQ(InList(kCastPageIndex), 0);
}

TEST_F(TackleBoxTest, SelectingTheShownTabChangesAndRedrawsNothing) {
    BuildBox();
    SelectTackleBoxPage(0);
    SelectTackleBoxPage(kCastTabId);
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) h->redrawCount = 0;
    const i32 listed = InList(kCastPageIndex);
    SelectTackleBoxPage(kCastTabId);
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) EXPECT_EQ(h->redrawCount, 0) << h->id;
    EXPECT_EQ(InList(kCastPageIndex), listed);
}

TEST_F(TackleBoxTest, OpeningByLetterSwitchesTheOpenBoxAndIsIgnoredWhileTheAnglerActs) {
    BuildBox();
    SelectTackleBoxPage(0);
    struct Case {
        i32 key;
        u32 page;
    };
    const Case cases[] = {{'C', kCastTabId}, {'r', kRodTabId}, {'l', kLureTabId}, {'c', kCastTabId},
                          {'R', kRodTabId},  {'L', kLureTabId}, {static_cast<i32>(kCastTabId), kCastTabId}};
    for (const Case& c : cases) {
        OpenTackleBoxAt(c.key);
        EXPECT_EQ(CurrentTackleBoxPage(), c.page) << c.key;
        EXPECT_EQ(InList(kRodPageIndex) != 0, c.page == kRodTabId) << c.key;
    }
    fishing::Caster busy;
    busy.action = 3;
    fishing::gCaster = &busy;
    OpenTackleBoxAt('R');
    TackleBoxHandler(kRodTabId, 0);
    EXPECT_EQ(CurrentTackleBoxPage(), kCastTabId);
    fishing::gCaster = nullptr;
}

TEST_F(TackleBoxTest, EscMovesTheFocusToCloseAndUpFromTheOptionsToTheColours) {
    struct Case {
        u32 key, focus, top, page;
    };
    const Case cases[] = {
        {27, kLureTabId, kTackleBoxCloseId, kTackleBoxCloseId},
        {27, 26653, kTackleBoxCloseId, kTackleBoxCloseId},
        {27, kTackleBoxCloseId, 0, 0},  // already there: the window's Esc button takes it
        {38, 26608, 0, kColourLabelFirst},
        {38, 26612, 0, kColourLabelFirst},
        {38, 26616, 0, kColourLabelFirst},
        {38, 26635, 0, kColourLabelFirst},
        {38, 26638, 0, kColourLabelFirst},
        {38, 26642, 0, kColourLabelFirst},
        {38, 26646, 0, kColourLabelFirst},
        {38, 26609, 0, 0},
        {40, 26608, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " on " << c.focus);
        EXPECT_EQ(TackleBoxTopTabsKey(c.key, c.focus), c.top);
        EXPECT_EQ(TackleBoxPageKey(c.key, c.focus), c.page);
    }
}

// A label's colour follows the mouse: the hover colour while the pointer is
// on it, the chosen colour once pressed (the row's previous choice back to
// normal); the selection's text colour is neither.
TEST_F(TackleBoxTest, LabelsShowHoverAndChosenColoursOfTheirModel) {
    BuildBox();
    SelectTackleBoxPage(kLureTabId);
    tackle::TakeLabelColours(kModelLabelFirst);
    const u32 first = kModelLabelFirst, second = kModelLabelFirst + 1;
    struct Step {
        u32 label;
        bool inside, press;
        i32 firstColour, secondColour;
    };
    const Step steps[] = {
        {first, true, false, 11, 10},   // hovered
        {first, false, false, 10, 10},  // left again
        {first, true, true, 12, 10},    // pressed: chosen
        {first, false, false, 12, 10},  // the choice stays when the mouse leaves
        {second, true, false, 12, 11},  // another hovered beside the choice
        {second, true, true, 10, 12},   // chosen in the same row: the first back to normal
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.label << (s.inside ? " inside" : " outside")
                                        << (s.press ? " pressed" : ""));
        gInput.left = s.press ? GSBUTTON_PRESSED | GSBUTTON_DOWN : 0;
        tackle::LabelEvent(FindButton(s.label), s.inside ? GSEV_INSIDE : 0);
        EXPECT_EQ(tackle::LabelColour(first), s.firstColour);
        EXPECT_EQ(tackle::LabelColour(second), s.secondColour);
    }
}

}  // namespace
