// The message pump: its deadline (positive, negative and across the wrap of
// the millisecond clock) on the virtual clock, WM_QUIT and the exit code,
// the pending cursor (a cursor of the program's own reaching the host), the
// accelerator table, and the pause while the program is inactive.
#include "applib/app_fixture.h"
#include "platform/win/userdirs.h"

using namespace win;
using namespace apptest;

namespace {

class PumpTest : public AppTest {};

TEST_F(PumpTest, DeadlineTable) {
    struct Case {
        const char* name;
        // A negative ms counts from this time: with a return at 1000 and a start at 1020, -50 ends
        // at 1050, not at 1070. A positive ms counts from start. The sums wrap at 32 bits,
        // 0xFFFFFFF0 + 50 giving 0x22, so a plain comparison of clock and deadline would go wrong
        // near the wrap.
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
        // Forgets the previous case's return time; otherwise "first negative call" would measure
        // from it.
        ResetAppGlobals();
        // The window is needed for the result: without one PumpMessages returns false.
        ASSERT_NE(MakeMain(), nullptr);
        if (c.previousReturn != 0) {
            SetNow(c.previousReturn);
            // A wait of 0 returns at once and leaves this time behind as the previous return. The
            // check after it makes sure the clock has not moved meanwhile.
            PumpMessages(0, false);
            ASSERT_EQ(Now(), c.previousReturn);
        }
        SetNow(c.start);
        EXPECT_TRUE(PumpMessages(c.ms, false));
        EXPECT_EQ(Now(), c.expectedReturn);
        // Destroying the main window posts a quit. The reset keeps the next case apart from this
        // one's window and messages, since a leftover quit would make its pump return false.
        DestroyWindow(gApp.mainWindow);
        layer::ResetWindowManager();
    }
}

TEST_F(PumpTest, MessagesArrivingBeforeTheDeadlineAreDispatchedAndTheWaitGoesOn) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    Drain();
    Script script;
    // Both posts fall inside the 50 ms wait. A pump that returned at the first message would stop
    // at kStart + 20 and miss command 8.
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
    // Losing the window clears gApp.mainWindow and posts the quit, so the next pump returns false
    // with exit code 0.
    DestroyWindow(main);
    EXPECT_EQ(gApp.mainWindow, nullptr);
    EXPECT_FALSE(PumpMessages(10, false));
    EXPECT_EQ(gApp.exitCode, 0);
}

TEST_F(PumpTest, WithoutAMainWindowThePumpRunsButSaysStop) {
    EXPECT_FALSE(PumpMessages(10, false));
    // The false result does not shorten the wait: the full 10 ms pass, unlike after a quit.
    EXPECT_EQ(Now(), kStart + 10);
}

TEST_F(PumpTest, APendingCursorRequestIsAppliedAtTheEnd) {
    ASSERT_NE(MakeMain(), nullptr);
    // The request is only stored, with its priority of 5. GSCURSOR_QUERY asks for the code in
    // force without changing it, and gets its own value back as long as none has been applied.
    EXPECT_EQ(SetMouseCursor(GSCURSOR_WAIT, 5), 2);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_QUERY) << "not applied yet";
    PumpMessages(0, false);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_WAIT);
    EXPECT_EQ(layer::SystemCursorId(layer::CurrentCursor()), 32514);
    // Once applied, the request is cleared, so the next pump does not apply it again.
    EXPECT_EQ(gCursor.pendingCode, 0);
    EXPECT_EQ(gCursor.pendingPriority, 0u);
}

TEST_F(PumpTest, APendingRequestForNoCursorIsAppliedToo) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    // GSCURSOR_APPLY takes effect at once, without a pump, and showing the arrow gives the main
    // window the mouse capture.
    ASSERT_EQ(SetMouseCursor(GSCURSOR_ARROW, GSCURSOR_APPLY), 2);
    ASSERT_EQ(GetCapture(), main);
    PumpMessages(0, false);
    EXPECT_EQ(GetCapture(), main) << "nothing asked for: nothing changes";
    // The pump has to tell a request for no cursor from no request at all: the first releases the
    // capture, the second leaves it alone.
    EXPECT_EQ(SetMouseCursor(GSCURSOR_NONE, 5), 2);  // an edit button under the mouse asks so
    PumpMessages(0, false);
    EXPECT_EQ(SetMouseCursor(GSCURSOR_QUERY, 0), GSCURSOR_NONE);
    EXPECT_EQ(gCursor.applied, nullptr);
    EXPECT_EQ(GetCapture(), nullptr) << "the edit control gets the mouse";
}

// A host that keeps every frame presented to it, on the headless host's clock.
class FrameRecorder final : public host::Host {
public:
    std::uint32_t Milliseconds() override { return host::Headless().Milliseconds(); }
    void Wait(std::uint32_t ms) override { host::Headless().Wait(ms); }
    bool HasDisplay() const override { return false; }
    bool WaitForInput(std::optional<std::uint32_t> deadline) override {
        return host::Headless().WaitForInput(deadline);
    }
    // Stores a copy, because the test looks at the frames only after the recorder has been
    // uninstalled.
    void Present(const host::Frame& frame) override { frames.push_back(frame); }
    std::vector<host::Frame> frames;
};

TEST_F(PumpTest, TheProgramsOwnCursorReachesThePresentedFrame) {
    layer::CursorImage image;
    image.width = 32;
    image.height = 32;
    image.hotX = 5;
    image.hotY = 6;
    image.pixels.assign(32 * 32, 0xFF102030u);
    // The cursor is registered under the module that gApp.instance is then set to, and under the
    // same number, 301, that SetMouseCursor gets.
    ASSERT_TRUE(layer::RegisterCursorResource(layer::ProgramModule(), MAKEINTRESOURCEA(301), image));
    gApp.instance = layer::ProgramModule();
    ASSERT_NE(MakeMain(), nullptr);
    FrameRecorder recorder;
    host::Install(&recorder);
    EXPECT_EQ(SetMouseCursor(301, 5), 2);
    // The first call applies the cursor at its end, too late for a frame of its own; the second
    // presents the frame that carries it.
    PumpMessages(0, false);
    PumpMessages(0, false);  // presents the frame drawn since the previous call
    // The recorder is a local object, so it is uninstalled before an ASSERT can leave the test and
    // destroy it while the host still points to it.
    host::Install(nullptr);
    ASSERT_FALSE(recorder.frames.empty());
    const int id = recorder.frames.back().cursor;
    EXPECT_EQ(id, layer::ProgramCursorId(LoadCursorA(layer::ProgramModule(), MAKEINTRESOURCEA(301))));
    layer::CursorImage shown;
    ASSERT_TRUE(layer::ProgramCursorImage(id, &shown));
    EXPECT_EQ(shown.hotX, 5);
    EXPECT_EQ(shown.pixels[0], 0xFF102030u);
}

TEST_F(PumpTest, TheAcceleratorTableTurnsKeysIntoCommands) {
    // Registered before MakeMain, because gApp.accelerators is already expected to be set once the
    // window exists.
    ASSERT_TRUE(layer::RegisterAcceleratorResource(nullptr, "ProgramMenu",
                                                   {{FVIRTKEY | FCONTROL, 'O', 40}, {FVIRTKEY, VK_F1, 41}}));
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(gApp.accelerators, nullptr);
    Drain();
    ASSERT_EQ(GetFocus(), main);
    layer::InjectKey(VK_F1, true);
    layer::InjectKey(VK_F1, false);
    layer::InjectKey(VK_CONTROL, true);
    layer::InjectKey('O', true);
    layer::InjectKey('O', false);
    layer::InjectKey(VK_CONTROL, false);
    layer::InjectKey('P', true);  // no entry: reaches the input handler
    Drain();
    // The commands come in the order of the keys, F1 before Ctrl+O. The 1 in the high word marks a
    // WM_COMMAND that comes from an accelerator.
    EXPECT_EQ(Hooks().commands, (std::vector<WPARAM>{MAKEWPARAM(41, 1), MAKEWPARAM(40, 1)}));
    LatchInput();
    EXPECT_EQ(gInput.keyCode, static_cast<u32>('P'));
    // Releases the key so that it is not still held down in the second half.
    layer::InjectKey('P', false);

    // Without a table of that name the keys go on as keys.
    DestroyWindow(main);
    Drain();
    ResetAppGlobals();
    gApp.firstRegistration = false;  // the class is there already
    gApp.acceleratorName = "Other";
    main = MakeMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(gApp.accelerators, nullptr);
    Drain();
    Hooks().commands.clear();
    layer::InjectKey(VK_F1, true);
    Drain();
    EXPECT_TRUE(Hooks().commands.empty());
    LatchInput();
    EXPECT_EQ(gInput.keyCode, static_cast<u32>(VK_F1));
}

TEST_F(PumpTest, InactiveProgramBlocksWithSoundStoppedAndResumesUnderTheWaitCursor) {
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    Drain();
    ASSERT_EQ(SetMouseCursor(GSCURSOR_ARROW, GSCURSOR_APPLY), 2);
    layer::SetApplicationActive(false);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    // Drops the calls made so far, so that calls[0] below is the first one the pump makes.
    sound_.calls.clear();
    Hooks().calls.clear();

    Script script;
    // The program comes back at 500 ms, long after the 50 ms deadline, so the return time shows
    // whether the pump blocked or merely waited.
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
    // Other calls may lie between pausing and resuming, so the resume is taken from the end of the
    // list. Its id of -1 is the one the stop used, and value 0 undoes the pause of 1.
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
    // With false as the second argument the pump keeps its normal 50 ms wait and leaves the sound
    // alone, although the program is inactive.
    EXPECT_TRUE(PumpMessages(50, false));
    EXPECT_EQ(Now(), kStart + 50);
    EXPECT_TRUE(sound_.calls.empty());
}

}  // namespace
