/*
 * Checks the Win32 clock, message box, critical section, process exit and local time calls without
 * real waiting or a person at the screen. Time calls go through the current host: virtual time by
 * default in these tests, or an object installed with host::Install. Message box calls pass
 * through an optional hook and end in a log. Clock, host, hook and log outlive a single test, so
 * the fixtures set them up and put them back around each one.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

using namespace win;

namespace {

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { layer::UseVirtualClock(true); }
    // Dropping the host here also covers a test that stops early with its own host still
    // installed.
    void TearDown() override {
        layer::SetVirtualTime(0);
        host::Install(nullptr);
    }
};

// Wait records the request but leaves now alone, so a test can tell that Sleep reached this object
// without the time changing.
class FixedHost : public host::Host {
public:
    std::uint32_t Milliseconds() override { return now; }
    void Wait(std::uint32_t ms) override { waited += ms; }
    bool HasDisplay() const override { return true; }
    std::uint32_t now = 4242;
    std::uint32_t waited = 0;
};

}  // namespace

TEST_F(VirtualClock, MovesOnlyWhenSetAdvancedOrWaitedOn) {
    EXPECT_TRUE(layer::VirtualClockInUse());
    EXPECT_FALSE(host::Current().HasDisplay());
    layer::SetVirtualTime(1000);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 1000u);
    // Sleep moves virtual time forward by its argument: 1000 + 250 = 1250.
    Sleep(250);
    EXPECT_EQ(timeGetTime(), 1250u);
    layer::AdvanceVirtualTime(50);
    EXPECT_EQ(GetTickCount(), 1300u);
    Sleep(0);
    EXPECT_EQ(timeGetTime(), 1300u);

    // The counter wraps at 2^32 like the original.
    layer::SetVirtualTime(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010; the low 32 bits leave 0x10.
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST_F(VirtualClock, AnInstalledHostProvidesTheClock) {
    FixedHost fixed;
    // The installed object is a local, so it must be uninstalled before the test body ends;
    // TearDown runs after it is destroyed.
    host::Install(&fixed);
    EXPECT_EQ(timeGetTime(), 4242u);
    Sleep(10);
    EXPECT_EQ(fixed.waited, 10u);
    EXPECT_TRUE(host::Current().HasDisplay());
    host::Install(nullptr);
    layer::SetVirtualTime(7);
    EXPECT_EQ(timeGetTime(), 7u);
    EXPECT_FALSE(host::Current().HasDisplay());
}

class MessageBoxes : public ::testing::Test {
protected:
    // Tests count entries and index the log from zero, so leftovers from an earlier test would
    // shift them.
    void SetUp() override { layer::ClearMessageBoxLog(); }
    void TearDown() override {
        layer::SetMessageBoxHook(nullptr);
        layer::ClearMessageBoxLog();
    }
};

TEST_F(MessageBoxes, HeadlessAnswerIsTheDefaultButton) {
    // The default-button flag picks a position within the button set; a position past the end
    // falls back to the first, as MB_RETRYCANCEL with MB_DEFBUTTON3 gives IDRETRY.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR | MB_DEFBUTTON2, IDOK},  // no second button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer);
    }
    // Stops the test on a short log, since the lines below index entry 3, the fourth row.
    ASSERT_EQ(layer::MessageBoxLog().size(), std::size(cases));
    EXPECT_EQ(layer::MessageBoxLog()[3].type, MB_OKCANCEL | MB_DEFBUTTON2);
    EXPECT_EQ(layer::MessageBoxLog()[3].answer, IDCANCEL);
}

TEST_F(MessageBoxes, LogsCaptionAndTextToStderrAndTheRecord) {
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "Disk not found", "Kovra 3D", MB_OK | MB_ICONEXCLAMATION);
    // Null text is logged as an empty string, while a null caption gets a replacement.
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Kovra 3D"), std::string::npos);
    EXPECT_NE(err.find("Disk not found"), std::string::npos);
    const auto& log = layer::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caption, "Kovra 3D");
    EXPECT_EQ(log[0].text, "Disk not found");
    EXPECT_EQ(log[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(log[0].answer, IDOK);
    EXPECT_EQ(log[1].caption, "Error");  // the original's caption for none
    EXPECT_EQ(log[1].text, "");
    layer::ClearMessageBoxLog();
    EXPECT_TRUE(layer::MessageBoxLog().empty());
}

TEST_F(MessageBoxes, AHookChoosesTheButton) {
    // Static storage lets the hook lambda write here without a capture.
    static std::string seen;
    layer::SetMessageBoxHook([](HWND, const char* text, const char* caption, UINT type) {
        seen = std::string(caption) + "|" + text;
        // The low four bits hold the button set; the mask drops icon and default-button flags
        // before the comparison.
        return (type & 0xF) == MB_YESNO ? IDNO : IDCANCEL;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Kovra 3D", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "Kovra 3D|Quit?");
    EXPECT_EQ(MessageBoxA(nullptr, "Go?", "Kovra 3D", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(layer::MessageBoxLog().size(), 2u);
    EXPECT_EQ(layer::MessageBoxLog()[0].answer, IDNO);
    layer::SetMessageBoxHook(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Kovra 3D", MB_YESNO), IDYES);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner enters again without blocking
    LeaveCriticalSection(&cs);
    // Each enter needs its own leave; with one missing, this thread would still own the section
    // and the workers below would block forever.
    LeaveCriticalSection(&cs);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                // Reading and writing in separate steps would lose updates if two threads got in
                // together; 4 threads times 20000 rounds must give 80000.
                const long v = counter;
                counter = v + 1;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    // The workers use cs and counter by reference, so they must finish before the total is read
    // and the section deleted.
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Process, DebugBreakReturnsAndExitProcessEndsWithItsCode) {
    DebugBreak();
    // EXPECT_EXIT runs the statement in a child process, so the test itself carries on.
    EXPECT_EXIT(ExitProcess(3), testing::ExitedWithCode(3), "");
    EXPECT_EXIT(ExitProcess(0), testing::ExitedWithCode(0), "");
}

TEST(LocalTime, GivesTheMachinesLocalDateAndTime) {
    // The call lies between two readings of the C library's local time; its
    // fields match one of them (the second may tick over between them). The
    // readings come from the precise clock: time() reads a coarse one that
    // can still show the last second for a few milliseconds after it ended.
    const auto seconds = [] {
        std::timespec t{};
        std::timespec_get(&t, TIME_UTC);
        return t.tv_sec;
    };
    const std::time_t before = seconds();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::time_t after = seconds();
    bool matched = false;
    // Tries every second from before to after inclusive, usually just one.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 stand for 2024 and January,
        // month 1. A leap second, tm_sec 60, is expected as 59.
        matched = matched || (now.wYear == local.tm_year + 1900 && now.wMonth == local.tm_mon + 1 &&
                              now.wDay == local.tm_mday && now.wDayOfWeek == local.tm_wday &&
                              now.wHour == local.tm_hour && now.wMinute == local.tm_min &&
                              now.wSecond == (local.tm_sec > 59 ? 59 : local.tm_sec));
    }
    EXPECT_TRUE(matched) << now.wYear << "-" << now.wMonth << "-" << now.wDay << " " << now.wHour << ":"
                         << now.wMinute << ":" << now.wSecond;
    EXPECT_LT(now.wMilliseconds, 1000);
    GetLocalTime(nullptr);  // ignored
}
