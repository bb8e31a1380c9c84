// The chat window over the chat history: the large form lists the players
// and draws the history in its colours; the keyboard hook starts a line
// during a network game only; sending from the small form closes it; the
// forms switch and share the line; and the "Messages" window's notices open
// and close real windows, the next one where the last was dragged to.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "app/programloop.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/textentry.h"
#include "applib/scrollbar.h"
#include "base/gsfile.h"
#include "gsv/gsv_writer.h"
#include "net/messageswindow_screen.h"
#include "net/mpscreens_answers.h"
#include "net/netgame.h"
#include "net/netmessages.h"
#include "net/netscreens_fixture.h"
#include "fakecomm.h"
#include "scriptedgame.h"
#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "support/action_script.h"
#include "support/sound_recorder.h"
#include "wiring/answers.h"

namespace {

using netscreentest::NetScreensTest;

class ChatScreenTest : public NetScreensTest {
protected:
    void SetUp() override {
        NetScreensTest::SetUp();
        // A network game of three with this machine's player Ann (3).
        comm = new net::test::FakeComm;  // the fixture deletes it
        for (const auto& [id, name] : {std::pair<u32, const char*>{3, "Ann"}, {5, "Bo"}, {8, "bo"}}) comm->Player(id, name);
        net::gNet.comm = comm;
        net::gNet.players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
        net::gNet.localId = 3;
        net::gNet.facts.inProgress = true;
        net::RefreshNetPlayerTable(net::gNet);
    }
    // The chat texts the session sent.
    std::vector<net::test::ChatSent> Sent() { return comm->ChatTexts(); }
    static void Type(char ch) {
        gInput.character = static_cast<u8>(ch);
        SendHotspotEvent(kChatKeyHookId, 0);
        gInput.character = 0;
    }
    net::test::FakeComm* comm = nullptr;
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

    ReceiveChatText(net::gNet, "hello there", 5, false);
    ReceiveChatText(net::gNet, "a word in your ear", 3, true);
    std::snprintf(Chat().line, kChatLineSize, "%s", "good luck all");
    ChatHandler(kChatSendId, 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].text, "good luck all");
    EXPECT_EQ(Sent()[0].mode, 0);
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

// The day's end clears the water's dialogs: the chat window, large or
// small, goes with them (it would stay over the standings), its lines kept.
TEST_F(ChatScreenTest, TheDaysEndClosesTheChatWindowAndKeepsItsLines) {
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "large" : "small");
        OpenChat();
        if (!large) ChatHandler(kChatToSmallId, 0);
        ASSERT_TRUE(large ? ChatLargeOpen() : ChatSmallOpen());
        ReceiveChatText(net::gNet, "nice fish", 5, false);
        const i32 lines = Chat().lineCount;
        net::DismissDayDialogs();
        EXPECT_FALSE(ChatLargeOpen());
        EXPECT_FALSE(ChatSmallOpen());
        EXPECT_EQ(Chat().lineCount, lines);
        if (!large) {
            // The form flag back to large, as the player would leave it.
            ChatHandler(kChatToLargeId, 0);
            CloseChat();
        }
    }
}

TEST_F(ChatScreenTest, LettersOpenTheChatOnlyDuringANetworkGameAndTheSmallFormClosesOnSend) {
    net::gNet.facts.inProgress = false;
    ArmChatKeyHook();
    Type('h');
    EXPECT_FALSE(ChatLargeOpen());
    EXPECT_EQ(Chat().line[0], 0);

    net::gNet.facts.inProgress = true;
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
    EXPECT_TRUE(Sent().empty());
    gInput.keyCode = 13;
    ChatHandler(kChatSmallLineId, 0);  // Enter in the small editor
    gInput.keyCode = 0;
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].text, "hi");
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "> hi");
    EXPECT_FALSE(ChatSmallOpen());
    // The next letter opens the form last used.
    Type('o');
    EXPECT_TRUE(ChatSmallOpen());
    EXPECT_FALSE(ChatLargeOpen());
    // An empty line sends nothing and the form stays.
    Chat().line[0] = 0;
    ChatHandler(kChatSmallSendId, 0);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(ChatSmallOpen());
}

// A letter typed while a question is up answers it (Y for Yes, N for No)
// and does not reach the chat, neither while the box is open nor once it has
// closed; with no box up the same key starts a chat line.
TEST_F(ChatScreenTest, ALetterAnswersTheOpenQuestionAndOnlyThenStartsAChatLine) {
    const AppScreenHooks saved = gAppScreenHooks;
    wiring::WireAppFromScreens();
    ArmChatKeyHook();
    struct Case {
        win::UINT key;
        i32 answer;
    } const cases[] = {{'Y', 1}, {'N', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        script::ActionScript keys(win::timeGetTime());
        keys.Then(100, [&] {
            win::layer::InjectKey(c.key, true);
            win::layer::InjectKey(c.key, false);
        });
        win::host::Headless().SetInputScript(&keys);
        const i32 answer = ShowGenericMessageText("Not every player is ready. Start anyway?", "Yes", "No", nullptr,
                                                  nullptr);
        EXPECT_TRUE(keys.Finished());
        EXPECT_EQ(answer, c.answer);
        for (i32 i = 0; i < 5; ++i) gMainProgramLoop.RunFrame(20);
        win::host::Headless().SetInputScript(nullptr);
        EXPECT_FALSE(ChatLargeOpen() || ChatSmallOpen());
        EXPECT_EQ(Chat().line[0], 0);
    }

    script::ActionScript typed(win::timeGetTime());
    typed.Then(20, [] {
        win::layer::InjectKey('H', true);
        win::layer::InjectKey('H', false);
    });
    win::host::Headless().SetInputScript(&typed);
    for (i32 i = 0; i < 5; ++i) gMainProgramLoop.RunFrame(20);
    win::host::Headless().SetInputScript(nullptr);
    EXPECT_TRUE(ChatLargeOpen());
    EXPECT_STREQ(Chat().line, "h");
    gAppScreenHooks = saved;
}

TEST_F(ChatScreenTest, WhisperAndIgnoreActOnTheSelectedRows) {
    OpenChat();
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(kChatPlayerListId));
    ASSERT_NE(list, nullptr);
    list->SetSelection(1);
    list->SetSelection(2);
    std::snprintf(Chat().line, kChatLineSize, "%s", "psst");
    ChatHandler(kChatWhisperId, 0);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].to, 5);
    EXPECT_EQ(Sent()[1].to, 8);
    EXPECT_EQ(Sent()[1].mode, 1);
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "(whispered): psst");
    ChatHandler(kChatIgnoreId, 0);
    EXPECT_TRUE(IsPlayerIgnored(5));
    EXPECT_TRUE(IsPlayerIgnored(8));
    EXPECT_STREQ(list->RowText(1), "(I)Bo(5)");
}

// Chat lines arriving through the dispatcher, with the session's own player
// table behind the chat (the installed wiring), the notices and the sounds
// recorded.
class ReceivedChatTest : public NetScreensTest {
protected:
    void SetUp() override {
        NetScreensTest::SetUp();
        savedMedia = gAppMediaHooks;
        gNotices = &notices;
        gSounds = &sounds;
        net::test::Game().answers.ShowNotice = [](const char* text, u32 ms) { gNotices->push_back({text, ms}); };
        sound.emplace();
        sound->onPlay = [](const SoundRecorder::Played& p) { gSounds->push_back(static_cast<i32>(p.id)); };
        // The dispatcher's session and the program's, whose table the chat
        // lists, hold the same players.
        for (net::NetSession* s : {&session, &net::gNet}) {
            s->players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
            const std::pair<u32, const char*> table[] = {{3, "Ann"}, {5, "Bo"}, {8, "bo"}, {9, "Cy"}};
            for (size_t i = 0; i < std::size(table); ++i) {
                (*s->players)[i].id = table[i].first;
                std::snprintf((*s->players)[i].name, sizeof(net::NetPlayerEntry::name), "%s", table[i].second);
            }
            s->localId = 3;
            s->facts.inProgress = true;
            s->comm = new net::test::FakeComm;  // deleted by TearDown, or by leaving the game
        }
    }
    void TearDown() override {
        delete session.comm;
        gNotices = nullptr;
        gSounds = nullptr;
        gAppMediaHooks = savedMedia;
        sound.reset();
        NetScreensTest::TearDown();
    }
    void Deliver(u32 type, u32 from, const std::string& text) {
        std::vector<u8> data(text.begin(), text.end());
        data.push_back(0);
        EXPECT_EQ(net::HandleNetMessage(session, type, from, data.data(), static_cast<u32>(data.size())), 0);
    }
    static std::string Masked(std::string s) {
        for (char& c : s)
            if (c && std::strchr("!@#$%&*+?", c)) c = '#';
        return s;
    }
    static inline std::vector<std::pair<std::string, u32>>* gNotices = nullptr;
    static inline std::vector<i32>* gSounds = nullptr;
    std::vector<std::pair<std::string, u32>> notices;
    std::vector<i32> sounds;
    net::NetSession session{net::test::UseScriptedGame()};
    AppMediaHooks savedMedia;
    std::optional<SoundRecorder> sound;
};

TEST_F(ReceivedChatTest, LinesCarryTheSenderAndAreNoticedFilteredUnlessIgnoredOrTheLargeChatIsInView) {
    // An ignored player, as the Ignore button of the open chat leaves it.
    ASSERT_TRUE(InitChatBuffer());
    RefreshChatPlayerList(SessionChatPlayers(net::gNet));
    ChatToggleIgnore({3});
    ASSERT_TRUE(IsPlayerIgnored(9));

    struct Case {
        u32 type, from;
        const char* text;
        const char* notice;   // masked; null: none
        const char* history;  // masked; null: no new line
    } cases[] = {
        {net::NetChat, 5, "darn it, a heck of a fish", "Bo: #### it, a #### of a fish", "(Bo(5)): #### it, a #### of a fish"},
        {net::NetWhisper, 8, "darn good spot", "Whispered From bo: #### good spot", "(Whispered from bo(8)): #### good spot"},
        {net::NetChat, 9, "you cannot hear me", nullptr, nullptr},
        {net::NetWhisper, 9, "nor this", nullptr, nullptr},
        {net::NetChat, 3, "my own echo", "Ann: my own echo", "(Ann): my own echo"},
        {net::NetChat, 42, "from nobody in the table", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        notices.clear();
        sounds.clear();
        const i32 before = Chat().lineCount;
        Deliver(c.type, c.from, c.text);
        if (c.notice) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(Masked(notices[0].first), c.notice);
            EXPECT_EQ(notices[0].second, 5000u);
        } else {
            EXPECT_TRUE(notices.empty());
        }
        if (c.history) {
            ASSERT_EQ(Chat().lineCount, before + 1);
            EXPECT_EQ(Masked(ChatHistoryLine(before)), c.history);
            EXPECT_EQ(sounds, std::vector<i32>{3135});
        } else {
            EXPECT_EQ(Chat().lineCount, before);
            EXPECT_TRUE(sounds.empty());
        }
    }
}

// The word list is packed with the chat window's large form in "Chat.gsv":
// a copy that has not opened its chat window yet, receiving its first line,
// filters it all the same, in its notice and in the history.
TEST_F(ReceivedChatTest, AFirstLineBeforeAnyChatWindowOpenedIsFilteredFromThePackedList) {
    std::vector<u8> words;
    {
        std::ifstream in(dir.Host("BadWords.txt"), std::ios::binary);
        words.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(words.empty());
    std::filesystem::remove(dir.Host("BadWords.txt"));
    std::string error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Chat.gsv"), {{"BadWords.txt", words}}, &error)) << error;
    ASSERT_EQ(Chat().buffer, nullptr) << "no chat window has opened in this game";
    Deliver(net::NetChat, 5, "darn it");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(Masked(notices[0].first), "Bo: #### it");
    EXPECT_EQ(Masked(ChatHistoryLine(0)), "(Bo(5)): #### it");
    EXPECT_FALSE(ChatLargeOpen() || ChatSmallOpen());
    CloseVolume(1);
}

TEST_F(ReceivedChatTest, TheLargeChatInViewTakesTheLineWithoutANoticeAndTheSmallOneDoesNot) {
    OpenChat();
    ASSERT_TRUE(ChatLargeVisible());
    Deliver(net::NetChat, 5, "in the window only");
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "(Bo(5)): in the window only");

    ChatHandler(kChatToSmallId, 0);
    ASSERT_TRUE(ChatSmallOpen());
    EXPECT_FALSE(ChatLargeVisible());
    Deliver(net::NetChat, 5, "noticed too");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "Bo: noticed too");
    EXPECT_EQ(ChatHistoryLine(Chat().lineCount - 1), "(Bo(5)): noticed too");

    // A received text is cut to 255 bytes in the notice and the history.
    notices.clear();
    Deliver(net::NetChat, 5, std::string(400, 'z'));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "Bo: " + std::string(255, 'z'));
}

TEST_F(ReceivedChatTest, LeavingTheGameClosesTheChatAndEndsItsHistory) {
    ArmChatKeyHook();
    OpenChat();
    Deliver(net::NetChat, 5, "see you");
    ASSERT_TRUE(ChatLargeOpen());
    net::LeaveNetworkGame(session, true);
    EXPECT_FALSE(ChatLargeOpen());
    EXPECT_FALSE(ChatSmallOpen());
    EXPECT_EQ(FindHotspot(kChatKeyHookId, 0), nullptr);
    EXPECT_EQ(Chat().buffer, nullptr);
    EXPECT_EQ(Chat().lineCount, 0);
    // The next game starts with an empty history.
    AppendChatLine("> ", "hello again", kChatOwn);
    EXPECT_EQ(Chat().lineCount, 1);
}

// The control under the mouse while another panel holds it.
TEST_F(ChatScreenTest, HoverFollowsTheMouseOverTheOpenFormOnly) {
    OpenChat();
    auto pointAt = [](GSHotspot* h, i32 dx) {
        gInput.buffer = h->buffer;
        gInput.mouseX = h->x + dx;
        gInput.mouseY = h->y + h->height / 2;
    };
    GSHotspot* send = FindHotspot(kChatSendId, 0);
    GSHotspot* whisper = FindHotspot(kChatWhisperId, 0);
    ASSERT_NE(send, nullptr);
    ASSERT_NE(whisper, nullptr);
    pointAt(send, send->width / 2);
    EXPECT_EQ(ChatUpdateHover(), kChatSendId);
    pointAt(whisper, whisper->width / 2);
    EXPECT_EQ(ChatUpdateHover(), kChatWhisperId);
    // The complaint button is disabled without the online service.
    GSHotspot* complain = FindHotspot(kChatComplainId, 0);
    pointAt(complain, complain->width / 2);
    EXPECT_EQ(ChatUpdateHover(), 0u);
    // Outside every control, and over the main window's buffer.
    gInput.buffer = gMainWindow.mainBuffer;
    EXPECT_EQ(ChatUpdateHover(), 0u);
    // The small form is searched from its own line editor.
    ChatHandler(kChatToSmallId, 0);
    GSHotspot* smallSend = FindHotspot(kChatSmallSendId, 0);
    ASSERT_NE(smallSend, nullptr);
    pointAt(smallSend, smallSend->width / 2);
    EXPECT_EQ(ChatUpdateHover(), kChatSmallSendId);
    ChatHandler(kChatSmallCloseId, 0);
    EXPECT_EQ(ChatUpdateHover(), 0u);
}

TEST_F(ChatScreenTest, ArrowsStepTheScrollBarsThenLeaveForCloseOrIgnoreAndEscCloses) {
    OpenChat();
    for (u32 bar : {kChatHistoryScrollId, kChatListScrollId}) {
        SCOPED_TRACE(bar);
        ASSERT_NE(FindHotspot(bar, 0), nullptr);
        gHotspots.focusId = bar;
        gInput.keyCode = 38;
        const i32 first = ChatFocusKey();
        // The first Up moves onto the upper arrow (taken), the next leaves.
        EXPECT_EQ(first == -1 ? ChatFocusKey() : first, static_cast<i32>(kChatCloseId));
        gHotspots.focusId = bar;
        gInput.keyCode = 40;
        const i32 down = ChatFocusKey();
        EXPECT_EQ(down == -1 ? ChatFocusKey() : down, static_cast<i32>(kChatIgnoreId));
    }
    gInput.keyCode = 27;
    gHotspots.focusId = kChatCloseId;
    EXPECT_EQ(ChatFocusKey(), -1);
    EXPECT_FALSE(ChatLargeOpen());
    gInput.keyCode = 0;
    gHotspots.focusId = 0;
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
