// The chat window over the chat history: the large form lists the players
// and draws the history in its colours; the keyboard hook starts a line
// during a network game only; sending from the small form closes it; the
// forms switch and share the line; and the "Messages" window's notices open
// and close real windows, the next one where the last was dragged to.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/screens.h"
#include "applib/app.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/textentry.h"
#include "net/messageswindow_screen.h"
#include "net/netscreens_fixture.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

namespace {

using netscreentest::NetScreensTest;

struct Sent {
    std::string text;
    i32 mode, to;
};
std::vector<Sent>* gSent = nullptr;

class ChatScreenTest : public NetScreensTest {
protected:
    void SetUp() override {
        NetScreensTest::SetUp();
        gSent = &sent;
        gChatNetHooks.Players = [] {
            return std::vector<ChatPlayer>{{3, "Ann"}, {5, "Bo"}, {8, "bo"}};
        };
        gChatNetHooks.LocalPlayerId = [] { return 3; };
        gChatNetHooks.SendChatText = [](const char* text, i32 mode, i32 to) { gSent->push_back({text, mode, to}); };
        gChatScreenHooks.NetworkGameRunning = [] { return true; };
    }
    void TearDown() override {
        gSent = nullptr;
        NetScreensTest::TearDown();
    }
    static void Type(char ch) {
        gInput.character = static_cast<u8>(ch);
        SendHotspotEvent(kChatKeyHookId, 0);
        gInput.character = 0;
    }
    std::vector<Sent> sent;
};

TEST_F(ChatScreenTest, LargeFormListsPlayersAndDrawsTheHistoryInItsColours) {
    OpenChat();
    ASSERT_TRUE(ChatLargeOpen());
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kChatPlayerListId));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount, 3);
    EXPECT_STREQ(list->RowText(0), "Ann");
    EXPECT_STREQ(list->RowText(1), "Bo(5)");
    EXPECT_STREQ(list->RowText(2), "bo(8)");
    // Without the online service there is no complaint button to press.
    EXPECT_NE(FindHotspot(kChatComplainId, 0)->flags & GSHS_DISABLED, 0u);
    // Four colours, each the palette's nearest: all differ.
    const ChatState& c = Chat();
    EXPECT_NE(c.colours[kChatWhisperIn], c.colours[kChatPublicIn]);
    EXPECT_NE(c.colours[kChatOwn], c.colours[kChatOwnWhisper]);

    ReceiveChatText("hello there", 5, false);
    ReceiveChatText("a word in your ear", 3, true);
    std::snprintf(Chat().line, kChatLineSize, "%s", "good luck all");
    ChatHandler(kChatSendId, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "good luck all");
    EXPECT_EQ(sent[0].mode, 0);
    EXPECT_EQ(Chat().line[0], 0);
    EXPECT_EQ(ChatHistoryLine(0), "(Bo(5)): hello there");
    EXPECT_EQ(ChatHistoryLine(2), "> good luck all");

    // The drawn history: pixels of the whisper's colour inside the history.
    GSHotspot* history = FindHotspot(kChatHistoryId, 0);
    ASSERT_NE(history, nullptr);
    const std::uint64_t hash = HashBuffer(kChatHistoryId);
    GSBuffer* b = history->buffer;
    b->Prepare(0);
    i32 red = 0;
    for (i32 y = history->y; y < history->y + history->height; ++y)
        for (i32 x = history->x; x < history->x + history->width; ++x)
            red += b->pixels[static_cast<std::size_t>(y) * b->stride + x] == c.colours[kChatWhisperIn];
    b->Unprepare(0);
    EXPECT_GT(red, 20);
    EXPECT_EQ(hash, 6838608282134575993ull);
}

TEST_F(ChatScreenTest, LettersOpenTheChatOnlyDuringANetworkGameAndTheSmallFormClosesOnSend) {
    gChatScreenHooks.NetworkGameRunning = [] { return false; };
    ArmChatKeyHook();
    Type('h');
    EXPECT_FALSE(ChatLargeOpen());
    EXPECT_EQ(Chat().line[0], 0);

    gChatScreenHooks.NetworkGameRunning = [] { return true; };
    Type('7');  // not a letter
    EXPECT_FALSE(ChatLargeOpen());
    Type('h');
    ASSERT_TRUE(ChatLargeOpen());
    EXPECT_STREQ(Chat().line, "h");
    EXPECT_EQ(gHotspots.active, FindHotspot(kChatLineId, 0));

    // Switching forms keeps the line; the small form sends and closes.
    ChatHandler(kChatToSmallId, 0);
    EXPECT_FALSE(ChatLargeOpen());
    ASSERT_TRUE(ChatSmallOpen());
    EXPECT_FALSE(ChatFormIsLarge());
    EXPECT_STREQ(GetEditBuffer(kChatSmallLineId), "h");
    std::snprintf(Chat().line, kChatLineSize, "%s", "hi");
    ChatHandler(kChatSmallLineId, GSEV_ACTIVATE);  // the editor taking the keys sends nothing
    EXPECT_TRUE(sent.empty());
    gInput.keyCode = 13;
    ChatHandler(kChatSmallLineId, 0);  // Enter in the small editor
    gInput.keyCode = 0;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "hi");
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "> hi");
    EXPECT_FALSE(ChatSmallOpen());
    // The next letter opens the form last used.
    Type('o');
    EXPECT_TRUE(ChatSmallOpen());
    EXPECT_FALSE(ChatLargeOpen());
    // An empty line sends nothing and the form stays.
    Chat().line[0] = 0;
    ChatHandler(kChatSmallSendId, 0);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(ChatSmallOpen());
}

TEST_F(ChatScreenTest, WhisperAndIgnoreActOnTheSelectedRows) {
    OpenChat();
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kChatPlayerListId));
    ASSERT_NE(list, nullptr);
    list->SetSelection(1);
    list->SetSelection(2);
    std::snprintf(Chat().line, kChatLineSize, "%s", "psst");
    ChatHandler(kChatWhisperId, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, 5);
    EXPECT_EQ(sent[1].to, 8);
    EXPECT_EQ(sent[1].mode, 1);
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "(whispered): psst");
    ChatHandler(kChatIgnoreId, 0);
    EXPECT_TRUE(IsPlayerIgnored(5));
    EXPECT_TRUE(IsPlayerIgnored(8));
    EXPECT_STREQ(list->RowText(1), "(I)Bo(5)");
}

TEST_F(NetScreensTest, ANoticeIsDrawnInItsFrameWithAShadowedText) {
    MessageNotice notice;
    notice.text = "Bo caught a 4 lbs. 3 oz. Black Bass.";
    GSBuffer picture(220, 60, 8, true);
    DrawNoticeBuffer(&picture, notice);
    i32 text = 0, shadow = 0;
    for (i32 y = 0; y < picture.height; ++y)
        for (i32 x = 0; x < picture.width; ++x) {
            const u8 p = picture.pixels[static_cast<std::size_t>(y) * picture.stride + x];
            text += p == 4;
            shadow += p == 255;
        }
    EXPECT_GT(text, 30);
    EXPECT_GT(shadow, 30);
    std::uint64_t hash = kFnvOffset;
    for (i32 y = 0; y < picture.height; ++y)
        hash = Fnv1a(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride,
                     static_cast<std::size_t>(picture.width), hash);
    EXPECT_EQ(hash, 7147221178160782588ull);
    ReleaseMessagesWindowResources();
}

TEST_F(NetScreensTest, NoticesOpenWindowsOneAfterTheOtherAtTheDraggedPlace) {
    InstallMessagesWindow();
    MessageNotice* first = QueueMessageNotice("Bo joined the game.", 3000);
    QueueMessageNotice("Waiting for the host to start the day.", 2000);
    UpdateMessagesWindow();
    ASSERT_NE(MessagesWindow(), 0u);
    EXPECT_EQ(GetFirstMessageNotice(), first);
    // The player drags the window.
    win::HWND window = NoticeWindowHandle();
    ASSERT_NE(window, nullptr);
    win::RECT r{};
    win::GetWindowRect(window, &r);
    win::MoveWindow(window, 120, 90, r.right - r.left, r.bottom - r.top, 1);
    const u32 start = win::timeGetTime();
    while (win::timeGetTime() - start < 2900) {
        win::Sleep(100);
        UpdateMessagesWindow();
        ASSERT_EQ(GetFirstMessageNotice(), first);
    }
    win::Sleep(200);
    UpdateMessagesWindow();
    ASSERT_NE(GetFirstMessageNotice(), nullptr);
    EXPECT_EQ(GetFirstMessageNotice()->text, "Waiting for the host to start the day.");
    i32 x = 0, y = 0;
    RememberedNoticePlace(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 90);
    ClearMessagesWindow();
    EXPECT_EQ(MessagesWindow(), 0u);
}

}  // namespace
