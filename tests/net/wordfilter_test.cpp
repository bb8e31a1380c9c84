// The chat word filter over a small "BadWords.txt".
#include "net/wordfilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "applib/gstext.h"
#include "gst/gst_writer.h"
#include "support/tempdir.h"

namespace {

bool IsSymbol(char c) { return c && std::strchr("!@#$%&*+?", c) != nullptr; }

// The text with every filter symbol shown as '#', so cases compare as text.
std::string Masked(std::string s) {
    for (char& c : s)
        if (IsSymbol(c)) c = '#';
    return s;
}

class WordFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // An empty line matches nothing (and must not stop the scan).
        ASSERT_TRUE(gst::WriteTable(dir.Host("BadWords.txt"), {"bum", "^darn", "", "^gee whiz"}, &error)) << error;
        ASSERT_TRUE(LoadChatWordList());
    }
    void TearDown() override { UnloadChatWordList(); }
    TempDir dir{true};
};

TEST_F(WordFilterTest, Cases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"nothing to see", "nothing to see"},
        {"you bum", "you ###"},
        {"BUM and Bum", "### and ###"},
        {"album", "al###"},                  // a plain entry matches inside a word, at its end
        {"bumbum", "######"},
        {"darn it", "#### it"},              // whole word, any letter case
        {"DaRn", "####"},
        {"darned darnit", "darned darnit"},  // longer words that contain it stay
        {"darn,", "darn,"},                  // a mark right after the word: not a word of its own
        {"  darn", "  ####"},                // blanks before it are skipped
        {"undarn darn", "undarn ####"},      // only compared at word starts
        {"oh gee whiz,", "oh gee whiz,"},
        {"oh gee whiz", "oh ########"},     // a phrase, its blank replaced too
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.in);
        FilterChatText(text);
        EXPECT_EQ(Masked(text), c.out)
            << "input \"" << c.in << "\"";
    }
}

TEST(WordFilterNoList, LeavesTextAloneWithoutTheList) {
    char text[] = "bum darn";
    FilterChatText(text);
    EXPECT_STREQ(text, "bum darn");
    FilterChatText(nullptr);
}

}  // namespace
