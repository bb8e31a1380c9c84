// The message queue: posting, sending, peeking and waiting, WM_QUIT, the
// order of posted, input, quit, paint and timer messages, timers, painting,
// and waiting on the headless host's virtual clock and input script.
#include <optional>

#include "platform/user_fixture.h"

using namespace win;
using namespace usertest;

namespace {

// The tests create windows with a trailing style of 0 where they want them hidden, so that no
// paint message or focus gets in the way; visible windows are validated first when painting is not
// the subject.
class QueueTest : public UserTest {};

// Scripted input: one key press at a given time.
class OneKeyScript final : public host::HeadlessHost::InputScript {
public:
    // The host asks NextDue how far the clock may run and then calls Deliver with the time
    // reached. Both go by done_, so the key is pressed once and the script then has nothing more
    // to offer.
    OneKeyScript(DWORD at, UINT vk) : at_(at), vk_(vk) {}
    // An empty result means no more input is to come, so a wait cannot count on this script any
    // longer.
    std::optional<std::uint32_t> NextDue() override { return done_ ? std::nullopt : std::optional<std::uint32_t>(at_); }
    bool Deliver(std::uint32_t now) override {
        // The signed difference keeps the comparison right when the 32-bit clock wraps: with at_ 5
        // and now 0xFFFFFFFE the difference is -7, so the key is not yet due.
        if (done_ || static_cast<std::int32_t>(now - at_) < 0) return false;
        done_ = true;
        layer::InjectKey(vk_, true);
        return true;
    }

private:
    DWORD at_;
    UINT vk_;
    bool done_ = false;
};

// The sources are filled in a different order from the one they are read in, so the result shows
// the queue's own ranking and not the order of arrival.
TEST_F(QueueTest, MessagesComeOutPostedThenQuitThenInputThenPaintThenTimer) {
    HWND w = Popup(0, 0, 100, 100);  // shown: needs painting, active and focused
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(GetFocus(), w);
    SetTimer(w, 5, 10, nullptr);
    host::Headless().Advance(20);  // the timer is due
    layer::InjectKey('A', true);
    PostQuitMessage(7);
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(w, WM_USER, 2, 0);

    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 2u);
    // GetMessageA returns FALSE for WM_QUIT, though the message is filled in and its wParam holds
    // the exit code. Taking it does not close the queue: the key, paint and timer messages still
    // follow.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, w);
    // WM_PAINT stays until the window is validated.
    ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), TRUE);
    EXPECT_EQ(msg.message, WM_PAINT);
    DispatchMessageA(&msg);  // DefWindowProcA validates
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 5u);
    // Advancing 20 ms covered two periods of the 10 ms timer, yet one WM_TIMER came out. The clock
    // has not moved since, so nothing more is due.
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE), FALSE);
}

TEST_F(QueueTest, PostedMessagesComeBeforeEarlierInput) {
    HWND w = Popup(0, 0, 50, 50);
    // Removes the pending paint of the newly shown window, which would otherwise be waiting behind
    // the two messages under test.
    ValidateRect(w, nullptr);
    layer::InjectKey(VK_SPACE, true);
    PostMessageA(w, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
}

TEST_F(QueueTest, SendMessageCallsTheProcedureAtOnceAndLeavesTheQueueAlone) {
    HWND w = Popup(0, 0, 50, 50, 0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    // The hook runs inside the window procedure. Returning true makes r the answer; returning
    // false lets the message go on to its usual handling.
    React() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m != WM_USER + 2) return false;
        r = static_cast<LRESULT>(wp * 2);
        return true;
    };
    Log().clear();
    // 21 * 2 comes back directly from the hook. The log then holds one entry, which shows that
    // sending did not also deliver the message posted earlier.
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 21, 0), 42);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].message, WM_USER + 2u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(QueueTest, PeekFiltersByWindowAndRange) {
    HWND parent = Popup(0, 0, 100, 100, 0);
    HWND child = Child(parent, 0, 0, 10, 10, 1, 0);
    HWND other = Popup(0, 0, 100, 100, 0);
    PostMessageA(other, WM_USER + 1, 0, 0);
    PostMessageA(child, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);  // a thread message
    PostMessageA(parent, WM_USER + 4, 0, 0);
    MSG msg;
    // The parent's filter takes its child's messages too.
    ASSERT_TRUE(PeekMessageA(&msg, parent, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // The range skips the child's WM_USER + 2, which is still queued because the peek before it
    // used PM_NOREMOVE.
    ASSERT_TRUE(PeekMessageA(&msg, parent, WM_USER + 4, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 4u);
    // A window of -1 selects messages that were posted to no window.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    // A null window takes messages for any window, so the oldest one left comes out: the one for
    // the other pop-up, posted first.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(0x4444), 0, 0, PM_REMOVE));
    // For an invalid window PeekMessageA returns FALSE but GetMessageA returns -1, which is not
    // zero. A loop that merely tests for non-zero would keep running on it.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x4444), 0, 0), -1);
}

TEST_F(QueueTest, QuitIsDeliveredOnceAndOnlyWhenItsNumberIsInTheRange) {
    PostQuitMessage(3);
    MSG msg;
    // WM_QUIT has a number below WM_USER, so this range passes it over and leaves it pending. The
    // range 0 to 0 used next means no filter at all.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The clock moves only as far as the next due timer, with no real waiting. The periods of 100 and
// 250 ms fall due at 100, 200 and 250, which gives the ids 2, 2 and 1.
TEST_F(QueueTest, GetMessageWaitsOnTheVirtualClockForTheNextTimer) {
    HWND w = Popup(0, 0, 50, 50, 0);
    SetTimer(w, 1, 250, nullptr);
    SetTimer(w, 2, 100, nullptr);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(Now(), kStart + 100);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 2u);  // again 100 ms later, before the 250 ms one
    EXPECT_EQ(Now(), kStart + 200);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(Now(), kStart + 250);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_TRUE(KillTimer(w, 2));
    // The timer was removed by the line before, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(w, 2));
}

TEST_F(QueueTest, GetMessageWithNothingThatCanArriveEndsWithQuitInsteadOfHanging) {
    MSG msg;
    // No timer, script or posted message exists, so no wait could ever end. The call reports a
    // quit at once and leaves the clock where it was.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(Now(), kStart);
    EXPECT_FALSE(WaitMessage());
}

TEST_F(QueueTest, GetMessageWaitsForScriptedInput) {
    HWND w = Popup(0, 0, 50, 50);
    // Without this the pending WM_PAINT would be returned at once and the wait would never reach
    // the script.
    ValidateRect(w, nullptr);
    OneKeyScript script(kStart + 30, VK_ESCAPE);
    host::Headless().SetInputScript(&script);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(Now(), kStart + 30);
    // The message is stamped with the virtual time of its delivery, not with the time the wait
    // began.
    EXPECT_EQ(msg.time, kStart + 30);
}

TEST_F(QueueTest, MsgWaitTimesOutOnTheVirtualClockOrWakesForAMessage) {
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(Now(), kStart + 40);
    PostMessageA(nullptr, WM_USER, 0, 0);
    // With no handles given, WAIT_OBJECT_0 plus the count of 0 means that a message has arrived.
    // The clock stays put because the message was already there.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(Now(), kStart + 40);
    MSG msg;
    // The posted message has to be taken out, or it would end the next wait before the timer
    // could.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    // A timer due before the limit wakes the wait.
    SetTimer(nullptr, 0, 15, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_OBJECT_0);
    // 40 ms from the wait that timed out, plus the 15 ms of the timer.
    EXPECT_EQ(Now(), kStart + 55);
    // One handle is announced but the array is null, so the call fails instead of waiting.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_FAILED);
}

void TimerCallback(HWND, UINT, ULONG_PTR id, DWORD time);
// A timer procedure is a plain function pointer with no room for a context, so its calls are
// gathered in a global. The test clears it before use.
std::vector<std::pair<ULONG_PTR, DWORD>> g_timerCalls;
void TimerCallback(HWND, UINT, ULONG_PTR id, DWORD time) { g_timerCalls.emplace_back(id, time); }

TEST_F(QueueTest, TimerProceduresRunFromDispatchMessage) {
    g_timerCalls.clear();
    // Without a window the id passed in is not kept: the call picks one, and its return value is
    // what names the timer from then on.
    const ULONG_PTR id = SetTimer(nullptr, 0, 30, TimerCallback);
    ASSERT_NE(id, 0u);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, nullptr);
    // The message has no window, so dispatching it calls the timer's procedure, with the virtual
    // time as its last argument.
    DispatchMessageA(&msg);
    ASSERT_EQ(g_timerCalls.size(), 1u);
    EXPECT_EQ(g_timerCalls[0].first, id);
    EXPECT_EQ(g_timerCalls[0].second, kStart + 30);
    // A forged WM_TIMER naming a procedure that is no timer's is not called.
    MSG forged{nullptr, WM_TIMER, 999, reinterpret_cast<LPARAM>(TimerCallback), 0, {}};
    DispatchMessageA(&forged);
    EXPECT_EQ(g_timerCalls.size(), 1u);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(QueueTest, PaintComesOnlyWhenTheQueueIsOtherwiseEmptyAndCoversTheInvalidArea) {
    HWND w = Popup(10, 10, 200, 100, 0);
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(w, SW_SHOWNA);
    ValidateRect(w, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    const RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
    InvalidateRect(w, &a, FALSE);
    // The two areas add up, and the bounding rectangle of (10,10)-(20,20) and (50,30)-(60,40) is
    // (10,10)-(60,40). TRUE here asks for the background to be erased, which holds for the whole
    // area although the first call passed FALSE.
    InvalidateRect(w, &b, TRUE);
    PostMessageA(w, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 60);
    EXPECT_EQ(u.bottom, 40);
    // Taking WM_PAINT out of the queue does not validate anything; the area is still there for
    // BeginPaint.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    Log().clear();
    PAINTSTRUCT ps;
    // BeginPaint sends WM_ERASEBKGND itself, before it returns, and takes over the update area as
    // rcPaint.
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 40);
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 1);
    EXPECT_TRUE(ps.fErase);  // the class has no brush: the window must erase
    EndPaint(w, &ps);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // UpdateWindow paints at once, without the queue.
    InvalidateRect(w, nullptr, FALSE);
    Log().clear();
    UpdateWindow(w);
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A hidden window is not painted.
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, ValidatingPartOfTheUpdateAreaLeavesTheRest) {
    HWND w = Popup(0, 0, 100, 100, 0);
    const RECT all{0, 0, 100, 100}, top{0, 0, 100, 30}, middle{20, 20, 40, 40};
    InvalidateRect(w, &all, FALSE);
    // Taking rows 0 to 30 off the full area leaves 30 to 100.
    ValidateRect(w, &top);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    EXPECT_EQ(u.bottom, 100);
    ValidateRect(w, &middle);  // a hole: the bounding rectangle stays
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

// A window proc that only validates (a menu pop-up while a device holds the
// screen) must not be asked again: with no rectangle the whole window is
// validated, its frame too; a rectangle leaves the frame to be painted.
TEST_F(QueueTest, ValidatingTheWholeWindowAlsoValidatesItsFrame) {
    HWND w = Popup(0, 0, 100, 100);
    ValidateRect(w, nullptr);
    MSG msg;
    ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    const RECT all{0, 0, 100, 100};
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    // The rectangle covers the entire client area, so the WM_PAINT that is still found can come
    // only from the frame marked by RDW_FRAME.
    ValidateRect(w, &all);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Invalidated at a larger size, then made smaller (the game area going
    // full screen): no rectangle still validates all of it, else a window
    // that only validates would be asked to paint for ever.
    SetWindowPos(w, nullptr, 0, 0, 120, 110, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w, nullptr, FALSE);
    SetWindowPos(w, nullptr, 0, 0, 90, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    ValidateRect(w, nullptr);
    RECT u;
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped) {
    HWND a = Popup(0, 0, 10, 10, 0);
    HWND b = Popup(0, 0, 10, 10, 0);
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    // The timer goes with its window: 50 ms later it would long have been due, yet nothing
    // arrives.
    SetTimer(a, 1, 10, nullptr);
    DestroyWindow(a);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    host::Headless().Advance(50);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Once the window is gone, posting to its handle is refused rather than queued.
    EXPECT_FALSE(PostMessageA(a, WM_USER, 0, 0));
}

}  // namespace
