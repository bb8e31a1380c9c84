// The "Messages" notice queue: timing, placement and the remembered place,
// against a window side of the test's own, on the virtual clock.
#include "net/messageswindow.h"

#include <gtest/gtest.h>

#include "fakecomm.h"
#include "net/messageswindow_screen.h"
#include "net/netsession.h"
#include "platform/win/win_layer.h"
#include "scriptedgame.h"
#include "support/fresh_state.h"

#include <string>
#include <vector>

namespace {

struct Opened {
    std::string text;
    NoticeRect at;
    bool remembered;
};
std::vector<Opened> gOpened;
i32 gDraggedX = 0, gDraggedY = 0;
u32 gNextWindow = 1;

// Windows that open where they are asked and are found where the test
// dragged them when they close.
class RecordedWindows : public NoticeWindows {
public:
    NoticeRect ClientRect() override { return NoticeRect{10, 20, 640, 480}; }
    u32 OpenWindow(const MessageNotice& n, NoticeRect at, bool remembered) override {
        gOpened.push_back({n.text, at, remembered});
        return gNextWindow++;
    }
    void CloseWindow(u32, i32* x, i32* y) override { *x = gDraggedX, *y = gDraggedY; }
    bool IsTopWindow(u32) override { return true; }
    void BringToTop(u32) override {}
};

class MessagesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::layer::UseVirtualClock(true);
        win::layer::SetVirtualTime(1000);
        gOpened.clear();
        gDraggedX = 100, gDraggedY = 50;
        UseNoticeWindows(&windows_);
        // No notice font from an earlier test: the texts measure by character count.
        ReleaseMessagesWindowResources();
    }
    static void Wait(u32 ms) { win::layer::AdvanceVirtualTime(ms); }
    RecordedWindows windows_;
    // No notice, window or place from an earlier test; the notices left go
    // through the test's windows, and the game's window side is back after.
    FreshState<MessagesWindowState> fresh_{gMessagesWindow};
};

TEST_F(MessagesWindowTest, NoticesTakeTurnsEachForItsOwnTime) {
    QueueMessageNotice("first", 5000);
    QueueMessageNotice("second", 2000);
    UpdateMessagesWindow();
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0].text, "first");
    Wait(4999);
    UpdateMessagesWindow();
    EXPECT_EQ(gOpened.size(), 1u);
    Wait(1);
    UpdateMessagesWindow();  // the first goes, the second opens in the same pass
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(gOpened[1].text, "second");
    Wait(1999);
    UpdateMessagesWindow();
    EXPECT_NE(MessagesWindow(), 0u);
    Wait(1);
    UpdateMessagesWindow();
    EXPECT_EQ(MessagesWindow(), 0u);
    EXPECT_EQ(GetFirstMessageNotice(), nullptr);
}

TEST_F(MessagesWindowTest, TimeZeroStaysUntilRemoved) {
    MessageNotice* n = QueueMessageNotice("waiting for players", 0);
    UpdateMessagesWindow();
    Wait(1000000);
    UpdateMessagesWindow();
    EXPECT_EQ(GetFirstMessageNotice(), n);
    EXPECT_NE(MessagesWindow(), 0u);
    RemoveMessageNotice(n);
    EXPECT_EQ(MessagesWindow(), 0u);
}

TEST_F(MessagesWindowTest, PlacesAndTheDraggedPlace) {
    // Sizes by character count: "abcd" (4 wide, 1 high) wraps at 4 x IntSqrt(4 x 1 x 8 / 20) = 4.
    MessageNotice* a = QueueMessageNotice("abcd", 10, kNoticeCentre, kNoticeQuarter);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 1);
    QueueMessageNotice("abcd", 10, 33, 44);
    QueueMessageNotice("abcd", 10);
    UpdateMessagesWindow();
    Wait(10);
    UpdateMessagesWindow();
    Wait(10);
    UpdateMessagesWindow();
    ASSERT_EQ(gOpened.size(), 3u);
    EXPECT_EQ(gOpened[0].at.x, (640 - 4 - 16) / 2 + 10);
    EXPECT_EQ(gOpened[0].at.y, (480 - 1 - 16) / 4 + 20);
    EXPECT_EQ(gOpened[0].at.width, 20);
    EXPECT_EQ(gOpened[0].at.height, 17);
    EXPECT_FALSE(gOpened[0].remembered);
    EXPECT_EQ(gOpened[1].at.x, 33);
    EXPECT_EQ(gOpened[1].at.y, 44);
    // 0, 0: where the last window was dragged to.
    EXPECT_TRUE(gOpened[2].remembered);
    EXPECT_EQ(gOpened[2].at.x, 100);
    EXPECT_EQ(gOpened[2].at.y, 50);
}

TEST_F(MessagesWindowTest, TextIsCutTo512) {
    MessageNotice* n = QueueMessageNotice(std::string(600, 'q').c_str(), 1);
    EXPECT_EQ(n->text.size(), 512u);
}

}  // namespace

// The modem's status notice goes once a player gets through, but only while
// it is the first notice and only on the modem.
TEST_F(MessagesWindowTest, ModemStatusNoticeGoesWhenAPlayerGetsThrough) {
    struct Case {
        const char* what;
        u32 provider;
        bool otherFirst;  // the notices cleared and another queued
        std::vector<std::string> left;
    } cases[] = {
        {"modem, status first", net::kProviderModem, false, {}},
        {"modem, the status notice gone", net::kProviderModem, true, {"Welcome"}},
        {"local network", net::kProviderTcpIp, false, {"Dialing"}},
    };
    for (const Case& c : cases) {
        ClearMessagesWindow();
        net::ShowCommStatus(net::gNet, "Dialing");
        if (c.otherFirst) {
            ClearMessagesWindow();
            QueueMessageNotice("Welcome", 5000);
        }
        net::test::FakeComm comm(c.provider);
        net::gNet.comm = &comm;
        net::HandleNetMessage(net::gNet, net::NetPlayerHello, 5, nullptr, 0);
        net::test::Renew(net::gNet);
        std::vector<std::string> left;
        for (const MessageNotice* n = GetFirstMessageNotice(); n; n = n->next) left.push_back(n->text);
        EXPECT_EQ(left, c.left) << c.what;
    }
}
