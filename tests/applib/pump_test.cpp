// The message pump: its deadline (positive, negative and across the wrap of
// the millisecond clock) on the virtual clock, WM_QUIT and the exit code,
// the pending cursor, and the pause while the program is inactive.
#include "applib/app_fixture.h"

using namespace win;
using namespace apptest;

namespace {

class PumpTest : public AppTest {};

TEST_F(PumpTest, DeadlineTable) {
    struct Case {
        const char* name;
        DWORD previousReturn;  // when the previous call returned (0: no previous call)
        DWORD start;           // when this call starts
        i32 ms;
        DWORD expectedReturn;
    };
    const Case cases[] = {
        {"positive", 0, 1000, 50, 1050},
        {"zero handles the queue and returns at once", 0, 1000, 0, 1000},
        {"first negative call waits from now", 0, 1000, -50, 1050},
        {"negative measures from the previous return", 1000, 1020, -50, 1050},
        {"negative with the frame overrun returns at once", 1000, 1080, -50, 1080},
        {"positive across the wrap", 0, 0xFFFFFFF0u, 50, 0x22},
        {"negative across the wrap", 0xFFFFFFE0u, 0xFFFFFFF0u, -50, 0x12},
        {"deadline just past the wrap already reached", 0xFFFFFFF0u, 0x30, -50, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAppGlobals();
        ASSERT_NE(MakeMain(), nullptr);
        if (c.previousReturn != 0) {
            SetNow(c.previousReturn);
            PumpMessages(0, false);
            ASSERT_EQ(Now(), c.previousReturn);
        }
        SetNow(c.start);
        EXPECT_TRUE(PumpMessages(c.ms, false));
        EXPECT_EQ(Now(), c.expectedReturn);
        DestroyWindow(gApp.mainWindow);
        layer::ResetWindowManager();
    }
}

TEST_F(PumpTest, MessagesArrivingBeforeTheDeadlineAreDispatchedAndTheWaitGoesOn) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    Drain();
    Script script;
    script.At(kStart + 20, [main] { PostMessageA(main, WM_COMMAND, 7, 0); });
    script.At(kStart + 35, [main] { PostMessageA(main, WM_COMMAND, 8, 0); });
    host::Headless().SetInputScript(&script);
    EXPECT_TRUE(PumpMessages(50, false));
    EXPECT_EQ(Now(), kStart + 50);
    EXPECT_EQ(Hooks().commands, (std::vector<WPARAM>{7, 8}));
}

TEST_F(PumpTest, QuitEndsThePumpWithItsExitCode) {
    ASSERT_NE(MakeMain(), nullptr);
    PostQuitMessage(3);
    EXPECT_FALSE(PumpMessages(50, false));
    EXPECT_EQ(gApp.exitCode, 3);
    EXPECT_EQ(Now(), kStart) << "the quit ends the wait";
}

TEST_F(PumpTest, DestroyingTheMainWindowPostsQuitAndThePumpSaysStop) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    DestroyWindow(main);
    EXPECT_EQ(gApp.mainWindow, nullptr);
    EXPECT_FALSE(PumpMessages(10, false));
    EXPECT_EQ(gApp.exitCode, 0);
}

TEST_F(PumpTest, WithoutAMainWindowThePumpRunsButSaysStop) {
    EXPECT_FALSE(PumpMessages(10, false));
    EXPECT_EQ(Now(), kStart + 10);
}

TEST_F(PumpTest, APendingCursorRequestIsAppliedAtTheEnd) {
    ASSERT_NE(MakeMain(), nullptr);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_WAIT, 5), 2);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_QUERY) << "not applied yet";
    PumpMessages(0, false);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_WAIT);
    EXPECT_EQ(layer::SystemCursorId(layer::CurrentCursor()), 32514);
    EXPECT_EQ(gCursor.pendingCode, 0);
    EXPECT_EQ(gCursor.pendingPriority, 0u);
}

TEST_F(PumpTest, InactiveProgramBlocksWithSoundStoppedAndResumesUnderTheWaitCursor) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    Drain();
    ASSERT_EQ(SetMouseCursor(GSCURSOR_ARROW, GSCURSOR_APPLY), 2);
    layer::SetApplicationActive(false);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    sound_.calls.clear();
    Hooks().calls.clear();

    Script script;
    script.At(kStart + 500, [] {
        layer::SetApplicationActive(true);
        layer::InjectMouseMove(100, 100);
    });
    host::Headless().SetInputScript(&script);
    EXPECT_TRUE(PumpMessages(50, true));
    EXPECT_EQ(Now(), kStart + 500) << "blocked past the deadline while inactive";

    ASSERT_GE(sound_.calls.size(), 3u);
    EXPECT_EQ(sound_.calls[0].what, "stop");
    EXPECT_EQ(sound_.calls[0].id, -1);
    EXPECT_EQ(sound_.calls[1].what, "pause");
    EXPECT_EQ(sound_.calls[1].value, 1);
    const FakeSound::Call& resume = sound_.calls.back();
    EXPECT_EQ(resume.what, "pause");
    EXPECT_EQ(resume.id, -1);
    EXPECT_EQ(resume.value, 0);
    EXPECT_EQ(resume.cursorId, 32514) << "the wait cursor shows while sound resumes";
    EXPECT_FALSE(Hooks().calls.empty());
    EXPECT_EQ(Hooks().calls.front(), "movies");
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_ARROW) << "the previous cursor is back";
    EXPECT_EQ(layer::SystemCursorId(layer::CurrentCursor()), 32512);
    EXPECT_FALSE(gApp.paused);
}

TEST_F(PumpTest, WithoutThePauseFlagAnInactiveProgramKeepsItsFrames) {
    ASSERT_NE(MakeMain(), nullptr);
    Drain();
    layer::SetApplicationActive(false);
    sound_.calls.clear();
    EXPECT_TRUE(PumpMessages(50, false));
    EXPECT_EQ(Now(), kStart + 50);
    EXPECT_TRUE(sound_.calls.empty());
}

}  // namespace
