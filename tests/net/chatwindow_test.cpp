// The chat's history, received lines, player list and buttons (without the
// window; the history wraps by character count when no font is set), in a
// network game of four with the sample texts for the chat's message boxes.
#include "net/chatwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "applib/gstext.h"
#include "fakecomm.h"
#include "net/netscreens_fixture.h"

namespace {

std::vector<ChatPlayer> gTable;
class ChatTest : public netscreentest::NetScreensTest {
protected:
    void SetUp() override {
        NetScreensTest::SetUp();
        gTable = {{1, "Ann"}, {2, "Bob"}, {3, "ann"}, {4, "Cy"}};
        comm = new net::test::FakeComm;  // the fixture deletes it
        for (const ChatPlayer& p : gTable) comm->Player(static_cast<u32>(p.id), p.name.c_str());
        net::gNet.comm = comm;
        net::gNet.players = std::make_unique<std::array<net::NetPlayerEntry, net::kMaxNetPlayers>>();
        net::gNet.localId = 4;
        net::RefreshNetPlayerTable(net::gNet);
        boxes.emplace();
        ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
        ASSERT_NE(FindTextGroup(kGameTextFirstId, '#', 16), 0u);
        ShutdownChat();
        Chat().colours[0] = 10, Chat().colours[1] = 11, Chat().colours[2] = 12, Chat().colours[3] = 13;
        Chat().historyWidth = 0;
        Chat().line[0] = 0;
        ASSERT_TRUE(InitChatBuffer());
    }
    void TearDown() override {
        ShutdownChat();
        boxes.reset();
        UnloadText(kGameTextFirstId);
        NetScreensTest::TearDown();
    }
    static void SetLine(const char* s) { std::snprintf(Chat().line, sizeof Chat().line, "%s", s); }
    // The chat's message box n: text n of group 16 with the OK text, as recorded.
    static std::string Box(u32 n) {
        const char* text = GetText(FindTextGroup(kGameTextFirstId, '#', 16) + n);
        const char* ok = GetText(FindTextGroup(kGameTextFirstId, '#', 1));
        return std::string(text ? text : "?") + "|" + (ok ? ok : "?") + "||";
    }
    net::test::FakeComm* comm = nullptr;
    std::optional<netscreentest::BoxAnswers> boxes;  // the boxes shown, each answered
};

TEST_F(ChatTest, TheHundredAndFirstLineDropsTheTenOldest) {
    for (int i = 0; i < 100; ++i) AppendChatLine("", ("line " + std::to_string(i)).c_str(), kChatPublicIn);
    EXPECT_EQ(Chat().lineCount, 100);
    EXPECT_EQ(ChatHistoryLine(0), "line 0");
    AppendChatLine("> ", "line 100", kChatOwn);
    EXPECT_EQ(Chat().lineCount, 91);
    EXPECT_EQ(ChatHistoryLine(0), "line 10");
    EXPECT_EQ(ChatHistoryLine(89), "line 99");
    EXPECT_EQ(ChatHistoryLine(90), "> line 100");
    EXPECT_EQ(Chat().lineColour[90], 10);
    EXPECT_EQ(Chat().lineColour[89], 13);
    EXPECT_EQ(Chat().lineStart[91], -1);
    EXPECT_EQ(Chat().lineColour[95], 10);  // freed slots hold the default colour
}

TEST_F(ChatTest, ALongMessageDropsOldLinesUntilItFits) {
    Chat().historyWidth = 20004;  // every message one line
    for (int i = 0; i < 25; ++i) AppendChatLine(std::to_string(100 + i).c_str(), std::string(1197, 'x').c_str(), kChatPublicIn);
    ASSERT_EQ(std::strlen(Chat().buffer), 25u * 1200 + 24);
    // 16000 bytes more: one pass of ten lines leaves 18014 bytes, not enough.
    AppendChatLine("new", std::string(15997, 'y').c_str(), kChatPublicIn);
    EXPECT_EQ(Chat().lineCount, 6);
    EXPECT_EQ(ChatHistoryLine(0).substr(0, 3), "120");
    EXPECT_EQ(ChatHistoryLine(5).substr(0, 3), "new");
    EXPECT_LT(std::strlen(Chat().buffer), kChatBufferSize);
    EXPECT_EQ(std::strlen(Chat().buffer), 5u * 1201 + 16000);
}

TEST_F(ChatTest, ReceivedLinesArePrefixedAndTheSameNameGetsTheId) {
    struct Case {
        i32 from;
        bool whispered;
        const char* line;
    } cases[] = {
        {2, false, "(Bob): hi"},
        {2, true, "(Whispered from Bob): hi"},
        {1, false, "(Ann(1)): hi"},  // "ann" plays too
        {3, true, "(Whispered from ann(3)): hi"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ReceiveChatText(net::gNet, "hi", cases[i].from, cases[i].whispered), 1);
        EXPECT_EQ(ChatHistoryLine(static_cast<i32>(i)), cases[i].line);
        EXPECT_EQ(Chat().lineColour[i], cases[i].whispered ? 11 : 13);
    }
}

TEST_F(ChatTest, ReceivedTextIsCutTo255Bytes) {
    Chat().historyWidth = 20004;
    ReceiveChatText(net::gNet, std::string(5000, 'z').c_str(), 2, false);
    EXPECT_EQ(ChatHistoryLine(0), "(Bob): " + std::string(255, 'z'));
}

TEST_F(ChatTest, PlayerListMarksIgnoredAndSameNames) {
    RefreshChatPlayerList(gTable);
    ASSERT_EQ(Chat().rows.size(), 4u);
    EXPECT_EQ(Chat().rows[0].text, "Ann(1)");
    EXPECT_EQ(Chat().rows[1].text, "Bob");
    EXPECT_EQ(Chat().rows[2].text, "ann(3)");
    // Ignoring Bob and Ann(1); the local player (Cy) stops the walk.
    ChatToggleIgnore({1, 0, 3});
    EXPECT_TRUE(IsPlayerIgnored(2));
    EXPECT_TRUE(IsPlayerIgnored(1));
    EXPECT_FALSE(IsPlayerIgnored(4));
    EXPECT_EQ(Chat().rows[1].text, "(I)Bob");
    EXPECT_EQ(Chat().rows[0].text, "(I)Ann(1)");
    // Bob again: taken off, the later id moves up.
    ChatToggleIgnore({1});
    EXPECT_FALSE(IsPlayerIgnored(2));
    EXPECT_EQ(Chat().ignored[0], 1);
    EXPECT_EQ(Chat().ignored[1], 0);
    EXPECT_EQ(Chat().rows[1].text, "Bob");
    // Ann leaves: her id leaves the ignore list with her.
    gTable.erase(gTable.begin());
    RefreshChatPlayerList(gTable);
    EXPECT_FALSE(IsPlayerIgnored(1));
    EXPECT_EQ(Chat().rows[1].text, "ann");
    ChatToggleIgnore({});
    EXPECT_EQ(boxes->shown, std::vector<std::string>{Box(0)});
}

TEST_F(ChatTest, ButtonsSendAndEcho) {
    RefreshChatPlayerList(gTable);
    SetLine("hello");
    ChatSendPublic();
    EXPECT_EQ(ChatHistoryLine(0), "> hello");
    SetLine("psst");
    ChatWhisper({1});
    SetLine("both");
    ChatWhisper({0, 1});
    EXPECT_EQ(ChatHistoryLine(1), "(whispered to Bob): psst");
    EXPECT_EQ(ChatHistoryLine(2), "(whispered): both");
    EXPECT_EQ(Chat().lineColour[2], 12);
    SetLine("rude");
    ChatComplain({1});
    SetLine("me");
    ChatComplain({3});  // oneself: only clears the line
    EXPECT_EQ(Chat().line[0], 0);
    std::vector<std::string> sent;
    for (auto& s : comm->ChatTexts()) sent.push_back(s.text + "/" + std::to_string(s.mode) + "/" + std::to_string(s.to));
    EXPECT_EQ(sent, (std::vector<std::string>{"hello/0/0", "psst/1/2", "both/1/1", "both/1/2", "rude/2/2"}));
    ChatComplain({});
    ChatComplain({0, 1});
    ChatComplain({1});  // empty line
    ChatWhisper({});
    EXPECT_EQ(boxes->shown, (std::vector<std::string>{Box(1), Box(2), Box(3), Box(0)}));
    ChatSendPublic();  // empty line: nothing sent
    EXPECT_EQ(comm->ChatTexts().size(), 5u);
}

TEST_F(ChatTest, TypedLettersStopAt254) {
    for (int i = 0; i < 300; ++i) ChatTypeLetter('a');
    EXPECT_EQ(std::strlen(Chat().line), 254u);
}

}  // namespace
