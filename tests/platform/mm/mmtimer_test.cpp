// Multimedia timers: periodic and one-shot events at their exact times on the
// virtual clock, killing (also from the callback), timer periods, held
// events, the timer thread on the real clock and its end (also when the
// process ends while a callback runs).
#include "platform/mm/mmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mm/mmtimer_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/waits.h"

namespace {

using namespace win;

// Reaches the callback as the event's user value. The tests keep it on the stack, so its event
// must be gone before the test returns.
struct Record {
    std::vector<DWORD> times;
    // 0 leaves the event running until the test kills it.
    UINT killAt = 0;  // kill the event from its callback at this count
};

void CALLBACK_Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* r = reinterpret_cast<Record*>(user);
    // Notes the time seen inside the callback, which shows whether the virtual clock stands at the
    // event's due time or already at the end of the advance.
    r->times.push_back(timeGetTime());
    if (r->killAt != 0 && r->times.size() == r->killAt) timeKillEvent(id);
}

class TimerTest : public ::testing::Test {
protected:
    // The virtual clock starts at 1000 ms, the base of the times expected below.
    void SetUp() override { ResetHeadlessHost(1000); }
    void TearDown() override {
        // Holding and failing are switches of the layer that would outlast the test, so they are
        // undone even when a test stopped early. The count then catches an event left behind,
        // whose user pointer would refer to a Record that no longer exists.
        layer::HoldTimerEvents(false);
        layer::FailTimeSetEvent(false);
        EXPECT_EQ(layer::ActiveTimerEvents(), 0);
    }
};

TEST_F(TimerTest, EventsRunAtTheirTimesOnTheVirtualClock) {
    Record periodic, once;
    const UINT a = timeSetEvent(50, 10, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC);
    const UINT b = timeSetEvent(70, 10, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Runs from 1000 to 1175: the periodic event is due at 1050, 1100 and 1150, its next at 1200
    // is out of reach, and the one-shot fires between them at 1070. The resolution of 10 doesn't
    // shift these times.
    layer::AdvanceVirtualTime(175);
    EXPECT_EQ(periodic.times, (std::vector<DWORD>{1050, 1100, 1150}));
    EXPECT_EQ(once.times, (std::vector<DWORD>{1070}));
    EXPECT_EQ(timeGetTime(), 1175u);
    EXPECT_EQ(layer::ActiveTimerEvents(), 1) << "the one-shot event left";
    // A one-shot event's number is no longer valid once it has fired.
    EXPECT_EQ(timeKillEvent(b), TIMERR_BADPARAM);
    EXPECT_EQ(timeKillEvent(a), TIMERR_NOERROR);
    // Ten more periods pass, and the count must stay at three.
    layer::AdvanceVirtualTime(500);
    EXPECT_EQ(periodic.times.size(), 3u);
}

TEST_F(TimerTest, AnEventMayKillItselfAndHeldEventsSkipMissedTicks) {
    Record r;
    r.killAt = 2;
    // The number isn't kept, since the callback gets it as its argument and kills the event at the
    // second tick. The advance goes on to 1100, so eight more ticks would show if the kill failed.
    timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
    layer::AdvanceVirtualTime(100);
    EXPECT_EQ(r.times, (std::vector<DWORD>{1010, 1020}));

    Record held;
    const UINT id = timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&held), TIME_PERIODIC);
    // The clock is at 1100 here. Ticks fall due from 1110 to 1200 while held and none is
    // delivered.
    layer::HoldTimerEvents(true);
    layer::AdvanceVirtualTime(100);
    EXPECT_TRUE(held.times.empty());
    layer::HoldTimerEvents(false);
    // The ticks missed are not made up one by one: a single late one comes at 1200, where the
    // clock stood on release, and the next at 1210 keeps the old rhythm. The advance ends at 1215,
    // before 1220.
    layer::AdvanceVirtualTime(15);
    EXPECT_EQ(held.times, (std::vector<DWORD>{1200, 1210})) << "one late tick, then on time";
    timeKillEvent(id);
}

TEST_F(TimerTest, BadRequestsAndPeriods) {
    Record r;
    EXPECT_EQ(timeSetEvent(0, 0, &CALLBACK_Record, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
    // An otherwise valid request now fails with 0, the same answer that a zero delay and a null
    // callback got above.
    layer::FailTimeSetEvent(true);
    EXPECT_EQ(timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC), 0u);
    layer::FailTimeSetEvent(false);

    // Taken as a base, so the test doesn't depend on periods that were open before it.
    const int open = layer::OpenTimerPeriods();
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(layer::OpenTimerPeriods(), open + 2);
    // Begins and ends are matched by value: 10 was never begun, so ending it fails and leaves both
    // requests for 50 open. These take two ends, and a third fails.
    EXPECT_EQ(timeEndPeriod(10), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOCANDO);
    EXPECT_EQ(layer::OpenTimerPeriods(), open);
}

// On the real clock the callback runs on the timer thread, so this mutex guards the count that it
// shares with the test.
std::mutex gRealMutex;
std::condition_variable gRealTicked;
int gRealTicks = 0;

void CountTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    std::lock_guard<std::mutex> lock(gRealMutex);
    ++gRealTicks;
    gRealTicked.notify_all();
}

TEST_F(TimerTest, TheTimerThreadRunsEventsOnTheRealClock) {
    layer::UseVirtualClock(false);
    const UINT id = timeSetEvent(2, 1, &CountTick, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    {
        // The block gives up the lock before the kill below, since a CountTick still under way
        // needs it to return.
        std::unique_lock<std::mutex> lock(gRealMutex);
        // Normally over after about three periods of 2 ms; the guard only bounds the wait if the
        // thread hangs.
        EXPECT_TRUE(gRealTicked.wait_for(lock, kvtest::kHangGuard, [] { return gRealTicks >= 3; }));
    }
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Read after the kill has returned, so it is the final count that the wait below holds the
    // thread to.
    const int seen = [] {
        std::lock_guard<std::mutex> lock(gRealMutex);
        return gRealTicks;
    }();
    // After the kill returns no call comes; the thread goes on waiting.
    layer::UseVirtualClock(true);
    std::unique_lock<std::mutex> lock(gRealMutex);
    // With a predicate, wait_for gives the predicate's value at the timeout: false means that the
    // count didn't move for 30 ms.
    EXPECT_FALSE(gRealTicked.wait_for(lock, std::chrono::milliseconds(30), [&] { return gRealTicks != seen; }));
}

// A callback that holds the timer thread until let go.
struct Holding {
    std::mutex mutex;
    std::condition_variable changed;
    // The callback sets inside to tell the test that it holds the thread; the test sets letGo to
    // release it.
    bool inside = false, letGo = false;
    // The callback's return and the end of the stop each take the next number from order under the
    // mutex, so 1 and 2 tell which came first. 0 means not yet.
    int order = 0, returnedAt = 0, stoppedAt = 0;
} gHolding;

void CALLBACK_Hold(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    std::unique_lock<std::mutex> lock(gHolding.mutex);
    // The event is periodic and outlives the stopped thread, so it is called again once the thread
    // is back. Those calls must leave the recorded order alone.
    if (gHolding.returnedAt != 0) return;  // held once
    gHolding.inside = true;
    gHolding.changed.notify_all();
    // Waiting releases the mutex, which lets the test set letGo while the timer thread stays in
    // here.
    gHolding.changed.wait(lock, [] { return gHolding.letGo; });
    gHolding.returnedAt = ++gHolding.order;
}

// The thread ends only once the callback it runs has returned; the event
// stays, and the next event started brings the thread back.
TEST_F(TimerTest, TheTimerThreadEndsAfterItsCallbackAndComesBackWithTheNextEvent) {
    {
        // The state is global; a returnedAt left from a run before would make the callback return
        // at once and never report that it is inside.
        std::lock_guard<std::mutex> lock(gHolding.mutex);
        gHolding.inside = gHolding.letGo = false;
        gHolding.order = gHolding.returnedAt = gHolding.stoppedAt = 0;
    }
    layer::UseVirtualClock(false);
    const UINT held = timeSetEvent(2, 1, &CALLBACK_Hold, 0, TIME_PERIODIC);
    ASSERT_NE(held, 0u);
    {
        std::unique_lock<std::mutex> lock(gHolding.mutex);
        // The stop must be asked for while a callback is running, or the test would show nothing
        // about waiting for it.
        ASSERT_TRUE(gHolding.changed.wait_for(lock, kvtest::kHangGuard, [] { return gHolding.inside; }));
    }
    // The stop waits for the callback, and the callback waits for this test, so it has to run on a
    // thread of its own. It takes the mutex only after the stop has returned, because the callback
    // needs the mutex to finish.
    std::thread stopper([] {
        layer::StopTimerThread();
        std::lock_guard<std::mutex> lock(gHolding.mutex);
        gHolding.stoppedAt = ++gHolding.order;
    });
    {
        std::lock_guard<std::mutex> lock(gHolding.mutex);
        gHolding.letGo = true;
        gHolding.changed.notify_all();
    }
    stopper.join();
    // Read without the lock: the stopper is joined and the timer thread has ended, so nobody else
    // touches these fields.
    EXPECT_EQ(gHolding.returnedAt, 1) << "the callback returned first";
    EXPECT_EQ(gHolding.stoppedAt, 2);
    EXPECT_FALSE(layer::TimerThreadRunning());
    EXPECT_EQ(layer::ActiveTimerEvents(), 1) << "the event stays";

    const UINT ticking = timeSetEvent(2, 1, &CountTick, 0, TIME_PERIODIC);
    ASSERT_NE(ticking, 0u);
    EXPECT_TRUE(layer::TimerThreadRunning());
    {
        std::unique_lock<std::mutex> lock(gRealMutex);
        // gRealTicks also holds ticks from the earlier test, so two more are counted from its
        // present value.
        const int before = gRealTicks;
        EXPECT_TRUE(gRealTicked.wait_for(lock, kvtest::kHangGuard, [&] { return gRealTicks >= before + 2; }));
    }
    EXPECT_EQ(timeKillEvent(ticking), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(held), TIMERR_NOERROR);
    // Stopped explicitly after both kills, so no timer thread remains for the tests that follow.
    layer::StopTimerThread();
    layer::UseVirtualClock(true);
}

// The process's end stops the timer thread first, while a callback runs on
// it: what runs at exit finds the thread gone and no callback running, and
// the process ends with its code.
std::atomic<int> gBusyCalls{0};
// Atomic because the timer thread writes it while the exit handler reads it from another thread.
std::atomic<bool> gInBusyCallback{false};

void CALLBACK_Busy(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    gInBusyCallback = true;
    ++gBusyCalls;
    // Volatile keeps the loop from being optimised away, so that each call takes some time and the
    // exit has a chance to fall inside one.
    volatile unsigned spin = 0;
    for (unsigned i = 0; i < 200000; ++i) spin = spin + i;
    gInBusyCallback = false;
}

// Runs in a child process whose exit code tells the result: the exit handler gives 3 if the timer
// thread or a callback is still running and 0 if not, 4 means that the event didn't start, and 7
// would mean that the handler didn't decide the code. Five calls are awaited first, so the thread
// is surely at work when the exit begins.
TEST_F(TimerTest, TheProcessEndStopsTheTimerThreadBeforeWhatRunsAtExit) {
    EXPECT_EXIT(
        {
            layer::UseVirtualClock(false);
            AtProcessExit([] { std::_Exit(layer::TimerThreadRunning() || gInBusyCallback ? 3 : 0); });
            if (timeSetEvent(1, 1, &CALLBACK_Busy, 0, TIME_PERIODIC) == 0) std::_Exit(4);
            while (gBusyCalls < 5) std::this_thread::yield();
            ExitProcess(7);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
