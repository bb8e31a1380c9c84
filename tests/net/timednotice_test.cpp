// The game's timed text lines as the program installs them: each hook's line
// opens as a "Messages" notice over the main window at its place (centred, a
// quarter in, or a point), shows in the composed picture for its time and is
// gone after it; the tournament's hole notice carries its table text.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwin_fixture.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/textcontrol.h"
#include "career/tournament.h"
#include "engine3d/software_only.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/pole.h"
#include "gst/gst_writer.h"
#include "mkdata/mkdata.h"
#include "net/messageswindow.h"
#include "net/messageswindow_screen.h"
#include "support/fresh_state.h"
#include "net/timednotice_answers.h"
#include "platform/host/host.h"
#include "platform/win/compose.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "wiring/answers.h"

namespace {

using namespace mainwintest;

// The main window on the real software device, whose windows draw into the
// window system's pictures, with the sample fonts, palettes and menu-bar
// bitmaps loose in the game directory, and the notices installed.
class TimedNoticeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        softwareonly::StartDevices();
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        StartUp({Listed{0, 0, kWin, 0}});
        ASSERT_NE(gMainWindow.mainBuffer, nullptr);
        static mkdata::Items items;
        if (items.empty()) {
            std::string error;
            ASSERT_TRUE(mkdata::PaletteFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::FontFiles(&items, &error)) << error;
            ASSERT_TRUE(mkdata::MenuBarFiles(&items, &error)) << error;
        }
        for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
        wiring::WireFishingFromNet();
        wiring::WireCareerFromNet();
    }
    void TearDown() override {
        ClearMessagesWindow();
        ReleaseMessagesWindowResources();
        fishing::gCasterHooks = fishing::CasterHooks{};
        fishing::gBoatHooks = fishing::BoatHooks{};
        career::gTournamentHooks = career::DefaultTournamentHooks();
        MainWindowTest::TearDown();
        softwareonly::StopDevices();
    }
    // The queue as the program starts it: no place remembered from an earlier test.
    FreshState<MessagesWindowState> freshNotices_{gMessagesWindow};
    static win::host::Frame Composed() {
        win::host::Frame frame;
        EXPECT_TRUE(win::layer::ComposeFrame(&frame));
        return frame;
    }
};

// Pixels that differ between two pictures of one size, inside the rectangle
// and outside it.
struct Changed {
    i32 inside = 0, outside = 0;
};
Changed Compare(const win::host::Frame& a, const win::host::Frame& b, const win::RECT& r) {
    Changed c;
    for (i32 y = 0; y < a.height; ++y)
        for (i32 x = 0; x < a.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + x;
            if (a.pixels[i] == b.pixels[i]) continue;
            const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            ++(in ? c.inside : c.outside);
        }
    return c;
}

TEST_F(TimedNoticeTest, ALineShowsAtItsPlaceForItsTimeThenGoes) {
    constexpr i32 kCentre = -7777, kQuarter = -7778;
    struct Case {
        const char* name;
        std::function<void()> show;
        i32 x, y;  // as asked
        u32 ms;
    };
    const Case cases[] = {
        {"empty live well",
         [] { fishing::gCasterHooks.ShowTimedText("Your live well is empty, angler.", kCentre, kQuarter, 2500); },
         kCentre, kQuarter, 2500},
        {"missed hook", [] { fishing::gCasterHooks.ShowTimedText("You missed it!", kCentre, kCentre, 2500); }, kCentre,
         kCentre, 2500},
        {"fishing area", [] { fishing::gBoatHooks.ShowTimedText("Stay inside the fishing area.", 2500); }, kCentre,
         kCentre, 2500},
        {"at a point",
         [] { fishing::gCasterHooks.ShowTimedText("The line broke! Your 3 lb fish got away.", 40, 300, 1200); }, 40,
         300, 1200},
    };
    GSFont* font = LoadFont("Generic.gsf");
    ASSERT_NE(font, nullptr);
    win::RECT client{};
    ASSERT_TRUE(win::GetClientRect(gApp.mainWindow, &client));
    const win::host::Frame before = Composed();
    ASSERT_EQ(before.width, client.right);
    ASSERT_EQ(before.height, client.bottom);

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.show();
        MessageNotice* notice = GetFirstMessageNotice();
        ASSERT_NE(notice, nullptr);
        ASSERT_GT(notice->width, 0);
        // The whole text fits the box it is drawn in.
        GSFontTextControl layout(notice->text.c_str(), GSTEXT_WRAP);
        layout.font = font;
        layout.width = notice->width;
        layout.height = 99999;
        i32 needWidth = 0, needHeight = 0;
        ASSERT_GT(layout.GetExtent(&needWidth, &needHeight), 0);
        EXPECT_LE(needWidth, notice->width);
        EXPECT_LE(needHeight, notice->height);
        const i32 w = notice->width + 16, h = notice->height + 16;
        auto place = [](i32 asked, i32 room, i32 size) {
            if (asked == kCentre) return (room - size) / 2;
            if (asked == kQuarter) return (room - size) / 4;
            return asked;
        };
        const i32 x = place(k.x, client.right, w), y = place(k.y, client.bottom, h);
        UpdateMessagesWindow();

        win::HWND window = NoticeWindowHandle();
        ASSERT_NE(window, nullptr);
        win::RECT r{};
        win::GetWindowRect(window, &r);
        win::POINT at{r.left, r.top};
        win::ScreenToClient(gApp.mainWindow, &at);
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);

        const win::RECT inPicture{x, y, x + w, y + h};
        const Changed shown = Compare(before, Composed(), inPicture);
        // The box is dark like the screen under it here: its text shows.
        EXPECT_GT(shown.inside, 100) << "the notice's text is not in the picture";
        EXPECT_EQ(shown.outside, 0);

        win::Sleep(k.ms - 1);
        UpdateMessagesWindow();
        EXPECT_NE(NoticeWindowHandle(), nullptr) << "gone before its time";
        win::Sleep(1);
        UpdateMessagesWindow();
        EXPECT_EQ(NoticeWindowHandle(), nullptr);
        EXPECT_EQ(GetFirstMessageNotice(), nullptr);
        const Changed gone = Compare(before, Composed(), inPicture);
        EXPECT_EQ(gone.inside + gone.outside, 0);
    }
    font->Remove();
}

// A line asked for again while it is shown or waiting (W pressed twice on an
// empty live well) is not queued behind itself: it stays its own time only.
// Another line still waits its turn.
TEST_F(TimedNoticeTest, ALineAskedForAgainWhileItIsUpIsNotQueuedTwice) {
    const char* const empty = "Your live well is empty.";
    fishing::gCasterHooks.ShowTimedText(empty, -7777, -7778, 2500);
    UpdateMessagesWindow();
    fishing::gCasterHooks.ShowTimedText(empty, -7777, -7778, 2500);
    fishing::gBoatHooks.ShowTimedText("Stay inside the fishing area.", 2500);
    fishing::gBoatHooks.ShowTimedText("Stay inside the fishing area.", 2500);
    std::vector<std::string> queued;
    for (const MessageNotice* n = GetFirstMessageNotice(); n != nullptr; n = n->next) queued.push_back(n->text);
    EXPECT_EQ(queued, (std::vector<std::string>{empty, "Stay inside the fishing area."}));
    win::Sleep(2500);
    UpdateMessagesWindow();
    ASSERT_NE(GetFirstMessageNotice(), nullptr);
    EXPECT_EQ(GetFirstMessageNotice()->text, "Stay inside the fishing area.");
}

TEST_F(TimedNoticeTest, TheTournamentsHoleNoticeShowsItsTextForFiveSeconds) {
    std::vector<std::string> texts;
    for (i32 g = 1; g <= 5; ++g) {
        texts.push_back("#" + std::to_string(g));
        texts.push_back("notice of group " + std::to_string(g));
    }
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Holes.gst"), texts, &error)) << error;
    ASSERT_NE(LoadText(1000000, "Holes.gst", 0), nullptr);

    career::Tournament tournament;
    tournament.facts->holeMoves = 1;  // a move made today
    tournament.MoveToHole(1);
    UnloadText(1000000);
    MessageNotice* notice = GetFirstMessageNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "notice of group 5");
    EXPECT_EQ(notice->displayTime, 5000u);
    EXPECT_EQ(notice->x, 0);  // the window's remembered place
    EXPECT_EQ(notice->y, 0);
    EXPECT_EQ(notice->next, nullptr);
}

}  // namespace
