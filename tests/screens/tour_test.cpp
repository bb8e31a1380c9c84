// The preview tour from the sample data with scripted narration lengths: page
// navigation and its wrap, pages following their narrations and movies, the
// rules of the last page in a manual and an automatic tour, input ending an
// automatic tour, and a golden picture of a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/popups.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "screens/frontend_fixture.h"

using namespace frontendtest;

namespace {

TEST(TourPagesTest, NavigationWrapsAndTheShownPageIsNoTarget) {
    struct Case {
        i32 current;
        u32 id;
        i32 target;
    };
    const Case cases[] = {
        {0, kTourPreviousId, 11}, {11, kTourNextId, 0},       {5, kTourPreviousId, 4},  {5, kTourNextId, 6},
        {3, kTourFirstPageId, 0}, {3, kTourFirstPageId + 3, -1}, {0, kTourFirstPageId + 11, 11},
        {4, kTourCloseId, -1},    {4, kTourPictureId, -1},    {4, kTourFrameId, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewTargetPage(c.current, c.id), c.target) << c.current << " " << c.id;
}

class Tour : public FrontEndTest {
protected:
    // Runs frames until the tour shows another page (or closes); the page, or -1.
    i32 NextPage(u32 limitMs = 60000) {
        const i32 from = PreviewPage();
        const bool ran = RunUntil([&] { return !PreviewOpen() || PreviewPage() != from; }, limitMs);
        EXPECT_TRUE(ran);
        return PreviewOpen() ? PreviewPage() : -1;
    }
    static void Press(u32 id) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        h->notifyCallback(id, 0);
    }
};

TEST_F(Tour, PagesFollowTheirNarrationsAndMoviesRoundToTheLast) {
    seen.narrationMs = 1500;
    OpenPreview(false, seen.player);
    ASSERT_TRUE(PreviewOpen());
    ASSERT_EQ(PreviewPage(), 0);
    std::vector<i32> pages = {0};
    std::vector<u32> pageStart = {win::timeGetTime()};
    for (i32 p = 1; p < kTourPages; ++p) {
        pages.push_back(NextPage());
        pageStart.push_back(win::timeGetTime());
    }
    EXPECT_EQ(pages, (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Every narration in page order; lists and the two of page 2 in turn.
    EXPECT_EQ(seen.narrations, (std::vector<i32>{4110, 4111, 4112, 4113, 4114, 4115, 4116, 4117, 4118, 4119, 4120,
                                                 4121, 4122}));
    // Pages 6 and 7 play their movies from the sample data.
    ASSERT_EQ(seen.movies.size(), 2u);
    EXPECT_NE(seen.movies[0].find("HowTo7.AVI"), std::string::npos);
    EXPECT_NE(seen.movies[1].find("HowTo8.AVI"), std::string::npos);
    // A one-narration page lasts the delay plus the narration (2000 ms of
    // page time have passed by then), give or take a frame.
    const u32 first = pageStart[1] - pageStart[0];
    EXPECT_GE(first, kTourNarrationDelayMs + 1500);
    EXPECT_LE(first, kTourNarrationDelayMs + 1500 + 150);
    // Page 2 plays its two narrations one after the other, page 9 its three.
    EXPECT_GE(pageStart[3] - pageStart[2], kTourNarrationDelayMs + 3000);
    EXPECT_GE(pageStart[10] - pageStart[9], kTourNarrationDelayMs + 4500);
    // Page 11 of a manual tour stays when its narration ends.
    for (i32 i = 0; i < 200; ++i) Frame();
    EXPECT_TRUE(PreviewOpen());
    EXPECT_EQ(PreviewPage(), 11);
    EXPECT_EQ(seen.narrations.back(), 4123);
}

TEST_F(Tour, ShortNarrationsStillShowEachPageTwoSeconds) {
    seen.narrationMs = 100;
    OpenPreview(false, seen.player);
    const u32 start = win::timeGetTime();
    ASSERT_EQ(NextPage(), 1);
    const u32 took = win::timeGetTime() - start;
    EXPECT_GE(took, kTourNextPageMs);
    EXPECT_LE(took, kTourNextPageMs + 150);
}

TEST_F(Tour, TheMoviePagesPlayTheirMoviesThenMoveOn) {
    seen.narrationMs = 100;
    OpenPreview(false, seen.player);
    Press(kTourFirstPageId + 6);
    ASSERT_EQ(PreviewPage(), 6);
    EXPECT_EQ(NextPage(), 7);
    EXPECT_EQ(NextPage(), 8);
    ASSERT_EQ(seen.movies.size(), 2u);
    EXPECT_NE(seen.movies[0].find("HowTo7.AVI"), std::string::npos);
    EXPECT_NE(seen.movies[1].find("HowTo8.AVI"), std::string::npos);
}

TEST_F(Tour, ButtonsWrapAndThePageShownIsKept) {
    OpenPreview(false, seen.player);
    Press(kTourPreviousId);
    EXPECT_EQ(PreviewPage(), 11);
    Press(kTourNextId);
    EXPECT_EQ(PreviewPage(), 0);
    Press(kTourFirstPageId + 4);
    EXPECT_EQ(PreviewPage(), 4);
    seen.narrations.clear();
    Frame();
    Press(kTourFirstPageId + 4);  // the page shown: nothing happens, not even a restart
    EXPECT_EQ(PreviewPage(), 4);
    RunUntil([&] { return !seen.narrations.empty(); }, 2000);
    EXPECT_EQ(seen.narrations, std::vector<i32>{4115});
    Press(kTourCloseId);
    EXPECT_FALSE(PreviewOpen());
    EXPECT_FALSE(Shown(kTourFrameId));
}

// Every page opens in the tour's one placement: centred with its x on a
// multiple of 4 at first, then where the player moved the tour.
TEST_F(Tour, PagesShareOnePlacementOnAMultipleOfFour) {
    auto window = [] {
        GSInterface* iface = GetButtonInterface(kTourFrameId, 0);
        return iface != nullptr && iface->buffer != nullptr ? iface->buffer->GetWindow() : nullptr;
    };
    auto place = [](win::HWND w) {
        win::RECT r{};
        win::GetWindowRect(w, &r);
        win::POINT p{r.left, r.top};
        win::ScreenToClient(win::GetParent(w), &p);
        return p;
    };
    OpenPreview(false, seen.player);
    win::HWND first = window();
    ASSERT_NE(first, nullptr);
    const win::POINT centred = place(first);
    EXPECT_EQ(centred.x % 4, 0) << centred.x;
    win::SetWindowPos(first, nullptr, 37, 21, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    SavePopupPlacement(first);
    Press(kTourNextId);
    ASSERT_EQ(PreviewPage(), 1);
    const win::POINT moved = place(window());
    EXPECT_EQ(moved.x, 37);
    EXPECT_EQ(moved.y, 21);
    Press(kTourCloseId);
    // A new tour starts centred again.
    OpenPreview(false, seen.player);
    EXPECT_EQ(place(window()).x, centred.x);
    Press(kTourCloseId);
}

TEST_F(Tour, TheLastPageOfAnAutomaticTourShowsTheSplash) {
    seen.narrationMs = 100;
    OpenMainMenu();
    OpenPreview(true, seen.player);
    Press(kTourFirstPageId + 11);  // a manual step ends the automatic tour...
    EXPECT_FALSE(PreviewAutomatic());
    ShowPreviewPage(nullptr);
    OpenPreview(true, seen.player);  // ...so start it again and let it run to its end
    for (i32 p = 1; p < kTourPages; ++p) ASSERT_EQ(NextPage(), p);
    ASSERT_TRUE(RunUntil([] { return !PreviewOpen(); }, 5000));
    EXPECT_TRUE(Shown(kSplashAnimId));
    EXPECT_FALSE(Shown(kMainSinglePlayerId));
    // The splash reached from the automatic tour goes to the main menu on a
    // key, without the intro.
    QueueKeyEvent(KEYQUEUE_PRESS | 32);
    const std::size_t moviesBefore = seen.movies.size();  // the tour's own two
    ASSERT_TRUE(RunUntil([] { return Shown(kMainSinglePlayerId); }, 2000));
    EXPECT_EQ(seen.movies.size(), moviesBefore);
}

TEST_F(Tour, InputEndsAnAutomaticTourAndLeavesTheMainMenu) {
    OpenMainMenu();
    OpenPreview(true, seen.player);
    for (i32 i = 0; i < 5; ++i) Frame();
    ASSERT_TRUE(PreviewOpen());
    QueueKeyEvent(KEYQUEUE_PRESS | 32);
    ASSERT_TRUE(RunUntil([] { return !PreviewOpen(); }, 1000));
    EXPECT_TRUE(Shown(kMainSinglePlayerId));
    // The same key in a manual tour keeps it open.
    OpenPreview(false, seen.player);
    QueueKeyEvent(KEYQUEUE_PRESS | 32);
    for (i32 i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(PreviewOpen());
}

TEST_F(Tour, APageLooksAsItDid) {
    OpenPreview(false, seen.player);
    for (i32 i = 0; i < 3; ++i) Frame();
    const std::uint64_t hash = HashBuffer(kTourFrameId);
    EXPECT_NE(hash, kFnvOffset);
    EXPECT_EQ(hash, 6600540590544206160ull) << hash;
}

}  // namespace
