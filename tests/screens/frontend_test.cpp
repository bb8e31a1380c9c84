// The front end run headless from the sample data: splash to the main menu,
// the idle watcher that starts the automatic tour, the confirmation dialogs
// under Escape and a click, the credits' scroll and text rules, the detail
// sliders' clamp, and a golden picture of the main menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "platform/win/shell.h"
#include "platform/win/user_layer.h"
#include "screens/credits.h"
#include "screens/detaillevels.h"
#include "screens/frontend_fixture.h"
#include "support/shell_media.h"

using namespace frontendtest;

namespace {

// ---- splash, title, main menu ----------------------------------------------------------------

TEST_F(FrontEndTest, TheSplashPlaysTheIntroThenTheTitleLeadsToTheMainMenu) {
    OpenPalmekScreen(seen.player);
    ASSERT_TRUE(Shown(kSplashAnimId));
    // A key on the splash starts the intro movie, then the title shows.
    QueueKeyEvent(KEYQUEUE_PRESS | 32);
    ASSERT_TRUE(RunUntil([] { return Shown(kTitleId); }, 2000));
    ASSERT_EQ(seen.movies.size(), 1u);
    EXPECT_NE(seen.movies[0].find("GS3DIntro.avi"), std::string::npos) << seen.movies[0];
    // Unattended, the title gives way after 5 s.
    const u32 titleAt = win::timeGetTime();
    ASSERT_TRUE(RunUntil([] { return Shown(kMainSinglePlayerId); }, 6000));
    const u32 waited = win::timeGetTime() - titleAt;
    EXPECT_GE(waited, kTitleMs);
    EXPECT_LE(waited, kTitleMs + 150);
    EXPECT_FALSE(Shown(kTitleId));
    EXPECT_EQ(gSession.chosenMode, 0);
}

TEST_F(FrontEndTest, TheSplashAnimationEndingAloneStartsTheIntro) {
    OpenPalmekScreen(seen.player);
    ASSERT_TRUE(RunUntil([] { return Shown(kTitleId); }, 5000));
    EXPECT_EQ(seen.movies.size(), 1u);
}

// The main menu's idle watcher at 50 ms frames: 30 s of a still mouse open
// the automatic tour; a one-pixel move at 5 s starts the count again, so the
// tour opens at 35 s, not at 30 s.
TEST_F(FrontEndTest, ThirtyStillSecondsOnTheMainMenuOpenTheAutomaticTour) {
    win::layer::InjectMouseMove(300, 400);
    OpenMainMenu();
    ASSERT_TRUE(Shown(kMainIdleId));
    Frame();
    const u32 start = win::timeGetTime();
    bool moved = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!moved && win::timeGetTime() - start >= 5000) {
                moved = true;
                win::layer::InjectMouseMove(301, 400);
            }
            return PreviewOpen();
        },
        40000));
    const u32 after = win::timeGetTime() - start;
    EXPECT_GE(after, 5000 + kIdleTourMs);
    EXPECT_LE(after, 5000 + kIdleTourMs + 200);
    EXPECT_TRUE(PreviewAutomatic());
    EXPECT_EQ(PreviewPage(), 0);
    const std::vector<std::uint32_t>& t = seen.frameTimes;
    for (std::size_t i = 1; i < t.size(); ++i) ASSERT_EQ(t[i] - t[i - 1], 50u) << i;
}

// ---- confirmation dialogs ------------------------------------------------------------------------

// Each dialog is run with one input on its first frame: Escape must run none
// of its actions and leave the cancelled byte as it was; a click runs the one.
TEST_F(FrontEndTest, EscapeOnAConfirmationDialogRunsNothingAndAClickRunsItsChoice) {
    struct Case {
        const char* name;
        void (*run)();
        u8 (*cancelled)();
        u32 click;  // 0: Escape
        std::vector<std::string> calls;
        u8 cancelledAfter;
    };
    const Case cases[] = {
        {"career, Esc", RunStartCareer, StartCareerCancelled, 0, {}, 7},
        {"fishing, Esc", [] { RunStartFishing(2000, gSeen->quickStart); }, StartFishingCancelled, 0, {}, 0},
        {"tournament, Esc", RunStartTournament, StartTournamentCancelled, 0, {}, 7},
        {"career, load", RunStartCareer, StartCareerCancelled, kCareerLoadId, {"open game 1003"}, 1},
        {"career, cancel", RunStartCareer, StartCareerCancelled, kCareerCancelId, {}, 1},
        {"fishing, quick start", [] { RunStartFishing(2000, gSeen->quickStart); }, StartFishingCancelled, kFishingQuickId,
         {"virtual lake", "quick start"}, 0},
        {"fishing, choose a lake", [] { RunStartFishing(2000, gSeen->quickStart); }, StartFishingCancelled, kFishingLakeId,
         {"lake select 2000"}, 0},
        {"fishing, choose a lake elsewhere", [] { RunStartFishing(5, gSeen->quickStart); }, StartFishingCancelled, kFishingLakeId, {},
         0},
        {"tournament, new", RunStartTournament, StartTournamentCancelled, kTournamentNewId, {"player info"}, 0},
        // An opened trip goes on at the screen it was saved on: fishing is
        // not started over it.
        {"fishing, load a trip", [] { RunStartFishing(2000, gSeen->quickStart); }, StartFishingCancelled, kFishingLoadId,
         {"open game 1004"}, 0},
    };
    const auto showOpenGame = gFrontEndHooks.ShowOpenGame;
    gFrontEndHooks.ShowOpenGame = [](i32 m) {
        gSeen->calls.push_back("open game " + std::to_string(m));
        return 1;
    };
    static u32 click = 0;
    static i32 frames = 0;
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0) return;
        if (++frames > 40) EndDialogInterface(nullptr, 0);  // a dialog that never ends fails, not hangs
        if (click == 0) {
            QueueKeyEvent(KEYQUEUE_PRESS | 27);
        } else if (GSHotspot* h = FindHotspot(click, 0)) {
            const u32 id = click;
            click = 0;
            h->notifyCallback(id, 0);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known earlier value of the byte: a first cancel leaves 1, a new game 0.
        seen.calls.clear();
        frames = 0;
        click = c.click;
        if (c.cancelledAfter == 7) {
            // Escape keeps whatever the byte held: set it to 1 by a cancel first.
            const u32 cancel = c.run == RunStartCareer ? kCareerCancelId : kTournamentCancelId;
            click = cancel;
            c.run();
            ASSERT_EQ(c.cancelled(), 1);
            click = 0;
        }
        c.run();
        EXPECT_EQ(seen.calls, c.calls);
        EXPECT_EQ(c.cancelled(), c.cancelledAfter == 7 ? 1 : c.cancelledAfter);
        EXPECT_EQ(DialogDepth, 0);
    }
    gFrontEndHooks.ShowOpenGame = showOpenGame;
}

// ---- credits ----------------------------------------------------------------------------------------

TEST(CreditsTest, ScrollTwentyEightPixelsASecondWhateverTheFrameTime) {
    for (u32 frameMs : {16u, 33u, 50u, 100u, 250u}) {
        SCOPED_TRACE(frameMs);
        i32 previous = 0;
        for (u32 t = frameMs; t <= 10000; t += frameMs) {
            const i32 offset = CreditsScrollOffset(t);
            EXPECT_GE(offset, previous);
            EXPECT_EQ(offset, static_cast<i32>(t * 28 / 1000));
            previous = offset;
        }
        EXPECT_EQ(CreditsScrollOffset(10000 / frameMs * frameMs), static_cast<i32>(10000 / frameMs * frameMs * 28 / 1000));
    }
    EXPECT_EQ(CreditsScrollOffset(1000), 28);
    EXPECT_EQ(CreditsScrollOffset(35), 0);
    EXPECT_EQ(CreditsScrollOffset(36), 1);
    // Hours of scrolling do not wrap.
    EXPECT_EQ(CreditsScrollOffset(200000000u), 5600000);
}

TEST(CreditsTest, AtMostTwoPercentSAreFilledAndEveryOtherPercentStays) {
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"Plain", "Plain"},
        {"%s build %s", "Release Version 1.2 build 0.0"},
        {"%s %s %s", "Release Version 1.2 0.0 %s"},
        {"100% fun", "100% fun"},
        {"%d fish %n %x", "%d fish %n %x"},
        {"%", "%"},
        {"%%s", "%Release Version 1.2"},
        {"_Heading %s", "Heading Release Version 1.2"},
        {"_", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CreditsLineText(c.line), c.shown) << c.line;
    EXPECT_EQ(CreditsLineText(nullptr), "");
}

TEST_F(FrontEndTest, TheCreditsRunUntilAKeyAndDrawTheirLines) {
    i32 frames = 0;
    static i32* counter = nullptr;
    counter = &frames;
    RunTestMediaLoop().onJoystickPoll = [] {
        if (DialogDepth == 0) return;
        if (++*counter == 30) QueueKeyEvent(KEYQUEUE_PRESS | 32);
        if (*counter > 80) EndDialogInterface(nullptr, -5);
    };
    OpenCredits();
    EXPECT_EQ(DialogResult, static_cast<i32>(kCreditsScrollId));
    EXPECT_GE(frames, 30);
    EXPECT_LT(frames, 40);
    EXPECT_FALSE(Shown(kCreditsFrameId));
}

// ---- detail levels --------------------------------------------------------------------------------

TEST(DetailLevelsTest, KnobOffsetsStayOnTheTrackSoValuesStayWithinZeroToOne) {
    struct Case {
        i32 mouseX;
        i32 fileOffset, sliderX;
        i32 offset;
    };
    const Case cases[] = {
        {240, -95, 240, -105},  // mouse + (file offset - slider x) - 10
        {0, -95, 240, kKnobMin},
        {-5000, -95, 240, kKnobMin},
        {5000, -95, 240, kKnobMax},
        {335, -95, 240, -10},
        {336, -95, 240, -10},
        {155, -95, 240, -180},
        {166, -95, 240, -179},
        {165, -95, 240, -180},
    };
    for (const Case& c : cases) {
        const i32 offset = DetailKnobOffsetForMouse(c.mouseX, c.fileOffset, c.sliderX);
        EXPECT_EQ(offset, c.offset) << c.mouseX;
        const f32 value = DetailValueForKnob(offset);
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_FLOAT_EQ(DetailValueForKnob(kKnobMin), 0.0f);
    EXPECT_FLOAT_EQ(DetailValueForKnob(kKnobMax), 1.0f);
    EXPECT_EQ(DetailKnobForValue(0.5f), -95);
    EXPECT_EQ(DetailKnobForValue(1.0f), -10);
    EXPECT_EQ(DetailKnobForValue(0.0f), -180);
}

TEST(WindowsVersionTest, KindsFromPlatformAndVersion) {
    struct Case {
        u32 platform, major, minor;
        i32 kind;
    };
    const Case cases[] = {{0, 3, 10, 1}, {1, 4, 0, 2}, {1, 4, 10, 4}, {1, 5, 0, 4}, {1, 3, 95, 2},
                          {2, 4, 0, 3},  {2, 5, 1, 3}, {3, 4, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowsVersionKind(c.platform, c.major, c.minor), c.kind)
            << c.platform << " " << c.major << "." << c.minor;
}

// ---- golden picture ---------------------------------------------------------------------------------

TEST_F(FrontEndTest, TheMainMenuLooksAsItDid) {
    win::layer::InjectMouseMove(5, 5);
    OpenMainMenu();
    for (i32 i = 0; i < 3; ++i) Frame();
    const std::uint64_t hash = HashBuffer(kMainSinglePlayerId);
    EXPECT_NE(hash, kFnvOffset);
    EXPECT_EQ(hash, 13268786361672060530ull) << hash;
}

}  // namespace

namespace {

// "On the Web" and the help topics go to the desktop's opener (without a
// display it only says so); a web page or help topic that cannot be opened
// is told in a box whose one button is OK.
TEST_F(FrontEndTest, TheWebPageAndTheHelpGoToTheDesktopAndAFailureSaysSoWithOk) {
    const bool loaded = GetText(kGameTextFirstId) == nullptr;
    if (loaded) {
        ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    }
    struct Boxes final : GenericMessages {
        i32 Show(i32 message, i32 button1, i32, i32, i32) const override {
            shown.push_back({message, button1});
            return 1;
        }
        mutable std::vector<std::pair<i32, i32>> shown;
    } messages;
    const std::vector<std::pair<i32, i32>>& boxes = messages.shown;
    EXPECT_TRUE(OpenWebPage(messages));
    EXPECT_EQ(win::layer::LastOpenedTarget(), kWebPage);
    EXPECT_TRUE(boxes.empty());

    win::layer::SetDesktopOpener(dir.Host("no-such-opener"), true);
    EXPECT_FALSE(OpenWebPage(messages));
    win::layer::SetDesktopOpener("", false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, static_cast<i32>(FindTextGroup(kGameTextFirstId, '#', kWebPageFailedGroup)));
    ASSERT_NE(GetText(static_cast<u32>(boxes[0].second)), nullptr);
    EXPECT_STREQ(GetText(static_cast<u32>(boxes[0].second)), "OK");

    // The help: the game makes way for the viewer that came up.
    gMainWindow.Minimize(0);
    ShowHelpTopic(4, messages);
    const std::string page = win::layer::LastOpenedTarget();
    EXPECT_NE(page.find("topic-4.html"), std::string::npos) << page;
    EXPECT_EQ(gMainGlobals.minimizeReason, 1);
    EXPECT_EQ(boxes.size(), 1u);
    // No viewer: the game stays and says so, with OK.
    gMainWindow.Minimize(0);
    win::layer::SetDesktopOpener(dir.Host("no-such-opener"), true);
    ShowHelpTopic(4, messages);
    win::layer::SetDesktopOpener("", false);
    EXPECT_EQ(gMainGlobals.minimizeReason, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].first, static_cast<i32>(FindTextGroup(kGameTextFirstId, '#', kHelpFailedGroup)));
    EXPECT_NE(boxes[1].first, 0);
    EXPECT_STREQ(GetText(static_cast<u32>(boxes[1].second)), "OK");
    if (loaded) UnloadText(kGameTextFirstId);
}

}  // namespace
