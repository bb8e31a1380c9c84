// Multimedia timers: periodic and one-shot events at their exact times on the
// virtual clock, killing (also from the callback), timer periods, held
// events, and the timer thread on the real clock.
#include "platform/mm/mmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/mm/mmtimer_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/waits.h"

namespace {

using namespace win;

struct Record {
    std::vector<DWORD> times;
    UINT killAt = 0;  // kill the event from its callback at this count
};

void CALLBACK_Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* r = reinterpret_cast<Record*>(user);
    r->times.push_back(timeGetTime());
    if (r->killAt != 0 && r->times.size() == r->killAt) timeKillEvent(id);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHeadlessHost(1000); }
    void TearDown() override {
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
    layer::AdvanceVirtualTime(175);
    EXPECT_EQ(periodic.times, (std::vector<DWORD>{1050, 1100, 1150}));
    EXPECT_EQ(once.times, (std::vector<DWORD>{1070}));
    EXPECT_EQ(timeGetTime(), 1175u);
    EXPECT_EQ(layer::ActiveTimerEvents(), 1) << "the one-shot event left";
    EXPECT_EQ(timeKillEvent(b), TIMERR_BADPARAM);
    EXPECT_EQ(timeKillEvent(a), TIMERR_NOERROR);
    layer::AdvanceVirtualTime(500);
    EXPECT_EQ(periodic.times.size(), 3u);
}

TEST_F(TimerTest, AnEventMayKillItselfAndHeldEventsSkipMissedTicks) {
    Record r;
    r.killAt = 2;
    timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
    layer::AdvanceVirtualTime(100);
    EXPECT_EQ(r.times, (std::vector<DWORD>{1010, 1020}));

    Record held;
    const UINT id = timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&held), TIME_PERIODIC);
    layer::HoldTimerEvents(true);
    layer::AdvanceVirtualTime(100);
    EXPECT_TRUE(held.times.empty());
    layer::HoldTimerEvents(false);
    layer::AdvanceVirtualTime(15);
    EXPECT_EQ(held.times, (std::vector<DWORD>{1200, 1210})) << "one late tick, then on time";
    timeKillEvent(id);
}

TEST_F(TimerTest, BadRequestsAndPeriods) {
    Record r;
    EXPECT_EQ(timeSetEvent(0, 0, &CALLBACK_Record, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
    layer::FailTimeSetEvent(true);
    EXPECT_EQ(timeSetEvent(10, 0, &CALLBACK_Record, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC), 0u);
    layer::FailTimeSetEvent(false);

    const int open = layer::OpenTimerPeriods();
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(layer::OpenTimerPeriods(), open + 2);
    EXPECT_EQ(timeEndPeriod(10), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(50), TIMERR_NOCANDO);
    EXPECT_EQ(layer::OpenTimerPeriods(), open);
}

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
        std::unique_lock<std::mutex> lock(gRealMutex);
        EXPECT_TRUE(gRealTicked.wait_for(lock, kvtest::kHangGuard, [] { return gRealTicks >= 3; }));
    }
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int seen = [] {
        std::lock_guard<std::mutex> lock(gRealMutex);
        return gRealTicks;
    }();
    // After the kill returns no call comes; the thread goes on waiting.
    layer::UseVirtualClock(true);
    std::unique_lock<std::mutex> lock(gRealMutex);
    EXPECT_FALSE(gRealTicked.wait_for(lock, std::chrono::milliseconds(30), [&] { return gRealTicks != seen; }));
}

}  // namespace
