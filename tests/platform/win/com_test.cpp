// COM initialisation counts and the help viewer's commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "platform/platform_fixture.h"
#include "platform/win/com.h"
#include "platform/win/help.h"
#include "platform/win/shell.h"
#include "platform/win/user.h"

namespace {

// Checks that COM start-ups are counted, then finds topics in a help text, first straight through
// FindHelpTopic and then through WinHelpA, which turns a topic into an HTML page. Both help tests
// read the same kHelp text, the second by way of a file in the fixture's temporary directory. The
// COM count outlives a single call, so the first test requires it to be 0 at the start and brings
// it back to 0 at the end.
TEST(Com, InitialisationIsCountedAndTheExtraUninitialiseDoesNothing) {
    ASSERT_EQ(win::layer::ComInitCount(), 0);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_FALSE);
    EXPECT_EQ(win::layer::ComInitCount(), 2);
    win::CoUninitialize();
    win::CoUninitialize();
    // The third call has no start-up left to undo; the count must stop at 0 instead of falling to
    // -1.
    win::CoUninitialize();
    EXPECT_EQ(win::layer::ComInitCount(), 0);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK) << "a fresh start after the count reached 0";
    win::CoUninitialize();
}

// Mixes real topic lines with near misses: "@x", "@12a" and a number of seven digits stay ordinary
// text of topic 4. "@7" has no title, and the last line has no line break.
constexpr char kHelp[] =
    "Kovra 3D Help\r\n"
    "@40 Contents\r\n"
    "The main menu.\r\n"
    "Second line.\r\n"
    "\r\n"
    "A <new> paragraph & more.\r\n"
    "@4 Main menu\r\n"
    "Buttons.\r\n"
    "@x not a topic\r\n"
    "@12a not one either\r\n"
    "@1234567 seven digits\r\n"
    "@7\r\n"
    "Untitled.";

TEST(HelpFile, FindsATopicByItsNumber) {
    struct Case {
        std::uint32_t context;
        bool found;
        const char* title;
        std::vector<std::string> paragraphs;
    };
    // Lines are joined with a space and an empty line starts a new paragraph. Context 0 gives the
    // first topic in the text, here 40, not the lowest number.
    const Case cases[] = {
        {40, true, "Contents", {"The main menu. Second line.", "A <new> paragraph & more."}},
        {0, true, "Contents", {"The main menu. Second line.", "A <new> paragraph & more."}},
        {4, true, "Main menu", {"Buttons. @x not a topic @12a not one either @1234567 seven digits"}},
        {7, true, "", {"Untitled."}},
        {12, false, "", {}},
        {1234567, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        win::HelpTopic topic;
        ASSERT_EQ(win::FindHelpTopic(kHelp, c.context, &topic), c.found);
        if (!c.found) continue;
        EXPECT_EQ(topic.title, c.title);
        EXPECT_EQ(topic.paragraphs, c.paragraphs);
    }
    win::HelpTopic none;
    EXPECT_FALSE(win::FindHelpTopic("", 0, &none));
    EXPECT_FALSE(win::FindHelpTopic("no topics\n", 0, &none));
}

class WinHelp : public PlatformDirTest {};

// The topic becomes a page of its own, escaped, handed to the desktop's
// opener (without a display: only said); quitting always succeeds.
TEST_F(WinHelp, WritesTheTopicAsAPageForTheDesktop) {
    Put("Kovra3D.hlp", kHelp);
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_QUIT, 0), win::TRUE);
    ASSERT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_CONTEXT, 40), win::TRUE);
    const std::string page = win::layer::LastOpenedTarget();
    EXPECT_EQ(std::filesystem::path(page).filename(), "topic-40.html");
    std::string html;
    {
        std::ifstream in(page);
        html.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(html.find("<h1>Contents</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>A &lt;new&gt; paragraph &amp; more.</p>"), std::string::npos) << html;
    // HELP_CONTENTS leads to the first topic, so the page is again that of topic 40.
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_CONTENTS, 0), win::TRUE);
    EXPECT_EQ(std::filesystem::path(win::layer::LastOpenedTarget()).filename(), "topic-40.html");

    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", win::HELP_CONTEXT, 12), win::FALSE);
    EXPECT_EQ(win::WinHelpA(nullptr, "Absent.hlp", win::HELP_CONTEXT, 40), win::FALSE);
    EXPECT_EQ(win::WinHelpA(nullptr, "Kovra3D.hlp", 0x0101, 40), win::FALSE);
    // A file beyond the largest read is refused.
    Put("Big.hlp", std::string("@40 Big\n") + std::string(win::kMaxHelpFileSize, 'x'));
    // Topic 40 is present at the very start, so only the size, 8 bytes over the limit, can cause
    // the refusal.
    EXPECT_EQ(win::WinHelpA(nullptr, "Big.hlp", win::HELP_CONTEXT, 40), win::FALSE);
}

}  // namespace
