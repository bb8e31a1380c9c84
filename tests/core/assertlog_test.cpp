/*
 * Checks the process-wide assert logger by reading back the log file it writes, its counters and
 * the message boxes it asks for. The tests share that one global object, so the fixture saves its
 * state, starts a pretend run in a temporary directory and restores it afterwards. A test then
 * calls Report and compares the text of assert.log, separator included. Fatal entries are followed
 * along three ways out: an exception in throw mode, a return after Retry, and the end of the
 * process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/assertlog.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"

namespace {

const std::string kSeparator = std::string(72, '=') + "\r\n";

int AnswerCancel(win::HWND, const char*, const char*, win::UINT) { return win::IDCANCEL; }
int AnswerRetry(win::HWND, const char*, const char*, win::UINT) { return win::IDRETRY; }

std::string lastPrefix;
std::string lastMessage;
void RecordFatal(const char* prefix, const char* message) {
    lastPrefix = prefix;
    lastMessage = message;
}

// Points the process-wide logger at a temporary directory, as if the program
// had been started there, and puts everything back afterwards.
class AssertLogTest : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(savedPath, assertLog.path, sizeof savedPath);
        saved = {assertLog.flags, assertLog.headerPending, assertLog.throwMode};
        StartIn(dir.Host());
        assertLog.flags = 0;
        assertLog.throwMode = 0;
        assertLog.callback = nullptr;
        win::layer::ClearMessageBoxLog();
    }
    void TearDown() override {
        std::memcpy(assertLog.path, savedPath, sizeof savedPath);
        assertLog.flags = saved.flags;
        assertLog.headerPending = saved.headerPending;
        assertLog.throwMode = saved.throwMode;
        assertLog.callback = nullptr;
        win::layer::SetMessageBoxHook(nullptr);
        win::layer::ClearMessageBoxLog();
    }
    // A new run of the program started in dir.
    static void StartIn(const std::string& where) {
        char cwd[1024];
        win::DWORD n = win::GetCurrentDirectoryA(sizeof cwd, cwd);
        ASSERT_GT(n, 0u);
        ASSERT_TRUE(win::SetCurrentDirectoryA(where.c_str()));
        assertLog.CapturePath();
        // The current directory belongs to the whole process, so it goes back as soon as the path
        // is captured. Later entries find the log through the stored path.
        ASSERT_TRUE(win::SetCurrentDirectoryA(cwd));
        // A run that has just started owes the log a separator; setting this by hand makes the
        // next entry write one.
        assertLog.headerPending = 1;
    }
    std::string Log() const { return ReadHostText(dir.Host("assert.log")); }

    TempDir dir;
    char savedPath[AssertLog::PATH_SIZE];
    struct {
        u32 flags;
        u8 headerPending;
        u8 throwMode;
    } saved{};
};

}  // namespace

TEST_F(AssertLogTest, PathIsTheStartDirectoryWithBackslash) {
    EXPECT_EQ(std::string(assertLog.path), dir.Program() + "\\assert.log");
}

TEST_F(AssertLogTest, TwoWarningsUnderOneSeparator) {
    // The counters run on from test to test, as the fixture doesn't reset them, so differences are
    // compared.
    u32 before = assertLog.warnings;
    assertLog.Report(AssertLog::WARNING, "Core\\code\\thing", 42, "first");
    assertLog.Report(AssertLog::WARNING, "b.cpp", 7, "second");
    EXPECT_EQ(Log(), kSeparator + "WARNING: Core\\code\\thing @ 42\r\n  first\r\n" + "WARNING: b.cpp @ 7\r\n  second\r\n");
    EXPECT_EQ(assertLog.warnings, before + 2);
}

TEST_F(AssertLogTest, NoteIsTheMessageAlone) {
    // A note drops the file name and line; a warning puts them on a line of their own and indents
    // the message by two spaces.
    assertLog.Report(AssertLog::NOTE, "ignored.cpp", 1, "just a note");
    EXPECT_EQ(Log(), kSeparator + "just a note\r\n");
}

TEST_F(AssertLogTest, EachRunAppendsUnderItsOwnSeparator) {
    assertLog.Report(AssertLog::NOTE, "", 0, "run one");
    StartIn(dir.Host());
    assertLog.Report(AssertLog::NOTE, "", 0, "run two");
    EXPECT_EQ(Log(), kSeparator + "run one\r\n" + kSeparator + "run two\r\n");
}

TEST_F(AssertLogTest, FlagsDropEntries) {
    struct Case {
        u32 flags;
        i32 level;
        bool written;
    };
    const Case cases[] = {
        {AssertLog::NO_LOG_FILE, AssertLog::NOTE, false},
        {AssertLog::NO_LOG_FILE, AssertLog::WARNING, false},
        {AssertLog::DROP_WARNINGS, AssertLog::WARNING, false},
        {AssertLog::DROP_WARNINGS, AssertLog::NOTE, true},
        {AssertLog::DROP_NOTES, AssertLog::NOTE, false},
        {AssertLog::DROP_NOTES, AssertLog::WARNING, true},
        {AssertLog::NO_MESSAGE_BOX, AssertLog::NOTE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " level " << c.level);
        // Each case starts with no file and a pending separator, so the file's existence speaks
        // for this entry alone.
        std::filesystem::remove(dir.Host("assert.log"));
        assertLog.headerPending = 1;
        assertLog.flags = c.flags;
        const u32 notes = assertLog.notes, warnings = assertLog.warnings;
        assertLog.Report(c.level, "f.cpp", 3, "text");
        EXPECT_EQ(std::filesystem::exists(dir.Host("assert.log")), c.written);
        // A dropped entry isn't counted either, even when the flag turns off just the log file.
        const u32 counted = (assertLog.notes - notes) + (assertLog.warnings - warnings);
        EXPECT_EQ(counted, c.written ? 1u : 0u);
    }
}

TEST_F(AssertLogTest, UnwritableLogIsSkippedSilently) {
    std::snprintf(assertLog.path, sizeof assertLog.path, "%s/missing/dir\\assert.log", dir.Host().c_str());
    const u32 warnings = assertLog.warnings;
    // The directory doesn't exist, so the file can't be opened. Unlike an entry dropped by a flag,
    // this one still counts, and the separator stays owed.
    assertLog.Report(AssertLog::WARNING, "f.cpp", 1, "lost");
    EXPECT_EQ(assertLog.warnings, warnings + 1);
    EXPECT_TRUE(assertLog.headerPending);  // nothing was written yet
}

TEST_F(AssertLogTest, LongStartDirectoryGivesNoPath) {
    std::string deep = dir.Host();
    // Adds 41 characters a level until the length passes 240: from 20 it takes six passes to reach
    // 266. Each level is made in turn, as create_directory makes one at a time.
    while (deep.size() <= 240) {
        deep += "/" + std::string(40, 'd');
        std::filesystem::create_directory(deep);
    }
    StartIn(deep);
    // A path that doesn't fit becomes empty rather than being cut, so no entry lands in some other
    // file.
    EXPECT_STREQ(assertLog.path, "");
    assertLog.Report(AssertLog::NOTE, "", 0, "nowhere");  // no crash, no file
    EXPECT_FALSE(std::filesystem::exists(deep + "/assert.log"));
}

TEST_F(AssertLogTest, FatalInThrowModeLogsCallsBackAndThrows) {
    assertLog.throwMode = 1;
    assertLog.callback = RecordFatal;
    const std::string longFile(300, 'f');
    const std::string longMessage(250, 'm');
    struct Case {
        std::string file;
        i32 line;
        std::string message;
    };
    const Case cases[] = {{"Core\\code\\filwstrm", 119, "boom"}, {longFile, -5, longMessage}};
    for (const Case& c : cases) {
        const u32 fatals = assertLog.fatals;
        try {
            assertLog.Report(AssertLog::FATAL, c.file.c_str(), c.line, c.message.c_str());
            ADD_FAILURE() << "no exception";
        } catch (const AssertException& e) {
            // The exception holds up to 199 characters of file and message, while the callback and
            // the log get the full text: the 300-character name is cut here but not in prefix.
            EXPECT_EQ(std::string(e.file), c.file.substr(0, 199));
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(std::string(e.message), c.message.substr(0, 199));
        }
        EXPECT_EQ(assertLog.fatals, fatals + 1);
        const std::string prefix = "FATAL:   " + c.file + " @ " + std::to_string(c.line) + "\r\n";
        EXPECT_EQ(lastPrefix, prefix);
        EXPECT_EQ(lastMessage, c.message);
        EXPECT_NE(Log().find(prefix + c.message + "\r\n"), std::string::npos);
    }
    EXPECT_TRUE(win::layer::MessageBoxLog().empty());
}

TEST_F(AssertLogTest, FatalRetryBreaksAndReturns) {
    win::layer::SetMessageBoxHook(AnswerRetry);
    assertLog.Report(AssertLog::FATAL, "x.cpp", 9, "retry me");
    ASSERT_EQ(win::layer::MessageBoxLog().size(), 1u);
    const auto& box = win::layer::MessageBoxLog()[0];
    EXPECT_EQ(box.caption, "FATAL:   x.cpp @ 9\n\nRetry to Break");
    EXPECT_EQ(box.text, "retry me");
    EXPECT_EQ(box.type, win::MB_RETRYCANCEL | win::MB_ICONERROR | win::MB_TASKMODAL | win::MB_SETFOREGROUND);
    EXPECT_EQ(Log(), kSeparator + "FATAL:   x.cpp @ 9\r\nretry me\r\n");
}

// Cancel, or no box at all, ends the process with exit code 1 once the entry
// is in the log.
TEST_F(AssertLogTest, FatalCancelEndsTheProcess) {
    EXPECT_EXIT(
        {
            win::layer::SetMessageBoxHook(AnswerCancel);
            assertLog.Report(AssertLog::FATAL, "y.cpp", 12, "cancelled");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), kSeparator + "FATAL:   y.cpp @ 12\r\ncancelled\r\n");

    // EXPECT_EXIT runs its statement in a child process. The file written there stays on disk, but
    // the change to headerPending is lost with the child, so the next entry starts with a
    // separator again. Without this removal the log would hold both entries.
    std::filesystem::remove(dir.Host("assert.log"));
    EXPECT_EXIT(
        {
            assertLog.flags = AssertLog::NO_MESSAGE_BOX;
            assertLog.Report(AssertLog::FATAL, "z.cpp", 13, "no box");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), kSeparator + "FATAL:   z.cpp @ 13\r\nno box\r\n");
}

TEST(AssertLogFormat, FormatsAndCutsToItsBuffer) {
    EXPECT_STREQ(AssertLog::Format("Attempted write to file: %s.", "a.dat"), "Attempted write to file: a.dat.");
    const std::string huge(3 * AssertLog::FORMAT_SIZE, 'h');
    // The buffer holds FORMAT_SIZE characters with the NUL, so the start is kept and the closing
    // bracket is lost.
    char* text = AssertLog::Format("<%s>", huge.c_str());
    EXPECT_EQ(std::strlen(text), AssertLog::FORMAT_SIZE - 1);
    EXPECT_EQ(text[0], '<');
    EXPECT_EQ(text[1], 'h');
}
