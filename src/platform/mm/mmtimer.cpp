// Multimedia timers: the event table, the timer thread of the real clock and
// the clock work that runs the events on the headless host's virtual clock.
#include "platform/mm/mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_headless.h"
#include "platform/mm/mmtimer_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

namespace win {
namespace {

constexpr UINT kMaxDelay = 1000000;

struct Event {
    UINT id = 0;
    UINT delay = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    std::uint32_t due = 0;
};

bool Reached(std::uint32_t due, std::uint32_t now) { return static_cast<std::int32_t>(now - due) >= 0; }

bool OnVirtualClock() { return &host::Current() == &host::Headless() && host::Headless().IsVirtual(); }

struct Timers : host::HeadlessHost::ClockWork {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    std::map<UINT, int> periods;
    UINT nextId = 1;
    UINT running = 0;  // the event whose callback runs now
    std::thread::id runner;
    bool hold = false;
    bool failSet = false;
    int started = 0;
    bool threadStarted = false;
    bool stopping = false;  // the timer thread is asked to end
    std::thread thread;     // the timer thread of the real clock, once started

    // The earliest event; null when none. Under the lock.
    Event* Earliest() {
        Event* first = nullptr;
        for (Event& e : events)
            if (first == nullptr || static_cast<std::int32_t>(e.due - first->due) < 0) first = &e;
        return first;
    }

    // Calls every event due at `now`, earliest first, each without the lock
    // held (a callback may set or kill events).
    void FireDue(std::uint32_t now) {
        std::unique_lock<std::mutex> lock(mutex);
        const bool onTimerThread = std::this_thread::get_id() == thread.get_id();
        for (;;) {
            if (hold || (stopping && onTimerThread)) return;
            Event* e = Earliest();
            if (e == nullptr || !Reached(e->due, now)) return;
            const Event fire = *e;
            if (fire.periodic) {
                e->due += fire.delay;
                if (Reached(e->due, now)) e->due = now + fire.delay;  // fell behind: skip the missed ticks
            } else {
                events.erase(events.begin() + (e - events.data()));
            }
            running = fire.id;
            runner = std::this_thread::get_id();
            lock.unlock();
            fire.callback(fire.id, 0, fire.user, 0, 0);
            lock.lock();
            running = 0;
            changed.notify_all();
        }
    }

    std::optional<std::uint32_t> NextDue() override {
        std::lock_guard<std::mutex> lock(mutex);
        Event* e = hold ? nullptr : Earliest();
        if (e == nullptr) return std::nullopt;
        return e->due;
    }
    void Run(std::uint32_t now) override { FireDue(now); }

    // The timer thread of the real clock; idle while the virtual clock runs
    // the events. It ends when asked (StopThread).
    void ThreadLoop() {
        for (;;) {
            std::optional<std::uint32_t> wait;
            if (!OnVirtualClock()) {
                const std::uint32_t now = host::Current().Milliseconds();
                FireDue(now);
                if (std::optional<std::uint32_t> due = NextDue())
                    wait = Reached(*due, now) ? 0u : *due - now;
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (stopping) return;
            changed.wait_for(lock, std::chrono::milliseconds(wait ? std::min<std::uint32_t>(*wait, 50) : 50),
                             [this] { return stopping; });
            if (stopping) return;
        }
    }

    // Ends the timer thread once a callback it runs has returned; the events
    // stay, and the next timeSetEvent starts the thread again. Not from a
    // callback (the thread cannot wait for itself).
    void StopThread() {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
            stopping = true;
            changed.notify_all();
            ending = std::move(thread);
        }
        ending.join();
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        threadStarted = false;
    }
};

Timers& T() {
    static Timers* timers = new Timers;  // never destroyed: the thread outlives static destruction
    return *timers;
}

}  // namespace

MMRESULT timeBeginPeriod(UINT period) {
    if (period == 0 || period > kMaxDelay) return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> lock(T().mutex);
    ++T().periods[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    std::lock_guard<std::mutex> lock(T().mutex);
    auto found = T().periods.find(period);
    if (found == T().periods.end()) return TIMERR_NOCANDO;
    if (--found->second == 0) T().periods.erase(found);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT event) {
    (void)resolution;
    if (delay == 0 || delay > kMaxDelay || callback == nullptr) return 0;
    Timers& t = T();
    const std::uint32_t now = host::Current().Milliseconds();
    host::Headless().SetClockWork(&t);
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.failSet) return 0;
    Event e;
    e.id = t.nextId++;
    e.delay = delay;
    e.callback = callback;
    e.user = user;
    e.periodic = (event & TIME_PERIODIC) != 0;
    e.due = now + delay;
    t.events.push_back(e);
    ++t.started;
    if (!t.threadStarted) {
        t.threadStarted = true;
        t.thread = std::thread([&t] { t.ThreadLoop(); });
        // The thread runs the game's callbacks: it ends before anything else
        // that runs when the process ends.
        static const bool stopsAtEnd = (layer::StopAtProcessEnd(layer::StopTimerThread), true);
        (void)stopsAtEnd;
    }
    t.changed.notify_all();
    return e.id;
}

MMRESULT timeKillEvent(UINT timerId) {
    Timers& t = T();
    std::unique_lock<std::mutex> lock(t.mutex);
    bool found = false;
    for (auto it = t.events.begin(); it != t.events.end(); ++it) {
        if (it->id == timerId) {
            t.events.erase(it);
            found = true;
            break;
        }
    }
    // A callback running on another thread finishes before the kill returns.
    while (t.running == timerId && t.runner != std::this_thread::get_id()) t.changed.wait(lock);
    return found ? TIMERR_NOERROR : TIMERR_BADPARAM;
}

namespace layer {

void HoldTimerEvents(bool hold) {
    std::lock_guard<std::mutex> lock(T().mutex);
    T().hold = hold;
    T().changed.notify_all();
}

void FailTimeSetEvent(bool fail) {
    std::lock_guard<std::mutex> lock(T().mutex);
    T().failSet = fail;
}

int ActiveTimerEvents() {
    std::lock_guard<std::mutex> lock(T().mutex);
    return static_cast<int>(T().events.size());
}

int OpenTimerPeriods() {
    std::lock_guard<std::mutex> lock(T().mutex);
    int open = 0;
    for (const auto& [period, count] : T().periods) open += count;
    return open;
}

int TimerEventsStarted() {
    std::lock_guard<std::mutex> lock(T().mutex);
    return T().started;
}

void StopTimerThread() { T().StopThread(); }

bool TimerThreadRunning() {
    std::lock_guard<std::mutex> lock(T().mutex);
    return T().thread.joinable();
}

}  // namespace layer
}  // namespace win
